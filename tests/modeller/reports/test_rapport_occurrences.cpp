/*
** Reports of what lies below the schema's own lists: data structures printed
** as an indented tree with their common items and structures, the
** modeller's report callback (action categories of the root schema,
** combination categories by their key kind, presences of other models left
** out), and concepts found from the schema through their owners' lists
** rather than through a link of their own to the schema.
*/
#include "../tools/structures/structures_test.h"

#include "modeller/reports/rapport.h"
#include "modeller/reports/rapport_production.h"
#include "rapport_choix_test.h"
#include "modeller/tools/structures/structures.h"

#include <filesystem>
#include <map>

using namespace essai;
using namespace rapport_essai;

namespace {

/* The report of `schema` to a text file, with what `preparer` prints. */
template <class F>
std::string rapport_texte(bd_base* b, const ii& schema, F preparer, const char* nom = "rapport.txt")
{
    rapport_params* p = rapport_params_creer(b, &schema, RAPPORT_POUCES);
    rapport_portees_appeler(p, 0, RPORTEE_ENTRER);
    preparer(p);
    EXPECT_EQ(rapport_produire(p, RAPPORT_TEXTE, chemin(nom).c_str()), 1);
    rapport_params_detruire(p);
    return lire_fichier(chemin(nom));
}

/* The setting is the run's; a test that turns it on turns it off again. */
struct info_additionnelle {
    explicit info_additionnelle(bool v) { composition_info_additionnelle() = v; }
    ~info_additionnelle() { composition_info_additionnelle() = false; }
};

}  // namespace

TEST(RapportOccurrences, AStructurePrintsItsCompositionAsAnIndentedTreeWithItsItems)
{
    std::string blocs, colonnes, info;
    std::map<std::string, double> x_imprime;
    qor_run r = lancer([&] {
        modele m = modele_creer(0, 0);
        bd_base* b = m.base;
        {
            bd_log_garde t(b, "structures");
            ii order = structure(b, m, "ORDER");
            ii id = composant(b, m, racine(b, order), "ID", SS_ELEMENT);
            ii ligne = composant(b, m, racine(b, order), "LINE", SS_SOUS_STRUCTURE);
            ii item{}, s_ligne{};
            item_commun_trouver_creer(b, &m.projet, "ORDER_ID", &item);
            sous_struct_lier_item(b, &id, &item);
            structure_trouver_creer(b, &m.projet, "LINE_S", &s_ligne);
            EXPECT_EQ(sous_struct_lier_structure(b, &ligne, &s_ligne, 1), 1);
            ii qty = composant(b, m, racine(b, s_ligne), "QTY", SS_ELEMENT);
            ii quantite{};
            item_commun_trouver_creer(b, &m.projet, "QUANTITY", &quantite);
            sous_struct_lier_item(b, &qty, &quantite);
            texte_poser(b, id, "sous_struct", "prefixe", "PK");
            entier_poser(b, id, "sous_struct", "prefix_ident", 1);
            finir(b, t);
        }
        auto preparer = [](bool en_colonnes) {
            return [en_colonnes](rapport_params* p) {
                rapport_concept& rc = entree(p, "structure");
                seulement(rc, {"nom", "le_noeud_struct"}, true);
                ASSERT_EQ(rc.descripteurs[1].genre, RDESC_COMPOSITION);
                if (en_colonnes) rc.options |= RC_EN_COLONNES;
            };
        };
        blocs = rapport_texte(b, m.schema, preparer(false));
        colonnes = rapport_texte(b, m.schema, preparer(true));
        {
            rapport_params* p = rapport_params_creer(b, &m.schema, RAPPORT_POUCES);
            rapport_portees_appeler(p, 0, RPORTEE_ENTRER);
            preparer(false)(p);
            gui_repondre_impression(1);
            EXPECT_EQ(rapport_produire(p, RAPPORT_IMPRIMANTE), 1);
            rapport_params_detruire(p);
            for (const auto& page : gui_pages_imprimees())
                for (const primitive& pr : page)
                    if (!pr.texte.empty() && !pr.pts.empty() && !x_imprime.count(pr.texte)) x_imprime[pr.texte] = pr.pts[0].x;
        }
        info_additionnelle avec(true);
        info = rapport_texte(b, m.schema, preparer(false));
    });
    ASSERT_TRUE(r.corps_execute);
    /* The referenced structure's components one level deeper, under the component that references it. */
    EXPECT_NE(blocs.find("name\t:\tORDER\n"
                         "structure node\t:\t\tCommon Item / Structure\n"
                         "\t\tID\tORDER_ID\n"
                         "\t\tLINE\tLINE_S\n"
                         "\t\t    QTY\tQUANTITY\n"),
              std::string::npos)
        << blocs;
    EXPECT_NE(blocs.find("name\t:\tLINE_S\nstructure node\t:\t\tCommon Item / Structure\n\t\tQTY\tQUANTITY\n"),
              std::string::npos)
        << blocs;
    /* On the printer: a level deeper is further right; items stand in the right-hand column. */
    for (const char* t : {"LINE", "QTY", "ORDER_ID", "QUANTITY", "Common Item / Structure"})
        ASSERT_TRUE(x_imprime.count(t)) << t;
    EXPECT_GT(x_imprime["QTY"], x_imprime["LINE"]);
    EXPECT_EQ(x_imprime["ORDER_ID"], x_imprime["Common Item / Structure"]);
    EXPECT_EQ(x_imprime["QUANTITY"], x_imprime["ORDER_ID"]);
    EXPECT_GT(x_imprime["ORDER_ID"], x_imprime["QTY"]);
    /* In a row: one line per component, the name alone. */
    EXPECT_NE(colonnes.find("ORDER\tID\n\tLINE\n\t    QTY\n"), std::string::npos) << colonnes;
    /* With the additional information: cardinalities, identifier and prefix around the name. */
    EXPECT_NE(info.find("\t\t1, 1, Yes, PK, ID\tORDER_ID\n"), std::string::npos) << info;
}

