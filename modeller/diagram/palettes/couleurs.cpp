/*
** modeller/diagram/palettes/couleurs.cpp  --  the Colors palette, Coloring and Color Pickup
**
** Three colours (frame, background, text), each with an "on" flag: a frame
** or background that is off is not drawn.  The palette is made hidden with
** the others at start and only hidden when closed, so its colours last the
** whole run.  A component of 0x8000 is stored 0x7FFF: the stored form
** keeps 0x8000 for "no colour".
**
** Interface (palettes.h):  couleurs_proc, couleurs_lire, couleurs_appliquer, coloriage_outil,
**                          pipette_outil, couleurs_fenetre
*/
#include "modeller/diagram/palettes/palettes_int.h"
#include "modeller/diagram/graphics/graphique.h"

#include "platform/base/erreur.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/gui/fen.h"
#include "platform/base/gui/port.h"
#include "platform/base/mm.h"
#include "platform/base/sys_temps.h"

#include <cstring>

namespace {

// These numbers are compared with the item number in w[1] of draw and click events, and `cible`
// holds one of them, so a change here must match the dialog's items.
enum : int32_t { I_GRILLE = 1, I_CADRE = 2, I_FOND = 3, I_TEXTE = 4, I_APERCU = 5, I_OUTILS = 6, I_TRANSPARENCE = 7 };

/* The palette's state in the 96 extra bytes of its block. */
struct couleurs_etat {
    // `cible` is the item whose colour the next grid click sets. It starts as I_CADRE, and clicks
    // can only move it among I_CADRE, I_FOND and I_TEXTE.
    int32_t apercu, cible, grille, cadre_item, fond_item, texte_item, transparence;
    couleur cadre, fond, texte;
    int32_t cadre_on, fond_on, texte_on;
    char apercu_texte[20];
};
static_assert(sizeof(couleurs_etat) <= 96, "the colour state fits the palette's extra bytes");

const couleur NOIR{0, 0, 0}, BLANC{255, 255, 255};
/* The sixteen colours of the grid, as the environment offers them. */
couleur g_table[16] = {
    {0, 0, 0},     {128, 0, 0},   {0, 128, 0},   {128, 128, 0},   {0, 0, 128},   {128, 0, 128},
    {0, 128, 128}, {192, 192, 192}, {128, 128, 128}, {255, 0, 0}, {0, 255, 0},   {255, 255, 0},
    {0, 0, 255},   {255, 0, 255}, {0, 255, 255}, {255, 255, 255},
};
::fenetre g_fenetre = 0;

couleurs_etat* etat(palette_bloc* b) { return static_cast<couleurs_etat*>(b->extra()); }

// Null until the palette window has been created and again once it is destroyed. Callers must
// cope: couleurs_lire falls back to the defaults, pipette_outil does nothing.
couleurs_etat* etat_fenetre()
{
    palette_bloc* b = g_fenetre ? palette_bloc_de(g_fenetre) : nullptr;
    return b ? etat(b) : nullptr;
}

// Leaves `cible` and the preview text alone, so pipette_outil can reset the colours without losing
// the item the user is working on.
void defauts(couleurs_etat* s)
{
    s->cadre = NOIR;
    s->texte = NOIR;
    s->fond = BLANC;
    s->cadre_on = s->fond_on = s->texte_on = 1;
}

// The grid is left out because its cells depend on g_table, not on the state; couleur_cellule_set
// invalidates it.
void redessiner()
{
    if (!g_fenetre) return;
    for (int32_t i : {I_CADRE, I_FOND, I_TEXTE, I_APERCU}) dlg_inval_item(g_fenetre, i);
}

// Leaves the port's colours changed; item_dessiner calls it between g_push and g_pop.
void marque_aucune(port_h p, const rect& r)
{
    g_set_bgnd_couleur(p, &BLANC);
    rect_fill(p, &r);
    g_set_fgnd_couleur(p, &NOIR);
    gerer_string2(p, "*", 1, &r, 0);
}

// The event carries the item in w[1], the port in w[2] and the item's rectangle in w[3] to w[6].
void item_dessiner(couleurs_etat* s, const fen_evt* e)
{
    const int32_t item = int32_t(e->w[1]);
    port_h p = port_h(e->w[2]);
    rect r{int32_t(e->w[3]), int32_t(e->w[4]), int32_t(e->w[5]), int32_t(e->w[6])};
    g_push(p);
    rect dedans = r;
    // The colour sample stays inside this smaller rectangle, so the black outline drawn on `r`
    // remains visible around it, even for a white sample.
    rect_inset(&dedans, 135, 135);
    switch (item) {
    case I_CADRE:
        g_set_fgnd_couleur(p, &NOIR);
        rect_frame(p, &r);
        if (s->cadre_on) {
            g_set_pen_size(p, 81);
            g_set_fgnd_couleur(p, &s->cadre);
            rect_frame(p, &dedans);
        } else {
            marque_aucune(p, dedans);
        }
        break;
    case I_FOND:
        g_set_fgnd_couleur(p, &NOIR);
        rect_frame(p, &r);
        if (s->fond_on) {
            g_set_bgnd_couleur(p, &s->fond);
            rect_fill(p, &dedans);
        } else {
            marque_aucune(p, dedans);
        }
        break;
    case I_TEXTE:
        g_set_bgnd_couleur(p, &s->texte);
        rect_fill(p, &dedans);
        g_set_fgnd_couleur(p, &NOIR);
        rect_frame(p, &r);
        break;
    case I_APERCU: {
        // The preview shows an object as it would be drawn: white stands in for a background that
        // is off, and a frame that is off is left out.
        g_set_bgnd_couleur(p, s->fond_on ? &s->fond : &BLANC);
        rect_fill(p, &r);
        if (s->cadre_on) {
            g_set_fgnd_couleur(p, &s->cadre);
            rect_frame(p, &r);
        }
        rect t = r;
        rect_inset(&t, 27, 27);
        g_set_fgnd_couleur(p, &s->texte);
        gerer_string2(p, s->apercu_texte, int(std::strlen(s->apercu_texte)), &t, 0);
        break;
    }
    case I_TRANSPARENCE: {
        rect t = r;
        rect_inset(&t, 27, 27);
        g_set_fgnd_couleur(p, &NOIR);
        gerer_string2(p, "*", 1, &t, 0);
        rect_frame(p, &r);
        break;
    }
    default:
        break;
    }
    // The mark of the current target comes after the switch, or the item's own fill would cover
    // it.
    if (item == s->cible) {
        rect m = r;
        rect_inset(&m, 27, 27);
        // The frame sample may have left the pen at 81; the mark needs it back at 0.
        g_set_pen_size(p, 0);
        g_set_fgnd_couleur(p, &NOIR);
        rect_frame(p, &m);
    }
    g_pop(p);
}

// Cell i shows g_table[i], the same index cellule_choisir receives from a click, so both must keep
// one numbering.
void grille_dessiner_cellules(const fen_evt* e)
{
    port_h p = port_h(e->w[2]);
    g_push(p);
    for (int32_t i = 0; i < 16; ++i) {
        rect r{};
        dlg_get_casier_rect(g_fenetre, I_GRILLE, i, &r);
        g_set_bgnd_couleur(p, &g_table[i]);
        rect_fill(p, &r);
    }
    g_pop(p);
}

// Picking a colour also turns its flag on. With the background as target and off, cell 9 of the
// initial table sets `fond` to {255, 0, 0} and `fond_on` to 1. The text has no flag to set here,
// since no click turns it off.
void cellule_choisir(couleurs_etat* s, int32_t cellule)
{
    if (cellule < 0 || cellule >= 16) return;
    const couleur c = g_table[cellule];
    if (s->cible == I_CADRE) {
        s->cadre = c;
        s->cadre_on = 1;
    } else if (s->cible == I_FOND) {
        s->fond = c;
        s->fond_on = 1;
    } else {
        s->texte = c;
    }
    redessiner();
}

void item_cliquer(couleurs_etat* s, int32_t item)
{
    switch (item) {
    case I_CADRE:
    case I_FOND:
    case I_TEXTE:
        s->cible = item;
        break;
    case I_TRANSPARENCE:
        if (s->cible == I_CADRE) {
            // The colour goes back to its default along with the flag, because couleurs_appliquer
            // writes the colour even when its flag is 0.
            s->cadre = NOIR;
            s->cadre_on = 0;
        } else if (s->cible == I_FOND) {
            s->fond = BLANC;
            s->fond_on = 0;
        } else {
            // The text cannot be made transparent: the target and its colour stay as they were.
            sys_beep();
        }
        break;
    default:
        return;
    }
    redessiner();
}

// Asks for the top window among the documents, so a click in the palette still finds the diagram
// being worked on. Null when no document is open.
fen_repres* fenetre_active()
{
    ::fenetre top = fen_get_top(dg::ctx(), FEN_DOCUMENT);
    return top ? fen_repres_de_handle(hmem(fen_get_data(top, 0))) : nullptr;
}

// The occurrences are gathered in a vector first, so callers modify them after the enumeration has
// ended. The order is that of the link, and the pickup uses the first one.
std::vector<ii> selectionnes(fen_repres* f)
{
    std::vector<ii> v;
    const meta_attr* sel = dg::attr("rep_graphique", "est_select");
    ii g{};
    ii_enum e;
    ii_enum_debut(f->base, &e, 0, &f->diagramme, dg::ad("les_rep_graphique"), &g);
    while (ii_enum_suivant(&e))
        if (dg::lire_bool(f->base, &g, sel, false)) v.push_back(g);
    ii_enum_fin(&e);
    return v;
}

// Each component passes through couleur_composante_stockee and is packed as 16 bits, in the order
// red, green, blue that couleur_lire expects.
void couleur_ecrire(bd_base* base, const ii* o, const char* nom, const couleur& c)
{
    const meta_attr* a = dg::attr("rep_graphique", nom);
    bd_valeur v{};
    v.type = a->pmtype;
    const uint16_t x[3] = {uint16_t(couleur_composante_stockee(int32_t(c.r))), uint16_t(couleur_composante_stockee(int32_t(c.g))),
                           uint16_t(couleur_composante_stockee(int32_t(c.b)))};
    std::memcpy(bd_val(&v), x, sizeof x);
    bdut_modifier(base, o, a, &v);
}

// On a null attribute, returns false and leaves `*c` untouched; pipette_outil relies on this to
// keep the default colour.
bool couleur_lire(bd_base* base, const ii* o, const char* nom, couleur* c)
{
    bd_valeur v{};
    bdut_consulter(base, o, dg::attr("rep_graphique", nom), &v);
    if (v.flags & BD_VAL_NUL) return false;
    uint16_t x[3] = {};
    std::memcpy(x, bd_val(&v), sizeof x);
    *c = couleur{x[0], x[1], x[2]};
    return true;
}

bool est_nul(bd_base* base, const ii* o, const char* nom)
{
    bd_valeur v{};
    bdut_consulter(base, o, dg::attr("rep_graphique", nom), &v);
    return (v.flags & BD_VAL_NUL) != 0;
}

}  // namespace

