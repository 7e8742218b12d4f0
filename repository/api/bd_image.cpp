/*
** repository/api/bd_image.cpp  --  the repository image's buffered file access and type numbers
**
** Saves and loads go through one 4096-byte buffer: a model of 2,000
** tables is some 100,000 records of a few dozen bytes, so the file layer
** is called once per 4 KB instead of once per value, and blocks of 4 KB or
** more (large texts, pictures) go straight through.  Reading, the buffer
** knows how many bytes the file still holds: every count read from an
** image is checked against them before anything is sized by it.
**
** Interface (bd_image.h):  bd_image_fichier, bd_image_type_courant
** Calls:  platform/base (fic, endian)
*/
#include "repository/api/bd_image.h"

#include "platform/base/endian.h"
#include "platform/base/erreur.h"
#include "platform/base/fic.h"

#include <cstring>

uint32_t bd_image_type_courant(uint32_t numero)
{
    switch (numero) {
    case TN_REEL4: return TN_DREAL;
    case TN_UINT_A:
    case TN_UINT_B: return TN_UINT;
    case TN_DATE8: return TN_PKDATE;
    default: return numero;
    }
}

bd_image_fichier::bd_image_fichier(contexte_module* ctx, fichier* f, int mode)
    : ctx_(ctx), f_(f), mode_(mode), tampon_(new uint8_t[BD_IMAGE_TAMPON])
{
    if (!f) raise_erreur_avec_msg(ctx, ERR_PRECONDITION, "no file for the repository image");
    if (mode == LIRE) {
        int64_t ici = fic_set_curseur(ctx, f, 0, FIC_COURANT);
        int64_t taille = fic_get_taille(ctx, f);
        restant_ = taille > ici ? uint64_t(taille - ici) : 0;
    }
}

bd_image_fichier::~bd_image_fichier()
{
    /* An error path: what is buffered is given up, the caller drops the file. */
}

void bd_image_fichier::exiger(uint64_t n, const char* quoi) const
{
    if (n > restant()) raise_erreur_avec_msg(ctx_, BD_ERR_IMAGE, "the repository image ends too early", quoi);
}

void bd_image_fichier::remplir(size_t besoin)
{
    /* Keeps what is not consumed at the start of the buffer. */
    size_t reste = nb_ - debut_;
    if (reste && debut_) std::memmove(tampon_.get(), tampon_.get() + debut_, reste);
    debut_ = 0;
    nb_ = reste;
    size_t n = size_t(std::min<uint64_t>(BD_IMAGE_TAMPON - nb_, restant_));
    if (nb_ + n < besoin) raise_erreur_avec_msg(ctx_, BD_ERR_IMAGE, "the repository image ends too early");
    if (n) fic_lire(ctx_, f_, tampon_.get() + nb_, n);
    nb_ += n;
    restant_ -= n;
}

void bd_image_fichier::lire(void* octets, size_t n)
{
    /* The bitmap of a concept that stores nothing is no byte, and has no buffer. */
    if (!n) return;
    uint8_t* p = static_cast<uint8_t*>(octets);
    size_t dispo = nb_ - debut_;
    if (n <= dispo) {
        std::memcpy(p, tampon_.get() + debut_, n);
        debut_ += n;
        return;
    }
    exiger(n, nullptr);
    std::memcpy(p, tampon_.get() + debut_, dispo);
    p += dispo;
    n -= dispo;
    debut_ = nb_ = 0;
    if (n >= BD_IMAGE_TAMPON) {
        fic_lire(ctx_, f_, p, n);
        restant_ -= n;
        return;
    }
    remplir(n);
    std::memcpy(p, tampon_.get(), n);
    debut_ = n;
}

void bd_image_fichier::sauter(uint64_t n)
{
    exiger(n, nullptr);
    uint8_t poubelle[256];
    while (n) {
        size_t k = size_t(std::min<uint64_t>(n, sizeof poubelle));
        lire(poubelle, k);
        n -= k;
    }
}

uint8_t bd_image_fichier::lire8()
{
    uint8_t v;
    lire(&v, 1);
    return v;
}

uint16_t bd_image_fichier::lire16()
{
    uint8_t b[2];
    lire(b, 2);
    return permute ? lire_be16(b) : lire_le16(b);
}

uint32_t bd_image_fichier::lire32()
{
    uint8_t b[4];
    lire(b, 4);
    return permute ? lire_be32(b) : lire_le32(b);
}

uint64_t bd_image_fichier::lire64()
{
    uint8_t b[8];
    lire(b, 8);
    return permute ? lire_be64(b) : lire_le64(b);
}

void bd_image_fichier::vider()
{
    if (mode_ != ECRIRE || !nb_) return;
    size_t n = nb_;
    nb_ = 0;
    fic_ecrire(ctx_, f_, tampon_.get(), n);
}

void bd_image_fichier::ecrire(const void* octets, size_t n)
{
    if (!n) return;
    if (nb_ + n >= BD_IMAGE_TAMPON) vider();
    if (n >= BD_IMAGE_TAMPON) {
        fic_ecrire(ctx_, f_, octets, n);
        return;
    }
    std::memcpy(tampon_.get() + nb_, octets, n);
    nb_ += n;
}

void bd_image_fichier::ecrire16(uint16_t v)
{
    uint8_t b[2];
    ecrire_le16(b, v);
    ecrire(b, 2);
}

void bd_image_fichier::ecrire32(uint32_t v)
{
    uint8_t b[4];
    ecrire_le32(b, v);
    ecrire(b, 4);
}

void bd_image_fichier::ecrire64(uint64_t v)
{
    uint8_t b[8];
    ecrire_le64(b, v);
    ecrire(b, 8);
}

int64_t bd_image_fichier::position()
{
    int64_t ici = fic_set_curseur(ctx_, f_, 0, FIC_COURANT);
    return mode_ == ECRIRE ? ici + int64_t(nb_) : ici - int64_t(nb_ - debut_);
}

void bd_image_fichier::chercher(int64_t offset, int origine)
{
    if (mode_ == ECRIRE) {
        vider();
        fic_set_curseur(ctx_, f_, offset, origine);
        return;
    }
    /* Reading: what was read ahead goes back to the file first. */
    int64_t ici = position();
    fic_set_curseur(ctx_, f_, ici, FIC_DEBUT);
    debut_ = nb_ = 0;
    int64_t nouveau = fic_set_curseur(ctx_, f_, offset, origine);
    int64_t taille = fic_get_taille(ctx_, f_);
    restant_ = taille > nouveau ? uint64_t(taille - nouveau) : 0;
}

void bd_image_fichier::fermer()
{
    if (ferme_) return;
    ferme_ = true;
    if (mode_ == ECRIRE) {
        vider();
        return;
    }
    if (size_t reste = nb_ - debut_) fic_set_curseur(ctx_, f_, -int64_t(reste), FIC_COURANT);
    debut_ = nb_ = 0;
}
