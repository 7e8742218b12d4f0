/*
** The right-click menus of a diagram on the display-less backend: the table
** menu trimmed by the zone under the mouse, the empty sheet's menu following
** the zoom and the hidden objects, the connector menu's shape mark, labels
** and missing Type, the commands Add Table and Add Column each one undo step,
** and the title each menu is shown under.
*/
#include "../../relational/connectors/connecteurs_test.h"
#include "../../relational/boite_test.h"

#include "modeller/diagram/formes.h"
#include "modeller/diagram/menus/popup_schema.h"
#include "platform/base/gui/gui_script.h"
#include "platform/base/gui/menu.h"
#include "tests/modeller/shell/historique_test.h"

#include <functional>

#include <string>
#include <vector>

using namespace essai;

namespace {

/* What a menu offers: (id present, enabled, checked) read through the menu and its submenus. */
struct offre {
    menu_h m;
    bool a(int32_t id) const { return menu_valid_id(m, id) != 0; }
    bool actif(int32_t id) const { return a(id) && menu_est_actif(m, id); }
    bool coche(int32_t id) const { return a(id) && menu_est_marque(m, id); }
};

/* A point in the middle of the first laid-out row of the box whose list attribute is named `zone`. */
bool point_de_zone(fen_repres* f, const ii& boite, const char* zone, point* pt)
{
    for (const boite_ligne& l : boite_lignes_lire(f, &boite)) {
        const meta_attr* a = attr("table", zone);
        if (!l.attribut_liste || (l.attribut_liste != a && l.attribut_liste != a->pmattr_uniq)) continue;
        *pt = point{(l.r.x1 + l.r.x2) / 2, (l.r.y1 + l.r.y2) / 2};
        return true;
    }
    return false;
}

uint32_t nb_tables(bd_base* b, const ii& schema) { return uint32_t(tables(b, schema).size()); }

/* The middle of the first branch line of a connector, between its ends. */
bool milieu_de_ligne(bd_base* b, const std::vector<ii>& lignes, point* milieu)
{
    if (lignes.empty()) return false;
    const std::vector<point> pts = points_branche(b, lignes[0]);
    if (pts.size() < 2) return false;
    *milieu = point{(pts.front().x + pts.back().x) / 2, (pts.front().y + pts.back().y) / 2};
    return true;
}

/* A connector drawn between the scene's first two tables: its lines, and
** the middle of the first, where a right-click lands on it. */
struct connecteur_pose {
    ii c{};
    std::vector<ii> lignes;
    point milieu{};
    bool au_milieu = false;
};

connecteur_pose connecteur_au_milieu(scene_conn& s)
{
    connecteur_pose p;
    p.c = connecteur_poser(s.b, s.m.schema, s.tables[0], s.tables[1]);
    p.lignes = membres(s.b, p.c, "connecteur", "les_rg_connecteur");
    p.au_milieu = milieu_de_ligne(s.b, p.lignes, &p.milieu);
    return p;
}

fen_evt evenement(int code, intptr_t a, intptr_t b)
{
    fen_evt e;
    e.w[0] = code;
    e.w[1] = a;
    e.w[2] = b;
    return e;
}

}  // namespace

/* In the column zone only Table Columns and Add Column of the zone items stay; Add Column adds one. */
TEST(PopupsSchema, TableMenuFollowsTheZoneUnderTheMouse)
{
    qor_run r = lancer([] {
        scene_boites s;
        ii t{}, b{};
        std::vector<ii> cols;
        {
            bd_log_garde tr(s.b, "table");
            t = s.table("CLIENT", {"ID", "NOM"}, &cols);
            b = s.boite(t, rect{2000, -8000, 8000, -2000});
            tr.fin();
        }
        point pt{};
        ASSERT_TRUE(point_de_zone(s.f, b, "les_colonne", &pt));
        offre o{schema_popup_construire(s.f, pt)};
        ASSERT_NE(o.m, 0u);
        EXPECT_EQ(popup_listes_get().menu, 7680);
        EXPECT_TRUE(o.a(7682));
        EXPECT_TRUE(o.a(7691));
        for (int32_t absent : {7681, 7683, 7684, 7692}) EXPECT_FALSE(o.a(absent)) << absent;
        EXPECT_TRUE(o.actif(7689));
        EXPECT_FALSE(o.actif(7690)) << "a box not highlighted cannot lose its highlight";
        EXPECT_TRUE(o.a(8193)) << "the Color submenu hangs under Color";
        menu_detruire(o.m);

        /* The real right-click, answered Add Column: one column more, one undo step. */
        gui_repondre_menu(7691);
        fen_evt e = evenement(EV_POPUP_DEMANDE, pt.x, pt.y);
        fm_send(s.f->fenetre, &e);
        EXPECT_EQ(membres(s.b, t, "table", "les_colonne").size(), 3u);
        bd_log_undo(s.b);
        EXPECT_EQ(membres(s.b, t, "table", "les_colonne").size(), 2u);
    });
    EXPECT_EQ(r.statut, 0);
}

