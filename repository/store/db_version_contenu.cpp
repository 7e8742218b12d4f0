/*
** repository/store/db_version_contenu.cpp  --  what a version changed, and replaying a vector version
**
** The log of a transaction lists, per changed record, the slots whose
** change bit is set; the conflict test between siblings compares vector
** versions element by element.  Both are walks over one version, made once
** per transaction end, so they build their list up front (the slots read
** once, the two vectors sorted once) and enumerate it.
**
** Interface (store_int.h):  db_dob_contenu (handler 4 of the delta
**     classes), db_dob_rejouer (handler 23)
*/
#include "repository/store/store_int.h"

#include <string>
#include <unordered_map>

namespace {

/* An enumerator over a PVEC of entries {element, u32 answer}: each step
** copies the element into the caller's cell and answers its code. */
#pragma pack(push, 4)
struct diff_propre {
    db_objet liste;
    uint32_t taille;
    uint32_t courant;
};
#pragma pack(pop)

uint16_t diff_suivant(db_contexte* ctx, db_objet e)
{
    db_enum_corps* c = db_enum_c(ctx, e);
    if (db_enum_etat_bas(c) == DB_ENUM_FINI) return 0;
    auto* p = db_enum_propre<diff_propre>(ctx, e);
    db_vec_vue v;
    if (!db_vec_voir(ctx, p->liste, &v) || p->courant >= v.nb) {
        db_enum_poser_etat(c, DB_ENUM_FINI);
        return 0;
    }
    db_enum_poser_etat(c, 1);
    const char* x = v.elems + size_t(p->courant) * v.taille;
    std::memcpy(c->sortie, x, p->taille);
    c->position = p->courant++;
    return uint16_t(db_lire32(x, p->taille));
}

void diff_fin(db_contexte* ctx, db_objet e)
{
    db_objet l = db_enum_propre<diff_propre>(ctx, e)->liste;
    db_enum_propre<diff_propre>(ctx, e)->liste = 0;
    if (l && db_est_objet(ctx, l)) db_obj_release(ctx, l);
}

/* The elements of a vector value as byte strings. */
std::vector<std::string> elements(db_contexte* ctx, db_objet vec)
{
    std::vector<std::string> r;
    if (!vec) return r;
    uint32_t n = db_vec_get_nb(ctx, vec), w = db_vec_get_taille_elem(ctx, vec);
    std::string tout(size_t(n) * w, '\0');
    if (n) db_vec_lire(ctx, vec, 0, n, tout.data());
    r.reserve(n);
    for (uint32_t i = 0; i < n; ++i) r.push_back(tout.substr(size_t(i) * w, w));
    return r;
}

/* What `nouveau` holds and `ancien` does not, and the reverse (multisets,
** each in its vector's order: replayed additions keep their order). */
void difference(const std::vector<std::string>& nouveau, const std::vector<std::string>& ancien,
                std::vector<std::string>* plus, std::vector<std::string>* moins)
{
    std::unordered_map<std::string, int32_t> compte;
    for (auto& x : ancien) ++compte[x];
    for (auto& x : nouveau) {
        auto it = compte.find(x);
        if (it != compte.end() && it->second > 0) --it->second;
        else plus->push_back(x);
    }
    for (auto& x : ancien) {
        auto it = compte.find(x);
        if (it->second > 0) {
            --it->second;
            moins->push_back(x);
        }
    }
}

/* The value the version was made from. */
db_objet valeur_precedente(db_contexte* ctx, db_objet v)
{
    auto* d = db_dob(ctx, v);
    if (d->status == DB_DOB_CREE || !d->htrans || d->htrans == 0xFFFFFFFF) return 0;
    db_objet precedent = db_tr(ctx, d->htrans)->htrans_chrono;
    db_objet p = precedent ? db_version_visible(ctx, d->hvob, precedent) : 0;
    return p ? db_version_valeur(ctx, p) : 0;
}

db_objet liste_slots_changes(db_contexte* ctx, db_objet rec)
{
    db_objet l = db_new(ctx, ctx->classes[DBC_PVEC], 4, 0, 7);
    db_pfns* t = db_obj_pfns(ctx, rec);
    if (!(t->flags & DB_PF_BITS)) return l;
    std::vector<db_objet> slots;
    db_classe_liste(ctx, t->classe, DB_LISTE_BASE, &slots);
    for (db_objet s : slots)
        if (db_plan_bit(ctx, rec, 1, db_rec<db_corps_slot>(ctx, s)->sequence)) db_vec_splice(ctx, l, DB_FIN, 0, &s, 1);
    return l;
}

} // namespace