// Changes only what the grid offers: colours already chosen were copied from the table and stay. A
// cell outside 0 to 15 is ignored, and a palette of 0 updates the table without a redraw.
void couleur_cellule_set(::fenetre palette, int32_t cellule, const couleur& c)
{
    if (cellule < 0 || cellule >= 16) return;
    g_table[cellule] = c;
    if (palette && fen_existe(palette)) dlg_inval_item(palette, I_GRILLE);
}

::fenetre couleurs_fenetre() { return g_fenetre && fen_existe(g_fenetre) ? g_fenetre : 0; }

int couleurs_proc(::fenetre w, fen_evt* e)
{
    if (e->w[0] == EV_CREER) {
        // The common palette procedure handles the creation first; only then is the window's block
        // looked up to receive the colour state.
        const int r = palette_outils_fen_proc(w, e);
        g_fenetre = w;
        if (palette_bloc* b = palette_bloc_de(w)) {
            couleurs_etat* s = etat(b);
            *s = couleurs_etat{I_APERCU, I_CADRE, I_GRILLE, I_CADRE, I_FOND, I_TEXTE, I_TRANSPARENCE, {}, {}, {}, 1, 1, 1, {}};
            defauts(s);
            const std::string apercu = dg::chaine(CHAINE_APERCU);
            // At most 19 bytes are copied into the field just zeroed, so the last byte remains the
            // terminator.
            std::strncpy(s->apercu_texte, apercu.empty() ? "Abc" : apercu.c_str(), sizeof s->apercu_texte - 1);
        }
        fen_montrer(w, 0);
        return r;
    }
    palette_bloc* b = palette_bloc_de(w);
    couleurs_etat* s = b ? etat(b) : nullptr;
    switch (e->w[0]) {
    case EV_FERMER:
        // Hidden, not destroyed: the state lives in the window's block and would go with it.
        fen_montrer(w, 0);
        return 1;
    case EV_DETRUIRE:
        if (g_fenetre == w) g_fenetre = 0;
        return palette_outils_fen_proc(w, e);
    case EV_ITEM_DESSINER:
        if (!s) return 0;
        if (e->w[1] == I_GRILLE) grille_dessiner_cellules(e);
        else item_dessiner(s, e);
        return 1;
    case EV_ITEM:
        if (!s) return 0;
        // For the grid, w[2] is the cell clicked; the other items need only their own number.
        if (e->w[1] == I_GRILLE) cellule_choisir(s, int32_t(e->w[2]));
        else item_cliquer(s, int32_t(e->w[1]));
        return 1;
    case EV_OUTIL:
        // With w[3] at 2, the tool acts at once on the active document's selection, without
        // waiting for a point in the diagram. Other tool events go to the common procedure.
        if (e->w[3] == 2) {
            fen_repres* f = fenetre_active();
            if (!f) return 1;
            if (e->w[4] == 9002) {
                const std::vector<ii> objets = selectionnes(f);
                // couleurs_appliquer opens a transaction per object; this outer one groups the
                // whole selection.
                dg::transaction(f->base, nullptr, [&] {
                    for (const ii& o : objets) couleurs_appliquer(&o, 0);
                });
            } else if (e->w[4] == 9003) {
                const std::vector<ii> objets = selectionnes(f);
                // With nothing selected, the last argument asks for a plain return to the default
                // colours; otherwise the first selected object gives its own.
                if (objets.empty()) pipette_outil(f, nullptr, 0, nullptr, 1);
                else pipette_outil(f, nullptr, 0, &objets.front(), 0);
            }
            return 1;
        }
        return palette_outils_fen_proc(w, e);
    default:
        return palette_outils_fen_proc(w, e);
    }
}

