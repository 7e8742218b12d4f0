/*
** modeller/relational/boite.cpp  --  the table box: class handler, creation, copies, numbering, deletion
**
** A box answers the diagram's messages through `zoq_obj_rg_table`: it draws
** and sizes itself through the layout engine, hands clicks on its items to
** the concepts they show, copies itself, and deletes its table with its
** last box.  Boxes of one table in one diagram are numbered 1 to n, so that
** a table shown twice reads "name (2/2)".
**
** Interface (boite.h):  zoq_obj_rg_table, repres_creer, objet_creer_au_point, boites_module_init
*/
#include "modeller/relational/boite_int.h"

#include "modeller/commands/commandes.h"
#include "modeller/diagram/diagramme.h"
#include "modeller/diagram/edit/edition_texte.h"
#include "modeller/diagram/graphics/graphique.h"
#include "modeller/screens/ecran.h"
#include "modeller/shell/textes_meta.h"

#include "platform/base/gui/attente.h"
#include "platform/base/gui/fen.h"
#include "platform/base/sys_temps.h"
#include "platform/base/val_types.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

using namespace bx;

namespace {

/* A new box: 3000 x 4000 units around its centre; a copy lies this far right and down. */
constexpr int32_t DEMI_LARGEUR = 1500, DEMI_HAUTEUR = 2000, DECALAGE_COPIE = 500;

// Attributes are named here by class and attribute, and the call operator gives the meta_attr at
// the point of use. The B_ group belongs to the box, G_ to its graphic, T_ to the table, D_ to the
// diagram and S_ to the schema.
cpt::ref_attr B_TABLE{"rg_table", "le_table"}, B_GRAPHIQUE{"rg_table", "le_rep_graphique"},
    B_SCHEMA{"rg_table", "le_repres_velq"}, B_B1{"rg_table", "les_rg_connecteur_b1"}, B_B2{"rg_table", "les_rg_connecteur_b2"},
    B_CHOIX{"rg_table", "les_rg_lign_choix"};
cpt::ref_attr G_SURF{"rep_graphique", "surf"}, G_SELECT{"rep_graphique", "est_select"},
    G_CACHE{"rep_graphique", "est_cache"}, G_EVIDENCE{"rep_graphique", "est_evidence"},
    G_DIAGRAMME{"rep_graphique", "le_diagramme"}, G_SCHEMA{"rep_graphique", "le_repres_velq"};
cpt::ref_attr T_NOM{"table", "nom"}, T_BOITES{"table", "les_rg_table"}, T_SCHEMA{"table", "le_repres_velq"}, T_VUE{"table", "est_vue"};
cpt::ref_attr D_GRAPHIQUES{"diagramme", "les_rep_graphique"};
cpt::ref_attr S_CATEGORIE{"repres_velq", "s_categorie"};
cpt::ref_comp RG_TABLE{"rg_table"}, REP_GRAPHIQUE{"rep_graphique"};

bool diagramme_de(bd_base* base, const ii* boite, ii* diagramme)
{
    // A box knows its diagram through its graphic, so either link missing gives false.
    ii g{};
    return cpt::lien(base, boite, B_GRAPHIQUE(), &g) && cpt::lien(base, &g, G_DIAGRAMME(), diagramme);
}

/* A logged unit whose end goes through process_db_error; rolled back when the work raises. */
template <class F>
void unite(bd_base* base, F travail)
{
    // On erreur_qor the unit is rolled back and the error goes on to the caller; transaction_finir
    // is reached just when the work has succeeded. Callers therefore need no cleanup of the
    // database themselves.
    bd_log_debut_nommer(base, nullptr);
    try {
        travail();
    } catch (const erreur_qor&) {
        bd_log_rollback(base);
        throw;
    }
    ed::transaction_finir(base);
}

/* The concept's dispatch procedure, when the meta-model binds one. */
int dispatch_envoyer(bd_base* base, const ii* occ, intptr_t* message)
{
    // A null occurrence, an unknown class or a procedure not yet built all give 0, the same answer
    // as a handler that declined. The click code relies on this to fall back from an item to the
    // table.
    const meta_comp* c = ii_est_nul(occ) ? nullptr : ii_to_pmcomp(base, occ->objet);
    if (!c || !c->pmdispatch || !c->pmdispatch->proc || !meta_proc_est_construite(c->pmdispatch->proc)) return 0;
    return reinterpret_cast<int (*)(const ii*, intptr_t*)>(c->pmdispatch->proc)(occ, message);
}

/* ---- deletion and shading ---- */

int boite_detruire(bd_base* base, const ii* boite)
{
    // Deletion goes from the outside in: the connectors at either end of the box, then the choices
    // it takes part in with their own connectors, and last the table. The links used to find the
    // connectors start from the box, so they are followed while it still exists.
    const meta_attr* connecteur = cpt::ref_attr{"rg_connecteur", "le_connecteur"}();
    for (const meta_attr* bout : {B_B1(), B_B2()})
        for (const ii& branche : liste(base, boite, bout)) {
            ii c{};
            // A connector that joins the box to itself is reachable from both ends. The existence
            // test keeps the second visit from destroying it again.
            if (cpt::lien(base, &branche, connecteur, &c) && cpt::existe(base, &c)) bdut_detruire(base, &c);
        }
    for (const ii& ligne : liste(base, boite, B_CHOIX())) {
        ii symbole{}, choix{};
        if (!cpt::lien(base, &ligne, cpt::ref_attr{"rg_lign_choix", "le_rg_choix"}(), &symbole)) continue;
        for (const char* bout : {"les_rg_connecteur_b1", "les_rg_connecteur_b2"})
            if (const meta_attr* a = bd_pmattr_from_nom_tf(ctx(), ii_to_pmcomp(base, symbole.objet),
                                                           bout, bd_tool_filter(ctx())))
                for (const ii& branche : liste(base, &symbole, a)) {
                    ii c{};
                    if (cpt::lien(base, &branche, connecteur, &c) && cpt::existe(base, &c)) bdut_detruire(base, &c);
                }
        // The choice goes after the connectors of its symbol, since those are found through the
        // symbol. Destroying the concept, and not just the line to this box, removes the choice
        // even if other tables took part in it.
        if (cpt::lien(base, &symbole, cpt::ref_attr{"rg_choix", "le_choix"}(), &choix) && cpt::existe(base, &choix))
            bdut_detruire(base, &choix);
    }
    ii table{};
    if (!cpt::lien(base, boite, B_TABLE(), &table)) return 1;
    uint32_t nb = 0;
    bdut_nb_voisins(base, &table, T_BOITES(), &nb);
    // The count includes the box being deleted. With two boxes it is 2, so the table stays and the
    // answer is 1; with one box the table is destroyed too and the answer is 0.
    if (nb > 1) return 1;
    bdut_detruire(base, &table);
    return 0;
}

void lignes_ombrer(bd_base* base, const ii* boite, fen_repres* f, bool ombre)
{
    // The lines are gathered from the three links first and written afterwards, so the lists are
    // not being walked while the graphics change.
    std::vector<ii> lignes;
    for (const meta_attr* a : {B_B1(), B_B2(), B_CHOIX()})
        for (const ii& l : liste(base, boite, a)) lignes.push_back(l);
    for (const ii& l : lignes) {
        const meta_comp* c = ii_to_pmcomp(base, l.objet);
        // Connector branches and choice lines are of different classes, so the link to the graphic
        // is looked up by name on the class of the line at hand.
        const meta_attr* lien = c ? bd_pmattr_from_nom_tf(ctx(), c, "le_rep_graphique", bd_tool_filter(ctx())) : nullptr;
        ii g{}, d{};
        if (!lien || !cpt::lien(base, &l, lien, &g)) continue;
        // Shading touches the lines wherever they are drawn. Unshading with a window is limited to
        // that window's diagram; without one it applies to them all.
        if (!ombre && f && (!cpt::lien(base, &g, G_DIAGRAMME(), &d) || d.objet != f->diagramme.objet)) continue;
        cpt::ecrire_entier(base, &g, G_CACHE(), ombre ? 1 : 0);
        // A hidden line must not stay selected. Unshading does not bring the selection back.
        if (ombre) cpt::ecrire_entier(base, &g, G_SELECT(), 0);
    }
}

/* ---- the description screen of an item (code 13) ---- */


/* NewEra's screens follow the kind of schema: a SuperView's only for a table
** its window lists, a class's on the item clicked. */
void newera_ecran_ouvrir(fen_repres* f, const ii& table, const ii& occ, bool nom_table)
{
    bd_base* base = f->base;
    ii schema{};
    // Starts true so that a table without a schema is treated like one whose category is null: no
    // screen is chosen and the user hears the beep.
    bool nul = true;
    const uint32_t categorie = cpt::lien(base, &table, T_SCHEMA(), &schema) ? cpt::lire_entier(base, &schema, S_CATEGORIE(), &nul) : 0;
    const char* nom = nullptr;
    const ii* sur = &table;
    int32_t page = 0;
    if (!nul && categorie == 1) {
        nom = "e95db_table";
    } else if (!nul && categorie == 2) {
        const std::vector<superview_ligne>* v = fen_superview_tables(f);
        // A table the window does not list leaves the screen name null, which ends in the beep
        // below.
        if (v && superview_ligne_trouver(v->data(), uint32_t(v->size()), table.objet)) nom = "e92sw_table";
    } else if (!nul && categorie == 3) {
        nom = "e157pmq_class";
        // For a class the screen opens on the item clicked. The caller passes the table itself
        // when the click touched no item.
        sur = &occ;
        if (nom_table) page = 22560;
    }
    ecran_cible cible;
    if (!nom || ii_est_nul(sur) || !ecran_cible_trouver(nom, nullptr, page, ii_to_pmcomp(base, sur->objet), nullptr, &cible)) {
        sys_beep();
        return;
    }
    hmem h = 0;
    ecran_ouvrir(&h, appli()->bureau, cible.ecran, cible.page, {{cible.table, 1, sur}});
}

void ecran_item_ouvrir(fen_repres* f, const ii* boite, const msg_point* m)
{
    bd_base* base = f->base;
    ii table{};
    if (!table_de(base, boite, &table)) return;
    boite_item item;
    // Without a click position nothing is touched, and the choices below fall through to the
    // table's columns page. The hit test uses the layout engine that also draws the box, so it
    // finds what is on the screen.
    bool touche = m && boite_contenu_dessiner(f, boite, BOITE_TOUCHER, const_cast<point*>(&m->pt), nullptr, &item);
    const meta_comp* c = touche ? ii_to_pmcomp(base, item.occurrence.objet) : nullptr;
    const bool index = c && c->nom && std::strcmp(c->nom, "index") == 0;
    const bool action = c && c->nom && std::strcmp(c->nom, "action") == 0;
    // The name is taken to be the zone that comes first in the window's presentation; with no
    // presentation, or an empty one, it is the zone of sequence 1.
    const bool nom_table = touche && item.sequence_zone == (f && presentation_de(f) && !presentation_de(f)->zones.empty()
                                                                 ? presentation_de(f)->zones.front().sequence
                                                                 : 1);
    if (mode_travail & MODE_NEWERA) {
        newera_ecran_ouvrir(f, table, touche ? item.occurrence : table, nom_table);
        return;
    }
    /* The screen's own page for the part of the box clicked; the generated
    ** table screen shows the columns or the actions on the page that lists them. */
    const int32_t page = index ? 11111 : nom_table ? 11011 : action ? 11016 : 11012;
    const ii& occ = index ? item.occurrence : table;
    const char* nom = index ? "e37indexs" : "e9table";
    const meta_comp* comp = ii_to_pmcomp(base, occ.objet);
    // The class of the rows to list narrows the search to a page that shows them. Indexes and the
    // name need no such list.
    const meta_comp* membres = index || nom_table ? nullptr : shell::comp_si(action ? "action" : "colonne");
    ecran_cible cible;
    // The second search drops the demand for a page listing the members, so a screen without one
    // still opens. The beep comes when both fail.
    if (!ecran_cible_trouver(nom, nullptr, page, comp, membres, &cible) &&
        !ecran_cible_trouver(nom, nullptr, page, comp, nullptr, &cible)) {
        sys_beep();
        return;
    }
    hmem h = 0;
    ecran_ouvrir(&h, appli()->bureau, cible.ecran, cible.page, {{cible.table, 1, &occ}});
}

}  // namespace

