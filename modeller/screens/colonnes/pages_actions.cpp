/*
** modeller/screens/colonnes/pages_actions.cpp  --  symbol names pasted into a column-action specification
**
** A specification refers to the schema's symbols by name; the pages let the
** user choose them instead of typing them.  The symbols are those of the
** schema of the diagram the user works in, else of the occurrence's own.
**
** Interface (colonnes.h):  p172specs_exec, p178spec_coln_exec
*/
#include "modeller/screens/colonnes/colonnes_int.h"

#include "modeller/diagram/diagramme.h"
#include "modeller/screens/pages_dico/pages_dico.h"

#include "platform/base/gui/fen.h"

using namespace colp;

namespace {

bool schema_de_page(fenetre f, ii* schema)
{
    bd_base* b = ecran_db_get(f);
    ii courant{};
    /* The current diagram may belong to another open model: only a schema of this page's one will do. */
    if (schema_courant_get(&courant) && !ii_est_nul(&courant) && bd_pii_existe(b, &courant) &&
        ii_to_pmcomp(b, courant.objet) == C("repres_velq")) {
        *schema = courant;
        return true;
    }
    ii occ{};
    if (!principale(f, &occ)) return false;
    return suivre_unifie(b, occ, A("colonne", "le_repres_velq"), schema);
}

int symboles_page(fenetre f, fen_evt* e, int32_t bouton, int32_t texte_item)
{
    if (e->w[0] == EV_ITEM && int32_t(e->w[1]) == bouton) {
        ii schema{};
        if (schema_de_page(f, &schema)) symboles_coller(f, ecran_db_get(f), &schema, texte_item);
        return 1;
    }
    return ecran_page_exec(f, e);
}

}  // namespace

int p172specs_exec(fenetre f, fen_evt* e) { return symboles_page(f, e, 6, 5); }

int p178spec_coln_exec(fenetre f, fen_evt* e) { return symboles_page(f, e, 4, 3); }
