/*
** repository/repi/qor_repi.cpp  --  the entry of the value interface's vocabulary
**
** The program loads this library by name and calls zoq_repi_init2 once per
** target driver or generation command; the words are resolved then against
** the meta-model that is loaded, through the program's array of attribute
** handles, so that a word survives any renumbering of the meta-model.
**
** Interface:  zoq_repi_init2 (exported)
** Calls:      bd_pmattr_from_nom_tf, ind_meta_filtre, repi_init
*/
#include "repository/repi/qor_repi_int.h"
#include "repository/api/bd.h"
#include "repository/api/repi.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int32_t VERSION = 2;

/* The byte offset of `concept.attribut` in the array, or -1 when the loaded
** meta-model does not have it or the array does not hold it. */
int32_t offset(contexte_module* ctx, void* const* metas, const char* chemin)
{
    const char* point = std::strchr(chemin, '.');
    if (!point) return -1;
    std::string comp(chemin, size_t(point - chemin));
    const meta_attr* a = bd_pmattr_from_nom_tf(ctx, comp.c_str(), point + 1, BD_FILTRE_TOUS);
    if (!a) return -1;
    uint32_t filtre = bd_tool_filter(ctx);
    uint32_t i = ind_meta_filtre(ctx, filtre, bd_meta_classe_de(ctx, MC_attr), a);
    if (i >= nb_meta_filtre(ctx, filtre, bd_meta_classe_de(ctx, MC_attr)) || metas[i] != a) return -1;
    size_t o = size_t(i) * sizeof(void*);
    return o <= INT16_MAX ? int32_t(o) : -1;
}

/* The entries of the words whose every step resolves. */
std::vector<repi_entree> entrees(contexte_module* ctx, void* const* metas, const qor_repi_mot* mots, int32_t nb)
{
    std::vector<repi_entree> t;
    for (int32_t i = 0; i < nb; i++) {
        repi_entree e{};
        e.nom = mots[i].mot;
        uint32_t n = 0;
        bool complet = true;
        for (const char* pas : mots[i].pas) {
            if (!pas) break;
            int32_t o = offset(ctx, metas, pas);
            if (o < 0) complet = false;
            e.pas[n++] = int16_t(o);
        }
        e.mot.chemin = n | (mots[i].universel ? uint32_t(REPI_CHEMIN_UNIQ) : 0u);
        if (complet && n) t.push_back(e);
    }
    return t;
}

} // namespace

/* (context, record to fill, the program's array of attribute handles, the
** program's interface table (not read), user data handed to callback words,
** interface version) -> 1 when the record is filled, 0 for another version. */
extern "C" int32_t zoq_repi_init2(contexte_module* ctx, repi* r, void* const* meta_attributs, const void*, void* user,
                                  int32_t version)
{
    if (version != VERSION || !r || !meta_attributs) return 0;
    std::vector<repi_entree> attributs = entrees(ctx, meta_attributs, QOR_REPI_ATTRIBUTS, QOR_REPI_NB_ATTRIBUTS);
    std::vector<repi_entree> connecteurs = entrees(ctx, meta_attributs, QOR_REPI_CONNECTEURS, QOR_REPI_NB_CONNECTEURS);
    repi_init(ctx, r, attributs.data(), int32_t(attributs.size()), connecteurs.data(), int32_t(connecteurs.size()),
              nullptr, meta_attributs, user);
    return 1;
}
