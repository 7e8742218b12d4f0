/*
** modeller/workmodes/pmq/ecrans/pmq_calculs.cpp  --  calculated attributes of the master-file concepts
**
** A section is "Unused" while no field lies in it; a location says what uses
** it (fields, classes, sections, a multi-dimensional index, in that order);
** a master file is or is not its schema's default; a field's flags join its
** column's "derived by a function" bit and its own "group" bit.
**
** The membership values change only when an owner's first member arrives or
** its last one leaves, so the triggers count the owner's members and stay
** quiet otherwise: a master file of thousands of fields would else send a
** notification per field to every open screen.
**
** Interface (pmq_ecrans.h):  zoq_pmq_section_funused_calc, zoq_pmq_location_fusage_calc,
**                            zoq_pmq_mfd_fis_def_calc, zoq_pmq_col_ext_fbit_flags_calc,
**                            pmq_observateur_poser
*/
#include "modeller/workmodes/pmq/ecrans/pmq_ecrans.h"

#include "modeller/behaviour/comportement.h"
#include "modeller/screens/ecran.h"

#include <algorithm>
#include <cstring>

namespace {

cpt::ref_comp COL_EXT{"pmq_col_ext"}, SECTION{"pmq_section"}, TABLE_EXT{"pmq_table_ext"}, INDEX_MD{"index_md"},
    LOCATION{"pmq_location"}, MFD{"pmq_mfd"};
cpt::ref_attr X_SECTION{"pmq_col_ext", "le_pmq_section"}, S_CHAMPS{"pmq_section", "les_pmq_col_ext"},
    X_LOCATION{"pmq_col_ext", "le_pmq_location"}, S_LOCATION{"pmq_section", "le_pmq_location"},
    T_LOCATION{"pmq_table_ext", "le_pmq_location"}, I_LOCATION{"index_md", "le_pmq_location"},
    L_CHAMPS{"pmq_location", "les_pmq_col_ext"}, L_CLASSES{"pmq_location", "les_pmq_table_ext"},
    L_SECTIONS{"pmq_location", "les_pmq_section"}, L_INDEX{"pmq_location", "le_index_md"},
    M_SCHEMA{"pmq_mfd", "le_repres_velq"}, M_DEFAUT{"pmq_mfd", "le_repres_velq_def"},
    R_DEFAUT{"repres_velq", "le_pmq_mfd_def"}, X_COLONNE{"pmq_col_ext", "le_colonne"},
    X_GROUPE{"pmq_col_ext", "is_group"}, C_DERIVE{"colonne", "est_deriv_fn"}, C_CHAMP{"colonne", "le_pmq_col_ext"};

/* Location usages, in the order a read looks for them. */
enum : uint32_t { USAGE_AUCUN = 0, USAGE_INDEX = 1, USAGE_SECTIONS = 2, USAGE_CHAMPS = 3, USAGE_CLASSES = 4 };

struct declencheur {
    hmem h = 0;
    uint32_t generation = 0;
};
declencheur g_funused, g_fusage, g_fis_def, g_fbit_flags;
pmq_observateur_fn g_observateur = nullptr;

void nombre_poser(bd_valeur* v, uint32_t n)
{
    v->flags &= ~uint32_t(BD_VAL_NUL);
    std::memset(bd_val(v), 0, v->type ? v->type->longueur : sizeof n);
    std::memcpy(bd_val(v), &n, std::min<size_t>(sizeof n, v->type ? v->type->longueur : sizeof n));
}

uint32_t nombre_demande(const bd_valeur* v)
{
    if (!v || (v->flags & BD_VAL_NUL) || !v->type) return 0;
    uint32_t n = 0;
    std::memcpy(&n, bd_val(v), std::min<size_t>(sizeof n, v->type->longueur));
    if (v->type->longueur == 1) n &= 0xFF;
    if (v->type->longueur == 2) n &= 0xFFFF;
    return n;
}

const meta_type* type_calc(const meta_comp* c, const char* nom)
{
    const meta_attr_calc* a = c ? bd_pmattr_calc_from_nom_tf(qor_ctx(), c, nom, bd_tool_filter(qor_ctx())) : nullptr;
    return a ? a->pmtype : bd_pmtype_from_nom(qor_ctx(), "UINT");
}

void notifier(hmem trigger, const ii* occ, const meta_type* type, uint32_t n)
{
    bd_valeur v{};
    v.type = type;
    nombre_poser(&v, n);
    calc_trig_propager(trigger, occ, &v);
    if (g_observateur) g_observateur(trigger, occ, n);
}

uint32_t nb_membres(bd_base* b, const ii* owner, const meta_attr* a)
{
    uint32_t n = 0;
    if (a) bdut_nb_voisins(b, owner, a, &n);
    return n;
}

uint32_t usage(bd_base* b, const ii* location)
{
    if (nb_membres(b, location, L_CHAMPS())) return USAGE_CHAMPS;
    if (nb_membres(b, location, L_CLASSES())) return USAGE_CLASSES;
    if (nb_membres(b, location, L_SECTIONS())) return USAGE_SECTIONS;
    ii index{};
    if (cpt::lien(b, location, L_INDEX(), &index)) return USAGE_INDEX;
    return USAGE_AUCUN;
}

uint32_t drapeaux(bd_base* b, const ii* champ)
{
    ii col{};
    uint32_t n = 0;
    if (cpt::lien(b, champ, X_COLONNE(), &col) && cpt::lire_entier(b, &col, C_DERIVE()) != 0) n |= 2;
    if (cpt::lire_entier(b, champ, X_GROUPE()) != 0) n |= 1;
    return n;
}

/* A member came to or left an owner through `lien`; the owner's members
** through `retour` are counted, and the owner notified only when the count
** crossed between none and some. */
using valeur_de = uint32_t (*)(bd_base*, const ii*);
void membre_change(trig_appel* t, const meta_attr* lien, const meta_attr* retour, const meta_type* type,
                   valeur_de valeur)
{
    bd_base* b = t->base;
    auto arrivee = [&](const ii& owner) {
        if (!cpt::existe(b, &owner)) return;
        if (nb_membres(b, &owner, retour) == 1) notifier(t->trigger, &owner, type, valeur(b, &owner));
    };
    auto depart = [&](const ii& owner) {
        if (!cpt::existe(b, &owner)) return;
        if (nb_membres(b, &owner, retour) == 0) notifier(t->trigger, &owner, type, valeur(b, &owner));
    };
    ii owner{};
    if (!t->attribut) {
        if (t->statut == BD_STATUT_CREE && cpt::lien(b, t->occurrence, lien, &owner)) arrivee(owner);
        else if (t->statut == BD_STATUT_DETRUIT && cpt::lien_ancien(b, t->occurrence, lien, &owner)) depart(owner);
        return;
    }
    /* A created member's link is the concept trigger's to report, a destroyed one's too. */
    if (t->statut != BD_STATUT_MODIFIE) return;
    ii ancien{};
    bool a_ancien = cpt::lien_ancien(b, t->occurrence, lien, &ancien);
    bool a_nouveau = cpt::lien(b, t->occurrence, lien, &owner);
    if (a_ancien && a_nouveau && ancien.objet == owner.objet) return;
    if (a_nouveau) arrivee(owner);
    if (a_ancien) depart(ancien);
}

uint32_t section_valeur(bd_base* b, const ii* section) { return nb_membres(b, section, S_CHAMPS()) ? 1 : 0; }

void trig_funused(trig_appel* t)
{
    membre_change(t, X_SECTION(), S_CHAMPS(), type_calc(SECTION(), "funused"), &section_valeur);
}

void trig_fusage(trig_appel* t)
{
    const meta_comp* c = t->attribut ? t->attribut->pmcomp : t->comp;
    const meta_attr* lien = nullptr;
    const meta_attr* retour = nullptr;
    if (c == COL_EXT()) lien = X_LOCATION(), retour = L_CHAMPS();
    else if (c == SECTION()) lien = S_LOCATION(), retour = L_SECTIONS();
    else if (c == TABLE_EXT()) lien = T_LOCATION(), retour = L_CLASSES();
    else if (c == INDEX_MD()) lien = I_LOCATION(), retour = L_INDEX();
    if (!lien || !retour) return;
    membre_change(t, lien, retour, type_calc(LOCATION(), "fusage"), &usage);
}

void trig_fis_def(trig_appel* t)
{
    ii schema{};
    bool oui = cpt::existe(t->base, t->occurrence) && cpt::lien(t->base, t->occurrence, M_DEFAUT(), &schema);
    if (cpt::existe(t->base, t->occurrence)) notifier(t->trigger, t->occurrence, type_calc(MFD(), "fis_def"), oui ? 1 : 0);
}

void trig_fbit_flags(trig_appel* t)
{
    bd_base* b = t->base;
    if (!t->attribut || !cpt::existe(b, t->occurrence)) return;
    ii champ = *t->occurrence;
    if (t->attribut == C_DERIVE() && !cpt::lien(b, t->occurrence, C_CHAMP(), &champ)) return;
    if (!cpt::existe(b, &champ)) return;
    notifier(t->trigger, &champ, type_calc(COL_EXT(), "fbit_flags"), drapeaux(b, &champ));
}

/* The trigger is made on the first registration of each run (tests start
** several runs in one process) and the requesting field added to it. */
uint32_t enregistrer(calc_requete* r, declencheur& d, uint32_t masque, bd_trig_proc proc,
                     std::initializer_list<const char*> comps, std::initializer_list<const char*> attrs)
{
    if (!d.h || d.generation != comportement_generation()) {
        d.h = cpt::trig_enregistrer(masque, proc, comps, attrs);
        d.generation = comportement_generation();
    }
    return r->argument ? calc_trig_element_ajouter(d.h, reinterpret_cast<const meta_element*>(r->argument)) : 0;
}

}  // namespace