/* On empty space: Zoom In is off at full scale, Show All with nothing hidden; Add Table makes a
** table with its box at the click, which one undo removes. */
TEST(PopupsSchema, EmptySheetMenuAndAddTableIsOneUndoStep)
{
    qor_run r = lancer([] {
        scene_boites s;
        zoom_commande(s.f, 30);
        const point pt{9000, -9000};
        offre o{schema_popup_construire(s.f, pt)};
        ASSERT_NE(o.m, 0u);
        EXPECT_EQ(popup_listes_get().menu, 7424);
        EXPECT_EQ(s.f->zoom_normal != 0, !o.actif(7436));
        EXPECT_FALSE(o.actif(7428)) << "nothing hidden: Show All is off";
        EXPECT_TRUE(o.actif(7429));
        menu_detruire(o.m);

        const uint32_t avant = nb_tables(s.b, s.m.schema);
        gui_repondre_menu(7429);
        fen_evt e = evenement(EV_POPUP_DEMANDE, pt.x, pt.y);
        fm_send(s.f->fenetre, &e);
        ASSERT_EQ(nb_tables(s.b, s.m.schema), avant + 1);
        ii t{};
        ii_enum en;
        ii_enum_debut(s.b, &en, II_ENUM_COMP, &s.m.schema, mf::comp("table"), &t);
        ASSERT_TRUE(ii_enum_suivant(&en));
        ii_enum_fin(&en);
        const std::vector<ii> boites = membres(s.b, t, "table", "les_rg_table");
        ASSERT_EQ(boites.size(), 1u);
        const rect rb = s.surf_de(boites[0]);
        EXPECT_TRUE(rb.x1 <= pt.x && pt.x <= rb.x2 && rb.y1 <= pt.y && pt.y <= rb.y2) << "the box stands at the click";
        bd_log_undo(s.b);
        EXPECT_EQ(nb_tables(s.b, s.m.schema), avant) << "one undo removes the table and its box";
    });
    EXPECT_EQ(r.statut, 0);
}

/* A connector's menu never shows Type, marks exactly one shape, and has Labels off when the
** diagram shows no labels nor connectivities; Right-Angled is stored as category 1. */
TEST(PopupsSchema, ConnectorMenuShapesAndLabels)
{
    qor_run r = lancer([] {
        scene_conn s(2);
        const connecteur_pose pose = connecteur_au_milieu(s);
        ASSERT_TRUE(pose.au_milieu);
        {
            bd_log_garde t(s.b, "no labels");
            for (const char* a : {"s_ldirc_montre", "s_ldirp_montre", "s_lconn_montre", "s_cdirc_montre", "s_cdirp_montre"})
                entier_poser(s.b, s.d, "diagramme", a, 0);
            t.fin();
        }
        offre o{schema_popup_construire(s.f, pose.milieu)};
        ASSERT_NE(o.m, 0u);
        EXPECT_EQ(popup_listes_get().menu, 7936);
        EXPECT_FALSE(o.a(7941));
        int coches = 0;
        for (int32_t id : {8449, 8450, 8451}) coches += o.coche(id);
        EXPECT_EQ(coches, 1);
        EXPECT_FALSE(o.actif(7943));
        EXPECT_FALSE(o.a(8193)) << "a connector has no background colour";
        EXPECT_TRUE(o.a(8194));
        menu_detruire(o.m);

        gui_repondre_menu(8451);
        fen_evt e = evenement(EV_POPUP_DEMANDE, pose.milieu.x, pose.milieu.y);
        fm_send(s.f->fenetre, &e);
        EXPECT_EQ(entier(s.b, pose.lignes[0], "rg_connecteur", "categorie"), 1u);
    });
    EXPECT_EQ(r.statut, 0);
}

