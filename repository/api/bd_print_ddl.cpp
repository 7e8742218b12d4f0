/*
** repository/api/bd_print_ddl.cpp  --  the storage schema of a shared repository printed as SQL
**
** A developer diagnostic of the hidden menu: CREATE TABLE and CREATE INDEX
** statements of the storage tables, COMMENT ON statements carrying the
** labels of the concepts and attributes they store, the meta-model set
** beside the storage tables, and queries that find dangling foreign keys.
** Everything goes to the trace output; nothing runs against the data.  The
** schema is a few hundred tables: each print sorts what it walks.
**
** Interface (db_hidcom.h):  bd_print_ddl, bd_print_ddl_schema
** Calls:                    repository/sql/storage (the schema records),
**                           repository/store (meta-model, binding), platform/base
*/
#include "repository/api/db_hidcom.h"

#include "repository/sql/storage/stockage.h"
#include "repository/store/data_base.h"
#include "repository/store/db_corps.h"
#include "repository/store/meta_lier.h"

#include "platform/base/erreur.h"
#include "platform/base/sys_str.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

// State shared by the printers. The two maps lead from a storage class or slot object back to its
// meta-model record, the only route to a label. They stay empty when there is no database, and
// every label then comes out as an empty string.
struct impression {
    contexte_module* ctx;
    const xvq_schema* schema;
    uint16_t capacites;
    db_contexte* bd;            /* for the labels and the links; may be null */
    std::map<db_objet, const meta_comp*> comps;
    std::map<db_objet, const meta_attr*> attrs;
};

// Inverts the binding: lien->classes and lien->slots go from a meta-model index to a database
// object, while the printers start from the object. Returns with the maps empty unless the
// meta-model is bound and its verrouille mark is set.
void meta_indexer(impression& im)
{
    if (!im.bd) return;
    meta_lien* lien = meta_lien_de(im.bd);
    if (!lien || !lien->mm || !lien->mm->verrouille) return;
    for (meta_comp& c : meta_records<meta_comp>(lien->mm)) {
        // The index is tested against the binding's size before the array is read, and a null
        // entry is left out. With emplace, the first record met for a class keeps the place.
        if (c.idb_class < lien->nb_classes && lien->classes[c.idb_class]) im.comps.emplace(lien->classes[c.idb_class], &c);
        for (meta_attr* a : c.ppmattr)
            if (a->idb_slot < lien->nb_slots && lien->slots[a->idb_slot]) im.attrs.emplace(lien->slots[a->idb_slot], a);
    }
}

std::string libelle(impression& im, uint32_t liste)
{
    char t[241] = "";
    // Resource number 0 means no label. A failed read resets the buffer, so partial text is never
    // returned. Labels hold at most 240 characters plus the terminator.
    if (liste && !sys_get_str_ind2(im.ctx, nullptr, t, sizeof t, liste, 0)) t[0] = 0;
    return t;
}

std::string libelle_table(impression& im, const xvq_xclass* xc)
{
    auto it = xc->hclass ? im.comps.find(xc->hclass) : im.comps.end();
    return it == im.comps.end() ? std::string() : libelle(im, it->second->no_ressource);
}

std::string libelle_colonne(impression& im, const xvq_xslot* col)
{
    auto it = col->hmap_slot ? im.attrs.find(col->hmap_slot) : im.attrs.end();
    return it == im.attrs.end() ? std::string() : libelle(im, it->second->no_ressource);
}

