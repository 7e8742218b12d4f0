/*
** repository/sql/storage/stockage_textes.cpp  --  SQL texts of the storage tables
**
** CREATE TABLE (or ALTER TABLE ... ADD for a table that exists), DROP,
** SELECT, INSERT, UPDATE, DELETE, GRANT and CREATE INDEX of one table, built
** into a text stream.  Column lists run over the table's columns by name, so
** that the texts of one schema are the same on every server and every run.
**
** Interface (stockage.h):  db_xvq_texte_*, db_xvq_xslot_to_str
** Calls:  nothing outside this folder
*/
#include "repository/sql/storage/stockage.h"

#include <algorithm>
#include <cstdio>

namespace {

// The format must hold exactly one %s. The result is bounded to 599 characters, so callers here
// pass single names through it and append column lists piece by piece.
std::string fmt(const char* f, const std::string& a)
{
    char t[600];
    std::snprintf(t, sizeof t, f, a.c_str());
    return t;
}

/* Separator of column lists: " " or "  " first, ", " after, with a line
** break before every fourth column. */
void separer(xvq_flux* f, size_t i, const char* premier)
{
    // The break comes at i = 3, 7, 11: the first line holds three columns, later full ones four.
    if (i == 0) {
        f->ajouter(premier, std::char_traits<char>::length(premier));
        return;
    }
    f->ajouter(", ", 2);
    if (i % 4 == 3) f->ajouter("\n  ", 3);
}

// Counts its own calls, not the columns, through the size_t that pextra points to: the first call
// gives a space, later ones a comma and a new line.
void separateur_ddl(xvq_flux* f, void* extra)
{
    auto* n = static_cast<size_t*>(extra);
    f->ajouter((*n)++ == 0 ? " " : ",\n  ");
}

const xvq_xslot* cle_de(const xvq_xclass* xc, const xvq_xslot* cle) { return cle ? cle : xc->hxslot_pkey; }

} // namespace

void db_xvq_texte_colonne(rdbms_contexte* s, xvq_xslot* col, xvq_flux* f)
{
    // A column already marked adds no text, so a later call writes just the columns still without
    // the mark.
    if (col->flags & XSB_ECRIT) return;
    std::string t = col->hname;
    if (col->hxtype && col->hxtype->hxodbc_type) {
        const xvq_odbc_type* o = col->hxtype->hxodbc_type;
        char b[160];
        // Both bits must be tested before the single one, since 0x03 also passes the 0x01 test.
        // Precision 10 and scale 2 give "(10, 2)"; with 0x01 alone, "(10)".
        if ((o->flags & 0x03) == 0x03)
            std::snprintf(b, sizeof b, " %s(%ld, %d)", o->hname.c_str(), long(col->precision), int(col->scale));
        else if (o->flags & 0x01)
            std::snprintf(b, sizeof b, " %s(%ld)", o->hname.c_str(), long(col->precision));
        else
            std::snprintf(b, sizeof b, " %s", o->hname.c_str());
        t += b;
    }
    // A null s is accepted: a nullable column then gets no NULL keyword.
    if (col->flags & XSB_NOT_NULL) t += " NOT NULL";
    else if (s && (s->capacites & CAP_NULL_EXPLICITE)) t += " NULL";
    f->ajouter(t);
    // Set once the text is built, before any server has run it.
    col->flags |= XSB_ECRIT;
    if (col->genre == XS_PKEY) col->flags |= XSB_PKEY;
    if (col->genre == XS_FKEY) col->flags |= XSB_FKEY;
}

void db_xvq_texte_ddl(rdbms_contexte* s, xvq_xclass* xc, xvq_flux* f)
{
    f->ajouter(fmt((xc->flags & XCL_EXISTE) ? "ALTER TABLE %s ADD" : "CREATE TABLE %s", xc->hname));
    f->ajouter("\n(");
    size_t n = 0;
    for (xvq_xslot* col : xc->hvec_xslot_base_by_name) {
        f->pfn_header = separateur_ddl;
        f->pextra = &n;
        db_xvq_texte_colonne(s, col, f);
    }
    // pextra points to the local n, so it must be cleared before returning or the stream would
    // keep a dangling pointer.
    f->pfn_header = nullptr;
    f->pextra = nullptr;
    f->ajouter("\n)\n");
}

void db_xvq_texte_drop(xvq_xclass* xc, xvq_flux* f) { f->ajouter(fmt("DROP TABLE %s\n", xc->hname)); }

