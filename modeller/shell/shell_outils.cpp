/*
** modeller/shell/shell_outils.cpp  --  texts, lookups and value records the shell's files share
*/
#include "modeller/shell/shell_int.h"
#include "modeller/shell/shell.h"

#include "platform/base/erreur.h"
#include "platform/base/mm.h"
#include "platform/base/str.h"
#include "platform/base/sys_str.h"

#include <cstring>
#include <vector>

namespace shell {

// The text passes through a 2048-byte stack buffer whose size goes with the call, and the caller
// receives its own copy, so nothing points back into the buffer.
std::string liste(uint32_t l, uint32_t index)
{
    char tampon[2048];
    sys_get_str_ind2(qor_ctx(), nullptr, tampon, sizeof tampon, l, index);
    return tampon;
}

std::string chaine(uint32_t id)
{
    char tampon[2048];
    sys_get_str2(qor_ctx(), nullptr, tampon, sizeof tampon, id);
    return tampon;
}

const meta_comp* comp_si(const char* nom)
{
    // Callers recognise a concept by comparing this pointer with the one they hold. They must rule
    // out a null concept first, as a name the meta-model lacks also answers null and the two would
    // match.
    return bd_pmcomp_from_nom_tf(qor_ctx(), nom, bd_tool_filter(qor_ctx()));
}

const meta_attr* attr_si(const char* c, const char* nom)
{
    const meta_comp* x = comp_si(c);
    // An unknown concept ends the search here with null, so one null answer covers both a missing
    // concept and a missing attribute.
    return x ? bd_pmattr_from_nom_tf(qor_ctx(), x, nom, bd_tool_filter(qor_ctx())) : nullptr;
}

const meta_comp* comp(const char* nom)
{
    const meta_comp* c = comp_si(nom);
    if (!c) raise_erreur_avec_msg(qor_ctx(), ERR_PRECONDITION, "no concept", nom);
    return c;
}

const meta_attr* attr(const char* c, const char* nom)
{
    const meta_attr* a = attr_si(c, nom);
    if (!a) raise_erreur_avec_msg(qor_ctx(), ERR_PRECONDITION, "no attribute", (std::string(c) + "." + nom).c_str());
    return a;
}

bd_valeur valeur_de_texte(contexte_module* ctx, const meta_attr* a, const char* texte)
{
    bd_valeur v{};
    v.type = a->pmtype;
    if (!texte) {
        v.flags = BD_VAL_NUL;
        return v;
    }
    // A text the type cannot read becomes a null value rather than an error. What the attempt left
    // behind is released and zeroed first, so ecrire_texte then writes null.
    if (from_str(ctx, bd_val(&v), v.type, texte) != 0) {
        bd_mem_incr_decr(ctx, &v, 0);
        std::memset(v.octets, 0, sizeof v.octets);
        v.flags = BD_VAL_NUL;
    }
    return v;
}

bd_valeur valeur_entiere(const meta_attr* a, uint32_t n)
{
    bd_valeur v{};
    v.type = a->pmtype;
    // The copy never exceeds the type's length, and the rest of the record is already zero. On a
    // little-endian machine a 2-byte type given 0x12345 keeps 0x2345.
    std::memcpy(bd_val(&v), &n, std::min<size_t>(sizeof n, v.type->longueur));
    return v;
}

uint32_t entier_de(const bd_valeur& v)
{
    // Null and a stored zero both read as 0; est_nul tells them apart.
    if ((v.flags & BD_VAL_NUL) || !v.type) return 0;
    uint32_t n = 0;
    std::memcpy(&n, bd_val(&v), std::min<size_t>(sizeof n, v.type->longueur));
    if (v.type->longueur == 2) n &= 0xFFFF;
    return n;
}

std::string texte_de(contexte_module* ctx, const bd_valeur& v)
{
    if ((v.flags & BD_VAL_NUL) || !v.type) return {};
    std::vector<char> t(STR_TAILLE_VALEUR, 0);
    to_str(ctx, t.data(), v.type, bd_val(&v));
    return t.data();
}

std::string lire_texte(bd_base* base, const ii* occ, const meta_attr* a)
{
    bd_valeur v{};
    bdut_consulter(base, occ, a, &v);
    // The text is copied out before the references are dropped, because a value may hold only a
    // handle to memory kept elsewhere.
    std::string t = texte_de(base->ctx, v);
    bd_mem_incr_decr(base->ctx, &v, 0);
    return t;
}

void ecrire_texte(bd_base* base, const ii* occ, const meta_attr* a, const char* texte)
{
    bd_valeur v = valeur_de_texte(base->ctx, a, texte);
    bdut_modifier(base, occ, a, &v);
}

void ecrire_entier(bd_base* base, const ii* occ, const meta_attr* a, uint32_t n)
{
    bd_valeur v = valeur_entiere(a, n);
    bdut_modifier(base, occ, a, &v);
}

void ecrire_lien(bd_base* base, const ii* occ, const meta_attr* a, const ii* cible)
{
    bd_valeur v = bd_valeur_lien(a, cible);
    bdut_modifier(base, occ, a, &v);
}

int est_nul(bd_base* base, const ii* occ, const meta_attr* a)
{
    return bdut_is_null(base, occ, a) ? 1 : 0;
}

bool trig_rejoue(const trig_appel* t)
{
    if (!t || !t->base) return false;
    // Replay is marked on the database, loading on its context; either one is enough. A context
    // with no repository part counts as not loading.
    if (t->base->trans_rejeu) return true;
    bd_contexte* bd = bd_contexte_ou_nul(t->base->ctx);
    return bd && bd->chargement;
}

}  // namespace shell
