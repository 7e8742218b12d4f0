/*
** modeller/relational/presentation/presentation.h  --  what a table box shows: presentations, zones, formatters
**
** A box shows what its diagram's presentation says: zones stacked from top
** to bottom, each listing occurrences reached from the box by a path of
** access steps, each row cut into sub-zones that show one value reached from
** the row by a path of its own.  The presentation is model data; a window
** loads it once and compiles every path into a repository query program, so
** that laying out a box runs programs and never reads the steps again.
**
** The formatters rewrite a shown value before it is measured: key markers of
** columns, lengths in parentheses, NULL / NOT NULL, quoted templates, the
** table's name with its markers.  They read the window's display elements and
** settings through `format_fenetre`, which the diagram window fills, so that
** nothing here depends on a window.
**
** Interface:  zones_requetes_init, zones_requetes_liberer, presentation_charger,
**             presentation_liberer, presentation_options_appliquer, presentation_option_appliquer,
**             presentation_index_prefixe, presentation_zone_derniere, zone_attribut_trouver, zone_routine_fournir,
**             attr_routine_fournir, zone_lignes_lire, zone_valeurs_lire, zone_attr_formateurs,
**             formateur_trouver, marque_ajouter, cles_analyser, colonne_filtre, format_rec_vider,
**             presentation_programme_imprimer
*/
#pragma once

#include "platform/base/gui/port.h"
#include "modeller/relational/relationnel.h"
#include "repository/api/bd.h"

#include <cstdint>
#include <string>
#include <vector>

struct format_rec;
struct format_fenetre;

/* (drawing context, format record, sub-zone sequence) -> 1 when it set the text. */
using zone_formateur = uint32_t (*)(format_fenetre* dessin, format_rec* f, uint32_t sequence_sz);
/* (drawing context, row record) -> 1 to list the row. */
using zone_filtre = uint32_t (*)(format_fenetre* dessin, format_rec* ligne);
/* For a zone's list attribute: its filter and the size of its private block. */
using zone_routine_fournisseur = zone_filtre (*)(const void* attribut_liste, uint32_t acces_by_vec, uint32_t* taille_bloc,
                                                 intptr_t contexte);
/* For a sub-zone's displayed attribute: its formatter. */
using attr_routine_fournisseur = zone_formateur (*)(const void* attribut, intptr_t contexte);
/* The rows of a zone without access path, for a box; answers how many it wrote. */
using zone_vec_fournisseur = uint32_t (*)(const ii* boite, uint32_t sequence_zone, std::vector<ii>* lignes,
                                          intptr_t contexte);

/* Zone access step: command 1 to 8; the collection of commands 3, 5, 6, 7; the constant of 8. */
struct acces_zone_rec {
    uint32_t sequence;
    uint32_t commande;
    const void* attribut;           /* a meta_attr, or a meta_attr_calc for command 1 */
    const meta_coll* collection;
    uint32_t constante;
    uint32_t a_constante;
};

struct acces_sz_rec {
    uint32_t sequence;
    const void* attribut;
    uint32_t commande;
};

struct sous_zone_rec {
    uint32_t sequence;
    uint32_t derniere_active;       /* the last sub-zone active in the stored presentation */
    uint32_t tronque;
    uint32_t active;
    uint32_t justification;
    bd_valeur format;               /* format text, reference of the record's */
    bd_valeur texte_si_null;
    uint32_t fonte_propre;
    fonte police;
    uint32_t combine;
    uint32_t ligne;
    std::vector<acces_sz_rec> acces;
    int32_t largeur;                /* column width of the last layout */
    const void* attribut;           /* the shown attribute or calculated attribute; null: an empty cell */
    zone_formateur formateur;
    hmem items;                     /* "ZNDS": per-row items of the last layout */
};

