/*
** modeller/workmodes/newera/newera.h  --  the NewEra work mode: display options and the NewEra dictionary
**
** A schema of the NewEra work mode is the NewEra DB schema (`s_categorie` 1)
** or a SuperView over it (2).  The diagram of each kind keeps its own display
** options; the DB schema and its SuperViews are written into, read from and
** deleted from the NewEra dictionary tables of a database reached through the
** SQL call layer, one connection per command.
**
** Interface:  schema_db_affichage_dlg, superview_affichage_dlg, newera_affichage_defaut,
**             newera_affichage_dlg, schema_db_definir, newera_meta_ids_copier, newera_procedures_enregistrer,
**             newera_diagramme_calc, newera_table_calc, the zoq_diagramme_*_calc procedures,
**             superview_verifier, superview_generer, newera_synchro_dlg, NEWERA_ERR_*
*/
#pragma once

#include "modeller/diagram/diagramme.h"
#include "repository/api/bd.h"

#include <cstdint>

/* Codes of the work mode. */
enum : int32_t {
    NEWERA_ERR_INTERNE = 5377,      /* an unexpected SQL result, or our own tables or data inconsistent */
    NEWERA_ERR_SGBD = 5378,         /* the DBMS refused: its message goes with the code */
    NEWERA_ERR_SUPERVIEW = 5379,    /* a SuperView whose dictionary rows contradict each other */
};

/* Schema categories (`repres_velq.s_categorie`). */
enum : uint32_t { NEWERA_SCHEMA_DB = 1, NEWERA_SUPERVIEW = 2 };

/* NewEra > Display...: the form of the window's schema kind on its diagram. */
void schema_db_affichage_dlg(fen_repres* f);
void superview_affichage_dlg(fen_repres* f);
/* NewEra > Display...: the DB schema's form for the DB schema, the SuperView's otherwise. */
void newera_affichage_dlg(fen_repres* f);
/* Every display option of the window's diagram back to its default (the
** viewpoint's set for a SuperView); a schema of neither kind is left alone.
** Runs in the caller's transaction. */
void newera_affichage_defaut(fen_repres* f);
/* NewEra > Set As DB Schema, after the user's confirmation: 1 when set. */
int schema_db_definir(fen_repres* f);

/* NewEra > Verify SuperView: verifies without connecting, shows the report
** and the result. */
void superview_verifier(bd_base* b, const ii* superview);
/* NewEra > Generate SuperView: writes the SuperView into the dictionary of a
** database the user chooses, in place of its earlier rows. */
void superview_generer(bd_base* b, const ii* superview);

/* NewEra > Synchronize on the DB schema: the dialog over a database the user
** chooses, opened again after "Change Connection...". */
void newera_synchro_dlg(fenetre parent, bd_base* b, const ii* schema_db);

/* The calculated attributes of `diagramme` and the first five of `table`,
** as the meta-model lists them. */
extern const meta_attr_calc* newera_diagramme_calc[14];
extern const meta_attr_calc* newera_table_calc[5];
void newera_meta_ids_copier();
/* Binds the procedures below by name before the meta-model loads. */
void newera_procedures_enregistrer();

uint32_t zoq_diagramme_falternatekey_calc(calc_requete* r);
uint32_t zoq_diagramme_fcopy_calc(calc_requete* r);
uint32_t zoq_diagramme_ffknumber_calc(calc_requete* r);
uint32_t zoq_diagramme_fforeignkey_calc(calc_requete* r);
uint32_t zoq_diagramme_findex_calc(calc_requete* r);
uint32_t zoq_diagramme_findexnumber_calc(calc_requete* r);
uint32_t zoq_diagramme_flconn_montre_calc(calc_requete* r);
uint32_t zoq_diagramme_fldir_montre_calc(calc_requete* r);
uint32_t zoq_diagramme_fnonull_calc(calc_requete* r);
uint32_t zoq_diagramme_fnotused_calc(calc_requete* r);
uint32_t zoq_diagramme_fprimarykey_calc(calc_requete* r);
uint32_t zoq_diagramme_fsort_calc(calc_requete* r);
uint32_t zoq_diagramme_fsortnumber_calc(calc_requete* r);
uint32_t zoq_diagramme_ftable_caract_calc(calc_requete* r);
