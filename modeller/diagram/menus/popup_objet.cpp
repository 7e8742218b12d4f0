/*
** modeller/diagram/menus/popup_objet.cpp  --  the commands every diagram object's context menu shares
**
** One table maps a menu item to an action type; the type, not the item,
** decides what runs, so the same Hide or Highlight of seven menus is one
** body.  Flags are written only when the object's concept agrees (a
** connector whose table is hidden refuses to show, a label refuses a
** highlight); each command is one logged transaction, so one undo step.
**
** Interface (popup_schema.h):  popup_objet_commande, objet_couleur_editer, objet_drapeau_set,
**     popup_objet_type
** Calls:  modeller/diagram (zoom, selection, page and size dialogs, clipboard, printing),
**         graphics/ (messages, drawing order, free-text font), repository/
*/
#include "modeller/diagram/menus/popup_schema.h"

#include "modeller/diagram/diagram_int.h"
#include "modeller/diagram/graphics/graphique.h"
#include "modeller/diagram/palettes/palettes.h"
#include "modeller/diagram/print/impression.h"

#include "platform/base/gui/dlg.h"
#include "platform/base/gui/fen.h"
#include "platform/base/gui/port.h"
#include "platform/base/sys_temps.h"

#include <cstring>

namespace {

struct commande_objet {
    int32_t id;
    int32_t type;
};

/* Rows end with a type above 24. */
const commande_objet COMMANDES[] = {
    {0x2001, 2}, {0x2002, 1}, {0x2003, 3}, {0x1D03, 17}, {0x1D04, 18}, {0x1D0A, 19}, {0x1D0B, 20}, {0x1D0C, 21},
    {0x1D0D, 22}, {0x1E01, 4}, {0x1E02, 4}, {0x1E03, 4}, {0x1E04, 4}, {0x1E06, 10}, {0x1E09, 5}, {0x1E0A, 6},
    {0x1E08, 8}, {0x1F01, 4}, {0x1F03, 12}, {0x1F0A, 5}, {0x1F0B, 6}, {0x1F09, 8}, {0x2401, 4}, {0x2404, 10},
    {0x2407, 5}, {0x2408, 6}, {0x2406, 8}, {0x2501, 4}, {0x2502, 4}, {0x2504, 8}, {0x2B01, 4}, {0x2B03, 8},
    {0x2601, 13}, {0x2603, 10}, {0x2604, 8}, {0x2701, 13}, {0x2703, 8}, {0x2704, 5}, {0x2705, 6}, {0x2A01, 15},
    {0x2A02, 14}, {0x2801, 13}, {0x2805, 16}, {0x2806, 3}, {0, 99},
};

const meta_attr* ag(const char* nom) { return dg::attr("rep_graphique", nom); }

/* Reads a colour: false when null. */
bool couleur_lire(bd_base* base, const ii* o, const meta_attr* a, couleur* c)
{
    bd_valeur v{};
    bdut_consulter(base, o, a, &v);
    if (v.flags & BD_VAL_NUL) return false;
    uint16_t x[3] = {};
    std::memcpy(x, bd_val(&v), sizeof x);
    *c = couleur{x[0], x[1], x[2]};
    return true;
}

void couleur_ecrire(bd_base* base, const ii* o, const meta_attr* a, const couleur& c)
{
    bd_valeur v{};
    v.type = a->pmtype;
    const uint16_t x[3] = {uint16_t(couleur_composante_stockee(int32_t(c.r))), uint16_t(couleur_composante_stockee(int32_t(c.g))),
                           uint16_t(couleur_composante_stockee(int32_t(c.b)))};
    std::memcpy(bd_val(&v), x, sizeof x);
    bdut_modifier(base, o, a, &v);
}

/* The graphic occurrence the command acts on: the popup's object itself when it is one. */
bool graphique_de(bd_base* base, const ii* objet, ii* g)
{
    if (ii_est_nul(objet) || !bd_pii_existe(base, objet)) return false;
    if (ii_to_pmcomp(base, objet->objet) == dg::comp("rep_graphique")) {
        *g = *objet;
        return true;
    }
    const meta_comp* c = ii_to_pmcomp(base, objet->objet);
    const meta_attr* lien = c && c->nom ? dg::attr_si(c->nom, "le_rep_graphique") : nullptr;
    return lien && dg::lire_lien(base, objet, lien, g);
}

void description_ouvrir(fen_repres* f, const ii* objet, const point& pt, int32_t item)
{
    msg_point m{};
    m.message = MSG_DESCRIPTION;
    m.fenetre = f->fenetre;
    m.pt = pt;
    m.pt_ecran = pt;
    if (port_h p = fen_get_port(f->fenetre)) g_cvt_pt_2global(p, &m.pt_ecran);
    m.fen = f;
    (void)item;
    graphique_message(f->base, objet, reinterpret_cast<intptr_t*>(&m));
}

}  // namespace

