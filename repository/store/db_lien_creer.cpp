/*
** repository/store/db_lien_creer.cpp  --  relations, their ends and the link slots that reach them
**
** The repository declares one relation per meta-model link when a
** database opens; each end knows its class, cardinality and the end on the
** other side, so that a write through a link slot finds the partner's end
** in one step in the common case of one end a side.
**
** Interface (db_modele.h):  db_obj_nomme_creer, db_link_creer,
**     db_slot_link_creer, db_lien_marquer, db_lien_trouver,
**     db_obj_select_vec, db_lien_statut_teste
*/
#include "repository/store/store_int.h"

#include <algorithm>

namespace {

// Cell numbers of the kernel slots written below. c() fills them by position and they share one
// type, so a field moved here without its initialiser still compiles and sends writes to another
// slot.
struct cellules {
    uint32_t rel_hname, rel_parent, rel_enfant;
    uint32_t card_min, card_max, status, dest, hclass, hrel_child, hrel_parent;
    uint32_t sll1_hlink, slln_hlink;
    uint32_t classe_status;
};

const cellules& c()
{
    // Looked up once, on the first call, so the kernel cells must be resolvable by then.
    static const cellules c{
        db_cellule_noyau(DBC_REL, "hname"),          db_cellule_noyau(DBC_REL, "hvec_link_parent"),
        db_cellule_noyau(DBC_REL, "hvec_link_child"), db_cellule_noyau(DBC_LINK, "card_min"),
        db_cellule_noyau(DBC_LINK, "card_max"),      db_cellule_noyau(DBC_LINK, "status"),
        db_cellule_noyau(DBC_LINK, "hlink_dest"),    db_cellule_noyau(DBC_LINK, "hclass"),
        db_cellule_noyau(DBC_LINK, "hrel_child"),    db_cellule_noyau(DBC_LINK, "hrel_parent"),
        db_cellule_noyau(DBC_SLOT_LINK_1, "hlink"),  db_cellule_noyau(DBC_SLOT_LINK_N, "hlink"),
        db_cellule_noyau(DBC_CLASS, "status"),
    };
    return c;
}

// db_slot_put receives only the address of the value, so T must have the width of the cell. An OR
// of two uint16_t gives an int, hence the casts back to uint16_t in the callers.
template <class T>
void poser(db_contexte* ctx, db_objet obj, uint32_t cellule, T valeur)
{
    db_slot_put(ctx, db_slot_noyau(ctx, cellule), obj, &valeur);
}

// The pointer leads into the record itself: callers copy the fields they need before writing, or
// call this again afterwards.
db_corps_link* bout_(db_contexte* ctx, db_objet b) { return db_rec<db_corps_link>(ctx, b); }

void statut_ou(db_contexte* ctx, db_objet bout, uint16_t bits)
{
    uint16_t s = uint16_t(bout_(ctx, bout)->status | bits);
    poser(ctx, bout, c().status, s);
}

void classe_statut_ou(db_contexte* ctx, db_objet classe, uint16_t bits)
{
    uint16_t s = uint16_t(db_classe_corps(ctx, classe)->status | bits);
    poser(ctx, classe, c().classe_status, s);
}

/* The ends of one side of a relation. */
void cote(db_contexte* ctx, db_objet relation, bool enfant, std::vector<db_objet>* r)
{
    auto* rel = db_rec<db_corps_rel>(ctx, relation);
    db_vec_elements(ctx, enfant ? rel->hvec_link_child : rel->hvec_link_parent, r);
}

// An end carries its relation in one of two fields, according to its side; db_link_creer writes
// only that one.
db_objet relation_de(db_contexte* ctx, db_objet bout)
{
    auto* b = bout_(ctx, bout);
    return (b->status & DB_LS_ENFANT) ? b->hrel_child : b->hrel_parent;
}

/* Does end D answer for `cible` (the object at D's side) given `proprietaire`? */
bool repond(db_contexte* ctx, db_objet d, db_objet proprietaire, db_objet cible)
{
    auto* b = bout_(ctx, d);
    uint16_t status = b->status;
    db_objet hclass = b->hclass;
    db_objet classe = db_obj_classe(ctx, cible);
    if (!classe) return false;
    // Without DB_LS_CLASSE_EXACTE, objects of derived classes are accepted too.
    bool ok = (status & DB_LS_CLASSE_EXACTE) ? classe == hclass : db_class_is_a(ctx, classe, hclass);
    if (!ok || !(status & DB_LS_AMBIGU)) return ok;
    /* Ambiguous: only the end through which the target already refers to the owner. */
    if (status & DB_LS_UN) {
        // An end that has no slot yet answers no, as does a target whose reference names another
        // owner.
        db_objet s = db_rec<db_corps_link_1>(ctx, d)->hslot, v = 0;
        return s && db_slot_get(ctx, s, cible, &v) && v == proprietaire;
    }
    std::vector<db_objet> slots, membres;
    db_vec_elements(ctx, db_rec<db_corps_link_n>(ctx, d)->hvec_slot, &slots);
    // It is enough that one of the end's collections holds the owner; slots without a value are
    // passed over.
    for (db_objet s : slots) {
        db_objet v = 0;
        if (!db_slot_get(ctx, s, cible, &v) || !v) continue;
        db_vec_elements(ctx, v, &membres);
        if (std::find(membres.begin(), membres.end(), proprietaire) != membres.end()) return true;
    }
    return false;
}

} // namespace

