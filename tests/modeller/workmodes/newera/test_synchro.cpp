/*
** The synchronisation dialog driven headless over a SQLite dictionary: the
** two SuperView lists pair the model's and the dictionary's by name (a name
** that differs by letter case alone is neither paired nor listed apart), a
** selection on one side selects the twin on the other, "<<" stays off for a
** SuperView the model has, Delete asks with the count, and "<<" reads a
** dictionary SuperView into the model.
*/
#include "newera_test.h"

using namespace essai;

namespace {

/* A SuperView schema under `db`, in the caller's transaction. */
ii superview_ajouter(scene_newera& s, const ii& db, const char* nom)
{
    ii projet = suivre(s.b, db, "repres_velq", "le_projet");
    ii sv{};
    bdut_add_hier(s.b, &sv, mf::comp("repres_velq"), &projet);
    lier(s.b, sv, "repres_velq", "le_projet", projet);
    lier(s.b, sv, "repres_velq", "le_repres_velq_su", db);
    texte_poser(s.b, sv, "repres_velq", "s_nom_local", nom);
    entier_poser(s.b, sv, "repres_velq", "s_categorie", NEWERA_SUPERVIEW);
    return sv;
}

std::vector<std::string> lignes(fenetre dlg, int32_t liste)
{
    std::vector<std::string> v;
    for (int32_t i = 0; i < liste_get_nb(dlg, liste); ++i) {
        char t[128] = "";
        liste_get_texte(dlg, liste, i, 0, t, sizeof t);
        v.push_back(t);
    }
    return v;
}

}  // namespace

TEST(NeweraSynchro, TheListsPairSuperViewsByName)
{
    source_sqlite source("synchro");
    dico_creer(source.fichier);
    sqlite_lire(source.fichier,
                "INSERT INTO syssuperviews VALUES (1, 'u', 'ORDERS_SV', NULL);"
                "INSERT INTO syssuperviews VALUES (2, 'u', 'Extra', NULL);"
                "INSERT INTO syssuperviews VALUES (3, 'u', 'local_only', NULL);");
    qor_run r = lancer([&] {
        scene_newera s;
        {
            bd_log_garde tr(s.b, "db");
            entier_poser(s.b, s.m.schema, "repres_velq", "s_categorie", NEWERA_SCHEMA_DB);
            superview_ajouter(s, s.m.schema, "ORDERS_SV");
            superview_ajouter(s, s.m.schema, "LOCAL_ONLY");
            tr.fin();
        }
        std::vector<std::string> modele, dico;
        int lire_pareil = -1, lire_seul = -1, pareil_dico = -1;
        std::string titre;
        auto repondre = [&](fenetre dlg) {
            char t[256] = "";
            fen_get_titre(dlg, t, sizeof t);
            if (std::string(t) == "Driver Selection") {
                source_choisir(dlg);
                return;
            }
            titre = t;
            modele = lignes(dlg, 14);
            dico = lignes(dlg, 16);
            /* ORDERS_SV is row 2 on the model's side, row 2 on the dictionary's. */
            simul_liste_choisir(dlg, 14, 1);
            pareil_dico = liste_est_select(dlg, 16, 1);
            lire_pareil = dlg_est_actif_item(dlg, 18);
            simul_liste_choisir(dlg, 16, 0);
            lire_seul = dlg_est_actif_item(dlg, 18);
            simul_liste_choisir(dlg, 16, 1, 1);
            gui_repondre_alerte(REP_NON);
            simul_presser(dlg, 19);
            simul_presser(dlg, 2);
        };
        gui_repondre_dialogue(repondre);
        gui_repondre_dialogue(repondre);
        gui_journal_effacer();
        newera_synchro_dlg(0, s.b, &s.m.schema);
        gui_repondeurs_effacer();
        EXPECT_EQ(titre.rfind("New Era - VELQUOR-QOR/SQLITE", 0), 0u) << titre;
        EXPECT_EQ(modele, (std::vector<std::string>{"LOCAL_ONLY", "ORDERS_SV"}));
        EXPECT_EQ(dico, (std::vector<std::string>{"Extra", "ORDERS_SV"}));
        EXPECT_EQ(pareil_dico, 1) << "the twin is selected on the dictionary's side";
        EXPECT_EQ(lire_pareil, 0) << "<< is off for a SuperView the model has";
        EXPECT_EQ(lire_seul, 1);
        bool question = false;
        for (const std::string& a : alertes_newera())
            question = question || a == "Are you sure you want to delete the 2 selected SuperViews ?";
        EXPECT_TRUE(question) << ::testing::PrintToString(alertes_newera());
        EXPECT_EQ(sqlite_lire(source.fichier, "SELECT count(*) FROM syssuperviews"), "3") << "answered No";
    });
    EXPECT_TRUE(r.corps_execute);
}
