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
#include "tests/fuzz/fuzz_programme.h"

#include "platform/base/gui/gui_script.h"
#include "repository/api/bd.h"
#include "tests/fuzz/fuzz_fichier.h"
#include "tests/fuzz/fuzz_verifier.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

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

/* Once, on the program's thread: what every input needs. */
fuzz_programme::essai preparer()
{
    std::string chemin = fichier_de_travail("fuzz_srv_reverse", ".txt");
    cibles_dossier_poser(QOR_BIN_DIR);
    fuzz_programme::garder_charge(QOR_BIN_DIR "/target_s/qor_srv.so");
    fuzz_programme::garder_charge(QOR_BIN_DIR "/qor_repi.so");
    cible_mode_lot(1);
    return [chemin](const uint8_t* donnees, size_t taille) {
        try {
            essayer(chemin, donnees, taille);
        } catch (const erreur_qor&) {
            /* A repository error raised after the clean-up is a refusal too. */
        }
    };
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* donnees, size_t taille)
{
    return fuzz_programme::entree(donnees, taille, &preparer);
}
