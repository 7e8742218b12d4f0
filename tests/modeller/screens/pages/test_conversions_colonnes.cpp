/*
** The display texts the lists show for categories, kinds and flags: each
** list column of such an attribute names its conversion, a flag so shown is
** text rather than a check box, and the column reads as the conversion
** writes.  A domain's length and decimals take whole-text checks.
*/
#include "../ecran_test.h"

#include "modeller/screens/ecran_int.h"
#include "modeller/shell/textes_meta.h"

#include "repository/store/meta_image.h"

#include <cstring>

namespace {

using et::attr;
using et::comp;

using conversion = void (*)(char*, const ii*, const void*, const bd_valeur*);

/* The list columns of the meta-model that show `c`'s attribute `a` directly. */
std::vector<const meta_element*> colonnes_de(const char* c, const char* a)
{
    // Searches the element records of the whole meta-model rather than one screen, so a list
    // column added on another screen is covered too. An element that reaches the attribute through
    // a path of links has a non-empty ppmch_int_tab and is left out.
    std::vector<const meta_element*> v;
    // Taken by reference because the addresses are kept in the result. A copy would leave pointers
    // to a dead loop variable.
    for (const meta_element& e : meta_records<meta_element>(meta_courant(et::ctx())))
        if (e.type == 4 && e.pmattr == attr(c, a) && !e.ppmch_int_tab.nb()) v.push_back(&e);
    return v;
}

bd_valeur nombre(const meta_attr* a, uint32_t n)
{
    // Built in memory and never stored. The copy is limited to the smaller of four bytes and the
    // type's width, so a narrow type is not overrun, and the bytes of a wider one stay zero from
    // the initialisation.
    bd_valeur v{};
    v.type = a->pmtype;
    std::memcpy(bd_val(&v), &n, std::min<size_t>(sizeof n, v.type->longueur));
    return v;
}

}  // namespace

