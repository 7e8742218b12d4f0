/*
** The master-file screens' own pages, opened on their concepts in a real run
** of qor: a schema's master files, classes and locations, a class's
** description, fields and sections, a section's and a location's fields, a
** field's accepted values, a relationship's description as a join or a
** hierarchy and its comment; what each shows, what a value typed there
** stores, and what a double click opens.
*/
#include "tests/modeller/workmodes/pmq/ecrans/pmq_test.h"

#include "modeller/screens/ecran_int.h"

#include "platform/base/gui/dlg.h"
#include "platform/base/gui/fen.h"
#include "platform/base/gui/gui_script.h"
#include "platform/base/gui/liste.h"

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace et;

ii ajouter(const modele& m, const char* c)
{
    ii o{};
    bdut_add(base(), &o, comp(c));
    lier(o, attr(c, "le_repres_velq"), m.schema);
    return o;
}

/* A screen of the nom_comp opened on the occurrence at one of its pages. */
struct page_pmq {
    hmem h = 0;
    fenetre f = 0;
    page_pmq(const ii& occ, const char* c, int32_t dialogue)
    {
        const meta_ecran* e = ecran_ecran_defaut(comp(c));
        const meta_page* p = e ? page_trouver(e, dialogue) : nullptr;
        EXPECT_NE(p, nullptr) << c << " has no page " << dialogue;
        if (!p) return;
        h = ouvrir(occ, c, p);
        f = h ? ecran_page_fenetre(h, p) : 0;
        EXPECT_NE(f, 0u) << dialogue;
        if (f) {
            EXPECT_EQ(page_no_ress_get(f), dialogue);
        }
    }
    ~page_pmq()
    {
        if (h && mm_est_valide(h)) ecran_liberer(h);
    }
    page_pmq(const page_pmq&) = delete;
    page_pmq& operator=(const page_pmq&) = delete;
};

std::vector<std::string> lignes(fenetre f, int32_t item, int colonne = 0)
{
    std::vector<std::string> r;
    for (int32_t k = 0; k < liste_get_nb(f, item); ++k) {
        char t[256] = "";
        liste_get_texte(f, item, k, colonne, t, sizeof t);
        r.push_back(t);
    }
    return r;
}

int32_t ligne_de(fenetre f, int32_t item, const std::string& texte)
{
    std::vector<std::string> l = lignes(f, item);
    for (size_t k = 0; k < l.size(); ++k)
        if (l[k] == texte) return int32_t(k);
    return -1;
}

/* Whether a screen of the field's nom_comp is open on that field. */
bool champ_ouvert(const ii& champ)
{
    const meta_ecran* e = ecran_ecran_defaut(comp("pmq_col_ext"));
    hmem h = 0;
    return ecran_chercher(&h, e, nullptr, {{ecran_table_primaire(e), 1, &champ}}) && h;
}

std::vector<int32_t> montres(fenetre f, std::initializer_list<int32_t> items)
{
    std::vector<int32_t> r;
    for (int32_t i : items)
        if (dlg_est_montre_item(f, i)) r.push_back(i);
    return r;
}

/* A table T of columns A and B, A with a field; a class of T. */
struct classe_de_t {
    modele m = nouveau();
    ii t = table(m, "T");
    ii a = colonne(m, t, "A"), b = colonne(m, t, "B");
    ii champ{}, classe{};
    classe_de_t()
    {
        transaction([&] {
            champ = ajouter(m, "pmq_col_ext");
            lier(champ, attr("pmq_col_ext", "le_colonne"), a);
            lier(a, attr("colonne", "le_pmq_col_ext"), champ);
            classe = ajouter(m, "pmq_table_ext");
            lier(classe, attr("pmq_table_ext", "le_table"), t);
        });
    }
};

}  // namespace

