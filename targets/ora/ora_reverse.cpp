/*
** targets/ora/ora_reverse.cpp  --  qor_ora's reverse records and their callbacks
**
** Every catalogue row (a live query's row or an extraction file's
** occurrence) is one record of the table below.  A record's fields start
** with its key fields in the order of the concept's key (a column by its
** table's name and its own), whatever order the catalogue delivers them in:
** the owner of a child object is read after its key.  The callbacks turn
** Oracle's dictionary conventions into the model's: sizes in bytes become
** K or M, "DEFAULT" degrees, character-semantics lengths, system-named NOT
** NULL checks, packages kept as procedures with a suffix.  Every callback
** takes an empty value as nothing to store.
**
** Interface (ora_int.h):  ora_rev_remplir, ora_after_rev
** Calls:  the host's services 6 to 10, 12, 23 to 26, 29, 31; rev_get_val
*/
#include "targets/ora/ora_int.h"

#include "repository/api/rev.h"
#include "targets/common/cible_rev.h"

#include <algorithm>
#include <cctype>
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
using s_texte_apres = void (*)(cible_descripteur*, bd_valeur*, const char*, const char*);

// The callbacks receive the descriptor as an untyped pointer, so whatever is passed as their last
// argument must really be a cible_descripteur.
cible_descripteur* D(void* d) { return static_cast<cible_descripteur*>(d); }
contexte_module* X(bd_base* db) { return db->ctx; }
const meta_attr* A(bd_base* db, const char* c, const char* a) { return ora_attr(db->ctx, c, a); }

/* Column `champ` of the current row, "" when there is none. */
const char* val(void* d, int32_t champ)
{
    // The reader is null when no row is being read. That case and a null cell both come out as "",
    // so callers can test the first character without checking the pointer.
    auto cellule = static_cast<rev_etat*>(D(d)->rev.lecteur);
    const char* v = cellule ? rev_get_val(cellule, champ) : "";
    return v ? v : "";
}

/* The schema that receives the objects. */
const ii* schema_rev(void* d) { return D(d)->rev.schema ? D(d)->rev.schema : &D(d)->phys_schema_ii; }

// Tells a live query's row from an extraction file's occurrence. Only sans_fin_ligne depends on
// the difference.
bool live(void* d) { return (D(d)->options & CIBLE_OPT_LIVE) != 0; }

/* An extraction file's long value may begin with a line end. */
const char* sans_fin_ligne(void* d, const char* v)
{
    // A live value is returned untouched. For a file, one leading line end at most is dropped:
    // "\r\nSELECT" gives "SELECT", while "\n\nX" gives "\nX". The result points into v and lives
    // no longer than v does.
    if (live(d)) return v;
    if (v[0] == '\r' && v[1] == '\n') return v + 2;
    if (v[0] == '\n') return v + 1;
    return v;
}

/* The model's writes, of which a null occurrence takes none. */
void ecrire_texte(bd_base* db, const ii& o, const meta_attr* a, const std::string& t)
{
    if (!ii_est_nul(&o)) cible_ecrire_texte(db, o, a, t);
}
void ecrire_entier(bd_base* db, const ii& o, const meta_attr* a, uint32_t n)
{
    if (!ii_est_nul(&o)) cible_ecrire_entier(db, o, a, n);
}
void ecrire_nul(bd_base* db, const ii& o, const meta_attr* a)
{
    if (!ii_est_nul(&o)) cible_ecrire_nul(db, o, a);
}
void lier(bd_base* db, const ii& o, const meta_attr* a, const ii& cible)
{
    if (!ii_est_nul(&o)) cible_lier(db, o, a, cible);
}

// Gives the concept's name from the occurrence itself, which lets one callback serve tablespaces,
// tables, indexes and partitions. A null occurrence or an unknown concept gives "".
const char* nom_concept(bd_base* db, const ii* occ)
{
    const meta_comp* c = ii_est_nul(occ) ? nullptr : ii_to_pmcomp(db, occ->objet);
    return c ? c->nom : "";
}

std::string majuscules(std::string t)
{
    // The cast matters because toupper is undefined for negative values, which a plain char can
    // hold for accented letters.
    for (char& c : t) c = char(std::toupper(static_cast<unsigned char>(c)));
    return t;
}

/* ---- field callbacks: (db, occurrence, value, argument, descriptor) ---- */

int32_t ora_rev_phys_with_unit(bd_base* db, ii* occ, const char* v, uint32_t suivant, void*)
{
    // Stores a size in bytes as a number and a unit. The argument picks the pair of attributes: 0
    // for the initial extent, 1 for the next one. Both attributes must exist under the
    // occurrence's own concept.
    if (!*v || ii_est_nul(occ)) return 1;
    const char* c = nom_concept(db, occ);
    const meta_attr* taille = A(db, c, suivant ? "next_extnt" : "initial_extnt");
    const meta_attr* unite = A(db, c, suivant ? "next_unit" : "initial_unit");
    unsigned long long n = std::strtoull(v, nullptr, 10);
    uint32_t u = 0;
    // The largest unit that divides the size exactly wins, so no byte is lost. 1048576 becomes 1
    // with unit 2, 65536 becomes 64 with unit 1, and 1536 stays 1536 with unit 0. Zero is tested
    // first and takes unit 2, since it would pass both masks anyway.
    if (n == 0) u = 2;
    else if ((n & 0xFFFFF) == 0) n >>= 20, u = 2;
    else if ((n & 0x3FF) == 0) n >>= 10, u = 1;
    ecrire_entier(db, *occ, taille, uint32_t(n));
    ecrire_entier(db, *occ, unite, u);
    return 1;
}

/* "DEFAULT" counts as 0; an empty value as 1. */
uint32_t degre(const char* v, bool* defaut)
{
    while (*v == ' ' || *v == '\t') ++v;
    *defaut = *v == 'D' || *v == 'd';
    // The first letter alone decides, in either case. The caller must look at the flag before
    // using the number, because 0 here only stands for the default.
    if (*defaut) return 0;
    return *v ? uint32_t(std::strtoul(v, nullptr, 10)) : 1;
}

