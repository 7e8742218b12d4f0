/*
** Rows of extraction files: records and fields in line mode and in token
** mode, multi-line, fixed-length and chunked values, and the one message of
** a malformed file.  Fixtures: tests/fixtures/extraction/.
*/
#include "platform/base/edc.h"
#include "platform/base/erreur.h"
#include "platform/base/es.h"
#include "platform/base/gui/gui.h"
#include "platform/base/gui/gui_script.h"
#include "platform/base/mm.h"
#include "platform/base/str_dyn.h"
#include "repository/api/rev_source_fichier.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

// The lambda runs on the first call only, so all the tests share one context and one headless gui.
// lire_tout depends on that gui, since it reads the alerts back from its journal.
contexte_module* ctx()
{
    static contexte_module* c = [] {
        contexte_module* m = edc_init(0, nullptr);
        gui_init(m, "headless");
        return m;
    }();
    return c;
}

// Each field of this record takes a different path through the reader. OWNER and NAME are plain
// values, COMMENT runs over lines up to the text end marker in line mode, STORAGE joins pieces
// each padded to its width of 4, CHECK joins chunks of 64, and BODY runs up to the marker in token
// mode.
const cible_champ_rev CHAMPS_TABLE[] = {
    {"OWNER", nullptr, {0}, 30, 1},
    {"NAME", nullptr, {0}, 30, 1},
    {"COMMENT", nullptr, {0}, 2000, 1 | REV_CHAMP_TEXTE},
    {"STORAGE", nullptr, {0}, 4, 1 | REV_CHAMP_CONCAT},
    {"CHECK", nullptr, {0}, 100, 1 | REV_CHAMP_MORCEAUX},
    {"BODY", nullptr, {0}, 2000, 1 | REV_CHAMP_JUSQUA_MARQUE},
};
const cible_champ_rev CHAMPS_COLONNE[] = {
    {"TABLE", nullptr, {0}, 30, 1},
    {"NAME", nullptr, {0}, 30, 1},
    {"TYPE", nullptr, {0}, 30, 1},
};
// The 6 and the 3 are the lengths of the field arrays and must follow them. The position in this
// table is what a row gives back in ligne.enreg, so lire_tout indexes it directly.
const cible_enreg_rev ENREGS[] = {
    {"TABLE", nullptr, 0, CHAMPS_TABLE, 6, 0, -1, 0},
    {"COLUMN", nullptr, 0, CHAMPS_COLONNE, 3, 0, -1, 0},
};

// A row in comparable form: the record's name and its fields by name. Fields without a value are
// left out of the map, so the expected rows list only those that hold something.
struct rangee {
    std::string enreg;
    std::map<std::string, std::string> valeurs;
    bool operator==(const rangee&) const = default;
};
// Lets gtest print a row in a failed comparison. The brackets around each value make trailing
// blanks visible, which matters for padded values such as "x   ".
std::ostream& operator<<(std::ostream& o, const rangee& r)
{
    o << r.enreg << " {";
    for (auto& [k, v] : r.valeurs)
        o << k << "=[" << v << "] ";
    return o << "}";
}

/* Every row of an input, and the message shown when it was malformed. */
struct lecture {
    std::vector<rangee> rangees;
    std::string message;
    // Each alert's text is followed by a "|", so a message shown twice would differ from one shown
    // once.
    std::string alertes;
    uint32_t flags = 0;
};

// The number of records goes with ENREGS; a test that swaps in its own table must set both enregs
// and nb_enregs. The word that starts a record is a parameter because some inputs use REC instead
// of RECORD.
rev_bloc bloc_de_test(es_flux* flux, uint32_t flags = 0, int32_t colonne = 0, const char* mot = "RECORD")
{
    rev_bloc b{};
    b.entree = flux;
    b.enregs = ENREGS;
    b.nb_enregs = 2;
    b.colonne = colonne;
    b.mot_enreg = mot;
    b.marque_fin_texte = "_vq_e_o_t_";
    b.marque_fin_enreg = "END";
    b.flags = flags;
    return b;
}

