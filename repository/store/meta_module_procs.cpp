/*
** repository/store/meta_module_procs.cpp  --  the program's procedures, registered by name
**
** The image's `proc` table names every procedure the meta-model refers to
** (533 in the program's image); they belong to subsystems built one after the
** other.  So procedures are registered by name as their subsystems come, and
** resolved against each record's `nom` when an image is locked.  A name with
** no procedure yet gets a stand-in of its own that raises, naming it, if it is
** ever called: a screen or a type that reaches one fails clearly instead of
** jumping through null.  Runs once per image lock (a few hundred lookups).
**
** The repository registers the value procedures of the base library here
** (texts, checks and orderings of the value types), since its own engine
** binds the types' procedures.
**
** Interface (meta_module.h):  meta_callbacks, meta_callbacks_enregistrer,
**     meta_callbacks_chercher, meta_callbacks_non_construits,
**     meta_proc_est_construite, meta_callbacks_lier
** Calls:  platform/base (str, val_types, erreur), repository/api (the text checks)
*/
#include "repository/store/meta_module.h"
#include "repository/api/bd.h"

#include "platform/base/erreur.h"
#include "platform/base/str.h"
#include "platform/base/val_types.h"

#include <array>
#include <type_traits>
#include <cstring>
#include <string>
#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <utility>

const meta_procedure meta_callbacks[1] = {nullptr};

namespace {

template <class F>
meta_procedure proc(F f)
{
    return reinterpret_cast<meta_procedure>(f);
}

/* The hierarchical-handle type has procedures in name only: each role's does
** nothing and answers 0. */
int hm_hierar_cmp(contexte_module*, const void*, const void*) { return 0; }
int hm_hierar_like(contexte_module*, const void*, const void*) { return 0; }
int hm_hierar_from_str(contexte_module*, void*, const char*) { return 0; }
int hm_hierar_to_str(contexte_module*, char*, const void*) { return 0; }
int hm_hierar_valid(contexte_module*, const char*) { return 0; }

std::unordered_map<std::string, meta_procedure> valeurs_de_base()
{
    static_assert(std::is_same_v<decltype(&hm_hierar_cmp), proc_cmp> && std::is_same_v<decltype(&hm_hierar_like), proc_like> &&
                  std::is_same_v<decltype(&hm_hierar_from_str), proc_from_str> &&
                  std::is_same_v<decltype(&hm_hierar_to_str), proc_to_str> &&
                  std::is_same_v<decltype(&hm_hierar_valid), proc_valid_str>);
    return {
        {"cmp_hm_hierar", proc(hm_hierar_cmp)}, {"like_hm_hierar", proc(hm_hierar_like)},
        {"str_to_hm_hierar", proc(hm_hierar_from_str)}, {"hm_hierar_to_str", proc(hm_hierar_to_str)},
        {"valid_hm_hierar_car", proc(hm_hierar_valid)}, {"valid_hm_hierar", proc(hm_hierar_valid)},
        {"bool_to_str", proc(bool_to_str)}, {"str_to_bool", proc(str_to_bool)},
        {"valid_bool_car", proc(valid_bool_car)}, {"valid_bool", proc(valid_bool)},
        {"uint_to_str", proc(uint_to_str)}, {"str_to_uint", proc(str_to_uint)},
        {"valid_uint_car", proc(valid_uint_car)}, {"valid_uint", proc(valid_uint)},
        /* Two older names of the unsigned checks, still in the image's table. */
        {"dez_valide_uint", proc(valid_uint)}, {"dez_valid_udint", proc(valid_udint)},
        {"int_to_str", proc(int_to_str)}, {"str_to_int", proc(str_to_int)},
        {"valid_int_car", proc(valid_int_car)}, {"valid_int", proc(valid_int)},
        {"udint_to_str", proc(udint_to_str)}, {"str_to_udint", proc(str_to_udint)},
        {"valid_udint_car", proc(valid_udint_car)}, {"valid_udint", proc(valid_udint)},
        {"dint_to_str", proc(dint_to_str)}, {"str_to_dint", proc(str_to_dint)},
        {"valid_dint_car", proc(valid_dint_car)}, {"valid_dint", proc(valid_dint)},
        {"dreal_to_str", proc(dreal_to_str)}, {"str_to_dreal", proc(str_to_dreal)},
        {"valid_dreal_car", proc(valid_dreal_car)}, {"valid_dreal", proc(valid_dreal)},
        {"point_to_str", proc(point_to_str)}, {"str_to_point", proc(str_to_point)},
        {"valid_point_car", proc(valid_point_car)}, {"valid_point", proc(valid_point)},
        {"rect_to_str", proc(rect_to_str)}, {"str_to_rect", proc(str_to_rect)},
        {"valid_rect", proc(valid_rect)},
        /* A rectangle is typed with the characters of its points. */
        {"valid_rect_car", proc(valid_point_car)},
        {"couleur_to_str", proc(couleur_to_str)}, {"str_to_couleur", proc(str_to_couleur)},
        {"valid_couleur_car", proc(valid_couleur_car)}, {"valid_couleur", proc(valid_couleur)},
        {"fonte_to_str", proc(fonte_to_str)}, {"str_to_fonte", proc(str_to_fonte)},
        {"pkdate_to_str", proc(pkdate_to_str)}, {"str_to_pkdate", proc(str_to_pkdate)},
        {"valid_pkdate_car", proc(valid_pkdate_car)}, {"valid_pkdate", proc(valid_pkdate)},
        {"ts_to_str", proc(ts_to_str)}, {"str_to_ts", proc(str_to_ts)},
        {"valid_ts_car", proc(valid_ts_car)}, {"valid_ts", proc(valid_ts)},
        {"chaine_to_str", proc(chaine_to_str)}, {"str_to_chaine", proc(str_to_chaine)},
        {"ident_to_str", proc(ident_to_str)}, {"str_to_ident", proc(str_to_ident)},
        {"cmp_chaine", proc(cmp_chaine)}, {"cmp_nocase", proc(cmp_nocase)},
        {"like_chaine", proc(like_chaine)},
        {"cmp_id_ns", proc(cmp_id_ns)}, {"id_ns_to_str", proc(id_ns_to_str)},
        {"str_to_id_ns", proc(str_to_id_ns)},
        {"hm_to_str", proc(hm_to_str)}, {"code_to_str", proc(code_to_str)},
        /* The text checks against the database's character set are the repository's own. */
        {"valid_chaine_car", proc(valid_chaine_car)}, {"valid_chaine", proc(valid_chaine)},
        {"valid_ident_car", proc(valid_ident_car)}, {"valid_ident", proc(valid_ident)},
        {"valid_id_ns_car", proc(valid_id_ns_car)}, {"valid_id_ns", proc(valid_id_ns)},
    };
}

std::unordered_map<std::string, meta_procedure>& registre()
{
    static std::unordered_map<std::string, meta_procedure> r = valeurs_de_base();
    return r;
}

/* The name a procedure is registered under: "(zoq)" and "(flq)" endings name
** the same procedure as the name without them. */
std::string nom_commun(const char* nom)
{
    std::string n = nom ? nom : "";
    for (const char* fin : {"(zoq)", "(flq)"}) {
        size_t l = std::strlen(fin);
        if (n.size() > l && n.compare(n.size() - l, l, fin) == 0) return n.substr(0, n.size() - l);
    }
    return n;
}

/* ---- stand-ins for the names that have no procedure yet ---- */

/* A stand-in stands for one name, whichever meta-model and record reach it,
** so that two meta-models locked one after the other each keep theirs. */
constexpr size_t NB_REMPLACANTS = 1024;
std::array<std::string, NB_REMPLACANTS + 1>& noms_remplaces()
{
    static std::array<std::string, NB_REMPLACANTS + 1> n;
    return n;
}

std::unordered_map<std::string, size_t>& places_remplacants()
{
    static std::unordered_map<std::string, size_t> p;
    return p;
}

/* The stand-in of `nom`: its own while there is room, else the last, which names none. */
size_t place_remplacant(const std::string& nom)
{
    auto& p = places_remplacants();
    auto it = p.find(nom);
    if (it != p.end()) return it->second;
    if (p.size() >= NB_REMPLACANTS) return NB_REMPLACANTS;
    size_t k = p.size();
    p.emplace(nom, k);
    noms_remplaces()[k] = nom;
    return k;
}

[[noreturn]] void refuser(size_t i)
{
    const std::string& nom = noms_remplaces()[i];
    std::string t = "the procedure " + (nom.empty() ? std::string("of the meta-model") : nom) + " is not built yet";
    err_print(nullptr, "%s\n", t.c_str());
    raise_erreur_avec_msg(nullptr, META_ERR_NON_CONSTRUIT, t.c_str());
}

/* One per name, so that each knows the name it stands for; names beyond
** the room share the last one, which names none. */
template <size_t I>
void remplacant()
{
    refuser(I);
}

template <size_t... I>
constexpr std::array<meta_procedure, sizeof...(I)> faire_remplacants(std::index_sequence<I...>)
{
    return {&remplacant<I>...};
}

const std::array<meta_procedure, NB_REMPLACANTS + 1> remplacants =
    faire_remplacants(std::make_index_sequence<NB_REMPLACANTS + 1>());

} // namespace

