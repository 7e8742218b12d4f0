/*
** targets/ora/ora_fonctions.cpp  --  what the Oracle templates call: conditions and named functions
**
** The template file asks the library for the kind word of a stored
** program (a package is kept in the model as a procedure whose coded name
** carries a "_PACKAGE" or "_PACKAGE_BODY" suffix), where a partition stands
** among its parent's, a default quoted when its type reads characters, and
** comments ready to go between the quotes of a COMMENT ON statement.
**
** Interface (ora_int.h):  ora_get_cond, the template functions of word 11
*/
#include "targets/ora/ora_int.h"

#include "platform/base/str_dyn.h"
#include "platform/base/vec.h"

#include <cctype>
#include <cstring>
#include <strings.h>

namespace {

constexpr int32_t LANGUE_FR = 18002;

// Empty text is skipped, so str_dyn_catn is not called with a zero length.
void ajouter(str_dyn s, contexte_module* ctx, const std::string& t)
{
    if (!t.empty()) str_dyn_catn(ctx, s, t.data(), t.size());
}

// The match ignores case and needs at least one character before the suffix: "_PACKAGE" alone does
// not match, so a caller that cuts the suffix off keeps a non-empty name.
bool finit_par(const std::string& t, const char* fin)
{
    size_t n = std::strlen(fin);
    return t.size() > n && strcasecmp(t.c_str() + t.size() - n, fin) == 0;
}

std::string minuscules(std::string t)
{
    // The cast keeps accented bytes from reaching tolower as negative values, for which its
    // behaviour is undefined.
    for (char& c : t) c = char(std::tolower(static_cast<unsigned char>(c)));
    return t;
}

/* Begins with a quote whose last occurrence is the last character. */
bool deja_cite(const std::string& t)
{
    if (t.empty() || (t[0] != '\'' && t[0] != '"')) return false;
    // The size test refuses a lone quote, which is both first and last. Quotes inside are not
    // examined: 'a'b' counts as quoted just as 'a''b' does.
    return t.size() > 1 && t.rfind(t[0]) == t.size() - 1;
}

void citer(str_dyn s, contexte_module* ctx, const std::string& t) { str_enquote_sd(ctx, s, t.c_str(), '\''); }

/* A comment as the inside of an Oracle literal: quotes doubled, each line end preceded by `avant`. */
int32_t commentaire(str_dyn s, bd_base* db, ii* occ, const char* avant)
{
    contexte_module* ctx = db->ctx;
    // Anything that is not a table is read as a column. A null notice adds no text but still
    // returns 1.
    const meta_attr* a = ora_est(db, occ, "table") ? ora_attr(ctx, "table", "notice") : ora_attr(ctx, "colonne", "notice");
    if (cible_nul(db, occ, a)) return 1;
    std::string t = cible_texte(db, occ, a), r;
    for (size_t i = 0; i < t.size(); ++i) {
        char c = t[i];
        if (c == '\'') {
            r += "''";
        } else if (c == '\r' && i + 1 < t.size() && t[i + 1] == '\n') {
            // The pair is consumed together: without the ++i the LF would be seen on the next turn
            // and get a second `avant`. With a backslash as `avant`, it's CR LF ok becomes it''s,
            // backslash, CR LF, ok. A CR with no LF behind it is copied unchanged.
            r += avant;
            r += "\r\n";
            ++i;
        } else if (c == '\n') {
            r += avant;
            r += '\n';
        } else {
            r += c;
        }
    }
    ajouter(s, ctx, r);
    return 1;
}

}  // namespace

