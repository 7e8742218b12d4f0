/* A user's way through the shared repository's File commands, from the menu,
** inside a real run of qor whose work database stands for the connection:
** New On Repository makes a project with its model and root schema, a table
** is added and its transaction ended; the model is closed, then Open From
** Repository lists the project and model and opens the schema with its
** table and its diagram's window; Delete From Repository is refused while
** another user has the model open, and deletes it, windows and all,
** once nobody else does; the project left gets a new model. */
#include "../diagram/diagramme_test.h"

#include "modeller/modelfile/depot.h"
#include "repository/api/bdvq_int.h"
#include "repository/store/vq.h"

#include "platform/base/env_reglages.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/gui/liste.h"

namespace {

using namespace essai;

enum : int32_t { NOUVEAU_DEPOT = 513, OUVRIR_DEPOT = 514 };
enum : int32_t { B_ACTION = 1, B_ANNULER = 2, L_ARBRE = 4 };

std::vector<std::string> lignes(fenetre d)
{
    std::vector<std::string> l;
    for (int32_t i = 0, n = liste_get_nb(d, L_ARBRE); i < n; ++i) {
        char t[300] = {};
        liste_get_texte(d, L_ARBRE, i, 0, t, sizeof t);
        l.push_back(t);
    }
    return l;
}

/* Another user who has every chunk open, under the name "bob". */
uint32_t utilise_par_bob(db_contexte*, db_objet, char* nom, void*)
{
    if (nom) std::snprintf(nom, 241, "%s", "bob");
    return 1;
}

struct connexion_garde {
    explicit connexion_garde(bd_base* b) { bdvq_connexion_active_poser(mf::ctx(), b); }
    ~connexion_garde() { bdvq_connexion_active_poser(mf::ctx(), nullptr); }
};

/* The first diagram of a schema. */
ii diagramme_de(bd_base* b, const ii& schema)
{
    return suivre(b, schema, "repres_velq", "les_diagramme");
}

TEST(DepotParcours, NewOpenAndDeleteFromTheMenus)
{
    /* The repository's commands are on the menu of a repository run only; its
    ** start asks for a connection, which no storage gives here. */
    testing::internal::CaptureStderr();
    env_mode_depot_poser(nullptr, 1);
    env_option_depot_poser(nullptr, 1);
    qor_run r = lancer([] {
        bd_base* b = base_travail_get();
        ASSERT_NE(b, nullptr);
        connexion_garde c(b);
        fenetre bureau = appli()->bureau;

        /* New On Repository with nothing chosen: Add, and Yes to a new project. */
        std::vector<std::string> vue_ajout;
        gui_repondre_dialogue([&](fenetre d) {
            vue_ajout = lignes(d);
            gui_repondre_alerte(REP_OUI);
            simul_presser(d, B_ACTION);
        });
        ASSERT_EQ(simul_menu(bureau, NOUVEAU_DEPOT), 1);
        EXPECT_TRUE(vue_ajout.empty()) << "an empty repository lists nothing";
        ASSERT_EQ(bd_get_nb_projet(b), 1u);
        modele m = dernier(b);
        ASSERT_FALSE(ii_est_nul(&m.schema)) << "the project came with its model";
        ii diagramme = diagramme_de(b, m.schema);
        ASSERT_FALSE(ii_est_nul(&diagramme)) << "the root schema came with its diagram";

        /* A table, in a transaction of its own, ended. */
        {
            bd_log_garde t(b, "table");
            ii table{};
            bdut_add(b, &table, mf::comp("table"));
            lier(b, table, "table", "le_repres_velq", m.schema);
            texte_poser(b, table, "table", "nom", "CLIENT");
            t.fin();
        }

        /* The model is closed (its data stays on the repository); its windows go. */
        bd_change_chunk_type(b, &m.schema, 0, 1);
        ASSERT_FALSE(bdut_is_chunk(b, &m.schema));
        EXPECT_EQ(record(diagramme), nullptr);

        /* Open From Repository: the one project opens expanded with its model; Open on the model. */
        std::vector<std::string> vue_ouverture;
        gui_repondre_dialogue([&](fenetre d) {
            vue_ouverture = lignes(d);
            simul_liste_choisir(d, L_ARBRE, 1);
            simul_presser(d, B_ACTION);
        });
        ASSERT_EQ(simul_menu(bureau, OUVRIR_DEPOT), 1);
        ASSERT_GE(vue_ouverture.size(), 2u);
        EXPECT_NE(vue_ouverture[1].find(texte(b, m.schema, "repres_velq", "nom")), std::string::npos)
            << "the model's row: " << vue_ouverture[1];
        EXPECT_TRUE(bdut_is_chunk(b, &m.schema)) << "the model's chunk was loaded";
        EXPECT_EQ(tables(b, m.schema), std::vector<std::string>{"CLIENT()"});
        fen_repres* f = record(diagramme);
        ASSERT_NE(f, nullptr) << "the schema's diagram was opened";
        EXPECT_NE(f->fenetre, 0u);
        fenetre fenetre_modele = f->fenetre;

        /* Delete From Repository (the desktop's command: a diagram window's bar has no
        ** File item for it) while bob has the model: refused, named; then Cancel. */
        const vq_connexions avant = *vq_connexions_de(b->racine);
        vq_connexions autre = avant;
        autre.utilise_par = &utilise_par_bob;
        vq_connexions_poser(b->racine, &autre);
        gui_journal_effacer();
        gui_repondre_dialogue([&](fenetre d) {
            simul_liste_choisir(d, L_ARBRE, 1);
            simul_presser(d, B_ACTION);
        });
        gui_repondre_dialogue([&](fenetre d) { simul_presser(d, B_ANNULER); });
        EXPECT_EQ(depot_supprimer_cmd(), 0);
        vq_connexions_poser(b->racine, &avant);
        EXPECT_EQ(alertes(), std::vector<std::string>{
                                 "This model may not be deleted because it is currently being used by \"bob\"."});
        EXPECT_TRUE(bd_pii_existe(b, &m.schema));
        EXPECT_TRUE(fen_existe(fenetre_modele)) << "a refused deletion leaves the model open";

        /* Nobody else has it: Yes deletes the model, and its window closes. */
        gui_journal_effacer();
        gui_repondre_dialogue([&](fenetre d) {
            simul_liste_choisir(d, L_ARBRE, 1);
            gui_repondre_alerte(REP_OUI);
            simul_presser(d, B_ACTION);
        });
        std::vector<std::string> vue_apres;
        gui_repondre_dialogue([&](fenetre d) {
            vue_apres = lignes(d);
            simul_presser(d, B_ANNULER);
        });
        EXPECT_EQ(depot_supprimer_cmd(), 1);
        EXPECT_FALSE(bd_pii_existe(b, &m.schema));
        EXPECT_FALSE(fen_existe(fenetre_modele));
        EXPECT_EQ(record(diagramme), nullptr);
        EXPECT_EQ(vue_apres.size(), 1u) << "the project stays, without its model";
        EXPECT_TRUE(bd_pii_existe(b, &m.projet));

        /* New On Repository on the project: its "Add" gives it a new model. */
        std::string bouton;
        gui_repondre_dialogue([&](fenetre d) {
            simul_liste_choisir(d, L_ARBRE, 0);
            bouton = dlg_libelle(d, B_ACTION);
            simul_presser(d, B_ACTION);
        });
        ASSERT_EQ(simul_menu(bureau, NOUVEAU_DEPOT), 1);
        EXPECT_EQ(bouton, "Add");
        EXPECT_EQ(bd_get_nb_projet(b), 1u) << "no second project";
        EXPECT_EQ(bd_get_nb_modele(b, &m.projet), 1u);
    });
    env_option_depot_poser(nullptr, 0);
    env_mode_depot_poser(nullptr, 0);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(r.statut, 0);
}

} // namespace
