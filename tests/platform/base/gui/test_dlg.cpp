/*
** Dialogs from templates answered by scripts: what the script enters comes
** back through the dialog's procedure; cancelling changes nothing.  A text
** item shows its text in a font of its own once given one.
*/
#include "platform/base/edc.h"
#include "platform/base/erreur.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/gui/gui_script.h"
#include "platform/base/gui/liste.h"
#include "platform/base/gui/port.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// Runs dialogs without a display. The fixture starts the headless gui and registers template 100;
// a test then queues a script with gui_repondre_dialogue before it opens a modal dialog, because
// dlg_creer2 returns only once that dialog has ended. personne_proc stands between the two: it
// fills the items from the caller's record at creation, and copies them back when item 1 is
// pressed. Modeless dialogs are driven directly through their handle instead. The context is
// created once and shared, while the gui is opened and closed around each test.
contexte_module* ctx() { static contexte_module* c = edc_init(0, nullptr); return c; }

// The starting values differ from what the scripts enter, so a record still holding "Grace", 0 and
// -1 shows that nothing was written back.
struct personne {
    std::string nom = "Grace";
    int actif = 0;
    int32_t ligne = -1;
    std::string ville;
};

// Indexed by row number without a bounds check, so the row count given to liste_set must not
// exceed these three entries.
const char* const villes[] = {"Lyon", "Nantes", "Lille"};

dlg_modele modele_personne()
{
    dlg_modele m;
    m.id = 100;
    m.titre = "Person";
    m.cx = 200;
    m.cy = 120;
    // Items get one common size and no place of their own; the scripts reach them by id, so layout
    // does not matter here.
    auto c = [&](int32_t id, int genre, const char* texte, uint32_t style = 0) {
        dlg_controle_modele x;
        x.id = id;
        x.genre = genre;
        x.texte = texte;
        x.style = style;
        x.cx = 60;
        x.cy = 12;
        m.controles.push_back(x);
    };
    c(3, CTL_TEXTE, "Name:");
    c(4, CTL_EDIT, "");
    c(5, CTL_PORTE, "Active");
    c(6, CTL_LISTE, "", STYLE_CHOIX_SIMPLE);
    // Item 1 is the one personne_proc treats as acceptance. Item 2 is left to the dialog's own
    // handling, which cancels.
    c(1, CTL_BOUTON, "OK", STYLE_DEFAUT);
    c(2, CTL_BOUTON, "Cancel");
    return m;
}

/* Reads the values only on OK: cancelling leaves the caller's record alone. */
int personne_proc(fenetre d, fen_evt* e)
{
    // Slot 0 holds the record's address, not a copy, so the record must outlive the dialog.
    auto* p = reinterpret_cast<personne*>(fen_get_data(d, 0));
    switch (e->w[0]) {
    case EV_CREER:
        dlg_set_libelle(d, 4, p->nom.c_str());
        dlg_set_porte(d, 5, p->actif);
        // Only the row count is given here; the column and the row texts are supplied when the
        // list asks for them in the events below.
        liste_set(d, 6, 3);
        return 1;
    // A non-zero answer refuses the character w[2] typed into item w[1].
    case EV_CARACTERE_ITEM:
        /* Names take no digits. */
        return e->w[1] == 4 && e->w[2] >= '0' && e->w[2] <= '9' ? 1 : 0;
    case EV_LISTE_COLONNES:
        liste_add_column_standard2(d, 6, "City", 120);
        return 1;
    case EV_LISTE_TEXTES:
        liste_add_text_str(d, 6, villes[e->w[2]]);
        return 1;
    case EV_ITEM:
        if (e->w[1] == 1) {
            // The items are read while the dialog is still open, so dlg_terminer has to come last.
            p->nom = dlg_libelle(d, 4);
            p->actif = dlg_get_porte(d, 5);
            // Starting from -1 lets row 0 be found too. With the third row chosen this gives 2,
            // and the text read next is "Lille".
            p->ligne = liste_get_suivant(d, 6, -1);
            char t[64];
            liste_get_texte(d, 6, p->ligne, 0, t, sizeof t);
            p->ville = t;
            dlg_terminer(d);
            return 1;
        }
        // Answering 0 hands the other items to the default handling; for item 2 that makes
        // dlg_creer2 return ERR_ANNULE.
        return 0;
    default:
        return 0;
    }
}

class Dialogues : public ::testing::Test {
protected:
    void SetUp() override
    {
        gui_init(ctx(), "headless");
        dlg_modele_enregistrer(nullptr, modele_personne());
        // The message box test counts log entries exactly, so each test starts from an empty log.
        gui_journal_effacer();
    }
    void TearDown() override { gui_fin(); }

