#include "platform/base/edc.h"
#include "platform/base/erreur.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

contexte_module* ctx() { static contexte_module* c = edc_init(0, nullptr); return c; }

TEST(ErreurCadre, NestedFramesReleaseInReverseOrderAndReraiseReachesOuter)
{
    std::vector<std::string> trace;
    int32_t vu_exterieur = 0;
    try {
        erreur_cadre exterieur(ctx());
        a_la_sortie r1([&] { trace.push_back("outer resource"); });
        try {
            erreur_cadre interieur(ctx());
            a_la_sortie r2([&] { trace.push_back("inner resource 1"); });
            a_la_sortie r3([&] { trace.push_back("inner resource 2"); });
            EXPECT_EQ(erreur_profondeur(ctx()), 2);
            raise_erreur_avec_msg(ctx(), 272);
        } catch (const erreur_qor& e) {
            trace.push_back("inner catch");
            EXPECT_EQ(erreur_profondeur(ctx()), 1) << "the inner frame is popped before its owner's policy";
            raise_erreur_avec_msg(ctx(), e.code);
        }
    } catch (const erreur_qor& e) {
        vu_exterieur = e.code;
        EXPECT_EQ(erreur_profondeur(ctx()), 0);
    }
    EXPECT_EQ(vu_exterieur, 272);
    EXPECT_EQ(erreur_code_courant(ctx()), 272);
    std::vector<std::string> attendu{"inner resource 2", "inner resource 1", "inner catch", "outer resource"};
    EXPECT_EQ(trace, attendu);
}

TEST(ErreurCadre, CancelledCodeIsNeverShown)
{
    std::vector<int32_t> montres;
    erreur_set_rapporteur([&](contexte_module*, int32_t code, const char*, const char*) { montres.push_back(code); });
    erreur_rapporter(ctx(), ERR_ANNULE);
    erreur_rapporter(ctx(), 1027);
    erreur_set_rapporteur(nullptr);
    EXPECT_EQ(montres, std::vector<int32_t>{1027});
}

TEST(ErreurCadre, SavedWordIsPutBackByAnOwnerThatGoesOn)
{
    ctx()->env->erreur.saved = 7;
    try {
        erreur_cadre c(ctx());
        ctx()->env->erreur.saved = 99;
        raise_erreur_avec_msg(ctx(), 300);
    } catch (const erreur_qor&) {
    }
    EXPECT_EQ(ctx()->env->erreur.saved, 99u);
    {
        erreur_cadre c(ctx());
        ctx()->env->erreur.saved = 42;
        c.remettre();
    }
    EXPECT_EQ(ctx()->env->erreur.saved, 99u);
}

TEST(ErrPrint, TraceGoesToTheInstalledSink)
{
    std::string sortie;
    err_set_sortie([&](const char* t) { sortie += t; });
    err_print(ctx(), "Error %d in DB_%s\n", 3, "RAM");
    err_set_sortie(nullptr);
    EXPECT_EQ(sortie, "Error 3 in DB_RAM\n");
}

} // namespace
