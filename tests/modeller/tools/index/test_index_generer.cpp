/*
** Generate > Indexes on a parent and a child table: by kind of key, unique
** for identifying keys and one-to-one foreign keys, none for a foreign key
** that repeats another in its table, names from the table and the key made
** unique with "_" and a number, existing indexes kept and never made
** non-unique in partial mode, recreated in complete mode; a second run
** creates nothing; one Undo takes a run back.  The dialog opens on the
** remembered choices and remembers the new ones; Cancel does nothing.  A
** refused end of the transaction is reported and leaves the indexes as
** they were.
*/
#include "index_test.h"

#include "modeller/diagram/diagramme.h"
#include "modeller/shell/addin_interface.h"
#include "modeller/shell/addins_int.h"

#include "platform/base/gui/dlg.h"
#include "platform/base/gui/gui_script.h"
#include "platform/base/vec.h"

using namespace essai;

namespace {

using indexes = std::map<std::string, std::string>;

const indexes AVANT = {{"IX_C", "PK_C,-,-"}};

}  // namespace

TEST(IndexGenerer, EachKindOfKeyGetsItsIndexAndASecondRunCreatesNothing)
{
    qor_run run = lancer([&] {
        schema_index s;
        EXPECT_EQ(s.index_tous(), AVANT);
        struct {
            const char* nom;
            index_options o;
            indexes apres;
        } cas[] = {
            {"primary (the defaults)", index_options{1, 0, 1, 0, 0, 0}, {{"IX_C", "PK_C,U,-"}, {"P PK_P", "PK_P,U,DBO"}}},
            {"alternate", choix(0, 1, 0, 0), {{"IX_C", "PK_C,-,-"}, {"P AK_P", "AK_P,U,DBO"}}},
            {"foreign: FK2 repeats FK1, FK3 is one-to-one", choix(0, 0, 1, 0),
             {{"IX_C", "PK_C,-,-"}, {"C FK1", "FK1,-,DBO"}, {"C FK3", "FK3,U,DBO"}}},
            {"other", choix(0, 0, 0, 1), {{"IX_C", "PK_C,-,-"}, {"C OK_C", "OK_C,-,DBO"}}},
            {"all in complete mode", choix(1, 1, 1, 1, 1),
             {{"P PK_P", "PK_P,U,DBO"}, {"P AK_P", "AK_P,U,DBO"}, {"C PK_C", "PK_C,U,DBO"}, {"C FK1", "FK1,-,DBO"},
              {"C FK3", "FK3,U,DBO"}, {"C OK_C", "OK_C,-,DBO"}}},
        };
        for (const auto& c : cas) {
            SCOPED_TRACE(c.nom);
            EXPECT_EQ(index_generer_exec(s.b, &s.m.schema, &c.o), 1);
            EXPECT_EQ(s.index_tous(), c.apres);
            EXPECT_LT(s.b->trans_etat, uint32_t(BD_ETAT_NOMMEE)) << "no transaction left open";
            bd_log_undo(s.b);
            EXPECT_EQ(s.index_tous(), AVANT) << "one undo per run";
            EXPECT_EQ(index_generer_exec(s.b, &s.m.schema, &c.o), 1);
            EXPECT_EQ(index_generer_exec(s.b, &s.m.schema, &c.o), 1);
            EXPECT_EQ(s.index_tous(), c.apres) << "second run";
            for (int i = 0; i < 2 && s.index_tous() != AVANT; ++i) bd_log_undo(s.b);
            ASSERT_EQ(s.index_tous(), AVANT);
        }
    });
    EXPECT_TRUE(run.corps_execute);
}

