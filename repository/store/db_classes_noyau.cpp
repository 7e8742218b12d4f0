/*
** repository/store/db_classes_noyau.cpp  --  the built-in classes, slots and relations as data
**
** The 57 classes of the class table, the slots each class declares (in the
** order the bootstrap creates them), and the 18 relations.  The bootstrap
** (db_amorcer.cpp) turns these rows into engine objects; nothing here runs
** per object.
**
** Interface (db_corps.h, store_int.h):  db_classes_desc,
**     db_classe_premiere_cellule, db_classe_no_de_tag, db_slots_desc,
**     db_nb_slots_desc, db_rels_desc, db_ordre_creation
*/
#include "repository/store/db_corps.h"
#include "repository/store/store_int.h"

namespace {

// Stands in the base column of the OB row, the one class without a base; every other row names its
// base by class number.
constexpr uint16_t N = DBC_AUCUNE;
// The parameter is an array of exactly five chars, so a tag must be four characters plus the
// terminator. Shorter tags are padded with spaces, as in "OB  "; a three-letter literal does not
// compile.
constexpr uint32_t T(const char (&s)[5]) { return tag4(s); }

} // namespace

// Rows are found by position, so they must stay in the order of the DBC_ enum; the compiler does
// not check this. The slot count includes inherited slots: INDEX declares 4, LOB adds 2 and OB
// adds 1, which gives 7. Body sizes include the base's fields too. In rows with status 0x30 the
// total length adds two bit planes of one bit per slot, rounded up to bytes: CLASS has 31 slots,
// so 2 x 4 bytes take 88 to 96, while INDEX needs 2 x 1 and goes from 24 to 26.
const db_classe_desc db_classes_desc[DBC_NB] = {
    {"C_ATOM", T("^ATM"), DBC_CLASS, DBC_CLASS, 88, 96, 31, 0x30, 0},
    {"dbATOM", T("ATOM"), DBC_OB, DBC_C_ATOM, 4, 4, 1, 0x01, 0},
    {"dbBOOL", T("BOOL"), DBC_ATOM, DBC_C_ATOM, 2, 2, 1, 0x01, 0},
    {"CLASS", T("CLAS"), DBC_META, DBC_CLASS, 88, 96, 31, 0x30, 0},
    {"CVOB", T("CVOB"), DBC_VOB, DBC_CLASS, 36, 36, 11, 0x00, 0},
    {"DATABASE", T("DB  "), DBC_OB, DBC_CLASS, 28, 28, 8, 0x00, 0},
    {"DOB", T("DOB "), DBC_OB, DBC_CLASS, 24, 24, 8, 0x00, 0},
    {"DSVEC", T("DSV "), DBC_DVEC, DBC_CLASS, 24, 24, 8, 0x00, 0},
    {"DVEC", T("DVEC"), DBC_DOB, DBC_CLASS, 24, 24, 8, 0x00, 0},
    {"ENUMERATOR", T("ENUM"), DBC_OB, DBC_CLASS, 0, 0, 1, 0x00, 1},
    {"FVOB", T("FVOB"), DBC_CVOB, DBC_CLASS, 40, 40, 12, 0x00, 0},
    {"FVVEC", T("FVVC"), DBC_VVEC, DBC_CLASS, 40, 40, 12, 0x00, 0},
    {"FVSVEC", T("FVSV"), DBC_VSVEC, DBC_CLASS, 44, 44, 13, 0x00, 0},
    {"HOB", T("HOB "), DBC_PVOID, DBC_C_ATOM, 4, 4, 1, 0x07, 0},
    {"HSTRING", T("HSTR"), DBC_HOB, DBC_C_ATOM, 4, 4, 1, 0x0F, 1},
    {"INDEX", T("INDX"), DBC_META, DBC_CLASS, 24, 26, 7, 0x30, 0},
    {"INDEX_SLOT", T("IDXS"), DBC_META, DBC_CLASS, 20, 22, 7, 0x30, 0},
    {"LINK", T("LINK"), DBC_META, DBC_CLASS, 36, 40, 10, 0x30, 0},
    {"LINK_1", T("LNK1"), DBC_LINK, DBC_CLASS, 40, 44, 11, 0x30, 0},
    {"LINK_N", T("LNKN"), DBC_LINK, DBC_CLASS, 40, 44, 11, 0x30, 0},
    {"LOB", T("LOB "), DBC_OB, DBC_CLASS, 8, 10, 3, 0x30, 0},
    {"LBSVEC", T("LBSV"), DBC_PBSVEC, DBC_CLASS, 12, 12, 4, 0x20, 32768},
    {"LBVEC", T("LBV "), DBC_PBVEC, DBC_CLASS, 12, 12, 4, 0x20, 32768},
    {"LSVEC", T("LSV "), DBC_PSVEC, DBC_CLASS, 4, 4, 2, 0x20, 32768},
    {"LVEC", T("LVEC"), DBC_LVEC_BASE, DBC_CLASS, 4, 4, 2, 0x20, 32768},
    {"LVEC_BASE", T("LVB "), DBC_PVEC, DBC_CLASS, 4, 4, 2, 0x20, 32768},
    {"LVEC_DUPL", T("LVD "), DBC_LVEC_BASE, DBC_CLASS, 4, 4, 2, 0x20, 32768},
    {"MAP_SLOT", T("MSLT"), DBC_OB, DBC_CLASS, 4, 4, 2, 0x00, 0},
    {"META", T("META"), DBC_LOB, DBC_CLASS, 8, 10, 3, 0x30, 0},
    {"OB", T("OB  "), N, DBC_CLASS, 0, 0, 1, 0x00, 0},
    {"PBSVEC", T("PBSV"), DBC_PBVEC, DBC_CLASS, 12, 12, 4, 0x00, 32768},
    {"PBVEC", T("PBV "), DBC_PVEC, DBC_CLASS, 12, 12, 4, 0x00, 32768},
    {"PMEMP", T("PMEM"), DBC_PVOID, DBC_C_ATOM, 4, 4, 1, 0x0B, 0},
    {"dbPSTR", T("PSTR"), DBC_PVOID, DBC_C_ATOM, 4, 4, 1, 0x03, 0},
    {"PSVEC", T("PSV "), DBC_PVEC, DBC_CLASS, 4, 4, 2, 0x00, 32768},
    {"PVEC", T("PVEC"), DBC_OB, DBC_CLASS, 4, 4, 2, 0x00, 32768},
    {"dbPVOID", T("PVOI"), DBC_ATOM, DBC_C_ATOM, 4, 4, 1, 0x03, 0},
    {"REL", T("REL "), DBC_META, DBC_CLASS, 20, 22, 6, 0x30, 0},
    {"RLOCK", T("RLCK"), DBC_OB, DBC_CLASS, 16, 16, 5, 0x00, 0},
    {"SLOT", T("SLOT"), DBC_META, DBC_CLASS, 32, 36, 10, 0x30, 0},
    {"SLOT_BASE", T("SLTB"), DBC_SLOT, DBC_CLASS, 36, 40, 12, 0x30, 0},
    {"SLOT_COMP", T("SLTC"), DBC_SLOT, DBC_CLASS, 48, 52, 14, 0x30, 0},
    {"SLOT_LINK", T("SLTL"), DBC_SLOT_BASE, DBC_CLASS, 36, 40, 12, 0x30, 0},
    {"SLOT_LINK_1", T("SLL1"), DBC_SLOT_LINK, DBC_CLASS, 40, 44, 13, 0x30, 0},
    {"SLOT_LINK_N", T("SLLN"), DBC_SLOT_VEC, DBC_CLASS, 44, 48, 14, 0x30, 0},
    {"SLOT_SVEC", T("SLTS"), DBC_SLOT_VEC, DBC_CLASS, 40, 44, 13, 0x30, 0},
    {"SLOT_VEC", T("SLTV"), DBC_SLOT_BASE, DBC_CLASS, 36, 40, 12, 0x30, 0},
    {"TRANS", T("TRN "), DBC_OB, DBC_CLASS, 88, 88, 29, 0x00, 0},
    {"TRANS_LOG", T("TRNL"), DBC_OB, DBC_CLASS, 28, 28, 8, 0x00, 0},
    {"UDINT", T("UDI "), DBC_ATOM, DBC_C_ATOM, 4, 4, 1, 0x01, 0},
    {"USINT", T("USI "), DBC_ATOM, DBC_C_ATOM, 2, 2, 1, 0x01, 0},
    {"VOB", T("VOB "), DBC_DOB, DBC_CLASS, 32, 32, 10, 0x00, 0},
    {"VSVEC", T("VSV "), DBC_VVEC, DBC_CLASS, 44, 44, 13, 0x00, 0},
    {"VVEC", T("VVEC"), DBC_VVEC_BASE, DBC_CLASS, 40, 40, 12, 0x00, 0},
    {"VVEC_BASE", T("VVB "), DBC_VOB, DBC_CLASS, 32, 32, 10, 0x00, 0},
    {"VVEC_DUPL", T("VVD "), DBC_VVEC_BASE, DBC_CLASS, 36, 36, 11, 0x00, 0},
    {"WAIT", T("WAIT"), DBC_OB, DBC_CLASS, 0, 0, 1, 0x00, 1},
};

