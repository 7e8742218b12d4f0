/*
** modeller/shell/voisins_ecrans.cpp  --  stand-ins of the object-screen engine
**
** The engine's hooks are kept in a table of five so that the shell's error
** hooks have a place to go and the engine, when it lands, finds them there;
** no screen is ever open yet.  modeller/screens/ replaces each function.
*/
#include "modeller/shell/shell.h"
#include "modeller/shell/shell_int.h"
#include "modeller/shell/voisins.h"

#include <cstdio>
#include <cstring>

namespace {

ecran_hook g_hooks[5];
void (*g_apres_charger)() = nullptr;

}  // namespace

void ecran_module_init() {}

void ecran_module_exit()
{
    for (ecran_hook& h : g_hooks) h = nullptr;
    g_apres_charger = nullptr;
}

void ecran_apres_charger_poser(void (*hook)()) { g_apres_charger = hook; }
void ecran_elements_marquer(const meta_attr*) {}

ecran_hook ecran_hook_set(int numero, ecran_hook hook)
{
    if (numero < 0 || numero > 4) return nullptr;
    ecran_hook avant = g_hooks[numero];
    g_hooks[numero] = hook;
    return avant;
}

ecran_hook ecran_hook_get(int numero)
{
    return numero >= 0 && numero <= 4 ? g_hooks[numero] : nullptr;
}

void ecrans_modeleur_init() {}
void trig_newera_init() {}
void trig_desktop_ecrans_installer() {}
int ecran_proc(fenetre, fen_evt*) { return 0; }
uint32_t ecrans_ouverts_nb() { return 0; }

int nom_unique_test_defaut(bd_base* base, const ii* occ, const meta_attr* a, const bd_valeur* nom)
{
    const meta_comp* c = ii_to_pmcomp(base, occ->objet);
    ii proprietaire{};
    const ii* p = nullptr;
    if (c && c->pmetoile && bdut_join(base, occ, c->pmetoile, &proprietaire)) p = &proprietaire;
    bd_valeur essai = *nom;
    ii trouve{};
    if (!bdut_find_occ_by_id(base, p, p ? c : nullptr, a, &essai, &trouve)) return 1;
    return trouve.objet == occ->objet ? 1 : 0;
}

void combinaison_categorie_texte(uint32_t categorie, char* sortie, size_t taille)
{
    std::snprintf(sortie, taille, "%u", categorie);
}

void ecran_titres_maj(bd_base*, const ii*) {}
