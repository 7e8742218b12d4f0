/*
** platform/winsvc/processus.cpp  --  posix_spawn with an argument vector; xdg-open
**
** Nothing here goes through a shell, so no argument is ever read as a
** command: what the caller passes is what the program receives.
*/
#include "platform/winsvc/processus.h"

#include <cerrno>
#include <cstring>
#include <spawn.h>
#include <string>
#include <sys/wait.h>

extern char** environ;

namespace {

std::string& programme_ouvrir()
{
    static std::string p = "xdg-open";
    return p;
}

/* True for "scheme:..." addresses (http:, file:, mailto: ...). */
bool est_adresse(const char* c)
{
    const char* p = c;
    while ((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z') || (*p >= '0' && *p <= '9') || *p == '+' ||
           *p == '-' || *p == '.')
        ++p;
    return p > c && *p == ':';
}

} // namespace

int processus_attendre(pid_t pid, int* code_sortie)
{
    int statut = 0;
    pid_t r;
    do r = ::waitpid(pid, &statut, 0);
    while (r < 0 && errno == EINTR);
    if (r < 0) return errno;
    if (code_sortie) *code_sortie = WIFEXITED(statut) ? WEXITSTATUS(statut) : 128 + WTERMSIG(statut);
    return 0;
}

int processus_lancer(const char* const* argv, int attendre, int* code_sortie, pid_t* pid)
{
    if (!argv || !argv[0] || !*argv[0]) return EINVAL;
    pid_t enfant = 0;
    int r;
    /* posix_spawn's argv is not const for historical reasons; it is not written. */
    char* const* args = const_cast<char* const*>(argv);
    if (std::strchr(argv[0], '/')) r = ::posix_spawn(&enfant, argv[0], nullptr, nullptr, args, environ);
    else r = ::posix_spawnp(&enfant, argv[0], nullptr, nullptr, args, environ);
    if (r != 0) return r;
    if (pid) *pid = enfant;
    if (!attendre) return 0;
    return processus_attendre(enfant, code_sortie);
}

int shell_ouvrir(const char* cible)
{
    if (!cible || !*cible) return EINVAL;
    /* A name that begins with "-" would be read as an option of the opener. */
    std::string c = cible;
    if (c[0] == '-' && !est_adresse(cible)) c = "./" + c;
    const char* argv[] = {programme_ouvrir().c_str(), c.c_str(), nullptr};
    int code = 0;
    int r = processus_lancer(argv, 1, &code, nullptr);
    return r ? r : code;
}

void shell_set_programme(const char* programme)
{
    programme_ouvrir() = programme && *programme ? programme : "xdg-open";
}
