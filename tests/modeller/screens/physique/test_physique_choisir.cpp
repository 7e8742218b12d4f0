/*
** The "..." buttons of the SQL Server filegroup fields (a file's filegroup,
** a table's data and text/image filegroups, an index's filegroup): each
** offers the filegroups of the occurrence's schema, a choice shows the
** chosen name at once and links it when the screen is stored; Cancel, in
** the selection or on the page, leaves the link as it was.
*/
#include "tests/modeller/screens/physique/physique_test.h"

#include <algorithm>
#include <vector>

namespace {

using namespace phy_essai;
constexpr int32_t OK = 1, ANNULER = 2, LISTE = 4;

/* A named occurrence of the schema, in the caller's transaction. */
ii creer(const modele& m, const char* c, const char* nom)
{
    ii o{};
    bdut_add(base(), &o, comp(c));
    lier(o, attr(c, "le_repres_velq"), m.schema);
    ecrire_texte(o, attr(c, "nom"), nom);
    return o;
}

using noms = std::vector<std::string>;

/* Presses the page's button; the selection answers with the row named `choix` (none cancels).
** Answers the rows offered, sorted. */
noms choisir(const page_ouverte& p, int32_t bouton, const char* choix)
{
    noms vus;
    gui_repondre_dialogue([&](fenetre dlg) {
        int32_t pris = -1;
        for (int32_t k = 0; k < liste_get_nb(dlg, LISTE); ++k) {
            /* A row's last column names it (the schema the candidates share comes first). */
            std::string nom;
            for (int32_t c = 0; c < 4; ++c) {
                char t[128] = "";
                liste_get_texte(dlg, LISTE, k, c, t, sizeof t);
                if (*t) nom = t;
            }
            vus.push_back(nom);
            if (choix && vus.back() == choix) pris = k;
        }
        if (pris >= 0) simul_liste_choisir(dlg, LISTE, pris);
        simul_presser(dlg, pris >= 0 ? OK : ANNULER);
    });
    simul_presser(p.f, bouton);
    gui_repondeurs_effacer();
    std::sort(vus.begin(), vus.end());
    return vus;
}

/* The name of the filegroup the link leads to. */
std::string groupe(const ii& o, const char* c, const char* lien)
{
    ii x{};
    if (!bdut_join(base(), &o, attr(c, lien), &x) || ii_est_nul(&x)) return "<none>";
    return lire_texte(x, attr("stogroup", "nom"));
}

}  // namespace

TEST(PhysiqueChoisir, FilegroupButtonsChooseAmongTheSchemasFilegroups)
{
    qor_run r = qor_lancer({}, [] {
        modele ailleurs = nouveau();
        transaction([&] { creer(ailleurs, "stogroup", "FG_OTHER_SCHEMA"); });
        modele m = nouveau();
        ii fg_a{};
        transaction([&] {
            fg_a = creer(m, "stogroup", "FG_A");
            creer(m, "stogroup", "FG_B");
        });
        struct cas {
            const char* genre;
            int32_t page, champ, bouton;
            const char* lien;
        } const liste[] = {
            {"file", 11664, 6, 7, "le_stogroup"},
            {"table", 11668, 7, 8, "le_tab_stogroup"},
            {"table", 11668, 10, 11, "le_tab_cols_stogrp"},
            {"index", 11670, 10, 11, "le_stogroup"},
        };
        for (const cas& k : liste) {
            SCOPED_TRACE(std::string(k.genre) + " " + k.lien);
            ii occ{};
            transaction([&] {
                occ = creer(m, k.genre, (std::string("X_") + k.lien).c_str());
                lier(occ, attr(k.genre, k.lien), fg_a);
            });

            /* Chosen and stored: the field shows the choice before the link is written. */
            {
                page_ouverte p(occ, k.genre, k.page);
                ASSERT_NE(p.f, 0u);
                EXPECT_EQ(dlg_libelle(p.f, k.champ), "FG_A");
                ASSERT_TRUE(dlg_est_actif_item(p.f, k.bouton));
                EXPECT_EQ(choisir(p, k.bouton, "FG_B"), (noms{"FG_A", "FG_B"})) << "only the schema's filegroups";
                EXPECT_EQ(dlg_libelle(p.f, k.champ), "FG_B");
                EXPECT_EQ(groupe(occ, k.genre, k.lien), "FG_A") << "written when the screen is stored";
                simul_presser(p.f, OK);
                EXPECT_FALSE(mm_est_valide(p.h)) << "OK closes the screen";
            }
            EXPECT_EQ(groupe(occ, k.genre, k.lien), "FG_B");

            /* A cancelled selection changes nothing; a choice then Cancel on the page neither. */
            {
                page_ouverte p(occ, k.genre, k.page);
                ASSERT_NE(p.f, 0u);
                choisir(p, k.bouton, nullptr);
                EXPECT_EQ(dlg_libelle(p.f, k.champ), "FG_B");
                choisir(p, k.bouton, "FG_A");
                EXPECT_EQ(dlg_libelle(p.f, k.champ), "FG_A");
                simul_presser(p.f, ANNULER);
                EXPECT_FALSE(mm_est_valide(p.h)) << "Cancel closes the screen";
            }
            EXPECT_EQ(groupe(occ, k.genre, k.lien), "FG_B");
        }
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(PhysiqueChoisir, AnOccurrenceWithoutFilegroupTakesOneAndKeepsTheOtherEmpty)
{
    qor_run r = qor_lancer({}, [] {
        modele m = nouveau();
        ii t{};
        transaction([&] {
            creer(m, "stogroup", "FG_TEXT");
            t = creer(m, "table", "ORDERS");
        });
        {
            page_ouverte p(t, "table", 11668);
            ASSERT_NE(p.f, 0u);
            EXPECT_EQ(dlg_libelle(p.f, 7), "");
            EXPECT_EQ(choisir(p, 11, "FG_TEXT"), noms{"FG_TEXT"});
            EXPECT_EQ(dlg_libelle(p.f, 10), "FG_TEXT");
            simul_presser(p.f, OK);
            EXPECT_FALSE(mm_est_valide(p.h)) << "an empty filegroup does not stop the screen being stored";
        }
        EXPECT_EQ(groupe(t, "table", "le_tab_cols_stogrp"), "FG_TEXT");
        EXPECT_EQ(groupe(t, "table", "le_tab_stogroup"), "<none>");
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}