TEST(IndexGenerer, PartialModeNeverLowersUniquenessAndCompleteModeRecreates)
{
    qor_run run = lancer([&] {
        schema_index s;
        {
            bd_log_garde t(s.b, "a unique index of FK1");
            s.index("IX_FK1", s.fk1, true);
            t.fin();
        }
        index_options etrangeres = choix(0, 0, 1, 0);
        EXPECT_EQ(index_generer_exec(s.b, &s.m.schema, &etrangeres), 1);
        EXPECT_EQ(s.index_tous(), (indexes{{"IX_C", "PK_C,-,-"}, {"IX_FK1", "FK1,U,-"}, {"C FK3", "FK3,U,DBO"}}));
        etrangeres.complet = 1;
        EXPECT_EQ(index_generer_exec(s.b, &s.m.schema, &etrangeres), 1);
        EXPECT_EQ(s.index_tous(), (indexes{{"IX_C", "PK_C,-,-"}, {"C FK1", "FK1,-,DBO"}, {"C FK3", "FK3,U,DBO"}}));
    });
    EXPECT_TRUE(run.corps_execute);
}

TEST(IndexGenerer, ANameTakenInTheSchemaGetsAnUnderscoreAndANumber)
{
    qor_run run = lancer([&] {
        schema_index s;
        {
            bd_log_garde t(s.b, "names taken");
            s.index("C FK1", s.ak_p, false);
            s.index("C FK3", s.ok_c, false);
            s.index("C FK3_1", s.pk_p, false);
            t.fin();
        }
        index_options etrangeres = choix(0, 0, 1, 0);
        EXPECT_EQ(index_generer_exec(s.b, &s.m.schema, &etrangeres), 1);
        indexes r = s.index_tous();
        EXPECT_EQ(r["C FK1_1"], "FK1,-,DBO");
        EXPECT_EQ(r["C FK3_2"], "FK3,U,DBO");
        EXPECT_EQ(r.size(), 6u);
    });
    EXPECT_TRUE(run.corps_execute);
}

TEST(IndexGenerer, RepeatedForeignKeysAreFoundThroughTheAddInSlots)
{
    qor_run run = lancer([&] {
        schema_index s;
        void* const* services = addin_services();
        ASSERT_EQ(services[ADDIN_INDEX_PROG_COLONNES_PREPARER], reinterpret_cast<void*>(&index_prog_colonnes_preparer));
        ASSERT_EQ(services[ADDIN_COMB_PROG_COLONNES_PREPARER], reinterpret_cast<void*>(&comb_prog_table_ref_preparer));
        ASSERT_EQ(services[ADDIN_INDEX_EQUIVALENT_EXISTE], reinterpret_cast<void*>(&index_equivalent_existe));
        contexte_module* c = qor_ctx();
        bd_programme *prog_table = nullptr, *prog_colonnes = nullptr;
        hmem deja = vec_allouer(c, nullptr, 0, sizeof(ii), 0, 0);
        data_base_switch(s.b);
        /* An empty list repeats nothing; a key that references no table never repeats. */
        EXPECT_EQ(index_equivalent_existe(deja, &s.fk2, &prog_table, &prog_colonnes), 0);
        vec_inserer(c, deja, -1, &s.fk1);
        struct {
            const char* nom;
            const ii* cle;
            int repete;
        } cas[] = {{"same columns in another order", &s.fk2, 1}, {"itself", &s.fk1, 1},
                   {"another referenced key and table column", &s.fk3, 0}, {"a key referencing nothing", &s.pk_c, 0}};
        for (const auto& k : cas) EXPECT_EQ(index_equivalent_existe(deja, k.cle, &prog_table, &prog_colonnes), k.repete) << k.nom;
        /* The columns program yields the members' columns in sequence order. */
        std::vector<std::string> noms;
        ii col{};
        bd_programme* run2 = bd_exec(s.b, prog_colonnes, &s.fk2, &col);
        while (bd_suivant(run2)) noms.push_back(texte(s.b, col, "colonne", "nom"));
        bd_fin(run2);
        EXPECT_EQ(noms, (std::vector<std::string>{"C2", "C1"}));
        /* A program still valid is kept. */
        bd_programme* avant = prog_colonnes;
        index_prog_colonnes_preparer(&prog_colonnes);
        EXPECT_EQ(prog_colonnes, avant);
        vec_liberer(c, deja);
        bd_libere(c, prog_table);
        bd_libere(c, prog_colonnes);
    });
    EXPECT_TRUE(run.corps_execute);
}