// Handles degree and instances together, although it is attached to the degree field alone. Unlike
// most callbacks here it does not stop on an empty value, which counts as a degree of 1.
int32_t ora_rev_parallelism(bd_base* db, ii* occ, const char* v, uint32_t, void* d)
{
    if (ii_est_nul(occ)) return 1;
    bool table = ora_est(db, occ, "table");
    // Under ORA_ID_7 an index gets none of these attributes; a table still does.
    if (!table && D(d)->dbms_id == ORA_ID_7) return 1;
    const char* c = table ? "table" : "index";
    const meta_attr *deg_def = A(db, c, "degre_defaut"), *inst_def = A(db, c, "instnc_defaut"), *deg = A(db, c, "degre"),
                    *inst = A(db, c, "instances"), *par = A(db, c, "parallelisme");
    // Starts from "parallel, with default degree and instances" and then corrects what the row
    // contradicts. DEFAULT and DEFAULT therefore leave these three writes as they are, with no
    // figure stored.
    ecrire_entier(db, *occ, deg_def, 1);
    ecrire_entier(db, *occ, inst_def, 1);
    ecrire_entier(db, *occ, par, 1);
    bool dd = false, di = false;
    uint32_t nd = degre(v, &dd);
    // The instances have no callback of their own and are read by position: field 14 of the
    // "table" record, field 16 of "index". Adding a field before them in construire means changing
    // these numbers too.
    uint32_t ni = degre(val(d, table ? 14 : 16), &di);
    if (!dd) {
        ecrire_entier(db, *occ, deg_def, 0);
        ecrire_entier(db, *occ, deg, nd);
    }
    if (!di) {
        ecrire_entier(db, *occ, inst_def, 0);
        ecrire_entier(db, *occ, inst, ni);
    }
    // One and one means no parallelism, so the figures just written are taken back. "4" and "1"
    // keep a degree of 4, one instance and the parallel flag at 1. DEFAULT cannot enter here,
    // since degre returns 0 for it.
    if (nd == 1 && ni == 1) {
        ecrire_entier(db, *occ, par, 0);
        ecrire_nul(db, *occ, deg);
        ecrire_nul(db, *occ, inst);
    }
    return 1;
}

// Rebuilds the part of the view's statement that comes after its name. Fields 3 to 5 of the "view"
// record hold the type's owner, the type and the object identifier's text.
int32_t ora_rev_view_txt(bd_base* db, ii* occ, const char* v, uint32_t, void* d)
{
    if (ii_est_nul(occ)) return 1;
    std::string r;
    // A type name marks an object view. Owner HR, type EMP_T and identifier EMPNO give "OF
    // HR.EMP_T WITH OBJECT OID (EMPNO) AS " before the query; without an identifier, DEFAULT
    // replaces the parentheses. ora_after_rev recognises these views by the leading "OF ", so the
    // prefix must not change on one side only.
    if (*val(d, 4)) {
        r = std::string("OF ") + val(d, 3) + "." + val(d, 4) + " WITH OBJECT OID ";
        r += *val(d, 5) ? std::string("(") + val(d, 5) + ") " : std::string("DEFAULT ");
    }
    r += "AS ";
    r += sans_fin_ligne(d, v);
    ecrire_texte(db, *occ, A(db, "table", "regle_select"), r);
    return 1;
}

/* The domain of a type name in the target system of the reverse, made when missing. */
ii domaine_de(cible_descripteur* d, bd_base* db, const std::string& type)
{
    contexte_module* ctx = X(db);
    auto trouver = cible_service<s_trouver>(d, CS_REV_OCC_TROUVER_NOM);
    ii dom{};
    // The search is made under the target system, so a domain of the same name belonging to
    // another system is not the one looked for.
    if (trouver && trouver(d, &d->phys_target_ii, ora_comp(ctx, "domaine"), type.c_str(), &dom)) return dom;
    // A new domain is created under the project, then linked to the target system as well, which
    // is where the search above looks. Name and code both take the type's text as it stands.
    bdut_add_hier(db, &dom, ora_comp(ctx, "domaine"), &d->phys_project_ii);
    lier(db, dom, A(db, "domaine", "le_projet"), d->phys_project_ii);
    lier(db, dom, A(db, "domaine", "le_sgbd"), d->phys_target_ii);
    ecrire_texte(db, dom, A(db, "domaine", "nom"), type);
    ecrire_texte(db, dom, A(db, "domaine", "nom_code"), type);
    ii tb{};
    // The base type is looked for in the same way and made only when missing, so several domains
    // can share one. It must be settled before the link that ends the function.
    if (!trouver || !trouver(d, &d->phys_target_ii, ora_comp(ctx, "type_base"), type.c_str(), &tb)) {
        bdut_add_hier(db, &tb, ora_comp(ctx, "type_base"), &d->phys_project_ii);
        lier(db, tb, A(db, "type_base", "le_projet"), d->phys_project_ii);
        lier(db, tb, A(db, "type_base", "le_sgbd"), d->phys_target_ii);
        ecrire_texte(db, tb, A(db, "type_base", "nom"), type);
        ecrire_texte(db, tb, A(db, "type_base", "nom_code"), type);
    }
    lier(db, dom, A(db, "domaine", "le_type_base"), tb);
    return dom;
}

// Links the column to the type's domain without looking at the one it may already have.
// ora_rev_col_type adds that check, and ora_rev_col_char_used calls this directly because it has
// to replace the domain.
int32_t ora_rev_col_type_aux(bd_base* db, ii* occ, const char* v, uint32_t, void* d)
{
    if (!*v || ii_est_nul(occ)) return 1;
    lier(db, *occ, A(db, "colonne", "le_domaine"), domaine_de(D(d), db, v));
    return 1;
}

int32_t ora_rev_col_type(bd_base* db, ii* occ, const char* v, uint32_t a, void* d)
{
    if (!*v || ii_est_nul(occ)) return 1;
    // A column that already has a domain keeps it; the type read from the catalogue only fills a
    // gap.
    if (!cible_nul(db, occ, A(db, "colonne", "le_domaine"))) return 1;
    return ora_rev_col_type_aux(db, occ, v, a, d);
}

/* Field indexes of the column record: type, precision, scale, character usage and length. */
enum : int32_t { C_TYPE = 4, C_PREC = 6, C_ECHELLE = 7, C_USAGE = 8, C_LONG_CAR = 9 };

// Chooses what the column's length means from its type, which is read from the same row in field
// 4. The type is put in upper case first, so the comparisons do not depend on how it was
// delivered.
int32_t ora_rev_col_len(bd_base* db, ii* occ, const char* v, uint32_t, void* d)
{
    if (!*v || ii_est_nul(occ)) return 1;
    std::string type = majuscules(val(d, C_TYPE));
    // These types take no length in the model, so the figure the catalogue gives for them is
    // dropped. INTERVAL is tested as a prefix because the type's name goes on after it.
    if (type == "DATE" || type == "MLSLABEL" || type.compare(0, 8, "INTERVAL") == 0) return 1;
    if (type != "NUMBER" && type != "FLOAT") {
        ecrire_entier(db, *occ, A(db, "colonne", "longueur"), uint32_t(std::strtoul(v, nullptr, 10)));
        return 1;
    }
    // For numbers the length delivered in v is ignored and the precision takes its place: NUMBER
    // with precision 10 and scale 2 stores length 10 and 2 decimals. With no precision the length
    // is left alone, and a scale of 0 is not stored.
    if (*val(d, C_PREC)) ecrire_entier(db, *occ, A(db, "colonne", "longueur"), uint32_t(std::strtoul(val(d, C_PREC), nullptr, 10)));
    uint32_t e = uint32_t(std::strtoul(val(d, C_ECHELLE), nullptr, 10));
    if (*val(d, C_ECHELLE) && e) ecrire_entier(db, *occ, A(db, "colonne", "nb_decimale"), e);
    return 1;
}

