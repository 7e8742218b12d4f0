/*
** targets/ter/ter_fonctions.cpp  --  what the Teradata templates call: conditions and named functions
**
** The template file asks the library for a column's type and default
** clause (the qualifier of DATETIME and INTERVAL types is read from the
** domain's coded name), for the name of the check constraint a domain puts
** on a column, for a procedure's name without its version suffix, the
** owner of a referenced table, and whether a unique index already covers a
** key.  The type, default, check and procedure names are the functions
** qor_inf has too (targets/common/cible_ti_fonctions.cpp).
**
** Interface (ter_int.h):  ter_get_cond, the template functions of word 11
*/
#include "targets/ter/ter_int.h"

#include "targets/common/cible_ti.h"

#include "platform/base/str_dyn.h"

#include <cctype>
#include <cstring>

namespace {

constexpr int32_t LANGUE_APPLICATION = 17742;

void ajouter(str_dyn s, contexte_module* ctx, const std::string& t)
{
    if (!t.empty()) str_dyn_catn(ctx, s, t.data(), t.size());
}

std::string rogner(const std::string& t)
{
    size_t a = t.find_first_not_of(" \t\r\n");
    if (a == std::string::npos) return {};
    size_t b = t.find_last_not_of(" \t\r\n");
    return t.substr(a, b - a + 1);
}

void remplacer_tout(std::string& t, const char* de, const char* par)
{
    size_t n = std::strlen(de), m = std::strlen(par);
    for (size_t p = t.find(de); p != std::string::npos; p = t.find(de, p + m)) t.replace(p, n, par);
}

/* The columns of a combination's members. */
std::vector<db_objet> colonnes_de(bd_base* db, const ii& comb)
{
    contexte_module* ctx = db->ctx;
    std::vector<db_objet> r;
    for (const ii& m : cible_voisins(db, &comb, ter_attr(ctx, "combinaison", "les_comb_coln"))) {
        ii c{};
        if (cible_joindre(db, &m, ter_attr(ctx, "comb_coln", "le_colonne"), &c)) r.push_back(c.objet);
    }
    return r;
}

}  // namespace

int32_t ter_get_cond(int32_t indice, bd_base* db, ii* occ, void* user)
{
    cible_descripteur* d = &ter_de(user)->d;
    if (indice < CIBLE_TI_NB_CONDITIONS) return cible_ti_cond(indice, db, occ, d);
    switch (indice) {
    case 9: return (d->options & CIBLE_OPT_COMMENTAIRES) != 0;
    case 10: return (d->options & CIBLE_OPT_MINUSCULES) != 0;
    case 11: return d->appl_lang == LANGUE_APPLICATION;
    case 12: return d->dbms_id != TER_ID_INFORMIX;
    default: return 0;
    }
}

int32_t ter_col_default(str_dyn s, bd_base* db, ii* occ, bd_valeur*, const char*, void*)
{
    const meta_attr* a = ter_attr(db->ctx, "colonne", "val_defaut");
    if (cible_nul(db, occ, a)) return 1;
    std::string t = rogner(cible_texte(db, occ, a).substr(0, 240));
    /* CURRENT TIMESTAMP before CURRENT TIME, which it begins with. */
    remplacer_tout(t, "CURRENT DATE", "CURRENT_DATE");
    remplacer_tout(t, "CURRENT TIMESTAMP", "CURRENT_TIMESTAMP");
    remplacer_tout(t, "CURRENT TIME", "CURRENT_TIME");
    ajouter(s, db->ctx, t);
    return 1;
}

int32_t ter_get_col_type(str_dyn s, bd_base* db, ii* occ, bd_valeur* v, const char* p, void* user)
{
    return cible_ti_col_type(s, db, occ, v, p, user);
}

int32_t ter_get_col_default(str_dyn s, bd_base* db, ii* occ, bd_valeur* v, const char* p, void* user)
{
    return cible_ti_col_default(s, db, occ, v, p, user);
}

int32_t ter_get_dom_check_name(str_dyn s, bd_base* db, ii* occ, bd_valeur*, const char*, void* user)
{
    return cible_ti_dom_check_name(s, db, occ, user, &ter_de(user)->check_counter);
}

int32_t ter_get_proc_name(str_dyn s, bd_base* db, ii* occ, bd_valeur*, const char*, void*) { return cible_ti_proc_name(s, db, occ, false); }

int32_t ter_check_procid_in_name(str_dyn s, bd_base* db, ii* occ, bd_valeur*, const char*, void*)
{
    return cible_ti_proc_name(s, db, occ, true);
}

int32_t ter_get_prim_owner(str_dyn s, bd_base* db, ii* occ, bd_valeur*, const char*, void*)
{
    contexte_module* ctx = db->ctx;
    ii dir{}, table{}, user{};
    const meta_attr* nc = ter_attr(ctx, "user", "nom_code");
    if (cible_joindre(db, occ, ter_attr(ctx, "combinaison", "le_direction"), &dir)
        && cible_joindre(db, &dir, ter_attr(ctx, "direction", "le_table_etran"), &table)
        && cible_joindre(db, &table, ter_attr(ctx, "table", "le_user"), &user) && !cible_nul(db, &user, nc))
        ajouter(s, ctx, cible_texte(db, &user, nc));
    else
        ajouter(s, ctx, "????");
    return 1;
}

int32_t ter_comb_is_indexed(str_dyn s, bd_base* db, ii* occ, bd_valeur*, const char*, void*)
{
    contexte_module* ctx = db->ctx;
    if (cible_entier(db, occ, ter_attr(ctx, "combinaison", "categorie")) != 0) {
        ajouter(s, ctx, "0");
        return 1;
    }
    std::vector<db_objet> cle = colonnes_de(db, *occ);
    ii rep{};
    bool couvert = false;
    if (cible_joindre(db, occ, ter_attr(ctx, "combinaison", "le_repres_velq"), &rep)) {
        for (const ii& x : cible_voisins(db, &rep, ter_attr(ctx, "repres_velq", "les_index"))) {
            if (cible_entier(db, &x, ter_attr(ctx, "index", "unique")) == 0) continue;
            ii k{};
            if (!cible_joindre(db, &x, ter_attr(ctx, "index", "le_combinaison"), &k)) continue;
            std::vector<db_objet> idx = colonnes_de(db, k);
            if (idx.size() != cle.size()) continue;
            size_t paires = 0;
            for (db_objet a : cle)
                for (db_objet b : idx) paires += a == b ? 1 : 0;
            if (paires == cle.size()) {
                couvert = true;
                break;
            }
        }
    }
    ajouter(s, ctx, couvert ? "1" : "0");
    return 1;
}

int32_t ter_index_name(str_dyn s, bd_base* db, ii*, bd_valeur* v, const char* p, void*)
{
    std::string t = cible_texte_valeur(db->ctx, v, p);
    size_t point = t.find('.');
    if (point != std::string::npos) {
        size_t q = point + 1;
        while (q < t.size() && std::isdigit(static_cast<unsigned char>(t[q]))) ++q;
        t.erase(0, q);
    }
    ajouter(s, db->ctx, t);
    return 1;
}
