/*
** modeller/diagram/palettes/casier_fen.cpp  --  the component palettes' windows (dialog 9100)
**
** A category palette lists the category's components by name; the grids
** above the list say what a drop makes of them, and the application hook
** decides both what a grid click chooses and what a drop does: this side
** only builds and sends the messages.  The palettes Common Items and Data
** Structures use the same grids over the list palettes' framework.  A
** category palette's block lives with its window; its place goes back to
** its project's row when it closes, so that it reopens where it was.
** Typical load: a few palettes of tens of components.
**
** Interface (palettes.h):  casier_ouvrir, casier_proc, casier_glisser, casier_deposer,
**     palette_msg_etat, palette_msg_copier, casier_global_proc
** Interface (palettes_int.h):  casier::grilles_construire, grilles_liberer, disposer,
**     cellules_dessiner, masque, grille_cliquer, record_top, concept_montre
*/
#include "modeller/diagram/palettes/palettes_int.h"

#include "modeller/diagram/graphics/graphique.h"
#include "modeller/shell/depot_aides.h"
#include "repository/store/meta_module.h"

#include "platform/base/erreur.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/gui/fen.h"
#include "platform/base/gui/liste.h"
#include "platform/base/gui/port.h"
#include "platform/base/mm.h"
#include "platform/base/sys_temps.h"
#include "platform/base/vec.h"

#include <algorithm>
#include <cstring>

// Runs the palettes that show two grids of pixmap cells above a list, and turns their clicks and
// drops into intptr_t arrays for appli_hook. casier_ouvrir allocates a block and hands it to the
// dialog; casier_proc then locks that block around an event, passes it to proc, and frees finished
// blocks once the outermost event has returned. The grid functions in namespace casier keep the
// chosen cells and exchange them as bit masks, bit i for cell i. Common Items and Data Structures
// reuse those functions through global_proc, with their grids in the palette block's extra area.
// Grids must be built before disposer runs, because it needs their height and cell counts.
void casier_liste_remplir(::fenetre w);
void casier_terminer(::fenetre w);
void casier_global_deposer(palette_bloc* b, const point* pt, intptr_t glisse);

