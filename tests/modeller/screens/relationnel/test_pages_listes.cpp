/*
** Hand pages that list what no generated page shows and a partition's
** description: a logical domain's physical domains, the tables and columns
** that use a procedure by its kind, a column's constraints, the dimensions
** of a multi-dimensional index's schema and of a master-file field's column
** (their texts the columns' paths), a tablespace's or an index's partition's
** fields.  Each screen opens on its page and shows the occurrence's own rows
** and values.
*/
#include "relationnel_test.h"

#include "platform/base/gui/fen.h"

using namespace rel;

namespace {

/* The rows of a list item, each its first n columns' texts joined by "|". */
std::vector<std::string> rangees(fenetre f, int32_t item, int n)
{
    std::vector<std::string> r;
    for (int32_t k = 0; k < liste_get_nb(f, item); ++k) {
        std::string t;
        for (int c = 0; c < n; ++c) {
            char x[256] = "";
            liste_get_texte(f, item, k, c, x, sizeof x);
            t += (c ? "|" : "") + std::string(x);
        }
        r.push_back(t);
    }
    return r;
}

using lignes = std::vector<std::string>;

/* A domain of the project, named, with that target system when given. */
ii domaine(const et::modele& m, const char* nom, const ii* sgbd = nullptr)
{
    ii d{};
    bdut_add(et::base(), &d, et::comp("domaine"));
    et::lier(d, et::attr("domaine", "le_projet"), m.projet);
    et::ecrire_texte(d, et::attr("domaine", "nom"), nom);
    if (sgbd) et::lier(d, et::attr("domaine", "le_sgbd"), *sgbd);
    return d;
}

}  // namespace

