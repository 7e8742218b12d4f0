/*
** What the physical concepts answer the screens: the pages a file shows by
** its category, the part pages of tablespaces and configurations, the
** character check of sequence numbers, a table's partition count, and the
** SQL Server file page whose fields follow the file's category and the
** "Unlimited" check box, headless and on Qt.
*/
#include "tests/modeller/screens/physique/physique_test.h"

#include "../../../platform/base/gui/png_lu.h"
#include "modeller/screens/physique/physique.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

using namespace phy_essai;

// The name is written without a check, so `c` must be a concept that has a "nom" attribute, as
// those used in this file do.
ii creer(const modele& m, const char* c)
{
    static int numero = 0;
    ii o{};
    transaction([&] {
        bdut_add(base(), &o, comp(c));
        lier(o, attr(c, "le_repres_velq"), m.schema);
        ecrire_texte(o, attr(c, "nom"), ("N" + std::to_string(++numero)).c_str());
    });
    return o;
}

// Puts a question to a concept's dispatch function as the screens do: four words, the first the
// code and the second the address of the page. Only the resource number of the page is filled in,
// and the page lives on the stack, so the address is good for the length of the call and no
// longer.
int demander(comp_dispatch f, const ii* occ, intptr_t code, uint32_t page)
{
    meta_page p{};
    p.no_ressource = page;
    intptr_t m[4] = {code, reinterpret_cast<intptr_t>(&p), 0, 0};
    return f(occ, m);
}

}  // namespace

// An answer of 0 keeps the page and 1 withholds it. A log file is thus refused both pages, while a
// data file loses the tablespace page only once it belongs to a database. The same page asked for
// a menu is kept in every row.
TEST(PhysiqueObjets, PagesOfAFileFollowItsCategory)
{
    qor_run r = qor_lancer({}, [] {
        modele m = nouveau();
        cible(m, 11);
        ii db = creer(m, "database");
        // The last two fields are the answers expected for pages 11659 and 11721, in that order. A
        // category of -1 means that none is written.
        struct cas {
            const char* quoi;
            int64_t categorie;
            bool data;
            int segments, tablespaces;
        } const table_cas[] = {
            {"no category yet", -1, false, 0, 0},
            {"a data file", 0, false, 0, 0},
            {"a data file of a database", 0, true, 0, 1},
            {"a log file", 1, false, 1, 1},
            {"a mixed file", 2, true, 0, 1},
        };
        for (const cas& k : table_cas) {
            SCOPED_TRACE(k.quoi);
            ii f = creer(m, "file");
            // The category and the link are set together, before the first question, because the
            // answers are worked out from the state of the file.
            transaction([&] {
                if (k.categorie >= 0) poser(f, "file", "categorie", uint32_t(k.categorie));
                if (k.data) lier(f, attr("file", "le_database_data"), db);
            });
            EXPECT_EQ(demander(&zoq_obj_file, &f, COMP_PAGE, 11659), k.segments);
            EXPECT_EQ(demander(&zoq_obj_file, &f, COMP_PAGE, 11721), k.tablespaces);
            EXPECT_EQ(demander(&zoq_obj_file, &f, COMP_PAGE_MENU, 11721), 0) << "every page is in the menus";
        }

        ii ts = creer(m, "tablespace");
        // Each row names the handler, the code and the page, as the answer depends on all three:
        // page 11820 is kept by the tablespace handler and refused by the configuration handler in
        // menus, which keeps it again for COMP_PAGE.
        struct menu {
            comp_dispatch f;
            intptr_t code;
            uint32_t page;
            int attendu;
        } const menus[] = {
            {&zoq_obj_tablespace, COMP_PAGE, 11811, 1}, {&zoq_obj_tablespace, COMP_PAGE, 11820, 0},
            {&zoq_obj_tablespace, COMP_PAGE_MENU, 11811, 1}, {&zoq_obj_tablespace, COMP_PAGE_MENU, 11820, 0},
            {&obj_config_handler, COMP_PAGE_MENU, 11811, 0}, {&obj_config_handler, COMP_PAGE_MENU, 11820, 1},
            {&obj_config_handler, COMP_PAGE, 11820, 0},
        };
        for (const menu& k : menus) {
            SCOPED_TRACE(k.page);
            // The same tablespace is passed to both handlers, the configuration one included, so
            // the differences between the rows come from the handler, the code and the page.
            EXPECT_EQ(demander(k.f, &ts, k.code, k.page), k.attendu);
        }
    });
    EXPECT_EQ(r.statut, 0);
}

