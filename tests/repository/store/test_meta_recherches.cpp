/* Lookups and tool filters on the program's own meta-model: concepts,
** attributes and types by name and number, keys, directions, specialisation,
** the paths that name an occurrence, and whole tables seen through a filter. */
#include "repository/api/bd.h"
#include "repository/store/meta_module.h"

#include "platform/base/edc.h"
#include "platform/base/erreur.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// These tests query one meta-model, loaded once for the whole suite after the context is
// initialised and the filter set, and released when the suite ends. They only look records up, so
// they can share it and run in any order. Lookups hand back the model's own records, which is why
// results are compared by address, often by reaching one record along two routes. A name or number
// that is not found gives null, while an argument out of range raises an error whose code
// code_leve returns.
contexte_module* ctx() { static contexte_module* c = edc_init(0, nullptr); return c; }

// Returns the code of the error f raises, or 0 when it raises none, so a comparison with an error
// code also fails if the call went through.
int32_t code_leve(auto f)
{
    try {
        f();
    } catch (const erreur_qor& e) {
        return e.code;
    }
    return 0;
}

struct Recherches : ::testing::Test {
    static void SetUpTestSuite()
    {
        bd_init(ctx(), nullptr);
        bd_tool_filter_set(ctx(), 3);
        meta_load(ctx(), META_ID_IMAGE, meta_callbacks, nullptr);
    }
    static void TearDownTestSuite() { bd_exit(ctx()); }

    // Filter 3 joins the bits 0x1 and 0x2; a concept marked only 0x4 is not found through these
    // two helpers.
    static meta_comp* comp(const char* nom) { return bd_pmcomp_from_nom_tf(ctx(), nom, 3); }
    static meta_attr* attr(const char* c, const char* a) { return bd_pmattr_from_nom_tf(ctx(), comp(c), a, 3); }
};

TEST_F(Recherches, TypesByNameAndByTheirTypeNumber)
{
    meta_type* chaine = bd_pmtype_from_numero(ctx(), 9511);
    ASSERT_NE(chaine, nullptr);
    EXPECT_STREQ(chaine->nom, "CHAINE");
    EXPECT_EQ(bd_pmtype_from_nom(ctx(), "CHAINE"), chaine);
    EXPECT_EQ(bd_pmtype_from_numero(ctx(), 8), nullptr) << "8 is its define, not its number";
    // Names are compared with their letter case.
    EXPECT_EQ(bd_pmtype_from_nom(ctx(), "chaine"), nullptr);
}

TEST_F(Recherches, ConceptsByNameAndNumberPassTheFilter)
{
    meta_comp* table = comp("table");
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->numero, 22500u);
    EXPECT_EQ(bd_pmcomp_from_numero_tf(ctx(), 22500, 3), table);
    // The number exists, but the concept carries no 0x4 bit, so the answer is the same null as for
    // an unknown number.
    EXPECT_EQ(bd_pmcomp_from_numero_tf(ctx(), 22500, 0x4), nullptr);
    // The whole name must match: one letter short or one letter more finds nothing.
    EXPECT_EQ(bd_pmcomp_from_nom_tf(ctx(), "tabl", 3), nullptr);
    EXPECT_EQ(bd_pmcomp_from_nom_tf(ctx(), "tables", 3), nullptr);

    /* Two concepts of one name for different tools: each filter finds its own. */
    meta_comp* zoq = bd_pmcomp_from_nom_tf(ctx(), "diagramme", 0x2);
    meta_comp* flq = bd_pmcomp_from_nom_tf(ctx(), "diagramme", 0x4);
    ASSERT_TRUE(zoq && flq);
    EXPECT_NE(zoq, flq);
    EXPECT_TRUE(zoq->tool_filter & 0x2);
    EXPECT_TRUE(flq->tool_filter & 0x4);
}

