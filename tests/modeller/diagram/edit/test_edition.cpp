/*
** Renaming in place in a table box on the display-less backend: hovering
** arms the edit and shows the text cursor, a press opens the field over the
** name, Tab and Shift+Tab walk the box's names round, Return after a column
** adds the next column and Escape takes it back, the coded-name mode edits
** `nom_code`, a blank name writes null, and a reduced diagram shows the
** table's name as a tooltip.
*/
#include "../../relational/boite_test.h"

#include "modeller/diagram/edit/edition_texte.h"

#include "platform/base/gui/attente.h"
#include "platform/base/gui/dlg.h"

using namespace essai;

namespace {

point centre(const rect& r) { return point{(r.x1 + r.x2) / 2, (r.y1 + r.y2) / 2}; }

bool est_de(bd_base* b, const ii& o, const char* c) { return bd_pii_existe(b, &o) && ii_to_pmcomp(b, o.objet) == mf::comp(c); }

bool est_nul(bd_base* b, const ii& o, const char* c, const char* a)
{
    bd_valeur v{};
    const uint32_t f = bdut_consulter(b, &o, attr(c, a), &v);
    bd_mem_incr_decr(qor_ctx(), &v, 0);
    return (f & BD_VAL_NUL) || (v.flags & BD_VAL_NUL);
}

struct scene_edition : scene_boites {
    ii table{}, boite{};
    std::vector<ii> cols;

    scene_edition()
    {
        {
            bd_log_garde t(b, "tables");
            table = scene_boites::table("CLIENT", {"ID", "NOM", "VILLE"}, &cols);
            t.fin();
        }
        boite = scene_boites::boite(table, rect{2000, -9000, 6000, -5000});
    }

    /* The text rectangle of the box's cell showing `occ` (its first cell when `partie` is not shown). */
    rect texte_de(const ii& occ, uint32_t partie)
    {
        for (const boite_ligne& l : boite_lignes_lire(f, &boite))
            if (!ii_est_nul(&l.occurrence) && l.occurrence.objet == occ.objet) {
                for (const boite_cellule& c : l.cellules)
                    if (c.sequence_sz == partie) return c.texte;
                if (!l.cellules.empty()) return l.cellules.front().texte;
            }
        return rect{};
    }

    int survoler(const point& pt, uint32_t etat = 2)
    {
        fen_evt e;
        e.w[0] = EV_SURVOL;
        e.w[1] = pt.x;
        e.w[2] = pt.y;
        e.w[3] = etat;
        return fm_send(f->fenetre, &e);
    }

    /* Hover and press over `occ`'s name: its edit opens. */
    void editer(const ii& occ, uint32_t partie)
    {
        const point pt = centre(texte_de(occ, partie));
        ASSERT_EQ(survoler(pt), 1) << "the name under the mouse arms an edit";
        simul_clic(f->fenetre, pt.x, pt.y);
        ASSERT_TRUE(edition_texte_etat().active);
    }

    std::string champ()
    {
        char t[512] = "";
        fen_get_texte(f->fenetre, t, sizeof t);
        return t;
    }

    std::vector<ii> colonnes()
    {
        std::vector<ii> v;
        ii x{};
        ii_enum e;
        ii_enum_debut(b, &e, 0, &table, attr("table", "les_colonne"), &x);
        while (ii_enum_suivant(&e)) v.push_back(x);
        ii_enum_fin(&e);
        return v;
    }
};

}  // namespace

/* Hover arms with the text cursor, a press opens the field over the name
** with its value, Return writes it; Tab walks the names and wraps round. */
TEST(EditionTexte, RenameAndWalkTheNamesOfABox)
{
    qor_run r = lancer([] {
        scene_edition s;
        ASSERT_TRUE(s.f->zoom_normal);
        curseur_h c = 0;
        s.editer(s.cols[1], 0);
        curseur_get(qor_ctx(), &c);
        EXPECT_EQ(c, curseur_h(CURSEUR_TEXTE));
        EXPECT_EQ(s.champ(), "NOM");
        EXPECT_EQ(edition_texte_etat().occurrence.objet, s.cols[1].objet);
        simul_texte_saisir(s.f->fenetre, "NAME");
        simul_texte_quitter(s.f->fenetre);
        EXPECT_FALSE(edition_texte_etat().active);
        EXPECT_EQ(texte(s.b, s.cols[1], "colonne", "nom"), "NAME");
        EXPECT_TRUE(contient(s.textes(), "NAME"));

        /* Tab from the last column wraps to the table's name; Shift+Tab goes back to it. */
        s.editer(s.cols[2], 0);
        simul_touche(s.f->fenetre, VK_TAB);
        ASSERT_TRUE(edition_texte_etat().active);
        EXPECT_EQ(edition_texte_etat().occurrence.objet, s.table.objet) << "Tab on the last name wraps to the first";
        EXPECT_EQ(s.champ(), "CLIENT");
        simul_touche(s.f->fenetre, VK_TAB, MOD_MAJ);
        EXPECT_EQ(edition_texte_etat().occurrence.objet, s.cols[2].objet) << "Shift+Tab on the first goes to the last";
        simul_touche(s.f->fenetre, VK_ECHAP);
        EXPECT_FALSE(edition_texte_etat().active);
        EXPECT_EQ(texte(s.b, s.cols[2], "colonne", "nom"), "VILLE") << "Escape writes nothing";

        /* Off the names, nothing arms and the cursor is the arrow again. */
        EXPECT_EQ(s.survoler(point{100, -100}), 0);
        curseur_get(qor_ctx(), &c);
        EXPECT_EQ(c, curseur_h(CURSEUR_FLECHE));
    });
    EXPECT_TRUE(r.corps_execute);
    EXPECT_EQ(r.statut, 0);
}