    // Opens the dialog modally and gives its result: 0 after OK, ERR_ANNULE after a cancel. The
    // creation data is the pointer itself, hence the size and address of adresse rather than of
    // the record.
    int32_t ouvrir(personne& p)
    {
        personne* adresse = &p;
        fenetre d = 0;
        return dlg_creer2(ctx(), &d, 0, nullptr, 100, DLG_MODAL, personne_proc, sizeof adresse, &adresse);
    }
};

TEST_F(Dialogues, ScriptedEntriesComeBackThroughOk)
{
    personne p;
    fenetre vue = 0;
    gui_repondre_dialogue([&](fenetre d) {
        // The handle is kept outside the script so that its end can be checked after the dialog
        // has closed.
        vue = d;
        EXPECT_EQ(dlg_libelle(d, 4), "Grace") << "the procedure filled the field at creation";
        simul_saisir(d, 4, "Ada");
        simul_cocher(d, 5, 1);
        simul_liste_choisir(d, 6, 2);
        // Pressed last, because this is what makes the procedure read the values entered above.
        simul_presser(d, 1);
    });
    EXPECT_EQ(ouvrir(p), 0);
    EXPECT_EQ(p.nom, "Ada");
    EXPECT_EQ(p.actif, 1);
    EXPECT_EQ(p.ligne, 2);
    EXPECT_EQ(p.ville, "Lille");
    EXPECT_FALSE(fen_existe(vue)) << "a modal dialog is gone once dlg_creer2 returns";
}

TEST_F(Dialogues, CancelAnswers2818AndChangesNothing)
{
    personne p;
    gui_repondre_dialogue([](fenetre d) {
        simul_saisir(d, 4, "Ada");
        simul_cocher(d, 5, 1);
        simul_presser(d, 2);
    });
    EXPECT_EQ(ouvrir(p), ERR_ANNULE);
    EXPECT_EQ(p.nom, "Grace");
    EXPECT_EQ(p.actif, 0);
    EXPECT_EQ(p.ligne, -1);

    /* Closing the box and having nobody to answer both cancel too. */
    gui_repondre_dialogue([](fenetre d) { simul_fermer(d); });
    EXPECT_EQ(ouvrir(p), ERR_ANNULE);
    // A queued script answers one dialog: the call before used it up, so none is waiting here.
    EXPECT_EQ(ouvrir(p), ERR_ANNULE);
    EXPECT_EQ(p.nom, "Grace");
}

TEST_F(Dialogues, RefusedCharactersAreDroppedWithABeep)
{
    personne p;
    gui_repondre_dialogue([](fenetre d) {
        // Five characters are typed; the procedure refuses "1" and "2", which leaves "Ada" and
        // gives the two beeps counted below.
        simul_saisir(d, 4, "A1d2a");
        simul_presser(d, 1);
    });
    EXPECT_EQ(ouvrir(p), 0);
    EXPECT_EQ(p.nom, "Ada");
    EXPECT_EQ(gui_nb_bips(), 2);
}

TEST_F(Dialogues, DisabledItemsIgnoreTheUser)
{
    personne p;
    gui_repondre_dialogue([](fenetre d) {
        dlg_enable_item(d, 4, 0);
        dlg_enable_item(d, 1, 0);
        simul_saisir(d, 4, "Ada");
        simul_presser(d, 1);
        EXPECT_TRUE(fen_existe(d)) << "a disabled OK does not end the dialog";
        // Item 2 is still enabled, so it can end the dialog.
        simul_presser(d, 2);
    });
    EXPECT_EQ(ouvrir(p), ERR_ANNULE);
    EXPECT_EQ(p.nom, "Grace");
}

TEST_F(Dialogues, ModelessDialogLivesUntilEnded)
{
    int detruit = 0;
    // The lambda captures nothing so that it can serve as a plain procedure; it reaches the local
    // counter through this static pointer, set before the dialog is created.
    static int* compteur;
    compteur = &detruit;
    fenetre d = 0;
    auto proc = [](fenetre, fen_evt* e) -> int {
        if (e->w[0] == EV_DETRUIRE) ++*compteur;
        return 0;
    };
    EXPECT_EQ(dlg_creer2(ctx(), &d, 0, nullptr, 100, DLG_NON_MODAL, proc, 0, nullptr), 0);
    ASSERT_TRUE(fen_existe(d));
    EXPECT_EQ(fen_get_type(d), FEN_DIALOGUE);
    simul_presser(d, 1);
    EXPECT_FALSE(fen_existe(d)) << "OK left to the default ends a modeless dialog";
    EXPECT_EQ(detruit, 1);
}

