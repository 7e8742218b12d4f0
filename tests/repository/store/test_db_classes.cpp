/*
 * Builds classes at run time and checks what their creation and each added or removed slot do to
 * layouts, descendants and live instances. ModeleTest supplies the helpers: nouvelle_classe and
 * slot change the schema, the put and read helpers go through db_slot_put and db_slot_get. Tests
 * write values first, change the layout, then read the values again, since an instance's record
 * has to follow its class. Schema calls use the root context bd, because slots cannot be added
 * inside a transaction. Helpers turn an absent value into 0xFFFFFFFF, 0xFFFF, 0 or "<null>", so
 * values written by the tests should differ from these.
 */
#include "modele_test.h"

#include <algorithm>
#include <strings.h>

namespace {

using Classes = ModeleTest;

TEST_F(Classes, ANewClassStartsFromItsAncestor)
{
    db_objet lob = classe(DBC_LOB);
    db_objet c = nouvelle_classe("personne");
    EXPECT_EQ(db_obj_classe(bd, c), classe(DBC_CLASS)) << "a null metaclass is the ancestor's class";
    // A class counts as one of itself and of its ancestor; the relation does not hold the other
    // way round.
    EXPECT_EQ(db_class_is_a(bd, c, c), 1);
    EXPECT_EQ(db_class_is_a(bd, c, lob), 1);
    EXPECT_EQ(db_class_is_a(bd, lob, c), 0);
    auto* k = db_classe_corps(bd, c);
    auto* a = db_classe_corps(bd, lob);
    EXPECT_EQ(k->nb_slots, a->nb_slots);
    EXPECT_EQ(k->length, a->length);
    EXPECT_EQ(k->offset_bits, a->offset_bits);
    // With a vector of its own, the class can gain slots without the ancestor's list changing.
    EXPECT_NE(k->hvec_slot_base, a->hvec_slot_base) << "the new class owns a copy of the stored slots";
    EXPECT_EQ(db_vec_get_nb(bd, k->hvec_slot_base), db_vec_get_nb(bd, a->hvec_slot_base));
    EXPECT_EQ(k->status, DB_CS_LEGER);

    /* It is listed by its database (by name) and its ancestor. */
    db_objet s_classes = bd->slots[db_cellule_noyau(DBC_DATABASE, "hvec_class")];
    auto classes = membres(s_classes, bd->racine);
    EXPECT_NE(std::find(classes.begin(), classes.end(), c), classes.end());
    // Names are compared without case, and equal ones may stand side by side.
    for (size_t i = 1; i < classes.size(); ++i)
        EXPECT_LE(strcasecmp(db_classe_nom(bd, classes[i - 1]), db_classe_nom(bd, classes[i])), 0);
    db_objet s_desc = bd->slots[db_cellule_noyau(DBC_CLASS, "hvec_descendent")];
    auto desc = membres(s_desc, lob);
    EXPECT_NE(std::find(desc.begin(), desc.end(), c), desc.end());

    /* Its instances are light records held by versioned handles, in its extent. */
    db_objet o1 = db_new(bd, c), o2 = db_new(bd, c);
    // db_new returns the versioned handle and not the light record, which is why the delta flag is
    // expected here.
    EXPECT_TRUE(db_pf_delta(db_obj_pfns(bd, o1)));
    EXPECT_EQ(db_obj_classe(bd, o1), c);
    db_objet s_classe = bd->slots[db_cellule_noyau(DBC_OB, "_class")];
    EXPECT_EQ(ref(s_classe, o1), c) << "the computed _class slot";
    db_objet s_inst = bd->slots[db_cellule_noyau(DBC_CLASS, "hvec_instance")];
    // The extent keeps the order of creation.
    EXPECT_EQ(membres(s_inst, c), (std::vector<db_objet>{o1, o2}));
    EXPECT_EQ(texte(o1), "<personne>");
}

TEST_F(Classes, MetaclassesAndAtomClasses)
{
    /* A class made under CLASS is a metaclass: its instances are classes of it. */
    db_objet meta = db_class_creer(bd, 0, tag4("MCLS"), "metaclasse", classe(DBC_CLASS), 0, 0, 1);
    // The metaclass given here replaces the default, which would have been CLASS, the class of
    // LOB.
    db_objet c = db_class_creer(bd, meta, tag4("CLS1"), "classe1", classe(DBC_LOB), 0, 0, 1);
    EXPECT_EQ(db_obj_get_rel(bd, c, 6), meta);
    db_objet o = db_new(bd, c);
    EXPECT_EQ(db_obj_classe(bd, o), c);

    /* An atom class: status from its ancestor, no record body. */
    db_objet h = db_class_creer(bd, 0, tag4("MYHO"), "monhandle", classe(DBC_HOB), 4, 0, 0);
    // No metaclass was given, so the new class takes that of its ancestor HOB, which is C_ATOM.
    EXPECT_EQ(db_obj_classe(bd, h), classe(DBC_C_ATOM));
    EXPECT_EQ(db_classe_corps(bd, h)->status & DB_CS_ATOME, DB_ATOME | DB_ATOME_POINTEUR | DB_ATOME_HANDLE);
    EXPECT_EQ(db_classe_corps(bd, h)->length, 4);
    // A size of 3 is asked for, yet the block is expected to be empty.
    db_objet v = db_new_taille(bd, h, 3);
    EXPECT_EQ(mo_taille(bd->tas, v), 0u) << "an atom class's instance has no body";
    mo_free(bd->tas, v);
}

/* Offsets, lengths and bitmap sizes as slots are added. */
TEST_F(Classes, StoredSlotsArePlacedWithTheirGapsAndBitmaps)
{
    db_objet c = nouvelle_classe("compte");
    // Fetches the body again at every use, so each check sees the class as the last added slot
    // left it.
    auto k = [&] { return db_classe_corps(bd, c); };
    // Three inherited slots need one byte in each of the two bitmaps, hence a length of 8 + 2 =
    // 10.
    EXPECT_EQ(k()->offset_bits, 8);
    EXPECT_EQ(k()->length, 10);
    db_objet s16 = slot(c, "code", DBC_USINT);
    EXPECT_EQ(db_rec<db_corps_slot_base>(bd, s16)->offset, 8);
    // The two-byte value takes bytes 8 and 9, and the bitmaps move up to 10.
    EXPECT_EQ(k()->offset_bits, 10);
    db_objet s32 = slot(c, "solde", DBC_UDINT);
    // Bytes 10 and 11 are left as a gap; the value takes 12 to 15, so the bitmaps start at 16 and
    // the length goes from 12 to 18.
    EXPECT_EQ(db_rec<db_corps_slot_base>(bd, s32)->offset, 12) << "a 4-byte value after a 2-byte one is aligned";
    EXPECT_EQ(k()->offset_bits, 16);
    EXPECT_EQ(k()->length, 18) << "6 more: the value and its gap";
    EXPECT_EQ(db_rec<db_corps_slot>(bd, s32)->status & DB_SS_ECART, 0) << "the gap mark is cleared once placed";

    /* Slots 6, 7 and 8 fill the bitmaps' first byte; the ninth needs a second. */
    slot(c, "a", DBC_UDINT);
    slot(c, "b", DBC_UDINT);
    slot(c, "c", DBC_UDINT);
    EXPECT_EQ(k()->nb_slots, 8);
    // Made while the bitmaps have one byte each, so that the ninth slot has to move the values of
    // an existing record.
    db_objet o = db_new(bd, c);
    put32(s32, o, 1234);
    put16(s16, o, 7);
    // Three more four-byte values have brought the bitmaps to 28 and the length to 30. The ninth
    // needs no gap, so the length becomes 30 + 4 + 2 = 36.
    uint16_t avant = k()->length;
    db_objet s9 = slot(c, "d", DBC_UDINT);
    EXPECT_EQ(k()->nb_slots, 9);
    EXPECT_EQ(k()->length, avant + 4 + 2) << "the value, and one more byte in each bitmap";
    EXPECT_EQ(db_pf_octets_plan(db_classe_pfns(bd, c)), 2u);
    EXPECT_EQ(u32(s32, o), 1234u);
    EXPECT_EQ(u16(s16, o), 7);
    // The helper returns this number when db_slot_get reports no value.
    EXPECT_EQ(u32(s9, o), 0xFFFFFFFFu) << "the new slot is null";
}

// 1016 slots fill 127 bitmap bytes exactly, and one more would need a 128th. The refused slot must
// leave the class, its handler table and the existing record as they were.
TEST_F(Classes, ALightClassHoldsAtMost1016Slots)
{
    /* Beyond, a bitmap's size no longer fits the handler table's flags. */
    db_objet c = nouvelle_classe("large");
    while (db_classe_corps(bd, c)->nb_slots < 1016) slot(c, "s", DBC_USINT);
    // Made before the refused call, so that the size check at the end also covers a live record.
    db_objet o = db_new(bd, c);
    EXPECT_EQ(code_leve([&] { slot(c, "trop", DBC_USINT); }), 32768 + DB_ERR_INDEX);
    EXPECT_EQ(db_classe_corps(bd, c)->nb_slots, 1016) << "nothing changed";
    EXPECT_EQ(db_pf_octets_plan(db_classe_pfns(bd, c)), 127u);
    EXPECT_EQ(mo_taille(bd->tas, db_obj_record(bd, o)), db_classe_corps(bd, c)->length);
}

/* A slot added to (and removed from) a class whose descendants and
** instances exist: every value stays where it can be read. */
TEST_F(Classes, SlotsChangeUnderLiveInstancesWithoutLosingValues)
{
    db_objet a = nouvelle_classe("A");
    db_objet a1 = slot(a, "a1", DBC_UDINT);
    db_objet a2 = slot(a, "a2", DBC_HSTRING);
    db_objet a3 = slot(a, "a3", DBC_USINT);
    db_objet b = nouvelle_classe("B", a);
    // B has the slots of A before its own, so each slot later added to A also shifts b1 in the
    // sequence.
    db_objet b1 = slot(b, "b1", DBC_UDINT);

    std::vector<db_objet> as, bs;
    for (uint32_t i = 0; i < 3; ++i) as.push_back(db_new(bd, a));
    for (uint32_t i = 0; i < 2; ++i) bs.push_back(db_new(bd, b));
    // Every value depends on i, so a value read from the wrong object or place shows up: 11 gives
    // 111, "nom11" and 78.
    auto remplir = [&](db_objet o, uint32_t i) {
        put32(a1, o, 100 + i);
        put_chaine(a2, o, ("nom" + std::to_string(i)).c_str());
        put16(a3, o, uint16_t(7 * i + 1));
    };
    for (uint32_t i = 0; i < 3; ++i) remplir(as[i], i);
    for (uint32_t i = 0; i < 2; ++i) {
        remplir(bs[i], 10 + i);
        put32(b1, bs[i], 5000 + i);
    }
    // Run after each change of layout; quand tells which step lost a value.
    auto verifier = [&](const char* quand) {
        for (uint32_t i = 0; i < 5; ++i) {
            db_objet o = i < 3 ? as[i] : bs[i - 3];
            // The instances of B were filled with 10 and 11: i = 4 gives n = 10 + 4 - 3 = 11, and
            // b1 is then 5001.
            uint32_t n = i < 3 ? i : 10 + i - 3;
            EXPECT_EQ(u32(a1, o), 100 + n) << quand << " " << i;
            EXPECT_EQ(chaine(a2, o), "nom" + std::to_string(n)) << quand << " " << i;
            EXPECT_EQ(u16(a3, o), 7 * n + 1) << quand << " " << i;
            if (i >= 3) {
                EXPECT_EQ(u32(b1, o), 5000 + i - 3) << quand;
            }
        }
    };
    verifier("before");

    /* In the middle of A (before a2), then at A's end (which needs a gap and
    ** pushes B's own slot), then enough slots for both bitmaps to grow. */
    uint16_t seq_a2 = db_rec<db_corps_slot>(bd, a2)->sequence;
    // Giving the sequence of a2 puts x in its place and moves a2 and what follows up by one, in B
    // as well.
    db_objet x = slot(a, "x", DBC_UDINT, seq_a2);
    EXPECT_EQ(db_rec<db_corps_slot>(bd, x)->sequence, seq_a2);
    EXPECT_EQ(db_rec<db_corps_slot>(bd, a2)->sequence, seq_a2 + 1);
    // B's own slots follow the inherited ones, so the first has the number of slots of A as its
    // sequence.
    EXPECT_EQ(db_rec<db_corps_slot>(bd, b1)->sequence, db_classe_corps(bd, a)->nb_slots);
    verifier("after a slot in the middle");
    db_objet y = slot(a, "y", DBC_UDINT);
    verifier("after a slot at the end");
    std::vector<db_objet> plus;
    // A goes from 8 slots to 17, so its bitmaps grow twice, from one byte to two at the ninth slot
    // and to three at the seventeenth.
    for (int i = 0; i < 9; ++i) plus.push_back(slot(a, ("z" + std::to_string(i)).c_str(), DBC_USINT));
    verifier("after the bitmaps grew");
    EXPECT_EQ(db_classe_corps(bd, b)->nb_slots, db_classe_corps(bd, a)->nb_slots + 1);

    /* The new slots are null everywhere and take values like the others. */
    for (db_objet o : as) EXPECT_EQ(u32(x, o), 0xFFFFFFFFu);
    // B is the harder case, its records being laid out by a class that received the slots from its
    // ancestor.
    for (db_objet o : bs) {
        put32(x, o, 77);
        put32(y, o, 88);
        put16(plus.back(), o, 99);
    }
    verifier("after writing the new slots");
    EXPECT_EQ(u32(x, bs[1]), 77u);
    EXPECT_EQ(u32(y, bs[1]), 88u);
    EXPECT_EQ(u16(plus.back(), bs[0]), 99);

    /* No two stored values of B overlap, and all lie before the bitmaps. */
    std::vector<db_objet> liste;
    // Each pair is the first byte of a value and the byte after its last, so neighbours may touch
    // but not overlap.
    std::vector<std::pair<uint16_t, uint16_t>> places;
    // The stored-slot list of B includes those it has from A, so the check covers the whole
    // record.
    db_objet base = db_classe_corps(bd, b)->hvec_slot_base;
    liste.resize(db_vec_get_nb(bd, base));
    db_vec_lire(bd, base, 0, uint32_t(liste.size()), liste.data());
    for (db_objet s : liste) {
        auto* sb = db_rec<db_corps_slot_base>(bd, s);
        places.push_back({sb->offset, uint16_t(sb->offset + sb->length)});
    }
    // Pairs sort by their start, which makes comparing neighbours enough and leaves the furthest
    // end in the last pair.
    std::sort(places.begin(), places.end());
    for (size_t i = 1; i < places.size(); ++i) EXPECT_LE(places[i - 1].second, places[i].first);
    EXPECT_LE(places.back().second, db_classe_corps(bd, b)->offset_bits);

    /* Removing them gives the values back their places. */
    db_slot_detruire(bd, x);
    // One from the middle of the added run, so that the later slots, plus.back() among them, must
    // remain readable.
    db_slot_detruire(bd, plus[3]);
    verifier("after removals");
    EXPECT_EQ(u32(y, bs[1]), 88u);
    EXPECT_EQ(u16(plus.back(), bs[0]), 99);

    /* Layouts change at the root level only. */
    db_contexte* t = db_trans_debut(bd, DB_TF_TOP);
    // t is a transaction's context and not the root, and that alone gets the call refused; the
    // same call on bd works above.
    EXPECT_EQ(code_leve([&] { db_slot_base_creer(t, a, "w", DB_FIN, 0, type(DBC_UDINT)); }), 32768 + DB_ERR_SCHEMA_TRANS);
    db_trans_annuler(t);
}

TEST_F(Classes, WritesThatChangeNothingAndNullValues)
{
    db_objet c = nouvelle_classe("chose");
    db_objet n = slot(c, "n", DBC_UDINT);
    db_objet p = slot(c, "p", DBC_PVOID);
    db_objet s = slot(c, "s", DBC_HSTRING);
    db_objet o = db_new(bd, c);

    // Tracing is switched on for a single write and off again at once, so the text compared holds
    // that call's line alone.
    db_brut<db_corps_database>(bd, bd->racine)->trace = 0x80;
    std::string t = trace([&] { EXPECT_EQ(put32(n, o, 5), 1); });
    db_brut<db_corps_database>(bd, bd->racine)->trace = 0;
    char attendu[100];
    std::snprintf(attendu, sizeof attendu, "db_slot_put (   0, %08x, chose.n, 00000005)\n", o);
    EXPECT_EQ(t, attendu);
    // db_slot_put answers 1 when the stored value changes and 0 when it already was the same.
    EXPECT_EQ(put32(n, o, 5), 0) << "the same value twice";
    // A recognisable filling, to tell a buffer left alone from one that was written to.
    uint32_t tampon = 0xAAAA;
    db_slot_put(bd, n, o, nullptr);
    EXPECT_EQ(db_slot_get(bd, n, o, &tampon), 0);
    EXPECT_EQ(tampon, 0xAAAAu) << "an absent value leaves the caller's buffer alone";

    uint32_t ptr = 0x1234;
    db_slot_put(bd, p, o, &ptr);
    db_slot_put(bd, p, o, nullptr);
    // Filled again, because a pointer slot behaves differently from the number above: the call
    // still answers 0 but clears the buffer.
    tampon = 0xAAAA;
    EXPECT_EQ(db_slot_get(bd, p, o, &tampon), 0);
    EXPECT_EQ(tampon, 0u) << "a null pointer reads as 0";

    /* Owned values: the one replaced goes, an equal one given is consumed. */
    put_chaine(s, o, "un");
    // Keeps the handle of the first string, to see whether it outlives its replacement.
    db_objet un = ref(s, o);
    put_chaine(s, o, "deux");
    EXPECT_FALSE(mo_est_vivant(bd->tas, un));
    db_objet meme = db_hstring_creer(bd, "deux");
    EXPECT_EQ(db_slot_put(bd, s, o, &meme), 0);
    EXPECT_FALSE(mo_est_vivant(bd->tas, meme));
    EXPECT_EQ(chaine(s, o), "deux");
}

/* A handle that names no live object is refused before its entry is read. */
TEST_F(Classes, SlotCallsRefuseHandlesOfNoObject)
{
    db_objet c = nouvelle_classe("chose");
    db_objet n = slot(c, "n", DBC_UDINT);
    db_objet p = nouvelle_classe("parent");
    relation r = relier("parent-chose", p, "les_choses", c, "le_parent");
    // Hides the fixture's method of the same name in this test. It is the member offered to
    // db_slot_vadd, so the owner is the one dead handle in that call.
    db_objet vivant = db_new(bd, c);
    /* Checked as soon as each dies: the next allocation may take its entry. */
    auto refuse = [&](db_objet mort) {
        // Adds the handle to any failure message, since the same four checks run for several
        // handles.
        SCOPED_TRACE(mort);
        // A real value, so that the write is refused for its object and not for a missing value.
        uint32_t v = 7;
        EXPECT_EQ(code_leve([&] { db_slot_get(bd, n, mort, &v); }), 32768 + DB_ERR_NON_OBJET);
        EXPECT_EQ(code_leve([&] { db_slot_put(bd, n, mort, &v); }), 32768 + DB_ERR_NON_OBJET);
        EXPECT_EQ(code_leve([&] { db_slot_vadd(bd, r.slot_parent, mort, &vivant); }), 32768 + DB_ERR_NON_OBJET);
        EXPECT_EQ(code_leve([&] { db_slot_get_nb(bd, r.slot_parent, mort); }), 32768 + DB_ERR_NON_OBJET);
    };
    db_contexte* t = db_trans_debut(bd, DB_TF_TOP);
    // Exists in the transaction alone; cancelling takes it away, and the handle then names
    // nothing.
    db_objet annule = db_new(t, c);
    db_trans_annuler(t);
    refuse(annule);
    db_objet bloc = mo_alloc(bd->tas, 24, 1);
    mo_free(bd->tas, bloc);
    refuse(bloc);
    // The null handle and a very large number stand for handles that no allocation gave, next to
    // the two above that were once in use.
    refuse(0);
    refuse(0x7FFFFFF0);
    // After the refusals a live object still takes its first value, and the answer 1 reports a
    // change.
    EXPECT_EQ(put32(n, vivant, 3), 1);
}

TEST_F(Classes, VectorSlotsKeepTheirElements)
{
    db_objet c = nouvelle_classe("sac");
    db_objet v = db_new(bd, classe(DBC_SLOT_VEC), c, "elements", DB_FIN, uint16_t(DB_SS_STOCKE), classe(DBC_HOB));
    db_objet o = db_new(bd, c);
    EXPECT_EQ(db_slot_get_nb(bd, v, o), 0u);
    // Repeated values are kept, so the vector holds 7, 3, 7 and counts three.
    for (uint32_t x : {7u, 3u, 7u}) db_slot_vadd(bd, v, o, &x);
    EXPECT_EQ(db_slot_get_nb(bd, v, o), 3u);
    uint32_t sept = 7;
    // Removes a single occurrence, the first: 3, 7 remain in that order, where dropping the last
    // would have left 7, 3.
    EXPECT_EQ(db_slot_vdel(bd, v, o, &sept), 1);
    uint32_t neuf = 9;
    // A value that is not in the vector gives 0 and leaves the elements as they are.
    EXPECT_EQ(db_slot_vdel(bd, v, o, &neuf), 0);
    EXPECT_EQ(membres(v, o), (std::vector<db_objet>{3, 7}));
}

} // namespace
