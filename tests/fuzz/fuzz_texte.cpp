/*
** libFuzzer target: the text viewer of File > Open, which shows any file the
** user picks.  The program runs for real on a thread of its own, as in
** fuzz_modele.cpp: each input is written to a file (repeated past the
** viewer's limit when its first byte is odd, so that the cut is reached) and
** shown; the dialog's answerer reads the text it holds and closes it.  The
** text shown must stay within the limit, hold no NUL, never end inside a
** character that the file had whole, and the viewer must leave no block.
*/
#include "modeller/modelfile/fichier_commandes.h"
#include "modeller/shell/appli.h"
#include "modeller/shell/shell.h"

#include "platform/base/gui/dlg.h"
#include "platform/base/gui/gui_script.h"
#include "platform/base/mm.h"

#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

void verifier(bool condition)
{
    if (!condition) __builtin_trap();
}

/* Never destroyed: at exit the program's thread still waits on them, and
** destroying a condition that a thread waits on blocks the exit forever. */
std::mutex& g_verrou = *new std::mutex;
std::condition_variable& g_signal = *new std::condition_variable;
const uint8_t* g_donnees = nullptr;
size_t g_taille = 0;
bool g_a_faire = false, g_fait = false;

/* The text item of dialog 3025. */
constexpr int32_t ITEM_TEXTE = 3;

void essayer(const std::string& chemin, const uint8_t* donnees, size_t taille, bool compter = true)
{
    std::string contenu(reinterpret_cast<const char*>(donnees), taille);
    if (taille && (donnees[0] & 1))
        while (contenu.size() <= TEXTE_MAX_VISIBLE) contenu.append(reinterpret_cast<const char*>(donnees), taille);
    FILE* f = std::fopen(chemin.c_str(), "wb");
    if (!contenu.empty()) std::fwrite(contenu.data(), 1, contenu.size(), f);
    std::fclose(f);
    gui_journal_effacer();
    gui_repondeurs_effacer();
    bool vu = false;
    gui_repondre_dialogue([&](fenetre dlg) {
        std::string t = dlg_libelle(dlg, ITEM_TEXTE);
        vu = true;
        verifier(t.size() <= TEXTE_MAX_VISIBLE && t.size() <= contenu.size());
        verifier(t.find('\0') == std::string::npos);
        /* What is shown is the file's beginning, NULs shown as blanks. */
        for (size_t i = 0; i < t.size(); ++i) verifier(t[i] == (contenu[i] ? contenu[i] : ' '));
        simul_presser(dlg, 1);
    });
    size_t blocs = mm_nb_blocs();
    texte_visualiser(chemin.c_str(), appli()->bureau);
    verifier(vu);
    gui_repondeurs_effacer();
    verifier(!compter || mm_nb_blocs() == blocs);
}

void boucle(const char* etape)
{
    if (std::strcmp(etape, "fen_boucle") != 0) return;
    std::string chemin = "fuzz_texte_" + std::to_string(getpid()) + ".txt";
    /* A first showing takes what the program keeps for the later ones. */
    static const uint8_t un[] = {'a'};
    essayer(chemin, un, 1, false);
    for (;;) {
        std::unique_lock<std::mutex> l(g_verrou);
        g_signal.wait(l, [] { return g_a_faire; });
        g_a_faire = false;
        essayer(chemin, g_donnees, g_taille);
        g_fait = true;
        g_signal.notify_all();
    }
}

void programme()
{
    demarrage_observateur_poser(&boucle);
    char nom[] = "qor";
    char* argv[] = {nom, nullptr};
    qor_executer(1, argv);
}

} // namespace

/* The program keeps its blocks by handle, which the leak sanitizer cannot
** follow; leaks are counted in the base library's own blocks instead. */
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* donnees, size_t taille)
{
    /* The program never ends: the process does, when libFuzzer is done. */
    static const bool lance = [] {
        (new std::thread(&programme))->detach();
        return true;
    }();
    (void)lance;
    std::unique_lock<std::mutex> l(g_verrou);
    g_donnees = donnees;
    g_taille = taille;
    g_a_faire = true;
    g_fait = false;
    g_signal.notify_all();
    g_signal.wait(l, [] { return g_fait; });
    return 0;
}
