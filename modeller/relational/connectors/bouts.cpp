/*
** modeller/relational/connectors/bouts.cpp  --  which end marks a branch line carries, and the room they take
**
** The marks follow the directions' connectivity codes through the window's
** notation; "far away" and "apart" only exchange the two ends' words, so
** the drawing never needs to know which direction a mark came from.
**
** Interface (connecteurs.h):  direction_combinaisons_lire, branche_bouts_calculer,
**     branche_bouts_longueurs
*/
#include "modeller/relational/connectors/connecteurs_int.h"

#include <utility>

int direction_combinaisons_lire(bd_base* base, const ii* direction)
{
    const meta_attr* cat = cn::a("combinaison", "categorie");
    const meta_attr* no = cn::a("combinaison", "no_cle");
    for (const ii& lien : cn::membres(base, direction, cn::a("direction", "les_comb_dir"))) {
        ii k{};
        if (!cn::lien(base, &lien, cn::a("comb_dir", "le_combinaison"), &k)) continue;
        bool nc = false, nn = false;
        const uint32_t c = cn::entier(base, &k, cat, &nc), n = cn::entier(base, &k, no, &nn);
        if (!nc && c == 0 && !nn && n == 0) return 1;
    }
    return 0;
}

void branche_bouts_calculer(bd_base* base, const ii* branche, bouts_branche* b, const fen_repres* f)
{
    *b = bouts_branche{};
    const notation n = fen_notation(f);
    ii connecteur{};
    if (!cn::lien(base, branche, cn::a("rg_connecteur", "le_connecteur"), &connecteur)) return;
    const meta_attr* ext = cn::a("direction", "extremite");
    for (const ii& d : cn::membres(base, &connecteur, cn::a("connecteur", "les_direction"))) {
        const int g = cn::entier(base, &d, ext) == 1 ? 5 : 0;
        if (n.mot[NOT_BOUT_ENFANT] && cn::vrai(base, &d, cn::a("direction", "est_enfant")))
            b->mot[g + 2] = n.mot[NOT_BOUT_ENFANT];
        /* A direction in its table's primary key is dependent: that mark wins over the child's. */
        if (n.mot[NOT_BOUT_DEPENDANT] && direction_combinaisons_lire(base, &d)) b->mot[g + 2] = n.mot[NOT_BOUT_DEPENDANT];
        const int cmin = cardinalite_attr_code(base, &d, cn::a("direction", "conn_min"), 0);
        const int cmax = cardinalite_attr_code(base, &d, cn::a("direction", "conn_max"), 1);
        b->mot[g + 1] = n.mot[NOT_BOUT_MIN_0 + cmin];
        b->mot[g + 0] = n.mot[NOT_BOUT_MAX_1 + (cmax - 1)];
    }
    if (!n.mot[NOT_MIN_G])
        for (int g : {0, 5})
            if (b->mot[g + 1] != n.mot[NOT_BOUT_ENFANT]) b->mot[g + 1] = 0;
    if (!n.mot[NOT_MAX_G]) b->mot[0] = b->mot[5] = 0;
    const bool divise = n.mot[NOT_DIVISE] != 0;
    b->mot[3] = b->mot[8] = divise ? 1 : 0;
    b->mot[4] = b->mot[9] = divise && n.mot[NOT_POS_G] != 2 ? 1 : 0;
    if (n.mot[NOT_POS_ENFANT] == 1) std::swap(b->mot[2], b->mot[7]);
    if (n.mot[NOT_POS_G] == 1) {
        std::swap(b->mot[0], b->mot[5]);
        std::swap(b->mot[1], b->mot[6]);
    } else if (n.mot[NOT_POS_G] == 2 && !divise) {
        std::swap(b->mot[0], b->mot[5]);
    }
}

namespace {

int32_t longueur(int32_t genre) { return genre >= 0 && genre < 16 ? bout_longueurs[genre] : 0; }

}  // namespace

int branche_bouts_longueurs(bd_base* base, const ii* branche, const fen_repres* f, int* marques_debut,
                            int* marques_fin, int32_t* place_debut, int32_t* place_fin)
{
    bouts_branche b{};
    branche_bouts_calculer(base, branche, &b, f);
    for (int bout = 0; bout < 2; ++bout) {
        int32_t* m = &b.mot[bout * 5];
        if (!m[3]) m[4] = 0;
        int32_t place = 100;
        int marques = 0;
        if (!m[3] && m[0]) place += longueur(m[0]), marques = 1;
        if (!m[4] && m[1]) place += longueur(m[1]), marques = 1;
        if (m[2]) place += longueur(m[2]), marques = 1;
        (bout ? *marques_fin : *marques_debut) = marques;
        (bout ? *place_fin : *place_debut) = place;
    }
    return 1;
}