// Bit 0x01 asks for the precision, and bit 0x02 adds the scale but counts only when 0x01 is set.
// For a type named NUMBER with precision 10 and scale 2: neither bit gives "NUMBER", 0x01 alone
// "NUMBER(10)", both "NUMBER(10, 2)". A column without a type gives an empty string.
std::string type_texte(const xvq_xslot* col)
{
    const xvq_odbc_type* t = col->hxtype ? col->hxtype->hxodbc_type : nullptr;
    if (!t) return "";
    char s[300];
    if (!(t->flags & 0x01)) std::snprintf(s, sizeof s, "%s", t->hname.c_str());
    else if (!(t->flags & 0x02)) std::snprintf(s, sizeof s, "%s(%ld)", t->hname.c_str(), long(col->precision));
    else std::snprintf(s, sizeof s, "%s(%ld, %d)", t->hname.c_str(), long(col->precision), int(col->scale));
    return s;
}

// An explicit NULL is written only if the capacities allow that keyword; otherwise the result is
// empty and the caller also omits the space before it.
const char* nullabilite(const impression& im, const xvq_xslot* col)
{
    if (col->flags & XSB_NOT_NULL) return "NOT NULL";
    return (im.capacites & CAP_NULL_EXPLICITE) ? "NULL" : "";
}

// Sorts a list of borrowed pointers, so the schema keeps its own order and must outlive the
// result.
std::vector<const xvq_xclass*> tables_par_nom(const xvq_schema* s)
{
    std::vector<const xvq_xclass*> v;
    for (auto& xc : s->xclasses) v.push_back(xc.get());
    std::stable_sort(v.begin(), v.end(), [](auto* a, auto* b) { return a->hname < b->hname; });
    return v;
}

std::vector<const xvq_xslot*> colonnes_par_numero(const xvq_xclass* xc)
{
    std::vector<const xvq_xslot*> v;
    for (const xvq_xslot* x : xc->hvec_xslot)
        if (x->est_colonne()) v.push_back(x);
    std::stable_sort(v.begin(), v.end(), [](auto* a, auto* b) { return a->number < b->number; });
    return v;
}

// The comment and index bits of the mode are tested inside the table loop, so they have no effect
// unless the tables themselves are printed.
void tables_imprimer(impression& im, uint32_t mode)
{
    contexte_module* ctx = im.ctx;
    for (const xvq_xclass* xc : tables_par_nom(im.schema)) {
        err_print(ctx, "CREATE TABLE %s", xc->hname.c_str());
        err_print(ctx, "\n(\n");
        bool premiere = true;
        for (const xvq_xslot* col : xc->hvec_xslot_base_by_name) {
            // The separator goes before each column but the first, which leaves no trailing comma
            // before the closing parenthesis.
            if (!premiere) err_print(ctx, ",\n");
            premiere = false;
            err_print(ctx, "\t%s %s", col->hname.c_str(), type_texte(col).c_str());
            if (const char* n = nullabilite(im, col); *n) err_print(ctx, " %s", n);
        }
        err_print(ctx, "\n)");
        err_print(ctx, ";\n\n");
        if (mode & BD_DDL_COMMENTS) {
            err_print(ctx, "COMMENT ON TABLE %s IS '%s'\n", xc->hname.c_str(), libelle_table(im, xc).c_str());
            for (const xvq_xslot* col : xc->hvec_xslot_base_by_name) {
                // The quoted text is left open here, because a foreign key may still add its
                // target inside it, as in 'label (REFERENCES T(K))'. The quote is closed after
                // that test.
                err_print(ctx, "COMMENT ON COLUMN %s.%s IS '%s", xc->hname.c_str(), col->hname.c_str(),
                          libelle_colonne(im, col).c_str());
                if ((mode & BD_DDL_REFERENCES) && col->genre == XS_FKEY && col->hxclass_to) {
                    std::string ref = "REFERENCES " + col->hxclass_to->hname + "(K)";
                    err_print(ctx, " (%s)", ref.c_str());
                }
                err_print(ctx, "'\n");
            }
            err_print(ctx, "\n");
        }
        if (mode & BD_DDL_INDEX) {
            for (const xvq_xindex* ix : xc->hvec_xindex) {
                // A zero duplicate field means that no two rows may share the key, hence UNIQUE.
                err_print(ctx, "CREATE %sINDEX %s ON %s\n(", ix->duplicate == 0 ? "UNIQUE " : "", ix->hname.c_str(),
                          xc->hname.c_str());
                bool premier = true;
                for (const xvq_xindex_slot& is : ix->hvec_xindex_slot) {
                    err_print(ctx, premier ? "%s" : ", %s", is.hxslot ? is.hxslot->hname.c_str() : "");
                    premier = false;
                    // Ascending is the SQL default, so only descending columns carry a keyword.
                    if (is.a2z == 0) err_print(ctx, " DESC");
                }
                err_print(ctx, ");\n\n");
            }
        }
    }
}

