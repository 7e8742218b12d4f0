/*
** modeller/shell/ecran_selection.cpp  --  the active object screen and what it has selected
**
** The object-screen engine tells which screen is active; until it exists no
** screen ever is, and the selection holds nothing.
**
** Interface (valeur_afficher.h):  ecran_actif_trouver, ecran_occurrence_courante,
**                                 ecran_selection_collecter, ecran_actif_poser
*/
#include "modeller/shell/shell.h"
#include "modeller/shell/valeur_afficher.h"

#include "platform/base/erreur.h"
#include "platform/base/vec.h"

namespace {

fenetre g_fenetre = 0;
uint32_t g_numero = 0;
ii g_occ{II_NUL, nullptr, 0, 0};

}  // namespace

void ecran_actif_poser(fenetre f, uint32_t numero, const ii* occ)
{
    g_fenetre = f;
    g_numero = numero;
    g_occ = occ ? *occ : ii{II_NUL, nullptr, 0, 0};
}

int ecran_actif_trouver(fenetre* f, uint32_t* numero)
{
    if (f) *f = g_fenetre;
    if (numero) *numero = g_numero;
    return g_fenetre ? 1 : 0;
}

int ecran_occurrence_courante(ii* occ)
{
    *occ = g_occ;
    return g_fenetre && !ii_est_nul(&g_occ) ? 1 : 0;
}

int ecran_selection_collecter(hmem* vecteur)
{
    contexte_module* ctx = qor_ctx();
    *vecteur = 0;
    erreur_cadre cadre(ctx);
    try {
        vec_allouer(ctx, vecteur, 0, sizeof(ii), 1024, 4);
        ii occ{};
        if (ecran_occurrence_courante(&occ)) vec_inserer(ctx, *vecteur, -1, &occ);
        /* The selected rows of the screen's list fields follow, once screens have lists. */
        on_error_pop(ctx, &cadre);
    } catch (const erreur_qor& e) {
        on_error_pop(ctx, &cadre);
        if (*vecteur) vec_liberer(ctx, *vecteur);
        *vecteur = 0;
        raise_erreur_avec_msg(ctx, e.code, e.a.c_str(), e.b.c_str(), e.ou);
    }
    return vec_get_nb(ctx, *vecteur) ? 1 : 0;
}
