/*
** modeller/options/options_int.h  --  private to modeller/options: option rows and page blocks
**
** An option row binds one dialog item, one preference and one attribute;
** the tables of the Display, Labels and Connectivities, Misc., Notation and
** Symbols rows are the one place where those bindings are written.  A page
** block keeps the values as the repository gave them (null flag included),
** one slot a row, so that applying an untouched page writes back exactly
** what was there.
*/
#pragma once

#include "modeller/options/options.h"

#include "platform/base/gui/fen.h"
#include "platform/base/gui/port.h"

#include <cstddef>
#include <cstdint>
#include <string>

struct meta_attr;

/* One row: preference (0 none), dialog item, default, slot index in the
** page block, the attribute's component and name (null: no attribute), and
** whether the value is a check box (saved as a boolean). */
struct option_ligne {
    uint32_t pref;
    uint32_t item;
    uint32_t defaut;
    uint32_t slot;
    const char* comp;
    const char* attr;
    uint8_t booleen;
};

struct option_table {
    const option_ligne* lignes;
    size_t nb;
    uint32_t decalage;          /* slot of the table's first row in the block */
};

enum : uint32_t {
    OPT_NB_SLOTS = 32,
    OPT_SLOT_LIBELLES = 23,     /* the Labels and Connectivities slots follow the Display ones */
    OPT_SLOT_DOSSIER = 4,       /* Misc.: the default directory (its text is in `dossier`) */
    OPT_SLOT_SYMBOLES = 8,      /* Notation: the first symbol slot */
};

/* A page's values: the Display, Misc. or Notation block. */
constexpr int OPT_NB_SYMBOLES = 7;

struct options_bloc {
    fen_repres* f = nullptr;
    bool construit = false;
    bd_valeur slots[OPT_NB_SLOTS]{};
    uint32_t notation_choisie = 0;          /* a standard notation was chosen in the popup */
    int32_t symboles[OPT_NB_SYMBOLES]{};    /* the symbols again, as the Symbols dialog edits them */
    std::string dossier;                    /* Misc.: the default directory */
};

extern const option_table TABLE_AFFICHAGE, TABLE_LIBELLES, TABLE_DIVERS, TABLE_NOTATION, TABLE_SYMBOLES;

namespace opt {
contexte_module* ctx();
std::string liste(uint32_t liste, uint32_t index);
std::string chaine(uint32_t id);
/* The row's attribute, null when it has none. */
const meta_attr* attribut(const option_ligne& l);
/* The occurrence that holds the row's attribute: the diagram or the representation. */
const ii* occurrence(fen_repres* f, const option_ligne& l);
/* A slot's value as a word (0 when null), and setting it (not null, of the row's type). */
uint32_t mot(const bd_valeur& v);
void poser(bd_valeur* v, const meta_attr* a, uint32_t x);
/* Reads each row's attribute into its slot. */
void lire(options_bloc* b, const option_table& t);
/* Writes each row's attribute from its slot (rows without attributes, or
** whose slot was never read nor set, are skipped). */
void ecrire(options_bloc* b, const option_table& t);
/* Each row's slot into its preference (booleans as type 2, others as 3). */
void sauver(const options_bloc* b, const option_table& t);
/* Each row's preference into its slot; one never saved keeps the slot. */
void charger(options_bloc* b, const option_table& t);
/* The row of a dialog item in a table, null when none. */
const option_ligne* ligne_item(const option_table& t, uint32_t item);
/* Enables the sheet's Apply button from one of its pages. */
void appliquer_permettre(fenetre page);
/* A page was created: the first one disables Apply until something changes. */
void page_creee(fenetre page);
}  // namespace opt

/* One row of the sheet's page table: the page's dialog and handlers, the
** representation, and the page's values built on first use. */
struct options_page_rec {
    int32_t dialogue = 0;
    fen_proc proc = nullptr;
    int (*appliquer)(options_page_rec* p) = nullptr;
    void (*liberer)(options_page_rec* p) = nullptr;
    int (*sauver)(options_page_rec* p) = nullptr;
    int (*charger)(options_page_rec* p, fenetre page) = nullptr;
    fen_repres* f = nullptr;
    options_bloc bloc;
    options_feuille_bloc feuille{};
    bool feuille_construite = false;
    pixmap_h apercus[7] = {};       /* Sheet: the page-number previews, loaded on first use */
    point grille_valide{};          /* Sheet: the last valid grid pair typed */
    void* fontes = nullptr;         /* Fonts and Prefixes: their rows (options_fontes.cpp) */
};

/* What the sheet's descriptor carries for its transaction procedures. */
struct options_feuille_etat {
    bd_base* base = nullptr;
    bool apply_pose = false;
};

/* The row of the page dialog `dialogue` in the sheet that shows `page`. */
options_page_rec* options_page_de(fenetre page, int32_t dialogue);

/* ---- pages (one file each) ---- */

struct options_page_rec;

void options_affichage_bloc(options_bloc* b, fen_repres* f);
void options_divers_bloc(options_bloc* b, fen_repres* f);
void options_notation_bloc(options_bloc* b, fen_repres* f);
int options_affichage_appliquer(options_page_rec* p);
int options_affichage_sauver(options_page_rec* p);
int options_affichage_charger(options_page_rec* p, fenetre page);
int options_divers_appliquer(options_page_rec* p);
int options_divers_sauver(options_page_rec* p);
int options_divers_charger(options_page_rec* p, fenetre page);
int options_notation_appliquer(options_page_rec* p);
int options_notation_sauver(options_page_rec* p);
int options_notation_charger(options_page_rec* p, fenetre page);
/* The Display page's Default button on a block. */
void options_affichage_defauts(options_bloc* b);
/* Dialog 21003 on a copy of the nine values; 1 after OK. */
int options_libelles_dlg(fenetre parent, uint32_t valeurs[9]);
/* Dialog 21004 on a copy of the seven symbols; 1 after OK. */
int options_symboles_dlg(fenetre parent, int32_t symboles[7]);
int options_affichage_proc(fenetre page, fen_evt* e);
int options_divers_proc(fenetre page, fen_evt* e);
int options_notation_proc(fenetre page, fen_evt* e);
int options_feuille_proc(fenetre page, fen_evt* e);
int options_fontes_appliquer(options_page_rec* p);
void options_fontes_liberer(options_page_rec* p);
int options_fontes_sauver(options_page_rec* p);
int options_fontes_charger(options_page_rec* p, fenetre page);
int options_prefixes_sauver(options_page_rec* p);
int options_prefixes_charger(options_page_rec* p, fenetre page);
/* A font or prefix preference (37-40, 10000-10024, 10100-10185) applied to a new diagram; 0 refused. */
int options_fontes_rappel(uint32_t numero, bd_base* base, const ii* repres, const ii* diagramme, const char* texte);
void options_feuille_liberer(options_page_rec* p);
int options_fontes_proc(fenetre page, fen_evt* e);
int options_prefixes_proc(fenetre page, fen_evt* e);
