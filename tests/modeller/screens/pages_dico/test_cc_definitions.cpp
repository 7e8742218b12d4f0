/*
** The User Defined Fields page: the concepts that may carry user-defined
** fields in name order, a model's representation offered under the schema's
** and the model's names, and the chosen concept shown as the definition's.
*/
#include "pages_dico_test.h"

#include "modeller/screens/ecran_int.h"

#include "platform/base/str.h"
#include "repository/store/meta_image.h"

#include <algorithm>

using namespace pd;

// Builds a committed definition, opens its page and compares list 10 with a count taken straight
// from the metadata, then follows the selection through label 14. The body runs inside qor_lancer,
// whose result is checked last for exit status and leftover blocks.
TEST(DefinitionsCc, TheConceptsAreListedByNameAndTheChosenOneIsTheDefinitions)
{
    qor_run r = qor_lancer({}, [] {
        et::modele m = et::nouveau();
        // creer adds its occurrence in the caller's transaction, so one is opened here and ended
        // before the page is opened.
        bd_log_debut_nommer(et::base(), "definition");
        ii d = creer(m, "caracter_cplt");
        et::ecrire_texte(d, et::attr("caracter_cplt", "nom"), "OWNER");
        entier_poser(d, et::attr("caracter_cplt", "no_composante"), et::comp("table")->numero);
        bd_log_fin2(et::base(), 0);
        page_test p;
        ouvrir(p, d, "caracter_cplt", 4000);
        std::vector<std::string> noms = rangees(p.f, 10, 1);
        uint32_t attendus = 0;
        // Both bits of 0xC must be set: flags 0xE count, since 0xE & 0xC is 0xC, while 0x4 alone
        // does not.
        for (const meta_comp& c : meta_records<meta_comp>(meta_courant(et::ctx())))
            attendus += (c.tool_filter & bd_tool_filter(et::ctx())) && (c.flags & 0xC) == 0xC;
        EXPECT_EQ(noms.size(), attendus);
        // Comparing neighbours is enough to prove the order; equal names pass, as the result may
        // be 0.
        for (size_t i = 1; i < noms.size(); ++i)
            EXPECT_LE(str_compare(et::ctx(), noms[i - 1].c_str(), noms[i].c_str(), STR_SANS_CASSE, 0), 0) << noms[i];
        const std::string modele = meta_nom(1, et::comp("repres_velq")) + " or " + meta_nom(1, et::comp("represent"));
        EXPECT_EQ(std::count(noms.begin(), noms.end(), modele), 1) << "the model's representation is named after both";
        EXPECT_EQ(std::count(noms.begin(), noms.end(), meta_nom(1, et::comp("represent"))), 0);
        EXPECT_EQ(choisies(p.f, 10), (std::vector<int32_t>{0}));
        EXPECT_EQ(dlg_libelle(p.f, 14), noms[0]);
        // Rows count from 0, so this picks the third and needs at least three names.
        simul_liste_choisir(p.f, 10, 2);
        EXPECT_EQ(dlg_libelle(p.f, 14), noms[2]);
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}
