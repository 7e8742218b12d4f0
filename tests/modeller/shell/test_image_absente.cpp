/* A program that carries no meta-model image: the loader's reason is shown
** once, the program ends with a nonzero status, and what start-up took is
** given back.  (This test carries no resource 1000.) */
#include "qor_test.h"

namespace {

TEST(ImageAbsente, TheReasonIsShownOnceAndTheRunEndsNonZero)
{
    testing::internal::CaptureStderr();
    qor_run r = qor_lancer();
    std::string erreurs = testing::internal::GetCapturedStderr();
    EXPECT_EQ(r.statut, 1);
    size_t n = 0;
    for (size_t p = erreurs.find("meta-model cannot be loaded"); p != std::string::npos;
         p = erreurs.find("meta-model cannot be loaded", p + 1))
        ++n;
    EXPECT_EQ(n, 1u) << erreurs;
    for (const char* e : {"fen_detruire_desktop", "module 0 exit", "bd_exit", "dc_exit", "edc_exit"})
        EXPECT_NE(std::find(r.journal.begin(), r.journal.end(), e), r.journal.end()) << e;
    EXPECT_EQ(std::find(r.journal.begin(), r.journal.end(), std::string("meta_load")), r.journal.end());
    EXPECT_EQ(r.blocs_restants, 0u);
}

}  // namespace