void meta_callbacks_enregistrer(const char* nom, meta_procedure p)
{
    registre()[nom_commun(nom)] = p;
}

meta_procedure meta_callbacks_chercher(const char* nom)
{
    auto it = registre().find(nom_commun(nom));
    return it == registre().end() ? nullptr : it->second;
}

namespace {

/* The stand-ins' addresses, asked of every value turned into text, read from
** text or compared: a range test turns away most procedures at once, a hash
** set answers the rest. */
struct ensemble_remplacants {
    std::unordered_set<meta_procedure> adresses;
    std::uintptr_t min = UINTPTR_MAX, max = 0;
    ensemble_remplacants()
    {
        adresses.reserve(remplacants.size());
        for (meta_procedure r : remplacants) {
            adresses.insert(r);
            auto a = reinterpret_cast<std::uintptr_t>(r);
            min = std::min(min, a);
            max = std::max(max, a);
        }
    }
};

const ensemble_remplacants& les_remplacants()
{
    static const ensemble_remplacants e;
    return e;
}

} // namespace

int meta_proc_est_construite(meta_procedure p)
{
    if (!p) return 0;
    const ensemble_remplacants& e = les_remplacants();
    auto a = reinterpret_cast<std::uintptr_t>(p);
    if (a < e.min || a > e.max) return 1;
    return e.adresses.count(p) ? 0 : 1;
}

void meta_callbacks_lier(meta_modele* mm)
{
    for (meta_proc& p : meta_records<meta_proc>(mm)) {
        p.proc = meta_callbacks_chercher(p.nom);
        if (!p.proc) p.proc = remplacants[place_remplacant(p.nom ? p.nom : "")];
    }
}

std::vector<std::string> meta_callbacks_non_construits(const meta_modele* mm)
{
    std::vector<std::string> noms;
    for (const meta_proc& p : meta_records<meta_proc>(mm))
        if (!meta_proc_est_construite(p.proc)) noms.push_back(p.nom ? p.nom : "");
    return noms;
}
