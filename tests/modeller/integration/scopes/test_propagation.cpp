/*
** Automatic propagation inside a real run of qor: a change made in one
** schema of a tree reaches the schemas that ask for it when the
** transaction ends, within the scopes between them, and one undo takes
** both schemas back.
*/
#include "../engine/integ_test.h"

#include "modeller/integration/integration.h"
#include "modeller/integration/scopes/portees.h"

#include "platform/base/erreur.h"

#include <algorithm>

using namespace essai_integ;

namespace {

// Sets one switch of a schema as a logged change of its own, closed by g.fin(). The tests call it
// between their transactions, not inside one.
void booleen_poser(bd_base* b, const ii& s, const char* a, uint32_t oui)
{
    bd_log_garde g(b, "option");
    entier_poser(b, s, "repres_velq", a, oui);
    g.fin();
}

/* The predefined scope `id` as the schema's scope descriptor `a`. */
void portee_poser(deux_schemas& s, const ii& schema, const char* a, uint32_t id)
{
    // The value is made for the project first, so the stored scope already has rows for its user
    // fields, and is then written in a logged change of its own.
    bd_log_garde g(s.b, "scope");
    bd_valeur v{};
    scope_predefini_valeur(s.b, &s.m.projet, id, &v);
    bdut_modifier(s.b, &schema, attr("repres_velq", a), &v);
    g.fin();
}

/* Both schemas accept changes; the super-schema passes its own down with `portee`. */
void vers_le_bas(deux_schemas& s, uint32_t portee)
{
    // Opens the downward path: permission on both sides, then the switch and the scope on the
    // super-schema. The tests build their tables first, because additions made afterwards would
    // themselves be propagated. Resetting the log at the end leaves only the test's own changes to
    // be undone.
    for (const ii& x : {s.super, s.sous}) booleen_poser(s.b, x, "s_integ_permis", 1);
    booleen_poser(s.b, s.super, "s_propage_sous", 1);
    portee_poser(s, s.super, "s_params_sous", portee);
    bd_log_reset(s.b);
}

// Groups all that f writes into one change. Propagation runs when that change ends, so the other
// schema can be checked only after this returns, not inside f.
template <class F>
void transaction(bd_base* b, F f)
{
    bd_log_garde g(b, "change");
    f();
    g.fin();
}

// Needs a transaction already open, as it opens none. The column is linked to its schema as well
// as to its table, so the caller must pass a schema and a table that belong together.
ii colonne_ajouter(deux_schemas& s, const ii& table, const ii& schema, const char* nom, uint32_t seq)
{
    ii col{};
    bdut_add(s.b, &col, mf::comp("colonne"));
    lier(s.b, col, "colonne", "le_repres_velq", schema);
    lier(s.b, col, "colonne", "le_table", table);
    texte_poser(s.b, col, "colonne", "nom", nom);
    entier_poser(s.b, col, "colonne", "sequence", seq);
    return col;
}

}  // namespace

