/*
** The decision dialog driven headless: pairs made by name and undone,
** an operation chosen for unpaired lines, a table never linked to a view;
** and Tools > Integrate, which links the two schemas and writes the
** report's header before the run.
*/
#include "integ_test.h"

#include "platform/base/gui/dlg.h"
#include "platform/base/gui/gui_script.h"
#include "platform/base/gui/liste.h"

using namespace essai_integ;

namespace {

enum : int32_t { L_PAIRES = 4, L_SOURCE = 10, L_DEST = 13, P_SOURCE = 18, B_DELIER = 8, B_LIER = 16, B_PAR_NOM = 17 };

void popup_choisir(fenetre dlg, int32_t popup, int32_t id)
{
    fen_evt e{};
    e.w[0] = EV_POPUP_COMMANDE;
    e.w[1] = popup;
    e.w[2] = id;
    fm_send(dlg, &e);
}

}  // namespace

TEST(IntegrationDialog, LinkByNamePairsTablesAndTheirColumns)
{
    lancer([&] {
        deux_schemas s;
        s.table('S', "T1", {"C1", "C2"});
        s.table('U', "T1", {"C1", "C3", "C2"});      /* not derived: nothing pairs by itself */
        integ_requete r = s.requete();
        int32_t avant = -1, apres = -1;
        bool lier_actif = false;
        gui_repondre_dialogue([&](fenetre dlg) {
            avant = liste_get_nb(dlg, L_PAIRES);
            lier_actif = dlg_est_actif_item(dlg, B_PAR_NOM) != 0;
            simul_presser(dlg, B_PAR_NOM);
            apres = liste_get_nb(dlg, L_PAIRES);
            simul_presser(dlg, 1);
        });
        auto [res, rapport] = integrer(r);
        EXPECT_EQ(res, 1);
        EXPECT_EQ(avant, 0);
        EXPECT_TRUE(lier_actif);
        EXPECT_EQ(apres, 1);
        EXPECT_EQ(s.tables('S'), (std::vector<std::string>{"T1(C1,C3,C2)"}))
            << "Link and Integ.: the columns paired by name, C3 added";
        EXPECT_EQ(suivre(s.b, s.t.at("U.T1"), "table", "le_table_su").objet, s.t.at("S.T1").objet);
        EXPECT_EQ(suivre(s.b, s.c.at("U.T1.C2"), "colonne", "le_colonne_su").objet, s.c.at("S.T1.C2").objet);
    });
}

TEST(IntegrationDialog, UnlinkSplitsAPairAndNoneLeavesALineAlone)
{
    lancer([&] {
        deux_schemas s;
        s.table('S', "T1", {"C1"});
        s.table('U', "T1", {"C1"}, true);
        s.table('U', "NEW", {"X1"});
        integ_requete r = s.requete();
        gui_repondre_dialogue([&](fenetre dlg) {
            EXPECT_EQ(liste_get_nb(dlg, L_PAIRES), 1);
            simul_liste_choisir(dlg, L_PAIRES, 0);
            simul_presser(dlg, B_DELIER);
            EXPECT_EQ(liste_get_nb(dlg, L_PAIRES), 0);
            EXPECT_EQ(liste_get_nb(dlg, L_SOURCE), 2);
            EXPECT_EQ(liste_get_nb(dlg, L_DEST), 1);
            /* NEW sorts first: set it to "None" (the second item of the "Add" menu). */
            simul_liste_choisir(dlg, L_SOURCE, 0);
            popup_choisir(dlg, P_SOURCE, 2);
            simul_presser(dlg, 1);
        });
        auto [res, rapport] = integrer(r);
        EXPECT_EQ(res, 1);
        EXPECT_EQ(s.tables('S'), (std::vector<std::string>{"T1(C1)"}))
            << "the old T1 deleted, a new T1 added, NEW left alone";
        ii lien = suivre(s.b, s.t.at("U.T1"), "table", "le_table_su");
        EXPECT_NE(lien.objet, s.t.at("S.T1").objet);
        EXPECT_TRUE(contient(rapport, " \"U.T1\" deleted\n")) << rapport;
        EXPECT_TRUE(contient(rapport, " \"U.T1\" added\n")) << rapport;
    });
}

