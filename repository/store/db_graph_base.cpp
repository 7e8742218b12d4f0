/*
** repository/store/db_graph_base.cpp  --  the repository's side of a graph cache: header, names, lists
**
** A graph cache of a repository database holds engine objects built from
** one meta-model: classes, slots and indexes numbered by its records.  A
** cache is therefore tied to the meta-model it was made under by the
** stamp of the compiled meta-model, written first; a cache whose stamp
** differs in its upper 15 bits (the lower ones change with builds that
** leave the records as they were) is refused, and the database is then
** built the ordinary way.
**
** What the graph refers to but does not hold is named so that another
** process can find it again: a meta record by its table and index, a known
** engine function by its index, a class's handler table by the class's
** graph number (the table is made again from its class: the handler modules
** give the same table for the same tag and base).  What outside the heap
** names engine objects (the context's cells, the binding record) follows
** the graph as lists of graph numbers.  A load reads those lists before a
** block is made, so that tables can be made while the names resolve.
**
** Interface (mo_graph.h):  bd_db_graph_cmd, bd_db_graph_entete_valide, BD_GRAPH_MAGIC,
**                          bd_db_graph_scan, bd_db_graph_defaire, bd_db_graph_restaurer
** Calls:  mo_graph (file helpers, the engine's default walk), data_base (the meta-model's stamp),
**         meta_lier (the binding record), db (handler tables)
*/
#include "repository/store/data_base.h"
#include "repository/store/meta_lier.h"
#include "repository/store/mo_graph.h"
#include "repository/store/store_int.h"

#include "platform/base/endian.h"
#include "platform/base/erreur.h"

#include <algorithm>

