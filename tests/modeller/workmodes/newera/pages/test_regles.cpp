/*
** What the SuperView pages decide, without a page: the cardinality entries
** and the entry a minimum and maximum select; how far a SuperView column's
** own formats and values may be dragged; a connector's join rows; the
** direction whose comment the comment page edits.
*/
#include "pages_test.h"

using namespace essai;

namespace {

ii connecteur_de(bd_base* b, const ii& direction) { return suivre(b, direction, "direction", "le_connecteur"); }

}  // namespace

TEST(SvwCardinalites, EntriesSplitAtTheirOwnSeparatorAndMinMaxSelectTheEntry)
{
    qor_run r = lancer([] {
        const char* libelles[] = {"0 or more", "1 or more", "0 or 1", "only 1"};
        // Parallel to libelles: row i holds the minimum and maximum that entry i writes. The order
        // matters, since the index is also what cardinalite_entree returns.
        const char* bornes[][2] = {{"0", "N"}, {"1", "N"}, {"0", "1"}, {"1", "1"}};
        for (uint32_t i = 0; i < 4; ++i) {
            cardinalite c;
            ASSERT_TRUE(cardinalite_lire(i, &c)) << i;
            EXPECT_EQ(c.libelle, libelles[i]);
            EXPECT_EQ(c.min, bornes[i][0]);
            EXPECT_EQ(c.max, bornes[i][1]);
            /* The entry a pair of fields selects is the entry that wrote them. */
            EXPECT_EQ(cardinalite_entree(c.min, c.max), int(i));
        }
        cardinalite c;
        // Index 4 is just past the last entry, and the failure is how a caller learns that the
        // list has ended.
        EXPECT_FALSE(cardinalite_lire(4, &c));
        // The first character of the text names its separator, here a bar instead of a semicolon;
        // minimum, maximum and label follow in that order.
        EXPECT_TRUE(cardinalite_scinder("|0|N|zero or more", &c));
        EXPECT_EQ(c.libelle, "zero or more");
        // All three parts are required: these texts are empty, stop before the label, or leave the
        // minimum or the maximum blank. ";0;N", for instance, has both bounds but no label.
        for (const char* mal : {"", ";", ";0", ";0;N", ";;N;x", ";0;;x"}) EXPECT_FALSE(cardinalite_scinder(mal, &c)) << mal;
        /* Fields not filled yet: no minimum, many. */
        EXPECT_EQ(cardinalite_entree("", ""), 0);
        // A maximum of 5 is in no entry. It is taken as many, so with a minimum of 1 it selects
        // entry 1, "1 or more".
        EXPECT_EQ(cardinalite_entree("1", "5"), 1);
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(SvwReordre, OnlyTheSuperViewsOwnRowsMoveAndOnlyAboveTheInheritedOnes)
{
    qor_run r = lancer([] {
        scene_newera s;
        const ii sv_col = s.o[0];
        ii db_schema{}, db_col{}, defaut{}, f1{}, f2{}, f_db{}, v1{}, v_db{};
        {
            bd_log_garde tr(s.b, "formats");
            db_schema = s.ajouter("repres_velq");
            lier(s.b, db_schema, "repres_velq", "le_projet", s.m.projet);
            entier_poser(s.b, db_schema, "repres_velq", "s_categorie", NEWERA_SCHEMA_DB);
            std::vector<ii> cols;
            s.table("ORDERS_DB", {"ORDNO"}, &cols);
            db_col = cols[0];
            lier(s.b, sv_col, "colonne", "le_colonne_su", db_col);
            // A null condition leaves checktext unset, which makes the format the column's default
            // one rather than a conditional one.
            auto format = [&](const ii& col, const char* condition) {
                ii x = s.ajouter("svw_format");
                lier(s.b, x, "svw_format", "le_colonne", col);
                if (condition) texte_poser(s.b, x, "svw_format", "checktext", condition);
                return x;
            };
            defaut = format(sv_col, nullptr);
            f1 = format(sv_col, "x > 0");
            f2 = format(sv_col, "x < 0");
            f_db = format(db_col, "x = 0");
            // The link to the DB schema marks this format as inherited; the SuperView column
            // reaches it through le_colonne_su.
            lier(s.b, f_db, "svw_format", "le_repres_velq", db_schema);
            v1 = s.ajouter("valeur_col");
            lier(s.b, v1, "valeur_col", "le_colonne", sv_col);
            v_db = s.ajouter("valeur_col");
            lier(s.b, v_db, "valeur_col", "le_colonne", db_col);
            lier(s.b, v_db, "valeur_col", "le_repres_velq", db_schema);
            tr.fin();
        }
        // 99 is not a possible row here, so finding it again after a call shows that the function
        // left the limit untouched.
        intptr_t dernier = 99;
        EXPECT_EQ(svw_reordre_limite(s.b, &sv_col, &f_db, true, &dernier), 0) << "a DB schema's format stays";
        EXPECT_EQ(dernier, 99);
        /* Two conditional formats of its own (the default is no row): the first two rows. */
        EXPECT_EQ(svw_reordre_limite(s.b, &sv_col, &f1, true, &dernier), 1);
        // The limit is a row index, not a count: f1 and f2 fill rows 0 and 1, so the last one is
        // 1.
        EXPECT_EQ(dernier, 1);
        EXPECT_EQ(svw_reordre_limite(s.b, &sv_col, &v_db, false, &dernier), 0);
        // False asks about possible values instead of formats. The column has a single value of
        // its own, so it may move, but no further than row 0.
        EXPECT_EQ(svw_reordre_limite(s.b, &sv_col, &v1, false, &dernier), 1);
        EXPECT_EQ(dernier, 0);
        {
            bd_log_garde tr(s.b, "SuperView only");
            entier_poser(s.b, s.extension(sv_col), "svw_colext", "formats_from_svw_only", 1);
            tr.fin();
        }
        dernier = 99;
        // The move is allowed yet no limit is written, so a caller must give the limit a value of
        // its own before asking.
        EXPECT_EQ(svw_reordre_limite(s.b, &sv_col, &f2, true, &dernier), 1);
        EXPECT_EQ(dernier, 99) << "formats from the SuperView alone: no limit";
        dernier = 99;
        EXPECT_EQ(svw_reordre_limite(s.b, &sv_col, &v1, false, &dernier), 1);
        EXPECT_EQ(dernier, 0) << "the values' flag is their own";
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(SvwConnecteur, JoinRowsPairTheChildColumnsWithTheirCounterparts)
{
    qor_run r = lancer([] {
        scene_newera s;
        const ii c = connecteur_de(s.b, s.vers_orders);
        connecteur_cotes cotes;
        ASSERT_TRUE(connecteur_cotes_lire(s.b, &c, &cotes));
        EXPECT_TRUE(meme(cotes.direction2, suivre(s.b, cotes.direction1, "direction", "le_direction_src")));
        // Pairs put the child's column first whatever the connector's sides; this flag tells
        // whether that order is the reverse of side 1, side 2.
        bool inverse = true;
        const auto lignes = jointure_lignes_lire(s.b, &c, &inverse);
        ASSERT_EQ(lignes.size(), 1u);
        EXPECT_TRUE(meme(lignes[0].first, s.lnord));
        EXPECT_TRUE(meme(lignes[0].second, s.o[0])) << "LNORD joins ORDNO";
        /* The child side is LINES: swapped exactly when side 1 is ORDERS. */
        EXPECT_EQ(inverse, meme(cotes.table1, s.orders));
        ii vide{};
        // A null occurrence is marked by its flag. A null connector gives no rows, and the swap
        // flag may be left out of the call.
        vide.flags = II_NUL;
        EXPECT_TRUE(jointure_lignes_lire(s.b, &vide).empty());
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(SvwConnecteur, TheCommentIsTheOtherDirectionsUnlessACopyOrTheOriginDecides)
{
    qor_run r = lancer([] {
        scene_newera s;
        const ii c = connecteur_de(s.b, s.vers_orders);
        ii d{};
        ASSERT_TRUE(notice_direction_choisir(s.b, &c, &d));
        EXPECT_TRUE(meme(d, s.vers_lines)) << "by default the parent side's";
        ii copie{};
        {
            bd_log_garde tr(s.b, "copy");
            // This row ties LINES to the direction vers_orders with category 7, which is what
            // makes that direction a copy target and turns the choice round.
            copie = s.ajouter("combinaison");
            lier(s.b, copie, "combinaison", "le_table", s.lines);
            lier(s.b, copie, "combinaison", "le_direction", s.vers_orders);
            entier_poser(s.b, copie, "combinaison", "categorie", 7);
            tr.fin();
        }
        ASSERT_TRUE(notice_direction_choisir(s.b, &c, &d));
        EXPECT_TRUE(meme(d, s.vers_orders)) << "a copy target edits its own";
        /* A non-key direction whose ends the repository can compare: that answer alone decides,
        ** over the copy.  The column pair starts at ORDERS, so LINES' direction is not the origin. */
        {
            bd_log_garde tr(s.b, "non-key");
            entier_poser(s.b, s.vers_orders, "direction", "est_non_cle", 1);
            ii paire = s.ajouter("rel_coln");
            lier(s.b, paire, "rel_coln", "le_connecteur", c);
            lier(s.b, paire, "rel_coln", "le_colonne1", s.o[0]);
            lier(s.b, paire, "rel_coln", "le_colonne2", s.lnord);
            tr.fin();
        }
        // Checks the premise first: the repository must really answer 0, not the origin, or the
        // next result would not show which rule decided.
        ASSERT_EQ(occ_meme_origine(s.b, &s.vers_orders), 0);
        ASSERT_TRUE(notice_direction_choisir(s.b, &c, &d));
        // The copy row still exists, and alone it would give vers_orders as above; getting
        // vers_lines shows that the origin is consulted before it.
        EXPECT_TRUE(meme(d, s.vers_lines));
        ii rien{};
        ii vide{};
        vide.flags = II_NUL;
        // With no connector there is no direction to choose, and the failure is reported by the
        // return value.
        EXPECT_FALSE(notice_direction_choisir(s.b, &vide, &rien));
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(SvwPagesRefusees, EachPageShowsOnlyAnOccurrenceOfItsKindOfSchema)
{
    qor_run r = lancer([] {
        scene_newera s;
        struct cas {
            uint32_t categorie;
            int32_t page;
            int refus;
        };
        // The expected refusal is 1. Page 23521 passes in a SuperView and is refused in a DB
        // schema, 23635 passes in a DB schema, and with category 0 both NewEra pages tried are
        // refused. 52000 and 11001 are not bound to these schemas and pass.
        const cas table[] = {
            {NEWERA_SUPERVIEW, 23521, 0}, {NEWERA_SUPERVIEW, 23641, 1}, {NEWERA_SUPERVIEW, 52000, 0},
            {NEWERA_SCHEMA_DB, 23521, 1}, {NEWERA_SCHEMA_DB, 23635, 0}, {NEWERA_SCHEMA_DB, 6003, 1},
            {0, 23531, 1},                {0, 23648, 1},                {0, 11001, 0},
        };
        for (const cas& c : table) {
            {
                bd_log_garde tr(s.b, "category");
                // One schema is reused and its category rewritten at each turn, before the
                // questions, since the answer is read from the schema of the occurrence.
                entier_poser(s.b, s.m.schema, "repres_velq", "s_categorie", c.categorie);
                tr.fin();
            }
            EXPECT_EQ(svw_page_refusee(s.b, &s.orders, "table", c.page), c.refus) << c.categorie << " " << c.page;
            // The same answer is expected for the column as for the table, even on a page made for
            // the other concept: the category decides, not the kind of occurrence.
            EXPECT_EQ(svw_page_refusee(s.b, &s.o[0], "colonne", c.page), c.refus) << c.categorie << " " << c.page;
        }
        /* Asked without an occurrence, a NewEra page declines; any other page stays. */
        EXPECT_EQ(svw_page_refusee(s.b, nullptr, "table", 23521), 1);
        EXPECT_EQ(svw_page_refusee(s.b, nullptr, "table", 52000), 0);
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}
