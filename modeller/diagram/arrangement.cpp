/*
** modeller/diagram/arrangement.cpp  --  star and tile arrangement of a diagram's boxes
**
** The boxes (table boxes and choice symbols) become the nodes of the layout
** engine's graph and the lines between them its edges; the engine places
** them as radial trees and reports each one back here, where the box is
** moved (star: its centre to the engine's point; tile: packed row by row
** into the diagram's pages) and connectors that would lie on top of one
** another get a bend.  Typical load: tens to a few hundred boxes after a
** reverse engineering; every move is one undo step.
**
** A box must become a node once even when several lines reach it: while
** the graph is collected its colour holds its node number, in a
** transaction that is rolled back, so the marker never persists.
**
** Interface (arrangement.h):  arrangement_exec, arrangement_collecter,
**     arrangement_noeud_ajouter, lignes_recalculer, grille_init, grille_placer,
**     grille_liberer, point_decale_calculer, pages_calculer, etoile_placer,
**     tuile_placer, connecteurs_router
** Calls:  disposition.h, graphics/graphique.h (points, message 20), the
**     repository API, platform/base (dialogs, rectangles, memory)
*/
#include "modeller/diagram/arrangement.h"
#include "modeller/diagram/diagram_int.h"
#include "modeller/diagram/graphics/graphique.h"
#include "modeller/shell/erreurs.h"

#include "platform/base/erreur.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/gui/fen.h"
#include "platform/base/gui/port.h"
#include "platform/base/mm.h"
#include "repository/api/ii_membres.h"
#include "repository/store/db.h"
#include "repository/store/db_corps.h"
#include "repository/store/db_trans.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>