/* ---- creation ---- */

void repres_creer(const ii* table, fen_repres* f, const point* pt, const rect* r, ii* boite)
{
    bd_base* base = base_courante();
    fen_repres* tenu = nullptr;
    if (!f) {
        ii schema{};
        if (!cpt::lien(base, table, T_SCHEMA(), &schema)) return;
        // A window representation obtained here must be released here, so it is remembered in
        // tenu. One given by the caller leaves tenu null and is not released.
        tenu = f = fen_repres_get(&schema);
        if (!f) return;
    }
    // The release is in a destructor so that it also happens when the unit below raises.
    struct relache {
        fen_repres* f;
        ~relache() { if (f) fen_repres_relacher(f); }
    } garde{tenu};
    rect surf{};
    // The place is chosen in order: the rectangle given, the point given, the middle of what the
    // window shows, the middle of the drawing.
    if (r) {
        surf = *r;
    } else {
        point c{};
        if (pt) {
            c = *pt;
        } else {
            rect vue{};
            port_h port = f->fenetre && fen_existe(f->fenetre) ? fen_get_port(f->fenetre) : 0;
            if (port) g_get_rect(port, &vue);
            // The sums are made in 64 bits, as two large coordinates on the same side could
            // overflow 32.
            c = point{int32_t((int64_t(vue.x1) + vue.x2) / 2), int32_t((int64_t(vue.y1) + vue.y2) / 2)};
            // The drawing's middle is used when there is no live window, or when the view is
            // scrolled so far that its centre is off the drawing.
            if (!port || !rect_pt_in(&f->dessin, &c))
                c = point{int32_t((int64_t(f->dessin.x1) + f->dessin.x2) / 2), int32_t((int64_t(f->dessin.y1) + f->dessin.y2) / 2)};
        }
        // A centre of (10000, 8000) gives sides from 8500 to 11500 and from 6000 to 10000.
        surf = rect{c.x - DEMI_LARGEUR, c.y - DEMI_HAUTEUR, c.x + DEMI_LARGEUR, c.y + DEMI_HAUTEUR};
    }
    ii nouvelle{};
    // Graphic and box are made in one unit, so a failure leaves neither without the other. The
    // graphic is complete before the box is linked to it.
    unite(base, [&] {
        ii g{};
        bdut_add(base, &g, REP_GRAPHIQUE());
        cpt::ecrire_lien(base, &g, G_SCHEMA(), &f->repres);
        cpt::ecrire_lien(base, &g, G_DIAGRAMME(), &f->diagramme);
        rect_ecrire(base, &g, surf);
        cpt::ecrire_entier(base, &g, G_SELECT(), 0);
        cpt::ecrire_entier(base, &g, G_CACHE(), 0);
        cpt::ecrire_entier(base, &g, G_EVIDENCE(), 0);
        bdut_add(base, &nouvelle, RG_TABLE());
        cpt::ecrire_lien(base, &nouvelle, B_TABLE(), table);
        cpt::ecrire_lien(base, &nouvelle, B_SCHEMA(), &f->repres);
        cpt::ecrire_lien(base, &nouvelle, B_GRAPHIQUE(), &g);
    });
    // Reached when the unit has ended without raising. If no window representation could be had,
    // the function returned earlier and the caller's boite is unchanged, so callers should start
    // it at null.
    if (boite) *boite = nouvelle;
}

