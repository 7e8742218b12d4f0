/*
** The Super-Tables palette's drop, headless: the dropped super-tables and
** the connectors between them come into the sub-schema through an
** integration, the others stay out, and a second drop of tables already
** there adds nothing.
*/
#include "../../integration/engine/integ_test.h"
#include "outils_test.h"

#include "modeller/diagram/palettes/palettes.h"

#include "platform/base/gui/gui_script.h"
#include "platform/base/gui/liste.h"

using namespace essai;
using essai_integ::deux_schemas;

namespace {

// Builds a super-schema of three tables chained by two connectors, opens the palette over a
// diagram of the sub-schema, and drops two of the tables twice with the same selection.
// deux_schemas holds both schemas, told apart by a letter, S for the super side and U for the sub
// side, and noms_tables reads one side back from the base. The diagram is made on the sub-schema
// because that is the side where the tables have to arrive.
palette_description& pal(uint32_t n) { return palettes_table()[n]; }

std::vector<std::string> noms_tables(const deux_schemas& d, char cote)
{
    std::vector<std::string> v;
    for (const ii& t : d.essai_sch_membres(d.schema_de(cote), "repres_velq", "les_table")) v.push_back(texte(d.b, t, "table", "nom"));
    // Sorted so that the comparison doesn't hang on the order in which the members are read.
    std::sort(v.begin(), v.end());
    return v;
}

}  // namespace

TEST(PalettesSuperTables, DroppedSuperTablesComeWithTheirConnectorsThroughAnIntegration)
{
    qor_run r = lancer([] {
        deux_schemas d;
        d.table('S', "T1", {"ID"});
        d.table('S', "T2", {"ID", "T1_ID"});
        d.table('S', "T3", {"ID"});
        d.connecteur('S', "T1_T2", "T1", "T2");
        // T2 is picked and T3 is not, so this connector has one end outside the drop and must stay
        // out.
        d.connecteur('S', "T2_T3", "T2", "T3");
        // A copy, so that the diagram made here turns to the sub-schema while d.m keeps its own
        // schema.
        modele sous = d.m;
        sous.schema = d.sous;
        /* The sub-schema's own diagram, when a new schema gets one, not the root's. */
        ii dg_sous{};
        sous.diagramme_neuf = bdut_join(d.b, &d.sous, attr("repres_velq", "les_diagramme"), &dg_sous) ? dg_sous : ii{};
        const ii diagramme = diagramme_ajouter(d.b, sous, 1);
        fen_repres_garde garde(fen_repres_get(&diagramme));
        fen_repres* f = garde.get();
        if (f->fenetre) simul_activer(f->fenetre);
        palette_ouvrir(&pal(PAL_SUPER_TABLES), f->fenetre, f->base, palette_identifiant(f, pal(PAL_SUPER_TABLES).champ));
        fenetre w = palette_fenetre(PAL_SUPER_TABLES);
        ASSERT_NE(w, 0u);
        palette_bloc* b = palette_bloc_de(w);
        ASSERT_NE(b, nullptr);
        ASSERT_EQ(liste_get_nb(w, 1), 3);
        simul_liste_choisir(w, 1, 0);
        simul_liste_choisir(w, 1, 1, 1);
        // The selection isn't renewed between passes; the second repeats the same checks, so a
        // doubled table or connector would fail them.
        for (int fois = 0; fois < 2; ++fois) {
            SCOPED_TRACE(fois);
            palette_deposer(b, f->fenetre, point{1000, -1000});
            EXPECT_EQ(noms_tables(d, 'U'), (std::vector<std::string>{"T1", "T2"}));
            const std::vector<ii> cn = d.essai_sch_membres(d.sous, "repres_velq", "les_connecteur");
            ASSERT_EQ(cn.size(), 1u) << "only the connector between dropped tables";
            EXPECT_EQ(texte(d.b, cn[0], "connecteur", "nom"), "T1_T2");
        }
        for (const ii& t : d.essai_sch_membres(d.sous, "repres_velq", "les_table"))
            EXPECT_EQ(texte(d.b, suivre(d.b, t, "table", "le_table_su"), "table", "nom"), texte(d.b, t, "table", "nom"));
        simul_fermer(w);
    });
    EXPECT_TRUE(r.corps_execute);
}
