/*
** modeller/screens/cibles/cibles.h  --  binding a schema to a target system of the catalogue
**
** Setup for Target System (Tools menu) chooses a target system of the
** catalogue for the current schema, installs it in the project when
** missing, applies its definition (data types, domains, user-defined
** fields) and links the schema to it, directly or through a wizard.  The
** target number's display text serves the screens' lists.
**
** Interface:  cible_installer_dlg, cible_installer_schema, id_sgbd_to_str,
**             p8370_sgbd_exec, sgbd_generer_permis,
**             cibles_procedures_enregistrer
** Calls:      modeller/targethost (catalogue, ".typ" records, installation),
**             modeller/behaviour/dictionnaire (sub-schema conversion flag)
*/
#pragma once

#include "platform/base/gui/gui_types.h"
#include "repository/api/bd.h"

struct fen_repres;
struct meta_element;

/* Tools > Setup for Target System on the window's current schema. */
void cible_installer_dlg(fen_repres* f);
/* The same on a schema. */
void cible_installer_schema(bd_base* b, const ii* schema);
/* Display text of `sgbd.id`: the catalogue's name below 1000 ("Unknown for
** this version" when it does not know it), "User Defined" from 1000 up, ""
** for a null value. */
void id_sgbd_to_str(char* texte, const ii* occ, const meta_element* e, const bd_valeur* v);
/* The project's Target Systems page (8370): its list of target systems,
** the catalogue's popup, Add, Modify, Delete and Generate. */
int p8370_sgbd_exec(fenetre page, fen_evt* e);
/* Generate is offered for one selected target system of the catalogue
** (a number below 1000) with something to generate. */
bool sgbd_generer_permis(bool un_choisi, bool types, bool domaines, bool udf, bool numero_catalogue);
/* Binds the procedures above by name before the meta-model loads. */
void cibles_procedures_enregistrer();
