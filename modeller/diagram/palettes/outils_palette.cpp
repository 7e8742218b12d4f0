/*
** modeller/diagram/palettes/outils_palette.cpp  --  the tool palettes: variants, tooltips, clicks
**
** A tool with variants (the key kinds, the connectors' line kinds, the sort
** orders) shows its chosen variant's picture and writes the variant's value
** into the target window's settings, where the tool reads it when it runs.
** A click on a palette tool goes to the diagram window: the zoom tools act
** at once, the others become the current tool of the button that chose them.
** When a palette closes, each button whose tool it held takes the same kind
** of tool from another shown palette, so that closing Drawing Tools never
** leaves a button with a tool nobody can see.
**
** Interface (palettes.h):  palette_outils_proc, palette_outils_fen_proc,
**   palette_principale_fen_proc, outil_clic, outil_immediat, palette_outils_fk_maj,
**   palette_zoom_outils_maj,
**   palette_outils_variantes_appliquer, outil_variante_choisie, schema_curseurs_init,
**   outil_icone
*/
#include "modeller/diagram/palettes/palettes_int.h"
#include "modeller/diagram/selection.h"
#include "modeller/integration/schemas/schema_copie.h"
#include "modeller/integration/schemas/schemas.h"

#include "modeller/shell/erreurs.h"
#include "modeller/shell/voisins.h"

#include "platform/base/erreur.h"
#include "platform/base/gui/attente.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/gui/fen.h"
#include "platform/base/gui/menu.h"
#include "platform/base/gui/port.h"
#include "platform/base/mm.h"
#include "platform/base/str_fmt.h"
#include "platform/base/sys_temps.h"

#include <algorithm>
#include <map>
#include <utility>

