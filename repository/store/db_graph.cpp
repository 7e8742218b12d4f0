/*
** repository/store/db_graph.cpp  --  the engine's default walk of a graph save
**
** An engine object's references are the values of its class's stored slots
** whose type is a pointer or handle atom, and, for an object whose elements
** are 4 bytes, its elements.  The scan callback that a caller passes decides
** what is kept (flag 0x40 of the master entry) and names what is not; this
** walk only visits, collects and chains.  Values met are visited from a
** work list by the outermost scan, so that a list of tens of thousands of
** objects linked one to the next does not recurse as deep.
**
** Interface (mo_graph.h):  db_graph_cmd, db_graph_scan
** Calls:  mo_graph (writer helpers), db (classes, slots, handler tables)
*/
#include "repository/store/mo_graph.h"
#include "repository/store/store_int.h"

#include "platform/base/erreur.h"

namespace {

db_objet record_brut(db_contexte* bd, db_objet o)
{
    if (!db_est_objet(bd, o)) return 0;
    return db_pf_delta(db_obj_pfns(bd, o)) ? db_brut<db_corps_dob>(bd, o)->hlob : o;
}

/* A stored slot whose value refers to something: its offset and the kind
** of key its values take (0: not a reference). */
struct slot_ref {
    db_objet slot;
    uint32_t offset;
    uint32_t genre;
};

slot_ref lire_slot(db_contexte* bd, db_objet slot)
{
    db_objet rec = record_brut(bd, slot);
    if (!rec) return {slot, 0, 0};
    auto* s = db_brut<db_corps_slot_base>(bd, rec);
    if (!(s->status & DB_SS_STOCKE)) return {slot, 0, 0};
    db_objet type = record_brut(bd, s->htype);
    if (!type) return {slot, 0, 0};
    uint16_t statut = db_brut<db_corps_classe>(bd, type)->status;
    uint32_t genre = 0;
    if (statut & DB_ATOME_HANDLE) genre = MO_GS_CLE_HANDLE;
    else if (statut & DB_ATOME_POINTEUR)
        genre = db_class_is_a(bd, type, bd->classes[DBC_PMEMP]) ? MO_GS_CLE_HMEM : MO_GS_CLE_PTR;
    return {slot, s->offset, genre};
}

/* The stored slots of the object's own class that hold references. */
void slots_refs(db_contexte* bd, db_objet o, std::vector<slot_ref>& out)
{
    out.clear();
    db_pfns* t = db_obj_pfns(bd, o);
    db_objet classe = t ? record_brut(bd, t->classe) : 0;
    if (!classe) return;
    db_objet liste = db_brut<db_corps_classe>(bd, classe)->hvec_slot_base;
    db_vec_vue v;
    if (!liste || !db_vec_voir(bd, liste, &v)) return;
    for (uint32_t i = 0; i < v.nb; ++i) {
        slot_ref r = lire_slot(bd, db_lire32(v.elems, i * 4));
        if (r.genre) out.push_back(r);
        db_vec_voir(bd, liste, &v);
    }
}

/* Where the object's 4-byte elements start in its block, and how many. */
uint32_t elements(db_contexte* bd, db_objet o, uint32_t* debut)
{
    db_pfns* t = db_obj_pfns(bd, o);
    if (!t || !t->taille_elem) return 0;
    uint32_t taille = mo_taille(bd->tas, o);
    if (t->longueur > taille) return 0;
    *debut = t->longueur;
    if (t->taille_elem == 32768) {
        if (taille < 4) return 0;
        uint32_t h = db_lire32(db_corps(bd, o), 0);
        if (db_vec_taille_h(h) != 4) return 0;
        return std::min(db_vec_nb_h(h), (taille - t->longueur) / 4);
    }
    return t->taille_elem == 4 ? (taille - t->longueur) / 4 : 0;
}

bool garde(db_contexte* bd, db_objet v)
{
    return v && mo_est_vivant(bd->tas, v) && (mo_entree(bd->tas, v)->taille & MO_A_SAUVER);
}

/* The field at `offset` of the block being written: internal when its
** value is a saved block, else outside under its kind.  A reference the
** collect did not name (a block flagged to keep that is no engine object)
** is named now, so that no field reaches the file holding a handle of this
** heap: an unnamed one fails the load instead of pointing astray. */
void chainer(mo_gs* gs, uint32_t genre, uint32_t valeur, uint32_t offset)
{
    if (genre == MO_GS_CLE_HANDLE && mo_gs_find_int(gs, valeur, nullptr)) {
        mo_gs_chain_int(gs, valeur, offset);
        return;
    }
    uint64_t cle = mo_gs_cle(genre, valeur);
    if (!mo_gs_find_ext(gs, cle)) mo_gs_add_ext(gs, cle, 0, 0);
    mo_gs_chain_ext(gs, cle, offset);
}

void walk(db_contexte* bd, mo_gs* gs, uint32_t mode, db_objet o)
{
    mo_tas* tas = bd->tas;
    if (!db_est_objet(bd, o)) return;
    if (mode == DB_GRAPH_COLLECTER) {
        mo_gs_add_int(gs, o);
        gs->pile.push_back({DB_GRAPH_COLLECTER, mo_entree(tas, o)->user, db_obj_pfns(bd, o)->classe, DB_GRAPH_SLOT_PFNS});
    }
    std::vector<slot_ref> refs;
    slots_refs(bd, o, refs);
    for (const slot_ref& r : refs) {
        if (uint64_t(r.offset) + 4 > mo_taille(tas, o)) continue;
        uint32_t v = db_lire32(db_corps(bd, o), r.offset);
        if (!v) continue;
        bool handle = r.genre == MO_GS_CLE_HANDLE;
        if (mode == DB_GRAPH_VISITER) {
            if (handle) gs->pile.push_back({DB_GRAPH_VISITER, v, o, r.slot});
        } else if (mode == DB_GRAPH_COLLECTER) {
            if (!(handle && garde(bd, v))) gs->pile.push_back({DB_GRAPH_COLLECTER, v, o, r.slot});
        } else {
            chainer(gs, r.genre, v, r.offset);
        }
    }
    if (mode == DB_GRAPH_VISITER) return;
    uint32_t debut = 0;
    uint32_t nb = elements(bd, o, &debut);
    for (uint32_t i = 0; i < nb; ++i) {
        uint32_t v = db_lire32(db_corps(bd, o), debut + 4 * i);
        /* A word that names no engine object is data, not a reference. */
        if (!v || !db_est_objet(bd, v)) continue;
        if (mode == DB_GRAPH_CHAINER) chainer(gs, MO_GS_CLE_HANDLE, v, debut + 4 * i);
        else if (!garde(bd, v)) gs->pile.push_back({DB_GRAPH_COLLECTER, v, o, 0});
    }
}

/* The scan used as its own callback keeps everything the visit reaches and
** names what it does not keep by its key alone. */
bool propre_choix(db_contexte* bd, mo_gs* gs, uint32_t mode, db_objet objet, db_objet referent, db_objet slot)
{
    if (mode == DB_GRAPH_VISITER) {
        if (!db_est_objet(bd, objet)) return true;
        mo_bloc* b = mo_entree(bd->tas, objet);
        if (b->taille & MO_VISITE) return true;
        b->taille |= MO_VISITE | MO_A_SAUVER;
        return false;
    }
    if (mode == DB_GRAPH_COLLECTER && (slot == DB_GRAPH_SLOT_PFNS || referent)) {
        uint32_t genre = slot == DB_GRAPH_SLOT_PFNS ? MO_GS_CLE_USER : slot ? lire_slot(bd, slot).genre : MO_GS_CLE_HANDLE;
        /* A pointer is named by its key even when it equals a kept handle. */
        if (genre != MO_GS_CLE_HANDLE || !garde(bd, objet)) mo_gs_add_ext(gs, mo_gs_cle(genre, objet), 0, 0);
        return true;
    }
    return false;
}

} // namespace

