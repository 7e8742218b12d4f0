/*
** Printing: pages drawn through a print port in drawing units land on the
** paper inside the margins, and a job writes a PDF with one page per
** print_page_debut; a cancelled job raises 1793.
*/
#include "platform/base/edc.h"
#include "platform/base/erreur.h"
#include "platform/base/gui/gui_script.h"
#include "platform/base/gui/port.h"
#include "platform/base/gui/print.h"
#include "platform/base/fic.h"
#include "platform/base/gui/fen.h"
#include "platform/base/gui/gui.h"
#include "platform/base/mm.h"

#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Prints through a headless GUI and checks the outcome as recorded primitives, as pages counted by
// pdftoppm and as text read back by pdftotext. The fixture holds one job, whose format handle is
// allocated after gui_init and released before gui_fin. A test first names the output file in that
// handle, then imprimer opens a port on the job, draws its pages and closes the port. Files go to
// the working directory, and both external tools must be installed.
contexte_module* ctx() { static contexte_module* c = edc_init(0, nullptr); return c; }

/* Pages of a PDF as pdftoppm sees them. */
int pages_pdf(const std::string& pdf)
{
    namespace fs = std::filesystem;
    // Emptied first, or pages left by an earlier PDF would be counted too.
    fs::remove_all("ppm");
    fs::create_directory("ppm");
    std::string commande = "pdftoppm -r 10 '" + pdf + "' ppm/p > /dev/null 2>&1";
    // A tool that fails gives -1, which no expected page count can equal.
    if (std::system(commande.c_str()) != 0) return -1;
    int n = 0;
    for (auto& e : fs::directory_iterator("ppm")) n += e.path().extension() == ".ppm";
    return n;
}

class Impression : public ::testing::Test {
protected:
    void SetUp() override
    {
        gui_init(ctx(), "headless");
        print_allouer(ctx(), &job.format);
        std::snprintf(job.titre, sizeof job.titre, "Schema");
    }
    void TearDown() override
    {
        print_liberer(ctx(), job.format);
        gui_fin();
    }

    /* Prints `nb` pages of a sheet one page wide, each with a frame and a text. */
    void imprimer(int nb)
    {
        int32_t l, h;
        print_surface(ctx(), job.format, &l, &h);
        port_h p = 0;
        port_ouvrir(ctx(), &p, PORT_IMPRESSION, reinterpret_cast<intptr_t>(&job));
        for (int i = 0; i < nb; ++i) {
            // The sheet runs downward from y = 0, so y2 is the top of a page. With the default
            // height of 26670, the first page spans -26670 to 0 and the second -53340 to -26670.
            rect page{0, -h * (i + 1), l, -h * i};
            print_page_debut(p, i + 1, &page);
            // Measured from the page's own top, so the frame falls on the same spot of the paper
            // on each page; the two-page test expects equal coordinates for both.
            rect r{1000, page.y2 - 2000, 3000, page.y2 - 1000};
            rect_frame(p, &r);
            move_abs(p, 1000, page.y2 - 3000);
            string_dessiner(p, "Page");
            print_page_fin(p);
        }
        port_fermer(p);
    }

    impression_job job;
};

TEST_F(Impression, TwoPagesMakeATwoPagePdf)
{
    print_set_fichier(ctx(), job.format, "deux.pdf");
    ASSERT_EQ(print_dlg(ctx(), &job, 2), 1) << "nobody to ask: print everything";
    imprimer(2);
    EXPECT_EQ(g_has_printing_in_progress(ctx()), 0);
    EXPECT_EQ(pages_pdf("deux.pdf"), 2);

    /* Each page shows its own part of the sheet at 1:1, inside the 0.25 inch margins. */
    const auto& pages = gui_pages_imprimees();
    ASSERT_EQ(pages.size(), 2u);
    for (const auto& page : pages) {
        // The frame and the text, in drawing order, so the rectangle is the first primitive.
        ASSERT_EQ(page.size(), 2u);
        EXPECT_EQ(page[0].genre, PRIM_RECT);
        // Drawing units are 2540 to the inch and paper points 72. The margin gives 0.25 x 72 = 18,
        // and 1000 units give about 28.35, so the corner lies near 46.35 points from the left and
        // from the top.
        EXPECT_NEAR(page[0].pts[0].x, 18 + 1000 * 72.0 / 2540, 1e-6);
        EXPECT_NEAR(page[0].pts[0].y, 18 + 1000 * 72.0 / 2540, 1e-6);
        EXPECT_NEAR(page[0].pts[1].x, 18 + 3000 * 72.0 / 2540, 1e-6);
    }
}

