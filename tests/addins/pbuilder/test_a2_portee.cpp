/*
** The scope dialogs as this add-in carries them: run from its own
** resources through its exported procedures, driven as a user would.  A
** schema with tables only: "Views..." stays disabled; marks changed in
** the views' or tables' dialog reach the scope on OK only; typing selects
** by the start of a name in any case.  (The scope's own queries are the
** MS Access schema add-in's tests' concern.)
*/
#include "tests/addins/pbuilder/a2_essai.h"
#include "tests/addins/pbuilder/pb_lancer.h"

#include "platform/base/gui/dlg.h"
#include "platform/base/gui/liste.h"

namespace {


using dlg_proc = int(fenetre, fen_evt*);

/* The scope as addins/common/portee.h lays it out (that header cannot sit
** beside the program's own scope of target libraries in one test). */
struct objet {
    ii occ;
    int32_t choisi, temporaire, genre;
};
struct schema {
    ii occ;
    int32_t reserve, choisi;
    std::vector<objet> objets;
};
struct portee {
    std::vector<schema> schemas;
};
enum : int32_t { DLG_SCHEMAS = 25090 };

int ouvrir(portee* p)
{
    fenetre f = 0;
    portee* adresse = p;
    return dlg_creer2(qor_ctx(), &f, 0, pb_essai::bibliotheque(), DLG_SCHEMAS, DLG_MODAL,
                      pb_essai::symbole<dlg_proc*>("fb_liste_dlg_exec"), sizeof adresse, &adresse);
}

TEST(A2Portee, TheScopeDialogsRunFromThisAddIn)
{
    qor_run r = qor_lancer({}, [] {
        pb_essai::modele m = pb_essai::modele_creer();
        ii client = m.table("customer"), curseur = m.table("Cursor"), commande = m.table("order");
        a2_essai::session session(m);
        /* The scope as the opening add-in builds it: tables in name order, all marked. */
        portee scope;
        scope.schemas.push_back({m.schema, 0, 1, {{curseur, 1, 0, 0}, {client, 1, 0, 0}, {commande, 1, 0, 0}}});
        portee* p = &scope;
        /* Cancel in the tables' dialog, then OK: nothing changes. */
        gui_repondre_dialogue([](fenetre s) {
            EXPECT_EQ(liste_get_nb(s, 7), 1);
            simul_liste_choisir(s, 7, 0);
            EXPECT_EQ(dlg_est_actif_item(s, 4), 1);
            EXPECT_EQ(dlg_est_actif_item(s, 9), 0) << "the schema has no view";
            gui_repondre_dialogue([](fenetre o) {
                EXPECT_EQ(liste_get_nb(o, 6), 3);
                EXPECT_EQ(dlg_est_montre_item(o, 8), 1);
                simul_liste_frapper(o, 6, "cu");
                EXPECT_EQ(liste_est_select(o, 6, 0), 1) << "Cursor, customer, order: CU first matches Cursor";
                EXPECT_EQ(liste_get_nb_select(o, 6), 1);
                simul_cocher(o, 4, 0);
                simul_presser(o, 2);
            });
            simul_presser(s, 4);
            simul_presser(s, 1);
        });
        ouvrir(p);
        for (const objet& o : p->schemas[0].objets) EXPECT_EQ(o.choisi, 1);
        /* The same, confirmed: the typed row is unmarked. */
        gui_repondre_dialogue([](fenetre s) {
            simul_liste_choisir(s, 7, 0);
            gui_repondre_dialogue([](fenetre o) {
                simul_liste_frapper(o, 6, "cu");
                simul_cocher(o, 4, 0);
                simul_presser(o, 1);
            });
            simul_presser(s, 4);
            simul_presser(s, 1);
        });
        ouvrir(p);
        EXPECT_EQ(p->schemas[0].objets[0].choisi, 0);
        EXPECT_EQ(p->schemas[0].objets[1].choisi, 1);
        /* The schema unmarked, then Cancel: kept; then OK: unmarked, and nothing is left to generate. */
        for (int bouton : {2, 1}) {
            gui_repondre_dialogue([bouton](fenetre s) {
                simul_liste_choisir(s, 7, 0);
                simul_cocher(s, 5, 0);
                simul_presser(s, bouton);
            });
            ouvrir(p);
            EXPECT_EQ(p->schemas[0].choisi, bouton == 2 ? 1 : 0);
        }
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

}  // namespace
