/*
** The Quick Edit and Comment tools on a diagram of boxes, headless: a click
** with Quick Edit opens the same form a double-click opens (the table's on
** its title, the column's on a column row), from QOR Tools and from the
** work-mode palettes alike; a click with Comment opens the comment form of
** that same object, whose OK writes the comment as one undo step and whose
** Cancel writes nothing; the middle button reaches both whatever the left
** button holds; empty paper beeps and opens nothing.
*/
#include "../../relational/tools/outils_test.h"

#include "modeller/diagram/palettes/palettes.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/gui/fen.h"
#include "platform/base/gui/gui_script.h"

#include <string>

using namespace essai;

namespace {

struct scene_notes : scene_boites {
    ii t{}, bx{};
    std::vector<ii> cols;

    scene_notes()
    {
        {
            bd_log_garde tr(b, "tables");
            t = table("CLIENT", {"ID", "NOM"}, &cols);
            texte_poser(b, t, "table", "notice", "Every customer ever billed.");
            tr.fin();
        }
        bx = boite(t, rect{2000, -8000, 8000, -2000});
    }
    point titre() { const rect r = surf_de(bx); return point{(r.x1 + r.x2) / 2, r.y2 - 150}; }
    point colonne(size_t i) { return centre(rangee_de(f, bx, cols[i])); }
    static point papier() { return point{30000, -30000}; }
    int outil(uint32_t palette, uint32_t genre, uint16_t id, const point& pt)
    {
        return schema_outil_executer(f, pt, 0, outil_bouton{outil_valeur(palette, genre), id});
    }
};

/* What the form showed, then the button pressed (with an optional typing first). */
struct releve {
    std::string titre, nom, commentaire;
    int fois = 0;
    void repondre(int bouton, const char* saisie = nullptr)
    {
        gui_repondre_dialogue([this, bouton, saisie](fenetre dlg) {
            char tt[128] = "";
            fen_get_titre(dlg, tt, sizeof tt);
            titre = tt;
            if (titre == "Comment") {
                nom = dlg_libelle(dlg, 3);
                commentaire = dlg_libelle(dlg, 4);
            }
            ++fois;
            if (saisie) simul_saisir(dlg, 4, saisie);
            simul_presser(dlg, bouton);
        });
    }
};

size_t nb_dialogues()
{
    size_t n = 0;
    for (const gui_trace& t : gui_journal()) n += t.genre == "dialogue";
    return n;
}

}  // namespace

/* Quick Edit from either palette opens the form of what it is clicked on; on paper it beeps. */
TEST(OutilsEdition, QuickEditOpensTheFormOfWhatItIsClickedOn)
{
    qor_run r = lancer([] {
        scene_notes s;
        struct cas {
            uint32_t palette;
            uint16_t id;
            bool sur_colonne;
            const char* attendu;
        };
        for (const cas& c : {cas{0, 2000, false, "Table Quick Edit"}, cas{0, 2000, true, "Column Quick Edit"},
                             cas{9, 2400, false, "Table Quick Edit"}, cas{10, 2200, true, "Column Quick Edit"}}) {
            releve rv;
            rv.repondre(2);
            EXPECT_EQ(s.outil(c.palette, 3, c.id, c.sur_colonne ? s.colonne(1) : s.titre()), 1);
            EXPECT_EQ(rv.titre, c.attendu) << "palette " << c.palette;
        }
        gui_repondeurs_effacer();
        gui_journal_effacer();
        const uint32_t bips = sys_beep_compte();
        s.outil(0, 3, 2000, scene_notes::papier());
        EXPECT_EQ(sys_beep_compte(), bips + 1);
        EXPECT_EQ(nb_dialogues(), 0u);
    });
    EXPECT_TRUE(r.corps_execute);
}

/* Comment edits the comment of the table, or of the column row clicked, under the shown name. */
TEST(OutilsEdition, CommentEditsTheCommentOfWhatItIsClickedOn)
{
    qor_run r = lancer([] {
        scene_notes s;
        releve rv;
        rv.repondre(1, "Customers, billed or not.");
        EXPECT_EQ(s.outil(0, 4, 2001, s.titre()), 1);
        EXPECT_EQ(rv.titre, "Comment");
        EXPECT_EQ(rv.nom, "CLIENT");
        EXPECT_EQ(rv.commentaire, "Every customer ever billed.");
        EXPECT_EQ(texte(s.b, s.t, "table", "notice"), "Customers, billed or not.");
        EXPECT_EQ(bd_log_revert_possible(s.b, BD_REJEU_UNDO), 1u) << "one logged step";

        releve annule;
        annule.repondre(2, "never written");
        EXPECT_EQ(s.outil(9, 4, 2401, s.colonne(0)), 1);
        EXPECT_EQ(annule.nom, "ID") << "the column row, not its table";
        EXPECT_EQ(annule.commentaire, "");
        EXPECT_EQ(texte(s.b, s.cols[0], "colonne", "notice"), "<null>") << "Cancel writes nothing";

        releve col;
        col.repondre(1, "Billing name.");
        s.outil(10, 4, 2201, s.colonne(1));
        EXPECT_EQ(texte(s.b, s.cols[1], "colonne", "notice"), "Billing name.");
        EXPECT_EQ(texte(s.b, s.t, "table", "notice"), "Customers, billed or not.");

        gui_repondeurs_effacer();
        gui_journal_effacer();
        const uint32_t bips = sys_beep_compte();
        EXPECT_EQ(s.outil(0, 4, 2001, scene_notes::papier()), 1);
        EXPECT_EQ(sys_beep_compte(), bips + 1);
        EXPECT_EQ(nb_dialogues(), 0u);
    });
    EXPECT_TRUE(r.corps_execute);
}

/* Through the window: press kinds 2 and 3 run Quick Edit and Comment while the left button keeps
** its tool; a plain press with Comment as the left button's tool opens the comment form too. */
TEST(OutilsEdition, PressKindsReachQuickEditAndComment)
{
    qor_run r = lancer([] {
        scene_notes s;
        const outil_bouton avant = s.f->outil_b1;
        const point pt = s.titre();
        releve rv;
        rv.repondre(2);
        simul_clic(s.f->fenetre, pt.x, pt.y, 2);
        EXPECT_EQ(rv.titre, "Table Quick Edit");
        rv.repondre(2);
        simul_clic(s.f->fenetre, pt.x, pt.y, 3);
        EXPECT_EQ(rv.titre, "Comment");
        EXPECT_EQ(s.f->outil_b1.id, avant.id) << "the left button's tool stays";
        EXPECT_EQ(rv.fois, 2);

        s.f->outil_b1 = outil_bouton{outil_valeur(0, 4), 2001};
        rv.repondre(2);
        simul_clic(s.f->fenetre, pt.x, pt.y);
        EXPECT_EQ(rv.titre, "Comment");
        EXPECT_EQ(rv.fois, 3);
    });
    EXPECT_TRUE(r.corps_execute);
}
