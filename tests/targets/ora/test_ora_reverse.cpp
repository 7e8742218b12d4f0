/*
** The Oracle catalogue access without a server.  The nine extraction
** scripts are written by the library and then played by a small stand-in
** for SQL*Plus: each statement's select list (literals, CHR(10) and column
** expressions joined by "||") is evaluated over the rows of a catalogue
** kept in this file, and the printed rows make the extraction file.  What
** that covers: the statements' shape (one occurrence line per row, one
** "field value" line per item, long texts closed by the end-of-item
** marker on a line of their own), the header rows, the field names against
** the library's records, the scope conditions as quoted literals; not
** covered: whether a real Oracle accepts each query.  Each file is then
** reversed into a new schema, for the USER, ALL and DBA families and the
** three query versions.  The connection check runs over a stand-in of the
** SQL layer's statement table, and so does a live reverse of the DBA views with its owner
** names written as quoted literals.  A file reversed again into its own schema stops on the
** table the schema holds already and names it.
*/
#include "../../modeller/shell/qor_test.h"
#include "tests/modeller/targethost/modele_cible.h"

#include "modeller/targethost/cible_reverse.h"
#include "platform/base/env_reglages.h"
#include "platform/base/fic.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/gui/fen.h"
#include "platform/base/gui/gui_script.h"
#include "platform/base/vec.h"
#include "repository/api/rev.h"
#include "repository/api/rev_source_sql.h"
#include "targets/common/cible.h"

#include <set>

