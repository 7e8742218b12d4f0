/*
** modeller/relational/tools/doublons.cpp  --  Merge Duplicates: the lines of one box moved onto another
**
** A table shown twice in a diagram has its connector lines shared out
** between the boxes; dragging one box onto another box of the same table
** (or one choice symbol onto another of the same choice) hands every line
** to the target.  Choice lines, then connector lines by either end: the
** ends are found by their universal names, so boxes and choice symbols are
** served by the same routine.
**
** Interface (outils_relationnels.h):  doublons_reunir_outil, doublons_boites_reunir,
**     doublons_choix_reunir
*/
#include "modeller/relational/tools/outils_int.h"

#include "modeller/diagram/diagramme.h"
#include "modeller/diagram/graphics/graphique.h"

#include "platform/base/gui/fen.h"
#include "platform/base/sys_temps.h"

namespace {

cpt::ref_attr B_CHOIX{"rg_table", "les_rg_lign_choix"}, LC_BOITE{"rg_lign_choix", "le_rg_table"},
    B_TABLE{"rg_table", "le_table"}, S_CHOIX{"rg_choix", "le_choix"};
cpt::ref_attr RC_B1{"rg_connecteur", "le_choix_b1"}, RC_B2{"rg_connecteur", "le_choix_b2"};

/* The end links of whatever symbol: by the universal attribute's name. */
const meta_attr* attribut_de(bd_base* base, const ii* occ, const char* nom)
{
    const meta_comp* c = ii_to_pmcomp(base, occ->objet);
    return c ? bd_pmattr_from_nom_tf(base->ctx, c, nom, bd_tool_filter(base->ctx)) : nullptr;
}

struct glisser {
    fen_repres* f;
    ii source, cible;
    std::string nom_concept;
    ii occ_source;          /* the table or choice shown */
};

/* The occurrence a box or choice symbol shows. */
bool montre(bd_base* base, const ii* symbole, const std::string& nom_concept, ii* occ)
{
    if (nom_concept == "rg_table") return cpt::lien(base, symbole, B_TABLE(), occ);
    if (nom_concept == "rg_choix") return cpt::lien(base, symbole, S_CHOIX(), occ);
    return false;
}

int suivre(void* donnees, int code, point* pt)
{
    auto* g = static_cast<glisser*>(donnees);
    if (code != SOURIS_RELACHE) return 0;
    ii role{}, occ{};
    std::string nom_concept;
    if (ot::role_au_point(g->f, *pt, nullptr, &role, &nom_concept) && nom_concept == g->nom_concept &&
        !ot::meme(role, g->source) && montre(g->f->base, &role, nom_concept, &occ) && ot::meme(occ, g->occ_source))
        g->cible = role;
    return 1;
}

}  // namespace

void doublons_choix_reunir(bd_base* base, const ii* cible, const ii* source)
{
    const meta_attr* b1 = attribut_de(base, source, "les_rg_connecteur_b1");
    const meta_attr* b2 = attribut_de(base, source, "les_rg_connecteur_b2");
    for (const ii& l : ot::membres(base, source, b1)) cpt::ecrire_lien(base, &l, RC_B1(), cible);
    for (const ii& l : ot::membres(base, source, b2)) cpt::ecrire_lien(base, &l, RC_B2(), cible);
}

void doublons_boites_reunir(bd_base* base, const ii* cible, const ii* source)
{
    for (const ii& l : ot::membres(base, source, B_CHOIX())) cpt::ecrire_lien(base, &l, LC_BOITE(), cible);
    doublons_choix_reunir(base, cible, source);
}

int doublons_reunir_outil(fen_repres* f, const point& pt, int32_t)
{
    bd_base* base = f->base;
    data_base_switch(base);
    glisser g{f, {}, {}, {}, {}};
    g.cible.flags = II_NUL;
    if (!ot::role_au_point(f, pt, nullptr, &g.source, &g.nom_concept) || !montre(base, &g.source, g.nom_concept, &g.occ_source)) {
        sys_beep();
        return 0;
    }
    point p = pt;
    const int relache = f->fenetre ? mouse_move(f->fenetre, &p, &suivre, &g) : 0;
    if (!relache || ii_est_nul(&g.cible)) {
        sys_beep();
        return 0;
    }
    ot::attente attente;
    const bool boite = g.nom_concept == "rg_table";
    const bool fait = ot::transaction(base, ot::outil_nom(2008), [&] {
        if (boite) doublons_boites_reunir(base, &g.cible, &g.source);
        else doublons_choix_reunir(base, &g.cible, &g.source);
    });
    if (!fait) sys_beep();
    return fait ? 1 : 0;
}
