/*
** Select Schemas on the display-less backend: "Include sub-schemas" takes
** whole sub-trees in and out, the action button waits for a selection,
** page setup of several schemas starts with colour on when any of them
** prints in colour and gives them all the same settings, and several
** schemas print into one job.
*/
#include "../graphics/graphiques_test.h"

#include "modeller/diagram/print/impression.h"

#include "platform/base/gui/liste.h"
#include "platform/base/gui/print.h"

#include <filesystem>

using namespace essai;

namespace {

ii schema_ajouter(bd_base* b, const modele& m, const ii& super, const char* nom)
{
    bd_log_garde t(b, "schema");
    ii s{};
    bdut_add(b, &s, mf::comp("repres_velq"));
    lier(b, s, "repres_velq", "le_projet", m.projet);
    lier(b, s, "repres_velq", "le_repres_velq_su", super);
    texte_poser(b, s, "repres_velq", "nom", nom);
    texte_poser(b, s, "repres_velq", "s_nom_local", nom);
    t.fin();
    return s;
}

/* The schema's diagram, shown: the one a new schema was given, which is
** the one its window shows and Select Schemas sets up. */
ii diagramme_de(bd_base* b, const ii& schema)
{
    bd_log_garde t(b, "diagram");
    ii d{};
    ii_enum e;
    ii_enum_debut(b, &e, 0, &schema, attr("repres_velq", "les_diagramme"), &d);
    const bool trouve = ii_enum_suivant(&e) != 0;
    ii_enum_fin(&e);
    if (!trouve) {
        d = ii{};
        bdut_add(b, &d, mf::comp("diagramme"));
        lier(b, d, "diagramme", "le_repres_velq", schema);
    }
    entier_poser(b, d, "diagramme", "est_montre", 1);
    t.fin();
    return d;
}

std::vector<int32_t> choisies(fenetre dlg)
{
    std::vector<int32_t> v;
    for (int32_t i = liste_get_suivant(dlg, 4, -1); i >= 0; i = liste_get_suivant(dlg, 4, i)) v.push_back(i);
    return v;
}

/* A ctrl-click that takes a row out of the selection. */
void deselectionner(fenetre dlg, int32_t ligne)
{
    liste_select(dlg, 4, ligne, 0);
    fen_evt e;
    e.w[0] = EV_LISTE_SELECTION;
    e.w[1] = 4;
    fm_send(dlg, &e);
}

int nb_pdf()
{
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator("."))
        if (e.path().extension() == ".pdf") ++n;
    return n;
}

}  // namespace

