/*
** modeller/relational/tools/colonnes_suivre.cpp  --  picking column rows and dragging them
**
** The tracker the column tools share: a press picks a row, clicks with the
** add modifier pick more rows of the same box, and a drag shows where the
** rows would land.  A click that does not drag leaves the picked rows
** waiting for the next click on the same window, as the user sees them
** still inverted; a click off any column row ends the tracking.  Feedback
** is drawn with the inverting pen, so drawing it twice erases it and the
** diagram underneath is never repainted during a drag.
**
** Interface (outils_relationnels.h):  colonnes_choisir_souris, colonnes_suivi_observer
*/
#include "modeller/relational/tools/outils_int.h"

#include "modeller/diagram/diagramme.h"
#include "modeller/diagram/graphics/graphique.h"
#include "modeller/relational/boite.h"

#include "platform/base/gui/fen.h"
#include "platform/base/sys_temps.h"

#include <algorithm>
#include <memory>

namespace {

/* How far the pointer moves from a press before the rows are dragged. */
constexpr int32_t SEUIL = 100;

cpt::ref_attr B_TABLE{"rg_table", "le_table"};

void (*g_observateur)(const colonnes_suivi*) = nullptr;

/* A tracker whose rows are picked but not dragged yet, waiting for the next click. */
struct en_attente {
    hmem fen = 0;
    colonnes_requete requete{};
    colonnes_suivi suivi{};
};
std::unique_ptr<en_attente> g_attente;

struct sous_pointeur {
    ii boite, table, colonne;
    rect ligne{}, surf{};
    bool sur_boite = false, sur_rangee = false;
};

sous_pointeur chercher(fen_repres* f, const point& pt)
{
    sous_pointeur s;
    s.boite.flags = s.table.flags = s.colonne.flags = II_NUL;
    ii g{}, role{};
    std::string nom_concept;
    if (!ot::role_au_point(f, pt, &g, &role, &nom_concept) || nom_concept != "rg_table") return s;
    s.boite = role;
    s.sur_boite = cpt::lien(f->base, &role, B_TABLE(), &s.table);
    boite_rect_lire(f->base, &role, &s.surf);
    boite_item item;
    point p = pt;
    if (boite_contenu_dessiner(f, &role, BOITE_TOUCHER, &p, nullptr, &item) && item.trouve &&
        !ii_est_nul(&item.occurrence) && ot::concept_nom(f->base, &item.occurrence) == "colonne") {
        s.colonne = item.occurrence;
        s.ligne = item.ligne;
        s.sur_rangee = true;
    }
    boite_contenu_dessiner(f, &role, BOITE_LIBERER, nullptr, nullptr, &item);
    return s;
}

void seuil_poser(colonnes_suivi* s, const point& pt) { s->seuil = rect{pt.x - SEUIL, pt.y - SEUIL, pt.x + SEUIL, pt.y + SEUIL}; }

void inverser(colonnes_suivi* s, const rect& r)
{
    if (s->port) rect_invert(s->port, &r);
}

void choisies_inverser(colonnes_suivi* s)
{
    for (const colonnes_choix& c : s->choisies) inverser(s, c.r);
}

/* The pen that inverts what it covers: white over the XOR raster. */
void stylo_inverse(port_h p)
{
    const couleur blanc{255, 255, 255};
    g_set_pen_mode(p, MODE_XOR);
    g_set_fgnd_couleur(p, &blanc);
    g_set_bgnd_couleur(p, &blanc);
    g_set_pen_size(p, 0);
    g_set_pen_type(p, TRAIT_PLEIN);
}

void triangles(port_h p, const rect& r, int32_t y)
{
    const int32_t gauche = r.x1 - ELARGIR, droite = r.x2 + RETRAIT_LIGNE, demi = HAUT_TRIANGLE / 2;
    const point g[3] = {{gauche, y}, {gauche - BASE_TRIANGLE, y + demi}, {gauche - BASE_TRIANGLE, y - demi}};
    const point d[3] = {{droite, y}, {droite + BASE_TRIANGLE, y + demi}, {droite + BASE_TRIANGLE, y - demi}};
    poly_fill(p, g, 3);
    poly_fill(p, d, 3);
}

/* Draws (or, drawn again, erases) the target's feedback. */
void cible_dessiner(colonnes_suivi* s, const ii& boite, const rect& r, int32_t position, int32_t ajout)
{
    port_h p = s->port;
    if (!p || ii_est_nul(&boite)) return;
    if (ajout) {
        rect surf{};
        if (boite_rect_lire(s->f->base, &boite, &surf)) rect_invert(p, &surf);
        return;
    }
    g_push(p);
    stylo_inverse(p);
    if (position == 0) {
        rect_invert(p, &r);
        triangles(p, r, (r.y1 + r.y2) / 2);
    } else {
        const int32_t y = position < 0 ? r.y2 : r.y1;
        move_abs(p, r.x1, y);
        line_abs(p, r.x2 - RETRAIT_LIGNE, y);
        triangles(p, r, y);
    }
    g_pop(p);
}

void rangee_dessiner(colonnes_suivi* s)
{
    if (!s->port) return;
    g_push(s->port);
    stylo_inverse(s->port);
    rect_frame(s->port, &s->rangee);
    g_pop(s->port);
}

void feedback_effacer(colonnes_suivi* s)
{
    if (!s->trace) return;
    cible_dessiner(s, s->avant_boite, s->avant_rect, s->avant_position, s->avant_ajout);
    rangee_dessiner(s);
    s->trace = 0;
}

void cible_calculer(colonnes_suivi* s, const point& pt)
{
    const sous_pointeur sp = chercher(s->f, pt);
    s->cible_boite = sp.boite;
    s->cible_table = sp.table;
    s->cible_colonne.flags = II_NUL;
    s->ajout = 0;
    s->position = 1;
    if (sp.sur_rangee) {
        s->cible_colonne = sp.colonne;
        s->cible_rect = rect{sp.ligne.x1 - ELARGIR, sp.ligne.y1, sp.ligne.x2 + ELARGIR, sp.ligne.y2};
        const int32_t bandes = s->sur + 2, hauteur = std::max(1, sp.ligne.y2 - sp.ligne.y1);
        /* Bands counted from the top: y grows upwards. */
        const int32_t bande = std::min(bandes - 1, int32_t(int64_t(sp.ligne.y2 - pt.y) * bandes / hauteur));
        s->position = bande == 0 ? -1 : bande == bandes - 1 ? 1 : 0;
    } else if (sp.sur_boite) {
        s->ajout = 1;
        s->cible_rect = sp.surf;
    }
}

int suivre(void* donnees, int code, point* pt)
{
    auto* s = static_cast<colonnes_suivi*>(donnees);
    if (code == SOURIS_DEBUT) return 0;
    if (code == SOURIS_ANNULE) {
        s->annule = 1;
        return 1;
    }
    if (code == SOURIS_RELACHE) {
        if (!s->glisse) return 1;
        const int32_t touches = fen_get_key_state(qor_ctx());
        s->copie = ((s->clic & SUIVI_COPIER) || (touches & MOD_MAJ)) ? 1 : 0;
        return 1;
    }
    if (!s->glisse) {
        const sous_pointeur sp = chercher(s->f, *pt);
        if (sp.sur_rangee && !ot::meme(sp.boite, s->boite)) {
            /* Another box: the rows picked here are let go, that box is the source now. */
            choisies_inverser(s);
            s->choisies.clear();
            s->boite = sp.boite;
            s->table = sp.table;
            return 0;
        }
        if (rect_pt_in(&s->seuil, pt) || s->choisies.empty()) return 0;
        s->glisse = 1;
    }
    feedback_effacer(s);
    const int32_t dy = pt->y - s->depart.y;
    s->rangee.y1 += dy;
    s->rangee.y2 += dy;
    s->depart.y = pt->y;
    cible_calculer(s, *pt);
    rangee_dessiner(s);
    if (!ii_est_nul(&s->cible_boite) && (s->ajout || !ii_est_nul(&s->cible_colonne)))
        cible_dessiner(s, s->cible_boite, s->cible_rect, s->position, s->ajout);
    if (s->ajout || !ii_est_nul(&s->cible_colonne)) {
        s->avant_boite = s->cible_boite;
    } else {
        s->avant_boite = ii{};
        s->avant_boite.flags = II_NUL;
    }
    s->avant_rect = s->cible_rect;
    s->avant_position = s->position;
    s->avant_ajout = s->ajout;
    s->trace = 1;
    if (g_observateur) g_observateur(s);
    return 0;
}

/* The click picks rows: a row not picked replaces the set (with the add
** flag joins it), a picked row leaves it (with the flag) or stays. */
void choisir(colonnes_suivi* s, const sous_pointeur& sp, int32_t clic)
{
    auto it = std::find_if(s->choisies.begin(), s->choisies.end(),
                           [&](const colonnes_choix& c) { return ot::meme(c.colonne, sp.colonne); });
    const bool ajouter = (clic & SUIVI_AJOUTER) != 0;
    if (it == s->choisies.end()) {
        if (!ajouter) {
            choisies_inverser(s);
            s->choisies.clear();
        }
        s->choisies.push_back({sp.colonne, sp.ligne});
        inverser(s, sp.ligne);
    } else if (ajouter) {
        inverser(s, it->r);
        s->choisies.erase(it);
    }
    s->rangee = sp.ligne;
}

void terminer(colonnes_suivi* s, const colonnes_requete& r)
{
    feedback_effacer(s);
    choisies_inverser(s);
    {
        ot::attente attente;
        r.action(s);
    }
    g_attente.reset();
}

}  // namespace