namespace {

curseur_h g_curseurs_outils[6], g_curseur_2140, g_curseurs_tri[2];

fen_repres* record_de(fenetre w)
{
    return w && fen_existe(w) ? fen_repres_de_handle(hmem(fen_get_data(w, 0))) : nullptr;
}

outil_variantes* variante_de(palette_description* p, int32_t outil)
{
    for (uint32_t i = 0; i < p->nb_variantes; ++i)
        if (p->variantes[i].outil == outil) return &p->variantes[i];
    return nullptr;
}

/* Shows the chosen variant on its tool and writes its value into the target's settings. */
void variante_appliquer(palette_bloc* b, outil_variantes* v)
{
    palette_description* p = b->description;
    if (b->fenetre && p->item_outils)
        dlg_set_curseur_icon(b->fenetre, p->item_outils, v->outil, outil_icone(v->curseur_premier + v->choisie));
    if (fen_repres* f = record_de(b->cible)) {
        if (uint32_t* champ = outil_reglage_champ(f, v->position))
            *champ = uint32_t(v->choix ? v->choix(v->choisie) : v->choisie);
    }
}

void variante_choisir(palette_bloc* b, outil_variantes* v, int32_t indice)
{
    if (indice < 0 || indice >= v->nb || indice == v->choisie) return;
    v->choisie = indice;
    variante_appliquer(b, v);
}

void variantes_charger(palette_bloc* b)
{
    palette_description* p = b->description;
    for (uint32_t i = 0; i < p->nb_variantes; ++i) {
        outil_variantes& v = p->variantes[i];
        const int32_t n = std::min<int32_t>(v.nb, 8);
        for (int32_t k = 0; k < n; ++k) curseur_load(dg::ctx(), &v.curseurs[k], v.curseur_premier + k);
        if (v.choisie >= n) v.choisie = 0;
        variante_appliquer(b, &v);
        v.menu_construit = 0;
    }
}

void icones_poser(palette_bloc* b)
{
    palette_description* p = b->description;
    if (!p->item_outils || !b->fenetre) return;
    fenetre w = b->fenetre;
    /* Every tool of the control gets its picture; a variant tool is set again by its row. */
    if (!dlg_item_existe(w, p->item_outils)) return;
    for (int32_t id = 2000; id < 2500; ++id)
        if (pixmap_h x = outil_icone(id)) dlg_set_curseur_icon(w, p->item_outils, id, x);
    for (int32_t id = 9002; id <= 9016; ++id)
        if (pixmap_h x = outil_icone(id)) dlg_set_curseur_icon(w, p->item_outils, id, x);
}

/* Marks a window's tools in a palette that has just opened. */
void outils_remarquer(palette_bloc* b)
{
    fenetre top = fen_get_top(dg::ctx(), FEN_DOCUMENT);
    fen_repres* f = record_de(b->cible ? b->cible : top);
    if (!f) return;
    const uint32_t index = uint32_t(b->description - palettes_table());
    for (int bouton : {1, 2}) {
        const outil_bouton o = fen_outil_lire(f, bouton);
        if (o.id && outil_palette(o) == index) outil_poser(f, bouton, index, o.id);
    }
}

/* Closing hands each button's tool to the same kind in another shown palette. */
void outils_transmettre(fen_repres* f, uint32_t index)
{
    for (int bouton : {2, 1}) {
        const outil_bouton o = fen_outil_lire(f, bouton);
        if (!o.id || outil_palette(o) != index) continue;
        const outil_bouton autre = outil_genre_montre(outil_genre_de(o));
        if (autre.id) {
            fen_outil_changer(f, bouton, outil_palette(autre), autre.id);
        } else {
            (bouton == 2 ? f->outil_b2 : f->outil_b1) = outil_bouton{0, 0};
        }
    }
}

int popup_variante(palette_bloc* b, fen_evt* e)
{
    palette_description* p = b->description;
    if (!p->item_outils) return 0;
    point pt{int32_t(e->w[1]), int32_t(e->w[2])};
    const int32_t outil = dlg_get_no_curseur(b->fenetre, p->item_outils, &pt);
    if (!outil) return 0;
    if (!dlg_is_enable_curseur(b->fenetre, p->item_outils, outil)) return 1;
    outil_variantes* v = variante_de(p, outil);
    if (!v) return 0;
    if (!v->menu_construit) {
        menu_creer_avec_texte(dg::ctx(), &v->menu, "", 0);
        for (int32_t i = 0; i < v->nb; ++i) menu_ajouter(v->menu, -1, v->menu_base + i + 1, 0, 0, "", 0);
        v->menu_construit = 1;
    }
    for (int32_t i = 0; i < v->nb; ++i) menu_marquer(v->menu, v->menu_base + i + 1, i == v->choisie ? 1 : 0);
    if (fen_repres* f = record_de(b->cible)) fen_outil_changer(f, 1, uint32_t(p - palettes_table()), outil);
    const int32_t choix = fen_menu_contexte(b->fenetre, -1, &pt, 0, v->menu, 0);
    if (choix > v->menu_base && choix <= v->menu_base + v->nb) variante_choisir(b, v, choix - v->menu_base - 1);
    return 1;
}

std::string format_cle(palette_bloc* b, fen_evt* e)
{
    palette_description* p = b->description;
    const int32_t item = int32_t(e->w[1]);
    if (item == p->item_outils && p->item_outils) {
        int32_t outil = int32_t(e->w[2]);
        if (outil_variantes* v = variante_de(p, outil)) outil = v->curseur_premier + v->choisie;
        return "C" + std::to_string(outil);
    }
    if (b->fenetre && dlg_item_existe(b->fenetre, item) && dlg_get_item_type(b->fenetre, item) == CTL_CASIER)
        return "I" + std::to_string(item) + "." + std::to_string(e->w[2]);
    return "I" + std::to_string(item);
}

}  // namespace

int palette_outils_proc(palette_bloc* b, fen_evt* e)
{
    palette_description* p = b->description;
    switch (e->w[0]) {
    case EV_CREER: {
        const int r = palette_proc_defaut(b, e);
        if (p->item_outils) {
            icones_poser(b);
            outils_remarquer(b);
            palette_zoom_outils_maj(record_de(b->cible ? b->cible : fen_get_top(dg::ctx(), FEN_DOCUMENT)));
        }
        variantes_charger(b);
        return r;
    }
    case EV_FERMER: {
        fen_repres* f = record_de(b->cible ? b->cible : fen_get_top(dg::ctx(), FEN_DOCUMENT));
        const uint32_t index = uint32_t(p - palettes_table());
        const int r = palette_proc_defaut(b, e);
        if (f) outils_transmettre(f, index);
        return r;
    }
    case EV_DETRUIRE:
        for (uint32_t i = 0; i < p->nb_variantes; ++i) {
            outil_variantes& v = p->variantes[i];
            if (v.menu_construit && v.menu) menu_detruire(v.menu);
            v.menu = 0;
            v.menu_construit = 0;
        }
        return palette_proc_defaut(b, e);
    case EV_POPUP_COMMANDE: {
        if (!b->cible) return 1;
        const int32_t id = int32_t(e->w[2] ? e->w[2] : e->w[1]);
        for (uint32_t i = 0; i < p->nb_variantes; ++i) {
            outil_variantes& v = p->variantes[i];
            if (id > v.menu_base && id <= v.menu_base + v.nb) variante_choisir(b, &v, id - v.menu_base - 1);
        }
        return 1;
    }
    case EV_OUTIL:
        if (e->w[3] == 2) {
            if (outil_variantes* v = variante_de(p, int32_t(e->w[4]))) {
                variante_choisir(b, v, e->w[2] == 0 ? (v->choisie + 1) % v->nb : 0);
                if (e->w[2] != 0) return 1;
            }
        }
        return palette_proc_defaut(b, e);
    case EV_POPUP_DEMANDE:
        return popup_variante(b, e);
    case EV_INFOBULLE: {
        const std::string cle = format_cle(b, e);
        char* tampon = reinterpret_cast<char*>(e->w[3]);
        const size_t taille = size_t(e->w[4]);
        if (!tampon || !taille || !p->liste_bulles) return 0;
        return bulle_texte(tampon, taille, cle.c_str(), p->liste_bulles);
    }
    default:
        return palette_proc_defaut(b, e);
    }
}

