/*
** repository/sql/storage/stockage_x_versions.cpp  --  module X: collection versions made before the read
**
** A transaction that adds a member to a collection not read yet, or takes
** one away, leaves the collection alone: it makes its own version of it,
** with no value, and the member is read from storage once the transaction
** is written.  When the collection is read before that, inside the
** transaction, its members come from storage into the base version only;
** each such version is then rebuilt from the version before it and its
** transaction's own changes to the members' reverse links are made again
** on it, so that the transaction sees what storage holds plus what it did,
** and a rollback leaves what storage holds.  Typical load: one version
** (the user's transaction), a few changed members; the transaction's list
** of changed objects is walked once per version.
**
** Interface (stockage.h):  db_x_vecteur_versions_rejouer
** Calls:  repository/store (versions, transactions, slots), platform/base
*/
#include "repository/sql/storage/stockage.h"

#include "platform/base/mm.h"
#include "repository/store/db_corps.h"
#include "repository/store/db_modele.h"
#include "repository/store/db_trans.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

/* A ring or a chain of predecessors longer than this is a corrupt structure. */
constexpr uint32_t CHAINE_MAX = 1u << 16;

db_corps_dob* dob(rdbms_contexte* s, db_objet v) { return db_brut<db_corps_dob>(s, v); }
db_corps_trans* tr(rdbms_contexte* s, db_objet t) { return db_brut<db_corps_trans>(s, t); }

bool trans_valide(rdbms_contexte* s, db_objet t) { return t && t != 0xFFFFFFFF && db_est_objet(s, t); }

bool charge(rdbms_contexte* s, db_objet v)
{
    const db_corps_dob* d = dob(s, v);
    return !(d->nb_lock & DB_LOCK_NON_CHARGE) && d->hlob && db_est_objet(s, d->hlob);
}

/* The version of `tete`'s ring that the transactions coming before `v`'s see:
** that of the first transaction on its chain of predecessors that has one. */
db_objet version_precedente(rdbms_contexte* s, db_objet tete, db_objet v)
{
    db_objet t = tr(s, dob(s, v)->htrans)->htrans_chrono;
    for (uint32_t n = 0; trans_valide(s, t) && n < CHAINE_MAX; t = tr(s, t)->htrans_chrono, ++n) {
        db_objet w = tete;
        uint32_t k = 0;
        do {
            if (dob(s, w)->htrans == t) return w;
            w = dob(s, w)->hnext_in_vob;
        } while (w && w != tete && ++k < CHAINE_MAX);
    }
    return 0;
}

/* The object a link slot of a version's record designates (0: none), read in place. */
db_objet lien_lu(rdbms_contexte* s, db_objet version, db_objet slot)
{
    if (!version || !charge(s, version)) return 0;
    db_objet rec = dob(s, version)->hlob;
    const auto* sl = db_rec<db_corps_slot_base>(s, slot);
    if (sl->length < 4 || sl->offset + 4u > mo_taille(s->tas, rec)) return 0;
    db_objet o = 0;
    std::memcpy(&o, static_cast<const char*>(db_corps(s, rec)) + sl->offset, sizeof o);
    return o && db_est_objet(s, o) ? db_obj_identite(s, o) : 0;
}

/* The context a transaction's changes are made in (null when it has none any more). */
db_contexte* contexte_de(rdbms_contexte* s, db_objet t)
{
    hmem h = tr(s, t)->pcontext;
    return h && mm_est_valide(h) ? static_cast<db_contexte*>(mm_ptr(s->ctx, h)) : nullptr;
}

/* What one of the transaction's changed objects does to the collection. */
struct mouvement {
    db_objet membre;
    bool enlever, ajouter;
};

struct collection {
    db_objet proprietaire, slot, slot_inverse, classe_membre;
};