/* A label whose stored category does not fit the object it names (a model file may hold one):
** its menu and Hide Labels take it for what it names, as its text and its showing do. A connector's
** label stored as a direction's offers Directions and is hidden with the connector labels shown;
** a direction's label stored as the connector's is neither. */
TEST(PopupsSchema, ALabelIsTakenForTheObjectItNamesWhateverItsStoredCategory)
{
    qor_run r = lancer([] {
        scene_conn s(2, 20000);
        const connecteur_pose pose = connecteur_au_milieu(s);
        ASSERT_FALSE(pose.lignes.empty());
        const ii ligne = pose.lignes[0];
        ii du_connecteur{}, de_direction{};
        for (const ii& l : membres(s.b, ligne, "rg_connecteur", "les_rg_libelle")) {
            const uint32_t cat = entier(s.b, l, "rg_libelle", "categorie");
            if (cat == LIBELLE_CONNECTEUR) du_connecteur = l;
            if (cat == LIBELLE_DIRECTION) de_direction = l;
        }
        ASSERT_FALSE(ii_est_nul(&du_connecteur));
        ASSERT_FALSE(ii_est_nul(&de_direction));
        {
            /* Only the connector labels shown; the two labels' categories swapped. */
            bd_log_garde t(s.b, "swapped");
            for (const char* a : {"s_ldirc_montre", "s_ldirp_montre"}) entier_poser(s.b, s.d, "diagramme", a, 0);
            entier_poser(s.b, s.d, "diagramme", "s_lconn_montre", 1);
            entier_poser(s.b, du_connecteur, "rg_libelle", "categorie", LIBELLE_DIRECTION);
            entier_poser(s.b, de_direction, "rg_libelle", "categorie", LIBELLE_CONNECTEUR);
            t.fin();
        }
        const ii g_connecteur = suivre(s.b, du_connecteur, "rg_libelle", "le_rep_graphique");
        const ii g_direction = suivre(s.b, de_direction, "rg_libelle", "le_rep_graphique");
        const rect r = surf(s.b, g_connecteur);
        offre o{schema_popup_construire(s.f, point{(r.x1 + r.x2) / 2, (r.y1 + r.y2) / 2})};
        ASSERT_NE(o.m, 0u);
        ASSERT_EQ(popup_listes_get().menu, 9472);
        EXPECT_TRUE(dg::meme(popup_contexte_get().role, du_connecteur));
        EXPECT_TRUE(o.a(9474)) << "a connector's label offers its Directions";
        menu_detruire(o.m);

        popup_libelles_cacher(s.f, &ligne);
        EXPECT_EQ(entier(s.b, g_connecteur, "rep_graphique", "est_cache"), 1u) << "the connector's label shows, so it hides";
        EXPECT_EQ(entier(s.b, g_direction, "rep_graphique", "est_cache"), 0u) << "the direction's label was not shown";
    });
    EXPECT_EQ(r.statut, 0);
}

