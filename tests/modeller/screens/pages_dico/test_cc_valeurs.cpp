/*
** The User Defined Fields Values page, on a project's screen: one row per
** definition of the project's concept in sequence order; Modify creating,
** changing and (with a blank text) deleting values, moving to the next row
** and wrapping; several rows written at once; an unchanged value written
** nowhere; no definitions or a concept that refuses changes leaving Modify
** disabled; a definition added elsewhere appearing in the open page; a
** refused Modify leaving another current database's transaction alone.
*/
#include "pages_dico_test.h"

#include "platform/base/sys_temps.h"

using namespace pd;

namespace {

enum : int32_t { I_VALEUR = 3, I_MODIFIER = 4, I_LISTE = 7 };

ii definir(const et::modele& m, const char* nom, const meta_comp* de, uint32_t sequence)
{
    ii d = creer(m, "caracter_cplt");
    et::ecrire_texte(d, et::attr("caracter_cplt", "nom"), nom);
    entier_poser(d, et::attr("caracter_cplt", "no_composante"), de->numero);
    entier_poser(d, et::attr("caracter_cplt", "sequence"), sequence);
    return d;
}

std::vector<ii> valeurs(const et::modele& m)
{
    return ii_membres(et::base(), &m.projet, et::attr("projet", "les_val_car_cplt_cc"));
}

void modifier(fenetre f, const char* texte)
{
    simul_saisir(f, I_VALEUR, texte);
    simul_presser(f, I_MODIFIER);
}

}  // namespace

