/*
** modeller/modelfile/section.cpp  --  tagged sections and the primitive encodings of versioned files
**
** A section's end is an absolute position written as 0 and patched once the
** payload is written.  Reading trusts nothing of it: the end must lie after
** its own field and within the file, and a reader must stop exactly there;
** texts are read from lines of bounded length, so that a damaged file costs
** no more memory than a sound one.  One file open at a time per caller;
** typical load: five sections around an image of up to some 100 MB.
**
** Interface (fichier_modele.h):  fic_ecrire_octet, fic_ecrire_u32, fic_lire_octet,
**     fic_lire_u16, fic_lire_u32, texte_lire, section_ecrire, section_lire
** Calls:  platform/base (fic, endian, erreur)
*/
#include "modeller/modelfile/modelfile_int.h"

#include "platform/base/endian.h"
#include "platform/base/erreur.h"
#include "platform/base/fic.h"

#include <cstring>
#include <limits>
#include <string>

namespace {

/* A tag is read into 256 bytes; its line, escapes and all, is no longer. */
constexpr size_t TAG_BRUT_MAX = 2 * 255 + 1;

[[noreturn]] void corrompu(const char* pourquoi)
{
    raise_erreur_avec_msg(mf::ctx(), MODELE_ERR_CORROMPU, pourquoi);
}

int64_t ici(fichier* f) { return fic_set_curseur(mf::ctx(), f, 0, FIC_COURANT); }

}  // namespace

void fic_ecrire_octet(fichier* f, uint8_t v)
{
    fic_ecrire(mf::ctx(), f, &v, 1);
}

void fic_ecrire_u32(fichier* f, uint32_t v)
{
    uint8_t o[4];
    ecrire_le32(o, v);
    fic_ecrire(mf::ctx(), f, o, sizeof o);
}

uint8_t fic_lire_octet(fichier* f)
{
    uint8_t v = 0;
    fic_lire(mf::ctx(), f, &v, 1);
    return v;
}

uint16_t fic_lire_u16(fichier* f)
{
    uint8_t o[2];
    fic_lire(mf::ctx(), f, o, sizeof o);
    return lire_le16(o);
}

uint32_t fic_lire_u32(fichier* f)
{
    uint8_t o[4];
    fic_lire(mf::ctx(), f, o, sizeof o);
    return lire_le32(o);
}

int texte_lire(fichier* f, char* tampon, size_t taille, size_t max_brut)
{
    contexte_module* ctx = mf::ctx();
    int64_t pos = ici(f), fin = fic_get_taille(ctx, f);
    std::string brut;
    bool ligne = false;
    while (pos < fin && brut.size() <= max_brut) {
        char c = 0;
        fic_lire(ctx, f, &c, 1);
        ++pos;
        if (c == '\n') {
            ligne = true;
            break;
        }
        brut += c;
    }
    /* The writer ends every text with a line end: without it the text was
    ** cut, or it is not one of ours. */
    if (!ligne || brut.size() > max_brut) return -1;
    if (!brut.empty() && brut.back() == '\r') brut.pop_back();
    size_t k = 0;
    for (size_t i = 0; i < brut.size(); ++i) {
        char c = brut[i];
        if (c == '\\' && i + 1 < brut.size() && (brut[i + 1] == '\\' || brut[i + 1] == 'n' || brut[i + 1] == 'r')) {
            char s = brut[++i];
            c = s == 'n' ? '\n' : s == 'r' ? '\r' : '\\';
        }
        if (taille && k + 1 < taille) tampon[k++] = c;
    }
    if (taille) tampon[k] = 0;
    return int(k);
}

int64_t section_ecrire(fichier* f, const char* tag, section_ecrivain ecrivain, void* donnees)
{
    contexte_module* ctx = mf::ctx();
    fic_ecrire_str(ctx, f, tag);
    int64_t champ = ici(f);
    fic_ecrire_u32(f, 0);
    if (ecrivain) ecrivain(f, donnees);
    int64_t fin = ici(f);
    if (fin > int64_t(std::numeric_limits<uint32_t>::max()))
        raise_erreur_avec_msg(ctx, ERR_FICHIER_ECRIRE, fic_nom(ctx, fic_get_ref(f)), "a model file holds at most 4 GB");
    fic_set_curseur(ctx, f, champ, FIC_DEBUT);
    fic_ecrire_u32(f, uint32_t(fin));
    return fic_set_curseur(ctx, f, 0, FIC_FIN);
}

int section_lire(fichier* f, const char* tag, section_lecteur lecteur, void* donnees)
{
    contexte_module* ctx = mf::ctx();
    int64_t debut = ici(f);
    char lu[256];
    int n = -1;
    try {
        erreur_cadre cadre(ctx);
        n = texte_lire(f, lu, sizeof lu, TAG_BRUT_MAX);
    } catch (const erreur_qor& e) {
        /* A tag that cannot be read is no tag: the section is absent. */
        if ((e.code & 0xFF00) != 0x500) throw;
        n = -1;
    }
    if (n < 0 || std::strcmp(lu, tag) != 0) {
        fic_set_curseur(ctx, f, debut, FIC_DEBUT);
        return 0;
    }
    int64_t taille = fic_get_taille(ctx, f);
    int64_t apres = ici(f) + 4;
    if (apres > taille) corrompu("a section's end field is cut");
    int64_t fin = fic_lire_u32(f);
    if (fin < apres || fin > taille) corrompu("a section's end lies outside the file");
    if (!lecteur) {
        fic_set_curseur(ctx, f, fin, FIC_DEBUT);
        return 1;
    }
    int r = 0;
    try {
        r = lecteur(f, donnees, fin);
    } catch (const erreur_qor& e) {
        /* The end lies within the file: data that runs out is a payload that
        ** ran past its section. */
        if (e.code == ERR_FICHIER_LIRE) corrompu("a section's payload runs past its end");
        throw;
    }
    if (r == 0) {
        fic_set_curseur(ctx, f, fin, FIC_DEBUT);
        return 0;
    }
    if (ici(f) != fin) corrompu("a section's payload does not end at its end");
    return r;
}