TEST_F(Recherches, AttributesByNameNumberAndUniversalAttribute)
{
    meta_attr* nom = attr("table", "nom");
    ASSERT_NE(nom, nullptr);
    EXPECT_EQ(nom->pmcomp, comp("table"));
    // In this lookup a filter of 0 holds nothing back. Counting a whole table treats 0 the other
    // way, as WholeTablesThroughAToolFilter shows.
    EXPECT_EQ(bd_pmattr_from_nom_tf(ctx(), "table", "nom", 0), nom);
    EXPECT_EQ(bd_pmattr_from_nom_tf(ctx(), "pas_un_concept", "nom", 0), nullptr);
    EXPECT_EQ(bd_pmattr_from_nom_tf(ctx(), comp("table"), "nom", 0x4), nullptr) << "a filter it does not pass";

    EXPECT_EQ(bd_pmattr_from_numero_tf(ctx(), comp("table"), nom->numero, 0), nom);
    EXPECT_EQ(bd_pmattr_from_numero_tf(ctx(), uint32_t(22500), nom->numero, 3), nom);
    // The cast chooses the form that takes a concept number; a bare 0 could also be read as a null
    // concept pointer. Neither 0 nor an unknown number is an error: the search widens from one
    // concept to the whole table.
    EXPECT_EQ(bd_pmattr_from_numero_tf(ctx(), uint32_t(0), nom->numero, 3), nom) << "the whole table";
    EXPECT_EQ(bd_pmattr_from_numero_tf(ctx(), uint32_t(99999999), nom->numero, 3), nom) << "unknown concept: the whole table";

    // The universal attribute stands for a name whatever the concept. Joined with a concept, it
    // must lead to the same record as the direct search by name.
    meta_attr_uniq* u = bd_find_pmattr_uniq_tf(ctx(), "nom", 3);
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(bd_find_pmattr_tf(ctx(), comp("table"), u, 3), nom);
    EXPECT_EQ(bd_find_pmattr_uniq_tf(ctx(), "pas_un_nom", 3), nullptr);
}

TEST_F(Recherches, CalculatedAttributes)
{
    for (meta_comp& c : meta_records<meta_comp>(meta_courant(ctx()))) {
        for (meta_attr_calc* a : c.ppmattr_calc) {
            EXPECT_EQ(bd_pmattr_calc_from_nom_tf(ctx(), &c, a->nom, 0), a);
            EXPECT_EQ(bd_pmattr_calc_from_numero(ctx(), &c, a->numero), a);
            // With no concept given, the number alone must find the attribute, so these numbers
            // have to be unique across concepts. The search by name above is always made within
            // one concept.
            EXPECT_EQ(bd_pmattr_calc_from_numero(ctx(), nullptr, a->numero), a);
        }
    }
}

TEST_F(Recherches, NamesEndingInABlankAreFoundWithOrWithoutIt)
{
    struct cas {
        const char* nom_concept;
        const char* nom;
        // Rows cover both cases: a stored name ending in a blank, asked for without it, and a
        // stored name without one, asked for with it. A name cut short by a letter must still find
        // nothing.
        const char* trouve;   /* the name as the meta-model has it; null: none */
    } cas_[] = {
        {"comb_coln", "le_colonne_red", "le_colonne_red "},
        {"comb_coln", "le_colonne_red ", "le_colonne_red "},
        {"comb_coln", "les_comb_coln_cv", "les_comb_coln_cv "},
        {"comb_coln", "les_comb_coln_cv ", "les_comb_coln_cv "},
        {"comb_coln", "le_comb_coln_cv", "le_comb_coln_cv"},
        {"comb_coln", "le_comb_coln_cv ", "le_comb_coln_cv"},
        {"comb_coln", "le_colonne_re", nullptr},
        {"table", "nom ", "nom"},
    };
    for (const cas& c : cas_) {
        meta_attr* a = attr(c.nom_concept, c.nom);
        meta_attr_uniq* u = bd_find_pmattr_uniq_tf(ctx(), c.nom, 3);
        // A row that expects nothing ends here, since the checks below read the attribute's name
        // and would follow a null pointer.
        if (!c.trouve) {
            EXPECT_EQ(a, nullptr) << c.nom;
            EXPECT_EQ(u, nullptr) << c.nom;
            continue;
        }
        ASSERT_NE(a, nullptr) << "'" << c.nom << "'";
        EXPECT_STREQ(a->nom, c.trouve);
        ASSERT_NE(u, nullptr) << "'" << c.nom << "'";
        // The way through the universal attribute must treat the blank as the direct search does
        // and end at the same record.
        EXPECT_EQ(bd_find_pmattr_tf(ctx(), comp(c.nom_concept), u, 3), a);
    }
    EXPECT_EQ(comp("table "), comp("table"));
}

