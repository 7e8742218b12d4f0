/*
** The component's own screen, opened on its description page and driven as a
** user would: the page shows the reference of the component's kind, editable,
** and typing a name there and pressing OK links the structure or common item of
** that name (made when there is none), asks before a composition is lost,
** moves the own components into a structure made under the typed name, copies
** the composition of a structure whose name is emptied, and refuses a
** structure that would contain itself.
*/
#include "structures_test.h"

#include "modeller/screens/ecran.h"
#include "modeller/shell/appli.h"
#include "platform/base/gui/fen.h"
#include "platform/base/gui/liste.h"

using namespace essai;

namespace {

enum : int32_t { I_OK = 1, I_ITEM = 6, I_STRUCTURE = 7, I_GENRE = 32 };

struct ecran_ss {
    hmem h = 0;
    fenetre f = 0;
};

ecran_ss ouvrir(const ii& ss)
{
    ecran_ss p;
    const meta_ecran* e = ecran_ecran_defaut(mf::comp("sous_struct"));
    EXPECT_NE(e, nullptr);
    if (!e) return p;
    ecran_ouvrir(&p.h, appli()->bureau, e, nullptr, {{ecran_table_primaire(e), 1, &ss}});
    ecran_vue v{};
    if (p.h) ecran_donnees_lire(p.h, &v);
    p.f = v.fenetre_page;
    EXPECT_EQ(page_no_ress_get(p.f), 8361);
    return p;
}

/* The component's screen opened, `nom` typed in the reference field `item` and OK pressed, its
** questions answered with `rep`: the questions and messages it showed. */
std::vector<std::string> nommer(const ii& ss, int32_t item, const char* nom, std::vector<int> rep = {})
{
    ecran_ss p = ouvrir(ss);
    if (!p.f) return {"<no screen>"};
    simul_saisir(p.f, item, nom);
    reponses r(std::move(rep));
    simul_presser(p.f, I_OK);
    std::vector<std::string> vus = r.vus();
    ecran_liberer(p.h);
    return vus;
}

ii lie(bd_base* b, const ii& ss, const char* lien)
{
    ii x{};
    st::lien(b, &ss, attr("sous_struct", lien), &x);
    return x;
}

std::string titre(fenetre f)
{
    char t[256] = "";
    fen_get_titre(f, t, sizeof t);
    return t;
}

}  // namespace

TEST(ComponentScreen, TheDescriptionPageShowsTheReferenceOfTheComponentsKindToType)
{
    qor_run run = lancer([&] {
        modele m = modele_creer(0, 0);
        bd_base* b = m.base;
        ii order{}, adresse{}, prix{}, home{}, total{};
        {
            bd_log_garde g(b, "structures");
            order = structure(b, m, "ORDER");
            adresse = structure(b, m, "ADDRESS");
            item_commun_trouver_creer(b, &m.projet, "PRICE", &prix);
            home = composant(b, m, racine(b, order), "HOME", SS_SOUS_STRUCTURE);
            sous_struct_lier_structure(b, &home, &adresse, 0);
            total = composant(b, m, racine(b, order), "TOTAL", SS_ELEMENT);
            sous_struct_lier_item(b, &total, &prix);
            g.fin();
        }
        struct cas {
            ii ss;
            int32_t montre, cache, libelle_cache;
            const char *nom, *genre, *titre;
        } const table[] = {
            {home, I_STRUCTURE, I_ITEM, 33, "ADDRESS", "Substructure", "(1) Substructure Description"},
            {total, I_ITEM, I_STRUCTURE, 34, "PRICE", "Data Element", "(1) Data Element Description"},
        };
        for (const cas& c : table) {
            ecran_ss p = ouvrir(c.ss);
            ASSERT_NE(p.f, 0);
            EXPECT_TRUE(dlg_est_montre_item(p.f, c.montre));
            EXPECT_TRUE(dlg_est_actif_item(p.f, c.montre)) << "the name is typed here";
            EXPECT_FALSE(dlg_est_montre_item(p.f, c.cache));
            EXPECT_FALSE(dlg_est_montre_item(p.f, c.libelle_cache)) << "a label without its field";
            EXPECT_EQ(dlg_libelle(p.f, c.montre), c.nom);
            EXPECT_EQ(dlg_libelle(p.f, I_GENRE), c.genre);
            EXPECT_EQ(titre(p.f), c.titre);
            for (int32_t i = 52; i <= 61; ++i) EXPECT_FALSE(dlg_est_montre_item(p.f, i)) << i;
            /* A refresh is the page's own: it shows the kind again and answers it handled it. */
            fen_evt r;
            r.w[0] = 1002;
            EXPECT_EQ(fm_send(p.f, &r), 1);
            EXPECT_FALSE(dlg_est_montre_item(p.f, c.cache));
            ecran_liberer(p.h);
        }
        /* A data structure's description page hides the lines of where it is used. */
        const meta_ecran* e = ecran_ecran_defaut(mf::comp("structure"));
        ASSERT_NE(e, nullptr);
        const meta_page* desc = nullptr;
        for (const meta_page* pg : e->ppmpage)
            if (pg->no_ressource == 8281) desc = pg;
        ASSERT_NE(desc, nullptr);
        hmem h = 0;
        ecran_ouvrir(&h, appli()->bureau, e, desc, {{ecran_table_primaire(e), 1, &order}});
        fenetre f = ecran_page_fenetre(h, desc);
        ASSERT_NE(f, 0u);
        EXPECT_TRUE(dlg_est_montre_item(f, 3));
        for (int32_t i = 12; i <= 17; ++i) EXPECT_FALSE(dlg_est_montre_item(f, i)) << i;
        ecran_liberer(h);
    });
}

