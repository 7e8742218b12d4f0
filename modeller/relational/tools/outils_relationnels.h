/*
** modeller/relational/tools/outils_relationnels.h  --  palette tools on table boxes, and the relational
**                                                      list palettes
**
** The tools that act on the columns and lines of table boxes: keys and sort
** order clicked together column by column or connector end by connector
** end, duplicate boxes merged, columns reordered or moved by dragging,
** duplicate foreign-key columns merged and split again; and what the Tables,
** Super-Tables, Column-Action Symbols, DB and SV palettes do beside a
** relational diagram.  Every change runs in one transaction under an error
** frame; a refused click only beeps.
**
** Interface:
**   keys and duplicates (cles_outil.cpp, doublons.cpp):  combinaison_outil, colonne_au_point,
**     branche_direction_choisir, doublons_reunir_outil, doublons_boites_reunir, doublons_choix_reunir
**   columns (colonnes_suivre.cpp, colonnes_deplacer.cpp, colonnes_dlg.cpp):  colonnes_suivi,
**     colonnes_choisir_souris, colonnes_deplacer_outil, colonnes_copier, colonnes_copier_dlg,
**     ordre_renumeroter, colonnes_suivi_observer
**   foreign keys (fk_reunir.cpp, fk_chaines.cpp, fk_separer.cpp):  fk_contexte, fk_reunir_outil,
**     fk_separer_outil, colonne_fk_trouver, colonne_fk_verifier, colonne_table_racine_trouver,
**     colonne_fk_chaine, fk_reunir, colonne_fk_analyser
**   list palettes (palettes_relationnelles.cpp):  liste_rangee_classe, symboles_deposer,
**     tables_deposer, super_tables_deposer, categories_action_deposer, action_creer_depuis_categorie,
**     tables_palette_proc, super_tables_palette_proc,
**     palette_db_proc, palette_sv_proc, table_rangee_texte, super_tables_colonnes,
**     super_table_rangee_texte, tables_liste_maj, item_par_numero_trouver, symbole_texte_ajouter,
**     palettes_relationnelles_brancher
**   dispatch (outils_communs.cpp):  outil_relationnel_executer
*/
#pragma once

#include "platform/base/gui/gui_types.h"
#include "repository/api/bd.h"

#include <cstdint>
#include <string>
#include <vector>

struct fen_repres;
struct palette_bloc;
struct palette_description;

/* Runs a relational tool of the palettes by its id; -1 when the id is none of them. */
int outil_relationnel_executer(fen_repres* f, const point& pt, int32_t clic, int32_t id);

/* ---- keys, sort order, duplicates ------------------------------------------------ */

/* The key tool (category 0, number = key number, sort 1) and the sort tool
** (category 2, number 1, sort = direction): adds the column or connector end
** under the point to the combination or takes it out.  1 when done, 0 when refused. */
int combinaison_outil(fen_repres* f,              /* the window record */
                      uint32_t categorie,         /* combination kind */
                      uint32_t numero,            /* combination number */
                      uint32_t tri,               /* 1 ascending, 0 descending */
                      const point& pt,            /* the click */
                      int32_t bouton);            /* the click flags */
/* 1 with the column whose row of the box lies under the point, else 0. */
int colonne_au_point(ii* colonne, const ii* boite, uint32_t* drapeaux, fen_repres* f, const point& pt);
/* The direction at the end of a branch line nearer the point: up to 40 % of
** its length the first end, from 60 % the second; 0 in between. */
int branche_direction_choisir(fen_repres* f, const ii* branche, const point& pt, ii* direction);
/* Merge Duplicates: the drag from one box (or choice symbol) to another of the same table (or choice). */
int doublons_reunir_outil(fen_repres* f, const point& pt, int32_t bouton);
/* Moves every line of the source onto the target. */
void doublons_boites_reunir(bd_base* base, const ii* cible, const ii* source);
void doublons_choix_reunir(bd_base* base, const ii* cible, const ii* source);

/* ---- columns: picking, moving, copying, renumbering --------------------------------- */

/* Modifier flags of the column tracker: add a row to the picked set (held at
** a click), keep the source columns (held at the release). */
enum : int32_t { SUIVI_AJOUTER = 0x1000, SUIVI_COPIER = 0x2000 };

struct colonnes_choix {
    ii colonne;
    rect r;                     /* the row's rectangle in the source box */
};
/* One drag of picked column rows. */
struct colonnes_suivi {
    fen_repres* f;
    port_h port;
    int32_t sur;                /* the onto band exists (derive by function) */
    int32_t reordonner;
    intptr_t donnees;           /* the caller's word */
    point depart;
    ii boite, table;            /* the source */
    rect rangee;                /* the start row, following the pointer */
    std::vector<colonnes_choix> choisies;
    ii cible_boite, cible_table, cible_colonne;
    rect cible_rect;            /* the target row widened by 54 units each side */
    ii avant_boite;             /* the previous target, for erasing */
    rect avant_rect;
    int32_t avant_position, avant_ajout;
    int32_t position;           /* -1 before, 0 onto, 1 after */
    int32_t ajout;              /* in a box, not on a row: the table's end */
    int32_t glisse;
    rect seuil;
    int32_t copie;
    int32_t annule;
    int32_t clic;               /* the click flags */
    int32_t trace;              /* a feedback is drawn */
};
struct colonnes_requete {
    fen_repres* f;
    point pt;
    int32_t clic;
    int32_t reordonner;
    void (*action)(colonnes_suivi* s);
    int32_t sur;
    intptr_t donnees;
};
/* The tracker; 1 when the action ran. */
int colonnes_choisir_souris(const colonnes_requete* r);
/* Reorder Columns (reordonner 1) and Move Columns (0). */
int colonnes_deplacer_outil(fen_repres* f, const point& pt, int32_t clic, int32_t reordonner);
/* Copies columns into a table: from a picked set or from a vector of column
** identifiers; the new columns are appended to `nouvelles` when given. */
void colonnes_copier(const ii* table, const std::vector<colonnes_choix>* choisies, const std::vector<ii>* colonnes,
                     int copie, std::vector<ii>* nouvelles);