/* The commands every object's menu shares: a right-click makes the object the only one selected;
** Highlight, Remove Highlight and Hide write their flags, each one undo step; a cancelled colour
** dialog changes nothing; Zoom In and Zoom Out of the sheet's menu zoom; an unknown id is left alone. */
TEST(PopupsSchema, ObjectCommandsActOnTheObjectClicked)
{
    qor_run r = lancer([] {
        scene_boites s;
        ii t1{}, t2{}, b1{}, b2{};
        {
            bd_log_garde tr(s.b, "tables");
            t1 = s.table("CLIENT", {"ID"});
            t2 = s.table("COMMANDE", {"ID"});
            b1 = s.boite(t1, rect{2000, -8000, 8000, -2000});
            b2 = s.boite(t2, rect{12000, -8000, 18000, -2000});
            tr.fin();
        }
        const ii g1 = s.graphique(b1), g2 = s.graphique(b2);
        selection_poser(s.b, {g2}, {g1});
        const rect rb = s.surf_de(b1);
        const point pt{(rb.x1 + rb.x2) / 2, rb.y2 - 150};
        const auto clic = [&](int32_t id) {
            gui_repondre_menu(id);
            fen_evt e = evenement(EV_POPUP_DEMANDE, pt.x, pt.y);
            fm_send(s.f->fenetre, &e);
        };
        const auto drapeau = [&](const char* a) { return dg::lire_bool(s.b, &g1, ag(a), false); };

        clic(7689);     /* Highlight */
        EXPECT_EQ(popup_listes_get().menu, 7680);
        EXPECT_TRUE(selectionne(s.b, g1)) << "the object clicked is selected";
        EXPECT_FALSE(selectionne(s.b, g2)) << "and it is the only one";
        EXPECT_TRUE(drapeau("est_evidence"));
        clic(7690);     /* Remove Highlight */
        EXPECT_FALSE(drapeau("est_evidence"));
        bd_log_undo(s.b);
        EXPECT_TRUE(drapeau("est_evidence")) << "one undo step per command";

        /* The colour dialog cannot be answered without a screen: cancelled, nothing is written. */
        bd_valeur v{};
        clic(8193);
        bdut_consulter(s.b, &g1, ag("coul_bgd"), &v);
        EXPECT_TRUE(v.flags & BD_VAL_NUL);

        clic(7688);     /* Hide */
        EXPECT_TRUE(drapeau("est_cache"));
        EXPECT_FALSE(drapeau("est_select"));

        /* The sheet's menu: Zoom Out then Zoom In. */
        zoom_commande(s.f, 30);
        const point normal = s.f->zoom, reduit = zoom_calculer(s.f, 32);
        const point vide{30000, -9000};
        for (int32_t id : {7437, 7436}) {
            gui_repondre_menu(id);
            fen_evt e = evenement(EV_POPUP_DEMANDE, vide.x, vide.y);
            fm_send(s.f->fenetre, &e);
            EXPECT_EQ(s.f->zoom, id == 7437 ? reduit : normal) << id;
        }
        EXPECT_EQ(popup_objet_type(0x1E08), 8);
        EXPECT_EQ(popup_objet_type(0x2806), 3);
        EXPECT_EQ(popup_objet_type(7429), 0) << "Add Table has a body of its own";
        fen_evt e = evenement(EV_POPUP_COMMANDE, -1, 0x7777);
        EXPECT_EQ(popup_objet_commande(s.f, &e, pt, &g1), 0);
    });
    EXPECT_EQ(r.statut, 0);
}

/* Every enabled item of the menus of a table box, a connector line, a free
** drawing, a line, a picture, a free text and the empty sheet, chosen as a user would, each dialog it opens cancelled: none
** leaves a transaction or a progress open, the window stays, and a step it
** made is undone so that each meets the same diagram. */
TEST(PopupsSchema, EveryItemOfTheObjectsMenusRunsAndLeavesNothingOpen)
{
    qor_run r = lancer([] {
        scene_conn s(2);
        const connecteur_pose pose = connecteur_au_milieu(s);
        ASSERT_TRUE(pose.au_milieu);
        /* A free drawing, a line, a picture and a free text below the boxes. */
        const ii autres[] = {
            figure_ajouter(s.f, rect{1000, -9000, 4000, -7000}),
            ligne_ajouter(s.f, {point{6000, -8000}, point{9000, -8000}}),
            image_ajouter(s.f, rect{11000, -9000, 14000, -7000}, image_bloc(2, 2, 2, 2, std::vector<uint8_t>(12, 0x80))),
            [&] {
                bd_log_garde t(s.b, "text");
                ii tx{}, rg{};
                bdut_add(s.b, &tx, mf::comp("texte_libre"));
                lier(s.b, tx, "texte_libre", "le_repres_velq", s.f->repres);
                texte_poser(s.b, tx, "texte_libre", "texte", "Note");
                const rect r{16000, -9000, 20000, -8000};
                texte_graphique_creer(s.f, &tx, "Note", &r, &rg);
                t.fin();
                return graphique_de(s.b, rg, "rg_text_libre");
            }(),
        };
        const point endroits[] = {s.centre(0), pose.milieu,
                                  point{2500, -8000}, point{7500, -8000}, point{12500, -8000}, point{18000, -8500},
                                  point{30000, -9000}};
        contexte_module* ctx = dg::ctx();
        const fenetre fen = s.f->fenetre;
        size_t lances = 0;
        for (const point& pt : endroits) {
            std::vector<int32_t> ids;
            {
                menu_h m = schema_popup_construire(s.f, pt);
                ASSERT_NE(m, 0u);
                std::function<void(menu_h)> lire = [&](menu_h x) {
                    for (int i = 0, n = menu_get_nb_item(x); i < n; ++i) {
                        const int32_t id = menu_get_id(x, i);
                        menu_h sous = 0;
                        if (id > 0 && (menu_get_style(x, id) & MENU_STYLE_POPUP) && menu_get_menu(x, id, &sous) && sous) lire(sous);
                        else if (id > 0 && menu_est_actif(x, id)) ids.push_back(id);
                    }
                };
                lire(m);
                menu_detruire(m);
            }
            EXPECT_FALSE(ids.empty());
            for (int32_t id : ids) {
                SCOPED_TRACE(testing::Message() << "(" << pt.x << ", " << pt.y << ") " << id);
                gui_repondeurs_effacer();
                const db_objet etape = derniere_etape(s.b);
                selection_poser(s.b, {}, {});
                gui_repondre_menu(id);
                fen_evt e = evenement(EV_POPUP_DEMANDE, pt.x, pt.y);
                fm_send(fen, &e);
                ++lances;
                EXPECT_LT(s.b->trans_etat, uint32_t(BD_ETAT_NOMMEE)) << "no named transaction left open";
                EXPECT_EQ(bd_progress_get_cnt(ctx), 0);
                ASSERT_TRUE(fen_existe(fen)) << "the diagram window stays";
                if (derniere_etape(s.b) != etape) bd_log_undo(s.b);
                zoom_commande(s.f, 30);
                for (const ii& t : s.tables) EXPECT_TRUE(existe(s.b, t));
                for (const ii& g : autres) EXPECT_TRUE(existe(s.b, g));
                EXPECT_TRUE(existe(s.b, pose.c));
            }
        }
        EXPECT_GT(lances, 10u);
    });
    EXPECT_EQ(r.statut, 0);
}

