/*
** Design documents generated from a small interface module: two tables
** joined by a connector, a window statement with its blocks, an insert
** action whose cells carry symbols, a query action hiding a column, a
** constraint checked by a precondition, and a user symbol.  The RTF text of
** both kinds is read back: section titles, the analysed column symbols,
** the navigation, the references, the interface's difference marks on
** domain values, the column tables' cell widths and a header's columns,
** the overview's input/output table and its navigation matrix capped at
** ten columns, a field table's picture marks.  A document the disk refuses
** keeps the older file.
*/
#include "tests/modeller/reports/design/documents_test.h"

#include "modeller/reports/design/doc_analyse.h"
#include "modeller/reports/design/documents.h"
#include "modeller/reports/rtf.h"
#include "platform/base/fic.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <strings.h>

using namespace essai;


namespace {

std::string chemin(const char* nom) { return (std::filesystem::current_path() / nom).string(); }

ii ajouter(bd_base* b, const char* comp, const ii& schema)
{
    ii o{};
    bdut_add(b, &o, mf::comp(comp));
    lier(b, o, comp, "le_repres_velq", schema);
    return o;
}

ii colonne(bd_base* b, const ii& table, const char* nom)
{
    for (const ii& c : membres(b, table, "table", "les_colonne"))
        if (texte(b, c, "colonne", "nom") == nom) return c;
    return ii{};
}

struct module {
    modele m;
    ii t1, t2;
};

/* T1 "Orders" and T2 "Lines", each with C1 and C2, a connector between them. */
module module_creer()
{
    module x;
    x.m = modele_creer(2, 2);
    bd_base* b = x.m.base;
    const std::vector<ii> tables = membres(b, x.m.schema, "repres_velq", "les_table");
    x.t1 = tables[0];
    x.t2 = tables[1];
    connecteur_relier(b, x.m.schema, x.t2, x.t1, "1", "1", "0", "N");
    bd_log_garde t(b, "module");
    texte_poser(b, x.t1, "table", "notice", "Orders of a customer");
    auto action = [&](const ii& table, const char* nom, const char* categorie) {
        ii a = ajouter(b, "action", x.m.schema);
        lier(b, a, "action", "le_table", table);
        texte_poser(b, a, "action", "nom", nom);
        if (categorie) {
            /* The schema comes with the usual categories; others are made. */
            ii c{};
            for (const ii& k : membres(b, x.m.schema, "repres_velq", "les_categ_action"))
                if (strcasecmp(texte(b, k, "categ_action", "nom").c_str(), categorie) == 0) c = k;
            if (ii_est_nul(&c)) {
                c = ajouter(b, "categ_action", x.m.schema);
                texte_poser(b, c, "categ_action", "nom", categorie);
            }
            lier(b, a, "action", "le_categ_action", c);
        }
        return a;
    };
    auto cellule = [&](const ii& a, const ii& col, const char* symbole) {
        ii c = ajouter(b, "action_col", x.m.schema);
        lier(b, c, "action_col", "le_action", a);
        lier(b, c, "action_col", "le_colonne", col);
        texte_poser(b, c, "action_col", "symbole", symbole);
    };
    action(x.t1, "WINDOW Orders {T1} (T2)", nullptr);
    action(x.t2, "WINDOW Customers", nullptr);
    action(x.t1, "GoTo Customers", "NAVIGATION");
    ii creer = action(x.t1, "Create order", "INSERT");
    texte_poser(b, creer, "action", "pre_condition", "check T1.Limit, check Nowhere");
    cellule(creer, colonne(b, x.t1, "C1"), "IN Lup_Customers");
    cellule(creer, colonne(b, x.t1, "C2"), "@Total /DPRICE");
    ii lister = action(x.t2, "List lines", "Query");
    cellule(lister, colonne(b, x.t2, "C2"), "X");
    ii limite = ajouter(b, "contrainte", x.m.schema);
    lier(b, limite, "contrainte", "le_table", x.t1);
    texte_poser(b, limite, "contrainte", "nom", "Limit");
    texte_poser(b, limite, "contrainte", "notice", "Below the credit limit");
    ii prix = ajouter(b, "symbole", x.m.schema);
    texte_poser(b, prix, "symbole", "nom", "price");
    texte_poser(b, prix, "symbole", "notice", "The catalogue price.");
    t.fin();
    return x;
}

std::string generer(const module& x, uint32_t liste, const char* fichier, std::function<void(doc_params*)> regler = {})
{
    fenetre f = docs_conception_ouvrir(x.m.base, &x.m.schema, 0, liste);
    EXPECT_NE(f, 0u);
    doc_params* p = doc_params_de(f);
    if (regler) regler(p);
    doc_inclusions_copier(p);
    p->chemin_impose = chemin(fichier);
    EXPECT_EQ(doc_conception_generer(p), 1);
    simul_fermer(f);
    return lire_fichier(chemin(fichier));
}

}  // namespace

