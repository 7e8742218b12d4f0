/*
** qor_db2m's synchronisation callbacks on delta lists built by hand (the
** run that builds them is the host's): dropped columns that rebuild their
** table once per run, physical changes written as one ALTER each or as a
** report line when the version or the partitioning forbids it, the
** storage-group statement that takes the quantities with it, partitions
** altered under their container's name, and the host's re-create bits left
** to the host.
*/
#include "../../modeller/shell/qor_test.h"
#include "tests/targets/db2m/db2_essai.h"
#include "tests/targets/common/cible_portees_essai.h"

#include "modeller/targethost/cible_synchro.h"
#include "platform/base/es.h"
#include "platform/base/vec.h"
#include "targets/db2m/db2_int.h"

namespace {

// Opens a driver descriptor on a new model and stands in for the host around it: an empty delta
// list, a script stream and a report stream, both written to files in the current folder. Nothing
// is released on destruction, so each test ends with fermer, which also hands back the two texts.
struct banc {
    essai::modele m;
    cible_descripteur* d = nullptr;
    explicit banc(int32_t id) : m(essai::modele_creer(id))
    {
        d = cible_pilote_ouvrir(m.b, &m.schema, 1);
        // The model's own base also serves as the physical one, so a single object can be passed
        // as both sides of a change; modifie counts on that.
        d->phys_db = m.b;
        // The elements are whole cible_delta records, the size that ajouter and liste read and
        // write.
        vec_allouer(qor_ctx(), &d->delta_list, 0, sizeof(cible_delta), 0, 0);
        es_ouvrir2(qor_ctx(), nullptr, &d->out, ES_FICHIER, 0, "synchro.sql", nullptr);
        es_ouvrir2(qor_ctx(), nullptr, &d->synchro_report, ES_FICHIER, 0, "synchro.txt", nullptr);
    }
    // Position -1 puts the entry at the end, so the list keeps the order of the calls. The
    // dropped-columns test depends on that order.
    void ajouter(cible_delta e) { vec_inserer(qor_ctx(), d->delta_list, -1, &e); }
    // Takes a copy of the list as it stands, so a test can see which entries delta_before_gen has
    // left in it.
    std::vector<cible_delta> liste()
    {
        std::vector<cible_delta> r(vec_get_nb(qor_ctx(), d->delta_list));
        for (uint32_t i = 0; i < r.size(); ++i) vec_trf(qor_ctx(), d->delta_list, i, &r[i]);
        return r;
    }
    /* The kind row's callback on a modified object, as the host calls it while writing the entry. */
    void modifie(int32_t genre, ii o, uint32_t bits)
    {
        // The same object is given for both sides; what is said to differ is carried by the bits
        // alone, whatever the object holds.
        cible_delta e{o.objet, o.objet, CIBLE_DELTA_MODIFIER, genre, bits, 0, 0};
        // The callback receives the descriptor and the two objects but not the bits: it finds
        // those through delta_current. The entry is a local, so the pointer is cleared again
        // before it goes out of scope.
        d->delta_current = &e;
        // The answer must be 1 even when the change ends as a report line and no statement is
        // written.
        EXPECT_EQ(d->delta_table[genre].rappel(d, &o, &o), 1);
        d->delta_current = nullptr;
    }
    // Releases what the constructor opened and returns the script first, the report second. The
    // order matters: both streams are closed before their files are read back, and the list and
    // the type base go before the descriptor that holds their handles.
    std::pair<std::string, std::string> fermer()
    {
        es_fermer2(qor_ctx(), &d->out);
        es_fermer2(qor_ctx(), &d->synchro_report);
        vec_liberer(qor_ctx(), d->delta_list);
        // The handle is cleared once the list is freed, so cible_pilote_fermer does not find a
        // stale one. types_base is treated the same way below.
        d->delta_list = 0;
        cible_fermer(d->types_base, 3);
        d->types_base = 0;
        cible_pilote_fermer(d);
        return {essai::lire_fichier("synchro.sql"), essai::lire_fichier("synchro.txt")};
    }
};

// Counts the places where the text occurs, moving on by one character after each match, so
// overlapping matches count too: "AA" is found twice in "AAA".
size_t compter(const std::string& t, const std::string& motif)
{
    size_t n = 0;
    for (size_t p = t.find(motif); p != std::string::npos; p = t.find(motif, p + 1)) ++n;
    return n;
}

TEST(Db2Synchro, DroppedColumnsRebuildTheirTableOncePerRun)
{
    qor_run r = qor_lancer({}, [] {
        db2::dossier();
        banc b(DB2_ID_V5);
        essai::modele& m = b.m;
        // AUTRE exists to put a column of another table between two dropped columns of CLIENT.
        ii t = m.table("CLIENT"), autre = m.table("AUTRE");
        m.colonne(t, "ID", "INTEGER", -1, false);
        ii c1 = m.colonne(t, "A", "INTEGER"), c2 = m.colonne(t, "B", "INTEGER"), c3 = m.colonne(t, "C", "INTEGER");
        ii x = m.colonne(autre, "X", "INTEGER");
        /* The physical table is paired with the model's through its scratch word. */
        bd_pii_set_info(m.b, &t, t.objet);
        // The list reads A, B, X, C, then the table. A dropped column has no model side, so the
        // first field is 0 and the column stands in the base field, which is the one compared
        // below.
        b.ajouter({0, c1.objet, CIBLE_DELTA_DETRUIRE, CIBLE_COLONNE, 0, 0, 0});
        b.ajouter({0, c2.objet, CIBLE_DELTA_DETRUIRE, CIBLE_COLONNE, 0, 0, 0});
        b.ajouter({0, x.objet, CIBLE_DELTA_DETRUIRE, CIBLE_COLONNE, 0, 0, 0});
        b.ajouter({0, c3.objet, CIBLE_DELTA_DETRUIRE, CIBLE_COLONNE, 0, 0, 0});
        b.ajouter({t.objet, t.objet, CIBLE_DELTA_MODIFIER, CIBLE_TABLE, 0x3F, 0, 0});
        // This call thins the list: of the four dropped columns, A's entry must be gone afterwards
        // while B, X and C keep their order.
        b.d->delta_before_gen(b.d);
        std::vector<cible_delta> l = b.liste();
        std::vector<db_objet> restes;
        for (const cible_delta& e : l)
            if (e.genre == CIBLE_COLONNE) restes.push_back(e.base);
        /* Read from the end: C alone (X interrupts the run), then B, whose run takes A with it. */
        EXPECT_EQ(restes, (std::vector<db_objet>{c2.objet, x.objet, c3.objet}));
        // Plays the callback for C's entry alone, which is enough to get CLIENT dropped and
        // created once. The model side is passed as null because the column is being dropped.
        for (const cible_delta& e : l) {
            if (e.genre != CIBLE_COLONNE || e.base != c3.objet) continue;
            // delta_current needs an entry that can be written to, hence a copy of the constant
            // one.
            cible_delta courant = e;
            b.d->delta_current = &courant;
            ii base = c3;
            b.d->delta_table[CIBLE_COLONNE].rappel(b.d, &base, nullptr);
            b.d->delta_current = nullptr;
        }
        // The six low bits give the table statements looked for below. The second call repeats
        // them with 0x40000000 added and must write nothing more.
        b.modifie(CIBLE_TABLE, t, 0x3F);
        b.modifie(CIBLE_TABLE, t, 0x3F | 0x40000000);
        auto [script, rapport] = b.fermer();
        EXPECT_EQ(compter(script, "DROP TABLE CLIENT;"), 1u) << script;
        EXPECT_EQ(compter(script, "CREATE TABLE CLIENT"), 1u) << script;
        // Each search starts from the previous match, so the four clauses must also come in this
        // order. When one is missing, p stays where it was and the remaining ones are still looked
        // for.
        size_t p = 0;
        for (const char* s : {"VALIDPROC NULL", "DROP RESTRICT ON DROP", "AUDIT NONE", "DATA CAPTURE NONE"}) {
            size_t q = script.find(s, p);
            EXPECT_NE(q, std::string::npos) << s << "\n" << script;
            p = q == std::string::npos ? p : q;
        }
        // The first modifie accounts for the one AUDIT; a second one would mean that the call with
        // 0x40000000 had written its statements as well.
        EXPECT_EQ(compter(script, "AUDIT"), 1u) << "the host's re-create bit leaves the table to the host\n" << script;
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
}

TEST(Db2Synchro, PhysicalChangesByVersionAndPartitioning)
{
    // One row is one call of a kind's callback on a model built for it. An empty dans_script or
    // hors_script checks nothing, but an empty dans_rapport demands an empty report.
    struct cas {
        const char* nom;
        int32_t id;
        const char* genre;
        int parts;
        uint32_t bits;
        std::vector<const char*> dans_script;
        std::vector<const char*> hors_script;
        std::vector<const char*> dans_rapport;
    };
    // Bits are combined to show how they act on each other. On a partitioned tablespace 0x40 |
    // 0x80 gives two report lines and no ALTER; with 0x20 added, ERASE NO is written and the
    // report must stay empty. On an index 0x200 | 0x400 gives one statement, PRIQTY 48 following
    // the storage group, while 0x100 | 0x400 also gives a separate PRIQTY statement. Under version
    // 3 an attribute can be both written and reported.
    const cas CAS[] = {
        {"partitioned tablespace", DB2_ID_V5, "tablespace", 2, 0x40 | 0x80, {}, {"ALTER TABLESPACE"},
         {"FREEPAGE attribute of tablespace \"TS\" can not be synchronized because tablespace is partitioned.",
          "PCTFREE attribute of tablespace \"TS\""}},
        {"partitioned tablespace, erase too", DB2_ID_V5, "tablespace", 2, 0x40 | 0x80 | 0x20, {"ALTER TABLESPACE DB.TS ERASE NO;"},
         {"FREEPAGE"}, {}},
        {"tablespace under version 3", DB2_ID_V3, "tablespace", 0, 0x2000 | 0x2,
         {"ALTER TABLESPACE DB.TS GBPCACHE CHANGED;", "ALTER TABLESPACE DB.TS LOCKMAX SYSTEM;"}, {},
         {"Tablespace \"TS\" can not be synchronized because the ALTER statement supports GBPCACHE for DB2/MVS v4r1 only.",
          "supports LOCKMAX for DB2/MVS v4r1 only"}},
        {"index storage group and quantity", DB2_ID_V5, "index", 0, 0x200 | 0x400, {"ALTER INDEX IX USING STOGROUP SG PRIQTY 48;\n"},
         {"ALTER INDEX IX PRIQTY"}, {}},
        {"index VCAT and quantity", DB2_ID_V5, "index", 0, 0x100 | 0x400,
         {"ALTER INDEX IX USING STOGROUP SG PRIQTY 48;\n", "ALTER INDEX IX PRIQTY 48;"}, {}, {}},
        {"index under version 3", DB2_ID_V3, "index", 0, 0x1000 | 0x2000 | 0x4,
         {"ALTER INDEX IX GBPCACHE CHANGED;", "ALTER INDEX IX PIECESIZE 4096K;", "ALTER INDEX IX SUBPAGES 4;"}, {},
         {"supports GBPCACHE for DB2/MVS v4r1 only", "supports PIECESIZE for DB2/MVS v5r1 only", "supports SUBPAGE for DB2/MVS v4r1 only"}},
        {"partitioned index", DB2_ID_V5, "index", 2, 0x40 | 0x1000, {}, {"FREEPAGE"},
         {"FREEPAGE attribute of index \"IX\"", "GBPCACHE attribute of index \"IX\""}},
        {"database under 2.1", DB2_ID_V21, "database", 0, 0x1, {"ALTER DATABASE DB BUFFERPOOL BP2;"},
         {}, {"Database \"DB\" can not be synchronized because the ALTER statement is not supported in DB2/MVS v2r1."}},
        {"database under 4", DB2_ID_V4, "database", 0, 0x1 | 0x4, {"ALTER DATABASE DB BUFFERPOOL BP2;", "ALTER DATABASE DB STOGROUP SG;"}, {}, {}},
    };
    for (const cas& c : CAS) {
        // The texts live outside the run, so the checks after it can name the case and print what
        // was written.
        std::string script, rapport;
        qor_run r = qor_lancer({}, [&] {
            db2::dossier();
            banc b(c.id);
            essai::modele& m = b.m;
            ii sg = db2::stogroup(m, "SG");
            ii base = db2::base(m, "DB", &sg);
            ii ts = db2::tablespace(m, "TS", base, &sg);
            ii t = m.table("T");
            ii col = m.colonne(t, "ID", "INTEGER", -1, false);
            ii k = m.cle(t, "K", 0, 0, {col});
            ii ix = m.index(k, "IX");
            m.transaction("physical", [&] {
                // Tablespace and index share these field names, so one loop fills both. The values
                // return in the expected text: erase 0 as ERASE NO, 48 as PRIQTY 48, the link as
                // STOGROUP SG.
                for (const char* n : {"tablespace", "index"}) {
                    const ii& o = n[0] == 't' ? ts : ix;
                    essai::entier(m.b, o, n, "erase", 0);
                    essai::entier(m.b, o, n, "initial_extnt", 48);
                    essai::lien(m.b, o, n, "le_stogroup", sg);
                }
                essai::texte(m.b, base, "database", "bufferpool", "BP2");
            });
            bool index = std::string(c.genre) == "index";
            // Partitions are named P1, P2 and numbered from 1. The name is made from a single
            // digit, so a row can ask for nine at most; with 0 the object stays unpartitioned.
            for (int i = 1; i <= c.parts; ++i) db2::partition(m, (std::string("P") + char('0' + i)).c_str(), index ? ix : ts, index, nullptr, i);
            // The object and the kind are chosen by the same tests and must agree, since the kind
            // picks the callback that receives the object. A name that is neither tablespace nor
            // index means the database.
            ii o = std::string(c.genre) == "tablespace" ? ts : index ? ix : base;
            int32_t genre = std::string(c.genre) == "tablespace" ? CIBLE_TABLESPACE : index ? CIBLE_INDEX : CIBLE_DATABASE;
            b.modifie(genre, o, c.bits);
            std::tie(script, rapport) = b.fermer();
            cibles_oublier();
        });
        EXPECT_EQ(r.statut, 0) << c.nom;
        for (const char* s : c.dans_script) EXPECT_NE(script.find(s), std::string::npos) << c.nom << ": " << s << "\n" << script;
        for (const char* s : c.hors_script) EXPECT_EQ(script.find(s), std::string::npos) << c.nom << ": " << s << "\n" << script;
        for (const char* s : c.dans_rapport) EXPECT_NE(rapport.find(s), std::string::npos) << c.nom << ": " << s << "\n" << rapport;
        if (c.dans_rapport.empty()) EXPECT_EQ(rapport, "") << c.nom;
    }
}

TEST(Db2Synchro, PartitionsAreAlteredUnderTheirContainersName)
{
    std::string script, rapport;
    qor_run r = qor_lancer({}, [&] {
        db2::dossier();
        // Version 3 makes p1 show both outcomes at once: FREEPAGE is written without remark,
        // GBPCACHE is written and reported.
        banc b(DB2_ID_V3);
        essai::modele& m = b.m;
        ii base = db2::base(m, "DB");
        ii ts = db2::tablespace(m, "TS", base);
        ii seul = db2::tablespace(m, "SEUL", base);
        // The -1 leaves TS.1 without a number, which the script shows as PART 99.
        ii p1 = db2::partition(m, "TS.1", ts, false, nullptr, -1);
        // TS needs this second partition: a container of one, such as SEUL, gets a report line in
        // place of an ALTER.
        db2::partition(m, "TS.2", ts, false, nullptr, 2);
        ii p3 = db2::partition(m, "SEUL.1", seul, false, nullptr, 1);
        /* A container whose name must be delimited. */
        ii blanc = db2::tablespace(m, "TS B", base);
        // The statement must quote the container, "TS B", and take 3 from the partition's number;
        // the partition's own name does not appear in it.
        ii pb = db2::partition(m, "TS B.3", blanc, false, nullptr, 3);
        db2::partition(m, "TS B.4", blanc, false, nullptr, 4);
        m.transaction("blank", [&] { essai::entier(m.b, pb, "part", "freepage", 5); });
        ii orpheline = db2::objet(m, "part", "ORPHELINE");
        /* A table's partition (choix 2) is neither kind DB2 alters, even beside a tablespace of two partitions. */
        ii tp = db2::partition(m, "TP.1", ts, false, nullptr, 1);
        m.transaction("table part", [&] { essai::entier(m.b, tp, "part", "choix", 2); });
        m.transaction("values", [&] {
            essai::entier(m.b, p1, "part", "freepage", 10);
            essai::entier(m.b, p1, "part", "gbpcache", 1);
        });
        // Bit 0x1 stands for the free pages and 0x100 for the group buffer pool cache, so p1
        // yields two statements.
        b.modifie(CIBLE_PARTITION, p1, 0x1 | 0x100);
        b.modifie(CIBLE_PARTITION, p3, 0x1);
        b.modifie(CIBLE_PARTITION, pb, 0x1);
        b.modifie(CIBLE_PARTITION, orpheline, 0x1);
        b.modifie(CIBLE_PARTITION, tp, 0x1);
        // With 0x80000000 the partition is not altered; its whole tablespace is dropped and
        // created again, as the DROP and CREATE pair checked below shows.
        b.modifie(CIBLE_PARTITION, p1, 0x1 | 0x80000000);
        std::tie(script, rapport) = b.fermer();
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_NE(script.find("ALTER TABLESPACE TS PART 99 FREEPAGE 10;"), std::string::npos) << "no number: 99\n" << script;
    EXPECT_NE(script.find("ALTER TABLESPACE TS PART 99 GBPCACHE ALL;"), std::string::npos) << script;
    EXPECT_NE(script.find("ALTER TABLESPACE \"TS B\" PART 3 FREEPAGE 5;"), std::string::npos) << script;
    EXPECT_NE(script.find("DROP TABLESPACE DB.TS;\nCREATE TABLESPACE TS IN DB;"), std::string::npos) << "re-created with its tablespace\n" << script;
    EXPECT_NE(rapport.find("Partition \"TS.1\" can not be synchronized because the ALTER statement supports GBPCACHE for DB2/MVS v4r1 only."),
              std::string::npos) << rapport;
    EXPECT_NE(rapport.find("Attributes of partition \"SEUL.1\" can not be synchronized because its corresponding tablespace contains only one partition."),
              std::string::npos) << rapport;
    /* Made with no container, a partition is a table's (choix 2): reported as an index's of one partition. */
    EXPECT_NE(rapport.find("Attributes of partition \"ORPHELINE\" can not be synchronized because its corresponding index contains only one partition."),
              std::string::npos) << rapport;
    EXPECT_NE(rapport.find("Attributes of partition \"TP.1\" can not be synchronized because its corresponding index contains only one partition."),
              std::string::npos) << rapport;
    // SEUL.1 and TP.1 both carry number 1 and may reach the report only. The blank after the digit
    // keeps a number such as 10 from matching.
    EXPECT_EQ(script.find("PART 1 "), std::string::npos) << script;
}

/* Storage groups, databases, tablespaces and partitions, and the data sets and buffer pools of
** indexes, are compared only with the physical storage. */
TEST(Db2Synchro, ItsScopesWithAndWithoutThePhysicalStorage)
{
    qor_run r = qor_lancer({}, [] {
        db2::dossier();
        // The flag of each scope says whether the physical storage is compared. The first list
        // names whole classes, the second single fields of index and table.
        cible_portees_essai::verifier_cible(DB2_ID_V5, {{21670, "Oracle synchro with phys", true}, {21671, "Oracle synchro without phys", false}},
                                      {"stogroup", "database", "tablespace", "part", "tab_tabspace"},
                                      {{"index", "le_stogroup"}, {"index", "bufferpool"}, {"index", "vcat"}, {"index", "pctfree"},
                                       {"index", "piecesize"}, {"table", "le_tab_stogroup"}});
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
}

}  // namespace
