/*
** targets/srv/srv_fonctions.cpp  --  what the SQL Server templates call: named functions, conditions, kind words
**
** Templates reach the library three ways: named functions that append a
** text (names read back from a catalogue, trigger events, a column's type
** or user type, a comment as a literal), numbered conditions, and the
** options the library's wizard pages keep in its words.
**
** Interface (srv_int.h):  srv_get_cond, srv_rename_object, the template functions of word 11
*/
#include "targets/srv/srv_int.h"

#include "platform/base/str.h"
#include "platform/base/str_fmt.h"
#include "platform/base/sys_str.h"
#include "platform/base/vec.h"

#include <cctype>
#include <cstring>
#include <strings.h>

namespace {

// Answers the calls that SQL Server templates make while text is being generated. The named
// functions append to the string they are given, srv_get_cond turns a condition number into true
// or false, and srv_rename_object supplies the kind word for a rename. They recover the library's
// descriptor from the user pointer when they need its options, meta-model handles or counters.
// Much of the naming and catalogue work is passed on to shared Transact-SQL helpers, with this
// library's options handed over as plain arguments.
enum : uint32_t { LISTE_CREER = 21693, LISTE_DETRUIRE = 21694, LISTE_MOTS = 21695 };
constexpr int32_t LANGUE_FR = 18002, LANGUE_EN = 17742;

void ajouter(str_dyn s, contexte_module* ctx, const std::string& t)
{
    if (!t.empty()) str_dyn_catn(ctx, s, t.data(), t.size());
}

// The tests run in this order so that a missing component or a null occurrence gives false before
// occ->objet is read.
bool est(bd_base* db, const ii* occ, const meta_comp* c) { return c && !ii_est_nul(occ) && ii_to_pmcomp(db, occ->objet) == c; }

/* The print statement text of an object (lists 21693 and 21694). */
int32_t texte_impression(str_dyn s, bd_base* db, ii* occ, void* user, uint32_t liste)
{
    srv_descripteur* sd = srv_de(user);
    return cible_tsql_texte_impression(sd->m, &sd->d, (sd->sql_options & SRV_PRINT) != 0, s, db, occ, liste);
}

}  // namespace

// The case numbers are positions in the CONDITIONS list of the descriptor. A number outside that
// list counts as true.
int32_t srv_get_cond(int32_t indice, bd_base* db, ii* occ, void* user)
{
    srv_descripteur* sd = srv_de(user);
    cible_descripteur* d = &sd->d;
    const srv_meta& m = sd->m;
    switch (indice) {
    case 0: return (d->gen_flags & cible_bit(CIBLE_CLE_PRIMAIRE)) != 0;
    case 1: return (d->gen_flags & cible_bit(CIBLE_CLE_UNIQUE)) != 0;
    case 2: return (d->gen_flags & cible_bit(CIBLE_CLE_ETRANGERE)) != 0;
    case 3: return (d->gen_flags & cible_bit(CIBLE_CHECK)) != 0;
    case 4: return (d->gen_flags & cible_bit(CIBLE_INDEX)) != 0;
    // A temporary column passes only if the option asks for such columns; otherwise the column's
    // own flag must read 0.
    case 5: return (d->options & CIBLE_OPT_COLONNES_TEMP) || cible_entier(db, occ, m.colonne_est_temporaire) == 0;
    case 6: return (d->options & CIBLE_OPT_MINUSCULES) != 0;
    case 7: return d->appl_lang == LANGUE_EN;
    case 8: {
        if (!(d->gen_flags & cible_bit(CIBLE_INDEX))) return 0;
        // Without this option, every index passes once index generation is on. With it, the index
        // is followed to its combinaison, and a category of 0 or a failed join rejects it.
        if (!(d->options2 & CIBLE_OPT2_SANS_INDEX_CLE)) return 1;
        ii k{};
        return cible_joindre(db, occ, m.index_le_combinaison, &k) && cible_entier(db, &k, m.combinaison_categorie) != 0;
    }
    case 9: return d->dbms_id > 53;
    case 10: {
        /* The entry's library flags: bit 0, its table is rebuilt through a temporary table. */
        auto e = static_cast<const cible_delta*>(d->delta_current);
        // delta_current may be null, so it is tested before its flags are read.
        return sd->recreer_tables && e && (e->flags & 1);
    }
    case 11: return sd->synchro != 0;
    default: return 1;
    }
}

int32_t srv_rename_object(cible_descripteur* d, char* sortie, size_t taille, int32_t genre)
{
    // These are positions in word list 21695. Other kinds give -1, and the function then returns 0
    // with the output buffer untouched.
    int32_t entree = genre == CIBLE_USER ? 2 : genre == CIBLE_FILE ? 0 : genre == CIBLE_STOGROUP ? 1 : -1;
    if (entree < 0) return 0;
    sys_get_str_ind2(d->ctx, d->lib_handle, sortie, taille, LISTE_MOTS, uint32_t(entree));
    return 1;
}

