/*
** repository/sql/storage/stockage_schema.cpp  --  the storage schema: tables, columns, indexes and column types
**
** How engine classes map to tables is declared at open, table by table, by
** the meta-model binding and the multi-user module.  Column types are not
** fixed per DBMS: each value type asks for an SQL type, and the data
** source's own list (SQLGetTypeInfo) decides, through a fixed chain of
** fallbacks, what is written in the DDL; the transfer buffer keeps following
** the type asked for, so that codecs see the same bytes whatever was chosen.
** Tens of tables and a few hundred columns a repository: plain records.
**
** Interface (stockage.h):  db_xvq_schema_creer, db_xvq_types_creer, db_xvq_odbc_types_lire,
**                          xvq_caracteres_de, db_xvq_x*_creer, db_xvq_get_x*, db_xvq_type_lier
** Calls:  repository/sql (sql_get_type_info ...), the checker, the codecs
*/
#include "repository/sql/storage/stockage.h"

#include "platform/base/erreur.h"
#include "repository/store/db_corps.h"

#include <algorithm>
#include <cstring>
#include <set>

namespace {

// s->schema must exist: ouvrir makes it in mode 0, and db_xvq_schema_creer makes it if it is still
// absent.
xvq_schema& schema(rdbms_contexte* s) { return *s->schema; }

xvq_xslot* slot_nouveau(rdbms_contexte* s, xvq_xclass* xc, db_objet slot, uint16_t genre)
{
    // The schema owns the slot through a unique_ptr, so the plain pointers kept by the class, the
    // slot map and other slots stay valid when the vector grows. They all die with the schema.
    auto& v = schema(s).xslots;
    v.push_back(std::make_unique<xvq_xslot>());
    xvq_xslot* x = v.back().get();
    x->genre = genre;
    x->hxclass = xc;
    x->hmap_slot = slot;
    xc->hvec_xslot.push_back(x);
    // A null slot gets its column but cannot be found by db_xvq_get_xslot. Declaring the same slot
    // twice makes the later one win.
    if (slot) schema(s).par_slot[slot] = x;
    return x;
}

/* XSLOT_BASE's part: the column, its type taken from its value type's XTYPE. */
xvq_xslot* colonne_nouvelle(rdbms_contexte* s, xvq_xclass* xc, db_objet slot, uint16_t genre, uint32_t numero,
                            const char* nom, db_objet type)
{
    xvq_xslot* x = slot_nouveau(s, xc, slot, genre);
    x->number = numero;
    x->hname = nom ? nom : "";
    x->htype = type;
    // The value type must already be linked by db_xvq_type_lier. If it is not, hxtype stays null
    // and neither precision nor scale is taken over; linking it later does not change this column.
    x->hxtype = db_xvq_get_xtype(s, type);
    if (x->hxtype) {
        x->precision = x->hxtype->precision;
        x->scale = x->hxtype->scale;
        // 241 is the buffer of a 240-character string with its terminator, so an ordinary HSTRING
        // column does not mark the class, while one needing 242 bytes does.
        if (x->hxtype->c_prec > 241) xc->flags |= XCL_LONGUE;
    }
    auto& v = xc->hvec_xslot_base_by_name;
    // The second list is kept sorted by byte order of the names, and equal names stay in order of
    // declaration. hvec_xslot keeps the plain declaration order.
    auto apres = std::upper_bound(v.begin(), v.end(), x, [](const xvq_xslot* a, const xvq_xslot* b) {
        return std::strcmp(a->hname.c_str(), b->hname.c_str()) < 0;
    });
    v.insert(apres, x);
    return x;
}

bool dans(const std::set<int16_t>& s, int16_t t) { return s.count(t) != 0; }

} // namespace

void xvq_flux::ajouter(const char* t, size_t n)
{
    if (pfn_header) {
        auto f = pfn_header;
        // The header callback runs once, before the first text. It is cleared before the call, so
        // a callback that itself writes through ajouter does not start itself again, and its text
        // lands ahead of t.
        pfn_header = nullptr;
        f(this, pextra);
    }
    texte.append(t, n);
}

void db_xvq_schema_creer(rdbms_contexte* s)
{
    // What already exists is kept, so calling this after ouvrir has made both objects loses
    // nothing.
    if (!s->schema) s->schema = new xvq_schema;
    if (!s->flux) s->flux = new xvq_flux;
}

