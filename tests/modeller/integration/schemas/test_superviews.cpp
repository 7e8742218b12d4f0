/*
** The NewEra superview commands reached from a window, headless: the
** superview tools of the palettes open Show, Create and Duplicate on the
** window's schema, Create asking before an empty superview; Print and Page Setup of a database schema list its
** superviews, offer the action only once something is chosen, and print
** the chosen schemas into one job or set them up together.  One grab of
** the Print dialog on Qt offscreen.
*/
#include "schemas_test.h"

#include "../../diagram/qt_prise.h"

#include "modeller/integration/schemas/schema_copie.h"

#include "platform/base/gui/dlg.h"
#include "platform/base/gui/liste.h"

#include <cstdlib>

using namespace essai_sch;

namespace {

fen_repres* fenetre_de(bd_base* b, const ii& schema)
{
    ii d = suivre(b, schema, "repres_velq", "les_diagramme");
    return ii_est_nul(&d) ? nullptr : fen_repres_chercher(b, &d);
}

bool montre(bd_base* b, const ii& schema)
{
    fen_repres* f = fenetre_de(b, schema);
    return f && f->fenetre && fen_existe(f->fenetre);
}

void outil(fen_repres* f, int32_t id)
{
    fen_evt e;
    e.w[0] = EV_OUTIL;
    e.w[4] = id;
    fm_send(f->fenetre, &e);
}

/* A database schema "DB1" (the model's root) with superviews SV1 and SV2, all with windows. */
struct base_sv {
    modele m = modele_creer(0, 0);
    bd_base* b = m.base;
    ii sv1{}, sv2{};
    base_sv()
    {
        sv1 = schema_ajouter(b, m, m.schema, "SV1");
        sv2 = schema_ajouter(b, m, m.schema, "SV2");
        EXPECT_EQ(transaction(b, [&] {
                      texte_poser(b, m.schema, "repres_velq", "s_nom_local", "DB1");
                      entier_poser(b, m.schema, "repres_velq", "s_categorie", 1);
                      for (const ii& s : {sv1, sv2}) entier_poser(b, s, "repres_velq", "s_categorie", 2);
                  }),
                  0);
    }
};

std::string titre_de(fenetre dlg)
{
    char t[128] = "";
    fen_get_titre(dlg, t, sizeof t);
    return t;
}

}  // namespace

TEST(Superviews, ThePaletteToolsRunTheCommandsOnTheWindowsSchema)
{
    avec_diagrammes avec;
    qor_run r = lancer([] {
        base_sv x;
        EXPECT_EQ(transaction(x.b, [&] {
                      entier_poser(x.b, suivre(x.b, x.sv2, "repres_velq", "les_diagramme"), "diagramme", "est_montre", 0);
                  }),
                  0);
        ASSERT_FALSE(montre(x.b, x.sv2));
        fen_repres* db = fenetre_de(x.b, x.m.schema);
        ASSERT_NE(db, nullptr);

        /* Go to SuperView: the database schema's superviews; the chosen one shows. */
        std::vector<std::string> lignes;
        gui_repondre_dialogue([&](fenetre dlg) {
            EXPECT_EQ(titre_de(dlg), "NewEra - Show SuperView");
            for (int32_t i = 0; i < liste_get_nb(dlg, 4); ++i) {
                char t[64] = "";
                liste_get_texte(dlg, 4, i, 0, t, sizeof t);
                lignes.push_back(t);
            }
            simul_liste_choisir(dlg, 4, 1);
            simul_presser(dlg, 1);
        });
        outil(db, 2409);
        EXPECT_EQ(lignes, (std::vector<std::string>{"SV1", "SV2"}));
        EXPECT_TRUE(montre(x.b, x.sv2));

        /* Create SuperView on the database schema, Duplicate SuperView on a superview's window. */
        std::vector<std::string> titres;
        auto annuler = [&](fenetre dlg) {
            titres.push_back(titre_de(dlg));
            simul_presser(dlg, 2);
        };
        gui_repondre_dialogue(annuler);
        outil(db, 2410);
        fen_repres* f1 = fenetre_de(x.b, x.sv1);
        ASSERT_NE(f1, nullptr);
        gui_repondre_dialogue(annuler);
        outil(f1, 2214);
        EXPECT_EQ(titres, (std::vector<std::string>{"NewEra - Create SuperView", "NewEra - Duplicate SuperView"}));
        EXPECT_EQ(superview_liste(x.b, &x.m.schema).size(), 2u) << "cancelled: nothing made";

        /* Nothing selected in the database schema: asked, then an empty superview. */
        gui_journal_effacer();
        gui_repondre_dialogue([](fenetre dlg) {
            simul_saisir(dlg, 5, "SV3");
            gui_repondre_alerte(REP_OK);
            simul_presser(dlg, 1);
        });
        outil(db, 2410);
        EXPECT_TRUE(std::any_of(gui_journal().begin(), gui_journal().end(), [](const gui_trace& t) {
            return t.texte == "Nothing has been selected. Create an empty SuperView?";
        }));
        const std::vector<ii> v = superview_liste(x.b, &x.m.schema);
        ASSERT_EQ(v.size(), 3u);
        EXPECT_EQ(texte(x.b, v[2], "repres_velq", "s_nom_local"), "SV3");
        EXPECT_EQ(nombre(x.b, v[2], "repres_velq", "les_table"), 0u);
    });
    EXPECT_EQ(r.statut, 0);
}