namespace {

constexpr int32_t CELLULE = 1000;
constexpr uint32_t TAG_GRILLE = tag4("ZPGD");
constexpr int32_t DLG_ARRANGEMENT = 21190;
/* A bend is looked for this many times at most before it is simply fitted to the sheet. */
constexpr int NB_ESSAIS_COUDE = 64;

int32_t borne(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

const meta_attr* ag(const char* nom) { return dg::attr("rep_graphique", nom); }

rect surf_lire(bd_base* base, const ii* g)
{
    rect r{};
    dg::lire_rect(base, g, ag("surf"), &r);
    return r;
}

/* Where the node numbers are kept while the graph is collected: in the
** boxes' colours, inside a transaction of the collection's own that is
** rolled back; in memory when the caller's transaction is already open,
** since rolling back would then undo the caller's work too. */
struct marques {
    bool en_memoire = false;
    std::unordered_map<db_objet, int32_t> numeros;
};
marques* g_marques = nullptr;

/* The node number a box's colour holds, -1 when it holds none.  The
** colour is read as the 32-bit number written (red and green components),
** so that a diagram of more than 65535 boxes keeps its numbers apart. */
int32_t marqueur_lire(bd_base* base, const ii* g)
{
    if (g_marques && g_marques->en_memoire) {
        auto i = g_marques->numeros.find(g->objet);
        return i == g_marques->numeros.end() ? -1 : i->second;
    }
    uint32_t n = 0;
    return dg::lire_entier(base, g, ag("couleur"), &n) ? int32_t(n & 0x7FFFFFFF) : -1;
}

void marqueur_ecrire(bd_base* base, const ii* g, int32_t numero)
{
    if (g_marques && g_marques->en_memoire) {
        g_marques->numeros[g->objet] = numero;
        return;
    }
    const meta_attr* a = ag("couleur");
    bd_valeur v{};
    v.type = a->pmtype;
    const uint32_t n = uint32_t(numero);
    uint8_t octets[4] = {uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24)};
    std::memcpy(bd_val(&v), octets, std::min<size_t>(sizeof octets, v.type->longueur));
    bdut_modifier(base, g, a, &v);
}

bool selectionne(bd_base* base, const ii* g) { return dg::lire_bool(base, g, ag("est_select"), false); }
bool cache(bd_base* base, const ii* g) { return dg::lire_bool(base, g, ag("est_cache"), false); }

/* The graphic occurrence of a box (a table box or a choice symbol). */
bool repres_de(bd_base* base, const ii* boite, ii* g)
{
    for (const char* c : {"rg_table", "rg_choix"})
        if (dg::a_niveau(base, boite, c)) return dg::lire_lien(base, boite, dg::attr(c, "le_rep_graphique"), g);
    return false;
}

/* The graphic occurrences of a diagram, in its collection's order. */
std::vector<ii> repres_lister(bd_base* base, const ii* diagramme)
{
    std::vector<ii> v = ii_membres(base, diagramme, dg::ad("les_rep_graphique"));
    std::erase_if(v, [](const ii& x) { return ii_est_nul(&x) != 0; });
    return v;
}

/* The name the arrangement's step is to carry: the one a command gave the
** transaction open or waiting ("" when none).  The collection's rollback
** would otherwise take it away. */
std::string nom_courant(bd_base* base)
{
    if (base->trans_etat != BD_ETAT_AUCUNE && base->trans_etat != BD_ETAT_ECHEC) {
        db_contexte* c = base->bd;
        db_objet t = c->trans_courante;
        if (!t) return {};
        if (db_objet top = db_brut<db_corps_trans>(c, t)->htrans_top) t = top;
        db_objet nom = db_brut<db_corps_trans>(c, t)->hname;
        return nom ? db_hstring_texte(c, nom) : "";
    }
    return base->nom_attente ? db_hstring_texte(base->racine, base->nom_attente) : "";
}

/* One end of a line: the box it reaches, when it has one. */
struct bout {
    ii g{};
    rect surf{};
    int32_t marqueur = -1;
    bool select = false;
};

bool bout_lire(bd_base* base, const ii* ligne, const meta_attr* lien, bout* b)
{
    ii boite{};
    if (!dg::lire_lien(base, ligne, lien, &boite)) return false;
    if (!repres_de(base, &boite, &b->g)) return false;
    b->surf = surf_lire(base, &b->g);
    b->marqueur = marqueur_lire(base, &b->g);
    b->select = selectionne(base, &b->g);
    return true;
}

/* The collection proper, inside the transaction that is rolled back. */
void collecter(fen_repres* f, int tous, arrangement_collecte* c)
{
    bd_base* base = f->base;
    const std::vector<ii> repres = repres_lister(base, &f->diagramme);
    const meta_attr* couleur = ag("couleur");
    if (!g_marques->en_memoire)
        for (const ii& g : repres) dg::ecrire_nul(base, &g, couleur);
    for (const ii& g : repres) {
        if (cache(base, &g)) continue;
        if (!tous && !selectionne(base, &g)) continue;
        ii objet{};
        if (!dg::lire_lien(base, &g, ag("le_role"), &objet)) continue;
        if (dg::a_niveau(base, &objet, "rg_table") || dg::a_niveau(base, &objet, "rg_choix")) {
            int32_t m = marqueur_lire(base, &g);
            arrangement_noeud_ajouter(c, base, &g, surf_lire(base, &g), &m);
            continue;
        }
        const bool connecteur = dg::a_niveau(base, &objet, "rg_connecteur");
        const bool choix = !connecteur && dg::a_niveau(base, &objet, "rg_lign_choix");
        if (!connecteur && !choix) continue;
        bout a, b;
        const char* comp = connecteur ? "rg_connecteur" : "rg_lign_choix";
        if (!bout_lire(base, &objet, dg::attr(comp, connecteur ? "le_choix_b1" : "le_rg_table"), &a) ||
            !bout_lire(base, &objet, dg::attr(comp, connecteur ? "le_choix_b2" : "le_rg_choix"), &b))
            continue;
        if (!tous && !(a.select && b.select)) continue;
        arrangement_noeud_ajouter(c, base, &a.g, a.surf, &a.marqueur);
        /* Both ends may be one box: its marker is now set. */
        if (dg::meme(a.g, b.g)) b.marqueur = a.marqueur;
        arrangement_noeud_ajouter(c, base, &b.g, b.surf, &b.marqueur);
        /* A choice line always joins two boxes; a connector may loop on one. */
        if (choix || a.marqueur != b.marqueur) c->arcs.emplace_back(a.marqueur, b.marqueur);
    }
}

void rect_joindre(rect* englobant, const rect& r)
{
    rect u{};
    rect_union(&u, englobant, &r);
    *englobant = u;
}

/* The box's new rectangle, kept on the sheet, written and counted in the bounding rectangle. */
void boite_poser(arrangement_contexte* c, const ii* g, rect r)
{
    rect_fit(&r, &c->dessin_max);
    dg::ecrire_rect(c->fen->base, g, ag("surf"), r);
    rect_joindre(&c->englobant, r);
}

int progression_proc(fenetre, fen_evt*) { return 0; }

/* The progress dialog, closed on both paths. */
class progression {
public:
    progression()
    {
        contexte_module* ctx = dg::ctx();
        fenetre haut = fen_get_top(ctx, FEN_DOCUMENT);
        if (!haut) haut = fen_get_top(ctx, FEN_BUREAU);
        dlg_creer2(ctx, &dlg_, haut, nullptr, DLG_ARRANGEMENT, DLG_NON_MODAL, &progression_proc, 0, nullptr);
        fen_boucle_sec(ctx);
    }
    ~progression()
    {
        if (dlg_ && fen_existe(dlg_)) dlg_terminer(dlg_);
    }
    progression(const progression&) = delete;
    progression& operator=(const progression&) = delete;
private:
    fenetre dlg_ = 0;
};

class graphe_garde {
public:
    graphe_garde() : g_(graphe_creer(dg::ctx())) {}
    ~graphe_garde() { graphe_liberer(dg::ctx(), g_); }
    graphe_disposition* get() const { return g_; }
    graphe_garde(const graphe_garde&) = delete;
    graphe_garde& operator=(const graphe_garde&) = delete;
private:
    graphe_disposition* g_;
};

/* ---- the grid ---- */

bool cellule_libre(const grille_arrangement& g, int32_t colonne, int32_t rang)
{
    const int64_t n = int64_t(rang) * g.colonnes + colonne;
    /* The scan also visits the last column and row, which the bitmap does not hold: clear. */
    if (n < 0 || n >= int64_t(g.colonnes) * g.rangs) return true;
    return (g.bits[n / 8] & (1u << (n % 8))) == 0;
}

void cellule_marquer(grille_arrangement& g, int32_t colonne, int32_t rang)
{
    const int64_t n = int64_t(rang) * g.colonnes + colonne;
    g.bits[n / 8] = uint8_t(g.bits[n / 8] | (1u << (n % 8)));
}

/* Columns or rows of an extent: one per started cell, less the margin one,
** and at least two so that a box always finds a run of one. */
int32_t cellules(int64_t etendue) { return borne(std::max<int64_t>(2, (etendue + CELLULE - 1) / CELLULE - 1)); }

/* Columns and rows for the area, the bitmap grown when needed and cleared, the scan back at (1, 1). */
void grille_dimensionner(grille_arrangement& g)
{
    contexte_module* ctx = dg::ctx();
    g.colonnes = cellules(g.largeur);
    g.rangs = cellules(g.hauteur);
    const int64_t octets = (int64_t(g.colonnes) * g.rangs + 7) / 8;
    if (!g.bitmap) {
        g.bitmap = mm_alloc(ctx, TAG_GRILLE, size_t(octets), 1);
    } else if (octets > int64_t(g.taille)) {
        mm_unlock(ctx, g.bitmap);
        mm_resize(ctx, g.bitmap, size_t(octets));
    } else {
        mm_unlock(ctx, g.bitmap);
    }
    if (octets > int64_t(g.taille)) g.taille = uint32_t(octets);
    g.bits = static_cast<uint8_t*>(mm_lock(ctx, g.bitmap));
    std::memset(g.bits, 0, g.taille);
    g.colonne = 1;
    g.rang = 1;
}

/* The next strip of pages: below while the pages down are fewer than the
** pages across, else to the right.  A strip starts past every box placed
** so far (a box larger than a page runs past its own strip), and the
** largest sheet bounds it: once full, the last strip is filled again and
** boxes may then overlap, as the sheet holds no more. */
void grille_agrandir(arrangement_contexte* c)
{
    grille_arrangement& g = c->grille;
    const int64_t pw = std::max(1, c->page.x), ph = std::max(1, c->page.y);
    const int64_t max_x = std::max<int64_t>(1, int64_t(c->dessin_max.x2) / pw);
    const int64_t max_y = std::max<int64_t>(1, -int64_t(c->dessin_max.y1) / ph);
    const int64_t occupe_x = (std::max<int64_t>(0, c->englobant.x2) + pw - 1) / pw;
    const int64_t occupe_y = (std::max<int64_t>(0, -int64_t(c->englobant.y1)) + ph - 1) / ph;
    int64_t pages_x = std::max<int64_t>(g.pages_x, 1), pages_y = std::max<int64_t>(g.pages_y, 1);
    g.agrandie = 1;
    const bool bas = pages_y < pages_x ? pages_y < max_y : !(pages_x < max_x) && pages_y < max_y;
    const bool droite = !bas && pages_x < max_x;
    if (bas) {
        pages_y = std::min(max_y - 1, std::max(pages_y, occupe_y));
        g.origine_x = 0;
        g.origine_y = borne(pages_y * ph);
        g.largeur = borne(pw * pages_x);
        g.hauteur = borne(ph);
        g.pages_y = borne(pages_y + 1);
    } else if (droite) {
        pages_x = std::min(max_x - 1, std::max(pages_x, occupe_x));
        g.origine_x = borne(pw * pages_x);
        g.origine_y = 0;
        g.largeur = borne(pw);
        g.hauteur = borne(ph * pages_y);
        g.pages_x = borne(pages_x + 1);
    }
    grille_dimensionner(g);
}

}  // namespace