/* Return after renaming a column adds the next column right after it and
** opens its name; Escape there deletes it again. */
TEST(EditionTexte, ReturnAddsTheNextColumnAndEscapeTakesItBack)
{
    qor_run r = lancer([] {
        scene_edition s;
        s.editer(s.cols[0], 0);
        simul_texte_saisir(s.f->fenetre, "CODE");
        simul_touche(s.f->fenetre, VK_ENTREE);
        EXPECT_EQ(texte(s.b, s.cols[0], "colonne", "nom"), "CODE");
        std::vector<ii> v = s.colonnes();
        ASSERT_EQ(v.size(), 4u);
        ASSERT_TRUE(edition_texte_etat().active) << "the new column's name is open";
        const ii nouvelle = edition_texte_etat().occurrence;
        EXPECT_TRUE(est_de(s.b, nouvelle, "colonne"));
        /* Right after the renamed one, before the others. */
        std::vector<ii> ordre;
        for (const boite_ligne& l : boite_lignes_lire(s.f, &s.boite))
            if (!ii_est_nul(&l.occurrence) && est_de(s.b, l.occurrence, "colonne")) ordre.push_back(l.occurrence);
        ASSERT_EQ(ordre.size(), 4u);
        EXPECT_EQ(ordre[0].objet, s.cols[0].objet);
        EXPECT_EQ(ordre[1].objet, nouvelle.objet);
        EXPECT_EQ(ordre[2].objet, s.cols[1].objet);

        simul_touche(s.f->fenetre, VK_ECHAP);
        EXPECT_FALSE(edition_texte_etat().active);
        EXPECT_EQ(s.colonnes().size(), 3u) << "Escape deletes the column Return added";
        EXPECT_FALSE(bd_pii_existe(s.b, &nouvelle));
    });
    EXPECT_TRUE(r.corps_execute);
    EXPECT_EQ(r.statut, 0);
}

/* In coded-name mode the title edits the table's coded name; a blank text writes null. */
TEST(EditionTexte, CodedNameModeEditsNomCodeAndBlankWritesNull)
{
    qor_run r = lancer([] {
        scene_edition s;
        s.reglage("s_caract_montre", 1);
        {
            bd_log_garde t(s.b, "code");
            texte_poser(s.b, s.table, "table", "nom_code", "CLI");
            t.fin();
        }
        libelle_edition_suivant(s.f, &s.boite, &s.table, 0);
        ASSERT_TRUE(edition_texte_etat().active);
        EXPECT_EQ(s.champ(), "CLI");
        simul_texte_saisir(s.f->fenetre, "CUST");
        simul_texte_quitter(s.f->fenetre);
        EXPECT_EQ(texte(s.b, s.table, "table", "nom_code"), "CUST");
        EXPECT_EQ(texte(s.b, s.table, "table", "nom"), "CLIENT");

        libelle_edition_suivant(s.f, &s.boite, &s.table, 0);
        simul_texte_saisir(s.f->fenetre, "   ");
        simul_texte_quitter(s.f->fenetre);
        EXPECT_TRUE(est_nul(s.b, s.table, "table", "nom_code")) << "a blank name stands for null";
    });
    EXPECT_TRUE(r.corps_execute);
    EXPECT_EQ(r.statut, 0);
}

