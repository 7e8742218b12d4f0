/*
** platform/base/fic_sys.cpp  --  system calls of the file layer, fault injection, file errors
**
** All file system calls of the base library pass through here: one place
** where the tests' injector can fail any of them, and one place that turns a
** failure into a raise carrying the path and the system's reason.
*/
#include "platform/base/fic_int.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

fic_injecteur& injecteur()
{
    static fic_injecteur i;
    return i;
}

/* The last file error raised, for fic_afficher_erreur without argument. */
struct derniere_erreur {
    int32_t code = 0;
    std::string chemin, raison;
};

derniere_erreur& derniere()
{
    static derniere_erreur d;
    return d;
}

} // namespace

void fic_set_injecteur(fic_injecteur i)
{
    injecteur() = std::move(i);
}

int fic_injecter(fic_op op, size_t* n)
{
    if (!injecteur()) return 0;
    size_t inutile = 0;
    return injecteur()(op, n ? n : &inutile);
}

void fic_raise(contexte_module* ctx, int32_t code, const char* chemin, int err, std::source_location ou)
{
    derniere_erreur& d = derniere();
    d.code = code;
    d.chemin = chemin ? chemin : "";
    d.raison = err ? std::strerror(err) : "";
    raise_erreur_avec_msg(ctx, code, d.chemin.c_str(), d.raison.c_str(), ou);
}

void fic_afficher_erreur(contexte_module* ctx, const erreur_qor* e)
{
    if (e) {
        erreur_rapporter(ctx, e->code, e->a.c_str(), e->b.c_str());
        return;
    }
    const derniere_erreur& d = derniere();
    int32_t code = d.code ? d.code : erreur_code_courant(ctx);
    erreur_rapporter(ctx, code, d.chemin.c_str(), d.raison.c_str());
}

int fic_sys_open(const char* chemin, int flags, mode_t droits)
{
    if (int e = fic_injecter(FIC_OP_OUVRIR, nullptr)) {
        errno = e;
        return -1;
    }
    int fd;
    do fd = ::open(chemin, flags | O_CLOEXEC, droits);
    while (fd < 0 && errno == EINTR);
    return fd;
}

ssize_t fic_sys_read(int fd, void* buf, size_t n)
{
    if (int e = fic_injecter(FIC_OP_LIRE, &n)) {
        errno = e;
        return -1;
    }
    ssize_t r;
    do r = ::read(fd, buf, n);
    while (r < 0 && errno == EINTR);
    return r;
}

ssize_t fic_sys_write(int fd, const void* buf, size_t n)
{
    if (int e = fic_injecter(FIC_OP_ECRIRE, &n)) {
        errno = e;
        return -1;
    }
    ssize_t r;
    do r = ::write(fd, buf, n);
    while (r < 0 && errno == EINTR);
    return r;
}

int fic_sys_fsync(int fd)
{
    if (int e = fic_injecter(FIC_OP_SYNC, nullptr)) {
        errno = e;
        return -1;
    }
    return ::fsync(fd);
}

int fic_sys_rename(const char* de, const char* vers)
{
    if (int e = fic_injecter(FIC_OP_RENOMMER, nullptr)) {
        errno = e;
        return -1;
    }
    return ::rename(de, vers);
}

int fic_sys_close(int fd)
{
    int e = fic_injecter(FIC_OP_FERMER, nullptr);
    /* The descriptor is released even when the close is made to fail: a
    ** retried close could free a descriptor another open has reused. */
    int r = ::close(fd);
    if (e) {
        errno = e;
        return -1;
    }
    return (r < 0 && errno != EINTR) ? -1 : 0;
}

int fic_ecrire_tout(int fd, const void* buf, size_t n)
{
    const char* p = static_cast<const char*>(buf);
    while (n > 0) {
        ssize_t r = fic_sys_write(fd, p, n);
        if (r < 0) return -1;
        if (r == 0) {
            /* A write that takes nothing and says nothing: treat it as a full disk
            ** rather than looping for ever. */
            errno = ENOSPC;
            return -1;
        }
        p += r;
        n -= size_t(r);
    }
    return 0;
}
