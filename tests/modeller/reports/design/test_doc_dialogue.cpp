/*
** The Design Documents dialog, headless: one dialog per schema (the same
** kind comes forward, the other kind replaces it) with its menu, the tree's
** expander and check box, the header editor, the save question on Done, and
** a document generated end to end whose RTF text is read back.
*/
#include "tests/modeller/modelfile/modelfile_test.h"

#include "modeller/reports/design/documents.h"
#include "platform/base/fic.h"
#include "platform/base/gui/fen.h"
#include "platform/base/gui/liste.h"
#include "platform/base/gui/menu.h"

#include <filesystem>

using namespace essai;

namespace {

// Gives a full path under the current directory, so that the scripted answer to a file request and
// the later read name the same file.
std::string chemin(const char* nom) { return (std::filesystem::current_path() / nom).string(); }

// Does what choosing a menu item does: the event's first word says it is a command and the second
// carries the item's id.
void commande(fenetre f, int32_t id)
{
    fen_evt e;
    e.w[0] = EV_COMMANDE;
    e.w[1] = id;
    fm_send(f, &e);
}

}  // namespace

TEST(DocDialogue, OneDialogPerSchemaAndKind)
{
    qor_run r = lancer([&] {
        modele m = modele_creer(1, 1);
        fenetre f = docs_conception_ouvrir(m.base, &m.schema, 0, LISTE_DOC_ADM);
        ASSERT_NE(f, 0u);
        EXPECT_EQ(dlg_libelle(f, 5), "param_adm");
        EXPECT_EQ(liste_get_nb(f, 9), 15);
        /* The report window's menu, its Report menu ending with Generate Document. */
        menu_h barre = fen_get_menu(f), rapport = 0;
        ASSERT_NE(barre, 0u);
        // 1792 is the Report submenu; its handle comes back through `rapport`, which the next
        // calls need.
        ASSERT_TRUE(menu_get_menu(barre, 1792, &rapport) && rapport);
        char texte[64] = "";
        menu_get_texte(rapport, 1799, texte, sizeof texte);
        EXPECT_STREQ(texte, "Generate Document...");
        EXPECT_EQ(menu_get_id(rapport, menu_get_nb_item(rapport) - 1), 1799) << "Page Setup and Print are gone";
        // Getting the same handle back shows that no second dialog was made.
        EXPECT_EQ(docs_conception_ouvrir(m.base, &m.schema, 0, LISTE_DOC_ADM), f) << "the open dialog comes forward";
        // Opening the other kind for the same schema destroys `f`, so only `g` may be used from
        // here on.
        fenetre g = docs_conception_ouvrir(m.base, &m.schema, 0, LISTE_DOC_ISM);
        ASSERT_NE(g, 0u);
        EXPECT_FALSE(fen_existe(f)) << "the other kind replaces it";
        uint32_t genre = 0;
        EXPECT_EQ(docs_conception_dlg_trouver(&m.schema, &genre), g);
        EXPECT_EQ(genre, LISTE_DOC_ISM);
        EXPECT_EQ(dlg_libelle(g, 5), "param_ism");
        doc_params* p = doc_params_de(g);
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(p->ism && !p->adm);
        EXPECT_EQ(p->sections.size(), DOC_NB_ISM);
        EXPECT_FALSE(p->modifie);
        simul_fermer(g);
        EXPECT_FALSE(fen_existe(g)) << "the close box never asks";
    });
    ASSERT_TRUE(r.corps_execute);
}

