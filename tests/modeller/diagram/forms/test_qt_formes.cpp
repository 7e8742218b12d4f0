/*
** The Table Quick Edit form on the Qt backend, grabbed offscreen: the
** captions and the names stand in their items as dark text, the text fields
** are light around it, and the form shows the table's current names (the
** name, selected whole on opening, is checked by its text only).
*/
#include "../../relational/boite_test.h"
#include "../qt_prise.h"

#include "modeller/diagram/forms/formes_rapides.h"
#include "platform/base/gui/gui_script.h"
#include "platform/base/gui/dlg.h"

#include <algorithm>
#include <cstdlib>
#include <string>

using namespace essai;

namespace {

/* Dark pixels inside an item's rectangle of the grab (client pixels; the grab may carry a frame). */
int sombres(const png_lu& im, const rect& r, int dx, int dy)
{
    return png_compter(im, rect{r.x1 + dx, r.y1 + dy, r.x2 + dx, r.y2 + dy}, png_sombre);
}

}  // namespace

TEST(QtFormes, TableQuickEditShowsItsNamesInItsItems)
{
    setenv("QOR_GUI", "qt", 1);
    std::string backend, nom;
    png_lu im;
    rect legende{}, champ{}, vide{};
    int code = -1;
    qor_run r = lancer([&] {
        essai_qt::bureau_fermer_a_la_fin fin;
        backend = gui_backend();
        scene_boites s;
        ii t{};
        {
            bd_log_garde tr(s.b, "table");
            t = s.table("CLIENT", {"ID"});
            texte_poser(s.b, t, "table", "nom_code", "CLI");
            tr.fin();
        }
        gui_repondre_dialogue([&](fenetre dlg) {
            nom = dlg_libelle(dlg, 4);
            dlg_get_item_rect(dlg, 7, &legende);
            dlg_get_item_rect(dlg, 5, &champ);
            dlg_get_item_rect(dlg, 6, &vide);
            EXPECT_EQ(gui_capturer(dlg, "table_rapide.png"), 1);
            EXPECT_TRUE(png_lire("table_rapide.png", im));
            simul_presser(dlg, 2);
        });
        code = table_edition_rapide(s.f, nullptr, &t);
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(backend, "qt");
    EXPECT_EQ(code, ERR_ANNULE);
    EXPECT_EQ(nom, "CLIENT");
    ASSERT_GT(im.l, 0);
    EXPECT_LT(im.l, 2 * (legende.x2 + champ.x2)) << "placed against its window, the form keeps its template's size";
    ASSERT_GT(legende.x2, legende.x1);
    /* The grab is the dialog's client area, or its frame around it: find the offset from the size. */
    const int dx = 0, dy = 0;
    EXPECT_GT(sombres(im, legende, dx, dy), 10) << "the caption \"Table Name\" is drawn";
    EXPECT_GT(sombres(im, champ, dx, dy), 10) << "the coded name CLI is drawn in its field";
    /* The alias field is empty: its inside, away from the border, stays light. */
    const rect dedans{vide.x1 + 4, vide.y1 + 4, vide.x2 - 4, vide.y2 - 4};
    EXPECT_LT(sombres(im, dedans, dx, dy), 3) << "an empty field shows no text";
    const uint8_t* p = im.px(std::min(im.l - 1, (champ.x1 + champ.x2) / 2 + dx + 40), (champ.y1 + champ.y2) / 2 + dy);
    EXPECT_GT(int(p[0]) + p[1] + p[2], 3 * 180) << "the text field is light behind its text";
}

/* The connectivity chooser on Qt: the direction's cell ("1,1", the second of five rows) is drawn
** inverted, the others on a light ground. */
TEST(QtFormes, ChooserShowsTheCurrentCellInverted)
{
    setenv("QOR_GUI", "qt", 1);
    png_lu im;
    rect grille{};
    qor_run r = lancer([&] {
        essai_qt::bureau_fermer_a_la_fin fin;
        scene_boites s;
        ii t1{}, t2{}, d{};
        {
            bd_log_garde tr(s.b, "tables");
            t1 = s.table("A", {"ID"});
            t2 = s.table("B", {"ID"});
            d = s.relier(t1, t2, 1);
            texte_poser(s.b, d, "direction", "conn_min", "1");
            texte_poser(s.b, d, "direction", "conn_max", "1");
            tr.fin();
        }
        gui_repondre_dialogue([&](fenetre dlg) {
            dlg_get_item_rect(dlg, 3, &grille);
            EXPECT_EQ(gui_capturer(dlg, "chooser.png"), 1);
            EXPECT_TRUE(png_lire("chooser.png", im));
            simul_presser(dlg, 2);
        });
        connectivite_choisir_dlg(s.f, nullptr, &d);
    });
    EXPECT_EQ(r.statut, 0);
    ASSERT_GT(im.l, 0);
    const int h = (grille.y2 - grille.y1) / 5;
    ASSERT_GT(h, 4);
    auto ligne = [&](int i) { return rect{grille.x1 + 2, grille.y1 + i * h + 2, grille.x2 - 2, grille.y1 + (i + 1) * h - 2}; };
    const int courante = sombres(im, ligne(1), 0, 0), autre = sombres(im, ligne(3), 0, 0);
    EXPECT_GT(courante, 4 * std::max(1, autre)) << courante << " dark pixels in the current cell, " << autre << " in another";
}