TEST(PagesListes, EachPageListsTheOccurrencesOwnRowsOnly)
{
    qor_run r = qor_lancer({}, [] {
        et::modele m = et::nouveau();
        bd_log_debut_nommer(et::base(), "rows");
        ii sgbd{};
        bdut_add(et::base(), &sgbd, et::comp("sgbd"));
        et::lier(sgbd, et::attr("sgbd", "le_projet"), m.projet);
        et::ecrire_texte(sgbd, et::attr("sgbd", "nom"), "DB2");
        ii logique = domaine(m, "AMOUNT"), autre = domaine(m, "DAY");
        for (const char* nom : {"AMOUNT_DB2", "AMOUNT_B"})
            et::lier(domaine(m, nom, &sgbd), et::attr("domaine", "le_domaine_logiq"), logique);
        et::lier(domaine(m, "DAY_DB2", &sgbd), et::attr("domaine", "le_domaine_logiq"), autre);

        /* One procedure of each kind: a procedure has one kind at a time. */
        ii valid = creer(m, "procedure", "PVALID"), edit = creer(m, "procedure", "PEDIT"),
           champ = creer(m, "procedure", "PFIELD");
        ii t1 = creer(m, "table", "ORDERS"), t2 = creer(m, "table", "ITEMS"), t3 = creer(m, "table", "STOCK");
        et::lier(t1, et::attr("table", "le_procedure_valid"), valid);
        et::lier(t2, et::attr("table", "le_procedure_valid"), valid);
        et::lier(t3, et::attr("table", "le_procedure_edit"), edit);
        ii c1 = creer(m, "colonne", "PRICE", &t1), c2 = creer(m, "colonne", "QTY", &t2);
        entier_poser(c1, "colonne", "null_poss", 0);
        entier_poser(c2, "colonne", "null_poss", 1);
        et::lier(c1, et::attr("colonne", "le_procedure"), champ);
        et::lier(c2, et::attr("colonne", "le_procedure"), champ);

        ii k1 = creer(m, "contrainte", "CK_PRICE", &t1), k2 = creer(m, "contrainte", "CK_OTHER", &t1);
        et::lier(k1, et::attr("contrainte", "le_colonne"), c1);
        (void)k2;
        bd_log_fin2(et::base(), 0);

        struct cas {
            const ii* occ;
            const char* genre;
            int32_t page, colonnes;
            lignes attendues;
        };
        const cas liste[] = {
            {&logique, "domaine", 8227, 2, {"AMOUNT_B|DB2", "AMOUNT_DB2|DB2"}},
            {&autre, "domaine", 8227, 2, {"DAY_DB2|DB2"}},
            {&valid, "procedure", 11834, 1, {"ITEMS", "ORDERS"}},
            {&valid, "procedure", 11835, 1, {}},
            {&edit, "procedure", 11835, 1, {"STOCK"}},
            {&champ, "procedure", 11836, 1, {"PRICE", "QTY"}},
            {&c1, "colonne", 11213, 1, {"CK_PRICE"}},
            {&c2, "colonne", 11213, 1, {}},
        };
        for (const cas& c : liste) {
            SCOPED_TRACE(std::to_string(c.page) + " " + et::lire_texte(*c.occ, et::attr(c.genre, "nom")));
            page_test p;
            ouvrir(p, *c.occ, c.genre, c.page);
            lignes vues = rangees(p.f, 10, c.colonnes);
            std::sort(vues.begin(), vues.end());
            EXPECT_EQ(vues, c.attendues);
        }

        /* The field procedure's columns show their null flag beside the name. */
        page_test p;
        ouvrir(p, champ, "procedure", 11836);
        lignes vues = rangees(p.f, 10, 2);
        std::sort(vues.begin(), vues.end());
        EXPECT_EQ(vues, (lignes{"PRICE|0", "QTY|1"}));
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(PagesListes, DimensionsShowTheirColumnsPathsAndFollowChanges)
{
    qor_run r = qor_lancer({}, [] {
        et::modele m = et::nouveau();
        bd_log_debut_nommer(et::base(), "dimensions");
        ii t = creer(m, "table", "SALES");
        ii region = creer(m, "colonne", "REGION", &t), ville = creer(m, "colonne", "CITY", &t);
        ii d1 = creer(m, "dimension", nullptr), d2 = creer(m, "dimension", nullptr);
        et::lier(d1, et::attr("dimension", "le_colonne"), region);
        et::lier(d2, et::attr("dimension", "le_colonne"), ville);
        et::lier(d2, et::attr("dimension", "le_dim_par"), d1);
        ii index = creer(m, "index_md", nullptr);
        ii champ = creer(m, "pmq_col_ext", nullptr);
        et::lier(champ, et::attr("pmq_col_ext", "le_colonne"), ville);
        bd_log_fin2(et::base(), 0);

        /* The index's page: every dimension of its schema, the column and the parent's column. */
        page_test p;
        ouvrir(p, index, "index_md", 22556);
        lignes vues = rangees(p.f, 10, 2);
        std::sort(vues.begin(), vues.end());
        EXPECT_EQ(vues, (lignes{"SALES.CITY|SALES.REGION", "SALES.REGION|"}));

        /* The field's page: the dimensions on its column, by their parents; its buttons 8 and 9 hidden. */
        page_test q;
        ouvrir(q, champ, "pmq_col_ext", 22575);
        EXPECT_EQ(rangees(q.f, 10, 1), (lignes{"SALES.REGION"}));
        EXPECT_FALSE(dlg_est_montre_item(q.f, 8));
        EXPECT_FALSE(dlg_est_montre_item(q.f, 9));

        /* A dimension moved to the field's column joins its list; the field moved to another
           column shows that column's dimensions. */
        bd_log_debut_nommer(et::base(), "move");
        et::lier(d1, et::attr("dimension", "le_colonne"), ville);
        bd_log_fin2(et::base(), 0);
        vues = rangees(q.f, 10, 1);
        std::sort(vues.begin(), vues.end());
        EXPECT_EQ(vues, (lignes{"", "SALES.CITY"}));
        bd_log_debut_nommer(et::base(), "field");
        et::lier(champ, et::attr("pmq_col_ext", "le_colonne"), region);
        bd_log_fin2(et::base(), 0);
        EXPECT_EQ(rangees(q.f, 10, 1), lignes{});

        /* OK closes the screen without a complaint and writes nothing through the field's column table. */
        const int bips = gui_nb_bips();
        simul_presser(q.f, 1);
        EXPECT_EQ(gui_nb_bips(), bips);
        EXPECT_FALSE(mm_est_valide(q.h));
        ii col{};
        ASSERT_TRUE(bdut_join(et::base(), &champ, et::attr("pmq_col_ext", "le_colonne"), &col));
        EXPECT_EQ(col.objet, region.objet);
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(PagesListes, APartitionOpensOnTheDescriptionOfItsKindWithItsFields)
{
    qor_run r = qor_lancer({}, [] {
        et::modele m = et::nouveau();
        bd_log_debut_nommer(et::base(), "parts");
        cible_poser(m, 2);
        ii ts = creer(m, "tablespace", "TS_SALES");
        ii ix = creer(m, "index", "IX_SALES");
        /* The kind follows the owner a new partition has: a tablespace's or an index's. */
        ii p_ts = creer(m, "part", "P1"), p_ix = creer(m, "part", "P2");
        et::lier(p_ts, et::attr("part", "le_tablespace"), ts);
        et::lier(p_ix, et::attr("part", "le_index"), ix);
        for (const ii* x : {&p_ts, &p_ix}) {
            entier_poser(*x, "part", "part_num", x == &p_ts ? 3 : 4);
            et::ecrire_texte(*x, et::attr("part", "vcat"), "CATA");
            entier_poser(*x, "part", "erase", 1);
        }
        entier_poser(p_ts, "part", "compress", 1);
        bd_log_fin2(et::base(), 0);

        struct cas {
            const ii* occ;
            int32_t page;
            const char *nom, *numero, *proprio;
        };
        const cas liste[] = {
            {&p_ts, 11820, "P1", "3", "TS_SALES"},
            {&p_ix, 11811, "P2", "4", "IX_SALES"},
        };
        for (const cas& c : liste) {
            SCOPED_TRACE(c.page);
            /* Opened without a page: the partition's kind picks the description it shows first. */
            hmem h = et::ouvrir(*c.occ, "part");
            ASSERT_NE(h, 0u);
            ecran_vue vue{};
            ecran_donnees_lire(h, &vue);
            ASSERT_NE(vue.page_courante, nullptr);
            EXPECT_EQ(int32_t(vue.page_courante->no_ressource), c.page);
            fenetre f = vue.fenetre_page;
            EXPECT_EQ(dlg_libelle(f, 3), c.nom);
            EXPECT_EQ(dlg_libelle(f, 4), c.numero);
            EXPECT_EQ(dlg_libelle(f, 5), c.proprio);
            EXPECT_EQ(dlg_libelle(f, 6), "CATA");
            EXPECT_EQ(dlg_libelle(f, 7), "");
            EXPECT_TRUE(dlg_get_porte(f, 11));
            if (c.page == 11820) {
                EXPECT_TRUE(dlg_get_porte(f, 10));
            }

            /* Stored from the page: the fields are the screen's, so OK writes them. */
            simul_saisir(f, 6, "CATB");
            simul_presser(f, 1);
            EXPECT_EQ(et::lire_texte(*c.occ, et::attr("part", "vcat")), "CATB");
            EXPECT_FALSE(mm_est_valide(h));
            if (mm_est_valide(h)) ecran_liberer(h);
        }
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}
