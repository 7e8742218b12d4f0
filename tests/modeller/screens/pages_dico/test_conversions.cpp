/*
** Display conversions of category attributes: each value's text, a
** representation of the "other" kind without the family marker, and nothing
** for a null value.
*/
#include "pages_dico_test.h"

using namespace pd;

namespace {

using conversion = void (*)(char*, const ii*, const void*, const bd_valeur*);

// A negative `n` stands for a null value: only the null flag is set and no bytes are written. Any
// other `n` is narrowed to 32 bits and stored as a UINT value.
std::string convertir(conversion f, int64_t n)
{
    bd_valeur v{};
    v.type = bd_pmtype_from_nom(et::ctx(), "UINT");
    if (n < 0) v.flags = BD_VAL_NUL;
    else {
        uint32_t x = uint32_t(n);
        // The copy is bounded by both the local integer and the type's own length, so neither side
        // is overrun.
        std::memcpy(bd_val(&v), &x, std::min<size_t>(sizeof x, v.type->longueur));
    }
    // The buffer starts with a text no case expects, so a conversion that writes nothing fails
    // instead of passing for an empty result.
    char t[STR_TAILLE_VALEUR + 16] = "unchanged";
    f(t, nullptr, nullptr, &v);
    return t;
}

}  // namespace

TEST(Conversions, EachValueGivesItsTextAndANullValueNothing)
{
    qor_run r = qor_lancer({}, [] {
        const int64_t autre = et::comp("autre_repres")->numero;
        struct cas {
            conversion f;
            int64_t valeur;
            const char* attendu;
        };
        // The representation cases are relative to the number of `autre_repres`: that number
        // itself gives an empty text, the next one gives "VQ".
        for (cas c : {cas{&cat_rep_to_str, autre, ""}, cas{&cat_rep_to_str, autre + 1, "VQ"},
                      cas{&type_rep_to_str, autre + 1, "VQ "}, cas{&type_rep_to_str, -1, ""},
                      cas{&categ_struc_to_str, 0, "Data Structures"}, cas{&categ_struc_to_str, 1, "Component Characteristics"},
                      cas{&cat_comp_to_str_l, 1, "VQ"}, cas{&cat_comp_to_str_l, 0, ""}, cas{&cat_comp_to_str_p, 1, "VQ "},
                      cas{&n_cat_to_str_itc, 2, "Data Structure"}, cas{&n_cat_to_str_itc, 1, "Common Item"},
                      cas{&n_cat_to_ss_don, 2, "Substructure Name"}, cas{&n_cat_to_ss_don, 1, "Data Element Name"},
                      cas{&n_cat_to_ss_don, -1, ""}}) {
            EXPECT_EQ(convertir(c.f, c.valeur), c.attendu) << c.valeur;
        }
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}