db_objet db_obj_nomme_creer(db_contexte* ctx, const char* nom)
{
    db_objet rel = db_new(ctx, ctx->classes[DBC_REL]);
    poser(ctx, rel, c().rel_hname, db_hstring_creer(ctx, nom ? nom : ""));
    return rel;
}

// Creates an end and ties it to its relation. Only a card_max of 1 makes a to-one end: 1..1 gives
// DB_LS_UN and DB_LS_EXACT, 0..1 gives DB_LS_UN alone, 0..5 gives DB_LS_N.
db_objet db_link_creer(db_contexte* ctx, db_objet relation, db_objet classe, uint16_t enfant, uint32_t card_min,
                       uint32_t card_max)
{
    uint16_t status = enfant ? DB_LS_ENFANT : DB_LS_PARENT;
    status |= card_max == 1 ? DB_LS_UN : DB_LS_N;
    if (card_min == 1 && card_max == 1) status |= DB_LS_EXACT;
    std::vector<db_objet> autres, memes;
    cote(ctx, relation, !enfant, &autres);
    // A direct partner is kept only when the other side has exactly one end; otherwise
    // db_lien_trouver has to go through the relation.
    db_objet dest = autres.size() == 1 ? autres[0] : 0;
    db_objet b = db_new(ctx, ctx->classes[(status & DB_LS_UN) ? DBC_LINK_1 : DBC_LINK_N]);
    poser(ctx, b, c().hclass, classe);
    poser(ctx, b, c().card_min, card_min);
    poser(ctx, b, c().card_max, card_max);
    poser(ctx, b, c().status, status);
    if (dest) poser(ctx, b, c().dest, dest);
    // Must come before the same side is read: the counts below rely on the new end being among its
    // members.
    poser(ctx, b, enfant ? c().hrel_child : c().hrel_parent, relation);
    cote(ctx, relation, enfant != 0, &memes);
    if (dest) {
        /* The other side's end points back while this side has one end only. */
        db_objet retour = memes.size() == 1 ? b : 0;
        // With parent P, a first child C makes P and C point at each other. A second child C2 also
        // points at P, but P's own pointer is reset to 0, since P now has two candidates.
        poser(ctx, dest, c().dest, retour);
    }
    // Two ends of one side with the same class cannot be told apart by class. For classes A, B, A
    // the first and third are marked, including the one created earlier, and repond then looks at
    // the actual references.
    if (memes.size() > 1) {
        for (size_t i = 0; i < memes.size(); ++i)
            for (size_t j = i + 1; j < memes.size(); ++j)
                if (bout_(ctx, memes[i])->hclass == bout_(ctx, memes[j])->hclass) {
                    statut_ou(ctx, memes[i], DB_LS_AMBIGU);
                    statut_ou(ctx, memes[j], DB_LS_AMBIGU);
                }
    }
    return b;
}

db_objet db_slot_link_creer(db_contexte* ctx, db_objet classe, const char* nom, uint32_t sequence, db_objet bout)
{
    auto* b = bout_(ctx, bout);
    uint16_t bs = b->status;
    uint32_t mn = b->card_min, mx = b->card_max;
    // differer reads these bits when a collection is not loaded: DB_LS_MAX makes an add load it
    // first, DB_LS_MIN a removal. A range 1..5 sets both; 0..0xFFFFFFFF sets neither.
    if (bs & DB_LS_N) {
        uint16_t plus = 0;
        if (mn) plus |= DB_LS_MIN;
        if (mx != 0xFFFFFFFF) plus |= DB_LS_MAX;
        if (plus) statut_ou(ctx, bout, plus);
    }
    bool un = bs & DB_LS_UN;
    uint16_t st = (bs & DB_LS_ENFANT) ? 0x0A : 0x1E;
    if (bs & DB_LS_EXACT) st |= DB_SS_MARQUE;
    db_objet s = db_new(ctx, ctx->classes[un ? DBC_SLOT_LINK_1 : DBC_SLOT_LINK_N], classe, nom, sequence, st,
                        ctx->classes[DBC_HOB]);
    // Each slot kind has its own cell for the end, even though the field lies at the same offset
    // in both records.
    poser(ctx, s, un ? c().sll1_hlink : c().slln_hlink, bout);
    return s;
}

