/*
** modeller/diagram/palettes/outil_executer.cpp  --  running the current tool at a point of a diagram
**
** The generic kinds (select, draw, colour) run here; the relational tools
** run by their id, with the variant the window's settings hold (the line
** kind of a new connector, of a non-key relationship).  A tool whose work is
** not in this program yet answers 0 and beeps, never a silent success.
** The superview's Master Table and Column Not Used tools turn a flag of the
** table or column clicked; its Derive a Column by Copy takes its source among
** the neighbours only, never from a table of the SuperView's own chain.
** Quick Edit asks the symbol under the point for its form, as a double-click
** does; Comment edits the comment of the object that Quick Edit would edit,
** in a small form of its own.
**
** Interface (palettes.h):  outil_generique, schema_outil_executer, occ_booleen_tous_cmd,
**                          occ_lien_booleen_cmd, edition_rapide_au_point, edition_rapide_objet, commentaire_au_point
*/
#include "modeller/diagram/palettes/palettes_int.h"
#include "modeller/diagram/forms/formes_rapides.h"
#include "modeller/diagram/graphics/graphique.h"
#include "modeller/diagram/selection.h"
#include "modeller/relational/boite.h"
#include "modeller/relational/presentation/presentation.h"
#include "modeller/relational/connectors/connecteurs.h"
#include "modeller/relational/tools/outils_relationnels.h"
#include "modeller/behaviour/comportement.h"

#include "platform/base/gui/attente.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/gui/fen.h"
#include "platform/base/gui/port.h"
#include "platform/base/sys_temps.h"

namespace {

/* The table symbol under the point (its rg_table) and the table it shows. */
bool boite_au_point(fen_repres* f, const point& pt, ii* boite, ii* table)
{
    ii g{};
    if (!fen_objet_au_point(f, pt, &g) || !dg::lire_lien(f->base, &g, dg::attr("rep_graphique", "le_role"), boite))
        return false;
    return dg::a_niveau(f->base, boite, "rg_table") && dg::lire_lien(f->base, boite, dg::attr("rg_table", "le_table"), table);
}

const meta_comp* concept_de(bd_base* base, const ii* occ)
{
    return ii_est_nul(occ) || !bd_pii_existe(base, occ) ? nullptr : ii_to_pmcomp(base, occ->objet);
}

bool a_commentaire(bd_base* base, const ii* occ)
{
    const meta_comp* c = concept_de(base, occ);
    return c && c->nom && dg::attr_si(c->nom, "notice");
}

/* The object a click designates, as the symbols hand a Quick Edit down: a
** row of a table box (at full scale) before its table, an end of a connector
** before the connector, the choice of a choice's symbol, box or label. */
bool objet_designe(fen_repres* f, const point& pt, ii* occ)
{
    bd_base* base = f->base;
    ii g{}, role{};
    if (!fen_objet_au_point(f, pt, &g)) return false;
    if (!dg::lire_lien(base, &g, dg::attr("rep_graphique", "le_role"), &role)) return false;
    const meta_comp* c = concept_de(base, &role);
    const std::string nom = c && c->nom ? c->nom : "";
    if (nom == "rg_table") {
        boite_item item;
        point p = pt;
        if (f->zoom.x == 1 && boite_contenu_dessiner(f, &role, BOITE_TOUCHER, &p, nullptr, &item) && item.trouve &&
            a_commentaire(base, &item.occurrence)) {
            *occ = item.occurrence;
            return true;
        }
        return dg::lire_lien(base, &role, dg::attr("rg_table", "le_table"), occ);
    }
    if (nom == "rg_connecteur") {
        ii connecteur{};
        if (!dg::lire_lien(base, &role, dg::attr("rg_connecteur", "le_connecteur"), &connecteur)) return false;
        if (!connecteur_clic_direction(f, pt, &connecteur, occ)) *occ = connecteur;
        return true;
    }
    if (nom == "rg_choix" || nom == "rg_conn" || nom == "rg_libelle")
        return dg::lire_lien(base, &role, dg::attr(nom.c_str(), "le_choix"), occ);
    return false;
}

struct attente_garde {
    wait_rec w;
    attente_garde() { wait_init(dg::ctx(), &w); }
    ~attente_garde() { wait_exec(&w, 2); }
};

}  // namespace

int occ_booleen_tous_cmd(fen_repres* f, const point& pt)
{
    bd_base* base = f->base;
    data_base_switch(base);
    ii boite{}, table{};
    if (!boite_au_point(f, pt, &boite, &table)) {
        sys_beep();
        return 0;
    }
    /* One master per schema: the table clicked, every other one cleared. */
    attente_garde attente;
    const meta_attr* maitresse = dg::attr("table", "est_maitresse");
    const meta_attr* les_table = dg::attr("repres_velq", "les_table");
    return dg::transaction(base, nullptr, [&] {
        ii t{};
        ii_enum e;
        ii_enum_debut(base, &e, 0, &f->repres, les_table, &t);
        while (ii_enum_suivant(&e)) dg::ecrire_entier(base, &t, maitresse, dg::meme(t, table) ? 1 : 0);
        ii_enum_fin(&e);
    }) ? 1 : 0;
}

