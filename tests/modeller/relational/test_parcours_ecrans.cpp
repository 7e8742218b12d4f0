/*
** The browse lists of the NewEra table and column screens, as the screen
** engine builds them from what the concepts set up: their order, and the
** rows a SuperView screen walks.
*/
#include "boite_test.h"

#include "modeller/screens/ecran.h"
#include "modeller/screens/occ_liste.h"

#include "platform/base/vec.h"
#include "repository/store/meta_image.h"

#include <algorithm>
#include <cstring>
#include <vector>

using namespace essai;

/* The NewEra table and column screens browse the schema's rows by table: the
** database screens by the tables' coded names (columns then by sequence), the
** SuperView screens only through the tables their window lists as members. */
TEST(BoiteTable, NewEraScreensBrowseByTableAndTheSuperViewsListedTables)
{
    qor_run r = lancer([] {
        scene_boites s;
        ii ta{}, tb{}, tv{};
        std::vector<ii> ca, cb, cv;
        {
            bd_log_garde tr(s.b, "tables");
            tb = s.table("TB", {"X", "Y"}, &cb);
            ta = s.table("TA", {"P", "Q"}, &ca);
            tv = s.table("TV", {"V"}, &cv);
            texte_poser(s.b, tb, "table", "nom_code", "B");
            texte_poser(s.b, ta, "table", "nom_code", "A");
            texte_poser(s.b, tv, "table", "nom_code", "C");
            entier_poser(s.b, ca[0], "colonne", "sequence", 30);
            tr.fin();
        }
        /* The rows as the browse list holds them once the concept set it up. */
        auto parcourir = [&](const char* quoi, const char* ecran_nom, int (*dispatch)(const ii*, intptr_t*)) {
            meta_ecran ecran{};
            ecran.nom = ecran_nom;
            meta_table table{};
            table.pmecran = &ecran;
            occ_liste_descripteur d{};
            d.base = s.b;
            d.comp_entree = mf::comp("repres_velq");
            d.lien = mf::attr("repres_velq", std::strcmp(quoi, "table") == 0 ? "les_table" : "les_colonne");
            d.lignes = mf::comp(quoi);
            d.flags = OCC_LISTE_SANS_COLONNES;
            intptr_t m[3] = {89, reinterpret_cast<intptr_t>(&table), reinterpret_cast<intptr_t>(&d)};
            EXPECT_EQ(dispatch(nullptr, m), 0) << "browsing stays allowed";
            EXPECT_EQ(d.tri, static_cast<const void*>(s.b)) << "the sort data is the database";
            hmem h = occ_liste_creer(&d);
            bd_valeur a0{};
            std::memcpy(&a0, &s.m.schema, sizeof s.m.schema);
            a0.type = bd_type_ii();
            occ_liste_arg_set(h, 0, s.b, &a0);
            occ_liste_executer(h);
            hmem v = occ_liste_lignes_vec(h);
            std::vector<db_objet> lignes;
            for (uint32_t i = 0; i < vec_get_nb(qor_ctx(), v); ++i)
                lignes.push_back(*static_cast<const db_objet*>(vec_get_ptr(qor_ctx(), v, i)));
            occ_liste_liberer(h);
            return lignes;
        };
        EXPECT_EQ(parcourir("table", "e95db_table", &zoq_obj_table), (std::vector<db_objet>{ta.objet, tb.objet, tv.objet}));
        EXPECT_EQ(parcourir("colonne", "e94db_colonne", &zoq_obj_colonne),
                  (std::vector<db_objet>{ca[1].objet, ca[0].objet, cb[0].objet, cb[1].objet, cv[0].objet}))
            << "by the tables' coded names, then each table's sequence";

        /* A SuperView: TA the master, TB many below it, TV one-to-one from TB (a neighbour). */
        {
            bd_log_garde tr(s.b, "superview");
            entier_poser(s.b, s.m.schema, "repres_velq", "s_categorie", 2);
            entier_poser(s.b, ta, "table", "est_maitresse", 1);
            texte_poser(s.b, s.relier(ta, tb, 1), "direction", "conn_max", "N");
            texte_poser(s.b, s.relier(tb, tv, 2), "direction", "conn_max", "1");
            tr.fin();
        }
        auto trie = [](std::vector<db_objet> v) {
            std::sort(v.begin(), v.end());
            return v;
        };
        EXPECT_EQ(trie(parcourir("table", "e92sw_table", &zoq_obj_table)), trie({ta.objet, tb.objet}));
        EXPECT_EQ(trie(parcourir("colonne", "e93sw_colonne", &zoq_obj_colonne)),
                  trie({ca[0].objet, ca[1].objet, cb[0].objet, cb[1].objet}))
            << "the neighbour's column stays out";
        /* Another screen of columns keeps every row. */
        EXPECT_EQ(parcourir("colonne", "e14colonne", &zoq_obj_colonne).size(), 5u);
        /* Without a window on the schema, every row is kept. */
        fen_repres* f = s.garde->get();
        s.garde->lacher();
        fen_repres_liberer(f);
        s.f = nullptr;
        ASSERT_EQ(fen_repres_de_repres(s.b, &s.m.schema), nullptr);
        EXPECT_EQ(parcourir("colonne", "e93sw_colonne", &zoq_obj_colonne).size(), 5u);
    });
    EXPECT_TRUE(r.corps_execute);
    EXPECT_EQ(r.statut, 0);
}
