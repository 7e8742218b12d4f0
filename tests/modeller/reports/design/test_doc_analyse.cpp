/*
** The analyses of an interface module: windows and their blocks from the
** window statements, the navigation graph from the GoTo statements, the
** input/output records without cells, a table's connectors (a reflexive
** one once), and the connectivity sentence of one end.
*/
#include "tests/modeller/reports/design/documents_test.h"

#include "modeller/reports/design/doc_analyse.h"
#include "modeller/reports/design/doc_int.h"
#include "modeller/reports/design/spec.h"

using namespace essai;


namespace {

// Adds one action row, ties it to the schema of `m` and to `table`, and stores `nom`, which holds
// the whole statement that the analyses later parse. Each call below sits between a bd_log_garde
// and its fin().
void action(bd_base* b, const modele& m, const ii& table, const char* nom)
{
    ii a{};
    bdut_add(b, &a, mf::comp("action"));
    lier(b, a, "action", "le_repres_velq", m.schema);
    lier(b, a, "action", "le_table", table);
    texte_poser(b, a, "action", "nom", nom);
}

}  // namespace

TEST(DocAnalyse, WindowStatementsMakeWindowsOfBlocks)
{
    qor_run r = lancer([&] {
        modele m = modele_creer(5, 1);
        const std::vector<ii> t = membres(m.base, m.schema, "repres_velq", "les_table");
        {
            bd_log_garde g(m.base, "statements");
            // Braces give a block of genre 1 and parentheses one of genre 2. Nowhere matches no
            // table, so W ends with two blocks, not three.
            action(m.base, m, t[0], "WINDOW W {T2} (T3) (Nowhere)");
            action(m.base, m, t[1], "window lup_x");
            // The keyword without a name declares nothing, so t[2] is not a window's table.
            action(m.base, m, t[2], "WINDOW");
            // The French keyword works as well, and T5 without a bracket gives genre 4.
            action(m.base, m, t[3], "FENÊTRE V T5");
            action(m.base, m, t[4], "WINDOW V");
            action(m.base, m, t[0], "GoTo lup_x");
            action(m.base, m, t[1], "GOTO W");
            // Neither GotoModule nor a GoTo to an undeclared window makes a link: W's node keeps
            // the single link to lup_x.
            action(m.base, m, t[0], "GotoModule Billing");
            action(m.base, m, t[0], "GoTo Unknown");
            g.fin();
        }
        const std::vector<fenetre_rec> f = fenetres_analyser(m.schema);
        ASSERT_EQ(f.size(), 3u);
        EXPECT_EQ(f[0].nom, "W");
        ASSERT_EQ(f[0].blocs.size(), 2u);
        EXPECT_EQ(f[0].blocs[0].nom, "T2");
        EXPECT_EQ(f[0].blocs[0].genre, 1);
        EXPECT_EQ(f[0].blocs[0].entree, 1) << "the first block is the window's entry point";
        EXPECT_EQ(f[0].blocs[1].genre, 2);
        EXPECT_EQ(f[0].blocs[1].entree, 0);
        EXPECT_EQ(f[0].blocs[0].champs.size(), 1u);
        EXPECT_EQ(f[1].nom, "lup_x");
        ASSERT_EQ(f[1].blocs.size(), 1u);
        EXPECT_EQ(f[1].blocs[0].nom, "T2") << "a window without blocks is its own table";
        EXPECT_EQ(f[1].blocs[0].genre, 1) << "a look-up window's block is a list";
        EXPECT_EQ(f[2].nom, "V");
        ASSERT_EQ(f[2].blocs.size(), 1u);
        EXPECT_EQ(f[2].blocs[0].genre, 4) << "named without a bracket";
        EXPECT_TRUE(doc::meme(f[2].table, t[3])) << "the later declaration of V is ignored";
        EXPECT_EQ(table_fenetre_nom(t[0]), "W");
        EXPECT_EQ(table_fenetre_est(t[2]), 0);
        /* GoTo between W and lup_x both ways: one link in each node. */
        const std::vector<noeud_rec> n = navigation_graphe_construire(m.schema);
        // V is the third window but no GoTo leaves or reaches it, so it has no node.
        ASSERT_EQ(n.size(), 2u);
        EXPECT_EQ(n[0].nom, "W");
        EXPECT_EQ(n[0].numero, 1);
        // Links hold node numbers, which start at 1, not indices into `n`: {2} means n[1].
        EXPECT_EQ(n[0].liens, std::vector<int32_t>{2});
        EXPECT_EQ(n[1].liens, std::vector<int32_t>{1});
        /* Without cells, every column gives one record with no flags. */
        const std::vector<es_rec> es = module_es_analyser(m.schema, 0);
        // Five tables of one column each give five records.
        ASSERT_EQ(es.size(), 5u);
        EXPECT_EQ(es[0].drapeaux, 0u);
        EXPECT_TRUE(ii_est_nul(&es[0].colonne_bd));
    });
    ASSERT_TRUE(r.corps_execute);
}

TEST(DocAnalyse, ConnectorsAndTheirSentences)
{
    qor_run r = lancer([&] {
        modele m = modele_creer(2, 1);
        const std::vector<ii> t = membres(m.base, m.schema, "repres_velq", "les_table");
        connecteur_relier(m.base, m.schema, t[1], t[0], "1", "1", "0", "N");
        connecteur_relier(m.base, m.schema, t[0], t[0], "1", "1", "0", "N");   /* reflexive */
        // t[0] has the connector from t[1] and its own reflexive one. Listing the latter at both
        // of its ends would give three.
        const std::vector<connecteur_rec> c0 = table_connecteurs_lister(t[0]);
        EXPECT_EQ(c0.size(), 2u) << "a reflexive connector is listed once";
        const std::vector<connecteur_rec> c1 = table_connecteurs_lister(t[1]);
        ASSERT_EQ(c1.size(), 1u);
        EXPECT_TRUE(doc::meme(c1[0].autre_table, t[0]));
        struct cas {
            const char* valeur;
            bool maximum;
            uint32_t entree;
            const char* nombre;
        } table[] = {
            {nullptr, false, 148, ""}, {"0", false, 148, ""}, {"1", false, 147, ""}, {" 2 ", false, 147, ""},
            {nullptr, true, 151, ""},  {"N", true, 151, ""},  {"1", true, 149, ""},  {"5", true, 150, "5"},
        };
        for (const cas& c : table) {
            valeur_txt v;
            // Null travels in its own flag, and the text is set only from a real pointer, since a
            // std::string cannot be assigned a null one.
            v.nul = c.valeur == nullptr;
            if (c.valeur) v.texte = c.valeur;
            // Declared inside the loop so that a number left by one case cannot satisfy the next.
            std::string n;
            EXPECT_EQ(connectivite_phrase(v, c.maximum, &n), c.entree) << (c.valeur ? c.valeur : "null");
            EXPECT_EQ(n, c.nombre);
        }
    });
    ASSERT_TRUE(r.corps_execute);
}
