/*
** The Sybase reverse from an extraction file: the fixture
** tests/fixtures/cibles/syb/extraction.txt (one occurrence of most record
** kinds) reversed into a new schema: devices (one both data and log),
** segments, user data types with a precision or a length, a partitioned
** table, column defaults told from default objects by their text (the
** inline one stored on its column and not kept as an object), index
** options, keys and foreign keys found by "table.index" names, a trigger's
** events between FOR and AS, a user message bound to its constraint; then
** the version check of a file's header, in each edition.
*/
#include "../../modeller/shell/qor_test.h"
#include "tests/targets/syb/syb_essai.h"

#include "modeller/targethost/cible_reverse.h"
#include "platform/base/env_reglages.h"
#include "platform/base/gui/gui_script.h"

#include <algorithm>
#include <fstream>

namespace {

using namespace syb_essai;

std::string fixture(const char* nom) { return std::string(std::getenv("QOR_TEST_FIXTURES")) + "/cibles/syb/" + nom; }

std::vector<std::string> noms(bd_base* b, const ii& o, const char* c, const char* lien, const char* ce)
{
    std::vector<std::string> r;
    for (const ii& x : voisins(b, o, c, lien)) r.push_back(essai::lire(b, x, ce, "nom"));
    std::sort(r.begin(), r.end());
    return r;
}
ii trouver(bd_base* b, const ii& o, const char* c, const char* lien, const char* ce, const std::string& nom)
{
    for (const ii& x : voisins(b, o, c, lien))
        if (essai::lire(b, x, ce, "nom") == nom) return x;
    ADD_FAILURE() << "no " << ce << " " << nom;
    return ii{};
}
std::string lie(bd_base* b, const ii& o, const char* c, const char* lien, const char* ce)
{
    ii x{};
    if (ii_est_nul(&o) || !bdut_join(b, &o, essai::attr(c, lien), &x) || ii_est_nul(&x)) return "<none>";
    return essai::lire(b, x, ce, "nom");
}
/* A column as "domain length,decimals". */
std::string colonne(bd_base* b, const ii& t, const char* nom)
{
    ii c = trouver(b, t, "table", "les_colonne", "colonne", nom);
    return lie(b, c, "colonne", "le_domaine", "domaine") + " " + essai::lire(b, c, "colonne", "longueur") + "," +
           essai::lire(b, c, "colonne", "nb_decimale");
}

TEST(SybReverse, AnExtractionFileReversesItsRecords)
{
    qor_run r = qor_lancer({}, [] {
        dossier_sybase();
        cible_mode_lot(1);
        ii schema{};
        gui_journal_effacer();
        int32_t lu = cible_reverse_fichier(fixture("extraction.txt").c_str(), 0, nullptr, &schema);
        std::string journal;
        for (const gui_trace& g : gui_journal()) journal += g.genre + ": " + g.texte + "\n";
        ASSERT_EQ(lu, 1) << journal;
        bd_base* b = base_courante();
        ii projet{};
        bdut_join(b, &schema, essai::attr("repres_velq", "le_projet"), &projet);
        EXPECT_EQ(noms(b, schema, "repres_velq", "les_table", "table"), (std::vector<std::string>{"article", "mouvement", "v_article"}));
        ii article = trouver(b, schema, "repres_velq", "les_table", "table", "article");
        ii mouvement = trouver(b, schema, "repres_velq", "les_table", "table", "mouvement");
        ii vue = trouver(b, schema, "repres_velq", "les_table", "table", "v_article");
        EXPECT_EQ(essai::lire(b, vue, "table", "est_vue"), "1");
        EXPECT_EQ(essai::lire(b, mouvement, "table", "nb_partitions"), "4");
        EXPECT_EQ(essai::lire(b, article, "table", "nb_partitions"), "<null>");

        /* Devices: the mixed one is data and log. */
        ii mixte = trouver(b, schema, "repres_velq", "les_file", "file", "dev_mixte");
        EXPECT_EQ(essai::lire(b, mixte, "file", "categorie"), "2");
        ii data = trouver(b, schema, "repres_velq", "les_file", "file", "dev_data");
        EXPECT_EQ(essai::lire(b, data, "file", "size"), "100");
        EXPECT_EQ(essai::lire(b, data, "file", "name_on_disc"), "/sybase/data/ventes.dat");
        EXPECT_EQ(noms(b, schema, "repres_velq", "les_tablespace", "tablespace"), std::vector<std::string>{"seg_index"});

        /* Lengths: a user type's precision and scale, or its length; a column's length only when its type has one. */
        EXPECT_EQ(colonne(b, article, "code"), "code_t 12,<null>") << "the base type of a user type takes a length";
        EXPECT_EQ(colonne(b, article, "libelle"), "varchar 40,<null>");
        EXPECT_EQ(colonne(b, article, "prix"), "numeric 10,2");
        EXPECT_EQ(colonne(b, article, "stock"), "int <null>,<null>");
        EXPECT_EQ(essai::lire(b, trouver(b, mouvement, "table", "les_colonne", "colonne", "numero"), "colonne", "identite"), "1");
        ii montant{}, code_t{};
        ii sgbd{};
        bdut_join(b, &schema, essai::attr("repres_velq", "le_sgbd"), &sgbd);
        for (const ii& d : voisins(b, sgbd, "sgbd", "les_domaine")) {
            if (essai::lire(b, d, "domaine", "nom") == "montant") montant = d;
            if (essai::lire(b, d, "domaine", "nom") == "code_t") code_t = d;
        }
        ASSERT_FALSE(ii_est_nul(&montant));
        ASSERT_FALSE(ii_est_nul(&code_t));
        EXPECT_EQ(essai::lire(b, montant, "domaine", "longueur") + "," + essai::lire(b, montant, "domaine", "nb_decimale"), "12,2");
        EXPECT_EQ(essai::lire(b, code_t, "domaine", "longueur"), "12");
        EXPECT_EQ(lie(b, code_t, "domaine", "le_type_base", "type_base"), "varchar");

        /* Defaults: the inline one on its column, the object bound to its column, no object for the inline one. */
        ii etat = trouver(b, article, "table", "les_colonne", "colonne", "etat");
        EXPECT_EQ(essai::lire(b, etat, "colonne", "val_defaut"), "A");
        ii note = trouver(b, article, "table", "les_colonne", "colonne", "note");
        EXPECT_EQ(essai::lire(b, note, "colonne", "val_defaut"), "it\"s new") << "a double-quoted literal, its doubled quote read once";
        ii stock = trouver(b, article, "table", "les_colonne", "colonne", "stock");
        EXPECT_EQ(essai::lire(b, stock, "colonne", "val_defaut"), "<null>") << "a default object's text is not a value";
        EXPECT_EQ(lie(b, stock, "colonne", "le_defaut", "defaut"), "d_zero");
        EXPECT_EQ(noms(b, projet, "projet", "les_defaut", "defaut"), std::vector<std::string>{"d_zero"});
        ii zero = trouver(b, projet, "projet", "les_defaut", "defaut", "d_zero");
        EXPECT_EQ(essai::lire(b, zero, "defaut", "expression"), "0");
        ii quantite = trouver(b, mouvement, "table", "les_colonne", "colonne", "quantite");
        EXPECT_EQ(lie(b, quantite, "colonne", "le_rule", "rule"), "r_positif");
        ii positif = trouver(b, projet, "projet", "les_rule", "rule", "r_positif");
        EXPECT_EQ(essai::lire(b, positif, "rule", "expression"), "@v >= 0") << "kept with its brackets' dialect";

        /* Keys and indexes under their short names, with the index options. */
        EXPECT_EQ(noms(b, article, "table", "les_combinaison", "combinaison"), std::vector<std::string>{"pk_article"});
        EXPECT_EQ(noms(b, mouvement, "table", "les_combinaison", "combinaison"), (std::vector<std::string>{"fk_article", "ix_code"}));
        ii pk = trouver(b, schema, "repres_velq", "les_index", "index", "pk_article");
        EXPECT_EQ(essai::lire(b, pk, "index", "fillfactor"), "80");
        EXPECT_EQ(essai::lire(b, pk, "index", "maxextents"), "<null>") << "0 rows per page is no option";
        EXPECT_EQ(essai::lire(b, pk, "index", "categorie"), "1");
        ii ix = trouver(b, schema, "repres_velq", "les_index", "index", "ix_code");
        EXPECT_EQ(essai::lire(b, ix, "index", "maxextents"), "50");
        EXPECT_EQ(essai::lire(b, ix, "index", "fillfactor"), "<null>");

        /* The trigger's events, and the check's message. */
        ii trig = trouver(b, mouvement, "table", "les_action", "action", "t_mouvement");
        ii categ{};
        ASSERT_TRUE(bdut_join(b, &trig, essai::attr("action", "le_categ_action"), &categ));
        EXPECT_EQ(essai::lire(b, categ, "categ_action", "categorie"), "8") << "insert and delete";
        ii ck = trouver(b, mouvement, "table", "les_contrainte", "contrainte", "ck_quantite");
        EXPECT_EQ(essai::lire(b, ck, "contrainte", "definition"), "quantite <> 0");
        ii msg{};
        ASSERT_TRUE(bdut_join(b, &ck, essai::attr("contrainte", "le_msg_erreur"), &msg));
        EXPECT_EQ(essai::lire(b, msg, "msg_erreur", "numero"), "20001");
        EXPECT_EQ(essai::lire(b, msg, "msg_erreur", "texte"), "Quantity must not be zero");
        cible_mode_lot(0);
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
}

TEST(SybReverse, AFileOfAnotherInterfaceVersionIsRefused)
{
    qor_run r = qor_lancer({}, [] {
        dossier_sybase();
        cible_mode_lot(1);
        std::string t = essai::lire_fichier(fixture("extraction.txt"));
        t.replace(t.find("2.9.2.0"), 7, "2.9.1.0");
        std::ofstream("ancienne.txt", std::ios::binary) << t;
        gui_journal_effacer();
        ii schema{};
        EXPECT_EQ(cible_reverse_fichier("ancienne.txt", 0, nullptr, &schema), 0);
        bool alerte = false;
        for (const gui_trace& g : gui_journal()) alerte = alerte || g.texte == "Interface version does not match the extracted file version.";
        EXPECT_TRUE(alerte);
        cible_mode_lot(0);
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
}

/* The OEM edition reads the files that carry its own interface version, and only those. */
TEST(SybReverse, TheOemEditionReadsFilesOfItsOwnVersion)
{
    qor_run r = qor_lancer({}, [] {
        dossier_sybase();
        cible_mode_lot(1);
        const std::string fichier = essai::lire_fichier(fixture("extraction.txt"));
        env_edition_oem_poser(qor_ctx(), 1);
        for (const auto& [version, accepte] : {std::pair<const char*, int>{"4.2", 1}, {"2.9.2.0", 0}}) {
            SCOPED_TRACE(version);
            std::string t = fichier;
            t.replace(t.find("2.9.2.0"), 7, version);
            std::ofstream("oem.txt", std::ios::binary) << t;
            ii schema{};
            EXPECT_EQ(cible_reverse_fichier("oem.txt", 0, nullptr, &schema), accepte);
        }
        env_edition_oem_poser(qor_ctx(), 0);
        cible_mode_lot(0);
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
}

}  // namespace
