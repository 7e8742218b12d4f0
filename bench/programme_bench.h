/*
** bench/programme_bench.h  --  a benchmark run inside the program, and a size run in a child of its own
**
** The benchmarks of the program's own work start it headless and run once
** its window loop is reached, with its resources, meta-model and shell.
** Those that compare model sizes run each size in a child process: the peak
** memory of a size is then its own, not that of the largest run so far.
*/
#pragma once

#include "modeller/shell/shell.h"
#include "platform/base/erreur.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

/* Runs `corps` in the program (headless) once its window loop is reached;
** an error it raises is printed after `nom` and makes the answer 1, else the
** program's own status is answered. */
template <class F>
int bench_dans_le_programme(const char* nom, F corps)
{
    int echec = 0;
    demarrage_observateur_poser([&](const char* etape) {
        if (std::strcmp(etape, "fen_boucle") != 0) return;
        try {
            erreur_cadre cadre(qor_ctx());
            corps();
        } catch (const std::exception& x) {
            std::fprintf(stderr, "%s: %s\n", nom, x.what());
            echec = 1;
        }
    });
    setenv("QOR_GUI", "headless", 1);
    char programme[] = "qor";
    char* args[] = {programme, nullptr};
    int statut = qor_executer(1, args);
    return echec ? 1 : statut;
}

/* What a child run left: its summary (when it wrote one whole), whether it
** ended with status 0, and its peak resident memory. */
struct bench_enfant_fin {
    bool lu = false;
    bool reussi = false;
    long pic_ko = 0;
};

/* Runs `enfant(fd)` in a child process, which writes one R to fd and
** answers its exit status; the summary is read into *r. */
template <class R, class F>
bench_enfant_fin bench_en_enfant(F enfant, R* r)
{
    bench_enfant_fin fin;
    std::fflush(stdout);
    int tube[2];
    if (pipe(tube) != 0) return fin;
    pid_t pid = fork();
    if (pid == 0) {
        close(tube[0]);
        _exit(enfant(tube[1]));
    }
    close(tube[1]);
    if (pid < 0) {
        close(tube[0]);
        return fin;
    }
    fin.lu = read(tube[0], r, sizeof *r) == ssize_t(sizeof *r);
    close(tube[0]);
    int etat = 0;
    rusage ru{};
    wait4(pid, &etat, 0, &ru);
    fin.reussi = WIFEXITED(etat) && WEXITSTATUS(etat) == 0 && fin.lu;
    fin.pic_ko = ru.ru_maxrss;
    return fin;
}