xvq_xclass* db_xvq_get_xclass(rdbms_contexte* s, db_objet classe)
{
    auto it = schema(s).par_classe.find(classe);
    return it == schema(s).par_classe.end() ? nullptr : it->second;
}

xvq_xslot* db_xvq_get_xslot(rdbms_contexte* s, db_objet slot)
{
    auto it = schema(s).par_slot.find(slot);
    return it == schema(s).par_slot.end() ? nullptr : it->second;
}

const xvq_xtype* db_xvq_get_xtype(rdbms_contexte* s, db_objet type)
{
    auto it = schema(s).par_type.find(type);
    return it == schema(s).par_type.end() ? nullptr : it->second;
}

void db_xvq_type_lier(rdbms_contexte* s, db_objet type, const xvq_xtype* xt)
{
    // A null type is ignored, and linking a type again replaces its column type for columns
    // declared from then on.
    if (type) schema(s).par_type[type] = xt;
}

xvq_xclass* db_xvq_xclass_creer(rdbms_contexte* s, db_objet classe, uint32_t numero, const char* nom)
{
    auto& v = schema(s).xclasses;
    v.push_back(std::make_unique<xvq_xclass>());
    xvq_xclass* xc = v.back().get();
    xc->number = numero;
    xc->hname = nom ? nom : "";
    xc->hclass = classe;
    // Here the last declaration of a class wins, whereas emplace below leaves the first holder of
    // a number in place.
    if (classe) schema(s).par_classe[classe] = xc;
    /* Another tool's concepts share the numbers of this program's namesakes and are declared
    ** after them: a number found in a transaction's detail or beside a key names the first. */
    schema(s).par_numero.emplace(numero, xc);
    return xc;
}

xvq_xslot* db_xvq_xslot_base_creer(rdbms_contexte* s, xvq_xclass* xc, db_objet slot, uint32_t numero,
                                   const char* nom, db_objet type)
{
    return colonne_nouvelle(s, xc, slot, XS_BASE, numero, nom, type);
}

// An item is a full column of its class and is also listed under its group. The group therefore
// has to be created first; a null group leaves the column standing alone.
xvq_xslot* db_xvq_xslot_item_creer(rdbms_contexte* s, xvq_xclass* xc, db_objet slot, uint32_t numero,
                                   const char* nom, db_objet type, xvq_xslot* groupe, uint16_t offset)
{
    xvq_xslot* x = colonne_nouvelle(s, xc, slot, XS_ITEM, numero, nom, type);
    x->hxslot_group = groupe;
    x->offset = offset;
    if (groupe) groupe->hvec_xslot_item.push_back(x);
    return x;
}

xvq_xslot* db_xvq_xslot_key_creer(rdbms_contexte* s, xvq_xclass* xc, db_objet slot, uint32_t numero,
                                  const char* nom, db_objet type, uint16_t genre)
{
    xvq_xslot* x = colonne_nouvelle(s, xc, slot, genre, numero, nom, type);
    // Only XS_PKEY becomes the class's primary key and is forced to NOT NULL. Other kinds passed
    // here are plain columns carrying that kind.
    if (genre == XS_PKEY) {
        xc->hxslot_pkey = x;
        x->flags |= XSB_NOT_NULL;
    }
    return x;
}

xvq_xslot* db_xvq_xslot_fkey_creer(rdbms_contexte* s, xvq_xclass* xc, db_objet slot, uint32_t numero,
                                   const char* nom, db_objet type, xvq_xclass* vers)
{
    xvq_xslot* x = colonne_nouvelle(s, xc, slot, XS_FKEY, numero, nom, type);
    x->hxclass_to = vers;
    return x;
}

xvq_xslot* db_xvq_xslot_class_id_creer(rdbms_contexte* s, xvq_xclass* xc, db_objet slot, uint32_t numero,
                                       const char* nom, db_objet type)
{
    return colonne_nouvelle(s, xc, slot, XS_CLASS_ID, numero, nom, type);
}

