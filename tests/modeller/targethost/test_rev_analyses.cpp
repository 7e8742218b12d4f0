/*
** The reverse services that read model structure out of catalogue texts:
** check constraints parsed into a domain's bounds, pattern, possible values
** and rule; a domain's check turned back into the column's domain; the
** referential trigger comment turned into keys and a relationship with its
** rule; a type name turned into a domain.  Texts they do not recognise
** leave the occurrence as it was.
*/
#include "../shell/qor_test.h"
#include "tests/modeller/targethost/modele_cible.h"

#include "modeller/targethost/cible_reverse.h"
#include "modeller/targethost/hote_int.h"

#include <cstring>
#include <memory>

namespace {

// Feeds catalogue texts, names and keys to the reverse services and reads back what they left in
// the model. destination() makes a bare descriptor that points at a test model; a service is then
// called inside a transaction, and its effect is read through links and attributes. The later
// tests turn to what such services lean on: ties deduced between keys, member order, lookups by
// name and attributes kept between calls. The memory of names lasts across calls, so the test that
// starts it also ends it.
const char* const TYP =
    "FILE = { TARGET ID = 500, NAME = Essai, DLL E = qor_essai_cible, TEMPLATE = essai.tpl }\n"
    "FIELDS INTERNAL NUMBER = { NAME = 504, CODE = 505 }\nCONCEPTS INTERNAL NUMBER = { }\n"
    "BASE TYPE LIST = { FILED FIELDS = { NAME, CODE }, int, char }\nUSER FIELD LIST = { }\n";

/* A descriptor whose reverse destination is the model's schema. */
std::unique_ptr<cible_descripteur> destination(const essai::modele& m)
{
    // make_unique value-initialises the descriptor, and only the context, the services table and
    // the phys_ handles of the model are then filled in. It did not come from cible_pilote_ouvrir
    // and is not given to cible_pilote_fermer; the unique_ptr frees it.
    auto d = std::make_unique<cible_descripteur>();
    d->ctx = qor_ctx();
    d->services = cible_services;
    d->phys_db = m.b;
    d->phys_project_ii = m.projet;
    d->phys_schema_ii = m.schema;
    d->phys_target_ii = m.sgbd;
    return d;
}

// Lists the possible values of a domain as value@sequence, in the order the enumeration gives
// them, so one comparison covers text, numbering and count.
std::vector<std::string> valeurs(bd_base* b, const ii& dom)
{
    std::vector<std::string> v;
    ii_enum e;
    ii x{};
    ii_enum_debut(b, &e, 0, &dom, essai::attr("domaine", "les_valeur_dom"), &x);
    while (ii_enum_suivant(&e))
        v.push_back(essai::lire(b, x, "valeur_dom", "valeur") + "@" + essai::lire(b, x, "valeur_dom", "sequence"));
    ii_enum_fin(&e);
    return v;
}

TEST(RevAnalyses, CheckTextsBecomeTheDomainsBoundsPatternValuesAndRule)
{
    // Quotes found in the text are kept in the bound; an operator with nothing after it gives a
    // quoted blank; the VQ_DOMAIN text loses its comment and outer parentheses and is kept whole
    // as the rule. A result of 1 does not mean that something was stored: the row without
    // parentheses returns 1 and leaves the bound null, while the <> row returns 0.
    struct cas {
        const char* texte;
        int32_t resultat;
        std::map<std::string, std::string> attendus;   /* domain attribute -> value */
    } cas_[] = {
        {"(a >= 1) AND (a <= 9)", 1, {{"valeur_min", "1"}, {"valeur_max", "9"}}},
        {"((a BETWEEN 'A' AND 'Z'))", 1, {{"valeur_min", "'A'"}, {"valeur_max", "'Z'"}}},
        {"(a >=  )", 1, {{"valeur_min", "' '"}}},
        {"(a LIKE '[0-9]%')", 1, {{"gabarit", "'[0-9]%'"}}},
        {"(/* VQ_DOMAIN: d */ a > 0 and a < 9)", 1, {{"regle_valid", "a > 0 and a < 9"}}},
        {"(a <> 3)", 0, {{"valeur_min", "<null>"}}},
        {"no parenthesis at all", 1, {{"valeur_min", "<null>"}}},
    };
    qor_run r = qor_lancer({}, [&] {
        essai::dossier_cibles({{"essai.typ", TYP}});
        essai::modele m = essai::modele_creer(500);
        auto d = destination(m);
        int n = 0;
        for (const cas& c : cas_) {
            SCOPED_TRACE(c.texte);
            ii dom{};
            std::string nom = "d" + std::to_string(++n);
            // A new domain for each row, d1, d2 and so on: a bound once set is not replaced, so a
            // shared domain would carry the first row's 1 into the rest.
            m.transaction("check", [&] {
                dom = m.ajouter("domaine", &m.projet);
                essai::lien(m.b, dom, "domaine", "le_projet", m.projet);
                m.nommer(dom, "domaine", nom.c_str());
                EXPECT_EQ(rev_check_analyser(d.get(), &dom, nullptr, c.texte), c.resultat);
            });
            for (const auto& [a, v] : c.attendus) EXPECT_EQ(essai::lire(m.b, dom, "domaine", a.c_str()), v) << a;
        }
        /* A bound already set stays; an IN list fills possible values once. */
        ii dom{};
        m.transaction("in", [&] {
            dom = m.ajouter("domaine", &m.projet);
            essai::lien(m.b, dom, "domaine", "le_projet", m.projet);
            essai::texte(m.b, dom, "domaine", "valeur_min", "0");
            // Both conditions are read: the 5 loses to the 0 already there, and the list still
            // gives its two values, numbered 10 and 20. The second call also returns 1 but adds
            // nothing, because the domain has values by then.
            EXPECT_EQ(rev_check_analyser(d.get(), &dom, nullptr, "(a >= 5) AND (a IN ('x', 'y'))"), 1);
            EXPECT_EQ(rev_check_analyser(d.get(), &dom, nullptr, "(a IN ('z'))"), 1);
        });
        EXPECT_EQ(essai::lire(m.b, dom, "domaine", "valeur_min"), "0");
        EXPECT_EQ(valeurs(m.b, dom), (std::vector<std::string>{"'x'@10", "'y'@20"}));
        /* A pattern with a column goes to the column. */
        ii t = m.table("t"), col = m.colonne(t, "c", "int");
        m.transaction("like", [&] { rev_check_analyser(d.get(), &dom, &col, "(c LIKE 'A%')"); });
        EXPECT_EQ(essai::lire(m.b, col, "colonne", "gabarit"), "'A%'");
        EXPECT_EQ(essai::lire(m.b, dom, "domaine", "gabarit"), "<null>");
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(RevAnalyses, ADomainCheckBecomesTheColumnsDomainAndTypeNamesBecomeDomains)
{
    qor_run r = qor_lancer({}, [&] {
        essai::dossier_cibles({{"essai.typ", TYP}});
        essai::modele m = essai::modele_creer(500);
        auto d = destination(m);
        ii t = m.table("t"), prix = m.colonne(t, "prix", "int", 4), autre = m.colonne(t, "autre", "int");
        ii ck = m.check(t, "ck_prix", "/* VQ_DOMAIN: montant */ (prix >= 0)");
        ii ck2 = m.check(t, "ck_x", "/* VQ_DOMAIN: x */ (inconnue >= 0)");
        ii type_int{};
        // Taken before the run: this is the domain prix has now, and the same join afterwards must
        // give montant.
        ASSERT_TRUE(bdut_join(m.b, &prix, essai::attr("colonne", "le_domaine"), &type_int));
        // A maximum and a rule that the check text does not contain, so that finding them on
        // montant proves they were copied from the former domain.
        m.transaction("int", [&] {
            essai::texte(m.b, type_int, "domaine", "valeur_max", "99");
            essai::texte(m.b, type_int, "domaine", "regle_valid", "x > 0");
        });
        // ck names an existing column, ck2 one the table lacks; both calls return 1, so the result
        // does not tell them apart and the handles are looked at instead.
        m.transaction("reverse", [&] {
            rev_udf_check_trouver(d.get());
            EXPECT_EQ(rev_domaine_commentaire(m.b, &ck, 1, 0, d.get()), 1);
            EXPECT_EQ(rev_domaine_commentaire(m.b, &ck2, 1, 0, d.get()), 1);
            // MONEY is not in the target's type list, and the call gives the column a domain of
            // that name on a base type of that name.
            EXPECT_EQ(rev_occ_nom_creer(m.b, &autre, "MONEY", 0, d.get()), 1);
        });
        ii dom{}, type{};
        ASSERT_TRUE(bdut_join(m.b, &prix, essai::attr("colonne", "le_domaine"), &dom));
        EXPECT_EQ(essai::lire(m.b, dom, "domaine", "nom"), "montant");
        EXPECT_EQ(essai::lire(m.b, dom, "domaine", "valeur_min"), "0");
        EXPECT_EQ(essai::lire(m.b, dom, "domaine", "longueur"), "<null>") << "copied from the column's domain";
        EXPECT_EQ(essai::lire(m.b, dom, "domaine", "valeur_max"), "99") << "every value of the column's domain";
        EXPECT_EQ(essai::lire(m.b, dom, "domaine", "regle_valid"), "x > 0");
        // The new domain keeps the base type of the former one; the name montant is not taken for
        // a type.
        ASSERT_TRUE(bdut_join(m.b, &dom, essai::attr("domaine", "le_type_base"), &type));
        EXPECT_EQ(essai::lire(m.b, type, "type_base", "nom"), "int");
        // The call took the address of ck and left a null handle there once the check was gone, so
        // ck cannot be used as an occurrence after it.
        EXPECT_TRUE(ii_est_nul(&ck)) << "the check constraint went";
        EXPECT_FALSE(ii_est_nul(&ck2)) << "an unknown column leaves the check as it was";
        ASSERT_TRUE(bdut_join(m.b, &autre, essai::attr("colonne", "le_domaine"), &dom));
        EXPECT_EQ(essai::lire(m.b, dom, "domaine", "nom"), "MONEY");
        ASSERT_TRUE(bdut_join(m.b, &dom, essai::attr("domaine", "le_type_base"), &type));
        EXPECT_EQ(essai::lire(m.b, type, "type_base", "nom"), "MONEY");
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(RevAnalyses, AReferentialTriggerCommentBecomesKeysAndItsRule)
{
    // The X after the marker in the first comment makes it another word, so the analysis has to go
    // on to the second. The rule line ends in blanks that must not reach the stored rule, and each
    // key line is followed by its member columns, one to a line.
    const char* const TRIGGER =
        "create trigger td_parent on parent for delete as\n"
        "/* VELQUOR_TRIGGERX is not a marker */\n"
        "/* VELQUOR_TRIGGER\n"
        "   Rule : PARENT DELETE cascade  \n"
        "   Parent table : parent\n"
        "   Child table : enfant\n"
        "   Direction : d1\n"
        "   Parent key : pk_parent\n"
        "      id\n"
        "   Child key : fk_enfant\n"
        "      pid\n"
        "*/\n"
        "begin delete enfant end";
    qor_run r = qor_lancer({}, [&] {
        essai::dossier_cibles({{"essai.typ", TYP}});
        essai::modele m = essai::modele_creer(500);
        auto d = destination(m);
        ii parent = m.table("parent"), enfant = m.table("enfant");
        m.colonne(parent, "id", "int");
        m.colonne(enfant, "pid", "int");
        ii trig{}, vide{};
        m.transaction("trigger", [&] {
            // The trigger is linked to parent; enfant is named as the child table in the text
            // alone, and that is where the foreign key is expected.
            trig = m.ajouter("action", &m.schema);
            essai::lien(m.b, trig, "action", "le_repres_velq", m.schema);
            essai::lien(m.b, trig, "action", "le_table", parent);
            m.nommer(trig, "action", "td_parent");
            essai::texte(m.b, trig, "action", "definition", TRIGGER);
            vide = m.ajouter("action", &m.schema);
            essai::lien(m.b, vide, "action", "le_repres_velq", m.schema);
            essai::lien(m.b, vide, "action", "le_table", enfant);
            m.nommer(vide, "action", "ti_enfant");
            // Only the false marker here, followed by a rule line: the call returns 1 and must
            // make nothing, which the count of one key on enfant checks.
            essai::texte(m.b, vide, "action", "definition", "VELQUOR_TRIGGERX\n Rule : PARENT DELETE x\n");
        });
        m.transaction("analyse", [&] {
            EXPECT_EQ(rev_trigger_analyser(m.b, &vide, 1, 0, d.get()), 1);
            EXPECT_EQ(rev_trigger_analyser(m.b, &trig, 1, 0, d.get()), 1);
        });
        std::vector<ii> cles_enfant;
        ii_enum e;
        ii k{};
        ii_enum_debut(m.b, &e, 0, &enfant, essai::attr("table", "les_combinaison"), &k);
        while (ii_enum_suivant(&e)) cles_enfant.push_back(k);
        ii_enum_fin(&e);
        ASSERT_EQ(cles_enfant.size(), 1u);
        EXPECT_EQ(essai::lire(m.b, cles_enfant[0], "combinaison", "nom"), "fk_enfant");
        EXPECT_EQ(essai::lire(m.b, cles_enfant[0], "combinaison", "categorie"), "1");
        ii dir{}, src{}, conn{}, ref{};
        ASSERT_TRUE(bdut_join(m.b, &cles_enfant[0], essai::attr("combinaison", "le_direction"), &dir));
        // The child key hangs on one direction, and le_direction_src leads to its counterpart. The
        // rule is written for PARENT and so is stored on the counterpart, while the key's own
        // direction stays without a rule.
        ASSERT_TRUE(bdut_join(m.b, &dir, essai::attr("direction", "le_direction_src"), &src));
        EXPECT_EQ(essai::lire(m.b, src, "direction", "regle_effacmt"), "cascade") << "PARENT: the source direction";
        EXPECT_EQ(essai::lire(m.b, dir, "direction", "regle_effacmt"), "<null>");
        ASSERT_TRUE(bdut_join(m.b, &dir, essai::attr("direction", "le_connecteur"), &conn));
        EXPECT_EQ(essai::lire(m.b, conn, "connecteur", "est_par_trig"), "1");
        // The foreign key reaches the key it refers to through le_combinaison_cv, and that key was
        // made from the Parent key lines of the same comment.
        ASSERT_TRUE(bdut_join(m.b, &cles_enfant[0], essai::attr("combinaison", "le_combinaison_cv"), &ref));
        EXPECT_EQ(essai::lire(m.b, ref, "combinaison", "nom"), "pk_parent");
        EXPECT_EQ(essai::lire(m.b, ref, "combinaison", "categorie"), "0");

        /* Keys whose member counts differ: neither key the analysis made stays. */
        ii p2 = m.table("p2"), e2 = m.table("e2");
        m.colonne(p2, "id", "int");
        m.colonne(e2, "a", "int");
        m.colonne(e2, "b", "int");
        ii trig2{};
        m.transaction("trigger 2", [&] {
            trig2 = m.ajouter("action", &m.schema);
            essai::lien(m.b, trig2, "action", "le_repres_velq", m.schema);
            essai::lien(m.b, trig2, "action", "le_table", p2);
            m.nommer(trig2, "action", "td_p2");
            essai::texte(m.b, trig2, "action", "definition",
                         "/* VELQUOR_TRIGGER\n Rule : PARENT DELETE cascade\n Parent table : p2\n"
                         " Child table : e2\n Parent key : pk_p2\n    id\n Child key : fk_e2\n    a\n    b\n*/\n");
        });
        m.transaction("analyse 2", [&] { EXPECT_EQ(rev_trigger_analyser(m.b, &trig2, 1, 0, d.get()), 1); });
        for (const ii& t : {p2, e2}) {
            uint32_t n = 0;
            // Counted on both tables, as the one-column key of p2 has to go together with the
            // two-column key of e2. The call itself returned 1, so its result does not show this.
            bdut_nb_voisins(m.b, &t, essai::attr("table", "les_combinaison"), &n);
            EXPECT_EQ(n, 0u) << essai::lire(m.b, t, "table", "nom");
        }
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

}  // namespace

namespace {

/* A candidate key made of foreign-key columns is tied to that foreign key's direction, once. */
TEST(RevAnalyses, KeysOfForeignKeyColumnsAreTiedToTheForeignKey)
{
    qor_run r = qor_lancer({}, [&] {
        essai::dossier_cibles({{"essai.typ", TYP}});
        essai::modele m = essai::modele_creer(500);
        ii parent = m.table("parent"), enfant = m.table("enfant");
        ii id = m.colonne(parent, "id", "int"), pid = m.colonne(enfant, "pid", "int"), no = m.colonne(enfant, "no", "int");
        ii pk_parent = m.cle(parent, "pk_parent", 0, 0, {id});
        ii fk = m.fk(enfant, parent, pk_parent, "fk_enfant", {pid});
        // pid is the foreign key's single column and also one of the two in this key; that overlap
        // is what ties pk_enfant to the foreign key, although no belongs to this key alone.
        ii pk = m.cle(enfant, "pk_enfant", 0, 0, {pid, no});
        m.transaction("categorie", [&] { essai::entier(m.b, pid, "colonne", "categorie", 1); });
        m.transaction("deduire", [&] {
            // Run twice in one transaction, so the second pass must see the tie the first one made
            // before a commit.
            rev_cles_deduire(m.b, &m.schema);
            rev_cles_deduire(m.b, &m.schema);
        });
        std::vector<ii> liens;
        ii_enum e;
        ii x{};
        ii_enum_debut(m.b, &e, 0, &pk, essai::attr("combinaison", "les_comb_dir"), &x);
        while (ii_enum_suivant(&e)) liens.push_back(x);
        ii_enum_fin(&e);
        ASSERT_EQ(liens.size(), 1u) << "one tie, however often the pass runs";
        ii dir{}, dir_fk{};
        ASSERT_TRUE(bdut_join(m.b, &liens[0], essai::attr("comb_dir", "le_direction"), &dir));
        ASSERT_TRUE(bdut_join(m.b, &fk, essai::attr("combinaison", "le_direction"), &dir_fk));
        EXPECT_EQ(dir.objet, dir_fk.objet);
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

/* A key's members in member order, however many: none, one, several
** numbered against their order of making, one of two taken away. */
TEST(RevAnalyses, AKeysMembersComeInMemberOrder)
{
    qor_run r = qor_lancer({}, [&] {
        essai::dossier_cibles({{"essai.typ", TYP}});
        essai::modele m = essai::modele_creer(500);
        ii t = m.table("t");
        ii a = m.colonne(t, "a", "int"), b = m.colonne(t, "b", "int"), c = m.colonne(t, "c", "int");
        ii vide = m.cle(t, "vide", 3, 1, {}), seule = m.cle(t, "seule", 3, 2, {b});
        ii trois = m.cle(t, "trois", 3, 3, {a, b, c}), reste = m.cle(t, "reste", 3, 4, {a, c});
        const meta_attr* membres = hote::attr("combinaison", "les_comb_coln");
        const meta_attr* sequence = hote::attr("comb_coln", "sequence");
        // Turns the members into their columns' object numbers, kept in the order voisins
        // returned, so the vectors below compare order and identity together.
        auto colonnes = [&](const ii& k) {
            std::vector<db_objet> v;
            for (const ii& x : hote::voisins(m.b, &k, membres, sequence)) {
                ii col{};
                bdut_join(m.b, &x, essai::attr("comb_coln", "le_colonne"), &col);
                v.push_back(col.objet);
            }
            return v;
        };
        m.transaction("order", [&] {
            // s drops before each write, so a gets 30, b 20 and c 10, and reading by sequence then
            // gives c, b, a. The read happens in the same transaction and so has to see the new
            // numbers before a commit.
            uint32_t s = 40;
            for (const ii& x : hote::voisins(m.b, &trois, membres, sequence))
                essai::entier(m.b, x, "comb_coln", "sequence", s -= 10);
            ii premier{};
            // The join gives one of the two members, whichever it is, and that one is destroyed;
            // for this reason the check below looks at the count alone.
            ASSERT_TRUE(bdut_join(m.b, &reste, membres, &premier));
            bdut_detruire(m.b, &premier);
            EXPECT_TRUE(colonnes(vide).empty());
            EXPECT_EQ(colonnes(seule), std::vector<db_objet>{b.objet});
            EXPECT_EQ(colonnes(trois), (std::vector<db_objet>{c.objet, b.objet, a.objet})) << "by their numbers";
            EXPECT_EQ(colonnes(reste).size(), 1u) << "the member left";
        });
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

}  // namespace

namespace {

/* While a run remembers what it found by name, a renamed or deleted
** occurrence is no longer found under its old name, and a new one is. */
TEST(RevAnalyses, WhatARunFoundByNameFollowsRenamesAndDeletions)
{
    qor_run r = qor_lancer({}, [&] {
        essai::dossier_cibles({{"essai.typ", TYP}});
        essai::modele m = essai::modele_creer(500);
        auto d = destination(m);
        ii t = m.table("t");
        const meta_comp* table = essai::comp("table");
        // Starts the remembering of names; the same call further down starts it afresh, and
        // rev_cles_oublier ends it.
        rev_cles_memoriser(m.b);
        m.transaction("reverse", [&] {
            ii x{};
            ASSERT_EQ(rev_occ_trouver_nom(d.get(), nullptr, table, "t", &x), 1);
            EXPECT_EQ(x.objet, t.objet);
            // The second lookup is the one that may be answered from memory; it has to give the
            // same object.
            ASSERT_EQ(rev_occ_trouver_nom(d.get(), nullptr, table, "t", &x), 1) << "found again";
            EXPECT_EQ(x.objet, t.objet);
            essai::texte(m.b, t, "table", "nom", "u");
            EXPECT_EQ(rev_occ_trouver_nom(d.get(), nullptr, table, "t", &x), 0) << "renamed";
            ASSERT_EQ(rev_occ_trouver_nom(d.get(), nullptr, table, "u", &x), 1);
            bdut_detruire(m.b, &t);
            EXPECT_EQ(rev_occ_trouver_nom(d.get(), nullptr, table, "u", &x), 0) << "deleted";
            ii n = m.ajouter("table", &m.schema);
            essai::lien(m.b, n, "table", "le_repres_velq", m.schema);
            m.nommer(n, "table", "u");
            // The same name failed just above, so a remembered failure must not answer either.
            ASSERT_EQ(rev_occ_trouver_nom(d.get(), nullptr, table, "u", &x), 1) << "a new one of that name";
            EXPECT_EQ(x.objet, n.objet);
            /* A second table of that name while the first is remembered: the
            ** run answers as the key's index does, not with what it found before. */
            ii doublon = m.ajouter("table", &m.schema);
            essai::lien(m.b, doublon, "table", "le_repres_velq", m.schema);
            m.nommer(doublon, "table", "u");
            // x is the answer given while n may still be remembered under this name. The memory is
            // then emptied and the lookup repeated into index; both have to be doublon, the table
            // made last.
            ASSERT_EQ(rev_occ_trouver_nom(d.get(), nullptr, table, "u", &x), 1);
            rev_cles_memoriser(m.b);
            ii index{};
            ASSERT_EQ(rev_occ_trouver_nom(d.get(), nullptr, table, "u", &index), 1) << "nothing remembered";
            EXPECT_EQ(index.objet, doublon.objet) << "the index answers the newest of equal keys";
            EXPECT_EQ(x.objet, index.objet) << "an older duplicate remembered";
            bdut_detruire(m.b, &doublon);   /* the commit refuses duplicate names */
        });
        rev_cles_oublier();
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

/* The services name attributes on every catalogue row and keep what they
** found; a tool filter that hides an attribute hides it from them too. */
TEST(RevAnalyses, TheAttributesTheServicesNameFollowTheToolFilter)
{
    qor_run r = qor_lancer({}, [&] {
        contexte_module* ctx = qor_ctx();
        // The pointer itself is compared all through this test, so the same attribute means the
        // same address.
        const meta_attr* nom = hote::attr("table", "nom");
        ASSERT_NE(nom, nullptr);
        EXPECT_EQ(hote::attr("table", "nom"), nom) << "found again";
        const uint32_t avant = bd_tool_filter(ctx);
        // Looks for the lowest bit the attribute's filter lacks. If it had all 32, the shift would
        // push the bit out and leave 0, which ends the loop and fails the ASSERT_NE.
        uint32_t autre = 1;
        while (autre && (autre & nom->tool_filter)) autre <<= 1;
        ASSERT_NE(autre, 0u);
        /* Callers that keep attributes across calls find them again when the epoch moves. */
        const uint64_t epoque = hote::attrs_epoque();
        EXPECT_EQ(hote::attrs_epoque(), epoque) << "steady while nothing changes";
        bd_tool_filter_set(ctx, autre);
        EXPECT_NE(hote::attrs_epoque(), epoque) << "another filter may answer otherwise";
        // The expected answer comes from the lookup that is given its filter as an argument,
        // whatever that answer is; the check after it rules out the attribute found before.
        EXPECT_EQ(hote::attr("table", "nom"), bd_pmattr_from_nom_tf(ctx, "table", "nom", autre))
            << "what another filter shows, not what the last one did";
        EXPECT_NE(hote::attr("table", "nom"), nom);
        bd_tool_filter_set(ctx, avant);
        EXPECT_EQ(hote::attr("table", "nom"), nom);
        /* Names come by address as well: the same buffer holding another name names another attribute. */
        char nom_concept[16] = "table";
        EXPECT_EQ(hote::attr(nom_concept, "nom"), nom);
        // The array keeps its address while its content changes, so a memory keyed by the pointer
        // alone would return the attribute of table for colonne.
        std::strcpy(nom_concept, "colonne");
        EXPECT_EQ(hote::attr(nom_concept, "nom"), bd_pmattr_from_nom_tf(ctx, "colonne", "nom", avant));
        EXPECT_NE(hote::attr(nom_concept, "nom"), nom);
    });
    EXPECT_EQ(r.statut, 0);
}

}  // namespace
