/*
** modeller/tools/structures/composition_trig.cpp  --  the triggers that keep compositions whole
**
** After every transaction: a new structure gets its root node, a node left
** without an owner is destroyed (an interrupted creation leaves no orphan),
** a new component gets its flags, connectivity defaults and sequence, and
** hierarchical names follow renames and moves, one level a trigger pass,
** down the whole tree; a component that changes kind closes its open
** description page, which shows the other kind's fields.  Maintenance stays still while the dictionary
** synchronisation runs, as the stamps do: what it loads is already whole.
** The triggers are registered once, when the concept `structure` receives
** event 1, and live until the run ends; the dispatch then registers the
** date stamps of structures and components too (structures_dates.cpp), and
** the rule by which a component typed by a domain that imposes its values
** takes the domain's length and decimals back (the target-system host's).
**
** Interface (structures.h):  dez_obj_structure, trig_structures_init, structures_procedures_enregistrer
** Calls:      modeller/behaviour (registration, suspension), repository/api
*/
#include "modeller/tools/structures/structures_int.h"

#include "modeller/behaviour/comportement.h"
#include "modeller/screens/ecran.h"
#include "modeller/shell/appli.h"
#include "modeller/shell/depot_aides.h"
#include "modeller/targethost/cible_hote.h"

#include "repository/api/ii_membres.h"

using namespace st;

namespace {

contexte_module* ctx() { return qor_ctx(); }
bool suspendue() { return dico_synchro_en_cours != 0; }

/* The text of string-table entry `id` (the connectivity defaults). */
std::string defaut(uint32_t id) { return shell::chaine(id); }

void texte_si_nul(bd_base* base, const ii* occ, const meta_attr* a, const std::string& t)
{
    if (nul(base, occ, a)) texte_ecrire(base, occ, a, t);
}

void sequence_assigner(bd_base* base, const ii* ss)
{
    const meta_attr* seq = A("sous_struct", "sequence");
    ii parent{};
    if (!nul(base, ss, seq) || !lien(base, ss, A("sous_struct", "le_noeud_struct_pere"), &parent)) return;
    bd_valeur v{};
    sequence_suivante_defaut(base, &parent, A("noeud_struct", "les_sous_struct_fils"), &v);
    entier_ecrire(base, ss, seq, valeur_entier(v));
}

/* The component's own node takes its parent's text and its own line. */
void hierar_suivre(bd_base* base, const ii* ss)
{
    ii parent{}, noeud{};
    if (!lien(base, ss, A("sous_struct", "le_noeud_struct_pere"), &parent) ||
        !lien(base, ss, A("sous_struct", "le_noeud_struct"), &noeud))
        return;
    std::string t = ligne_hierar(base, texte(base, &parent, A("noeud_struct", "nom_hierar")),
                                 texte(base, ss, A("sous_struct", "nom")),
                                 entier(base, ss, A("sous_struct", "categorie")));
    if (texte(base, &noeud, A("noeud_struct", "nom_hierar")) != t) texte_ecrire(base, &noeud, A("noeud_struct", "nom_hierar"), t);
}

void trig_structure_ajoutee(trig_appel* t)
{
    if (!cpt::existe(t->base, t->occurrence)) return;
    ii n{};
    if (lien(t->base, t->occurrence, A("structure", "le_noeud_struct"), &n)) return;
    ii projet{};
    lien(t->base, t->occurrence, A("structure", "le_projet"), &projet);
    n = noeud_creer(t->base, &projet, texte(t->base, t->occurrence, A("structure", "nom")));
    lier(t->base, t->occurrence, A("structure", "le_noeud_struct"), &n);
}

void trig_noeud_ajoute(trig_appel* t)
{
    if (!cpt::existe(t->base, t->occurrence)) return;
    if (nul(t->base, t->occurrence, A("noeud_struct", "le_role"))) bdut_detruire(t->base, t->occurrence);
}

void trig_sous_struct_ajoutee(trig_appel* t)
{
    bd_base* b = t->base;
    const ii* ss = t->occurrence;
    if (!cpt::existe(b, ss)) return;
    if (nul(b, ss, A("sous_struct", "prefix_ident"))) booleen_ecrire(b, ss, A("sous_struct", "prefix_ident"), false);
    if (nul(b, ss, A("sous_struct", "suffix_dep"))) booleen_ecrire(b, ss, A("sous_struct", "suffix_dep"), false);
    if (!suspendue()) {
        const std::string zero = defaut(3085), un = defaut(3086), n = defaut(3087);
        if (entier(b, ss, A("sous_struct", "categorie")) == SS_ELEMENT) {
            texte_si_nul(b, ss, A("sous_struct", "prefix_min"), un);
            texte_si_nul(b, ss, A("sous_struct", "prefix_max"), un);
        } else {
            texte_si_nul(b, ss, A("sous_struct", "prefix_min"), zero);
            texte_si_nul(b, ss, A("sous_struct", "prefix_max"), n);
            texte_si_nul(b, ss, A("sous_struct", "suffix_min"), un);
            texte_si_nul(b, ss, A("sous_struct", "suffix_max"), un);
        }
    }
    sequence_assigner(b, ss);
}

void trig_structure_nom(trig_appel* t)
{
    if (suspendue() || !cpt::existe(t->base, t->occurrence)) return;
    ii n{};
    if (!lien(t->base, t->occurrence, A("structure", "le_noeud_struct"), &n)) return;
    std::string nom = texte(t->base, t->occurrence, A("structure", "nom"));
    if (texte(t->base, &n, A("noeud_struct", "nom_hierar")) != nom) texte_ecrire(t->base, &n, A("noeud_struct", "nom_hierar"), nom);
}

void trig_noeud_nom(trig_appel* t)
{
    if (suspendue() || !cpt::existe(t->base, t->occurrence)) return;
    for (const ii& e : ii_membres(t->base, t->occurrence, A("noeud_struct", "les_sous_struct_fils"))) hierar_suivre(t->base, &e);
}

void trig_sequence(trig_appel* t)
{
    if (cpt::existe(t->base, t->occurrence)) sequence_assigner(t->base, t->occurrence);
}

void trig_sous_struct_place(trig_appel* t)
{
    if (suspendue() || !cpt::existe(t->base, t->occurrence)) return;
    hierar_suivre(t->base, t->occurrence);
}

void trig_categorie(trig_appel* t)
{
    sous_struct_desc_fermer(t->occurrence);
}

bool g_inscrits = false, g_unif = false;

void oublier() { g_inscrits = g_unif = false; }

/* A component's length and decimals are the domain's while the domain
** imposes them: a change of either, or of the domain link, takes them back.
** The other way (the domain changed) is the domain's own trigger. */
void unif_enregistrer()
{
    if (g_unif) return;
    g_unif = true;
    cpt::trig_enregistrer(0xF089 | BD_TRIG_SANS_VALEUR, &domaine_unif_trig, {"sous_struct"},
                          {"sous_struct.longueur", "sous_struct.nb_decimale", "sous_struct.le_domaine"});
}

}  // namespace