/* ---- collection ---- */

void arrangement_noeud_ajouter(arrangement_collecte* c, bd_base* base, const ii* representation, const rect& surf,
                               int32_t* marqueur)
{
    if (*marqueur >= 0) return;
    const int32_t numero = int32_t(c->noeuds.size());
    c->noeuds.push_back(*representation);
    c->tailles.push_back(taille_noeud{borne(int64_t(surf.x2) - surf.x1), borne(int64_t(surf.y2) - surf.y1)});
    marqueur_ecrire(base, representation, numero);
    *marqueur = numero;
}

void arrangement_collecter(fen_repres* f, int tous, arrangement_collecte* sortie)
{
    bd_base* base = f->base;
    *sortie = arrangement_collecte{};
    marques m;
    m.en_memoire = base->trans_etat >= BD_ETAT_NOMMEE;
    g_marques = &m;
    struct oublier {
        ~oublier() { g_marques = nullptr; }
    } o;
    if (m.en_memoire) {
        collecter(f, tous, sortie);
        return;
    }
    bd_log_debut_nommer(base, nullptr);
    try {
        collecter(f, tous, sortie);
    } catch (...) {
        bd_log_rollback(base);
        throw;
    }
    bd_log_rollback(base);
}

void lignes_recalculer(fen_repres* f, int tous)
{
    bd_base* base = f->base;
    for (const ii& g : repres_lister(base, &f->diagramme)) {
        if (cache(base, &g) || (!tous && !selectionne(base, &g))) continue;
        ii objet{};
        if (!dg::lire_lien(base, &g, ag("le_role"), &objet)) continue;
        if (!dg::a_niveau(base, &objet, "rg_connecteur") && !dg::a_niveau(base, &objet, "rg_lign_choix")) continue;
        msg_ajuster m{MSG_REDRESSER, &g, f};
        graphique_message(base, &g, reinterpret_cast<intptr_t*>(&m));
    }
}