// Reads the palette behind g_fenetre, whatever window is passed. Without one, the answer is black
// frame and text on white, all flags on. A null pointer skips that value.
void couleurs_lire(::fenetre, couleur* cadre, couleur* fond, couleur* texte, int* cadre_on, int* fond_on, int* texte_on)
{
    couleurs_etat d{};
    defauts(&d);
    const couleurs_etat* s = etat_fenetre();
    if (!s) s = &d;
    if (cadre) *cadre = s->cadre;
    if (fond) *fond = s->fond;
    if (texte) *texte = s->texte;
    if (cadre_on) *cadre_on = s->cadre_on;
    if (fond_on) *fond_on = s->fond_on;
    if (texte_on) *texte_on = s->texte_on;
}

// With `garder` set, only attributes still null are written, each judged by itself: an object with
// its own `couleur` but a null `coul_bgd` keeps the first and receives the second. With 0, all six
// are overwritten. The object must belong to the current database.
void couleurs_appliquer(const ii* objet, int garder)
{
    bd_base* base = data_base_courante(dg::ctx());
    couleur cadre{}, fond{}, texte{};
    int cadre_on = 1, fond_on = 1, texte_on = 1;
    couleurs_lire(g_fenetre, &cadre, &fond, &texte, &cadre_on, &fond_on, &texte_on);
    auto libre = [&](const char* nom) { return !garder || est_nul(base, objet, nom); };
    dg::transaction(base, nullptr, [&] {
        if (libre("couleur")) couleur_ecrire(base, objet, "couleur", cadre);
        if (libre("coul_bgd")) couleur_ecrire(base, objet, "coul_bgd", fond);
        if (libre("coul_txt")) couleur_ecrire(base, objet, "coul_txt", texte);
        if (libre("coul_active")) dg::ecrire_entier(base, objet, dg::attr("rep_graphique", "coul_active"), uint32_t(cadre_on));
        if (libre("coul_bgd_acti")) dg::ecrire_entier(base, objet, dg::attr("rep_graphique", "coul_bgd_acti"), uint32_t(fond_on));
        if (libre("coul_txt_acti")) dg::ecrire_entier(base, objet, dg::attr("rep_graphique", "coul_txt_acti"), uint32_t(texte_on));
    });
}