void db_graph_scan(db_contexte* bd, mo_gs* gs, uint32_t mode, db_objet objet, db_objet referent, db_objet slot,
                   void* scan)
{
    auto* soi = reinterpret_cast<void*>(&db_graph_scan);
    if (!scan) scan = soi;
    auto fn = reinterpret_cast<db_graph_scan_fn>(scan);
    bool dehors = gs->profondeur == 0;
    struct profondeur {
        mo_gs* gs;
        ~profondeur() { --gs->profondeur; }
    } p{gs};
    ++gs->profondeur;
    if (dehors) gs->pile.clear();
    /* The collect walks the kept objects its enumeration hands over, each
    ** once; a value met in a field (it has a referrer) is only offered to
    ** the caller's scan to be named.  Walked, a pointer field whose value
    ** equals a kept object's handle (pointer ids and handles are both small
    ** numbers) had that object walked again, and one holding its own
    ** object's handle walked it without end. */
    bool parcourir = mode != DB_GRAPH_COLLECTER || !referent;
    if (scan != soi || !propre_choix(bd, gs, mode, objet, referent, slot))
        if (parcourir) walk(bd, gs, mode, objet);
    if (!dehors) return;
    while (!gs->pile.empty()) {
        mo_gs::a_visiter a = gs->pile.back();
        gs->pile.pop_back();
        fn(bd, gs, a.mode, a.objet, a.referent, a.slot, scan);
    }
}

void db_graph_cmd(mo_gs* gs, uint32_t commande, db_contexte* bd, void* param, db_graph_scan_fn scan)
{
    void* s = reinterpret_cast<void*>(scan);
    if (commande == MO_GRAPH_COLLECTER) {
        mo_enum e;
        mo_enum_debut(&e, bd->tas);
        while (db_objet o = mo_enum_suivant(&e))
            if (mo_entree(bd->tas, o)->user) scan(bd, gs, DB_GRAPH_VISITER, o, 0, 0, s);
        mo_enum_debut(&e, bd->tas);
        e.masque = e.valeur = MO_ALLOUE | MO_A_SAUVER;
        while (db_objet o = mo_enum_suivant(&e)) scan(bd, gs, DB_GRAPH_COLLECTER, o, 0, 0, s);
    } else if (commande == MO_GRAPH_CHAINER) {
        scan(bd, gs, DB_GRAPH_CHAINER, *static_cast<const uint32_t*>(param), 0, 0, s);
    }
}