/* ---- the grid ---- */

void grille_init(arrangement_contexte* c)
{
    grille_arrangement& g = c->grille;
    const int32_t pages_x = g.pages_x, pages_y = g.pages_y;
    grille_liberer(c);
    g.pages_x = pages_x;
    g.pages_y = pages_y;
    g.origine_x = 0;
    g.origine_y = 0;
    /* No wider than the largest sheet: a box larger than the sheet must not make the bitmap huge. */
    g.largeur = std::clamp(c->englobant.x2, 0, std::max(0, c->dessin_max.x2));
    g.hauteur = borne(std::clamp<int64_t>(-int64_t(c->englobant.y1), 0, std::max<int64_t>(0, -int64_t(c->dessin_max.y1))));
    g.agrandie = 0;
    grille_dimensionner(g);
}

void grille_liberer(arrangement_contexte* c)
{
    grille_arrangement& g = c->grille;
    if (g.bitmap) {
        mm_unlock(dg::ctx(), g.bitmap);
        mm_decr_refc(dg::ctx(), g.bitmap);
    }
    g = grille_arrangement{};
}

void grille_placer(arrangement_contexte* c, taille_noeud taille, point* place)
{
    grille_arrangement& g = c->grille;
    assert(g.bits);
    /* A box takes its cells and one more as a gap; a box wider or higher than the grid takes all but one. */
    auto besoin = [](int64_t etendue, int32_t nb) {
        return int32_t(std::min<int64_t>(nb - 1, (std::max<int64_t>(0, etendue) + CELLULE - 1) / CELLULE + 1));
    };
    int32_t n = besoin(taille.largeur, g.colonnes), m = besoin(taille.hauteur, g.rangs);
    int32_t compteur = 0;
    for (;;) {
        if (g.colonne > g.colonnes) {
            compteur = 0;
            g.colonne = 1;
            ++g.rang;
        }
        if (g.rang > g.rangs) {
            grille_agrandir(c);
            n = besoin(taille.largeur, g.colonnes);
            m = besoin(taille.hauteur, g.rangs);
            compteur = 0;
        }
        compteur = cellule_libre(g, g.colonne, g.rang) ? compteur + 1 : 0;
        ++g.colonne;
        if (compteur >= n) {
            /* The box must also end inside the area, or it would run into the
            ** next strip; only a box larger than the area is taken at the
            ** first row or column, where it cannot do better. */
            const int32_t debut = g.colonne - n;
            const bool tient_x = debut == 1 || int64_t(debut) * CELLULE + taille.largeur <= g.largeur;
            const bool tient_y = g.rang == 1 || int64_t(g.rang) * CELLULE + taille.hauteur <= g.hauteur;
            if (tient_x && tient_y) break;
            compteur = 0;
            if (!tient_y) {
                g.rang = g.rangs + 1;
                continue;
            }
            g.colonne = g.colonnes + 1;
        }
    }
    const int32_t debut = g.colonne - n;
    place->x = borne(int64_t(debut) * CELLULE + g.origine_x);
    place->y = borne(int64_t(g.rang) * CELLULE + g.origine_y);
    for (int32_t r = g.rang; r < g.rang + m && r < g.rangs; ++r)
        for (int32_t k = debut; k < debut + n && k < g.colonnes; ++k) cellule_marquer(g, k, r);
    g.colonne = debut + n;
}