/* The transaction's changes of members' reverse links, oldest first (its list
** holds the newest first): a member leaves when it designated the owner before
** the transaction and was not made by it, and joins when it designates the owner
** now and was not deleted by it. */
std::vector<mouvement> mouvements(rdbms_contexte* s, db_contexte* ct, db_objet t, const collection& c)
{
    std::vector<mouvement> r;
    uint32_t n = 0;
    for (db_objet v = tr(s, t)->hnext_dob_in_trans; v && n < (1u << 30); v = dob(s, v)->hnext_in_trans, ++n) {
        const db_corps_dob* d = dob(s, v);
        if ((d->nb_lock & DB_LOCK_DESTRUCTION) || !charge(s, v)) continue;
        if (!db_class_is_a(s, db_obj_classe(s, d->hlob), c.classe_membre)) continue;
        db_objet tete = d->hvob;
        bool cree = d->status == DB_DOB_CREE, detruit = d->status == DB_DOB_DETRUIT;
        if (cree && detruit) continue;
        if (!cree && !detruit && !db_vob_bit_lire(ct, tete, c.slot_inverse, 0)) continue;
        bool avant = !cree && lien_lu(s, version_precedente(s, tete, v), c.slot_inverse) == c.proprietaire;
        bool maintenant = !detruit && lien_lu(s, v, c.slot_inverse) == c.proprietaire;
        if (avant || maintenant) r.push_back({tete, avant, maintenant});
    }
    std::reverse(r.begin(), r.end());
    return r;
}

/* Changes made again to a version in the transaction's own context: as a load
** (flag 0x40: no log, no new version, no read lock), and with its open children
** not counted, since they read this version as the base it is being rebuilt to. */
struct rejeu {
    rdbms_contexte* s;
    db_objet t;
    uint16_t statut, ouverts;
    rejeu(rdbms_contexte* s_, db_objet t_) : s(s_), t(t_), statut(tr(s_, t_)->status), ouverts(tr(s_, t_)->nb_open)
    {
        tr(s, t)->status |= DB_TS_CHARGEMENT;
        tr(s, t)->nb_open = 0;
        ++db_generation;
    }
    ~rejeu()
    {
        db_corps_trans* b = tr(s, t);
        b->status = uint16_t((b->status & ~DB_TS_CHARGEMENT) | (statut & DB_TS_CHARGEMENT));
        b->nb_open = ouverts;
        ++db_generation;
    }
    rejeu(const rejeu&) = delete;
    rejeu& operator=(const rejeu&) = delete;
};

/* Version `v` takes a copy of the value of `precedente`, then its transaction's changes. */
void reconstruire(rdbms_contexte* s, db_objet v, db_objet precedente, const collection& c)
{
    db_objet t = dob(s, v)->htrans;
    db_vob_version_remplir(s, v, db_obj_dupliquer(s, dob(s, precedente)->hlob));
    db_contexte* ct = c.slot_inverse ? contexte_de(s, t) : nullptr;
    if (!ct) return;
    rejeu r(s, t);
    for (const mouvement& x : mouvements(s, ct, t, c)) {
        if (x.enlever) db_slot_vdel(ct, c.slot, c.proprietaire, &x.membre);
        if (x.ajouter) db_slot_vadd(ct, c.slot, c.proprietaire, &x.membre);
    }
}

} // namespace

void db_x_vecteur_versions_rejouer(rdbms_contexte* s, db_objet proxy, db_objet slot_inverse, db_objet classe_membre)
{
    db_objet tete = dob(s, proxy)->hvob;
    const auto* vv = db_brut<db_corps_vvec>(s, tete);
    collection c{vv->hparent, vv->hslot, slot_inverse, classe_membre};
    std::vector<db_objet> a_faire;
    uint32_t n = 0;
    for (db_objet v = dob(s, tete)->hnext_in_vob; v && v != tete && n < CHAINE_MAX; v = dob(s, v)->hnext_in_vob, ++n)
        if ((dob(s, v)->nb_lock & DB_LOCK_NON_CHARGE) && trans_valide(s, dob(s, v)->htrans)) a_faire.push_back(v);
    /* A version comes after the one it is rebuilt from: a child's after its parent's. */
    while (!a_faire.empty()) {
        bool fait = false;
        for (size_t i = 0; i < a_faire.size();) {
            db_objet p = version_precedente(s, tete, a_faire[i]);
            if (!p || !charge(s, p)) {
                ++i;
                continue;
            }
            reconstruire(s, a_faire[i], p, c);
            a_faire.erase(a_faire.begin() + long(i));
            fait = true;
        }
        if (!fait) break;
    }
}