// The case numbers are the contract with the callers: renumbering one changes which test a
// condition runs. An unknown number answers 0.
int32_t ora_get_cond(int32_t indice, bd_base* db, ii* occ, void* user)
{
    ora_descripteur* o = ora_de(user);
    cible_descripteur* d = &o->d;
    switch (indice) {
    case 0: return (d->gen_flags & cible_bit(CIBLE_CLE_PRIMAIRE)) != 0;
    case 1: return (d->gen_flags & cible_bit(CIBLE_CLE_UNIQUE)) != 0;
    case 2: return (d->gen_flags & cible_bit(CIBLE_CLE_ETRANGERE)) != 0;
    case 3: return (d->gen_flags & cible_bit(CIBLE_CHECK)) != 0;
    case 4: return (d->gen_flags & cible_bit(CIBLE_INDEX)) != 0;
    // False only for a temporary column while the temporary-columns option is off.
    case 5:
        return (d->options & CIBLE_OPT_COLONNES_TEMP) || cible_entier(db, occ, ora_attr(db->ctx, "colonne", "est_temporaire")) == 0;
    case 6: return (d->options & CIBLE_OPT_DEFAUTS) != 0;
    case 7: return (d->options & CIBLE_OPT_PHYSIQUE) != 0;
    case 8: return (d->options & CIBLE_OPT_MINUSCULES) != 0;
    case 9: return (d->options & CIBLE_OPT_ENTETES) != 0;
    case 10: return o->gen_parallel;
    case 11: return o->gen_comments;
    // Without index generation the answer is 0; with indexes but neither primary nor unique keys
    // it is 1. When keys are generated too, the index passes only if its combination is found and
    // has a non-zero category, so category 0 is left out in that case.
    case 12: {
        if (!(d->gen_flags & cible_bit(CIBLE_INDEX))) return 0;
        if (!(d->gen_flags & (cible_bit(CIBLE_CLE_PRIMAIRE) | cible_bit(CIBLE_CLE_UNIQUE)))) return 1;
        ii k{};
        contexte_module* ctx = db->ctx;
        return cible_joindre(db, occ, ora_attr(ctx, "index", "le_combinaison"), &k)
            && cible_entier(db, &k, ora_attr(ctx, "combinaison", "categorie")) != 0;
    }
    // The ids grow with the version: 23 for Oracle 7 fails, 52 to 88 pass.
    case 13: return d->dbms_id >= ORA_ID_8;
    case 14: {
        if (!o->recreate_tables || !d->delta_current) return 0;
        uint32_t mot = 0;
        // Reads the seventh 32-bit word, at byte 24, of the current delta record; memcpy avoids
        // any assumption on its type or alignment. Only bit 0 is tested.
        std::memcpy(&mot, static_cast<const char*>(d->delta_current) + 6 * sizeof(uint32_t), sizeof mot);
        return (mot & 1) != 0;
    }
    case 15: return o->synchro_tab_comment;
    case 16: return o->synchro_col_comment;
    case 17: return o->synchro_tab_phys_attr;
    default: return 0;
    }
}

// The argument picks the result: zero writes the kind word, any other number writes the coded name
// without its package suffix. PAY_PACKAGE_BODY gives "PACKAGE BODY" or "PAY".
int32_t ora_get_proc_type_name(str_dyn s, bd_base* db, ii* occ, bd_valeur* v, const char* p, void* user)
{
    contexte_module* ctx = db->ctx;
    const meta_attr* nc = ora_attr(ctx, "procedure", "nom_code");
    std::string nom = cible_nul(db, occ, nc) ? "????" : cible_texte(db, occ, nc).substr(0, 241);
    std::string mot;
    if (finit_par(nom, "_PACKAGE")) {
        // 8 here and 13 below are the lengths of the two suffixes and must change with them.
        nom.resize(nom.size() - 8);
        mot = "PACKAGE";
    } else if (finit_par(nom, "_PACKAGE_BODY")) {
        nom.resize(nom.size() - 13);
        mot = "PACKAGE BODY";
    }
    std::string arg = cible_texte_valeur(ctx, v, p);
    // atol gives 0 for empty or non-numeric text, so such an argument also asks for the kind word.
    if (std::atol(arg.c_str()) == 0) {
        if (mot.empty())
            mot = cible_entier(db, occ, ora_attr(ctx, "procedure", "est_fonction")) ? "FUNCTION" : "PROCEDURE";
        // The lower-case option acts on the kind word only; the name below keeps its case.
        ajouter(s, ctx, (ora_de(user)->d.options & CIBLE_OPT_MINUSCULES) ? minuscules(mot) : mot);
        return 1;
    }
    ajouter(s, ctx, nom);
    return 1;
}

// Every language id other than LANGUE_FR writes "EN".
int32_t ora_get_language(str_dyn s, bd_base* db, ii*, bd_valeur*, const char*, void* user)
{
    ajouter(s, db->ctx, ora_de(user)->d.appl_lang == LANGUE_FR ? "FR" : "EN");
    return 1;
}

// Writes one digit: 0 or 1 under a table, 2 or 3 under an index, the odd value meaning the last
// partition. With table sequences 1, 2, 3, the second writes 0 and the third 1. With neither
// parent, nothing is written.
int32_t ora_get_partition_info(str_dyn s, bd_base* db, ii* occ, bd_valeur*, const char*, void*)
{
    contexte_module* ctx = db->ctx;
    ii parent{};
    bool table = cible_joindre(db, occ, ora_attr(ctx, "part", "le_table"), &parent);
    if (!table && !cible_joindre(db, occ, ora_attr(ctx, "part", "le_index"), &parent)) return 1;
    const meta_attr* seq = ora_attr(ctx, "part", table ? "sequence_table" : "sequence_index");
    uint32_t moi = cible_entier(db, occ, seq);
    // Presumed last until a sibling has a strictly greater sequence; two partitions sharing the
    // highest one both count as last.
    bool dernier = true;
    for (const ii& x : cible_voisins(db, &parent, ora_attr(ctx, table ? "table" : "index", "les_part")))
        if (x.objet != occ->objet && cible_entier(db, &x, seq) > moi) dernier = false;
    ajouter(s, ctx, std::to_string((table ? 0 : 2) + (dernier ? 1 : 0)));
    return 1;
}