TEST_F(Recherches, TheInheritedTextsOfAColumnAreFoundOnItsSuperViewExtensionToo)
{
    for (const char* nom : {"fsvw_alias", "fsvw_label", "fsvw_title"}) {
        meta_attr_calc* c = bd_pmattr_calc_from_nom_tf(ctx(), comp("colonne"), nom, 3);
        ASSERT_NE(c, nullptr) << nom;
        // The extension gives back the column's own record, not a second one with the same name.
        EXPECT_EQ(bd_pmattr_calc_from_nom_tf(ctx(), comp("svw_colext"), nom, 3), c) << nom;
    }
    EXPECT_EQ(bd_pmattr_calc_from_nom_tf(ctx(), comp("svw_colext"), "fmontre", 3), nullptr)
        << "only the extension's inherited texts";
    EXPECT_EQ(bd_pmattr_calc_from_nom_tf(ctx(), comp("svw_colext"), "fsvw_nothing", 3), nullptr);
    EXPECT_EQ(bd_pmattr_calc_from_nom_tf(ctx(), comp("table"), "fsvw_label", 3), nullptr) << "a table has no label";
}

TEST_F(Recherches, KeysAreFoundByExactlyTheirSortAttributes)
{
    meta_comp* table = comp("table");
    // Orders count from 1. An order past the last collection simply finds nothing, whereas order
    // 0, or type 2, breaks the call's precondition and raises an error.
    meta_coll* semantique = bd_find_pmcoll_type_ordre(ctx(), table, 1, 2);
    ASSERT_NE(semantique, nullptr);
    EXPECT_EQ(semantique->ordre, 2);
    EXPECT_EQ(bd_find_pmcoll_type_ordre(ctx(), table, 1, table->ppmcoll.nb() + 1), nullptr);
    EXPECT_EQ(code_leve([&] { bd_find_pmcoll_type_ordre(ctx(), table, 2, 1); }), ERR_PRECONDITION);
    EXPECT_EQ(code_leve([&] { bd_find_pmcoll_type_ordre(ctx(), table, 1, 0); }), ERR_PRECONDITION);

    /* Tables sort under their owner by name: found through the owner's list. */
    meta_attr* les_table = attr("repres_velq", "les_table");
    meta_attr* nom = attr("table", "nom");
    ASSERT_TRUE(les_table && nom);
    // The sort attributes follow as pairs of attribute and order, ended by null. Direction,
    // attributes and order must all agree: the same attribute with no direction, or with order 2,
    // finds no collection.
    EXPECT_EQ(bd_find_pmcoll(ctx(), les_table, nom, 1, nullptr), semantique);
    EXPECT_EQ(bd_find_pmcoll(ctx(), nullptr, nom, 1, nullptr), nullptr) << "another direction";
    EXPECT_EQ(bd_find_pmcoll(ctx(), les_table, nom, 2, nullptr), nullptr) << "another order";

    /* A prefix of a key is not that key. */
    meta_comp* rg = comp("rep_graphique");
    meta_coll* c2 = bd_find_pmcoll_type_ordre(ctx(), rg, 1, 2);
    meta_attr* numero = attr("rep_graphique", "numero");
    meta_attr* le_diagramme = attr("rep_graphique", "le_diagramme");
    ASSERT_TRUE(c2 && numero && le_diagramme);
    // One array serves two calls that differ only in the count. With 1 the key is numero alone and
    // gives the second collection; with 2 it is numero then cle, which no collection of that
    // direction has.
    bd_cle_coll cle[] = {{numero, 1}, {attr("rep_graphique", "cle"), 1}};
    EXPECT_EQ(bd_find_pmcoll_v(ctx(), attr("diagramme", "les_rep_graphique"), cle, 1), c2);
    EXPECT_EQ(bd_find_pmcoll_v(ctx(), attr("diagramme", "les_rep_graphique"), cle, 2), nullptr);

    EXPECT_EQ(bd_is_pmattr_semantique(ctx(), nom), 1);
    EXPECT_EQ(bd_is_pmattr_semantique(ctx(), attr("table", "cle")), 0);
}