// Acts only on a usage starting with C, a length counted in characters. The model's length cannot
// say so, and the unit goes into the type's name instead.
int32_t ora_rev_col_char_used(bd_base* db, ii* occ, const char* v, uint32_t, void* d)
{
    if (!*v || ii_est_nul(occ) || v[0] != 'C') return 1;
    // VARCHAR2 with a character length of 20 becomes the type "VARCHAR2 (20 CHAR)", which then
    // gets a domain of its own. The text is cut at 160 characters.
    std::string t = std::string(val(d, C_TYPE)) + " (" + val(d, C_LONG_CAR) + " CHAR)";
    t.resize(std::min<size_t>(t.size(), 160));
    // The length is now part of the type's name, so the one stored by ora_rev_col_len is removed.
    // That callback must have run before this one, or it would put the length back.
    ecrire_nul(db, *occ, A(db, "colonne", "longueur"));
    return ora_rev_col_type_aux(db, occ, t.c_str(), 0, d);
}

std::string sans_guillemets(const std::string& t)
{
    // Quotes are removed only when the text opens and closes with the same one, single or double.
    // Anything else, such as SYSDATE, is returned unchanged.
    if (t.size() >= 2 && (t[0] == '\'' || t[0] == '"') && t.back() == t[0]) {
        std::string r;
        for (size_t i = 1; i + 1 < t.size(); ++i) {
            // Inside the quotes a doubled quote counts once: 'it''s' gives it's. The bound in the
            // next test keeps the closing quote from being taken as the second half of a pair.
            r += t[i];
            if (t[i] == t[0] && i + 2 < t.size() && t[i + 1] == t[0]) ++i;
        }
        return r;
    }
    return t;
}

int32_t ora_rev_col_default(bd_base* db, ii* occ, const char* v, uint32_t, void* d)
{
    v = sans_fin_ligne(d, v);
    // Default values are read only when bit 0x4 of the reverse conditions is set. The line end has
    // already been removed, so a value made of nothing else is treated as empty.
    if (!(D(d)->rev.conditions & 0x4) || !*v || ii_est_nul(occ)) return 1;
    std::string t = v;
    while (!t.empty() && std::isspace(static_cast<unsigned char>(t.back()))) t.pop_back();
    // Order matters in these steps. Trailing blanks go first, so that the closing quote is the
    // last character; the quotes go next; the cut at 241 characters comes last, as cutting earlier
    // could lose the closing quote and leave the opening one in the text.
    t = sans_guillemets(t).substr(0, 241);
    ecrire_texte(db, *occ, A(db, "colonne", "val_defaut"), t);
    return 1;
}

// Primary and unique keys arrive through one record, and the type's first letter separates them. P
// is kept in all cases, any other letter only when unique keys are among the kinds asked for.
int32_t ora_rev_comb_pk_uk(bd_base* db, ii* occ, const char* v, uint32_t, void* d)
{
    if (ii_est_nul(occ)) return 1;
    bool primaire = v[0] == 'P';
    if (primaire || (D(d)->rev.genres & cible_bit(CIBLE_CLE_UNIQUE))) {
        cible_service<s_ordonner>(D(d), CS_REV_MEMBRE_ORDONNER)(db, occ, primaire ? 1 : 0);
        return 1;
    }
    // The record has already made the key, so one that was not asked for has to be destroyed. The
    // 0 tells the caller that the occurrence is gone, and nothing may use it afterwards.
    bdut_detruire(db, occ);
    return 0;
}

/* Field of the referenced owner in "fk_cst". */
constexpr int32_t FK_REF_OWNER = 3;

// The value is the referenced table's name. Its owner comes from another field of the row, because
// the table may belong to a different schema. The host's service does the work and its result is
// passed on as it is.
int32_t ora_rev_comb_fk(bd_base*, ii* occ, const char* v, uint32_t, void* d)
{
    if (!*v || ii_est_nul(occ)) return 1;
    return cible_service<s_remplacer>(D(d), CS_REV_CLE_REMPLACER)(D(d), occ, val(d, FK_REF_OWNER), v);
}

/* The column of a name in an occurrence's table. */
bool colonne_de(cible_descripteur* d, bd_base* db, const ii& table, const char* nom, ii* col)
{
    auto trouver = cible_service<s_trouver>(d, CS_REV_OCC_TROUVER_NOM);
    return trouver && trouver(d, &table, ora_comp(X(db), "colonne"), nom, col);
}

/* Fields of "check_cst". */
enum : int32_t { K_TABLE = 0, K_NOM = 1, K_COLONNE = 3 };

// Stores the condition of a check, except when it only repeats a NOT NULL that the column already
// carries.
int32_t ora_rev_check_txt(bd_base* db, ii* occ, const char* v, uint32_t, void* d)
{
    if (ii_est_nul(occ)) return 1;
    std::string t = sans_fin_ligne(d, v);
    // Everything from the first blank on must be exactly " IS NOT NULL", in either case. "EMPNO"
    // IS NOT NULL matches, while A > 0 AND B IS NOT NULL does not, since its first blank comes
    // before the comparison. The constraint must also have a column and a name starting with
    // SYS_C.
    size_t blanc = t.find(' ');
    if (blanc != std::string::npos && strcasecmp(t.c_str() + blanc, " IS NOT NULL") == 0 && *val(d, K_COLONNE)
        && strncasecmp(val(d, K_NOM), "SYS_C", 5) == 0) {
        ii table{}, col{};
        // The check is dropped only if its column is found and already marked as not accepting
        // nulls. Otherwise it falls through and is stored as an ordinary check, so the rule is not
        // lost. Columns must therefore be read before checks.
        if (cible_joindre(db, occ, A(db, "contrainte", "le_table"), &table) && colonne_de(D(d), db, table, val(d, K_COLONNE), &col)
            && cible_entier(db, &col, A(db, "colonne", "null_poss")) == 0) {
            bdut_detruire(db, occ);
            return 0;
        }
    }
    ecrire_texte(db, *occ, A(db, "contrainte", "definition"), t);
    return 1;
}