/* A substructure with its own components linked to an existing structure: asked first, and on Yes
** linked to it (found whatever the case typed, not renamed) with its components gone; on No nothing
** changes and the next operation starts clean. */
TEST(ComponentScreen, TypingAnExistingStructureAsksBeforeTheOwnComponentsAreLost)
{
    qor_run run = lancer([&] {
        modele m = modele_creer(0, 0);
        bd_base* b = m.base;
        ii order{}, adresse{}, home{};
        {
            bd_log_garde g(b, "structures");
            order = structure(b, m, "ORDER");
            adresse = structure(b, m, "ADDRESS");
            composant(b, m, racine(b, adresse), "STREET", SS_ELEMENT);
            home = composant(b, m, racine(b, order), "HOME", SS_SOUS_STRUCTURE);
            composant(b, m, noeud_de(b, home), "A", SS_ELEMENT);
            composant(b, m, noeud_de(b, home), "B", SS_ELEMENT);
            g.fin();
        }
        const std::string perte = "The composition of this substructure will be lost. Do you still want to pursue this action?";
        {
            EXPECT_EQ(nommer(home, I_STRUCTURE, "address", {REP_NON}), std::vector<std::string>{perte});
            ii x = lie(b, home, "le_structure");
            EXPECT_TRUE(ii_est_nul(&x));
            EXPECT_EQ(fils(b, noeud_de(b, home)).size(), 2u);
        }
        EXPECT_EQ(nommer(home, I_STRUCTURE, "address", {REP_OUI}), std::vector<std::string>{perte});
        ii x = lie(b, home, "le_structure");
        EXPECT_TRUE(st::egaux(x, adresse));
        EXPECT_TRUE(fils(b, noeud_de(b, home)).empty());
        EXPECT_EQ(texte(b, adresse, "structure", "nom"), "ADDRESS");
        EXPECT_EQ(fils(b, racine(b, adresse)), std::vector<std::string>{"STREET:10"});
        EXPECT_EQ(voisins(b, m.projet, "projet", "les_structure").size(), 2u);

        /* Another existing name replaces the link: neither structure is renamed. */
        {
            ecran_ss p = ouvrir(home);
            ASSERT_NE(p.f, 0);
            EXPECT_EQ(dlg_libelle(p.f, I_STRUCTURE), "ADDRESS");
            simul_saisir(p.f, I_STRUCTURE, "ORDER");
            reponses r;
            simul_presser(p.f, I_OK);
            EXPECT_EQ(r.vus(), std::vector<std::string>{
                                   "This data structure name is not allowed. Attempt to make a data structure recursive. "});
            ecran_liberer(p.h);
        }
        x = lie(b, home, "le_structure");
        EXPECT_TRUE(st::egaux(x, adresse)) << "a structure that would contain itself is refused";
        ii autre{};
        {
            bd_log_garde g(b, "other");
            autre = structure(b, m, "OTHER");
            g.fin();
        }
        EXPECT_TRUE(nommer(home, I_STRUCTURE, "OTHER").empty());
        x = lie(b, home, "le_structure");
        EXPECT_TRUE(st::egaux(x, autre));
        EXPECT_EQ(texte(b, adresse, "structure", "nom"), "ADDRESS");
        EXPECT_EQ(texte(b, autre, "structure", "nom"), "OTHER");
    });
}

