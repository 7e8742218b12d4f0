/*
 * Exercises the es_ streams in both directions: text written to a file, to memory or to a report,
 * and lines, raw bytes and length-prefixed strings read back from a file or from memory. Each test
 * opens an es_flux, writes or reads through it, then closes it and checks the code that the close
 * answers. The chooser script, the error reporter, the failure injector and the report viewer are
 * shared settings, so a test that changes one empties or resets it around its own use. Results are
 * compared byte for byte with folders made afresh by dossier.
 */
#include "platform/base/edc.h"
#include "platform/base/es.h"
#include "platform/base/es_vue.h"
#include "platform/base/mm.h"

#include <gtest/gtest.h>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// The static local runs edc_init on the first call, so the tests share one context.
contexte_module* ctx() { static contexte_module* c = edc_init(0, nullptr); return c; }

// Wipes what an earlier run left under the same name, so counts of files start from zero. Nothing
// removes the folder afterwards.
fs::path dossier(const std::string& nom)
{
    fs::path d = fs::current_path() / ("es_" + nom);
    fs::remove_all(d);
    fs::create_directories(d);
    return d;
}

// Binary mode keeps CR LF pairs visible to the comparisons. A file that cannot be opened gives an
// empty string, not an error.
std::string contenu(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The temporary stream is destroyed at the end of the statement, so the bytes are in the file
// before the caller goes on.
void ecrire_brut(const fs::path& p, const std::string& t) { std::ofstream(p, std::ios::binary) << t; }

// Counts direct entries, folders included; a result of 1 shows that no temporary stayed beside the
// target.
size_t nb_fichiers(const fs::path& d)
{
    return size_t(std::distance(fs::directory_iterator(d), fs::directory_iterator()));
}

/* The text of a memory stream's block (which may hold zero bytes). */
std::string texte_de(hmem h)
{
    // The block is one byte longer than its text. Passing the length, instead of relying on a
    // terminator, keeps zero bytes inside the text.
    std::string t(static_cast<const char*>(mm_ptr(ctx(), h)), mm_get_size(ctx(), h) - 1);
    // Gives up the caller's reference, which is possible only now that the bytes are copied; the
    // handle must not be used after this call.
    mm_decr_refc(ctx(), h);
    return t;
}

TEST(FluxEcriture, FileStreamReplacesTheTargetOnlyWhenClosed)
{
    fs::path d = dossier("fichier");
    fs::path cible = d / "genddl.sql";
    ecrire_brut(cible, "old script");
    es_flux flux{};
    ASSERT_EQ(es_ouvrir2(ctx(), nullptr, &flux, ES_FICHIER, 0x1001, cible.c_str(), "Output File"), 0);
    EXPECT_STREQ(es_get_nom(&flux), cible.c_str());
    int32_t n = 3;
    // %0 and %1 pick the arguments by position and $n ends the line, giving "-- Script for Oracle"
    // and a line feed.
    es_ecrire_fmt(ctx(), &flux, "-- %0 for %1$n", "Script", "Oracle");
    // %i0 takes the address of an int32_t, not its value: n = 3 prints T3.
    es_ecrire_fmt(ctx(), &flux, "CREATE TABLE T%i0 (c int);$n", &n);
    // The stream's line end, written as plain text, makes the empty line that closes the expected
    // contents.
    es_ecrire_str(ctx(), &flux, es_fin_ligne(&flux));
    EXPECT_EQ(contenu(cible), "old script") << "the old file stays until the stream closes";
    EXPECT_EQ(es_fermer2(ctx(), &flux), ES_FERME);
    EXPECT_FALSE(es_est_ouvert(&flux));
    EXPECT_EQ(contenu(cible), "-- Script for Oracle\nCREATE TABLE T3 (c int);\n\n");
    EXPECT_EQ(nb_fichiers(d), 1u);
    // A second close is answered with a code of its own and raises nothing.
    EXPECT_EQ(es_fermer2(ctx(), &flux), ES_PAS_OUVERT);
}

TEST(FluxEcriture, LineEndOfTheStreamAppliesToDollarNOnly)
{
    es_flux flux{};
    ASSERT_EQ(es_ouvrir2(ctx(), nullptr, &flux, ES_MEMOIRE, 0x2000, nullptr, nullptr), 0);
    es_set_fin_ligne(&flux, "\r\n");
    // The line feed inside the second argument stays a lone LF, while each $n becomes CR LF. The
    // colon of the format follows the one in "Table:", hence the double colon expected.
    es_ecrire_fmt(ctx(), &flux, "'--   %0: %1$n$n", "Table:", "line one\nline two");
    es_ecrire_fmt(ctx(), &flux, "100%%$n");
    hmem texte = 0;
    // The third argument receives the block holding the text; the caller owns a reference, which
    // texte_de releases.
    EXPECT_EQ(es_fermer2(ctx(), &flux, &texte), ES_FERME);
    EXPECT_EQ(texte_de(texte), "'--   Table:: line one\nline two\r\n\r\n100%\r\n");

    ASSERT_EQ(es_ouvrir2(ctx(), nullptr, &flux, ES_MEMOIRE, 0x2000, nullptr, nullptr), 0);
    // Even an empty stream hands back a block: its size of 1 makes texte_de build a text of length
    // 0.
    EXPECT_EQ(es_fermer2(ctx(), &flux, &texte), ES_VIDE) << "nothing written";
    EXPECT_EQ(texte_de(texte), "");
}

TEST(FluxEcriture, ChooserIsAskedAndACancelLeavesTheStreamClosed)
{
    fs::path d = dossier("choix");
    // Answers queued by another test would otherwise be served first.
    fic_script_vider();
    fic_script_ajouter((d / "deduce.txt").c_str());
    // A null answer stands for a cancel, and it is used up by the second opening below.
    fic_script_ajouter(nullptr);
    es_flux flux{};
    // Here "deduce" is only the name proposed to the chooser; the file written is the queued
    // answer, deduce.txt.
    ASSERT_EQ(es_ouvrir2(ctx(), nullptr, &flux, ES_FICHIER, 0x3001, "deduce", "Deduction report:"), 0);
    EXPECT_EQ(fic_script_derniere_demande().titre, "Deduction report:");
    EXPECT_EQ(fic_script_derniere_demande().nom_propose, "deduce");
    es_ecrire_str(ctx(), &flux, "x");
    EXPECT_EQ(es_fermer2(ctx(), &flux), ES_FERME);
    EXPECT_EQ(contenu(d / "deduce.txt"), "x");

    EXPECT_EQ(es_ouvrir2(ctx(), nullptr, &flux, ES_FICHIER, 0x3001, "deduce", "Deduction report:"), ERR_ANNULE);
    EXPECT_FALSE(es_est_ouvert(&flux));
    EXPECT_EQ(es_ouvrir2(ctx(), nullptr, &flux, ES_RAPPORT, 0x3801, nullptr, "Save Error File as:"), ERR_ANNULE)
        << "an empty script cancels";
}

TEST(FluxEcriture, FailedWriteOrCloseKeepsTheOldFileAndLeavesNoTemporary)
{
    fs::path d = dossier("echec");
    fs::path cible = d / "report.txt";
    // ecriture_leve tells where the failure comes out: raised by es_ecrire, or found only by the
    // close.
    struct cas {
        const char* nom;
        fic_op op;
        bool ecriture_leve;
    } cases[] = {{"disk full while writing", FIC_OP_ECRIRE, true}, {"rename refused at close", FIC_OP_RENOMMER, false}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.nom);
        ecrire_brut(cible, "the old report");
        std::vector<int32_t> montres;
        erreur_set_rapporteur(
            [&](contexte_module*, int32_t code, const char*, const char*) { montres.push_back(code); });
        es_flux flux{};
        ASSERT_EQ(es_ouvrir2(ctx(), nullptr, &flux, ES_FICHIER, 1, cible.c_str(), nullptr), 0);
        fic_op op = c.op;
        // Installed after the opening, so that only the write or the close meets the failure. A
        // nonzero answer acts as the errno of that operation; 0 lets it go on.
        fic_set_injecteur([op](fic_op o, size_t*) { return o == op ? ENOSPC : 0; });
        // Large enough for the bytes to reach the system during es_ecrire; a short text could wait
        // in the buffer until the close.
        std::string gros(100000, 'r');
        int32_t leve = 0;
        try {
            es_ecrire(ctx(), &flux, gros.data(), gros.size());
        } catch (const erreur_qor& e) {
            leve = e.code;
        }
        EXPECT_EQ(leve, c.ecriture_leve ? ERR_FICHIER_ECRIRE : 0);
        // The close answers ES_ECHEC in both cases, even when the error was already raised by the
        // write.
        EXPECT_EQ(es_fermer2(ctx(), &flux), ES_ECHEC);
        fic_set_injecteur(nullptr);
        // The reporter refers to montres, which ends with this pass of the loop, so it must be
        // removed before then.
        erreur_set_rapporteur(nullptr);
        /* A failure raised to the owner is the owner's to show; one found
        ** while closing is shown by the close. */
        EXPECT_EQ(montres.size(), c.ecriture_leve ? 0u : 1u);
        EXPECT_EQ(contenu(cible), "the old report");
        EXPECT_EQ(nb_fichiers(d), 1u);
    }
}