int objet_creer_au_point(fen_repres* f, const point& pt, int32_t, int vue)
{
    if (!f || !f->base) return 0;
    bd_base* base = f->base;
    wait_rec attente;
    wait_init(ctx(), &attente);
    // Ends the wait on all ways out, including the rethrow.
    struct fin_attente {
        wait_rec* a;
        ~fin_attente() { wait_exec(a, 2); }
    } fin{&attente};
    erreur_cadre cadre(ctx());
    try {
        // This outer unit covers the table, its box, the selection and the defaults, so that one
        // rollback takes back the whole creation. The unit opened by repres_creer is nested in it.
        bd_log_debut_nommer(base, nullptr);
        ii table{}, boite{}, g{};
        table_creer(&table, &f->repres, nullptr, nullptr, nullptr, nullptr);
        if (vue) cpt::ecrire_entier(base, &table, T_VUE(), 1);
        repres_creer(&table, f, &pt, nullptr, &boite);
        // The whole diagram is deselected first, then the new box selected, so it ends as the one
        // selected shape. Reading before writing avoids changing graphics that were not selected.
        for (const ii& x : liste(base, &f->diagramme, D_GRAPHIQUES()))
            if (cpt::lire_entier(base, &x, G_SELECT())) cpt::ecrire_entier(base, &x, G_SELECT(), 0);
        if (cpt::lien(base, &boite, B_GRAPHIQUE(), &g)) cpt::ecrire_entier(base, &g, G_SELECT(), 1);
        objet_defauts_init(&table);
        // The unit is closed before the name opens for typing, so the table is already complete
        // when the user starts to type.
        bd_log_fin_avec_recuperation(base, nullptr, nullptr);
        /* The new table's name opens for typing, as a user naming it at once expects. */
        libelle_edition_suivant(f, &boite, &table, 0);
    } catch (const erreur_qor& e) {
        // The error may come from the name editing, after the unit has closed, so the log is
        // tested before a rollback. An error that process_db_error does not take is raised again;
        // otherwise the answer is 0.
        if (!bd_log_is_empty(base)) bd_log_rollback(base);
        if (!process_db_error(e.code, nullptr)) throw;
        return 0;
    }
    return 1;
}

