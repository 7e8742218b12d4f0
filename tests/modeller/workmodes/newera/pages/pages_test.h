/*
** What the SuperView page tests share: the NewEra scene (ORDERS and LINES
** joined by a connector, LINES' foreign-key column), a screen opened on an
** occurrence at one of its pages, and the texts of a list's rows.
*/
#pragma once

#include "../newera_test.h"

#include "modeller/modelfile/schema_op.h"
#include "modeller/screens/ecran.h"
#include "modeller/workmodes/newera/pages/svw_pages.h"

#include "platform/base/gui/fen.h"
#include "platform/base/gui/liste.h"
#include "platform/base/mm.h"

#include <string>

namespace essai {

/* A screen on an occurrence of concept `c`, at its page of dialog `dialogue`; freed at the end. */
struct page_ouverte {
    hmem h = 0;
    fenetre f = 0;
    page_ouverte(const ii& occ, const char* c, int32_t dialogue)
    {
        const meta_ecran* e = ecran_ecran_defaut(mf::comp(c));
        EXPECT_NE(e, nullptr) << c;
        if (!e) return;
        const meta_page* page = page_trouver(e, dialogue);
        EXPECT_NE(page, nullptr) << dialogue;
        if (!page || page->pmecran != e) return;
        ecran_ouvrir(&h, appli()->bureau, e, page, {{ecran_table_primaire(e), 1, &occ}});
        if (h) f = ecran_page_fenetre(h, page);
    }
    ~page_ouverte()
    {
        if (h && mm_est_valide(h)) ecran_liberer(h);
    }
    int envoyer(intptr_t code, intptr_t w1 = 0, intptr_t w2 = 0)
    {
        fen_evt e{};
        e.w[0] = code;
        e.w[1] = w1;
        e.w[2] = w2;
        return fm_send(f, &e);
    }
};

inline bool meme(const ii& x, const ii& y) { return !ii_est_nul(&x) && x.objet == y.objet; }

/* A list row's texts, joined by "|". */
inline std::string rangee(fenetre f, int32_t item, int32_t r, int nb_colonnes)
{
    std::string t;
    for (int k = 0; k < nb_colonnes; ++k) {
        char x[512] = "";
        liste_get_texte(f, item, r, k, x, sizeof x);
        t += (k ? "|" : "") + std::string(x);
    }
    return t;
}

}  // namespace essai
