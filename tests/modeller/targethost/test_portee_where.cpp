/*
** The scope macros of catalogue queries and extraction scripts become
** conditions: owners joined by OR, IN lists of the selected objects or NOT
** IN lists of the others, a line break every fifth name, the key's prefix
** and suffix; and whatever a catalogue or a user gave as a name goes in as
** a string literal (or a number), so that a name never changes the query.
*/
#include "../shell/qor_test.h"

#include "modeller/targethost/cible_reverse.h"
#include "platform/base/str_dyn.h"
#include "platform/base/vec.h"

#include <memory>

namespace {

const char* const PORTEES[] = {"scope_table", "scope_view", "scope_proc"};

struct portee {
    contexte_module* ctx = qor_ctx();
    std::unique_ptr<cible_descripteur> d = std::make_unique<cible_descripteur>();
    std::vector<hmem> listes;

    portee()
    {
        d->ctx = ctx;
        d->scope_names = PORTEES;
        d->nb_scope_names = 3;
        d->user_expr = "user_id()";
        d->user_expr_type = 5;
        std::strcpy(d->database_name, "ven'tes");
        vec_allouer(ctx, &d->owner_scope, 0, sizeof(portee_proprietaire), 0, 0);
    }
    ~portee()
    {
        for (hmem l : listes) vec_liberer(ctx, l);
        vec_liberer(ctx, d->owner_scope);
    }
    /* An owner; `tables` lists its tables, those named in `choisies` selected (empty: every object). */
    void proprietaire(const char* nom, int nb_tables = 0, std::vector<int> choisies = {}, bool choisi = true)
    {
        portee_proprietaire p{};
        p.selectionne = choisi;
        std::strncpy(p.nom, nom, sizeof p.nom - 1);
        if (nb_tables) {
            hmem l = vec_allouer(ctx, nullptr, 0, sizeof(portee_objet), 0, 0);
            listes.push_back(l);
            for (int i = 1; i <= nb_tables; i++) {
                portee_objet o{};
                o.selectionne = std::find(choisies.begin(), choisies.end(), i) != choisies.end();
                std::snprintf(o.nom, sizeof o.nom, "t%d", i);
                vec_inserer(ctx, l, -1, &o);
            }
            p.selections[0] = l;
        }
        vec_inserer(ctx, d->owner_scope, -1, &p);
    }
    std::string where(const char* macro, int32_t* pris = nullptr)
    {
        str_dyn s = str_dyn_init(ctx, nullptr);
        int32_t n = extraction_portee_where(s, macro, d.get());
        std::string r = n ? str_dyn_get_texte(ctx, s) : "<none>";
        str_dyn_free(ctx, s);
        if (pris) *pris = n;
        return r;
    }
};

TEST(PorteeWhere, OwnersAndObjectListsBecomeConditionsOfLiterals)
{
    qor_run r = qor_lancer({}, [] {
        {
            portee p;
            for (const char* n : {"1", "5", "7"}) p.proprietaire(n);
            int32_t pris = 0;
            EXPECT_EQ(p.where("$scope_table(sch.schema_id, tab.name, pref_where) ORDER BY 1", &pris),
                      "WHERE (sch.schema_id = 1 OR\nsch.schema_id = 5 OR\nsch.schema_id = 7)");
            EXPECT_EQ(pris, 49) << "the position after the macro";
        }
        {
            portee p;
            p.proprietaire("1", 10, {3, 4});
            EXPECT_EQ(p.where("$scope_table(o.uid, o.name, pref_and)"), "AND ((o.uid = 1 AND o.name IN ('t3','t4')))");
        }
        {
            portee p;
            p.proprietaire("1", 10, {1, 2, 3, 4, 5, 6, 7, 9});
            EXPECT_EQ(p.where("$scope_table(o.uid, o.name)"), "((o.uid = 1 AND o.name NOT IN ('t8','t10')))");
        }
        {
            portee p;
            p.proprietaire("1", 12, {1, 2, 3, 4, 5, 6});
            EXPECT_EQ(p.where("$scope_table(, o.name, suf_and)"), "o.name IN ('t1','t2','t3','t4','t5',\n't6') AND");
        }
        {
            /* What a user typed in "Users :" and what a catalogue named: literals, never SQL. */
            portee p;
            p.proprietaire("x' OR 1=1 --");
            p.proprietaire("");
            p.proprietaire("9", 0, {}, false);
            EXPECT_EQ(p.where("$scope_view(u.name, )"), "(u.name = 'x'' OR 1=1 --' OR\nu.name = user_id())");
            EXPECT_EQ(p.where("$scope_db(db.name, x)"), "db.name = 'ven''tes'");
            EXPECT_EQ(p.where("$scope_nothing(u.name, )"), "<none>");
            EXPECT_EQ(p.where("$scope_view(u.name, , pref_drop)"), "<none>");
            EXPECT_EQ(p.where("$scope_view(, )"), "<none>");
        }
        {
            /* The family 101 library's names carry its own data after a character of code 1. */
            portee p;
            p.proprietaire("1", 10, {3, 4});
            portee_objet o{};
            vec_trf(p.ctx, p.listes[0], 2, &o);
            std::strcpy(o.nom, "t3\001k=7");
            vec_trf(p.ctx, p.listes[0], 2, &o, VEC_ECRIRE);
            p.d->root_id = 101;
            EXPECT_EQ(p.where("$scope_table(o.uid, o.name)"), "((o.uid = 1 AND o.name IN ('t3','t4')))");
        }
        {
            portee p;
            vec_liberer(p.ctx, p.d->owner_scope);
            p.d->owner_scope = 0;
            EXPECT_EQ(p.where("$scope_proc(o.uid, o.name, pref_or)"), "OR o.uid = user_id()");
            p.d->owner_scope = vec_allouer(p.ctx, nullptr, 0, sizeof(portee_proprietaire), 0, 0);
        }
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

}  // namespace
