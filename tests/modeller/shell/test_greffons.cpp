/*
** What add-ins are given: the service that saves a window's model asks the
** Save dialog for it, as File > Save As does.
*/
#include "tests/modeller/shell/qor_test.h"

#include "modeller/shell/addin_interface.h"
#include "modeller/shell/addins_int.h"
#include "platform/base/fic.h"
#include "platform/base/gui/fen.h"

TEST(Greffons, TheSaveServiceAsksTheSaveDialogForTheWindowsModel)
{
    qor_run r = qor_lancer({}, [] {
        fen_repres* f = fen_repres_lire(fen_get_top(qor_ctx(), FEN_DOCUMENT));
        ASSERT_NE(f, nullptr) << "the program starts on File > New's model";
        int questions = 0;
        fic_set_selecteur([&](fic_choix&) {
            ++questions;
            return false;
        });
        using sauver_fn = int (*)(fen_repres*, int, int32_t);
        auto sauver = reinterpret_cast<sauver_fn>(addin_services()[ADDIN_MODELE_SAUVER_DLG]);
        EXPECT_EQ(sauver(f, 1, 0), 2) << "not saved: the dialog was cancelled";
        EXPECT_EQ(questions, 1);
        fic_set_selecteur(nullptr);
        fen_repres_relacher(f);
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_TRUE(r.corps_execute);
}
