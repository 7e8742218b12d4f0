/*
** modeller/commands/commandes_outils.cpp  --  meta-model lookups and reads shared by the commands
*/
#include "modeller/commands/commandes_int.h"

#include "modeller/shell/shell.h"

#include "platform/base/erreur.h"
#include "platform/base/sys_str.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace cmd {

const meta_comp* comp(const char* nom)
{
    contexte_module* ctx = qor_ctx();
    const meta_comp* c = bd_pmcomp_from_nom_tf(ctx, nom, bd_tool_filter(ctx));
    if (!c) raise_erreur_avec_msg(ctx, ERR_PRECONDITION, "no concept", nom);
    return c;
}

const meta_attr* attr_si(const char* c, const char* nom)
{
    contexte_module* ctx = qor_ctx();
    const meta_comp* x = bd_pmcomp_from_nom_tf(ctx, c, bd_tool_filter(ctx));
    return x ? bd_pmattr_from_nom_tf(ctx, x, nom, bd_tool_filter(ctx)) : nullptr;
}

const meta_attr* attr(const char* c, const char* nom)
{
    const meta_attr* a = attr_si(c, nom);
    if (!a) raise_erreur_avec_msg(qor_ctx(), ERR_PRECONDITION, "no attribute", (std::string(c) + "." + nom).c_str());
    return a;
}

uint32_t lire_entier(bd_base* base, const ii* occ, const meta_attr* a)
{
    if (!base || !occ || ii_est_nul(occ) || !a) return 0;
    bd_valeur v{};
    bdut_consulter(base, occ, a, &v);
    uint32_t n = 0;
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

std::string chaine(uint32_t id)
{
    char tampon[1024] = {};
    sys_get_str2(qor_ctx(), nullptr, tampon, sizeof tampon, id);
    return tampon;
}

void commande_absente() { message_montrer(liste_texte(LISTE_CMD_MESSAGES, MSG_PAS_DISPONIBLE)); }

}  // namespace cmd
