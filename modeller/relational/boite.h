/*
** modeller/relational/boite.h  --  the table box: its class handler, its creation, its layout and drawing
**
** A table box (`rg_table`) is a table shown in one diagram: a rectangle (its
** graphic occurrence's `surf`) in which the diagram's presentation lays the
** table out, zone by zone, row by row, cell by cell.  One entry point,
** `boite_contenu_dessiner`, draws a box, sizes it, finds the item under a
** point, lists the laid-out rows or answers an item reference; everything
** else here (the box's class handler, its triggers, the Table and View
** tools) calls it.  Geometry is in drawing units (0.01 mm, y up).
**
** Interface:  boite_contenu_dessiner, boite_item, boite_ligne, boite_cellule, boite_chemin,
**             boite_dessin, zoq_obj_rg_table, repres_creer, objet_creer_au_point,
**             fen_presentation_charger, presentation_recharger, boite_rect_lire, boite_ajuster, boite_forme,
**             boite_contour, boite_lignes_lire, boites_module_init, vec_trouver_noter,
**             concept_montrer_choisir, superview_tables_collecter, superview_tables_get
*/
#pragma once

#include "platform/base/gui/gui_types.h"
#include "platform/base/gui/port.h"
#include "repository/api/bd.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct fen_repres;
struct presentation;
struct superview_ligne;

/* Messages of boite_contenu_dessiner. */
enum : int {
    BOITE_DESSINER = 1, BOITE_TAILLE = 2, BOITE_TOUCHER = 3, BOITE_LISTER = 4, BOITE_LIGNE = 5,
    BOITE_LIBERER = 6, BOITE_REFERENCE = 7,
};

/* Drawing context of message 1. */
struct boite_dessin {
    port_h port = 0;
    rect r{};                       /* the box's surf */
    couleur coul{}, coul_fond{255, 255, 255}, coul_texte{};
    int32_t evidence = 0;           /* the graphic occurrence's est_evidence */
    int32_t cadre_actif = 1, fond_actif = 1, pointille = 0;
};

/* One laid-out cell of a row (message 4). */
struct boite_cellule {
    uint32_t sequence_sz;
    rect cellule, texte;
    fonte police;
};
/* One laid-out row, or an empty zone with a null occurrence (message 4). */
struct boite_ligne {
    uint32_t sequence_zone;
    rect r;
    ii occurrence;
    const void* attribut_liste;
    std::vector<boite_cellule> cellules;
};

/* Box item record: what messages 3, 5 and 7 answer, and the store of message 4. */
struct boite_item {
    uint32_t trouve = 0;
    uint32_t nul = 1;
    point pt{};
    ii occurrence{};
    ii dessus{};                    /* the row above in the same zone (message 5), else null */
    const void* attribut_liste = nullptr;
    rect ligne{}, cellule{}, texte{};
    uint32_t sequence_zone = 0, sequence_sz = 0;
    const void* attribut = nullptr; /* the cell's displayed attribute */
    fonte police{};
    std::vector<boite_ligne>* lignes = nullptr;   /* after message 4; freed by message 6 */
    ii boite{};                     /* the box laid out */
};

/* Path record of message 7 and of the box's code 40, word for word the
** message a diagram window hands on when a path reaches the box's key:
** kind 0 asks for a count, 1 for a reference; the answer replaces the
** text of `sortie`, which a refusal leaves as it was. */
struct boite_chemin {
    intptr_t message;               /* 40 */
    intptr_t genre;
    const char* chemin;             /* the rest of the path; null reads as empty */
    intptr_t sortie;                /* a str_dyn */
    const ii* graphique;            /* the box's graphic occurrence, may be null */
    fen_repres* fen;
};
static_assert(sizeof(boite_chemin) == 6 * sizeof(intptr_t), "the words of the diagram's path message");

/* The engine.  `donnees` is a boite_dessin* (message 1), a point* (3 and 5),
** a boite_chemin* (7), or null.  `graphique` is the box's graphic occurrence
** (read from the box when null).  Answers 1 unless the message says otherwise. */
int boite_contenu_dessiner(fen_repres* f,                 /* the window record */
                           const ii* boite,               /* the rg_table occurrence */
                           int message,                   /* BOITE_* */
                           void* donnees,                 /* see above */
                           const ii* graphique,           /* may be null */
                           boite_item* item);             /* out, may be null for 1 and 2 */
/* Message 4's store holds `item`: `sortie` receives its vector. */
int vec_trouver_noter(const boite_item* item, std::vector<boite_ligne>** sortie);

/* The class handler of the table box. */
int zoq_obj_rg_table(const ii* boite, intptr_t* message);
/* A new box of the table, in a logged unit: in `f` (the first diagram of the
** table's model when null), over `r`, else 3000 x 4000 around `pt`, else
** around the centre of the window's view or of its drawing. */
void repres_creer(const ii* table,                         /* the table */
                  fen_repres* f,                           /* may be null */
                  const point* pt,                         /* may be null */
                  const rect* r,                           /* may be null */
                  ii* boite);                              /* out, may be null */
/* Shows one of the occurrence's graphic objects, reached through `lien`
** (only those of `diagramme` when given): the only one at once, else the
** one the user picks in the duplicates' chooser, listed by `libelle`, box
** number and page.  0 when it has none, or nothing was chosen or shown. */
int concept_montrer_choisir(const ii* occ, const ii* diagramme, const meta_attr* libelle, const meta_attr* lien);
/* The Table (vue 0) and View (vue 1) tools: a table and its box at the point. */
int objet_creer_au_point(fen_repres* f, const point& pt, int32_t mot, int vue);

/* The window's presentation, loaded and its display options applied on first use; null without one. */
presentation* fen_presentation_charger(fen_repres* f);
/* Frees and reloads the presentation of the window that shows it. */
void presentation_recharger(bd_base* base, const ii* contenu);

/* For the lines that end at boxes: the box's rectangle (false when it has none). */
bool boite_rect_lire(bd_base* base, const ii* boite, rect* r);
/* Centres a rectangle as wide and high as `taille` on the graphic object's
** centre, in each dimension only where the object is smaller (every
** dimension with `forcer`); writes it as `surf` in the caller's transaction
** with `ecrire`, and gives it in `sortie` when asked.  1 when it differs. */
int boite_ajuster(bd_base* base, const ii* graphique, const rect& taille, int forcer, int ecrire, rect* sortie);
/* The symbol shape kind of the window's boxes (1 to 21). */
int boite_forme(fen_repres* f);
/* The outline of the box's shape over `r`: at most `max` points (SYMBOLE_POINTS_MAX suffices). */
int boite_contour(fen_repres* f, const rect& r, point* pts, int max);
/* The laid-out rows of a box (what message 4 lists), for lines that end at a column row. */
std::vector<boite_ligne> boite_lignes_lire(fen_repres* f, const ii* boite);

/* The SuperView's tables from its master table along its relations, as
** rows sorted by table (level, one-to-many flag); none unless exactly one
** table is the master.  The number of rows. */
uint32_t superview_tables_collecter(bd_base* base, const ii* schema, std::vector<superview_ligne>* lignes);
/* The rows of a SuperView schema (category 2), or null for any other schema or an empty list. */
std::unique_ptr<std::vector<superview_ligne>> superview_tables_get(bd_base* base, const ii* schema);

/* Registers the box's procedures by name and the refresh of noted boxes. */
void boites_module_init();
