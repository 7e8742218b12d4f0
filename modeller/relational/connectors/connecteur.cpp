/*
** modeller/relational/connectors/connecteur.cpp  --  the connector: defaults, view check, clicks, screens
**
** A new connector is named "C-" and the count of its schema's connectors,
** and gets a branch line in each diagram that takes new objects, unless the
** tool that made it drew the lines itself (it marks the connector).
**
** Interface (connecteurs.h):  zoq_obj_connecteur, connecteur_defauts, connecteur_clic_direction,
**     connecteur_clic_pourcent, branche_point_situer, connecteur_branche_existe, connecteurs_edition_rapide_installer,
**     edition_rapide_ouvrir
*/
#include "modeller/relational/connectors/connecteurs_int.h"

#include "modeller/commands/commandes.h"
#include "modeller/diagram/forms/formes_rapides.h"
#include "modeller/diagram/formes.h"
#include "modeller/diagram/graphics/graphique.h"
#include "modeller/relational/relationnel.h"
#include "modeller/screens/ecran.h"
#include "modeller/shell/appli.h"
#include "modeller/shell/shell.h"
#include "modeller/workmodes/newera/pages/svw_pages.h"

#include "platform/base/sys_temps.h"
#include "repository/store/meta_image.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

std::string g_prefixe = "C-";

const meta_attr* ak(const char* nom) { return cn::a("connecteur", nom); }

void trig_creation(trig_appel* t)
{
    bd_base* base = t->base;
    const ii* c = t->occurrence;
    if (!evenement_existe(t)) return;
    /* Only the first direction decides: the others are gathered when the connector must go. */
    ii premiere{};
    const bool a_premiere = bdut_join(base, c, ak("les_direction"), &premiere) != 0;
    if (a_premiere && !cn::vrai(base, &premiere, cn::a("direction", "est_non_cle"))) {
        ii t1{}, t2{};
        cn::lien(base, &premiere, cn::a("direction", "le_table"), &t1);
        cn::lien(base, &premiere, cn::a("direction", "le_table_etran"), &t2);
        const meta_attr* vue = cn::a("table", "est_vue");
        if (cn::vrai(base, &t1, vue) || cn::vrai(base, &t2, vue)) {
            /* A key relationship cannot touch a view: the connector goes, with its directions. */
            for (const ii& d : cn::membres(base, c, ak("les_direction")))
                if (cn::existe(base, &d)) bdut_detruire(base, &d);
            if (cn::existe(base, c)) bdut_detruire(base, c);
            sys_beep();
            return;
        }
    }
    connecteur_defauts(base, c);
}

void trig_nom(trig_appel* t)
{
    if (cn::existe(t->base, t->occurrence) && cpt::passe_premiere(t->base))
        cpt::ecrire_entier(t->base, t->occurrence, ak("nom_calcule"), 0);
}

edition_rapide_proc g_edition = nullptr;

/* The default of the "shown" check box: whether the schema's diagram adds objects by itself. */
const char* montre_defaut(bd_base* base, const ii* occ)
{
    ii schema{}, diagramme{};
    if (!(occ && !ii_est_nul(occ) && cn::existe(base, occ) && cn::lien(base, occ, ak("le_repres_velq"), &schema)) &&
        !(schema_courant_get(&schema) && !ii_est_nul(&schema)))
        return "1";
    const std::vector<ii> diagrammes = cn::membres(base, &schema, cn::a("repres_velq", "les_diagramme"));
    if (diagrammes.empty()) return "1";
    diagramme = diagrammes[0];
    bool nul = false;
    const uint32_t v = cn::entier(base, &diagramme, cn::a("diagramme", "s_ajouter_rg"), &nul);
    return nul || v ? "1" : "0";
}

}  // namespace

/* The Quick Edit forms themselves, unless a caller installed its own opener. */
static void formes_ouvrir(int genre, fen_repres* f, const point& pt, const ii* occ)
{
    switch (genre) {
    case EDITION_CONNECTEUR: connecteur_edition_rapide(f, &pt, occ); break;
    case EDITION_CONNECTIVITE: connectivite_choisir_dlg(f, &pt, occ); break;
    case EDITION_DIRECTION: direction_edition_rapide(f, &pt, occ); break;
    case EDITION_CHOIX: choix_edition_rapide(f, &pt, occ); break;
    default: break;
    }
}

void connecteurs_edition_rapide_installer(edition_rapide_proc p) { g_edition = p; }

void edition_rapide_ouvrir(int genre, fen_repres* f, const point& pt, const ii* occ)
{
    (g_edition ? g_edition : formes_ouvrir)(genre, f, pt, occ);
}