TEST(FluxLecture, LinesAndBytesFromFilesAndMemory)
{
    fs::path d = dossier("lecture");
    // Mixes a CR LF end, an LF end, an empty line and a last line without an end.
    std::string donnees = "first\r\nsecond\n\nlast";
    ecrire_brut(d / "t.tpl", donnees);
    for (int memoire = 0; memoire < 2; ++memoire) {
        SCOPED_TRACE(memoire ? "memory" : "file");
        es_flux flux{};
        if (memoire) ASSERT_EQ(es_ouvrir_memoire(ctx(), &flux, donnees.data(), donnees.size()), 0);
        else ASSERT_EQ(es_ouvrir2(ctx(), nullptr, &flux, ES_FICHIER, ES_F_LIRE, (d / "t.tpl").c_str(), nullptr), 0);
        char deux[2];
        // Taking two bytes first shows that byte and line reads share one position: the next line
        // is "rst", not "first".
        es_lire(ctx(), &flux, deux, 2);
        EXPECT_EQ(std::string(deux, 2), "fi");
        std::vector<std::string> lignes;
        std::string l;
        str_dyn sd = str_dyn_init(ctx(), nullptr);
        // The str_dyn form reads the first line and es_lire_ligne carries on from there with the
        // others.
        ASSERT_EQ(es_lire_ligne_sd(ctx(), &flux, sd), 0);
        lignes.push_back(str_dyn_get_texte(ctx(), sd));
        str_dyn_free(ctx(), sd);
        while (es_lire_ligne(ctx(), &flux, &l) == 0) lignes.push_back(l);
        EXPECT_EQ(lignes, (std::vector<std::string>{"rst", "second", "", "last"}));
        // For lines the end is an ordinary answer, which stops the loops; asking es_lire for a
        // byte that is not there raises instead.
        EXPECT_EQ(es_lire_ligne(ctx(), &flux, &l), ES_FIN);
        try {
            es_lire(ctx(), &flux, deux, 1);
            ADD_FAILURE() << "read past the end";
        } catch (const erreur_qor& e) {
            EXPECT_EQ(e.code, ERR_FICHIER_LIRE);
        }
        // A stream that was only read has nothing written, so it closes as ES_VIDE.
        EXPECT_EQ(es_fermer2(ctx(), &flux), ES_VIDE);
    }
    /* A missing file is answered, not raised; the open chooser is asked when
    ** no name is given. */
    es_flux flux{};
    EXPECT_EQ(es_ouvrir2(ctx(), nullptr, &flux, ES_FICHIER, ES_F_LIRE, (d / "absent").c_str(), nullptr), ERR_FICHIER);
    fic_script_vider();
    fic_script_ajouter((d / "t.tpl").c_str());
    ASSERT_EQ(es_ouvrir2(ctx(), nullptr, &flux, ES_FICHIER, ES_F_LIRE, nullptr, "Template File Selection"), 0);
    EXPECT_EQ(fic_script_derniere_demande().genre, FIC_CHOIX_OUVRIR);
    es_fermer2(ctx(), &flux);
}

