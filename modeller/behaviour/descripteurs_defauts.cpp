/*
** modeller/behaviour/descripteurs_defauts.cpp  --  the defaults of a new occurrence's physical flags
**
** A new domain, column, index, table ... gets false (or true) in each of
** its flags still null, so that generation and the screens never meet an
** undecided flag; a value given at creation, by a copy or an import stays.
** A few flags the meta-model keeps as identifiers (the default filegroup
** flags of tables and indexes) take "0" or "1", the form the SQL Server
** library reads and writes in them.  Runs for every column and table an
** import makes: the flags are looked up once per concept and meta-model.
**
** Interface (comportement.h):  descripteurs_defaut_completer, descripteurs_nuls_zero
*/
#include "modeller/behaviour/comportement.h"
#include "modeller/shell/shell.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

/* Value types 1 to 5: the integers and the boolean; 9: identifiers. */
constexpr uint32_t TYPE_ENTIER_PREMIER = 1, TYPE_BOOLEEN = 5, TYPE_IDENT = 9;

struct defauts {
    uint32_t numero;
    std::initializer_list<const char*> faux;
    std::initializer_list<const char*> vrai;
    /* Of those, the ones another rule of the concept has nearly always set
    ** by now (a column's identity): looked at before the write is asked. */
    std::initializer_list<const char*> poses = {};
};

const defauts g_defauts[] = {
    {400, {"est_discret", "s_null_poss", "s_identite", "s_case_senstv"}, {}},
    {20100, {"not_for_replication"}, {}},
    {20400, {"identite", "case_senstv"}, {}, {"identite"}},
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

/* The flags of one concept that take a default, with their value. */
struct drapeau {
    const meta_attr* a;
    uint32_t valeur;
    bool souvent_nul;
};
struct drapeaux_concept {
    const meta_comp* c;
    uint32_t numero;
    std::vector<drapeau> t;
};
struct drapeaux_connus {
    const meta_modele* mm = nullptr;
    uint32_t generation = 0;
    std::vector<drapeaux_concept> concepts;
};
drapeaux_connus g_connus;

std::vector<drapeau> drapeaux_chercher(contexte_module* ctx, const meta_comp* c, uint32_t numero)
{
    std::vector<drapeau> t;
    for (const defauts& d : g_defauts) {
        if (d.numero != numero) continue;
        /* The meta-model grows with the physical concepts: a flag it does
        ** not describe yet has nothing to default.  A descriptor of another
        ** type (a text) is left null rather than given a number. */
        auto garder = [&](const char* nom, uint32_t valeur) {
            const meta_attr* a = bd_pmattr_from_nom_tf(ctx, c, nom, BD_FILTRE_TOUS);
            if (!a || !a->pmtype) return;
            const uint32_t type = a->pmtype->define;
            bool pose = false;
            for (const char* p : d.poses) pose = pose || std::strcmp(p, nom) == 0;
            if ((type >= TYPE_ENTIER_PREMIER && type <= TYPE_BOOLEEN) || type == TYPE_IDENT)
                t.push_back({a, valeur, !pose});
        };
        for (const char* nom : d.faux) garder(nom, 0);
        for (const char* nom : d.vrai) garder(nom, 1);
    }
    return t;
}

const std::vector<drapeau>& drapeaux_de(contexte_module* ctx, const meta_comp* c, uint32_t numero)
{
    const meta_modele* mm = meta_courant(ctx);
    if (g_connus.mm != mm || g_connus.generation != comportement_generation()) {
        g_connus.concepts.clear();
        g_connus.mm = mm;
        g_connus.generation = comportement_generation();
    }
    for (const drapeaux_concept& x : g_connus.concepts)
        if (x.c == c && x.numero == numero) return x.t;
    g_connus.concepts.push_back({c, numero, drapeaux_chercher(ctx, c, numero)});
    return g_connus.concepts.back().t;
}

void ecrire_si_nul(bd_base* base, const ii* occ, const drapeau& d)
{
    if (d.a->pmtype->define != TYPE_IDENT) {
        cpt::ecrire_si_nul(base, occ, d.a, d.valeur, d.souvent_nul);
        return;
    }
    if (!bdut_is_null(base, occ, d.a)) return;
    bd_valeur v = cpt::nul(d.a);
    v.flags = 0;
    if (from_str(base->ctx, bd_val(&v), v.type, d.valeur ? "1" : "0") == 0) bdut_modifier(base, occ, d.a, &v);
}

}  // namespace

void descripteurs_defaut_completer(bd_base* base, const ii* occ, uint32_t numero, const meta_comp* comp, bool vivante)
{
    if (!vivante && !cpt::existe(base, occ)) return;
    const meta_comp* c = comp ? comp : ii_to_pmcomp(base, occ->objet);
    if (!c) return;
    /* A copy: a write may run triggers that meet another concept's flags.
    ** On the stack when it fits: the function runs for every column made. */
    const std::vector<drapeau>& connus = drapeaux_de(base->ctx, c, numero);
    constexpr size_t PILE = 24;
    drapeau pile[PILE];
    std::vector<drapeau> tas;
    const size_t n = connus.size();
    const drapeau* t = pile;
    if (n <= PILE) {
        std::copy(connus.begin(), connus.end(), pile);
    } else {
        tas = connus;
        t = tas.data();
    }
    for (size_t i = 0; i < n; ++i) ecrire_si_nul(base, occ, t[i]);
}

void descripteurs_nuls_zero(bd_base* base, const ii* occ, const meta_comp* comp)
{
    static const cpt::ref_comp tablespace{"tablespace"}, index{"index"};
    static const cpt::ref_attr locksize{"tablespace", "locksize"}, subpages{"index", "subpages"};
    if (!cpt::existe(base, occ)) return;
    const meta_comp* c = comp ? comp : ii_to_pmcomp(base, occ->objet);
    /* Lock size and subpages are choices whose first entry is the default:
    ** 0 shows that default rather than an empty choice. */
    if (c == tablespace()) cpt::ecrire_si_nul(base, occ, locksize(), 0);
    else if (c == index()) cpt::ecrire_si_nul(base, occ, subpages(), 0);
}
