/*
** modeller/screens/pages_dico/conversions.cpp  --  display conversions of category attributes
**
** Fields and list columns that show a category number or a family flag name
** these procedures in the meta-model; each writes the text of a string-list
** entry chosen by the value, and nothing for a null value.
**
** Interface (pages_dico.h):  cat_rep_to_str, type_rep_to_str, categ_struc_to_str, cat_comp_to_str_l,
**                            cat_comp_to_str_p, n_cat_to_str_itc, n_cat_to_ss_don, n_sous_struct_to_str,
**                            elements_marquer_init
*/
#include "modeller/screens/pages_dico/pages_dico_int.h"

#include "platform/base/str.h"
#include "platform/base/val_types.h"

#include <algorithm>
#include <cstring>

using namespace pdico;

namespace {

enum : uint32_t {
    LISTE_FAMILLE = 8021,           /* the family marker, list form */
    LISTE_FAMILLE_PREFIXE = 8022,   /* the same with a trailing blank */
    LISTE_STRUCT_ITC = 8023,        /* what a component category's members describe */
    LISTE_SOUS_STRUCT = 8286,       /* labels of a component */
    SS_SOUS_STRUCTURE = 2,
};
constexpr size_t TEXTE_MAX = 241;

bool nombre(const bd_valeur* v, uint32_t* n)
{
    *n = 0;
    if (!v || (v->flags & BD_VAL_NUL) || !v->type) return false;
    std::memcpy(n, bd_val(v), std::min<size_t>(sizeof *n, v->type->longueur));
    if (v->type->longueur == 2) *n &= 0xFFFF;
    if (v->type->longueur == 1) *n &= 0xFF;
    return true;
}

void ecrire(char* sortie, uint32_t liste, uint32_t index)
{
    std::string t = shell::liste(liste, index);
    if (t.size() > TEXTE_MAX) t.resize(TEXTE_MAX);
    std::memcpy(sortie, t.c_str(), t.size() + 1);
}

/* A representation whose role is not the product's other-representation kind is the family's own. */
void role_ecrire(char* sortie, const bd_valeur* v, uint32_t liste)
{
    sortie[0] = 0;
    uint32_t n = 0;
    if (!nombre(v, &n)) return;
    const meta_comp* autre = C("autre_repres");
    ecrire(sortie, liste, autre && n == autre->numero ? 0 : 1);
}

void valeur_ecrire(char* sortie, const bd_valeur* v, uint32_t liste)
{
    sortie[0] = 0;
    uint32_t n = 0;
    if (nombre(v, &n)) ecrire(sortie, liste, n);
}

}  // namespace

void cat_rep_to_str(char* t, const ii*, const void*, const bd_valeur* v) { role_ecrire(t, v, LISTE_FAMILLE); }
void type_rep_to_str(char* t, const ii*, const void*, const bd_valeur* v) { role_ecrire(t, v, LISTE_FAMILLE_PREFIXE); }
void categ_struc_to_str(char* t, const ii*, const void*, const bd_valeur* v) { valeur_ecrire(t, v, LISTE_STRUCT_ITC); }
void cat_comp_to_str_l(char* t, const ii*, const void*, const bd_valeur* v) { valeur_ecrire(t, v, LISTE_FAMILLE); }
void cat_comp_to_str_p(char* t, const ii*, const void*, const bd_valeur* v) { valeur_ecrire(t, v, LISTE_FAMILLE_PREFIXE); }

void n_cat_to_str_itc(char* t, const ii*, const void*, const bd_valeur* v)
{
    t[0] = 0;
    uint32_t n = 0;
    if (nombre(v, &n)) ecrire(t, LISTE_SOUS_STRUCT, n == SS_SOUS_STRUCTURE ? 1 : 0);
}

void n_cat_to_ss_don(char* t, const ii*, const void*, const bd_valeur* v)
{
    t[0] = 0;
    uint32_t n = 0;
    if (nombre(v, &n)) ecrire(t, LISTE_SOUS_STRUCT, n == SS_SOUS_STRUCTURE ? 2 : 3);
}

void n_sous_struct_to_str(char* t, const ii*, const void*, const bd_valeur* v)
{
    t[0] = 0;
    if (!v || (v->flags & BD_VAL_NUL)) return;
    char tampon[STR_TAILLE_VALEUR + 16] = "";
    id_ns_to_str(ctx(), tampon, bd_val(v));
    tampon[TEXTE_MAX] = 0;
    std::strcpy(t, tampon);
}

void elements_marquer_init()
{
    for (const char* c : {"categ_comp", "categ_corresp"})
        if (const meta_attr* a = A(c, "est_velquor")) elements_attr_marquer(a);
}
