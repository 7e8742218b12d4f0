/*
** A repository database on the program's meta-model, with helpers that make
** and change occurrences right in the engine level of the open transaction,
** for the tests of transactions, logs, triggers, chunks and validation.
*/
#pragma once

#include "repository/api/bd.h"
#include "repository/store/db_corps.h"
#include "repository/store/db_modele.h"
#include "repository/store/meta_lier.h"
#include "repository/store/store.h"

#include "platform/base/edc.h"
#include "platform/base/erreur.h"
#include "platform/base/mm.h"
#include "platform/base/str.h"
#include "platform/base/vec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

inline contexte_module* ctx()
{
    static contexte_module* c = edc_init(0, nullptr);
    return c;
}

inline int32_t code_leve(auto f)
{
    try {
        f();
    } catch (const erreur_qor& e) {
        return e.code;
    }
    return 0;
}

struct DepotTest : ::testing::Test {
    void SetUp() override
    {
        blocs = mm_nb_blocs();
        bd_init(ctx(), &courante);
        bd_tool_filter_set(ctx(), 3);
        mm = meta_load(ctx(), META_ID_IMAGE, meta_callbacks, nullptr);
        base = data_base_creer(ctx(), nullptr, 0, nullptr);
        ASSERT_NE(base, nullptr);
    }
    void TearDown() override
    {
        bd_exit(ctx());
        EXPECT_EQ(mm_nb_blocs(), blocs) << "nothing is left behind";
    }

    const meta_comp* comp(const char* c) const { return bd_pmcomp_from_nom_tf(ctx(), c, 3); }
    const meta_attr* attr(const char* c, const char* a) const { return bd_pmattr_from_nom_tf(ctx(), comp(c), a, 3); }
    db_objet classe(const char* c) const { return base->lien->classes[comp(c)->idb_class]; }
    db_objet slot(const char* c, const char* a) const { return base->lien->slots[attr(c, a)->idb_slot]; }
    db_contexte* bd() const { return base->bd; }

    /* Occurrences made in the engine level of the open transaction. */
    db_objet nouveau(const char* c, const char* nom = nullptr)
    {
        db_objet o = db_new(bd(), classe(c));
        if (nom) nommer(o, c, nom);
        return o;
    }
    db_objet projet(const char* nom)
    {
        db_objet p = nouveau("projet", nom);
        db_slot_vadd(bd(), base->lien->les_projet[comp("projet")->idb_class], bd()->racine, &p);
        return p;
    }
    db_objet modele(db_objet p, const char* nom)
    {
        db_objet m = nouveau("repres_velq", nom);
        relier(m, "repres_velq", "le_projet", p);
        return m;
    }
    db_objet utilisateur(db_objet p, const char* nom)
    {
        db_objet u = nouveau("user", nom);
        relier(u, "user", "le_projet", p);
        return u;
    }
    /* A table of the model, owned by the model's first user. */
    db_objet table(const char* nom)
    {
        db_objet t = nouveau("table", nom);
        relier(t, "table", "le_repres_velq", m);
        relier(t, "table", "le_user", u);
        return t;
    }
    /* A project with a user and a model, committed. */
    void donnees()
    {
        bd_log_debut_nommer(base, "data");
        p = projet("p");
        u = utilisateur(p, "u");
        m = modele(p, "m");
        bd_log_fin2(base, 0);
    }
    void nommer(db_objet o, const char* c, const char* nom)
    {
        hmem h = 0;
        str_to_ident(ctx(), &h, nom);
        db_slot_put(bd(), slot(c, "nom"), o, &h);
    }
    void relier(db_objet o, const char* c, const char* a, db_objet cible)
    {
        db_slot_put(bd(), slot(c, a), o, cible ? &cible : nullptr);
    }
    /* The name as a context sees it ("<null>" for none, "<gone>" for an object it does not see). */
    std::string nom(db_objet o, const char* c, db_contexte* x = nullptr)
    {
        x = x ? x : bd();
        if (!db_est_objet(x, o) || !db_obj_get_rel(x, o, 2)) return "<gone>";
        auto* v = db_brut<db_corps_dob>(x, db_objet(db_obj_get_rel(x, o, 2)));
        if (v->status == DB_DOB_DETRUIT) return "<gone>";
        hmem h = 0;
        if (!db_slot_get(x, slot(c, "nom"), o, &h) || !h) return "<null>";
        return static_cast<const char*>(mm_ptr(ctx(), h));
    }
    ii occ(db_objet o) const
    {
        ii r{};
        ii_poser(&r, o);
        return r;
    }

    size_t blocs = 0;
    db_objet p = 0, u = 0, m = 0;
    bd_base* courante = nullptr;
    meta_modele* mm = nullptr;
    bd_base* base = nullptr;
};