/* Lines read in place are the lines es_lire_ligne copies, across the
** window's reloads (64 KB), lines that straddle them, CR LF ends, empty
** lines and a last line without its end. */
TEST(FluxLecture, LinesReadInPlaceAreTheLinesCopied)
{
    fs::path d = dossier("vue");
    std::string donnees;
    // 200 KB spans more than three windows of 64 KB. Line lengths vary with i % 97, so the
    // window's edges fall at different places in a line.
    for (int i = 0; donnees.size() < 200 * 1024; ++i) {
        donnees += std::string(size_t(i % 97), char('a' + i % 26)) + std::to_string(i);
        // Multiples of 5 end in CR LF and other multiples of 7 add an empty line: i = 7 gives
        // "hhhhhhh7" and then an empty line, i = 35 gives CR LF.
        donnees += i % 5 == 0 ? "\r\n" : i % 7 == 0 ? "\n\n" : "\n";
    }
    donnees += "last";
    ecrire_brut(d / "t.txt", donnees);
    for (int memoire = 0; memoire < 2; ++memoire) {
        SCOPED_TRACE(memoire ? "memory" : "file");
        // Two streams over the same data, since each way of reading advances its own position.
        es_flux a{}, b{};
        if (memoire) {
            ASSERT_EQ(es_ouvrir_memoire(ctx(), &a, donnees.data(), donnees.size()), 0);
            ASSERT_EQ(es_ouvrir_memoire(ctx(), &b, donnees.data(), donnees.size()), 0);
        } else {
            ASSERT_EQ(es_ouvrir2(ctx(), nullptr, &a, ES_FICHIER, ES_F_LIRE, (d / "t.txt").c_str(), nullptr), 0);
            ASSERT_EQ(es_ouvrir2(ctx(), nullptr, &b, ES_FICHIER, ES_F_LIRE, (d / "t.txt").c_str(), nullptr), 0);
        }
        std::vector<std::string> copiees, vues;
        std::string l;
        while (es_lire_ligne(ctx(), &a, &l) == 0) copiees.push_back(l);
        std::string_view v;
        while (es_lire_ligne_vue(ctx(), &b, &v) == 0) vues.emplace_back(v);
        EXPECT_EQ(es_lire_ligne_vue(ctx(), &b, &v), ES_FIN);
        // Keeps two short or empty lists from passing as equal.
        ASSERT_GT(copiees.size(), 2000u);
        EXPECT_EQ(vues, copiees);
        EXPECT_EQ(vues.back(), "last");
        es_fermer2(ctx(), &a);
        es_fermer2(ctx(), &b);
    }
}