/* ---- geometry ---- */

point point_decale_calculer(int32_t k, const point& p, const point& q)
{
    const int64_t dx = int64_t(q.x) - p.x, dy = int64_t(q.y) - p.y;
    const int64_t mx = int64_t(p.x) + dx / 2, my = int64_t(p.y) + dy / 2;
    if (std::llabs(dx) < 100) return point{borne(mx + k), borne(my - dx / 2)};
    if (std::llabs(dy) < 100) return point{borne(mx + dy / 2), borne(my - k)};
    const double s = double(dy) / double(dx);
    double u = std::trunc(std::sqrt(double(k) * double(k) / (s * s + 1)));
    if (k < 0) u = -u;
    const double v = std::trunc(u * s);
    return point{borne(mx + int64_t(std::clamp(v, -4e18, 4e18))), borne(my - int64_t(u))};
}

point pages_calculer(const rect& r, const point& page)
{
    const int64_t pw = std::max(1, page.x), ph = std::max(1, page.y);
    const int64_t across = (pw + int64_t(r.x2) - r.x1 - 1) / pw, down = (ph + int64_t(r.y2) - r.y1 - 1) / ph;
    return point{borne(std::max<int64_t>(1, across)), borne(std::max<int64_t>(1, down))};
}

/* ---- the engine's callbacks ---- */

