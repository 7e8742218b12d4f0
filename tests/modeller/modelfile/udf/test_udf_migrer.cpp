/*
** User-defined fields turned into physical concepts, one target family at a
** time: Oracle sizes with their unit letters and column check constraints;
** DB2 tablespaces from positional items, placements, owners and converted
** choices; SQL Server defaults, rules, index options, devices and error
** messages; the Tools command with and without fields; the zeroed
** descriptors of a new tablespace or index.
*/
#include "udf_test.h"

#include "modeller/behaviour/comportement.h"

using namespace essai;

// Five tables take one INITIAL text apiece and four columns of the first table take constraint
// names and texts. The migration then runs once for target 23, and the test reads the typed
// attributes and the contrainte occurrences it made.
TEST(UdfMigrer, OracleSizesAndCheckConstraints)
{
    // The whole body runs inside lancer, as in the other tests here. Values are read back as text
    // through lu, which gives "<null>" for an unset attribute, so an unset value and a zero stay
    // distinct in the expectations.
    qor_run run = lancer([&] {
        modele m = modele_creer(5, 4);
        bd_base* b = m.base;
        std::vector<ii> t = membres(m.schema, "repres_velq", "les_table");
        // Cases and tables are paired by index further down, so the tables are put in name order
        // first. The expected name T1_C4 also relies on t[0] being T1.
        std::sort(t.begin(), t.end(), [](const ii& x, const ii& y) { return lu(x, "table", "nom") < lu(y, "table", "nom"); });
        struct cas {
            const char* valeur;
            const char* taille;
            const char* unite;
        };
        // "10K" gives size 10 and unit 1. " 5m " shows that blanks are dropped and a small letter
        // is accepted, giving unit 2. With no letter, or with an unknown one as in "12X", the unit
        // is 0. "KB" has no digits: its size becomes 0 and its unit stays null.
        const cas cas_[] = {{"10K", "10", "1"}, {" 5m ", "5", "2"}, {"100", "100", "0"}, {"12X", "12", "0"}, {"KB", "0", "<null>"}};
        std::vector<ii> cols;
        {
            // The guard lives in a block of its own, and fin() is called before the migration
            // starts, so the typed fields are complete by the time migrer reads them.
            bd_log_garde g(b, "fields");
            for (size_t i = 0; i < 5; ++i) champ(m, "table", "INITIAL", t[i], cas_[i].valeur);
            for (const ii& c : membres(t[0], "table", "les_colonne")) cols.push_back(c);
            std::sort(cols.begin(), cols.end(), [](const ii& x, const ii& y) { return lu(x, "colonne", "nom") < lu(y, "colonne", "nom"); });
            // The first column has both a name and a text, the second only the same name again,
            // the fourth only a text. The third has neither and must yield no constraint, which is
            // why three are expected from four columns.
            champ(m, "colonne", "CONSTRAINT NAME", cols[0], "CK");
            champ(m, "colonne", "CONSTRAINT VALUE", cols[0], "C1 > 0");
            champ(m, "colonne", "CONSTRAINT NAME", cols[1], "CK");
            champ(m, "colonne", "CONSTRAINT VALUE", cols[3], "C4 < 9");
            g.fin();
        }
        // The constructor empties the journal of boxes, so this object has to stand before migrer
        // for vus() to hold the messages of this run alone.
        boites r;
        migrer(m, 23);
        for (size_t i = 0; i < 5; ++i) {
            SCOPED_TRACE(cas_[i].valeur);
            EXPECT_EQ(lu(t[i], "table", "initial_extnt"), cas_[i].taille);
            EXPECT_EQ(lu(t[i], "table", "initial_unit"), cas_[i].unite);
        }
        std::vector<std::string> ck;
        // A constraint is flattened to name/column/definition, the column being reached through
        // its le_colonne link. The strings are sorted before comparing, so the order in which the
        // schema lists its constraints does not matter.
        for (const ii& c : membres(m.schema, "repres_velq", "les_contrainte")) {
            ii col{};
            udfc::lien(c, udfc::A("contrainte", "le_colonne"), &col);
            ck.push_back(lu(c, "contrainte", "nom") + "/" + lu(col, "colonne", "nom") + "/" + lu(c, "contrainte", "definition"));
        }
        std::sort(ck.begin(), ck.end());
        /* The same name twice in one table gets a variant; a value alone names after table and column. */
        EXPECT_EQ(ck, (std::vector<std::string>{"CK/C1/C1 > 0", "CK_1/C2/<null>", "T1_C4/C4/C4 < 9"}));
        // The project's list must be empty after the run even though "12X" and "KB" were not fully
        // understood: a text that converts badly does not keep its field alive.
        EXPECT_TRUE(membres(m.projet, "projet", "les_caracter_cplt").empty());
        EXPECT_EQ(r.vus(), (std::vector<std::string>{"Migration completed"}));
    });
}