/* Each menu is shown under its own title; a free drawing and a line share
** "Graphics Objects", the line without a background colour, neither with a
** text colour. */
TEST(PopupsSchema, EachMenuShowsUnderItsTitle)
{
    qor_run r = lancer([] {
        scene_conn s(2);
        const connecteur_pose pose = connecteur_au_milieu(s);
        ASSERT_TRUE(pose.au_milieu);
        figure_ajouter(s.f, rect{1000, -9000, 4000, -7000});
        ligne_ajouter(s.f, {point{6000, -8000}, point{9000, -8000}});
        {
            /* No label over the connector's middle. */
            bd_log_garde t(s.b, "no labels");
            for (const char* a : {"s_ldirc_montre", "s_ldirp_montre", "s_lconn_montre", "s_cdirc_montre", "s_cdirp_montre"})
                entier_poser(s.b, s.d, "diagramme", a, 0);
            t.fin();
        }
        struct cas {
            point pt;
            const char* titre;
            bool fond;
        };
        const cas liste[] = {
            {s.centre(0), "Table", true},        {pose.milieu, "Connecteur", false},
            {point{2500, -8000}, "Graphics Objects", true}, {point{7500, -8000}, "Graphics Objects", false},
            {point{30000, -9000}, "Schema", false},
        };
        for (const cas& c : liste) {
            SCOPED_TRACE(c.titre);
            gui_journal_effacer();
            fen_evt e = evenement(EV_POPUP_DEMANDE, c.pt.x, c.pt.y);
            fm_send(s.f->fenetre, &e);
            std::vector<std::string> menus;
            for (const gui_trace& t : gui_journal())
                if (t.genre == "menu") menus.push_back(t.titre);
            EXPECT_EQ(menus, std::vector<std::string>{c.titre});
            if (std::string(c.titre) != "Graphics Objects") continue;
            offre o{schema_popup_construire(s.f, c.pt)};
            ASSERT_NE(o.m, 0u);
            EXPECT_EQ(popup_listes_get().menu, 9984);
            EXPECT_EQ(o.a(8193), c.fond);
            EXPECT_TRUE(o.a(8194));
            EXPECT_FALSE(o.a(8195));
            for (int32_t id : {9985, 9987, 9990, 9992}) EXPECT_TRUE(o.a(id)) << id;
            menu_detruire(o.m);
        }
    });
    EXPECT_EQ(r.statut, 0);
}
