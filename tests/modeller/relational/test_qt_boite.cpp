/*
** Three related tables on the Qt backend at full size, grabbed offscreen:
** each box's frame lies on its `surf`, the table zone's separator crosses the
** box below the name row, and the name and column rows carry dark text
** pixels where the layout put them.
*/
#include "boite_test.h"
#include "../diagram/qt_prise.h"

#include "../../platform/base/gui/png_lu.h"

#include <cmath>
#include <cstdlib>
#include <string>

using namespace essai;

namespace {

using essai_qt::capturer;
using essai_qt::prise;
using essai_qt::sombre;

/* Whether a dark pixel lies within one pixel of (x, y). */
bool sombre_autour(const prise& p, int x, int y)
{
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (x + dx >= 0 && y + dy >= 0 && x + dx < p.im.l && y + dy < p.im.h && sombre(p.im.px(x + dx, y + dy)))
                return true;
    return false;
}

/* Dark pixels in the band of rows [haut, bas) of the box's inside, in pixels. */
int sombres_entre(const prise& p, const rect& boite, double haut, double bas)
{
    int n = 0;
    for (int y = p.y(haut) + 1; y < p.y(bas); ++y)
        for (int x = p.x(boite.x1) + 3; x < p.x(boite.x2) - 3; ++x)
            if (x >= 0 && y >= 0 && x < p.im.l && y < p.im.h && sombre(p.im.px(x, y))) ++n;
    return n;
}

struct boite_vue {
    rect surf{};
    rect nom{}, colonne{};     /* the name row and the first column row */
};

}  // namespace

TEST(QtBoiteTable, ThreeRelatedTablesFramesSeparatorsAndRows)
{
    setenv("QOR_GUI", "qt", 1);
    std::string backend;
    prise image;
    std::vector<boite_vue> vues;
    qor_run r = lancer([&] {
        essai_qt::bureau_fermer_a_la_fin fin;
        backend = gui_backend();
        scene_boites s;
        ASSERT_NE(s.f->fenetre, 0u);
        essai_qt::fenetre_placer(s.f, 30);
        ii client{}, commande{}, ligne{};
        std::vector<ii> cc, kc, lc;
        {
            bd_log_garde tr(s.b, "tables");
            client = s.table("CLIENT", {"ID", "NOM"}, &cc);
            commande = s.table("COMMANDE", {"NO", "CLIENT_ID"}, &kc);
            ligne = s.table("LIGNE", {"COMMANDE_NO", "ARTICLE", "QUANTITE"}, &lc);
            tr.fin();
        }
        /* Boxes first, far enough apart that measured boxes do not overlap: the
        ** connectors then draw their lines between them instead of adding boxes. */
        std::vector<ii> boites = {s.boite(client, rect{2000, -6000, 6000, -2000}),
                                  s.boite(commande, rect{12000, -6000, 16000, -2000}),
                                  s.boite(ligne, rect{2000, -13000, 6000, -9000})};
        {
            bd_log_garde tr(s.b, "keys");
            ii d1 = s.relier(commande, client, 1), d2 = s.relier(ligne, commande, 1);
            s.cle(client, CLE_IDENTIFIANTE, 0, {cc[0]});
            s.cle(commande, CLE_IDENTIFIANTE, 0, {kc[0]});
            s.cle(commande, CLE_ETRANGERE, 1, {kc[1]}, &d1);
            s.cle(ligne, CLE_IDENTIFIANTE, 0, {lc[0], lc[1]});
            s.cle(ligne, CLE_ETRANGERE, 1, {lc[0]}, &d2);
            tr.fin();
        }
        {
            bd_log_garde tr(s.b, "unselect");
            for (const ii& b : boites) entier_poser(s.b, s.graphique(b), "rep_graphique", "est_select", 0);
            tr.fin();
        }
        for (const ii& b : boites) {
            boite_vue v;
            v.surf = s.surf_de(b);
            for (const boite_ligne& l : boite_lignes_lire(s.f, &b)) {
                if (l.sequence_zone == 1 && rect_est_vide(&v.nom)) v.nom = l.r;
                if (l.sequence_zone == 2 && rect_est_vide(&v.colonne)) v.colonne = l.r;
            }
            vues.push_back(v);
        }
        ASSERT_EQ(gui_capturer(s.f->fenetre, "boites.png"), 1);
        port_h port = fen_get_port(s.f->fenetre);
        g_get_viewport(port, &image.vue);
        g_get_rect(port, &image.r);
        ASSERT_TRUE(png_lire("boites.png", image.im));
    });
    unsetenv("QOR_GUI");
    EXPECT_EQ(backend, "qt");
    ASSERT_TRUE(r.corps_execute);
    ASSERT_GT(image.im.l, 0);
    ASSERT_EQ(vues.size(), 3u);
    for (size_t i = 0; i < vues.size(); ++i) {
        SCOPED_TRACE("box " + std::to_string(i));
        const boite_vue& v = vues[i];
        ASSERT_FALSE(rect_est_vide(&v.nom));
        ASSERT_FALSE(rect_est_vide(&v.colonne));
        const double cx = (v.surf.x1 + v.surf.x2) / 2.0, cy = (v.surf.y1 + v.surf.y2) / 2.0;
        /* The frame on each side of surf; white just inside it, between the rows. */
        EXPECT_TRUE(sombre_autour(image, image.x(v.surf.x1), image.y(cy)));
        EXPECT_TRUE(sombre_autour(image, image.x(v.surf.x2), image.y(cy)));
        EXPECT_TRUE(sombre_autour(image, image.x(cx), image.y(v.surf.y2)));
        EXPECT_TRUE(sombre_autour(image, image.x(cx), image.y(v.surf.y1)));
        /* The name row and the first column row hold text. */
        EXPECT_GT(sombres_entre(image, v.surf, v.nom.y2, v.nom.y1), 10);
        EXPECT_GT(sombres_entre(image, v.surf, v.colonne.y2, v.colonne.y1), 10);
        /* Between them, the table zone's separator: one row of dark pixels across the box. */
        int largeur_max = 0;
        for (int y = image.y(v.nom.y1) + 1; y < image.y(v.colonne.y2); ++y) {
            int n = 0;
            for (int x = image.x(v.surf.x1) + 3; x < image.x(v.surf.x2) - 3; ++x)
                if (sombre(image.im.px(x, y))) ++n;
            largeur_max = std::max(largeur_max, n);
        }
        EXPECT_GT(largeur_max, (image.x(v.surf.x2) - image.x(v.surf.x1)) * 8 / 10);
    }
}