// Tablespaces come from comma-separated items whose meaning depends on their position alone, so
// the three texts below probe a blank item, a full list with one item too many, and a blank name.
TEST(UdfMigrer, Db2TablespacesPlacementOwnersAndChoices)
{
    qor_run run = lancer([&] {
        modele m = modele_creer(1, 1);
        bd_base* b = m.base;
        const ii t = membres(m.schema, "repres_velq", "les_table")[0];
        ii idx{};
        {
            bd_log_garde g(b, "fields");
            idx = nouvel("index", "le_repres_velq", m.schema, "I1");
            // The blank second item keeps its place: 100 is still read as the third item, the
            // initial extent, and TS1 ends without a storage group.
            champ(m, "represent", "TABLESPACE.1", m.represent, "TS1, ,100");
            // Thirteen items are read: the name, the storage group, then the eleven attributes
            // listed in the loop below in the same order. "extra" is the fourteenth and has no
            // attribute to go to.
            champ(m, "represent", "TABLESPACE.2", m.represent, "TS2,SG1,1,2,Y,3,4,5,TABLE,BP0,N,pw,Y,extra");
            champ(m, "represent", "TABLESPACE.3", m.represent, " ,ignored");
            // Only TS2 counts here. Had TSX been read too, a third tablespace would appear and the
            // size check below would fail.
            champ(m, "table", "TABLESPACE NAME", t, "TS2,TSX");
            champ(m, "table", "TABLE OWNER", t, "BOB");
            // A word from a fixed set is stored as a code: "changes" is matched despite its small
            // letters and reads back as 1. "sometimes" on the next line belongs to no choice, so
            // that attribute stays null.
            champ(m, "table", "AUDIT TYPE", t, "changes");
            champ(m, "table", "DATA CAPTURE", t, "sometimes");
            // The number typed is itself a choice: 8 is stored as code 4, not as 8. The tests of
            // unset values further down therefore compare codes too.
            champ(m, "index", "SUBPAGES", idx, "8");
            champ(m, "index", "CLOSE RULE (Y/N)", idx, " n ");
            champ(m, "index", "PASSWORD", idx, "secret");
            g.fin();
        }
        boites r;
        migrer(m, 2);
        // Indexing a map by a missing name would quietly add an empty entry, so the size is
        // asserted before the first lookup by name.
        std::map<std::string, ii> ts;
        for (const ii& x : membres(m.schema, "repres_velq", "les_tablespace")) ts[lu(x, "tablespace", "nom")] = x;
        ASSERT_EQ(ts.size(), 2u) << "a blank first item makes no tablespace, a placement's second name is not read";
        EXPECT_EQ(lu(ts["TS1"], "tablespace", "initial_extnt"), "100");
        EXPECT_EQ(lu(ts["TS1"], "tablespace", "le_stogroup"), "<null>");
        const ii& t2 = ts["TS2"];
        std::string tout;
        // The attributes are joined in the order of the typed items, so one comparison shows a
        // shift by one position at once. TABLE comes out as lock size 3, Y as 1 and N as 0.
        for (const char* a : {"initial_extnt", "next_extnt", "erase", "freepage", "pctfree", "segsize", "locksize",
                              "bufferpool", "close", "dsetpass", "compress"})
            tout += lu(t2, "tablespace", a) + ";";
        /* A password is kept as its hash: it shows as stars. */
        EXPECT_EQ(tout, "1;2;1;3;4;5;3;BP0;0;********;1;");
        EXPECT_TRUE(udfc::vrai(t2, udfc::A("tablespace", "erase")));
        EXPECT_FALSE(udfc::vrai(t2, udfc::A("tablespace", "close")));
        EXPECT_TRUE(udfc::vrai(t2, udfc::A("tablespace", "compress")));
        ii sg{};
        ASSERT_TRUE(udfc::lien(t2, udfc::A("tablespace", "le_stogroup"), &sg));
        EXPECT_EQ(lu(sg, "stogroup", "nom"), "SG1");
        std::vector<ii> places = membres(t, "table", "les_tab_tabspace");
        ASSERT_EQ(places.size(), 1u);
        ii pt{};
        // The placement is followed to its tablespace and the object identity is compared, not the
        // name: the table must be tied to the very occurrence made from TABLESPACE.2.
        udfc::lien(places[0], udfc::A("tab_tabspace", "le_tablespace"), &pt);
        EXPECT_EQ(pt.objet, t2.objet);
        ii owner{};
        ASSERT_TRUE(udfc::lien(t, udfc::A("table", "le_user"), &owner));
        EXPECT_EQ(lu(owner, "user", "nom"), "BOB");
        EXPECT_EQ(lu(t, "table", "audit"), "1");
        EXPECT_EQ(lu(t, "table", "data_capture"), "<null>") << "an unknown word writes nothing";
        EXPECT_EQ(lu(idx, "index", "subpages"), "4");
        EXPECT_FALSE(udfc::vrai(idx, udfc::A("index", "close")));
        EXPECT_EQ(lu(idx, "index", "dsetpass"), "********");
        EXPECT_TRUE(membres(m.projet, "projet", "les_caracter_cplt").empty());
    });
}

