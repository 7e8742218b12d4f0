/*
** targets/syb/syb_fonctions.cpp  --  what the Sybase templates call: named functions, conditions, kind words
**
** Templates reach the library three ways: named functions that append a
** text (names read back from a catalogue, trigger events, a column's type
** or user type), numbered conditions, and the options the library's wizard
** pages keep in its words.
**
** Interface (syb_int.h):  syb_get_cond, the template functions of word 11
*/
#include "targets/syb/syb_int.h"

#include "platform/base/str.h"
#include "platform/base/str_fmt.h"
#include "platform/base/sys_str.h"
#include "platform/base/vec.h"

#include <cctype>
#include <cstring>
#include <strings.h>

namespace {

// Turns one model occurrence, or one value read back, into the short text or yes/no answer that a
// template asked for. The text functions append to the caller's buffer, and apart from the host's
// type text, whose result is passed through, they return 1 even when nothing was added, so an
// absent text shows only as an unchanged buffer. Options, language and attribute lookups come from
// the descriptor handed in as user. The device counter is the one piece of that state changed
// here, so the order of calls matters for it alone.
enum : uint32_t { LISTE_CREER = 21693, LISTE_DETRUIRE = 21694 };
constexpr int32_t LANGUE_FR = 18002, LANGUE_EN = 17742;

void ajouter(str_dyn s, contexte_module* ctx, const std::string& t)
{
    if (!t.empty()) str_dyn_catn(ctx, s, t.data(), t.size());
}

// A concept that was not looked up (null c) or an empty occurrence gives false, so callers fall
// into their "other" branch.
bool est(bd_base* db, const ii* occ, const meta_comp* c) { return c && !ii_est_nul(occ) && ii_to_pmcomp(db, occ->objet) == c; }

/* The text after the first "." and the blanks that follow it; the whole text without a ".". */
std::string apres_point(const std::string& t)
{
    // Only the first point counts: "dbo. t1" gives "t1", "a.b.c" gives "b.c", and "a." gives an
    // empty text.
    size_t p = t.find('.');
    if (p == std::string::npos) return t;
    ++p;
    while (p < t.size() && (t[p] == ' ' || t[p] == '\t')) ++p;
    return t.substr(p);
}

/* The print statement text of an object (lists 21693 and 21694). */
int32_t texte_impression(str_dyn s, bd_base* db, ii* occ, void* user, uint32_t liste)
{
    syb_descripteur* sd = syb_de(user);
    // Without the print option nothing is appended and the call still succeeds.
    if (!(sd->sql_options & SYB_PRINT)) return 1;
    const syb_meta& m = sd->m;
    const meta_comp* c = ii_est_nul(occ) ? nullptr : ii_to_pmcomp(db, occ->objet);
    // The entry number serves both the create and the drop list, so the two must keep their texts
    // in the same order. It stays -1 for a concept that has no print text.
    int32_t entree = -1;
    const meta_attr* nom = nullptr;
    if (c == m.database) entree = 0, nom = m.nom_code_database;
    else if (c == m.table) entree = cible_entier(db, occ, m.table_est_vue) ? 7 : 1, nom = m.nom_code_table;
    else if (c == m.index) entree = 2, nom = m.index_nom_code;
    else if (c == m.rule) entree = 3, nom = m.nom_code_rule;
    else if (c == m.defaut) entree = 4, nom = m.nom_code_defaut;
    else if (c == m.procedure) entree = 5, nom = m.nom_code_procedure;
    else if (c == m.action) entree = 6, nom = m.nom_code_action;
    if (entree < 0) return 1;
    std::string n = cible_nul(db, occ, nom) ? "????" : cible_texte(db, occ, nom);
    char f[256] = "";
    // The list's text marks its arguments with "^"; the loop below turns "^1" into "%1" before
    // formatting and leaves a "^" not followed by a digit as it is.
    sys_get_str_ind2(db->ctx, sd->d.lib_handle, f, sizeof f, liste, uint32_t(entree));
    /* The name is a text: its placeholder is read as one. */
    for (char* p = f; *p; ++p)
        if (p[0] == '^' && p[1] >= '0' && p[1] <= '9') p[0] = '%';
    ajouter(s, db->ctx, str_fmt_texte(db->ctx, f, n.c_str()));
    return 1;
}

}  // namespace