TEST(FluxLecture, APositionTakenCanBeReadAgain)
{
    /* Longer than the reader's buffer, so that going back to the start of a
    ** file means reading it again. */
    std::string donnees(200000, 'x');
    // Marks every 1000th byte with a letter, so a wrong position shows: offset 0 holds 'a', offset
    // 1000 'b', offset 26000 'a' again.
    for (size_t i = 0; i < donnees.size(); i += 1000) donnees[i] = char('a' + (i / 1000) % 26);
    fs::path d = dossier("position");
    ecrire_brut(d / "grand.bin", donnees);
    for (int memoire = 0; memoire < 2; ++memoire) {
        SCOPED_TRACE(memoire ? "memory" : "file");
        es_flux flux{};
        if (memoire) ASSERT_EQ(es_ouvrir_memoire(ctx(), &flux, donnees.data(), donnees.size()), 0);
        else ASSERT_EQ(es_ouvrir2(ctx(), nullptr, &flux, ES_FICHIER, ES_F_LIRE, (d / "grand.bin").c_str(), nullptr), 0);
        char c = 0;
        es_lire(ctx(), &flux, &c, 1);
        uint64_t debut = es_get_position(ctx(), &flux);
        EXPECT_EQ(debut, 1u);
        std::string tout(donnees.size() - 1, '\0');
        es_lire(ctx(), &flux, tout.data(), tout.size());
        EXPECT_EQ(es_get_position(ctx(), &flux), donnees.size());
        // Positions are byte offsets from the start of the data, so the next byte read is the mark
        // 'b'.
        es_set_position(ctx(), &flux, 1000);
        es_lire(ctx(), &flux, &c, 1);
        EXPECT_EQ(c, 'b');
        es_set_position(ctx(), &flux, debut);
        es_lire(ctx(), &flux, tout.data(), tout.size());
        EXPECT_EQ(tout, donnees.substr(1));
        es_fermer2(ctx(), &flux);
    }
}

