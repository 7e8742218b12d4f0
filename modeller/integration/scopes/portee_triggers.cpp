/*
** modeller/integration/scopes/portee_triggers.cpp  --  keeping scopes current as the model changes
**
** A scope names user-defined fields by name and an index finds them by
** number, so both follow the project's fields: a field added or deleted
** renumbers the project's fields (and rebuilds the indexes laid out by the
** old numbers); a field renamed, added or deleted updates the named rows of the
** four stored scopes of every schema of its project.  A schema whose scope
** descriptors change has its window's indexes read again.
**
** Interface (portees.h):  scope_triggers_installer
** Calls:  modeller/behaviour (trigger registration, old values), repository/api
*/
#include "modeller/integration/scopes/portees_int.h"

#include "modeller/behaviour/comportement.h"
#include "platform/base/mm.h"
#include "platform/base/str.h"

#include <cstring>

namespace {

cpt::ref_attr C_PROJET{"caracter_cplt", "le_projet"}, C_CONCEPT{"caracter_cplt", "no_composante"},
    C_NOM{"caracter_cplt", "nom"}, P_SCHEMAS{"projet", "les_repres_velq"},
    TEXTES[4] = {{"repres_velq", "s_params_super"},
                 {"repres_velq", "s_params_sous"},
                 {"repres_velq", "s_acc_params_super"},
                 {"repres_velq", "s_acc_params_sous"}};

bool detruit(const trig_appel* t) { return t->statut == BD_STATUT_DETRUIT; }

/* The field's project and concept number, the old ones for a deleted field. */
bool champ_lire(trig_appel* t, ii* projet, uint32_t* no_concept)
{
    bool nul = false;
    if (detruit(t)) {
        *no_concept = cpt::entier_ancien(t->base, t->occurrence, C_CONCEPT(), &nul);
        if (!cpt::lien_ancien(t->base, t->occurrence, C_PROJET(), projet) || !cpt::existe(t->base, projet)) return false;
    } else {
        *no_concept = cpt::lire_entier(t->base, t->occurrence, C_CONCEPT(), &nul);
        if (!cpt::lien(t->base, t->occurrence, C_PROJET(), projet)) return false;
    }
    return !nul && scope_ligne_de_numero(*no_concept) != nullptr;
}

void projet_ajoute(trig_appel* t)
{
    if (detruit(t)) return;
    scope_champs_numeroter(t->base, t->occurrence);
}

void champ_ajoute_ou_detruit(trig_appel* t)
{
    ii projet{};
    uint32_t no_concept = 0;
    if (!champ_lire(t, &projet, &no_concept)) return;
    scope_champs_numeroter(t->base, &projet);
    scope_fenetres_relire(t->base, nullptr);
}

void schema_change(trig_appel* t) { scope_fenetres_relire(t->base, t->occurrence); }

std::string nom_de(bd_base* base, const ii* champ, bool ancien)
{
    bd_valeur v{};
    bd_log_consulter_pii(base, champ, C_NOM(), &v);
    bool nul = (v.flags & (ancien ? BD_VAL_ANCIEN_NUL : BD_VAL_NUL)) != 0;
    char t[STR_TAILLE_VALEUR] = "";
    if (!nul) to_str(base->ctx, t, C_NOM()->pmtype, ancien ? bd_val_ancien(&v) : bd_val(&v));
    bd_log_liberer(base->ctx, &v);
    return t;
}

/* The row of the field in one scope follows the field; true when it changed. */
bool scope_suivre(scope_rec* r, uint32_t no_concept, const std::string& ancien, const std::string& nouveau, bool supprime)
{
    contexte_module* ctx = scope_ctx();
    scope_concept_ligne* c = nullptr;
    for (scope_concept_ligne& x : r->concepts)
        if (x.numero == no_concept) c = &x;
    if (!c) raise_erreur_avec_msg(ctx, ERR_SCOPE_CONCEPT, "a scope has no row for the field's concept");
    auto& ds = c->descripteurs;
    for (size_t i = 0; i < ds.size(); ++i) {
        scope_descr_ligne& d = ds[i];
        if (!(d.flags & SCOPE_D_NOMME) || (d.flags & SCOPE_D_CHAMPS) || ancien.empty()) continue;
        if (str_compare(ctx, d.nom.c_str(), ancien.c_str(), STR_SANS_CASSE, 0) != 0) continue;
        if (supprime) ds.erase(ds.begin() + long(i));
        else if (d.nom == nouveau) return false;
        else d.nom = nouveau;
        return true;
    }
    if (supprime || nouveau.empty()) return false;
    scope_descr_ligne d;
    d.flags = SCOPE_MONTRE | SCOPE_D_NOMME;
    if (c->flags & SCOPE_C_CHAMPS_AJOUT) d.flags |= SCOPE_D_AJOUT;
    if (c->flags & SCOPE_C_CHAMPS_MODIF) d.flags |= SCOPE_D_MODIF;
    d.nom = nouveau;
    ds.push_back(std::move(d));
    return true;
}

void champ_renomme(trig_appel* t)
{
    ii projet{};
    uint32_t no_concept = 0;
    if (!champ_lire(t, &projet, &no_concept)) return;
    bool supprime = detruit(t);
    std::string ancien = t->statut == BD_STATUT_CREE ? std::string() : nom_de(t->base, t->occurrence, true);
    std::string nouveau = supprime ? std::string() : nom_de(t->base, t->occurrence, false);
    if (!supprime && ancien == nouveau && t->statut != BD_STATUT_CREE) return;
    contexte_module* ctx = scope_ctx();
    ii schema{};
    ii_enum e;
    ii_enum_debut(t->base, &e, 0, &projet, P_SCHEMAS(), &schema);
    while (ii_enum_suivant(&e)) {
        for (const cpt::ref_attr& a : TEXTES) {
            bd_valeur v{};
            bdut_consulter(t->base, &schema, a(), &v);
            if (v.flags & BD_VAL_NUL) continue;
            hmem texte = 0;
            std::memcpy(&texte, bd_val(&v), sizeof texte);
            scope_rec* r = scope_texte_lire(nullptr, texte);
            bd_mem_incr_decr(ctx, &v, 0);
            if (!r) continue;
            bool change = false;
            try {
                change = scope_suivre(r, no_concept, ancien, nouveau, supprime);
            } catch (...) {
                scope_liberer(r);
                ii_enum_fin(&e);
                throw;
            }
            hmem ecrit = change ? scope_texte_ecrire(r) : 0;
            scope_liberer(r);
            if (!ecrit) continue;
            bd_valeur n{};
            n.type = a()->pmtype;
            std::memcpy(bd_val(&n), &ecrit, sizeof ecrit);
            bdut_modifier(t->base, &schema, a(), &n);
        }
    }
    ii_enum_fin(&e);
}

}  // namespace

void scope_triggers_installer()
{
    scope_numeros_attribuer();
    cpt::trig_enregistrer(41089, &projet_ajoute, {"projet"});
    cpt::trig_enregistrer(41091, &champ_ajoute_ou_detruit, {"caracter_cplt"});
    cpt::trig_enregistrer(61449, &schema_change, {"repres_velq"},
                          {"repres_velq.s_integ_permis", "repres_velq.s_propage_super", "repres_velq.s_params_super",
                           "repres_velq.s_propage_sous", "repres_velq.s_params_sous", "repres_velq.s_acc_propag_super",
                           "repres_velq.s_acc_params_super", "repres_velq.s_acc_propag_sous",
                           "repres_velq.s_acc_params_sous"});
    cpt::trig_enregistrer(61579, &champ_renomme, {"caracter_cplt"}, {"caracter_cplt.nom"});
}