TEST_F(Recherches, SpecialisationFollowsTheFirstMemberOfTheSemanticKey)
{
    meta_comp* rg_table = comp("rg_table");
    meta_comp* rep = comp("rep_graphique");
    meta_comp* table = comp("table");
    // The relation runs one way, from the specialised concept up to the generic one, and a concept
    // is under itself. Being in the same hierarchy, tested next, does not depend on which of the
    // two is the more general.
    EXPECT_EQ(bd_pmcomp_is_under_pmc2(ctx(), rg_table, rep), 1);
    EXPECT_EQ(bd_pmcomp_is_under_pmc2(ctx(), rep, rg_table), 0);
    EXPECT_EQ(bd_pmcomp_is_under_pmc2(ctx(), table, table), 1);
    EXPECT_EQ(bdut_is_pmcomp_in_same_hier(ctx(), rep, rg_table), 1);
    EXPECT_EQ(bdut_is_pmcomp_in_same_hier(ctx(), table, rg_table), 0);
    // The call is told no size, so the array must have room for the whole chain. It is filled from
    // the concept asked about upwards, rg_table then rep_graphique, and the answer is the number
    // of entries written.
    meta_comp* hier[5];
    ASSERT_EQ(bd_get_spec_hier(ctx(), rg_table, hier), 2u);
    EXPECT_EQ(hier[0], rg_table);
    EXPECT_EQ(hier[1], rep);

    /* The role's directions: from each possible target to the role's concept. */
    meta_attr* role = attr("rg_table", "le_rep_graphique");
    ASSERT_NE(role, nullptr);
    meta_dir* d = role->pmdir;
    ASSERT_TRUE(d && d->pmcoll_dir);
    EXPECT_EQ(d->pmcomp_dest, rep);
}

TEST_F(Recherches, PathsThatNameAnOccurrenceEndAtAConceptWithoutKeyLink)
{
    // The entries are untyped because a path mixes two kinds of record: link attributes for the
    // steps, then the concept where it ends. Each call to bd_enum_path_suivant writes the next
    // path here and returns its length, 0 meaning there are no more.
    const void* sortie[BD_CHEMIN_MAX];
    bd_enum_chemin e;
    bd_enum_path_begin(ctx(), &e, comp("projet"), sortie);
    // A project needs no owner to be named, so its only path has no link and holds just the
    // concept.
    ASSERT_EQ(bd_enum_path_suivant(&e), 1u) << "a project is named by its own name";
    EXPECT_EQ(sortie[0], comp("projet"));
    EXPECT_EQ(bd_enum_path_suivant(&e), 0u);

    bd_enum_path_begin(ctx(), &e, comp("table"), sortie);
    uint32_t n = bd_enum_path_suivant(&e);
    ASSERT_GE(n, 2u);
    EXPECT_EQ(sortie[0], attr("table", "le_repres_velq"));
    EXPECT_EQ(sortie[n - 1], comp("projet")) << "owners up to the project";
    // The loop stops one short of the end because the last entry is a concept, which must not be
    // read as an attribute. Every step before it is a link that has a key.
    for (uint32_t i = 0; i + 1 < n; ++i) EXPECT_NE(static_cast<const meta_attr*>(sortie[i])->pm_cle, nullptr);
    // Runs through the remaining paths, so that the next call is made after the end has already
    // been reported.
    while (bd_enum_path_suivant(&e)) {
    }
    EXPECT_EQ(bd_enum_path_suivant(&e), 0u) << "stays at the end";
}

