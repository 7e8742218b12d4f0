/*
** qor_srv's synchronisation callbacks on delta lists built by hand (the run
** that builds them is the host's), the model's occurrences standing for
** both sides: a table that lost a column rebuilt through a temporary table
** with its data migrated (or left aside when a new column takes no null),
** the foreign keys that refer to it dropped and queued again; the ALTER
** statements of each kind of change: columns, user data types, rules,
** defaults, user messages, database files and filegroups, devices.
*/
#include "../../modeller/shell/qor_test.h"
#include "tests/modeller/targethost/modele_cible.h"
#include "tests/targets/common/cible_tsql_essai.h"

#include "platform/base/vec.h"
#include "targets/srv/srv_int.h"

#include <algorithm>

namespace {

namespace fs = std::filesystem;

std::vector<ii> voisins(bd_base* b, const ii& o, const char* c, const char* a)
{
    std::vector<ii> r;
    ii_enum e;
    ii x{};
    ii_enum_debut(b, &e, 0, &o, essai::attr(c, a), &x);
    while (ii_enum_suivant(&e)) r.push_back(x);
    ii_enum_fin(&e);
    return r;
}

// Adds one link in a transaction of its own, for the tests that bind objects after they have been
// created. `c` is the class of `o` and `a` the link in that class.
void lier(essai::modele& m, const ii& o, const char* c, const char* a, const ii& cible)
{
    m.transaction("link", [&] { essai::lien(m.b, o, c, a, cible); });
}

/* An occurrence of the schema (`c` "database", "stogroup", "file"), or of the project ("rule", "defaut"). */
ii objet(essai::modele& m, const char* c, const char* nom, bool du_projet = false)
{
    // The owner is given twice, when the occurrence is added and through the link to it, le_projet
    // or le_repres_velq. The name is set last, once the occurrence is tied to its owner.
    ii o{};
    m.transaction(c, [&] {
        o = m.ajouter(c, du_projet ? &m.projet : &m.schema);
        if (du_projet) essai::lien(m.b, o, c, "le_projet", m.projet);
        else essai::lien(m.b, o, c, "le_repres_velq", m.schema);
        m.nommer(o, c, nom);
    });
    return o;
}

/* The callbacks on hand-made entries, as the host calls them while it writes the script. */
struct banc {
    // The model is declared before the descriptor because the constructor opens the driver on the
    // model's base, and members are built in the order of their declaration.
    essai::modele m;
    // Opened by the constructor and closed by fermer, not by a destructor, so each test has to end
    // with a call to fermer.
    cible_descripteur* d = nullptr;
    // `id` is the number of the target system. The tests use 115, save the one on devices, which
    // asks for 46 and must have put a target file for it in place beforehand.
    explicit banc(int32_t id = 115) : m(essai::modele_creer(id))
    {
        d = cible_pilote_ouvrir(m.b, &m.schema, 1);
        EXPECT_NE(d, nullptr);
        // The physical side, which would be the database's, is pointed at the same base, project
        // and schema as the model. That is what lets one occurrence play the database's object and
        // another the model's.
        d->phys_db = m.b;
        d->phys_project_ii = m.projet;
        d->phys_schema_ii = m.schema;
        fen_evt e{};
        // The driver's option procedure gets its creation event before any entry is handled. The
        // tests that choose recreer_tables set it after this, so their choice is the one that
        // holds.
        e.w[0] = EV_CREER;
        d->synchro_option_proc(d, 0, &e);
        // The delta list starts empty with elements of the size of cible_delta. The bench makes it
        // and therefore frees it in fermer.
        vec_allouer(qor_ctx(), &d->delta_list, 0, sizeof(cible_delta), 0, 0);
        es_ouvrir2(qor_ctx(), nullptr, &d->out, ES_FICHIER, 0, "synchro.sql", nullptr);
    }
    // The position -1 adds at the end, so the list keeps the order in which a test writes its
    // entries; the rebuild test relies on that order.
    void ajouter(cible_delta e) { vec_inserer(qor_ctx(), d->delta_list, -1, &e); }
    // Gives copies of the entries, so a test can keep one and use it after the list has changed.
    std::vector<cible_delta> liste()
    {
        std::vector<cible_delta> r(vec_get_nb(qor_ctx(), d->delta_list));
        for (uint32_t i = 0; i < r.size(); ++i) vec_trf(qor_ctx(), d->delta_list, i, &r[i]);
        return r;
    }
    // Calls the callback of the entry's kind, with the entry as the current one for the length of
    // the call. In these tests 0 means the callback has dealt with the entry and 1 that the kind's
    // row still has its turn. A side the entry does not have is passed as null.
    int32_t ecrire(cible_delta e, ii* base, ii* modele)
    {
        d->delta_current = &e;
        int32_t r = d->delta_table[e.genre].rappel(d, base, modele);
        d->delta_current = nullptr;
        return r;
    }
    /* The host's own template of an entry (the kind row's create template). */
    void gabarit(cible_delta e, const char* nom, ii* o)
    {
        // Runs the named template on the model's object, with the entry current again. A test
        // calls this after ecrire has returned 1, to get the part of the script that the callback
        // leaves to the row.
        d->delta_current = &e;
        templ_exec(&d->templ, &d->out, nom, d->db, o, 0, d, 0);
        d->delta_current = nullptr;
    }
    std::string script()
    {
        // Closing the file puts the whole text on disc before it is read. It is then opened anew,
        // so each call returns what was written since the previous one; a test must call it
        // between cases or their texts would run together.
        es_fermer2(qor_ctx(), &d->out);
        std::string t = essai::lire_fichier("synchro.sql");
        es_ouvrir2(qor_ctx(), nullptr, &d->out, ES_FICHIER, 0, "synchro.sql", nullptr);
        return t;
    }
    void fermer()
    {
        es_fermer2(qor_ctx(), &d->out);
        // The driver's clean-up runs while the descriptor and the delta list still exist, and the
        // two checks after it show that it has let go of both lists it keeps for rebuilding
        // tables. The list, the base types and the driver follow, and the loaded targets are
        // forgotten last.
        d->delta_after_gen(d);
        EXPECT_EQ(srv_de(d)->tables_a_recreer, 0u);
        EXPECT_EQ(srv_de(d)->colonnes_non_migrees, 0u);
        vec_liberer(qor_ctx(), d->delta_list);
        d->delta_list = 0;
        cible_fermer(d->types_base, 3);
        d->types_base = 0;
        cible_pilote_fermer(d);
        cibles_oublier();
    }
};

bool contient(const std::string& s, const std::string& motif) { return s.find(motif) != std::string::npos; }

// Two tables play the two sides of one: t is the model's, t_base the database's, which still has
// the column "perdue". The test follows the rebuild in three steps: the entries as
// delta_before_gen leaves them, the script with the data copied, and the script when the copy is
// not possible.
TEST(SrvSynchro, ATableThatLostAColumnIsRebuiltThroughATemporaryTable)
{
    qor_run r = qor_lancer({}, [] {
        essai::dossier_cibles();
        banc b;
        essai::modele& m = b.m;
        /* The model's table; the database's has a column the model lost. */
        ii t = m.table("t");
        ii id = m.colonne(t, "id", "int", -1, false);
        ii garde = m.colonne(t, "garde", "int");
        ii nouvelle = m.colonne(t, "nouvelle", "int", -1, true);
        // With an identity column the copy has to be put between SET IDENTITY_INSERT ON and OFF,
        // because SQL Server refuses explicit values for such a column otherwise.
        m.transaction("identity", [&] { essai::entier(m.b, id, "colonne", "identite", 1); });
        ii pk = m.cle(t, "pk_t", 0, 0, {id});
        ii ck = m.check(t, "ck_garde", "garde > 0", &garde);
        ii tb = m.table("t_base");
        ii id_base = m.colonne(tb, "id", "int", -1, false);
        ii perdue = m.colonne(tb, "perdue", "int");
        ii pk_base = m.cle(tb, "pk_t", 0, 0, {id_base});
        /* The comparison paired the two tables; the table itself changed in nothing else. */
        bd_pii_set_info(m.b, &tb, t.objet);
        /* A table refers to both, unchanged; another one is new. */
        ii enfant = m.table("enfant");
        // The child refers to both tables so that each side has its key: fk_t_base is what the
        // database holds and must be dropped, fk_t is what the model holds and must be created
        // again after the rebuild.
        ii ref = m.colonne(enfant, "t_id", "int", -1, false);
        ii fk = m.fk(enfant, t, pk, "fk_t", {ref});
        m.fk(enfant, tb, pk_base, "fk_t_base", {ref}, 2);
        // This table is new as a whole, so its key fk_neuve comes with its own creation. Queuing
        // it again would create it twice.
        ii neuve = m.table("neuve");
        ii ref_neuve = m.colonne(neuve, "t_id", "int", -1, false);
        ii fk_neuve = m.fk(neuve, t, pk, "fk_neuve", {ref_neuve});
        ii autre = m.table("autre");
        ii autre_col = m.colonne(autre, "x", "int");
        // The model's object comes first and the database's second, with 0 for the side that does
        // not exist. A dropped column therefore has 0 in front.
        const cible_delta perdue_e{0, perdue.objet, CIBLE_DELTA_DETRUIRE, CIBLE_COLONNE, 0, 0, 0};
        // Six entries, of which three concern the table to be rebuilt and become pointless with
        // it: the change of "garde", the new column "nouvelle" and the check ck_garde. The new
        // table, the column of "autre" and the dropped column must stay.
        b.ajouter({neuve.objet, 0, CIBLE_DELTA_CREER, CIBLE_TABLE, 0, 0, 0});
        b.ajouter({garde.objet, garde.objet, CIBLE_DELTA_MODIFIER, CIBLE_COLONNE, 0x40, 0, 0});
        b.ajouter({nouvelle.objet, 0, CIBLE_DELTA_CREER, CIBLE_COLONNE, 0, 0, 0});
        b.ajouter({autre_col.objet, 0, CIBLE_DELTA_CREER, CIBLE_COLONNE, 0, 0, 0});
        b.ajouter(perdue_e);
        b.ajouter({ck.objet, 0, CIBLE_DELTA_CREER, CIBLE_CHECK, 0, 0, 0});

        /* Without the choice the drop is the kind row's, which has no template: not synchronisable. */
        srv_de(b.d)->recreer_tables = 0;
        // With the choice off the list comes out with the same six entries, and the dropped column
        // is left to its row, hence the 1 on the next check.
        b.d->delta_before_gen(b.d);
        EXPECT_EQ(b.liste().size(), 6u);
        EXPECT_EQ(b.ecrire(perdue_e, &perdue, nullptr), 1);

        srv_de(b.d)->recreer_tables = 1;
        b.d->delta_before_gen(b.d);
        std::vector<cible_delta> l = b.liste();
        // Six entries less the three that the rebuild covers leave three; the rebuild itself and
        // the foreign key to be created again make five.
        ASSERT_EQ(l.size(), 5u);
        EXPECT_EQ(l[0].modele, neuve.objet);
        EXPECT_EQ(l[1].modele, autre_col.objet) << "another table's column stays";
        EXPECT_EQ(l[2].base, perdue.objet);
        // The rebuild is an entry like the creation of a table, but with both sides filled in and
        // flags set to 1. It is copied here because the test writes it twice.
        const cible_delta table = l[3];
        EXPECT_EQ(table.modele, t.objet);
        EXPECT_EQ(table.base, tb.objet);
        EXPECT_EQ(table.statut, CIBLE_DELTA_CREER);
        EXPECT_EQ(table.genre, CIBLE_TABLE);
        EXPECT_EQ(table.flags, 1u);
        EXPECT_EQ(l[4].modele, fk.objet) << "the new table's key is created with it, not queued";
        EXPECT_EQ(l[4].genre, CIBLE_CLE_ETRANGERE);
        (void)fk_neuve;
        // One table is noted for rebuilding, although several entries of the list spoke of it.
        EXPECT_EQ(vec_get_nb(qor_ctx(), srv_de(b.d)->tables_a_recreer), 1u);

        /* The dropped column writes nothing: the rebuild replaces it. */
        EXPECT_EQ(b.ecrire(l[2], &perdue, nullptr), 0);
        // The callback writes what comes before the new table and returns 1, so the row's template
        // has to run for the CREATE TABLE itself. The next line does what the host would do with
        // that answer.
        EXPECT_EQ(b.ecrire(table, &tb, &t), 1);
        b.gabarit(table, "create_table_step1", &t);
        std::string s = b.script();
        // "garde" is in the copy because both sides know it. "nouvelle" has no old values and
        // takes null, and "perdue" has nowhere to go, so neither appears in the list of columns.
        size_t renomme = s.find("EXEC sp_rename N't', N'tmp_t'"), cle_enfant = s.find("DROP CONSTRAINT fk_t_base"),
               cree = s.find("CREATE TABLE t ("), on = s.find("SET IDENTITY_INSERT t ON"),
               copie = s.find("INSERT INTO t (id, garde)\nSELECT id, garde FROM tmp_t"), off = s.find("SET IDENTITY_INSERT t OFF"),
               vide = s.find("DROP TABLE tmp_t"), cle = s.find("ALTER TABLE t ADD CONSTRAINT pk_t PRIMARY KEY (id)");
        // Each statement must be found before the positions are compared, since a missing one has
        // the largest possible position and could pass for the last.
        for (size_t p : {renomme, cle_enfant, cree, on, copie, off, vide, cle}) ASSERT_NE(p, std::string::npos) << s;
        // The rename frees the name t for the new table, and the referring key goes before the
        // copy tmp_t is dropped, as SQL Server does not drop a table that a foreign key refers to.
        // Switching the identity off and dropping tmp_t may come in either order; the primary key
        // waits for both.
        EXPECT_TRUE(renomme < cle_enfant && cle_enfant < cree && cree < on && on < copie && copie < std::min(off, vide) &&
                    std::max(off, vide) < cle)
            << s;
        EXPECT_TRUE(contient(s, "ALTER TABLE t ADD CONSTRAINT ck_garde CHECK (garde > 0)")) << s;
        EXPECT_EQ(std::count(s.begin(), s.end(), '('), std::count(s.begin(), s.end(), ')')) << s;
        // The text from CREATE TABLE to the next GO is that one statement, so a primary key
        // written further down does not disturb the check.
        EXPECT_FALSE(contient(s.substr(cree, s.find("GO", cree) - cree), "PRIMARY KEY")) << "keys come after the data: " << s;

        /* A new column that takes no null: the old rows stay aside, the referring keys untouched. */
        m.transaction("not null", [&] { essai::entier(m.b, nouvelle, "colonne", "null_poss", 0); });
        EXPECT_EQ(b.ecrire(table, &tb, &t), 1);
        s = b.script();
        EXPECT_TRUE(contient(s, "EXEC sp_rename N't', N'tmp_t'")) << s;
        EXPECT_TRUE(contient(s, "stays in tmp_t")) << s;
        EXPECT_TRUE(contient(s, "CREATE TABLE t (")) << s;
        EXPECT_FALSE(contient(s, "INSERT INTO")) << s;
        EXPECT_FALSE(contient(s, "DROP CONSTRAINT")) << s;
        b.fermer();
    });
    EXPECT_EQ(r.statut, 0);
}

/* A rebuilt table's name stays one name wherever the rebuild writes it, its note on the old rows too. */
TEST(SrvSynchro, ARebuiltTablesNameNeverRunsAsAStatement)
{
    qor_run r = qor_lancer({}, [] {
        essai::dossier_cibles();
        banc b;
        essai::modele& m = b.m;
        // The name closes a comment, holds a statement and opens a comment again. Written bare, or
        // inside a comment without care, its middle part would be read as a statement of the
        // script.
        const char* nom = "t*/ DROP TABLE victime /*";
        ii t = m.table(nom);
        m.colonne(t, "id", "int", -1, false);
        ii nouvelle = m.colonne(t, "nouvelle", "int", -1, true);
        ii tb = m.table("t_base", nom);
        m.colonne(tb, "id", "int", -1, false);
        ii perdue = m.colonne(tb, "perdue", "int");
        bd_pii_set_info(m.b, &tb, t.objet);
        b.ajouter({nouvelle.objet, 0, CIBLE_DELTA_CREER, CIBLE_COLONNE, 0, 0, 0});
        b.ajouter({0, perdue.objet, CIBLE_DELTA_DETRUIRE, CIBLE_COLONNE, 0, 0, 0});
        srv_de(b.d)->recreer_tables = 1;
        b.d->delta_before_gen(b.d);
        // The entry is written by hand with flags at 1, the form delta_before_gen gives a rebuild.
        // That call is still needed before it, as it notes which table is to be rebuilt.
        const cible_delta table{t.objet, tb.objet, CIBLE_DELTA_CREER, CIBLE_TABLE, 0, 0, 1};
        // With 1 the new column takes null and the rebuild copies the rows, so the name appears in
        // the FROM of the copy. With 0 the rows stay aside and the name appears in the note about
        // them. Both places must bracket the whole name, with the tmp_ prefix inside the brackets.
        for (int nul : {1, 0}) {
            m.transaction("null", [&] { essai::entier(m.b, nouvelle, "colonne", "null_poss", nul); });
            EXPECT_EQ(b.ecrire(table, &tb, &t), 1);
            std::string s = b.script();
            EXPECT_TRUE(contient(s, nul ? "FROM [tmp_t*/ DROP TABLE victime /*]" : "stays in [tmp_t*/ DROP TABLE victime /*]")) << s;
            // The script is read once more with the brackets given as delimiters, and the word
            // from the middle of the name must not be found in what texte_lu returns.
            EXPECT_FALSE(contient(cible_tsql_essai::texte_lu(s, '[', ']'), "victime")) << s;
        }
        b.fermer();
    });
    EXPECT_EQ(r.statut, 0);
}

// Runs the column callback on pairs of columns of one table, each pair standing for a column
// before and after. The two sides have different names in most cases, so the script shows which
// side each statement speaks of.
TEST(SrvSynchro, ColumnChangesAreWrittenInPlace)
{
    qor_run r = qor_lancer({}, [] {
        essai::dossier_cibles();
        banc b;
        essai::modele& m = b.m;
        // Both objects belong to the project and not to the schema, so one of them can be bound to
        // columns and to types alike.
        ii zero = objet(m, "defaut", "d_zero", true), positif = objet(m, "rule", "r_positif", true);
        ii t = m.table("t");
        // "c" has the default value 7 and "s" none; with "c_base" and its 5 they give a default
        // replaced and a default taken away.
        ii sept = m.colonne(t, "c", "int", -1, true, "7"), sans = m.colonne(t, "s", "int", -1, true);
        ii cinq = m.colonne(t, "c_base", "int", -1, true, "5"), lie_base = m.colonne(t, "l_base", "int");
        ii v40 = m.colonne(t, "v", "varchar", 40, false);
        // l_base has a default object and a rule bound to it, as opposed to a value written in the
        // column. It plays the database's side where something has to be unbound first.
        lier(m, lie_base, "colonne", "le_defaut", zero);
        lier(m, lie_base, "colonne", "le_rule", positif);
        ii lie_modele = m.colonne(t, "l", "int");
        lier(m, lie_modele, "colonne", "le_defaut", zero);
        lier(m, lie_modele, "colonne", "le_rule", positif);
        // `bits` tells the callback what changed and `retour` is its answer. The texts expected
        // must appear in the order given; the absent ones are looked for in the whole script.
        struct cas {
            const char* nom;
            ii modele, base;
            uint32_t bits;
            int32_t retour;
            std::vector<std::string> attendus;   /* in this order */
            std::vector<std::string> absents;
        };
        // A default without a name of its own gets one from the server, so the script cannot know
        // it. It looks the name up in sys.default_constraints when it runs, and builds the DROP
        // CONSTRAINT from what it finds.
        const std::string sans_defaut = "SELECT @defaut = QUOTENAME(dc.name) FROM sys.default_constraints dc";
        // Removals go under the database's name, c_base, and additions under the model's, c. The
        // null option by itself writes its ALTER and returns 1, a length returns 0. Two bits, 0x40
        // and 0x400, give the same ALTER COLUMN twice, one for each change. An unknown bit writes
        // nothing and is left to the row.
        const std::vector<cas> table{
            {"a new default value replaces the old one", sept, cinq, 0x2, 0,
             {sans_defaut, "c.name = N'c_base'", "EXEC (N'ALTER TABLE ' + N't' + N' DROP CONSTRAINT ' + @defaut)", "ALTER TABLE t ADD DEFAULT 7 FOR c"},
             {"sp_unbindefault"}},
            {"a default value taken away", sans, cinq, 0x2, 0, {sans_defaut}, {"ADD DEFAULT"}},
            {"a bound default object is unbound before the value", sept, lie_base, 0x2, 0,
             {"EXEC sp_unbindefault N't.l_base'", "ALTER TABLE t ADD DEFAULT 7 FOR c"}, {sans_defaut}},
            {"the null option alone goes on with the row", v40, v40, 0x40, 1, {"ALTER TABLE t ALTER COLUMN v varchar(40) NOT NULL"}, {}},
            {"a length", v40, v40, 0x200, 0, {"ALTER TABLE t ALTER COLUMN v varchar(40) NOT NULL"}, {}},
            {"the null option and the decimals", v40, v40, 0x40 | 0x400, 0,
             {"ALTER COLUMN v varchar(40) NOT NULL", "ALTER COLUMN v varchar(40) NOT NULL"}, {}},
            {"a rule the model took away, kept by the project", sans, lie_base, 0x4, 0, {"EXEC sp_unbindrule N't.l_base'"}, {"sp_bindrule"}},
            {"a rule bound in the model", lie_modele, sans, 0x4, 0, {"EXEC sp_bindrule N'r_positif', N't.l'"}, {"unbind"}},
            {"a default object rebound", lie_modele, lie_base, 0x10, 0,
             {"EXEC sp_unbindefault N't.l_base'", "EXEC sp_bindefault N'd_zero', N't.l'"}, {}},
            {"no change the library knows", v40, v40, 0x80000000, 1, {}, {"ALTER"}},
        };
        for (const cas& c : table) {
            ii base = c.base, modele = c.modele;
            // The entry and the arguments name the sides in opposite order: the model's object is
            // first in the entry, the database's first in the call.
            EXPECT_EQ(b.ecrire({modele.objet, base.objet, CIBLE_DELTA_MODIFIER, CIBLE_COLONNE, c.bits, 0, 0}, &base, &modele), c.retour)
                << c.nom;
            std::string s = b.script();
            size_t p = 0;
            for (const std::string& a : c.attendus) {
                // Each search starts where the last match ended. That checks the order, and it
                // makes the case with two equal ALTER statements ask for two of them in the
                // script.
                p = s.find(a, p);
                EXPECT_NE(p, std::string::npos) << c.nom << ": " << a << "\n" << s;
                // The search stops at the first text not found, because adding a length to npos
                // would give a false starting point for the next.
                if (p == std::string::npos) break;
                p += a.size();
            }
            for (const std::string& a : c.absents) EXPECT_FALSE(contient(s, a)) << c.nom << ": " << s;
        }
        /* A rule deleted from the project: its own drop unbinds it, the column writes nothing. */
        ii projet = b.d->project_ii;
        // With an empty project_ii the rule counts as gone from the project. The entry is the one
        // from the table above that wrote sp_unbindrule; this time it must return 0 and write
        // nothing, as the unbinding belongs to the rule's own entry.
        b.d->project_ii = ii{};
        EXPECT_EQ(b.ecrire({sans.objet, lie_base.objet, CIBLE_DELTA_MODIFIER, CIBLE_COLONNE, 0x4, 0, 0}, &lie_base, &sans), 0);
        EXPECT_EQ(b.script(), "");
        b.d->project_ii = projet;
        /* A new column is the row's; a dropped one too without the rebuild. */
        EXPECT_EQ(b.ecrire({sept.objet, 0, CIBLE_DELTA_CREER, CIBLE_COLONNE, 0, 0, 0}, nullptr, &sept), 1);
        // No rebuild has been prepared in this test, so the dropped column is handed back with 1,
        // whereas the rebuild test above gets 0 for such an entry.
        EXPECT_EQ(b.ecrire({0, cinq.objet, CIBLE_DELTA_DETRUIRE, CIBLE_COLONNE, 0, 0, 0}, &cinq, nullptr), 1);
        EXPECT_EQ(b.script(), "");
        b.fermer();
    });
    EXPECT_EQ(r.statut, 0);
}

// Covers the objects that can be bound to others, and the user messages. One rule is bound to a
// column and to a user type at once, so that its drop and its change have to deal with both.
TEST(SrvSynchro, TypesRulesDefaultsAndMessages)
{
    qor_run r = qor_lancer({}, [] {
        essai::dossier_cibles();
        banc b;
        essai::modele& m = b.m;
        ii zero = objet(m, "defaut", "d_zero", true), positif = objet(m, "rule", "r_positif", true);
        // The expressions are what CREATE RULE and CREATE DEFAULT write after AS; the rule's text
        // is checked below, line break included.
        m.transaction("expressions", [&] {
            essai::texte(m.b, zero, "defaut", "expression", "0");
            essai::texte(m.b, positif, "rule", "expression", "@v > 0");
        });
        ii t = m.table("t");
        ii c = m.colonne(t, "c", "int");
        lier(m, c, "colonne", "le_rule", positif);
        ii montant{};
        m.transaction("user type", [&] {
            ii type{};
            // The base type is taken from the domain int that the model already has, and so CREATE
            // TYPE must write FROM int.
            bdut_join(m.b, &m.domaines["int"], essai::attr("domaine", "le_type_base"), &type);
            montant = m.ajouter("domaine", &m.projet);
            essai::lien(m.b, montant, "domaine", "le_projet", m.projet);
            essai::lien(m.b, montant, "domaine", "le_sgbd", m.sgbd);
            essai::lien(m.b, montant, "domaine", "le_type_base", type);
            m.nommer(montant, "domaine", "montant");
            essai::lien(m.b, montant, "domaine", "le_rule", positif);
            essai::lien(m.b, montant, "domaine", "le_defaut", zero);
        });
        // The text has an apostrophe, which must come out doubled in the statement: it's wrong
        // becomes N'it''s wrong'. The number 50001 is the one by which the message is added and
        // dropped.
        ii msg{};
        m.transaction("message", [&] {
            msg = m.ajouter("msg_erreur", &m.schema);
            essai::lien(m.b, msg, "msg_erreur", "le_repres_velq", m.schema);
            essai::entier(m.b, msg, "msg_erreur", "numero", 50001);
            essai::texte(m.b, msg, "msg_erreur", "texte", "it's wrong");
        });
        struct cas {
            cible_delta e;
            ii base, modele;
            std::vector<std::string> attendus;   /* in this order */
        };
        // SQL Server does not drop a rule or a default that is still bound, so the unbinding comes
        // first. A changed rule is dropped and created again, and its bindings to montant and t.c
        // are restored at the end. For the type, 0x8 is the change of its rule and 0x20 that of
        // its default, each unbound and bound in turn.
        const std::vector<cas> table{
            {{montant.objet, 0, CIBLE_DELTA_CREER, CIBLE_DOMAINE, 0, 0, 0}, {}, montant,
             {"CREATE TYPE montant FROM int", "EXEC sp_bindrule N'r_positif', N'montant'", "EXEC sp_bindefault N'd_zero', N'montant'"}},
            {{0, montant.objet, CIBLE_DELTA_DETRUIRE, CIBLE_DOMAINE, 0, 0, 0}, montant, {}, {"DROP TYPE montant"}},
            {{montant.objet, montant.objet, CIBLE_DELTA_MODIFIER, CIBLE_DOMAINE, 0x8 | 0x20, 0, 0}, montant, montant,
             {"sp_unbindrule N'montant'", "sp_bindrule N'r_positif', N'montant'", "sp_unbindefault N'montant'",
              "sp_bindefault N'd_zero', N'montant'"}},
            {{positif.objet, 0, CIBLE_DELTA_CREER, CIBLE_RULE, 0, 0, 0}, {}, positif, {"CREATE RULE r_positif AS\n@v > 0"}},
            {{0, positif.objet, CIBLE_DELTA_DETRUIRE, CIBLE_RULE, 0, 0, 0}, positif, {},
             {"sp_unbindrule N'montant'", "sp_unbindrule N't.c'", "DROP RULE r_positif"}},
            {{positif.objet, positif.objet, CIBLE_DELTA_MODIFIER, CIBLE_RULE, 0, 0, 0}, positif, positif,
             {"sp_unbindrule N'montant'", "sp_unbindrule N't.c'", "DROP RULE r_positif", "CREATE RULE r_positif",
              "sp_bindrule N'r_positif', N'montant'", "sp_bindrule N'r_positif', N't.c'"}},
            {{0, zero.objet, CIBLE_DELTA_DETRUIRE, CIBLE_DEFAUT, 0, 0, 0}, zero, {}, {"sp_unbindefault N'montant'", "DROP DEFAULT d_zero"}},
            {{msg.objet, 0, CIBLE_DELTA_CREER, CIBLE_MESSAGE, 0, 0, 0}, {}, msg,
             {"EXEC sp_addmessage @msgnum = 50001, @severity = 16, @msgtext = N'it''s wrong'"}},
            {{msg.objet, msg.objet, CIBLE_DELTA_MODIFIER, CIBLE_MESSAGE, 0, 0, 0}, msg, msg,
             {"sp_dropmessage @msgnum = 50001", "sp_addmessage @msgnum = 50001"}},
        };
        for (const cas& x : table) {
            ii base = x.base, modele = x.modele;
            // A side whose number is 0 in the entry is passed as a null pointer, as for an object
            // that exists on one side alone. Each of these entries returns 0: the callbacks write
            // the complete change themselves.
            EXPECT_EQ(b.ecrire(x.e, x.e.base ? &base : nullptr, x.e.modele ? &modele : nullptr), 0) << x.attendus.front();
            std::string s = b.script();
            size_t p = 0;
            for (const std::string& a : x.attendus) {
                // As in the column test, each text is looked for after the one before it, so an
                // unbinding written after the drop would fail.
                p = s.find(a, p);
                EXPECT_NE(p, std::string::npos) << a << "\n" << s;
                if (p == std::string::npos) break;
                p += a.size();
            }
        }
        /* A message dropped writes its drop alone. */
        EXPECT_EQ(b.ecrire({0, msg.objet, CIBLE_DELTA_DETRUIRE, CIBLE_MESSAGE, 0, 0, 0}, &msg, nullptr), 0);
        // The change of the same message in the table above writes both statements, the drop and
        // the addition. Here the second must be missing.
        std::string s = b.script();
        EXPECT_TRUE(contient(s, "sp_dropmessage @msgnum = 50001")) << s;
        EXPECT_FALSE(contient(s, "sp_addmessage")) << s;
        b.fermer();
    });
    EXPECT_EQ(r.statut, 0);
}

// Compares the whole text written for each entry, GO lines included, and not parts of it. The
// files differ in what they hang on, which decides both the statement and whether one can be
// written.
TEST(SrvSynchro, DatabaseFilesAndFilegroups)
{
    qor_run r = qor_lancer({}, [] {
        essai::dossier_cibles();
        banc b;
        essai::modele& m = b.m;
        ii ventes = objet(m, "database", "ventes");
        // Two filegroups belong to the database ventes. The third, seg, is tied to no database, so
        // there is no ALTER DATABASE to write for it.
        ii archives = objet(m, "stogroup", "archives"), nouveau = objet(m, "stogroup", "nouveau"), segment = objet(m, "stogroup", "seg");
        lier(m, archives, "stogroup", "le_filegroup_db", ventes);
        lier(m, nouveau, "stogroup", "le_filegroup_db", ventes);
        // `lien` says what the file belongs to: the data or the log of a database, a filegroup, or
        // just the schema. The name on disc is made from the logical name, so both can be
        // recognised in the script.
        auto fichier = [&](const char* nom, const char* lien, const ii& a, uint32_t taille) {
            ii f = objet(m, "file", nom);
            m.transaction("file", [&] {
                essai::lien(m.b, f, "file", lien, a);
                essai::texte(m.b, f, "file", "name_on_disc", (std::string("/data/") + nom + ".ndf").c_str());
                essai::entier(m.b, f, "file", "size", taille);
                // For a size the unit 2 is written as MB, so the 10 of ventes_2 becomes SIZE =
                // 10MB.
                essai::entier(m.b, f, "file", "size_unit", 2);
            });
            return f;
        };
        ii donnees = fichier("ventes_2", "le_database_data", ventes, 10);
        // The unit 2 of a growth means per cent, not megabytes as for the size: growth 10 gives
        // FILEGROWTH = 10%. A maximum of 512 with the unit 0 gives MAXSIZE = 512KB.
        m.transaction("growth", [&] {
            essai::entier(m.b, donnees, "file", "growth", 10);
            essai::entier(m.b, donnees, "file", "growth_unit", 2);
            essai::entier(m.b, donnees, "file", "maxsize", 512);
            essai::entier(m.b, donnees, "file", "maxsize_unit", 0);
        });
        ii journal = fichier("ventes_log2", "le_database_log", ventes, 5);
        // The flag alone gives MAXSIZE = UNLIMITED. The log file has no growth set, and its
        // statement has no FILEGROWTH.
        m.transaction("unlimited", [&] { essai::entier(m.b, journal, "file", "growth_unlimited", 1); });
        ii archive = fichier("archives_1", "le_stogroup", archives, 20);
        ii de_nouveau = fichier("nouveau_1", "le_stogroup", nouveau, 1);
        ii de_segment = fichier("seg_1", "le_stogroup", segment, 1);
        // This file is tied to the schema and to no database or filegroup. With no database to
        // name, its creation and its drop write nothing and return 1.
        ii seul = fichier("seul", "le_repres_velq", m.schema, 1);
        // The creation of the filegroup is put in the list because the file callback looks there:
        // nouveau_1 must not be added by its own entry when the entry of its group adds it too.
        b.ajouter({nouveau.objet, 0, CIBLE_DELTA_CREER, CIBLE_STOGROUP, 0, 0, 0});
        struct cas {
            cible_delta e;
            ii base, modele;
            int32_t retour;
            std::string attendu;
        };
        // A file of seg returns 0 with no text, while the file without an owner returns 1. Each
        // change bit gives its own MODIFY FILE: 0x1 the size, 0x80 the maximum, 0x100 the growth.
        // Dropping archives removes its file before the group, since SQL Server removes a
        // filegroup when it is empty.
        const std::vector<cas> table{
            {{donnees.objet, 0, CIBLE_DELTA_CREER, CIBLE_FILE, 0, 0, 0}, {}, donnees, 0,
             "ALTER DATABASE ventes ADD FILE (NAME = N'ventes_2', FILENAME = N'/data/ventes_2.ndf', SIZE = 10MB, MAXSIZE = 512KB, "
             "FILEGROWTH = 10%)\nGO\n"},
            {{journal.objet, 0, CIBLE_DELTA_CREER, CIBLE_FILE, 0, 0, 0}, {}, journal, 0,
             "ALTER DATABASE ventes ADD LOG FILE (NAME = N'ventes_log2', FILENAME = N'/data/ventes_log2.ndf', SIZE = 5MB, "
             "MAXSIZE = UNLIMITED)\nGO\n"},
            {{archive.objet, 0, CIBLE_DELTA_CREER, CIBLE_FILE, 0, 0, 0}, {}, archive, 0,
             "ALTER DATABASE ventes ADD FILE (NAME = N'archives_1', FILENAME = N'/data/archives_1.ndf', SIZE = 20MB) TO FILEGROUP "
             "archives\nGO\n"},
            /* The new filegroup brings its files. */
            {{de_nouveau.objet, 0, CIBLE_DELTA_CREER, CIBLE_FILE, 0, 0, 0}, {}, de_nouveau, 0, ""},
            {{de_segment.objet, 0, CIBLE_DELTA_CREER, CIBLE_FILE, 0, 0, 0}, {}, de_segment, 0, ""},
            {{seul.objet, 0, CIBLE_DELTA_CREER, CIBLE_FILE, 0, 0, 0}, {}, seul, 1, ""},
            {{0, donnees.objet, CIBLE_DELTA_DETRUIRE, CIBLE_FILE, 0, 0, 0}, donnees, {}, 0, "ALTER DATABASE ventes REMOVE FILE ventes_2\nGO\n"},
            {{0, journal.objet, CIBLE_DELTA_DETRUIRE, CIBLE_FILE, 0, 0, 0}, journal, {}, 0,
             "ALTER DATABASE ventes REMOVE FILE ventes_log2\nGO\n"},
            {{0, archive.objet, CIBLE_DELTA_DETRUIRE, CIBLE_FILE, 0, 0, 0}, archive, {}, 0,
             "ALTER DATABASE ventes REMOVE FILE archives_1\nGO\n"},
            {{0, seul.objet, CIBLE_DELTA_DETRUIRE, CIBLE_FILE, 0, 0, 0}, seul, {}, 1, ""},
            {{donnees.objet, donnees.objet, CIBLE_DELTA_MODIFIER, CIBLE_FILE, 0x1 | 0x80 | 0x100, 0, 0}, donnees, donnees, 0,
             "ALTER DATABASE ventes MODIFY FILE (NAME = N'ventes_2', SIZE = 10MB)\nGO\n"
             "ALTER DATABASE ventes MODIFY FILE (NAME = N'ventes_2', MAXSIZE = 512KB)\nGO\n"
             "ALTER DATABASE ventes MODIFY FILE (NAME = N'ventes_2', FILEGROWTH = 10%)\nGO\n"},
            {{archive.objet, archive.objet, CIBLE_DELTA_MODIFIER, CIBLE_FILE, 0x1, 0, 0}, archive, archive, 0,
             "ALTER DATABASE ventes MODIFY FILE (NAME = N'archives_1', SIZE = 20MB)\nGO\n"},
            {{journal.objet, journal.objet, CIBLE_DELTA_MODIFIER, CIBLE_FILE, 0x80000000, 0, 0}, journal, journal, 1, ""},
            {{nouveau.objet, 0, CIBLE_DELTA_CREER, CIBLE_STOGROUP, 0, 0, 0}, {}, nouveau, 0,
             "ALTER DATABASE ventes ADD FILEGROUP nouveau\nGO\n"
             "ALTER DATABASE ventes ADD FILE (NAME = N'nouveau_1', FILENAME = N'/data/nouveau_1.ndf', SIZE = 1MB) TO FILEGROUP "
             "nouveau\nGO\n"},
            {{0, archives.objet, CIBLE_DELTA_DETRUIRE, CIBLE_STOGROUP, 0, 0, 0}, archives, {}, 0,
             "ALTER DATABASE ventes REMOVE FILE archives_1\nGO\nALTER DATABASE ventes REMOVE FILEGROUP archives\nGO\n"},
            {{0, segment.objet, CIBLE_DELTA_DETRUIRE, CIBLE_STOGROUP, 0, 0, 0}, segment, {}, 1, ""},
        };
        for (const cas& x : table) {
            ii base = x.base, modele = x.modele;
            EXPECT_EQ(b.ecrire(x.e, x.e.base ? &base : nullptr, x.e.modele ? &modele : nullptr), x.retour) << x.attendu;
            // The output is read after each entry, also where nothing is expected, so that text
            // left by one case would be seen there and not in the next.
            EXPECT_EQ(b.script(), x.attendu);
        }
        /* The files of a filegroup the script removes are left to the host. */
        b.ajouter({0, archives.objet, CIBLE_DELTA_DETRUIRE, CIBLE_STOGROUP, 0, 0, 0});
        // The same drop returned 0 and wrote REMOVE FILE in the table above, when the list did not
        // yet hold the drop of its filegroup. With that entry in the list the callback writes
        // nothing and returns 1.
        EXPECT_EQ(b.ecrire({0, archive.objet, CIBLE_DELTA_DETRUIRE, CIBLE_FILE, 0, 0, 0}, &archive, nullptr), 1);
        EXPECT_EQ(b.script(), "");
        b.fermer();
    });
    EXPECT_EQ(r.statut, 0);
}

TEST(SrvSynchro, ADeviceOfAnOldServerGrowsByTheDifference)
{
    qor_run r = qor_lancer({}, [] {
        /* SQL Server 6.0 (target 46) keeps its databases on devices. */
        std::string typ = essai::lire_fichier((fs::path(QOR_BIN_DIR) / "target_s" / "srv2008.typ").string());
        // The installed target file is turned into one for target 46 by changing its number. The
        // text replaced, "TARGET ID = 91", is 14 characters long and must be in the file, as
        // replace throws when the position is not found.
        typ.replace(typ.find("TARGET ID = 91"), 14, "TARGET ID = 46");
        // The changed file has to be in the target folder before the bench is built, because its
        // constructor opens the driver for 46.
        essai::dossier_cibles({{"srv60.typ", typ}});
        banc b(46);
        essai::modele& m = b.m;
        // The two files stand for one device before and after: "dev" has the size 100 and
        // "dev_modele" 150.
        ii cent = objet(m, "file", "dev"), cent_cinquante = objet(m, "file", "dev_modele");
        m.transaction("sizes", [&] {
            essai::entier(m.b, cent, "file", "size", 100);
            essai::entier(m.b, cent_cinquante, "file", "size", 150);
        });
        // 150 in the model less 100 in the database gives SIZE = '50M', the amount to add and not
        // the new size. The device is called by the database's name, dev.
        EXPECT_EQ(b.ecrire({cent_cinquante.objet, cent.objet, CIBLE_DELTA_MODIFIER, CIBLE_FILE, 0x1, 0, 0}, &cent, &cent_cinquante), 1);
        EXPECT_EQ(b.script(), "DISK RESIZE NAME = 'dev', SIZE = '50M'\nGO\n");
        // With the sides exchanged the difference would be 100 less 150. A device is not made
        // smaller, so nothing is written, and the answer is 1 as before.
        EXPECT_EQ(b.ecrire({cent.objet, cent_cinquante.objet, CIBLE_DELTA_MODIFIER, CIBLE_FILE, 0x1, 0, 0}, &cent_cinquante, &cent), 1);
        EXPECT_EQ(b.script(), "");
        b.fermer();
    });
    EXPECT_EQ(r.statut, 0);
}

}  // namespace

