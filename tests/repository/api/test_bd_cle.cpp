/* Collection keys: the values that name an occurrence in messages, through
** the links of its key, as the user knew them before the transaction. */
#include "occ_test.h"

#include "platform/base/val_types.h"

#include <cstdio>

namespace {

// Tests key building on a chain of three occurrences: table t links to schema s, which links to
// project p, named T, S and P. A key of the table must follow two links to collect its values, and
// the tests read it as slots, as text, in comparisons and in error listings.
struct Cles : OccTest {
    void SetUp() override
    {
        OccTest::SetUp();
        p = nouveau("projet");
        s = nouveau("repres_velq");
        t = nouveau("table");
        ecrire_nocase(p, "projet", "nom", "P");
        ecrire_texte(s, "repres_velq", "nom", "S");
        ecrire_texte(t, "table", "nom", "T");
        lier(s, "repres_velq", "le_projet", p);
        lier(t, "table", "le_repres_velq", s);
    }
    // The text is first turned into an identifier handle, and the handle's four bytes are then
    // stored as the value, where ecrire_texte is given the text itself.
    void ecrire_nocase(const ii& o, const char* c, const char* a, const char* texte)
    {
        bd_valeur v{};
        hmem h = 0;
        str_to_ident(ctx(), &h, texte);
        std::memcpy(bd_val(&v), &h, 4);
        bdut_modifier(base, &o, attr(c, a), &v);
    }
    std::string cle(const ii& o, const meta_coll* coll = nullptr)
    {
        char buf[STR_TAILLE_VALEUR];
        bdut_pmcoll_to_str(base, &o, coll, buf, sizeof buf);
        return buf;
    }
    ii p, s, t;
};

TEST_F(Cles, AKeyFollowsItsLinksAndLeavesOutTheOuterLevel)
{
    meta_coll* semantique = bd_find_pmcoll_type_ordre(ctx(), comp("table"), 1, 2);
    // The result is a handle to a block the caller must give back with bdut_coll_liberer. info
    // points into that block, so it is not used after that call.
    hmem h = bdut_coll_allouer(base, &t, semantique);
    const auto* info = static_cast<const bd_cle_info*>(mm_ptr(ctx(), h));
    ASSERT_EQ(info->nb, 3u) << "the project's name, the schema's, the table's";
    // Depth counts from the occurrence itself: table 1, schema 2, project 3. The slots run from
    // the outermost level inwards, and the text further down leaves the outermost out, so three
    // slots print as "S T".
    EXPECT_EQ(info->slots[0].profondeur, 3u);
    EXPECT_EQ(info->slots[0].occurrence.objet, p.objet);
    EXPECT_EQ(info->slots[1].profondeur, 2u);
    EXPECT_EQ(info->slots[2].profondeur, 1u);
    EXPECT_EQ(info->slots[2].attribut, attr("table", "nom"));
    EXPECT_EQ(mm_get_size(ctx(), h), offsetof(bd_cle_info, slots) + 3 * sizeof(bd_cle_slot)) << "shrunk to its slots";
    char buf[STR_TAILLE_VALEUR];
    bdut_coll_info_to_str(ctx(), h, buf, sizeof buf);
    EXPECT_STREQ(buf, "S T");
    // A size of 2 leaves room for one character and the terminator.
    bdut_coll_info_to_str(ctx(), h, buf, 2);
    EXPECT_STREQ(buf, "S") << "cut to the output";
    bdut_coll_liberer(ctx(), h);

    EXPECT_EQ(cle(t), "S T") << "the semantic key when none is given";
    EXPECT_EQ(cle(s), "S") << "a schema: its project's level left out";
}

TEST_F(Cles, AnOccurrenceIsNamedAsTheUserKnewIt)
{
    // Ends the transaction SetUp worked in, so that S and T are names from before the next change.
    // Otherwise t would count as made in the transaction and be named by its present value, as u
    // is below.
    terminer();
    ecrire_texte(t, "table", "nom", "RENOMMEE");
    EXPECT_EQ(cle(t), "S T") << "renamed in the transaction: its old name";
    ii u = nouveau("table");
    ecrire_texte(u, "table", "nom", "NOUVELLE");
    lier(u, "table", "le_repres_velq", s);
    EXPECT_EQ(cle(u), "S NOUVELLE") << "made in the transaction: its name now";
    bdut_detruire(base, &t);
    EXPECT_EQ(cle(t), "S T") << "destroyed in the transaction, still named";
}

TEST_F(Cles, AKeyKeepsTwentyValues)
{
    /* A collection of 25 plain key attributes. */
    meta_attr* nom = attr("table", "nom");
    std::vector<meta_attr_coll> membres(25, meta_attr_coll{nullptr, nom, nom->pmtype, 1});
    std::vector<void*> liste(26);
    // The number of elements sits in the place just before the first one, so the list has 26
    // places for 25 members and the collection is given the address of the second.
    liste[0] = reinterpret_cast<void*>(uintptr_t(25));
    for (int i = 0; i < 25; ++i) liste[size_t(i) + 1] = &membres[size_t(i)];
    meta_coll c{};
    c.pmcomp = comp("table");
    c.ppmattr_coll.elements = liste.data() + 1;
    hmem h = bdut_coll_allouer(base, &t, &c);
    EXPECT_EQ(static_cast<const bd_cle_info*>(mm_ptr(ctx(), h))->nb, 20u);
    bdut_coll_liberer(ctx(), h);
}

TEST_F(Cles, TwoOccurrencesCompareOnTheSortKeys)
{
    ii u = nouveau("table");
    ecrire_texte(u, "table", "nom", "A");
    // Both tables are under the same schema, so the first values are equal and T against A
    // decides: t sorts after u.
    lier(u, "table", "le_repres_velq", s);
    meta_coll* semantique = bd_find_pmcoll_type_ordre(ctx(), comp("table"), 1, 2);
    EXPECT_GT(bdut_pmcoll_compare(base, &t, &u, semantique), 0);
    EXPECT_LT(bdut_pmcoll_compare(base, &u, &t, semantique), 0);
    EXPECT_EQ(bdut_pmcoll_compare(base, &t, &t, semantique), 0);

    std::string trace;
    err_set_sortie([&](const char* l) { trace += l; });
    bdut_print_semantique(base, &t, "table <%s>\n");
    err_set_sortie(nullptr);
    EXPECT_EQ(trace, "table <S T>\n");
}

} // namespace

