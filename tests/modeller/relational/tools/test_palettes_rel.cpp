/*
** The relational list palettes, headless: symbols dropped on a column row
** append to its action link's text; the Tables list counts a table's boxes
** in the diagram and follows the window's naming mode at once.
*/
#include "outils_test.h"

#include "modeller/diagram/palettes/palettes.h"

#include "platform/base/gui/gui_script.h"
#include "platform/base/gui/liste.h"
#include "platform/base/vec.h"

using namespace essai;

namespace {

palette_description& pal(uint32_t n) { return palettes_table()[n]; }

void ouvrir(uint32_t n, fen_repres* f)
{
    if (!pal(n).fenetre) palette_ouvrir(&pal(n), f->fenetre, f->base, palette_identifiant(f, pal(n).champ));
}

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

}  // namespace

TEST(PalettesRelationnelles, SymbolTextsTakeASpaceOnlyBeforeALetter)
{
    struct cas {
        const char *avant, *nom, *apres;
    } const cases[] = {{"", "A", "A"}, {"X", "A", "X A"}, {"X A", "+", "X A+"}, {"", "+", "+"}, {"+", "=", "+="}};
    for (const cas& c : cases) EXPECT_EQ(symbole_texte_ajouter(c.avant, c.nom), c.apres) << c.avant << " " << c.nom;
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
            bd_log_garde tr(s.b, "model");
            t = s.table("CLIENT", {"ID", "NOM"}, &cols);
            /* A new model has its action categories (Query is 0) and five symbols. */
            ii cat{};
            ASSERT_EQ(item_par_numero_trouver(&s.m.schema, &cat, 0), 1);
            ii action = s.ajouter("action");
            lier(s.b, action, "action", "le_table", t);
            lier(s.b, action, "action", "le_categ_action", cat);
            texte_poser(s.b, action, "action", "nom", "Query");
            lien = s.ajouter("action_col");
            lier(s.b, lien, "action_col", "le_colonne", cols[1]);
            lier(s.b, lien, "action_col", "le_action", action);
            texte_poser(s.b, lien, "action_col", "symbole", "X");
            uint32_t sequence = 50;
            for (const char* nom : {"A", "+"}) {
                ii sy = s.ajouter("symbole");
                texte_poser(s.b, sy, "symbole", "nom", nom);
                entier_poser(s.b, sy, "symbole", "sequence", sequence += 10);
            }
            try {
                tr.fin();
            } catch (const erreur_qor&) {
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
        simul_liste_choisir(w, 1, 5);
        simul_liste_choisir(w, 1, 6, 1);
        palette_bloc* b = palette_bloc_de(w);
        ASSERT_NE(b, nullptr);
        /* Beside any column row: a beep. */
        const uint32_t bips = sys_beep_compte();
        palette_deposer(b, s.f->fenetre, point{30000, -30000});
        EXPECT_EQ(sys_beep_compte(), bips + 1);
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
            texte_poser(s.b, deux, "table", "nom_code", "ZZ_ALPHA");
            texte_poser(s.b, aucune, "table", "nom_code", "YY_BETA");
            texte_poser(s.b, une, "table", "nom_code", "AA_GAMMA");
            tr.fin();
        }
        s.boite(deux, rect{2000, -6000, 6000, -2000});
        s.boite(deux, rect{12000, -6000, 16000, -2000});
        s.boite(une, rect{2000, -16000, 6000, -12000});
        ouvrir(PAL_TABLES, s.f);
        EXPECT_EQ(lignes(PAL_TABLES), (std::vector<std::string>{"ALPHA [2]", "BETA [0]", "GAMMA"}));
        s.reglage("s_caract_montre", 1);
        EXPECT_EQ(lignes(PAL_TABLES),
                  (std::vector<std::string>{"AA_GAMMA (GAMMA)", "YY_BETA (BETA) [0]", "ZZ_ALPHA (ALPHA) [2]"}));
        simul_fermer(palette_fenetre(PAL_TABLES));
    });
    EXPECT_TRUE(r.corps_execute);
}
