/* Calculated attributes: the request record each operation hands to the
** program's procedure, and the reads and writes that reach them. */
#include "occ_test.h"

namespace {

// Puts two procedures behind calculated attributes of the concept "table" and calls them through
// both the calc_ functions and the general bdut_ ones. The procedure montre copies each request
// into g_vue and each written value into g_ecrit, so the test can see what the latest call handed
// over. Its answers differ by operation, which lets a result tell which branch ran.
calc_requete g_vue{};
bd_valeur g_ecrit{};

/* A table is shown when its name is set; writing sets its name's length. */
uint32_t montre(calc_requete* r)
{
    // Copied before anything is answered, so g_vue.argument keeps the incoming value, not the 77
    // set below.
    g_vue = *r;
    switch (r->requete) {
    case CALC_INFO:
        r->argument = 77;
        return 1;
    case CALC_LIRE: {
        // The answer follows the stored data: 0 while the name is null, 1 once it has a text.
        uint32_t oui = bdut_is_null(r->base, r->occurrence, bd_pmattr_from_nom_tf(r->ctx, "table", "nom", 3)) ? 0 : 1;
        std::memcpy(bd_val(r->valeur), &oui, 4);
        r->valeur->flags &= ~BD_VAL_NUL;
        return 5;
    }
    case CALC_ECRIRE:
        // The value itself is copied, because the pointer belongs to the caller's request.
        g_ecrit = *r->valeur;
        return 6;
    default:
        // The answer depends on the argument, so 41 passed to calc_trig must come back as 42.
        return uint32_t(r->argument) + 1;
    }
}

/* Answers nothing at all. */
uint32_t muet(calc_requete*) { return 0; }

struct Calcules : OccTest {
    void SetUp() override
    {
        // Both names are registered before the base setup runs, so the procedures are already
        // known to it.
        meta_callbacks_enregistrer("zoq_table_fmontre_calc", reinterpret_cast<meta_procedure>(&montre));
        meta_callbacks_enregistrer("zoq_table_falias_asdb_calc", reinterpret_cast<meta_procedure>(&muet));
        OccTest::SetUp();
    }
    meta_attr_calc* calc(const char* nom) { return bd_pmattr_calc_from_nom_tf(ctx(), comp("table"), nom, 3); }
};

TEST_F(Calcules, EachOperationIsOneRequestToTheProcedure)
{
    meta_attr_calc* fmontre = calc("fmontre");
    ASSERT_NE(fmontre, nullptr);
    EXPECT_EQ(calc_get_info(ctx(), fmontre), 77u);
    EXPECT_EQ(g_vue.base, nullptr);
    EXPECT_EQ(calc_get_info(ctx(), calc("falias_asdb")), 0u) << "a procedure that answers nothing: 0";

    ii t = nouveau("table");
    bd_valeur v{};
    EXPECT_EQ(calc_consulter(base, &t, fmontre, &v), 5u);
    EXPECT_EQ(v.type, fmontre->pmtype);
    EXPECT_EQ(g_vue.requete, uint32_t(CALC_LIRE));
    EXPECT_EQ(g_vue.base, base);
    EXPECT_EQ(g_vue.occurrence, &t);
    EXPECT_EQ(g_vue.attribut, fmontre);
    // Confirms that the name is still unset, which is why the next read must give 0; the same read
    // gives 1 after "X" is written.
    EXPECT_EQ(lire_mot(t, "table", "nom") == ~0u, true);
    bd_valeur w{};
    bdut_consulter(base, &t, fmontre, &w);
    uint32_t m;
    std::memcpy(&m, bd_val(&w), 4);
    EXPECT_EQ(m, 0u) << "read through bdut_consulter";
    ecrire_texte(t, "table", "nom", "X");
    bdut_consulter(base, &t, fmontre, &w);
    std::memcpy(&m, bd_val(&w), 4);
    EXPECT_EQ(m, 1u);

    bd_valeur e{};
    uint32_t un = 1;
    std::memcpy(bd_val(&e), &un, 4);
    bdut_modifier(base, &t, fmontre, &e);
    EXPECT_EQ(g_vue.requete, uint32_t(CALC_ECRIRE));
    EXPECT_EQ(std::memcmp(bd_val(&g_ecrit), &un, 4), 0);

    EXPECT_EQ(calc_trig(ctx(), fmontre, 41), 42u);
    EXPECT_EQ(g_vue.requete, uint32_t(CALC_ENREGISTRER));

    bd_valeur x{};
    x.type = nullptr;
    EXPECT_EQ(calc_consulter(base, &t, calc("falias_asdb"), &x), 0u);
    EXPECT_EQ(x.type, calc("falias_asdb")->pmtype) << "typed even when the procedure leaves it";
}

} // namespace