int32_t ora_rev_check_col(bd_base* db, ii* occ, const char* v, uint32_t, void* d)
{
    // The field gathers the column names of several rows, one to a line. A line end thus means
    // that the check covers more than one column, and it stays attached to its table alone.
    if (!*v || ii_est_nul(occ) || std::strchr(v, '\n')) return 1;
    ii table{}, col{};
    if (cible_joindre(db, occ, A(db, "contrainte", "le_table"), &table) && colonne_de(D(d), db, table, v, &col))
        lier(db, *occ, A(db, "contrainte", "le_colonne"), col);
    return 1;
}

// Makes one member of a key or an index, placed in the receiving schema and linked to its
// combination and its column. Both must already exist.
void membre_creer(cible_descripteur* d, bd_base* db, const ii& comb, const ii& col, uint32_t position)
{
    contexte_module* ctx = X(db);
    ii schema = *schema_rev(d);
    ii m{};
    bdut_add_hier(db, &m, ora_comp(ctx, "comb_coln"), &schema);
    lier(db, m, A(db, "comb_coln", "le_repres_velq"), schema);
    lier(db, m, A(db, "comb_coln", "le_combinaison"), comb);
    lier(db, m, A(db, "comb_coln", "le_colonne"), col);
    // Positions are spaced by ten: the third column gets sequence 30. Every member is created as
    // ascending.
    ecrire_entier(db, m, A(db, "comb_coln", "sequence"), position * 10);
    ecrire_entier(db, m, A(db, "comb_coln", "tri_ascendant"), 1);
}

// Serves two records. With argument 0 ("cst_col") the occurrence is the combination itself; with 1
// ("index_col") it is an index, and the combination is reached through the link that
// ora_rev_index_table made.
int32_t ora_rev_comb_col(bd_base* db, ii* occ, const char* v, uint32_t index, void* d)
{
    if (!*v || ii_est_nul(occ)) return 1;
    ii comb = *occ, table{}, col{};
    if (index && !cible_joindre(db, occ, A(db, "index", "le_combinaison"), &comb)) return 1;
    // The column is searched in the combination's table. If the table or the column is not found,
    // no member is made and the row still counts as handled.
    if (!cible_joindre(db, &comb, A(db, "combinaison", "le_table"), &table) || !colonne_de(D(d), db, table, v, &col)) return 1;
    // The position is field 3 in "index_col" and field 4 in "cst_col", so these numbers follow the
    // order of the fields in construire.
    uint32_t position = uint32_t(std::strtoul(val(d, index ? 3 : 4), nullptr, 10));
    membre_creer(D(d), db, comb, col, position);
    return 1;
}

// Attaches an index to its table. Field 2 gives the table's owner, which may differ from the
// index's owner; if no user results from it, the search is made without a parent.
int32_t ora_rev_index_table(bd_base* db, ii* occ, const char* v, uint32_t, void* d)
{
    if (ii_est_nul(occ)) return 1;
    ii user{}, table{};
    cible_service<s_proprietaire>(D(d), CS_REV_PROPRIETAIRE_CREER)(D(d), &user, val(d, 2));
    auto trouver = cible_service<s_trouver>(D(d), CS_REV_OCC_TROUVER_NOM);
    // An index is kept only when its table is found with the status BD_STATUT_CREE. Otherwise the
    // occurrence is destroyed and 0 returned, so no index is left without a table.
    if (!trouver(D(d), ii_est_nul(&user) ? nullptr : &user, ora_comp(X(db), "table"), v, &table)
        || bd_log_get_statut(db, &table) != BD_STATUT_CREE) {
        bdut_detruire(db, occ);
        return 0;
    }
    ii comb{};
    // The index gets a combination on the table, and its columns are hung there later by
    // ora_rev_comb_col. The "index" record must therefore be handled before "index_col".
    cible_service<s_membre_creer>(D(d), CS_REV_MEMBRE_CREER)(db, &table, &comb);
    lier(db, *occ, A(db, "index", "le_combinaison"), comb);
    return 1;
}

int32_t ora_rev_part_values(bd_base* db, ii* occ, const char* v, uint32_t, void* d)
{
    if (ii_est_nul(occ)) return 1;
    // The cut at 238 leaves room for the two parentheses within 240 characters: 10, 20 is stored
    // as (10, 20). An empty value is stored as ().
    std::string t = std::string(sans_fin_ligne(d, v)).substr(0, 238);
    ecrire_texte(db, *occ, A(db, "part", "valeurs"), "(" + t + ")");
    return 1;
}

// Marks the index columns that also serve to partition it. This concerns global indexes only; for
// the others the row is ignored.
int32_t ora_rev_idx_part_cols(bd_base* db, ii* occ, const char* v, uint32_t, void* d)
{
    if (!*v || ii_est_nul(occ) || !cible_entier(db, occ, A(db, "index", "global"))) return 1;
    ii comb{}, table{}, col{};
    if (!cible_joindre(db, occ, A(db, "index", "le_combinaison"), &comb) || !cible_joindre(db, &comb, A(db, "combinaison", "le_table"), &table)
        || !colonne_de(D(d), db, table, v, &col))
        return 1;
    // The partitioning column is not added to the index. It is looked for among the members
    // already there, and one that is not a member changes nothing, so "index_col" has to come
    // first.
    for (const ii& m : cible_voisins(db, &comb, A(db, "combinaison", "les_comb_coln"))) {
        ii c{};
        if (cible_joindre(db, &m, A(db, "comb_coln", "le_colonne"), &c) && c.objet == col.objet)
            ecrire_entier(db, m, A(db, "comb_coln", "use_in_part"), 1);
    }
    return 1;
}

// Turns the trigger's event text into one of the schema's action categories. The words are
// searched separately, so their order does not matter.
int32_t ora_rev_cat_act(bd_base* db, ii* occ, const char* v, uint32_t, void* d)
{
    if (ii_est_nul(occ)) return 1;
    auto chercher = cible_service<cs_texte_mot_chercher>(D(d), CS_TEXTE_MOT_CHERCHER);
    size_t n = std::strlen(v);
    bool del = chercher(v, n, "DELETE"), upd = chercher(v, n, "UPDATE"), ins = chercher(v, n, "INSERT");
    // The widest combinations are tested first, as a single event would otherwise hide them.
    // "INSERT OR UPDATE" gives 7, "DELETE" alone 3, and all three events 10. With none of the
    // words the result is 0 and the trigger gets no category.
    int32_t cat = del && upd && ins ? 10 : del && upd ? 9 : del && ins ? 8 : del ? 3 : upd && ins ? 7 : upd ? 1 : ins ? 2 : 0;
    if (!cat) return 1;
    const ii* schema = schema_rev(d);
    // The categories are looked up in the receiving schema and the first one with the right number
    // is linked. If the schema has none, the action stays without a category.
    for (const ii& c : cible_voisins(db, schema, A(db, "repres_velq", "les_categ_action")))
        if (int32_t(cible_entier(db, &c, A(db, "categ_action", "categorie"))) == cat) {
            lier(db, *occ, A(db, "action", "le_categ_action"), c);
            break;
        }
    return 1;
}

