/*
** repository/api/bd_attr_valeur.cpp  --  the values of dynamic attributes: INFO objects tied to their occurrence
**
** The engine adds a slot to a class only at its root level, with no
** transaction open, and dynamic attributes come and go inside
** transactions.  So a value is an INFO object of its type's class, holding
** the attribute's number and the value, tied by a link to exactly one to
** the occurrence level that carries it; the occurrence reaches its INFO
** objects through `les_info`, which every concept class inherits from VQ.
** An occurrence carries a handful at most, so a read walks them.
**
** Interface (meta_lier.h):  bd_info_class_creer
** Interface (bd_attr_int.h):  bd_attr_dyn_lire, bd_attr_dyn_ecrire, bd_attr_dyn_info
** Calls:  repository/store (classes, relations, slots, objects)
*/
#include "repository/api/bd_attr_int.h"
#include "repository/api/bd_occ_int.h"

#include <string>

namespace {

constexpr uint32_t ILLIMITE = 0xFFFFFFFF;

uint32_t tag_info(uint32_t i) { return (uint32_t('B') << 24) | (uint32_t('D') << 16) | (uint32_t('I') << 8) | (i & 0xFF); }

/* The INFO object of attribute `a` on the occurrence level, or 0. */
db_objet info_de(bd_base* base, db_contexte* ctx, db_objet porteur, const meta_attr* a)
{
    const meta_lien* l = lien_de(base);
    uint32_t i = a->pmtype ? a->pmtype->define - 1u : ~0u;
    if (!l || !l->sl_les_info || i >= uint32_t(META_NB_TYPES) || !l->info[i]) return 0;
    db_objet element = 0, trouve = 0;
    db_objet en = db_slot_venum_debut(ctx, l->sl_les_info, porteur, &element);
    while (!trouve && db_enum_suivant(ctx, en)) {
        uint32_t numero = 0;
        if (bd_obj_vivant(ctx, element) && db_obj_get_classe(ctx, element) == l->info[i] &&
            db_slot_get(ctx, l->sl_info_numero, element, &numero) && numero == a->numero)
            trouve = element;
    }
    db_enum_fin(ctx, en);
    return trouve;
}

} // namespace

void bd_info_class_creer(db_contexte* bd, meta_lien* lien)
{
    db_objet udint = lien->atomes[DEF_UDINT - 1];
    if (!udint) return;
    lien->cl_info = db_class_creer(bd, lien->c_vq, tag4("BDIN"), "INFO", lien->vq, 0, 0, 1);
    db_objet rel = db_obj_nomme_creer(bd, "info-(xxx)");
    /* Exactly one carrier: the value goes with its occurrence. */
    db_objet b_info = db_link_creer(bd, rel, lien->cl_info, 1, 1, 1);
    db_objet b_vq = db_link_creer(bd, rel, lien->vq, 0, 0, ILLIMITE);
    lien->sl_les_info = db_slot_link_creer(bd, lien->vq, "les_info", DB_FIN, b_vq);
    lien->sl_info_porteur = db_slot_link_creer(bd, lien->cl_info, "le_porteur", DB_FIN, b_info);
    lien->sl_info_numero = db_slot_base_creer(bd, lien->cl_info, "numero", DB_FIN, 0, udint);
    for (uint32_t i = 0; i < uint32_t(META_NB_TYPES); ++i) {
        const meta_type* t = lien->types[i];
        if (!t || !lien->atomes[i]) continue;
        std::string nom = std::string("info_") + (t->nom ? t->nom : "");
        lien->info[i] = db_class_creer(bd, lien->c_vq, tag_info(i), nom.c_str(), lien->cl_info, 0, 0, 1);
        lien->info_valeur[i] = db_slot_base_creer(bd, lien->info[i], "valeur", DB_FIN, 0, lien->atomes[i]);
    }
}

bool bd_attr_dyn_lire(bd_base* base, db_contexte* ctx, db_objet porteur, const meta_attr* a, void* octets)
{
    if (a->flags & ATTR_NON_TRANSACTIONNE) return bd_attr_sur_place_lire(base, porteur, a, octets);
    db_objet info = info_de(base, ctx, porteur, a);
    return info && db_slot_get(ctx, lien_de(base)->info_valeur[a->pmtype->define - 1], info, octets) != 0;
}

db_objet bd_attr_dyn_info(bd_base* base, db_contexte* ctx, db_objet porteur, const meta_attr* a)
{
    /* A value kept in place is no change of any level. */
    if (a->flags & ATTR_NON_TRANSACTIONNE) return 0;
    return bd_obj_vivant(ctx, porteur) ? info_de(base, ctx, porteur, a) : 0;
}

uint32_t bd_attr_dyn_ecrire(bd_base* base, db_objet porteur, const meta_attr* a, const void* octets)
{
    if (a->flags & ATTR_NON_TRANSACTIONNE) return bd_attr_sur_place_ecrire(base, porteur, a, octets);
    db_contexte* ctx = base->bd;
    const meta_lien* l = lien_de(base);
    db_objet info = info_de(base, ctx, porteur, a);
    /* Every change takes a new INFO object: unlinking the old one and linking
    ** the new one change the occurrence itself, which the log then shows,
    ** and the level's change is told by the object it sees. */
    if (info) db_obj_release(ctx, info);
    if (!octets) return info ? 1 : 0;
    uint32_t i = a->pmtype->define - 1u;
    info = db_new(ctx, l->info[i]);
    uint32_t numero = a->numero;
    db_slot_put(ctx, l->sl_info_numero, info, &numero);
    db_slot_put(ctx, l->info_valeur[i], info, octets);
    db_slot_put(ctx, l->sl_info_porteur, info, &porteur);
    /* Remembered, so that freeing the attribute finds every value it has. */
    bd_occ_etat_de(base)->porteurs[a].insert(porteur);
    return 1;
}
