/*
** The Sybase library's scripts on a small model, compared line by line with
** the reviewed files tests/fixtures/cibles/syb/creer.sql and detruire.sql:
** a partitioned table, a user data type, a rule and defaults bound to
** columns and to a domain (a column of that domain unbound first), a user
** message bound to a check constraint, keys, a foreign key, an index and a
** view.  The descriptor's vocabulary, tables, conditions and forward
** options are checked on their own.  With QOR_GOLDEN_ECRIRE set the files
** are written instead of compared, for a reviewer to read the difference.
*/
#include "../../modeller/shell/qor_test.h"
#include "tests/targets/syb/syb_essai.h"

#include "modeller/targethost/cible_hote.h"
#include "platform/base/gui/gui_types.h"

#include <cstdio>
#include <dlfcn.h>
#include <string>
#include <strings.h>

namespace {

using namespace syb_essai;

void construire(essai::modele& m)
{
    ii code_t{};
    m.transaction("user type", [&] {
        code_t = m.ajouter("domaine", &m.projet);
        essai::lien(m.b, code_t, "domaine", "le_projet", m.projet);
        essai::lien(m.b, code_t, "domaine", "le_sgbd", m.sgbd);
        ii tb{};
        for (const ii& x : voisins(m.b, m.sgbd, "sgbd", "les_type_base"))
            if (essai::lire(m.b, x, "type_base", "nom") == "varchar") tb = x;
        essai::lien(m.b, code_t, "domaine", "le_type_base", tb);
        m.nommer(code_t, "domaine", "code_t");
        essai::entier(m.b, code_t, "domaine", "longueur", 12);
        essai::texte(m.b, code_t, "domaine", "s_user_type", "1");
        essai::entier(m.b, code_t, "domaine", "s_null_poss", 0);
    });
    m.domaines["code_t"] = code_t;
    ii positif = objet_projet(m, "rule", "r_positif", "@v >= 0");
    ii zero = objet_projet(m, "defaut", "d_zero", "0");
    ii vide = objet_projet(m, "defaut", "d_vide", "''");
    lier(m, code_t, "domaine", "le_defaut", vide);

    ii article = m.table("article");
    ii code = m.colonne(article, "code", "code_t", -1, false);
    m.colonne(article, "libelle", "varchar", 40, true);
    ii stock = m.colonne(article, "stock", "int", -1, true);
    ii pk = m.cle(article, "pk_article", 0, 0, {code});
    m.index(pk, "pk_article", true, 1);
    lier(m, stock, "colonne", "le_defaut", zero);
    lier(m, stock, "colonne", "le_rule", positif);

    ii mouvement = m.table("mouvement");
    m.transaction("partitions", [&] { essai::entier(m.b, mouvement, "table", "nb_partitions", 4); });
    ii numero = m.colonne(mouvement, "numero", "int", -1, false);
    ii ref = m.colonne(mouvement, "code", "code_t", -1, false);
    m.colonne(mouvement, "quantite", "int", -1, false, "1");
    /* A column of a domain with a default, bound to a default of its own. */
    lier(m, ref, "colonne", "le_defaut", zero);
    m.cle(mouvement, "pk_mouvement", 0, 0, {numero});
    ii fk = m.fk(mouvement, article, pk, "fk_article", {ref});
    m.index(fk, "ix_code");
    ii ck = m.check(mouvement, "ck_quantite", "quantite <> 0");
    ii msg = message(m, 20001, "Quantity must not be zero");
    lier(m, ck, "contrainte", "le_msg_erreur", msg);

    ii vue = m.table("v_article");
    m.transaction("view", [&] {
        essai::entier(m.b, vue, "table", "est_vue", 1);
        essai::texte(m.b, vue, "table", "regle_select", "AS SELECT code, libelle FROM article");
    });
}

TEST(SybDdl, TheCreateAndDropPassesBindWhatTheyCreate)
{
    qor_run r = qor_lancer({}, [] {
        dossier_sybase();
        essai::modele m = essai::modele_creer(ID_125);
        construire(m);
        std::string creer = essai::sans_entete(essai::script_ddl(m.b, m.schema, [](cible_descripteur* d) {
            d->options &= ~(CIBLE_OPT_ENTETES | CIBLE_OPT_COMMENTAIRES | CIBLE_OPT_DETRUIRE);
            d->options |= CIBLE_OPT_CREER | CIBLE_OPT_DEFAUTS;
        }));
        essai::comparer_fixture(creer, "cibles/syb/creer.sql");
        std::string detruire = essai::sans_entete(essai::script_ddl(m.b, m.schema, [](cible_descripteur* d) {
            d->options &= ~(CIBLE_OPT_ENTETES | CIBLE_OPT_COMMENTAIRES | CIBLE_OPT_CREER);
            d->options |= CIBLE_OPT_DETRUIRE;
        }));
        essai::comparer_fixture(detruire, "cibles/syb/detruire.sql");
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
}

TEST(SybDdl, TheDescriptorCarriesTheVocabularyTablesAndOptions)
{
    qor_run r = qor_lancer({}, [] {
        dossier_sybase();
        essai::modele m = essai::modele_creer(ID_125);
        ii t = m.table("t");
        ii col = m.colonne(t, "c", "int");
        cible_descripteur* d = cible_pilote_ouvrir(m.b, &m.schema, 1);
        ASSERT_NE(d, nullptr);
        auto reserve = [&](const char* mot) {
            for (int32_t i = 0; i < d->nb_reserved_words; ++i)
                if (strcasecmp(d->reserved_words[i], mot) == 0) return true;
            return false;
        };
        EXPECT_TRUE(reserve("CLUSTERED"));
        EXPECT_FALSE(reserve("article"));
        EXPECT_EQ(d->nb_data_types, 27);
        EXPECT_EQ(d->nb_sql_functions, 27);
        EXPECT_EQ(d->max_name_len, 30);
        EXPECT_EQ(d->gen_steps[0].genre, CIBLE_FILE);
        EXPECT_EQ(d->nb_gen_steps, 12);
        EXPECT_STREQ(d->rev.fin_item, "_vq_e_o_t_,");
        EXPECT_EQ(d->rev.genres, 0xEEF2D6u);
        EXPECT_EQ(d->rename_object, nullptr);
        /* Rows 0, 3 and 10 are empty; devices, checks and partitions have the library's callbacks. */
        for (int32_t k : {CIBLE_USER, CIBLE_STOGROUP, CIBLE_INDEX_2}) {
            EXPECT_EQ(d->delta_table[k].creer, nullptr) << k;
            EXPECT_EQ(d->delta_table[k].rappel, nullptr) << k;
        }
        EXPECT_STREQ(d->delta_table[CIBLE_CHECK].creer, "add_ck_cons");
        for (int32_t k : {CIBLE_FILE, CIBLE_DOMAINE, CIBLE_TABLE, CIBLE_COLONNE, CIBLE_CHECK, CIBLE_RULE, CIBLE_DEFAUT, CIBLE_MESSAGE})
            EXPECT_NE(d->delta_table[k].rappel, nullptr) << k;
        /* The conditions: "v_115" from 11.5 on, "syb_synchro" the library's word. */
        std::vector<std::string> noms;
        for (const char* const* c = d->conditions; *c; ++c) noms.push_back(*c);
        EXPECT_EQ(noms.size(), 12u);
        EXPECT_EQ(noms[9], "temp_table");
        EXPECT_EQ(noms[10], "v_115");
        for (auto [id, attendu] : {std::pair{45, 0}, {53, 1}, {93, 1}}) {
            d->dbms_id = id;
            EXPECT_EQ(d->get_cond(10, m.b, &col, d), attendu) << id;
        }
        EXPECT_EQ(d->get_cond(11, m.b, &col, d), 0);
        syb_de(d)->synchro = 1;
        EXPECT_EQ(d->get_cond(11, m.b, &col, d), 1);
        for (const cible_fonction* f = d->functions; f->nom; ++f) EXPECT_STRNE(f->nom, "syb_get_comment");
        /* Without windows the options page sets its defaults: the three bind statements, nothing else. */
        syb_de(d)->sql_options = 0x18;
        d->options2 &= ~CIBLE_OPT2_SANS_INDEX_CLE;
        fen_evt e{};
        e.w[0] = EV_CREER;
        d->forward_option_proc(d, 0, &e);
        EXPECT_EQ(syb_de(d)->sql_options, uint32_t(SYB_BIND_RULE | SYB_BIND_DEFAULT | SYB_BIND_MESSAGE));
        EXPECT_TRUE(d->options2 & CIBLE_OPT2_SANS_INDEX_CLE);
        fermer(d);
        /* The interface version decides whether there is a descriptor at all. */
        void* lib = dlopen("app/target_s/qor_syb.so", RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(lib, nullptr) << dlerror();
        auto allouer = reinterpret_cast<target_alloc_vars_fn>(dlsym(lib, "target_alloc_vars"));
        ASSERT_NE(allouer, nullptr);
        char message_[CIBLE_TAILLE_MESSAGE] = {};
        void* poignee = nullptr;
        for (int32_t version : {1, 3}) EXPECT_EQ(allouer(qor_ctx(), &poignee, nullptr, nullptr, 73, version, message_), nullptr);
        dlclose(lib);
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
}

/* Rules bind as SQL Server's do: a temporary column left out stops the rule's later binds on that
** link.  Defaults too, but every column of the schema whose user data type has a default is
** unbound from it first, in both passes. */
TEST(SybDdl, BindsStopAtATemporaryColumnAndATypesDefaultIsUnboundFromEveryColumn)
{
    qor_run r = qor_lancer({}, [] {
        dossier_sybase();
        essai::modele m = essai::modele_creer(ID_125);
        construire(m);
        ii t = m.table("t");
        ii a = m.colonne(t, "a", "code_t", -1, false), b = m.colonne(t, "b", "code_t", -1, true);
        m.transaction("temporary", [&] { essai::entier(m.b, a, "colonne", "est_temporaire", 1); });
        ii regle = objet_projet(m, "rule", "r_t", "@v <> ''");
        ii defaut = objet_projet(m, "defaut", "d_t", "'x'");
        for (const ii& c : {a, b}) {
            lier(m, c, "colonne", "le_rule", regle);
            lier(m, c, "colonne", "le_defaut", defaut);
        }
        cible_descripteur* d = cible_pilote_ouvrir(m.b, &m.schema, 1);
        ASSERT_NE(d, nullptr);
        d->options &= ~(CIBLE_OPT_ENTETES | CIBLE_OPT_COMMENTAIRES);
        d->gen_flags |= cible_bit(CIBLE_RULE) | cible_bit(CIBLE_DEFAUT);
        syb_de(d)->sql_options |= SYB_BIND_RULE | SYB_BIND_DEFAULT;
        auto script = [&](int32_t genre, int32_t creer) {
            for (int32_t i = 0; i < d->nb_gen_steps; ++i)
                if (d->gen_steps[i].genre == genre) {
                    es_ouvrir2(qor_ctx(), nullptr, &d->out, ES_FICHIER, 0, "gen.sql", nullptr);
                    d->gen_steps[i].generateur(d, creer);
                    es_fermer2(qor_ctx(), &d->out);
                }
            return essai::lire_fichier("gen.sql");
        };
        auto contient = [](const std::string& s, const std::string& t) { return s.find(t) != std::string::npos; };
        std::string s = script(CIBLE_RULE, 1);
        EXPECT_FALSE(contient(s, "'r_t', 't.a'")) << s;
        EXPECT_FALSE(contient(s, "'r_t', 't.b'")) << "after the temporary column, nothing: " << s;
        s = script(CIBLE_RULE, 0);
        EXPECT_TRUE(contient(s, "sp_unbindrule 't.a'")) << s;
        EXPECT_TRUE(contient(s, "sp_unbindrule 't.b'")) << s;
        s = script(CIBLE_DEFAUT, 1);
        EXPECT_TRUE(contient(s, "sp_unbindefault 't.a'")) << s;
        EXPECT_TRUE(contient(s, "sp_unbindefault 't.b'")) << s;
        EXPECT_FALSE(contient(s, "'d_t', 't.")) << s;
        d->options |= CIBLE_OPT_COLONNES_TEMP;
        s = script(CIBLE_RULE, 1);
        EXPECT_TRUE(contient(s, "sp_bindrule 'r_t', 't.a'")) << s;
        EXPECT_TRUE(contient(s, "sp_bindrule 'r_t', 't.b'")) << s;

        /* A message's comment header keeps 50 characters of a kind's word. */
        d->options |= CIBLE_OPT_ENTETES;
        d->gen_flags |= cible_bit(CIBLE_MESSAGE);
        d->rename_object = [](cible_descripteur*, char* sortie, size_t taille, int32_t) -> int32_t {
            std::snprintf(sortie, taille, "%s", (std::string(50, 'M') + "XYZ").c_str());
            return 1;
        };
        s = script(CIBLE_MESSAGE, 1);
        d->rename_object = nullptr;
        EXPECT_TRUE(contient(s, std::string(50, 'M'))) << s;
        EXPECT_FALSE(contient(s, "MX")) << s;
        fermer(d);
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
}

}  // namespace