/* Fields of "trigger". */
enum : int32_t { T_NOM = 1, T_DESCRIPTION = 4, T_QUAND = 5 };

// Joins the description, the condition and the body of the trigger into one definition. It is
// attached to the body field and reads the other parts of the row by position.
int32_t ora_rev_trig_txt(bd_base* db, ii* occ, const char* v, uint32_t, void* d)
{
    if (ii_est_nul(occ)) return 1;
    std::string desc = sans_fin_ligne(d, val(d, T_DESCRIPTION));
    auto chercher = cible_service<cs_texte_mot_chercher>(D(d), CS_TEXTE_MOT_CHERCHER);
    const char* nom = val(d, T_NOM);
    std::string r = desc;
    if (*nom) {
        // The text kept starts after the trigger's name, since the model holds the name apart:
        // "TRG_A BEFORE INSERT ON EMP" becomes "BEFORE INSERT ON EMP". If the name is not found
        // the whole description is kept. The pointer returned is used as a place inside desc,
        // which must stay unchanged until the copy.
        if (const char* p = chercher(desc.c_str(), desc.size(), nom)) {
            p += std::strlen(nom);
            while (*p == ' ' || *p == '\t') ++p;
            r = p;
        }
    }
    // Keeps WHEN from touching the last word of the description. A line end already separates
    // them, so a blank is added only without one.
    if (r.empty() || r.back() != '\n') r += ' ';
    std::string quand = sans_fin_ligne(d, val(d, T_QUAND));
    if (!quand.empty()) r += "WHEN (" + quand + ")";
    r += '\n';
    std::string corps = sans_fin_ligne(d, v);
    size_t pv = corps.find_last_of(';');
    // The last semicolon is removed only if nothing but white space follows it: "BEGIN x; END;"
    // loses the final one and keeps the one inside. A body ending in a comment after its semicolon
    // is left whole.
    if (pv != std::string::npos && corps.find_first_not_of(" \t\r\n", pv + 1) == std::string::npos) corps.resize(pv);
    r += corps;
    ecrire_texte(db, *occ, A(db, "action", "definition"), r.substr(0, 32767));
    return 1;
}

// The value gathers the source lines of the procedure. The service keeps what follows the name in
// field 2, which is the name in the source, whereas field 0 is the name stored in the model.
int32_t ora_rev_proc_txt(bd_base* db, ii* occ, const char* v, uint32_t, void* d)
{
    if (!*v || ii_est_nul(occ)) return 1;
    const meta_attr* a = A(db, "procedure", "definition");
    bd_valeur r{};
    // The value must carry the attribute's own type before the service fills it, because it is
    // written to the model as it stands.
    r.type = a->pmtype;
    cible_service<s_texte_apres>(D(d), CS_REV_TEXTE_APRES_MOT)(D(d), &r, v, val(d, 2));
    bdut_modifier(db, occ, a, &r);
    return 1;
}

/* ---- record callbacks: (db, occurrence, phase, argument, descriptor) ---- */

void annuler(bd_base* db, const ii* occ, const char* c, std::initializer_list<const char*> attrs)
{
    // The attribute names are resolved under concept c, so each list must name attributes of that
    // concept.
    for (const char* a : attrs) ecrire_nul(db, *occ, A(db, c, a));
}

// Bit 0x2 of the reverse conditions keeps the physical parameters. Without it the fields are read
// as usual and then nulled here in phase 1, which has to come after the fields for the nulls to
// last. The table and index callbacks below follow the same rule.
int32_t ora_rev_tablespace(bd_base* db, ii* occ, int32_t phase, uint32_t, void* d)
{
    if (phase != 1 || ii_est_nul(occ) || (D(d)->rev.conditions & 0x2)) return 1;
    annuler(db, occ, "tablespace", {"initial_extnt", "initial_unit", "next_extnt", "next_unit", "minextents", "maxextents", "pctincrease"});
    return 1;
}

int32_t ora_rev_table(bd_base* db, ii* occ, int32_t phase, uint32_t, void* d)
{
    if (phase != 1 || ii_est_nul(occ) || (D(d)->rev.conditions & 0x2)) return 1;
    // The list also covers what ora_rev_parallelism wrote, so a table read without its physical
    // parameters says nothing about parallelism either. The tablespace and the comment are not in
    // the list and stay.
    annuler(db, occ, "table",
            {"initial_extnt", "initial_unit", "next_extnt", "next_unit", "minextents", "maxextents", "pctfree", "pctused",
             "pctincrease", "initrans", "maxtrans", "parallelisme", "degre_defaut", "instnc_defaut", "degre", "instances"});
    return 1;
}

int32_t ora_rev_index(bd_base* db, ii* occ, int32_t phase, uint32_t, void* d)
{
    if (phase != 1 || ii_est_nul(occ) || (D(d)->rev.conditions & 0x2)) return 1;
    // Same list as for a table, less pctused, which the "index" record does not read.
    annuler(db, occ, "index",
            {"initial_extnt", "initial_unit", "next_extnt", "next_unit", "minextents", "maxextents", "pctfree", "pctincrease",
             "initrans", "maxtrans", "parallelisme", "degre_defaut", "instnc_defaut", "degre", "instances"});
    return 1;
}

// Length and decimals are removed from the columns this record finds, whatever the reverse
// conditions. ora_rev_col_len may have stored them when the "column" record was read.
int32_t ora_rev_column_refs(bd_base* db, ii* occ, int32_t phase, uint32_t, void*)
{
    if (phase != 1 || ii_est_nul(occ)) return 1;
    annuler(db, occ, "colonne", {"longueur", "nb_decimale"});
    return 1;
}