// Prints one fixed-width entry; number 42 becomes 000042. A commented entry closes its comment
// before the type and names are printed, since these sit in a comment of their own and C comments
// do not nest.
void ligne_meta(contexte_module* ctx, bool commentee, const char* mot, uint32_t numero, const char* type,
                const char* nom, const char* oracle)
{
    err_print(ctx, "%s%-20.20s%06d,", commentee ? "/*  " : "    ", mot, int(numero));
    err_print(ctx, "%s/* %-12.12s%-21.21s%-21.21s */\n", commentee ? "      */" : "        ", type, nom ? nom : "",
              oracle ? oracle : "");
}

void meta_imprimer(impression& im)
{
    if (!im.bd) return;
    meta_lien* lien = meta_lien_de(im.bd);
    if (!lien || !lien->mm || !lien->mm->verrouille) return;
    contexte_module* ctx = im.ctx;
    for (const meta_comp& c : meta_records<meta_comp>(lien->mm)) {
        if (!c.tool_filter) continue;
        // Concept and table are matched by number. A concept without a table is still listed, but
        // its column map stays empty and all its attribute lines are commented out.
        auto it = im.schema->par_numero.find(c.numero);
        const xvq_xclass* xc = it == im.schema->par_numero.end() ? nullptr : it->second;
        ligne_meta(ctx, false, "TABLE_ADD,", c.numero, "", c.nom, c.oracle);
        std::map<uint32_t, const xvq_xslot*> colonnes;
        if (xc)
            for (const xvq_xslot* col : colonnes_par_numero(xc)) colonnes.emplace(col->number, col);
        for (const meta_attr* a : c.ppmattr) {
            if (!a->tool_filter || a->pmconn_cle) continue;
            ligne_meta(ctx, !colonnes.count(a->numero), "", a->numero, a->pmtype ? a->pmtype->nom : "", a->nom,
                       a->oracle);
        }
        // An entry numbered 000000 ends the list of each concept.
        err_print(ctx, "%s%-20.20s%06d,", "    ", "", 0);
        err_print(ctx, "\n\n");
    }
}

