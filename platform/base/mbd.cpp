/*
** platform/base/mbd.cpp  --  the keyed record store (mbd.h)
**
** Sized for parsed template sets: a few thousand records, built once and
** then read many times, so lookups are hashed and children are kept in
** connection order beside a hash of their keys.  Records are never removed
** one by one, which keeps the numbering a plain index.
**
** Interface (mbd.h):  every mbd_* operation
** Calls:              mm_* for the variable fields
*/
#include "platform/base/mbd.h"

#include "platform/base/erreur.h"
#include "platform/base/mm.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// The store's own copy of one link's state. Disconnecting works from this copy, not from the link
// word in the fixed part, so the parent and the key under which the child was filed are still
// known when its entries must be erased.
struct lien_etat {
    mbd_rec parent = 0;
    int32_t entier = 0;
    std::string texte;
};

// The children of one parent for one (type, link) pair. At most one of the two maps is filled,
// according to the link's key kind, and it changes together with ordre. A link without keys leaves
// both empty, so nothing is checked for uniqueness there.
struct enfants {
    std::vector<mbd_rec> ordre;
    std::unordered_map<int32_t, mbd_rec> par_entier;
    std::unordered_map<std::string, mbd_rec> par_texte;
};

struct enreg {
    int32_t type = 0;
    std::unique_ptr<std::byte[]> fixe;
    std::string nom;
    std::vector<lien_etat> liens;
    /* Children by (type of the child, link): the key is type << 16 | link. */
    std::map<uint64_t, enfants> enfants_par_lien;
};

// Type 3 with link 2 gives 3 * 65536 + 2 = 196610. Keys stay distinct as long as link numbers are
// below 65536.
uint64_t cle_liste(int32_t type, uint32_t lien)
{
    return (uint64_t(uint32_t(type)) << 16) | lien;
}

} // namespace

// par_type and noms are indexed by type number and sized once in mbd_alloc; the names map of a
// type without names stays empty.
struct mbd {
    std::vector<mbd_type_def> types;
    std::vector<enreg> enregs;                              /* record n at n - 1 */
    std::vector<std::vector<mbd_rec>> par_type;             /* creation order */
    std::vector<std::unordered_map<std::string, mbd_rec>> noms;
};

namespace {

const mbd_type_def& type_de(contexte_module* ctx, const mbd* s, int32_t type)
{
    // The sign is tested before the cast, since a negative type would become a huge index.
    if (type < 0 || size_t(type) >= s->types.size()) raise_erreur_avec_msg(ctx, ERR_PRECONDITION, "mbd: type");
    return s->types[size_t(type)];
}

// A template so that a const store yields a const record and a mutable one a mutable record. Zero
// needs its own test: it passes the upper bound, and r - 1 would wrap.
template <class S>
auto& enreg_de(contexte_module* ctx, S* s, mbd_rec r)
{
    if (r == 0 || r > s->enregs.size()) raise_erreur_avec_msg(ctx, ERR_PRECONDITION, "mbd: record");
    return s->enregs[r - 1];
}

// Only the index is checked here; mbd_alloc has already checked that each offset leaves room for a
// handle inside the fixed part.
hmem& slot_var(contexte_module* ctx, const mbd* s, const enreg& e, uint32_t var)
{
    const mbd_type_def& t = s->types[size_t(e.type)];
    if (var >= t.nb_vars) raise_erreur_avec_msg(ctx, ERR_PRECONDITION, "mbd: field");
    return *reinterpret_cast<hmem*>(e.fixe.get() + t.vars[var]);
}

// Does not check the link number: callers run verifier_lien first.
mbd_rec& mot_lien(const mbd* s, const enreg& e, uint32_t lien)
{
    return *reinterpret_cast<mbd_rec*>(e.fixe.get() + s->types[size_t(e.type)].liens[lien].offset);
}

void verifier_lien(contexte_module* ctx, const mbd* s, const enreg& e, uint32_t lien)
{
    if (lien >= s->types[size_t(e.type)].nb_liens) raise_erreur_avec_msg(ctx, ERR_PRECONDITION, "mbd: link");
}

} // namespace

