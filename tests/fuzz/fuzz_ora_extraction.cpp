/*
** libFuzzer target: the body of an Oracle extraction file, reversed by the
** program into a new schema through qor_ora's records and callbacks (sizes
** with units, degrees, character semantics, check texts, partitions,
** trigger and procedure texts).  The program runs for real on a thread of
** its own, as in fuzz_modele.cpp; each input follows a fixed Oracle 11g
** header.  Any bytes must reverse or be refused, never crash or write
** astray; the project a reverse made is removed again.
*/
#include "modeller/shell/shell.h"
#include "modeller/targethost/cible_hote.h"
#include "modeller/targethost/cible_reverse.h"

#include "platform/base/erreur.h"
#include "platform/base/gui/gui_script.h"
#include "repository/api/bd.h"
#include "repository/store/data_base.h"

#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

const char ENTETE[] =
    "--***** DO NOT MODIFY HEADER *****\n--Interface: QOR-Oracle interface\n--Version:  2.9.2.0\n"
    "--Database: FUZZ\n--DBMSID:   88\n--DBMS:     Oracle Database 11g\n--******** END OF HEADER *********\n";

std::mutex& g_verrou = *new std::mutex;
std::condition_variable& g_signal = *new std::condition_variable;
const uint8_t* g_donnees = nullptr;
size_t g_taille = 0;
bool g_a_faire = false, g_fait = false;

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
    try {
        erreur_cadre cadre(qor_ctx());
        cible_reverse_fichier(chemin.c_str(), 0, nullptr, &schema);
    } catch (const erreur_qor&) {
        /* A repository error after the rollback: the reverse was refused. */
    }
    b = data_base_courante(qor_ctx());
    while (b && bd_get_nb_projet(b) > projets) {
        ii p{};
        bd_get_ii_projet(b, bd_get_nb_projet(b) - 1, &p);
        bd_remove_ii_chunk2(b, &p, 1);
    }
}

void boucle(const char* etape)
{
    if (std::strcmp(etape, "fen_boucle") != 0) return;
    std::string chemin = "fuzz_ora_extraction_" + std::to_string(getpid()) + ".txt";
    cibles_dossier_poser(QOR_BIN_DIR);
    cible_mode_lot(1);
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