TEST(DocGenerer, TheApplicationDataModelDescribesTablesConnectorsAndSymbols)
{
    std::string rtf;
    qor_run r = lancer([&] {
        module x = module_creer();
        rtf = generer(x, LISTE_DOC_ADM, "adm.rtf", [](doc_params* p) {
            p->sections[9].inclus = 1;    /* Table Comments */
            p->sections[42].inclus = 1;   /* Constraint Comments */
        });
    });
    ASSERT_TRUE(r.corps_execute);
    ASSERT_EQ(rtf.rfind("{\\rtf1", 0), 0u);
    EXPECT_NE(rtf.find("1. Table OWNER.T1"), std::string::npos) << "titled with the user's name";
    EXPECT_NE(rtf.find("2. Table OWNER.T2"), std::string::npos);
    EXPECT_NE(rtf.find("Orders of a customer"), std::string::npos);
    EXPECT_NE(rtf.find("1.1. Columns Specification"), std::string::npos);
    EXPECT_NE(rtf.find("The detailed column specifications are:"), std::string::npos);
    EXPECT_NE(rtf.find("1.2. Connectors"), std::string::npos);
    EXPECT_NE(rtf.find(" where C: Child"), std::string::npos);
    EXPECT_NE(rtf.find("may be related to several  T2 table rows"), std::string::npos) << "a maximum of N";
    EXPECT_NE(rtf.find("1.3. Actions"), std::string::npos);
    EXPECT_NE(rtf.find("1.4. Constraints"), std::string::npos);
    EXPECT_NE(rtf.find("Database Action: Create order"), std::string::npos);
    EXPECT_NE(rtf.find("\" action affects table columns as described below:"), std::string::npos);
    /* The column symbols, term by term. */
    EXPECT_NE(rtf.find("C1 :"), std::string::npos);
    EXPECT_NE(rtf.find("The column value is provided by a look-up on the window 'Customers'."), std::string::npos);
    EXPECT_NE(rtf.find("The value assigned to the column is a copy from the column 'Total'."), std::string::npos);
    EXPECT_NE(rtf.find("By default : The catalogue price."), std::string::npos) << "a user symbol's notice, by default";
    EXPECT_NE(rtf.find("The column is not displayed."), std::string::npos);
    /* The precondition's references. */
    EXPECT_NE(rtf.find("Below the credit limit"), std::string::npos);
    EXPECT_NE(rtf.find("Non-existent constraint."), std::string::npos);
    EXPECT_NE(rtf.find("User can navigate to Window Customers"), std::string::npos);
}

