/* The loaded image as the conversion callback sees it: walks over types,
** concepts, attributes and records, renumbering, records of a concept the
** meta-model no longer has. */
#include "image_test.h"

#include <functional>

namespace {

using rappel = std::function<int32_t(uint32_t, const meta_type*, const meta_type*, bd_valeur*)>;
// Bridges the loader's plain function pointer to a lambda with captures. The data pointer must be
// the address of a rappel, not of a bare lambda, because the cast trusts that type; the tests
// therefore declare r as rappel and keep it alive across charger.
int32_t appeler(uint32_t requete, void* donnees, const meta_type* t, const meta_type* tc, bd_valeur* v)
{
    return (*static_cast<rappel*>(donnees))(requete, t, tc, v);
}

struct Bdls : ImageTest {};

TEST_F(Bdls, WalksOverTheDictionaryAndTheRecordBuffers)
{
    octets image = sauver(base, projet);
    /* Columns under a number the meta-model does not have. */
    poser32(image, comp_de(image, comp("colonne")->numero).position, 9999);
    uint32_t types = 0, comps = 0, tampon = 0, recs = 0, crees = 0;
    rappel r = [&](uint32_t requete, const meta_type*, const meta_type*, bd_valeur*) -> int32_t {
        // The walks run at this request only. If it never came, the counters would stay at zero
        // and the check for 6 records would fail.
        if (requete != BD_CVT_FIN) return 0;
        bdls_enum e;
        bdls_type* t = nullptr;
        bdls_enum_type_debut(ctx(), &e, &t);
        while (bdls_enum_type_suivant(ctx(), &e)) ++types;
        // A finished walk stays finished: one more call still answers 0.
        EXPECT_EQ(bdls_enum_type_suivant(ctx(), &e), 0u);
        bdls_comp* c = nullptr;
        bdls_enum_comp_debut(ctx(), &e, &c);
        while (bdls_enum_comp_suivant(ctx(), &e)) ++comps;
        bdls_attr* a = nullptr;
        bdls_enum_attr_debut(ctx(), &e, bdls_comp_from_pmcomp(ctx(), comp("table")), &a, BDLS_SEL_TAMPON);
        while (bdls_enum_attr_suivant(ctx(), &e)) ++tampon;

        bdls_comp* col = bdls_comp_from_numero(ctx(), 9999);
        EXPECT_EQ(col->pmcomp, nullptr);
        EXPECT_TRUE(col->flags & BDLS_COMP_NON_CREE);
        bdls_enreg* rec = nullptr;
        bdls_enum_rec_debut(ctx(), &e, col, &rec);
        while (bdls_enum_rec_suivant(ctx(), &e)) {
            ++recs;
            ii x{};
            // Adds the call's result, so a single occurrence made would leave crees above 0 after
            // the load.
            crees += bdls_ii_from_rec(ctx(), &x, rec);
            EXPECT_TRUE(ii_est_nul(&x));
        }
        return 0;
    };
    bd_base* b = nouvelle_base();
    charger(b, image, &appeler, &r);
    // The expected counts are read from the image itself, so they follow the meta-model when it
    // grows.
    EXPECT_EQ(types, lire16(image, P_T));
    EXPECT_EQ(comps, lire16(image, P_C));
    EXPECT_EQ(tampon, 0u) << "no attribute of the tables changed type";
    EXPECT_EQ(recs, 6u) << "the columns' records, read into buffers";
    EXPECT_EQ(crees, 0u) << "no occurrence made of them";
    // The same lookup succeeded inside the callback; once charger has returned it raises.
    EXPECT_EQ(code_leve([&] { bdls_comp_from_numero(ctx(), 9999); }), ERR_PRECONDITION) << "only during a load";
}

TEST_F(Bdls, RenumberingTakesTheFirstEntryOfANumber)
{
    octets image = sauver(base, projet);
    auto avant = vidage(base, projet);
    // Both numbers are taken before the image is altered, since afterwards its two entries read
    // 9876 alike.
    uint32_t schema_no = comp("repres_velq")->numero, user_no = comp("user")->numero;
    poser32(image, comp_de(image, schema_no).position, 9876);
    poser32(image, comp_de(image, user_no).position, 9876);
    rappel r = [&](uint32_t requete, const meta_type*, const meta_type*, bd_valeur*) -> int32_t {
        if (requete != BD_CVT_DICTIONNAIRE) return 0;
        /* Schemas come before users in the dictionary, as in the concept table. */
        bdls_comp_changer_numero(ctx(), 9876, schema_no);
        // The first call moved the schema entry off 9876, so the users' entry is now the first one
        // left under it. Swapping the two calls would give each concept the other's number.
        bdls_comp_changer_numero(ctx(), 9876, user_no);
        return 0;
    };
    bd_base* b = nouvelle_base();
    charger(b, image, &appeler, &r);
    // Equal dumps show that both concepts got their own records back.
    EXPECT_EQ(vidage(b, projet_de(b)), avant);
}

} // namespace
