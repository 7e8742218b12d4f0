/*
** tests/fuzz/fuzz_dc.h  --  the SQL call layer a fuzz target runs on, made once for its process
**
** The layer is set up headless, with no driver loaded unless the
** configuration asks for one, and shut down when libFuzzer ends the
** process with exit().
**
** Interface:  dc_pour_fuzz
*/
#pragma once

#include "platform/base/edc.h"
#include "platform/base/gui/gui.h"
#include "repository/sql/dc.h"

#include <cstdlib>

inline contexte_module* dc_pour_fuzz(dc_config config)
{
    contexte_module* c = edc_init(0, nullptr);
    gui_init(c, "headless");
    dc_init(c, &config);
    static contexte_module* a_liberer = c;
    std::atexit([] { dc_exit(a_liberer); });
    return c;
}
