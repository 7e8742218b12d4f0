/*
** Printing a diagram on the display-less backend: the page range over a
** 2 x 2 sheet, copies, Cancel at the next poll leaving no file, default
** pens when the diagram does not print in colour; and the print settings
** a model keeps, encoded, checked when read, never naming a path.
*/
#include "../graphics/graphiques_test.h"

#include "modeller/diagram/print/format_imp.h"
#include "modeller/diagram/print/impression.h"

#include "platform/base/gui/print.h"
#include "platform/base/sys_temps.h"

#include <filesystem>
#include <functional>

using namespace essai;

namespace {

using scene = scene_diagramme;

// Looks only in the current directory, not below it. A PDF left by an earlier job counts too, so
// the checks that expect 0 or 1 need pdf_effacer() before the job.
int nb_pdf()
{
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator("."))
        if (e.path().extension() == ".pdf") ++n;
    return n;
}

// Removes every .pdf in the current directory, whoever wrote it, so the tests must run in a
// directory that holds no PDF worth keeping.
void pdf_effacer()
{
    for (const auto& e : std::filesystem::directory_iterator("."))
        if (e.path().extension() == ".pdf") std::filesystem::remove(e.path());
}

/* Whether a page fills something with that colour. */
bool remplit(const std::vector<primitive>& page, couleur c)
{
    // Only a filled rectangle counts, and the colour must match exactly: a red outline or a near
    // red does not make a page red.
    for (const primitive& p : page)
        if (p.plein && p.genre == PRIM_RECT && p.fond == c) return true;
    return false;
}

const couleur ROUGE{255, 0, 0}, VERT{0, 200, 0}, BLEU{0, 0, 255}, JAUNE{255, 255, 0};

}  // namespace

