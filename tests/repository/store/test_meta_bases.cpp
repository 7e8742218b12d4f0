/* Repository databases on the program's meta-model: creation through trap 38,
** the current database and the meta-model that follows it, release through
** trap 39 (a shared one's under its progress text), and time stamps. */
#include "repository/api/bd.h"
#include "repository/api/bd_contexte.h"
#include "repository/store/data_base.h"
#include "repository/store/meta_module.h"

#include "platform/base/edc.h"
#include "platform/base/erreur.h"
#include "platform/base/mm.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>

namespace {

contexte_module* ctx() { static contexte_module* c = edc_init(0, nullptr); return c; }

int32_t code_leve(auto f)
{
    try {
        f();
    } catch (const erreur_qor& e) {
        return e.code;
    }
    return 0;
}

int g_bascules = 0;
meta_procedure g_basculer_avant = nullptr;
meta_modele* compter_bascule(contexte_module* c, meta_modele* mm)
{
    ++g_bascules;
    return reinterpret_cast<meta_hook_switch>(g_basculer_avant)(c, mm);
}

int g_creations = 0;
bd_trap_proc g_creer_avant = nullptr;
bd_base* compter_creation(contexte_module* c, meta_modele* mm, uint32_t partage, bd_creation* cr)
{
    ++g_creations;
    return reinterpret_cast<bd_trap_creer>(g_creer_avant)(c, mm, partage, cr);
}

struct Bases : ::testing::Test {
    void SetUp() override
    {
        blocs = mm_nb_blocs();
        bd_init(ctx(), &courante);
        bd_tool_filter_set(ctx(), 3);
        mm1 = meta_load(ctx(), META_ID_IMAGE, meta_callbacks, nullptr);
    }
    void TearDown() override
    {
        bd_exit(ctx());
        EXPECT_EQ(mm_nb_blocs(), blocs) << "databases and meta-models left open are released at exit";
    }
    size_t blocs = 0;
    bd_base* courante = nullptr;
    meta_modele* mm1 = nullptr;
};

TEST_F(Bases, CreatedDatabaseIsCurrentAndKeepsItsMetaRecordsAtHand)
{
    bd_base* a = data_base_creer(ctx(), nullptr, 0, nullptr);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(courante, a) << "the caller's cell holds the current database";
    EXPECT_EQ(a->meta, mm1);
    EXPECT_EQ(a->ctx, ctx());
    EXPECT_EQ(a->racine->proprietaire, a);
    EXPECT_EQ(a->racine->requete, nullptr) << "the creation record is the caller's";
    EXPECT_EQ(bd_progress_get_cnt(ctx()), 0) << "the creation's progress ended";
    ASSERT_NE(a->pm.projet, nullptr);
    EXPECT_EQ(a->pm.projet->numero, 1200u);
    EXPECT_EQ(a->pm.repres_velq->numero, 1100u);
    ASSERT_NE(a->pm.le_repres_velq_su, nullptr) << "found under any tool filter";
    EXPECT_EQ(a->pm.le_repres_velq_su->numero, 22946u);
    EXPECT_STREQ(a->pm.uniq_le_role->nom, "le_role");
    EXPECT_EQ(data_base_nb(ctx()), 1u);
}

TEST_F(Bases, CreationGoesThroughTrap38)
{
    g_creations = 0;
    bd_trap_add(ctx(), BD_TRAP_BASE_CREER, bd_trap_fn(&compter_creation), &g_creer_avant);
    EXPECT_NE(data_base_creer(ctx(), nullptr, 0, nullptr), nullptr);
    EXPECT_EQ(g_creations, 1);
    /* A shared one goes the same way; with no data source to reach, the storage's error comes back
    ** and no database is left behind. */
    int32_t code = code_leve([] { data_base_creer(ctx(), nullptr, 1, nullptr); });
    EXPECT_NE(code, 0);
    EXPECT_NE(code, ERR_PRECONDITION) << "the storage modules are declared: the shared open reaches them";
    EXPECT_EQ(g_creations, 2);
    EXPECT_EQ(data_base_nb(ctx()), 1u);
}

TEST_F(Bases, ModulesDeclaredEachOnTheOneItStandsOn)
{
    struct cas {
        const char* nom;
        int base;           /* index of the base module, -1 none */
    } attendus[] = {{"RAM", -1}, {"VQ", 0}, {"RDBMS", 0}, {"X", 2}, {"XVQ", 3}};
    db_module* const* m = bd_contexte_de(ctx())->modules;
    for (int i = 0; i < 5; ++i) {
        ASSERT_NE(m[i], nullptr) << i;
        EXPECT_STREQ(m[i]->nom, attendus[i].nom);
        EXPECT_EQ(m[i]->base, attendus[i].base < 0 ? nullptr : m[attendus[i].base]) << attendus[i].nom;
        EXPECT_EQ(m[i]->base_erreur, 32768 + 256 * i) << attendus[i].nom;
    }
}

TEST_F(Bases, TheMetaModelFollowsTheDatabaseMadeCurrent)
{
    bd_base* a = data_base_creer(ctx(), nullptr, 0, nullptr);
    meta_modele* mm2 = meta_load(ctx(), META_ID_IMAGE, meta_callbacks, nullptr);
    ASSERT_NE(mm2, mm1);
    bd_base* b = data_base_creer(ctx(), nullptr, 0, nullptr);
    EXPECT_EQ(b->meta, mm2);

    g_bascules = 0;
    meta_trap_add(ctx(), META_HOOK_SWITCH, reinterpret_cast<meta_procedure>(&compter_bascule), &g_basculer_avant);
    EXPECT_EQ(data_base_switch(a), b);
    EXPECT_EQ(meta_courant(ctx()), mm1);
    EXPECT_EQ(bd_contexte_de(ctx())->types[7], bd_pmtype_from_numero(ctx(), 9511)) << "types of the new current one";
    EXPECT_EQ(g_bascules, 1);
    data_base_switch(a);
    EXPECT_EQ(g_bascules, 1) << "same meta-model: no switch";
    data_base_switch(b);
    EXPECT_EQ(meta_courant(ctx()), mm2);
    EXPECT_EQ(g_bascules, 2);

    EXPECT_EQ(data_base_switch(nullptr), nullptr);
    EXPECT_EQ(courante, b) << "null changes nothing";

    /* A database asked for under a meta-model that is not current is made under it. */
    bd_base* c = data_base_creer(ctx(), mm1, 0, nullptr);
    EXPECT_EQ(c->meta, mm1);
    EXPECT_EQ(meta_courant(ctx()), mm1);
}

TEST_F(Bases, ReleasingTheCurrentMakesTheFirstLeftCurrent)
{
    bd_base* a = data_base_creer(ctx(), nullptr, 0, nullptr);
    bd_base* b = data_base_creer(ctx(), nullptr, 0, nullptr);
    bd_base* c = data_base_creer(ctx(), nullptr, 0, nullptr);
    EXPECT_EQ(courante, c);
    EXPECT_EQ(data_base_liberer(c), a);
    EXPECT_EQ(courante, a);
    data_base_switch(b);
    EXPECT_EQ(data_base_liberer(a), b) << "another one released: the current one stays";
    EXPECT_EQ(courante, b);
    EXPECT_EQ(data_base_liberer(b), nullptr) << "the only database";
    EXPECT_EQ(courante, nullptr);
    EXPECT_EQ(data_base_nb(ctx()), 0u);
}

/* The progress bracket a release's history reset runs under: {depth, text}. */
bd_trap_proc g_reset_avant = nullptr;
std::pair<uint32_t, uint32_t> g_progress_au_reset{};
void noter_progress(bd_base* b)
{
    const bd_progress_etat& p = bd_contexte_de(b->ctx)->progress;
    g_progress_au_reset = {p.profondeur, p.texte};
    reinterpret_cast<void (*)(bd_base*)>(g_reset_avant)(b);
}

TEST_F(Bases, ReleasingASharedDatabaseSaysTheConnectionIsClosing)
{
    bd_trap_add(ctx(), BD_TRAP_LOG_RESET, bd_trap_fn(&noter_progress), &g_reset_avant);
    /* The release knows a shared database by its flag alone; a real connection needs a server. */
    for (uint32_t partage : {0u, 1u}) {
        bd_base* b = data_base_creer(ctx(), nullptr, 0, nullptr);
        ASSERT_NE(b, nullptr);
        b->partage = partage;
        g_progress_au_reset = {};
        data_base_liberer(b);
        if (partage)
            EXPECT_EQ(g_progress_au_reset, std::make_pair(1u, uint32_t(BD_TXT_DECONNEXION)))
                << "\"Closing the connection\" shown should the server be slow";
        else
            EXPECT_EQ(g_progress_au_reset.first, 0u) << "a database in memory closes without a word";
        EXPECT_EQ(bd_progress_get_cnt(ctx()), 0) << "the indicator ends with the release";
    }
    bd_trap_del(ctx(), BD_TRAP_LOG_RESET, &g_reset_avant);
}

TEST_F(Bases, AFatalEndClearsTheCurrentDatabaseAndTheHookGoesWithTheLibrary)
{
    data_base_creer(ctx(), nullptr, 0, nullptr);
    ASSERT_NE(courante, nullptr);
    err_exec_abort(ctx());
    EXPECT_EQ(courante, nullptr) << "the abort hook registered at start-up ran";
    EXPECT_EQ(data_base_nb(ctx()), 1u) << "the database itself stays for the exit to release";
}

TEST_F(Bases, TimeStampsOfOneDayDifferByOne)
{
    bd_ts t1 = ts_generer(ctx());
    bd_ts t2 = ts_generer(ctx());
    EXPECT_EQ(uint16_t(t2.nombre - t1.nombre), 1);
    EXPECT_LT(t1.nombre, 65536u);
    bd_contexte_de(ctx())->ts_compteur = 0xFFFF;
    EXPECT_EQ(ts_generer(ctx()).nombre, 0xFFFFu);
    EXPECT_EQ(ts_generer(ctx()).nombre, 0u) << "wraps at 65536";
}

TEST_F(Bases, RegionsReservedBeforeCreationLieOneAfterTheOther)
{
    uint32_t n1, n2;
    db_creer_alloc_init(ctx(), &n1);
    EXPECT_EQ(n1, 0xFFFFFFFFu);
    EXPECT_EQ(db_creer_alloc_begin(ctx(), &n1, 24), 1u);
    EXPECT_EQ(db_creer_alloc_begin(ctx(), &n2, 40), 2u);
    bd_base* a = data_base_creer(ctx(), nullptr, 0, nullptr);
    char* r1 = static_cast<char*>(db_creer_alloc_end(a, n1, 24));
    char* r2 = static_cast<char*>(db_creer_alloc_end(a, n2, 40));
    EXPECT_EQ(r2, r1 + 24);
    EXPECT_EQ(reinterpret_cast<char*>(a->regions + 2), r1);
    std::memset(r1, 1, 64);   /* the whole room is the database's */
}

} // namespace
