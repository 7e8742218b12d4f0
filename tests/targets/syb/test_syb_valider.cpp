/*
** qor_syb's validation of a faulty schema: a nullable BIT column (checked
** for every Sybase version), a table of one partition, tables and a
** database whose high watermark is below their low one, reported before
** the clustered-index check and as errors, not warnings.
*/
#include "../../modeller/shell/qor_test.h"
#include "tests/targets/syb/syb_essai.h"

#include "platform/base/gui/gui_script.h"

namespace {

using namespace syb_essai;

// Runs one validation on a fresh model of target `id`, which `remplir` fills first, and hands back
// the text of the report. The report is captured by reference, so it outlives the model and the
// run.
std::string valider(int32_t id, const std::function<void(essai::modele&)>& remplir)
{
    std::string rapport;
    qor_run r = qor_lancer({}, [&] {
        dossier_sybase();
        essai::modele m = essai::modele_creer(id);
        remplir(m);
        // The report reaches the test through the viewer hook. It is assigned, not appended, so a
        // second text shown in the same run would replace the first.
        es_set_visionneuse({nullptr, [&](contexte_module*, es_flux*, const std::string& t) { rapport = t; }});
        cible_valider(m.b, &m.schema);
        // The hook holds a reference to the local `rapport`, so it is taken out before this
        // function returns.
        es_set_visionneuse({});
        cibles_oublier();
    });
    // EXPECT rather than ASSERT, since a fatal assertion cannot be used in a function that returns
    // a value.
    EXPECT_EQ(r.statut, 0);
    return rapport;
}

TEST(SybValider, BitColumnsPartitionsAndWatermarks)
{
    std::string rapport = valider(ID_125, [](essai::modele& m) {
        ii drapeaux = m.table("drapeaux");
        // The nullable BIT column is the faulty one; `requis` below differs from it by its null
        // option alone.
        m.colonne(drapeaux, "actif", "bit", -1, true);
        m.colonne(drapeaux, "requis", "bit", -1, false);
        ii seule = m.table("une_partition"), deux = m.table("deux_partitions");
        ii bas = m.table("seuils_inverses"), bons = m.table("seuils_ranges");
        for (const ii& t : {seule, deux, bas, bons}) m.colonne(t, "id", "int", -1, false);
        ii base{};
        m.transaction("physical", [&] {
            // One partition against two: 2 is the lowest count the message accepts, so the pair
            // sits on either side of the limit.
            essai::entier(m.b, seule, "table", "nb_partitions", 1);
            essai::entier(m.b, deux, "table", "nb_partitions", 2);
            // A table's watermarks are set through minextents (low) and maxextents (high). 50 over
            // 10 is reversed and must be reported; 10 under 50 must not.
            essai::entier(m.b, bas, "table", "minextents", 50);
            essai::entier(m.b, bas, "table", "maxextents", 10);
            essai::entier(m.b, bons, "table", "minextents", 10);
            essai::entier(m.b, bons, "table", "maxextents", 50);
            base = m.ajouter("database", &m.schema);
            essai::lien(m.b, base, "database", "le_repres_velq", m.schema);
            m.nommer(base, "database", "ventes");
            // The same fault on the database, which has attributes of its own for it: low 100,
            // high 20.
            essai::entier(m.b, base, "database", "lowwatermark", 100);
            essai::entier(m.b, base, "database", "highwatermark", 20);
        });
    });
    if (std::getenv("SYB_MONTRER")) std::fprintf(stderr, "%s\n", rapport.c_str());
    auto position = [&](const std::string& t) { return rapport.find(t); };
    auto contient = [&](const std::string& t) { return position(t) != std::string::npos; };
    size_t bit = position("The following columns of type BIT must be not null :");
    size_t partitions = position("The following tables have less than 2 partitions :");
    size_t tables = position("The following tables have a lower value for high watermark than for low watermark  :");
    size_t base = position("The following database has a lower value for high watermark than for low watermark  :");
    size_t avertissements = position("WARNING MESSAGES FOLLOW");
    // Presence is asserted before order is compared: npos is the largest size_t, so a missing
    // later message would otherwise pass the EXPECT_LT checks.
    for (size_t p : {bit, partitions, tables, base}) ASSERT_NE(p, std::string::npos) << rapport;
    EXPECT_LT(bit, partitions) << rapport;
    EXPECT_LT(partitions, tables) << rapport;
    EXPECT_LT(tables, base) << rapport;
    // The warnings heading may be absent. When it is there, the last of the four messages must
    // come before it, and through the chain of comparisons above so do the other three.
    if (avertissements != std::string::npos) {
        EXPECT_LT(base, avertissements) << "errors, not warnings\n" << rapport;
    }
    EXPECT_TRUE(contient("une_partition")) << rapport;
    // The name is looked for in the whole report, so a sound table must not be listed under any
    // heading at all.
    EXPECT_FALSE(contient("deux_partitions")) << rapport;
    EXPECT_TRUE(contient("seuils_inverses")) << rapport;
    EXPECT_FALSE(contient("seuils_ranges")) << rapport;
    EXPECT_TRUE(contient("ventes")) << rapport;
    EXPECT_TRUE(contient("drapeaux")) << rapport;
}

TEST(SybValider, ASoundSchemaHasNoneOfTheLibrarysMessages)
{
    /* SQL Server 11: the BIT check holds for every version. */
    std::string rapport = valider(ID_11, [](essai::modele& m) {
        ii t = m.table("t");
        m.colonne(t, "id", "int", -1, false);
        m.colonne(t, "b", "bit", -1, false);
    });
    // Fragments rather than whole messages: "watermark" covers both the tables' message and the
    // database's.
    for (const char* t : {"BIT must be", "partitions :", "watermark"}) EXPECT_EQ(rapport.find(t), std::string::npos) << t << "\n" << rapport;
}

}  // namespace
