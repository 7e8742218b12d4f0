/*
** Template runs over a small model, with the words of the qor_repi plug-in:
** the DDL fixture (tables/ddl.tpl: CREATE TABLE blocks, SEP, child
** connectors, a condition, FILE diversions), then the rules of each class,
** domains, quoting, layout, variables, user functions, and the errors a run
** raises (unknown template, FILE outside the output folder, a template that
** contains itself), each leaving nothing behind.
*/
#include "modele_repi_test.h"

#include "platform/base/es.h"
#include "repository/api/templ.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

/* Conditions: "est_primaire" (a key of category 0 numbered 0), "vrai", "faux". */
int32_t condition_resoudre(contexte_module*, const char* nom, void*)
{
    // The position in the list is the number the parser stores and condition_evaluer later gets:
    // 0, 1 and 2 in this order. The two functions must be changed together.
    for (int32_t i = 0; const char* n : {"est_primaire", "vrai", "faux"}) {
        if (std::strcmp(nom, n) == 0) return i;
        i++;
    }
    return -1;
}

// Answers 1 or 0 for a number given out by condition_resoudre; number 0 is the one that reads the
// model.
int32_t condition_evaluer(int32_t no, bd_base* db, ii* occ, void*)
{
    if (no == 1) return 1;
    if (no == 2) return 0;
    // Reads an attribute of the occurrence as a 16-bit number. A null value answers -1, which
    // equals no 0 below, so an occurrence without a category does not pass as a primary key.
    auto mot = [&](const char* a) {
        bd_valeur v{};
        if (bdut_consulter(db, occ, bd_find_pmattr_uniq_tf(db->ctx, a, BD_FILTRE_TOUS), &v) & BD_VAL_NUL) return -1;
        uint16_t n;
        std::memcpy(&n, bd_val(&v), sizeof n);
        return int(n);
    };
    return mot("categorie") == 0 && mot("no_cle") == 0;
}

/* "longueur_type": the type then the PARM in parentheses; "echouer" raises. */
int32_t longueur_type(str_dyn sortie, bd_base* db, ii*, bd_valeur* v, const char* parm, void*)
{
    // The "?" stays when the declaration has no ATTR or the value is null, so the function writes
    // something in both cases.
    char t[STR_TAILLE_VALEUR] = "?";
    if (v && !(v->flags & BD_VAL_NUL)) to_str(db->ctx, t, v->type, bd_val(v));
    str_dyn_cat(db->ctx, sortie, t);
    // parm is null when the declaration has no PARM, and then no parentheses are written. With
    // type INTEGER and PARM giving 1 the result is "INTEGER(1)".
    if (parm) {
        str_dyn_cat(db->ctx, sortie, "(");
        str_dyn_cat(db->ctx, sortie, parm);
        str_dyn_cat(db->ctx, sortie, ")");
    }
    return 0;
}
// Raises instead of returning, which lets the tests follow a foreign error code through a run and
// count what is left behind.
int32_t echouer(str_dyn, bd_base* db, ii*, bd_valeur*, const char*, void*)
{
    raise_erreur_avec_msg(db->ctx, 4242, "a user function failed");
}

// The parser keeps the address returned here and a run calls it, so the functions must have the
// exact signature that user functions have.
void* fonction_resoudre(contexte_module*, const char* nom, void*)
{
    if (std::strcmp(nom, "longueur_type") == 0) return reinterpret_cast<void*>(&longueur_type);
    if (std::strcmp(nom, "echouer") == 0) return reinterpret_cast<void*>(&echouer);
    return nullptr;
}