mbd* mbd_alloc(contexte_module* ctx, const mbd_type_def* types, uint32_t nb_types)
{
    auto s = std::make_unique<mbd>();
    // Copies the definitions but not the arrays behind vars and liens, which must therefore
    // outlive the store.
    s->types.assign(types, types + nb_types);
    // Offsets are checked once here so that later accesses need only check indexes. With a fixed
    // part of 8 bytes, a 4-byte slot at offset 4 is accepted and one at offset 5 raises.
    for (const mbd_type_def& t : s->types) {
        for (uint32_t i = 0; i < t.nb_vars; i++)
            if (t.vars[i] + sizeof(hmem) > t.taille) raise_erreur_avec_msg(ctx, ERR_PRECONDITION, "mbd: field");
        for (uint32_t i = 0; i < t.nb_liens; i++)
            if (t.liens[i].offset + sizeof(mbd_rec) > t.taille)
                raise_erreur_avec_msg(ctx, ERR_PRECONDITION, "mbd: link");
    }
    s->par_type.resize(nb_types);
    s->noms.resize(nb_types);
    return s.release();
}

void mbd_free(contexte_module* ctx, mbd* s)
{
    if (!s) return;
    // The handles are plain words inside the fixed parts, which no destructor knows of, so they
    // are released before the delete. A block on which someone else holds a reference survives the
    // store.
    for (enreg& e : s->enregs) {
        const mbd_type_def& t = s->types[size_t(e.type)];
        for (uint32_t i = 0; i < t.nb_vars; i++) {
            hmem& h = *reinterpret_cast<hmem*>(e.fixe.get() + t.vars[i]);
            if (h) mm_decr_refc(ctx, h);
            h = 0;
        }
    }
    delete s;
}

mbd_rec mbd_add(contexte_module* ctx, mbd* s, int32_t type, const char* nom)
{
    const mbd_type_def& t = type_de(ctx, s, type);
    if (t.par_nom) {
        if (!nom || s->noms[size_t(type)].count(nom)) raise_erreur_avec_msg(ctx, ERR_PRECONDITION, "mbd: name");
    }
    // Keeps record numbers within 32 bits. Like the checks above, it comes before any change, so a
    // refused add leaves the store as it was.
    if (s->enregs.size() >= UINT32_MAX - 1) raise_erreur_avec_msg(ctx, ERR_MEMOIRE);
    enreg e;
    e.type = type;
    // The trailing () zeroes the bytes: handle slots and link words must start at 0, because
    // mbd_set_var and mbd_free release any nonzero handle they find.
    e.fixe.reset(new std::byte[t.taille ? t.taille : 1]());
    e.liens.resize(t.nb_liens);
    if (t.par_nom) e.nom = nom;
    s->enregs.push_back(std::move(e));
    mbd_rec r = mbd_rec(s->enregs.size());
    s->par_type[size_t(type)].push_back(r);
    if (t.par_nom) s->noms[size_t(type)].emplace(nom, r);
    return r;
}

mbd_rec mbd_find(contexte_module* ctx, const mbd* s, int32_t type, const char* nom)
{
    // Called only for its range check, so an unknown type raises even when the name is null.
    type_de(ctx, s, type);
    if (!nom) return 0;
    const auto& noms = s->noms[size_t(type)];
    auto it = noms.find(nom);
    return it == noms.end() ? 0 : it->second;
}

