/*
** The domain screen's Columns page: its list shows the domain's columns;
** with a diagram of another target system in front, choosing there warns
** first, and a cancelled warning stops the event.
*/
#include "tests/modeller/behaviour/dictionnaire/dico_test.h"

#include "modeller/commands/voisins_commandes.h"
#include "modeller/diagram/diagramme.h"

namespace {

using namespace dt;

const meta_page* page_numero(const char* c, uint32_t numero)
{
    const meta_ecran* e = ecran_ecran_defaut(comp(c));
    if (!e) return nullptr;
    for (const meta_page* p : e->ppmpage)
        if (p->no_ressource == numero) return p;
    return nullptr;
}

}  // namespace

TEST(PagesDictionnaire, TheColumnsPageListsTheDomainsColumnsAndWarnsOfAnotherTarget)
{
    qor_run r = qor_lancer({}, [] {
        /* The run's first model, were it in a diagram window, would give a current target system. */
        sans_modele();
        modele m = nouveau();
        /* File > New's diagram, when it gives one, is hidden for the first case and shown for the second. */
        ii dg{};
        const bool de_nouveau = bdut_join(base(), &m.schema, attr("repres_velq", "les_diagramme"), &dg);
        if (de_nouveau) {
            transaction([&] { entier(dg, "diagramme", "est_montre", 0); });
            fen_repres_get_liberer(&dg);
        }
        /* The domain's columns are in a model of its own target system, which the diagram's is not:
        ** a column linked across target systems would be moved to a converted domain. */
        ii a = cible(m, 900);
        ii d = domaine(m, a, "MONEY");
        modele m900 = m;
        transaction([&] {
            m900.schema = ajouter("repres_velq");
            lier(m900.schema, "repres_velq", "le_projet", m.projet);
            texte(m900.schema, "repres_velq", "nom", "S900");
            lier(m900.schema, "repres_velq", "le_sgbd", a);
        });
        ii t = table(m900, "T");
        for (const char* n : {"PRICE", "COST"}) {
            ii c = colonne(m900, t, n);
            transaction([&] { lier(c, "colonne", "le_domaine", d); });
        }
        const meta_page* page = page_numero("domaine", 11511);
        ASSERT_NE(page, nullptr) << "the page is on the domain's screen";
        hmem h = ouvrir(d, "domaine", page);
        ASSERT_NE(h, 0u);
        fenetre f = page_de(h);
        EXPECT_EQ(liste_get_nb(f, 3), 2);

        /* Without a diagram window there is no current target system to differ from. */
        fen_evt ev{};
        ev.w[0] = EV_ITEM;
        ev.w[1] = 3;
        gui_journal_effacer();
        p101colonnes_exec(f, &ev);
        EXPECT_TRUE(gui_journal().empty()) << gui_journal()[0].texte;

        /* The model's diagram in front, of the logical target system: warned first. */
        transaction([&] {
            if (!de_nouveau) {
                dg = ajouter("diagramme");
                lier(dg, "diagramme", "le_repres_velq", m.schema);
            }
            entier(dg, "diagramme", "est_montre", 1);
        });
        ii schema{};
        ASSERT_TRUE(schema_courant_get(&schema));
        gui_repondre_alerte(REP_ANNULER);
        EXPECT_EQ(p101colonnes_exec(f, &ev), 0) << "a cancelled warning stops the event";
        ASSERT_EQ(gui_journal().size(), 1u);
        EXPECT_NE(gui_journal()[0].texte.find("does not belong to the current target system"), std::string::npos);
        gui_repondre_alerte(REP_OK);
        EXPECT_EQ(p101colonnes_exec(f, &ev), 1) << "accepted: the page goes on";
        ecran_liberer(h);
    });
    EXPECT_EQ(r.statut, 0);
}
