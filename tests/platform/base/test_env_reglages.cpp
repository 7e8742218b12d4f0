/*
** The environment's presentation words: they start clear, keep what the
** layer that knows sets, and a plug-in's context reads the program's.
*/
#include "platform/base/edc.h"
#include "platform/base/env_reglages.h"

#include <gtest/gtest.h>

namespace {

contexte_module* ctx() { static contexte_module* c = edc_init(0, nullptr); return c; }

TEST(EnvReglages, WordsStartClearAndEveryContextReadsWhatWasSet)
{
    EXPECT_EQ(get_titre_mode(ctx()), 0);
    EXPECT_EQ(env_option_depot(ctx()), 0u);
    EXPECT_EQ(env_mode_depot(ctx()), 0u);
    contexte_module greffon = edc_contexte_module(ctx(), nullptr);
    set_titre_mode(ctx(), 1);
    env_option_depot_poser(ctx(), 1);
    // Set through the plug-in's context and read through the program's below, so sharing is
    // checked both ways.
    env_mode_depot_poser(&greffon, 1);
    EXPECT_EQ(get_titre_mode(&greffon), 1);
    EXPECT_EQ(env_option_depot(&greffon), 1u);
    EXPECT_EQ(env_mode_depot(ctx()), 1u);
    // Put back to 0 because the context is static and the words are expected to start clear.
    set_titre_mode(ctx(), 0);
    env_option_depot_poser(ctx(), 0);
    env_mode_depot_poser(ctx(), 0);
}

TEST(EnvReglages, AProgramWithoutVersionInformationHasNoName)
{
    // Filled beforehand so that an empty result proves the call wrote to it.
    char t[16] = "x";
    EXPECT_EQ(sys_get_app_info(ctx(), SYS_INFO_NOM, t, sizeof t), 0);
    EXPECT_STREQ(t, "");
    EXPECT_EQ(sys_get_app_info(ctx(), -1, t, sizeof t), 0);
    // With no buffer and size 0 the call must still return 0.
    EXPECT_EQ(sys_get_app_info(ctx(), 0, nullptr, 0), 0);
}

}  // namespace
