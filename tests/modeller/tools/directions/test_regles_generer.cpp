/*
** Generate > Direction Rules on a small schema: partial generation fills
** the null rules, correction also the invalid ones, complete generation
** writes (and counts) every rule that has a default, even one that holds
** it already; a direction whose key has no row keeps its rules; each run
** is undone in one step.  The dialog opens on Partial, Cancel changes
** nothing, and the alert counts what was written.  The command takes the
** schema of the window it came from.  A refused end of the transaction is
** reported and leaves every rule as it was.
*/
#include "regles_test.h"

#include "modeller/diagram/diagramme.h"

#include "platform/base/gui/dlg.h"
#include "platform/base/gui/gui_script.h"

using namespace essai;

namespace {

const char* const REGLES[3] = {"regle_ajout", "regle_modif", "regle_effacmt"};

/* A (0,N)-(0,1) connector whose parent deletes in CASCADE (allowed, not the
** default) and whose child updates in SET DEFAULT (not allowed), and a
** connector of two children, its parent's insert rule "RESTRICT". */
struct schema_generation {
    schema_regles s;
    ii parent{}, enfant{}, orphelin1{}, orphelin2{};

    schema_generation() : s(modele_creer(0, 0))
    {
        bd_log_garde t(s.b, "connectors");
        std::tie(parent, enfant) = s.connecteur({"0", "N", false}, {"0", "1", true});
        std::tie(orphelin1, orphelin2) = s.connecteur({"0", "N", true}, {"0", "1", true});
        texte_poser(s.b, parent, "direction", "regle_effacmt", "CASCADE");
        texte_poser(s.b, enfant, "direction", "regle_modif", "SET DEFAULT");
        texte_poser(s.b, orphelin1, "direction", "regle_ajout", "RESTRICT");
        t.fin();
        s.enfants_poser();
        bd_log_reset(s.b);
    }

    /* The rules of the four directions: "insert/update/delete" each. */
    std::vector<std::string> regles() const
    {
        std::vector<std::string> v;
        for (const ii* d : {&parent, &enfant, &orphelin1, &orphelin2}) {
            std::string r;
            for (const char* a : REGLES) r += (r.empty() ? "" : "/") + texte(s.b, *d, "direction", a);
            v.push_back(r);
        }
        return v;
    }
};

const std::vector<std::string> AVANT = {"<null>/<null>/CASCADE", "<null>/SET DEFAULT/<null>",
                                        "RESTRICT/<null>/<null>", "<null>/<null>/<null>"};

}  // namespace

TEST(ReglesGenerer, EachModeWritesItsRulesWithTheDefaultsAndUndoesInOneStep)
{
    qor_run run = lancer([&] {
        schema_generation g;
        EXPECT_EQ(g.regles(), AVANT);
        struct {
            int mode;
            int32_t nombre;
            std::vector<std::string> apres;
        } cas[] = {
            {REGLES_PARTIEL, 4, {"NONE/NONE/CASCADE", "SET NULL/SET DEFAULT/NONE", AVANT[2], AVANT[3]}},
            {REGLES_CORRIGER, 5, {"NONE/NONE/CASCADE", "SET NULL/SET NULL/NONE", AVANT[2], AVANT[3]}},
            {REGLES_COMPLET, 6, {"NONE/NONE/SET NULL", "SET NULL/SET NULL/NONE", AVANT[2], AVANT[3]}},
        };
        for (const auto& c : cas) {
            SCOPED_TRACE(c.mode);
            EXPECT_EQ(regles_generer(g.s.b, &g.s.m.schema, c.mode), c.nombre);
            EXPECT_EQ(g.regles(), c.apres);
            EXPECT_LT(g.s.b->trans_etat, uint32_t(BD_ETAT_NOMMEE)) << "no transaction left open";
            bd_log_undo(g.s.b);
            EXPECT_EQ(g.regles(), AVANT);
        }
        /* Complete generation writes a rule that holds its default again, and counts it. */
        EXPECT_EQ(regles_generer(g.s.b, &g.s.m.schema, REGLES_COMPLET), 6);
        EXPECT_EQ(regles_generer(g.s.b, &g.s.m.schema, REGLES_COMPLET), 6);
        EXPECT_EQ(regles_generer(g.s.b, &g.s.m.schema, REGLES_CORRIGER), 0);
        EXPECT_EQ(regles_generer(g.s.b, &g.s.m.schema, REGLES_PARTIEL), 0);
    });
    EXPECT_TRUE(run.corps_execute);
}

TEST(ReglesGenerer, DialogOpensOnPartialCancelChangesNothingAndTheAlertCounts)
{
    qor_run run = lancer([&] {
        schema_generation g;
        fen_repres fen{};
        fen.base = g.s.b;
        fen.repres = g.s.m.schema;
        struct {
            int32_t bouton;
            int mode;
            std::vector<std::string> alertes;
        } cas[] = {
            {2, REGLES_COMPLET, {}},
            {1, REGLES_CORRIGER, {"5 Update Rules Corrected"}},
            {1, REGLES_CORRIGER, {"No Update Rule Corrected"}},
            {1, REGLES_PARTIEL, {"No Update Rule Generated"}},
            {1, REGLES_COMPLET, {"6 Update Rules Generated"}},
        };
        for (const auto& c : cas) {
            SCOPED_TRACE(c.mode);
            gui_journal_effacer();
            int ouvert = 0;
            gui_repondre_dialogue([&](fenetre dlg) {
                ouvert = dlg_get_choix(dlg, REGLES_COMPLET, REGLES_CORRIGER);
                EXPECT_EQ(dlg_libelle(dlg, 1), "Generate");
                dlg_set_choix(dlg, REGLES_COMPLET, REGLES_CORRIGER, c.mode);
                simul_presser(dlg, c.bouton);
            });
            regles_generer_dlg(&fen);
            EXPECT_EQ(ouvert, REGLES_PARTIEL);
            EXPECT_EQ(alertes(), c.alertes);
        }
        EXPECT_EQ(g.regles()[1], "SET NULL/SET NULL/NONE");

        /* One rule to correct: the singular text. */
        bd_log_garde t(g.s.b, "one wrong rule");
        texte_poser(g.s.b, g.enfant, "direction", "regle_ajout", "ATTACH");
        t.fin();
        gui_journal_effacer();
        gui_repondre_dialogue([&](fenetre dlg) {
            dlg_set_choix(dlg, REGLES_COMPLET, REGLES_CORRIGER, REGLES_CORRIGER);
            simul_presser(dlg, 1);
        });
        regles_generer_dlg(&fen);
        EXPECT_EQ(alertes(), std::vector<std::string>{"One Update Rule Corrected"});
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

TEST(ReglesGenerer, ARefusedEndIsReportedAndLeavesTheRulesAsTheyWere)
{
    qor_run run = lancer([&] {
        schema_generation g;
        bd_trap_add(qor_ctx(), BD_TRAP_LOG_VALIDER, bd_trap_fn(&validation_refuser), &g_validation_avant);
        int32_t nombre = 0;
        try {
            nombre = regles_generer(g.s.b, &g.s.m.schema, REGLES_COMPLET);
        } catch (const erreur_qor& e) {
            nombre = -2;
            ADD_FAILURE() << "raised " << e.code;
        }
        bd_trap_del(qor_ctx(), BD_TRAP_LOG_VALIDER, &g_validation_avant);
        EXPECT_EQ(nombre, -1);
        EXPECT_LT(g.s.b->trans_etat, uint32_t(BD_ETAT_NOMMEE));
        EXPECT_EQ(g.regles(), AVANT);
    });
    EXPECT_TRUE(run.corps_execute);
}
