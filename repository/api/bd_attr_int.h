/*
** repository/api/bd_attr_int.h  --  private: dynamic attributes, scratch words and dirty sets of a database
**
** Dynamic attributes are added to a concept while a database is open, most
** often inside a transaction, where the engine cannot add a slot to a
** class.  So their values live in engine objects of their own: one INFO
** object per (occurrence, attribute) that has a value, of the INFO class of
** the value's type, tied to the occurrence by a link to one (`le_porteur`)
** whose other end (`les_info`) every concept class inherits from VQ.  The
** values are thus versioned, logged, undone and cascaded with their
** occurrence like any other; the records that name the attributes are the
** database's, kept in its occurrence state with the scratch words and the
** dirty set.
**
** An attribute marked not transactioned is the caller's memory instead (a
** handle to a block of its own, say): its values are kept beside the
** engine, by attribute and occurrence level, written in place whatever the
** transaction state, never logged, undone or saved in an image.  An engine
** object would have opened a transaction level outside a named transaction,
** and the next commit would have carried the value off.
*/
#pragma once

#include "repository/api/bd.h"
#include "repository/store/data_base.h"

#include <array>
#include <cstdint>
#include <iterator>
#include <map>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

/* The text a dynamic attribute record holds in place of its tool: its
** address is the marker. */
extern const char BD_ATTR_DYN_MARQUE[];

/* A dynamic attribute record: the attribute callers hold, first. */
struct bd_attr_dyn {
    meta_attr attr;
    char nom[16];                           /* "info%lu" */
    bd_ext_attr ext;                        /* the run-time block its trig_read points at */
    uint32_t refs;
};
static_assert(std::is_standard_layout_v<bd_attr_dyn>, "a record is reached from its attribute");

/* A database's occurrence state (bd_base::occ), made on first use. */
struct bd_occ_etat {
    std::vector<bd_attr_dyn*> attributs;    /* newest first */
    /* every occurrence level ever given a value of an attribute */
    std::unordered_map<const meta_attr*, std::unordered_set<db_objet>> porteurs;
    std::unordered_map<db_objet, uint32_t> infos;   /* scratch words that are not 0 */
    bool dirty_ouvert = false;
    bool racine_prete = false;              /* the root object's collections exist */
    std::vector<std::pair<db_objet, const meta_attr*>> dirty;   /* newest last */
    /* The values of the attributes not transactioned; each holds the
    ** references of the handles in it. */
    std::map<std::pair<const meta_attr*, db_objet>, std::array<uint8_t, BD_LONGUEUR_MAX>> sur_place;
    /* The concept of each engine class the binding made, as found: a class's
    ** concept is written once, when the database is bound, and every read of
    ** an occurrence asks for it. */
    std::unordered_map<db_objet, const meta_comp*> comps_classes;
    /* The same answers, the latest per slot, in front of the map: a long
    ** read of a schema asks for the same few classes again and again. */
    struct comp_recent {
        db_objet classe = 0;
        const meta_comp* comp = nullptr;
    };
    comp_recent comps_recents[64];
    /* What attribute arguments resolved to (bd_attribut_resoudre), for the
    ** current meta-model of that serie: an argument's kind under a null
    ** concept, a universal attribute's own under each concept.  Template
    ** runs and query programs resolve the same few arguments for every
    ** occurrence. */
    struct attr_resolu {
        const void* attribut = nullptr;
        const meta_comp* comp = nullptr;
        const meta_modele* mm = nullptr;
        uint32_t serie = 0;
        int genre = 0;
        const void* resultat = nullptr;
    };
    attr_resolu attrs_resolus[128];
};

/* The database's occurrence state, made by bd_occ_etat_creer on first use.
** Inline: every read asks, and the state exists after the first. */
bd_occ_etat* bd_occ_etat_creer(bd_base* base);
inline bd_occ_etat* bd_occ_etat_de(bd_base* base) { return base->occ ? base->occ : bd_occ_etat_creer(base); }
/* The concept of a class already met, or null: the last class of its slot
** answers without the map. */
inline const meta_comp* bd_comp_connu(bd_occ_etat* etat, db_objet classe)
{
    bd_occ_etat::comp_recent& recent = etat->comps_recents[classe % std::size(etat->comps_recents)];
    if (recent.classe == classe) return recent.comp;
    auto i = etat->comps_classes.find(classe);
    if (i == etat->comps_classes.end()) return nullptr;
    recent = {classe, i->second};
    return i->second;
}

/* Whether a view db_obj_voir found shows an occurrence of `comp`, its class
** already met.  Every occurrence is versioned: a view of anything else (a
** version's record carries an occurrence's class too) shows none. */
inline bool bd_vue_de_concept(bd_base* base, const db_obj_vue& v, const meta_comp* comp)
{
    return v.versionne && v.classe && comp && bd_comp_connu(bd_occ_etat_de(base), v.classe) == comp;
}

/* Notes the concept of a class the binding made, for bd_comp_connu. */
inline void bd_comp_retenir(bd_occ_etat* etat, db_objet classe, const meta_comp* comp)
{
    etat->comps_classes.emplace(classe, comp);
    etat->comps_recents[classe % std::size(etat->comps_recents)] = {classe, comp};
}

/* The value of a dynamic attribute on an occurrence level, as `ctx` sees it. */
bool bd_attr_dyn_lire(bd_base* base, db_contexte* ctx, db_objet porteur, const meta_attr* a, void* octets);
/* Writes it in the current context; null removes the value. */
uint32_t bd_attr_dyn_ecrire(bd_base* base, db_objet porteur, const meta_attr* a, const void* octets);
/* The INFO object that holds the value as `ctx` sees it, 0 for none.  Each
** change makes a new one, so two contexts that see different objects see
** a change between them. */
db_objet bd_attr_dyn_info(bd_base* base, db_contexte* ctx, db_objet porteur, const meta_attr* a);

/* The values of attributes not transactioned (flag ATTR_NON_TRANSACTIONNE):
** read as any level sees them, written in place.  A write takes over the
** handles the value brings and lets those of the old value go. */
bool bd_attr_sur_place_lire(bd_base* base, db_objet porteur, const meta_attr* a, void* octets);
uint32_t bd_attr_sur_place_ecrire(bd_base* base, db_objet porteur, const meta_attr* a, const void* octets);
/* Drops what such attributes held for an engine object handed to a new occurrence. */
void bd_attr_sur_place_oublier(bd_base* base, db_objet porteur);

/* A new occurrence starts with a scratch word of 0, whatever handle it got. */
void bd_info_oublier(bd_base* base, db_objet objet);