// Looks for a holder of the key before touching anything. If record 4 holds key 7 under parent 1,
// connecting record 5 with key 7 returns 0 and leaves 5 where it was, while connecting 4 again
// with 7 returns 1 and keeps its place in the order. On a link without keys, connecting again
// moves the child to the end.
int mbd_conn2(contexte_module* ctx, mbd* s, mbd_rec r, uint32_t lien, mbd_rec parent, const mbd_cle* cle)
{
    enreg& e = enreg_de(ctx, s, r);
    verifier_lien(ctx, s, e, lien);
    enreg& p = enreg_de(ctx, s, parent);
    int32_t genre = s->types[size_t(e.type)].liens[lien].genre_cle;
    // The reference stays good through the mbd_disconn below, as that call removes entries inside
    // lists but never a list from the map.
    enfants& liste = p.enfants_par_lien[cle_liste(e.type, lien)];
    std::string texte = genre == MBD_CLE_TEXTE && cle && cle->texte ? std::string(cle->texte, cle->longueur) : "";
    // A null key on a numbered link counts as key 0, so only one child per parent can be connected
    // that way.
    int32_t entier = genre == MBD_CLE_ENTIER && cle ? cle->entier : 0;
    mbd_rec tenant = 0;
    if (genre == MBD_CLE_ENTIER && liste.par_entier.count(entier)) tenant = liste.par_entier[entier];
    if (genre == MBD_CLE_TEXTE && liste.par_texte.count(texte)) tenant = liste.par_texte[texte];
    if (tenant) return tenant == r ? 1 : 0;
    mbd_disconn(ctx, s, r, lien);
    liste.ordre.push_back(r);
    if (genre == MBD_CLE_ENTIER) liste.par_entier.emplace(entier, r);
    if (genre == MBD_CLE_TEXTE) liste.par_texte.emplace(texte, r);
    e.liens[lien] = lien_etat{parent, entier, std::move(texte)};
    mot_lien(s, e, lien) = parent;
    return 1;
}

void mbd_disconn(contexte_module* ctx, mbd* s, mbd_rec r, uint32_t lien)
{
    enreg& e = enreg_de(ctx, s, r);
    verifier_lien(ctx, s, e, lien);
    lien_etat& l = e.liens[lien];
    if (!l.parent) return;
    // The parent number was checked when the link was connected and records are not removed, so it
    // needs no new check.
    enfants& liste = s->enregs[l.parent - 1].enfants_par_lien[cle_liste(e.type, lien)];
    /* From the end: a caller that takes every child off does it last first, in constant time each. */
    auto it = std::find(liste.ordre.rbegin(), liste.ordre.rend(), r);
    // A reverse iterator's base() is one element further on. In {5, 7, 9} with the match on 7,
    // it.base() is at 9 and std::next(it).base() at 7, the one to erase.
    if (it != liste.ordre.rend()) liste.ordre.erase(std::next(it).base());
    int32_t genre = s->types[size_t(e.type)].liens[lien].genre_cle;
    if (genre == MBD_CLE_ENTIER) liste.par_entier.erase(l.entier);
    if (genre == MBD_CLE_TEXTE) liste.par_texte.erase(l.texte);
    // Comes after the erasures, which need the old key.
    l = lien_etat{};
    mot_lien(s, e, lien) = 0;
}

mbd_rec mbd_find_child(contexte_module* ctx, const mbd* s, mbd_rec parent, int32_t type, uint32_t lien,
                       const mbd_cle* cle)
{
    const mbd_type_def& t = type_de(ctx, s, type);
    if (lien >= t.nb_liens) raise_erreur_avec_msg(ctx, ERR_PRECONDITION, "mbd: link");
    const enreg& p = enreg_de(ctx, s, parent);
    auto it = p.enfants_par_lien.find(cle_liste(type, lien));
    // Unlike mbd_conn2, a null key is not read as key 0 here: it finds nothing.
    if (it == p.enfants_par_lien.end() || !cle) return 0;
    if (t.liens[lien].genre_cle == MBD_CLE_ENTIER) {
        auto k = it->second.par_entier.find(cle->entier);
        return k == it->second.par_entier.end() ? 0 : k->second;
    }
    if (t.liens[lien].genre_cle == MBD_CLE_TEXTE) {
        auto k = it->second.par_texte.find(std::string(cle->texte ? cle->texte : "", cle->texte ? cle->longueur : 0));
        return k == it->second.par_texte.end() ? 0 : k->second;
    }
    return 0;
}