int occ_lien_booleen_cmd(fen_repres* f, const point& pt)
{
    bd_base* base = f->base;
    data_base_switch(base);
    ii boite{}, table{}, colonne{};
    if (!boite_au_point(f, pt, &boite, &table) || !colonne_au_point(&colonne, &boite, nullptr, f, pt)) {
        sys_beep();
        return 0;
    }
    attente_garde attente;
    return dg::transaction(base, nullptr, [&] {
        const meta_attr* masquee = dg::attr("svw_colext", "is_hidden");
        ii ext{};
        if (!dg::lire_lien(base, &colonne, dg::attr("colonne", "le_svw_colext"), &ext)) {
            bdut_add(base, &ext, dg::comp("svw_colext"));
            cpt::ecrire_lien(base, &ext, dg::attr("svw_colext", "le_colonne"), &colonne);
            cpt::ecrire_lien(base, &ext, dg::attr("svw_colext", "le_repres_velq"), &f->repres);
        }
        dg::ecrire_entier(base, &ext, masquee, dg::lire_bool(base, &ext, masquee, false) ? 0 : 1);
    }) ? 1 : 0;
}

namespace {

/* Derive a Column by Copy in a SuperView: columns are copied from the
** neighbours into the SuperView's chain, so a table of the chain (an anchor,
** flagged in the window's table list) is refused as a source, with the
** reason.  Anywhere else it is the plain copy tool; a schema that is no
** SuperView has no list and refuses nothing. */
int derivation_superview_outil(fen_repres* f, const point& pt, int32_t clic)
{
    bd_base* base = f->base;
    data_base_switch(base);
    ii boite{}, table{};
    if (boite_au_point(f, pt, &boite, &table))
        if (const auto sv = superview_tables_get(base, &f->repres)) {
            const superview_ligne* l = superview_ligne_trouver(sv->data(), uint32_t(sv->size()), table.objet);
            if (l && l->appartenance) {
                dlg_alerte2(dg::ctx(), nullptr, dg::liste(LISTE_ERREURS_SUPERVIEW, 0).c_str(), ALERTE_ATTENTION,
                            BOUTONS_OK, REP_OK);
                return 1;
            }
        }
    return outil_relationnel_executer(f, pt, clic, 2017);
}

}  // namespace

int edition_rapide_au_point(fen_repres* f, const point& pt)
{
    return objet_message_point(f, pt, MSG_POINT_1);
}

int edition_rapide_objet(fen_repres* f, const ii* objet, const point& pt)
{
    return objet_message_envoyer(f, objet, pt, MSG_POINT_1);
}

int commentaire_au_point(fen_repres* f, const point& pt)
{
    bd_base* base = f->base;
    data_base_switch(base);
    ii occ{};
    if (!objet_designe(f, pt, &occ) || !a_commentaire(base, &occ)) {
        sys_beep();
        return 0;
    }
    point ecran = pt;
    if (port_h p = fen_get_port(f->fenetre)) g_cvt_pt_2global(p, &ecran);
    commentaire_edition_rapide(f, &ecran, &occ);
    return 1;
}

int outil_generique(fen_repres* f, const point& pt, int32_t clic, uint32_t palette, int32_t id)
{
    const uint32_t genre = outil_genre(palette, id);
    switch (genre) {
    case 0:
        return selection_outil(f, pt, (clic & 1) ? 1 : 0);
    case 1:
    case 2:
        return 1;
    case 3:
        edition_rapide_au_point(f, pt);
        return 1;
    case 4:
        commentaire_au_point(f, pt);
        return 1;
    case 13:
        coloriage_outil(f, pt, clic);
        return 1;
    case 14:
        pipette_outil(f, &pt, clic, nullptr, 0);
        return 1;
    default:
        if (genre >= 5 && genre <= 12) {
            dessin_outil(f, pt, clic, int32_t(genre));
            return 1;
        }
        sys_beep();
        return 0;
    }
}

int schema_outil_executer(fen_repres* f, const point& pt, int32_t clic, const outil_bouton& outil)
{
    switch (outil.id) {
    case 2002:
    case 2013:
        return objet_creer_au_point(f, pt, clic, outil.id == 2002 ? 1 : 0);
    case 2004:
    case 2015:
        return choix_outil(f, outil.id == 2015 ? 1 : 0, pt, clic);
    case 2014:
        return connecteur_outil_tracer(f, int32_t(f->outils.connecteur_ligne), pt, clic);
    case 2210:
        return relation_non_cle_outil(f, int32_t(f->outils.relation_ligne_sv), pt, clic);
    case 2408:
        return relation_non_cle_outil(f, int32_t(f->outils.relation_ligne_db), pt, clic);
    case 2211:
        return occ_booleen_tous_cmd(f, pt);
    case 2203:
        return occ_lien_booleen_cmd(f, pt);
    case 2212:
        return derivation_superview_outil(f, pt, clic);
    case 2012:
    case 2209:
    case 2407:
        /* Select Neighboring Elements: the object under the point and what
        ** lies next to it, added to the selection as the Pointer adds. */
        selection_voisins_au_point(f, pt, (clic & 1) ? 1 : 0);
        return 1;
    default:
        if (const int r = outil_relationnel_executer(f, pt, clic, outil.id); r >= 0) return r;
        break;
    }
    if (!outil.id) return selection_outil(f, pt, (clic & 1) ? 1 : 0);
    return outil_generique(f, pt, clic, outil_palette(outil), outil.id);
}