struct zone_rec {
    uint32_t sequence;
    uint32_t active;
    uint32_t ligne;
    int32_t gap_haut;               /* between the last row and the zone's bottom edge */
    int32_t gap_bas;                /* between that edge and the next zone's first row */
    int32_t hauteur_vide;
    bd_programme* programme;        /* the zone path (null: rows come from the box itself or a provider) */
    bd_programme* programme_sz;     /* every sub-zone path of the zone */
    hmem valeurs;                   /* "ZON2": the program arguments of one row */
    zone_filtre filtre;
    hmem bloc;                      /* "ZONZ": the filter's private block */
    const void* attribut_liste;     /* the last step's attribute */
    std::vector<acces_zone_rec> acces;
    uint32_t acces_by_vec;
    zone_vec_fournisseur fournisseur_vec;
    intptr_t contexte;
    std::vector<sous_zone_rec> sous_zones;
    uint32_t nb_sous_zones;
    uint32_t nb_sous_zones_actives;
    uint32_t nb_lignes;
    uint32_t eu_lignes;
    uint32_t invalide;              /* the stored path cannot be followed: the zone lists nothing */
};

struct presentation {
    ii id;                          /* null until loaded */
    uint32_t forme;                 /* symbol shape kind, 1 to 21 */
    std::vector<zone_rec> zones;
    uint32_t nb_zones_actives;
};

/* ---- loading --------------------------------------------------------------- */

/* The four programs that read a presentation; the fifth is built on first use. */
void zones_requetes_init();
void zones_requetes_liberer();
/* Reads the presentation into `p` (freed first) and compiles its paths;
** answers the number of active zones.  Steps that name nothing, unknown
** commands and shapes out of range are kept as empty cells and zones. */
uint32_t presentation_charger(presentation* p,                      /* out */
                              const ii* contenu,                    /* the `contenu` occurrence */
                              zone_routine_fournisseur zones,       /* may be null */
                              attr_routine_fournisseur attributs,   /* may be null */
                              zone_vec_fournisseur vecteurs,        /* may be null */
                              intptr_t contexte);                   /* handed to the providers */
void presentation_liberer(presentation* p);
/* The list attribute of the last active zone, from the end, or null. */
const void* presentation_zone_derniere(const presentation* p);
/* Makes every read step of the sub-zone (zone and sub-zone by sequence) show
** the attribute `numero`; in the caller's transaction. */
void zone_attribut_trouver(bd_base* base, const ii* contenu, uint32_t sequence_zone, uint32_t sequence_sz,
                           uint32_t numero);
/* The providers a diagram window hands to the loader. */
zone_filtre zone_routine_fournir(const void* attribut_liste, uint32_t acces_by_vec, uint32_t* taille_bloc, intptr_t);
zone_formateur attr_routine_fournir(const void* attribut, intptr_t);
/* Writes a zone's two programs through err_print (a developer's aid and what tests compare). */
void presentation_programme_imprimer(const zone_rec* z);

/* ---- running the programs ------------------------------------------------------ */

/* One listed row: its owner and occurrence (both the box for a zone without path). */
struct zone_ligne {
    ii proprietaire;
    ii occurrence;
};
/* The rows a zone lists for a box, before filtering. */
void zone_lignes_lire(bd_base* base, zone_rec* z, const ii* boite, std::vector<zone_ligne>* lignes);
/* The values of every sub-zone of a row (a null value for an empty cell); the
** caller frees them with bd_mem_incr_decr mode 0. */
void zone_valeurs_lire(bd_base* base, zone_rec* z, const ii* occurrence, std::vector<bd_valeur>* valeurs);

/* ---- display options --------------------------------------------------------- */

/* The window settings the options and the formatters read (named after the
** `diagramme` attributes that feed them). */
struct presentation_options {
    uint32_t s_colonne_montre, s_ident_montre, s_cle_etran_montre, s_coln_copie_montre, s_no_dir_mon;
    uint32_t s_action_montre, s_prefix_col_alig, s_spec_montre, s_domaine_montre, s_type_montre;
    uint32_t s_longueur_montre, s_nul_poss_montre, s_defaut_montre, s_gabarit_montre, s_index_montre;
    uint32_t s_ndx_cat_montre, s_ndx_uniq_montre, s_levelno, s_levelname, s_anchor_copied;
    uint32_t s_anchor_notused, s_neighor_copied;
    uint32_t nommage_colonne;       /* column naming setting: 0 off, 1 nom, 2 nom_code, 3 alias */
    uint32_t nommage_second;        /* the table's second name: 0 none, 1 nom, 2 nom_code, 3 alias */
    uint32_t numeroter_doubles;     /* "name (2/2)" for a table shown twice */
    uint32_t proprietaire_montre;   /* the owner before the table's name */
    uint32_t categorie;             /* the box's table has a category */
    uint32_t superview_newera;      /* a SuperView table list and the NewEra work mode */
};
void presentation_options_appliquer(presentation* p, const presentation_options* o);
/* One option changed (a `diagramme` attribute name): the rows it drives. */
void presentation_option_appliquer(presentation* p, const presentation_options* o, const char* nom);
/* When indexes are switched on: the prefix of the diagram's indexed-key
** element gets its number ("%0") when it has none; in the caller's transaction. */
void presentation_index_prefixe(bd_base* base, const ii* diagramme);

