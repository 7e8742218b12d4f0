/*
** modeller/workmodes/synon/synon_validite.cpp  --  Synon/2E validity of specifications, kept by a trigger
**
** A successful Validate Specifications sets bit 1 of the schema's validity
** word, and the SDF export trusts it.  Any change to what the checks look at
** makes that stale: this update trigger clears the bit of the schema the
** changed occurrence belongs to, or of every schema of the project for the
** project-level concepts (common items, domains, data types, user fields).
** The registration of every Synon/2E trigger at start-up lives here too.
**
** Interface (synon.h):  synon_trig_init, synon_trig_ajouter2, synon_trig_validite
** Calls:  repository/api, modeller/behaviour (registration, suspension flag)
*/
#include "modeller/workmodes/synon/synon_int.h"

#include "modeller/behaviour/comportement.h"

using namespace syn;

namespace {

constexpr uint32_t BIT_VALIDE = 0x2;

/* The concept's attribute that carries a universal one, null when it has none. */
const meta_attr* universel(const meta_comp* c, const char* nom)
{
    const meta_attr_uniq* u = bd_find_pmattr_uniq_tf(ctx(), nom, BD_FILTRE_TOUS);
    return c && u ? bd_find_pmattr_tf(ctx(), c, u, BD_FILTRE_TOUS) : nullptr;
}

/* A link as the transaction's log holds it: the old target of an
** occurrence destroyed in the transaction; only a target that exists. */
bool lien_journal(bd_base* base, const ii& occ, const meta_attr* a, ii* sortie)
{
    *sortie = ii{};
    if (!a) return false;
    if (cpt::existe(base, &occ)) lien(base, occ, a, sortie);
    else cpt::lien_ancien(base, &occ, a, sortie);
    return cpt::existe(base, sortie);
}

void bit_effacer(bd_base* base, const ii& schema)
{
    const meta_attr* a = A("repres_velq", "s_est_valide_ga");
    bool nul = true;
    const uint32_t mot = entier(base, schema, a, &nul);
    if (nul || !(mot & BIT_VALIDE)) return;
    entier_poser(base, schema, a, mot & ~BIT_VALIDE);
}

}  // namespace

void synon_trig_init()
{
    synon_trig_ajouter2();
    synon_trig_ajouter();
}

void synon_trig_ajouter2()
{
    cpt::trig_enregistrer(0xA081, &synon_trig_validite,
                          {"choix", "colonne", "combinaison", "comb_coln", "comb_dir", "direction", "domaine", "table"});
    cpt::trig_enregistrer(0xA083, &synon_trig_validite, {"caracter_cplt", "item_commun", "type_base"});
    cpt::trig_enregistrer(0x5088, &synon_trig_validite, {},
                          {"colonne.est_deriv_cpy", "colonne.est_deriv_fn", "colonne.le_domaine", "colonne.le_item_commun",
                           "colonne.nom", "colonne.regle_deriv", "combinaison.le_colonne", "comb_coln.le_colonne",
                           "comb_coln.le_colonne_red ", "comb_coln.le_comb_coln_cv", "comb_coln.le_direction_dv",
                           "comb_coln.info_pont", "comb_coln.param_recher", "comb_dir.le_direction", "direction.conn_max",
                           "direction.conn_min", "direction.derive_tout", "direction.est_enfant", "direction.le_table",
                           "direction.nom"});
    cpt::trig_enregistrer(0x5088, &synon_trig_validite, {},
                          {"domaine.gabarit", "domaine.le_type_base", "domaine.longueur", "domaine.nb_decimale",
                           "domaine.nom", "domaine.valeur_unif", "item_commun.le_domaine", "item_commun.nom", "table.nom",
                           "type_base.longueur", "type_base.nom", "val_car_cplt.valeur"});
    cpt::trig_enregistrer(0x5488, &synon_trig_validite, {}, {"item_commun.le_domaine", "comb_coln.le_direction_dv"});
}

void synon_trig_validite(trig_appel* t)
{
    if (dico_synchro_en_cours) return;
    bd_base* base = t->base;
    const ii& occ = *t->occurrence;
    const meta_comp* c = t->comp ? t->comp : ii_to_pmcomp(base, occ.objet);
    if (!c) return;
    if (const meta_attr* a_projet = universel(c, "le_projet")) {
        ii projet{};
        if (!lien_journal(base, occ, a_projet, &projet)) return;
        for (const ii& s : membres(base, projet, A("projet", "les_repres_velq"))) bit_effacer(base, s);
        return;
    }
    ii schema{};
    if (const meta_attr* a_schema = universel(c, "le_repres_velq")) {
        lien_journal(base, occ, a_schema, &schema);
    } else if (c == C("comb_dir") || c == C("comb_coln")) {
        ii cle{};
        if (lien_journal(base, occ, universel(c, "le_combinaison"), &cle))
            lien_journal(base, cle, A("combinaison", "le_repres_velq"), &schema);
    } else {
        ii table{};
        if (lien_journal(base, occ, universel(c, "le_table"), &table))
            lien_journal(base, table, A("table", "le_repres_velq"), &schema);
    }
    if (cpt::existe(base, &schema)) bit_effacer(base, schema);
}
