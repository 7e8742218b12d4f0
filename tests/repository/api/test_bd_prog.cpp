/* Query programs: a table of programs over a small model and the rows they
** give; runs that overlap, stale programs, unbalanced conditions, updating
** programs, errors while compiling, the immediate form and the listing. */
#include "modele_test.h"

#include <functional>

namespace {

/* Every program of the table takes the same arguments: 0 the schema,
** 1 and 2 occurrences it writes, 3 a value it writes. */
struct Prog : ModeleTest {
    // These cells receive what a run writes. lignes passes their addresses as arguments 1, 2 and 3
    // and reads them again after each step, so a new row overwrites the one before.
    ii a{}, b{};
    bd_valeur v{};
    // Keeps the constants made by cte until the end of the test, so that TearDown can release them
    // after the programs naming them have run.
    std::vector<bd_valeur> constantes;

    // The constants are released before the base fixture is torn down, because its leak check
    // would otherwise count them and the release still needs ctx().
    void TearDown() override
    {
        for (bd_valeur& c : constantes) bd_mem_incr_decr(ctx(), &c, 0);
        ModeleTest::TearDown();
    }
    uintptr_t cte(const char* s)
    {
        constantes.push_back(texte(s));
        return bd_constant(ctx(), &constantes.back());
    }
    // Turns a meta record's address into the integer form of an operand, the same form that
    // bd_constant returns.
    uintptr_t p(const void* m) { return reinterpret_cast<uintptr_t>(m); }
    const meta_coll* coll(const char* c, int rang)
    {
        return bd_find_pmcoll_type_ordre(ctx(), comp(c), 1, uint32_t(rang));
    }

