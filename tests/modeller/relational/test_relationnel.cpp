/*
** The relational concepts on a small model: defaults and flags of columns,
** numbering and naming of keys, column positions, calculated attributes and
** the common-item relink, each driven through the repository as a command
** would, with the triggers running at the end of each transaction.
*/
#include "tests/modeller/screens/ecran_test.h"

#include "modeller/behaviour/comportement.h"
#include "modeller/relational/edition.h"
#include "modeller/relational/relationnel.h"
#include "modeller/relational/relationnel_calc.h"
#include "modeller/targethost/cible_hote.h"
#include "platform/base/sys_temps.h"
#include "repository/store/meta_module.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

/* The column derivation keeps a copy in step with its source; the cases that
** flag a column as a copy by hand look at the relational rules alone. */
void derivation_maintenance(int32_t marche)
{
    // The switch is found by its registered name and cast to the signature it must have; when
    // nothing is registered under that name the call does nothing. A case that passes 0 has to
    // pass 1 again afterwards, or the derivation stays off for what follows.
    if (auto p = reinterpret_cast<void (*)(int32_t)>(meta_callbacks_chercher("derivation_propagation_set"))) p(marche);
}

using namespace et;

// Builds a non-null value in the attribute's own type. The copy takes the smaller of four bytes
// and the type's length, so a two-byte attribute given 10 receives just the two low bytes on a
// little-endian machine, and a longer type keeps zeros in the rest.
bd_valeur entier(const char* c, const char* a, uint32_t n)
{
    bd_valeur v{};
    v.type = attr(c, a)->pmtype;
    std::memcpy(bd_val(&v), &n, std::min<size_t>(sizeof n, v.type->longueur));
    return v;
}

// Reads a numeric attribute as an unsigned number of up to four bytes. A null reads as 0, so a
// caller that must tell null from zero passes nul; the other callers accept the two as equal. The
// value's memory is handled last, once the flag and the bytes have been copied out.
uint32_t lire(const ii& o, const char* c, const char* a, bool* nul = nullptr)
{
    bd_valeur v{};
    bdut_consulter(base(), &o, attr(c, a), &v);
    bool n = (v.flags & BD_VAL_NUL) != 0;
    uint32_t r = 0;
    if (!n) std::memcpy(&r, bd_val(&v), std::min<size_t>(sizeof r, v.type->longueur));
    if (!n && v.type->longueur == 2) r &= 0xFFFF;
    if (!n && v.type->longueur == 1) r &= 0xFF;
    bd_mem_incr_decr(ctx(), &v, 0);
    if (nul) *nul = n;
    return r;
}

// Makes a combination in a transaction of its own, so the numbering and naming rules have run when
// it returns. With numero null the number is left to them; with nom given, the name is written
// before the transaction ends and they see it as a typed one. The result may designate nothing any
// more if a rule refused the combination, as happens for a view.
ii cle(const modele& m, const ii& table, uint32_t genre, const uint32_t* numero, const char* nom = nullptr)
{
    ii k{};
    bd_valeur g = entier("combinaison", "categorie", genre);
    // A null number still carries the type of no_cle beside its null flag, so the creator receives
    // a well-formed value in either case.
    bd_valeur n = numero ? entier("combinaison", "no_cle", *numero) : bd_valeur{BD_VAL_NUL, attr("combinaison", "no_cle")->pmtype, {}};
    transaction([&] {
        cle_creer(&k, &m.schema, &table, nullptr, &g, &n, nullptr, nullptr);
        if (nom) ecrire_texte(k, attr("combinaison", "nom"), nom);
    });
    return k;
}

// Adds a column to a key and lets the triggers finish before returning. The three trailing nulls
// leave the member's position and sort order to the rules; the case that needs them fixed calls
// cle_colonne_creer itself.
ii membre(const modele& m, const ii& k, const ii& colonne)
{
    ii x{};
    transaction([&] { cle_colonne_creer(&x, &m.schema, &k, &colonne, nullptr, nullptr, nullptr); });
    return x;
}

// Converts the text through the engine's own reader for the attribute's type. The caller keeps the
// value and hands it to bd_mem_incr_decr with 0 when done, after the last call that reads it.
bd_valeur shell_texte_valeur(const meta_attr* a, const char* t)
{
    bd_valeur v{};
    v.type = a->pmtype;
    from_str(ctx(), bd_val(&v), a->pmtype, t);
    return v;
}

// Asks the base about the identifier, since an ii filled by a creator keeps its contents even when
// a rule has deleted the occurrence at the end of the transaction.
bool existe(const ii& o) { return bd_pii_existe(base(), &o) == 1; }

// Writes a calculated attribute through its own modifier, inside a transaction so that the
// triggers it sets off have run on return. The value is typed BOOL whatever the attribute is, so
// this serves boolean ones alone. A failed look-up leaves this helper without writing, but the
// calling case goes on.
void calc_ecrire(const ii& o, const char* c, const char* a, uint32_t n)
{
    const meta_attr_calc* calc = bd_pmattr_calc_from_nom_tf(ctx(), comp(c), a, bd_tool_filter(ctx()));
    ASSERT_NE(calc, nullptr);
    bd_valeur v{};
    v.type = bd_pmtype_from_nom(ctx(), "BOOL");
    std::memcpy(bd_val(&v), &n, std::min<size_t>(sizeof n, v.type->longueur));
    transaction([&] { calc_modifier(base(), &o, calc, &v); });
}

// Reads a calculated attribute by the same filtered look-up as calc_ecrire. A null result gives 0,
// so an expected 0 here does not tell false from null.
uint32_t calc_lire(const ii& o, const char* c, const char* a)
{
    const meta_attr_calc* calc = bd_pmattr_calc_from_nom_tf(ctx(), comp(c), a, bd_tool_filter(ctx()));
    bd_valeur v{};
    calc_consulter(base(), &o, calc, &v);
    uint32_t r = 0;
    if (!(v.flags & BD_VAL_NUL)) std::memcpy(&r, bd_val(&v), std::min<size_t>(sizeof r, v.type->longueur));
    return r;
}

}  // namespace

namespace {
// The pass hook is a plain function pointer and can capture nothing, so the count and the hook it
// replaced are kept at file level.
int g_passes = 0;
void (*g_passe_suivante)() = nullptr;
// Counts the pass, then hands over to the hook that was in place, so the triggers do their usual
// work while they are being counted.
void passe_comptee()
{
    ++g_passes;
    if (g_passe_suivante) g_passe_suivante();
}
}  // namespace

/* Rules that write back what they read must still let the end of a
** transaction come to rest after a few passes. */
TEST(Colonnes, EachRuleComesToRestInAFewPasses)
{
    qor_run r = qor_lancer({}, [] {
        modele m = nouveau();
        ii t = table(m, "T");
        ii c = colonne(m, t, "C");
        bd_contexte* bd = bd_contexte_de(ctx());
        // The current hook is saved before the counting one takes its place; in the other order
        // passe_comptee would call itself without end. The model is built beforehand, so its own
        // passes are not counted.
        g_passe_suivante = bd->trans.passe;
        bd->trans.passe = &passe_comptee;
        uint32_t zero = 0;
        // The cases share one column and run in this order: the third sets the nullability alone
        // and relies on the identity that the second left at 1.
        struct cas {
            const char* regle;
            std::function<void()> changer;
        } const table_cas[] = {
            {"naming flags", [&] { ecrire_texte(c, attr("colonne", "nom"), "D"); }},
            {"identity and nullability", [&] { poser(c, "colonne", "identite", 1); poser(c, "colonne", "null_poss", 1); }},
            {"null rule against identity", [&] { poser(c, "colonne", "null_poss", 1); }},
            {"order", [&] { ecrire_texte(c, attr("colonne", "sequence"), "15"); }},
            {"a new key and its member", [&] {
                 ii k{}, x{};
                 bd_valeur g = entier("combinaison", "categorie", CLE_IDENTIFIANTE), n = entier("combinaison", "no_cle", zero);
                 // The creators are called directly, not through cle and membre, because the loop
                 // already runs this inside a transaction and the key and its member must reach
                 // the rules together.
                 cle_creer(&k, &m.schema, &t, nullptr, &g, &n, nullptr, nullptr);
                 cle_colonne_creer(&x, &m.schema, &k, &c, nullptr, nullptr, nullptr);
             }},
        };
        // The count starts again from zero for each case. The lower bound shows that the hook was
        // really reached, without which the upper bound would hold for nothing; the upper one
        // catches two rules that keep rewriting each other's result.
        for (const cas& x : table_cas) {
            SCOPED_TRACE(x.regle);
            g_passes = 0;
            transaction(x.changer);
            EXPECT_GE(g_passes, 1);
            EXPECT_LE(g_passes, 6);
        }
        // The saved hook goes back before the run ends, so what the run does while closing no
        // longer passes through the counter.
        bd->trans.passe = g_passe_suivante;
    });
    EXPECT_EQ(r.statut, 0);
}