/* ---- formatters and markers --------------------------------------------------- */

constexpr uint32_t ELEMENTS_NB = 68;
/* A display element of the window: font, style flags, prefix, shown. */
struct element_affichage {
    fonte police;
    uint32_t style;
    std::string prefixe;            /* empty: no prefix */
    uint32_t montre;
};
/* A row of a window's SuperView table list: a table of the SuperView, its
** level (0 for the anchor) and whether it belongs to the chain (nonzero) or
** is only a neighbour reached one-to-one (0).  12 bytes, as the list keeps them. */
struct superview_ligne {
    db_objet table;
    uint32_t niveau;
    uint32_t appartenance;
};
/* What the formatters read of the window. */
struct format_fenetre {
    bd_base* base;
    const element_affichage* elements;  /* ELEMENTS_NB of them */
    presentation_options options;
    const void* attribut_nom;           /* the window's naming attribute (a universal attribute), or null for `nom` */
    uint32_t superview_membre;          /* the box's table in the window's SuperView list: 0 no, 1 member, 2 listed with membership 0 */
    uint32_t superview_niveau;
    uint32_t numero_boite, nb_boites;   /* the box among its table's boxes in the diagram */
    const superview_ligne* superview;   /* the window's SuperView table list, null when it has none */
    uint32_t nb_superview;
};
/* The row of `table` in a SuperView table list, or null. */
const superview_ligne* superview_ligne_trouver(const superview_ligne* lignes, uint32_t nb, db_objet table);
/* Column block: the private block of the columns zone, filled by the key
** analysis: seven pairs of sets (identifying keys, foreign keys by direction,
** other keys, copy targets by direction, choice keys, specialization keys,
** sort positions); the second of a pair marks indexed keys, or ascending sorts. */
struct colonne_bloc {
    numeros_ensemble ensembles[7][2];
    uint32_t style;
    uint32_t sv_membre, sv_niveau;
    uint32_t sv_membre_zero;
    uint32_t source_copie;
    uint32_t sv_cache;
};
struct format_rec {
    uint32_t sequence_zone;
    ii proprietaire, occurrence;
    const void* attribut;
    void* bloc;
    char texte[241];
    uint32_t supprimer;
    std::vector<fonte>* runs_fontes;    /* created on first append, freed by format_rec_vider */
    std::vector<uint32_t>* runs_longueurs;
    uint32_t pixmap;
    uint32_t pixmap_ids[2];
    int32_t retrait;
    fonte police;                       /* the cell's font */
};
void format_rec_vider(format_rec* f);

struct zone_attr_formateur {
    uint32_t numero;
    uint32_t element;
    zone_formateur formateur;
};
/* The 38 rows, then a row of zeros. */
extern const zone_attr_formateur zone_attr_formateurs[39];
/* The row of an attribute number (the default row, element 0, when none). */
const zone_attr_formateur* formateur_trouver(uint32_t numero);
/* Appends element `element`'s prefix (filled with `numero` when given) as a
** run in its font; 1 when a prefix was appended. */
uint32_t marque_ajouter(format_rec* f, uint32_t* style, const format_fenetre* fen, uint32_t element,
                        const uint32_t* numero);
/* Fills the column block for the row's column. */
void cles_analyser(format_fenetre* fen, format_rec* f);
uint32_t colonne_filtre(format_fenetre* fen, format_rec* ligne);
