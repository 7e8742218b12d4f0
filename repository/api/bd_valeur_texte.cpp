/*
** repository/api/bd_valeur_texte.cpp  --  a value as text for messages
**
** The error listings and the traces name values with this: short, never
** the content of a long text, and the two geometric types as plain numbers.
**
** Interface (bd.h):  bdut_prep_buf
** Calls:  bd_valid.cpp (to_str)
*/
#include "repository/api/bd_occ_int.h"

#include "platform/base/str.h"

#include <cstdio>
#include <cstring>

void bdut_prep_buf(contexte_module* ctx, char* sortie, const bd_valeur* v, uint32_t ancien)
{
    uint32_t nul = ancien ? BD_VAL_ANCIEN_NUL : BD_VAL_NUL;
    const meta_type* t = v->type;
    const auto* octets = static_cast<const uint8_t*>(ancien ? bd_val_ancien(v) : bd_val(v));
    if ((v->flags & nul) || !t) {
        std::snprintf(sortie, STR_TAILLE_VALEUR, "NULL");
        return;
    }
    int32_t m[4];
    if (t->define == DEF_RECT) {
        std::memcpy(m, octets, sizeof m);
        std::snprintf(sortie, STR_TAILLE_VALEUR, "%ld %ld %ld %ld", long(m[0]), long(m[1]), long(m[2]), long(m[3]));
    } else if (t->define == DEF_POINT) {
        std::memcpy(m, octets, 2 * sizeof m[0]);
        std::snprintf(sortie, STR_TAILLE_VALEUR, "%ld %ld", long(m[0]), long(m[1]));
    } else if (t->pmto_str && t->pmto_str->proc && meta_proc_est_construite(t->pmto_str->proc) &&
               t->define != DEF_TEXTE) {
        to_str(ctx, sortie, t, octets);
    } else {
        std::snprintf(sortie, STR_TAILLE_VALEUR, "???");
    }
}
