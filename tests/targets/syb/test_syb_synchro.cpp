/*
** qor_syb's synchronisation callbacks on delta lists built by hand (the run
** that builds them is the host's), the model's occurrences standing for
** both sides: tables rebuilt when they lose columns (once per table, their
** dependent entries gone, the foreign keys that refer to them dropped and
** queued again, identity inserts around the migration, no migration over
** a new NOT NULL column), partitions, growing devices, defaults, rules and
** user messages rebound; and the comparison scopes both libraries of the
** family bring, with and without the physical storage.
*/
#include "../../modeller/shell/qor_test.h"
#include "tests/targets/syb/syb_essai.h"
#include "tests/targets/common/cible_portees_essai.h"
#include "tests/targets/common/cible_tsql_essai.h"

#include <algorithm>

namespace {

using namespace syb_essai;

/* How many times `motif` appears in `t`. */
size_t fois(const std::string& t, const std::string& motif)
{
    size_t n = 0;
    for (size_t p = t.find(motif); p != std::string::npos; p = t.find(motif, p + 1)) ++n;
    return n;
}

TEST(SybSynchro, ATableThatLosesColumnsIsRebuiltOnceWithItsDataAndItsReferences)
{
    qor_run r = qor_lancer({}, [] {
        dossier_sybase();
        banc b;
        essai::modele& m = b.m;
        /* The model's table and the database's, which has two columns the model lost. */
        ii t = m.table("t");
        ii id = m.colonne(t, "id", "int", -1, false);
        ii garde = m.colonne(t, "garde", "int");
        ii nouvelle = m.colonne(t, "nouvelle", "int", -1, true);
        m.transaction("identity", [&] { essai::entier(m.b, id, "colonne", "identite", 1); });
        ii pk = m.cle(t, "pk_t", 0, 0, {id});
        ii ck = m.check(t, "ck_garde", "garde > 0", &garde);
        ii tb = m.table("t_base");
        m.colonne(tb, "id", "int", -1, false);
        ii perdue1 = m.colonne(tb, "perdue1", "int");
        ii perdue2 = m.colonne(tb, "perdue2", "int");
        ii pk_base = m.cle(tb, "pk_t", 0, 0, {voisins(m.b, tb, "table", "les_colonne")[0]});
        /* Another table refers to both, unchanged. */
        ii enfant = m.table("enfant");
        ii ref = m.colonne(enfant, "t_id", "int", -1, false);
        ii fk = m.fk(enfant, t, pk, "fk_t", {ref});
        ii fk_base = m.fk(enfant, tb, pk_base, "fk_t_base", {ref}, 2);
        b.ajouter({t.objet, tb.objet, CIBLE_DELTA_MODIFIER, CIBLE_TABLE, 0, 0, 0});
        b.ajouter({enfant.objet, enfant.objet, CIBLE_DELTA_MODIFIER, CIBLE_TABLE, 0, 0, 0});
        b.ajouter({garde.objet, garde.objet, CIBLE_DELTA_MODIFIER, CIBLE_COLONNE, 0x80, 0, 0});
        b.ajouter({nouvelle.objet, 0, CIBLE_DELTA_CREER, CIBLE_COLONNE, 0, 0, 0});
        b.ajouter({0, perdue1.objet, CIBLE_DELTA_DETRUIRE, CIBLE_COLONNE, 0, 0, 0});
        b.ajouter({0, perdue2.objet, CIBLE_DELTA_DETRUIRE, CIBLE_COLONNE, 0, 0, 0});
        b.ajouter({ck.objet, 0, CIBLE_DELTA_CREER, CIBLE_CHECK, 0, 0, 0});
        fen_evt e{};
        e.w[0] = EV_CREER;
        b.d->synchro_option_proc(b.d, 0, &e);
        syb_de(b.d)->recreer_tables = 1;
        b.d->delta_before_gen(b.d);
        std::vector<cible_delta> l = b.liste();
        ASSERT_EQ(l.size(), 5u);
        EXPECT_EQ(l[0].modele, enfant.objet);
        EXPECT_EQ(l[1].base, perdue1.objet) << "the dropped columns stay, for the rebuild to take them";
        EXPECT_EQ(l[2].base, perdue2.objet);
        cible_delta table = l[3];
        EXPECT_EQ(table.modele, t.objet);
        EXPECT_EQ(table.base, tb.objet);
        EXPECT_EQ(table.statut, CIBLE_DELTA_CREER);
        EXPECT_EQ(table.flags, 1u);
        EXPECT_EQ(l[4].modele, fk.objet) << "the referring key is added again after the rebuild";
        EXPECT_EQ(l[4].genre, CIBLE_CLE_ETRANGERE);
        EXPECT_EQ(vec_get_nb(qor_ctx(), syb_de(b.d)->tables_a_recreer), 1u);

        /* The dropped columns write nothing; the table is rebuilt, its identity kept. */
        EXPECT_EQ(b.ecrire(l[1], &perdue1, nullptr), 0);
        b.d->delta_current = &table;
        ii col = voisins(m.b, t, "table", "les_colonne")[0];
        EXPECT_EQ(b.d->get_cond(9, m.b, &col, b.d), 1) << "temp_table";
        b.d->delta_current = nullptr;
        EXPECT_EQ(b.ecrire(table, &tb, &t), 1);
        std::string s = b.script();
        EXPECT_NE(s.find("EXEC sp_rename 't', 'tmp_t'"), std::string::npos) << s;
        EXPECT_NE(s.find("ALTER TABLE enfant DROP CONSTRAINT fk_t_base"), std::string::npos) << "the database's key: " << s;
        EXPECT_LT(s.find("SET identity_insert t ON"), s.find("INSERT INTO t (id, garde)")) << s;
        EXPECT_NE(s.find("SELECT id, garde FROM tmp_t"), std::string::npos) << "the new column is not copied: " << s;
        EXPECT_LT(s.find("INSERT INTO t"), s.find("SET identity_insert t OFF")) << s;
        EXPECT_EQ(fois(s, "CREATE TABLE t ("), 1u) << s;

        /* A new column that takes no null: the old rows stay aside. */
        m.transaction("not null", [&] { essai::entier(m.b, nouvelle, "colonne", "null_poss", 0); });
        EXPECT_EQ(b.ecrire(table, &tb, &t), 1);
        s = b.script();
        EXPECT_NE(s.find("stays in tmp_t"), std::string::npos) << s;
        EXPECT_EQ(s.find("INSERT INTO"), std::string::npos) << s;
        EXPECT_EQ(s.find("DROP CONSTRAINT fk_t"), std::string::npos) << s;
        (void)fk_base;
        b.fermer();
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
}

/* A rebuilt table whose name must be delimited keeps one temporary name, and its name stays a name in
** the note on the old rows. */
TEST(SybSynchro, ARebuiltTablesNameIsDelimitedWholeAndNeverRunsAsAStatement)
{
    qor_run r = qor_lancer({}, [] {
        dossier_sybase();
        banc b;
        essai::modele& m = b.m;
        const char* nom = "t*/ DROP TABLE victime /*";
        ii t = m.table(nom);
        m.colonne(t, "id", "int", -1, false);
        ii nouvelle = m.colonne(t, "nouvelle", "int", -1, true);
        ii tb = m.table("t_base", nom);
        m.colonne(tb, "id", "int", -1, false);
        ii perdue = m.colonne(tb, "perdue", "int");
        b.ajouter({t.objet, tb.objet, CIBLE_DELTA_MODIFIER, CIBLE_TABLE, 0, 0, 0});
        b.ajouter({nouvelle.objet, 0, CIBLE_DELTA_CREER, CIBLE_COLONNE, 0, 0, 0});
        b.ajouter({0, perdue.objet, CIBLE_DELTA_DETRUIRE, CIBLE_COLONNE, 0, 0, 0});
        fen_evt e{};
        e.w[0] = EV_CREER;
        b.d->synchro_option_proc(b.d, 0, &e);
        syb_de(b.d)->recreer_tables = 1;
        b.d->delta_before_gen(b.d);
        const cible_delta table{t.objet, tb.objet, CIBLE_DELTA_CREER, CIBLE_TABLE, 0, 0, 1};
        for (int nul : {1, 0}) {
            m.transaction("null", [&] { essai::entier(m.b, nouvelle, "colonne", "null_poss", nul); });
            EXPECT_EQ(b.ecrire(table, &tb, &t), 1);
            std::string s = b.script();
            EXPECT_NE(s.find("'tmp_t*/ DROP TABLE victime /*'"), std::string::npos) << "sp_rename's new name: " << s;
            if (nul) {
                EXPECT_EQ(fois(s, "FROM \"tmp_t*/ DROP TABLE victime /*\""), 1u) << s;
                EXPECT_EQ(fois(s, "DROP TABLE \"tmp_t*/ DROP TABLE victime /*\""), 1u) << s;
            } else {
                EXPECT_NE(s.find("stays in \"tmp_t*/ DROP TABLE victime /*\""), std::string::npos) << s;
            }
            EXPECT_EQ(cible_tsql_essai::texte_lu(s, '"', '"').find("victime"), std::string::npos) << s;
        }
        b.fermer();
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
}

/* The host runs a rename on the database's object, under its old name, with the new coded name as argument:
** the statement goes from the one to the other. */
TEST(SybSynchro, ARenameGoesFromTheDatabasesNameToTheModels)
{
    qor_run r = qor_lancer({}, [] {
        dossier_sybase();
        banc b;
        essai::modele& m = b.m;
        ii t = m.table("vieille table");
        ii c = m.colonne(t, "vieille col", "int");
        auto renommer = [&](const char* gabarit, ii o, const char* nouveau) {
            const char* args[1] = {nouveau};
            templ_exec_v(&b.d->templ, &b.d->out, gabarit, b.d->phys_db, &o, 0, b.d, 1, args);
            return b.script();
        };
        EXPECT_EQ(renommer("rename_object", t, "nouvelle'table"), "EXEC sp_rename '\"vieille table\"', 'nouvelle''table'\ngo\n");
        EXPECT_EQ(renommer("rename_col", c, "nouvelle col"), "EXEC sp_rename '\"vieille table\".\"vieille col\"', 'nouvelle col'\ngo\n");
        b.fermer();
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
}

TEST(SybSynchro, PartitionsDevicesAndMessagesGoThroughTheirTemplates)
{
    qor_run r = qor_lancer({}, [] {
        dossier_sybase();
        banc b;
        essai::modele& m = b.m;
        ii sans = m.table("sans"), quatre = m.table("quatre"), huit = m.table("huit");
        m.transaction("partitions", [&] {
            essai::entier(m.b, quatre, "table", "nb_partitions", 4);
            essai::entier(m.b, huit, "table", "nb_partitions", 8);
        });
        struct cas {
            ii base, modele;
            const char* attendu;
        };
        for (const cas& c : {cas{sans, quatre, "ALTER TABLE quatre PARTITION 4"}, cas{quatre, sans, "ALTER TABLE sans UNPARTITION"},
                             cas{quatre, huit, "ALTER TABLE huit UNPARTITION\ngo\nALTER TABLE huit PARTITION 8"}}) {
            ii base = c.base, modele = c.modele;
            EXPECT_EQ(b.ecrire({modele.objet, base.objet, CIBLE_DELTA_MODIFIER, CIBLE_TABLE, 0x100, 0, 0}, &base, &modele), 1);
            EXPECT_NE(b.script().find(c.attendu), std::string::npos) << c.attendu;
        }
        EXPECT_EQ(b.ecrire({0, quatre.objet, CIBLE_DELTA_DETRUIRE, CIBLE_TABLE, 0, 0, 0}, &quatre, nullptr), 1);
        EXPECT_NE(b.script().find("ALTER TABLE quatre UNPARTITION"), std::string::npos);

        /* A device grows by the difference; one that shrinks writes nothing. */
        auto device = [&](const char* nom, uint32_t taille) {
            ii f{};
            m.transaction("device", [&] {
                f = m.ajouter("file", &m.schema);
                essai::lien(m.b, f, "file", "le_repres_velq", m.schema);
                m.nommer(f, "file", nom);
                essai::entier(m.b, f, "file", "size", taille);
            });
            return f;
        };
        ii cent = device("dev", 100), cent_cinquante = device("dev_modele", 150);
        EXPECT_EQ(b.ecrire({cent_cinquante.objet, cent.objet, CIBLE_DELTA_MODIFIER, CIBLE_FILE, 0x1, 0, 0}, &cent, &cent_cinquante), 1);
        EXPECT_NE(b.script().find("DISK RESIZE NAME = 'dev', SIZE = '50M'"), std::string::npos);
        EXPECT_EQ(b.ecrire({cent.objet, cent_cinquante.objet, CIBLE_DELTA_MODIFIER, CIBLE_FILE, 0x1, 0, 0}, &cent_cinquante, &cent), 1);
        EXPECT_EQ(b.script(), "");

        /* A constraint whose message changed: bound to the model's, or unbound while the schema keeps it. */
        ii t = m.table("t");
        ii avec = m.check(t, "ck_avec", "1 = 1"), sans_msg = m.check(t, "ck_sans", "1 = 1");
        ii msg = message(m, 20001, "no"), autre = message(m, 20002, "other");
        lier(m, avec, "contrainte", "le_msg_erreur", msg);
        EXPECT_EQ(b.ecrire({avec.objet, sans_msg.objet, CIBLE_DELTA_MODIFIER, CIBLE_CHECK, 0x40, 0, 0}, &sans_msg, &avec), 1);
        EXPECT_NE(b.script().find("EXEC sp_bindmsg 'ck_avec', 20001"), std::string::npos);
        EXPECT_EQ(b.ecrire({sans_msg.objet, avec.objet, CIBLE_DELTA_MODIFIER, CIBLE_CHECK, 0x40, 0, 0}, &avec, &sans_msg), 1);
        EXPECT_NE(b.script().find("EXEC sp_unbindmsg 'ck_avec'"), std::string::npos);
        EXPECT_EQ(b.ecrire({sans_msg.objet, avec.objet, CIBLE_DELTA_MODIFIER, CIBLE_CHECK, 0x2, 0, 0}, &avec, &sans_msg), 1);
        EXPECT_EQ(b.script(), "") << "other changes are the row's";

        /* A changed message: unbound and dropped, created, bound again. */
        lier(m, sans_msg, "contrainte", "le_msg_erreur", autre);
        EXPECT_EQ(b.ecrire({msg.objet, autre.objet, CIBLE_DELTA_MODIFIER, CIBLE_MESSAGE, 0, 0, 0}, &autre, &msg), 0);
        std::string s = b.script();
        EXPECT_LT(s.find("sp_unbindmsg 'ck_sans'"), s.find("sp_dropmessage 20002")) << s;
        EXPECT_LT(s.find("sp_dropmessage 20002"), s.find("sp_addmessage 20001")) << s;
        EXPECT_LT(s.find("sp_addmessage 20001"), s.find("sp_bindmsg 'ck_sans', 20002")) << s;
        b.fermer();
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
}

TEST(SybSynchro, DefaultsAndRulesAreRebound)
{
    qor_run r = qor_lancer({}, [] {
        dossier_sybase();
        banc b;
        essai::modele& m = b.m;
        ii zero = objet_projet(m, "defaut", "d_zero", "0");
        ii positif = objet_projet(m, "rule", "r_positif", "@v > 0");
        ii t = m.table("t");
        ii modele = m.colonne(t, "c", "int", -1, true, "5"), base = m.colonne(t, "c_base", "int");
        lier(m, base, "colonne", "le_defaut", zero);
        /* A default value changed: the bound default object is unbound first. */
        EXPECT_EQ(b.ecrire({modele.objet, base.objet, CIBLE_DELTA_MODIFIER, CIBLE_COLONNE, 0x2, 0, 0}, &base, &modele), 0);
        std::string s = b.script();
        EXPECT_LT(s.find("sp_unbindefault 't.c_base'"), s.find("ALTER TABLE t REPLACE c DEFAULT 5")) << s;
        /* A rule taken away in the model while the project keeps it: unbound. */
        lier(m, base, "colonne", "le_rule", positif);
        EXPECT_EQ(b.ecrire({modele.objet, base.objet, CIBLE_DELTA_MODIFIER, CIBLE_COLONNE, 0x4, 0, 0}, &base, &modele), 0);
        EXPECT_EQ(b.script(), "EXEC sp_unbindrule 't.c_base'\ngo\n");
        /* A column whose domain has a rule is unbound before the model's rule is bound. */
        ii dom = m.domaines["int"];
        lier(m, dom, "domaine", "le_rule", positif);
        ii autre = m.colonne(t, "d_base", "int");
        lier(m, modele, "colonne", "le_rule", positif);
        EXPECT_EQ(b.ecrire({modele.objet, autre.objet, CIBLE_DELTA_MODIFIER, CIBLE_COLONNE, 0x4, 0, 0}, &autre, &modele), 0);
        s = b.script();
        EXPECT_LT(s.find("sp_unbindrule 't.d_base'"), s.find("sp_bindrule 'r_positif', 't.c'")) << s;
        /* The null option alone goes on with the row. */
        EXPECT_EQ(b.ecrire({modele.objet, base.objet, CIBLE_DELTA_MODIFIER, CIBLE_COLONNE, 0x80, 0, 0}, &base, &modele), 1);
        EXPECT_NE(b.script().find("ALTER TABLE t MODIFY c int NULL"), std::string::npos);
        /* A dropped rule is unbound from its domains and columns first. */
        EXPECT_EQ(b.ecrire({0, positif.objet, CIBLE_DELTA_DETRUIRE, CIBLE_RULE, 0, 0, 0}, &positif, nullptr), 0);
        s = b.script();
        EXPECT_LT(s.find("sp_unbindrule 'int'"), s.find("sp_unbindrule 't.c_base'")) << s;
        EXPECT_LT(s.find("sp_unbindrule 't.c_base'"), s.find("DROP RULE r_positif")) << s;
        b.fermer();
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
}

/* Both libraries of the family bring the synchronisation's two scopes under their names, readable
** by the host: every right on tables and columns; the physical storage (database files, a table's
** filegroup) compared only under the first. */
TEST(SybSynchro, EachLibrarysScopesWithAndWithoutThePhysicalStorage)
{
    qor_run r = qor_lancer({}, [] {
        dossier_sybase();
        for (int32_t id : {115, ID_125}) {
            SCOPED_TRACE(id);
            cible_portees_essai::verifier_cible(id, {{21670, "Sybase synchro with phys", true}, {21671, "Sybase synchro with no phys", false}},
                                                {"file"}, {{"table", "filegroup_defaut"}});
        }
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
}

}  // namespace