void mbd_set_var(contexte_module* ctx, mbd* s, mbd_rec r, uint32_t var, const void* donnees, size_t taille)
{
    enreg& e = enreg_de(ctx, s, r);
    hmem& h = slot_var(ctx, s, e, var);
    // The new block is filled before the old one is released, so donnees may point into the
    // field's present value, and a failed allocation leaves that value in place.
    hmem nouveau = 0;
    if (taille) {
        nouveau = mm_alloc(ctx, tag4("MBDV"), taille, 0);
        std::memcpy(mm_ptr(ctx, nouveau), donnees, taille);
    }
    if (h) mm_decr_refc(ctx, h);
    h = nouveau;
}

void* mbd_get_ptr2(contexte_module* ctx, const mbd* s, mbd_rec r, int32_t champ, size_t* taille)
{
    const enreg& e = enreg_de(ctx, s, r);
    const mbd_type_def& t = s->types[size_t(e.type)];
    size_t n = 0;
    void* p = nullptr;
    if (champ == MBD_FIXE) {
        n = t.taille;
        p = e.fixe.get();
    } else if (champ == MBD_NOM) {
        n = e.nom.size();
        p = const_cast<char*>(e.nom.c_str());
    } else if (champ == MBD_CLE) {
        // A type without links has no key to give and raises here.
        verifier_lien(ctx, s, e, 0);
        const lien_etat& l = e.liens[0];
        if (t.liens[0].genre_cle == MBD_CLE_TEXTE) {
            n = l.texte.size();
            p = const_cast<char*>(l.texte.c_str());
        } else {
            n = sizeof l.entier;
            p = const_cast<int32_t*>(&l.entier);
        }
    } else if (champ >= 0) {
        // An empty field is no error: p stays null and the size 0.
        hmem h = slot_var(ctx, s, e, uint32_t(champ));
        if (h) {
            n = mm_get_size(ctx, h);
            p = mm_ptr(ctx, h);
        }
    } else {
        raise_erreur_avec_msg(ctx, ERR_PRECONDITION, "mbd: field");
    }
    if (taille) *taille = n;
    return p;
}

int32_t mbd_get_type(contexte_module* ctx, const mbd* s, mbd_rec r)
{
    return enreg_de(ctx, s, r).type;
}

// Cannot raise, having no context: a wrong type shows up at the first mbd_enum_next.
void mbd_enum_init(mbd_enum* e, const mbd* s, int32_t type)
{
    *e = mbd_enum{};
    e->store = s;
    e->type = type;
}

// A parent of 0 is not refused: mbd_enum_next then goes through all records of the type and
// ignores lien.
void mbd_enum_child_init(mbd_enum* e, const mbd* s, mbd_rec parent, int32_t type, uint32_t lien)
{
    *e = mbd_enum{};
    e->store = s;
    e->parent = parent;
    e->type = type;
    e->lien = lien;
}

// Finds the list anew at each call and keeps only an index into it, so a vector that grows between
// calls does no harm. The position does not move at the end, so a record added after a 0 is
// delivered by the next call.
mbd_rec mbd_enum_next(contexte_module* ctx, mbd_enum* e)
{
    const mbd* s = e->store;
    if (!s) return 0;
    const std::vector<mbd_rec>* liste = nullptr;
    if (!e->parent) {
        type_de(ctx, s, e->type);
        liste = &s->par_type[size_t(e->type)];
    } else {
        const enreg& p = enreg_de(ctx, s, e->parent);
        auto it = p.enfants_par_lien.find(cle_liste(e->type, e->lien));
        // A parent that never had a child through this link has no list, which counts as an empty
        // one.
        if (it == p.enfants_par_lien.end()) return 0;
        liste = &it->second.ordre;
    }
    if (e->position >= liste->size()) return 0;
    return (*liste)[e->position++];
}