TEST(DocDialogue, TheTreeExpandsInItsExpanderAndTogglesElsewhere)
{
    qor_run r = lancer([&] {
        modele m = modele_creer(1, 1);
        fenetre f = docs_conception_ouvrir(m.base, &m.schema, 0, LISTE_DOC_ADM);
        doc_params* p = doc_params_de(f);
        /* Row 8 shows "Columns Specification". */
        ASSERT_EQ(p->visibles[8].nom, "Columns Specification");
        // The last argument is the column: 0 is the expander, 2 the check box. Opening row 8 adds
        // its five children, from 15 rows to 20.
        simul_liste_clic(f, 9, 8, 0);
        EXPECT_EQ(liste_get_nb(f, 9), 20);
        EXPECT_TRUE(p->visibles[8].inclus) << "the expander never changes the check box";
        EXPECT_FALSE(p->modifie);
        char t[64] = "";
        liste_get_texte(f, 9, 8, 0, t, sizeof t);
        EXPECT_STREQ(t, "   [-]");
        simul_liste_clic(f, 9, 0, 0);   /* an expanded top row closes */
        EXPECT_EQ(liste_get_nb(f, 9), 16) << "its four children go";
        // Row 0 lost its four children, so the Data Section, shown at row 5 until then, is now row
        // 1.
        simul_liste_clic(f, 9, 1, 2);
        EXPECT_TRUE(p->modifie);
        EXPECT_FALSE(p->visibles[1].inclus);
        EXPECT_FALSE(p->sections[7].inclus) << "the row of all sections follows";
        simul_liste_double_clic(f, 9, 1);   /* a double click closes (or opens) a row too */
        // Eleven of the 16 rows were under the Data Section, which leaves 5.
        EXPECT_EQ(liste_get_nb(f, 9), 5) << "the Data Section's shown rows go";
        EXPECT_FALSE(p->visibles[1].inclus) << "and its check box stays";
        /* Default Parameters puts everything back. */
        commande(f, 1793);
        EXPECT_EQ(liste_get_nb(f, 9), 15);
        EXPECT_TRUE(p->sections[7].inclus);
        EXPECT_FALSE(p->modifie);
        /* A cancelled header editor still marks the parameters modified. */
        gui_repondre_dialogue([](fenetre dlg) { simul_presser(dlg, 2); });
        simul_presser(f, 10);
        EXPECT_TRUE(p->modifie);
        /* Done asks; No closes without saving. */
        gui_journal_effacer();
        gui_repondre_alerte(REP_NON);
        simul_presser(f, 1);
        EXPECT_FALSE(fen_existe(f));
        ASSERT_EQ(alertes().size(), 1u);
        EXPECT_NE(alertes()[0].find("Do you wish to save parameters before closing?"), std::string::npos);
    });
    ASSERT_TRUE(r.corps_execute);
}

TEST(DocDialogue, EditingTheFileNameMakesSaveAskForAName)
{
    qor_run r = lancer([&] {
        modele m = modele_creer(1, 1);
        fenetre f = docs_conception_ouvrir(m.base, &m.schema, 0, LISTE_DOC_ADM);
        doc_params* p = doc_params_de(f);
        // Typing in the name field sets both marks: `modifie` for the save question and
        // `nom_requis` so that Save asks for a file.
        simul_saisir(f, 5, "mine");
        EXPECT_TRUE(p->modifie && p->nom_requis);
        // Queues the path that the file request will return, so it has to come before Save is
        // pressed. The request proposes the bare "mine", and the field then shows the full path
        // chosen.
        fic_script_ajouter(chemin("mine.dpr").c_str());
        simul_presser(f, 7);
        EXPECT_EQ(fic_script_derniere_demande().nom_propose, "mine");
        EXPECT_FALSE(p->modifie);
        EXPECT_EQ(dlg_libelle(f, 5), chemin("mine.dpr"));
        // rfind from position 0 matches only at the start, so this checks the first line of the
        // saved file.
        EXPECT_EQ(lire_fichier(chemin("mine.dpr")).rfind("21710\n", 0), 0u);
        /* Saved once: Save writes again without asking. */
        simul_liste_clic(f, 9, 2, 2);
        simul_presser(f, 7);
        EXPECT_EQ(fic_script_restant(), 0u);
        EXPECT_FALSE(p->modifie);
        // Nothing is modified any more, so Done closes at once and no answer is queued for it.
        simul_presser(f, 1);
        EXPECT_FALSE(fen_existe(f));
    });
    ASSERT_TRUE(r.corps_execute);
}

