/*
 * Checks a database as BaseTest hands it over, before a test adds anything: its built-in classes,
 * slot table, relations, root transaction and heap. The tests set two views against each other:
 * the constant tables and body structs on one side, the objects reached by following handles from
 * bd->racine or bd->slots on the other. elements copies a handle vector out of the database and
 * nom_slot turns a slot into its name, so that expectations can be written as C++ containers and
 * strings. The class, slot and relation counts are exact, so a change to the built-in schema has
 * to be carried into them.
 */
#include "base_test.h"

#include <map>
#include <set>
#include <vector>

namespace {

using Amorce = BaseTest;

// A null handle and a vector of no elements both give an empty result, and db_vec_lire is then not
// called. Callers pass the hvec_ fields straight from a body, where null means that nothing has
// been entered.
std::vector<db_objet> elements(db_contexte* bd, db_objet vec)
{
    std::vector<db_objet> v(vec ? db_vec_get_nb(bd, vec) : 0);
    if (!v.empty()) db_vec_lire(bd, vec, 0, uint32_t(v.size()), v.data());
    return v;
}

// The text is returned as a std::string, so comparing it with a literal compares the characters
// and not two pointers.
std::string nom_slot(db_contexte* bd, db_objet s) { return db_hstring_texte(bd, db_rec<db_corps_slot>(bd, s)->hname); }

// Walks the descriptor rows by class number and compares each with the class object made from it,
// then with that class's handler table, which repeats some of the same facts.
TEST_F(Amorce, FiftySevenClassesWithTheirMetaclassesAndCounts)
{
    auto* racine = db_brut<db_corps_database>(bd, bd->racine);
    std::vector<db_objet> classes = elements(bd, racine->hvec_class);
    ASSERT_EQ(classes.size(), 57u) << "every built-in class is listed on the database";
    // A set lets each class be looked up by handle, whatever order the database lists them in.
    std::set<db_objet> vues(classes.begin(), classes.end());
    for (uint16_t no = 0; no < DBC_NB; ++no) {
        const db_classe_desc& d = db_classes_desc[no];
        db_objet c = classe(no);
        EXPECT_TRUE(vues.count(c)) << d.nom;
        EXPECT_EQ(db_classe_nom(bd, c), std::string(d.nom));
        db_objet meta = db_obj_classe(bd, c);
        EXPECT_EQ(meta, classe(d.meta)) << d.nom << ": CLASS, or C_ATOM for an atom type";
        auto* corps = db_classe_corps(bd, c);
        EXPECT_EQ(corps->id, d.tag);
        EXPECT_EQ(corps->nb_slots, d.nb_slots) << d.nom;
        EXPECT_EQ(corps->length, d.longueur) << d.nom;
        EXPECT_EQ(corps->status, d.status) << d.nom;
        // A row whose base is DBC_AUCUNE must give a null ancestor; the others must name the class
        // object of their base row.
        EXPECT_EQ(corps->hancestor, d.base == DBC_AUCUNE ? 0 : classe(d.base)) << d.nom;
        EXPECT_EQ(corps->hroot, bd->racine);
        db_pfns* t = db_classe_pfns(bd, c);
        EXPECT_EQ(t->classe, c);
        EXPECT_EQ(t->nb_slots, d.nb_slots) << d.nom;
        // The handler table points into the shared bd->slots array, at the start of this class's
        // run of cells, and does not hold a list of its own.
        EXPECT_EQ(t->cellules, bd->slots + db_classe_premiere_cellule(no)) << d.nom;
        // db_class_is_a also answers 1 for a class asked about itself, so DOB is expected to carry
        // the flag like its descendants. The cast to bool reduces the masked bit to 0 or 1 before
        // the comparison.
        EXPECT_EQ(bool(t->flags & DB_PF_DELTA), db_class_is_a(bd, c, classe(DBC_DOB)) == 1) << d.nom;
        EXPECT_TRUE(corps->hc_vec || corps->hc_vob) << d.nom << " has its companions";
    }
    EXPECT_EQ(db_classe_corps(bd, classe(DBC_CLASS))->nb_slots, 31);
    EXPECT_EQ(db_classe_corps(bd, classe(DBC_TRANS))->length, 88) << "TRANS carries no bit planes";
    // Asked for the number one past the last class, the function gives the end of the last run,
    // which is the total number of cells.
    EXPECT_EQ(db_classe_premiere_cellule(DBC_NB), DBS_NB) << "440 built-in slot cells";
}

// Each class has one run of consecutive cells in bd->slots, inherited slots first. The test checks
// both ends of the table, then the offsets, then how CLASS orders its slots and derives its
// shorter lists from them.
TEST_F(Amorce, SlotTableRunsAndTheBodyLayoutRule)
{
    /* The first 31 cells are C_ATOM's (the same slots as CLASS), the last WAIT's. */
    for (uint32_t i = 0; i < 31; ++i) EXPECT_EQ(bd->slots[i], bd->slots[db_classe_premiere_cellule(DBC_CLASS) + i]);
    EXPECT_EQ(nom_slot(bd, bd->slots[DBS_NB - 1]), "_class");
    for (uint32_t i = 0; i < DBS_NB; ++i) ASSERT_NE(bd->slots[i], 0u) << i;

    /* Offsets computed from the slot rows agree with the bodies' structs. */
    struct { uint16_t classe; const char* slot; size_t offset; } cas[] = {
        {DBC_CLASS, "hroot", offsetof(db_corps_classe, hroot)},
        {DBC_CLASS, "pfns", offsetof(db_corps_classe, pfns)},
        {DBC_CLASS, "offset_bits", offsetof(db_corps_classe, offset_bits)},
        {DBC_CLASS, "hancestor", offsetof(db_corps_classe, hancestor)},
        {DBC_CLASS, "hc_vob", offsetof(db_corps_classe, hc_vob)},
        {DBC_DATABASE, "hversion", offsetof(db_corps_database, hversion)},
        {DBC_DOB, "nb_lock", 22},
        {DBC_TRANS, "nb_open", 18},
        {DBC_TRANS, "htrans_tree", 20},
        {DBC_TRANS, "hnext_enum_in_trans", 44},
        {DBC_TRANS, "hnext_zombie_in_trans", 60},
        {DBC_TRANS, "hvec_log", 84},
        {DBC_TRANS_LOG, "status", offsetof(db_corps_trans_log, status)},
        {DBC_LINK, "hlink_dest", offsetof(db_corps_link, hlink_dest)},
        {DBC_INDEX, "hvec_index_slot", offsetof(db_corps_index, hvec_index_slot)},
        {DBC_SLOT_LINK_N, "hindex", offsetof(db_corps_slot_link_n, hindex)},
        {DBC_FVSVEC, "hvec_duplicates", offsetof(db_corps_vsvec, hvec_duplicates)},
        {DBC_FVOB, "fid", offsetof(db_corps_fvob, fid)},
        {DBC_PBSVEC, "flags2", offsetof(db_corps_pbvec, flags2)},
    };
    // Each row is looked up by name in the whole run of its class, so inherited slots can be
    // listed too. The expected offset is the struct's own, or a plain number where the row gives
    // one.
    for (auto& c : cas) {
        db_pfns* t = db_classe_pfns(bd, classe(c.classe));
        // Stays 0 when no cell bears the name, which the assertion below reports before the handle
        // is used.
        db_objet trouve = 0;
        for (uint32_t i = 0; i < t->nb_slots; ++i)
            if (nom_slot(bd, t->cellules[i]) == c.slot) trouve = t->cellules[i];
        ASSERT_NE(trouve, 0u) << c.slot;
        // The record is read as that of a stored slot, so a row added to the table must name a
        // slot that has an offset, not a computed one.
        auto* s = db_rec<db_corps_slot_base>(bd, trouve);
        EXPECT_EQ(s->offset, c.offset) << db_classes_desc[c.classe].nom << "." << c.slot;
    }

    /* CLASS: 3 inherited slots, then its own; sequences follow the cells. */
    db_pfns* t = db_classe_pfns(bd, classe(DBC_CLASS));
    // The order is checked as well as the names: the three inherited slots must come ahead of
    // hvec_instance, the first that CLASS adds.
    std::vector<std::string> debut;
    for (uint32_t i = 0; i < 4; ++i) debut.push_back(nom_slot(bd, t->cellules[i]));
    EXPECT_EQ(debut, (std::vector<std::string>{"_class", "hc_xxx", "hdob", "hvec_instance"}));
    // Sequences start at 0 for _class and have no holes, so a slot's index in the run and its
    // sequence are the same number.
    for (uint32_t i = 0; i < t->nb_slots; ++i) EXPECT_EQ(db_rec<db_corps_slot>(bd, t->cellules[i])->sequence, i);

    /* The stored-slot list is sorted by sequence and holds the stored slots only. */
    std::vector<db_objet> base = elements(bd, db_classe_corps(bd, classe(DBC_CLASS))->hvec_slot_base);
    EXPECT_EQ(base.size(), 31u - 5 - 1) << "all but the computed ones";
    // The comparison is strict, so a slot entered twice would fail as well as one out of order.
    for (size_t i = 1; i < base.size(); ++i)
        EXPECT_LT(db_rec<db_corps_slot>(bd, base[i - 1])->sequence, db_rec<db_corps_slot>(bd, base[i])->sequence);
    // Holds the slots whose values the record owns. The class body keeps their number in
    // nb_slots_wam too, and the two must agree.
    std::vector<db_objet> wam = elements(bd, db_classe_corps(bd, classe(DBC_CLASS))->hvec_slot_wam);
    ASSERT_EQ(wam.size(), 2u);
    EXPECT_EQ(nom_slot(bd, wam[0]), "hname");
    EXPECT_EQ(nom_slot(bd, wam[1]), "pfns");
    EXPECT_EQ(db_classe_corps(bd, classe(DBC_CLASS))->nb_slots_wam, 2);
}

TEST_F(Amorce, EighteenRelationsAndEveryReferenceEnteredInItsPartner)
{
    /* Relations are the relation ends' hrel_parent; every end is a link of a class. */
    std::map<std::string, std::pair<db_objet, db_objet>> relations;
    // The relations are found from their ends: every class lists its links, and the two ends of a
    // relation meet in the map under the relation's name, whichever is seen first.
    for (uint16_t no = 0; no < DBC_NB; ++no) {
        for (db_objet l : elements(bd, db_classe_corps(bd, classe(no))->hvec_link)) {
            auto* lc = db_rec<db_corps_link>(bd, l);
            // An end has one of the two fields set, and which one tells whether it is the parent
            // or the child end.
            db_objet rel = lc->hrel_parent ? lc->hrel_parent : lc->hrel_child;
            std::string nom = texte(rel);
            // A name seen for the first time gets a pair of null handles, so an end that is
            // missing stays 0.
            auto& p = relations[nom];
            (lc->hrel_parent ? p.first : p.second) = l;
            EXPECT_EQ(lc->hclass, classe(no));
        }
    }
    ASSERT_EQ(relations.size(), 18u);
    // With a parent maximum of 1 the parent end is expected to be a LINK_1, with 0xFFFFFFFF a
    // LINK_N.
    struct { const char* nom; uint16_t parent_classe; uint32_t pmin, pmax; uint16_t parent_statut; } cas[] = {
        {"CLASS-LOB", DBC_LINK_N, 0, 0xFFFFFFFF, 0x02 | 0x08},
        {"INDEX-SLOT_LINK_N", DBC_LINK_1, 1, 1, 0x02 | 0x04 | 0x10},
        {"LINK_N-SLOT_LINK_N", DBC_LINK_N, 1, 0xFFFFFFFF, 0x02 | 0x08 | 0x200},
        {"SLOT-MAP_SLOT", DBC_LINK_1, 0, 1, 0x02 | 0x04},
    };
    for (auto& c : cas) {
        // A name absent from the map would be inserted here with two null handles, which the
        // assertion that follows catches.
        auto [p, e] = relations[c.nom];
        ASSERT_TRUE(p && e) << c.nom;
        EXPECT_EQ(db_obj_classe(bd, p), classe(c.parent_classe)) << c.nom;
        auto* pc = db_rec<db_corps_link>(bd, p);
        EXPECT_EQ(pc->card_min, c.pmin);
        EXPECT_EQ(pc->card_max, c.pmax);
        EXPECT_EQ(pc->status, c.parent_statut) << c.nom;
        EXPECT_EQ(pc->hlink_dest, e);
        EXPECT_EQ(db_rec<db_corps_link>(bd, e)->hlink_dest, p);
        EXPECT_EQ(db_obj_classe(bd, e), classe(DBC_LINK_1)) << "a child end is always single";
    }

    /* Inverse collections: descendants by name, slots of their class, ends of their slots. */
    std::vector<std::string> desc;
    // Whole vectors are compared here and for the slots of LOB below, so the order counts and an
    // extra entry fails.
    for (db_objet d : elements(bd, db_classe_corps(bd, classe(DBC_DOB))->hvec_descendent))
        desc.push_back(db_classe_nom(bd, d));
    EXPECT_EQ(desc, (std::vector<std::string>{"DVEC", "VOB"}));
    std::vector<std::string> slots;
    for (db_objet s : elements(bd, db_classe_corps(bd, classe(DBC_LOB))->hvec_slot)) slots.push_back(nom_slot(bd, s));
    EXPECT_EQ(slots, (std::vector<std::string>{"hc_xxx", "hdob"}));
    auto [pn, en] = relations["LINK_N-SLOT_LINK_N"];
    EXPECT_EQ(elements(bd, db_rec<db_corps_link_n>(bd, pn)->hvec_slot).size(), 1u);
    // 57 classes less the 9 atom types leave 48 in the extent of CLASS.
    EXPECT_EQ(elements(bd, db_classe_corps(bd, classe(DBC_CLASS))->hvec_xxx).size(), 57u - 9)
        << "every class object but the atom types has CLASS as its extent owner";
    EXPECT_EQ(elements(bd, db_brut<db_corps_database>(bd, bd->racine)->hvec_trans),
              std::vector<db_objet>{bd->trans_racine});
}

// A class handle names a version body, whose hlob leads to the light record holding the values;
// the record's hdob leads back. The test follows both directions, then looks at the record's
// presence bits and at the chains of the root transaction.
TEST_F(Amorce, LightObjectsAreVersionedAndTheRootTransactionHoldsThem)
{
    db_objet c = classe(DBC_SLOT);
    db_pfns* t = db_obj_pfns(bd, c);
    ASSERT_TRUE(db_pf_delta(t)) << "a class handle names a versioned object";
    auto* d = db_brut<db_corps_dob>(bd, c);
    EXPECT_EQ(d->hvob, c);
    // With a single version the chain closes on itself, so hvob and hnext_in_vob both name the
    // handle.
    EXPECT_EQ(d->hnext_in_vob, c);
    EXPECT_EQ(d->htrans, bd->trans_racine);
    EXPECT_EQ(d->status, DB_DOB_BASE);
    EXPECT_EQ(db_brut<db_corps_lob>(bd, d->hlob)->hdob, c);
    EXPECT_EQ(db_brut<db_corps_lob>(bd, d->hlob)->hc_xxx, classe(DBC_CLASS));
    EXPECT_EQ(db_obj_get_rel(bd, c, 4), c) << "identity";
    EXPECT_EQ(db_obj_get_rel(bd, d->hlob, 4), c) << "identity of the light record";

    /* The presence plane of a class record: null handle slots are absent. */
    db_pfns* tc = db_obj_pfns(bd, d->hlob);
    ASSERT_TRUE(tc->flags & DB_PF_BITS);
    // One bit for each of the 31 slots of CLASS, rounded up to whole bytes: (31 + 7) / 8 = 4.
    EXPECT_EQ(db_pf_octets_plan(tc), 4u);
    const uint8_t* plan = static_cast<const uint8_t*>(db_corps(bd, d->hlob)) + tc->offset_bits;
    // Bit seq & 7 of byte seq >> 3, counted from the lowest bit: slot 25 is bit 1 of byte 3, slot
    // 22 is bit 6 of byte 2.
    auto present = [&](uint32_t seq) { return (plan[seq >> 3] >> (seq & 7)) & 1; };
    EXPECT_EQ(present(8), 1) << "hroot is set";
    EXPECT_EQ(present(25), 0) << "SLOT has no FID table: hvec_fid is null";
    EXPECT_EQ(present(22), 1) << "hvec_slot_wam, built last, is marked present";

    /* The root transaction's chains hold the light objects and vectors. */
    auto* tr = db_brut<db_corps_trans>(bd, bd->trans_racine);
    EXPECT_EQ(tr->status, DB_TS_RACINE);
    EXPECT_EQ(tr->hcurrent, bd->trans_racine);
    EXPECT_EQ(tr->max_nb_log, 0xFFFFFFFFu);
    EXPECT_EQ(texte(tr->hname), "BASE");
    size_t meta = 0, dvec = 0;
    // Both chains start in the transaction's body, go on through hnext_in_trans of each version
    // and end at a null handle.
    for (db_objet v = tr->hnext_meta_in_trans; v; v = db_brut<db_corps_dob>(bd, v)->hnext_in_trans) ++meta;
    for (db_objet v = tr->hnext_dvec_in_trans; v; v = db_brut<db_corps_dob>(bd, v)->hnext_in_trans) ++dvec;
    // Each of the 18 relations counts three times, once for itself and once for each end: 57 + 54
    // + 133 = 244.
    EXPECT_EQ(meta, 57u + 18 * 3 + 133) << "classes, relations with their ends, slots";
    EXPECT_GT(dvec, 100u);
    EXPECT_EQ(tr->hnext_dob_in_trans, 0u);
}

// The empty report comes first as a baseline; three things that nothing refers to are then made,
// and each must appear on one line.
TEST_F(Amorce, AFreshDatabaseHasNothingUnreachable)
{
    std::string t = trace([&] { db_print_unreachables(bd); });
    EXPECT_EQ(t, "Unreacheable Objects Begin\nUnreacheable Objects End\n");

    db_objet perdu = db_hstring_creer(bd, "perdu");
    // A bare heap block, which the report can describe by its length alone; 17 is the number to
    // find in the expected text.
    db_objet nu = mo_alloc(bd->tas, 17, 0);
    db_objet vec = pvec();
    t = trace([&] { db_print_unreachables(bd); });
    char attendu[200];
    std::snprintf(attendu, sizeof attendu,
                  "Unreacheable Objects Begin\n  %08x Not object, length 17\n  %08x perdu\n  %08x <PVEC>(N=0 W=4 P=3)\n"
                  "Unreacheable Objects End\n",
                  nu, perdu, vec);
    /* Listed in master-entry order: compare as sets of lines. */
    std::multiset<std::string> lignes, attendues;
    // Cuts a text into lines without their newline; what follows the last newline is dropped. A
    // multiset keeps repeated lines, so one reported twice would fail.
    auto couper = [](const std::string& s, std::multiset<std::string>& m) {
        size_t p = 0;
        for (size_t q; (q = s.find('\n', p)) != std::string::npos; p = q + 1) m.insert(s.substr(p, q - p));
    };
    couper(t, lignes);
    couper(attendu, attendues);
    EXPECT_EQ(lignes, attendues) << t;
}

// The searches match exact text, column padding included. hname is expected twice under REL, being
// both stored and owned.
TEST_F(Amorce, ClassDumpListsStoredAndOwningSlots)
{
    std::string t = trace([&] { db_classes_print(bd); });
    EXPECT_NE(t.find("DATABASE                    \n  Would enum all anchors\n"), std::string::npos);
    EXPECT_NE(t.find("REL                         \n HVEC_SLOT_BASE\n  hc_xxx               HOB\n  hdob                 HOB\n"
                     "  hname                HSTRING\n  hvec_link_parent     HOB\n  hvec_link_child      HOB\n"
                     " HVEC_SLOT_WAM\n  hname                HSTRING\n"),
              std::string::npos)
        << t;
    // The leading newline ties the match to the start of a line, so UDINT shown as the type of a
    // slot does not count; the space after VOB below keeps longer names from matching.
    EXPECT_EQ(t.find("\nUDINT"), std::string::npos) << "atom types are not listed";
    EXPECT_EQ(t.find("\nVOB "), std::string::npos) << "delta classes are not listed";
}

} // namespace
