/*
** repository/api/bdut_nom.cpp  --  names of meta records and key texts, as messages show them
**
** Every message that names a concept, an attribute or an occurrence goes
** through these: names from the program's string lists (through a hook the
** program may replace), an occurrence by the values of its key.  A message
** names a handful of things, so each name is read from the resources when
** it is needed.
**
** Interface (bd.h):  bon_pmobject_to_str, bdut_attr_fmt_comps, bdut_coll_fmt_nom,
**                    bdut_coll_fmt_indirect, bdut_coll_fmt
** Interface (bdut_erreur_int.h):  bdut_nom, bdut_texte_valeur
** Calls:  bdut_erreur.cpp (hook 4), bd_valid.cpp (to_str), platform/base (sys_str, str)
*/
#include "repository/api/bd_int.h"
#include "repository/api/bd_occ_int.h"
#include "repository/api/bdut_erreur_int.h"

#include "platform/base/mm.h"
#include "platform/base/str.h"
#include "platform/base/str_fmt.h"
#include "platform/base/sys_str.h"

#include <cstdarg>
#include <cstring>
#include <string>
#include <vector>

namespace {

/* What a cut value text ends with. */
constexpr const char SUITE[] = "...";
constexpr size_t LONGUEUR_VALEUR = 50;

bool exclu(const meta_attr* a, const meta_attr* const* exclus)
{
    for (const meta_attr* const* p = exclus; p && *p; ++p)
        if (*p == a) return true;
    return false;
}

/* Appends to a caller's buffer, never past its size. */
void ajouter(char* sortie, size_t taille, const std::string& s)
{
    if (!taille) return;
    size_t n = std::strlen(sortie);
    if (n + 1 >= taille) return;
    str_ncpy(nullptr, sortie + n, s.c_str(), taille - n);
}

uint32_t entier(const bd_valeur& v)
{
    uint32_t n = 0;
    uint32_t l = v.type ? v.type->longueur : 0;
    std::memcpy(&n, bd_val(&v), l < 4 ? l : 4);
    return n;
}

} // namespace

std::string bdut_nom(contexte_module* ctx, uint32_t quoi, const void* meta, const meta_attr* const* exclus)
{
    char t[STR_TAILLE_VALEUR] = {};
    auto hook = reinterpret_cast<bd_hook_nom>(bd_contexte_de(ctx)->hooks_erreurs[BD_HOOK_NOM]);
    if (meta && hook) hook(ctx, t, sizeof t, quoi, meta, exclus);
    return t;
}

std::string bdut_texte_valeur(contexte_module* ctx, const bd_valeur& v)
{
    if ((v.flags & BD_VAL_NUL) || !v.type) return "";
    char t[STR_TAILLE_VALEUR] = {};
    to_str(ctx, t, v.type, bd_val(&v));
    if (str_nb_char(ctx, t) <= LONGUEUR_VALEUR) return t;
    /* Cut on a character so that, with the continuation mark, it takes 50. */
    size_t garder = LONGUEUR_VALEUR - (sizeof SUITE - 1);
    const char* p = t;
    for (size_t i = 0; i < garder && *p; ++i) p = str_next(ctx, p);
    return std::string(t, size_t(p - t)) + SUITE;
}

void bon_pmobject_to_str(contexte_module* ctx, char* sortie, size_t taille, uint32_t quoi, const void* meta,
                         const meta_attr* const*)
{
    if (!taille) return;
    sortie[0] = 0;
    if (!meta) return;
    uint32_t liste = 0;
    const char* nom = nullptr;
    if (quoi & BD_NOM_COMP) {
        auto* c = static_cast<const meta_comp*>(meta);
        liste = c->no_ressource;
        nom = c->nom;
        if (quoi & BD_NOM_PLURIEL) {
            if (sys_get_str_ind2(ctx, nullptr, sortie, taille, liste, 1)) return;
            if (!sys_get_str_ind2(ctx, nullptr, sortie, taille, liste, 0) && nom) str_ncpy(ctx, sortie, nom, taille);
            if (static_cast<unsigned char>(sortie[0]) < 128) ajouter(sortie, taille, "s");
            return;
        }
    } else if (quoi & BD_NOM_ATTR) {
        auto* a = static_cast<const meta_attr*>(meta);
        liste = a->no_ressource;
        nom = a->nom;
        if ((quoi & BD_NOM_COURT) && sys_get_str_ind2(ctx, nullptr, sortie, taille, liste, 7)) return;
    }
    /* A record the program's lists do not name keeps its meta-model name. */
    if ((!liste || !sys_get_str_ind2(ctx, nullptr, sortie, taille, liste, 0)) && nom) str_ncpy(ctx, sortie, nom, taille);
}

