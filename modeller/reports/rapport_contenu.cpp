/*
** modeller/reports/rapport_contenu.cpp  --  plain edits of a report's contents: find, unprint, one font
**
** What the Report Parameters window and the opening of a definition file
** do to every concept and descriptor at once.  A report lists at most the
** meta-model's concepts (about a hundred), so searches are linear.
**
** Interface (rapport.h):  rapport_concept_trouver, rapport_imprimes_effacer, rapport_fonte_appliquer
** Calls:  nothing outside this folder
*/
#include "modeller/reports/rapport.h"

int32_t rapport_concept_trouver(const rapport_params* p, const meta_comp* c)
{
    for (size_t i = 0; i < p->concepts.size(); ++i)
        if (p->concepts[i].pmcomp == c) return int32_t(i);
    return -1;
}

void rapport_imprimes_effacer(rapport_params* p)
{
    for (rapport_concept& rc : p->concepts) {
        rc.options &= ~uint32_t(RC_IMPRIME);
        for (rapport_descripteur& d : rc.descripteurs) d.options &= ~uint32_t(RDESC_IMPRIME);
    }
}

void rapport_fonte_appliquer(rapport_params* p, const fonte* f)
{
    fonte gras = *f;
    gras.style |= FONTE_GRAS;
    p->fonte_entete = gras;
    p->fonte_pied = gras;
    p->fonte_titre = *f;
    for (rapport_concept& rc : p->concepts)
        for (rapport_descripteur& d : rc.descripteurs) {
            d.fonte_valeur = *f;
            d.fonte_libelle = gras;
        }
}
