/*
** The comparisons a synchronisation's libraries name (services 14 to 22):
** what the database spells differently is not a difference (trailing
** blanks, a null default against "NONE", a null length against 0, a type
** under an alias of the target), and what truly differs is.  Pairing by
** owner and name, and extents compared in one unit.
*/
#include "../shell/qor_test.h"
#include "tests/modeller/targethost/modele_cible.h"

#include "modeller/targethost/cible_hote.h"
#include "modeller/targethost/cible_synchro.h"

#include <cstring>
#include <map>

namespace {

/* A domain of the model's target on base type `type` (made when missing), with a minimum when given. */
ii domaine(essai::modele& m, const char* nom, const char* type, const char* min = nullptr)
{
    // Both start null; tb stays null when no base type of the target bears this name, and that is
    // the sign, further down, to create one.
    ii dom{}, tb{};
    ii_enum e;
    ii x{};
    ii_enum_debut(m.b, &e, 0, &m.sgbd, essai::attr("sgbd", "les_type_base"), &x);
    // There is no early exit, so ii_enum_fin is reached on every path, and if several base types
    // bear the name the last one read is kept.
    while (ii_enum_suivant(&e))
        if (essai::lire(m.b, x, "type_base", "nom") == type) tb = x;
    ii_enum_fin(&e);
    m.transaction("domain", [&] {
        // The missing base type is made in the same transaction as the domain, and before it,
        // since the domain links to tb below.
        if (ii_est_nul(&tb)) {
            tb = m.ajouter("type_base", &m.projet);
            essai::lien(m.b, tb, "type_base", "le_projet", m.projet);
            essai::lien(m.b, tb, "type_base", "le_sgbd", m.sgbd);
            m.nommer(tb, "type_base", type);
        }
        dom = m.ajouter("domaine", &m.projet);
        essai::lien(m.b, dom, "domaine", "le_projet", m.projet);
        essai::lien(m.b, dom, "domaine", "le_sgbd", m.sgbd);
        essai::lien(m.b, dom, "domaine", "le_type_base", tb);
        m.nommer(dom, "domaine", nom);
        // Without a minimum the attribute is left untouched. That is what separates ENTIER from
        // BORNE in the type comparisons.
        if (min) essai::texte(m.b, dom, "domaine", "valeur_min", min);
    });
    m.domaines[nom] = dom;
    return dom;
}

using cmp = int32_t (*)(bd_base*, ii*, bd_base*, ii*, const meta_attr*, void*);

TEST(SynchroComparer, WhatTheDatabaseSpellsDifferentlyIsNoDifference)
{
    // Declared outside the run and filled by reference, so the labels of the failing cases can
    // still be compared after qor_lancer has returned.
    std::vector<std::string> echecs;
    qor_run r = qor_lancer({}, [&] {
        essai::dossier_cibles();
        essai::modele m = essai::modele_creer(115);
        ii t = m.table("T");
        /* Two columns whose values each case sets: "-" leaves a value null. */
        ii a = m.colonne(t, "A", "int"), b = m.colonne(t, "B", "int");
        struct cas {
            cmp f;
            const char* attribut;
            const char *x, *y;
            int32_t attendu;
        };
        // The last column is the comparer's answer, 0 for same and 1 for different. "abc" against
        // "abc  " gives 0 as just trailing blanks differ, while "abcd" adds a letter and gives 1.
        // With synchro_cmp_none a null equals both "NONE" and "none", so letter case does not
        // count there.
        const cas textes[] = {
            {synchro_cmp_texte, "val_defaut", "abc", "abc  ", 0},
            {synchro_cmp_texte, "val_defaut", "abc  ", "abc", 0},
            {synchro_cmp_texte, "val_defaut", "abc", "abcd", 1},
            {synchro_cmp_texte, "val_defaut", "abc", "abd", 1},
            {synchro_cmp_texte, "val_defaut", "-", "x", 1},
            {synchro_cmp_texte, "val_defaut", "-", "-", 0},
            {synchro_cmp_none, "val_defaut", "-", "NONE", 0},
            {synchro_cmp_none, "val_defaut", "none", "-", 0},
            {synchro_cmp_none, "val_defaut", "-", "x", 1},
            {synchro_cmp_none, "val_defaut", "a", "b", 1},
            {synchro_cmp_none, "val_defaut", "-", "-", 0},
            {synchro_cmp_valeur, "val_defaut", "a", "a", 0},
            {synchro_cmp_valeur, "val_defaut", "a", "-", 1},
        };
        // The marker is compared as a string, not as a pointer, and becomes a null pointer for
        // essai::texte. Each value is written in its own transaction, closed before the comparer
        // reads it.
        auto poser_texte = [&](const ii& o, const char* at, const char* v) {
            m.transaction("value", [&] { essai::texte(m.b, o, "colonne", at, std::string(v) == "-" ? nullptr : v); });
        };
        for (const cas& c : textes) {
            poser_texte(a, c.attribut, c.x);
            poser_texte(b, c.attribut, c.y);
            // The comparers take non-const pointers, so they get copies; a and b must go on naming
            // the two columns for the next case.
            ii x = a, y = b;
            if (c.f(m.b, &x, m.b, &y, essai::attr("colonne", c.attribut), nullptr) != c.attendu)
                echecs.push_back(std::string(c.x) + " / " + c.y);
        }
        /* Whole numbers: a null reads as the service's default. */
        const struct {
            // Here -1 stands for null. With synchro_cmp_entier_defaut1, null against 1 gives 0
            // because null reads as 1, and 0 against null gives 1 because 0 is then compared with
            // 1.
            cmp f;
            int64_t x, y;
            int32_t attendu;
        } entiers[] = {
            {synchro_cmp_entier_defaut0, -1, 0, 0}, {synchro_cmp_entier_defaut0, -1, 1, 1},
            {synchro_cmp_entier_defaut1, -1, 1, 0}, {synchro_cmp_entier_defaut1, 0, -1, 1},
            {synchro_cmp_entier_defaut0, 5, 5, 0},
        };
        const meta_attr* longueur = essai::attr("colonne", "longueur");
        for (const auto& c : entiers) {
            m.transaction("length", [&] {
                for (auto [o, v] : {std::pair{a, c.x}, std::pair{b, c.y}}) {
                    if (v < 0) {
                        // A null is written as a value that carries the attribute's own type and
                        // the null flag; essai::entier takes an unsigned number and could not
                        // express the -1 marker.
                        bd_valeur nul{};
                        nul.type = longueur->pmtype;
                        nul.flags = BD_VAL_NUL;
                        bdut_modifier(m.b, &o, longueur, &nul);
                    } else {
                        essai::entier(m.b, o, "colonne", "longueur", uint32_t(v));
                    }
                }
            });
            ii x = a, y = b;
            if (c.f(m.b, &x, m.b, &y, longueur, nullptr) != c.attendu)
                echecs.push_back("length " + std::to_string(c.x) + " / " + std::to_string(c.y));
        }
        /* Types: equal names, aliases of the target's mapping list, and what the domains add. */
        ii entier = domaine(m, "ENTIER", "integer"), borne = domaine(m, "BORNE", "int", "1");
        ii c_int = m.colonne(t, "C", "int"), c_integer = m.colonne(t, "D", "ENTIER"), c_texte = m.colonne(t, "E", "varchar");
        ii c_borne = m.colonne(t, "F", "BORNE");
        (void)entier;
        (void)borne;
        const meta_attr* dom = essai::attr("colonne", "le_domaine");
        // The identifiers come in by value, so the lambda can hand their addresses to the comparer
        // without exposing the callers' variables.
        auto type = [&](cmp f, ii x, ii y) { return f(m.b, &x, m.b, &y, dom, nullptr); };
        // This check has to come before synchro_alias_poser: the same pair gives 1 here and 0 once
        // the mapping list is set.
        EXPECT_EQ(type(synchro_cmp_type, c_int, c_integer), 1) << "without the mapping list only names count";
        hmem alias = 0;
        // A failed ASSERT leaves the lambda, not the test function, so the checks after qor_lancer
        // are still made.
        ASSERT_TRUE(cible_ouvrir(115, &alias, 2));
        // The comparers get a null last argument in this test, so the mapping list reaches them
        // through this call and not through their parameters.
        synchro_alias_poser(alias);
        EXPECT_EQ(type(synchro_cmp_type, c_int, c_integer), 0) << "integer is an alias of int";
        EXPECT_EQ(type(synchro_cmp_type, c_int, c_texte), 1);
        EXPECT_EQ(type(synchro_cmp_type_null, c_int, c_integer), 0);
        EXPECT_EQ(type(synchro_cmp_type_null, c_int, c_borne), 1) << "a domain with a minimum is a check to write";
        // t is a table, while le_domaine is an attribute of columns, so this side has no domain to
        // offer.
        EXPECT_EQ(type(synchro_cmp_type_null, c_int, t), 1) << "no domain on one side";
        // The list is withdrawn before it is closed, so that the comparers are not left with the
        // handle of a closed list.
        synchro_alias_poser(0);
        cible_fermer(alias, 2);
        /* Keys: index keys (category 3) never differ by name; others do. */
        ii k1 = m.cle(t, "K1", 3, 1, {a}), k2 = m.cle(t, "K2", 3, 2, {b});
        ii p1 = m.cle(t, "P1", 0, 1, {a}), p2 = m.cle(t, "P2", 0, 2, {b});
        const meta_attr* nom_code = essai::attr("combinaison", "nom_code");
        EXPECT_EQ(synchro_cmp_sauf_mode3(m.b, &k1, m.b, &k2, nom_code, nullptr), 0);
        EXPECT_EQ(synchro_cmp_sauf_mode3(m.b, &p1, m.b, &p2, nom_code, nullptr), 1);
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
    EXPECT_EQ(echecs, std::vector<std::string>{});
}

/* Pairing by owner and coded name, a view never with a table, and extents that differ only by their
** unit taking the model's. */
TEST(SynchroComparer, PairingFollowsOwnersAndKindsAndExtentsCompareInOneUnit)
{
    std::map<std::string, bool> paires;
    std::string etendue;
    qor_run r = qor_lancer({}, [&] {
        essai::dossier_cibles();
        // Two models of the same target: p plays the physical database and m the model it is
        // compared with.
        essai::modele p = essai::modele_creer(115), m = essai::modele_creer(115);
        ii pu1 = p.utilisateur("U1"), pu2 = p.utilisateur("U2"), mu1 = m.utilisateur("U1"), mu2 = m.utilisateur("U2");
        /* Names are unique in a schema; coded names only under an owner. */
        ii pt1 = p.table("T1", "T", &pu1), pt2 = p.table("T2", "T", &pu2), pv = p.table("V");
        // The tables are created in the reverse order of p's, so pairing by position would join
        // U1.T with U2.T and fail the test.
        ii mt2 = m.table("T2", "T", &mu2), mt1 = m.table("T1", "T", &mu1), mv = m.table("V");
        // Both sides have a V, but just the physical one becomes a view, so the equal name must
        // not be enough to pair them.
        p.transaction("view", [&] { essai::entier(p.b, pv, "table", "est_vue", 1); });
        p.transaction("extent", [&] {
            essai::entier(p.b, pt1, "table", "initial_extnt", 1024);
            essai::entier(p.b, pt1, "table", "initial_unit", 1);
        });
        m.transaction("extent", [&] {
            essai::entier(m.b, mt1, "table", "initial_extnt", 1);
            essai::entier(m.b, mt1, "table", "initial_unit", 2);
        });
        cible_descripteur* d = cible_pilote_ouvrir(m.b, &m.schema, 0);
        ASSERT_NE(d, nullptr);
        // The descriptor was opened on the model's side; the physical base, schema and project
        // must be filled in before synchro_apparier works on both.
        d->phys_db = p.b;
        d->phys_schema_ii = p.schema;
        d->phys_project_ii = p.projet;
        // Both tables of a side have the coded name T, so the owner is what tells them apart. The
        // flag is added to the options already set.
        d->options |= SYNCHRO_OPT_PAR_PROPRIETAIRE;
        // The pairing and the extents are written into p; this log is what lets the rollback below
        // undo them.
        bd_log_debut_nommer(p.b, nullptr);
        synchro_apparier(d);
        synchro_etendues_normaliser(d);
        // A pair is recognised by the physical table's ts_super holding the timestamp of the
        // model's table.
        auto pareil = [&](const ii& b, const ii& x) {
            bd_valeur v{};
            bdut_consulter(p.b, &b, essai::attr("table", "ts_super"), &v);
            uint64_t t = 0;
            // The copy is bounded by the smaller of the two sizes, so it neither overruns t nor
            // reads past the value. A null leaves t at 0, which the return below counts as not
            // paired.
            if (!(v.flags & BD_VAL_NUL) && v.type) std::memcpy(&t, bd_val(&v), std::min<size_t>(sizeof t, v.type->longueur));
            bd_mem_incr_decr(qor_ctx(), &v, 0);
            return t != 0 && t == bd_get_ts(m.b, &x);
        };
        paires = {{"U1.T", pareil(pt1, mt1)}, {"U2.T", pareil(pt2, mt2)}, {"U1.T with U2.T", pareil(pt1, mt2)},
                  {"view with table", pareil(pv, mv)}};
        // Read before the rollback, which would bring back 1024 in unit 1.
        etendue = essai::lire(p.b, pt1, "table", "initial_extnt") + " " + essai::lire(p.b, pt1, "table", "initial_unit");
        bd_log_rollback(p.b);
        cible_pilote_fermer(d);
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
    std::map<std::string, bool> attendu = {{"U1.T", true}, {"U2.T", true}, {"U1.T with U2.T", false}, {"view with table", false}};
    EXPECT_EQ(paires, attendu);
    EXPECT_EQ(etendue, "1 2") << "1024 K is 1 M: the physical side takes the model's";
}

}  // namespace