// Sends a modified column, a new column and a new table down in one transaction, checks the links
// of the copies, then undoes once. In the keys, S stands for the super-schema and U for the
// sub-schema.
TEST(Propagation, ChangesInTheSuperSchemaReachTheSubSchemaAndOneUndoTakesBothBack)
{
    qor_run run = lancer([&] {
        deux_schemas s;
        s.table('S', "T1", {"C1:10"});
        s.table('U', "T1", {"C1:10"}, true);
        vers_le_bas(s, SCOPE_REMPLACER);

        transaction(s.b, [&] {
            // The length goes from 10 to 30. The sub-schema must show 30 after the transaction and
            // 10 again after the undo, which proves that a plain modification travels as well as
            // additions.
            entier_poser(s.b, s.c.at("S.T1.C1"), "colonne", "longueur", 30);
            colonne_ajouter(s, s.t.at("S.T1"), s.super, "C2", 20);
            ii t2{};
            bdut_add(s.b, &t2, mf::comp("table"));
            lier(s.b, t2, "table", "le_repres_velq", s.super);
            lier(s.b, t2, "table", "le_user", s.user);
            texte_poser(s.b, t2, "table", "nom", "T2");
            // The new table and its column are added in the same transaction, so the copy of X
            // needs the copy of T2 to hang from. The result T2(X) below depends on that order
            // being respected.
            colonne_ajouter(s, t2, s.super, "X", 10);
        });
        EXPECT_EQ(s.tables('U'), (std::vector<std::string>{"T1(C1,C2)", "T2(X)"}));
        EXPECT_EQ(essai_sch::entier(s.b, s.c.at("U.T1.C1"), "colonne", "longueur"), 30u);
        /* New counterparts point to what they were made from. */
        ii c2 = s.colonne('U', "T1", "C2");
        EXPECT_EQ(suivre(s.b, c2, "colonne", "le_colonne_su").objet, s.colonne('S', "T1", "C2").objet);
        // A link inside the schema is translated: the copied column belongs to the sub-schema's
        // own T1, not to the table its source belongs to.
        EXPECT_EQ(suivre(s.b, c2, "colonne", "le_table").objet, s.t.at("U.T1").objet);
        // T2 was not made by the fixture's table helper, so its copy is reached from its column X.
        ii t2u = suivre(s.b, s.colonne('U', "T2", "X"), "colonne", "le_table");
        EXPECT_EQ(texte(s.b, suivre(s.b, t2u, "table", "le_table_su"), "table", "nom"), "T2");
        EXPECT_EQ(suivre(s.b, t2u, "table", "le_user").objet, s.user.objet) << "project-level links kept as they are";

        // A single undo must remove the changes made by hand and those propagated from them, or
        // the two schemas would no longer agree.
        bd_log_undo(s.b);
        EXPECT_EQ(s.tables('S'), (std::vector<std::string>{"T1(C1)"}));
        EXPECT_EQ(s.tables('U'), (std::vector<std::string>{"T1(C1)"}));
        EXPECT_EQ(essai_sch::entier(s.b, s.c.at("U.T1.C1"), "colonne", "longueur"), 10u);
    });
    EXPECT_TRUE(run.corps_execute);
}

// Adds a column to the sub-schema twice, before and after the upward path is opened, to show that
// the downward settings alone send nothing up.
TEST(Propagation, ChangesGoUpOnlyWhenTheSubSchemaPassesThem)
{
    lancer([&] {
        deux_schemas s;
        s.table('S', "T1", {"C1"});
        s.table('U', "T1", {"C1"}, true);
        vers_le_bas(s, SCOPE_REMPLACER);
        auto ajouter = [&](const char* nom, uint32_t seq) {
            transaction(s.b, [&] { colonne_ajouter(s, s.t.at("U.T1"), s.sous, nom, seq); });
        };
        ajouter("UP1", 50);
        EXPECT_EQ(s.tables('S'), (std::vector<std::string>{"T1(C1)"})) << "s_propage_super is off";

        // The upward path needs its own switch and its own scope, both held by the sub-schema. The
        // permission to receive changes was already given to both schemas.
        booleen_poser(s.b, s.sous, "s_propage_super", 1);
        portee_poser(s, s.sous, "s_params_super", SCOPE_REMPLACER);
        ajouter("UP2", 60);
        // UP1 is still absent above: opening the path does not catch up on earlier changes, and
        // only what the current transaction changed is sent.
        EXPECT_EQ(s.tables('S'), (std::vector<std::string>{"T1(C1,UP2)"}));
        /* Towards the super-schema the source is the one that points up. */
        EXPECT_EQ(suivre(s.b, s.colonne('U', "T1", "UP2"), "colonne", "le_colonne_su").objet,
                  s.colonne('S', "T1", "UP2").objet);
        // Both directions are open at this point, so the UP2 made in the super-schema could be
        // sent down again. It must appear once, which shows that a propagated change does not
        // return to its origin.
        EXPECT_EQ(s.tables('U'), (std::vector<std::string>{"T1(C1,UP1,UP2)"})) << "nothing comes back down";
    });
}

