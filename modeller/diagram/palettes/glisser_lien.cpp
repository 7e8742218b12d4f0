/*
** modeller/diagram/palettes/glisser_lien.cpp  --  dragging the selection onto another object
**
** The selection's bounding rectangle follows the pointer as a rubber band
** drawn in XOR, so the diagram itself is never touched while it moves; the
** object under the pointer is highlighted (its rectangle inverted) when the
** target test accepts it, and the drop calls the caller's merge.  The
** descriptor says, per kind of object shown, which link the selection and
** the target must share (a table box and its duplicates share their table):
** a selection that does not all share it cannot start, and an object that
** does not share it, or is itself selected, is no target.
** Typical load: a handful of selected objects, one hit test per move.
**
** Interface (palettes.h):  fen_glisser_lien, glisser, glisser_depart_ok, glisser_cible_ok,
**     glisser_deposer, glisser_reunion_defaut
*/
#include "modeller/diagram/palettes/palettes_int.h"

#include "modeller/diagram/graphics/graphique.h"

#include "platform/base/gui/attente.h"
#include "platform/base/gui/fen.h"
#include "platform/base/gui/port.h"
#include "platform/base/sys_temps.h"

namespace {

const meta_attr* ag(const char* nom) { return dg::attr("rep_graphique", nom); }

/* The selected visible objects of the diagram with the occurrences they show. */
struct objet_montre {
    ii graphique, role;
};
std::vector<objet_montre> selection(fen_repres* f)
{
    std::vector<objet_montre> v;
    const meta_attr* sel = ag("est_select");
    const meta_attr* cache = ag("est_cache");
    ii g{};
    ii_enum e;
    ii_enum_debut(f->base, &e, 0, &f->diagramme, dg::ad("les_rep_graphique"), &g);
    while (ii_enum_suivant(&e)) {
        if (!dg::lire_bool(f->base, &g, sel, false) || dg::lire_bool(f->base, &g, cache, false)) continue;
        objet_montre o{g, {}};
        if (!dg::lire_lien(f->base, &g, ag("le_role"), &o.role)) o.role = ii{II_NUL, bd_type_ii(), 0, 0};
        v.push_back(o);
    }
    ii_enum_fin(&e);
    return v;
}

rect selection_rect(fen_repres* f)
{
    rect r{};
    bool premier = true;
    for (const objet_montre& o : selection(f)) {
        rect s{};
        if (!dg::lire_rect(f->base, &o.graphique, ag("surf"), &s)) continue;
        if (premier) r = s;
        else rect_union(&r, &r, &s);
        premier = false;
    }
    return r;
}

/* What the occurrence shown by `role` reaches through `lien`: null when nothing. */
ii atteint(bd_base* base, const ii& role, const meta_attr* lien)
{
    ii x{II_NUL, bd_type_ii(), 0, 0};
    if (!ii_est_nul(&role) && lien) dg::lire_lien(base, &role, lien, &x);
    return x;
}

bool egaux(const ii& a, const ii& b)
{
    return ii_est_nul(&a) == ii_est_nul(&b) && (ii_est_nul(&a) || a.objet == b.objet);
}

void cadre_xor(port_h p, const rect& r)
{
    g_push(p);
    g_set_pen_type(p, 2);
    g_set_pen_mode(p, MODE_XOR);
    const couleur blanc{255, 255, 255};
    g_set_fgnd_couleur(p, &blanc);
    g_set_pen_size(p, 0);
    rect_frame(p, &r);
    g_pop(p);
}

void inverser(port_h p, bd_base* base, const ii& objet)
{
    rect s{};
    if (p && !ii_est_nul(&objet) && dg::lire_rect(base, &objet, ag("surf"), &s)) rect_invert(p, &s);
}

int mouvement(void* contexte, int code, point* pt)
{
    auto* s = static_cast<glisser_etat*>(contexte);
    fen_repres* f = s->f;
    port_h p = fen_get_port(s->fenetre);
    switch (code) {
    case SOURIS_DEBUT:
        s->annule = 0;
        s->cible = ii{II_NUL, bd_type_ii(), 0, 0};
        s->derniere = s->cible;
        if (p) cadre_xor(p, s->bande);
        return 0;
    case SOURIS_BOUGE: {
        if (pt->x == s->courant.x && pt->y == s->courant.y) return 0;
        if (p) cadre_xor(p, s->bande);
        s->courant = *pt;
        s->bande = s->bande_depart;
        rect_offset(&s->bande, pt->x - s->depart.x, pt->y - s->depart.y);
        rect_fit(&s->bande, &f->dessin);
        ii o{};
        s->cible = ii{II_NUL, bd_type_ii(), 0, 0};
        if (fen_objet_au_point(f, *pt, &o)) {
            s->cible = o;
            if (s->cible_ok && !s->cible_ok(s, s->descripteur)) s->cible = ii{II_NUL, bd_type_ii(), 0, 0};
        }
        if (p) cadre_xor(p, s->bande);
        if (!egaux(s->cible, s->derniere)) {
            inverser(s->port_derniere, f->base, s->derniere);
            inverser(p, f->base, s->cible);
            s->derniere = s->cible;
            s->port_derniere = p;
        }
        return 0;
    }
    case SOURIS_RELACHE:
        s->courant = *pt;
        [[fallthrough]];
    default:
        if (code == SOURIS_ANNULE) {
            s->cible = ii{II_NUL, bd_type_ii(), 0, 0};
            s->annule = 1;
        }
        /* The band and the highlight go: the diagram is as it was. */
        if (p) cadre_xor(p, s->bande);
        inverser(s->port_derniere, f->base, s->derniere);
        s->derniere = ii{II_NUL, bd_type_ii(), 0, 0};
        return 1;
    }
}

}  // namespace

