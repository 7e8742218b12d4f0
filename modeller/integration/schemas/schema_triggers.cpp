/*
** modeller/integration/schemas/schema_triggers.cpp  --  the triggers that keep a schema tree consistent
**
** Each representation is named after its schema's path, so a changed local
** name, version or super link renames it and the representations of every
** schema below; a sub-schema whose super link is cut goes with its super-
** schema; an occurrence linked to a super occurrence drops its bridge
** identifier and gets one back (its origin's) when the link is cut; a new
** schema takes the preference for generated columns.  They run in the update
** passes of the transaction's end, and write only what differs, so that a
** pass that changes nothing ends the passes.
**
** Interface (schemas.h):  schema_triggers_installer
** Calls:  modeller/behaviour (cpt::), modeller/shell (prefs), modeller/relational (the transfer
**         import flag), repository/ (vqdb40)
*/
#include "modeller/integration/schemas/schemas_int.h"

#include "modeller/relational/relationnel.h"
#include "modeller/shell/prefs.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr uint32_t PREF_GEN_COLONNE = 10072;
constexpr int PROFONDEUR_MAX = 1000;

bool vivante(bd_base* base, const ii* occ)
{
    return !ii_est_nul(occ) && bd_pii_existe(base, occ) && bd_log_get_statut(base, occ) != BD_STATUT_DETRUIT;
}

/* The link's target now and before the transaction, as the event carries them. */
void lien_valeurs(const trig_appel* t, db_objet* maintenant, db_objet* avant)
{
    *maintenant = *avant = 0;
    if (!t->valeur) return;
    if (!(t->valeur->flags & BD_VAL_NUL)) std::memcpy(maintenant, bd_val(t->valeur), sizeof *maintenant);
    if (!(t->valeur->flags & BD_VAL_ANCIEN_NUL)) std::memcpy(avant, bd_val_ancien(t->valeur), sizeof *avant);
}

/* The schema and its whole sub-tree store their paths again. */
void chemins_maj(bd_base* base, const ii* schema, int profondeur = 0)
{
    if (profondeur > PROFONDEUR_MAX || !vivante(base, schema)) return;
    schema_chemin_maj(base, schema);
    for (const ii& s : schema_sous_liste(base, schema)) chemins_maj(base, &s, profondeur + 1);
}

/* The schema a representation names: true when it is a diagram schema. */
bool schema_de_represent(bd_base* base, const ii* represent, ii* schema)
{
    bool nul = false;
    const uint32_t role = cpt::lire_entier(base, represent, sch::TYPE_ROLE(), &nul);
    if (nul || role != sch::SCHEMA()->numero || !cpt::lien(base, represent, sch::REPRESENT_ROLE(), schema)) return false;
    return cpt::lire_entier(base, schema, sch::EST_DIAGRAMME(), &nul) != 0 || nul;
}

/* A changed version of a schema becomes its representation's. */
void trig_version(trig_appel* t)
{
    bd_base* base = t->base;
    if (!vivante(base, t->occurrence)) return;
    ii represent{};
    if (!cpt::lien(base, t->occurrence, sch::LE_REPRESENT(), &represent)) return;
    sch::ecrire_texte(base, &represent, sch::REPRESENT_VERSION(), sch::lire_texte(base, t->occurrence, sch::VERS_LOCAL()));
}

/* The representation's old value put back: a sub-schema's version is its schema's. */
void remettre(bd_base* base, const trig_appel* t)
{
    bd_valeur v{};
    bd_new_from_old(base->ctx, &v, t->valeur);
    bd_mem_incr_decr(base->ctx, &v, 1);
    cpt::ecrire(base, t->occurrence, t->attribut, &v);
}

void trig_noms(trig_appel* t)
{
    bd_base* base = t->base;
    if (!vivante(base, t->occurrence)) return;
    if (t->comp == sch::SCHEMA()) {
        chemins_maj(base, t->occurrence);
        return;
    }
    ii schema{};
    if (!schema_de_represent(base, t->occurrence, &schema) || !vivante(base, &schema)) return;
    /* An import writes the names it reads; an open Transfer Parameters window alone writes none. */
    if (transfert_import_en_cours && t->valeur) {
        ii super{};
        const bool nom = t->attribut == sch::REPRESENT_NOM();
        if (!sch::super_de(base, &schema, &super)) {
            sch::ecrire_texte(base, &schema, nom ? sch::NOM_LOCAL() : sch::VERS_LOCAL(), sch::texte_de(*t->valeur));
        } else if (nom) {
            /* The name it had was its path; the path itself, since a level above may
            ** have been renamed in the same transaction and the old name be stale. */
            schema_chemin_maj(base, &schema);
        } else {
            remettre(base, t);
        }
    }
    for (const ii& s : schema_sous_liste(base, &schema)) chemins_maj(base, &s);
}

/* A sub-schema cut from its super-schema goes (the super-schema's deletion cuts it). */
void trig_super_coupe(trig_appel* t)
{
    bd_base* base = t->base;
    db_objet maintenant = 0, avant = 0;
    lien_valeurs(t, &maintenant, &avant);
    if (maintenant || !avant || !vivante(base, t->occurrence)) return;
    bdut_detruire(base, t->occurrence);
}

/* Linked to a super occurrence: no bridge identifier of its own; cut: its origin's. */
void trig_pont(trig_appel* t)
{
    bd_base* base = t->base;
    if (!vivante(base, t->occurrence)) return;
    const meta_attr* id = bd_pmattr_from_nom_tf(base->ctx, t->comp, "id_pont", bd_tool_filter(base->ctx));
    if (!id) return;
    db_objet maintenant = 0, avant = 0;
    lien_valeurs(t, &maintenant, &avant);
    if (maintenant) {
        cpt::ecrire_nul(base, t->occurrence, id);
        return;
    }
    if (!avant) return;
    std::string ident;
    if (sch::ident_global_generer(base, t->occurrence, &ident)) sch::ecrire_texte(base, t->occurrence, id, ident);
}

void trig_schema_nouveau(trig_appel* t)
{
    bd_base* base = t->base;
    if (t->statut != BD_STATUT_CREE || !vivante(base, t->occurrence)) return;
    const meta_attr* a = sch::attr("repres_velq", "s_gen_colonne");
    uint32_t oui = 0;
    if (prefs_lire(PREF_BOOL, PREF_GEN_COLONNE, &oui, sizeof oui) != PREFS_OK) oui = 1;
    cpt::ecrire_si_nul(base, t->occurrence, a, oui ? 1 : 0);
}

}  // namespace

hmem schema_triggers_installer()
{
    cpt::trig_enregistrer(21128, &trig_version, {}, {"repres_velq.s_vers_local"});
    cpt::trig_enregistrer(21128, &trig_noms, {},
                          {"represent.nom", "represent.version", "repres_velq.s_nom_local", "repres_velq.le_repres_velq_su"});
    cpt::trig_enregistrer(21640, &trig_super_coupe, {}, {"repres_velq.le_repres_velq_su"});
    cpt::trig_enregistrer(21128, &trig_pont, {},
                          {"table.le_table_su", "colonne.le_colonne_su", "direction.le_direction_su",
                           "combinaison.le_combinaison_su"});
    return cpt::trig_enregistrer(41089, &trig_schema_nouveau, {"repres_velq"});
}