// The cast is unchecked: this service slot must hold a function with exactly the templ_fonction
// signature.
int32_t ora_get_type(str_dyn s, bd_base* db, ii* occ, bd_valeur* v, const char* p, void* user)
{
    return reinterpret_cast<templ_fonction>(ora_de(user)->d.services[CS_TEMPL_TYPE_LONGUEUR])(s, db, occ, v, p, user);
}

// Quotes a default when the base type, reached through the domain, holds characters and the value
// is neither quoted already nor a known function.
int32_t ora_quote_val(str_dyn s, bd_base* db, ii* occ, bd_valeur* v, const char* p, void* user)
{
    contexte_module* ctx = db->ctx;
    // A null or typeless value, or no value and no text at all, writes nothing, not even empty
    // quotes.
    if (v && ((v->flags & BD_VAL_NUL) || !v->type)) return 1;
    if (!v && !p) return 1;
    std::string val = cible_texte_valeur(ctx, v, p);
    ii dom{}, type{};
    if (ora_est(db, occ, "domaine")) dom = *occ;
    else cible_joindre(db, occ, ora_attr(ctx, "colonne", "le_domaine"), &dom);
    // This also catches a column whose domain join above left dom null. Without a known type the
    // value goes out unquoted.
    if (ii_est_nul(&dom) || !cible_joindre(db, &dom, ora_attr(ctx, "domaine", "le_type_base"), &type)) {
        ajouter(s, ctx, val);
        return 1;
    }
    std::string nom = cible_texte(db, &type, ora_attr(ctx, "type_base", "nom_code"));
    const cible_descripteur* d = &ora_de(user)->d;
    const cible_type_donnee* trouve = cible_type_chercher(d, nom.c_str());
    if (!trouve) {
        // For a type missing from the target's table the name decides: VARCHAR2 contains CHAR and
        // is quoted, NUMBER is not, and NCHAR is excluded by name.
        std::string u = nom;
        for (char& c : u) c = char(std::toupper(static_cast<unsigned char>(c)));
        if (u.find("CHAR") != std::string::npos && u != "NCHAR" && !deja_cite(val)) citer(s, ctx, val);
        else ajouter(s, ctx, val);
        return 1;
    }
    if ((trouve->flags & CIBLE_TYPE_CARACTERES) && strcasecmp(val.c_str(), "(USER)") != 0
        && strcasecmp(val.c_str(), "(SYSDATE)") != 0) {
        // Keeps the text up to and including the first parenthesis, so SUBSTR(x,1,2) is compared
        // as "SUBSTR(": a listed function that takes arguments must carry its parenthesis. Without
        // one, the first 32 characters are compared whole.
        std::string debut = val.substr(0, 32);
        size_t par = debut.find('(');
        if (par != std::string::npos) debut.resize(par + 1);
        bool fonction = false;
        for (int32_t i = 0; i < d->nb_sql_functions && !fonction; ++i) fonction = strcasecmp(d->sql_functions[i], debut.c_str()) == 0;
        if (!fonction && !deja_cite(val)) {
            citer(s, ctx, val);
            return 1;
        }
    }
    ajouter(s, ctx, val);
    return 1;
}

// Writes "Y" for a column absent from new_columns while tables are being recreated, and nothing
// otherwise. The return value is 1 either way, so only the text carries the answer.
int32_t ora_check_migr_col(str_dyn s, bd_base* db, ii* occ, bd_valeur*, const char*, void* user)
{
    ora_descripteur* o = ora_de(user);
    if (!o->recreate_tables || !o->new_columns || !ora_est(db, occ, "colonne")) return 1;
    // Occurrences are matched by their objet field alone, in a linear scan.
    uint32_t n = vec_get_nb(db->ctx, o->new_columns);
    for (uint32_t i = 0; i < n; ++i)
        if (static_cast<const ii*>(vec_get_ptr(db->ctx, o->new_columns, i))->objet == occ->objet) return 1;
    ajouter(s, db->ctx, "Y");
    return 1;
}

int32_t ora_get_comment(str_dyn s, bd_base* db, ii* occ, bd_valeur*, const char*, void*)
{
    return commentaire(s, db, occ, "\\");
}

int32_t ora_get_comment_without_backslash(str_dyn s, bd_base* db, ii* occ, bd_valeur*, const char*, void*)
{
    return commentaire(s, db, occ, " ");
}