namespace {

// Marks the category palettes' blocks; bloc_de checks it before it casts a window's data.
constexpr uint32_t TAG_ACDI = tag4("ACDI");
constexpr int32_t MARGE = 27, CELLULE_MARGE = 81, DROITE_CADRE = 200, BAS_CADRE = 1000;
constexpr uint32_t C_TABLE = 22200;

/* The grid tables of the application descriptor. */
const casier_grille_def G_COMMUNS_DROITE[] = {{21001, 0, 1}};
const casier_grille_def G_STRUCTURES_GAUCHE[] = {{9000, 0, 0}, {9005, 0, 0}, {9003, 0, 0}};
// The one cell here with a concept number. deposer compares it with the concept of the object
// under the drop; the 0 of the other cells matches nothing.
const casier_grille_def G_STRUCTURES_DROITE[] = {{21000, C_TABLE, 1}};

/* A category palette: one per open window. */
struct casier_bloc {
    bd_base* base;
    casier_grilles grilles;
    ::fenetre fenetre;
    ii categorie;
    hmem lignes;                /* vector of component identifiers */
    // Empty while the palette has never been placed; placer then works out a default.
    rect position;
    uint32_t genre;             /* the category's struct_itc, 0 when null */
    // Set when the window is destroyed; casier_proc reads it after the event and queues the block
    // for freeing.
    uint32_t liberer;
    ii projet;
    // The block's own handle, so that casier_deposer can lock the block when it has only the
    // pointer.
    hmem handle;
};

/* The category palettes' drag register. */
intptr_t g_glisse = 0;

/* Blocks of palettes destroyed while one of their events still runs: freed when the outermost returns. */
int g_niveau = 0;
std::vector<hmem> g_a_liberer;

// Null when the window is gone, has no data, or holds a block with another tag. casier_proc clears
// the data once a block is queued for freeing, so a finished palette gives null as well. The
// pointer is returned without a lock.
casier_bloc* bloc_de(::fenetre w)
{
    hmem h = w && fen_existe(w) ? hmem(fen_get_data(w, 0)) : 0;
    return h && mm_est_valide(h) && mm_get_tag(dg::ctx(), h) == TAG_ACDI ? static_cast<casier_bloc*>(mm_ptr(dg::ctx(), h))
                                                                          : nullptr;
}

void lignes_liberer(casier_bloc* b)
{
    if (b->lignes) vec_liberer(dg::ctx(), b->lignes);
    b->lignes = 0;
}

/* The category's components sorted by name. */
void lignes_construire(casier_bloc* b)
{
    contexte_module* c = dg::ctx();
    lignes_liberer(b);
    // Created before the early return, so that casier_liste_remplir can count the rows even when
    // the category no longer exists.
    vec_allouer(c, &b->lignes, 0, sizeof(ii), 64, 4);
    if (!b->base || !bd_pii_existe(b->base, &b->categorie)) return;
    bd_base* avant = data_base_switch(b->base);
    struct rangee {
        std::string nom;
        ii composante;
    };
    std::vector<rangee> v;
    const meta_attr* nom = dg::attr("composante", "nom");
    ii x{};
    ii_enum e;
    // x is handed over once and refilled at each step of the enumeration, so the loop copies it
    // into v before moving on.
    ii_enum_debut(b->base, &e, 0, &b->categorie, dg::attr("categ_comp", "les_composante"), &x);
    while (ii_enum_suivant(&e))
        if (!ii_est_nul(&x)) v.push_back({pal::lire_texte(b->base, &x, nom), x});
    ii_enum_fin(&e);
    // Names compare byte by byte, so "Zone" comes before "client". Components with equal names
    // keep the order of the enumeration.
    std::stable_sort(v.begin(), v.end(), [](const rangee& a, const rangee& d) { return std::strcmp(a.nom.c_str(), d.nom.c_str()) < 0; });
    for (const rangee& r : v) vec_inserer(c, b->lignes, -1, &r.composante);
    if (avant) data_base_switch(avant);
}

// An index outside the vector, or a missing vector, gives a null identifier; callers test for it
// instead of checking the range.
ii ligne_lire(const casier_bloc* b, int32_t i)
{
    ii x{};
    x.flags = II_NUL;
    if (b->lignes && i >= 0 && uint32_t(i) < vec_get_nb(dg::ctx(), b->lignes)) vec_trf(dg::ctx(), b->lignes, uint32_t(i), &x);
    return x;
}

/* The project's row of this palette. */
casier_ligne* ligne_projet(casier_bloc* b, casier_projet** p)
{
    *p = casier_projet_bloc(b->base, &b->projet);
    if (!*p || !(*p)->lignes) return nullptr;
    const uint32_t n = vec_get_nb(dg::ctx(), (*p)->lignes);
    for (uint32_t i = 0; i < n; ++i) {
        // The pointer leads into the vector's own storage: use it at once, before anything that
        // could resize or move the rows.
        auto* l = static_cast<casier_ligne*>(vec_get_ptr(dg::ctx(), (*p)->lignes, i));
        if (l->categorie.objet == b->categorie.objet) return l;
    }
    return nullptr;
}

void placer(casier_bloc* b)
{
    ::fenetre w = b->fenetre;
    if (!rect_est_vide(&b->position)) {
        fen_set_pos(w, &b->position, FEN_POS_PLACER | FEN_POS_TAILLE);
        return;
    }
    rect propre{}, cadre{};
    fen_get_pos(w, &propre);
    if (appli() && appli()->bureau && fen_existe(appli()->bureau)) fen_get_pos(appli()->bureau, &cadre);
    const int32_t largeur = propre.x2 - propre.x1, hauteur = propre.y2 - propre.y1;
    // Default place, near the bottom right of the desktop. If the desktop ends at 2000, 3000 and
    // palette_px gives 200 and 1000, a window of 300 by 400 lands at 1500, 1600 to 1800, 2000.
    const int32_t droite = cadre.x2 - palette_px(DROITE_CADRE), bas = cadre.y2 - palette_px(BAS_CADRE);
    rect r{droite - largeur, bas - hauteur, droite, bas};
    fen_set_pos(w, &r, FEN_POS_PLACER | FEN_POS_TAILLE);
}

// Text of the list's second column. In the format, ^0 stands for the model's name and ^1 for its
// version, so "^0 ^1" with "Invoice" and "2" gives "Invoice 2". A ^ before another character is
// copied as it is. A component with no model gives an empty text.
std::string texte_modele(bd_base* base, const ii& composante)
{
    ii modele{};
    if (!dg::lire_lien(base, &composante, dg::attr("composante", "le_represent"), &modele)) return {};
    std::string f = dg::liste(LISTE_CASIER_TEXTES, 5);
    const std::string nom = pal::lire_texte(base, &modele, dg::attr("represent", "nom"));
    const std::string version = pal::lire_texte(base, &modele, dg::attr("represent", "version"));
    if (f.empty()) f = "^0 ^1";
    std::string r;
    for (size_t i = 0; i < f.size(); ++i) {
        if (f[i] == '^' && i + 1 < f.size() && (f[i + 1] == '0' || f[i + 1] == '1')) {
            r += f[i + 1] == '0' ? nom : version;
            ++i;
        } else {
            r += f[i];
        }
    }
    return r;
}

/* Message 1 for each selected row. */
void deposer(casier_bloc* b, fen_repres* f, const point& pt)
{
    const uint32_t gauche = casier::masque(&b->grilles, 0), droite = casier::masque(&b->grilles, 1);
    if (!gauche && !droite) {
        sys_beep();
        return;
    }
    ii objet{};
    const int touche = fen_objet_au_point(f, pt, &objet);
    // Mode 2 is a right cell dropped on an object, and 3 a right cell dropped on an empty place.
    // Mode 1 is a left cell dropped on an object whose concept appears in the right table: with
    // the structure grids, concept 22200. The rest, such as a left cell on an empty place, stays 0
    // and beeps.
    int mode = 0;
    if (touche) {
        if (droite) {
            mode = 2;
        } else {
            const uint32_t numero = casier::concept_montre(f->base, &objet);
            const casier_grille_def* t = b->grilles.tables[1];
            for (uint32_t i = 0; t && i < b->grilles.nb[1]; ++i)
                if (t[i].numero_concept && t[i].numero_concept == numero) mode = 1;
        }
    } else if (droite) {
        mode = 3;
    }
    if (!mode) {
        sys_beep();
        return;
    }
    // The selected rows are copied out before the first hook call, so the sending loop depends
    // neither on the list nor on b->lignes, which the hook's work could change.
    std::vector<ii> choisis;
    for (int32_t i = liste_get_suivant(b->fenetre, casier::I_LISTE, -1); i >= 0;
         i = liste_get_suivant(b->fenetre, casier::I_LISTE, i))
        choisis.push_back(ligne_lire(b, i));
    const uint32_t genre = b->genre;
    for (ii& composante : choisis) {
        if (ii_est_nul(&composante)) continue;
        // Object and touch code are filled in for mode 1 alone, so modes 2 and 3 send the same
        // message. The array holds addresses of locals, which are valid only during the call.
        intptr_t m[9] = {1, pt.x, pt.y, mode == 1 ? touche : 0, mode == 1 ? intptr_t(&objet) : 0, intptr_t(gauche),
                         intptr_t(droite), intptr_t(&composante), intptr_t(genre)};
        appli_hook(m, f);
    }
}

// The grids come before disposer, which reads their height. The list is filled through the window,
// so the window must already carry the block. A category that no longer exists gives a title built
// from an empty name.
int creer(casier_bloc* b)
{
    ::fenetre w = b->fenetre;
    std::string nom;
    if (b->base && bd_pii_existe(b->base, &b->categorie)) {
        bd_base* avant = data_base_switch(b->base);
        nom = pal::lire_texte(b->base, &b->categorie, dg::attr("categ_comp", "nom"));
        if (avant) data_base_switch(avant);
    }
    fen_set_titre(w, casier_titre(nom.c_str()).c_str());
    if (b->genre == 0)
        casier::grilles_construire(w, &b->grilles, nullptr, 0, G_COMMUNS_DROITE, 1);
    else
        casier::grilles_construire(w, &b->grilles, G_STRUCTURES_GAUCHE, 3, G_STRUCTURES_DROITE, 1);
    placer(b);
    casier_liste_remplir(w);
    casier::disposer(w, &b->grilles);
    return 1;
}

// Returns 1 for the events handled here and 0 for the rest. It runs under casier_proc's lock, so b
// stays in place for the whole call.
int proc(casier_bloc* b, ::fenetre w, fen_evt* e)
{
    switch (e->w[0]) {
    case EV_CREER:
        return creer(b);
    case EV_FERMER: {
        casier_projet* p = nullptr;
        // The position is saved while the window still exists, and only if the row still names
        // this window. Setting the row's window to 0 makes the same test fail in EV_DETRUIRE, so
        // the saved place is not written twice.
        if (casier_ligne* l = ligne_projet(b, &p); l && l->fenetre == w) {
            fen_get_pos(w, &l->position);
            l->fenetre = 0;
        }
        dlg_terminer(w);
        return 1;
    }
    case EV_DETRUIRE: {
        /* A palette ended without a close request (its category or project went) forgets its row too. */
        casier_projet* p = nullptr;
        if (casier_ligne* l = ligne_projet(b, &p); l && l->fenetre == w) {
            fen_get_pos(w, &l->position);
            l->fenetre = 0;
        }
        b->fenetre = 0;
        lignes_liberer(b);
        casier::grilles_liberer(&b->grilles);
        // The block is only flagged here, because casier_proc, and perhaps an outer event of the
        // same window, is still using it.
        b->liberer = 1;
        return 1;
    }
    case EV_LISTE_COLONNES: {
        rect r{};
        dlg_get_item_rect(w, casier::I_LISTE, &r);
        const int32_t largeur = std::max(2, r.x2 - r.x1), marge = palette_px(MARGE);
        // The second column starts at 60% of the width left after the margin. A list 1027 wide
        // with a margin of 27 gives x = 600, so the columns are 573 and 427 wide. The max calls
        // keep the widths at 1 or more in a very narrow list.
        const int32_t x = (largeur - marge) * 60 / 100;
        liste_add_column(w, casier::I_LISTE, marge, std::max(1, x - marge), 0, "");
        liste_add_column(w, casier::I_LISTE, x, std::max(1, largeur - x), 0, "");
        return 1;
    }
    case EV_LISTE_TEXTES: {
        const ii x = ligne_lire(b, int32_t(e->w[2]));
        std::string nom, modele;
        if (!ii_est_nul(&x) && bd_pii_existe(b->base, &x)) {
            bd_base* avant = data_base_switch(b->base);
            nom = pal::lire_texte(b->base, &x, dg::attr("composante", "nom"));
            modele = texte_modele(b->base, x);
            if (avant) data_base_switch(avant);
        }
        // Both columns get a text even when the row is out of range or its component is gone; the
        // texts are then empty.
        liste_add_text_str(w, casier::I_LISTE, nom.c_str());
        liste_add_text_str(w, casier::I_LISTE, modele.c_str());
        return 1;
    }
    case EV_LISTE_DOUBLE_CLIC: {
        fen_repres* f = casier::record_top();
        // Copied before the first screen opens, so that a change in the list meanwhile does not
        // disturb the loop.
        std::vector<ii> choisis;
        for (int32_t i = liste_get_suivant(w, casier::I_LISTE, -1); i >= 0; i = liste_get_suivant(w, casier::I_LISTE, i))
            choisis.push_back(ligne_lire(b, i));
        for (ii& x : choisis) {
            if (ii_est_nul(&x)) continue;
            const meta_comp* c = ii_to_pmcomp(b->base, x.objet);
            /* A component's description screen comes from its own behaviour; none is built: nothing opens. */
            if (!c || !c->pmdispatch || !c->pmdispatch->proc || !meta_proc_est_construite(c->pmdispatch->proc)) continue;
            // Goes straight to the component's class procedure, not through appli_hook. Slot 1 is
            // the top diagram's window, or 0 when there is none.
            intptr_t m[4] = {13, f ? intptr_t(f->fenetre) : 0, 0, 0};
            reinterpret_cast<classe_proc>(c->pmdispatch->proc)(&x, m);
        }
        return 1;
    }
    case EV_TAILLE:
        casier::disposer(w, &b->grilles);
        return 1;
    case EV_ITEM_DESSINER:
        if (e->w[1] == casier::I_GAUCHE || e->w[1] == casier::I_DROITE) casier::cellules_dessiner(w, &b->grilles, e);
        return 1;
    case EV_ITEM:
        // The last argument, -1, marks a category palette, so the click is sent as message 3 and
        // not as message 4.
        if (e->w[1] == casier::I_GAUCHE || e->w[1] == casier::I_DROITE)
            casier::grille_cliquer(w, &b->grilles, int32_t(e->w[1]), int32_t(e->w[2]), -1);
        return 1;
    default:
        return 0;
    }
}

}  // namespace