TEST(RapportOccurrences, TheModellersCallbackStartsCategoriesAtTheRootNamesKeyKindsAndDropsOtherModels)
{
    std::string sous_schema, texte;
    qor_run r = lancer([&] {
        modele m = modele_creer(1, 1);
        bd_base* b = m.base;
        ii sous{}, table = suivre(b, m.schema, "repres_velq", "les_table");
        {
            bd_log_garde t(b, "content");
            bdut_add(b, &sous, mf::comp("repres_velq"));
            lier(b, sous, "repres_velq", "le_projet", m.projet);
            lier(b, sous, "repres_velq", "le_repres_velq_su", m.schema);
            ii categorie{};
            bdut_add(b, &categorie, mf::comp("categ_action"));
            lier(b, categorie, "categ_action", "le_repres_velq", m.schema);
            texte_poser(b, categorie, "categ_action", "nom", "AUDIT");
            /* Key kinds: category 0 with a key number is an alternate key. */
            for (auto [nom, categ, no_cle] : {std::tuple{"K_ALT", 0u, 1u}, std::tuple{"K_FK", 1u, 0u}}) {
                ii k{};
                bdut_add(b, &k, mf::comp("combinaison"));
                lier(b, k, "combinaison", "le_repres_velq", m.schema);
                lier(b, k, "combinaison", "le_table", table);
                texte_poser(b, k, "combinaison", "nom", nom);
                entier_poser(b, k, "combinaison", "categorie", categ);
                entier_poser(b, k, "combinaison", "no_cle", no_cle);
            }
            /* A structure present in this schema's model and in another one. */
            texte_poser(b, m.represent, "represent", "nom", "OURS");
            ii autre{};
            bdut_add(b, &autre, mf::comp("represent"));
            lier(b, autre, "represent", "le_projet", m.projet);
            texte_poser(b, autre, "represent", "nom", "THEIRS");
            ii s = structure(b, m, "ORDER");
            for (const ii& modele_de : {m.represent, autre}) {
                ii presence{};
                bdut_add(b, &presence, mf::comp("repres_struct"));
                lier(b, presence, "repres_struct", "le_projet", m.projet);
                lier(b, presence, "repres_struct", "le_structure", s);
                lier(b, presence, "repres_struct", "le_represent", modele_de);
            }
            finir(b, t);
        }
        sous_schema = rapport_texte(b, sous, [](rapport_params* p) { seulement(entree(p, "categ_action"), {"nom"}, true); });
        texte = rapport_texte(b, m.schema, [](rapport_params* p) {
            seulement(entree(p, "combinaison"), {"nom", "categorie"}, true);
            /* The presences as a list of the structure, each by its model's name. */
            rapport_concept& rc = entree(p, "structure");
            seulement(rc, {"nom"}, true);
            rapport_descripteur d = rc.descripteurs[0];
            std::snprintf(d.libelle, sizeof d.libelle, "presences");
            d.genre = RDESC_MULTI;
            d.attr = mf::attr("structure", "les_repres_struct");
            rapport_colonne c;
            c.largeur_relative = 100;
            c.attr = mf::attr("represent", "nom");
            d.sous_colonnes = {c};
            rc.descripteurs.push_back(d);
        });
    });
    ASSERT_TRUE(r.corps_execute);
    EXPECT_NE(sous_schema.find("name\t:\tAUDIT\n"), std::string::npos) << "a sub-schema's report finds the root's\n"
                                                                       << sous_schema;
    EXPECT_NE(texte.find("name\t:\tK_ALT\ncategory\t:\talternate\n"), std::string::npos) << texte;
    EXPECT_NE(texte.find("name\t:\tK_FK\ncategory\t:\tforeign\n"), std::string::npos) << texte;
    EXPECT_NE(texte.find("\npresences\nName\nOURS\n"), std::string::npos) << texte;
    EXPECT_EQ(texte.find("THEIRS"), std::string::npos) << texte;
}