void pmq_observateur_poser(pmq_observateur_fn f) { g_observateur = f; }

uint32_t zoq_pmq_section_funused_calc(calc_requete* r)
{
    switch (r->requete) {
    case CALC_INFO: r->argument = 1; return 0;
    case CALC_LIRE: nombre_poser(r->valeur, section_valeur(r->base, r->occurrence)); return 0;
    case CALC_ENREGISTRER:
        return enregistrer(r, g_funused, 0xF20A, &trig_funused, {"pmq_col_ext"}, {"pmq_col_ext.le_pmq_section"});
    default: return 0;
    }
}

uint32_t zoq_pmq_location_fusage_calc(calc_requete* r)
{
    switch (r->requete) {
    case CALC_INFO: r->argument = 1; return 0;
    case CALC_LIRE: nombre_poser(r->valeur, usage(r->base, r->occurrence)); return 0;
    case CALC_ENREGISTRER:
        return enregistrer(r, g_fusage, 0xF20A, &trig_fusage, {"pmq_col_ext", "pmq_section", "pmq_table_ext", "index_md"},
                           {"pmq_col_ext.le_pmq_location", "pmq_section.le_pmq_location",
                            "pmq_table_ext.le_pmq_location", "index_md.le_pmq_location"});
    default: return 0;
    }
}