/* ---- grids --------------------------------------------------------------------------- */

namespace casier {

void grilles_construire(::fenetre w, casier_grilles* g, const casier_grille_def* gauche, uint32_t nb_gauche,
                        const casier_grille_def* droite, uint32_t nb_droite)
{
    *g = casier_grilles{};
    // The tables are kept by address, and deposer reads them long after this call, so they must
    // outlive the grids.
    g->tables[0] = gauche;
    g->tables[1] = droite;
    g->nb[0] = std::min(nb_gauche, CASIER_CELLULES_MAX);
    g->nb[1] = std::min(nb_droite, CASIER_CELLULES_MAX);
    point taille{};
    for (int k = 0; k < 2; ++k)
        for (uint32_t i = 0; i < g->nb[k]; ++i) {
            casier_cellule& c = g->cellules[k][i];
            pixmap_load(dg::ctx(), &c.pixmap, nullptr, g->tables[k][i].pixmap);
            c.choisie = g->tables[k][i].choisie;
            point t{};
            // A pixmap that fails to load counts as size 0; its cell is still there, can be
            // chosen, and is drawn without a picture.
            if (c.pixmap) pixmap_get_taille(c.pixmap, &t);
            taille.x = std::max(taille.x, t.x);
            taille.y = std::max(taille.y, t.y);
        }
    // Both grids share one cell size: the largest width and the largest height, plus the margin.
    // Pixmaps of 100 by 80 and 60 by 120 give cells of 181 by 201.
    taille.x += CELLULE_MARGE;
    taille.y += CELLULE_MARGE;
    g->largeur = palette_px(taille.x);
    g->hauteur = palette_px(taille.y);
    for (int k = 0; k < 2; ++k) {
        const int32_t item = k == 0 ? I_GAUCHE : I_DROITE;
        if (!dlg_item_existe(w, item)) continue;
        // A grid without cells is hidden and adds nothing to hauteur_grille, so with two empty
        // grids the list moves up.
        if (!g->nb[k]) {
            dlg_montrer_item(w, item, 0);
            continue;
        }
        dlg_init_casier(w, item, 1, int32_t(g->nb[k]), &taille, 1);
        rect r{};
        dlg_get_item_rect(w, item, &r);
        // Measured once dlg_init_casier has set the item up; the taller grid decides where
        // disposer starts the list.
        g->hauteur_grille = std::max(g->hauteur_grille, r.y2 - r.y1);
    }
}

// Setting the counts to 0 makes a second call harmless, and later drawing or clicking finds no
// cells.
void grilles_liberer(casier_grilles* g)
{
    for (int k = 0; k < 2; ++k)
        for (uint32_t i = 0; i < g->nb[k]; ++i) {
            if (g->cellules[k][i].pixmap) pixmap_detruire(g->cellules[k][i].pixmap);
            g->cellules[k][i].pixmap = 0;
        }
    g->nb[0] = g->nb[1] = 0;
}

void disposer(::fenetre w, const casier_grilles* g)
{
    rect f{};
    fen_get_pos(w, &f);
    const int32_t largeur = f.x2 - f.x1, hauteur = f.y2 - f.y1, marge = palette_px(MARGE);
    const int32_t haut = g->hauteur_grille + palette_px(54);
    rect liste{0, haut, std::max(1, largeur - marge), std::max(haut + 1, hauteur)};
    dlg_set_item_rect(w, I_LISTE, &liste);
    rect obtenu{};
    dlg_get_item_rect(w, I_LISTE, &obtenu);
    // The list may take another height than the one asked for, and the window then follows it.
    // Asked for 500 and given 480, the difference is 20 and the window's bottom edge moves up by
    // 20.
    const int32_t ecart = (liste.y2 - liste.y1) - (obtenu.y2 - obtenu.y1);
    if (ecart) {
        rect r = f;
        r.y2 -= ecart;
        fen_set_pos(w, &r, FEN_POS_TAILLE);
    }
    if (g->nb[0] && dlg_item_existe(w, I_GAUCHE)) {
        rect r{};
        dlg_get_item_rect(w, I_GAUCHE, &r);
        rect n{0, marge, r.x2 - r.x1, marge + (r.y2 - r.y1)};
        dlg_set_item_rect(w, I_GAUCHE, &n);
    }
    if (g->nb[1] && dlg_item_existe(w, I_DROITE)) {
        rect r{};
        dlg_get_item_rect(w, I_DROITE, &r);
        const int32_t l = r.x2 - r.x1;
        // The right grid keeps its size and is set against the right margin: in a window 1000 wide
        // with a margin of 27, a grid 181 wide runs from 792 to 973.
        rect n{largeur - marge - l, marge, largeur - marge, marge + (r.y2 - r.y1)};
        dlg_set_item_rect(w, I_DROITE, &n);
    }
}

void cellules_dessiner(::fenetre w, const casier_grilles* g, const fen_evt* e)
{
    const int k = e->w[1] == I_GAUCHE ? 0 : 1;
    port_h p = port_h(e->w[2]);
    g_push(p);
    for (uint32_t i = 0; i < g->nb[k]; ++i) {
        rect r{};
        dlg_get_casier_rect(w, int32_t(e->w[1]), int32_t(i), &r);
        const casier_cellule& c = g->cellules[k][i];
        if (c.pixmap) {
            point t{};
            pixmap_get_taille(c.pixmap, &t);
            // Centres the pixmap in its cell: a cell from 0 to 181 and a pixmap 100 wide give x =
            // 40.
            const int32_t x = (r.x1 + r.x2 - t.x) / 2, y = (r.y1 + r.y2 - t.y) / 2;
            rect ri{x, y, x + t.x, y + t.y};
            pixmap_dessiner(p, c.pixmap, &ri);
        }
        // Inverted after the pixmap is drawn, so that the picture is inverted along with the cell.
        if (c.choisie) rect_invert(p, &r);
    }
    g_pop(p);
}

// Cells 0 and 2 chosen give 5. The shift is on a 32-bit value, so CASIER_CELLULES_MAX must not go
// above 32.
uint32_t masque(const casier_grilles* g, int grille)
{
    uint32_t m = 0;
    for (uint32_t i = 0; i < g->nb[grille]; ++i)
        if (g->cellules[grille][i].choisie) m |= 1u << i;
    return m;
}

// Toggles cell c and lets the hook have the last word on the result. A negative globale means a
// category palette (message 3); 0 or 1 names the shared palette (message 4).
void grille_cliquer(::fenetre w, casier_grilles* g, int32_t item, int32_t c, int globale)
{
    const int k = item == I_GAUCHE ? 0 : 1, autre = 1 - k;
    if (c < 0 || uint32_t(c) >= g->nb[k]) return;
    bool redessiner = false;
    // Choices in the two grids exclude each other: a valid click in one clears the other, which is
    // redrawn only if it had a chosen cell.
    for (uint32_t i = 0; i < g->nb[autre]; ++i) {
        redessiner |= g->cellules[autre][i].choisie != 0;
        g->cellules[autre][i].choisie = 0;
    }
    if (redessiner) dlg_inval_item(w, autre == 0 ? I_GAUCHE : I_DROITE);
    // With cell 0 chosen and a click on cell 1, avant is 1, bit is 2, nouveau is 3 and choisir is
    // 1.
    const uint32_t bit = 1u << c, avant = masque(g, k), nouveau = avant ^ bit;
    const intptr_t choisir = (avant & bit) ? 0 : 1;
    fen_repres* f = record_top();
    if (globale < 0) {
        intptr_t m[6] = {3, intptr_t(w), intptr_t(bit), choisir, k == 0 ? 1 : 0, intptr_t(nouveau)};
        if (!appli_hook(m, f)) palette_msg_etat(m);
        // The cells are set from the message, not from nouveau, because the hook or
        // palette_msg_etat may have rewritten slot 5.
        for (uint32_t i = 0; i < g->nb[k]; ++i) g->cellules[k][i].choisie = (uint32_t(m[5]) >> i) & 1u;
    } else {
        // The palette number takes slot 2, so the later slots are one further along than in
        // message 3 and the mask comes back in slot 6.
        intptr_t m[7] = {4, intptr_t(w), globale, intptr_t(bit), choisir, k == 0 ? 1 : 0, intptr_t(nouveau)};
        if (!appli_hook(m, f)) palette_msg_copier(m);
        for (uint32_t i = 0; i < g->nb[k]; ++i) g->cellules[k][i].choisie = (uint32_t(m[6]) >> i) & 1u;
    }
    if (masque(g, k) != avant) dlg_inval_item(w, item);
}

fen_repres* record_top()
{
    ::fenetre top = fen_get_top(dg::ctx(), FEN_DOCUMENT);
    return top ? fen_repres_de_handle(hmem(fen_get_data(top, 0))) : nullptr;
}

// 0 when the object has no role or the role's concept is unknown; deposer skips table entries
// numbered 0, so this result matches none of them.
uint32_t concept_montre(bd_base* base, const ii* objet)
{
    ii role{};
    if (!dg::lire_lien(base, objet, dg::attr("rep_graphique", "le_role"), &role)) return 0;
    const meta_comp* c = ii_to_pmcomp(base, role.objet);
    return c ? c->numero : 0;
}

}  // namespace casier

