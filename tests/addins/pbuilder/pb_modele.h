/*
** What the Prototype Builder tests share: a small model built through the
** repository API inside a running qor (a root schema and its sub-schemas as
** modules, tables and columns on a target system of the test's own,
** actions, column specifications, characteristics), and the add-in's own
** operations and tables reached in the library the program loaded.
**
** The add-in is a plug-in: its operations are not linked into the test.
** They are found by their C++ names among the library's exported symbols
** and typed by their declarations in pb_int.h, so a test calls the very code
** (and sees the very tables) that the program runs:
**
**     pb_essai::session s(m);                        // context cells and tables
**     PB(domaine_ajouter)("D", "D", "CHAR", 10, 0);
**     hmem domaines = *PB(gen_domaine);
*/
#pragma once

#include "tests/modeller/shell/qor_test.h"
#include "tests/modeller/targethost/modele_cible.h"

#include "addins/pbuilder/pb_int.h"
#include "modeller/shell/addins.h"
#include "platform/base/vec.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <elf.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace pb_essai {

/* ---- the add-in's symbols ---- */

/* The library as the program loads it: the add-ins folder beside the test. */
inline std::string chemin_addin()
{
    return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "addins" / "qora_msap.so").string();
}

/* Exported names of the library's dynamic symbols, by their C++ name
** (without the parameter list): read once from the file. */
inline const std::map<std::string, std::string>& symboles()
{
    static const std::map<std::string, std::string> table = [] {
        std::map<std::string, std::string> t;
        std::ifstream f(chemin_addin(), std::ios::binary);
        std::vector<char> o((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        if (o.size() < sizeof(Elf64_Ehdr)) return t;
        const auto* eh = reinterpret_cast<const Elf64_Ehdr*>(o.data());
        if (eh->e_shoff == 0 || eh->e_shoff + size_t(eh->e_shnum) * sizeof(Elf64_Shdr) > o.size()) return t;
        const auto* sh = reinterpret_cast<const Elf64_Shdr*>(o.data() + eh->e_shoff);
        for (int i = 0; i < eh->e_shnum; ++i) {
            if (sh[i].sh_type != SHT_DYNSYM || sh[i].sh_link >= eh->e_shnum) continue;
            const Elf64_Shdr& noms = sh[sh[i].sh_link];
            const auto* s = reinterpret_cast<const Elf64_Sym*>(o.data() + sh[i].sh_offset);
            for (size_t k = 0; k < sh[i].sh_size / sizeof(Elf64_Sym); ++k) {
                if (s[k].st_shndx == SHN_UNDEF || s[k].st_name >= noms.sh_size) continue;
                const std::string brut = o.data() + noms.sh_offset + s[k].st_name;
                int statut = 0;
                char* clair = abi::__cxa_demangle(brut.c_str(), nullptr, nullptr, &statut);
                std::string nom = statut == 0 && clair ? clair : brut;
                std::free(clair);
                nom = nom.substr(0, nom.find('('));
                t.emplace(nom, brut);
            }
        }
        return t;
    }();
    return table;
}

/* The address of the add-in's symbol `nom`, typed as its declaration says;
** a test fails (and gets null) when the library has none. */
template <class T>
T symbole(const char* nom)
{
    addins_charger();
    void* h = dlopen(chemin_addin().c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!h) {
        ADD_FAILURE() << "qora_msap is not loaded";
        return nullptr;
    }
    auto it = symboles().find(nom);
    void* p = it == symboles().end() ? nullptr : dlsym(h, it->second.c_str());
    dlclose(h);
    if (!p) ADD_FAILURE() << "qora_msap has no " << nom;
    return reinterpret_cast<T>(p);
}

/* The library's handle: the module of its own resources. */
inline void* bibliotheque()
{
    addins_charger();
    void* h = dlopen(chemin_addin().c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (h) dlclose(h);
    return h;
}

}  // namespace pb_essai

/* An operation or a module-wide cell of the add-in: PB(champ_ajouter)(...), *PB(gen_champ). */
#define PB(nom) pb_essai::symbole<decltype(&nom)>(#nom)

namespace pb_essai {

/* The context cells as addins_main leaves them, and the generation tables
** and lists allocated for the session; its end releases what the end of a
** run releases, the query programs the readers compiled on first use too. */
struct session {
    pb_contexte* pb;
    explicit session(bd_base* b) : pb(PB(g_pb))
    {
        pb->ctx = qor_ctx();
        pb->base = b;
        pb->module = bibliotheque();
        PB(listes_generation_creer)();
        EXPECT_EQ(PB(tables_generation_allouer)(), 1);
    }
    ~session()
    {
        PB(tables_generation_liberer)();
        PB(programmes_generation_liberer)();
        PB(gen_programmes_garder_liberer)();
        PB(listes_generation_liberer)();
    }
    session(const session&) = delete;
    session& operator=(const session&) = delete;
};

/* Rows of a table of the add-in, whole. */
template <class T>
std::vector<T> lignes(hmem* table)
{
    std::vector<T> v(vec_get_nb(qor_ctx(), *table));
    for (size_t i = 0; i < v.size(); ++i) vec_trf(qor_ctx(), *table, uint32_t(i), &v[i], VEC_LIRE);
    return v;
}
template <class T>
int32_t ajouter(hmem* table, const T& ligne)
{
    return int32_t(vec_inserer(qor_ctx(), *table, -1, &ligne));
}

/* ---- the model ---- */

/* A target system whose data types cover the classes of the generated
** fields; its name is one of those whose domains a run captures. */
inline const char* const TYP =
    "FILE = { TARGET ID = 640, NAME = MS Access Win 97, TEMPLATE = access.tpl }\n"
    "FIELDS INTERNAL NUMBER = { NAME = 504, CODE = 505 }\nCONCEPTS INTERNAL NUMBER = { }\n"
    "BASE TYPE LIST = { FILED FIELDS = { NAME, CODE }, Text, CHAR, Number, INTEGER, Money, DECIMAL, "
    "Stamp, DATETIME, Day, DATE, Memo, MEMO }\n"
    "USER FIELD LIST = { }\n";

/* A model whose root schema holds the application's tables, each module
** a sub-schema of it. */
struct modele : essai::modele {
    using essai::modele::colonne;
    using essai::modele::table;
    std::map<std::pair<uint64_t, std::string>, ii> categories;

    /* A sub-schema with its own representation (name, alias, comment). */
    ii sous_schema(const char* nom_local, const char* nom = nullptr, const char* alias = nullptr,
                   const char* notice = nullptr)
    {
        ii s{};
        transaction("sub-schema", [&] {
            bdut_add(b, &s, essai::comp("repres_velq"));
            essai::lien(b, s, "repres_velq", "le_projet", projet);
            essai::lien(b, s, "repres_velq", "le_repres_velq_su", schema);
            if (nom_local) essai::texte(b, s, "repres_velq", "s_nom_local", nom_local);
            ii r{};
            bdut_add(b, &r, essai::comp("represent"));
            essai::lien(b, r, "represent", "le_projet", projet);
            if (nom) essai::texte(b, r, "represent", "nom", nom);
            if (alias) essai::texte(b, r, "represent", "alias", alias);
            if (notice) essai::texte(b, r, "represent", "notice", notice);
            essai::lien(b, s, "repres_velq", "le_represent", r);
        });
        return s;
    }
    /* A table of a sub-schema, drawn from a root table (`su`, may be null). */
    ii table_de(const ii& sous, const char* nom, const char* nom_code, const ii* su)
    {
        ii t{};
        transaction("table", [&] {
            t = ajouter("table", &sous);
            essai::lien(b, t, "table", "le_repres_velq", sous);
            nommer(t, "table", nom, nom_code);
            if (su) essai::lien(b, t, "table", "le_table_su", *su);
        });
        return t;
    }
    /* A column of a table of schema `sous` on a domain (a data type of the
    ** target), drawn from a root column (`su`, may be null). */
    ii colonne_de(const ii& sous, const ii& t, const char* nom, const char* nom_code, const char* type,
                  int32_t longueur = -1, bool nul = true, const ii* su = nullptr)
    {
        ii c{};
        transaction("column", [&] {
            c = ajouter("colonne", &sous);
            essai::lien(b, c, "colonne", "le_repres_velq", sous);
            essai::lien(b, c, "colonne", "le_table", t);
            nommer(c, "colonne", nom, nom_code);
            uint32_t n = 0;
            bdut_nb_voisins(b, &t, essai::attr("table", "les_colonne"), &n);
            essai::entier(b, c, "colonne", "sequence", n * 10);
            if (type) essai::lien(b, c, "colonne", "le_domaine", domaine(type));
            if (longueur >= 0) essai::entier(b, c, "colonne", "longueur", uint32_t(longueur));
            essai::entier(b, c, "colonne", "null_poss", nul ? 1 : 0);
            if (su) essai::lien(b, c, "colonne", "le_colonne_su", *su);
        });
        return c;
    }
    /* A text attribute of an occurrence of concept `comp`, in a transaction of its own. */
    void poser(const ii& o, const char* comp, const char* attr, const char* texte)
    {
        transaction("set", [&] { essai::texte(b, o, comp, attr, texte); });
    }
    void poser(const ii& o, const char* comp, const char* attr, uint32_t n)
    {
        transaction("set", [&] { essai::entier(b, o, comp, attr, n); });
    }
    /* The action category of that name in a schema, made once. */
    ii categorie(const ii& sous, const char* nom)
    {
        auto cle = std::make_pair(uint64_t(sous.objet), std::string(nom));
        auto it = categories.find(cle);
        if (it != categories.end()) return it->second;
        ii c{};
        transaction("category", [&] {
            c = ajouter("categ_action", &sous);
            essai::lien(b, c, "categ_action", "le_repres_velq", sous);
            essai::texte(b, c, "categ_action", "nom", nom);
        });
        categories[cle] = c;
        return c;
    }
    /* An action of a table, after its others in `sequence` order. */
    ii action(const ii& sous, const ii& t, const char* categorie_nom, const char* nom, const char* nom_code = nullptr)
    {
        ii cat = categorie_nom ? categorie(sous, categorie_nom) : ii{};
        ii a{};
        transaction("action", [&] {
            a = ajouter("action", &sous);
            essai::lien(b, a, "action", "le_repres_velq", sous);
            essai::lien(b, a, "action", "le_table", t);
            if (nom) essai::texte(b, a, "action", "nom", nom);
            if (nom_code) essai::texte(b, a, "action", "nom_code", nom_code);
            uint32_t n = 0;
            bdut_nb_voisins(b, &t, essai::attr("table", "les_action"), &n);
            essai::entier(b, a, "action", "sequence", n * 10);
            if (categorie_nom) essai::lien(b, a, "action", "le_categ_action", cat);
        });
        return a;
    }
    /* A business rule of a table of schema `sous`, drawn from a rule `su` (may be null). */
    ii regle(const ii& sous, const ii& t, const char* nom, const ii* su = nullptr)
    {
        ii c{};
        transaction("rule", [&] {
            c = ajouter("contrainte", &sous);
            essai::lien(b, c, "contrainte", "le_repres_velq", sous);
            essai::lien(b, c, "contrainte", "le_table", t);
            nommer(c, "contrainte", nom);
            if (su) essai::lien(b, c, "contrainte", "le_contrainte_su", *su);
        });
        return c;
    }
    /* A column-action specification: symbol and its code. */
    ii symbole(const ii& sous, const ii& action_, const ii& colonne_, const char* symbole_, const char* specification)
    {
        ii s{};
        transaction("symbol", [&] {
            s = ajouter("action_col", &sous);
            essai::lien(b, s, "action_col", "le_repres_velq", sous);
            essai::lien(b, s, "action_col", "le_action", action_);
            essai::lien(b, s, "action_col", "le_colonne", colonne_);
            if (symbole_) essai::texte(b, s, "action_col", "symbole", symbole_);
            if (specification) essai::texte(b, s, "action_col", "specification", specification);
        });
        return s;
    }
    /* A characteristic `nom` of the occurrence's concept in the project, valued. */
    void caracteristique(const ii& o, const char* nom, const char* valeur)
    {
        transaction("characteristic", [&] {
            contexte_module* ctx = b->ctx;
            bd_valeur n{};
            n.type = essai::attr("caracter_cplt", "nom")->pmtype;
            EXPECT_EQ(from_str(ctx, bd_val(&n), n.type, nom), 0);
            ii def{};
            bd_cu_find_from_nom(b, &projet, ii_to_pmcomp(b, o.objet), &n, &def, 1);
            bd_mem_incr_decr(ctx, &n, 0);
            bd_valeur v{};
            v.type = essai::attr("val_car_cplt", "valeur")->pmtype;
            EXPECT_EQ(from_str(ctx, bd_val(&v), v.type, valeur), 0);
            bd_cu_set_valeur(b, &o, &def, &v);
        });
    }
    /* The symbol of table `t` drawn in a diagram of its schema, highlighted or not. */
    void evidence(const ii& sous, const ii& t, bool oui)
    {
        transaction("highlight", [&] {
            ii d = ajouter("diagramme", &sous);
            essai::lien(b, d, "diagramme", "le_repres_velq", sous);
            ii rep = ajouter("rep_graphique", &sous);
            essai::lien(b, rep, "rep_graphique", "le_repres_velq", sous);
            essai::lien(b, rep, "rep_graphique", "le_diagramme", d);
            essai::entier(b, rep, "rep_graphique", "est_evidence", oui ? 1 : 0);
            ii rg = ajouter("rg_table", &sous);
            essai::lien(b, rg, "rg_table", "le_repres_velq", sous);
            essai::lien(b, rg, "rg_table", "le_table", t);
            essai::lien(b, rg, "rg_table", "le_rep_graphique", rep);
        });
    }
};

/* File > New on the test's target system. */
inline modele modele_creer()
{
    essai::dossier_cibles({{"access.typ", TYP}}, false);
    modele m;
    static_cast<essai::modele&>(m) = essai::modele_creer(640);
    return m;
}

}  // namespace pb_essai
