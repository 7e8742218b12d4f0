/*
** qor_db2m's validation: the limits of version 2.1 (16 columns per index,
** 300 per table) against those of version 3 (63 and 750), the characters
** DB2 allows in names besides letters and digits, the 18-character limit
** of table names and the 8 of a database's, and the warnings that come
** last.
*/
#include "../../modeller/shell/qor_test.h"
#include "tests/targets/db2m/db2_essai.h"

#include "platform/base/es.h"
#include "targets/db2m/db2_int.h"

namespace {

// Fills a new model, validates it and returns the report's text. cible_valider shows its report in
// a viewer, so a viewer of the test's own catches the text; if none is shown, the result is an
// empty string.
std::string valider(int32_t id, const std::function<void(essai::modele&)>& remplir)
{
    std::string rapport;
    qor_run r = qor_lancer({}, [&] {
        db2::dossier();
        essai::modele m = essai::modele_creer(id);
        remplir(m);
        es_set_visionneuse({nullptr, [&](contexte_module*, es_flux*, const std::string& t) { rapport = t; }});
        cible_valider(m.b, &m.schema);
        // The viewer writes to a local of this function through a reference, so it is removed
        // before the function returns.
        es_set_visionneuse({});
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
    return rapport;
}

/* A table of `n` columns, and an index of the first `k` of them. */
void grande_table(essai::modele& m, const char* nom, int n, int k)
{
    ii t = m.table(nom);
    std::vector<ii> cles;
    m.transaction("columns", [&] {
        for (int i = 0; i < n; ++i) {
            ii c = m.ajouter("colonne", &m.schema);
            essai::lien(m.b, c, "colonne", "le_repres_velq", m.schema);
            essai::lien(m.b, c, "colonne", "le_table", t);
            std::string cn = "C" + std::to_string(i);
            m.nommer(c, "colonne", cn.c_str());
            // The sequence goes up in tens, from 10 for C0 to 3010 for the last of 301 columns.
            essai::entier(m.b, c, "colonne", "sequence", uint32_t(i + 1) * 10);
            essai::lien(m.b, c, "colonne", "le_domaine", m.domaine("INTEGER"));
            if (i < k) cles.push_back(c);
        }
    });
    // With k at 0 there is neither key nor index. For T301 the key is KT301 and the index XT301;
    // the report names the index by its key, as Index T301.KT301.
    if (k) m.index(m.cle(t, (std::string("K") + nom).c_str(), 3, 1, cles), (std::string("X") + nom).c_str());
}

void remplir(essai::modele& m)
{
    // The sizes sit on the limits or one past them: 301 and 300 columns around 300, 17 index
    // columns against 16, 751 against 750. Among the names below, the long table name has 19
    // letters and DBTROPLONG has 10.
    grande_table(m, "T301", 301, 17);
    grande_table(m, "T300", 300, 0);
    grande_table(m, "T751", 751, 0);
    ii a = m.table("A#B");
    m.colonne(a, "ID", "INTEGER", -1, false);
    ii p = m.table("A%B");
    m.colonne(p, "ID", "INTEGER", -1, false);
    ii l = m.table("ABCDEFGHIJKLMNOPQRS");
    m.colonne(l, "ID", "INTEGER", -1, false);
    db2::base(m, "DBTROPLONG");
    m.check(a, "CKVIDE", nullptr);
}

TEST(Db2Valider, Version21LimitsNamesAndWarnings)
{
    std::string rapport = valider(DB2_ID_V21, remplir);
    auto contient = [&](const std::string& t) { return rapport.find(t) != std::string::npos; };
    size_t titre = rapport.find("The following tables have too many columns :");
    ASSERT_NE(titre, std::string::npos) << rapport;
    // T301 and T751 both exceed 300 columns, yet they share one heading.
    EXPECT_EQ(rapport.find("The following tables have too many columns :", titre + 1), std::string::npos) << "one heading";
    EXPECT_TRUE(contient("T301")) << rapport;
    EXPECT_FALSE(contient("T300")) << "300 columns are allowed\n" << rapport;
    EXPECT_TRUE(contient("Index T301.KT301")) << "an index of 17 columns\n" << rapport;
    EXPECT_FALSE(contient("A#B - illegal")) << "'#' is allowed\n" << rapport;
    EXPECT_TRUE(contient("A%B - illegal characters in coded name.")) << rapport;
    EXPECT_TRUE(contient("ABCDEFGHIJKLMNOPQRS - coded name too long.")) << rapport;
    EXPECT_TRUE(contient("DBTROPLONG - coded name too long.")) << rapport;
    size_t avertissements = rapport.find("WARNING MESSAGES FOLLOW");
    ASSERT_NE(avertissements, std::string::npos) << rapport;
    EXPECT_GT(rapport.find("CKVIDE"), avertissements) << "an empty check is a warning\n" << rapport;
}

TEST(Db2Valider, Version3AllowsMoreColumns)
{
    std::string rapport = valider(DB2_ID_V3, remplir);
    auto contient = [&](const std::string& t) { return rapport.find(t) != std::string::npos; };
    // The index's message would contain T301 too, so this line rules out both the table and its
    // index of 17 columns.
    EXPECT_FALSE(contient("T301")) << rapport;
    EXPECT_FALSE(contient("Index T301.KT301")) << rapport;
    EXPECT_TRUE(contient("T751")) << rapport;
}

}  // namespace
