/*
** modeller/behaviour/relationnel/schema.cpp  --  the schema's behaviour: its screen, its description
** pages, moves under another schema and its NewEra category
**
** A root diagram schema cannot be deleted from a screen and an external
** schema takes no sub-schema.  When a schema is moved under another, the
** windows whose model root it was follow the new root.  Its NewEra category
** makes it a database schema (propagated to its sub-schemas with the
** predefined scope of that propagation, with SuperView aliases) or a SuperView (integration allowed, a viewpoint on its diagram);
** both get the NewEra fonts on their diagram and an extension per column.
**
** Interface (comportement_relationnel.h):  dez_obj_repres_velq
** Calls:      modeller/behaviour, modeller/screens (ecran.h), modeller/diagram (window records),
**             modeller/workmodes/newera (newera_affichage_defaut), modeller/targethost,
**             modeller/integration/scopes (the predefined scope of the sub-schemas)
*/
#include "modeller/behaviour/relationnel/comportement_relationnel.h"
#include "modeller/behaviour/relationnel/rel_int.h"

#include "modeller/diagram/diagramme.h"
#include "modeller/integration/scopes/portees.h"
#include "modeller/relational/edition.h"
#include "modeller/screens/ecran.h"
#include "modeller/shell/appli.h"
#include "modeller/shell/voisins.h"
#include "modeller/targethost/cible_hote.h"
#include "modeller/workmodes/newera/newera.h"

#include "platform/base/gui/dlg.h"
#include "platform/base/sys_temps.h"
#include "repository/api/ii_membres.h"

#include <cstdlib>
#include <cstring>

using namespace rel;