// The class id column is stored by pointer, so it is created before the key column that refers to
// it.
xvq_xslot* db_xvq_xslot_fkey_any_creer(rdbms_contexte* s, xvq_xclass* xc, db_objet slot, uint32_t numero,
                                       const char* nom, db_objet type, xvq_xslot* class_id)
{
    xvq_xslot* x = colonne_nouvelle(s, xc, slot, XS_FKEY_ANY, numero, nom, type);
    x->hxslot_class_id = class_id;
    return x;
}

xvq_xslot* db_xvq_xslot_group_creer(rdbms_contexte* s, xvq_xclass* xc, db_objet slot)
{
    // A group has no column of its own: it bypasses colonne_nouvelle, so it has no name or type
    // and is not in the list sorted by name. Its items join it through db_xvq_xslot_item_creer.
    return slot_nouveau(s, xc, slot, XS_GROUP);
}

xvq_xslot* db_xvq_xslot_delta_creer(rdbms_contexte* s, xvq_xclass* xc, db_objet slot, xvq_xslot* k,
                                    xvq_xslot* transno, xvq_xslot* statut)
{
    xvq_xslot* x = slot_nouveau(s, xc, slot, XS_DELTA);
    x->hxslot_fid = k;
    x->hxslot_transno = transno;
    x->hxslot_status = statut;
    // Like a group, this slot is no column; it ties together three slots made earlier. A class
    // holds one delta, so a second call replaces the first.
    xc->delta = x;
    return x;
}

xvq_xindex* db_xvq_xindex_creer(rdbms_contexte* s, xvq_xclass* xc, const char* nom, uint16_t duplicate,
                                const std::vector<std::pair<xvq_xslot*, uint16_t>>& colonnes)
{
    auto& v = schema(s).xindexes;
    v.push_back(std::make_unique<xvq_xindex>());
    xvq_xindex* ix = v.back().get();
    ix->hname = nom ? nom : "";
    ix->duplicate = duplicate;
    ix->hxclass = xc;
    uint16_t i = 0;
    for (const auto& [col, a2z] : colonnes) {
        // Positions follow the order of the given list, starting at 0, and that order is the order
        // of the index's columns.
        ix->hvec_xindex_slot.push_back({i++, a2z, col});
        /* A unique index's columns never hold NULL: most servers refuse or ignore it there. */
        if (!duplicate && col) col->flags |= XSB_NOT_NULL;
    }
    xc->hvec_xindex.push_back(ix);
    return ix;
}

/* ---- the data source's types ------------------------------------------ */