namespace {

uint32_t stamp_de(db_contexte* bd)
{
    auto* base = static_cast<bd_base*>(bd->proprietaire);
    return base && base->meta ? base->meta->stamp : 0;
}

constexpr uint32_t FIN = MO_GRAPH_FIN_CHAINE;

/* A name on disk: kind character, second character, 16-bit index. */
uint32_t nom(char genre, uint8_t second, uint32_t index)
{
    return uint32_t(uint8_t(genre)) | uint32_t(second) << 8 | (index & 0xFFFF) << 16;
}
char genre_de(uint32_t n) { return char(n & 0xFF); }
uint8_t second_de(uint32_t n) { return uint8_t(n >> 8); }
uint32_t index_de(uint32_t n) { return n >> 16; }

/* A handler table is named by its class, with "F" for the id that master
** entries hold and "H" for the block that the class's `pfns` slot holds. */
constexpr uint8_t TABLE_ID = 'F', TABLE_BLOC = 'H';

[[noreturn]] void innommable(mo_gs* gs, const char* quoi)
{
    raise_erreur_avec_msg(gs->ctx, ERR_PRECONDITION, "a graph cache meets what it cannot name", quoi);
}

db_objet record_de(db_contexte* bd, db_objet classe)
{
    if (!db_est_objet(bd, classe)) return 0;
    return db_pf_delta(db_obj_pfns(bd, classe)) ? db_brut<db_corps_dob>(bd, classe)->hlob : classe;
}

/* The graph number of a saved block; FIN for none. */
uint32_t numero(mo_gs* gs, db_objet h)
{
    if (!h) return FIN;
    uint32_t i;
    if (!mo_gs_find_int(gs, h, &i)) innommable(gs, "an engine object outside the graph");
    if (i > 0xFFFF) innommable(gs, "a graph of more than 65536 blocks");
    return i;
}

/* ---- the binding record's references, in list order ---- */

db_objet meta_lien::* const connus[] = {
    &meta_lien::c_bd_atom,        &meta_lien::bd_atom,          &meta_lien::c_vq,
    &meta_lien::vq,               &meta_lien::slot_pmtype,      &meta_lien::slot_pmcomp,
    &meta_lien::cl_projet,        &meta_lien::cl_represent,     &meta_lien::cl_repres_velq,
    &meta_lien::cl_caracter_cplt, &meta_lien::cl_val_car_cplt,  &meta_lien::sl_le_role,
    &meta_lien::sl_le_projet,     &meta_lien::sl_le_projet_repres, &meta_lien::sl_est_diagramme,
    &meta_lien::sl_le_represent,  &meta_lien::sl_le_repres_velq_su, &meta_lien::sl_le_caracter_cplt,
    &meta_lien::sl_le_choix,      &meta_lien::cl_info,          &meta_lien::sl_les_info,
    &meta_lien::sl_info_porteur,  &meta_lien::sl_info_numero,
};
db_objet (meta_lien::* const atomes[])[META_NB_TYPES] = {
    &meta_lien::atomes,           &meta_lien::atomes_courts,    &meta_lien::longval,
    &meta_lien::longval_rel,      &meta_lien::longval_le_role,  &meta_lien::longval_valeur,
    &meta_lien::info,             &meta_lien::info_valeur,
};

/* Calls f(list, cell) for every engine-object cell outside the heap. */
template <class F>
void cellules(db_contexte* bd, meta_lien* lien, F&& f)
{
    f(BD_GRAPH_CONTEXTE, bd->racine);
    f(BD_GRAPH_CONTEXTE, bd->trans_racine);
    f(BD_GRAPH_CONTEXTE, bd->trans_courante);
    for (uint32_t i = 0; i < bd->nb_classes; ++i) f(BD_GRAPH_CLASSES, bd->classes[i]);
    for (uint32_t i = 0; i < bd->nb_slots; ++i) f(BD_GRAPH_SLOTS, bd->slots[i]);
    if (!lien) return;
    for (uint32_t i = 0; i < lien->nb_classes; ++i) f(BD_GRAPH_LIEN_CLASSES, lien->classes[i]);
    for (uint32_t i = 0; i < lien->nb_slots; ++i) f(BD_GRAPH_LIEN_SLOTS, lien->slots[i]);
    for (uint32_t i = 0; i < lien->nb_classes; ++i) f(BD_GRAPH_LIEN_PROJETS, lien->les_projet[i]);
    for (auto m : connus) f(BD_GRAPH_LIEN_CONNUS, lien->*m);
    for (auto m : atomes)
        for (db_objet& o : lien->*m) f(BD_GRAPH_LIEN_ATOMES, o);
}

/* ---- save ---- */

void nommer(mo_gs* gs, bd_graph* g, mo_gs_ext* e)
{
    db_contexte* bd = g->bd;
    uint32_t genre = uint32_t(e->cle >> 32), v = uint32_t(e->cle);
    switch (genre) {
    case MO_GS_CLE_USER:
    case MO_GS_CLE_HMEM: {
        db_pfns* t = genre == MO_GS_CLE_USER ? db_pfns_de_id(v) : db_pfns_de_hmem(gs->ctx, v);
        if (genre == MO_GS_CLE_HMEM && v == bd->h_self) {
            /* The database's own context, which its database object holds. */
            e->nom = nom('C', 'T', 0);
            return;
        }
        if (!t || !t->classe) innommable(gs, "a memory handle that is no class's handler table");
        g->a_decrire[t->classe] = t;
        e->nom = nom('P', genre == MO_GS_CLE_USER ? TABLE_ID : TABLE_BLOC, numero(gs, t->classe));
        return;
    }
    case MO_GS_CLE_PTR: {
        const void* p = db_ptr(v);
        auto* base = static_cast<bd_base*>(bd->proprietaire);
        int table = base && base->meta && p ? meta_table_de(base->meta, p) : -1;
        if (table >= 0) {
            uint32_t i = meta_ind_base(base->meta, table, p);
            if (i > 0xFFFF) innommable(gs, "a meta record past index 65535");
            e->nom = nom('M', uint8_t(table), i);
            return;
        }
        uint16_t k = db_fn_index(p);
        if (k == 0xFFFF) innommable(gs, "a pointer that is neither a meta record nor a known function");
        e->nom = nom('K', 'N', k);
        return;
    }
    case MO_GS_CLE_HANDLE: {
        /* An object left out: another chunk's, reached through a proxy or not. */
        db_objet classe = db_est_objet(bd, v) ? db_obj_pfns(bd, v)->classe : 0;
        bool proxy = classe && db_class_is_a(bd, classe, bd->classes[DBC_FVOB]);
        e->nom = nom('Z', proxy ? 1 : 0, 0);
        return;
    }
    default:
        innommable(gs, "an outside reference of an unknown kind");
    }
}

void liste_ecrire(mo_gs* gs, const std::vector<uint32_t>& l)
{
    std::vector<uint8_t> o(4 + 4 * l.size());
    ecrire_le32(o.data(), uint32_t(4 * l.size()));
    for (size_t i = 0; i < l.size(); ++i) ecrire_le32(&o[4 + 4 * i], l[i]);
    mo_graph_write(gs, o.data(), uint32_t(o.size()));
}

void listes_ecrire(mo_gs* gs, bd_graph* g)
{
    db_contexte* bd = g->bd;
    std::vector<uint32_t> l[BD_GRAPH_NB_LISTES];
    cellules(bd, meta_lien_de(bd), [&](uint32_t liste, db_objet o) { l[liste].push_back(numero(gs, o)); });
    /* Tables bases first: a table is made from its base's. */
    std::vector<db_pfns*> tables;
    for (auto& [c, t] : g->a_decrire) tables.push_back(t);
    auto profondeur = [](const db_pfns* t) {
        uint32_t n = 0;
        for (; t->base && n < 1024; t = t->base) ++n;
        return n;
    };
    std::stable_sort(tables.begin(), tables.end(),
                     [&](const db_pfns* a, const db_pfns* b) { return profondeur(a) < profondeur(b); });
    for (db_pfns* t : tables) {
        if (t->base && !g->a_decrire.count(t->base->classe)) innommable(gs, "a handler table whose base no class owns");
        db_objet rec = record_de(bd, t->classe);
        if (!rec) innommable(gs, "a class without its record");
        uint32_t cellules = t->cellules ? uint32_t(t->cellules - bd->slots) : FIN;
        if (cellules != FIN && cellules >= bd->nb_slots) innommable(gs, "a handler table's slot cells");
        l[BD_GRAPH_TABLES].insert(l[BD_GRAPH_TABLES].end(),
                                  {numero(gs, t->classe), numero(gs, rec), t->base ? numero(gs, t->base->classe) : FIN,
                                   db_brut<db_corps_classe>(bd, rec)->id,
                                   uint32_t(t->flags & (DB_PF_DELTA | DB_PF_DELTA_HERITE)), cellules});
    }
    for (const auto& x : l) liste_ecrire(gs, x);
}

/* ---- load ---- */

/* Reads the lists; a length that is no whole number of words, or past what
** the file holds, refuses the cache (ERR_FICHIER_LIRE, as a short file). */
void listes_lire(mo_gs* gs, bd_graph* g)
{
    for (auto& l : g->listes) {
        uint8_t n[4];
        mo_graph_read(gs, n, 4);
        uint32_t octets = lire_le32(n);
        if (octets % 4 || octets > (64u << 20)) raise_erreur_avec_msg(gs->ctx, ERR_FICHIER_LIRE, "graph cache lists");
        std::vector<uint8_t> o(octets);
        if (octets) mo_graph_read(gs, o.data(), octets);
        l.resize(octets / 4);
        for (size_t i = 0; i < l.size(); ++i) l[i] = lire_le32(&o[4 * i]);
        for (uint32_t v : l)
            if (&l != &g->listes[BD_GRAPH_TABLES] && v != FIN && v >= gs->entete[3])
                raise_erreur_avec_msg(gs->ctx, ERR_FICHIER_LIRE, "graph cache lists");
    }
}

[[noreturn]] void refuser(mo_gs* gs, const char* quoi)
{
    raise_erreur_avec_msg(gs->ctx, ERR_FICHIER_LIRE, "graph cache", quoi);
}

/* Makes every class's handler table again, bases first, as the class's
** creation made it: the modules' table for its tag, its header from the
** class record as it stands now. */
void tables_faire(mo_gs* gs, bd_graph* g)
{
    g->tables_faites = true;
    db_contexte* bd = g->bd;
    const auto& l = g->listes[BD_GRAPH_TABLES];
    if (l.size() % BD_GRAPH_MOTS_TABLE) refuser(gs, "handler tables");
    const uint32_t nb = gs->entete[3];
    for (size_t i = 0; i < l.size(); i += BD_GRAPH_MOTS_TABLE) {
        uint32_t classe = l[i], rec = l[i + 1], base_no = l[i + 2], tag = l[i + 3], delta = l[i + 4], cell = l[i + 5];
        if (classe >= nb || rec >= nb || g->tables.count(classe)) refuser(gs, "a handler table's class");
        db_objet hrec = mo_gl_i_to_int(gs, rec);
        if (mo_taille(bd->tas, hrec) < sizeof(db_corps_classe)) refuser(gs, "a class record");
        db_pfns* base = nullptr;
        if (base_no != FIN) {
            auto it = g->tables.find(base_no);
            if (it == g->tables.end()) refuser(gs, "a handler table before its base");
            base = it->second;
        }
        const auto* c = static_cast<const db_corps_classe*>(mo_data(bd->tas, hrec));
        if (cell != FIN && (cell >= bd->nb_slots || c->nb_slots > bd->nb_slots - cell)) refuser(gs, "slot cells");
        if (delta & ~uint32_t(DB_PF_DELTA | DB_PF_DELTA_HERITE)) refuser(gs, "handler table flags");
        db_pfns* t = db_pfns_demander(bd, tag, base);
        if (!t && !base) refuser(gs, "a root class no module knows");
        if (!t) t = db_pfns_copier(bd, base);
        g->faites.push_back(t);
        g->tables[classe] = t;
        t->cellules = cell == FIN ? nullptr : bd->slots + cell;
        t->flags = uint16_t((t->flags & ~(DB_PF_DELTA | DB_PF_DELTA_HERITE)) | delta);
        db_pfns_entete(t, mo_gl_i_to_int(gs, classe), static_cast<const db_corps_classe*>(mo_data(bd->tas, hrec)));
        db_pfns_completer(t);
    }
    ++db_generation;
}

void resoudre(mo_gs* gs, bd_graph* g, mo_gl_ext* r)
{
    if (!g->tables_faites) {
        g->blocs.clear();
        for (uint32_t i = 0; uint32_t h = mo_gl_i_to_int(gs, i); ++i) g->blocs.push_back(h);
        tables_faire(gs, g);
    }
    db_contexte* bd = g->bd;
    const uint32_t i = index_de(r->nom);
    switch (genre_de(r->nom)) {
    case 'P': {
        auto it = g->tables.find(i);
        if (it == g->tables.end()) return;
        if (second_de(r->nom) == TABLE_ID) r->resultat = it->second->id;
        else if (second_de(r->nom) == TABLE_BLOC) r->resultat = it->second->h;
        else return;
        break;
    }
    case 'M': {
        auto* base = static_cast<bd_base*>(bd->proprietaire);
        uint32_t table = second_de(r->nom);
        if (!base || !base->meta || table >= uint32_t(META_NB_CLASSES) || i >= base->meta->desc[table].nb_records) return;
        r->resultat = db_ptr_enregistrer(meta_ptr_base(base->meta, int(table), i));
        break;
    }
    case 'K': {
        const void* f = second_de(r->nom) == 'N' ? db_fn_par_index(uint16_t(i)) : nullptr;
        if (!f) return;
        r->resultat = db_ptr_enregistrer(f);
        break;
    }
    case 'C':
        if (second_de(r->nom) != 'T') return;
        r->resultat = bd->h_self;
        break;
    case 'Z':
        /* Another chunk's object is not in memory with this graph. */
        r->resultat = 0;
        break;
    default:
        /* "F" names an object by its storage number: a database in memory has none. */
        return;
    }
    r->resolu = 1;
}

/* An occurrence that belongs to a project: the database's own objects
** belong to no chunk. */
bool autre_chunk(db_contexte* bd, db_objet o, db_pfns* t)
{
    if (!t->classe || !db_class_is_a(bd, t->classe, bd->classes[DBC_CVOB])) return false;
    if (mo_taille(bd->tas, o) < sizeof(db_corps_cvob)) return false;
    return db_brut<db_corps_cvob>(bd, o)->hchunk != 0;
}

} // namespace