// Deletes a table above under two scopes. Replace gives tables the delete right and Merge does
// not, so the sub-schema loses its T2 in the first run and keeps it in the second.
TEST(Propagation, DeletionFollowsTheScopesDeleteRight)
{
    for (auto [portee, garde] : {std::pair{SCOPE_REMPLACER, false}, std::pair{SCOPE_FUSION, true}}) {
        SCOPED_TRACE(portee);
        lancer([&] {
            deux_schemas s;
            s.table('S', "T1", {"C1"});
            s.table('S', "T2", {"C2"});
            s.table('U', "T1", {"C1"}, true);
            s.table('U', "T2", {"C2"}, true);
            vers_le_bas(s, portee);
            transaction(s.b, [&] { bdut_detruire(s.b, &s.t.at("S.T2")); });
            EXPECT_EQ(s.tables('S'), (std::vector<std::string>{"T1(C1)"}));
            if (garde) {
                EXPECT_EQ(s.tables('U'), (std::vector<std::string>{"T1(C1)", "T2(C2)"}));
                // The kept table must not point to an object that no longer exists. The cast
                // allows the address of a temporary to be taken, and the temporary lives until the
                // whole expression has been evaluated.
                EXPECT_TRUE(ii_est_nul(&(const ii&)suivre(s.b, s.t.at("U.T2"), "table", "le_table_su")))
                    << "Merge keeps the table without its super link";
            } else {
                EXPECT_EQ(s.tables('U'), (std::vector<std::string>{"T1(C1)"}));
            }
        });
    }
}

// Two cases where nothing may move: a change that concerns only the link to the super-schema, and
// a change made while propagation as a whole is switched off.
TEST(Propagation, NothingMovesForADerivationLinkChangeNorWithTheSwitchOff)
{
    lancer([&] {
        deux_schemas s;
        s.table('S', "T1", {"C1"});
        s.table('S', "T9", {"Z"});
        s.table('U', "T1", {"C1"}, true);
        vers_le_bas(s, SCOPE_REMPLACER);
        /* Only the super link of the sub-schema's table: no propagation from it. */
        booleen_poser(s.b, s.sous, "s_propage_super", 1);
        portee_poser(s, s.sous, "s_params_super", SCOPE_REMPLACER);
        // Points the lower T1 at T9 instead of T1. Upward propagation is open with the widest
        // scope, so only the nature of this change can explain why the super-schema stays the
        // same.
        transaction(s.b, [&] { lier(s.b, s.t.at("U.T1"), "table", "le_table_su", s.t.at("S.T9")); });
        EXPECT_EQ(s.tables('S'), (std::vector<std::string>{"T1(C1)", "T9(Z)"}));

        // The switch is global and outlasts this test, so it is put back to 1. That happens after
        // the transaction has ended, because propagation would take place at that end.
        propagation_auto_active = 0;
        transaction(s.b, [&] { colonne_ajouter(s, s.t.at("S.T1"), s.super, "OFF", 90); });
        propagation_auto_active = 1;
        EXPECT_EQ(s.tables('U'), (std::vector<std::string>{"T1(C1)"}));
    });
}

// Propagates an alias while only the source's scope counts, then turns on the target's restriction
// and changes the alias and the name together.
TEST(Propagation, TheTargetsRestrictedScopeNarrowsWhatItReceives)
{
    lancer([&] {
        deux_schemas s;
        s.table('S', "T1", {"C1"});
        s.table('U', "T1", {"C1"}, true);
        vers_le_bas(s, SCOPE_REMPLACER);
        ii su = s.c.at("S.T1.C1");
        transaction(s.b, [&] { texte_poser(s.b, su, "colonne", "alias", "A1"); });
        EXPECT_EQ(texte(s.b, s.c.at("U.T1.C1"), "colonne", "alias"), "A1");

        /* "Merge (minimal)" carries no alias: the sub-schema takes only what both allow. */
        booleen_poser(s.b, s.sous, "s_acc_propag_super", 1);
        // The descriptor belongs to the receiving schema and names the side the changes come from:
        // the sub-schema restricts what arrives from its super-schema.
        portee_poser(s, s.sous, "s_acc_params_super", SCOPE_FUSION_MINIMALE);
        // Both writes are in one transaction, so the scopes are seen to sort them descriptor by
        // descriptor. The alias stays at A1 below, while the name becomes N2.
        transaction(s.b, [&] {
            texte_poser(s.b, su, "colonne", "alias", "A2");
            texte_poser(s.b, su, "colonne", "nom", "N2");
        });
        EXPECT_EQ(texte(s.b, s.c.at("U.T1.C1"), "colonne", "alias"), "A1");
        EXPECT_EQ(texte(s.b, s.c.at("U.T1.C1"), "colonne", "nom"), "N2");
    });
}