TEST_F(Impression, SurfaceIsThePaperLessTheMargins)
{
    int32_t l, h;
    print_surface(ctx(), job.format, &l, &h);
    // 21590 x 27940 is 8.5 x 11 inches at 2540 units an inch, and 635 is a quarter inch taken off
    // each side: 20320 x 26670 remain.
    EXPECT_EQ(l, 21590 - 2 * 635);
    EXPECT_EQ(h, 27940 - 2 * 635);
    auto* f = static_cast<format_impression*>(mm_ptr(ctx(), job.format));
    // Only the flag changes; the stored paper stays upright and print_surface swaps the sides, so
    // the width becomes 27940 - 1270 = 26670.
    f->paysage = 1;
    print_surface(ctx(), job.format, &l, &h);
    EXPECT_EQ(l, 27940 - 2 * 635);
}

TEST_F(Impression, ADiagramsSettingsMergeIntoTheJobsKeepingWhereTheJobWrites)
{
    print_set_fichier(ctx(), job.format, "tous.pdf");
    hmem diagramme = 0;
    print_allouer(ctx(), &diagramme);
    auto* f = static_cast<format_impression*>(mm_ptr(ctx(), diagramme));
    // A4 in hundredths of a millimetre, given upright even though landscape is set next.
    f->papier_l = 21000;
    f->papier_h = 29700;
    f->paysage = 1;
    f->marge_g = f->marge_d = 1000;
    f->couleur = 0;
    print_set_fichier(ctx(), diagramme, "diagramme.pdf");
    print_fusionner(ctx(), job.format, diagramme);
    const auto* j = static_cast<const format_impression*>(mm_ptr(ctx(), job.format));
    EXPECT_EQ(j->papier_l, 21000);
    EXPECT_EQ(j->paysage, 1);
    EXPECT_EQ(j->marge_g, 1000);
    EXPECT_EQ(j->couleur, 0);
    EXPECT_STREQ(j->fichier, "tous.pdf") << "the job still writes where it did";
    int32_t l, h;
    print_surface(ctx(), job.format, &l, &h);
    // The long side becomes the width, less the two merged margins of 1000: 27700.
    EXPECT_EQ(l, 29700 - 2000) << "landscape: the surface follows the merged paper";
    print_fusionner(ctx(), job.format, 0);
    EXPECT_EQ(j->papier_l, 21000) << "no settings: nothing changes";
    // Eight bytes cannot hold the paper size, margins and file name of a format, so the merge has
    // to throw before it reads them.
    hmem petit = mm_alloc(ctx(), tag4("PFMT"), 8, 1);
    EXPECT_THROW(print_fusionner(ctx(), job.format, petit), erreur_qor) << "a damaged handle is refused";
    mm_decr_refc(ctx(), petit);
    print_liberer(ctx(), diagramme);
}

TEST_F(Impression, ScriptedDialogSetsTheRangeOrCancels)
{
    // The dialog's answer, then the first page, the last page and the number of copies.
    gui_repondre_impression(1, 3, 4, 2);
    ASSERT_EQ(print_dlg(ctx(), &job, 3), 1);
    EXPECT_EQ(job.premiere, 3);
    EXPECT_EQ(job.derniere, 4);
    EXPECT_EQ(job.copies, 2);
    gui_repondre_impression(0);
    EXPECT_EQ(print_dlg(ctx(), &job, 3), 0);
}

// A nonzero answer from the job's sonder cancels it, here as early as the first print_page_debut.
int annule(impression_job*) { return 1; }

TEST_F(Impression, CancelledJobRaises1793AndTheNextJobStillPrints)
{
    print_set_fichier(ctx(), job.format, "annule.pdf");
    job.sonder = annule;
    port_h p = 0;
    port_ouvrir(ctx(), &p, PORT_IMPRESSION, reinterpret_cast<intptr_t>(&job));
    int32_t code = 0;
    try {
        print_page_debut(p, 1);
    } catch (const erreur_qor& e) {
        code = e.code;
    }
    EXPECT_EQ(code, ERR_IMPRESSION_ANNULEE);
    /* The port was left open: the next job abandons it instead of refusing to start. */
    job.sonder = nullptr;
    print_set_fichier(ctx(), job.format, "apres.pdf");
    imprimer(1);
    EXPECT_EQ(pages_pdf("apres.pdf"), 1);
    // Looked for only after the second job, so this also shows that abandoning the first port
    // writes no file.
    EXPECT_FALSE(std::filesystem::exists("annule.pdf"));
}

