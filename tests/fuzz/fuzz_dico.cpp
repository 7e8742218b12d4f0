/*
** libFuzzer target: HVK dictionary and component-set files, read as Open
** reads them into a database of their own (the project then given its
** target system).  The program runs for real on a thread of its own (see
** fuzz_programme.h).  Any bytes must load or be refused, never crash, write
** astray or leak; a refusal leaves no database behind, and a dictionary that
** loaded is shown in its window and closed again.  Questions are answered
** as nobody answers them, passwords are not given.
*/
#include "modeller/dictionary/hvk/dico.h"
#include "modeller/modelfile/modelfile_int.h"
#include "modeller/shell/depot_aides.h"
#include "modeller/shell/modele_nouveau.h"
#include "modeller/shell/shell.h"
#include "tests/fuzz/fuzz_programme.h"

#include "platform/base/gui/fen.h"
#include "platform/base/gui/gui_script.h"
#include "platform/base/mm.h"
#include "tests/fuzz/fuzz_fichier.h"
#include "tests/fuzz/fuzz_verifier.h"

#include <cstdio>
#include <string>

namespace {

const uint32_t DICTIONNAIRE[] = {23010, 0};
const uint32_t ENSEMBLE[] = {23011, 0};

void essayer(const std::string& chemin, const uint8_t* donnees, size_t taille, bool compter = true)
{
    FILE* f = std::fopen(chemin.c_str(), "wb");
    if (taille) std::fwrite(donnees, 1, taille, f);
    std::fclose(f);
    for (const uint32_t* acceptees : {DICTIONNAIRE, ENSEMBLE}) {
        gui_journal_effacer();
        const size_t blocs = mm_nb_blocs();
        const uint32_t bases = data_base_nb(qor_ctx());
        bd_base* b = dico_fichier_charger(chemin.c_str(), acceptees);
        if (!b) {
            verifier(data_base_nb(qor_ctx()) == bases);
            verifier(!compter || mm_nb_blocs() == blocs);
            continue;
        }
        /* Shown as Open shows it, then closed: the window releases the database. */
        dico_fen_creer(b, 0, 1, DICO_GENRE_DICTIONNAIRE);
        fenetre w = 0;
        verifier(dico_fen_trouver(&w) == 1);
        verifier(dico_modifie(dico_fen_de(w)) == 0);
        fen_detruire(w);
        verifier(dico_base_get() == nullptr);
        verifier(data_base_nb(qor_ctx()) == bases);
        verifier(!compter || mm_nb_blocs() == blocs);
    }
}

fuzz_programme::essai preparer()
{
    std::string chemin = fichier_de_travail("fuzz_dico", ".hvk");
    static const uint8_t rien[] = {'V'};
    essayer(chemin, rien, 1, false);
    /* A dictionary made from a new model, saved, so that the first load
    ** takes what the program keeps for the later ones. */
    modele_nouveau(nullptr, 1);
    /* The program keeps, as its dialog font, the notice font of the last
    ** schema loaded.  Until a file gives it one, it holds the face that its
    ** new models share, which outlives the replacement: the first file with
    ** a notice font would count one block more.  The program is given a face
    ** of its own here, as such a file gives it, before anything is counted. */
    {
        val_fonte& f = env().fonte_dialogue;
        const hmem partagee = f.nom;
        str_to_ident(qor_ctx(), &f.nom, "Sans");
        if (partagee) mm_decr_refc(qor_ctx(), partagee);
    }
    dico_nouveau();
    fenetre w = 0;
    dico_fen_trouver(&w);
    fic_script_ajouter(chemin.c_str());
    dico_sauver(dico_fen_de(w), 1);
    fen_detruire(w);
    FILE* f = std::fopen(chemin.c_str(), "rb");
    std::string octets;
    for (int ch; f && (ch = std::fgetc(f)) != EOF;) octets += char(ch);
    if (f) std::fclose(f);
    essayer(chemin, reinterpret_cast<const uint8_t*>(octets.data()), octets.size(), false);
    return [chemin](const uint8_t* donnees, size_t taille) { essayer(chemin, donnees, taille); };
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* donnees, size_t taille)
{
    return fuzz_programme::entree(donnees, taille, &preparer);
}
