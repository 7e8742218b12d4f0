/*
** modeller/integration/engine/integ_champs.cpp  --  user-defined field values carried by an integration
**
** A user-defined field is defined once per project and concept
** (`caracter_cplt`); each occurrence holds its own value (`val_car_cplt`).
** The values of a source occurrence are paired with those of its
** destination by field: missing ones are made, those the source no longer
** has are deleted, the others take the source's text.  Across projects a
** field is known by its semantic key (project, concept, name): the source's
** definition is found in the destination project, or copied there first, so
** that a value never refers to another project's definition.  A change on
** an occurrence that existed before the run is reported with both values.
**
** Interface (integ_int.h):  champs_integrer, champs_appliquer, champs_differents
** Calls:  repository/api (user-defined field definitions and values)
*/
#include "modeller/integration/engine/integ_int.h"

#include "modeller/behaviour/comportement.h"

#include "repository/store/data_base.h"

#include <algorithm>
#include <cstring>

namespace itg {

namespace {

cpt::ref_comp DEFINITION{"caracter_cplt"};

/* A definition's counterpart in the destination project, copied there when
** missing (its domain link resolved with the other deferred references). */
ii definition_destination(uint32_t l, const ii& def_s, bool copier)
{
    etat& e = E();
    if (!f(INTEG_F_PROJETS)) return def_s;
    const meta_comp* c = DEFINITION();
    const meta_attr* nom = attr_si(c, "nom");
    valeur n(e.base_s, def_s, nom);
    if (n.nul() || ii_est_nul(&e.projet_d)) return ii{};
    ii def_d{};
    bd_base* avant = data_base_courante(qor_ctx());
    struct retour {
        bd_base* b;
        ~retour() { if (b) data_base_switch(b); }
    } garde{avant};
    if (bd_cu_find_from_nom(e.base_d, &e.projet_d, L(l).comp, &n.v, &def_d, 0) || !copier) return def_d;
    bd_cu_find_from_nom(e.base_d, &e.projet_d, L(l).comp, &n.v, &def_d, 1);
    for (const char* a : {"longueur", "nb_decimale", "null_poss", "sequence"})
        if (const meta_attr* x = attr_si(c, a)) {
            valeur v(e.base_s, def_s, x);
            if (v.nul()) continue;
            bd_valeur w = v.v;
            v.v.type = nullptr;
            cpt::ecrire(e.base_d, &def_d, x, &w);
        }
    if (const meta_attr* dom = attr_si(c, "le_domaine"))
        if (!cpt::est_nul(e.base_s, &def_s, dom)) e.liens_differes.push_back({dom, def_s.objet, def_d.objet, SANS_CLE});
    return def_d;
}

/* The operation of one field: the request's [4] when the field's scope and
** the occurrence's allow it, else none. */
int32_t operation_champ(uint32_t l, const ii& def_s, int32_t op, bool creation)
{
    etat& e = E();
    uint32_t portee = scope_champ_get(&e.r->portee, &def_s);
    bool oui = creation ? (portee & SCOPE_C_AJOUT) != 0
                        : (portee & SCOPE_C_MODIF) && ((L(l).flags & SCOPE_C_MODIF) || op == INTEG_REMPLACER);
    return oui ? e.defauts[4] : INTEG_AUCUNE;
}

std::string texte_de(bd_base* base, const bd_valeur& v, const meta_attr* a)
{
    if ((v.flags & BD_VAL_NUL) || !v.type) return {};
    return valeur_texte(base, &v, a);
}

}  // namespace

namespace {

/* The fields of two occurrences integrated, each with the operation `op_de` gives its
** definition (the source's, or the destination's for a value only it has) and whether
** the value goes onto an occurrence the run creates (never for a destination's own). */
template <class Op>
void champs_faire(uint32_t l, const ii& src, const ii& dst, bool creation, Op op_de)
{
    etat& e = E();
    const meta_attr* valeurs = attr_si(L(l).comp, "les_val_car_cplt");
    if (!valeurs || !valeurs->pmdir || !DEFINITION() || ii_est_nul(&src) || ii_est_nul(&dst)) return;
    const meta_attr* lien_def = attr_si(valeurs->pmdir->pmcomp_dest, "le_caracter_cplt");
    const meta_attr* a_valeur = attr_si(valeurs->pmdir->pmcomp_dest, "valeur");
    const meta_attr* nom = attr_si(DEFINITION(), "nom");
    std::vector<db_objet> vues;     /* destination definitions the source has a value for */
    for (const ii& vs : membres(e.base_s, src, valeurs)) {
        ii def_s = suivre(e.base_s, vs, lien_def);
        if (ii_est_nul(&def_s)) continue;
        int32_t op_champ = op_de(def_s, creation);
        if (op_champ == INTEG_AUCUNE) {
            /* Left alone: its destination value is not the source's to delete. */
            ii d = definition_destination(l, def_s, false);
            if (!ii_est_nul(&d)) vues.push_back(d.objet);
            continue;
        }
        ii def_d = definition_destination(l, def_s, true);
        if (ii_est_nul(&def_d)) continue;
        vues.push_back(def_d.objet);
        valeur x, y;
        bd_cu_get_valeur(e.base_s, &src, &def_s, &x.v);
        bd_cu_get_valeur(e.base_d, &dst, &def_d, &y.v);
        std::string nouveau = texte_de(e.base_s, x.v, a_valeur), ancien = texte_de(e.base_d, y.v, a_valeur);
        bool present = !y.nul();
        if (present && nouveau == ancien) continue;
        if (op_champ == INTEG_DIFF_DESCR) {
            difference_noter(l, src.objet, dst.objet, INTEG_DIFF_DESCR, nullptr);
            continue;
        }
        if (!creation) {
            rapport_chemin(l, e.base_d, dst, INTEG_INTEGRER);
            rapport_nombres(texte(e.base_d, def_d, nom), nouveau, ancien);
        }
        bd_valeur w = x.v;
        x.v.type = nullptr;
        x.v.flags = BD_VAL_NUL;
        bd_cu_set_valeur(e.base_d, &dst, &def_d, &w);
    }
    if (creation) return;
    /* Values the source does not have. */
    for (const ii& vd : membres(e.base_d, dst, valeurs)) {
        ii def_d = suivre(e.base_d, vd, lien_def);
        if (ii_est_nul(&def_d) || std::find(vues.begin(), vues.end(), def_d.objet) != vues.end()) continue;
        /* The field's scope is read on the source side's definition when there is one. */
        int32_t op_champ = op_de(def_d, false);
        if (op_champ == INTEG_AUCUNE) continue;
        if (op_champ == INTEG_DIFF_DESCR) {
            difference_noter(l, src.objet, dst.objet, INTEG_DIFF_DESCR, nullptr);
            continue;
        }
        valeur y;
        bd_cu_get_valeur(e.base_d, &dst, &def_d, &y.v);
        rapport_chemin(l, e.base_d, dst, INTEG_INTEGRER);
        rapport_nombres(texte(e.base_d, def_d, nom), "", texte_de(e.base_d, y.v, a_valeur));
        bdut_detruire(e.base_d, &vd);
    }
}

}  // namespace

void champs_integrer(uint32_t l, const ii& src, const ii& dst, int32_t op, bool creation)
{
    champs_faire(l, src, dst, creation, [&](const ii& def, bool cree) { return operation_champ(l, def, op, cree); });
}

void champs_appliquer(uint32_t l, const ii& src, const ii& dst, const std::vector<std::pair<db_objet, int32_t>>& choix)
{
    champs_faire(l, src, dst, false, [&](const ii& def, bool) {
        for (const auto& [d, op] : choix)
            if (d == def.objet) return op;
        return int32_t(INTEG_AUCUNE);
    });
}

std::vector<champ_different> champs_differents(uint32_t l, const ii& src, const ii& dst, int32_t op)
{
    etat& e = E();
    std::vector<champ_different> r;
    const meta_attr* valeurs = attr_si(L(l).comp, "les_val_car_cplt");
    if (!valeurs || !valeurs->pmdir || !DEFINITION() || ii_est_nul(&src) || ii_est_nul(&dst)) return r;
    const meta_attr* lien_def = attr_si(valeurs->pmdir->pmcomp_dest, "le_caracter_cplt");
    const meta_attr* a_valeur = attr_si(valeurs->pmdir->pmcomp_dest, "valeur");
    const meta_attr* nom = attr_si(DEFINITION(), "nom");
    std::vector<db_objet> vues;
    for (const ii& vs : membres(e.base_s, src, valeurs)) {
        ii def_s = suivre(e.base_s, vs, lien_def);
        if (ii_est_nul(&def_s)) continue;
        ii def_d = definition_destination(l, def_s, false);
        valeur x, y;
        bd_cu_get_valeur(e.base_s, &src, &def_s, &x.v);
        if (!ii_est_nul(&def_d)) {
            vues.push_back(def_d.objet);
            bd_cu_get_valeur(e.base_d, &dst, &def_d, &y.v);
        }
        std::string nouveau = texte_de(e.base_s, x.v, a_valeur), ancien = texte_de(e.base_d, y.v, a_valeur);
        if (!y.nul() && nouveau == ancien) continue;
        r.push_back({def_s.objet, texte(e.base_s, def_s, nom), nouveau, ancien, operation_champ(l, def_s, op, false)});
    }
    for (const ii& vd : membres(e.base_d, dst, valeurs)) {
        ii def_d = suivre(e.base_d, vd, lien_def);
        if (ii_est_nul(&def_d) || std::find(vues.begin(), vues.end(), def_d.objet) != vues.end()) continue;
        valeur y;
        bd_cu_get_valeur(e.base_d, &dst, &def_d, &y.v);
        r.push_back({def_d.objet, texte(e.base_d, def_d, nom), "", texte_de(e.base_d, y.v, a_valeur),
                     operation_champ(l, def_d, op, false)});
    }
    return r;
}

}  // namespace itg