void etoile_placer(void* donnees, const ii* representation, const point_disposition* pt)
{
    auto* c = static_cast<arrangement_contexte*>(donnees);
    const ii g = dg::ii_de(representation->objet);
    const rect s = surf_lire(c->fen->base, &g);
    const int64_t w = int64_t(s.x2) - s.x1, h = int64_t(s.y2) - s.y1;
    const int64_t x1 = int64_t(pt->x) - w / 2, y1 = h / -2 - int64_t(pt->y);
    boite_poser(c, &g, rect{borne(x1), borne(y1), borne(x1 + w), borne(y1 + h)});
}

void tuile_placer(void* donnees, const ii* representation, const point_disposition*)
{
    auto* c = static_cast<arrangement_contexte*>(donnees);
    const ii g = dg::ii_de(representation->objet);
    const rect s = surf_lire(c->fen->base, &g);
    const int64_t w = int64_t(s.x2) - s.x1, h = int64_t(s.y2) - s.y1;
    point p{};
    grille_placer(c, taille_noeud{borne(w), borne(h)}, &p);
    c->ordre.push_back(representation->objet);
    boite_poser(c, &g, rect{p.x, borne(-int64_t(p.y) - h), borne(p.x + w), borne(-int64_t(p.y))});
}

namespace {

/* The connector lines of `objet_a` whose other end (through `autre`) is the box shown by `b`. */
void connecteurs_vers(bd_base* base, const ii& objet_a, const char* collection, const char* autre, const ii& b,
                      std::vector<ii>* sortie)
{
    const char* comp = dg::a_niveau(base, &objet_a, "rg_table") ? "rg_table" : "rg_choix";
    ii l{};
    ii_enum e;
    ii_enum_debut(base, &e, 0, &objet_a, dg::attr(comp, collection), &l);
    while (ii_enum_suivant(&e)) {
        if (ii_est_nul(&l)) continue;
        ii fin{}, g{};
        if (dg::lire_lien(base, &l, dg::attr("rg_connecteur", autre), &fin) && repres_de(base, &fin, &g) &&
            dg::meme(g, b))
            sortie->push_back(l);
    }
    ii_enum_fin(&e);
}

/* Replaces the line's inner points by the bend: the line then runs end, bend, end. */
void coude_poser(bd_base* base, const ii& ligne, const point& coude, rect* englobant)
{
    const meta_attr* a = dg::attr("rg_connecteur", "les_points");
    int32_t nb = 0;
    hmem h = points_lire(base, &ligne, a, &nb);
    if (!h) return;
    contexte_module* ctx = dg::ctx();
    const auto* p = static_cast<const point*>(mm_ptr(ctx, h));
    const point pts[3] = {p[0], coude, p[nb - 1]};
    mm_decr_refc(ctx, h);
    /* The written value takes the new block's reference. */
    points_ecrire(base, &ligne, a, points_creer(pts, 3));
    rect_joindre(englobant, points_rect(pts, 3));
}

}  // namespace

void connecteurs_router(void* donnees, int le_long, const ii* a, const point_disposition* pa, const ii* b,
                        const point_disposition* pb)
{
    auto* c = static_cast<arrangement_contexte*>(donnees);
    bd_base* base = c->fen->base;
    const ii ga = dg::ii_de(a->objet), gb = dg::ii_de(b->objet);
    ii objet_a{};
    if (!dg::lire_lien(base, &ga, ag("le_role"), &objet_a)) return;
    if (!dg::a_niveau(base, &objet_a, "rg_table") && !dg::a_niveau(base, &objet_a, "rg_choix")) return;
    std::vector<ii> lignes;
    connecteurs_vers(base, objet_a, "les_rg_connecteur_b1", "le_choix_b2", gb, &lignes);
    connecteurs_vers(base, objet_a, "les_rg_connecteur_b2", "le_choix_b1", gb, &lignes);
    const point p{pa->x, pa->y}, q{pb->x, pb->y};
    const int64_t pas = le_long ? 2000 : 1000;
    int64_t compteur = 1;
    bool signe = true;
    for (size_t i = 0; i < lignes.size(); ++i) {
        if (i == 0 && !le_long) continue;
        point coude{};
        for (int essai = 0; essai < NB_ESSAIS_COUDE; ++essai) {
            ++compteur;
            signe = !signe;
            const int64_t k = (compteur / 2) * pas;
            coude = point_decale_calculer(borne(signe ? k : -k), p, q);
            if (coude.x >= c->graphe->marge_x && coude.y >= c->graphe->marge_y) break;
        }
        coude.y = borne(-int64_t(coude.y));
        pt_fit(&coude, &c->dessin_max);
        coude_poser(base, lignes[i], coude, &c->englobant);
    }
}

