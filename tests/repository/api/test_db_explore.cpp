/*
** The engine viewers over a small object graph: an order with two lines.
** The object view lists the class's slots with their values; a vector of
** one object opens that object's view; the explorer shows the root's slots,
** opens the collection of lines from the right list, and searches typed
** text only in a vector.
*/
#include "../store/modele_test.h"

#include "repository/api/db_hidcom.h"

#include "platform/base/gui/dlg.h"
#include "platform/base/gui/fen.h"
#include "platform/base/gui/gui_script.h"
#include "platform/base/gui/liste.h"
#include "platform/base/sys_temps.h"

namespace {

struct Explorer : ModeleTest {
    void SetUp() override
    {
        ModeleTest::SetUp();
        commande = nouvelle_classe("commande");
        ligne = nouvelle_classe("ligne");
        numero = slot(commande, "numero", DBC_UDINT);
        rang = slot(ligne, "rang", DBC_UDINT);
        cl = relier("commande-ligne", commande, "les_lignes", ligne, "la_commande");
        c = db_new(bd, commande);
        put32(numero, c, 7);
        for (uint32_t r : {1u, 2u}) {
            db_objet l = db_new(bd, ligne);
            put32(rang, l, r);
            put_ref(cl.slot_enfant, l, c);
            lignes.push_back(l);
        }
    }
    void TearDown() override
    {
        for (fenetre f : fenetres)
            if (fen_existe(f)) simul_fermer(f);
        ModeleTest::TearDown();
    }
    fenetre garder(uintptr_t f)
    {
        fenetres.push_back(fenetre(f));
        return fenetre(f);
    }
    /* Every row of a list, its columns joined by " | ". */
    std::vector<std::string> lignes_de(fenetre f, int32_t item, int nb_colonnes = 3)
    {
        std::vector<std::string> v;
        for (int32_t i = 0; i < liste_get_nb(f, item); ++i) {
            std::string r;
            for (int col = 0; col < nb_colonnes; ++col) {
                char t[300] = "";
                if (liste_get_texte(f, item, i, col, t, sizeof t) < 0) break;
                if (col) r += " | ";
                r += t;
            }
            v.push_back(r);
        }
        return v;
    }
    std::string titre(fenetre f)
    {
        char t[400] = "";
        fen_get_titre(f, t, sizeof t);
        return t;
    }
    std::string nom(db_objet o) { return texte(classe(DBC_HOB), &o); }
    void frapper(fenetre f, int32_t item, const char* t)
    {
        fen_evt e;
        e.w[0] = EV_LISTE_FRAPPE;
        e.w[1] = item;
        e.w[2] = intptr_t(t);
        fm_send(f, &e);
    }

