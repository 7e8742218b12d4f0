/*
** Work modes: the mode menus come and go before Tools, NewEra takes the
** Schema and Project menus off the bar and the standard mode puts them
** back, palettes close and rename, and every switch closes the screens.
*/
#include "fenetre_essai.h"

#include "modeller/commands/voisins_commandes.h"
#include "modeller/screens/ecran.h"
#include "platform/base/gui/menu_position.h"

#include <algorithm>
#include <string>

namespace {

int position(menu_h m, int32_t id)
{
    return menu_valid_id(m, id) ? menu_get_no_item(m, id) : -1;
}

int compte(menu_h m, int32_t id)
{
    int n = 0;
    for (int i = 0; i < menu_get_nb_item(m); ++i) n += menu_get_id(m, i) == id;
    return n;
}

int palette_proc(fenetre f, fen_evt* e) { return fen_defaut(f, e); }

TEST(Modes, NewEraTwiceLeavesOneMenuAndTheStandardModeBringsBackSchemaAndProject)
{
    qor_run r = qor_lancer({}, [] {
        modele_essai m = modele_remplir();
        fenetre_essai f(m);
        menu_h menu = appli()->menu_schema;
        int schema = position(menu, 0x500);
        ASSERT_GE(schema, 0);

        EXPECT_EQ(mode_changer(f.get(), 5065), 1);
        EXPECT_EQ(mode_travail, uint32_t(MODE_NEWERA));
        EXPECT_EQ(mode_changer(f.get(), 5065), 1);
        EXPECT_EQ(compte(menu, 0x1200), 1) << "one NewEra menu";
        EXPECT_EQ(position(menu, 0x1200), schema) << "in the Schema menu's place";
        EXPECT_EQ(position(menu, 0x500), -1);
        EXPECT_EQ(position(menu, 0x1C00), -1);
        char titre[64] = {};
        menu_get_texte(menu, 0x1200, titre, sizeof titre);
        EXPECT_STREQ(titre, "&NewEra") << "the Work Mode item's text up to its shortcut";
        EXPECT_NE(menu_get_style(menu, 4625) & MENU_STYLE_POPUP, 0u) << "Viewpoint hangs in it";

        EXPECT_EQ(mode_changer(f.get(), 4865), 1);
        EXPECT_EQ(mode_travail, 0u);
        EXPECT_EQ(position(menu, 0x1200), -1);
        EXPECT_EQ(position(menu, 0x500), schema);
        EXPECT_EQ(position(menu, 0x1C00), schema + 1);
        EXPECT_EQ(menu_valid_id(menu, 1281), 1) << "with their items";

        /* Delphi while NewEra is on: Schema and Project come back first, Delphi goes before Tools. */
        mode_changer(f.get(), 5065);
        EXPECT_EQ(mode_changer(f.get(), 4866), 1);
        EXPECT_EQ(mode_travail, uint32_t(MODE_DELPHI));
        EXPECT_EQ(position(menu, 0x1200), -1);
        EXPECT_EQ(position(menu, 0x500), schema);
        EXPECT_EQ(position(menu, 0x1900), position(menu, 0x600) - 1);
        EXPECT_EQ(mode_changer(f.get(), 4867), 1) << "Synon replaces Delphi";
        EXPECT_EQ(position(menu, 0x1900), -1);
        EXPECT_EQ(position(menu, 0xC00), position(menu, 0x600) - 1);
        EXPECT_EQ(mode_changer(f.get(), 5067), 0) << "SQL-Design is no switch";
        EXPECT_EQ(mode_travail, uint32_t(MODE_SYNON));
        mode_changer(f.get(), 5065);
        /* The run ends in NewEra: the menus it holds are given back (no block left). */
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(Modes, NewEraClosesThePalettesItDoesNotUseRenamesOneAndEverySwitchClosesTheScreens)
{
    qor_run r = qor_lancer({}, [] {
        modele_essai m = modele_remplir();
        fenetre_essai f(m);
        appli_descripteur* d = appli();
        /* QOR Tools stays the real one: the switch brings its foreign-key tools up to date. */
        fenetre palettes[11] = {d->palettes[0].fenetre}, vraies[11] = {d->palettes[0].fenetre};
        ASSERT_NE(palettes[0], 0u);
        for (int i = 1; i < 11; ++i) {
            fen_creer(qor_ctx(), &palettes[i], d->bureau, &palette_proc, 0, nullptr);
            vraies[i] = d->palettes[i].fenetre;
            d->palettes[i].fenetre = palettes[i];
        }
        auto ouvrir = [&] {
            ecran_ouvrir_sur(f.get()->fenetre, "e12tables", m.base, &f.get()->repres);
            ASSERT_EQ(ecrans_ouverts_nb(), 1u);
        };
        ouvrir();
        mode_changer(f.get(), 5065);
        EXPECT_EQ(ecrans_ouverts_nb(), 0u) << "the switch closes the screens";
        for (int i = 0; i < 11; ++i) {
            bool garde = i == 0 || i == 1 || i == 2 || i == 6 || i == 9 || i == 10;
            EXPECT_EQ(fen_existe(palettes[i]) != 0, garde) << "palette " << i;
        }
        /* A schema of category 0 in NewEra: no standard tools, no Super-Tables, neither mode palette. */
        for (int i : {0, 6, 9, 10}) EXPECT_EQ(fen_est_montre(palettes[i]), 0) << "palette " << i;
        char titre[64] = {};
        fen_get_titre(palettes[6], titre, sizeof titre);
        EXPECT_STREQ(titre, "DB Tables");
        ouvrir();
        mode_changer(f.get(), 4865);
        EXPECT_EQ(ecrans_ouverts_nb(), 0u) << "and so does the way back";
        fen_get_titre(palettes[6], titre, sizeof titre);
        EXPECT_STREQ(titre, "Super-Tables");
        EXPECT_NE(fen_est_montre(palettes[0]), 0) << "the standard tools back";
        for (int i : {9, 10}) EXPECT_EQ(fen_est_montre(palettes[i]), 0) << "palette " << i;
        for (int i = 1; i < 11; ++i) d->palettes[i].fenetre = vraies[i];
    });
    EXPECT_EQ(r.statut, 0);
}

}  // namespace
