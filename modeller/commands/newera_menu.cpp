/*
** modeller/commands/newera_menu.cpp  --  the NewEra menu: its state, its commands and the Viewpoint submenu
**
** A schema of the NewEra work mode is an ordinary schema (category 0), the
** DB schema (1) or a SuperView over it (2); the menu offers what the
** window's kind can do.  A SuperView's window keeps the table of its tables
** (the master and the chain below it, each row flagged when it belongs to
** the chain itself); the column items and the viewpoints count only what is
** in that table.
**
** Interface (voisins_commandes.h):  newera_menu_etat, newera_commande, viewpoint_changer
** Calls:     modeller/workmodes/newera (the work mode's own commands), modeller/relational (the
**            SuperView table), modeller/integration (possible values), modeller/screens
*/
#include "modeller/commands/commandes_int.h"
#include "modeller/commands/voisins_commandes.h"

#include "modeller/behaviour/comportement.h"
#include "modeller/diagram/diagramme.h"
#include "modeller/integration/schemas/schema_copie.h"
#include "modeller/relational/boite.h"
#include "modeller/relational/presentation/presentation.h"
#include "modeller/screens/ecran.h"
#include "modeller/screens/ecran_int.h"
#include "modeller/screens/occ_liste.h"
#include "modeller/shell/erreurs.h"
#include "modeller/shell/shell.h"
#include "modeller/workmodes/newera/newera.h"
#include "repository/api/ii_membres.h"

#include "platform/base/erreur.h"
#include "platform/base/gui/menu.h"
#include "platform/base/gui/attente.h"
#include "platform/base/sys_temps.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// Consecutive numbers matter twice: NE_VALEURS to NE_AFFICHES index the page tables in
// newera_commande, and the offset of a VP_ item from VP_INTEGRE is the value stored in
// s_viewpoint, so VP_FORME is 1 and VP_DB is 2.
enum : int32_t {
    NE_TABLES = 4609, NE_RELATIONS = 4610, NE_SUPERVIEWS = 4611, NE_DESCRIPTION = 4613, NE_JOINTURES = 4614,
    NE_FORME = 4615, NE_VALEURS = 4616, NE_SAISIE = 4617, NE_AFFICHES = 4618, NE_VERIFIER = 4620,
    NE_GENERER = 4621, NE_SYNCHRO = 4622, NE_BARRES = 4624, NE_VIEWPOINT = 4625, NE_AFFICHAGE = 4626,
    NE_VALEURS_MAJ = 4628, NE_DEFINIR_DB = 4630,
    VP_INTEGRE = 5633, VP_FORME = 5634, VP_DB = 5635,
    GROUPE_VIEWPOINT = 0x1600,
};
enum : uint32_t { CATEGORIE_DB = 1, CATEGORIE_SUPERVIEW = 2 };
/* What a table box and a connector symbol are told: hidden, shown, noted again. */
enum : intptr_t { MSG_BOITE_CACHER = 23, MSG_BOITE_MONTRER = 106, MSG_BOITE_NOTER = 100 };

uint32_t categorie(fen_repres* f) { return cmd::lire_entier(f->base, &f->repres, cmd::attr("repres_velq", "s_categorie")); }

std::vector<ii> voisins(bd_base* b, const ii* o, const char* comp, const char* attribut)
{
    return ii_membres(b, o, cmd::attr(comp, attribut));
}

/* The row of the window's SuperView table for a table, or null. */
const superview_ligne* ligne_de(const std::vector<superview_ligne>* sv, const ii& table)
{
    // Without a SuperView table nothing is found. A row returned points into the caller's vector
    // and is good only while that vector lives unchanged.
    if (!sv) return nullptr;
    auto it = std::find_if(sv->begin(), sv->end(), [&](const superview_ligne& l) { return l.table == table.objet; });
    return it == sv->end() ? nullptr : &*it;
}

/* A screen on the representation itself, at the page that lists what its name shows. */
void ecran_representation(fen_repres* f, const char* description)
{
    ecran_ouvrir_sur(f->fenetre, description, f->base, &f->repres, 0);
}

