/*
 * Checks a buffer that rewrites a vector of 32-bit elements while an enumerator is still reading
 * it. Vectors are filled so that each element equals its index, which lets a test work out the
 * expected content from the marks alone. The shared walk creates the buffer, passes it each
 * element with a mark, ends the enumerator and only then flushes. The vector is then read back
 * whole and compared.
 */
#include "base_test.h"

#include "repository/store/db_pbvec.h"

#include <vector>

namespace {

using Tampon = BaseTest;

std::vector<uint32_t> contenu(db_contexte* bd, db_objet v)
{
    std::vector<uint32_t> r(db_vec_get_nb(bd, v));
    // An empty vector skips the read, since data() of an empty std::vector may be null.
    if (!r.empty()) db_vec_lire(bd, v, 0, uint32_t(r.size()), r.data());
    return r;
}

db_objet remplir(db_contexte* bd, uint16_t classe, uint32_t nb)
{
    db_objet v = classe == DBC_PVEC ? db_new(bd, bd->classes[classe], 4, 0, 3) : db_new(bd, bd->classes[classe], 4, 3, 4);
    // Inserts one element at the end and removes none, so element i holds the value i.
    for (uint32_t i = 0; i < nb; ++i) db_vec_splice(bd, v, DB_FIN, 0, &i, 1);
    return v;
}

/* Walks the vector with an enumerator, as the callers do, and hands each
** element over with the mark `marque` gives it; stops after `jusqu_a`. */
template <class F>
void filtrer(db_contexte* bd, db_objet v, uint32_t capacite, F marque, uint32_t jusqu_a = DB_FIN)
{
    db_vec_tampon* t = db_vec_tampon_creer(bd, v, capacite);
    uint32_t e = 0;
    db_objet en = db_vec_enum_depuis(bd, v, &e, 0, 0);
    // The limit is tested before the enumerator advances: with 5, elements 0 to 4 are handed over
    // and element 5 is never fetched.
    for (uint32_t lus = 0; lus < jusqu_a && db_enum_suivant(bd, en); ++lus) {
        uint16_t m = marque(e);
        EXPECT_EQ(db_vec_tampon_ajouter(t, &e, m), m);
    }
    db_enum_fin(bd, en);
    db_vec_tampon_vider(t);
}

TEST_F(Tampon, DroppedElementsLeaveTheVectorInOnePass)
{
    for (uint16_t classe : {DBC_PBVEC, DBC_PVEC}) {
        // 5000 exceeds the 1000 elements; the smaller capacities are exceeded by the 666 kept.
        for (uint32_t capacite : {1u, 7u, 16u, 5000u}) {
            db_objet v = remplir(bd, classe, 1000);
            filtrer(bd, v, capacite, [](uint32_t e) { return uint16_t(e % 3 == 0 ? 2 : 0); });
            std::vector<uint32_t> attendu;
            for (uint32_t i = 0; i < 1000; ++i)
                if (i % 3) attendu.push_back(i);
            EXPECT_EQ(contenu(bd, v), attendu) << "class " << classe << ", capacity " << capacite;
            db_obj_release(bd, v);
        }
    }
}

TEST_F(Tampon, NothingDroppedNothingWritten)
{
    db_objet v = remplir(bd, DBC_PBVEC, 10);
    /* Compaction off: a block that moves now was written. */
    mo_set_compactage(bd->tas, 0);
    void* avant = db_corps(bd, v);
    filtrer(bd, v, 4, [](uint32_t) { return uint16_t(0); });
    EXPECT_EQ(contenu(bd, v).size(), 10u);
    EXPECT_EQ(db_corps(bd, v), avant) << "the block was not touched";
    mo_set_compactage(bd->tas, 1);
    filtrer(bd, v, 4, [](uint32_t) { return uint16_t(0); }, 5);
    EXPECT_EQ(contenu(bd, v).size(), 10u) << "a walk stopped early does not cut an unchanged vector";
    db_obj_release(bd, v);
}

TEST_F(Tampon, AChangedBufferCutsTheVectorWhereTheWalkStopped)
{
    db_objet v = remplir(bd, DBC_PBVEC, 100);
    // Elements 0 to 29 are read and 3 is left out, so 29 remain; 30 to 99 go although the walk
    // never reached them.
    filtrer(bd, v, 8, [](uint32_t e) { return uint16_t(e == 3 ? 1 : 0); }, 30);
    std::vector<uint32_t> attendu;
    for (uint32_t i = 0; i < 30; ++i)
        if (i != 3) attendu.push_back(i);
    EXPECT_EQ(contenu(bd, v), attendu);
    db_obj_release(bd, v);
}

TEST_F(Tampon, ABufferOverAnEmptyVectorAppends)
{
    db_objet v = db_new(bd, bd->classes[DBC_PBVEC], 4, 3, 4);
    db_vec_tampon* t = db_vec_tampon_creer(bd, v, 16);
    std::vector<uint32_t> attendu;
    for (uint32_t i = 0; i < 100; ++i) {
        db_vec_tampon_ajouter(t, &i, 0);
        attendu.push_back(i);
    }
    // 100 is no multiple of 16, so the last elements depend on this flush.
    db_vec_tampon_vider(t);
    EXPECT_EQ(contenu(bd, v), attendu);
    db_obj_release(bd, v);
}

} // namespace
