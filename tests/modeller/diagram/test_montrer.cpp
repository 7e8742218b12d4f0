/*
** Show > Selective Show...: the dialog lists the hidden objects of the
** diagram by kind (tables, the connector, the choice, a figure; never the
** labels and branch symbols that hide with their owner; a table without a
** name as "<unspecified>"), marks rows by the
** check column or by box 9 over the selection, and OK shows the marked ones
** again, selected: a connector with its labels and branch symbols, a choice
** with its line.  Cancel and an empty list change nothing.
*/
#include "../relational/connectors/connecteurs_test.h"

#include "modeller/commands/voisins_commandes.h"
#include "platform/base/gui/liste.h"

#include <string>
#include <vector>

using namespace essai;

namespace {

enum : int32_t { I_OK = 1, I_ANNULER = 2, I_TOUT = 3, I_LISTE = 4, I_MARQUE = 9 };

bool cache(bd_base* b, const ii& g) { return dg::lire_bool(b, &g, ag("est_cache"), false); }

void cacher(bd_base* b, const std::vector<ii>& v)
{
    bd_log_garde t(b, "hide");
    for (const ii& g : v) {
        entier_poser(b, g, "rep_graphique", "est_cache", 1);
        entier_poser(b, g, "rep_graphique", "est_select", 0);
    }
    t.fin();
}

/* The rows as "kind|name|mark". */
std::vector<std::string> lignes(fenetre dlg)
{
    std::vector<std::string> v;
    for (int32_t l = 0; l < liste_get_nb(dlg, I_LISTE); ++l) {
        std::string s;
        for (int c = 0; c < 3; ++c) {
            char t[160] = "";
            liste_get_texte(dlg, I_LISTE, l, c, t, sizeof t);
            s += (c ? "|" : "") + std::string(t);
        }
        v.push_back(s);
    }
    return v;
}

int32_t rang(fenetre dlg, const std::string& debut)
{
    const std::vector<std::string> v = lignes(dlg);
    for (size_t i = 0; i < v.size(); ++i)
        if (v[i].rfind(debut, 0) == 0) return int32_t(i);
    ADD_FAILURE() << "no row " << debut;
    return 0;
}

/* The graphic objects of the role records a link leads to. */
std::vector<ii> graphiques(bd_base* b, const ii& o, const char* c, const char* lien, const char* rg)
{
    std::vector<ii> v;
    for (const ii& x : membres(b, o, c, lien)) v.push_back(graphique_de(b, x, rg));
    return v;
}

}  // namespace