TEST(SchemasImpression, SubTreesSelectionColourAndOneJob)
{
    qor_run r = lancer([] {
        modele m = modele_creer(1, 1);
        bd_base* b = m.base;
        /* S0 (the root) > S1 > S11, and S0 > S2. */
        ii s1 = schema_ajouter(b, m, m.schema, "S1");
        ii s11 = schema_ajouter(b, m, s1, "S11");
        ii s2 = schema_ajouter(b, m, m.schema, "S2");
        ii d0 = diagramme_ajouter(b, m, 1), d1 = diagramme_de(b, s1), d11 = diagramme_de(b, s11), d2 = diagramme_de(b, s2);
        {
            bd_log_garde t(b, "colour");
            entier_poser(b, d1, "diagramme", "s_couleur_imp", 1);
            for (const ii* d : {&d0, &d11, &d2}) entier_poser(b, *d, "diagramme", "s_couleur_imp", 0);
            t.fin();
        }
        fen_repres_garde g(fen_repres_get(&d0));

        fenetre dlg = schemas_impression_dlg(g.get(), 2);
        ASSERT_NE(dlg, 0u);
        EXPECT_EQ(schemas_impression_nb_ouverts(), 1);
        ASSERT_EQ(liste_get_nb(dlg, 4), 4);
        EXPECT_EQ(dlg_libelle(dlg, 1), "Print...");
        EXPECT_EQ(choisies(dlg), (std::vector<int32_t>{0})) << "the window's schema";
        char t[64] = {};
        liste_get_texte(dlg, 4, 2, 2, t, sizeof t);
        EXPECT_STREQ(t, "S11") << "depth first";
        liste_get_texte(dlg, 4, 2, 0, t, sizeof t);
        EXPECT_STREQ(t, "S1") << "its super-schema";

        deselectionner(dlg, 0);
        EXPECT_EQ(dlg_est_actif_item(dlg, 1), 0) << "nothing selected: no Print...";
        simul_cocher(dlg, 5, 1);
        simul_liste_choisir(dlg, 4, 1);
        EXPECT_EQ(choisies(dlg), (std::vector<int32_t>{1, 2})) << "S1 brings S11";
        EXPECT_EQ(dlg_est_actif_item(dlg, 1), 1);
        simul_liste_choisir(dlg, 4, 0, 1);
        EXPECT_EQ(choisies(dlg), (std::vector<int32_t>{0, 1, 2, 3}));
        deselectionner(dlg, 0);
        EXPECT_TRUE(choisies(dlg).empty()) << "the root takes its whole tree out";
        /* Without the option a row stands alone. */
        simul_cocher(dlg, 5, 0);
        simul_liste_choisir(dlg, 4, 1);
        simul_liste_choisir(dlg, 4, 3, 1);
        EXPECT_EQ(choisies(dlg), (std::vector<int32_t>{1, 3}));

        /* S1 and S2 print into one job: one file, their pages in list order. */
        for (const auto& e : std::filesystem::directory_iterator("."))
            if (e.path().extension() == ".pdf") std::filesystem::remove(e.path());
        gui_repondre_impression(1);
        simul_presser(dlg, 1);
        EXPECT_EQ(gui_pages_imprimees().size(), 2u);
        EXPECT_EQ(nb_pdf(), 1);
        EXPECT_FALSE(fen_existe(dlg)) << "done: the dialog closes";
        EXPECT_EQ(schemas_impression_nb_ouverts(), 0);

        /* Page setup of the four: colour starts on since S1 prints in colour, and all take it. */
        dlg = schemas_impression_dlg(g.get(), 1);
        EXPECT_EQ(dlg_libelle(dlg, 1), "Setup...");
        simul_cocher(dlg, 5, 1);
        simul_liste_choisir(dlg, 4, 0);
        gui_repondre_impression(1);
        simul_presser(dlg, 1);
        for (const ii* d : {&d0, &d1, &d11, &d2}) {
            uint32_t c = 0;
            dg::lire_entier(b, d, attr("diagramme", "s_couleur_imp"), &c);
            EXPECT_EQ(c & 0xFFFF, 1u);
        }
        EXPECT_FALSE(fen_existe(dlg));

        /* Cancelled in the printer dialog: the dialog stays, its selection kept. */
        dlg = schemas_impression_dlg(g.get(), 1);
        simul_liste_choisir(dlg, 4, 3, 1);
        gui_repondre_impression(0);
        simul_presser(dlg, 1);
        EXPECT_TRUE(fen_existe(dlg));
        EXPECT_EQ(choisies(dlg), (std::vector<int32_t>{0, 3}));
        simul_presser(dlg, 2);
        EXPECT_EQ(schemas_impression_nb_ouverts(), 0);
    });
    EXPECT_TRUE(r.corps_execute);
}

TEST(SchemasImpression, OpenDialogsFollowSchemasAddedRenamedAndDeleted)
{
    qor_run r = lancer([] {
        modele m = modele_creer(1, 1);
        bd_base* b = m.base;
        ii s1 = schema_ajouter(b, m, m.schema, "S1");
        ii d0 = diagramme_ajouter(b, m, 1);
        fen_repres_garde g(fen_repres_get(&d0));
        fenetre dlg = schemas_impression_dlg(g.get(), 2);
        ASSERT_EQ(liste_get_nb(dlg, 4), 2);
        auto texte_ligne = [dlg](int32_t ligne) {
            char t[64] = {};
            liste_get_texte(dlg, 4, ligne, 2, t, sizeof t);
            return std::string(t);
        };

        /* A schema added to the tree: the rows are read again, none stays selected. */
        ii s2 = schema_ajouter(b, m, m.schema, "S2");
        EXPECT_EQ(liste_get_nb(dlg, 4), 3);
        EXPECT_EQ(texte_ligne(2), "S2");
        EXPECT_TRUE(choisies(dlg).empty());
        EXPECT_EQ(dlg_est_actif_item(dlg, 1), 0);

        /* A schema of another model's tree leaves this one alone. */
        simul_liste_choisir(dlg, 4, 2);
        modele autre = modele_creer(1, 1);
        schema_ajouter(autre.base, autre, autre.schema, "ailleurs");
        EXPECT_EQ(choisies(dlg), (std::vector<int32_t>{2}));

        /* Renamed: shown under its new name. */
        {
            bd_log_garde t(b, "rename");
            texte_poser(b, s1, "repres_velq", "s_nom_local", "S1 bis");
            t.fin();
        }
        EXPECT_EQ(texte_ligne(1), "S1 bis");

        /* Deleted: its row goes, so that it is never printed. */
        simul_liste_choisir(dlg, 4, 2);
        {
            bd_log_garde t(b, "delete");
            bdut_detruire(b, &s2);
            t.fin();
        }
        EXPECT_EQ(liste_get_nb(dlg, 4), 2);
        EXPECT_TRUE(choisies(dlg).empty());
        simul_presser(dlg, 2);
        EXPECT_EQ(schemas_impression_nb_ouverts(), 0);
    });
    EXPECT_TRUE(r.corps_execute);
}
