/*
** repository/api/bd_trig_valeurs.cpp  --  the value condition of a trigger
**
** A trigger registered with a value list fires only for the occurrences
** that reach the value through its links: a short path (one or two links)
** followed from the occurrence, a link to many giving every target and an
** empty link a null one, the way a query's outer joins would.
**
** Interface (bd_log_int.h):  bd_trig_valeurs_ok
** Calls:  bd_trig (the record), repository/store (slots, enumerators), the binding
*/
#include "repository/api/bd.h"
#include "repository/api/bd_log_int.h"
#include "repository/store/db_modele.h"
#include "repository/store/meta_lier.h"

#include "platform/base/mm.h"

#include <cstring>
#include <vector>

namespace {

constexpr uint16_t SEQ_MAX_1 = 0x20;

/* The targets of a link from each object; an object without one gives 0. */
std::vector<db_objet> suivre(bd_base* base, const std::vector<db_objet>& depart, const meta_attr* a)
{
    db_contexte* ctx = base->bd;
    const meta_lien* l = base->lien;
    db_objet slot = a && a->idb_slot < l->nb_slots ? l->slots[a->idb_slot] : 0;
    std::vector<db_objet> r;
    for (db_objet o : depart) {
        size_t avant = r.size();
        if (o && slot && db_est_objet(ctx, o)) {
            if (a->sequence & SEQ_MAX_1) {
                db_objet cible = 0;
                if (db_slot_get(ctx, slot, o, &cible) && cible) r.push_back(cible);
            } else {
                db_objet cellule = 0;
                db_objet e = db_slot_venum_debut(ctx, slot, o, &cellule);
                while (db_enum_suivant(ctx, e)) r.push_back(cellule);
                db_enum_fin(ctx, e);
            }
        }
        if (r.size() == avant) r.push_back(0);
    }
    return r;
}

} // namespace

bool bd_trig_valeurs_ok(bd_base* base, hmem trigger, const ii* occ)
{
    bd_trig_contenu c;
    bd_trig_lire(base->ctx, trigger, &c);
    if (c.valeurs.size() < 2) return true;
    bd_valeur attendu;
    if (c.copie) attendu = c.valeur_copiee;
    else std::memcpy(&attendu, c.valeurs.back(), sizeof attendu);
    std::vector<db_objet> courants{occ->objet};
    for (size_t i = 0; i + 1 < c.valeurs.size(); ++i)
        courants = suivre(base, courants, static_cast<const meta_attr*>(c.valeurs[i]));
    db_objet voulu = 0;
    if (!(attendu.flags & BD_VAL_NUL)) std::memcpy(&voulu, bd_val(&attendu), sizeof voulu);
    for (db_objet o : courants)
        if (o == voulu) return true;
    return false;
}
