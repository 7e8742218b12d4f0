/* The developer menu's Kill User dialog on two sessions of one shared
** repository on the private PostgreSQL (skipped without it): a row chosen
** twice ends that session, whatever its uid, and the dialog's own session
** is never ended. */
#include "../sql/multiuser/xvq_test.h"

#include "repository/api/db_hidcom.h"

#include "platform/base/gui/fen.h"
#include "platform/base/gui/gui_script.h"
#include "platform/base/gui/liste.h"

namespace {

int bureau_cb(fenetre f, fen_evt* e) { return fen_defaut(f, e); }

struct Kill : Multi {
    fenetre bureau = 0;
    void SetUp() override
    {
        Multi::SetUp();
        if (IsSkipped()) return;
        gui_repondeurs_effacer();
        gui_journal_effacer();
        fen_creer_desktop(ctx(), &bureau, bureau_cb, "qor");
    }
    void TearDown() override
    {
        if (fenetre d = bureau ? fen_get_top(ctx(), FEN_DIALOGUE) : 0) simul_fermer(d);
        if (bureau) fen_detruire_desktop(bureau);
        bureau = 0;
        Multi::TearDown();
    }
    /* The dialog's row that shows `uid`, -1 when none. */
    static int32_t ligne_de(fenetre d, uint32_t uid)
    {
        for (int32_t i = 0, n = liste_get_nb(d, 1); i < n; ++i) {
            char t[32] = {};
            liste_get_texte(d, 1, i, 0, t, sizeof t);
            if (std::to_string(uid) == t) return i;
        }
        return -1;
    }
};

/* The uid column is a signed INTEGER: a uid past 2^31 is stored negative, and the dialog's
** UPDATE must name it as stored, or it marks nobody dead. */
TEST_F(Kill, EndsTheChosenSessionOfTheSameUserWhateverItsUid)
{
    xvq_contexte* a = session();
    ASSERT_NE(a, nullptr);
    for (uint32_t dernier : {1000u, 0x80000000u + 100u}) {
        SCOPED_TRACE(dernier);
        sql(a, "UPDATE zControl SET zLastUid = " + std::to_string(int32_t(dernier)));
        xvq_contexte* b = session();
        ASSERT_NE(b, nullptr);
        ASSERT_GT(uid(b), dernier);
        vus.mortes.clear();

        db_kill_user(a);
        fenetre d = fen_get_top(ctx(), FEN_DIALOGUE);
        ASSERT_NE(d, 0u);
        int bips = gui_nb_bips();
        simul_liste_double_clic(d, 1, ligne_de(d, uid(a)));
        EXPECT_EQ(gui_nb_bips(), bips + 1) << "its own session is refused";
        ASSERT_GE(ligne_de(d, uid(b)), 0);
        simul_liste_double_clic(d, 1, ligne_de(d, uid(b)));

        ASSERT_EQ(vus.mortes.size(), 1u);
        EXPECT_EQ(vus.mortes[0][0], uid(b));
        EXPECT_EQ(valeur(a, "SELECT COUNT(*) FROM zConnect WHERE zUid = " + std::to_string(int32_t(uid(b)))), 0);
        EXPECT_EQ(ligne_de(d, uid(b)), -1) << "the list is read again";
        EXPECT_GE(ligne_de(d, uid(a)), 0);
        simul_fermer(d);
    }
}

} // namespace
