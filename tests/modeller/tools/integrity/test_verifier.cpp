/*
** The verification as a user runs it: connectivities read as integers, the
** driver's levels (what counts as an error, what as a warning, the verified
** flag), the second choice pass, the dialog (Cancel, the remembered level,
** the closing line, the "correct" alert), the run before foreign keys, and
** Tools > Verify Integrity from the command router.
*/
#include "integrite_test.h"

#include "../../diagram/diagramme_test.h"

#include "modeller/commands/commandes.h"
#include "modeller/shell/addin_interface.h"
#include "modeller/shell/addins_int.h"

using namespace essai;

namespace {

/* These tests judge the structure analyses and where the driver puts the
** others: the content analyses (rules, nulls, derived columns) have theirs. */
const bool g_sans_contenus = [] {
    // Runs while the program's static objects are built, so the slots are already empty when the
    // test bodies start. A test that fills a slot has to put nullptr back afterwards.
    for (uint32_t a = 0; a < IA_NB; ++a) integrite_analyse_poser(integrite_analyse(a), nullptr);
    return true;
}();

/* Parent and Child of a sound one-to-many connector, each with a sound key. */
void sain(schema_essai& s)
{
    // The parent gets its key from table_cle. The child's key is built by hand once the connector
    // exists, because it takes one of the connector's directions (d.second) together with the
    // columns "ID Parent" and "Line".
    ii parent = s.table_cle("Parent");
    ii enfant = s.table("Child");
    auto d = s.connecteur("PC", parent, enfant, "0", "N", "1", "1", 0, 1);
    s.cle(enfant, "PK Child", 0, 0, {d.second}, {s.colonne(enfant, "ID Parent", 1), s.colonne(enfant, "Line")});
}

/* The reports closed while it lives, by title. */
struct rapports {
    // Pairs of title and text, in the order the reports were closed.
    std::vector<std::pair<std::string, std::string>> vus;
    // Title of each stream, kept from its opening until the closing callback, which receives the
    // text but no title.
    std::map<const es_flux*, std::string> titres;
    rapports()
    {
        // Both callbacks capture this, so the object must stay where it was built for as long as
        // they are set. A null title is stored as an empty string, and a stream reopened at the
        // same address simply overwrites the old title.
        es_set_visionneuse({[this](contexte_module*, es_flux* f, void*, const char* titre, int32_t) -> void* {
                                titres[f] = titre ? titre : "";
                                return nullptr;
                            },
                            [this](contexte_module*, es_flux* f, const std::string& t) { vus.emplace_back(titres[f], t); }});
    }
    // Drops the callbacks, which would otherwise keep pointing at a destroyed object.
    ~rapports() { es_set_visionneuse({}); }
};

// Keeps the journal entries of kind "alerte", in order. The journal accumulates, so a test that
// expects an exact list first calls gui_journal_effacer.
std::vector<std::string> alertes_vues()
{
    std::vector<std::string> v;
    for (const gui_trace& t : gui_journal())
        if (t.genre == "alerte") v.push_back(t.texte);
    return v;
}

/* The dialog answered: Verify with the radio `radio` (0: as it opened), or Cancel. */
void repondre(bool verifier, int32_t radio = 0, int32_t* ouvert = nullptr)
{
    // The answer is registered here and runs when the dialog opens, after this function has
    // returned. That is why it captures by copy, and why the integer behind `ouvert` must still
    // exist at that time.
    gui_repondre_dialogue([=](fenetre dlg) {
        // Read before any radio is pressed, so it tells the level the dialog opened on: 8 if that
        // radio is set, otherwise 7.
        if (ouvert) *ouvert = dlg_get_porte(dlg, 8) ? 8 : 7;
        if (radio) simul_presser(dlg, radio);
        simul_presser(dlg, verifier ? 1 : 2);
    });
}

}  // namespace

