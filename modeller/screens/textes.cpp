/*
** modeller/screens/textes.cpp  --  texts of the screens: resources, values as texts, message variants
**
** Every text a screen shows comes from the program's resources or from a
** value through its type's procedures; a type without a procedure of its own
** takes the text type's (chaine_to_str, str_to_chaine, valid_chaine), as the
** engine always did.  Message ids carry a variant digit per concept or
** attribute (entry 7 of a concept's string list, 6 of an attribute's).
**
** Interface (ecran_int.h):  texte_chaine, texte_liste, valeur_texte, valeur_lire, texte_valide,
**     texte_couper, domaine_texte, valeurs_possibles, page_valeur_annoncer, variante_comp,
**     variante_attr, meta_nom, meta_nom_valeur
*/
#include "modeller/screens/ecran_int.h"
#include "modeller/targethost/cible_hote.h"

#include "platform/base/str.h"
#include "platform/base/sys_str.h"
#include "platform/base/val_types.h"

#include <cstdlib>
#include <cstring>

namespace {

template <class F>
F procedure(const meta_proc* p)
{
    return reinterpret_cast<F>(proc_de(p));
}

uint32_t variante(uint32_t liste, uint32_t index)
{
    std::string t = texte_liste(liste, index);
    if (t.size() != 1 || t[0] < '0' || t[0] > '2') return 0;
    return uint32_t(t[0] - '0');
}

} // namespace

std::string texte_chaine(uint32_t id)
{
    char t[1024] = "";
    sys_get_str2(ecr_ctx(), nullptr, t, sizeof t, id);
    return t;
}

std::string texte_liste(uint32_t liste, uint32_t index)
{
    char t[1024] = "";
    sys_get_str_ind2(ecr_ctx(), nullptr, t, sizeof t, liste, index);
    return t;
}

std::string valeur_texte(const meta_type* type, const bd_valeur* v)
{
    if (!v || (v->flags & BD_VAL_NUL) || !type) return {};
    char t[STR_TAILLE_VALEUR + 16] = "";
    if (auto f = procedure<proc_to_str>(type->pmto_str)) f(ecr_ctx(), t, bd_val(v));
    else chaine_to_str(ecr_ctx(), t, bd_val(v));
    t[STR_TAILLE_VALEUR - 1] = 0;
    return t;
}

bool valeur_lire(const meta_type* type, const char* texte, bd_valeur* v)
{
    *v = valeur_nulle(type);
    if (!type) return false;
    auto f = procedure<proc_from_str>(type->pmfrom_str);
    int r = f ? f(ecr_ctx(), bd_val(v), texte) : str_to_chaine(ecr_ctx(), bd_val(v), texte);
    if (r != 0) {
        *v = valeur_nulle(type);
        return false;
    }
    v->flags &= ~BD_VAL_NUL;
    return true;
}

bool texte_valide(const meta_type* type, const char* texte)
{
    auto f = type ? procedure<proc_valid_str>(type->pmvalid_str) : nullptr;
    return (f ? f(ecr_ctx(), texte) : valid_chaine(ecr_ctx(), texte)) != 0;
}

std::string texte_couper(const std::string& t, size_t max)
{
    if (t.size() <= max) return t;
    size_t n = max;
    while (n > 0 && (static_cast<unsigned char>(t[n]) & 0xC0) == 0x80) --n;
    return t.substr(0, n);
}

std::string domaine_texte(const meta_domaine* d)
{
    return d ? texte_liste(d->no_ress_trans, 0) : std::string();
}

meta_vec<meta_domaine> valeurs_possibles(const meta_element* e, meta_vec<meta_domaine> propres)
{
    if (propres.nb()) return propres;
    if (e && e->pmattr && e->pmattr->ppmval_possible.nb()) return e->pmattr->ppmval_possible;
    if (e && e->pmattr_calc) return e->pmattr_calc->ppmval_possible;
    return {nullptr};
}

void page_valeur_annoncer(fenetre f, int32_t item, const meta_element* e, const bd_valeur* v)
{
    if (!f || !fen_existe(f)) return;
    fen_evt ev;
    ev.w[0] = 1000;
    ev.w[1] = item;
    ev.w[2] = reinterpret_cast<intptr_t>(e->pmattr);
    ev.w[3] = reinterpret_cast<intptr_t>(v);
    fm_send(f, &ev);
}

uint32_t variante_comp(const meta_comp* c) { return c ? variante(c->no_ressource, 7) : 0; }
uint32_t variante_attr(const meta_attr* a) { return a ? variante(a->no_ressource, 6) : 0; }

std::string meta_nom_valeur(uint32_t flags, const void* meta, const bd_valeur* designe)
{
    contexte_module* ctx = ecr_ctx();
    char t[STR_TAILLE_VALEUR + 16] = "";
    auto nommer = reinterpret_cast<bd_hook_nom>(*bdut_trap_add(ctx, BD_HOOK_NOM, nullptr, nullptr));
    /* Without a designated schema the formatter cannot tell a tablespace from a dbspace. */
    libelle_cible_designation d{};
    const meta_attr* const* sixieme = designe && !(designe->flags & BD_VAL_NUL) ? libelle_cible_designer(&d, designe) : nullptr;
    if (nommer && meta) nommer(ctx, t, STR_TAILLE_VALEUR, flags, meta, sixieme);
    return t;
}

std::string meta_nom(uint32_t flags, const void* meta, const ii* occ)
{
    if (ii_est_nul(occ)) return meta_nom_valeur(flags, meta, nullptr);
    bd_valeur v{};
    v.type = bd_type_ii();
    std::memcpy(bd_val(&v), &occ->objet, sizeof occ->objet);
    return meta_nom_valeur(flags, meta, &v);
}
