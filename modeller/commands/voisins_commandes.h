/*
** modeller/commands/voisins_commandes.h  --  what the commands need of the subsystems still to come
**
** The router's dispatchers, the menu state and the desktop call into the
** diagram windows, relational concepts, object screens, model files,
** integration, the target-system host, the transformation tools, reports,
** the dictionary link, the outside work modes, printing and the shared
** repository.  Until each subsystem lands, the least of what is called
** stands here under the subsystem's own name, one function each; the real
** function replaces its stand-in in voisins_commandes.cpp and nothing else
** changes.  A stand-in of a user's command says that the command is not
** available yet; every stand-in notes its call in a journal that tests read.
**
** Interface:  the functions below, by subsystem; voisins_journal,
**             voisins_journal_effacer, voisins_observateur_poser
*/
#pragma once

#include "modeller/shell/voisins.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct bd_programme;
struct repi;

/* ---- the journal of calls ------------------------------------------------- */

const std::vector<std::string>& voisins_journal();
void voisins_journal_effacer();
/* Called with each stand-in's name as it is called (an empty function removes it). */
void voisins_observateur_poser(std::function<void(const char* nom)> f);

/* ---- diagram windows and graphics ---------------------------------------- */

/* The Window menu, closing projects, the Toolbars dialog, the window
** statistics and the symbol actions are the diagram windows' own
** (modeller/diagram/diagramme.h). */
/* The submenu of a command group of the diagram window menu: the diagram's
** own menu-group index (modeller/diagram/diagramme.h, menu_groupe_get). */
/* Star (tuile 0) or tile (tuile 1) arrangement of every box (tous 1) or of
** the selected ones (the diagram's own, modeller/diagram/arrangement.h). */
void arrangement_exec(fen_repres* f, int32_t tuile, int tous);
/* Show All: every hidden symbol of the window's diagram shown and selected
** (the diagram's own, modeller/diagram/graphics/graphique.h). */
void repres_tout_montrer(fen_repres* f);
/* Edit > Select..., Select According to Sub-schemas... and to Super-schema
** (the diagram's own, modeller/diagram/selection.h). */
void selection_commande(fen_repres* f);
void selection_sous_schemas(fen_repres* f);
void selection_super_schema(fen_repres* f);
/* The diagram's own (modeller/diagram/palettes/palettes.h). */
void palette_fen_montrer(int palette, int montrer);
void palettes_selon_mode(fen_repres* f);
void casiers_fermer_tous();
/* Sets the current tools of mouse buttons 2 and 1 again from the record
** (the diagram's own, modeller/diagram/palettes/palettes.h). */
void fen_outils_remettre(fen_repres* f);
/* The query over the graphic representations of a diagram (argument 0 the
** diagram; outputs 1 the representation, 2 the object it stands for, its
** role): kinds 5 and 8.  Given back with repres_requete_liberer. */
bd_programme* repres_requete_get(int genre);
void repres_requete_liberer(bd_programme* p);
/* The schema of the current diagram window: 1 when there is one (the
** diagram's own, modeller/diagram/diagramme.h). */
int schema_courant_get(ii* representation);
/* The diagrams below an object (a project, a model or a schema). */
std::vector<ii> diagrammes_collecter(bd_base* base, const ii* objet);

/* ---- relational diagram concepts ------------------------------------------ */

void colonnes_repositionner(bd_base* base, const ii* table);
/* The table boxes' own (modeller/relational/boite.h). */
void presentation_recharger(bd_base* base, const ii* presentation);

/* ---- object screens ------------------------------------------------------- */

/* 1 when a screen of `description` is open on the occurrence (ecrans_menus.cpp). */
int ecran_chercher(const char* description, bd_base* base, const ii* occ);
/* Opens (or brings forward) the screen `description` on the occurrence, at
** page `page` (0: its first), in `parent`; its window, 0 when not opened
** (ecrans_menus.cpp: a description it cannot open says the command is not
** available). */
fenetre ecran_ouvrir_sur(fenetre parent, const char* description, bd_base* base, const ii* occ, int32_t page = 0);
/* Show > Selective Show...: the "Show" dialog over the hidden objects of the
** diagram of the window that shows `representation` (modeller/diagram/montrer.cpp). */
void montrer_dlg(fenetre f, bd_base* base, const ii* representation);

/* ---- model files and schemas ---------------------------------------------- */

/* Detach (0), Attach (1), Copy Schemas to File (2), to Repository (3), File to Repository (4). */
int schema_operation(fen_repres* f, appli_descripteur* d, int mode);
int schema_super_trouver(bd_base** base_super, ii* schema_super, bd_base* base, const ii* schema);
/* The Project menu (projet_menus.cpp): its marks and items by the open
** screens and the current target system, and its commands. */
void modele_fen_menu_marquer(menu_h menu, bd_base* base, const ii* projet);
int modele_fen_ecran_cmd(fenetre f, bd_base* base, const ii* projet, int32_t id);
int modele_fen_commande(fenetre f, bd_base* base, const ii* projet, int32_t id);
/* The shared repository's commands and connection: modeller/modelfile/depot.h, modele_fic.h. */

