/*
** modeller/relational/tools/doublons.cpp  --  Merge Duplicates: the lines of one box moved onto another
**
** A table shown twice in a diagram has its connector lines shared out
** between the boxes; dragging one box onto another box of the same table
** (or one choice symbol onto another of the same choice) hands every line
** to the target, and the dragged box goes.  The drag is the diagram's
** rubber-band drag: it selects the pressed box, refuses a selection that
** does not show one table (or one choice), and accepts as target only an
** unselected object that shows the same one.  Choice lines, then connector
** lines by either end: the ends are found by their universal names, so
** boxes and choice symbols are served by the same routine.
**
** Interface (outils_relationnels.h):  doublons_reunir_outil, doublons_boites_reunir,
**     doublons_choix_reunir
*/
#include "modeller/relational/tools/outils_int.h"

#include "modeller/diagram/diagramme.h"
#include "modeller/diagram/palettes/palettes.h"

namespace {

cpt::ref_attr B_CHOIX{"rg_table", "les_rg_lign_choix"}, LC_BOITE{"rg_lign_choix", "le_rg_table"},
    B_TABLE{"rg_table", "le_table"}, S_CHOIX{"rg_choix", "le_choix"};
cpt::ref_attr RC_B1{"rg_connecteur", "le_choix_b1"}, RC_B2{"rg_connecteur", "le_choix_b2"},
    G_ROLE{"rep_graphique", "le_role"};
cpt::ref_comp C_BOITE{"rg_table"}, C_SYMBOLE{"rg_choix"};
/* Its three palettes' entries all name the tool after this one. */
constexpr int32_t OUTIL_DOUBLONS = 2008;

/* The end links of whatever symbol: by the universal attribute's name. */
const meta_attr* attribut_de(bd_base* base, const ii* occ, const char* nom)
{
    const meta_comp* c = ii_to_pmcomp(base, occ->objet);
    return c ? bd_pmattr_from_nom_tf(base->ctx, c, nom, bd_tool_filter(base->ctx)) : nullptr;
}

/* The drag hands over the target's graphic object and the dragged symbol:
** the lines go to the symbol the target shows. */
template <void (*reunir)(bd_base*, const ii*, const ii*)>
void fusionner(const ii* cible, const ii* source)
{
    bd_base* base = base_courante();
    ii symbole{};
    if (base && cpt::lien(base, cible, G_ROLE(), &symbole)) reunir(base, &symbole, source);
}

/* The drop: the tool's name for the undo step, then the default merge,
** which opens its transaction unnamed. */
int deposer_nomme(fen_repres* f, const ii* cible, void* donnees)
{
    const std::string nom = ot::outil_nom(OUTIL_DOUBLONS);
    if (!nom.empty()) bd_log_nommer(f->base, nom.c_str());
    return glisser_reunion_defaut(f, cible, donnees);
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

int doublons_reunir_outil(fen_repres* f, const point& pt, int32_t bouton)
{
    data_base_switch(f->base);
    const glisser_ligne lignes[2] = {
        {C_BOITE(), B_TABLE(), reinterpret_cast<void*>(&fusionner<&doublons_boites_reunir>), &deposer_nomme},
        {C_SYMBOLE(), S_CHOIX(), reinterpret_cast<void*>(&fusionner<&doublons_choix_reunir>), &deposer_nomme},
    };
    return fen_glisser_lien(f, pt, uint32_t(bouton), lignes, 2);
}
