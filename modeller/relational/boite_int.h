/*
** modeller/relational/boite_int.h  --  private to the table box files of modeller/relational
*/
#pragma once

#include "modeller/relational/boite.h"
#include "modeller/relational/edition_int.h"
#include "modeller/relational/presentation/presentation.h"
#include "repository/api/ii_membres.h"

#include <memory>
#include <string>
#include <vector>

namespace bx {

inline contexte_module* ctx() { return qor_ctx(); }

/* What the formatters read of a window, for one box: its display elements
** (the window's, kept between boxes while its slots stay the same), a digest
** of them for the kept layouts, its settings, and the box's number among
** its table's boxes. */
struct fenetre_format {
    format_fenetre fen{};
    uint64_t empreinte_elements = 0;
};
void fenetre_format_remplir(fen_repres* f, const ii* boite, fenetre_format* x);
/* The window's display settings as the presentation options read them. */
presentation_options options_lire(const fen_repres* f);
/* The window's presentation without loading it (null when none is loaded). */
presentation* presentation_de(const fen_repres* f);

/* The graphic occurrence and `surf` of a box (false when either is missing). */
bool graphique_lire(bd_base* base, const ii* boite, ii* graphique, rect* surf);
void rect_ecrire(bd_base* base, const ii* graphique, const rect& r);
/* The table of a box (false when none). */
bool table_de(bd_base* base, const ii* boite, ii* table);

/* A box's kept layout is dropped: its data changed. */
void disposition_oublier(db_objet boite);
/* Every kept layout is laid out again (`toutes`: and forgotten, as at the end of a run). */
void dispositions_oublier(bool toutes);
/* True while no box's layout is kept. */
bool dispositions_vides();
/* Boxes noted for re-measuring and repainting when the transaction ends. */
void boite_noter(bd_base* base, const ii* boite);
/* Every box of the table whose window the change concerns. */
void table_boites_noter(bd_base* base, const ii* table);
/* Re-measures and repaints one noted box or diagram (installed as the end-of-transaction refresh). */
void rafraichir(bd_base* base, const ii* occ);

/* The box's triggers, registered once per run. */
void boites_triggers_enregistrer();
void boites_triggers_oter();
/* Codes 14, 103, 104 and 105 of the table: its boxes in a diagram. */
int table_boites_message(const ii* table, intptr_t* message);
/* Numbers the table's boxes of one diagram 1 to n. */
void doubles_numeroter(bd_base* base, const ii* table, const ii* diagramme);

/* The window's SuperView table list, built on first use; null when its schema is no SuperView. */
const std::vector<superview_ligne>* fen_superview_tables(const fen_repres* f);
void superview_liste_liberer(const fen_repres* f);
/* Keeps the windows' lists in line with master flags, connectivities and relations; once per run. */
void superview_triggers_enregistrer();

/* The members of a collection or list attribute of one occurrence, in order. */
inline std::vector<ii> liste(bd_base* base, const ii* occ, const meta_attr* a) { return ii_membres(base, occ, a); }

}  // namespace bx
