/*
** modeller/options/options_feuille.cpp  --  the Sheet page's values: positions, grid, unit, preferences
**
** Lengths are typed in the representation's unit and kept in drawing
** units; a grid is never finer than 0.5 cm (a finer one costs a paint per
** line for nothing the eye can use) nor coarser than 60 cm.  The grid's
** preferences are texts in the unit of preference 32, so that a user who
** reads them sees the numbers typed.  One block a sheet.
**
** Interface (options.h):  no_page_pos_mot, no_page_pos_indice, grille_saisir, grille_valider,
**     options_feuille_bloc_creer, options_feuille_appliquer, options_feuille_sauver,
**     options_feuille_charger
*/
#include "modeller/options/options.h"
#include "modeller/options/options_int.h"

#include "modeller/diagram/diagram_int.h"
#include "modeller/diagram/graphics/graphique.h"
#include "modeller/shell/prefs.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr uint32_t MOTS_POSITION[7] = {0, 0x201, 0x101, 0x401, 0x202, 0x102, 0x402};

/* These attributes are 16-bit: a word is read and written at the type's own length. */
uint32_t mot_de(const bd_valeur& v) { return opt::mot(v); }

void mot_poser(bd_valeur* v, uint32_t x) { opt::poser(v, nullptr, x); }

point grille_de(const bd_valeur& v)
{
    point p{};
    if (!(v.flags & BD_VAL_NUL)) std::memcpy(&p, bd_val(&v), sizeof p);
    return p;
}

void grille_poser(bd_valeur* v, int32_t x, int32_t y)
{
    v->flags &= ~uint32_t(BD_VAL_NUL);
    const point p{x, y};
    std::memcpy(bd_val(v), &p, sizeof p);
}

int32_t unite_de(uint32_t u) { return u == UNITE_POUCE ? UNITE_POUCE : UNITE_CM; }

void lire(fen_repres* f, const ii* occ, const meta_attr* a, bd_valeur* v)
{
    *v = bd_valeur{};
    bdut_consulter(f->base, occ, a, v);
    if (!v->type) v->type = a->pmtype;
}

/* A length in the unit as the preference keeps it: the shortest text that reads back the same. */
void longueur_ecrire(uint32_t numero, int32_t unites, int32_t unite)
{
    double d = 0;
    unite_depuis_dessin(&d, unites, unite);
    char t[64];
    std::snprintf(t, sizeof t, "%.15g", d);
    prefs_ecrire(PREF_TEXTE, numero, t, 1);
}

/* A length preference read in the unit; false when it was never saved or is not a number. */
bool longueur_lire(uint32_t numero, int32_t unite, int32_t* unites)
{
    char t[64] = {};
    if (prefs_lire(PREF_TEXTE, numero, t, sizeof t) != PREFS_OK) return false;
    char* fin = nullptr;
    const double d = std::strtod(t, &fin);
    if (fin == t || !std::isfinite(d) || d < 0) return false;
    bool plafonne = false;
    *unites = grille_saisir(d, unite, &plafonne);
    return true;
}

}  // namespace

uint32_t no_page_pos_mot(int32_t indice) { return indice >= 0 && indice < 7 ? MOTS_POSITION[indice] : 0; }

int32_t no_page_pos_indice(uint32_t mot)
{
    if (mot == 0) return 0;
    if (mot & 0x1) return (mot & 0x200) ? 1 : (mot & 0x100) ? 2 : 3;
    return (mot & 0x200) ? 4 : (mot & 0x100) ? 5 : 6;
}

int32_t grille_saisir(double valeur, int32_t unite, bool* plafonne)
{
    int32_t u = 0;
    if (std::isfinite(valeur) && valeur > 0) unite_vers_dessin(&u, std::min(valeur, 1e6), unite_de(uint32_t(unite)));
    *plafonne = u > GRILLE_MAX;
    return std::min(u, int32_t(GRILLE_MAX));
}

bool grille_valider(int32_t x, int32_t y, point* grille)
{
    if (x <= 0 || y <= 0) return false;
    *grille = point{std::max(x, int32_t(GRILLE_MIN)), std::max(y, int32_t(GRILLE_MIN))};
    return true;
}

