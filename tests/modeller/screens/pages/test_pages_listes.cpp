/*
** The pages that list what uses a shared occurrence: they open on the
** schema of the diagram in front, list its rows first (the others named with
** their model and project), keep that schema as their title's and follow the
** diagram to another schema of the project.  A rule's and a default's domains
** are those of the front schema's target system.
*/
#include "../ecran_test.h"

#include "modeller/diagram/diagramme.h"
#include "modeller/screens/ecran_int.h"
#include "modeller/screens/pages/pages_schema.h"
#include "platform/base/gui/fen.h"
#include "repository/api/ii_membres.h"

#include <functional>
#include <set>
#include <tuple>

namespace {

using et::attr;
using et::comp;
using et::ecrire_texte;
using et::lier;

ii creer(const char* c)
{
    ii o{};
    bdut_add(et::base(), &o, comp(c));
    return o;
}

ii nomme(const char* c, const ii& proprio, const char* lien, const char* nom)
{
    ii o = creer(c);
    lier(o, attr(c, lien), proprio);
    ecrire_texte(o, attr(c, "nom"), nom);
    return o;
}

/* A table of schema `s` named `nom`, in the caller's transaction. */
ii table_de(const ii& s, const char* nom) { return nomme("table", s, "le_repres_velq", nom); }

/* A table of schema `s` of a name no other has. */
ii table_neuve(const ii& s)
{
    static int n = 0;
    return table_de(s, ("T" + std::to_string(++n)).c_str());
}

/* A column named `nom` of a new table of `s`, linked to `partage` through `lien`. */
ii colonne_liee(const ii& s, const char* nom, const char* lien, const ii& partage)
{
    ii c = nomme("colonne", s, "le_repres_velq", nom);
    lier(c, attr("colonne", "le_table"), table_neuve(s));
    lier(c, attr("colonne", lien), partage);
    return c;
}

ii action_liee(const ii& s, const char* nom, const char* lien, const ii& partage)
{
    ii a = nomme("action", s, "le_repres_velq", nom);
    lier(a, attr("action", "le_table"), table_neuve(s));
    lier(a, attr("action", lien), partage);
    return a;
}

struct monde {
    et::modele m;
    ii autre;                       /* another root schema of the project */
    std::string projet;
};

/* A component-table link of schema `s`: its table named `nom`, its component and category. */
ii comp_table(const monde& w, const ii& s, const char* nom, const ii& composante, const ii& categorie)
{
    ii ct = creer("comp_table");
    lier(ct, attr("comp_table", "le_repres_velq"), s);
    lier(ct, attr("comp_table", "le_table_desti"), table_de(s, nom));
    lier(ct, attr("comp_table", "le_composante_origi"), composante);
    lier(ct, attr("comp_table", "le_categ_corresp"), categorie);
    (void)w;
    return ct;
}

ii composante(const monde& w, const char* nom)
{
    ii c = nomme("composante", w.m.projet, "le_projet", nom);
    ii represent{};
    bdut_join(et::base(), &w.m.schema, attr("repres_velq", "le_represent"), &represent);
    lier(c, attr("composante", "le_represent"), represent);
    return c;
}

using page_essai = et::page_test;
using et::ouvrir;

std::vector<std::string> colonne0(fenetre f, int32_t item)
{
    std::vector<std::string> v;
    for (int32_t k = 0; k < liste_get_nb(f, item); ++k) {
        char x[512] = "";
        liste_get_texte(f, item, k, 0, x, sizeof x);
        v.push_back(x);
    }
    return v;
}

/* The schema the page keeps in the table it points. */
ii schema_de_la_page(fenetre f)
{
    ii o = ii_de_objet(0);
    if (auto* t = reinterpret_cast<const meta_table*>(fen_get_data(f, SLOT_TABLE_SCHEMA))) page_table_occ_get(f, t, &o);
    return o;
}

monde faire()
{
    monde w;
    w.m = et::nouveau();
    et::transaction([&] {
        w.autre = nomme("repres_velq", w.m.projet, "le_projet", "AUTRE");
    });
    /* The new root schema came with a diagram window of its own: the model's schema's diagram,
    ** shown again, is in front. */
    et::transaction([&] {
        ii d = creer("diagramme");
        lier(d, attr("diagramme", "le_repres_velq"), w.m.schema);
        et::entier_poser(d, attr("diagramme", "est_montre"), 1);
    });
    w.projet = et::lire_texte(w.m.projet, attr("projet", "nom"));
    return w;
}

/* A diagram window. */
fenetre diagramme()
{
    fen_repres* f = nullptr;
    return fen_repres_enumerer(&f, 1) && f ? f->fenetre : 0;
}

}  // namespace

