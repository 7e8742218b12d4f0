/*
** modeller/targethost/ddl_int.h  --  private to modeller/targethost: what the wizard and the command line share
**
** Interface:  ddl_generer_ecrire, ddl_dossier_sortie, ddl_options_defaut, ddl_options_page2,
**             ddl_assistant_en_cours
*/
#pragma once

#include "targets/common/cible.h"

/* The whole script into the open output stream, which is closed (the file
** swapped in); 1 when it was written, 0 when the file could not be put in place. */
int ddl_generer_ecrire(cible_descripteur* d);
/* FILE diversions of the templates stay in the folder of `fichier`. */
void ddl_dossier_sortie(cible_descripteur* d, const char* fichier);
/* The options a run without windows takes: those of the three pages' defaults. */
void ddl_options_defaut(cible_descripteur* d);
/* Page 2's defaults ("Default"). */
void ddl_options_page2(cible_descripteur* d);
/* The Forward Engineering wizard while it runs, null otherwise (its pages for the tests' scripts). */
struct onglet_descripteur;
onglet_descripteur* ddl_assistant_en_cours();
