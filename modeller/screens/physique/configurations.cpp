/*
** modeller/screens/physique/configurations.cpp  --  start-up triggers, partitions of destroyed owners,
**                                                   storage and block configurations
**
** A table, index, tablespace, partition or rollback segment that uses a
** storage or block configuration takes the configuration's values when it
** is linked to it; while the configuration is uniform its values are
** imposed: a user's own change is put back, a change of the configuration
** reaches every user.  Values go attribute by attribute by name; the lists
** below say which attributes each kind of user takes.
**
** Interface (physique.h):  trig_bureau_init
** Calls:      modeller/behaviour (registration, guarded writes, defaults), repository/api
*/
#include "modeller/screens/physique/physique_int.h"

#include "repository/api/ii_membres.h"

#include <string>
#include <unordered_map>
#include <vector>

using namespace phy;

namespace {

/* One kind of configuration: its concept, the users' link to it, and per
** user concept the attributes copied on linking (and while uniform) and
** those propagated from a change of the configuration. */
struct utilisateur {
    const char* comp;
    const char* collection;            /* the configuration's collection of these users */
    std::vector<const char*> copies;
    std::vector<const char*> propages;
};
struct genre_config {
    const char* comp;
    const char* lien;
    std::vector<const char*> propres;  /* the configuration's own attributes its trigger follows */
    std::vector<utilisateur> utilisateurs;
};

#define STOR_INDEX "initial_extnt", "next_extnt", "initial_unit", "next_unit", "minextents", "maxextents", \
    "pctincrease", "freelists", "erase", "fillfactor", "struct_type", "leaffill", "nonleaffill", "key_compress"
#define STOR_TABLE "initial_extnt", "next_extnt", "initial_unit", "next_unit", "minextents", "maxextents", \
    "pctincrease", "freelists", "freelist_grp", "pathname", "lock_mode", "fillfactor", "struct_type", "leaffill", \
    "nonleaffill", "data_compress", "key_compress"
#define STOR_TABLESPACE "initial_extnt", "next_extnt", "initial_unit", "next_unit", "minextents", "maxextents", \
    "pctincrease", "optimal", "optimal_unit", "freelists", "freelist_grp"
#define STOR_ROLLBACK "initial_extnt", "next_extnt", "initial_unit", "next_unit", "optimal", "optimal_unit", \
    "minextents", "maxextents"
#define STOR_PART "initial_extnt", "next_extnt", "initial_unit", "next_unit", "minextents", "maxextents", \
    "pctincrease", "freelists", "freelist_grp", "erase"

const genre_config& stockage()
{
    /* A tablespace's `erase` is copied when it is linked, never propagated:
    ** the configuration's `erase` speaks of its tables and indexes. */
    static const genre_config g{
        "stor_config",
        "le_stor_config",
        {"valeur_unif", "initial_extnt", "initial_unit", "next_extnt", "next_unit", "minextents", "maxextents",
         "pctincrease", "optimal", "optimal_unit", "freelists", "freelist_grp", "lock_mode", "pathname", "fillfactor",
         "key_compress", "data_compress", "nonleaffill", "leaffill", "struct_type", "erase"},
        {{"index", "les_index", {STOR_INDEX}, {STOR_INDEX}},
         {"table", "les_table", {STOR_TABLE}, {STOR_TABLE}},
         {"tablespace", "les_tablespace", {STOR_TABLESPACE, "erase"}, {STOR_TABLESPACE}},
         {"rollback_seg", "les_rollback_seg", {STOR_ROLLBACK}, {STOR_ROLLBACK}},
         {"part", "les_part", {STOR_PART}, {STOR_PART}}}};
    return g;
}

const genre_config& blocs()
{
    static const genre_config g{
        "block_config",
        "le_block_config",
        {"valeur_unif", "freepage", "pctfree", "pctused", "initrans", "maxtrans"},
        {{"index", "les_index", {"freepage", "pctfree", "initrans", "maxtrans"}, {"freepage", "pctfree", "initrans", "maxtrans"}},
         {"table", "les_table", {"pctused", "pctfree", "initrans", "maxtrans"}, {"pctused", "pctfree", "initrans", "maxtrans"}},
         {"tablespace", "les_tablespace", {"freepage", "pctfree"}, {"freepage", "pctfree"}},
         {"part", "les_part", {"freepage", "pctused", "pctfree", "initrans", "maxtrans"},
          {"freepage", "pctused", "pctfree", "initrans", "maxtrans"}}}};
    return g;
}

#undef STOR_INDEX
#undef STOR_TABLE
#undef STOR_TABLESPACE
#undef STOR_ROLLBACK
#undef STOR_PART

/* The configuration's values into one user, attribute by attribute. */
void copier(bd_base* base, const ii* config, const meta_comp* cc, const ii* user, const meta_comp* uc,
            const std::vector<const char*>& noms)
{
    for (const char* n : noms) {
        const meta_attr* de = attr_si(cc, n);
        const meta_attr* vers = attr_si(uc, n);
        /* Both sides of one name share their type; a meta-model that says
        ** otherwise gets nothing copied rather than bytes of another type. */
        if (!de || !vers || de->pmtype != vers->pmtype) continue;
        bd_valeur v{};
        bdut_consulter(base, config, de, &v);
        v.type = vers->pmtype;
        cpt::ecrire(base, user, vers, &v);
    }
}

const utilisateur* utilisateur_de(const genre_config& g, const meta_comp* c)
{
    for (const utilisateur& u : g.utilisateurs)
        if (c == comp_si(u.comp)) return &u;
    return nullptr;
}

bool uniforme(bd_base* base, const ii* config, const meta_comp* cc)
{
    const meta_attr* a = attr_si(cc, "valeur_unif");
    bool n = false;
    return a && cpt::lire_entier(base, config, a, &n) != 0 && !n;
}

void propager(bd_base* base, const genre_config& g, const ii* config, const meta_comp* cc)
{
    for (const utilisateur& u : g.utilisateurs) {
        const meta_attr* coll = attr_si(cc, u.collection);
        const meta_comp* uc = comp_si(u.comp);
        if (!coll || !uc) continue;
        for (const ii& m : ii_membres(base, config, coll))
            if (cpt::existe(base, &m)) copier(base, config, cc, &m, uc, u.propages);
    }
}

void config_trig(trig_appel* t, const genre_config& g)
{
    bd_base* base = t->base;
    if (!cpt::existe(base, t->occurrence)) return;
    const meta_comp* cc = comp_si(g.comp);
    if (!cc) return;
    if (t->comp == cc) {
        if (uniforme(base, t->occurrence, cc)) propager(base, g, t->occurrence, cc);
        return;
    }
    const utilisateur* u = utilisateur_de(g, t->comp);
    const meta_attr* lien = attr_si(t->comp, g.lien);
    ii config{};
    if (!u || !lien || !cpt::lien(base, t->occurrence, lien, &config) || !cpt::existe(base, &config)) return;
    if (t->attribut != lien && !uniforme(base, &config, cc)) return;
    copier(base, &config, cc, t->occurrence, t->comp, u->copies);
}

void trig_stockage(trig_appel* t) { config_trig(t, stockage()); }
void trig_blocs(trig_appel* t) { config_trig(t, blocs()); }

/* The configuration's own attributes under 0x5088; each user's link and
** attributes under 0x5288, so that a new user also takes the values. */
void config_enregistrer(const genre_config& g, bd_trig_proc proc)
{
    std::vector<std::string> noms;
    for (const char* a : g.propres) noms.push_back(std::string(g.comp) + "." + a);
    trig_attrs(0x5088, proc, noms);
    for (const utilisateur& u : g.utilisateurs) {
        noms.assign({std::string(u.comp) + "." + g.lien});
        for (const char* a : u.copies) noms.push_back(std::string(u.comp) + "." + a);
        trig_attrs(0x5288, proc, noms);
    }
}

/* The partitions a destroyed tablespace, index or table had go with it. */
void trig_parts_orphelines(trig_appel* t)
{
    if (t->statut != BD_STATUT_DETRUIT) return;
    const meta_attr* parts = attr_si(t->comp, "les_part");
    if (!parts) return;
    bd_base* base = t->base;
    std::vector<ii> perdues;
    ii p{};
    bd_log_join j{};
    bd_log_join_debut(base, &j, t->occurrence, parts, &p);
    while (bd_log_join_suivant(&j)) perdues.push_back(p);
    bd_log_join_fin(&j);
    for (const ii& q : perdues)
        if (cpt::existe(base, &q)) bdut_detruire(base, &q);
}

void trig_nuls_zero(trig_appel* t)
{
    if (t->statut == BD_STATUT_CREE && cpt::existe(t->base, t->occurrence))
        descripteurs_nuls_zero(t->base, t->occurrence, t->comp);
}

void trig_defauts(trig_appel* t)
{
    if (t->statut == BD_STATUT_CREE && t->comp && cpt::existe(t->base, t->occurrence))
        descripteurs_defaut_completer(t->base, t->occurrence, t->comp->numero, t->comp, true);
}

}  // namespace