TEST(IntegrationDialog, ATableIsNeverLinkedToAView)
{
    lancer([&] {
        deux_schemas s;
        s.table('S', "V1", {"C1"});
        ii v = s.table('U', "V1", {"C1"});
        {
            bd_log_garde g(s.b, "view");
            entier_poser(s.b, v, "table", "est_vue", 1);
            g.fin();
        }
        integ_requete r = s.requete();
        bool lier = true, par_nom = true;
        gui_repondre_dialogue([&](fenetre dlg) {
            simul_liste_choisir(dlg, L_SOURCE, 0);
            simul_liste_choisir(dlg, L_DEST, 0);
            lier = dlg_est_actif_item(dlg, B_LIER) != 0;
            par_nom = dlg_est_actif_item(dlg, B_PAR_NOM) != 0;
            simul_presser(dlg, 2);
        });
        gui_repondre_alerte(REP_OUI);
        EXPECT_EQ(integrer(r).first, 0);
        EXPECT_FALSE(lier);
        EXPECT_FALSE(par_nom);
    });
}

/* Two connectors that join the same pair of tables, one on each side, are linked as compatible. */
TEST(IntegrationDialog, LinkCompatiblesPairsConnectorsByTheirTables)
{
    lancer([&] {
        deux_schemas s;
        s.table('S', "P", {"ID"});
        s.table('S', "C", {"ID"});
        s.table('U', "P", {"ID"}, true);
        s.table('U', "C", {"ID"}, true);
        ii cs = s.connecteur('S', "R_S", "P", "C");
        ii cu = s.connecteur('U', "R_U", "P", "C");
        integ_requete r = s.requete();
        accepter_dialogues(1);              /* the tables */
        bool compatibles = false;
        int32_t paires = -1;
        gui_repondre_dialogue([&](fenetre dlg) {
            EXPECT_EQ(liste_get_nb(dlg, 4), 0);
            compatibles = dlg_est_actif_item(dlg, 29) != 0;
            simul_presser(dlg, 29);
            paires = liste_get_nb(dlg, 4);
            simul_presser(dlg, 1);
        });
        auto [res, rapport] = integrer(r);
        EXPECT_EQ(res, 1);
        EXPECT_TRUE(compatibles);
        EXPECT_EQ(paires, 1);
        EXPECT_EQ(s.essai_sch_membres(s.super, "repres_velq", "les_connecteur").size(), 1u)
            << "paired, not added beside the other:\n" << rapport;
        /* Their directions are now linked by derivation. */
        for (const ii& d : s.essai_sch_membres(cu, "connecteur", "les_direction")) {
            ii su = suivre(s.b, d, "direction", "le_direction_su");
            EXPECT_EQ(suivre(s.b, su, "direction", "le_connecteur").objet, cs.objet);
        }
    });
}

TEST(IntegrationDialog, ToolsIntegrateLinksTheSchemasAndWritesTheHeader)
{
    lancer([&] {
        deux_schemas s;
        ii soeur = essai_sch::schema_ajouter(s.b, s.m, s.super, "SIB");
        integ_requete r;
        r.base_source = r.base_destination = s.b;
        r.schema_source = s.sous;
        r.schema_destination = s.super;
        EXPECT_EQ(integ_schemas_lies(&r), 1);
        EXPECT_TRUE(r.options & INTEG_O_SOURCE_DERIVEE);
        std::swap(r.schema_source, r.schema_destination);
        EXPECT_EQ(integ_schemas_lies(&r), 1);
        EXPECT_FALSE(r.options & INTEG_O_SOURCE_DERIVEE);
        r.schema_destination = soeur;
        r.schema_source = s.sous;
        EXPECT_EQ(integ_schemas_lies(&r), 0) << "two sub-schemas of one tree";

        s.table('S', "T1", {"C1"});
        s.table('U', "T1", {"C1", "C2"}, true);
        visionneuse vue;
        bool integrer_actif = false;
        gui_repondre_dialogue([&](fenetre dlg) {
            integrer_actif = dlg_est_actif_item(dlg, 1) != 0;
            simul_presser(dlg, 1);
        });
        accepter_dialogues(1);
        bd_base* base_super = nullptr;
        ii schema_super{};
        ASSERT_EQ(schema_super_trouver(&base_super, &schema_super, s.b, &s.sous), 1);
        integ_commande(s.b, &s.sous, base_super, &schema_super);
        EXPECT_TRUE(integrer_actif);
        EXPECT_TRUE(contient(vue.texte, "Source schema: ")) << vue.texte;
        EXPECT_TRUE(contient(vue.texte, "Destination schema: ")) << vue.texte;
        EXPECT_EQ(s.tables('S'), (std::vector<std::string>{"T1(C1,C2)"}));
    });
}
