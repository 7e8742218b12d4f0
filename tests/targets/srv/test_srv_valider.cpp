/*
** qor_srv's validation of a faulty schema: its name checks (reserved words,
** names too long, the name space shared by tables and rules, the prefixes
** reverse engineering adds), its own messages (views without a selection,
** columns with two defaults), and the empty procedures after the warnings.
*/
#include "../../modeller/shell/qor_test.h"
#include "tests/modeller/targethost/modele_cible.h"

#include "platform/base/es.h"
#include "platform/base/gui/gui_script.h"

namespace {

// Builds one model in which several objects each break a different naming or content rule, then
// validates its schema once. The viewer callback captures the report and the journal's last entry
// gives the closing message. Both are held in strings outside the lambda, so the expectations run
// after the model work has ended.
TEST(SrvValider, AFaultySchemaListsTheLibrarysMessages)
{
    std::string rapport, message;
    qor_run r = qor_lancer({}, [&] {
        essai::dossier_cibles();
        essai::modele m = essai::modele_creer(115);
        ii t = m.table("DEFAULT");
        m.colonne(t, "a", "int", -1, false);
        // The length expectation rebuilds this same 129-character string, so the two counts must
        // change together.
        std::string long_nom(129, 'x');
        ii l = m.table(long_nom.c_str());
        // The "0" given here is the column's first default; linking d0 to it below adds the
        // second, which triggers the message about several defaults.
        ii c = m.colonne(l, "b", "int", -1, true, "0");
        ii ok = m.table("ok");
        ii pk = m.cle(ok, "pk_ok", 0, 0, {m.colonne(ok, "id", "int", -1, false)});
        ii ix = m.cle(ok, "ak", 0, 1, {});
        m.index(ix, "dbo.SELECT");
        ii v = m.table("v1");
        m.transaction("view, rule, default, procedure", [&] {
            // Marking v1 as a view without giving it a selection is what puts it in the report's
            // list of views.
            essai::entier(m.b, v, "table", "est_vue", 1);
            ii regle = m.ajouter("rule", &m.projet);
            essai::lien(m.b, regle, "rule", "le_projet", m.projet);
            // Deliberately the same name as the table created above, to provoke the clash between
            // a rule and a table.
            m.nommer(regle, "rule", "ok");
            ii df = m.ajouter("defaut", &m.projet);
            essai::lien(m.b, df, "defaut", "le_projet", m.projet);
            m.nommer(df, "defaut", "d0");
            essai::lien(m.b, c, "colonne", "le_defaut", df);
            ii p = m.ajouter("procedure", &m.schema);
            essai::lien(m.b, p, "procedure", "le_repres_velq", m.schema);
            m.nommer(p, "procedure", "p1");
        });
        (void)pk;
        // Must be installed before validation runs. The lambda holds references to local strings,
        // so the viewer is reset straight afterwards.
        es_set_visionneuse({nullptr, [&](contexte_module*, es_flux*, const std::string& t) { rapport = t; }});
        // Emptied first so that the last entry read below cannot be a message left by building the
        // model.
        gui_journal_effacer();
        cible_valider(m.b, &m.schema);
        es_set_visionneuse({});
        // Calling back() on an empty journal would be undefined, so that case yields an empty
        // string and fails the message comparison instead.
        message = gui_journal().empty() ? "" : gui_journal().back().texte;
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(message, "Validation completed. Errors are reported for this schema.") << rapport;
    auto contient = [&](const std::string& t) { return rapport.find(t) != std::string::npos; };
    EXPECT_TRUE(contient("Table DEFAULT - coded name is a reserved keyword.\n")) << rapport;
    EXPECT_TRUE(contient("Table " + std::string(129, 'x') + " - coded name too long.\n")) << rapport;
    EXPECT_TRUE(contient("Index ok.dbo.SELECT - coded name is a reserved keyword.\n"))
        << "an index is checked on what follows its owner's prefix\n" << rapport;
    EXPECT_TRUE(contient("Rule ok - coded name already used by table ok\n")) << "tables and rules share a name space\n"
                                                                          << rapport;
    EXPECT_TRUE(contient("The following views do not contain a selection rule :")) << rapport;
    EXPECT_TRUE(contient("The following columns have more than one default value :")) << rapport;
    size_t avertissements = rapport.find("WARNING MESSAGES FOLLOW");
    ASSERT_NE(avertissements, std::string::npos) << rapport;
    EXPECT_GT(rapport.find("The following procedures do not contain instructions :"), avertissements);
}

}  // namespace