    db_objet commande = 0, ligne = 0, numero = 0, rang = 0, c = 0;
    relation cl{};
    std::vector<db_objet> lignes;
    std::vector<fenetre> fenetres;
};

TEST_F(Explorer, TheObjectViewListsTheSlotsOfItsClass)
{
    fenetre f = garder(db_show(bd, c, 0, 0, 0, -1));
    ASSERT_NE(f, 0u);
    EXPECT_EQ(titre(f), "commande");
    /* Own slots first, then the light record's; a link slot's value follows its kind and cardinalities. */
    EXPECT_EQ(lignes_de(f, 1), (std::vector<std::string>{"UDINT | numero | 7", "HOB | les_lignes | P0N LVEC",
                                                         "HOB | hc_xxx | C11 CLASS", "HOB | hdob | commande",
                                                         "HOB | _class | CLASS"}));
}

TEST_F(Explorer, AVectorOfOneObjectOpensThatObjectAndEmptyOnesBeep)
{
    db_objet v = pvec();
    db_vec_splice(bd, v, DB_FIN, 0, &lignes[0], 1);
    fenetre f = garder(db_show(bd, v, 0, 0, 0, 3));
    ASSERT_NE(f, 0u);
    EXPECT_EQ(titre(f), "ligne [3]");
    uint32_t bips = sys_beep_compte();
    db_objet vide = pvec();
    EXPECT_EQ(db_show(bd, vide, 0, 0, 0, -1), 0u);
    EXPECT_EQ(db_show(bd, c, numero, 0, 0, -1), 0u) << "a slot of numbers holds nothing to show";
    EXPECT_EQ(sys_beep_compte(), bips + 2);
    db_vec_splice(bd, v, DB_FIN, 0, &lignes[1], 1);
    fenetre n = garder(db_show(bd, v, 0, 0, 0, -1));
    EXPECT_EQ(titre(n), "ligne (2)");
    EXPECT_EQ(lignes_de(n, 1, 2), (std::vector<std::string>{"[0] | " + nom(lignes[0]), "[1] | " + nom(lignes[1])}));
    simul_fermer(n);
    simul_fermer(f);
    db_obj_release(bd, v);
    db_obj_release(bd, vide);
}

TEST_F(Explorer, ADoubleClickOnACollectionOpensItsVectorViewBesideTheObject)
{
    fenetre f = garder(db_show(bd, c, 0, 0, 0, -1));
    ASSERT_NE(f, 0u);
    simul_liste_double_clic(f, 1, 1);   /* les_lignes */
    fenetre v = fen_get_top(ctx_test(), FEN_DIALOGUE);
    ASSERT_NE(v, f);
    garder(v);
    EXPECT_EQ(titre(v), "ligne (2)");
    /* The "Show" popup puts a slot's values beside the elements. */
    /* Its first entry, the title, shows the elements themselves; then one entry per slot. */
    ASSERT_EQ(dlg_combo_get_nb(v, 2), 6);
    EXPECT_EQ(dlg_combo_get_sel(v, 2), 0);
    simul_choisir(v, 2, 1);
    EXPECT_EQ(lignes_de(v, 1, 2), (std::vector<std::string>{"[0] | 1", "[1] | 2"}));
    frapper(v, 1, "2");
    EXPECT_EQ(liste_get_suivant(v, 1, -1), 1) << "typed text selects the first element not below it";
    uint32_t bips = sys_beep_compte();
    simul_liste_double_clic(f, 1, 0);   /* numero holds no object */
    EXPECT_EQ(sys_beep_compte(), bips + 1);
}

TEST_F(Explorer, TheExplorerOpensTheCollectionAndSearchesOnlyVectors)
{
    fenetre f = garder(db_explore(bd, c));
    ASSERT_NE(f, 0u);
    EXPECT_EQ(titre(f), "Exploring - " + nom(c));
    std::vector<std::string> droite = lignes_de(f, 2);
    size_t k = 0;
    while (k < droite.size() && droite[k].find("| les_lignes |") == std::string::npos) ++k;
    ASSERT_LT(k, droite.size()) << ::testing::PrintToString(droite);
    EXPECT_NE(std::find(droite.begin(), droite.end(), "UDINT | numero | 7"), droite.end());
    /* Only what can be opened further is in the tree: the collection and the objects the record refers to. */
    EXPECT_EQ(lignes_de(f, 1, 1), (std::vector<std::string>{nom(c), "  les_lignes", "  hc_xxx", "  hdob", "  _class"}));

    uint32_t bips = sys_beep_compte();
    frapper(f, 2, "n");
    EXPECT_EQ(sys_beep_compte(), bips + 1) << "an object's slots are not searched";

    simul_liste_double_clic(f, 2, int32_t(k));
    EXPECT_EQ(titre(f), "Exploring - " + nom(c) + ".les_lignes");
    EXPECT_EQ(lignes_de(f, 2), (std::vector<std::string>{"ligne | [0] | " + nom(lignes[0]),
                                                         "ligne | [1] | " + nom(lignes[1])}));
    frapper(f, 2, "~");
    EXPECT_EQ(liste_get_suivant(f, 2, -1), 1) << "every text below the typed one: the last row";
    EXPECT_EQ(sys_beep_compte(), bips + 1);
    EXPECT_EQ(lignes_de(f, 1, 1), (std::vector<std::string>{nom(c), "  les_lignes", "    " + nom(lignes[0]),
                                                            "    " + nom(lignes[1]), "  hc_xxx", "  hdob", "  _class"}));
}

} // namespace