TEST(DocGenerer, TheInterfaceSpecificationModelDescribesWindowsAndNavigation)
{
    std::string rtf;
    qor_run r = lancer([&] {
        module x = module_creer();
        rtf = generer(x, LISTE_DOC_ISM, "ism.rtf");
    });
    ASSERT_TRUE(r.corps_execute);
    ASSERT_EQ(rtf.rfind("{\\rtf1", 0), 0u);
    EXPECT_NE(rtf.find("INTERFACE MODULE "), std::string::npos);
    EXPECT_NE(rtf.find("1. OVERVIEW"), std::string::npos);
    EXPECT_NE(rtf.find("1.1. List of Actions on Database Tables "), std::string::npos);
    EXPECT_NE(rtf.find("1.2.1. Navigation between Windows"), std::string::npos);
    EXPECT_NE(rtf.find("(1) Orders"), std::string::npos);
    EXPECT_NE(rtf.find("(2) Customers"), std::string::npos);
    EXPECT_NE(rtf.find("2. INTERFACE COMPOSITION AND BEHAVIOR"), std::string::npos);
    EXPECT_NE(rtf.find("Window Orders"), std::string::npos);
    EXPECT_NE(rtf.find("This window contains the following Data Blocks:"), std::string::npos);
    EXPECT_NE(rtf.find("Data Block T1 of list type."), std::string::npos);
    EXPECT_NE(rtf.find("Data Block T2 of description type."), std::string::npos);
    EXPECT_NE(rtf.find("3. DATA SPECIFICATIONS"), std::string::npos);
    EXPECT_NE(rtf.find("Interface Composition and Behavior"), std::string::npos) << "the section's footer";
}

/* An interface column whose domain is not its database column's: the file
** and each value are weighed against the database domain's, and only what
** that domain lacks is marked; a domain without values facing one with
** values gets a single mark. */
TEST(DocGenerer, InterfaceValuesAreMarkedOnlyWhereTheDatabaseDomainLacksThem)
{
    std::string rtf;
    qor_run r = lancer([&] {
        module x = module_creer();
        bd_base* b = x.m.base;
        const ii c1 = colonne(b, x.t1, "C1"), c1_bd = colonne(b, x.t2, "C1");
        const ii c2 = colonne(b, x.t1, "C2"), c2_bd = colonne(b, x.t2, "C2");
        bd_log_garde t(b, "domains");
        auto domaine = [&](const char* nom, const char* fichier, std::initializer_list<const char*> valeurs) {
            ii d{};
            bdut_add(b, &d, mf::comp("domaine"));
            lier(b, d, "domaine", "le_projet", x.m.projet);
            texte_poser(b, d, "domaine", "nom", nom);
            if (fichier) texte_poser(b, d, "domaine", "fichier_val", fichier);
            for (const char* v : valeurs) {
                ii o{};
                bdut_add(b, &o, mf::comp("valeur_dom"));
                lier(b, o, "valeur_dom", "le_domaine", d);
                lier(b, o, "valeur_dom", "le_projet", x.m.projet);
                texte_poser(b, o, "valeur_dom", "valeur", v);
            }
            return d;
        };
        lier(b, c1, "colonne", "le_domaine", domaine("SCREEN_COLOUR", "colours.txt", {"red", "teal"}));
        lier(b, c1_bd, "colonne", "le_domaine", domaine("COLOUR", "colours.txt", {"red", "blue"}));
        lier(b, c2, "colonne", "le_domaine", domaine("SCREEN_SIZE", "sizes.txt", {}));
        lier(b, c2_bd, "colonne", "le_domaine", domaine("SIZE", "sizes.txt", {"S", "M"}));
        lier(b, x.t1, "table", "le_table_su", x.t2);
        lier(b, c1, "colonne", "le_colonne_su", c1_bd);
        lier(b, c2, "colonne", "le_colonne_su", c2_bd);
        t.fin();
        rtf = generer(x, LISTE_DOC_ISM, "marques.rtf");
    });
    ASSERT_TRUE(r.corps_execute);
    EXPECT_NE(rtf.find("#SCREEN_COLOUR"), std::string::npos) << "the domain names differ";
    EXPECT_NE(rtf.find("colours.txt\\par \\par red\\par #teal"), std::string::npos)
        << "the same file and a value both domains hold are not marked";
    EXPECT_EQ(rtf.find("#colours.txt"), std::string::npos);
    EXPECT_NE(rtf.find("sizes.txt\\par \\par #"), std::string::npos) << "no values facing values: one mark";
}

