/*
** User-defined field values carried by an integration: a changed value
** reaches the destination and is reported with its new and old value, a
** value the source no longer has is deleted, and a table created from the
** source arrives with its values, unreported.
*/
#include "integ_test.h"

using namespace essai_integ;

namespace {

// The definition hangs from the project, not from a schema, so one field serves the tables of both
// sides; `no_composante` restricts it to tables by their component number.
ii champ_definir(deux_schemas& s, const char* nom)
{
    bd_log_garde g(s.b, "field");
    ii def{};
    bdut_add(s.b, &def, mf::comp("caracter_cplt"));
    lier(s.b, def, "caracter_cplt", "le_projet", s.m.projet);
    entier_poser(s.b, def, "caracter_cplt", "no_composante", mf::comp("table")->numero);
    texte_poser(s.b, def, "caracter_cplt", "nom", nom);
    g.fin();
    bd_log_reset(s.b);
    return def;
}

// Adds a value without looking for an existing one: a second call for the same occurrence and
// field makes a second value.
void champ_poser(deux_schemas& s, const ii& occ, const ii& def, const std::string& t)
{
    bd_log_garde g(s.b, "value");
    ii v{};
    bdut_add(s.b, &v, mf::comp("val_car_cplt"));
    lier(s.b, v, "val_car_cplt", "le_projet", s.m.projet);
    lier(s.b, v, "val_car_cplt", "le_caracter_cplt", def);
    lier(s.b, v, "val_car_cplt", "le_choix", occ);
    texte_poser(s.b, v, "val_car_cplt", "valeur", t);
    g.fin();
    bd_log_reset(s.b);
}

/* An occurrence's field values: "NAME=value", sorted. */
std::vector<std::string> champs(const deux_schemas& s, const ii& occ)
{
    // The name comes from the definition each value links to, and sorting frees the expected lists
    // from enumeration order. `occ` must be a table, since the link is looked up on that
    // component.
    std::vector<std::string> r;
    for (const ii& v : s.essai_sch_membres(occ, "table", "les_val_car_cplt"))
        r.push_back(texte(s.b, suivre(s.b, v, "val_car_cplt", "le_caracter_cplt"), "caracter_cplt", "nom") + "=" +
                    texte(s.b, v, "val_car_cplt", "valeur"));
    std::sort(r.begin(), r.end());
    return r;
}

}  // namespace

TEST(IntegrationUserFields, ValuesArriveAreDeletedAndAreReported)
{
    lancer([&] {
        deux_schemas s;
        ii owner = champ_definir(s, "OWNER"), note = champ_definir(s, "NOTE");
        ii t1_s = s.table('S', "T1", {"C1"});
        champ_poser(s, t1_s, owner, "Bob");
        champ_poser(s, t1_s, note, "old");
        // Derivation looks up "S.T1" in the map, so the super-schema's table must be made first.
        // This side gets no NOTE, which makes "old" the value to delete.
        ii t1_u = s.table('U', "T1", {"C1"}, true);
        champ_poser(s, t1_u, owner, "Alice");
        ii nouvelle = s.table('U', "NEW", {"X1"});
        champ_poser(s, nouvelle, owner, "Carol");

        integ_requete r = s.requete();
        // Queued before the run, because the dialog opens inside `integrer`.
        accepter_dialogues(1);
        auto [res, rapport] = integrer(r);
        ASSERT_EQ(res, 1) << rapport;

        EXPECT_EQ(champs(s, t1_s), (std::vector<std::string>{"OWNER=Alice"}));
        ii cree{};
        // The run created this table, so the fixture's map has no entry for it and it is found by
        // name.
        for (const ii& x : s.essai_sch_membres(s.super, "repres_velq", "les_table"))
            if (texte(s.b, x, "table", "nom") == "NEW") cree = x;
        ASSERT_FALSE(ii_est_nul(&cree));
        EXPECT_EQ(champs(s, cree), (std::vector<std::string>{"OWNER=Carol"}));

        // Columns are field, new value, old value; a deletion leaves the new one empty, hence the
        // two tabs after NOTE.
        EXPECT_TRUE(contient(rapport, " \"U.T1\" modified\n\tOWNER\tAlice\tBob\n")) << rapport;
        EXPECT_TRUE(contient(rapport, "\tNOTE\t\told\n")) << rapport;
        EXPECT_FALSE(contient(rapport, "Carol")) << "a created table's values are not listed:\n" << rapport;
    });
}
