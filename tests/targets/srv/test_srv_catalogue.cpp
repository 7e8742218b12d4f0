/*
** SQL Server catalogue access inside a running qor: the connection check
** against a stand-in driver of the SQL layer, a live reverse whose queries
** run through the SQL layer's statement table, every record kind of an
** extraction file, and the extraction scripts' own output, produced by
** evaluating the written script over a small catalogue, read back by the
** reverse; the OEM edition's interface version in its scripts and files.
*/
#include "../../modeller/shell/qor_test.h"
#include "tests/modeller/targethost/modele_cible.h"

#include "modeller/targethost/cible_hote.h"
#include "modeller/targethost/cible_reverse.h"
#include "platform/base/env_reglages.h"
#include "platform/base/fic.h"
#include "platform/base/gui/gui_script.h"
#include "platform/base/vec.h"
#include "repository/api/rev_source_sql.h"
#include "repository/sql/dc_int.h"

#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// QOR_TEST_FIXTURES must be set in the environment, since a std::string cannot be built from a
// null pointer.
std::string fixture(const char* nom) { return std::string(std::getenv("QOR_TEST_FIXTURES")) + "/extraction/" + nom; }

// Returns the texts in journal order and leaves the journal as it is. A test that wants the alerts
// of one step only has to clear the journal before that step.
std::vector<std::string> alertes()
{
    std::vector<std::string> r;
    for (const gui_trace& t : gui_journal())
        if (t.genre == "alerte") r.push_back(t.texte);
    return r;
}

/* The occurrence named `nom` among the ones `lien` reaches from `o`. */
ii trouver(bd_base* b, const ii& o, const char* c, const char* lien, const char* ce, const std::string& nom)
{
    ii r{}, x{};
    ii_enum e;
    // The enumeration writes each occurrence it reaches into x, the variable given here. The loop
    // does not stop at a match, so with duplicate names the last one is returned.
    ii_enum_debut(b, &e, 0, &o, essai::attr(c, lien), &x);
    while (ii_enum_suivant(&e))
        if (essai::lire(b, x, ce, "nom") == nom) r = x;
    ii_enum_fin(&e);
    if (ii_est_nul(&r)) ADD_FAILURE() << "no " << ce << " " << nom;
    return r;
}
std::string nom_lie(bd_base* b, const ii& o, const char* c, const char* lien, const char* ce)
{
    ii x{};
    if (ii_est_nul(&o) || !bdut_join(b, &o, essai::attr(c, lien), &x) || ii_est_nul(&x)) return "<none>";
    return essai::lire(b, x, ce, "nom");
}

ii m_projet(bd_base* b, const ii& schema)
{
    ii p{};
    bdut_join(b, &schema, essai::attr("repres_velq", "le_projet"), &p);
    return p;
}

/* ---- a stand-in driver: what the connection says about its server ---- */

struct serveur {
    // Assigning {name, version} to le_serveur puts user back to "sa" through its default
    // initialiser, so one case cannot leave its user to the next.
    std::string nom, version, user = "sa";
} le_serveur;

sql_retour info(sql_connexion* c, uint16_t type, void* tampon, int16_t max, int16_t* l)
{
    // Information type 17 asks for the server's name and 18 for its version; any other type gets
    // the user. The reference points into le_serveur, so the text stays alive while
    // sql_info_chaine uses it.
    const std::string& t = type == 17 ? le_serveur.nom : type == 18 ? le_serveur.version : le_serveur.user;
    return sql_info_chaine(c, type, tampon, max, l, t.c_str());
}

// The query list ends with a null pointer, and a null list counts as 0. A refused connection is
// expected to give that 0.
size_t nb_requetes(const cible_descripteur* d)
{
    size_t n = 0;
    for (auto q = static_cast<const rev_requete* const*>(d->rev.requetes); q && q[n];) n++;
    return n;
}

