/*
** modeller/screens/relationnel/conversions.cpp  --  display texts of relational categories and flags
**
** Fields and list columns that show a column's category, a combination's
** key kind, a sort order, a direction's child flag or an action category
** name these procedures in the meta-model.  Each writes a string-list
** entry chosen by the value, and nothing for a null value.
**
** Interface (relationnel_ecrans.h):  colonne_cat_to_str, categorie_to_str, tri_ascendant_to_str,
**                                    est_enfant_to_str, categ_action_to_str, combinaison_categorie_ecrire
*/
#include "modeller/screens/relationnel/relationnel_int.h"

#include "modeller/relational/edition.h"

#include <algorithm>
#include <cstring>

using namespace prel;

namespace {

enum : uint32_t {
    LISTE_GENRES_CLE = 21010,      /* primary, alternate, foreign, ... */
    LISTE_TRI = 21011,             /* Z-A, A-Z */
    LISTE_BOOLEENS = 21012,        /* False, True */
    LISTE_CATEG_ACTION = 21019,    /* Query, Update, ... */
};
constexpr size_t TEXTE_MAX = 241;

void copier(char* sortie, size_t taille, const std::string& t)
{
    if (!taille) return;
    const size_t n = std::min(t.size(), taille - 1);
    std::memcpy(sortie, t.data(), n);
    sortie[n] = 0;
}

void valeur_ecrire(char* sortie, const bd_valeur* v, uint32_t liste)
{
    sortie[0] = 0;
    uint32_t n = 0;
    if (nombre(v, &n)) copier(sortie, TEXTE_MAX + 1, shell::liste(liste, n));
}

/* The key number that tells an alternate key from the primary one: the combination's own, or, for
** an index, its combination's. */
uint32_t numero_cle(bd_base* b, const ii* occ)
{
    if (!b || !occ || ii_est_nul(occ) || !bd_pii_existe(b, occ)) return 0;
    ii comb = *occ;
    if (ii_to_pmcomp(b, occ->objet) == C("index") && !suivre(b, *occ, A("index", "le_combinaison"), &comb)) return 0;
    return entier(b, comb, A("combinaison", "no_cle"));
}

}  // namespace

void combinaison_categorie_ecrire(bd_base* base, const ii* occ, const bd_valeur* categorie, char* sortie,
                                  size_t taille)
{
    if (!taille) return;
    sortie[0] = 0;
    uint32_t n = 0;
    if (!nombre(categorie, &n)) return;
    const uint32_t index = n ? n + 1 : numero_cle(base, occ) ? 1 : 0;
    copier(sortie, taille, shell::liste(LISTE_GENRES_CLE, index));
}

void colonne_cat_to_str(char* t, const ii*, const void*, const bd_valeur* v)
{
    t[0] = 0;
    uint32_t n = 0;
    char marque[8] = "";
    if (nombre(v, &n) && n <= 3) copier(t, TEXTE_MAX + 1, marqueur_get(marque, int(n)));
}

void categorie_to_str(char* t, const ii* occ, const void*, const bd_valeur* v)
{
    combinaison_categorie_ecrire(data_base_courante(ctx()), occ, v, t, TEXTE_MAX + 1);
}

void tri_ascendant_to_str(char* t, const ii*, const void*, const bd_valeur* v) { valeur_ecrire(t, v, LISTE_TRI); }
void est_enfant_to_str(char* t, const ii*, const void*, const bd_valeur* v) { valeur_ecrire(t, v, LISTE_BOOLEENS); }
void categ_action_to_str(char* t, const ii*, const void*, const bd_valeur* v) { valeur_ecrire(t, v, LISTE_CATEG_ACTION); }
