/*
** What the physical screens' tests share: the schema given a target system,
** a concept's screen opened at one of its pages, a file's category and
** whether a link is set.
*/
#pragma once

#include "tests/modeller/screens/ecran_test.h"

#include "modeller/behaviour/comportement.h"

#include <string>

namespace phy_essai {

using namespace et;

/* The schema's target system: a new one of number `id`, named after it, in a transaction of its own. */
inline void cible(const modele& m, uint32_t id)
{
    transaction([&] {
        ii s{};
        bdut_add(base(), &s, comp("sgbd"));
        lier(s, attr("sgbd", "le_projet"), m.projet);
        ecrire_texte(s, attr("sgbd", "nom"), ("T" + std::to_string(id)).c_str());
        poser(s, "sgbd", "id", id);
        lier(m.schema, attr("repres_velq", "le_sgbd"), s);
    });
}

/* The concept's screen opened on `occ` at its page of that dialog. */
struct page_ouverte {
    hmem h = 0;
    fenetre f = 0;
    page_ouverte(const ii& occ, const char* c, int32_t dialogue)
    {
        const meta_page* p = page_trouver(ecran_ecran_defaut(comp(c)), dialogue);
        EXPECT_NE(p, nullptr) << dialogue;
        if (!p) return;
        h = ouvrir(occ, c, p);
        f = h ? ecran_page_fenetre(h, p) : 0;
        EXPECT_NE(f, 0u) << dialogue;
    }
    ~page_ouverte()
    {
        if (h && mm_est_valide(h)) ecran_liberer(h);
    }
    page_ouverte(const page_ouverte&) = delete;
    page_ouverte& operator=(const page_ouverte&) = delete;
    void ok()
    {
        simul_presser(f, 1);
        EXPECT_FALSE(mm_est_valide(h)) << "OK closes the screen";
    }
};

/* A file's category, -1 when null. */
inline int64_t categorie(const ii& f)
{
    bool n = false;
    uint32_t c = cpt::lire_entier(base(), &f, attr("file", "categorie"), &n);
    return n ? -1 : int64_t(c);
}

inline bool lie(const ii& o, const char* c, const char* a)
{
    ii x{};
    return cpt::lien(base(), &o, attr(c, a), &x);
}

}  // namespace phy_essai
