/*
 * Opens nested scopes, lets them allocate memory, a vector and a report file, then aborts and
 * checks that nothing they held survives. An inner scope that ends well hands its holdings to the
 * outer one, so the outer abort still releases them. A second, smaller pass checks the opposite
 * case, where a scope ended well leaves its block alive for the caller to release.
 */
#include "platform/base/edc.h"
#include "platform/base/mm.h"
#include "platform/base/tr.h"
#include "platform/base/vec.h"

#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

contexte_module* ctx() { static contexte_module* c = edc_init(0, nullptr); return c; }

TEST(Transaction, AbortReleasesWhatTheScopeHoldsAndEndKeepsIt)
{
    fs::path d = fs::current_path() / "tr_abandon";
    fs::remove_all(d);
    fs::create_directories(d);
    std::ofstream(d / "report.txt") << "previous";
    std::vector<int> profondeurs;
    tr_set_observateur([&](int p) { profondeurs.push_back(p); });
    // Counted before any scope opens, so equality after the abort shows that the blocks allocated
    // inside are gone.
    size_t blocs = mm_nb_blocs();

    tr_debutt(ctx(), 0, 0);
    hmem garde = tr_mem_allouer(ctx(), tag4("MTHD"), 32000, 1);
    tr_debutt(ctx());
    hmem interne = tr_mem_allouer(ctx(), tag4("SYNC"), 36, 0);
    hmem ensemble = 0;
    tr_vec_allouer(ctx(), &ensemble, 3, 36, 455, 56);
    hmem libere = tr_mem_allouer(ctx(), tag4("SYNC"), 36, 0);
    tr_mem_liberer(ctx(), libere);
    hmem deja = tr_mem_allouer(ctx(), tag4("SYNC"), 8, 0);
    mm_decr_refc(ctx(), deja);  /* released by its owner behind the scope's back */
    es_flux rapport{};
    ASSERT_EQ(tr_es_ouvrir(ctx(), nullptr, &rapport, ES_FICHIER, 12289 & ~ES_F_DEMANDER, (d / "report.txt").c_str(),
                           "Save"),
              0);
    es_ecrire_str(ctx(), &rapport, "half a report");
    tr_fin(ctx());  /* the inner scope's holdings pass to the outer one */
    EXPECT_TRUE(mm_est_valide(interne));
    tr_abort(ctx());

    EXPECT_FALSE(mm_est_valide(garde));
    EXPECT_FALSE(mm_est_valide(interne));
    EXPECT_FALSE(mm_est_valide(ensemble));
    EXPECT_EQ(mm_nb_blocs(), blocs) << "the vector's rows went with it";
    EXPECT_FALSE(es_est_ouvert(&rapport));
    std::ifstream in(d / "report.txt");
    std::string lu((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(lu, "previous") << "an abandoned report does not replace the file";
    // One entry means only report.txt remains, with no working file left beside it.
    EXPECT_EQ(size_t(std::distance(fs::directory_iterator(d), fs::directory_iterator())), 1u);
    EXPECT_EQ(profondeurs, (std::vector<int>{1, 2, 1, 0}));
    EXPECT_EQ(tr_profondeur(ctx()), 0);

    /* Ended well, the scope leaves its memory to its owner. */
    tr_debutt(ctx());
    hmem reste = tr_mem_allouer(ctx(), tag4("DICO"), 16, 1);
    tr_fin(ctx());
    tr_abort(ctx());  /* no scope open: nothing */
    EXPECT_TRUE(mm_est_valide(reste));
    mm_decr_refc(ctx(), reste);
    // The observer holds a reference to the local vector profondeurs, so it has to be removed
    // before the test returns.
    tr_set_observateur(nullptr);
}

} // namespace