/* Partitions are found through their parent: made here, in phase 0, under it. */
int32_t partition(bd_base* db, ii* occ, int32_t phase, void* d, const char* parent)
{
    if (phase != 0) return 1;
    contexte_module* ctx = X(db);
    ii user{}, p{};
    // The owner, the parent's name and the partition's name are fields 0 to 2 of both partition
    // records. They are read by number because those records store none of them through an
    // attribute.
    cible_service<s_proprietaire>(D(d), CS_REV_PROPRIETAIRE_CREER)(D(d), &user, val(d, 0));
    auto trouver = cible_service<s_trouver>(D(d), CS_REV_OCC_TROUVER_NOM);
    // A partition is made only under a parent with the status BD_STATUT_CREE. For any other the
    // function returns 0 before creating anything, so there is nothing to undo.
    if (!trouver(D(d), ii_est_nul(&user) ? nullptr : &user, ora_comp(ctx, parent), val(d, 1), &p)
        || bd_log_get_statut(db, &p) != BD_STATUT_CREE)
        return 0;
    ii schema = *schema_rev(d), part{};
    bdut_add_hier(db, &part, ora_comp(ctx, "part"), &schema);
    lier(db, part, A(db, "part", "le_repres_velq"), schema);
    // The same concept serves both kinds of partition, and the link filled here tells a table's
    // partition from an index's.
    lier(db, part, A(db, "part", std::strcmp(parent, "table") == 0 ? "le_table" : "le_index"), p);
    ecrire_texte(db, part, A(db, "part", "nom"), val(d, 2));
    ecrire_texte(db, part, A(db, "part", "nom_code"), val(d, 2));
    // The alias repeats the partition's name, and is written only when this option bit is set.
    if (D(d)->options & 0x200000) ecrire_texte(db, part, A(db, "part", "alias"), val(d, 2));
    *occ = part;
    return 1;
}
int32_t ora_rev_table_part(bd_base* db, ii* occ, int32_t phase, uint32_t, void* d) { return partition(db, occ, phase, d, "table"); }
int32_t ora_rev_index_part(bd_base* db, ii* occ, int32_t phase, uint32_t, void* d) { return partition(db, occ, phase, d, "index"); }

/* ---- the record table ---- */

const void* S(int32_t slot) { return reinterpret_cast<const void*>(cible_service_offset(slot)); }

// This map has no entry for other texts, so only Y and N are translated. Most maps below end with
// T, which gives 0 to anything but the word named: "NONUNIQUE" gives 0 under UNIQUE.
const rev_correspondance YN[] = {{"Y", 1}, {"N", 0}, {nullptr, 0}};
auto const T = REV_TOUT_TEXTE;
const rev_correspondance REFERENCE[] = {{"REFERENCE", 1}, {T, 0}, {nullptr, 0}};
const rev_correspondance OUI[] = {{"YES", 1}, {T, 0}, {nullptr, 0}};
const rev_correspondance NESTED[] = {{"NESTED", 1}, {T, 0}, {nullptr, 0}};
const rev_correspondance DIFFERABLE[] = {{"DEFERRABLE", 1}, {T, 0}, {nullptr, 0}};
const rev_correspondance DIFFERE[] = {{"DEFERRED", 1}, {T, 0}, {nullptr, 0}};
const rev_correspondance UNIQUE[] = {{"UNIQUE", 1}, {T, 0}, {nullptr, 0}};
const rev_correspondance BITMAP[] = {{"BITMAP", 1}, {T, 0}, {nullptr, 0}};
const rev_correspondance GLOBAL[] = {{"GLOBAL", 1}, {T, 0}, {nullptr, 0}};
const rev_correspondance FONCTION[] = {{"FUNCTION", 1}, {T, 0}, {nullptr, 0}};
// Here the mapped value is a text, passed as the address of a string literal, which lasts as long
// as the program. Rules other than these two have no entry.
const rev_correspondance REGLE[] = {{"CASCADE", reinterpret_cast<uintptr_t>("CASCADE")},
                                   {"SET NULL", reinterpret_cast<uintptr_t>("SET NULL")}, {nullptr, 0}};

/* A comment is read only with reverse option 4 ("Add comments"). */
constexpr uint32_t LONG_ = REV_CHAMP_TEXTE, COMMENTAIRE = 0x40000000u | REV_CHAMP_TEXTE;

struct constructeur : cible_constructeur_rev {
    using cible_constructeur_rev::cible_constructeur_rev;

    // Describes a field stored directly in an attribute, with an optional map to translate its
    // value and extra flags added to the basic one.
    cible_champ_rev a(const char* nom, const char* c, const char* at, uint16_t l = 30, const void* carte = nullptr, uint32_t plus = 0)
    {
        return {nom, carte, {off(c, at)}, l, 1 | plus};
    }
    // Describes a field handed to a callback. The argument is stored beside the offset and reaches
    // the callback as its fourth parameter, which is how one function serves the initial and the
    // next extent.
    static cible_champ_rev cb(const char* nom, const void* f, int16_t arg = 0, uint16_t l = 30, uint32_t plus = 0)
    {
        return {nom, f, {0, arg}, l, REV_CHAMP_RAPPEL | plus};
    }
    // Describes a field that is read but stored nowhere. It still takes up an index, so val can
    // fetch it from a neighbour's callback; removing one shifts every field after it.
    static cible_champ_rev rien(const char* nom, uint16_t l = 30, uint32_t plus = 0) { return {nom, nullptr, {0}, l, plus}; }
};