namespace phy {

/* The triggers ask for the same few names at every event of an import:
** they are looked up once per meta-model and run. */
namespace {
struct noms_connus {
    const meta_modele* mm = nullptr;
    uint32_t generation = 0;
    std::unordered_map<std::string, const void*> t;
};
noms_connus g_noms;

template <class F>
const void* connu(const std::string& cle, F chercher)
{
    const meta_modele* mm = cpt::modele_courant();
    if (g_noms.mm != mm || g_noms.generation != comportement_generation()) {
        g_noms.t.clear();
        g_noms.mm = mm;
        g_noms.generation = comportement_generation();
    }
    auto it = g_noms.t.find(cle);
    if (it != g_noms.t.end()) return it->second;
    const void* p = chercher();
    g_noms.t.emplace(cle, p);
    return p;
}
}  // namespace

const meta_comp* comp_si(const char* nom)
{
    return static_cast<const meta_comp*>(connu(nom, [nom] {
        contexte_module* ctx = qor_ctx();
        return static_cast<const void*>(bd_pmcomp_from_nom_tf(ctx, nom, bd_tool_filter(ctx)));
    }));
}

const meta_attr* attr_si(const meta_comp* c, const char* nom)
{
    if (!c) return nullptr;
    std::string cle = std::to_string(reinterpret_cast<uintptr_t>(c)) + "." + nom;
    return static_cast<const meta_attr*>(connu(cle, [c, nom] {
        contexte_module* ctx = qor_ctx();
        return static_cast<const void*>(bd_pmattr_from_nom_tf(ctx, c, nom, bd_tool_filter(ctx)));
    }));
}

hmem trig_attrs(uint32_t masque, bd_trig_proc proc, const std::vector<std::string>& noms)
{
    std::vector<const meta_attr*> a;
    for (const std::string& n : noms) {
        size_t point = n.find('.');
        const meta_attr* x = attr_si(comp_si(n.substr(0, point).c_str()), n.substr(point + 1).c_str());
        if (x) a.push_back(x);
    }
    if (a.empty()) return 0;
    hmem h = bd_trig_add(qor_ctx(), (masque & ~uint32_t(BD_TRIG_LISTE_COMPS)) | BD_TRIG_LISTE_ATTRS, proc,
                         -int(a.size()), a.data());
    triggers_noter(h);
    return h;
}

}  // namespace phy

void trig_bureau_init()
{
    trig_coherence_schema_init();
    cpt::trig_enregistrer(0xA081, &trig_nuls_zero, {"tablespace", "index", "file"});
    cpt::trig_enregistrer(0xA081, &trig_defauts,
                          {"tablespace", "block_config", "database", "part", "rollback_seg", "stor_config"});
    cpt::trig_enregistrer(0xA082, &trig_parts_orphelines, {"tablespace", "index", "table"});
    config_enregistrer(stockage(), &trig_stockage);
    config_enregistrer(blocs(), &trig_blocs);
    trig_coherence_init();
}