/* 4 content: the changed slots of a record version; the elements a vector
** version has that its predecessor lacks (answer 3) and the reverse (5),
** among those the current transaction changed. */
DB_HANDLER(db_dob_contenu)
{
    void* sortie = reinterpret_cast<void*>((*a)[0]);
    db_objet valeur = db_version_valeur(ctx, obj);
    if (!valeur) return db_enum_vide(ctx, sortie);
    if (db_obj_pfns(ctx, valeur)->taille_elem == 0) {
        db_objet l = liste_slots_changes(ctx, valeur);
        db_objet e = db_pvec_enum_creer(ctx, l, sortie, 0, 0);
        db_enum_c(ctx, e)->cle_ordre = 1;
        return e;
    }
    std::vector<std::string> plus, moins;
    difference(elements(ctx, valeur), elements(ctx, valeur_precedente(ctx, obj)), &plus, &moins);
    uint32_t w = db_vec_get_taille_elem(ctx, valeur);
    if (w + 4 > DB_VEC_TAILLE_MAX) db_erreur_ram(ctx, DB_ERR_VEC_PLEIN, "vector elements too wide to compare");
    db_objet l = db_new(ctx, ctx->classes[DBC_PVEC], w + 4, 0, 7);
    auto ajouter = [&](const std::string& x, uint32_t code) {
        std::string entree = x;
        entree.append(reinterpret_cast<const char*>(&code), 4);
        db_vec_splice(ctx, l, DB_FIN, 0, entree.data(), 1);
    };
    /* Only the elements the current transaction has a version of: those it
    ** changed itself.  Elements that are no versioned objects (atoms, runs)
    ** have no version to ask about and are all delivered. */
    auto retenu = [&](const std::string& x) {
        if (w != 4) return true;
        db_objet e = db_lire32(x.data(), 0);
        if (!db_est_objet(ctx, e) || !db_est_delta(ctx, e)) return true;
        return db_version_de(ctx, db_dob(ctx, e)->hvob, ctx->trans_courante) != 0;
    };
    for (auto& x : plus)
        if (retenu(x)) ajouter(x, 3);
    for (auto& x : moins)
        if (retenu(x)) ajouter(x, 5);
    db_objet e = db_enum_creer(ctx, sizeof(diff_propre), diff_suivant, diff_fin, sortie);
    auto* p = db_enum_propre<diff_propre>(ctx, e);
    p->liste = l;
    p->taille = w;
    db_enum_c(ctx, e)->objet = obj;
    return e;
}

/* 23 replay: run the changes of a sibling's vector version (`obj`) again
** over the version of the current transaction, so that both sets of
** changes survive.  1 when done (or nothing to do), 0 when the vector is
** ordered by an index: its runs and positions cannot be rebased. */
DB_HANDLER(db_dob_rejouer)
{
    (void)a;
    db_objet valeur = db_version_valeur(ctx, obj);
    if (!valeur || db_obj_pfns(ctx, valeur)->taille_elem == 0) return 0;
    db_objet tete = db_dob(ctx, obj)->hvob;
    db_objet d = db_version_de(ctx, tete, ctx->trans_courante);
    db_objet autre = d ? db_version_valeur(ctx, d) : 0;
    if (!autre) return 0;
    std::vector<std::string> plus, moins;
    difference(elements(ctx, valeur), elements(ctx, valeur_precedente(ctx, obj)), &plus, &moins);
    if (plus.empty() && moins.empty()) return 1;
    db_objet slot = db_obj_pfns(ctx, tete)->longueur >= sizeof(db_corps_vvec) ? db_brut<db_corps_vvec>(ctx, tete)->hslot : 0;
    if (slot && db_obj_classe(ctx, slot) == ctx->classes[DBC_SLOT_LINK_N] && db_rec<db_corps_slot_link_n>(ctx, slot)->hindex)
        return 0;
    /* The sibling's version now starts from the current transaction's value. */
    db_objet copie = db_obj_dupliquer(ctx, autre);
    db_dob(ctx, obj)->hlob = copie; ++db_generation;
    db_obj_release(ctx, valeur);
    for (auto& x : moins) {
        uint32_t i = 0;
        if (db_vec_find(ctx, copie, x.data(), nullptr, nullptr, &i)) db_vec_splice(ctx, copie, i, 1, nullptr, 0);
    }
    for (auto& x : plus) db_vec_splice(ctx, copie, DB_FIN, 0, x.data(), uint32_t(1));
    return 1;
}