// Reads an input to its end and gathers rows, message, flags and alerts. The block is taken by
// value, so the flags the reader sets stay in this copy and reach the test only through l.flags.
// The stream remains the caller's to close.
lecture lire_tout(rev_bloc b)
{
    lecture l;
    // Without this, alerts from an earlier read would be counted in this one.
    gui_journal_effacer();
    // Counted before the reader starts and compared after the row and the reader are both
    // released, so each test that goes through here also checks that reading leaves no block
    // behind, on malformed input too.
    size_t avant = mm_nb_blocs();
    rev_lecteur lec;
    rev_ligne ligne;
    rev_fichier_debut(ctx(), &lec);
    while (rev_fichier_lire(ctx(), &b, &lec, &ligne)) {
        const cible_enreg_rev& e = b.enregs[ligne.enreg];
        rangee r{e.nom, {}};
        for (int32_t i = 0; i < e.nb_champs; i++) {
            size_t n = 0;
            const char* v = rev_ligne_valeur(ctx(), &ligne, i, &n);
            // An empty value and a field that never came look the same here. A test that must tell
            // positions apart reads the row itself.
            if (n) r.valeurs[e.champs[i].nom] = std::string(v, n);
        }
        l.rangees.push_back(r);
    }
    // One more call after the end must again give 0. After a fault it also shows that the message
    // isn't raised a second time, as the alerts are collected further down.
    EXPECT_EQ(rev_fichier_lire(ctx(), &b, &lec, &ligne), 0) << "no row after the last";
    // Copied out while the reader is still open, since rev_fichier_fin ends the use of lec.
    l.message = str_dyn_get_texte(ctx(), lec.message);
    l.flags = b.flags;
    rev_ligne_liberer(ctx(), &ligne);
    rev_fichier_fin(ctx(), &lec);
    EXPECT_EQ(mm_nb_blocs(), avant);
    for (const gui_trace& e : gui_journal())
        if (e.genre == "alerte") l.alertes += e.texte + "|";
    return l;
}

// QOR_TEST_FIXTURES must be set in the environment to the directory that holds extraction/.
lecture lire_fixture(const char* nom, uint32_t flags = 0, const char* mot = "RECORD")
{
    std::string chemin = std::string(std::getenv("QOR_TEST_FIXTURES")) + "/extraction/" + nom;
    es_flux flux{};
    EXPECT_EQ(es_ouvrir2(ctx(), nullptr, &flux, ES_FICHIER, ES_F_LIRE, chemin.c_str(), nullptr), 0) << chemin;
    lecture l = lire_tout(bloc_de_test(&flux, flags, 0, mot));
    es_fermer2(ctx(), &flux);
    return l;
}

lecture lire_texte(const std::string& texte, uint32_t flags = 0, int32_t colonne = 0)
{
    es_flux flux{};
    EXPECT_EQ(es_ouvrir_memoire(ctx(), &flux, texte.data(), texte.size()), 0);
    lecture l = lire_tout(bloc_de_test(&flux, flags, colonne));
    es_abandonner(ctx(), &flux);
    return l;
}

TEST(ExtractionFichier, LineModeRecordsAndFields)
{
    lecture l = lire_fixture("lignes.txt");
    EXPECT_EQ(l.message, "");
    EXPECT_EQ(l.flags & REV_MALFORME, 0u);
    // STORAGE is two pieces, "ab" and "cd", each padded to 4. In CHECK the first chunk is padded
    // to 64, 3 characters and 61 blanks, so that "xyz" starts at position 64; the last chunk isn't
    // padded.
    std::vector<rangee> attendu = {
        {"TABLE",
         {{"OWNER", "sales"},
          {"NAME", "customer"},
          {"COMMENT", "Customers of\nthe shop,\n\n  with blanks kept inside"},
          {"STORAGE", "ab  cd  "},
          {"CHECK", "abc" + std::string(61, ' ') + "xyz"}}},
        {"COLUMN", {{"TABLE", "customer"}, {"NAME", "id"}, {"TYPE", "integer"}}},
        {"COLUMN", {{"TABLE", "customer"}, {"NAME", "name"}}},
        {"TABLE", {{"NAME", "empty"}}},
    };
    EXPECT_EQ(l.rangees, attendu);
}

