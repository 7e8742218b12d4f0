/*
** The login dialog shown for real on the Qt backend (offscreen): grabbed
** while the user types, its password field shows a mask where the user
** name field shows its text: the password field looks the same whatever
** was typed, the user-name field does not.
*/
#include "pilote_factice.h"

#include "platform/base/gui/dlg.h"
#include "platform/base/gui/gui.h"
#include "platform/base/gui/gui_script.h"
#include "png_lu.h"

#include <cstring>

namespace {

struct Qt : CoucheSql {
    void SetUp() override { gui_init(ctx(), "qt"); }
    void TearDown() override
    {
        gui_repondeurs_effacer();
        CoucheSql::TearDown();
        gui_fin();
    }
};

/* Dark pixels in a rectangle of the image (the text drawn in a field). */
int sombres(const png_lu& im, const rect& r) { return png_compter(im, r, png_noir); }

/* The same pixels in a rectangle of two images. */
bool pareils(const png_lu& a, const png_lu& b, const rect& r)
{
    if (a.l != b.l || a.h != b.h) return false;
    for (int y = std::max(0, r.y1); y < std::min(a.h, r.y2); ++y)
        for (int x = std::max(0, r.x1); x < std::min(a.l, r.x2); ++x)
            if (std::memcmp(a.px(x, y), b.px(x, y), 3) != 0) return false;
    return true;
}

TEST_F(Qt, LoginDialogMasksThePasswordOnScreen)
{
    ASSERT_STREQ(gui_backend(), "qt");
    oracle_factice::installer();
    demarrer(DC_ORACLE);
    sql_env* env = nullptr;
    sql_connexion* c = nullptr;
    ASSERT_GE(sql_alloc_env(ctx(), &env), 0);
    ASSERT_EQ(sql_alloc_connect(env, &c), SQL_SUCCESS);

    rect champ_user, champ_pwd, champ_serveur;
    png_lu avant, apres;
    gui_repondre_dialogue([&](fenetre f) {
        simul_saisir(f, 6, "scott");
        simul_saisir(f, 8, "WWWWWW");
        dlg_get_item_rect(f, 6, &champ_user);
        dlg_get_item_rect(f, 8, &champ_pwd);
        dlg_get_item_rect(f, 10, &champ_serveur);
        ASSERT_EQ(gui_capturer(f, "login1.png"), 1);
        simul_saisir(f, 6, "IIIII");
        simul_saisir(f, 8, "iiiiii");
        ASSERT_EQ(gui_capturer(f, "login2.png"), 1);
        simul_presser(f, 2);
    });
    char sortie[128];
    int16_t l = 0;
    EXPECT_EQ(sql_driver_connect(c, 0, "DSN=\\VQORACLE7;DBQ=orcl", SQL_NTS, sortie, sizeof sortie, &l, SQL_DRIVER_PROMPT),
              SQL_NO_DATA_FOUND);
    ASSERT_TRUE(png_lire("login1.png", avant));
    ASSERT_TRUE(png_lire("login2.png", apres));
    for (const rect* r : {&champ_user, &champ_pwd, &champ_serveur}) {
        EXPECT_GE(r->x1, 0);
        EXPECT_LE(r->x2, avant.l) << "the field lies inside the dialog";
        EXPECT_LE(r->y2, avant.h);
    }
    EXPECT_GT(sombres(avant, champ_user), 20) << "the user name is drawn";
    EXPECT_GT(sombres(avant, champ_serveur), 20) << "the server given in the string is shown";
    EXPECT_GT(sombres(avant, champ_pwd), 20) << "the mask is drawn";
    EXPECT_FALSE(pareils(avant, apres, champ_user)) << "another user name looks different";
    EXPECT_TRUE(pareils(avant, apres, champ_pwd)) << "the password field looks the same whatever was typed";
    sql_free_connect(c);
    sql_free_env(env);
}

} // namespace
