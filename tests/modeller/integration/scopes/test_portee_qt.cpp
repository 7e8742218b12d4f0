/*
** The scope editor seen on the Qt backend, grabbed offscreen: its title, a
** concept's display name in the list (the one the schema's target system
** gives), a right that is given drawn unlike one that is not, and the OK and
** Cancel buttons labelled.
*/
#include "tests/modeller/integration/scopes/portees_test.h"
/* After the dialogs' header, which it takes for granted. */
#include "tests/modeller/diagram/qt_prise.h"

#include <cstdlib>

using namespace pt;

namespace {

int sombres(const png_lu& im, const rect& r, int marge = 0) { return png_compter(im, r, png_sombre_moyen, marge); }

rect item_rect(fenetre f, int32_t id)
{
    rect r{};
    dlg_get_item_rect(f, id, &r);
    return r;
}

}  // namespace

TEST(ScopeEditorQt, RightsGivenAreDrawnUnlikeRightsWithheld)
{
    setenv("QOR_GUI", "qt", 1);
    bool vu = false;
    qor_run r = qor_lancer({}, [&] {
        essai_qt::bureau_fermer_a_la_fin fin;
        ASSERT_STREQ(gui_backend(), "qt");
        modele m = nouveau();
        hmem t = scope_texte_charger(SCOPE_FUSION);
        scope_rec* s = scope_texte_lire(nullptr, t);
        mm_decr_refc(ctx(), t);
        gui_repondre_dialogue([&](fenetre dlg) {
            vu = true;
            char titre[128] = "";
            fen_get_titre(dlg, titre, sizeof titre);
            EXPECT_STREQ(titre, "Propagation Scope");
            ASSERT_EQ(gui_capturer(dlg, "editeur.png"), 1);
            png_lu im;
            ASSERT_TRUE(png_lire("editeur.png", im));
            /* Row 1 is the target system's (row 0, selected, is highlighted): A and M given,
            ** D withheld (columns at 200, 224 and 248 pixels). */
            rect lr{};
            ASSERT_TRUE(liste_get_rect(dlg, 13, 1, &lr));
            ASSERT_LE(lr.x1 + 272, im.l);
            rect nom{lr.x1, lr.y1, lr.x1 + 190, lr.y2};
            rect a{lr.x1 + 200, lr.y1, lr.x1 + 224, lr.y2}, d{lr.x1 + 248, lr.y1, lr.x1 + 272, lr.y2};
            EXPECT_GT(sombres(im, nom, 1), 10) << "the concept's name is written";
            EXPECT_GT(sombres(im, a), sombres(im, d)) << "a given right looks like a withheld one";
            EXPECT_GT(sombres(im, item_rect(dlg, 1), 3), 3) << "OK shows no label";
            EXPECT_GT(sombres(im, item_rect(dlg, 2), 3), 3) << "Cancel shows no label";
            simul_presser(dlg, 2);
        });
        EXPECT_EQ(scope_dlg_ouvrir(appli()->bureau, s, base(), &m.projet, &m.schema), nullptr);
        scope_liberer(s);
        /* Closing the desktop asks about saving twice on this backend, once more than the
        ** closing helper answers for: No to both, or the run waits for a user. */
        gui_repondre_alerte(REP_NON);
    });
    unsetenv("QOR_GUI");
    EXPECT_TRUE(vu);
    EXPECT_EQ(r.statut, 0);
}

