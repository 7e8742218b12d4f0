/*
** modeller/tools/ritriggers/ri_triggers.h  --  Generate > Referential Integrity Triggers
**
** The referential rules of the schema's directions become trigger texts of
** the target DBMS: the target's referential-integrity template file writes,
** for each table and each of INSERT, UPDATE and DELETE, the parts of every
** connector end of the table, joined into one trigger stored as an action
** of the table (with the columns that fire an update trigger).  An
** error-message procedure is generated once per schema.
**
** Interface:  ri_connecteur, ri_paire, ri_generation, ri_connecteurs, ri_dlg,
**             ri_paires, ri_generer_exec, ri_triggers_generer, cible_a_templ_ri,
**             repi_charger (repi_charger.cpp)
*/
#pragma once

#include "platform/base/es.h"
#include "platform/base/gui/gui_types.h"
#include "repository/api/bd.h"
#include "repository/api/repi.h"
#include "repository/api/templ.h"

#include <cstdint>
#include <string>
#include <vector>

/* A connector whose ends are maintained by triggers (`est_par_trig`). */
struct ri_connecteur {
    ii connecteur{}, direction_parent{}, direction_enfant{}, table_parent{}, table_enfant{};
    std::string nom_parent, nom_enfant, nom;
    int choisi = 1;
};
struct ri_paire {
    ii table{}, direction{};
};

/* One run: handed to the template engine as its user value. */
struct ri_generation {
    bd_base* base = nullptr;
    ii schema{};
    repi interface{};
    templ_contexte moteur{};
    es_flux rapport{};
    std::vector<ri_connecteur> connecteurs;
    std::vector<ri_paire> paires;
    int32_t nb_choisis = 0;
    int32_t nb_triggers = 0;
    int32_t operation = 0;          /* 0 INSERT, 1 UPDATE, 2 DELETE: read by the user functions */
    int32_t premier_no_erreur = 0;
};

/* The schema's connectors maintained by triggers, sorted by parent table name. */
std::vector<ri_connecteur> ri_connecteurs(bd_base* base, const ii* schema);
/* Two pairs per selected connector, those of one table together. */
std::vector<ri_paire> ri_paires(const std::vector<ri_connecteur>& connecteurs);
/* Dialog 21730 over `parent`: 1 for Generate (g->paires and the first error
** number set), 0 for Cancel or nothing selected. */
int ri_dlg(fenetre parent, ri_generation* g);
/* The generation over g->paires with the template set parsed in g->moteur,
** in one transaction of its own (one Undo takes it back); the triggers
** added are counted in g->nb_triggers and reported.  Raises a repository
** error after rolling the run back. */
void ri_generer_exec(ri_generation* g);
/* Generate > Referential Integrity Triggers (command 6917). */
void ri_triggers_generer(bd_base* base, const ii* schema);
/* 1 when the schema's target system names a referential-integrity template file. */
int cible_a_templ_ri(bd_base* base, const ii* schema);
/* The value-interface library, bound once per process: 1, or 0 after an alert. */
int repi_charger(repi* r, void* user);