void colonnes_suivi_observer(void (*observateur)(const colonnes_suivi* s)) { g_observateur = observateur; }

int colonnes_choisir_souris(const colonnes_requete* r)
{
    fen_repres* f = r->f;
    data_base_switch(f->base);
    const sous_pointeur sp = chercher(f, r->pt);
    /* A tracker left by a click on another window, or whose window went, is dropped. */
    if (g_attente && (g_attente->fen != f->handle || !fen_repres_de_handle(g_attente->fen))) g_attente.reset();
    if (!sp.sur_rangee) {
        if (g_attente) {
            en_attente a = *g_attente;
            terminer(&a.suivi, a.requete);
            return 1;
        }
        sys_beep();
        return 0;
    }
    if (!g_attente) {
        g_attente = std::make_unique<en_attente>();
        g_attente->fen = f->handle;
        colonnes_suivi& s = g_attente->suivi;
        s.f = f;
        s.port = f->fenetre ? fen_get_port(f->fenetre) : 0;
        s.boite = sp.boite;
        s.table = sp.table;
        s.cible_boite.flags = s.cible_table.flags = s.cible_colonne.flags = s.avant_boite.flags = II_NUL;
    }
    g_attente->requete = *r;
    colonnes_suivi& s = g_attente->suivi;
    s.sur = r->sur;
    s.reordonner = r->reordonner;
    s.donnees = r->donnees;
    s.clic = r->clic;
    if (!ot::meme(sp.boite, s.boite)) {
        choisies_inverser(&s);
        s.choisies.clear();
        s.boite = sp.boite;
        s.table = sp.table;
    }
    choisir(&s, sp, r->clic);
    s.depart = r->pt;
    seuil_poser(&s, r->pt);
    point pt = r->pt;
    const int relache = f->fenetre ? mouse_move(f->fenetre, &pt, &suivre, &s) : 1;
    if (!relache) s.annule = 1;
    if (!s.glisse && !s.annule) return 1;
    en_attente a = *g_attente;
    terminer(&a.suivi, a.requete);
    return 1;
}
