/*
** Actions and their column symbols, indexes and procedures: new actions are
** named and numbered in their table, a column's specification and the
** symbol of the first action of its category follow each other both ways,
** a new index is unique when its key identifies rows, and new procedures
** get their flags.
*/
#include "tests/modeller/behaviour/relationnel/rel_test.h"

#include "modeller/behaviour/comportement.h"
#include "modeller/behaviour/relationnel/comportement_relationnel.h"

#include "repository/api/ii_membres.h"

#include <algorithm>
#include <cstring>

/* The work-mode word (modeller/commands/commandes.h, whose selection flags
** collide with the screens' header this test includes). */
extern uint32_t mode_travail;

namespace {

using namespace rel_essai;
constexpr uint32_t MODE_DELPHI_BIT = 0x2;

ii nouvelle(const char* c)
{
    ii x{};
    bdut_add(base(), &x, comp(c));
    return x;
}

/* The root schema's category of action of that kind (0 Query, 1 Update, 2 Insert). */
ii categorie(const modele& m, uint32_t numero)
{
    for (const ii& c : ii_membres(base(), &m.schema, attr("repres_velq", "les_categ_action")))
        if (lire(c, "categ_action", "categorie") == std::to_string(numero)) return c;
    ADD_FAILURE() << "no category of action " << numero;
    return {};
}

ii action(const modele& m, const ii& t, const ii* categ, const char* nom = nullptr)
{
    ii a = nouvelle("action");
    lier(a, attr("action", "le_table"), t);
    lier(a, attr("action", "le_repres_velq"), m.schema);
    if (categ) lier(a, attr("action", "le_categ_action"), *categ);
    if (nom) ecrire_texte(a, attr("action", "nom"), nom);
    return a;
}

ii symbole(const modele& m, const ii& a, const ii& c, const char* s)
{
    ii x = nouvelle("action_col");
    lier(x, attr("action_col", "le_action"), a);
    lier(x, attr("action_col", "le_colonne"), c);
    (void)m;
    ecrire_texte(x, attr("action_col", "symbole"), s);
    return x;
}

/* A run of the program with a new model: the body gets it. */
template <class F>
void lancer(F corps)
{
    qor_run r = qor_lancer({}, [&] { corps(nouveau()); });
    EXPECT_TRUE(r.corps_execute);
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

}  // namespace

TEST(Actions, NewActionsAreNamedAndNumberedInTheirTable)
{
    lancer([](const modele& m) {
        ii t = table(m, "T");
        ii query = categorie(m, 0);
        ii a1{}, a2{}, q1{}, q2{};
        transaction([&] {
            a1 = action(m, t, nullptr);
            a2 = action(m, t, nullptr);
        });
        /* Which of the two is met first is the log's order. */
        std::vector<std::string> noms = {lire(a1, "action", "nom"), lire(a2, "action", "nom")};
        std::vector<std::string> numeros = {lire(a1, "action", "sequence"), lire(a2, "action", "sequence")};
        std::sort(noms.begin(), noms.end());
        std::sort(numeros.begin(), numeros.end());
        EXPECT_EQ(noms, (std::vector<std::string>{"Action-1", "Action-2"}));
        EXPECT_EQ(numeros, (std::vector<std::string>{"10", "20"}));

        const std::string nom_query = lire(query, "categ_action", "nom");
        transaction([&] { q1 = action(m, t, &query); });
        EXPECT_EQ(lire(q1, "action", "nom"), nom_query) << "the category's name when the table lacks it";
        transaction([&] { q2 = action(m, t, &query); });
        EXPECT_EQ(lire(q2, "action", "nom"), nom_query + "1") << "then numbered, without a separator";

        /* An emptied sequence is given again; a name given is kept. */
        ii nommee{};
        transaction([&] {
            vider(a1, "action", "sequence");
            nommee = action(m, t, nullptr, "Mine");
        });
        const std::string n = lire(a1, "action", "sequence");
        EXPECT_TRUE(n == "50" || n == "60") << n << ": after the table's last, 40";
        EXPECT_EQ(lire(nommee, "action", "nom"), "Mine");

        /* An action of a view opens neither on its columns page nor on a physical page. */
        ii vue = table(m, "V"), sur_vue{};
        transaction([&] {
            poser(vue, "table", "est_vue", 1);
            sur_vue = action(m, vue, nullptr);
        });
        struct cas {
            const ii* action;
            uint32_t page;
            int refusee;
        };
        for (const cas& k : {cas{&sur_vue, 11093, 1}, cas{&sur_vue, 11700, 1}, cas{&sur_vue, 11208, 1},
                             cas{&sur_vue, 11092, 0}, cas{&a1, 11093, 0}, cas{&a1, 11700, 0}}) {
            meta_page page{};
            page.no_ressource = uint16_t(k.page);
            intptr_t message[2] = {COMP_PAGE, reinterpret_cast<intptr_t>(&page)};
            EXPECT_EQ(action_comportement(k.action, message), k.refusee) << k.page << (k.action == &a1 ? " table" : " view");
        }
    });
}

TEST(Actions, ColumnSpecificationsAndFirstActionSymbolsFollowEachOther)
{
    lancer([](const modele& m) {
        ii t = table(m, "T");
        ii c = colonne(m, t, "C"), d = colonne(m, t, "D");
        ii query = categorie(m, 0), insert = categorie(m, 2);

        /* A specification with no action of its kind makes the action and the symbol. */
        transaction([&] { ecrire_texte(c, attr("colonne", "spec_insert"), "I"); });
        ii ins{};
        ASSERT_TRUE(action_premiere(base(), &t, 2, &ins));
        EXPECT_EQ(suivre(ins, "action", "le_categ_action").objet, insert.objet);
        auto symboles = ii_membres(base(), &c, attr("colonne", "les_action_col"));
        ASSERT_EQ(symboles.size(), 1u);
        EXPECT_EQ(lire(symboles[0], "action_col", "symbole"), "I");
        EXPECT_EQ(suivre(symboles[0], "action_col", "le_repres_velq").objet, m.schema.objet);

        /* Two Query actions: the first's symbols are the columns' spec_query. */
        ii q1{}, q2{};
        transaction([&] {
            q1 = action(m, t, &query);
            q2 = action(m, t, &query);
            poser(q1, "action", "sequence", 30);
            poser(q2, "action", "sequence", 40);
            symbole(m, q1, c, "A");
            symbole(m, q2, c, "B");
            symbole(m, q2, d, "Z");
        });
        EXPECT_EQ(lire(c, "colonne", "spec_query"), "A");
        EXPECT_EQ(lire(d, "colonne", "spec_query"), "<null>") << "D has no symbol in the first action";

        /* The second moves first: its symbols replace, D's empty one is cleared back. */
        transaction([&] { poser(q2, "action", "sequence", 5); });
        EXPECT_EQ(lire(c, "colonne", "spec_query"), "B");
        EXPECT_EQ(lire(d, "colonne", "spec_query"), "Z");
        transaction([&] { poser(q2, "action", "sequence", 100); });
        EXPECT_EQ(lire(c, "colonne", "spec_query"), "A");
        EXPECT_EQ(lire(d, "colonne", "spec_query"), "<null>");

        /* Typing on the column rewrites the first action's symbol. */
        transaction([&] { ecrire_texte(c, attr("colonne", "spec_query"), "Q"); });
        ii s{};
        for (const ii& x : ii_membres(base(), &c, attr("colonne", "les_action_col")))
            if (suivre(x, "action_col", "le_action").objet == q1.objet) s = x;
        EXPECT_EQ(lire(s, "action_col", "symbole"), "Q");

        /* Destroying the first Query action makes the next one's symbols the columns'. */
        transaction([&] { bdut_detruire(base(), &q1); });
        EXPECT_EQ(lire(c, "colonne", "spec_query"), "B");
        EXPECT_EQ(lire(d, "colonne", "spec_query"), "Z");
    });
}

TEST(Indexes, UniqueByKeyAndExcludingBitmap)
{
    lancer([](const modele& m) {
        ii t = table(m, "T"), u = table(m, "U");
        struct cas {
            uint32_t categorie;
            const char* conn_max;   /* the key's direction's maximum, null: no direction */
            int64_t unique;
        };
        const cas tableau[] = {
            {0, nullptr, 1}, {1, "1", 1}, {1, "n", 0}, {1, nullptr, 0}, {3, nullptr, 0},
        };
        int n = 0;
        for (const cas& k : tableau) {
            ii index{};
            const std::string nom = "I" + std::to_string(n++);
            transaction([&] {
                ii comb = nouvelle("combinaison");
                lier(comb, attr("combinaison", "le_table"), t);
                lier(comb, attr("combinaison", "le_repres_velq"), m.schema);
                poser(comb, "combinaison", "categorie", k.categorie);
                if (k.conn_max) {
                    ii conn = nouvelle("connecteur");
                    lier(conn, attr("connecteur", "le_repres_velq"), m.schema);
                    ii dir = nouvelle("direction");
                    lier(dir, attr("direction", "le_connecteur"), conn);
                    lier(dir, attr("direction", "le_table"), t);
                    lier(dir, attr("direction", "le_table_etran"), u);
                    lier(dir, attr("direction", "le_repres_velq"), m.schema);
                    ecrire_texte(dir, attr("direction", "conn_max"), k.conn_max);
                    lier(comb, attr("combinaison", "le_direction"), dir);
                }
                index = nouvelle("index");
                lier(index, attr("index", "le_repres_velq"), m.schema);
                ecrire_texte(index, attr("index", "nom"), nom.c_str());
                lier(index, attr("index", "le_combinaison"), comb);
            });
            EXPECT_EQ(entier(index, "index", "unique"), k.unique) << "category " << k.categorie << " max " << (k.conn_max ? k.conn_max : "-");
        }

        ii index{};
        transaction([&] {
            index = nouvelle("index");
            lier(index, attr("index", "le_repres_velq"), m.schema);
            ecrire_texte(index, attr("index", "nom"), "B");
            poser(index, "index", "bitmap", 1);
        });
        EXPECT_EQ(entier(index, "index", "bitmap"), 1) << "bitmap stays on a non-unique index";
        EXPECT_EQ(entier(index, "index", "unique"), 0);
        /* Its physical flags start false, whatever made it. */
        for (const char* a : {"abbreviated", "close", "defer", "erase", "sorted_data", "padded", "no_statistics", "word"})
            EXPECT_EQ(entier(index, "index", a), 0) << a;
        transaction([&] { poser(index, "index", "unique", 1); });
        EXPECT_EQ(entier(index, "index", "bitmap"), 0) << "unique clears bitmap";
    });
}

TEST(Procedures, NewProcedureFlagsAndCategoryDeleteRule)
{
    lancer([](const modele& m) {
        ii p{};
        transaction([&] {
            p = nouvelle("procedure");
            lier(p, attr("procedure", "le_repres_velq"), m.schema);
            ecrire_texte(p, attr("procedure", "nom"), "P");
            poser(p, "procedure", "dba_privilege", 1);
        });
        EXPECT_EQ(entier(p, "procedure", "est_fonction"), 0);
        EXPECT_EQ(entier(p, "procedure", "avec_recompil"), 0);
        EXPECT_EQ(entier(p, "procedure", "dba_privilege"), 1) << "a value given stays";

        /* Pages 11021 and 11044 each belong to one side of the Delphi work mode. */
        struct cas {
            uint32_t page;
            bool delphi;
            int cache;
        };
        for (const cas& k : {cas{11021, true, 1}, cas{11021, false, 0}, cas{11044, true, 0}, cas{11044, false, 1}}) {
            meta_page page{};
            page.no_ressource = uint16_t(k.page);
            if (k.delphi) mode_travail |= MODE_DELPHI_BIT;
            intptr_t message[2] = {COMP_PAGE_MENU, reinterpret_cast<intptr_t>(&page)};
            EXPECT_EQ(zoq_obj_procedure(&p, message), k.cache) << k.page << (k.delphi ? " Delphi" : "");
            mode_travail &= ~MODE_DELPHI_BIT;
        }

        /* A category of a fixed kind may not be deleted from a screen; one of the user's may. */
        ii fixe = categorie(m, 0), libre{};
        transaction([&] {
            libre = nouvelle("categ_action");
            lier(libre, attr("categ_action", "le_repres_velq"), m.schema);
            ecrire_texte(libre, attr("categ_action", "nom"), "Mine");
        });
        EXPECT_NE(lire(libre, "categ_action", "sequence"), "<null>");
        for (auto [occ, masque] : {std::pair{fixe, intptr_t(2)}, std::pair{libre, intptr_t(6)}}) {
            intptr_t message[4] = {COMP_OPERATIONS, 6, 0, 0};
            EXPECT_EQ(zoq_obj_categ_action(&occ, message), 1);
            EXPECT_EQ(message[1], masque);
        }
    });
}