void db_xvq_odbc_types_lire(rdbms_contexte* s)
{
    sql_stmt* st = s->stmt_defaut;
    // The result set opens on the shared default statement, so no other cursor may be open on it
    // at this point.
    db_xvq_sql_verifier(s, st, sql_get_type_info(st, SQL_ALL_TYPES));
    char nom[50] = {}, prefixe[6] = {}, suffixe[6] = {}, params[30] = {};
    int16_t type = 0, nullable = 0, monnaie = 0, auto_inc = 0;
    int32_t precision = 0;
    sql_len i_nom = 0, i_type = 0, i_prec = 0, i_pre = 0, i_suf = 0, i_par = 0, i_null = 0, i_mon = 0, i_auto = 0;
    struct lien {
        uint16_t col;
        int16_t c_type;
        void* tampon;
        sql_len taille;
        sql_len* ind;
    };
    /* MONEY and AUTO_INCREMENT are columns 11 and 12 of the ODBC 2 result set
    ** (10 is UNSIGNED_ATTRIBUTE): an auto-increment type must never be chosen
    ** for a column. */
    const lien liens[] = {
        {1, SQL_C_CHAR, nom, sizeof nom, &i_nom},          {2, SQL_C_SHORT, &type, 2, &i_type},
        {3, SQL_C_LONG, &precision, 4, &i_prec},           {4, SQL_C_CHAR, prefixe, sizeof prefixe, &i_pre},
        {5, SQL_C_CHAR, suffixe, sizeof suffixe, &i_suf},  {6, SQL_C_CHAR, params, sizeof params, &i_par},
        {7, SQL_C_SHORT, &nullable, 2, &i_null},           {11, SQL_C_SHORT, &monnaie, 2, &i_mon},
        {12, SQL_C_SHORT, &auto_inc, 2, &i_auto},
    };
    try {
        erreur_cadre cadre(s->ctx);
        for (const lien& l : liens)
            db_xvq_sql_verifier(s, st, sql_bind_col(st, l.col, l.c_type, l.tampon, l.taille, l.ind));
        for (;;) {
            // For a NULL column the driver sets only the indicator and leaves the buffer as it
            // was. Without this reset, a row could inherit the previous row's money or
            // auto-increment value.
            nullable = monnaie = auto_inc = 0;
            sql_retour r = sql_fetch(st);
            if (r == SQL_NO_DATA_FOUND) break;
            db_xvq_sql_verifier(s, st, r);
            // Columns may have to hold NULL, so a type that cannot is left out of the map, as if
            // the source did not have it.
            if (i_null == SQL_NULL_DATA || !nullable) continue;
            if (i_auto != SQL_NULL_DATA && auto_inc) continue;
            bool prec_nulle = i_prec == SQL_NULL_DATA;
            auto& types = schema(s).odbc_types;
            auto it = types.find(type);
            // Several rows can share one SQL type number, and the one with the greatest precision
            // is kept. With VARCHAR at 255, then 8000, then 4000, the second replaces the first
            // and the third is skipped; on a tie the first stays. An entry of unknown precision
            // gives way to any later row.
            if (it != types.end() && it->second->precision_connue &&
                (prec_nulle || it->second->max_precision >= uint32_t(precision)))
                continue;
            if (it == types.end()) it = types.emplace(type, std::make_unique<xvq_odbc_type>()).first;
            xvq_odbc_type& t = *it->second;
            t.number = type;
            t.flags = 0;
            // The creation parameters tell how the type is written: none gives 0, "max length"
            // gives 0x01, and "precision,scale" gives 0x01 and 0x02 because of the comma.
            if (i_par != SQL_NULL_DATA) {
                t.flags |= 0x01;
                if (std::strchr(params, ',')) t.flags |= 0x02;
            }
            if (i_mon != SQL_NULL_DATA && monnaie) t.flags |= 0x04;
            t.hname = i_nom == SQL_NULL_DATA ? "" : nom;
            t.precision_connue = !prec_nulle;
            t.max_precision = prec_nulle ? 0 : uint32_t(precision);
            t.a_prefixe = i_pre != SQL_NULL_DATA;
            t.hprefix = t.a_prefixe ? prefixe : "";
            t.a_suffixe = i_suf != SQL_NULL_DATA;
            t.hsuffix = t.a_suffixe ? suffixe : "";
        }
    } catch (const erreur_qor&) {
        // The bound buffers are local to this function. Without the unbind, a later fetch on the
        // shared statement would write into a stack frame that is gone, so both the failure path
        // and the normal one do it.
        sql_free_stmt(st, SQL_CLOSE);
        sql_free_stmt(st, SQL_UNBIND);
        throw;
    }
    sql_free_stmt(st, SQL_CLOSE);
    sql_free_stmt(st, SQL_UNBIND);
    // These flags record an absence, and they can be decided only after the whole list has been
    // read.
    if (!schema(s).odbc_types.count(XVQ_SQL_VARBINARY)) s->capacites |= CAP_SANS_VARBINARY;
    if (!schema(s).odbc_types.count(XVQ_SQL_LONGVARBINARY)) s->capacites |= CAP_SANS_LONGVARBINARY;
    xvq_caracteres c = xvq_caracteres_de(schema(s).odbc_types);
    s->mode_large = c.mode_large;
    s->chaines_courtes = c.courtes ? 1 : 0;
}

xvq_caracteres xvq_caracteres_de(const std::map<int16_t, std::unique_ptr<xvq_odbc_type>>& types)
{
    auto a = [&](int16_t t) { return types.count(t) != 0; };
    /* A data source that keeps text only in its wide types gets our texts as wide columns,
    ** read back into byte buffers as long as the column: a character beyond ASCII takes
    ** more than one byte there, so the binding lets fewer characters into the values it
    ** keeps as text handles (and, when long texts are wide too, into those). */
    bool chaines = !a(SQL_VARCHAR) && a(XVQ_SQL_WVARCHAR);
    // Wide long texts give mode 2, wide strings alone give 1, neither gives 0. A source with
    // WVARCHAR but an ordinary LONGVARCHAR thus gets 1.
    bool longs = !a(SQL_LONGVARCHAR) && a(XVQ_SQL_WLONGVARCHAR);
    xvq_caracteres c{uint16_t(longs ? 2 : chaines ? 1 : 0), false};
    /* Strings of 240 characters need a string type that holds them; a shorter one asks for short strings. */
    auto it = types.find(chaines ? int16_t(XVQ_SQL_WVARCHAR) : int16_t(SQL_VARCHAR));
    // A limit of 128 asks for short strings and 255 does not. A missing type or an unknown
    // precision leaves strings at full length.
    if (it != types.end() && it->second->precision_connue && it->second->max_precision < 240) c.courtes = true;
    return c;
}