void connecteur_defauts(bd_base* base, const ii* c)
{
    ii schema{};
    const bool a_schema = cn::lien(base, c, ak("le_repres_velq"), &schema);
    if (cpt::est_nul(base, c, ak("nom")) && a_schema) {
        /* The generator raises its counter before each try: the first name is the count, the new one included. */
        uint32_t nb = 0;
        bdut_nb_voisins(base, &schema, cn::a("repres_velq", "les_connecteur"), &nb);
        uint32_t compteur = nb ? nb - 1 : 0;
        bd_valeur nom{};
        bdut_gen_nom_unique(base, &schema, cn::c("connecteur"), ak("nom"), g_prefixe.c_str(), 0, &compteur, &nom);
        nom.type = ak("nom")->pmtype;
        cpt::ecrire(base, c, ak("nom"), &nom);
        cpt::ecrire_entier(base, c, ak("nom_calcule"), 1);
    }
    cpt::ecrire_si_nul(base, c, ak("nom_calcule"), 0);
    if (bd_pii_get_info(base, c)) {
        bd_pii_set_info(base, c, 0);
        return;
    }
    /* A new connector has no branch yet: counting them costs a third of
    ** gathering them, and only a count above zero is looked at closer. */
    const meta_attr* branches = ak("les_rg_connecteur");
    uint32_t nb_branches = 0;
    bdut_nb_voisins(base, c, branches, &nb_branches);
    if ((nb_branches && !cn::membres(base, c, branches).empty()) || !a_schema) return;
    /* Asked inside the trigger passes: what the transaction itself created. */
    if (bd_log_get_statut_avant_trig(base, &schema) == BD_STATUT_CREE) return;
    for (const ii& d : cn::membres(base, &schema, cn::a("repres_velq", "les_diagramme"))) {
        if (bd_log_get_statut_avant_trig(base, &d) == BD_STATUT_CREE) continue;
        bool nul = false;
        const uint32_t ajouter = cn::entier(base, &d, cn::a("diagramme", "s_ajouter_rg"), &nul);
        if (!nul && !ajouter) continue;
        if (connecteur_branche_existe(nullptr, c, &d)) continue;
        branche_creer_auto(nullptr, c, &d);
    }
}

int connecteur_branche_existe(ii* branche, const ii* connecteur, const ii* diagramme)
{
    bd_base* base = cn::base();
    for (const ii& b : cn::membres(base, connecteur, ak("les_rg_connecteur"))) {
        ii d{};
        if (cn::diagramme_de(base, &b, &d) && (cn::meme(d, *diagramme) || ii_est_nul(diagramme))) {
            if (branche) *branche = b;
            return 1;
        }
    }
    return 0;
}

int branche_point_situer(fen_repres* f, const ii* branche, const point& pt, double* jusque, double* total)
{
    bd_base* base = cn::base();
    const meta_attr* al = cn::a("rg_connecteur", "les_points");
    const uint32_t style = cn::entier(base, branche, cn::a("rg_connecteur", "categorie"));
    std::vector<point> pts = cn::points_traces(cn::points(base, branche, al), style);
    if (pts.size() < 2) return 0;
    /* Only what shows counts: the line is cut where it leaves each end's symbol, as its marks are
    ** placed, so that the ends' thirds are thirds of the visible line whatever the boxes' sizes. */
    point debut = pts.front(), fin = pts.back();
    int i1 = 0, i2 = int(pts.size()) - 1;
    for (int bout = 0; bout < 2; ++bout) {
        ii symbole{};
        rect r{};
        int indice = 0;
        point croise{};
        if (!cn::lien(base, branche, cn::a("rg_connecteur", bout ? "le_choix_b2" : "le_choix_b1"), &symbole) ||
            !boite_rectangle_lire(base, &symbole, &r))
            continue;
        if (!symbole_intersection(cn::forme_du_symbole(base, &symbole), &r, pts.data(), int(pts.size()), bout ? 0 : 1, &croise,
                                  &indice))
            continue;
        if (bout) fin = croise, i2 = indice;
        else debut = croise, i1 = indice;
    }
    std::vector<point> vue;
    if (i1 <= i2 + 1) {
        vue.push_back(debut);
        for (int i = std::max(i1, 1); i <= std::min(i2, int(pts.size()) - 2); ++i) vue.push_back(pts[size_t(i)]);
        vue.push_back(fin);
    } else {
        vue = pts;      /* overlapping symbols: nothing sensible to cut */
    }
    const point tol = f ? f->marge : point{100, 100};
    /* A curved line is already its curve here. */
    return ligne_point_situer(vue.data(), int32_t(vue.size()), style == 1 ? LIGNE_DROITE : 0, pt, std::max(tol.x, tol.y), jusque,
                              total);
}