namespace {

/* The right edges (twips) of the row of `rtf` whose cells hold `contenu`,
** after `apres`. */
std::vector<int32_t> bords(const std::string& rtf, const std::string& apres, const std::string& contenu)
{
    const size_t debut = rtf.find(apres);
    const size_t cellules = debut == std::string::npos ? debut : rtf.find(contenu, debut);
    const size_t ligne = cellules == std::string::npos ? cellules : rtf.rfind("\\trowd", cellules);
    std::vector<int32_t> v;
    if (ligne == std::string::npos) return v;
    for (size_t i = rtf.find("\\cellx", ligne); i < cellules; i = rtf.find("\\cellx", i + 1))
        v.push_back(int32_t(std::strtol(rtf.c_str() + i + 6, nullptr, 10)));
    return v;
}

}  // namespace

/* The detailed specifications' cells follow the columns chosen: all of them
** the list's group; fewer than 7 equal columns; 7 or more the names and the
** values 3000 wide and the others sharing the rest. */
TEST(DocGenerer, ColumnTablesShareThePageWidthByTheColumnsChosen)
{
    const auto t = [](std::initializer_list<int32_t> v) {
        std::vector<int32_t> r;
        for (int32_t x : v) r.push_back(x == 17600 ? 12240 - 2 * rtf_vers_twips(2000) : rtf_vers_twips(x));
        return r;
    };
    struct cas {
        const char* nom;
        std::vector<uint32_t> exclues;   /* ADM rows 13 to 21 left out */
        std::vector<int32_t> attendus;
    };
    const cas table[] = {
        {"all nine: group 70", {}, t({2500, 5000, 7500, 9000, 10250, 11600, 13100, 14600, 17600})},
        {"name, length, values: equal", {14, 15, 17, 18, 19, 20}, t({5866, 11732, 17598})},
        {"all but coded name", {14}, t({3000, 6000, 7720, 9440, 11160, 12880, 14600, 17600})},
    };
    for (const cas& c : table) {
        std::string rtf;
        qor_run r = lancer([&] {
            module x = module_creer();
            rtf = generer(x, LISTE_DOC_ADM, "largeurs.rtf", [&](doc_params* p) {
                for (uint32_t l : c.exclues) p->sections[l].inclus = 0;
            });
        });
        ASSERT_TRUE(r.corps_execute) << c.nom;
        EXPECT_EQ(bords(rtf, "The detailed column specifications are:", "Column Name"), c.attendus) << c.nom;
    }
}

/* A code without a column mark writes everything in the left column, each
** field word ended by its blank so that the text after it stays text; an
** excluded footer leaves only the header group. */
TEST(DocGenerer, AHeaderWithoutColumnMarksStaysLeftAndAnExcludedFooterIsNotWritten)
{
    std::string rtf;
    qor_run r = lancer([&] {
        module x = module_creer();
        rtf = generer(x, LISTE_DOC_ADM, "bandeau.rtf", [](doc_params* p) {
            p->entete_code = "\"Page \"p\", \"h\"h\"";
            p->sections[45].inclus = 0;   /* Footer */
        });
    });
    ASSERT_TRUE(r.corps_execute);
    EXPECT_NE(rtf.find("{\\header"), std::string::npos);
    EXPECT_EQ(rtf.find("{\\footer"), std::string::npos);
    const size_t h = rtf.find("{\\header");
    const size_t fin = rtf.find("\\par }", h);
    ASSERT_NE(fin, std::string::npos);
    EXPECT_NE(rtf.substr(h, fin - h).find("Page \\chpgn , \\chtime h\\tab \\tab "), std::string::npos) << rtf.substr(h, fin - h);
}