/* ---- the class handler ---- */

int zoq_obj_rg_table(const ii* boite, intptr_t* message)
{
    bd_base* base = base_courante();
    // These messages are answered before the box is looked at, because they do not use it and may
    // come with none.
    switch (message[0]) {
    case MSG_TRIGGERS:
        boites_triggers_enregistrer();
        superview_triggers_enregistrer();
        return 1;
    case MSG_TRIGGERS_OTER:
        boites_triggers_oter();
        return 1;
    case MSG_GRILLE:
    case MSG_DETRUIRE_2:
        return 1;
    default:
        break;
    }
    // From here on the cases can count on a base and on a box that exists in it.
    if (!boite || ii_est_nul(boite) || !base || !bd_pii_existe(base, boite)) return 0;
    switch (message[0]) {
    case MSG_DESSIN: {
        const auto* m = reinterpret_cast<const msg_dessin*>(message);
        if (!m->fen || !m->r) return 1;
        // Fields of the message are optional pointers: a null one keeps the default of
        // boite_dessin or the value given here. The text colour needs both a colour and a switch
        // that is absent or non-zero.
        boite_dessin d;
        d.port = m->port;
        d.r = *m->r;
        if (m->coul) d.coul = *m->coul;
        if (m->coul_bgd) d.coul_fond = *m->coul_bgd;
        if (m->coul_txt && (!m->txt_acti || *m->txt_acti)) d.coul_texte = *m->coul_txt;
        d.evidence = m->evidence ? *m->evidence : 0;
        d.cadre_actif = m->coul_active ? *m->coul_active : 1;
        d.fond_actif = m->bgd_acti ? *m->bgd_acti : 1;
        d.pointille = m->pointille ? *m->pointille : 0;
        boite_contenu_dessiner(m->fen, boite, BOITE_DESSINER, &d, nullptr, nullptr);
        return 1;
    }
    case MSG_POINT_1:
    case MSG_POINT_2: {
        auto* m = reinterpret_cast<msg_point*>(message);
        ii table{};
        // Items are offered the click at zoom 1; at other zooms it goes straight to the table.
        if (m->fen && m->fen->zoom.x == 1) {
            boite_item item;
            // The item's concept gets the same message first, and a non-zero answer ends the
            // matter. A zero answer, or no item under the point, passes it to the table.
            if (boite_contenu_dessiner(m->fen, boite, BOITE_TOUCHER, &m->pt, nullptr, &item) && item.trouve &&
                !ii_est_nul(&item.occurrence) && dispatch_envoyer(base, &item.occurrence, message))
                return 1;
        }
        if (table_de(base, boite, &table)) dispatch_envoyer(base, &table, message);
        return 1;
    }
    case 11: {
        // The sender gives the address where the copy's identifier is to be written. On the early
        // returns nothing is written there.
        auto* id = reinterpret_cast<ii*>(message[1]);
        ii table{}, g{}, copie{};
        rect r{};
        if (!id || !table_de(base, boite, &table) || !graphique_lire(base, boite, &g, &r)) return 1;
        fen_repres* f = fen_repres_get(&g);
        if (!f) return 1;
        // Down means smaller y here: a box at (0, 0, 3000, 4000) gives a copy at (500, -500, 3500,
        // 3500). The size is kept.
        rect decale{r.x1 + DECALAGE_COPIE, r.y1 - DECALAGE_COPIE, r.x2 + DECALAGE_COPIE, r.y2 - DECALAGE_COPIE};
        repres_creer(&table, f, nullptr, &decale, &copie);
        fen_repres_relacher(f);
        ii gc{};
        // The selection moves from the original to the copy in a unit of its own, after the one
        // that created the copy.
        unite(base, [&] {
            cpt::ecrire_entier(base, &g, G_SELECT(), 0);
            if (cpt::lien(base, &copie, B_GRAPHIQUE(), &gc)) cpt::ecrire_entier(base, &gc, G_SELECT(), 1);
        });
        *id = copie;
        return 1;
    }
    case MSG_DESCRIPTION: {
        ii g{};
        rect r{};
        if (!graphique_lire(base, boite, &g, &r)) return 1;
        fen_repres* f = fen_repres_get(&g);
        if (!f) return 1;
        const auto* m = reinterpret_cast<const msg_point*>(message);
        // A zero in message[1] means there is no click to interpret, so the screen opens for the
        // table as a whole.
        ecran_item_ouvrir(f, boite, message[1] ? m : nullptr);
        fen_repres_relacher(f);
        return 1;
    }
    case MSG_AJUSTER: {
        const auto* m = reinterpret_cast<const msg_ajuster*>(message);
        ii g{};
        rect r{};
        if (!graphique_lire(base, boite, &g, &r)) return 1;
        // The sender's window is used if there is one; otherwise one is obtained, and it is
        // released below in that case alone.
        fen_repres* f = m->fen ? m->fen : fen_repres_get(&g);
        if (!f) return 1;
        // The layout engine measures the box in BOITE_TAILLE mode, with the graphic given so that
        // the fitted size has somewhere to go.
        boite_contenu_dessiner(f, boite, BOITE_TAILLE, nullptr, &g, nullptr);
        if (!m->fen) fen_repres_relacher(f);
        return 1;
    }
    case MSG_CACHER:
        lignes_ombrer(base, boite, nullptr, true);
        return 1;
    case 106: {
        ii g{};
        rect r{};
        // If the box has no readable surface or no window can be had, f is null and lignes_ombrer
        // clears the shading on all diagrams.
        fen_repres* f = graphique_lire(base, boite, &g, &r) ? fen_repres_get(&g) : nullptr;
        lignes_ombrer(base, boite, f, false);
        if (f) fen_repres_relacher(f);
        return 1;
    }
    case MSG_DETRUIRE:
        // The answer is passed back as it is, since it tells whether the table went with the box.
        return boite_detruire(base, boite);
    case 40: {
        auto* c = reinterpret_cast<boite_chemin*>(message);
        if (!c->fen) return 0;
        return boite_contenu_dessiner(c->fen, boite, BOITE_REFERENCE, c, c->graphique, nullptr);
    }
    case 100:
        boite_noter(base, boite);
        return 1;
    case 101: {
        const auto* g = reinterpret_cast<const ii*>(message[1]);
        rect r{};
        ii propre{};
        // The sender may name the graphic. Otherwise the box's own is used, and without a readable
        // surface nothing is done; a named graphic with a null surface is placed around (0, 0)
        // instead.
        if (!g) {
            if (!graphique_lire(base, boite, &propre, &r)) return 1;
            g = &propre;
        } else {
            bd_valeur v{};
            bdut_consulter(base, g, G_SURF(), &v);
            if (!(v.flags & BD_VAL_NUL)) {
                val_rect x{};
                std::memcpy(&x, bd_val(&v), sizeof x);
                r = rect{x.x0, x.y0, x.x1, x.y1};
            }
            bd_mem_incr_decr(ctx(), &v, 0);
        }
        // The box goes back to its default size about its present centre: (0, 0, 1000, 1000) has
        // its centre at (500, 500) and becomes (-1000, -1500, 2000, 2500).
        const int32_t cx = int32_t((int64_t(r.x1) + r.x2) / 2), cy = int32_t((int64_t(r.y1) + r.y2) / 2);
        /* About a centre at the plane's edge, where a model file may leave a box, the sides stop there. */
        rect defaut{-DEMI_LARGEUR, -DEMI_HAUTEUR, DEMI_LARGEUR, DEMI_HAUTEUR};
        rect_offset(&defaut, cx, cy);
        unite(base, [&] { rect_ecrire(base, g, defaut); });
        return 1;
    }
    default: {
        /* Handles, moves and marks are those of any shape in a rectangle. */
        ii g{};
        rect r{};
        // A box without a surface has no shape to work on, so the message is left unanswered.
        if (!graphique_lire(base, boite, &g, &r)) return 0;
        return forme_msg_proc(&g, G_SURF(), FORME_RECT, message);
    }
    }
}