/* A name no structure has: the structure is made, takes the component's comment, and the own
** components move under it; a data element's new common item takes its length and comment. */
TEST(ComponentScreen, TypingANewNameMakesItAndMovesTheOwnComponentsIntoIt)
{
    qor_run run = lancer([&] {
        modele m = modele_creer(0, 0);
        bd_base* b = m.base;
        ii order{}, home{}, total{};
        {
            bd_log_garde g(b, "structures");
            order = structure(b, m, "ORDER");
            home = composant(b, m, racine(b, order), "HOME", SS_SOUS_STRUCTURE);
            texte_poser(b, home, "sous_struct", "notice", "where to");
            composant(b, m, noeud_de(b, home), "A", SS_ELEMENT);
            composant(b, m, noeud_de(b, home), "B", SS_ELEMENT);
            total = composant(b, m, racine(b, order), "TOTAL", SS_ELEMENT);
            entier_poser(b, total, "sous_struct", "longueur", 12);
            texte_poser(b, total, "sous_struct", "notice", "all in");
            g.fin();
        }
        EXPECT_TRUE(nommer(home, I_STRUCTURE, "NEWS").empty());
        ii news = lie(b, home, "le_structure");
        ASSERT_FALSE(ii_est_nul(&news));
        EXPECT_EQ(texte(b, news, "structure", "nom"), "NEWS");
        EXPECT_EQ(texte(b, news, "structure", "notice"), "where to");
        EXPECT_EQ(fils(b, racine(b, news)), (std::vector<std::string>{"A:10", "B:20"}));
        EXPECT_TRUE(fils(b, noeud_de(b, home)).empty());
        nommer(total, I_ITEM, "AMOUNT");
        ii item = lie(b, total, "le_item_commun");
        ASSERT_FALSE(ii_est_nul(&item));
        EXPECT_EQ(texte(b, item, "item_commun", "nom"), "AMOUNT");
        EXPECT_EQ(valeur_texte(item, "item_commun", "longueur"), "12");
        EXPECT_EQ(texte(b, item, "item_commun", "notice"), "all in");
    });
}

/* The name of the referenced structure emptied: the link goes and the component keeps a copy of
** that structure's composition, which the structure keeps too. */
TEST(ComponentScreen, EmptyingTheStructureNameCopiesItsComposition)
{
    qor_run run = lancer([&] {
        modele m = modele_creer(0, 0);
        bd_base* b = m.base;
        ii order{}, adresse{}, home{};
        {
            bd_log_garde g(b, "structures");
            order = structure(b, m, "ORDER");
            adresse = structure(b, m, "ADDRESS");
            composant(b, m, racine(b, adresse), "STREET", SS_ELEMENT);
            composant(b, m, racine(b, adresse), "CITY", SS_ELEMENT);
            home = composant(b, m, racine(b, order), "HOME", SS_SOUS_STRUCTURE);
            sous_struct_lier_structure(b, &home, &adresse, 0);
            g.fin();
        }
        nommer(home, I_STRUCTURE, "");
        ii x = lie(b, home, "le_structure");
        EXPECT_TRUE(ii_est_nul(&x));
        EXPECT_EQ(fils(b, noeud_de(b, home)), (std::vector<std::string>{"STREET:10", "CITY:20"}));
        EXPECT_EQ(fils(b, racine(b, adresse)), (std::vector<std::string>{"STREET:10", "CITY:20"}));
        EXPECT_EQ(texte(b, adresse, "structure", "nom"), "ADDRESS");
    });
}

