/*
** The multi-valued fields of the NewEra table and column pages, used as a
** user would on the headless backend: an inherited value shown beside its
** "as in the DB schema" box and given a value of its own, a column's input
** attributes stored in an extension made for them, the default format and a
** conditional format with their "inherited" and "default" boxes, the colour
** popup and the font chooser, a DB column's default format, a value range;
** each stored by the page's OK only, and nothing made by an OK alone.
*/
#include "pages_test.h"

#include "../ecrans/svw_test.h"

#include "platform/base/gui/dlg.h"
#include "platform/base/gui/gui_script.h"
#include "platform/base/gui/liste.h"

using namespace essai;

namespace {

constexpr int32_t OK = 1;

/* Any value as text, "<null>" when null. */
std::string valeur_de(bd_base* b, const ii& o, const char* c, const char* a)
{
    bd_valeur v{};
    bdut_consulter(b, &o, mf::attr(c, a), &v);
    return texte_et_liberer(v);
}

/* The column's formats without a condition, or with one. */
std::vector<ii> formats_de(bd_base* b, const ii& col, bool conditions)
{
    std::vector<ii> r;
    for (const ii& f : voisins(b, col, "colonne", "les_svw_format"))
        if ((valeur_de(b, f, "svw_format", "checktext") != "<null>") == conditions) r.push_back(f);
    return r;
}

bool sans(const ii& x) { return ii_est_nul(&x); }

}  // namespace

