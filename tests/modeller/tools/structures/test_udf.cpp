/*
** User-defined fields migration over small models: a domain field becomes
** its descriptor and the definition goes; a storage group named by a field
** is linked when the schema has it (by name or coded name) and created
** otherwise; saving back writes Y/N texts and creates the definition; the
** target dialog says which way the fields go and answers 1000 when cancelled; a target system without a number answers DB2, unsupported.
*/
#include "structures_test.h"

#include "modeller/tools/structures/udf.h"
#include "modeller/shell/depot_aides.h"

using namespace essai;

namespace {

// Adds a field definition named `nom` for the component `comp` to the project and returns its
// identifier. Each caller has a bd_log_garde open around it, as for the other writes of the
// set-up.
ii definition(bd_base* b, const modele& m, const char* comp, const char* nom)
{
    ii d{};
    udf_definition_creer(b, &d, &m.projet, mf::comp(comp), nom);
    return d;
}

// Stores `t` as the value of field `def` for the object `occ`. The text is first converted by the
// type of the `valeur` attribute, and the value is then filed under the definition and the object
// together, so one definition serves many objects.
void valeur_poser(bd_base* b, const modele& m, const ii& def, const ii& occ, const char* t)
{
    bd_valeur v = st::valeur_de_texte(attr("val_car_cplt", "valeur"), t);
    occ_index_creer_maj(b, &v, &def, &occ, &m.projet);
}

// Reads back what valeur_poser files. A null value comes out as "<null>", so that a test can tell
// it from an empty text.
std::string valeur_lue(bd_base* b, const ii& def, const ii& occ)
{
    bd_valeur v{};
    occ_index_consulter(b, &v, &def, &occ);
    std::string t = (v.flags & BD_VAL_NUL) ? "<null>" : st::valeur_texte(v);
    // The text is already copied into `t`, so the result does not depend on the value after this
    // call.
    bd_mem_incr_decr(b->ctx, &v, 0);
    return t;
}

udf_migration_params params(uint32_t cible, uint32_t liste)
{
    // The braces zero the members that are not set below.
    udf_migration_params p{};
    p.cible = cible;
    p.liste = liste;
    return p;
}

}  // namespace

TEST(Udf, FieldsBecomeDescriptorsAndObjects)
{
    qor_run run = lancer([&] {
        modele m = modele_creer(1, 1);
        bd_base* b = m.base;
        ii dom{}, idx1{}, idx2{}, sg{};
        {
            bd_log_garde g(b, "fields");
            bdut_add(b, &dom, mf::comp("domaine"));
            lier(b, dom, "domaine", "le_projet", m.projet);
            texte_poser(b, dom, "domaine", "nom", "D");
            valeur_poser(b, m, definition(b, m, "domaine", "DEFAULT VALUE"), dom, "42");
            bdut_add(b, &sg, mf::comp("stogroup"));
            lier(b, sg, "stogroup", "le_repres_velq", m.schema);
            texte_poser(b, sg, "stogroup", "nom", "Main group");
            texte_poser(b, sg, "stogroup", "nom_code", "SG1");
            // One definition carries the values of both indexes: "SG1" is the coded name of the
            // group made above, "SG2" matches no group.
            ii def = definition(b, m, "index", "STORAGE GROUP");
            for (auto [x, nom, groupe] : {std::tuple{&idx1, "I1", "SG1"}, std::tuple{&idx2, "I2", "SG2"}}) {
                bdut_add(b, x, mf::comp("index"));
                lier(b, *x, "index", "le_repres_velq", m.schema);
                texte_poser(b, *x, "index", "nom", nom);
                valeur_poser(b, m, def, *x, groupe);
            }
            finir(b, g);
        }
        reponses r;
        udf_migration_params sqls = params(10, 21474), db2 = params(2, 21471);
        udf_migrer_exec(UDF_VERS_DESCRIPTEURS, b, &m.projet, &sqls);
        EXPECT_EQ(texte(b, dom, "domaine", "s_val_defaut"), "42");
        udf_migrer_exec(UDF_VERS_DESCRIPTEURS, b, &m.projet, &db2);
        // The group's name is "Main group", so only its coded name SG1 can have matched: the index
        // is linked to the same object, not to a new one.
        EXPECT_EQ(suivre(b, idx1, "index", "le_stogroup").objet, sg.objet);
        ii nouveau = suivre(b, idx2, "index", "le_stogroup");
        // The group made for I2 takes the field's text both as name and as coded name.
        EXPECT_EQ(texte(b, nouveau, "stogroup", "nom") + "/" + texte(b, nouveau, "stogroup", "nom_code"), "SG2/SG2");
        EXPECT_EQ(texte(b, sg, "stogroup", "nom"), "Main group");
        // After the two runs neither the domain's definition nor the index's is left in the
        // project.
        EXPECT_TRUE(voisins(b, m.projet, "projet", "les_caracter_cplt").empty());
        EXPECT_EQ(r.vus(), (std::vector<std::string>{"Migration completed", "Migration completed"}));
    });
}