/* The file name field keeps 240 characters, never a part of one. */
TEST(DocDialogue, ATypedFileNameKeepsItsFirst240WholeCharacters)
{
    // Builds `n` accented letters of two UTF-8 bytes each, so that counts of characters and of
    // bytes differ: e(240) is 480 bytes and must be kept whole.
    auto e = [](size_t n) {
        std::string t;
        for (size_t i = 0; i < n; ++i) t += "\xc3\xa9";
        return t;
    };
    const struct {
        std::string tape, garde;
    } cas[] = {
        {e(240), e(240)},
        {e(250), e(240)},
        {std::string(239, 'a') + e(2), std::string(239, 'a') + e(1)},
    };
    qor_run r = lancer([&] {
        modele m = modele_creer(1, 1);
        fenetre f = docs_conception_ouvrir(m.base, &m.schema, 0, LISTE_DOC_ADM);
        doc_params* p = doc_params_de(f);
        for (const auto& c : cas) {
            simul_saisir(f, 5, c.tape.c_str());
            EXPECT_EQ(p->nom_fichier, c.garde) << c.tape.size();
        }
        // Typing marked the parameters modified. The mark is cleared because no answer to a save
        // question is queued here.
        p->modifie = 0;
        simul_presser(f, 2);
    });
    ASSERT_TRUE(r.corps_execute);
}

TEST(DocGenerer, AnApplicationDataModelIsWrittenEndToEnd)
{
    // Both results live outside the lambda so that the text can be checked after the run.
    std::string rtf;
    std::vector<std::string> messages;
    qor_run r = lancer([&] {
        modele m = modele_creer(2, 2);
        {
            // The names are written and their guard ended before the dialog opens, so the document
            // finds them in the base.
            bd_log_garde t(m.base, "names");
            texte_poser(m.base, m.projet, "projet", "nom", "Sales");
            texte_poser(m.base, m.projet, "projet", "notice", "Sell more");
            texte_poser(m.base, m.represent, "represent", "nom", "Orders");
            texte_poser(m.base, m.represent, "represent", "version", "2.1");
            t.fin();
        }
        fenetre f = docs_conception_ouvrir(m.base, &m.schema, 0, LISTE_DOC_ADM);
        doc_params* p = doc_params_de(f);
        // The section is switched on by hand because the checks below look for "Goals:" and the
        // project's notice.
        p->sections[2].inclus = 1;   /* Project Goals */
        fic_script_ajouter(chemin("adm.rtf").c_str());
        simul_presser(f, 8);
        EXPECT_EQ(fic_script_derniere_demande().nom_propose, "Report.rtf");
        rtf = lire_fichier(chemin("adm.rtf"));
        /* The Interface Specification Model needs a window statement. */
        fenetre g = docs_conception_ouvrir(m.base, &m.schema, 0, LISTE_DOC_ISM);
        // Clears the earlier alerts and any file answer still queued, so that `messages` holds
        // only what this Generate raises.
        gui_journal_effacer();
        fic_script_vider();
        simul_presser(g, 8);
        messages = alertes();
        EXPECT_EQ(fic_script_derniere_demande().nom_propose, "Report.rtf") << "no file was asked for";
        simul_fermer(g);
    });
    ASSERT_TRUE(r.corps_execute);
    // Must stay an ASSERT: an empty text stops here, before back() is called on it, which would be
    // undefined.
    ASSERT_EQ(rtf.rfind("{\\rtf1", 0), 0u) << rtf.substr(0, 200);
    EXPECT_EQ(rtf.back(), '}');
    EXPECT_NE(rtf.find("Identifying Column;"), std::string::npos) << "the 45 styles are in the style sheet";
    EXPECT_NE(rtf.find("{\\header"), std::string::npos);
    // The blank after the field word is part of what is sought: it ends the RTF control word, and
    // without it letters that follow would be read as part of the word.
    EXPECT_NE(rtf.find("\\chpgn "), std::string::npos) << "the page number field of the default footer";
    EXPECT_NE(rtf.find("\\chdate "), std::string::npos);
    EXPECT_NE(rtf.find("Application Data Model:"), std::string::npos) << "the report type in the header";
    EXPECT_NE(rtf.find("PROJECT\\tab : "), std::string::npos);
    EXPECT_NE(rtf.find("Sales"), std::string::npos);
    EXPECT_NE(rtf.find("Goals:"), std::string::npos);
    EXPECT_NE(rtf.find("Sell more"), std::string::npos);
    EXPECT_NE(rtf.find("APPLICATION  DATA MODEL "), std::string::npos);
    EXPECT_NE(rtf.find("Orders"), std::string::npos);
    EXPECT_NE(rtf.find("2.1"), std::string::npos);
    EXPECT_NE(rtf.find("Contents"), std::string::npos);
    EXPECT_NE(rtf.find("Database Composition and Behavior"), std::string::npos) << "the data section's footer";
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("No window has been defined!"), std::string::npos);
}