TEST(Dint, ConnectivitiesReadAsIntegers)
{
    // Each text is read twice, as a minimum and as a maximum. Blank gives -1 both ways, while "0"
    // is a valid minimum but gives -1 as a maximum. Text that is no number, such as "1x", reads
    // like "N". A number too long for 64 bits does so too, whereas 5000000000 fits in 64 bits and
    // is cut down to INT32_MAX.
    struct cas {
        const char* texte;
        int32_t min, max;
    } cas_[] = {{nullptr, -1, -1}, {"", -1, -1},     {"  ", -1, -1},  {"0", 0, -1},  {"1", 1, 1},
                {"N", -1, DINT_MAX}, {"n", -1, DINT_MAX}, {"12", 12, 12}, {"-3", -3, -1}, {"1x", -1, DINT_MAX},
                {" 7 ", 7, 7},      {"99999999999999999999", -1, DINT_MAX}, {"5000000000", INT32_MAX, INT32_MAX}};
    for (const cas& c : cas_) {
        SCOPED_TRACE(c.texte ? c.texte : "<null>");
        EXPECT_EQ(dint_valider(c.texte, DINT_MIN), c.min);
        // DINT_MAX plays two parts: as an argument it asks for the maximum reading, and as a
        // result it stands for "N", no upper limit.
        EXPECT_EQ(dint_valider(c.texte, DINT_MAX), c.max);
    }
}

TEST(Pilote, ACleanSchemaIsVerifiedWithAnEmptyReport)
{
    qor_run r = lancer([&] {
        schema_essai s;
        sain(s);
        for (int32_t niveau : {INTEGRITE_MAXIMUM, INTEGRITE_MINIMUM, INTEGRITE_AVANT_FK}) {
            SCOPED_TRACE(niveau);
            // A new context for each level, so that the counts and the report text of one run do
            // not add to the next.
            contexte_essai x(s);
            x.c.niveau = niveau;
            integrite_verifier_exec(&x.c);
            EXPECT_EQ(x.c.erreurs, 0);
            EXPECT_EQ(x.c.avertissements, 0);
            EXPECT_EQ(x.texte(), "");
            EXPECT_TRUE(s.verifie());
        }
    });
    EXPECT_EQ(r.statut, 0);
}

