/*
** platform/base/val_geometrie.cpp  --  POINT and RECT values to and from
**                                      their text
**
** A point is "x,y" and a rectangle "x0,y0,x1,y1" in drawing units, each field
** a signed 32-bit number read as str_to_dint reads it.  Typical load: one call
** per value shown, typed or written to an exchange file.
**
** Interface (val_types.h):  point_to_str, str_to_point, valid_point_car,
**                           valid_point, rect_to_str, str_to_rect, valid_rect
*/
#include "platform/base/val_int.h"

#include <cstring>

using namespace val_prive;

int point_to_str(contexte_module*, char* sortie, const void* valeur)
{
    champs_ecrire(sortie, valeur, 2, true);
    return 0;
}

int str_to_point(contexte_module* ctx, void* valeur, const char* texte)
{
    uint32_t v[2];
    int r = champs_lire(ctx, texte, 2, str_to_dint, v);
    std::memcpy(valeur, v, sizeof v);
    return r;
}

/* Also the character check of rectangles: both are signed numbers and commas. */
int valid_point_car(contexte_module*, const char* car) { return car_parmi(car, "0123456789+-, "); }

int valid_point(contexte_module* ctx, const char* texte)
{
    val_point p;
    return str_to_point(ctx, &p, texte) == 0 ? 1 : 0;
}

int rect_to_str(contexte_module*, char* sortie, const void* valeur)
{
    champs_ecrire(sortie, valeur, 4, true);
    return 0;
}

int str_to_rect(contexte_module* ctx, void* valeur, const char* texte)
{
    uint32_t v[4];
    int r = champs_lire(ctx, texte, 4, str_to_dint, v);
    std::memcpy(valeur, v, sizeof v);
    return r;
}

int valid_rect(contexte_module* ctx, const char* texte)
{
    val_rect r;
    return str_to_rect(ctx, &r, texte) == 0 ? 1 : 0;
}
