/*
** modeller/diagram/selection_int.h  --  private to the selection: the neighbour table and small reads
*/
#pragma once

#include "modeller/diagram/selection.h"

#include "repository/api/bd.h"

#include <cstdint>
#include <vector>

/* String lists and the dialog of the selection. */
enum : uint32_t {
    LISTE_CRITERES = 21032,         /* "code;text" of the 24 criteria offered */
    LISTE_SEL_MESSAGES = 21033,     /* 0, 1 pre-selection needed, 2 no criterion */
    LISTE_SEL_COTES = 21034,        /* "The graphic window;0", "All data entry windows;1" */
    LISTE_SEL_OPERATIONS = 21035,   /* "text;value" of the 7 operations */
    DLG_SELECTION = 21032,
};

/* Items of dialog 21032. */
enum : int32_t {
    SEL_ITEM_OK = 1,
    SEL_ITEM_ANNULER = 2,
    SEL_ITEM_DEPUIS = 5,
    SEL_ITEM_VERS = 7,
    SEL_ITEM_CRITERES = 8,
    SEL_ITEM_DANS_SELECTION = 9,
    SEL_ITEM_OPERATION = 10,
};

/* One row of the neighbour table, bound to the meta-model at each init. */
struct selection_voisin {
    const char* nom_concept;
    int arret;                      /* a neighbour of this concept is added but not walked through */
    const char* noms[4];            /* links followed */
    const char* modele;             /* link from the graphic concept to the model one, or null */
    const meta_comp* comp;
    const meta_attr* liens[4];
    const meta_attr* lien_modele;
};

namespace sel {

/* The ten rows (bound by selection_ensemble_init). */
std::vector<selection_voisin>& voisinage();
void voisinage_lier();
/* The handles of a concept's slot, copied so that adding to the set while walking them is safe. */
std::vector<uint32_t> handles(occ_ensemble e, const meta_comp* comp);
const selection_ligne* ligne_de(const selection_ensemble* s, const meta_comp* comp);
/* 1 for the graphic concepts ("rg_"). */
bool graphique_de(const meta_comp* comp);
/* A graphic object ("rg_") whose representation the window shows, not hidden; *g the representation. */
bool montre_rg(const selection_ensemble* s, const ii& rg, ii* g);
/* The value test of the all-objects criteria (a link compares its target's concept number). */
bool valeur_egale(bd_base* base, const ii& o, const meta_attr* a, long attendu);

}  // namespace sel