// One migration for target 10 handles domains, indexes, devices, a constraint and a column
// together. The occurrences are declared outside the editing block because the checks after the
// migration need them again.
TEST(UdfMigrer, SqlServerDefaultsRulesOptionsDevicesAndMessages)
{
    qor_run run = lancer([&] {
        modele m = modele_creer(1, 1);
        bd_base* b = m.base;
        std::map<std::string, ii> d;
        ii i1{}, i2{}, ck{}, col{};
        {
            bd_log_garde g(b, "fields");
            ii car = nouvel("type_base", "le_projet", m.projet, "VARCHAR");
            ii num = nouvel("type_base", "le_projet", m.projet, "INT");
            // Seven domains are made, with a character or a numeric base type that later decides
            // the quoting. The code name, such as RN_C, is set because it becomes the variable in
            // the rule text, as in @RN_C.
            for (auto [nom, type] : {std::pair{"DC", car}, {"DF", car}, {"RN", num}, {"RC", car}, {"RV", num}, {"NN", num}, {"ID", num}}) {
                d[nom] = nouvel("domaine", "le_projet", m.projet, nom);
                udfc::lier(d[nom], udfc::A("domaine", "le_type_base"), type);
                poser(d[nom], "domaine", "nom_code", std::string(nom) + "_C");
            }
            // On a character type the default abc must come back as 'abc' in a defaut occurrence
            // named DEF1, and the domain's own default text must then be null.
            poser(d["DC"], "domaine", "s_val_defaut", "abc");
            champ(m, "domaine", "DEFAULT NAME", d["DC"], "DEF1");
            poser(d["DF"], "domaine", "s_val_defaut", "getdate()");
            champ(m, "domaine", "DEFAULT NAME", d["DF"], "DEF2");
            champ(m, "domaine", "DEFAULT FUTURE ONLY", d["DF"], "yes");
            // Both domains have the bounds 1 and 9 and differ only in base type, so any difference
            // between their rules comes from the type: BETWEEN 1 AND 9 for RN, BETWEEN '1' AND '9'
            // for RC.
            for (const char* n : {"RN", "RC"}) {
                poser(d[n], "domaine", "valeur_min", "1");
                poser(d[n], "domaine", "valeur_max", "9");
                champ(m, "domaine", "RULE NAME", d[n], std::string("R_") + n);
            }
            // Two sources feed this rule: a validation text that starts with AND, and the listed
            // value 3. The text loses its AND because it comes first, and the value follows on a
            // second line as OR  @RV_C IN (3).
            poser(d["RV"], "domaine", "regle_valid", "AND @x <> 5");
            ii v = nouvel("valeur_dom", "le_domaine", d["RV"]);
            poser(v, "valeur_dom", "valeur", "3");
            udfc::lier(v, udfc::A("valeur_dom", "le_projet"), m.projet);
            champ(m, "domaine", "RULE NAME", d["RV"], "R_RV");
            champ(m, "domaine", "NULL or NOT NULL", d["NN"], "NOT NULL");
            champ(m, "domaine", "NULL or NOT NULL", d["ID"], "identity");
            i1 = nouvel("index", "le_repres_velq", m.schema, "I1");
            i2 = nouvel("index", "le_repres_velq", m.schema, "I2");
            poser(i2, "index", "fillfactor", "70");
            // The first index has a fill factor with its number and a bare word. The second
            // already holds 70 and gets a number that no fillfactor word introduces, so 70 must
            // survive.
            champ(m, "index", "WITH options", i1, "fillfactor = 80, sorted_data");
            champ(m, "index", "WITH options", i2, "ignore_dup_row 50");
            poser(m.schema, "repres_velq", "s_nom_local", "SALES");
            // An item is a device with an optional size after "=". The blank item makes no file,
            // dev2 has no size, and in the log field the x after "=" is not a number, so log1 has
            // a null size as well.
            champ(m, "represent", "ON device", m.represent, "dev1 = 10, ,dev2");
            champ(m, "represent", "LOG ON device", m.represent, "log1=x");
            ck = nouvel("contrainte", "le_repres_velq", m.schema, "K1");
            udfc::lier(ck, udfc::A("contrainte", "le_table"), membres(m.schema, "repres_velq", "les_table")[0]);
            // The four fields on this constraint end in a single msg_erreur occurrence linked from
            // it. Its replace flag, for which no field was typed, must read as false.
            champ(m, "contrainte", "ERROR NUMBER", ck, "20001");
            champ(m, "contrainte", "ERROR MESSAGE", ck, "bad value");
            champ(m, "contrainte", "SEVERITY", ck, "16");
            champ(m, "contrainte", "WITH LOG", ck, "y");
            /* A column's rule of an older model: on this target a rule bound to the column, not a check. */
            ii sgbd = nouvel("sgbd", "le_projet", m.projet);
            // The id is the same 10 that migrer receives below, so the schema's own target and the
            // migration's target agree.
            poser(sgbd, "sgbd", "id", "10");
            udfc::lier(m.schema, udfc::A("repres_velq", "le_sgbd"), sgbd);
            col = membres(membres(m.schema, "repres_velq", "les_table")[0], "table", "les_colonne")[0];
            champ(m, "colonne", "RULE EXPRESSION", col, "@v > 0");
            champ(m, "colonne", "RULE NAME", col, "R_POSITIVE");
            g.fin();
        }
        boites r;
        migrer(m, 10);
        ii regle_col{};
        ASSERT_TRUE(udfc::lien(col, udfc::A("colonne", "le_rule"), &regle_col));
        EXPECT_EQ(lu(regle_col, "rule", "nom") + "=" + lu(regle_col, "rule", "expression"), "R_POSITIVE=@v > 0");
        for (const ii& c : membres(m.schema, "repres_velq", "les_contrainte"))
            EXPECT_NE(lu(c, "contrainte", "nom"), "R_POSITIVE") << "the check became the rule";
        // The generated rule text ends its lines with the program's own line ending, so the
        // expected strings are built with the same function instead of a fixed character.
        const std::string fin = str_fin_ligne();
        auto defaut = [&](const char* n) {
            ii x{};
            udfc::lien(d[n], udfc::A("domaine", "le_defaut"), &x);
            return lu(x, "defaut", "nom") + "=" + lu(x, "defaut", "expression");
        };
        EXPECT_EQ(defaut("DC"), "DEF1='abc'");
        EXPECT_EQ(defaut("DF"), "DEF2=getdate()") << "a built-in function is not quoted";
        EXPECT_EQ(lu(d["DC"], "domaine", "s_val_defaut"), "<null>");
        EXPECT_TRUE(udfc::vrai(d["DF"], udfc::A("domaine", "s_futuronly_def")));
        auto regle = [&](const char* n) {
            ii x{};
            udfc::lien(d[n], udfc::A("domaine", "le_rule"), &x);
            return lu(x, "rule", "expression");
        };
        EXPECT_EQ(regle("RN"), "@RN_C BETWEEN 1 AND 9" + fin);
        EXPECT_EQ(regle("RC"), "@RC_C BETWEEN '1' AND '9'" + fin);
        EXPECT_EQ(regle("RV"), "@x <> 5" + fin + "OR  @RV_C IN (3)" + fin) << "a leading AND goes when nothing stands before";
        EXPECT_TRUE(udfc::vrai(d["NN"], udfc::A("domaine", "s_null_poss"))) << "only an empty text means not null";
        EXPECT_TRUE(udfc::vrai(d["ID"], udfc::A("domaine", "s_identite")));
        EXPECT_FALSE(udfc::vrai(d["ID"], udfc::A("domaine", "s_null_poss")));
        EXPECT_EQ(lu(i1, "index", "fillfactor"), "80");
        EXPECT_TRUE(udfc::vrai(i1, udfc::A("index", "sorted_data")));
        EXPECT_EQ(lu(i2, "index", "fillfactor"), "70") << "digits without the word change nothing";
        EXPECT_EQ(lu(i2, "index", "row_dup_opt"), "0");
        std::vector<std::string> fichiers;
        // A file hangs from its database by a data link or a log link, so the log link is tried
        // first and the data link only when it is missing. The category then tells them apart: 0
        // for dev1 and dev2, 1 for log1.
        for (const ii& f : membres(m.schema, "repres_velq", "les_file")) {
            ii db{};
            const bool log = udfc::lien(f, udfc::A("file", "le_database_log"), &db);
            if (!log) udfc::lien(f, udfc::A("file", "le_database_data"), &db);
            fichiers.push_back(lu(f, "file", "nom") + ":" + lu(f, "file", "size") + ":" + lu(f, "file", "categorie") + ":" +
                               lu(db, "database", "nom"));
        }
        std::sort(fichiers.begin(), fichiers.end());
        EXPECT_EQ(fichiers, (std::vector<std::string>{"dev1:10:0:SALES", "dev2:<null>:0:SALES", "log1:<null>:1:SALES"}));
        // The data field and the log field must share one database, named after the schema's local
        // name SALES, instead of making one apiece.
        EXPECT_EQ(membres(m.schema, "repres_velq", "les_database").size(), 1u);
        ii msg{};
        ASSERT_TRUE(udfc::lien(ck, udfc::A("contrainte", "le_msg_erreur"), &msg));
        EXPECT_EQ(lu(msg, "msg_erreur", "numero") + "/" + lu(msg, "msg_erreur", "texte") + "/" + lu(msg, "msg_erreur", "severity"),
                  "20001/bad value/16");
        EXPECT_TRUE(udfc::vrai(msg, udfc::A("msg_erreur", "with_log")));
        EXPECT_FALSE(udfc::vrai(msg, udfc::A("msg_erreur", "replace")));
        EXPECT_TRUE(membres(m.projet, "projet", "les_caracter_cplt").empty());
    });
}

