/*
** The repair after an import, run as the import runs it: inside the
** import's open transaction, over a model that an import has just made
** inconsistent.  A line of a diagram that no longer joins the symbols of
** its connector's directions is listed and dropped.
*/
#include "../../relational/connectors/connecteurs_test.h"

#include "platform/base/es.h"

/* The transfer's header and the diagram's graphics header both name their units of length, so
** the repair is declared here as transfert.h declares it. */
int transfert_import_reparer(bd_base* base, const ii* projet, const ii* schema, es_flux* journal);

using namespace essai;

namespace {

/* The repair on the model's open transaction: its answer and the Transfer Log. */
std::pair<int, std::string> reparer(const modele& m)
{
    es_flux journal{};
    es_ouvrir2(qor_ctx(), nullptr, &journal, ES_MEMOIRE, 0, nullptr, nullptr);
    int r = transfert_import_reparer(m.base, &m.projet, &m.schema, &journal);
    std::string texte = es_get_texte(&journal);
    es_abandonner(qor_ctx(), &journal);
    return {r, texte};
}

bool contient(const std::string& t, const std::string& m) { return t.find(m) != std::string::npos; }

const char* const ENTETE_LIGNES =
    "\nThe following connectors have been re-created because\n"
    "the extremities are not linked to the appropriate table or choice:\n";

}  // namespace

TEST(TransfertReparation, ALineThatDoesNotJoinItsConnectorsSymbolsIsListedAndDropped)
{
    qor_run run = lancer([] {
        scene_conn s(3);
        struct cas {
            const char* quoi;
            int bout1, bout2;   /* the boxes the line's ends are moved to; -1 leaves the end */
            bool gardee;
        };
        for (const cas& k : {cas{"sound", -1, -1, true}, cas{"ends swapped", 1, 0, false},
                             cas{"end on another table", -1, 2, false}}) {
            const ii c = connecteur_poser(s.b, s.m.schema, s.tables[0], s.tables[1]);
            const std::vector<ii> lignes = membres(s.b, c, "connecteur", "les_rg_connecteur");
            ASSERT_EQ(lignes.size(), 1u) << k.quoi;
            const ii l = lignes[0], g = suivre(s.b, l, "rg_connecteur", "le_rep_graphique");
            /* The line as the diagram drew it joins the two tables' boxes, in its directions' order. */
            auto [d1, d2] = directions(s.b, c);
            for (const auto& [bout, d] : {std::pair{"le_choix_b1", d1}, std::pair{"le_choix_b2", d2}})
                ASSERT_TRUE(dg::meme(suivre(s.b, suivre(s.b, l, "rg_connecteur", bout), "rg_table", "le_table"),
                                     suivre(s.b, d, "direction", "le_table"))) << k.quoi;

            bd_log_debut_nommer(s.b, "import");
            if (k.bout1 >= 0) lier(s.b, l, "rg_connecteur", "le_choix_b1", s.role(size_t(k.bout1)));
            if (k.bout2 >= 0) lier(s.b, l, "rg_connecteur", "le_choix_b2", s.role(size_t(k.bout2)));
            auto [r, journal] = reparer(s.m);

            EXPECT_EQ(r, k.gardee ? 3 : 2) << k.quoi << journal;
            EXPECT_EQ(existe(s.b, l), k.gardee) << k.quoi;
            EXPECT_EQ(existe(s.b, g), k.gardee) << k.quoi;
            EXPECT_TRUE(existe(s.b, c)) << k.quoi << ": the connector stays";
            if (k.gardee) {
                EXPECT_EQ(journal, "") << k.quoi;
            } else {
                EXPECT_TRUE(contient(journal, ENTETE_LIGNES)) << k.quoi << journal;
                EXPECT_TRUE(contient(journal, " " + texte(s.b, c, "connecteur", "nom") + "\n")) << k.quoi << journal;
                EXPECT_EQ(membres(s.b, c, "connecteur", "les_rg_connecteur").size(), 0u) << k.quoi;
            }
        }
    });
    EXPECT_TRUE(run.corps_execute);
}
