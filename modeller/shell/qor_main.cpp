/*
** modeller/shell/qor_main.cpp  --  program entry
**
** Until the modeller's start-up lands, the program runs the part of it that
** exists: the base library, the repository library, the meta-model carried
** as the program's resources, and one in-memory repository database bound
** to it; it says what it did and stops.
*/
#include "platform/base/edc.h"
#include "platform/base/erreur.h"
#include "repository/api/bd.h"
#include "repository/store/meta_lier.h"

#include <cstdio>

int main(int argc, char** argv)
{
    contexte_module* ctx = edc_init(argc, argv);
    int rc = 0;
    try {
        erreur_cadre cadre(ctx);
        bd_base* courante = nullptr;
        bd_init(ctx, &courante);
        bd_tool_filter_set(ctx, 3);
        meta_modele* mm = meta_load(ctx, META_ID_IMAGE, meta_callbacks, nullptr);
        bd_base* base = data_base_creer(ctx, mm, 0, nullptr);
        std::printf("qor: meta-model loaded; in-memory repository database open with %u concept classes\n",
                    unsigned(base->lien->nb_classes));
        if (argc > 1) std::printf("qor: model \"%s\" given; opening model files is not built yet\n", argv[1]);
        bd_exit(ctx);
    } catch (const erreur_qor& e) {
        erreur_rapporter(ctx, e.code, e.a.c_str(), e.b.c_str());
        rc = 1;
    }
    edc_exit(ctx);
    return rc;
}
