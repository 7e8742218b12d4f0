/*
** modeller/targethost/cible_hote.h  --  the target-system host: what the rest of the program calls
**
** The catalogue of target systems (one ".typ" file each in the target
** systems folder beside the program), the target driver that loads a
** schema's target library for one command, Forward Engineering and
** Validate, the installation of target systems in projects, and the
** services the target libraries call back (cible_services).
**
** Generation and validation are headless jobs: they include no window
** type beyond the handles of gui_types.h; the wizard and the dialogs that
** drive them live in their own files.  The command line reaches Forward
** Engineering through ddl_generer_fichier.
**
** Interface:  the catalogue (cibles_parcourir, cible_trouver, cible_fichier_get,
**             cible_ouvrir, cible_fermer, cible_type_trouver, cible_type_champ_trouver,
**             cible_types_alias_egaux, cibles_menu, cibles_menu_item_get,
**             cibles_menu_vider, cibles_dossier_poser, cibles_oublier),
**             the driver (cible_pilote_ouvrir, cible_lib_charger, cible_pilote_fermer,
**             cible_fonction_trouver, cible_condition_trouver, schema_cible_dll_existe,
**             schema_cible_gabarit_existe, cible_services, repi_charger),
**             the commands (cible_generer_assistant, ddl_generer, ddl_passe_executer,
**             ddl_generer_fichier, cible_valider), installation (cible_occ_trouver,
**             cible_occ_creer, cible_nom_version, cible_installer, cible_appliquer,
**             type_correspondance_traduire, cible_defaut_dlg), cible_mode_lot,
**             valeurs_unifiees_propager, domaine_unif_trig, occ_attributs_lire/_ecrire/_liberer,
**             the physical concepts (cible_racine_get,
**             schema_cible_get, cmd_cible_valide, element_cible_exclu, occ_cible_differe),
**             the target names of physical concepts (libelle_cible_formater,
**             libelle_cible_installer, libelle_cible_designer),
**             the copy between projects (occ_copier_projet, occ_liens_copier, occ_valeurs_egales)
*/
#pragma once

#include "modeller/targethost/typ.h"
#include "targets/common/cible.h"

#include "platform/base/gui/gui_types.h"
#include "repository/api/bd.h"

#include <cstdint>

struct fen_repres;

/* ---- the catalogue ------------------------------------------------------------ */

/* The catalogue (vector of cible_catalogue_entree sorted by target number),
** built on first use and kept; 0 when there is no target systems folder. */
hmem cibles_parcourir();
/* Copies the entry of a target number; 0 when unknown. */
int cible_trouver(cible_catalogue_entree* sortie, int32_t id);
/* The file reference of a target's ".typ" file (shared, not a copy). */
int cible_fichier_get(hmem* sortie, int32_t id);
/* A new vector holding the list of kind 1 to 5 of the target's file; 0 when
** the target is unknown or its file cannot be read (and, for kind 2, when
** it has no alias list).  Free it with cible_fermer. */
int cible_ouvrir(int32_t id, hmem* sortie, int genre);
void cible_fermer(hmem liste, int genre);
/* The first row of a kind 3 or 4 list whose name is `nom`, case ignored. */
int cible_type_trouver(hmem liste, const char* nom, typ_type_ligne* sortie);
/* In a row's values: the first whose attribute is `a` (when not null) or whose code is `code`. */
int cible_type_champ_trouver(const typ_type_ligne* ligne, const meta_attr* a, int32_t code, char* sortie,
                             size_t taille);
/* 1 when the two names are equal, or aliases of each other (kind 2 list). */
int cible_types_alias_egaux(hmem alias, const char* nom1, const char* nom2);

/* "Target Systems" menus: item data are "TYPS" blocks. */
struct cible_menu_donnee {
    char nom[50];
    char version[50];
    int32_t id;
};
constexpr int32_t CIBLE_ID_UTILISATEUR = 1000;
void cibles_menu(typ_etat* t, menu_h menu, int avec_utilisateur, const bd_valeur* id_courant);
int cibles_menu_item_get(typ_etat* t, int32_t id_item, menu_h menu, hmem* donnee);
void cibles_menu_vider(menu_h menu, int enlever);

