/*
** qor_nosql's descriptor inside a running qor: what the DBMS id changes
** (kind words, the record kinds of a reverse), the keyspace handed over
** whole, the conditions, the connection step's name lengths as PostgreSQL
** and SQLite report them, is_dom_eq_type, the CQL a small model gives, the
** synchronisation's comparison scope, and the forward wizard's options page
** once shown.
*/
#include "../../modeller/shell/qor_test.h"
#include "tests/modeller/targethost/modele_cible.h"
#include "tests/targets/common/cible_portees_essai.h"
#include "tests/targets/nosql/nosql_essai.h"
#include "targets/nosql/nosql_int.h"

#include "modeller/targethost/ddl_int.h"
#include "platform/base/fic.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/gui/gui_script.h"

#include <dlfcn.h>

namespace {

namespace fs = std::filesystem;

std::string mot(cible_descripteur* d, int32_t genre)
{
    char t[64] = {};
    if (!d->rename_object) return "<none>";
    return d->rename_object(d, t, sizeof t, genre) ? t : "<kind word>";
}

TEST(NosqlDescripteur, TheDbmsIdChoosesKindWordsAndReverseKinds)
{
    qor_run r = qor_lancer({}, [&] {
        nosql_essai::dossier_cibles(QOR_BIN_DIR);
        // The expected differences by id. 115 has no renaming function. 116 differs from the other
        // three in its kinds: it lacks the bits 0x6000 of 0x7280 and adds 0x1000000.
        struct cas {
            int32_t id;
            uint32_t genres;
            const char *schema, *index;
        } const CAS[] = {
            {115, 0x7280, "<none>", "<none>"},
            {116, 0x1001280, "keyspace", "index"},
            {119, 0x7280, "keyspace", "index"},
            {128, 0x7280, "schema", "index / constraint"},
        };
        // One catalogue entry serves the four cases: the library stays the same and the id passed
        // to cible_lib_charger makes the difference.
        cible_catalogue_entree e{};
        ASSERT_TRUE(cible_trouver(&e, 128));
        for (const cas& c : CAS) {
            char message[CIBLE_TAILLE_MESSAGE] = {};
            cible_descripteur* d = cible_lib_charger(nullptr, cible_lib_fichier(e).c_str(), &e, c.id, message);
            ASSERT_NE(d, nullptr);
            EXPECT_EQ(d->dbms_id, c.id);
            EXPECT_EQ(d->rev.genres, c.genres) << c.id;
            // The kinds offered must equal the kinds set, so a change to one of the two masks has
            // to be made in the other as well.
            EXPECT_EQ(d->rev.genres_offerts, c.genres) << c.id;
            EXPECT_EQ(mot(d, CIBLE_SCHEMA), c.schema) << c.id;
            EXPECT_EQ(mot(d, CIBLE_INDEX), c.index) << c.id;
            if (d->rename_object) {
                // Tables are not renamed for any id: the function is there but returns 0 for them.
                EXPECT_EQ(mot(d, CIBLE_TABLE), "<kind word>");
            }
            /* No reserved words, no function words, the 13 data types sorted. */
            EXPECT_EQ(d->nb_reserved_words, 0);
            EXPECT_EQ(d->nb_data_types, 13);
            // Each name is compared with the one before it, and strictly, so a duplicate fails as
            // well as a wrong order.
            for (int32_t i = 1; i < d->nb_data_types; i++)
                EXPECT_LT(std::strcmp(d->data_types[i - 1].nom, d->data_types[i].nom), 0);
            EXPECT_EQ(d->get_cond(5, nullptr, nullptr, d), 0) << "lower_kw is never true";
            // Condition 5 was 0 before this line and has to stay so with the lowercase option on.
            // The temporary columns option is what condition 4 needs to give 1.
            d->options |= CIBLE_OPT_MINUSCULES | CIBLE_OPT_COLONNES_TEMP;
            EXPECT_EQ(d->get_cond(5, nullptr, nullptr, d), 0);
            EXPECT_EQ(d->get_cond(4, nullptr, nullptr, d), 1) << "gen_col_ok for every column with temporary columns";
            EXPECT_EQ(d->get_cond(9, nullptr, nullptr, d), 0);
            cible_pilote_fermer(d);
        }

        /* The keyspace arrives whole, 240 characters and its zero. */
        std::string long_ks(240, 'k');
        // Loaded with a name far longer than usual; comparing the full string shows that neither
        // the copy nor its ending zero is cut.
        cible_descripteur* d = nosql_essai::descripteur(116, long_ks.c_str());
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(std::string(nosql_de(d)->nosql_keyspace), long_ks);
        cible_pilote_fermer(d);

        /* Another interface version is refused. */
        void* lib = dlopen((fs::path("app/target_s/qor_nosql.so")).c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(lib, nullptr);
        auto allouer = reinterpret_cast<target_alloc_vars_fn>(dlsym(lib, "target_alloc_vars"));
        ASSERT_NE(allouer, nullptr);
        char vide[CIBLE_TAILLE_MESSAGE] = {};
        // The 3 is the interface version at fault. The call must return null, so there is no
        // descriptor to close and the library can be unloaded at once.
        EXPECT_EQ(allouer(qor_ctx(), nullptr, cible_services, meta_attributs.data(), 116, 3, vide), nullptr);
        dlclose(lib);
    });
    EXPECT_EQ(r.statut, 0);
}

TEST(NosqlDescripteur, TheConnectionStepTakesTheDriversNameLimits)
{
    std::string sqlite;
    // There is no early exit: if the driver is present in several of these directories, the last
    // one listed is used.
    for (const char* dossier : {"/usr/lib/x86_64-linux-gnu/odbc", "/usr/lib/aarch64-linux-gnu/odbc", "/usr/lib/odbc"})
        if (fs::exists(fs::path(dossier) / "libsqlite3odbc.so")) sqlite = (fs::path(dossier) / "libsqlite3odbc.so").string();
    // Checked before qor is started, so a missing driver stops the test here with its reason.
    ASSERT_FALSE(sqlite.empty()) << "the SQLite ODBC driver (libsqliteodbc) is not installed: run scripts/setup";
    qor_run r = qor_lancer({}, [&] {
        nosql_essai::dossier_cibles(QOR_BIN_DIR);
        nosql_essai::connexion cx("DRIVER=" + sqlite + ";Database=" + (fs::current_path() / "l.db").string());
        ASSERT_TRUE(cx.c) << cx.erreur;
        cible_descripteur* d = nosql_essai::descripteur(128);
        ASSERT_NE(d, nullptr);
        // Set to null first: a pointer found after connect() can then only have been put there by
        // it.
        d->rev.requetes = nullptr;
        d->connection = cx.c;
        EXPECT_EQ(d->connect(d), 1);
        EXPECT_NE(d->rev.requetes, nullptr) << "the catalogue queries are set again";
        uint16_t t = 0;
        int16_t l = 0;
        sql_get_info(cx.c, 35, &t, sizeof t, &l);
        // A limit from 1 to 127 is taken as it stands; 0 and anything above 127 give 128. So 63
        // stays 63, while 0 and 255 both become 128. The driver is asked here too, which keeps the
        // test independent of its version.
        int32_t attendu = t >= 1 && t <= 127 ? t : 128;
        EXPECT_EQ(d->max_name_len, attendu) << "the driver says " << t;
        cible_pilote_fermer(d);
    });
    EXPECT_EQ(r.statut, 0);
}

TEST(NosqlDescripteur, IsDomEqTypeAndTheCqlOfASmallModel)
{
    qor_run r = qor_lancer({}, [&] {
        nosql_essai::dossier_cibles(QOR_BIN_DIR);
        cible_mode_lot(1);
        essai::modele m = essai::modele_creer(116);
        // This code name is the keyspace the statements below must carry, in front of the tables
        // as well as in CREATE KEYSPACE.
        m.transaction("keyspace", [&] { essai::texte(m.b, m.modele_, "represent", "nom_code", "boutique"); });
        ii client = m.table("client");
        ii id = m.colonne(client, "id", "uuid", -1, false);
        ii nom = m.colonne(client, "nom", "text");
        // A column without a domain, to see which type is written when there is none: the CQL
        // below expects text.
        ii sans = m.colonne(client, "sans_domaine", nullptr);
        ii montant{};
        // Builds a domain whose name is no type of the target. Its base type is taken from the
        // "decimal" domain by following le_type_base, so "montant" and "decimal" share one base
        // type under two names.
        m.transaction("domain", [&] {
            montant = m.ajouter("domaine", &m.projet);
            essai::lien(m.b, montant, "domaine", "le_projet", m.projet);
            essai::lien(m.b, montant, "domaine", "le_sgbd", m.sgbd);
            ii type{};
            ii decimal = m.domaine("decimal");
            bdut_join(m.b, &decimal, essai::attr("domaine", "le_type_base"), &type);
            essai::lien(m.b, montant, "domaine", "le_type_base", type);
            m.nommer(montant, "domaine", "montant");
        });
        // Made without a type and linked to "montant" afterwards, since its domain was built by
        // hand above.
        ii prix = m.colonne(client, "prix", nullptr);
        m.transaction("price", [&] { essai::lien(m.b, prix, "colonne", "le_domaine", montant); });
        m.cle(client, "pk_client", 0, 0, {id});
        m.index(m.cle(client, "k_nom", 3, 1, {nom}), "ix_nom");

        cible_descripteur* d = cible_pilote_ouvrir(m.b, &m.schema, 0);
        ASSERT_NE(d, nullptr);
        auto f = reinterpret_cast<templ_fonction>(cible_fonction_trouver(qor_ctx(), "is_dom_eq_type", d));
        ASSERT_NE(f, nullptr);
        // "id" has a domain named as a type of the target, uuid, and gives Y. "prix" has one named
        // montant and gives N, and so does the column without a domain.
        for (auto [col, attendu] : {std::pair{id, "Y"}, {prix, "N"}, {sans, "N"}}) {
            str_dyn s = str_dyn_init(qor_ctx(), nullptr);
            f(s, m.b, &col, nullptr, nullptr, d);
            EXPECT_STREQ(str_dyn_get_texte(qor_ctx(), s), attendu);
            str_dyn_free(qor_ctx(), s);
        }
        // Closed and set back to 0 before the descriptor goes, so that cible_pilote_fermer does
        // not find a handle already closed.
        cible_fermer(d->types_base, 3);
        d->types_base = 0;
        cible_pilote_fermer(d);

        ASSERT_EQ(ddl_generer_fichier(m.b, &m.schema, "cql.txt"), 0);
        std::string cql = essai::lire_fichier("cql.txt");
        // The name "montant" must not appear as a type: "prix" is written as decimal, through its
        // base type.
        EXPECT_NE(cql.find("CREATE TABLE boutique.client (\n    id uuid,\n    nom text,\n    sans_domaine text,\n"
                           "    prix decimal,\n    PRIMARY KEY (id)\n);\n"),
                  std::string::npos)
            << "a domain that is no type of the target is written as its base type\n" << cql;
        EXPECT_NE(cql.find("CREATE INDEX IF NOT EXISTS ix_nom ON boutique.client (nom);\n"), std::string::npos) << cql;
        EXPECT_NE(cql.find("CREATE KEYSPACE IF NOT EXISTS boutique WITH"), std::string::npos)
            << "the keyspace made is the one the tables are put in\n" << cql;
        // The CQL must hold no foreign key clause.
        EXPECT_EQ(cql.find("FOREIGN"), std::string::npos);
        /* The drop pass names the index in its table's keyspace, as the table itself. */
        ASSERT_EQ(ddl_generer_fichier(m.b, &m.schema, "cql.txt", CIBLE_OPT_DETRUIRE | CIBLE_OPT_PROPRIETAIRE), 0);
        cql = essai::lire_fichier("cql.txt");
        // Searched as one string, which also fixes the order: the index is dropped before the
        // table it is on.
        EXPECT_NE(cql.find("DROP INDEX IF EXISTS boutique.ix_nom;\nDROP TABLE IF EXISTS boutique.client;\n"), std::string::npos) << cql;
        EXPECT_NE(cql.find("DROP KEYSPACE IF EXISTS boutique;\n"), std::string::npos) << cql;
    });
    EXPECT_EQ(r.statut, 0);
}

/* The synchronisation's one comparison scope, "ODBC bridge", compares tables, columns and the
** storage; without a second scope the host compares its usual concepts when asked for 21671. */
TEST(NosqlDescripteur, TheSynchronisationsScopeIsTheOdbcBridge)
{
    qor_run r = qor_lancer({}, [&] {
        nosql_essai::dossier_cibles(QOR_BIN_DIR);
        cible_portees_essai::verifier_cible(116, {{21670, "ODBC bridge", true}}, {"database"}, {});
        cible_descripteur* d = nosql_essai::descripteur(116);
        ASSERT_NE(d, nullptr);
        // A length of 0 means the library has no text under this number, so there is no second
        // scope to offer.
        EXPECT_EQ(sys_get_texte2(qor_ctx(), d->lib_handle, 21671), 0u);
        cible_pilote_fermer(d);
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
}

/* The forward wizard's options page is the library's: once shown, whatever the host's own
** refresh of the page enables, only "Generate object name with owner" follows the DBMS id and
** the physical specifications, column defaults, lowercase keywords and grouping stay off. */
TEST(NosqlDescripteur, TheForwardOptionsPageKeepsItsItemsOffWhenShown)
{
    qor_run r = qor_lancer({}, [&] {
        nosql_essai::dossier_cibles(QOR_BIN_DIR);
        for (int32_t id : {116, 128}) {
            SCOPED_TRACE(id);
            essai::modele m = essai::modele_creer(id);
            m.table("t");
            bool vue = false;
            // The answer has to be in place before cible_generer_schema is called, because the
            // wizard opens inside that call and the function runs while it is shown.
            gui_repondre_dialogue([&](fenetre w) {
                // The options page is the second one, index 1; its items are read only after this
                // step has shown it.
                simul_presser(w, BOUTON_SUIVANT);
                onglet_descripteur* o = ddl_assistant_en_cours();
                // Without a wizard in progress the window stays 0 and the assertion stops here,
                // before the page is used.
                fenetre p2 = o ? onglet_page_fenetre(o, 1) : 0;
                ASSERT_NE(p2, 0u);
                vue = true;
                // The owner item follows the id: enabled for 116, disabled for 128.
                EXPECT_EQ(dlg_est_actif_item(p2, 5), id == 116 ? 1 : 0);
                for (int32_t i : {6, 7, 12, 15, 16}) EXPECT_EQ(dlg_est_actif_item(p2, i), 0) << i;
                // An item that must stay enabled, so a page disabled as a whole would not pass for
                // a correct one.
                EXPECT_EQ(dlg_est_actif_item(p2, 10), 1);
                simul_presser(w, 2);
            });
            cible_generer_schema(m.b, &m.schema, 0);
            // Without this check the test would pass even if the wizard never opened, since the
            // expectations on the page sit inside the answer.
            EXPECT_TRUE(vue);
        }
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
}

}  // namespace