// Follows three columns of one table through the rules in sequence: defaults at creation, the
// computed-name flag, identity against nullability, then entry into the primary key and exit from
// it. Later steps depend on the state left by earlier ones, so their order matters.
TEST(Colonnes, NewColumnDefaultsFlagsAndNullability)
{
    qor_run r = qor_lancer({}, [] {
        modele m = nouveau();
        ii t = table(m, "CUSTOMER");
        ii c1 = colonne(m, t, "Column-1");
        ii c2 = colonne(m, t, "Column-2");
        ii c3{};
        transaction([&] {
            // Every optional argument is null, so the name, the position and the nullability all
            // come from the rules. The two names typed above already have the default form, hence
            // Column-3 and not Column-1, and the position follows 10 and 20 with 30.
            colonne_creer(&c3, &m.schema, &t, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                          nullptr);
        });
        EXPECT_EQ(lire_texte(c3, attr("colonne", "nom")), "Column-3") << "the next free number";
        EXPECT_EQ(lire(c1, "colonne", "sequence"), 10u);
        EXPECT_EQ(lire(c2, "colonne", "sequence"), 20u);
        EXPECT_EQ(lire(c3, "colonne", "sequence"), 30u);
        EXPECT_EQ(lire(c3, "colonne", "null_poss"), 1u) << "a null nullability becomes true";
        EXPECT_EQ(lire(c3, "colonne", "est_temporaire"), 0u);

        /* Typing a name: computed no more; the same change made by a merge stays computed. */
        transaction([&] { ecrire_texte(c1, attr("colonne", "nom"), "ID"); });
        EXPECT_EQ(lire(c1, "colonne", "nom_calcule"), 0u);
        // The flag has to cover the whole transaction, because the rules read it when the
        // transaction ends. With it raised, a new name leaves nom_calcule at 1, where the same
        // kind of edit on c1 brought it to 0.
        fk_fusion_en_cours = 1;
        transaction([&] { ecrire_texte(c2, attr("colonne", "nom"), "CUSTOMER_ID"); });
        fk_fusion_en_cours = 0;
        EXPECT_EQ(lire(c2, "colonne", "nom_calcule"), 1u);

        /* An identity column cannot be null, both set in one edit. */
        transaction([&] {
            poser(c3, "colonne", "identite", 1);
            poser(c3, "colonne", "null_poss", 1);
        });
        EXPECT_EQ(lire(c3, "colonne", "null_poss"), 0u);

        /* "In the primary key" set on a table without one: the key and its member are made. */
        ii k{};
        // cle_trouver answers 0 when it finds the key and 1 when it does not, the reverse of
        // cle_trouver_index further down. This 1 therefore shows that the table has no primary key
        // yet.
        EXPECT_EQ(cle_trouver(&k, &t, CLE_IDENTIFIANTE, 0), 1u);
        EXPECT_EQ(lire(c1, "colonne", "null_poss"), 1u);
        calc_ecrire(c1, "colonne", "fprimaire", 1);
        ASSERT_EQ(cle_trouver(&k, &t, CLE_IDENTIFIANTE, 0), 0u);
        EXPECT_EQ(lire_texte(k, attr("combinaison", "nom")), "Primary");
        EXPECT_EQ(calc_lire(c1, "colonne", "fprimaire"), 1u);
        EXPECT_EQ(calc_lire(c2, "colonne", "fprimaire"), 0u);
        EXPECT_EQ(lire(c1, "colonne", "null_poss"), 0u) << "entering the primary key clears the nullability";
        ii membre_k{};
        // Here 1 means that the column is a member, and the member's identifier comes back in the
        // second argument.
        EXPECT_EQ(cle_primaire_membre_est(&c1, &membre_k), 1u);
        // Leaving the key is not the mirror of entering it: fprimaire goes back to 0 while
        // null_poss stays at 0, as the value it had before the key is not restored.
        calc_ecrire(c1, "colonne", "fprimaire", 0);
        EXPECT_EQ(calc_lire(c1, "colonne", "fprimaire"), 0u);
        EXPECT_EQ(lire(c1, "colonne", "null_poss"), 0u) << "leaving the key keeps false";

        /* Setting it false where no primary key exists does nothing. */
        ii t2 = table(m, "ORDER");
        ii d1 = colonne(m, t2, "D1");
        calc_ecrire(d1, "colonne", "fprimaire", 0);
        EXPECT_EQ(cle_trouver(&k, &t2, CLE_IDENTIFIANTE, 0), 1u);
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_TRUE(r.corps_execute);
}

// Builds a key of another kind with one, two or three members, then turns it into the primary key
// in a single edit. Each size has its own table, so a primary key made for one size cannot disturb
// the next.
TEST(Colonnes, KeyBecomingPrimaryClearsEveryMembersNullability)
{
    qor_run r = qor_lancer({}, [] {
        modele m = nouveau();
        /* One member is reached by the key's link alone, more by a walk: both must see every column. */
        for (uint32_t taille : {1u, 2u, 3u}) {
            SCOPED_TRACE(taille);
            ii t = table(m, ("T" + std::to_string(taille)).c_str());
            uint32_t zero = 0;
            // The number 0 alone does not make a key primary: with the kind CLE_CHOIX the members
            // stay nullable, which the first loop of checks confirms before the kind changes.
            ii k = cle(m, t, CLE_CHOIX, &zero);
            std::vector<ii> colonnes;
            for (uint32_t i = 0; i < taille; ++i) {
                colonnes.push_back(colonne(m, t, ("C" + std::to_string(i)).c_str()));
                membre(m, k, colonnes.back());
            }
            for (const ii& c : colonnes) EXPECT_EQ(lire(c, "colonne", "null_poss"), 1u);
            // A primary key is the kind CLE_IDENTIFIANTE together with number 0. Both are written
            // in one transaction, so the rules meet the pair complete and not a new identifying
            // key still waiting for a number.
            transaction([&] {
                poser(k, "combinaison", "categorie", CLE_IDENTIFIANTE);
                poser(k, "combinaison", "no_cle", 0);
            });
            // Stops here if the numbering rule moved the key to another number: it would then be
            // an alternate key, and the nullability checks below would be about something else.
            ASSERT_EQ(lire(k, "combinaison", "no_cle"), 0u);
            for (const ii& c : colonnes) EXPECT_EQ(lire(c, "colonne", "null_poss"), 0u);
        }
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_TRUE(r.corps_execute);
}

// Checks how numbers and names follow each other within one table. Identifying keys without a
// given number start from 1, since 0 belongs to the primary key, and the default name is formed
// from the kind and that number.
TEST(Cles, NumbersNamesAndRefusedCombinations)
{
    qor_run r = qor_lancer({}, [] {
        modele m = nouveau();
        ii t = table(m, "CUSTOMER");
        ii a1 = cle(m, t, CLE_IDENTIFIANTE, nullptr);
        EXPECT_EQ(lire(a1, "combinaison", "no_cle"), 1u);
        EXPECT_EQ(lire_texte(a1, attr("combinaison", "nom")), "Alternate-1");
        ii a2 = cle(m, t, CLE_IDENTIFIANTE, nullptr);
        EXPECT_EQ(lire_texte(a2, attr("combinaison", "nom")), "Alternate-2");
        uint32_t zero = 0;
        // Asking for 0 gives the primary key even though two alternates exist already; they keep 1
        // and 2, because 0 lies outside their sequence.
        ii p = cle(m, t, CLE_IDENTIFIANTE, &zero);
        EXPECT_EQ(lire(p, "combinaison", "no_cle"), 0u);
        EXPECT_EQ(lire_texte(p, attr("combinaison", "nom")), "Primary");
        EXPECT_EQ(lire(a1, "combinaison", "no_cle"), 1u);
        EXPECT_EQ(lire(a2, "combinaison", "no_cle"), 2u);

        // Deleting number 1 closes the gap: the remaining alternate moves from 2 to 1, while the
        // primary key keeps 0.
        transaction([&] { bdut_detruire(base(), &a1); });
        EXPECT_EQ(lire(p, "combinaison", "no_cle"), 0u);
        EXPECT_EQ(lire(a2, "combinaison", "no_cle"), 1u) << "the kind is numbered again";

        /* A name taken by another combination of the table gets a further number. */
        uint32_t deux = 2;
        // The name belongs to a key of another kind, which shows that names are compared across
        // the whole table. The foreign key numbered 2 would be called Foreign-2, finds that taken
        // and becomes Foreign-2-1.
        cle(m, t, CLE_AUTRE, nullptr, "Foreign-2");
        ii f = cle(m, t, CLE_ETRANGERE, &deux);
        EXPECT_EQ(lire_texte(f, attr("combinaison", "nom")), "Foreign-2-1");

        // The request carries the table and the kind in and the number out. The result tells the
        // two outcomes apart: 0 with number 2, that of the existing foreign key without members,
        // and 1 with number 0 for a kind of which the table has none.
        cle_numero_requete q{};
        q.table = t;
        q.genre = CLE_ETRANGERE;
        EXPECT_EQ(cle_numero_libre(&q), 0u) << "the foreign key has no member: its number is reused";
        EXPECT_EQ(q.numero, 2u);
        q.genre = CLE_COPIE_CIBLE;
        EXPECT_EQ(cle_numero_libre(&q), 1u);
        EXPECT_EQ(q.numero, 0u);

        /* A view takes no combination. */
        ii v = table(m, "V_CUSTOMER");
        transaction([&] { poser(v, "table", "est_vue", 1); });
        // The beep count is cumulative, so it is read just before the refused creation and
        // compared by difference. The refusal shows in two ways: one beep more, and a key that no
        // longer exists once the transaction is over.
        uint32_t beeps = sys_beep_compte();
        ii kv = cle(m, v, CLE_IDENTIFIANTE, nullptr);
        EXPECT_FALSE(existe(kv));
        EXPECT_EQ(sys_beep_compte(), beeps + 1);
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_TRUE(r.corps_execute);
}

/* The key collection's look-up is kept for the run: a second run, with its
** own meta-model, must find its keys through its own collection. */
TEST(Cles, IndexLookUpOfAKeyInEachOfTwoRuns)
{
    // Both turns do exactly the same work on a fresh run and model. A look-up still tied to the
    // first turn's collection would miss the second turn's keys or return the wrong objects, which
    // the comparisons of objet would show.
    for (int run = 0; run < 2; ++run) {
        qor_run r = qor_lancer({}, [] {
            modele m = nouveau();
            ii t = table(m, "ORDERS");
            uint32_t zero = 0, un = 1;
            ii p = cle(m, t, CLE_IDENTIFIANTE, &zero);
            ii f = cle(m, t, CLE_ETRANGERE, &un);
            ii x{};
            // The result is the opposite of cle_trouver's: 1 for a key found, 0 for none, as the
            // last look-up with the unused number 2 shows.
            ASSERT_EQ(cle_trouver_index(base(), &t, CLE_IDENTIFIANTE, 0, &x), 1u);
            EXPECT_EQ(x.objet, p.objet);
            ASSERT_EQ(cle_trouver_index(base(), &t, CLE_ETRANGERE, 1, &x), 1u);
            EXPECT_EQ(x.objet, f.objet);
            EXPECT_EQ(cle_trouver_index(base(), &t, CLE_ETRANGERE, 2, &x), 0u);
        });
        EXPECT_EQ(r.statut, 0);
        EXPECT_TRUE(r.corps_execute);
    }
}

// Gives a column different sets of memberships and checks the category derived from them. The keys
// are shared by the cases, but each case makes a new column, so no membership carries over from
// one to the next.
TEST(Cles, ColumnCategoryFromItsMemberships)
{
    qor_run r = qor_lancer({}, [] {
        modele m = nouveau();
        ii t = table(m, "T");
        uint32_t zero = 0;
        ii pk = cle(m, t, CLE_IDENTIFIANTE, &zero);
        ii fk = cle(m, t, CLE_ETRANGERE, nullptr);
        ii ch = cle(m, t, CLE_CHOIX, nullptr);
        ii sp = cle(m, t, CLE_CHOIX, nullptr);
        ii choix{};
        transaction([&] {
            bdut_add(base(), &choix, comp("choix"));
            lier(choix, attr("choix", "le_repres_velq"), m.schema);
            lier(choix, attr("choix", "le_table"), t);
            poser(choix, "choix", "est_spec", 1);
            // This link is all that separates sp from ch, which have the same kind: through it the
            // key reaches a choice with est_spec at 1, and its column gets category 3 where ch
            // gives 2.
            lier(sp, attr("combinaison", "le_choix"), choix);
        });
        // The primary key wins over a foreign one: a column in both gets 0, the same answer as a
        // column in no key, while the foreign key alone gives 1.
        struct cas {
            const char* nom;
            std::vector<ii> cles;
            uint16_t attendu;
        } const table_cas[] = {
            {"none", {}, 0}, {"foreign", {fk}, 1}, {"primary and foreign", {pk, fk}, 0},
            {"choice", {ch}, 2}, {"specialization", {sp}, 3},
        };
        for (const cas& c : table_cas) {
            SCOPED_TRACE(c.nom);
            ii col = colonne(m, t, c.nom);
            for (const ii& k : c.cles) membre(m, k, col);
            EXPECT_EQ(colonne_marque_cle(base(), &col), c.attendu);
        }
    });
    EXPECT_EQ(r.statut, 0);
}

// Compares the two ways columns get into key order: on request through colonnes_repositionner, and
// by the rules at the end of a transaction when the diagram's setting allows it.
TEST(Positions, KeyOrderByCommandAndAfterEachTransaction)
{
    qor_run r = qor_lancer({}, [] {
        modele m = nouveau();
        ii t = table(m, "T");
        ii a = colonne(m, t, "A"), b = colonne(m, t, "B"), c = colonne(m, t, "C"), d = colonne(m, t, "D");
        ii diagramme{};
        // The new model may or may not come with a diagram. The existing one is used if the join
        // finds it, so the setting below is not left to a second diagram's value.
        if (!bdut_join(base(), &m.schema, attr("repres_velq", "les_diagramme"), &diagramme))
            transaction([&] {
                bdut_add(base(), &diagramme, comp("diagramme"));
                lier(diagramme, attr("diagramme", "le_repres_velq"), m.schema);
            });
        transaction([&] { poser(diagramme, "diagramme", "s_repl_colonne", 0); });
        /* A connector from T to a parent table, its direction on T numbered 5. */
        ii parent = table(m, "PARENT");
        ii direction{}, retour{}, connecteur{};
        transaction([&] {
            bdut_add(base(), &connecteur, comp("connecteur"));
            lier(connecteur, attr("connecteur", "le_repres_velq"), m.schema);
            bdut_add(base(), &direction, comp("direction"));
            bdut_add(base(), &retour, comp("direction"));
            // The two directions mirror each other: same connector, tables exchanged. The loop's d
            // is a direction and hides the column D of the same name within the loop.
            for (auto [d, de, vers] : {std::tuple{direction, t, parent}, std::tuple{retour, parent, t}}) {
                lier(d, attr("direction", "le_repres_velq"), m.schema);
                lier(d, attr("direction", "le_connecteur"), connecteur);
                lier(d, attr("direction", "le_table"), de);
                lier(d, attr("direction", "le_table_etran"), vers);
            }
            // The directions point at each other, so both can be linked only after both have been
            // created.
            lier(direction, attr("direction", "le_direction_src"), retour);
            lier(retour, attr("direction", "le_direction_src"), direction);
            poser(direction, "direction", "numero", 5);
        });
        ii fk = cle(m, t, CLE_ETRANGERE, nullptr);
        transaction([&] { lier(fk, attr("combinaison", "le_direction"), direction); });
        uint32_t zero = 0;
        ii pk = cle(m, t, CLE_IDENTIFIANTE, &zero);
        membre(m, fk, b);
        membre(m, pk, c);
        EXPECT_EQ(lire(c, "colonne", "sequence"), 30u) << "the diagram asks for no repositioning";
        // The columns start as A 10, B 20, C 30, D 40. The primary key's C comes first and takes
        // 10, A and D keep their relative order with 20 and 30, and the foreign key's B goes to
        // the end with 40.
        colonnes_repositionner(base(), &t);
        EXPECT_EQ(lire(c, "colonne", "sequence"), 10u);
        EXPECT_EQ(lire(a, "colonne", "sequence"), 20u);
        EXPECT_EQ(lire(d, "colonne", "sequence"), 30u);
        EXPECT_EQ(lire(b, "colonne", "sequence"), 40u) << "foreign-key columns come last";

        // From here the rules do the repositioning themselves, without a call to
        // colonnes_repositionner. D joins the primary key after C, so the order becomes C, D, A,
        // B, numbered 10 to 40.
        transaction([&] { poser(diagramme, "diagramme", "s_repl_colonne", 1); });
        membre(m, pk, d);
        EXPECT_EQ(lire(c, "colonne", "sequence"), 10u);
        EXPECT_EQ(lire(d, "colonne", "sequence"), 20u) << "the new member moves to its key position";
        EXPECT_EQ(lire(a, "colonne", "sequence"), 30u);
        EXPECT_EQ(lire(b, "colonne", "sequence"), 40u);

        /* Members of two tables' keys made whole in one transaction (their
        ** events come in its first pass only): each table is put in key order. */
        ii u = table(m, "U"), v = table(m, "V");
        ii ue = colonne(m, u, "E"), uf = colonne(m, u, "F"), ve = colonne(m, v, "E"), vf = colonne(m, v, "F");
        ii pk_u = cle(m, u, CLE_IDENTIFIANTE, &zero), pk_v = cle(m, v, CLE_IDENTIFIANTE, &zero);
        // The member's position and sort order are given so that no rule has to fill them in,
        // since such a write would raise further events in a later pass.
        const bd_valeur dix = entier("comb_coln", "sequence", 10), asc = entier("comb_coln", "tri_ascendant", 1);
        transaction([&] {
            ii x{};
            cle_colonne_creer(&x, &m.schema, &pk_u, &uf, nullptr, &dix, &asc);
            cle_colonne_creer(&x, &m.schema, &pk_v, &vf, nullptr, &dix, &asc);
        });
        // In both tables E was created first with 10 and F second with 20; as a key member F must
        // take 10 and push E to 20. Checking V as well as U shows that the pass did not stop at
        // the first table it met.
        for (const auto& [f, e] : {std::pair{uf, ue}, std::pair{vf, ve}}) {
            EXPECT_EQ(lire(f, "colonne", "sequence"), 10u);
            EXPECT_EQ(lire(e, "colonne", "sequence"), 20u);
        }
    });
    EXPECT_EQ(r.statut, 0);
}

namespace {
// Holds the notifications in order of arrival, each as the object and its new shown state. It is
// at file level because the listener is a plain function pointer.
std::vector<std::pair<db_objet, bool>> g_notes;
void noter(hmem, const ii* occ, bool v) { g_notes.push_back({occ->objet, v}); }
}  // namespace

// Covers two calculated attributes that depend on other occurrences: the number of an index, taken
// from its key and the table's other indexes, and the shown state of a table, taken from its
// symbols in diagrams.
TEST(Calculs, IndexNumbersAndShownNotifications)
{
    qor_run r = qor_lancer({}, [] {
        modele m = nouveau();
        ii t = table(m, "T");
        uint32_t zero = 0, un = 1;
        ii pk = cle(m, t, CLE_IDENTIFIANTE, &zero), alt = cle(m, t, CLE_IDENTIFIANTE, &un);
        ii fk = cle(m, t, CLE_ETRANGERE, &un), rel = cle(m, t, CLE_RELATION, &un);
        int nb_index = 0;
        // Makes an index on a key in its own transaction. The counter runs on across both tables,
        // giving I1, I2 and so on, so no two indexes share a name.
        auto index_de = [&](const ii& k) {
            ii i{};
            transaction([&] {
                bdut_add(base(), &i, comp("index"));
                ecrire_texte(i, attr("index", "nom"), ("I" + std::to_string(++nb_index)).c_str());
                lier(i, attr("index", "le_repres_velq"), m.schema);
                lier(i, attr("index", "le_combinaison"), k);
            });
            return i;
        };
        ii ipk = index_de(pk), ialt = index_de(alt), ifk = index_de(fk), irel = index_de(rel);
        // The number is not the key's own: the alternate, the foreign and the relation keys all
        // have number 1, yet their indexes get 1, 2 and 3. The primary key's index has 0, and the
        // table below with no primary key still starts its count at 1.
        EXPECT_EQ(calc_lire(ipk, "index", "fnumero"), 0u);
        EXPECT_EQ(calc_lire(ialt, "index", "fnumero"), 1u);
        EXPECT_EQ(calc_lire(ifk, "index", "fnumero"), 2u);
        EXPECT_EQ(calc_lire(irel, "index", "fnumero"), 3u) << "a relation's index shares the next counted number";
        ii t2 = table(m, "ONLY_ALTERNATE");
        ii i2 = index_de(cle(m, t2, CLE_IDENTIFIANTE, nullptr));
        EXPECT_EQ(calc_lire(i2, "index", "fnumero"), 1u);

        /* Two symbols of a table: only the last one deleted tells the screens. */
        calc_requete q{};
        q.requete = CALC_ENREGISTRER;
        q.ctx = ctx();
        zoq_table_fmontre_calc(&q);
        calc_notification_poser(&noter);
        ii s1{}, s2{}, g1{}, g2{};
        transaction([&] {
            // The pairs hold pointers, so the loop fills the outer s1, g1, s2 and g2 that are
            // deleted later. Each turn makes its own diagram, and the table is thus shown in two
            // places.
            for (auto [s, g] : {std::pair{&s1, &g1}, std::pair{&s2, &g2}}) {
                ii d{};
                bdut_add(base(), &d, comp("diagramme"));
                lier(d, attr("diagramme", "le_repres_velq"), m.schema);
                bdut_add(base(), g, comp("rep_graphique"));
                lier(*g, attr("rep_graphique", "le_repres_velq"), m.schema);
                lier(*g, attr("rep_graphique", "le_diagramme"), d);
                bdut_add(base(), s, comp("rg_table"));
                lier(*s, attr("rg_table", "le_repres_velq"), m.schema);
                lier(*s, attr("rg_table", "le_table"), t);
                lier(*s, attr("rg_table", "le_rep_graphique"), *g);
            }
        });
        EXPECT_EQ(calc_lire(t, "table", "fmontre"), 1u);
        // Creating the symbols may have notified as well; emptying the list makes the checks below
        // count the deletions alone.
        g_notes.clear();
        // With s1 gone the table is still shown by s2, so its state does not change and nothing
        // may be sent. Deleting s2 then takes it from shown to hidden, which gives exactly one
        // note with false.
        transaction([&] {
            bdut_detruire(base(), &s1);
            bdut_detruire(base(), &g1);
        });
        EXPECT_TRUE(g_notes.empty());
        transaction([&] {
            bdut_detruire(base(), &s2);
            bdut_detruire(base(), &g2);
        });
        ASSERT_EQ(g_notes.size(), 1u);
        EXPECT_EQ(g_notes[0].first, t.objet);
        EXPECT_FALSE(g_notes[0].second);
        EXPECT_EQ(calc_lire(t, "table", "fmontre"), 0u);

        /* A diagram's add-symbols setting tells the model's lists, not the "shown" fields. */
        g_notes.clear();
        ii d{};
        transaction([&] {
            bdut_add(base(), &d, comp("diagramme"));
            lier(d, attr("diagramme", "le_repres_velq"), m.schema);
        });
        // The two settings are written in separate transactions so that the rules meet a real
        // change each time; together they would end where they began.
        transaction([&] { poser(d, "diagramme", "s_ajouter_rg", 1); });
        transaction([&] { poser(d, "diagramme", "s_ajouter_rg", 0); });
        EXPECT_TRUE(g_notes.empty());
        // The listener was installed outside the model, so it is withdrawn here; otherwise later
        // deletions could go on adding to g_notes.
        calc_notification_poser(nullptr);
    });
    EXPECT_EQ(r.statut, 0);
}

// Starts with a column and a common item both called AMOUNT, the item carrying a length and a
// complementary value, so that the copy made on renaming can be checked for the item's own
// attributes and for what hangs from it.
TEST(Colonnes, RenamingRelinksToACopyOfTheCommonItem)
{
    qor_run r = qor_lancer({}, [] {
        modele m = nouveau();
        ii t = table(m, "T");
        ii col = colonne(m, t, "AMOUNT");
        ii item{}, caracter{}, valeur{};
        transaction([&] {
            poser(m.schema, "repres_velq", "s_opt_itc_col", 1);
            bdut_add(base(), &item, comp("item_commun"));
            lier(item, attr("item_commun", "le_projet"), m.projet);
            ecrire_texte(item, attr("item_commun", "nom"), "AMOUNT");
            poser(item, "item_commun", "longueur", 12);
            bdut_add(base(), &caracter, comp("caracter_cplt"));
            lier(caracter, attr("caracter_cplt", "le_projet"), m.projet);
            ecrire_texte(caracter, attr("caracter_cplt", "nom"), "Owner");
            bdut_add(base(), &valeur, comp("val_car_cplt"));
            lier(valeur, attr("val_car_cplt", "le_projet"), m.projet);
            lier(valeur, attr("val_car_cplt", "le_caracter_cplt"), caracter);
            // The value reaches the item through le_choix and is read back from the item's side
            // through les_val_car_cplt further down.
            lier(valeur, attr("val_car_cplt", "le_choix"), item);
            ecrire_texte(valeur, attr("val_car_cplt", "valeur"), "finance");
            lier(col, attr("colonne", "le_item_commun"), item);
        });
        // With s_opt_itc_col at 1, the rename leaves the original AMOUNT alone and moves the
        // column to a new item named PRICE. The length 12 comes along, and the value is a new
        // occurrence with the same text, so the two items do not share it.
        transaction([&] { ecrire_texte(col, attr("colonne", "nom"), "PRICE"); });
        ii nouveau_item{};
        ASSERT_TRUE(bdut_join(base(), &col, attr("colonne", "le_item_commun"), &nouveau_item));
        EXPECT_NE(nouveau_item.objet, item.objet);
        EXPECT_EQ(lire_texte(nouveau_item, attr("item_commun", "nom")), "PRICE");
        EXPECT_EQ(lire(nouveau_item, "item_commun", "longueur"), 12u);
        ii v{};
        ASSERT_TRUE(bdut_join(base(), &nouveau_item, attr("item_commun", "les_val_car_cplt"), &v));
        EXPECT_NE(v.objet, valeur.objet);
        EXPECT_EQ(lire_texte(v, attr("val_car_cplt", "valeur")), "finance");

        /* With the option clear the link stays. */
        transaction([&] { poser(m.schema, "repres_velq", "s_opt_itc_col", 0); });
        // The column is now called COST but still points to the item made for PRICE, which shows
        // that the option is looked up at each rename.
        transaction([&] { ecrire_texte(col, attr("colonne", "nom"), "COST"); });
        ii encore{};
        bdut_join(base(), &col, attr("colonne", "le_item_commun"), &encore);
        EXPECT_EQ(encore.objet, nouveau_item.objet);
    });
    EXPECT_EQ(r.statut, 0);
}

// Runs the editing services on one table in sequence. Each part adds columns, keys or tables that
// later parts count or collide with, so moving a part changes what the following ones should find.
TEST(Edition, CreatorsNamesRenumberingAndRepairs)
{
    qor_run r = qor_lancer({}, [] {
        modele m = nouveau();
        ii t = table(m, "T");

        /* Connectors and directions: a computed-name flag only with a name. */
        ii k1{}, k2{};
        bd_valeur nom = shell_texte_valeur(attr("connecteur", "nom"), "R1");
        transaction([&] {
            connecteur_creer(&k1, &m.schema, &nom);
            connecteur_creer(&k2, &m.schema, nullptr);
        });
        bool nul = false;
        // The null indicator is needed here: without it a flag that was left null would read as 0
        // and look the same as one set to false.
        EXPECT_EQ(lire(k1, "connecteur", "nom_calcule", &nul), 0u);
        EXPECT_FALSE(nul);
        /* The unnamed one then gets its generated name from the connector's defaults. */
        EXPECT_EQ(lire(k2, "connecteur", "nom_calcule", &nul), 1u);
        EXPECT_FALSE(nul);
        bd_mem_incr_decr(ctx(), &nom, 0);

        /* The name of a copied column: free, then prefixed, then numbered. */
        colonne(m, t, "CODE");
        colonne(m, t, "CLÉ");
        struct cas {
            const char* voulu;
            const char* attendu;
        } const noms[] = {{"FREE", "FREE"}, {"CODE", "FK CODE"}, {"clé", "FK clé"} /* taken, letter case aside */};
        // FREE is unused and comes back unchanged. CODE is taken, so the prefix and a space go in
        // front. The lower-case clé collides with CLÉ, and the result keeps the letters as they
        // were asked for.
        for (const cas& c : noms) {
            bd_valeur v = shell_texte_valeur(attr("colonne", "nom"), c.voulu), s{};
            nom_unique_former(&t, "FK", attr("colonne", "nom"), &v, &s);
            char texte[256] = "";
            to_str(ctx(), texte, s.type, bd_val(&s));
            EXPECT_STREQ(texte, c.attendu) << c.voulu;
            bd_mem_incr_decr(ctx(), &v, 0);
            bd_mem_incr_decr(ctx(), &s, 0);
        }
        // Takes the prefixed form too, which forces the third step: the number is added directly
        // to the prefixed name, giving FK CODE1.
        colonne(m, t, "FK CODE");
        bd_valeur v = shell_texte_valeur(attr("colonne", "nom"), "CODE"), s{};
        nom_unique_former(&t, "FK", attr("colonne", "nom"), &v, &s);
        char texte[256] = "";
        to_str(ctx(), texte, s.type, bd_val(&s));
        EXPECT_STREQ(texte, "FK CODE1");
        bd_mem_incr_decr(ctx(), &v, 0);
        bd_mem_incr_decr(ctx(), &s, 0);
        /* A name of full length, taken with its prefixed form: the number takes
        ** the place of its last letter, as a name stores no more. */
        const std::string longue(240, 'N');
        colonne(m, t, longue.c_str());
        // The prefixed form of a 240-letter name would have 243 characters and is cut to 240, that
        // is FK, a space and 237 letters. Storing it as a column makes both the plain and the
        // prefixed form unavailable.
        colonne(m, t, ("FK " + longue).substr(0, 240).c_str());
        v = shell_texte_valeur(attr("colonne", "nom"), longue.c_str());
        nom_unique_former(&t, "FK", attr("colonne", "nom"), &v, &s);
        to_str(ctx(), texte, s.type, bd_val(&s));
        // The length stays at 240: three characters of prefix, 236 letters and the digit.
        EXPECT_EQ(std::string(texte), "FK " + longue.substr(0, 236) + "1");
        bd_mem_incr_decr(ctx(), &v, 0);
        bd_mem_incr_decr(ctx(), &s, 0);
        /* The same for a derived column's name, numbered after "_". */
        colonne_nom_requete q{};
        q.table = t;
        q.prefixe = "FK";
        // The request's nom is both input and output: it holds the wanted name here and the one
        // found after the call. The separator costs one more letter than above, so 3 + 235 + 2
        // again gives 240.
        std::strcpy(q.nom, longue.c_str());
        EXPECT_NE(colonne_nom_derive(&q), 0);
        EXPECT_EQ(std::string(q.nom), "FK " + longue.substr(0, 235) + "_1");

        /* Renumbering a kind, one key placed last. */
        ii r1 = cle(m, t, CLE_RELATION, nullptr), r2 = cle(m, t, CLE_RELATION, nullptr), r3 = cle(m, t, CLE_RELATION, nullptr);
        // The three keys start as 1, 2 and 3. Placing r1 last moves r2 to 1 and r3 to 2 and gives
        // r1 the number 3, with no gap left behind.
        transaction([&] { cles_renumeroter(&t, CLE_RELATION, &r1, -1); });
        EXPECT_EQ(lire(r2, "combinaison", "no_cle"), 1u);
        EXPECT_EQ(lire(r3, "combinaison", "no_cle"), 2u);
        EXPECT_EQ(lire(r1, "combinaison", "no_cle"), 3u);

        /* The schema's tables through prepared program 7. */
        uint32_t nb = 0;
        ii schema = m.schema, x{};
        // The program writes the current row into x at each step, and the guard ends the execution
        // when it goes out of scope. The schema holds just T at this point, so the count has to
        // come before the second table below.
        bd_run_garde run(bd_exec(base(), prog_prepare_get(7), &schema, &x));
        while (bd_suivant(run.get())) ++nb;
        EXPECT_EQ(nb, 1u);

        /* A duplicate name ending in a number is repaired with the next one. */
        ii t2{};
        // The transaction is opened and closed by hand because its end needs the repair callback.
        // The name T already belongs to the first table, so the end finds a duplicate, and the
        // callback settles it by renaming the new table T_1.
        bd_log_debut_nommer(base(), "test");
        bdut_add(base(), &t2, comp("table"));
        lier(t2, attr("table", "le_repres_velq"), m.schema);
        ecrire_texte(t2, attr("table", "nom"), "T");
        bd_log_fin_avec_recuperation(base(), &log_erreurs_reparer, nullptr);
        EXPECT_EQ(lire_texte(t2, attr("table", "nom")), "T_1");
    });
    EXPECT_EQ(r.statut, 0);
}

namespace {

/* The project's target system of that number, made when it has none. */
ii sgbd(const modele& m, uint32_t id)
{
    ii g{};
    ii_enum e;
    ii x{};
    // The enumeration runs to its end and is closed before anything is created, so the collection
    // does not change under it. Returning the system found keeps a second one with the same id
    // from being made.
    ii_enum_debut(base(), &e, 0, &m.projet, attr("projet", "les_sgbd"), &x);
    while (ii_enum_suivant(&e))
        if (lire(x, "sgbd", "id") == id) g = x;
    ii_enum_fin(&e);
    if (!ii_est_nul(&g)) return g;
    transaction([&] {
        bdut_add(base(), &g, comp("sgbd"));
        lier(g, attr("sgbd", "le_projet"), m.projet);
        poser(g, "sgbd", "id", id);
    });
    return g;
}

// Makes a domain on a target system. The optional logical domain is linked in the same
// transaction, so the rules meet the domain with its tie; physical domains sharing one logical
// domain are each other's equivalents.
ii domaine(const modele& m, const ii& g, const char* nom, const ii* logique = nullptr)
{
    ii d{};
    transaction([&] {
        bdut_add(base(), &d, comp("domaine"));
        lier(d, attr("domaine", "le_projet"), m.projet);
        lier(d, attr("domaine", "le_sgbd"), g);
        ecrire_texte(d, attr("domaine", "nom"), nom);
        if (logique) lier(d, attr("domaine", "le_domaine_logiq"), *logique);
    });
    return d;
}

/* The logical target system and two others, the schema on the first, and a table T. */
struct cibles {
    // The callers unpack this by position as logique, s1, s2 and t, so changing the order of the
    // members would silently exchange the target systems.
    ii logique, s1, s2, t;
};
cibles deux_cibles(const modele& m)
{
    cibles c{sgbd(m, 18), sgbd(m, 1001), sgbd(m, 1002), {}};
    // The schema is put on s1 in a transaction that ends before the table is made, so the rules
    // already find s1 when the first column arrives.
    transaction([&] { lier(m.schema, attr("repres_velq", "le_sgbd"), c.s1); });
    c.t = table(m, "T");
    return c;
}

db_objet domaine_de(const ii& c)
{
    ii d{};
    bdut_join(base(), &c, attr("colonne", "le_domaine"), &d);
    return d.objet;
}

// The result is flagged null before the join, so a link that leads nowhere gives an ii that
// ii_est_nul recognises.
ii lien_de(const ii& o, const char* c, const char* a)
{
    ii x{};
    x.flags = II_NUL;
    bdut_join(base(), &o, attr(c, a), &x);
    return x;
}

}  // namespace

// Takes one column through a series of domain links and checks where each link ends up, then
// follows a second column under a domain that imposes its values. The schema is on s1 except for a
// short stretch on the logical system.
TEST(Colonnes, DomainTargetSystemUniformValuesAndPhysicalDefaults)
{
    qor_run r = qor_lancer({}, [] {
        modele m = nouveau();
        auto [logique, s1, s2, t] = deux_cibles(m);

        /* A new column's physical flags default to false; a value given stays. */
        ii c = colonne(m, t, "C");
        EXPECT_EQ(lire(c, "colonne", "identite"), 0u);
        EXPECT_EQ(lire(c, "colonne", "case_senstv"), 0u);
        ii c2{};
        transaction([&] {
            bdut_add(base(), &c2, comp("colonne"));
            lier(c2, attr("colonne", "le_table"), t);
            lier(c2, attr("colonne", "le_repres_velq"), m.schema);
            poser(c2, "colonne", "case_senstv", 1);
        });
        EXPECT_EQ(lire(c2, "colonne", "case_senstv"), 1u);

        /* A domain of another target system gives way to its equivalent in the schema's. */
        ii money = domaine(m, logique, "MONEY");
        ii p1 = domaine(m, s1, "MONEY_1001", &money);
        ii p2 = domaine(m, s2, "MONEY_1002", &money);
        ii seul = domaine(m, s2, "LONELY");
        ii sans{};
        // The flag is raised over the whole transaction, end included, so that the domain comes
        // out without a target system. The assertion on sans_cible confirms it, as the third case
        // of the table has no meaning otherwise.
        dico_synchro_en_cours = 1;
        transaction([&] {
            bdut_add(base(), &sans, comp("domaine"));
            lier(sans, attr("domaine", "le_projet"), m.projet);
            ecrire_texte(sans, attr("domaine", "nom"), "BARE");
        });
        dico_synchro_en_cours = 0;
        const ii sans_cible = lien_de(sans, "domaine", "le_sgbd");
        ASSERT_TRUE(ii_est_nul(&sans_cible)) << "no target system";
        struct cas {
            const char* quoi;
            const ii* domaine;
            const ii* attendu;
            // Either function may be left empty, and an empty one tests false and is skipped.
            // Where present they put a condition in place and take it away again, so the next case
            // starts under the ordinary rules.
            std::function<void()> avant, apres;
        } const table_cas[] = {
            {"a physical domain of another target system", &p2, &p1, {}, {}},
            {"the logical domain", &money, &p1, {}, {}},
            {"a domain without a target system: the link stays", &sans, &sans, {}, {}},
            {"a derived copy", &p2, &p2,
             [&] {
                 // The column is flagged as a copy without having a source, so the derivation is
                 // stopped before the flag is set and started after it is cleared.
                 derivation_maintenance(0);
                 transaction([&] { poser(c, "colonne", "est_deriv_cpy", 1); });
             },
             [&] {
                 transaction([&] { poser(c, "colonne", "est_deriv_cpy", 0); });
                 derivation_maintenance(1);
             }},
            {"during a transfer import", &money, &money, [] { transfert_import_en_cours = 1; },
             [] { transfert_import_en_cours = 0; }},
        };
        for (const cas& x : table_cas) {
            SCOPED_TRACE(x.quoi);
            if (x.avant) x.avant();
            // For the first case the rule goes from MONEY_1002 up to the logical MONEY and down to
            // MONEY_1001, the one on the schema's s1. The logical domain needs just the second
            // half of that path. In the other three cases the link stays as written.
            transaction([&] { lier(c, attr("colonne", "le_domaine"), *x.domaine); });
            EXPECT_EQ(domaine_de(c), x.attendu->objet);
            if (x.apres) x.apres();
        }
        /* No equivalent: the domain is converted, a copy in the schema's target
        ** system (names kept, as neither type mapping loads) tied with the
        ** original to a logical domain made for them. */
        transaction([&] { lier(c, attr("colonne", "le_domaine"), seul); });
        ii copie = lien_de(c, "colonne", "le_domaine");
        ASSERT_FALSE(ii_est_nul(&copie));
        EXPECT_NE(copie.objet, seul.objet);
        EXPECT_EQ(lien_de(copie, "domaine", "le_sgbd").objet, s1.objet);
        EXPECT_EQ(lire_texte(copie, attr("domaine", "nom_code")), "LONELY");
        ii l = lien_de(seul, "domaine", "le_domaine_logiq");
        ASSERT_FALSE(ii_est_nul(&l));
        EXPECT_EQ(lien_de(l, "domaine", "le_sgbd").objet, logique.objet);
        // Copy and original now hang from the same logical domain, the same arrangement as MONEY
        // with its two physical domains above.
        EXPECT_EQ(lien_de(copie, "domaine", "le_domaine_logiq").objet, l.objet);

        /* Towards the logical target system: the logical domain. */
        transaction([&] { lier(m.schema, attr("repres_velq", "le_sgbd"), logique); });
        transaction([&] { lier(c, attr("colonne", "le_domaine"), p2); });
        EXPECT_EQ(domaine_de(c), money.objet);
        // Back to s1 before the next part: CODE is made on s1, and the column must be able to keep
        // that very domain and not a converted one.
        transaction([&] { lier(m.schema, attr("repres_velq", "le_sgbd"), s1); });

        /* A domain that imposes its values keeps its columns in step. */
        ii unif = domaine(m, s1, "CODE");
        // The domain's names differ from the column's for two of the values: s_case_senstv feeds
        // case_senstv and s_val_defaut feeds val_defaut. The others have the same name on both
        // sides.
        transaction([&] {
            poser(unif, "domaine", "valeur_unif", 1);
            poser(unif, "domaine", "longueur", 20);
            poser(unif, "domaine", "nb_decimale", 2);
            poser(unif, "domaine", "s_case_senstv", 1);
            ecrire_texte(unif, attr("domaine", "gabarit"), "999");
            ecrire_texte(unif, attr("domaine", "s_val_defaut"), "0");
        });
        ii u = colonne(m, t, "U");
        transaction([&] { lier(u, attr("colonne", "le_domaine"), unif); });
        EXPECT_EQ(lire(u, "colonne", "longueur"), 20u);
        EXPECT_EQ(lire(u, "colonne", "nb_decimale"), 2u);
        EXPECT_EQ(lire(u, "colonne", "case_senstv"), 1u);
        EXPECT_EQ(lire_texte(u, attr("colonne", "gabarit")), "999");
        EXPECT_EQ(lire_texte(u, attr("colonne", "val_defaut")), "0");
        // The edit is accepted and then overridden at the end of the transaction: 5 is written and
        // 20 is read back.
        transaction([&] { poser(u, "colonne", "longueur", 5); });
        EXPECT_EQ(lire(u, "colonne", "longueur"), 20u) << "the domain's length comes back";
        transaction([&] { poser(unif, "domaine", "valeur_unif", 0); });
        transaction([&] { poser(u, "colonne", "longueur", 5); });
        EXPECT_EQ(lire(u, "colonne", "longueur"), 5u) << "a domain that imposes nothing";
        transaction([&] {
            poser(unif, "domaine", "valeur_unif", 1);
            poser(u, "colonne", "est_deriv_cpy", 1);
        });
        // The column is flagged as a copy without a source, so the derivation is held off for this
        // write. The domain imposes 20 again, yet 7 stays, which shows that the flag exempts the
        // column.
        derivation_maintenance(0);
        transaction([&] { poser(u, "colonne", "longueur", 7); });
        derivation_maintenance(1);
        EXPECT_EQ(lire(u, "colonne", "longueur"), 7u) << "a derived copy keeps its own";
    });
    EXPECT_EQ(r.statut, 0);
}

/* A domain of another target system with no equivalent in the schema's is
** converted through both target systems' type mappings: the copy takes the
** schema's names for the domain and its data type, and a logical domain of
** the logical name ties it to the original. */
TEST(Colonnes, ADomainWithoutEquivalentIsConvertedThroughBothTypeMappings)
{
    qor_run r = qor_lancer({}, [] {
        std::filesystem::create_directories("app/target_s");
        // The two mapping files use different physical names but the same logical ones, Money and
        // Currency, and that is what connects them: MONEY_B leads to Money and on to MONEY_A,
        // dec_b to Currency and on to dec_a. Each stream closes at the end of its statement, so
        // both files are complete before the folder is set.
        for (auto [id, nom, domaine, type] : {std::tuple{1001, "a", "MONEY_A", "dec_a"},
                                              std::tuple{1002, "b", "MONEY_B", "dec_b"}})
            std::ofstream(std::string("app/target_s/") + nom + ".typ")
                << "FILE = { TARGET ID = " << id << ", NAME = \"" << nom << "\", VERSION = \"1\", DLL E = \"\" }\n"
                << "FIELDS INTERNAL NUMBER = { NAME = 504, LOGICAL = -1 }\nCONCEPTS INTERNAL NUMBER = { }\n"
                << "BASE TYPE LIST = { FILED FIELDS = { NAME }, " << type << " }\n"
                << "LOGICAL TYPE MAPPING LIST = { FILED FIELDS = { NAME, LOGICAL }, " << domaine << ", Money, " << type
                << ", Currency }\nUSER FIELD LIST = { }\n";
        cibles_dossier_poser("app");
        modele m = nouveau();
        auto [logique, s1, s2, t] = deux_cibles(m);
        ii c = colonne(m, t, "C");
        ii type_a{}, type_b{};
        // The mappings give names alone. The base types must also exist in the project, on their
        // own target systems, for the copied domain to be linked to type_a and not just named
        // after it.
        transaction([&] {
            for (auto [y, g, nom] : {std::tuple{&type_a, &s1, "dec_a"}, std::tuple{&type_b, &s2, "dec_b"}}) {
                bdut_add(base(), y, comp("type_base"));
                lier(*y, attr("type_base", "le_projet"), m.projet);
                lier(*y, attr("type_base", "le_sgbd"), *g);
                ecrire_texte(*y, attr("type_base", "nom"), nom);
            }
        });
        ii d = domaine(m, s2, "MONEY_B");
        transaction([&] { lier(d, attr("domaine", "le_type_base"), type_b); });

        transaction([&] { lier(c, attr("colonne", "le_domaine"), d); });
        ii copie = lien_de(c, "colonne", "le_domaine");
        ASSERT_FALSE(ii_est_nul(&copie));
        EXPECT_EQ(lien_de(copie, "domaine", "le_sgbd").objet, s1.objet);
        EXPECT_EQ(lire_texte(copie, attr("domaine", "nom")), "MONEY_A");
        EXPECT_EQ(lien_de(copie, "domaine", "le_type_base").objet, type_a.objet);
        ii l = lien_de(d, "domaine", "le_domaine_logiq");
        ASSERT_FALSE(ii_est_nul(&l));
        EXPECT_EQ(lire_texte(l, attr("domaine", "nom")), "Money");
        EXPECT_EQ(lien_de(l, "domaine", "le_sgbd").objet, logique.objet);
        EXPECT_EQ(lien_de(copie, "domaine", "le_domaine_logiq").objet, l.objet);
        // Ends what cibles_dossier_poser began. The conversion case above expects names to be kept
        // for the same two system numbers, which holds as long as no mapping is loaded for them.
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
}

/* A schema's target system, and whether a domain imposes its values, are
** read once a trigger pass: columns met later in a pass get the same answer,
** and a later transaction's change is seen. */
TEST(Colonnes, DomainFactsReadOncePassAreNeverStale)
{
    qor_run r = qor_lancer({}, [] {
        modele m = nouveau();
        auto [logique, s1, s2, t] = deux_cibles(m);
        ii a = colonne(m, t, "A"), b = colonne(m, t, "B");
        ii money = domaine(m, logique, "MONEY");
        ii p1 = domaine(m, s1, "MONEY_1001", &money);
        ii p2 = domaine(m, s2, "MONEY_1002", &money);
        // Both links are written in one transaction so that the two columns are met in the same
        // pass, the second one after the answer has already been read for the first.
        auto lier_les_deux = [&](const ii& d) {
            transaction([&] {
                lier(a, attr("colonne", "le_domaine"), d);
                lier(b, attr("colonne", "le_domaine"), d);
            });
        };
        lier_les_deux(p2);
        EXPECT_EQ(domaine_de(a), p1.objet);
        EXPECT_EQ(domaine_de(b), p1.objet) << "the second column of the pass";
        // Moving the schema to s2 reverses the expected result: the logical domain now leads to
        // MONEY_1002. An answer kept from the previous transaction would still give MONEY_1001.
        transaction([&] { lier(m.schema, attr("repres_velq", "le_sgbd"), s2); });
        lier_les_deux(money);
        EXPECT_EQ(domaine_de(a), p2.objet) << "the schema's new target system";
        EXPECT_EQ(domaine_de(b), p2.objet);

        // Made on s2, the schema's system by now, so the columns keep this domain and the checks
        // are about its lengths alone.
        ii unif = domaine(m, s2, "CODE");
        transaction([&] {
            poser(unif, "domaine", "valeur_unif", 0);
            poser(unif, "domaine", "longueur", 20);
        });
        lier_les_deux(unif);
        transaction([&] {
            poser(a, "colonne", "longueur", 5);
            poser(b, "colonne", "longueur", 6);
        });
        EXPECT_EQ(lire(a, "colonne", "longueur"), 5u) << "a domain that imposes nothing";
        EXPECT_EQ(lire(b, "colonne", "longueur"), 6u);
        // The switch and the two lengths change together. Had the earlier answer been kept, 7 and
        // 8 would stay; both columns must read 20.
        transaction([&] {
            poser(unif, "domaine", "valeur_unif", 1);
            poser(a, "colonne", "longueur", 7);
            poser(b, "colonne", "longueur", 8);
        });
        EXPECT_EQ(lire(a, "colonne", "longueur"), 20u) << "the domain imposes from the transaction that says so";
        EXPECT_EQ(lire(b, "colonne", "longueur"), 20u);
    });
    EXPECT_EQ(r.statut, 0);
}

/* A column's schema is read once for the rules of its events in a pass:
** the next column of the pass, in another schema, is checked against its
** own, and a column moved to another schema is checked against the new one. */
TEST(Colonnes, EachColumnIsCheckedAgainstItsOwnSchema)
{
    qor_run r = qor_lancer({}, [] {
        modele m = nouveau();
        auto [logique, s1, s2, t] = deux_cibles(m);
        // The second model shares the project and differs in its schema, so MONEY and its two
        // physical domains are within reach of both schemas while their target systems differ.
        modele m2{m.projet, {}};
        transaction([&] {
            bdut_add(base(), &m2.schema, comp("repres_velq"));
            lier(m2.schema, attr("repres_velq", "le_projet"), m.projet);
            lier(m2.schema, attr("repres_velq", "le_sgbd"), s2);
        });
        ii t2 = table(m2, "T2");
        ii b = colonne(m2, t2, "B");
        ii money = domaine(m, logique, "MONEY");
        ii p1 = domaine(m, s1, "MONEY_1001", &money);
        ii p2 = domaine(m, s2, "MONEY_1002", &money);
        ii a{};
        // A is created here while B already exists, and both are linked to the same logical domain
        // in one pass. A must end on s1's domain and B on s2's, so the schema read for A cannot
        // serve for B.
        transaction([&] {
            bdut_add(base(), &a, comp("colonne"));
            lier(a, attr("colonne", "le_repres_velq"), m.schema);
            lier(a, attr("colonne", "le_table"), t);
            ecrire_texte(a, attr("colonne", "nom"), "A");
            lier(a, attr("colonne", "le_domaine"), money);
            lier(b, attr("colonne", "le_domaine"), money);
        });
        EXPECT_EQ(domaine_de(a), p1.objet);
        EXPECT_EQ(domaine_de(b), p2.objet) << "after a column of the other schema in the same pass";
        transaction([&] {
            lier(a, attr("colonne", "le_repres_velq"), m2.schema);
            lier(a, attr("colonne", "le_table"), t2);
            // B already holds position 10 in this table; 20 gives A a place of its own after the
            // move.
            poser(a, "colonne", "sequence", 20);
        });
        transaction([&] { lier(a, attr("colonne", "le_domaine"), money); });
        EXPECT_EQ(domaine_de(a), p2.objet) << "moved to the other schema";
    });
    EXPECT_EQ(r.statut, 0);
}

/* A column found with a domain that imposes nothing, and relinked by a rule
** later in the same pass to one that does, takes its values in the next pass. */
TEST(Colonnes, AColumnRelinkedInAPassTakesItsNewDomainsValues)
{
    qor_run r = qor_lancer({}, [] {
        modele m = nouveau();
        auto [logique, s1, s2, t] = deux_cibles(m);
        ii c = colonne(m, t, "C");
        ii money = domaine(m, logique, "MONEY");
        ii p1 = domaine(m, s1, "MONEY_1001", &money);
        ii p2 = domaine(m, s2, "MONEY_1002", &money);
        // The two equivalents disagree on purpose: the one on s1 imposes a length of 20, the one
        // on s2 imposes nothing. The final length tells which of them the rule last went by.
        transaction([&] {
            poser(p1, "domaine", "valeur_unif", 1);
            poser(p1, "domaine", "longueur", 20);
            poser(p2, "domaine", "valeur_unif", 0);
        });
        transaction([&] { poser(c, "colonne", "longueur", 5); });
        /* The case sensitivity's event comes first: the rule meets the other
        ** target system's domain, then the column is relinked to its equivalent. */
        transaction([&] {
            // The order of the two writes matters, as it decides which event is handled first. The
            // column enters the transaction with length 5 and must leave it on MONEY_1001 with
            // length 20.
            poser(c, "colonne", "case_senstv", 1);
            lier(c, attr("colonne", "le_domaine"), p2);
        });
        EXPECT_EQ(domaine_de(c), p1.objet);
        EXPECT_EQ(lire(c, "colonne", "longueur"), 20u);
    });
    EXPECT_EQ(r.statut, 0);
}

/* The schema's category, read once a pass by the new-column rule: a change
** of it shows in the columns made from the next transaction on. */
TEST(Colonnes, SchemaCategoryReadOncePassIsNeverStale)
{
    qor_run r = qor_lancer({}, [] {
        modele m = nouveau();
        ii t = table(m, "T");
        // Creates the named columns in one transaction, so they share its passes, and returns them
        // in the order of the names. The position in the result therefore matches the position in
        // the list.
        auto nouvelles = [&](std::initializer_list<const char*> noms) {
            std::vector<ii> r;
            transaction([&] {
                for (const char* nom : noms) {
                    ii c{};
                    bdut_add(base(), &c, comp("colonne"));
                    lier(c, attr("colonne", "le_repres_velq"), m.schema);
                    lier(c, attr("colonne", "le_table"), t);
                    ecrire_texte(c, attr("colonne", "nom"), nom);
                    r.push_back(c);
                }
            });
            return r;
        };
        const meta_attr* alias = attr("colonne", "svw_alias");
        // With the category not set to 1 the alias stays null, which lire_texte shows as this
        // text. With category 1 a new column's alias takes the column's name.
        EXPECT_EQ(lire_texte(nouvelles({"A"})[0], alias), "<null>");
        transaction([&] { poser(m.schema, "repres_velq", "s_categorie", 1); });
        const std::vector<ii> bc = nouvelles({"B", "C"});
        EXPECT_EQ(lire_texte(bc[0], alias), "B");
        EXPECT_EQ(lire_texte(bc[1], alias), "C") << "the second column of the pass";
        transaction([&] { poser(m.schema, "repres_velq", "s_categorie", 0); });
        EXPECT_EQ(lire_texte(nouvelles({"D"})[0], alias), "<null>");
    });
    EXPECT_EQ(r.statut, 0);
}

// Groups the smaller rules on values and presentations. The schema's category is switched to 1
// halfway for the mask checks, and the presentation part starts by bringing the new model to a
// state with nothing left to repair.
TEST(ValeursCol, AttributeSetsColumnValuesScreenMaskAndPresentationRepair)
{
    qor_run r = qor_lancer({}, [] {
        modele m = nouveau();

        /* Attribute sets: four false flags and a visible one, only where null. */
        ii vide{}, cache{};
        transaction([&] {
            bdut_add(base(), &vide, comp("attribute_set"));
            bdut_add(base(), &cache, comp("attribute_set"));
            lier(vide, attr("attribute_set", "le_repres_velq"), m.schema);
            lier(cache, attr("attribute_set", "le_repres_velq"), m.schema);
            // Both values are the opposite of the defaults, so finding them intact shows that the
            // defaults fill nulls and do not overwrite.
            poser(cache, "attribute_set", "visible", 0);
            poser(cache, "attribute_set", "required", 1);
        });
        for (const char* a : {"read_only", "required", "transliterate", "currency"})
            EXPECT_EQ(lire(vide, "attribute_set", a), 0u) << a;
        EXPECT_EQ(lire(vide, "attribute_set", "visible"), 1u);
        EXPECT_EQ(lire(cache, "attribute_set", "visible"), 0u);
        EXPECT_EQ(lire(cache, "attribute_set", "required"), 1u);

        /* Column values: 10, 20 ...; after a value numbered 35 comes 45. */
        ii t = table(m, "T");
        ii c = colonne(m, t, "STATUS"), c2 = colonne(m, t, "KIND");
        // Creates one value of a column and returns it after the rules have run. With sequence
        // null the position is left to them.
        auto valeur = [&](const ii& col, const uint32_t* sequence) {
            ii v{};
            transaction([&] {
                bdut_add(base(), &v, comp("valeur_col"));
                lier(v, attr("valeur_col", "le_repres_velq"), m.schema);
                lier(v, attr("valeur_col", "le_colonne"), col);
                if (sequence) poser(v, "valeur_col", "sequence", *sequence);
            });
            return v;
        };
        ii v1 = valeur(c, nullptr), v2 = valeur(c, nullptr);
        EXPECT_EQ(lire(v1, "valeur_col", "sequence"), 10u);
        EXPECT_EQ(lire(v2, "valeur_col", "sequence"), 20u);
        uint32_t trente_cinq = 35;
        // A second column is used because positions are counted for each column. The next one is
        // the highest plus 10, not the next round ten: 35 gives 45 and not 40.
        valeur(c2, &trente_cinq);
        EXPECT_EQ(lire(valeur(c2, nullptr), "valeur_col", "sequence"), 45u);

        /* The SuperView column screen's value list: no modify or delete in an
        ** Informix model, whatever else the mask holds. */
        meta_table liste{}, autre{};
        // The rule recognises the list by the table's name, so the two tables differ in nothing
        // else that is filled in here.
        static char nom_liste[] = "t93valeur_col", nom_autre[] = "t94valeur_col";
        liste.nom = nom_liste;
        autre.nom = nom_autre;
        // Sends the request and returns the mask. The second slot works both ways: it goes in with
        // add, modify and delete set and comes back with what is permitted; the table travels in
        // the fourth slot as a pointer.
        auto masque = [&](const meta_table* tb) {
            intptr_t message[4] = {80, OP_MASQUE_AJOUTER | OP_MASQUE_MODIFIER | OP_MASQUE_DETRUIRE, 0,
                                   reinterpret_cast<intptr_t>(tb)};
            EXPECT_EQ(zoq_obj_valeur_col(&v2, message), 1);
            return message[1];
        };
        EXPECT_EQ(masque(&liste), OP_MASQUE_AJOUTER | OP_MASQUE_MODIFIER | OP_MASQUE_DETRUIRE) << "another category";
        // The category alone makes the difference: the same list kept all three operations before
        // this and now keeps only adding, while the other list is untouched.
        transaction([&] { poser(m.schema, "repres_velq", "s_categorie", 1); });
        EXPECT_EQ(masque(&liste), OP_MASQUE_AJOUTER);
        EXPECT_EQ(masque(&autre), OP_MASQUE_AJOUTER | OP_MASQUE_MODIFIER | OP_MASQUE_DETRUIRE) << "another list";

        /* The presentation repair: only sub-zone 7 of zone 2, only a true `combine`. */
        transaction([&] { presentation_acces_reparer(base(), &m.schema); });
        ASSERT_EQ(presentation_acces_reparer(base(), &m.schema), 0u) << "the new model, once repaired";
        int nb_boites = 0;
        /* A zone of a box presentation of its own, with its sub-zones {sequence, combine or -1 for null}. */
        auto zone = [&](uint32_t sequence, std::initializer_list<std::pair<uint32_t, int>> sous) {
            ii z{}, boite{};
            std::vector<ii> s;
            transaction([&] {
                bdut_add(base(), &boite, comp("contenu"));
                lier(boite, attr("contenu", "le_repres_velq"), m.schema);
                ecrire_texte(boite, attr("contenu", "nom"), ("Box" + std::to_string(++nb_boites)).c_str());
                bdut_add(base(), &z, comp("zone"));
                lier(z, attr("zone", "le_repres_velq"), m.schema);
                lier(z, attr("zone", "le_contenu"), boite);
                poser(z, "zone", "sequence", sequence);
                for (auto [n, combine] : sous) {
                    ii x{};
                    bdut_add(base(), &x, comp("sous_zone"));
                    lier(x, attr("sous_zone", "le_repres_velq"), m.schema);
                    lier(x, attr("sous_zone", "le_zone"), z);
                    poser(x, "sous_zone", "sequence", n);
                    // A negative value means that nothing is written, so combine stays null.
                    // Writing 0 would give false, another state than the one the null case needs.
                    if (combine >= 0) poser(x, "sous_zone", "combine", uint32_t(combine));
                    s.push_back(x);
                }
            });
            return s;
        };
        // These three zones each miss the rule by one condition: sub-zone 6 in place of 7, zone 3
        // in place of 2, and a null combine in place of a true one. Together they must count 0.
        zone(2, {{6, 1}});
        zone(3, {{7, 1}});
        std::vector<ii> nul = zone(2, {{7, -1}});
        EXPECT_EQ(presentation_acces_reparer(base(), &m.schema), 0u);
        bool est_nul = false;
        lire(nul[0], "sous_zone", "combine", &est_nul);
        EXPECT_TRUE(est_nul) << "a null combine stays null";
        // One zone holds both a sub-zone 6 and a sub-zone 7 with combine true. The count is 1 and
        // just the 7 is cleared, so the choice is made by sub-zone and not by zone. Repeating the
        // repair then finds nothing.
        std::vector<ii> vrai = zone(2, {{6, 1}, {7, 1}});
        transaction([&] { EXPECT_EQ(presentation_acces_reparer(base(), &m.schema), 1u); });
        EXPECT_EQ(lire(vrai[1], "sous_zone", "combine"), 0u);
        EXPECT_EQ(lire(vrai[0], "sous_zone", "combine"), 1u);
        EXPECT_EQ(presentation_acces_reparer(base(), &m.schema), 0u);
    });
    EXPECT_EQ(r.statut, 0);
}

// Runs two prepared programs with the argument lists their callers use: one finds a member of a
// link by its name, the other finds a table's symbol in a given diagram.
TEST(Edition, LookupProgramsByNameAndBySymbol)
{
    qor_run r = qor_lancer({}, [] {
        modele m = nouveau();
        ii client = table(m, "Zebra_Client");
        table(m, "ORDER");

        /* Program 1: the member whose name matches, without case. */
        auto membre_nomme = [&](const char* nom) {
            bd_valeur v = shell_texte_valeur(attr("table", "nom"), nom);
            ii schema = m.schema, trouve{};
            auto* lien = const_cast<meta_attr*>(attr("repres_velq", "les_table"));
            auto* descripteur = const_cast<meta_attr*>(attr("table", "nom"));
            uint32_t n = 0;
            db_objet premier = 0;
            {
                bd_run_garde run(bd_exec(base(), prog_prepare_get(1), &schema, lien, descripteur, &v, &trouve));
                while (bd_suivant(run.get()))
                    if (n++ == 0) premier = trouve.objet;
            }
            bd_mem_incr_decr(ctx(), &v, 0);
            return std::pair{n, premier};
        };
        EXPECT_EQ(membre_nomme("ZEBRA_CLIENT"), (std::pair<uint32_t, db_objet>{1, client.objet}));
        // The start of a name is not enough: the comparison ignores case but covers the whole
        // name.
        EXPECT_EQ(membre_nomme("zebra").first, 0u);

        /* Program 6: the table's symbol in one diagram, none in another. */
        ii d1{}, d2{}, g{}, s{};
        transaction([&] {
            for (ii* d : {&d1, &d2}) {
                bdut_add(base(), d, comp("diagramme"));
                lier(*d, attr("diagramme", "le_repres_velq"), m.schema);
            }
            bdut_add(base(), &g, comp("rep_graphique"));
            lier(g, attr("rep_graphique", "le_repres_velq"), m.schema);
            // The symbol itself has no link to the diagram; it gets there through its graphic
            // representation, which is tied to d1 alone. The search in d2 must therefore come back
            // empty although the table does have a symbol.
            lier(g, attr("rep_graphique", "le_diagramme"), d1);
            bdut_add(base(), &s, comp("rg_table"));
            lier(s, attr("rg_table", "le_repres_velq"), m.schema);
            lier(s, attr("rg_table", "le_table"), client);
            lier(s, attr("rg_table", "le_rep_graphique"), g);
        });
        // The arguments go in as an array of pointers in the order the program expects, which is
        // why the table is copied into a local variable. The result counts the rows read, and 0 is
        // turned into a zero object.
        auto symbole = [&](ii diagramme) {
            ii t = client, trouve{};
            auto* lien = const_cast<meta_attr*>(attr("table", "les_rg_table"));
            uint32_t n = bd_exec_indirect_et_lire(base(), prog_prepare_get(6),
                                                  std::array<void*, 4>{&t, &diagramme, lien, &trouve}.data());
            return n ? trouve.objet : db_objet(0);
        };
        EXPECT_EQ(symbole(d1), s.objet);
        EXPECT_EQ(symbole(d2), db_objet(0));
    });
    EXPECT_EQ(r.statut, 0);
}

// Follows a selection list from the message that prepares it to the rows and columns it would
// show: the handler fills the descriptor with a link and a column program, and both are then used
// as the screen would.
TEST(Classes, SelectionListsThroughTheSchemaByName)
{
    qor_run r = qor_lancer({}, [] {
        modele m = nouveau();
        ii b = table(m, "B"), a = table(m, "A");
        occ_liste_descripteur d{};
        meta_table candidats{};
        candidats.pmcomp = const_cast<meta_comp*>(comp("table"));
        lien_message lm{};
        lm.code = COMP_LIEN_UN;
        lm.table = &candidats;
        lm.descripteur = &d;
        // The message holds a pointer to lm, which in turn points to the candidate table and the
        // descriptor. Changing those two later therefore changes the request without rebuilding
        // the message.
        intptr_t message[2] = {COMP_LIEN_UN, reinterpret_cast<intptr_t>(&lm)};
        EXPECT_EQ(classe_prog_preparer(message), 0) << "the engine still shows the list";
        ASSERT_NE(d.prog_colonnes, nullptr);
        ASSERT_NE(d.lien, nullptr);

        /* The rows come through the schema's tables in name order. */
        std::vector<db_objet> lignes;
        ii x{};
        ii_enum e;
        // B was created before A, so getting A first shows that the rows come from the
        // collection's order and not from the order of creation.
        ii_enum_debut(base(), &e, II_ENUM_COLL, &m.schema, d.lien, &x);
        while (ii_enum_suivant(&e)) lignes.push_back(x.objet);
        ii_enum_fin(&e);
        EXPECT_EQ(lignes, (std::vector<db_objet>{a.objet, b.objet}));

        /* Each row: its name, and its user's (none here). */
        bd_valeur nom{}, user{};
        ii t = b;
        // The program takes the row's occurrence and fills the two values, one for each column of
        // the list. It must read exactly one row even though the table has no user, which then
        // comes out as null.
        ASSERT_EQ(bd_exec_indirect_et_lire(base(), d.prog_colonnes, std::array<void*, 3>{&t, &nom, &user}.data()), 1u);
        char texte[64] = "";
        to_str(ctx(), texte, nom.type, bd_val(&nom));
        EXPECT_STREQ(texte, "B");
        EXPECT_TRUE(user.flags & BD_VAL_NUL);

        /* A concept the classes do not list keeps the engine's own collection. */
        occ_liste_descripteur d2{};
        // The same message is sent again with another concept and an empty descriptor. The answer
        // is 0 both times, so the caller learns from the descriptor's link whether a list was
        // prepared.
        candidats.pmcomp = const_cast<meta_comp*>(comp("colonne"));
        lm.descripteur = &d2;
        EXPECT_EQ(classe_prog_preparer(message), 0);
        EXPECT_EQ(d2.lien, nullptr);
    });
    EXPECT_EQ(r.statut, 0);
}