/* ---- the hook's standard answers ---------------------------------------------------- */

void palette_msg_etat(intptr_t* m)
{
    const uint32_t bit = uint32_t(m[2]);
    // Right grid: the clicked cell becomes the sole choice. Clicking the cell already chosen gives
    // a toggled mask of 0, which this sets back to its bit, so the grid does not end up empty.
    if (!m[4]) {
        m[5] = intptr_t(bit);
        return;
    }
    /* Left grid: cell 0 toggles freely; another cell is chosen alone, beside cell 0 when it was. */
    if (bit == 1 || !m[3]) return;
    // Slot 5 already includes the click, so the XOR brings back the earlier mask. With cells 0 and
    // 1 chosen (3) and a click on cell 2 (bit 4), slot 5 is 7, ancien is 3 and the result is 5:
    // cells 0 and 2.
    const uint32_t ancien = uint32_t(m[5]) ^ bit;
    m[5] = intptr_t(bit | (ancien & 1u));
}

// Standard answer to message 4: the clicked cell's bit becomes the whole mask, so the cell stays
// chosen even when it already was.
void palette_msg_copier(intptr_t* m) { m[6] = m[3]; }

/* ---- category palettes ------------------------------------------------------------------ */

void casier_ouvrir(casier_projet* p, uint32_t i)
{
    contexte_module* c = dg::ctx();
    if (!p || !p->lignes || i >= vec_get_nb(c, p->lignes)) return;
    casier_ligne l{};
    vec_trf(c, p->lignes, i, &l);
    // A row has one window at most: if it is still open it is shown again and no second block is
    // made.
    if (l.fenetre && fen_existe(l.fenetre)) {
        fen_montrer(l.fenetre, 1);
        return;
    }
    hmem h = mm_alloc(c, TAG_ACDI, sizeof(casier_bloc), 1);
    auto* b = static_cast<casier_bloc*>(mm_ptr(c, h));
    *b = casier_bloc{};
    b->base = p->base ? p->base : data_base_courante(c);
    b->categorie = l.categorie;
    b->position = l.position;
    b->projet = p->projet;
    b->handle = h;
    // Read before the dialog is made, because creer picks the grids by genre during EV_CREER. If
    // the attribute does not exist, genre stays 0 and the common grid is used.
    if (const meta_attr* a = dg::attr_si("categ_comp", "struct_itc")) dg::lire_entier(b->base, &l.categorie, a, &b->genre);
    bd_base* base = b->base;
    const ii projet = p->projet;
    ::fenetre w = 0;
    try {
        dlg_creer2(c, &w, appli() ? appli()->bureau : 0, nullptr, 9100, DLG_PALETTE, &casier_proc, sizeof h, &h);
    } catch (const erreur_qor&) {
        // The block may already have been freed by casier_proc if the window was destroyed during
        // its creation, hence the test.
        if (mm_est_valide(h)) mm_decr_refc(c, h);
        throw;
    }
    /* The project's block may have moved while the window was made. */
    casier_projet* q = casier_projet_bloc(base, &projet);
    if (!q || !q->lignes || i >= vec_get_nb(c, q->lignes) || !w) return;
    // The row is read again before it is written, so that changes made to it during the creation
    // are not lost to the older copy.
    vec_trf(c, q->lignes, i, &l);
    l.fenetre = w;
    fen_get_pos(w, &l.position);
    vec_trf(c, q->lignes, i, &l, VEC_ECRIRE);
}

