/*
** The physical concepts kept consistent by the start-up triggers: storage
** and block configurations copied and imposed, partitions of a destroyed
** table, the kinds of partitions, procedures and files against their
** links, the schema's single primary file.
*/
#include "tests/modeller/screens/physique/physique_test.h"

#include <algorithm>
#include <cstring>

namespace {

using namespace phy_essai;

/* A new occurrence of the schema, named when its concept has names. */
ii creer(const modele& m, const char* c)
{
    // The counter is static, so it goes on through all the calls in the process and gives N1, N2,
    // N3. It is advanced only for a concept that has a "nom" attribute, so an occurrence of
    // another concept uses up no number.
    static int numero = 0;
    ii o{};
    // The occurrence is added first because the link and the name are written through the
    // identifier that bdut_add puts in `o`. All three steps share one transaction, so the new
    // occurrence is complete when it closes.
    transaction([&] {
        bdut_add(base(), &o, comp(c));
        lier(o, attr(c, "le_repres_velq"), m.schema);
        if (const meta_attr* nom = attr(c, "nom")) ecrire_texte(o, nom, ("N" + std::to_string(++numero)).c_str());
    });
    return o;
}

// Writes a null built from the attribute itself, so that it fits the attribute's type. It opens no
// transaction: the caller must wrap the call in one, as the tests below do.
void poser_nul(const ii& o, const char* c, const char* a)
{
    bd_valeur v = cpt::nul(attr(c, a));
    bdut_modifier(base(), &o, attr(c, a), &v);
}
// A link is an attribute like any other here, so removing it comes down to writing null in it. The
// caller supplies the transaction.
void delier(const ii& o, const char* c, const char* a) { poser_nul(o, c, a); }

/* The number an attribute holds, -1 when null. */
int64_t lire(const ii& o, const char* c, const char* a)
{
    bool n = false;
    uint32_t v = cpt::lire_entier(base(), &o, attr(c, a), &n);
    // The result is wider than the stored number so that -1 can't be confused with a value: a
    // stored 4294967295 comes back as 4294967295 and not as -1.
    return n ? -1 : int64_t(v);
}
uint32_t nb(const ii& o, const char* c, const char* a)
{
    // Starts at 0, so a count that is not filled in reads as no neighbour.
    uint32_t n = 0;
    bdut_nb_voisins(base(), &o, attr(c, a), &n);
    return n;
}

/* A partition of the schema, linked to its owner when given. */
ii partition(const modele& m, const char* lien = nullptr, const ii* proprietaire = nullptr)
{
    // A counter apart from the one in creer: partitions are named P1, P2 and so on.
    static int numero = 0;
    ii p{};
    transaction([&] {
        bdut_add(base(), &p, comp("part"));
        lier(p, attr("part", "le_repres_velq"), m.schema);
        ecrire_texte(p, attr("part", "nom"), ("P" + std::to_string(++numero)).c_str());
        // The owner is dereferenced as soon as a link name is given, so the two arguments go
        // together: both or neither. The link is made in the transaction that creates the
        // partition, which lets the tests read the kind and the order number straight after the
        // call.
        if (lien) lier(p, attr("part", lien), *proprietaire);
    });
    return p;
}

/* The schema's target system, a new one of that number. */
}  // namespace

