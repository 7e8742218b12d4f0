/*
** modeller/diagram/palettes/palettes_int.h  --  private to the palettes: resource numbers and helpers
*/
#pragma once

#include "modeller/diagram/diagram_int.h"
#include "modeller/diagram/palettes/palettes.h"

#include <string>

enum : uint32_t {
    LISTE_OUTILS_NOMS = 9111,       /* the names the tool lists refer to with "=" */
    LISTE_OUTILS_PRINCIPAUX = 21097,
    LISTE_OUTILS_DESSIN = 9110,
    LISTE_COULEURS = 9120,
    LISTE_SYMBOLES_ACTION = 21096,
    LISTE_CASIERS = 9100,
    LISTE_CASIER_TEXTES = 9030,
    LISTE_UNITES = 9006,
    CHAINE_APERCU = 9120,           /* "Abc" */
    DLG_PAGE_CHERCHER = 9020,
    DLG_TAILLE_DESSIN = 9005,
    PIXMAP_TEXTE_COULEUR = 9010,
};

/* The commands a zoom tool sends (Normal Size, Enlarge, Reduce, Reduce to Fit). */
enum : int32_t { CMD_ZOOM_NORMAL = 2561, CMD_ZOOM_AGRANDIR = 2562, CMD_ZOOM_REDUIRE = 2563, CMD_ZOOM_AJUSTER = 2564 };

/* One row of a list palette: the occurrence's engine handle and its counted text (0 when null). */
struct palette_ligne {
    db_objet objet;
    hmem texte;
};

namespace pal {

/* The text of a text attribute ("" when null). */
std::string lire_texte(bd_base* base, const ii* occ, const meta_attr* a);
/* Appends a row to a block's vector (the text's reference is taken). */
void ligne_ajouter(palette_bloc* b, db_objet objet, hmem texte);
/* The block of a palette row, null before its creation. */
palette_bloc* bloc_de(palette_description* p);
/* The database of a diagram window's record, or null. */
bd_base* record_base(::fenetre w);
/* The record of the palette's target window (not held), or null. */
fen_repres* cible_record(palette_bloc* b);

}  // namespace pal
