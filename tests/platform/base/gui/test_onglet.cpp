/*
** Tabbed sheets and wizards, and list views: a wizard page may change how
** far Next goes; OK runs the right pages' handlers; lists ask for their
** texts only when needed and keep their selection.
*/
#include "platform/base/edc.h"
#include "platform/base/erreur.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/gui/gui_script.h"
#include "platform/base/gui/liste.h"

#include <gtest/gtest.h>
#include <functional>
#include <string>
#include <vector>

namespace {

// Runs wizards, tabbed sheets and a list view by script and checks what their handlers were asked
// to do. gui_repondre_dialogue is given a function that presses buttons while onglet_do runs the
// dialog, and each such script ends with OK or Cancel. The page and sheet handlers append to one
// shared trace, whose exact order is compared once the dialog has closed. The list test opens a
// non-modal window instead and counts requests for texts.
contexte_module* ctx() { static contexte_module* c = edc_init(0, nullptr); return c; }

std::vector<std::string> trace;
// How many pages Next moves, handed over by page_proc: with 2, the wizard goes from page 0
// straight to page 2.
int saut = 1;

// Gives a template with a single edit box, item 4. The list test takes the same template and turns
// that control into a list with id 6.
dlg_modele page(int32_t id, const char* titre)
{
    dlg_modele m;
    m.id = id;
    m.titre = titre;
    m.cx = 200;
    m.cy = 100;
    dlg_controle_modele e;
    e.id = 4;
    e.genre = CTL_EDIT;
    e.cx = 80;
    e.cy = 12;
    m.controles.push_back(e);
    return m;
}

// One procedure serves the three pages, so it reads the page number from the descriptor in the
// window's data. Moving from 0 to 2 traces "quitte 0" then "montre 2": the number changes after
// the leave event and before the show event.
int page_proc(fenetre d, fen_evt* e)
{
    auto* desc = reinterpret_cast<onglet_descripteur*>(fen_get_data(d, 0));
    std::string n = std::to_string(desc->page_courante);
    if (e->w[0] == EV_ACTIVER) trace.push_back("montre " + n);
    if (e->w[0] == EV_DESACTIVER) trace.push_back("quitte " + n);
    // The step goes back in w[2]; the return value stays 0 even when the page has set it.
    if (e->w[0] == EV_ASSISTANT_PAGE && e->w[1] == BOUTON_SUIVANT) e->w[2] = saut;
    return 0;
}

int ok_page(void* donnees)
{
    trace.push_back("ok " + std::string(static_cast<const char*>(donnees)));
    return 1;
}

class Onglets : public ::testing::Test {
protected:
    void SetUp() override
    {
        gui_init(ctx(), "headless");
        trace.clear();
        saut = 1;
        const char* titres[] = {"Welcome", "Warning", "Forward"};
        for (int i = 0; i < 3; ++i) {
            dlg_modele_enregistrer(nullptr, page(201 + i, titres[i]));
            pages[i].dlg_id = 201 + i;
            pages[i].proc = page_proc;
            pages[i].ok = ok_page;
            // The cast is there only because donnees is a plain void pointer; the handlers read
            // the name and do not write to it.
            pages[i].donnees = const_cast<char*>(noms[i]);
        }
        d.ctx = ctx();
        d.nb_pages = 3;
        d.pages = pages;
    }
    void TearDown() override { gui_fin(); }