    /* Runs a kept program and gives its rows: "a.b=v" with the parts asked. */
    std::vector<std::string> lignes(bd_programme* prog, const char* parties)
    {
        std::vector<std::string> r;
        // The position in this array is the argument number: bd_arg(0) reads the schema, bd_arg(1)
        // stands for a, bd_arg(2) for b and bd_arg(3) for v.
        void* args[4] = {&schema, &a, &b, &v};
        bd_programme* run = bd_exec_indirect(base, prog, args);
        // The guard ends the run when the function is left, also by an exception, so the same
        // program can be run again by the next call.
        bd_run_garde garde(run);
        while (bd_suivant(run)) {
            std::string s;
            // Builds one row from the letters asked: with "av", a table CLIENT and a value ID give
            // "CLIENT.ID". A letter other than a or b reads v, and a null occurrence shows as
            // "<null>".
            for (const char* q = parties; *q; ++q) {
                if (!s.empty()) s += ".";
                s += *q == 'a' ? nom_de(a) : *q == 'b' ? nom_de(b) : texte_de(v);
            }
            r.push_back(s);
        }
        return r;
    }
};

using V = std::vector<std::string>;

TEST_F(Prog, ATableOfProgramsGivesTheirRows)
{
    const meta_comp* table = comp("table");
    auto les_colonne = p(attr("table", "les_colonne"));
    auto c_nom = p(attr("colonne", "nom"));
    auto t_nom = p(attr("table", "nom"));
    struct cas {
        const char* quoi;
        // Emits the operations of the program. It is called between bd_ouvrir and bd_fermer, and
        // captures the locals above by reference, so a case cannot outlive this test.
        std::function<void()> compiler;
        const char* parties;
        V attendu;
    };
    // The expected rows are compared as vectors, so their order counts as much as their content.
    const cas table_cas[] = {
        {"the tables of a schema",
         [&] { bd_global(ctx(), BD_OP_TABLE, bd_arg(0), table, bd_arg(1)); },
         "a", {"CLIENT", "COMMANDE", "VIDE"}},
        {"each table's columns: two choice points",
         [&] {
             // The last choice point advances first: all columns of CLIENT come before COMMANDE is
             // taken. VIDE has no column, so the join gives it no row.
             bd_global(ctx(), BD_OP_TABLE, bd_arg(0), table, bd_arg(1));
             bd_global(ctx(), BD_OP_JOIN, bd_arg(1), les_colonne, bd_arg(2));
         },
         "ab", {"CLIENT.ID", "CLIENT.NOM", "CLIENT.VILLE", "COMMANDE.DATE", "COMMANDE.ID", "COMMANDE.CLIENT_ID"}},
        {"an outer join keeps the table without columns",
         [&] {
             bd_global(ctx(), BD_OP_TABLE, bd_arg(0), table, bd_arg(1));
             bd_global(ctx(), BD_OP_JOIN, bd_arg(1), les_colonne, bd_arg(2));
             // The modifier comes after the join it changes. The six joined rows stay as they
             // were, and VIDE adds a seventh with a null column.
             bd_global(ctx(), BD_OP_OUTER);
         },
         "ab", {"CLIENT.ID", "CLIENT.NOM", "CLIENT.VILLE", "COMMANDE.DATE", "COMMANDE.ID", "COMMANDE.CLIENT_ID",
                "VIDE.<null>"}},
        {"a reverse join walks backwards",
         [&] {
             bd_global(ctx(), BD_OP_TABLE, bd_arg(0), table, bd_arg(1));
             // A reversal is given after each of the two choice points, and both orders come back
             // turned: COMMANDE before CLIENT, and within COMMANDE the columns CLIENT_ID, ID,
             // DATE.
             bd_global(ctx(), BD_OP_REVERSE);
             bd_global(ctx(), BD_OP_JOIN, bd_arg(1), les_colonne, bd_arg(2));
             bd_global(ctx(), BD_OP_REVERSE);
         },
         "ab", {"COMMANDE.CLIENT_ID", "COMMANDE.ID", "COMMANDE.DATE", "CLIENT.VILLE", "CLIENT.NOM", "CLIENT.ID"}},
        {"a sorted join follows the collection's order",
         [&] {
             bd_global(ctx(), BD_OP_TABLE, bd_arg(0), table, bd_arg(1));
             // COMMANDE tells the two joins apart: the plain link gives DATE, ID, CLIENT_ID, the
             // collection ID, CLIENT_ID, DATE. CLIENT's columns come in the same order both ways.
             bd_global(ctx(), BD_OP_SJOIN, bd_arg(1), coll("colonne", 3), bd_arg(2));
         },
         "ab", {"CLIENT.ID", "CLIENT.NOM", "CLIENT.VILLE", "COMMANDE.ID", "COMMANDE.CLIENT_ID", "COMMANDE.DATE"}},
        {"bd_continue skips the other tables before their columns are walked",
         [&] {
             bd_global(ctx(), BD_OP_TABLE, bd_arg(0), table, bd_arg(1));
             // The name goes to a temporary, so the caller's cells receive nothing but the table
             // and its column.
             bd_global(ctx(), BD_OP_CONSULTER, bd_arg(1), t_nom, bd_tmp(7));
             bd_global(ctx(), BD_OP_EQ, bd_tmp(7), cte("COMMANDE"));
             bd_global(ctx(), BD_OP_CONTINUE);
             bd_global(ctx(), BD_OP_JOIN, bd_arg(1), les_colonne, bd_arg(2));
         },
         "ab", {"COMMANDE.DATE", "COMMANDE.ID", "COMMANDE.CLIENT_ID"}},
        {"a condition at the end keeps the rows where it holds",
         [&] {
             bd_global(ctx(), BD_OP_TABLE, bd_arg(0), table, bd_arg(1));
             bd_global(ctx(), BD_OP_JOIN, bd_arg(1), les_colonne, bd_arg(2));
             bd_global(ctx(), BD_OP_CONSULTER, bd_arg(2), c_nom, bd_arg(3));
             // The condition still standing when the program is closed filters the rows: of the
             // six columns, the two named ID remain.
             bd_global(ctx(), BD_OP_EQ, bd_arg(3), cte("ID"));
         },
         "av", {"CLIENT.ID", "COMMANDE.ID"}},
        {"or, not and and combine conditions",
         [&] {
             bd_global(ctx(), BD_OP_TABLE, bd_arg(0), table, bd_arg(1));
             bd_global(ctx(), BD_OP_JOIN, bd_arg(1), les_colonne, bd_arg(2));
             bd_global(ctx(), BD_OP_CONSULTER, bd_arg(2), c_nom, bd_arg(3));
             // Conditions are combined in postfix order, each operator taking the latest ones. ID
             // and NOM make the OR true and the NOT false, so they drop out. VILLE passes the NOT
             // but is not below "E". DATE and CLIENT_ID pass both, and one condition is left at
             // the end.
             bd_global(ctx(), BD_OP_EQ, bd_arg(3), cte("ID"));
             bd_global(ctx(), BD_OP_EQ, bd_arg(3), cte("NOM"));
             bd_global(ctx(), BD_OP_OR);
             bd_global(ctx(), BD_OP_NOT);
             bd_global(ctx(), BD_OP_LT, bd_arg(3), cte("E"));
             bd_global(ctx(), BD_OP_AND);
         },
         "av", {"COMMANDE.DATE", "COMMANDE.CLIENT_ID"}},
        {"a read of a link is a join; a universal attribute by its name",
         [&] {
             // The table found here stays in a temporary. Argument 1 is written later, by reading
             // the column's link back to its table, which proves that the read delivers an
             // occurrence.
             bd_global(ctx(), BD_OP_TABLE, bd_arg(0), table, bd_tmp(0));
             bd_global(ctx(), BD_OP_JOIN, bd_tmp(0), les_colonne, bd_arg(2));
             bd_global(ctx(), BD_OP_CONSULTER, bd_arg(2), attr("colonne", "le_table"), bd_arg(1));
             // A name given as text is matched with the occurrence's concept while the program
             // runs, so a concept lacking it raises an error at the step, not here.
             bd_global(ctx(), BD_OP_CONSULTER, bd_arg(1), "nom", bd_arg(3));
             bd_global(ctx(), BD_OP_NE, bd_arg(3), cte("CLIENT"));
         },
         "bv", {"DATE.COMMANDE", "ID.COMMANDE", "CLIENT_ID.COMMANDE"}},
        {"every member of a collection without owner",
         [&] { bd_global(ctx(), BD_OP_STABLE, coll("projet", 1), bd_arg(1)); },
         "a", {"P"}},
        {"a level test pushes whether the level exists",
         [&] {
             bd_global(ctx(), BD_OP_TABLE, bd_arg(0), table, bd_arg(1));
             // The pushed condition is false for all three tables, so none of them gives a row.
             bd_global(ctx(), BD_OP_GET_II_HIER, bd_arg(1), comp("colonne"), bd_arg(2));
         },
         "a", {}},
        {"a program without choice point gives at most one row",
         [&] { bd_global(ctx(), BD_OP_CONSULTER, bd_arg(0), attr("repres_velq", "nom"), bd_arg(3)); },
         "v", {"M"}},
        {"a program without operations gives none", [] {}, "v", {}},
    };
    for (const cas& c : table_cas) {
        bd_programme* prog = nullptr;
        // Giving a cell asks for a program that is kept: its address is stored there, and the
        // bd_global calls up to bd_fermer add operations to it instead of executing them.
        bd_ouvrir(ctx(), &prog);
        c.compiler();
        EXPECT_EQ(bd_fermer(ctx()), nullptr) << "a kept program is not run at once";
        ASSERT_NE(prog, nullptr) << c.quoi;
        EXPECT_EQ(lignes(prog, c.parties), c.attendu) << c.quoi;
        // A finished run must leave no position or value behind in the program, or the second pass
        // would give other rows.
        EXPECT_EQ(lignes(prog, c.parties), c.attendu) << c.quoi << ", run a second time";
        // A kept program belongs to the caller, who releases it once no run uses it.
        bd_libere(ctx(), prog);
    }
}

TEST_F(Prog, AnOuterJoinOverAnEmptyLinkToOneGivesOneNullRow)
{
    ii col{}, dom{};
    bdut_join(base, &client, attr("table", "les_colonne"), &col);
    for (bool outer : {true, false}) {
        bd_programme* prog = nullptr;
        bd_ouvrir(ctx(), &prog);
        bd_global(ctx(), BD_OP_JOIN, bd_arg(0), attr("colonne", "le_domaine"), bd_arg(1));
        if (outer) bd_global(ctx(), BD_OP_OUTER);
        bd_fermer(ctx());
        // A value that is not null is put in the cell first, so finding it null afterwards proves
        // that the run wrote it.
        dom.objet = 0xBAD;
        bd_programme* run = bd_exec(base, prog, &col, &dom);
        // The plain join finds nothing and gives no row. The outer join gives one, and the next
        // step returns 0 in both cases.
        EXPECT_EQ(bd_suivant(run), outer ? 1u : 0u);
        if (outer) {
            EXPECT_TRUE(ii_est_nul(&dom));
        }
        EXPECT_EQ(bd_suivant(run), 0u);
        bd_fin(run);
        bd_libere(ctx(), prog);
    }
}

TEST_F(Prog, AProgramRunAgainWhileItRunsRunsOnACopy)
{
    bd_programme* prog = nullptr;
    bd_ouvrir(ctx(), &prog);
    bd_global(ctx(), BD_OP_TABLE, bd_arg(0), comp("table"), bd_arg(1));
    bd_fermer(ctx());
    ii t1{}, t2{};
    // The first run uses the program record itself. While it is open, the record holds its
    // position and cannot serve a second run.
    bd_programme* r1 = bd_exec(base, prog, &schema, &t1);
    EXPECT_EQ(r1, prog);
    ASSERT_TRUE(bd_suivant(r1));
    bd_programme* r2 = bd_exec(base, prog, &schema, &t2);
    EXPECT_NE(r2, r1) << "the second run has a copy of its own";
    std::vector<std::string> vus;
    /* Interleaved: each run keeps its own place. */
    while (bd_suivant(r2)) {
        vus.push_back(nom_de(t2));
        // r1 has already given CLIENT, so it stays one table ahead: r2 gives CLIENT, r1 COMMANDE,
        // r2 COMMANDE, r1 VIDE, r2 VIDE. By then r1 is exhausted and adds nothing.
        if (bd_suivant(r1)) vus.push_back("r1:" + nom_de(t1));
    }
    EXPECT_EQ(vus, (V{"CLIENT", "r1:COMMANDE", "COMMANDE", "r1:VIDE", "VIDE"}));
    bd_fin(r2);
    // r1 is still open, so the program itself remains busy and the new run needs the copy that r2
    // has just given back.
    bd_programme* r3 = bd_exec(base, prog, &schema, &t2);
    EXPECT_EQ(r3, r2) << "the copy is reused once its run ended";
    bd_fin(r3);
    bd_fin(r1);
    bd_libere(ctx(), prog);
}

TEST_F(Prog, ConditionsMustBalanceAndAnErrorAbandonsTheProgram)
{
    bd_valeur x = texte("x");
    bd_programme* prog = nullptr;
    bd_ouvrir(ctx(), &prog);
    bd_global(ctx(), BD_OP_EQ, bd_arg(0), bd_arg(1));
    bd_global(ctx(), BD_OP_EQ, bd_arg(0), bd_arg(1));
    // Each comparison leaves one condition and the conjunction replaces two by one: 1 + 1 - 1 = 1,
    // which bd_fermer accepts.
    bd_global(ctx(), BD_OP_AND);
    EXPECT_EQ(bd_fermer(ctx()), nullptr);
    EXPECT_EQ(bdut_count(base, prog, &x, &x), 1u) << "two comparisons and their conjunction leave one condition";
    bd_libere(ctx(), prog);

    bd_ouvrir(ctx(), &prog);
    uintptr_t c = bd_constant(ctx(), &x);
    bd_global(ctx(), BD_OP_EQ, bd_arg(0), c);
    // With no operator to join them, two conditions are left at the close. bd_fermer raises an
    // error and discards the program, so there is nothing to release afterwards.
    bd_global(ctx(), BD_OP_EQ, bd_arg(0), c);
    EXPECT_EQ(code_leve([&] { bd_fermer(ctx()); }), ERR_PRECONDITION);
    EXPECT_EQ(prog, nullptr) << "the abandoned program left the caller's cell";
    EXPECT_EQ(code_leve([&] { bd_fermer(ctx()); }), ERR_PRECONDITION) << "nothing is under construction any more";

    bd_ouvrir(ctx(), &prog);
    // An error raised while an operation is being added also abandons the program, without waiting
    // for bd_fermer.
    EXPECT_EQ(code_leve([&] { bd_global(ctx(), BD_OP_CONSULTER, bd_arg(0), "pas_un_attribut", bd_arg(1)); }),
              ERR_PRECONDITION);
    EXPECT_EQ(prog, nullptr);

    /* An error of the caller's own, between two calls, that reaches the
    ** handler the program was begun under. */
    try {
        // The frame is opened before bd_ouvrir, so the program is begun under it, and an error
        // that reaches this frame takes the program with it.
        erreur_cadre cadre(ctx());
        bd_ouvrir(ctx(), &prog);
        bd_global(ctx(), BD_OP_EQ, bd_arg(0), bd_arg(1));
        raise_erreur_avec_msg(ctx(), ERR_PRECONDITION, "the caller's own");
    } catch (const erreur_qor&) {
    }
    EXPECT_EQ(prog, nullptr) << "the abandoned program left the caller's cell";
    // The operands are addresses of real values, not bd_arg numbers. The comparison is executed
    // and its result returned, where an open program would have recorded it.
    EXPECT_EQ(bd_global(ctx(), BD_OP_EQ, &x, &x), 1u) << "done at once: nothing is under construction";
    /* One the caller's handler caught inside leaves it under construction. */
    bd_ouvrir(ctx(), &prog);
    try {
        // Here the frame is opened after bd_ouvrir. The error stops at this inner frame and never
        // reaches the one the program was begun under.
        erreur_cadre cadre(ctx());
        raise_erreur_avec_msg(ctx(), ERR_PRECONDITION, "handled inside");
    } catch (const erreur_qor&) {
    }
    bd_global(ctx(), BD_OP_EQ, bd_arg(0), bd_arg(1));
    EXPECT_EQ(bd_fermer(ctx()), nullptr);
    EXPECT_EQ(bdut_count(base, prog, &x, &x), 1u);
    bd_libere(ctx(), prog);
    // Released last, since the programs above take it as an argument or as the source of a
    // constant.
    bd_mem_incr_decr(ctx(), &x, 0);
}

TEST_F(Prog, AStaleProgramIsReleasedAndCompiledAgain)
{
    bd_programme* prog = nullptr;
    auto compiler = [&] {
        bd_ouvrir(ctx(), &prog);
        bd_global(ctx(), BD_OP_TABLE, bd_arg(0), comp("table"), bd_arg(1));
        bd_fermer(ctx());
    };
    compiler();
    // 0 means the program still applies and is untouched. 1 means it must be compiled again, and
    // that the old one has already been released.
    EXPECT_EQ(bd_prog_invalide(ctx(), prog), 0u);
    ii t{};
    EXPECT_EQ(bdut_count(base, prog, &schema, &t), 3u);

    /* Another meta-model made current: the program no longer applies. */
    meta_modele* autre = meta_load(ctx(), META_ID_IMAGE, meta_callbacks, nullptr);
    ASSERT_NE(autre, mm);
    EXPECT_EQ(bd_prog_invalide(ctx(), prog), 1u) << "released";
    // A null program counts as stale, so a caller can use the same check for the first compilation
    // and for later ones.
    EXPECT_EQ(bd_prog_invalide(ctx(), nullptr), 1u);
    data_base_switch(base);
    ASSERT_EQ(meta_courant(ctx()), mm);
    // Compiled once the first meta-model is current again, since a program applies to the model it
    // was compiled under. This also replaces the released pointer in prog.
    compiler();
    EXPECT_EQ(bd_prog_invalide(ctx(), prog), 0u);
    EXPECT_EQ(bdut_count(base, prog, &schema, &t), 3u);
    bd_libere(ctx(), prog);
}

TEST_F(Prog, AProgramOfAnUnloadedMetaModelIsStaleWhateverAddressTheNextOneTakes)
{
    /* The modeller unloads its meta-model at the end of a run and loads it
    ** again for the next: the new record may take the old one's address,
    ** while the records the program names are gone. */
    meta_modele* ancien = meta_load(ctx(), META_ID_IMAGE, meta_callbacks, nullptr);
    ASSERT_EQ(meta_courant(ctx()), ancien);
    bd_programme* prog = nullptr;
    bd_ouvrir(ctx(), &prog);
    // The concept is looked up through the context, so the program names a record of the model
    // that is about to be unloaded.
    bd_global(ctx(), BD_OP_TABLE, bd_arg(0), bd_pmcomp_from_nom_tf(ctx(), "table", 3), bd_arg(1));
    bd_fermer(ctx());
    // The calls return the slots of the two hooks. Reading them gives the installed procedures,
    // which the test then calls directly.
    auto basculer = reinterpret_cast<meta_hook_switch>(*meta_trap_add(ctx(), META_HOOK_SWITCH, nullptr, nullptr));
    auto decharger = reinterpret_cast<meta_hook_decharger>(*meta_trap_add(ctx(), META_HOOK_DECHARGER, nullptr, nullptr));
    // The model is made not current before it is unloaded, so the context does not keep pointing
    // at a record that is gone.
    basculer(ctx(), nullptr);
    decharger(ctx(), ancien);
    meta_modele* nouveau = meta_load(ctx(), META_ID_IMAGE, meta_callbacks, nullptr);
    ASSERT_EQ(meta_courant(ctx()), nouveau);
    // The check must answer 1 whether or not the new model has the old address, so the two
    // addresses are not compared here. The program is released by the check itself.
    EXPECT_EQ(bd_prog_invalide(ctx(), prog), 1u) << "released";
}

TEST_F(Prog, AnUpdatingProgramRunsToItsEndInsideATransaction)
{
    // The value takes its type from the attribute it will be written to. The other bytes stay
    // zero, and the first one set to 1 is what is counted below.
    bd_valeur oui{};
    oui.type = attr("colonne", "null_poss")->pmtype;
    oui.octets[0] = 1;
    bd_programme* prog = nullptr;
    bd_ouvrir(ctx(), &prog);
    uintptr_t c = bd_constant(ctx(), &oui);
    // The join is the choice point of the update: the write after it is repeated for every column,
    // without the caller stepping.
    bd_global(ctx(), BD_OP_JOIN, bd_arg(0), attr("table", "les_colonne"), bd_tmp(0));
    bd_global(ctx(), BD_OP_MODIFIER, bd_tmp(0), attr("colonne", "null_poss"), c);
    bd_fermer(ctx());
    EXPECT_EQ(code_leve([&] { bd_exec(base, prog, &client); }), ERR_PRECONDITION) << "outside a transaction";

    bd_log_debut_nommer(base, "t");
    // The whole update happens inside bd_exec, which returns null, so there is neither bd_suivant
    // nor bd_fin to call.
    EXPECT_EQ(bd_exec(base, prog, &client), nullptr) << "it has run: there is no run to step";
    EXPECT_EQ(base->trans_profondeur, 1u) << "its nested transaction is closed";
    bd_log_fin2(base, 0);
    ii col{};
    ii_enum e;
    ii_enum_debut(base, &e, 0, &client, attr("table", "les_colonne"), &col);
    // Adds up the low byte of the attribute over CLIENT's columns. Three columns, each set to 1,
    // give 3.
    uint32_t n = 0;
    while (ii_enum_suivant(&e)) n += lire_mot(col, "colonne", "null_poss") & 0xFF;
    ii_enum_fin(&e);
    EXPECT_EQ(n, 3u);
    bd_libere(ctx(), prog);

    /* Not kept: run at once by bd_fermer, with no arguments. */
    bd_log_debut_nommer(base, "t2");
    // Without a cell to keep it in, the program is executed by bd_fermer. No caller could supply
    // arguments, so bd_arg(0) is refused and the same creation with bd_tmp(0) is accepted.
    bd_ouvrir(ctx(), nullptr);
    bd_global(ctx(), BD_OP_AJOUTER, bd_arg(0), comp("table"));
    EXPECT_EQ(code_leve([&] { bd_fermer(ctx()); }), ERR_PRECONDITION) << "it cannot have arguments";
    bd_ouvrir(ctx(), nullptr);
    bd_global(ctx(), BD_OP_AJOUTER, bd_tmp(0), comp("table"));
    EXPECT_EQ(bd_fermer(ctx()), nullptr);
    bd_log_enum le{};
    // Counts the log entries that are both a creation and of the table concept. The refused
    // program must have added none, so exactly one is expected.
    uint32_t crees = 0;
    bd_log_enum_debut(base, &le);
    while (bd_log_enum_suivant(&le)) crees += le.statut == BD_STATUT_CREE && le.comp == comp("table");
    bd_log_enum_fin(&le);
    EXPECT_EQ(crees, 1u);
    // Undoes the transaction, so the table created above is not kept.
    bd_log_rollback(base);
}

TEST_F(Prog, ValuesReadByARunAreItsOwnUntilTheNextRow)
{
    /* The fixture's leak check ends the test: every read value must be
    ** dropped by the run, whether it ends normally or by an error. */
    bd_programme* prog = nullptr;
    bd_ouvrir(ctx(), &prog);
    bd_global(ctx(), BD_OP_TABLE, bd_arg(0), comp("table"), bd_arg(1));
    bd_global(ctx(), BD_OP_CONSULTER, bd_arg(1), attr("table", "nom"), bd_tmp(0));
    // The name is read into a temporary of the run and duplicated from there into the caller's
    // cell, so both the temporary and the argument hold a value between steps.
    bd_global(ctx(), BD_OP_DUPL, bd_arg(2), bd_tmp(0));
    bd_fermer(ctx());
    bd_valeur copie{};
    bd_programme* run = bd_exec(base, prog, &schema, &a, &copie);
    ASSERT_TRUE(bd_suivant(run));
    EXPECT_EQ(texte_de(copie), "CLIENT");
    // The caller does not release CLIENT before this step: the run drops it when it writes
    // COMMANDE.
    ASSERT_TRUE(bd_suivant(run));
    EXPECT_EQ(texte_de(copie), "COMMANDE");
    // Ended before VIDE is reached, so bd_fin also has to drop the values of the current row.
    bd_fin(run);

    /* A universal attribute that a concept lacks stops the run with 256. */
    bd_libere(ctx(), prog);
    bd_ouvrir(ctx(), &prog);
    bd_global(ctx(), BD_OP_TABLE, bd_arg(0), comp("table"), bd_arg(1));
    // This read comes before the one that fails, so the run holds a value when the error is raised
    // and the leak check covers that path too.
    bd_global(ctx(), BD_OP_CONSULTER, bd_arg(1), attr("table", "nom"), bd_tmp(0));
    // The attribute exists on the column concept, so the name is accepted while compiling. The
    // occurrence is a table, which lacks it, so the error comes at the first step.
    bd_global(ctx(), BD_OP_CONSULTER, bd_arg(1), "le_table", bd_tmp(1));
    bd_fermer(ctx());
    run = bd_exec(base, prog, &schema, &a);
    EXPECT_EQ(code_leve([&] { bd_suivant(run); }), ERR_PRECONDITION);
    EXPECT_EQ(bd_suivant(run), 0u) << "the run is over";
    // An error ends the stepping but not the ownership: the run is still closed with bd_fin before
    // the program is released.
    bd_fin(run);
    bd_libere(ctx(), prog);
}

TEST_F(Prog, TheStandardProgramsTakeTheirMetaRecordsAsArguments)
{
    bd_valeur nom{};
    EXPECT_EQ(bd_exec_indirect_et_lire(base, bd_prog_standard(ctx(), BD_PROG_CONSULTER),
                                       std::vector<void*>{&client, const_cast<meta_attr*>(attr("table", "nom")), &nom}.data()),
              1u);
    EXPECT_EQ(texte_de(nom), "CLIENT") << "borrowed from the run until it ended: the store still holds it";
    ii col{};
    // A standard program has no meta record compiled in: the link is argument 1, between the
    // starting occurrence and the result cell. Replacing that one entry by a collection serves the
    // sorted join below.
    void* args[3] = {&commande, const_cast<meta_attr*>(attr("table", "les_colonne")), &col};
    bd_programme* run = bd_exec_indirect(base, bd_prog_standard(ctx(), BD_PROG_JOIN), args);
    std::vector<std::string> noms;
    while (bd_suivant(run)) noms.push_back(nom_de(col));
    bd_fin(run);
    EXPECT_EQ(noms, (V{"DATE", "ID", "CLIENT_ID"}));
    args[1] = const_cast<meta_coll*>(coll("colonne", 3));
    EXPECT_EQ(bdut_count(base, bd_prog_standard(ctx(), BD_PROG_SJOIN), args[0], args[1], args[2]), 3u);
}

TEST_F(Prog, ImmediateOperationsAndTheListing)
{
    bd_valeur nom{};
    bd_consulter_n(ctx(), &client, attr("table", "nom"), &nom, nullptr);
    EXPECT_EQ(texte_de(nom), "CLIENT");
    EXPECT_EQ(bd_global(ctx(), BD_OP_EQ, &nom, &nom), 1u);
    EXPECT_EQ(bd_global(ctx(), BD_OP_NE, &nom, &nom), 0u);
    // A value read by an immediate operation has no run to drop it, so the caller releases it.
    bd_mem_incr_decr(ctx(), &nom, 0);
    bd_valeur neuf = texte("CLIENTS");
    EXPECT_EQ(code_leve([&] { bd_modifier_n(ctx(), &client, attr("table", "nom"), &neuf, nullptr); }),
              ERR_PRECONDITION)
        << "a write outside a transaction";
    bd_log_debut_nommer(base, "t");
    bd_modifier_n(ctx(), &client, attr("table", "nom"), &neuf, nullptr);
    bd_log_fin2(base, 0);
    EXPECT_EQ(nom_de(client), "CLIENTS");

    bd_programme* prog = nullptr;
    bd_ouvrir(ctx(), &prog);
    // Temporaries are renumbered from zero in the listing: number 5 here is printed as bd_tmp(0).
    bd_global(ctx(), BD_OP_TABLE, bd_arg(0), comp("table"), bd_tmp(5));
    bd_global(ctx(), BD_OP_CONSULTER, bd_tmp(5), attr("table", "nom"), bd_arg(1));
    bd_global(ctx(), BD_OP_EQ, bd_arg(1), cte("X"));
    bd_fermer(ctx());
    EXPECT_EQ(bd_prog_nb_arg(ctx(), prog), 2u);
    // An argument is described by the attribute read into it, which tells a caller what kind of
    // value to expect there.
    EXPECT_EQ(bd_prog_pm_from_arg(ctx(), prog, bd_arg(1)), attr("table", "nom"));
    EXPECT_EQ(bd_prog_pm_from_arg(ctx(), prog, bd_arg(0)), nullptr) << "a first operand pairs with nothing";
    std::string sortie;
    err_set_sortie([&](const char* s) { sortie += s; });
    bd_prog_print(ctx(), prog);
    // The output is put back before the comparison, since the installed function refers to the
    // local string.
    err_set_sortie(nullptr);
    EXPECT_EQ(sortie, "PROG DEBUT =========== 2 ================\n"
                      "bd_table, bd_arg(0), c.table, bd_tmp(0)\n"
                      "bd_consulter, bd_tmp(0), a.table.nom, bd_arg(1)\n"
                      "bd_eq, bd_arg(1), bd_cte('X')\n"
                      "PROG FIN   =============================\n");
    bd_libere(ctx(), prog);
}

} // namespace