// Starts from the wanted type t0 and moves along the fallbacks until the data source has a type
// that holds the precision. The type reached goes into the DDL, while the buffer is then chosen
// from t0, except that timestamps and binaries also look at the type reached. A precision of 0
// means none is needed and -1 asks for the greatest available. db_xvq_odbc_types_lire must have
// filled the map.
const xvq_xtype* db_xvq_xtype_creer(rdbms_contexte* s, uint32_t numero, const char* nom, int16_t t0, int32_t p0,
                                    uint16_t s0)
{
    const auto& types = schema(s).odbc_types;
    auto existe = [&](int16_t t) { return types.count(t) != 0; };
    int16_t t = t0;
    int64_t p = p0;
    uint16_t echelle = s0;
    // True while a date or time is being carried as a number. It adds a digit when an integer type
    // is chosen and suppresses the extra character when the value ends up as text.
    bool f = false;
    std::set<int16_t> essayes;
    /* A decimal type may be tried again with another precision; the bound
    ** ends what a data source's oddities could make a cycle. */
    for (int tour = 0;; ++tour) {
        essayes.insert(t);
        auto it = types.find(t);
        if (it != types.end()) {
            const xvq_odbc_type& o = *it->second;
            // When the source did not tell the type's precision, only a request without one can be
            // accepted; any other goes on to the next type.
            if (!o.precision_connue) {
                if (p == 0) break;
            } else if (p == -1) {
                p = o.max_precision;
                break;
            } else if (p >= 0 && p <= int64_t(o.max_precision)) {
                break;
            }
        }
        // 0 stands for no fallback left, and ends the search with RDBMS_ERR_TYPES below.
        int16_t suivant = 0;
        switch (t) {
        case SQL_NUMERIC: case SQL_DECIMAL: {
            int16_t autre = t == SQL_NUMERIC ? SQL_DECIMAL : SQL_NUMERIC;
            if (!dans(essayes, autre)) {
                suivant = autre;
                break;
            }
            // Integers and floats would not keep the decimals exactly, so a scaled number goes to
            // text. NUMERIC(10,2) asks for CHAR of 10 + 2 + 2 = 14, and the scale becomes 0
            // because the text column has none.
            if (echelle) {
                suivant = SQL_CHAR;
                p = p + echelle + 2;
                echelle = 0;
                break;
            }
            // The digits choose the smallest integer type that may hold them. A date has p = 8 and
            // f set, so d = 9 and SQL_INTEGER is chosen if the source has it and it was not tried
            // before.
            int64_t d = p + (f ? 1 : 0);
            int16_t classe = d < 4 ? XVQ_SQL_TINYINT : d < 6 ? SQL_SMALLINT : d < 11 ? SQL_INTEGER
                           : d < 21 ? XVQ_SQL_BIGINT : 0;
            if (classe && existe(classe) && !dans(essayes, classe)) {
                suivant = classe;
                // Integer types are declared without a precision, and 0 passes the test at the top
                // of the loop at once.
                p = 0;
                f = false;
            } else if (d < 8 && existe(SQL_REAL) && !dans(essayes, SQL_REAL)) {
                suivant = SQL_REAL;
            } else if (d < 16 && existe(SQL_FLOAT) && !dans(essayes, SQL_FLOAT)) {
                suivant = SQL_FLOAT;
            } else {
                suivant = SQL_CHAR;
                // One more character for the sign: ten digits ask for CHAR(11). A date or time
                // carried as digits needs none.
                if (!f) p = p + 1;
            }
            break;
        }
        case SQL_INTEGER:
            if (f && existe(XVQ_SQL_BIGINT)) { suivant = XVQ_SQL_BIGINT; f = false; }
            else { suivant = SQL_NUMERIC; p = 10; }
            break;
        case SQL_SMALLINT:
            if (f && existe(SQL_INTEGER)) { suivant = SQL_INTEGER; f = false; }
            else { suivant = SQL_NUMERIC; p = 5; }
            break;
        case XVQ_SQL_TINYINT:
            if (f && existe(SQL_SMALLINT)) { suivant = SQL_SMALLINT; f = false; }
            else { suivant = SQL_NUMERIC; p = 3; }
            break;
        case XVQ_SQL_BIGINT: suivant = SQL_NUMERIC; p = 20; break;
        case SQL_FLOAT: case SQL_DOUBLE: {
            int16_t autre = t == SQL_FLOAT ? SQL_DOUBLE : SQL_FLOAT;
            // The two names for a double are tried in turn before the number falls back to a
            // NUMERIC of the greatest precision the source offers.
            if (!dans(essayes, autre)) suivant = autre;
            else { suivant = SQL_NUMERIC; p = -1; }
            break;
        }
        case SQL_REAL: suivant = SQL_NUMERIC; p = -1; break;
        case XVQ_SQL_DATE: suivant = SQL_NUMERIC; p = 8; f = true; break;
        case XVQ_SQL_TIME: suivant = SQL_NUMERIC; p = 6; f = true; break;
        case XVQ_SQL_TIMESTAMP:
            suivant = SQL_NUMERIC;
            f = true;
            // p is the length of the timestamp as text, and the separators within that length are
            // taken off to leave the digits. 19 characters lose 5 and give 14; 23 lose 6 and give
            // 17; 10, a date alone, lose 2 and give 8.
            p -= p >= 20 ? 6 : p >= 17 ? 5 : p >= 14 ? 4 : p >= 11 ? 3 : p >= 8 ? 2 : p >= 5 ? 1 : 0;
            break;
        case XVQ_SQL_BIT: suivant = SQL_CHAR; p = 1; break;
        /* A binary value goes into text as two digits a byte: the text column must hold twice as much. */
        case XVQ_SQL_LONGVARBINARY: suivant = SQL_LONGVARCHAR; if (p > 0) p *= 2; break;
        case XVQ_SQL_VARBINARY: suivant = SQL_VARCHAR; if (p > 0) p *= 2; break;
        case XVQ_SQL_BINARY: suivant = SQL_CHAR; if (p > 0) p *= 2; break;
        /* A data source that has text only in its wide types (the binding's wide-character mode). */
        case SQL_CHAR: case SQL_VARCHAR: case SQL_LONGVARCHAR: {
            // The wide twin is the last resort for text, with the same precision. If the source
            // lacks it too, or it was already tried, no type is left and the error is raised.
            int16_t large = t == SQL_CHAR ? XVQ_SQL_WCHAR : t == SQL_VARCHAR ? XVQ_SQL_WVARCHAR : XVQ_SQL_WLONGVARCHAR;
            if (existe(large) && !dans(essayes, large)) suivant = large;
            break;
        }
        default: break;
        }
        if (!suivant || tour > 40) db_rdbms_erreur(s, RDBMS_ERR_TYPES);
        t = suivant;
    }

    auto xt = std::make_unique<xvq_xtype>();
    xt->number = numero;
    xt->hname = nom ? nom : "";
    // The loop ends only on a type present in the map, so at() finds it. The pointer refers to an
    // entry owned by the schema, and reading the list again updates that entry in place.
    xt->hxodbc_type = types.at(t).get();
    xt->precision = uint32_t(std::max<int64_t>(p, 0));
    xt->scale = echelle;
    // Buffers are sized from the precision asked for, not the one the fallbacks arrived at; only a
    // negative request, such as -1, uses the precision found.
    int64_t pd = p0 >= 0 ? p0 : int64_t(xt->precision);
    switch (t0) {
    case SQL_NUMERIC: case SQL_DECIMAL: xt->c_type = SQL_C_CHAR; xt->c_prec = uint32_t(pd + s0 + 2); break;
    case SQL_INTEGER: xt->c_type = SQL_C_LONG; xt->c_prec = 4; break;
    case SQL_SMALLINT: xt->c_type = SQL_C_SHORT; xt->c_prec = 2; break;
    case SQL_FLOAT: case SQL_DOUBLE: xt->c_type = SQL_C_DOUBLE; xt->c_prec = 8; break;
    case SQL_REAL: xt->c_type = XVQ_C_FLOAT; xt->c_prec = 4; break;
    case XVQ_SQL_DATE: xt->c_type = XVQ_C_DATE; xt->c_prec = 6; break;
    case XVQ_SQL_TIME: xt->c_type = XVQ_C_TIME; xt->c_prec = 6; break;
    case XVQ_SQL_TIMESTAMP:
        // The native type is exchanged as the 16-byte ODBC timestamp structure. Any other choice
        // goes through text of the original length plus a terminator, so 19 characters need 20
        // bytes, even if the column stores 14 digits.
        if (t == XVQ_SQL_TIMESTAMP) { xt->c_type = XVQ_C_TIMESTAMP; xt->c_prec = 16; }
        else { xt->c_type = SQL_C_CHAR; xt->c_prec = uint32_t(pd + 1); }
        break;
    case XVQ_SQL_BIT: xt->c_type = SQL_C_CHAR; xt->c_prec = 2; break;
    case XVQ_SQL_TINYINT: xt->c_type = SQL_C_CHAR; xt->c_prec = 4; break;
    case XVQ_SQL_BIGINT: xt->c_type = SQL_C_CHAR; xt->c_prec = 20; break;
    case XVQ_SQL_LONGVARBINARY: case XVQ_SQL_VARBINARY: case XVQ_SQL_BINARY:
        // A native binary needs exactly its precision in bytes. As text the precision was already
        // doubled on the way, so 16 bytes become 32 digits and a 33-byte buffer with the
        // terminator.
        if (t == t0) { xt->c_type = XVQ_C_BINARY; xt->c_prec = xt->precision; }
        else { xt->c_type = SQL_C_CHAR; xt->c_prec = xt->precision + 1; }
        break;
    default: xt->c_type = SQL_C_CHAR; xt->c_prec = xt->precision + 1; break;
    }
    // Taken before the move, which changes the owner but not the object's address. The schema
    // keeps the type alive for the columns that point to it.
    const xvq_xtype* r = xt.get();
    schema(s).xtypes.push_back(std::move(xt));
    return r;
}

