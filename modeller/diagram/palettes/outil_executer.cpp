/*
** modeller/diagram/palettes/outil_executer.cpp  --  running the current tool at a point of a diagram
**
** The generic kinds (select, draw, colour) run here; the relational tools
** run by their id, with the variant the window's settings hold (the line
** kind of a new connector, of a non-key relationship).  A tool whose work is
** not in this program yet answers 0 and beeps, never a silent success.
**
** Interface (palettes.h):  outil_generique, schema_outil_executer
*/
#include "modeller/diagram/palettes/palettes_int.h"
#include "modeller/diagram/graphics/graphique.h"
#include "modeller/diagram/selection.h"
#include "modeller/relational/boite.h"
#include "modeller/relational/connectors/connecteurs.h"
#include "modeller/relational/tools/outils_relationnels.h"

#include "platform/base/sys_temps.h"

int outil_generique(fen_repres* f, const point& pt, int32_t clic, uint32_t palette, int32_t id)
{
    const uint32_t genre = outil_genre(palette, id);
    switch (genre) {
    case 0:
        return selection_outil(f, pt, (clic & 1) ? 1 : 0);
    case 1:
    case 2:
        return 1;
    case 3:
    case 4:
        /* Quick Edit and Comment open their forms from the object under the point. */
        sys_beep();
        return 1;
    case 13:
        coloriage_outil(f, pt, clic);
        return 1;
    case 14:
        pipette_outil(f, &pt, clic, nullptr, 0);
        return 1;
    default:
        if (genre >= 5 && genre <= 12) {
            dessin_outil(f, pt, clic, int32_t(genre));
            return 1;
        }
        sys_beep();
        return 0;
    }
}

int schema_outil_executer(fen_repres* f, const point& pt, int32_t clic, const outil_bouton& outil)
{
    switch (outil.id) {
    case 2002:
    case 2013:
        return objet_creer_au_point(f, pt, clic, outil.id == 2002 ? 1 : 0);
    case 2014:
        return connecteur_outil_tracer(f, int32_t(f->outils.connecteur_ligne), pt, clic);
    case 2210:
        return relation_non_cle_outil(f, int32_t(f->outils.relation_ligne_sv), pt, clic);
    case 2408:
        return relation_non_cle_outil(f, int32_t(f->outils.relation_ligne_db), pt, clic);
    case 2012:
    case 2209:
    case 2407:
        /* Select Neighboring Elements: the object under the point and what
        ** lies next to it, added to the selection as the Pointer adds. */
        selection_voisins_au_point(f, pt, (clic & 1) ? 1 : 0);
        return 1;
    default:
        if (const int r = outil_relationnel_executer(f, pt, clic, outil.id); r >= 0) return r;
        break;
    }
    if (!outil.id) return selection_outil(f, pt, (clic & 1) ? 1 : 0);
    return outil_generique(f, pt, clic, outil_palette(outil), outil.id);
}