bool bd_db_graph_entete_valide(uint32_t stamp_cache, uint32_t magic, uint32_t stamp_courant)
{
    return magic == BD_GRAPH_MAGIC && !((stamp_cache ^ stamp_courant) & 0xFFFE0000u);
}

void bd_db_graph_scan(db_contexte* bd, mo_gs* gs, uint32_t mode, db_objet objet, db_objet referent, db_objet slot,
                      void* scan)
{
    if (mode == DB_GRAPH_VISITER) {
        if (!db_est_objet(bd, objet)) return;
        mo_bloc* b = mo_entree(bd->tas, objet);
        if (b->taille & MO_VISITE) return;
        b->taille |= MO_VISITE;
        db_pfns* t = db_obj_pfns(bd, objet);
        /* A proxy stands for its target: the target is what is kept or not. */
        if (t->classe && db_class_is_a(bd, t->classe, bd->classes[DBC_FVOB])) {
            db_objet cible = mo_taille(bd->tas, objet) >= sizeof(db_corps_dob) ? db_brut<db_corps_dob>(bd, objet)->hlob : 0;
            if (cible && cible != objet) bd_db_graph_scan(bd, gs, mode, cible, objet, slot, scan);
            return;
        }
        if (autre_chunk(bd, objet, t)) return;
        b->taille |= MO_A_SAUVER;
    } else if (mode == DB_GRAPH_COLLECTER && (slot == DB_GRAPH_SLOT_PFNS || referent)) {
        /* Named when its first field is chained; a kept object met in a
        ** field is collected by the enumeration, not from the field. */
        return;
    }
    db_graph_scan(bd, gs, mode, objet, referent, slot, scan);
}