int connecteur_clic_pourcent(fen_repres* f, const point& pt, const ii* connecteur)
{
    bd_base* base = cn::base();
    const std::vector<ii> branches = cn::membres(base, connecteur, ak("les_rg_connecteur"));
    if (branches.empty()) return -1;
    double jusque = 0, total = 0;
    if (!branche_point_situer(f, &branches[0], pt, &jusque, &total)) return -1;
    return total > 0 ? int(jusque / total * 100.0) : 50;
}

int connecteur_clic_direction(fen_repres* f, const point& pt, const ii* connecteur, ii* direction)
{
    const int p = connecteur_clic_pourcent(f, pt, connecteur);
    if (p < 0 || (p >= 31 && p <= 69)) return 0;
    const notation n = fen_notation(f);
    const bool proche = fen_notation_marques(f) ? n.mot[NOT_POS_G] == 0 : n.mot[NOT_POS_T] == 0;
    const uint32_t voulue = (p <= 30) != proche ? 1 : 0;
    bd_base* base = cn::base();
    for (const ii& d : cn::membres(base, connecteur, ak("les_direction")))
        if (cn::entier(base, &d, cn::a("direction", "extremite")) == voulue) {
            *direction = d;
            return 1;
        }
    return 0;
}

int zoq_obj_connecteur(const ii* occ, intptr_t* message)
{
    const bool newera = (mode_travail & MODE_NEWERA) != 0;
    switch (message[0]) {
    case 1: {
        std::string p = cpt::liste_texte(LISTE_PREFIXE_CONNECTEURS, 0);
        if (!p.empty()) g_prefixe = p;
        cpt::trig_enregistrer(0xA081, &trig_creation, {"connecteur"});
        cpt::trig_enregistrer(0x5088 | BD_TRIG_SANS_VALEUR, &trig_nom, {}, {"connecteur.nom"});
        notation_triggers_enregistrer();
        return 1;
    }
    case 2:
        return 1;
    case 9: {
        const auto* m = reinterpret_cast<const msg_point*>(message);
        if (newera || !occ || !m->fen) return 1;
        ii d{};
        if (connecteur_clic_direction(m->fen, m->pt, occ, &d)) edition_rapide_ouvrir(EDITION_CONNECTIVITE, m->fen, m->pt_ecran, &d);
        else edition_rapide_ouvrir(EDITION_CONNECTEUR, m->fen, m->pt_ecran, occ);
        return 1;
    }
    case 10:
        if (newera) return 1;
        ecran_description_ouvrir(appli()->bureau, "e17connecteur", "t17connecteur", occ);
        return 1;
    case 13:
        if (newera) {
            sys_beep();
            return 1;
        }
        ecran_description_ouvrir(appli()->bureau, "e17connecteur", "t17connecteur", occ);
        return 1;
    case 14:
        cn::occ_montrer(cn::base(), occ, ak("nom"), ak("les_rg_connecteur"), reinterpret_cast<const fen_repres*>(message[1]));
        return 1;
    case COMP_PAGE:
    case COMP_PAGE_MENU: {
        /* The NewEra pages show only a connector of their kind of schema. */
        const auto* page = reinterpret_cast<const meta_page*>(message[1]);
        return page ? svw_page_refusee(cn::base(), occ, "connecteur", int32_t(page->no_ressource)) : 0;
    }
    case COMP_NAVIGATION:
        connecteur_liste_trier(reinterpret_cast<const meta_table*>(message[1]), message[2]);
        return 0;
    case COMP_PORTE_DEFAUT: {
        const auto* e = reinterpret_cast<const meta_element*>(message[1]);
        auto* texte = reinterpret_cast<const char**>(message[2]);
        if (!e || !texte || !e->pmattr_calc || e->pmattr_calc->numero != 20831) return 1;
        *texte = montre_defaut(cn::base(), reinterpret_cast<const ii*>(message[3]));
        return 1;
    }
    case 103: {
        const auto* f = reinterpret_cast<const fen_repres*>(message[1]);
        return occ && f && connecteur_branche_existe(nullptr, occ, &f->diagramme);
    }
    case 104: {
        const auto* f = reinterpret_cast<const fen_repres*>(message[1]);
        if (occ && f) branche_creer_auto(nullptr, occ, &f->diagramme);
        return 1;
    }
    case 105: {
        const auto* f = reinterpret_cast<const fen_repres*>(message[1]);
        if (!occ || !f) return 1;
        bd_base* base = cn::base();
        for (const ii& b : cn::membres(base, occ, ak("les_rg_connecteur"))) {
            ii d{};
            if (cn::diagramme_de(base, &b, &d) && cn::meme(d, f->diagramme) && cn::existe(base, &b)) bdut_detruire(base, &b);
        }
        return 1;
    }
    default:
        return 0;
    }
}