TEST(Pilote, LevelsSayWhatIsAnErrorAndWhatAWarning)
{
    qor_run r = lancer([&] {
        schema_essai s;
        sain(s);
        ii a = s.table_cle("A"), b = s.table_cle("B");
        // "N" as the maximum on both sides is the fault the next three runs judge, each at a
        // different level.
        s.connecteur("Many", a, b, "0", "N", "0", "N", 0, 1);
        /* Bad connectivities: errors at the maximum level, warnings at the minimum one. */
        {
            contexte_essai x(s);
            integrite_verifier_exec(&x.c);
            // The count goes by connector, not by line: the two complaints about Many listed below
            // make one error.
            EXPECT_EQ(x.c.erreurs, 1);
            EXPECT_EQ(x.c.avertissements, 0);
            EXPECT_FALSE(s.verifie());
            EXPECT_EQ(lignes(x.texte()),
                      (std::vector<std::string>{"**** THE FOLLOWING MESSAGES ARE ERRORS ****", "CONNECTOR ANALYSIS",
                                                "Connector Many from table A to table B:",
                                                "   - has max. connectivity >1 on both sides.",
                                                "   - has max. connectivity not =1 on child side (table B)."}));
        }
        {
            contexte_essai x(s);
            x.c.niveau = INTEGRITE_MINIMUM;
            integrite_verifier_exec(&x.c);
            EXPECT_EQ(x.c.erreurs, 0);
            EXPECT_EQ(x.c.avertissements, 1);
            EXPECT_TRUE(s.verifie()) << "warnings alone leave the schema verified";
            EXPECT_EQ(lignes(x.texte())[0], "**** THE FOLLOWING MESSAGES ARE WARNINGS ****");
        }
        {
            contexte_essai x(s);
            x.c.niveau = INTEGRITE_AVANT_FK;
            integrite_verifier_exec(&x.c);
            // The level used before foreign keys passes over these connectivities altogether,
            // neither error nor warning.
            EXPECT_EQ(x.c.erreurs + x.c.avertissements, 0);
            EXPECT_EQ(x.texte(), "");
        }
        /* A "Derive all" loop is an error at every level; both sections then appear. */
        auto c = s.connecteur("Self", a, a, "0", "1", "1", "1", 0, 1);
        // The connector joins A to itself, so deriving everything through it makes the table's
        // columns depend on themselves.
        s.drapeau(c.second, "direction", "derive_tout", 1);
        {
            contexte_essai x(s);
            x.c.niveau = INTEGRITE_MINIMUM;
            integrite_verifier_exec(&x.c);
            EXPECT_EQ(x.c.erreurs, 1);
            // The loop is the error and Many is still the warning, which gives one of each; the
            // error alone is enough to leave the schema unverified.
            EXPECT_EQ(x.c.avertissements, 1);
            EXPECT_FALSE(s.verifie());
            std::vector<std::string> l = lignes(x.texte());
            EXPECT_EQ(l[0], "**** THE FOLLOWING MESSAGES ARE ERRORS ****");
            EXPECT_NE(std::find(l.begin(), l.end(), "**** THE FOLLOWING MESSAGES ARE WARNINGS ****"), l.end());
            // The title is repeated in each section: once above the loop among the errors, once
            // above Many among the warnings.
            EXPECT_EQ(std::count(l.begin(), l.end(), "CONNECTOR ANALYSIS"), 2);
        }
    });
    EXPECT_EQ(r.statut, 0);
}

TEST(Pilote, InheritedKeysAreJudgedOnlyWhenChoicesAreSound)
{
    qor_run r = lancer([&] {
        schema_essai s;
        ii pere = s.table_cle("Party");
        ii person = s.table_cle("Person");
        auto d = s.connecteur("P", pere, person, "0", "1", "1", "1", 0, 1);
        // The maximum "N" is wrong for this specialization, and Person has a key of its own but
        // none inherited from Party. The first run must report the former and hold back the
        // latter.
        ii spec = s.choix(pere, "Kinds", "0", "N", true, {d.first});
        const std::string sans_cle = "the specialized table Person has no inherited key";
        {
            contexte_essai x(s);
            integrite_verifier_exec(&x.c);
            EXPECT_NE(x.texte().find("Specialization Kinds of table Party:\n   - has incorrect max. connectivity."),
                      std::string::npos) << x.texte();
            // While the choice itself is unsound, the missing inherited key is not mentioned.
            EXPECT_EQ(x.texte().find(sans_cle), std::string::npos);
        }
        {
            bd_log_garde g(s.b, "max");
            // With a maximum of 1 the choice becomes sound, so the next run goes on to judge the
            // keys and finds the one error held back before.
            texte_poser(s.b, spec, "choix", "conn_max", "1");
            g.fin();
        }
        contexte_essai x(s);
        integrite_verifier_exec(&x.c);
        EXPECT_NE(x.texte().find(sans_cle), std::string::npos) << x.texte();
        EXPECT_EQ(x.c.erreurs, 1);
    });
    EXPECT_EQ(r.statut, 0);
}