// Each row gives a server's answers and what connect must make of them. Without fixe the
// descriptor moves to the id matching the server: 08.00 turns 115 into 'B'. With fixe the id must
// stay 115, so the same 08.00 gives result 2 and an alert, while 11.00 is accepted.
TEST(SrvCatalogue, TheServerVersionChoosesTheQueryListAndAnotherServerIsRefused)
{
    struct cas {
        const char* nom;
        const char* version;
        bool fixe;
        // Result 1 is a connection accepted, 0 a server of another make and 2 a version that does
        // not fit the schema. Some ids are written as characters and compared as numbers: '\\' is
        // 92, 's' 115, '.' 46, '6' 54 and 'B' 66.
        int32_t resultat, id;
        size_t requetes;
        const char* proprietaires;   /* the start of the owner query */
        const char* alerte;
        // A kind removed here must stay out of rev.genres after the connection, yet still be
        // listed in genres_offerts. In the second 08.00 row, 0xEEF2CE without 0x8000 leaves
        // 0xEE72CE to reverse, and the offer remains 0xEEF2CE.
        uint32_t retire;             /* kinds taken out of the reverse before connecting */
        uint32_t genres;             /* the kinds to reverse after it */
    };
    const cas CAS[] = {
        {"Microsoft SQL Server", "10.50.1600", false, 1, '\\', 37, "SELECT sch.schema_id", nullptr, 0, 0xEEF2CF},
        {"Microsoft SQL Server Express Edition", "12.0.2000", false, 1, 's', 37, "SELECT sch.schema_id",
         "Warning! This version of  Microsoft SQL Server DBMS is not supported.  ", 0, 0xEEF2CF},
        {"Microsoft SQL Server", "6.50.201", false, 1, '.', 39, "SELECT usr.uid", nullptr, 0, 0x2EEF2D6},
        {"Microsoft SQL Server", "04.21.0000", false, 1, 10, 28, "SELECT usr.uid", nullptr, 0, 0x2EEF2D6},
        {"Microsoft SQL Server", "07.00.0623", false, 1, '6', 36, "SELECT usr.uid", nullptr, 0, 0xEEF2CE},
        {"Microsoft SQL Server", "08.00.2039", false, 1, 'B', 36, "SELECT usr.uid", nullptr, 0x8000, 0xEEF2CE & ~0x8000u},
        {"PostgreSQL", "15.4", false, 0, 115, 0, nullptr,
         "You are not connected to Microsoft SQL Server DBMS.  Operation cancelled.", 0, 0xEEF2CF},
        {"Microsoft SQL Server", "08.00.2039", true, 2, 115, 0, nullptr,
         "The target system of the QOR schema is not compatible with the active connection.", 0, 0xEEF2CF},
        {"Microsoft SQL Server", "11.00.2100", true, 1, 115, 37, "SELECT sch.schema_id", nullptr, 0, 0xEEF2CF},
    };
    qor_run r = qor_lancer({}, [&] {
        essai::dossier_cibles();
        essai::modele m = essai::modele_creer(115);
        // Only get_info is filled in and the other entries stay null, so the connection check must
        // manage with that one function of the driver.
        sql_pilote_table pilote{};
        pilote.get_info = info;
        sql_connexion connexion{};
        connexion.table = &pilote;
        for (const cas& c : CAS) {
            // A new descriptor for each case: connect changes the id, the kinds and the query
            // lists, and these must not carry over to the next row.
            cible_descripteur* d = cible_pilote_ouvrir(m.b, &m.schema, 0);
            ASSERT_NE(d, nullptr);
            le_serveur = {c.nom, c.version};
            d->connection = &connexion;
            d->dbms_id = 115;
            d->options = c.fixe ? uint32_t(CIBLE_OPT_SYNCHRO) : 0u;
            // The kinds are taken out before connect, because the test is whether connect respects
            // a choice already made. The journal is cleared at the same point so that the alerts
            // read later belong to this case alone.
            d->rev.genres &= ~c.retire;
            gui_journal_effacer();
            ASSERT_NE(d->connect, nullptr);
            EXPECT_EQ(d->connect(d), c.resultat) << c.version;
            EXPECT_EQ(d->dbms_id, c.id) << c.version;
            EXPECT_EQ(nb_requetes(d), c.requetes) << c.version;
            EXPECT_EQ(d->rev.genres, c.genres) << c.version << ": the kinds follow the server's generation";
            EXPECT_EQ(d->rev.genres_offerts, c.genres | c.retire) << c.version;
            if (c.proprietaires) {
                ASSERT_NE(d->owner_list_sql, nullptr);
                // rfind with position 0 can only match at the start of the text, so a result of 0
                // means "begins with".
                EXPECT_EQ(std::string(d->owner_list_sql).rfind(c.proprietaires, 0), 0u) << d->owner_list_sql;
                EXPECT_EQ(d->object_list_sql == nullptr, c.id == 10) << "4.2 has no object queries";
            } else {
                EXPECT_EQ(d->owner_list_sql, nullptr);
            }
            std::vector<std::string> a = alertes();
            if (c.alerte) EXPECT_EQ(a, std::vector<std::string>{c.alerte}) << c.version;
            else EXPECT_TRUE(a.empty()) << c.version << ": " << (a.empty() ? "" : a[0]);
            cible_pilote_fermer(d);
        }
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
}

/* ---- the scope of a reverse ---- */

hmem portee_objets(const std::vector<std::pair<const char*, int>>& objets)
{
    // Builds one selection list, each name with its chosen flag. Position -1 appends, so the order
    // of the braces is kept, and snprintf cuts a name too long for the field while still ending it
    // with a zero.
    hmem l = vec_allouer(qor_ctx(), nullptr, 0, sizeof(portee_objet), 8, 8);
    for (auto [nom, choisi] : objets) {
        portee_objet o{};
        o.selectionne = choisi;
        std::snprintf(o.nom, sizeof o.nom, "%s", nom);
        vec_inserer(qor_ctx(), l, -1, &o);
    }
    return l;
}
/* Owner 1 (dbo), its tables but the one whose name holds a quote, one view chosen by name. */
hmem portee()
{
    // The proportions matter. Two of three tables are chosen, and the condition comes out as a NOT
    // IN of the one left over; one of three views is chosen, and it comes out as an IN. Both
    // quoted names therefore end up inside a query, one through each form.
    hmem l = vec_allouer(qor_ctx(), nullptr, 0, sizeof(portee_proprietaire), 4, 4);
    portee_proprietaire p{};
    p.selectionne = 1;
    // nom carries the owner's number as text, which the queries use bare, as in "schema_id = 1".
    // nom_affiche is the readable name.
    std::snprintf(p.nom, sizeof p.nom, "1");
    std::snprintf(p.nom_affiche, sizeof p.nom_affiche, "dbo");
    p.selections[0] = portee_objets({{"client", 1}, {"commande", 1}, {"o'brien", 0}});
    p.selections[1] = portee_objets({{"v'1", 1}, {"v2", 0}, {"v3", 0}});
    p.selections[2] = PORTEE_TOUS;
    vec_inserer(qor_ctx(), l, -1, &p);
    return l;
}
// The two inner lists are freed before the outer one, whose record holds their handles. The third
// selection is the PORTEE_TOUS marker, not a list allocated here, so it is left alone. Only a
// scope that no reverse has consumed may be given: a live reverse frees its own.
void portee_liberer(hmem l)
{
    portee_proprietaire p{};
    vec_trf(qor_ctx(), l, 0, &p);
    vec_liberer(qor_ctx(), p.selections[0]);
    vec_liberer(qor_ctx(), p.selections[1]);
    vec_liberer(qor_ctx(), l);
}

/* The query text as the live source builds it, up to its first "$". */
std::string debut_requete(const rev_requete& q, size_t* dollar = nullptr)
{
    // Columns a and b with the suite "FROM t WHERE $1" give "SELECT a, b FROM t WHERE ". The text
    // is cut at the dollar because the scope's condition stands there in the text the server
    // receives. Without a dollar the position is npos and substr keeps the whole suite.
    std::string t = "SELECT ";
    for (int32_t c = 0; c < q.nb_colonnes; c++) t += std::string(c ? ", " : "") + q.colonnes[c].expression;
    std::string suite = q.suite ? q.suite : "";
    size_t p = suite.find('$');
    if (dollar) *dollar = p;
    return q.suite ? t + " " + suite.substr(0, p) : t;
}

// The statement functions receive no descriptor, so f_exec reads the query list and the record
// table through this pointer. It must be set before the reverse starts.
cible_descripteur* le_d = nullptr;

/* ---- the statement functions of the SQL layer, answering from a small catalogue ---- */

using rangee = std::map<std::string, std::string>;
struct catalogue_faux {
    std::map<std::string, std::vector<rangee>> lignes;   /* by record name */
    std::vector<std::string> textes;
    std::vector<std::vector<std::optional<std::string>>> resultat;
    size_t position = 0;
    std::map<uint16_t, std::tuple<char*, int32_t, int32_t*>> liaisons;
} faux;

sql_retour f_alloc(void*, void** s)
{
    // Every statement gets the address of this one variable: a valid, non-null handle whose value
    // is never looked at, since the state is in faux.
    static int jeton;
    *s = &jeton;
    return 0;
}
sql_retour f_free(void*, uint16_t option)
{
    // Closing a cursor keeps the column bindings, so the statement can be run again with the same
    // buffers; any other option drops them.
    if (option != REV_SQL_CLOSE) faux.liaisons.clear();
    return 0;
}
sql_retour f_exec(void*, const char* texte, int32_t n)
{
    // The length comes with the text, so the string is built from both and does not count on a
    // terminating zero.
    std::string t(texte, size_t(n));
    faux.textes.push_back(t);
    faux.resultat.clear();
    faux.position = 0;
    auto enregs = static_cast<const cible_enreg_rev*>(le_d->rev.enregistrements);
    for (auto q = static_cast<const rev_requete* const*>(le_d->rev.requetes); *q; q++) {
        // A query is recognised by its beginning, up to the scope condition, and the first one in
        // the list that fits answers. If none fits, the error returned below makes the reverse
        // fail instead of letting an unknown query pass as an empty result.
        if (t.rfind(debut_requete(**q), 0) != 0) continue;
        const cible_enreg_rev& e = enregs[(*q)->enreg];
        for (const rangee& r : faux.lignes[e.nom]) {
            std::vector<std::optional<std::string>> l;
            for (int32_t c = 0; c < (*q)->nb_colonnes; c++) {
                auto it = r.find(e.champs[(*q)->colonnes[c].champ].nom);
                // A field absent from the catalogue row becomes NULL, so the small catalogue has
                // to name only the fields that matter. A record with no rows gives an empty
                // result, and the first fetch then ends it.
                l.push_back(it == r.end() ? std::nullopt : std::optional<std::string>(it->second));
            }
            faux.resultat.push_back(l);
        }
        faux.lignes.erase(e.nom);   /* the columns of views come from a query of their own */
        return 0;
    }
    return REV_SQL_ERROR;
}
sql_retour f_bind(void*, uint16_t col, int16_t, void* tampon, int32_t taille, int32_t* ind)
{
    faux.liaisons[col] = {static_cast<char*>(tampon), taille, ind};
    return 0;
}
sql_retour f_fetch(void*)
{
    if (faux.position >= faux.resultat.size()) return REV_SQL_NO_DATA_FOUND;
    const auto& r = faux.resultat[faux.position++];
    // Only bound columns are filled. Column numbers start at 1, hence col - 1 below, and a binding
    // past the end of the row is reported as a failure before that index is used.
    for (auto& [col, l] : faux.liaisons) {
        auto [p, taille, ind] = l;
        if (col > r.size()) ADD_FAILURE() << "column " << col << " of " << r.size();
        if (col > r.size()) return REV_SQL_ERROR;
        const std::optional<std::string>& v = r[col - 1];
        // For NULL only the indicator is written; the buffer keeps its earlier content, so the
        // reader has to look at the indicator first.
        if (!v) {
            *ind = REV_SQL_NULL_DATA;
            continue;
        }
        // One byte is reserved for the closing zero, and the indicator gets the full length even
        // when the text is cut. With a buffer of 5 bytes, "client" is delivered as "clie" with an
        // indicator of 6, which tells the reader that it was shortened.
        size_t n = std::min(v->size(), size_t(taille - 1));
        std::memcpy(p, v->data(), n);
        p[n] = 0;
        *ind = int32_t(v->size());
    }
    return 0;
}
// Block fetches, scrolling and statement options all fail, and f_fonctions answers that a function
// does not exist. f_fetch is the only one here that delivers rows, so the reverse has to work one
// row at a time.
sql_retour f_ext(void*, uint16_t, int32_t, uint32_t*, uint16_t*) { return REV_SQL_ERROR; }
sql_retour f_scroll(void*, uint16_t, int32_t, uint16_t) { return REV_SQL_ERROR; }
sql_retour f_option(void*, uint16_t, uint32_t) { return REV_SQL_ERROR; }
sql_retour f_fonctions(void*, uint16_t, uint16_t* existe)
{
    *existe = 0;
    return 0;
}
sql_retour f_erreur(contexte_module* ctx, void*, void*, void*, sql_retour code)
{
    // Codes 0 and 1 both count as success and go back to the caller. Any other code raises an
    // error, so control does not come back from the last line.
    if (code == 0 || code == 1) return code;
    raise_erreur_avec_msg(ctx, 0x1101, "DBMS error:");
}
// The entries are matched by position, so their order must follow the fields of sql_appels.
const sql_appels FAUX{f_alloc, f_free, f_exec, f_bind, f_fetch, f_ext, f_scroll, f_option, f_fonctions, f_erreur};

/* The catalogue of a small sales database, record by record, field by field. */
std::map<std::string, std::vector<rangee>> ventes()
{
    /* Before 2005 the precision of a character column is its length. */
    auto colonne = [](const char* t, const char* n, const char* seq, const char* type, const char* l, const char* nul) {
        // For nom, a varchar of length 40, prec is also 40; for the int columns it is 10 whatever
        // their length of 4. strcmp returns 0 on equality, so the "varchar" case is the second
        // branch.
        return rangee{{"table_name", t}, {"name", n}, {"seq", seq}, {"type_name", type}, {"length", l},
                      {"prec", std::strcmp(type, "varchar") ? "10" : l}, {"scale", "0"}, {"null_poss", nul}, {"ident", "0"},
                      {"seed_incr", ""}};
    };
    // The outer keys are record names, which f_exec looks up from the query's record and executer
    // from the script's first literal, so both paths read the same rows. Some names come as a
    // server would give them: "client.pk_client" with its table in front and
    // "fk_client.1237579447" with a number behind. verifier_ventes expects both without these
    // additions.
    return {
        {"user", {{{"name", "dbo"}}}},
        {"table", {{{"owner", "dbo"}, {"name", "client"}}, {{"owner", "dbo"}, {"name", "commande"}}}},
        {"column",
         {colonne("client", "id", "10", "int", "4", "0"), colonne("client", "nom", "20", "varchar", "40", "0"),
          colonne("commande", "id", "10", "int", "4", "0"), colonne("commande", "client_id", "20", "int", "4", "0")}},
        {"pk_sysindexe", {{{"table_name", "client"}, {"name", "client.pk_client"}, {"col1", "id"}}}},
        {"pidx_sysindexe",
         {{{"owner", "dbo"}, {"name", "client.pk_client"}, {"table_owner", "dbo"}, {"table_name", "client"},
           {"unique", "1"}, {"clust", "1"}, {"i_dup_key", "0"}, {"a_dup_row", "0"}, {"i_dup_row", "0"}}}},
        {"fk_sysreference",
         {{{"c_tab_name", "commande"}, {"name", "fk_client.1237579447"}, {"parent_owner", "dbo"}, {"p_tab_name", "client"},
           {"delete_action", "0"}, {"update_action", "0"}, {"col1", "client_id"}}}},
        {"procedure", {{{"owner", "dbo"}, {"name", "p_compter"}, {"text", "CREATE PROCEDURE p_compter AS\nSELECT count(*) FROM client"}}}},
        {"view", {{{"owner", "dbo"}, {"name", "v'1"}, {"select", "CREATE VIEW [v'1] AS SELECT nom FROM client"}}}},
        {"ins_trigger",
         {{{"owner", "dbo"}, {"table_name", "commande"}, {"name", "tr_commande"},
           {"text", "CREATE TRIGGER tr_commande ON commande FOR INSERT AS\nSELECT 1"}}}},
        {"defaults", {{{"name", "dbo.zero"}, {"text", "CREATE DEFAULT zero AS 0"}}}},
        {"tab_check", {{{"table_name", "commande"}, {"name", "ck_id"}, {"category", "0"}, {"text", "([id] > 0)"}}}},
        {"user_message", {{{"err_number", "50010"}, {"text", "No such client"}, {"severity", "16"}}}},
    };
}

/* What every reverse of the small catalogue gives, whatever the path. */
void verifier_ventes(bd_base* b, const ii& schema)
{
    ii client = trouver(b, schema, "repres_velq", "les_table", "table", "client");
    ii commande = trouver(b, schema, "repres_velq", "les_table", "table", "commande");
    ii nom = trouver(b, client, "table", "les_colonne", "colonne", "nom");
    EXPECT_EQ(essai::lire(b, nom, "colonne", "longueur"), "40");
    EXPECT_EQ(nom_lie(b, nom, "colonne", "le_domaine", "domaine"), "varchar");
    ii pk = trouver(b, client, "table", "les_combinaison", "combinaison", "pk_client");
    // Category 0 marks the primary key and 1 the foreign key. The index of the same name is looked
    // for separately, under the schema and not under the table.
    EXPECT_EQ(essai::lire(b, pk, "combinaison", "categorie"), "0");
    trouver(b, schema, "repres_velq", "les_index", "index", "pk_client");
    ii fk = trouver(b, commande, "table", "les_combinaison", "combinaison", "fk_client");
    EXPECT_EQ(essai::lire(b, fk, "combinaison", "categorie"), "1");
    ii p = trouver(b, schema, "repres_velq", "les_procedure", "procedure", "p_compter");
    // The reverse drops the CREATE clause but not the same amount each time: a procedure and a
    // view keep their AS, while a trigger keeps only the body after it.
    EXPECT_EQ(essai::lire(b, p, "procedure", "definition"), "AS\nSELECT count(*) FROM client");
    ii v = trouver(b, schema, "repres_velq", "les_table", "table", "v'1");
    EXPECT_EQ(essai::lire(b, v, "table", "est_vue"), "1");
    EXPECT_EQ(essai::lire(b, v, "table", "regle_select"), "AS SELECT nom FROM client");
    ii tr = trouver(b, commande, "table", "les_action", "action", "tr_commande");
    EXPECT_EQ(essai::lire(b, tr, "action", "definition"), "SELECT 1");
    ii ck = trouver(b, commande, "table", "les_contrainte", "contrainte", "ck_id");
    // The source text is "([id] > 0)". The outer parentheses go, and the closing bracket leaves a
    // space, hence the two spaces before the sign.
    EXPECT_EQ(essai::lire(b, ck, "contrainte", "definition"), "id  > 0");
}

TEST(SrvCatalogue, ALiveReverseRunsTheServersQueriesWithTheScopeAsLiterals)
{
    qor_run r = qor_lancer({}, [&] {
        essai::dossier_cibles();
        essai::modele m = essai::modele_creer(115);
        sql_pilote_table pilote{};
        pilote.get_info = info;
        sql_connexion connexion{};
        connexion.table = &pilote;
        le_serveur = {"Microsoft SQL Server", "11.00.2100"};
        cible_descripteur* d = cible_pilote_ouvrir(m.b, &m.schema, 0);
        ASSERT_NE(d, nullptr);
        // Set before the reverse, which calls f_exec. The connection comes next because it chooses
        // the query list from the version 11.00, and both the reverse and f_exec work from that
        // list.
        le_d = d;
        d->connection = &connexion;
        ASSERT_EQ(d->connect(d), 1);
        // The function table is shared by the whole process, so the former one is kept and put
        // back after the run. Between the two calls every statement of the SQL layer is answered
        // by faux.
        const sql_appels* avant = rev_sql_appels_poser(&FAUX);
        faux = {};
        faux.lignes = ventes();
        d->options = CIBLE_OPT_LIVE;
        d->rev.connexion = &connexion;
        // The field is an untyped pointer. The static_cast first fixes the function's type as
        // cible_where, so an expander with another signature would not compile.
        d->rev.expanseur = reinterpret_cast<void*>(static_cast<cible_where>(&extraction_portee_where));
        d->owner_scope = portee();
        EXPECT_EQ(cible_reverse_executer(d), 1);
        rev_sql_appels_poser(avant);
        verifier_ventes(d->phys_db, d->phys_schema_ii);
        /* Names from the scope are literals, numbers of owners bare. */
        std::string tables, vues;
        // The table and view queries are picked out by their FROM clauses. Every text is also
        // searched for "o'b": a correctly doubled quote gives "o''brien", which does not contain
        // it, so a hit would mean a name written without doubling.
        for (const std::string& t : faux.textes) {
            if (t.find("FROM sys.tables tab JOIN sys.schemas sch") != std::string::npos) tables = t;
            if (t.find("FROM sys.views viw") != std::string::npos) vues = t;
            EXPECT_EQ(t.find("o'b"), std::string::npos) << t;
        }
        EXPECT_NE(tables.find("WHERE ((tab.schema_id = 1 AND tab.name NOT IN ('o''brien')))"), std::string::npos) << tables;
        EXPECT_NE(vues.find("viw.name IN ('v''1')"), std::string::npos) << vues;
        // The version has 37 queries in its list; asking for at least 20 texts shows that the run
        // went well into it, without tying the test to an exact number.
        EXPECT_GE(faux.textes.size(), 20u);
        EXPECT_EQ(d->owner_scope, hmem(0));   /* the run frees its scope */
        cible_pilote_fermer(d);
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
}

/* ---- the extraction scripts, run by a query tool without column titles ---- */

/* The columns of a select list, split where no quote or parenthesis is open. */
std::vector<std::string> decouper(const std::string& t, char sep)
{
    // Splitting "a, f(b, ',')" at commas gives "a" and "f(b, ',')". A doubled quote flips the flag
    // twice and so leaves it unchanged. Empty pieces are kept, and an empty text gives one empty
    // piece, a result that executer uses in its check on the last batch.
    std::vector<std::string> r;
    std::string courant;
    int prof = 0;
    bool cite = false;
    for (char c : t) {
        if (c == '\'') cite = !cite;
        if (!cite && c == '(') prof++;
        if (!cite && c == ')') prof--;
        if (!cite && !prof && c == sep) {
            r.push_back(courant);
            courant.clear();
        } else {
            courant += c;
        }
    }
    r.push_back(courant);
    // Each piece loses the blanks and line ends around it, so a separator that never occurs, such
    // as the zero character, turns the function into a plain trim.
    for (std::string& x : r) {
        size_t a = x.find_first_not_of(" \t\n"), b = x.find_last_not_of(" \t\n");
        x = a == std::string::npos ? "" : x.substr(a, b - a + 1);
    }
    return r;
}
// Expects a text that begins and ends with a quote. The two ends are skipped and each doubled
// quote is read once: 'v''1' becomes v'1.
std::string litteral(const std::string& t)
{
    std::string r;
    for (size_t i = 1; i + 1 < t.size(); i++) {
        r += t[i];
        if (t[i] == '\'') i++;
    }
    return r;
}

/* One column of a row: literals as they are, "isnull(expression, '')" as the value of the field
** the last literal named, the server's functions as the server answers them. */
std::string evaluer(const std::string& colonne, const rangee& ligne, std::string& champ)
{
    std::string r;
    // champ belongs to the caller and survives from one column to the next, so a literal in one
    // column can name the field that a later column reads. The end marker is written out like any
    // literal but must not replace that name.
    for (const std::string& terme : decouper(colonne, '+')) {
        if (!terme.empty() && terme[0] == '\'') {
            std::string l = litteral(terme);
            r += l;
            if (l != "_vq_e_o_t_") champ = l;
        } else if (terme == "db_name()") {
            r += "ventes";
        } else if (terme == "convert(varchar(200), @@version)") {
            // The version text holds a line break and a tab, so the header of the resulting file
            // has a value running over two lines, and the reverse has to cope with it.
            r += "Microsoft SQL Server  6.50 - 6.50.201 (Intel X86)\n\tApr  3 1996 02:55:53";
        } else {
            EXPECT_EQ(terme.rfind("isnull(", 0), 0u) << terme;
            // Anything else must be an isnull expression. A field the row does not hold adds
            // nothing to the line, which is what isnull with an empty second argument gives for a
            // NULL.
            auto it = ligne.find(champ);
            if (it != ligne.end()) r += it->second;
        }
    }
    return r;
}

/* The output of the script: each batch's rows, columns side by side. */
std::string executer(const std::string& script, std::map<std::string, std::vector<rangee>> catalogue)
{
    std::string sortie, lot;
    std::istringstream in(script);
    std::vector<std::string> lots;
    for (std::string ligne; std::getline(in, ligne);) {
        // A line holding only GO closes a batch. Lines that begin with two dashes are dropped, so
        // comments never become part of a statement.
        if (ligne == "GO") {
            lots.push_back(lot);
            lot.clear();
        } else if (ligne.rfind("--", 0) != 0) {
            lot += ligne + "\n";
        }
    }
    // Whatever follows the last GO remains in lot. Blank text gives exactly one piece when split
    // at spaces, whereas a statement left without its GO would give several.
    EXPECT_EQ(decouper(lot, ' ').size(), 1u) << "every statement ends with GO";
    for (std::string l : lots) {
        l = decouper(l, '\0')[0];
        if (l == "SET NOCOUNT ON") continue;
        EXPECT_EQ(l.rfind("SELECT ", 0), 0u) << l;
        size_t from = l.find("\nFROM ");
        // 7 is the length of "SELECT ", and the list stops where a line begins with FROM. A
        // statement without FROM, like those of the header, is taken to its end.
        std::vector<std::string> colonnes = decouper(l.substr(7, from == std::string::npos ? std::string::npos : from - 7), ',');
        std::string premier = litteral(colonnes[0]);
        std::string champ;
        // Header statements select one text and read no table, so they are evaluated once with an
        // empty row and produce their line whatever the catalogue holds.
        if (premier.rfind("vq_rem", 0) == 0) {
            sortie += evaluer(l.substr(7), {}, champ) + "\n";
            continue;
        }
        EXPECT_EQ(premier.rfind("vq_occurrence ", 0), 0u) << premier;
        // 14 is the length of "vq_occurrence " with its space: 'vq_occurrence table' leaves
        // "table", the key of the rows. The first column is already in premier, so the loop over
        // the columns begins at 1.
        std::string enreg = premier.substr(14);
        for (const rangee& r : catalogue[enreg]) {
            std::string ligne = premier;
            for (size_t c = 1; c < colonnes.size(); c++) ligne += "  " + evaluer(colonnes[c], r, champ);
            sortie += ligne + "\n";
        }
        // The rows of a record are given once, as in f_exec, so a second batch for the same record
        // finds nothing and creates no duplicates. This is also why the catalogue is passed by
        // value.
        catalogue.erase(enreg);
    }
    return sortie;
}

TEST(SrvCatalogue, TheExtractionScriptsOutputIsReadBackByTheReverse)
{
    qor_run r = qor_lancer({}, [&] {
        /* The 6.x scripts name a SQL Server 6.5 database: a target of that number must be installed. */
        std::string typ = essai::lire_fichier((fs::path(QOR_BIN_DIR) / "target_s" / "srv2008.typ").string());
        // Both texts are 14 characters long, so the replacement changes the number and nothing
        // else in the installed type file.
        typ.replace(typ.find("TARGET ID = 91"), 14, "TARGET ID = 46");
        essai::dossier_cibles({{"srv65.typ", typ}});
        essai::modele m = essai::modele_creer(115);
        cible_descripteur* d = cible_pilote_ouvrir(m.b, &m.schema, 0);
        ASSERT_NE(d, nullptr);
        d->owner_scope = portee();
        /* The host's own expander, as the extraction dialog installs it. */
        d->rev.expanseur = reinterpret_cast<void*>(static_cast<cible_where>(&extraction_portee_where));
        fs::create_directories("scripts");
        fic_script_vider();
        // The null answer plays a user who closes the file dialog: the first call must then write
        // nothing. A real path is queued only after that, so each call of gen_extract_script finds
        // one answer waiting.
        fic_script_ajouter(nullptr);
        ASSERT_NE(d->gen_extract_script, nullptr);
        d->gen_extract_script(d);
        EXPECT_FALSE(fs::exists("scripts/Xtr60a.sql")) << "cancelled";
        fic_script_ajouter((fs::current_path() / "scripts" / "Xtr60a.sql").c_str());
        d->gen_extract_script(d);
        EXPECT_EQ(fic_script_derniere_demande().titre, "Extract scripts folder");
        EXPECT_EQ(fic_script_derniere_demande().nom_propose, "Xtr60a.sql");
        // Writing scripts leaves the scope to its owner, unlike a live reverse. It serves both
        // calls above, is freed here once, and the handle is set to 0 before the driver closes.
        portee_liberer(d->owner_scope);
        d->owner_scope = 0;
        cible_pilote_fermer(d);

        // One file name was given, yet four scripts are written beside it, for 6.0 and 6.5 with
        // the endings "a" and "s". The two endings hold identical text.
        std::string a60 = essai::lire_fichier("scripts/Xtr60a.sql"), a65 = essai::lire_fichier("scripts/Xtr65a.sql");
        EXPECT_EQ(essai::lire_fichier("scripts/Xtr60s.sql"), a60);
        EXPECT_EQ(essai::lire_fichier("scripts/Xtr65s.sql"), a65);
        ASSERT_NE(a60.find("--DBMSID:   ' + '35'"), std::string::npos);
        // Changing '35' into '46' in the 6.0 script must give the 6.5 one byte for byte, which
        // rules out any other difference between them.
        std::string meme = a60;
        meme.replace(meme.find("'35'"), 4, "'46'");
        EXPECT_EQ(meme, a65) << "the four scripts differ only by the server they name";
        EXPECT_NE(a65.find("obj.name IN ('v''1')"), std::string::npos);
        EXPECT_EQ(a65.find("o'b"), std::string::npos);

        // The script's output is produced here from the same rows as the live test, written to
        // disk and read back, so both paths must satisfy the same checks.
        std::string sortie = executer(a65, ventes());
        std::ofstream("Xtr65a.txt", std::ios::binary) << sortie;
        ii schema{};
        ASSERT_EQ(cible_reverse_fichier("Xtr65a.txt", 0, nullptr, &schema), 1) << sortie;
        bd_base* b = base_courante();
        ii sgbd{};
        bdut_join(b, &schema, essai::attr("repres_velq", "le_sgbd"), &sgbd);
        // The new schema takes its target from the header of the file: it is 46, although the
        // model that wrote the script was 115.
        EXPECT_EQ(essai::lire(b, sgbd, "sgbd", "id"), "46");
        verifier_ventes(b, schema);
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
}

/* ---- every record kind of an extraction file ---- */

TEST(SrvCatalogue, EveryRecordKindOfAnExtractionFileReachesTheModel)
{
    qor_run r = qor_lancer({}, [&] {
        essai::dossier_cibles();
        // Batch mode is global and stays on until it is switched back, so the test turns it off
        // again at its end.
        cible_mode_lot(1);
        ii schema{};
        ASSERT_EQ(cible_reverse_fichier(fixture("srv_objets.txt").c_str(), 0, nullptr, &schema), 1);
        bd_base* b = base_courante();
        auto L = [&](const ii& o, const char* c, const char* a) { return essai::lire(b, o, c, a); };
        ii stock = trouver(b, schema, "repres_velq", "les_database", "database", "stock");
        ii archives = trouver(b, schema, "repres_velq", "les_stogroup", "stogroup", "archives");
        EXPECT_EQ(nom_lie(b, archives, "stogroup", "le_filegroup_db", "database"), "stock");

        /* Sizes in pages: whole megabytes as such, the rest in kilobytes; -1 is unlimited. */
        ii data = trouver(b, schema, "repres_velq", "les_file", "file", "stock_data");
        // Value and unit are compared together because the codes depend on the attribute: for
        // size, 1 is kilobytes and 2 megabytes, while a growth unit of 2 means a percentage.
        EXPECT_EQ(L(data, "file", "size") + "/" + L(data, "file", "size_unit"), "10/2");
        EXPECT_EQ(L(data, "file", "growth_unlimited"), "1");
        EXPECT_EQ(L(data, "file", "growth") + "/" + L(data, "file", "growth_unit"), "10/2") << "a percentage";
        EXPECT_EQ(L(data, "file", "primary_file"), "1");
        EXPECT_EQ(L(data, "file", "categorie"), "0");
        EXPECT_EQ(nom_lie(b, data, "file", "le_database_data", "database"), "stock");
        ii arch = trouver(b, schema, "repres_velq", "les_file", "file", "stock_arch");
        // 8000 kilobytes are 1000 pages of 8 KB, or 7.8125 megabytes. As this is no whole number
        // of megabytes, the size stays in kilobytes.
        EXPECT_EQ(L(arch, "file", "size") + "/" + L(arch, "file", "size_unit"), "8000/1");
        EXPECT_EQ(L(arch, "file", "maxsize") + "/" + L(arch, "file", "maxsize_unit"), "20/1");
        EXPECT_EQ(L(arch, "file", "growth") + "/" + L(arch, "file", "growth_unit"), "1/1");
        EXPECT_EQ(L(arch, "file", "growth_unlimited"), "0");
        EXPECT_EQ(L(arch, "file", "primary_file"), "0");
        // Categories 0 and 1 go with files tied directly to the database, as data or as log. A
        // file of a filegroup has no category and is reached through its stogroup instead.
        EXPECT_EQ(L(arch, "file", "categorie"), "<null>");
        EXPECT_EQ(nom_lie(b, arch, "file", "le_stogroup", "stogroup"), "archives");
        ii log = trouver(b, schema, "repres_velq", "les_file", "file", "stock_log");
        EXPECT_EQ(L(log, "file", "categorie"), "1");
        EXPECT_EQ(nom_lie(b, log, "file", "le_database_log", "database"), "stock");
        (void)stock;

        /* User data types, bound to the target system so that columns find them. */
        ii montant = trouver(b, m_projet(b, schema), "projet", "les_domaine", "domaine", "montant");
        EXPECT_EQ(L(montant, "domaine", "longueur") + "," + L(montant, "domaine", "nb_decimale"), "12,2");
        EXPECT_EQ(nom_lie(b, montant, "domaine", "le_type_base", "type_base"), "decimal");
        EXPECT_EQ(nom_lie(b, montant, "domaine", "le_rule", "rule"), "positif");
        ii memo = trouver(b, m_projet(b, schema), "projet", "les_domaine", "domaine", "memo");
        EXPECT_EQ(L(memo, "domaine", "valeur_unif"), "1");
        /* Made with no length, the domain takes its data type's. */
        EXPECT_EQ(L(memo, "domaine", "longueur"), "50");

        ii article = trouver(b, schema, "repres_velq", "les_table", "table", "article");
        EXPECT_EQ(L(article, "table", "notice"), "Articles in stock");
        EXPECT_EQ(nom_lie(b, article, "table", "le_tab_stogroup", "stogroup"), "archives") << "its clustered key's filegroup";
        ii mouvement = trouver(b, schema, "repres_velq", "les_table", "table", "mouvement");
        EXPECT_EQ(nom_lie(b, mouvement, "table", "le_tab_stogroup", "stogroup"), "archives");
        EXPECT_EQ(L(mouvement, "table", "filegroup_defaut"), "0");
        auto col = [&](const ii& t, const char* n) { return trouver(b, t, "table", "les_colonne", "colonne", n); };
        // The expected values are texts as essai::lire gives them, where "<null>" is an attribute
        // that was never set. This keeps "no length" apart from a length of 0.
        struct attendu {
            const char* colonne;
            const char* longueur;
            const char* decimales;
            const char* defaut;
        };
        // NVARCHAR takes two bytes for each character, so the 50 of libelle stands for 100 bytes
        // in the catalogue. A text default loses its outer quotes and has its doubled quote read
        // as one, while the number 5 keeps a pair of parentheses.
        const attendu COLONNES[] = {
            {"libelle", "50", "<null>", "<null>"},      /* bytes of NVARCHAR are halved; (NULL) is no default */
            {"notes", "<null>", "<null>", "<null>"},     /* MAX */
            {"prix", "12", "2", "<null>"},
            {"cree", "7", "<null>", "<null>"},           /* DATETIME2(27) keeps 7 digits */
            {"etat", "10", "<null>", "it's new"},
            {"remarque", "10", "<null>", "''"},
            {"quantite", "<null>", "<null>", "(5)"},
        };
        for (const attendu& a : COLONNES) {
            ii c = col(article, a.colonne);
            EXPECT_EQ(L(c, "colonne", "longueur"), a.longueur) << a.colonne;
            EXPECT_EQ(L(c, "colonne", "nb_decimale"), a.decimales) << a.colonne;
            EXPECT_EQ(L(c, "colonne", "val_defaut"), a.defaut) << a.colonne;
        }
        EXPECT_EQ(L(col(article, "code"), "colonne", "identite"), "1");
        EXPECT_EQ(L(col(article, "code"), "colonne", "notice"), "The article's code");
        ii valeur = col(article, "valeur");
        EXPECT_EQ(L(valeur, "colonne", "regle_deriv"), "( prix * quantite )");
        // Two flags are joined into one text: "10" means that est_deriv_fn is 1 and est_temporaire
        // is 0, not the number ten.
        EXPECT_EQ(L(valeur, "colonne", "est_deriv_fn") + L(valeur, "colonne", "est_temporaire"), "10");
        ii mt = col(mouvement, "montant");
        EXPECT_EQ(nom_lie(b, mt, "colonne", "le_domaine", "domaine"), "montant");
        EXPECT_EQ(nom_lie(b, mt, "colonne", "le_defaut", "defaut"), "zero") << "owner prefix taken away";
        EXPECT_EQ(nom_lie(b, mt, "colonne", "le_rule", "rule"), "positif");
        ii zero = trouver(b, m_projet(b, schema), "projet", "les_defaut", "defaut", "zero");
        EXPECT_EQ(L(zero, "defaut", "expression"), "0");
        ii positif = trouver(b, m_projet(b, schema), "projet", "les_rule", "rule", "positif");
        EXPECT_EQ(L(positif, "rule", "expression"), "@v >= 0");

        ii v = trouver(b, schema, "repres_velq", "les_table", "table", "v_article");
        EXPECT_EQ(L(v, "table", "regle_select"), "AS SELECT code, libelle FROM article");
        EXPECT_EQ(L(v, "table", "est_vue"), "1");
        EXPECT_EQ(L(v, "table", "notice"), "Visible articles");
        ii p = trouver(b, schema, "repres_velq", "les_procedure", "procedure", "p_stock");
        // The parameters in front of AS are part of the definition, so only the CREATE clause with
        // the procedure's name is taken away.
        EXPECT_EQ(L(p, "procedure", "definition"), "@code int\nAS\nSELECT quantite FROM article WHERE code = @code");
        ii tr = trouver(b, mouvement, "table", "les_action", "action", "tr_mouvement");
        EXPECT_EQ(L(tr, "action", "definition"), "UPDATE article SET quantite = quantite + 1");
        ii cat{};
        // The join may succeed and still give a null occurrence, so both are required before the
        // category is read.
        ASSERT_TRUE(bdut_join(b, &tr, essai::attr("action", "le_categ_action"), &cat) && !ii_est_nul(&cat));
        EXPECT_EQ(L(cat, "categ_action", "categorie"), "7") << "FOR INSERT, UPDATE";

        /* Names of indexes lose their table's prefix unless two would clash. */
        std::set<std::string> index;
        ii_enum e;
        ii x{};
        ii_enum_debut(b, &e, 0, &schema, essai::attr("repres_velq", "les_index"), &x);
        while (ii_enum_suivant(&e)) index.insert(L(x, "index", "nom"));
        ii_enum_fin(&e);
        // Two tables have an index called IX_A: one takes the short name and the other keeps
        // "mouvement." in front. Comparing the whole set also shows that no index has another
        // name.
        EXPECT_EQ(index, (std::set<std::string>{"IX_A", "mouvement.IX_A", "pk_article"}));
        ii pk = trouver(b, schema, "repres_velq", "les_index", "index", "pk_article");
        EXPECT_EQ(nom_lie(b, pk, "index", "le_stogroup", "stogroup"), "archives");
        EXPECT_EQ(L(pk, "index", "filegroup_defaut"), "1");
        ii ix = trouver(b, schema, "repres_velq", "les_index", "index", "IX_A");
        EXPECT_EQ(L(ix, "index", "ignor_dup_key"), "1");
        EXPECT_EQ(L(ix, "index", "row_dup_opt"), "<null>") << "not clustered";

        ii ck = trouver(b, article, "table", "les_contrainte", "contrainte", "ck_prix");
        EXPECT_EQ(L(ck, "contrainte", "definition"), "prix >=(0)");
        // The constraint hangs on the table and is linked to the column it tests as well. Its
        // error message is a separate occurrence, whose number, severity and text are compared as
        // one string.
        EXPECT_EQ(nom_lie(b, ck, "contrainte", "le_colonne", "colonne"), "prix");
        ii msg{};
        ASSERT_TRUE(bdut_join(b, &ck, essai::attr("contrainte", "le_msg_erreur"), &msg));
        EXPECT_EQ(L(msg, "msg_erreur", "numero") + " " + L(msg, "msg_erreur", "severity") + " " + L(msg, "msg_erreur", "texte"),
                  "50001 16 The price cannot be negative");
        cible_mode_lot(0);
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
}

/* Sizes out of any page count a server gives (a damaged or made-up file) are kept within what the
** model's numbers hold, and the file is read to its end. */
TEST(SrvCatalogue, FileSizesBeyondAnyPageCountStayWithinTheModelsNumbers)
{
    // A file must open with this header: the reverse takes the interface version and the target
    // number from it before it reads any record. The version is the one the standard edition
    // accepts.
    const std::string entete = "--***** DO NOT MODIFY HEADER *****\n--Interface: QOR-SQL-Server interface\n"
                               "--Version:  2.9.2.0\n--Database: stock\n--DBMSID:   115\n"
                               "--DBMS:     Microsoft SQL Server 2019 - 15.0.2000.5\n--******** END OF HEADER *********\n";
    // This is the largest signed 64-bit number. Taken as a count of 8 KB pages, it overflows as
    // soon as it is turned into kilobytes, so the limit has to be applied before the
    // multiplication or without relying on its result.
    const char* const ENORME = "9223372036854775807";
    std::string f = entete + "vq_occurrence database\nname stock _vq_e_o_t_\n";
    f += std::string("vq_occurrence data_file\nname d _vq_e_o_t_ size ") + ENORME + " _vq_e_o_t_ maxsize " + ENORME
         + " _vq_e_o_t_ growth " + ENORME + " _vq_e_o_t_ pctgrowth 0 _vq_e_o_t_ group PRIMARY _vq_e_o_t_ database stock _vq_e_o_t_\n";
    // The other end of the range: the lowest 64-bit number, which has no positive counterpart of
    // the same width, and the one just above it. This record comes last, so finding it afterwards
    // shows that the oversized one did not stop the reading.
    f += "vq_occurrence data_file\nname n _vq_e_o_t_ size -9223372036854775808 _vq_e_o_t_ growth -9223372036854775807 "
         "_vq_e_o_t_ pctgrowth 0 _vq_e_o_t_ group PRIMARY _vq_e_o_t_ database stock _vq_e_o_t_\n";
    qor_run r = qor_lancer({}, [&] {
        essai::dossier_cibles();
        cible_mode_lot(1);
        std::ofstream("tailles.txt", std::ios::binary) << f;
        ii schema{};
        ASSERT_EQ(cible_reverse_fichier("tailles.txt", 0, nullptr, &schema), 1);
        bd_base* b = base_courante();
        auto L = [&](const ii& o, const char* a) { return essai::lire(b, o, "file", a); };
        ii d = trouver(b, schema, "repres_velq", "les_file", "file", "d");
        // 4294967295 is the largest unsigned 32-bit number, and all three oversized values stop
        // there. The unit code for kilobytes is 1 for size but 0 for maxsize and growth.
        EXPECT_EQ(L(d, "size") + "/" + L(d, "size_unit"), "4294967295/1");
        EXPECT_EQ(L(d, "maxsize") + "/" + L(d, "maxsize_unit"), "4294967295/0");
        EXPECT_EQ(L(d, "growth") + "/" + L(d, "growth_unit"), "4294967295/0");
        ii n = trouver(b, schema, "repres_velq", "les_file", "file", "n");
        // A negative count is raised to 0. Zero is a whole number of megabytes, so the size comes
        // with unit 2.
        EXPECT_EQ(L(n, "size") + "/" + L(n, "size_unit"), "0/2");
        EXPECT_EQ(L(n, "growth") + "/" + L(n, "growth_unit"), "0/0");
        cible_mode_lot(0);
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
}

/* The OEM edition has an interface name and version of its own: its scripts write them into the
** header they select, and a file is read by the edition whose version it carries. */
TEST(SrvCatalogue, TheEditionDecidesTheInterfaceVersionOfScriptsAndFiles)
{
    qor_run r = qor_lancer({}, [&] {
        std::string typ = essai::lire_fichier((fs::path(QOR_BIN_DIR) / "target_s" / "srv2008.typ").string());
        typ.replace(typ.find("TARGET ID = 91"), 14, "TARGET ID = 46");
        essai::dossier_cibles({{"srv65.typ", typ}});
        cible_mode_lot(1);
        // The edition is a setting of the running program. It is chosen before the driver is
        // opened and the script written, and set back to 0 at the end of the test.
        env_edition_oem_poser(qor_ctx(), 1);
        essai::modele m = essai::modele_creer(115);
        cible_descripteur* d = cible_pilote_ouvrir(m.b, &m.schema, 0);
        ASSERT_NE(d, nullptr);
        fs::create_directories("oem");
        // No scope is set and a single answer is queued, since only the header is of interest. The
        // 6.5 script read below is written beside the 6.0 one that the answer names.
        fic_script_ajouter((fs::current_path() / "oem" / "Xtr60a.sql").c_str());
        d->gen_extract_script(d);
        cible_pilote_fermer(d);
        std::string script = essai::lire_fichier("oem/Xtr65a.sql");
        // Label and value are separate literals joined by the server, so the search has to include
        // the quotes and the plus sign between them.
        EXPECT_NE(script.find("--Interface: ' + 'QTB-SQL-Server interface'"), std::string::npos) << script.substr(0, 800);
        EXPECT_NE(script.find("--Version:  ' + '9.0'"), std::string::npos);

        const std::string fichier = essai::lire_fichier(fixture("srv_ventes.txt"));
        // The four rows cross both editions with both versions: each accepts its own and refuses
        // the other's. Nothing but the version changes in the text, so the version alone must
        // decide.
        struct cas {
            uint32_t oem;
            const char* version;
            int accepte;
        } CAS[] = {{0, "2.9.2.0", 1}, {0, "9.0", 0}, {1, "9.0", 1}, {1, "2.9.2.0", 0}};
        for (const cas& c : CAS) {
            SCOPED_TRACE(std::string(c.oem ? "OEM edition, " : "standard edition, ") + c.version);
            env_edition_oem_poser(qor_ctx(), c.oem);
            std::string t = fichier;
            t.replace(t.find("2.9.2.0"), 7, c.version);
            std::ofstream("edition.txt", std::ios::binary) << t;
            EXPECT_EQ(cible_reverse_fichier("edition.txt", 0), c.accepte);
        }
        env_edition_oem_poser(qor_ctx(), 0);
        cible_mode_lot(0);
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
}

}  // namespace
