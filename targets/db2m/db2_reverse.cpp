/*
** targets/db2m/db2_reverse.cpp  --  qor_db2m's reverse records and their callbacks
**
** Every catalogue row (a live query's row or an extraction file's
** occurrence) is one record of the table below.  A record's fields start
** with its key fields in the order of the concept's key (a column by its
** table's name and its own), whatever order the catalogue delivers them in.
** The callbacks build what a plain copy cannot: links found by name
** (storage groups of a volume, edit and validation procedures, field
** procedures), occurrences the catalogue only implies (primary keys from
** the columns' key sequence, partitions, the two directions of a
** relationship), and values that need decoding (data types, defaults,
** comments).  Passwords and timestamps are not read: the model keeps them
** in types a catalogue text cannot give.
**
** Interface (db2_int.h):  db2_rev_remplir, db2_rev_get_dir_num, db2_rev_rel_conn_dir
** Calls:  the host's services 9, 23, 24, 26, 27, 29; rev_get_val, rev_execution_numero
*/
#include "targets/db2m/db2_int.h"

#include "repository/api/rev.h"
#include "targets/common/cible_rev.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <strings.h>

namespace {

using s_proprietaire = void (*)(cible_descripteur*, ii*, const char*);
using s_trouver = int32_t (*)(cible_descripteur*, const ii*, const meta_comp*, const char*, ii*);
using s_ordonner = void (*)(bd_base*, const ii*, int32_t);
using s_remplacer = int32_t (*)(cible_descripteur*, ii*, const char*, const char*);
using s_membre_creer = void (*)(bd_base*, const ii*, ii*);

// The callbacks receive the descriptor as an untyped pointer. `D` gives the host's view of it and
// `db2_de` the library's view of the same address, which holds because the host's record is the
// first member of `db2_descripteur`.
cible_descripteur* D(void* d) { return static_cast<cible_descripteur*>(d); }
const meta_attr* A(bd_base* db, const char* c, const char* a) { return db2_attr(db->ctx, c, a); }
const meta_comp* C(bd_base* db, const char* c) { return db2_comp(db->ctx, c); }

/* Column `champ` of the current row, "" when there is none. */
const char* val(void* d, int32_t champ)
{
    // The value can be read ahead of its turn: a field's callback may ask for any column of the
    // row, whatever its own position. A missing reader or a null value becomes "", so callers can
    // dereference the result and build strings from it without a test.
    auto cellule = static_cast<rev_etat*>(D(d)->rev.lecteur);
    const char* v = cellule ? rev_get_val(cellule, champ) : "";
    return v ? v : "";
}

// Lookups and creations of one run must agree on the schema, so they take it from here: the
// reverse's own schema when one is set, otherwise the descriptor's physical schema.
const ii& schema_rev(void* d) { return D(d)->rev.schema ? *D(d)->rev.schema : D(d)->phys_schema_ii; }

// One bit of the option word decides whether `creer` and `nommer` fill the `alias` attribute along
// with the two names.
bool alias(void* d) { return (D(d)->options & 0x200000) != 0; }

// Reads leading digits and stops at the first other character, so padding after the number does no
// harm: "12  " gives 12. Empty or non-numeric text gives 0, which means a caller cannot tell an
// absent number from a zero; the callbacks below treat both alike.
uint32_t nombre(const char* v) { return uint32_t(std::strtoul(v, nullptr, 10)); }

// True for an occurrence whose log status is "created". The partition and index callbacks use it
// to leave alone tablespaces, indexes and tables that were already in the model. A null occurrence
// is not new, and is tested first so that its status is not asked for.
bool nouveau(bd_base* db, const ii& o) { return !ii_est_nul(&o) && bd_log_get_statut(db, &o) == BD_STATUT_CREE; }

/* A new occurrence of the reversed schema, with its `nom`, `nom_code` and, when asked, `alias`. */
ii creer(bd_base* db, void* d, const char* notion, const std::string& nom)
{
    // The occurrence is added under the schema and then linked to it through `le_repres_velq`,
    // before any text is written. Both names receive the same text. Links to a table, a user or a
    // container are the caller's to make.
    ii o{};
    ii s = schema_rev(d);
    bdut_add_hier(db, &o, C(db, notion), &s);
    cible_lier(db, o, A(db, notion, "le_repres_velq"), s);
    cible_ecrire_texte(db, o, A(db, notion, "nom"), nom);
    cible_ecrire_texte(db, o, A(db, notion, "nom_code"), nom);
    if (alias(d)) cible_ecrire_texte(db, o, A(db, notion, "alias"), nom);
    return o;
}

// Renames an occurrence that exists already, with the same three texts `creer` writes. It serves
// the keys made by the host's service and the connector and directions of a relationship, which
// are not created here.
void nommer(bd_base* db, void* d, const ii& o, const char* notion, const std::string& nom)
{
    cible_ecrire_texte(db, o, A(db, notion, "nom"), nom);
    cible_ecrire_texte(db, o, A(db, notion, "nom_code"), nom);
    if (alias(d)) cible_ecrire_texte(db, o, A(db, notion, "alias"), nom);
}

// The host's service fills `u` from the owner's name. The result may still be null, so
// `procedure_table` tests it before linking, and `trouver` turns a null scope into none.
ii proprietaire(void* d, const char* nom)
{
    ii u{};
    cible_service<s_proprietaire>(D(d), CS_REV_PROPRIETAIRE_CREER)(D(d), &u, nom);
    return u;
}

// The search scope `sous` may be a user, a table, the schema or the target, depending on what the
// name is unique in. An empty name fails before the service is called, and a null result counts as
// not found even if the service reports success. `nom` itself must not be a null pointer, as its
// first character is read at once.
bool trouver(void* d, const ii* sous, bd_base* db, const char* notion, const char* nom, ii* sortie)
{
    auto f = cible_service<s_trouver>(D(d), CS_REV_OCC_TROUVER_NOM);
    return *nom && f && f(D(d), sous && !ii_est_nul(sous) ? sous : nullptr, C(db, notion), nom, sortie) && !ii_est_nul(sortie);
}

/* A text enclosed in single quotes unless it already starts and ends with the same quote. */
std::string cite(const std::string& t)
{
    // The size test keeps a lone quote from counting as both the opening and the closing one. So
    // abc becomes 'abc', while 'abc' and "abc" come back unchanged, which also makes a second call
    // harmless.
    if (t.size() >= 2 && (t[0] == '\'' || t[0] == '"') && t.back() == t[0]) return t;
    return "'" + t + "'";
}

/* ---- field indexes, in the records' orders below ---- */
enum : int32_t { T_OWNER = 1 };
// These numbers are positions in the field lists of `construire`, counted from 0 and including the
// fields that write nothing. For columns: tbname 0, name 1, tbowner 2, length 3, scale 4, type 5,
// and deftype 12. Inserting or moving a field there without changing the index here makes `val`
// read the wrong column silently. The table and view column records share this one set.
enum : int32_t { C_LONGUEUR = 3, C_ECHELLE = 4, C_TYPE = 5, C_DEFTYPE = 12 };
enum : int32_t { P_OWNER = 1, P_COLONNE = 3, P_TABLE = 4 };
// `I_OWNER` is the owner of the indexed table (field 2), not the owner of the index, which is
// field 1. The table is searched under the former.
enum : int32_t { I_OWNER = 2, I_TABLE = 3, I_REGLE = 4 };
enum : int32_t { PT_NUMERO = 0, PT_NOM = 1 };
enum : int32_t { PI_NUMERO = 0, PI_OWNER = 1, PI_NOM = 2 };
// Field 2, the owner of the child table, has no index here: the callbacks reach the child through
// the key's own link and look up by name just the referenced table.
enum : int32_t { R_TABLE = 0, R_NOM = 1, R_REF_OWNER = 3, R_REF_TABLE = 4 };
enum : int32_t { K_TABLE = 0, K_NOM = 1 };
enum : int32_t { S_OWNER = 1 };

/* ---- field callbacks: (db, occurrence, value, argument, descriptor) ---- */

int32_t db2_rev_file_stogroup(bd_base* db, ii* occ, const char* v, uint32_t, void* d)
{
    // Attaches a volume to a storage group. A volume may appear on several rows, one per group, so
    // the link is an occurrence of its own (`file_stogroup`) and not an attribute of the volume.
    if (ii_est_nul(occ)) return 1;
    ii groupe{};
    if (trouver(d, &schema_rev(d), db, "stogroup", v, &groupe)) {
        // The existing links are compared by object before one is added, so a pair read twice, or
        // already in the model, keeps a single link.
        for (const ii& l : cible_voisins(db, occ, A(db, "file", "les_file_stogroup"))) {
            ii g{};
            if (cible_joindre(db, &l, A(db, "file_stogroup", "le_stogroup"), &g) && g.objet == groupe.objet) return 1;
        }
        ii l{};
        ii s = schema_rev(d);
        bdut_add_hier(db, &l, C(db, "file_stogroup"), &s);
        cible_lier(db, l, A(db, "file_stogroup", "le_repres_velq"), s);
        cible_lier(db, l, A(db, "file_stogroup", "le_file"), *occ);
        cible_lier(db, l, A(db, "file_stogroup", "le_stogroup"), groupe);
        return 1;
    }
    // Reached when the group's name is not found. A volume that already has a link from another
    // row is kept; one with no link at all is destroyed, and 0 tells the caller that `occ` is
    // gone.
    if (cible_voisins(db, occ, A(db, "file", "les_file_stogroup")).empty()) {
        bdut_detruire(db, occ);
        return 0;
    }
    return 1;
}

// A segment size of 0 or an unreadable one is stored as null, so that "not segmented" differs from
// a real size. A plain field copy would have stored the 0.
int32_t db2_rev_tbsp_segsize(bd_base* db, ii* occ, const char* v, uint32_t, void*)
{
    if (ii_est_nul(occ)) return 1;
    uint32_t n = nombre(v);
    if (n) cible_ecrire_entier(db, *occ, A(db, "tablespace", "segsize"), n);
    else cible_ecrire_nul(db, *occ, A(db, "tablespace", "segsize"));
    return 1;
}

// Shared by the edit and validation procedures of a table, which differ just in the link they
// fill. A blank name means the table has no such procedure and leaves the link as it is.
int32_t procedure_table(bd_base* db, ii* occ, const char* v, void* d, const char* lien)
{
    std::string nom = db2_rogner(v);
    if (nom.empty() || ii_est_nul(occ)) return 1;
    ii u = proprietaire(d, val(d, T_OWNER));
    ii p{};
    // The procedure is looked up under the table's owner and created when absent. The new one is
    // linked to that same owner, so that it belongs where the next row naming it will search.
    if (!trouver(d, &u, db, "procedure", nom.c_str(), &p)) {
        p = creer(db, d, "procedure", nom);
        if (!ii_est_nul(&u)) cible_lier(db, p, A(db, "procedure", "le_user"), u);
    }
    cible_lier(db, *occ, A(db, "table", lien), p);
    return 1;
}
int32_t db2_rev_tab_edproc(bd_base* db, ii* occ, const char* v, uint32_t, void* d)
{
    return procedure_table(db, occ, v, d, "le_procedure_edit");
}
int32_t db2_rev_tab_valproc(bd_base* db, ii* occ, const char* v, uint32_t, void* d)
{
    return procedure_table(db, occ, v, d, "le_procedure_valid");
}

// A column whose sequence number is 0 or unreadable is removed from the model, and the return of 0
// reports that the occurrence no longer exists. Later steps must not use `occ` after that.
int32_t db2_rev_col_seq(bd_base* db, ii* occ, const char* v, uint32_t, void*)
{
    if (ii_est_nul(occ)) return 1;
    uint32_t n = nombre(v);
    if (!n) {
        bdut_detruire(db, occ);
        return 0;
    }
    cible_ecrire_entier(db, *occ, A(db, "colonne", "sequence"), n);
    return 1;
}

// Builds the table's primary key out of the columns' key ranks, one member per column. A rank of 0
// means the column is not in the key. It depends on the column being linked to its table already,
// which the record ensures by having the table's name as its first field.
int32_t db2_rev_col_pkey(bd_base* db, ii* occ, const char* v, uint32_t, void* d)
{
    uint32_t rang = nombre(v);
    ii table{};
    if (!rang || ii_est_nul(occ) || !cible_joindre(db, occ, A(db, "colonne", "le_table"), &table)) return 1;
    ii cle{};
    // The primary key is the combination with category 0 and key number 0. The null flags matter:
    // an unset attribute could read as 0 too, and a key without numbers would pass for the primary
    // one. They start at true, so that an attribute that cannot be read counts as null.
    for (const ii& k : cible_voisins(db, &table, A(db, "table", "les_combinaison"))) {
        bool nul_c = true, nul_n = true;
        uint32_t categorie = cible_entier(db, &k, A(db, "combinaison", "categorie"), &nul_c);
        uint32_t no = cible_entier(db, &k, A(db, "combinaison", "no_cle"), &nul_n);
        if (!nul_c && !nul_n && categorie == 0 && no == 0) {
            cle = k;
            break;
        }
    }
    if (!ii_est_nul(&cle)) {
        // The name tells a key built by this callback from one that was there before. A primary
        // key with another name already has its own members, so nothing is added to it; the
        // callback's own key takes the next column.
        if (strcasecmp(cible_texte(db, &cle, A(db, "combinaison", "nom")).c_str(), "VQ_DB2_Primary") != 0) return 1;
    } else {
        cle = creer(db, d, "combinaison", "VQ_DB2_Primary");
        cible_lier(db, cle, A(db, "combinaison", "le_table"), table);
        cible_ecrire_entier(db, cle, A(db, "combinaison", "categorie"), 0);
        cible_ecrire_entier(db, cle, A(db, "combinaison", "no_cle"), 0);
    }
    ii m{};
    ii s = schema_rev(d);
    bdut_add_hier(db, &m, C(db, "comb_coln"), &s);
    cible_lier(db, m, A(db, "comb_coln", "le_repres_velq"), s);
    cible_lier(db, m, A(db, "comb_coln", "le_combinaison"), cle);
    cible_lier(db, m, A(db, "comb_coln", "le_colonne"), *occ);
    // Ranks are spread by ten: key columns 1, 2 and 3 get sequences 10, 20 and 30. Readers such as
    // `db2_colonnes_cle` depend on the order of these numbers, not on their values.
    cible_ecrire_entier(db, m, A(db, "comb_coln", "sequence"), rang * 10);
    cible_ecrire_entier(db, m, A(db, "comb_coln", "tri_ascendant"), 1);
    return 1;
}

// The subtype means something for the three character types alone, so the row's type is read
// first, with `val`, and other columns are left untouched. Exactly "B" gives "0"; any other text,
// empty included, gives "1".
int32_t db2_rev_col_subtype(bd_base* db, ii* occ, const char* v, uint32_t, void* d)
{
    std::string type = db2_rogner(val(d, C_TYPE));
    if (ii_est_nul(occ)) return 1;
    if (strcasecmp(type.c_str(), "CHAR") != 0 && strcasecmp(type.c_str(), "VARCHAR") != 0 && strcasecmp(type.c_str(), "LONGVAR") != 0)
        return 1;
    cible_ecrire_texte(db, *occ, A(db, "colonne", "db2_subtype"), std::strcmp(v, "B") == 0 ? "0" : "1");
    return 1;
}

// Writes the text of a default when the row's default type is a digit from 1 to 5. The letters
// belong to the `DEFAUT` map, whose field fills the same `val_defaut` attribute, so returning
// early here keeps the value that the map gave.
int32_t db2_rev_col_defval(bd_base* db, ii* occ, const char* v, uint32_t, void* d)
{
    std::string genre = db2_rogner(val(d, C_DEFTYPE));
    if (ii_est_nul(occ) || genre.size() != 1 || genre[0] < '1' || genre[0] > '5') return 1;
    std::string t = v;
    // Type 1 is the one whose text needs quotes to become a literal; `cite` leaves them alone if
    // they are there. Types 2 to 5 are copied as delivered.
    if (genre[0] == '1') t = cite(t);
    cible_ecrire_texte(db, *occ, A(db, "colonne", "val_defaut"), t.substr(0, 254));
    return 1;
}

// Ties a catalogue type name to the model's domain. `longueur` says whether the row's length and
// scale are worth copying: for INTEGER or DATE the type alone says it all, and a copied length
// would be noise in the model.
struct type_catalogue {
    const char* catalogue;
    const char* domaine;
    bool longueur;
};
// Several catalogue names are shortened forms, and the type field is 8 characters wide: TIMESTMP
// stands for TIMESTAMP, LONGVAR for LONG VARCHAR, and both VARG and VARGRAPH lead to VARGRAPHIC.
// The comparison ignores case. Names must be unique in the first column, as the search keeps its
// last match.
const type_catalogue TYPES_CATALOGUE[] = {
    {"INTEGER", "INTEGER", false}, {"SMALLINT", "SMALLINT", false}, {"FLOAT", "FLOAT", true},
    {"CHAR", "CHAR", true},        {"VARCHAR", "VARCHAR", true},    {"LONGVAR", "LONG VARCHAR", true},
    {"DECIMAL", "DECIMAL", true},  {"GRAPHIC", "GRAPHIC", true},    {"VARG", "VARGRAPHIC", true},
    {"VARGRAPH", "VARGRAPHIC", true}, {"LONGVARG", "LONG VARGRAPHIC", true}, {"DATE", "DATE", false},
    {"TIME", "TIME", false},       {"TIMESTMP", "TIMESTAMP", false},
};

// Links the column to its domain, then copies length and scale. A type missing from the table, or
// a domain missing from the target, leaves the column without a change and is not reported as an
// error. The domain is searched under the target, not under the reversed schema.
int32_t db2_rev_col_type_len(bd_base* db, ii* occ, const char* v, uint32_t, void* d)
{
    std::string t = db2_rogner(v);
    if (t.empty() || ii_est_nul(occ)) return 1;
    const type_catalogue* trouve = nullptr;
    for (const type_catalogue& x : TYPES_CATALOGUE)
        if (strcasecmp(x.catalogue, t.c_str()) == 0) trouve = &x;
    if (!trouve || !cible_type_chercher(D(d), trouve->domaine)) return 1;
    ii dom{};
    if (!trouver(d, &D(d)->phys_target_ii, db, "domaine", trouve->domaine, &dom)) return 1;
    cible_lier(db, *occ, A(db, "colonne", "le_domaine"), dom);
    if (!trouve->longueur) return 1;
    std::string l = db2_rogner(val(d, C_LONGUEUR)), e = db2_rogner(val(d, C_ECHELLE));
    if (!l.empty()) cible_ecrire_entier(db, *occ, A(db, "colonne", "longueur"), nombre(l.c_str()));
    // A scale of 0 is not written, while a length is written whenever there is one. DECIMAL with
    // length 9 and scale 2 gives `longueur` 9 and `nb_decimale` 2; with scale 0 just the 9 is
    // stored.
    if (!e.empty() && nombre(e.c_str())) cible_ecrire_entier(db, *occ, A(db, "colonne", "nb_decimale"), nombre(e.c_str()));
    return 1;
}

// Decides whether a check belongs to one column or to the whole table, from rows that name one
// column each. The descriptor remembers the check being read and how many columns it has had, so
// the rows of a check must follow one another.
int32_t db2_rev_check_cols(bd_base* db, ii* occ, const char* v, uint32_t, void* d)
{
    db2_descripteur* o = db2_de(d);
    if (ii_est_nul(occ)) return 1;
    std::string nom = val(d, K_NOM), table = val(d, K_TABLE);
    // A different check or table name starts a new count. The buffers hold 128 and 18 characters
    // plus the terminator, the widths of the two fields, so a name within its width is stored
    // whole and compares equal on the next row.
    if (strcasecmp(nom.c_str(), o->check_name) != 0 || strcasecmp(table.c_str(), o->check_table) != 0) {
        std::snprintf(o->check_name, sizeof o->check_name, "%s", nom.c_str());
        std::snprintf(o->check_table, sizeof o->check_table, "%s", table.c_str());
        o->check_cols = 0;
    }
    const meta_attr* le_colonne = A(db, "contrainte", "le_colonne");
    ii col{};
    // For a check on columns A, B and C: row A finds no link and a count of 0, so A is linked and
    // the count is 1. Row B finds the link, clears it and counts 2. Row C finds no link, but the
    // count keeps it from being linked as if it were the first.
    if (cible_joindre(db, occ, le_colonne, &col) || o->check_cols != 0) {
        /* A check on several columns is a table's check. */
        cible_ecrire_nul(db, *occ, le_colonne);
        o->check_cols++;
        return 1;
    }
    // The column is searched inside the check's own table, since column names repeat between
    // tables. If the table or the column cannot be found the check is destroyed, and 0 tells the
    // caller so.
    ii t{};
    if (!cible_joindre(db, occ, A(db, "contrainte", "le_table"), &t) || !trouver(d, &t, db, "colonne", v, &col)) {
        bdut_detruire(db, occ);
        return 0;
    }
    cible_lier(db, *occ, le_colonne, col);
    o->check_cols = 1;
    return 1;
}

// Synonyms have no occurrence of their own: they pile up in one text attribute of the table,
// separated by commas. With owner PAY, rows E1 then E2 give "PAY.E1", then "PAY.E1,PAY.E2". The
// owner is the one in field 1 of the row.
int32_t db2_rev_synonym(bd_base* db, ii* occ, const char* v, uint32_t, void* d)
{
    if (ii_est_nul(occ) || !*v) return 1;
    const meta_attr* a = A(db, "table", "synonym");
    std::string liste = cible_nul(db, occ, a) ? std::string() : cible_texte(db, occ, a);
    std::string item = std::string(val(d, S_OWNER)) + "." + v;
    cible_ecrire_texte(db, *occ, a, liste.empty() ? item : liste + "," + item);
    return 1;
}

// The host's service does the work, given the referenced owner from the row and the referenced
// table from the value; its result becomes the callback's own. The relationship's record callback,
// in its later phase, then finds the directions through this key.
int32_t db2_rev_comb_fk(bd_base*, ii* occ, const char* v, uint32_t, void* d)
{
    if (ii_est_nul(occ)) return 1;
    return cible_service<s_remplacer>(D(d), CS_REV_CLE_REMPLACER)(D(d), occ, val(d, R_REF_OWNER), v);
}

/* ---- record callbacks: (db, occurrence, phase, argument, descriptor) ---- */

uint32_t numero_partition(const char* v)
{
    // A container without partitions still has one `part` occurrence, numbered 1. Creation and the
    // matching of index partitions to tablespace partitions both go through this rule, so the two
    // sides agree.
    uint32_t n = nombre(v);
    return n ? n : 1;
}

// Makes partition 3 of TS1 as "TS1.3". `lien` names the link to the container and `choix` tells
// the two kinds apart: 0 under a tablespace, 1 under an index. The caller must have checked that
// `conteneur` exists.
ii partition_creer(bd_base* db, void* d, const std::string& parent, uint32_t numero, const char* lien, const ii& conteneur,
                   uint32_t choix)
{
    ii p = creer(db, d, "part", parent + "." + std::to_string(numero));
    cible_lier(db, p, A(db, "part", lien), conteneur);
    cible_ecrire_entier(db, p, A(db, "part", "part_num"), numero);
    cible_ecrire_entier(db, p, A(db, "part", "choix"), choix);
    cible_ecrire_entier(db, p, A(db, "part", "erase"), 0);
    return p;
}

// Copies attributes of the same name between two concepts, links such as `le_stogroup` included. A
// name that one of the concepts lacks is skipped, so one list can serve concepts that do not match
// exactly.
void copier(bd_base* db, const ii& de, const char* c_de, const ii& vers, const char* c_vers, std::initializer_list<const char*> attrs)
{
    for (const char* a : attrs) {
        const meta_attr* x = A(db, c_de, a);
        const meta_attr* y = A(db, c_vers, a);
        if (!x || !y) continue;
        bd_valeur v{};
        bdut_consulter(db, &de, x, &v);
        /* The write consumes the value read, its handles with it. */
        bdut_modifier(db, &vers, y, &v);
    }
}

// Called twice per row. In phase 0 it supplies the occurrence, since the record has no key for
// finding one; the fields are then written into it, and the later call passes storage values up to
// the tablespace.
int32_t db2_rev_part_tbsp(bd_base* db, ii* occ, int32_t phase, uint32_t, void* d)
{
    if (phase == 0) {
        ii t{};
        std::string nom = db2_rogner(val(d, PT_NOM));
        // Partitions are made just for tablespaces created in the model. For one that was there
        // already, 0 is returned and `occ` stays as it was.
        if (!trouver(d, &schema_rev(d), db, "tablespace", nom.c_str(), &t) || !nouveau(db, t)) return 0;
        *occ = partition_creer(db, d, nom, numero_partition(val(d, PT_NUMERO)), "le_tablespace", t, 0);
        return 1;
    }
    ii t{};
    if (ii_est_nul(occ) || !cible_joindre(db, occ, A(db, "part", "le_tablespace"), &t)) return 0;
    bool nul = true;
    uint32_t n = cible_entier(db, &t, A(db, "tablespace", "numparts"), &nul);
    // With 0 or 1 partition, the partition's storage values describe the tablespace itself and are
    // copied to it. With 4, say, they differ by partition, so they stay there and the tablespace's
    // compression is set to 0. An unset number of partitions is handled like several.
    if (nul || n > 1) {
        cible_ecrire_entier(db, t, A(db, "tablespace", "compress"), 0);
        return 0;
    }
    copier(db, *occ, "part", t, "tablespace",
           {"initial_extnt", "next_extnt", "freepage", "pctfree", "vcat", "compress", "gbpcache", "le_stogroup"});
    return 1;
}

// Works in two phases like `db2_rev_part_tbsp`, but must walk from the index through its key to
// the table and its tablespace. An index whose key was not built gets no partition.
int32_t db2_rev_part_idx(bd_base* db, ii* occ, int32_t phase, uint32_t, void* d)
{
    cible_descripteur* cd = D(d);
    if (phase == 0) {
        ii u = proprietaire(d, val(d, PI_OWNER));
        ii x{}, cle{}, table{};
        std::string nom = db2_rogner(val(d, PI_NOM));
        if (!trouver(d, &u, db, "index", nom.c_str(), &x) || !nouveau(db, x)) return 0;
        if (!cible_joindre(db, &x, A(db, "index", "le_combinaison"), &cle) || !cible_joindre(db, &cle, A(db, "combinaison", "le_table"), &table))
            return 0;
        uint32_t numero = numero_partition(val(d, PI_NUMERO));
        ii p = partition_creer(db, d, nom, numero, "le_index", x, 1);
        cible_ecrire_entier(db, p, A(db, "part", "compress"), 0);
        *occ = p;
        // An index row has no limit values, so they come from the tablespace's partition of the
        // same number: partition 2 of the index takes `valeurs` from partition 2 of the
        // tablespace. The tablespace partitions must therefore exist by now. Without a tablespace
        // or a matching partition the null result skips the copy.
        ii tbsp = db2_premier_tablespace(cd, db, &table, true);
        ii tp = db2_partition_numero(cd, db, &tbsp, numero);
        if (!ii_est_nul(&tp)) copier(db, tp, "part", p, "part", {"valeurs"});
        return 1;
    }
    ii x{}, cle{}, table{};
    if (ii_est_nul(occ) || !cible_joindre(db, occ, A(db, "part", "le_index"), &x) || !cible_joindre(db, &x, A(db, "index", "le_combinaison"), &cle)
        || !cible_joindre(db, &cle, A(db, "combinaison", "le_table"), &table))
        return 0;
    // Whether the index takes its partition's storage values depends on the tablespace: it does
    // when the partition count is set and below 2. With an unset count, or with 2 and more, the
    // values stay on the partition.
    ii tbsp = db2_premier_tablespace(cd, db, &table, true);
    bool nul = true;
    uint32_t n = cible_entier(db, &tbsp, A(db, "tablespace", "numparts"), &nul);
    if (ii_est_nul(&tbsp) || nul || n >= 2) return 0;
    copier(db, *occ, "part", x, "index", {"initial_extnt", "next_extnt", "freepage", "pctfree", "vcat", "gbpcache", "le_stogroup"});
    return 1;
}

// The row describes a procedure, but the link is held by the column, so the column is found by
// table owner, table and name, and receives the link. This waits for phase 1, when `occ` is the
// finished procedure.
int32_t db2_rev_fproc_col(bd_base* db, ii* occ, int32_t phase, uint32_t, void* d)
{
    if (phase != 1 || ii_est_nul(occ)) return 1;
    ii u = proprietaire(d, val(d, P_OWNER));
    ii t{}, c{};
    if (!trouver(d, &u, db, "table", db2_rogner(val(d, P_TABLE)).c_str(), &t)
        || !trouver(d, &t, db, "colonne", db2_rogner(val(d, P_COLONNE)).c_str(), &c))
        return 0;
    cible_lier(db, c, A(db, "colonne", "le_procedure"), *occ);
    return 1;
}

// Gives each new index the key it covers. It runs once the fields are in, because it reads the
// index's name back from the model.
int32_t db2_rev_index_comb(bd_base* db, ii* occ, int32_t phase, uint32_t, void* d)
{
    if (phase != 1 || ii_est_nul(occ)) return 1;
    ii u = proprietaire(d, val(d, I_OWNER));
    ii t{};
    // An index is kept just for a table created in the model. Otherwise, or if the table is not
    // found, the index that the record has already made is destroyed again.
    if (!trouver(d, &u, db, "table", db2_rogner(val(d, I_TABLE)).c_str(), &t) || !nouveau(db, t)) {
        bdut_detruire(db, occ);
        return 0;
    }
    std::string nom = cible_texte(db, occ, A(db, "index", "nom"));
    std::string regle = db2_rogner(val(d, I_REGLE));
    ii cle{};
    // P, C and R indexes carry a real key, created here under the index's name and given to the
    // host's ordering service, with 1 for the primary key and 0 for the two others. The remaining
    // codes take the combination that the host's member service makes for the table.
    if (regle == "P" || regle == "C" || regle == "R") {
        cle = creer(db, d, "combinaison", nom);
        cible_lier(db, cle, A(db, "combinaison", "le_table"), t);
        cible_service<s_ordonner>(D(d), CS_REV_MEMBRE_ORDONNER)(db, &cle, regle == "P" ? 1 : 0);
    } else {
        cible_service<s_membre_creer>(D(d), CS_REV_MEMBRE_CREER)(db, &t, &cle);
        // Without a combination the index stays in the model with no key, and its partitions are
        // then skipped by `db2_rev_part_idx`.
        if (ii_est_nul(&cle)) return 1;
        nommer(db, d, cle, "combinaison", nom);
        // Code N is already unique through the `UNIQUE` map, which cannot also say that nulls are
        // left out; this second attribute keeps that part.
        if (regle == "N") cible_ecrire_entier(db, *occ, A(db, "index", "where_not_null"), 1);
    }
    cible_ecrire_texte(db, *occ, A(db, "index", "nom_code"), nom);
    cible_lier(db, *occ, A(db, "index", "le_combinaison"), cle);
    return 1;
}

// Sets the sort order of a foreign key's columns and works out, over the rows of a key, whether
// all its columns are mandatory. The verdict can be written just when the next key begins, so the
// key in progress is remembered in the descriptor and its rows must be consecutive.
int32_t db2_rev_fk_col_tri(bd_base* db, ii* occ, int32_t phase, uint32_t, void* d)
{
    if (phase != 1 || ii_est_nul(occ)) return 1;
    db2_descripteur* o = db2_de(d);
    /* What is remembered belongs to one run. */
    auto cellule = static_cast<rev_etat*>(D(d)->rev.lecteur);
    // A new run number clears what an earlier run left, such as one that ended before its last key
    // was closed. Without this the first row would close a key that belongs to other data.
    uint64_t run = cellule ? rev_execution_numero(cellule) : 0;
    if (run != o->fk_execution) {
        o->fk_execution = run;
        o->fk_parent = ii{};
        o->fk_parent.flags = II_NUL;
        o->fk_all_mandatory = 1;
    }
    cible_ecrire_entier(db, *occ, A(db, "comb_coln", "tri_ascendant"), 1);
    ii cle{}, col{};
    if (!cible_joindre(db, occ, A(db, "comb_coln", "le_combinaison"), &cle) || !cible_joindre(db, occ, A(db, "comb_coln", "le_colonne"), &col))
        return 0;
    bool nul = true;
    // An unset `null_poss` counts as nullable, like a non-zero one. This is why the flag starts at
    // true.
    uint32_t n = cible_entier(db, &col, A(db, "colonne", "null_poss"), &nul);
    if (ii_est_nul(&o->fk_parent)) {
        o->fk_parent = cle;
    } else if (o->fk_parent.objet != cle.objet) {
        ii dir{};
        // The previous key is checked for existence first, as it may have been destroyed since its
        // rows were read. Example: key K1 has one mandatory and one nullable column, so the flag
        // is 0 when K2's first row arrives; K1's direction gets "SET NULL" and the flag returns to
        // 1 for K2.
        if (bd_pii_existe(db, &o->fk_parent) && cible_joindre(db, &o->fk_parent, A(db, "combinaison", "le_direction"), &dir)) {
            bool nullable = o->fk_all_mandatory == 0;
            cible_ecrire_texte(db, dir, A(db, "direction", "regle_modif"), nullable ? "SET NULL" : "NOT ALLOWED");
            if (nullable) o->fk_all_mandatory = 1;
        }
        o->fk_parent = cle;
    }
    // This must come after the previous key is closed: earlier, a nullable first column of the new
    // key would be counted against the old one.
    if (nul || n) o->fk_all_mandatory = 0;
    return 1;
}

/* The last foreign key of a run has no next key to close it: the end of the run does. */
void db2_after_rev(cible_descripteur* d)
{
    db2_descripteur* o = db2_de(d);
    bd_base* db = d->phys_db;
    ii dir{};
    // The same verdict as in `db2_rev_fk_col_tri`, written for the key still open at the end. A
    // run that read no foreign key has a null parent and writes nothing.
    if (db && !ii_est_nul(&o->fk_parent) && bd_pii_existe(db, &o->fk_parent)
        && cible_joindre(db, &o->fk_parent, A(db, "combinaison", "le_direction"), &dir))
        cible_ecrire_texte(db, dir, A(db, "direction", "regle_modif"), o->fk_all_mandatory ? "NOT ALLOWED" : "SET NULL");
    // The memory is cleared whether or not a key was closed, so no reference into this model
    // outlives the run.
    o->fk_parent = ii{};
    o->fk_parent.flags = II_NUL;
    o->fk_all_mandatory = 1;
    o->fk_execution = 0;
}

// Comments are quoted in the final phase, after the field has been written to the model. A table
// or column without a comment keeps its null and does not become an empty quoted text. An already
// quoted comment is unchanged.
int32_t commentaire(bd_base* db, ii* occ, int32_t phase, const char* notion)
{
    if (phase != 1 || ii_est_nul(occ)) return 1;
    const meta_attr* a = A(db, notion, "notice");
    if (cible_nul(db, occ, a)) return 1;
    cible_ecrire_texte(db, *occ, a, cite(cible_texte(db, occ, a)));
    return 1;
}
int32_t db2_rev_table(bd_base* db, ii* occ, int32_t phase, uint32_t, void*) { return commentaire(db, occ, phase, "table"); }
int32_t db2_rev_column(bd_base* db, ii* occ, int32_t phase, uint32_t, void*) { return commentaire(db, occ, phase, "colonne"); }

/* ---- the record table ---- */

const void* S(int32_t slot) { return reinterpret_cast<const void*>(cible_service_offset(slot)); }
// As the source text of a map entry, this matches whatever the entries before it did not, so it
// stands last in the maps below that use it.
auto const T = REV_TOUT_TEXTE;
// Lets a map hold a text where others hold a number. Just the pointer is kept, so the argument
// must outlive the table; the string literals used here do.
uintptr_t X(const char* t) { return reinterpret_cast<uintptr_t>(t); }

const rev_correspondance NY[] = {{"N", 0}, {"Y", 1}, {T, 0}, {nullptr, 0}};
const rev_correspondance YN_SEUL[] = {{"Y", 1}, {"N", 0}, {nullptr, 0}};
const rev_correspondance Y_AUTRE[] = {{"Y", 1}, {T, 0}, {nullptr, 0}};
const rev_correspondance ROSHARE[] = {{"O", 0}, {"R", 1}, {nullptr, 0}};
const rev_correspondance W_TYPE[] = {{"W", 1}, {T, 0}, {nullptr, 0}};
const rev_correspondance ENCODAGE[] = {{"A", 0}, {"E", 1}, {nullptr, 0}};
const rev_correspondance L_TYPE[] = {{"L", 1}, {T, 0}, {nullptr, 0}};
const rev_correspondance VERROU[] = {{"P", 1}, {"S", 2}, {"T", 3}, {"A", 0}, {"R", 4}, {nullptr, 0}};
const rev_correspondance A_AUTRE[] = {{"A", 1}, {T, 0}, {nullptr, 0}};
const rev_correspondance AUDIT[] = {{"A", 0}, {"C", 1}, {nullptr, 0}};
const rev_correspondance CAPTURE[] = {{"Y", 0}, {nullptr, 0}};
// The values are the texts "0" and "1", not numbers, unlike the maps around it.
const rev_correspondance VUE_CHECK[] = {{"A", X("0")}, {"C", X("1")}, {nullptr, 0}};
// Reduces the uniqueness code to yes or no, D being the one duplicate case. What P, C, R and N say
// beyond that is read again from the raw row by `db2_rev_index_comb`.
const rev_correspondance UNIQUE[] = {{"D", 0}, {"U", 1}, {"P", 1}, {"C", 1}, {"N", 1}, {"R", 1}, {nullptr, 0}};
/* The model's index category: 1 clustered. */
const rev_correspondance GROUPE[] = {{"Y", 1}, {"N", 0}, {nullptr, 0}};
// The stored value is a position, not a size: 4096 is 1, and every halving adds one, down to 256
// at 5. A size outside the list is taken as 4, the same as 512.
const rev_correspondance PAGES[] = {{"4096", 1}, {"2048", 2}, {"1024", 3}, {"512", 4}, {"256", 5}, {T, 4}, {nullptr, 0}};
// Each step doubles the size, starting from 256 at 0, so value n means 256 times 2 to the power n:
// 1048576 is 12. There is no catch-all entry here.
const rev_correspondance MORCEAUX[] = {{"256", 0},     {"512", 1},     {"1024", 2},    {"2048", 3},     {"4096", 4},
                                       {"8192", 5},    {"16384", 6},   {"32768", 7},   {"65536", 8},    {"131072", 9},
                                       {"262144", 10}, {"524288", 11}, {"1048576", 12}, {"2097152", 13}, {"4194304", 14},
                                       {nullptr, 0}};
const rev_correspondance TYPE_INDEX[] = {{"", 1}, {" ", 1}, {"2", 2}, {nullptr, 0}};
// Maps to texts, since `val_defaut` is a text. The digits 1 to 5 are absent on purpose of the
// split with `db2_rev_col_defval`, which writes the default's own text for them.
const rev_correspondance DEFAUT[] = {{"N", X("N")}, {"Y", X("Y")}, {"B", X("B")}, {"S", X("CURRENT SQLID")}, {"U", X("USER")}, {nullptr, 0}};
const rev_correspondance EFFACEMENT[] = {{"C", X("CASCADE")}, {"R", X("RESTRICT")}, {"N", X("SET NULL")}, {"A", X("NO ACTION")}, {nullptr, 0}};
const rev_correspondance ORDRE[] = {{"A", 1}, {"D", 0}, {nullptr, 0}};

constexpr uint32_t TEXTE = REV_CHAMP_TEXTE | REV_CHAMP_JUSQUA_MARQUE;

// Three short forms for a field of a record: `a` writes an attribute, `cb` hands the value to a
// function, `rien` takes its place in the row without writing anything.
struct constructeur : cible_constructeur_rev {
    using cible_constructeur_rev::cible_constructeur_rev;