TEST(ExtractionFichier, TokenModeRecordsAndFields)
{
    lecture l = lire_fixture("jetons.txt", REV_JETONS, "REC");
    EXPECT_EQ(l.message, "");
    std::vector<rangee> attendu = {
        {"TABLE",
         {{"NAME", "customer"},
          {"OWNER", "o'brien"},
          {"COMMENT", "two\nlines"},
          {"BODY", "create table customer (\n  id int\n)"},
          {"STORAGE", "x   "}}},
        {"COLUMN", {{"TABLE", "customer"}, {"NAME", "id"}, {"TYPE", "integer"}}},
        {"COLUMN", {{"TABLE", "customer"}, {"NAME", "name"}}},
    };
    EXPECT_EQ(l.rangees, attendu);
}

/* A file read in windows of the stream: values over several lines (quoted,
** or up to the text end marker) that straddle a reload of the window come
** whole, as do the lines that start records there. */
TEST(ExtractionFichier, ValuesOverLinesAcrossTheStreamsWindows)
{
    std::string texte;
    std::vector<rangee> attendu;
    // The filler's length runs through 0 to 112 and changes with each turn (0, 7, 14, up to 112,
    // then 6), so the records don't keep one size and a window's edge can fall in different parts
    // of them.
    for (int i = 0; texte.size() < 300 * 1024; ++i) {
        std::string n = std::to_string(i), remplissage(size_t(i * 7 % 113), char('a' + i % 26));
        // The quoted value is written with CR LF and expected with LF alone.
        texte += "REC TABLE NAME t_" + n + " COMMENT \"first " + remplissage + "\r\nmiddle\r\nsecond " + n + "\" BODY create " +
                 remplissage + "\n  id_" + n + " int\n)_vq_e_o_t_ STORAGE x\n";
        attendu.push_back({"TABLE",
                           {{"NAME", "t_" + n},
                            {"COMMENT", "first " + remplissage + "\nmiddle\nsecond " + n},
                            {"BODY", "create " + remplissage + "\n  id_" + n + " int\n)"},
                            {"STORAGE", "x   "}}});
        // The doubled quote inside quotes stands for one: 'c''5' is read as c'5.
        texte += "REC COLUMN TABLE t_" + n + " NAME 'c''" + n + "'\n";
        attendu.push_back({"COLUMN", {{"TABLE", "t_" + n}, {"NAME", "c'" + n}}});
    }
    {
        // Binary mode keeps the line ends exactly as built above, and the inner scope closes the
        // file so that everything is written before the stream opens it.
        std::ofstream f("fenetres.txt", std::ios::binary);
        f << texte;
    }
    es_flux flux{};
    ASSERT_EQ(es_ouvrir2(ctx(), nullptr, &flux, ES_FICHIER, ES_F_LIRE, "fenetres.txt", nullptr), 0);
    lecture l = lire_tout(bloc_de_test(&flux, REV_JETONS, 0, "REC"));
    es_fermer2(ctx(), &flux);
    EXPECT_EQ(l.message, "");
    ASSERT_EQ(l.rangees.size(), attendu.size());
    // ASSERT stops at the first row that differs; a shift in the reading would otherwise print
    // thousands of them.
    for (size_t k = 0; k < attendu.size(); k++) ASSERT_EQ(l.rangees[k], attendu[k]) << "row " << k;
}