TEST(IndexGenerer, TheDialogOpensOnTheRememberedChoicesAndCancelDoesNothing)
{
    qor_run run = lancer([&] {
        schema_index s;
        index_options* o = index_options_get();
        *o = index_options{};
        /* Cancel: nothing runs, the choices stay. */
        gui_repondre_dialogue([&](fenetre dlg) {
            EXPECT_EQ(dlg_get_choix(dlg, 4, 5), 5);
            EXPECT_EQ(dlg_get_porte(dlg, 7), 1);
            for (int32_t i : {8, 9, 10}) EXPECT_EQ(dlg_get_porte(dlg, i), 0);
            dlg_set_porte(dlg, 9, 1);
            simul_presser(dlg, 2);
        });
        EXPECT_EQ(index_dlg(0, o), 0);
        EXPECT_EQ(o->etrangere, 0);
        /* Generate: the choices are kept for the next time. */
        gui_repondre_dialogue([&](fenetre dlg) {
            dlg_set_choix(dlg, 4, 5, 4);
            dlg_set_porte(dlg, 7, 0);
            dlg_set_porte(dlg, 9, 1);
            simul_presser(dlg, 1);
        });
        EXPECT_EQ(index_dlg(0, o), 1);
        EXPECT_EQ(o->complet, 1);
        EXPECT_EQ(o->primaire, 0);
        EXPECT_EQ(o->etrangere, 1);
        gui_repondre_dialogue([&](fenetre dlg) {
            EXPECT_EQ(dlg_get_choix(dlg, 4, 5), 4);
            EXPECT_EQ(dlg_get_porte(dlg, 7), 0);
            EXPECT_EQ(dlg_get_porte(dlg, 9), 1);
            simul_presser(dlg, 2);
        });
        EXPECT_EQ(index_dlg(0, o), 0);

        /* The command of a diagram window: its schema, the choices it remembers. */
        fen_repres fen{};
        fen.base = s.b;
        fen.repres = s.m.schema;
        gui_repondre_dialogue([&](fenetre dlg) { simul_presser(dlg, 1); });
        index_generer(&fen);
        EXPECT_EQ(s.index_tous(), (indexes{{"IX_C", "PK_C,-,-"}, {"C FK1", "FK1,-,DBO"}, {"C FK3", "FK3,U,DBO"}}));
        *o = index_options{};
    });
    EXPECT_TRUE(run.corps_execute);
}

namespace {

bd_trap_proc g_validation_avant = nullptr;

/* A validation that always finds an error: the end of any transaction fails. */
void validation_refuser(bd_base* b)
{
    bd_log_add_err_warn(b, 0, 9999, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0);
    if (auto p = reinterpret_cast<void (*)(bd_base*)>(g_validation_avant)) p(b);
}

}  // namespace

TEST(IndexGenerer, ARefusedEndIsReportedAndLeavesTheIndexesAsTheyWere)
{
    qor_run run = lancer([&] {
        schema_index s;
        bd_trap_add(qor_ctx(), BD_TRAP_LOG_VALIDER, bd_trap_fn(&validation_refuser), &g_validation_avant);
        index_options tout = choix(1, 1, 1, 1, 1);
        int r = 0;
        try {
            r = index_generer_exec(s.b, &s.m.schema, &tout);
        } catch (const erreur_qor& e) {
            r = -2;
            ADD_FAILURE() << "raised " << e.code;
        }
        bd_trap_del(qor_ctx(), BD_TRAP_LOG_VALIDER, &g_validation_avant);
        EXPECT_EQ(r, 0);
        EXPECT_LT(s.b->trans_etat, uint32_t(BD_ETAT_NOMMEE));
        EXPECT_EQ(s.index_tous(), AVANT);
    });
    EXPECT_TRUE(run.corps_execute);
}
