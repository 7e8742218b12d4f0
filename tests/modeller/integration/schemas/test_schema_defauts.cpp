/*
** The defaults of a new schema and the triggers of a schema tree: a root
** made by File > New with its representation, its diagram and its window;
** a sub-schema that takes its super-schema's values first and a local name
** unique among its siblings and by its path; no project, no schema; a
** super-schema's deletion taking its sub-schemas; bridge identifiers
** cleared by a super link and given back when it is cut.
*/
#include "schemas_test.h"

#include "modeller/shell/voisins.h"

using namespace essai_sch;

TEST(SchemaDefauts, FileNewGivesARootSchemaItsDefaultsRepresentationDiagramAndWindow)
{
    // Declared outside the run so that it lives until the run is over. The tests that look at
    // diagrams or windows hold one; the trigger tests below do without.
    avec_diagrammes avec;
    qor_run r = lancer([] {
        modele m = modele_creer(0, 0);
        bd_base* b = m.base;
        const ii& s = m.schema;
        struct cas {
            const char* descripteur;
            const char* attendu;
        } const textes[] = {
            {"s_nom_local", "Untitled1"}, {"s_vers_local", "1.0"}, {"s_periode", "Year"},
        };
        // The descriptor is added to each check as its message, since a failure inside the loop
        // would not tell which default is wrong.
        for (const cas& c : textes) EXPECT_EQ(texte(b, s, "repres_velq", c.descripteur), c.attendu) << c.descripteur;
        /* The scopes: the predefined "Merge", in its stored form (version, name's length, name, ...). */
        for (const char* d : {"s_params_super", "s_params_sous", "s_acc_params_super", "s_acc_params_sous"})
            EXPECT_EQ(texte(b, s, "repres_velq", d).rfind("115Merge", 0), 0u) << d;
        // A separate table because these defaults are read as integers, through entier, and not as
        // text.
        struct nombre_cas {
            const char* descripteur;
            uint32_t attendu;
        } const nombres[] = {
            {"s_sgbd", 0}, {"s_integ_permis", 1}, {"s_propage_sous", 0}, {"s_propage_super", 0},
            {"s_acc_propag_sous", 0}, {"s_acc_propag_super", 0}, {"s_est_verifie", 0}, {"s_opt_itc_col", 0},
            {"s_opt_itc_col_cop", 0}, {"s_cle_genere", 0}, {"s_est_valide_ga", 0},
            {"s_gen_colonne", 1},
        };
        for (const nombre_cas& c : nombres) EXPECT_EQ(entier(b, s, "repres_velq", c.descripteur), c.attendu) << c.descripteur;
        EXPECT_EQ(nom_represent(b, s), "Untitled1") << "the model keeps its name";
        // The count is asserted first: with exactly one diagram, following the link afterwards can
        // give no other.
        ASSERT_EQ(nombre(b, s, "repres_velq", "les_diagramme"), 1u);
        ii d = suivre(b, s, "repres_velq", "les_diagramme");
        // The window is looked up by its diagram. The record may exist without a window on screen,
        // which is why its fenetre field is checked as well.
        fen_repres* f = fen_repres_chercher(b, &d);
        ASSERT_NE(f, nullptr);
        EXPECT_NE(f->fenetre, 0u) << "File > New shows the new schema's window";
        // File > New leaves nothing to undo, although it has just made a schema, a representation
        // and a diagram.
        EXPECT_EQ(bd_log_revert_possible(b, BD_REJEU_UNDO), 0u);

        /* A second model of the project: its root's local name is its own. */
        ASSERT_EQ(modele_nouveau(&m.projet, 0), 1);
        ii s2{};
        // Positions count from zero, so 1 is the second model and the first keeps 0.
        bd_get_ii_modele(b, &m.projet, 1, &s2);
        EXPECT_EQ(texte(b, s2, "repres_velq", "s_nom_local"), nom_represent(b, s2));
        EXPECT_NE(texte(b, s2, "repres_velq", "s_nom_local"), "Untitled1");
    });
    EXPECT_EQ(r.statut, 0);
}

