/*
** The application pass on a small model: a root schema with two tables and
** a business rule, a generated module (a display window with fields,
** specifications, a symbol's code, actions and properties, and a table
** without actions) and a module that is not generated (an entry window
** that must carry a hidden key, a rule that is skipped), read into the
** generation tables; the rows checked where the walk decides something.
*/
#include "tests/addins/pbuilder/pb_modele.h"

#include <cstring>
#include <string>
#include <vector>

using pb_essai::ajouter;
using pb_essai::lignes;

namespace {

/* The root schema's tables and columns as the table pass leaves them. */
void racine_poser(const char* table, const std::vector<std::pair<const char*, int32_t>>& colonnes)
{
    gen_table_ligne t{};
    std::strcpy(t.nom_code, table);
    // The row number returned here is what each column stores as its table, so the table row has
    // to be appended first.
    const int32_t no = ajouter(PB(gen_table), t);
    // Columns are numbered across tables in the order they are appended: after the two calls of
    // the test, clients.nom is 0, clients.pays 1, commandes.no 2 and commandes.client 3. The
    // expected `colonne` values of the fields are these numbers, so adding or reordering columns
    // shifts them.
    for (auto [nom, cle] : colonnes) {
        gen_colonne_ligne c{};
        c.table = no;
        std::strcpy(c.nom_code, nom);
        c.est_cle_primaire = cle;
        c.classe_type = 1;
        // The length posed here is 6 for each column, whereas the field Nom is expected with 30:
        // that length comes from the model's column, not from this row.
        c.longueur = 6;
        ajouter(PB(gen_colonne), c);
    }
}

// Gives the position of the first row bearing the name, or -1. Callers must test the result before
// indexing with it; the test also uses -1 as proof that the refused window left no row.
template <class T>
int32_t trouver(const std::vector<T>& v, const char* nom)
{
    for (size_t i = 0; i < v.size(); ++i)
        if (std::strcmp(v[i].nom, nom) == 0) return int32_t(i);
    return -1;
}

}  // namespace