TEST(Impression, PageRangeCopiesCancelAndDefaultPens)
{
    qor_run r = lancer([] {
        scene s;
        bd_base* b = s.b;
        {
            bd_log_garde t(b, "sheet");
            // The sheet and its colour flag are set before any box is placed, since the box
            // positions below are worked out from the page size.
            dg::ecrire_point(b, &s.d, attr("diagramme", "nb_page"), point{2, 2});
            entier_poser(b, s.d, "diagramme", "s_couleur_imp", 1);
            t.fin();
        }
        ASSERT_EQ(s.f->nb_pages, (point{2, 2}));
        const int32_t l = s.f->page.x, h = s.f->page.y;
        /* One box a page, columns first: page 1 red, 2 green (below it), 3 blue, 4 yellow. */
        const std::pair<point, couleur> boites[] = {{{0, 0}, ROUGE}, {{0, 1}, VERT}, {{1, 0}, BLEU}, {{1, 1}, JAUNE}};
        std::vector<ii> v;
        for (const auto& x : boites) {
            // Drawing y grows upwards from the sheet's top edge at 0, so lower rows are negative.
            // For {0, 1} the box runs from y = -h - 4000 to -h - 1000, which is 1000 below the top
            // of the second row.
            const int32_t x0 = x.first.x * l + 1000, y1 = -x.first.y * h - 1000;
            v.push_back(figure_ajouter(s.f, rect{x0, y1 - 3000, x0 + 3000, y1}));
        }
        {
            bd_log_garde t(b, "colours");
            for (size_t i = 0; i < v.size(); ++i) couleur_poser(b, v[i], "coul_bgd", boites[i].second);
            t.fin();
        }
        pdf_effacer();

        /* Pages 3 to 4: the second column only. */
        const port_h port_avant = s.f->port;
        const point zoom_avant = s.f->zoom;
        gui_repondre_impression(1, 3, 4, 1);
        repres_imprimer(s.f);
        std::vector<std::vector<primitive>> pages = gui_pages_imprimees();
        // Stops here on a wrong count, as the next lines index both pages.
        ASSERT_EQ(pages.size(), 2u);
        EXPECT_TRUE(remplit(pages[0], BLEU));
        EXPECT_TRUE(remplit(pages[1], JAUNE));
        EXPECT_FALSE(remplit(pages[0], ROUGE) || remplit(pages[1], ROUGE) || remplit(pages[0], VERT));
        EXPECT_EQ(nb_pdf(), 1);
        EXPECT_EQ(g_has_printing_in_progress(qor_ctx()), 0);
        EXPECT_EQ(s.f->port, port_avant) << "the window record is given back";
        EXPECT_EQ(s.f->zoom, zoom_avant);

        /* Two copies of page 1: the range again, numbers from 1. */
        pdf_effacer();
        gui_repondre_impression(1, 1, 1, 2);
        repres_imprimer(s.f);
        pages = gui_pages_imprimees();
        // The second copy shows up as a page of its own: one page asked for twice gives two.
        ASSERT_EQ(pages.size(), 2u);
        EXPECT_TRUE(remplit(pages[0], ROUGE) && remplit(pages[1], ROUGE));

        /* Not in colour: the default pens, the box white. */
        {
            bd_log_garde t(b, "mono");
            // Only the diagram's flag changes. The box keeps its red coul_bgd, so a white fill can
            // come only from the way the page is printed.
            entier_poser(b, s.d, "diagramme", "s_couleur_imp", 0);
            t.fin();
        }
        gui_repondre_impression(1, 1, 1, 1);
        repres_imprimer(s.f);
        pages = gui_pages_imprimees();
        ASSERT_EQ(pages.size(), 1u);
        EXPECT_FALSE(remplit(pages[0], ROUGE));
        EXPECT_TRUE(remplit(pages[0], (couleur{255, 255, 255})));

        /* Cancel on a long page: the poll answers at the next 1500 ms, the job writes nothing. */
        pdf_effacer();
        uint32_t maintenant = 0;
        // Each reading of the clock moves it on by 2000 ms, so any two readings lie further apart
        // than the 1500 ms between polls and the test never has to wait. The lambda holds a
        // reference to a local, so the clock must be put back before this body ends.
        sys_set_horloge([&maintenant] { return maintenant += 2000; });
        gui_repondre_impression(1, 1, 4, 1);
        impression_job* job = repres_impression_params(s.f, 2);
        ASSERT_NE(job, nullptr);
        // Static because the poll below captures nothing; the separate reset is needed since a
        // static's initialiser runs only once.
        static int sondes = 0;
        sondes = 0;
        // Answers 0 to the first poll and 1 to the second. The count of exactly 2 checked below
        // shows both that the job went on after the first answer and that it stopped asking after
        // the second.
        job->sonder = [](impression_job*) { return ++sondes >= 2 ? 1 : 0; };
        EXPECT_EQ(repres_imprimer_pages(job, s.f, 0), 1);
        impression_fin(job);
        sys_set_horloge(nullptr);
        EXPECT_EQ(sondes, 2);
        EXPECT_LE(gui_pages_imprimees().size(), 1u) << "stopped on the first page";
        EXPECT_EQ(nb_pdf(), 0);
        EXPECT_EQ(g_has_printing_in_progress(qor_ctx()), 0);

        /* Cancel in the progress dialog: the job's own poll sees it at its first turn. */
        sys_set_horloge([&maintenant] { return maintenant += 2000; });
        gui_repondre_impression(1, 1, 4, 1);
        job = impression_debut(s.f, 0);
        ASSERT_NE(job, nullptr);
        // Kept apart from the job, because the window is checked again after impression_fin().
        const fenetre progression = job->progression;
        ASSERT_NE(progression, 0u);
        // Pressed before any page is started, so the cancel is already waiting when the printing
        // begins.
        simul_presser(progression, 2);
        EXPECT_EQ(repres_imprimer_pages(job, s.f, 0), 1);
        impression_fin(job);
        sys_set_horloge(nullptr);
        EXPECT_FALSE(fen_existe(progression)) << "the progress dialog closes with the job";
        EXPECT_EQ(nb_pdf(), 0);

        /* Cancelled in the printer dialog: nothing printed, nothing stored. */
        gui_repondre_impression(0);
        EXPECT_EQ(repres_impression_params(s.f, 0), nullptr);
    });
    // Without this, a run that never reached the body would pass with nothing checked.
    EXPECT_TRUE(r.corps_execute);
}

