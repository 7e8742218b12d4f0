/*
 * Exercises the vector, enumerator and wait-object calls of a database layer through a shared
 * fixture that supplies the context `bd`. The vector tests build a vector, change it by splice,
 * sort or search, then compare its elements, block size and header with worked-out values. The
 * enumerator tests hand a walk the address of a local cell, step it until it reports the end, and
 * close it with `db_enum_fin`, which also takes it off the current transaction. Calls that must be
 * refused are checked by the code they raise, 32768 plus the error constant. The last test records
 * which commands a wait object sends to its callback.
 */
#include "base_test.h"

#include <vector>

namespace {

using Vecteurs = BaseTest;

// Fits vectors of 4-byte elements only, because the buffer reserves one `uint32_t` per element. An
// empty vector skips the read and gives an empty result.
std::vector<uint32_t> contenu(db_contexte* bd, db_objet v)
{
    std::vector<uint32_t> r(db_vec_get_nb(bd, v));
    if (!r.empty()) db_vec_lire(bd, v, 0, uint32_t(r.size()), r.data());
    return r;
}

// Elements are 4 bytes wide and the growth mask is 3, so capacity moves in steps of 4. The values
// are appended in one splice at `DB_FIN`. The caller owns the returned object and releases it.
db_objet remplir(BaseTest& t, std::vector<uint32_t> valeurs, uint16_t classe = DBC_PVEC)
{
    db_objet v = t.pvec(4, 3, classe);
    db_vec_splice(t.bd, v, DB_FIN, 0, valeurs.data(), uint32_t(valeurs.size()));
    return v;
}

// Copying the bytes puts no alignment demand on the pointer handed to the comparator.
uint32_t lire(const void* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// Compares instead of subtracting: with unsigned values 1 - 2 wraps to a large number and would
// lose the sign.
int cmp_u32(const void* a, const void* b, db_tri_arg*)
{
    uint32_t x = lire(a), y = lire(b);
    return x < y ? -1 : x > y;
}

TEST_F(Vecteurs, SpliceAtTheEdges)
{
    using V = std::vector<uint32_t>;
    // `DB_FIN` as a start means the end of the vector, and as a removal count it means everything
    // from the start onwards. With `nul` set the buffer is null, but the count still comes from
    // `donnes`.
    struct { const char* cas; uint32_t debut, enlever; V donnes; bool nul; V attendu; } cas[] = {
        {"append with start at the end", DB_FIN, 0, {9}, false, {1, 2, 3, 4, 9}},
        {"insert in front", 0, 0, {8, 9}, false, {8, 9, 1, 2, 3, 4}},
        {"replace as many as inserted", 1, 2, {7, 7}, false, {1, 7, 7, 4}},
        {"remove the middle", 1, 2, {}, false, {1, 4}},
        {"remove up to the end", 2, DB_FIN, {}, false, {1, 2}},
        {"remove all", 0, DB_FIN, {}, false, {}},
        {"grow by more than removed", 3, 1, {5, 6, 7}, false, {1, 2, 3, 5, 6, 7}},
        {"null buffer inserts zeroes", 2, 0, {0, 0}, true, {1, 2, 0, 0, 3, 4}},
        {"nothing at the end", DB_FIN, 0, {}, false, {1, 2, 3, 4}},
    };
    for (auto& c : cas) {
        db_objet v = remplir(*this, {1, 2, 3, 4});
        // The return value is the number of bytes inserted, not the new size: replacing two
        // elements by two gives 8, and a pure removal gives 0.
        uint32_t octets = db_vec_splice(bd, v, c.debut, c.enlever, c.nul ? nullptr : c.donnes.data(), uint32_t(c.donnes.size()));
        EXPECT_EQ(octets, 4 * c.donnes.size()) << c.cas;
        EXPECT_EQ(contenu(bd, v), c.attendu) << c.cas;
        uint32_t h = db_brut<db_corps_pvec>(bd, v)->flags;
        // The header takes 4 bytes and the count is rounded up to a multiple of 4. Six elements
        // give (6 + 3) & ~3 = 8 slots, so 4 + 32 = 36 bytes; an emptied vector shrinks to the
        // 4-byte header.
        EXPECT_EQ(mo_taille(bd->tas, v), 4 + 4 * ((db_vec_nb_h(h) + 3) & ~3u)) << c.cas << ": block is body + capacity";
        db_obj_release(bd, v);
    }
    db_objet v = remplir(*this, {1, 2, 3});
    // With three elements, start 4 lies past the end, and start 2 with count 2 reaches 4, also
    // past it. An explicit count that is too large is refused, not cut short as `DB_FIN` would be.
    EXPECT_EQ(code_leve([&] { db_vec_splice(bd, v, 4, 0, nullptr, 1); }), 32768 + DB_ERR_INDEX);
    EXPECT_EQ(code_leve([&] { db_vec_splice(bd, v, 2, 2, nullptr, 0); }), 32768 + DB_ERR_INDEX);
    EXPECT_EQ(code_leve([&] { db_vec_lire(bd, v, 2, 2, nullptr); }), 32768 + DB_ERR_INDEX);
    EXPECT_EQ(contenu(bd, v), (std::vector<uint32_t>{1, 2, 3}));
    db_obj_release(bd, v);
}

TEST_F(Vecteurs, GrowthMaskDecidesWhenTheBlockMoves)
{
    // Mask 3 gives (5 + 3) & ~3 = 8 slots.
    db_objet v = remplir(*this, {1, 2, 3, 4, 5});
    EXPECT_EQ(mo_taille(bd->tas, v), 4u + 8 * 4) << "5 elements take a block for 8";
    void* avant = db_corps(bd, v);
    uint32_t trois[3] = {6, 7, 8};
    db_vec_splice(bd, v, DB_FIN, 0, trois, 3);
    EXPECT_EQ(db_corps(bd, v), avant) << "up to 8 the block stays";
    uint32_t neuf = 9;
    // The ninth element exceeds the 8 slots, so capacity becomes (9 + 3) & ~3 = 12. The address in
    // `avant` must not be relied on after this.
    db_vec_splice(bd, v, DB_FIN, 0, &neuf, 1);
    EXPECT_EQ(mo_taille(bd->tas, v), 4u + 12 * 4);
    EXPECT_EQ(contenu(bd, v), (std::vector<uint32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9}));

    /* A mask that is not 2^k - 1 is taken as the next one that is. */
    db_objet w = db_new(bd, classe(DBC_PVEC), 2, 0, 5);
    // 5 is binary 101, so the next value with all low bits set is 111, or 7.
    EXPECT_EQ(db_vec_masque_h(db_brut<db_corps_pvec>(bd, w)->flags), 7u);
    // Reinitialising drops the nine elements, sets a new element size of 2 and cuts the block back
    // to its header.
    db_pvec_reinit(bd, v, 2, 1);
    EXPECT_EQ(db_vec_get_nb(bd, v), 0u);
    EXPECT_EQ(db_vec_get_taille_elem(bd, v), 2u);
    EXPECT_EQ(mo_taille(bd->tas, v), 4u);
    db_obj_release(bd, v);
    db_obj_release(bd, w);
}

TEST_F(Vecteurs, CountLimitRaisesInsteadOfWrapping)
{
    // One-byte elements let the count limit be reached with a small block; mask 511 rounds 8191 up
    // to 8192 slots.
    db_objet v = db_new(bd, classe(DBC_PVEC), 1, 0, 511);
    std::vector<uint8_t> octets(DB_VEC_NB_MAX, 0xAB);
    db_vec_splice(bd, v, 0, 0, octets.data(), DB_VEC_NB_MAX);
    EXPECT_EQ(db_vec_get_nb(bd, v), 8191u);
    uint8_t x = 1;
    EXPECT_EQ(code_leve([&] { db_vec_splice(bd, v, DB_FIN, 0, &x, 1); }), 32768 + DB_ERR_VEC_PLEIN);
    // The limit applies to the resulting count: 8191 - 1 + 2 = 8192 is one too many, even though
    // an element is removed.
    EXPECT_EQ(code_leve([&] { db_vec_splice(bd, v, 0, 1, octets.data(), 2); }), 32768 + DB_ERR_VEC_PLEIN);
    EXPECT_EQ(db_vec_get_nb(bd, v), 8191u) << "a refused splice changes nothing";
    db_vec_splice(bd, v, 0, 1, &x, 1);   /* replacing stays within the limit */
    db_vec_lire(bd, v, 0, 1, &x);
    EXPECT_EQ(x, 1);
    EXPECT_EQ(code_leve([&] { db_new(bd, classe(DBC_PVEC), 1024, 0, 3); }), 32768 + DB_ERR_VEC_PLEIN)
        << "elements of 1024 bytes do not fit the header";
    db_obj_release(bd, v);
}

TEST_F(Vecteurs, SortAndFindWithTheSortedTwin)
{
    db_objet v = remplir(*this, {40, 10, 30, 20, 30});
    db_vec_sort(bd, v, cmp_u32, nullptr);
    EXPECT_EQ(contenu(bd, v), (std::vector<uint32_t>{10, 20, 30, 30, 40}));

    uint32_t cle = 30, i = 0;
    // Without a comparator the key is matched by its bytes, and the first of the two equal
    // elements, at index 2, is reported.
    EXPECT_EQ(db_vec_find(bd, v, &cle, nullptr, nullptr, &i), 1) << "bytewise linear find";
    EXPECT_EQ(i, 2u);
    cle = 25;
    i = 0;
    EXPECT_EQ(db_vec_find(bd, v, &cle, cmp_u32, nullptr, &i), 0);
    EXPECT_EQ(i, DB_FIN) << "a plain vector has no insertion point";

    // The vector keeps its elements and only changes class. They were sorted above, and the
    // insertion points expected below depend on that order.
    db_vec_changer_classe(bd, v);
    EXPECT_EQ(db_obj_classe(bd, v), classe(DBC_PSVEC));
    // A missing key yields the index where it would go: 25 fits between 20 and 30, at 2, and 99
    // goes after the last, at 5, the element count. For 30, present at 2 and 3, the lower index is
    // returned.
    struct { uint32_t cle; uint16_t trouve; uint32_t index; } cas[] = {
        {5, 0, 0}, {10, 1, 0}, {25, 0, 2}, {30, 1, 2}, {40, 1, 4}, {99, 0, 5},
    };
    for (auto& c : cas) {
        i = 0;
        EXPECT_EQ(db_vec_find(bd, v, &c.cle, cmp_u32, nullptr, &i), c.trouve) << c.cle;
        EXPECT_EQ(i, c.index) << c.cle << ": first equal element or insertion point";
    }
    // `cle` is still 25, whose insertion point in the whole vector is 2; starting at 3 raises the
    // answer to 3.
    i = 3;
    EXPECT_EQ(db_vec_find(bd, v, &cle, cmp_u32, nullptr, &i), 0);
    EXPECT_EQ(i, 3u) << "a search from an index stays at or after it";

    db_objet vide = pvec(4, 3, DBC_PSVEC);
    i = 0;
    EXPECT_EQ(db_vec_find(bd, vide, &cle, cmp_u32, nullptr, &i), 0);
    EXPECT_EQ(i, 0u);

    cle = 30;
    // One matching element is removed per call, so one of the two 30s stays. The missing 31
    // returns 0 and leaves the vector as it was.
    EXPECT_EQ(db_vec_find_remove(bd, v, &cle, cmp_u32, nullptr), 1);
    cle = 31;
    EXPECT_EQ(db_vec_find_remove(bd, v, &cle, cmp_u32, nullptr), 0);
    EXPECT_EQ(contenu(bd, v), (std::vector<uint32_t>{10, 20, 30, 40}));
    db_obj_release(bd, v);
    db_obj_release(bd, vide);
}

TEST_F(Vecteurs, PrintsClassAndHeader)
{
    db_objet v = db_new(bd, classe(DBC_PVEC), 2, 0, 7);
    uint16_t trois[3] = {1, 2, 3};
    db_vec_splice(bd, v, 0, 0, trois, 3);
    // N is the element count, W the element size and P the growth mask, the last two as passed to
    // `db_new`.
    EXPECT_EQ(texte(v), "<PVEC>(N=3 W=2 P=7)");
    db_obj_release(bd, v);
}

using Enumerateurs = BaseTest;

// Each successful step writes the current element into `cellule`, so that variable must outlive
// the walk and be wide enough for an element. The final state is read before `db_enum_fin`, since
// the walk cannot be queried once it is closed.
std::vector<uint32_t> parcourir(db_contexte* bd, db_objet v, uint32_t flags = 0)
{
    uint32_t cellule = 0;
    std::vector<uint32_t> vus;
    db_objet e = db_vec_enum_depuis(bd, v, &cellule, 0, flags);
    while (db_enum_suivant(bd, e)) vus.push_back(cellule);
    EXPECT_EQ(db_enum_etat(bd, e) & DB_ENUM_ETAT, uint32_t(DB_ENUM_FINI));
    db_enum_fin(bd, e);
    return vus;
}

TEST_F(Enumerateurs, VectorWalksBothWays)
{
    db_objet v = remplir(*this, {});
    EXPECT_EQ(parcourir(bd, v), std::vector<uint32_t>{}) << "an empty vector ends at once";
    uint32_t trois[3] = {5, 6, 7};
    db_vec_splice(bd, v, 0, 0, trois, 3);
    EXPECT_EQ(parcourir(bd, v), (std::vector<uint32_t>{5, 6, 7}));
    EXPECT_EQ(parcourir(bd, v, DB_ENUM_ARRIERE), (std::vector<uint32_t>{7, 6, 5}));

    uint32_t cellule = 0;
    // Start index 1 does not shorten this backwards walk: it still begins at the last position, 2.
    // The forward walk below does honour the index and delivers 6 first.
    db_objet e = db_vec_enum_depuis(bd, v, &cellule, 1, DB_ENUM_ARRIERE);
    std::vector<uint32_t> positions;
    while (db_enum_suivant(bd, e)) positions.push_back(db_enum_position(bd, e));
    EXPECT_EQ(positions, (std::vector<uint32_t>{2, 1, 0}));
    db_enum_fin(bd, e);

    e = db_vec_enum_depuis(bd, v, &cellule, 1, 0);
    ASSERT_TRUE(db_enum_suivant(bd, e));
    EXPECT_EQ(cellule, 6u) << "from an index";
    db_enum_fin(bd, e);
    db_obj_release(bd, v);
}

TEST_F(Enumerateurs, AVectorEmptiedOrMovedDuringTheWalkEndsCleanly)
{
    db_objet v = remplir(*this, {1, 2, 3, 4});
    uint32_t cellule = 0;
    db_objet e = db_vec_enum_depuis(bd, v, &cellule, 0, 0);
    ASSERT_TRUE(db_enum_suivant(bd, e));
    // The walk has delivered element 0 when the vector is emptied beneath it. The next step must
    // compare with the current count, and a further step must still report the end.
    db_vec_splice(bd, v, 0, DB_FIN, nullptr, 0);
    EXPECT_FALSE(db_enum_suivant(bd, e)) << "nothing is read past the new end";
    EXPECT_EQ(db_enum_etat(bd, e) & DB_ENUM_ETAT, uint32_t(DB_ENUM_FINI));
    EXPECT_FALSE(db_enum_suivant(bd, e));
    db_enum_fin(bd, e);

    /* Growing it moves the block: the walk follows it. */
    db_vec_splice(bd, v, 0, 0, nullptr, 2);
    e = db_vec_enum_depuis(bd, v, &cellule, 0, 0);
    ASSERT_TRUE(db_enum_suivant(bd, e));
    std::vector<uint32_t> plus(100, 7);
    db_vec_splice(bd, v, DB_FIN, 0, plus.data(), 100);
    // Starts at 1 because the step before the growth already delivered the first zero. The second
    // step gives the other zero, then come the 100 sevens: 2 + 100 = 102.
    size_t n = 1;
    while (db_enum_suivant(bd, e)) {
        ++n;
        EXPECT_EQ(cellule, n == 2 ? 0u : 7u);
    }
    EXPECT_EQ(n, 102u);
    db_enum_fin(bd, e);

    /* A backwards walk over a vector that shrank resumes at its new end. */
    e = db_vec_enum_depuis(bd, v, &cellule, 0, DB_ENUM_ARRIERE);
    ASSERT_TRUE(db_enum_suivant(bd, e));
    db_vec_splice(bd, v, 1, DB_FIN, nullptr, 0);
    // The first step stood at position 101. Only element 0 is left, so this step lands there and
    // the following one ends the walk.
    ASSERT_TRUE(db_enum_suivant(bd, e));
    EXPECT_EQ(db_enum_position(bd, e), 0u);
    EXPECT_FALSE(db_enum_suivant(bd, e));
    db_enum_fin(bd, e);
    db_obj_release(bd, v);
}

TEST_F(Enumerateurs, SingleValueRingAndDefaults)
{
    db_objet cellule = 0;
    // An object that is not a vector is walked as a single value: the cell receives the object
    // itself once.
    db_objet e = db_vec_enum_depuis(bd, bd->racine, &cellule, 0, 0);
    ASSERT_TRUE(db_enum_suivant(bd, e));
    EXPECT_EQ(cellule, bd->racine);
    EXPECT_FALSE(db_enum_suivant(bd, e));
    EXPECT_FALSE(db_enum_suivant(bd, e));
    uint32_t resultat = 0;
    // Searching an ended walk finds nothing and sets the index to all ones.
    EXPECT_EQ(db_enum_find(bd, e, &cellule, &resultat), 0);
    EXPECT_EQ(resultat, 0xFFFFFFFFu);
    db_enum_fin(bd, e);

    /* Versions A -> B -> C -> A: the walk delivers B, C, A. */
    db_objet vob = classe(DBC_VOB);
    db_objet a = db_new(bd, vob, 0, 0), b = db_new(bd, vob, 0, 0), c = db_new(bd, vob, 0, 0);
    db_brut<db_corps_dob>(bd, a)->hnext_in_vob = b;
    db_brut<db_corps_dob>(bd, b)->hnext_in_vob = c;
    db_brut<db_corps_dob>(bd, c)->hnext_in_vob = a;
    std::vector<db_objet> vus;
    e = db_vec_enum_depuis(bd, a, &cellule, 0, 0);
    while (db_enum_suivant(bd, e)) vus.push_back(cellule);
    db_enum_fin(bd, e);
    EXPECT_EQ(vus, (std::vector<db_objet>{b, c, a}));

    db_brut<db_corps_dob>(bd, a)->hnext_in_vob = a;
    vus.clear();
    e = db_vec_enum_depuis(bd, a, &cellule, 0, 0);
    while (db_enum_suivant(bd, e)) vus.push_back(cellule);
    db_enum_fin(bd, e);
    EXPECT_EQ(vus, std::vector<db_objet>{a}) << "a ring of one delivers it once";
    for (db_objet o : {a, b, c}) mo_free(bd->tas, o);
}

TEST_F(Enumerateurs, OpenWalksHangFromTheCurrentTransactionUntilTheyEnd)
{
    db_objet v = remplir(*this, {1, 2, 3});
    uint32_t c1 = 0, c2 = 0;
    // Reads the list head afresh on each call, so it reflects walks opened or closed since the
    // last one.
    auto tete = [&] { return db_brut<db_corps_trans>(bd, bd->trans_courante)->hnext_enum_in_trans; };
    db_objet e1 = db_vec_enum_depuis(bd, v, &c1, 0, 0);
    db_objet e2 = db_vec_enum_depuis(bd, v, &c2, 0, 0);
    // A new walk is put at the front of the list, so closing `e2` makes `e1` the head again.
    EXPECT_EQ(tete(), e2);
    db_enum_fin(bd, e2);
    EXPECT_EQ(tete(), e1);

    /* The standard skip steps forwards `index` elements. */
    EXPECT_EQ(db_enum_find_indirect(bd, e1, 0, 2), 1);
    EXPECT_EQ(c1, 2u);
    db_enum_fin(bd, e1);
    EXPECT_EQ(tete(), 0u);
    EXPECT_FALSE(mo_est_vivant(bd->tas, e1));

    /* A walk over a versioned vector pins its version until it ends. */
    db_objet desc = db_classe_corps(bd, classe(DBC_DOB))->hvec_descendent;
    db_objet cellule = 0;
    db_objet e = db_vec_enum_depuis(bd, desc, &cellule, 0, 0);
    // `nb_lock` is masked because only the bits in `DB_LOCK_NB` hold the count. It is 1 while the
    // walk is open and must return to 0 after `db_enum_fin`.
    EXPECT_EQ(db_brut<db_corps_dob>(bd, desc)->nb_lock & DB_LOCK_NB, 1);
    std::vector<std::string> noms;
    while (db_enum_suivant(bd, e)) noms.push_back(db_classe_nom(bd, cellule));
    db_enum_fin(bd, e);
    EXPECT_EQ(noms, (std::vector<std::string>{"DVEC", "VOB"}));
    EXPECT_EQ(db_brut<db_corps_dob>(bd, desc)->nb_lock & DB_LOCK_NB, 0);
    db_obj_release(bd, v);
}

TEST_F(Enumerateurs, AnEmptyWalkHoldsNoBlockAndAnswersAsAnEndedOne)
{
    auto tete = [&] { return db_brut<db_corps_trans>(bd, bd->trans_courante)->hnext_enum_in_trans; };
    uint32_t cellule = 7;
    // The handle is non-zero yet names no live heap block, so the enumerator calls have to
    // recognise it before reading a body. The cell keeps its 7 because nothing is ever delivered.
    db_objet e = db_enum_vide(bd, &cellule);
    EXPECT_NE(e, 0u) << "callers tell a walk from no walk";
    EXPECT_FALSE(mo_est_vivant(bd->tas, e));
    EXPECT_EQ(tete(), 0u) << "nothing for an ending transaction to close";
    db_enum_set_ordre(bd, e, 1);
    EXPECT_FALSE(db_enum_suivant(bd, e));
    EXPECT_FALSE(db_enum_suivant(bd, e));
    EXPECT_EQ(cellule, 7u);
    EXPECT_EQ(db_enum_position(bd, e), 0u);
    EXPECT_EQ(db_enum_etat(bd, e), 0u);
    uint32_t resultat = 0;
    EXPECT_EQ(db_enum_find(bd, e, &cellule, &resultat), 0);
    EXPECT_EQ(resultat, 0xFFFFFFFFu);
    EXPECT_EQ(db_enum_find_indirect(bd, e, 0, 0), 1) << "skipping none succeeds, as for any walk";
    EXPECT_EQ(db_enum_find_indirect(bd, e, 0, 2), 0);
    db_enum_fin(bd, e);

    /* A versioned vector with no value walks as empty, and pins nothing. */
    db_objet vide = db_new(bd, classe(DBC_VVEC), 0, 0);
    db_objet v = db_vec_enum_depuis(bd, vide, &cellule, 0, 0);
    EXPECT_FALSE(db_enum_suivant(bd, v));
    db_enum_fin(bd, v);
    EXPECT_EQ(db_brut<db_corps_dob>(bd, vide)->nb_lock & DB_LOCK_NB, 0);
}

// Records what the wait callback receives; `annuler` lets the test choose when polling reports a
// cancel.
struct Journal {
    std::vector<int> commandes;
    bool annuler = false;
};

// The journal travels as the wait object's `arg`. Command and value are packed into one number, so
// 803 is command 8 with value 3; values below 100 keep the two apart. Cancelling is signalled
// through `w->annule`, during command 9 only.
int attente_test(contexte_module*, db_attente* w, int commande, db_arg valeur)
{
    auto* j = reinterpret_cast<Journal*>(w->arg);
    j->commandes.push_back(commande * 100 + int(valeur));
    if (commande == 9 && j->annuler) w->annule = 1;
    return 1;
}

TEST_F(Enumerateurs, WaitObjectsStepPollAndEnd)
{
    // Must outlive the wait object, because the release still calls the callback, which writes
    // here.
    Journal j;
    db_objet w = db_wait_creer(bd, attente_test, db_arg(&j));
    db_wait_pas(bd, w, 3);
    // The callback returns 1 here too, so the 0 shows that the poll result comes from `annule` and
    // not from the return value.
    EXPECT_EQ(db_wait_tester(bd, w), 0);
    j.annuler = true;
    EXPECT_EQ(db_wait_tester(bd, w), 1) << "the cancel indicator read after polling";
    db_wait_phase_fin(bd, w);
    db_obj_release(bd, w);
    // In order: the step with 3, the two polls, the end of the phase, and command 2 sent by the
    // release.
    EXPECT_EQ(j.commandes, (std::vector<int>{803, 900, 900, 1000, 200}));
    EXPECT_FALSE(mo_est_vivant(bd->tas, w));

    db_objet d = db_wait_creer(bd, nullptr, 0);   /* the dummy execution function */
    EXPECT_EQ(db_wait_tester(bd, d), 0);
    db_obj_release(bd, d);
}

} // namespace
