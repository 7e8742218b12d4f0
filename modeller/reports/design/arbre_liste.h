/*
** modeller/reports/design/arbre_liste.h  --  a list drawn as a tree
**
** The control draws one row of a list as a tree item: indented by its
** level, with an expander (plus or minus) when it has children, the lines
** that join it to its parent and siblings, and a picture.  It owns no rows:
** it reads them one at a time through the caller's callback, from a vector
** the caller keeps, so the caller decides what a row's level, expander
** state and picture are.  Lengths are the port's drawing units.
**
** Interface:  arbre_item, arbre_evt, arbre_item_fn, arbre_liste, arbre_liste_creer,
**             arbre_liste_liberer, arbre_liste_vecteur_changer, arbre_liste_dessiner,
**             arbre_liste_bouton_touche, arbre_liste_niveau_suivant, arbre_liste_frere_suivant,
**             arbre_liste_decalage
*/
#pragma once

#include "platform/base/gui/gui_types.h"
#include "platform/base/gui/port.h"

#include <cstdint>

/* What the callback says of one row. */
struct arbre_item {
    int32_t a_enfants = 0;
    uint32_t niveau = 0;
    int32_t replie = 0;            /* the plus picture (1) or the minus picture (0) */
    pixmap_h image = 0;
    int32_t alternative = 0;       /* draw the alternative picture instead */
};

/* One row to draw or one click: the row, the port, the row's rectangle
** {left, first vertical edge (towards the next row), right, second vertical
** edge} and, for a click, the point. */
struct arbre_evt {
    uint32_t position = 0;
    port_h port = 0;
    rect r{};
    point pt{};
};

/* Fills `item` for row `position` of `vecteur`; 0 when there is no such row. */
using arbre_item_fn = int (*)(fenetre f, const void* vecteur, intptr_t valeur, uint32_t position, arbre_item* item);

struct arbre_liste {
    fenetre fen = 0;
    arbre_item_fn decrire = nullptr;
    intptr_t valeur = 0;
    const void* vecteur = nullptr;
    pixmap_h moins = 0, plus = 0, alternative = 0;
    point taille_moins{}, taille_plus{};
    int32_t pas = 0;               /* twice the minus picture's width plus 100 */
};

/* Loads bitmaps 9100 (minus), 9101 (plus) and 9102 (alternative) and
** measures the first two in `port` (the window's port; 0 measures at the
** pictures' own size). */
arbre_liste* arbre_liste_creer(fenetre f, const void* vecteur, intptr_t valeur, arbre_item_fn decrire, port_h port = 0);
void arbre_liste_liberer(arbre_liste* a);
void arbre_liste_vecteur_changer(arbre_liste* a, const void* vecteur, intptr_t valeur);
/* Draws the lines, the expander and (with `avec_image`) the picture of the
** row; answers the offset from the left edge at which its text starts. */
int32_t arbre_liste_dessiner(arbre_liste* a, const arbre_evt* e, int avec_image);
/* 1 when the click's point lies in the row's expander. */
int arbre_liste_bouton_touche(arbre_liste* a, const arbre_evt* e);
int arbre_liste_niveau_suivant(arbre_liste* a, uint32_t position, uint32_t* niveau);
int arbre_liste_frere_suivant(arbre_liste* a, uint32_t depuis, uint32_t niveau);
/* The text offset of a row of `niveau`: (S - E) x n + S + 54. */
int32_t arbre_liste_decalage(const arbre_liste* a, uint32_t niveau);