TEST_F(Recherches, WholeTablesThroughAToolFilter)
{
    const bd_meta_classe* attrs = bd_meta_classe_de(ctx(), MC_attr);
    const bd_meta_classe* comps = bd_meta_classe_de(ctx(), MC_comp);
    meta_modele* mm = meta_courant(ctx());
    EXPECT_EQ(nb_meta_filtre(ctx(), 0, attrs), 0u);
    EXPECT_EQ(nb_meta_filtre(ctx(), BD_FILTRE_TOUS, attrs), mm->desc[MC_attr].nb_records);

    uint32_t n = nb_meta_filtre(ctx(), 0x2, comps);
    // The index is the rank among the records that pass the filter, not the place in the table,
    // and the two calls must undo each other. Ranks run from 0 to n - 1, so n is the first that
    // raises an error.
    for (uint32_t i = 0; i < n; ++i) ASSERT_EQ(ind_meta_filtre(ctx(), 0x2, comps, ptr_meta_filtre(ctx(), 0x2, comps, i)), i);
    EXPECT_EQ(code_leve([&] { ptr_meta_filtre(ctx(), 0x2, comps, n); }), ERR_PRECONDITION);

    std::vector<void*> types(64, nullptr);
    // Type records carry no tool filter, so even 0x4, which leaves out many concepts, lets all 31
    // through. The array must be large enough for them, as the call is given no size.
    EXPECT_EQ(bd_meta_map(ctx(), MC_type, 0x4, types.data()), 31u) << "types pass every filter";
    std::vector<void*> c(200, nullptr);
    EXPECT_EQ(bd_meta_map(ctx(), MC_comp, 0x2, c.data()), n);

    /* Lists: a concept's attributes are filtered by tool, a collection's members are not. */
    meta_comp* table = bd_pmcomp_from_nom_tf(ctx(), "table", 3);
    const bd_meta_champ* ppmattr = bd_meta_champ_de(ctx(), MC_comp, "ppmattr");
    // None of the table's attributes pass 0x4, so the filtered count is 0 although the list itself
    // is not empty.
    EXPECT_EQ(nb_voisins_filtre(ctx(), 0x4, table, ppmattr), 0u);
    EXPECT_EQ(nb_voisins_filtre(ctx(), BD_FILTRE_TOUS, table, ppmattr), table->ppmattr.nb());
    meta_coll* coll = table->ppmcoll[0];
    EXPECT_EQ(nb_voisins_filtre(ctx(), 0x4, coll, bd_meta_champ_de(ctx(), MC_coll, "ppmattr_coll")),
              coll->ppmattr_coll.nb());
}

TEST_F(Recherches, TheSchemaDescribesEveryFieldInMemory)
{
    bd_contexte* bd = bd_contexte_de(ctx());
    EXPECT_STREQ(bd->meta_classes[MC_vp]->nom, "vp");
    EXPECT_STREQ(bd->types_champ[10]->nom, "VOISIN_N");
    const bd_meta_champ* f = bd_meta_champ_de(ctx(), MC_comp, "numero");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->classe, bd->meta_classes[MC_comp]);
    meta_comp* table = bd_pmcomp_from_nom_tf(ctx(), "table", 3);
    uint32_t numero;
    // Reads the number through the described offset and compares it with the member itself, which
    // shows that the description matches the real layout. Copying the bytes avoids reading them
    // through a converted pointer.
    std::memcpy(&numero, reinterpret_cast<const char*>(table) + f->offset, 4);
    EXPECT_EQ(numero, table->numero);
    EXPECT_EQ(bd->meta_classes[MC_attr]->offset_tool_filter, offsetof(meta_attr, tool_filter));
    // An offset of 0 means the class has no filter field, which is why its records pass every
    // filter.
    EXPECT_EQ(bd->meta_classes[MC_type]->offset_tool_filter, 0);
}

} // namespace
