/* Navigation up to the project and the model, down the representations,
** and the user-defined field definitions and values. */
#include "modele_test.h"

#include "platform/base/vec.h"

#include <unistd.h>

namespace {

// Checks the climbs from an occurrence to its project and its top model, the walk down through
// nested representations, and user-defined fields. sous_schemas builds the chain schema, S1, S2
// and leaves the commit to the caller, which lets the ring test add the closing link in the same
// transaction. The field test goes from definition to value, since a value is read and written
// through its definition.
struct Nav : ModeleTest {
    ii sous{}, sous2{};
    /* S1 under the model's schema, S2 under S1, in a transaction left open. */
    void sous_schemas(const char* nom)
    {
        bd_log_debut_nommer(base, nom);
        sous = nouveau("repres_velq"), sous2 = nouveau("repres_velq");
        for (const ii* s : {&sous, &sous2}) lier(*s, "repres_velq", "le_projet", projet);
        ecrire_texte(sous, "repres_velq", "nom", "S1");
        ecrire_texte(sous2, "repres_velq", "nom", "S2");
        lier(sous, "repres_velq", "le_repres_velq_su", schema);
        lier(sous2, "repres_velq", "le_repres_velq_su", sous);
    }
};

TEST_F(Nav, UpToTheProjectAndTheModelDownTheRepresentations)
{
    ii col{}, p{};
    // Starts from a column reached through its table, so the climb has to cross intermediate
    // levels before it meets the project.
    bdut_join(base, &commande, attr("table", "les_colonne"), &col);
    bd_get_ii_projet_from_ii(base, &p, &col);
    EXPECT_EQ(p.objet, projet.objet);
    bd_get_ii_projet_from_ii(base, &p, &projet);
    EXPECT_EQ(p.objet, projet.objet) << "a project is its own";

    sous_schemas("sub");
    bd_log_fin2(base, 0);
    ii haut{};
    bd_modele_from_repvlq(base, &haut, &sous2);
    EXPECT_EQ(haut.objet, schema.objet);

    // The vector gives the starting representation first, then those below it, and the caller
    // frees it with vec_liberer.
    hmem v = bd_allouer_vec_repvlq(base, &schema);
    ASSERT_EQ(vec_get_nb(ctx(), v), 3u);
    db_objet o[3];
    for (uint32_t i = 0; i < 3; ++i) vec_trf(ctx(), v, i, &o[i]);
    EXPECT_EQ((std::vector<db_objet>{o[0], o[1], o[2]}), (std::vector<db_objet>{schema.objet, sous.objet, sous2.objet}));
    vec_liberer(ctx(), v);
    v = bd_allouer_vec_repvlq(base, &sous2);
    EXPECT_EQ(vec_get_nb(ctx(), v), 1u) << "no representation below it: itself alone";
    vec_liberer(ctx(), v);
    bd_preload(base, &schema, 1);
}

/* Representations linked in a ring (a damaged model, or one written through
** the interface without care) have no top: the climb stops where it would
** come round again, and the walk down gives each representation once. */
TEST_F(Nav, RepresentationsInARingAreClimbedAndWalkedOnce)
{
    sous_schemas("ring");
    // Parents now run S2 to S1, S1 to schema, schema to S2. Climbing from S2 meets S1, then
    // schema, and stops there because the next parent is S2 again.
    lier(schema, "repres_velq", "le_repres_velq_su", sous2);
    bd_log_fin2(base, 0);
    // A walk that went round for ever would hang the test run; the alarm ends the process after 20
    // seconds instead. It is cancelled at the end so that it cannot strike a later test.
    alarm(20);
    ii haut{};
    bd_modele_from_repvlq(base, &haut, &sous2);
    EXPECT_EQ(haut.objet, schema.objet) << "the last one met before coming round";
    hmem v = bd_allouer_vec_repvlq(base, &schema);
    EXPECT_EQ(vec_get_nb(ctx(), v), 3u);
    vec_liberer(ctx(), v);
    bd_preload(base, &sous, 1);
    bd_selection sel{};
    bd_select_begin(base, &sel);
    // Selecting the project must also get through the ring and count schema, S1 and S2 once each.
    bd_select_one(&sel, &projet, 1);
    EXPECT_EQ(bd_select_get_nb(&sel, comp("repres_velq")), 3u);
    bd_select_end(&sel);

    bd_log_debut_nommer(base, "its own");
    // S1 becomes its own parent in place of schema, the shortest possible ring; S2 stays under S1
    // and schema under S2.
    lier(sous, "repres_velq", "le_repres_velq_su", sous);
    bd_log_fin2(base, 0);
    bd_modele_from_repvlq(base, &haut, &sous);
    EXPECT_EQ(haut.objet, sous.objet);
    v = bd_allouer_vec_repvlq(base, &sous);
    EXPECT_EQ(vec_get_nb(ctx(), v), 3u) << "itself once, then S2 under it and the first under S2";
    vec_liberer(ctx(), v);
    alarm(0);
}

TEST_F(Nav, UserDefinedFieldsByNameAndTheirValues)
{
    bd_valeur nom = texte("Owner");
    ii def{}, def2{};
    // The last argument decides what happens when no definition matches: 0 only searches and
    // leaves def null, 1 creates it. The result is 1 whether the definition was found or made.
    EXPECT_EQ(bd_cu_find_from_nom(base, &projet, comp("table"), &nom, &def, 0), 0u);
    EXPECT_TRUE(ii_est_nul(&def));
    bd_log_debut_nommer(base, "udf");
    EXPECT_EQ(bd_cu_find_from_nom(base, &projet, comp("table"), &nom, &def, 1), 1u) << "made";
    bd_log_fin2(base, 0);
    EXPECT_EQ(bd_cu_find_from_nom(base, &projet, comp("table"), &nom, &def2, 0), 1u);
    EXPECT_EQ(def2.objet, def.objet) << "found by its key";
    EXPECT_EQ(bd_cu_find_from_nom(base, &projet, comp("colonne"), &nom, &def2, 0), 0u) << "another concept's field";
    bd_mem_incr_decr(ctx(), &nom, 0);

    bd_valeur v{};
    EXPECT_EQ(bd_cu_get_valeur(base, &client, nullptr, &v), 0u);
    EXPECT_TRUE(v.flags & BD_VAL_NUL) << "no definition: a null value";
    bd_valeur nul{};
    // Writing a null value is how a field's value is removed. It is tried once with nothing stored
    // and once after "Dupont" has been committed.
    nul.flags = BD_VAL_NUL;
    bd_log_debut_nommer(base, "t");
    bd_cu_set_valeur(base, &client, &def, &nul);
    EXPECT_TRUE(bd_log_is_empty(base)) << "removing a value that does not exist changes nothing";
    bd_valeur dupont = texte("Dupont");
    bd_cu_set_valeur(base, &client, &def, &dupont);
    bd_log_fin2(base, 0);
    EXPECT_EQ(bd_cu_get_valeur(base, &client, &def, &v), 1u);
    EXPECT_EQ(texte_de(v), "Dupont");
    bd_mem_incr_decr(ctx(), &v, 0);
    // The same definition is used for client and commande, so this shows that a value belongs to
    // the pair of occurrence and definition.
    EXPECT_EQ(bd_cu_get_valeur(base, &commande, &def, &v), 0u) << "another occurrence has none";

    bd_log_debut_nommer(base, "t");
    bd_cu_set_valeur(base, &client, &def, &nul);
    bd_log_fin2(base, 0);
    EXPECT_EQ(bd_cu_get_valeur(base, &client, &def, &v), 0u) << "removed";
}

} // namespace