/* The members the screen browses over the representation, as its own
** browsing lists them: the member concept prepares the list (message 89
** sorts it, and a SuperView screen keeps only the tables of its chain). */
std::vector<db_objet> membres_parcourus(fen_repres* f, const char* description, const meta_comp* membre)
{
    std::vector<db_objet> r;
    ecran_cible c;
    // An unknown member or a screen without a target gives an empty list, which ecran_membre
    // answers with a beep.
    if (!membre || !ecran_cible_trouver(description, nullptr, 0, membre, nullptr, &c)) return r;
    const meta_table* t = c.table;
    occ_liste_descripteur d{};
    ii proprietaire{};
    liste_prog_preparer(f->base, membre, &d, nullptr, &proprietaire, nullptr);
    // The message carries pointers cast to integers. The member concept can change d through them,
    // so it is sent before d is given to occ_liste_creer.
    intptr_t m[3] = {COMP_NAVIGATION, reinterpret_cast<intptr_t>(t), reinterpret_cast<intptr_t>(&d)};
    comp_envoyer(f->base, membre, nullptr, m);
    hmem liste = occ_liste_creer(&d);
    a_la_sortie liberer([&] { occ_liste_liberer(liste); });
    bd_valeur a0{};
    // Argument 0 of the list is the representation itself: its bytes go in first, then the type
    // marks the value as an ii.
    std::memcpy(&a0, &f->repres, sizeof f->repres);
    a0.type = bd_type_ii();
    occ_liste_arg_set(liste, 0, f->base, &a0);
    occ_liste_executer(liste);
    hmem lignes = occ_liste_lignes_vec(liste);
    const uint32_t nb = lignes ? vec_get_nb(qor_ctx(), lignes) : 0;
    // The objects are copied out because the list is released when the function returns.
    for (uint32_t i = 0; i < nb; ++i) r.push_back(*static_cast<const db_objet*>(vec_get_ptr(qor_ctx(), lignes, i)));
    return r;
}

/* A screen on one member of the representation: the first one the diagram
** draws (in drawing order) that the screen's list holds, else the list's
** first; an empty list beeps. */
void ecran_membre(fen_repres* f, const char* description, const char* membre, int32_t page = 0)
{
    const std::vector<db_objet> liste = membres_parcourus(f, description, cmd::comp(membre));
    if (liste.empty()) {
        sys_beep();
        return;
    }
    const meta_comp* rg_table = cmd::comp("rg_table");
    const meta_comp* rg_connecteur = cmd::comp("rg_connecteur");
    // A member that is neither table nor column is looked for among the connector symbols.
    const bool tables = std::strcmp(membre, "table") == 0, colonnes = std::strcmp(membre, "colonne") == 0;
    // Stays the choice when the diagram is null or draws nothing that the list holds.
    ii choisi = ii_de_objet(liste.front());
    if (!ii_est_nul(&f->diagramme)) {
        bd_programme* requete = repres_requete_get(5);
        // Declared before run and therefore destroyed after it: the request is released once its
        // execution is closed.
        a_la_sortie liberer([&] { repres_requete_liberer(requete); });
        ii repres{}, role{};
        bd_run_garde run(bd_exec(f->base, requete, &f->diagramme, &repres, &role));
        while (bd_suivant(run.get())) {
            if (ii_est_nul(&role)) continue;
            const meta_comp* c = ii_to_pmcomp(f->base, role.objet);
            ii candidat{};
            // Marked null by its flag. A role of another kind, or a table without columns, leaves
            // it so, and the row is skipped below.
            candidat.flags = II_NUL;
            if (c == rg_table && (tables || colonnes)) {
                ii table{};
                if (!cmd::lire_lien(f->base, &role, cmd::attr("rg_table", "le_table"), &table)) continue;
                if (tables) {
                    candidat = table;
                } else {
                    const std::vector<ii> cols = voisins(f->base, &table, "table", "les_colonne");
                    // Only the first column of each drawn table is tried. If the list does not
                    // hold it, the search moves to the next role, not to the next column.
                    if (!cols.empty()) candidat = cols.front();
                }
            } else if (c == rg_connecteur && !tables && !colonnes) {
                cmd::lire_lien(f->base, &role, cmd::attr("rg_connecteur", "le_connecteur"), &candidat);
            }
            if (ii_est_nul(&candidat)) continue;
            // The diagram may draw what the screen does not list, such as a table outside a
            // SuperView's chain, so a candidate counts only when the list holds it. The first that
            // passes ends the loop.
            if (std::find(liste.begin(), liste.end(), candidat.objet) != liste.end()) {
                choisi = candidat;
                break;
            }
        }
    }
    ecran_ouvrir_sur(f->fenetre, description, f->base, &choisi, page);
}

