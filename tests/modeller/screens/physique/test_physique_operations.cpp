/*
** The operations of the physical screens, run phase 1 by phase 1 on an
** open screen: devices detached from a database on the data or the log
** side, device-segment associations deleted.  The schema has no target
** family of the file rules, so that only the operation speaks.
*/
#include "tests/modeller/screens/physique/physique_test.h"

#include "modeller/screens/ecran_int.h"
#include "modeller/screens/physique/physique_int.h"

#include <algorithm>
#include <cstring>

namespace {

using namespace phy_essai;
using operation = int (*)(ecran_donnees*, fen_evt*, const void*, int);

ii creer(const modele& m, const char* c)
{
    // Numbers run on across calls, so the names differ from one case of a table to the next
    // although the cases share a schema.
    static int numero = 0;
    ii o{};
    transaction([&] {
        bdut_add(base(), &o, comp(c));
        lier(o, attr(c, "le_repres_velq"), m.schema);
        if (const meta_attr* nom = attr(c, "nom")) ecrire_texte(o, nom, ("N" + std::to_string(++numero)).c_str());
    });
    return o;
}

// Puts the file on the tablespace through an association occurrence, and returns it so that a test
// can open a screen on the association itself.
ii placer(const modele& m, const ii& f, const ii& ts)
{
    ii a{};
    transaction([&] {
        bdut_add(base(), &a, comp("file_tabspace"));
        lier(a, attr("file_tabspace", "le_repres_velq"), m.schema);
        lier(a, attr("file_tabspace", "le_file"), f);
        lier(a, attr("file_tabspace", "le_tablespace"), ts);
    });
    return a;
}

/* Phase 1 of the operation on the screen of `occ`, its primary table as
** the table, or an element of it over `lien`. */
void phase1(const char* nom, const ii& occ, const char* c, const char* lien)
{
    // The operation is found by its name in the callback table and cast, so the compiler can't
    // check the signature: a name given here must belong to a function of the type above.
    auto op = reinterpret_cast<operation>(meta_callbacks_chercher(nom));
    // A failed ASSERT leaves this function only. The calling test goes on and compares a file that
    // the operation has not touched.
    ASSERT_NE(op, nullptr) << nom;
    hmem h = ouvrir(occ, c);
    ASSERT_NE(h, 0u);
    {
        // The inner block gives up the hold on the screen before the screen is released below.
        ecran_tenu s(h);
        const meta_table* t = primaire(s->ecran);
        // The element stands for the link seen from the primary table. It is local, which is
        // enough because the operation runs within this call. With no link name the table itself
        // is passed, and the operation then concerns the occurrence of the screen.
        meta_element e{};
        e.pmtable = const_cast<meta_table*>(t);
        if (lien) e.pmattr = const_cast<meta_attr*>(attr(c, lien));
        // The event is null and the last argument selects phase 1. The transaction is opened here,
        // around the operation.
        transaction([&] { op(s.get(), nullptr, lien ? static_cast<const void*>(&e) : t, 1); });
    }
    ecran_liberer(h);
}

}  // namespace