void bd_db_graph_cmd(mo_gs* gs, uint32_t commande, void* arg, void* param)
{
    auto* g = static_cast<bd_graph*>(arg);
    db_contexte* bd = g->bd;
    switch (commande) {
    case MO_GRAPH_PREFIXE: {
        uint8_t e[8];
        ecrire_le32(e, stamp_de(bd));
        ecrire_le32(e + 4, BD_GRAPH_MAGIC);
        mo_graph_write(gs, e, sizeof e);
        break;
    }
    case MO_GRAPH_PREFIXE_LIRE: {
        uint8_t e[8];
        mo_graph_read(gs, e, sizeof e);
        if (!bd_db_graph_entete_valide(lire_le32(e), lire_le32(e + 4), stamp_de(bd))) *static_cast<int*>(param) = 0;
        break;
    }
    case MO_GRAPH_NOMMER:
        nommer(gs, g, static_cast<mo_gs_ext*>(param));
        break;
    case MO_GRAPH_FIN_SAUVE:
        listes_ecrire(gs, g);
        break;
    case MO_GRAPH_AVANT:
        listes_lire(gs, g);
        break;
    case MO_GRAPH_RESOUDRE:
        resoudre(gs, g, static_cast<mo_gl_ext*>(param));
        break;
    case MO_GRAPH_FIN_LOAD:
        g->blocs.clear();
        for (uint32_t i = 0; uint32_t h = mo_gl_i_to_int(gs, i); ++i) g->blocs.push_back(h);
        break;
    default:
        db_graph_cmd(gs, commande, bd, param, bd_db_graph_scan);
        break;
    }
}

