/*
** targets/ter/ter_fonctions.cpp  --  what the Teradata templates call: conditions and named functions
**
** The template file asks the library for a column's type and default
** clause (the qualifier of DATETIME and INTERVAL types is read from the
** domain's coded name), for the name of the check constraint a domain puts
** on a column, for a procedure's name without its version suffix, the
** owner of a referenced table, and whether a unique index already covers a
** key.  Generated check names are "VQ", four letters counting in base 26
** and the domain's coded name; a synchronisation keeps the name a column's
** check already has in the database, so that it can be dropped by name.
**
** Interface (ter_int.h):  ter_get_cond, the template functions of word 11
*/
#include "targets/ter/ter_int.h"

#include "platform/base/str_dyn.h"

#include <cctype>
#include <climits>
#include <cstring>
#include <strings.h>

namespace {

constexpr int32_t LANGUE_APPLICATION = 17742;

void ajouter(str_dyn s, contexte_module* ctx, const std::string& t)
{
    if (!t.empty()) str_dyn_catn(ctx, s, t.data(), t.size());
}

bool minuscules(void* user) { return (ter_de(user)->d.options & CIBLE_OPT_MINUSCULES) != 0; }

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

/* The base type's name and the domain of a column, read the way the type and default functions read them. */
struct type_col {
    std::string base;      /* the base type's coded name, "" when null */
    bool nul = true;
    ii domaine{};
};
type_col lire_type(bd_base* db, const ii* colonne)
{
    type_col t;
    t.base = ter_type_colonne(db, colonne, &t.nul);
    cible_joindre(db, colonne, ter_attr(db->ctx, "colonne", "le_domaine"), &t.domaine);
    return t;
}

/* The qualifier of a DATETIME or INTERVAL type: the rest of the domain's coded name after the type's
** name, else the default. */
std::string qualificatif(bd_base* db, const type_col& t, bool bas)
{
    std::string q = t.base == "DATETIME" ? (bas ? " year to year" : " YEAR TO YEAR") : (bas ? " day(3) to hour" : " DAY(3) TO HOUR");
    const meta_attr* nc = ter_attr(db->ctx, "domaine", "nom_code");
    if (!ii_est_nul(&t.domaine) && !cible_nul(db, &t.domaine, nc)) {
        std::string dom = cible_texte(db, &t.domaine, nc);
        if (dom.size() > t.base.size() && strncasecmp(dom.c_str(), t.base.c_str(), t.base.size()) == 0) q = dom.substr(t.base.size());
    }
    return q.substr(0, 141);
}

int32_t type_hote(str_dyn s, bd_base* db, ii* occ, bd_valeur* v, const char* p, void* user)
{
    auto f = reinterpret_cast<templ_fonction>(ter_de(user)->d.services[CS_TEMPL_TYPE_LONGUEUR]);
    return f ? f(s, db, occ, v, p, user) : 1;
}

/* A procedure's coded name up to its first "."; `seulement_point`: nothing when it has none. */
int32_t nom_procedure(str_dyn s, bd_base* db, ii* occ, bool seulement_point)
{
    const meta_attr* nc = ter_attr(db->ctx, "procedure", "nom_code");
    if (cible_nul(db, occ, nc)) return 1;
    std::string n = cible_texte(db, occ, nc);
    size_t p = n.find('.');
    if (p == std::string::npos && seulement_point) return 1;
    ajouter(s, db->ctx, n.substr(0, p));
    return 1;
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
    switch (indice) {
    case 0: return (d->gen_flags & cible_bit(CIBLE_TABLE)) != 0;
    case 1: return (d->gen_flags & cible_bit(CIBLE_CLE_PRIMAIRE)) != 0;
    case 2: return (d->gen_flags & cible_bit(CIBLE_CLE_UNIQUE)) != 0;
    case 3: return (d->gen_flags & cible_bit(CIBLE_CLE_ETRANGERE)) != 0;
    case 4: return (d->gen_flags & cible_bit(CIBLE_CHECK)) != 0;
    case 5: return (d->gen_flags & cible_bit(CIBLE_INDEX)) != 0;
    case 6: return (d->options & CIBLE_OPT_COLONNES_TEMP) || cible_entier(db, occ, ter_attr(db->ctx, "colonne", "est_temporaire")) == 0;
    case 7: return (d->options & CIBLE_OPT_DEFAUTS) != 0;
    case 8: return (d->options & CIBLE_OPT_PHYSIQUE) != 0;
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
    type_col t = lire_type(db, occ);
    if (t.nul) return 1;
    if (t.base == "SERIAL") {
        if (cible_entier(db, occ, ter_attr(db->ctx, "colonne", "categorie")) == 1) {
            ajouter(s, db->ctx, "INTEGER");
            return 1;
        }
        return type_hote(s, db, occ, v, p, user);
    }
    if (t.base == "DATETIME" || t.base == "INTERVAL") {
        ajouter(s, db->ctx, t.base + qualificatif(db, t, minuscules(user)));
        return 1;
    }
    return type_hote(s, db, occ, v, p, user);
}

int32_t ter_get_col_default(str_dyn s, bd_base* db, ii* occ, bd_valeur*, const char*, void* user)
{
    contexte_module* ctx = db->ctx;
    const meta_attr* a = ter_attr(ctx, "colonne", "val_defaut");
    if (cible_nul(db, occ, a)) return 1;
    bool bas = minuscules(user);
    std::string val = cible_texte(db, occ, a);
    ajouter(s, ctx, bas ? "default " : "DEFAULT ");
    type_col t = lire_type(db, occ);
    if (!t.nul && t.base == "INTERVAL") {
        ajouter(s, ctx, t.base + "(" + val + ")" + qualificatif(db, t, bas));
        return 1;
    }
    if (!t.nul && t.base == "DATETIME") {
        if (strcasecmp(val.c_str(), "CURRENT") == 0) ajouter(s, ctx, val + qualificatif(db, t, bas));
        else ajouter(s, ctx, std::string(bas ? "datetime" : "DATETIME") + "(" + val + ")" + qualificatif(db, t, bas));
        return 1;
    }
    bd_valeur brut{};
    bdut_consulter(db, occ, a, &brut);
    auto f = reinterpret_cast<templ_fonction>(ter_de(user)->d.services[CS_TEMPL_VALEUR_LITERALE]);
    if (f) f(s, db, occ, &brut, nullptr, user);
    if (!(brut.flags & BD_VAL_NUL) && brut.type) bd_mem_incr_decr(ctx, &brut, 0);
    return 1;
}

int32_t ter_get_dom_check_name(str_dyn s, bd_base* db, ii* occ, bd_valeur*, const char*, void* user)
{
    ter_descripteur* t = ter_de(user);
    cible_descripteur* d = &t->d;
    contexte_module* ctx = db->ctx;
    auto e = static_cast<const cible_delta*>(d->delta_current);
    if (!(d->options & CIBLE_OPT_ASSISTANT) && e && e->statut == CIBLE_DELTA_MODIFIER && e->genre == CIBLE_COLONNE && e->base
        && d->phys_db && !ii_est_nul(&d->check_name_cu)) {
        ii col{};
        ii_poser(&col, e->base);
        bd_valeur v{};
        if (bd_cu_get_valeur(d->phys_db, &col, &d->check_name_cu, &v)) {
            std::string nom = cible_texte_valeur(ctx, &v, nullptr);
            if (!(v.flags & BD_VAL_NUL) && v.type) bd_mem_incr_decr(ctx, &v, 0);
            if (!nom.empty()) {
                ajouter(s, ctx, nom);
                return 1;
            }
        }
    }
    /* Only the lowest four letters are written: a counter at its limit starts again. */
    t->check_counter = t->check_counter == INT32_MAX ? 0 : t->check_counter + 1;
    std::string nom = "VQ" + cible_lettres_check(t->check_counter);
    ii dom{};
    const meta_attr* nc = ter_attr(ctx, "domaine", "nom_code");
    if (cible_joindre(db, occ, ter_attr(ctx, "colonne", "le_domaine"), &dom) && !cible_nul(db, &dom, nc)) nom += cible_texte(db, &dom, nc);
    ajouter(s, ctx, nom);
    return 1;
}

int32_t ter_get_proc_name(str_dyn s, bd_base* db, ii* occ, bd_valeur*, const char*, void*) { return nom_procedure(s, db, occ, false); }

int32_t ter_check_procid_in_name(str_dyn s, bd_base* db, ii* occ, bd_valeur*, const char*, void*)
{
    return nom_procedure(s, db, occ, true);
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