    cible_champ_rev a(const char* nom, const char* c, const char* at, uint16_t l, const void* carte = nullptr, uint32_t plus = 0)
    {
        return {nom, carte, {off(c, at)}, l, 1 | plus};
    }
    // The function travels in the slot where `a` puts a value map; the `REV_CHAMP_RAPPEL` flag
    // tells the two apart. No attribute is given, so the callback must do its own writing.
    static cible_champ_rev cb(const char* nom, const void* f, uint16_t l, uint32_t plus = 0)
    {
        return {nom, f, {0, 0}, l, REV_CHAMP_RAPPEL | plus};
    }
    // An unwritten field still has to be listed: it keeps the positions of the fields after it,
    // and its value stays readable through `val`, as with the owner and table fields of an index.
    static cible_champ_rev rien(const char* nom, uint16_t l) { return {nom, nullptr, {0}, l, 0}; }
};

void construire(contexte_module* ctx, void* const* metas, cible_table_rev& t)
{
    constructeur k{ctx, metas, t};
    t.champs.reserve(24);
    // `TROUVE` serves the two records, `chk_columns` and `synonyms`, whose rows add to an
    // occurrence that another record describes. The two partition records use none of these flags,
    // because their callbacks supply the occurrence.
    const uint16_t CLE = REV_ENREG_PAR_CLE, NEUF = REV_ENREG_PAR_CLE | REV_ENREG_NOUVEAU, TROUVE = REV_ENREG_PAR_CLE | REV_ENREG_TROUVER;
    k.enreg("user", "user", -1, CLE, {k.a("user_name", "user", "nom", 8), k.rien("dummy", 5)});
    k.enreg("stogroups", "stogroup", CIBLE_STOGROUP, NEUF,
            {k.a("stogrp_name", "stogroup", "nom", 8), k.a("stogrp_vcatname", "stogroup", "vcat", 8), k.rien("stogrp_vcatpass", 8),
             k.rien("stogrp_createdts", 26), k.rien("stogrp_alteredts", 26)});
    // The row's second field is the group, and its callback may destroy the volume, so it stands
    // after the name.
    k.enreg("volumes", "file", CIBLE_FILE, NEUF, {k.a("vol_id", "file", "nom", 6), k.cb("vol_stogrp", cible_fn(db2_rev_file_stogroup), 8)});
    k.enreg("databases", "database", CIBLE_DATABASE, NEUF,
            {k.a("db_name", "database", "nom", 8), {"db_owner", "DATABASE OWNER", {0}, 8, REV_CHAMP_PROPRIETE},
             k.a("db_stogrp", "database", "le_stogroup", 8), k.a("db_bpool", "database", "bufferpool", 8),
             k.a("db_roshare", "database", "roshare", 1, ROSHARE), k.a("db_type", "database", "type", 1, W_TYPE),
             k.a("db_member", "database", "member", 8), k.a("db_encoding", "database", "encoding", 1, ENCODAGE),
             k.rien("db_createdts", 26), k.rien("db_alteredts", 26)});
    // `tbsp_numparts` is what both partition callbacks read to decide where storage values go, so
    // tablespaces must be filled before any partition row is handled. The segment size goes
    // through a callback to turn 0 into null.
    k.enreg("tablespaces", "tablespace", CIBLE_TABLESPACE, NEUF,
            {k.a("tbsp_name", "tablespace", "nom", 8), k.a("tbsp_dbname", "tablespace", "le_database", 8),
             k.a("tbsp_numparts", "tablespace", "numparts", 6), k.a("tbsp_erase", "tablespace", "erase", 1, NY),
             k.a("tbsp_close", "tablespace", "close", 1, NY), k.cb("tbsp_segsz", cible_fn(db2_rev_tbsp_segsize), 6),
             k.a("tbsp_maxrows", "tablespace", "maxrows", 6), k.a("tbsp_lockrule", "tablespace", "locksize", 1, VERROU),
             k.a("tbsp_bpool", "tablespace", "bufferpool", 8), k.rien("tbsp_dsetpass", 8),
             k.a("tbsp_lockmax", "tablespace", "lockmax", 11), k.a("tbsp_lockpart", "tablespace", "lockpart", 1, Y_AUTRE),
             k.a("tbsp_type", "tablespace", "type", 1, L_TYPE), k.a("tbsp_encoding", "tablespace", "encoding", 1, ENCODAGE),
             k.rien("tbsp_createdts", 26), k.rien("tbsp_alteredts", 26)});
    /* The number is the callback's: a catalogue's 0 (no partitions) is partition 1. */
    k.enreg("tbsp_parts", "part", CIBLE_TABLESPACE, 0,
            {k.rien("tpart_no", 6), k.rien("tpart_tsname", 8), k.a("tpart_storname", "part", "le_stogroup", 8),
             k.a("tpart_vcatname", "part", "vcat", 8), k.a("tpart_pqty", "part", "initial_extnt", 11),
             k.a("tpart_sqty", "part", "next_extnt", 7), k.a("tpart_freepage", "part", "freepage", 6),
             k.a("tpart_pctfree", "part", "pctfree", 6), k.a("tpart_compress", "part", "compress", 1, Y_AUTRE),
             k.a("tpart_gbpcache", "part", "gbpcache", 1, A_AUTRE),
             k.a("tpart_limitkey", "part", "valeurs", 512, nullptr, REV_CHAMP_JUSQUA_MARQUE)},
            cible_fn(db2_rev_part_tbsp));
    // A table's name comes before its owner to follow the concept's key. The tablespace link is
    // made by one of the host's services, and the record callback quotes the remarks once they are
    // stored.
    k.enreg("tables", "table", CIBLE_TABLE, NEUF,
            {k.a("tab_name", "table", "nom", 18), k.a("tab_owner", "table", "le_user", 8), k.cb("tab_tsname", S(CS_REV_LIEN_NOM_CREER1), 18),
             k.a("tab_obid", "table", "objet_ident", 6), k.a("tab_audit", "table", "audit", 1, AUDIT),
             k.cb("tab_edproc", cible_fn(db2_rev_tab_edproc), 8), k.cb("tab_valproc", cible_fn(db2_rev_tab_valproc), 8),
             k.a("tab_datacapture", "table", "data_capture", 1, CAPTURE), k.a("tab_clustertype", "table", "drop_restrict", 1, Y_AUTRE),
             k.a("tab_encoding", "table", "encoding", 1, ENCODAGE), k.rien("tab_createdts", 26), k.rien("tab_alteredts", 26),
             k.a("tab_label", "table", "label", 30, nullptr, TEXTE), k.a("tab_remarks", "table", "notice", 254, nullptr, TEXTE)},
            cible_fn(db2_rev_table));
    // Views are occurrences of the `table` concept too. A view's text may be longer than the 254
    // characters of one field, hence the merge flag on the record and the concatenation flag on
    // `view_text`; the piece number is listed but not stored.
    k.enreg("views", "table", CIBLE_VUE, NEUF | REV_ENREG_FUSION,
            {k.a("view_name", "table", "nom", 18), k.a("view_owner", "table", "le_user", 8),
             k.a("view_chk_option", "table", "view_check", 1, VUE_CHECK),
             k.a("view_text", "table", "regle_select", 254, nullptr, TEXTE | REV_CHAMP_CONCAT), k.rien("view_seqno", 1)},
            S(CS_REV_ATTR_DEFAUT));
    // Table and view columns share one field list, differing in prefix and in the object class
    // they follow. It must stay a single layout, as the callbacks use the same `C_` positions for
    // both.
    for (int vue : {0, 1}) {
        std::string p = vue ? "vcol_" : "col_";
        /* Names live as long as the table: kept in a list of their own. */
        static std::vector<std::unique_ptr<std::string>> gardes;
        // The record table keeps raw name pointers. Each string is allocated by itself, so growth
        // of the vector moves the owning pointers and not the characters; with plain strings in
        // the vector, short names stored inside them would move and leave the pointers dangling.
        auto g = [&](const char* s) {
            gardes.push_back(std::make_unique<std::string>(p + s));
            return gardes.back()->c_str();
        };
        k.enreg(vue ? "view_columns" : "columns", "colonne", vue ? CIBLE_VUE : CIBLE_TABLE, CLE,
                {k.a(g("tbname"), "colonne", "le_table", 18), k.a(g("name"), "colonne", "nom", 18), k.rien(g("tbowner"), 8),
                 k.rien(g("length"), 6), k.rien(g("scale"), 6), k.cb(g("type"), cible_fn(db2_rev_col_type_len), 8),
                 k.a(g("nulls"), "colonne", "null_poss", 1, YN_SEUL), k.cb(g("seq"), cible_fn(db2_rev_col_seq), 6),
                 k.cb(g("keyseq"), cible_fn(db2_rev_col_pkey), 6), k.cb(g("subtype"), cible_fn(db2_rev_col_subtype), 1),
                 k.a(g("label"), "colonne", "label", 30, nullptr, TEXTE), k.a(g("remarks"), "colonne", "notice", 254, nullptr, TEXTE),
                 k.a(g("deftype"), "colonne", "val_defaut", 1, DEFAUT), k.cb(g("defval"), cible_fn(db2_rev_col_defval), 254, TEXTE)},
                cible_fn(db2_rev_column));
    }
    k.enreg("col_procedures", "procedure", -1, NEUF,
            {k.a("fproc_name", "procedure", "nom", 8), k.a("fproc_tbowner", "procedure", "le_user", 8),
             k.a("fproc_parmlist", "procedure", "constant_list", 254, nullptr, TEXTE), k.rien("fproc_colname", 18),
             k.rien("fproc_tbname", 18)},
            cible_fn(db2_rev_fproc_col));
    // Primary-key indexes and the others are two records with one layout and one callback, the
    // primary ones first. The `I_` positions hold for both.
    for (int principal : {1, 0}) {
        static std::vector<std::unique_ptr<std::string>> gardes;
        std::string p = principal ? "p_idx_" : "idx_";
        auto g = [&](const char* s) {
            gardes.push_back(std::make_unique<std::string>(p + s));
            return gardes.back()->c_str();
        };
        k.enreg(principal ? "p_indexes" : "indexes", "index", CIBLE_INDEX, NEUF,
                {k.a(g("name"), "index", "nom", 18), k.a(g("owner"), "index", "le_user", 8), k.rien(g("tbowner"), 8),
                 k.rien(g("tbname"), 18), k.a(g("unique"), "index", "unique", 1, UNIQUE),
                 k.a(g("clustering"), "index", "categorie", 1, GROUPE), k.a(g("bpool"), "index", "bufferpool", 8),
                 k.a(g("pgsize"), "index", "subpages", 6, PAGES), k.a(g("piecesize"), "index", "piecesize", 11, MORCEAUX),
                 k.rien(g("dsetpass"), 8), k.a(g("close"), "index", "close", 1, NY), k.a(g("erase"), "index", "erase", 1, NY),
                 k.a(g("type"), "index", "type", 1, TYPE_INDEX), k.rien(g("createdts"), 26), k.rien(g("alteredts"), 26)},
                cible_fn(db2_rev_index_comb));
    }
    // The first three fields are for the callback, which finds the index by owner and name and
    // picks the partition number before the rest are written. Compression and limit values are not
    // in the row: the callback sets them.
    k.enreg("idx_parts", "part", CIBLE_INDEX, 0,
            {k.rien("ipart_no", 6), k.rien("ipart_idxowner", 8), k.rien("ipart_idxname", 18),
             k.a("ipart_storname", "part", "le_stogroup", 8), k.a("ipart_vcatname", "part", "vcat", 8),
             k.a("ipart_pqty", "part", "initial_extnt", 11), k.a("ipart_sqty", "part", "next_extnt", 7),
             k.a("ipart_freepage", "part", "freepage", 6), k.a("ipart_pctfree", "part", "pctfree", 6),
             k.a("ipart_gbpcache", "part", "gbpcache", 1, A_AUTRE)},
            cible_fn(db2_rev_part_idx));
    // `rel_delete` follows a path of three attributes: from the key to its direction, from there
    // to the source direction, and then to that one's delete rule. The rule thus lands on the
    // parent's side. The directions must exist by then, so the field stands after `rel_reftbname`,
    // whose callback calls the host's key service.
    k.enreg("relationships", "combinaison", CIBLE_CLE_ETRANGERE, CLE,
            {k.a("rel_tbname", "combinaison", "le_table", 18), k.a("rel_name", "combinaison", "nom", 8), k.rien("rel_tbowner", 8),
             k.rien("rel_reftbowner", 8), k.cb("rel_reftbname", cible_fn(db2_rev_comb_fk), 18),
             {"rel_delete", EFFACEMENT,
              {k.off("combinaison", "le_direction"), k.off("direction", "le_direction_src"), k.off("direction", "regle_effacmt")}, 1, 3}},
            cible_fn(db2_rev_rel_conn_dir));
    // A member's key is made of two others, the combination's and the column's, and each of those
    // is a table and a name. That is why the table's name appears twice, ahead of the owners.
    k.enreg("pk_uk_columns", "comb_coln", -1, CLE,
            {k.a("key_tbname2", "comb_coln", "le_combinaison", 18), k.rien("key_idxname", 18), k.a("key_tbname", "comb_coln", "le_colonne", 18),
             k.rien("key_colname", 18), k.rien("key_tbowner", 8), k.rien("key_tbowner2", 8), k.a("key_colseq", "comb_coln", "sequence", 6),
             k.a("key_order", "comb_coln", "tri_ascendant", 1, ORDRE)});
    // The row has no sort order, unlike the primary and unique key columns; the callback stores
    // ascending for each member.
    k.enreg("fk_columns", "comb_coln", CIBLE_CLE_ETRANGERE, CLE,
            {k.a("fkey_tbname2", "comb_coln", "le_combinaison", 18), k.rien("fkey_relname", 8),
             k.a("fkey_tbname", "comb_coln", "le_colonne", 18), k.rien("fkey_colname", 18), k.rien("fkey_tbowner", 8),
             k.rien("fkey_tbowner2", 8), k.a("fkey_colseq", "comb_coln", "sequence", 6)},
            cible_fn(db2_rev_fk_col_tri));
    // The condition may span rows, which the merge flag allows for. The column that a check
    // belongs to is settled later by `chk_columns`.
    k.enreg("checks", "contrainte", CIBLE_CHECK, CLE | REV_ENREG_FUSION,
            {k.a("chk_tbname", "contrainte", "le_table", 18), k.a("chk_name", "contrainte", "nom", 128), k.rien("chk_tbowner", 8),
             k.a("chk_condition", "contrainte", "definition", 3800, nullptr, TEXTE)});
    k.enreg("chk_columns", "contrainte", CIBLE_CHECK, TROUVE,
            {k.a("chkcol_tbname", "contrainte", "le_table", 18), k.a("chkcol_chkname", "contrainte", "nom", 128),
             k.rien("chkcol_tbowner", 8), k.cb("chkcol_name", cible_fn(db2_rev_check_cols), 18)});
    k.enreg("synonyms", "table", CIBLE_SYSKEYS, TROUVE | REV_ENREG_NOUVEAU,
            {k.a("syn_tbname", "table", "nom", 18), k.rien("syn_tbowner", 8), k.cb("syn_name", cible_fn(db2_rev_synonym), 18)});
}

}  // namespace