/* ---- the table's codes about its boxes (103 to 105, 14) ---- */

int bx::table_boites_message(const ii* table, intptr_t* message)
{
    bd_base* base = base_courante();
    if (!base || !table || !cpt::existe(base, table)) return 0;
    switch (message[0]) {
    case 103:
    case 105: {
        auto* f = reinterpret_cast<fen_repres*>(message[1]);
        if (!f) return 0;
        // The boxes of this table in the window's diagram are collected before anything is
        // destroyed, so the deletion does not alter the list being read. Code 103 stops there and
        // tells whether there are any.
        std::vector<ii> dedans;
        for (const ii& b : liste(base, table, T_BOITES())) {
            ii d{};
            if (diagramme_de(base, &b, &d) && d.objet == f->diagramme.objet) dedans.push_back(b);
        }
        if (message[0] == 103) return dedans.empty() ? 0 : 1;
        unite(base, [&] {
            for (const ii& b : dedans) {
                ii g{};
                if (cpt::lien(base, &b, B_GRAPHIQUE(), &g)) bdut_detruire(base, &g);
                // Destroying the graphic may already have taken the box with it, hence the test.
                if (cpt::existe(base, &b)) bdut_detruire(base, &b);
            }
        });
        return 1;
    }
    case 104: {
        auto* f = reinterpret_cast<fen_repres*>(message[1]);
        // Neither point nor rectangle is given, so repres_creer puts the box in the middle of the
        // view or of the drawing.
        if (f) repres_creer(table, f, nullptr, nullptr, nullptr);
        return 1;
    }
    case 14:
        concept_montrer_choisir(table, nullptr, T_NOM(), T_BOITES());
        return 1;
    default:
        return 0;
    }
}