// The command is run three times on one model: without any field, then with a field and button 2,
// then with the same field and button 1.
TEST(UdfMigrer, TheToolsCommand)
{
    qor_run run = lancer([&] {
        modele m = modele_creer(1, 1);
        bd_base* b = m.base;
        const ii t = membres(m.schema, "repres_velq", "les_table")[0];
        {
            boites r;
            udf_migrer(b, &m.projet, &m.schema);
            EXPECT_EQ(r.vus(), (std::vector<std::string>{"This project doesn't contain any user defined fields"}));
        }
        {
            bd_log_garde g(b, "fields");
            champ(m, "table", "TABLE ID", t, "42");
            g.fin();
        }
        // Button 2 has to come first. It must leave the field as it was, with TABLE ID unmigrated
        // and no box shown, so that button 1 still finds 42 to migrate; in the other order the
        // value would already be there.
        for (int bouton : {2, 1}) {
            boites r;
            // The answer is queued after r is built, because the constructor of boites clears
            // queued answers. It must also be there before udf_migrer opens its dialog.
            gui_repondre_dialogue([bouton](fenetre dlg) { simul_presser(dlg, bouton); });
            udf_migrer(b, &m.projet, &m.schema);
            /* The schema's target has no mapping list: DB2, the first, is offered. */
            EXPECT_EQ(lu(t, "table", "objet_ident"), bouton == 1 ? "42" : "<null>");
            EXPECT_EQ(r.vus().size(), bouton == 1 ? 1u : 0u);
        }
    });
}

