/*
** modeller/diagram/palettes/outils_genre.cpp  --  the tool table and the current tool of each mouse button
**
** A tool's kind says what it does whatever palette shows it (the Pointer of
** QOR Tools and of the work-mode palettes select alike); a tool without a
** row is "specific" and the diagram's dispatcher runs it by its id.  A tool
** can only become current while its palette is open: the palettes mirror
** the buttons' tools with their marks, and a closed palette has none.
**
** Interface (palettes.h):  outil_genre, outils_du_genre, outil_genre_montre, fen_outil_lire,
**   outil_poser, fen_outil_changer, fen_outil_set, outil_curseur_appliquer,
**   outil_curseur_generique, outil_reglage_champ, fen_outils_remettre;  outils_reposer (palettes_int.h)
*/
#include "modeller/diagram/palettes/palettes_int.h"

#include "platform/base/gui/attente.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/gui/fen.h"

namespace {

struct outil_ligne {
    uint16_t genre, palette, id;
};

/* Kinds 0-11 of palettes 0 and 1, 13 and 14 of the colours, Stamp, then the work-mode palettes. */
const outil_ligne TABLE[] = {
    {0, 0, 2011},   {1, 0, 2010},  {2, 0, 2021},  {3, 0, 2000},   {4, 0, 2001},   {5, 1, 9010},   {6, 1, 9015},
    {7, 1, 9014},   {8, 1, 9016},  {9, 1, 9011},  {10, 1, 9012},  {11, 1, 9013},  {13, 2, 9002},  {14, 2, 9003},
    {12, 0, 2009},  {0, 9, 2406},  {1, 9, 2405},  {2, 9, 2411},   {3, 9, 2400},   {4, 9, 2401},   {12, 9, 2404},
    {0, 10, 2208},  {1, 10, 2207}, {2, 10, 2215}, {3, 10, 2200},  {4, 10, 2201},  {12, 10, 2206}, {15, 0, 0},
};

outil_bouton& slot(fen_repres* f, int bouton)
{
    return bouton == 2 ? f->outil_b2 : bouton == 3 ? f->outil_prec : f->outil_b1;
}

fenetre fen_de(uint32_t palette) { return palette_fenetre(palette); }

}  // namespace

uint32_t outil_genre(uint32_t palette, int32_t id)
{
    for (const outil_ligne& l : TABLE) {
        if (l.genre >= OUTIL_SPECIFIQUE) break;
        if (l.palette == palette && l.id == id) return l.genre;
    }
    return OUTIL_SPECIFIQUE;
}

uint32_t outils_du_genre(uint32_t genre, outil_bouton* sortie, uint32_t taille)
{
    uint32_t n = 0;
    for (const outil_ligne& l : TABLE) {
        if (l.genre >= OUTIL_SPECIFIQUE) break;
        if (l.genre != genre) continue;
        if (sortie && n < taille) sortie[n] = outil_bouton{outil_valeur(l.palette, l.genre), l.id};
        ++n;
    }
    return n;
}

outil_bouton outil_genre_montre(uint32_t genre)
{
    for (const outil_ligne& l : TABLE) {
        if (l.genre >= OUTIL_SPECIFIQUE) break;
        fenetre w = fen_de(l.palette);
        if (l.genre == genre && w && fen_est_montre(w)) return outil_bouton{outil_valeur(l.palette, l.genre), l.id};
    }
    return outil_bouton{0, 0};
}

outil_bouton fen_outil_lire(const fen_repres* f, int bouton)
{
    return bouton == 2 ? f->outil_b2 : bouton == 3 ? f->outil_prec : f->outil_b1;
}

void outil_poser(fen_repres* f, int bouton, uint32_t palette, int32_t id)
{
    const uint32_t valeur = outil_valeur(palette, id ? outil_genre(palette, id) : 0);
    palette_description* p = palette < NB_PALETTES ? &palettes_table()[palette] : nullptr;
    fenetre w = fen_de(palette);
    if (bouton == 1 && id != f->outil_b2.id) {
        f->outil_prec = f->outil_b1;
        f->outil_palette = p;
    }
    if (!w || !p || !id) return;
    slot(f, bouton) = outil_bouton{valeur, uint16_t(id)};
    if (p->item_outils) dlg_set_curseur(w, p->item_outils, bouton, id);
}