TEST(SvwChampsMulti, AnInheritedAliasShowsTheDatabaseOneUntilTheUserGivesItsOwn)
{
    qor_run r = lancer([] {
        scene_svw s;
        {
            bd_log_garde tr(s.b, "aliases");
            texte_poser(s.b, s.t_db, "table", "svw_alias", "Ord_db");
            texte_poser(s.b, s.c_db, "colonne", "svw_alias", "O_db");
            tr.fin();
        }
        {
            /* The table's alias: inherited, shown, and left null by OK. */
            page_ouverte p(s.t_sv, "table", 23521);
            ASSERT_NE(p.f, 0u);
            EXPECT_EQ(dlg_get_porte(p.f, 4), 1);
            EXPECT_EQ(dlg_libelle(p.f, 5), "Ord_db");
            EXPECT_FALSE(dlg_est_actif_item(p.f, 5)) << "an inherited value is not edited";
            simul_presser(p.f, OK);
            EXPECT_EQ(valeur_de(s.b, s.t_sv, "table", "svw_alias"), "<null>");
        }
        page_ouverte p(s.c_sv, "colonne", 23531);
        ASSERT_NE(p.f, 0u);
        EXPECT_EQ(dlg_get_porte(p.f, 41), 1);
        EXPECT_EQ(dlg_libelle(p.f, 42), "O_db");
        /* No label on either side: the DB column's alias stands in for it. */
        EXPECT_EQ(dlg_get_porte(p.f, 44), 1);
        EXPECT_EQ(dlg_libelle(p.f, 45), "ORDNO") << "the DB column's alias, else coded name, else name";
        simul_cocher(p.f, 41, 0);
        EXPECT_TRUE(dlg_est_actif_item(p.f, 42));
        simul_saisir(p.f, 42, "Mine");
        EXPECT_EQ(valeur_de(s.b, s.c_sv, "colonne", "svw_alias"), "<null>") << "nothing stored before OK";
        simul_presser(p.f, OK);
        EXPECT_EQ(valeur_de(s.b, s.c_sv, "colonne", "svw_alias"), "Mine");
        /* The label and title, left as they were, are not stored into the extension the alias makes. */
        const ii x = suivre(s.b, s.c_sv, "colonne", "le_svw_colext");
        if (!sans(x))
            for (const char* a : {"label", "title"}) EXPECT_EQ(valeur_de(s.b, x, "svw_colext", a), "<null>") << a;
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(SvwChampsMulti, InputAttributesOfAColumnWithoutExtensionAreStoredInANewOne)
{
    qor_run r = lancer([] {
        scene_svw s;
        {
            bd_log_garde tr(s.b, "database extension");
            const ii x = s.extension(s.c_db);
            entier_poser(s.b, x, "svw_colext", "autonext", 1);
            entier_poser(s.b, x, "svw_colext", "charcase", 2);
            tr.fin();
        }
        page_ouverte p(s.c_sv, "colonne", 23534);
        ASSERT_NE(p.f, 0u);
        /* Autonext and the case come from the DB column; its field size is nobody's. */
        EXPECT_EQ(dlg_get_porte(p.f, 120), 1);
        EXPECT_EQ(dlg_get_porte(p.f, 140), 1);
        EXPECT_FALSE(dlg_est_actif_item(p.f, 140));
        EXPECT_EQ(dlg_get_porte(p.f, 121), 1);
        EXPECT_EQ(dlg_combo_get_sel(p.f, 141), 2) << "Upper";
        EXPECT_EQ(dlg_get_porte(p.f, 123), 0);
        EXPECT_EQ(dlg_libelle(p.f, 143), "");
        EXPECT_TRUE(dlg_est_actif_item(p.f, 143));
        /* The field size is typed (digits only), the case chosen after clearing its box. */
        simul_saisir(p.f, 143, "1x2");
        EXPECT_EQ(dlg_libelle(p.f, 143), "12");
        simul_cocher(p.f, 121, 0);
        EXPECT_TRUE(dlg_est_actif_item(p.f, 141));
        simul_choisir(p.f, 141, 3);
        simul_presser(p.f, OK);
        const ii x = suivre(s.b, s.c_sv, "colonne", "le_svw_colext");
        ASSERT_FALSE(sans(x)) << "the column got its extension";
        EXPECT_TRUE(meme(suivre(s.b, x, "svw_colext", "le_repres_velq"), s.m.schema));
        EXPECT_EQ(valeur_de(s.b, x, "svw_colext", "fieldsize"), "12");
        EXPECT_EQ(valeur_de(s.b, x, "svw_colext", "charcase"), "3") << "Proper";
        EXPECT_EQ(valeur_de(s.b, x, "svw_colext", "autonext"), "<null>") << "still inherited";
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(SvwChampsMulti, TheDefaultFormatInheritsTheDatabaseOneUntilItIsGivenOne)
{
    qor_run r = lancer([] {
        scene_svw s;
        {
            bd_log_garde tr(s.b, "database default format");
            const ii f = s.format(s.c_db);
            entier_poser(s.b, f, "svw_format", "fontsize", 12);
            entier_poser(s.b, f, "svw_format", "fontcolor", 255);
            tr.fin();
        }
        {
            /* Nothing touched: OK makes no format. */
            page_ouverte p(s.c_sv, "colonne", 23536);
            ASSERT_NE(p.f, 0u);
            EXPECT_EQ(dlg_get_porte(p.f, 111), 1);
            EXPECT_EQ(dlg_libelle(p.f, 113), "12");
            EXPECT_EQ(dlg_libelle(p.f, 124), "Red");
            EXPECT_FALSE(dlg_est_actif_item(p.f, 113));
            /* The DB column's default format, shown and never edited here. */
            EXPECT_EQ(dlg_libelle(p.f, 193), "12");
            EXPECT_EQ(dlg_libelle(p.f, 204), "Red");
            for (int32_t id : {182, 183, 192, 193, 202, 204, 212, 213}) EXPECT_FALSE(dlg_est_actif_item(p.f, id)) << id;
            simul_presser(p.f, OK);
            EXPECT_TRUE(formats_de(s.b, s.c_sv, false).empty());
        }
        page_ouverte p(s.c_sv, "colonne", 23536);
        ASSERT_NE(p.f, 0u);
        simul_cocher(p.f, 111, 0);
        EXPECT_TRUE(dlg_est_actif_item(p.f, 112)) << "the default box of a column's own default format";
        simul_saisir(p.f, 113, "14");
        /* Bold and underlined, its own: neither inherited nor left to the default. */
        simul_cocher(p.f, 131, 0);
        EXPECT_FALSE(dlg_est_actif_item(p.f, 133)) << "the default box still holds the style";
        simul_cocher(p.f, 132, 0);
        simul_cocher(p.f, 133, 1);
        simul_cocher(p.f, 135, 1);
        simul_presser(p.f, OK);
        const std::vector<ii> f = formats_de(s.b, s.c_sv, false);
        ASSERT_EQ(f.size(), 1u) << "the column's own default format was made";
        EXPECT_TRUE(meme(suivre(s.b, f[0], "svw_format", "le_repres_velq"), s.m.schema));
        EXPECT_EQ(valeur_de(s.b, f[0], "svw_format", "fontsize"), "14");
        EXPECT_EQ(valeur_de(s.b, f[0], "svw_format", "fontstyle"), "5");
        EXPECT_EQ(valeur_de(s.b, f[0], "svw_format", "fontcolor"), "<null>") << "still inherited";
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(SvwChampsMulti, TheSelectedConditionalFormatIsEditedAndOnlyTheColumnsOwn)
{
    qor_run r = lancer([] {
        scene_svw s;
        ii propre{}, herite{};
        {
            bd_log_garde tr(s.b, "formats");
            entier_poser(s.b, s.format(s.c_sv), "svw_format", "fontsize", 10);
            propre = s.format(s.c_sv, "x > 1");
            herite = s.format(s.c_db, "x < 0");
            tr.fin();
        }
        page_ouverte p(s.c_sv, "colonne", 23537);
        ASSERT_NE(p.f, 0u);
        ASSERT_EQ(liste_get_nb(p.f, 10), 2);
        simul_liste_choisir(p.f, 10, 0);
        /* A size left to the default takes the column's default format's. */
        EXPECT_EQ(dlg_get_porte(p.f, 111), 1);
        EXPECT_EQ(dlg_libelle(p.f, 113), "10");
        simul_cocher(p.f, 141, 0);
        simul_choisir(p.f, 143, 3);
        /* The DB column's row is not edited from the SuperView's page. */
        simul_liste_choisir(p.f, 10, 1);
        EXPECT_EQ(dlg_libelle(p.f, 113), "");
        simul_liste_choisir(p.f, 10, 0);
        simul_cocher(p.f, 141, 0);
        simul_choisir(p.f, 143, 3);
        simul_presser(p.f, OK);
        EXPECT_EQ(valeur_de(s.b, propre, "svw_format", "align"), "3") << "Right";
        EXPECT_EQ(valeur_de(s.b, herite, "svw_format", "align"), "<null>");
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(SvwChampsMulti, ADatabaseColumnsDefaultFormatTakesAColourAndAFontChosen)
{
    qor_run r = lancer([] {
        scene_svw s(NEWERA_SCHEMA_DB);
        ii f{};
        {
            page_ouverte p(s.c_db, "colonne", 23635);
            ASSERT_NE(p.f, 0u);
            EXPECT_EQ(dlg_get_porte(p.f, 122), 1) << "no format: default";
            simul_presser(p.f, OK);
            EXPECT_TRUE(formats_de(s.b, s.c_db, false).empty()) << "nothing made by OK alone";
        }
        {
            bd_log_garde tr(s.b, "default format");
            f = s.format(s.c_db);
            entier_poser(s.b, f, "svw_format", "fontcolor", 0x123456);
            tr.fin();
        }
        page_ouverte p(s.c_db, "colonne", 23635);
        ASSERT_NE(p.f, 0u);
        EXPECT_EQ(dlg_libelle(p.f, 124), "Other...") << "none of the nine colours";
        /* The colour popup's second entry, then the font chooser's face. */
        p.envoyer(EV_POPUP_COMMANDE, 124, 2);
        EXPECT_EQ(dlg_libelle(p.f, 124), "Blue");
        /* "Other..." with the chooser cancelled (nobody answers it here) keeps the colour. */
        p.envoyer(EV_POPUP_COMMANDE, 124, 11);
        EXPECT_EQ(dlg_libelle(p.f, 124), "Blue");
        simul_cocher(p.f, 102, 0);
        gui_repondre_fonte(1, "Courier", 12);
        simul_presser(p.f, 104);
        EXPECT_EQ(dlg_libelle(p.f, 103), "Courier");
        /* A mask chosen from its list loses its leading blank. */
        p.envoyer(EV_POPUP_COMMANDE, 174, 2);
        EXPECT_EQ(dlg_libelle(p.f, 173), "-#.00");
        simul_presser(p.f, OK);
        EXPECT_EQ(valeur_de(s.b, f, "svw_format", "fontcolor"), "16711680");
        EXPECT_EQ(valeur_de(s.b, f, "svw_format", "fontname"), "Courier");
        EXPECT_EQ(valeur_de(s.b, f, "svw_format", "formatmask"), "-#.00");
        EXPECT_EQ(formats_de(s.b, s.c_db, false).size(), 1u);
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(SvwChampsMulti, APossibleValueBecomesARangeWithItsBox)
{
    qor_run r = lancer([] {
        scene_svw s;
        ii v{};
        {
            bd_log_garde tr(s.b, "value");
            v = s.ajouter("valeur_col");
            lier(s.b, v, "valeur_col", "le_colonne", s.c_sv);
            texte_poser(s.b, v, "valeur_col", "valeur", "A");
            tr.fin();
        }
        page_ouverte p(s.c_sv, "colonne", 23532);
        ASSERT_NE(p.f, 0u);
        simul_liste_choisir(p.f, 10, 0);
        EXPECT_EQ(dlg_libelle(p.f, 32), "A");
        EXPECT_EQ(dlg_get_porte(p.f, 31), 0);
        for (int32_t id : {33, 34, 35}) EXPECT_FALSE(dlg_est_montre_item(p.f, id)) << id;
        simul_cocher(p.f, 31, 1);
        for (int32_t id : {33, 34, 35}) EXPECT_TRUE(dlg_est_montre_item(p.f, id)) << id;
        simul_saisir(p.f, 33, "Z");
        simul_presser(p.f, OK);
        EXPECT_EQ(valeur_de(s.b, v, "valeur_col", "valeur"), "A");
        EXPECT_EQ(valeur_de(s.b, v, "valeur_col", "valeur_sup"), "Z");
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}