/* The table boxes (or connector symbols) of an occurrence in the window's diagram. */
std::vector<ii> symboles(fen_repres* f, const ii& occ, const char* comp, const char* collection)
{
    std::vector<ii> r;
    const meta_attr* graphique = cmd::attr(comp, "le_rep_graphique");
    const meta_attr* diagramme = cmd::attr("rep_graphique", "le_diagramme");
    // The std::string makes this a comparison of text, not of addresses; the result names the
    // component that owns the collection.
    for (const ii& s : voisins(f->base, &occ, comp == std::string("rg_table") ? "table" : "connecteur", collection)) {
        ii g{}, d{};
        // A symbol is kept when its graphic leads to the window's own diagram. One drawn in
        // another diagram, or with either link missing, is dropped.
        if (cmd::lire_lien(f->base, &s, graphique, &g) && cmd::lire_lien(f->base, &g, diagramme, &d) &&
            d.objet == f->diagramme.objet)
            r.push_back(s);
    }
    return r;
}

// The message goes to the concept of the occurrence itself, with its other three slots at 0.
// viewpoint_changer uses the answer to decide whether the flags of a box are written.
int envoyer(bd_base* b, const ii& occ, intptr_t numero)
{
    intptr_t message[4] = {numero, 0, 0, 0};
    return comp_envoyer(b, ii_to_pmcomp(b, occ.objet), &occ, message);
}

void booleen_ecrire(bd_base* b, const ii& o, const meta_attr* a, bool v) { cpt::ecrire_entier(b, &o, a, v ? 1 : 0); }

}  // namespace

void newera_menu_etat(fen_repres* f, menu_h menu)
{
    if (!f || !menu) return;
    bd_base* b = f->base;
    const uint32_t k = categorie(f);
    const std::vector<ii> tables = voisins(b, &f->repres, "repres_velq", "les_table");
    uint32_t nb_tables = uint32_t(tables.size()), nb_colonnes = 0, nb_connecteurs = 0;
    bdut_nb_voisins(b, &f->repres, cmd::attr("repres_velq", "les_colonne"), &nb_colonnes);
    bdut_nb_voisins(b, &f->repres, cmd::attr("repres_velq", "les_connecteur"), &nb_connecteurs);
    uint32_t formes = nb_tables, colonnes = nb_colonnes;
    std::unique_ptr<std::vector<superview_ligne>> sv;
    if (k == CATEGORIE_SUPERVIEW) {
        /* A SuperView counts only its own tables and their columns. */
        sv = superview_tables_get(b, &f->repres);
        colonnes = 0;
        for (const ii& t : tables) {
            // With 5 tables, 3 of them in the SuperView table with 4, 2 and 6 columns, formes
            // falls from 5 to 3 and colonnes climbs from 0 to 12. Without a SuperView table both
            // end at 0.
            if (ligne_de(sv.get(), t)) {
                uint32_t n = 0;
                bdut_nb_voisins(b, &t, cmd::attr("table", "les_colonne"), &n);
                colonnes += n;
            } else {
                --formes;
            }
        }
    }
    const bool db = k == CATEGORIE_DB, vue = k == CATEGORIE_SUPERVIEW, l_un = db || vue;
    // An item the menu lacks is passed over, so the lines below need no test of their own.
    auto activer = [&](int32_t id, bool actif) { if (menu_valid_id(menu, id)) menu_activer(menu, id, actif ? 1 : 0); };
    for (int32_t id : {NE_TABLES, NE_RELATIONS, NE_SUPERVIEWS, NE_SYNCHRO}) activer(id, db);
    for (int32_t id : {NE_DESCRIPTION, NE_VIEWPOINT}) activer(id, vue);
    activer(NE_JOINTURES, l_un && nb_connecteurs != 0);
    activer(NE_FORME, l_un && formes != 0);
    for (int32_t id : {NE_VALEURS, NE_SAISIE, NE_AFFICHES}) activer(id, l_un && colonnes != 0);
    for (int32_t id : {NE_BARRES, NE_AFFICHAGE}) activer(id, l_un);
    for (int32_t id : {NE_VERIFIER, NE_GENERER}) activer(id, vue && nb_tables != 0);
    activer(NE_VALEURS_MAJ, db && nb_tables != 0);
    activer(NE_DEFINIR_DB, k == 0);
    menu_h points = 0;
    if (menu_get_menu(menu, GROUPE_VIEWPOINT, &points) && points) {
        // The three marks are cleared first, so that at most one remains; outside a SuperView none
        // does.
        for (int32_t id : {VP_INTEGRE, VP_FORME, VP_DB})
            if (menu_valid_id(points, id)) menu_marquer(points, id, 0);
        if (vue) {
            // s_viewpoint is an offset: 1 gives 5633 + 1 = 5634, VP_FORME. A value that leads to
            // no item marks nothing.
            const int32_t marque = VP_INTEGRE + int32_t(cmd::lire_entier(b, &f->diagramme, cmd::attr("diagramme", "s_viewpoint")));
            if (menu_valid_id(points, marque)) menu_marquer(points, marque, 1);
        }
    }
}

