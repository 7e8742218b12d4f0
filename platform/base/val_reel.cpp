/*
** platform/base/val_reel.cpp  --  DREAL values to and from their text
**
** The text is the shortest decimal that reads back the same double, with "."
** whatever the machine's locale, so that parameter files and exchange files
** written on one machine read the same on another.  Typical load: one call
** per value shown or typed.
**
** Interface (val_types.h):  dreal_to_str, str_to_dreal, valid_dreal_car,
**                           valid_dreal
*/
#include "platform/base/val_int.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>

using namespace val_prive;

int dreal_to_str(contexte_module*, char* sortie, const void* valeur)
{
    double d;
    std::memcpy(&d, valeur, sizeof d);
    auto r = std::to_chars(sortie, sortie + STR_TAILLE_VALEUR - 1, d);
    *r.ptr = 0;
    return 0;
}

int str_to_dreal(contexte_module*, void* valeur, const char* texte)
{
    double d = 0;
    int erreur = STR_ERR_CARACTERE;
    if (texte) {
        while (blanc(*texte)) ++texte;
        bool negatif = *texte == '-';
        if (*texte == '+' || *texte == '-') ++texte;
        /* A digit or a point must open the number: this keeps "inf" and
        ** "nan" out, which from_chars would take. */
        if ((*texte >= '0' && *texte <= '9') || *texte == '.') {
            const char* fin = texte + std::strlen(texte);
            auto r = std::from_chars(texte, fin, d, std::chars_format::general);
            const char* p = r.ptr;
            while (p < fin && blanc(*p)) ++p;
            if (p != fin || r.ec == std::errc::invalid_argument) {
                erreur = STR_ERR_CARACTERE;
            } else if (r.ec == std::errc::result_out_of_range) {
                erreur = STR_ERR_DOMAINE;
            } else {
                erreur = 0;
                if (negatif) d = -d;
            }
        }
    }
    if (erreur) d = 0;
    std::memcpy(valeur, &d, sizeof d);
    return erreur;
}

int valid_dreal_car(contexte_module*, const char* car) { return car_parmi(car, "0123456789+-.eE"); }

int valid_dreal(contexte_module* ctx, const char* texte)
{
    double d;
    return str_to_dreal(ctx, &d, texte) == 0 ? 1 : 0;
}