// Sums the slot counts of all rows before the given class, so each class owns a contiguous run of
// cells in class number order. C_ATOM starts at 0, and CLASS, number 3, at 31 + 1 + 1 = 33. A
// number of DBC_NB or above stops at the end of the table and yields the total, 440, which is
// DBS_NB. Changing one slot count therefore shifts every later class and requires DBS_NB to
// follow.
uint16_t db_classe_premiere_cellule(uint16_t no)
{
    uint16_t n = 0;
    for (uint16_t i = 0; i < no && i < DBC_NB; ++i) n = uint16_t(n + db_classes_desc[i].nb_slots);
    return n;
}

// Scans the rows and returns the position of the first match, which is the class number because
// table and enum share one order. Tags must stay unique, or a later row with the same tag could
// not be reached.
uint16_t db_classe_no_de_tag(uint32_t tag)
{
    for (uint16_t i = 0; i < DBC_NB; ++i)
        if (db_classes_desc[i].tag == tag) return i;
    // 0xFFFF cannot be mistaken for a class number, since those stop at DBC_NB - 1. Callers must
    // test for it before indexing the class table.
    return DBC_AUCUNE;
}

/* Classes in creation order: each base before its descendants. */
const uint16_t db_ordre_creation[DBC_NB] = {
    DBC_OB, DBC_DATABASE, DBC_DOB, DBC_ENUMERATOR, DBC_LOB, DBC_MAP_SLOT, DBC_PVEC, DBC_RLOCK, DBC_TRANS,
    DBC_TRANS_LOG, DBC_WAIT, DBC_DVEC, DBC_VOB, DBC_META, DBC_LVEC_BASE, DBC_LVEC, DBC_LVEC_DUPL, DBC_PBVEC,
    DBC_PSVEC, DBC_PBSVEC, DBC_LBVEC, DBC_LBSVEC, DBC_DSVEC, DBC_CVOB, DBC_VVEC_BASE, DBC_VVEC, DBC_VVEC_DUPL,
    DBC_VSVEC, DBC_FVOB, DBC_FVVEC, DBC_FVSVEC, DBC_CLASS, DBC_INDEX, DBC_INDEX_SLOT, DBC_LINK, DBC_REL,
    DBC_SLOT, DBC_LSVEC, DBC_C_ATOM, DBC_ATOM, DBC_BOOL, DBC_PVOID, DBC_USINT, DBC_UDINT, DBC_HOB, DBC_PMEMP,
    DBC_PSTR, DBC_HSTRING, DBC_LINK_1, DBC_LINK_N, DBC_SLOT_BASE, DBC_SLOT_COMP, DBC_SLOT_LINK, DBC_SLOT_VEC,
    DBC_SLOT_LINK_1, DBC_SLOT_LINK_N, DBC_SLOT_SVEC,
};

