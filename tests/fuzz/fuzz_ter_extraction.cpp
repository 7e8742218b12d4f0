/*
** libFuzzer target: the body of a Teradata extraction file, reversed by the
** program into a new schema through qor_ter's records and callbacks (type
** codes with their character sets and compression, halved lengths, LOB
** sizes, index and key rows found by "table.index" names, foreign keys and
** their directions, check texts, the renaming after the reverse).  The
** program runs for real on a thread of its own, as in fuzz_modele.cpp; each
** input follows a fixed Teradata 13 header.  Any bytes must reverse or be
** refused, never crash or write astray; the project a reverse made is
** removed again.
*/
#include "modeller/shell/shell.h"
#include "modeller/targethost/cible_hote.h"
#include "modeller/targethost/cible_reverse.h"
#include "tests/fuzz/fuzz_fichier.h"
#include "tests/fuzz/fuzz_programme.h"

#include "platform/base/erreur.h"
#include "platform/base/gui/gui_script.h"
#include "repository/api/bd.h"
#include "repository/store/data_base.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

const char ENTETE[] =
    "--***** DO NOT MODIFY HEADER *****\n--Interface: QOR-Teradata interface\n--Version:  2.9.2.0\n"
    "--Database: FUZZ\n--DBMSID:   79\n--DBMS:     Teradata\n--******** END OF HEADER *********\n";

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

/* Once, on the program's thread: what every input needs. */
fuzz_programme::essai preparer()
{
    std::string chemin = fichier_de_travail("fuzz_ter_extraction", ".txt");
    cibles_dossier_poser(QOR_BIN_DIR);
    fuzz_programme::garder_charge(QOR_BIN_DIR "/target_s/qor_ter.so");
    fuzz_programme::garder_charge(QOR_BIN_DIR "/qor_repi.so");
    cible_mode_lot(1);
    return [chemin](const uint8_t* donnees, size_t taille) { essayer(chemin, donnees, taille); };
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* donnees, size_t taille)
{
    return fuzz_programme::entree(donnees, taille, &preparer);
}