// Counts the directions of `table` that lead to `autre`; a null `autre` gives 0. The relationship
// callback uses the count as a suffix, so that several relationships between the same two tables
// get different names.
int32_t db2_rev_get_dir_num(bd_base* db, const ii* table, const ii* autre, void*)
{
    int32_t n = 0;
    for (const ii& dir : cible_voisins(db, table, A(db, "table", "les_direction"))) {
        ii t{};
        if (cible_joindre(db, &dir, A(db, "direction", "le_table_etran"), &t) && autre && t.objet == autre->objet) ++n;
    }
    return n;
}

// Names and numbers the connector and the two directions of a foreign key, then sets their rules.
// It runs in phase 1, when the key and its directions are in the model. If the referenced table
// has no primary key, or a link is missing, it returns 0 before changing anything on them.
int32_t db2_rev_rel_conn_dir(bd_base* db, ii* occ, int32_t phase, uint32_t, void* d)
{
    if (phase != 1 || ii_est_nul(occ)) return 1;
    ii u = proprietaire(d, val(d, R_REF_OWNER));
    ii ref{};
    if (!trouver(d, &u, db, "table", db2_rogner(val(d, R_REF_TABLE)).c_str(), &ref)) return 0;
    bool primaire = false;
    for (const ii& k : cible_voisins(db, &ref, A(db, "table", "les_combinaison"))) {
        bool nc = true, nn = true;
        uint32_t c = cible_entier(db, &k, A(db, "combinaison", "categorie"), &nc);
        uint32_t no = cible_entier(db, &k, A(db, "combinaison", "no_cle"), &nn);
        primaire = primaire || (!nc && !nn && c == 0 && no == 0);
    }
    if (!primaire) return 0;
    // `fille` is the direction held by the foreign key, on the child's side, and `mere` is its
    // source direction, on the referenced table's side.
    ii fille{}, mere{}, conn{}, enfant{};
    if (!cible_joindre(db, occ, A(db, "combinaison", "le_direction"), &fille) || !cible_joindre(db, &fille, A(db, "direction", "le_direction_src"), &mere)
        || !cible_joindre(db, &fille, A(db, "direction", "le_connecteur"), &conn) || !cible_joindre(db, occ, A(db, "combinaison", "le_table"), &enfant))
        return 0;
    std::string table = db2_rogner(val(d, R_TABLE)), ref_nom = db2_rogner(val(d, R_REF_TABLE));
    nommer(db, d, conn, "connecteur", db2_rogner(val(d, R_NOM)) + "." + table);
    // The directions exist before they are counted, so the current one is included. For a first
    // key from EMP to DEPT with one direction on each side, the names are "DEPT.1" for the child's
    // and "EMP.1" for the parent's; a second key between them gives "DEPT.2" and "EMP.2".
    int32_t nb_enfant = int32_t(cible_voisins(db, &enfant, A(db, "table", "les_direction")).size());
    int32_t vers_ref = db2_rev_get_dir_num(db, &enfant, &ref, d);
    nommer(db, d, fille, "direction", ref_nom + "." + std::to_string(vers_ref));
    cible_ecrire_entier(db, fille, A(db, "direction", "numero"), uint32_t(nb_enfant));
    // A table that refers to itself holds both directions, so each relationship adds two to the
    // same count. The first gives a count of 2: the child's direction is "EMP.2" and the parent's
    // takes the number just below, "EMP.1".
    if (enfant.objet == ref.objet) {
        nommer(db, d, mere, "direction", table + "." + std::to_string(vers_ref - 1));
        cible_ecrire_entier(db, mere, A(db, "direction", "numero"), uint32_t(nb_enfant > 0 ? nb_enfant - 1 : 0));
    } else {
        int32_t vers_enfant = db2_rev_get_dir_num(db, &ref, &enfant, d);
        nommer(db, d, mere, "direction", table + "." + std::to_string(vers_enfant));
        cible_ecrire_entier(db, mere, A(db, "direction", "numero"),
                            uint32_t(cible_voisins(db, &ref, A(db, "table", "les_direction")).size()));
    }
    // The parent's delete rule is left out of this list because the `rel_delete` field has already
    // filled it from the catalogue. The child's update rule is a starting value:
    // `db2_rev_fk_col_tri`, or the end of the run, replaces it with "SET NULL" when a key column
    // is nullable.
    cible_ecrire_texte(db, mere, A(db, "direction", "regle_ajout"), "NONE");
    cible_ecrire_texte(db, mere, A(db, "direction", "regle_modif"), "NONE");
    cible_ecrire_texte(db, fille, A(db, "direction", "regle_ajout"), "RESTRICT");
    cible_ecrire_texte(db, fille, A(db, "direction", "regle_modif"), "NOT ALLOWED");
    cible_ecrire_texte(db, fille, A(db, "direction", "regle_effacmt"), "NONE");
    return 1;
}

// The table is held in a static, so it outlives the call, as do the field names it points to. The
// end-of-run callback is installed here as well; without it the last foreign key of a run would
// not get its update rule.
void db2_rev_remplir(cible_descripteur* d, contexte_module* ctx, void* const* metas)
{
    static std::unique_ptr<cible_table_rev> t;
    cible_rev_remplir(d, ctx, metas, t, construire);
    d->after_rev = db2_after_rev;
}
