/*
** modeller/behaviour/descripteurs_defauts.cpp  --  the defaults of a new occurrence's physical flags
**
** A new domain, column, index, table ... gets false (or true) in each of
** its flags still null, so that generation and the screens never meet an
** undecided flag; a value given at creation, by a copy or an import stays.
**
** Interface (comportement.h):  descripteurs_defaut_completer
*/
#include "modeller/behaviour/comportement.h"

#include <cstring>

namespace {

/* Value types 1 to 5: the integers and the boolean. */
constexpr uint32_t TYPE_ENTIER_PREMIER = 1, TYPE_BOOLEEN = 5;

struct defauts {
    uint32_t numero;
    std::initializer_list<const char*> faux;
    std::initializer_list<const char*> vrai;
};

const defauts g_defauts[] = {
    {400, {"est_discret", "s_null_poss", "s_identite", "s_case_senstv"}, {}},
    {20100, {"not_for_replication"}, {}},
    {20400, {"identite", "case_senstv"}, {}},
    {21100, {"est_temporaire", "derive_tout"}, {"copie_est_temp"}},
    {21500, {"abbreviated", "close", "bitmap", "defer", "degre_defaut", "erase", "ignor_dup_key", "instnc_defaut",
             "key_compress", "parallelisme", "persistence", "sorted_data", "where_not_null", "filegroup_defaut", "padded",
             "drop_existing", "no_statistics", "word"},
     {}},
    {22500, {"journaling", "cache", "data_compress", "parallelisme", "degre_defaut", "instnc_defaut", "drop_restrict",
             "filegroup_defaut", "filegroup_cols_defaut", "key_compress"},
     {}},
    {24800, {"dba_privilege", "est_fonction"}, {}},
    {26000, {"erase", "close", "checkpoint", "dump", "compress", "database", "work", "journal"}, {}},
    {26200, {"valeur_unif"}, {}},
    {26300, {"publique"}, {}},
    {26500, {"valeur_unif", "data_compress", "key_compress", "erase"}, {}},
    {26600, {"growth_unlimited", "primary_file"}, {"reuse"}},
    {26800, {"compress", "erase"}, {}},
    {26900, {"type", "mode_ansi", "data_dictionary", "archive_log"}, {}},
};

}  // namespace

void descripteurs_defaut_completer(bd_base* base, const ii* occ, uint32_t numero)
{
    if (!cpt::existe(base, occ)) return;
    const meta_comp* c = ii_to_pmcomp(base, occ->objet);
    if (!c) return;
    contexte_module* ctx = base->ctx;
    for (const defauts& d : g_defauts) {
        if (d.numero != numero) continue;
        /* The meta-model grows with the physical concepts: a flag it does
        ** not describe yet has nothing to default. */
        auto poser = [&](const char* nom, uint32_t valeur) {
            const meta_attr* a = bd_pmattr_from_nom_tf(ctx, c, nom, BD_FILTRE_TOUS);
            /* Only flags and numbers take a default: a descriptor the
            ** meta-model holds as a text (a filegroup's name) is left null
            ** rather than given a number where a text belongs. */
            if (a && a->pmtype && a->pmtype->define >= TYPE_ENTIER_PREMIER && a->pmtype->define <= TYPE_BOOLEEN)
                cpt::ecrire_si_nul(base, occ, a, valeur);
        };
        for (const char* nom : d.faux) poser(nom, 0);
        for (const char* nom : d.vrai) poser(nom, 1);
    }
}
