/*
** repository/api/db_explore_texte.cpp  --  the texts the engine viewers show
**
** Values as the engine prints them, the link prefix of a link slot, the
** slots of a class, and the typed-text search the lists share.  Only the
** engine's generic interface: any object of any class can be shown.
**
** Interface (db_explore_int.h):  dbx_*
** Calls:  repository/store, platform/base
*/
#include "repository/api/db_explore_int.h"

#include "repository/store/db_corps.h"
#include "repository/store/db_modele.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

std::string dbx_nom_classe(db_contexte* bd, db_objet classe)
{
    return classe ? db_classe_nom(bd, classe) : "???";
}

std::string dbx_nom_slot(db_contexte* bd, db_objet slot)
{
    return db_hstring_texte(bd, db_rec<db_corps_slot>(bd, slot)->hname);
}

db_objet dbx_type_slot(db_contexte* bd, db_objet slot) { return db_rec<db_corps_slot>(bd, slot)->htype; }

// Tells whether a slot's value is an object handle: the type is DBC_HOB itself, or one whose own
// class does not descend from DBC_C_ATOM. Type 0 counts as not an object.
bool dbx_type_objet(db_contexte* bd, db_objet type)
{
    if (!type) return false;
    if (type == bd->classes[DBC_HOB]) return true;
    return !db_class_is_a(bd, db_obj_classe(bd, type), bd->classes[DBC_C_ATOM]);
}

std::string dbx_texte_objet(db_contexte* bd, db_objet o)
{
    char t[DBX_TEXTE];
    db_obj_to_str(bd, bd->classes[DBC_HOB], t, sizeof t, &o);
    return t;
}

// The 16 bytes are zeroed first, so those a shorter value does not fill are 0. False means no
// value, which dbx_texte_valeur shows as NULL.
bool dbx_lire(db_contexte* bd, db_objet slot, db_objet obj, uint8_t valeur[16])
{
    std::memset(valeur, 0, 16);
    return db_slot_get(bd, slot, obj, valeur) != 0;
}

std::string dbx_texte_valeur(db_contexte* bd, db_objet slot, db_objet obj)
{
    uint8_t v[16];
    if (!dbx_lire(bd, slot, obj, v)) return "NULL";
    db_objet type = dbx_type_slot(bd, slot);
    if (dbx_type_objet(bd, type)) {
        db_objet o;
        // An object value is a handle in the first four bytes, copied out because a byte buffer
        // has no alignment guarantee. Handle 0 also prints as NULL.
        std::memcpy(&o, v, 4);
        return o ? dbx_texte_objet(bd, o) : "NULL";
    }
    char t[DBX_TEXTE];
    db_obj_to_str(bd, type, t, sizeof t, v);
    return t;
}

// Builds the text from the link: status bit 0 set gives C, else P, then the two cardinalities as
// digits, 10 or more showing as * and N. A clear bit with 0 and 1 gives "P01 "; a set bit with 1
// and 10 gives "C1N ". A slot without a link gives an empty text.
std::string dbx_prefixe_lien(db_contexte* bd, db_objet slot)
{
    db_objet c = db_obj_classe(bd, slot);
    db_objet lien = 0;
    if (db_class_is_a(bd, c, bd->classes[DBC_SLOT_LINK_N])) lien = db_rec<db_corps_slot_link_n>(bd, slot)->hlink;
    else if (db_class_is_a(bd, c, bd->classes[DBC_SLOT_LINK_1])) lien = db_rec<db_corps_slot_link_1>(bd, slot)->hlink;
    if (!lien) return "";
    auto* l = db_rec<db_corps_link>(bd, lien);
    char t[8];
    std::snprintf(t, sizeof t, "%c%c%c ", (l->status & 0x0001) ? 'C' : 'P',
                  l->card_min >= 10 ? '*' : char('0' + l->card_min), l->card_max >= 10 ? 'N' : char('0' + l->card_max));
    return t;
}

std::vector<db_objet> dbx_slots(db_contexte* bd, db_objet classe)
{
    std::vector<db_objet> v;
    if (!classe) return v;
    db_objet s = 0;
    // The enumeration writes each slot into s, so s must stay alive until db_enum_fin.
    db_objet e = db_calc_all_slot(bd, 0, classe, &s);
    while (db_enum_suivant(bd, e)) v.push_back(s);
    db_enum_fin(bd, e);
    return v;
}

bool dbx_est_vecteur(db_contexte* bd, db_objet o)
{
    if (!o || !db_est_objet(bd, o)) return false;
    db_objet c = db_obj_classe(bd, o);
    return c && db_classe_corps(bd, c)->is_vector;
}

uint32_t dbx_taille_elem(db_contexte* bd, db_objet vec)
{
    /* A versioned vector's elements are those of the version read. */
    return db_vec_get_taille_elem(bd, db_obj_record(bd, vec));
}

std::vector<db_objet> dbx_elements(db_contexte* bd, db_objet vec)
{
    std::vector<db_objet> v;
    if (!dbx_est_vecteur(bd, vec)) return v;
    db_objet rec = db_obj_record(bd, vec);
    // Only four-byte elements fit v as handles; another size gives an empty list, as a non-vector
    // does.
    if (!rec || db_vec_get_taille_elem(bd, rec) != 4) return v;
    uint32_t nb = db_vec_get_nb(bd, rec);
    v.resize(nb);
    if (nb) db_vec_lire(bd, rec, 0, nb, v.data());
    return v;
}

// Answers the first text whose leading characters are not below the typed ones, case ignored, so
// the texts must be sorted that way. Among Attr, Class, Link, typing cl gives 1 and z gives 2, the
// last row. An empty list gives -1, empty typing 0.
int32_t dbx_chercher(const std::vector<std::string>& textes, const char* tape)
{
    if (textes.empty()) return -1;
    size_t n = std::strlen(tape);
    for (size_t i = 0; i < textes.size(); ++i) {
        std::string coupe = textes[i].substr(0, n);
        if (strcasecmp(coupe.c_str(), tape) >= 0) return int32_t(i);
    }
    return int32_t(textes.size() - 1);
}
