/*
** The project's Target Systems page, answered by a script: the logical
** target system can be neither modified nor deleted; the popup's
** "User Defined" proposes the first free number from 1000 and Add makes
** that target system; a catalogue target fills its number, name and version
** and Add installs it; Delete asks first; Generate only for one catalogued
** target system with something to generate; a refused Add leaves another
** current database's open transaction alone.
*/
#include "../../shell/qor_test.h"
#include "tests/modeller/targethost/modele_cible.h"
#include "../pages_dico/pages_dico_test.h"

#include "modeller/commands/voisins_commandes.h"
#include "modeller/screens/cibles/cibles.h"
#include "modeller/screens/ecran.h"
#include "modeller/shell/appli.h"
#include "modeller/targethost/cible_hote.h"

#include "platform/base/gui/dlg.h"
#include "platform/base/gui/gui_script.h"
#include "platform/base/gui/liste.h"
#include "platform/base/gui/menu.h"
#include "repository/api/ii_membres.h"

#include <algorithm>

#include <string>
#include <vector>

namespace {

enum : int32_t {
    I_NOM = 3, I_VERSION = 4, I_NUMERO = 6, I_AJOUTER = 7, I_MODIFIER = 9, I_DETRUIRE = 10, I_LISTE = 11,
    I_GENERER = 17, I_TYPES = 18, I_DOMAINES = 19, I_UDF = 20, I_POPUP = 24,
};

const char* const TYP = "FILE = { TARGET ID = 500, NAME = Essai, VERSION = \"2.0\" }\n";

std::vector<std::string> alertes()
{
    std::vector<std::string> v;
    for (const gui_trace& t : gui_journal())
        if (t.genre == "alerte") v.push_back(t.texte);
    return v;
}

void popup_choisir(fenetre f, const std::string& texte)
{
    fen_evt ouvrir{};
    ouvrir.w[0] = EV_POPUP_OUVRIR;
    ouvrir.w[1] = I_POPUP;
    fm_send(f, &ouvrir);
    menu_h menu = dlg_get_popup(f, I_POPUP);
    int32_t item = -1;
    for (int i = 0; i < menu_get_nb_item(menu); ++i) {
        char t[64];
        menu_get_texte(menu, menu_get_id(menu, i), t, sizeof t);
        if (texte == t) item = menu_get_id(menu, i);
    }
    ASSERT_GT(item, 0) << texte;
    fen_evt choix{};
    choix.w[0] = EV_POPUP_COMMANDE;
    choix.w[1] = I_POPUP;
    choix.w[2] = item;
    fm_send(f, &choix);
}

/* The project's target systems by number. */
std::vector<std::string> numeros(const essai::modele& m)
{
    std::vector<std::string> v;
    for (const ii& o : ii_membres(m.b, &m.projet, essai::attr("projet", "les_sgbd")))
        v.push_back(essai::lire(m.b, o, "sgbd", "id"));
    std::sort(v.begin(), v.end());
    return v;
}

/* Selects the row of the target system of that number. */
void ligne_choisir(fenetre f, const essai::modele& m, const char* id)
{
    for (int32_t k = 0; k < liste_get_nb(f, I_LISTE); ++k) {
        ii o{};
        item_vec_get(f, I_LISTE, uint32_t(k), &o);
        if (!ii_est_nul(&o) && essai::lire(m.b, o, "sgbd", "id") == id) {
            liste_select(f, I_LISTE, -1, 0);
            simul_liste_choisir(f, I_LISTE, k);
            return;
        }
    }
    ADD_FAILURE() << "no row of target system " << id;
}

}  // namespace

TEST(PageSgbd, GenerateNeedsOneCatalogueTargetAndSomethingToGenerate)
{
    struct cas {
        bool un, types, domaines, udf, catalogue, permis;
    };
    for (const cas& c : {cas{true, true, false, false, true, true}, cas{true, false, false, true, true, true},
                         cas{false, true, true, true, true, false}, cas{true, false, false, false, true, false},
                         cas{true, true, true, true, false, false}})
        EXPECT_EQ(sgbd_generer_permis(c.un, c.types, c.domaines, c.udf, c.catalogue), c.permis);
}