TEST(PagesSuivies, WhatUsesASharedOccurrenceListsTheFrontSchemasRowsFirstAndFollowsTheDiagram)
{
    qor_run r = qor_lancer({}, [] {
        monde w = faire();
        bd_base* b = et::base();
        struct cas {
            const char* concept_;
            int32_t page;
            /* The shared occurrence, and a row of schema s named n that uses it (n also names the
            ** row's table when the row is listed by its table). */
            std::function<ii(const monde&)> partage;
            std::function<void(const monde&, const ii& s, const char* n, const ii& partage)> ligne;
            bool ordonnee;      /* the list is one of those ordered by schema */
        };
        const cas table_cas[] = {
            {"item_commun", 11501, [](const monde& x) { return nomme("item_commun", x.m.projet, "le_projet", "IC"); },
             [](const monde&, const ii& s, const char* n, const ii& p) { colonne_liee(s, n, "le_item_commun", p); }, true},
            {"rule", 11402, [](const monde& x) { return nomme("rule", x.m.projet, "le_projet", "R"); },
             [](const monde&, const ii& s, const char* n, const ii& p) { colonne_liee(s, n, "le_rule", p); }, true},
            {"defaut", 11452, [](const monde& x) { return nomme("defaut", x.m.projet, "le_projet", "D"); },
             [](const monde&, const ii& s, const char* n, const ii& p) { colonne_liee(s, n, "le_defaut", p); }, true},
            {"categ_action", 11152, [](const monde& x) { return nomme("categ_action", x.m.schema, "le_repres_velq", "CA"); },
             [](const monde&, const ii& s, const char* n, const ii& p) { action_liee(s, n, "le_categ_action", p); }, true},
            {"composante", 11530, [](const monde& x) { return composante(x, "COMP"); },
             [](const monde& x, const ii& s, const char* n, const ii& p) {
                 comp_table(x, s, n, p, nomme("categ_corresp", x.m.projet, "le_projet", (std::string("K") + n).c_str()));
             },
             true},
            {"categ_corresp", 11520, [](const monde& x) { return nomme("categ_corresp", x.m.projet, "le_projet", "CC"); },
             [](const monde& x, const ii& s, const char* n, const ii& p) {
                 comp_table(x, s, n, composante(x, (std::string("C") + n).c_str()), p);
             },
             true},
            {"procedure", 11202,
             [](const monde& x) {
                 ii p = nomme("procedure", x.m.schema, "le_repres_velq", "P");
                 lier(p, attr("procedure", "le_user"), nomme("user", x.m.projet, "le_projet", "U"));
                 return p;
             },
             [](const monde&, const ii& s, const char* n, const ii& p) { action_liee(s, n, "le_procedure", p); }, false},
        };
        for (const cas& c : table_cas) {
            SCOPED_TRACE(c.concept_);
            const std::string alpha = std::string(c.concept_) + "_ALPHA", zed = std::string(c.concept_) + "_ZED";
            ii partage{};
            et::transaction([&] {
                partage = c.partage(w);
                /* The other schema's row sorts first by name: only the page's order puts it after. */
                c.ligne(w, w.autre, alpha.c_str(), partage);
                c.ligne(w, w.m.schema, zed.c_str(), partage);
            });
            page_essai p;
            ouvrir(p, partage, c.concept_, c.page);
            EXPECT_EQ(page_no_ress_get(p.f), c.page);
            ii montre = schema_de_la_page(p.f), titre{};
            EXPECT_TRUE(ii_egaux(&montre, &w.m.schema)) << "the page keeps the schema of the diagram in front";
            /* The pages of the concepts that have no schema of their own are named after it; a rule's
            ** and a default's after their project. */
            const bool nomme_par_schema = c.page != 11402 && c.page != 11452;
            EXPECT_EQ(titre_occ_get(p.f, &titre), nomme_par_schema);
            if (nomme_par_schema) {
                EXPECT_TRUE(ii_egaux(&titre, &w.m.schema));
            }
            std::vector<std::string> lignes = colonne0(p.f, 10);
            ASSERT_EQ(lignes.size(), 2u);
            if (c.ordonnee) {
                EXPECT_EQ(lignes[0], zed);
                EXPECT_EQ(lignes[1], alpha + " (AUTRE, " + w.projet + ")");
            } else {
                EXPECT_EQ(std::set<std::string>(lignes.begin(), lignes.end()), (std::set<std::string>{alpha, zed}));
            }
            /* The diagram in front turns to the other schema: the page follows it. */
            pages_schema_suivre(b, &w.autre, diagramme());
            montre = schema_de_la_page(p.f);
            EXPECT_TRUE(ii_egaux(&montre, &w.autre));
            lignes = colonne0(p.f, 10);
            ASSERT_EQ(lignes.size(), 2u);
            if (c.ordonnee) {
                EXPECT_EQ(lignes[0], alpha);
                EXPECT_EQ(lignes[1].rfind(zed + " (", 0), 0u) << lignes[1];
            }
        }
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

/* The pages follow the diagram window the user brings forward, and the notice that the schema in
** front changed turns them to the front window's schema. */
TEST(PagesSuivies, AListPageFollowsTheDiagramWindowBroughtForward)
{
    qor_run r = qor_lancer({}, [] {
        monde w = faire();
        fenetre de_a = fen_repres_trouver(&w.m.schema), de_b = fen_repres_trouver(&w.autre);
        ASSERT_NE(de_a, 0u);
        ASSERT_NE(de_b, 0u);
        ASSERT_NE(de_a, de_b);
        ii partage{};
        et::transaction([&] {
            partage = nomme("item_commun", w.m.projet, "le_projet", "IC");
            colonne_liee(w.autre, "DE_B", "le_item_commun", partage);
            colonne_liee(w.m.schema, "DE_A", "le_item_commun", partage);
        });
        simul_activer(de_a);
        page_essai p;
        ouvrir(p, partage, "item_commun", 11501);
        ii montre = schema_de_la_page(p.f);
        ASSERT_TRUE(ii_egaux(&montre, &w.m.schema));

        simul_activer(de_b);
        montre = schema_de_la_page(p.f);
        EXPECT_TRUE(ii_egaux(&montre, &w.autre)) << "the page turned to the schema of the window brought forward";
        std::vector<std::string> lignes = colonne0(p.f, 10);
        ASSERT_EQ(lignes.size(), 2u);
        EXPECT_EQ(lignes[0], "DE_B");
        ii titre{};
        EXPECT_TRUE(titre_occ_get(p.f, &titre) && ii_egaux(&titre, &w.autre));

        /* Turned back by hand, the page follows the front window again on the notice, and only on
        ** the notice of another schema. */
        pages_schema_suivre(et::base(), &w.m.schema, de_a);
        fen_evt avis;
        avis.w[0] = 33;
        avis.w[1] = 1;
        fm_send(de_a, &avis);
        montre = schema_de_la_page(p.f);
        EXPECT_TRUE(ii_egaux(&montre, &w.m.schema));
        avis.w[1] = 2;
        fm_send(de_a, &avis);
        montre = schema_de_la_page(p.f);
        EXPECT_TRUE(ii_egaux(&montre, &w.autre)) << "the front window is B's";
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(PagesSuivies, ARulesAndADefaultsDomainsAreThoseOfTheFrontSchemasTargetSystem)
{
    qor_run r = qor_lancer({}, [] {
        monde w = faire();
        ii oracle{}, autre_cible{};
        et::transaction([&] {
            oracle = nomme("sgbd", w.m.projet, "le_projet", "ORA");
            autre_cible = nomme("sgbd", w.m.projet, "le_projet", "SYB");
            lier(w.m.schema, attr("repres_velq", "le_sgbd"), oracle);
        });
        for (auto [concept_, page, lien] : {std::tuple{"rule", 11403, "le_rule"}, std::tuple{"defaut", 11453, "le_defaut"}}) {
            SCOPED_TRACE(concept_);
            ii partage{};
            et::transaction([&] {
                partage = nomme(concept_, w.m.projet, "le_projet", "X");
                auto domaine = [&](const char* nom, const ii& cible, bool lie) {
                    ii d = nomme("domaine", w.m.projet, "le_projet", nom);
                    lier(d, attr("domaine", "le_sgbd"), cible);
                    if (lie) lier(d, attr("domaine", lien), partage);
                };
                domaine((std::string(concept_) + "_ORA").c_str(), oracle, true);
                domaine((std::string(concept_) + "_SYB").c_str(), autre_cible, true);
                domaine((std::string(concept_) + "_LIBRE").c_str(), oracle, false);
            });
            page_essai p;
            ouvrir(p, partage, concept_, page);
            EXPECT_EQ(colonne0(p.f, 10), (std::vector<std::string>{std::string(concept_) + "_ORA"}))
                << "its own domains of the front schema's target system only";
            char x[256] = "";
            liste_get_texte(p.f, 10, 0, 1, x, sizeof x);
            EXPECT_STREQ(x, "ORA");
        }
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

/* The target system's Domains and Data Types page: "Copy to..." of either list is enabled by a
** selection and copies the selected rows into the target system chosen; a cancelled choice copies
** nothing. */
TEST(CopierVers, TheButtonsOfTheTargetSystemsListsCopyTheSelectedRows)
{
    qor_run r = qor_lancer({}, [] {
        et::modele m = et::nouveau();
        bd_base* b = et::base();
        ii source{}, autre{};
        et::transaction([&] {
            source = nomme("sgbd", m.projet, "le_projet", "SOURCE");
            autre = nomme("sgbd", m.projet, "le_projet", "OTHER");
            lier(nomme("type_base", m.projet, "le_projet", "MONEY"), attr("type_base", "le_sgbd"), source);
            lier(nomme("domaine", m.projet, "le_projet", "AMOUNT"), attr("domaine", "le_sgbd"), source);
        });
        page_essai p;
        ouvrir(p, source, "sgbd", 8371);
        EXPECT_EQ(colonne0(p.f, 10), std::vector<std::string>{"AMOUNT"});
        EXPECT_EQ(colonne0(p.f, 15), std::vector<std::string>{"MONEY"});
        auto noms = [&](const char* liste, const char* nom) {
            std::vector<std::string> v;
            for (const ii& x : ii_membres(b, &autre, attr("sgbd", liste))) v.push_back(et::lire_texte(x, attr(nom, "nom")));
            return v;
        };
        /* The choice takes `voulu`, or is cancelled. */
        auto choisir = [](const ii* voulu) {
            gui_repondre_dialogue([voulu](fenetre dlg) {
                for (int32_t k = 0; k < liste_get_nb(dlg, 4); ++k) {
                    ii o{};
                    occ_liste_item_ligne_get(dlg, 4, uint32_t(k), &o);
                    if (voulu && ii_egaux(&o, voulu)) return simul_liste_double_clic(dlg, 4, k);
                }
                simul_presser(dlg, 2);
            });
        };
        struct cas {
            int32_t liste, bouton;
            const char *collection, *concept_;
            const char* copie;      /* a domain's copy takes a name of its own in the project */
        } const table_cas[] = {{15, 17, "les_type_base", "type_base", "MONEY"}, {10, 12, "les_domaine", "domaine", "AMOUNT_1"}};
        for (const cas& c : table_cas) {
            SCOPED_TRACE(c.collection);
            EXPECT_FALSE(dlg_est_actif_item(p.f, c.bouton)) << "nothing selected, nothing to copy";
            simul_liste_choisir(p.f, c.liste, 0);
            EXPECT_TRUE(dlg_est_actif_item(p.f, c.bouton));
            choisir(nullptr);
            simul_presser(p.f, c.bouton);
            gui_repondeurs_effacer();
            EXPECT_TRUE(noms(c.collection, c.concept_).empty()) << "cancelled: nothing copied";
            choisir(&autre);
            simul_presser(p.f, c.bouton);
            gui_repondeurs_effacer();
            EXPECT_EQ(noms(c.collection, c.concept_), std::vector<std::string>{c.copie});
        }
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}
