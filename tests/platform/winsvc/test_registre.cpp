/*
 * Exercises a registry kept in a text file, registre.txt, through its keys and values. Changes
 * stay in memory until the last key closes or registre_vider is called, and registre_oublier drops
 * that memory so that the next access reads the file again. Tests that use a store first call
 * nouveau_magasin, which points QOR_CONFIG_DIR at an empty directory; child processes inherit the
 * variable and so share the file. Some tests run this same program again or fork, to show that
 * values survive a restart and that concurrent writers keep each other's changes.
 */
#include "platform/base/fic.h"
#include "platform/winsvc/processus.h"
#include "platform/winsvc/registre.h"

#include <gtest/gtest.h>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

const char* const CLE_QOR = "SOFTWARE\\VELQUOR\\QOR";

/* Every test gets its own store, as a fresh user would. */
fs::path nouveau_magasin(const std::string& nom)
{
    fs::path d = fs::current_path() / ("registre_" + nom);
    fs::remove_all(d);
    fs::create_directories(d);
    // Both steps are needed: the variable names the new directory, and registre_oublier drops what
    // an earlier test had loaded.
    setenv("QOR_CONFIG_DIR", d.c_str(), 1);
    registre_oublier();
    return d;
}

std::string contenu(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string tous_les_octets()
{
    std::string b;
    // The counter is an int because it must reach 256 to end the loop; the zero byte is among the
    // values.
    for (int i = 0; i < 256; ++i) b += char(i);
    return b;
}

// Holds what the line format itself uses, tabs between fields, line ends and % escapes, besides
// UTF-8 bytes, backslashes and quotes.
const char* const TEXTE_DIFFICILE = "tab\there, line\r\nend, 100% \xc3\xa9t\xc3\xa9 \\ \"q\"";

/* What the child process checks; run by the parent below, skipped otherwise. */
TEST(RegistreEnfant, ReadsWhatTheParentWrote)
{
    // In an ordinary run the store is not prepared, so the test steps aside unless the parent has
    // set the variable.
    if (!std::getenv("QOR_TEST_REGISTRE_ENFANT")) GTEST_SKIP() << "run by RegistreFichier.SurvivesARestartOfTheProcess";
    hcle cle;
    ASSERT_EQ(registre_ouvrir_cle(REG_HKCU, CLE_QOR, &cle), REG_OK);
    char texte[64];
    // The size goes in as the room in the buffer and comes back as the size of the data.
    int32_t taille = sizeof texte;
    ASSERT_EQ(registre_lire_defaut(cle, "Grid\\x axis", texte, &taille), REG_OK);
    EXPECT_STREQ(texte, "33;10");
    uint32_t type = 0, n = 0, tn = 4;
    ASSERT_EQ(registre_lire_valeur(cle, "Count", &type, &n, &tn), REG_OK);
    EXPECT_EQ(type, REG_TYPE_DWORD);
    EXPECT_EQ(n, 0xDEADBEEFu);
    char octets[300];
    uint32_t tb = sizeof octets;
    ASSERT_EQ(registre_lire_valeur(cle, "Blob", &type, octets, &tb), REG_OK);
    EXPECT_EQ(type, REG_TYPE_BINAIRE);
    // The buffer has 300 bytes, so the comparison also proves that tb came back as 256.
    EXPECT_EQ(std::string(octets, tb), tous_les_octets());
    char t[100];
    uint32_t tt = sizeof t;
    ASSERT_EQ(registre_lire_valeur(cle, "Text", &type, t, &tt), REG_OK);
    EXPECT_STREQ(t, TEXTE_DIFFICILE);
    registre_fermer_cle(cle);
}

TEST(RegistreFichier, SurvivesARestartOfTheProcess)
{
    fs::path d = nouveau_magasin("redemarrage");
    hcle cle;
    ASSERT_EQ(registre_creer_cle(REG_HKCU, CLE_QOR, &cle), REG_OK);
    EXPECT_EQ(registre_ecrire_defaut(cle, "Grid\\x axis", "33;10"), REG_OK);
    uint32_t n = 0xDEADBEEF;
    EXPECT_EQ(registre_ecrire_valeur(cle, "Count", REG_TYPE_DWORD, &n, 4), REG_OK);
    std::string b = tous_les_octets();
    EXPECT_EQ(registre_ecrire_valeur(cle, "Blob", REG_TYPE_BINAIRE, b.data(), uint32_t(b.size())), REG_OK);
    // The length of a text value counts its zero byte, hence the + 1.
    EXPECT_EQ(registre_ecrire_valeur(cle, "Text", REG_TYPE_SZ, TEXTE_DIFFICILE, uint32_t(strlen(TEXTE_DIFFICILE) + 1)),
              REG_OK);
    EXPECT_FALSE(fs::exists(d / "registre.txt")) << "written when the last key closes";
    EXPECT_EQ(registre_fermer_cle(cle), REG_OK);
    ASSERT_TRUE(fs::exists(d / "registre.txt"));
    EXPECT_NE(contenu(d / "registre.txt").find("HKEY_CURRENT_USER\\SOFTWARE\\VELQUOR\\QOR\\Grid\\x axis"),
              std::string::npos) << "the file keeps the keys readable";

    char exe[PATH_MAX];
    // readlink does not end the path with a zero byte, so one byte is kept free for it.
    ssize_t k = readlink("/proc/self/exe", exe, sizeof exe - 1);
    ASSERT_GT(k, 0);
    exe[k] = 0;
    // Without this the child would skip its only test and still exit with 0, and the check on code
    // would prove nothing.
    setenv("QOR_TEST_REGISTRE_ENFANT", "1", 1);
    const char* argv[] = {exe, "--gtest_filter=RegistreEnfant.*", nullptr};
    int code = -1;
    int r = processus_lancer(argv, 1, &code, nullptr);
    // Removed before the checks, which may leave the test early, so that RegistreEnfant stays
    // skipped in this process.
    unsetenv("QOR_TEST_REGISTRE_ENFANT");
    ASSERT_EQ(r, 0);
    EXPECT_EQ(code, 0) << "the fresh process read back something else";
}

TEST(RegistreCles, AnswersTheCodesThePreferencesWalkReliesOn)
{
    nouveau_magasin("codes");
    hcle qor;
    EXPECT_EQ(registre_ouvrir_cle(REG_HKCU, CLE_QOR, &qor), REG_INTROUVABLE);
    ASSERT_EQ(registre_creer_cle(REG_HKCU, CLE_QOR, &qor), REG_OK);
    // "grid" is created before "Grid\x axis", so the second joins the first key and its spelling
    // is kept.
    for (const char* c : {"Page\\Show Breaks", "grid\\y axis", "Grid\\x axis", "Color Palette\\Color 0"})
        EXPECT_EQ(registre_ecrire_defaut(qor, c, "1;x"), REG_OK);
    std::vector<std::string> noms;
    char nom[262];
    // The index runs from 0 over the direct sub-keys only; the three names come sorted without
    // regard to case, and index 3 is the first past the end.
    for (uint32_t i = 0; registre_enum_cle(qor, i, nom, sizeof nom) == REG_OK; ++i) noms.push_back(nom);
    EXPECT_EQ(noms, (std::vector<std::string>{"Color Palette", "grid", "Page"})) << "letter case ignored, first kept";
    EXPECT_EQ(registre_enum_cle(qor, 3, nom, sizeof nom), REG_PLUS_D_ELEMENTS);

    hcle grille;
    ASSERT_EQ(registre_ouvrir_cle(qor, "GRID", &grille), REG_OK);
    // "1;x" takes 3 characters and a zero byte, so 3 bytes are one too few.
    char petit[3];
    int32_t taille = sizeof petit;
    EXPECT_EQ(registre_lire_defaut(grille, "X AXIS", petit, &taille), REG_PLUS_DE_DONNEES);
    EXPECT_EQ(taille, 4) << "the size needed, zero byte included";
    char assez[4];
    // taille still holds the 4 reported by the refused call, which is just the size of assez.
    EXPECT_EQ(registre_lire_defaut(grille, "x axis", assez, &taille), REG_OK);
    EXPECT_STREQ(assez, "1;x");
    // The previous read wrote to taille, so the room is stated again.
    taille = sizeof assez;
    EXPECT_EQ(registre_lire_defaut(grille, nullptr, assez, &taille), REG_OK);
    EXPECT_STREQ(assez, "") << "a key without a default value reads empty";
    EXPECT_EQ(registre_lire_defaut(grille, "z axis", assez, &taille), REG_INTROUVABLE);

    EXPECT_EQ(registre_supprimer_cle(qor, "Grid"), REG_ACCES_REFUSE) << "it has sub-keys";
    EXPECT_EQ(registre_supprimer_cle(qor, "Grid\\x axis"), REG_OK);
    EXPECT_EQ(registre_supprimer_cle(qor, "Grid\\x axis"), REG_INTROUVABLE);
    uint32_t mauvais = 7;
    // A DWORD has to be 4 bytes long; the next call has the right length but a type that is not
    // accepted.
    EXPECT_EQ(registre_ecrire_valeur(grille, "n", REG_TYPE_DWORD, &mauvais, 2), REG_PARAMETRE);
    EXPECT_EQ(registre_ecrire_valeur(grille, "n", 11, &mauvais, 4), REG_PARAMETRE);
    // The doubled separator makes an empty key name. The refused call must leave grille as it was,
    // since the next line closes that same handle.
    EXPECT_EQ(registre_ouvrir_cle(qor, "a\\\\b", &grille), REG_PARAMETRE);
    EXPECT_EQ(registre_fermer_cle(grille), REG_OK);
    EXPECT_EQ(registre_fermer_cle(grille), REG_CLE_INVALIDE);
    EXPECT_EQ(registre_lire_defaut(grille, nullptr, assez, &taille), REG_CLE_INVALIDE);
    EXPECT_EQ(registre_fermer_cle(qor), REG_OK);
}

TEST(RegistreFichier, AFailedWriteKeepsTheOldFileAndTheChangeForLater)
{
    fs::path d = nouveau_magasin("echec");
    hcle cle;
    ASSERT_EQ(registre_creer_cle(REG_HKCU, CLE_QOR, &cle), REG_OK);
    registre_ecrire_defaut(cle, "Misc\\Default Directory", "10074;/home/a");
    ASSERT_EQ(registre_fermer_cle(cle), REG_OK);
    std::string avant = contenu(d / "registre.txt");

    // Creating a key that exists opens it with its values.
    ASSERT_EQ(registre_creer_cle(REG_HKCU, CLE_QOR, &cle), REG_OK);
    registre_ecrire_defaut(cle, "Misc\\Default Directory", "10074;/home/b");
    size_t ecrits = 0;
    // An answer of 0 lets the operation go on and an errno value makes it fail; *n is the size
    // about to be written. If the first write asks for 200 bytes, 100 pass and ecrits becomes 100,
    // so the next write gets ENOSPC.
    fic_set_injecteur([&](fic_op op, size_t* n) {
        if (op != FIC_OP_ECRIRE) return 0;
        if (ecrits > 0) return ENOSPC;
        *n = *n / 2;  /* half the file, then the disk is full */
        ecrits += *n;
        return 0;
    });
    std::string trace;
    err_set_sortie([&](const char* t) { trace += t; });
    EXPECT_EQ(registre_fermer_cle(cle), REG_ECRITURE);
    // Both hooks refer to local variables and are removed before the checks, so that a failed
    // ASSERT cannot leave them in place.
    err_set_sortie(nullptr);
    fic_set_injecteur(nullptr);
    EXPECT_NE(trace.find("No space left"), std::string::npos) << "the failure leaves a trace";
    EXPECT_EQ(contenu(d / "registre.txt"), avant);
    // One entry in the directory means that registre.txt is alone there.
    EXPECT_EQ(size_t(std::distance(fs::directory_iterator(d), fs::directory_iterator())), 1u) << "no temporary left";

    EXPECT_EQ(registre_vider(), REG_OK) << "the change was kept and is written now";
    // Memory is dropped so that the value below is proved to come from the file.
    registre_oublier();
    ASSERT_EQ(registre_ouvrir_cle(REG_HKCU, CLE_QOR, &cle), REG_OK);
    char t[64];
    int32_t taille = sizeof t;
    registre_lire_defaut(cle, "Misc\\Default Directory", t, &taille);
    EXPECT_STREQ(t, "10074;/home/b");
    registre_fermer_cle(cle);
}

TEST(RegistreFichier, LinesThatCannotBeReadAreSkippedAndTheRestLoads)
{
    fs::path d = nouveau_magasin("abime");
    std::ofstream(d / "registre.txt") << "# qor registry 1\n"
                                         "V\tHKEY_CURRENT_USER\\SOFTWARE\\VELQUOR\\QOR\t\tSZ\tok%09tab\n"
                                         "V\tHKEY_CURRENT_USER\\SOFTWARE\\VELQUOR\\QOR\tBad\tDWORD\tnot a number\n"
                                         "V\tHKEY_CURRENT_USER\\SOFTWARE\\VELQUOR\\QOR\tBad2\tSZ\tbad %zz escape\n"
                                         "garbage\n";
    std::string trace;
    // Set before the first access, because that is when the file is loaded and the bad lines are
    // reported.
    err_set_sortie([&](const char* t) { trace += t; });
    hcle cle;
    ASSERT_EQ(registre_ouvrir_cle(REG_HKCU, CLE_QOR, &cle), REG_OK);
    err_set_sortie(nullptr);
    char t[64];
    uint32_t taille = sizeof t;
    ASSERT_EQ(registre_lire_valeur(cle, "", nullptr, t, &taille), REG_OK);
    EXPECT_STREQ(t, "ok\ttab");
    EXPECT_EQ(registre_lire_valeur(cle, "Bad", nullptr, t, &taille), REG_INTROUVABLE);
    EXPECT_EQ(registre_lire_valeur(cle, "Bad2", nullptr, t, &taille), REG_INTROUVABLE);
    for (const char* l : {"line 3 ", "line 4 ", "line 5 "}) EXPECT_NE(trace.find(l), std::string::npos) << l;
    registre_fermer_cle(cle);
}

/* Runs `corps` in a child process that starts with a fresh view of the
** store, as another program of the user would; answers its exit status. */
template <class F>
pid_t autre_processus(F corps)
{
    pid_t pid = fork();
    if (pid == 0) {
        // fork copies the parent's pending changes too; dropping them makes the child start from
        // the file alone.
        registre_oublier();
        corps();
        // _exit skips the exit handlers and stdio buffers copied from the parent. The status 0
        // says that corps returned; what it wrote is judged by reading the store.
        _exit(0);
    }
    return pid;
}

int attendre(pid_t pid)
{
    // A child ended by a signal answers -1, and so does a failed waitpid, as the starting value
    // does not count as a normal exit.
    int statut = -1;
    waitpid(pid, &statut, 0);
    return WIFEXITED(statut) ? WEXITSTATUS(statut) : -1;
}

// A missing key or value reads as 0, so the tests store only values other than 0.
uint32_t lire_mot(const char* cle_nom, const char* nom)
{
    hcle cle;
    if (registre_ouvrir_cle(REG_HKCU, cle_nom, &cle) != REG_OK) return 0;
    uint32_t v = 0, t = 4;
    if (registre_lire_valeur(cle, nom, nullptr, &v, &t) != REG_OK) v = 0;
    registre_fermer_cle(cle);
    return v;
}

void ecrire_mot(const char* cle_nom, const char* nom, uint32_t v)
{
    hcle cle;
    ASSERT_EQ(registre_creer_cle(REG_HKCU, cle_nom, &cle), REG_OK);
    ASSERT_EQ(registre_ecrire_valeur(cle, nom, REG_TYPE_DWORD, &v, 4), REG_OK);
    // Closing is what sends the value to the file when no other key is open. An ASSERT here leaves
    // this function only, not the calling test.
    ASSERT_EQ(registre_fermer_cle(cle), REG_OK);
}

TEST(RegistrePartage, TwoProcessesKeepEachOthersChanges)
{
    nouveau_magasin("partage");
    ecrire_mot("SOFTWARE\\VELQUOR\\QOR\\Grid", "Old", 1);
    ecrire_mot("SOFTWARE\\VELQUOR\\QOR\\Grid", "Shared", 1);
    /* This process changes things while another one does too, before either has written. */
    hcle cle;
    // The key stays open during the child's run, so the two changes below remain in memory until
    // the child has written.
    ASSERT_EQ(registre_creer_cle(REG_HKCU, "SOFTWARE\\VELQUOR\\QOR\\Grid", &cle), REG_OK);
    uint32_t deux = 2;
    registre_ecrire_valeur(cle, "Mine", REG_TYPE_DWORD, &deux, 4);
    registre_supprimer_valeur(cle, "Old");
    // Waiting for the child fixes the order: its values are in the file before this process writes
    // its own.
    int r = attendre(autre_processus([] {
        ecrire_mot("SOFTWARE\\VELQUOR\\QOR\\Fonts", "Theirs", 3);
        ecrire_mot("SOFTWARE\\VELQUOR\\QOR\\Grid", "Shared", 7);
    }));
    ASSERT_EQ(r, 0);
    // Only this process's changes may be applied to the file: Mine is added and Old removed, while
    // Shared stays at the child's 7 although it was 1 when the key was opened.
    EXPECT_EQ(registre_fermer_cle(cle), REG_OK);
    registre_oublier();
    EXPECT_EQ(lire_mot("SOFTWARE\\VELQUOR\\QOR\\Grid", "Mine"), 2u) << "this process's value";
    EXPECT_EQ(lire_mot("SOFTWARE\\VELQUOR\\QOR\\Fonts", "Theirs"), 3u) << "the other's new key";
    EXPECT_EQ(lire_mot("SOFTWARE\\VELQUOR\\QOR\\Grid", "Shared"), 7u) << "the other's change, untouched here";
    EXPECT_EQ(lire_mot("SOFTWARE\\VELQUOR\\QOR\\Grid", "Old"), 0u) << "this process's deletion";
}

TEST(RegistrePartage, ProcessesWritingAtOnceLoseNothing)
{
    nouveau_magasin("ensemble");
    std::vector<pid_t> enfants;
    for (int p = 0; p < 4; ++p)
        enfants.push_back(autre_processus([p] {
            for (int i = 0; i < 20; ++i) {
                std::string nom = "P" + std::to_string(p) + "_" + std::to_string(i);
                // Each process has its own names, and the values differ and are never 0: p = 2, i
                // = 5 gives 206, and the lowest is 1.
                ecrire_mot("SOFTWARE\\VELQUOR\\QOR\\Load", nom.c_str(), uint32_t(100 * p + i + 1));
            }
        }));
    // The waiting starts after all four are launched, so that they can write at the same time.
    for (pid_t e : enfants) EXPECT_EQ(attendre(e), 0);
    registre_oublier();
    int trouves = 0;
    for (int p = 0; p < 4; ++p)
        for (int i = 0; i < 20; ++i) {
            std::string nom = "P" + std::to_string(p) + "_" + std::to_string(i);
            // A match adds 1, so 4 processes with 20 values each must give 80.
            trouves += lire_mot("SOFTWARE\\VELQUOR\\QOR\\Load", nom.c_str()) == uint32_t(100 * p + i + 1);
        }
    EXPECT_EQ(trouves, 80);
}

TEST(RegistreFichier, WithoutHomeTheFileIsInTheUsersHomeFromTheSystem)
{
    // A HOME that is unset, empty or not absolute must be passed over for the directory in the
    // user's passwd entry.
    struct cas {
        const char* home;
    } cas_[] = {{nullptr}, {""}, {"relative/home"}};
    const char* garde_q = std::getenv("QOR_CONFIG_DIR");
    // The text is copied because later setenv and unsetenv calls may invalidate what getenv
    // returned; afterwards the pointer only tells whether the variable was set.
    std::string q = garde_q ? garde_q : "";
    const char* garde_h = std::getenv("HOME");
    std::string h = garde_h ? garde_h : "";
    unsetenv("QOR_CONFIG_DIR");
    // Both variables are removed so that HOME alone is under test.
    unsetenv("XDG_CONFIG_HOME");
    const passwd* pw = getpwuid(getuid());
    ASSERT_NE(pw, nullptr);
    for (const cas& c : cas_) {
        if (c.home) setenv("HOME", c.home, 1);
        else unsetenv("HOME");
        EXPECT_EQ(registre_chemin_fichier(), std::string(pw->pw_dir) + "/.config/qor/registre.txt")
            << (c.home ? c.home : "(unset)");
    }
    // An absolute HOME is used as it is, and the path is only built here, not opened.
    setenv("HOME", "/home/someone", 1);
    EXPECT_EQ(registre_chemin_fichier(), "/home/someone/.config/qor/registre.txt");
    // HOME is set back or removed according to how it was found, since the tests share one
    // environment.
    if (garde_h) setenv("HOME", h.c_str(), 1);
    else unsetenv("HOME");
    if (garde_q) setenv("QOR_CONFIG_DIR", q.c_str(), 1);
}

} // namespace
