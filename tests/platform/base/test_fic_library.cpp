/*
 * Loads two plug-ins and checks that each answers with its own entry points, file name and
 * file-type resources. The first test follows the handles from loading through symbol lookup and
 * resource reading to unloading, which comes last because the reads need the modules open. The
 * second drives the failures: the raising loader and the non-raising sys_load_library must both
 * leave the entry slot null. The tests share one context, created on first use.
 */
#include "platform/base/edc.h"
#include "platform/base/erreur.h"
#include "platform/base/fic.h"
#include "platform/base/fic_lib.h"
#include "platform/base/mm.h"

#include <gtest/gtest.h>
#include <string>

namespace {

contexte_module* ctx() { static contexte_module* c = edc_init(0, nullptr); return c; }

using fonction_nom = const char* (*)();

TEST(Bibliotheque, PluginsWithTheSameEntryNamesEachAnswerForThemselves)
{
    const char* noms[] = {"greffon_nom", "greffon_appel"};
    void* a_entrees[2];
    void* b_entrees[2];
    /* Names written the design's way: backslash and ".dll". */
    void* a = fic_load_library(ctx(), "greffons\\greffon_a.dll", noms, a_entrees, 2);
    hmem ou = 0;
    void* b = fic_load_library(ctx(), "greffons/greffon_b.so", noms, b_entrees, 2, &ou);
    EXPECT_STREQ(reinterpret_cast<fonction_nom>(a_entrees[0])(), "A");
    EXPECT_STREQ(reinterpret_cast<fonction_nom>(b_entrees[0])(), "B");
    EXPECT_STREQ(reinterpret_cast<fonction_nom>(b_entrees[1])(), "B") << "B's own call must not reach A";
    EXPECT_NE(std::string(fic_nom(ctx(), ou)).find("greffons/greffon_b.so"), std::string::npos);
    EXPECT_EQ(fic_get_proc_address(ctx(), b, "greffon_nom"), b_entrees[0]);
    EXPECT_EQ(fic_get_proc_address(ctx(), b, "absent"), nullptr);
    // The load hands the file name over as a memory handle in its last argument; it is released
    // here, once fic_nom has read it.
    mm_decr_refc(ctx(), ou);

    /* The handle is also the plug-in's module for its resources: its file types. */
    fic_attr* types = fic_charger_attr2(ctx(), a, 21122);
    ASSERT_EQ(types->types.size(), 2u);
    EXPECT_EQ(types->types[1].type, "QRIP");
    EXPECT_EQ(types->types[1].createur, "CDMR");
    EXPECT_EQ(types->types[1].extensions, "RPI");
    EXPECT_EQ(types->types[1].description, "VQ Propagation Files");
    fic_liberer_attr(ctx(), types);
    types = fic_charger_attr2(ctx(), a, 1803);
    ASSERT_EQ(types->types.size(), 1u);
    EXPECT_EQ(types->types[0].extensions, "so");
    EXPECT_EQ(types->types[0].description, "Library Files");
    fic_liberer_attr(ctx(), types);
    types = fic_charger_attr2(ctx(), b, 1803);
    EXPECT_TRUE(types->types.empty()) << "a module without the list";
    fic_liberer_attr(ctx(), types);

    fic_unload_library(ctx(), a);
    fic_unload_library(ctx(), b);
    // Written out instead of EXPECT_THROW because the error code matters too; ADD_FAILURE is
    // reached only when the unload returns normally.
    try {
        fic_unload_library(ctx(), b);
        ADD_FAILURE() << "a second unload must be caught";
    } catch (const erreur_qor& e) {
        EXPECT_EQ(e.code, ERR_HANDLE);
    }
}

TEST(Bibliotheque, MissingLibraryOrEntryRaisesWithTheLibraryName)
{
    struct { const char* nom; const char* entree; } cases[] = {
        {"qor_absent.dll", "target_alloc_vars"},
        {"greffons/greffon_a.so", "target_alloc_vars"},
    };
    for (auto& c : cases) {
        // Starts non-null, so the check after the catch shows that the loader cleared the slot
        // even though it raised.
        void* e = reinterpret_cast<void*>(1);
        try {
            fic_load_library(ctx(), c.nom, &c.entree, &e, 1);
            ADD_FAILURE() << c.nom << " loaded";
        } catch (const erreur_qor& err) {
            EXPECT_EQ(err.code, ERR_LIBRAIRIE);
            EXPECT_EQ(err.a, c.nom);
            EXPECT_FALSE(err.b.empty());
        }
        EXPECT_EQ(e, nullptr);
    }
    /* The client-library form never raises: the driver is simply missing. */
    const char* odbc[] = {"libqor_absent_odbc.so.2", "SQLAllocEnv"};
    void* entree = reinterpret_cast<void*>(1);
    // The array holds the library name followed by the entry names, and the count covers the
    // entries alone: two strings, count 1.
    EXPECT_EQ(sys_load_library(ctx(), odbc, 1, &entree), nullptr);
    EXPECT_EQ(entree, nullptr);
    EXPECT_EQ(erreur_profondeur(ctx()), 0);
}

} // namespace