    const char* noms[3] = {"0", "1", "2"};
    onglet_page pages[3];
    onglet_descripteur d;
};

TEST_F(Onglets, WizardPageDecidesHowFarNextGoesAndOkRunsTheCurrentPage)
{
    d.style = ONGLET_ASSISTANT;
    saut = 2;
    gui_repondre_dialogue([&](fenetre w) {
        EXPECT_EQ(d.assistant, w);
        EXPECT_EQ(dlg_est_actif_item(w, BOUTON_PRECEDENT), 0) << "no Back on the first page";
        simul_presser(w, BOUTON_SUIVANT);
        EXPECT_EQ(d.page_courante, 2);
        EXPECT_EQ(dlg_est_actif_item(w, BOUTON_PRECEDENT), 1);
        EXPECT_EQ(dlg_est_actif_item(w, BOUTON_SUIVANT), 0) << "no Next on the last page";
        // This call and the one below differ only in the last two flags. With both at 0, pressing
        // button 1 leaves the wizard open.
        wizard_enable_buttons(w, 1, 0, 0, 0);
        simul_presser(w, 1);
        EXPECT_TRUE(fen_existe(w)) << "a disabled OK cannot end the wizard";
        wizard_enable_buttons(w, 1, 0, 1, 1);
        simul_saisir(onglet_page_fenetre(&d, 2), 4, "out.cif");
        simul_presser(w, 1);
    });
    EXPECT_EQ(onglet_do(&d, 0), 1);
    // OK runs the handler of the current page only: page 0 was shown too but has no "ok 0", and
    // page 1 was skipped altogether. Ending the wizard sends no leave event to page 2.
    EXPECT_EQ(trace, (std::vector<std::string>{"montre 0", "quitte 0", "montre 2", "ok 2"}));
    EXPECT_EQ(d.assistant, 0u);
}

TEST_F(Onglets, CancelledWizardRunsNoHandler)
{
    d.style = ONGLET_ASSISTANT;
    // Button 2 is Cancel. The page on show gets neither its OK handler nor a leave event, so the
    // trace stops at its showing.
    gui_repondre_dialogue([](fenetre w) { simul_presser(w, 2); });
    EXPECT_EQ(onglet_do(&d, 0), 0);
    EXPECT_EQ(trace, std::vector<std::string>{"montre 0"});
}

TEST_F(Onglets, SheetOkRunsTheHandlersOfThePagesShownAndKeepsWhatWasTyped)
{
    std::string garde;
    gui_repondre_dialogue([&](fenetre w) {
        simul_saisir(onglet_page_fenetre(&d, 0), 4, "kept");
        simul_choisir(w, ONGLET_ITEM_TABS, 1);
        simul_choisir(w, ONGLET_ITEM_TABS, 0);
        // Read while the dialog is still up, after page 0 has been left and shown again; the check
        // waits until onglet_do returns.
        garde = dlg_libelle(onglet_page_fenetre(&d, 0), 4);
        simul_presser(w, 1);
    });
    EXPECT_EQ(onglet_do(&d, 0), 1);
    EXPECT_EQ(garde, "kept");
    // Unlike the wizard, a sheet runs the handlers of the pages shown, in page order. Page 2 was
    // never opened, so there is no "ok 2".
    EXPECT_EQ(trace, (std::vector<std::string>{"montre 0", "quitte 0", "montre 1", "quitte 1", "montre 0", "ok 0",
                                               "ok 1"}));
}

// What the sheet's begin and end handlers answer. A 0 from begin skips both the page handlers and
// the end; a 0 from end comes after the pages have run and keeps the sheet open.
int g_reponse_debut = 1, g_reponse_fin = 1;
int debut_tr(void*) { trace.push_back("begin"); return g_reponse_debut; }
int fin_tr(void*) { trace.push_back("end"); return g_reponse_fin; }
int applique(void* donnees) { trace.push_back("apply " + std::string(static_cast<const char*>(donnees))); return 1; }
int sauve(void* donnees) { trace.push_back("save " + std::string(static_cast<const char*>(donnees))); return 1; }
int charge(void* donnees, fenetre page)
{
    trace.push_back("load " + std::string(static_cast<const char*>(donnees)) + (page ? " shown" : " hidden"));
    return 1;
}
void libere(void* donnees) { trace.push_back("free " + std::string(static_cast<const char*>(donnees))); }

TEST_F(Onglets, OkAndApplyRunBetweenTheSheetsBeginAndEndLoadAndSaveActOnThePageShownAndClosingFreesEveryPage)
{
    d.debut = debut_tr;
    d.fin = fin_tr;
    d.appliquer = applique;
    for (onglet_page& p : pages) {
        p.sauver = sauve;
        p.charger = charge;
        p.liberer = libere;
    }
    const char* textes[5] = {"OK", "Cancel", "Load", "Save", "Apply"};
    for (int i = 0; i < 5; ++i) d.textes[i] = textes[i];
    // Overrides the "Load" set by the loop, so the label check below proves that the button takes
    // its text from the descriptor.
    d.textes[ONGLET_TEXTE_CHARGER] = "Reload";
    struct cas {
        const char* nom;
        int reponse_debut, reponse_fin;
        std::function<void(fenetre)> script;
        int resultat;
        std::vector<std::string> attendu;
    };
    const std::vector<cas> cas_ = {
        {"OK", 1, 1, [](fenetre w) { simul_presser(w, 1); }, 1,
         {"montre 0", "begin", "ok 0", "end", "free 0", "free 1", "free 2"}},
        {"Apply then Cancel", 1, 1,
         [](fenetre w) {
             simul_choisir(w, ONGLET_ITEM_TABS, 1);
             // Pages 0 and 1 have been shown, so both are applied and page 2 is not. Closing still
             // frees all three.
             simul_presser(w, ONGLET_ITEM_APPLIQUER);
             EXPECT_TRUE(fen_existe(w)) << "Apply keeps the sheet";
             simul_presser(w, 2);
         },
         0, {"montre 0", "quitte 0", "montre 1", "begin", "apply 0", "apply 1", "end", "free 0", "free 1", "free 2"}},
        {"the end refuses: the sheet stays", 1, 0,
         [](fenetre w) {
             simul_presser(w, 1);
             EXPECT_TRUE(fen_existe(w));
             // The refused OK left the dialog running, so Cancel has to end it. It calls neither
             // begin nor end again, and the result is 0.
             simul_presser(w, 2);
         },
         0, {"montre 0", "begin", "ok 0", "end", "free 0", "free 1", "free 2"}},
        {"the begin does nothing", 0, 1,
         [](fenetre w) {
             simul_presser(w, 1);
             simul_presser(w, 2);
         },
         0, {"montre 0", "begin", "free 0", "free 1", "free 2"}},
        {"Load and Save of the page shown", 1, 1,
         [](fenetre w) {
             EXPECT_EQ(dlg_libelle(w, ONGLET_ITEM_CHARGER), "Reload");
             EXPECT_EQ(dlg_libelle(w, ONGLET_ITEM_SAUVER), "Save");
             simul_choisir(w, ONGLET_ITEM_TABS, 2);
             // Save and Load reach only the page on show, here 2, and run without the sheet's
             // begin and end.
             simul_presser(w, ONGLET_ITEM_SAUVER);
             simul_presser(w, ONGLET_ITEM_CHARGER);
             simul_presser(w, 2);
         },
         0, {"montre 0", "quitte 0", "montre 2", "save 2", "load 2 shown", "free 0", "free 1", "free 2"}},
    };
    // The cases share one descriptor. Each trace starts at "montre 0" even after a case that ended
    // on another page, so each run must open on the first page afresh.
    for (const cas& c : cas_) {
        SCOPED_TRACE(c.nom);
        trace.clear();
        g_reponse_debut = c.reponse_debut;
        g_reponse_fin = c.reponse_fin;
        gui_repondre_dialogue(c.script);
        EXPECT_EQ(onglet_do(&d, 0), c.resultat);
        EXPECT_EQ(trace, c.attendu);
    }
}

/* ---- list views ---- */

int demandes = 0;

// The list asks for its columns, then for the texts of one row, whose number is in w[2]. The texts
// are added in column order: row 41999 gives "T41999", then 41999 % 2 = 1, read back as "1".
int liste_proc(fenetre d, fen_evt* e)
{
    switch (e->w[0]) {
    case EV_LISTE_COLONNES:
        liste_add_column_standard2(d, 6, "Name", 100);
        liste_add_column_standard2(d, 6, "Rows", 50);
        return 1;
    case EV_LISTE_TEXTES:
        ++demandes;
        liste_add_text_fmt(d, 6, "T%ld", long(e->w[2]));
        liste_add_text_bool(d, 6, int(e->w[2] % 2));
        return 1;
    default:
        return 0;
    }
}

TEST_F(Onglets, ListAsksForTextsOnlyWhenNeededAndKeepsTheSelection)
{
    dlg_modele m = page(300, "List");
    m.controles[0].id = 6;
    m.controles[0].genre = CTL_LISTE;
    fenetre f = 0;
    dlg_creer_modele(ctx(), &f, 0, m, DLG_NON_MODAL, liste_proc, 0, nullptr);
    demandes = 0;
    liste_set(f, 6, 60000);
    EXPECT_EQ(demandes, 0) << "no text is asked before a row is shown or read";
    char t[16];
    liste_get_texte(f, 6, 41999, 0, t, sizeof t);
    EXPECT_STREQ(t, "T41999");
    liste_get_texte(f, 6, 41999, 1, t, sizeof t);
    EXPECT_STREQ(t, "1");
    // Two cells were read for one request, because answering for a row fills both its columns.
    EXPECT_EQ(demandes, 1) << "a row's texts are kept once asked";
    EXPECT_EQ(liste_nb_colonnes(f, 6), 2);

    liste_select(f, 6, 10, 1);
    liste_select(f, 6, 20, 1);
    EXPECT_EQ(liste_get_nb_select(f, 6), 2);
    EXPECT_EQ(liste_get_suivant(f, 6, 10), 20);
    // Rows 0 to 14 remain, so row 10 keeps its selection and row 20 loses it. Searching from -1
    // starts before the first row.
    liste_set(f, 6, 15);
    EXPECT_EQ(liste_get_suivant(f, 6, -1), 10) << "rows that remain keep their selection";
    EXPECT_EQ(liste_get_nb_select(f, 6), 1);
    liste_invalide(f, 6);
    liste_get_texte(f, 6, 3, 0, t, sizeof t);
    // The count was 1: selecting, shrinking and invalidating asked for nothing, and reading row 3
    // makes the one new request.
    EXPECT_EQ(demandes, 2);
    // No EV_LISTE_TEXTES is being answered here, so the text has no row to go to.
    EXPECT_THROW(liste_add_text_str(f, 6, "x"), erreur_qor) << "texts are added only while a row is asked for";
}

}  // namespace