TEST(ValeursCc, ModifyCreatesChangesAndDeletesValuesRowAfterRow)
{
    qor_run r = qor_lancer({}, [] {
        et::modele m = et::nouveau();
        bd_log_debut_nommer(et::base(), "definitions");
        definir(m, "OWNER", et::comp("projet"), 20);
        definir(m, "BUDGET", et::comp("projet"), 10);
        definir(m, "ARCHIVED", et::comp("table"), 5);
        bd_log_fin2(et::base(), 0);

        page_test p;
        ouvrir(p, m.projet, "projet", 4010);
        EXPECT_EQ(rangees(p.f, I_LISTE, 2), (std::vector<std::string>{"BUDGET|", "OWNER|"}));
        EXPECT_EQ(choisies(p.f, I_LISTE), (std::vector<int32_t>{0}));
        EXPECT_TRUE(dlg_est_actif_item(p.f, I_MODIFIER));

        modifier(p.f, "1000");
        EXPECT_EQ(rangees(p.f, I_LISTE, 2), (std::vector<std::string>{"BUDGET|1000", "OWNER|"}));
        EXPECT_EQ(choisies(p.f, I_LISTE), (std::vector<int32_t>{1})) << "the next row, to type its value";
        EXPECT_EQ(dlg_libelle(p.f, I_VALEUR), "");
        modifier(p.f, "ME");
        EXPECT_EQ(choisies(p.f, I_LISTE), (std::vector<int32_t>{0})) << "past the last row: the first";
        EXPECT_EQ(dlg_libelle(p.f, I_VALEUR), "1000");
        ASSERT_EQ(valeurs(m).size(), 2u);
        for (const ii& v : valeurs(m)) {
            ii def{};
            bdut_join(et::base(), &v, et::attr("val_car_cplt", "le_caracter_cplt"), &def);
            EXPECT_FALSE(ii_est_nul(&def));
        }

        /* The unchanged text writes nothing: the last transaction stays the one before. */
        bd_log_reset(et::base());
        simul_presser(p.f, I_MODIFIER);
        EXPECT_EQ(bd_log_revert_possible(et::base(), 0), 0u);
        EXPECT_EQ(choisies(p.f, I_LISTE), (std::vector<int32_t>{1}));

        /* Both rows at once: the text box starts empty, and Modify writes both. */
        simul_liste_choisir(p.f, I_LISTE, 0, 1);
        EXPECT_EQ(choisies(p.f, I_LISTE), (std::vector<int32_t>{0, 1}));
        EXPECT_EQ(dlg_libelle(p.f, I_VALEUR), "");
        modifier(p.f, "X");
        EXPECT_EQ(rangees(p.f, I_LISTE, 2), (std::vector<std::string>{"BUDGET|X", "OWNER|X"}));
        EXPECT_EQ(choisies(p.f, I_LISTE), (std::vector<int32_t>{0, 1})) << "the selection stays";

        /* A blank text deletes the values of the selected rows. */
        modifier(p.f, "  ");
        EXPECT_EQ(rangees(p.f, I_LISTE, 2), (std::vector<std::string>{"BUDGET|", "OWNER|"}));
        EXPECT_TRUE(valeurs(m).empty());
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(ValeursCc, ModifyStaysDisabledWithoutDefinitionsOrWhenTheConceptRefusesChanges)
{
    qor_run r = qor_lancer({}, [] {
        et::modele m = et::nouveau();
        {
            page_test p;
            ouvrir(p, m.projet, "projet", 4010);
            EXPECT_EQ(liste_get_nb(p.f, I_LISTE), 0);
            EXPECT_FALSE(dlg_est_actif_item(p.f, I_MODIFIER));
        }
        bd_log_debut_nommer(et::base(), "definitions");
        definir(m, "OWNER", et::comp("projet"), 10);
        bd_log_fin2(et::base(), 0);
        et::comportement refus("projet", [](const ii*, intptr_t* message) {
            if (message[0] == COMP_OPERATIONS) message[1] &= ~intptr_t(OP_MASQUE_MODIFIER);
            return 0;
        });
        page_test p;
        ouvrir(p, m.projet, "projet", 4010);
        EXPECT_EQ(liste_get_nb(p.f, I_LISTE), 1);
        EXPECT_FALSE(dlg_est_actif_item(p.f, I_MODIFIER));
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(ValeursCc, ARefusedCharacterInTheValueBeeps)
{
    qor_run r = qor_lancer({}, [] {
        et::modele m = et::nouveau();
        page_test p;
        ouvrir(p, m.projet, "projet", 4010);
        const struct {
            uint32_t c;
            int resultat;
        } cas[] = {{'A', 0}, {0x01, 1}};
        for (const auto& c : cas) {
            SCOPED_TRACE(c.c);
            fen_evt e{};
            e.w[0] = EV_CARACTERE_ITEM;
            e.w[1] = I_VALEUR;
            e.w[2] = intptr_t(c.c);
            const uint32_t bips = sys_beep_compte();
            EXPECT_EQ(fm_send(p.f, &e), c.resultat);
            EXPECT_EQ(sys_beep_compte() - bips, uint32_t(c.resultat)) << "a refused character beeps";
        }
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(ValeursCc, ADefinitionAddedOrRenamedElsewhereShowsInTheOpenPage)
{
    qor_run r = qor_lancer({}, [] {
        et::modele m = et::nouveau();
        bd_log_debut_nommer(et::base(), "definitions");
        ii owner = definir(m, "OWNER", et::comp("projet"), 10);
        bd_log_fin2(et::base(), 0);
        page_test p;
        ouvrir(p, m.projet, "projet", 4010);
        modifier(p.f, "ME");

        bd_log_debut_nommer(et::base(), "more");
        definir(m, "BUDGET", et::comp("projet"), 5);
        et::ecrire_texte(owner, et::attr("caracter_cplt", "nom"), "MANAGER");
        bd_log_fin2(et::base(), 0);
        EXPECT_EQ(rangees(p.f, I_LISTE, 2), (std::vector<std::string>{"BUDGET|", "MANAGER|ME"}));
        EXPECT_EQ(choisies(p.f, I_LISTE), (std::vector<int32_t>{1})) << "the selected definition stays selected";

        bd_log_undo(et::base());
        EXPECT_EQ(rangees(p.f, I_LISTE, 2), (std::vector<std::string>{"OWNER|ME"}));
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

/* The page writes in its screen's database while another one is current: a
** refused write is rolled back and told in the page's database, and the
** current one keeps what its open transaction holds. */
TEST(ValeursCc, ARefusedModifyLeavesTheOpenTransactionOfTheCurrentDatabaseAlone)
{
    qor_run r = qor_lancer({}, [] {
        et::modele m = et::nouveau();
        bd_base* b = et::base();
        bd_log_debut_nommer(b, "definitions");
        definir(m, "OWNER", et::comp("projet"), 10);
        bd_log_fin2(b, 0);
        page_test p;
        ouvrir(p, m.projet, "projet", 4010);
        autre_base_en_cours autre;
        {
            validation_refusee refus(b);
            testing::internal::CaptureStderr();
            modifier(p.f, "ME");
            testing::internal::GetCapturedStderr();
        }
        autre.verifier();
        EXPECT_LT(b->trans_etat, uint32_t(BD_ETAT_NOMMEE));
        EXPECT_TRUE(ii_membres(b, &m.projet, et::attr("projet", "les_val_car_cplt_cc")).empty());
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}