/* ---- integration and propagation ------------------------------------------ */

void integ_commande(bd_base* source, const ii* schema_source, bd_base* destination, const ii* schema_destination);
void propagation_options_dlg(fenetre f, bd_base* base, const ii* schema);
void superviseur_dlg(fen_repres* f);
void schema_precharger_dlg(fen_repres* f);

/* ---- target-system host --------------------------------------------------- */

/* What the menus read of a target system's catalogue entry. */
struct cible_entree {
    uint32_t numero = 0;
    uint32_t genre = 0;
    char dll[32] = {};
    std::string fichier;    /* the library file the driver loads (beside the ".typ" file); empty for a path */
};
int cible_trouver(cible_entree* entree, uint32_t numero);
/* Calls `f` for each target system of the catalogue, in catalogue order. */
void cible_catalogue_parcourir(const std::function<void(const cible_entree&)>& f);
int cible_lib_presente(uint32_t numero);
int concepts_menu_etat(menu_h menu, bd_base* base, const ii* representation, int32_t item);
void concepts_menu_construire(menu_h menu, bd_base* base, const ii* representation);
int concepts_menu_commande(fen_repres* f, int32_t id);
int schema_cible_dll_existe(bd_base* base, const ii* schema);
int schema_cible_gabarit_existe(bd_base* base, const ii* schema);
void cible_synchro_assistant(fen_repres* f);
void cible_generer_assistant(fen_repres* f);
void cible_reverse_assistant(fen_repres* f);
void cible_valider(fen_repres* f);
void cible_connexion_dlg(fen_repres* f, int mode);
void cible_extraction_dlg();

/* ---- transformation tools ------------------------------------------------- */

int cible_a_templ_ri(bd_base* base, const ii* schema);
void ri_triggers_generer(bd_base* base, const ii* schema);
void actions_generer(fen_repres* f);
using repi_chargeur = int (*)(repi* r, void* user);
void html_generer_dlg(bd_base* base, repi_chargeur charger, const ii* schema);
/* Binds the outside value-interface library qor_repi (once per process)
** and fills `r` through its entry: 1, or 0 after an alert naming the
** library when it is not installed. */
int repi_charger(repi* r, void* user);
/* Runs a template file over a schema into an output file (file references;
** 0 asks the user).  In batch, a file with one EXTERN template and no
** condition runs without a dialog and without the completion alert.
** Raises what the templates raise, after clean-up. */
void gabarit_generer(bd_base* base, const ii* schema, repi* r, hmem gabarit, hmem sortie, int lot, int html);

/* ---- reports, dictionary, outside work modes, NewEra ---------------------- */

/* rapport_commande: modeller/reports/rapport_fenetre.h */
/* Built in modeller/reports/design/documents.h. */
void docs_conception_dlg(fen_repres* f, uint32_t liste);
/* Built in modeller/dictionary/hvk/dico.h. */
void dico_utiliser_cmd(fenetre f);
/* Built in modeller/dictionary/transfer/transfert.h. */
void transfert_parametres_cmd(fenetre f, appli_descripteur* d);
/* 1 while the Transfer Parameters window is open; 1 while the dictionary window exists. */
int transfert_actif();
int dico_fen_existe();
void specs_valider(fen_repres* f);
void sdf_import_dlg(fen_repres* f);
void sdf_export_dlg(fen_repres* f);
void relations_rapport(fen_repres* f);
void synon_env_installer(fen_repres* f);
/* Built in newera_menu.cpp: the NewEra menu's state, its commands (1 when the
** id is one of its items) and the Viewpoint submenu's (5633 to 5635). */
int newera_commande(fen_repres* f, int32_t id);
int viewpoint_changer(fen_repres* f, int32_t id);
void newera_menu_etat(fen_repres* f, menu_h menu);

/* ---- printing ------------------------------------------------------------- */

/* Page setup (1) or printing (2) of a diagram window's schema: printing's
** own (modeller/diagram/print/impression.h), "Select Schemas" over the window. */
void schema_imprimer(fen_repres* f, int mode);
/* Printing's own (modeller/diagram/print/impression.h): a job (with no
** diagram, on default settings, `mot` its last word), null when cancelled;
** every page of one diagram into it, 1 when printed; the job's end, which
** writes its document. */
struct impression_job;
impression_job* impression_debut(fen_repres* f, uint32_t mot);
int diagramme_imprimer(impression_job* job, bd_base* base, const ii* diagramme);
void impression_fin(impression_job* job);

/* ---- model files for runs without windows ---------------------------------- */

/* Opens a model file for a run without windows (the command line): its
** database, with `schema` the model's root schema; 0 after one message on
** failure.  modele_fermer_lot closes what it opened. */
bd_base* modele_ouvrir_lot(const char* nom, void* appli_fichiers, ii* schema);
void modele_fermer_lot(bd_base* base);

