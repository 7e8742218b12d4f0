/*
** repository/store/db_index_creer.cpp  --  indexes declared over link collections, and the engine's own three
**
** An index is a description (which collection, which key slots, in which
** direction) that the collection's handlers use on every insertion and key
** change; declaring one over collections that already exist sorts them in
** place once.  The repository declares one per key collection of the
** meta-model when a database opens.
**
** The key parts of each index are kept once read (db_index_cle_parties):
** an undo of a large rename prepares a key for every removal and
** insertion, and reading the parts through the index's vector each time
** cost as much as the key read itself.  Key parts come only with a new
** index and go only with a destroyed slot: both clear what is kept, and so
** does a database's binding, whose types say how keys are coded for the
** copies of large collections (db_index_cle_generation).
**
** Interface (db_modele.h, store_int.h):  db_index_creer,
**     db_index_noyau_creer, db_index_cle_parties, db_index_cle_parties_oublier,
**     db_index_cle_generation
*/
#include "repository/store/store_int.h"

#include <cstdarg>

namespace {

/* Kept key parts, by index handle; an entry is good for its heap and the
** generation it was read in.  A database has a few hundred indexes. */
constexpr uint32_t NB_PARTIES_LUES = 256;
struct alignas(64) parties_lues {
    const mo_tas* tas = nullptr;
    db_objet index = 0;
    uint32_t generation = 0;
    uint32_t nb = 0;
    db_index_cle_partie p[DB_CLE_NB_MAX];
};
parties_lues lues[NB_PARTIES_LUES];
uint32_t generation = 1;

struct cellules {
    uint32_t lien_n, lien_1, duplicate, is_sequence, is_a2z, is_hindex, is_hslot, lien_status;
};

const cellules& c()
{
    static const cellules c{db_cellule_noyau(DBC_INDEX, "hslot_link_n"),  db_cellule_noyau(DBC_INDEX, "hslot_link_1"),
                            db_cellule_noyau(DBC_INDEX, "duplicate"),     db_cellule_noyau(DBC_INDEX_SLOT, "sequence"),
                            db_cellule_noyau(DBC_INDEX_SLOT, "a2z"),      db_cellule_noyau(DBC_INDEX_SLOT, "hindex"),
                            db_cellule_noyau(DBC_INDEX_SLOT, "hslot"),    db_cellule_noyau(DBC_LINK, "status")};
    return c;
}

template <class T>
void poser(db_contexte* ctx, db_objet obj, uint32_t cellule, T valeur)
{
    db_slot_put(ctx, db_slot_noyau(ctx, cellule), obj, &valeur);
}

struct tri_arg {
    db_objet index;
    db_objet slot;
    uint16_t duplicate;
};

/* Sorts the collections of one class's instances under the new index. */
void trier_classe(db_contexte* ctx, db_objet classe, uint32_t, void* arg)
{
    auto* t = static_cast<tri_arg*>(arg);
    db_objet coll = db_classe_collection(ctx, classe);
    if (coll && coll != DB_FIN && db_est_delta(ctx, coll) && !db_dob_charge(db_dob(ctx, coll))) return;
    std::vector<db_objet> instances;
    db_objet cellule = 0;
    db_objet e = db_calc_instance(ctx, 0, classe, &cellule);
    while (db_enum_suivant(ctx, e)) instances.push_back(cellule);
    db_enum_fin(ctx, e);
    db_cle k;
    db_cle_preparer(ctx, t->index, 2, 0, nullptr, &k);
    for (db_objet o : instances) {
        db_objet v = 0;
        if (!db_slot_get(ctx, t->slot, o, &v) || !v || !db_est_objet(ctx, v)) continue;
        db_vec_changer_classe(ctx, v);
        db_vec_sort(ctx, v, db_find_in_index_cmp, &k);
        if (!(t->duplicate & DB_IX_DOUBLONS) || !db_est_delta(ctx, v)) continue;
        std::vector<db_objet> membres;
        db_vec_elements(ctx, v, &membres);
        db_tri_arg ta{ctx->ctx, ctx, v, &k};
        for (uint32_t i = 1; i < membres.size(); ++i)
            if (db_find_in_index_cmp(&membres[i - 1], &membres[i], &ta) == 0) db_runs_maj(ctx, v, i - 1, DB_RUN_DOUBLON);
    }
}

} // namespace

