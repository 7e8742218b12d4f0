/*
** modeller/modelfile/sections_modele.cpp  --  the payloads of "CVT", "DELIM" and "APPL"
**
** "CVT" carries the writer's character table and text marker, "DELIM" (old
** files only) the model's word delimiters, "APPL" the model's Open password
** as stored: one of our salted hashes, written as its bytes.  Counts read
** here are bounded by the section's end and by the sizes the format allows;
** a stored password must be a hash whose work factor lies within bounds,
** since a file that could ask for any work factor could make the check
** trivial or endless.
**
** Interface (fichier_modele.h):  cvt_drapeaux, cvt_ecrire, cvt_lire, delim_lire,
**     appl_ecrire, appl_lire
** Calls:  section.cpp, mot_de_passe.cpp, car_plateforme.cpp, platform/base (fic, mm)
*/
#include "modeller/modelfile/modelfile_int.h"

#include "platform/base/erreur.h"
#include "platform/base/fic.h"
#include "platform/base/gui/fen.h"
#include "platform/base/mm.h"

#include <cstring>

uint32_t cvt_drapeaux = 0;

namespace {

constexpr uint8_t CVT_TAILLE = 128;
constexpr uint8_t APPL_NOUVELLE_FORME = 0xFF;
constexpr size_t MARQUEUR_BRUT_MAX = 2 * 255 + 1;

int64_t ici(fichier* f) { return fic_set_curseur(mf::ctx(), f, 0, FIC_COURANT); }

[[noreturn]] void corrompu(const char* pourquoi)
{
    raise_erreur_avec_msg(mf::ctx(), MODELE_ERR_CORROMPU, pourquoi);
}

/* The stored bytes of a password value (its text without the final zero), or none. */
bool octets_mdp(const bd_valeur* v, const char** octets, size_t* n)
{
    if (!v || (v->flags & BD_VAL_NUL)) return false;
    hmem h;
    std::memcpy(&h, bd_val(v), sizeof h);
    if (!h || !mm_est_valide(h)) return false;
    size_t taille = mm_get_size(mf::ctx(), h);
    if (taille < 2) return false;
    *octets = static_cast<const char*>(mm_ptr(mf::ctx(), h));
    *n = taille - 1;
    return true;
}

}  // namespace

void cvt_ecrire(fichier* f, void*)
{
    contexte_module* ctx = mf::ctx();
    fic_ecrire_octet(f, CVT_TAILLE);
    fic_ecrire(ctx, f, voisin::to_ansi(), CVT_TAILLE);
    fic_ecrire_str(ctx, f, voisin::texte_marqueur());
}

int cvt_lire(fichier* f, void*, int64_t fin)
{
    contexte_module* ctx = mf::ctx();
    cvt_drapeaux = 0;
    (void)fic_lire_octet(f);
    uint8_t table[CVT_TAILLE];
    fic_lire(ctx, f, table, sizeof table);
    voisin::cvt_table_fichier_poser(table);
    if (std::memcmp(table, voisin::to_ansi(), CVT_TAILLE) != 0) cvt_drapeaux |= 1;
    voisin::cvt_marqueur_fichier_poser(voisin::texte_marqueur());
    if (ici(f) < fin) {
        char marqueur[256];
        if (texte_lire(f, marqueur, sizeof marqueur, MARQUEUR_BRUT_MAX) < 0) corrompu("the text marker is not a text");
        voisin::cvt_marqueur_fichier_poser(marqueur);
        if (std::strcmp(marqueur, voisin::texte_marqueur()) != 0) cvt_drapeaux |= 2;
    }
    return 1;
}

int delim_lire(fichier* f, void* donnees, int64_t fin)
{
    auto* texte = static_cast<char*>(donnees);
    uint16_t n = fic_lire_u16(f);
    if (n > DELIM_MAX || int64_t(n) > fin - ici(f)) corrompu("more word delimiters than a model holds");
    fic_lire(mf::ctx(), f, texte, n);
    texte[n] = 0;
    return 1;
}

void appl_ecrire(fichier* f, void* donnees)
{
    const char* octets = nullptr;
    size_t n = 0;
    /* Only a hash of ours goes to the file: anything else could never match
    ** a password typed, and the file would be refused as corrupted. */
    if (!octets_mdp(static_cast<const bd_valeur*>(donnees), &octets, &n) || n > 255 ||
        !mf::empreinte_acceptable(octets, n))
        n = 0;
    fic_ecrire_octet(f, APPL_NOUVELLE_FORME);
    fic_ecrire_octet(f, uint8_t(n));
    if (n) fic_ecrire(mf::ctx(), f, octets, n);
}

int appl_lire(fichier* f, void* donnees, int64_t fin)
{
    contexte_module* ctx = mf::ctx();
    (void)donnees;
    uint8_t premier = fic_lire_octet(f);
    size_t n = premier == APPL_NOUVELLE_FORME ? fic_lire_octet(f) : size_t((fin - ici(f)) % 256);
    if (int64_t(n) > fin - ici(f)) corrompu("an Open password longer than its section");
    char octets[256];
    fic_lire(ctx, f, octets, n);
    octets[n] = 0;
    if (n == 0) return 1;
    /* A hash is compared, never deciphered: the conversions between
    ** platforms have nothing to do on it. */
    if (!mf::empreinte_acceptable(octets, n)) corrompu("an Open password that is not a hash of ours");
    int r = mot_de_passe_saisir(fen_get_top(ctx, FEN_BUREAU), nullptr, octets, n, MDP_OUVRIR, nullptr);
    return r;
}
