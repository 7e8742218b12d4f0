/*
** modeller/shell/modules.cpp  --  the module init table, row 1 (cursors), the start-up journal
**
** The table's rows start in order before the desktop exists and end in the
** reverse order after it is gone; an exit runs only for a row whose init
** returned, so a failed start-up releases exactly what it took.
**
** Interface (shell.h):  module_init_table, modules_init, modules_exit,
**                       curseurs_module_init, curseurs_module_exit, fen_repres_vecteur,
**                       demarrage_noter, demarrage_journal, demarrage_journal_effacer,
**                       demarrage_observateur_poser
*/
#include "modeller/shell/shell.h"
#include "modeller/shell/prefs.h"
#include "modeller/shell/voisins.h"

#include "platform/base/gui/attente.h"
#include "platform/base/vec.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void ecran_init() { demarrage_noter("module 0 init"); ecran_module_init(); }
void ecran_exit() { demarrage_noter("module 0 exit"); ecran_module_exit(); }
void curseurs_init() { demarrage_noter("module 1 init"); curseurs_module_init(); }
/* Row 1 ends with its vector, which nothing else frees. */
void curseurs_exit() { demarrage_noter("module 1 exit"); curseurs_module_exit(); }
void dico_init() { demarrage_noter("module 2 init"); dico_fen_init(); }
void dico_exit() { demarrage_noter("module 2 exit"); dico_fen_exit(); }
void vide_init() { demarrage_noter("module 3 init"); }
void vide_exit() { demarrage_noter("module 3 exit"); }
void prefs_init_ligne() { demarrage_noter("module 4 init"); prefs_init(); }
void prefs_exit_ligne() { demarrage_noter("module 4 exit"); prefs_liberer(); }

curseur_h g_curseurs[3];
uint32_t g_fen_repres = 0;

std::vector<std::string>& journal()
{
    static std::vector<std::string> j;
    return j;
}

std::function<void(const char*)>& observateur()
{
    static std::function<void(const char*)> f;
    return f;
}

}  // namespace

module_init_ligne module_init_table[MODULES_NB] = {
    {ecran_init, ecran_exit, 0},
    {curseurs_init, curseurs_exit, 0},
    {dico_init, dico_exit, 0},
    {vide_init, vide_exit, 0},
    {prefs_init_ligne, prefs_exit_ligne, 0},
};

void modules_init()
{
    for (module_init_ligne& l : module_init_table) {
        l.init();
        l.fait = 1;
    }
}

void modules_exit()
{
    for (uint32_t i = MODULES_NB; i-- > 0;) {
        module_init_ligne& l = module_init_table[i];
        if (!l.fait) continue;
        l.fait = 0;
        l.exit();
    }
}

void curseurs_module_init()
{
    contexte_module* ctx = qor_ctx();
    const int32_t ids[3] = {32769, 9000, 9001};
    for (int i = 0; i < 3; ++i) curseur_load(ctx, &g_curseurs[i], ids[i]);
    vec_allouer(ctx, &g_fen_repres, 0, sizeof(hmem), 4096, 4);
    modele_trap_base_installer();
}

void curseurs_module_exit()
{
    /* Records whose model was never closed (the program stopped with it open) go with the vector. */
    if (g_fen_repres) {
        uint32_t aucun = 0;
        try {
            fen_repres_liberer_depuis(&aucun);
        } catch (const erreur_qor&) {
            /* Shutting down: what could not be released is released with the heap. */
        }
        vec_liberer(qor_ctx(), g_fen_repres);
    }
    g_fen_repres = 0;
}

uint32_t fen_repres_vecteur()
{
    return g_fen_repres;
}

void demarrage_noter(const char* etape)
{
    journal().emplace_back(etape);
    static const bool tracer = [] {
        const char* t = std::getenv("QOR_TRACE_DEMARRAGE");
        return t && *t && std::strcmp(t, "0") != 0;
    }();
    if (tracer) std::fprintf(stderr, "qor: %s\n", etape);
    if (observateur()) observateur()(etape);
}

const std::vector<std::string>& demarrage_journal()
{
    return journal();
}

void demarrage_journal_effacer()
{
    journal().clear();
}

void demarrage_observateur_poser(std::function<void(const char*)> f)
{
    observateur() = std::move(f);
}