// A click on a selected object colours the whole selection; on an unselected one, that object
// alone, and the selection is left as it is. Returns 0 after a beep when the point hits nothing.
int coloriage_outil(fen_repres* f, const point& pt, int32_t)
{
    ii o{};
    if (!fen_objet_au_point(f, pt, &o)) {
        sys_beep();
        return 0;
    }
    const bool tous = dg::lire_bool(f->base, &o, dg::attr("rep_graphique", "est_select"), false);
    const std::vector<ii> objets = tous ? selectionnes(f) : std::vector<ii>{o};
    dg::transaction(f->base, nullptr, [&] {
        for (const ii& x : objets) couleurs_appliquer(&x, 0);
    });
    return 1;
}

// An explicit `objet` wins over the point. When neither gives an object, or `sans_objet` is set,
// the palette returns to its defaults.
void pipette_outil(fen_repres* f, const point* pt, int32_t, const ii* objet, int sans_objet)
{
    couleurs_etat* s = etat_fenetre();
    if (!s) return;
    ii o{};
    bool trouve = false;
    if (!sans_objet) {
        if (objet) {
            o = *objet;
            trouve = true;
        } else if (pt && f) {
            trouve = fen_objet_au_point(f, *pt, &o) != 0;
        }
    }
    // Must precede the reads: an attribute that is null on the object leaves the default in place
    // instead of the colour picked up before.
    defauts(s);
    if (trouve && f) {
        bd_base* base = f->base;
        couleur_lire(base, &o, "couleur", &s->cadre);
        couleur_lire(base, &o, "coul_bgd", &s->fond);
        couleur_lire(base, &o, "coul_txt", &s->texte);
        s->cadre_on = dg::lire_bool(base, &o, dg::attr("rep_graphique", "coul_active"), true) ? 1 : 0;
        s->fond_on = dg::lire_bool(base, &o, dg::attr("rep_graphique", "coul_bgd_acti"), true) ? 1 : 0;
        s->texte_on = dg::lire_bool(base, &o, dg::attr("rep_graphique", "coul_txt_acti"), true) ? 1 : 0;
    }
    redessiner();
}