TEST(RapportOccurrences, AConceptTwoOwnersBelowTheSchemaIsFoundThroughItsOwners)
{
    std::string texte;
    qor_run r = lancer([&] {
        modele m = modele_creer(2, 2);
        bd_base* b = m.base;
        {
            bd_log_garde t(b, "keys");
            std::vector<ii> tables;
            ii_enum e;
            ii table{};
            ii_enum_debut(b, &e, 0, &m.schema, attr("repres_velq", "les_table"), &table);
            while (ii_enum_suivant(&e)) tables.push_back(table);
            ii_enum_fin(&e);
            ASSERT_EQ(tables.size(), 2u);
            /* Made last table first: the schema's own list of them has them in that order. */
            for (int n = 2; n >= 1; --n) {
                ii k{};
                bdut_add(b, &k, mf::comp("combinaison"));
                lier(b, k, "combinaison", "le_repres_velq", m.schema);
                lier(b, k, "combinaison", "le_table", tables[size_t(n - 1)]);
                texte_poser(b, k, "combinaison", "nom", "K" + std::to_string(n));
                ii membre{};
                bdut_add(b, &membre, mf::comp("comb_coln"));
                lier(b, membre, "comb_coln", "le_combinaison", k);
                lier(b, membre, "comb_coln", "le_colonne", suivre(b, tables[size_t(n - 1)], "table", "les_colonne"));
                lier(b, membre, "comb_coln", "le_repres_velq", m.schema);
                entier_poser(b, membre, "comb_coln", "sequence", uint32_t(100 * n));
            }
            finir(b, t);
        }
        texte = rapport_texte(b, m.schema, [](rapport_params* p) { seulement(entree(p, "comb_coln"), {"sequence"}, true); });
    });
    ASSERT_TRUE(r.corps_execute);
    /* Found table by table, key by key: the first table's first. */
    EXPECT_NE(texte.find("sequence\t:\t100\n\nCombination Column\nsequence\t:\t200\n"), std::string::npos) << texte;
}
