/*
** repository/store/meta_lier_stocker.cpp  --  the binding in storage mode: the tables and columns of the bound classes
**
** A repository kept in a relational database has, besides its engine
** classes, one storage table per concept and per long-value type: the key K,
** the transaction number zTransNo and the status zStatus (a row per version
** of an object), the unique index "i<table>L" over K and zTransNo, then a
** column per stored slot: a plain value, a column group for a composite
** value, the key of the one object a link reaches (with the index
** "i<attribute number>"), or for a role or a long value's owner the key and
** the number of its table.  Multi-valued ends have no column: their members
** are found by the key the other end keeps.  Tables are named after the
** concepts' and attributes' storage names (`oracle`), numbered after their
** meta numbers, so that every session binds one meta-model the same way.
**
** The declarations go through the storage table of the context
** (data_base_stockage.h): the records they make are the storage's.
**
** Interface (meta_lier.h):  meta_stockage_ouvrir, meta_stockage_fermer, meta_stocker_type,
**                           meta_stocker_table, meta_stocker_colonne, meta_stocker_reference,
**                           meta_stocker_long, meta_stocker_jeu
*/
#include "repository/store/data_base_stockage.h"
#include "repository/store/meta_lier.h"
#include "repository/store/store_int.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>

struct meta_lier_stockage {
    const bd_stockage* st;
    std::map<db_objet, xvq_xclass*> tables;     /* by engine class */
    std::set<std::string> index;                /* index names given so far */
};

namespace {

enum : uint16_t { TYPE_HANDLE = 0x01, TYPE_COMPOSE = 0x04, TYPE_LONG = 0x08 };
/* Numbers of the system columns: below every attribute's. */
enum : uint32_t { COL_K = 1, COL_TRANSNO = 2, COL_STATUT = 3 };
/* The column that numbers the table a key refers to: its reference's number with this bit. */
constexpr uint32_t COL_CLASSE = 0x40000000;

std::string nom_stocke(const char* oracle, const char* nom)
{
    return oracle && *oracle ? oracle : (nom ? nom : "");
}

/* Index names are one name space per database: a second wish for a name takes the table's number too. */
std::string nom_index(meta_lier_stockage* e, std::string nom, uint32_t table)
{
    if (!e->index.insert(nom).second) {
        nom += "_" + std::to_string(table);
        e->index.insert(nom);
    }
    return nom;
}

xvq_xclass* table_de(meta_lier_stockage* e, db_objet classe)
{
    auto it = e->tables.find(classe);
    return it == e->tables.end() ? nullptr : it->second;
}

} // namespace

bool meta_stockage_ouvrir(db_contexte* bd, meta_lien* lien)
{
    const bd_stockage* st = bd_stockage_de(bd->ctx);
    if (!st || !st->table || !bd->racine || db_brut<db_corps_database>(bd, bd->racine)->is_ram) return false;
    lien->stockage = new meta_lier_stockage{st, {}, {}};
    return true;
}

void meta_stockage_fermer(meta_lien* lien)
{
    delete lien->stockage;
    lien->stockage = nullptr;
}

void meta_stocker_type(db_contexte* bd, meta_lien* lien, const meta_type& t, db_objet atome, bool court)
{
    meta_lier_stockage* e = lien->stockage;
    if (!e || !atome || !e->st->type) return;
    int32_t precision = 0;
    if (t.flags & TYPE_LONG) precision = -1;
    else if (t.flags & TYPE_HANDLE) precision = int32_t(meta_lien_limite(lien, t.define, court).maximum);
    e->st->type(bd, t.define, atome, precision);
}

void meta_stocker_table(db_contexte* bd, meta_lien* lien, db_objet classe, uint32_t numero, const std::string& nom)
{
    meta_lier_stockage* e = lien->stockage;
    if (!e || !classe) return;
    const bd_stockage* st = e->st;
    db_objet udint = bd->classes[DBC_UDINT], usint = bd->classes[DBC_USINT];
    db_objet transno = db_slot_base_creer(bd, classe, "transno", DB_FIN, 0, udint);
    xvq_xclass* xc = st->table(bd, classe, numero, nom.c_str());
    xvq_xslot* k = st->cle(bd, xc, COL_K, "K", udint);
    xvq_xslot* tn = st->colonne(bd, xc, 0, COL_TRANSNO, "zTransNo", udint);
    xvq_xslot* statut = st->colonne(bd, xc, 0, COL_STATUT, "zStatus", usint);
    st->delta(bd, xc, transno, k, tn, statut);
    st->index(bd, xc, nom_index(e, "i" + nom + "L", numero).c_str(), 0, {{k, 1}, {tn, 1}});
    e->tables[classe] = xc;
}

