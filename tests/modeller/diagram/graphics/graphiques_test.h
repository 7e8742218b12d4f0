/*
** What the graphic-object tests share: a shown diagram of a model with
** one table, and free drawings or stand-in table boxes added to it in
** transactions of their own, as the tools add them.
*/
#pragma once

#include "../diagramme_test.h"

#include "modeller/diagram/graphics/graphique.h"
#include "modeller/relational/relationnel.h"

#include "platform/base/gui/fen.h"
#include "platform/base/gui/gui.h"
#include "platform/base/gui/gui_script.h"
#include "platform/base/endian.h"
#include "platform/base/mm.h"

#include <cstring>
#include <memory>

#include <vector>

namespace essai {

inline const meta_attr* ag(const char* a) { return attr("rep_graphique", a); }

/* The graphic occurrence of a drawing's "rg_" occurrence. */
inline ii graphique_de(bd_base* b, const ii& rg, const char* comp_rg) { return suivre(b, rg, comp_rg, "le_rep_graphique"); }

/* The occurrences o's link attribute a of concept c leads to, in its order. */
inline std::vector<ii> membres(bd_base* b, const ii& o, const char* c, const char* a)
{
    std::vector<ii> v;
    ii x{};
    ii_enum e;
    ii_enum_debut(b, &e, 0, &o, attr(c, a), &x);
    while (ii_enum_suivant(&e))
        if (!ii_est_nul(&x)) v.push_back(x);
    ii_enum_fin(&e);
    return v;
}

/* `r` as a shape's place, as a model file may hold it: only an edit fits a
** shape to its sheet, an import does not. */
inline void surf_importer(bd_base* b, const ii& g, const rect& r)
{
    transfert_import_en_cours = 1;
    bd_log_garde t(b, "import");
    dg::ecrire_rect(b, &g, ag("surf"), r);
    t.fin();
    transfert_import_en_cours = 0;
}

/* `pts` as a line's points, as a model file may hold them (see surf_importer);
** its rectangle follows them. */
inline void points_importer(bd_base* b, const ii& g, const std::vector<point>& pts)
{
    transfert_import_en_cours = 1;
    bd_log_garde t(b, "import");
    const ii rg = suivre(b, g, "rep_graphique", "le_role");
    const meta_attr* a = attr("rg_ligne", "les_points");
    bd_valeur v{};
    v.type = a->pmtype;
    const hmem h = points_creer(pts.data(), int32_t(pts.size()));
    std::memcpy(bd_val(&v), &h, sizeof h);
    bdut_modifier(b, &rg, a, &v);   /* the value takes the block's reference */
    t.fin();
    transfert_import_en_cours = 0;
}

/* Adjust Size of one shape, as the command sends it. */
inline void ajuster(fen_repres* f, const ii& g)
{
    msg_ajuster m{MSG_AJUSTER, &g, f};
    graphique_message(f->base, &g, reinterpret_cast<intptr_t*>(&m));
}

inline ii figure_ajouter(fen_repres* f, const rect& r, int32_t genre = FORME_RECT)
{
    bd_base* b = f->base;
    bd_log_garde t(b, "figure");
    ii fig{}, rg{};
    bdut_add(b, &fig, mf::comp("figure"));
    lier(b, fig, "figure", "le_repres_velq", f->repres);
    entier_poser(b, fig, "figure", "categorie", uint32_t(genre));
    figure_graphique_creer(f, &fig, &r, &rg);
    t.fin();
    return graphique_de(b, rg, "rg_figure");
}

inline ii ligne_ajouter(fen_repres* f, std::vector<point> pts, uint32_t categorie = 0)
{
    bd_base* b = f->base;
    bd_log_garde t(b, "line");
    ii l{}, rg{};
    bdut_add(b, &l, mf::comp("ligne"));
    lier(b, l, "ligne", "le_repres_velq", f->repres);
    entier_poser(b, l, "ligne", "categorie", categorie);
    hmem h = points_creer(pts.data(), int32_t(pts.size()));
    ligne_graphique_creer(f, &l, h, int32_t(pts.size()), &rg);
    mm_decr_refc(qor_ctx(), h);
    t.fin();
    return graphique_de(b, rg, "rg_ligne");
}

/* A packed picture: colonnes x rangs pixels (R, G, B, A by row from the
** top) shown largeur x hauteur drawing units. */
inline std::vector<uint8_t> image_bloc(int32_t largeur, int32_t hauteur, uint32_t colonnes, uint32_t rangs,
                                       const std::vector<uint8_t>& pixels)
{
    std::vector<uint8_t> b(24);
    std::memcpy(b.data(), "VQP", 4);
    ecrire_be16(&b[4], 1);
    ecrire_be32(&b[6], uint32_t(largeur));
    ecrire_be32(&b[10], uint32_t(hauteur));
    ecrire_be16(&b[14], 0);
    ecrire_be32(&b[16], colonnes);
    ecrire_be32(&b[20], rangs);
    b.insert(b.end(), pixels.begin(), pixels.end());
    return b;
}

/* A picture over `r` holding `octets` as its block (none when empty), as a paste makes it. */
inline ii image_ajouter(fen_repres* f, const rect& r, const std::vector<uint8_t>& octets)
{
    bd_base* b = f->base;
    bd_log_garde t(b, "picture");
    ii im{}, rg{}, g{};
    bdut_add(b, &im, mf::comp("image"));
    lier(b, im, "image", "le_repres_velq", f->repres);
    graphique_creer(f, &g, &r);
    bdut_add(b, &rg, mf::comp("rg_image"));
    lier(b, rg, "rg_image", "le_repres_velq", f->repres);
    lier(b, rg, "rg_image", "le_rep_graphique", g);
    lier(b, rg, "rg_image", "le_image", im);
    entier_poser(b, g, "rep_graphique", "type_role", 22100);
    if (!octets.empty()) {
        hmem h = mm_alloc(qor_ctx(), tag4("PICT"), octets.size(), 0);
        std::memcpy(mm_ptr(qor_ctx(), h), octets.data(), octets.size());
        const meta_attr* a = attr("rg_image", "image");
        bd_valeur v{};
        v.type = a->pmtype;
        std::memcpy(bd_val(&v), &h, sizeof h);
        bdut_modifier(b, &rg, a, &v);   /* the value takes the block's reference */
    }
    t.fin();
    return g;
}

/* A table box as the diagrams of the model make them; drawn by the stand-in until its shape exists. */
inline ii boite_ajouter(fen_repres* f, const ii& table, const rect& r)
{
    bd_base* b = f->base;
    bd_log_garde t(b, "box");
    ii rg{}, g{};
    bdut_add(b, &rg, mf::comp("rg_table"));
    lier(b, rg, "rg_table", "le_repres_velq", f->repres);
    lier(b, rg, "rg_table", "le_table", table);
    bdut_add(b, &g, mf::comp("rep_graphique"));
    lier(b, g, "rep_graphique", "le_diagramme", f->diagramme);
    lier(b, g, "rep_graphique", "le_repres_velq", f->repres);
    lier(b, g, "rep_graphique", "le_role", rg);
    entier_poser(b, g, "rep_graphique", "type_role", 22200);
    dg::ecrire_rect(b, &g, ag("surf"), r);
    t.fin();
    return g;
}

inline void couleur_poser(bd_base* b, const ii& o, const char* a, couleur c)
{
    bd_valeur v{};
    v.type = ag(a)->pmtype;
    const uint16_t x[3] = {uint16_t(c.r), uint16_t(c.g), uint16_t(c.b)};
    std::memcpy(bd_val(&v), x, sizeof x);
    bdut_modifier(b, &o, ag(a), &v);
}

inline bool selectionne(bd_base* b, const ii& o) { return dg::lire_bool(b, &o, ag("est_select"), false); }
inline rect surf(bd_base* b, const ii& o)
{
    rect r{};
    dg::lire_rect(b, &o, ag("surf"), &r);
    return r;
}
inline uint32_t numero(bd_base* b, const ii& o)
{
    uint32_t n = 0;
    dg::lire_entier(b, &o, ag("numero"), &n);
    return n;
}

inline void selection_poser(bd_base* b, const std::vector<ii>& oui, const std::vector<ii>& non = {})
{
    bd_log_garde t(b, "select");
    for (const ii& o : oui) entier_poser(b, o, "rep_graphique", "est_select", 1);
    for (const ii& o : non) entier_poser(b, o, "rep_graphique", "est_select", 0);
    t.fin();
}

inline std::vector<point> points(bd_base* b, const ii& g)
{
    ii rg = suivre(b, g, "rep_graphique", "le_role");
    int32_t nb = 0;
    hmem h = points_lire(b, &rg, attr("rg_ligne", "les_points"), &nb);
    std::vector<point> v;
    if (!h) return v;
    const auto* p = static_cast<const point*>(mm_ptr(qor_ctx(), h));
    v.assign(p, p + nb);
    mm_decr_refc(qor_ctx(), h);
    return v;
}

/* A model of `nb_tables` tables with one diagram shown in its window, held for the test's length. */
struct scene_diagramme {
    modele m;
    bd_base* b = nullptr;
    ii d{};
    fen_repres* f = nullptr;
    std::unique_ptr<fen_repres_garde> garde;

    explicit scene_diagramme(int nb_tables = 1)
    {
        m = modele_creer(nb_tables, 1);
        b = m.base;
        d = diagramme_ajouter(b, m, 1);
        garde = std::make_unique<fen_repres_garde>(fen_repres_get(&d));
        f = garde->get();
    }
};

}  // namespace essai