TEST_F(Impression, UnwritableFileIsReportedNotIgnored)
{
    print_set_fichier(ctx(), job.format, "/nonexistent-folder/x.pdf");
    EXPECT_THROW(imprimer(1), erreur_qor);
    // The exception leaves imprimer before its normal end, yet the job must not stay marked as
    // running.
    EXPECT_EQ(g_has_printing_in_progress(ctx()), 0);
}

std::string lire(const std::string& chemin)
{
    // Binary mode keeps the bytes exact. A file that cannot be opened gives an empty string, so a
    // comparison with its expected content fails.
    std::ifstream in(chemin, std::ios::binary);
    std::stringstream t;
    t << in.rdbuf();
    return t.str();
}

TEST_F(Impression, TypographicCharactersOfWinAnsiArePrintedNotQuestionMarks)
{
    print_set_fichier(ctx(), job.format, "signes.pdf");
    port_h p = 0;
    port_ouvrir(ctx(), &p, PORT_IMPRESSION, reinterpret_cast<intptr_t>(&job));
    print_page_debut(p, 1);
    // The first four lines use characters that WinAnsi has at codes other than their Unicode ones;
    // the euro, U+20AC, is byte 0x80. The last line is a Chinese character with no WinAnsi code.
    // None of the lines contains a question mark, so one found in the output can only come from
    // that replacement.
    const char* lignes[] = {"Price: 5 \u20ac", "\u201cquoted\u201d \u2018single\u2019", "a \u2013 b \u2014 c\u2026",
                            "\u0152uvre \u2122 \u2022 caf\u00e9", "\u4e2d"};
    for (int i = 0; i < 5; ++i) {
        move_abs(p, 1000, -1000 - 800 * i);
        string_dessiner(p, lignes[i]);
    }
    print_page_fin(p);
    port_fermer(p);
    ASSERT_EQ(std::system("pdftotext -enc UTF-8 signes.pdf signes.txt > /dev/null 2>&1"), 0);
    std::string texte = lire("signes.txt");
    for (int i = 0; i < 4; ++i) EXPECT_NE(texte.find(lignes[i]), std::string::npos) << lignes[i] << " in:\n" << texte;
    EXPECT_NE(texte.find("?"), std::string::npos) << "a character WinAnsi lacks still shows as '?'";
}

TEST_F(Impression, AFailedWriteOfAPdfOrAPngLeavesTheOldFileAndNoTemporary)
{
    struct cas {
        const char* nom;
        fic_op op;
    } cas_[] = {{"the write fails", FIC_OP_ECRIRE}, {"the sync fails", FIC_OP_SYNC}, {"the rename fails", FIC_OP_RENOMMER}};
    namespace fs = std::filesystem;
    for (const cas& c : cas_) {
        SCOPED_TRACE(c.nom);
        // A fresh folder for each case, so the count of files below cannot include leftovers of
        // the case before.
        fs::remove_all("sortie");
        fs::create_directory("sortie");
        std::ofstream("sortie/page.pdf") << "old pdf";
        std::ofstream("sortie/vue.png") << "old png";
        print_set_fichier(ctx(), job.format, "sortie/page.pdf");
        // Returning 0 lets an operation go ahead; 5 makes the chosen one fail. The injector stays
        // in place until it is set to null, so the PDF and the PNG capture meet the same failure.
        fic_set_injecteur([&](fic_op op, size_t*) { return op == c.op ? 5 /* EIO */ : 0; });
        EXPECT_THROW(imprimer(1), erreur_qor);
        fenetre bureau = 0;
        fen_creer_desktop(ctx(), &bureau, nullptr, "qor");
        // The capture reports its failure by returning 0, where the print job throws.
        EXPECT_EQ(gui_capturer(bureau, "sortie/vue.png"), 0);
        fic_set_injecteur(nullptr);
        fen_detruire_desktop(bureau);
        EXPECT_EQ(lire("sortie/page.pdf"), "old pdf");
        EXPECT_EQ(lire("sortie/vue.png"), "old png");
        int n = 0;
        for (auto it = fs::directory_iterator("sortie"); it != fs::directory_iterator(); ++it) ++n;
        EXPECT_EQ(n, 2) << "no temporary left";
    }
    /* And when nothing fails, both are replaced. */
    imprimer(1);
    // The job still names sortie/page.pdf from the last case. The old content does not begin with
    // the PDF signature, so finding it proves the replacement.
    EXPECT_EQ(lire("sortie/page.pdf").substr(0, 5), "%PDF-");
}

}  // namespace
