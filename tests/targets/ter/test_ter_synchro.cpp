/*
** qor_ter's synchronisation callbacks on delta lists built by hand (the
** run that builds them is the host's): the check entries that go with
** their column, the check-name counter continued after the names the
** database holds, the physical changes of tables and indexes written
** through their named templates, and the column comparisons that keep
** SERIAL lengths and DATETIME or INTERVAL domains from reading as changes.
*/
#include "../../modeller/shell/qor_test.h"
#include "tests/targets/ter/ter_essai.h"
#include "tests/targets/common/cible_ti_synchro.h"
#include "tests/targets/common/cible_portees_essai.h"

#include "modeller/targethost/cible_hote.h"
#include "modeller/targethost/cible_reverse.h"
#include "platform/base/es.h"
#include "platform/base/vec.h"

namespace {

using namespace ter_essai;

TEST(TerSynchro, ChecksGoWithTheirColumnAndNewNamesFollowTheDatabasesOnes)
{
    qor_run r = qor_lancer({}, [] {
        dossier_teradata();
        checks_et_noms(ID_13, "ter_get_dom_check_name", [](cible_descripteur* d) { return ter_de(d)->check_counter; });
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
}

TEST(TerSynchro, PhysicalChangesOfTablesAndIndexesGoThroughTheirTemplates)
{
    qor_run r = qor_lancer({}, [] {
        dossier_teradata();
        auto [script, rapport] = physique(ID_13);
        EXPECT_EQ(script,
                  "-- Lock mode of table SANS_MODE removed: the table is left as it is.\n"
                  "-- Next extent size of table SANS_MODE removed: the table is left as it is.\n"
                  "-- Lock mode of table AVEC_MODE changed: Teradata has no table lock mode to alter.\n"
                  "-- Next extent size of table AVEC_MODE changed: Teradata allocates space itself.\n"
                  "-- Category of index MODELE_SANS changed: Teradata has no clustered index.\n");
        EXPECT_EQ(rapport, "Physical properties of table \"AVEC_MODE\" not modified.\n");
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
}

TEST(TerSynchro, SerialLengthsAndDatetimeDomainsNeverReadAsChanges)
{
    qor_run r = qor_lancer({}, [] {
        dossier_teradata();
        comparaisons(ID_13, true);
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
}

/* The statements a synchronisation script writes for a changed model, through the kind rows'
** templates: a new, a renamed and a dropped column, a renamed table, keys, checks and indexes.  A
** rename goes from the database's old name to the new coded name the host gives as argument. */
TEST(TerSynchro, TheKindRowsTemplatesWriteTheAlterStatements)
{
    qor_run r = qor_lancer({}, [] {
        dossier_teradata();
        std::string script = alter(ID_13, "ORDER.2IX_CLIENT");
        EXPECT_EQ(script,
                  "ALTER TABLE \"ORDER\" ADD QTE INTEGER NOT NULL CONSTRAINT VQAAAAQTE_DOM CHECK (QTE BETWEEN 1 AND 9);\n"
                  "ALTER TABLE ORDERS RENAME CLIENT_NO TO \"CLIENT ID\";\n"
                  "ALTER TABLE \"ORDER\" DROP CLIENT_ID;\n"
                  "RENAME TABLE ORDERS TO \"ORDER\";\n"
                  "ALTER TABLE \"ORDER\" DROP CONSTRAINT FK_CLIENT;\n"
                  "ALTER TABLE \"ORDER\" ADD CONSTRAINT FK_CLIENT FOREIGN KEY (CLIENT_ID) REFERENCES CLIENT (ID);\n"
                  "ALTER TABLE CLIENT DROP CONSTRAINT PK_CLIENT;\n"
                  "ALTER TABLE CLIENT ADD CONSTRAINT PK_CLIENT PRIMARY KEY (ID);\n"
                  "ALTER TABLE \"ORDER\" ADD CONSTRAINT CK_QTE CHECK (QTE < 5);\n"
                  "DROP INDEX IX_CLIENT ON \"ORDER\";\n");
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
}

/* Databases and the storage concepts, and the journaling of tables, are compared only with the
** physical storage. */
TEST(TerSynchro, ItsScopesWithAndWithoutThePhysicalStorage)
{
    qor_run r = qor_lancer({}, [] {
        dossier_teradata();
        cible_portees_essai::verifier_cible(ID_13, {{21670, "Teradata synchro with phys", true}, {21671, "Teradata synchro without phys", false}},
                                      {"database", "tablespace", "file"}, {{"table", "journaling"}, {"table", "le_tab_stogroup"}});
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
}

}  // namespace