TEST(Montrer, MarkedObjectsComeBackSelectedWithTheirParts)
{
    qor_run r = lancer([] {
        scene_conn s(4);
        gui_repondre_souris({s.centre(1)});
        ASSERT_EQ(connecteur_outil_tracer(s.f, 0, s.centre(0), 0), 1);
        const ii ligne = membres(s.b, connecteurs(s.b, s.m)[0], "connecteur", "les_rg_connecteur").at(0);
        const ii choix = s.choix(2);
        const ii symbole = membres(s.b, choix, "choix", "les_rg_choix").at(0);
        const ii fig = figure_ajouter(s.f, rect{0, -9000, 1000, -8000});
        {
            bd_log_garde t(s.b, "no name");
            bd_valeur nul{};
            nul.flags = BD_VAL_NUL;
            nul.type = attr("table", "nom")->pmtype;
            bdut_modifier(s.b, &s.tables[3], attr("table", "nom"), &nul);
            t.fin();
        }
        std::vector<ii> parts_ligne = graphiques(s.b, ligne, "rg_connecteur", "les_rg_libelle", "rg_libelle");
        for (const ii& g : graphiques(s.b, ligne, "rg_connecteur", "les_rg_conn", "rg_conn")) parts_ligne.push_back(g);
        ASSERT_EQ(parts_ligne.size(), 5u);
        const ii g_ligne = graphique_de(s.b, ligne, "rg_connecteur");
        const ii g_symbole = graphique_de(s.b, symbole, "rg_choix");
        const ii g_lign_choix = graphique_de(s.b, suivre(s.b, symbole, "rg_choix", "le_rg_lign_choix"), "rg_lign_choix");
        std::vector<ii> caches = {s.boites[0], s.boites[3], g_ligne, g_symbole, g_lign_choix, fig};
        caches.insert(caches.end(), parts_ligne.begin(), parts_ligne.end());
        cacher(s.b, caches);
        std::string connecteur = texte(s.b, connecteurs(s.b, s.m)[0], "connecteur", "nom");
        if (connecteur.empty() || connecteur == "<null>") connecteur = "<unspecified>";

        /* Cancel after marking: nothing changes. */
        std::vector<std::string> vues;
        gui_repondre_dialogue([&](fenetre dlg) {
            vues = lignes(dlg);
            simul_liste_clic(dlg, I_LISTE, 0, 2);
            simul_presser(dlg, I_ANNULER);
        });
        montrer_dlg(s.f->fenetre, s.b, &s.f->repres);
        EXPECT_EQ(vues, (std::vector<std::string>{"Choice|Choice-1|0", "Connector|" + connecteur + "|0",
                                                  "Figure|<unspecified>|0", "Table|T1|0", "Table|<unspecified>|0"}));
        for (const ii& g : caches) EXPECT_TRUE(cache(s.b, g));

        /* The connector by its check column, the choice by box 9 over its selected row. */
        int case_un = -1, case_autre = -1, case_deux = -1;
        gui_repondre_dialogue([&](fenetre dlg) {
            const int32_t c = rang(dlg, "Connector"), k = rang(dlg, "Choice"), t1 = rang(dlg, "Table|T1");
            simul_liste_clic(dlg, I_LISTE, c, 2);
            simul_liste_choisir(dlg, I_LISTE, c);
            case_un = dlg_get_porte(dlg, I_MARQUE);
            simul_liste_choisir(dlg, I_LISTE, t1);
            case_autre = dlg_get_porte(dlg, I_MARQUE);
            simul_liste_choisir(dlg, I_LISTE, c);
            simul_liste_choisir(dlg, I_LISTE, k, 1);
            case_deux = dlg_get_porte(dlg, I_MARQUE);
            simul_liste_choisir(dlg, I_LISTE, k);
            simul_cocher(dlg, I_MARQUE, 1);
            EXPECT_EQ(lignes(dlg)[size_t(k)], "Choice|Choice-1|1");
            simul_presser(dlg, I_OK);
        });
        montrer_dlg(s.f->fenetre, s.b, &s.f->repres);
        EXPECT_EQ(case_un, 1) << "one selected row: the box shows its mark";
        EXPECT_EQ(case_autre, 0);
        EXPECT_EQ(case_deux, 0) << "several rows: the box is cleared";
        for (const ii& g : std::vector<ii>{g_ligne, g_symbole, g_lign_choix}) {
            EXPECT_FALSE(cache(s.b, g));
            EXPECT_TRUE(selectionne(s.b, g));
        }
        for (const ii& g : parts_ligne) EXPECT_FALSE(cache(s.b, g)) << "labels and branch symbols come back too";
        for (const ii& g : std::vector<ii>{s.boites[0], s.boites[3], fig}) {
            EXPECT_TRUE(cache(s.b, g));
            EXPECT_FALSE(selectionne(s.b, g));
        }

        /* Select All, then box 9: every row at once. */
        gui_repondre_dialogue([&](fenetre dlg) {
            EXPECT_EQ(liste_get_nb(dlg, I_LISTE), 3);
            simul_liste_choisir(dlg, I_LISTE, 0);
            simul_cocher(dlg, I_MARQUE, 1);
            simul_presser(dlg, I_TOUT);
            EXPECT_EQ(liste_get_nb_select(dlg, I_LISTE), 3);
            EXPECT_EQ(dlg_get_porte(dlg, I_MARQUE), 0);
            simul_cocher(dlg, I_MARQUE, 1);
            simul_presser(dlg, I_OK);
        });
        montrer_dlg(s.f->fenetre, s.b, &s.f->repres);
        for (const ii& g : caches) EXPECT_FALSE(cache(s.b, g));

        /* Nothing hidden: an empty list, and OK changes nothing. */
        int nb = -1;
        gui_repondre_dialogue([&](fenetre dlg) {
            nb = liste_get_nb(dlg, I_LISTE);
            simul_presser(dlg, I_OK);
        });
        selection_poser(s.b, {}, caches);
        montrer_dlg(s.f->fenetre, s.b, &s.f->repres);
        EXPECT_EQ(nb, 0);
        for (const ii& g : caches) EXPECT_FALSE(selectionne(s.b, g));
    });
    EXPECT_TRUE(r.corps_execute);
}
