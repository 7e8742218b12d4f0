/*
** What the connector tests share: a shown diagram of a model with tables,
** each with a stand-in box, and reads of the connector's parts.
*/
#pragma once

#include "../../diagram/graphics/graphiques_test.h"

#include "modeller/relational/connectors/connecteurs.h"
#include "modeller/relational/edition.h"

#include "platform/base/sys_temps.h"

#include <memory>
#include <string>
#include <vector>

namespace essai {

struct scene_conn {
    modele m;
    bd_base* b = nullptr;
    ii d{};
    fen_repres* f = nullptr;
    std::unique_ptr<fen_repres_garde> garde;
    std::vector<ii> tables, boites;     /* boites: graphic occurrences */

    /* Tables T1..Tn, boxes 3000 x 2000 side by side, `pas` apart, their tops at y -2000. */
    explicit scene_conn(int nb_tables, int32_t pas = 6000)
    {
        m = modele_creer(nb_tables, 1);
        b = m.base;
        d = diagramme_ajouter(b, m, 1);
        garde = std::make_unique<fen_repres_garde>(fen_repres_get(&d));
        f = garde->get();
        ii t{};
        ii_enum e;
        ii_enum_debut(b, &e, II_ENUM_COMP, &m.schema, mf::comp("table"), &t);
        while (ii_enum_suivant(&e)) tables.push_back(t);
        ii_enum_fin(&e);
        std::sort(tables.begin(), tables.end(), [&](const ii& x, const ii& y) {
            return texte(b, x, "table", "nom") < texte(b, y, "table", "nom");
        });
        for (size_t i = 0; i < tables.size(); ++i) {
            const int32_t x = 1000 + int32_t(i) * pas;
            boites.push_back(boite_ajouter(f, tables[i], rect{x, -4000, x + 3000, -2000}));
        }
    }
    ii role(size_t i) const { return suivre(b, boites[i], "rep_graphique", "le_role"); }
    point centre(size_t i) const
    {
        const rect r = surf(b, boites[i]);
        return point{(r.x1 + r.x2) / 2, (r.y1 + r.y2) / 2};
    }
    /* A choice (a specialization when `spec`) on table i, in the schema, made in a transaction of its own. */
    ii choix(size_t i, bool spec = false)
    {
        bd_log_garde t(b, spec ? "specialization" : "choice");
        ii x{};
        bdut_add(b, &x, mf::comp("choix"));
        lier(b, x, "choix", "le_table", tables[i]);
        lier(b, x, "choix", "le_repres_velq", m.schema);
        if (spec) entier_poser(b, x, "choix", "est_spec", 1);
        t.fin();
        return x;
    }
};


inline uint32_t entier(bd_base* b, const ii& o, const char* c, const char* a, bool* nul = nullptr)
{
    bd_valeur v{};
    bdut_consulter(b, &o, attr(c, a), &v);
    const bool n = (v.flags & BD_VAL_NUL) != 0;
    uint32_t r = 0;
    if (!n) std::memcpy(&r, bd_val(&v), std::min<size_t>(sizeof r, v.type->longueur));
    if (!n && v.type->longueur == 1) r &= 0xFF;
    if (!n && v.type->longueur == 2) r &= 0xFFFF;
    bd_mem_incr_decr(b->ctx, &v, 0);
    if (nul) *nul = n;
    return r;
}

/* The points of a branch line. */
inline std::vector<point> points_branche(bd_base* b, const ii& l)
{
    int32_t nb = 0;
    hmem h = points_lire(b, &l, attr("rg_connecteur", "les_points"), &nb);
    std::vector<point> v;
    if (!h) return v;
    const auto* p = static_cast<const point*>(mm_ptr(qor_ctx(), h));
    v.assign(p, p + nb);
    mm_decr_refc(qor_ctx(), h);
    return v;
}

inline bool existe(bd_base* b, const ii& o) { return bd_pii_existe(b, &o) == 1; }

/* The connectors of the schema, in creation order. */
inline std::vector<ii> connecteurs(bd_base* b, const modele& m) { return membres(b, m.schema, "repres_velq", "les_connecteur"); }

/* The two directions of a connector, extremite 0 first. */
inline std::pair<ii, ii> directions(bd_base* b, const ii& c)
{
    std::pair<ii, ii> p{};
    for (const ii& d : membres(b, c, "connecteur", "les_direction")) (entier(b, d, "direction", "extremite") ? p.second : p.first) = d;
    return p;
}

/* A connector made as a tool makes one, without the mouse: direction 1 from t1 to t2. */
inline ii connecteur_poser(bd_base* b, const ii& schema, const ii& t1, const ii& t2, const char* min1 = "0",
                           const char* max1 = "N", const char* min2 = "1", const char* max2 = "1")
{
    bd_log_garde t(b, "connector");
    ii d1{};
    auto v = [&](const char* a, const char* x) {
        bd_valeur r{};
        r.type = attr("direction", a)->pmtype;
        from_str(b->ctx, bd_val(&r), r.type, x);
        return r;
    };
    bd_valeur a = v("conn_min", min1), c = v("conn_max", max1);
    direction_creer(&d1, &schema, &t1, &t2, nullptr, &a, &c, nullptr, nullptr, nullptr, nullptr, nullptr);
    bd_mem_incr_decr(b->ctx, &a, 0);
    bd_mem_incr_decr(b->ctx, &c, 0);
    t.fin();
    ii c1 = suivre(b, d1, "direction", "le_connecteur");
    const ii x2 = directions(b, c1).second;
    bd_log_garde t2g(b, "connectivities");
    texte_poser(b, x2, "direction", "conn_min", min2);
    texte_poser(b, x2, "direction", "conn_max", max2);
    t2g.fin();
    return c1;
}

}  // namespace essai
