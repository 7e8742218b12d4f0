/*
** The services of the generators that write a schema as an Access Basic
** module, and the query programs through which they read it, on a small
** model inside a running qor whose own service table stands for the block.
*/
#include "tests/addins/msa/modele_access.h"

#include "addins/common/module_outils.h"
#include "addins/common/schema_programmes.h"
#include "modeller/shell/addins_int.h"
#include "platform/base/erreur.h"
#include "platform/base/str_fmt.h"

#include <string>
#include <vector>

namespace {

// Needs a running qor, since it takes its context from qor_ctx(); hence the tests call it inside
// the function given to qor_lancer. The order matters: the model comes first because
// module_outils_poser is given its base.
essai::modele petit_modele()
{
    essai::modele m = msa_essai::modele();
    module_outils_poser(qor_ctx(), m.b, nullptr, addin_services());
    return m;
}

// Runs f under its own error frame and turns a raised erreur_qor into its code, so a test can
// compare codes. A result of 0 means that f returned normally; an exception of another type passes
// through.
int32_t code_leve(const std::function<void()>& f)
{
    try {
        erreur_cadre cadre(qor_ctx());
        f();
    } catch (const erreur_qor& e) {
        return e.code;
    }
    return 0;
}

TEST(ModuleOutils, ValuesNamesAndHeadings)
{
    // The expectations inside run within the program; its status and its count of remaining blocks
    // can only be checked once it has ended.
    qor_run r = qor_lancer({}, [] {
        essai::modele m = petit_modele();
        bd_valeur nul{};
        nul.flags = BD_VAL_NUL;
        char t[8] = "xxxxxxx";
        // The size counts the terminating zero: 3 leaves room for two question marks, while the
        // full 8 bytes give the whole null text, which is four.
        EXPECT_STREQ(valeur_texte(t, 3, nul), "??");
        EXPECT_STREQ(valeur_texte(t, sizeof t, nul), "????");
        bd_valeur n{};
        // The type comes from a numeric attribute of the metamodel, so that the four bytes copied
        // below are read as a number.
        n.type = essai::attr("colonne", "sequence")->pmtype;
        uint32_t grand = 1234567;
        std::memcpy(bd_val(&n), &grand, sizeof grand);
        // Seven digits and the zero need 8 bytes: a size of 4 raises an error where a null was
        // shortened, and the 8 bytes of t are an exact fit.
        EXPECT_EQ(code_leve([&] { valeur_texte(t, 4, n); }), 15361) << "a number is never cut";
        EXPECT_STREQ(valeur_texte(t, sizeof t, n), "1234567");
        EXPECT_EQ(code_leve([] { table_nom_attribut(3); }), 15363);
        EXPECT_STREQ(table_nom_attribut(1)->nom, "nom_code");

        ii t1 = m.table("customer", "CUST");
        EXPECT_EQ(table_temporaire(t1), 0);
        ii c = m.colonne(t1, "id", "LONG");
        m.transaction("temporary", [&] { essai::entier(m.b, c, "colonne", "est_temporaire", 1); });
        EXPECT_EQ(colonne_temporaire(c), 1);

        module_generateur g;
        commentaire_section_ecrire(&g, "Table", "CUST");
        const std::string fl = str_fin_ligne();
        // A rule is an apostrophe and 60 dashes; the heading puts one on each side of its title
        // and ends with an empty line.
        const std::string regle = "'" + std::string(60, '-');
        EXPECT_EQ(g.texte, regle + fl + "'--   Table: CUST" + fl + regle + fl + fl);
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(ModuleOutils, AModuleIsCutIntoNumberedProcedures)
{
    qor_run r = qor_lancer({}, [] {
        essai::modele m = petit_modele();
        module_generateur g;
        std::vector<std::string> modules;
        // Each finished piece of text arrives here, so the size of the vector tells how many times
        // the generator has handed over.
        g.sauver = [&](const std::string& t) { modules.push_back(t); };
        g.fin_procedure = "End Sub";
        for (int i = 0; i < 9; ++i) g.ouverture[i] = "O" + std::to_string(i);
        g.texte = std::string(60000, 'x');
        module_procedure_couper(&g, 1, 0);
        EXPECT_TRUE(modules.empty()) << "60000 bytes stay in one procedure";
        // With the last argument at 1 the cut happens at the same length that was kept whole just
        // before.
        module_procedure_couper(&g, 1, 1);
        ASSERT_EQ(modules.size(), 1u);
        const std::string fl = str_fin_ligne();
        // The closed procedure ends by calling its successor, CREATE1, which the text left in g
        // then opens.
        const std::string fin = fl + "CREATE1" + fl + fl + "End Sub" + fl;
        EXPECT_EQ(modules[0].substr(60000), fin);
        // The 13 characters are those of "SUB CREATE1()", after one line end.
        EXPECT_EQ(g.texte.substr(0, fl.size() + 13), fl + "SUB CREATE1()");
        EXPECT_NE(g.texte.find("O0" + fl + "O1"), std::string::npos);
        // The nine opening lines run from O0 to O8, and an empty line follows the last.
        EXPECT_EQ(g.texte.substr(g.texte.size() - 2 - 2 * fl.size()), "O8" + fl + fl);
        module_procedure_couper(&g, 0, 0);
        ASSERT_EQ(modules.size(), 2u);
        EXPECT_TRUE(g.texte.empty()) << "the final hand-over begins nothing";
        EXPECT_EQ(g.procedures, 2u);
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(ModuleOutils, SchemaProgramsReadThroughTheNamingAttribute)
{
    qor_run r = qor_lancer({}, [] {
        essai::modele m = petit_modele();
        // Beta is created before alpha, so the list expected below cannot come from creation
        // order.
        ii b = m.table("beta", "B_T"), a = m.table("alpha", "A_T");
        ii id = m.colonne(a, "id", "LONG", -1, false);
        m.colonne(b, "ref", "LONG");
        ii k = m.cle(a, "AK_A", 1, 1, {id});
        (void)k;
        // Both sets of programs are prepared before any entry of module_programmes is executed.
        programmes_schema_preparer();
        programmes_colonnes_preparer();
        std::vector<std::string> tables;
        ii s = m.schema, t{};
        {
            // The inner block ends the run before the next program starts; each bd_suivant that
            // succeeds leaves the current table in t.
            bd_run_garde run(bd_exec(m.b, module_programmes[MODULE_PROG_TABLES], &s, &t));
            while (bd_suivant(run.get())) tables.push_back(essai::lire(m.b, t, "table", "nom"));
        }
        EXPECT_EQ(tables, (std::vector<std::string>{"alpha", "beta"}));
        /* The column's coded name and its domain's, through the attribute given at run time. */
        const meta_attr_uniq* code = table_nom_attribut(1);
        bd_valeur nom{}, type{}, domaine{}, lg{}, dec{}, nul{}, notice{};
        ii dom{};
        // Addresses in the order the program takes them: the column and the naming attribute go
        // in, the rest receive results. The cast is there because the array holds plain void
        // pointers.
        void* args[] = {&id, const_cast<meta_attr_uniq*>(code), &nom, &type, &domaine, &lg, &dec, &nul, &dom, &notice};
        ASSERT_EQ(bd_exec_indirect_et_lire(m.b, module_programmes[MODULE_PROG_COLONNE_NOTICE], args), 1u);
        EXPECT_FALSE(nom.flags & BD_VAL_NUL);
        EXPECT_FALSE(ii_est_nul(&dom));
        /* The table's alternate keys (category 1). */
        ii comb{};
        EXPECT_EQ(bd_exec_et_lire(m.b, module_programmes[MODULE_PROG_CLES], &a, &comb), 1u);
        // The prepared programs are released inside the run, ahead of the check that no block
        // remains.
        for (uint32_t i = 0; i < MODULE_NB_PROGRAMMES; ++i) programme_liberer(i);
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

}  // namespace
