/*
** modeller/tools/deduction/deduction.h  --  Tools > Deduce: keys and connectors deduced from columns
**
** A schema imported without its keys (a catalogue that did not declare
** them, a flat file) usually still says them through its shapes: unique
** indexes on mandatory columns name the primary and alternate keys, and a
** table holding every column of another's primary key, under the same
** names, is its child.  The command turns those shapes into keys, foreign
** keys and connectors in one named transaction, and writes a text report
** of what it did and of the links it refused or doubts.
**
** Interface:  deduction_options, deduction_regle, deduction_options_remplir,
**             deduction_dlg, deduire_connecteurs, deduction_executer,
**             deduction_perimetre, deduction_entete_ecrire
*/
#pragma once

#include "platform/base/gui/gui_types.h"
#include "platform/base/vqbs.h"
#include "repository/api/bd.h"

#include <cstdint>
#include <vector>

struct es_flux;
struct fen_repres;

/* A column attribute a parent key column and a child column must share:
** compared by `comparer` when there is one, else by the values. */
using deduction_comparer_fn = int (*)(bd_base* base, const ii& parent, const ii& enfant);
struct deduction_regle {
    const meta_attr* attr = nullptr;
    deduction_comparer_fn comparer = nullptr;
    int obligatoire = 0;     /* a difference refuses the link (else it is only reported) */
};

enum : int32_t { DEDUCTION_TOUTES = 0, DEDUCTION_GRAPHIQUE = 1, DEDUCTION_ECRANS = 2 };

struct deduction_options {
    int primaires = 0;
    int alternatives = 0;
    int etrangeres = 0;
    int regle_choix = 8;                 /* the scoring rule of primary keys, the only one */
    const meta_attr* attr_nom = nullptr; /* columns match by this attribute (colonne.nom) */
    std::vector<deduction_regle> regles;
    int rapport_obligatoires = 1;
    int rapport_dependances = 1;
    int rapport_groupes = 1;
    int rapport_associatifs = 1;
    int items_communs = 0;               /* matching through common items: never asked */
    int resultat = 1;                    /* dialog: 0 Deduce, 1 Cancel */
    int32_t perimetre = DEDUCTION_TOUTES;
    std::vector<db_objet> tables;        /* scopes 1 and 2: the tables, sorted */
};

/* The name attribute, the report options and the two attribute rules
** (domain, mandatory; length, optional); the domain rule compares through
** its callback only when `racine` (the ROOT ID of the schema's target) is 6. */
void deduction_options_remplir(deduction_options* o, int32_t racine);

/* Dialog 22500 over `parent`, storing the three choices and the scope; 1 for Deduce. */
int deduction_dlg(fenetre parent, deduction_options* o);

/* Tools > Deduce (command 1541) of a diagram window. */
void deduire_connecteurs(fen_repres* f);

/* The header of the report: the schema's title and today's date. */
void deduction_entete_ecrire(bd_base* base, const ii* schema, es_flux* rapport);

/* The deduction on `schema`, in one named transaction, reported to `rapport`.
** 1 when it completed (or nothing was asked); 0 when it was cancelled or
** failed and was rolled back (an error the repository handler did not take
** is raised again). */
int deduction_executer(bd_base* base, const ii* schema, es_flux* rapport, const deduction_options* o);

/* 1 when the table is in the run's scope. */
int deduction_perimetre(const deduction_options* o, const ii* table);
