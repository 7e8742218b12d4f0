/*
** The repair after an import and the columns derived by copy: a file may
** give a source column a new definition and leave its copies as they were,
** and the copies' own maintenance stays still while an import commits.  The
** repair gives each copy its source's definition again, down a copy of a
** copy, whatever order the schema keeps its tables in.
*/
#include "../../tools/derivation/derivation_test.h"

#include "platform/base/es.h"

/* The transfer's header and the diagram's graphics header both name their units of length, so
** the repair is declared here as transfert.h declares it. */
int transfert_import_reparer(bd_base* base, const ii* projet, const ii* schema, es_flux* journal);

using namespace essai;

TEST(TransfertReparationCopies, CopiesTakeTheirSourcesDefinitionDownEveryLevel)
{
    qor_run run = lancer([] {
        /* G.LIB copied into P, that copy into C: the schema keeps P, C, G in that order, so the
        ** middle copy's own copy comes before the copy it follows. */
        scene_derivation s;
        ii tg{}, vers_g{}, item{};
        std::vector<ii> g;
        {
            bd_log_garde tr(s.b, "grandparent");
            tg = s.table("G", {"GID", "LIB"}, &g);
            vers_g = s.relier(s.tp, tg, 2);
            texte_poser(s.b, vers_g, "direction", "conn_max", "1");
            entier_poser(s.b, g[1], "colonne", "longueur", 30);
            bdut_add(s.b, &item, mf::comp("item_commun"));
            lier(s.b, item, "item_commun", "le_projet", s.m.projet);
            texte_poser(s.b, item, "item_commun", "nom", "LIBELLE");
            tr.fin();
        }
        colonne_deriver(DERIVATION_COPIE, &g[1], &vers_g);
        const ii x = s.colonne(s.tp, "LIB");
        colonne_deriver(DERIVATION_COPIE, &x, &s.vers_parent);
        const ii y = s.colonne(s.tc, "LIB");
        ASSERT_TRUE(existe(s.b, y));
        ASSERT_EQ(entier(s.b, y, "colonne", "longueur"), 30u);

        /* What the file wrote: the source's definition changed, the first copy given another. */
        bd_log_debut_nommer(s.b, "import");
        entier_poser(s.b, g[1], "colonne", "longueur", 40);
        entier_poser(s.b, g[1], "colonne", "nb_decimale", 2);
        lier(s.b, g[1], "colonne", "le_item_commun", item);
        entier_poser(s.b, x, "colonne", "longueur", 5);
        es_flux journal{};
        es_ouvrir2(qor_ctx(), nullptr, &journal, ES_MEMOIRE, 0, nullptr, nullptr);
        const int r = transfert_import_reparer(s.b, &s.m.projet, &s.m.schema, &journal);
        const std::string texte_journal = es_get_texte(&journal);
        es_abandonner(qor_ctx(), &journal);

        EXPECT_EQ(r, 3) << texte_journal;
        for (const ii& copie : {x, y}) {
            const std::string ou = texte(s.b, suivre(s.b, copie, "colonne", "le_table"), "table", "nom");
            EXPECT_EQ(entier(s.b, copie, "colonne", "longueur"), 40u) << ou;
            EXPECT_EQ(entier(s.b, copie, "colonne", "nb_decimale"), 2u) << ou;
            EXPECT_EQ(suivre(s.b, copie, "colonne", "le_item_commun").objet, item.objet) << ou;
        }
        /* The source and the columns that are no copies keep what they have. */
        EXPECT_EQ(entier(s.b, g[1], "colonne", "longueur"), 40u);
        EXPECT_EQ(entier(s.b, s.p[1], "colonne", "longueur"), 30u);
        const ii sans_item = suivre(s.b, s.p[1], "colonne", "le_item_commun");
        EXPECT_TRUE(ii_est_nul(&sans_item));
        EXPECT_EQ(s.cles(tg, CLE_COPIE_SOURCE).size(), 1u) << "the copies survive the derivations' repair";
        EXPECT_EQ(s.cles(s.tp, CLE_COPIE_SOURCE).size(), 1u);
    });
    EXPECT_TRUE(run.corps_execute);
}
