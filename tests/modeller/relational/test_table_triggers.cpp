/*
** tests/modeller/relational/test_table_triggers.cpp  --  what a table keeps in step when a transaction ends
**
** The row length is summed once per table and trigger pass: a length that a
** later pass imposes (a uniform domain) must still reach the table, in the
** transaction that made the table as in later ones.  A new table's physical
** flags take their defaults, whatever the transaction that made it.  What
** the rules of a pass found of an occurrence does not outlive its destruction.
*/
#include "tests/modeller/screens/ecran_test.h"

#include "modeller/behaviour/comportement.h"
#include "modeller/relational/relationnel.h"

#include "platform/base/sys_temps.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace et;

ii ajouter(const char* c, const char* lien, const ii& proprietaire, const char* nom)
{
    ii x{};
    bdut_add(base(), &x, comp(c));
    lier(x, attr(c, lien), proprietaire);
    ecrire_texte(x, attr(c, "nom"), nom);
    return x;
}

ii colonne_de(const modele& m, const ii& t, const char* nom, uint32_t longueur)
{
    ii c = ajouter("colonne", "le_repres_velq", m.schema, nom);
    lier(c, attr("colonne", "le_table"), t);
    poser(c, "colonne", "longueur", longueur);
    return c;
}

std::string longueur(const ii& t) { return lire_texte(t, attr("table", "longueur")); }

/* Tables T and U in one transaction, T with column C (length 7), U with
** column D (length 3): a column to move from one to the other. */
void deux_tables(const modele& m, ii* t, ii* u, ii* c)
{
    transaction([&] {
        *t = ajouter("table", "le_repres_velq", m.schema, "T");
        *u = ajouter("table", "le_repres_velq", m.schema, "U");
        *c = colonne_de(m, *t, "C", 7);
        colonne_de(m, *u, "D", 3);
    });
}

/* A uniform domain changes its column's length in the pass after the one
** that first summed the table: the table must end with the domain's length. */
TEST(TableTriggers, RowLengthFollowsLengthsLaterPassesImpose)
{
    qor_run r = qor_lancer({}, [] {
        modele m = nouveau();
        ii domaine{}, t{}, large{};
        transaction([&] {
            domaine = ajouter("domaine", "le_projet", m.projet, "LARGE");
            poser(domaine, "domaine", "longueur", 50);
            poser(domaine, "domaine", "valeur_unif", 1);
            t = ajouter("table", "le_repres_velq", m.schema, "T");
            colonne_de(m, t, "A", 7);
            large = colonne_de(m, t, "B", 10);
            lier(large, attr("colonne", "le_domaine"), domaine);
            colonne_de(m, t, "C", 3);
        });
        EXPECT_EQ(lire_texte(large, attr("colonne", "longueur")), "50") << "the domain imposes its length";
        EXPECT_EQ(longueur(t), "60") << "7 + 50 + 3, summed after the domain's pass";

        transaction([&] { poser(domaine, "domaine", "longueur", 65530); });
        transaction([&] { poser(large, "colonne", "nb_decimale", 0); });
        EXPECT_EQ(longueur(t), "65535") << "held at the cap";

        /* Two tables changed in one transaction, each summed on its own. */
        ii u{}, x{};
        transaction([&] {
            u = ajouter("table", "le_repres_velq", m.schema, "U");
            x = colonne_de(m, u, "X", 4);
            colonne_de(m, u, "Y", 5);
        });
        transaction([&] {
            poser(x, "colonne", "longueur", 40);
            poser(large, "colonne", "longueur", 1);
        });
        EXPECT_EQ(longueur(u), "45");
        EXPECT_EQ(longueur(t), "65535") << "the uniform domain takes its length back";
    });
    EXPECT_TRUE(r.corps_execute);
    EXPECT_EQ(r.statut, 0);
}