int32_t syb_get_cond(int32_t indice, bd_base* db, ii* occ, void* user)
{
    syb_descripteur* sd = syb_de(user);
    cible_descripteur* d = &sd->d;
    const syb_meta& m = sd->m;
    switch (indice) {
    case 0: return (d->gen_flags & cible_bit(CIBLE_CLE_PRIMAIRE)) != 0;
    case 1: return (d->gen_flags & cible_bit(CIBLE_CLE_UNIQUE)) != 0;
    case 2: return (d->gen_flags & cible_bit(CIBLE_CLE_ETRANGERE)) != 0;
    case 3: return (d->gen_flags & cible_bit(CIBLE_CHECK)) != 0;
    case 4: return (d->gen_flags & cible_bit(CIBLE_INDEX)) != 0;
    // True for an ordinary column; a temporary one passes only when the option includes temporary
    // columns.
    case 5: return (d->options & CIBLE_OPT_COLONNES_TEMP) || cible_entier(db, occ, m.colonne_est_temporaire) == 0;
    case 6: return (d->options & CIBLE_OPT_MINUSCULES) != 0;
    case 7: return d->appl_lang == LANGUE_EN;
    case 8: {
        // The index kind must be generated at all. Then, if key indexes are left out, the linked
        // combinaison decides: category 0, the one the syskeys generator takes for primary keys,
        // gives 0.
        if (!(d->gen_flags & cible_bit(CIBLE_INDEX))) return 0;
        if (!(d->options2 & CIBLE_OPT2_SANS_INDEX_CLE)) return 1;
        ii k{};
        return cible_joindre(db, occ, m.index_le_combinaison, &k) && cible_entier(db, &k, m.combinaison_categorie) != 0;
    }
    case 9: {
        /* The entry's library flags: bit 0, its table is rebuilt through a temporary table. */
        auto e = static_cast<const cible_delta*>(d->delta_current);
        // The current entry may be null, so it is tested before its flags are read.
        return sd->recreer_tables && e && (e->flags & 1);
    }
    // Passes from SYB_ID_115 (53) upward; SYB_ID_11 (45) and the lower ids fail.
    case 10: return d->dbms_id > 52;
    case 11: return sd->synchro != 0;
    // An unknown condition number counts as true.
    default: return 1;
    }
}

int32_t syb_device_number(str_dyn s, bd_base* db, ii*, bd_valeur*, const char*, void* user)
{
    syb_descripteur* sd = syb_de(user);
    // Incremented before it is written, so a count of 0 gives "1". Each call uses up a number,
    // even when repeated for the same device.
    ajouter(s, db->ctx, std::to_string(++sd->device_count));
    return 1;
}

int32_t fn_verif_ii_dom_cons(str_dyn s, bd_base* db, ii* occ, bd_valeur*, const char*, void* user)
{
    ajouter(s, db->ctx, est(db, occ, syb_de(user)->m.contrainte) ? "CONS" : "DOM");
    return 1;
}

int32_t fn_verif_ii_col_dom(str_dyn s, bd_base* db, ii* occ, bd_valeur*, const char*, void* user)
{
    ajouter(s, db->ctx, est(db, occ, syb_de(user)->m.colonne) ? "COL" : "DOM");
    return 1;
}

// With the name "r1.city", a column "City" gives "r1" because case is ignored, while a column
// "zip" keeps "r1.city" whole. When no column name is found, the name is cut at its point anyway.
int32_t syb_col_rule_name(str_dyn s, bd_base* db, ii* occ, bd_valeur*, const char*, void* user)
{
    const syb_meta& m = syb_de(user)->m;
    std::string nom = cible_texte(db, occ, m.contrainte_nom_code);
    size_t p = nom.find('.');
    ii col{};
    std::string colonne = cible_joindre(db, occ, m.contrainte_le_colonne, &col) ? cible_texte(db, &col, m.colonne_nom_code) : "";
    /* A name read back as rule, point, column names the rule by its first part. */
    if (p != std::string::npos && (colonne.empty() || strcasecmp(apres_point(nom).c_str(), colonne.c_str()) == 0))
        nom.resize(p);
    ajouter(s, db->ctx, nom);
    return 1;
}

int32_t syb_fk_name(str_dyn s, bd_base* db, ii*, bd_valeur* v, const char* p, void*)
{
    std::string t = cible_texte_valeur(db->ctx, v, p);
    // Keeps what precedes the first point, "fk1.orders" giving "fk1"; without a point, find
    // returns npos and substr keeps the whole text.
    ajouter(s, db->ctx, t.substr(0, t.find('.')));
    return 1;
}

int32_t syb_index_name(str_dyn s, bd_base* db, ii*, bd_valeur* v, const char* p, void*)
{
    ajouter(s, db->ctx, apres_point(cible_texte_valeur(db->ctx, v, p)));
    return 1;
}

int32_t syb_default_name(str_dyn s, bd_base* db, ii* occ, bd_valeur* v, const char* p, void* user)
{
    return syb_index_name(s, db, occ, v, p, user);
}

int32_t syb_rule_name(str_dyn s, bd_base* db, ii* occ, bd_valeur* v, const char* p, void* user)
{
    return syb_index_name(s, db, occ, v, p, user);
}