namespace {

constexpr uint32_t CHAINE_SCHEMA_EXTERNE = 21104;
constexpr uint32_t LISTE_FONTES_NEWERA = 20107;
constexpr uint32_t SCOPE_PROPAGATION_SOUS = 21020;
constexpr int32_t PAGE_DELPHI = 11021, PAGE_HORS_DELPHI = 11044;
constexpr uint32_t PAGE_COMMENTAIRE_MIN = 6000, PAGE_COMMENTAIRE_MAX = 6010;

const char* const TABLES_SANS_NAVIGATION[] = {"t64repres_velq",  "t65repres_velq",  "t98repres_velq",
                                              "t99repres_velq",  "t100repres_velq", "t101repres_velq"};

bool g_inscrits = false;

/* ---- step O: the schema's screen ---------------------------------------- */

const meta_page* page_commentaire(const meta_ecran* e)
{
    const uint32_t nb = e->ppmpage.nb();
    if (!nb) return nullptr;
    /* From the last page backwards; when none is a comment page the search ends on the first. */
    for (uint32_t i = nb; i-- > 0;) {
        const meta_page* p = e->ppmpage[i];
        if (p->no_ressource >= PAGE_COMMENTAIRE_MIN && p->no_ressource <= PAGE_COMMENTAIRE_MAX) return p;
    }
    return e->ppmpage[0];
}

void ecran_schema_ouvrir(const ii* schema, bool commentaire)
{
    bd_base* b = base();
    const char* nom = "e26schema";
    if (mode_newera()) {
        bool nul = false;
        uint32_t categorie = cpt::lire_entier(b, schema, A("repres_velq", "s_categorie"), &nul);
        if (nul || (categorie != NEWERA_SCHEMA_DB && categorie != NEWERA_SUPERVIEW)) {
            sys_beep();
            return;
        }
        nom = categorie == NEWERA_SCHEMA_DB ? "e102db_schema" : "e101sw_schema";
    }
    ecran_cible c;
    if (!ecran_cible_trouver(nom, nullptr, 0, C("repres_velq"), nullptr, &c) || !c.ecran || !c.ecran->ppmtable.nb()) {
        sys_beep();
        return;
    }
    const meta_table* premiere = c.ecran->ppmtable[0];
    ii occ = *schema;
    if (premiere->pmcomp == C("represent") && !cpt::lien(b, schema, A("repres_velq", "le_represent"), &occ)) return;
    hmem h = 0;
    ecran_ouvrir(&h, appli()->bureau, c.ecran, commentaire ? page_commentaire(c.ecran) : nullptr, {{premiere, 1, &occ}});
}

/* ---- trigger A: a new parent ------------------------------------------- */

void trig_parent(trig_appel* t)
{
    bd_base* b = t->base;
    const ii* schema = t->occurrence;
    if (!cpt::existe(b, schema)) return;
    ii parent{};
    const bool a_parent = cpt::lien(b, schema, A("repres_velq", "le_repres_velq_su"), &parent);
    /* The model root of the windows is the root of the new tree: a parent may itself be a sub-schema. */
    ii nouveau = *schema;
    if (a_parent) schema_racine_get(b, &nouveau, &parent);
    ii represent{};
    cpt::lien(b, &nouveau, A("repres_velq", "le_represent"), &represent);
    std::vector<fen_repres*> fenetres(fen_repres_enumerer(nullptr, 0));
    fenetres.resize(fen_repres_enumerer(fenetres.data(), uint32_t(fenetres.size())));
    for (fen_repres* f : fenetres) {
        /* Also the windows that show the schema itself: a schema taken out of a tree
        ** becomes their root again. */
        if (!f || f->base != b || !(egaux(f->repres_racine, *schema) || egaux(f->repres, *schema))) continue;
        f->repres_racine = nouveau;
        f->modele_racine = represent;
    }
    if (!a_parent) return;
    /* A sub-schema has no categories of action or symbols of its own. */
    /* Only screens of those names: the generated screen of a schema shows those lists among
    ** all its other pages, and the user may be editing the schema in it right now. */
    for (const char* nom : {"e65categories_d_action", "e64symboles"}) {
        const meta_ecran* e = ecran_nomme(nom);
        const meta_table* t = e && e->ppmtable.nb() ? e->ppmtable[0] : nullptr;
        if (!t) continue;
        hmem h = 0;
        while (ecran_chercher(&h, e, nullptr, {{t, 1, schema}}) && h) {
            ecran_liberer(h);
            h = 0;
        }
    }
}

/* ---- trigger B: a new NewEra category ------------------------------------ */

bool premier_diagramme(bd_base* b, const ii* schema, ii* sortie)
{
    for (const ii& d : ii_membres(b, schema, A("repres_velq", "les_diagramme")))
        if (cpt::existe(b, &d)) {
            *sortie = d;
            return true;
        }
    return false;
}

/* The NewEra fonts of a diagram: rows "number;prefix;shown" of a string list. */
void fontes_newera(bd_base* b, const ii* schema, const ii* diagramme)
{
    const meta_attr* numero = A("fonte", "numero");
    const meta_attr* prefix = A("fonte", "prefix");
    const meta_attr* montre = A("fonte", "prefix_disp");
    const std::vector<ii> existantes = ii_membres(b, diagramme, A("diagramme", "les_fonte"));
    for (uint32_t i = 0;; ++i) {
        std::string ligne = cpt::liste_texte(LISTE_FONTES_NEWERA, i);
        if (ligne.empty()) break;
        size_t p1 = ligne.find(';'), p2 = p1 == std::string::npos ? p1 : ligne.find(';', p1 + 1);
        if (p2 == std::string::npos) continue;
        uint32_t n = uint32_t(std::strtoul(ligne.c_str(), nullptr, 10));
        ii fonte{};
        for (const ii& f : existantes) {
            bool nul = false;
            if (cpt::lire_entier(b, &f, numero, &nul) == n && !nul) fonte = f;
        }
        if (ii_est_nul(&fonte)) {
            fonte = creer(b, C("fonte"));
            cpt::ecrire_lien(b, &fonte, A("fonte", "le_repres_velq"), schema);
            cpt::ecrire_lien(b, &fonte, A("fonte", "le_diagramme"), diagramme);
            cpt::ecrire_entier(b, &fonte, numero, n);
        }
        /* An empty prefix is stored as none: the attribute refuses an empty text. */
        texte_ecrire(b, &fonte, prefix, ligne.substr(p1 + 1, p2 - p1 - 1));
        cpt::ecrire_entier(b, &fonte, montre, std::strtoul(ligne.c_str() + p2 + 1, nullptr, 10) ? 1 : 0);
    }
}

/* An alias that follows the name: the coded name, else the name. */
void alias_calculer(bd_base* b, const ii* occ, const char* comp)
{
    const meta_attr* alias = A(comp, "svw_alias");
    if (!cpt::est_nul(b, occ, alias)) return;
    bool nul = false;
    std::string nom = texte(b, occ, A(comp, "nom_code"), &nul);
    if (nul || nom.empty()) nom = texte(b, occ, A(comp, "nom"));
    texte_ecrire(b, occ, alias, nom);
    cpt::ecrire_entier(b, occ, A(comp, "svw_alias_calcule"), 1);
}

void trig_categorie(trig_appel* t)
{
    bd_base* b = t->base;
    const ii* schema = t->occurrence;
    if (!cpt::existe(b, schema)) return;
    bool nul = false;
    const uint32_t categorie = cpt::lire_entier(b, schema, A("repres_velq", "s_categorie"), &nul);
    if (nul) {
        if (mode_newera()) return;
        const meta_attr* maitresse = A("table", "est_maitresse");
        for (const ii& table : ii_membres(b, schema, A("repres_velq", "les_table")))
            if (cpt::existe(b, &table) && !cpt::est_nul(b, &table, maitresse)) cpt::ecrire_entier(b, &table, maitresse, 0);
        return;
    }
    bool alias = false;
    ii diagramme{};
    const bool a_diagramme = premier_diagramme(b, schema, &diagramme);
    if (categorie == NEWERA_SCHEMA_DB) {
        /* A database schema hands its changes down to its SuperViews with the
        ** predefined scope of that propagation, adapted to its project. */
        ii projet{};
        bd_valeur portee{};
        if (cpt::lien(b, schema, A("repres_velq", "le_projet"), &projet) &&
            scope_predefini_valeur(b, &projet, SCOPE_PROPAGATION_SOUS, &portee) == 0)
            bdut_modifier(b, schema, A("repres_velq", "s_params_sous"), &portee);
        cpt::ecrire_entier(b, schema, A("repres_velq", "s_propage_sous"), 1);
        alias = true;
    } else if (categorie == NEWERA_SUPERVIEW) {
        cpt::ecrire_entier(b, schema, A("repres_velq", "s_integ_permis"), 1);
        cpt::ecrire_entier(b, schema, A("repres_velq", "s_propage_super"), 0);
        if (a_diagramme && cpt::est_nul(b, &diagramme, A("diagramme", "s_viewpoint")))
            cpt::ecrire_entier(b, &diagramme, A("diagramme", "s_viewpoint"), 0);
    } else {
        return;
    }
    /* The NewEra fonts and display defaults belong to the work mode: a model
    ** edited outside it keeps the fonts and display options its user chose. */
    if (a_diagramme && mode_newera()) {
        fontes_newera(b, schema, &diagramme);
        if (fen_repres* f = fen_repres_chercher(b, &diagramme)) newera_affichage_defaut(f);
    }
    if (alias)
        for (const ii& table : ii_membres(b, schema, A("repres_velq", "les_table")))
            if (cpt::existe(b, &table)) alias_calculer(b, &table, "table");
    const meta_attr* extension = A("colonne", "le_svw_colext");
    for (const ii& colonne : ii_membres(b, schema, A("repres_velq", "les_colonne"))) {
        if (!cpt::existe(b, &colonne)) continue;
        ii e{};
        if (!cpt::lien(b, &colonne, extension, &e)) {
            e = creer(b, C("svw_colext"));
            cpt::ecrire_lien(b, &e, A("svw_colext", "le_repres_velq"), schema);
            cpt::ecrire_lien(b, &e, A("svw_colext", "le_colonne"), &colonne);
        }
        if (alias) alias_calculer(b, &colonne, "colonne");
    }
}

int page_autorisee(const ii* schema, intptr_t* message)
{
    const auto* p = reinterpret_cast<const meta_page*>(message[1]);
    if (!p) return 0;
    /* Each of the two pages belongs to one side of the Delphi work mode. */
    if (p->no_ressource == PAGE_DELPHI) return mode_delphi() ? 1 : 0;
    if (p->no_ressource == PAGE_HORS_DELPHI) return mode_delphi() ? 0 : 1;
    return cmd_cible_valide(base(), int32_t(p->no_ressource), schema);
}

int navigation(intptr_t* message)
{
    const auto* t = reinterpret_cast<const meta_table*>(message[1]);
    if (!t) return 0;
    if (t->nom)
        for (const char* n : TABLES_SANS_NAVIGATION)
            if (std::strcmp(t->nom, n) == 0) return 1;
    return t->pmecran && t->pmecran->ppmpage.nb() == 1 ? 1 : 0;
}

}  // namespace

