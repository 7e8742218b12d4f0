/* The meta-model module on the program's own image, loaded the way the
** program starts: bd_init, the tool filter 3, meta_load of resource 1000 with
** the procedure registry and the arrays to fill.  Then what the database
** layer makes of it: type sizes, attribute numbers and places, trigger room. */
#include "repository/api/bd.h"
#include "repository/store/data_base.h"
#include "repository/store/meta_module.h"

#include "platform/base/edc.h"
#include "platform/base/erreur.h"
#include "platform/base/mm.h"
#include "platform/base/val_types.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iostream>
#include <set>
#include <string>
#include <vector>

namespace {

// Each test starts from an empty database layer and ends by giving it all back. The fixture notes
// the block count, initialises the context and sets the filter; a test then calls charger, which
// loads the image and binds its procedures from the registry or from a table by position. Tests
// read the loaded records directly and compare pointers, since lookups, arrays and tables must
// lead to the same records. The module context is made once and shared by all the tests, so
// whatever one test left loaded would reach the next.
contexte_module* ctx() { static contexte_module* c = edc_init(0, nullptr); return c; }

// Runs f and turns the error it raises into its code, a blank and its text, so one comparison
// checks both. An error 777 with no text gives "777 " with the blank kept; an empty string means
// nothing was raised. Exceptions of other types pass through.
template <class F>
std::string message_leve(F f)
{
    try {
        f();
    } catch (const erreur_qor& e) {
        return std::to_string(e.code) + " " + e.a;
    }
    return "";
}

struct Demarrage : ::testing::Test {
    void SetUp() override
    {
        // Counted before bd_init, so the context's own blocks are part of what TearDown expects to
        // get back.
        blocs = mm_nb_blocs();
        bd_init(ctx(), &courante);
        bd_tool_filter_set(ctx(), 3);
    }
    void TearDown() override
    {
        // The unloading procedure is reached through the context's hook table, which holds a
        // generic procedure type, hence the cast. This has to come before bd_exit, while the
        // context and its list of loaded models still exist.
        for (meta_modele* m : meta_charges(ctx()))
            reinterpret_cast<meta_hook_decharger>(bd_contexte_de(ctx())->meta_hooks[META_HOOK_DECHARGER])(ctx(), m);
        bd_exit(ctx());
        EXPECT_EQ(mm_nb_blocs(), blocs) << "unloading and bd_exit give every block back";
    }
    // Loads the image into freshly nulled arrays, so an entry past the last record filled stays
    // null and a test can see where filling stopped. The arrays must have room for every record
    // the filter lets through: 200 places cover the 141 concepts of the image.
    meta_modele* charger(const meta_procedure* procs = meta_callbacks)
    {
        composantes.assign(200, nullptr);
        attributs.assign(4000, nullptr);
        // No count goes with this list, so the pair with a null array ends it.
        meta_global globaux[] = {{MC_attr, attributs.data()}, {MC_comp, composantes.data()}, {0, nullptr}};
        return meta_load(ctx(), META_ID_IMAGE, procs, globaux);
    }
    size_t blocs = 0;
    bd_base* courante = nullptr;
    std::vector<void*> composantes, attributs;
};

TEST_F(Demarrage, StartupLoadsTheImageAndFillsTheProgramsArrays)
{
    meta_modele* mm = charger();
    EXPECT_EQ(meta_courant(ctx()), mm);
    EXPECT_EQ(meta_records<meta_comp>(mm).nb, 141u);
    EXPECT_EQ(meta_records<meta_proc>(mm).nb, 533u);

    /* The arrays hold exactly the records of the product's tools, in table order. */
    uint32_t nb = nb_meta_filtre(ctx(), 3, bd_meta_classe_de(ctx(), MC_comp));
    EXPECT_GT(nb, 0u);
    EXPECT_LT(nb, 141u) << "the sibling product's concepts are left out";
    for (uint32_t i = 0; i < nb; ++i) EXPECT_EQ(composantes[i], ptr_meta_filtre(ctx(), 3, bd_meta_classe_de(ctx(), MC_comp), i));
    EXPECT_EQ(composantes[nb], nullptr);

    /* Value types take the sizes the engine stores them in. */
    EXPECT_EQ(bd_pmtype_from_nom(ctx(), "UINT")->longueur, 4);
    EXPECT_EQ(bd_pmtype_from_nom(ctx(), "INT")->longueur, 4);
    EXPECT_EQ(bd_pmtype_from_nom(ctx(), "BOOL")->longueur, 4);
    EXPECT_EQ(bd_pmtype_from_nom(ctx(), "TS")->longueur, 8);
    // The types array is indexed by a type's define less one: CHAINE, number 9511, has define 8
    // and so sits at index 7.
    EXPECT_EQ(bd_contexte_de(ctx())->types[7], bd_pmtype_from_numero(ctx(), 9511)) << "the switch mapped the types";
}

TEST_F(Demarrage, RecordsByTableAndIndexAndBack)
{
    meta_modele* mm = charger();
    for (int t = 0; t < META_NB_CLASSES; ++t) {
        uint32_t n = mm->desc[t].nb_records;
        // Index to record and back must give the same index for every record of every table. An
        // empty table has no first record to test, so it is left before the bounds checks.
        for (uint32_t i = 0; i < n; ++i) ASSERT_EQ(ind_meta_base(ctx(), t, ptr_meta_base(ctx(), t, i)), i) << t;
        if (!n) continue;
        EXPECT_EQ(is_good_pm(ctx(), ptr_meta_base(ctx(), t, 0), t), 1);
        EXPECT_EQ(is_good_pm(ctx(), mm->desc[t].fin, t), 0) << "the end of table " << t << " is outside it";
    }
    // The end pointer is one past the last record, so it is the nearest address that must be
    // refused. The check raises the code its caller passes, here 777, with no text.
    void* fin = mm->desc[MC_comp].fin;
    EXPECT_EQ(message_leve([&] { chk_good_pm(ctx(), fin, MC_comp, 777); }), "777 ");
}

TEST_F(Demarrage, ProceduresBindByNameAndTheUnbuiltOnesSayWhoTheyAre)
{
    meta_modele* mm = charger();
    auto procs = meta_records<meta_proc>(mm);
    EXPECT_EQ(procs[0].proc, reinterpret_cast<meta_procedure>(&bool_to_str));
    EXPECT_STREQ(procs[532].nom, "valid_uint_car");
    EXPECT_EQ(procs[532].proc, reinterpret_cast<meta_procedure>(&valid_uint_car));
    /* Entries 19 and 20 hold the unsigned checks under older names. */
    ASSERT_STREQ(procs[19].nom, "dez_valide_uint");
    EXPECT_EQ(procs[19].proc, reinterpret_cast<meta_procedure>(&valid_uint));
    ASSERT_STREQ(procs[20].nom, "dez_valid_udint");
    EXPECT_EQ(procs[20].proc, reinterpret_cast<meta_procedure>(&valid_udint));

    // The names still without a procedure are printed for information. The test fixes only one
    // name that must be listed, one that must not, and that at least one procedure of the 533 is
    // bound.
    std::vector<std::string> manquantes = meta_callbacks_non_construits(mm);
    std::cout << manquantes.size() << " procedures of the meta-model are not built yet:";
    for (const std::string& n : manquantes) std::cout << ' ' << n;
    std::cout << '\n';
    std::set<std::string> m(manquantes.begin(), manquantes.end());
    EXPECT_TRUE(m.count("dez_obj_projet"));
    EXPECT_FALSE(m.count("str_to_ts"));
    EXPECT_LT(manquantes.size(), 533u);

    /* A procedure not built yet fails clearly, naming it. */
    for (const meta_proc& p : procs) {
        if (std::strcmp(p.nom, "dez_obj_projet") == 0) {
            EXPECT_EQ(message_leve([&] { p.proc(); }), "256 the procedure dez_obj_projet is not built yet");
        }
    }

    /* The hierarchical-handle type's six procedures do nothing and answer 0. */
    meta_type* hierar = bd_pmtype_from_nom(ctx(), "HM_HIERAR");
    char sortie[8] = "x";
    uint32_t valeur = 7;
    for (const meta_proc* p : {hierar->pmcmp_physique, hierar->pmcmp_like, hierar->pmfrom_str, hierar->pmto_str,
                               hierar->pmvalid_car, hierar->pmvalid_str})
        ASSERT_TRUE(p && meta_proc_est_construite(p->proc));
    EXPECT_EQ(reinterpret_cast<proc_cmp>(hierar->pmcmp_physique->proc)(ctx(), &valeur, &valeur), 0);
    EXPECT_EQ(reinterpret_cast<proc_like>(hierar->pmcmp_like->proc)(ctx(), &valeur, &valeur), 0);
    EXPECT_EQ(reinterpret_cast<proc_from_str>(hierar->pmfrom_str->proc)(ctx(), &valeur, "a/b"), 0);
    EXPECT_EQ(valeur, 7u) << "nothing written";
    EXPECT_EQ(reinterpret_cast<proc_to_str>(hierar->pmto_str->proc)(ctx(), sortie, &valeur), 0);
    EXPECT_STREQ(sortie, "x");
    EXPECT_EQ(reinterpret_cast<proc_valid_car>(hierar->pmvalid_car->proc)(ctx(), "a"), 0);
    EXPECT_EQ(reinterpret_cast<proc_valid_str>(hierar->pmvalid_str->proc)(ctx(), "a"), 0);
}

int g_appels = 0;
// Only the address of this procedure matters to the test, which compares it and does not call it.
void n_cat(contexte_module*) { ++g_appels; }

TEST_F(Demarrage, SharedProcedureEndingsBindToTheSameProcedure)
{
    // Registration comes before the load because names are bound during the load. The name is
    // given without an ending, yet entry 336, whose name adds "(zoq)", must receive the same
    // procedure as entry 335.
    meta_callbacks_enregistrer("n_cat_to_ss_don", reinterpret_cast<meta_procedure>(&n_cat));
    meta_modele* mm = charger();
    auto procs = meta_records<meta_proc>(mm);
    ASSERT_STREQ(procs[336].nom, "n_cat_to_ss_don(zoq)");
    EXPECT_EQ(procs[335].proc, reinterpret_cast<meta_procedure>(&n_cat));
    EXPECT_EQ(procs[336].proc, reinterpret_cast<meta_procedure>(&n_cat));
}

void p0() {}
void p1() {}

TEST_F(Demarrage, ATableByPositionBindsUpToItsNull)
{
    // Position alone decides here: entry 0 goes to record 0 and entry 1 to record 1. The null at
    // index 2 stops the binding, so record 2 is left with a null procedure.
    const meta_procedure table[] = {&p0, &p1, nullptr};
    meta_modele* mm = charger(table);
    auto procs = meta_records<meta_proc>(mm);
    EXPECT_EQ(procs[0].proc, &p0);
    EXPECT_EQ(procs[1].proc, &p1);
    EXPECT_EQ(procs[2].proc, nullptr);
}

meta_procedure g_charger_avant = nullptr;
meta_modele* g_autre = nullptr;
// A load hook that lets the earlier hook do the real load, then makes another model current before
// returning. The two globals carry what it needs, since a plain function pointer can hold no state
// of its own.
meta_modele* charger_et_basculer(contexte_module* c, uint32_t id, const meta_procedure* p, const meta_global* g)
{
    meta_modele* mm = reinterpret_cast<meta_hook_charger>(g_charger_avant)(c, id, p, g);
    bon_meta_switch(c, g_autre);
    return mm;
}

TEST_F(Demarrage, TheNewMetaModelIsCurrentWhateverALoadHookSwitchedTo)
{
    // This load comes before the hook is installed, so g_autre is already a real model when the
    // hook switches to it. Both models stay loaded, which is why two are counted at the end.
    g_autre = charger();
    meta_trap_add(ctx(), META_HOOK_CHARGER, reinterpret_cast<meta_procedure>(&charger_et_basculer), &g_charger_avant);
    meta_modele* second = charger();
    EXPECT_NE(second, g_autre);
    EXPECT_EQ(meta_courant(ctx()), second);
    EXPECT_EQ(meta_charges(ctx()).size(), 2u);
}

TEST_F(Demarrage, EveryAttributeHasItsOwnPlaceInItsConceptsRecord)
{
    meta_modele* mm = charger();
    for (meta_comp& c : meta_records<meta_comp>(mm)) {
        if (!c.tool_filter) continue;
        ASSERT_NE(c.trig_read, nullptr) << c.nom;
        std::set<uint32_t> numeros;
        std::vector<std::pair<uint32_t, uint32_t>> places;   /* offset, size */
        for (meta_attr* a : c.ppmattr) {
            if (!a->tool_filter) continue;
            std::string nom = std::string(c.nom) + '.' + a->nom;
            ASSERT_NE(a->trig_read, nullptr) << nom;
            // The type says whether the attribute is a link (0x02) or composed (0x04). The
            // attribute's own sequence must repeat the link bit, and its 0x04 bit must mark
            // exactly the links with no key attribute.
            bool lien = a->pmtype->flags & 0x02;
            bool compose = a->pmtype->flags & 0x04;
            EXPECT_EQ(bool(a->sequence & 0x02), lien) << nom;
            if (lien) {
                EXPECT_EQ(bool(a->sequence & 0x04), a->pm_cle == nullptr) << nom;
            }
            // A link with a key counts as data here; one without a key takes neither a number nor
            // a place. A composed attribute takes a number, but its bytes are those of its
            // components, which have numbers and places of their own.
            bool donnee = !(a->sequence & 0x04) && !compose && !a->pmcomposante;
            if (donnee || compose || a->pmcomposante) {
                // The number stands above the seven low bits, which are left to flags: a sequence
                // of 0x182 is number 3 with flag 0x02 set. The insertion fails on a number already
                // taken in this concept.
                EXPECT_TRUE(numeros.insert(a->sequence >> 7).second) << nom;
            }
            if (donnee || a->pmcomposante) places.push_back({a->offset, a->pmtype->longueur});
        }
        EXPECT_EQ(numeros.size(), c.nb_attr) << c.nom;
        /* The places tile the record, none over another. */
        std::sort(places.begin(), places.end());
        // After the sort, each place must start where the one before ended: (0, 4) then (4, 8)
        // moves the end to 4, then to 12. A gap or an overlap breaks the equality, and the last
        // end must be the record's length.
        uint32_t fin = 0;
        for (auto [o, t] : places) {
            EXPECT_EQ(o, fin) << c.nom;
            fin = o + t;
        }
        EXPECT_EQ(c.longueur_data, fin) << c.nom;
    }
}

} // namespace