/* A column moved to another table and changed in one transaction: the
** table read once for its events is the one it has now. */
TEST(TableTriggers, AColumnMovedAndChangedSumsIntoItsNewTable)
{
    qor_run r = qor_lancer({}, [] {
        modele m = nouveau();
        ii t{}, u{}, c{};
        deux_tables(m, &t, &u, &c);
        EXPECT_EQ(longueur(u), "3");
        transaction([&] { poser(c, "colonne", "longueur", 8); });
        EXPECT_EQ(longueur(t), "8");
        transaction([&] {
            lier(c, attr("colonne", "le_table"), u);
            poser(c, "colonne", "sequence", 20);
            poser(c, "colonne", "longueur", 20);
        });
        EXPECT_EQ(longueur(u), "23");
    });
    EXPECT_TRUE(r.corps_execute);
    EXPECT_EQ(r.statut, 0);
}

/* A column's order, given once a pass, is given again when a later
** transaction empties it. */
TEST(TableTriggers, AnOrderEmptiedLaterIsGivenAgain)
{
    qor_run r = qor_lancer({}, [] {
        modele m = nouveau();
        ii t{}, c{};
        transaction([&] {
            t = ajouter("table", "le_repres_velq", m.schema, "T");
            c = ajouter("colonne", "le_repres_velq", m.schema, "C");
            lier(c, attr("colonne", "le_table"), t);
        });
        EXPECT_EQ(lire_texte(c, attr("colonne", "sequence")), "10");
        transaction([&] {
            bd_valeur v = cpt::nul(attr("colonne", "sequence"));
            bdut_modifier(base(), &c, attr("colonne", "sequence"), &v);
        });
        EXPECT_EQ(lire_texte(c, attr("colonne", "sequence")), "10");
    });
    EXPECT_TRUE(r.corps_execute);
    EXPECT_EQ(r.statut, 0);
}

/* A column's modification date becomes its table's, the one it has when
** the transaction ends. */
TEST(TableTriggers, AColumnsDateDatesItsTable)
{
    qor_run r = qor_lancer({}, [] {
        modele m = nouveau();
        ii t{}, c{};
        transaction([&] {
            t = ajouter("table", "le_repres_velq", m.schema, "T");
            c = colonne_de(m, t, "C", 7);
        });
        const uint32_t jour = today_to_pkdate(ctx());
        transaction([&] { poser(c, "colonne", "date_modif", jour - 7); });
        EXPECT_EQ(lire_texte(t, attr("table", "date_modif")), lire_texte(c, attr("colonne", "date_modif")));
        transaction([&] {
            poser(c, "colonne", "date_modif", jour - 5);
            poser(c, "colonne", "date_modif", jour - 3);
        });
        EXPECT_EQ(lire_texte(t, attr("table", "date_modif")), lire_texte(c, attr("colonne", "date_modif")));
        EXPECT_NE(lire_texte(t, attr("table", "date_modif")), lire_texte(t, attr("table", "date_creation")));
    });
    EXPECT_TRUE(r.corps_execute);
    EXPECT_EQ(r.statut, 0);
}

/* The passes of one transaction keep each column's table as the walk of
** its table's columns found it; a column moved in a later transaction and
** dated with it dates the table it has now, not the one found before. */
TEST(TableTriggers, AColumnMovedAndDatedDatesItsNewTable)
{
    qor_run r = qor_lancer({}, [] {
        modele m = nouveau();
        ii t{}, u{}, c{};
        deux_tables(m, &t, &u, &c);
        const uint32_t jour = today_to_pkdate(ctx());
        transaction([&] { poser(c, "colonne", "date_modif", jour - 7); });
        EXPECT_EQ(lire_texte(t, attr("table", "date_modif")), lire_texte(c, attr("colonne", "date_modif")));
        const std::string avant = lire_texte(u, attr("table", "date_modif"));
        transaction([&] {
            lier(c, attr("colonne", "le_table"), u);
            poser(c, "colonne", "sequence", 20);
            poser(c, "colonne", "date_modif", jour - 9);
        });
        EXPECT_EQ(lire_texte(u, attr("table", "date_modif")), lire_texte(c, attr("colonne", "date_modif")));
        EXPECT_NE(lire_texte(u, attr("table", "date_modif")), avant);
        EXPECT_NE(lire_texte(t, attr("table", "date_modif")), lire_texte(c, attr("colonne", "date_modif")))
            << "the former table keeps its date";
    });
    EXPECT_TRUE(r.corps_execute);
    EXPECT_EQ(r.statut, 0);
}

