/*
** A diagram window as the shell sees one, for the tests of the commands:
** a model in the work database with a schema, a diagram, two tables and a
** label shown in it, and the diagram's own window, whose procedure passes
** the menu state, the toolbar state, the commands and the object paths to
** the shell.
*/
#pragma once

#include "tests/modeller/shell/qor_test.h"

#include "modeller/commands/commandes.h"
#include "modeller/diagram/formes.h"
#include "modeller/shell/chemin_objet.h"
#include "modeller/shell/shell_int.h"
#include "modeller/shell/voisins.h"
#include "platform/base/gui/fen.h"
#include "platform/base/gui/fen_requetes.h"
#include "platform/base/gui/menu.h"

#include "platform/base/es.h"

#include <tuple>

struct modele_essai {
    bd_base* base = nullptr;
    ii projet{}, modele{}, schema{}, diagramme{}, t1{}, t2{};
    ii rep_t1{}, rep_t2{}, rep_libelle{};
};

inline ii ajouter(bd_base* b, const char* c)
{
    ii o{};
    bdut_add(b, &o, shell::comp(c));
    return o;
}

/* A graphic representation of `role` in the diagram. */
inline ii representer(bd_base* b, const modele_essai& m, const ii& role, bool choisi, bool cache)
{
    static uint32_t numero = 0;
    ii r = ajouter(b, "rep_graphique");
    shell::ecrire_entier(b, &r, shell::attr("rep_graphique", "numero"), ++numero);
    shell::ecrire_lien(b, &r, shell::attr("rep_graphique", "le_diagramme"), &m.diagramme);
    shell::ecrire_lien(b, &r, shell::attr("rep_graphique", "le_repres_velq"), &m.schema);
    shell::ecrire_lien(b, &r, shell::attr("rep_graphique", "le_role"), &role);
    shell::ecrire_entier(b, &r, shell::attr("rep_graphique", "type_role"), ii_to_pmcomp(b, role.objet)->numero);
    shell::ecrire_entier(b, &r, shell::attr("rep_graphique", "est_select"), choisi);
    shell::ecrire_entier(b, &r, shell::attr("rep_graphique", "est_cache"), cache);
    return r;
}

/* The model the start-up File > New made, filled with a diagram and its symbols. */
inline modele_essai modele_remplir()
{
    modele_essai m;
    bd_base* b = m.base = base_courante();
    bd_get_ii_projet(b, 0, &m.projet);
    bdut_join(b, &m.projet, shell::attr("projet", "les_repres_velq"), &m.schema);
    bdut_join(b, &m.schema, shell::attr("repres_velq", "le_represent"), &m.modele);
    bd_log_garde t(b, "Build");
    m.diagramme = ajouter(b, "diagramme");
    shell::ecrire_lien(b, &m.diagramme, shell::attr("diagramme", "le_repres_velq"), &m.schema);
    auto table = [&](const char* nom) {
        ii x = ajouter(b, "table");
        shell::ecrire_lien(b, &x, shell::attr("table", "le_repres_velq"), &m.schema);
        shell::ecrire_texte(b, &x, shell::attr("table", "nom"), nom);
        ii rg = ajouter(b, "rg_table");
        shell::ecrire_lien(b, &rg, shell::attr("rg_table", "le_repres_velq"), &m.schema);
        shell::ecrire_lien(b, &rg, shell::attr("rg_table", "le_table"), &x);
        return std::pair{x, rg};
    };
    auto [t1, rg1] = table("CUSTOMER");
    auto [t2, rg2] = table("ORDERS");
    m.t1 = t1;
    m.t2 = t2;
    m.rep_t1 = representer(b, m, rg1, false, false);
    m.rep_t2 = representer(b, m, rg2, false, false);
    /* A connector between the two tables, and its label. */
    ii conn = ajouter(b, "connecteur");
    shell::ecrire_lien(b, &conn, shell::attr("connecteur", "le_repres_velq"), &m.schema);
    ii aller = ajouter(b, "direction"), retour = ajouter(b, "direction");
    for (auto [d, de, vers] : {std::tuple{aller, t2, t1}, std::tuple{retour, t1, t2}}) {
        shell::ecrire_lien(b, &d, shell::attr("direction", "le_repres_velq"), &m.schema);
        shell::ecrire_lien(b, &d, shell::attr("direction", "le_connecteur"), &conn);
        shell::ecrire_lien(b, &d, shell::attr("direction", "le_table"), &de);
        shell::ecrire_lien(b, &d, shell::attr("direction", "le_table_etran"), &vers);
    }
    shell::ecrire_lien(b, &aller, shell::attr("direction", "le_direction_src"), &retour);
    shell::ecrire_lien(b, &retour, shell::attr("direction", "le_direction_src"), &aller);
    ii libelle = ajouter(b, "rg_libelle");
    shell::ecrire_lien(b, &libelle, shell::attr("rg_libelle", "le_repres_velq"), &m.schema);
    shell::ecrire_lien(b, &libelle, shell::attr("rg_libelle", "le_choix"), &conn);
    shell::ecrire_entier(b, &libelle, shell::attr("rg_libelle", "categorie"), LIBELLE_CONNECTEUR);
    m.rep_libelle = representer(b, m, libelle, false, true);
    try {
        t.fin();
    } catch (const erreur_qor& e) {
        es_flux flux{};
        es_ouvrir2(qor_ctx(), nullptr, &flux, ES_MEMOIRE, 0, nullptr, nullptr);
        afficher_erreurs(b, &flux, nullptr);
        ADD_FAILURE() << es_get_texte(&flux);
        es_abandonner(qor_ctx(), &flux);
        throw;
    }
    return m;
}

/* The model's diagram window, active, its record held for the test's length. */
struct fenetre_essai {
    fen_repres_garde garde;
    explicit fenetre_essai(const modele_essai& m) : garde(ouvrir(m))
    {
        fen_repres* r = garde.get();
        if (!r || !r->fenetre) {
            ADD_FAILURE() << "the diagram has no window";
            return;
        }
        fen_set_active(appli()->bureau, r->fenetre);
        fen_evt barre;
        barre.w[0] = EV_MENU_BARRE;
        fm_send(r->fenetre, &barre);
    }
    static fen_repres* ouvrir(const modele_essai& m)
    {
        data_base_switch(m.base);
        fen_repres* r = fen_repres_get(&m.diagramme);
        if (r && !r->fenetre) schema_fen_creer(r);
        return r;
    }
    fen_repres* get() const { return garde.get(); }
};
