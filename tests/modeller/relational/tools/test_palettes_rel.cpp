/*
** The relational list palettes, headless: symbols dropped on a column row
** append to its action link's text; the Tables list counts a table's boxes
** in the diagram and follows the window's naming mode at once; action
** categories dropped on a box become its table's actions, common items
** its columns; data structures dropped on the diagram show their progress.
*/
#include "outils_test.h"

#include "modeller/behaviour/comportement.h"
#include "modeller/diagram/palettes/palettes.h"
#include "repository/store/meta_module.h"

#include "platform/base/gui/dlg.h"
#include "platform/base/gui/fen.h"
#include "platform/base/gui/gui_script.h"
#include "platform/base/gui/liste.h"
#include "platform/base/vec.h"

#include <algorithm>

using namespace essai;

namespace {

// Works the list palettes by script: inside lancer, a test fills the base in a logged transaction,
// ends it, sets up boxes where needed and opens a palette, whose rows it reads or selects before
// handing palette_deposer a point. The outcome is then read back from the base, the beep counter
// or a window. Triggers and callbacks are plain functions that can't capture a test's locals, so
// g_casser and g_vu_structures carry state between them and the test bodies, and are set just
// before the drop they concern. The palette table is shared too, so each test closes the palette
// it opened.
palette_description& pal(uint32_t n) { return palettes_table()[n]; }

void ouvrir(uint32_t n, fen_repres* f)
{
    // An entry that already has a window is left alone, so a palette still open from earlier would
    // not be reopened on this diagram's base.
    if (!pal(n).fenetre) palette_ouvrir(&pal(n), f->fenetre, f->base, palette_identifiant(f, pal(n).champ));
}

// Row i of the list ends up at index i, so a position found in the result can be passed straight
// to simul_liste_choisir. A closed palette gives an empty vector, the same as an empty list, and
// texts are limited by the 256-byte buffer.
std::vector<std::string> lignes(uint32_t n)
{
    std::vector<std::string> v;
    fenetre w = palette_fenetre(n);
    for (int32_t i = 0; w && i < liste_get_nb(w, 1); ++i) {
        char t[256] = "";
        liste_get_texte(w, 1, i, 1, t, sizeof t);
        v.push_back(t);
    }
    return v;
}

/* The text window on top, with its title; 0 when none. */
fenetre fenetre_texte(std::string* titre)
{
    fenetre f = fen_get_top(qor_ctx(), FEN_TEXTE);
    // Zeroed so that without a window the caller's title becomes empty instead of keeping an
    // earlier one.
    char t[128] = {};
    if (f) fen_get_titre(f, t, sizeof t);
    *titre = t;
    return f;
}

/* Armed, the next action made plants a table without its schema as its
** transaction ends: a fault no repair fixes, so the drop ends in 272. */
bool g_casser = false;
void action_casser(trig_appel* t)
{
    if (!g_casser || !cpt::existe(t->base, t->occurrence)) return;
    // Cleared before the table is written, so a drop plants a single orphan; the test also reads
    // the cleared flag as proof that the trigger ran.
    g_casser = false;
    ii orpheline{};
    bdut_add(t->base, &orpheline, mf::comp("table"));
    texte_poser(t->base, orpheline, "table", "nom", "ORPHAN");
}

}  // namespace

TEST(PalettesRelationnelles, SymbolTextsTakeASpaceOnlyBeforeALetter)
{
    // Each case gives the text before, the symbol added and the text expected: A after X takes a
    // space, while + after "X A" joins on directly, and nothing goes before the first symbol of an
    // empty text.
    struct cas {
        const char *avant, *nom, *apres;
    } const cases[] = {{"", "A", "A"}, {"X", "A", "X A"}, {"X A", "+", "X A+"}, {"", "+", "+"}, {"+", "=", "+="}};
    for (const cas& c : cases) EXPECT_EQ(symbole_texte_ajouter(c.avant, c.nom), c.apres) << c.avant << " " << c.nom;
    // Uncut, this would make 240 characters, a space and two letters, 243 in all; the result must
    // stop at 241.
    EXPECT_EQ(symbole_texte_ajouter(std::string(240, 'x'), "AB").size(), 241u);
}

