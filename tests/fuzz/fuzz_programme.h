/*
** tests/fuzz/fuzz_programme.h  --  libFuzzer targets that run inside the program
**
** The program runs for real (its meta-model, its resources, its shell) on
** a thread of its own.  Its message loop's first turn calls `preparer`
** once, which readies what every input needs and gives back the function
** that takes one input; then each input libFuzzer hands over is taken on
** that thread and libFuzzer is answered.  The program never ends: the
** process does, when libFuzzer is done.
**
** Interface:  fuzz_programme::essai, fuzz_programme::entree, fuzz_programme::garder_charge
*/
#pragma once

#include "modeller/shell/shell.h"

#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <dlfcn.h>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

/* The program keeps its blocks by handle, which the leak sanitizer cannot
** follow; leaks are counted in the base library's own blocks instead.  The
** program and every library it loads each carry a resource table under the
** one name the resource loader looks up by library handle, which the
** sanitizer would otherwise report as one global defined twice. */
extern "C" const char* __asan_default_options() { return "detect_leaks=0:detect_odr_violation=0"; }

namespace fuzz_programme {

using essai = std::function<void(const uint8_t* donnees, size_t taille)>;

namespace detail {
/* Never destroyed: at exit the program's thread still waits on them, and a
** condition destroyed under a waiter blocks the exit. */
inline std::mutex& verrou = *new std::mutex;
inline std::condition_variable& signal = *new std::condition_variable;
inline const uint8_t* donnees = nullptr;
inline size_t taille = 0;
inline bool a_faire = false, fait = false;

inline void boucle(const std::function<essai()>& preparer)
{
    essai e = preparer();
    for (;;) {
        std::unique_lock<std::mutex> l(verrou);
        signal.wait(l, [] { return a_faire; });
        a_faire = false;
        /* An error that escapes the input's handling is a broken promise
        ** like any other: left to the program's own frames, it would end
        ** this loop and leave libFuzzer waiting for an answer, a hang with
        ** no input kept. */
        try {
            e(donnees, taille);
        } catch (...) {
            __builtin_trap();
        }
        fait = true;
        signal.notify_all();
    }
}
}  // namespace detail

/* libFuzzer keeps the coverage counters of every instrumented library it has
** seen; a library the program unloads after each input would leave them
** pointing at unmapped memory, so such a library stays loaded. */
inline void garder_charge(const std::string& chemin) { dlopen(chemin.c_str(), RTLD_NOW | RTLD_NODELETE); }

/* The body of LLVMFuzzerTestOneInput: starts the program on the first call. */
inline int entree(const uint8_t* donnees, size_t taille, std::function<essai()> preparer)
{
    static const bool lance = [&preparer] {
        (new std::thread([p = std::move(preparer)] {
            demarrage_observateur_poser([p](const char* etape) {
                if (std::strcmp(etape, "fen_boucle") == 0) detail::boucle(p);
            });
            char nom[] = "qor";
            char* argv[] = {nom, nullptr};
            qor_executer(1, argv);
        }))->detach();
        return true;
    }();
    (void)lance;
    std::unique_lock<std::mutex> l(detail::verrou);
    detail::donnees = donnees;
    detail::taille = taille;
    detail::a_faire = true;
    detail::fait = false;
    detail::signal.notify_all();
    detail::signal.wait(l, [] { return detail::fait; });
    return 0;
}

}  // namespace fuzz_programme