TEST(Pilote, AnalysesOfOtherToolsRunInTheirPlaceOnceSet)
{
    // Static so that the two analyses below can reach it without a capture: a lambda that captures
    // cannot become a plain function pointer, which is what the unary plus asks for.
    static std::vector<std::string> ordre;
    qor_run r = lancer([&] {
        schema_essai s;
        sain(s);
        ordre.clear();
        /* One finding each, written under the title the driver set. */
        auto copies = +[](integrite_ctx* c) -> uint32_t {
            // Notes the section and title numbers in force at the moment of the call, which shows
            // where the driver has placed the analysis.
            ordre.push_back("copies " + std::to_string(c->section_message) + " " + std::to_string(c->titre_message));
            integrite_message_ecrire(c, INTEGRITE_LISTE, 82);
            return 1;
        };
        auto regles = +[](integrite_ctx* c) -> uint32_t {
            ordre.push_back("rules " + std::to_string(c->section_message) + " " + std::to_string(c->titre_message));
            // Returns two findings but writes nothing. The driver counts what an analysis returns,
            // so two warnings are expected, yet no warnings heading appears in the text: headings
            // come with a first message.
            return 2;
        };
        integrite_analyse_poser(IA_COPIES_SANS_SOURCE, copies);
        integrite_analyse_poser(IA_REGLES_DIRECTIONS, regles);
        {
            contexte_essai x(s);
            integrite_verifier_exec(&x.c);
            EXPECT_EQ(x.c.erreurs, 1);
            EXPECT_EQ(x.c.avertissements, 2);
            EXPECT_EQ(lignes(x.texte()), (std::vector<std::string>{"**** THE FOLLOWING MESSAGES ARE ERRORS ****",
                                                                   "DERIVED COLUMNS ANALYSIS"}));
        }
        EXPECT_EQ(ordre, (std::vector<std::string>{"copies 67 45", "rules 68 69"}));
        /* The minimum level runs copies among its warnings, and no rules. */
        ordre.clear();
        {
            contexte_essai x(s);
            x.c.niveau = INTEGRITE_MINIMUM;
            integrite_verifier_exec(&x.c);
            EXPECT_EQ(x.c.avertissements, 1);
        }
        // Same title number as at the maximum level, but section 68 instead of 67: the copies have
        // moved from the errors to the warnings.
        EXPECT_EQ(ordre, std::vector<std::string>{"copies 68 45"});
        // Setting a slot returns the function it held before, here the one set above. Both slots
        // are emptied again because they are shared by the whole program.
        EXPECT_EQ(integrite_analyse_poser(IA_COPIES_SANS_SOURCE, nullptr), copies);
        integrite_analyse_poser(IA_REGLES_DIRECTIONS, nullptr);
    });
    EXPECT_EQ(r.statut, 0);
}

TEST(Greffons, AddInsReachTheAnalysesThroughTheirSlots)
{
    qor_run r = lancer([&] {
        schema_essai s;
        ii a = s.table_cle("A"), b = s.table_cle("B");
        s.connecteur("Many", a, b, "0", "N", "0", "N", 0, 1);
        auto c = s.connecteur("Self", a, a, "0", "1", "1", "1", 0, 1);
        s.drapeau(c.second, "direction", "derive_tout", 1);
        // The table holds untyped pointers, so each entry must be cast to its exact signature
        // before it is called.
        void* const* services = addin_services();
        using preparer_fn = void (*)();
        using analyse_fn = uint32_t (*)(integrite_ctx*, uint32_t);
        using dependances_fn = uint32_t (*)(integrite_ctx*);
        // Called ahead of the analyses, as an add-in would do.
        reinterpret_cast<preparer_fn>(services[ADDIN_INTEGRITE_PROGS_PREPARER])();
        /* An add-in's context names the schema and its report, not the database. */
        contexte_essai x(s);
        x.c.base = nullptr;
        EXPECT_EQ(reinterpret_cast<analyse_fn>(services[ADDIN_INTEGRITE_CONNECTEURS])(&x.c, 0x0F), 1u);
        // The loop through Self is counted by this analysis, while the connector analysis above
        // counts Many: one finding each.
        EXPECT_EQ(reinterpret_cast<dependances_fn>(services[ADDIN_INTEGRITE_DEPENDANCES])(&x.c), 1u);
        EXPECT_EQ(reinterpret_cast<analyse_fn>(services[ADDIN_INTEGRITE_COMBINAISONS])(&x.c, COMB_PRIMAIRE), 0u);
        EXPECT_NE(x.texte().find("Connector Many from table A to table B:"), std::string::npos) << x.texte();
        using dlg_fn = int (*)(fenetre, const ii*);
        // Cancel is registered before the dialog service is called, hence the 0 expected from it.
        repondre(false);
        EXPECT_EQ(reinterpret_cast<dlg_fn>(services[ADDIN_INTEGRITE_VERIFIER_DLG])(0, &s.m.schema), 0);
    });
    EXPECT_EQ(r.statut, 0);
}

