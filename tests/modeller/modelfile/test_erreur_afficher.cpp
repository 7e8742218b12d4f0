/* What the user sees of an error code: the error log in a window of its
** own, the fixed texts, the technical support reference of a code nobody
** knows, nothing for a cancel; the error log sent to a file; the conversion
** messages of a commit in a window a task watches until it closes. */
#include "modelfile_test.h"

#include "platform/base/fic.h"
#include "platform/base/gui/fen.h"
#include "platform/base/task.h"

namespace {

using namespace essai;

/* The text window titled `titre`, or 0. */
fenetre fenetre_texte(const char* titre)
{
    fenetre f = fen_get_top(mf::ctx(), FEN_TEXTE);
    char t[128] = {};
    if (f) fen_get_titre(f, t, sizeof t);
    return f && std::string(t) == titre ? f : 0;
}

/* A transaction the validation refuses: a table without its schema. */
void validation_refusee(const modele& m)
{
    EXPECT_EQ(code_leve([&] {
                  bd_log_garde g(m.base, "refusee");
                  ii t{};
                  bdut_add(m.base, &t, mf::comp("table"));
                  texte_poser(m.base, t, "table", "nom", "ORPHAN");
                  g.fin();
              }),
              BD_ERR_VALIDATION);
}

TEST(ErreurAfficher, EachCodeShowsItsOwnTextAndACancelNothing)
{
    lancer([&] {
        struct cas {
            int32_t code;
            std::string texte;
        } cas_[] = {
            {287, "Connexion has been broken. Please re-connect."},
            {ERR_MEMOIRE, "You are nearly out of memory.\r\nEither close some windows or\r\nsave your work, and restart the application.\r\n"},
            {ERR_FENETRES, "There are too many opened windows."},
            {0x1234, "An application error has occurred.\r\nWe suggest you save your model under a different name, exit "
                     "Windows, and restart the application before continuing your work.\n\nTechnical Support Reference (18,52)"},
        };
        for (const cas& c : cas_) {
            code_leve([&] { raise_erreur_avec_msg(mf::ctx(), c.code); });
            gui_journal_effacer();
            EXPECT_EQ(erreur_afficher(c.code), 1);
            EXPECT_EQ(alertes(), std::vector<std::string>{c.texte}) << c.code;
        }
        /* Shown in another code's handler: the current error's reference, then the code handed. */
        code_leve([&] { raise_erreur_avec_msg(mf::ctx(), 0x0102); });
        gui_journal_effacer();
        erreur_afficher(0x1234);
        ASSERT_EQ(alertes().size(), 1u);
        EXPECT_NE(alertes()[0].find("Technical Support Reference (1,2) (18, 52)"), std::string::npos) << alertes()[0];
        gui_journal_effacer();
        erreur_afficher(ERR_ANNULE);
        EXPECT_TRUE(gui_journal().empty());
    }, {}, true);
}

TEST(ErreurAfficher, DataErrorsShowTheErrorLogInItsWindowAndGoToAFileOnRequest)
{
    qor_run r = lancer([&] {
        modele m = modele_creer(0, 0);
        validation_refusee(m);
        gui_journal_effacer();
        erreur_afficher(BD_ERR_VALIDATION);
        EXPECT_TRUE(alertes().empty()) << "the window is all that shows";
        fenetre f = fenetre_texte("Error Log");
        ASSERT_NE(f, 0u);
        EXPECT_NE(dlg_libelle(f, 3).find("ORPHAN"), std::string::npos) << dlg_libelle(f, 3);
        fen_detruire(f);

        fic_script_ajouter("rapport.txt");
        gui_repondre_alerte(REP_OUI);
        texte_rapport_proposer(9012, 3, 2, 1);
        EXPECT_EQ(fic_script_derniere_demande().nom_propose, "open");
        EXPECT_EQ(fic_script_derniere_demande().titre, "Error File:");
        EXPECT_NE(lire_fichier("rapport.txt").find("ORPHAN"), std::string::npos);
        bd_log_debut_nommer(m.base, nullptr);
        bd_log_rollback(m.base);
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

/* Every database made once the program runs has the conversion hook: a
** commit that repairs a value (a text cut to its length) goes through and
** shows what it repaired, named as a repair, in a window a task watches. */
TEST(ErreurAfficher, ValuesACommitRepairsShowInAConversionsWindowThatATaskWatches)
{
    qor_run r = lancer([&] {
        /* A database made now goes through the trap that installs the hook. */
        bd_base* autre = data_base_creer(mf::ctx(), modeleur_meta(), 0, nullptr);
        ASSERT_NE(autre, nullptr);
        data_base_liberer(autre);
        modele m = modele_creer(1, 0);
        data_base_switch(m.base);
        ii t = suivre(m.base, m.schema, "repres_velq", "les_table");
        const std::string long_texte(40000, 'x');
        size_t taches = task_nb();
        gui_journal_effacer();
        {
            bd_log_garde g(m.base, "comment");
            texte_poser(m.base, t, "table", "notice", long_texte);
            g.fin();
        }
        EXPECT_EQ(texte(m.base, t, "table", "notice").size(), 32767u) << "cut to its length, and kept";
        EXPECT_EQ(bd_log_erreurs(m.base, 0), 0u);
        fenetre f = fenetre_texte("Conversions");
        ASSERT_NE(f, 0u);
        const std::string messages = dlg_libelle(f, 3);
        EXPECT_NE(messages.find("Truncation from"), std::string::npos) << messages;
        EXPECT_NE(messages.find("T1"), std::string::npos) << messages;
        EXPECT_EQ(task_nb(), taches + 1);
        task_next(mf::ctx());
        EXPECT_EQ(task_nb(), taches + 1) << "the task lives as long as the window";
        fen_detruire(f);
        task_next(mf::ctx());
        EXPECT_EQ(task_nb(), taches);

        /* What cannot be repaired still refuses the commit. */
        validation_refusee(m);
        bd_log_debut_nommer(m.base, nullptr);
        bd_log_rollback(m.base);
    });
    EXPECT_TRUE(r.corps_execute);
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

}  // namespace
