/*
** The NewEra menu: what each schema kind enables, the Viewpoint marks, the
** viewpoints hiding and showing the boxes of tables outside the SuperView's
** chain, and the member screens' beep on an empty list.
*/
#include "newera_test.h"

#include "modeller/commands/voisins_commandes.h"
#include "modeller/screens/ecran.h"

#include "platform/base/gui/menu.h"
#include "platform/base/sys_temps.h"

using namespace essai;

namespace {

/* The SuperView of the scene with a one-to-one neighbour CUST of ORDERS, outside the chain. */
struct scene_menu : scene_newera {
    ii cust{};
    scene_menu()
    {
        bd_log_garde tr(b, "neighbour");
        cust = table("CUST", {"CNO"});
        const ii vers_orders_c = relier(cust, orders, 2);
        connectivites(suivre(b, vers_orders_c, "direction", "le_direction_src"), "1", "1");
        connectivites(vers_orders_c, "1", "1");
        tr.fin();
    }
    void categorie(uint32_t k)
    {
        bd_log_garde tr(b, "kind");
        entier_poser(b, m.schema, "repres_velq", "s_categorie", k);
        tr.fin();
    }
};

struct menu_ne {
    menu_h menu = 0;
    menu_ne()
    {
        /* As the work mode builds it: the Viewpoint submenu under its item. */
        EXPECT_EQ(menu_get(qor_ctx(), &menu, nullptr, 4608), 0);
        menu_h points = 0;
        EXPECT_EQ(menu_get(qor_ctx(), &points, nullptr, 5632), 0);
        EXPECT_EQ(menu_set_menu(menu, 4625, points), 1);
    }
    ~menu_ne()
    {
        if (menu) menu_detruire(menu);
    }
    std::string actifs()
    {
        std::string r;
        for (int32_t id : {4609, 4610, 4611, 4613, 4614, 4615, 4616, 4617, 4618, 4620, 4621, 4622, 4624, 4625, 4626,
                           4628, 4630})
            if (menu_valid_id(menu, id) && menu_est_actif(menu, id)) r += std::to_string(id) + " ";
        return r;
    }
    int32_t point_marque()
    {
        menu_h p = 0;
        if (!menu_get_menu(menu, 0x1600, &p) || !p) return -1;
        for (int32_t id : {5633, 5634, 5635})
            if (menu_est_marque(p, id)) return id;
        return 0;
    }
};

bool cache(scene_boites& s, const ii& boite) { return entier(s.b, s.graphique(boite), "rep_graphique", "est_cache") != 0; }

}  // namespace

TEST(NeweraMenu, EachSchemaKindEnablesItsOwnItems)
{
    qor_run r = lancer([] {
        scene_menu s;
        menu_ne m;
        ASSERT_NE(m.menu, 0u);
        struct cas {
            uint32_t categorie;
            const char* actifs;
            int32_t marque;
        };
        for (const cas& c : {cas{2, "4613 4614 4615 4616 4617 4618 4620 4621 4624 4625 4626 ", 5633},
                             cas{1, "4609 4610 4611 4614 4615 4616 4617 4618 4622 4624 4626 4628 ", 0},
                             cas{0, "4630 ", 0}}) {
            SCOPED_TRACE(c.categorie);
            s.categorie(c.categorie);
            newera_menu_etat(s.f, m.menu);
            EXPECT_EQ(m.actifs(), c.actifs);
            EXPECT_EQ(m.point_marque(), c.marque);
        }
        /* A SuperView without its master has no table of its own: no form, no column items. */
        s.categorie(2);
        {
            bd_log_garde tr(s.b, "no master");
            entier_poser(s.b, s.orders, "table", "est_maitresse", 0);
            tr.fin();
        }
        newera_menu_etat(s.f, m.menu);
        EXPECT_EQ(m.actifs(), "4613 4614 4620 4621 4624 4625 4626 ");
    });
    EXPECT_TRUE(r.corps_execute);
}