TEST(PhysiqueObjets, SequenceNumbersTakeDigitsAndMinus)
{
    struct cas {
        const char* car;
        int accepte;
    } const table_cas[] = {{"0", 1}, {"9", 1}, {"-", 1}, {"+", 0}, {"a", 0}, {" ", 0}, {".", 0}, {"", 0}};
    // Both sides are reduced to zero or non-zero, so the check holds for whatever non-zero value
    // means accepted. The minus sign passes but the plus sign does not, and an empty string is
    // refused.
    for (const cas& k : table_cas) EXPECT_EQ(seq_ora_valid_num(nullptr, k.car) != 0, k.accepte != 0) << k.car;
}

TEST(PhysiqueObjets, ATablesPartitionCountFollowsItsPartitions)
{
    qor_run r = qor_lancer({}, [] {
        modele m = nouveau();
        ii t = table(m, "T");
        // The count is a calculated attribute, so it is looked up by name among the calculated
        // ones. The null check must come first, since both the lambda and the last check use the
        // result.
        const meta_attr_calc* a = bd_pmattr_calc_from_nom_tf(ctx(), comp("table"), "fora_nb_parts", bd_tool_filter(ctx()));
        ASSERT_NE(a, nullptr);
        // Asks for the value afresh on each call, so the checks below see the count follow the
        // partitions.
        auto compte = [&] {
            bd_valeur v{};
            calc_consulter(base(), &t, a, &v);
            uint32_t n = 0;
            // The copy is bounded by both sizes, so it neither overruns `n` nor reads past the
            // value. A type shorter than four bytes leaves the other bytes of `n` at 0.
            std::memcpy(&n, bd_val(&v), std::min<size_t>(sizeof n, v.type->longueur));
            return n;
        };
        EXPECT_EQ(compte(), 0u);
        // The partitions are created without an owner and linked in the next step, so the count
        // goes from 0 to 2 through the links and to 1 through the destruction.
        ii p1 = creer(m, "part"), p2 = creer(m, "part");
        transaction([&] {
            lier(p1, attr("part", "le_table"), t);
            lier(p2, attr("part", "le_table"), t);
        });
        EXPECT_EQ(compte(), 2u);
        transaction([&] { bdut_detruire(base(), &p1); });
        EXPECT_EQ(compte(), 1u);
        EXPECT_EQ(calc_get_info(ctx(), a) & 1u, 1u) << "the count cannot be written";
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

namespace {

/* The SQL Server file page of a new file, opened on its screen. */
struct page_fichier {
    // Both handles stay 0 when the page can't be opened. A test must check `f` before using it.
    hmem h = 0;
    fenetre f = 0;
    ii fichier{};
    explicit page_fichier(const modele& m, bool journal)
    {
        fichier = creer(m, "file");
        // The category is written before the screen opens, so the page is built from a file that
        // is already a log file.
        if (journal) transaction([&] { poser(fichier, "file", "categorie", 1); });
        const meta_page* p = page_trouver(ecran_ecran_defaut(comp("file")), 11664);
        // An ASSERT macro returns from its function with a value expression that a constructor
        // can't have, so the failure is recorded with EXPECT and the constructor leaves by itself
        // on the next line.
        EXPECT_NE(p, nullptr);
        if (!p) return;
        h = ouvrir(fichier, "file", p);
        f = ecran_page_fenetre(h, p);
    }
    ~page_fichier()
    {
        // The object owns its screen and releases it here; the file occurrence stays in the model.
        if (h) ecran_liberer(h);
    }
};

}  // namespace

TEST(PhysiqueObjets, TheSqlServerFilePageFollowsCategoryAndUnlimited)
{
    qor_run r = qor_lancer({}, [] {
        modele m = nouveau();
        cible(m, 54);
        {
            // The block ends the life of this page before the log file's page is opened below.
            page_fichier libre(m, false);
            ASSERT_NE(libre.f, 0u);
            fen_evt e;
            e.w[0] = 1002;
            // The enabled state of the fields is read only after this event has been sent to the
            // page, here as for the log file below.
            fm_send(libre.f, &e);
            EXPECT_TRUE(dlg_est_actif_item(libre.f, 6)) << "a file of no database takes a filegroup";
            EXPECT_TRUE(dlg_est_actif_item(libre.f, 11));
            // The box drives items 11 and 12 in both directions: ticking it disables them, and
            // unticking it must bring them back, not just leave them as they were.
            simul_cocher(libre.f, 15, 1);
            EXPECT_FALSE(dlg_est_actif_item(libre.f, 11)) << "unlimited growth has no maximum size";
            EXPECT_FALSE(dlg_est_actif_item(libre.f, 12));
            simul_cocher(libre.f, 15, 0);
            EXPECT_TRUE(dlg_est_actif_item(libre.f, 12));
        }
        page_fichier journal(m, true);
        ASSERT_NE(journal.f, 0u);
        fen_evt e;
        e.w[0] = 1002;
        fm_send(journal.f, &e);
        EXPECT_FALSE(dlg_est_actif_item(journal.f, 6)) << "a log file takes no filegroup";
        EXPECT_FALSE(dlg_est_actif_item(journal.f, 7));
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(PhysiqueObjets, TheSqlServerFilePageShowsAndStoresTheMaximumSize)
{
    qor_run r = qor_lancer({}, [] {
        modele m = nouveau();
        cible(m, 54);
        ii f = creer(m, "file");
        // The values are stored before the page opens, so the first checks cover the way from the
        // model to the fields. The typing that follows covers the way back.
        transaction([&] {
            poser(f, "file", "maxsize", 100);
            poser(f, "file", "maxsize_unit", 1);
        });
        {
            // Each opening sits in its own block, so that the page object is gone before the model
            // is read and the page opened again.
            page_ouverte p(f, "file", 11664);
            ASSERT_NE(p.f, 0u);
            EXPECT_EQ(dlg_libelle(p.f, 11), "100");
            EXPECT_EQ(dlg_libelle(p.f, 12), "1");
            EXPECT_FALSE(dlg_get_porte(p.f, 15)) << "a new file's growth is limited";
            simul_saisir(p.f, 11, "250");
            simul_saisir(p.f, 12, "0");
            // Confirming the page is what carries the typed values to the model; they are read
            // back from there below, not from the fields.
            p.ok();
        }
        EXPECT_EQ(lire_texte(f, attr("file", "maxsize")), "250");
        EXPECT_EQ(lire_texte(f, attr("file", "maxsize_unit")), "0");
        {
            page_ouverte p(f, "file", 11664);
            ASSERT_NE(p.f, 0u);
            simul_cocher(p.f, 15, 1);
            p.ok();
        }
        // Starts as true so that the later check proves something: it passes only if the read has
        // reported a value that is not null.
        bool nul = true;
        EXPECT_EQ(cpt::lire_entier(base(), &f, attr("file", "growth_unlimited"), &nul), 1u);
        EXPECT_FALSE(nul);
        // The third opening shows that the state comes from the model: the box was ticked on a
        // page that no longer exists, and the 250 typed on the first one is still there.
        page_ouverte p(f, "file", 11664);
        ASSERT_NE(p.f, 0u);
        EXPECT_TRUE(dlg_get_porte(p.f, 15));
        EXPECT_FALSE(dlg_est_actif_item(p.f, 11)) << "an unlimited file opens without its maximum size";
        EXPECT_FALSE(dlg_est_actif_item(p.f, 12));
        EXPECT_EQ(dlg_libelle(p.f, 11), "250") << "the size is kept, only disabled";
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(PhysiqueQt, TheSqlServerFilePageIsDrawn)
{
    // The variable is set before the run starts because the backend is checked at the top of its
    // body. It is removed after the run, so that the tests that follow don't inherit it.
    setenv("QOR_GUI", "qt", 1);
    qor_run r = qor_lancer({}, [] {
        ASSERT_STREQ(gui_backend(), "qt");
        modele m = nouveau();
        cible(m, 54);
        {
            page_fichier p(m, false);
            ASSERT_NE(p.f, 0u);
            ASSERT_EQ(gui_capturer(p.f, "page_fichier.png"), 1);
            png_lu im;
            ASSERT_TRUE(png_lire("page_fichier.png", im));
            /* The check box and the buttons are drawn where the template puts them. */
            for (int32_t id : {15, 7, 1, 2}) {
                rect ir{};
                dlg_get_item_rect(p.f, id, &ir);
                int n = 0;
                // The loops count the pixels that are not white within the item's rectangle, cut
                // to the bounds of the image. A rectangle from -2 to 10 is read from 0 to 9. An
                // item that is empty or wholly outside the image counts 0 and fails the check.
                for (int y = std::max(0, ir.y1); y < std::min(im.h, ir.y2); ++y)
                    for (int x = std::max(0, ir.x1); x < std::min(im.l, ir.x2); ++x) n += !im.blanc(x, y);
                EXPECT_GT(n, 0) << "item " << id;
            }
        }
        /* A model shown in a diagram window asks whether to save it as the desktop closes. */
        gui_repondre_alerte(REP_NON);
        fen_evt e;
        e.w[0] = EV_FERMER;
        fm_poster(appli()->bureau, e);
    });
    unsetenv("QOR_GUI");
    EXPECT_EQ(r.statut, 0);
}