/* Reduced, a box shows its table's name in a tooltip; another box replaces it. */
TEST(EditionTexte, ReducedDiagramShowsTheTableNameAsTooltip)
{
    qor_run r = lancer([] {
        scene_edition s;
        ii autre{}, boite2{};
        {
            bd_log_garde t(s.b, "tables");
            autre = s.scene_boites::table("COMMANDE", {"NO"});
            t.fin();
        }
        boite2 = s.scene_boites::boite(autre, rect{9000, -9000, 13000, -5000});
        tooltip_enable(qor_ctx(), 1);
        zoom_commande(s.f, 33);
        ASSERT_FALSE(s.f->zoom_normal);
        auto bulle = [&]() -> std::string {
            const ::fenetre w = infobulle_courante();
            if (!w) return "";
            EXPECT_EQ(fen_get_type(w), FEN_TEXTE);
            char t[128] = "";
            dlg_get_libelle(w, 3, t, sizeof t);
            return t;
        };
        EXPECT_EQ(s.survoler(centre(s.surf_de(s.boite))), 0) << "the hover goes on to the default handling";
        EXPECT_EQ(bulle(), "CLIENT");
        s.survoler(centre(s.surf_de(boite2)));
        EXPECT_EQ(bulle(), "COMMANDE");
        s.survoler(point{100, -100});
        EXPECT_EQ(bulle(), "");

        /* The window goes with its tooltip over a box; the window made again
        ** when the diagram is shown shows that box's tooltip once more. */
        s.survoler(centre(s.surf_de(s.boite)));
        ASSERT_EQ(bulle(), "CLIENT");
        auto montrer = [&](uint32_t v) {
            bd_log_garde t(s.b, "show");
            entier_poser(s.b, s.d, "diagramme", "est_montre", v);
            t.fin();
        };
        montrer(0);
        ASSERT_EQ(s.f->fenetre, 0u);
        montrer(1);
        ASSERT_NE(s.f->fenetre, 0u);
        if (s.f->zoom_normal) zoom_commande(s.f, 33);
        s.survoler(centre(s.surf_de(s.boite)));
        EXPECT_EQ(bulle(), "CLIENT");
    });
    EXPECT_TRUE(r.corps_execute);
    EXPECT_EQ(r.statut, 0);
}

/* The renamed occurrence goes while its field is open: by a command, or by
** an undo of the Return that added it.  The edit ends with the field closed,
** and what ends it afterwards writes nothing and deletes nothing. */
TEST(EditionTexte, DeletingTheEditedOccurrenceEndsTheEdit)
{
    qor_run r = lancer([] {
        scene_edition s;
        s.editer(s.cols[1], 0);
        simul_texte_saisir(s.f->fenetre, "NAME");
        {
            bd_log_garde t(s.b, "Delete");
            bdut_detruire(s.b, &s.cols[1]);
            t.fin();
        }
        EXPECT_FALSE(edition_texte_etat().active) << "a command deleting the column ends its edit";
        EXPECT_FALSE(fen_texte_actif(s.f->fenetre)) << "and closes the field";
        simul_texte_quitter(s.f->fenetre);
        simul_touche(s.f->fenetre, VK_TAB);
        EXPECT_FALSE(edition_texte_etat().active);
        EXPECT_EQ(texte(s.b, s.cols[0], "colonne", "nom"), "ID");
        EXPECT_EQ(texte(s.b, s.cols[2], "colonne", "nom"), "VILLE");
        EXPECT_FALSE(contient(s.textes(), "NAME"));

        /* Return adds a column and opens it; undoing the addition ends that edit,
        ** and Escape then deletes nothing Return did not add. */
        s.editer(s.cols[0], 0);
        simul_touche(s.f->fenetre, VK_ENTREE);
        ASSERT_TRUE(edition_texte_etat().active);
        ASSERT_EQ(s.colonnes().size(), 3u);
        const ii nouvelle = edition_texte_etat().occurrence;
        bd_log_undo(s.b);
        EXPECT_FALSE(bd_pii_existe(s.b, &nouvelle));
        EXPECT_FALSE(edition_texte_etat().active) << "the undo ends the edit of the column it took back";
        simul_touche(s.f->fenetre, VK_ECHAP);
        EXPECT_EQ(s.colonnes().size(), 2u);
        EXPECT_TRUE(bd_pii_existe(s.b, &s.cols[0]));
        EXPECT_TRUE(bd_pii_existe(s.b, &s.cols[2]));

        /* Armed over a name that a command then deletes: a press there opens nothing. */
        const point pt = centre(s.texte_de(s.cols[2], 0));
        ASSERT_EQ(s.survoler(pt), 1);
        {
            bd_log_garde t(s.b, "Delete");
            bdut_detruire(s.b, &s.cols[2]);
            t.fin();
        }
        simul_clic(s.f->fenetre, pt.x, pt.y);
        EXPECT_FALSE(edition_texte_etat().active) << "no field opens over a deleted column";
        EXPECT_FALSE(fen_texte_actif(s.f->fenetre));
    });
    EXPECT_TRUE(r.corps_execute);
    EXPECT_EQ(r.statut, 0);
}
