/* The build compiles the fixture meta-model with metac and embeds it with
** rescomp into this very test; the repository library loads it from there. */
#include "tools/metac/metac_modele.h"

#include "platform/base/edc.h"
#include "platform/base/endian.h"
#include "platform/base/res.h"
#include "repository/store/meta_image.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

contexte_module* ctx() { static contexte_module* c = edc_init(0, nullptr); return c; }

TEST(MetacRessources, TheProgramLoadsTheImageItCarries)
{
    std::vector<mc_source> s;
    for (const char* nom : {"donnees.meta", "ecrans.meta"}) {
        std::ifstream f(std::string(std::getenv("QOR_TEST_FIXTURES")) + "/metamodel/" + nom);
        std::ostringstream t;
        t << f.rdbuf();
        s.push_back({nom, t.str()});
    }
    mc_modele m;
    mc_image attendu;
    mc_erreurs err;
    ASSERT_TRUE(mc_lire_sources(s, m, err) && mc_ecrire_image(m, false, attendu, err));
    for (int r = 0; r < META_NB_RESSOURCES; ++r) {
        const res_entree* e = res_trouver(ctx(), nullptr, META_TYPE_RESSOURCE, META_ID_IMAGE + r);
        ASSERT_NE(e, nullptr) << META_ID_IMAGE + r;
        const uint8_t* o = static_cast<const uint8_t*>(e->octets);
        EXPECT_EQ(std::vector<uint8_t>(o, o + e->taille), attendu.res[r]) << "resource " << META_ID_IMAGE + r;
    }

    meta_modele* mm = meta_image_charger(ctx(), meta_source_module, ctx(), META_ID_IMAGE);
    meta_image_verrouiller(ctx(), mm, nullptr, 0);
    EXPECT_EQ(mm->permute, !hote_big_endian());
    meta_plage<meta_proc> procs = meta_records<meta_proc>(mm);
    ASSERT_EQ(procs.nb, 19u);
    EXPECT_STREQ(procs[0].nom, "bool_to_str");
    EXPECT_STREQ(procs[17].nom, "rattn_file_filegrp_srv7(zoq)");
    EXPECT_EQ(procs[0].proc, nullptr);
    meta_image_liberer(ctx(), mm);
}

} // namespace