struct ecran_donnees;
int ecran_modifier_ss(ecran_donnees* s, fen_evt* e, const void* cible, int phase);

int trig_structures_init(intptr_t evenement)
{
    if (evenement != 1 || g_inscrits) return 1;
    g_inscrits = true;
    comportement_oubli_ajouter(&oublier);
    /* Hierarchical names are looked up without regard to case. */
    if (meta_coll* c = bd_find_pmcoll(ctx(), A("projet", "les_noeud_struct"), A("noeud_struct", "nom_hierar"), 1, nullptr))
        for (uint32_t i = 0; i < c->ppmattr_coll.nb(); ++i)
            if (meta_attr_coll* k = c->ppmattr_coll[i]; k && k->pmattr == A("noeud_struct", "nom_hierar"))
                k->pmtype = const_cast<meta_type*>(bd_pmtype_from_numero(ctx(), 9526));
    cpt::trig_enregistrer(0xA081, &trig_structure_ajoutee, {"structure"});
    cpt::trig_enregistrer(0xA081, &trig_noeud_ajoute, {"noeud_struct"});
    cpt::trig_enregistrer(0xA081, &trig_sous_struct_ajoutee, {"sous_struct"});
    cpt::trig_enregistrer(0x5088, &trig_structure_nom, {}, {"structure.nom"});
    cpt::trig_enregistrer(0x5088, &trig_noeud_nom, {}, {"noeud_struct.nom_hierar"});
    cpt::trig_enregistrer(0x5288, &trig_sequence, {}, {"sous_struct.sequence"});
    cpt::trig_enregistrer(0x5088, &trig_sous_struct_place, {},
                          {"sous_struct.le_noeud_struct_pere", "sous_struct.categorie", "sous_struct.nom"});
    cpt::trig_enregistrer(0x5008, &trig_categorie, {}, {"sous_struct.categorie"});
    return 1;
}

int dez_obj_structure(const ii* occ, intptr_t* message)
{
    const intptr_t code = message ? message[0] : 0;
    trig_structures_init(code);
    if (code == COMP_DEBUT) {
        structures_dates_enregistrer();
        unif_enregistrer();
    }
    switch (code) {
    case COMP_DEBUT:
    case COMP_FIN:
        return 1;
    case 13:
        if (occ && !ii_est_nul(occ) && appli())
            ecran_description_ouvrir(appli()->bureau, "eepi_structure", "tepist_structure", occ);
        return 1;
    default:
        /* The engine reads 1 as a refusal or a choice made (pages, popups,
        ** pickers); a structure has none of its own. */
        return 0;
    }
}

void structures_procedures_enregistrer()
{
    meta_callbacks_enregistrer("dez_obj_structure", reinterpret_cast<meta_procedure>(&dez_obj_structure));
    meta_callbacks_enregistrer("p8285_struc_exec", reinterpret_cast<meta_procedure>(&structure_composition_dlg));
    meta_callbacks_enregistrer("p8281_struc_exec", reinterpret_cast<meta_procedure>(&structure_desc_page));
    meta_callbacks_enregistrer("p8361_s_str_exec", reinterpret_cast<meta_procedure>(&sous_struct_desc_page));
    meta_callbacks_enregistrer("ecran_modifier_ss", reinterpret_cast<meta_procedure>(&ecran_modifier_ss));
}