int newera_commande(fen_repres* f, int32_t id)
{
    // An answer of 0 leaves the command to other handlers. NE_VIEWPOINT lies in the range but
    // carries a submenu, whose commands belong to viewpoint_changer.
    if (id < NE_TABLES || id > NE_DEFINIR_DB || id == NE_VIEWPOINT) return 0;
    // Any category other than DB gets the SuperView screens below.
    const bool db = categorie(f) == CATEGORIE_DB;
    switch (id) {
    case NE_TABLES: ecran_representation(f, "e100db_tables"); return 1;
    case NE_RELATIONS: ecran_representation(f, "e99db_connecteurs"); return 1;
    case NE_SUPERVIEWS: ecran_representation(f, "e98db_superviews"); return 1;
    case NE_DESCRIPTION: ecran_representation(f, "e101sw_schema"); return 1;
    case NE_JOINTURES:
        ecran_membre(f, db ? "e97db_connecteur" : "e96sw_connecteur", "connecteur");
        return 1;
    case NE_FORME: ecran_membre(f, db ? "e95db_table" : "e92sw_table", "table"); return 1;
    case NE_VALEURS:
    case NE_SAISIE:
    case NE_AFFICHES: {
        /* Possible values, input and display attributes: the column screen at that page. */
        static const int32_t pages_db[] = {23632, 23633, 23635}, pages_sv[] = {23532, 23534, 23536};
        // Both page tables follow the order of the three commands: NE_AFFICHES - NE_VALEURS is 2,
        // which gives 23635 for a DB schema and 23536 otherwise.
        const int32_t page = (db ? pages_db : pages_sv)[id - NE_VALEURS];
        ecran_membre(f, db ? "e94db_colonne" : "e93sw_colonne", "colonne", page);
        return 1;
    }
    case NE_VERIFIER: superview_verifier(f->base, &f->repres); return 1;
    case NE_GENERER: superview_generer(f->base, &f->repres); return 1;
    case NE_SYNCHRO: newera_synchro_dlg(f->fenetre, f->base, &f->repres); return 1;
    case NE_VALEURS_MAJ: newera_valeurs_possibles_maj(f->base, &f->repres); return 1;
    case NE_AFFICHAGE: newera_affichage_dlg(f); return 1;
    case NE_DEFINIR_DB:
        if (schema_db_definir(f)) palettes_selon_mode(f);
        return 1;
    case NE_BARRES: barres_outils_dlg(f); return 1;
    default:
        /* 4612, 4619, 4623, 4627 and 4629 name no item: left to the other handlers. */
        return 0;
    }
}