TEST(SchemaDefauts, ASubSchemaCopiesItsSuperSchemaThenTakesAUniqueName)
{
    avec_diagrammes avec;
    qor_run r = lancer([] {
        modele m = modele_creer(0, 0);
        bd_base* b = m.base;
        // A transaction gives 0 when it is accepted. The values set here differ from the defaults
        // of a new root (Year, 1.0, 1 and 0), so finding them in the sub-schema proves a copy and
        // not a second application of the defaults.
        ASSERT_EQ(transaction(b, [&] {
            texte_poser(b, m.schema, "repres_velq", "s_nom_local", "R");
            texte_poser(b, m.schema, "repres_velq", "s_periode", "Month");
            texte_poser(b, m.schema, "repres_velq", "s_vers_local", "7");
            entier_poser(b, m.schema, "repres_velq", "s_integ_permis", 0);
            entier_poser(b, m.schema, "repres_velq", "s_propage_sous", 1);
        }), 0);
        /* Another model of the project whose name is the path the first name would give. */
        ASSERT_EQ(modele_nouveau(&m.projet, 0), 1);
        ii autre{};
        bd_get_ii_modele(b, &m.projet, 1, &autre);
        // The path is the super-schema's name, a space, its version, a slash and the local name:
        // R, 7 and Schema1 give "R 7/Schema1". The other model takes exactly that name.
        ASSERT_EQ(transaction(b, [&] { texte_poser(b, autre, "repres_velq", "s_nom_local", "R 7/Schema1"); }), 0);
        ASSERT_EQ(nom_represent(b, autre), "R 7/Schema1");
        // Schema1 is free among the siblings, of which there are none yet, but its path is taken,
        // so this one becomes Schema2.
        ii s1 = schema_ajouter(b, m, m.schema);
        // Frees the path before the second sub-schema is added. Schema1 is then unused both among
        // the siblings and as a path, so s2 gets it although it was made later.
        ASSERT_EQ(transaction(b, [&] { texte_poser(b, autre, "repres_velq", "s_nom_local", "Other"); }), 0);
        ii s2 = schema_ajouter(b, m, m.schema);
        EXPECT_EQ(texte(b, s1, "repres_velq", "s_periode"), "Month") << "copied from the super-schema";
        EXPECT_EQ(texte(b, s1, "repres_velq", "s_vers_local"), "7");
        EXPECT_EQ(entier(b, s1, "repres_velq", "s_integ_permis"), 0u);
        EXPECT_EQ(entier(b, s1, "repres_velq", "s_propage_sous"), 1u);
        EXPECT_EQ(texte(b, s1, "repres_velq", "s_nom_local"), "Schema2") << "Schema1 would repeat a representation's name";
        EXPECT_EQ(texte(b, s2, "repres_velq", "s_nom_local"), "Schema1") << "unique among the siblings";
        EXPECT_EQ(nom_represent(b, s1), "R 7/Schema2");
        EXPECT_EQ(nombre(b, s1, "repres_velq", "les_diagramme"), 1u);
        // The order is the reverse of creation: s2, named Schema1, comes before s1, named Schema2.
        std::vector<ii> sous = schema_sous_liste(b, &m.schema);
        ASSERT_EQ(sous.size(), 2u);
        EXPECT_EQ(sous[0].objet, s2.objet) << "ordered by local name";
        EXPECT_EQ(sous[1].objet, s1.objet);

        /* A schema without a project is refused. */
        int32_t code = transaction(b, [&] {
            // The new schema is linked to no project. The refusal is reported by the return value
            // of the transaction, 8193 here in place of the 0 of an accepted one.
            ii orphelin{};
            bdut_add(b, &orphelin, mf::comp("repres_velq"));
        });
        EXPECT_EQ(code, 8193);
    });
    EXPECT_EQ(r.statut, 0);
}

