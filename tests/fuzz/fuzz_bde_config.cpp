/*
** tests/fuzz/fuzz_bde_config.cpp  --  the settings file of the wizard's database engine
*/
#include "platform/bde/bde_int.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t taille)
{
    bde_config c = bde_config_analyser(std::string(reinterpret_cast<const char*>(data), taille));
    for (const auto& s : c.sections) bde_parametre(s, "PATH");
    return 0;
}
