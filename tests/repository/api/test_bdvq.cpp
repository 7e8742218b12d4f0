/* The shared repository's connection layer over a repository in memory
** standing in for the connection: every refusal's message names the chunk
** recorded with it, errors outside the repository's range answer 0 and still
** roll back, the refresh interval takes only digits, the connection dialog
** reads the connection string and asks before closing shown models, and a
** connection that cannot be made leaves the active one as it was. */
#include "depot_test.h"
#include "repository/api/bdvq_int.h"
#include "repository/store/vq.h"

#include "platform/base/gui/dlg.h"
#include "platform/base/gui/gui_script.h"
#include "platform/base/sys_temps.h"

#include <cstdio>
#include <string>

namespace {

// The repository in memory plays the active connection once activer has set it. Dialogs and alerts
// are answered by scripted replies queued before the call that opens them, and what was shown is
// read back from the journal; both are emptied before each test so that nothing carries over.
struct Bdvq : DepotTest {
    void SetUp() override
    {
        DepotTest::SetUp();
        donnees();
        gui_repondeurs_effacer();
        gui_journal_effacer();
    }
    void TearDown() override
    {
        // A reply left unplayed would keep references to the locals of a finished test, so the
        // queue is emptied here too.
        gui_repondeurs_effacer();
        DepotTest::TearDown();
    }
    std::string derniere_alerte() const
    {
        // Read from the end, because the journal gathers all alerts of a test and the checks
        // concern the latest. With no alert the answer is a text that matches no message.
        for (auto it = gui_journal().rbegin(); it != gui_journal().rend(); ++it)
            if (it->genre == "alerte") return it->texte;
        return "<none>";
    }
    void activer(const char* chaine)
    {
        // The connection string must be in the base before it becomes the active connection, since
        // the dialog takes the user and server from it.
        std::snprintf(base->source, sizeof base->source, "%s", chaine);
        bdvq_connexion_active_poser(ctx(), base);
    }
};

TEST_F(Bdvq, EveryRefusalNamesTheChunkRecordedWithIt)
{
    // projet chooses which chunk is recorded as refused, the project or the model, and so which
    // form the message takes.
    struct cas {
        int32_t code;
        bool projet;
        const char* message;
    };
    const cas table[] = {
        {282, false, "Model \"p, m\" is locked by user \"???\". Operation refused."},
        {282, true, "Project \"p\" is locked by user \"???\". Operation refused."},
        {283, true, "A data conflict has been detected between your operation and that of user \"???\". Operation refused."},
        {284, false, "Model \"p, m\" has been opened in \"Read Only\" mode. Operation refused."},
        {286, true, "This project may not be deleted because it is currently being used by \"???\"."},
        {286, false, "This model may not be deleted because it is currently being used by \"???\"."},
        {287, true, "Connexion has been broken. Please re-connect."},
        {289, true, "The operation has been refused since there was a deadlock. Please retry."},
    };
    for (const cas& c : table) {
        // Recorded before each call, because the message takes its names from this chunk and not
        // from the error code.
        vq_chunk_refuse_poser(base->racine, c.projet ? p : m);
        EXPECT_EQ(bdvq_process_db_error(ctx(), c.code, nullptr), 1) << c.code;
        EXPECT_EQ(derniere_alerte(), c.message) << c.code;
    }
}

TEST_F(Bdvq, AReadOnlyRefusalIsToldWithItsProjectAndRolledBack)
{
    ii projet = occ(p);
    bd_add_ii_chunk2(base, &projet, 0);
    // The project is set to reading before the transaction starts; adding the table is still
    // accepted and only the end of the transaction is refused.
    bd_lock_ii_chunk(base, &projet, BD_CHUNK_LECTURE);
    bd_log_debut_nommer(base, "add");
    db_objet t = table("t");
    int32_t code = code_leve([&] { bd_log_fin2(base, 0); });
    // The code is handed to the next call, so the test stops here if another error was raised.
    ASSERT_EQ(code, BD_ERR_LECTURE_SEULE);
    EXPECT_EQ(bdvq_process_db_error(ctx(), code, nullptr), 1);
    EXPECT_EQ(derniere_alerte(), "Project \"p\" has been opened in \"Read Only\" mode. Operation refused.");
    // No rollback is called by the test: bdvq_process_db_error does it, which is why the added
    // table is gone below.
    EXPECT_EQ(base->trans_etat, BD_ETAT_AUCUNE) << "the failed transaction is rolled back";
    EXPECT_EQ(nom(t, "table"), "<gone>");
}

/* Undo and redo tell the user of a refusal themselves and raise nothing;
** an error the shared repository's messages do not know goes on up. */
TEST_F(Bdvq, AnUndoRefusedIsToldNotRaised)
{
    ii projet = occ(p);
    bd_add_ii_chunk2(base, &projet, 0);
    // One transaction for each renaming, so that one undo takes back exactly one name.
    auto renommer = [&](const char* nouveau) {
        bd_log_debut_nommer(base, "rename");
        nommer(u, "user", nouveau);
        bd_log_fin2(base, 0);
    };
    renommer("u2");
    // Locked after the renaming is committed: it is the undo that meets the refusal, not the
    // renaming.
    bd_lock_ii_chunk(base, &projet, BD_CHUNK_LECTURE);
    // code_leve answers 0 when nothing was raised; the refusal shows only as an alert, and the
    // name stays u2.
    EXPECT_EQ(code_leve([&] { bd_log_undo(base); }), 0);
    EXPECT_EQ(derniere_alerte(), "Project \"p\" has been opened in \"Read Only\" mode. Operation refused.");
    EXPECT_EQ(base->trans_etat, BD_ETAT_AUCUNE);
    EXPECT_EQ(nom(u, "user", base->racine), "u2");

    bd_lock_ii_chunk(base, &projet, BD_CHUNK_ECRITURE);
    renommer("u3");
    static bd_trap_proc avant = nullptr;
    // The plus sign turns the lambda into a function pointer, which bd_trap_fn needs. The trap
    // makes the undo raise a code that has no message here.
    bd_trap_add(ctx(), BD_TRAP_LOG_MAJ, bd_trap_fn(+[](bd_base*) { raise_erreur_avec_msg(ctx(), 4035); }), &avant);
    // The journal's size is kept to prove that the raised error shows nothing to the user.
    size_t alertes = gui_journal().size();
    EXPECT_EQ(code_leve([&] { bd_log_undo(base); }), 4035);
    EXPECT_EQ(gui_journal().size(), alertes);
    EXPECT_EQ(nom(u, "user", base->racine), "u2") << "the undo itself is committed";
    // Removed before the test ends, so that later changes to the base do not raise 4035 again.
    bd_trap_del(ctx(), BD_TRAP_LOG_MAJ, &avant);
}

TEST_F(Bdvq, CodesOutsideTheRepositorysAnswerZeroAndStillRollBack)
{
    // 285 and 288 lie between codes that have a message, so a simple range test on the code would
    // wrongly accept them.
    for (int32_t code : {285, 288, 7000}) {
        bd_log_debut_nommer(base, "add");
        db_objet t = table("t");
        size_t alertes = gui_journal().size();
        EXPECT_EQ(bdvq_process_db_error(ctx(), code, nullptr), 0) << code;
        EXPECT_EQ(gui_journal().size(), alertes) << "nothing shown for " << code;
        // The answer 0 only says that nothing was told; the transaction opened above has been
        // closed all the same.
        EXPECT_EQ(base->trans_profondeur, 0u) << code;
        EXPECT_EQ(nom(t, "table"), "<gone>") << code;
    }
}

// Globals, because the handler is a plain function pointer and can capture nothing; the test
// resets the count before using it.
int g_appels = 0;
es_flux* g_flux = nullptr;
void journal_appelant(contexte_module*, int32_t code, es_flux* flux)
{
    ++g_appels;
    g_flux = flux;
    EXPECT_EQ(code, 272);
}

TEST_F(Bdvq, TheCallersHandlersReplaceTheBuiltInOnesSlotBySlot)
{
    es_flux flux{};
    // The first field is the stream and the second the handler for 272; the null slots fall back
    // on the library's own display, as the call with 282 shows.
    bdvq_err_handlers h{&flux, journal_appelant, nullptr, nullptr};
    g_appels = 0;
    EXPECT_EQ(bdvq_process_db_error(ctx(), 272, &h), 1);
    EXPECT_EQ(g_appels, 1);
    EXPECT_EQ(g_flux, &flux) << "the record's stream is handed over";
    /* Slot 282 left empty: the library tells it. */
    vq_chunk_refuse_poser(base->racine, p);
    EXPECT_EQ(bdvq_process_db_error(ctx(), 282, &h), 1);
    EXPECT_EQ(derniere_alerte(), "Project \"p\" is locked by user \"???\". Operation refused.");
    /* Slot 272 empty: the error log goes to a window of its own, which closes. */
    bdvq_err_handlers vide{nullptr, nullptr, nullptr, nullptr};
    // The answer is 1 here as well: an error told by the built-in window counts as handled.
    EXPECT_EQ(bdvq_process_db_error(ctx(), 272, &vide), 1);
}

TEST_F(Bdvq, ConnectionStringsAreReadByKeyInAnyCase)
{
    struct cas {
        const char *chaine, *cle, *valeur;
    };
    // Blanks around a key and its value are dropped but those inside are kept, as in "srv 2". The
    // first of two equal keys wins, a missing key gives an empty text, and UIDX is not taken for
    // UID.
    const cas table[] = {
        {"DSN=x; uid = Bob ;DBQ=srv1", "UID", "Bob"},
        {"DSN=x;UID=first;uid=second", "UID", "first"},
        {"DSN=x;PWD=s", "UID", ""},
        {"DSN=x;dbq= srv 2 ", "DBQ", "srv 2"},
        {"", "DBQ", ""},
        {"UIDX=a;UID=b", "UID", "b"},
    };
    for (const cas& c : table) EXPECT_EQ(bdvq_chaine_valeur(c.chaine, c.cle), c.valeur) << c.chaine;
}

TEST_F(Bdvq, TheConnectionDialogShowsUserAndServerAndCancelKeepsAll)
{
    activer("DSN=x;uid=Bob;Dbq=srv1");
    std::string titre, user, serveur;
    // The reply runs while the dialog is open, so it copies the texts into locals that are
    // compared once the dialog has closed. Items 5 and 7 hold the user and the server, and 2
    // cancels.
    gui_repondre_dialogue([&](fenetre d) {
        char t[256] = {};
        fen_get_titre(d, t, sizeof t);
        titre = t;
        user = dlg_libelle(d, 5);
        serveur = dlg_libelle(d, 7);
        simul_presser(d, 2);
    });
    // 0 means that the connection did not change.
    EXPECT_EQ(bdvq_connexion_ouvrir(ctx(), 0), 0);
    EXPECT_EQ(titre, "Connection to VELQUOR Repository");
    EXPECT_EQ(user, "Bob");
    EXPECT_EQ(serveur, "srv1");
    EXPECT_EQ(bdvq_connexion_get(ctx()), base);
}

TEST_F(Bdvq, DisconnectAsksFirstWhenModelsAreShown)
{
    activer("DSN=x");
    ii modele = occ(m);
    // Adding the model's chunk is what makes the model count as shown; without it the question
    // would not be asked.
    bd_add_ii_chunk2(base, &modele, 0);
    ASSERT_EQ(bdvq_modeles_ouverts(ctx()), 1);
    ASSERT_EQ(bdvq_chunk_connexion_existe(ctx()), 1);
    /* No: the dialog stays, Cancel then leaves the connection. */
    bool reste = false;
    gui_repondre_dialogue([&](fenetre d) {
        // The alert opens inside the press of button 8, so its answer has to be queued first.
        gui_repondre_alerte(REP_NON);
        simul_presser(d, 8);
        // Tested between the two presses: after a No the dialog must still have its button, and
        // Cancel then closes it.
        reste = dlg_item_existe(d, 8) != 0;
        simul_presser(d, 2);
    });
    EXPECT_EQ(bdvq_connexion_ouvrir(ctx(), 0), 0);
    EXPECT_TRUE(reste);
    EXPECT_EQ(derniere_alerte(), "Shown models will be closed.");
    EXPECT_EQ(bdvq_connexion_get(ctx()), base);
    /* Yes: the connection is released. */
    gui_repondre_dialogue([&](fenetre d) {
        gui_repondre_alerte(REP_OUI);
        simul_presser(d, 8);
    });
    // 1 means that the connection changed: the active one is gone, and its chunks with it.
    EXPECT_EQ(bdvq_connexion_ouvrir(ctx(), 0), 1);
    EXPECT_EQ(bdvq_connexion_get(ctx()), nullptr);
    EXPECT_EQ(bdvq_chunk_connexion_existe(ctx()), 0);
    // The disconnection has released this base, so the pointer is cleared to keep the fixture from
    // using it again.
    base = nullptr;
}

TEST_F(Bdvq, AConnectionWithoutProjectsHoldsNoChunk)
{
    activer("DSN=x");
    // An active connection is not enough: without a chunk added, both answers are 0.
    EXPECT_EQ(bdvq_chunk_connexion_existe(ctx()), 0);
    EXPECT_EQ(bdvq_modeles_ouverts(ctx()), 0);
}

TEST_F(Bdvq, AConnectionThatCannotBeMadeLeavesTheActiveOne)
{
    activer("DSN=x");
    gui_repondre_dialogue([](fenetre d) { simul_presser(d, 1); });
    /* No storage module here opens a shared repository: the creation raises. */
    EXPECT_NE(code_leve([&] { bdvq_connexion_ouvrir(ctx(), 0); }), 0);
    EXPECT_EQ(bdvq_connexion_get(ctx()), base);
}

TEST_F(Bdvq, TheRefreshIntervalTakesOnlyDigits)
{
    activer("DSN=x");
    bd_set_delay_refresh(ctx(), 5);
    // Counted before typing, since the beeps of the whole run are added up and only the increase
    // tells anything.
    uint32_t bips = sys_beep_compte();
    std::string vu;
    gui_repondre_dialogue([&](fenetre d) {
        // Emptied first, or the typed digits would join the interval already in the field; "1a2"
        // must leave "12".
        dlg_set_libelle(d, 5, "");
        simul_saisir(d, 5, "1a2");
        vu = dlg_libelle(d, 5);
        simul_presser(d, 1);
    });
    bdvq_refresh_dlog(ctx());
    EXPECT_EQ(vu, "12") << "the letter was dropped";
    EXPECT_GT(sys_beep_compte(), bips);
    EXPECT_EQ(bd_get_delay_refresh(ctx()), 12u);

    /* Cancel leaves the interval. */
    gui_repondre_dialogue([&](fenetre d) {
        // The field is changed but Cancel follows, so the 12 accepted above must come through
        // untouched.
        simul_saisir(d, 5, "7");
        simul_presser(d, 2);
    });
    bdvq_refresh_dlog(ctx());
    EXPECT_EQ(bd_get_delay_refresh(ctx()), 12u);
}

TEST_F(Bdvq, WithoutAConnectionTheCommandsDoNothing)
{
    // An unchanged journal shows that no dialog and no alert opened, not merely that the calls
    // came back.
    size_t avant = gui_journal().size();
    bdvq_refresh(ctx());
    bdvq_refresh_dlog(ctx());
    EXPECT_EQ(gui_journal().size(), avant);
    EXPECT_EQ(bdvq_chunk_connexion_existe(ctx()), 0);
    // 0 tells that there was no connection to release.
    EXPECT_EQ(bdvq_connexion_active_liberer(ctx()), 0);
}

} // namespace