/* ---- the run ---- */

namespace {

void disposer(fen_repres* f, int32_t tuile, const arrangement_collecte& collecte, arrangement_contexte* c)
{
    contexte_module* ctx = dg::ctx();
    bd_base* base = f->base;
    graphe_disposition* g = c->graphe;
    for (size_t i = 0; i < collecte.noeuds.size(); ++i) graphe_noeud_ajouter(ctx, g, &collecte.noeuds[i], collecte.tailles[i]);
    for (const auto& [x, y] : collecte.arcs) {
        int32_t arc = 0;
        graphe_arc_ajouter(ctx, g, &arc, x, y);
    }
    c->fen = f;
    c->englobant = f->dessin;
    const point max = feuille_max(f->page);
    c->dessin_max = rect{0, -max.y, max.x, 0};
    c->page = f->page;
    if (tuile) {
        c->grille.pages_x = std::max(1, f->nb_pages.x);
        c->grille.pages_y = std::max(1, f->nb_pages.y);
        grille_init(c);
        graphe_disposer(ctx, g, &tuile_placer, nullptr, c);
        /* Boxes tiled into page strips are packed again into the whole grown area. */
        if (c->grille.agrandie) {
            const point pages = pages_calculer(c->englobant, c->page);
            c->grille.pages_x = pages.x;
            c->grille.pages_y = pages.y;
            grille_init(c);
            const std::vector<uint32_t> ordre = std::move(c->ordre);
            c->ordre.clear();
            for (uint32_t objet : ordre) {
                ii id = dg::ii_de(objet);
                tuile_placer(c, &id, nullptr);
            }
        }
        grille_liberer(c);
    } else {
        graphe_disposer(ctx, g, &etoile_placer, &connecteurs_router, c);
    }
    /* A box larger than the sheet stays larger: the page count still stops at the sheet. */
    point pages = pages_calculer(c->englobant, c->page);
    const point pages_max = pages_calculer(c->dessin_max, c->page);
    pages = point{std::min(pages.x, pages_max.x), std::min(pages.y, pages_max.y)};
    dg::ecrire_point(base, &f->diagramme, dg::ad("nb_page"), pages);
}

}  // namespace

void arrangement_exec(fen_repres* f, int32_t tuile, int tous)
{
    contexte_module* ctx = dg::ctx();
    bd_base* base = f->base;
    int32_t code = 0;
    std::string arg_a, arg_b;
    {
        progression dlg;
        const std::string nom = nom_courant(base);
        arrangement_contexte c{};
        try {
            erreur_cadre cadre(ctx);
            graphe_garde graphe;
            c.graphe = graphe.get();
            arrangement_collecte collecte;
            arrangement_collecter(f, tous, &collecte);
            bd_log_debut_nommer(base, nom.empty() ? nullptr : nom.c_str());
            lignes_recalculer(f, tous);
            disposer(f, tuile, collecte, &c);
            bd_log_fin2(base, 0);
        } catch (const erreur_qor& e) {
            grille_liberer(&c);
            if (base->trans_etat != BD_ETAT_AUCUNE) bd_log_rollback(base);
            code = e.code;
            arg_a = e.a;
            arg_b = e.b;
        }
    }
    /* The graph is freed and the dialog closed before the error is shown. */
    if (code == 0 || process_db_error(code, nullptr)) return;
    raise_erreur_avec_msg(ctx, code, arg_a.empty() ? nullptr : arg_a.c_str(), arg_b.empty() ? nullptr : arg_b.c_str());
}
