/*
** modeller/relational/connectors/choix_outils.cpp  --  the Choice and Specialization tools
**
** The user places the symbol with a click and draws its line up to a box of
** the table it divides; the choice, its symbol and its line are made in one
** named transaction.  Clicked on an existing symbol (with the tool's own
** click flag), the tool only turns that symbol's choice, or every selected
** one, into its kind.
**
** Interface (connecteurs.h):  choix_outil
*/
#include "modeller/relational/connectors/connecteurs_int.h"

#include "modeller/diagram/graphics/graphique.h"

#include "platform/base/gui/fen.h"
#include "platform/base/sys_temps.h"

namespace {

const meta_attr* ag(const char* nom) { return cn::a("rep_graphique", nom); }

struct choix_trace {
    fen_repres* f;
    ii boite{}, table{};
};

/* The role of the object under the point, and its concept number (0 when none). */
uint32_t role_au_point(fen_repres* f, const point& pt, ii* g, ii* role)
{
    if (!fen_objet_au_point(f, pt, g) || !cn::lien(f->base, g, ag("le_role"), role)) return 0;
    return cn::numero_concept(f->base, role);
}

/* The start is always taken; a table box ends the line at its centre; anything else is a bend. */
int choix_trace_suivre(point* pt, int i, void* donnees)
{
    auto* x = static_cast<choix_trace*>(donnees);
    if (i == 0) return 3;
    ii g{}, role{};
    if (role_au_point(x->f, *pt, &g, &role) != TYPE_RG_TABLE) return 3;
    rect r{};
    if (cn::surf_lire(x->f->base, &g, &r)) *pt = cn::centre(r);
    x->boite = role;
    cn::lien(x->f->base, &role, cn::a("rg_table", "le_table"), &x->table);
    return 4;
}

void apercu_dessiner(fen_repres* f, const rect& r, bool spec)
{
    if (!f->fenetre || !fen_existe(f->fenetre)) return;
    port_h port = fen_get_port(f->fenetre);
    point c[5];
    const int n = spec ? triangle_points(r, c) : losange_points(r, c);
    g_push(port);
    couleur fond{};
    g_get_bgnd_couleur(port, &fond);
    couleur trait{};
    g_get_fgnd_couleur(port, &trait);
    g_set_fgnd_couleur(port, &fond);
    poly_fill(port, c, n);
    g_set_fgnd_couleur(port, &trait);
    poly_line(port, c, n);
    if (!spec) {
        const int32_t my = int32_t((int64_t(r.y1) + r.y2) / 2);
        move_abs(port, r.x1, my);
        line_abs(port, r.x2, my);
    }
    g_pop(port);
}

/* The tool's click on a symbol: its choice, or every selected one, takes the tool's kind. */
int genre_appliquer(fen_repres* f, const ii* g, const ii* symbole, int spec)
{
    bd_base* base = f->base;
    std::vector<ii> symboles;
    if (cn::vrai(base, g, ag("est_select"))) {
        for (const ii& x : cn::membres(base, &f->diagramme, cn::a("diagramme", "les_rep_graphique"))) {
            ii role{};
            if (cn::vrai(base, &x, ag("est_select")) && cn::lien(base, &x, ag("le_role"), &role) &&
                cn::numero_concept(base, &role) == TYPE_RG_CHOIX)
                symboles.push_back(role);
        }
    } else {
        symboles.push_back(*symbole);
    }
    return dg::transaction(base, "specialization", [&] {
        for (const ii& s : symboles) {
            ii c{};
            if (cn::lien(base, &s, cn::a("rg_choix", "le_choix"), &c)) cpt::ecrire_entier(base, &c, cn::a("choix", "est_spec"), spec);
        }
    }) ? 1 : 0;
}

}  // namespace

int choix_outil(fen_repres* f, int32_t valeur, const point& pt, int32_t clic)
{
    bd_base* base = f->base;
    data_base_switch(base);
    const int spec = valeur == 1 ? 1 : 0;
    if (clic & 1) {
        ii g{}, role{};
        if (role_au_point(f, pt, &g, &role) == TYPE_RG_CHOIX) return genre_appliquer(f, &g, &role, spec);
    }
    point centre = pt;
    pt_fit(&centre, &f->dessin);
    const rect apercu = choix_symbole_rect(centre, spec);
    apercu_dessiner(f, apercu, spec != 0);
    choix_trace x{f};
    const std::vector<point> pts = cn::ligne_tracer(f, centre, &choix_trace_suivre, &x);
    if (pts.size() < 2 || ii_est_nul(&x.table) || cn::vrai(base, &x.table, cn::a("table", "est_vue"))) {
        rect r = apercu;
        rect_inset(&r, -100, -100);
        objet_invalider(nullptr, f, &r);
        sys_beep();
        return 0;
    }
    return dg::transaction(base, spec ? "specialization" : "choice", [&] {
        ii choix{}, symbole{}, ligne{}, g{};
        bdut_add(base, &choix, cn::c("choix"));
        /* The tool places the symbol itself: no automatic symbol in the other diagrams. */
        bd_pii_set_info(base, &choix, 1);
        cpt::ecrire_lien(base, &choix, cn::a("choix", "le_table"), &x.table);
        cpt::ecrire_lien(base, &choix, cn::a("choix", "le_repres_velq"), &f->repres);
        cpt::ecrire_entier(base, &choix, cn::a("choix", "est_spec"), spec);
        choix_symbole_creer(base, &choix, spec, &f->repres, &f->diagramme, &centre, &symbole);
        ligne_choix_creer(base, &ligne, &symbole, &x.boite, pts.data(), int32_t(pts.size()), 0);
        cn::selection_vider(base, &f->diagramme);
        if (cn::graphique(base, &symbole, &g)) cpt::ecrire_entier(base, &g, ag("est_select"), 1);
    }) ? 1 : 0;
}
