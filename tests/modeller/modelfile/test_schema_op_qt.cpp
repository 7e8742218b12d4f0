/*
** The Detach Schema dialog on the Qt backend, grabbed offscreen: the source
** schema's title and the proposed target ("New File") are drawn in their
** fields, the option boxes beside their labels.
*/
#include "../integration/schemas/schemas_test.h"
#include "../diagram/qt_prise.h"

#include "modeller/modelfile/schema_op.h"

#include <cstdlib>

using namespace essai_sch;

TEST(QtSchemaOp, TheDetachDialogShowsItsSourceAndTarget)
{
    setenv("QOR_GUI", "qt", 1);
    std::string backend, source, cible;
    size_t encre_source = 0, encre_cible = 0, encre_vide = 0;
    int largeur = 0;
    qor_run r = lancer([&] {
        essai_qt::bureau_fermer_a_la_fin fin;
        backend = gui_backend();
        modele m = modele_creer(1, 1);
        ii sub = schema_ajouter(m.base, m, m.schema, "SUB");
        fen_repres f{};
        f.base = m.base;
        f.projet = m.projet;
        f.repres = sub;
        f.repres_racine = m.schema;
        gui_repondre_dialogue([&](fenetre dlg) {
            source = dlg_libelle(dlg, 4);
            cible = dlg_libelle(dlg, 7);
            essai_qt::prise p;
            EXPECT_EQ(gui_capturer(dlg, "detacher.png"), 1);
            EXPECT_TRUE(png_lire("detacher.png", p.im));
            largeur = p.im.l;
            rect r4{}, r7{}, r12{};
            dlg_get_item_rect(dlg, 4, &r4);
            dlg_get_item_rect(dlg, 7, &r7);
            dlg_get_item_rect(dlg, 13, &r12);
            encre_source = essai_qt::sombres_dans(p, r4);
            encre_cible = essai_qt::sombres_dans(p, r7);
            /* The levels field: its number only, no label ink spilled in. */
            encre_vide = essai_qt::sombres_dans(p, rect{r12.x2 + 4, r12.y1, r12.x2 + 40, r12.y2});
            simul_presser(dlg, 2);
        });
        EXPECT_EQ(schema_operation(&f, nullptr, SOP_DETACHER), 0);
    });
    unsetenv("QOR_GUI");
    EXPECT_EQ(backend, "qt");
    EXPECT_TRUE(r.corps_execute);
    EXPECT_EQ(cible, "New File");
    EXPECT_NE(source.find("SUB"), std::string::npos);
    EXPECT_GT(largeur, 100);
    EXPECT_GT(encre_source, 10u) << "the source's title is drawn";
    EXPECT_GT(encre_cible, 10u) << "the target's title is drawn";
    EXPECT_EQ(encre_vide, 0u);
}
