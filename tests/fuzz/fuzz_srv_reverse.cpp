/*
** libFuzzer target: the body of a SQL Server extraction file, reversed by
** the program with the SQL Server library's records and callbacks (the
** catalogue values they parse: sizes, lengths, defaults, texts, names with
** prefixes).  The program runs for real on a thread of its own, as in
** fuzz_modele.cpp; each input gets the header of a SQL Server 2019 file
** and is reversed into a new schema without windows.  Any bytes must be
** reversed or refused with the malformed-file message, never crash or
** write astray; a refusal must leave no project behind.
*/
#include "modeller/shell/shell.h"
#include "modeller/targethost/cible_hote.h"
#include "modeller/targethost/cible_reverse.h"

#include "platform/base/gui/gui_script.h"
#include "repository/api/bd.h"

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

std::mutex& g_verrou = *new std::mutex;
std::condition_variable& g_signal = *new std::condition_variable;
const uint8_t* g_donnees = nullptr;
size_t g_taille = 0;
bool g_a_faire = false, g_fait = false;

const char ENTETE[] =
    "--***** DO NOT MODIFY HEADER *****\n--Interface: QOR-SQL-Server interface\n--Version:  2.9.2.0\n"
    "--Database: fuzz\n--DBMSID:   115\n--DBMS:     Microsoft SQL Server 2019\n"
    "--******** END OF HEADER *********\n";

void essayer(const std::string& chemin, const uint8_t* donnees, size_t taille)
{
    FILE* f = std::fopen(chemin.c_str(), "wb");
    std::fwrite(ENTETE, 1, sizeof ENTETE - 1, f);
    if (taille) std::fwrite(donnees, 1, taille, f);
    std::fclose(f);
    gui_journal_effacer();
    bd_base* b = data_base_courante(qor_ctx());
    uint32_t projets = b ? bd_get_nb_projet(b) : 0;
    ii schema{};
    if (cible_reverse_fichier(chemin.c_str(), 0, nullptr, &schema) == 1) {
        b = data_base_courante(qor_ctx());
        ii projet{};
        verifier(bdut_join(b, &schema, bd_pmattr_from_nom_tf(qor_ctx(), "repres_velq", "le_projet", bd_tool_filter(qor_ctx())),
                           &projet) != 0);
        bd_remove_ii_chunk2(b, &projet, 1);
    }
    b = data_base_courante(qor_ctx());
    verifier(!b || bd_get_nb_projet(b) == projets);
}

void boucle(const char* etape)
{
    if (std::strcmp(etape, "fen_boucle") != 0) return;
    std::string chemin = "fuzz_srv_reverse_" + std::to_string(getpid()) + ".txt";
    cibles_dossier_poser(QOR_BIN_DIR);
    cible_mode_lot(1);
    for (;;) {
        std::unique_lock<std::mutex> l(g_verrou);
        g_signal.wait(l, [] { return g_a_faire; });
        g_a_faire = false;
        try {
            essayer(chemin, g_donnees, g_taille);
        } catch (const erreur_qor&) {
            /* A repository error raised after the clean-up is a refusal too. */
        }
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

extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* donnees, size_t taille)
{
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
