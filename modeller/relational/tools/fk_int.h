/*
** modeller/relational/tools/fk_int.h  --  what the foreign-key merge files share
*/
#pragma once

#include "modeller/relational/tools/outils_int.h"

namespace fk {

extern cpt::ref_attr M_ORIGINE, M_COLONNE, M_CLE, K_DIRECTION, K_TABLE, C_CATEGORIE, C_DERIV_CPY, D_CONN_MIN;
bool genre_etranger(uint32_t genre);
bool lien(const ii* occ, const meta_attr* a, ii* sortie);
uint32_t genre_de(const ii* cle, bool* nul = nullptr);
bool est_racine(const ii* colonne);
/* The merge flag and the derivation supervisor's switch, for one tool action. */
class fusion {
public:
    fusion();
    ~fusion();
    fusion(const fusion&) = delete;
    fusion& operator=(const fusion&) = delete;
};
/* Category and copy flag of a column from its keys. */
void colonne_recalculer(bd_base* base, const ii* colonne);

}  // namespace fk
