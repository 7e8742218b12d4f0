/*
** modeller/relational/connectors/connecteurs_int.h  --  private to this folder: lookups and small reads
**
** Every lookup goes through the diagram folder's helpers (a missing concept
** or attribute raises 256 naming it), and every write of a value that may
** equal the stored one goes through the behaviour's writes, which log
** nothing for an equal value: a trigger that wrote an equal value would run
** again pass after pass.
*/
#pragma once

#include "modeller/relational/connectors/connecteurs.h"

#include "modeller/behaviour/comportement.h"
#include "modeller/diagram/diagram_int.h"

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

/* Concept numbers of the symbols and lines (`type_role`, CHOIX links). */
enum : uint32_t {
    TYPE_DIRECTION = 21100, TYPE_CHOIX = 20200, TYPE_RG_CHOIX = 21800, TYPE_RG_TABLE = 22200,
    TYPE_RG_CONNECTEUR = 22000, TYPE_RG_LIGN_CHOIX = 23700, TYPE_RG_CONN = 22800, TYPE_RG_LIBELLE = 22400,
};

/* String lists and string-table entries of this folder (connecteurs_listes.qrs). */
enum : uint32_t {
    LISTE_PREFIXE_CONNECTEURS = 21004, LISTE_NOTATIONS = 21505, CHAINE_NOTATION_DEFAUT = 21506,
    LISTE_DEFAUTS_CHOIX = 21016, LISTE_DEFAUTS_SPEC = 21017,
};

namespace cn {

/* Looked up by name once a run for each call site's literals: the paint and the hit test ask
** for the same few attributes thousands of times. */
const meta_comp* c(const char* nom);
const meta_attr* a(const char* comp, const char* nom);
bd_base* base();

/* The text of an attribute ("" for null); `nul` tells which. */
std::string texte(bd_base* base, const ii* occ, const meta_attr* a, bool* nul = nullptr);
/* Writes a text (null pointer: null) unless equal to the stored one. */
void texte_ecrire(bd_base* base, const ii* occ, const meta_attr* a, const char* texte);
bool vrai(bd_base* base, const ii* occ, const meta_attr* a);
uint32_t entier(bd_base* base, const ii* occ, const meta_attr* a, bool* nul = nullptr);
bool lien(bd_base* base, const ii* occ, const meta_attr* a, ii* sortie);
/* The members of a collection or link to many. */
std::vector<ii> membres(bd_base* base, const ii* occ, const meta_attr* a);
bool existe(bd_base* base, const ii* occ);
inline bool meme(const ii& x, const ii& y) { return dg::meme(x, y); }
uint32_t numero_concept(bd_base* base, const ii* occ);

/* The two directions of a connector, the one with `extremite` 0 first
** (null identifiers when missing). */
void directions_lire(bd_base* base, const ii* connecteur, ii* d1, ii* d2);
/* The graphic occurrence of an "rg_" occurrence, its diagram, its rectangle. */
bool graphique(bd_base* base, const ii* rg, ii* g);
bool diagramme_de(bd_base* base, const ii* rg, ii* diagramme);
bool surf_lire(bd_base* base, const ii* g, rect* r);
void surf_ecrire(bd_base* base, const ii* g, const rect& r);
/* Repaints a graphic occurrence's rectangle, widened by `marge` on every
** side (the end marks of a line stand outside it), in its window if shown. */
void repeindre(bd_base* base, const ii* g, int32_t marge = 0);
/* Shows an occurrence through its graphic representations (`lien`): it
** becomes the only selected object, unhidden, of its window, brought
** forward or opened and scrolled onto it.  Those in f's diagram are
** preferred; several to choose from open Graphic Concept Search, listed
** under the occurrence's `nom`.  0 when nothing was shown. */
int occ_montrer(bd_base* base, const ii* occ, const meta_attr* nom, const meta_attr* lien, const fen_repres* f);
/* The window record of a diagram, not held and never created (null when none). */
fen_repres* fen_de_diagramme(bd_base* base, const ii* diagramme);
/* A graphic occurrence for `rg` in the diagram, not selected. */
void graphique_creer(bd_base* base, const ii* representation, const ii* diagramme, const ii* rg, uint32_t type_role,
                     const rect& surf, ii* g);
/* The table box (`rg_table`) of a table in a diagram nearest to `pt`, or
** the first; created on a default rectangle when the table has none there. */
bool boite_trouver(bd_base* base, const ii* table, const ii* diagramme, const point* pt, ii* boite, bool creer);
/* The centre of a rectangle. */
inline point centre(const rect& r)
{
    return point{int32_t((int64_t(r.x1) + r.x2) / 2), int32_t((int64_t(r.y1) + r.y2) / 2)};
}
/* The square of the distance from a to b: points a file stores lie anywhere
** in the plane, and the square of a distance across it needs more than 64 bits. */
inline __int128 distance2(const point& a, const point& b)
{
    const int64_t dx = int64_t(a.x) - b.x, dy = int64_t(a.y) - b.y;
    return __int128(dx) * dx + __int128(dy) * dy;
}
/* A rectangle of w x h about `c`, as a text is centred on its place; cut at
** the plane's edge, where a stored rectangle or point may lie. */
inline rect centre_sur(const point& c, int64_t w, int64_t h)
{
    return rect{borne32(c.x - w / 2), borne32(c.y - h / 2), borne32(c.x - w / 2 + w), borne32(c.y - h / 2 + h)};
}
/* Points of an HPOINT attribute (empty when null). */
std::vector<point> points(bd_base* base, const ii* occ, const meta_attr* a);
void points_poser(bd_base* base, const ii* occ, const meta_attr* a, const std::vector<point>& pts);
/* The polyline as drawn: the spline of a curved line (style 2). */
std::vector<point> points_traces(const std::vector<point>& pts, uint32_t style);
/* The outline a line stops at on a symbol: 1 a table box, 4 a choice's diamond, 5 a specialization's triangle. */
int forme_du_symbole(bd_base* base, const ii* symbole);

/* A line drawn with the mouse from `depart`, one click at a time: `suivre`
** answers each click (index 0 the start) with 2 (abandon), 3 (a bend, or
** the start) or 4 (the line ends there).  Empty when abandoned. */
using trace_suivre = int (*)(point* pt, int i, void* donnees);
std::vector<point> ligne_tracer(fen_repres* f, const point& depart, trace_suivre suivre, void* donnees);
/* Unselects every graphic object of the diagram (in the caller's transaction). */
void selection_vider(bd_base* base, const ii* diagramme);

}  // namespace cn

/* Code 89 of a connector: the current database and, for the NewEra
** relationship screens, the row order by parent table (`descripteur` an
** occ_liste_descripteur*). */
struct meta_table;
void connecteur_liste_trier(const meta_table* t, intptr_t descripteur);
/* Code 84 of a direction (`message` a lien_message*): the choice screen's
** list keeps the directions that no choice holds on either side. */
void direction_liste_filtrer(intptr_t message);

/* Whether the branch line was made in this transaction: its defaults lay out all its texts at once. */
bool branche_nouvelle(bd_base* base, const ii* branche);

/* Trigger registration for this folder's triggers (forgotten with the behaviour's). */
void connecteurs_triggers_branches();
void connecteurs_triggers_boites();
/* The two triggers that keep windows in line with their diagram's notation. */
void notation_triggers_enregistrer();