TEST_F(Dialogues, ATextItemKeepsTheFontGivenUntilItIsTakenAway)
{
    fenetre d = 0;
    EXPECT_EQ(dlg_creer2(ctx(), &d, 0, nullptr, 100, DLG_NON_MODAL, [](fenetre, fen_evt*) { return 0; }, 0, nullptr), 0);
    ASSERT_TRUE(fen_existe(d));
    fonte defaut, lue;
    fonte_defaut(&defaut);
    // Even when it answers 0 the call fills lue, with the font in effect, so both the answer and
    // the font are checked.
    EXPECT_EQ(dlg_get_notice_fonte(d, 4, &lue), 0) << "none of its own at first: the dialog's";
    EXPECT_STREQ(lue.nom, defaut.nom);

    fonte courier;
    fonte_set(&courier, "Courier", 14, FONTE_GRAS);
    dlg_set_notice_fonte(d, 4, &courier);
    EXPECT_EQ(dlg_get_notice_fonte(d, 4, &lue), 1);
    EXPECT_STREQ(lue.nom, "Courier");
    EXPECT_EQ(lue.taille, 14);
    EXPECT_EQ(lue.style, uint32_t(FONTE_GRAS));
    EXPECT_EQ(dlg_get_notice_fonte(d, 3, &lue), 0) << "only the item given takes it";

    dlg_set_notice_fonte(d, 4, nullptr);
    EXPECT_EQ(dlg_get_notice_fonte(d, 4, &lue), 0);
    EXPECT_EQ(lue.taille, defaut.taille);
    EXPECT_THROW(dlg_set_notice_fonte(d, 99, &courier), erreur_qor) << "no such item";
    dlg_terminer(d);
}

TEST_F(Dialogues, ErrorDuringCreationRemovesTheDialogAndReachesTheCaller)
{
    auto proc = [](fenetre, fen_evt* e) -> int {
        if (e->w[0] == EV_CREER) raise_erreur_avec_msg(ctx(), 5632);
        return 0;
    };
    fenetre d = 0;
    // Starts at a value other than 5632, so the test also fails if no error comes out of
    // dlg_creer2.
    int32_t code = 0;
    try {
        dlg_creer2(ctx(), &d, 0, nullptr, 100, DLG_MODAL, proc, 0, nullptr);
    } catch (const erreur_qor& e) {
        code = e.code;
    }
    EXPECT_EQ(code, 5632);
    EXPECT_FALSE(fen_existe(d));
}

TEST_F(Dialogues, UnknownTemplateIsAPreconditionError)
{
    fenetre d = 0;
    EXPECT_THROW(dlg_creer2(ctx(), &d, 0, nullptr, 4242, DLG_MODAL, nullptr, 0, nullptr), erreur_qor);
}

TEST_F(Dialogues, CompiledTemplateRoundTripAndDamagedOnesAreRefused)
{
    /* "DLG1", id 7, style 0, 100 x 50, title "T", one edit 4 at (1,2,30,12) "x". */
    const uint8_t bloc[] = {'D', 'L', 'G', '1', 0, 0, 0, 7, 0, 0, 0, 0, 0, 0, 0, 100, 0, 0, 0, 50, 0, 1, 'T', 0, 1,
                            0, 0, 0, 4, 0, 2, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 30, 0, 0, 0, 12,
                            0, 1, 'x', 0, 0};
    dlg_modele m;
    ASSERT_EQ(dlg_modele_decoder(bloc, sizeof bloc, &m), 1);
    EXPECT_EQ(m.id, 7);
    EXPECT_EQ(m.titre, "T");
    ASSERT_EQ(m.controles.size(), 1u);
    EXPECT_EQ(m.controles[0].genre, CTL_EDIT);
    EXPECT_EQ(m.controles[0].cx, 30);
    EXPECT_EQ(m.controles[0].texte, "x");
    // The block stays whole in memory and only the length passed shrinks, so the decoder has to go
    // by that length at each field.
    for (size_t n = 0; n < sizeof bloc; ++n) EXPECT_EQ(dlg_modele_decoder(bloc, n, &m), 0) << "cut at " << n;
}

TEST_F(Dialogues, MessageBoxesAnswerTheScriptOrTheirDefault)
{
    gui_repondre_alerte(REP_NON);
    EXPECT_EQ(dlg_alerte2(ctx(), "Q", "Keep them?", ALERTE_QUESTION, BOUTONS_OUI_NON_ANNULER, REP_OUI), REP_NON);
    // The scripted answer served the box before, so this one falls back on the default in its last
    // argument.
    EXPECT_EQ(dlg_alerte2(ctx(), "Q", "Keep them?", ALERTE_QUESTION, BOUTONS_OUI_NON_ANNULER, REP_OUI), REP_OUI);
    /* A scripted button the box does not have gives its default. */
    gui_repondre_alerte(REP_ANNULER);
    EXPECT_EQ(dlg_alerte2(ctx(), "", "Done.", ALERTE_INFO, BOUTONS_OK, 0), REP_OK);
    const auto& j = gui_journal();
    ASSERT_EQ(j.size(), 3u);
    EXPECT_EQ(j[0].texte, "Keep them?");
    EXPECT_EQ(j[0].reponse, REP_NON);
    EXPECT_EQ(j[2].genre, "alerte");
}

}  // namespace
