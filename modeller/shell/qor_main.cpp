/*
** modeller/shell/qor_main.cpp  --  program entry
**
** Until the modeller's start-up lands, the program starts the base library,
** reports what it can do and stops.
*/
#include "platform/base/edc.h"
#include "platform/base/erreur.h"

#include <cstdio>
#include <cstring>

extern "C" int vqdb40_version();

int main(int argc, char** argv)
{
    contexte_module* ctx = edc_init(argc, argv);
    std::printf("qor: base library and repository library (interface %d) loaded\n", vqdb40_version());
    if (argc > 1) std::printf("qor: model \"%s\" given; the modeller is not built yet\n", argv[1]);
    edc_exit(ctx);
    return 0;
}
