/*
** Graphic objects in a diagram window on the display-less backend: the
** drawing order and its 32-bit numbers through a save and a reopen, the
** paint in bands that a waiting event stops, the Select tool's cases,
** Hide, Bring to Front, the drawing's bounds, lines drawn and dragged with
** the scripted mouse, marks drawn twice leaving the pixels as they were,
** and the mouse and keys on shapes and lines at the 32-bit plane's edge.
*/
#include "graphiques_test.h"

#include "modeller/relational/relationnel.h"

#include "platform/base/gui/menu.h"
#include "platform/base/sys_temps.h"
#include "platform/base/val_types.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>

using namespace essai;

namespace {

/* A shown diagram of a model with one table, its record held. */
/* With the model's table at hand. */
struct scene : scene_diagramme {
    ii table{};

    scene()
    {
        ii t{};
        ii_enum e;
        ii_enum_debut(b, &e, II_ENUM_COMP, &m.schema, mf::comp("table"), &t);
        if (ii_enum_suivant(&e)) table = t;
        ii_enum_fin(&e);
    }
};

/* Where each fill colour is first drawn in the window's recording. */
long premier_remplissage(const std::vector<primitive>& v, couleur c)
{
    for (size_t i = 0; i < v.size(); ++i)
        if (v[i].plein && v[i].genre == PRIM_RECT && v[i].fond == c) return long(i);
    return -1;
}

void peindre(fen_repres* f)
{
    fen_invalide(f->fenetre);
    fen_peindre(f->fenetre);
}

std::string octets(const std::string& chemin)
{
    std::ifstream in(chemin, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

const couleur ROUGE{255, 0, 0}, VERT{0, 255, 0}, BLEU{0, 0, 255};

}  // namespace

TEST(Graphiques, DrawingOrderIsLayeredAndItsNumbersSurviveSaveAndReopen)
{
    qor_run r = lancer([] {
        scene s;
        ASSERT_NE(s.f, nullptr);
        ASSERT_NE(s.f->fenetre, 0u);
        /* A free drawing made first, a table box after it: the box is drawn under it. */
        ii figure = figure_ajouter(s.f, rect{1000, -4000, 3000, -2000});
        ii boite = boite_ajouter(s.f, s.table, rect{1500, -4500, 3500, -2500});
        EXPECT_EQ(numero(s.b, figure), (40u << 24) + 1);
        EXPECT_EQ(numero(s.b, boite), (24u << 24) + 2);
        EXPECT_TRUE(selectionne(s.b, figure));   /* a new drawing was the only selected object */
        {
            bd_log_garde t(s.b, "colours");
            couleur_poser(s.b, figure, "coul_bgd", ROUGE);
            couleur_poser(s.b, boite, "coul_bgd", VERT);
            t.fin();
        }
        peindre(s.f);
        const auto& v = gui_enregistrement(s.f->fenetre);
        const long i_boite = premier_remplissage(v, VERT), i_figure = premier_remplissage(v, ROUGE);
        ASSERT_GE(i_boite, 0);
        ASSERT_GE(i_figure, 0);
        EXPECT_LT(i_boite, i_figure);

        /* Bring to Front writes numbers past 16 bits; the file keeps them. */
        selection_poser(s.b, {figure});
        ordre_avant(s.f);
        EXPECT_EQ(numero(s.b, figure), 0xFF000000u);
        ASSERT_EQ(sauver(s.m, "ordre.qor"), 1);
        s.garde.reset();
        modele_fermer_base(&s.m.schema);
        bd_base* b = charger("ordre.qor");
        ASSERT_NE(b, nullptr);
        modele m2 = dernier(b);
        std::vector<uint32_t> numeros;
        ii d{};
        ii_enum e;
        ii_enum_debut(b, &e, 0, &m2.schema, attr("repres_velq", "les_diagramme"), &d);
        while (ii_enum_suivant(&e)) {
            ii g{};
            ii_enum eg;
            ii_enum_debut(b, &eg, 0, &d, attr("diagramme", "les_rep_graphique"), &g);
            while (ii_enum_suivant(&eg)) numeros.push_back(numero(b, g));
            ii_enum_fin(&eg);
            uint32_t no_rg = 0;
            if (dg::lire_entier(b, &d, attr("diagramme", "no_rg"), &no_rg)) {
                EXPECT_EQ(no_rg, 2u);
            }
        }
        ii_enum_fin(&e);
        std::sort(numeros.begin(), numeros.end());
        EXPECT_EQ(numeros, (std::vector<uint32_t>{(24u << 24) + 2, 0xFF000000u}));
    });
    EXPECT_TRUE(r.corps_execute);
}

TEST(Graphiques, AWaitingEventStopsThePaintAfterABandAndTheRestFollows)
{
    qor_run r = lancer([] {
        scene s;
        ASSERT_NE(s.f->fenetre, 0u);
        rect vue{};
        g_get_rect(fen_get_port(s.f->fenetre), &vue);
        const int32_t h = vue.y2 - vue.y1;
        /* Three boxes one above the other across the visible height. */
        ii haut = figure_ajouter(s.f, rect{vue.x1 + 500, vue.y2 - h / 6 - 300, vue.x1 + 1500, vue.y2 - h / 6});
        ii bas = figure_ajouter(s.f, rect{vue.x1 + 500, vue.y1 + h / 6, vue.x1 + 1500, vue.y1 + h / 6 + 300});
        {
            bd_log_garde t(s.b, "colours");
            couleur_poser(s.b, haut, "coul_bgd", ROUGE);
            couleur_poser(s.b, bas, "coul_bgd", BLEU);
            t.fin();
        }
        /* A second a drawing, by the test clock: a band for each object. */
        uint32_t horloge = 0;
        sys_set_horloge([&] { return horloge += 1000; });
        s.f->dessins_nb = 1;
        s.f->dessins_ms = 1000;
        fen_evt survol;
        survol.w[0] = EV_SURVOL;
        fm_poster(s.f->fenetre, survol);
        fen_invalide(s.f->fenetre);
        fen_peindre(s.f->fenetre);
        {
            const auto& v = gui_enregistrement(s.f->fenetre);
            EXPECT_GE(premier_remplissage(v, ROUGE), 0) << "the first band is painted";
            EXPECT_LT(premier_remplissage(v, BLEU), 0) << "the paint stopped before the bottom";
        }
        EXPECT_GT(s.f->dessins_ms, 1000u);
        fen_boucle(qor_ctx());   /* the event, then the rest of the paint */
        const auto& v = gui_enregistrement(s.f->fenetre);
        EXPECT_GE(premier_remplissage(v, BLEU), 0);
        sys_set_horloge(nullptr);
    });
    EXPECT_TRUE(r.corps_execute);
}

TEST(Graphiques, SelectToolCases)
{
    qor_run r = lancer([] {
        scene s;
        bd_base* b = s.b;
        std::vector<ii> v;
        for (int i = 0; i < 26; ++i) {
            const int32_t x = 1000 + (i % 6) * 2000, y = -1000 - (i / 6) * 2000;
            v.push_back(figure_ajouter(s.f, rect{x, y - 1500, x + 1500, y}));
        }
        /* 25 selected: a click on the 26th leaves it the only one. */
        std::vector<ii> vingt_cinq(v.begin(), v.end() - 1);
        selection_poser(b, vingt_cinq, {v.back()});
        rect r26 = surf(b, v.back());
        const point centre{(r26.x1 + r26.x2) / 2, (r26.y1 + r26.y2) / 2};
        EXPECT_EQ(selection_outil(s.f, centre, 0), 0);   /* no drag followed */
        EXPECT_TRUE(selectionne(b, v.back()));
        EXPECT_EQ(std::count_if(vingt_cinq.begin(), vingt_cinq.end(), [&](const ii& o) { return selectionne(b, o); }), 0);

        /* An additive click on a selected object unselects it and starts no drag. */
        gui_repondre_souris({{centre.x + 3000, centre.y - 3000}});
        EXPECT_EQ(selection_outil(s.f, centre, 1), 1);
        EXPECT_FALSE(selectionne(b, v.back()));
        EXPECT_EQ(surf(b, v.back()), r26);
        gui_repondeurs_effacer();

        /* A plain click and a drag moves the selection. */
        gui_repondre_souris({{centre.x + 500, centre.y}, {centre.x + 1000, centre.y - 1000}});
        EXPECT_EQ(selection_outil(s.f, centre, 0), 1);
        EXPECT_EQ(surf(b, v.back()), (rect{r26.x1 + 1000, r26.y1 - 1000, r26.x2 + 1000, r26.y2 - 1000}));

        /* The bottom-right handle of a selected object: only it stays selected, and it is resized. */
        selection_poser(b, {v[0], v[1]});
        const rect r0 = surf(b, v[0]);
        gui_repondre_souris({{r0.x2 + 1000, r0.y1 - 1000}});
        selection_outil(s.f, point{r0.x2 - 10, r0.y1 + 10}, 0);
        EXPECT_TRUE(selectionne(b, v[0]));
        EXPECT_FALSE(selectionne(b, v[1]));
        EXPECT_EQ(surf(b, v[0]), (rect{r0.x1, r0.y1 - 1010, r0.x2 + 1010, r0.y2}));

        /* A rubber band from an empty place selects what lies inside it. */
        gui_repondre_souris({{surf(b, v[3]).x2 + 100, surf(b, v[3]).y1 - 100}});
        const rect r2 = surf(b, v[2]);
        selection_outil(s.f, point{r2.x1 - 200, r2.y2 + 200}, 0);
        EXPECT_TRUE(selectionne(b, v[2]));
        EXPECT_TRUE(selectionne(b, v[3]));
        EXPECT_FALSE(selectionne(b, v[0]));
    });
    EXPECT_TRUE(r.corps_execute);
}

/* Ctrl with an arrow moves the selection as a drag does: a line alone takes its points along
** with its rectangle, so that it is still found where it is drawn, and Alt takes longer steps. */
TEST(Graphiques, CtrlArrowsMoveTheSelectionAsADragDoes)
{
    qor_run r = lancer([] {
        scene s;
        bd_base* b = s.b;
        const ii a = figure_ajouter(s.f, rect{1000, -3000, 2000, -2000});
        const ii l = ligne_ajouter(s.f, {{3000, -3000}, {5000, -2500}});
        const rect ra = surf(b, a), rl = surf(b, l);
        auto decale = [](const rect& x, int32_t dx, int32_t dy) { return rect{x.x1 + dx, x.y1 + dy, x.x2 + dx, x.y2 + dy}; };

        selection_poser(b, {l}, {a});
        simul_touche(s.f->fenetre, VK_DROITE, MOD_CTRL);
        EXPECT_EQ(points(b, l), (std::vector<point>{{3027, -3000}, {5027, -2500}}));
        EXPECT_EQ(surf(b, l), decale(rl, 27, 0));
        EXPECT_EQ(surf(b, a), ra);

        selection_poser(b, {a, l});
        simul_touche(s.f->fenetre, VK_BAS, MOD_CTRL | MOD_ALT);
        EXPECT_EQ(points(b, l), (std::vector<point>{{3027, -3135}, {5027, -2635}}));
        EXPECT_EQ(surf(b, l), decale(rl, 27, -135));
        EXPECT_EQ(surf(b, a), decale(ra, 0, -135));

        /* Without Ctrl the key is not the diagram's. */
        simul_touche(s.f->fenetre, VK_GAUCHE, 0);
        EXPECT_EQ(surf(b, a), decale(ra, 0, -135));
    });
    EXPECT_TRUE(r.corps_execute);
}

namespace {

/* A figure concept that refuses to be hidden. */
int figure_sans_cacher(const ii* occ, intptr_t* message) { return message[0] == MSG_CACHER ? 0 : rg_figure_proc(occ, message); }

}  // namespace

TEST(Graphiques, HideBringToFrontAndTheDrawingsBounds)
{
    qor_run r = lancer([] {
        scene s;
        bd_base* b = s.b;
        ii a = figure_ajouter(s.f, rect{1000, -3000, 2000, -2000});
        ii l = ligne_ajouter(s.f, {{3000, -3000}, {5000, -2000}});
        ii c = figure_ajouter(s.f, rect{6000, -3000, 7000, -2000});

        /* Hide: the figure's concept refuses message 23, the line's accepts. */
        const meta_comp* fig = mf::comp("rg_figure");
        meta_procedure avant = fig->pmdispatch->proc;
        fig->pmdispatch->proc = reinterpret_cast<meta_procedure>(&figure_sans_cacher);
        selection_poser(b, {a, l});
        repres_cacher(s.f);
        fig->pmdispatch->proc = avant;
        EXPECT_TRUE(selectionne(b, a));
        EXPECT_FALSE(dg::lire_bool(b, &a, ag("est_cache"), false));
        EXPECT_TRUE(dg::lire_bool(b, &l, ag("est_cache"), false));
        EXPECT_FALSE(selectionne(b, l));
        repres_tout_montrer(s.f);
        EXPECT_FALSE(dg::lire_bool(b, &l, ag("est_cache"), false));
        EXPECT_TRUE(selectionne(b, l));
        EXPECT_FALSE(selectionne(b, a));

        /* Bring to Front twice: the second time continues after the first's numbers. */
        selection_poser(b, {a, c}, {l});
        ordre_avant(s.f);
        EXPECT_EQ(numero(b, a), 0xFF000000u);
        EXPECT_EQ(numero(b, c), 0xFF000001u);
        ordre_avant(s.f);
        EXPECT_EQ(numero(b, a), 0xFF000002u);
        EXPECT_EQ(numero(b, c), 0xFF000003u);
        /* Send to Back goes below every layer. */
        selection_poser(b, {l}, {a, c});
        ordre_arriere(s.f);
        EXPECT_EQ(numero(b, l), 0xFFFFFFu);

        /* Past the drawing's right edge: pulled back inside, but for a transfer import. */
        const rect dessin = s.f->dessin;
        {
            bd_log_garde t(b, "move");
            dg::ecrire_rect(b, &a, ag("surf"), rect{dessin.x2 + 500, -3000, dessin.x2 + 1500, -2000});
            t.fin();
        }
        EXPECT_EQ(surf(b, a), (rect{dessin.x2 - 1000, -3000, dessin.x2, -2000}));
        transfert_import_en_cours = 1;
        {
            bd_log_garde t(b, "import");
            dg::ecrire_rect(b, &c, ag("surf"), rect{dessin.x2 + 500, -3000, dessin.x2 + 1500, -2000});
            t.fin();
        }
        transfert_import_en_cours = 0;
        EXPECT_EQ(surf(b, c), (rect{dessin.x2 + 500, -3000, dessin.x2 + 1500, -2000}));
        EXPECT_GE(s.f->dessin.x2, dessin.x2 + 1500);
        point pages{};
        dg::lire_point(b, &s.d, attr("diagramme", "nb_page"), &pages);
        EXPECT_EQ(int64_t(pages.x) * s.f->page.x, s.f->dessin.x2);

        /* Up to the plane's edge, twice: the pages that would hold it pass the plane's width, and the
        ** sheet stops at its edge rather than turning inside out and refusing every click after. */
        for (const int32_t y : {-3000, -5000}) {
            const rect bord{INT32_MAX - 1000, y, INT32_MAX, y + 1000};
            surf_importer(b, c, bord);
            EXPECT_EQ(surf(b, c), bord);
            EXPECT_LT(s.f->dessin.x1, s.f->dessin.x2);
        }
    });
    EXPECT_TRUE(r.corps_execute);
}

/* The menu state of the active window: Send to Back and Bring to Front with exactly one free
** drawing selected (line, frame, stamp, free text, image), Free Text Font with a free text. */
TEST(Graphiques, DrawingOrderAndFreeTextFontItemsFollowTheSelection)
{
    qor_run r = lancer([] {
        scene s;
        bd_base* b = s.b;
        ii figure = figure_ajouter(s.f, rect{1000, -3000, 2000, -2000});
        ii ligne = ligne_ajouter(s.f, {{3000, -3000}, {5000, -2000}});
        ii boite = boite_ajouter(s.f, s.table, rect{6000, -4000, 8000, -2000});
        ii texte{};
        {
            bd_log_garde t(b, "text");
            ii x{}, rg{};
            bdut_add(b, &x, mf::comp("texte_libre"));
            lier(b, x, "texte_libre", "le_repres_velq", s.f->repres);
            texte_poser(b, x, "texte_libre", "texte", "Note");
            const rect r{1000, -7000, 5000, -5000};
            texte_graphique_creer(s.f, &x, "Note", &r, &rg);
            texte = graphique_de(b, rg, "rg_text_libre");
            t.fin();
        }
        menu_h m = appli()->menu_schema;
        struct cas {
            std::vector<ii> choisis;
            bool ordre, fonte;
        };
        const cas cases[] = {
            {{}, false, false},
            {{figure}, true, false},
            {{figure, ligne}, false, false},
            {{boite}, false, false},
            {{texte}, true, true},
            {{texte, boite}, true, true},
            {{texte, ligne}, false, true},
        };
        for (const cas& c : cases) {
            std::vector<ii> autres;
            for (const ii& o : {figure, ligne, boite, texte})
                if (std::none_of(c.choisis.begin(), c.choisis.end(), [&](const ii& x) { return x.objet == o.objet; }))
                    autres.push_back(o);
            selection_poser(b, c.choisis, autres);
            schema_menu_etat(s.f);
            ASSERT_EQ(menu_est_actif(m, 782), 1) << "the window is the active one";
            const size_t n = c.choisis.size();
            EXPECT_EQ(menu_est_actif(m, 3586), int(c.ordre)) << n << " selected";
            EXPECT_EQ(menu_est_actif(m, 3585), int(c.ordre)) << n << " selected";
            EXPECT_EQ(menu_est_actif(m, 1037), int(c.fonte)) << n << " selected";
        }
    });
    EXPECT_TRUE(r.corps_execute);
}

TEST(Graphiques, LinesDrawnAndDraggedWithTheScriptedMouse)
{
    qor_run r = lancer([] {
        scene s;
        bd_base* b = s.b;
        /* The right-angled line tool: each leg is levelled with the last point; a press that does not move ends it. */
        gui_repondre_souris({{3000, -1200}, {5000, -1300}});
        gui_repondre_souris({{5100, -3000}, {5200, -4000}});
        dessin_outil(s.f, point{1000, -1000}, 0, 7);
        const std::vector<ii> lignes = membres(b, s.d, "diagramme", "les_rep_graphique");
        ASSERT_EQ(lignes.size(), 1u);
        const ii ligne = lignes[0];
        std::vector<point> p = points(b, ligne);
        ASSERT_EQ(p.size(), 3u);
        EXPECT_EQ(p[0], (point{1000, -1000}));
        EXPECT_EQ(p[1], (point{5000, -1000}));
        EXPECT_EQ(p[2], (point{5000, -4000}));
        EXPECT_EQ(surf(b, ligne), (rect{1000, -4000, 5000, -1000}));
        EXPECT_TRUE(selectionne(b, ligne));
        EXPECT_EQ(s.f->trace, 0u);

        /* The corner's handle dragged: both ends stay, the legs stay square. */
        gui_repondre_souris({{6000, -500}});
        selection_outil(s.f, point{5000, -1000}, 0);
        p = points(b, ligne);
        ASSERT_GE(p.size(), 3u);
        EXPECT_EQ(p.front(), (point{1000, -1000}));
        EXPECT_EQ(p.back(), (point{5000, -4000}));
        bool coin = false;
        for (size_t i = 1; i < p.size(); ++i) {
            EXPECT_TRUE(p[i].x == p[i - 1].x || p[i].y == p[i - 1].y) << i;
            coin = coin || p[i] == point{6000, -500};
        }
        EXPECT_TRUE(coin);
        EXPECT_EQ(surf(b, ligne), (rect{1000, -4000, 6000, -500}));

        /* Its last end put elsewhere alone, as a program may: the line squares itself up to both ends. */
        {
            std::vector<point> v = points(b, ligne);
            v.back() = point{8000, -5500};
            bd_log_garde t(b, "end");
            const ii rg = suivre(b, ligne, "rep_graphique", "le_role");
            const meta_attr* a = attr("rg_ligne", "les_points");
            bd_valeur x{};
            x.type = a->pmtype;
            const hmem h = points_creer(v.data(), int32_t(v.size()));
            std::memcpy(bd_val(&x), &h, sizeof h);
            bdut_modifier(b, &rg, a, &x);
            t.fin();
        }
        p = points(b, ligne);
        EXPECT_EQ(p.front(), (point{1000, -1000}));
        EXPECT_EQ(p.back(), (point{8000, -5500}));
        for (size_t i = 1; i < p.size(); ++i) EXPECT_TRUE(p[i].x == p[i - 1].x || p[i].y == p[i - 1].y) << "leg " << i;
        EXPECT_EQ(surf(b, ligne), points_rect(p.data(), int32_t(p.size())));

        /* Drawing stops at the 30th point: a longer line never fails at commit. */
        for (int i = 1; i <= 40; ++i) gui_repondre_souris({{1000 + i * 300, -6000 - (i % 2) * 1000}});
        dessin_outil(s.f, point{1000, -6000}, 0, 6);
        gui_repondeurs_effacer();
        size_t plus_long = 0;
        for (const ii& g : membres(b, s.d, "diagramme", "les_rep_graphique")) plus_long = std::max(plus_long, points(b, g).size());
        EXPECT_EQ(plus_long, size_t(POINTS_MAX));
    });
    EXPECT_TRUE(r.corps_execute);
}

/* A segment of a right-angled line pulled by the scripted mouse: a step opens
** where the mouse took it, both ends stay and every leg stays square. */
TEST(Graphiques, SegmentDragsOpenAStepAndKeepBothEnds)
{
    qor_run r = lancer([] {
        scene s;
        bd_base* b = s.b;
        auto carres = [](const std::vector<point>& p) {
            for (size_t i = 1; i < p.size(); ++i)
                if (p[i].x != p[i - 1].x && p[i].y != p[i - 1].y) return false;
            return true;
        };
        const ii ligne = ligne_ajouter(s.f, {{1000, -1000}, {5000, -1000}, {5000, -4000}}, 1);

        /* The horizontal first leg taken at x = 3000 and pulled down by 1000. */
        gui_repondre_souris({{3000, -2000}});
        selection_outil(s.f, point{3000, -1000}, 0);
        std::vector<point> p = points(b, ligne);
        EXPECT_EQ(p, (std::vector<point>{{1000, -1000}, {1000, -2000}, {3000, -2000}, {3000, -1000}, {5000, -1000},
                                         {5000, -4000}}));

        /* The vertical last leg taken at y = -3000 and pulled right: the end below stays. */
        gui_repondre_souris({{6000, -3000}});
        selection_outil(s.f, point{5000, -3000}, 0);
        p = points(b, ligne);
        ASSERT_GE(p.size(), 2u);
        EXPECT_EQ(p.front(), (point{1000, -1000}));
        EXPECT_EQ(p.back(), (point{5000, -4000}));
        EXPECT_TRUE(carres(p));
        EXPECT_NE(std::find(p.begin(), p.end(), point{6000, -3000}), p.end());

        /* A straight line gets the mouse point as a new corner. */
        const ii droite = ligne_ajouter(s.f, {{1000, -6000}, {5000, -6000}});
        gui_repondre_souris({{3000, -7000}});
        selection_outil(s.f, point{3000, -6000}, 0);
        EXPECT_EQ(points(b, droite), (std::vector<point>{{1000, -6000}, {3000, -7000}, {5000, -6000}}));

        /* A drag that ends where it started changes nothing. */
        gui_repondre_souris({{3000, -7000}});
        selection_outil(s.f, point{2000, -6500}, 0);
        EXPECT_EQ(points(b, droite).size(), 3u);

        /* The stored limit: 28 points take the two of a step, 29 refuse with a beep. */
        for (int nb : {28, 29}) {
            std::vector<point> escalier;
            for (int i = 0; i < nb; ++i) escalier.push_back(point{7000 + (i + 1) / 2 * 300, (nb == 28 ? -1000 : -8000) - i / 2 * 300});
            const ii l = ligne_ajouter(s.f, escalier, 1);
            ASSERT_EQ(points(b, l).size(), size_t(nb));
            /* The middle horizontal leg, taken half-way. */
            const size_t k = size_t(nb / 2) | 1;
            const point a = escalier[k - 1], c = escalier[k];
            ASSERT_EQ(a.y, c.y);
            gui_journal_effacer();
            gui_repondre_souris({{(a.x + c.x) / 2, a.y - 100}});
            selection_outil(s.f, point{(a.x + c.x) / 2, a.y}, 0);
            gui_repondeurs_effacer();
            const std::vector<point> apres = points(b, l);
            if (nb == 28) {
                EXPECT_EQ(apres.size(), size_t(POINTS_MAX));
                EXPECT_TRUE(carres(apres));
            } else {
                EXPECT_EQ(apres, escalier);
                EXPECT_EQ(gui_nb_bips(), 1);
            }
            EXPECT_EQ(apres.front(), escalier.front());
            EXPECT_EQ(apres.back(), escalier.back());
        }
    });
    EXPECT_TRUE(r.corps_execute);
}

TEST(Graphiques, MarksDrawnTwiceGiveBackThePixels)
{
    qor_run r = lancer([] {
        scene s;
        bd_base* b = s.b;
        ii a = figure_ajouter(s.f, rect{1000, -3000, 3000, -1000});
        ii l = ligne_ajouter(s.f, {{4000, -3000}, {6000, -1000}});
        {
            bd_log_garde t(b, "colours");
            couleur_poser(b, a, "coul_bgd", ROUGE);
            t.fin();
        }
        selection_poser(b, {}, {a, l});
        peindre(s.f);
        const size_t n = gui_enregistrement(s.f->fenetre).size();
        ASSERT_EQ(gui_png_ecrire(gui_enregistrement(s.f->fenetre), 400, 300, "avant.png"), 1);
        /* Selecting draws the marks outside a paint; unselecting draws them again. */
        selection_poser(b, {a, l});
        EXPECT_GT(gui_enregistrement(s.f->fenetre).size(), n);
        ASSERT_EQ(gui_png_ecrire(gui_enregistrement(s.f->fenetre), 400, 300, "marques.png"), 1);
        EXPECT_NE(octets("avant.png"), octets("marques.png"));
        selection_poser(b, {}, {a, l});
        ASSERT_EQ(gui_png_ecrire(gui_enregistrement(s.f->fenetre), 400, 300, "apres.png"), 1);
        EXPECT_EQ(octets("avant.png"), octets("apres.png"));
    });
    EXPECT_TRUE(r.corps_execute);
}

/* A title block and a free text that a model file puts at either edge of the plane: Adjust Size
** sizes them about their place into rectangles cut at the edge, instead of sides wrapped round it. */
TEST(Graphiques, ShapesAdjustedAtThePlanesEdgeStayRectangles)
{
    qor_run r = lancer([] {
        scene s;
        bd_base* b = s.b;
        dessin_outil(s.f, point{6000, -6000}, 0, 12);
        ii texte{};
        {
            bd_log_garde t(b, "text");
            ii x{}, rg{};
            bdut_add(b, &x, mf::comp("texte_libre"));
            lier(b, x, "texte_libre", "le_repres_velq", s.f->repres);
            texte_poser(b, x, "texte_libre", "texte", "Note");
            const rect place{1000, -9000, 5000, -8000};
            texte_graphique_creer(s.f, &x, "Note", &place, &rg);
            t.fin();
            texte = graphique_de(b, rg, "rg_text_libre");
        }
        const std::vector<ii> objets = membres(b, s.d, "diagramme", "les_rep_graphique");
        ASSERT_EQ(objets.size(), 2u);
        const rect bords[] = {{INT32_MAX - 10, INT32_MAX - 10, INT32_MAX, INT32_MAX}, {INT32_MIN, INT32_MIN, INT32_MIN + 10, INT32_MIN + 10}};
        for (const ii& o : objets)
            for (const rect& bord : bords) {
                SCOPED_TRACE(bord.x1);
                surf_importer(b, o, bord);
                ASSERT_EQ(surf(b, o), bord);
                ajuster(s.f, o);
                const rect apres = surf(b, o);
                EXPECT_LE(apres.x1, apres.x2);
                EXPECT_LE(apres.y1, apres.y2);
            }
    });
    EXPECT_EQ(r.statut, 0);
}

/* Shapes and lines that a model file puts at the plane's edge, off the sheet or reaching
** into it from there, under the mouse and keys: each is moved, resized or marked within the
** plane, and a shape on the sheet beside them moves as it always did. */
TEST(Graphiques, MovingResizingAndMarkingAtThePlanesEdgeStayInThePlane)
{
    qor_run r = lancer([] {
        scene s;
        bd_base* b = s.b;
        std::vector<ii> avant;   /* the objects of the cases done, put out of the way */
        auto forme = [&](const rect& place) {
            const ii g = figure_ajouter(s.f, rect{1000, -2000, 2000, -1000});
            surf_importer(b, g, place);
            return g;
        };
        auto choisir = [&](const std::vector<ii>& v) {
            selection_poser(b, v, avant);
            peindre(s.f);   /* their marks */
        };
        struct cas {
            const char* quoi;
            std::function<std::vector<ii>()> faire;
        };
        const cas table[] = {
            {"Ctrl+Right on a selection holding a shape at the right edge", [&] {
                 const ii bord = forme({INT32_MAX - 10, -2000, INT32_MAX, -1000});
                 const ii dedans = figure_ajouter(s.f, rect{1000, -4000, 2000, -3000});
                 choisir({bord, dedans});
                 simul_touche(s.f->fenetre, VK_DROITE, MOD_CTRL);
                 EXPECT_EQ(surf(b, dedans), (rect{1027, -4000, 2027, -3000}));
                 /* Stopped at the plane's edge, then brought onto the sheet on its right. */
                 EXPECT_EQ(surf(b, bord).x2, s.f->dessin.x2);
                 return std::vector<ii>{bord, dedans};
             }},
            {"a drag of a selection holding a shape at the top moves its line down", [&] {
                 const ii a = figure_ajouter(s.f, rect{1000, -3000, 2000, -2000});
                 const ii l = ligne_ajouter(s.f, {{3000, -3000}, {5000, -3000}});
                 const ii haut = forme({1000, INT32_MAX - 10, 1100, INT32_MAX});
                 choisir({a, l, haut});
                 gui_repondre_souris({{6500, -2500}});
                 selection_outil(s.f, point{1500, -2500}, 0);
                 const std::vector<point> p = points(b, l);
                 EXPECT_EQ(p.size(), 2u);
                 for (size_t i = 0; i < p.size(); ++i) {
                     EXPECT_EQ(p[i].x, 8000 + 2000 * int32_t(i));
                     EXPECT_LT(p[i].y, -3000);
                 }
                 return std::vector<ii>{a, l, haut};
             }},
            {"a selected shape reaching the right edge, taken away from its handles and dragged", [&] {
                 const ii g = forme({1000, -2000, INT32_MAX, -1000});
                 choisir({g});
                 gui_repondre_souris({{1500, -4500}});
                 selection_outil(s.f, point{1500, -1500}, 0);
                 const rect apres = surf(b, g);
                 EXPECT_LE(apres.x1, apres.x2);
                 EXPECT_EQ(apres.y1, -5000);
                 EXPECT_EQ(apres.y2, -4000);
                 return std::vector<ii>{g};
             }},
            {"a selected line running to the right edge, taken between its points", [&] {
                 const ii l = ligne_ajouter(s.f, {{3000, -3000}, {5000, -3000}});
                 points_importer(b, l, {{3000, -3000}, {INT32_MAX, -3000}});
                 choisir({l});
                 gui_repondre_souris({{4000, -4000}});
                 selection_outil(s.f, point{4000, -3000}, 0);
                 EXPECT_EQ(points(b, l), (std::vector<point>{{3000, -3000}, {4000, -4000}, {INT32_MAX, -3000}}));
                 return std::vector<ii>{l};
             }},
            {"the top handle of a shape reaching down to the bottom, pulled below the sheet", [&] {
                 const ii g = forme({1000, INT32_MIN, 2000, -1000});
                 choisir({g});
                 const int32_t milieu = (1000 + 2000 - 27) / 2;
                 gui_repondre_souris({{milieu, s.f->dessin.y1 - 5000}});
                 selection_outil(s.f, point{milieu + 10, -1010}, 0);
                 const rect apres = surf(b, g);
                 EXPECT_LE(apres.x1, apres.x2);
                 EXPECT_LE(apres.y1, apres.y2);
                 return std::vector<ii>{g};
             }},
            {"a shape from the left edge to just short of the sheet, taken by its side and dragged right", [&] {
                 const ii g = forme({INT32_MIN, -1000, -10, -500});
                 choisir({g});
                 gui_repondre_souris({{3020, -630}});
                 selection_outil(s.f, point{20, -630}, 0);
                 const rect apres = surf(b, g);
                 EXPECT_LE(apres.x1, apres.x2);
                 EXPECT_GE(apres.x2, -10 + 3000);
                 return std::vector<ii>{g};
             }},
        };
        for (const cas& c : table) {
            SCOPED_TRACE(c.quoi);
            const std::vector<ii> faits = c.faire();
            gui_repondeurs_effacer();
            bd_log_garde t(b, "out of the way");
            for (const ii& o : faits) {
                entier_poser(b, o, "rep_graphique", "est_select", 0);
                entier_poser(b, o, "rep_graphique", "est_cache", 1);
                avant.push_back(o);
            }
            t.fin();
        }
    });
    EXPECT_EQ(r.statut, 0);
}

TEST(Graphiques, TitleBlockLayoutAndTextsAtNormalSizeOnly)
{
    qor_run r = lancer([] {
        scene s;
        bd_base* b = s.b;
        cartouche_disposition d{};
        cartouche_disposer(s.f, &d, nullptr);
        EXPECT_TRUE(d.version);
        EXPECT_TRUE(d.modif);
        EXPECT_EQ(std::string(d.libelles[0]), "Model Name");
        EXPECT_EQ(d.colonne[0], int32_t(d.largeur * 0.7));
        EXPECT_EQ(d.hauteur % 3, 0);

        dessin_outil(s.f, point{6000, -6000}, 0, 12);
        const std::vector<ii> objets = membres(b, s.d, "diagramme", "les_rep_graphique");
        ASSERT_EQ(objets.size(), 1u);
        const rect c = surf(b, objets[0]);
        EXPECT_EQ(c.x2 - c.x1, d.largeur);
        EXPECT_EQ(c.y2 - c.y1, d.hauteur);
        EXPECT_LE(std::abs((c.x1 + c.x2) / 2 - 6000), 1);
        EXPECT_EQ(numero(b, objets[0]) >> 24, 40u);
        auto textes = [&] {
            peindre(s.f);
            std::vector<std::string> t;
            for (const primitive& p : gui_enregistrement(s.f->fenetre))
                if (p.genre == PRIM_TEXTE) t.push_back(p.texte);
            return t;
        };
        std::vector<std::string> t = textes();
        EXPECT_NE(std::find(t.begin(), t.end(), "Model Name"), t.end());
        EXPECT_NE(std::find(t.begin(), t.end(), "Version"), t.end());
        zoom_commande(s.f, 32);
        ASSERT_FALSE(s.f->zoom_normal);
        t = textes();
        EXPECT_EQ(std::find(t.begin(), t.end(), "Model Name"), t.end());

        /* A super-view: no version column, the second row is one wide field. */
        {
            bd_log_garde tr(b, "superview");
            entier_poser(b, s.m.schema, "repres_velq", "s_categorie", 2);
            tr.fin();
        }
        zoom_commande(s.f, 30);
        cartouche_disposer(s.f, &d, &c);
        EXPECT_FALSE(d.version);
        EXPECT_EQ(std::string(d.libelles[0]), "SuperView Name");
        EXPECT_EQ(d.colonne[0], d.largeur);
        EXPECT_EQ(d.place[2], 0);
    });
    EXPECT_TRUE(r.corps_execute);
}

/* A title block shows the model's name and its two fonts: renaming the model
** repaints it, a bigger value font refits it. */
TEST(Graphiques, TitleBlockRepaintedWhenTheModelIsRenamedAndRefittedWhenItsFontGrows)
{
    qor_run r = lancer([] {
        scene s;
        bd_base* b = s.b;
        if (!s.f->zoom_normal) zoom_commande(s.f, 30);
        dessin_outil(s.f, point{6000, -6000}, 0, 12);
        const std::vector<ii> objets = membres(b, s.d, "diagramme", "les_rep_graphique");
        ASSERT_EQ(objets.size(), 1u);
        const rect avant = surf(b, objets[0]);
        fen_peindre(s.f->fenetre);
        ASSERT_EQ(fen_rect_in_invalid_rgn(s.f->fenetre, &avant), 0);
        {
            bd_log_garde t(b, "Rename");
            texte_poser(b, s.m.represent, "represent", "nom", "A MUCH LONGER MODEL NAME");
            t.fin();
        }
        EXPECT_NE(fen_rect_in_invalid_rgn(s.f->fenetre, &avant), 0) << "the title block shows the old name";

        ii valeurs{};
        for (const ii& x : membres(b, s.d, "diagramme", "les_fonte")) {
            uint32_t n = 0;
            if (dg::lire_entier(b, &x, attr("fonte", "numero"), &n) && n == 10089) valeurs = x;
        }
        ASSERT_FALSE(ii_est_nul(&valeurs));
        {
            bd_valeur v{};
            bdut_consulter(b, &valeurs, attr("fonte", "fonte"), &v);
            auto* vf = reinterpret_cast<val_fonte*>(bd_val(&v));
            vf->taille *= 3;
            bd_log_garde t(b, "Font");
            bdut_modifier(b, &valeurs, attr("fonte", "fonte"), &v);
            t.fin();
        }
        cartouche_disposition d{};
        cartouche_disposer(s.f, &d, nullptr);
        const rect apres = surf(b, objets[0]);
        EXPECT_EQ(apres.x2 - apres.x1, d.largeur);
        EXPECT_EQ(apres.y2 - apres.y1, d.hauteur);
        EXPECT_GT(apres.y2 - apres.y1, avant.y2 - avant.y1);
        EXPECT_LE(std::abs((int64_t(apres.x1) + apres.x2) / 2 - (int64_t(avant.x1) + avant.x2) / 2), 1)
            << "refitted about its centre";
    });
    EXPECT_TRUE(r.corps_execute);
}

/* The repaint of one object covers what its kind draws beyond its rectangle:
** a connector's ends go past it, a figure draws inside it. */
TEST(Graphiques, TheRepaintOfAnObjectCoversWhatItsKindDrawsBeyondItsRectangle)
{
    qor_run r = lancer([] {
        scene_diagramme s;
        if (!s.f->zoom_normal) zoom_commande(s.f, 30);
        ASSERT_TRUE(s.f->zoom_normal);
        const rect surf{4000, -8000, 8000, -4000};
        /* Left open: a connector line without its connector is not whole. */
        bd_log_garde t(s.b, "objects");
        auto objet = [&](const char* nom) {
            ii g{};
            bdut_add_hier(s.b, &g, mf::comp(nom), &s.m.schema);
            lier(s.b, g, "rep_graphique", "le_diagramme", s.d);
            return g;
        };
        const rect au_dela{surf.x2 + 300, surf.y1, surf.x2 + 330, surf.y2};
        struct cas {
            const char* nom;
            bool couvert;
        } const table[] = {{"rg_connecteur", true}, {"rg_figure", false}};
        for (const cas& c : table) {
            const ii g = objet(c.nom);
            fen_peindre(s.f->fenetre);
            ASSERT_EQ(fen_rect_in_invalid_rgn(s.f->fenetre, &surf), 0) << c.nom;
            objet_invalider(&g, s.f, &surf);
            EXPECT_NE(fen_rect_in_invalid_rgn(s.f->fenetre, &surf), 0) << c.nom;
            EXPECT_EQ(fen_rect_in_invalid_rgn(s.f->fenetre, &au_dela) != 0, c.couvert) << c.nom;
        }
    });
    EXPECT_TRUE(r.corps_execute);
}
