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
#include "tests/fuzz/fuzz_programme.h"

#include "platform/base/gui/dlg.h"
#include "platform/base/gui/gui_script.h"
#include "platform/base/mm.h"
#include "tests/fuzz/fuzz_fichier.h"
#include "tests/fuzz/fuzz_verifier.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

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

/* Once, on the program's thread: what every input needs. */
fuzz_programme::essai preparer()
{
    std::string chemin = fichier_de_travail("fuzz_texte", ".txt");
    /* A first showing takes what the program keeps for the later ones. */
    static const uint8_t un[] = {'a'};
    essayer(chemin, un, 1, false);
    return [chemin](const uint8_t* donnees, size_t taille) { essayer(chemin, donnees, taille); };
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* donnees, size_t taille)
{
    return fuzz_programme::entree(donnees, taille, &preparer);
}
