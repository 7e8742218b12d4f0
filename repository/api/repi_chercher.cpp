/*
** repository/api/repi_chercher.cpp  --  finding a word of the value interface
**
** Called by the template parser once per attribute or connector name it
** reads; the tables hold a few hundred words, so a bisection is plenty.
**
** Interface (repi.h):  repi_get_fno
*/
#include "repository/api/repi.h"

#include <cstring>

int32_t repi_get_fno(contexte_module*, const repi* r, const char* nom, int connecteur)
{
    if (!r || !nom) return -1;
    const repi_entree* table = connecteur ? r->connecteurs : r->attributs;
    int32_t bas = 0, haut = (connecteur ? r->nb_connecteurs : r->nb_attributs) - 1;
    if (!table) return -1;
    while (bas <= haut) {
        int32_t milieu = bas + (haut - bas) / 2;
        int c = std::strcmp(nom, table[milieu].nom ? table[milieu].nom : "");
        if (c == 0) return milieu;
        if (c < 0) haut = milieu - 1;
        else bas = milieu + 1;
    }
    return -1;
}