TEST(ConversionsColonnes, EveryColumnOfTheseAttributesWritesTheTextOfItsConversion)
{
    qor_run r = qor_lancer({}, [] {
        et::modele m = et::nouveau();
        // type_role and no_composante hold the number of a concept, so these values are read from
        // the meta-model instead of being written as constants.
        const uint32_t table = comp("table")->numero, autre_repres = comp("autre_repres")->numero;
        struct cas {
            const char *concept_, *attribut, *procedure;
            uint32_t valeur;
            // Each row gives an attribute, the conversion its list columns must name, a value and
            // the text expected for it. An attribute comes back when several values matter:
            // tri_ascendant reads A-Z for 1 and Z-A for 0. est_velquor has one conversion per
            // concept, and the one for categ_corresp ends its text with a space.
            std::string texte;
        } const table_cas[] = {
            {"colonne", "categorie", "colonne_cat_to_str(zoq)", 1, "FK"},
            {"colonne", "categorie", "colonne_cat_to_str(zoq)", 3, "@"},
            {"combinaison", "categorie", "categorie_to_str(zoq)", 1, "foreign"},
            {"comb_coln", "tri_ascendant", "tri_ascendant_to_str(zoq)", 1, "A-Z"},
            {"comb_coln", "tri_ascendant", "tri_ascendant_to_str(zoq)", 0, "Z-A"},
            {"direction", "est_enfant", "est_enfant_to_str(zoq)", 1, "True"},
            {"categ_action", "categorie", "categ_action_to_str(zoq)", 2, "Insert"},
            {"categ_comp", "est_velquor", "cat_comp_to_str_l", 1, "VQ"},
            {"categ_corresp", "est_velquor", "cat_comp_to_str_p", 1, "VQ "},
            {"categ_comp", "struct_itc", "categ_struc_to_str", 1, "Component Characteristics"},
            {"represent", "type_role", "cat_rep_to_str", table, "VQ"},
            {"represent", "type_role", "cat_rep_to_str", autre_repres, ""},
            {"sous_struct", "categorie", "n_cat_to_str_itc", 2, "Data Structure"},
            {"sous_struct", "categorie", "n_cat_to_str_itc", 1, "Common Item"},
            {"caracter_cplt", "no_composante", "cc_no_comp_to_str", table, meta_nom(1, comp("table"))},
            {"sgbd", "id", "id_sgbd_to_str", 1000, "User Defined"},
        };
        for (const cas& c : table_cas) {
            SCOPED_TRACE(std::string(c.concept_) + "." + c.attribut + " = " + std::to_string(c.valeur));
            std::vector<const meta_element*> colonnes = colonnes_de(c.concept_, c.attribut);
            // Without this check an attribute shown by no list would give an empty loop and the
            // row would pass untested.
            ASSERT_FALSE(colonnes.empty()) << "some list shows it";
            for (const meta_element* e : colonnes) {
                ASSERT_NE(e->pmtostr, nullptr);
                EXPECT_STREQ(e->pmtostr->nom, c.procedure);
                // Asked only of attributes whose type has define 5. Their columns need the flag to
                // show the conversion's words in place of a check box.
                if (attr(c.concept_, c.attribut)->pmtype->define == 5) EXPECT_TRUE(e->flags & EF_BOOL_TEXTE) << "text, not a box";
                // The procedure is stored under a general pointer type and must be cast back to
                // its real signature before the call.
                auto f = reinterpret_cast<conversion>(e->pmtostr->proc);
                ASSERT_NE(f, nullptr);
                // Starts as a question mark so that a conversion writing nothing is caught, even
                // in the row where the expected text is empty.
                char texte[256] = "?";
                bd_valeur v = nombre(attr(c.concept_, c.attribut), c.valeur);
                // No occurrence is passed: the text has to come from the element and the value
                // alone.
                f(texte, nullptr, e, &v);
                EXPECT_EQ(texte, c.texte);
                bd_valeur nul{};
                nul.type = v.type;
                // The bytes are zero as well, so only the flag tells null from 0. For
                // tri_ascendant, 0 reads Z-A and null must read as nothing. The buffer still holds
                // the previous text, so the conversion has to clear it.
                nul.flags = BD_VAL_NUL;
                f(texte, nullptr, e, &nul);
                EXPECT_STREQ(texte, "") << "a null value writes nothing";
            }
        }
        /* A hierarchical name's text is its type's own: only the binding is checked here. */
        std::vector<const meta_element*> noms = colonnes_de("noeud_struct", "nom_hierar");
        ASSERT_FALSE(noms.empty());
        // A column without a conversion is compared as an empty name, so it fails the check
        // instead of reading through a null pointer.
        for (const meta_element* e : noms) EXPECT_STREQ(e->pmtostr ? e->pmtostr->nom : "", "n_sous_struct_to_str");
        (void)m;
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

/* In a list: the table's combinations read primary and alternate in their key column. */
TEST(ConversionsColonnes, TheTablesCombinationsShowTheirKeyKind)
{
    qor_run r = qor_lancer({}, [] {
        et::modele m = et::nouveau();
        ii t = et::table(m, "ORDERS");
        // et::poser opens no transaction of its own, so the creation, the links and the values of
        // both combinations are all written inside this one.
        et::transaction([&] {
            for (auto [nom, no_cle] : {std::pair{"PK_ORDERS", 0u}, {"AK_ORDERS", 2u}}) {
                ii c{};
                bdut_add(et::base(), &c, comp("combinaison"));
                et::lier(c, attr("combinaison", "le_repres_velq"), m.schema);
                et::lier(c, attr("combinaison", "le_table"), t);
                et::ecrire_texte(c, attr("combinaison", "nom"), nom);
                // Both combinations have category 0, so the key number alone separates them: 0
                // reads primary and 2 reads alternate.
                et::poser(c, "combinaison", "categorie", 0);
                et::poser(c, "combinaison", "no_cle", no_cle);
            }
        });
        const meta_page* page = page_trouver(ecran_ecran_defaut(comp("table")), 11013);
        ASSERT_NE(page, nullptr);
        hmem h = et::ouvrir(t, "table", page);
        ASSERT_NE(h, 0u);
        fenetre f = ecran_page_fenetre(h, page);
        // Rows are filed by name, so the test does not depend on their order. A missing row reads
        // as an empty text below and fails the comparison.
        std::map<std::string, std::string> genre;
        for (int32_t k = 0; k < liste_get_nb(f, 10); ++k) {
            char nom[256] = "", texte[256] = "";
            liste_get_texte(f, 10, k, 0, nom, sizeof nom);
            liste_get_texte(f, 10, k, 1, texte, sizeof texte);
            genre[nom] = texte;
        }
        EXPECT_EQ(genre["PK_ORDERS"], "primary");
        EXPECT_EQ(genre["AK_ORDERS"], "alternate");
        ecran_liberer(h);
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

/* A domain's length and decimals refuse a number too large for them, whole, when it is typed. */
TEST(ConversionsColonnes, ADomainsLengthAndDecimalsCheckTheWholeText)
{
    qor_run r = qor_lancer({}, [] {
        et::modele m = et::nouveau();
        ii d{};
        et::transaction([&] {
            bdut_add(et::base(), &d, comp("domaine"));
            et::lier(d, attr("domaine", "le_projet"), m.projet);
            et::ecrire_texte(d, attr("domaine", "nom"), "AMOUNT");
        });
        const meta_ecran* e = ecran_ecran_defaut(comp("domaine"));
        // Each pair stands on either side of a limit: 4294967295 is the largest 32-bit number and
        // 65535 the largest 16-bit one. The next number up would become 0 if it were simply cut to
        // that width, which is why the whole text has to be checked.
        struct cas {
            const char *attribut, *procedure, *trop_grand, *bon;
        } const table_cas[] = {{"longueur", "dez_valid_udint", "4294967296", "4294967295"},
                               {"nb_decimale", "dez_valide_uint", "65536", "65535"}};
        hmem h = 0;
        for (const cas& c : table_cas) {
            SCOPED_TRACE(c.attribut);
            // Type 6 restricts the search to the element that et::item_de treats as a meta_boite,
            // in case the attribute is also shown in another form.
            const meta_element* el = et::element(et::primaire(e), attr("domaine", c.attribut), 6);
            ASSERT_NE(el, nullptr);
            ASSERT_NE(el->pmvalid_str, nullptr);
            EXPECT_STREQ(el->pmvalid_str->nom, c.procedure);
            const meta_page* page = nullptr;
            const meta_item* i = et::item_de(el, &page);
            ASSERT_NE(i, nullptr);
            // One screen serves both fields. It is opened on the page of the first.
            if (!h) h = et::ouvrir(d, "domaine", page);
            ASSERT_NE(h, 0u);
            fenetre f = ecran_page_fenetre(h, page);
            // The second field may sit on a page that has no window yet. Opening the same
            // occurrence again must answer the same screen, hence the check that x equals h, after
            // which the page's window can be asked for.
            if (!f) {
                hmem x = et::ouvrir(d, "domaine", page);
                ASSERT_EQ(x, h);
                f = ecran_page_fenetre(h, page);
            }
            ASSERT_NE(f, 0u);
            const int32_t id = int32_t(i->no_item);
            // The accepted value goes in first, so that the refusal has a known text to fall back
            // to.
            simul_saisir(f, id, c.bon);
            EXPECT_EQ(dlg_libelle(f, id), c.bon);
            simul_saisir(f, id, c.trop_grand);
            EXPECT_EQ(dlg_libelle(f, id), c.bon) << "refused: the text before it stays";
        }
        if (h) ecran_liberer(h);
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}