TEST(ScopeEditorQt, AConceptIsDrawnUnderTheNameOfTheSchemasTargetSystem)
{
    setenv("QOR_GUI", "qt", 1);
    int vus = 0;
    qor_run r = qor_lancer({}, [&] {
        essai_qt::bureau_fermer_a_la_fin fin;
        modele m = nouveau();
        /* Target 6 calls a tablespace a "dbspace". */
        transaction([&] {
            ii s{};
            bdut_add(base(), &s, comp("sgbd"));
            lier(s, attr("sgbd", "le_projet"), m.projet);
            ecrire_texte(s, attr("sgbd", "nom"), "T6");
            poser(s, "sgbd", "id", 6);
            lier(m.schema, attr("repres_velq", "le_sgbd"), s);
        });
        hmem t = scope_texte_charger(SCOPE_FUSION);
        scope_rec* s = scope_texte_lire(nullptr, t);
        mm_decr_refc(ctx(), t);
        /* The tablespace row put second, in sight and unselected. */
        for (size_t i = 0; i < s->concepts.size(); ++i)
            if (s->concepts[i].numero == comp("tablespace")->numero) {
                scope_concept_ligne l = s->concepts[i];
                s->concepts.erase(s->concepts.begin() + long(i));
                s->concepts.insert(s->concepts.begin() + 1, l);
                break;
            }
        int encre[2] = {};
        for (int avec_schema = 1; avec_schema >= 0; --avec_schema) {
            gui_repondre_dialogue([&](fenetre dlg) {
                ++vus;
                const char* fichier = avec_schema ? "cible.png" : "sans.png";
                ASSERT_EQ(gui_capturer(dlg, fichier), 1);
                png_lu im;
                ASSERT_TRUE(png_lire(fichier, im));
                rect lr{};
                ASSERT_TRUE(liste_get_rect(dlg, 13, 1, &lr));
                encre[avec_schema] = sombres(im, rect{lr.x1, lr.y1, lr.x1 + 190, lr.y2}, 1);
                simul_presser(dlg, 2);
            });
            scope_dlg_ouvrir(appli()->bureau, s, base(), &m.projet, avec_schema ? &m.schema : nullptr);
        }
        EXPECT_GT(encre[0], 10) << "\"tablespace\" is written";
        EXPECT_GT(encre[1], 10) << "\"dbspace\" is written";
        EXPECT_LT(encre[1], encre[0]) << "the schema's \"dbspace\" drawn as long as \"tablespace\"";
        scope_liberer(s);
        gui_repondre_alerte(REP_NON);
    });
    unsetenv("QOR_GUI");
    EXPECT_EQ(vus, 2);
    EXPECT_EQ(r.statut, 0);
}

TEST(PropagationOptionsQt, AChosenScopeShowsItsNameInItsPopup)
{
    setenv("QOR_GUI", "qt", 1);
    bool vu = false;
    qor_run r = qor_lancer({}, [&] {
        essai_qt::bureau_fermer_a_la_fin fin;
        modele m = nouveau();
        portees_vider(m.schema);
        gui_repondre_dialogue([&](fenetre dlg) {
            vu = true;
            ASSERT_EQ(gui_capturer(dlg, "avant.png"), 1);
            fen_evt e{};
            e.w[0] = EV_POPUP_COMMANDE;
            e.w[1] = 15;
            e.w[2] = 1;
            fm_send(dlg, &e);
            ASSERT_EQ(gui_capturer(dlg, "apres.png"), 1);
            png_lu avant, apres;
            ASSERT_TRUE(png_lire("avant.png", avant));
            ASSERT_TRUE(png_lire("apres.png", apres));
            rect p15 = item_rect(dlg, 15), p18 = item_rect(dlg, 18);
            EXPECT_GT(sombres(apres, p15, 3), sombres(avant, p15, 3) + 10) << "the popup shows no name";
            EXPECT_EQ(sombres(apres, p18, 3), sombres(avant, p18, 3)) << "another group's popup changed";
            EXPECT_GT(sombres(apres, item_rect(dlg, 4), 1), 10) << "\"Allow changes\" shows no label";
            simul_presser(dlg, 2);
        });
        propagation_options_dlg(appli()->bureau, base(), &m.schema);
        gui_repondre_alerte(REP_NON);
    });
    unsetenv("QOR_GUI");
    EXPECT_TRUE(vu);
    EXPECT_EQ(r.statut, 0);
}