void bd_db_graph_defaire(bd_graph* g)
{
    db_contexte* bd = g->bd;
    for (db_objet h : g->blocs)
        if (mo_est_vivant(bd->tas, h)) mo_free(bd->tas, h);
    g->blocs.clear();
    for (auto it = g->faites.rbegin(); it != g->faites.rend(); ++it) db_pfns_liberer(bd->ctx, *it);
    g->faites.clear();
    g->tables.clear();
    if (bd_base* base = meta_base_de(bd); base && base->lien) {
        meta_lien_liberer(bd->ctx, base->lien);
        base->lien = nullptr;
    }
    ++db_generation;
}

bool bd_db_graph_restaurer(bd_graph* g)
{
    db_contexte* bd = g->bd;
    meta_lien* lien = meta_lien_de(bd);
    /* Every list must have the length the database and its binding give. */
    size_t attendu[BD_GRAPH_NB_LISTES] = {};
    cellules(bd, lien, [&](uint32_t liste, db_objet&) { ++attendu[liste]; });
    for (uint32_t i = 0; i < BD_GRAPH_TABLES; ++i)
        if (g->listes[i].size() != attendu[i]) return false;
    for (const auto& l : g->listes)
        for (uint32_t v : l)
            if (&l != &g->listes[BD_GRAPH_TABLES] && v != FIN && v >= g->blocs.size()) return false;
    size_t k[BD_GRAPH_NB_LISTES] = {};
    auto poser = [&](uint32_t liste, db_objet& cellule) {
        uint32_t v = g->listes[liste][k[liste]++];
        cellule = v == FIN ? 0 : g->blocs[v];
    };
    cellules(bd, lien, poser);
    if (lien) {
        lien->type_classe_vue = 0;
    }
    ++db_generation;
    return true;
}