/* The folder whose subfolders are searched for the target systems folder
** (the program's folder by default); forgets the catalogue.  For tools and
** tests that do not run from the program's folder. */
void cibles_dossier_poser(const char* dossier);
/* Forgets the catalogue and the folder found (the next use builds them again). */
void cibles_oublier();
/* The target systems folder found, "" when none. */
const char* cibles_dossier();

/* ---- the target driver ------------------------------------------------------ */

extern void* const cible_services[CIBLE_NB_SERVICES];

/* Opens the schema's target driver: with templates 0 everything but the
** template engine and the value interface.  Null after its message. */
cible_descripteur* cible_pilote_ouvrir(bd_base* base, const ii* schema, int avec_gabarits);
/* Loads the library of a catalogue entry and lets it build its descriptor. */
cible_descripteur* cible_lib_charger(hmem* emplacement, const char* nom_lib, const cible_catalogue_entree* entree,
                                     int32_t id, char* message);
/* Closes a driver; the caller freed the base type list before. */
void cible_pilote_fermer(cible_descripteur* d);
/* The template engine's resolvers. */
void* cible_fonction_trouver(contexte_module* ctx, const char* nom, void* descripteur);
int32_t cible_condition_trouver(contexte_module* ctx, const char* nom, void* descripteur);
int schema_cible_dll_existe(bd_base* base, const ii* schema);
int schema_cible_gabarit_existe(bd_base* base, const ii* schema);
/* The value interface plug-in, loaded once per process; 0 after its alert
** (the loader of modeller/tools/ritriggers/repi_charger.cpp). */
int repi_charger(repi* r, void* user);

/* ---- the commands ------------------------------------------------------------- */

/* Target System Plug-In > Forward Engineering on a diagram window's schema. */
void cible_generer_assistant(fen_repres* f);
/* The same on a schema, for callers without a window record. */
void cible_generer_schema(bd_base* base, const ii* schema, fenetre parent);
/* Generation into the descriptor's open output stream. */
void ddl_generer(cible_descripteur* d);
void ddl_passe_executer(cible_descripteur* d, int creer);
/* Forward Engineering without windows (the command line): the schema's
** script written to `chemin` with the default options (`options` replaces
** the option word when nonzero), through a temporary file swapped in.
** Answers 0, or a nonzero status after one message on stderr. */
int ddl_generer_fichier(bd_base* base, const ii* schema, const char* chemin, uint32_t options = 0);
/* Target System Plug-In > Validate, on a schema or on a diagram window's current schema. */
void cible_valider(bd_base* base, const ii* schema);
void cible_valider(fen_repres* f);

/* Messages to stderr instead of alerts, for runs without windows. */
void cible_mode_lot(int actif);
int cible_est_mode_lot();

/* ---- installation in projects ---------------------------------------------- */

ii* cible_occ_trouver(int32_t id, const ii* projet, ii* sortie);
void cible_occ_creer(int32_t id, const ii* projet, ii* sortie);
int cible_nom_version(int32_t id, char* nom, char* version);
int cible_installer(int32_t id, const ii* projet, ii* sortie, int ajouter_domaines, int ajouter_types,
                    int ajouter_udf, int32_t reserve, int liste_abregee, int montrer_rapport);
void cible_appliquer(typ_etat* t);
void type_correspondance_traduire(char* sortie, size_t taille, const bd_valeur* nom, hmem source, hmem cible);
void cible_defaut_dlg(const ii* projet, ii* sortie);

/* ---- the Physical Concepts menu and screen elements by target family --------- */