void options_feuille_bloc_creer(fen_repres* f, options_feuille_bloc* b)
{
    b->repres = f;
    lire(f, &f->diagramme, dg::ad("grille"), &b->grille);
    lire(f, &f->diagramme, dg::ad("grille_montre"), &b->grille_montre);
    lire(f, &f->diagramme, dg::ad("grille_active"), &b->grille_active);
    lire(f, &f->diagramme, dg::ad("page_montre"), &b->page_montre);
    lire(f, &f->diagramme, dg::ad("no_page_pos"), &b->no_page_pos);
    uint32_t u = UNITE_CM;
    dg::lire_entier(f->base, &f->repres, dg::attr("repres_velq", "unite_mesure"), &u);
    b->unite = uint32_t(unite_de(u));
}

void options_feuille_appliquer(fen_repres* f, const options_feuille_bloc* b)
{
    bd_base* base = f->base;
    const struct {
        const char* nom;
        const bd_valeur* v;
    } champs[] = {{"grille", &b->grille},
                  {"grille_montre", &b->grille_montre},
                  {"grille_active", &b->grille_active},
                  {"page_montre", &b->page_montre},
                  {"no_page_pos", &b->no_page_pos}};
    for (const auto& c : champs) {
        const meta_attr* a = dg::ad(c.nom);
        bd_valeur v = *c.v;
        v.type = a->pmtype;
        bdut_modifier(base, &f->diagramme, a, &v);
    }
    dg::ecrire_entier(base, &f->repres, dg::attr("repres_velq", "unite_mesure"), b->unite);
}

void options_feuille_sauver(const options_feuille_bloc* b)
{
    const int32_t vrai = 1, faux = 0;
    auto booleen = [&](uint32_t numero, const bd_valeur& v) { prefs_ecrire(PREF_BOOL, numero, mot_de(v) ? &vrai : &faux, 1); };
    booleen(PREF_PAGES_MONTRE, b->page_montre);
    const uint32_t mot = mot_de(b->no_page_pos);
    prefs_ecrire(PREF_UINT, PREF_NO_PAGE_POS, &mot, 1);
    prefs_ecrire(PREF_UDINT, PREF_UNITE, &b->unite, 1);
    const point g = grille_de(b->grille);
    longueur_ecrire(PREF_GRILLE_TEXTE_X, g.x, unite_de(b->unite));
    longueur_ecrire(PREF_GRILLE_TEXTE_Y, g.y, unite_de(b->unite));
    booleen(PREF_GRILLE_ACTIVE, b->grille_active);
    booleen(PREF_GRILLE_MONTRE, b->grille_montre);
}

void options_feuille_charger(options_feuille_bloc* b)
{
    int32_t booleen = 0;
    if (prefs_lire(PREF_BOOL, PREF_PAGES_MONTRE, &booleen, sizeof booleen) == PREFS_OK) mot_poser(&b->page_montre, booleen ? 1 : 0);
    uint32_t mot = 0;
    if (prefs_lire(PREF_UINT, PREF_NO_PAGE_POS, &mot, sizeof mot) == PREFS_OK)
        mot_poser(&b->no_page_pos, no_page_pos_mot(no_page_pos_indice(mot)));
    uint32_t unite = 0;
    if (prefs_lire(PREF_UDINT, PREF_UNITE, &unite, sizeof unite) == PREFS_OK) b->unite = uint32_t(unite_de(unite));
    const point g = grille_de(b->grille);
    int32_t x = g.x, y = g.y;
    longueur_lire(PREF_GRILLE_TEXTE_X, unite_de(b->unite), &x);
    longueur_lire(PREF_GRILLE_TEXTE_Y, unite_de(b->unite), &y);
    point valide{};
    if (grille_valider(x, y, &valide) && !(valide == g)) grille_poser(&b->grille, valide.x, valide.y);
    if (prefs_lire(PREF_BOOL, PREF_GRILLE_MONTRE, &booleen, sizeof booleen) == PREFS_OK) mot_poser(&b->grille_montre, booleen ? 1 : 0);
    if (prefs_lire(PREF_BOOL, PREF_GRILLE_ACTIVE, &booleen, sizeof booleen) == PREFS_OK) mot_poser(&b->grille_active, booleen ? 1 : 0);
}