/* The Move/copy columns dialog of a table; 1 when something was copied or moved. */
int colonnes_copier_dlg(const ii* table);
/* Renumbers the owner's ordered items so that the moved ones stand together
** before or after the reference (or at the end, or at the start). */
void ordre_renumeroter(const std::vector<ii>& deplaces,   /* in their new order */
                       const ii* proprietaire,
                       const ii* reference,             /* may be null */
                       int32_t ajout,
                       int32_t position,                /* -1 before, 0 onto, 1 after */
                       const meta_attr* lien,           /* owner -> items */
                       const meta_attr* ordre);         /* the order attribute */
/* What sees each step of a drag once its feedback is drawn (a status line, a test); null for none. */
void colonnes_suivi_observer(void (*observateur)(const colonnes_suivi* s));

/* ---- foreign-key columns --------------------------------------------------------------- */

struct fk_contexte {
    fen_repres* f;
    port_h port;
    ii colonne, membre, cle;        /* the dragged column, its last foreign membership and combination */
    ii racine;                      /* the root column reached from it */
    int32_t en_primaire;
    rect source_rect;
    point depart, courant;
    int32_t annule;
    ii cible_colonne, cible_cle, cible_membre;
    rect cible_rect;
    ii boite;
};
int fk_reunir_outil(fen_repres* f, const point& pt, int32_t clic);
int fk_separer_outil(fen_repres* f, const point& pt);
int colonne_fk_trouver(const ii* colonne, ii* membre, ii* cle, ii* racine, int32_t* en_primaire);
int colonne_fk_verifier(fk_contexte* c, const ii* candidate);
int colonne_table_racine_trouver(const ii* membre, ii* colonne);
void colonne_fk_chaine(int32_t* profondeur, ii* table, ii* colonne, const ii* membre);
/* 1 when merged; `lot` skips the question, the wait cursor and the transaction. */
int fk_reunir(const ii* p, const ii* q, fk_contexte* c, int lot);
struct fk_dependant {
    ii table, colonne;
    ii cle_primaire, membre_primaire;   /* when the dependent membership is in a primary key */
    ii cle_etrangere;                   /* when it is in a foreign key */
};
int colonne_fk_analyser(const ii* colonne, ii* cle_primaire, std::vector<fk_dependant>* dependants, int32_t* garder);

/* ---- list palettes ----------------------------------------------------------------------- */

int liste_rangee_classe(palette_bloc* b, intptr_t* message);
void symboles_deposer(palette_bloc* b, const point* pt, intptr_t glisse);
void tables_deposer(palette_bloc* b, const point* pt, intptr_t glisse);
void super_tables_deposer(palette_bloc* b, const point* pt, intptr_t glisse);
/* Action Categories: each selected category becomes an action of the table under the point. */
void categories_action_deposer(palette_bloc* b, const point* pt, intptr_t glisse);
/* A new action of `table` from an action category (its name unless `nom`),
** numbered after the table's actions; with `sauter`, none when the table
** already has an action of that name (answers 0); with `unique`, alias and
** coded name stay null when another action of the table has them. */
int action_creer_depuis_categorie(ii* action, const char* nom, const ii* categorie, const ii* table, int sauter,
                                  int unique);
int tables_palette_proc(::fenetre w, fen_evt* e);
int super_tables_palette_proc(::fenetre w, fen_evt* e);
int palette_db_proc(::fenetre w, fen_evt* e);
int palette_sv_proc(::fenetre w, fen_evt* e);
/* The Tables row of a table: "name", "shown (name)", with " [n]" unless shown once. */
std::string table_rangee_texte(fen_repres* f, const ii* table);
int super_tables_colonnes(palette_bloc* b, fen_evt* e);
/* The two cells of a Super-Tables row: the super-table, its sub-table in the diagram's model. */
void super_table_rangee_texte(fen_repres* f, const ii* super_table, std::string* nom, std::string* sous_nom);
/* The trigger of the diagrams' naming mode (s_caract_montre). */
void tables_liste_maj(trig_appel* t);
int item_par_numero_trouver(const ii* modele, ii* item, uint32_t numero);
/* A symbol's name appended to a column-action text. */
std::string symbole_texte_ajouter(const std::string& texte, const std::string& nom);
/* Makes the relational handler the application hook (each start: a run's end resets the hook). */
void relationnel_hook_installer();
/* Plugs the relational behaviour into the palette rows (at the palettes' creation). */
void palettes_relationnelles_brancher(palette_description* table);