/* The family of a target number: the ROOT ID of its catalogue entry (the
** number stays when it is not catalogued); answers it. */
int32_t cible_racine_get(int32_t* numero);
/* The schema's target number (18 when it has none), its family with `famille` 1. */
int32_t schema_cible_get(bd_base* base, const ii* schema, int32_t* sortie, int famille);
/* The "Physical Concepts" (1292) or "Target System Plug-In" (1544) item of
** `menu` set for the schema's family (enabled state and text); 1 when the
** family has a Physical Concepts menu.  concepts_menu_construire fills its
** submenu; concepts_menu_commande opens the chosen concept's screen on the
** window's schema (the menu bar's declarations: voisins_commandes.h). */
/* 1 when screen element `element` does not apply to the target family of
** the occurrence's schema (a domain: its own target); element_cible_exclu
** is the rule itself for a family (a partition and its `choix`). */
int cmd_cible_valide(bd_base* base, int32_t element, const ii* occ);
int element_cible_exclu(int32_t famille, int32_t element, bool est_part, bool choix_nul, uint32_t choix);
/* 1 when the procedure's `categorie` is set and is not `numero`. */
int occ_cible_differe(bd_base* base, const ii* occ, int32_t numero);

/* ---- names of the physical concepts by target system ------------------------ */

/* The repository's name formatter (hook 4 of bdut_trap_add) for the
** concepts and attributes of list 21950: the name that the target system of
** the schema designated by the sixth argument uses (a tablespace is a
** "dbspace" for one, a "segment" for another).  Every other request, and
** every request that designates no schema, goes unchanged to the hook it
** replaced. */
void libelle_cible_formater(contexte_module* ctx, char* sortie, size_t taille, uint32_t quoi, const void* meta,
                            const meta_attr* const* designation);
/* Installs libelle_cible_formater over the current hook 4, which it then
** chains to; nothing when it is the current hook already.  The file
** concept's start-up calls it. */
void libelle_cible_installer(contexte_module* ctx);
/* The sixth argument of hook 4 is, for the repository's own error display,
** a null-ended list of excluded attributes.  A caller that names a schema
** passes instead what libelle_cible_designer makes of a value (an
** occurrence: a schema, or an occurrence linked to one; or a whole number:
** a target number): a list that a formatter reading exclusions sees as
** excluding nothing of the meta-model, and that libelle_cible_formater
** recognises.  The record and the value outlive the call. */
struct libelle_cible_designation {
    const meta_attr* mots[3];
};
const meta_attr* const* libelle_cible_designer(libelle_cible_designation* d, const bd_valeur* valeur);

/* ---- target-system objects copied between projects ------------------------- */

/* The counterpart in `projet` of `destination` of a data type, domain,
** target system, common item or user-defined field (other concepts raise
** 6154): 1 when it exists there (in `sortie`); else 0 with, when `creer`,
** a new copy bringing what it depends on (target system, data type,
** logical domain, domain values, field values), or a null `sortie`.
** Inside the caller's transaction of the destination. */
int occ_copier_projet(bd_base* source, const ii* occ, bd_base* destination, const ii* projet, ii* sortie, int creer);
/* The user-defined field values of `occ` onto its copy (the fields found or copied there). */
void occ_liens_copier(bd_base* source, const ii* occ, bd_base* destination, const ii* copie);
/* 1 when the two occurrences have equal values in their concept's semantic key. */
int occ_valeurs_egales(bd_base* b1, const ii* o1, bd_base* b2, const ii* o2);

/* ---- values a domain imposes ------------------------------------------------- */

/* Trigger callback: a column (not a derived copy) whose domain imposes its
** values takes the domain's length, decimals, default, picture and case. */
void valeurs_unifiees_propager(trig_appel* t);
/* Trigger callback: a domain that imposes its values (changed, or made to
** impose them) gives them to every column (not a derived copy) and every
** other object with a length that it types; such an object (not a column)
** changed takes its domain's length and decimals back. */
void domaine_unif_trig(trig_appel* t);
/* What a uniform domain imposes, read from it (references held until
** occ_attributs_liberer), and written onto a column (default, picture,
** identity, 0 for a column of a foreign key, case, nulls) or any
** other object that has a length (its length and decimals). */
struct domaine_caracteristiques {
    bd_valeur longueur, nb_decimale, s_val_defaut, gabarit, s_identite, s_case_senstv, s_null_poss;
};
void occ_attributs_lire(bd_base* base, const ii* domaine, domaine_caracteristiques* r);
void occ_attributs_ecrire(bd_base* base, const ii* objet, const domaine_caracteristiques* r);
void occ_attributs_liberer(bd_base* base, domaine_caracteristiques* r);