TEST(PalettesRelationnelles, SymbolsDroppedOnAColumnAppendToItsLink)
{
    qor_run r = lancer([] {
        scene_boites s;
        if (s.f->fenetre) simul_activer(s.f->fenetre);
        std::vector<ii> cols;
        ii t{}, lien{};
        {
            // The block ends the guard's life before the box and the palette are made, so the drop
            // doesn't run inside the test's own transaction.
            bd_log_garde tr(s.b, "model");
            t = s.table("CLIENT", {"ID", "NOM"}, &cols);
            /* A new model has its action categories (Query is 0) and five symbols. */
            ii cat{};
            ASSERT_EQ(item_par_numero_trouver(&s.m.schema, &cat, 0), 1);
            ii action = s.ajouter("action");
            lier(s.b, action, "action", "le_table", t);
            lier(s.b, action, "action", "le_categ_action", cat);
            texte_poser(s.b, action, "action", "nom", "Query");
            // The link joins the action to NOM, the second column, and starts with X so that the
            // drop is seen to append and not replace.
            lien = s.ajouter("action_col");
            lier(s.b, lien, "action_col", "le_colonne", cols[1]);
            lier(s.b, lien, "action_col", "le_action", action);
            texte_poser(s.b, lien, "action_col", "symbole", "X");
            // Raised before use, so A gets 60 and + gets 70, the order in which the list is
            // expected to show them.
            uint32_t sequence = 50;
            for (const char* nom : {"A", "+"}) {
                ii sy = s.ajouter("symbole");
                texte_poser(s.b, sy, "symbole", "nom", nom);
                entier_poser(s.b, sy, "symbole", "sequence", sequence += 10);
            }
            try {
                tr.fin();
            } catch (const erreur_qor&) {
                // Each logged error becomes a test failure with its code, sheet and attribute,
                // then the exception goes on its way. The log handle and both pointers may be
                // null, hence the guards.
                hmem h = bd_log_erreurs(s.b, 0);
                for (uint32_t i = 0; h && i < vec_get_nb(qor_ctx(), h); ++i) {
                    bd_erreur e{};
                    vec_trf(qor_ctx(), h, i, &e);
                    ADD_FAILURE() << e.code << " " << (e.feuille ? e.feuille->nom : "") << "." << (e.attribut ? e.attribut->nom : "");
                }
                throw;
            }
        }
        const ii boite = s.boite(t, rect{2000, -6000, 6000, -2000});
        ouvrir(PAL_SYMBOLES, s.f);
        fenetre w = palette_fenetre(PAL_SYMBOLES);
        ASSERT_NE(w, 0u);
        EXPECT_EQ(lignes(PAL_SYMBOLES), (std::vector<std::string>{"Copy", "Fcn", "Const", "Def", "Seq", "A", "+"}));
        // Rows 5 and 6 are A and +; the closing 1 adds the second to the selection instead of
        // replacing the first.
        simul_liste_choisir(w, 1, 5);
        simul_liste_choisir(w, 1, 6, 1);
        palette_bloc* b = palette_bloc_de(w);
        ASSERT_NE(b, nullptr);
        /* Beside any column row: a beep. */
        const uint32_t bips = sys_beep_compte();
        palette_deposer(b, s.f->fenetre, point{30000, -30000});
        EXPECT_EQ(sys_beep_compte(), bips + 1);
        // Both symbols go in list order onto NOM's row: X becomes "X A", then "X A+".
        palette_deposer(b, s.f->fenetre, centre(rangee_de(s.f, boite, cols[1])));
        EXPECT_EQ(texte(s.b, lien, "action_col", "symbole"), "X A+");
        EXPECT_EQ(entier(s.b, s.d, "diagramme", "s_spec_montre"), 1u);
        simul_fermer(w);
    });
    EXPECT_TRUE(r.corps_execute);
}

TEST(PalettesRelationnelles, TablesCountTheirBoxesAndFollowTheNamingMode)
{
    qor_run r = lancer([] {
        scene_boites s;
        if (s.f->fenetre) simul_activer(s.f->fenetre);
        ii deux{}, aucune{}, une{};
        {
            bd_log_garde tr(s.b, "tables");
            deux = s.table("ALPHA", {});
            aucune = s.table("BETA", {});
            une = s.table("GAMMA", {});
            // The codes sort in the reverse order of the names, so a list that changed its labels
            // without sorting again would be caught.
            texte_poser(s.b, deux, "table", "nom_code", "ZZ_ALPHA");
            texte_poser(s.b, aucune, "table", "nom_code", "YY_BETA");
            texte_poser(s.b, une, "table", "nom_code", "AA_GAMMA");
            tr.fin();
        }
        s.boite(deux, rect{2000, -6000, 6000, -2000});
        s.boite(deux, rect{12000, -6000, 16000, -2000});
        s.boite(une, rect{2000, -16000, 6000, -12000});
        ouvrir(PAL_TABLES, s.f);
        // A table with exactly one box carries no count: GAMMA stands bare, while two boxes and
        // none give [2] and [0].
        EXPECT_EQ(lignes(PAL_TABLES), (std::vector<std::string>{"ALPHA [2]", "BETA [0]", "GAMMA"}));
        // The palette stays open and isn't reopened, so the next reading shows whether the list
        // rebuilt itself.
        s.reglage("s_caract_montre", 1);
        EXPECT_EQ(lignes(PAL_TABLES),
                  (std::vector<std::string>{"AA_GAMMA (GAMMA)", "YY_BETA (BETA) [0]", "ZZ_ALPHA (ALPHA) [2]"}));
        simul_fermer(palette_fenetre(PAL_TABLES));
    });
    EXPECT_TRUE(r.corps_execute);
}