// Events come out in the fixed order INSERT, UPDATE, DELETE, whatever their order in the source
// text.
int32_t syb_act_cat(str_dyn s, bd_base* db, ii*, bd_valeur* v, const char* p, void* user)
{
    contexte_module* ctx = db->ctx;
    if (v && ((v->flags & BD_VAL_NUL) || !v->type)) {
        ajouter(s, ctx, "????");
        return 1;
    }
    // A null v alone is no failure: the text is then taken from p.
    if (!v && !p) {
        ajouter(s, ctx, "????");
        return 1;
    }
    std::string t = cible_texte_valeur(ctx, v, p);
    auto chercher = cible_service<cs_texte_mot_chercher>(syb_de(user) ? &syb_de(user)->d : nullptr, CS_TEXTE_MOT_CHERCHER);
    for (const char* mot : {"INSERT", "UPDATE", "DELETE"}) {
        if (!chercher(t.c_str(), t.size(), mot)) continue;
        // The separator depends on the whole buffer's length, so text already there before the
        // call also brings a ", ".
        if (str_dyn_get_longueur(ctx, s)) str_dyn_cat(ctx, s, ", ");
        str_dyn_cat(ctx, s, mot);
    }
    return 1;
}

int32_t syb_get_dom_name(str_dyn s, bd_base* db, ii* occ, bd_valeur* v, const char* p, void* user)
{
    syb_descripteur* sd = syb_de(user);
    const syb_meta& m = sd->m;
    ii dom{}, tb{};
    bool a_domaine = cible_joindre(db, occ, m.colonne_le_domaine, &dom);
    // Hands the same arguments to the host's own type function, for columns that must show a base
    // type rather than a user type.
    auto type_hote = [&] {
        return reinterpret_cast<templ_fonction>(sd->d.services[CS_TEMPL_TYPE_LONGUEUR])(s, db, occ, v, p, user);
    };
    if (!a_domaine) return type_hote();
    if (sd->sql_options & SYB_TOUS_TYPES_USER) {
        bool a_type = cible_joindre(db, &dom, m.domaine_le_type_base, &tb);
        // With either name missing, nothing is written and the host's type is not used instead.
        if (cible_nul(db, &dom, m.domaine_nom_code) || !a_type || cible_nul(db, &tb, m.type_base_nom_code)) return 1;
        std::string nd = cible_texte(db, &dom, m.domaine_nom_code), nt = cible_texte(db, &tb, m.type_base_nom_code);
        // A domain named like its base type is no separate type: "int" over "int" gives the host's
        // text, while "T_NAME" over "varchar" gives the identifier built from "T_NAME".
        if (nd == nt) return type_hote();
        ajouter(s, db->ctx, cible_identifiant(&sd->d, nd.c_str()));
        return 1;
    }
    /* A user data type is a domain whose user-type mark is set. */
    if (!cible_nul(db, &dom, m.domaine_s_user_type)) {
        // Only the mark's presence is tested, not its value. A marked domain without a name writes
        // nothing.
        if (!cible_nul(db, &dom, m.domaine_nom_code))
            ajouter(s, db->ctx, cible_identifiant(&sd->d, cible_texte(db, &dom, m.domaine_nom_code).c_str()));
        return 1;
    }
    return type_hote();
}

int32_t fn_prt_option_cr(str_dyn s, bd_base* db, ii* occ, bd_valeur*, const char*, void* user)
{
    return texte_impression(s, db, occ, user, LISTE_CREER);
}

int32_t fn_prt_option_dr(str_dyn s, bd_base* db, ii* occ, bd_valeur*, const char*, void* user)
{
    return texte_impression(s, db, occ, user, LISTE_DETRUIRE);
}

// Writes "Y" for a column whose data is carried over when tables are rebuilt, meaning one absent
// from the non-migrated list. Columns are matched by object id alone.
int32_t syb_check_migr_col(str_dyn s, bd_base* db, ii* occ, bd_valeur*, const char*, void* user)
{
    syb_descripteur* sd = syb_de(user);
    if (!sd->recreer_tables || !sd->colonnes_non_migrees || !est(db, occ, sd->m.colonne)) return 1;
    uint32_t n = vec_get_nb(db->ctx, sd->colonnes_non_migrees);
    for (uint32_t i = 0; i < n; ++i)
        if (static_cast<const ii*>(vec_get_ptr(db->ctx, sd->colonnes_non_migrees, i))->objet == occ->objet) return 1;
    ajouter(s, db->ctx, "Y");
    return 1;
}

int32_t syb_get_language(str_dyn s, bd_base* db, ii*, bd_valeur*, const char*, void* user)
{
    // Any language other than LANGUE_FR gives "EN", whereas condition 7 is true for LANGUE_EN
    // alone.
    ajouter(s, db->ctx, syb_de(user)->d.appl_lang == LANGUE_FR ? "FR" : "EN");
    return 1;
}