void construire(contexte_module* ctx, void* const* metas, cible_table_rev& t)
{
    constructeur k{ctx, metas, t};
    t.champs.reserve(24);
    // The modes with TROUVE go with records that complete an object brought by another record, as
    // "column_refs" does for a column or "index_col" for an index. The records that bring objects
    // use CLE or NEUF.
    const uint16_t CLE = REV_ENREG_PAR_CLE, NEUF = REV_ENREG_PAR_CLE | REV_ENREG_NOUVEAU,
                   TROUVE = REV_ENREG_PAR_CLE | REV_ENREG_TROUVER, TROUVE_NEUF = TROUVE | REV_ENREG_NOUVEAU;
    // Only the last two fields need the concept's name. The two extent callbacks find theirs from
    // the occurrence.
    auto phys = [&](const char* c, bool pct_used, bool freelists) {
        std::vector<cible_champ_rev> v = {k.cb("init_extent", cible_fn(ora_rev_phys_with_unit), 0), k.cb("next_extent", cible_fn(ora_rev_phys_with_unit), 1),
                                          k.a("min_extents", c, "minextents"), k.a("max_extents", c, "maxextents")};
        (void)pct_used;
        (void)freelists;
        return v;
    };
    /* 0 */ k.enreg("user", "user", -1, CLE, {k.a("name", "user", "nom")});
    /* 1 */ {
        std::vector<cible_champ_rev> c = {k.a("name", "tablespace", "nom")};
        for (auto& x : phys("tablespace", false, false)) c.push_back(x);
        c.push_back(k.a("pct_increase", "tablespace", "pctincrease"));
        k.enreg("tablespace", "tablespace", CIBLE_TABLESPACE, CLE, c, cible_fn(ora_rev_tablespace));
    }
    /* 2: fields 13 and 14 are the degree and the instances */
    k.enreg("table", "table", CIBLE_TABLE, NEUF,
            {k.a("name", "table", "nom"), k.a("owner", "table", "le_user"), k.cb("init_extent", cible_fn(ora_rev_phys_with_unit), 0),
             k.cb("next_extent", cible_fn(ora_rev_phys_with_unit), 1), k.a("min_extents", "table", "minextents"),
             k.a("max_extents", "table", "maxextents"), k.a("pct_free", "table", "pctfree"), k.a("pct_used", "table", "pctused"),
             k.a("pct_increase", "table", "pctincrease"), k.a("ini_trans", "table", "initrans"), k.a("max_trans", "table", "maxtrans"),
             k.cb("tbsp_name", S(CS_REV_LIEN_NOM_CREER1)), k.a("comments", "table", "notice", 4000, nullptr, COMMENTAIRE),
             k.cb("degree", cible_fn(ora_rev_parallelism)), k.rien("instances")},
            cible_fn(ora_rev_table));
    /* 3: fields 3 to 5 are read by the view text */
    k.enreg("view", "table", CIBLE_VUE, NEUF,
            {k.a("view_name", "table", "nom"), k.a("owner", "table", "le_user"), k.cb("view_text", cible_fn(ora_rev_view_txt), 0, 32000, LONG_),
             k.rien("view_type_owner"), k.rien("view_type"), k.rien("oid_text", 4000, LONG_),
             k.a("comments", "table", "notice", 4000, nullptr, COMMENTAIRE)},
            S(CS_REV_ATTR_DEFAUT));
    /* 4: fields 4 to 9 as ora_rev_col_len and ora_rev_col_char_used read them */
    k.enreg("column", "colonne", -1, CLE,
            {k.a("table_name", "colonne", "le_table"), k.a("name", "colonne", "nom"), k.a("column_id", "colonne", "sequence"),
             k.rien("owner"), k.cb("data_type", cible_fn(ora_rev_col_type), 0, 128), k.cb("col_len", cible_fn(ora_rev_col_len)),
             k.rien("data_prec"), k.rien("data_scale"), k.cb("char_used", cible_fn(ora_rev_col_char_used), 0, 1), k.rien("char_length"),
             k.a("col_null", "colonne", "null_poss", 1, YN), k.cb("data_default", cible_fn(ora_rev_col_default), 0, 4000, LONG_),
             k.a("comments", "colonne", "notice", 4000, nullptr, COMMENTAIRE)});
    /* 5 */ k.enreg("column_refs", "colonne", -1, TROUVE,
                    {k.a("table_name", "colonne", "le_table"), k.a("col_name", "colonne", "nom"), k.rien("owner"),
                     k.a("col_ref_indic", "colonne", "reference", 9, REFERENCE), k.a("col_ref_rowid", "colonne", "avec_rowid", 3, OUI),
                     k.a("col_ref_scope", "colonne", "scope", 3, OUI), k.a("col_ref_scope_tab", "colonne", "nom_objet")},
                    cible_fn(ora_rev_column_refs));
    /* 6 */ k.enreg("column_nest", "colonne", -1, TROUVE,
                    {k.a("table_name", "colonne", "le_table"), k.a("col_name", "colonne", "nom"), k.rien("owner"),
                     k.a("col_nest_indic", "colonne", "nested_table", 6, NESTED), k.a("col_nest_table", "colonne", "nom_stockage")});
    /* 7 */ k.enreg("pk_uk_cst", "combinaison", CIBLE_CLE_PRIMAIRE, CLE,
                    {k.a("table_name", "combinaison", "le_table"), k.a("cst_name", "combinaison", "nom"), k.rien("owner"),
                     k.cb("type", cible_fn(ora_rev_comb_pk_uk), 0, 1), k.a("deferrable", "combinaison", "est_differable", 30, DIFFERABLE),
                     k.a("deferred", "combinaison", "est_differe", 30, DIFFERE)});
    /* 8: field 3 is the referenced owner */
    k.enreg("fk_cst", "combinaison", CIBLE_CLE_ETRANGERE, CLE,
            {k.a("table_name", "combinaison", "le_table"), k.a("cst_name", "combinaison", "nom"), k.rien("owner"), k.rien("ref_owner"),
             k.cb("ref_table_name", cible_fn(ora_rev_comb_fk)),
             /* On the key's own direction, where forward engineering reads the rule. */
             {"del_rule", REGLE, {k.off("combinaison", "le_direction"), k.off("direction", "regle_effacmt")}, 30, 2},
             k.a("deferrable", "combinaison", "est_differable", 30, DIFFERABLE), k.a("deferred", "combinaison", "est_differe", 30, DIFFERE)});
    /* 9: fields 1 and 3 are read by the check text */
    k.enreg("check_cst", "contrainte", CIBLE_CHECK, CLE | REV_ENREG_FUSION,
            {k.a("table_name", "contrainte", "le_table"), k.a("cst_name", "contrainte", "nom"), k.rien("owner"),
             k.cb("col_name", cible_fn(ora_rev_check_col), 0, 30, REV_CHAMP_CONCAT | REV_CHAMP_LIGNES),
             k.cb("search", cible_fn(ora_rev_check_txt), 0, 32000, LONG_),
             k.a("deferrable", "contrainte", "est_differable", 30, DIFFERABLE), k.a("deferred", "contrainte", "est_differe", 30, DIFFERE)},
            S(CS_REV_DOMAINE_COMMENTAIRE));
    /* 10: field 4 is the position */
    k.enreg("cst_col", "combinaison", -1, TROUVE,
            {k.a("table_name", "combinaison", "le_table"), k.a("cst_name", "combinaison", "nom"), k.rien("owner"),
             k.cb("col_name", cible_fn(ora_rev_comb_col), 0), k.rien("pos")});
    /* 11: field 2 is the table's owner; 15 and 16 the degree and the instances */
    k.enreg("index", "index", CIBLE_INDEX, NEUF,
            {k.a("index_name", "index", "nom"), k.a("owner", "index", "le_user"), k.rien("table_owner"),
             k.cb("table_name", cible_fn(ora_rev_index_table)), k.a("idx_unique", "index", "unique", 30, UNIQUE),
             k.a("idx_bitmap", "index", "bitmap", 30, BITMAP), k.cb("init_extent", cible_fn(ora_rev_phys_with_unit), 0),
             k.cb("next_extent", cible_fn(ora_rev_phys_with_unit), 1), k.a("min_extents", "index", "minextents"),
             k.a("max_extents", "index", "maxextents"), k.a("pct_free", "index", "pctfree"), k.a("pct_increase", "index", "pctincrease"),
             k.a("ini_trans", "index", "initrans"), k.a("max_trans", "index", "maxtrans"), k.cb("tbsp_name", S(CS_REV_LIEN_NOM_CREER2)),
             k.cb("degree", cible_fn(ora_rev_parallelism)), k.rien("instances"), k.a("locality", "index", "global", 30, GLOBAL)},
            cible_fn(ora_rev_index));
    /* 12: field 3 is the position */
    k.enreg("index_col", "index", CIBLE_INDEX, TROUVE_NEUF,
            {k.a("index_name", "index", "nom"), k.a("index_owner", "index", "le_user"), k.cb("col_name", cible_fn(ora_rev_comb_col), 1), k.rien("pos")});
    /* 13: fields 0 to 2 are read by the record callback */
    auto partition_champs = [&](bool table) {
        // The first three fields must stay in front and in this order, because partition reads
        // them by number.
        std::vector<cible_champ_rev> c = {k.rien("part_owner"), k.rien(table ? "part_table_name" : "part_index_name"), k.rien("part_name"),
                                          k.a("part_tablespace", "part", "le_tablespace_store"),
                                          table ? k.a("part_seq_table", "part", "sequence_table", 38) : k.a("part_position", "part", "sequence_index", 38),
                                          k.a("part_pct_free", "part", "pctfree", 38)};
        // This field and the free list groups exist for table partitions only. They sit after the
        // three fields read by number, so the difference between the two records does no harm to
        // partition.
        if (table) c.push_back(k.a("part_pct_used", "part", "pctused", 38));
        for (auto x : {k.a("part_ini_trans", "part", "initrans", 38), k.a("part_max_trans", "part", "maxtrans", 38),
                       k.cb("part_initial_ext", cible_fn(ora_rev_phys_with_unit), 0, 38), k.cb("part_next_extent", cible_fn(ora_rev_phys_with_unit), 1, 38),
                       k.a("part_min_extent", "part", "minextents", 38), k.a("part_max_extent", "part", "maxextents", 38),
                       k.a("part_pct_increase", "part", "pctincrease", 38), k.a("part_freelists", "part", "freelists", 38)})
            c.push_back(x);
        if (table) c.push_back(k.a("part_freelist_grp", "part", "freelist_grp", 38));
        c.push_back(k.cb("part_value", cible_fn(ora_rev_part_values), 0, 32000, LONG_));
        return c;
    };
    // No key mode is given here or in "index_partition": the occurrence does not come from a
    // search by key but from the record callback, which makes it in phase 0. The remaining fields
    // are then stored on it.
    k.enreg("table_partition", "part", -1, 0, partition_champs(true), cible_fn(ora_rev_table_part));
    /* 14: the column found, then linked to the table it partitions (named again by the row) */
    k.enreg("table_part_cols", "colonne", -1, TROUVE,
            {k.a("part_col_tab_name", "colonne", "le_table"), k.a("part_col_col_name", "colonne", "nom"),
             k.a("part_col_tab_part", "colonne", "le_tab_part"), k.rien("part_col_owner"), k.rien("part_col_tab_own"),
             k.a("part_col_col_pos", "colonne", "sequence_part", 38)});
    /* 15 */ k.enreg("index_partition", "part", -1, 0, partition_champs(false), cible_fn(ora_rev_index_part));
    /* 16 */ k.enreg("index_part_cols", "index", -1, TROUVE_NEUF,
                     {k.a("part_col_idx_name", "index", "nom"), k.a("part_col_idx_owner", "index", "le_user"),
                      k.cb("part_col_col_name", cible_fn(ora_rev_idx_part_cols))});
    /* 17: fields 1, 4 and 5 are read by the trigger text */
    k.enreg("trigger", "action", CIBLE_TRIGGER, CLE,
            {k.a("table_name", "action", "le_table"), k.a("trig_name", "action", "nom"), k.rien("owner"), k.cb("event", cible_fn(ora_rev_cat_act), 0, 100),
             k.rien("description", 4000, LONG_), k.rien("when_clause", 4000, LONG_), k.cb("trig_body", cible_fn(ora_rev_trig_txt), 0, 32000, LONG_)},
            S(CS_REV_TRIGGER_ANALYSER));
    /* 18: field 2 is the name the text starts after */
    k.enreg("procedure", "procedure", CIBLE_PROCEDURE, NEUF | REV_ENREG_FUSION,
            {k.a("qor_proc_name", "procedure", "nom", 50), k.a("owner", "procedure", "le_user"), k.rien("proc_name"),
             k.a("is_fn", "procedure", "est_fonction", 30, FONCTION),
             k.cb("text", cible_fn(ora_rev_proc_txt), 0, 4000, REV_CHAMP_RAPPEL | REV_CHAMP_CONCAT | REV_CHAMP_LIGNES | LONG_)});
    /* 19 */ k.enreg("sequence", "sequence", CIBLE_SEQUENCE, NEUF,
                     {k.a("name", "sequence", "nom"), k.a("owner", "sequence", "le_user"), k.a("min_value", "sequence", "minvalue"),
                      k.a("max_value", "sequence", "maxvalue"), k.a("increment", "sequence", "increment"),
                      k.a("cycle", "sequence", "cycle", 1, YN), k.a("order", "sequence", "order", 1, YN), k.a("cache", "sequence", "cache")});
}

}  // namespace