TEST(Dialogue, CancelVerifyRememberedLevelAndClosingLine)
{
    qor_run r = lancer([&] {
        schema_essai s;
        s.nom_poser("Sales");
        ii a = s.table_cle("A"), b = s.table_cle("B");
        s.connecteur("Many", a, b, "0", "N", "0", "N", 0, 1);
        rapports vus;
        /* Cancel: nothing written, not even the flag. */
        s.drapeau(s.m.schema, "repres_velq", "s_est_verifie", 1);
        repondre(false);
        EXPECT_EQ(integrite_verifier_dlg(0, s.b, &s.m.schema), 0);
        EXPECT_TRUE(vus.vus.empty());
        EXPECT_TRUE(s.verifie());
        /* Minimum level: warnings only, the closing line, the flag set. */
        int32_t ouvert = 0;
        repondre(true, 8, &ouvert);
        EXPECT_EQ(integrite_verifier_dlg(0, s.b, &s.m.schema), 1);
        // The dialog opened on 7, the maximum level: pressing 8 comes after this reading, and the
        // cancelled dialog before it had changed nothing.
        EXPECT_EQ(ouvert, 7);
        ASSERT_EQ(vus.vus.size(), 1u);
        EXPECT_EQ(vus.vus[0].first, "Verification of Sales");
        const std::string& t = vus.vus[0].second;
        // rfind with position 0 tests that the text starts with the heading, so no errors section
        // comes before it.
        EXPECT_EQ(t.rfind("**** THE FOLLOWING MESSAGES ARE WARNINGS ****", 0), 0u) << t;
        EXPECT_EQ(lignes(t).back(), " --------- VERIFICATION COMPLETED --------- ");
        EXPECT_TRUE(s.verifie());
        s.drapeau(s.m.schema, "repres_velq", "s_est_verifie", 0);
        /* The dialog opens on the level chosen last. */
        gui_journal_effacer();
        {
            bd_log_garde g(s.b, "fix");
            // Sets the maximum to 1 on A's side alone. B's side keeps its "N", which turns Many
            // from many-to-many into a sound one-to-many connector.
            for (const ii& d : ii_membres(s.b, &a, attr("table", "les_direction"))) texte_poser(s.b, d, "direction", "conn_max", "1");
            g.fin();
        }
        repondre(true, 0, &ouvert);
        EXPECT_EQ(integrite_verifier_dlg(0, s.b, &s.m.schema), 1);
        // No radio was pressed this time, so 8 is the level remembered from the previous run.
        EXPECT_EQ(ouvert, 8);
        EXPECT_EQ(alertes_vues(), std::vector<std::string>{"Verification completed. Schema is correct."});
        // A correct schema leaves the report empty, without even the closing line; the alert tells
        // the user instead.
        EXPECT_EQ(vus.vus.back().second, "");
        // Puts the remembered level back to the maximum.
        repondre(true, 7);
        EXPECT_EQ(integrite_verifier_dlg(0, s.b, &s.m.schema), 1);
    });
    EXPECT_EQ(r.statut, 0);
}

