/*
** The Teradata library's script on a small model, compared line by line
** with the reviewed file tests/fixtures/cibles/ter/creer.sql: a table
** whose name is a reserved word, domains whose ranges become checks named
** "VQ" and four letters, a key a unique index already covers (its
** constraint is left to the index), a foreign key, an index and a view.
** The descriptor's vocabulary and conditions, and the template functions
** on their edge cases, are checked on their own.  With QOR_GOLDEN_ECRIRE
** set the file is written instead of compared, for a reviewer to read the
** difference.
*/
#include "../../modeller/shell/qor_test.h"
#include "tests/targets/ter/ter_essai.h"

#include "modeller/targethost/cible_hote.h"
#include "modeller/targethost/ddl_int.h"
#include "platform/base/es.h"

#include <dlfcn.h>
#include <strings.h>

namespace {

using namespace ter_essai;

struct modele_ter {
    essai::modele m;
    ii client{}, commande{}, id_commande{}, pk_commande{}, fk{}, vue{};
};

/* A script after its header block, which carries the day: the dialect's line comments end it with an empty line. */
std::string sans_entete(const std::string& script)
{
    size_t fin = script.find("\n\n");
    return fin == std::string::npos ? script : script.substr(fin + 2);
}

modele_ter construire()
{
    modele_ter s;
    essai::modele& m = s.m;
    m = essai::modele_creer(ID_13);
    domaine(m, "QTE_DOM", "INTEGER", "1", "999");
    domaine(m, "NOTE_DOM", "SMALLINT", "0");
    s.client = m.table("CLIENT");
    ii cid = m.colonne(s.client, "ID", "INTEGER", -1, false);
    m.colonne(s.client, "NOM", "VARCHAR", 40, false);
    m.colonne(s.client, "CREE", "DATE", -1, true, "CURRENT DATE");
    ii pk_client = m.cle(s.client, "PK_CLIENT", 0, 0, {cid});
    s.commande = m.table("ORDER");
    s.id_commande = m.colonne(s.commande, "ID", "INTEGER", -1, false);
    ii ref = m.colonne(s.commande, "CLIENT_ID", "INTEGER", -1, false);
    m.colonne(s.commande, "QTE", "QTE_DOM", -1, false);
    m.colonne(s.commande, "NOTE", "NOTE_DOM", -1, true);
    m.colonne(s.commande, "PRIX", "DECIMAL", 10, true);
    s.pk_commande = m.cle(s.commande, "PK_ORDER", 0, 0, {s.id_commande});
    ii ux = m.cle(s.commande, "UX", 3, 1, {s.id_commande});
    m.index(ux, "UX_ORDER", true);
    s.fk = m.fk(s.commande, s.client, pk_client, "FK_CLIENT", {ref});
    m.index(s.fk, "IX_CLIENT");
    m.check(s.commande, "CK_PRIX", "PRIX >= 0");
    s.vue = m.table("V_CLIENT");
    m.transaction("view", [&] {
        essai::entier(m.b, s.vue, "table", "est_vue", 1);
        essai::texte(m.b, s.vue, "table", "regle_select", "AS SELECT ID, NOM FROM CLIENT");
    });
    return s;
}

TEST(TerDdl, TheCreatePassWritesDomainChecksKeysIndexesAndViews)
{
    qor_run r = qor_lancer({}, [] {
        dossier_teradata();
        modele_ter s = construire();
        std::string script = sans_entete(essai::script_ddl(s.m.b, s.m.schema, [](cible_descripteur* d) {
            d->options &= ~(CIBLE_OPT_ENTETES | CIBLE_OPT_COMMENTAIRES | CIBLE_OPT_DETRUIRE);
            d->options |= CIBLE_OPT_CREER | CIBLE_OPT_DEFAUTS;
        }));
        essai::comparer_fixture(script, "cibles/ter/creer.sql");
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
}

TEST(TerDdl, TheDescriptorCarriesTheVocabularyAndTheConditions)
{
    qor_run r = qor_lancer({}, [] {
        dossier_teradata();
        modele_ter s = construire();
        essai::modele& m = s.m;
        /* Every version's target system installs its data types, the reverse's names among them. */
        for (int32_t id : {74, 76, 77, 78}) {
            SCOPED_TRACE(id);
            essai::modele v = essai::modele_creer(id);
            EXPECT_EQ(v.domaines.size(), 63u);
            EXPECT_EQ(v.domaines.count("CHAR-UNICODE-COMPRESS"), 1u);
        }
        cible_descripteur* d = cible_pilote_ouvrir(m.b, &m.schema, 1);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->nb_reserved_words, 535);
        EXPECT_EQ(d->nb_data_types, 63);
        EXPECT_EQ(d->nb_sql_functions, 5);
        auto reserve = [&](const char* mot) {
            for (int32_t i = 0; i < d->nb_reserved_words; ++i)
                if (strcasecmp(d->reserved_words[i], mot) == 0) return true;
            return false;
        };
        EXPECT_TRUE(reserve("fusion")) << "the multiset-union aggregate between FUNCTION and GE";
        EXPECT_TRUE(reserve("SEL"));
        EXPECT_FALSE(reserve("CLIENT"));
        EXPECT_EQ(d->max_name_len, 64);
        EXPECT_EQ(d->max_owner_len, 32);
        EXPECT_STREQ(d->line_comment, "--");
        EXPECT_EQ(ter_de(d)->check_counter, -1);
        EXPECT_EQ(d->rev.genres, cible_bit(7) | cible_bit(9) | cible_bit(12) | cible_bit(13) | cible_bit(14) | cible_bit(15) | cible_bit(19));
        EXPECT_STREQ(d->delta_table[CIBLE_TABLE].renommer, "rename_table");
        EXPECT_EQ(d->delta_table[CIBLE_INDEX_2].rappel, d->delta_table[CIBLE_INDEX].rappel);
        EXPECT_EQ(d->delta_table[CIBLE_PROCEDURE].creer, nullptr);
        /* ter_ol is false only for the Informix id; numbers past the table are false. */
        ii col = voisins(m.b, s.client, "table", "les_colonne")[0];
        for (int32_t id : {74, 76, 77, 78, 79}) {
            d->dbms_id = id;
            EXPECT_EQ(d->get_cond(12, m.b, &col, d), 1) << id;
        }
        d->dbms_id = 32;
        EXPECT_EQ(d->get_cond(12, m.b, &col, d), 0);
        for (int32_t n : {13, 14, 100, -1}) EXPECT_EQ(d->get_cond(n, m.b, &col, d), 0) << n;
        d->appl_lang = 17742;
        EXPECT_EQ(d->get_cond(11, m.b, &col, d), 1);
        d->gen_flags = cible_bit(CIBLE_TABLE);
        EXPECT_EQ(d->get_cond(0, m.b, &col, d), 1);
        EXPECT_EQ(d->get_cond(1, m.b, &col, d), 0);
        fermer(d);
        /* The interface version decides whether there is a descriptor at all. */
        void* lib = dlopen("app/target_s/qor_ter.so", RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(lib, nullptr) << dlerror();
        auto allouer = reinterpret_cast<target_alloc_vars_fn>(dlsym(lib, "target_alloc_vars"));
        ASSERT_NE(allouer, nullptr);
        char message[CIBLE_TAILLE_MESSAGE] = {};
        void* poignee = nullptr;
        for (int32_t version : {1, 3}) EXPECT_EQ(allouer(qor_ctx(), &poignee, nullptr, nullptr, 79, version, message), nullptr) << version;
        dlclose(lib);
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
}

/* A domain's range on a column whose name must be delimited, and a domain whose coded name holds
** a blank and a quote: the column in the range and the generated check name are delimited as the
** column itself is, so each stays one name of the statement. */
TEST(TerDdl, TheRangeCheckOfAColumnDelimitsTheColumnAndTheGeneratedName)
{
    qor_run r = qor_lancer({}, [] {
        dossier_teradata();
        essai::modele m = essai::modele_creer(ID_13);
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
                              "    \"LA QTE\" INTEGER NOT NULL CONSTRAINT \"VQAAAAQTE DOM\" CHECK (\"LA QTE\" BETWEEN 1 AND 9),\n"
                              "    NOTE SMALLINT CONSTRAINT \"VQAAABD'NOTE\" CHECK (NOTE >= 0)\n);\n"),
                  std::string::npos)
            << script;
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
}

}  // namespace
