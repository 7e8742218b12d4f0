/*
** tests/fuzz/fuzz_extraction_cible.h  --  an extraction file's body reversed by the program through one
**                                        target library
**
** The program runs for real on a thread of its own (fuzz_programme.h); each
** input is written after the library's fixed header to a work file, which
** the host's file reverse reads through the library's records and
** callbacks.  Any bytes must reverse or be refused, never crash or write
** astray; the project a reverse made is removed again, so that inputs do
** not pile up in the work database.
**
** Interface:  fuzz_extraction_cible::entree
*/
#pragma once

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

namespace fuzz_extraction_cible {

inline void essayer(const char* entete, const std::string& chemin, const uint8_t* donnees, size_t taille)
{
    FILE* f = std::fopen(chemin.c_str(), "wb");
    std::fwrite(entete, 1, std::strlen(entete), f);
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

/* The body of LLVMFuzzerTestOneInput for the library `bibliotheque` (a file
** of bin/target_s), its inputs following `entete`; `nom` names the work file. */
inline int entree(const uint8_t* donnees, size_t taille, const char* entete, const char* nom, const char* bibliotheque)
{
    return fuzz_programme::entree(donnees, taille, [=]() -> fuzz_programme::essai {
        std::string chemin = fichier_de_travail(nom, ".txt");
        cibles_dossier_poser(QOR_BIN_DIR);
        fuzz_programme::garder_charge(std::string(QOR_BIN_DIR "/target_s/") + bibliotheque);
        fuzz_programme::garder_charge(QOR_BIN_DIR "/qor_repi.so");
        cible_mode_lot(1);
        return [entete, chemin](const uint8_t* d, size_t t) { essayer(entete, chemin, d, t); };
    });
}

}  // namespace fuzz_extraction_cible