TEST(UdfMigrer, NullChoicesOfNewTablespacesAndIndexesBecomeZero)
{
    qor_run run = lancer([&] {
        modele m = modele_creer(0, 0);
        bd_log_garde g(m.base, "new");
        ii ts{}, idx{}, tab{};
        // bdut_add makes bare occurrences in an otherwise empty model, so no owner or field has a
        // part in what follows.
        bdut_add(m.base, &ts, mf::comp("tablespace"));
        bdut_add(m.base, &idx, mf::comp("index"));
        bdut_add(m.base, &tab, mf::comp("table"));
        // Here the component is left to the default argument, while the later call names it. The
        // table goes through the same call, though nothing is asserted about it.
        for (const ii& x : {ts, idx, tab}) descripteurs_nuls_zero(m.base, &x);
        EXPECT_EQ(lu(ts, "tablespace", "locksize"), "0");
        EXPECT_EQ(lu(idx, "index", "subpages"), "0");
        poser(idx, "index", "subpages", "3");
        descripteurs_nuls_zero(m.base, &idx, mf::comp("index"));
        EXPECT_EQ(lu(idx, "index", "subpages"), "3") << "a value given stays";
    });
}

/* Informix and Ingres fields there and back: what the reverse writes is what the user had typed, in the
** system's own spelling. */
TEST(UdfMigrer, InformixAndIngresThereAndBack)
{
    qor_run run = lancer([&] {
        // One row is a full round trip: avant is typed before the migration and apres is what the
        // inverse tables must write back. cible selects the rows of one pass.
        struct cas {
            uint32_t cible;
            const char* comp;
            const char* champ;
            const char* avant;
            const char* apres;
        };
        // Any text typed for a yes/no field comes back as "Y", even "x". "DBS1, DBS2" keeps only
        // its first name, whereas "L1, L2" keeps both and loses the blank between them. Key words
        // return in capitals, and the check text is unchanged.
        const cas cas_[] = {
            {6, "represent", "LOG IN pathname", "/var/log", "/var/log"},
            {6, "represent", "MODE ANSI", "yes", "Y"},
            {6, "represent", "WITH BUFFERED LOG", "x", "Y"},
            {6, "table", "LOCK MODE", "row", "ROW"},
            {6, "table", "IN dbspace", "DBS1, DBS2", "DBS1"},
            {6, "colonne", "CHECK", "C1 > 0", "C1 > 0"},
            {3, "table", "LOCATIONS", "L1, L2", "L1,L2"},
            {3, "table", "STRUCTURE", "btree", "BTREE"},
            {3, "table", "JOURNALING", "y", "Y"},
        };
        // A new model is made for every target, so that fields or concepts left by one family
        // cannot answer for the other.
        for (uint32_t cible : {6u, 3u}) {
            SCOPED_TRACE(cible);
            modele m = modele_creer(1, 1);
            bd_base* b = m.base;
            const ii t = membres(m.schema, "repres_velq", "les_table")[0];
            const ii c = membres(t, "table", "les_colonne")[0];
            auto occ = [&](const char* comp) { return std::string(comp) == "table" ? t : std::string(comp) == "colonne" ? c : m.represent; };
            {
                bd_log_garde g(b, "fields");
                poser(m.schema, "repres_velq", "s_nom_local", "STORE");
                for (const cas& x : cas_)
                    if (x.cible == cible) champ(m, x.comp, x.champ, occ(x.comp), x.avant);
                g.fin();
            }
            boites r;
            migrer(m, cible);
            // This check separates the two halves: with the list empty here, the texts found
            // afterwards must have been written by the inverse tables and are not what was typed
            // at the start.
            EXPECT_TRUE(membres(m.projet, "projet", "les_caracter_cplt").empty());
            udf_migration_params p{};
            p.cible = cible;
            udf_tables_inverses(b, &m.projet, &p);
            for (const cas& x : cas_)
                if (x.cible == cible) EXPECT_EQ(champ_lu(m, x.comp, x.champ, occ(x.comp)), x.apres) << x.champ;
        }
    });
}

