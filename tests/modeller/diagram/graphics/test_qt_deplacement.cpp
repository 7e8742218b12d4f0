/*
** A table box moved by a program on the Qt backend, grabbed offscreen: once
** the window has painted, a transaction writes the box's rectangle far from
** where it stood, and only what the window repaints afterwards reaches the
** picture (the canvas keeps its pixels between paints).  The box's frame
** must show at its new place and the sheet must be white again at the old
** one; an undo of the move must clean the place the box leaves in turn.
** Nothing paints the whole window in between: the move's own repaint,
** which leaves the rest of the window alone, must clear the place left.
*/
#include "graphiques_test.h"
#include "../qt_prise.h"

#include "platform/base/val_types.h"

#include <cstdlib>
#include <cstring>
#include <string>

using namespace essai;

namespace {

using essai_qt::capturer;
using essai_qt::prise;
using essai_qt::sombre;
using essai_qt::blanc;
using essai_qt::sombre_autour;

/* The pixels of `r` grown by `bord` units that are not white: what is left of a box there. */
int restes(const prise& p, const rect& r, int32_t bord)
{
    int n = 0;
    for (int y = p.y(r.y2 + bord); y <= p.y(r.y1 - bord); ++y)
        for (int x = p.x(r.x1 - bord); x <= p.x(r.x2 + bord); ++x)
            if (x >= 0 && y >= 0 && x < p.im.l && y < p.im.h && !blanc(p.im.px(x, y))) ++n;
    return n;
}

/* The four sides of the box's frame, looked for at their middles. */
void cadre_attendu(const prise& p, const rect& b)
{
    const double mx = (b.x1 + b.x2) / 2.0, my = (b.y1 + b.y2) / 2.0;
    EXPECT_TRUE(sombre_autour(p, b.x1, my)) << "left side";
    EXPECT_TRUE(sombre_autour(p, b.x2, my)) << "right side";
    EXPECT_TRUE(sombre_autour(p, mx, b.y2)) << "top";
    EXPECT_TRUE(sombre_autour(p, mx, b.y1)) << "bottom";
}

}  // namespace

TEST(QtDeplacement, ABoxMovedByAProgramOrItsUndoLeavesNothingWhereItStood)
{
    setenv("QOR_GUI", "qt", 1);
    std::string backend;
    prise avant, deplace, defait;
    const rect la{9000, -9000, 12000, -7000};
    /* Far from both places, still in the window. */
    const rect ailleurs{16000, -13000, 18000, -11000};
    rect ici{}, lu_deplace{}, lu_defait{};
    int ailleurs_deplace = -1, ailleurs_defait = -1;
    qor_run r = lancer([&] {
        essai_qt::bureau_fermer_a_la_fin fin;
        backend = gui_backend();
        scene_diagramme s(1);
        ASSERT_NE(s.f, nullptr);
        ASSERT_NE(s.f->fenetre, 0u);
        ii table{};
        ii_enum e;
        ii_enum_debut(s.b, &e, II_ENUM_COMP, &s.m.schema, mf::comp("table"), &table);
        ASSERT_TRUE(ii_enum_suivant(&e));
        ii_enum_fin(&e);
        essai_qt::fenetre_placer(s.f, 30);
        const ii boite = boite_ajouter(s.f, table, rect{1000, -4000, 4000, -2000});
        selection_poser(s.b, {}, {boite});
        ici = surf(s.b, boite);   /* as the box's shape fitted it */
        avant = capturer(s.f, "avant.png");

        {
            bd_log_garde t(s.b, "move");
            bd_valeur v{};
            v.type = ag("surf")->pmtype;
            const val_rect x{la.x1, la.y1, la.x2, la.y2};
            std::memcpy(bd_val(&v), &x, sizeof x);
            bdut_modifier(s.b, &boite, ag("surf"), &v);
            t.fin();
        }
        lu_deplace = surf(s.b, boite);
        ailleurs_deplace = fen_rect_in_invalid_rgn(s.f->fenetre, &ailleurs);
        deplace = capturer(s.f, "deplace.png");

        bd_log_undo(s.b);
        lu_defait = surf(s.b, boite);
        ailleurs_defait = fen_rect_in_invalid_rgn(s.f->fenetre, &ailleurs);
        defait = capturer(s.f, "defait.png");
    });
    unsetenv("QOR_GUI");
    EXPECT_EQ(backend, "qt");
    ASSERT_TRUE(r.corps_execute);
    ASSERT_GT(avant.im.l, 0);
    ASSERT_EQ(lu_deplace, la) << "on the grid and on the sheet: kept as written";
    ASSERT_EQ(lu_defait, ici);
    ASSERT_LT(avant.x(la.x2 + 500), avant.im.l) << "both places are in the grab";
    ASSERT_LT(avant.y(la.y1 - 500), avant.im.h);
    ASSERT_LT(avant.x(ailleurs.x2), avant.im.l);
    ASSERT_LT(avant.y(ailleurs.y1), avant.im.h);
    EXPECT_EQ(ailleurs_deplace, 0) << "the move repaints its two places, not the window";
    EXPECT_EQ(ailleurs_defait, 0);
    {
        SCOPED_TRACE("painted");
        cadre_attendu(avant, ici);
        EXPECT_EQ(restes(avant, la, 300), 0);
    }
    {
        SCOPED_TRACE("moved");
        cadre_attendu(deplace, la);
        EXPECT_EQ(restes(deplace, ici, 300), 0) << "the sheet is white where the box stood";
    }
    {
        SCOPED_TRACE("undone");
        cadre_attendu(defait, ici);
        EXPECT_EQ(restes(defait, la, 300), 0) << "the sheet is white where the box was moved to";
    }
}
