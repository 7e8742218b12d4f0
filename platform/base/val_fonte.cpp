/*
** platform/base/val_fonte.cpp  --  COULEUR and FONTE values to and from their
**                                  text
**
** A colour is "red,green,blue" with 16-bit components; a font is "face,size,
** style", read from its end because face names may hold commas ("Foo, Bar").
** The face is a text handle, made the way an identifier is made.  Typical
** load: a few dozen calls when preferences, report parameters or a model's
** fonts are read or written.
**
** Interface (val_types.h):  couleur_to_str, str_to_couleur,
**                           valid_couleur_car, valid_couleur,
**                           fonte_to_str, str_to_fonte
*/
#include "platform/base/val_int.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

using namespace val_prive;

int couleur_to_str(contexte_module*, char* sortie, const void* valeur)
{
    champs_ecrire(sortie, valeur, 3, false);
    return 0;
}

int str_to_couleur(contexte_module* ctx, void* valeur, const char* texte)
{
    uint32_t v[3];
    int r = champs_lire(ctx, texte, 3, str_to_uint, v);
    std::memcpy(valeur, v, sizeof v);
    return r;
}

int valid_couleur_car(contexte_module*, const char* car) { return car_parmi(car, "0123456789, "); }

int valid_couleur(contexte_module* ctx, const char* texte)
{
    val_couleur c;
    return str_to_couleur(ctx, &c, texte) == 0 ? 1 : 0;
}

int fonte_to_str(contexte_module* ctx, char* sortie, const void* valeur)
{
    val_fonte f;
    std::memcpy(&f, valeur, sizeof f);
    texte_vue nom(ctx, f.nom);
    /* The numbers go last and whole: cut the face, never them. */
    char nombres[32];
    int n = std::snprintf(nombres, sizeof nombres, ",%u,%u", f.taille, f.style);
    sortie_copier(sortie, nom.c_str(), std::min(nom.size(), STR_TAILLE_VALEUR - 1 - size_t(n)));
    std::strcat(sortie, nombres);
    return 0;
}

int str_to_fonte(contexte_module* ctx, void* valeur, const char* texte)
{
    val_fonte f{};
    std::memcpy(valeur, &f, sizeof f);
    if (!texte) return STR_ERR_CARACTERE;
    const char* virgule_style = std::strrchr(texte, ',');
    if (!virgule_style) return STR_ERR_CARACTERE;
    const char* virgule_taille = nullptr;
    for (const char* p = virgule_style; p > texte;)
        if (*--p == ',') {
            virgule_taille = p;
            break;
        }
    if (!virgule_taille) return STR_ERR_CARACTERE;
    uint32_t nombres[2];
    int r = champs_lire(ctx, virgule_taille + 1, 2, str_to_uint, nombres);
    if (r) return r;
    f.taille = nombres[0];
    f.style = nombres[1];
    std::string nom(texte, virgule_taille);
    size_t debut = 0, fin = nom.size();
    while (debut < fin && blanc(nom[debut])) ++debut;
    while (fin > debut && blanc(nom[fin - 1])) --fin;
    if (debut == fin) return VAL_ERR_LONGUEUR;
    str_to_ident(ctx, &f.nom, nom.c_str());
    std::memcpy(valeur, &f, sizeof f);
    return 0;
}
