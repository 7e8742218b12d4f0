/*
** qor_inf's synchronisation callbacks on delta lists built by hand (the
** run that builds them is the host's): the check entries that go with
** their column, the check-name counter continued after the names the
** database holds, the physical changes of tables and indexes written
** through their named templates, and the column comparisons that keep
** SERIAL lengths and DATETIME or INTERVAL domains from reading as changes.
*/
#include "../../modeller/shell/qor_test.h"
#include "tests/targets/inf/inf_essai.h"
#include "tests/targets/common/cible_ti_synchro.h"
#include "tests/targets/common/cible_portees_essai.h"

#include "modeller/targethost/cible_hote.h"
#include "modeller/targethost/cible_reverse.h"
#include "platform/base/es.h"
#include "platform/base/vec.h"

namespace {

using namespace inf_essai;

/* OnLine alters a table's lock mode, its next extent and an index's clustering; a value the model
** lost is left to the database, with a comment. */
const char* const ATTENDU_PHYSIQUE = "-- Lock mode of table SANS_MODE removed: the table keeps the one it has.\n"
                                     "-- Next extent size of table SANS_MODE removed: the table keeps the one it has.\n"
                                     "ALTER TABLE AVEC_MODE LOCK MODE (PAGE);\n"
                                     "ALTER TABLE AVEC_MODE MODIFY NEXT SIZE 64;\n"
                                     "ALTER INDEX MODELE_SANS TO NOT CLUSTER;\n";
/* Informix names a constraint after its definition. */
const char* const ATTENDU_ALTER =
    "ALTER TABLE \"ORDER\" ADD (QTE INTEGER NOT NULL CHECK (QTE BETWEEN 1 AND 9) CONSTRAINT VQAAAAQTE_DOM);\n"
    "RENAME COLUMN ORDERS.CLIENT_NO TO \"CLIENT ID\";\n"
    "ALTER TABLE \"ORDER\" DROP (CLIENT_ID);\n"
    "RENAME TABLE ORDERS TO \"ORDER\";\n"
    "ALTER TABLE \"ORDER\" DROP CONSTRAINT FK_CLIENT;\n"
    "ALTER TABLE \"ORDER\" ADD CONSTRAINT FOREIGN KEY (CLIENT_ID) REFERENCES CLIENT (ID) CONSTRAINT FK_CLIENT;\n"
    "ALTER TABLE CLIENT DROP CONSTRAINT PK_CLIENT;\n"
    "ALTER TABLE CLIENT ADD CONSTRAINT PRIMARY KEY (ID) CONSTRAINT PK_CLIENT;\n"
    "ALTER TABLE \"ORDER\" ADD CONSTRAINT CHECK (QTE < 5) CONSTRAINT CK_QTE;\n"
    "DROP INDEX IX_CLIENT;\n";

TEST(InfSynchro, ChecksGoWithTheirColumnAndNewNamesFollowTheDatabasesOnes)
{
    qor_run r = qor_lancer({}, [] {
        dossier_informix();
        checks_et_noms(ID_95, "inf_get_dom_check_name", [](cible_descripteur* d) { return inf_de(d)->check_counter; });
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
}

TEST(InfSynchro, PhysicalChangesOfTablesAndIndexesGoThroughTheirTemplates)
{
    qor_run r = qor_lancer({}, [] {
        dossier_informix();
        auto [script, rapport] = physique(ID_95);
        EXPECT_EQ(script, ATTENDU_PHYSIQUE);
        EXPECT_EQ(rapport, "Physical properties of table \"AVEC_MODE\" not modified.\n");
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
}

TEST(InfSynchro, SerialLengthsAndDatetimeDomainsNeverReadAsChanges)
{
    qor_run r = qor_lancer({}, [] {
        dossier_informix();
        comparaisons(ID_95, false);
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
}

/* The statements a synchronisation script writes for a changed model, through the kind rows'
** templates: a new, a renamed and a dropped column, a renamed table, keys, checks and indexes.  A
** rename goes from the database's old name to the new coded name the host gives as argument. */
TEST(InfSynchro, TheKindRowsTemplatesWriteTheAlterStatements)
{
    qor_run r = qor_lancer({}, [] {
        dossier_informix();
        std::string script = alter(ID_95, "IX_CLIENT");
        EXPECT_EQ(script, ATTENDU_ALTER);
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
}

/* Dbspaces, databases and the dbspaces of tables and indexes, and the extents, lock mode,
** fragmentation and path of tables, are compared only with the physical storage. */
TEST(InfSynchro, ItsScopesWithAndWithoutThePhysicalStorage)
{
    qor_run r = qor_lancer({}, [] {
        dossier_informix();
        cible_portees_essai::verifier_cible(ID_95, {{21670, "Informix synchro with phys", true}, {21671, "Informix synchro without phys", false}},
                                      {"tablespace", "database", "tab_tabspace", "indx_tabspace"},
                                      {{"table", "lock_mode"}, {"table", "initial_extnt"}, {"table", "next_extnt"}, {"table", "pathname"},
                                       {"table", "type_fragment"}});
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
}

}  // namespace
