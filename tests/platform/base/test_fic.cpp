/*
 * Exercises the fic_ layer: buffered files, replacement of a file through a temporary, path
 * handling, folders and the file choosers. Failures are provoked by an injector called before
 * system operations, which can return an errno or shorten a transfer; the tests then look at the
 * code raised and at what is left on disk. Choosers are answered from a script or by an installed
 * function, so no dialog is needed. The injector, the script, the reporter and the working
 * directory outlive a single test, and each test that sets one puts it back.
 */
#include "platform/base/edc.h"
#include "platform/base/es.h"
#include "platform/base/fic.h"
#include "platform/base/mm.h"

#include <gtest/gtest.h>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// One context, made on first use, serves the whole set of tests.
contexte_module* ctx() { static contexte_module* c = edc_init(0, nullptr); return c; }

// Turns a raised erreur_qor into its code, with 0 when nothing was raised. Exceptions of other
// types pass through and fail the test.
int32_t code_de(auto&& f)
{
    try { f(); } catch (const erreur_qor& e) { return e.code; }
    return 0;
}

/* A fresh folder under the test's working directory. */
fs::path dossier(const std::string& nom)
{
    fs::path d = fs::current_path() / ("fic_" + nom);
    fs::remove_all(d);
    fs::create_directories(d);
    return d;
}