TEST(SchemaTriggers, DeletingASuperSchemaDeletesItsSubSchemas)
{
    qor_run r = lancer([] {
        modele m = modele_creer(0, 0);
        bd_base* b = m.base;
        // Builds a chain of three, A over A1 over A11, with C beside A. Deleting A must reach two
        // levels down and leave both its sibling and its super-schema.
        ii a = schema_ajouter(b, m, m.schema, "A");
        ii a1 = schema_ajouter(b, m, a, "A1");
        ii a11 = schema_ajouter(b, m, a1, "A11");
        ii c = schema_ajouter(b, m, m.schema, "C");
        ASSERT_EQ(transaction(b, [&] { bdut_detruire(b, &a); }), 0);
        EXPECT_FALSE(bd_pii_existe(b, &a1));
        EXPECT_FALSE(bd_pii_existe(b, &a11)) << "down the whole sub-tree";
        EXPECT_TRUE(bd_pii_existe(b, &c)) << "a sibling stays";
        EXPECT_TRUE(bd_pii_existe(b, &m.schema));
        bd_log_undo(b);
        // The deepest schema is checked because its return shows that the cascade was undone
        // together with the deletion that started it.
        EXPECT_TRUE(bd_pii_existe(b, &a11)) << "one step undoes it all";
    });
    EXPECT_EQ(r.statut, 0);
}

TEST(SchemaTriggers, ASuperLinkClearsTheBridgeIdentifierAndItsCutGivesOneBack)
{
    qor_run r = lancer([] {
        modele m = modele_creer(1, 1);
        bd_base* b = m.base;
        ii a = schema_ajouter(b, m, m.schema, "A");
        // The model was made with one table, so following the link gives that table.
        ii source = suivre(b, m.schema, "repres_velq", "les_table");
        ii t{};
        ASSERT_EQ(transaction(b, [&] {
            bdut_add(b, &t, mf::comp("table"));
            lier(b, t, "table", "le_repres_velq", a);
            texte_poser(b, t, "table", "nom", "T1");
            // Given while the table has no source, so the identifier is kept. The link is made in
            // a transaction of its own, which lets the check between the two see this state.
            texte_poser(b, t, "table", "id_pont", "ORPHAN");
        }), 0);
        EXPECT_EQ(texte(b, t, "table", "id_pont"), "ORPHAN");
        ASSERT_EQ(transaction(b, [&] { lier(b, t, "table", "le_table_su", source); }), 0);
        EXPECT_EQ(texte(b, t, "table", "id_pont"), "<null>") << "linked: no identifier of its own";
        // Linking to an ii flagged II_NUL cuts the link. The same value serves for both cuts
        // below.
        ii aucun{};
        aucun.flags = II_NUL;
        ASSERT_EQ(transaction(b, [&] { lier(b, t, "table", "le_table_su", aucun); }), 0);
        const std::string id = texte(b, t, "table", "id_pont");
        // With a start position of 0, rfind can match at the beginning alone, so 0 means that the
        // text starts with this prefix. The length check after it shows that something follows the
        // six letters.
        EXPECT_EQ(id.rfind("ZEBQOR", 0), 0u) << id << ": the former source's, made from its key";
        EXPECT_GT(id.size(), 6u);

        /* A source with an identifier of its own hands that one down. */
        ASSERT_EQ(transaction(b, [&] {
            // The source now has an identifier and t is linked to it again. After the next cut t
            // must carry the same text, where the first cut gave one made from a key.
            texte_poser(b, source, "table", "id_pont", "ORIGIN-7");
            lier(b, t, "table", "le_table_su", source);
        }), 0);
        ASSERT_EQ(transaction(b, [&] { lier(b, t, "table", "le_table_su", aucun); }), 0);
        EXPECT_EQ(texte(b, t, "table", "id_pont"), "ORIGIN-7");
    });
    EXPECT_EQ(r.statut, 0);
}