TEST(Lot, BeforeForeignKeysAVerifiedSchemaIsSkippedAndErrorsRefuse)
{
    qor_run r = lancer([&] {
        schema_essai s;
        s.nom_poser("Sales");
        sain(s);
        rapports vus;
        gui_journal_effacer();
        // Returns 1 when foreign keys may be generated. A report is opened and closed even though
        // nothing is wrong, hence the one entry expected below.
        EXPECT_EQ(integrite_verifier_lot(s.b, &s.m.schema), 1);
        EXPECT_TRUE(s.verifie());
        ASSERT_EQ(vus.vus.size(), 1u);
        EXPECT_EQ(vus.vus[0].first, "Integrity errors in schema Sales ");
        /* Verified: no second run, even once a loop is there (the flag stays as the test left it). */
        ii t = s.t["Parent"];
        auto c = s.connecteur("Self", t, t, "0", "1", "1", "1", 0, 1);
        s.drapeau(c.second, "direction", "derive_tout", 1);
        // Forces the flag up although the schema now holds a loop, so that a result of 1 with no
        // new report can come from nothing but the skip.
        s.drapeau(s.m.schema, "repres_velq", "s_est_verifie", 1);
        EXPECT_EQ(integrite_verifier_lot(s.b, &s.m.schema), 1);
        EXPECT_EQ(vus.vus.size(), 1u);
        s.drapeau(s.m.schema, "repres_velq", "s_est_verifie", 0);
        // With the flag down the analyses run again, and the loop, an error at this level too,
        // makes the call refuse with 0.
        EXPECT_EQ(integrite_verifier_lot(s.b, &s.m.schema), 0);
        EXPECT_FALSE(s.verifie());
        ASSERT_EQ(vus.vus.size(), 2u);
        EXPECT_NE(vus.vus[1].second.find("Table columns are derived from themselves through connector Self."),
                  std::string::npos);
        // The journal was cleared before the first call, so this also shows that the two accepted
        // calls raised no alert.
        EXPECT_EQ(alertes_vues(), std::vector<std::string>{"There are errors in schema \"Sales\". Foreign keys cannot be generated."});
    });
    EXPECT_EQ(r.statut, 0);
}

TEST(Commande, ToolsVerifyIntegrityFromTheRouter)
{
    /* A run that verifies leaves no more blocks behind than one that does not. */
    qor_run temoin = lancer([&] {
        // The same tables, diagram and window as in the run below, but no command: its remaining
        // blocks are the measure for that run.
        schema_essai s;
        sain(s);
        ii d = diagramme_ajouter(s.b, s.m, 1);
        fen_repres_garde garde(fen_repres_get(&d));
    });
    qor_run r = lancer([&] {
        schema_essai s;
        s.nom_poser("Sales");
        sain(s);
        ii d = diagramme_ajouter(s.b, s.m, 1);
        fen_repres_garde garde(fen_repres_get(&d));
        // A failed ASSERT leaves the lambda and not the whole test, but it does keep the router
        // from being called with a null window.
        ASSERT_NE(garde.get(), nullptr);
        rapports vus;
        gui_journal_effacer();
        // Must come before the command is routed, because the dialog opens and waits for its
        // answer inside cmd_router.
        repondre(true, 7);
        fen_evt e;
        e.w[0] = EV_COMMANDE;
        // The command number goes in the second word of the event, after the event kind; 1537 is
        // the one the router answers with the verification dialog.
        e.w[1] = 1537;
        EXPECT_EQ(cmd_router(garde.get(), &e), 1);
        ASSERT_EQ(vus.vus.size(), 1u);
        EXPECT_EQ(vus.vus[0].first, "Verification of Sales");
        EXPECT_EQ(alertes_vues(), std::vector<std::string>{"Verification completed. Schema is correct."});
        EXPECT_TRUE(s.verifie());
    });
    EXPECT_EQ(r.statut, 0);
    // Compared with the other run rather than with zero, so that blocks kept by the schema, the
    // diagram or the window do not count against the verification.
    EXPECT_EQ(r.blocs_restants, temoin.blocs_restants);
}
