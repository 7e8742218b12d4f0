/*
** repository/api/bdut_unique.cpp  --  names that no sibling has ("Table_3")
**
** Every creation command names its new occurrence this way, and imports
** name thousands; a candidate costs one index lookup (or a walk of the
** owner's members when the meta-model keeps no index), so candidates are
** tried in order from the caller's counter, which remembers where the last
** call stopped.
**
** Interface (bd.h):  bdut_gen_nom_unique, bdut_gen_nom_unique_pmcoll
** Calls:  bdut_chercher.cpp, bdut_find.cpp, platform/base (str)
*/
#include "repository/api/bd_occ_int.h"
#include "repository/api/bdut_int.h"

#include "platform/base/erreur.h"
#include "platform/base/str.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

/* The longest name the attribute stores in the current database: a longer
** one would only be refused when the transaction ends. */
size_t longueur_max(contexte_module* ctx, const meta_attr* a)
{
    size_t n = BD_NOM_UNIQUE_MAX;
    bd_base* b = data_base_courante(ctx);
    if (a && a->pmtype && b && b->lien) {
        meta_limite l = meta_lien_limite(b->lien, a->pmtype->define, a->flags & ATTR_COURT);
        if (l.maximum && l.maximum < n) n = l.maximum;
    }
    return n;
}

/* The base cut, on a character's boundary, so that base + suffix fits. */
std::string candidat(const char* texte_base, const std::string& suffixe, size_t maximum)
{
    std::string b = texte_base ? texte_base : "";
    size_t place = maximum > suffixe.size() ? maximum - suffixe.size() : 0;
    if (b.size() > place) {
        size_t n = place;
        while (n > 0 && (static_cast<unsigned char>(b[n]) & 0xC0) == 0x80) --n;
        b.resize(n);
    }
    return b + suffixe;
}

/* Tries candidates until `libre` accepts one; it is left in `sortie`. */
template <class Libre>
uint32_t generer(contexte_module* ctx, const meta_attr* attribut, const meta_type* type, const char* texte_base,
                 uint32_t separateur, uint32_t* compteur, bd_valeur* sortie, Libre libre)
{
    size_t maximum = longueur_max(ctx, attribut);
    uint32_t local = 0;
    uint32_t& n = compteur ? *compteur : local;
    char sep[2] = {char(separateur & 0x7F), 0};
    bool base_d_abord = separateur & BD_NOM_BASE_D_ABORD;
    for (;;) {
        std::string nom;
        if (base_d_abord) {
            nom = candidat(texte_base, "", maximum);
            base_d_abord = false;
        } else {
            char chiffres[16];
            std::snprintf(chiffres, sizeof chiffres, "%u", ++n);
            nom = candidat(texte_base, std::string(sep) + chiffres, maximum);
        }
        *sortie = bd_valeur{};
        sortie->type = type;
        hmem h = 0;
        str_to_ident(ctx, &h, nom.c_str());
        std::memcpy(bd_val(sortie), &h, sizeof h);
        if (libre(sortie)) return 0;
        bd_mem_incr_decr(ctx, sortie, 0);
    }
}

} // namespace

uint32_t bdut_gen_nom_unique(bd_base* base, const ii* proprietaire, const meta_comp* comp, const meta_attr* attribut,
                             const char* texte_base, uint32_t separateur, uint32_t* compteur, bd_valeur* sortie)
{
    data_base_switch(base);
    contexte_module* ctx = base->ctx;
    const meta_type* ident = bd_contexte_de(ctx)->types[DEF_IDENT - 1];
    return generer(ctx, attribut, ident, texte_base, separateur, compteur, sortie, [&](bd_valeur* v) {
        bd_valeur essai = *v;
        return !bdut_find_occ_by_id(base, proprietaire, comp, attribut, &essai, nullptr);
    });
}

uint32_t bdut_gen_nom_unique_pmcoll(bd_base* base, const ii* proprietaire, const meta_coll* coll,
                                    const char* texte_base, uint32_t separateur, uint32_t* compteur,
                                    bd_valeur* sortie, ...)
{
    data_base_switch(base);
    contexte_module* ctx = base->ctx;
    std::vector<const meta_attr*> cles = bdut_cles_de(coll);
    if (cles.empty()) raise_erreur_avec_msg(ctx, ERR_PRECONDITION, "a collection without key");
    std::vector<const void*> valeurs(cles.size());
    va_list ap;
    va_start(ap, sortie);
    for (size_t i = 0; i + 1 < cles.size(); ++i) valeurs[i] = va_arg(ap, const void*);
    va_end(ap);
    return generer(ctx, cles.back(), cles.back()->pmtype, texte_base, separateur, compteur, sortie, [&](bd_valeur* v) {
        valeurs.back() = bd_val(v);
        return !bdut_find_in_index_indirect(base, proprietaire, coll, nullptr, valeurs.data());
    });
}