int viewpoint_changer(fen_repres* f, int32_t id)
{
    if (id < VP_INTEGRE || id > VP_DB) return 0;
    contexte_module* ctx = qor_ctx();
    bd_base* b = f->base;
    const uint32_t v = uint32_t(id - VP_INTEGRE);
    wait_rec attente;
    wait_init(ctx, &attente);
    // Ends the wait on every way out, the rethrow below included.
    a_la_sortie fin([&] { wait_exec(&attente, 2); });
    erreur_cadre cadre(ctx);
    try {
        // The viewpoint and the flags of the boxes are written under one transaction; an error
        // leaves the block before fin is called.
        bd_log_garde transaction(b, nullptr);
        cpt::ecrire_entier(b, &f->diagramme, cmd::attr("diagramme", "s_viewpoint"), v);
        const std::unique_ptr<std::vector<superview_ligne>> sv = superview_tables_get(b, &f->repres);
        const meta_attr* graphique = cmd::attr("rg_table", "le_rep_graphique");
        const meta_attr* choisi = cmd::attr("rep_graphique", "est_select");
        const meta_attr* cache = cmd::attr("rep_graphique", "est_cache");
        for (const ii& t : voisins(b, &f->repres, "repres_velq", "les_table")) {
            const superview_ligne* l = ligne_de(sv.get(), t);
            // Tables outside the SuperView table keep the state they have.
            if (!l) continue;
            /* The form viewpoint shows only the chain itself. */
            const intptr_t msg = v == 1 && !l->appartenance ? MSG_BOITE_CACHER : MSG_BOITE_MONTRER;
            for (const ii& boite : symboles(f, t, "rg_table", "les_rg_table")) {
                // est_cache is written only if the box answered the message, so flag and box stay
                // in step. Hiding also clears est_select, so that a hidden box does not stay
                // selected; showing leaves the selection alone.
                if (envoyer(b, boite, msg)) {
                    ii g{};
                    if (cmd::lire_lien(b, &boite, graphique, &g)) {
                        if (msg == MSG_BOITE_CACHER) booleen_ecrire(b, g, choisi, false);
                        booleen_ecrire(b, g, cache, msg == MSG_BOITE_CACHER);
                    }
                }
                // Sent after the flags are written, whether or not the box answered.
                envoyer(b, boite, MSG_BOITE_NOTER);
            }
        }
        for (const ii& c : voisins(b, &f->repres, "repres_velq", "les_connecteur")) {
            const std::vector<ii> directions = voisins(b, &c, "connecteur", "les_direction");
            if (directions.empty()) continue;
            ii table{}, source{}, autre{};
            // The two ends come from the first direction: its own table, and the table of its
            // le_direction_src. A connector with one of these links missing is left as it is.
            if (!cmd::lire_lien(b, &directions.front(), cmd::attr("direction", "le_table"), &table) ||
                !cmd::lire_lien(b, &directions.front(), cmd::attr("direction", "le_direction_src"), &source) ||
                !cmd::lire_lien(b, &source, cmd::attr("direction", "le_table"), &autre))
                continue;
            const superview_ligne *l1 = ligne_de(sv.get(), table), *l2 = ligne_de(sv.get(), autre);
            if (!l1 || !l2) continue;
            // One end off the chain is enough to hide a connector when v is 1; with v = 0 or 2
            // each connector that gets here is shown. Unlike for the boxes, no est_cache is
            // written.
            const intptr_t msg = v == 1 && !(l1->appartenance && l2->appartenance) ? MSG_BOITE_CACHER : MSG_BOITE_MONTRER;
            for (const ii& s : symboles(f, c, "rg_connecteur", "les_rg_connecteur")) envoyer(b, s, msg);
        }
        newera_affichage_defaut(f);
        transaction.fin();
        on_error_pop(ctx, &cadre);
    } catch (const erreur_qor& e) {
        on_error_pop(ctx, &cadre);
        // An error that process_db_error does not take goes on to the caller. One that it takes
        // ends here, and the function still returns 1, because the command was its own.
        if (!process_db_error(e.code, nullptr)) throw;
        cadre.remettre();
    }
    return 1;
}
