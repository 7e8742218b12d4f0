/*
** platform/base/fic_ouvrir.cpp  --  open files: buffered reads and writes, cursor, text lines
**
** One buffer per file, used for reading or for writing at a time; moving the
** cursor or changing direction writes out or drops it.  Readers of model
** files call fic_lire a few bytes at a time (tags, 32-bit words) and the
** repository image in large blocks, so the buffer is 64 KiB and large
** transfers bypass it.  A write failure is raised at once and sticks: later
** writes and the close raise too, so that a caller that ignored one write
** cannot report success at the end.
*/
#include "platform/base/fic_int.h"
#include "platform/base/mm.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {
constexpr size_t TAILLE_TAMPON = 64 * 1024;
}

struct fichier {
    int fd = -1;
    hmem ref = 0;
    int mode = FIC_LIRE;
    std::vector<char> tampon;
    size_t debut = 0, fin = 0;   /* reading: unread bytes are tampon[debut, fin) */
    size_t rempli = 0;           /* writing: bytes waiting in tampon[0, rempli) */
    int64_t pos_fd = 0;          /* offset of the descriptor */
    int erreur_ecriture = 0;     /* errno of a failed write; sticks */
};

namespace {

const char* nom(contexte_module* ctx, fichier* f)
{
    return fic_nom(ctx, f->ref);
}

fichier* verifier(contexte_module* ctx, fichier* f)
{
    if (!f || f->fd < 0) raise_erreur_avec_msg(ctx, ERR_PRECONDITION, "file not open");
    return f;
}

/* Writes out the write buffer.  Raises on failure. */
void vider(contexte_module* ctx, fichier* f)
{
    if (f->erreur_ecriture) fic_raise(ctx, ERR_FICHIER_ECRIRE, nom(ctx, f), f->erreur_ecriture);
    if (f->rempli == 0) return;
    if (fic_ecrire_tout(f->fd, f->tampon.data(), f->rempli) != 0) {
        f->erreur_ecriture = errno;
        f->rempli = 0;
        fic_raise(ctx, ERR_FICHIER_ECRIRE, nom(ctx, f), f->erreur_ecriture);
    }
    f->pos_fd += int64_t(f->rempli);
    f->rempli = 0;
}

/* Gives back the unread part of the read buffer to the descriptor. */
void oublier_lecture(contexte_module* ctx, fichier* f)
{
    if (f->debut == f->fin) {
        f->debut = f->fin = 0;
        return;
    }
    int64_t pos = f->pos_fd - int64_t(f->fin - f->debut);
    if (::lseek(f->fd, pos, SEEK_SET) < 0) fic_raise(ctx, ERR_FICHIER, nom(ctx, f), errno);
    f->pos_fd = pos;
    f->debut = f->fin = 0;
}

int64_t position(const fichier* f)
{
    if (f->rempli) return f->pos_fd + int64_t(f->rempli);
    return f->pos_fd - int64_t(f->fin - f->debut);
}

/* Fills the read buffer; answers the bytes now available (0 at the end). */
size_t remplir(contexte_module* ctx, fichier* f)
{
    vider(ctx, f);
    if (f->debut < f->fin) return f->fin - f->debut;
    f->debut = f->fin = 0;
    ssize_t r = fic_sys_read(f->fd, f->tampon.data(), f->tampon.size());
    if (r < 0) fic_raise(ctx, ERR_FICHIER_LIRE, nom(ctx, f), errno);
    f->fin = size_t(r);
    f->pos_fd += r;
    return f->fin;
}

void verifier_ecriture(contexte_module* ctx, fichier* f)
{
    if (f->mode == FIC_LIRE) fic_raise(ctx, ERR_FICHIER_ECRIRE, nom(ctx, f), EBADF);
}

} // namespace

fichier* fic_ouvrir(contexte_module* ctx, hmem ref, int mode)
{
    const char* chemin = fic_nom(ctx, ref);
    int flags;
    switch (mode) {
    case FIC_LIRE: flags = O_RDONLY; break;
    case FIC_ECRIRE:
    case FIC_CREER: flags = O_RDWR | O_CREAT | O_TRUNC; break;
    case FIC_LIRE_ECRIRE: flags = O_RDWR | O_CREAT; break;
    default: raise_erreur_avec_msg(ctx, ERR_PRECONDITION, "fic_ouvrir: unknown mode");
    }
    int fd = fic_sys_open(chemin, flags, 0666);
    if (fd < 0) fic_raise(ctx, ERR_FICHIER, chemin, errno);
    auto f = new fichier;
    f->fd = fd;
    f->mode = mode;
    f->tampon.resize(TAILLE_TAMPON);
    mm_incr_refc(ctx, ref);
    f->ref = ref;
    return f;
}