// Reads in binary so that line ends are compared as stored; a file that cannot be opened reads as
// empty.
std::string contenu(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void ecrire_brut(const fs::path& p, const std::string& texte)
{
    std::ofstream(p, std::ios::binary) << texte;
}

// Folder iteration has no defined order, so the names are sorted before being compared with a
// fixed list.
std::vector<std::string> noms_du_dossier(const fs::path& d)
{
    std::vector<std::string> r;
    for (auto& e : fs::directory_iterator(d)) r.push_back(e.path().filename().string());
    std::sort(r.begin(), r.end());
    return r;
}

// Holds one reference to a file name and releases it at the end of the scope, also when an ASSERT
// leaves the test early. Making it does not create the file, so it can name a target that does not
// exist yet.
struct ref_locale {
    hmem h;
    explicit ref_locale(const fs::path& p) : h(fic_ref_creer(ctx(), p.c_str())) {}
    ~ref_locale() { if (mm_est_valide(h)) mm_decr_refc(ctx(), h); }
};

// Removes the injector on every way out of a test, so that a failed ASSERT does not leave later
// tests with failing operations.
struct sans_injecteur {
    ~sans_injecteur() { fic_set_injecteur(nullptr); }
};

TEST(Fichier, BytesTextLinesAndCursorRoundTrip)
{
    fs::path d = dossier("aller_retour");
    ref_locale r(d / "donnees.bin");
    // Texts that a plain line format would spoil: an embedded line feed, backslashes, a final CR,
    // and a backslash followed by n that must not come back as a line feed.
    const char* textes[] = {"VERSION", "", "line one\nline two", "C:\\models\\a.qor", "ends with CR\r", "\\n literal"};
    fichier* f = fic_ouvrir(ctx(), r.h, FIC_CREER);
    uint8_t octets[5] = {0, 1, 0xFE, 0xFF, 0x80};
    fic_ecrire(ctx(), f, octets, sizeof octets);
    for (const char* t : textes) fic_ecrire_str(ctx(), f, t);
    std::string gros(200000, 'x');
    fic_ecrire(ctx(), f, gros.data(), gros.size());
    // Each text takes its length, one more byte per escaped character, and a line feed. "line
    // one\nline two" is 17 + 1 + 1 = 19; the path is 15 + 2 + 1 = 18; the text ending in CR is 13
    // + 1 + 1 = 15. Moving by 0 from the current place just asks for the position.
    EXPECT_EQ(fic_set_curseur(ctx(), f, 0, FIC_COURANT), int64_t(5 + 8 + 1 + 19 + 18 + 15 + 12 + 200000));
    fic_fermer(ctx(), f);

    f = fic_ouvrir(ctx(), r.h, FIC_LIRE);
    uint8_t lus[5];
    fic_lire(ctx(), f, lus, sizeof lus);
    EXPECT_EQ(0, std::memcmp(lus, octets, sizeof octets));
    char buf[256];
    for (const char* t : textes) {
        fic_lire_str(ctx(), f, buf, sizeof buf);
        EXPECT_STREQ(buf, t);
    }
    std::string retour(gros.size(), 0);
    fic_lire(ctx(), f, retour.data(), retour.size());
    EXPECT_EQ(retour, gros);
    // At the end of the file both kinds of read raise, so a caller cannot take missing data for an
    // empty text.
    EXPECT_EQ(code_de([&] { fic_lire(ctx(), f, buf, 1); }), ERR_FICHIER_LIRE);
    EXPECT_EQ(code_de([&] { fic_lire_str(ctx(), f, buf, sizeof buf); }), ERR_FICHIER_LIRE);

    /* Back to the second text, as a section reader does after peeking at a tag. */
    EXPECT_EQ(fic_set_curseur(ctx(), f, 5 + 8, FIC_DEBUT), 13);
    fic_lire_str(ctx(), f, buf, sizeof buf);
    EXPECT_STREQ(buf, "");
    // A negative offset counts back from the end, and the answer is the absolute position: 200078
    // - 200000 = 78, the start of the large block.
    EXPECT_EQ(fic_set_curseur(ctx(), f, -200000, FIC_FIN), fic_get_taille(ctx(), f) - 200000);
    fic_lire(ctx(), f, buf, 3);
    EXPECT_EQ(std::string(buf, 3), "xxx");
    fic_fermer(ctx(), f);
}

TEST(Fichier, LongLineIsCutToTheBufferAndTheReaderGoesOnAtTheNextLine)
{
    fs::path d = dossier("ligne_longue");
    ecrire_brut(d / "p.txt", std::string(300, 'a') + "\r\nnext\nlast without end");
    fichier* f = fic_ouvrir_nom(ctx(), (d / "p.txt").c_str(), FIC_LIRE);
    char buf[256];
    // 256 bytes hold 255 characters and the terminating zero. The other 45 letters and the CR LF
    // are dropped, so the next call starts at "next".
    EXPECT_EQ(fic_lire_str(ctx(), f, buf, sizeof buf), 255u);
    EXPECT_EQ(std::string(buf), std::string(255, 'a'));
    fic_lire_str(ctx(), f, buf, sizeof buf);
    EXPECT_STREQ(buf, "next");
    fic_lire_str(ctx(), f, buf, sizeof buf);
    EXPECT_STREQ(buf, "last without end");
    fic_fermer(ctx(), f);
}

TEST(Fichier, FailedWritesAreRaisedNeverReportedAsSuccess)
{
    /* A full device: the buffered bytes fail when they reach the system, at
    ** the latest on close, and the close still releases the file. */
    fichier* f = fic_ouvrir_nom(ctx(), "/dev/full", FIC_ECRIRE);
    // Three bytes stay in the buffer, so nothing is raised before the close.
    fic_ecrire(ctx(), f, "abc", 3);
    // Starts with code 0, so the checks below fail if the close raises nothing.
    erreur_qor vue(0, "", "", {});
    try {
        fic_fermer(ctx(), f);
    } catch (const erreur_qor& e) {
        vue = e;
    }
    EXPECT_EQ(vue.code, ERR_FICHIER_ECRIRE);
    EXPECT_EQ(vue.a, "/dev/full");
    EXPECT_FALSE(vue.b.empty()) << "the system's reason is carried";
    // The class is the high byte of the code, so callers can test for any file error without
    // listing the codes.
    EXPECT_EQ(vue.code & 0xFF00, 0x500) << "callers recognise file errors by their class";

    /* A write that fails once makes every later write and the close fail too. */
    sans_injecteur s;
    fs::path d = dossier("collant");
    // The injector fails the first write and lets later ones through. The errors after it
    // therefore come from the failure the file remembers, not from the system. The count goes down
    // on writes alone, because the operation is tested first.
    int echecs = 1;
    fic_set_injecteur([&](fic_op op, size_t*) { return (op == FIC_OP_ECRIRE && echecs-- > 0) ? EIO : 0; });
    f = fic_ouvrir_nom(ctx(), (d / "x").c_str(), FIC_ECRIRE);
    std::string gros(100000, 'y');
    EXPECT_EQ(code_de([&] { fic_ecrire(ctx(), f, gros.data(), gros.size()); }), ERR_FICHIER_ECRIRE);
    EXPECT_EQ(code_de([&] { fic_ecrire(ctx(), f, "z", 1); }), ERR_FICHIER_ECRIRE);
    EXPECT_EQ(code_de([&] { fic_fermer(ctx(), f); }), ERR_FICHIER_ECRIRE);
}

TEST(Fichier, FailedReadIsRaisedNotTakenForTheEndOfTheData)
{
    sans_injecteur s;
    fs::path d = dossier("lecture_echec");
    ecrire_brut(d / "m.qor", "VERSION\nrest");
    fichier* f = fic_ouvrir_nom(ctx(), (d / "m.qor").c_str(), FIC_LIRE);
    // Set after the opening and before the first read, so that the failure hits the read that
    // fills the buffer.
    fic_set_injecteur([](fic_op op, size_t*) { return op == FIC_OP_LIRE ? EIO : 0; });
    char buf[16];
    erreur_qor vue(0, "", "", {});
    try {
        fic_lire_str(ctx(), f, buf, sizeof buf);
    } catch (const erreur_qor& e) {
        vue = e;
    }
    EXPECT_EQ(vue.code, ERR_FICHIER_LIRE);
    // The second text of the error is the system's own wording for the errno.
    EXPECT_EQ(vue.b, std::strerror(EIO));
    fic_set_injecteur(nullptr);
    fic_fermer(ctx(), f);

    es_flux flux{};
    ASSERT_EQ(es_ouvrir2(ctx(), nullptr, &flux, ES_FICHIER, ES_F_LIRE, (d / "m.qor").c_str(), nullptr), 0);
    // The same failure through a stream: es_lire_ligne must raise it, because ES_FIN would make a
    // damaged read look like a complete file.
    fic_set_injecteur([](fic_op op, size_t*) { return op == FIC_OP_LIRE ? EIO : 0; });
    std::string ligne;
    int32_t code = 0;
    try {
        es_lire_ligne(ctx(), &flux, &ligne);
    } catch (const erreur_qor& e) {
        code = e.code;
    }
    EXPECT_EQ(code, ERR_FICHIER_LIRE);
    fic_set_injecteur(nullptr);
    es_fermer2(ctx(), &flux);
}

TEST(Fichier, ShortWritesAndReadsAreCompletedNotLost)
{
    sans_injecteur s;
    fs::path d = dossier("courts");
    // The size is passed by address, so the injector can shorten a transfer and still report
    // success. With at most 7 bytes at a time, 20000 bytes need at least 2858 writes, and the file
    // layer has to loop until all are done.
    fic_set_injecteur([](fic_op op, size_t* n) {
        if ((op == FIC_OP_ECRIRE || op == FIC_OP_LIRE) && *n > 7) *n = 7;
        return 0;
    });
    std::string texte;
    // The letters repeat every 26 bytes, which is no multiple of 7, so a lost or doubled piece
    // shifts the text and is seen.
    for (int i = 0; i < 20000; ++i) texte += char('a' + i % 26);
    fichier* f = fic_ouvrir_nom(ctx(), (d / "c").c_str(), FIC_ECRIRE);
    fic_ecrire(ctx(), f, texte.data(), texte.size());
    fic_fermer(ctx(), f);
    EXPECT_EQ(contenu(d / "c"), texte);
    f = fic_ouvrir_nom(ctx(), (d / "c").c_str(), FIC_LIRE);
    std::string lu(texte.size(), 0);
    fic_lire(ctx(), f, lu.data(), lu.size());
    fic_fermer(ctx(), f);
    EXPECT_EQ(lu, texte);
}

TEST(Remplacement, NewContentsReplaceTheOldFileKeepingItsPermissions)
{
    fs::path d = dossier("remplacer");
    ecrire_brut(d / "modele.qor", "old contents");
    ::chmod((d / "modele.qor").c_str(), 0640);
    ref_locale r(d / "modele.qor");
    // The function writes to a temporary that takes the target's place once it is complete.
    // fic_ecrire_str adds the line feed expected below.
    fic_ecrire_par_echange(ctx(), r.h, [](fichier* f) { fic_ecrire_str(ctx(), f, "new contents"); });
    EXPECT_EQ(contenu(d / "modele.qor"), "new contents\n");
    // 0640 must be carried over to the new file, since a rename brings the temporary's own
    // permissions with it.
    EXPECT_EQ(fs::status(d / "modele.qor").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(noms_du_dossier(d), std::vector<std::string>{"modele.qor"});

    /* A file that did not exist yet is created the same way. */
    ref_locale neuf(d / "neuf.txt");
    fic_ecrire_par_echange(ctx(), neuf.h, [](fichier* f) { fic_ecrire(ctx(), f, "n", 1); });
    EXPECT_EQ(contenu(d / "neuf.txt"), "n");
}

TEST(Remplacement, FailureAtAnyStepLeavesTheOldFileByteIdenticalAndNoTemporary)
{
    sans_injecteur s;
    std::string ancien;
    // Steps of 7 run through all 256 byte values, so zero bytes, CR and LF in the old file are
    // checked too.
    for (int i = 0; i < 3000; ++i) ancien += char(i * 7);
    std::string nouveau(300000, 'N');
    // An injector makes a system step fail; ecrivain_leve makes the writing function itself raise.
    struct cas {
        const char* nom;
        std::function<int(fic_op, size_t*)> injecteur;
        bool ecrivain_leve;
    };
    // Shared with the first injector by reference and set back to 0 for each case.
    size_t ecrits = 0;
    std::vector<cas> cases = {
        {"disk fills half-way", [&](fic_op op, size_t* n) {
             if (op != FIC_OP_ECRIRE) return 0;
             // Accepts exactly 150000 bytes, cutting the last request to fit, then answers that
             // the disk is full. That is half of the 300000 written below.
             if (ecrits >= 150000) return ENOSPC;
             *n = std::min(*n, 150000 - ecrits);
             ecrits += *n;
             return 0;
         }, false},
        {"sync fails", [](fic_op op, size_t*) { return op == FIC_OP_SYNC ? EIO : 0; }, false},
        {"rename fails", [](fic_op op, size_t*) { return op == FIC_OP_RENOMMER ? EXDEV : 0; }, false},
        {"close fails", [](fic_op op, size_t*) { return op == FIC_OP_FERMER ? EIO : 0; }, false},
        {"writer raises", nullptr, true},
    };
    for (const cas& c : cases) {
        SCOPED_TRACE(c.nom);
        ecrits = 0;
        fs::path d = dossier("echec");
        ecrire_brut(d / "modele.qor", ancien);
        ref_locale r(d / "modele.qor");
        // The last case passes an empty function, so no system step is disturbed and the error
        // comes from the writer.
        fic_set_injecteur(c.injecteur);
        int32_t code = code_de([&] {
            fic_ecrire_par_echange(ctx(), r.h, [&](fichier* f) {
                fic_ecrire(ctx(), f, nouveau.data(), 100000);
                fic_ecrire(ctx(), f, nouveau.data(), 200000);
                // Raised after the data is written but before the swap: complete contents must not
                // be installed when the writer gives up.
                if (c.ecrivain_leve) raise_erreur_avec_msg(ctx(), 272);
            });
        });
        fic_set_injecteur(nullptr);
        EXPECT_NE(code, 0);
        // Only the writer's case fixes the code, at 272; the others need just a code that is not
        // 0.
        EXPECT_EQ(code, c.ecrivain_leve ? 272 : code) << "the writer's own code travels on";
        EXPECT_EQ(contenu(d / "modele.qor"), ancien);
        EXPECT_EQ(noms_du_dossier(d), std::vector<std::string>{"modele.qor"});
    }
}

TEST(Remplacement, ThroughASymbolicLinkTheFileItPointsToIsReplacedAndTheLinkStays)
{
    // A target starting with "@/" stands for a path under the test folder, which is known only at
    // run time.
    struct cas {
        const char* nom;
        std::vector<std::pair<std::string, std::string>> liens;  /* link -> what it names */
        std::string cible;                                         /* the real file, under the folder */
        bool existe;
    };
    const cas cases[] = {
        {"link beside its file", {{"modele.qor", "vrai.qor"}}, "vrai.qor", true},
        {"relative link into another folder", {{"modele.qor", "autre/vrai.qor"}}, "autre/vrai.qor", true},
        {"absolute link", {{"modele.qor", "@/autre/vrai.qor"}}, "autre/vrai.qor", true},
        {"chain of two links", {{"modele.qor", "lien2"}, {"lien2", "autre/vrai.qor"}}, "autre/vrai.qor", true},
        {"link to a file not made yet", {{"modele.qor", "autre/neuf.qor"}}, "autre/neuf.qor", false},
    };
    for (const cas& c : cases) {
        SCOPED_TRACE(c.nom);
        fs::path d = dossier("lien");
        fs::create_directories(d / "autre");
        if (c.existe) {
            ecrire_brut(d / c.cible, "old contents");
            ::chmod((d / c.cible).c_str(), 0600);
        }
        // "@/autre/vrai.qor" loses its first two characters and is joined to the folder, giving an
        // absolute link; other texts stay relative to the folder holding the link. A link may be
        // made before what it names, so the order within a chain does not matter.
        for (const auto& [lien, vers] : c.liens)
            fs::create_symlink(vers[0] == '@' ? (d / vers.substr(2)).string() : vers, d / lien);
        ref_locale r(d / "modele.qor");
        fic_ecrire_par_echange(ctx(), r.h, [](fichier* f) { fic_ecrire(ctx(), f, "new", 3); });
        // Renaming over the link's own name would put a plain file there, so the link has to be
        // followed before the temporary is moved.
        EXPECT_TRUE(fs::is_symlink(d / "modele.qor")) << "the link is kept";
        EXPECT_EQ(contenu(d / c.cible), "new");
        if (c.existe) {
            EXPECT_EQ(fs::status(d / c.cible).permissions() & fs::perms::all,
                      fs::perms::owner_read | fs::perms::owner_write);
        }
        // Searches the subfolders as well, since a temporary may be made beside the link or beside
        // the real file.
        for (const auto& e : fs::recursive_directory_iterator(d))
            EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
    }
}

TEST(Remplacement, UniqueNamesAreNewFilesBesideTheTarget)
{
    fs::path d = dossier("unique");
    ref_locale r(d / "rapport.def");
    // The name is reserved by creating the file, which is why a second call cannot give the same
    // one. Being in the target's folder also keeps the later rename on one file system.
    hmem a = fic_nom_unique(ctx(), r.h);
    hmem b = fic_nom_unique(ctx(), r.h);
    fs::path pa = fic_nom(ctx(), a), pb = fic_nom(ctx(), b);
    EXPECT_NE(pa, pb);
    EXPECT_EQ(pa.parent_path(), d);
    EXPECT_TRUE(fs::exists(pa));
    EXPECT_FALSE(fs::exists(d / "rapport.def"));
    /* Swapping a temporary over a file the explicit way. */
    ecrire_brut(pa, "done");
    // Moves the temporary over the target; its old name is gone afterwards, as the listing below
    // shows.
    fic_swap(ctx(), a, r.h);
    EXPECT_EQ(contenu(d / "rapport.def"), "done");
    fic_detruire(ctx(), b);
    fic_detruire(ctx(), b);  /* gone already: not an error */
    EXPECT_EQ(noms_du_dossier(d), std::vector<std::string>{"rapport.def"});
    // Destroying or swapping a file does not release its handle, so both references are still
    // given up here.
    mm_decr_refc(ctx(), a);
    mm_decr_refc(ctx(), b);
}

TEST(Fichier, MissingFileRaisesAFileClassErrorNamingIt)
{
    std::string vu;
    // The reporter gets the code and the path, and joins them so that both are checked in one
    // comparison.
    erreur_set_rapporteur([&](contexte_module*, int32_t c, const char* a, const char*) {
        vu = std::to_string(c) + " " + a;
    });
    int32_t code = code_de([] { fic_ouvrir_nom(ctx(), "/nonexistent/model.qor", FIC_LIRE); });
    // Raising shows nothing by itself; the context keeps the last file error and this call passes
    // it to the reporter.
    fic_afficher_erreur(ctx());
    erreur_set_rapporteur(nullptr);
    EXPECT_EQ(code, ERR_FICHIER);
    // 1280 is 0x500, the bare class code of file errors.
    EXPECT_EQ(vu, "1280 /nonexistent/model.qor");
}

TEST(Chemins, NormalisedLexicallyAndCompared)
{
    fs::path cwd = fs::current_path();
    // The work is done on the text alone, so none of these paths needs to exist. A ".." at the
    // root is dropped, a final slash is kept and a relative path gets the current directory. A
    // final backslash becomes a slash, but one inside a name stays, as it is an ordinary character
    // there.
    struct { const char* texte; std::string attendu; } cases[] = {
        {"/a/b/../c/./d", "/a/c/d"},
        {"/a//b/", "/a/b/"},
        {"/../x", "/x"},
        {"rel/f.txt", (cwd / "rel/f.txt").string()},
        {"addins\\", (cwd / "addins").string() + "/"},
        {"/dir/with\\backslash", "/dir/with\\backslash"},
    };
    for (auto& c : cases) {
        char out[4096];
        ASSERT_EQ(fic_path_name_get(ctx(), c.texte, out, sizeof out), 1) << c.texte;
        EXPECT_EQ(std::string(out), c.attendu) << c.texte;
    }
    char petit[4];
    // Ten characters and the zero do not fit in 4 bytes; the answer is 0, not a shortened path.
    EXPECT_EQ(fic_path_name_get(ctx(), "/long/path", petit, sizeof petit), 0);
    // The comparison ignores "." and a final slash, though normalising keeps that slash; letter
    // case still counts.
    EXPECT_EQ(fic_path_name_compare(ctx(), "/a/b/", "/a/./b"), 0);
    EXPECT_NE(fic_path_name_compare(ctx(), "/a/b", "/a/B"), 0);
}

TEST(Dossiers, CreatedWithParentsEnumeratedByExtensionInNameOrder)
{
    fs::path d = dossier("dossiers");
    ref_locale r(d / "x/y/z");
    fic_dir_creer(ctx(), r.h);
    // Creating a folder that is already there is not an error.
    fic_dir_creer(ctx(), r.h);
    EXPECT_TRUE(fs::is_directory(d / "x/y/z"));
    // The extension matches whatever its case, and a file named just "typ" has none, so it is left
    // out.
    for (const char* n : {"b.typ", "a.TYP", "c.txt", "typ"}) ecrire_brut(d / n, "");
    // A folder with the right extension must not be listed among the files.
    fs::create_directory(d / "dir.typ");
    ref_locale dr(d);
    fic_enum* e = fic_enum_debut(ctx(), dr.h, "typ");
    std::vector<std::string> vus;
    hmem f;
    // Each step hands over a new handle that the loop has to release, and the enumeration itself
    // is ended by fic_enum_fin.
    while (fic_enum_suivant(ctx(), e, &f)) {
        vus.push_back(fs::path(fic_nom(ctx(), f)).filename());
        mm_decr_refc(ctx(), f);
    }
    fic_enum_fin(ctx(), e);
    EXPECT_EQ(vus, (std::vector<std::string>{"a.TYP", "b.typ"}));

    hmem parent = 0;
    ASSERT_EQ(fic_get_parent_dir(ctx(), r.h, &parent), 1);
    EXPECT_EQ(fs::path(fic_nom(ctx(), parent)), d / "x/y");
    mm_decr_refc(ctx(), parent);
    fic_infos info;
    ASSERT_EQ(fic_get_info(ctx(), dr.h, &info), 1);
    EXPECT_TRUE(info.attributs & FIC_INFO_DOSSIER);
    ref_locale absent(d / "absent");
    // A missing file is answered with 0 here, where opening one raises.
    EXPECT_EQ(fic_get_info(ctx(), absent.h, &info), 0);
}

TEST(Selecteur, ScriptedAnswersInOrderAndAnEmptyQueueCancels)
{
    fic_script_vider();
    // The caller owns this list and frees it at the end, after the last request that refers to it.
    fic_attr* types = file_allouer_fic_attr(ctx());
    file_append_fic_attr(ctx(), types, "TEXT", "CDMR", "TXT;SQL", "Text Files");
    fic_script_ajouter("/tmp/chosen.sql", 0);
    fic_script_ajouter(nullptr);

    hmem ref = 0;
    // Starts at 3 so that the 0 found afterwards shows that the chooser's answer was stored.
    int32_t index = 3;
    EXPECT_EQ(fic_dlg_sauver2(ctx(), nullptr, &ref, "Save As", "genddl.sql", types, &index), 1);
    EXPECT_STREQ(fic_nom(ctx(), ref), "/tmp/chosen.sql");
    EXPECT_EQ(index, 0);
    // Looked at before the next dialog, which then becomes the last request.
    const fic_choix& q = fic_script_derniere_demande();
    EXPECT_EQ(q.genre, FIC_CHOIX_SAUVER);
    EXPECT_EQ(q.titre, "Save As");
    EXPECT_EQ(q.nom_propose, "genddl.sql");
    ASSERT_NE(q.types, nullptr);
    EXPECT_EQ(q.types->types[0].extensions, "TXT;SQL");

    /* A cancel leaves the reference as it was; so does an exhausted script. */
    EXPECT_EQ(fic_dlg_ouvrir2(ctx(), nullptr, &ref, "Open", types, &index), 0);
    EXPECT_EQ(fic_dlg_ouvrir2(ctx(), nullptr, &ref, "Open", types, &index), 0);
    EXPECT_STREQ(fic_nom(ctx(), ref), "/tmp/chosen.sql");
    EXPECT_EQ(fic_script_restant(), 0u);

    /* An installed chooser takes over. */
    fic_set_selecteur([](fic_choix& c) { c.chemin = "/srv/" + c.titre; return true; });
    EXPECT_EQ(fic_dlg_select_dir(ctx(), nullptr, &ref, "folder", nullptr), 1);
    EXPECT_STREQ(fic_nom(ctx(), ref), "/srv/folder");
    fic_set_selecteur(nullptr);
    mm_decr_refc(ctx(), ref);
    file_liberer_fic_attr(ctx(), types);
}

TEST(Selecteur, ChoosersStartInTheWorkingDirectoryAndTheProcessStaysWhereItWas)
{
    // With an empty script each dialog is cancelled, which is enough here: the test looks at the
    // requests, not at the answers.
    fic_script_vider();
    const fs::path avant = fs::current_path();
    const fs::path d = dossier("travail");
    fic_set_working_dir(ctx(), d.c_str());
    EXPECT_EQ(fic_get_working_dir(ctx()), d.string());
    hmem ref = 0;
    struct cas {
        int genre;
        const char* propose;        /* null: none */
        std::string depart;
    } cas_[] = {
        {FIC_CHOIX_SAUVER, "genddl.sql", (d / "genddl.sql").string()},   /* a bare name goes in the folder */
        {FIC_CHOIX_SAUVER, "/srv/out.sql", "/srv/out.sql"},             /* a path of its own is kept */
        {FIC_CHOIX_SAUVER, nullptr, d.string()},
        {FIC_CHOIX_DOSSIER, nullptr, d.string()},
        {FIC_CHOIX_DOSSIER, "/var", "/var"},
    };
    for (const cas& c : cas_) {
        SCOPED_TRACE(c.propose ? c.propose : "(none)");
        if (c.genre == FIC_CHOIX_SAUVER) fic_dlg_sauver2(ctx(), nullptr, &ref, "Save As", c.propose, nullptr, nullptr);
        else fic_dlg_select_dir(ctx(), nullptr, &ref, "Folder", c.propose);
        EXPECT_EQ(fic_script_derniere_demande().depart, c.depart);
        // The proposed name is passed on as given; only the starting point depends on the working
        // directory.
        EXPECT_EQ(fic_script_derniere_demande().nom_propose, c.propose ? c.propose : "");
    }
    /* Opening a file: the reference's own path when it has one, else the folder. */
    fic_dlg_ouvrir2(ctx(), nullptr, &ref, "Open", nullptr, nullptr);
    EXPECT_EQ(fic_script_derniere_demande().depart, d.string());
    // ref can be overwritten without a release because the cancelled dialogs left it at 0.
    ref = fic_ref_creer(ctx(), "/srv/model.qor");
    fic_dlg_ouvrir2(ctx(), nullptr, &ref, "Open", nullptr, nullptr);
    EXPECT_EQ(fic_script_derniere_demande().depart, "/srv/model.qor");
    mm_decr_refc(ctx(), ref);
    /* A folder gone since is no place to start from. */
    fs::remove_all(d);
    // The setting still names the removed folder, so the proposal is used alone instead of being
    // joined to it.
    fic_dlg_sauver2(ctx(), nullptr, nullptr, "Save As", "genddl.sql", nullptr, nullptr);
    EXPECT_EQ(fic_script_derniere_demande().depart, "genddl.sql");
    // Null clears the setting, which then reads as an empty string, so later tests start without
    // one.
    fic_set_working_dir(ctx(), nullptr);
    EXPECT_EQ(fic_get_working_dir(ctx()), "");
    // The working directory is a setting of the context; the process must not be moved, since
    // relative paths elsewhere depend on where it is.
    EXPECT_EQ(fs::current_path(), avant);
}

} // namespace