void meta_stocker_colonne(db_contexte* bd, meta_lien* lien, const meta_attr& a, db_objet classe, db_objet slot,
                          db_objet type)
{
    meta_lier_stockage* e = lien->stockage;
    xvq_xclass* xc = e ? table_de(e, classe) : nullptr;
    if (!xc || !slot || !a.pmtype) return;
    const bd_stockage* st = e->st;
    if (!(a.pmtype->flags & TYPE_COMPOSE)) {
        st->colonne(bd, xc, slot, a.numero, nom_stocke(a.oracle, a.nom).c_str(), type);
        return;
    }
    /* A composite value: one column per part, each at its place in the value. */
    xvq_xslot* groupe = st->groupe(bd, xc, slot);
    for (const meta_attr* p : a.ppmcompose) {
        if (!p || !p->pmtype || !p->pmtype->define || p->pmtype->define > uint32_t(META_NB_TYPES)) continue;
        db_objet t = lien->atomes[p->pmtype->define - 1];
        if (!t) continue;
        st->item(bd, xc, p->numero, nom_stocke(p->oracle, p->nom).c_str(), t, groupe, uint16_t(p->offset - a.offset));
    }
}

void meta_stocker_reference(db_contexte* bd, meta_lien* lien, const meta_attr& a, db_objet classe, db_objet slot,
                            db_objet vers)
{
    meta_lier_stockage* e = lien->stockage;
    xvq_xclass* xc = e ? table_de(e, classe) : nullptr;
    if (!xc || !slot || db_lien_statut_teste(bd, slot, DB_LS_N)) return;
    const bd_stockage* st = e->st;
    db_objet udint = bd->classes[DBC_UDINT];
    std::string nom = nom_stocke(a.oracle, a.nom);
    xvq_xslot* col = nullptr;
    if (xvq_xclass* cible = vers ? table_de(e, vers) : nullptr) {
        col = st->fkey(bd, xc, slot, a.numero, nom.c_str(), udint, cible);
    } else {
        /* Any of several tables: the key beside the table's number. */
        xvq_xslot* id = st->class_id(bd, xc, a.numero | COL_CLASSE, (nom + "Conc").c_str(), udint);
        col = st->fkey_any(bd, xc, slot, a.numero, nom.c_str(), udint, id);
    }
    char ix[16];
    std::snprintf(ix, sizeof ix, "i%06lu", static_cast<unsigned long>(a.numero));
    st->index(bd, xc, nom_index(e, ix, a.numero).c_str(), 1, {{col, 1}});
}

void meta_stocker_long(db_contexte* bd, meta_lien* lien, uint32_t i, const std::string& nom)
{
    meta_lier_stockage* e = lien->stockage;
    if (!e) return;
    /* Long-value tables are numbered after the concepts' numbers could reach. */
    meta_stocker_table(bd, lien, lien->longval[i], 0x7FFE0000u + i + 1, nom);
    xvq_xclass* xc = table_de(e, lien->longval[i]);
    if (!xc) return;
    const bd_stockage* st = e->st;
    db_objet udint = bd->classes[DBC_UDINT];
    st->colonne(bd, xc, lien->longval_valeur[i], 4, "longval", lien->atomes[i]);
    xvq_xslot* id = st->class_id(bd, xc, 5, "tSpecConc", udint);
    st->fkey_any(bd, xc, lien->longval_le_role[i], 6, "tSpecK", udint, id);
}

void meta_stocker_jeu(db_contexte* bd, const uint8_t* table, bool restreint)
{
    meta_lien* lien = meta_lien_de(bd);
    if (!lien || !table) return;
    std::memcpy(lien->jeu, table, sizeof lien->jeu);
    lien->jeu_restreint = restreint ? 1 : 0;
}