/* Fields come in any order; a name two fields of a record share is the
** first one's, whichever field came before it. */
TEST(ExtractionFichier, AFieldIsFoundByItsNameInAnyOrder)
{
    const cible_champ_rev champs[] = {
        {"A", nullptr, {0}, 30, 1}, {"X", nullptr, {0}, 30, 1}, {"B", nullptr, {0}, 30, 1}, {"X", nullptr, {0}, 30, 1}};
    /* A name that begins with the usual next field's is another field's. */
    const cible_champ_rev prefixes[] = {{"AB", nullptr, {0}, 30, 1}, {"A", nullptr, {0}, 30, 1}};
    // ORD takes only the first three of the same fields, so it has a single X, while DUP has X at
    // positions 1 and 3.
    const cible_enreg_rev enregs[] = {{"DUP", nullptr, 0, champs, 4, 0, -1, 0},
                                      {"ORD", nullptr, 0, champs, 3, 0, -1, 0},
                                      {"PRE", nullptr, 0, prefixes, 2, 0, -1, 0}};
    const std::string texte =
        "RECORD ORD\nB 1\nA 2\nX 3\nRECORD DUP\nA 4\nB 5\nX 6\nRECORD DUP\nX 7\nA 8\nRECORD PRE\nAB 1\nAB 2\nA 3\n";
    es_flux flux{};
    ASSERT_EQ(es_ouvrir_memoire(ctx(), &flux, texte.data(), texte.size()), 0);
    rev_bloc b = bloc_de_test(&flux);
    b.enregs = enregs;
    b.nb_enregs = 3;
    rev_lecteur lec;
    rev_ligne ligne;
    rev_fichier_debut(ctx(), &lec);
    std::vector<std::vector<std::string>> lues;
    while (rev_fichier_lire(ctx(), &b, &lec, &ligne)) {
        std::vector<std::string> r{enregs[ligne.enreg].nom};
        // Read by position rather than by name, because a map would merge the two X fields and
        // hide which one was filled.
        for (int32_t i = 0; i < ligne.nb_champs; i++) r.push_back(rev_ligne_valeur(ctx(), &ligne, i));
        lues.push_back(r);
    }
    rev_ligne_liberer(ctx(), &ligne);
    rev_fichier_fin(ctx(), &lec);
    es_abandonner(ctx(), &flux);
    EXPECT_EQ(b.flags & REV_MALFORME, 0u);
    // In the first DUP, X follows B, whose next field is the second X, yet 6 goes to position 1
    // and the last stays empty. In PRE the second AB replaces 1 with 2 instead of being taken for
    // A.
    EXPECT_EQ(lues, (std::vector<std::vector<std::string>>{
                        {"ORD", "2", "3", "1"}, {"DUP", "4", "6", "5", ""}, {"DUP", "8", "7", "", ""}, {"PRE", "2", "3"}}));
}

TEST(ExtractionFichier, AMalformedFileIsReportedOnceWithItsLine)
{
    lecture l = lire_fixture("erreur.txt");
    ASSERT_EQ(l.rangees.size(), 1u) << "reading stops at the fault";
    EXPECT_EQ(l.rangees[0].valeurs["NAME"], "t1");
    EXPECT_EQ(l.flags & REV_MALFORME, REV_MALFORME);
    EXPECT_EQ(l.message, "Error in line 5 of input file:\n\"COLOUR  red\"\nOperation cancelled.");
    EXPECT_EQ(l.alertes, l.message + "|") << "shown once";
}

TEST(ExtractionFichier, FaultsOfEveryKind)
{
    struct cas {
        const char* texte;
        uint32_t flags;
        int32_t ligne;
        const char* extrait;
    };
    std::string longue = "UNKNOWN " + std::string(150, 'x');
    const cas CAS[] = {
        {"RECORD NOPE\nNAME x\n", 0, 1, "RECORD NOPE"},
        {"RECORD TABLE\n NAME x\n", 0, 2, " NAME x"},
        {"RECORD TABLE\nCOMMENT a\nb\n", 0, 3, "b"},
        {"RECORD TABLE\nCHECK abc\n\nNAME x\n", 0, 4, "NAME x"},
        {"RECORD TABLE\nCHECK abc\nCHECKS def\n", 0, 3, "CHECKS def"},
        {"RECORD TABLE BODY no marker\nat all", REV_JETONS, 2, "at all"},
        {"RECORD TABLE NAME 'never\nclosed", REV_JETONS, 2, "closed"},
        {"RECORD TABLE NAME x WHAT y", REV_JETONS, 1, "RECORD TABLE NAME x WHAT y"},
    };
    for (const cas& c : CAS) {
        lecture l = lire_texte(c.texte, c.flags);
        // The record under way is dropped whole, even when some of its fields were already read,
        // as NAME x was in the last case.
        EXPECT_TRUE(l.rangees.empty()) << c.texte;
        EXPECT_EQ(l.message, "Error in line " + std::to_string(c.ligne) + " of input file:\n\"" + c.extrait +
                                 "\"\nOperation cancelled.")
            << c.texte;
    }
    lecture l = lire_texte("RECORD TABLE\n" + longue + "\n");
    // The line has 158 characters and the message quotes the first 100.
    EXPECT_EQ(l.message, "Error in line 2 of input file:\n\"" + longue.substr(0, 100) + "\"\nOperation cancelled.");
}