/* The host runs a rename on the database's object, under its old name, with the new coded name as argument:
** the statement goes from the one to the other. */
TEST(SrvSynchro, ARenameGoesFromTheDatabasesNameToTheModels)
{
    qor_run r = qor_lancer({}, [] {
        essai::dossier_cibles();
        banc b;
        essai::modele& m = b.m;
        ii t = m.table("vieille table");
        ii c = m.colonne(t, "vieille col", "int");
        // The object still has its old name in the base, and the new one reaches the template as
        // its single argument. The script is read at once, so each call gives the text of one
        // rename.
        auto renommer = [&](const char* gabarit, ii o, const char* nouveau) {
            const char* args[1] = {nouveau};
            templ_exec_v(&b.d->templ, &b.d->out, gabarit, b.d->phys_db, &o, 0, b.d, 1, args);
            return b.script();
        };
        // The old name is an identifier inside a string and needs its brackets for the blank. The
        // new name is taken by sp_rename as it stands, so brackets would become part of it; just
        // the apostrophe is doubled, for the string.
        EXPECT_EQ(renommer("rename_object", t, "nouvelle'table"), "EXEC sp_rename N'[vieille table]', N'nouvelle''table'\nGO\n");
        // A column is named through its table, each part in its own brackets, and the third
        // argument N'COLUMN' tells sp_rename what kind of object it is. The new name stands alone,
        // without the table.
        EXPECT_EQ(renommer("rename_col", c, "nouvelle col"),
                  "EXEC sp_rename N'[vieille table].[vieille col]', N'nouvelle col', N'COLUMN'\nGO\n");
        b.fermer();
    });
    EXPECT_EQ(r.statut, 0);
}
