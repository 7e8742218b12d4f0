/*
** Moving between the windows of a schema tree and opening a schema, on the
** display-less backend: the sub-schema dialog (rows by local name, Show,
** Add, Cancel, Add greyed when creation is not allowed), a beep or Add
** Schema without sub-schemas, Move Up to Parent Schema (the source window
** hidden on a double-click, the sources of the sub-schema's occurrences
** selected with the extending key), Tools > Preload... remembering its
** choices, the Options dialog filling the open options, and an open in a
** mode the model or the project cannot take refused with the access message,
** leaving what it loaded unloaded.
*/
#include "schemas_test.h"

#include "platform/base/gui/liste.h"
#include "platform/base/mm.h"

using namespace essai_sch;

namespace {

// Follows the link to the schema's diagram, the starting point of the window helpers below. The
// result is null when there is none.
ii diagramme(bd_base* b, const ii& schema) { return suivre(b, schema, "repres_velq", "les_diagramme"); }

// Gives a null pointer when the schema has no diagram, which is tested first so that no search is
// made with a null one. Callers assert on the result before they send anything to the window.
fen_repres* fenetre_de(bd_base* b, const ii& schema)
{
    ii d = diagramme(b, schema);
    return ii_est_nul(&d) ? nullptr : fen_repres_chercher(b, &d);
}

// True needs three things: a record for the diagram, a window handle in it, and a window that
// still exists. A hidden schema can keep its record, so the first alone would not do.
bool montre(bd_base* b, const ii& schema)
{
    fen_repres* f = fenetre_de(b, schema);
    return f && f->fenetre && fen_existe(f->fenetre);
}

// Hides the window through the data: est_montre is set to 0, and the window is gone once the
// transaction has ended. A failed assertion here leaves this helper but not the test that called
// it.
void cacher(bd_base* b, const ii& schema)
{
    ii d = diagramme(b, schema);
    ASSERT_EQ(transaction(b, [&] { entier_poser(b, d, "diagramme", "est_montre", 0); }), 0);
    ASSERT_FALSE(montre(b, schema));
}

/* A palette tool chosen on a window: word 3 the click (1 extending, 2 double). */
void outil(fen_repres* f, int32_t id, intptr_t clic = 0)
{
    // The event goes straight to the window, and callers look at the result right after the call.
    // The answers to a dialog that the tool opens must therefore be queued beforehand.
    fen_evt e;
    e.w[0] = EV_OUTIL;
    e.w[3] = clic;
    e.w[4] = id;
    fm_send(f->fenetre, &e);
}

// Reads one cell of list item 4. The buffer starts empty, and its size is passed along to bound
// what is written.
std::string cellule(fenetre dlg, int32_t ligne, int colonne)
{
    char t[64] = "";
    liste_get_texte(dlg, 4, ligne, colonne, t, sizeof t);
    return t;
}

}  // namespace

