/* Opening, finding and closing object screens: every concept of the product
** opens on its screen with its fields loaded, each page laid out without an
** item over another, and closes with nothing left; a
** screen is reused for the same primary occurrence and another opens for
** another; the default page follows the concept (code 82); a page's items follow
** its size, kept while the page is closed; deleting the
** primary occurrence closes the screen when the transaction ends; releasing
** the database or closing a model closes its screens; a field of a kind no descriptor knows
** refuses its screen with 5632. */
#include "ecran_test.h"

#include "modeller/behaviour/dictionnaire/dictionnaire.h"
#include "modeller/integration/schemas/schemas.h"
#include "modeller/modelfile/modele_fic.h"

#include <functional>

namespace {

using et::comportement;

const meta_page* g_refusee = nullptr;
int g_appels_82 = 0;
int refuser_une_page(const ii*, intptr_t* m)
{
    if (m[0] != COMP_PAGE) return 0;
    ++g_appels_82;
    return reinterpret_cast<const meta_page*>(m[1]) == g_refusee ? 1 : 0;
}

TEST(EcranOuvrir, ATableOpensOnItsScreenWithItsNameAndClosesLeavingNothing)
{
    qor_run r = qor_lancer({}, [] {
        et::modele m = et::nouveau();
        ii t = et::table(m, "CUSTOMER");
        const meta_ecran* e = ecran_ecran_defaut(et::comp("table"));
        const meta_element* nom = et::element(et::primaire(e), et::attr("table", "nom"), 6);
        ASSERT_NE(nom, nullptr);
        /* The generated page of the name: the screen's first is a hand page of its own. */
        const meta_page* p = nullptr;
        const meta_item* i = et::item_de(nom, &p);
        hmem h = et::ouvrir(t, "table", p);
        ASSERT_NE(h, 0u);
        EXPECT_EQ(ecrans_ouverts_nb(), 1u);
        fenetre f = ecran_page_fenetre(h, p);
        ASSERT_NE(f, 0u);
        EXPECT_EQ(dlg_libelle(f, int32_t(i->no_item)), "CUSTOMER");
        char titre[256] = "";
        fen_get_titre(f, titre, sizeof titre);
        /* The project's label once the model shows in a diagram window (File > New gives one), then the page's title. */
        char libelle[256] = "";
        projet_libelle_get(libelle, int(sizeof libelle), &m.projet, 0);
        EXPECT_EQ(std::string(titre), (schema_diagramme_defaut() ? std::string(libelle) : std::string()) + "Table (1): CUSTOMER");
        ecran_liberer(h);
        EXPECT_EQ(ecrans_ouverts_nb(), 0u);
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(EcranOuvrir, AFieldOfAKindWithoutDescriptorRefusesTheScreenWithoutStoppingTheProgram)
{
    qor_run r = qor_lancer({}, [] {
        et::modele m = et::nouveau();
        ii t = et::table(m, "CUSTOMER");
        const meta_ecran* e = ecran_ecran_defaut(et::comp("table"));
        auto* nom = const_cast<meta_element*>(et::element(et::primaire(e), et::attr("table", "nom"), 6));
        ASSERT_NE(nom, nullptr);
        /* What an image from another compiler could hold: the compiler here refuses it. */
        nom->type = 1;
        hmem h = 0;
        EXPECT_EQ(code_leve([&] { ecran_ouvrir(&h, appli()->bureau, e, nullptr, {{et::primaire(e), 1, &t}}); }),
                  ECRAN_ERR_META);
        nom->type = 6;
        EXPECT_EQ(ecrans_ouverts_nb(), 0u);
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

/* The owner an occurrence of the concept is made under, when the model has one. */
const ii* proprietaire(const et::modele& m, const meta_comp* c, ii* modele)
{
    if (!c->pmetoile || !c->pmetoile->pmdir) return nullptr;
    const meta_comp* o = c->pmetoile->pmdir->pmcomp_dest;
    if (o == et::comp("repres_velq")) return &m.schema;
    if (o == et::comp("projet")) return &m.projet;
    if (o == et::comp("represent")) {
        bdut_join(et::base(), &m.schema, et::attr("repres_velq", "le_represent"), modele);
        return modele;
    }
    return nullptr;
}

TEST(EcranOuvrir, EveryConceptOfTheProductOpensOnAnOccurrenceWithItsFieldsLoaded)
{
    qor_run r = qor_lancer({}, [] {
        et::modele m = et::nouveau();
        bd_base* b = et::base();
        uint32_t ouverts = 0, champs = 0, pages = 0;
        bd_log_debut_nommer(b, "every concept");
        for (const meta_comp& c : meta_records<meta_comp>(meta_courant(et::ctx()))) {
            if (!(c.tool_filter & bd_tool_filter(et::ctx()))) continue;
            SCOPED_TRACE(c.nom);
            const meta_ecran* e = ecran_ecran_defaut(&c);
            ASSERT_NE(e, nullptr) << "every concept of the product has a screen";
            ii o{}, modele{};
            bdut_add(b, &o, &c);
            if (const ii* p = proprietaire(m, &c, &modele)) et::lier(o, c.pmetoile, *p);
            /* Every text field gets a text of its own, which its item must show. */
            const meta_table* t = et::primaire(e);
            std::vector<std::pair<const meta_element*, std::string>> attendus;
            for (const meta_element* el : t->ppmelement) {
                if (el->type != 6 || !el->pmattr || el->ppmch_int_tab.nb()) continue;
                uint32_t d = el->pmattr->pmtype->define;
                if (d != 8 && d != 9) continue;
                std::string texte = std::string("v") + std::to_string(attendus.size());
                et::ecrire_texte(o, el->pmattr, texte.c_str());
                attendus.push_back({el, texte});
            }
            hmem h = 0;
            ecran_ouvrir(&h, appli()->bureau, e, nullptr, {{t, 1, &o}});
            ASSERT_NE(h, 0u);
            ++ouverts;
            for (auto& [el, texte] : attendus) ASSERT_NE(et::item_de(el), nullptr) << el->pmattr->nom;
            /* Every page shows its text fields' values, and lays its shown items out inside itself,
            ** none over another. */
            for (const meta_page* p : e->ppmpage) {
                hmem x = 0;
                ecran_ouvrir(&x, appli()->bureau, e, p, {{t, 1, &o}});
                ASSERT_EQ(x, h) << "the same screen shows its other page " << p->no_ressource;
                fenetre f = ecran_page_fenetre(h, p);
                ASSERT_NE(f, 0u) << p->no_ressource;
                for (auto& [el, texte] : attendus)
                    if (const meta_item* i = et::item_de(el, nullptr, p)) {
                        EXPECT_EQ(dlg_libelle(f, int32_t(i->no_item)), texte) << el->pmattr->nom << ", page " << p->no_ressource;
                        ++champs;
                    }
                point taille{};
                fen_get_taille(f, &taille);
                std::vector<std::pair<int32_t, rect>> montres;
                for (const meta_item* i : p->ppmitem) {
                    int32_t id = int32_t(i->no_item);
                    if (!dlg_item_existe(f, id) || !dlg_est_montre_item(f, id)) continue;
                    rect r{};
                    dlg_get_item_rect(f, id, &r);
                    EXPECT_TRUE(r.x1 >= 0 && r.y1 >= 0 && r.x2 <= taille.x && r.y2 <= taille.y)
                        << "page " << p->no_ressource << " item " << id << " lies outside the page";
                    for (auto& [autre, ar] : montres)
                        EXPECT_FALSE(r.x1 < ar.x2 && ar.x1 < r.x2 && r.y1 < ar.y2 && ar.y1 < r.y2)
                            << "page " << p->no_ressource << ": items " << autre << " and " << id << " overlap";
                    montres.push_back({id, r});
                }
                ++pages;
            }
            ecran_liberer(h);
        }
        bd_log_rollback(b);
        EXPECT_EQ(pages, 354u);
        EXPECT_EQ(ouverts, 100u);
        EXPECT_GT(champs, 100u);
        EXPECT_EQ(ecrans_ouverts_nb(), 0u);
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(EcranOuvrir, TheScreenOfAnOccurrenceIsReusedAndAnotherOccurrenceGetsASecondOne)
{
    qor_run r = qor_lancer({}, [] {
        et::modele m = et::nouveau();
        ii a = et::table(m, "A"), b = et::table(m, "B");
        const meta_ecran* e = ecran_ecran_defaut(et::comp("table"));
        const meta_table* t = et::primaire(e);
        hmem h1 = et::ouvrir(a, "table"), h2 = et::ouvrir(a, "table");
        EXPECT_EQ(h1, h2) << "the same primary occurrence brings the open screen forward";
        EXPECT_EQ(ecrans_ouverts_nb(), 1u);
        hmem trouve = 0;
        EXPECT_EQ(ecran_chercher(&trouve, e, nullptr, {{t, 1, &a}}), 1);
        EXPECT_EQ(trouve, h1);
        EXPECT_EQ(ecran_chercher(&trouve, e, e->ppmpage[e->ppmpage.nb() - 1], {{t, 1, &a}}), 0)
            << "its last page is not open";
        hmem h3 = et::ouvrir(b, "table");
        EXPECT_NE(h3, h1);
        EXPECT_EQ(ecrans_ouverts_nb(), 2u);
        /* A reused screen takes the new occurrences of its other tables. */
        const meta_table* proprio = et::table_de(e, "repres_velq");
        ASSERT_NE(proprio, nullptr);
        hmem h4 = 0;
        ecran_ouvrir(&h4, appli()->bureau, e, nullptr, {{t, 1, &a}, {proprio, 1, &m.schema}});
        EXPECT_EQ(h4, h1);
        uint32_t nb = 0;
        ecran_table_etat(h1, proprio, &nb);
        EXPECT_EQ(nb, 1u);
        ecran_liberer(h1);
        ecran_liberer(h3);
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(EcranOuvrir, TheScreenOpensOnTheFirstDefaultPageItsConceptAccepts)
{
    qor_run r = qor_lancer({}, [] {
        et::modele m = et::nouveau();
        ii t = et::table(m, "T");
        const meta_ecran* e = ecran_ecran_defaut(et::comp("table"));
        comportement c("table", &refuser_une_page);
        struct cas {
            const meta_page* refusee;
            const meta_page* attendue;
        } cas_[] = {{nullptr, e->ppmpage[0]}, {e->ppmpage[0], e->ppmpage[1]}};
        for (const cas& x : cas_) {
            g_refusee = x.refusee;
            g_appels_82 = 0;
            hmem h = et::ouvrir(t, "table");
            ecran_vue v{};
            ASSERT_EQ(ecran_donnees_lire(h, &v), 1);
            EXPECT_EQ(v.page_courante, x.attendue);
            EXPECT_EQ(v.nb_pages_ouvertes, 1u);
            EXPECT_GE(g_appels_82, 1);
            ecran_liberer(h);
        }
        g_refusee = nullptr;
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(EcranOuvrir, APagesItemsFollowItsSizeAndThePageReopensAtTheSizeItWasLeft)
{
    qor_run r = qor_lancer({}, [] {
        et::modele m = et::nouveau();
        ii t = et::table(m, "T");
        const meta_ecran* e = ecran_ecran_defaut(et::comp("table"));
        ASSERT_GE(e->ppmpage.nb(), 2u);
        const meta_page* p = e->ppmpage[0];
        const meta_page* autre = e->ppmpage[1];
        hmem h = et::ouvrir(t, "table", p);
        fenetre f = ecran_page_fenetre(h, p);
        ASSERT_NE(f, 0u);
        auto places = [&](fenetre d) {
            std::vector<rect> r;
            for (const meta_item* i : p->ppmitem) {
                rect x{};
                if (dlg_item_existe(d, int32_t(i->no_item))) dlg_get_item_rect(d, int32_t(i->no_item), &x);
                r.push_back(x);
            }
            return r;
        };
        auto taille = [](fenetre d) {
            rect x{};
            fen_get_pos(d, &x);
            return std::make_pair(x.x2 - x.x1, x.y2 - x.y1);
        };
        std::vector<rect> modele = places(f);
        auto [l0, h0] = taille(f);
        simul_redimensionner(f, l0 + 200, h0 + 120);
        EXPECT_NE(places(f), modele) << "the items of the far halves follow the edges";
        simul_redimensionner(f, l0, h0);
        EXPECT_EQ(places(f), modele);
        simul_redimensionner(f, l0 + 200, h0 + 120);

        /* Closed while another page keeps the screen open, the page comes back at its size and layout. */
        std::vector<rect> agrandi = places(f);
        EXPECT_EQ(et::ouvrir(t, "table", autre), h);
        simul_fermer(f);
        ASSERT_EQ(ecran_page_fenetre(h, p), 0u);
        ASSERT_NE(ecran_page_fenetre(h, autre), 0u);
        EXPECT_EQ(et::ouvrir(t, "table", p), h);
        f = ecran_page_fenetre(h, p);
        ASSERT_NE(f, 0u);
        EXPECT_EQ(taille(f), std::make_pair(l0 + 200, h0 + 120));
        EXPECT_EQ(places(f), agrandi);
        ecran_liberer(h);
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(EcranOuvrir, DeletingThePrimaryOccurrenceClosesItsScreenWhenTheTransactionEnds)
{
    qor_run r = qor_lancer({}, [] {
        et::modele m = et::nouveau();
        ii a = et::table(m, "A"), b = et::table(m, "B");
        hmem ha = et::ouvrir(a, "table");
        hmem hb = et::ouvrir(b, "table");
        ASSERT_EQ(ecrans_ouverts_nb(), 2u);
        bd_log_debut_nommer(et::base(), "delete");
        bdut_detruire(et::base(), &a);
        EXPECT_EQ(ecrans_ouverts_nb(), 2u) << "not before the transaction ends";
        bd_log_fin2(et::base(), 0);
        EXPECT_EQ(ecrans_ouverts_nb(), 1u);
        EXPECT_FALSE(mm_est_valide(ha));
        EXPECT_TRUE(mm_est_valide(hb));
        ecran_liberer(hb);
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

} // namespace

namespace {

/* The column copy and move entries of the image have no work of their own:
** they must bind to the screens' do-nothing procedure, not to a stand-in that
** raises when a screen reaches them. */
TEST(EcranOuvrir, TheColumnCopyAndMoveEntriesDoNothing)
{
    meta_procedure rien = meta_callbacks_chercher("ecran_dummy");
    ASSERT_TRUE(rien && meta_proc_est_construite(rien));
    for (const char* nom : {"fn_coln_copier", "fn_coln_deplacer", "fn_coln_copier(zoq)"}) {
        SCOPED_TRACE(nom);
        EXPECT_EQ(meta_callbacks_chercher(nom), rien);
    }
}

}  // namespace

namespace {

/* A model closed while one of its occurrences is open on a screen: the
** screen goes with it, whether the database stays for another model (its
** chunk is removed) or is released with its last model; a screen of the
** model that stays is kept. */
TEST(EcranOuvrir, ClosingAModelClosesTheScreensOfItsOccurrences)
{
    qor_run r = qor_lancer({}, [] {
        et::modele m1 = et::nouveau();
        bd_base* base = et::base();
        ii a = et::table(m1, "A");
        et::modele m2 = et::nouveau();
        ii b = et::table(m2, "B");
        ASSERT_EQ(et::base(), base) << "both models in the work database";
        hmem ha = et::ouvrir(a, "table");
        hmem hb = et::ouvrir(b, "table");
        ASSERT_EQ(ecrans_ouverts_nb(), 2u);
        data_base_switch(base);
        modele_fermer_base(&m1.schema);
        EXPECT_FALSE(mm_est_valide(ha));
        EXPECT_TRUE(mm_est_valide(hb));
        EXPECT_EQ(ecrans_ouverts_nb(), 1u);
        /* The last model releases the database. */
        modele_fermer_base(&m2.schema);
        EXPECT_FALSE(mm_est_valide(hb));
        EXPECT_EQ(ecrans_ouverts_nb(), 0u);
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

}  // namespace