TEST(PmqPages, AClassShowsItsTableAndOpensTheFieldOfAColumnDoubleClicked)
{
    qor_run r = qor_lancer({}, [] {
        classe_de_t k;
        {
            page_pmq p(k.classe, "pmq_table_ext", 22560);
            ASSERT_NE(p.f, 0u);
            EXPECT_EQ(dlg_libelle(p.f, 3), "T");
            EXPECT_EQ(dlg_libelle(p.f, 5), lire_texte(k.m.schema, attr("repres_velq", "nom")));
        }
        page_pmq p(k.classe, "pmq_table_ext", 22561);
        ASSERT_NE(p.f, 0u);
        const std::vector<std::string> colonnes = lignes(p.f, 10);
        EXPECT_EQ(std::set<std::string>(colonnes.begin(), colonnes.end()), (std::set<std::string>{"A", "B"}));
        const uint32_t avant = ecrans_ouverts_nb();
        simul_liste_double_clic(p.f, 10, ligne_de(p.f, 10, "A"));
        EXPECT_EQ(ecrans_ouverts_nb(), avant + 1);
        EXPECT_TRUE(champ_ouvert(k.champ)) << "the field of the column, not the column's own screen";
        const meta_ecran* colonne_ecran = ecran_ecran_defaut(comp("colonne"));
        hmem hc = 0;
        EXPECT_FALSE(ecran_chercher(&hc, colonne_ecran, nullptr, {{ecran_table_primaire(colonne_ecran), 1, &k.a}}));
        ecrans_liberer_tous();

        /* A column without a field opens the field screen on nothing, for a new field. */
        page_pmq q(k.classe, "pmq_table_ext", 22561);
        ASSERT_NE(q.f, 0u);
        simul_liste_double_clic(q.f, 10, ligne_de(q.f, 10, "B"));
        EXPECT_EQ(ecrans_ouverts_nb(), 2u);
        EXPECT_FALSE(ecran_chercher(&hc, colonne_ecran, nullptr, {{ecran_table_primaire(colonne_ecran), 1, &k.b}}));
        ecrans_liberer_tous();
    });
    EXPECT_TRUE(r.corps_execute);
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

/* A section's and a location's fields are listed by their columns' paths; a double click on a
** section's field opens that field. */
TEST(PmqPages, SectionsAndLocationsListTheirFieldsByColumnPath)
{
    qor_run r = qor_lancer({}, [] {
        classe_de_t k;
        ii autre{}, section{}, loc{}, vide{};
        transaction([&] {
            autre = ajouter(k.m, "pmq_col_ext");
            lier(autre, attr("pmq_col_ext", "le_colonne"), k.b);
            section = ajouter(k.m, "pmq_section");
            loc = ajouter(k.m, "pmq_location");
            vide = ajouter(k.m, "pmq_section");
            for (const ii& c : {k.champ, autre}) {
                lier(c, attr("pmq_col_ext", "le_pmq_section"), section);
                lier(c, attr("pmq_col_ext", "le_pmq_location"), loc);
            }
        });
        struct cas {
            const ii* occ;
            const char* nom_comp;
            int32_t page;
            std::set<std::string> attendus;
        } const table_cas[] = {
            {&section, "pmq_section", 22557, {"T.A", "T.B"}},
            {&loc, "pmq_location", 22567, {"T.A", "T.B"}},
            {&vide, "pmq_section", 22557, {}},
        };
        for (const cas& c : table_cas) {
            page_pmq p(*c.occ, c.nom_comp, c.page);
            ASSERT_NE(p.f, 0u);
            const std::vector<std::string> l = lignes(p.f, 10);
            EXPECT_EQ(std::set<std::string>(l.begin(), l.end()), c.attendus) << c.nom_comp;
        }
        page_pmq p(section, "pmq_section", 22557);
        simul_liste_double_clic(p.f, 10, ligne_de(p.f, 10, "T.B"));
        EXPECT_TRUE(champ_ouvert(autre));
        EXPECT_FALSE(champ_ouvert(k.champ));
        ecrans_liberer_tous();
    });
    EXPECT_TRUE(r.corps_execute);
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

/* Master files, listed by their schema and described alone: the default one shows its schema a
** second time, and its classes are listed by their tables. */
TEST(PmqPages, MasterFilesShowWhichIsTheSchemasDefaultAndListTheirClasses)
{
    qor_run r = qor_lancer({}, [] {
        classe_de_t k;
        const modele& m = k.m;
        ii defaut{}, autre{};
        transaction([&] {
            autre = ajouter(m, "pmq_mfd");
            defaut = ajouter(m, "pmq_mfd");
            lier(defaut, attr("pmq_mfd", "le_repres_velq_def"), m.schema);
            lier(m.schema, attr("repres_velq", "le_pmq_mfd_def"), defaut);
            lier(k.classe, attr("pmq_table_ext", "le_pmq_mfd"), defaut);
        });
        const std::string nom = lire_texte(m.schema, attr("repres_velq", "nom"));
        {
            page_pmq p(m.schema, "repres_velq", 22550);
            ASSERT_NE(p.f, 0u);
            const std::vector<std::string> l = lignes(p.f, 10);
            EXPECT_EQ(std::multiset<std::string>(l.begin(), l.end()), (std::multiset<std::string>{"", nom}));
        }
        struct cas {
            const ii* mfd;
            std::string schema, defaut_de;
            std::vector<std::string> classes;
        } const table_cas[] = {
            {&defaut, nom, nom, {"T"}},
            {&autre, nom, "", {}},
        };
        for (const cas& c : table_cas) {
            {
                page_pmq p(*c.mfd, "pmq_mfd", 22551);
                ASSERT_NE(p.f, 0u);
                EXPECT_EQ(dlg_libelle(p.f, 3), c.schema);
                EXPECT_EQ(dlg_libelle(p.f, 5), c.defaut_de);
            }
            page_pmq p(*c.mfd, "pmq_mfd", 22552);
            ASSERT_NE(p.f, 0u);
            EXPECT_EQ(lignes(p.f, 10), c.classes);
        }
    });
    EXPECT_TRUE(r.corps_execute);
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

/* The one-way box decides between the relationship type and the one-way note, when the page is
** made from the stored value and as soon as it is ticked; what is typed is stored with OK. */
TEST(PmqPages, AJoinsOneWayBoxSwapsTheTypeForTheNoteAndBothAreStored)
{
    qor_run r = qor_lancer({}, [] {
        modele m = nouveau();
        const ii jointure = pmq_essai::jointure_creer(m);
        const auto regles = {3, 4, 32, 38};
        {
            page_pmq p(jointure, "pmq_dir_ext", 22570);
            ASSERT_NE(p.f, 0u);
            EXPECT_EQ(dlg_libelle(p.f, 41), "is placed by");
            EXPECT_EQ(montres(p.f, regles), (std::vector<int32_t>{3, 4}));
            simul_saisir(p.f, 4, "2");
            simul_cocher(p.f, 18, 1);
            EXPECT_EQ(montres(p.f, regles), (std::vector<int32_t>{32, 38}));
            EXPECT_NE(lire_texte(jointure, attr("pmq_dir_ext", "reltype")), "2") << "stored before OK";
            simul_presser(p.f, 1);
        }
        EXPECT_EQ(lire_texte(jointure, attr("pmq_dir_ext", "reltype")), "2");
        bd_valeur v{};
        bdut_consulter(base(), &jointure, attr("pmq_dir_ext", "only"), &v);
        ASSERT_FALSE(v.flags & BD_VAL_NUL);
        EXPECT_NE(v.octets[0], 0);

        page_pmq p(jointure, "pmq_dir_ext", 22570);
        ASSERT_NE(p.f, 0u);
        EXPECT_EQ(dlg_get_porte(p.f, 18), 1);
        EXPECT_EQ(montres(p.f, regles), (std::vector<int32_t>{32, 38})) << "made from the stored value";
        simul_cocher(p.f, 18, 0);
        EXPECT_EQ(montres(p.f, regles), (std::vector<int32_t>{3, 4}));
    });
    EXPECT_TRUE(r.corps_execute);
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

namespace {

std::vector<int32_t> actifs(fenetre f, std::initializer_list<int32_t> items)
{
    std::vector<int32_t> r;
    for (int32_t i : items)
        if (dlg_est_actif_item(f, i)) r.push_back(i);
    return r;
}

/* A field of column AMOUNT of table T, whose domain ranges from 10 to 99 and which keeps the
** values A and B; the field's method is stored when given. */
struct champ_accept {
    modele m = nouveau();
    ii t = table(m, "T");
    ii col = colonne(m, t, "AMOUNT");
    ii champ{}, b{};
    explicit champ_accept(int methode)
    {
        transaction([&] {
            ii dom{};
            bdut_add(base(), &dom, comp("domaine"));
            lier(dom, attr("domaine", "le_projet"), m.projet);
            ecrire_texte(dom, attr("domaine", "nom"), "MONEY");
            ecrire_texte(dom, attr("domaine", "valeur_min"), "10");
            ecrire_texte(dom, attr("domaine", "valeur_max"), "99");
            lier(col, attr("colonne", "le_domaine"), dom);
            uint32_t n = 0;
            for (const char* v : {"A", "B"}) {
                ii x{};
                bdut_add(base(), &x, comp("valeur_col"));
                lier(x, attr("valeur_col", "le_repres_velq"), m.schema);
                lier(x, attr("valeur_col", "le_colonne"), col);
                poser(x, "valeur_col", "sequence", ++n);
                ecrire_texte(x, attr("valeur_col", "valeur"), v);
                b = x;
            }
            champ = ajouter(m, "pmq_col_ext");
            lier(champ, attr("pmq_col_ext", "le_colonne"), col);
            if (methode >= 0) poser(champ, "pmq_col_ext", "accept_method", uint32_t(methode));
        });
    }
};

const auto ITEMS_METHODES = {22, 24, 6, 7, 23, 9, 8, 10, 15, 11, 12, 14};

std::vector<int32_t> coches(fenetre f, std::initializer_list<int32_t> items)
{
    std::vector<int32_t> r;
    for (int32_t i : items)
        if (dlg_get_porte(f, i)) r.push_back(i);
    return r;
}

uint32_t entier(const ii& o, const char* c, const char* a)
{
    bd_valeur v{};
    bdut_consulter(base(), &o, attr(c, a), &v);
    uint32_t n = 0;
    if (!(v.flags & BD_VAL_NUL) && v.type) std::memcpy(&n, bd_val(&v), std::min<size_t>(sizeof n, v.type->longueur));
    return n;
}

}  // namespace

/* The page opens on the stored method (none counts as FIND), shows where each method takes its
** values from, and enables the chosen method's items only. */
TEST(PmqPages, AcceptValuesOpensOnTheStoredMethodWithItsItemsAlone)
{
    qor_run r = qor_lancer({}, [] {
        struct cas {
            int stockee;
            int32_t bouton;
            std::vector<int32_t> actifs;
        } const table_cas[] = {
            {-1, 3, {22, 24, 6, 7}},
            {0, 3, {22, 24, 6, 7}},
            {1, 4, {23, 9, 8, 10}},
            {2, 5, {15, 11}},
        };
        for (const cas& c : table_cas) {
            champ_accept k(c.stockee);
            page_pmq p(k.champ, "pmq_col_ext", 22574);
            ASSERT_NE(p.f, 0u);
            EXPECT_EQ(coches(p.f, {3, 4, 5}), std::vector<int32_t>{c.bouton}) << c.stockee;
            EXPECT_EQ(actifs(p.f, ITEMS_METHODES), c.actifs) << c.stockee;
            EXPECT_EQ(dlg_libelle(p.f, 6), "AMOUNT");
            EXPECT_EQ(dlg_libelle(p.f, 7), "T");
            EXPECT_EQ(dlg_libelle(p.f, 9), "10");
            EXPECT_EQ(dlg_libelle(p.f, 8), "99");
            EXPECT_EQ(lignes(p.f, 15, 1), (std::vector<std::string>{"A", "B"}));
            ecrans_liberer_tous();
        }
    });
    EXPECT_TRUE(r.corps_execute);
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

/* Choosing RANGE greys FIND's and VALUES' items, lets the selected value go and clears its text;
** Modify and Delete come back with a value chosen under VALUES only; the method is stored with OK. */
TEST(PmqPages, ChoosingRangeGreysTheOthersAndLetsTheSelectedValueGo)
{
    qor_run r = qor_lancer({}, [] {
        champ_accept k(2);
        {
            page_pmq p(k.champ, "pmq_col_ext", 22574);
            ASSERT_NE(p.f, 0u);
            simul_liste_choisir(p.f, 15, ligne_de(p.f, 15, "2"));
            ASSERT_EQ(dlg_libelle(p.f, 11), "B");
            EXPECT_EQ(actifs(p.f, ITEMS_METHODES), (std::vector<int32_t>{15, 11, 14})) << "Delete, once a value is chosen";

            simul_presser(p.f, 4);
            EXPECT_EQ(coches(p.f, {3, 4, 5}), (std::vector<int32_t>{4})) << "one method at a time";
            EXPECT_EQ(actifs(p.f, ITEMS_METHODES), (std::vector<int32_t>{23, 9, 8, 10}));
            EXPECT_EQ(liste_get_suivant(p.f, 15, -1), -1) << "the list keeps no selected value";
            EXPECT_EQ(dlg_libelle(p.f, 11), "");
            EXPECT_EQ(lire_texte(k.b, attr("valeur_col", "valeur")), "B") << "the value itself stays";

            simul_presser(p.f, 5);
            EXPECT_EQ(actifs(p.f, ITEMS_METHODES), (std::vector<int32_t>{15, 11})) << "Modify and Delete wait for a value";
            simul_liste_choisir(p.f, 15, ligne_de(p.f, 15, "2"));
            simul_saisir(p.f, 11, "C");
            EXPECT_EQ(actifs(p.f, {12, 14}), (std::vector<int32_t>{12, 14})) << "Modify, once the value is changed";
            simul_presser(p.f, 12);
            EXPECT_EQ(lire_texte(k.b, attr("valeur_col", "valeur")), "C") << "Modify stores the chosen value";
            simul_liste_choisir(p.f, 15, ligne_de(p.f, 15, "1"));
            simul_presser(p.f, 14);
            EXPECT_EQ(lignes(p.f, 15, 1), (std::vector<std::string>{"C"})) << "Delete takes the chosen value away";

            simul_presser(p.f, 4);
            EXPECT_EQ(entier(k.champ, "pmq_col_ext", "accept_method"), 2u) << "nothing stored before OK";
            simul_presser(p.f, 1);
        }
        EXPECT_EQ(entier(k.champ, "pmq_col_ext", "accept_method"), 1u);
    });
    EXPECT_TRUE(r.corps_execute);
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

/* A schema lists its classes by table and its locations by what uses them; a class lists the
** sections at its location, "Unused" when they hold no field; a location's row opens nothing. */
TEST(PmqPages, ClassesLocationsAndSectionsAreListedByWhatIsKnownOfThem)
{
    qor_run r = qor_lancer({}, [] {
        classe_de_t k;
        ii aux_champs{}, vide{}, aux_classes{}, pleine{}, creuse{};
        transaction([&] {
            aux_champs = ajouter(k.m, "pmq_location");
            vide = ajouter(k.m, "pmq_location");
            aux_classes = ajouter(k.m, "pmq_location");
            lier(k.classe, attr("pmq_table_ext", "le_pmq_location"), aux_champs);
            lier(k.champ, attr("pmq_col_ext", "le_pmq_location"), aux_champs);
            pleine = ajouter(k.m, "pmq_section");
            creuse = ajouter(k.m, "pmq_section");
            for (const ii* s : {&pleine, &creuse}) lier(*s, attr("pmq_section", "le_pmq_location"), aux_champs);
            lier(k.champ, attr("pmq_col_ext", "le_pmq_section"), pleine);
            ii autre = ajouter(k.m, "pmq_table_ext");
            lier(autre, attr("pmq_table_ext", "le_table"), table(k.m, "U"));
            lier(autre, attr("pmq_table_ext", "le_pmq_location"), aux_classes);
        });
        {
            page_pmq p(k.m.schema, "repres_velq", 22562);
            ASSERT_NE(p.f, 0u);
            const std::vector<std::string> l = lignes(p.f, 10);
            EXPECT_EQ(std::multiset<std::string>(l.begin(), l.end()), (std::multiset<std::string>{"T", "U"}));
        }
        {
            page_pmq p(k.m.schema, "repres_velq", 22554);
            ASSERT_NE(p.f, 0u);
            EXPECT_FALSE(dlg_est_montre_item(p.f, 10));
            const std::vector<std::string> l = lignes(p.f, 12);
            EXPECT_EQ(std::multiset<std::string>(l.begin(), l.end()),
                      (std::multiset<std::string>{"Indexed Fields", "None", "Classes"}));
            const uint32_t avant = ecrans_ouverts_nb();
            const int bips = gui_nb_bips();
            simul_liste_double_clic(p.f, 12, 0);
            EXPECT_EQ(ecrans_ouverts_nb(), avant) << "a location's row opens nothing";
            EXPECT_EQ(gui_nb_bips(), bips) << "and is no mistake to beep at";
        }
        page_pmq p(k.classe, "pmq_table_ext", 22563);
        ASSERT_NE(p.f, 0u);
        EXPECT_TRUE(dlg_est_montre_item(p.f, 14));
        EXPECT_FALSE(dlg_est_montre_item(p.f, 10));
        const std::vector<std::string> l = lignes(p.f, 14);
        EXPECT_EQ(std::multiset<std::string>(l.begin(), l.end()), (std::multiset<std::string>{"", "Unused"}));
    });
    EXPECT_TRUE(r.corps_execute);
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

/* A relationship seen as a hierarchy shows its direction and the table it leads to and stores its
** type; its Comment is its direction's, stored with OK. */
TEST(PmqPages, AHierarchyRelationshipAndItsDirectionsComment)
{
    qor_run r = qor_lancer({}, [] {
        modele m = nouveau();
        const ii jointure = pmq_essai::jointure_creer(m);
        ii direction{};
        ASSERT_TRUE(bdut_join(base(), &jointure, attr("pmq_dir_ext", "le_direction"), &direction));
        transaction([&] { ecrire_texte(direction, attr("direction", "notice"), "one order, one customer"); });
        {
            page_pmq p(jointure, "pmq_dir_ext", 22569);
            ASSERT_NE(p.f, 0u);
            EXPECT_EQ(dlg_libelle(p.f, 41), "is placed by");
            EXPECT_EQ(dlg_libelle(p.f, 43), "CUSTOMER");
            simul_saisir(p.f, 4, "3");
            simul_presser(p.f, 1);
        }
        EXPECT_EQ(lire_texte(jointure, attr("pmq_dir_ext", "reltype")), "3");
        {
            page_pmq p(jointure, "pmq_dir_ext", 6003);
            ASSERT_NE(p.f, 0u);
            EXPECT_EQ(dlg_libelle(p.f, 10), "one order, one customer");
            simul_saisir(p.f, 10, "checked nightly");
            simul_presser(p.f, 1);
        }
        EXPECT_EQ(lire_texte(direction, attr("direction", "notice")), "checked nightly");
    });
    EXPECT_TRUE(r.corps_execute);
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

/* The Description's "Calculated" box shows and sets whether the field's column is derived by a
** function, stored with OK only; the group flag is left as it was, and the pages popup stays. */
TEST(PmqPages, TheCalculatedBoxOfAFieldSetsItsColumnsDerivationOnOk)
{
    qor_run r = qor_lancer({}, [] {
        champ_accept k(-1);
        transaction([&] { poser(k.champ, "pmq_col_ext", "is_group", 1); });
        for (const uint32_t voulu : {1u, 0u}) {
            page_pmq p(k.champ, "pmq_col_ext", 22571);
            ASSERT_NE(p.f, 0u);
            EXPECT_EQ(dlg_get_porte(p.f, 6), voulu ? 0 : 1) << voulu;
            EXPECT_FALSE(dlg_est_montre_item(p.f, 55)) << "the group part is the page's own";
            EXPECT_TRUE(dlg_est_montre_item(p.f, 90));
            simul_cocher(p.f, 6, int(voulu));
            EXPECT_TRUE(dlg_est_montre_item(p.f, 90)) << "showing by the box leaves the pages popup";
            EXPECT_EQ(entier(k.col, "colonne", "est_deriv_fn"), 1u - voulu) << "nothing stored before OK";
            simul_presser(p.f, 1);
            EXPECT_EQ(entier(k.col, "colonne", "est_deriv_fn"), voulu);
            EXPECT_EQ(entier(k.champ, "pmq_col_ext", "is_group"), 1u);
        }
    });
    EXPECT_TRUE(r.corps_execute);
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}
