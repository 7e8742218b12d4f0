/* The binding of the program's meta-model to the engine classes of a new
** repository database: engine numbers, length limits, and the record the
** database's contexts reach. */
#include "repository/api/bd.h"
#include "repository/store/data_base.h"
#include "repository/store/meta_lier.h"
#include "repository/store/meta_module.h"

#include "platform/base/edc.h"
#include "platform/base/mm.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

contexte_module* ctx() { static contexte_module* c = edc_init(0, nullptr); return c; }

struct Liaison : ::testing::Test {
    void SetUp() override
    {
        blocs = mm_nb_blocs();
        bd_init(ctx(), nullptr);
        bd_tool_filter_set(ctx(), 3);
        mm = meta_load(ctx(), META_ID_IMAGE, meta_callbacks, nullptr);
        base = data_base_creer(ctx(), nullptr, 0, nullptr);
        ASSERT_NE(base, nullptr);
        lien = base->lien;
        ASSERT_NE(lien, nullptr);
    }
    void TearDown() override
    {
        bd_exit(ctx());
        EXPECT_EQ(mm_nb_blocs(), blocs);
    }
    size_t blocs = 0;
    meta_modele* mm = nullptr;
    bd_base* base = nullptr;
    meta_lien* lien = nullptr;
};

TEST_F(Liaison, ConceptsAttributesAndCollectionsAreNumberedInTableOrder)
{
    EXPECT_EQ(meta_lien_de(base->racine), lien);
    uint32_t n = 0;
    for (meta_comp& c : meta_records<meta_comp>(mm)) {
        if (c.tool_filter) {
            EXPECT_EQ(c.idb_class, n++) << c.nom;
        }
    }
    EXPECT_EQ(lien->nb_classes, n);
    n = 0;
    for (meta_attr& a : meta_records<meta_attr>(mm)) {
        if (!a.tool_filter) continue;
        EXPECT_EQ(a.idb_slot, n++) << a.nom;
        EXPECT_FALSE(a.flags & 0x8000);
    }
    for (meta_coll& c : meta_records<meta_coll>(mm)) EXPECT_EQ(c.idb_slot, n++);
    EXPECT_EQ(lien->nb_slots, n);
}

TEST_F(Liaison, DefaultLengthLimitsByType)
{
    struct cas {
        const char* type;
        uint32_t min, max, min_court, max_court;
    } cas_[] = {
        {"CHAINE", 1, 240, 1, 100}, {"IDENT", 1, 240, 1, 100},   {"NOCASE", 1, 240, 1, 0},
        {"TEXTE", 1, 32767, 1, 0},  {"HIMAGE", 1, 2097151, 1, 0}, {"UINT", 0, 0, 0, 0},
    };
    for (const cas& c : cas_) {
        meta_type* t = bd_pmtype_from_nom(ctx(), c.type);
        ASSERT_NE(t, nullptr) << c.type;
        const meta_limite& l = meta_lien_limite(lien, t->define, false);
        const meta_limite& k = meta_lien_limite(lien, t->define, true);
        EXPECT_EQ(l.minimum, c.min) << c.type;
        EXPECT_EQ(l.maximum, c.max) << c.type;
        EXPECT_EQ(k.minimum, c.min_court) << c.type;
        EXPECT_EQ(k.maximum, c.max_court) << c.type;
    }
    EXPECT_EQ(meta_lien_limite(lien, 0, false).maximum, 0u);
    EXPECT_EQ(meta_lien_limite(lien, 99, false).maximum, 0u);
}

TEST(TableCaracteres, CodesAbove127MapToThemselvesThenAZero)
{
    uint8_t t[129];
    std::memset(t, 0xAA, sizeof t);
    bd_cvt_table_init(t);
    for (int c = 128; c < 256; ++c) EXPECT_EQ(t[c - 128], c);
    EXPECT_EQ(t[128], 0);
}

} // namespace
