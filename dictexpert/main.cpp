/*
** dictexpert/main.cpp  --  the dictionary import wizard
**
**   dictexpert [--gui=qt|headless]
**
** Opens the wizard and ends when the user leaves it or confirms the result
** of the import.  The database engine's aliases and dictionaries come from
** its settings file (platform/bde/README.md).
*/
#include "dictexpert/assistant.h"

#include "platform/base/edc.h"
#include "platform/base/erreur.h"
#include "platform/base/gui/gui.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    contexte_module* ctx = edc_init(argc, argv);
    std::string backend;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a.rfind("--gui=", 0) == 0) {
            backend = a.substr(6);
        } else {
            std::fprintf(stderr, "usage: dictexpert [--gui=qt|headless]\n");
            return 2;
        }
    }
    int code = 0;
    try {
        gui_init(ctx, backend.empty() ? nullptr : backend.c_str());
        {
            TMainForm forme(ctx);
            code = forme.executer();
        }
        gui_fin();
    } catch (const erreur_qor& e) {
        std::fprintf(stderr, "dictexpert: %s\n", e.what());
        code = 1;
    }
    edc_exit(ctx);
    return code;
}