// One configuration is shared by a table, a tablespace and an index, and each step starts from the
// values the step before left. The order therefore matters: values copied while not uniform, then
// uniform imposed, then changes made on either side, then the configuration destroyed.
TEST(Configurations, StorageValuesAreCopiedOnLinkAndImposedWhileUniform)
{
    qor_run r = qor_lancer({}, [] {
        modele m = nouveau();
        ii conf = creer(m, "stor_config");
        ii t = table(m, "T");
        ii ts = creer(m, "tablespace");
        ii ix = creer(m, "index");
        // The default must be 0 for the first half of the test to mean anything: the table can
        // keep a value of its own only while the configuration is not uniform.
        EXPECT_EQ(lire(conf, "stor_config", "valeur_unif"), 0) << "a new configuration is not uniform";
        // The values are set before any link exists, so what the users hold afterwards can only
        // come from the linking.
        transaction([&] {
            poser(conf, "stor_config", "pctincrease", 20);
            poser(conf, "stor_config", "minextents", 3);
            poser(conf, "stor_config", "erase", 1);
        });
        transaction([&] {
            lier(t, attr("table", "le_stor_config"), conf);
            lier(ts, attr("tablespace", "le_stor_config"), conf);
            lier(ix, attr("index", "le_stor_config"), conf);
        });
        EXPECT_EQ(lire(t, "table", "pctincrease"), 20) << "linking copies the values once";
        EXPECT_EQ(lire(t, "table", "minextents"), 3);
        EXPECT_EQ(lire(ts, "tablespace", "erase"), 1) << "a tablespace linked takes erase too";

        // A transaction for this write alone: the value is read back once it has closed, after any
        // rule had its chance to put 20 back. The table now differs from the configuration, 50
        // against 20, which the next step needs.
        transaction([&] { poser(t, "table", "pctincrease", 50); });
        EXPECT_EQ(lire(t, "table", "pctincrease"), 50) << "not uniform: the table keeps its own value";

        // Only the flag changes here, yet the table goes from 50 back to 20: turning the flag on
        // is enough to push the values, without any of them being written again.
        transaction([&] { poser(conf, "stor_config", "valeur_unif", 1); });
        EXPECT_EQ(lire(t, "table", "pctincrease"), 20) << "becoming uniform propagates every value";

        // The write itself is accepted and then overridden: 70 is replaced by the configuration's
        // 20 by the time the transaction has closed.
        transaction([&] { poser(t, "table", "pctincrease", 70); });
        EXPECT_EQ(lire(t, "table", "pctincrease"), 20) << "uniform: the user's change is put back";

        transaction([&] { poser(conf, "stor_config", "pctincrease", 35); });
        EXPECT_EQ(lire(t, "table", "pctincrease"), 35) << "a change of the configuration reaches its users";
        // Both users took erase = 1 when they were linked. The change to 0 separates them: the
        // index follows, while the tablespace keeps the 1 it copied, even though the configuration
        // is uniform.
        transaction([&] { poser(conf, "stor_config", "erase", 0); });
        EXPECT_EQ(lire(ix, "index", "erase"), 0) << "erase reaches the indexes";
        EXPECT_EQ(lire(ts, "tablespace", "erase"), 1) << "but not the tablespaces";

        /* A text value goes to every user and stays each one's own once the configuration's changes. */
        ii t2 = table(m, "T2");
        // The path is written before T2 is linked, so the two checks cover two routes: T receives
        // "/data/a" as an existing user, T2 by being linked afterwards.
        transaction([&] { ecrire_texte(conf, attr("stor_config", "pathname"), "/data/a"); });
        transaction([&] { lier(t2, attr("table", "le_stor_config"), conf); });
        EXPECT_EQ(lire_texte(t, attr("table", "pathname")), "/data/a");
        EXPECT_EQ(lire_texte(t2, attr("table", "pathname")), "/data/a");
        transaction([&] { ecrire_texte(conf, attr("stor_config", "pathname"), "/data/b"); });
        EXPECT_EQ(lire_texte(t, attr("table", "pathname")), "/data/b");
        // T2 is read only after the destruction. Finding "/data/b" there shows two things: the
        // second path reached it too, and losing the configuration did not clear the copy.
        transaction([&] { bdut_detruire(base(), &conf); });
        EXPECT_EQ(lire_texte(t2, attr("table", "pathname")), "/data/b") << "the users keep their copies";
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

// The flag is set before the link this time, the reverse of the storage test, so the partition
// joins a configuration that is already uniform.
TEST(Configurations, BlockValuesFollowTheSameRule)
{
    qor_run r = qor_lancer({}, [] {
        modele m = nouveau();
        ii conf = creer(m, "block_config");
        ii p = partition(m);
        transaction([&] {
            poser(conf, "block_config", "pctfree", 15);
            poser(conf, "block_config", "valeur_unif", 1);
        });
        transaction([&] { lier(p, attr("part", "le_block_config"), conf); });
        EXPECT_EQ(lire(p, "part", "pctfree"), 15);
        // With the link in place 40 gives way to 15. The same write is repeated after the
        // unlinking and then holds, so the link is the one thing that makes the difference.
        transaction([&] { poser(p, "part", "pctfree", 40); });
        EXPECT_EQ(lire(p, "part", "pctfree"), 15);
        // The unlinking has its own transaction, so that the configuration no longer applies when
        // 40 is written in the next one.
        transaction([&] { delier(p, "part", "le_block_config"); });
        transaction([&] { poser(p, "part", "pctfree", 40); });
        EXPECT_EQ(lire(p, "part", "pctfree"), 40) << "without a configuration the value is the partition's";
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(Partitions, KindOrderAndDestructionFollowTheirOwners)
{
    qor_run r = qor_lancer({}, [] {
        modele m = nouveau();
        ii t = table(m, "T");
        ii ix = creer(m, "index");
        ii ts = creer(m, "tablespace");
        // The targets are pointers to the occurrences created above, which must outlive the loop.
        // A row without an owner has both pointers null, and partition() then skips the link.
        struct cas {
            const char* quoi;
            const char* lien;
            const ii* cible;
            int64_t choix;
        } const table_cas[] = {
            {"with an index", "le_index", &ix, 1},
            {"with a tablespace", "le_tablespace", &ts, 0},
            {"with a table", "le_table", &t, 2},
            {"with nothing", nullptr, nullptr, 2},
        };
        for (const cas& k : table_cas) {
            SCOPED_TRACE(k.quoi);
            ii p = partition(m, k.lien, k.cible);
            // The kind follows from the link alone, since the partition is created without writing
            // "choix": 1 for an index, 0 for a tablespace, 2 for a table. Without an owner it is 2
            // as well.
            EXPECT_EQ(lire(p, "part", "choix"), k.choix);
        }
        /* Order within the owner: 10, then 20. */
        ii p1 = partition(m, "le_index", &ix);
        ii p2 = partition(m, "le_index", &ix);
        // The loop above has already given this index a partition, so the numbers are compared
        // with each other and not with fixed values: the second must be 10 beyond the first.
        EXPECT_EQ(lire(p1, "part", "sequence_index") + 10, lire(p2, "part", "sequence_index"));

        /* An index partition that becomes a tablespace partition loses its
        ** index, and without a tablespace its kind. */
        transaction([&] { poser(p2, "part", "choix", 0); });
        EXPECT_FALSE(lie(p2, "part", "le_index"));
        EXPECT_EQ(lire(p2, "part", "choix"), -1);

        uint32_t parts = nb(ix, "index", "les_part");
        // Two are still counted although p2 has left: the partition made by the loop and p1.
        EXPECT_GE(parts, 2u);
        ii q = partition(m, "le_table", &t);
        ASSERT_TRUE(cpt::existe(base(), &q));
        // The partition's existence is checked just before, so its absence afterwards is due to
        // the destruction of the table. `t` must not be used past this line.
        transaction([&] { bdut_detruire(base(), &t); });
        EXPECT_FALSE(cpt::existe(base(), &q)) << "destroying a table destroys its partitions";
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

// The categories met here are 0 for validation, 1 for edit and 2 for field. The rule works both
// ways: a link decides the category, and a category written by hand drops the links that don't fit
// it. The steps build on one another.
TEST(Procedures, OneKindAtATimeFollowingTheLinks)
{
    qor_run r = qor_lancer({}, [] {
        modele m = nouveau();
        ii t1 = table(m, "T1"), t2 = table(m, "T2");
        ii c = colonne(m, t1, "C");
        ii p = creer(m, "procedure"), autre = creer(m, "procedure");
        EXPECT_EQ(lire(p, "procedure", "categorie"), -1);

        transaction([&] { lier(t1, attr("table", "le_procedure_edit"), p); });
        EXPECT_EQ(lire(p, "procedure", "categorie"), 1) << "an edit procedure";
        // The table holds one edit procedure, so linking the other one takes the place of the
        // first. Both ends are checked: the old procedure falls back to null and the new one
        // becomes 1.
        transaction([&] { lier(t1, attr("table", "le_procedure_edit"), autre); });
        EXPECT_EQ(lire(p, "procedure", "categorie"), -1) << "no table uses it as edit procedure any more";
        EXPECT_EQ(lire(autre, "procedure", "categorie"), 1);

        // Two tables use the procedure, so that the step below shows that every one of its table
        // links goes, not just the first found.
        transaction([&] {
            lier(t1, attr("table", "le_procedure_valid"), p);
            lier(t2, attr("table", "le_procedure_valid"), p);
        });
        EXPECT_EQ(lire(p, "procedure", "categorie"), 0);
        // The latest link wins: the column moves the category from 0 to 2, and both validation
        // links disappear with the old kind.
        transaction([&] { lier(c, attr("colonne", "le_procedure"), p); });
        EXPECT_EQ(lire(p, "procedure", "categorie"), 2) << "a field procedure now";
        EXPECT_FALSE(lie(t1, "table", "le_procedure_valid")) << "its table links are dropped";
        EXPECT_FALSE(lie(t2, "table", "le_procedure_valid"));

        transaction([&] { poser_nul(p, "procedure", "categorie"); });
        EXPECT_FALSE(lie(c, "colonne", "le_procedure")) << "no kind, no links";
        // T1 still uses this procedure for editing, category 1. Writing 0 drops that link because
        // it is of the wrong kind, and as no table validates with the procedure, the 0 does not
        // stand either and becomes null.
        transaction([&] { poser(autre, "procedure", "categorie", 0); });
        EXPECT_EQ(lire(autre, "procedure", "categorie"), -1) << "a validation procedure of no table has no kind";
        EXPECT_FALSE(lie(t1, "table", "le_procedure_edit"));
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(Files, CategoryAndLinksByTargetFamily)
{
    qor_run r = qor_lancer({}, [] {
        modele m = nouveau();
        ii db = creer(m, "database");
        ii ts = creer(m, "tablespace");
        // Builds a file in one transaction from four choices. A category of -1 leaves the
        // attribute unwritten, and `place` adds an association occurrence between the file and the
        // tablespace, since the two are not linked directly.
        auto fichier = [&](int64_t cat, bool data, bool log, bool place) {
            static int numero = 0;
            ii f{};
            transaction([&] {
                bdut_add(base(), &f, comp("file"));
                lier(f, attr("file", "le_repres_velq"), m.schema);
                ecrire_texte(f, attr("file", "nom"), ("F" + std::to_string(++numero)).c_str());
                if (cat >= 0) poser(f, "file", "categorie", uint32_t(cat));
                if (data) lier(f, attr("file", "le_database_data"), db);
                if (log) lier(f, attr("file", "le_database_log"), db);
                if (place) {
                    ii a{};
                    bdut_add(base(), &a, comp("file_tabspace"));
                    lier(a, attr("file_tabspace", "le_repres_velq"), m.schema);
                    lier(a, attr("file_tabspace", "le_file"), f);
                    lier(a, attr("file_tabspace", "le_tablespace"), ts);
                }
            });
            return f;
        };
        // The first group of fields describes the file as built, the "apres" group what the rules
        // leave of it. For example, in family 11 a file of category 2 with a log link and a
        // placement but no data link becomes category 1, keeps the log link and loses the
        // placement.
        struct cas {
            const char* quoi;
            uint32_t famille;
            int64_t cat;
            bool data, log, place;
            int64_t cat_apres;
            bool data_apres, log_apres, place_apres;
        } const table_cas[] = {
            {"10: free data file", 10, 0, false, false, false, -1, false, false, false},
            {"10: placed data file stays", 10, 0, false, false, true, 0, false, false, true},
            {"11: mix without data db becomes log", 11, 2, false, true, true, 1, false, true, false},
            {"11: mix with data db stays", 11, 2, true, true, true, 2, true, true, true},
            {"11: log file loses data side", 11, 1, true, true, true, 1, false, true, false},
            {"23: no mixed files", 23, 2, true, true, true, -1, false, false, false},
            {"23: placed data file of a database", 23, 0, true, true, true, 0, false, false, false},
            {"18: no rule", 18, 0, false, false, false, 0, false, false, false},
        };
        for (const cas& k : table_cas) {
            SCOPED_TRACE(k.quoi);
            // The file is built under family 18, which the last row shows to leave files alone,
            // and the family under test is set afterwards. Built directly under that family, the
            // file could already be altered before the state the row describes was reached.
            cible(m, 18);
            ii f = fichier(k.cat, k.data, k.log, k.place);
            cible(m, k.famille);
            EXPECT_EQ(lire(f, "file", "categorie"), k.cat_apres);
            EXPECT_EQ(lie(f, "file", "le_database_data"), k.data_apres);
            EXPECT_EQ(lie(f, "file", "le_database_log"), k.log_apres);
            // Placements are counted through the associations, and only their presence is
            // compared.
            EXPECT_EQ(nb(f, "file", "les_file_tabspace") != 0, k.place_apres);
        }

        /* In a schema of family 23 a category change is ruled at once. */
        cible(m, 23);
        ii g = fichier(-1, true, true, false);
        // The family is not touched after the file exists, so this write alone triggers the rule:
        // 2 is refused as in the table above, and the links to the database go with it.
        transaction([&] { poser(g, "file", "categorie", 2); });
        EXPECT_EQ(lire(g, "file", "categorie"), -1);
        EXPECT_FALSE(lie(g, "file", "le_database_data"));
        EXPECT_FALSE(lie(g, "file", "le_database_log"));

        /* One primary file a schema. */
        ii a = fichier(-1, false, false, false), b = fichier(-1, false, false, false);
        EXPECT_EQ(lire(a, "file", "reuse"), 1) << "a new file's defaults";
        EXPECT_EQ(lire(a, "file", "primary_file"), 0);
        // Each choice has its own transaction, so that the second meets a primary file already in
        // place. Naming b clears a without a being written here.
        transaction([&] { poser(a, "file", "primary_file", 1); });
        transaction([&] { poser(b, "file", "primary_file", 1); });
        EXPECT_EQ(lire(a, "file", "primary_file"), 0);
        EXPECT_EQ(lire(b, "file", "primary_file"), 1);
        // The reverse does not hold: a schema may be left with no primary file, and a is not
        // promoted in b's stead.
        transaction([&] { poser(b, "file", "primary_file", 0); });
        EXPECT_EQ(lire(a, "file", "primary_file"), 0) << "making one non-primary changes no other";
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}