TEST(PageSgbd, TheLogicalTargetStaysAndAddMakesUserDefinedAndCatalogueTargets)
{
    qor_run r = qor_lancer({}, [] {
        essai::dossier_cibles({{"essai.typ", TYP}});
        essai::modele m = essai::modele_creer(18);
        fenetre f = ecran_ouvrir_sur(appli()->bureau, "e9sgbds", m.b, &m.projet);
        ASSERT_NE(f, 0u);
        ASSERT_EQ(page_no_ress_get(f), 8370) << "the project's target systems open on their page";
        ASSERT_EQ(numeros(m), std::vector<std::string>{"18"});

        ligne_choisir(f, m, "18");
        EXPECT_EQ(dlg_libelle(f, I_NUMERO), "18");
        EXPECT_TRUE(dlg_est_actif_item(f, I_GENERER)) << "one catalogued target, data types on";
        simul_cocher(f, I_TYPES, 0);
        simul_cocher(f, I_DOMAINES, 0);
        simul_cocher(f, I_UDF, 0);
        EXPECT_FALSE(dlg_est_actif_item(f, I_GENERER)) << "nothing to generate";
        gui_journal_effacer();
        simul_presser(f, I_DETRUIRE);
        dlg_set_libelle(f, I_NUMERO, "19");
        simul_presser(f, I_MODIFIER);
        EXPECT_EQ(alertes(), (std::vector<std::string>{"The <Logical> Target System cannot be deleted.",
                                                        "The <Logical> Target System cannot be modified."}));
        EXPECT_EQ(numeros(m), std::vector<std::string>{"18"});

        popup_choisir(f, "User Defined");
        EXPECT_EQ(dlg_libelle(f, I_NUMERO), "1000");
        EXPECT_EQ(dlg_libelle(f, I_NOM), "");
        EXPECT_EQ(liste_get_nb_select(f, I_LISTE), 0);
        EXPECT_FALSE(dlg_est_actif_item(f, I_DETRUIRE));
        simul_saisir(f, I_NOM, "House rules");
        simul_saisir(f, I_VERSION, "1");
        simul_presser(f, I_AJOUTER);
        EXPECT_EQ(numeros(m), (std::vector<std::string>{"1000", "18"}));
        popup_choisir(f, "User Defined");
        EXPECT_EQ(dlg_libelle(f, I_NUMERO), "1001") << "the next free number";

        popup_choisir(f, "Essai");
        EXPECT_EQ(dlg_libelle(f, I_NUMERO), "500");
        EXPECT_EQ(dlg_libelle(f, I_NOM), "Essai");
        EXPECT_EQ(dlg_libelle(f, I_VERSION), "2.0");
        simul_presser(f, I_AJOUTER);
        EXPECT_EQ(numeros(m), (std::vector<std::string>{"1000", "18", "500"}));

        /* Delete asks; Cancel keeps the target system, OK removes it. */
        ligne_choisir(f, m, "1000");
        EXPECT_FALSE(dlg_est_actif_item(f, I_GENERER)) << "a user-defined target has no definition";
        gui_repondre_alerte(REP_ANNULER);
        simul_presser(f, I_DETRUIRE);
        EXPECT_EQ(numeros(m), (std::vector<std::string>{"1000", "18", "500"}));
        gui_repondre_alerte(REP_OK);
        simul_presser(f, I_DETRUIRE);
        EXPECT_EQ(numeros(m), (std::vector<std::string>{"18", "500"}));
        ecrans_liberer_tous();
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

/* The page writes in its screen's database while another one is current: a
** refused Add is rolled back and told in the page's database, and the
** current one keeps what its open transaction holds. */
TEST(PageSgbd, ARefusedAddLeavesTheOpenTransactionOfTheCurrentDatabaseAlone)
{
    qor_run r = qor_lancer({}, [] {
        essai::modele m = essai::modele_creer(18);
        fenetre f = ecran_ouvrir_sur(appli()->bureau, "e9sgbds", m.b, &m.projet);
        ASSERT_NE(f, 0u);
        popup_choisir(f, "User Defined");
        simul_saisir(f, I_NOM, "House rules");
        {
            pd::autre_base_en_cours autre;
            {
                pd::validation_refusee refus(m.b);
                testing::internal::CaptureStderr();
                simul_presser(f, I_AJOUTER);
                testing::internal::GetCapturedStderr();
            }
            autre.verifier();
        }
        EXPECT_LT(m.b->trans_etat, uint32_t(BD_ETAT_NOMMEE));
        EXPECT_EQ(numeros(m), std::vector<std::string>{"18"});
        ecrans_liberer_tous();
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}
