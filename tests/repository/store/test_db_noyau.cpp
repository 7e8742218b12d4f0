/*
 * Exercises handler tables and the modules that supply them. A table is created from rows by tag
 * on top of an optional base, gets its own handlers, is completed, and then serves calls made
 * through an object that carries its id. A stacked module answers some commands itself and hands
 * the rest down to RAM. The logs appels and recus are globals that outlive a test, so they are
 * cleared before the calls to be checked.
 */
#include "base_test.h"

#include <vector>

namespace {

std::vector<std::string> appels;

db_arg fa(db_contexte*, db_objet, db_args*)
{
    appels.push_back("fa");
    return 1;
}

// Logs before it calls on, so the log reads from the derived handler to the base one, and adds 10
// to what the inherited handler at index 1 returns: with fa behind it, 10 + 1 = 11.
db_arg fb(db_contexte* ctx, db_objet obj, db_args*)
{
    appels.push_back("fb");
    return 10 + db_pfn_appeler_herite(ctx, obj, 1, fb, nullptr, 0);
}

using HandlerTables = BaseTest;

TEST_F(HandlerTables, InheritAndOverrideAlongTheChain)
{
    // The fifth number is how many handlers a row adds to its base: TA has 3, TB on top of it 3 +
    // 1 = 4, and TC and TD add none. The first number is what comes back in kind.
    const db_pfns_ligne lignes[] = {
        {0, 0, tag4("TA  "), 0xFFFF, 3, 0, 0},
        {1, 0, tag4("TB  "), 0xFFFF, 1, 0, 0},
        {2, 0, tag4("TC  "), 0xFFFF, 0, 0, 0},
        {3, 0, tag4("TD  "), 0xFFFF, 0, 0, 0},
    };
    uint16_t kind = 99;
    EXPECT_EQ(db_pfns_creer(bd, lignes, 4, tag4("ZZZZ"), nullptr, &kind), nullptr);

    db_pfns* a = db_pfns_creer(bd, lignes, 4, tag4("TA  "), nullptr, &kind);
    EXPECT_EQ(kind, 0);
    ASSERT_EQ(a->nb_pfn, 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(a->pfn[i], db_pfn_defaut);
    EXPECT_EQ(a->herite, nullptr) << "a table without base has no inherited copy";
    EXPECT_EQ(a->marqueur, DB_PFNS_MARQUEUR);
    a->pfn[1] = fa;
    db_pfns_completer(a);

    db_pfns* b = db_pfns_creer(bd, lignes, 4, tag4("TB  "), a, &kind);
    EXPECT_EQ(kind, 1);
    ASSERT_EQ(b->nb_pfn, 4);
    EXPECT_EQ(b->pfn[1], fa) << "a derived table starts as its base";
    EXPECT_EQ(b->pfn[3], db_pfn_defaut);
    b->pfn[1] = fb;
    db_pfns_completer(b);
    EXPECT_EQ(b->herite->pfn[1], fa) << "the overridden handler stays reachable";

    db_pfns* c = db_pfns_creer(bd, lignes, 4, tag4("TC  "), b, &kind);
    db_pfns_completer(c);
    EXPECT_EQ(c->pfn[1], fb);
    EXPECT_EQ(c->herite->pfn[1], fa) << "nearest ancestor handler that differs";

    // D sits directly on A, beside B, so it takes fa from A, and the search above it for a
    // different handler ends on the default.
    db_pfns* d = db_pfns_creer(bd, lignes, 4, tag4("TD  "), a, &kind);
    db_pfns_completer(d);
    EXPECT_EQ(d->herite->pfn[1], db_pfn_defaut) << "not overridden: nothing above to inherit";

    /* Calls through an object of C: its own handler, then the inherited one. */
    db_objet o = mo_alloc(bd->tas, 8, 1);
    // Writing the table's id in the entry's user field makes this raw allocation an object of C;
    // the calls below find their table through it.
    db_entree(bd, o)->user = c->id;
    appels.clear();
    EXPECT_EQ(db_pfn_appeler(bd, o, 1, nullptr, 0), 11u);
    EXPECT_EQ(appels, (std::vector<std::string>{"fb", "fa"}));

    // C has 4 handlers, indexes 0 to 3. Index 3 exists but still holds the default, and index 9
    // lies past the end; both raise 254 on top of the engine's base 32768.
    std::string t = trace([&] { EXPECT_EQ(code_leve([&] { db_pfn_appeler(bd, o, 3, nullptr, 0); }), 32768 + 254); });
    EXPECT_EQ(t, "Unimplemented function\nError 254 in DB_RAM\n");
    EXPECT_EQ(code_leve([&] { db_pfn_appeler(bd, o, 9, nullptr, 0); }), 32768 + 254) << "beyond the table";

    mo_free(bd->tas, o);
    for (db_pfns* t2 : {d, c, b, a}) db_pfns_liberer(ctx_test(), t2);
}

TEST_F(HandlerTables, DispatchRefusesWhatIsNotALiveObject)
{
    // Four ways not to be a live object: memory without a table id, a handle already released,
    // zero, and a number that names nothing in the heap. The first is freed directly at the end;
    // the second went with its release.
    db_objet nu = mo_alloc(bd->tas, 8, 1);
    db_objet mort = db_hstring_creer(bd, "x");
    db_obj_release(bd, mort);
    for (db_objet o : {nu, mort, db_objet(0), db_objet(0x7FFFFFF0)}) {
        EXPECT_EQ(code_leve([&] { db_obj_release(bd, o); }), 32768 + DB_ERR_NON_OBJET) << o;
    }
    mo_free(bd->tas, nu);
}

/* A storage-like module stacked on RAM that records what it is sent. */
std::vector<uint16_t> recus;
db_arg marque_test(db_contexte*, db_objet, db_args*) { return 42; }

// Writing index 19 needs a table of at least 20 handlers: WAIT adds 3 here, so its base must bring
// 17 or more.
db_pfns* tables_test(db_contexte* bd, uint32_t tag, db_pfns* base)
{
    static const db_pfns_ligne lignes[] = {
        {0, 0, tag4("TST1"), 0xFFFF, 0, 0, 0},
        {1, 0, tag4("WAIT"), 0xFFFF, 3, 0, 0},
    };
    uint16_t kind;
    db_pfns* t = db_pfns_creer(bd, lignes, 2, tag, base, &kind);
    // An unknown tag gives a null table, so t is tested before kind, which has no initial value.
    if (t && kind == 1) t->pfn[19] = marque_test;
    return t;
}

void module_test(db_commande* cmd)
{
    recus.push_back(cmd->commande);
    static const db_module_pfns_fn tables[] = {tables_test, nullptr};
    switch (cmd->commande) {
    case DB_CMD_DECLARER:
        db_module_set(cmd->destinataire, db_module_ram, "TEST", "1.0", 7);
        break;
    case DB_CMD_PFNS:
        db_module_essayer(cmd, tables);
        break;
    default:
        db_module_appel_base(cmd);
        break;
    }
}

void module_nu(db_commande* cmd)
{
    if (cmd->commande == DB_CMD_DECLARER) db_module_set(cmd->destinataire, nullptr, "NU", "1.0", 0);
}

using Modules = BaseTest;

TEST_F(Modules, ErrorBasesFollowTheOrderOfDeclaration)
{
    EXPECT_EQ(ram->base_erreur, 32768);
    EXPECT_STREQ(ram->nom, "RAM");
    db_module* m[5];
    for (auto& x : m) x = db_module_declarer(noyau, module_nu);
    EXPECT_EQ(m[0]->base_erreur, 32768 + 256);
    EXPECT_EQ(m[4]->base_erreur, 32768 + 1280) << "the sixth module";
}

TEST_F(Modules, CommandsTravelDownToRamAndDerivedTablesWin)
{
    recus.clear();
    db_module* m = db_module_declarer(noyau, module_test);
    EXPECT_EQ(m->base, ram);
    EXPECT_EQ(m->valeur, 7u);

    db_requete r{};
    db_contexte* b2 = db_module_ouvrir(m, &r);
    ASSERT_NE(b2, nullptr);
    EXPECT_EQ(b2->module, m);

    db_pfns* ob = db_classe_pfns(b2, b2->classes[DBC_OB]);
    db_pfns* t = db_pfns_demander(b2, tag4("TST1"), ob);
    ASSERT_NE(t, nullptr) << "the derived module knows its own tag";
    db_pfns_liberer(ctx_test(), t);
    EXPECT_EQ(db_pfns_demander(bd, tag4("TST1"), ob), nullptr) << "RAM alone does not";
    EXPECT_EQ(db_classe_pfns(b2, b2->classes[DBC_WAIT])->pfn[19], marque_test)
        << "the derived module's table won for a tag RAM knows too";

    db_commande cmd{};
    cmd.ctx = ctx_test();
    cmd.commande = 77;
    // Preset so that the 0 checked below must have been written on the way down through
    // module_test's default branch.
    cmd.resultat = 1234;
    db_module_envoyer(m, &cmd);
    EXPECT_EQ(cmd.resultat, 0u) << "a command nobody handles ends with 0 from the last base";

    /* Destroying the kernel closes the database through its module first. */
    recus.clear();
    db_noyau_detruire(noyau);
    noyau = db_noyau_creer(ctx_test());
    EXPECT_EQ(recus, (std::vector<uint16_t>{DB_CMD_FERMER, DB_CMD_LIBERER}));
}

void module_en_panne(db_commande* cmd)
{
    switch (cmd->commande) {
    case DB_CMD_DECLARER:
        db_module_set(cmd->destinataire, db_module_ram, "PANNE", "1.0", 0);
        break;
    case DB_CMD_PFNS:
        /* Fails the build at one class: before the tables are shared, then after. */
        if (cmd->tag == uint32_t(cmd->valeur)) db_erreur(cmd->bd, module_en_panne, 9);
        db_module_appel_base(cmd);
        break;
    default:
        db_module_appel_base(cmd);
        break;
    }
}

TEST_F(Modules, AFailedBuildIsClosedWithNothingLeft)
{
    for (uint32_t tag : {tag4("DB  "), tag4("HSTR"), tag4("SLTS")}) {
        size_t avant = mm_nb_blocs();
        db_module* m = db_module_declarer(noyau, module_en_panne);
        // Set after the declaration, which writes 0 here through db_module_set. The build's
        // DB_CMD_PFNS command carries it as its own valeur, and the error fires when the tag asked
        // for equals it.
        m->valeur = tag;
        db_requete r{};
        int32_t code = 0;
        trace([&] { code = code_leve([&] { db_module_ouvrir(m, &r); }); });
        EXPECT_EQ(code, m->base_erreur + 9) << tag;
        EXPECT_EQ(m->bases[0], nullptr) << "the database was closed";
        db_module_detruire(m);
        EXPECT_EQ(mm_nb_blocs(), avant) << tag << ": everything the build made is given back";
    }
}

TEST_F(Modules, EngineErrorsNameTheModuleAndAddItsBase)
{
    db_module* m = db_module_declarer(noyau, module_test);
    int32_t code = 0;
    std::string a;
    std::string t = trace([&] {
        try {
            // The function passed, not the database, picks the name and the base of the error: bd
            // does not run on module_test. With a base of 33024 the code would be 33031.
            db_erreur_msg(bd, module_test, 7, "quoi", nullptr);
        } catch (const erreur_qor& e) {
            code = e.code;
            a = e.a;
        }
    });
    EXPECT_EQ(t, "Error 7 in DB_TEST\n");
    EXPECT_EQ(code, m->base_erreur + 7);
    EXPECT_EQ(a, "quoi");
    EXPECT_EQ(code_leve([&] { db_erreur(bd, db_module_ram, 1); }), 32769);
}

} // namespace