/* Action categories dropped on a table box become actions of its table,
** numbered after its actions; an alias another action of the table has is
** left null; a name the table already has is refused, rolled back; beside a
** box, a beep. */
TEST(PalettesRelationnelles, ActionCategoriesDroppedOnABoxBecomeTheTablesActions)
{
    qor_run r = lancer([] {
        scene_boites s;
        if (s.f->fenetre) simul_activer(s.f->fenetre);
        ii t{}, requete{}, maj{};
        {
            bd_log_garde tr(s.b, "model");
            t = s.table("CLIENT", {"ID"});
            ASSERT_EQ(item_par_numero_trouver(&s.m.schema, &requete, 0), 1);
            ASSERT_EQ(item_par_numero_trouver(&s.m.schema, &maj, 1), 1);
            // Both categories get the same alias on purpose, so that the second action meets one
            // already taken in its table.
            texte_poser(s.b, requete, "categ_action", "alias", "QRY");
            texte_poser(s.b, maj, "categ_action", "alias", "QRY");
            tr.fin();
        }
        const rect surface{2000, -6000, 6000, -2000};
        s.boite(t, surface);
        ouvrir(PAL_CATEGORIES, s.f);
        fenetre w = palette_fenetre(PAL_CATEGORIES);
        ASSERT_NE(w, 0u);
        palette_bloc* b = palette_bloc_de(w);
        ASSERT_NE(b, nullptr);
        const std::vector<std::string> noms = lignes(PAL_CATEGORIES);
        // Looks the row up by name, so the test doesn't depend on the order of the categories. A
        // failed ASSERT leaves only this lambda, and the drop after it would go on with the
        // earlier selection.
        auto choisir = [&](const ii& cat) {
            const auto rang = std::find(noms.begin(), noms.end(), texte(s.b, cat, "categ_action", "nom"));
            ASSERT_NE(rang, noms.end());
            simul_liste_choisir(w, 1, int32_t(rang - noms.begin()));
        };
        choisir(requete);
        const uint32_t bips = sys_beep_compte();
        palette_deposer(b, s.f->fenetre, point{30000, -30000});
        EXPECT_EQ(sys_beep_compte(), bips + 1);
        EXPECT_TRUE(membres(s.b, t, "table", "les_action").empty());

        // Three drops on the same box: category 0, category 1, then category 0 again, whose action
        // name the table already has.
        palette_deposer(b, s.f->fenetre, centre(surface));
        choisir(maj);
        palette_deposer(b, s.f->fenetre, centre(surface));
        choisir(requete);
        palette_deposer(b, s.f->fenetre, centre(surface));
        std::vector<ii> actions = membres(s.b, t, "table", "les_action");
        ASSERT_EQ(actions.size(), 2u) << "the second Query is refused";
        // Sorting by sequence puts the actions in the order of the drops, which lets index i below
        // pair each with its category in cats.
        std::sort(actions.begin(), actions.end(), [&](const ii& x, const ii& y) {
            return entier(s.b, x, "action", "sequence") < entier(s.b, y, "action", "sequence");
        });
        EXPECT_LT(entier(s.b, actions[0], "action", "sequence"), entier(s.b, actions[1], "action", "sequence"));
        const ii cats[2] = {requete, maj};
        for (size_t i = 0; i < 2; ++i) {
            EXPECT_EQ(texte(s.b, actions[i], "action", "nom"), texte(s.b, cats[i], "categ_action", "nom"));
            EXPECT_EQ(suivre(s.b, actions[i], "action", "le_categ_action").objet, cats[i].objet);
            EXPECT_EQ(suivre(s.b, actions[i], "action", "le_repres_velq").objet, s.m.schema.objet);
        }
        EXPECT_EQ(texte(s.b, actions[0], "action", "alias"), "QRY");
        // Read as a raw value because a null alias has to be told from an empty text.
        bd_valeur alias{};
        bdut_consulter(s.b, &actions[1], attr("action", "alias"), &alias);
        EXPECT_TRUE(alias.flags & BD_VAL_NUL) << "the alias is the first action's";
        bd_mem_incr_decr(qor_ctx(), &alias, 0);
        EXPECT_EQ(entier(s.b, s.d, "diagramme", "s_action_montre"), 1u);
        simul_fermer(w);
    });
    EXPECT_TRUE(r.corps_execute);
}

