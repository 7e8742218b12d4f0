/*
** modeller/shell/ecran_selection.cpp  --  the active object screen and what it has selected
**
** The object-screen engine tells which page dialog is the front object
** screen's; its occurrence and the rows selected in its lists are read from
** the screen when asked, so that browsing or a new selection is seen.
**
** Interface (valeur_afficher.h):  ecran_actif_trouver, ecran_occurrence_courante,
**                                 ecran_selection_collecter, ecran_actif_poser
*/
#include "modeller/shell/shell.h"
#include "modeller/shell/valeur_afficher.h"

#include "modeller/screens/ecran.h"
#include "platform/base/erreur.h"
#include "platform/base/gui/fen.h"
#include "platform/base/vec.h"

namespace {

fenetre g_fenetre = 0;
uint32_t g_numero = 0;

}  // namespace

void ecran_actif_poser(fenetre f, uint32_t numero)
{
    g_fenetre = f;
    g_numero = f ? numero : 0;
}

int ecran_actif_trouver(fenetre* f, uint32_t* numero)
{
    /* A page that went without the engine hearing of it is no screen. */
    const bool ouvert = g_fenetre && fen_existe(g_fenetre);
    if (f) *f = ouvert ? g_fenetre : 0;
    if (numero) *numero = ouvert ? g_numero : 0;
    return ouvert ? 1 : 0;
}

int ecran_occurrence_courante(ii* occ)
{
    *occ = ii{II_NUL, nullptr, 0, 0};
    fenetre f = 0;
    if (!ecran_actif_trouver(&f, nullptr)) return 0;
    return ecran_table_principale(f, occ) && !ii_est_nul(occ) ? 1 : 0;
}

int ecran_selection_collecter(hmem* vecteur)
{
    contexte_module* ctx = qor_ctx();
    *vecteur = 0;
    erreur_cadre cadre(ctx);
    try {
        vec_allouer(ctx, vecteur, 0, sizeof(ii), 1024, 4);
        fenetre f = 0;
        if (ecran_actif_trouver(&f, nullptr)) {
            ii occ{};
            if (ecran_occurrence_courante(&occ)) vec_inserer(ctx, *vecteur, -1, &occ);
            ecran_selection_lire(f, *vecteur);
        }
        on_error_pop(ctx, &cadre);
    } catch (const erreur_qor& e) {
        on_error_pop(ctx, &cadre);
        if (*vecteur) vec_liberer(ctx, *vecteur);
        *vecteur = 0;
        raise_erreur_avec_msg(ctx, e.code, e.a.c_str(), e.b.c_str(), e.ou);
    }
    return vec_get_nb(ctx, *vecteur) ? 1 : 0;
}