/* Relation numbers, in creation order. */
enum : int8_t {
    // Each value is the index of its row in db_rels_desc, so a relation must be inserted at the
    // same place in both. The signed type suits the slot rows, which use -1 for "no relation".
    R_CLASS_LOB, R_ANCESTOR_CLASS, R_CLASS_SLOT, R_CLASS_LINK, R_TYPE_SLOT, R_DATABASE_CLASS, R_DATABASE_TRANS,
    R_INDEX_INDEX_SLOT, R_INDEX_SLOT_LINK_N, R_LINK_1_SLOT_LINK_1, R_LINK_N_SLOT_LINK_N, R_REL_LINK_PARENT,
    R_REL_LINK_CHILD, R_SLOT_MAP_SLOT, R_SLOT_INDEX_SLOT, R_TRANS_TREE, R_TRANS_CHRONO, R_TRANS_TRANS_LOG,
};

// Largest 32-bit value, used as the upper bound where a parent may have many children.
constexpr uint32_t NN = 0xFFFFFFFF;

// Each row gives the parent class with the least and greatest number of children, then the child
// class with the least and greatest number of parents. The child's maximum is 1 throughout, and
// its minimum is 0 where the parent is optional: OB has no ancestor, hence 0 to 1 in
// ANCESTOR-CLASS. The parent's maximum must agree with the slot declared on that side: NN goes
// with an LN slot, 1 with an L1P slot, as for SLOT and its hmap_slot.
const db_rel_desc db_rels_desc[DB_NB_RELATIONS] = {
    {"CLASS-LOB", DBC_CLASS, 0, NN, DBC_LOB, 1, 1},
    {"ANCESTOR-CLASS", DBC_CLASS, 0, NN, DBC_CLASS, 0, 1},
    {"CLASS-SLOT", DBC_CLASS, 0, NN, DBC_SLOT, 1, 1},
    {"CLASS-LINK", DBC_CLASS, 0, NN, DBC_LINK, 1, 1},
    {"TYPE-SLOT", DBC_CLASS, 0, NN, DBC_SLOT, 1, 1},
    {"DATABASE-CLASS", DBC_DATABASE, 0, NN, DBC_CLASS, 1, 1},
    {"DATABASE-TRANS", DBC_DATABASE, 0, NN, DBC_TRANS, 1, 1},
    {"INDEX-INDEX_SLOT", DBC_INDEX, 0, NN, DBC_INDEX_SLOT, 1, 1},
    {"INDEX-SLOT_LINK_N", DBC_INDEX, 1, 1, DBC_SLOT_LINK_N, 0, 1},
    {"LINK_1-SLOT_LINK_1", DBC_LINK_1, 1, 1, DBC_SLOT_LINK_1, 1, 1},
    {"LINK_N-SLOT_LINK_N", DBC_LINK_N, 1, NN, DBC_SLOT_LINK_N, 1, 1},
    {"REL-LINK_PARENT", DBC_REL, 1, NN, DBC_LINK, 0, 1},
    {"REL-LINK_CHILD", DBC_REL, 1, NN, DBC_LINK, 0, 1},
    {"SLOT-MAP_SLOT", DBC_SLOT, 0, 1, DBC_MAP_SLOT, 1, 1},
    {"SLOT-INDEX_SLOT", DBC_SLOT, 0, NN, DBC_INDEX_SLOT, 1, 1},
    {"TRANS-TREE", DBC_TRANS, 0, NN, DBC_TRANS, 0, 1},
    {"TRANS-CHRONO", DBC_TRANS, 0, NN, DBC_TRANS, 0, 1},
    {"TRANS-TRANS_LOG", DBC_TRANS, 0, NN, DBC_TRANS_LOG, 1, 1},
};