void bx::rect_ecrire(bd_base* base, const ii* graphique, const rect& r)
{
    bd_valeur v{};
    // The value takes its type from the attribute before the coordinates are copied in as a
    // val_rect. No unit is opened here; grouping the write with others is up to the caller.
    v.type = G_SURF()->pmtype;
    val_rect x{r.x1, r.y1, r.x2, r.y2};
    std::memcpy(bd_val(&v), &x, sizeof x);
    bdut_modifier(base, graphique, G_SURF(), &v);
}

bool bx::graphique_lire(bd_base* base, const ii* boite, ii* graphique, rect* surf)
{
    // When the surface is null the answer is false, yet graphique has already been filled; surf is
    // then left as the caller had it. Both outputs should be used just after a true answer.
    if (!cpt::lien(base, boite, B_GRAPHIQUE(), graphique)) return false;
    bd_valeur v{};
    bdut_consulter(base, graphique, G_SURF(), &v);
    const bool nul = (v.flags & BD_VAL_NUL) != 0;
    if (!nul) {
        val_rect x{};
        std::memcpy(&x, bd_val(&v), sizeof x);
        *surf = rect{x.x0, x.y0, x.x1, x.y1};
    }
    // The coordinates have been copied out by now, so nothing read later depends on the value.
    bd_mem_incr_decr(ctx(), &v, 0);
    return !nul;
}