TEST(SchemaFenetres, TheSubSchemaDialogShowsAddsAndCancels)
{
    avec_diagrammes avec;
    qor_run r = lancer([] {
        modele m = modele_creer(0, 0);
        bd_base* b = m.base;
        // Zeta is made before Alpha and with version 2, while Alpha takes the default 1.0. The
        // expected rows "Alpha 1.0" and "Zeta 2" thus cannot come from the order of creation.
        ii zeta = schema_ajouter(b, m, m.schema, "Zeta", "2");
        ii alpha = schema_ajouter(b, m, m.schema, "Alpha");
        // Both windows are hidden first, so a window found afterwards was opened by the dialog.
        cacher(b, zeta);
        cacher(b, alpha);
        fen_repres* racine = fenetre_de(b, m.schema);
        ASSERT_NE(racine, nullptr);

        // Filled from inside the dialog answer and checked once the tool has returned, when the
        // dialog is already closed.
        std::vector<std::string> vus;
        int actif_ajout = -1;
        gui_repondre_dialogue([&](fenetre dlg) {
            EXPECT_EQ(dlg_libelle(dlg, 1), "Show");
            ASSERT_EQ(liste_get_nb(dlg, 4), 2);
            for (int32_t i = 0; i < 2; ++i) vus.push_back(cellule(dlg, i, 0) + " " + cellule(dlg, i, 1));
            actif_ajout = dlg_est_actif_item(dlg, 3);
            // Rows count from zero, so row 1 is Zeta and Alpha must stay hidden.
            simul_liste_choisir(dlg, 4, 1);
            simul_presser(dlg, 1);
        });
        outil(racine, 2020);
        EXPECT_EQ(vus, (std::vector<std::string>{"Alpha 1.0", "Zeta 2"})) << "by local name, with versions";
        EXPECT_EQ(actif_ajout, 1) << "the tool allows creation";
        EXPECT_TRUE(montre(b, zeta)) << "Show opens the chosen sub-schema's window";
        EXPECT_FALSE(montre(b, alpha));
        EXPECT_EQ(bd_log_revert_possible(b, BD_REJEU_UNDO), 0u) << "opening a window is no step to undo";

        /* Cancel and Add open nothing; Add hands over to Add Schema. */
        for (int32_t bouton : {2, 3}) {
            // The variable bouton is captured by reference, which holds because the answer runs
            // inside the outil call of the same pass.
            gui_repondre_dialogue([&](fenetre dlg) { simul_presser(dlg, bouton); });
            outil(racine, 2020);
            EXPECT_FALSE(montre(b, alpha)) << bouton;
        }
        /* Creation not allowed: Add is greyed and does nothing. */
        gui_repondre_dialogue([&](fenetre dlg) {
            // The greyed Add is pressed first and Cancel after it. The dialog must survive the
            // first press, as the second is what closes it.
            actif_ajout = dlg_est_actif_item(dlg, 3);
            simul_presser(dlg, 3);
            simul_presser(dlg, 2);
        });
        // Called directly because tool 2020 allows creation, as the check above shows, and this
        // case needs it refused.
        schema_sous_ouvrir(racine, 0, 0);
        EXPECT_EQ(actif_ajout, 0);

        /* A schema without sub-schemas: a beep, or Add Schema at once (cancelled here). */
        fen_repres* fz = fenetre_de(b, zeta);
        ASSERT_NE(fz, nullptr);
        // Cleared here so that the dialogs counted at the end are those of the two calls below.
        gui_journal_effacer();
        const int bips = gui_nb_bips();
        schema_sous_ouvrir(fz, 0, 0);
        EXPECT_EQ(gui_nb_bips(), bips + 1);
        gui_repondre_dialogue([](fenetre dlg) { simul_presser(dlg, 2); });
        // Through the tool creation is allowed, so Add Schema comes up at once. The beep count
        // must not move, and the trace must hold that one dialog with no empty sub-schema list
        // before it.
        outil(fz, 2020);
        EXPECT_EQ(gui_nb_bips(), bips + 1);
        int dialogues = 0;
        for (const gui_trace& t : gui_journal())
            if (t.genre == "dialogue") {
                ++dialogues;
                EXPECT_EQ(t.titre, "Add Schema");
            }
        EXPECT_EQ(dialogues, 1);
    });
    EXPECT_EQ(r.statut, 0);
}

TEST(SchemaFenetres, MoveUpToTheParentAndHideTheSourceOnADoubleClick)
{
    avec_diagrammes avec;
    qor_run r = lancer([] {
        modele m = modele_creer(0, 0);
        bd_base* b = m.base;
        ii a = schema_ajouter(b, m, m.schema, "A");
        // The parent is hidden so that its window can be shown by the tool alone. It is hidden
        // again before the double-click for the same reason.
        cacher(b, m.schema);
        fen_repres* fa = fenetre_de(b, a);
        ASSERT_NE(fa, nullptr);
        outil(fa, 2019);
        EXPECT_TRUE(montre(b, m.schema)) << "Move Up to Parent Schema";
        EXPECT_TRUE(montre(b, a)) << "a single click keeps the source";

        cacher(b, m.schema);
        // Looked up again and not kept from before, since windows have been shown and hidden in
        // between.
        fa = fenetre_de(b, a);
        // The click value 2 marks a double click. The parent is shown as before, and the source
        // must now be hidden.
        outil(fa, 2213, 2);
        EXPECT_TRUE(montre(b, m.schema)) << "Go to Parent Schema";
        EXPECT_FALSE(montre(b, a)) << "a double-click hides the source";

        fen_repres* fr = fenetre_de(b, m.schema);
        const int bips = gui_nb_bips();
        // The root has no super-schema to go to, so the tool answers with one more beep than was
        // counted just before.
        outil(fr, 2019);
        EXPECT_EQ(gui_nb_bips(), bips + 1) << "a root has no parent";
    });
    EXPECT_EQ(r.statut, 0);
}