namespace {

int proc_outils(fenetre w, fen_evt* e) { return palette_bloc_appeler(w, e, palette_outils_proc); }

}  // namespace

int palette_outils_fen_proc(fenetre w, fen_evt* e)
{
    try {
        erreur_cadre cadre(dg::ctx());
        return proc_outils(w, e);
    } catch (const erreur_qor& x) {
        erreur_afficher(x.code, x.a.c_str(), x.b.c_str());
        return 1;
    }
}

int palette_principale_fen_proc(fenetre w, fen_evt* e)
{
    const int r = proc_outils(w, e);
    if (e->w[0] == 15) {
        palette_bloc* b = palette_bloc_de(w);
        if (fen_repres* f = b ? record_de(b->cible) : nullptr) palette_outils_fk_maj(f);
    }
    return r;
}

/* ---- the diagram window's side --------------------------------------------------------- */

int outil_immediat(fen_repres* f, const fen_evt* e)
{
    const int32_t outil = int32_t(e->w[4]);
    const intptr_t clic = e->w[3];
    switch (outil) {
    case 2007:
    case 2018: {
        if (clic != 2) return 0;
        occ_booleen_inverser(f->base, &f->diagramme, dg::ad("s_no_dir_mon"));
        return dg::lire_bool(f->base, &f->diagramme, dg::ad("s_no_dir_mon"), false) ? 0 : 1;
    }
    case 2012:
    case 2209:
    case 2407:
        /* A double-click on Select Neighboring Elements selects by the
        ** super-schema (with the extending key) or by sub-schemas. */
        if (!(clic & 2)) return 0;
        if (clic & 1) selection_super_schema(f);
        else selection_sous_schemas(f);
        return 1;
    case 2019:
    case 2213:
        /* Move Up to Parent Schema: the click's word carries the selection (1) and hides this window (2). */
        schema_parent_ouvrir(f, uint32_t(clic));
        return 1;
    case 2020:
        schema_sous_ouvrir(f, uint32_t(clic), 1);
        return 1;
    /* The superview tools are commands on the window's schema: they act when chosen. */
    case 2409:
        superview_montrer_dlg(f);
        return 1;
    case 2410:
        superview_creer_cmd(f->base, &f->repres);
        return 1;
    case 2214:
        superview_dupliquer_cmd(f->base, &f->repres);
        return 1;
    default:
        return 0;
    }
}

int outil_clic(fen_repres* f, const fen_evt* e)
{
    fenetre source = fenetre(e->w[8]);
    palette_description* t = palettes_table();
    uint32_t index = NB_PALETTES;
    if (f->outil_palette) {
        const auto* p = static_cast<const palette_description*>(f->outil_palette);
        if (p->fenetre == source) index = uint32_t(p - t);
    }
    for (uint32_t i = 0; index == NB_PALETTES && i < NB_PALETTES; ++i)
        if (t[i].fenetre && t[i].fenetre == source) index = i;
    if (index == NB_PALETTES) return 0;
    data_base_switch(f->base);
    const int32_t outil = int32_t(e->w[4]);
    const bool droit = e->w[2] != 0, double_clic = e->w[3] == 2;
    const uint32_t genre = outil_genre(index, outil);
    if (genre == 1 || genre == 2) {
        fen_evt c;
        c.w[0] = EV_COMMANDE;
        c.w[1] = genre == 1 ? (droit ? CMD_ZOOM_AJUSTER : CMD_ZOOM_REDUIRE) : (droit ? CMD_ZOOM_NORMAL : CMD_ZOOM_AGRANDIR);
        if (double_clic) f->pleine_echelle = 1;
        if (f->fenetre) fm_send(f->fenetre, &c);
        return 1;
    }
    if ((genre == 4 || genre == 5 || genre == 12) && double_clic) {
        /* The Options dialog on the drawing page. */
        fen_evt c;
        c.w[0] = EV_COMMANDE;
        c.w[1] = commandes_diagramme()[22];
        if (f->fenetre) fm_send(f->fenetre, &c);
        return 1;
    }
    fen_outil_changer(f, droit ? 2 : 1, index, outil);
    return 1;
}

