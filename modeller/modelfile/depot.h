/*
** modeller/modelfile/depot.h  --  projects and models on the shared repository: the File commands, the delete
**                                 check, the walk down a project or schema
**
** Open From Repository, New On Repository and Delete From Repository each
** fill a request for the repository library's browser and let it choose;
** nothing happens without a connection.  A deletion is checked first: its
** password, a project that still holds models, a chunk another user holds,
** then the user's confirmation, which defaults to No.
**
** Interface:  depot_ouvrir_cmd, depot_ajouter_cmd, depot_supprimer_cmd, depot_supprimer_verifier,
**             depot_requete_remplir, depot_schemas_enfants, hierarchie_parcourir, trap_modele_installer
**             (modele_fic.h: connexion_active_get; voisins.h: hierarchie_parcourir_occ)
*/
#pragma once

#include "repository/api/bdvq.h"

/* The three File commands; the open and add actions are the caller's. */
int depot_ouvrir_cmd(apm_action_proc ouvrir);
int depot_ajouter_cmd(apm_action_proc ajouter);
int depot_supprimer_cmd();
/* The browser's delete check: 1 once the occurrence was destroyed, 0 refused (told). */
int depot_supprimer_verifier(const ii* occ);
/* The request of a command (APM_OUVRIR, APM_AJOUTER, APM_SUPPRIMER). */
void depot_requete_remplir(apm_requete* r, uint32_t genre, apm_action_proc action);
/* The browser's children: the sub-schemas of a model or schema, in their order. */
void depot_schemas_enfants(bd_base* base, const ii* occ, std::vector<db_objet>* enfants);

/* Walk flags. */
enum : uint32_t { HIER_PROJET = 0x1, HIER_SCHEMA = 0x2, HIER_DIAGRAMMES = 0x4, HIER_SANS_SOUS_SCHEMAS = 0x8 };
/* Calls `rappel` for the project (flag 1), each schema (2) and each diagram
** of a schema (4) below `occ`, starting at `profondeur`; sub-schemas too unless flag 8. */
using hierarchie_rappel = void (*)(bd_base* base, const ii* occ, int profondeur, void* donnees);
void hierarchie_parcourir(bd_base* base, const ii* occ, uint32_t flags, int profondeur, hierarchie_rappel rappel,
                          void* donnees);

/* Installs the handlers of traps 40 (chunk added) and 41 (chunk removed), each
** chained to the one it replaces: a model's diagrams set up on arrival, its
** windows closed on departure. */
void trap_modele_installer();
