/*
** A drop from Action Categories that the repository refuses as a data
** conflict, on the Qt backend grabbed offscreen: the error log stands in a
** text window bearing the palette's name, its lines dark on the light page.
*/
#include "outils_test.h"
#include "../../diagram/qt_prise.h"

#include "modeller/behaviour/comportement.h"
#include "modeller/diagram/palettes/palettes.h"

#include "platform/base/gui/dlg.h"
#include "platform/base/gui/liste.h"

#include <cstdlib>

using namespace essai;

namespace {

/* Armed, the next action made plants a table without its schema as its
** transaction ends: a fault no repair fixes. */
bool g_casser = false;
void action_casser(trig_appel* t)
{
    if (!g_casser || !cpt::existe(t->base, t->occurrence)) return;
    g_casser = false;
    ii orpheline{};
    bdut_add(t->base, &orpheline, mf::comp("table"));
    texte_poser(t->base, orpheline, "table", "nom", "ORPHAN");
}

struct vu {
    std::string titre, texte;
    png_lu im;
    bool lu = false;
};

}  // namespace

TEST(QtPalettesRelationnelles, TheErrorLogOfARefusedDropShowsInAWindowNamedAfterThePalette)
{
    setenv("QOR_GUI", "qt", 1);
    std::string backend;
    vu v;
    qor_run r = lancer([&] {
        essai_qt::bureau_fermer_a_la_fin fin;
        backend = gui_backend();
        scene_boites s;
        ASSERT_NE(s.f->fenetre, 0u);
        simul_activer(s.f->fenetre);
        ii t{}, requete{};
        {
            bd_log_garde tr(s.b, "model");
            t = s.table("CLIENT", {"ID"});
            ASSERT_EQ(item_par_numero_trouver(&s.m.schema, &requete, 0), 1);
            tr.fin();
        }
        const rect surface{2000, -6000, 6000, -2000};
        s.boite(t, surface);
        cpt::trig_enregistrer(0xA081, &action_casser, {"action"});
        palette_description& p = palettes_table()[PAL_CATEGORIES];
        palette_ouvrir(&p, s.f->fenetre, s.b, palette_identifiant(s.f, p.champ));
        fenetre w = palette_fenetre(PAL_CATEGORIES);
        ASSERT_NE(w, 0u);
        const std::string nom = texte(s.b, requete, "categ_action", "nom");
        for (int32_t i = 0; i < liste_get_nb(w, 1); ++i) {
            char ligne[256] = "";
            liste_get_texte(w, 1, i, 1, ligne, sizeof ligne);
            if (nom == ligne) simul_liste_choisir(w, 1, i);
        }
        g_casser = true;
        palette_deposer(palette_bloc_de(w), s.f->fenetre, centre(surface));
        EXPECT_FALSE(g_casser);
        fenetre f = fen_get_top(qor_ctx(), FEN_TEXTE);
        ASSERT_NE(f, 0u);
        char titre[128] = "";
        fen_get_titre(f, titre, sizeof titre);
        v.titre = titre;
        v.texte = dlg_libelle(f, 3);
        EXPECT_EQ(gui_capturer(f, "journal.png"), 1);
        v.lu = png_lire("journal.png", v.im);
        fen_detruire(f);
        simul_fermer(w);
    });
    unsetenv("QOR_GUI");
    EXPECT_EQ(backend, "qt");
    ASSERT_TRUE(r.corps_execute);
    EXPECT_EQ(v.titre, "Action Categories");
    EXPECT_NE(v.texte.find("ORPHAN"), std::string::npos) << v.texte;
    ASSERT_TRUE(v.lu);
    ASSERT_GT(v.im.l, 200);
    ASSERT_GT(v.im.h, 100);
    /* The log's first line is written at the page's top left; the page itself is light. */
    const rect premiere{0, 0, v.im.l / 2, 24};
    EXPECT_GT(png_compter(v.im, premiere, png_sombre), 10) << "the log's first line is dark on the page";
    const rect bas{v.im.l / 4, v.im.h - 30, 3 * v.im.l / 4, v.im.h - 6};
    EXPECT_GT(png_compter(v.im, bas, [](const uint8_t* p) { return p[0] > 200 && p[1] > 200 && p[2] > 200; }),
              (bas.x2 - bas.x1) * (bas.y2 - bas.y1) * 9 / 10)
        << "below the log the page stays light";
}
