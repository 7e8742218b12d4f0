/*
** modeller/diagram/diagram_int.h  --  private to modeller/diagram: resource numbers and small helpers
**
** Texts of the diagram windows (modeller/resources/diagram_*.qrs), meta-model
** lookups that must succeed, and value reads and writes of the few shapes
** the view state is made of (points, rectangles, booleans, whole numbers).
*/
#pragma once

#include "modeller/diagram/diagramme.h"
#include "modeller/shell/textes_meta.h"

#include "repository/api/bd.h"

#include <cstdint>
#include <string>

/* String lists, string-table entries, dialogs, menus and bitmaps. */
enum : uint32_t {
    LISTE_FEUILLE_MAX = 9005,       /* 0 maximal sheet width, 1 height */
    LISTE_ERREURS_FEN = 9010,       /* 0 "There are too many opened windows." */
    LISTE_ERREURS_SUPERVIEW = 20104, /* 0 an anchor table is no source of derivation */
    LISTE_TITRES = 9300,            /* title formats */
    LISTE_ELEMENTS_1 = 21008,       /* group-one display elements: name, number */
    LISTE_ELEMENTS_2 = 21009,       /* group-two display elements: six strings each */
    LISTE_PALETTES = 21099,         /* "name;index" of the palettes */
    LISTE_NOMS_DEFAUT_DG = 8650,
    LISTE_PRODUIT_DG = 21002,
    CHAINE_VERROU = 501,            /* the lock mark "r" */
    CHAINE_MODIFICATIONS = 9009,    /* the save question when a model closes */
    CHAINE_STANDARD = 44,           /* "Standard": the main toolbar's row */
    CHAINE_ANNULER = 53,            /* the Undo item's own text */
    CHAINE_CACHE = 5222,            /* "The concept was hidden." */
    DLG_BARRES_OUTILS = 9200,
    BITMAP_BARRE = 9030,
};

/* The Window menu's group (its popup in menu 1000). */
constexpr int32_t GROUPE_FENETRES = 0x0B00;

/* Error codes. */
enum : int32_t { ERR_FEN_CONCEPT = 6401 };

/* The transaction names of the view state (list 9300 holds none: the
** command's own text names a command's step; these name the view's). */
namespace dg {

contexte_module* ctx();
using shell::attr;
using shell::attr_si;
using shell::chaine;
using shell::comp;
using shell::comp_si;
using shell::liste;
/* The diagram's attribute of that name. */
const meta_attr* ad(const char* nom);

/* Reads of a value: false when null (the output left as it was). */
bool lire_point(bd_base* base, const ii* occ, const meta_attr* a, point* p);
bool lire_rect(bd_base* base, const ii* occ, const meta_attr* a, rect* r);
bool lire_entier(bd_base* base, const ii* occ, const meta_attr* a, uint32_t* n);
/* A boolean, with the value a null takes. */
bool lire_bool(bd_base* base, const ii* occ, const meta_attr* a, bool si_nul);
bool lire_lien(bd_base* base, const ii* occ, const meta_attr* a, ii* sortie);
void ecrire_point(bd_base* base, const ii* occ, const meta_attr* a, const point& p);
void ecrire_rect(bd_base* base, const ii* occ, const meta_attr* a, const rect& r);
void ecrire_entier(bd_base* base, const ii* occ, const meta_attr* a, uint32_t n);
void ecrire_nul(bd_base* base, const ii* occ, const meta_attr* a);
/* Value records of those shapes (a drawing rectangle is {x0 left, y0 bottom, x1 right, y1 top}). */
point point_de(const bd_valeur& v);
rect rect_de(const bd_valeur& v);
/* An identifier of the current database naming `objet`. */
ii ii_de(db_objet objet);
/* Whether `objet` has a level of the concept of that name: a link a model
** file stores may name an object of another kind than the one it is for. */
inline bool a_niveau(bd_base* base, const ii* objet, const char* nom_concept)
{
    const meta_comp* c = comp_si(nom_concept);
    ii niveau{};
    return objet && !ii_est_nul(objet) && c && bdut_get_ii_hier2(base, objet, c, &niveau);
}
/* The engine object of an identifier's diagram-level occurrence. */
inline bool meme(const ii& a, const ii& b) { return !ii_est_nul(&a) && !ii_est_nul(&b) && a.objet == b.objet; }

/* A logged transaction run under an error frame: a caught code goes to
** process_db_error and is raised again when it was not handled.  Answers
** true when the work committed. */
template <class F>
bool transaction(bd_base* base, const char* nom, F travail);
bool transaction_fn(bd_base* base, const char* nom, void (*travail)(void*), void* donnees);

/* Ceiling of a positive fraction. */
inline int64_t plafond(int64_t n, int64_t d) { return d <= 0 ? n : (n + d - 1) / d; }

/* The application descriptor's window-creation switch forced on for a call. */
extern int creation_forcee;

/* Closes the reference ports opened during the transaction (its validation). */
void ports_reference_fermer();
/* Keeps a trigger the diagram windows registered, and removes them all. */
void trig_noter(hmem trigger);

}  // namespace dg

template <class F>
bool dg::transaction(bd_base* base, const char* nom, F travail)
{
    return transaction_fn(base, nom, [](void* d) { (*static_cast<F*>(d))(); }, &travail);
}