void db_xvq_types_creer(rdbms_contexte* s)
{
    // The data source's list comes first because each db_xvq_xtype_creer below searches it. A
    // failure in either raises an error and leaves the open incomplete.
    db_xvq_odbc_types_lire(s);
    xvq_schema& sc = schema(s);
    sc.xdatabase = true;
    bool informix = s->dialecte & DIALECTE_INFORMIX;
    // Informix gets CHAR(1) directly; elsewhere BIT is wanted, with CHAR(1) as its fallback.
    // Either way the value travels as text in a 2-byte buffer.
    sc.basiques[1] = informix ? db_xvq_xtype_creer(s, 1, "dbBOOL", SQL_CHAR, 1, 0)
                              : db_xvq_xtype_creer(s, 1, "dbBOOL", XVQ_SQL_BIT, 0, 0);
    sc.basiques[2] = db_xvq_xtype_creer(s, 2, "USINT", SQL_SMALLINT, 0, 0);
    sc.basiques[3] = db_xvq_xtype_creer(s, 3, "UDINT", SQL_INTEGER, 0, 0);
    sc.basiques[4] = db_xvq_xtype_creer(s, 4, "HSTRING", SQL_VARCHAR, 240, 0);
    // Without the class table the basic types exist but are linked to no value type, so
    // db_xvq_get_xtype will not find them.
    if (!s->classes) return;
    db_xvq_type_lier(s, s->classes[DBC_BOOL], sc.basiques[1]);
    db_xvq_type_lier(s, s->classes[DBC_USINT], sc.basiques[2]);
    db_xvq_type_lier(s, s->classes[DBC_UDINT], sc.basiques[3]);
    db_xvq_type_lier(s, s->classes[DBC_HSTRING], sc.basiques[4]);
    // PSTR shares the type of HSTRING, so both get columns of at most 240 characters.
    db_xvq_type_lier(s, s->classes[DBC_PSTR], sc.basiques[4]);
    // The links above ignore a null class, but the codec is installed only when the boolean class
    // exists, hence the test.
    if (s->classes[DBC_BOOL]) xvq_codec_installer(s, s->classes[DBC_BOOL], XC_DBBOOL);
}
