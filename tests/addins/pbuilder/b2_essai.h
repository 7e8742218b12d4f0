/*
** What the tests of the model readers and of the action-language parser
** share: the add-in's library opened as the program's loader opens it, and
** its operations and tables reached by their linker names, so that a test
** fills the generation tables row by row and calls one reader at a time.
** The readers run on the program's context, inside a live qor.
*/
#pragma once

#include "tests/modeller/shell/qor_test.h"

#include "addins/pbuilder/pb_tables.h"
#include "platform/base/str.h"
#include "platform/base/vec.h"

#include <dlfcn.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace b2_essai {

/* The library in the add-ins folder beside the test, opened once per test
** program (the program's loader, when it runs, opens the same file). */
inline void* bibliotheque()
{
    static void* lib = dlopen(
        (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "addins" / "qora_msap.so").c_str(),
        RTLD_NOW | RTLD_LOCAL);
    return lib;
}

/* An operation or a variable of the add-in by its linker name; fails the test when absent. */
template <class T>
T* symbole(const char* nom)
{
    void* s = bibliotheque() ? dlsym(bibliotheque(), nom) : nullptr;
    if (!s) ADD_FAILURE() << "no symbol " << nom << " in qora_msap: " << dlerror();
    return reinterpret_cast<T*>(s);
}

/* The parser's state, as pb_int.h lays it out. */
struct action_etat {
    const char* curseur;
    int32_t jeton_prec, crochet, forme;
    char noms[50][41];
    int32_t nb_noms;
};

/* The parser run on one text: its result and the names it left. */
struct analyse {
    int32_t resultat;
    std::vector<std::string> noms;
};
inline analyse analyser(const char* texte)
{
    symbole<void(const char*)>("_Z18action_initialiserPKc")(texte);
    analyse a{symbole<int32_t()>("_Z15action_analyserv")(), {}};
    const action_etat* e = symbole<action_etat>("action_analyse");
    for (int32_t i = 0; i < e->nb_noms; ++i) a.noms.emplace_back(e->noms[i]);
    return a;
}

/* ---- the generation tables of a run ---------------------------------- */

/* The context cell the add-in's files read: the program's context, as addins_main sets it. */
struct contexte_pb {
    contexte_module* ctx;
};

inline hmem& table(const char* nom) { return *symbole<hmem>(nom); }
inline int32_t& courant(const char* nom) { return *symbole<int32_t>(nom); }

/* Allocates the tables (and, for the lists of the driver, gen_cle_etrangere) on
** the program's context; released by the destructor. */
struct tables_run {
    hmem cles = 0;
    tables_run()
    {
        symbole<contexte_pb>("g_pb")->ctx = qor_ctx();
        EXPECT_EQ(symbole<int16_t()>("_Z25tables_generation_allouerv")(), 1);
        vec_allouer(qor_ctx(), &cles, 0, sizeof(gen_cle_etrangere_ligne), 48, 0);
        table("gen_cle_etrangere") = cles;
    }
    ~tables_run()
    {
        table("gen_cle_etrangere") = 0;
        vec_liberer(qor_ctx(), cles);
        symbole<void()>("_Z25tables_generation_libererv")();
    }
    tables_run(const tables_run&) = delete;
    tables_run& operator=(const tables_run&) = delete;
};

template <class T>
int32_t ajouter(const char* nom, const T& ligne)
{
    return int32_t(vec_inserer(qor_ctx(), table(nom), -1, &ligne, 1));
}
template <class T>
T lire(const char* nom, int32_t i)
{
    T l{};
    vec_trf(qor_ctx(), table(nom), uint32_t(i), &l, VEC_LIRE);
    return l;
}
inline int32_t nb(const char* nom) { return int32_t(vec_get_nb(qor_ctx(), table(nom))); }

template <size_t N>
void copier(char (&champ)[N], const char* texte)
{
    std::strncpy(champ, texte, N - 1);
    champ[N - 1] = 0;
}

/* Rows made the way the readers of the model make them. */
inline int32_t table_gen(const char* nom_code)
{
    gen_table_ligne t{};
    copier(t.nom_code, nom_code);
    return ajouter("gen_table", t);
}
inline int32_t colonne_gen(int32_t table_no, const char* nom_code, int32_t classe = 2, int32_t longueur = 10,
                           int32_t decimales = 0, int32_t cle_etrangere = 0)
{
    gen_colonne_ligne c{};
    c.table = table_no;
    copier(c.nom_code, nom_code);
    c.classe_type = classe;
    c.longueur = longueur;
    c.nb_decimale = decimales;
    c.est_cle_etrangere = cle_etrangere;
    return ajouter("gen_colonne", c);
}
inline int32_t module_gen(const char* nom_local, const char* prefixe = "m")
{
    gen_module_ligne m{};
    copier(m.nom_local, nom_local);
    copier(m.prefixe, prefixe);
    return ajouter("gen_module", m);
}
inline int32_t fenetre_gen(int32_t module, int32_t action, const char* nom, int32_t table_no, int32_t genre,
                           const char* table_nom_code = "")
{
    gen_fenetre_ligne f{};
    f.module = module;
    f.action = action;
    copier(f.nom, nom);
    copier(f.table_nom_code, table_nom_code);
    f.table = table_no;
    f.genre = genre;
    return ajouter("gen_fenetre", f);
}
inline int32_t action_gen(int32_t module, const char* nom, int32_t genre = 1, int32_t mode = 0)
{
    gen_action_ligne a{};
    a.module = module;
    copier(a.nom, nom);
    a.genre = genre;
    a.mode = mode;
    return ajouter("gen_action", a);
}
inline int32_t champ_gen(int32_t fenetre, const char* nom, int32_t colonne, int32_t classe = 2,
                         int32_t longueur = 10, int32_t decimales = 0)
{
    gen_champ_ligne c{};
    c.fenetre = fenetre;
    copier(c.nom, nom);
    c.colonne = colonne;
    c.no_domaine = -1;
    c.classe_type = classe;
    c.longueur = longueur;
    c.nb_decimale = decimales;
    return ajouter("gen_champ", c);
}
inline void cle_etrangere_gen(const char* referencee, const char* referencant, const char* colonne_referencee,
                              const char* colonne_referencant)
{
    gen_cle_etrangere_ligne k{};
    copier(k.table_referencee, referencee);
    copier(k.table_referencant, referencant);
    copier(k.colonne_referencee, colonne_referencee);
    copier(k.colonne_referencant, colonne_referencant);
    ajouter("gen_cle_etrangere", k);
}

}  // namespace b2_essai
