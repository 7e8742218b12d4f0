/*
** The look-up tables (base types sorted by name, reserved words in list
** order), the progress step, and the column a column takes its definition
** from: through a copy-source key, or through key correspondences when the
** first corresponding column has no super column.
*/
#include "tests/addins/pbuilder/a2_essai.h"

namespace {

using pb_essai::lignes;

TEST(A2Sources, LookUpTablesAndProgressStep)
{
    qor_run r = qor_lancer({}, [] {
        pb_essai::modele m = pb_essai::modele_creer();
        a2_essai::session s(m);
        PB(types_base_charger)();
        auto types = lignes<type_base_ligne>(PB(types_base));
        ASSERT_EQ(types.size(), 24u);
        EXPECT_STREQ(types.front().nom, "binary");
        EXPECT_STREQ(types.back().nom, "varchar");
        auto decimal = std::find_if(types.begin(), types.end(), [](const auto& t) { return std::string(t.nom) == "decimal"; });
        ASSERT_NE(decimal, types.end());
        EXPECT_EQ(decimal->premier, 14u);
        EXPECT_EQ(decimal->second, 15);
        EXPECT_EQ(decimal->code, 120);
        PB(types_base_liberer)();
        EXPECT_EQ(*PB(types_base), hmem(0));

        PB(mots_reserves_charger)();
        auto mots = lignes<mot_reserve_ligne>(PB(mots_reserves));
        ASSERT_EQ(mots.size(), 165u);
        EXPECT_STREQ(mots.front().mot, "add");
        EXPECT_TRUE(std::any_of(mots.begin(), mots.end(), [](const auto& x) { return std::string(x.mot) == "updatekeyinplace"; }))
            << "the longest word, 16 characters";
        EXPECT_STREQ(mots.back().mot, "pivot");
        PB(mots_reserves_liberer)();

        const std::pair<uint32_t, int32_t> pas[] = {{0, 20}, {49, 20}, {50, 15}, {99, 15}, {100, 10}, {199, 10},
                                                    {200, 5}, {499, 5}, {500, 2}, {999, 2}, {1000, 1}};
        for (auto [nb, attendu] : pas) EXPECT_EQ(PB(progres_pas_calculer)(nb), attendu) << nb;
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

/* A membership of `colonne` in a new combination of `table` of `categorie`. */
ii membre(pb_essai::modele& m, const ii& table, const ii& colonne, uint32_t categorie, ii* combinaison = nullptr)
{
    static int n = 0;
    ++n;
    ii k = m.cle(table, ("K" + std::to_string(n)).c_str(), categorie, uint32_t(n), {colonne});
    if (combinaison) *combinaison = k;
    ii x{};
    m.transaction("member", [&] { bdut_join(m.b, &k, essai::attr("combinaison", "les_comb_coln"), &x); });
    return x;
}

void correspondre(pb_essai::modele& m, const ii& de, const ii& vers)
{
    m.transaction("cv", [&] { essai::lien(m.b, de, "comb_coln", "le_comb_coln_cv", vers); });
}

void super(pb_essai::modele& m, const ii& colonne, const ii& su)
{
    m.transaction("su", [&] { essai::lien(m.b, colonne, "colonne", "le_colonne_su", su); });
}

bool meme(const ii& a, const ii& b) { return !ii_est_nul(&a) && !ii_est_nul(&b) && a.objet == b.objet; }

TEST(A2Sources, TheColumnAColumnIsDefinedFrom)
{
    qor_run r = qor_lancer({}, [] {
        pb_essai::modele m = pb_essai::modele_creer();
        ii t = m.table("t");
        ii x = m.colonne(t, "x", "Number"), y = m.colonne(t, "y", "Number"), z = m.colonne(t, "z", "Number");
        ii s = m.colonne(t, "s", "Number"), c = m.colonne(t, "c", "Number"), n = m.colonne(t, "n", "Number");
        a2_essai::session session(m);
        auto reference = PB(colonne_source_reference);
        /* x corresponds to y, which has no super column; y corresponds to z, whose super column is s. */
        correspondre(m, membre(m, t, x, 1), membre(m, t, y, 0));
        correspondre(m, membre(m, t, y, 1), membre(m, t, z, 0));
        super(m, z, s);
        ii nul{};
        nul.flags = II_NUL;
        ii trouve = reference(nul);
        EXPECT_TRUE(ii_est_nul(&trouve));
        EXPECT_TRUE(meme(reference(x), s)) << "y has no super column: y's own correspondence";
        super(m, y, n);
        EXPECT_TRUE(meme(reference(x), n));
        EXPECT_TRUE(ii_est_nul(&(trouve = reference(s))));

        /* c is copied (category 7) from y: y is not derived by copy, so its super column is the answer. */
        ii k{};
        ii mc = membre(m, t, c, 7, &k);
        correspondre(m, mc, membre(m, t, y, 0));
        ii dir{};
        m.transaction("direction", [&] {
            dir = m.ajouter("direction", &m.schema);
            essai::lien(m.b, dir, "direction", "le_repres_velq", m.schema);
            essai::lien(m.b, dir, "direction", "le_table", t);
            essai::lien(m.b, dir, "direction", "le_table_etran", t);
            essai::lien(m.b, k, "combinaison", "le_direction", dir);
        });
        hmem directions = 0;
        vec_allouer(qor_ctx(), &directions, 0, sizeof(db_objet), 8, 4);
        int32_t indice = -5;
        auto copie = PB(colonne_source_copie);
        EXPECT_TRUE(meme(copie(c, directions, 0xFFFFFFFFu, &indice), n));
        EXPECT_EQ(indice, 0);
        EXPECT_EQ(vec_get_nb(qor_ctx(), directions), 1u);
        /* Copied from a column without a super column: none. */
        ii w = m.colonne(t, "w", "Number"), c2 = m.colonne(t, "c2", "Number");
        ii k2{};
        correspondre(m, membre(m, t, c2, 7, &k2), membre(m, t, w, 0));
        m.transaction("direction", [&] { essai::lien(m.b, k2, "combinaison", "le_direction", dir); });
        EXPECT_TRUE(ii_est_nul(&(trouve = copie(c2, directions, 0xFFFFFFFFu, &indice))));
        EXPECT_EQ(vec_get_nb(qor_ctx(), directions), 1u) << "a direction is listed once";
        /* A column copied from none. */
        EXPECT_TRUE(ii_est_nul(&(trouve = copie(x, directions, 0xFFFFFFFFu, &indice))));
        vec_liberer(qor_ctx(), directions);
        PB(programmes_generation_liberer)();
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

}  // namespace