/* Common items dropped on a table box become its columns, numbered after
** its last column by tens; on empty space they do nothing. */
TEST(PalettesRelationnelles, CommonItemsDroppedOnABoxBecomeColumnsOfItsTable)
{
    qor_run r = lancer([] {
        scene_boites s;
        if (s.f->fenetre) simul_activer(s.f->fenetre);
        ii t{};
        {
            bd_log_garde tr(s.b, "model");
            t = s.table("CLIENT", {"ID"});
            for (const char* nom : {"CODE", "LIBELLE"}) {
                // A common item is linked to the project and not to a table, so the drop has to
                // make new columns from it.
                ii i{};
                bdut_add(s.b, &i, mf::comp("item_commun"));
                lier(s.b, i, "item_commun", "le_projet", s.m.projet);
                texte_poser(s.b, i, "item_commun", "nom", nom);
            }
            tr.fin();
        }
        const rect surface{2000, -6000, 6000, -2000};
        s.boite(t, surface);
        ouvrir(PAL_ITEMS_COMMUNS, s.f);
        fenetre w = palette_fenetre(PAL_ITEMS_COMMUNS);
        ASSERT_NE(w, 0u);
        palette_bloc* b = palette_bloc_de(w);
        ASSERT_NE(b, nullptr);
        for (int32_t i = 0; i < liste_get_nb(w, 1); ++i) simul_liste_choisir(w, 1, i, 1);
        palette_deposer(b, s.f->fenetre, point{30000, -30000});
        EXPECT_EQ(membres(s.b, t, "table", "les_colonne").size(), 1u);
        palette_deposer(b, s.f->fenetre, centre(surface));
        // The sequence comes first in the pair, so the sort orders by it: ID at 10, then the two
        // new columns at 20 and 30.
        std::vector<std::pair<uint32_t, std::string>> cols;
        for (const ii& c : membres(s.b, t, "table", "les_colonne"))
            cols.emplace_back(entier(s.b, c, "colonne", "sequence"), texte(s.b, c, "colonne", "nom"));
        std::sort(cols.begin(), cols.end());
        EXPECT_EQ(cols, (std::vector<std::pair<uint32_t, std::string>>{{10, "ID"}, {20, "CODE"}, {30, "LIBELLE"}}));
        simul_fermer(w);
    });
    EXPECT_TRUE(r.corps_execute);
}

namespace {

/* What the drop showed the user, seen from a stand-in for the dictionary's structure update. */
struct vu_structures {
    fenetre progression = 0;
    std::string titre;
    std::vector<std::string> libelles;
    std::string en_fin;
} g_vu_structures;

// Runs once for each dropped structure and appends one label, so the size of libelles tells how
// many were handled. The table it adds makes table_ajoutee fire when the transaction ends.
void structure_depot_essai(const ii*, fen_repres* f, fenetre progression)
{
    g_vu_structures.progression = progression;
    char t[128] = "";
    if (progression) fen_get_titre(progression, t, sizeof t);
    g_vu_structures.titre = t;
    /* The real update names the structure in item 1 and adds tables to the schema. */
    if (progression) dlg_set_libelle(progression, 1, "structure");
    g_vu_structures.libelles.push_back(progression ? dlg_libelle(progression, 1) : "");
    ii table{};
    bdut_add(f->base, &table, mf::comp("table"));
    // Without this link the table would be the very fault that action_casser plants, and the
    // transaction would fail.
    lier(f->base, table, "table", "le_repres_velq", f->repres);
}

/* The transaction ends after the last structure: what the dialog says then. */
void table_ajoutee(trig_appel*)
{
    // The handle is 0 until a drop has passed a dialog, and the window may be gone, so both are
    // checked before its label is read.
    if (g_vu_structures.progression && fen_existe(g_vu_structures.progression))
        g_vu_structures.en_fin = dlg_libelle(g_vu_structures.progression, 1);
}

}  // namespace