/* A document the disk refuses as it closes is no document: the older file
** stays, and the failure is said once. */
TEST(DocGenerer, ADocumentThatFailsAsItClosesKeepsTheOlderFileAndIsSaidOnce)
{
    std::string dit;
    qor_run r = lancer([&] {
        module x = module_creer();
        {
            std::ofstream(chemin("refus.rtf")) << "older document";
        }
        fenetre f = docs_conception_ouvrir(x.m.base, &x.m.schema, 0, LISTE_DOC_ADM);
        doc_params* p = doc_params_de(f);
        doc_inclusions_copier(p);
        p->chemin_impose = chemin("refus.rtf");
        testing::internal::CaptureStderr();
        fic_set_injecteur([](fic_op op, size_t*) { return op == FIC_OP_RENOMMER ? EIO : 0; });
        EXPECT_EQ(doc_conception_generer(p), 0);
        fic_set_injecteur({});
        dit = testing::internal::GetCapturedStderr();
        simul_fermer(f);
        EXPECT_EQ(lire_fichier(chemin("refus.rtf")), "older document");
    });
    ASSERT_TRUE(r.corps_execute);
    const size_t premier = dit.find("Input/output error");
    ASSERT_NE(premier, std::string::npos) << dit;
    EXPECT_EQ(dit.find("Input/output error", premier + 1), std::string::npos) << dit;
}

/* The overview's input/output table: an insert cell's input term marks both
** columns of the row, a copy term the database one only; a column of a
** window's table with no term is listed unmarked, a hidden one is not.  No
** table has its database counterpart, so every name carries the mark and
** the lost-link note follows the table. */
TEST(DocGenerer, TheOverviewListsTheModuleInputAndOutputUnderTheirTables)
{
    std::string rtf;
    std::vector<std::pair<std::string, uint32_t>> es;
    qor_run r = lancer([&] {
        module x = module_creer();
        for (const es_rec& e : module_es_analyser(x.m.schema, 1)) {
            const std::string nom = texte(x.m.base, e.table, "table", "nom") + ".";
            es.emplace_back(nom + texte(x.m.base, e.colonne, "colonne", "nom"), e.drapeaux);
        }
        rtf = generer(x, LISTE_DOC_ISM, "es.rtf");
    });
    ASSERT_TRUE(r.corps_execute);
    const std::vector<std::pair<std::string, uint32_t>> attendu = {
        {"T1.C1", ES_SAISIE | ES_RESULTAT}, {"T1.C2", ES_RESULTAT}, {"T2.C1", 0}};
    EXPECT_EQ(es, attendu) << "T2.C2 is hidden by the query";
    const size_t debut = rtf.find("1.2.2. Interface Module Input/Output");
    ASSERT_NE(debut, std::string::npos);
    const std::string s = rtf.substr(debut, rtf.find("2. INTERFACE COMPOSITION", debut) - debut);
    const std::string puce = "\\bullet \\cell ", vide = "\\cell ";
    const auto ligne = [&](const std::string& nom, bool saisie, bool resultat) {
        return nom + "\\cell \\pard\\plain\\intbl\\s15\\qc\\f6\\fs18 " + (saisie ? puce : vide) +
               "\\pard\\plain\\intbl\\s15\\qc\\f6\\fs18 " + (resultat ? puce : vide);
    };
    const size_t t1 = s.find("T1*\\cell "), c1 = s.find(ligne("C1*", true, true));
    const size_t c2 = s.find(ligne("C2*", false, true));
    const size_t t2 = s.find("T2*\\cell "), c1_t2 = s.find(ligne("C1*", false, false), t2);
    EXPECT_TRUE(t1 < c1 && c1 < c2 && c2 < t2 && t2 < c1_t2 && c1_t2 != std::string::npos) << s;
    EXPECT_EQ(s.find("C2*", t2), std::string::npos) << "the hidden column";
    const size_t note = s.find("* The hierarchical link is lost.");
    EXPECT_TRUE(note != std::string::npos && c1_t2 < note && note < s.find(" where DB: DataBase.")) << s;
}