int casier_proc(::fenetre w, fen_evt* e)
{
    hmem h = pal::palette_fen_bloc(w, e);
    // No block is attached, for instance once a destroyed palette's data has been cleared: a close
    // request gets the dialog's default and the other events are ignored.
    if (!h) return e->w[0] == EV_FERMER ? dlg_defaut(w, e) : 0;
    contexte_module* c = dg::ctx();
    auto* b = static_cast<casier_bloc*>(mm_lock(c, h));
    // Set here because creer needs the window while dlg_creer2 has not yet returned it to
    // casier_ouvrir.
    if (e->w[0] == EV_CREER) b->fenetre = w;
    int r = 0;
    ++g_niveau;
    try {
        r = proc(b, w, e);
    } catch (const erreur_qor&) {
        // The level and the lock must be undone on this path too, or g_niveau would never return
        // to 0 and no queued block would be freed.
        --g_niveau;
        mm_unlock(c, h);
        throw;
    }
    --g_niveau;
    // Nested events of one window can each see the flag on their way out; the search keeps the
    // handle from being queued, and later released, twice.
    if (b->liberer && std::find(g_a_liberer.begin(), g_a_liberer.end(), h) == g_a_liberer.end()) {
        g_a_liberer.push_back(h);
        if (fen_existe(w)) fen_set_data(w, 0, 0);
    }
    mm_unlock(c, h);
    if (g_niveau == 0 && !g_a_liberer.empty()) {
        // The handles move to a local vector and the global one is emptied first, so anything
        // queued while the blocks are released starts a fresh list.
        const std::vector<hmem> v = std::move(g_a_liberer);
        g_a_liberer.clear();
        for (hmem x : v)
            if (mm_est_valide(x)) mm_decr_refc(c, x);
    }
    return r;
}

