/*
** Every command the menu bar offers over a diagram window, chosen as a user
** would with both table boxes selected, each dialog, chooser and message
** it opens answered as a user closing it would: none may leave a
** transaction, a progress or the wait cursor behind, or close the window,
** and the model's tables are still there to be read after each.  A command
** that changes the model is undone at once, so that each meets the same
** model.
*/
#include "fenetre_essai.h"

#include "platform/base/gui/attente.h"
#include "platform/base/gui/gui_script.h"
#include "tests/modeller/shell/historique_test.h"

#include <set>
#include <string>
#include <vector>

namespace {

void choisir(const modele_essai& m, const ii& rep)
{
    bd_log_garde t(m.base, "Select");
    shell::ecrire_entier(m.base, &rep, shell::attr("rep_graphique", "est_select"), 1);
    t.fin();
}

/* The command ids under `m`, its submenus' included. */
void commandes(menu_h m, std::vector<int32_t>* r, int profondeur = 0)
{
    for (int i = 0, n = menu_get_nb_item(m); i < n; ++i) {
        int32_t id = menu_get_id(m, i);
        if (id <= 0) continue;
        menu_h sous = 0;
        if ((menu_get_style(m, id) & MENU_STYLE_POPUP) && menu_get_menu(m, id, &sous) && sous) {
            if (profondeur < 4) commandes(sous, r, profondeur + 1);
            continue;
        }
        r->push_back(id);
    }
}

TEST(Balayage, EveryEnabledCommandOverADiagramWindowRunsAndLeavesNothingOpen)
{
    /* Ending the program or the model, or changing the work mode, takes
    ** away what the next commands would run on: they have tests of their own. */
    const std::set<int32_t> a_part = {517, 519, 533, 4865, 5065};
    testing::internal::CaptureStderr();
    qor_run r = qor_lancer({}, [&] {
        contexte_module* ctx = qor_ctx();
        modele_essai m = modele_remplir();
        fenetre_essai f(m);
        ASSERT_TRUE(f.get() && f.get()->fenetre);
        fenetre bureau = appli()->bureau;
        fenetre fen = f.get()->fenetre;
        choisir(m, m.rep_t1);
        choisir(m, m.rep_t2);
        fen_evt etat;
        etat.w[0] = EV_MENU_ETAT;
        fm_send(bureau, &etat);
        menu_h barre = fen_get_menu(bureau);
        ASSERT_NE(barre, 0u);
        std::vector<int32_t> ids;
        commandes(barre, &ids);
        EXPECT_GT(ids.size(), 60u);
        curseur_h avant = 0;
        curseur_get(ctx, &avant);
        const meta_attr* nom = shell::attr("table", "nom");
        size_t lances = 0;
        for (int32_t id : ids) {
            if (a_part.count(id)) continue;
            SCOPED_TRACE(id);
            gui_repondeurs_effacer();
            const db_objet etape = derniere_etape(m.base);
            if (!simul_menu(bureau, id)) continue;
            ++lances;
            EXPECT_LT(m.base->trans_etat, uint32_t(BD_ETAT_NOMMEE)) << "no named transaction left open";
            EXPECT_EQ(bd_progress_get_cnt(ctx), 0);
            curseur_h apres = 0;
            curseur_get(ctx, &apres);
            EXPECT_EQ(apres, avant) << "the wait cursor is gone";
            ASSERT_TRUE(fen_existe(fen)) << "the diagram window stays";
            simul_activer(fen);
            if (id != 769 && id != 770 && derniere_etape(m.base) != etape) bd_log_undo(m.base);
            EXPECT_EQ(shell::lire_texte(m.base, &m.t1, nom), "CUSTOMER");
            EXPECT_EQ(shell::lire_texte(m.base, &m.t2, nom), "ORDERS");
        }
        EXPECT_GT(lances, 40u);
    });
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(Balayage, EveryEnabledCommandOfTheDesktopWithoutAModelRunsAndLeavesNothingOpen)
{
    testing::internal::CaptureStderr();
    qor_run r = qor_lancer({}, [&] {
        contexte_module* ctx = qor_ctx();
        fenetre bureau = appli()->bureau;
        fen_evt etat;
        etat.w[0] = EV_MENU_ETAT;
        fm_send(bureau, &etat);
        std::vector<int32_t> ids;
        commandes(fen_get_menu(bureau), &ids);
        EXPECT_GT(ids.size(), 15u);
        curseur_h avant = 0;
        curseur_get(ctx, &avant);
        size_t lances = 0;
        for (int32_t id : ids) {
            if (id == 533) continue;
            SCOPED_TRACE(id);
            gui_repondeurs_effacer();
            if (!simul_menu(bureau, id)) continue;
            ++lances;
            EXPECT_EQ(bd_progress_get_cnt(ctx), 0);
            curseur_h apres = 0;
            curseur_get(ctx, &apres);
            EXPECT_EQ(apres, avant) << "the wait cursor is gone";
            ASSERT_TRUE(fen_existe(bureau));
            if (bd_base* b = data_base_courante(ctx)) {
                EXPECT_LT(b->trans_etat, uint32_t(BD_ETAT_NOMMEE));
            }
        }
        EXPECT_GT(lances, 5u);
    });
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

}  // namespace
