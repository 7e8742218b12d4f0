/*
** modeller/dictionary/transfer/transfert_champs.cpp  --  the fields of a transfer data file
**
** A field is the descriptor's prefix, the value's text and its suffix, cut
** and padded to the descriptor's width in fixed-length mode.  Nothing is
** escaped: the parameters choose separators that the values do not hold.
** Positions leave in the user's units (centimetres, inches or pixels) so
** that another tool reads them without knowing our drawing units.  Called
** once per field of every record: the value's text is built on the stack.
**
** Interface (transfert.h):  position_convertir, transfert_champ_ecrire, transfert_valeur_ecrire
** Calls:  repository (value texts), platform/base (files, memory handles)
*/
#include "modeller/dictionary/transfer/transfert.h"
#include "modeller/dictionary/transfer/transfert_int.h"

#include "platform/base/erreur.h"
#include "platform/base/fic.h"
#include "platform/base/mm.h"

#include <charconv>
#include <cstring>

using namespace trf;

namespace {

/* A real as the data file writes it: the shortest text that reads back
** the same single-precision value. */
std::string reel_texte(double v)
{
    char t[32];
    auto r = std::to_chars(t, t + sizeof t, float(v));
    return std::string(t, r.ptr);
}

bool erreur_fichier(int32_t code) { return (code & 0xFF00) == 0x500; }

/* The number a value of an enumerated attribute holds (its type's width). */
uint32_t numero_valeur(const bd_valeur* v)
{
    uint32_t n = 0;
    const size_t l = v->type ? std::min<size_t>(v->type->longueur, sizeof n) : 0;
    std::memcpy(&n, bd_val(v), l);
    if (l == 2) n &= 0xFFFF;
    return n;
}

std::string texte_handle(hmem h)
{
    if (!h) return "";
    const char* t = static_cast<const char*>(mm_ptr(ctx(), h));
    return std::string(t, strnlen(t, mm_get_size(ctx(), h)));
}

}  // namespace

double position_convertir(int32_t coord, uint32_t unites, double* ratio)
{
    switch (unites) {
    case UNITE_CM: return coord * 0.001;
    case UNITE_POUCE: return coord * 0.0003937008;
    default:
        if (*ratio == 0) *ratio = 1;
        return *ratio * coord * 0.001 + 0.5;
    }
}

int transfert_champ_ecrire(fichier* f, const transfert_params* p, const transfert_descripteur* d, const char* octets,
                           size_t longueur)
{
    try {
        erreur_cadre cadre(ctx());
        const std::string prefixe = transfert_texte_developper(d->prefixe, -1);
        const std::string suffixe = transfert_texte_developper(d->suffixe, -1);
        std::string champ;
        if (p->longueur_fixe) {
            if (d->longueur < 0) {
                champ = prefixe;
            } else {
                const size_t largeur = size_t(d->longueur);
                champ = prefixe.substr(0, largeur);
                champ.append(octets, std::min(longueur, largeur - champ.size()));
                champ += suffixe.substr(0, largeur - champ.size());
                champ.append(largeur - champ.size(), ' ');
            }
        } else {
            champ = prefixe;
            champ.append(octets, longueur);
            champ += suffixe;
        }
        if (!champ.empty()) fic_ecrire(ctx(), f, champ.data(), champ.size());
        return 1;
    } catch (const erreur_qor& e) {
        transfert_abandon = 1;
        if (!erreur_fichier(e.code)) throw;
        fic_afficher_erreur(ctx(), &e);
        return 0;
    }
}

int transfert_valeur_ecrire(fichier* f, transfert_params* p, const transfert_descripteur* d, const bd_valeur* v)
{
    std::string t;
    const bool nul = (v->flags & BD_VAL_NUL) != 0;
    const uint32_t g = genre(d->attr);
    bool par_valeurs = false;
    for (const transfert_valeur& tv : d->valeurs) par_valeurs = par_valeurs || tv.transfere;
    if (par_valeurs) {
        /* The value's transferred text; a value with none writes nothing at all. */
        for (const transfert_valeur& tv : d->valeurs) {
            if (!tv.transfere) continue;
            const bool egal = tv.valeur_possible ? !nul && tv.valeur_possible->valeur == numero_valeur(v) : nul;
            if (egal) return transfert_champ_ecrire(f, p, d, tv.texte.data(), tv.texte.size());
        }
        return 1;
    }
    if (!nul) {
        switch (g) {
        case K_TEXTE:
        case K_ID_NS: {
            hmem h = 0;
            std::memcpy(&h, bd_val(v), sizeof h);
            t = texte_handle(h);
            break;
        }
        case K_COORD_X:
        case K_COORD_Y: {
            int32_t c = 0;
            std::memcpy(&c, bd_val(v), sizeof c);
            t = reel_texte(position_convertir(c, p->unites, g == K_COORD_X ? &p->ratio_h : &p->ratio_v));
            break;
        }
        case K_HPOINT: {
            hmem h = 0;
            std::memcpy(&h, bd_val(v), sizeof h);
            if (!h) break;
            const size_t nb = mm_get_size(ctx(), h) / sizeof(int32_t);
            const auto* coords = static_cast<const int32_t*>(mm_ptr(ctx(), h));
            for (size_t i = 0; i < nb; ++i)
                t += reel_texte(position_convertir(coords[i], p->unites, i % 2 == 0 ? &p->ratio_h : &p->ratio_v)) + " ";
            break;
        }
        default: {
            char s[STR_TAILLE_VALEUR + 16] = "";
            to_str(ctx(), s, v->type ? v->type : d->attr->pmtype, bd_val(v));
            t = s;
        }
        }
    }
    return transfert_champ_ecrire(f, p, d, t.data(), t.size());
}
