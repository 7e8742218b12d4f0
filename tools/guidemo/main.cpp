/*
** tools/guidemo/main.cpp  --  the GUI demo program
**
**   guidemo [--gui=qt|headless] [--capture=out.png] [--pdf=out.pdf] [--dialog]
**
** Without options it opens the desktop and runs the loop until File > Exit.
** --capture paints the drawing window, saves it as PNG and ends; --pdf
** prints two pages and ends; --dialog opens the dialog first.
*/
#include "tools/guidemo/demo.h"
#include "platform/base/edc.h"
#include "platform/base/erreur.h"
#include "platform/base/gui/gui_script.h"

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv)
{
    contexte_module* ctx = edc_init(argc, argv);
    std::string backend, capture, pdf;
    bool dialogue = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a.rfind("--gui=", 0) == 0) backend = a.substr(6);
        else if (a.rfind("--capture=", 0) == 0) capture = a.substr(10);
        else if (a.rfind("--pdf=", 0) == 0) pdf = a.substr(6);
        else if (a == "--dialog") dialogue = true;
        else {
            std::fprintf(stderr, "usage: guidemo [--gui=qt|headless] [--capture=out.png] [--pdf=out.pdf] [--dialog]\n");
            return 2;
        }
    }
    try {
        gui_init(ctx, backend.empty() ? nullptr : backend.c_str());
        demo d;
        demo_ouvrir(ctx, d);
        if (dialogue) {
            demo_table t;
            demo_dialogue(d, t);
            std::printf("name=%s logical=%d model=%d\n", t.nom.c_str(), t.logique, int(t.modele));
        }
        if (!capture.empty()) {
            if (!gui_capturer(d.vue, capture.c_str())) {
                std::fprintf(stderr, "guidemo: cannot write %s\n", capture.c_str());
                return 1;
            }
        }
        if (!pdf.empty()) {
            gui_repondre_impression(1);   /* no printer dialog in this mode */
            demo_imprimer(d, pdf.c_str(), 2);
        }
        if (capture.empty() && pdf.empty()) {
            /* The loop returns at File > Exit; an error shown goes back to it. */
            for (;;) {
                try {
                    fen_boucle(ctx);
                    break;
                } catch (const erreur_qor& e) {
                    std::fprintf(stderr, "guidemo: %s\n", e.what());
                }
            }
        }
        gui_fin();
    } catch (const erreur_qor& e) {
        std::fprintf(stderr, "guidemo: %s\n", e.what());
        return 1;
    }
    edc_exit(ctx);
    return 0;
}