namespace {

TEST_F(Cles, TheErrorListingNamesEachEntry)
{
    meta_coll* semantique = bd_find_pmcoll_type_ordre(ctx(), comp("table"), 1, 2);
    EXPECT_EQ(bdut_err_duplicat(base, semantique), 0u);
    bd_log_add_err_warn(base, 0, 273, &t, comp("table"), attr("table", "nom"), nullptr, nullptr, 0, 0);
    bd_log_add_err_warn(base, 0, 279, &t, comp("table"), nullptr, semantique, &t, 0, 0);
    bd_log_add_err_warn(base, 0, 278, &t, comp("table"), nullptr, nullptr, nullptr, 0, 0);
    // The lambda captures nothing, so it converts to a plain procedure pointer, which the entry
    // carries as an integer in its last argument.
    bd_erreur_fmt propre = [](const bd_erreur* e, char* sortie, size_t taille, uintptr_t) {
        std::snprintf(sortie, taille, "code %d worded by its own procedure", int(e->code));
    };
    bd_log_add_err_warn(base, 0, 280, &t, comp("table"), attr("table", "nom"), nullptr, nullptr, 0,
                        reinterpret_cast<uintptr_t>(propre));
    // The answer depends on the collection asked about: the duplicate entry was logged for the
    // semantic key, so the other collection still gets 0.
    EXPECT_EQ(bdut_err_duplicat(base, semantique), 1u);
    EXPECT_EQ(bdut_err_duplicat(base, bd_find_pmcoll_type_ordre(ctx(), comp("table"), 1, 1)), 0u);

    std::string trace;
    err_set_sortie([&](const char* l) { trace += l; });
    bdut_print_errors(base);
    err_set_sortie(nullptr);
    std::vector<std::string> lignes;
    for (size_t p = 0, q; (q = trace.find('\n', p)) != std::string::npos; p = q + 1) lignes.push_back(trace.substr(p, q - p));
    ASSERT_EQ(lignes.size(), 4u) << trace;
    EXPECT_EQ(lignes[0], "    NULL pas permis pour table.nom (S T)");
    // The name appears three times because t was given both as the occurrence and as the one it
    // duplicates.
    EXPECT_EQ(lignes[1], "    Duplicat pour table.(nom (S T) vs (S T)) (S T)");
    EXPECT_EQ(lignes[2], "    ???????? pour table.* (S T)") << "an unknown code without its own text";
    EXPECT_EQ(lignes[3], "code 280 worded by its own procedure") << "nothing else of the entry is listed";
}

} // namespace
