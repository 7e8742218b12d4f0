/* Save As a clone: the file holds a new, distinct model (fresh identity
** stamps, today's dates, the version marked " (CLONE)", numbered when the
** project already has that version), and the open model stays exactly as
** it was. */
#include "../integration/schemas/schemas_test.h"

#include <filesystem>

namespace {

using namespace essai;
using namespace essai_sch;

// Gathers the identity stamps of a schema's tables as text, sorted so that two lists compare equal
// whatever order the link enumerates them in. The text is read through the current database, which
// therefore has to be b when this is called.
std::vector<std::string> cles(bd_base* b, const ii& schema)
{
    std::vector<std::string> v;
    ii t{};
    ii_enum e;
    ii_enum_debut(b, &e, 0, &schema, attr("repres_velq", "les_table"), &t);
    while (ii_enum_suivant(&e)) {
        char texte[64] = {};
        attr_valeur_texte(texte, sizeof texte, reinterpret_cast<const bd_valeur*>(&t), attr("table", "cle"), 0);
        v.push_back(texte);
    }
    ii_enum_fin(&e);
    std::sort(v.begin(), v.end());
    return v;
}

// Stands in for an open window showing the root schema: the root and the displayed schema are the
// same occurrence, and every other field stays zero. clone_sauver takes its base, project and
// schema from here.
fen_repres fenetre_de(const modele& m)
{
    fen_repres f{};
    f.base = m.base;
    f.projet = m.projet;
    f.repres_racine = m.schema;
    f.repres = m.schema;
    return f;
}

TEST(Clone, TheCloneIsANewModelAndTheOpenOneStaysAsItWas)
{
    qor_run r = lancer([&] {
        modele m = modele_creer(3, 1);
        bd_log_garde g(m.base, "dates");
        texte_poser(m.base, m.represent, "represent", "version", "2.1");
        // An old creation date is planted so that the clone's date can be told from a copied one.
        texte_poser(m.base, suivre(m.base, m.schema, "repres_velq", "les_table"), "table", "date_creation", "2001-02-03");
        g.fin();
        // Emptying the log here is what gives the later undo check its meaning: whatever could be
        // undone after the clone would have come from the clone itself.
        bd_log_reset(m.base);
        std::vector<std::string> avant = cles(m.base, m.schema);
        fen_repres f = fenetre_de(m);
        gui_journal_effacer();
        EXPECT_EQ(clone_sauver(&f, "clone.qor"), 1);
        EXPECT_EQ(alertes(), std::vector<std::string>{
                                 "The clone was created. To access it, use the Open command in the File menu."});
        EXPECT_EQ(cles(m.base, m.schema), avant) << "the open model keeps its stamps";
        EXPECT_EQ(texte(m.base, m.represent, "represent", "version"), "2.1");
        EXPECT_EQ(bd_log_revert_possible(m.base, 1), 0u) << "the clone left nothing to undo";

        // BASE_NOUVELLE gives the clone a database of its own, so both models are open together
        // and can be compared. The test has to free it.
        bd_base* b = charger("clone.qor", nullptr, BASE_NOUVELLE);
        ASSERT_NE(b, nullptr);
        modele c = dernier(b);
        EXPECT_EQ(texte(b, c.represent, "represent", "version"), "2.1 (CLONE)");
        // The version is held twice, by the representation and by the root schema, and both must
        // carry the mark.
        EXPECT_EQ(texte(b, c.schema, "repres_velq", "s_vers_local"), "2.1 (CLONE)");
        EXPECT_EQ(tables(b, c.schema), tables(m.base, m.schema));
        std::vector<std::string> apres = cles(b, c.schema);
        ASSERT_EQ(apres.size(), 3u);
        for (const std::string& k : apres)
            EXPECT_EQ(std::find(avant.begin(), avant.end(), k), avant.end()) << "a fresh identity: " << k;
        ii t = suivre(b, c.schema, "repres_velq", "les_table");
        // The first ten characters are the date part, as in "2001-02-03". An empty text would also
        // differ from it, hence the check that follows.
        EXPECT_NE(valeur_texte(t, "table", "date_creation").substr(0, 10), "2001-02-03");
        EXPECT_FALSE(valeur_texte(t, "table", "date_creation").empty());
        data_base_liberer(b);
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

/* The version keeps what its stored bytes allow before " (CLONE)", never half a letter. */
TEST(Clone, ALongAccentedVersionIsCutAtAWholeLetter)
{
    lancer([&] {
        modele m = modele_creer(0, 0);
        std::string e_aigu;
        for (int i = 0; i < 120; ++i) e_aigu += "\u00e9";
        bd_log_garde g(m.base, "version");
        // 120 letters of two bytes make 240 bytes. The mark takes 8, so the clone keeps 115
        // letters: 230 + 8 = 238, where one more letter would give 240.
        texte_poser(m.base, m.represent, "represent", "version", e_aigu.c_str());
        g.fin();
        ASSERT_EQ(texte(m.base, m.represent, "represent", "version"), e_aigu);
        fen_repres f = fenetre_de(m);
        EXPECT_EQ(clone_sauver(&f, "clone.qor"), 1);
        bd_base* b = charger("clone.qor", nullptr, BASE_NOUVELLE);
        ASSERT_NE(b, nullptr);
        modele c = dernier(b);
        EXPECT_EQ(texte(b, c.represent, "represent", "version"), e_aigu.substr(0, 2 * 115) + " (CLONE)");
        data_base_liberer(b);
    });
}

TEST(Clone, AVersionTheProjectAlreadyHasIsNumbered)
{
    lancer([&] {
        modele m = modele_creer(0, 0);
        // Adds a second model to the same project rather than a new project, hence index 1 below.
        ASSERT_EQ(modele_nouveau(&m.projet, 0), 1);
        ii autre{};
        bd_get_ii_modele(m.base, &m.projet, 1, &autre);
        ii r = suivre(m.base, autre, "repres_velq", "le_represent");
        bd_log_garde g(m.base, "homonyme");
        texte_poser(m.base, m.represent, "represent", "version", "1.0");
        // Both representations bear the same name, so that only their versions tell them apart.
        // The second already holds "1.0 (CLONE)", the very version a clone of "1.0" would take,
        // and the clone gets a 1 appended.
        texte_poser(m.base, r, "represent", "nom", "twin");
        texte_poser(m.base, m.represent, "represent", "nom", "twin");
        texte_poser(m.base, r, "represent", "version", "1.0 (CLONE)");
        g.fin();
        fen_repres f = fenetre_de(m);
        EXPECT_EQ(clone_sauver(&f, "clone.qor"), 1);
        bd_base* b = charger("clone.qor", nullptr, BASE_NOUVELLE);
        ASSERT_NE(b, nullptr);
        modele c = dernier(b);
        EXPECT_EQ(texte(b, c.represent, "represent", "version"), "1.0 (CLONE)1");
        data_base_liberer(b);
    });
}

/* A sub-schema's representation is named after its path from the root, the
** root's version in it: the clone's sub-schemas name the clone's version. */
TEST(Clone, TheSubSchemasOfTheCloneNameItsVersionInTheirPath)
{
    qor_run r = lancer([&] {
        modele m = modele_creer(0, 0);
        {
            bd_log_garde g(m.base, "version");
            texte_poser(m.base, m.represent, "represent", "version", "2.1");
            texte_poser(m.base, m.schema, "repres_velq", "s_vers_local", "2.1");
            g.fin();
        }
        ii sub = schema_ajouter(m.base, m, m.schema, "SUB");
        bd_log_reset(m.base);
        ii rs = suivre(m.base, sub, "repres_velq", "le_represent");
        ASSERT_FALSE(ii_est_nul(&rs));
        const std::string avant = texte(m.base, rs, "represent", "nom");
        // Without the version in the path, the expected name built further down would have nothing
        // to replace.
        ASSERT_NE(avant.find("2.1/"), std::string::npos) << avant;
        fen_repres f = fenetre_de(m);
        EXPECT_EQ(clone_sauver(&f, "clone_sub.qor"), 1);
        EXPECT_EQ(texte(m.base, rs, "represent", "nom"), avant) << "the open model keeps its names";

        bd_base* b = charger("clone_sub.qor", nullptr, BASE_NOUVELLE);
        ASSERT_NE(b, nullptr);
        modele c = dernier(b);
        ii sc = suivre(b, c.schema, "repres_velq", "les_repres_velq_so");
        ii rc = suivre(b, sc, "repres_velq", "le_represent");
        std::string attendu = avant;
        // Three characters are replaced, not four, so the slash stays: "2.1/" becomes "2.1
        // (CLONE)/".
        attendu.replace(avant.find("2.1/"), 3, "2.1 (CLONE)");
        EXPECT_EQ(texte(b, rc, "represent", "nom"), attendu);
        data_base_liberer(b);

        /* A path that fits now but not with the clone's mark: nothing is written. */
        const std::string nom_long(230 - avant.size() + 3, 'S');
        {
            bd_log_garde g(m.base, "long");
            // The path grows by 233 - avant.size() letters and so reaches 233 characters, within
            // the 240 allowed. The 8 characters of " (CLONE)" would bring it to 241.
            texte_poser(m.base, sub, "repres_velq", "s_nom_local", "SUB" + nom_long);
            g.fin();
        }
        bd_log_reset(m.base);
        ASSERT_LE(texte(m.base, rs, "represent", "nom").size(), 240u);
        gui_journal_effacer();
        // The refusal also returns 1, so the result does not tell it from a success; the alert and
        // the absence of the file do.
        EXPECT_EQ(clone_sauver(&f, "clone_long.qor"), 1);
        EXPECT_EQ(alertes(), std::vector<std::string>{"The clone was not created. The name of a schema would have "
                                                      "exceeded 240 characters. Shorten the name of the schema and retry."});
        EXPECT_FALSE(std::filesystem::exists("clone_long.qor"));
        // The refused clone must also leave the open model with its own version and an empty undo
        // log.
        EXPECT_EQ(texte(m.base, m.represent, "represent", "version"), "2.1");
        EXPECT_EQ(bd_log_revert_possible(m.base, 1), 0u);
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

}  // namespace