// Adds bits to an end and carries them over to its partner and the classes concerned.
// DB_LS_MARQUE_80 on a child end with a to-many partner marks both ends, the partner's class with
// 0x100 and the child's class with 0x80.
uint16_t db_lien_marquer(db_contexte* ctx, db_objet bout, uint16_t bits)
{
    statut_ou(ctx, bout, bits);
    auto* b = bout_(ctx, bout);
    uint16_t status = b->status;
    db_objet dest = b->hlink_dest, classe = b->hclass;
    // The partner receives the whole of bits, but only if DB_LS_MARQUE_80 is among them and a
    // direct partner is known.
    if ((bits & DB_LS_MARQUE_80) && dest) {
        statut_ou(ctx, dest, bits);
        if (bout_(ctx, dest)->status & DB_LS_N) classe_statut_ou(ctx, bout_(ctx, dest)->hclass, 0x100);
    }
    if (status & DB_LS_ENFANT) {
        if (bits & DB_LS_MARQUE_80) classe_statut_ou(ctx, classe, 0x80);
        if (bits & DB_LS_MARQUE_100) classe_statut_ou(ctx, classe, 0x40);
    }
    return bout_(ctx, bout)->status;
}

// Finds the opposite end that answers for cible, or 0. The link maintenance uses it to learn which
// slots of the partner to write.
db_objet db_lien_trouver(db_contexte* ctx, db_objet proprietaire, db_objet bout, db_objet cible)
{
    auto* b = bout_(ctx, bout);
    // A direct partner settles the answer: if it refuses the target, no other end is tried.
    if (db_objet dest = b->hlink_dest) return repond(ctx, dest, proprietaire, cible) ? dest : 0;
    db_objet relation = relation_de(ctx, bout);
    if (!relation) return 0;
    std::vector<db_objet> autres;
    cote(ctx, relation, !(b->status & DB_LS_ENFANT), &autres);
    // The first end that answers wins, so the order of the relation's vector counts when several
    // accept the class.
    for (db_objet d : autres)
        if (repond(ctx, d, proprietaire, cible)) return d;
    return 0;
}

// Gathers the slots of the class's ends whose status bits under masque equal valeur. With masque
// DB_LS_ENFANT, valeur DB_LS_ENFANT takes the child ends and 0 the others; a bit of valeur outside
// masque matches nothing.
uint16_t db_obj_select_vec(db_contexte* ctx, db_selection* res, db_objet classe, uint16_t masque, uint16_t valeur)
{
    std::vector<db_objet> bouts, slots;
    db_vec_elements(ctx, db_classe_corps(ctx, classe)->hvec_link, &bouts);
    // Made even when nothing matches: the caller then gets an empty vector and still the answer 1.
    db_objet vec = db_new(ctx, ctx->classes[DBC_PVEC], 4, 0, 3);
    for (db_objet d : bouts) {
        auto* b = bout_(ctx, d);
        if ((b->status & masque) != valeur) continue;
        if (b->status & DB_LS_UN) {
            db_objet s = db_rec<db_corps_link_1>(ctx, d)->hslot;
            if (s) db_vec_splice(ctx, vec, DB_FIN, 0, &s, 1);
        } else {
            db_vec_elements(ctx, db_rec<db_corps_link_n>(ctx, d)->hvec_slot, &slots);
            if (!slots.empty()) db_vec_splice(ctx, vec, DB_FIN, 0, slots.data(), uint32_t(slots.size()));
        }
    }
    res->vec = vec;
    res->offset = db_obj_pfns(ctx, vec)->longueur;
    // Read after the last splice, so that it counts every slot appended.
    res->nb = db_vec_get_nb(ctx, vec);
    return 1;
}

// All bits of masque must be set, not just one; a slot without an end answers 0 even for a masque
// of 0.
uint16_t db_lien_statut_teste(db_contexte* ctx, db_objet slot, uint16_t masque)
{
    /* Both link slot kinds keep their end at the same place. */
    static_assert(offsetof(db_corps_slot_link_1, hlink) == offsetof(db_corps_slot_link_n, hlink));
    db_objet bout = db_rec<db_corps_slot_link_1>(ctx, slot)->hlink;
    return bout && (bout_(ctx, bout)->status & masque) == masque;
}