bool bx::table_de(bd_base* base, const ii* boite, ii* table) { return cpt::lien(base, boite, B_TABLE(), table); }

int boite_ajuster(bd_base* base, const ii* graphique, const rect& taille, int forcer, int ecrire, rect* sortie)
{
    // A null surface is fitted as an empty rectangle at (0, 0).
    rect r{};
    if (!base || !graphique || !cpt::existe(base, graphique)) return 0;
    bd_valeur v{};
    bdut_consulter(base, graphique, G_SURF(), &v);
    if (!(v.flags & BD_VAL_NUL)) {
        val_rect x{};
        std::memcpy(&x, bd_val(&v), sizeof x);
        r = rect{x.x0, x.y0, x.x1, x.y1};
    }
    bd_mem_incr_decr(ctx(), &v, 0);
    // Only the width and height of taille count, not its position. A reversed rectangle counts as
    // size 0, and 64 bits keep the differences exact.
    const int64_t l = std::max<int64_t>(0, int64_t(taille.x2) - taille.x1), h = std::max<int64_t>(0, int64_t(taille.y2) - taille.y1);
    rect n = r;
    /* Halves round down, as the box's own measure does, so that fitting twice keeps the centre. */
    if (forcer || int64_t(r.x2) - r.x1 < l) {
        const int64_t cx = (int64_t(r.x1) + r.x2) >> 1;
        // Sides are held within half the 32-bit range, so later differences between two of them
        // fit in 32 bits. A box pushed against that limit may come out narrower than asked.
        n.x1 = int32_t(std::clamp<int64_t>(cx - (l >> 1), INT32_MIN / 2, INT32_MAX / 2));
        n.x2 = int32_t(std::clamp<int64_t>(int64_t(n.x1) + l, INT32_MIN / 2, INT32_MAX / 2));
    }
    if (forcer || int64_t(r.y2) - r.y1 < h) {
        const int64_t cy = (int64_t(r.y1) + r.y2) >> 1;
        n.y1 = int32_t(std::clamp<int64_t>(cy - (h >> 1), INT32_MIN / 2, INT32_MAX / 2));
        n.y2 = int32_t(std::clamp<int64_t>(int64_t(n.y1) + h, INT32_MIN / 2, INT32_MAX / 2));
    }
    // The fitted rectangle is handed back even when nothing changes, but not when the graphic was
    // missing.
    if (sortie) *sortie = n;
    // The answer tells whether the surface differs from the stored one, whether or not ecrire asks
    // for it to be written; with ecrire at 0 the call is a pure measure.
    if (n == r) return 0;
    if (ecrire) rect_ecrire(base, graphique, n);
    return 1;
}

bool boite_rect_lire(bd_base* base, const ii* boite, rect* r)
{
    ii g{};
    // The graphic is read because the rectangle is stored on it, then dropped. On false the
    // caller's rectangle is unchanged.
    return graphique_lire(base, boite, &g, r);
}
