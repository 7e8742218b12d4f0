/* The build compiles the fixture meta-model with metac and embeds it with
** rescomp into this very test, with its display labels; the repository
** library loads it from there and orders records by those labels. */
#include "tools/metac/metac_modele.h"

#include "platform/base/edc.h"
#include "platform/base/endian.h"
#include "platform/base/res.h"
#include "repository/store/meta_image.h"
#include "repository/store/meta_image_ordre.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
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

std::vector<std::string> trier(std::vector<meta_attr*> v, int (*cmp)(const void*, const void*, void*))
{
    qsort_r(v.data(), v.size(), sizeof v[0], cmp, ctx());
    std::vector<std::string> noms;
    for (meta_attr* r : v) noms.push_back(std::to_string(r->numero));
    return noms;
}

TEST(MetacRessources, LabelsOrderRecordsWithoutRegardToCase)
{
    meta_modele* mm = meta_image_charger(ctx(), meta_source_module, ctx(), META_ID_IMAGE);
    meta_image_verrouiller(ctx(), mm, nullptr, 0);
    meta_plage<meta_comp> c = meta_records<meta_comp>(mm);
    /* Labels "diagram", "Flow Diagram", "Project", "table" in table order: sorted from
    ** the reverse order, without regard to case (with it, "Flow" would come first). */
    for (auto cmp : {cmp_composantes_langue, sort_pmcomp}) {
        std::vector<meta_comp*> comps{&c[3], &c[2], &c[1], &c[0]};
        qsort_r(comps.data(), comps.size(), sizeof comps[0], cmp, ctx());
        EXPECT_EQ(comps, (std::vector<meta_comp*>{&c[0], &c[1], &c[2], &c[3]}));
    }

    /* Name 1201 (report order 1), project 9001, Table name 9002, and 9003 with no label. */
    std::vector<meta_attr*> attrs;
    for (meta_attr& a : meta_records<meta_attr>(mm)) attrs.push_back(&a);
    EXPECT_EQ(trier(attrs, cmp_attributs_langue), (std::vector<std::string>{"9003", "1201", "9001", "9002"}));
    EXPECT_EQ(trier(attrs, trf_sort_pmattr), (std::vector<std::string>{"9003", "1201", "9001", "9002"}));
    EXPECT_EQ(trier(attrs, rap_sort_pmattr), (std::vector<std::string>{"9003", "9001", "9002", "1201"}))
        << "report order first";
    meta_image_liberer(ctx(), mm);
}

} // namespace