void palette_outils_fk_maj(fen_repres* f)
{
    fenetre w = palette_fenetre(PAL_OUTILS);
    if (!w) return;
    const int actif = dg::lire_bool(f->base, &f->diagramme, dg::ad("s_no_dir_mon"), false) ? 1 : 0;
    if (outil_palette(f->outil_b2) == PAL_OUTILS && (f->outil_b2.id == 2007 || f->outil_b2.id == 2018) && !actif) {
        fen_outil_changer(f, 1, PAL_OUTILS, 2011);
        fen_outil_changer(f, 2, PAL_OUTILS, 2011);
    }
    dlg_enable_curseur(w, 1, 2007, actif);
    dlg_enable_curseur(w, 1, 2018, actif);
}

void palette_zoom_outils_maj(fen_repres* f)
{
    if (!f) return;
    /* Every open palette, hidden ones too: a palette the work mode shows
    ** again must not offer a zoom step the window cannot take. */
    const std::pair<uint32_t, bool> genres[] = {{1, f->zoom_ajuste == 0}, {2, f->zoom_normal == 0}};
    for (auto [genre, actif] : genres) {
        outil_bouton outils[NB_PALETTES];
        const uint32_t n = std::min<uint32_t>(outils_du_genre(genre, outils, NB_PALETTES), NB_PALETTES);
        for (uint32_t i = 0; i < n; ++i) {
            const uint32_t index = outil_palette(outils[i]);
            const palette_description& p = palettes_table()[index];
            const fenetre w = palette_fenetre(index);
            if (w && fen_existe(w) && p.item_outils) dlg_enable_curseur(w, p.item_outils, outils[i].id, actif ? 1 : 0);
        }
    }
}

void palette_outils_variantes_appliquer(fen_repres* f, palette_description* p)
{
    for (uint32_t i = 0; i < p->nb_variantes; ++i) {
        outil_variantes& v = p->variantes[i];
        if (uint32_t* champ = outil_reglage_champ(f, v.position)) *champ = uint32_t(v.choix ? v.choix(v.choisie) : v.choisie);
        if (p->fenetre && fen_existe(p->fenetre) && p->item_outils)
            dlg_set_curseur_icon(p->fenetre, p->item_outils, v.outil, outil_icone(v.curseur_premier + v.choisie));
    }
}

int32_t outil_variante_choisie(int32_t outil)
{
    palette_description* t = palettes_table();
    for (uint32_t i = 0; i < NB_PALETTES; ++i)
        if (outil_variantes* v = variante_de(&t[i], outil)) return v->choisie;
    return -1;
}

void schema_curseurs_init()
{
    palette_description* t = palettes_table();
    t[PAL_CATEGORIES].champ = palette_champ::schema;
    t[PAL_SYMBOLES].champ = palette_champ::schema;
    t[PAL_TABLES].champ = palette_champ::diagramme;
    t[PAL_SUPER_TABLES].champ = palette_champ::diagramme;
    contexte_module* c = dg::ctx();
    for (int32_t i = 0; i < 6; ++i)
        if (!g_curseurs_outils[i]) curseur_load(c, &g_curseurs_outils[i], 2100 + i);
    if (!g_curseur_2140) curseur_load(c, &g_curseur_2140, 2140);
    for (int32_t i = 0; i < 2; ++i)
        if (!g_curseurs_tri[i]) curseur_load(c, &g_curseurs_tri[i], 2330 + i);
}

pixmap_h outil_icone(int32_t id)
{
    static std::map<int32_t, pixmap_h> icones;
    auto it = icones.find(id);
    if (it != icones.end()) {
        /* A picture of an earlier run of the window library is gone with it. */
        point taille{};
        if (it->second) pixmap_get_taille(it->second, &taille);
        if (!it->second || taille.x > 0) return it->second;
    }
    pixmap_h x = 0;
    try {
        erreur_cadre cadre(dg::ctx());
        if (pixmap_load(dg::ctx(), &x, nullptr, id) != 0) x = 0;
    } catch (const erreur_qor&) {
        x = 0;   /* a tool without a picture shows its cell empty */
    }
    icones[id] = x;
    return x;
}
