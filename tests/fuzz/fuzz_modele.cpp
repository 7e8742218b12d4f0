/*
** libFuzzer target: model files, read by the program's own load into its
** work database.  The program runs for real (its meta-model, its resources,
** its shell), on a thread of its own: its message loop's first turn takes
** each input in turn, writes it to a file, opens it as File > Open does and
** answers libFuzzer.  Any bytes must load or be refused, never crash, write
** astray or leak; a refusal must leave the work database as it was, and a
** model that loaded must close again.  Questions are answered Yes (older
** versions, other platforms), passwords are not given.
*/
#include "modeller/modelfile/modelfile_int.h"
#include "modeller/shell/modele_nouveau.h"
#include "modeller/shell/shell.h"
#include "modeller/shell/voisins.h"
#include "tests/fuzz/fuzz_programme.h"

#include "platform/base/gui/gui_script.h"
#include "platform/base/mm.h"
#include "tests/fuzz/fuzz_fichier.h"
#include "tests/fuzz/fuzz_verifier.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

/* One input: loaded and closed again, or refused with nothing left. */
void essayer(const std::string& chemin, const uint8_t* donnees, size_t taille, bool compter = true)
{
    FILE* f = std::fopen(chemin.c_str(), "wb");
    if (taille) std::fwrite(donnees, 1, taille, f);
    std::fclose(f);
    gui_journal_effacer();
    size_t blocs = mm_nb_blocs();
    bd_base* b = modele_charger(chemin.c_str(), nullptr, BASE_TRAVAIL, versions_modele, 0, &appl_lire, nullptr, nullptr);
    if (!b) {
        verifier(mf::base_travail_si() == nullptr);
        verifier(!compter || mm_nb_blocs() == blocs);
        return;
    }
    verifier(b == mf::base_travail_si());
    /* A model that loaded is one the program can show and close: the
    ** concepts a model file's values mostly land in, every value as text. */
    for (const char* c : {"projet", "repres_velq", "represent", "table", "colonne", "combinaison", "direction"})
        base_dump(nullptr, b, BASE_DUMP_COMP, mf::comp(c));
    base_travail_liberer();
    verifier(!compter || mm_nb_blocs() == blocs);
}

/* Once, on the program's thread: what every input needs. */
fuzz_programme::essai preparer()
{
    std::string chemin = fichier_de_travail("fuzz_modele", ".qor");
    /* The program starts on a new model of its own: closed, so that each
    ** input finds no work database, and a refusal must leave none. */
    for (bd_base* w = mf::base_travail_si(); w && bd_get_nb_projet(w) > 0; w = mf::base_travail_si()) {
        ii p{}, s{};
        bd_get_ii_projet(w, 0, &p);
        if (bd_get_nb_modele(w, &p) == 0) {
            base_travail_liberer();
            break;
        }
        bd_get_ii_modele(w, &p, 0, &s);
        data_base_switch(w);
        modele_fermer_base(&s);
    }
    /* A first refusal and a first load take what the program keeps for the
    ** later ones (the error display's, the repository's caches). */
    static const uint8_t rien[] = {'V'};
    essayer(chemin, rien, 1, false);
    modele_nouveau(nullptr, 1);
    modele_fic_contexte c{};
    ii projet{}, schema{};
    bd_base* b = mf::base_travail_si();
    bd_get_ii_projet(b, 0, &projet);
    bd_get_ii_modele(b, &projet, 0, &schema);
    modele_fic_contexte_init(&c, &projet, &schema);
    modele_sauver_fic(chemin.c_str(), versions_modele[0], &appl_ecrire, nullptr, &c);
    base_travail_liberer();
    FILE* f = std::fopen(chemin.c_str(), "rb");
    std::string modele;
    for (int ch; (ch = std::fgetc(f)) != EOF;) modele += char(ch);
    std::fclose(f);
    essayer(chemin, reinterpret_cast<const uint8_t*>(modele.data()), modele.size(), false);
    return [chemin](const uint8_t* donnees, size_t taille) { essayer(chemin, donnees, taille); };
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* donnees, size_t taille)
{
    return fuzz_programme::entree(donnees, taille, &preparer);
}
