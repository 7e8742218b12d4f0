/*
** A test add-in: it keeps a journal of its calls in "<name>.journal" in the
** working folder, so that a test reads what the program did with it, and
** refuses the interface when QOR_ADDIN_REFUSER names it.
*/
#include "modeller/shell/addin_interface.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void noter(const char* quoi)
{
    std::string fichier = std::string(ESSAI_NOM) + ".journal";
    if (std::FILE* f = std::fopen(fichier.c_str(), "a")) {
        std::fprintf(f, "%s\n", quoi);
        std::fclose(f);
    }
}

bool refuse()
{
    const char* r = std::getenv("QOR_ADDIN_REFUSER");
    return r && std::strstr(r, ESSAI_NOM);
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int addins_alloc(contexte_module*, addin_bloc* bloc, int32_t version)
{
    bool bon = version == ADDIN_VERSION && !refuse() && bloc && bloc->services && bloc->bloc && bloc->bibliotheque;
    noter(bon ? "alloc 2" : "alloc refused");
    return bon ? 1 : 0;
}

__attribute__((visibility("default"))) void addins_main(contexte_module*, fen_repres* fenetre, addin_bloc* bloc)
{
    /* The program's do-nothing service answers from the table. */
    using rien_fn = void (*)();
    reinterpret_cast<rien_fn>(bloc->services[ADDIN_RIEN])();
    noter(fenetre ? "main window" : "main desktop");
}

__attribute__((visibility("default"))) void addins_dealloc(contexte_module*, addin_bloc*) { noter("dealloc"); }

}
