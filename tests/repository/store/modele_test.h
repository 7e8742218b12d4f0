/*
** A RAM database with helpers to define classes, slots and relations and
** to read and write values, for the tests of the data model and of
** transactions.
*/
#pragma once

#include "base_test.h"

#include "repository/store/db_modele.h"
#include "repository/store/db_trans.h"
#include "repository/store/store_int.h"

#include <vector>

struct ModeleTest : BaseTest {
    db_objet type(uint16_t no) const { return classe(no); }
    /* A light class (records with bitmaps) under `ancetre` (LOB by default). */
    db_objet nouvelle_classe(const char* nom, db_objet ancetre = 0)
    {
        return db_class_creer(bd, 0, tag4("TEST"), nom, ancetre ? ancetre : classe(DBC_LOB), 0, 0, 1);
    }
    db_objet slot(db_objet c, const char* nom, uint16_t t, uint32_t seq = DB_FIN)
    {
        return db_slot_base_creer(bd, c, nom, seq, 0, type(t));
    }
    /* A relation parent [0, n] - child [min, 1], with its two link slots. */
    struct relation {
        db_objet rel, bout_parent, bout_enfant, slot_parent, slot_enfant;
    };
    relation relier(const char* nom, db_objet parent, const char* nom_parent, db_objet enfant, const char* nom_enfant,
                    uint32_t enfant_min = 0, uint32_t parent_max = 0xFFFFFFFF)
    {
        relation r{};
        r.rel = db_obj_nomme_creer(bd, nom);
        r.bout_parent = db_link_creer(bd, r.rel, parent, 0, 0, parent_max);
        r.bout_enfant = db_link_creer(bd, r.rel, enfant, 1, enfant_min, 1);
        r.slot_parent = db_slot_link_creer(bd, parent, nom_parent, DB_FIN, r.bout_parent);
        r.slot_enfant = db_slot_link_creer(bd, enfant, nom_enfant, DB_FIN, r.bout_enfant);
        return r;
    }

    uint32_t u32(db_objet s, db_objet o, db_contexte* c = nullptr)
    {
        uint32_t v = 0xDEADBEEF;
        return db_slot_get(c ? c : bd, s, o, &v) ? v : 0xFFFFFFFF;
    }
    uint16_t u16(db_objet s, db_objet o, db_contexte* c = nullptr)
    {
        uint16_t v = 0xBEEF;
        return db_slot_get(c ? c : bd, s, o, &v) ? v : 0xFFFF;
    }
    db_objet ref(db_objet s, db_objet o, db_contexte* c = nullptr)
    {
        db_objet v = 0;
        return db_slot_get(c ? c : bd, s, o, &v) ? v : 0;
    }
    std::string chaine(db_objet s, db_objet o, db_contexte* c = nullptr)
    {
        db_objet v = 0;
        if (!db_slot_get(c ? c : bd, s, o, &v)) return "<null>";
        return db_hstring_texte(bd, v);
    }
    uint16_t put32(db_objet s, db_objet o, uint32_t v, db_contexte* c = nullptr) { return db_slot_put(c ? c : bd, s, o, &v); }
    uint16_t put16(db_objet s, db_objet o, uint16_t v, db_contexte* c = nullptr) { return db_slot_put(c ? c : bd, s, o, &v); }
    uint16_t put_ref(db_objet s, db_objet o, db_objet v, db_contexte* c = nullptr)
    {
        return db_slot_put(c ? c : bd, s, o, v ? &v : nullptr);
    }
    uint16_t put_chaine(db_objet s, db_objet o, const char* t, db_contexte* c = nullptr)
    {
        db_objet v = db_hstring_creer(bd, t);
        return db_slot_put(c ? c : bd, s, o, &v);
    }
    /* The members of a link collection, in order. */
    std::vector<db_objet> membres(db_objet s, db_objet o, db_contexte* c = nullptr)
    {
        std::vector<db_objet> r;
        db_objet cellule = 0;
        db_objet e = db_slot_venum_debut(c ? c : bd, s, o, &cellule);
        while (db_enum_suivant(c ? c : bd, e)) r.push_back(cellule);
        db_enum_fin(c ? c : bd, e);
        return r;
    }
    /* Does a handle a test kept still name a live object of the class?  Once
    ** freed, it may name anything the heap handed out since, a version of
    ** another object included. */
    bool vivant_de(db_objet o, db_objet c_classe, db_contexte* c = nullptr)
    {
        c = c ? c : bd;
        return db_est_objet(c, o) && db_est_delta(c, o) && db_brut<db_corps_dob>(c, o)->hvob == o && vivant(o, c) &&
               db_obj_classe(c, o) == c_classe;
    }
    /* Is the object alive (not deleted) for the context? */
    bool vivant(db_objet o, db_contexte* c = nullptr)
    {
        c = c ? c : bd;
        if (!db_est_objet(c, o)) return false;
        db_objet rec = db_obj_record(c, o);
        if (!rec) return false;
        db_objet v = db_objet(db_obj_get_rel(c, o, 0));
        return v && db_brut<db_corps_dob>(c, v)->status != DB_DOB_DETRUIT;
    }
    /* Blocks that take the heap past the size from which the long walks
    ** (undo and redo among them) send hints ahead of them, so that a test
    ** runs those paths too; their bytes are never touched.  delester gives
    ** them back, before a check that every block is reached. */
    void lester()
    {
        while (!mo_devancer_utile(bd->tas)) lest.push_back(mo_alloc(bd->tas, (16u << 20) - 64, 0));
    }
    void delester()
    {
        for (uint32_t id : lest) mo_free(bd->tas, id);
        lest.clear();
    }
    std::vector<uint32_t> lest;
};