TEST(Udf, SavingWritesFieldsBackAndCreatesDefinitions)
{
    qor_run run = lancer([&] {
        modele m = modele_creer(1, 2);
        bd_base* b = m.base;
        // Takes the columns of the first table; the test needs at least two of them.
        std::vector<ii> cols = voisins(b, voisins(b, m.schema, "repres_velq", "les_table")[0], "table", "les_colonne");
        {
            bd_log_garde g(b, "defaults");
            texte_poser(b, cols[0], "colonne", "val_defaut", "Y");
            // The two defaults cover both outcomes: "Y" is written back as Y and "0" as N.
            texte_poser(b, cols[1], "colonne", "val_defaut", "0");
            finir(b, g);
        }
        reponses r;
        udf_migration_params db2 = params(2, 21471);
        udf_migrer_exec(UDF_VERS_CHAMPS, b, &m.projet, &db2);
        // Stays zero unless the loop finds the definition. The test never creates it, so finding
        // it shows that the migration did.
        ii def{};
        for (const ii& d : voisins(b, m.projet, "projet", "les_caracter_cplt"))
            if (texte(b, d, "caracter_cplt", "nom") == "WITH DEFAULT (Y/N)") def = d;
        ASSERT_NE(def.objet, 0u);
        EXPECT_EQ(valeur_lue(b, def, cols[0]), "Y");
        EXPECT_EQ(valeur_lue(b, def, cols[1]), "N");
        // Saving back ends without a message, whereas the other direction reports "Migration
        // completed".
        EXPECT_TRUE(r.vus().empty());
    });
}

TEST(Udf, TargetDialogAndSupportedTargets)
{
    qor_run run = lancer([&] {
        modele m = modele_creer(0, 0);
        bd_base* b = m.base;
        uint32_t cible = 10;
        {
            reponses r;
            // With no definition in the project the call shows a message, returns 0 and sets the
            // target to 1000, the same result as a cancelled dialog.
            EXPECT_EQ(udf_cible_dlg(0, b, &m.projet, &cible), 0);
            EXPECT_EQ(cible, 1000u);
            EXPECT_EQ(r.vus(), (std::vector<std::string>{"This project doesn't contain any user defined fields"}));
        }
        std::string phrase;
        for (int bouton : {1, 2}) {
            // Set again on each pass, since the call writes to it: the check above left 1000
            // there, and OK is expected to leave 10.
            cible = 10;
            gui_repondre_dialogue([&phrase, bouton](fenetre dlg) {
                phrase = dlg_libelle(dlg, 5);
                simul_presser(dlg, bouton);
            });
            EXPECT_EQ(udf_cible_dlg(1, b, &m.projet, &cible), bouton == 1 ? 1 : 0);
            EXPECT_EQ(cible, bouton == 1 ? 10u : 1000u);
        }
        EXPECT_EQ(phrase, "Concepts and physical descriptors will be migrated to target system's specific user defined fields");
        /* With a field to migrate, the forward dialog says the other way round. */
        {
            bd_log_garde g(b, "field");
            // The definition alone, without any value, is enough for the dialog to open.
            definition(b, m, "domaine", "DEFAULT VALUE");
            finir(b, g);
        }
        cible = 23;
        gui_repondre_dialogue([&phrase](fenetre dlg) {
            phrase = dlg_libelle(dlg, 5);
            simul_presser(dlg, 2);
        });
        EXPECT_EQ(udf_cible_dlg(0, b, &m.projet, &cible), 0);
        EXPECT_EQ(cible, 1000u);
        EXPECT_EQ(phrase, "User defined fields will be migrated in new concepts and physical descriptors of the following target system");
        ii sgbd{};
        {
            bd_log_garde g(b, "sgbd");
            bdut_add(b, &sgbd, mf::comp("sgbd"));
            lier(b, sgbd, "sgbd", "le_projet", m.projet);
            finir(b, g);
        }
        // Starts at 7 so that the 0 expected below can only have been written by the call.
        int supporte = 7;
        EXPECT_EQ(udf_cible_get(b, &sgbd, &supporte), 2u);
        EXPECT_EQ(supporte, 0);
    });
}