TEST(Superviews, PrintAndPageSetupTakeTheCheckedSchemaAndTheChosenSuperviews)
{
    avec_diagrammes avec;
    qor_run r = lancer([] {
        base_sv x;
        fen_repres* db = fenetre_de(x.b, x.m.schema);
        ASSERT_NE(db, nullptr);

        /* Print: the title and button say so; OK waits for the check box or a superview. */
        const size_t pages = gui_pages_imprimees().size();
        bool vu = false;
        gui_repondre_dialogue([&](fenetre dlg) {
            vu = true;
            EXPECT_EQ(titre_de(dlg), "NewEra - Print");
            EXPECT_EQ(dlg_libelle(dlg, 1), "Print...");
            EXPECT_EQ(dlg_libelle(dlg, 4), "\"DB1\" DB Schema");
            EXPECT_EQ(liste_get_nb(dlg, 5), 2);
            EXPECT_EQ(dlg_est_actif_item(dlg, 1), 0) << "nothing chosen";
            simul_cocher(dlg, 4, 1);
            EXPECT_EQ(dlg_est_actif_item(dlg, 1), 1);
            simul_cocher(dlg, 4, 0);
            EXPECT_EQ(dlg_est_actif_item(dlg, 1), 0);
            simul_liste_choisir(dlg, 5, 1);
            EXPECT_EQ(dlg_est_actif_item(dlg, 1), 1) << "a superview alone will do";
            simul_cocher(dlg, 4, 1);
            gui_repondre_impression(1);
            simul_presser(dlg, 1);
        });
        superview_imprimer_dlg(db->fenetre, x.b, &x.m.schema, 1);
        EXPECT_TRUE(vu);
        EXPECT_EQ(gui_pages_imprimees().size(), pages + 2) << "the database schema and SV2, one page each";

        /* Cancel prints nothing. */
        gui_repondre_dialogue([](fenetre dlg) {
            simul_cocher(dlg, 4, 1);
            simul_presser(dlg, 2);
        });
        superview_imprimer_dlg(db->fenetre, x.b, &x.m.schema, 1);
        EXPECT_EQ(gui_pages_imprimees().size(), pages + 2);

        /* Page Setup of several: one settings dialog, its format given to each chosen diagram only. */
        std::vector<ii> ds;
        for (const ii& s : {x.m.schema, x.sv1, x.sv2}) ds.push_back(suivre(x.b, s, "repres_velq", "les_diagramme"));
        EXPECT_EQ(transaction(x.b, [&] {
                      for (const ii& d : ds) entier_poser(x.b, d, "diagramme", "s_couleur_imp", 0);
                      entier_poser(x.b, ds[2], "diagramme", "s_couleur_imp", 1);
                  }),
                  0);
        gui_repondre_dialogue([&](fenetre dlg) {
            EXPECT_EQ(titre_de(dlg), "NewEra - Page Setup");
            EXPECT_EQ(dlg_libelle(dlg, 1), "Setup...");
            simul_cocher(dlg, 4, 1);
            simul_liste_choisir(dlg, 5, 1);
            gui_repondre_impression(1);
            simul_presser(dlg, 1);
        });
        superview_imprimer_dlg(db->fenetre, x.b, &x.m.schema, 0);
        std::vector<uint32_t> couleurs;
        for (const ii& d : ds) couleurs.push_back(entier(x.b, d, "diagramme", "s_couleur_imp") & 0xFFFF);
        EXPECT_EQ(couleurs, (std::vector<uint32_t>{1, 0, 1})) << "SV1 was not chosen";
    });
    EXPECT_EQ(r.statut, 0);
}

TEST(Superviews, QtThePrintDialogIsDrawn)
{
    setenv("QOR_GUI", "qt", 1);
    bool vu = false;
    qor_run r = lancer([&] {
        essai_qt::bureau_fermer_a_la_fin fin;
        ASSERT_STREQ(gui_backend(), "qt");
        base_sv x;
        gui_repondre_dialogue([&](fenetre dlg) {
            vu = true;
            EXPECT_EQ(titre_de(dlg), "NewEra - Print");
            ASSERT_EQ(gui_capturer(dlg, "superviews_imprimer.png"), 1);
            png_lu im;
            ASSERT_TRUE(png_lire("superviews_imprimer.png", im));
            rect coche{};
            dlg_get_item_rect(dlg, 4, &coche);
            int n = 0;
            for (int y = std::max(0, coche.y1); y < std::min(im.h, coche.y2); ++y)
                for (int xx = std::max(0, coche.x1); xx < std::min(im.l, coche.x2); ++xx) n += essai_qt::sombre(im.px(xx, y));
            EXPECT_GT(n, 10) << "the check box's label is written";
            simul_presser(dlg, 2);
        });
        superview_imprimer_dlg(0, x.b, &x.m.schema, 1);
    });
    unsetenv("QOR_GUI");
    EXPECT_TRUE(vu);
    EXPECT_TRUE(r.corps_execute);
}