/* The flags of a new table default to false, those kept as identifiers to "0";
** what the creating transaction gave stays. */
TEST(TableTriggers, NewTableFlagsTakeTheirDefaults)
{
    qor_run r = qor_lancer({}, [] {
        modele m = nouveau();
        ii t{}, donne{};
        transaction([&] {
            t = ajouter("table", "le_repres_velq", m.schema, "T");
            donne = ajouter("table", "le_repres_velq", m.schema, "GIVEN");
            poser(donne, "table", "cache", 1);
            ecrire_texte(donne, attr("table", "filegroup_defaut"), "1");
        });
        for (const char* drapeau : {"journaling", "cache", "data_compress", "parallelisme", "degre_defaut",
                                    "instnc_defaut", "drop_restrict", "key_compress", "filegroup_defaut",
                                    "filegroup_cols_defaut"})
            EXPECT_EQ(lire_texte(t, attr("table", drapeau)), "0") << drapeau;
        EXPECT_EQ(lire_texte(t, attr("table", "pctfree")), "<null>") << "numbers that are no flags stay null";
        EXPECT_EQ(lire_texte(donne, attr("table", "cache")), "1");
        EXPECT_EQ(lire_texte(donne, attr("table", "filegroup_defaut")), "1");
        EXPECT_EQ(lire_texte(donne, attr("table", "journaling")), "0");
    });
    EXPECT_TRUE(r.corps_execute);
    EXPECT_EQ(r.statut, 0);
}

/* What a rule found of its event's occurrence at each of its events, the
** occurrence destroyed at the second. */
std::vector<bool> g_trouvees;
void detruire_colonne(trig_appel* t)
{
    g_trouvees.push_back(evenement_existe(t));
    if (g_trouvees.size() == 2) bdut_detruire(t->base, t->occurrence);
}

/* A column renamed, recoded and aliased in one transaction: the rules meet
** it for three events of one pass, and one destroys it at the second; what
** the rules found of it before must not outlive the destruction. */
TEST(TableTriggers, AColumnARuleDestroysMidPassIsFoundGone)
{
    qor_run r = qor_lancer({}, [] {
        modele m = nouveau();
        ii t{}, c{}, garde{};
        transaction([&] {
            t = ajouter("table", "le_repres_velq", m.schema, "T");
            c = colonne_de(m, t, "C", 7);
            garde = colonne_de(m, t, "D", 3);
        });
        /* Goes with the run's other triggers. */
        cpt::trig_enregistrer(0x5288 | BD_TRIG_SANS_VALEUR, &detruire_colonne, {},
                              {"colonne.nom", "colonne.nom_code", "colonne.alias"});
        transaction([&] {
            ecrire_texte(c, attr("colonne", "nom"), "C2");
            ecrire_texte(c, attr("colonne", "nom_code"), "C2");
            ecrire_texte(c, attr("colonne", "alias"), "C2");
        });
        EXPECT_EQ(g_trouvees, (std::vector<bool>{true, true, false}));
        EXPECT_FALSE(cpt::existe(base(), &c));
        EXPECT_TRUE(cpt::existe(base(), &garde));
        EXPECT_EQ(longueur(t), "3") << "the table sums the column left";
    });
    EXPECT_TRUE(r.corps_execute);
    EXPECT_EQ(r.statut, 0);
}

}  // namespace
