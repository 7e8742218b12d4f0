/*
** The row of a reverse run: values stored and appended, long values in
** blocks of their own kept while the record stays the same, the cap on a
** value's length.
*/
#include "platform/base/edc.h"
#include "platform/base/erreur.h"
#include "platform/base/mm.h"
#include "repository/api/rev.h"

#include <gtest/gtest.h>

#include <string>

namespace {

contexte_module* ctx() { static contexte_module* c = edc_init(0, nullptr); return c; }

std::string valeur(const rev_ligne& l, int32_t champ)
{
    size_t n = 0;
    const char* v = rev_ligne_valeur(ctx(), &l, champ, &n);
    EXPECT_EQ(v[n], '\0') << "values end with a zero";
    return std::string(v, n);
}

void poser(rev_ligne& l, int32_t champ, const std::string& v, bool ajouter = false)
{
    rev_ligne_poser(ctx(), &l, champ, v.data(), v.size(), ajouter);
}

TEST(RevLigne, ValuesStoredAppendedAndCleared)
{
    size_t avant = mm_nb_blocs();
    rev_ligne l;
    rev_ligne_vider(ctx(), &l, 0, 3);
    EXPECT_EQ(valeur(l, 0), "");
    poser(l, 0, "customer");
    poser(l, 1, "ab", true);
    poser(l, 1, "cd", true);
    poser(l, 2, "first");
    poser(l, 2, "second");
    EXPECT_EQ(valeur(l, 0), "customer");
    EXPECT_EQ(valeur(l, 1), "abcd");
    EXPECT_EQ(valeur(l, 2), "second") << "stored again, not appended";
    std::string longue(5000, 'x');
    poser(l, 0, longue);
    EXPECT_EQ(valeur(l, 0), longue);
    EXPECT_THROW(rev_ligne_valeur(ctx(), &l, 3), erreur_qor);

    /* The same record again: empty values, the separate blocks kept for reuse. */
    size_t blocs = mm_nb_blocs();
    rev_ligne_vider(ctx(), &l, 0, 3);
    EXPECT_EQ(valeur(l, 0), "");
    EXPECT_EQ(valeur(l, 1), "");
    EXPECT_EQ(mm_nb_blocs(), blocs);
    poser(l, 1, "z", true);
    EXPECT_EQ(valeur(l, 1), "z");

    /* Another record: the separate blocks go. */
    rev_ligne_vider(ctx(), &l, 1, 2);
    EXPECT_EQ(mm_nb_blocs(), avant + 1);
    EXPECT_EQ(l.enreg, 1);
    rev_ligne_liberer(ctx(), &l);
    EXPECT_EQ(mm_nb_blocs(), avant);
    EXPECT_EQ(l.enreg, -1);
}

TEST(RevLigne, AValueStopsAtItsCap)
{
    rev_ligne l;
    rev_ligne_vider(ctx(), &l, 0, 2);
    poser(l, 0, std::string(40000, 'a'));
    EXPECT_EQ(valeur(l, 0).size(), REV_VALEUR_MAX);
    poser(l, 1, std::string(30000, 'b'), true);
    poser(l, 1, std::string(5000, 'c'), true);
    std::string v = valeur(l, 1);
    EXPECT_EQ(v.size(), REV_VALEUR_MAX);
    EXPECT_EQ(v.substr(29998, 4), "bbcc");
    poser(l, 1, "more", true);
    EXPECT_EQ(valeur(l, 1).size(), REV_VALEUR_MAX) << "what goes beyond is dropped";
    rev_ligne_liberer(ctx(), &l);
    /* Many short values grow the row's block. */
    rev_ligne_vider(ctx(), &l, 0, 2);
    for (int i = 0; i < 2000; i++)
        poser(l, i % 2, "value " + std::to_string(i));
    EXPECT_EQ(valeur(l, 0), "value 1998");
    EXPECT_EQ(valeur(l, 1), "value 1999");
    EXPECT_GT(l.capacite, 20000u);
    /* Read where the block is now, not where it was before it grew. */
    const char* bloc = static_cast<const char*>(mm_ptr(ctx(), l.tampon));
    const char* lu = rev_ligne_valeur(ctx(), &l, 1);
    EXPECT_TRUE(lu >= bloc && lu < bloc + l.capacite) << "a value read from the row's current block";
    rev_ligne_liberer(ctx(), &l);
}

} // namespace