/* With the extending key the parent opens on the occurrences the sub-schema's
** derive from, and the selection is part of the opening: nothing to undo. */
TEST(SchemaFenetres, MovingUpWithTheSelectionSelectsTheSourcesAndLeavesNothingToUndo)
{
    avec_diagrammes avec;
    qor_run r = lancer([] {
        modele m = modele_creer(2, 1);
        bd_base* b = m.base;
        ii a = schema_ajouter(b, m, m.schema, "A");
        // The two tables are collected once, and their order in this vector is what later tells
        // the source of the derived table from the other one.
        std::vector<ii> sources;
        ii x{};
        ii_enum e;
        // Each successful ii_enum_suivant puts the next table in x, so x must be copied before the
        // next step. ii_enum_fin closes the enumeration, after which e is used again further down.
        ii_enum_debut(b, &e, 0, &m.schema, attr("repres_velq", "les_table"), &x);
        while (ii_enum_suivant(&e)) sources.push_back(x);
        ii_enum_fin(&e);
        ASSERT_EQ(sources.size(), 2u);
        ASSERT_EQ(transaction(b, [&] {
            ii t{};
            bdut_add(b, &t, mf::comp("table"));
            lier(b, t, "table", "le_repres_velq", a);
            texte_poser(b, t, "table", "nom", "Derived");
            // One of two possible sources is chosen, so selecting both boxes, or the wrong one,
            // would fail the checks at the end.
            lier(b, t, "table", "le_table_su", sources[1]);
            /* The sources' boxes in the root's diagram. */
            fen_repres* fr = fenetre_de(b, m.schema);
            // Gives each table a box in the root's diagram. The box leads to its table in two
            // steps, from rep_graphique through le_role to rg_table, and from there through
            // le_table.
            for (const ii& source : sources) {
                ii rg{}, g{};
                bdut_add(b, &rg, mf::comp("rg_table"));
                lier(b, rg, "rg_table", "le_repres_velq", m.schema);
                lier(b, rg, "rg_table", "le_table", source);
                bdut_add(b, &g, mf::comp("rep_graphique"));
                lier(b, g, "rep_graphique", "le_diagramme", fr->diagramme);
                lier(b, g, "rep_graphique", "le_repres_velq", m.schema);
                lier(b, g, "rep_graphique", "le_role", rg);
                entier_poser(b, g, "rep_graphique", "type_role", 22200);
            }
        }), 0);
        cacher(b, m.schema);
        fen_repres* fa = fenetre_de(b, a);
        ASSERT_NE(fa, nullptr);
        // Empties the log of the set-up, so that the undo check at the end speaks of the move
        // alone.
        bd_log_reset(b);
        outil(fa, 2019, 1);
        ASSERT_TRUE(montre(b, m.schema));
        std::vector<ii> choisis;
        ii d = diagramme(b, m.schema);
        ii g{};
        ii_enum_debut(b, &e, 0, &d, attr("diagramme", "les_rep_graphique"), &g);
        while (ii_enum_suivant(&e))
            if (entier(b, g, "rep_graphique", "est_select") == 1) choisis.push_back(g);
        ii_enum_fin(&e);
        ASSERT_EQ(choisis.size(), 1u) << "the source of the derived table";
        // Walks from the selected box back to its table by the links made above and compares
        // objects, because the number of selected boxes does not tell which one it is.
        EXPECT_EQ(suivre(b, suivre(b, choisis[0], "rep_graphique", "le_role"), "rg_table", "le_table").objet,
                  sources[1].objet);
        EXPECT_EQ(bd_log_revert_possible(b, BD_REJEU_UNDO), 0u) << "opening a window is no step to undo";
    });
    EXPECT_EQ(r.statut, 0);
}

TEST(SchemaFenetres, PreloadKeepsItsChoicesAndOptionsFillTheBlock)
{
    avec_diagrammes avec;
    qor_run r = lancer([] {
        modele m = modele_creer(2, 2);
        bd_base* b = m.base;
        fen_repres* f = fenetre_de(b, m.schema);
        ASSERT_NE(f, nullptr);
        int schema = -1, projet = -1;
        gui_repondre_dialogue([&](fenetre dlg) {
            // The state of both boxes is read before one is changed, so what is recorded is what
            // the dialog proposed.
            schema = dlg_get_porte(dlg, 5);
            projet = dlg_get_porte(dlg, 6);
            simul_cocher(dlg, 6, 1);
            simul_presser(dlg, 1);
        });
        fen_evt e;
        e.w[0] = EV_COMMANDE;
        // The first use goes through the window's command and the next two call the dialog
        // directly. The remembered choices must be the same by either way.
        e.w[1] = 3851;
        fm_send(f->fenetre, &e);
        EXPECT_EQ(schema, 1) << "the schema is preloaded by default";
        EXPECT_EQ(projet, 0);
        // The second use finds the box ticked, unticks it and cancels. The third use must find it
        // ticked again, which shows that the cancelled change was dropped.
        gui_repondre_dialogue([&](fenetre dlg) {
            projet = dlg_get_porte(dlg, 6);
            simul_cocher(dlg, 6, 0);
            simul_presser(dlg, 2);
        });
        schema_precharger_dlg(f);
        EXPECT_EQ(projet, 1) << "the choices stay for the next use";
        gui_repondre_dialogue([&](fenetre dlg) {
            projet = dlg_get_porte(dlg, 6);
            simul_presser(dlg, 2);
        });
        schema_precharger_dlg(f);
        EXPECT_EQ(projet, 1) << "Cancel keeps them as they were";
        EXPECT_EQ(tables(b, m.schema).size(), 2u);

        /* The Options dialog makes its block on first use and fills it. */
        hmem options = 0;
        gui_repondre_dialogue([&](fenetre dlg) {
            // Items 4 and 5 form one group of choices, and the value is the item chosen: 4 is
            // write. Setting 5 is what gives lecture_seule the value 1 below.
            EXPECT_EQ(dlg_get_choix(dlg, 4, 5), 4) << "Write by default";
            dlg_set_choix(dlg, 4, 5, 5);
            simul_cocher(dlg, 9, 1);
            simul_presser(dlg, 1);
        });
        fenetre dlg = 0;
        // The dialog receives the address of the handle, so that it can store the block it makes
        // in options. What is passed as its parameter is this pointer itself, hence its size and
        // its own address in the call.
        hmem* cellule = &options;
        dlg_creer2(qor_ctx(), &dlg, appli()->bureau, nullptr, SCHEMA_DLG_OPTIONS, DLG_MODAL, &schema_options_dlg_proc,
                   sizeof cellule, &cellule);
        ASSERT_NE(options, 0u);
        const auto* o = static_cast<const schema_options*>(mm_ptr(qor_ctx(), options));
        // One field for each thing done in the dialog: 1 for the choice of item 5, 0 for the
        // schema box left alone, and 1 for the project box ticked as item 9.
        EXPECT_EQ(o->lecture_seule, 1u);
        EXPECT_EQ(o->precharger_schema, 0u);
        EXPECT_EQ(o->precharger_projet, 1u);
        // The block outlives its dialog, and the test gives back the reference it was left with.
        mm_decr_refc(qor_ctx(), options);
    });
    EXPECT_EQ(r.statut, 0);
}

