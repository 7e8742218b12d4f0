/*
** The project's User Defined Fields page: the dictionary's concepts only,
** the fields of the concept chosen, a field added for it and deleted; the
** project's generated page keeps listing every field.
*/
#include "pages_dico_test.h"

#include "modeller/screens/ecran_int.h"

#include "repository/store/meta_image.h"

#include <algorithm>
#include <cstring>
#include <set>

using namespace pd;

namespace {

/* The fields' names: the lists show the concept, then the name. */
std::vector<std::string> liste_noms(fenetre f, int32_t item)
{
    std::vector<std::string> v;
    for (const std::string& r : rangees(f, item, 2)) v.push_back(r.substr(r.find('|') + 1));
    return v;
}
std::set<std::string> noms(fenetre f, int32_t item)
{
    std::vector<std::string> v = liste_noms(f, item);
    return {v.begin(), v.end()};
}

ii definition(const et::modele& m, const char* nom, const char* concept_)
{
    ii d = creer(m, "caracter_cplt");
    et::ecrire_texte(d, et::attr("caracter_cplt", "nom"), nom);
    entier_poser(d, et::attr("caracter_cplt", "no_composante"), et::comp(concept_)->numero);
    return d;
}

}  // namespace

TEST(DefinitionsProjet, TheDictionarysConceptsTheChosenOnesFieldsAndAFieldAddedAndDeleted)
{
    qor_run r = qor_lancer({}, [] {
        et::modele m = et::nouveau();
        et::transaction([&] {
            definition(m, "OWNER", "domaine");
            definition(m, "AUDIT", "domaine");
            definition(m, "VENDOR", "sgbd");
            definition(m, "STORAGE", "table");
        });
        page_test p;
        ouvrir(p, m.projet, "projet", 4000);
        /* The concepts of the dictionary's tool that carry user-defined fields, nothing else. */
        std::vector<std::string> concepts = rangees(p.f, 10, 1);
        uint32_t attendus = 0;
        for (const meta_comp& c : meta_records<meta_comp>(meta_courant(et::ctx())))
            attendus += (c.tool_filter & bd_tool_filter(et::ctx())) && (c.flags & 0xC) == 0xC && c.outil &&
                        std::strcmp(c.outil, "DEZ") == 0;
        EXPECT_EQ(concepts.size(), attendus);
        const std::string nom_table = meta_nom(1, et::comp("table"));
        EXPECT_EQ(std::count(concepts.begin(), concepts.end(), nom_table), 0) << "no concept of the relational tool";
        auto rang = [&](const char* c) {
            auto it = std::find(concepts.begin(), concepts.end(), meta_nom(1, et::comp(c)));
            EXPECT_NE(it, concepts.end()) << c;
            return int32_t(it - concepts.begin());
        };

        /* Choosing a concept lists its fields alone. */
        simul_liste_choisir(p.f, 10, rang("sgbd"));
        EXPECT_EQ(noms(p.f, 9), (std::set<std::string>{"VENDOR"}));
        simul_liste_choisir(p.f, 10, rang("domaine"));
        EXPECT_EQ(noms(p.f, 9), (std::set<std::string>{"OWNER", "AUDIT"}));
        EXPECT_EQ(dlg_libelle(p.f, 14), meta_nom(1, et::comp("domaine")));
        std::vector<std::string> r9 = rangees(p.f, 9, 2);
        EXPECT_NE(std::find(r9.begin(), r9.end(), meta_nom(1, et::comp("domaine")) + "|OWNER"), r9.end())
            << "the concept column names the field's concept";

        /* Add makes a field of the chosen concept, with the name typed. */
        simul_saisir(p.f, 3, "REVIEWER");
        simul_presser(p.f, 5);
        EXPECT_EQ(noms(p.f, 9), (std::set<std::string>{"OWNER", "AUDIT", "REVIEWER"}));
        ii nouveau{};
        for (const ii& d : ii_membres(et::base(), &m.projet, et::attr("projet", "les_caracter_cplt")))
            if (et::lire_texte(d, et::attr("caracter_cplt", "nom")) == "REVIEWER") nouveau = d;
        ASSERT_FALSE(ii_est_nul(&nouveau));
        EXPECT_EQ(et::lire_texte(nouveau, et::attr("caracter_cplt", "no_composante")),
                  std::to_string(et::comp("domaine")->numero));

        /* Delete takes the selected field away; the concept stays chosen. */
        std::vector<std::string> lignes = liste_noms(p.f, 9);
        simul_liste_choisir(p.f, 9, int32_t(std::find(lignes.begin(), lignes.end(), "REVIEWER") - lignes.begin()));
        simul_presser(p.f, 7);
        EXPECT_EQ(noms(p.f, 9), (std::set<std::string>{"OWNER", "AUDIT"}));
        EXPECT_FALSE(bd_pii_existe(et::base(), &nouveau));
        EXPECT_EQ(dlg_libelle(p.f, 14), meta_nom(1, et::comp("domaine")));

        /* The project's generated page lists every field, whatever the page chose. */
        const meta_ecran* e = ecran_ecran_defaut(et::comp("projet"));
        const meta_page* generee = ecran_page_de_liste(e, et::comp("caracter_cplt"));
        ASSERT_NE(generee, nullptr);
        EXPECT_NE(generee->no_ressource, 4000u);
        hmem x = et::ouvrir(m.projet, "projet", generee);
        ASSERT_EQ(x, p.h) << "the same screen";
        fenetre g = ecran_page_fenetre(p.h, generee);
        ASSERT_NE(g, 0u);
        int32_t id = -1;
        for (const meta_item* i : generee->ppmitem)
            if (i->type == 20) id = int32_t(i->no_item);
        ASSERT_GE(id, 0);
        EXPECT_EQ(noms(g, id), (std::set<std::string>{"OWNER", "AUDIT", "VENDOR", "STORAGE"}));
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}
