/*
** The developer report generator: templates filled from the engine's
** classes, slots and indexes; loops, conditions, fields of the template's
** own, nested templates writing their own files; and bad templates
** refused with what was written kept.
*/
#include "../store/modele_test.h"

#include "repository/api/db_hidcom.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <strings.h>

namespace fs = std::filesystem;

namespace {

// A file that can't be opened gives an empty string, so a comparison with "" doesn't prove that
// the file exists.
std::string lire(const fs::path& p)
{
    std::ifstream f(p);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// Replaces the file's content. The folder must exist already, because a stream that fails to open
// writes nothing and reports nothing here.
void ecrire(const fs::path& p, const std::string& t)
{
    std::ofstream f(p);
    f << t;
}

/* Orders ("Commande") own lines ("Ligne"), keyed by their number and name, descending on the name. */
struct Rapport : ModeleTest {
    // The classes must exist before their slots, and the slots and the relation before the index,
    // since each call takes the objects that earlier ones returned.
    void SetUp() override
    {
        ModeleTest::SetUp();
        dossier = fs::current_path() / "rpt";
        // Starting from an empty folder keeps the output of an earlier test from being read as
        // this one's. MissingFilesAreReported also needs it to show that no output was created.
        fs::remove_all(dossier);
        fs::create_directories(dossier);
        commande = nouvelle_classe("Commande");
        ligne = nouvelle_classe("Ligne");
        nouvelle_classe("zModule");
        nouvelle_classe("zAutre");
        numero = slot(ligne, "numero", DBC_UDINT);
        nom = slot(ligne, "nom", DBC_HSTRING);
        cl = relier("commande-ligne", commande, "les_lignes", ligne, "la_commande");
        // NestedLoopsFillFieldsIndexesAndCounters reads this index back as les_lignes, unique and
        // primary, with numero ascending and nom descending. A change here changes its expected
        // text.
        db_index_creer(bd, cl.slot_parent, 0, numero, 1, nom, 0, db_objet(0));
        sortie = (dossier / "sortie.txt").string();
    }
    /* Runs a template; the output file's text, and the trace in *trace. */
    std::string executer(const std::string& modele, int* ok = nullptr, std::string* t = nullptr)
    {
        int r = 0;
        // The template is passed as text, while the output goes to a real file. That file is read
        // back whatever the result, so the tests of refused templates can see the part written
        // before the refusal.
        std::string tr = trace([&] { r = bd_rpt_executer_texte(bd, modele, dossier.c_str(), sortie.c_str()); });
        if (ok) *ok = r;
        if (t) *t = tr;
        return lire(sortie);
    }
    // Lists the classes that one loop visits. Each name is written with a comma after it, so
    // "Commande,Ligne," splits into two names and the last comma adds no empty one.
    std::vector<std::string> tables(const char* boucle)
    {
        std::string s = executer(std::string("~FOR0 ~") + boucle + "~~TABLE_NAME~,~FOR0~");
        std::vector<std::string> v;
        std::stringstream f(s);
        for (std::string n; std::getline(f, n, ',');) v.push_back(n);
        return v;
    }
    fs::path dossier;
    std::string sortie;
    db_objet commande = 0, ligne = 0, numero = 0, nom = 0;
    relation cl{};
};

bool contient(const std::vector<std::string>& v, const char* n) { return std::find(v.begin(), v.end(), n) != v.end(); }

TEST_F(Rapport, TextWithoutCommandsIsCopiedUnchanged)
{
    std::string t = "CREATE TABLE x (a int);\n%s %d\n\tend\n";
    int ok = 0;
    EXPECT_EQ(executer(t, &ok), t);
    EXPECT_EQ(ok, 1);
}

TEST_F(Rapport, TheThreeClassLoopsFilterTheZClassesTheirOwnWay)
{
    std::vector<std::string> sans_z = tables("TABLE"), sauf = tables("TABLE_EXCEPT_ZMODULE"),
                             tout = tables("TABLE_INCLUDING_Z");
    EXPECT_TRUE(contient(sans_z, "Commande") && contient(sans_z, "Ligne"));
    EXPECT_FALSE(contient(sans_z, "zModule") || contient(sans_z, "zAutre"));
    EXPECT_TRUE(contient(sauf, "zAutre"));
    EXPECT_FALSE(contient(sauf, "zModule"));
    EXPECT_TRUE(contient(tout, "zModule") && contient(tout, "zAutre"));
    // The one class of difference is zModule; zAutre is in both lists.
    EXPECT_EQ(tout.size(), sauf.size() + 1);
    // The comparison has to ignore case: byte order would put every capital before "zAutre" and
    // "zModule", but also before any other small letter.
    auto sans_casse = [](const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) < 0; };
    EXPECT_TRUE(std::is_sorted(tout.begin(), tout.end(), sans_casse)) << "classes come in name order, case-blind";
}

TEST_F(Rapport, NestedLoopsFillFieldsIndexesAndCounters)
{
    std::vector<std::string> v = tables("TABLE");
    // The position of Ligne in the loop, from 0. If the class is missing, k equals v.size() and
    // the assertion below stops the test.
    size_t k = size_t(std::find(v.begin(), v.end(), "Ligne") - v.begin());
    ASSERT_LT(k, v.size());
    // A REM line vanishes with its newline. The =ligne test matches "Ligne" whatever the case, and
    // %-8s% pads its 5 letters to 8, the bar after it being plain text. The newline of a field's
    // line sits inside IFb, so the fields passed over leave no blank lines. In the index loop
    // numero is ascending and not last, giving " numero,", while nom is descending and last,
    // giving " nom desc".
    std::string t = "~REM only the order lines\n"
                    "~FOR0 ~TABLE~~IFa =ligne ~TABLE_NAME~[~TABLE_NAME~%-8s%|~NB~]\n"
                    "~FOR1 ~TABLE_FIELD~~IFb =numero ~FIELD_NAME~ ~NB~ ~FIELD_NAME~ ~FIELD_TYPE~~IFc ~FIELD_IS_NULLABLE~ null~IFc~\n~IFb~~FOR1~"
                    "~IFa~~FOR0~"
                    "~FOR0 ~TABLE~~IFa =commande ~TABLE_NAME~"
                    "~FOR1 ~TABLE_INDEX~~INDEX_NAME~~IFb ~INDEX_IS_UNIQUE~ unique~ELSEb~ dupl~IFb~~IFc ~INDEX_IS_PRIMARY~ primary~IFc~:"
                    "~FOR2 ~INDEX_FIELD~ ~FIELD_NAME~~IFd !INDEX_FIELD_IS_A2Z~ desc~IFd~~IFe !IS_LAST~,~IFe~~FOR2~\n"
                    "~FOR1~~IFa~~FOR0~";
    /* The inner loop goes on counting from the outer item: its first item has the outer's number. */
    std::string n = std::to_string(k + 1);
    // If Ligne is the third class, n is 3 and both the heading and the numero line show 3.
    EXPECT_EQ(executer(t), "[Ligne   |" + n + "]\n " + n + " numero UDINT null\nles_lignes unique primary: numero, nom desc\n");
}

TEST_F(Rapport, ConditionsSetAndOwnFields)
{
    struct cas {
        const char* modele;
        const char* sortie;
    } cas_[] = {
        {"~NEW 0 TITRE~~SET TITRE Orders~<~TITRE~>", "<Orders>"},
        {"~NEW 1 A~~NEW 2 B~~SET A x~~SET B ~A~~<~B~>", "<x>"},
        {"~IFa ~NOPE~yes~ELSEa~no~IFa~", "no"},
        {"~NEW 3 V~~IFa ~V~yes~ELSEa~no~IFa~|~IFb !V~empty~IFb~", "no|empty"},
        {"~NEW 3 V~~SET V abc~~IFa =ABC ~V~same~ELSEa~other~IFa~", "same"},
        {"~NEW 3 V~~SET V abc~~IFa =abd ~V~same~ELSEa~other~IFa~.", "other."},
        {"~NEW 4 W~~SET W 1~~IFa ~W~~IFb ~W~x~ELSEb~y~IFb~z~ELSEa~w~IFa~.", "xz."},   /* nested: each ELSE closes its own */
        {"~FOO~ and ~FOO~%-6s%|", "???FOO??? and ???FOO???|"},
        {"~SET NOPE x~~REM nothing on this line ~~\nafter", "after"},
        {"[~FNAME~|~FILENAME~|~PATH_IN~]", "[sortie|sortie.txt|]"},
    };
    for (const cas& c : cas_) {
        SCOPED_TRACE(c.modele);
        // Starts at the failing value, so the run itself must report success.
        int ok = 0;
        EXPECT_EQ(executer(c.modele, &ok), c.sortie);
        EXPECT_EQ(ok, 1);
    }
}

TEST_F(Rapport, NestedTemplatesWriteTheirOwnFilesInTheReportsFolder)
{
    ecrire(dossier / "fils.tpl", "child of ~FNAME~\n");
    // Writing petit.tpl below wouldn't create its folder.
    fs::create_directories(dossier / "sous");
    ecrire(dossier / "sous" / "petit.tpl", "~SET USER0 x~small ~FILENAME~");
    int ok = 0;
    // The nested text goes only to fils.out and petit.sql, so the main output receives a, b and c,
    // then FNAME. That went from sortie to fils to petit and isn't put back when a nested template
    // ends.
    std::string t = executer("a~PARSE fils.tpl fils.out~b~PARSE sous/petit.tpl sous/petit.sql~c~FNAME~", &ok);
    EXPECT_EQ(ok, 1);
    EXPECT_EQ(t, "abcpetit") << "FNAME stays what the last nested output set";
    EXPECT_EQ(lire(dossier / "fils.out"), "child of fils\n");
    EXPECT_EQ(lire(dossier / "sous" / "petit.sql"), "small petit.sql");
    std::string tr;
    executer("~PARSE absent.tpl x.out~after", &ok, &tr);
    EXPECT_NE(tr.find("File not found : "), std::string::npos);
    EXPECT_EQ(lire(sortie), "after") << "a missing nested template ends only itself";
}

TEST_F(Rapport, BadTemplatesAreRefusedKeepingWhatWasWritten)
{
    // A template that calls itself, so only the limit on nesting can end it.
    ecrire(dossier / "boucle.tpl", "x~PARSE boucle.tpl boucle.out~");
    // Most templates write "a" first, which makes the kept part visible. The one with six
    // conditions opens them before any text, so nothing is written when the sixth is refused.
    struct cas {
        const char* modele;
        const char* avant;      /* written before the refusal */
        const char* raison;
    } cas_[] = {
        {"a~FOR0 ~NOPE~x~FOR0~", "a", "unknown loop NOPE"},
        {"a~FOR0 ~TABLE~x", "a", "loop without its end"},
        {"a~IFa ~FNAME~x", "a", "condition without its end"},
        {"~IF1 ~FNAME~~IF2 ~FNAME~~IF3 ~FNAME~~IF4 ~FNAME~~IF5 ~FNAME~~IF6 ~FNAME~x~IF6~~IF5~~IF4~~IF3~~IF2~~IF1~", "",
         "more than 5 open conditions"},
        {"a~FNAME~%n%", "a", "format other than one text conversion"},
        {"a~FNAME~%ds%", "a", "format other than one text conversion"},
        {"a~FNAME~%99999s%", "a", "format other than one text conversion"},
        {"a~PARSE ../x.tpl y~", "a", "outside the report's folders"},
        {"a~PARSE /etc/passwd y~", "a", "outside the report's folders"},
        {"a~SET PATH_OUT /tmp/~~PARSE boucle.tpl y~", "a", "outside the report's folders"},
        {"a~PARSE boucle.tpl boucle.out~", "a", "templates nested too deep"},
        {"a~FNAME", "a", "field reference without its closing"},
        {"a~ELSEz~", "a", "~ELSE without a condition"},
        {"a~FOR0~", "a", "loop end without a loop"},
        {"a~NEW 12 X~", "a", "~NEW takes a field number"},
    };
    for (const cas& c : cas_) {
        SCOPED_TRACE(c.modele);
        // Starts at the success value, so the refusal has to clear it.
        int ok = 1;
        std::string tr;
        EXPECT_EQ(executer(c.modele, &ok, &tr), c.avant);
        EXPECT_EQ(ok, 0);
        EXPECT_NE(tr.find(c.raison), std::string::npos) << tr;
    }
    // The case that sets PATH_OUT to /tmp/ would have written here. A file of this name left by
    // another program also fails the test.
    EXPECT_FALSE(fs::exists("/tmp/y"));
}

TEST_F(Rapport, AFieldNamingItselfStopsAndLongValuesAreCut)
{
    // A stands for B and B for A, so expanding either one leads back to itself.
    bd_rpt_set_field_name(0, "A");
    bd_rpt_set_field_name(1, "B");
    bd_rpt_set_field_value(0, "~B");
    bd_rpt_set_field_value(1, "~A");
    int ok = 0;
    std::string t = executer("[~A~]", &ok);
    EXPECT_EQ(ok, 1);
    // Only the opening bracket is checked: what the stopped expansion leaves behind it isn't fixed
    // by this test.
    EXPECT_EQ(t.substr(0, 1), "[");
    std::string longue(400, 'x');
    bd_rpt_set_field_value(1, longue.c_str());
    // Of the 400 characters 243 come out. The name B given above still holds, so fields set
    // through these calls outlast a run.
    EXPECT_EQ(executer("~B~"), std::string(243, 'x'));
    // No expectation follows these two calls; the test asks only that they return.
    bd_rpt_set_field_value(-50, "nothing");   /* outside the table: ignored */
    bd_rpt_set_field_value(10, "nothing");
}

TEST_F(Rapport, MissingFilesAreReported)
{
    // Unlike executer, this entry point takes the template's path. The result is checked inside
    // the lambda because trace hands back only the text.
    std::string tr = trace([&] { EXPECT_EQ(bd_rpt(bd, (dossier / "absent.tpl").c_str(), sortie.c_str()), 0); });
    EXPECT_NE(tr.find("File not found : "), std::string::npos);
    // The missing template is noticed before the output is created.
    EXPECT_FALSE(fs::exists(sortie));
    ecrire(dossier / "m.tpl", "hello ~FILENAME~");
    EXPECT_EQ(bd_rpt(bd, (dossier / "m.tpl").c_str(), sortie.c_str()), 1);
    EXPECT_EQ(lire(sortie), "hello sortie.txt");
    // An extension is replaced by .sql, and a name without one gets it added.
    EXPECT_EQ(db_hidcom_nom_sortie("/a/b/modele.txt"), "/a/b/modele.sql");
    EXPECT_EQ(db_hidcom_nom_sortie("/a/b/modele"), "/a/b/modele.sql");
}

} // namespace