TEST(SchemaAcces, AnOpenInAModeTheModelOrProjectCannotTakeIsRefused)
{
    qor_run r = lancer([] {
        modele m = modele_creer(0, 0);
        bd_base* b = m.base;
        ASSERT_EQ(modele_nouveau(&m.projet, 0), 1);
        ii deuxieme{};
        bd_get_ii_modele(b, &m.projet, 1, &deuxieme);
        contexte_module* c = qor_ctx();
        // One block serves for the three opens, and lecture_seule is the one field changed between
        // them.
        hmem h = mm_alloc(c, 0x53434820, sizeof(schema_options), 1);
        auto* o = static_cast<schema_options*>(mm_ptr(c, h));
        o->lecture_seule = 1;

        /* The model is open for writing: read only is refused, naming the model. */
        gui_journal_effacer();
        gui_repondre_alerte(REP_ANNULER);
        EXPECT_EQ(schema_acces_dlg(b, &m.schema, h), 0);
        // Asserted before the trace is indexed. It also shows that the refusal speaks once.
        ASSERT_EQ(gui_journal().size(), 1u);
        EXPECT_EQ(gui_journal()[0].texte,
                  "This schema belongs to a model for which \"Write\" access has already been assigned in the opening "
                  "options. To change this option, you must first close all schemas in the model.");

        /* A model not open yet, in a project of two models open for writing. */
        bd_change_chunk_type(b, &deuxieme, 0, 1);
        ASSERT_EQ(bdut_is_chunk(b, &deuxieme), 0u);
        gui_journal_effacer();
        gui_repondre_alerte(REP_ANNULER);
        EXPECT_EQ(schema_acces_dlg(b, &deuxieme, h), 0) << "read only would need the project read only";
        ASSERT_EQ(gui_journal().size(), 1u);
        // Both refusals quote "Write" access. The words "a model for" stand in the first message
        // alone, so their absence tells that this one is about the project.
        EXPECT_NE(gui_journal()[0].texte.find("\"Write\" access"), std::string::npos) << gui_journal()[0].texte;
        EXPECT_EQ(gui_journal()[0].texte.find("a model for"), std::string::npos) << "it names the project";
        EXPECT_EQ(bdut_is_chunk(b, &deuxieme), 0u) << "what the refused open loaded is unloaded";
        EXPECT_EQ(bd_is_chunk_tmp(b, &deuxieme), 1u) << "and temporary again";

        /* For writing, it opens. */
        o = static_cast<schema_options*>(mm_ptr(c, h));
        o->lecture_seule = 0;
        gui_journal_effacer();
        // With the same model and the same block, the change of mode alone turns the refusal into
        // an open, without a message and with the model loaded.
        EXPECT_EQ(schema_acces_dlg(b, &deuxieme, h), 1);
        EXPECT_TRUE(gui_journal().empty());
        EXPECT_NE(bdut_is_chunk(b, &deuxieme), 0u);
        mm_decr_refc(c, h);
    });
    EXPECT_EQ(r.statut, 0);
}