// The foreign key exists only above when propagation is turned on. Adding a column to it later
// must first make the key below, then place the column in it.
TEST(Propagation, AKeyColumnOfAForeignKeyMissingBelowBringsTheForeignKeyFirst)
{
    lancer([&] {
        deux_schemas s;
        s.table('S', "P", {"ID"});
        s.table('S', "C", {"ID", "PID"});
        s.table('U', "P", {"ID"}, true);
        s.table('U', "C", {"ID", "PID"}, true);
        s.connecteur('S', "R", "P", "C");
        s.connecteur('U', "R", "P", "C");
        /* The child's direction (towards the parent): the one whose own table is C. */
        auto enfant = [&](char cote) {
            for (const ii& d : s.essai_sch_membres(s.t.at(std::string(1, cote) + ".C"), "table", "les_direction"))
                return d;
            return ii{};
        };
        const ii ds = enfant('S'), du = enfant('U');
        // Makes a key with no columns. Kind 0, used for the primary keys, gets number 0 and any
        // other kind gets 1. The direction is passed for the foreign key alone, since it ties the
        // key to its connector.
        auto cle = [&](const ii& schema, const ii& table, uint32_t genre, const ii* direction) {
            ii k{};
            bdut_add(s.b, &k, mf::comp("combinaison"));
            lier(s.b, k, "combinaison", "le_repres_velq", schema);
            lier(s.b, k, "combinaison", "le_table", table);
            entier_poser(s.b, k, "combinaison", "categorie", genre);
            entier_poser(s.b, k, "combinaison", "no_cle", genre == 0 ? 0 : 1);
            if (direction) lier(s.b, k, "combinaison", "le_direction", *direction);
            return k;
        };
        ii fk{};
        {
            bd_log_garde g(s.b, "keys");
            // The directions are tied to their counterparts by hand. The new key is expected on
            // the direction below that corresponds to the source key's direction, so this link has
            // to exist beforehand.
            for (const ii& d : s.essai_sch_membres(s.t.at("U.C"), "table", "les_direction"))
                lier(s.b, d, "direction", "le_direction_su", ds);
            for (const ii& d : s.essai_sch_membres(s.t.at("U.P"), "table", "les_direction"))
                lier(s.b, d, "direction", "le_direction_su",
                     s.essai_sch_membres(s.t.at("S.P"), "table", "les_direction").front());
            const ii pk_s = cle(s.super, s.t.at("S.P"), 0, nullptr), pk_u = cle(s.sous, s.t.at("U.P"), 0, nullptr);
            lier(s.b, pk_u, "combinaison", "le_combinaison_su", pk_s);
            // Made before the downward switch is set, so it stays in the super-schema only. Were
            // it created after vers_le_bas, the key would travel by itself and the case would no
            // longer be tested.
            fk = cle(s.super, s.t.at("S.C"), 1, &ds);
            g.fin();
        }
        vers_le_bas(s, SCOPE_REMPLACER);
        ASSERT_TRUE(s.essai_sch_membres(du, "direction", "les_combinaison").empty());

        // Only the key column is new in this transaction. The key it belongs to has not changed,
        // so it is not among the changes to send and has to be brought along for the column's
        // sake.
        transaction(s.b, [&] {
            ii m{};
            bdut_add(s.b, &m, mf::comp("comb_coln"));
            lier(s.b, m, "comb_coln", "le_repres_velq", s.super);
            lier(s.b, m, "comb_coln", "le_combinaison", fk);
            lier(s.b, m, "comb_coln", "le_colonne", s.c.at("S.C.PID"));
            entier_poser(s.b, m, "comb_coln", "sequence", 10);
        });
        const std::vector<ii> cles = s.essai_sch_membres(du, "direction", "les_combinaison");
        ASSERT_EQ(cles.size(), 1u) << "the foreign-key tools made the sub-schema's key";
        EXPECT_EQ(essai_sch::entier(s.b, cles[0], "combinaison", "categorie"), 1u);
        const std::vector<ii> membres = s.essai_sch_membres(cles[0], "combinaison", "les_comb_coln");
        // Exactly one member: making the key and then sending the column must not leave the column
        // in it twice. The member below refers to the sub-schema's own PID.
        ASSERT_EQ(membres.size(), 1u);
        EXPECT_EQ(suivre(s.b, membres[0], "comb_coln", "le_colonne").objet, s.c.at("U.C.PID").objet);
    });
}