fichier* fic_ouvrir_nom(contexte_module* ctx, const char* chemin, int mode)
{
    hmem ref = fic_ref_creer(ctx, chemin);
    a_la_sortie liberer([&] { mm_decr_refc(ctx, ref); });
    return fic_ouvrir(ctx, ref, mode);
}

static void liberer(contexte_module* ctx, fichier* f)
{
    if (f->ref && mm_est_valide(f->ref)) mm_decr_refc(ctx, f->ref);
    delete f;
}

void fic_fermer(contexte_module* ctx, fichier* f)
{
    verifier(ctx, f);
    int err = 0;
    std::string chemin = nom(ctx, f);
    try {
        vider(ctx, f);
    } catch (const erreur_qor&) {
        err = f->erreur_ecriture ? f->erreur_ecriture : EIO;
    }
    /* A failed close of a written file can mean lost data (deferred write
    ** errors on network file systems): it counts as a failed write. */
    if (fic_sys_close(f->fd) != 0 && !err && f->mode != FIC_LIRE) err = errno;
    f->fd = -1;
    liberer(ctx, f);
    if (err) fic_raise(ctx, ERR_FICHIER_ECRIRE, chemin.c_str(), err);
}

void fic_abandonner(contexte_module* ctx, fichier* f)
{
    if (!f) return;
    if (f->fd >= 0) ::close(f->fd);
    f->fd = -1;
    liberer(ctx, f);
}

size_t fic_lire(contexte_module* ctx, fichier* f, void* buf, size_t n)
{
    verifier(ctx, f);
    char* p = static_cast<char*>(buf);
    size_t reste = n;
    while (reste > 0) {
        if (f->debut == f->fin && reste >= f->tampon.size()) {
            /* Large blocks go straight to the caller's memory. */
            vider(ctx, f);
            ssize_t r = fic_sys_read(f->fd, p, reste);
            if (r < 0) fic_raise(ctx, ERR_FICHIER_LIRE, nom(ctx, f), errno);
            if (r == 0) break;
            f->pos_fd += r;
            p += r;
            reste -= size_t(r);
            continue;
        }
        size_t dispo = remplir(ctx, f);
        if (dispo == 0) break;
        size_t k = std::min(dispo, reste);
        std::memcpy(p, f->tampon.data() + f->debut, k);
        f->debut += k;
        p += k;
        reste -= k;
    }
    if (reste > 0) fic_raise(ctx, ERR_FICHIER_LIRE, nom(ctx, f), 0);
    return n;
}

size_t fic_lire_max(contexte_module* ctx, fichier* f, void* buf, size_t n)
{
    verifier(ctx, f);
    size_t dispo = remplir(ctx, f);
    size_t k = std::min(dispo, n);
    std::memcpy(buf, f->tampon.data() + f->debut, k);
    f->debut += k;
    return k;
}

size_t fic_ecrire(contexte_module* ctx, fichier* f, const void* buf, size_t n)
{
    verifier(ctx, f);
    verifier_ecriture(ctx, f);
    if (f->erreur_ecriture) fic_raise(ctx, ERR_FICHIER_ECRIRE, nom(ctx, f), f->erreur_ecriture);
    oublier_lecture(ctx, f);
    const char* p = static_cast<const char*>(buf);
    if (n >= f->tampon.size()) {
        vider(ctx, f);
        if (fic_ecrire_tout(f->fd, p, n) != 0) {
            f->erreur_ecriture = errno;
            fic_raise(ctx, ERR_FICHIER_ECRIRE, nom(ctx, f), f->erreur_ecriture);
        }
        f->pos_fd += int64_t(n);
        return n;
    }
    if (f->rempli + n > f->tampon.size()) vider(ctx, f);
    std::memcpy(f->tampon.data() + f->rempli, p, n);
    f->rempli += n;
    return n;
}

