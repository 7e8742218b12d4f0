/*
** What the derivation tests share: a parent table P (ID, NOM) and a child
** table C (CID) joined by one connector, each drawn in a box; the child's
** direction toward the parent has a maximum connectivity of 1.
*/
#pragma once

#include "../../relational/tools/outils_test.h"

#include "modeller/tools/derivation/derivation_int.h"

#include "platform/base/gui/dlg.h"
#include "platform/base/gui/gui_script.h"
#include "platform/base/gui/liste.h"

namespace essai {

struct scene_derivation : scene_boites {
    ii tp{}, tc{}, bp{}, bc{};
    ii vers_parent{}, vers_enfant{};
    std::vector<ii> p, c;

    explicit scene_derivation(const char* conn_min = "1")
    {
        {
            bd_log_garde tr(b, "tables");
            tp = table("P", {"ID", "NOM"}, &p);
            tc = table("C", {"CID"}, &c);
            vers_parent = relier(tc, tp, 1);
            vers_enfant = suivre(b, vers_parent, "direction", "le_direction_src");
            texte_poser(b, vers_parent, "direction", "conn_max", "1");
            texte_poser(b, vers_parent, "direction", "conn_min", conn_min);
            texte_poser(b, vers_enfant, "direction", "conn_max", "N");
            entier_poser(b, p[1], "colonne", "longueur", 30);
            entier_poser(b, p[1], "colonne", "null_poss", 0);
            tr.fin();
        }
        bp = boite(tp, rect{2000, -9000, 6000, -2000});
        bc = boite(tc, rect{12000, -9000, 16000, -2000});
    }

    std::vector<ii> colonnes(const ii& t) { return voisins(b, t, "table", "les_colonne"); }
    ii colonne(const ii& t, const std::string& nom)
    {
        for (const ii& x : colonnes(t))
            if (texte(b, x, "colonne", "nom") == nom) return x;
        ii n{};
        n.flags = II_NUL;
        return n;
    }
    /* The column names of a table in their order. */
    std::vector<std::string> noms(const ii& t)
    {
        std::vector<std::pair<uint32_t, std::string>> v;
        for (const ii& x : colonnes(t)) v.push_back({entier(b, x, "colonne", "sequence"), texte(b, x, "colonne", "nom")});
        std::sort(v.begin(), v.end());
        std::vector<std::string> r;
        for (const auto& x : v) r.push_back(x.second);
        return r;
    }
    /* The table's combinations of a category. */
    std::vector<ii> cles(const ii& t, uint32_t categorie)
    {
        std::vector<ii> v;
        for (const ii& k : voisins(b, t, "table", "les_combinaison"))
            if (entier(b, k, "combinaison", "categorie") == categorie) v.push_back(k);
        return v;
    }
    bool vrai(const ii& o, const char* a) { return entier(b, o, "colonne", a) != 0; }
    void longueur(const ii& col, uint32_t n)
    {
        bd_log_garde tr(b, "length");
        entier_poser(b, col, "colonne", "longueur", n);
        tr.fin();
    }
};

/* A path from a point to another in a few steps, the first well out of the drag threshold. */
inline std::vector<point> chemin(const point& de, const point& a)
{
    std::vector<point> v;
    for (int i = 1; i <= 4; ++i) v.push_back(point{de.x + (a.x - de.x) * i / 4, de.y + (a.y - de.y) * i / 4});
    return v;
}

/* A point in the upper, middle or lower band of a row (bands counted from the top). */
inline point dans_bande(const rect& r, int bande, int bandes)
{
    const int32_t h = r.y2 - r.y1;
    return point{(r.x1 + r.x2) / 2, r.y2 - h * (2 * bande + 1) / (2 * bandes)};
}

}  // namespace essai
