/*
** targets/common/cible_ti_fonctions.cpp  --  the template functions the Teradata and Informix libraries
**                                           share
**
** A column's type and default clause (the qualifier of DATETIME and
** INTERVAL types is read from the domain's coded name: a reverse names
** such domains "DATETIME YEAR TO DAY"), the name of the check constraint a
** domain puts on a column, and a procedure's name without what follows its
** first ".".  Generated check names are "VQ", four letters counting in
** base 26 and the domain's coded name; a synchronisation keeps the name a
** column's check already has in the database, so that it can be dropped
** by name.
**
** Interface (cible_ti.h):  cible_ti_col_type, cible_ti_col_default, cible_ti_dom_check_name,
**                          cible_ti_proc_name, cible_ti_cond
*/
#include "targets/common/cible_ti.h"

#include "platform/base/str_dyn.h"

#include <climits>
#include <strings.h>

namespace {

const meta_attr* A(contexte_module* ctx, const char* c, const char* a) { return bd_pmattr_from_nom_tf(ctx, c, a, bd_tool_filter(ctx)); }

void ajouter(str_dyn s, contexte_module* ctx, const std::string& t)
{
    if (!t.empty()) str_dyn_catn(ctx, s, t.data(), t.size());
}

bool minuscules(void* user) { return (static_cast<cible_descripteur*>(user)->options & CIBLE_OPT_MINUSCULES) != 0; }

/* The base type's name and the domain of a column, read the way the type and default functions read them. */
struct type_col {
    std::string base;      /* the base type's coded name, "" when null */
    bool nul = true;
    ii domaine{};
};
type_col lire_type(bd_base* db, const ii* colonne)
{
    type_col t;
    t.base = cible_ti_type_colonne(db, colonne, &t.nul);
    cible_joindre(db, colonne, A(db->ctx, "colonne", "le_domaine"), &t.domaine);
    return t;
}

/* The qualifier of a DATETIME or INTERVAL type: the rest of the domain's coded name after the type's
** name, else the default. */
std::string qualificatif(bd_base* db, const type_col& t, bool bas)
{
    std::string q = t.base == "DATETIME" ? (bas ? " year to year" : " YEAR TO YEAR") : (bas ? " day(3) to hour" : " DAY(3) TO HOUR");
    const meta_attr* nc = A(db->ctx, "domaine", "nom_code");
    if (!ii_est_nul(&t.domaine) && !cible_nul(db, &t.domaine, nc)) {
        std::string dom = cible_texte(db, &t.domaine, nc);
        if (dom.size() > t.base.size() && strncasecmp(dom.c_str(), t.base.c_str(), t.base.size()) == 0) q = dom.substr(t.base.size());
    }
    return q.substr(0, 141);
}

int32_t type_hote(str_dyn s, bd_base* db, ii* occ, bd_valeur* v, const char* p, void* user)
{
    auto f = reinterpret_cast<templ_fonction>(static_cast<cible_descripteur*>(user)->services[CS_TEMPL_TYPE_LONGUEUR]);
    return f ? f(s, db, occ, v, p, user) : 1;
}

}  // namespace

int32_t cible_ti_col_type(str_dyn s, bd_base* db, ii* occ, bd_valeur* v, const char* p, void* user)
{
    type_col t = lire_type(db, occ);
    if (t.nul) return 1;
    if (t.base == "SERIAL") {
        /* A foreign-key column holds the referenced serial's values: it is no counter of its own. */
        if (cible_entier(db, occ, A(db->ctx, "colonne", "categorie")) == 1) {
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

int32_t cible_ti_col_default(str_dyn s, bd_base* db, ii* occ, bd_valeur*, const char*, void* user)
{
    contexte_module* ctx = db->ctx;
    const meta_attr* a = A(ctx, "colonne", "val_defaut");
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
    auto f = reinterpret_cast<templ_fonction>(static_cast<cible_descripteur*>(user)->services[CS_TEMPL_VALEUR_LITERALE]);
    if (f) f(s, db, occ, &brut, nullptr, user);
    if (!(brut.flags & BD_VAL_NUL) && brut.type) bd_mem_incr_decr(ctx, &brut, 0);
    return 1;
}

int32_t cible_ti_dom_check_name(str_dyn s, bd_base* db, ii* occ, void* user, int32_t* compteur)
{
    cible_descripteur* d = static_cast<cible_descripteur*>(user);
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
    *compteur = *compteur == INT32_MAX ? 0 : *compteur + 1;
    std::string nom = "VQ" + cible_lettres_check(*compteur);
    ii dom{};
    const meta_attr* nc = A(ctx, "domaine", "nom_code");
    if (cible_joindre(db, occ, A(ctx, "colonne", "le_domaine"), &dom) && !cible_nul(db, &dom, nc)) nom += cible_texte(db, &dom, nc);
    ajouter(s, ctx, nom);
    return 1;
}

int32_t cible_ti_proc_name(str_dyn s, bd_base* db, ii* occ, bool seulement_point)
{
    const meta_attr* nc = A(db->ctx, "procedure", "nom_code");
    if (cible_nul(db, occ, nc)) return 1;
    std::string n = cible_texte(db, occ, nc);
    size_t p = n.find('.');
    if (p == std::string::npos && seulement_point) return 1;
    ajouter(s, db->ctx, n.substr(0, p));
    return 1;
}

int32_t cible_ti_cond(int32_t indice, bd_base* db, ii* occ, const cible_descripteur* d)
{
    switch (indice) {
    case 0: return (d->gen_flags & cible_bit(CIBLE_TABLE)) != 0;
    case 1: return (d->gen_flags & cible_bit(CIBLE_CLE_PRIMAIRE)) != 0;
    case 2: return (d->gen_flags & cible_bit(CIBLE_CLE_UNIQUE)) != 0;
    case 3: return (d->gen_flags & cible_bit(CIBLE_CLE_ETRANGERE)) != 0;
    case 4: return (d->gen_flags & cible_bit(CIBLE_CHECK)) != 0;
    case 5: return (d->gen_flags & cible_bit(CIBLE_INDEX)) != 0;
    case 6: return (d->options & CIBLE_OPT_COLONNES_TEMP) || cible_entier(db, occ, A(db->ctx, "colonne", "est_temporaire")) == 0;
    case 7: return (d->options & CIBLE_OPT_DEFAUTS) != 0;
    case 8: return (d->options & CIBLE_OPT_PHYSIQUE) != 0;
    default: return 0;
    }
}
