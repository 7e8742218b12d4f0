/*
** The DB2 library's script on a small model, compared line by line with
** the reviewed files tests/fixtures/cibles/db2m/creer.sql and
** detruire.sql: a storage group, a database, a tablespace a table is
** placed in, defaults by version, keys enforced by their unique
** indexes, a clustered index, a partitioned index with its limit values,
** a foreign key named without its table suffix, a check, comments and
** labels, synonyms.  The template functions and conditions that shape it
** are checked on their own edge cases, the descriptor's tables against
** what the host reads, and the options page's defaults.  With
** QOR_GOLDEN_ECRIRE set the files are written instead of compared.
*/
#include "../../modeller/shell/qor_test.h"
#include "tests/targets/db2m/db2_essai.h"
#include "tests/targets/common/cible_tsql_essai.h"

#include "platform/base/es.h"
#include "platform/base/str_dyn.h"
#include "targets/db2m/db2_int.h"

#include <dlfcn.h>
#include <functional>

namespace {

// The model with the handles the tests need after it is built. The template function test rewrites
// col_ville, fk and p1 in place, and passes client and commande to the functions it calls.
struct modele_db2 {
    essai::modele m;
    ii client{}, commande{}, col_id{}, col_nom{}, col_ville{}, fk{}, pk_client{}, ix_client{}, p1{}, p2{};
};

// Builds from the container inwards, because each step takes the handle of the one before: storage
// group, database, tablespace, then the table placed in it. The same holds for keys: the foreign
// key needs pk_client, its index needs fk, and the partitions need that index. COMMANDE is never
// given a tablespace, so it covers the placement by database alone.
modele_db2 construire()
{
    modele_db2 s;
    essai::modele& m = s.m;
    m = essai::modele_creer(DB2_ID_V5);
    ii sg = db2::stogroup(m, "SGVENTE");
    m.transaction("stogroup", [&] { essai::texte(m.b, sg, "stogroup", "vcat", "CATVENTE"); });
    ii base = db2::base(m, "DBVENTE", &sg);
    m.transaction("database", [&] { essai::texte(m.b, base, "database", "bufferpool", "BP1"); });
    ii ts = db2::tablespace(m, "TSCLIENT", base, &sg);
    m.transaction("tablespace", [&] {
        essai::entier(m.b, ts, "tablespace", "initial_extnt", 720);
        essai::entier(m.b, ts, "tablespace", "next_extnt", 144);
        essai::entier(m.b, ts, "tablespace", "segsize", 4);
        essai::entier(m.b, ts, "tablespace", "locksize", 0);
    });
    s.client = m.table("CLIENT");
    db2::placer(m, s.client, ts);
    // The -1 stands where VARCHAR gives 40, for a type written without a length.
    s.col_id = m.colonne(s.client, "ID", "INTEGER", -1, false);
    s.col_nom = m.colonne(s.client, "NOM", "VARCHAR", 40, false, "B");
    s.col_ville = m.colonne(s.client, "VILLE", "CHAR", 20, true, "Paris");
    // A one-letter default can be a code instead of a literal: at version 5, "y" on a nullable
    // column is written WITH DEFAULT NULL. VILLE's "Paris" is there for the literal case.
    m.colonne(s.client, "CODE", "CHAR", 5, true, "y");
    s.pk_client = m.cle(s.client, "PK_CLIENT", 0, 0, {s.col_id});
    m.index(s.pk_client, "XPKCLI", true, 1);
    m.transaction("comments", [&] {
        essai::texte(m.b, s.client, "table", "notice", "The shop's clients");
        essai::texte(m.b, s.client, "table", "label", "Clients");
        essai::texte(m.b, s.col_nom, "colonne", "notice", "Name, as mailed");
        // A comma-separated list of owner.name entries. SANSPOINT has no owner and so yields no
        // statement, and the blanks around it check that entries are trimmed: only CLI and CLIENTS
        // come out.
        essai::texte(m.b, s.client, "table", "synonym", "U1.CLI, SANSPOINT ,U2.CLIENTS");
    });
    s.commande = m.table("COMMANDE");
    ii cid = m.colonne(s.commande, "ID", "INTEGER", -1, false);
    ii ref = m.colonne(s.commande, "CLIENT_ID", "INTEGER", -1, false);
    ii montant = m.colonne(s.commande, "MONTANT", "DECIMAL", 10, true);
    ii pk_commande = m.cle(s.commande, "PK_COMMANDE", 0, 0, {cid});
    m.index(pk_commande, "XPKCMD", true);
    s.fk = m.fk(s.commande, s.client, s.pk_client, "R1", {ref}, 1, "CASCADE");
    // The stored name carries the table as a suffix, which the script has to leave out:
    // R1.COMMANDE is written R1.
    m.transaction("fk name", [&] { essai::texte(m.b, s.fk, "combinaison", "nom_code", "R1.COMMANDE"); });
    s.ix_client = m.index(s.fk, "XCMDCLI");
    s.p1 = db2::partition(m, "XCMDCLI.1", s.ix_client, true, "1000", 1);
    // Two limit values for an index whose key has the single column CLIENT_ID, so the second has
    // no column to go with.
    s.p2 = db2::partition(m, "XCMDCLI.2", s.ix_client, true, "MAXVALUE , 7", 2);
    m.check(s.commande, "CKMONT", "MONTANT > 0");
    /* The foreign key's column moves in its table as the key is made: the order is set last. */
    m.transaction("order", [&] {
        essai::entier(m.b, ref, "colonne", "sequence", 20);
        essai::entier(m.b, montant, "colonne", "sequence", 30);
    });
    return s;
}

/* A script after its header block, which carries the day; DB2's comments are "--" lines. */
std::string sans_entete(const std::string& script)
{
    // The first blank line ends the header, and the 2 steps over both newlines: "-- day\n\nDROP"
    // gives "DROP". A script without a blank line comes back whole.
    size_t fin = script.find("\n\n");
    return fin == std::string::npos ? script : script.substr(fin + 2);
}

// Generates the script for the whole schema. Headers and comments are switched off before regler
// runs, so a caller's settings have the last word and could switch them on again.
std::string generer(modele_db2& s, const std::function<void(cible_descripteur*)>& regler)
{
    return sans_entete(essai::script_ddl(s.m.b, s.m.schema, [&](cible_descripteur* d) {
        d->options &= ~(CIBLE_OPT_ENTETES | CIBLE_OPT_COMMENTAIRES);
        regler(d);
    }));
}

void comparer(const std::string& script, const char* nom) { essai::comparer_fixture(script, std::string("cibles/db2m/") + nom); }

// Covers the create pass alone, against its reviewed file. The status is checked outside the
// lambda because it is known only once qor_lancer has returned.
TEST(Db2Ddl, TheCreatePassPlacesTablesAndWritesKeysIndexesCommentsAndSynonyms)
{
    qor_run r = qor_lancer({}, [] {
        db2::dossier();
        modele_db2 s = construire();
        std::string script = generer(s, [](cible_descripteur* d) {
            // The drop bit is cleared explicitly, so the result does not depend on which passes
            // the descriptor starts with.
            d->options = (d->options & ~CIBLE_OPT_DETRUIRE) | CIBLE_OPT_CREER | CIBLE_OPT_DEFAUTS | CIBLE_OPT_PHYSIQUE;
            // These two switches belong to the DB2 part of the descriptor and are separate from
            // CIBLE_OPT_COMMENTAIRES, which generer has just cleared. They are what asks for the
            // table and column comments here.
            db2_de(d)->gen_tab_comments = db2_de(d)->gen_col_comments = 1;
        });
        comparer(script, "creer.sql");
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
}

// Mirrors the create test with the two pass bits swapped, and adds lower case. CIBLE_OPT_PHYSIQUE
// is not touched here, so it stays as the descriptor has it.
TEST(Db2Ddl, TheDropPassInLowerCaseDropsSynonymsFirst)
{
    qor_run r = qor_lancer({}, [] {
        db2::dossier();
        modele_db2 s = construire();
        std::string script = generer(s, [](cible_descripteur* d) {
            d->options = (d->options & ~CIBLE_OPT_CREER) | CIBLE_OPT_DETRUIRE | CIBLE_OPT_MINUSCULES;
        });
        comparer(script, "detruire.sql");
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
}

// Calls one template function directly, without running a template, and returns what it wrote. occ
// is taken by value, so the function receives the address of a copy and the caller's handle cannot
// change. f must not be null.
std::string appeler(templ_fonction f, cible_descripteur* d, bd_base* b, ii occ, const char* parametre = nullptr)
{
    str_dyn s = str_dyn_init(qor_ctx(), nullptr);
    f(s, b, &occ, nullptr, parametre, d);
    // The text belongs to the dynamic string, so it is copied before the free. Passing the length
    // keeps the copy independent of a terminating zero.
    std::string t(str_dyn_get_texte(qor_ctx(), s), str_dyn_get_longueur(qor_ctx(), s));
    str_dyn_free(qor_ctx(), s);
    return t;
}

templ_fonction fonction(cible_descripteur* d, const char* nom)
{
    // The function table ends at the entry whose nom is null. Names are compared exactly, case
    // included.
    for (const cible_fonction* f = d->functions; f->nom; ++f)
        if (std::strcmp(f->nom, nom) == 0) return reinterpret_cast<templ_fonction>(f->valeur);
    // The failure is recorded here because callers hand the result straight to appeler: the
    // message names the missing function before a null pointer gets called.
    ADD_FAILURE() << "no function " << nom;
    return nullptr;
}

// All the sections share one descriptor and one model, and their changes add up: dbms_id keeps the
// value of the last case run, and lower case stays on once set. Moving a section can therefore
// change what the next ones should expect.
TEST(Db2Ddl, TemplateFunctionsFollowTheVersionAndTheirEdgeCases)
{
    qor_run r = qor_lancer({}, [] {
        db2::dossier();
        modele_db2 s = construire();
        essai::modele& m = s.m;
        cible_descripteur* d = cible_pilote_ouvrir(m.b, &m.schema, 1);
        // A failed ASSERT returns from the lambda only. The rest of the body is skipped, its
        // closing calls included, and the checks after qor_lancer still run.
        ASSERT_NE(d, nullptr);
        auto defaut = fonction(d, "db2_fwd_col_default");
        // One default as stored, the column's nullability and the clause expected at a version.
        // Letters count in either case and with blanks around them: " y " on a NOT NULL column
        // gives WITH DEFAULT. At version 6 other text becomes a quoted literal with its quotes
        // doubled, so it's gives 'it''s'. At version 2.1 "Paris" is not written: a NOT NULL column
        // gets a bare WITH DEFAULT, a nullable one nothing.
        struct cas {
            int32_t id;
            const char* valeur;
            bool nul;
            const char* attendu;
        } CAS[] = {
            {DB2_ID_V5, "N", false, ""},
            {DB2_ID_V5, "b", true, "WITH DEFAULT"},
            {DB2_ID_V5, " y ", false, "WITH DEFAULT"},
            {DB2_ID_V5, "y", true, "WITH DEFAULT NULL"},
            {DB2_ID_V3, "Y", true, ""},
            {DB2_ID_V3, "Y", false, "WITH DEFAULT"},
            {DB2_ID_V6, "it's", true, "DEFAULT 'it''s'"},
            {DB2_ID_V21, "Paris", true, ""},
            {DB2_ID_V21, "Paris", false, "WITH DEFAULT"},
        };
        // Each case overwrites both attributes of VILLE as well as the version, so nothing is left
        // over from the case before.
        for (const cas& c : CAS) {
            m.transaction("default", [&] {
                essai::texte(m.b, s.col_ville, "colonne", "val_defaut", c.valeur);
                essai::entier(m.b, s.col_ville, "colonne", "null_poss", c.nul ? 1 : 0);
            });
            d->dbms_id = c.id;
            EXPECT_EQ(appeler(defaut, d, m.b, s.col_ville), c.attendu) << c.id << " " << c.valeur << " " << c.nul;
        }
        // The last case left VILLE as NOT NULL at version 2.1, where "Paris" gave WITH DEFAULT.
        // The empty result is therefore due to the missing value alone.
        m.transaction("no default", [&] { essai::texte(m.b, s.col_ville, "colonne", "val_defaut", nullptr); });
        EXPECT_EQ(appeler(defaut, d, m.b, s.col_ville), "");

        /* Only the last ".table" goes. */
        m.transaction("fk name", [&] {
            essai::texte(m.b, s.fk, "combinaison", "nom_code", "R1.COMMANDE.COMMANDE");
        });
        EXPECT_EQ(appeler(fonction(d, "db2_fwd_fk_gen_name"), d, m.b, s.fk), "R1.COMMANDE");
        /* Three values on a key of one column: one written. */
        m.transaction("values", [&] { essai::texte(m.b, s.p1, "part", "valeurs", "5, 6, 7"); });
        EXPECT_EQ(appeler(fonction(d, "db2_fwd_part_values"), d, m.b, s.p1), "5");
        // In each entry the part before the dot becomes the table's owner in the FOR clause, and
        // the part after it the synonym: U2.CLIENTS gives CLIENTS for U2.CLIENT. The upper-case
        // keywords need this check to stay ahead of the switch to lower case.
        EXPECT_EQ(appeler(fonction(d, "db2_fwd_create_synonym"), d, m.b, s.client),
                  "\nCREATE SYNONYM CLI\n  FOR U1.CLIENT;\n\nCREATE SYNONYM CLIENTS\n  FOR U2.CLIENT;\n");
        // Lower case applies to the keywords and leaves the names alone, as "drop synonym CLI"
        // shows. The calls below rely on this setting.
        d->options |= CIBLE_OPT_MINUSCULES;
        EXPECT_EQ(appeler(fonction(d, "db2_fwd_drop_synonym"), d, m.b, s.client), "\ndrop synonym CLI;\n\ndrop synonym CLIENTS;\n");
        // A table with a tablespace is placed by database and tablespace. The next check takes
        // COMMANDE, which has none, and gets the database only.
        EXPECT_EQ(appeler(fonction(d, "db2_fwd_tab_phy"), d, m.b, s.client), "\n  in DBVENTE.TSCLIENT");
        EXPECT_EQ(appeler(fonction(d, "db2_fwd_tab_phy"), d, m.b, s.commande), "\n  in database DBVENTE");
        // The parameter is a path of links ending in an attribute: from CLIENT through its
        // placement to TSCLIENT, then to that tablespace's storage group, whose nom_code is
        // returned.
        EXPECT_EQ(appeler(fonction(d, "db2_fwd_attr"), d, m.b, s.client, "les_tab_tabspace.le_tablespace.le_stogroup.nom_code"),
                  "SGVENTE");

        /* Conditions by number. */
        struct cond {
            // The cases sit on both sides of the version limits: 15 is false at version 3 and true
            // at 4 and 6, 16 is false at 4 and true at 5 and 7. A number of -1 must answer 0.
            int32_t id, numero, attendu;
        } CONDS[] = {
            {DB2_ID_V21, 13, 1}, {DB2_ID_V3, 13, 0}, {DB2_ID_V3, 14, 1}, {DB2_ID_V4, 15, 1}, {DB2_ID_V4, 16, 0},
            {DB2_ID_V5, 16, 1},  {DB2_ID_V6, 15, 1}, {DB2_ID_V7, 16, 1}, {DB2_ID_V3, 15, 0}, {DB2_ID_V5, 17, 0},
            {DB2_ID_V5, 9, 1},   {DB2_ID_V5, -1, 0},
        };
        for (const cond& c : CONDS) {
            d->dbms_id = c.id;
            EXPECT_EQ(d->get_cond(c.numero, m.b, &s.client, d), c.attendu) << c.id << " condition " << c.numero;
        }
        d->appl_lang = 17742;
        EXPECT_EQ(d->get_cond(10, m.b, &s.client, d), 1);

        /* The options page always opens on physical specifications and no comments. */
        db2_de(d)->gen_tab_comments = db2_de(d)->gen_col_comments = 1;
        // The page's state is first set to the opposite of what is expected, so the checks pass
        // only if the creation event really resets it.
        d->options &= ~CIBLE_OPT_PHYSIQUE;
        fen_evt e{};
        e.w[0] = EV_CREER;
        d->forward_option_proc(d, 0, &e);
        // A single sum covers both switches, which were set to 1 just before: if either stayed on,
        // it would not be 0.
        EXPECT_EQ(db2_de(d)->gen_tab_comments + db2_de(d)->gen_col_comments, 0);
        EXPECT_NE(d->options & CIBLE_OPT_PHYSIQUE, 0u);

        /* Every template the library runs by name is in the file. */
        for (const char* t : {"create_synonym", "drop_synonym", "drop_table", "create_table", "drop_index", "create_index", "drop_tbsp",
                              "create_tbsp", "col_label", "col_comment", "tab_label2", "tab_comment2", "index_pqty2", "index_sqty2",
                              "index_erase", "tbsp_pqty2", "tbsp_sqty2", "tbsp_erase", "part_pqty2", "part_sqty2", "part_erase",
                              "alter_db_bpool", "alter_db_roshare", "alter_db_stogrp", "alter_stogrp_passw", "alter_tab_vproc",
                              "alter_tab_drop_restrict", "alter_tab_audit", "alter_tab_dcapt", "alter_idx_bpool", "alter_idx_type",
                              "alter_idx_subpage", "alter_idx_close", "alter_idx_dpass", "alter_idx_erase", "alter_idx_freepage",
                              "alter_idx_pctfree", "alter_idx_stogrp", "alter_idx_pqty", "alter_idx_sqty", "alter_idx_gbpcache",
                              "alter_idx_piecesize", "alter_tbsp_bpool", "alter_tbsp_lockmax", "alter_tbsp_locksize", "alter_tbsp_close",
                              "alter_tbsp_dpass", "alter_tbsp_erase", "alter_tbsp_freepage", "alter_tbsp_pctfree", "alter_tbsp_stogrp",
                              "alter_tbsp_pqty", "alter_tbsp_sqty", "alter_tbsp_compress", "alter_tbsp_gbpcache", "alter_tbsp_lockpart",
                              "alter_tbsp_maxrows", "alter_ipart_fpage", "alter_ipart_pctfree", "alter_ipart_stogrp", "alter_ipart_pqty",
                              "alter_ipart_sqty", "alter_ipart_erase", "alter_ipart_gbpcache", "alter_tpart_fpage", "alter_tpart_pctfree",
                              "alter_tpart_stogrp", "alter_tpart_pqty", "alter_tpart_sqty", "alter_tpart_erase", "alter_tpart_gbpcache",
                              "alter_tpart_comp"})
            EXPECT_TRUE(templ_exists(&d->templ, t)) << t;
        // A row of the delta table may have no create or no drop template. Null names are skipped,
        // and those present must exist in the loaded file, since they are looked up by name.
        for (int32_t k = 0; k < CIBLE_NB_LIGNES_DELTA; ++k)
            for (const char* t : {d->delta_table[k].creer, d->delta_table[k].detruire})
                if (t) {
                    EXPECT_TRUE(templ_exists(&d->templ, t)) << t;
                }

        /* What the host reads from the descriptor. */
        EXPECT_EQ(d->nb_reserved_words, 170);
        // These exact counts change with the library's tables: whoever adds a data type, a
        // function or a generation step has to update them here too.
        EXPECT_EQ(d->nb_data_types, 22);
        EXPECT_EQ(d->nb_sql_functions, 3);
        EXPECT_EQ(d->nb_gen_steps, 9);
        // Steps count from 0, so index 8 is the last of the 9. A new step put before it would move
        // it and fail this check.
        EXPECT_EQ(d->gen_steps[8].genre, CIBLE_SYSKEYS);
        EXPECT_NE(d->gen_steps[8].generateur, nullptr);
        EXPECT_EQ(d->max_name_len, 18);
        EXPECT_EQ(d->max_owner_len, 8);
        EXPECT_EQ(d->rev.nb_enregistrements, 20);
        // Adding the primary key to the kinds offered must give exactly the kinds handled. Any
        // other kind that is handled but not offered, or offered but not handled, fails.
        EXPECT_EQ(d->rev.genres_offerts | cible_bit(CIBLE_CLE_PRIMAIRE), d->rev.genres);
        // Only -1 ends the list, so any other negative attribute is reached by the loop and fails.
        for (const cible_synchro_cmp* c = d->synchro_cmp; c->attribut != -1; ++c) EXPECT_GE(c->attribut, 0) << "an attribute the meta-model lacks";
        for (const cible_bits_attr* c = d->attr_change_bits; c->attribut != -1; ++c) EXPECT_GE(c->attribut, 0);
        // The types base is closed and its handle cleared while the descriptor still exists,
        // because the handle is read from it.
        cible_fermer(d->types_base, 3);
        d->types_base = 0;
        cible_pilote_fermer(d);

        /* Another interface version: nothing is built. */
        void* lib = dlopen("app/target_s/qor_db2m.so", RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(lib, nullptr) << dlerror();
        auto alloc = reinterpret_cast<target_alloc_vars_fn>(dlsym(lib, "target_alloc_vars"));
        ASSERT_NE(alloc, nullptr);
        char message[CIBLE_TAILLE_MESSAGE] = "";
        EXPECT_EQ(alloc(qor_ctx(), nullptr, nullptr, nullptr, DB2_ID_V5, 1, message), nullptr);
        // The library is closed only after the last call through alloc, whose code lies inside it.
        dlclose(lib);
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
    // This test also asks that no block remain, so whatever the body allocates has to be released,
    // including the string appeler creates on each call.
    EXPECT_EQ(r.blocs_restants, 0u);
}

}  // namespace

/* Names that must be delimited stay one name wherever the script writes them: the placement of a table and
** of a tablespace, storage groups, a foreign key's name and the synonyms, whose comment headers stay comments. */
TEST(Db2Ddl, NamesThatMustBeDelimitedStayOneNameWhereverTheyAreWritten)
{
    qor_run r = qor_lancer({}, [] {
        db2::dossier();
        essai::modele m = essai::modele_creer(DB2_ID_V5);
        ii sg = db2::stogroup(m, "SG V");
        ii base = db2::base(m, "DB V", &sg);
        ii ts = db2::tablespace(m, "TS C", base, &sg);
        // The second name is the one the script shows. Left undelimited, its "--" would turn the
        // rest of the line into a comment. The word victime marks the text that must not get out
        // of its quotes.
        ii t = m.table("T", "T -- ; victime");
        db2::placer(m, t, ts);
        ii id = m.colonne(t, "ID", "INTEGER", -1, false);
        ii pk = m.cle(t, "PK_T", 0, 0, {id});
        // The first entry needs quotes on both the owner, for its blank, and the name. In the
        // second only SELECT does, as a reserved word, so U2 stays bare.
        m.transaction("synonyms", [&] { essai::texte(m.b, t, "table", "synonym", "U 1.S -- victime, U2.SELECT"); });
        ii u = m.table("U");
        ii ref = m.colonne(u, "REF", "INTEGER", -1, false);
        m.fk(u, t, pk, "R1 -- victime", {ref});
        std::string s = essai::script_ddl(m.b, m.schema, [](cible_descripteur* d) {
            // script_ddl is called directly instead of through generer, which would clear the
            // headers: the names written in comment lines are part of what is tested. Both passes
            // are on, so DROP and CREATE statements are found in one script.
            d->options |= CIBLE_OPT_ENTETES | CIBLE_OPT_CREER | CIBLE_OPT_DETRUIRE | CIBLE_OPT_PHYSIQUE;
            d->gen_flags |= cible_bit(CIBLE_SYSKEYS);
        });
        // Fragments are searched for instead of comparing a whole file, so neither their order nor
        // the text between them is checked.
        for (const char* attendu :
             {"DROP SYNONYM \"S -- victime\";", "DROP FOREIGN KEY \"R1 -- victime\";", "DROP TABLESPACE \"DB V\".\"TS C\";",
              "CREATE DATABASE \"DB V\"\n  STOGROUP \"SG V\";", "CREATE TABLESPACE \"TS C\" IN \"DB V\"\n  USING STOGROUP \"SG V\"",
              "\n  IN \"DB V\".\"TS C\";", "\n  IN DATABASE \"DB V\";", "ADD FOREIGN KEY \"R1 -- victime\" (REF)",
              "CREATE SYNONYM \"S -- victime\"\n  FOR \"U 1\".\"T -- ; victime\";", "CREATE SYNONYM \"SELECT\"\n  FOR U2.\"T -- ; victime\";"})
            EXPECT_NE(s.find(attendu), std::string::npos) << attendu << "\n" << s;
        // The fragments above show that the raw script does contain victime. It must be gone from
        // what texte_lu returns when told that a double quote opens and closes a name.
        EXPECT_EQ(cible_tsql_essai::texte_lu(s, '"', '"').find("victime"), std::string::npos) << s;
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
}