void casier_liste_remplir(::fenetre w)
{
    casier_bloc* b = bloc_de(w);
    if (!b) return;
    // The rows are rebuilt before the list learns their number, because EV_LISTE_TEXTES reads its
    // texts from them.
    lignes_construire(b);
    liste_set(w, casier::I_LISTE, int32_t(vec_get_nb(dg::ctx(), b->lignes)));
}

void casier_terminer(::fenetre w)
{
    if (w && fen_existe(w)) dlg_terminer(w);
}

void casier_glisser(::fenetre palette, intptr_t valeur)
{
    casier_bloc* b = bloc_de(palette);
    if (!b) return;
    if (casier::masque(&b->grilles, 0)) liste_select(palette, casier::I_LISTE, -1, 0);
    // A value of 1 leaves the register as it was.
    if (valeur != 1) g_glisse = valeur;
}

void casier_deposer(::fenetre palette, ::fenetre sous, const point& pt)
{
    casier_bloc* b = bloc_de(palette);
    if (!b) return;
    if (!casier::masque(&b->grilles, 0) && !casier::masque(&b->grilles, 1)) {
        sys_beep();
        return;
    }
    // Letting go over the palette itself is ignored without a beep; any target other than the top
    // diagram's window beeps.
    if (sous == palette) return;
    fen_repres* f = casier::record_top();
    if (!f || !sous || sous != f->fenetre) {
        sys_beep();
        return;
    }
    contexte_module* c = dg::ctx();
    // The handle is copied out of the block so that the unlock needs nothing from b after the hook
    // has run.
    hmem h = b->handle;
    mm_lock(c, h);
    try {
        deposer(b, f, pt);
    } catch (const erreur_qor&) {
        mm_unlock(c, h);
        throw;
    }
    mm_unlock(c, h);
}