TEST(FluxLongueur, EveryFormRoundTripsAndTheDigitFormReadsStoredScopes)
{
    // The lengths lie on both sides of 31 and 32, and 1023 is the longest that the digit form
    // takes.
    std::string l31(31, 'a'), l32(32, 'b'), l1023(1023, 'c');
    // The line feed in the last text is data: the length read first says where the string stops.
    const char* textes[] = {"", "1", "Replace", l31.c_str(), l32.c_str(), "C:\\a\nb"};
    for (es_forme_longueur forme : {ES_LONGUEUR_CHIFFRE, ES_LONGUEUR_OCTET, ES_LONGUEUR_LIGNE}) {
        SCOPED_TRACE(int(forme));
        es_flux flux{};
        ASSERT_EQ(es_ouvrir2(ctx(), nullptr, &flux, ES_MEMOIRE, 0, nullptr, nullptr), 0);
        es_set_forme_longueur(&flux, forme);
        for (const char* t : textes) EXPECT_EQ(es_ecrire_len_str(ctx(), &flux, t), 0) << t;
        if (forme == ES_LONGUEUR_CHIFFRE) {
            // Written in the digit pass alone; the reading half below makes the same choice, so
            // that both stay in step.
            EXPECT_EQ(es_ecrire_len_str(ctx(), &flux, l1023.c_str()), 0);
        }
        hmem texte = 0;
        es_fermer2(ctx(), &flux, &texte);
        std::string ecrit = texte_de(texte);
        ASSERT_EQ(es_ouvrir_memoire(ctx(), &flux, ecrit.data(), ecrit.size()), 0);
        // The form is chosen again after each opening, and must be the one the text was written
        // with.
        es_set_forme_longueur(&flux, forme);
        char buf[1100];
        for (const char* t : textes) {
            ASSERT_EQ(es_lire_len_str(ctx(), &flux, buf, sizeof buf), 0);
            EXPECT_STREQ(buf, t);
        }
        if (forme == ES_LONGUEUR_CHIFFRE) {
            // 242 bytes hold 241 characters and the terminating zero.
            ASSERT_EQ(es_lire_len_str(ctx(), &flux, buf, 242), 0);
            EXPECT_EQ(std::string(buf), std::string(241, 'c')) << "cut to the buffer";
        }
        // Unlike es_lire, this call answers the end of the data with a code instead of raising it.
        EXPECT_EQ(es_lire_len_str(ctx(), &flux, buf, sizeof buf), ERR_FICHIER_LIRE);
        es_fermer2(ctx(), &flux);
    }
    /* Lengths beyond a form's reach are refused, not cut. */
    es_flux flux{};
    es_ouvrir2(ctx(), nullptr, &flux, ES_MEMOIRE, 0, nullptr, nullptr);
    std::string l1024(1024, 'd'), l256(256, 'e');
    EXPECT_EQ(es_ecrire_len_str(ctx(), &flux, l1024.c_str()), ERR_PRECONDITION);
    es_set_forme_longueur(&flux, ES_LONGUEUR_OCTET);
    EXPECT_EQ(es_ecrire_len_str(ctx(), &flux, l256.c_str()), ERR_PRECONDITION);
    // ES_VIDE shows that a refused string leaves nothing in the stream, not even its length.
    EXPECT_EQ(es_fermer2(ctx(), &flux), ES_VIDE);

    /* The beginning of a predefined scope text, and a truncated one. */
    const char scope[] = "117Replace2353111613170015211613170121161317032116131702";
    // The size leaves out the literal's own terminating zero. Opening also brings back the digit
    // form, although the octet form was set on this stream just before.
    ASSERT_EQ(es_ouvrir_memoire(ctx(), &flux, scope, sizeof scope - 1), 0);
    std::vector<std::string> lus;
    char buf[242];
    while (es_lire_len_str(ctx(), &flux, buf, sizeof buf) == 0) lus.push_back(buf);
    es_fermer2(ctx(), &flux);
    ASSERT_GE(lus.size(), 6u);
    EXPECT_EQ(std::vector<std::string>(lus.begin(), lus.begin() + 6),
              (std::vector<std::string>{"1", "Replace", "35", "111", "131700", "5"}));
    // The length announces 7 characters and 4 follow, which is an error and not a shorter string.
    ASSERT_EQ(es_ouvrir_memoire(ctx(), &flux, "7Repl", 5), 0);
    EXPECT_EQ(es_lire_len_str(ctx(), &flux, buf, sizeof buf), ERR_FICHIER_LIRE);
    es_fermer2(ctx(), &flux);
}