int32_t srv_device_number(str_dyn s, bd_base* db, ii*, bd_valeur*, const char*, void* user)
{
    srv_descripteur* sd = srv_de(user);
    // The counter is raised before it is printed, so from 0 the first call appends 1 and the next
    // 2. It lives in the descriptor, and each expansion in a template uses up a number.
    ajouter(s, db->ctx, std::to_string(++sd->device_count));
    return 1;
}

int32_t fn_verif_ii_dom_cons(str_dyn s, bd_base* db, ii* occ, bd_valeur*, const char*, void* user)
{
    // Anything that is not a constraint, a null occurrence included, is reported as DOM.
    ajouter(s, db->ctx, est(db, occ, srv_de(user)->m.contrainte) ? "CONS" : "DOM");
    return 1;
}

int32_t fn_verif_ii_col_dom(str_dyn s, bd_base* db, ii* occ, bd_valeur*, const char*, void* user)
{
    ajouter(s, db->ctx, est(db, occ, srv_de(user)->m.colonne) ? "COL" : "DOM");
    return 1;
}

int32_t srv_col_rule_name(str_dyn s, bd_base* db, ii* occ, bd_valeur*, const char*, void* user)
{
    return cible_tsql_col_rule_name(srv_de(user)->m, s, db, occ);
}

int32_t srv_fk_name(str_dyn s, bd_base* db, ii*, bd_valeur* v, const char* p, void*)
{
    return cible_tsql_fk_name(s, db, v, p);
}

int32_t srv_index_name(str_dyn s, bd_base* db, ii*, bd_valeur* v, const char* p, void*)
{
    return cible_tsql_index_name(s, db, v, p);
}

int32_t srv_default_name(str_dyn s, bd_base* db, ii* occ, bd_valeur* v, const char* p, void* user)
{
    // Defaults, and rules just below, are named exactly as indexes are, so a change in
    // srv_index_name affects all three.
    return srv_index_name(s, db, occ, v, p, user);
}

int32_t srv_rule_name(str_dyn s, bd_base* db, ii* occ, bd_valeur* v, const char* p, void* user)
{
    return srv_index_name(s, db, occ, v, p, user);
}

int32_t srv_act_cat(str_dyn s, bd_base* db, ii*, bd_valeur* v, const char* p, void* user)
{
    // Unlike its neighbours, this function accepts a missing descriptor and passes null on to the
    // helper.
    return cible_tsql_act_cat(srv_de(user) ? &srv_de(user)->d : nullptr, s, db, v, p);
}

int32_t srv_get_dom_name(str_dyn s, bd_base* db, ii* occ, bd_valeur* v, const char* p, void* user)
{
    srv_descripteur* sd = srv_de(user);
    return cible_tsql_get_dom_name(sd->m, &sd->d, (sd->sql_options & SRV_TOUS_TYPES_USER) != 0, s, db, occ, v, p);
}

int32_t fn_prt_option_cr(str_dyn s, bd_base* db, ii* occ, bd_valeur*, const char*, void* user)
{
    return texte_impression(s, db, occ, user, LISTE_CREER);
}

int32_t fn_prt_option_dr(str_dyn s, bd_base* db, ii* occ, bd_valeur*, const char*, void* user)
{
    return texte_impression(s, db, occ, user, LISTE_DETRUIRE);
}

int32_t srv_check_migr_col(str_dyn s, bd_base* db, ii* occ, bd_valeur*, const char*, void* user)
{
    srv_descripteur* sd = srv_de(user);
    return cible_tsql_check_migr_col(sd->m, sd->recreer_tables != 0, sd->colonnes_non_migrees, s, db, occ);
}

int32_t srv_get_language(str_dyn s, bd_base* db, ii*, bd_valeur*, const char*, void* user)
{
    // Any language other than French yields EN, whereas condition 7 is true for English alone;
    // with a third language the two differ.
    ajouter(s, db->ctx, srv_de(user)->d.appl_lang == LANGUE_FR ? "FR" : "EN");
    return 1;
}

int32_t srv_get_comment(str_dyn s, bd_base* db, ii* occ, bd_valeur*, const char*, void* user)
{
    const srv_meta& m = srv_de(user)->m;
    const meta_attr* a = est(db, occ, m.table) ? m.table_notice : m.colonne_notice;
    // An absent comment counts as success with nothing appended.
    if (cible_nul(db, occ, a)) return 1;
    std::string t = cible_texte(db, occ, a), r;
    for (char c : t) {
        r += c;
        // Doubling the apostrophe keeps the text inside a Transact-SQL literal: l'index becomes
        // l''index. The enclosing quotes are not added here, so the template has to supply them.
        if (c == '\'') r += '\'';
    }
    ajouter(s, db->ctx, r);
    return 1;
}
