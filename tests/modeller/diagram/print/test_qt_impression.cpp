/*
** A printed page on the Qt backend, rendered from the PDF the job wrote:
** two related table boxes in "Information Engineering" print their frames
** and the connector's end marks where the geometry puts them on the
** page's printable area.
*/
#include "../../relational/connectors/connecteurs_test.h"
#include "../qt_prise.h"

#include "modeller/diagram/print/impression.h"

#include "platform/base/gui/print.h"

#include <cstdlib>
#include <filesystem>
#include <string>

using namespace essai;

namespace {

using essai_qt::prise;

constexpr double DPI = 150;

/* Ink: hairlines of the PDF come out grey where they run slanted. */
bool encre(const uint8_t* p) { return p[0] < 190 && p[1] < 190 && p[2] < 190; }

bool encre_autour(const prise& p, double ux, double uy)
{
    const int x = p.x(ux), y = p.y(uy);
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (x + dx >= 0 && y + dy >= 0 && x + dx < p.im.l && y + dy < p.im.h && encre(p.im.px(x + dx, y + dy))) return true;
    return false;
}

std::string seul_pdf()
{
    std::string r;
    for (const auto& e : std::filesystem::directory_iterator("."))
        if (e.path().extension() == ".pdf") r = e.path().string();
    return r;
}

}  // namespace

TEST(QtImpression, PrintedPageShowsBoxesAndEndMarksWhereTheGeometryPutsThem)
{
    setenv("QOR_GUI", "qt", 1);
    std::string backend, pdf;
    rect ra{}, rb{}, page{};
    format_impression format;
    qor_run r = lancer([&] {
        essai_qt::bureau_fermer_a_la_fin fin;
        backend = gui_backend();
        scene_conn s(2, 7500);
        ASSERT_NE(s.f, nullptr);
        connecteur_poser(s.b, s.m.schema, s.tables[0], s.tables[1], "0", "N", "1", "1");
        {
            bd_log_garde t(s.b, "unselect");
            for (const ii& g : membres(s.b, s.d, "diagramme", "les_rep_graphique")) entier_poser(s.b, g, "rep_graphique", "est_select", 0);
            t.fin();
        }
        notation n{};
        notation_get(&n, 1);
        repres_notation_ecrire(&n, s.b, &s.d);
        /* The boxes as the box engine measured them, once related. */
        ra = surf(s.b, s.boites[0]);
        rb = surf(s.b, s.boites[1]);
        for (const auto& e : std::filesystem::directory_iterator("."))
            if (e.path().extension() == ".pdf") std::filesystem::remove(e.path());
        gui_repondre_impression(1, 1, 1, 1);
        repres_imprimer(s.f);
        pdf = seul_pdf();
        page = rect{0, -s.f->page.y, s.f->page.x, 0};
    });
    unsetenv("QOR_GUI");
    EXPECT_EQ(backend, "qt");
    ASSERT_TRUE(r.corps_execute);
    ASSERT_FALSE(pdf.empty());
    std::filesystem::remove("page-1.png");
    const std::string commande = "pdftoppm -r 150 -png -f 1 -l 1 '" + pdf + "' page > /dev/null 2>&1";
    ASSERT_EQ(std::system(commande.c_str()), 0);
    std::string png;
    for (const auto& e : std::filesystem::directory_iterator("."))
        if (e.path().extension() == ".png" && e.path().filename().string().rfind("page", 0) == 0) png = e.path().string();
    prise p;
    ASSERT_TRUE(png_lire(png, p.im));
    /* The port maps the page onto the printable area: the default margins, top left. */
    p.dpi = DPI;
    p.vue = rect{format.marge_g, format.marge_h, format.marge_g + (page.x2 - page.x1), format.marge_h + (page.y2 - page.y1)};
    p.r = page;
    const double ym = (ra.y1 + ra.y2) / 2.0;
    EXPECT_TRUE(encre_autour(p, ra.x1, ym)) << "the first box's left side";
    EXPECT_TRUE(encre_autour(p, rb.x2, ym)) << "the second box's right side";
    EXPECT_TRUE(encre_autour(p, (ra.x1 + ra.x2) / 2.0, ra.y2)) << "the first box's top";
    EXPECT_FALSE(encre(p.px((ra.x1 + ra.x2) / 2.0, ra.y1 - 1500))) << "nothing below the box";
    const double yl = (std::max(ra.y1, rb.y1) + std::min(ra.y2, rb.y2)) / 2.0;
    const double xa = ra.x2, xb = rb.x1;
    EXPECT_TRUE(encre_autour(p, (xa + xb) / 2.0, yl)) << "the line";
    EXPECT_TRUE(encre_autour(p, xb - 225, yl - 100)) << "crow's foot";
    EXPECT_TRUE(encre_autour(p, xb - 620, yl + 130)) << "top of the hollow circle";
    EXPECT_FALSE(encre(p.px(xb - 620, yl))) << "the circle is hollow over the line";
    EXPECT_TRUE(encre_autour(p, xa + 400, yl + 150)) << "first bar";
}