/* Data structures dropped on empty space update the model with a progress
** dialog: each structure in turn, then the repository update while the
** transaction ends; the dialog goes afterwards. */
TEST(PalettesRelationnelles, DataStructuresDroppedOnTheDiagramShowTheirProgress)
{
    qor_run r = lancer([] {
        meta_callbacks_enregistrer("structure_depot_maj", reinterpret_cast<meta_procedure>(&structure_depot_essai));
        cpt::trig_enregistrer(0xA081, &table_ajoutee, {"table"});
        scene_boites s;
        if (s.f->fenetre) simul_activer(s.f->fenetre);
        {
            bd_log_garde tr(s.b, "model");
            for (const char* nom : {"CLIENTS", "COMMANDES"}) {
                ii x{};
                bdut_add(s.b, &x, mf::comp("structure"));
                lier(s.b, x, "structure", "le_projet", s.m.projet);
                texte_poser(s.b, x, "structure", "nom", nom);
            }
            tr.fin();
        }
        ouvrir(PAL_STRUCTURES, s.f);
        fenetre w = palette_fenetre(PAL_STRUCTURES);
        ASSERT_NE(w, 0u);
        palette_bloc* b = palette_bloc_de(w);
        ASSERT_NE(b, nullptr);
        ASSERT_EQ(liste_get_nb(w, 1), 2);
        for (int32_t i = 0; i < liste_get_nb(w, 1); ++i) simul_liste_choisir(w, 1, i, 1);
        // Wiped before the drop, so that the handle, title and labels can only come from it.
        g_vu_structures = {};
        palette_deposer(b, s.f->fenetre, point{30000, -30000});
        ASSERT_NE(g_vu_structures.progression, 0u) << "no progress dialog";
        EXPECT_EQ(g_vu_structures.titre, "Data Structures");
        EXPECT_EQ(g_vu_structures.libelles, (std::vector<std::string>{"structure", "structure"}));
        // Had the trigger last run while a structure was still being handled, this label would be
        // "structure".
        EXPECT_EQ(g_vu_structures.en_fin, "Internal repository update in progress...");
        EXPECT_FALSE(fen_existe(g_vu_structures.progression)) << "the dialog outlived the drop";
        simul_fermer(w);
    });
    EXPECT_TRUE(r.corps_execute);
}

/* A drop the repository refuses as a data conflict (272) shows the error
** log in a text window bearing the palette's name, and leaves no action. */
TEST(PalettesRelationnelles, ADataConflictOfADropShowsTheErrorLogUnderThePalettesName)
{
    qor_run r = lancer([] {
        scene_boites s;
        if (s.f->fenetre) simul_activer(s.f->fenetre);
        ii t{}, requete{};
        {
            bd_log_garde tr(s.b, "model");
            t = s.table("CLIENT", {"ID"});
            ASSERT_EQ(item_par_numero_trouver(&s.m.schema, &requete, 0), 1);
            tr.fin();
        }
        const rect surface{2000, -6000, 6000, -2000};
        s.boite(t, surface);
        cpt::trig_enregistrer(0xA081, &action_casser, {"action"});
        ouvrir(PAL_CATEGORIES, s.f);
        fenetre w = palette_fenetre(PAL_CATEGORIES);
        ASSERT_NE(w, 0u);
        const std::vector<std::string> noms = lignes(PAL_CATEGORIES);
        const auto rang = std::find(noms.begin(), noms.end(), texte(s.b, requete, "categ_action", "nom"));
        ASSERT_NE(rang, noms.end());
        simul_liste_choisir(w, 1, int32_t(rang - noms.begin()));
        std::string titre;
        // Removes a text window already on top, so that one found after the drop can be taken for
        // the drop's log.
        if (fenetre avant = fenetre_texte(&titre)) fen_detruire(avant);

        // Armed last, so that no earlier action uses up the single fault.
        g_casser = true;
        palette_deposer(palette_bloc_de(w), s.f->fenetre, centre(surface));
        EXPECT_FALSE(g_casser) << "the trigger broke the drop";
        EXPECT_TRUE(membres(s.b, t, "table", "les_action").empty()) << "rolled back";
        fenetre f = fenetre_texte(&titre);
        ASSERT_NE(f, 0u);
        EXPECT_EQ(titre, "Action Categories");
        // Item 3 of the text window holds the log; finding the orphan's name there ties the
        // refusal to the planted fault and not to another.
        EXPECT_NE(dlg_libelle(f, 3).find("ORPHAN"), std::string::npos) << dlg_libelle(f, 3);
        fen_detruire(f);
        EXPECT_EQ(fenetre_texte(&titre), 0u) << "the log has no second window (" << titre << ")";
        simul_fermer(w);
    });
    EXPECT_TRUE(r.corps_execute);
}