TEST(FluxRapport, ViewerGetsTheReportAndItsAnswerOutlivesTheClose)
{
    int fenetre = 0;
    std::string montre;
    // The first function is called at the opening and returns the window to keep in the stream;
    // the second gets the whole text at the close. Both refer to locals, so they are removed
    // before the test ends.
    es_set_visionneuse({[&](contexte_module*, es_flux*, void*, const char* titre, int32_t) -> void* {
                            montre = std::string("window ") + titre;
                            return &fenetre;
                        },
                        [&](contexte_module*, es_flux* f, const std::string& texte) {
                            montre += " | " + texte;
                            if (f->evaluation) f->accepter = 1;
                        }});
    es_flux flux{};
    ASSERT_EQ(es_ouvrir2(ctx(), nullptr, &flux, ES_RAPPORT, 0x2C01 & ~ES_F_FICHIER, nullptr, "Generate Foreign Keys"),
              0);
    EXPECT_EQ(flux.fenetre, &fenetre);
    es_ecrire_fmt(ctx(), &flux, "Generation completed$n");
    // Must be set before the close, since the viewer reads it there to decide whether to answer in
    // accepter.
    flux.evaluation = 1;
    EXPECT_EQ(es_fermer2(ctx(), &flux), ES_FERME);
    EXPECT_EQ(flux.accepter, 1);
    EXPECT_EQ(montre, "window Generate Foreign Keys | Generation completed\n");
    es_set_visionneuse({});

    /* Without a viewer a report has no window; saved to a file, it is written there. */
    fs::path d = dossier("rapport");
    fic_script_vider();
    fic_script_ajouter((d / "errors.txt").c_str());
    ASSERT_EQ(es_ouvrir2(ctx(), nullptr, &flux, ES_RAPPORT, 0x3801, nullptr, "Save Error File as:"), 0);
    EXPECT_EQ(flux.fenetre, nullptr);
    EXPECT_EQ(es_fermer2(ctx(), &flux), ES_VIDE) << "an empty report: the schema is correct";
    EXPECT_EQ(contenu(d / "errors.txt"), "");
}

} // namespace
