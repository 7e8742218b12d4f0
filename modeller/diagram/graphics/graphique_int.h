/*
** modeller/diagram/graphics/graphique_int.h  --  private to modeller/diagram/graphics: shared small helpers
*/
#pragma once

#include "modeller/diagram/diagram_int.h"
#include "modeller/diagram/graphics/graphique.h"

#include "platform/base/val_types.h"

#include <climits>
#include <cstring>
#include <vector>

/* Each module's triggers forgotten at the end of a run. */
void rep_graphique_oublier();
void dessins_oublier();

namespace gr {

/* An attribute of rep_graphique. */
const meta_attr* a(const char* nom);
couleur lire_couleur(bd_base* base, const ii* occ, const meta_attr* at, bool* nul);
/* A "used" switch: on when null. */
int32_t lire_actif(bd_base* base, const ii* occ, const meta_attr* at);
uint32_t type_role(bd_base* base, const ii* objet);
/* What objects may draw around their rectangle: 54 units at the window's zoom. */
inline int32_t halo(const fen_repres* f)
{
    const int64_t n = f->zoom.x > 0 ? f->zoom.x : 1, d = f->zoom.y > 0 ? f->zoom.y : 1;
    return int32_t(54 * n / d);
}
bool import_en_cours();
/* The window record of an object's diagram, not held and never created; null when none. */
fen_repres* fen_de(bd_base* base, const ii* objet);
/* Program 4: est_select of every object not hidden set to `oui`. */
void tous_selectionner(fen_repres* f, bool oui);
/* Message 4 to a shown object, on the window's port, outside a paint. */
void marques_basculer(fen_repres* f, const ii* objet);
/* The diagram's objects in drawing order (reverse when asked). */
std::vector<ii> objets_ordonnes(fen_repres* f, bool arriere);
/* The hit-test record at a point, filled for an object by message5_objet. */
msg_test_point message5(fen_repres* f, const point& pt);
msg_test_poignee message7(fen_repres* f, const point& pt);
/* The objects whose rectangle, as last committed, meets `zone`, in drawing
** order (top-most first when `arriere`); false when a transaction has
** changed something and the caller must scan (index_spatial.cpp). */
bool objets_dans_zone(fen_repres* f, const rect& zone, bool arriere, std::vector<ii>* sortie,
                      std::vector<rect>* rects = nullptr);
/* The same, or every object when the grid cannot answer: a superset to test. */
std::vector<ii> objets_pres(fen_repres* f, const rect& zone, bool arriere);
/* Every window's grid is stale: a graphic object changed. */
void index_perimer();
uint64_t index_epoque();
void index_traps_poser();
void index_traps_oter();

}  // namespace gr
