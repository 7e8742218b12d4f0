/*
** Derivations made without the mouse: a copy through a direction (its pair
** of combinations, members, names, nullability, calculated names, one undo
** step), a function through a direction, the walks up and down the copies,
** the foreign-key column of the key tools, the error texts.
*/
#include "derivation_test.h"

#include "platform/base/vec.h"

using namespace essai;

// Follows one pair of combinations through its life: created by the first copy, shared by the
// second, left alone by a refused third, and shortened by an undo.
TEST(Derivation, ACopyThroughADirectionIsAPairOfCombinationsWithTwinMembers)
{
    qor_run r = lancer([] {
        scene_derivation s;
        {
            // The source's flag is cleared first, so that the 1 found on the copy can't have been
            // carried over from it.
            bd_log_garde tr(s.b, "flag");
            entier_poser(s.b, s.p[1], "colonne", "nom_calcule", 0);
            tr.fin();
        }
        // The direction goes from the child C to its parent P, while the column travels the other
        // way: P.NOM gives a new column in C.
        colonne_deriver(DERIVATION_COPIE, &s.p[1], &s.vers_parent);
        // The mark that a copy is running must be back to 0 once the call returns; it is checked
        // again after the refused copy, where the call is left by an exception.
        EXPECT_EQ(copie_en_cours, 0u);
        const ii x = s.colonne(s.tc, "NOM");
        ASSERT_TRUE(existe(s.b, x));
        EXPECT_TRUE(s.vrai(x, "est_deriv_cpy"));
        EXPECT_FALSE(s.vrai(x, "est_deriv_fn"));
        /* Named while a copy ran: the name is a calculated one. */
        EXPECT_TRUE(s.vrai(x, "nom_calcule"));
        // The length 30 and the refusal of nulls are those the scene gave to P.NOM. The minimum of
        // 1 toward the parent leaves the copy mandatory like its source.
        EXPECT_EQ(entier(s.b, x, "colonne", "longueur"), 30u);
        EXPECT_EQ(entier(s.b, x, "colonne", "null_poss"), 0u);
        EXPECT_EQ(entier(s.b, x, "colonne", "categorie"), 0u);

        // The source combination belongs to P and the target one to C. Each holds the direction
        // that leaves its own table, and the target points to the source through
        // le_combinaison_cv.
        const std::vector<ii> src = s.cles(s.tp, CLE_COPIE_SOURCE), tgt = s.cles(s.tc, CLE_COPIE_CIBLE);
        ASSERT_EQ(src.size(), 1u);
        ASSERT_EQ(tgt.size(), 1u);
        EXPECT_EQ(suivre(s.b, src[0], "combinaison", "le_direction").objet, s.vers_enfant.objet);
        EXPECT_EQ(suivre(s.b, tgt[0], "combinaison", "le_direction").objet, s.vers_parent.objet);
        EXPECT_EQ(suivre(s.b, tgt[0], "combinaison", "le_combinaison_cv").objet, src[0].objet);
        // Inside the pair, the members are matched one to one: the copy's member points to the
        // member of its source and bears the same sequence. A change to one side alone would break
        // this match.
        const ii ms = membre_de(s.b, src[0], s.p[1]), mc = membre_de(s.b, tgt[0], x);
        ASSERT_TRUE(existe(s.b, ms));
        ASSERT_TRUE(existe(s.b, mc));
        EXPECT_EQ(suivre(s.b, mc, "comb_coln", "le_comb_coln_cv").objet, ms.objet);
        EXPECT_EQ(entier(s.b, ms, "comb_coln", "sequence"), entier(s.b, mc, "comb_coln", "sequence"));

        /* A second copy of another column joins the same pair. */
        colonne_deriver(DERIVATION_COPIE, &s.p[0], &s.vers_parent);
        EXPECT_EQ(s.cles(s.tc, CLE_COPIE_CIBLE).size(), 1u);
        // Members stand in the order in which the columns were copied, NOM then ID, which is the
        // reverse of their order in P.
        EXPECT_EQ(colonnes_de(s.b, src[0]), (std::vector<std::string>{"NOM", "ID"}));
        EXPECT_EQ(colonnes_de(s.b, tgt[0]), (std::vector<std::string>{"NOM", "ID"}));

        /* The same column copied again through the same direction is refused, and nothing changes. */
        int32_t code = 0;
        // The code starts at 0, so a copy that is wrongly accepted raises nothing and fails the
        // comparison below.
        try {
            colonne_deriver(DERIVATION_COPIE, &s.p[1], &s.vers_parent);
        } catch (const erreur_qor& e) {
            code = e.code;
        }
        EXPECT_EQ(code, DERIVATION_ERR_DEJA_COPIEE);
        EXPECT_EQ(s.noms(s.tc), (std::vector<std::string>{"CID", "NOM", "ID"}));
        EXPECT_EQ(copie_en_cours, 0u);

        /* One derivation is one undo step. */
        bd_log_undo(s.b);
        // The undo removes the copy of ID, the last derivation that succeeded. The refused one has
        // therefore left no undo step of its own, and the first copy is still there with its pair.
        EXPECT_FALSE(existe(s.b, s.colonne(s.tc, "ID")));
        EXPECT_TRUE(existe(s.b, s.colonne(s.tc, "NOM")));
        EXPECT_EQ(colonnes_de(s.b, src[0]), (std::vector<std::string>{"NOM"}));
    });
    EXPECT_TRUE(r.corps_execute);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(Derivation, ANullableDirectionAndATakenNameShapeTheCopy)
{
    qor_run r = lancer([] {
        // A minimum of 0 toward the parent means that a child may have none, so the copied column
        // has to accept nulls.
        scene_derivation s("0");
        {
            // C gets a NOM of its own before the copy, which forces the derivation to look for
            // another name.
            bd_log_garde tr(s.b, "taken");
            const ii n = s.ajouter("colonne");
            lier(s.b, n, "colonne", "le_table", s.tc);
            texte_poser(s.b, n, "colonne", "nom", "NOM");
            tr.fin();
        }
        colonne_deriver(DERIVATION_COPIE, &s.p[1], &s.vers_parent);
        /* The child has a NOM already: the copy takes the direction's name before its own. */
        const ii x = s.colonne(s.tc, "R1A NOM");
        ASSERT_TRUE(existe(s.b, x));
        // P.NOM refuses nulls, so this 1 comes from the direction and not from the source.
        EXPECT_EQ(entier(s.b, x, "colonne", "null_poss"), 1u);
    });
    EXPECT_TRUE(r.corps_execute);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(Derivation, ACopyTakesItsSourcesUserDefinedValuesAndColumnValues)
{
    qor_run r = lancer([] {
        scene_derivation s;
        {
            bd_log_garde tr(s.b, "values");
            // A user-defined value needs two records: the characteristic, which carries the name
            // and belongs to the project, and the value, which is tied to the characteristic, to
            // the project and, through le_choix, to the column it describes.
            ii car{};
            bdut_add(s.b, &car, mf::comp("caracter_cplt"));
            lier(s.b, car, "caracter_cplt", "le_projet", s.m.projet);
            texte_poser(s.b, car, "caracter_cplt", "nom", "OWNER_FIELD");
            ii v{};
            bdut_add(s.b, &v, mf::comp("val_car_cplt"));
            lier(s.b, v, "val_car_cplt", "le_caracter_cplt", car);
            lier(s.b, v, "val_car_cplt", "le_projet", s.m.projet);
            lier(s.b, v, "val_car_cplt", "le_choix", s.p[1]);
            texte_poser(s.b, v, "val_car_cplt", "valeur", "abc");
            // The column value is a record of another kind, held by the column alone. Its sequence
            // is checked on the copy along with its text.
            const ii vc = s.ajouter("valeur_col");
            lier(s.b, vc, "valeur_col", "le_colonne", s.p[1]);
            texte_poser(s.b, vc, "valeur_col", "valeur", "x1");
            entier_poser(s.b, vc, "valeur_col", "sequence", 30);
            tr.fin();
        }
        colonne_deriver(DERIVATION_COPIE, &s.p[1], &s.vers_parent);
        const ii x = s.colonne(s.tc, "NOM");
        ASSERT_TRUE(existe(s.b, x));
        // The copy must have a record of its own for each value. The counts taken on the source
        // afterwards show that the records were duplicated and not moved from one column to the
        // other.
        const std::vector<ii> udf = voisins(s.b, x, "colonne", "les_val_car_cplt");
        ASSERT_EQ(udf.size(), 1u);
        EXPECT_EQ(texte(s.b, udf[0], "val_car_cplt", "valeur"), "abc");
        const std::vector<ii> valeurs = voisins(s.b, x, "colonne", "les_valeur_col");
        ASSERT_EQ(valeurs.size(), 1u);
        EXPECT_EQ(texte(s.b, valeurs[0], "valeur_col", "valeur"), "x1");
        EXPECT_EQ(entier(s.b, valeurs[0], "valeur_col", "sequence"), 30u);
        /* The source keeps its own. */
        EXPECT_EQ(voisins(s.b, s.p[1], "colonne", "les_val_car_cplt").size(), 1u);
        EXPECT_EQ(voisins(s.b, s.p[1], "colonne", "les_valeur_col").size(), 1u);
    });
    EXPECT_TRUE(r.corps_execute);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(Derivation, ARenamedCopyTakesACopyOfItsSourcesCommonItemWhenTheModelSaysSo)
{
    qor_run r = lancer([] {
        scene_derivation s;
        ii item{};
        {
            bd_log_garde tr(s.b, "item");
            // This option of the schema is what asks for a copy of the common item; the test sets
            // it explicitly before deriving.
            entier_poser(s.b, s.m.schema, "repres_velq", "s_opt_itc_col", 1);
            bdut_add(s.b, &item, mf::comp("item_commun"));
            lier(s.b, item, "item_commun", "le_projet", s.m.projet);
            texte_poser(s.b, item, "item_commun", "nom", "NOM");
            entier_poser(s.b, item, "item_commun", "longueur", 30);
            lier(s.b, s.p[1], "colonne", "le_item_commun", item);
            // A column NOM already in C makes the copy take the name "R1A NOM". Its name then no
            // longer agrees with the source's item, which is called NOM.
            const ii n = s.ajouter("colonne");
            lier(s.b, n, "colonne", "le_table", s.tc);
            texte_poser(s.b, n, "colonne", "nom", "NOM");
            tr.fin();
        }
        colonne_deriver(DERIVATION_COPIE, &s.p[1], &s.vers_parent);
        const ii x = s.colonne(s.tc, "R1A NOM");
        ASSERT_TRUE(existe(s.b, x));
        const ii copie = suivre(s.b, x, "colonne", "le_item_commun");
        ASSERT_TRUE(existe(s.b, copie));
        // The copy must not share the source's item. The new item takes the name of the new column
        // but keeps the length 30 of the item it was made from.
        EXPECT_NE(copie.objet, item.objet);
        EXPECT_EQ(texte(s.b, copie, "item_commun", "nom"), "R1A NOM");
        EXPECT_EQ(entier(s.b, copie, "item_commun", "longueur"), 30u);
    });
    EXPECT_TRUE(r.corps_execute);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(Derivation, AFunctionThroughADirectionRecordsItsSourceAndDirection)
{
    qor_run r = lancer([] {
        scene_derivation s;
        // P.NOM is the source and C receives the column. The new column gets a general name,
        // "column/fn", and not that of its source.
        colonne_deriver(DERIVATION_FONCTION, &s.p[1], &s.vers_parent);
        const ii x = s.colonne(s.tc, "column/fn");
        ASSERT_TRUE(existe(s.b, x));
        EXPECT_TRUE(s.vrai(x, "est_deriv_fn"));
        // A function column has a combination of its own, of category CLE_DERIVATION, and the two
        // point to each other. The members of that combination are the source columns, which
        // belong to the parent table here.
        const ii k = suivre(s.b, x, "colonne", "le_combinaison");
        ASSERT_TRUE(existe(s.b, k));
        EXPECT_EQ(entier(s.b, k, "combinaison", "categorie"), uint32_t(CLE_DERIVATION));
        EXPECT_EQ(suivre(s.b, k, "combinaison", "le_colonne").objet, x.objet);
        const ii m = membre_de(s.b, k, s.p[1]);
        ASSERT_TRUE(existe(s.b, m));
        // The direction followed is recorded on the member, next to the source column it leads to.
        // The first member has sequence 10.
        EXPECT_EQ(suivre(s.b, m, "comb_coln", "le_direction_dv").objet, s.vers_parent.objet);
        EXPECT_EQ(entier(s.b, m, "comb_coln", "sequence"), 10u);

        /* A second function column is made unique with "_". */
        colonne_deriver(DERIVATION_FONCTION, &s.p[0], &s.vers_parent);
        EXPECT_TRUE(existe(s.b, s.colonne(s.tc, "column/fn_1")));

        /* The programs other folders reach: the function's sources. */
        bd_programme* p = derivation_prog_get(2);
        // Program 2 receives the function column and gives back its sources. One row is expected:
        // the second derivation made another column and added nothing to this one. The number 4
        // has no program and gives a null pointer.
        ii a0 = x, source{};
        ASSERT_EQ(bd_exec_et_lire(s.b, p, &a0, &source), 1u);
        EXPECT_EQ(source.objet, s.p[1].objet);
        EXPECT_EQ(derivation_prog_get(4), nullptr);
    });
    EXPECT_TRUE(r.corps_execute);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(Derivation, OriginAndLinkedColumnsFollowCopiesAndStopOnACycle)
{
    qor_run r = lancer([] {
        scene_derivation s;
        ii g{}, vers_c{};
        std::vector<ii> gc;
        {
            bd_log_garde tr(s.b, "grandchild");
            // Builds a chain of two connectors, P to C to G. The next block adds D as a second
            // child of P, so that the copies both branch and go down two levels.
            g = s.table("G", {"GID"}, &gc);
            vers_c = s.relier(g, s.tc, 2);
            texte_poser(s.b, vers_c, "direction", "conn_max", "1");
            tr.fin();
        }
        ii g2{}, vers_p2{};
        {
            bd_log_garde tr(s.b, "second child");
            std::vector<ii> k;
            g2 = s.table("D", {"DID"}, &k);
            vers_p2 = s.relier(g2, s.tp, 3);
            texte_poser(s.b, vers_p2, "direction", "conn_max", "1");
            tr.fin();
        }
        colonne_deriver(DERIVATION_COPIE, &s.p[1], &s.vers_parent);
        colonne_deriver(DERIVATION_COPIE, &s.p[1], &vers_p2);
        const ii x = s.colonne(s.tc, "NOM");
        // This copy has to come after the one into C, since its source is the column that one has
        // just made.
        colonne_deriver(DERIVATION_COPIE, &x, &vers_c);
        const ii y = s.colonne(g, "NOM");
        ASSERT_TRUE(existe(s.b, y));

        ii o{};
        // The walk goes up two steps, from G.NOM to C.NOM to P.NOM. A column that isn't a copy,
        // such as P.ID below, is its own origin and also gives 1.
        EXPECT_EQ(colonne_origine_trouver(&y, &o), 1);
        EXPECT_EQ(o.objet, s.p[1].objet);
        EXPECT_EQ(colonne_origine_trouver(&s.p[0], &o), 1);
        EXPECT_EQ(o.objet, s.p[0].objet);

        // The vector returned belongs to the caller. It is freed here once its size is read, or
        // the count of remaining blocks at the end of the test would not be 0.
        auto liees = [&](const ii& c) {
            hmem v = colonnes_liees_collecter(&c);
            const uint32_t n = vec_get_nb(qor_ctx(), v);
            vec_liberer(qor_ctx(), v);
            return n;
        };
        /* The parent, its two copies and the copy of a copy; from the copy, itself and its copy. */
        EXPECT_EQ(liees(s.p[1]), 4u);
        // The collection only goes down: starting from C.NOM it finds C.NOM and G.NOM, but neither
        // P.NOM above it nor the copy in D.
        EXPECT_EQ(liees(x), 2u);

        /* A column flagged as a copy without a source ends the walk on it with 0. */
        {
            bd_log_garde tr(s.b, "flag");
            entier_poser(s.b, s.p[0], "colonne", "est_deriv_cpy", 1);
            tr.fin();
        }
        // The result tells a finished walk from one that broke off. The column handed back is the
        // last one reached, here the starting column itself.
        EXPECT_EQ(colonne_origine_trouver(&s.p[0], &o), 0);
        EXPECT_EQ(o.objet, s.p[0].objet);
    });
    EXPECT_TRUE(r.corps_execute);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(Derivation, TheForeignKeyToolsColumnIsAForeignColumnNotACopy)
{
    qor_run r = lancer([] {
        scene_derivation s;
        ii x{};
        {
            // The call is made inside a transaction of the caller, while colonne_deriver is called
            // above with none open.
            bd_log_garde tr(s.b, "fk");
            fk_colonne_deriver(CLE_ETRANGERE, &s.p[0], &s.vers_parent, &x);
            tr.fin();
        }
        ASSERT_TRUE(existe(s.b, x));
        EXPECT_EQ(texte(s.b, x, "colonne", "nom"), "ID");
        // Category 1 marks a foreign column; the copy made in the first test has 0. The copy flag
        // stays off although the column takes the name of its source.
        EXPECT_EQ(entier(s.b, x, "colonne", "categorie"), 1u);
        EXPECT_FALSE(s.vrai(x, "est_deriv_cpy"));
        EXPECT_EQ(suivre(s.b, x, "colonne", "le_table").objet, s.tc.objet);
        /* Any other kind makes nothing. */
        ii rien{};
        fk_colonne_deriver(CLE_AUTRE, &s.p[0], &s.vers_parent, &rien);
        EXPECT_TRUE(ii_est_nul(&rien));
    });
    EXPECT_TRUE(r.corps_execute);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(Derivation, ErrorCodesShowTheirTexts)
{
    qor_run r = lancer([] {
        const std::pair<int32_t, const char*> cas[] = {
            {10752, "One of the selected columns is already derived through the selected direction."},
            {10753, "One of the selected columns is already in source columns set of the derived column."},
            {10754, "The target column is derived by copy; you cannot change it for a function derived column.\r\n"},
            {10756, "There is no valid connector linking the source to the target table.\r\n"},
        };
        // The texts are compared whole. Two of them end with a carriage return and a line feed,
        // and the other two have no line end.
        for (const auto& [code, t] : cas) EXPECT_EQ(derivation_erreur_texte(code), t) << code;
    });
    EXPECT_TRUE(r.corps_execute);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(Derivation, ConnectivitiesReadAsNumbersManyOrNothing)
{
    qor_run r = lancer([] {
        scene_derivation s("0");
        // A maximum is read as a number, "1" giving 1, and the text "N" gives 999999999, so that
        // callers can compare it like any other limit.
        EXPECT_EQ(connectivite_max_lire(s.b, &s.vers_parent), 1);
        EXPECT_EQ(connectivite_max_lire(s.b, &s.vers_enfant), 999999999);
        EXPECT_EQ(connectivite_min_lire(s.b, &s.vers_parent), 0);
        /* Unset: nothing either way. */
        EXPECT_EQ(connectivite_min_lire(s.b, &s.vers_enfant), -1);
    });
    EXPECT_TRUE(r.corps_execute);
    EXPECT_EQ(r.blocs_restants, 0u);
}