namespace {

/* Shorthands for the slot rows: kind, then the relation and side of a link,
** or the known function of a computed slot or a sorted slot vector. */
#define U16(c, n) {c, n, DBG_U16, -1, 0, 0, 0}
// Columns are class, name, kind, relation, side, function and a last flag value. Plain values have
// no relation, hence -1, and leave the remaining columns at 0.
#define U32(c, n) {c, n, DBG_U32, -1, 0, 0, 0}
// Occupies two bytes in the body, like U16: is_ram and a2z are uint16_t fields.
#define BOOL(c, n) {c, n, DBG_BOOL, -1, 0, 0, 0}
#define H(c, n) {c, n, DBG_HANDLE, -1, 0, 0, 0}
// Same as H except for 0x02 in the last column; four handles at the end of CLASS use it.
#define H2(c, n) {c, n, DBG_HANDLE, -1, 0, 0, 0x02}
#define STR(c, n) {c, n, DBG_STRING, -1, 0, 0, 0}
// The body keeps these as 32-bit fields whatever the size of a native pointer, which the asserted
// sizes rely on.
#define PTR(c, n) {c, n, DBG_POINTEUR, -1, 0, 0, 0}
#define MEM(c, n) {c, n, DBG_MEMOIRE, -1, 0, 0, 0}
// Side 0, the child end of a relation: the slot holds the single parent, as hclass of a SLOT does
// for CLASS-SLOT.
#define L1(c, n, r) {c, n, DBG_LIEN_1, r, 0, 0, 0}
// Side 1 but still a single link, for a parent limited to one child. LINK_1 uses it for hslot,
// whose relation allows exactly one.
#define L1P(c, n, r) {c, n, DBG_LIEN_1, r, 1, 0, 0}
// Side 1 with many children. Each relation needs one such slot, or an L1P, on its parent and an L1
// on its child.
#define LN(c, n, r) {c, n, DBG_LIEN_N, r, 1, 0, 0}
// Takes no room in the body, so the db_corps_ structs have no matching field; the slot still
// counts in the class's slot total.
#define CALC(c, n, f) {c, n, DBG_CALCUL, -1, 0, f, 0}
// The comparison function is fixed here, so both sorted vectors of CLASS share the same ordering.
#define SVEC(c, n) {c, n, DBG_SVEC, -1, 0, DB_FN_CMP_SEQUENCE, 0}

} // namespace