// Each query returns the rows whose foreign key is set but matches no K in the target table. Keys
// with one fixed target need the schema alone; those of genre XS_FKEY_ANY need the database to
// find their possible targets.
void chk_fk_imprimer(impression& im)
{
    contexte_module* ctx = im.ctx;
    err_print(ctx, "\nFor Informix, change nothing\n");
    err_print(ctx, "For Oracle, put 'spool chk_fk.lst;' at the beginning and 'spool off;' at the end\n");
    err_print(ctx, "For SQLServer, replace ';' by 'go'\n\n");
    std::vector<const xvq_xslot*> fkeys, any;
    for (auto& x : im.schema->xslots) {
        if (x->genre == XS_FKEY) fkeys.push_back(x.get());
        if (x->genre == XS_FKEY_ANY) any.push_back(x.get());
    }
    auto par_numero = [](auto* a, auto* b) { return a->number < b->number; };
    std::stable_sort(fkeys.begin(), fkeys.end(), par_numero);
    std::stable_sort(any.begin(), any.end(), par_numero);
    for (const xvq_xslot* col : fkeys) {
        if (!col->hxclass || !col->hxclass_to) continue;
        const char* t = col->hxclass->hname.c_str();
        const char* c = col->hname.c_str();
        err_print(ctx, "select '%s', K, '%s', %s", t, c, c);
        err_print(ctx, " from %s a", t);
        err_print(ctx, " where %s is not null", c);
        err_print(ctx, " and not exists (select K from %s where K=a.%s)", col->hxclass_to->hname.c_str(), c);
        err_print(ctx, "\n;\n");
    }
    if (!im.bd) return;
    db_contexte* bd = im.bd;
    for (const xvq_xslot* col : any) {
        if (!col->hxclass || !col->hmap_slot || !col->hxslot_class_id) continue;
        // The class is checked first because the next line reads the object as a
        // db_corps_slot_link_1 record.
        if (!db_class_is_a(bd, db_obj_classe(bd, col->hmap_slot), bd->classes[DBC_SLOT_LINK_1])) continue;
        db_objet lien = db_rec<db_corps_slot_link_1>(bd, col->hmap_slot)->hlink;
        if (!lien) continue;
        auto* l = db_rec<db_corps_link>(bd, lien);
        // The possible targets are the links at the other end of the relation: its child links if
        // this link has a parent relation, its parent links otherwise.
        bool parent = l->hrel_parent != 0;
        db_objet rel = parent ? l->hrel_parent : l->hrel_child;
        if (!rel) continue;
        auto* r = db_rec<db_corps_rel>(bd, rel);
        db_objet cibles = parent ? r->hvec_link_child : r->hvec_link_parent;
        if (!cibles) continue;
        uint32_t nb = db_vec_get_nb(bd, cibles);
        std::vector<db_objet> v(nb);
        if (nb) db_vec_lire(bd, cibles, 0, nb, v.data());
        const char* t = col->hxclass->hname.c_str();
        const char* c = col->hname.c_str();
        for (db_objet cible : v) {
            // One query is printed per target class; a target class with no table in the schema is
            // skipped.
            auto it = im.schema->par_classe.find(db_rec<db_corps_link>(bd, cible)->hclass);
            if (it == im.schema->par_classe.end()) continue;
            const xvq_xclass* rx = it->second;
            err_print(ctx, "select '%s', k, '%s', %s", t, rx->hname.c_str(), c);
            err_print(ctx, " from %s a", t);
            // Limits the check to rows whose class column names this table. If the table's number
            // is 12, only rows holding 12 are searched for in it.
            err_print(ctx, " where %s = %ld", col->hxslot_class_id->hname.c_str(), long(rx->number));
            err_print(ctx, " and not exists (select K from %s where K=a.%s)", rx->hname.c_str(), c);
            err_print(ctx, "\n;\n");
        }
    }
}

} // namespace

// Accepts a null database: tables then print with empty labels, the meta-model set is skipped, and
// only fixed-target keys are checked. The indexing must come before the printing, which reads the
// maps.
void bd_print_ddl_schema(contexte_module* ctx, const xvq_schema* schema, uint16_t capacites, db_contexte* bd,
                         uint32_t mode)
{
    if (!schema) return;
    impression im{ctx, schema, capacites, bd, {}, {}};
    meta_indexer(im);
    if (mode & BD_DDL_META) meta_imprimer(im);
    if (mode & BD_DDL_TABLES) tables_imprimer(im, mode);
    if (mode & BD_DDL_CHK_FK) chk_fk_imprimer(im);
}

// Here the database is required, as it is read at once. A database held in RAM, or one without a
// storage schema, prints nothing.
void bd_print_ddl(db_contexte* bd, uint32_t mode)
{
    if (db_rec<db_corps_database>(bd, bd->racine)->is_ram) return;
    rdbms_contexte* s = rdbms_de(bd);
    if (!s || !s->schema) return;
    bd_print_ddl_schema(bd->ctx, s->schema, s->capacites, bd, mode);
}
