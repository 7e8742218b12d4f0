/*
** targets/srv/srv_reverse.cpp  --  qor_srv's reverse records and their callbacks
**
** Every catalogue row (a live query's row or an extraction file's
** occurrence) is one record of the table below: the repository's reverse
** engine finds or makes its occurrence by key and stores its fields; the
** callbacks turn SQL Server's catalogue conventions into the model's
** (names delivered as "table.index", lengths in bytes, texts with their
** CREATE words).  A record's fields start with its key fields, in the
** order of the concept's key: a table by its name, a column by its table's
** name and its own, a key or an index key by its table's name and its own.
** Every callback takes an empty value as nothing to store, so that one
** odd catalogue value never abandons the reverse.
**
** Interface (srv_int.h):  srv_rev_remplir, srv_after_rev_pfn
** Calls:  the host's services 6, 12, 23, 24, 26, 27; rev_get_val; cible_tsql_rev_* (columns and user data types)
*/
#include "targets/srv/srv_int.h"

#include "platform/base/str.h"
#include "repository/api/rev.h"
#include "targets/common/cible_rev.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <strings.h>

namespace {

// Looks an attribute up by its concept's name and its own, within the tool's filter. The search is
// made at each call, unlike the attributes kept in srv_meta. ecrire_bool and faux_si_nul accept a
// null result.
const meta_attr* A(contexte_module* ctx, const char* c, const char* a)
{
    return bd_pmattr_from_nom_tf(ctx, c, a, bd_tool_filter(ctx));
}

/* ---- the host's services, typed ---- */

using s_trouver = int32_t (*)(cible_descripteur*, const ii*, const meta_comp*, const char*, ii*);

cible_descripteur* D(void* d) { return static_cast<cible_descripteur*>(d); }
// Reads another field of the record being stored. `champ` is the field's position, counted from 0,
// in the list given to construire, so inserting or moving a field there means changing the CHAMP_
// constants too. Without a reader the answer is an empty text, which the callbacks take as no
// value.
const char* val(void* d, int32_t champ)
{
    auto cellule = static_cast<rev_etat*>(D(d)->rev.lecteur);
    return cellule ? rev_get_val(cellule, champ) : "";
}

/* Booleans of the model are numbers, but a few physical flags are kept as identifiers: "1" or "0". */
void ecrire_bool(bd_base* db, const ii& o, const meta_attr* a, bool vrai)
{
    if (!a) return;
    // The attribute's own type decides the form written: the number 1 or 0 for a BOOL, the text
    // "1" or "0" for anything else.
    if (a->pmtype && a->pmtype->define == 5 /* BOOL */) cible_ecrire_entier(db, o, a, vrai ? 1 : 0);
    else cible_ecrire_texte(db, o, a, vrai ? "1" : "0");
}
// Writes false only over a null, so a true stored earlier by a callback stays. It is therefore
// called after the code that may write true.
void faux_si_nul(bd_base* db, const ii& o, const meta_attr* a)
{
    if (a && !ii_est_nul(&o) && bdut_is_null(db, &o, a)) ecrire_bool(db, o, a, false);
}
const meta_comp* C(contexte_module* ctx, const char* c) { return bd_pmcomp_from_nom_tf(ctx, c, bd_tool_filter(ctx)); }

std::string majuscules(std::string t)
{
    // toupper is defined only for values of unsigned char, hence the cast: an accented letter in a
    // signed char would be negative.
    for (char& c : t) c = char(std::toupper(static_cast<unsigned char>(c)));
    return t;
}

/* Brackets become blanks: the model keeps names bare, the generator delimits them again. */
constexpr bool CROCHETS = true;

/* An occurrence of the reversed database by name: `proprietaire` null looks in the physical schema. */
bool trouver_nom(void* d, const ii* proprietaire, const char* notion, const char* nom, ii* sortie)
{
    // An empty name finds nothing, so callers can pass a field's value without testing it first.
    if (!nom || !*nom) return false;
    auto trouver = cible_service<s_trouver>(D(d), CS_REV_OCC_TROUVER_NOM);
    return trouver(D(d), proprietaire ? proprietaire : &D(d)->phys_schema_ii, C(D(d)->ctx, notion), nom, sortie) != 0;
}

/* ---- field callbacks: (db, occurrence, value, argument, descriptor) -> 1 ---- */

int32_t srv_rev_notice(bd_base* db, ii* occ, const char* v, uint32_t, void* d)
{
    // Descriptions are stored only for DBMS ids above 90; for the others the value is dropped and
    // the callback still answers 1.
    if (D(d)->dbms_id <= 90 || !*v || ii_est_nul(occ)) return 1;
    // The concept is taken from the occurrence, which lets one callback fill the "notice" of
    // tables, views and columns alike.
    const meta_comp* c = ii_to_pmcomp(db, occ->objet);
    if (c) cible_ecrire_texte(db, *occ, A(db->ctx, c->nom, "notice"), v);
    return 1;
}

/* What the length callbacks ask of a base type's name. */
struct genre_type {
    bool texte = false;         /* a length in characters or bytes (type_texte) */
    bool max_possible = false;  /* NVARCHAR, VARCHAR, VARBINARY: "-1" is MAX */
    bool unicode = false;       /* NVARCHAR, NCHAR: two bytes a character */
    bool datetime2 = false, time = false;
    const char* nom_max = "varbinary(max)";   /* the MAX domain of its kind */
};

int32_t srv_rev_col_dom(bd_base* db, ii* occ, const char* v, uint32_t argument, void* d)
{
    return cible_tsql_rev_col_dom(srv_de(d)->m, db, occ, v, argument, d);
}

/* The field indexes of "prec" and "scale" in the column records, and of "scale" in "user_def_type". */
constexpr int32_t CHAMP_PRECISION = 5, CHAMP_ECHELLE = 6, CHAMP_ECHELLE_DOMAINE = 4;

/* Of the SQL Server types that have a length, those whose length the catalogue gives in characters or bytes. */
bool type_texte(const std::string& type)
{
    // Names are compared exactly and in capitals. A type missing from this list, such as DECIMAL,
    // takes its length from the precision field when there is one.
    static const char* const TEXTES[] = {"NVARCHAR", "NCHAR", "VARBINARY", "BINARY", "CHAR", "VARCHAR"};
    return std::find(std::begin(TEXTES), std::end(TEXTES), type) != std::end(TEXTES);
}

// Sorts a base type by name for longueur_poser. NVARCHAR, for instance, sets texte, max_possible
// and unicode and gives "nvarchar(max)", while NCHAR sets texte and unicode only, having no MAX
// form.
genre_type genre_de(const std::string& type)
{
    genre_type g;
    g.texte = type_texte(type);
    g.max_possible = type == "NVARCHAR" || type == "VARCHAR" || type == "VARBINARY";
    g.unicode = type == "NVARCHAR" || type == "NCHAR";
    g.datetime2 = type == "DATETIME2";
    g.time = type == "TIME";
    g.nom_max = type == "NVARCHAR" ? "nvarchar(max)" : type == "VARCHAR" ? "varchar(max)" : "varbinary(max)";
    return g;
}

/* Lengths of columns (`c` "colonne") and of user data types (`c` "domaine"): catalogues give
** bytes, the model keeps characters, and "-1" is SQL Server's MAX. */
void longueur_poser(bd_base* db, ii* occ, const char* v, uint32_t argument, void* d, const char* c)
{
    // One function serves four fields: `c` tells columns from user data types, and `argument`
    // tells the length (0) from the precision (1).
    bool colonne = std::strcmp(c, "colonne") == 0;
    const srv_meta& m = srv_de(d)->m;
    ii dom = *occ;
    // For a column the type is that of its domain: the one noted for this occurrence during the
    // reverse if there is one, else the one the column is linked to. With neither, the type is
    // unknown and nothing is stored. A user data type is its own domain.
    const ii* note = colonne ? cible_tsql_rev_domaine_note(d, *occ) : nullptr;
    if (note) dom = *note;
    else if (colonne && !cible_joindre(db, occ, m.colonne_le_domaine, &dom)) return;
    std::string nom;
    uint32_t flags = 0;
    const bool ok = cible_tsql_rev_type(m, db, d, dom, &nom, &flags);
    const genre_type type = genre_de(nom);
    // Types that carry no length in the model, or that could not be resolved, leave the attribute
    // untouched.
    if (!ok || !(flags & CIBLE_TYPE_LONGUEUR)) return;
    int32_t id = D(d)->dbms_id;
    long n = std::atol(v);
    const meta_attr* longueur = colonne ? m.colonne_longueur : m.domaine_longueur;
    if (argument == 0) {
        // A national type takes two bytes a character: an nvarchar(50) arrives as 100 and is
        // stored as 50. The test on n keeps the -1 of MAX as it is.
        if (id > 90 && type.unicode && n > 0) n /= 2;
        // MAX has no number in the model, so the length becomes null. A user data type is then
        // flagged through "valeur_unif"; a column is moved to the MAX domain of its type, so that
        // an nvarchar column with -1 ends on "nvarchar(max)".
        if ((n == -1 && type.max_possible) || n > 65535) {
            cible_ecrire_nul(db, *occ, longueur);
            if (!colonne) {
                ecrire_bool(db, *occ, A(db->ctx, "domaine", "valeur_unif"), true);
                return;
            }
            ii max{};
            /* Every MAX column of a catalogue asks for one of three domains. */
            if (cible_tsql_rev_domaine_nomme(m, d, type.nom_max, &max)) cible_tsql_rev_domaine_poser(m, db, d, *occ, max);
        } else if (n >= 0) {
            /* The precision on the same column row is the length of the other types: written
            ** here, this one would only be written over. */
            bool precision = colonne && *val(d, CHAMP_PRECISION) && !(id >= 91 && type.texte);
            // With a decimal(10,2) the catalogue gives a length of 9 bytes and a precision of 10:
            // the 9 is left out here and the precision call writes 10. A char(20) on id 91 or
            // above keeps this length, since its precision is ignored below.
            if (!precision) cible_ecrire_entier(db, *occ, longueur, uint32_t(n));
        }
        return;
    }
    // From here on the value is the precision. For character and binary types of id 91 and above
    // the length field has already given the right number.
    if (id >= 91 && type.texte) return;
    // The catalogue gives the width of the printed value, from which the fractional digits are
    // found: a datetime2(7) arrives as 27 and gives 7, a datetime2(0) as 19 and gives 0.
    if (id > 90 && type.datetime2) n = n < 20 ? 0 : n - 20;
    // Same reckoning with the shorter text of a time: time(7) arrives as 16 and gives 7, time(0)
    // as 8 and gives 0.
    if (id > 90 && type.time) n = n < 9 ? 0 : n - 9;
    cible_ecrire_entier(db, *occ, longueur, uint32_t(n));
    // The scale has no callback of its own; it is read from its place in the same row and stored
    // only for types that have decimals.
    const char* echelle = val(d, colonne ? CHAMP_ECHELLE : CHAMP_ECHELLE_DOMAINE);
    if ((flags & CIBLE_TYPE_DECIMALES) && *echelle)
        cible_ecrire_entier(db, *occ, colonne ? m.colonne_nb_decimale : m.domaine_nb_decimale, uint32_t(std::atol(echelle)));
}

int32_t srv_rev_col_len(bd_base* db, ii* occ, const char* v, uint32_t argument, void* d)
{
    // The value is tested here because atol would turn an empty text into 0 and store it as a
    // length.
    if (*v && !ii_est_nul(occ)) longueur_poser(db, occ, v, argument, d, "colonne");
    return 1;
}

int32_t srv_rev_dom_len(bd_base* db, ii* occ, const char* v, uint32_t argument, void* d)
{
    if (*v && !ii_est_nul(occ)) longueur_poser(db, occ, v, argument, d, "domaine");
    return 1;
}

/* A user data type belongs to the target system, whose domains the columns are looked up in. */
int32_t srv_rev_dom_type(bd_base* db, ii* occ, const char* v, uint32_t argument, void* d)
{
    return cible_tsql_rev_dom_type(db, occ, v, argument, d);
}

/* A user data type record may have made a domain of a name the columns name. */
int32_t srv_rev_dom_comp(bd_base* db, ii* occ, int32_t phase, uint32_t argument, void* d)
{
    return cible_tsql_rev_dom_comp(db, occ, phase, argument, d);
}

// Turns the catalogue's default expression into the bare value the model keeps. The order of the
// steps matters: special forms first, then the enclosing parentheses, then the quotes, which can
// be recognised only once the parentheses are gone.
int32_t srv_rev_col_def_value(bd_base* db, ii* occ, const char* v, uint32_t, void*)
{
    if (!*v || ii_est_nul(occ)) return 1;
    const meta_attr* a = A(db->ctx, "colonne", "val_defaut");
    std::string t = v;
    std::string u = majuscules(t);
    // An empty string default is stored as its two quotes. Going through the steps below it would
    // end as an empty text, no longer telling a default of '' from none.
    if (t == "('')" || t == "()") {
        cible_ecrire_texte(db, *occ, a, "''");
        return 1;
    }
    // An explicit NULL default is the same to the model as no default, whatever the case it was
    // typed in.
    if (u == "(NULL)") {
        cible_ecrire_nul(db, *occ, a);
        return 1;
    }
    // Takes what lies between the first "(" and the last ")", without its leading blanks. One pair
    // is removed, no more: "((0))" becomes "(0)" and "(getdate())" becomes "getdate()".
    size_t o = t.find('('), f = t.rfind(')');
    if (o != std::string::npos && f != std::string::npos && f > o) {
        o++;
        while (o < f && t[o] == ' ') o++;
        t = t.substr(o, f - o);
    }
    // Only a text quoted at both ends is unquoted; N'abc' starts with its N and is kept whole.
    if (t.size() >= 2 && t.front() == '\'' && t.back() == '\'') {
        std::string r;
        for (size_t i = 1; i + 1 < t.size(); i++) {
            r += t[i];
            // A doubled quote stands for one: 'it''s' gives it's. The bound i + 2 keeps the
            // closing quote from being taken as the second half of a pair.
            if (t[i] == '\'' && i + 2 < t.size() && t[i + 1] == '\'') i++;
        }
        t = r;
    }
    cible_ecrire_texte(db, *occ, a, t);
    return 1;
}

// The views, procedures and checks differ only in the shared function they call. Each passes
// CROCHETS, so that bracketed names are cleaned in the same way everywhere.
int32_t srv_rev_view_txt(bd_base* db, ii* occ, const char* v, uint32_t, void* d)
{
    return cible_tsql_rev_view_txt(CROCHETS, db, occ, v, d);
}
int32_t srv_rev_proc_text(bd_base* db, ii* occ, const char* v, uint32_t, void* d)
{
    return cible_tsql_rev_proc_text(CROCHETS, db, occ, v, d);
}
int32_t srv_rev_check_text(bd_base* db, ii* occ, const char* v, uint32_t, void*)
{
    return cible_tsql_rev_check_text(CROCHETS, db, occ, v);
}
/* Defaults, rules, triggers, computed columns: the text after the first "AS". */
int32_t srv_rev_default_text(bd_base* db, ii* occ, const char* v, uint32_t, void* d)
{
    return cible_tsql_rev_apres_as(CROCHETS, db, occ, v, d, "defaut", "expression");
}
int32_t srv_rev_rule_text(bd_base* db, ii* occ, const char* v, uint32_t, void* d)
{
    return cible_tsql_rev_apres_as(CROCHETS, db, occ, v, d, "rule", "expression");
}
int32_t srv_rev_act_text(bd_base* db, ii* occ, const char* v, uint32_t, void* d)
{
    return cible_tsql_rev_apres_as(CROCHETS, db, occ, v, d, "action", "definition");
}
// A computed column's expression goes to "regle_deriv" of the column, where the other texts of
// this group go to an attribute of their own object.
int32_t srv_rev_deriv_rule_text(bd_base* db, ii* occ, const char* v, uint32_t, void* d)
{
    return cible_tsql_rev_apres_as(CROCHETS, db, occ, v, d, "colonne", "regle_deriv");
}

int32_t srv_rev_is_persisted(bd_base* db, ii* occ, const char* v, uint32_t, void*)
{
    if (!*v || ii_est_nul(occ)) return 1;
    // A computed column that is not persisted is the model's temporary column, so the flag is the
    // reverse of the catalogue's: "1" writes false, any other value true. Both kinds are marked as
    // derived by a function.
    ecrire_bool(db, *occ, A(db->ctx, "colonne", "est_temporaire"), std::strcmp(v, "1") != 0);
    ecrire_bool(db, *occ, A(db->ctx, "colonne", "est_deriv_fn"), true);
    return 1;
}

/* ---- database files: sizes in 8-KB pages ---- */

/* Field indexes of "pctgrowth", "group" and "database" in the file records. */
constexpr int32_t CHAMP_POURCENT = 5, CHAMP_GROUPE = 6, CHAMP_BASE = 7;

/* A page count as megabytes when it is a whole number of them, else as kilobytes.  A file can
** hold any number: the result is kept within the model's 32 bits, and below 0 is 0. */
void pages_poser(bd_base* db, const ii& f, const char* nombre, const char* unite, long pages, uint32_t unite_mo,
                 uint32_t unite_ko)
{
    constexpr long BORNE = 1L << 40;   /* beyond any 32-bit size, and eight times it still fits */
    // A megabyte is 128 pages of 8 KB. 1280 pages are stored as 10 with the megabyte unit, 100
    // pages as 800 with the kilobyte unit, and 0 pages as 0 megabytes.
    bool mo = pages % 128 == 0;
    long n = mo ? pages / 128 : std::clamp(pages, -BORNE, BORNE) * 8;
    cible_ecrire_entier(db, f, A(db->ctx, "file", nombre), uint32_t(std::clamp(n, 0L, long(UINT32_MAX))));
    cible_ecrire_entier(db, f, A(db->ctx, "file", unite), mo ? unite_mo : unite_ko);
}

int32_t srv_rev_file_size(bd_base* db, ii* occ, const char* v, uint32_t argument, void* d)
{
    if (!*v || ii_est_nul(occ)) return 1;
    contexte_module* ctx = db->ctx;
    long n = std::atol(v);
    // The argument set in construire names the field: 1 for the size, 2 for the maximum size, 3
    // for the growth. The unit codes are not the same for all: megabytes and kilobytes are 2 and 1
    // for the size, but 1 and 0 for the other two.
    if (argument == 1) {
        pages_poser(db, *occ, "size", "size_unit", n, 2, 1);
    } else if (argument == 2) {
        // A maximum of -1 means that the file grows without limit; it becomes a flag and no
        // maximum is written.
        if (n == -1) ecrire_bool(db, *occ, A(ctx, "file", "growth_unlimited"), true);
        else pages_poser(db, *occ, "maxsize", "maxsize_unit", n, 1, 0);
    } else if (argument == 3) {
        // A growth of 0 means that the file does not grow, and needs no unit.
        if (n == 0) {
            cible_ecrire_entier(db, *occ, A(ctx, "file", "growth"), 0);
        } else if (std::strcmp(val(d, CHAMP_POURCENT), "1") == 0) {
            // With "pctgrowth" at 1 the number is a percentage and not a count of pages: 10 is
            // stored as 10, with unit 2.
            cible_ecrire_entier(db, *occ, A(ctx, "file", "growth"), uint32_t(n));
            cible_ecrire_entier(db, *occ, A(ctx, "file", "growth_unit"), 2);
        } else {
            pages_poser(db, *occ, "growth", "growth_unit", n, 1, 0);
        }
    }
    // Reached for each of the three fields. It fills a null only, so the true written for an
    // unlimited maximum is still there after the growth field.
    faux_si_nul(db, *occ, A(ctx, "file", "growth_unlimited"));
    return 1;
}

int32_t srv_rev_file_group(bd_base* db, ii* occ, const char* v, uint32_t, void* d)
{
    if (!*v || ii_est_nul(occ)) return 1;
    contexte_module* ctx = db->ctx;
    ii x{};
    // A file of another filegroup reaches its database through that group, and has no category of
    // its own. The link is left out when the group is not in the reversed schema, but the category
    // is cleared all the same.
    if (majuscules(v) != "PRIMARY") {
        if (trouver_nom(d, nullptr, "stogroup", v, &x)) cible_lier(db, *occ, A(ctx, "file", "le_stogroup"), x);
        cible_ecrire_nul(db, *occ, A(ctx, "file", "categorie"));
        return 1;
    }
    // A file of the primary filegroup is linked straight to its database, named by a later field
    // of the row, and gets category 0, the data value of CATEGORIE_FICHIER.
    if (trouver_nom(d, nullptr, "database", val(d, CHAMP_BASE), &x)) cible_lier(db, *occ, A(ctx, "file", "le_database_data"), x);
    cible_ecrire_entier(db, *occ, A(ctx, "file", "categorie"), 0);
    return 1;
}

/* ---- filegroups of tables and indexes ---- */

/* Field indexes of "groupname" and "grp_defaut" in "table_filegroup", and of "grp_defaut" in the index ones. */
constexpr int32_t CHAMP_GROUPE_TABLE = 3, CHAMP_DEFAUT_TABLE = 4, CHAMP_DEFAUT_INDEX = 3;
/* The status SQL Server gives the default filegroup. */
constexpr const char* GROUPE_DEFAUT = "16";

int32_t srv_rev_tab_filegroup(bd_base* db, ii* occ, const char* v, uint32_t, void* d)
{
    if (!*v || ii_est_nul(occ)) return 1;
    contexte_module* ctx = db->ctx;
    /* "0": the table's own data; otherwise its large-object data ("255" before 2005). */
    bool donnees = std::strcmp(v, "0") == 0;
    // From id 91 every type other than "0" counts as large-object data; below it only "255" does,
    // and rows of another type set no group.
    bool colonnes = !donnees && (D(d)->dbms_id >= 91 || std::strcmp(v, "255") == 0);
    if (donnees || colonnes) {
        const char* drapeau = donnees ? "filegroup_defaut" : "filegroup_cols_defaut";
        // The default status only raises the flag; the link to the named group is made below in
        // either case.
        if (std::strcmp(val(d, CHAMP_DEFAUT_TABLE), GROUPE_DEFAUT) == 0) ecrire_bool(db, *occ, A(ctx, "table", drapeau), true);
        ii g{};
        if (trouver_nom(d, nullptr, "stogroup", val(d, CHAMP_GROUPE_TABLE), &g))
            cible_lier(db, *occ, A(ctx, "table", donnees ? "le_tab_stogroup" : "le_tab_cols_stogrp"), g);
    }
    // Whatever the row's type, both flags end up not null, and those already true are kept.
    faux_si_nul(db, *occ, A(ctx, "table", "filegroup_defaut"));
    faux_si_nul(db, *occ, A(ctx, "table", "filegroup_cols_defaut"));
    return 1;
}

int32_t srv_rev_idx_def_filegroup(bd_base* db, ii* occ, const char* v, uint32_t, void* d)
{
    if (!*v || ii_est_nul(occ)) return 1;
    contexte_module* ctx = db->ctx;
    ii g{}, k{}, t{};
    // The index's category and its key must already be stored, as the clustered test reads them: a
    // category of 1 leads from the index to its key and on to the table, which receives the same
    // group. An unknown group changes no link, yet the default flag is still handled below.
    if (trouver_nom(d, nullptr, "stogroup", v, &g)) {
        cible_lier(db, *occ, A(ctx, "index", "le_stogroup"), g);
        /* A clustered index is where its table's rows live. */
        if (cible_entier(db, occ, A(ctx, "index", "categorie")) == 1 && cible_joindre(db, occ, A(ctx, "index", "le_combinaison"), &k)
            && cible_joindre(db, &k, A(ctx, "combinaison", "le_table"), &t))
            cible_lier(db, t, A(ctx, "table", "le_tab_stogroup"), g);
    }
    if (std::strcmp(val(d, CHAMP_DEFAUT_INDEX), GROUPE_DEFAUT) == 0) ecrire_bool(db, *occ, A(ctx, "index", "filegroup_defaut"), true);
    faux_si_nul(db, *occ, A(ctx, "index", "filegroup_defaut"));
    return 1;
}

/* ---- keys, indexes and checks ---- */

/* Keys, indexes and checks: as SQL Server's and Sybase's catalogues both deliver them. */
int32_t srv_rev_dup_row(bd_base* db, ii* occ, const char* v, uint32_t argument, void* d)
{
    return cible_tsql_rev_dup_row(srv_de(d)->m, db, occ, v, argument, d);
}
int32_t srv_rev_check_col(bd_base* db, ii* occ, const char* v, uint32_t argument, void* d)
{
    return cible_tsql_rev_check_col(db, occ, v, argument, d);
}
int32_t srv_rev_comb_fk(bd_base* db, ii* occ, const char* v, uint32_t argument, void* d)
{
    return cible_tsql_rev_comb_fk(db, occ, v, argument, d);
}
int32_t srv_rev_fk_syskey_name(bd_base* db, ii* occ, const char* v, uint32_t argument, void* d)
{
    return cible_tsql_rev_fk_syskey_name(db, occ, v, argument, d);
}
// `position` is the column's rank in the key, from 1 to 16; membres sets it when it adds the
// fields "col1", "col2" and so on.
int32_t srv_rev_index_col(bd_base* db, ii* occ, const char* v, uint32_t position, void* d)
{
    return cible_tsql_rev_index_col(srv_de(d)->m, db, occ, v, position, d);
}
int32_t srv_rev_comb_fk_ref(bd_base* db, ii* occ, const char* v, uint32_t argument, void* d)
{
    return cible_tsql_rev_comb_fk_ref(db, occ, v, argument, d);
}
// `premiere` is 1 for the records of primary keys, system ones included, and 0 for those of unique
// keys.
int32_t srv_rev_pk_comp(bd_base* db, ii* occ, int32_t phase, uint32_t premiere, void* d)
{
    return cible_tsql_rev_pk_comp(db, occ, phase, premiere, d);
}
int32_t srv_rev_idx_comb_comp(bd_base* db, ii* occ, int32_t phase, uint32_t argument, void* d)
{
    return cible_tsql_rev_idx_comb_comp(srv_de(d)->m, db, occ, phase, argument, d);
}
// `index` is 1 for the record of plain indexes and 0 for the indexes that come with a primary or
// unique key.
int32_t srv_rev_idx_dup(bd_base* db, ii* occ, int32_t phase, uint32_t index, void* d)
{
    return cible_tsql_rev_idx_dup(srv_de(d)->m, db, occ, phase, index, d);
}

int32_t srv_init_filegrp_bool(bd_base* db, ii* occ, int32_t phase, uint32_t, void* d)
{
    // Record callbacks are called with a phase, and this one acts in phase 1 only. It gives the
    // flags a value for tables that have no "table_filegroup" row.
    if (phase != 1 || ii_est_nul(occ)) return 1;
    faux_si_nul(db, *occ, srv_de(d)->m.table_filegroup_defaut);
    faux_si_nul(db, *occ, srv_de(d)->m.table_filegroup_cols_defaut);
    return 1;
}

int32_t srv_rev_view_comp(bd_base* db, ii* occ, int32_t phase, uint32_t, void* d)
{
    if (phase != 1 || ii_est_nul(occ)) return 1;
    // The host keeps its services as untyped entries, so this one is cast to the signature of a
    // record callback before the call. It runs first; the filegroup flags it leaves null are then
    // made false, a view being stored as an occurrence of "table".
    auto defaut = reinterpret_cast<rev_rappel_enreg>(D(d)->services[CS_REV_ATTR_DEFAUT]);
    defaut(db, occ, phase, 0, d);
    srv_init_filegrp_bool(db, occ, phase, 0, d);
    return 1;
}

/* Field index of "group" of "data_file" (the filegroup), where "log_file" has its category. */
int32_t srv_rev_primary_file(bd_base* db, ii* occ, int32_t phase, uint32_t, void* d)
{
    if (phase != 1 || ii_est_nul(occ)) return 1;
    contexte_module* ctx = db->ctx;
    const meta_attr* primaire = A(ctx, "file", "primary_file");
    ii base{};
    // The count includes the file itself, which its "group" field has already linked to the
    // database. The first PRIMARY file therefore sees 1 and becomes the primary file, and the next
    // one sees 2 and does not. In a log file's row this position holds the category, so the flag
    // is only set to false.
    if (majuscules(val(d, CHAMP_GROUPE)) == "PRIMARY" && cible_joindre(db, occ, A(ctx, "file", "le_database_data"), &base)
        && cible_voisins(db, &base, A(ctx, "database", "les_file_data")).size() == 1)
        ecrire_bool(db, *occ, primaire, true);
    faux_si_nul(db, *occ, primaire);
    return 1;
}

/* A 4.2 or 6.x device can hold both the data and the log of a database. */
int32_t srv_rev_log_comp(bd_base* db, ii* occ, int32_t phase, uint32_t, void*)
{
    if (phase != 1 || ii_est_nul(occ)) return 1;
    ii base{};
    // The data and log records find a file by the same key, its name, so one device used for both
    // carries both links. Its category is then 2, beside 0 for data and 1 for log. The database
    // found is not used, only the fact that each link exists.
    if (cible_joindre(db, occ, A(db->ctx, "file", "le_database_data"), &base)
        && cible_joindre(db, occ, A(db->ctx, "file", "le_database_log"), &base))
        cible_ecrire_entier(db, *occ, A(db->ctx, "file", "categorie"), 2);
    return 1;
}

/* Field index of the trigger's body. */
constexpr int32_t CHAMP_CORPS_TRIGGER = 3;

/* The events a trigger fires on, as the model's action categories. */
int32_t srv_rev_action_categ(bd_base* db, ii* occ, int32_t phase, uint32_t, void* d)
{
    if (phase != 1 || ii_est_nul(occ)) return 1;
    contexte_module* ctx = db->ctx;
    // Cleaned and put in capitals first, since the searches below are made for capital words.
    std::string corps = majuscules(cible_tsql_nettoyer(val(d, CHAMP_CORPS_TRIGGER), CROCHETS));
    auto chercher = cible_service<cs_texte_mot_chercher>(D(d), CS_TEXTE_MOT_CHERCHER);
    const char* debut = nullptr;
    // The words are tried in this order, and the first one present anywhere in the text wins;
    // `debut` is then moved past it, to the list of events.
    for (const char* mot : {"AFTER", "INSTEAD OF", "FOR"})
        if (!debut && (debut = chercher(corps.c_str(), corps.size(), mot))) debut += std::strlen(mot);
    if (!debut) return 1;
    size_t p = size_t(debut - corps.c_str());
    // The list of events ends at AS. Stopping there keeps an INSERT or a DELETE in the trigger's
    // own statements from being counted as an event.
    const char* as = chercher(debut, corps.size() - p, "AS");
    if (!as) return 1;
    std::string evenements = corps.substr(p, size_t(as - debut));
    bool ins = evenements.find("INSERT") != std::string::npos, upd = evenements.find("UPDATE") != std::string::npos,
         del = evenements.find("DELETE") != std::string::npos;
    // Each combination of events has its number: "FOR INSERT, UPDATE AS" gives 7, a lone DELETE 3,
    // all three 10. With no event found the number is 0 and the trigger gets no category.
    uint32_t cat = ins && upd && del ? 10 : ins && upd ? 7 : ins && del ? 8 : upd && del ? 9 : ins ? 2 : upd ? 1 : del ? 3 : 0;
    if (!cat) return 1;
    // The categories are occurrences of the physical schema; the trigger is linked to the first
    // one bearing the number, and to none if the schema lacks it.
    for (const ii& c : cible_voisins(db, &D(d)->phys_schema_ii, A(ctx, "repres_velq", "les_categ_action")))
        if (!cible_nul(db, &c, A(ctx, "categ_action", "categorie")) && cible_entier(db, &c, A(ctx, "categ_action", "categorie")) == cat) {
            cible_lier(db, *occ, A(ctx, "action", "le_categ_action"), c);
            break;
        }
    return 1;
}

}  // namespace

