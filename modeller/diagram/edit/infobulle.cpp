/*
** modeller/diagram/edit/infobulle.cpp  --  the table's name over its box while the diagram is reduced
**
** Reduced, a box's texts are too small to read: hovering shows its table's
** name, by the diagram's naming setting, in a tooltip over the box.  One
** tooltip in the program, for the box under the mouse.
**
** Interface (edition_texte.h):  infobulle_table, infobulle_oublier, infobulle_courante
*/
#include "modeller/diagram/edit/edition_texte.h"

#include "modeller/diagram/diagram_int.h"
#include "modeller/diagram/graphics/graphique.h"

#include "platform/base/gui/fen.h"
#include "platform/base/str.h"

#include <string>

namespace {

constexpr uint32_t TYPE_RG_TABLE = 22200;

struct infobulle {
    ::fenetre fenetre = 0;
    db_objet boite = 0;
};
infobulle g_bulle;

void bulle_fermer()
{
    if (g_bulle.fenetre && fen_existe(g_bulle.fenetre)) fen_detruire(g_bulle.fenetre);
    g_bulle = infobulle{};
}

std::string nom_de(fen_repres* f, const ii& table)
{
    uint32_t mode = 0;
    if (const meta_attr* m = dg::attr_si("diagramme", "s_caract_montre")) dg::lire_entier(f->base, &f->diagramme, m, &mode);
    const meta_attr* a = dg::attr_si("table", mode == 1 ? "nom_code" : mode == 2 ? "alias" : "nom");
    if (!a) return {};
    bd_valeur v{};
    bdut_consulter(f->base, &table, a, &v);
    std::string t;
    if (!(v.flags & BD_VAL_NUL) && v.type) {
        char tampon[STR_TAILLE_VALEUR] = "";
        to_str(dg::ctx(), tampon, v.type, bd_val(&v));
        t = tampon;
    }
    bd_mem_incr_decr(dg::ctx(), &v, 0);
    return t;
}

}  // namespace

void infobulle_oublier() { g_bulle.boite = 0; }

::fenetre infobulle_courante() { return g_bulle.fenetre && fen_existe(g_bulle.fenetre) ? g_bulle.fenetre : 0; }

int infobulle_table(fen_repres* f, const point& pt, uint32_t etat)
{
    ii g{};
    if (!f->fenetre || !fen_objet_au_point(f, pt, &g) || !(etat & 2)) {
        bulle_fermer();
        return 0;
    }
    uint32_t type = 0;
    ii boite{}, table{};
    if (!dg::lire_entier(f->base, &g, dg::attr("rep_graphique", "type_role"), &type) || type != TYPE_RG_TABLE ||
        !dg::lire_lien(f->base, &g, dg::attr("rep_graphique", "le_role"), &boite))
        return 0;
    if (g_bulle.fenetre && g_bulle.boite != boite.objet) bulle_fermer();
    if (g_bulle.fenetre) return 1;
    const meta_attr* lt = dg::attr_si("rg_table", "le_table");
    if (!lt || !dg::lire_lien(f->base, &boite, lt, &table)) return 1;
    rect r{};
    dg::lire_rect(f->base, &g, dg::attr("rep_graphique", "surf"), &r);
    fonte police{};
    fonte_defaut(&police);
    const std::string nom = nom_de(f, table);
    g_bulle.boite = boite.objet;
    g_bulle.fenetre = fen_set_tooltip(f->fenetre, nom.c_str(), &police, &r);
    fen_invalide(f->fenetre, &r);
    return 1;
}
