/*
** A column being renamed in place on the Qt backend, grabbed offscreen: the
** text field lies over the column's name in the box and shows what the user
** typed, dark glyphs where the name was; emptied, the field leaves that
** place light.
*/
#include "../../relational/boite_test.h"
#include "../qt_prise.h"

#include "modeller/diagram/edit/edition_texte.h"

#include <cstdlib>
#include <string>

using namespace essai;

namespace {

using essai_qt::capturer;
using essai_qt::prise;
using essai_qt::sombre;

/* Dark pixels inside a rectangle given in the diagram's coordinates. */
int sombres_modele(const prise& p, const rect& r)
{
    int n = 0;
    for (int y = p.y(r.y2) + 1; y < p.y(r.y1); ++y)
        for (int x = p.x(r.x1) + 1; x < p.x(r.x2); ++x)
            if (x >= 0 && y >= 0 && x < p.im.l && y < p.im.h && sombre(p.im.px(x, y))) ++n;
    return n;
}

}  // namespace

TEST(QtEditionTexte, FieldOverTheColumnNameShowsWhatIsTyped)
{
    setenv("QOR_GUI", "qt", 1);
    std::string backend;
    prise tape, vide;
    rect champ{};
    bool active = false;
    qor_run r = lancer([&] {
        essai_qt::bureau_fermer_a_la_fin fin;
        backend = gui_backend();
        scene_boites s;
        ASSERT_NE(s.f->fenetre, 0u);
        rect place{10, 10, 610, 460};
        fen_set_pos(s.f->fenetre, &place, FEN_POS_PLACER | FEN_POS_TAILLE);
        zoom_commande(s.f, 30);
        rect coin{0, -1, 1, 0};
        port_visible_placer(s.f, &coin, 0);
        ii t{};
        std::vector<ii> cols;
        {
            bd_log_garde tr(s.b, "tables");
            t = s.table("CLIENT", {"ID", "NOM"}, &cols);
            tr.fin();
        }
        const ii boite = s.boite(t, rect{2000, -8000, 8000, -2000});
        libelle_edition_suivant(s.f, &boite, &cols[1], 0);
        active = edition_texte_etat().active;
        ASSERT_TRUE(active);
        champ = edition_texte_etat().r;
        simul_texte_saisir(s.f->fenetre, "WWWWWW");
        fen_peindre(s.f->fenetre);
        tape = capturer(s.f, "edition.png");
        simul_texte_saisir(s.f->fenetre, "");
        vide = capturer(s.f, "edition_vide.png");
        simul_touche(s.f->fenetre, VK_ECHAP);
    });
    unsetenv("QOR_GUI");
    EXPECT_EQ(backend, "qt");
    ASSERT_TRUE(r.corps_execute);
    ASSERT_TRUE(active);
    ASSERT_GT(tape.im.l, 0);
    ASSERT_FALSE(rect_est_vide(&champ));
    const int avec = sombres_modele(tape, champ), sans = sombres_modele(vide, champ);
    EXPECT_GT(avec, 20) << "the typed text shows in the field over the name";
    EXPECT_LT(sans * 4, avec) << "emptied, the field hides the name it replaces";
}