int glisser(fen_repres* f, const point& pt, uint32_t modifs, glisser_lien* d, glisser_test depart_ok,
            glisser_test cible_ok, glisser_test deposer, int croise)
{
    ii objet{};
    if (!fen_objet_au_point(f, pt, &objet)) {
        sys_beep();
        return 0;
    }
    bool choisi = false;
    const meta_attr* sel = ag("est_select");
    const bool fait = dg::transaction(f->base, nullptr, [&] {
        choisi = dg::lire_bool(f->base, &objet, sel, false);
        if (modifs & 1) {
            choisi = !choisi;
        } else if (!choisi) {
            for (const objet_montre& o : selection(f)) dg::ecrire_entier(f->base, &o.graphique, sel, 0);
            choisi = true;
        }
        dg::ecrire_entier(f->base, &objet, sel, choisi ? 1 : 0);
    });
    if (!fait || !choisi) return 0;

    glisser_etat s{};
    s.modifs = modifs;
    /* Drags stay in their window. */
    (void)croise;
    s.croise = 0;
    s.fenetre = f->fenetre;
    s.f = f;
    s.descripteur = d;
    s.cible_ok = cible_ok;
    if (depart_ok && !depart_ok(&s, d)) {
        sys_beep();
        return 0;
    }
    s.depart = s.courant = pt;
    s.bande_depart = selection_rect(f);
    if (s.bande_depart.y1 == s.bande_depart.y2) {
        s.bande_depart.y1 -= 100;
        s.bande_depart.y2 += 100;
    }
    if (s.bande_depart.x1 == s.bande_depart.x2) {
        s.bande_depart.x1 -= 100;
        s.bande_depart.x2 += 100;
    }
    s.bande = s.bande_depart;
    s.cible = s.derniere = ii{II_NUL, bd_type_ii(), 0, 0};
    point p = pt;
    if (!mouse_move(f->fenetre, &p, &mouvement, &s)) s.annule = 1;
    s.courant = s.depart;
    if (s.annule) return 0;
    if (!ii_est_nul(&s.cible) && deposer) return deposer(&s, d);
    sys_beep();
    return 0;
}

int glisser_depart_ok(glisser_etat* s, glisser_lien* d)
{
    bd_base* base = s->f->base;
    const std::vector<objet_montre> v = selection(s->f);
    if (v.empty() || ii_est_nul(&v.front().role)) return 0;
    const meta_comp* c = ii_to_pmcomp(base, v.front().role.objet);
    const glisser_ligne* ligne = nullptr;
    for (uint32_t i = d->nb; i-- > 0;)
        if (d->lignes[i].composante == c) {
            ligne = &d->lignes[i];
            break;
        }
    if (!ligne) return 0;
    d->composante = ligne->composante;
    d->lien = ligne->lien;
    d->donnees = ligne->donnees;
    d->reunir = ligne->reunir;
    d->reference = atteint(base, v.front().role, d->lien);
    for (const objet_montre& o : v) {
        if (ii_est_nul(&o.role) || ii_to_pmcomp(base, o.role.objet) != c) return 0;
        if (!egaux(atteint(base, o.role, d->lien), d->reference)) return 0;
    }
    return 1;
}

int glisser_cible_ok(glisser_etat* s, glisser_lien* d)
{
    bd_base* base = s->f->base;
    if (ii_est_nul(&s->cible) || dg::lire_bool(base, &s->cible, ag("est_select"), false)) return 0;
    ii role{};
    if (!dg::lire_lien(base, &s->cible, ag("le_role"), &role) || ii_to_pmcomp(base, role.objet) != d->composante) return 0;
    return egaux(atteint(base, role, d->lien), d->reference) ? 1 : 0;
}

int glisser_deposer(glisser_etat* s, glisser_lien* d)
{
    if (d->reunir) return d->reunir(s->f, &s->cible, d->donnees);
    return glisser_reunion_defaut(s->f, &s->cible, d->donnees);
}

int glisser_reunion_defaut(fen_repres* f, const ii* cible, void* donnees)
{
    auto reunir = reinterpret_cast<glisser_fusion>(donnees);
    const std::vector<objet_montre> v = selection(f);
    wait_rec attente;
    wait_init(dg::ctx(), &attente);
    struct fin_attente {
        wait_rec* a;
        ~fin_attente() { wait_exec(a, 2); }
    } fin{&attente};
    return dg::transaction(f->base, nullptr, [&] {
        for (objet_montre o : v) {
            if (reunir) reunir(cible, &o.role);
            bdut_detruire(f->base, &o.graphique);
        }
    }) ? 1 : 0;
}

int fen_glisser_lien(fen_repres* f, const point& pt, uint32_t modifs, const glisser_ligne* lignes, uint32_t nb)
{
    glisser_lien d{};
    d.lignes = lignes;
    d.nb = nb;
    return glisser(f, pt, modifs, &d, &glisser_depart_ok, &glisser_cible_ok, &glisser_deposer, 0);
}
