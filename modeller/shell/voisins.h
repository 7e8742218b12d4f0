/*
** modeller/shell/voisins.h  --  what the shell needs of the subsystems that are still to come
**
** The shell calls into model files, diagram windows, relational concepts,
** object screens, integration, transformation tools, the dictionary link and
** the work modes.  Until each subsystem lands, the least of what the shell
** relies on stands here, one function each, with the subsystem's own name:
** the subsystem's real function replaces its stand-in (one definition in one
** voisins_*.cpp file) and nothing else changes.  What lives in the
** repository library (the SQL call layer, the shared-repository connection)
** or the base library stands in namespace `voisin`, so that it can never
** take the place of the library's own function when both exist.
**
** Interface:  the functions below, by subsystem.
*/
#pragma once

#include "modeller/diagram/diagramme.h"
#include "modeller/shell/appli.h"
#include "platform/base/gui/gui_types.h"
#include "repository/api/bd.h"

#include <cstdint>
#include <string>

/* ---- diagram windows and graphics --------------------------------------- */

/* The record of one shown diagram and its services: modeller/diagram/diagramme.h.
** Raises 2248 when no further window may be opened. */
void fen_nb_possible_verifier();
/* A new model occurrence under the project: name, creator, creation date. */
void modele_occ_creer(bd_base* base, ii* modele, const ii* projet);
/* A new project: a copy of the dictionary's first project, or of `projet`
** in `source`, else an empty one. */
void projet_creer(bd_base* base, ii* projet, bd_base* source);
void schema_curseurs_init();
void casier_trig_init();
void palette_creer(appli_descripteur* d, appli_palette* p);
void palettes_detruire(appli_descripteur* d);
/* The static table of the eleven palette rows. */
palette_description* palettes_table();
void repres_precharger(bd_base* base, const ii* representation);
/* Retitles the windows of a project. */
void fen_titres_maj(bd_base* base, const ii* projet);

/* ---- model files and schemas --------------------------------------------- */

/* The program-error display: shows the code (2818 never) with its message
** arguments; a code 0 carries its whole text in `a`.  Always answers 1. */
int erreur_afficher(int32_t code, const char* a = nullptr, const char* b = nullptr);
/* The shared work database, created on first use; its release. */
bd_base* base_travail_get();
void base_travail_liberer();
/* Opens a file named by the user (`texte` 1: in the text viewer): a window
** of the model it brought, or 0 when none (already reported or shown as
** text).  An error other than a file error is raised after showing the text. */
fenetre modele_ouvrir(const char* nom, void* appli_fichiers, int texte);
fenetre modele_ouvrir_dlg();
/* The model-file subsystem's trap on database creation, its application
** init and its statistics trigger (its model traps: modelfile/depot.h). */
void modele_trap_base_installer();
void appli_fichiers_init(appli_descripteur* d);
void stats_trig_installer();
/* The constants of the data-structure update; the name-lookup program it prepares. */
bd_programme* struct_constantes_init();
/* Its identifier values "0", "1" and "N" (rank 0 to 2), null before the init. */
constexpr uint32_t STRUCT_NB_CONSTANTES = 3;
const bd_valeur* struct_constante(uint32_t rang);
/* The root schema of a schema; answers the number of levels climbed. */
int schema_racine_get(bd_base* base, ii* racine, const ii* schema);
/* Calls `rappel` for the project (flag 1), each schema (2) and each diagram
** (4) below `occ`, sub-schemas too unless flag 8. */
using hierarchie_rappel = void (*)(bd_base* base, const ii* occ, int profondeur, void* donnees);
void hierarchie_parcourir_occ(bd_base* base, const ii* occ, uint32_t flags, hierarchie_rappel rappel, void* donnees);
/* 1 when no password is set or the typed one is accepted. */
int mot_de_passe_demander(bd_base* base, const bd_valeur* mot_de_passe, int mode);
/* Copies the attribute from `autre` when the occurrence's is null; 1 when
** both are null. */
int attr_copier_si_nul(bd_base* base, const ii* occ, const meta_attr* a, const ii* autre);
/* A new handle (tag "TCHN") holding the two texts one after the other. */
hmem chaine_concatener(contexte_module* ctx, hmem a, hmem b);
/* The order of two schemas. */
int schema_ordre(bd_base* base, const ii* a, const ii* b);

/* ---- relational diagram concepts -------------------------------------------- */

void connecteur_constantes_init();
void zones_requetes_init();
void repres_notation_defaut_ecrire(bd_base* base, const ii* diagramme);

/* ---- object screens and concept behaviour ----------------------------------- */

void ecran_module_init();
void ecran_module_exit();
/* The engine's hook run after each meta-model load. */
void ecran_apres_charger_poser(void (*hook)());
/* Marks the screen elements of an attribute. */
void ecran_elements_marquer(const meta_attr* a);
/* Hooks 0 to 4 of the engine; answers the previous one. */
using ecran_hook = void (*)();
ecran_hook ecran_hook_set(int numero, ecran_hook hook);
ecran_hook ecran_hook_get(int numero);
void ecrans_modeleur_init();
void trig_newera_init();
/* The engine's own screen procedure, and the open screens of a database. */
int ecran_proc(fenetre page, fen_evt* e);
uint32_t ecrans_ouverts_nb();
/* The text the screen engine's message hook gives an entry of the error list. */
std::string ecran_erreur_message(const bd_erreur* e);
/* The default uniqueness test of names. */
int nom_unique_test_defaut(bd_base* base, const ii* occ, const meta_attr* a, const bd_valeur* nom);
void ecran_titres_maj(bd_base* base, const ii* occ);

/* ---- schema integration and propagation ------------------------------------- */

void propagation_triggers_installer();
void superviseur_init();
void superviseur_pending_liberer();
void superviseur_rapport_ecrire();
void superviseur_etat_creer(fen_repres* f);
void superviseur_etat_liberer(fen_repres* f);
/* The window record's outgoing scope indexes, read when it is made and freed with it. */
void schema_scopes_lire(fen_repres* f);
void schema_scopes_liberer(fen_repres* f);
int schema_acces_dlg(bd_base* base, const ii* schema, hmem options);
int schema_ajouter(bd_base* base, const ii* occ, int mode);
/* The schema path from below the root, without default versions (at most `taille` - 1 bytes). */
void schema_chemin_texte(bd_base* base, const ii* schema, char* sortie, size_t taille);

/* ---- transformation tools, dictionary link, work modes -------------------- */

void trig_derivation_init();
void dico_fen_init();
void dico_fen_exit();
void dico_menu_init();
bd_base* dico_base_get();
void synon_trig_init();

/* ---- the shell's own ---------------------------------------------------------- */

/* The desktop's event callback. */
int desktop_cb(fenetre f, fen_evt* e);
/* The rows of the options sheet. */
struct options_page {
    int32_t dialogue;
    uint32_t prefs;
};
const options_page* options_pages(uint32_t* nb);
/* The preference descriptor's procedure: the option pages' callbacks for new diagrams. */
void options_preferences_installer();