int dez_obj_repres_velq(const ii* occ, intptr_t* message)
{
    const bool schema = occ && !ii_est_nul(occ);
    switch (message[0]) {
    case COMP_DEBUT:
        /* The schema tree's own triggers (names, paths, bridges) are the shell's,
        ** installed once at start-up with the other repository triggers. */
        if (!g_inscrits) {
            g_inscrits = true;
            comportement_oubli_ajouter([] { g_inscrits = false; });
            cpt::trig_enregistrer(0x5108, &trig_parent, {}, {"repres_velq.le_repres_velq_su"});
            cpt::trig_enregistrer(0x5288, &trig_categorie, {}, {"repres_velq.s_categorie"});
        }
        return 1;
    case 10:
    case 13:
        if (schema) ecran_schema_ouvrir(occ, message[0] == 10);
        return 1;
    case 14: {
        ii d{};
        if (!schema || !premier_diagramme(base(), occ, &d)) {
            sys_beep();
            return 1;
        }
        comp_envoyer(base(), ii_to_pmcomp(base(), d.objet), &d, message);
        return 1;
    }
    case COMP_OPERATIONS:
        if (schema && vrai(base(), occ, A("repres_velq", "est_diagramme")) &&
            cpt::est_nul(base(), occ, A("repres_velq", "le_repres_velq_su")))
            message[1] &= ~intptr_t(OP_MASQUE_DETRUIRE);
        return 1;
    case COMP_CLE_TROUVEE:
        if (bool nul = false; schema && !vrai(base(), occ, A("repres_velq", "est_diagramme"), &nul) && !nul) {
            alerte_fmt(-1, -1, int32_t(CHAINE_SCHEMA_EXTERNE), BOUTONS_OK, REP_OK, 0);
            return 1;
        }
        return 0;
    case COMP_PAGE:
    case COMP_PAGE_MENU: return page_autorisee(occ, message);
    case COMP_NAVIGATION: return navigation(message);
    default: return 0;
    }
}
