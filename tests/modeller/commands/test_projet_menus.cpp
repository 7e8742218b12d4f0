/*
** The Project menu over a diagram window: each item opens the project's
** screen at the list it names and is checked while it shows; Validation
** Rules and Default Values follow the root of the schema's target system;
** Update Components waits for the dictionary link and a model.
*/
#include "fenetre_essai.h"

#include "modeller/commands/voisins_commandes.h"
#include "modeller/screens/ecran.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/gui/gui_script.h"
#include "platform/base/gui/menu_position.h"

#include <string>

namespace {

void etat_menus(fen_repres* f)
{
    fen_evt e;
    e.w[0] = EV_MENU_ETAT;
    fm_send(appli()->bureau, &e);
    fm_send(f->fenetre, &e);
}

/* A target system of that number in the project, made the schema's. */
void cible_poser(const modele_essai& m, uint32_t id)
{
    bd_log_garde t(m.base, "Target");
    ii sgbd = ajouter(m.base, "sgbd");
    shell::ecrire_lien(m.base, &sgbd, shell::attr("sgbd", "le_projet"), &m.projet);
    shell::ecrire_texte(m.base, &sgbd, shell::attr("sgbd", "nom"), ("T" + std::to_string(id)).c_str());
    shell::ecrire_entier(m.base, &sgbd, shell::attr("sgbd", "id"), id);
    shell::ecrire_lien(m.base, &m.schema, shell::attr("repres_velq", "le_sgbd"), &sgbd);
    t.fin();
}

TEST(ProjetMenus, EachItemOpensTheProjectScreenAtItsListAndIsCheckedWhileItShows)
{
    testing::internal::CaptureStderr();
    qor_run r = qor_lancer({}, [&] {
        modele_essai m = modele_remplir();
        fenetre_essai f(m);
        menu_h menu = appli()->menu_schema;
        etat_menus(f.get());
        EXPECT_EQ(menu_est_marque(menu, 7169), 0);

        ASSERT_EQ(simul_menu(appli()->bureau, 7169), 1);
        EXPECT_EQ(ecrans_ouverts_nb(), 1u);
        EXPECT_EQ(ecran_chercher("e42domaines", m.base, &m.projet), 1) << "the project's screen at its domains";
        etat_menus(f.get());
        EXPECT_EQ(menu_est_marque(menu, 7169), 1);
        EXPECT_EQ(menu_est_marque(menu, 7170), 0);

        /* Again: the open screen comes forward, no second one. */
        ASSERT_EQ(simul_menu(appli()->bureau, 7169), 1);
        EXPECT_EQ(ecrans_ouverts_nb(), 1u);

        for (int32_t id : {7170, 7171, 7172, 7173, 7175, 7181, 6657, 6658, 6659, 6660, 6661}) {
            SCOPED_TRACE(id);
            ASSERT_EQ(simul_menu(appli()->bureau, id), 1);
            etat_menus(f.get());
            EXPECT_EQ(menu_est_marque(menu, id), 1);
        }
        EXPECT_EQ(ecrans_ouverts_nb(), 1u) << "every one a page of the project's screen";

        /* A project with a model may update its components: the dictionary link asks first. */
        EXPECT_EQ(menu_est_actif(menu, 6663), 1);
        gui_journal_effacer();
        gui_repondre_alerte(REP_ANNULER);
        ASSERT_EQ(simul_menu(appli()->bureau, 6663), 1);
        bool demande = false;
        for (const gui_trace& t : gui_journal()) demande |= t.texte.find("components of your project") != std::string::npos;
        EXPECT_TRUE(demande);
        EXPECT_EQ(ecrans_ouverts_nb(), 1u);
    });
    std::string messages = testing::internal::GetCapturedStderr();
    EXPECT_EQ(messages.find("not available"), std::string::npos) << messages;
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(ProjetMenus, RulesAndDefaultsFollowTheRootOfTheSchemasTargetAndComeBackInPlace)
{
    testing::internal::CaptureStderr();
    qor_run r = qor_lancer({}, [&] {
        modele_essai m = modele_remplir();
        fenetre_essai f(m);
        menu_h menu = appli()->menu_schema;
        const int regles = menu_get_no_item(menu, 7176), defauts = menu_get_no_item(menu, 7177);
        etat_menus(f.get());
        EXPECT_EQ(menu_valid_id(menu, 7176), 0) << "no target system: no rules";
        EXPECT_EQ(menu_valid_id(menu, 7177), 0);

        /* The numbers no catalogue knows stand for themselves: 54 is a root with rules, 23 is not. */
        struct cas {
            uint32_t cible;
            bool present;
        } cas_[] = {{54, true}, {23, false}, {10, true}, {11, true}};
        for (const cas& c : cas_) {
            SCOPED_TRACE(c.cible);
            cible_poser(m, c.cible);
            etat_menus(f.get());
            ASSERT_EQ(menu_valid_id(menu, 7176) != 0, c.present);
            EXPECT_EQ(menu_valid_id(menu, 7177) != 0, c.present);
            if (!c.present) continue;
            EXPECT_EQ(menu_get_no_item(menu, 7176), regles) << "back in its place";
            EXPECT_EQ(menu_get_no_item(menu, 7177), defauts);
            char texte[64] = {};
            menu_get_texte(menu, 7176, texte, sizeof texte);
            EXPECT_STREQ(texte, "Validation &Rules");
        }
        ASSERT_EQ(simul_menu(appli()->bureau, 7176), 1);
        etat_menus(f.get());
        EXPECT_EQ(menu_est_marque(menu, 7176), 1);
        EXPECT_EQ(menu_est_marque(menu, 7177), 0);
    });
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

}  // namespace
