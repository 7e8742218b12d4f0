/*
** Template lines read from the add-in's own string table, and the names
** the generators print: normalised identifiers, rule functions linked to
** the window their name designates.
*/
#include "tests/addins/pbuilder/pb_modele.h"

#include <cstring>

namespace {

TEST(PbLignes, ALineIsItsTabsItsTextAndOneLineFeed)
{
    qor_run r = qor_lancer({}, [] {
        pb_essai::modele m = pb_essai::modele_creer();
        pb_essai::session s(m.b);
        char t[4096];
        auto ajouter = PB(texte_ligne_ajouter);
        ajouter(1, t, 1);
        EXPECT_STREQ(t, "forward\n");
        ajouter(2351, t, 0);
        EXPECT_STREQ(t, "forward\n\t' %s\n") << "appended after what was there, one TAB for its digit";
        ajouter(2754, t, 1);
        EXPECT_STREQ(t, "\n") << "the line \"0\" is a lone line feed";
        EXPECT_STREQ(PB(texte_ligne_lire)(2754), "");
        EXPECT_STREQ(PB(texte_ligne_lire)(726), "Generation successful");
        EXPECT_STREQ(PB(texte_ligne_lire)(2350), "Sub %s()");

        /* A range: the same as the lines one by one; an empty range touches nothing, not even with reset. */
        char a[4096] = "x", b[4096] = "x";
        PB(texte_lignes_ajouter)(2350, 2351, a, 0);
        ajouter(2350, b, 0);
        ajouter(2351, b, 0);
        EXPECT_STREQ(a, b);
        PB(texte_lignes_ajouter)(2351, 2350, a, 1);
        EXPECT_STREQ(a, b);

        char c[] = "abc\r\ndef";
        PB(ligne_fin_couper)(c);
        EXPECT_STREQ(c, "abc");
        char d[] = "abc";
        PB(ligne_fin_couper)(d);
        EXPECT_STREQ(d, "abc");
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(PbLignes, NamesBecomePlainIdentifiers)
{
    qor_run r = qor_lancer({}, [] {
        pb_essai::modele m = pb_essai::modele_creer();
        pb_essai::session s(m.b);
        const std::string long255 = "a" + std::string(254, 'b');
        const std::string long256 = " x-y" + std::string(252, 'z');
        struct cas {
            std::string avant, apres;
        } table[] = {
            {"  Order Line  ", "Order_Line"},
            {"Prix-TTC", "Prix_TTC"},
            {"a.b", "a_b"},
            {"x1_Y2", "x1_Y2"},
            {"Caf\xe9", "Caf"},                  /* a trailing byte from 128 up is cut */
            {"Ann\xe9" "e", "Ann_e"},             /* inside, it becomes "_" */
            {"", ""},
            {"    ", ""},
            {"\t", "_"},                         /* one character is never cut */
            {long255, long255.substr(0, 253)},
            {long256, long256},                  /* too long to be a name: left as it came */
        };
        for (const cas& c : table) {
            char t[512];
            std::strcpy(t, c.avant.c_str());
            PB(nom_normaliser)(t);
            EXPECT_EQ(std::string(t), c.apres) << c.avant;
        }
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(PbLignes, RuleFunctionsFindTheirWindowInTheirOwnModule)
{
    qor_run r = qor_lancer({}, [] {
        pb_essai::modele m = pb_essai::modele_creer();
        pb_essai::session s(m.b);
        auto fenetre = [](int32_t module, const char* nom) {
            gen_fenetre_ligne w{};
            w.module = module;
            std::strcpy(w.nom, nom);
            return pb_essai::ajouter(PB(gen_fenetre), w);
        };
        auto fonction = [](int32_t module, int32_t proprietaire, const char* seconde) {
            gen_fonction_ligne f{};
            f.module = module;
            f.proprietaire = proprietaire;
            std::strcpy(f.seconde_partie, seconde);
            return pb_essai::ajouter(PB(gen_fonction), f);
        };
        fenetre(0, "Orders");
        int32_t orders = fenetre(0, "orders");
        int32_t autre = fenetre(1, "lines");
        fonction(0, -1, "Orders");               /* found once lowered: orders, not Orders */
        fonction(0, -1, "Lines");                /* lines is a window of another module */
        fonction(0, autre, "Orders");            /* already linked: left alone */
        fonction(GEN_MODULE_MODELE, -1, "orders");
        PB(fenetre_refs_resoudre)();
        auto f = pb_essai::lignes<gen_fonction_ligne>(PB(gen_fonction));
        ASSERT_EQ(f.size(), 4u);
        EXPECT_EQ(f[0].proprietaire, orders);
        EXPECT_STREQ(f[0].seconde_partie, "orders");
        EXPECT_EQ(f[1].proprietaire, -1);
        EXPECT_STREQ(f[1].seconde_partie, "Lines") << "not written back when unresolved";
        EXPECT_EQ(f[2].proprietaire, autre);
        EXPECT_STREQ(f[2].seconde_partie, "Orders");
        EXPECT_EQ(f[3].proprietaire, -1);
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

}  // namespace