// Puts the column list in front of each object view's text. This waits for the end of the reverse
// because the views are read before their columns.
void ora_after_rev(cible_descripteur* d)
{
    bd_base* db = d->phys_db;
    const meta_attr* regle = A(db, "table", "regle_select");
    for (const ii& t : cible_voisins(db, &d->phys_schema_ii, A(db, "repres_velq", "les_table"))) {
        // Occurrences with status 45 are passed over, as are tables that are not views.
        if (bd_log_get_statut(db, &t) == 45 || !cible_entier(db, &t, A(db, "table", "est_vue"))) continue;
        std::string r = cible_texte(db, &t, regle);
        // Only the texts that ora_rev_view_txt began with "OF " are concerned. Once rewritten, a
        // text begins with a parenthesis, so a second pass leaves it alone.
        if (strncasecmp(r.c_str(), "OF ", 3) != 0) continue;
        std::vector<std::pair<uint32_t, std::string>> cols;
        for (const ii& c : cible_voisins(db, &t, A(db, "table", "les_colonne")))
            cols.push_back({cible_entier(db, &c, A(db, "colonne", "sequence")), cible_texte(db, &c, A(db, "colonne", "nom"))});
        // The pairs sort by sequence first and by name for equal sequences, so the list does not
        // depend on the order in which the model returns the columns.
        std::sort(cols.begin(), cols.end());
        std::string noms;
        for (const auto& [s, n] : cols) noms += (noms.empty() ? "" : ", ") + n;
        // Columns A and B turn "OF HR.EMP_T ..." into "(A, B) OF HR.EMP_T ...".
        ecrire_texte(db, t, regle, "(" + noms + ") " + r);
    }
}


void ora_rev_remplir(cible_descripteur* d, contexte_module* ctx, void* const* metas)
{
    // The table is static, so it outlives this call and is shared by all descriptors. The host
    // receives it by reference along with construire, the function that fills it.
    static std::unique_ptr<cible_table_rev> t;
    cible_rev_remplir(d, ctx, metas, t, construire);
    // Without this hook the object views would keep a text with no column list.
    d->after_rev = ora_after_rev;
}
