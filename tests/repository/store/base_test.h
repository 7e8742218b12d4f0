/*
** A RAM engine database opened through its module chain for one test, and
** closed at the end with a check that every base-library block came back.
*/
#pragma once

#include "repository/store/db.h"
#include "repository/store/db_corps.h"

#include "platform/base/edc.h"
#include "platform/base/erreur.h"
#include "platform/base/mm.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

inline contexte_module* ctx_test()
{
    static contexte_module* c = edc_init(0, nullptr);
    return c;
}

struct BaseTest : ::testing::Test {
    void SetUp() override
    {
        blocs_avant = mm_nb_blocs();
        noyau = db_noyau_creer(ctx_test());
        ram = db_module_declarer(noyau, db_module_ram);
        db_requete r{};
        bd = db_module_ouvrir(ram, &r);
        ASSERT_NE(bd, nullptr);
    }
    void TearDown() override
    {
        db_noyau_detruire(noyau);
        EXPECT_EQ(mm_nb_blocs(), blocs_avant) << "closing the database gives every block back";
    }

    db_objet classe(uint16_t no) const { return bd->classes[no]; }
    std::string texte(db_objet o, const void* valeur = nullptr)
    {
        char buf[400];
        db_obj_to_str(bd, o, buf, sizeof buf, valeur);
        return buf;
    }
    /* A plain vector of `w`-byte elements. */
    db_objet pvec(uint32_t w = 4, uint32_t masque = 3, uint16_t no = DBC_PVEC)
    {
        return db_new(bd, classe(no), w, 0, masque);
    }
    /* Trace lines written while `f` runs. */
    template <class F>
    std::string trace(F f)
    {
        std::string s;
        err_set_sortie([&](const char* t) { s += t; });
        try {
            f();
        } catch (...) {
            err_set_sortie(nullptr);
            throw;
        }
        err_set_sortie(nullptr);
        return s;
    }

    size_t blocs_avant = 0;
    db_noyau* noyau = nullptr;
    db_module* ram = nullptr;
    db_contexte* bd = nullptr;
};

/* The engine code of a raised error, or 0. */
template <class F>
int32_t code_leve(F f)
{
    try {
        f();
    } catch (const erreur_qor& e) {
        return e.code;
    }
    return 0;
}