/* The descriptors of each kind typed on the description page are stored and shown again. */
TEST(ComponentScreen, TheDescriptorsOfEachKindAreTypedOnTheDescriptionPage)
{
    qor_run run = lancer([&] {
        modele m = modele_creer(0, 0);
        bd_base* b = m.base;
        ii order{}, home{}, total{};
        {
            bd_log_garde g(b, "structures");
            order = structure(b, m, "ORDER");
            home = composant(b, m, racine(b, order), "HOME", SS_SOUS_STRUCTURE);
            total = composant(b, m, racine(b, order), "TOTAL", SS_ELEMENT);
            g.fin();
        }
        struct cas {
            ii ss;
            std::vector<std::pair<int32_t, const char*>> saisies;
            std::vector<std::pair<const char*, const char*>> attendus;
        } const table[] = {
            {total, {{18, "12"}, {19, "2"}}, {{"longueur", "12"}, {"nb_decimale", "2"}}},
            {home,
             {{25, "1"}, {26, "N"}, {28, "0"}, {29, "N"}},
             {{"suffix_min", "1"}, {"suffix_max", "N"}, {"cho_spe_min", "0"}, {"cho_spe_max", "N"}}},
        };
        for (const cas& c : table) {
            ecran_ss p = ouvrir(c.ss);
            ASSERT_NE(p.f, 0);
            for (const auto& [id, t] : c.saisies) {
                EXPECT_TRUE(dlg_est_montre_item(p.f, id)) << id;
                simul_saisir(p.f, id, t);
            }
            if (st::egaux(c.ss, home)) simul_presser(p.f, 27);
            simul_presser(p.f, I_OK);
            ecran_liberer(p.h);
            for (const auto& [a, v] : c.attendus) EXPECT_EQ(valeur_texte(c.ss, "sous_struct", a), v) << a;
            ecran_ss q = ouvrir(c.ss);
            ASSERT_NE(q.f, 0);
            for (const auto& [id, t] : c.saisies) EXPECT_EQ(dlg_libelle(q.f, id), t) << id;
            ecran_liberer(q.h);
        }
        EXPECT_TRUE(st::vrai(b, &home, attr("sous_struct", "suffix_dep")));
    });
}

/* "..." beside a reference lists the project's structures (common items); the one chosen is put in
** the field and OK links it. */
TEST(ComponentScreen, ThePickerBesideAReferenceFillsItsField)
{
    qor_run run = lancer([&] {
        modele m = modele_creer(0, 0);
        bd_base* b = m.base;
        ii order{}, adresse{}, prix{}, home{}, total{};
        {
            bd_log_garde g(b, "structures");
            order = structure(b, m, "ORDER");
            adresse = structure(b, m, "ADDRESS");
            item_commun_trouver_creer(b, &m.projet, "PRICE", &prix);
            home = composant(b, m, racine(b, order), "HOME", SS_SOUS_STRUCTURE);
            total = composant(b, m, racine(b, order), "TOTAL", SS_ELEMENT);
            g.fin();
        }
        struct cas {
            ii ss;
            int32_t bouton, champ;
            int nb;
            const char *nom, *lien;
            ii attendu;
        } const table[] = {
            {home, 9, I_STRUCTURE, 2, "ADDRESS", "le_structure", adresse},
            {total, 8, I_ITEM, 1, "PRICE", "le_item_commun", prix},
        };
        for (const cas& c : table) {
            ecran_ss p = ouvrir(c.ss);
            ASSERT_NE(p.f, 0);
            int nb = -1;
            gui_repondre_dialogue([&](fenetre dlg) {
                nb = liste_get_nb(dlg, 4);
                for (int i = 0; i < nb; ++i)
                    for (int32_t col = 0; col < 4; ++col) {
                        char t[64] = "";
                        liste_get_texte(dlg, 4, i, col, t, sizeof t);
                        if (std::string(t) == c.nom) simul_liste_choisir(dlg, 4, i);
                    }
                simul_presser(dlg, 1);
            });
            simul_presser(p.f, c.bouton);
            EXPECT_EQ(nb, c.nb);
            EXPECT_EQ(dlg_libelle(p.f, c.champ), c.nom);
            simul_presser(p.f, I_OK);
            ecran_liberer(p.h);
            EXPECT_TRUE(st::egaux(lie(b, c.ss, c.lien), c.attendu)) << c.nom;
        }
    });
}
