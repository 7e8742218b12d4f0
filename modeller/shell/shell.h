/*
** modeller/shell/shell.h  --  the program qor: start-up, the module init table, shut-down
**
** `qor_executer` is the whole program: it starts the base library, the SQL
** call layer and the repository, runs the module inits, creates the desktop
** and runs the modeller in it (meta-model, subsystem inits, message loop),
** then releases everything in reverse order, on every path.  The program's
** one module context and its current-database cell are reached from here.
**
** The start-up journal names each step as it runs, in order; tests read it,
** and QOR_TRACE_DEMARRAGE=1 prints it on stderr.  An observer sees each step
** as it is noted (a test acts on the desktop at the step "fen_boucle").
**
** Interface:  qor_executer, qor_ctx, qor_base_courante, rien, desktop_executer,
**             modeleur_executer, modeleur_init, desktop_boucle, modeleur_meta,
**             qor_echec_noter,
**             module_init_ligne, module_init_table, modules_init, modules_exit,
**             curseurs_module_init, curseurs_module_exit, fen_repres_vecteur,
**             demarrage_noter, demarrage_journal, demarrage_journal_effacer,
**             demarrage_observateur_poser, meta_attributs, meta_composantes,
**             meta_ecrans, meta_operations, meta_tables, meta_globaux_remplir,
**             liens_su, marques_noms, QOR_ID_METAMODELE
*/
#pragma once

#include "platform/base/gui/gui_types.h"
#include "platform/base/vqbs.h"

#include <functional>
#include <string>
#include <vector>

struct bd_base;
struct meta_attr;
struct meta_comp;

/* The resource number of the meta-model image's header (its tables follow). */
constexpr uint32_t QOR_ID_METAMODELE = 1000;

/* The program: answers its exit status (0 after a normal end). */
int qor_executer(int argc, char** argv);

/* The program's module context (null before qor_executer starts the base library). */
contexte_module* qor_ctx();
/* The cell that holds the current repository database (handed to bd_init). */
bd_base** qor_base_courante();

/* The shared do-nothing, wherever an init, exit or callback slot must be filled. */
void rien();

/* ---- the run ------------------------------------------------------------- */

struct appli_descripteur;
struct meta_modele;
/* Creates the desktop, runs the modeller in it, destroys the desktop;
** answers 0, or 1 when an error escaped the modeller (shown once). */
int desktop_executer();
/* One modeller run: its init, the message loop, and its clean-up on both paths. */
void modeleur_executer(fenetre bureau);
/* Loads the meta-model and starts every subsystem, in a fixed order. */
void modeleur_init();
/* The desktop's message loop: an error raised in it is shown and the loop goes on. */
void desktop_boucle(fenetre bureau, appli_descripteur* d);
/* The meta-model of the current modeller run (null outside one). */
meta_modele* modeleur_meta();
/* A failure that ends the program with a nonzero status (a model argument
** that did not open, a release that failed). */
void qor_echec_noter();

/* ---- the module init table ------------------------------------------------ */

struct module_init_ligne {
    void (*init)();
    void (*exit)();
    uint32_t fait;          /* set once the init returned */
};
constexpr uint32_t MODULES_NB = 5;
extern module_init_ligne module_init_table[MODULES_NB];

/* Runs the inits in table order, marking each row done; an init that raises
** leaves its row unmarked and the error goes on. */
void modules_init();
/* Runs, from the last row to the first, the exit of each row marked done,
** and clears the marks. */
void modules_exit();

/* Row 1: the cursors and the vector of diagram window records. */
void curseurs_module_init();
void curseurs_module_exit();
/* The vector of diagram window records (4-byte entries), 0 outside a run. */
uint32_t fen_repres_vecteur();

/* ---- the start-up journal ------------------------------------------------- */

void demarrage_noter(const char* etape);
const std::vector<std::string>& demarrage_journal();
void demarrage_journal_effacer();
/* Called with each step as it is noted; an empty function removes it. */
void demarrage_observateur_poser(std::function<void(const char* etape)> f);

/* ---- what the modeller keeps of the loaded meta-model --------------------- */

/* The records of the program's tool filter, in record order, filled after
** each load of the program's meta-model. */
extern std::vector<void*> meta_attributs, meta_composantes, meta_ecrans, meta_operations, meta_tables;
void meta_globaux_remplir(contexte_module* ctx);

/* One link attribute of each of 19 concepts whose opposite direction the
** modeller marks after each load (null-terminated; empty before a load). */
const meta_attr* const* liens_su();

/* The three name marks (at most four characters each), from string list 21006. */
const char* marques_noms(int i);