// The outcome depends on the category and on whether a segment uses the device. From the data
// side, 0 becomes null when no segment uses the device but stays 0 when one does; 2 becomes 1
// without a segment and stays 2 with one. Detaching a device of category 0 from the log side
// changes nothing. The SQL Server operation clears the category even for a placed file.
TEST(PhysiqueOperations, DevicesDetachedFromTheDataOrTheLogSide)
{
    qor_run r = qor_lancer({}, [] {
        modele m = nouveau();
        ii db = creer(m, "database");
        ii ts = creer(m, "tablespace");
        // `lien` serves three times: it is the link set beforehand, the one the operation is run
        // on, and the one read afterwards. `apres` is -1 where the category must end up null.
        struct cas {
            const char* quoi;
            const char* operation;
            const char* lien;
            int64_t avant;
            bool place;
            int64_t apres;
            bool lie_apres;
        } const table_cas[] = {
            {"data device", "detach_n_df_db_syb", "le_database_data", 0, false, -1, false},
            {"data device of a segment", "detach_n_df_db_syb", "le_database_data", 0, true, 0, false},
            {"data-and-log device", "detach_n_df_db_syb", "le_database_data", 2, false, 1, true},
            {"data-and-log device of a segment", "detach_n_df_db_syb", "le_database_data", 2, true, 2, true},
            {"log device", "detach_n_lf_db_syb", "le_database_log", 1, false, -1, false},
            {"data-and-log device from its log side", "detach_n_lf_db_syb", "le_database_log", 2, false, 0, false},
            {"data device from the log side", "detach_n_lf_db_syb", "le_database_log", 0, false, 0, true},
            {"SQL Server file", "detach_n_df_lf_db_srv7", "le_database_data", 2, true, -1, false},
        };
        for (const cas& k : table_cas) {
            SCOPED_TRACE(k.quoi);
            ii f = creer(m, "file");
            transaction([&] {
                poser(f, "file", "categorie", uint32_t(k.avant));
                lier(f, attr("file", k.lien), db);
            });
            // The placement comes after the category and the link, and before the operation, which
            // has to find the device in its final state.
            if (k.place) placer(m, f, ts);
            phase1(k.operation, f, "file", k.lien);
            EXPECT_EQ(categorie(f), k.apres);
            EXPECT_EQ(lie(f, "file", k.lien), k.lie_apres);
        }
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(PhysiqueOperations, DeletingTheLastSegmentOfAFreeDataDeviceClearsItsCategory)
{
    qor_run r = qor_lancer({}, [] {
        modele m = nouveau();
        ii db = creer(m, "database");
        ii ts1 = creer(m, "tablespace"), ts2 = creer(m, "tablespace");
        // The three rows change one condition at a time. The category is cleared when the deleted
        // association was the last one and no database holds the file; a second segment or a
        // database link is enough to keep 0.
        struct cas {
            const char* quoi;
            bool deux, base;
            int64_t apres;
        } const table_cas[] = {
            {"last segment", false, false, -1},
            {"another segment left", true, false, 0},
            {"a device of a database", false, true, 0},
        };
        for (const cas& k : table_cas) {
            SCOPED_TRACE(k.quoi);
            ii f = creer(m, "file");
            transaction([&] {
                poser(f, "file", "categorie", 0);
                if (k.base) lier(f, attr("file", "le_database_data"), db);
            });
            ii a = placer(m, f, ts1);
            if (k.deux) placer(m, f, ts2);
            // No link name is given, so the operation receives the primary table of the
            // association's own screen and deletes that association, not the file.
            phase1("detruire_file_tabspace_syb", a, "file_tabspace", nullptr);
            EXPECT_FALSE(cpt::existe(base(), &a)) << "the association is deleted";
            EXPECT_EQ(categorie(f), k.apres);
        }
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

// Two parts that use the same mode numbers: which files are offered for attachment, then what a
// file becomes once attached. The second part does not ask whether the file would have been
// offered.
TEST(PhysiqueOperations, FilesOfferedAndTheirCategoryOnceAttachedToADatabase)
{
    qor_run r = qor_lancer({}, [] {
        modele m = nouveau();
        ii db = creer(m, "database"), autre = creer(m, "database");
        ii ts = creer(m, "tablespace");
        const meta_attr* data = attr("file", "le_database_data");
        const meta_attr* log = attr("file", "le_database_log");
        /* Candidates: by mode and category, the link still free. */
        struct offre {
            const char* quoi;
            int mode;
            int64_t cat;
            bool place, lie;
            bool offert;
        } const offres[] = {
            {"mode 0: free file", 0, -1, false, false, true},
            {"mode 0: data file of no segment", 0, 0, false, false, true},
            {"mode 0: data file of a segment", 0, 0, true, false, false},
            {"mode 0: log file", 0, 1, false, false, false},
            {"mode 1: log file", 1, 1, false, false, true},
            {"mode 1: data file", 1, 0, false, false, false},
            {"mode 2: any device", 2, 1, true, false, true},
            {"mode 2: already attached", 2, 0, false, true, false},
            {"mode 4: data file", 4, 0, false, false, false},
            {"mode 4: free file", 4, -1, false, false, true},
        };
        for (const offre& k : offres) {
            SCOPED_TRACE(k.quoi);
            ii f = creer(m, "file");
            transaction([&] {
                if (k.cat >= 0) poser(f, "file", "categorie", uint32_t(k.cat));
                // The file is attached to another database than the one used below. Being taken at
                // all is what rules it out.
                if (k.lie) lier(f, data, autre);
            });
            if (k.place) placer(m, f, ts);
            // The link examined is the data one in every row, mode 1 included, so these rows say
            // nothing about a log link already in use.
            EXPECT_EQ(phy::candidat_est(base(), &f, k.mode, data), k.offert);
        }

        /* Categories once attached. */
        struct attache {
            const char* quoi;
            int mode;
            int64_t avant, apres;
            bool data_apres;
        } const attaches[] = {
            {"Oracle data file", 0, -1, 0, true},
            {"Sybase data device that was a log device", 2, 1, 2, true},
            {"Sybase data device", 2, -1, 0, true},
            {"Sybase log device that was a data device", 3, 0, 2, true},
            {"Sybase log device", 3, -1, 1, false},
            {"SQL Server log file", 5, -1, 1, false},
        };
        for (const attache& k : attaches) {
            SCOPED_TRACE(k.quoi);
            ii f = creer(m, "file");
            // Even modes attach by the data link and odd ones by the log link, and the link passed
            // must agree with the mode.
            const meta_attr* lien = (k.mode == 0 || k.mode == 2 || k.mode == 4) ? data : log;
            transaction([&] {
                if (k.avant >= 0) poser(f, "file", "categorie", uint32_t(k.avant));
            });
            // The category is settled in an earlier transaction, because the result is worked out
            // from it.
            transaction([&] { phy::fichier_base_rattacher(base(), &f, lien, &db, k.mode); });
            EXPECT_EQ(categorie(f), k.apres);
            // The file had no link before the call. In the mode 3 row that starts from category 0,
            // the log link is the one passed and yet the data link must be set afterwards, so
            // attaching can fill both sides.
            EXPECT_EQ(lie(f, "file", "le_database_data"), k.data_apres);
        }
    });
    EXPECT_EQ(r.statut, 0);
}
