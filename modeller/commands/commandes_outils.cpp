/*
** modeller/commands/commandes_outils.cpp  --  reads shared by the commands
*/
#include "modeller/commands/commandes_int.h"

#include "modeller/diagram/diagramme.h"
#include "modeller/shell/shell.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace cmd {

// Small repository reads that spare callers their own checks: a null base, occurrence or attribute
// gives 0 instead of an error. A stored value of 0 and a missing one therefore look the same to
// the caller of an integer read.
uint32_t lire_entier(bd_base* base, const ii* occ, const meta_attr* a)
{
    if (!base || !occ || ii_est_nul(occ) || !a) return 0;
    bd_valeur v{};
    bdut_consulter(base, occ, a, &v);
    uint32_t n = 0;
    // At most four bytes are copied into a zeroed n, so a two-byte 5 reads as 5.
    if (!(v.flags & BD_VAL_NUL) && v.type) {
        /* Little-endian memory: the low bytes of a shorter integer come first. */
        std::memcpy(&n, bd_val(&v), std::min<size_t>(sizeof n, v.type->longueur));
        if (v.type->longueur == 2) n &= 0xFFFF;
        if (v.type->longueur == 1) n &= 0xFF;
    }
    bd_mem_incr_decr(base->ctx, &v, 0);
    return n;
}

int lire_lien(bd_base* base, const ii* occ, const meta_attr* a, ii* cible)
{
    if (!base || !occ || ii_est_nul(occ) || !a) return 0;
    return bdut_join(base, occ, a, cible) ? 1 : 0;
}

void commande_absente() { message_montrer(liste_texte(LISTE_CMD_MESSAGES, MSG_PAS_DISPONIBLE)); }

}  // namespace cmd

const ii* schema_courant(const fen_repres* f)
{
    // Returns a pointer into the window record, valid only as long as f is.
    return ii_est_nul(&f->repres_racine) ? &f->repres : &f->repres_racine;
}
