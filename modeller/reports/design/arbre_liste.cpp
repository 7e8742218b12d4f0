/*
** modeller/reports/design/arbre_liste.cpp  --  a list drawn as a tree: geometry, lines, hit test
**
** Every row is drawn alone, so the lines of a row must meet those of its
** neighbours without knowing how they were drawn: a row draws the vertical
** line of each ancestor level whose later sibling is still to come, and its
** own connector down to its first child.  The walks forward are linear in
** the rows that follow; lists are a few dozen rows.
**
** Interface (arbre_liste.h):  arbre_liste_creer, arbre_liste_liberer, arbre_liste_vecteur_changer,
**                             arbre_liste_dessiner, arbre_liste_bouton_touche,
**                             arbre_liste_niveau_suivant, arbre_liste_frere_suivant, arbre_liste_decalage
** Calls:  platform/base/gui (pictures, port drawing)
*/
#include "modeller/reports/design/arbre_liste.h"

#include "modeller/shell/shell.h"

#include <algorithm>

namespace {

enum : int32_t { BMP_MOINS = 9100, BMP_PLUS = 9101, BMP_ALTERNATIVE = 9102 };
/* The gap between the picture's column and the row's text. */
constexpr int32_t MARGE_TEXTE = 54;

pixmap_h charger(int32_t id)
{
    pixmap_h p = 0;
    pixmap_load(qor_ctx(), &p, nullptr, id);
    return p;
}

bool decrire(arbre_liste* a, uint32_t position, arbre_item* item)
{
    *item = arbre_item{};
    return a->decrire && a->decrire(a->fen, a->vecteur, a->valeur, position, item) != 0;
}

int32_t largeur_moins(const arbre_liste* a) { return a->taille_moins.x; }

/* The expander's rectangle: at the row's first vertical edge, as large as its picture. */
rect expandeur(const arbre_liste* a, const arbre_evt* e, const arbre_item& item)
{
    const int32_t x0 = e->r.x1 + (a->pas - largeur_moins(a)) * int32_t(item.niveau);
    const point t = item.replie ? a->taille_plus : a->taille_moins;
    const int32_t y0 = e->r.y1, y1 = e->r.y1 + (e->r.y2 >= e->r.y1 ? t.y : -t.y);
    return rect{x0, std::min(y0, y1), x0 + t.x, std::max(y0, y1)};
}

void ligne(port_h p, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    move_abs(p, x1, y1);
    line_abs(p, x2, y2);
}

}  // namespace

arbre_liste* arbre_liste_creer(fenetre f, const void* vecteur, intptr_t valeur, arbre_item_fn fn, port_h)
{
    auto* a = new arbre_liste;
    a->fen = f;
    a->vecteur = vecteur;
    a->valeur = valeur;
    a->decrire = fn;
    a->moins = charger(BMP_MOINS);
    a->plus = charger(BMP_PLUS);
    a->alternative = charger(BMP_ALTERNATIVE);
    if (a->moins) pixmap_get_taille(a->moins, &a->taille_moins);
    if (a->plus) pixmap_get_taille(a->plus, &a->taille_plus);
    a->pas = 2 * a->taille_moins.x + 100;
    return a;
}

void arbre_liste_liberer(arbre_liste* a)
{
    if (!a) return;
    for (pixmap_h p : {a->moins, a->plus, a->alternative})
        if (p) pixmap_detruire(p);
    delete a;
}

void arbre_liste_vecteur_changer(arbre_liste* a, const void* vecteur, intptr_t valeur)
{
    a->vecteur = vecteur;
    a->valeur = valeur;
}

int arbre_liste_niveau_suivant(arbre_liste* a, uint32_t position, uint32_t* niveau)
{
    arbre_item item;
    if (!decrire(a, position + 1, &item)) return 0;
    *niveau = item.niveau;
    return 1;
}

int arbre_liste_frere_suivant(arbre_liste* a, uint32_t depuis, uint32_t niveau)
{
    arbre_item item;
    for (uint32_t i = depuis; decrire(a, i, &item); ++i) {
        if (item.niveau < niveau) return 0;
        if (item.niveau == niveau) return 1;
    }
    return 0;
}

int32_t arbre_liste_decalage(const arbre_liste* a, uint32_t niveau)
{
    return (a->pas - largeur_moins(a)) * int32_t(niveau) + a->pas + MARGE_TEXTE;
}

int32_t arbre_liste_dessiner(arbre_liste* a, const arbre_evt* e, int avec_image)
{
    arbre_item item;
    if (!decrire(a, e->position, &item)) return 0;
    const port_h p = e->port;
    const int32_t L = e->r.x1, E = largeur_moins(a), S = a->pas;
    const int32_t n = int32_t(item.niveau);
    const int32_t x0 = L + (S - E) * n, moitie = E / 2;
    const int32_t xc = x0 + moitie, xp = x0 + S - moitie;
    const int32_t Y1 = e->r.y1, Y2 = e->r.y2, Ym = (Y1 + Y2) / 2;
    if (p) {
        point stylo{};
        couleur avant{};
        g_get_point(p, &stylo);
        g_get_fgnd_couleur(p, &avant);
        const couleur gris{128, 128, 128};
        g_set_fgnd_couleur(p, &gris);
        for (int32_t j = 0; j < n; ++j)
            if (arbre_liste_frere_suivant(a, e->position + 1, uint32_t(j)))
                ligne(p, L + (S - E) * j + moitie, Y2, L + (S - E) * j + moitie, Y1);
        uint32_t m = 0;
        const bool suivant = arbre_liste_niveau_suivant(a, e->position, &m) != 0;
        if (n == 0) {
            if (suivant) ligne(p, xc, Ym, xc, Y1);
        } else {
            const bool court = !suivant || (m != item.niveau && !arbre_liste_frere_suivant(a, e->position + 1, item.niveau));
            ligne(p, xc, Y2, xc, court ? Ym : Y1);
        }
        ligne(p, xc, Ym, xp, Ym);
        if (suivant && m > item.niveau) ligne(p, xp, Ym, xp, Y1);
        g_set_fgnd_couleur(p, &avant);
        move_abs(p, stylo.x, stylo.y);
        if (item.a_enfants) {
            const pixmap_h pic = item.replie ? a->plus : a->moins;
            const rect r = expandeur(a, e, item);
            if (pic) pixmap_dessiner(p, pic, &r);
        }
        if (avec_image) {
            const pixmap_h pic = item.alternative ? a->alternative : item.image;
            const int32_t y0 = Y1 + (Y2 >= Y1 ? 0 : -a->taille_plus.y);
            const rect r{x0 + S - E, y0, x0 + S - E + a->taille_plus.x, y0 + a->taille_plus.y};
            if (pic) pixmap_dessiner(p, pic, &r);
        }
    }
    return arbre_liste_decalage(a, item.niveau);
}

int arbre_liste_bouton_touche(arbre_liste* a, const arbre_evt* e)
{
    arbre_item item;
    if (!decrire(a, e->position, &item) || !item.a_enfants) return 0;
    const rect r = expandeur(a, e, item);
    return e->pt.x >= r.x1 && e->pt.x <= r.x2 && e->pt.y >= r.y1 && e->pt.y <= r.y2 ? 1 : 0;
}