uint32_t zoq_pmq_mfd_fis_def_calc(calc_requete* r)
{
    switch (r->requete) {
    case CALC_LIRE: {
        ii schema{};
        nombre_poser(r->valeur, cpt::lien(r->base, r->occurrence, M_DEFAUT(), &schema) ? 1 : 0);
        return 0;
    }
    case CALC_ECRIRE: {
        bd_base* b = r->base;
        ii schema{}, defaut{};
        if (!cpt::lien(b, r->occurrence, M_SCHEMA(), &schema)) return 0;
        if (nombre_demande(r->valeur) != 0) {
            cpt::ecrire_lien(b, &schema, R_DEFAUT(), r->occurrence);
        } else if (cpt::lien(b, &schema, R_DEFAUT(), &defaut) && defaut.objet == r->occurrence->objet) {
            /* Another master file's default standing is not this one's to clear. */
            cpt::ecrire_nul(b, &schema, R_DEFAUT());
        }
        return 0;
    }
    case CALC_ENREGISTRER:
        return enregistrer(r, g_fis_def, 0x5208, &trig_fis_def, {}, {"pmq_mfd.le_repres_velq_def"});
    default: return 0;
    }
}

uint32_t zoq_pmq_col_ext_fbit_flags_calc(calc_requete* r)
{
    switch (r->requete) {
    case CALC_LIRE: nombre_poser(r->valeur, drapeaux(r->base, r->occurrence)); return 0;
    case CALC_ECRIRE: {
        /* Only the column's bit is written: "group" is the field's own attribute, set on its page. */
        bd_base* b = r->base;
        ii col{};
        if (!cpt::lien(b, r->occurrence, X_COLONNE(), &col)) return 0;
        uint32_t voulu = (nombre_demande(r->valeur) >> 1) & 1;
        /* A column never marked counts as not derived. */
        const uint32_t avant = cpt::lire_entier(b, &col, C_DERIVE()) != 0 ? 1 : 0;
        if (avant != voulu) cpt::ecrire_entier(b, &col, C_DERIVE(), voulu);
        return 0;
    }
    case CALC_ENREGISTRER:
        return enregistrer(r, g_fbit_flags, 0x5208, &trig_fbit_flags, {},
                           {"pmq_col_ext.is_group", "colonne.est_deriv_fn"});
    default: return 0;
    }
}