TEST(Impression, PrintSettingsAreEncodedCheckedAndNeverNameAPath)
{
    qor_run r = lancer([] {
        contexte_module* c = qor_ctx();
        hmem f = 0;
        print_allouer(c, &f);
        auto* x = static_cast<format_impression*>(mm_ptr(c, f));
        x->papier_l = 29700;
        x->papier_h = 21000;
        x->marge_g = 1000;
        x->paysage = 1;
        x->couleur = 0;
        // Gives the settings a path to lose; otherwise the empty fichier expected after decoding
        // would prove nothing.
        print_set_fichier(c, f, "/tmp/ailleurs.pdf");
        hmem bloc = format_imp_encoder(c, f);
        ASSERT_EQ(mm_get_size(c, bloc), size_t(FORMAT_IMP_TAILLE));
        const auto* o = static_cast<const uint8_t*>(mm_ptr(c, bloc));
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(o), 4), "QPF1");
        EXPECT_EQ(o[10], 0x74);   /* 29700 = 0x7404, big-endian */
        EXPECT_EQ(o[11], 0x04);
        std::vector<uint8_t> sain(o, o + FORMAT_IMP_TAILLE);
        // Starts at the opposite of the expected answer, so the decoder has to set it; the damaged
        // cases below start from true for the same reason.
        bool bon = false;
        hmem lu = format_imp_decoder(c, sain.data(), sain.size(), &bon);
        EXPECT_TRUE(bon);
        const auto* y = static_cast<const format_impression*>(mm_ptr(c, lu));
        EXPECT_EQ(y->papier_l, 29700);
        EXPECT_EQ(y->marge_g, 1000);
        EXPECT_EQ(y->paysage, 1);
        EXPECT_EQ(y->couleur, 0);
        EXPECT_EQ(y->fichier[0], 0) << "a model never says where a job writes";
        print_liberer(c, lu);

        const format_impression defaut;
        struct cas {
            const char* quoi;
            std::function<void(std::vector<uint8_t>&)> abimer;
        };
        // Each case breaks one rule of an otherwise good block. Numbers are big-endian: 0xFF in
        // b[16] sets a margin's sign bit, while 0x7F in b[17] makes that margin at least 0x7F0000
        // = 8323072, far beyond the width of 29700.
        const cas tous[] = {
            {"empty", [](std::vector<uint8_t>& b) { b.clear(); }},
            {"cut", [](std::vector<uint8_t>& b) { b.pop_back(); }},
            {"longer", [](std::vector<uint8_t>& b) { b.push_back(0); }},
            {"other tag", [](std::vector<uint8_t>& b) { b[3] = '2'; }},
            {"next version", [](std::vector<uint8_t>& b) { b[5] = 2; }},
            {"wrong length", [](std::vector<uint8_t>& b) { b[7] = 27; }},
            {"no width", [](std::vector<uint8_t>& b) { std::fill(b.begin() + 8, b.begin() + 12, 0); }},
            {"negative margin", [](std::vector<uint8_t>& b) { b[16] = 0xFF; }},
            {"margins wider than the paper", [](std::vector<uint8_t>& b) { b[17] = 0x7F; }},
            {"landscape 2", [](std::vector<uint8_t>& b) { b[33] = 2; }},
        };
        for (const cas& k : tous) {
            std::vector<uint8_t> v = sain;
            k.abimer(v);
            bool ok = true;
            // A refused block still yields settings, filled with defaults rather than with the
            // fields that were readable, and they must be freed like the others. In the "empty"
            // case data() may be null, with size 0.
            hmem d = format_imp_decoder(c, v.data(), v.size(), &ok);
            EXPECT_FALSE(ok) << k.quoi;
            const auto* z = static_cast<const format_impression*>(mm_ptr(c, d));
            EXPECT_EQ(z->papier_l, defaut.papier_l) << k.quoi;
            EXPECT_EQ(z->marge_g, defaut.marge_g) << k.quoi;
            print_liberer(c, d);
        }
        // The encoded block is a plain counted block, released by its reference count, whereas
        // settings go through print_liberer(). The pointer o reads into the block, so it must not
        // be used after this.
        mm_decr_refc(c, bloc);
        print_liberer(c, f);
    });
    EXPECT_TRUE(r.corps_execute);
}