int32_t popup_objet_type(int32_t id)
{
    for (const commande_objet* c = COMMANDES; c->type <= 24; ++c)
        if (c->id == id) return c->type;
    return 0;
}

void objet_couleur_editer(fen_repres* f, const ii* objet, const meta_attr* a)
{
    bd_base* base = f->base;
    dg::transaction(base, nullptr, [&] {
        ii g{};
        if (!graphique_de(base, objet, &g)) return;
        if (a == ag("coul_bgd_acti")) {
            occ_booleen_inverser(base, &g, a);
            return;
        }
        couleur c{};
        /* Null is the default foreground: black. */
        if (!couleur_lire(base, &g, a, &c)) c = couleur{0, 0, 0};
        if (!couleur_select(dg::ctx(), f->fenetre, &c)) return;
        couleur_ecrire(base, &g, a, c);
        if (a == ag("coul_bgd")) dg::ecrire_entier(base, &g, ag("coul_bgd_acti"), 1);
    });
}

namespace {

/* Inside the caller's transaction: 1 when the concept agreed and the flag was written. */
int drapeau_ecrire(bd_base* base, const meta_attr* a, uint32_t valeur, int evenement, const ii* objet)
{
    ii g{};
    if (!graphique_de(base, objet, &g)) return 0;
    intptr_t m[8] = {evenement};
    if (!graphique_message(base, &g, m)) return 0;
    dg::ecrire_entier(base, &g, a, valeur);
    return 1;
}

}  // namespace

int objet_drapeau_set(bd_base* base, const meta_attr* a, uint32_t valeur, int evenement, const ii* objet)
{
    int fait = 0;
    dg::transaction(base, nullptr, [&] { fait = drapeau_ecrire(base, a, valeur, evenement, objet); });
    return fait;
}

int popup_objet_commande(fen_repres* f, const fen_evt* e, const point& pt, const ii* objet)
{
    if (!f || e->w[0] != EV_POPUP_COMMANDE) return 0;
    const int32_t id = int32_t(e->w[2]);
    const int32_t type = popup_objet_type(id);
    if (!type) return 0;
    bd_base* base = f->base;
    const bool a_objet = objet && !ii_est_nul(objet) && bd_pii_existe(base, objet);
    switch (type) {
    case 1: case 2: case 3:
        if (a_objet) objet_couleur_editer(f, objet, ag(type == 1 ? "couleur" : type == 2 ? "coul_bgd" : "coul_txt"));
        return 1;
    case 4:
        if (a_objet) description_ouvrir(f, objet, pt, id);
        return 1;
    case 5: case 6:
        if (a_objet) objet_drapeau_set(base, ag("est_evidence"), type == 5 ? 1 : 0, 32, objet);
        return 1;
    case 8:
        if (a_objet)
            dg::transaction(base, nullptr, [&] {
                if (drapeau_ecrire(base, ag("est_cache"), 1, MSG_CACHER, objet))
                    drapeau_ecrire(base, ag("est_select"), 0, MSG_CACHER, objet);
            });
        return 1;
    case 7: symboles_action(f, 31); return 1;
    case 9: symboles_action(f, 11); return 1;
    case 10: symboles_action(f, MSG_AJUSTER); return 1;
    case 11: symboles_action(f, 22); return 1;
    case 12: symboles_action(f, MSG_REDRESSER); return 1;
    case 13: dessin_copier(f, 0); return 1;
    case 14: ordre_arriere(f); return 1;
    case 15: ordre_avant(f); return 1;
    case 16: texte_fonte_choisir(f); return 1;
    case 17: page_chercher_dlg(f); return 1;
    case 18: repres_tout_montrer(f); return 1;
    case 19: taille_dessin_commande(f); return 1;
    case 20: impression_fin(repres_impression_params(f, 0)); return 1;
    case 21: zoom_commande(f, 31); return 1;
    case 22: zoom_commande(f, 32); return 1;
    case 23:
        if (a_objet) edition_rapide_objet(f, objet, pt);
        return 1;
    case 24:
        if (a_objet) objet_couleur_editer(f, objet, ag("coul_bgd_acti"));
        return 1;
    default:
        return 0;
    }
}
