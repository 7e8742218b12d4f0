/*
** The Informix library's scripts on a small model, compared line by line
** with the reviewed files tests/fixtures/cibles/inf/creer.sql and
** detruire.sql (the drop pass, in lower-case keywords): a table whose
** name is a reserved word, domains whose ranges become checks named "VQ"
** and four letters (the name after the check, as Informix writes it), a
** SERIAL key, a DATETIME column with a qualified domain, a foreign key that
** cascades, a clustered index, a view, an update trigger, a function and a
** database.  The descriptor's vocabulary, conditions and name lengths are
** checked on their own.  With QOR_GOLDEN_ECRIRE set the files are written
** instead of compared, for a reviewer to read the difference.
*/
#include "../../modeller/shell/qor_test.h"
#include "tests/targets/inf/inf_essai.h"

#include "modeller/targethost/cible_hote.h"
#include "modeller/targethost/ddl_int.h"
#include "platform/base/es.h"
#include "platform/base/mm.h"

#include <dlfcn.h>
#include <strings.h>

namespace {

using namespace inf_essai;

struct modele_inf {
    essai::modele m;
    ii client{}, commande{}, vue{}, proc{};
};

/* A script after its header block, which carries the day: the dialect's line comments end it with an empty line. */
std::string sans_entete(const std::string& script)
{
    size_t fin = script.find("\n\n");
    return fin == std::string::npos ? script : script.substr(fin + 2);
}

modele_inf construire()
{
    modele_inf s;
    essai::modele& m = s.m;
    m = essai::modele_creer(ID_92);
    domaine(m, "QTE_DOM", "INTEGER", "1", "999");
    domaine(m, "NOTE_DOM", "SMALLINT", "0");
    domaine(m, "DATETIME YEAR TO DAY", "DATETIME");
    s.client = m.table("CLIENT");
    ii cid = m.colonne(s.client, "ID", "SERIAL", -1, false);
    m.colonne(s.client, "NOM", "VARCHAR", 40, false);
    m.colonne(s.client, "CREE", "DATETIME YEAR TO DAY", -1, true, "CURRENT");
    ii pk_client = m.cle(s.client, "PK_CLIENT", 0, 0, {cid});
    s.commande = m.table("ORDER");
    ii id = m.colonne(s.commande, "ID", "INTEGER", -1, false);
    ii ref = m.colonne(s.commande, "CLIENT_ID", "SERIAL", -1, false);
    m.transaction("foreign-key column", [&] { essai::entier(m.b, ref, "colonne", "categorie", 1); });
    m.colonne(s.commande, "QTE", "QTE_DOM", -1, false);
    m.colonne(s.commande, "NOTE", "NOTE_DOM", -1, true);
    m.colonne(s.commande, "PRIX", "DECIMAL", 10, true, "0");
    m.cle(s.commande, "PK_ORDER", 0, 0, {id});
    ii fk = m.fk(s.commande, s.client, pk_client, "FK_CLIENT", {ref}, 1, "CASCADE");
    m.index(fk, "IX_CLIENT", false, 1);
    m.check(s.commande, "CK_PRIX", "PRIX >= 0");
    s.vue = m.table("V_CLIENT");
    m.transaction("view", [&] {
        essai::entier(m.b, s.vue, "table", "est_vue", 1);
        essai::texte(m.b, s.vue, "table", "regle_select", "(ID, NOM) AS SELECT ID, NOM FROM CLIENT");
    });
    m.transaction("trigger", [&] {
        ii tr = m.ajouter("action", &m.schema);
        essai::lien(m.b, tr, "action", "le_repres_velq", m.schema);
        essai::lien(m.b, tr, "action", "le_table", s.commande);
        m.nommer(tr, "action", "TR_PRIX");
        essai::texte(m.b, tr, "action", "definition", "REFERENCING NEW AS N\nFOR EACH ROW (INSERT INTO JOURNAL VALUES (N.PRIX))");
        for (const ii& c : voisins(m.b, m.schema, "repres_velq", "les_categ_action"))
            if (essai::lire(m.b, c, "categ_action", "categorie") == "1") essai::lien(m.b, tr, "action", "le_categ_action", c);
        for (const char* nom : {"PRIX", "QTE"})
            for (const ii& c : voisins(m.b, s.commande, "table", "les_colonne"))
                if (essai::lire(m.b, c, "colonne", "nom") == nom) {
                    ii ac = m.ajouter("action_col", &m.schema);
                    essai::lien(m.b, ac, "action_col", "le_repres_velq", m.schema);
                    essai::lien(m.b, ac, "action_col", "le_action", tr);
                    essai::lien(m.b, ac, "action_col", "le_colonne", c);
                }
    });
    m.transaction("function", [&] {
        s.proc = m.ajouter("procedure", &m.schema);
        essai::lien(m.b, s.proc, "procedure", "le_repres_velq", m.schema);
        m.nommer(s.proc, "procedure", "total.12", "total.12");
        essai::entier(m.b, s.proc, "procedure", "est_fonction", 1);
        essai::texte(m.b, s.proc, "procedure", "definition", "() RETURNING INT;\n  RETURN 1;\nEND FUNCTION");
    });
    return s;
}

TEST(InfDdl, TheCreatePassWritesDomainChecksKeysIndexesViewsAndFunctions)
{
    qor_run r = qor_lancer({}, [] {
        dossier_informix();
        modele_inf s = construire();
        std::string script = sans_entete(essai::script_ddl(s.m.b, s.m.schema, [](cible_descripteur* d) {
            d->options &= ~(CIBLE_OPT_ENTETES | CIBLE_OPT_COMMENTAIRES | CIBLE_OPT_DETRUIRE);
            d->options |= CIBLE_OPT_CREER | CIBLE_OPT_DEFAUTS;
            d->gen_flags |= cible_bit(CIBLE_PROCEDURE) | cible_bit(CIBLE_TRIGGER);
        }));
        essai::comparer_fixture(script, "cibles/inf/creer.sql");
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
}

TEST(InfDdl, TheDropPassWritesLowerCaseKeywords)
{
    qor_run r = qor_lancer({}, [] {
        dossier_informix();
        modele_inf s = construire();
        essai::modele& m = s.m;
        m.transaction("database", [&] {
            ii base = m.ajouter("database", &m.schema);
            essai::lien(m.b, base, "database", "le_repres_velq", m.schema);
            m.nommer(base, "database", "VENTES");
            essai::entier(m.b, base, "database", "ol_log", 1);
        });
        std::string script = sans_entete(essai::script_ddl(m.b, m.schema, [](cible_descripteur* d) {
            d->options &= ~(CIBLE_OPT_ENTETES | CIBLE_OPT_COMMENTAIRES | CIBLE_OPT_CREER);
            d->options |= CIBLE_OPT_DETRUIRE | CIBLE_OPT_MINUSCULES;
            d->gen_flags |= cible_bit(CIBLE_DATABASE) | cible_bit(CIBLE_PROCEDURE) | cible_bit(CIBLE_TRIGGER);
        }));
        essai::comparer_fixture(script, "cibles/inf/detruire.sql");
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
}

TEST(InfDdl, TheDescriptorCarriesTheVocabularyTheConditionsAndTheNameLengths)
{
    qor_run r = qor_lancer({}, [] {
        dossier_informix();
        modele_inf s = construire();
        essai::modele& m = s.m;
        cible_descripteur* d = cible_pilote_ouvrir(m.b, &m.schema, 1);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->nb_reserved_words, 95);
        EXPECT_EQ(d->nb_data_types, 17);
        EXPECT_EQ(d->nb_sql_functions, 5);
        auto drapeaux = [&](const char* type) {
            for (int32_t i = 0; i < d->nb_data_types; ++i)
                if (strcasecmp(d->data_types[i].nom, type) == 0) return int64_t(d->data_types[i].flags);
            return int64_t(-1);
        };
        EXPECT_EQ(drapeaux("serial8"), 17);
        EXPECT_EQ(drapeaux("BYTE"), 48);
        EXPECT_EQ(drapeaux("SMALLINT"), -1) << "a type without flags has no row";
        auto reserve = [&](const char* mot) {
            for (int32_t i = 0; i < d->nb_reserved_words; ++i)
                if (strcasecmp(d->reserved_words[i], mot) == 0) return true;
            return false;
        };
        EXPECT_TRUE(reserve("order"));
        EXPECT_FALSE(reserve("CLIENT"));
        EXPECT_EQ(d->max_name_len, 128) << "version 9.2";
        EXPECT_EQ(d->max_owner_len, 32);
        EXPECT_EQ(d->nb_scope_names, 3);
        EXPECT_EQ(inf_de(d)->check_counter, -1);
        EXPECT_EQ(d->rev.genres, cible_bit(1) | cible_bit(4) | cible_bit(7) | cible_bit(9) | cible_bit(12) | cible_bit(13) | cible_bit(14)
                                     | cible_bit(15) | cible_bit(17) | cible_bit(18) | cible_bit(19));
        EXPECT_STREQ(d->delta_table[CIBLE_CLE_UNIQUE].creer, "add_pk_uk_and_index");
        EXPECT_STREQ(d->delta_table[CIBLE_COLONNE].modifier, "modify_col");
        EXPECT_EQ(d->delta_table[CIBLE_INDEX_3].rappel, d->delta_table[CIBLE_INDEX].rappel);
        EXPECT_EQ(d->delta_table[CIBLE_SEQUENCE].creer, nullptr);
        /* inf_ol is false only for SE; numbers past the table are false. */
        ii col = voisins(m.b, s.client, "table", "les_colonne")[0];
        for (int32_t id : {ID_OL, ID_91, ID_92, ID_95}) {
            d->dbms_id = id;
            EXPECT_EQ(d->get_cond(11, m.b, &col, d), 1) << id;
        }
        d->dbms_id = ID_SE;
        EXPECT_EQ(d->get_cond(11, m.b, &col, d), 0);
        for (int32_t n : {12, 100, -1}) EXPECT_EQ(d->get_cond(n, m.b, &col, d), 0) << n;
        d->options |= CIBLE_OPT_MINUSCULES;
        EXPECT_EQ(d->get_cond(9, m.b, &col, d), 1);
        d->appl_lang = 17742;
        EXPECT_EQ(d->get_cond(10, m.b, &col, d), 1);
        void* const* metas = d->meta_attributs;
        fermer(d);
        /* The other versions name in 18 characters; the interface version decides whether there is a descriptor. */
        void* lib = dlopen("app/target_s/qor_inf.so", RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(lib, nullptr) << dlerror();
        auto allouer = reinterpret_cast<target_alloc_vars_fn>(dlsym(lib, "target_alloc_vars"));
        ASSERT_NE(allouer, nullptr);
        char message[CIBLE_TAILLE_MESSAGE] = {};
        void* poignee = nullptr;
        for (int32_t version : {1, 3}) EXPECT_EQ(allouer(qor_ctx(), &poignee, nullptr, nullptr, ID_92, version, message), nullptr) << version;
        for (int32_t id : {ID_SE, ID_OL, ID_91, ID_95}) {
            cible_descripteur* autre = allouer(qor_ctx(), &poignee, nullptr, metas, uint32_t(id), 2, message);
            ASSERT_NE(autre, nullptr);
            EXPECT_EQ(autre->max_name_len, 18) << id;
            EXPECT_EQ(autre->max_owner_len, 8) << id;
            mm_unlock(qor_ctx(), autre->self_handle);
            mm_decr_refc(qor_ctx(), autre->self_handle);
        }
        dlclose(lib);
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
}

/* A domain's range on a column whose name must be delimited, and a domain whose coded name holds
** a blank and a quote: the column in the range and the generated check name are delimited as the
** column itself is, so each stays one name of the statement. */
TEST(InfDdl, TheRangeCheckOfAColumnDelimitsTheColumnAndTheGeneratedName)
{
    qor_run r = qor_lancer({}, [] {
        dossier_informix();
        essai::modele m = essai::modele_creer(ID_92);
        domaine(m, "QTE DOM", "INTEGER", "1", "9");
        domaine(m, "D'NOTE", "SMALLINT", "0");
        ii t = m.table("T");
        m.colonne(t, "LA QTE", "QTE DOM", -1, false);
        m.colonne(t, "NOTE", "D'NOTE");
        std::string script = essai::script_ddl(m.b, m.schema, [](cible_descripteur* d) {
            d->options &= ~(CIBLE_OPT_ENTETES | CIBLE_OPT_COMMENTAIRES | CIBLE_OPT_DETRUIRE);
            d->options |= CIBLE_OPT_CREER;
        });
        EXPECT_NE(script.find("CREATE TABLE T (\n"
                              "    \"LA QTE\" INTEGER NOT NULL CHECK (\"LA QTE\" BETWEEN 1 AND 9) CONSTRAINT \"VQAAAAQTE DOM\",\n"
                              "    NOTE SMALLINT CHECK (NOTE >= 0) CONSTRAINT \"VQAAABD'NOTE\"\n);\n"),
                  std::string::npos)
            << script;
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
}

}  // namespace