void bdut_attr_fmt_comps(contexte_module* ctx, char* sortie, size_t taille, const meta_attr* attribut,
                         const meta_attr* const* exclus)
{
    if (!taille) return;
    sortie[0] = 0;
    if (!attribut) return;
    if (attribut->pmdir) {
        ajouter(sortie, taille, bdut_nom(ctx, BD_NOM_COMP, attribut->pmdir->pmcomp_dest, exclus));
        return;
    }
    const meta_coll_dir* role = attribut->pmcoll_dir_role;
    if (!role) return;
    uint32_t filtre = bd_tool_filter(ctx);
    bool premier = true;
    for (const meta_dir* d : role->ppmdir) {
        const meta_comp* c = d->pmcomp_orig;
        if (!c || !bd_passe(d->tool_filter, filtre) || !(c->flags & 0x4)) continue;
        if (!premier) ajouter(sortie, taille, ", ");
        ajouter(sortie, taille, bdut_nom(ctx, BD_NOM_COMP, c, exclus));
        premier = false;
    }
}

void bdut_coll_fmt_nom(contexte_module* ctx, char* sortie, size_t taille, const meta_coll* coll,
                       const meta_attr* const* exclus)
{
    if (!taille) return;
    sortie[0] = 0;
    if (!coll) return;
    bool premier = true;
    for (const meta_attr_coll* m : coll->ppmattr_coll) {
        if (!m->ordre_tri || !m->pmattr) continue;
        if (!premier) ajouter(sortie, taille, ", ");
        ajouter(sortie, taille, bdut_nom(ctx, BD_NOM_ATTR, m->pmattr, exclus));
        premier = false;
    }
}

void bdut_coll_fmt_indirect(contexte_module* ctx, char* sortie, uint32_t taille_flag, hmem cle,
                            const meta_attr* const* exclus)
{
    size_t taille = taille_flag & 0x7FFF;
    if (!taille) return;
    sortie[0] = 0;
    if (!cle) return;
    const auto* info = static_cast<const bd_cle_info*>(mm_ptr(ctx, cle));
    bool premier = true;
    for (uint32_t i = 0; i < info->nb && i < BD_CLE_NB_SLOTS; ++i) {
        const bd_cle_slot& s = info->slots[i];
        if (exclu(s.attribut, exclus)) continue;
        if (std::strlen(sortie) + 2 > taille) break;
        bd_valeur v = s.valeur;
        if ((taille_flag & BD_FMT_ANCIEN) && !(v.flags & BD_VAL_ANCIEN_NUL)) bd_new_from_old(ctx, &v, &s.valeur);
        std::string texte;
        if (!(v.flags & BD_VAL_NUL) && s.attribut && s.attribut->ppmval_possible.nb()) {
            /* A value with possible values shows its label; one not listed, nothing. */
            uint32_t n = entier(v);
            for (const meta_domaine* d : s.attribut->ppmval_possible)
                if (d->valeur == n) {
                    char t[STR_TAILLE_VALEUR] = {};
                    sys_get_str_ind2(ctx, nullptr, t, sizeof t, d->no_ress_trans, 0);
                    texte = t;
                    break;
                }
        } else {
            texte = bdut_texte_valeur(ctx, v);
        }
        if (!premier) ajouter(sortie, taille, ", ");
        ajouter(sortie, taille, texte);
        premier = false;
    }
}

void bdut_coll_fmt(contexte_module* ctx, char* sortie, uint32_t taille_flag, hmem cle, ...)
{
    std::vector<const meta_attr*> exclus;
    va_list ap;
    va_start(ap, cle);
    while (const meta_attr* a = va_arg(ap, const meta_attr*)) exclus.push_back(a);
    va_end(ap);
    exclus.push_back(nullptr);
    bdut_coll_fmt_indirect(ctx, sortie, taille_flag, cle, exclus.data());
}
