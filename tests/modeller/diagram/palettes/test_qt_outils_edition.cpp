/*
** The Comment tool's form on the Qt backend, grabbed offscreen after a click
** on a table box: the table's name stands as dark text above the comment
** field, the comment's two lines are drawn inside the field, and the field
** is light where no text reaches.
*/
#include "../../relational/tools/outils_test.h"
#include "../qt_prise.h"

#include "modeller/diagram/palettes/palettes.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/gui/gui_script.h"

#include <cstdlib>
#include <string>

using namespace essai;

namespace {

int sombres(const png_lu& im, const rect& r) { return png_compter(im, r, png_sombre); }

}  // namespace

TEST(QtOutilsEdition, CommentFormShowsTheNameAndTheComment)
{
    setenv("QOR_GUI", "qt", 1);
    std::string backend, titre;
    png_lu im;
    rect nom{}, champ{};
    qor_run r = lancer([&] {
        essai_qt::bureau_fermer_a_la_fin fin;
        backend = gui_backend();
        scene_boites s;
        ii t{}, bx{};
        {
            bd_log_garde tr(s.b, "table");
            t = s.table("CLIENT", {"ID"});
            texte_poser(s.b, t, "table", "notice", "Every customer\never billed.");
            tr.fin();
        }
        bx = s.boite(t, rect{2000, -8000, 8000, -2000});
        const rect rb = s.surf_de(bx);
        gui_repondre_dialogue([&](fenetre dlg) {
            char tt[64] = "";
            fen_get_titre(dlg, tt, sizeof tt);
            titre = tt;
            dlg_get_item_rect(dlg, 3, &nom);
            dlg_get_item_rect(dlg, 4, &champ);
            EXPECT_EQ(gui_capturer(dlg, "commentaire.png"), 1);
            EXPECT_TRUE(png_lire("commentaire.png", im));
            simul_presser(dlg, 2);
        });
        schema_outil_executer(s.f, point{(rb.x1 + rb.x2) / 2, rb.y2 - 150}, 0, outil_bouton{outil_valeur(0, 4), 2001});
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(backend, "qt");
    EXPECT_EQ(titre, "Comment");
    ASSERT_GT(im.l, 0);
    ASSERT_GT(champ.y2 - champ.y1, 60);
    EXPECT_GT(sombres(im, nom), 10) << "the table's name is drawn";
    const int h = champ.y2 - champ.y1;
    const rect lignes{champ.x1 + 2, champ.y1 + 2, champ.x2 - 2, champ.y1 + h / 3};
    const rect bas{champ.x1 + 4, champ.y2 - h / 3, champ.x2 - 4, champ.y2 - 4};
    EXPECT_GT(sombres(im, lignes), 20) << "the comment's lines are drawn at the top of the field";
    EXPECT_LT(sombres(im, bas), 3) << "below the text the field stays light";
}