/* Twelve windows, the first leading to all the others: twelve rows but ten
** target columns, so the links to windows 11 and 12 have no column. */
TEST(DocGenerer, TheNavigationMatrixHasAtMostTenTargetColumns)
{
    std::string rtf;
    qor_run r = lancer([&] {
        module x;
        x.m = modele_creer(12, 1);
        bd_base* b = x.m.base;
        const std::vector<ii> t = membres(b, x.m.schema, "repres_velq", "les_table");
        bd_log_garde g(b, "windows");
        for (size_t i = 0; i < t.size(); ++i) {
            ii a = ajouter(b, "action", x.m.schema);
            lier(b, a, "action", "le_table", t[i]);
            texte_poser(b, a, "action", "nom", ("WINDOW W" + std::to_string(i + 1)).c_str());
        }
        /* The first window leads to every other. */
        for (size_t i = 1; i < t.size(); ++i) {
            ii a = ajouter(b, "action", x.m.schema);
            lier(b, a, "action", "le_table", t[0]);
            texte_poser(b, a, "action", "nom", ("GoTo W" + std::to_string(i + 1)).c_str());
        }
        g.fin();
        rtf = generer(x, LISTE_DOC_ISM, "navigation.rtf");
    });
    ASSERT_TRUE(r.corps_execute);
    const size_t debut = rtf.find("1.2.1. Navigation between Windows"), fin = rtf.find("1.2.2.", debut);
    ASSERT_NE(debut, std::string::npos);
    const std::string s = rtf.substr(debut, fin - debut);
    const auto rangees = [&](const std::string& motif) {
        size_t n = 0;
        for (size_t i = s.find(motif); i != std::string::npos; i = s.find(motif, i + 1)) ++n;
        return n;
    };
    EXPECT_EQ(rangees("\\row"), 13u) << "a header and one row per window";
    EXPECT_EQ(rangees("\\cellx"), 13u * 12u) << "two cells and ten target columns";
    EXPECT_NE(s.find("(10)\\cell \\row"), std::string::npos) << "the header ends at column 10";
    EXPECT_NE(s.find("(12) W12\\cell "), std::string::npos);
    EXPECT_EQ(rangees("\\bullet"), 9u + 11u) << "W1 to W2..W10, and every other back to W1; W11 and W12 have no column";
}

/* The Picture row adds the interface picture to a block's field table, with
** "# " where the database column's differs, but only until a row of the
** table has lost its link. */
TEST(DocGenerer, AFieldPictureIsMarkedOnlyBeforeTheFirstLostLink)
{
    for (const bool c1_lie : {true, false}) {
        std::string rtf;
        qor_run r = lancer([&] {
            module x = module_creer();
            bd_base* b = x.m.base;
            bd_log_garde t(b, "pictures");
            const ii c1 = colonne(b, x.t1, "C1"), c1_bd = colonne(b, x.t2, "C1");
            const ii c2 = colonne(b, x.t1, "C2"), c2_bd = colonne(b, x.t2, "C2");
            lier(b, x.t1, "table", "le_table_su", x.t2);
            if (c1_lie) lier(b, c1, "colonne", "le_colonne_su", c1_bd);
            lier(b, c2, "colonne", "le_colonne_su", c2_bd);
            texte_poser(b, c1, "colonne", "gabarit", "99");
            texte_poser(b, c1_bd, "colonne", "gabarit", "99");
            texte_poser(b, c2, "colonne", "gabarit", "XX");
            texte_poser(b, c2_bd, "colonne", "gabarit", "X(9)");
            t.fin();
            rtf = generer(x, LISTE_DOC_ISM, "image.rtf", [](doc_params* p) { p->sections[18].inclus = 1; });
        });
        ASSERT_TRUE(r.corps_execute);
        const size_t bloc = rtf.find("2.2.1. Data Block T1");
        ASSERT_NE(bloc, std::string::npos);
        const std::string s = rtf.substr(bloc, rtf.find("Data Block's behavior", bloc) - bloc);
        const std::string cellule = "\\cell \\pard\\plain\\intbl\\s20\\ql\\f6\\fs18 ";
        EXPECT_NE(s.find("Picture\\cell"), std::string::npos);
        const std::string c1_ligne = std::string(c1_lie ? "C1" : "C1*") + cellule + (c1_lie ? "T2" : "T1*");
        EXPECT_NE(s.find(c1_ligne + cellule + "99\\cell"), std::string::npos) << s;
        const std::string c2_image = c1_lie ? "# XX" : "XX";
        EXPECT_NE(s.find("C2" + cellule + "T2" + cellule + c2_image + "\\cell"), std::string::npos) << s;
        EXPECT_EQ(s.find("The hierarchical link is lost.") != std::string::npos, !c1_lie);
    }
}
