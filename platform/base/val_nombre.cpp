/*
** platform/base/val_nombre.cpp  --  booleans, and the checks of the integer
**                                   types
**
** The integer conversions themselves are str.h's; the checks answer exactly
** what those conversions accept, by running them, so that a field that lets
** a text through can always store it.  Typical load: one call per typed
** character or per field left.
**
** Interface (val_types.h):  bool_to_str, str_to_bool, valid_bool_car,
**                           valid_bool, valid_uint_car ... valid_dint
*/
#include "platform/base/val_int.h"

#include <cstring>

using namespace val_prive;

namespace {

constexpr const char* CHIFFRES = "0123456789";
constexpr const char* CHIFFRES_SIGNES = "0123456789+-";

int essayer(contexte_module* ctx, proc_from_str conv, const char* texte)
{
    uint32_t v;
    return conv(ctx, &v, texte) == 0 ? 1 : 0;
}

} // namespace

int bool_to_str(contexte_module*, char* sortie, const void* valeur)
{
    uint32_t v;
    std::memcpy(&v, valeur, sizeof v);
    std::strcpy(sortie, v ? "1" : "0");
    return 0;
}

int str_to_bool(contexte_module* ctx, void* valeur, const char* texte)
{
    /* Any number reads, so that "2" is out of range rather than malformed. */
    uint32_t v = 0;
    int r = str_to_udint(ctx, &v, texte);
    if (r == 0 && v > 1) r = STR_ERR_DOMAINE;
    if (r) v = 0;
    std::memcpy(valeur, &v, sizeof v);
    return r;
}

int valid_bool_car(contexte_module*, const char* car) { return car_parmi(car, "01"); }
int valid_bool(contexte_module* ctx, const char* texte) { return essayer(ctx, str_to_bool, texte); }

int valid_uint_car(contexte_module*, const char* car) { return car_parmi(car, CHIFFRES); }
int valid_uint(contexte_module* ctx, const char* texte) { return essayer(ctx, str_to_uint, texte); }
int valid_int_car(contexte_module*, const char* car) { return car_parmi(car, CHIFFRES_SIGNES); }
int valid_int(contexte_module* ctx, const char* texte) { return essayer(ctx, str_to_int, texte); }
int valid_udint_car(contexte_module*, const char* car) { return car_parmi(car, CHIFFRES); }
int valid_udint(contexte_module* ctx, const char* texte) { return essayer(ctx, str_to_udint, texte); }
int valid_dint_car(contexte_module*, const char* car) { return car_parmi(car, CHIFFRES_SIGNES); }
int valid_dint(contexte_module* ctx, const char* texte) { return essayer(ctx, str_to_dint, texte); }
