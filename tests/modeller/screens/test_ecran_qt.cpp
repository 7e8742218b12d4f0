/* What a user sees, on the Qt backend offscreen, read back in pixels: the
** generated first page of a table's screen with each item's control and the
** table's name in its field; the page of columns with its list, check-box
** column and the four browse buttons; the selection dialog with its rows,
** the selected one and its buttons where the template puts them. */
#include "ecran_test.h"

#include "../../platform/base/gui/png_lu.h"
#include "tests/modeller/diagram/qt_prise.h"

#include "modeller/behaviour/dictionnaire/dictionnaire.h"
#include "modeller/integration/schemas/schemas.h"

#include <cstdlib>

namespace {

using essai_qt::qt_actif;
using bureau_fermer = essai_qt::bureau_fermer_a_la_fin;

/* Pixels inside a rectangle, `marge` pixels in from its edges, that are not white: text, or its highlight. */
int remplis(const png_lu& im, const rect& r, int marge)
{
    return png_compter(im, r, [](const uint8_t* p) { return !(p[0] > 200 && p[1] > 200 && p[2] > 200); }, marge);
}

/* Pixels inside a rectangle darker than a button's face: its label, even greyed. */
int traces(const png_lu& im, const rect& r, int marge)
{
    int n = 0;
    for (int y = std::max(0, r.y1 + marge); y < std::min(im.h, r.y2 - marge); ++y)
        for (int x = std::max(0, r.x1 + marge); x < std::min(im.l, r.x2 - marge); ++x) {
            const uint8_t* p = im.px(x, y);
            n += p[0] + p[1] + p[2] < 3 * 200;
        }
    return n;
}

/* Dark pixels inside a rectangle, `marge` pixels in from its edges. */
int sombres(const png_lu& im, const rect& r, int marge = 0) { return png_compter(im, r, png_sombre_moyen, marge); }

/* Pixels of a rectangle that differ from the page's background colour. */
int dessines(const png_lu& im, const rect& r, const uint8_t* fond)
{
    int n = 0;
    for (int y = std::max(0, r.y1); y < std::min(im.h, r.y2); ++y)
        for (int x = std::max(0, r.x1); x < std::min(im.l, r.x2); ++x) {
            const uint8_t* p = im.px(x, y);
            n += std::abs(p[0] - fond[0]) + std::abs(p[1] - fond[1]) + std::abs(p[2] - fond[2]) > 24;
        }
    return n;
}

rect item_rect(fenetre f, int32_t id)
{
    rect r{};
    dlg_get_item_rect(f, id, &r);
    return r;
}

TEST(EcranQt, TheGeneratedTablePageShowsEachItemsControlAndTheTablesName)
{
    qt_actif qt;
    qor_run r = qor_lancer({}, [] {
        bureau_fermer fin;
        ASSERT_STREQ(gui_backend(), "qt");
        et::modele m = et::nouveau();
        ii t = et::table(m, "CUSTOMER");
        const meta_ecran* e = ecran_ecran_defaut(et::comp("table"));
        const meta_element* nom = et::element(et::primaire(e), et::attr("table", "nom"), 6);
        const meta_page* p = nullptr;
        int32_t id_nom = int32_t(et::item_de(nom, &p)->no_item);
        hmem h = et::ouvrir(t, "table", p);
        fenetre f = ecran_page_fenetre(h, p);
        ASSERT_NE(f, 0u);
        ASSERT_EQ(gui_capturer(f, "ecran_table.png"), 1);
        png_lu im;
        ASSERT_TRUE(png_lire("ecran_table.png", im));
        const uint8_t fond[3] = {im.px(im.l - 2, im.h / 2)[0], im.px(im.l - 2, im.h / 2)[1], im.px(im.l - 2, im.h / 2)[2]};

        /* Every item of the page is drawn where the template puts it. */
        int vus = 0;
        for (const meta_item* i : p->ppmitem) {
            int32_t id = int32_t(i->no_item);
            if (!dlg_item_existe(f, id) || !dlg_est_montre_item(f, id)) continue;
            rect ir = item_rect(f, id);
            ASSERT_LE(ir.x2, im.l) << id;
            ASSERT_LE(ir.y2, im.h) << id;
            EXPECT_GT(dessines(im, ir, fond), 0) << "item " << id << " of kind " << i->type << " is not drawn";
            ++vus;
        }
        EXPECT_GE(vus, 10);

        /* The name field holds the table's name; an empty text field shows nothing inside its frame. */
        EXPECT_EQ(dlg_libelle(f, id_nom), "CUSTOMER");
        rect rn = item_rect(f, id_nom);
        EXPECT_GT(remplis(im, rn, 3), 20) << "no text in the name field";
        const meta_element* alias = et::element(et::primaire(e), et::attr("table", "alias"), 6);
        const meta_page* pa = nullptr;
        int32_t id_alias = int32_t(et::item_de(alias, &pa)->no_item);
        if (pa == p) { EXPECT_EQ(remplis(im, item_rect(f, id_alias), 3), 0) << "the empty alias field shows text"; }
        /* Fields one above the other do not overlap. */
        for (const meta_item* i : p->ppmitem)
            for (const meta_item* j : p->ppmitem) {
                if (i == j || i->type == 0 || j->type == 0) continue;
                if (!dlg_est_montre_item(f, int32_t(i->no_item)) || !dlg_est_montre_item(f, int32_t(j->no_item))) continue;
                rect a = item_rect(f, int32_t(i->no_item)), b = item_rect(f, int32_t(j->no_item));
                bool recouvre = a.x1 < b.x2 && b.x1 < a.x2 && a.y1 < b.y2 && b.y1 < a.y2;
                EXPECT_FALSE(recouvre) << "items " << i->no_item << " and " << j->no_item << " overlap";
            }

        /* The window title names the table, after the project's label once the model shows in a diagram window. */
        char titre[256] = "", libelle[256] = "";
        fen_get_titre(f, titre, sizeof titre);
        projet_libelle_get(libelle, int(sizeof libelle), &m.projet, 0);
        EXPECT_EQ(std::string(titre), (schema_diagramme_defaut() ? std::string(libelle) : std::string()) + "Table (1): CUSTOMER");
        ecran_liberer(h);
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(EcranQt, ThePageOfColumnsShowsItsListAndTheBrowseButtons)
{
    qt_actif qt;
    qor_run r = qor_lancer({}, [] {
        bureau_fermer fin;
        et::modele m = et::nouveau();
        ii t = et::table(m, "ORDERS");
        et::table(m, "PRODUCTS");
        for (const char* c : {"ID", "CUSTOMER", "AMOUNT"}) et::colonne(m, t, c);
        const meta_table* colonnes = et::table_de(ecran_ecran_defaut(et::comp("table")), "colonne");
        const meta_element* liste = nullptr;
        for (const meta_element* el : colonnes->ppmelement)
            if (el->type == 20) liste = el;
        const meta_page* p = nullptr;
        int32_t id_liste = int32_t(et::item_de(liste, &p)->no_item);
        hmem h = et::ouvrir(t, "table", p);
        fenetre f = ecran_page_fenetre(h, p);
        ASSERT_EQ(liste_get_nb(f, id_liste), 3);
        simul_liste_choisir(f, id_liste, 1);
        ASSERT_EQ(gui_capturer(f, "ecran_colonnes.png"), 1);
        png_lu im;
        ASSERT_TRUE(png_lire("ecran_colonnes.png", im));

        /* Each row's name is written in the list; the selected row is highlighted. */
        for (int32_t k = 0; k < 3; ++k) {
            rect lr{};
            ASSERT_TRUE(liste_get_rect(f, id_liste, k, &lr));
            rect nom_col{lr.x1, lr.y1, lr.x1 + (lr.x2 - lr.x1) / 2, lr.y2};
            if (k != 1) { EXPECT_GT(sombres(im, nom_col, 1), 10) << "row " << k << " shows no name"; }
        }
        rect choisie{};
        liste_get_rect(f, id_liste, 1, &choisie);
        const uint8_t* c = im.px((choisie.x1 + choisie.x2) / 2, (choisie.y1 + choisie.y2) / 2);
        const uint8_t* n = im.px((choisie.x1 + choisie.x2) / 2, (choisie.y1 + choisie.y2) / 2 + (choisie.y2 - choisie.y1));
        EXPECT_NE(std::vector<uint8_t>(c, c + 3), std::vector<uint8_t>(n, n + 3)) << "the selected row looks like the next";

        /* The four browse buttons: a row below OK and Cancel, labelled, each drawn. */
        rect ok = item_rect(f, 1), annuler = item_rect(f, 2);
        int32_t x = -1;
        for (int32_t b = 6; b <= 9; ++b) {
            SCOPED_TRACE(b);
            ASSERT_TRUE(dlg_est_montre_item(f, b)) << b;
            rect br = item_rect(f, b);
            EXPECT_GE(br.y1, std::max(ok.y2, annuler.y2)) << "button " << b << " overlaps OK or Cancel";
            EXPECT_EQ(br.y2 - br.y1, annuler.y2 - annuler.y1);
            EXPECT_GT(br.x1, x) << "buttons side by side, in order";
            x = br.x1;
            EXPECT_LE(br.x2, im.l);
            EXPECT_LE(br.y2, im.h) << "button " << b << " falls outside the page";
            EXPECT_GT(traces(im, br, 4), 3) << "button " << b << " shows no label";
        }
        ecran_liberer(h);
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(EcranQt, TheSelectionDialogShowsItsRowsTheSelectedOneAndItsButtons)
{
    qt_actif qt;
    qor_run r = qor_lancer({}, [] {
        bureau_fermer fin;
        et::modele m = et::nouveau();
        for (const char* n : {"ALPHA", "BRAVO", "CHARLIE"}) et::table(m, n);
        static const void* const sans_schema[] = {"le_repres_velq"};
        occ_liste_descripteur d{};
        d.lien = bd_find_pmcoll_type_ordre(et::ctx(), et::comp("table"), 1, 2);
        d.lignes = "table";
        d.exclus = sans_schema;
        d.nb_exclus = 1;
        bd_valeur schema{};
        std::memcpy(&schema, &m.schema, sizeof m.schema);
        schema.type = bd_type_ii();
        bool vu = false;
        gui_repondre_dialogue([&](fenetre dlg) {
            vu = true;
            simul_liste_choisir(dlg, 4, 1);
            ASSERT_EQ(gui_capturer(dlg, "selection.png"), 1);
            png_lu im;
            ASSERT_TRUE(png_lire("selection.png", im));
            /* The template's places, in dialog units (x 1.5, y 1.625 pixels). */
            rect ok = item_rect(dlg, 1), annuler = item_rect(dlg, 2), liste = item_rect(dlg, 4);
            EXPECT_EQ(ok.x1, 183);
            EXPECT_EQ(ok.y1, 241);
            EXPECT_EQ(annuler.x1, 270);
            EXPECT_EQ(liste.x1, 12);
            EXPECT_EQ(liste.y1, 13);
            EXPECT_GT(sombres(im, ok, 3), 3) << "OK shows no label";
            EXPECT_GT(sombres(im, annuler, 3), 3) << "Cancel shows no label";
            for (int32_t k = 0; k < 3; ++k) {
                rect lr{};
                ASSERT_TRUE(liste_get_rect(dlg, 4, k, &lr));
                if (k != 1) { EXPECT_GT(sombres(im, lr, 1), 10) << "row " << k << " shows no name"; }
            }
            rect choisie{}, autre{};
            liste_get_rect(dlg, 4, 1, &choisie);
            liste_get_rect(dlg, 4, 2, &autre);
            const uint8_t* c = im.px(choisie.x2 - 4, (choisie.y1 + choisie.y2) / 2);
            const uint8_t* a = im.px(autre.x2 - 4, (autre.y1 + autre.y2) / 2);
            EXPECT_NE(std::vector<uint8_t>(c, c + 3), std::vector<uint8_t>(a, a + 3)) << "the selected row is not highlighted";
            char titre[128] = "";
            fen_get_titre(dlg, titre, sizeof titre);
            EXPECT_STREQ(titre, "Table Selection");
            simul_presser(dlg, 1);
        });
        ii choisi{};
        EXPECT_EQ(selection_un_dlg(&choisi, &d, {&schema}), 1u);
        EXPECT_TRUE(vu);
        EXPECT_EQ(et::lire_texte(choisi, et::attr("table", "nom")), "BRAVO");
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

}  // namespace
