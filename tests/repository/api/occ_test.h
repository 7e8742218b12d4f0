/*
** A repository database in memory on the program's own meta-model, for the
** tests of occurrences: made for each test, and released at the end with a
** check that every base-library block came back.
*/
#pragma once

#include "repository/api/bd.h"
#include "repository/store/data_base.h"
#include "repository/store/db_trans.h"

#include "platform/base/edc.h"
#include "platform/base/erreur.h"
#include "platform/base/mm.h"
#include "platform/base/str.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

inline contexte_module* ctx_occ()
{
    static contexte_module* c = edc_init(0, nullptr);
    return c;
}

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

/* Only a named transaction writes, makes or deletes an occurrence.  These
** tests write piecemeal, as the steps of one command would: a change with
** none open opens one first, and terminer() commits it as it stands,
** without triggers or validation. */
inline bd_trap_proc g_ecrire_avant = nullptr, g_ajouter_avant = nullptr, g_detruire_avant = nullptr;
inline void ecrire_en_transaction(bd_base* b, const ii* o, const meta_attr* a, bd_valeur* v)
{
    if (b->trans_etat < BD_ETAT_NOMMEE) bd_log_debut_nommer(b, nullptr);
    reinterpret_cast<bd_trap_modifier>(g_ecrire_avant)(b, o, a, v);
}
inline void ajouter_en_transaction(bd_base* b, ii* sortie, const meta_comp* c)
{
    if (b->trans_etat < BD_ETAT_NOMMEE) bd_log_debut_nommer(b, nullptr);
    reinterpret_cast<bd_trap_ajouter>(g_ajouter_avant)(b, sortie, c);
}
inline void detruire_en_transaction(bd_base* b, const ii* o)
{
    if (b->trans_etat < BD_ETAT_NOMMEE) bd_log_debut_nommer(b, nullptr);
    reinterpret_cast<bd_trap_detruire>(g_detruire_avant)(b, o);
}

struct OccTest : ::testing::Test {
    void SetUp() override
    {
        blocs = mm_nb_blocs();
        bd_init(ctx_occ(), &courante);
        bd_tool_filter_set(ctx_occ(), 3);
        bd_trap_add(ctx_occ(), BD_TRAP_MODIFIER, bd_trap_fn(&ecrire_en_transaction), &g_ecrire_avant);
        bd_trap_add(ctx_occ(), BD_TRAP_AJOUTER, bd_trap_fn(&ajouter_en_transaction), &g_ajouter_avant);
        bd_trap_add(ctx_occ(), BD_TRAP_DETRUIRE, bd_trap_fn(&detruire_en_transaction), &g_detruire_avant);
        mm = meta_load(ctx_occ(), META_ID_IMAGE, meta_callbacks, nullptr);
        base = data_base_creer(ctx_occ(), nullptr, 0, nullptr);
        ASSERT_NE(base, nullptr);
    }
    void TearDown() override
    {
        bd_exit(ctx_occ());
        EXPECT_EQ(mm_nb_blocs(), blocs) << "every block and handle came back";
    }

    contexte_module* ctx() const { return ctx_occ(); }
    meta_comp* comp(const char* nom) const
    {
        meta_comp* c = bd_pmcomp_from_nom_tf(ctx(), nom, 3);
        EXPECT_NE(c, nullptr) << nom;
        return c;
    }
    meta_attr* attr(const char* c, const char* a) const
    {
        meta_attr* r = bd_pmattr_from_nom_tf(ctx(), comp(c), a, 3);
        EXPECT_NE(r, nullptr) << c << '.' << a;
        return r;
    }
    ii nouveau(const char* c)
    {
        ii o{};
        bdut_add(base, &o, comp(c));
        return o;
    }
    void lier(const ii& o, const char* c, const char* a, const ii& cible)
    {
        bd_valeur v = bd_valeur_lien(attr(c, a), &cible);
        bdut_modifier(base, &o, attr(c, a), &v);
    }
    /* Writes a text attribute (the value given is consumed by the write). */
    uint32_t ecrire_texte(const ii& o, const char* c, const char* a, const char* texte)
    {
        bd_valeur v{};
        v.type = attr(c, a)->pmtype;
        hmem h = 0;
        str_to_chaine(ctx(), &h, texte);
        std::memcpy(bd_val(&v), &h, sizeof h);
        bdut_modifier(base, &o, attr(c, a), &v);
        return v.flags;
    }
    /* The text of a text attribute; "<null>" when null. */
    std::string lire_texte(const ii& o, const void* a)
    {
        bd_valeur v{};
        if (bdut_consulter(base, &o, a, &v) & BD_VAL_NUL) return "<null>";
        hmem h;
        std::memcpy(&h, bd_val(&v), sizeof h);
        std::string s = h ? static_cast<const char*>(mm_ptr(ctx(), h)) : "";
        bd_mem_incr_decr(ctx(), &v, 0);
        return s;
    }
    void ecrire_mot(const ii& o, const char* c, const char* a, uint32_t mot)
    {
        bd_valeur v{};
        std::memcpy(bd_val(&v), &mot, sizeof mot);
        bdut_modifier(base, &o, attr(c, a), &v);
    }
    /* The 4-byte value of an attribute, or ~0 when null. */
    uint32_t lire_mot(const ii& o, const char* c, const char* a)
    {
        bd_valeur v{};
        if (bdut_consulter(base, &o, attr(c, a), &v) & BD_VAL_NUL) return ~0u;
        uint32_t m;
        std::memcpy(&m, bd_val(&v), sizeof m);
        return m;
    }
    /* Commits (or cancels) the engine transaction the reads opened. */
    void terminer(bool valider = true)
    {
        if (base->trans_etat == BD_ETAT_AUCUNE) return;
        if (valider) {
            ASSERT_EQ(db_trans_fin(base->bd, nullptr, nullptr), 0u);
            base->bd = db_trans_valider(base->bd);
        } else {
            base->bd = db_trans_annuler(base->bd);
        }
        base->trans_etat = BD_ETAT_AUCUNE;
        base->trans_profondeur = 0;
        --bd_contexte_de(ctx())->nb_trans_ouvertes;
    }
    /* The elements an enumeration yields, in order (0 for a null one). */
    std::vector<db_objet> enumerer(uint32_t flags, const ii* proprio, const void* meta)
    {
        std::vector<db_objet> r;
        ii_enum e;
        ii x{};
        ii_enum_debut(base, &e, flags, proprio, meta, &x);
        while (ii_enum_suivant(&e)) r.push_back(ii_est_nul(&x) ? 0 : x.objet);
        ii_enum_fin(&e);
        return r;
    }

    size_t blocs = 0;
    bd_base* courante = nullptr;
    meta_modele* mm = nullptr;
    bd_base* base = nullptr;
};
