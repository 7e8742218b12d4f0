/*
** modeller/tools/templates/gabarits.h  --  generation from templates: Generate > From Templates, HTML Files, the command line
**
** A template file declares its entry templates EXTERN; the user picks which
** to run, sets the conditions the file names, chooses a selection scope and
** up to three free variables, and names the output file.  The command line
** runs the same generation without a dialog when the file leaves nothing to
** choose.  User functions come from a library the user names once per
** generation, and only when the file calls one.
**
** Interface:  gabarit_modele, gabarit_condition, gabarit_generation,
**             gabarit_generer, gabarit_dlg, gabarit_lib_dlg, html_generer_dlg,
**             html_dlg, gabarit_commande
*/
#pragma once

#include "platform/base/es.h"
#include "platform/base/gui/gui_types.h"
#include "platform/base/vqbs.h"
#include "repository/api/bd.h"
#include "repository/api/templ.h"

#include <cstdint>
#include <string>
#include <vector>

struct repi;

struct gabarit_modele {
    char nom[64];
    int32_t choisi;
};
struct gabarit_condition {
    char nom[64];
    int32_t numero;
    int32_t valeur;
};

/* One generation: handed to the template engine as its user value. */
struct gabarit_generation {
    bd_base* base = nullptr;
    ii schema{};
    repi* interface = nullptr;
    templ_contexte moteur{};
    std::vector<gabarit_modele> gabarits;        /* the EXTERN templates, in the engine's order */
    std::vector<gabarit_condition> conditions;   /* sorted by name while parsing, by number after */
    char variables[3][241] = {};
    es_flux sortie{};
    int32_t selection = 0;                       /* 0 All, 1 From graphic window, 2 From data entry windows */
    int32_t nb_choisis = 0;
    int32_t annule = 0;
    char chemin_lib[241] = {};                   /* the whole path: a cut one would load another file */
    void* lib = nullptr;                         /* the library of user functions, once loaded */
};

/* Runs a template file over a schema into an output file (file references;
** 0 asks the user).  In batch, a file with one EXTERN template and no
** condition runs without a dialog and without the completion alert; a
** batch run without a display says what failed and ends as cancelled.
** Raises what the templates raise, after clean-up (the old output kept). */
void gabarit_generer(bd_base* base, const ii* schema, repi* r, hmem gabarit, hmem sortie, int lot, int html);
/* Dialog 1830 over `parent` on a parsed generation: 1 for Generate. */
int gabarit_dlg(fenetre parent, gabarit_generation* g);
/* Dialog 1831: the library of user functions; 1 for OK with g->chemin_lib set. */
int gabarit_lib_dlg(fenetre parent, gabarit_generation* g);
/* Dialog 1832: the HTML template files of the folder "html" beside the
** program; 1 with the chosen file's reference in `*choisi` (the caller's). */
int html_dlg(fenetre parent, hmem* choisi);
using repi_chargeur = int (*)(repi* r, void* user);
/* Generate > HTML Files (command 6923). */
void html_generer_dlg(bd_base* base, repi_chargeur charger, const ii* schema);
/* Generate > From Templates (command 6924). */
void gabarit_commande(bd_base* base, const ii* schema);