// QOR_TEST_FIXTURES must name the folder that holds templates/. A file that cannot be opened gives
// an empty text.
std::string fixture(const char* nom)
{
    std::ifstream f(std::string(std::getenv("QOR_TEST_FIXTURES")) + "/templates/" + nom);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// Sets up the model, loads the plug-in that fills r, and clears the output folder; each test then
// calls analyser to parse a source and executer to run a template from it. TearDown undoes this in
// the opposite order.
struct TemplExec : ModeleRepiTest {
    void SetUp() override
    {
        ModeleRepiTest::SetUp();
        // r is filled by code from this library, so the library stays loaded until repi_exit has
        // run in TearDown.
        lib = fic_load_library(ctx(), "qor_repi.dll");
        using entree_t = int32_t (*)(contexte_module*, repi*, void* const*, const void*, void*, int32_t);
        // The cast has to repeat the signature of the exported function by hand; the compiler
        // cannot check it.
        auto entree = reinterpret_cast<entree_t>(fic_get_proc_address(ctx(), lib, "zoq_repi_init2"));
        ASSERT_EQ(entree(ctx(), &r, metas.data(), nullptr, nullptr, 2), 1);
        modele();
        dossier = fs::current_path() / "sortie";
        // The folder is removed and not made again: files of an earlier test cannot satisfy a
        // check, and the run has to create the folder itself.
        fs::remove_all(dossier);
    }
    void TearDown() override
    {
        // The template context refers to r, so it goes first; then r is released, and then the
        // library that filled it.
        templ_exit(&templ);
        repi_exit(ctx(), &r);
        fic_unload_library(ctx(), lib);
        ModeleRepiTest::TearDown();
    }

    // Parses a source into templ and points it at the output folder. A failed ASSERT returns from
    // this function only, and the calling test goes on.
    void analyser(const std::string& source)
    {
        // Several tests parse a second source, so the set of the previous one is released first.
        templ_exit(&templ);
        static const templ_rappels rappels{fonction_resoudre, condition_resoudre, condition_evaluer};
        es_flux flux{};
        ASSERT_EQ(es_ouvrir_memoire(ctx(), &flux, source.data(), source.size()), 0);
        std::string rapport;
        es_set_visionneuse({nullptr, [&](contexte_module*, es_flux*, const std::string& t) { rapport += t; }});
        int bon = templ_init(ctx(), &templ, &rappels, &r, &flux, nullptr);
        // The viewer holds a reference to the local rapport. It is taken down before the ASSERT
        // below, which can leave the function early.
        es_set_visionneuse({});
        es_abandonner(ctx(), &flux);
        ASSERT_EQ(bon, 1) << rapport;
        // The context stores just a char pointer, so the path is kept in a member that outlives
        // this call.
        chemin_sortie = dossier.string();
        templ.dossier_sortie = chemin_sortie.c_str();
    }

    /* The text a run writes ("<none>" when it produced nothing). */
    std::string executer(const char* nom, const ii& o, int32_t tab = 0, std::vector<const char*> args = {})
    {
        es_flux flux{};
        EXPECT_EQ(es_ouvrir2(ctx(), nullptr, &flux, ES_MEMOIRE, 0, nullptr, nullptr), 0);
        // Tests call this function expecting a raise, and the guard gives the stream back on that
        // way out as well.
        a_la_sortie fin([&] { es_abandonner(ctx(), &flux); });
        // The run takes a pointer it could write through, so it gets a copy and the caller's
        // occurrence stays as it was.
        ii x = o;
        // A tab width of 0 indents with blanks alone. The strings in args become the variables
        // $0;, $1; and so on.
        int produit = templ_exec_v(&templ, &flux, nom, base, &x, tab, nullptr, int32_t(args.size()), args.data());
        std::string t = es_get_texte(&flux);
        if (!produit) {
            EXPECT_EQ(t, "");
            return "<none>";
        }
        return t;
    }

    // Walks the columns of a table and returns the occurrence whose nom_code equals nom; each step
    // of the walk puts the current column in c.
    ii colonne_de(const ii& t, const char* nom)
    {
        repi_enum e;
        ii c{};
        repi_enum_begin(&e, &r, repi_get_fno(ctx(), &r, "colonnes", 1), base, const_cast<ii*>(&t), &c);
        // The return inside the loop leaves the walk before its end, so closing it is left to the
        // guard.
        a_la_sortie fin([&] { repi_enum_end(&e); });
        while (repi_enum_next(&e)) {
            bd_valeur v{};
            repi_get_val(&r, repi_get_fno(ctx(), &r, "nom_code", 0), base, &c, &v);
            if (texte(v) == nom) return c;
        }
        // An unknown name fails the test but still gives back an empty occurrence, since a
        // function with a result cannot use ASSERT.
        ADD_FAILURE() << nom;
        return {};
    }

    void* lib = nullptr;
    repi r{};
    templ_contexte templ{};
    fs::path dossier;
    // Holds the characters templ.dossier_sortie points to; changing this string while templ is in
    // use would leave that pointer behind.
    std::string chemin_sortie;
};

TEST_F(TemplExec, TheDdlFixtureWritesCreateTableBlocks)
{
    analyser(fixture("ddl.tpl"));
    EXPECT_EQ(executer("ddl", schema),
              "CREATE TABLE CLIENT (\n"
              "    ID                  INTEGER NOT NULL,\n"
              "    NOM                 VARCHAR NOT NULL,\n"
              "    VILLE               VARCHAR,\n"
              "    CONSTRAINT PK_CLIENT PRIMARY KEY (ID)\n"
              ");\n"
              "\n"
              "CREATE TABLE COMMANDE (\n"
              "    NO                  INTEGER NOT NULL,\n"
              "    CLIENT              CHAR(10)\n"
              ");\n");
    /* A tab width of 4 indents through tab stops; columns still line up. */
    std::string avec_tabs = executer("table_ddl", client, 4);
    // With tab stops every 4 columns, the indent is one tab and "ID" ends at column 6. Two blanks
    // reach the stop at 8 and four tabs reach 24, the column where the types stand in the version
    // with blanks.
    EXPECT_NE(avec_tabs.find("\n\tID  \t\t\t\tINTEGER NOT NULL,\n"), std::string::npos) << avec_tabs;

    // A template with FILE gives its path to the caller in place of its text, so the list of files
    // is itself the result of the run.
    EXPECT_EQ(executer("fichiers", schema), "-- files:\ntables/CLIENT.sql\ntables/COMMANDE.sql");
    std::ifstream f(dossier / "tables" / "COMMANDE.sql");
    std::stringstream s;
    s << f.rdbuf();
    EXPECT_EQ(s.str(), "CREATE TABLE COMMANDE (\n    NO                  INTEGER NOT NULL,\n    CLIENT              CHAR(10)\n);\n")
        << "the folder was made and the table's text diverted into its file";
}

TEST_F(TemplExec, ConnectorsSeparateTheirChildrenAndSingleOnesTakeChild1)
{
    // The names are short because the shape matters: t has two children, k one child and a CHILD1,
    // c a domain that empties some children, and vide a connector that finds none.
    analyser("t CONN tables CHILD=n SEP=\"|\" PREF=\"<\" SUF=\">\" CHILD1=un;"
             "c CONN colonnes CHILD=seulement_id SEP=\",\" NULL=\"vide\";"
             "k CONN combinaisons CHILD=n CHILD1=\"[$nom_code;]\" PREF=\"<\";"
             "vide CONN membres CHILD=n CHILD1=un NULL=\"rien\";"
             "seulement_id ATTR nom_code DOM=ids;"
             "ids CDOM (\"ID\", \"id\") (\"VILLE\", \"ville\") (DEFAULT, \"\");"
             "n ATTR nom_code; nom_code ATTR nom_code; un TEMPL \"un:$nom_code;\";");
    EXPECT_EQ(executer("t", schema), "<CLIENT|COMMANDE>") << "two: CHILD each, SEP between, PREF and SUF around";
    // CHILD1 replaces the whole frame: k has PREF="<", yet the brackets in the result come from
    // the CHILD1 string itself.
    EXPECT_EQ(executer("k", client), "[PK_CLIENT]") << "one with CHILD1: CHILD1 alone, no PREF";
    // The columns are ID, NOM and VILLE. NOM falls to the DEFAULT entry, which is empty, and it
    // leaves no second comma behind.
    EXPECT_EQ(executer("c", client), "id,ville") << "a child that gives nothing takes no separator";
    EXPECT_EQ(executer("c", commande), "vide") << "no child gives text: the NULL text";
    EXPECT_EQ(executer("vide", client), "rien") << "a table is no key: no members, the NULL text";
}

TEST_F(TemplExec, GroupsAndVariables)
{
    // IF=faux drops b and IFNOT=vrai drops c, so one of three members remains. The choice between
    // PREF and PREF1 follows the members that gave text, not those listed.
    analyser("g GROUP (a, b, c) SEP=\", \" PREF=\"(\" SUF=\")\" PREF1=\"[\" SUF1=\"]\" NULL=\"-\";"
             "a TEMPL \"A\" IF=vrai; b TEMPL \"B\" IF=faux; c TEMPL \"C\" IFNOT=vrai;"
             "h GROUP (c) NULL=\"aucun\";");
    EXPECT_EQ(executer("g", client), "[A]") << "one member: PREF1 and SUF1";
    EXPECT_EQ(executer("h", client), "aucun");
    // The second source turns b around with IFNOT=faux, so two members remain and the plural frame
    // is used.
    analyser("g GROUP (a, b, c) SEP=\", \" PREF=\"(\" SUF=\")\" NULL=\"-\";"
             "a TEMPL \"A\" IF=vrai; b TEMPL \"B\" IFNOT=faux; c TEMPL \"C\" IF=faux;"
             "v GROUP (w, u) VAR1=\"un\" SEP=\"/\"; w TEMPL \"$1;$0;\"; u TEMPL \"$1;\" VAR1=\"deux\";"
             "arg TEMPL \"<$0;|$1;|$9;>\";");
    EXPECT_EQ(executer("g", client), "(A, B)") << "two members: PREF, SEP, SUF";
    // For w, $1; is the VAR1 of the group and $0; the argument, giving "un" and "zero". The member
    // u has a VAR1 of its own, which hides the one of the group for u alone.
    EXPECT_EQ(executer("v", client, 0, {"zero"}), "unzero/deux") << "VAR1 seen by members, shadowed by one for itself";
    // $0; is "a", $1; was passed as an empty string and $9; was not passed at all. The last two
    // both write nothing, and the third argument is not used.
    EXPECT_EQ(executer("arg", client, 0, {"a", "", "c"}), "<a||>") << "an empty argument leaves its variable unset";
}

/* A separator that is built for the run (a declaration, a variable, a layout
** item, a text over 255 bytes) is one result put between every two pieces:
** each use takes its own copy, and the run frees it once. */
TEST_F(TemplExec, SeparatorsThatAreNotPlainTextServeEveryPiece)
{
    ii d = colonne_de(client, "ID");
    // 300 bytes take the separator over the 255 that one piece of plain text can hold.
    std::string long_sep(300, '-');
    analyser("c_decl CONN colonnes CHILD=n SEP=virgule; virgule TEMPL \",\";"
             "c_var CONN colonnes CHILD=n SEP=\"$0;\";"
             "c_marge CONN colonnes CHILD=n SEP=\" $m2;$n; \";"
             "c_long CONN colonnes CHILD=n SEP=\"" + long_sep + "\";"
             "c_long_decl CONN colonnes CHILD=n SEP=long_decl; long_decl TEMPL \"$0;" + long_sep + "\";"
             "g_decl GROUP (a, b, c) SEP=virgule; g_var GROUP (a, b, c) SEP=\"$0;\";"
             "g_long GROUP (a, b, c) SEP=long_decl;"
             "a TEMPL \"A\"; b TEMPL \"B\"; c TEMPL \"C\"; n ATTR nom_code;");
    (void)d;
    // Counted after the parse, so the blocks of the template set are on both sides of the
    // comparison and just those of the runs can make a difference.
    size_t avant = mm_nb_blocs();
    struct cas {
        const char* nom;
        std::string attendu;
    };
    // The argument ";" is what $0; stands for. In c_marge the separator writes a blank, sets the
    // margin to 2, breaks the line and writes another blank, so three blanks stand before NOM.
    for (const cas& c : {cas{"c_decl", "ID,NOM,VILLE"}, cas{"c_var", "ID;NOM;VILLE"},
                         cas{"c_marge", "ID \n   NOM \n   VILLE"},
                         cas{"c_long", "ID" + long_sep + "NOM" + long_sep + "VILLE"},
                         cas{"c_long_decl", "ID;" + long_sep + "NOM;" + long_sep + "VILLE"},
                         cas{"g_decl", "A,B,C"}, cas{"g_var", "A;B;C"},
                         cas{"g_long", "A;" + long_sep + "B;" + long_sep + "C"}})
        EXPECT_EQ(executer(c.nom, client, 0, {";"}), c.attendu) << c.nom;
    EXPECT_EQ(mm_nb_blocs(), avant) << "every separator freed once";
}

/* Declarations build their text straight into their caller's text, or apart
** when a PREF must come before it: both write the texts below.  The cases
** cover NULL and SUF after a text that is or is not there, domains that
** choose nothing, pieces without text between separators, layout items,
** variables, conditions, user functions, and a text past a block's 64 KB;
** each runs once as written and once with a PREF on every declaration
** that moves the margin by nothing, and every run gives its blocks back. */
TEST_F(TemplExec, TextBuiltInPlaceIsTextBuiltApart)
{
    const std::string bloc(300, 'x');
    std::string gros;
    // 240 copies of 300 characters make 72000, more than the 65536 of one block. A line break
    // follows the copies whose index divides by 7, which is 35 of them.
    for (int i = 0; i < 240; i++) gros += i % 7 ? "$bloc;" : "$bloc;$n+1;";
    // The declarations are written without their closing ";" so that source() can append a PREF to
    // each of them.
    const std::vector<std::string> decls = {
        "val ATTR nom_code SUF=\"!$n;\" NULL=\"-\"",
        "nul ATTR notice SUF=\"!\" NULL=\"<nul $nom_code;>\"",
        "dom ATTR nom_code DOM=ids SUF=\"+\" NULL=\"0\"",
        "t TEMPL \"$m+2;$n;$0;$t12;|$val;\" SUF=\"$m-2;$n;\" VAR0=\"v\"",
        "vide TEMPL \"$nul_vide;\" NULL=\"rien\" SUF=\"jamais\"",
        "nul_vide ATTR notice",
        "si TEMPL \"oui\" IF=faux NULL=\"non\"",
        "cols CONN colonnes CHILD=dom SEP=\",$n;\" SUF=\";\" NULL=\"aucune\"",
        "vides CONN colonnes CHILD=nul_vide SEP=\",\" NULL=\"aucune\"",
        "tabs CONN tables CHILD=tab SEP=\"$n;--$n;\"",
        "tab TEMPL \"$nom_code; ($cols;)$t40;$gros;\"",
        "gros TEMPL \"" + gros + "\"",
        "bloc TEMPL \"" + bloc + "\"",
        "nom_code ATTR nom_code",
        "oui COND vrai TRUE=\"$val;\" FALSE=\"non\" SUF=\"/\"",
        "non COND faux TRUE=\"oui\" NULL=\"rien\"",
        "fn USERFN longueur_type ATTR=type PARM=\"$nom_code;\" DOM=types SUF=\"!\"",
        "fn_nue USERFN longueur_type",
    };
    // The two domains take no PREF and stay the same in both versions.
    auto source = [&](const char* pref) {
        std::string s = "ids CDOM (\"ID\", \"\") (\"NOM\", \"$m2;$n;nom\") (DEFAULT, \"[$=;]\");"
                        "types CDOM (\"INTEGER(ID)\", \"int\") (DEFAULT, \"<$=;>\");";
        for (const std::string& d : decls) s += d + pref + ";";
        return s;
    };
    struct cas {
        const char* nom;
        ii occ;
        std::string attendu;
    };
    const std::vector<cas> tous = {
        {"val", client, "CLIENT!\n"},
        {"nul", client, "<nul CLIENT>"},
        {"dom", client, "[CLIENT]+"},
        {"dom", colonne_de(client, "ID"), "0"},
        {"dom", colonne_de(client, "NOM"), "\n  nom+"},
        {"t", client, "\n  v \t\t|CLIENT!\n  \n"},
        {"vide", client, "rien"},
        {"si", client, "<none>"},
        {"cols", client, "0,\n\n  nom+,\n  [VILLE]+;"},
        {"cols", commande, "[NO]+,\n[CLIENT]+;"},
        {"vides", client, "aucune"},
        {"oui", client, "CLIENT!\n/"},
        {"non", client, "rien"},
        {"fn", colonne_de(client, "ID"), "int!"},
        {"fn", colonne_de(client, "NOM"), "<VARCHAR(NOM)>!"},
        {"fn_nue", client, "?"},
        {"tabs", schema, ""},
    };
    auto executer_tous = [&](const char* pref) {
        analyser(source(pref));
        executer("tabs", schema); /* the first walk of the schema's tables keeps a block of its own */
        size_t avant = mm_nb_blocs();
        std::vector<std::string> textes;
        for (const cas& c : tous) textes.push_back(executer(c.nom, c.occ, 4, {"arg"}));
        EXPECT_EQ(mm_nb_blocs(), avant) << "the runs gave back their blocks";
        return textes;
    };
    // "$m+0;" writes no text and leaves the margin alone, but it is a PREF, so each declaration
    // has something that must come before its text.
    std::vector<std::string> en_place = executer_tous(""), a_part = executer_tous(" PREF=\"$m+0;\"");
    for (size_t i = 0; i < tous.size(); i++) {
        EXPECT_EQ(en_place[i], a_part[i]) << tous[i].nom << " #" << i;
        // An empty expected text marks the case that is too long to write out; it is compared
        // between the two versions here and checked by its size and pieces below.
        if (!tous[i].attendu.empty()) {
            EXPECT_EQ(en_place[i], tous[i].attendu) << tous[i].nom << " #" << i;
        }
    }
    // Takes the last result, so "tabs" has to stay the last entry of tous.
    const std::string& script = en_place.back();
    // Two tables of 240 times 300 letters give 144000. Their 70 line breaks, each with 3 blanks,
    // add 280, and the two headings with the separator between them add 86.
    EXPECT_EQ(script.size(), size_t(144366));
    // rfind with position 0 tests whether the text begins this way. The heading ends at column 12,
    // and seven tabs of 4 lead to column 40.
    EXPECT_EQ(script.rfind("CLIENT (0,\n\n  nom+,\n  [VILLE]+;)\t\t\t\t\t\t\txx", 0), size_t(0));
    EXPECT_NE(script.find("x\n  --\n  COMMANDE ([NO]+,\n  [CLIENT]+;)   \t"), std::string::npos)
        << "the margin the first table set holds for the next";
}

/* A block counts its items in 16 bits: layout items that gather in one
** builder beyond that go on behind a link, and the text stays whole. */
TEST_F(TemplExec, LayoutItemsBeyondOneBlocksCountAreAllWritten)
{
    std::string sauts;
    // One bb stays below 65535 items on its own. Seven of them bring 112000 line breaks together
    // in tout, which is past what 16 bits can count.
    for (int i = 0; i < 16000; i++) sauts += "$n;";
    analyser("tout TEMPL \"$bb;$bb;$bb;$bb;$bb;$bb;$bb;\"; bb TEMPL \"x$0;" + sauts + "\";");
    std::string attendu;
    // $0; is not given in this run and adds nothing, so each part is "x" and its line breaks.
    for (int i = 0; i < 7; i++) attendu += "x" + std::string(16000, '\n');
    EXPECT_EQ(executer("tout", client), attendu);
}

/* A FILE path is judged where it leads: a symbolic link inside the output
** folder that points out of it is refused like a ".." step; one that stays
** inside is followed. */
TEST_F(TemplExec, FileLinksThatLeadOutOfTheOutputFolderAreRefused)
{
    // The path comes from the argument, so each case below picks its own file.
    analyser("f TEMPL \"x\" FILE=\"$0;\";");
    fs::path dehors = fs::current_path() / "dehors";
    fs::create_directories(dehors);
    fs::create_directories(dossier / "sous");
    // The file exists before the runs with known content, so writing through the link "lien.sql"
    // would show.
    std::ofstream(dehors / "cible.sql") << "kept";
    // create_symlink throws when the name is already taken; SetUp has just removed the folder, so
    // the links can be made anew.
    fs::create_symlink(dehors, dossier / "fuite");
    fs::create_symlink(dehors / "cible.sql", dossier / "lien.sql");
    fs::create_symlink(dossier / "sous", dossier / "alias");
    struct cas {
        const char* nom;
        bool refuse;
    };
    // The cases are a link to a folder, a folder to be made below that link, a link to a file, and
    // a link that stays inside. The last path would end up inside as well, but a ".." step is
    // refused wherever it leads.
    for (const cas& c : {cas{"fuite/x.sql", true}, cas{"fuite/neuf/x.sql", true}, cas{"lien.sql", true},
                         cas{"alias/x.sql", false}, cas{"sous/../alias/y.sql", true}}) {
        int32_t code = code_leve([&] { executer("f", client, 0, {c.nom}); });
        EXPECT_EQ(code, c.refuse ? TEMPL_ERR_FICHIER : 0) << c.nom;
    }
    // The outside folder still holds the one file put there above.
    EXPECT_EQ(std::distance(fs::directory_iterator(dehors), fs::directory_iterator()), 1) << "nothing written outside";
    std::ifstream f(dehors / "cible.sql");
    std::string t;
    f >> t;
    EXPECT_EQ(t, "kept");
    EXPECT_TRUE(fs::exists(dossier / "sous" / "x.sql")) << "a link that stays inside is followed";
}

TEST_F(TemplExec, DomainsQuotingAndCase)
{
    ii nom = colonne_de(client, "NOM");
    std::string long241(241, 'x');
    // The value is put on the column NOM and is also a key of domain d2. An answer of "trouve"
    // would therefore mean that it had been looked up.
    poser(nom, "colonne", "notice", long241.c_str());
    poser(client, "table", "notice", "a");
    analyser("nul ATTR notice DOM=d1; d1 CDOM (NULL, \"nul\") (DEFAULT, \"autre\");"
             "defaut ATTR notice DOM=d2; d2 CDOM (\"a\", \"A\") (\"" + long241 + "\", \"trouve\") (DEFAULT, \"<$=;>\");"
             "cas ATTR nom_code DOM=d3 QUOTE; d3 CDOM (\"client\", \"c\") (\"commande\", \"k\") NOCASE;"
             "q ATTR nom_code DOM=d4 QUOTE; d4 CDOM (DEFAULT, \"$n;$=;\");"
             "dq ATTR nom DQUOTE UPPER; min ATTR nom_code LOWER;"
             "nombre ATTR sequence DOM=d5; d5 IDOM (1, \"un\") ((2, 3), \"plusieurs\");");
    ii id = colonne_de(client, "ID");
    EXPECT_EQ(executer("nul", id), "nul") << "a null value takes the NULL entry";
    // With a null value $=; writes nothing, so the DEFAULT text "<$=;>" comes out as "<>".
    EXPECT_EQ(executer("defaut", id), "<>") << "no NULL entry: the DEFAULT one";
    EXPECT_EQ(executer("defaut", nom), "<" + long241 + ">") << "241 characters are never looked up";
    EXPECT_EQ(executer("defaut", client), "A");
    // The stored COMMANDE matches the entry "commande" and becomes k; the quotes go around the
    // result of the domain, not around the stored name.
    EXPECT_EQ(executer("cas", commande), "'k'") << "NOCASE matches in any case; QUOTE after the domain";
    EXPECT_EQ(executer("q", client), "\nCLIENT") << "a result with a line-break item is not quoted";
    poser(client, "table", "nom", "l'\"client\"");
    // DQUOTE doubles the double quotes inside the name and leaves the single one as it is.
    EXPECT_EQ(executer("dq", client), "\"L'\"\"CLIENT\"\"\"") << "upper case, then quotes doubled inside";
    EXPECT_EQ(executer("min", client), "client");
    // NOM is the second column, and its number 2 is found through the list (2, 3).
    EXPECT_EQ(executer("nombre", nom), "plusieurs");
    EXPECT_EQ(executer("nombre", id), "un");
}

TEST_F(TemplExec, LayoutMarginsLineBreaksAndColumns)
{
    analyser("l TEMPL \"a$m4;$n+2;b$t10;c\"; m TEMPL \"abcdefghijkl$t10;x\"; r TEMPL \"x$m-9;$n+1;y\";");
    // The break goes to 4+2=6 blanks, b takes column 6, and 3 blanks lead from 7 to 10.
    EXPECT_EQ(executer("l", client), "a\n      b   c") << "margin 4, line break relative 2, column 10";
    EXPECT_EQ(executer("l", client, 4), "a\n\t  b   c") << "6 columns: one tab and two blanks";
    EXPECT_EQ(executer("m", client), "abcdefghijkl x") << "a column already passed still takes one blank";
    // $m-9; starts from margin 0 and stays there, so $n+1; gives one blank.
    EXPECT_EQ(executer("r", client), "x\n y") << "a margin never goes below 0";
}

TEST_F(TemplExec, UserFunctionsTakeTheValueAndParameterAndValuesAreNeverFormats)
{
    analyser("f USERFN longueur_type ATTR=type PARM=\"$longueur;\"; g USERFN longueur_type;"
             "longueur ATTR sequence; n ATTR nom_code;"
             "e TEMPL \"avant $xx;\"; xx USERFN echouer;"
             "u UDF \"stockage\" PREF=\"on \" NULL=\"-\";");
    ii def{};
    bd_valeur nom{}, v{};
    // Both values take their type from the attribute "nom" of the metamodel, and an identifier
    // handle is then copied into each.
    nom.type = v.type = attr("caracter_cplt", "nom")->pmtype;
    hmem h = 0;
    str_to_ident(ctx(), &h, "stockage");
    std::memcpy(bd_val(&nom), &h, sizeof h);
    ASSERT_TRUE(bd_cu_find_from_nom(base, &projet, comp("table"), &nom, &def, 1));
    bd_mem_incr_decr(ctx(), &nom, 0);
    str_to_ident(ctx(), &h, "fast disks");
    std::memcpy(bd_val(&v), &h, sizeof h);
    // The property is given to CLIENT alone, so COMMANDE falls to the NULL text below.
    bd_cu_set_valeur(base, &client, &def, &v);
    EXPECT_EQ(executer("u", client), "on fast disks") << "a user-defined property";
    EXPECT_EQ(executer("u", commande), "-");
    ii id = colonne_de(client, "ID");
    EXPECT_EQ(executer("f", id), "INTEGER(1)");
    EXPECT_EQ(executer("g", id), "?") << "no ATTR, no PARM";
    // The stored name looks like percent formats and like a "$n;" item. It has to come out letter
    // for letter, since items are read in template sources and not in values.
    poser(client, "table", "nom_code", "A%0B%i0$n;C");
    EXPECT_EQ(executer("n", client), "A%0B%i0$n;C");
    size_t avant = mm_nb_blocs();
    EXPECT_EQ(code_leve([&] { executer("e", client); }), 4242) << "a user function's error travels out";
    EXPECT_EQ(mm_nb_blocs(), avant) << "the run gave back what it held";
}

TEST_F(TemplExec, RunErrorsNameTheTemplate)
{
    // boucle names itself, while a and b name each other; both parse, because the nesting shows
    // only when they run.
    analyser("f TEMPL \"x\" FILE=\"$0;\"; boucle TEMPL \"$boucle;\"; a GROUP (b); b GROUP (a);"
             "n ATTR nom_code FILE=\"$nom_code;.txt\"; nom_code ATTR nom_code;");
    size_t avant = mm_nb_blocs();
    // Runs a template that must raise, checks the code and returns the message text. A run that
    // does not raise fails the test and gives an empty string.
    auto message = [&](const char* nom, std::vector<const char*> args, int32_t code) {
        try {
            executer(nom, client, 0, args);
        } catch (const erreur_qor& e) {
            EXPECT_EQ(e.code, code) << nom;
            return e.a;
        }
        ADD_FAILURE() << nom << " raised nothing";
        return std::string();
    };
    EXPECT_EQ(message("inconnu", {}, TEMPL_ERR_INCONNU), "The template \"inconnu\" does not exist.");
    // The cases are a step up, a step up hidden behind a folder, an absolute path, a drive letter
    // and a backslash step. The Windows forms are refused on every platform.
    for (const char* mauvais : {"../dehors.sql", "a/../../dehors.sql", "/tmp/dehors.sql", "c:\\dehors.sql", "..\\x"})
        EXPECT_EQ(message("f", {mauvais}, TEMPL_ERR_FICHIER),
                  "The template \"f\" would write the file \"" + std::string(mauvais) +
                      "\", which is not inside the output folder.");
    EXPECT_FALSE(fs::exists(dossier.parent_path() / "dehors.sql"));
    EXPECT_EQ(message("boucle", {}, TEMPL_ERR_PROFONDEUR),
              "The template \"boucle\" is nested more than 200 levels deep: it may contain itself.");
    // a and b take turns on the way down, so the check looks for the common part of the message
    // and not for a name.
    EXPECT_NE(message("a", {}, TEMPL_ERR_PROFONDEUR).find("nested more than 200"), std::string::npos);
    EXPECT_EQ(mm_nb_blocs(), avant) << "failed runs gave back what they held";

    EXPECT_EQ(executer("f", client, 0, {"sous/dossier/ok.sql"}), "sous/dossier/ok.sql");
    EXPECT_TRUE(fs::exists(dossier / "sous" / "dossier" / "ok.sql"));
    // Here the path is built from an attribute value and not from an argument; it goes through the
    // same check.
    poser(client, "table", "nom_code", "../../evasion");
    EXPECT_NE(message("n", {}, TEMPL_ERR_FICHIER).find("\"../../evasion.txt\""), std::string::npos)
        << "a name from the model too";
    templ.dossier_sortie = nullptr;
    EXPECT_EQ(message("f", {"ok.sql"}, TEMPL_ERR_FICHIER).empty(), false) << "no output folder: no file";
}

/* A run that makes thousands of blocks, most of them freed on the way, then
** fails at its end: what it still holds goes back, and only that. */
TEST_F(TemplExec, LongRunFailingAtItsEndGivesBackItsBlocks)
{
    auto fois = [](const char* item, int n) {
        std::string t;
        for (int i = 0; i < n; i++) t += item;
        return t;
    };
    // Each level repeats the one below 20 times: xa has 20 names, xb 400 and xc 8000. xd runs xc
    // first and then the function that raises, so the failure comes after all of that text has
    // been built.
    analyser(("nm ATTR nom_code; ko USERFN echouer; xa TEMPL \"" + fois("$nm;", 20) + "\"; xb TEMPL \"" +
              fois("$xa;", 20) + "\"; xc TEMPL \"" + fois("$xb;", 20) + "\"; xd TEMPL \"$xc;$ko;\";"));
    size_t avant = mm_nb_blocs();
    // One name is run alone to learn its length, which gives the expected size of the 8000 without
    // fixing the text here.
    std::string nom = executer("nm", client);
    ASSERT_FALSE(nom.empty());
    std::string tout = executer("xc", client);
    EXPECT_EQ(tout.size(), 8000 * nom.size());
    EXPECT_EQ(tout.substr(0, 2 * nom.size()), nom + nom);
    // A good run balances its blocks, so a difference after the failing one below can come from
    // the failure alone.
    EXPECT_EQ(mm_nb_blocs(), avant);
    EXPECT_EQ(code_leve([&] { executer("xd", client); }), 4242);
    EXPECT_EQ(mm_nb_blocs(), avant) << "the failed run gave back what it held";
}

} // namespace