/* After the reverse: names without the prefixes the catalogue gave them. */
void srv_after_rev_pfn(cible_descripteur* d)
{
    cible_tsql_apres_reverse(srv_de(d)->m, d);
}

/* ---- the record table ----------------------------------------------------------- */

namespace {

// These tables pair a catalogue text with the value the model stores, and end with a null text.
const rev_correspondance CLUSTER[] = {{"1", 1}, {"0", 0}, {nullptr, 0}};
const rev_correspondance CATEGORIE_FICHIER[] = {{"PHY_CAT_DATA", 0}, {"PHY_CAT_LOG", 1}, {nullptr, 0}};
// The attribute behind this one holds a text, so the value is the address of "CASCADE" carried as
// an integer. Only "1" has an entry: any other action has no counterpart here.
const rev_correspondance CASCADE[] = {{"1", reinterpret_cast<uintptr_t>("CASCADE")}, {nullptr, 0}};

// Shorthands for the field entries of the record table. Each returns one field, and the order in
// which construire lists them is the order of the row's values.
struct constructeur : cible_constructeur_rev {
    using cible_constructeur_rev::cible_constructeur_rev;

    static constexpr uint32_t M = REV_CHAMP_JUSQUA_MARQUE;
    // A field stored straight into an attribute. The 1 in the flags is the number of steps in its
    // path; `carte` optionally translates the value through one of the tables above.
    cible_champ_rev a(const char* nom, const char* c, const char* at, uint16_t l = 128, const void* carte = nullptr)
    {
        return {nom, carte, {off(c, at)}, l, 1 | M};
    }
    // A field stored one link further: the first attribute leads to the other occurrence and the
    // second is the one written there, hence a path of 2 steps.
    cible_champ_rev chemin2(const char* nom, const char* c1, const char* a1, const char* c2, const char* a2,
                            const void* carte)
    {
        return {nom, carte, {off(c1, a1), off(c2, a2)}, 16, 2 | M};
    }
    // A field given to a callback. It has no attribute to locate, so the second place of its path
    // carries the argument the callback will receive; `plus` adds flags such as those for texts.
    static cible_champ_rev cb(const char* nom, const void* f, int16_t arg = 0, uint16_t l = 128, uint32_t plus = 0)
    {
        return {nom, f, {0, arg}, l, REV_CHAMP_RAPPEL | M | plus};
    }
    // A field that stores nothing but holds its place in the row. It has to stay, since later
    // positions depend on it and other callbacks read some of these fields through val.
    static cible_champ_rev ignore(const char* nom) { return {nom, nullptr, {0}, 128, M}; }
    // Adds `nb` key columns after the fields given. `nb` cannot exceed 16, the number of names in
    // COLS.
    std::vector<cible_champ_rev> membres(std::vector<cible_champ_rev> ch, int nb)
    {
        static const char* const COLS[] = {"col1", "col2", "col3", "col4", "col5", "col6", "col7", "col8",
                                           "col9", "col10", "col11", "col12", "col13", "col14", "col15", "col16"};
        for (int i = 0; i < nb; i++) ch.push_back(cb(COLS[i], cible_fn(srv_rev_index_col), int16_t(i + 1)));
        return ch;
    }
};

// Describes each kind of row the catalogue can deliver. Concepts that others refer to are entered
// before them: users before tables, user data types before columns, keys before their indexes,
// defaults and rules before the rows that bind them.
void construire(contexte_module* ctx, void* const* metas, cible_table_rev& t)
{
    constructeur k{ctx, metas, t};
    t.champs.reserve(64);
    // TROUVE is used for rows that complete an object another record describes, such as a column's
    // default value or a table's filegroup.
    const uint16_t CLE = REV_ENREG_PAR_CLE, TROUVE = REV_ENREG_PAR_CLE | REV_ENREG_TROUVER;
    /* Texts that a catalogue cuts over several rows of one object. */
    const uint16_t JOINT = REV_ENREG_PAR_CLE | REV_ENREG_FUSION, JOINT_TROUVE = TROUVE | REV_ENREG_FUSION;
    const uint32_t TXT = REV_CHAMP_TEXTE, MORCEAUX = REV_CHAMP_TEXTE | REV_CHAMP_CONCAT;
    constexpr uint16_t TEXTE = 4000, NOTICE = 30000, FICHIER = 260;
    // The two layouts of a file row. Devices give a mirror, a plain size, a category and a
    // database; files give sizes that need their callback. The second returns six fields and
    // ignores `lien_base`: callers add positions 6 and 7, which CHAMP_GROUPE and CHAMP_BASE
    // expect.
    auto fichier = [&](const char* lien_base, bool groupe) {
        std::vector<cible_champ_rev> c = {k.a("name", "file", "nom"), k.a("phyname", "file", "name_on_disc", FICHIER)};
        if (!groupe) {
            c.push_back(k.a("mirrorname", "file", "mirror_name", FICHIER));
            c.push_back(k.a("size", "file", "size", 10));
            c.push_back(k.a("category", "file", "categorie", 12, CATEGORIE_FICHIER));
            c.push_back(k.a("database", "file", lien_base));
            return c;
        }
        c.push_back(k.cb("size", cible_fn(srv_rev_file_size), 1, 10));
        c.push_back(k.cb("maxsize", cible_fn(srv_rev_file_size), 2, 10));
        c.push_back(k.cb("growth", cible_fn(srv_rev_file_size), 3, 10));
        c.push_back(k.ignore("pctgrowth"));
        return c;
    };
    k.enreg("database", "database", CIBLE_DATABASE, CLE, {k.a("name", "database", "nom")});
    k.enreg("user", "user", -1, CLE, {k.a("name", "user", "nom")});
    k.enreg("filegroup", "stogroup", CIBLE_STOGROUP, CLE,
            {k.a("name", "stogroup", "nom"), k.a("database", "stogroup", "le_filegroup_db")});
    k.enreg("data_device", "file", CIBLE_FILE, CLE, fichier("le_database_data", false));
    {
        std::vector<cible_champ_rev> c = fichier(nullptr, true);
        c.push_back(k.cb("group", cible_fn(srv_rev_file_group)));
        c.push_back(k.ignore("database"));
        k.enreg("data_file", "file", CIBLE_FILE, CLE, c, cible_fn(srv_rev_primary_file));
    }
    k.enreg("log_device", "file", CIBLE_FILE, CLE, fichier("le_database_log", false), cible_fn(srv_rev_log_comp));
    {
        // Position 6 is the category here, where "data_file" has its group, and the database stays
        // at position 7.
        std::vector<cible_champ_rev> c = fichier(nullptr, true);
        c.push_back(k.a("category", "file", "categorie", 12, CATEGORIE_FICHIER));
        c.push_back(k.a("database", "file", "le_database_log"));
        k.enreg("log_file", "file", CIBLE_FILE, CLE, c, cible_fn(srv_rev_primary_file));
    }
    k.enreg("segment", "tablespace", CIBLE_TABLESPACE, CLE, {k.a("name", "tablespace", "nom"), k.ignore("dev_name")});
    k.enreg("link_seg_dev", "file_tabspace", -1, CLE,
            {k.a("dev_name", "file_tabspace", "le_file"), k.a("seg_name", "file_tabspace", "le_tablespace")});
    // The base type comes before the length and the precision, because longueur_poser can
    // interpret them only when the type is known. "scale" is ignored as a field and read from
    // position 4 during the precision call.
    k.enreg("user_def_type", "domaine", CIBLE_DOMAINE, CLE,
            {k.a("name", "domaine", "nom"), k.cb("bt_name", cible_fn(srv_rev_dom_type)), k.cb("length", cible_fn(srv_rev_dom_len), 0, 10),
             k.cb("prec", cible_fn(srv_rev_dom_len), 1, 10), k.ignore("scale"), k.a("allownulls", "domaine", "s_null_poss", 1),
             k.a("usertype", "domaine", "s_user_type", 10)},
            cible_fn(srv_rev_dom_comp));
    k.enreg("table", "table", CIBLE_TABLE, CLE,
            {k.a("name", "table", "nom"), k.a("owner", "table", "le_user"),
             k.cb("description", cible_fn(srv_rev_notice), 0, NOTICE, TXT)},
            cible_fn(srv_init_filegrp_bool));
    k.enreg("table_segment", "tab_tabspace", -1, CLE,
            {k.a("table_name", "tab_tabspace", "le_table"), k.a("seg_name", "tab_tabspace", "le_tablespace"),
             k.ignore("owner")});
    // The work is done by the callback of "type", which reads the two ignored fields after it at
    // positions 3 and 4.
    k.enreg("table_filegroup", "table", CIBLE_TABLE, TROUVE,
            {k.a("table_name", "table", "nom"), k.a("owner", "table", "le_user"), k.cb("type", cible_fn(srv_rev_tab_filegroup)),
             k.ignore("groupname"), k.ignore("grp_defaut")});
    k.enreg("view", "table", CIBLE_VUE, JOINT,
            {k.a("name", "table", "nom"), k.a("owner", "table", "le_user"),
             k.cb("select", cible_fn(srv_rev_view_txt), 0, TEXTE, MORCEAUX), k.cb("description", cible_fn(srv_rev_notice), 0, NOTICE, TXT)},
            cible_fn(srv_rev_view_comp));
    auto colonne = [&](bool calculee) {
        // Shared by plain and computed columns, so that type, length, "prec" and "scale" keep the
        // same positions in both and the same callbacks serve. "seed_incr" goes to the IDENTITY
        // property and not to an attribute.
        std::vector<cible_champ_rev> c = {
            k.a("table_name", "colonne", "le_table"), k.a("name", "colonne", "nom"), k.a("seq", "colonne", "sequence", 10),
            k.cb("type_name", cible_fn(srv_rev_col_dom)), k.cb("length", cible_fn(srv_rev_col_len), 0, 10),
            k.cb("prec", cible_fn(srv_rev_col_len), 1, 10), k.ignore("scale"), k.a("null_poss", "colonne", "null_poss", 1),
            k.a("ident", "colonne", "identite", 1), {"seed_incr", "IDENTITY", {0}, 40, REV_CHAMP_PROPRIETE | REV_CHAMP_JUSQUA_MARQUE}};
        if (calculee) {
            // Only computed columns have these two fields, and they take the place of the
            // description.
            c.push_back(k.cb("persisted", cible_fn(srv_rev_is_persisted), 0, 1));
            c.push_back(k.cb("regle_deriv", cible_fn(srv_rev_deriv_rule_text), 0, TEXTE, TXT));
        } else {
            c.push_back(k.cb("description", cible_fn(srv_rev_notice), 0, NOTICE, TXT));
        }
        return c;
    };
    k.enreg("column", "colonne", -1, CLE, colonne(false));
    k.enreg("computed_column", "colonne", -1, CLE, colonne(true));
    k.enreg("column_def_val", "colonne", -1, JOINT_TROUVE,
            {k.a("table_name", "colonne", "le_table"), k.a("col_name", "colonne", "nom"),
             k.cb("value", cible_fn(srv_rev_col_def_value), 0, TEXTE, MORCEAUX)});
    k.enreg("defaults", "defaut", CIBLE_DEFAUT, JOINT,
            {k.a("name", "defaut", "nom", 257), k.cb("text", cible_fn(srv_rev_default_text), 0, TEXTE, MORCEAUX)});
    k.enreg("column_default", "colonne", -1, TROUVE,
            {k.a("table_name", "colonne", "le_table"), k.a("col_name", "colonne", "nom"),
             k.a("name", "colonne", "le_defaut", 257)});
    k.enreg("user_def_type_def", "domaine", CIBLE_DOMAINE, TROUVE,
            {k.a("typ_name", "domaine", "nom"), k.a("name", "domaine", "le_defaut", 257)});
    k.enreg("rule", "rule", CIBLE_RULE, JOINT,
            {k.a("name", "rule", "nom", 257), k.cb("text", cible_fn(srv_rev_rule_text), 0, TEXTE, MORCEAUX)});
    k.enreg("column_rule", "colonne", -1, TROUVE,
            {k.a("table_name", "colonne", "le_table"), k.a("col_name", "colonne", "nom"),
             k.a("name", "colonne", "le_rule", 257)});
    k.enreg("user_def_type_rule", "domaine", CIBLE_DOMAINE, TROUVE,
            {k.a("typ_name", "domaine", "nom"), k.a("name", "domaine", "le_rule", 257)});
    for (auto [nom, categorie] : {std::pair{"ins_trigger", 1u}, {"upd_trigger", 2u}, {"del_trigger", 3u}})
        k.enreg(nom, "action", CIBLE_TRIGGER, JOINT,
                {k.a("table_name", "action", "le_table"), k.a("name", "action", "nom"), k.ignore("owner"),
                 k.cb("text", cible_fn(srv_rev_act_text), 0, TEXTE, MORCEAUX)},
                cible_fn(srv_rev_action_categ), categorie);
    // The fields of a key: its table, its name, then its columns. Indexed keys are given 16
    // columns and syskeys 8.
    auto cle = [&](int nb, uint16_t longueur) {
        return k.membres({k.a("table_name", "combinaison", "le_table"), k.a("name", "combinaison", "nom", longueur)}, nb);
    };
    auto index = [&]() {
        return std::vector<cible_champ_rev>{
            k.a("name", "index", "nom", 257), k.a("owner", "index", "le_user"), k.ignore("table_name"),
            k.a("unique", "index", "unique", 1), k.a("clust", "index", "categorie", 1, CLUSTER),
            k.a("i_dup_key", "index", "ignor_dup_key", 1), k.ignore("a_dup_row"), k.cb("i_dup_row", cible_fn(srv_rev_dup_row), 0, 1),
            k.ignore("table_owner")};
    };
    auto segment_index = [&]() {
        return std::vector<cible_champ_rev>{k.a("index_name", "indx_tabspace", "le_index", 257),
                                            k.a("seg_name", "indx_tabspace", "le_tablespace"), k.ignore("owner")};
    };
    // The group's callback reads "grp_defaut" at position 3 of this list, so the two must stay in
    // step.
    auto groupe_index = [&](int16_t argument) {
        return std::vector<cible_champ_rev>{k.a("index_name", "index", "nom", 257), k.a("owner", "index", "le_user"),
                                            k.cb("groupname", cible_fn(srv_rev_idx_def_filegroup), argument), k.ignore("grp_defaut")};
    };
    /* Keys join their table once numbered, at the record's end: the table orders its keys by number. */
    const uint16_t CLE_NUMEROTEE = CLE | REV_ENREG_LIENS_A_LA_FIN;
    // The key comes first, then its index, then the segment or filegroup rows that look that index
    // up by name. The unique keys below follow the same pattern.
    k.enreg("pk_sysindexe", "combinaison", CIBLE_CLE_PRIMAIRE, CLE_NUMEROTEE, cle(16, 257), cible_fn(srv_rev_pk_comp), 1);
    k.enreg("pidx_sysindexe", "index", CIBLE_CLE_PRIMAIRE, CLE, index(), cible_fn(srv_rev_idx_dup), 0);
    k.enreg("pidx_seg_sysindexe", "indx_tabspace", CIBLE_CLE_PRIMAIRE, CLE, segment_index());
    k.enreg("pidx_fgrp_sysindexe", "index", CIBLE_CLE_PRIMAIRE, CLE, groupe_index(1));
    k.enreg("uk_sysindexe", "combinaison", CIBLE_CLE_UNIQUE, CLE_NUMEROTEE, cle(16, 257), cible_fn(srv_rev_pk_comp), 0);
    k.enreg("uidx_sysindexe", "index", CIBLE_CLE_UNIQUE, CLE, index(), cible_fn(srv_rev_idx_dup), 0);
    k.enreg("uidx_seg_sysindexe", "indx_tabspace", CIBLE_CLE_UNIQUE, CLE, segment_index());
    k.enreg("uidx_fgrp_sysindexe", "index", CIBLE_CLE_UNIQUE, CLE, groupe_index(2));
    k.enreg("fk_sysreference", "combinaison", CIBLE_CLE_ETRANGERE, CLE,
            k.membres({k.a("c_tab_name", "combinaison", "le_table"), k.a("name", "combinaison", "nom", 144),
                       /* Before the key joins its table, which orders its keys by the category and
                       ** number this callback gives. */
                       k.ignore("parent_owner"), k.cb("p_tab_name", cible_fn(srv_rev_comb_fk_ref), 0, 128, REV_CHAMP_AVANT_LIENS),
                       /* On the key's own direction, where forward engineering reads the rules. */
                       k.chemin2("delete_action", "combinaison", "le_direction", "direction", "regle_effacmt", CASCADE),
                       k.chemin2("update_action", "combinaison", "le_direction", "direction", "regle_modif", CASCADE)},
                      16));
    k.enreg("pk_syskey", "combinaison", CIBLE_SYSKEYS, CLE_NUMEROTEE, cle(8, 7), cible_fn(srv_rev_pk_comp), 1);
    {
        cible_champ_rev table = k.a("table_name", "combinaison", "le_table");
        // This record has no lookup by key, its flags being 0, so nothing else insists on the
        // table; the field is marked as required for that reason.
        table.flags |= REV_CHAMP_REQUIS;
        k.enreg("fk_syskey", "combinaison", CIBLE_SYSKEYS, 0,
                k.membres({table, k.ignore("owner"), k.cb("comb_name", cible_fn(srv_rev_fk_syskey_name)),
                           k.cb("r_tab_name", cible_fn(srv_rev_comb_fk))},
                          8));
    }
    // The columns of an index are stored as a key like any other, entered ahead of the index
    // itself.
    k.enreg("idx_column", "combinaison", -1, CLE_NUMEROTEE, cle(16, 257), cible_fn(srv_rev_idx_comb_comp));
    k.enreg("indexe", "index", CIBLE_INDEX, CLE, index(), cible_fn(srv_rev_idx_dup), 1);
    k.enreg("indexe_segment", "indx_tabspace", -1, CLE, segment_index());
    k.enreg("indexe_filegroup", "index", CIBLE_INDEX, CLE, groupe_index(3));
    k.enreg("procedure", "procedure", CIBLE_PROCEDURE, JOINT,
            {k.a("name", "procedure", "nom"), k.a("owner", "procedure", "le_user"),
             k.cb("text", cible_fn(srv_rev_proc_text), 0, TEXTE, MORCEAUX)});
    k.enreg("tab_check", "contrainte", CIBLE_CHECK, JOINT,
            {k.a("table_name", "contrainte", "le_table"), k.a("name", "contrainte", "nom"),
             k.a("category", "contrainte", "categorie", 10), k.cb("text", cible_fn(srv_rev_check_text), 0, TEXTE, MORCEAUX)});
    // Same as "tab_check" with the column's name added; that field needs a callback because the
    // constraint is found by its table and its own name.
    k.enreg("col_check", "contrainte", CIBLE_CHECK, JOINT,
            {k.a("table_name", "contrainte", "le_table"), k.a("name", "contrainte", "nom"),
             k.cb("col_name", cible_fn(srv_rev_check_col)), k.a("category", "contrainte", "categorie", 10),
             k.cb("text", cible_fn(srv_rev_check_text), 0, TEXTE, MORCEAUX)});
    k.enreg("user_message", "msg_erreur", CIBLE_MESSAGE, CLE,
            {k.a("err_number", "msg_erreur", "numero", 10), k.a("text", "msg_erreur", "texte", 255),
             k.a("severity", "msg_erreur", "severity", 10)});
    // Ties a constraint to its message by number, so it follows both the messages and the checks.
    k.enreg("user_message_cte", "contrainte", CIBLE_CHECK, TROUVE,
            {k.a("table_name", "contrainte", "le_table"), k.a("cons_name", "contrainte", "nom"),
             k.a("err_number", "contrainte", "le_msg_erreur", 10)});
}

}  // namespace

void srv_rev_remplir(cible_descripteur* d, contexte_module* ctx, void* const* metas)
{
    // Static, so the table outlives this call and stays in memory for the whole process; the
    // descriptor is filled from it.
    static std::unique_ptr<cible_table_rev> t;
    cible_rev_remplir(d, ctx, metas, t, construire);
    d->after_rev = srv_after_rev_pfn;
}