// Same situation as for the foreign key, but the combination sits on the parent's direction and
// takes in the parent's columns, even those that were not added above.
TEST(Propagation, AKeyColumnOfACopySourceMissingBelowBringsTheCopySourceWithEveryColumnOnce)
{
    /* One key column added, then two at once: each parent column stays one member. */
    for (const std::vector<std::string>& ajoutees : {std::vector<std::string>{"ID"}, {"ID", "NOM"}}) {
        lancer([&] {
            deux_schemas s;
            s.table('S', "P", {"ID", "NOM"});
            s.table('S', "C", {"ID"});
            s.table('U', "P", {"ID", "NOM"}, true);
            s.table('U', "C", {"ID"}, true);
            s.connecteur('S', "R", "P", "C");
            s.connecteur('U', "R", "P", "C");
            auto cote_parent = [&](char cote) {
                return s.essai_sch_membres(s.t.at(std::string(1, cote) + ".P"), "table", "les_direction").front();
            };
            // The parent side this time: the direction whose own table is P. With one connector,
            // the first is the only one.
            const ii ds = cote_parent('S'), du = cote_parent('U');
            ii source{};
            {
                bd_log_garde g(s.b, "keys");
                lier(s.b, du, "direction", "le_direction_su", ds);
                lier(s.b, s.essai_sch_membres(s.t.at("U.C"), "table", "les_direction").front(), "direction",
                     "le_direction_su", s.essai_sch_membres(s.t.at("S.C"), "table", "les_direction").front());
                bdut_add(s.b, &source, mf::comp("combinaison"));
                lier(s.b, source, "combinaison", "le_repres_velq", s.super);
                lier(s.b, source, "combinaison", "le_table", s.t.at("S.P"));
                lier(s.b, source, "combinaison", "le_direction", ds);
                // Category 6 is the value the copy below must also have. The combination is
                // created before the downward path is opened, so it starts out in the super-schema
                // only.
                entier_poser(s.b, source, "combinaison", "categorie", 6);
                g.fin();
            }
            vers_le_bas(s, SCOPE_REMPLACER);
            ASSERT_TRUE(s.essai_sch_membres(du, "direction", "les_combinaison").empty());

            transaction(s.b, [&] {
                uint32_t seq = 10;
                // The members get sequences 10 and 20 in the order of the names. With two of them,
                // the first may already bring the combination with all its columns, and the second
                // must then find its column there.
                for (const std::string& nom : ajoutees) {
                    ii m{};
                    bdut_add(s.b, &m, mf::comp("comb_coln"));
                    lier(s.b, m, "comb_coln", "le_repres_velq", s.super);
                    lier(s.b, m, "comb_coln", "le_combinaison", source);
                    lier(s.b, m, "comb_coln", "le_colonne", s.c.at("S.P." + nom));
                    entier_poser(s.b, m, "comb_coln", "sequence", seq);
                    seq += 10;
                }
            });
            const std::vector<ii> cles = s.essai_sch_membres(du, "direction", "les_combinaison");
            ASSERT_EQ(cles.size(), 1u) << "the copy source was made on the sub-schema's parent side";
            EXPECT_EQ(essai_sch::entier(s.b, cles[0], "combinaison", "categorie"), 6u);
            // The copy hangs from the parent table P of the sub-schema, whereas the foreign key in
            // the previous test belongs to the child.
            EXPECT_EQ(suivre(s.b, cles[0], "combinaison", "le_table").objet, s.t.at("U.P").objet);
            std::vector<db_objet> colonnes;
            for (const ii& m : s.essai_sch_membres(cles[0], "combinaison", "les_comb_coln"))
                colonnes.push_back(suivre(s.b, m, "comb_coln", "le_colonne").objet);
            // Both lists are sorted because the order of the members is not what is tested.
            // Comparing whole lists also catches duplicates: ID, ID, NOM would differ from ID,
            // NOM.
            std::sort(colonnes.begin(), colonnes.end());
            // NOM is expected even in the run that adds only ID above, since the combination made
            // below takes every column of its table.
            std::vector<db_objet> attendues{s.c.at("U.P.ID").objet, s.c.at("U.P.NOM").objet};
            std::sort(attendues.begin(), attendues.end());
            EXPECT_EQ(colonnes, attendues) << "every column of the parent once, none twice";
        });
    }
}