namespace {

// Every test calls this first inside its run, because a target opens from the folder set here. The
// six type files cover the versions the tests ask for: in the connection check's table an Oracle7
// banner gives id 23, 8.0 gives 52, 8i gives 70, 9i gives 71, 10g gives 86 and 11g gives 88.
void dossier_oracle()
{
    essai::dossier_cibles();
    essai::fs::path bin = essai::fs::path(QOR_BIN_DIR) / "target_s";
    // copy_file makes no missing folder, so app/target_s has to exist before this loop;
    // overwrite_existing lets a test start over files left there by another one.
    for (const char* f : {"qor_ora.so", "ora.tpl", "ora7.typ", "ora8.typ", "ora8i.typ", "ora9i.typ", "ora10g.typ", "ora11g.typ"})
        essai::fs::copy_file(bin / f, essai::fs::path("app/target_s") / f, essai::fs::copy_options::overwrite_existing);
    cibles_dossier_poser("app");
}

/* ---- the catalogue of the stand-in server ---- */

using ligne = std::map<std::string, std::string>;
const char* const PLUSIEURS = "\x01";

// Rows are picked by the record name a script prints after vq_occurrence_type, and each row is
// keyed by the field names the script prints as literals. A key spelt otherwise than the library
// spells it is simply never found, and its value comes out empty.
std::vector<ligne> lignes(const std::string& enreg, const std::string& instruction)
{
    // Several values are there to separate two readings. NOM has a col_len of 160 and a
    // char_length of 40 with char_used C, so a reader that knows character semantics yields 40
    // CHAR and another does not. CLIENT's comment holds a line end, which tests a long text spread
    // over two lines, and SYS_C004211 is a NOT NULL check the reverse must drop.
    static const std::map<std::string, std::vector<ligne>> CATALOGUE = {
        {"user", {{{"name", "SCOTT"}}}},
        {"tablespace", {{{"name", "USERS"}, {"init_extent", "5242880"}, {"next_extent", "10240"}, {"min_extents", "1"},
                         {"max_extents", "2147483645"}, {"pct_increase", "0"}}}},
        {"table", {{{"owner", "SCOTT"}, {"name", "CLIENT"}, {"init_extent", "65536"}, {"tbsp_name", "USERS"},
                    {"comments", "Clients of the shop,\nby name"}, {"degree", "         1"}, {"instances", "         1"}},
                   {{"owner", "SCOTT"}, {"name", "COMMANDE"}, {"degree", "DEFAULT"}, {"instances", "1"}}}},
        {"column",
         {{{"owner", "SCOTT"}, {"table_name", "CLIENT"}, {"name", "ID"}, {"column_id", "10"}, {"data_type", "NUMBER"}, {"col_len", "22"},
           {"data_prec", "10"}, {"data_scale", "0"}, {"col_null", "N"}},
          {{"owner", "SCOTT"}, {"table_name", "CLIENT"}, {"name", "NOM"}, {"column_id", "20"}, {"data_type", "VARCHAR2"}, {"col_len", "160"},
           {"char_used", "C"}, {"char_length", "40"}, {"col_null", "N"}},
          {{"owner", "SCOTT"}, {"table_name", "COMMANDE"}, {"name", "ID"}, {"column_id", "10"}, {"data_type", "NUMBER"}, {"col_len", "22"},
           {"data_prec", "10"}, {"col_null", "N"}},
          {{"owner", "SCOTT"}, {"table_name", "COMMANDE"}, {"name", "CLIENT_ID"}, {"column_id", "20"}, {"data_type", "NUMBER"},
           {"col_len", "22"}, {"data_prec", "10"}, {"col_null", "N"}},
          {{"owner", "SCOTT"}, {"table_name", "COMMANDE"}, {"name", "LIBELLE"}, {"column_id", "30"}, {"data_type", "VARCHAR2"},
           {"col_len", "20"}, {"col_null", "Y"}, {"data_default", "'n/a'"}}}},
        {"pk_uk_cst", {{{"owner", "SCOTT"}, {"table_name", "CLIENT"}, {"cst_name", "PK_CLIENT"}, {"type", "P"}},
                       {{"owner", "SCOTT"}, {"table_name", "COMMANDE"}, {"cst_name", "PK_COMMANDE"}, {"type", "P"}}}},
        {"fk_cst", {{{"owner", "SCOTT"}, {"table_name", "COMMANDE"}, {"cst_name", "FK_CLIENT"}, {"ref_owner", "SCOTT"},
                     {"ref_table_name", "CLIENT"}, {"del_rule", "CASCADE"}}}},
        {"check_cst", {{{"owner", "SCOTT"}, {"table_name", "COMMANDE"}, {"cst_name", "SYS_C004211"}, {"search", "\"CLIENT_ID\" IS NOT NULL"},
                        {"col_name", "CLIENT_ID"}},
                       {{"owner", "SCOTT"}, {"table_name", "COMMANDE"}, {"cst_name", "CK_LIBELLE"}, {"search", "LIBELLE <> 'x'"},
                        {"col_name", "LIBELLE"}}}},
        {"cst_col", {{{"owner", "SCOTT"}, {"table_name", "CLIENT"}, {"cst_name", "PK_CLIENT"}, {"col_name", "ID"}, {"pos", "1"}},
                     {{"owner", "SCOTT"}, {"table_name", "COMMANDE"}, {"cst_name", "PK_COMMANDE"}, {"col_name", "ID"}, {"pos", "1"}},
                     {{"owner", "SCOTT"}, {"table_name", "COMMANDE"}, {"cst_name", "FK_CLIENT"}, {"col_name", "CLIENT_ID"}, {"pos", "1"}}}},
        {"table_partition", {{{"part_owner", "SCOTT"}, {"part_table_name", "CLIENT"}, {"part_name", "P_BAS"}, {"part_seq_table", "10"},
                              {"part_value", "1000"}},
                             {{"part_owner", "SCOTT"}, {"part_table_name", "CLIENT"}, {"part_name", "P_HAUT"}, {"part_seq_table", "20"},
                              {"part_value", "MAXVALUE"}}}},
        {"table_part_cols", {{{"part_col_owner", "SCOTT"}, {"part_col_tab_name", "CLIENT"}, {"part_col_col_name", "ID"},
                              {"part_col_tab_own", "SCOTT"}, {"part_col_tab_part", "CLIENT"}, {"part_col_col_pos", "10"}}}},
        {"procedure", {{{"owner", "SCOTT"}, {"qor_proc_name", "GET_TOTAL"}, {"proc_name", "GET_TOTAL"}, {"is_fn", "FUNCTION"},
                        {"text", "FUNCTION GET_TOTAL RETURN NUMBER IS BEGIN RETURN 0; END;"}},
                       {{"owner", "SCOTT"}, {"qor_proc_name", "VENTES_PACKAGE"}, {"proc_name", "VENTES"}, {"is_fn", "PACKAGE"},
                        {"text", "PACKAGE VENTES AS PROCEDURE purge; END VENTES;"}}}},
        {"sequence", {{{"owner", "SCOTT"}, {"name", "SEQ_CLIENT"}, {"min_value", "1"}, {"max_value", "999999"}, {"increment", "1"},
                       {"cycle", "N"}, {"order", "N"}, {"cache", "20"}}}},
    };
    /* The second column query reads the columns of views: there are none. */
    if (enreg == "column" && instruction.find("VIEWS VIU") != std::string::npos) return {};
    // A record the catalogue does not hold gives no row at all, so its statement prints nothing,
    // just as a query over empty views would.
    auto it = CATALOGUE.find(enreg);
    return it == CATALOGUE.end() ? std::vector<ligne>{} : it->second;
}

/* The pieces of a select list joined by "||", outside quotes and parentheses. */
std::vector<std::string> morceaux(const std::string& t)
{
    std::vector<std::string> r;
    std::string courant;
    int profondeur = 0;
    // A doubled quote inside a literal flips this flag twice and leaves it as it was, so 'O''B'
    // stays one piece without a special case.
    bool cite = false;
    for (size_t i = 0; i < t.size(); ++i) {
        char c = t[i];
        if (c == '\'') cite = !cite;
        if (!cite && c == '(') ++profondeur;
        if (!cite && c == ')') --profondeur;
        // The split needs both bars, no open quote and no open parenthesis: 'owner
        // '||USER||CHR(10) gives three pieces, while a "||" inside a function's arguments stays
        // within its piece. The extra increment steps over the second bar.
        if (!cite && !profondeur && c == '|' && i + 1 < t.size() && t[i + 1] == '|') {
            r.push_back(courant);
            courant.clear();
            ++i;
            continue;
        }
        // Line ends are dropped because the scripts wrap their select lists; a piece that begins
        // on a new line must still compare equal to names such as CHR(10).
        if (c != '\n') courant += c;
    }
    // The last piece has no "||" after it and is added here, so the result holds at least one
    // piece even for an empty text.
    r.push_back(courant);
    return r;
}

// Only spaces go, and only at the two ends. It turns the literal 'name ' into the field name, and
// it lets an expression be compared whatever the spacing around its separators.
std::string rogner(std::string t)
{
    while (!t.empty() && t.front() == ' ') t.erase(t.begin());
    while (!t.empty() && t.back() == ' ') t.pop_back();
    return t;
}

/* What SQL*Plus would print for one statement, with SET HEADING OFF and PAGESIZE 0. */
std::string jouer(const std::string& instruction, const std::string& dbms_id, std::vector<std::string>& champs_lus)
{
    size_t debut = instruction.find("SELECT ");
    // The FROM at the start of a line is tried first, since a select list may hold a subquery with
    // a FROM of its own in mid-line. The search for " FROM " serves the statements written on one
    // line.
    size_t fin = instruction.find("\nFROM ");
    if (fin == std::string::npos) fin = instruction.find(" FROM ");
    EXPECT_NE(debut, std::string::npos) << instruction;
    // Seven is the length of "SELECT ", so the pieces start right after the keyword and stop
    // before the FROM that was found.
    std::vector<std::string> p = morceaux(instruction.substr(debut + 7, fin - debut - 7));
    std::string enreg;
    // The opening quote, the marker and its space make 20 characters, and the closing quote is one
    // more, hence 21. For 'vq_occurrence_type table', 26 characters long, the name kept is the 5
    // characters "table".
    if (!p.empty() && p[0].rfind("'vq_occurrence_type ", 0) == 0) enreg = p[0].substr(20, p[0].size() - 21);
    // A statement without an occurrence marker, such as the header's, still has to print once, so
    // it runs over one empty row. A statement with a marker prints as many rows as the catalogue
    // has, possibly none.
    std::vector<ligne> rangs = enreg.empty() ? std::vector<ligne>{ligne{}} : lignes(enreg, instruction);
    std::string sortie;
    for (const ligne& l : rangs) {
        // The field name carries over from the last literal to the expression that follows it: in
        // 'name '||TAB.NAME the literal sets "name" and the expression is then looked up under it,
        // whatever its own SQL text says.
        std::string rang, champ;
        for (const std::string& brut : p) {
            std::string x = rogner(brut);
            if (x == "CHR(10)") {
                // A line end leaves the current field name alone, so a long text printed on the
                // line below its label is still found under that label.
                rang += "\n";
            } else if (x.size() >= 2 && x.front() == '\'' && x.back() == '\'') {
                std::string lit;
                for (size_t i = 1; i + 1 < x.size(); ++i) {
                    lit += x[i];
                    // Two quotes in the literal stand for one: the first is kept and the second is
                    // stepped over, which turns 'O''BRIEN' into O'BRIEN.
                    if (x[i] == '\'' && x[i + 1] == '\'') ++i;
                }
                rang += lit;
                champ = rogner(lit);
            } else if (x == "GLOBAL_NAME") {
                rang += "VENTES.WORLD";
            } else if (x == "banner") {
                rang += "Oracle Database 11g Enterprise Edition Release 11.2.0.4.0 - 64bit Production";
            } else if (x.rfind("DECODE(INSTR(banner", 0) == 0 || x == "'23'") {
                // The test on the banner is not evaluated; the id of the case being played is
                // printed in its place, which lets one script be read back as different server
                // versions.
                rang += dbms_id;
            } else {
                // A field missing from the row prints nothing after its label, as a NULL joined by
                // "||" does in Oracle. It is still added to the list of fields read, under its
                // record's name.
                auto v = l.find(champ);
                if (v != l.end()) rang += v->second;
                champs_lus.push_back(enreg + "." + champ);
            }
        }
        // One line end closes each printed row, on top of those the statement makes itself with
        // CHR(10).
        sortie += rang + "\n";
    }
    return sortie;
}

/* The extraction file a script gives over the stand-in catalogue. */
std::string executer(const std::string& script, const std::string& dbms_id, std::vector<std::string>& champs_lus)
{
    std::string sortie, instruction;
    std::istringstream in(script);
    std::string l;
    while (std::getline(in, l)) {
        // The SET lines, EXIT and blank lines are skipped only between statements. Once a
        // statement has begun, each line belongs to it, so a text that starts with SET inside a
        // query is not lost.
        if (instruction.empty() && (l.rfind("SET ", 0) == 0 || l == "EXIT" || l.empty())) continue;
        // getline removes the line end and it is put back here, because the search for the main
        // FROM relies on finding it at the start of a line.
        instruction += l + "\n";
        // Only a semicolon that is the very last character of a line ends the statement; one
        // followed by other text on the same line does not.
        if (!l.empty() && l.back() == ';') {
            sortie += jouer(instruction, dbms_id, champs_lus);
            instruction.clear();
        }
    }
    // Text left over here means the script's last statement has no closing semicolon and was never
    // played.
    EXPECT_TRUE(instruction.empty()) << "a statement without its end: " << instruction;
    return sortie;
}


std::vector<std::string> noms(bd_base* b, const ii& o, const char* c, const char* lien, const char* ce)
{
    // The names are those of the objects linked to the given one, sorted so that a comparison does
    // not depend on the order of the links. Duplicates are kept, so an object made twice shows up
    // as a difference.
    std::vector<std::string> r;
    ii_enum e;
    ii x{};
    ii_enum_debut(b, &e, 0, &o, essai::attr(c, lien), &x);
    while (ii_enum_suivant(&e)) r.push_back(essai::lire(b, x, ce, "nom"));
    ii_enum_fin(&e);
    std::sort(r.begin(), r.end());
    return r;
}
ii trouver(bd_base* b, const ii& o, const char* c, const char* lien, const char* ce, const char* nom)
{
    // The enumeration runs to its end even after a match, so the last object of that name would
    // win. When no name matches, the identifier returned is all zero.
    ii_enum e;
    ii x{}, r{};
    ii_enum_debut(b, &e, 0, &o, essai::attr(c, lien), &x);
    while (ii_enum_suivant(&e))
        if (essai::lire(b, x, ce, "nom") == nom) r = x;
    ii_enum_fin(&e);
    return r;
}

// The test has two halves. The library first writes its nine scripts with SCOTT as the only owner
// in the scope; then each script is checked as text, played over the catalogue, and its output
// reversed into a schema of its own. Since the rows are the same for all nine, any difference
// between the schemas comes from the script or from the version id.
TEST(OraReverse, EachExtractionScriptGivesAFileThatReversesIntoASchema)
{
    // An ASSERT that fails in here leaves only this lambda; the outer test goes on to check the
    // run's status.
    qor_run r = qor_lancer({}, [] {
        dossier_oracle();
        cible_mode_lot(1);
        essai::modele m = essai::modele_creer(88);
        cible_descripteur* d = cible_pilote_ouvrir(m.b, &m.schema, 0);
        ASSERT_NE(d, nullptr);
        ASSERT_NE(d->gen_extract_script, nullptr);
        /* One owner whose name must stay a literal, every object of it. */
        portee_proprietaire p{};
        // The scope's entry selects all objects in each of its three groups. The structure starts
        // zeroed, so nothing else in it restricts the extraction.
        p.selections[0] = p.selections[1] = p.selections[2] = PORTEE_TOUS;
        p.selectionne = 1;
        std::strcpy(p.nom, "SCOTT");
        vec_allouer(qor_ctx(), &d->owner_scope, 0, sizeof p, 0, 0);
        vec_inserer(qor_ctx(), d->owner_scope, -1, &p);
        /* The host's own expander, as the extraction dialog installs it. */
        d->rev.expanseur = reinterpret_cast<void*>(static_cast<cible_where>(&extraction_portee_where));
        essai::fs::create_directories("scripts");
        // The answer to the file dialog is queued before the generator runs, because the generator
        // asks for it during the call. One file name is enough: the nine scripts are then read
        // from the folder of that name.
        fic_script_ajouter((essai::fs::current_path() / "scripts" / "Xtr7_usr.sql").string().c_str());
        d->gen_extract_script(d);
        EXPECT_EQ(fic_script_derniere_demande().titre, "Extract scripts folder");
        // The scope is freed and its handle cleared before the target closes, and the types base
        // likewise, so the descriptor handed to cible_pilote_fermer no longer carries a handle
        // that has been released.
        vec_liberer(qor_ctx(), d->owner_scope);
        d->owner_scope = 0;
        cible_fermer(d->types_base, 3);
        d->types_base = 0;
        cible_pilote_fermer(d);

        struct cas {
            const char* fichier;
            const char* id;
            bool partitions;
        } CAS[] = {
            {"Xtr7_usr.sql", "23", false}, {"Xtr7_all.sql", "23", false},  {"Xtr7_dba.sql", "23", false},
            {"Xtr8_usr.sql", "52", true},  {"Xtr8_all.sql", "70", true},   {"Xtr8_dba.sql", "52", true},
            {"Xtr9i_usr.sql", "88", true}, {"Xtr9i_all.sql", "71", true}, {"Xtr9i_dba.sql", "88", true},
        };
        // The id is what the banner test prints into the file's header. Xtr8 is played both as 52
        // and as 70, and Xtr9i as 88 and as 71, so one set of scripts is seen to serve two server
        // versions.
        for (const cas& c : CAS) {
            SCOPED_TRACE(c.fichier);
            std::string script = essai::lire_fichier("scripts/" + std::string(c.fichier));
            ASSERT_FALSE(script.empty());
            /* Every owner reaches the text as a literal or as USER, never bare. */
            bool usr = std::string(c.fichier).find("_usr") != std::string::npos;
            if (!usr) {
                EXPECT_NE(script.find("= 'SCOTT'"), std::string::npos);
            }
            // A quoted name does not match this text, since a quote then stands between the space
            // and the S; only a bare name would.
            EXPECT_EQ(script.find("= SCOTT"), std::string::npos);
            if (usr) {
                EXPECT_NE(script.find("||'owner '||USER||CHR(10)"), std::string::npos) << "USER is every object's owner";
            }
            if (std::string(c.fichier).find("_all") != std::string::npos) {
                EXPECT_NE(script.find("FROM ALL_USERS WHERE (USERNAME = 'SCOTT') ORDER BY USERNAME"), std::string::npos)
                    << "the users the ALL views show are read within the scope's owners";
            }
            std::vector<std::string> lus;
            std::string extraction = executer(script, c.id, lus);
            // The stream is a temporary, closed at the end of this statement, so the file is
            // complete on disk before the reverse opens it. Binary mode keeps the line ends as
            // they were printed.
            std::ofstream("extraction.txt", std::ios::binary) << extraction;
            ii schema{};
            // No destination schema is given, so each pass makes a new one and returns it in the
            // last argument. That is why the nine passes can all create CLIENT and COMMANDE
            // without meeting each other's tables.
            ASSERT_EQ(cible_reverse_fichier("extraction.txt", 0, nullptr, &schema), 1) << extraction;
            bd_base* b = base_courante();
            EXPECT_EQ(noms(b, schema, "repres_velq", "les_table", "table"), (std::vector<std::string>{"CLIENT", "COMMANDE"}));
            ii client = trouver(b, schema, "repres_velq", "les_table", "table", "CLIENT");
            ii commande = trouver(b, schema, "repres_velq", "les_table", "table", "COMMANDE");
            // The expected names are in alphabetical order, as noms sorts them, and not in the
            // order of the column ids.
            EXPECT_EQ(noms(b, commande, "table", "les_colonne", "colonne"), (std::vector<std::string>{"CLIENT_ID", "ID", "LIBELLE"}));
            // Primary and foreign keys hang on the same link of the table, so both names are
            // expected in one list.
            EXPECT_EQ(noms(b, commande, "table", "les_combinaison", "combinaison"), (std::vector<std::string>{"FK_CLIENT", "PK_COMMANDE"}));
            EXPECT_EQ(noms(b, commande, "table", "les_contrainte", "contrainte"), (std::vector<std::string>{"CK_LIBELLE"}))
                << "the system-named NOT NULL check is not kept";
            ii libelle = trouver(b, commande, "table", "les_colonne", "colonne", "LIBELLE");
            EXPECT_EQ(essai::lire(b, libelle, "colonne", "longueur"), "20");
            ii nom = trouver(b, client, "table", "les_colonne", "colonne", "NOM");
            ii dom{};
            bdut_join(b, &nom, essai::attr("colonne", "le_domaine"), &dom);
            /* Character semantics are read from Oracle 9i on. */
            bool neuf = std::string(c.fichier).rfind("Xtr9i", 0) == 0;
            // For NOM the 9i scripts bring char_used C and char_length 40, which make the domain
            // "VARCHAR2 (40 CHAR)". The older scripts do not bring them, and the plain type name
            // remains.
            EXPECT_EQ(essai::lire(b, dom, "domaine", "nom"), neuf ? "VARCHAR2 (40 CHAR)" : "VARCHAR2");
            EXPECT_EQ(noms(b, schema, "repres_velq", "les_procedure", "procedure"), (std::vector<std::string>{"GET_TOTAL", "VENTES_PACKAGE"}));
            EXPECT_EQ(noms(b, schema, "repres_velq", "les_sequence", "sequence"), (std::vector<std::string>{"SEQ_CLIENT"}));
            std::vector<std::string> parts = noms(b, client, "table", "les_part", "part");
            // The catalogue offers P_BAS and P_HAUT to every script, so an empty list for the Xtr7
            // files shows that neither partition reached the schema by that route.
            EXPECT_EQ(parts, c.partitions ? (std::vector<std::string>{"P_BAS", "P_HAUT"}) : std::vector<std::string>{});
            if (c.partitions) {
                ii bas = trouver(b, client, "table", "les_part", "part", "P_BAS");
                // The bound is read as 1000 and stored between parentheses.
                EXPECT_EQ(essai::lire(b, bas, "part", "valeurs"), "(1000)");
            }
            ii id = trouver(b, client, "table", "les_colonne", "colonne", "ID");
            if (c.partitions) {
                /* The partition key's column is linked to its table's partitioning, at its position. */
                EXPECT_EQ(noms(b, client, "table", "les_col_part", "colonne"), std::vector<std::string>{"ID"});
                EXPECT_EQ(essai::lire(b, id, "colonne", "sequence_part"), "10");
            }
            // ID has a col_len of 22 and a data_prec of 10; the 10 is what must be stored, since
            // the 22 is only the storage size of a NUMBER.
            EXPECT_EQ(essai::lire(b, id, "colonne", "longueur"), "10") << "a NUMBER's length is its precision";
            EXPECT_EQ(essai::lire(b, id, "colonne", "nb_decimale"), "<null>") << "a scale of 0 stores no decimals";
            // CLIENT does carry an init_extent of 65536 and a degree of 1 in the catalogue, so
            // these nulls come from the options and not from missing data.
            for (const char* physique : {"degre", "instances", "pctfree", "initrans", "initial_extnt"})
                EXPECT_EQ(essai::lire(b, client, "table", physique), "<null>") << "physical specifications were not asked for";
            EXPECT_EQ(essai::lire(b, client, "table", "parallelisme"), "0") << "a flag not read takes a new table's default";
        }
        cible_mode_lot(0);
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
}

/* The fuzz target's seed, read as the program reads a file: long texts after a line end, a
** system-named NOT NULL check, a partition bound, a trigger and a package. */
TEST(OraReverse, TheFuzzSeedReversesWithItsTexts)
{
    qor_run r = qor_lancer({}, [] {
        dossier_oracle();
        cible_mode_lot(1);
        // QOR_TEST_FIXTURES has to be set in the environment. The seed holds the records only,
        // without the header a reverse asks for, so the header is written in front of it below.
        std::string corps = essai::lire_fichier(std::string(std::getenv("QOR_TEST_FIXTURES")) +
                                                "/../fuzz/graines/fuzz_ora_extraction/corps.txt");
        ASSERT_FALSE(corps.empty());
        std::ofstream("seed.txt", std::ios::binary)
            << "--***** DO NOT MODIFY HEADER *****\n--Interface: QOR-Oracle interface\n--Version:  2.9.2.0\n"
               "--Database: FUZZ\n--DBMSID:   88\n--DBMS:     Oracle Database 11g\n--******** END OF HEADER *********\n"
            << corps;
        ii schema{};
        ASSERT_EQ(cible_reverse_fichier("seed.txt", 0, nullptr, &schema), 1);
        /* The same file from the other edition's scripts is refused before anything is made. */
        std::string autre = essai::lire_fichier("seed.txt");
        // The header comes first in the file, so the first match is its version line. The two
        // files differ in those seven characters alone, and a refusal can only come from the
        // version.
        autre.replace(autre.find("2.9.2.0"), 7, "4.2");
        std::ofstream("autre.txt", std::ios::binary) << autre;
        // The number of projects is taken just before the refused file and compared after it; a
        // run that made its destination first and checked the version later would leave one more.
        // The journal is emptied so that only this run's messages are searched.
        uint32_t projets = bd_get_nb_projet(base_courante());
        gui_journal_effacer();
        EXPECT_EQ(cible_reverse_fichier("autre.txt", 0), 0);
        EXPECT_EQ(bd_get_nb_projet(base_courante()), projets);
        std::string alertes;
        for (const gui_trace& t : gui_journal()) alertes += t.texte;
        EXPECT_NE(alertes.find("Interface version does not match the extracted file version."), std::string::npos) << alertes;
        bd_base* b = base_courante();
        ii client = trouver(b, schema, "repres_velq", "les_table", "table", "CLIENT");
        ii id = trouver(b, client, "table", "les_colonne", "colonne", "ID");
        // This value comes from the first file; the refused one must not have disturbed the schema
        // already made.
        EXPECT_EQ(essai::lire(b, id, "colonne", "nb_decimale"), "2");
        EXPECT_EQ(essai::lire(b, id, "colonne", "val_defaut"), "<null>") << "defaults were not asked for";
        EXPECT_EQ(noms(b, client, "table", "les_contrainte", "contrainte"), std::vector<std::string>{});
        ii p1 = trouver(b, client, "table", "les_part", "part", "P1");
        EXPECT_EQ(essai::lire(b, p1, "part", "valeurs"), "(MAXVALUE)") << "the line end before the value is skipped";
        ii tr = trouver(b, client, "table", "les_action", "action", "TR_CLIENT");
        EXPECT_EQ(essai::lire(b, tr, "action", "definition"), "BEFORE INSERT ON CLIENT FOR EACH ROW \nBEGIN NULL; END")
            << "the description after the trigger's name, then the body without its final ';'";
        ii paquet = trouver(b, schema, "repres_velq", "les_procedure", "procedure", "VENTES_PACKAGE");
        EXPECT_EQ(essai::lire(b, paquet, "procedure", "definition"), "AS PROCEDURE p; END VENTES");
        cible_mode_lot(0);
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
}

/* The OEM edition's library names itself otherwise: its scripts carry, and its check asks for,
** the second pair of interface name and version. */
TEST(OraReverse, TheEditionDecidesWhichInterfaceVersionAFileMustCarry)
{
    qor_run r = qor_lancer({}, [] {
        dossier_oracle();
        cible_mode_lot(1);
        std::string corps = essai::lire_fichier(std::string(std::getenv("QOR_TEST_FIXTURES")) +
                                                "/../fuzz/graines/fuzz_ora_extraction/corps.txt");
        struct cas {
            uint32_t oem;
            const char* version;
            int accepte;
        } CAS[] = {{0, "2.9.2.0", 1}, {0, "4.2", 0}, {1, "4.2", 1}, {1, "2.9.2.0", 0}};
        for (const cas& c : CAS) {
            SCOPED_TRACE(std::string(c.oem ? "OEM edition, " : "standard edition, ") + c.version);
            // The edition is a setting of the context and outlasts a single reverse, so it is set
            // again for each case and put back to 0 before the test ends.
            env_edition_oem_poser(qor_ctx(), c.oem);
            std::ofstream("edition.txt", std::ios::binary)
                << "--***** DO NOT MODIFY HEADER *****\n--Interface: QOR-Oracle interface\n--Version:  " << c.version
                << "\n--Database: FUZZ\n--DBMSID:   88\n--DBMS:     Oracle Database 11g\n"
                   "--******** END OF HEADER *********\n"
                << corps;
            EXPECT_EQ(cible_reverse_fichier("edition.txt", 0), c.accepte);
        }
        /* The scripts of the OEM edition write its pair into the header they select. */
        essai::modele m = essai::modele_creer(88);
        cible_descripteur* d = cible_pilote_ouvrir(m.b, &m.schema, 0);
        ASSERT_NE(d, nullptr);
        essai::fs::create_directories("oem");
        // The script requested here is the version 7 one and the script read below is the 9i one
        // for the DBA views: one request writes the whole set into the folder.
        fic_script_ajouter((essai::fs::current_path() / "oem" / "Xtr7_usr.sql").string().c_str());
        d->gen_extract_script(d);
        std::string script = essai::lire_fichier("oem/Xtr9i_dba.sql");
        EXPECT_NE(script.find("--Interface: QTB-Oracle interface'||CHR(10)||'--Version:  4.2'"), std::string::npos) << script;
        env_edition_oem_poser(qor_ctx(), 0);
        cible_fermer(d->types_base, 3);
        d->types_base = 0;
        cible_pilote_fermer(d);
        cible_mode_lot(0);
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
}

/* ---- the connection check over a stand-in statement table ---- */

std::string banniere;
// When this is set, allocating a statement fails, which is how a lost or refused connection is
// played.
bool echec = false;
// The buffer bound last, whatever its column. The banner query has one column, so its text is
// copied straight here without going through the maps.
char* tampon_lie = nullptr;
/* The live catalogue: the statements run, and rows by column expression for the queries it knows. */
std::vector<std::string> executees;
std::vector<std::map<std::string, std::string>> rangs;
// Index of the row the next fetch returns; executing a catalogue query sets it back to 0.
size_t rang_suivant = 0;
// Bound buffers and their sizes by column number, counted from 1 as in ODBC. The text of column
// c's expression is found at index c - 1 of the split select list.
std::map<uint16_t, std::pair<char*, int32_t>> liens;
std::map<uint16_t, int32_t*> indicateurs;
std::vector<std::string> colonnes_select;

// A query is recognised by a fragment of its text and its rows are keyed by the select list's
// expressions exactly as written there. The owner condition is not applied, and a query it does
// not know gives no rows, which the reader sees as an immediate end of data. An expression with no
// key in the row is returned as NULL.
std::vector<std::map<std::string, std::string>> rangs_de(const std::string& t)
{
    using R = std::map<std::string, std::string>;
    if (t.find("FROM DBA_USERS") != std::string::npos) return {R{{"USERNAME", "SCOTT"}}};
    if (t.find("FROM DBA_TABLES TAB, DBA_TAB_COMMENTS") != std::string::npos)
        return {R{{"TAB.OWNER", "SCOTT"}, {"TAB.TABLE_NAME", "CLIENT"}, {"CMTS.COMMENTS", "Clients of the shop"}},
                R{{"TAB.OWNER", "SCOTT"}, {"TAB.TABLE_NAME", "COMMANDE"}}};
    if (t.find("FROM DBA_TABLES TAB, DBA_TAB_COLUMNS") != std::string::npos)
        return {R{{"COL.OWNER", "SCOTT"}, {"COL.TABLE_NAME", "CLIENT"}, {"COL.COLUMN_NAME", "ID"}, {"COL.COLUMN_ID * 10", "10"},
                  {"COL.DATA_TYPE", "NUMBER"}, {"COL.DATA_LENGTH", "22"}, {"COL.DATA_PRECISION", "10"}, {"COL.NULLABLE", "N"}},
                R{{"COL.OWNER", "SCOTT"}, {"COL.TABLE_NAME", "COMMANDE"}, {"COL.COLUMN_NAME", "ID"}, {"COL.COLUMN_ID * 10", "10"},
                  {"COL.DATA_TYPE", "NUMBER"}, {"COL.DATA_LENGTH", "22"}, {"COL.DATA_PRECISION", "10"}, {"COL.NULLABLE", "N"}},
                R{{"COL.OWNER", "SCOTT"}, {"COL.TABLE_NAME", "COMMANDE"}, {"COL.COLUMN_NAME", "NOTE"}, {"COL.COLUMN_ID * 10", "20"},
                  {"COL.DATA_TYPE", "VARCHAR2"}, {"COL.DATA_LENGTH", "200"}, {"COL.NULLABLE", "Y"},
                  {"CMTS.COMMENTS", "What the client asked for"}}};
    if (t.find("FROM DBA_CONSTRAINTS CNST WHERE") != std::string::npos)
        return {R{{"CNST.TABLE_NAME", "CLIENT"}, {"CNST.CONSTRAINT_NAME", "PK_CLIENT"}, {"CNST.CONSTRAINT_TYPE", "P"}}};
    if (t.find("IN ('P','U','R')") != std::string::npos)
        return {R{{"CNST_COL.TABLE_NAME", "CLIENT"}, {"CNST_COL.CONSTRAINT_NAME", "PK_CLIENT"}, {"CNST_COL.COLUMN_NAME", "ID"},
                  {"CNST_COL.POSITION", "1"}}};
    return {};
}

/* The select list's expressions, split at the commas outside parentheses. */
std::vector<std::string> expressions(const std::string& t)
{
    std::vector<std::string> r;
    // The list ends at the first " FROM " of the text, and the 7 skips "SELECT ". Unlike morceaux,
    // this split does not follow quotes, so a comma inside a literal would cut the expression.
    size_t fin = t.find(" FROM ");
    std::string l = t.substr(7, fin - 7), courant;
    int profondeur = 0;
    for (char c : l) {
        // The depth keeps a function whole: DECODE(A,1,2), B gives two expressions and not four,
        // which matters because a column's number is its place in this list.
        if (c == '(') ++profondeur;
        if (c == ')') --profondeur;
        if (c == ',' && !profondeur) {
            r.push_back(rogner(courant));
            courant.clear();
        } else {
            courant += c;
        }
    }
    r.push_back(rogner(courant));
    return r;
}

sql_retour f_alloc(void*, void** h)
{
    /* A new statement has no bound buffers: the old ones are freed with their query. */
    liens.clear();
    indicateurs.clear();
    // The handle only has to be a valid address different from null; the other calls ignore it and
    // share one set of globals. This holds as long as a single statement is in use at a time.
    static int jeton;
    *h = &jeton;
    return echec ? REV_SQL_ERROR : REV_SQL_SUCCESS;
}
sql_retour f_free(void*, uint16_t option)
{
    // As in ODBC, closing the cursor keeps the bound columns for the next execution, while the
    // other options drop them here together with their indicators.
    if (option != REV_SQL_CLOSE) {
        liens.clear();
        indicateurs.clear();
    }
    return REV_SQL_SUCCESS;
}
sql_retour f_exec(void*, const char* t, int32_t)
{
    std::string texte = t;
    // The version query is not recorded in the list of executed statements. That list therefore
    // holds catalogue queries only, and while it is empty f_fetch knows it is still serving the
    // connection check.
    if (texte == "SELECT banner FROM v$version") {
        rangs.clear();
        return REV_SQL_SUCCESS;
    }
    executees.push_back(texte);
    rangs = rangs_de(texte);
    rang_suivant = 0;
    // The select list is split at execution so that a fetch can go from a bound column's number to
    // the expression it asked for.
    colonnes_select = expressions(texte);
    return REV_SQL_SUCCESS;
}
sql_retour f_bind(void*, uint16_t c, int16_t, void* t, int32_t n, int32_t* ind)
{
    tampon_lie = static_cast<char*>(t);
    liens[c] = {static_cast<char*>(t), n};
    indicateurs[c] = ind;
    return REV_SQL_SUCCESS;
}
sql_retour f_fetch(void*)
{
    // As long as a banner is set, or before any catalogue query, a fetch returns the banner and
    // never reports an end of data. This is why reverse_vivant empties the banner once connected:
    // otherwise each catalogue query would keep succeeding with that text.
    if (executees.empty() || banniere.size()) {
        std::strcpy(tampon_lie, banniere.c_str());
        return REV_SQL_SUCCESS;
    }
    if (rang_suivant >= rangs.size()) return REV_SQL_NO_DATA_FOUND;
    const auto& r = rangs[rang_suivant++];
    for (auto& [c, lien] : liens) {
        std::string v;
        // A column beyond the select list, or one the row does not hold, leaves the value empty.
        if (c >= 1 && size_t(c) <= colonnes_select.size()) {
            auto it = r.find(colonnes_select[c - 1]);
            if (it != r.end()) v = it->second;
        }
        // The copy is cut to the size given when the column was bound and is always terminated;
        // the indicator below still reports the full length.
        std::snprintf(lien.first, size_t(lien.second), "%s", v.c_str());
        // An empty value is reported as NULL, which agrees with Oracle, where an empty string is
        // NULL. For SCOTT the indicator receives 5. A column may be bound without an indicator,
        // hence the test.
        if (indicateurs[c]) *indicateurs[c] = v.empty() ? REV_SQL_NULL_DATA : int32_t(v.size());
    }
    return REV_SQL_SUCCESS;
}
// Extended fetches, positioning and statement options all fail, and f_fonctions answers that the
// function asked about is absent, so the rows of a reverse can only come one at a time through
// f_fetch.
sql_retour f_ext(void*, uint16_t, int32_t, uint32_t*, uint16_t*) { return REV_SQL_ERROR; }
sql_retour f_scroll(void*, uint16_t, int32_t, uint16_t) { return REV_SQL_ERROR; }
sql_retour f_option(void*, uint16_t, uint32_t) { return REV_SQL_ERROR; }
sql_retour f_fonctions(void*, uint16_t, uint16_t* e)
{
    *e = 0;
    return REV_SQL_SUCCESS;
}
// The code comes back unchanged and no message is shown, so the alerts a test counts are the
// library's own.
sql_retour f_erreur(contexte_module*, void*, void*, void*, sql_retour c) { return c; }
// The initialisers go by position and must stay in the order in which sql_appels declares its
// members.
const sql_appels FAUX{f_alloc, f_free, f_exec, f_bind, f_fetch, f_ext, f_scroll, f_option, f_fonctions, f_erreur};

TEST(OraConnexion, TheBannerGivesTheVersionAndAFixedTargetMustMatchIt)
{
    qor_run r = qor_lancer({}, [] {
        dossier_oracle();
        // The previous table is kept and put back at the end, since the table of calls is shared
        // by whatever uses the SQL layer afterwards.
        const sql_appels* avant = rev_sql_appels_poser(&FAUX);
        essai::modele m = essai::modele_creer(88);
        cible_descripteur* d = cible_pilote_ouvrir(m.b, &m.schema, 0);
        ASSERT_NE(d, nullptr);
        int connexion = 0;
        d->connection = &connexion;
        struct cas {
            const char* banniere;
            bool echec;
            uint32_t options;
            int32_t id_avant;
            // 1 is a usable connection, 2 a server whose version differs from the one the
            // synchronisation is fixed to, and 0 no connection. With 2 the target keeps its id: a
            // 9i banner against a target of 52 leaves 52.
            int32_t resultat;
            int32_t id;
            const char* alerte;
        } CAS[] = {
            {"Oracle7 Server Release 7.3.4.0.0 - Production", false, 0, 88, 1, 23, nullptr},
            {"Oracle8i Enterprise Edition Release 8.1.7.0.0 - Production", false, 0, 88, 1, 70, nullptr},
            {"Oracle8 Enterprise Edition Release 8.0.5.0.0 - Production", false, 0, 88, 1, 52, nullptr},
            {"Oracle9i Enterprise Edition Release 9.2.0.1.0 - Production", false, 0, 88, 1, 71, nullptr},
            {"Oracle Database 10g Enterprise Edition Release 10.2.0.1.0 - Prod", false, 0, 88, 1, 86, nullptr},
            {"Oracle Database 12c Enterprise Edition Release 12.1.0.2.0", false, 0, 23, 1, 88, "not supported"},
            {"Oracle9i Enterprise Edition Release 9.2.0.1.0 - Production", false, CIBLE_OPT_SYNCHRO, 52, 2, 52, "not compatible"},
            {"", true, 0, 88, 0, 88, "not connected to a supported version"},
        };
        for (const cas& c : CAS) {
            banniere = c.banniere;
            echec = c.echec;
            d->options = c.options;
            // A successful connection overwrites the id, so it is set again before each case. The
            // 12c case starts from 23 to show that the 88 it ends with comes from the banner.
            d->dbms_id = c.id_avant;
            gui_journal_effacer();
            EXPECT_EQ(d->connect(d), c.resultat) << c.banniere;
            EXPECT_EQ(d->dbms_id, c.id) << c.banniere;
            std::string alertes;
            for (const gui_trace& t : gui_journal())
                if (t.genre == "alerte") alertes += t.texte;
            if (c.alerte) {
                EXPECT_NE(alertes.find(c.alerte), std::string::npos) << alertes;
            } else {
                // A case without an expected alert demands silence, so a warning added for a
                // supported version would fail here.
                EXPECT_EQ(alertes, "");
            }
        }
        d->connection = nullptr;
        cible_fermer(d->types_base, 3);
        d->types_base = 0;
        cible_pilote_fermer(d);
        rev_sql_appels_poser(avant);
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
}

// The window procedure does nothing, which leaves the test to call the page's own procedure
// directly with the events it chooses.
int rien(fenetre, fen_evt*) { return 0; }

/* A live reverse of the DBA views over the stand-in, the owners SCOTT and O'BRIEN in the scope,
** the reverse page's conditions set by its procedure (`decocher`: the boxes unchecked after its
** defaults).  The destination's database and schema. */
std::pair<bd_base*, ii> reverse_vivant(const std::vector<int32_t>& decocher)
{
    const sql_appels* avant = rev_sql_appels_poser(&FAUX);
    essai::modele m = essai::modele_creer(88);
    cible_descripteur* d = cible_pilote_ouvrir(m.b, &m.schema, 0);
    EXPECT_NE(d, nullptr);
    if (!d) return {};
    int connexion = 0;
    // The descriptor and its reverse settings each hold the connection, and both are set here and
    // cleared together before the target closes.
    d->connection = d->rev.connexion = &connexion;
    banniere = "Oracle Database 11g Enterprise Edition Release 11.2.0.4.0 - 64bit Production";
    echec = false;
    // The list outlives a call, and a second reverse in the same run must start with it empty for
    // the banner to be served again.
    executees.clear();
    // The live option is set before the page is created because the page's view families are off
    // without it.
    d->options = CIBLE_OPT_LIVE;
    EXPECT_EQ(d->connect(d), 1);
    banniere.clear();
    fenetre f = 0;
    dlg_creer2(qor_ctx(), &f, 0, d->lib_handle, 21683, DLG_NON_MODAL, rien, 0, nullptr);
    EXPECT_NE(f, 0u);
    fen_evt e{};
    e.w[0] = EV_CREER;
    d->reverse_proc(d, f, &e);
    e.w[0] = EV_ITEM;
    e.w[1] = 22;
    d->reverse_proc(d, f, &e);
    for (int32_t item : decocher) {
        // The box is changed first and the event sent after it, because the page's procedure takes
        // the condition from the state of the box. This comes after EV_CREER, which would put the
        // defaults back.
        dlg_set_porte(f, item, 0);
        e.w[1] = uint32_t(item);
        d->reverse_proc(d, f, &e);
    }
    // The window can go before the reverse runs: the choices made on it are already in the
    // descriptor.
    fen_detruire(f);
    portee_proprietaire p{};
    p.selections[0] = p.selections[1] = p.selections[2] = PORTEE_TOUS;
    p.selectionne = 1;
    std::strcpy(p.nom, "SCOTT");
    vec_allouer(qor_ctx(), &d->owner_scope, 0, sizeof p, 0, 0);
    vec_inserer(qor_ctx(), d->owner_scope, -1, &p);
    // The same structure is filled again for the second owner, which works because the vector took
    // a copy of the first; -1 adds at the end, so SCOTT stays ahead of O'BRIEN in the conditions.
    std::strcpy(p.nom, "O'BRIEN");
    vec_inserer(qor_ctx(), d->owner_scope, -1, &p);
    d->rev.expanseur = reinterpret_cast<void*>(static_cast<cible_where>(&extraction_portee_where));
    EXPECT_EQ(cible_reverse_executer(d), 1);
    // The destination is read before cible_pilote_fermer, after which the descriptor must not be
    // used. The database and schema themselves stay open for the caller's checks.
    std::pair<bd_base*, ii> r{d->phys_db, d->phys_schema_ii};
    vec_liberer(qor_ctx(), d->owner_scope);
    d->owner_scope = 0;
    d->connection = d->rev.connexion = nullptr;
    cible_fermer(d->types_base, 3);
    d->types_base = 0;
    cible_pilote_fermer(d);
    rev_sql_appels_poser(avant);
    return r;
}

TEST(OraConnexion, ALiveReverseReadsTheDbaViewsWithOwnersAsLiterals)
{
    qor_run r = qor_lancer({}, [] {
        dossier_oracle();
        cible_mode_lot(1);
        auto [b, schema] = reverse_vivant({});
        std::string tout;
        for (const std::string& t : executees) tout += t + "\n";
        // Both owners must appear as literals joined by OR, and the quote inside O'BRIEN must be
        // doubled; undoubled, it would end the literal early. The line end after OR is part of the
        // text the expander writes.
        EXPECT_NE(tout.find("FROM DBA_TABLES TAB, DBA_TAB_COMMENTS CMTS WHERE (TAB.OWNER = 'SCOTT' OR\nTAB.OWNER = 'O''BRIEN') AND"),
                  std::string::npos) << tout;
        EXPECT_EQ(tout.find("$"), std::string::npos) << "every marker expanded\n" << tout;
        EXPECT_EQ(noms(b, schema, "repres_velq", "les_table", "table"), (std::vector<std::string>{"CLIENT", "COMMANDE"}));
        ii commande = trouver(b, schema, "repres_velq", "les_table", "table", "COMMANDE");
        EXPECT_EQ(noms(b, commande, "table", "les_colonne", "colonne"), (std::vector<std::string>{"ID", "NOTE"}));
        ii client = trouver(b, schema, "repres_velq", "les_table", "table", "CLIENT");
        EXPECT_EQ(noms(b, client, "table", "les_combinaison", "combinaison"), (std::vector<std::string>{"PK_CLIENT"}));
        cible_mode_lot(0);
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
}

/* The reverse page's "Add comments" reaches the reader: the comment fields are read only with it. */
TEST(OraConnexion, TablesAndColumnsGetTheirCommentsOnlyWhenAsked)
{
    qor_run r = qor_lancer({}, [] {
        dossier_oracle();
        cible_mode_lot(1);
        struct cas {
            const char* nom;
            // 17 is the item of the box on the reverse page; with 0 the list passed to
            // reverse_vivant is empty and the page keeps its defaults.
            int32_t decocher;        /* the box unchecked, 0 none */
            const char* table;
            const char* colonne;
        };
        const cas CAS[] = {
            {"the page's defaults", 0, "Clients of the shop", "What the client asked for"},
            {"Add comments unchecked", 17, "<null>", "<null>"},
        };
        for (const cas& c : CAS) {
            SCOPED_TRACE(c.nom);
            auto [b, schema] = reverse_vivant(c.decocher ? std::vector<int32_t>{c.decocher} : std::vector<int32_t>{});
            ii client = trouver(b, schema, "repres_velq", "les_table", "table", "CLIENT");
            ii commande = trouver(b, schema, "repres_velq", "les_table", "table", "COMMANDE");
            ii note = trouver(b, commande, "table", "les_colonne", "colonne", "NOTE");
            // The same rows are served in both cases, comments included, so a null here shows that
            // the reader left the field alone and not that the catalogue had none.
            EXPECT_EQ(essai::lire(b, client, "table", "notice"), c.table);
            EXPECT_EQ(essai::lire(b, note, "colonne", "notice"), c.colonne);
        }
        cible_mode_lot(0);
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
}

/* An index that no key takes keeps its name for its index key; only a name a key already has
** takes a number. */
TEST(OraReverse, AnIndexKeyLeftAloneIsNamedAfterItsIndex)
{
    qor_run r = qor_lancer({}, [] {
        dossier_oracle();
        cible_mode_lot(1);
        std::string corps = "vq_occurrence_type user\nname SCOTT\n"
                            "vq_occurrence_type table\nowner SCOTT\nname T\n";
        // Incremented before use, so the columns A to D get the ids 10, 20, 30 and 40, spaced by
        // ten as in the other extraction files.
        int rang = 0;
        for (const char* c : {"A", "B", "C", "D"})
            corps += std::string("vq_occurrence_type column\nowner SCOTT\ntable_name T\nname ") + c + "\ncolumn_id " +
                     std::to_string(10 * ++rang) + "\ndata_type NUMBER\ncol_len 22\ncol_null N\n";
        // Writes a key and its single column, in that order, so the column's record finds a key of
        // that name already described.
        auto cle = [&](const char* nom, const char* type, const char* colonne) {
            corps += std::string("vq_occurrence_type pk_uk_cst\nowner SCOTT\ntable_name T\ncst_name ") + nom + "\ntype " + type +
                     "\nvq_occurrence_type cst_col\nowner SCOTT\ntable_name T\ncst_name " + nom + "\ncol_name " + colonne +
                     "\npos 1\n";
        };
        // The index counterpart: the index record names both its owner and its table's owner, and
        // its column's record refers back to it by index owner and name.
        auto index = [&](const char* nom, const char* colonne) {
            corps += std::string("vq_occurrence_type index\nowner SCOTT\nindex_name ") + nom +
                     "\ntable_owner SCOTT\ntable_name T\nidx_unique NONUNIQUE\n"
                     "vq_occurrence_type index_col\nindex_owner SCOTT\nindex_name " + nom + "\ncol_name " + colonne +
                     "\npos 1\n";
        };
        cle("PK_T", "P", "A");
        cle("UK_B", "U", "B");
        // The three indexes cover three situations. PK_T has the name and the column of the
        // primary key and merges with it. UK_B has the name of a key but lies on column C instead
        // of B, so it stays apart as UK_B_1. IX_D matches no key and keeps its name.
        index("PK_T", "A");
        index("UK_B", "C");
        index("IX_D", "D");
        std::ofstream("index.txt", std::ios::binary)
            << "--***** DO NOT MODIFY HEADER *****\n--Interface: QOR-Oracle interface\n--Version:  2.9.2.0\n"
               "--Database: VENTES\n--DBMSID:   88\n--DBMS:     Oracle Database 11g\n--******** END OF HEADER *********\n"
            << corps;
        ii schema{};
        ASSERT_EQ(cible_reverse_fichier("index.txt", 0, nullptr, &schema), 1);
        bd_base* b = base_courante();
        ii t = trouver(b, schema, "repres_velq", "les_table", "table", "T");
        EXPECT_EQ(noms(b, t, "table", "les_combinaison", "combinaison"), (std::vector<std::string>{"IX_D", "PK_T", "UK_B", "UK_B_1"}))
            << "PK_T's index merged into its key; the index keys of IX_D and UK_B left alone";
        ii ix = trouver(b, t, "table", "les_combinaison", "combinaison", "IX_D");
        // The code name is checked apart from the name, as it is a separate attribute of the key.
        EXPECT_EQ(essai::lire(b, ix, "combinaison", "nom_code"), "IX_D");
        cible_mode_lot(0);
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
}

/* A file reversed again into the schema it made: its table is one the run did not create, so the
** run stops on it, names it by its kind and name, and leaves the schema as it was. */
TEST(OraReverse, ATableTheSchemaHoldsAlreadyCancelsTheReverseWithItsName)
{
    // Declared outside the lambda and captured by reference, so the messages gathered during the
    // run can still be compared after it has ended.
    std::vector<std::string> alertes;
    qor_run r = qor_lancer({}, [&] {
        dossier_oracle();
        cible_mode_lot(1);
        std::ofstream("deux_fois.txt", std::ios::binary)
            << "--***** DO NOT MODIFY HEADER *****\n--Interface: QOR-Oracle interface\n--Version:  2.9.2.0\n"
               "--Database: VENTES\n--DBMSID:   88\n--DBMS:     Oracle Database 11g\n--******** END OF HEADER *********\n"
               "vq_occurrence_type user\nname SCOTT\nvq_occurrence_type table\nowner SCOTT\nname CLIENT\n"
               "vq_occurrence_type column\nowner SCOTT\ntable_name CLIENT\nname ID\ncolumn_id 10\ndata_type NUMBER\n"
               "col_len 22\ncol_null N\n";
        ii schema{};
        ASSERT_EQ(cible_reverse_fichier("deux_fois.txt", 0, nullptr, &schema), 1);
        cible_mode_lot(0);
        gui_journal_effacer();
        ii encore{};
        // The schema made by the first pass is now given as the destination, unlike the other file
        // reverses here, and the run must return 0 as soon as it meets CLIENT there.
        EXPECT_EQ(cible_reverse_fichier("deux_fois.txt", 0, &schema, &encore), 0);
        for (const gui_trace& t : gui_journal())
            if (t.genre == "alerte") alertes.push_back(t.texte);
        bd_base* b = base_courante();
        // One table and one column remain: the cancelled run added no second CLIENT and did not
        // repeat ID in the existing one.
        EXPECT_EQ(noms(b, schema, "repres_velq", "les_table", "table"), (std::vector<std::string>{"CLIENT"}));
        ii client = trouver(b, schema, "repres_velq", "les_table", "table", "CLIENT");
        EXPECT_EQ(noms(b, client, "table", "les_colonne", "colonne"), (std::vector<std::string>{"ID"}));
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
    // The whole list is compared, so a second alert would fail the test as much as a wrong text.
    EXPECT_EQ(alertes, (std::vector<std::string>{"Table \"CLIENT\" already exists.\nReverse cancelled."}));
}

}  // namespace