TEST(ExtractionFichier, FixedColumnAndContinuationLines)
{
    const std::string texte = "RECORD TABLE\n"
                              "NAME    customer\n"
                              "OWNER\n"
                              "COMMENT first\n"
                              "        second\n"
                              "          third\n"
                              "   x    fourth\n"
                              "_vq_e_o_t_ and the rest of the marker line\n"
                              "STORAGE ab\n"
                              "STORAGE \n";
    lecture sans = lire_texte(texte, 0, 8);
    ASSERT_EQ(sans.rangees.size(), 1u) << sans.message;
    EXPECT_EQ(sans.rangees[0].valeurs["NAME"], "customer");
    EXPECT_EQ(sans.rangees[0].valeurs.count("OWNER"), 0u) << "a line shorter than the column has no value";
    // Without REV_SUITE_COLONNE the following lines keep their leading blanks. The marker ends the
    // text and the rest of its line is dropped.
    EXPECT_EQ(sans.rangees[0].valeurs["COMMENT"], "first\n        second\n          third\n   x    fourth");
    EXPECT_EQ(sans.rangees[0].valeurs["STORAGE"], "ab      ") << "fixed length: an empty piece is blanks";
    lecture avec = lire_texte(texte, REV_SUITE_COLONNE, 8);
    ASSERT_EQ(avec.rangees.size(), 1u);
    // The first 8 columns go only where they are blank: "third" keeps the 2 blanks beyond them,
    // and the line with an x at column 3 stays whole.
    EXPECT_EQ(avec.rangees[0].valeurs["COMMENT"], "first\nsecond\n  third\n   x    fourth");
    /* A field name longer than the column: the value starts right after the name. */
    lecture longue = lire_texte("RECORD COLUMN\nTABLE   t\nNAME id\n", 0, 3);
    // The name is 5 long and the column 3, so the value starts at 5 and keeps its three blanks.
    // With a column of 0, as in the other tests, those blanks are skipped.
    EXPECT_EQ(longue.rangees.at(0).valeurs["TABLE"], "   t");
    EXPECT_EQ(longue.rangees.at(0).valeurs["NAME"], " id");
}

TEST(ExtractionFichier, RecordStartsAndEnds)
{
    /* A keyword without a blank after it, lines before the first record and
    ** after a record end marker start nothing; an empty input has no rows. */
    lecture l = lire_texte("RECORDTABLE\nnoise\nRECORD\nRECORD COLUMN\t\nNAME a\nEND\nRECORD COLUMN\nNAME b END\n");
    // In line mode the marker counts only on a line of its own; after a field's name it is part of
    // the value, hence "b END".
    std::vector<rangee> attendu = {{"COLUMN", {{"NAME", "a"}}}, {"COLUMN", {{"NAME", "b END"}}}};
    EXPECT_EQ(l.rangees, attendu) << l.message;
    EXPECT_TRUE(lire_texte("").rangees.empty());
    EXPECT_TRUE(lire_texte("\n  \n").rangees.empty());
    /* In token mode a record ends at the marker wherever it stands. */
    lecture j = lire_texte("RECORD COLUMN NAME a END RECORDS\nRECORD COLUMN NAME b", REV_JETONS);
    attendu[1].valeurs["NAME"] = "b";
    EXPECT_EQ(j.rangees, attendu);
}

TEST(ExtractionFichier, ChunkedValues)
{
    std::string a(64, 'a'), b(36, 'b');
    lecture l = lire_texte("RECORD TABLE\nCHECK   " + a + "\nCHECK   " + b + "\n");
    // A full chunk of 64 calls for another line of the same field, and the shorter one of 36 ends
    // the value.
    EXPECT_EQ(l.rangees.at(0).valeurs["CHECK"], a + b);
    /* Chunks longer than 64 are cut; the second line must bring the field's name. */
    lecture m = lire_texte("RECORD TABLE\nCHECK   " + a + "zzz\nCHECK   b\n");
    EXPECT_EQ(m.rangees.at(0).valeurs["CHECK"], a + "b");
}

} // namespace