void fic_vider(contexte_module* ctx, fichier* f)
{
    vider(ctx, verifier(ctx, f));
}

std::string fic_echapper(const char* texte)
{
    std::string ligne;
    for (const char* c = texte ? texte : ""; *c; ++c) {
        switch (*c) {
        case '\\': ligne += "\\\\"; break;
        case '\n': ligne += "\\n"; break;
        case '\r': ligne += "\\r"; break;
        default: ligne += *c;
        }
    }
    return ligne;
}

std::string fic_desechapper(const std::string& brut)
{
    std::string texte;
    for (size_t i = 0; i < brut.size(); ++i) {
        char c = brut[i];
        if (c == '\\' && i + 1 < brut.size()) {
            char s = brut[i + 1];
            if (s == '\\' || s == 'n' || s == 'r') {
                texte += s == 'n' ? '\n' : s == 'r' ? '\r' : '\\';
                ++i;
                continue;
            }
        }
        texte += c;
    }
    return texte;
}

void fic_ecrire_str(contexte_module* ctx, fichier* f, const char* texte)
{
    std::string ligne = fic_echapper(texte);
    ligne += '\n';
    fic_ecrire(ctx, f, ligne.data(), ligne.size());
}

size_t fic_lire_str(contexte_module* ctx, fichier* f, char* buf, size_t taille)
{
    verifier(ctx, f);
    std::string brut;
    bool lu = false, fin_ligne = false;
    while (!fin_ligne) {
        size_t dispo = remplir(ctx, f);
        if (dispo == 0) break;
        lu = true;
        const char* d = f->tampon.data() + f->debut;
        const char* nl = static_cast<const char*>(std::memchr(d, '\n', dispo));
        size_t k = nl ? size_t(nl - d) : dispo;
        brut.append(d, k);
        f->debut += k + (nl ? 1 : 0);
        fin_ligne = nl != nullptr;
    }
    if (!lu) fic_raise(ctx, ERR_FICHIER_LIRE, nom(ctx, f), 0);
    if (!brut.empty() && brut.back() == '\r') brut.pop_back();
    std::string texte = fic_desechapper(brut);
    size_t k = taille ? std::min(texte.size(), taille - 1) : 0;
    if (buf && taille) {
        std::memcpy(buf, texte.data(), k);
        buf[k] = 0;
    }
    return k;
}

int64_t fic_set_curseur(contexte_module* ctx, fichier* f, int64_t offset, int origine)
{
    verifier(ctx, f);
    if (origine == FIC_COURANT && offset == 0) return position(f);
    int64_t cible;
    switch (origine) {
    case FIC_DEBUT: cible = offset; break;
    case FIC_COURANT: cible = position(f) + offset; break;
    case FIC_FIN: cible = fic_get_taille(ctx, f) + offset; break;
    default: raise_erreur_avec_msg(ctx, ERR_PRECONDITION, "fic_set_curseur: unknown origin");
    }
    if (cible < 0) fic_raise(ctx, ERR_FICHIER, nom(ctx, f), EINVAL);
    vider(ctx, f);
    /* Inside the read buffer the cursor moves without a system call: readers
    ** that step back a few bytes after peeking at a tag stay cheap. */
    int64_t debut_tampon = f->pos_fd - int64_t(f->fin);
    if (f->fin > 0 && cible >= debut_tampon && cible <= f->pos_fd) {
        f->debut = size_t(cible - debut_tampon);
        return cible;
    }
    if (::lseek(f->fd, cible, SEEK_SET) < 0) fic_raise(ctx, ERR_FICHIER, nom(ctx, f), errno);
    f->pos_fd = cible;
    f->debut = f->fin = 0;
    return cible;
}

int64_t fic_get_taille(contexte_module* ctx, fichier* f)
{
    verifier(ctx, f);
    vider(ctx, f);
    off_t fin = ::lseek(f->fd, 0, SEEK_END);
    if (fin < 0) fic_raise(ctx, ERR_FICHIER, nom(ctx, f), errno);
    if (::lseek(f->fd, f->pos_fd, SEEK_SET) < 0) fic_raise(ctx, ERR_FICHIER, nom(ctx, f), errno);
    return int64_t(fin);
}

hmem fic_get_ref(fichier* f)
{
    return f ? f->ref : 0;
}