/* Written back for an older version, a rule left unset takes the default that version assumed:
** erase "N", close "Y"; set values keep theirs. */
TEST(UdfMigrer, UnsetDescriptorsGoBackAsTheOlderDefaults)
{
    qor_run run = lancer([&] {
        modele m = modele_creer(1, 1);
        bd_base* b = m.base;
        ii sans{}, avec{};
        {
            bd_log_garde g(b, "indexes");
            sans = nouvel("index", "le_repres_velq", m.schema, "I_UNSET");
            avec = nouvel("index", "le_repres_velq", m.schema, "I_SET");
            // The set values are the opposite of the assumed defaults, erase true and close false.
            // A default written over a set value would therefore show in the last two checks.
            udfc::entier_ecrire(avec, udfc::A("index", "erase"), 1);
            udfc::entier_ecrire(avec, udfc::A("index", "close"), 0);
            g.fin();
        }
        {
            /* A new index gets its flags false: unset afterwards, as an older file leaves them. */
            bd_log_garde g(b, "unset");
            for (const char* a : {"erase", "close"}) udfc::nul_ecrire(sans, udfc::A("index", a));
            g.fin();
        }
        // Without this the test could pass for the wrong reason: an erase flag left false would
        // also be written back as "N".
        ASSERT_EQ(lu(sans, "index", "erase"), "<null>");
        udf_migration_params p{};
        p.cible = 2;
        udf_tables_inverses(b, &m.projet, &p);
        EXPECT_EQ(champ_lu(m, "index", "ERASE RULE (Y/N)", sans), "N");
        EXPECT_EQ(champ_lu(m, "index", "CLOSE RULE (Y/N)", sans), "Y");
        EXPECT_EQ(champ_lu(m, "index", "ERASE RULE (Y/N)", avec), "Y");
        EXPECT_EQ(champ_lu(m, "index", "CLOSE RULE (Y/N)", avec), "N");
    });
}