// Only slots a class declares itself appear here; inherited ones are listed under the base. Within
// a class, the stored slots must follow the field order of its db_corps_ struct, because offsets
// are computed from these rows and checked against it. For INDEX, after the 8 bytes of LOB,
// hslot_link_n falls at 8, hslot_link_1 at 12, duplicate at 16, and hvec_index_slot at 20 after
// two bytes of padding, for a body of 24. Adding a row also means updating the struct, and the
// sizes and slot counts of the class and all its descendants.
const db_slot_desc db_slots_desc[] = {
    CALC(DBC_CLASS, "hvec_instance", DB_FN_INSTANCE),
    CALC(DBC_CLASS, "hvec_all_instance", DB_FN_ALL_INSTANCE),
    CALC(DBC_CLASS, "hvec_all_anc", DB_FN_ALL_ANC),
    CALC(DBC_CLASS, "hvec_all_desc", DB_FN_ALL_DESC),
    CALC(DBC_CLASS, "hvec_all_slot", DB_FN_ALL_SLOT),
    L1(DBC_CLASS, "hroot", R_DATABASE_CLASS),
    U32(DBC_CLASS, "id"),
    STR(DBC_CLASS, "hname"),
    MEM(DBC_CLASS, "pfns"),
    U16(DBC_CLASS, "status"),
    U16(DBC_CLASS, "is_vector"),
    U16(DBC_CLASS, "nb_slots"),
    U16(DBC_CLASS, "nb_slots_wam"),
    U16(DBC_CLASS, "length"),
    U16(DBC_CLASS, "offset_bits"),
    L1(DBC_CLASS, "hancestor", R_ANCESTOR_CLASS),
    LN(DBC_CLASS, "hvec_descendent", R_ANCESTOR_CLASS),
    LN(DBC_CLASS, "hvec_slot", R_CLASS_SLOT),
    SVEC(DBC_CLASS, "hvec_slot_base"),
    SVEC(DBC_CLASS, "hvec_slot_wam"),
    LN(DBC_CLASS, "hvec_link", R_CLASS_LINK),
    LN(DBC_CLASS, "hvec_slot_type", R_TYPE_SLOT),
    H(DBC_CLASS, "hvec_fid"),
    LN(DBC_CLASS, "hvec_xxx", R_CLASS_LOB),
    H2(DBC_CLASS, "hs_hc_xxx"),
    H2(DBC_CLASS, "hs_hvec_xxx"),
    H2(DBC_CLASS, "hc_vec"),
    H2(DBC_CLASS, "hc_vob"),

    BOOL(DBC_DATABASE, "is_ram"),
    H(DBC_DATABASE, "hversion"),
    U32(DBC_DATABASE, "next_trans_no"),
    LN(DBC_DATABASE, "hvec_class", R_DATABASE_CLASS),
    LN(DBC_DATABASE, "hvec_trans", R_DATABASE_TRANS),
    U32(DBC_DATABASE, "trace"),
    PTR(DBC_DATABASE, "pfn_db_get_put"),

    H(DBC_DOB, "hvob"),
    H(DBC_DOB, "hnext_in_vob"),
    H(DBC_DOB, "htrans"),
    H(DBC_DOB, "hnext_in_trans"),
    H(DBC_DOB, "hlob"),
    U16(DBC_DOB, "status"),
    U16(DBC_DOB, "nb_lock"),

    L1P(DBC_INDEX, "hslot_link_n", R_INDEX_SLOT_LINK_N),
    H(DBC_INDEX, "hslot_link_1"),
    U16(DBC_INDEX, "duplicate"),
    LN(DBC_INDEX, "hvec_index_slot", R_INDEX_INDEX_SLOT),

    U16(DBC_INDEX_SLOT, "sequence"),
    BOOL(DBC_INDEX_SLOT, "a2z"),
    L1(DBC_INDEX_SLOT, "hindex", R_INDEX_INDEX_SLOT),
    L1(DBC_INDEX_SLOT, "hslot", R_SLOT_INDEX_SLOT),

    U32(DBC_LINK, "card_min"),
    U32(DBC_LINK, "card_max"),
    U16(DBC_LINK, "status"),
    H(DBC_LINK, "hlink_dest"),
    L1(DBC_LINK, "hclass", R_CLASS_LINK),
    L1(DBC_LINK, "hrel_child", R_REL_LINK_CHILD),
    L1(DBC_LINK, "hrel_parent", R_REL_LINK_PARENT),

    L1P(DBC_LINK_1, "hslot", R_LINK_1_SLOT_LINK_1),
    LN(DBC_LINK_N, "hvec_slot", R_LINK_N_SLOT_LINK_N),

    L1(DBC_LOB, "hc_xxx", R_CLASS_LOB),
    H(DBC_LOB, "hdob"),

    L1(DBC_MAP_SLOT, "hslot", R_SLOT_MAP_SLOT),

    CALC(DBC_OB, "_class", DB_FN_CLASSE),

    U32(DBC_PVEC, "flags"),
    U32(DBC_PBVEC, "nb"),
    U32(DBC_PBVEC, "flags2"),

    STR(DBC_REL, "hname"),
    LN(DBC_REL, "hvec_link_parent", R_REL_LINK_PARENT),
    LN(DBC_REL, "hvec_link_child", R_REL_LINK_CHILD),

    H(DBC_RLOCK, "hvob"),
    H(DBC_RLOCK, "hnext_in_vob"),
    H(DBC_RLOCK, "htrans"),
    H(DBC_RLOCK, "hnext_in_trans"),

    L1P(DBC_SLOT, "hmap_slot", R_SLOT_MAP_SLOT),
    STR(DBC_SLOT, "hname"),
    L1(DBC_SLOT, "htype", R_TYPE_SLOT),
    U16(DBC_SLOT, "sequence"),
    U16(DBC_SLOT, "status"),
    L1(DBC_SLOT, "hclass", R_CLASS_SLOT),
    LN(DBC_SLOT, "hvec_index_slot", R_SLOT_INDEX_SLOT),

    U16(DBC_SLOT_BASE, "offset"),
    U16(DBC_SLOT_BASE, "length"),

    PTR(DBC_SLOT_COMP, "pfn_get"),
    PTR(DBC_SLOT_COMP, "pfn_put"),
    PTR(DBC_SLOT_COMP, "pfn_venum_begin"),
    PTR(DBC_SLOT_COMP, "pfn_vfind"),

    L1(DBC_SLOT_LINK_1, "hlink", R_LINK_1_SLOT_LINK_1),
    L1(DBC_SLOT_LINK_N, "hlink", R_LINK_N_SLOT_LINK_N),
    L1(DBC_SLOT_LINK_N, "hindex", R_INDEX_SLOT_LINK_N),
    PTR(DBC_SLOT_SVEC, "pfn"),

    CALC(DBC_TRANS, "hdelta_meta", DB_FN_TRANS_CHAINE),
    CALC(DBC_TRANS, "hdelta_dob", DB_FN_TRANS_CHAINE),
    CALC(DBC_TRANS, "hdelta_dvec", DB_FN_TRANS_CHAINE),
    CALC(DBC_TRANS, "hvec_zombie", DB_FN_TRANS_CHAINE),
    CALC(DBC_TRANS, "hvec_rlock", DB_FN_RLOCK),
    MEM(DBC_TRANS, "pcontext"),
    L1(DBC_TRANS, "hroot", R_DATABASE_TRANS),
    STR(DBC_TRANS, "hname"),
    U32(DBC_TRANS, "no"),
    U16(DBC_TRANS, "status"),
    U16(DBC_TRANS, "nb_open"),
    L1(DBC_TRANS, "htrans_tree", R_TRANS_TREE),
    LN(DBC_TRANS, "hvec_trans_tree", R_TRANS_TREE),
    L1(DBC_TRANS, "htrans_chrono", R_TRANS_CHRONO),
    LN(DBC_TRANS, "hvec_trans_chrono", R_TRANS_CHRONO),
    H(DBC_TRANS, "hcurrent"),
    H(DBC_TRANS, "htrans_top"),
    H(DBC_TRANS, "hnext_enum_in_trans"),
    H(DBC_TRANS, "hnext_meta_in_trans"),
    H(DBC_TRANS, "hnext_dob_in_trans"),
    H(DBC_TRANS, "hnext_dvec_in_trans"),
    H(DBC_TRANS, "hnext_zombie_in_trans"),
    H(DBC_TRANS, "hnext_rlock_in_trans"),
    H(DBC_TRANS, "hnext_rlocked_vob_in_trans"),
    H(DBC_TRANS, "hvec_fvob_zombies"),
    H(DBC_TRANS, "hlog"),
    U32(DBC_TRANS, "max_nb_log"),
    LN(DBC_TRANS, "hvec_log", R_TRANS_TRANS_LOG),

    L1(DBC_TRANS_LOG, "htrans", R_TRANS_TRANS_LOG),
    U32(DBC_TRANS_LOG, "no"),
    STR(DBC_TRANS_LOG, "hname"),
    H(DBC_TRANS_LOG, "hvec_dob"),
    H(DBC_TRANS_LOG, "hvec_val"),
    H(DBC_TRANS_LOG, "hvec_chunk"),
    U16(DBC_TRANS_LOG, "status"),

    H(DBC_VOB, "htrans_rlock"),
    H(DBC_VOB, "hnext_rlocked_vob_in_trans"),
    H(DBC_CVOB, "hchunk"),
    U32(DBC_FVOB, "fid"),
    H(DBC_VVEC, "hparent"),
    H(DBC_VVEC, "hslot"),
    H(DBC_VVEC_DUPL, "hvsvec"),
    H(DBC_VSVEC, "hvec_duplicates"),
};

// Counts declarations, not cells: it is smaller than DBS_NB because an inherited slot has one row
// here but a cell in every class that receives it.
const uint32_t db_nb_slots_desc = sizeof db_slots_desc / sizeof db_slots_desc[0];