/* ---- Common Items and Data Structures ------------------------------------------------------- */

namespace {

casier_grilles* grilles_globales(palette_bloc* b) { return static_cast<casier_grilles*>(b->extra()); }

// Compares addresses in the palette table; global_proc treats any palette that is not Common Items
// as Data Structures.
bool est_items(const palette_bloc* b) { return b->description == &palettes_table()[PAL_ITEMS_COMMUNS]; }

int global_proc(palette_bloc* b, fen_evt* e)
{
    ::fenetre w = b->fenetre;
    switch (e->w[0]) {
    case EV_CREER: {
        const bool items = est_items(b);
        fen_set_titre(w, dg::liste(LISTE_CASIERS, items ? 0 : 1).c_str());
        if (items) casier::grilles_construire(w, grilles_globales(b), nullptr, 0, nullptr, 0);
        else casier::grilles_construire(w, grilles_globales(b), nullptr, 0, G_COMMUNS_DROITE, 1);
        const int r = palette_proc_defaut(b, e);
        // Tested after the default creation has run: the standard triggers are added only when the
        // palette has none, so existing ones are neither doubled nor replaced.
        if (!b->trigs || vec_get_nb(dg::ctx(), b->trigs) == 0) {
            if (items) {
                palette_trig_ajouter(b->description, 1, dg::comp("sous_struct"), 0);
                palette_trig_ajouter(b->description, 1, dg::comp("item_commun"), 0);
                palette_trig_ajouter(b->description, 0, dg::attr("sous_struct", "le_item_commun"), 0);
                palette_trig_ajouter(b->description, 0, dg::attr("item_commun", "nom"), 0);
            } else {
                palette_trig_ajouter(b->description, 1, dg::comp("structure"), 0);
                palette_trig_ajouter(b->description, 0, dg::attr("structure", "nom"), 0);
            }
        }
        casier::disposer(w, grilles_globales(b));
        return r;
    }
    case EV_DETRUIRE:
        // The grids lie inside the palette's block, so their pixmaps are released before the
        // default handler gets the event.
        casier::grilles_liberer(grilles_globales(b));
        return palette_proc_defaut(b, e);
    case EV_TAILLE:
        casier::disposer(w, grilles_globales(b));
        return 1;
    case EV_ITEM_DESSINER:
        if (e->w[1] == casier::I_GAUCHE || e->w[1] == casier::I_DROITE) casier::cellules_dessiner(w, grilles_globales(b), e);
        return 1;
    case EV_ITEM:
        if (e->w[1] == casier::I_GAUCHE || e->w[1] == casier::I_DROITE)
            casier::grille_cliquer(w, grilles_globales(b), int32_t(e->w[1]), int32_t(e->w[2]), est_items(b) ? 1 : 0);
        return 1;
    default:
        return palette_proc_defaut(b, e);
    }
}

}  // namespace

int casier_global_proc(::fenetre w, fen_evt* e) { return palette_bloc_appeler(w, e, &global_proc); }

void casier_global_deposer(palette_bloc* b, const point* pt, intptr_t glisse)
{
    fen_repres* f = pal::cible_record(b);
    if (!f || !pt) return;
    ii objet{};
    const int touche = fen_objet_au_point(f, *pt, &objet);
    const bool items = est_items(b);
    // A common item needs an object under the drop, while a structure may also land on an empty
    // place.
    if (items && !touche) return;
    casier_grilles* g = grilles_globales(b);
    // One message for the whole drop, unlike deposer, which sends one per component; the hook gets
    // the palette's block and finds the rows from there.
    intptr_t m[10] = {2, intptr_t(b), items ? 1 : 0, glisse, pt->x, pt->y, touche, touche ? intptr_t(&objet) : 0,
                      intptr_t(casier::masque(g, 0)), intptr_t(casier::masque(g, 1))};
    appli_hook(m, f);
}
