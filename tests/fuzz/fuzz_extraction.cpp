/*
** libFuzzer target: extraction files.  The first byte chooses the reading
** (token mode, a fixed column, continuation lines), the rest is the file.
** Any bytes must give rows or one malformed-file message, never a crash, a
** leak or a value beyond its cap.
*/
#include "platform/base/edc.h"
#include "platform/base/erreur.h"
#include "platform/base/es.h"
#include "platform/base/gui/gui.h"
#include "platform/base/gui/gui_script.h"
#include "platform/base/mm.h"
#include "repository/api/rev_source_fichier.h"
#include "tests/fuzz/fuzz_verifier.h"

#include <cstring>

namespace {

// The length of this table is repeated by hand as the 8 in ENREGS, so adding or removing a row
// means changing both.
const cible_champ_rev CHAMPS_TABLE[] = {
    {"OWNER", nullptr, {0}, 30, 1},
    {"NAME", nullptr, {0}, 30, 1},
    {"COMMENT", nullptr, {0}, 2000, 1 | REV_CHAMP_TEXTE},
    {"STORAGE", nullptr, {0}, 4, 1 | REV_CHAMP_CONCAT},
    {"CHECK", nullptr, {0}, 100, 1 | REV_CHAMP_MORCEAUX},
    {"BODY", nullptr, {0}, 2000, 1 | REV_CHAMP_JUSQUA_MARQUE},
    {"LINES", nullptr, {0}, 0, 1 | REV_CHAMP_CONCAT | REV_CHAMP_LIGNES},
    {"CHUNK0", nullptr, {0}, 0, 1 | REV_CHAMP_MORCEAUX},
};
const cible_champ_rev CHAMPS_COLONNE[] = {
    {"TABLE", nullptr, {0}, 30, 1},
    {"NAME", nullptr, {0}, 30, 1},
};
// The field count bounds the value loop in the target; EMPTY has no field table and a count of 0,
// so that loop never touches its null pointer.
const cible_enreg_rev ENREGS[] = {
    {"TABLE", nullptr, 0, CHAMPS_TABLE, 8, 0, -1, 0},
    {"COLUMN", nullptr, 0, CHAMPS_COLONNE, 2, 0, -1, 0},
    {"EMPTY", nullptr, 0, nullptr, 0, 0, -1, 0},
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* donnees, size_t taille)
{
    static contexte_module* ctx = [] {
        contexte_module* c = edc_init(0, nullptr);
        /* The display-less GUI answers the alerts; reports go nowhere. */
        gui_init(c, "headless");
        return c;
    }();
    gui_journal_effacer();
    // An empty input has no choice byte, and taille - 1 would wrap around; a single byte is
    // accepted and gives an empty file.
    if (taille < 1) return 0;
    uint8_t choix = donnees[0];
    // Counted once the static context exists, so its blocks belong to the baseline; the inner
    // scope ends before the second count.
    size_t avant = mm_nb_blocs();
    {
        es_flux flux{};
        es_ouvrir_memoire(ctx, &flux, donnees + 1, taille - 1);
        rev_bloc b{};
        b.entree = &flux;
        b.enregs = ENREGS;
        b.nb_enregs = 3;
        // With a choice byte of 0x35, the column is 3, the END marker is set, REV_JETONS is on and
        // REV_SUITE_COLONNE is off.
        b.colonne = (choix >> 4) & 0x0F;
        b.mot_enreg = "RECORD";
        b.marque_fin_texte = "_vq_e_o_t_";
        b.marque_fin_enreg = choix & 0x04 ? "END" : nullptr;
        b.flags = (choix & 0x01 ? REV_JETONS : 0) | (choix & 0x02 ? REV_SUITE_COLONNE : 0);
        rev_lecteur l;
        rev_ligne ligne;
        rev_fichier_debut(ctx, &l);
        while (rev_fichier_lire(ctx, &b, &l, &ligne)) {
            // Checked first because the record number indexes ENREGS just below.
            verifier(ligne.enreg >= 0 && ligne.enreg < 3);
            for (int32_t i = 0; i < ENREGS[ligne.enreg].nb_champs; i++) {
                size_t n = 0;
                const char* v = rev_ligne_valeur(ctx, &ligne, i, &n);
                verifier(n <= REV_VALEUR_MAX && v[n] == 0);
            }
        }
        // A finished or refused read must stay finished when asked again.
        verifier(rev_fichier_lire(ctx, &b, &l, &ligne) == 0);
        // The malformed flag and a non-empty message must go together; this is tested before
        // rev_fichier_fin ends the reader that holds the message.
        verifier(!(b.flags & REV_MALFORME) == (str_dyn_get_longueur(ctx, l.message) == 0));
        rev_ligne_liberer(ctx, &ligne);
        rev_fichier_fin(ctx, &l);
        es_abandonner(ctx, &flux);
    }
    verifier(mm_nb_blocs() == avant);
    return 0;
}