uint32_t db_index_cle_parties(db_contexte* ctx, db_objet index, const db_index_cle_partie** r)
{
    parties_lues& e = lues[index % NB_PARTIES_LUES];
    if (e.generation != generation || e.index != index || e.tas != ctx->tas) {
        db_elements parts;
        db_vec_elements_courts(ctx, db_rec<db_corps_index>(ctx, index)->hvec_index_slot, &parts);
        if (parts.size() > DB_CLE_NB_MAX) db_erreur_ram(ctx, DB_ERR_CLE, "an index of more than 16 key parts");
        e.generation = 0;
        e.nb = 0;
        for (db_objet p : parts) {
            auto* is = db_rec<db_corps_index_slot>(ctx, p);
            e.p[e.nb++] = {is->hslot, is->a2z};
        }
        e.tas = ctx->tas;
        e.index = index;
        e.generation = generation;
    }
    *r = e.p;
    return e.nb;
}

void db_index_cle_parties_oublier()
{
    ++generation;
}

uint32_t db_index_cle_generation() { return generation; }

db_objet db_index_creer(db_contexte* ctx, db_objet slot_link_n, uint16_t duplicate, ...)
{
    std::vector<std::pair<db_objet, uint16_t>> parties;
    va_list ap;
    va_start(ap, duplicate);
    while (db_objet s = va_arg(ap, db_objet)) parties.push_back({s, uint16_t(va_arg(ap, int))});
    va_end(ap);
    if (parties.size() > DB_CLE_NB_MAX) db_erreur_ram(ctx, DB_ERR_CLE, "an index of more than 16 key parts");
    for (auto [s, a2z] : parties)
        if (db_rec<db_corps_slot_base>(ctx, s)->length > DB_CLE_TAILLE_MAX)
            db_erreur_ram(ctx, DB_ERR_CLE, "a key slot wider than 16 bytes");

    db_objet index = db_new(ctx, ctx->classes[DBC_INDEX]);
    /* Its handle may be a cancelled index's: nothing read of that one stays. */
    db_index_cle_parties_oublier();
    db_objet bout = db_rec<db_corps_slot_link_n>(ctx, slot_link_n)->hlink;
    if ((duplicate & DB_IX_DOUBLONS) && bout) {
        uint16_t st = uint16_t(db_rec<db_corps_link>(ctx, bout)->status | DB_LS_DOUBLONS);
        poser(ctx, bout, c().lien_status, st);
    }
    poser(ctx, index, c().lien_n, slot_link_n);
    db_objet dest = bout ? db_rec<db_corps_link>(ctx, bout)->hlink_dest : 0;
    if (dest && (db_rec<db_corps_link>(ctx, dest)->status & DB_LS_UN)) {
        db_objet lien1 = db_rec<db_corps_link_1>(ctx, dest)->hslot;
        if (lien1) poser(ctx, index, c().lien_1, lien1);
    }
    poser(ctx, index, c().duplicate, duplicate);
    for (uint16_t i = 0; i < parties.size(); ++i) {
        db_objet p = db_new(ctx, ctx->classes[DBC_INDEX_SLOT]);
        poser(ctx, p, c().is_sequence, i);
        poser(ctx, p, c().is_a2z, parties[i].second);
        poser(ctx, p, c().is_hslot, parties[i].first);
        poser(ctx, p, c().is_hindex, index);
    }
    db_index_differe_parties_oublier(ctx);
    db_index_cle_parties_oublier();
    tri_arg t{index, slot_link_n, duplicate};
    db_classe_parcourir(ctx, db_rec<db_corps_slot>(ctx, slot_link_n)->hclass, 0, &t, trier_classe);
    return index;
}

void db_index_noyau_creer(db_contexte* ctx)
{
    auto slot = [&](uint16_t classe, const char* nom) { return ctx->slots[db_cellule_noyau(classe, nom)]; };
    db_index_creer(ctx, slot(DBC_CLASS, "hvec_slot"), 0, slot(DBC_SLOT, "sequence"), 1, db_objet(0));
    db_index_creer(ctx, slot(DBC_DATABASE, "hvec_class"), DB_IX_DOUBLONS | DB_IX_NOMME, slot(DBC_CLASS, "hname"), 1,
                   db_objet(0));
    db_index_creer(ctx, slot(DBC_CLASS, "hvec_descendent"), 0, slot(DBC_CLASS, "hname"), 1, db_objet(0));
}