TEST(NeweraMenu, TheFormViewpointHidesTheBoxesOutsideTheChainAndIntegratedShowsThemAgain)
{
    qor_run r = lancer([] {
        scene_menu s;
        bd_log_garde tr(s.b, "boxes");
        const ii bo = s.boite(s.orders, {0, 0, 2000, 1000});
        const ii bl = s.boite(s.lines, {3000, 0, 5000, 1000});
        const ii bc = s.boite(s.cust, {0, 3000, 2000, 4000});
        tr.fin();
        {
            bd_log_garde sel(s.b, "select");
            entier_poser(s.b, s.graphique(bc), "rep_graphique", "est_select", 1);
            sel.fin();
        }
        EXPECT_EQ(viewpoint_changer(s.f, 5634), 1);
        EXPECT_EQ(entier(s.b, s.d, "diagramme", "s_viewpoint"), 1u);
        EXPECT_FALSE(cache(s, bo));
        EXPECT_FALSE(cache(s, bl));
        EXPECT_TRUE(cache(s, bc));
        EXPECT_EQ(entier(s.b, s.graphique(bc), "rep_graphique", "est_select"), 0u);
        menu_ne m;
        newera_menu_etat(s.f, m.menu);
        EXPECT_EQ(m.point_marque(), 5634);

        EXPECT_EQ(viewpoint_changer(s.f, 5633), 1);
        EXPECT_FALSE(cache(s, bc));
        newera_menu_etat(s.f, m.menu);
        EXPECT_EQ(m.point_marque(), 5633);
        /* One undo step takes the viewpoint back. */
        EXPECT_EQ(viewpoint_changer(s.f, 5634), 1);
        EXPECT_TRUE(cache(s, bc));
        bd_log_undo(s.b);
        EXPECT_FALSE(cache(s, bc));
        EXPECT_EQ(entier(s.b, s.d, "diagramme", "s_viewpoint"), 0u);

        EXPECT_EQ(viewpoint_changer(s.f, 5636), 0);
        EXPECT_EQ(newera_commande(s.f, 4625), 0);
        for (int32_t id : {4612, 4619, 4623, 4627, 4629, 4631}) EXPECT_EQ(newera_commande(s.f, id), 0) << id;
    });
    EXPECT_TRUE(r.corps_execute);
}

TEST(NeweraMenu, RelationshipJoinsWithoutAConnectorBeeps)
{
    qor_run r = lancer([] {
        scene_boites s;
        {
            bd_log_garde tr(s.b, "db");
            entier_poser(s.b, s.m.schema, "repres_velq", "s_categorie", NEWERA_SCHEMA_DB);
            s.table("T", {"A"});
            tr.fin();
        }
        const uint32_t avant = sys_beep_compte();
        EXPECT_EQ(newera_commande(s.f, 4614), 1);
        EXPECT_EQ(sys_beep_compte(), avant + 1);
        /* Form Properties opens the table's screen. */
        EXPECT_EQ(newera_commande(s.f, 4615), 1);
        EXPECT_EQ(sys_beep_compte(), avant + 1);
    });
    EXPECT_TRUE(r.corps_execute);
}

/* A member screen opens on the first member the diagram draws that its
** list holds, else on the first row of the list its screen browses (the
** tables of a DB schema by name, not in the order they were made). */
TEST(NeweraMenu, AMemberScreenOpensOnTheFirstRowOfItsOwnBrowsing)
{
    qor_run r = lancer([] {
        scene_boites s;
        ii zed{}, alpha{};
        {
            bd_log_garde tr(s.b, "db");
            entier_poser(s.b, s.m.schema, "repres_velq", "s_categorie", NEWERA_SCHEMA_DB);
            zed = s.table("ZED", {"Z"});
            alpha = s.table("ALPHA", {"A"});
            tr.fin();
        }
        EXPECT_EQ(newera_commande(s.f, 4615), 1);
        EXPECT_EQ(ecran_chercher("e95db_table", s.b, &zed), 0);
        EXPECT_EQ(ecran_chercher("e95db_table", s.b, &alpha), 1);
        ecrans_liberer_tous();

        bd_log_garde tr(s.b, "box");
        s.boite(zed, {0, 0, 2000, 1000});
        tr.fin();
        EXPECT_EQ(newera_commande(s.f, 4615), 1);
        EXPECT_EQ(ecran_chercher("e95db_table", s.b, &zed), 1) << "the drawn table";
    });
    EXPECT_TRUE(r.corps_execute);
}