// Result column i is the i-th column by name, the order in which buffers must be bound. A null cle
// leaves out the WHERE and selects all rows; the primary key is not used in its place.
void db_xvq_texte_select(xvq_xclass* xc, xvq_xslot* cle, xvq_flux* f)
{
    f->ajouter("SELECT");
    size_t i = 0;
    for (const xvq_xslot* col : xc->hvec_xslot_base_by_name) {
        separer(f, i++, " ");
        f->ajouter(col->hname);
    }
    f->ajouter(fmt("\nFROM %s", xc->hname));
    if (cle) f->ajouter(fmt("\nWHERE %s = ?\n", cle->hname));
}

void db_xvq_texte_select_cle(xvq_xclass* xc, xvq_xslot* cle, xvq_flux* f)
{
    f->ajouter(fmt("SELECT %s\n", xc->hxslot_pkey ? xc->hxslot_pkey->hname : std::string()));
    f->ajouter(fmt("FROM %s\n", xc->hname));
    if (cle) f->ajouter(fmt("WHERE %s = ?\n", cle->hname));
}

void db_xvq_texte_insert(xvq_xclass* xc, xvq_flux* f)
{
    f->ajouter(fmt("INSERT INTO %s (\n", xc->hname));
    size_t i = 0;
    for (const xvq_xslot* col : xc->hvec_xslot_base_by_name) {
        separer(f, i++, "  ");
        f->ajouter(col->hname);
    }
    f->ajouter(")\nVALUES (\n");
    // i now holds the number of columns, so there is one marker per column, in the same order.
    for (size_t j = 0; j < i; ++j) {
        separer(f, j, "  ");
        f->ajouter("?");
    }
    f->ajouter(")\n");
}

// Parameters are the non-key columns by name, then the key last. For columns A, K, Z with key K
// the order is A, Z, K, whereas the INSERT takes A, K, Z.
void db_xvq_texte_update(xvq_xclass* xc, xvq_flux* f)
{
    const xvq_xslot* cle = cle_de(xc, nullptr);
    f->ajouter(fmt("UPDATE %s SET", xc->hname));
    // A flag rather than an index, because the skipped key may be the first column.
    bool premier = true;
    for (const xvq_xslot* col : xc->hvec_xslot_base_by_name) {
        if (col == cle) continue;
        f->ajouter(premier ? "\n" : ",\n");
        f->ajouter(fmt("  %s = ?", col->hname));
        premier = false;
    }
    f->ajouter(fmt("\nWHERE %s = ?\n", cle ? cle->hname : std::string()));
}

void db_xvq_texte_delete(xvq_xclass* xc, xvq_flux* f)
{
    const xvq_xslot* cle = cle_de(xc, nullptr);
    f->ajouter(fmt("DELETE FROM %s\n", xc->hname));
    f->ajouter(fmt("WHERE %s = ?\n", cle ? cle->hname : std::string()));
}

void db_xvq_texte_grant(xvq_xclass* xc, xvq_flux* f)
{
    f->ajouter(fmt("GRANT select, insert, update, delete ON %s TO vq_users\n", xc->hname));
}

void db_xvq_texte_index(xvq_xindex* ix, xvq_flux* f)
{
    char t[600];
    std::snprintf(t, sizeof t, "CREATE %sINDEX %s ON %s\n(", ix->duplicate ? "" : "UNIQUE ", ix->hname.c_str(),
                  ix->hxclass ? ix->hxclass->hname.c_str() : "");
    f->ajouter(t);
    // Sorting a copy leaves the index's own vector untouched; slots with equal sequence keep their
    // order in it.
    std::vector<xvq_xindex_slot> cols = ix->hvec_xindex_slot;
    std::stable_sort(cols.begin(), cols.end(),
                     [](const xvq_xindex_slot& a, const xvq_xindex_slot& b) { return a.sequence < b.sequence; });
    bool premier = true;
    for (const xvq_xindex_slot& c : cols) {
        if (!premier) f->ajouter(", ");
        f->ajouter(c.hxslot ? c.hxslot->hname : std::string());
        // Ascending is the SQL default, so only descending columns are marked.
        if (!c.a2z) f->ajouter(" DESC");
        premier = false;
    }
    f->ajouter(")\n");
}

// Gives "table.column"; without a class the part before the dot is empty.
std::string db_xvq_xslot_to_str(const xvq_xslot* x)
{
    std::string t = x->hxclass ? x->hxclass->hname : std::string();
    if (!x->est_colonne()) return t + ".(unnamed)";
    return t + "." + x->hname;
}
