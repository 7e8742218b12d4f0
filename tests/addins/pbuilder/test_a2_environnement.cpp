/*
** Setup Environment on a small model: the schema's target system and
** settings, the diagram's setting, the four user-defined properties and
** the two action categories, each created once, after those already there.
*/
#include "tests/addins/pbuilder/a2_essai.h"

#include <cstddef>

namespace {

using namespace a2_essai;

// Code that reads one type through the layout of the other finds these members only while their
// offsets agree; a change to either structure that moves them stops the build here.
static_assert(offsetof(addin_appelant, diagramme) == offsetof(fen_repres, diagramme));
static_assert(offsetof(addin_appelant, repres_racine) == offsetof(fen_repres, repres_racine),
              "Setup Environment reads the working schema");

// The name alone does not identify a property: PB EDIT STYLE is expected once for domaine and once
// for colonne, so the component number is kept beside it.
struct propriete {
    std::string nom;
    uint32_t composant, sequence;
};

// Walks the project's les_caracter_cplt link and copies each row out, so the result outlives the
// enumeration. Both numbers are read as text, and std::stoul throws on text that holds no number,
// so a property without them would end the walk.
std::vector<propriete> proprietes(pb_essai::modele& m)
{
    std::vector<propriete> v;
    ii_enum e;
    ii x{};
    ii_enum_debut(m.b, &e, 0, &m.projet, essai::attr("projet", "les_caracter_cplt"), &x);
    while (ii_enum_suivant(&e))
        v.push_back({essai::lire(m.b, x, "caracter_cplt", "nom"),
                     uint32_t(std::stoul(essai::lire(m.b, x, "caracter_cplt", "no_composante"))),
                     uint32_t(std::stoul(essai::lire(m.b, x, "caracter_cplt", "sequence")))});
    ii_enum_fin(&e);
    return v;
}

// Keeps the order the enumeration gives, which the test relies on when it takes back() for the
// category added last.
std::vector<std::pair<std::string, std::string>> categories(pb_essai::modele& m)
{
    std::vector<std::pair<std::string, std::string>> v;
    ii_enum e;
    ii x{};
    ii_enum_debut(m.b, &e, 0, &m.schema, essai::attr("repres_velq", "les_categ_action"), &x);
    while (ii_enum_suivant(&e))
        v.emplace_back(essai::lire(m.b, x, "categ_action", "nom"), essai::lire(m.b, x, "categ_action", "sequence"));
    ii_enum_fin(&e);
    return v;
}

uint32_t numero(const char* composant) { return essai::comp(composant)->numero; }

void propriete_ajouter(pb_essai::modele& m, const char* nom, const char* composant, uint32_t sequence)
{
    // The link to the project is what makes the property show up in proprietes, which starts from
    // the project.
    m.transaction("property", [&] {
        ii c = m.ajouter("caracter_cplt", nullptr);
        essai::lien(m.b, c, "caracter_cplt", "le_projet", m.projet);
        essai::texte(m.b, c, "caracter_cplt", "nom", nom);
        essai::entier(m.b, c, "caracter_cplt", "no_composante", numero(composant));
        essai::entier(m.b, c, "caracter_cplt", "sequence", sequence);
    });
}

void categorie_ajouter(pb_essai::modele& m, const char* nom)
{
    m.transaction("category", [&] {
        // Unlike propriete_ajouter, this writes no sequence of its own.
        ii c = m.ajouter("categ_action", &m.schema);
        essai::lien(m.b, c, "categ_action", "le_repres_velq", m.schema);
        essai::texte(m.b, c, "categ_action", "nom", nom);
    });
}

TEST(A2Environnement, SetupPreparesTheModelOnce)
{
    qor_run r = qor_lancer({}, [] {
        pb_essai::modele m = pb_essai::modele_creer();
        // These rows fix the sequence expected for a new property of colonne: the highest there is
        // 35, so the next is 45. The 90 belongs to table and must not count. The other three
        // components have no property yet, so theirs start at 10.
        propriete_ajouter(m, "WIDTH", "colonne", 10);
        propriete_ajouter(m, "HEIGHT", "colonne", 35);
        propriete_ajouter(m, "OTHER", "table", 90);
        // Counted before the test adds its own, so the later totals hold whatever categories the
        // new model starts with.
        const size_t avant = categories(m).size();
        categorie_ajouter(m, "One");
        categorie_ajouter(m, "Two");
        categorie_ajouter(m, "Navigation");
        a2_essai::diagramme d(m);
        a2_essai::session s(m);
        PB(environnement_preparer)(d.appelant());
        EXPECT_EQ(essai::lire(m.b, m.schema, "repres_velq", "s_sgbd"), "28");
        EXPECT_EQ(essai::lire(m.b, m.schema, "repres_velq", "s_gen_appl"), "0");
        EXPECT_NE(essai::lire(m.b, d.d, "diagramme", "s_repl_colonne"), "0");
        auto p = proprietes(m);
        ASSERT_EQ(p.size(), 7u) << "three of the test's, four of Setup's";
        const propriete attendu[] = {{"PB APPL NAME", numero("projet"), 10},
                                     {"PB EDIT STYLE", numero("domaine"), 10},
                                     {"PB WINDOW DESC", numero("action"), 10},
                                     {"PB EDIT STYLE", numero("colonne"), 45}};
        for (const propriete& a : attendu) {
            auto x = std::find_if(p.begin(), p.end(), [&](const propriete& q) { return q.nom == a.nom && q.composant == a.composant; });
            // A fatal check, because the next line dereferences x; it leaves the lambda at once.
            ASSERT_NE(x, p.end()) << a.nom << " of " << a.composant;
            EXPECT_EQ(x->sequence, a.sequence) << a.nom;
        }
        auto c = categories(m);
        ASSERT_EQ(c.size(), avant + 4);
        EXPECT_EQ(c.back().first, "Computation");
        // With avant at 0 the list is One, Two, Navigation, Computation, and the fourth gets 10 +
        // 10 * 3 = 40.
        EXPECT_EQ(c.back().second, std::to_string(10 + 10 * (avant + 3))) << "Navigation was there already";

        /* A second run creates nothing. */
        PB(environnement_preparer)(d.appelant());
        EXPECT_EQ(proprietes(m).size(), 7u);
        EXPECT_EQ(categories(m).size(), avant + 4);
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(A2Environnement, FromTheDesktopNothingChanges)
{
    qor_run r = qor_lancer({}, [] {
        pb_essai::modele m = pb_essai::modele_creer();
        a2_essai::session s(m);
        // The counts are compared with themselves after the call, so the new model need not be
        // empty.
        const size_t p = proprietes(m).size(), c = categories(m).size();
        PB(environnement_preparer)(nullptr);
        EXPECT_EQ(proprietes(m).size(), p);
        EXPECT_EQ(categories(m).size(), c);
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

}  // namespace