// Builds the whole model first, then opens the session, fills the generation tables the pass looks
// things up in, runs the pass once and reads the rows back. An ASSERT that fails leaves just the
// inner function, so the exit status and the count of remaining blocks are still checked at the
// end.
TEST(PbApplication, ModulesWindowsFieldsActionsAndRules)
{
    qor_run r = qor_lancer({}, [] {
        pb_essai::modele m = pb_essai::modele_creer();
        ii clients = m.table("Clients", "CLIENTS");
        ii r_nom = m.colonne(clients, "Nom", "Text", 30);
        ii r_pays = m.colonne(clients, "Pays", "Text", 2);
        ii commandes = m.table("Commandes", "COMMANDES");
        // The model's Commandes has no key column; `no` exists just in the rows posed by
        // racine_poser. The window on this table therefore cannot show its key, which is what
        // forces the hidden field pk_no.
        ii r_client = m.colonne(commandes, "Client", "Number");
        ii credit = m.check(clients, "Credit", nullptr);
        m.caracteristique(credit, "PB CONSTRAINT PARM", "nom");
        ii sans_code = m.check(clients, "Sans code", nullptr);
        // A root rule without a coded name must not reach the rule rows: Credit is the one root
        // rule expected there.
        m.transaction("no code", [&] { essai::texte(m.b, sans_code, "contrainte", "nom_code", nullptr); });
        m.poser(credit, "contrainte", "notice", "credit < 1000");

        /* Module 0, generated. */
        ii ventes = m.sous_schema("VENTES", "Sales", "Sal 1", "The sales");
        // The module row must carry the `nom` of the object reached through le_represent, so that
        // object is kept here and its value read back for the comparison.
        ii ventes_rep{};
        bdut_join(m.b, &ventes, essai::attr("repres_velq", "le_represent"), &ventes_rep);
        ii t1 = m.table_de(ventes, "Clients", "CLIENTS", &clients);
        m.poser(t1, "table", "notice", "customers table");
        /* A table whose window statement the parser refuses: no window, so
        ** nothing of it may land on the window made current before. */
        ii t_rejet = m.table_de(ventes, "Rejet", "REJET", nullptr);
        // The column, its specification and the second action give the refused window something to
        // leave behind. None of it may appear: no field VALEUR among the five, no "Ajout rejet"
        // among the six actions.
        ii c_rejet = m.colonne_de(ventes, t_rejet, "Valeur", "VALEUR", "Number");
        m.poser(c_rejet, "colonne", "spec_query", "x");
        m.action(ventes, t_rejet, "Display", "Window Rejet((");
        m.action(ventes, t_rejet, "Add", "Ajout rejet");
        m.evidence(ventes, t1, true);
        ii c_nom = m.colonne_de(ventes, t1, "Nom", "NOM", "Text", 30, false, &r_nom);
        m.poser(c_nom, "colonne", "spec_query", "?? asc");
        m.poser(c_nom, "colonne", "spec_insert", "'unknown'");
        m.caracteristique(c_nom, "PB EDIT STYLE", "ddlb");
        ii c_pays = m.colonne_de(ventes, t1, "Pays", "PAYS", "Text", 2, true, &r_pays);
        m.poser(c_pays, "colonne", "spec_query", "Lup_Pays");
        ii c_total = m.colonne_de(ventes, t1, "Total", "TOTAL", "Number");
        m.poser(c_total, "colonne", "est_temporaire", 1u);
        ii c_note = m.colonne_de(ventes, t1, "Note", "NOTE", "Memo");
        // Note is handed to the window, so it counts in nb_champs, but it becomes no field, and
        // its "x", which would otherwise be a rule, gives none.
        m.poser(c_note, "colonne", "est_temporaire", 1u);
        m.poser(c_note, "colonne", "spec_query", "x");
        ii c_copie = m.colonne_de(ventes, t1, "Copie", "COPIE", "Text", 10);
        // Marked as derived by copy without any column to copy from: it yields neither a field nor
        // a rule, and is not counted in nb_champs either.
        m.poser(c_copie, "colonne", "est_deriv_cpy", 1u);
        m.poser(c_copie, "colonne", "spec_query", "x");
        m.colonne_de(ventes, t1, "Sans domaine", "SANS", nullptr);

        // The leading blanks must not matter: the window is found as "clients" and the action is
        // listed as "Window Clients".
        ii a_fenetre = m.action(ventes, t1, "Display", "  Window Clients");
        m.caracteristique(a_fenetre, "PB WINDOW DESC", "Our customers");
        // The code travels with the lookup rule of Pays: the rule is written twice, and the second
        // row owns the text.
        m.symbole(ventes, a_fenetre, c_pays, "Lup_Pays", "SELECT pays");
        ii a_ajout = m.action(ventes, t1, "Add", "Ajouter", "AJOUT");
        m.poser(a_ajout, "action", "definition", "DEF");
        m.poser(a_ajout, "action", "pre_condition", "PRE");
        ii a_calcul = m.action(ventes, t1, "Calcul", "total_by_order", "TOTAL_CALC");
        m.poser(a_calcul, "action", "notice", "sum of the lines");
        ii a_print = m.action(ventes, t1, "Print", "Imprimer");
        // The value has 14 characters and is expected back as "1234567890", cut to ten.
        m.caracteristique(a_print, "PB ACTION MODE", "12345678901234");
        m.caracteristique(t1, "PB DW COLOR", "255");
        // An action without a category gives no window action row.
        m.action(ventes, t1, nullptr, "sans categorie");

        ii t2 = m.table_de(ventes, "Pays", "PAYS_T", nullptr);
        m.colonne_de(ventes, t2, "Code", "CODE", "Text", 2);

        // Both rules have Credit as super rule. Limite differs from it by name and is kept; the
        // second is the same as its super rule and is left out.
        m.regle(ventes, t1, "Limite", &credit);
        m.regle(ventes, t1, "Credit", &credit);

        /* Module 1, marked as not generated. */
        ii archives = m.sous_schema("ARCHIVES", "Archives", "/old");
        ii t3 = m.table_de(archives, "Commandes", "COMMANDES", &commandes);
        m.poser(t3, "table", "notice", "the orders");
        m.colonne_de(archives, t3, "Client", "CLIENT", "Number", -1, true, &r_client);
        m.action(archives, t3, "Query", "Fenetre Commandes");
        m.regle(archives, t3, "Ignored");

        pb_essai::session s(m.b);
        PB(mots_cles_charger)();
        racine_poser("clients", {{"nom", 0}, {"pays", 0}});
        racine_poser("commandes", {{"no", 1}, {"client", 0}});
        // Domains are numbered in this order, so Text is 0 and Number 1; the fields' no_domaine is
        // checked against these numbers.
        PB(domaine_ajouter)("Text", "TEXT", "CHAR", 0, 0);
        PB(domaine_ajouter)("Number", "NUMBER", "INTEGER", 0, 0);
        // Parses the refused statement by itself before the pass. If the parser ever accepted it,
        // the test would stop here instead of blaming the pass for a window that is then
        // legitimate.
        PB(action_texte_fixer)("Window Rejet((");
        ASSERT_NE(PB(action_analyser)(), 0) << "the statement of the case is one the parser refuses";
        PB(application_passe)(m.schema);

        auto modules = lignes<gen_module_ligne>(PB(gen_module));
        ASSERT_EQ(modules.size(), 2u);
        EXPECT_STREQ(modules[0].nom_local, "VENTES");
        EXPECT_EQ(modules[0].nom, essai::lire(m.b, ventes_rep, "represent", "nom"));
        // "Sal 1" is lower-cased and loses its blank.
        EXPECT_STREQ(modules[0].prefixe, "sal1");
        EXPECT_STREQ(modules[0].notice, "The sales");
        EXPECT_STREQ(modules[1].nom_local, "ARCHIVES") << "a module not generated is read all the same";

        auto fenetres = lignes<gen_fenetre_ligne>(PB(gen_fenetre));
        // Windows are looked up by name because the table also keeps the dropped one; the
        // positions found are then compared with the window number stored in fields and
        // properties.
        const int32_t f_clients = trouver(fenetres, "clients");
        const int32_t f_pays = trouver(fenetres, "pays");
        const int32_t f_commandes = trouver(fenetres, "commandes");
        ASSERT_GE(f_clients, 0);
        ASSERT_GE(f_pays, 0);
        ASSERT_GE(f_commandes, 0);
        EXPECT_EQ(fenetres[f_clients].module, 0);
        EXPECT_STREQ(fenetres[f_clients].description, "Our customers") << "a display action's description";
        EXPECT_STREQ(fenetres[f_clients].table_nom_code, "clients");
        EXPECT_EQ(fenetres[f_clients].table, 0);
        EXPECT_EQ(fenetres[f_clients].mode, 1) << "the table is highlighted";
        // Nom, Pays, Total and Note make four. Copie and the column without a domain are not
        // counted.
        EXPECT_EQ(fenetres[f_clients].nb_champs, 4) << "every column handed over counts, the memo too";
        // The row stays in place with module -1, so the numbers of the windows around it do not
        // change.
        EXPECT_EQ(fenetres[f_pays].module, -1) << "a table without actions drops its window";
        EXPECT_EQ(trouver(fenetres, "rejet"), -1);
        EXPECT_EQ(fenetres[f_commandes].module, 1);
        EXPECT_STREQ(fenetres[f_commandes].description, "") << "a query action gives no description";

        auto champs = lignes<gen_champ_ligne>(PB(gen_champ));
        ASSERT_EQ(champs.size(), 5u);
        EXPECT_STREQ(champs[0].nom, "nom");
        EXPECT_STREQ(champs[0].libelle, "Nom");
        EXPECT_STREQ(champs[0].domaine, "text");
        EXPECT_EQ(champs[0].colonne, 0);
        EXPECT_EQ(champs[0].no_domaine, 0);
        EXPECT_EQ(champs[0].obligatoire, 1);
        EXPECT_EQ(champs[0].fenetre, f_clients);
        EXPECT_EQ(champs[0].longueur, 30);
        EXPECT_EQ(champs[0].recherche, 2);
        EXPECT_EQ(champs[0].tri, 1);
        EXPECT_EQ(champs[0].defaut_insert, 1);
        EXPECT_STREQ(champs[1].nom, "pays");
        EXPECT_EQ(champs[1].colonne, 1);
        EXPECT_EQ(champs[1].regle_lookup, 1);
        EXPECT_EQ(champs[1].a_code, 1);
        EXPECT_STREQ(champs[2].nom, "total");
        EXPECT_EQ(champs[2].colonne, -1) << "a temporary column without a super column: no source";
        EXPECT_EQ(champs[2].temporaire, 1);
        EXPECT_EQ(champs[2].no_domaine, 1);
        EXPECT_STREQ(champs[3].nom, "client");
        EXPECT_EQ(champs[3].fenetre, f_commandes);
        // commandes.client is the fourth column posed, hence 3, past the two of clients and the
        // key.
        EXPECT_EQ(champs[3].colonne, 3);
        EXPECT_STREQ(champs[4].nom, "pk_no") << "the entry window carries the key it does not show";
        EXPECT_EQ(champs[4].cache, 1);
        EXPECT_EQ(champs[4].fenetre, f_commandes);

        /* Rules: only the fields' own; the memo and the copy without a source give none. */
        auto regles = lignes<gen_regle_champ_ligne>(PB(gen_regle_champ));
        // Pairs of field number and rule code, in the order written. Code 3 appears twice for
        // field 1: the lookup itself, then its copy that carries the symbol's code.
        std::vector<std::pair<int32_t, int32_t>> vues;
        for (const auto& x : regles) vues.push_back({x.champ, x.code});
        EXPECT_EQ(vues, (std::vector<std::pair<int32_t, int32_t>>{{0, 1}, {0, 6}, {0, 2}, {1, 3}, {1, 3}}));
        EXPECT_STREQ(regles[3].texte, "lup_pays");
        EXPECT_EQ(regles[4].a_code, 1);
        auto textes = lignes<gen_texte_ligne>(PB(gen_texte));
        // Texts of other owners share this table, so the loop keeps kind 3 alone, and the flag
        // makes the test fail if no such text exists. Its owner 4 is the position of the second
        // lookup row.
        bool code_vu = false;
        for (const auto& t : textes)
            if (t.genre_proprietaire == 3) {
                code_vu = true;
                EXPECT_EQ(t.proprietaire, 4);
                EXPECT_STREQ(t.texte, "SELECT pays");
            }
        EXPECT_TRUE(code_vu);

        /* Window actions: every categorised action but the computation. */
        auto actions = lignes<gen_action_fenetre_ligne>(PB(gen_action_fenetre));
        // Category and name are joined so that a single comparison checks presence, absence and
        // order together.
        std::vector<std::string> categories;
        for (const auto& a : actions) categories.push_back(std::string(a.categorie) + " " + a.nom);
        /* The columns' Query and Insert symbols, set before the table had such actions, made them. */
        EXPECT_EQ(categories, (std::vector<std::string>{"QUE Query", "ADD Insert", "DIS Window Clients", "ADD Ajouter",
                                                         "PRI Imprimer", "QUE Fenetre Commandes"}));
        ASSERT_EQ(actions.size(), 6u);
        EXPECT_STREQ(actions[3].nom_code, "AJOUT");
        EXPECT_STREQ(actions[4].nom_code, "Imprimer") << "the name stands for a missing coded name";
        EXPECT_EQ(actions[3].a_textes, 1);

        auto proprietes = lignes<gen_propriete_ligne>(PB(gen_propriete));
        // The window description and the column's edit style are not in this list: the first ends
        // in the window row, the second in the column list read further down.
        ASSERT_EQ(proprietes.size(), 2u);
        EXPECT_EQ(proprietes[0].genre, 7);
        EXPECT_EQ(proprietes[0].code, 34);
        EXPECT_EQ(proprietes[0].proprietaire, f_clients);
        // The action's property is filed under its category in lower case, not under its name
        // Imprimer.
        EXPECT_STREQ(proprietes[0].nom_proprietaire, "print");
        EXPECT_STREQ(proprietes[0].valeur, "1234567890");
        EXPECT_EQ(proprietes[1].genre, 2);
        EXPECT_EQ(proprietes[1].code, 14);
        EXPECT_EQ(proprietes[1].proprietaire, f_clients);
        EXPECT_STREQ(proprietes[1].nom_proprietaire, "clients");

        /* Rules: the root's with a code, then the generated module's that differ from their super rule. */
        auto contraintes = lignes<gen_contrainte_ligne>(PB(gen_contrainte));
        // Absent are the rule without a coded name, the module's Credit and the rule of the module
        // that is not generated.
        ASSERT_EQ(contraintes.size(), 2u);
        EXPECT_STREQ(contraintes[0].nom, "Credit");
        EXPECT_EQ(contraintes[0].genre, 1);
        EXPECT_STREQ(contraintes[0].table_nom_code, "clients");
        EXPECT_STREQ(contraintes[0].texte, "credit < 1000");
        EXPECT_STREQ(contraintes[1].nom, "Limite");
        EXPECT_EQ(contraintes[1].genre, 2);
        EXPECT_EQ(contraintes[1].module, 0);

        /* The fields' properties of a module, read again on demand. */
        PB(champ_proprietes_lire)(ventes, 0);
        auto colonnes = lignes<gen_propriete_ligne>(PB(gen_propriete_colonne));
        ASSERT_EQ(colonnes.size(), 1u);
        EXPECT_EQ(colonnes[0].genre, 4);
        EXPECT_EQ(colonnes[0].proprietaire, 0);
        EXPECT_STREQ(colonnes[0].nom_proprietaire, "nom");
        EXPECT_STREQ(colonnes[0].valeur, "ddlb");
        // The second module has no column property, so an empty list shows that the row read for
        // the first one was removed.
        PB(champ_proprietes_lire)(archives, 1);
        EXPECT_TRUE(lignes<gen_propriete_ligne>(PB(gen_propriete_colonne)).empty()) << "emptied before each reading";
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}