void fen_outil_changer(fen_repres* f, int bouton, uint32_t palette, int32_t id)
{
    const outil_bouton ancien = slot(f, bouton);
    const uint32_t ancienne = outil_palette(ancien);
    if (ancien.id && ancienne != palette && ancienne < NB_PALETTES) {
        palette_description& p = palettes_table()[ancienne];
        if (fenetre w = fen_de(ancienne); w && p.item_outils) dlg_set_curseur(w, p.item_outils, bouton, 0);
    }
    outil_poser(f, bouton, palette, id);
}

void fen_outil_set(fen_repres* f, int bouton, uint32_t palette, int32_t id)
{
    fenetre w = fen_de(palette);
    if (w && fen_est_montre(w)) {
        fen_outil_changer(f, bouton, palette, id);
        return;
    }
    const outil_bouton autre = outil_genre_montre(outil_genre(palette, id));
    if (!autre.id) {
        /* No shown palette has a tool of that kind: the button has none. */
        fen_outil_changer(f, bouton, palette, 0);
        slot(f, bouton) = outil_bouton{0, 0};
        return;
    }
    fen_outil_changer(f, bouton, outil_palette(autre), autre.id);
}

void pal::outils_reposer(fen_repres* f, int premier, int second)
{
    for (int bouton : {premier, second}) {
        const outil_bouton o = fen_outil_lire(f, bouton);
        if (o.id) fen_outil_set(f, bouton, outil_palette(o), o.id);
    }
}

/* A change of work mode shows and hides palettes: each button's tool goes
** where a shown palette offers it. */
void fen_outils_remettre(fen_repres* f) { pal::outils_reposer(f, 2, 1); }

int outil_curseur_generique(uint32_t palette, int32_t id, curseur_h donne, curseur_h* sortie)
{
    if (donne == 0 || donne == 1) return int(donne);
    const uint32_t genre = outil_genre(palette, id);
    static curseur_h texte = 0, croix = 0;
    if (genre == 5) {
        if (!texte) curseur_load(dg::ctx(), &texte, 9010);
        *sortie = texte;
    } else if (genre >= 6 && genre <= 11) {
        if (!croix) curseur_load(dg::ctx(), &croix, 9011);
        *sortie = croix;
    } else {
        *sortie = donne;
    }
    return 1;
}

outil_bouton outil_curseur_appliquer(fen_repres* f, int bouton)
{
    outil_bouton o = fen_outil_lire(f, bouton);
    const uint32_t palette = outil_palette(o);
    fenetre w = fen_de(palette);
    curseur_h curseur = 0;
    palette_description* p = palette < NB_PALETTES ? &palettes_table()[palette] : nullptr;
    if (w && p && p->item_outils && dlg_get_curseur(w, p->item_outils, bouton == 2 ? 2 : 1)) {
        o.id = uint16_t(dlg_get_curseur(w, p->item_outils, bouton == 2 ? 2 : 1));
        curseur_load(dg::ctx(), &curseur, o.id);
    } else {
        o = outil_bouton{outil_valeur(0, 0), 2011};
        curseur_get(dg::ctx(), &curseur);
    }
    outil_curseur_generique(outil_palette(o), o.id, curseur ? curseur : 2, &curseur);
    if (bouton != 1) fen_outil_changer(f, 1, outil_palette(o), o.id);
    if (curseur > 1) curseur_set(dg::ctx(), curseur);
    return o;
}

uint32_t* outil_reglage_champ(fen_repres* f, outil_reglage r)
{
    switch (r) {
    case outil_reglage::cle: return &f->outils.cle_genre;
    case outil_reglage::connecteur: return &f->outils.connecteur_ligne;
    case outil_reglage::relation_db: return &f->outils.relation_ligne_db;
    case outil_reglage::relation_sv: return &f->outils.relation_ligne_sv;
    case outil_reglage::tri: return &f->outils.tri_ordre;
    }
    return nullptr;
}
