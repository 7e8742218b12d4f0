/*
** Runs the program qor in the test's process: its arguments, and a body that
** runs inside the live program when its message loop starts, with the
** modeller initialised and the desktop up.  Memory blocks are counted around
** the run, so a test sees what a run leaves behind.
*/
#pragma once

#include "modeller/diagram/diagramme.h"
#include "modeller/shell/appli.h"
#include "modeller/shell/shell.h"
#include "platform/base/erreur.h"
#include "platform/base/mm.h"
#include "repository/api/bd.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

struct qor_run {
    int statut = -1;
    size_t blocs_restants = 0;          /* memory blocks the run left behind */
    bool corps_execute = false;
    std::vector<std::string> journal;
};

/* The program with `arguments` (the program's name first is added); `corps`
** runs once at step `etape`; a code it raises fails the test unless `leve` says
** the test raises it on purpose. */
inline qor_run qor_lancer(std::vector<std::string> arguments = {}, std::function<void()> corps = {},
                          const char* etape = "fen_boucle", bool leve = false)
{
    arguments.insert(arguments.begin(), "qor");
    std::vector<char*> argv;
    for (std::string& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    qor_run r;
    size_t avant = mm_nb_blocs();
    demarrage_observateur_poser([&](const char* e) {
        if (r.corps_execute || std::strcmp(e, etape) != 0) return;
        r.corps_execute = true;
        if (!corps) return;
        try {
            corps();
        } catch (const erreur_qor& x) {
            if (!leve) ADD_FAILURE() << "the test body raised " << x.what();
            throw;
        }
    });
    r.statut = qor_executer(int(arguments.size()), argv.data());
    demarrage_observateur_poser({});
    r.blocs_restants = mm_nb_blocs() - avant;
    r.journal = demarrage_journal();
    return r;
}

/* The code an expression raises, 0 when none. */
template <class F>
int32_t code_leve(F f)
{
    try {
        f();
    } catch (const erreur_qor& e) {
        return e.code;
    }
    return 0;
}

/* The current database of the running program. */
inline bd_base* base_courante() { return data_base_courante(qor_ctx()); }

/* The program starts on File > New's model in its diagram window; a test of
** the desktop without a model closes it first. */
inline void sans_modele() { EXPECT_EQ(projet_fermer(nullptr), 1); }
