/*
** platform/base/fic_echange.cpp  --  replacing a file: unique temporary name, swap, the whole protocol
**
** Every file the program writes (models, parameter files, reports, the
** registry stand-in) is written beside the old one under a fresh name and
** renamed over it only once it is complete and on disk.  A crash, a full disk
** or a raise half-way therefore leaves the old file byte for byte as it was.
** A name that is a symbolic link is followed first: the file it points to is
** the one replaced, in its own folder, and the link stays a link.
*/
#include "platform/base/fic_int.h"
#include "platform/base/mm.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string base_de(const std::string& chemin)
{
    size_t k = chemin.rfind('/');
    return k == std::string::npos ? chemin : chemin.substr(k + 1);
}

/* The file a name stands for once its symbolic links are followed (a link
** to a file not made yet gives that file's name).  A loop of links is left
** as it is: opening it then fails with the system's own reason. */
std::string suivre_liens(const std::string& chemin)
{
    std::string nom = chemin;
    for (int n = 0; n < 40; ++n) {
        struct stat st;
        if (::lstat(nom.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return nom;
        char cible[PATH_MAX];
        ssize_t l = ::readlink(nom.c_str(), cible, sizeof cible - 1);
        if (l <= 0) return nom;
        cible[l] = 0;
        if (cible[0] == '/') {
            nom = cible;
        } else {
            std::string dossier = fic_dossier_de(nom);
            nom = dossier.empty() ? std::string(cible) : (dossier == "/" ? "/" : dossier + "/") + cible;
        }
    }
    return chemin;
}

/* Syncs a folder so that a rename in it survives a crash.  File systems that
** cannot sync a folder answer EINVAL; that is not a failure of ours. */
int synchroniser_dossier(const std::string& dossier)
{
    int fd = ::open(dossier.empty() ? "." : dossier.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return 0;
    int r = fic_sys_fsync(fd);
    int e = errno;
    ::close(fd);
    if (r != 0 && e != EINVAL && e != EROFS) {
        errno = e;
        return -1;
    }
    return 0;
}

} // namespace

hmem fic_nom_unique(contexte_module* ctx, hmem ref)
{
    std::string cible = suivre_liens(fic_nom(ctx, ref));
    std::string dossier = fic_dossier_de(cible);
    std::string prefixe = (dossier.empty() ? std::string() : (dossier == "/" ? dossier : dossier + "/")) + "." +
                          base_de(cible).substr(0, 64) + ".";
    static std::mt19937_64 alea{std::random_device{}()};
    for (int essai = 0; essai < 100; ++essai) {
        char suffixe[32];
        std::snprintf(suffixe, sizeof suffixe, "%012llx.tmp", (unsigned long long)(alea() & 0xFFFFFFFFFFFFull));
        std::string nom = prefixe + suffixe;
        int fd = fic_sys_open(nom.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
        if (fd >= 0) {
            ::close(fd);
            return fic_ref_creer(ctx, nom.c_str());
        }
        if (errno != EEXIST) fic_raise(ctx, ERR_FICHIER, nom.c_str(), errno);
    }
    fic_raise(ctx, ERR_FICHIER, cible.c_str(), EEXIST);
}

void fic_swap(contexte_module* ctx, hmem temporaire, hmem cible)
{
    std::string tmp = fic_nom(ctx, temporaire), nom = suivre_liens(fic_nom(ctx, cible));
    int fd = fic_sys_open(tmp.c_str(), O_RDONLY, 0);
    if (fd < 0) fic_raise(ctx, ERR_FICHIER, tmp.c_str(), errno);
    /* The replaced file keeps its permissions: a file the user made
    ** read-only for others stays so after a save. */
    struct stat st;
    if (::stat(nom.c_str(), &st) == 0) (void)::fchmod(fd, st.st_mode & 07777);
    if (fic_sys_fsync(fd) != 0) {
        int e = errno;
        ::close(fd);
        fic_raise(ctx, ERR_FICHIER_ECRIRE, tmp.c_str(), e);
    }
    ::close(fd);
    if (fic_sys_rename(tmp.c_str(), nom.c_str()) != 0) fic_raise(ctx, ERR_FICHIER, nom.c_str(), errno);
    if (synchroniser_dossier(fic_dossier_de(nom)) != 0) fic_raise(ctx, ERR_FICHIER_ECRIRE, nom.c_str(), errno);
}

void fic_remplacement_abandonner(contexte_module* ctx, fic_remplacement* r)
{
    if (r->f) fic_abandonner(ctx, r->f);
    if (r->tmp) {
        ::unlink(fic_nom(ctx, r->tmp));
        mm_decr_refc(ctx, r->tmp);
    }
    if (r->cible) mm_decr_refc(ctx, r->cible);
    *r = {};
}

void fic_remplacement_ouvrir(contexte_module* ctx, fic_remplacement* r, const char* chemin)
{
    try {
        r->cible = fic_ref_creer(ctx, chemin);
        r->tmp = fic_nom_unique(ctx, r->cible);
        r->f = fic_ouvrir(ctx, r->tmp, FIC_ECRIRE);
    } catch (...) {
        fic_remplacement_abandonner(ctx, r);
        throw;
    }
}

void fic_remplacement_fermer(contexte_module* ctx, fic_remplacement* r)
{
    try {
        fichier* f = r->f;
        r->f = nullptr;
        fic_fermer(ctx, f);
        fic_swap(ctx, r->tmp, r->cible);
    } catch (...) {
        fic_remplacement_abandonner(ctx, r);
        throw;
    }
    mm_decr_refc(ctx, r->tmp);
    mm_decr_refc(ctx, r->cible);
    *r = {};
}

void fic_ecrire_par_echange(contexte_module* ctx, hmem cible, const std::function<void(fichier*)>& ecrivain)
{
    fic_remplacement r;
    fic_remplacement_ouvrir(ctx, &r, std::string(fic_nom(ctx, cible)).c_str());
    try {
        ecrivain(r.f);
    } catch (...) {
        fic_remplacement_abandonner(ctx, &r);
        throw;
    }
    fic_remplacement_fermer(ctx, &r);
}
