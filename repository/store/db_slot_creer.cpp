/*
** repository/store/db_slot_creer.cpp  --  slots created and destroyed
**
** A slot is made once per attribute when a database opens (thousands of
** them) and, rarely, when a user field is added while occurrences exist.
** Its init numbers it, links it to its class and type, and inserts it into
** the class and the descendants; a stored slot then gets its place in the
** records (db_slot_inserer.cpp does the rewriting).
**
** Interface (db_modele.h):  db_slot_base_creer, db_slot_detruire; the
**     handlers 0 of SLOT and SLOT_BASE installed by the classes module
*/
#include "repository/store/store_int.h"

namespace {

struct cellules {
    uint32_t hname, htype, sequence, status, hclass, offset, length;
};

const cellules& c()
{
    static const cellules c{db_cellule_noyau(DBC_SLOT, "hname"),    db_cellule_noyau(DBC_SLOT, "htype"),
                            db_cellule_noyau(DBC_SLOT, "sequence"), db_cellule_noyau(DBC_SLOT, "status"),
                            db_cellule_noyau(DBC_SLOT, "hclass"),   db_cellule_noyau(DBC_SLOT_BASE, "offset"),
                            db_cellule_noyau(DBC_SLOT_BASE, "length")};
    return c;
}

template <class T>
void poser(db_contexte* ctx, db_objet slot, uint32_t cellule, T valeur)
{
    db_slot_put(ctx, db_slot_noyau(ctx, cellule), slot, &valeur);
}

bool stocke(db_contexte* ctx, db_objet slot) { return db_rec<db_corps_slot>(ctx, slot)->status & DB_SS_STOCKE; }

/* Before anything changes: one more slot of `octets` fits in the class and
** every descendant (a bitmap's size has 7 bits in a table's flags, a
** record's length 16). */
struct capacite {
    uint32_t octets;
};

void capacite_verifier(db_contexte* ctx, db_objet classe, uint32_t, void* arg)
{
    db_pfns* t = db_classe_table(ctx, classe);
    db_corps_classe* c = db_classe_corps(ctx, classe);
    uint32_t nb = (t ? t->nb_slots : c->nb_slots) + 1u;
    bool plans = t && (t->flags & DB_PF_BITS);
    if (nb > 0xFFFE || (plans && (nb + 7) / 8 > 127))
        db_erreur_ram(ctx, DB_ERR_INDEX, "a class holds at most 1016 slots", db_classe_nom(ctx, classe));
    if (uint32_t(c->length) + static_cast<capacite*>(arg)->octets + 2 > 0xFFFF)
        db_erreur_ram(ctx, DB_ERR_INDEX, "a class record beyond 65535 bytes", db_classe_nom(ctx, classe));
}

} // namespace

/* 0 of SLOT (class, name, sequence, status, type): named, numbered, linked
** to its class and type, and inserted into the class and its descendants. */
DB_HANDLER(db_slot_init)
{
    db_objet classe = db_objet(a->suivant());
    const char* nom = reinterpret_cast<const char*>(a->suivant());
    uint32_t sequence = uint32_t(a->suivant());
    uint16_t status = uint16_t(a->suivant());
    db_objet type = db_objet(a->suivant());
    db_schema_verifier(ctx);
    db_pfns* t = db_classe_table(ctx, classe);
    uint32_t nb = t ? t->nb_slots : db_classe_corps(ctx, classe)->nb_slots;
    if (sequence == 0xFFFF || sequence > nb) sequence = nb;
    capacite cap{(status & DB_SS_STOCKE) && type ? db_classe_corps(ctx, type)->length + 3u : 0u};
    db_classe_parcourir(ctx, classe, 0, &cap, capacite_verifier);
    db_objet hname = db_hstring_creer(ctx, nom ? nom : "");
    db_objet id = db_objet(db_pfn_appeler_herite(ctx, obj, DB_PFN_INIT, db_slot_init, a->v + a->i, a->n - a->i));
    if (!id) id = obj;
    poser(ctx, id, c().sequence, uint16_t(sequence));
    poser(ctx, id, c().status, status);
    poser(ctx, id, c().hname, hname);
    if (type) poser(ctx, id, c().htype, type);
    poser(ctx, id, c().hclass, classe);
    db_slot_bits_inserer(ctx, classe, id, true);
    return id;
}

/* 0 of SLOT_BASE: after the slot's init, its place in the records. */
DB_HANDLER(db_sltb_init)
{
    db_objet id = db_objet(db_pfn_appeler_herite(ctx, obj, DB_PFN_INIT, db_sltb_init, a->v + a->i, a->n - a->i));
    auto* s = db_rec<db_corps_slot_base>(ctx, id);
    db_objet classe = s->hclass, type = s->htype;
    uint16_t seq = s->sequence, status = s->status;
    uint32_t longueur = type ? db_classe_corps(ctx, type)->length : 4;

    /* Its values go before those of the first stored slot that follows it. */
    uint32_t position = db_classe_corps(ctx, classe)->offset_bits;
    std::vector<db_objet> declares;
    db_classe_liste(ctx, classe, DB_LISTE_DECLARES, &declares);
    uint16_t suivant = 0xFFFF;
    for (db_objet d : declares) {
        if (d == id || !stocke(ctx, d)) continue;
        auto* b = db_rec<db_corps_slot_base>(ctx, d);
        if (b->sequence > seq && b->sequence < suivant) {
            suivant = b->sequence;
            position = b->offset;
        }
    }
    uint32_t ecart = (longueur > 3 && (position & 3)) ? 4 - (position & 3) : 0;
    if (ecart) poser(ctx, id, c().status, uint16_t(status | DB_SS_ECART));
    poser(ctx, id, c().offset, uint16_t(position + ecart));
    poser(ctx, id, c().length, uint16_t(longueur));
    db_slot_stockage_changer(ctx, classe, id, position, int32_t(longueur + ecart));
    if (ecart) poser(ctx, id, c().status, status);
    return id;
}

db_objet db_slot_base_creer(db_contexte* ctx, db_objet classe, const char* nom, uint32_t sequence, uint16_t status,
                            db_objet type)
{
    return db_new(ctx, ctx->classes[DBC_SLOT_BASE], classe, nom, sequence, uint16_t(status | DB_SS_STOCKE), type);
}

void db_slot_detruire(db_contexte* ctx, db_objet slot)
{
    db_schema_verifier(ctx);
    auto* s = db_rec<db_corps_slot_base>(ctx, slot);
    db_objet classe = s->hclass;
    bool est_stocke = s->status & DB_SS_STOCKE;
    uint32_t offset = est_stocke ? s->offset : 0, longueur = est_stocke ? s->length : 0;

    /* Every instance lets go of its value first (links undone, memory dropped). */
    std::vector<db_objet> instances;
    db_objet cellule = 0;
    db_objet e = db_calc_all_instance(ctx, 0, classe, &cellule);
    while (db_enum_suivant(ctx, e)) instances.push_back(cellule);
    db_enum_fin(ctx, e);
    if (est_stocke)
        for (db_objet o : instances) db_slot_put(ctx, slot, o, nullptr);

    db_slot_bits_inserer(ctx, classe, slot, false);
    if (est_stocke) db_slot_stockage_changer(ctx, classe, slot, offset, -int32_t(longueur));
    db_obj_release(ctx, slot);
    db_index_cle_parties_oublier();
    /* Kept logs name slots by handle: this one's go with it. */
    db_trans_liberer_logs(ctx);
}
