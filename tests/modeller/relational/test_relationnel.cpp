/*
** The relational concepts on a small model: defaults and flags of columns,
** numbering and naming of keys, column positions, calculated attributes and
** the common-item relink, each driven through the repository as a command
** would, with the triggers running at the end of each transaction.
*/
#include "tests/modeller/screens/ecran_test.h"

#include "modeller/relational/edition.h"
#include "modeller/relational/relationnel.h"
#include "modeller/relational/relationnel_calc.h"
#include "platform/base/sys_temps.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using namespace et;

bd_valeur entier(const char* c, const char* a, uint32_t n)
{
    bd_valeur v{};
    v.type = attr(c, a)->pmtype;
    std::memcpy(bd_val(&v), &n, std::min<size_t>(sizeof n, v.type->longueur));
    return v;
}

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

void ecrire(const ii& o, const char* c, const char* a, uint32_t n)
{
    bd_valeur v = entier(c, a, n);
    bdut_modifier(base(), &o, attr(c, a), &v);
}

template <class F>
void transaction(F f)
{
    bd_log_debut_nommer(base(), "test");
    f();
    bd_log_fin2(base(), 0);
}

ii cle(const modele& m, const ii& table, uint32_t genre, const uint32_t* numero, const char* nom = nullptr)
{
    ii k{};
    bd_valeur g = entier("combinaison", "categorie", genre);
    bd_valeur n = numero ? entier("combinaison", "no_cle", *numero) : bd_valeur{BD_VAL_NUL, attr("combinaison", "no_cle")->pmtype, {}};
    transaction([&] {
        cle_creer(&k, &m.schema, &table, nullptr, &g, &n, nullptr, nullptr);
        if (nom) ecrire_texte(k, attr("combinaison", "nom"), nom);
    });
    return k;
}

ii membre(const modele& m, const ii& k, const ii& colonne)
{
    ii x{};
    transaction([&] { cle_colonne_creer(&x, &m.schema, &k, &colonne, nullptr, nullptr, nullptr); });
    return x;
}

bd_valeur shell_texte_valeur(const meta_attr* a, const char* t)
{
    bd_valeur v{};
    v.type = a->pmtype;
    from_str(ctx(), bd_val(&v), a->pmtype, t);
    return v;
}

bool existe(const ii& o) { return bd_pii_existe(base(), &o) == 1; }

void calc_ecrire(const ii& o, const char* c, const char* a, uint32_t n)
{
    const meta_attr_calc* calc = bd_pmattr_calc_from_nom_tf(ctx(), comp(c), a, bd_tool_filter(ctx()));
    ASSERT_NE(calc, nullptr);
    bd_valeur v{};
    v.type = bd_pmtype_from_nom(ctx(), "BOOL");
    std::memcpy(bd_val(&v), &n, std::min<size_t>(sizeof n, v.type->longueur));
    transaction([&] { calc_modifier(base(), &o, calc, &v); });
}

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
int g_passes = 0;
void (*g_passe_suivante)() = nullptr;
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
        g_passe_suivante = bd->trans.passe;
        bd->trans.passe = &passe_comptee;
        uint32_t zero = 0;
        struct cas {
            const char* regle;
            std::function<void()> changer;
        } const table_cas[] = {
            {"naming flags", [&] { ecrire_texte(c, attr("colonne", "nom"), "D"); }},
            {"identity and nullability", [&] { ecrire(c, "colonne", "identite", 1); ecrire(c, "colonne", "null_poss", 1); }},
            {"null rule against identity", [&] { ecrire(c, "colonne", "null_poss", 1); }},
            {"order", [&] { ecrire_texte(c, attr("colonne", "sequence"), "15"); }},
            {"a new key and its member", [&] {
                 ii k{}, x{};
                 bd_valeur g = entier("combinaison", "categorie", CLE_IDENTIFIANTE), n = entier("combinaison", "no_cle", zero);
                 cle_creer(&k, &m.schema, &t, nullptr, &g, &n, nullptr, nullptr);
                 cle_colonne_creer(&x, &m.schema, &k, &c, nullptr, nullptr, nullptr);
             }},
        };
        for (const cas& x : table_cas) {
            SCOPED_TRACE(x.regle);
            g_passes = 0;
            transaction(x.changer);
            EXPECT_GE(g_passes, 1);
            EXPECT_LE(g_passes, 6);
        }
        bd->trans.passe = g_passe_suivante;
    });
    EXPECT_EQ(r.statut, 0);
}

TEST(Colonnes, NewColumnDefaultsFlagsAndNullability)
{
    qor_run r = qor_lancer({}, [] {
        modele m = nouveau();
        ii t = table(m, "CUSTOMER");
        ii c1 = colonne(m, t, "Column-1");
        ii c2 = colonne(m, t, "Column-2");
        ii c3{};
        transaction([&] {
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
        fk_fusion_en_cours = 1;
        transaction([&] { ecrire_texte(c2, attr("colonne", "nom"), "CUSTOMER_ID"); });
        fk_fusion_en_cours = 0;
        EXPECT_EQ(lire(c2, "colonne", "nom_calcule"), 1u);

        /* An identity column cannot be null, both set in one edit. */
        transaction([&] {
            ecrire(c3, "colonne", "identite", 1);
            ecrire(c3, "colonne", "null_poss", 1);
        });
        EXPECT_EQ(lire(c3, "colonne", "null_poss"), 0u);

        /* "In the primary key" set on a table without one: the key and its member are made. */
        ii k{};
        EXPECT_EQ(cle_trouver(&k, &t, CLE_IDENTIFIANTE, 0), 1u);
        EXPECT_EQ(lire(c1, "colonne", "null_poss"), 1u);
        calc_ecrire(c1, "colonne", "fprimaire", 1);
        ASSERT_EQ(cle_trouver(&k, &t, CLE_IDENTIFIANTE, 0), 0u);
        EXPECT_EQ(lire_texte(k, attr("combinaison", "nom")), "Primary");
        EXPECT_EQ(calc_lire(c1, "colonne", "fprimaire"), 1u);
        EXPECT_EQ(calc_lire(c2, "colonne", "fprimaire"), 0u);
        EXPECT_EQ(lire(c1, "colonne", "null_poss"), 0u) << "entering the primary key clears the nullability";
        ii membre_k{};
        EXPECT_EQ(cle_primaire_membre_est(&c1, &membre_k), 1u);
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
        ii p = cle(m, t, CLE_IDENTIFIANTE, &zero);
        EXPECT_EQ(lire(p, "combinaison", "no_cle"), 0u);
        EXPECT_EQ(lire_texte(p, attr("combinaison", "nom")), "Primary");
        EXPECT_EQ(lire(a1, "combinaison", "no_cle"), 1u);
        EXPECT_EQ(lire(a2, "combinaison", "no_cle"), 2u);

        transaction([&] { bdut_detruire(base(), &a1); });
        EXPECT_EQ(lire(p, "combinaison", "no_cle"), 0u);
        EXPECT_EQ(lire(a2, "combinaison", "no_cle"), 1u) << "the kind is numbered again";

        /* A name taken by another combination of the table gets a further number. */
        uint32_t deux = 2;
        cle(m, t, CLE_AUTRE, nullptr, "Foreign-2");
        ii f = cle(m, t, CLE_ETRANGERE, &deux);
        EXPECT_EQ(lire_texte(f, attr("combinaison", "nom")), "Foreign-2-1");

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
        transaction([&] { ecrire(v, "table", "est_vue", 1); });
        uint32_t beeps = sys_beep_compte();
        ii kv = cle(m, v, CLE_IDENTIFIANTE, nullptr);
        EXPECT_FALSE(existe(kv));
        EXPECT_EQ(sys_beep_compte(), beeps + 1);
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_TRUE(r.corps_execute);
}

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
            ecrire(choix, "choix", "est_spec", 1);
            lier(sp, attr("combinaison", "le_choix"), choix);
        });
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

TEST(Positions, KeyOrderByCommandAndAfterEachTransaction)
{
    qor_run r = qor_lancer({}, [] {
        modele m = nouveau();
        ii t = table(m, "T");
        ii a = colonne(m, t, "A"), b = colonne(m, t, "B"), c = colonne(m, t, "C"), d = colonne(m, t, "D");
        ii diagramme{};
        if (!bdut_join(base(), &m.schema, attr("repres_velq", "les_diagramme"), &diagramme))
            transaction([&] {
                bdut_add(base(), &diagramme, comp("diagramme"));
                lier(diagramme, attr("diagramme", "le_repres_velq"), m.schema);
            });
        transaction([&] { ecrire(diagramme, "diagramme", "s_repl_colonne", 0); });
        /* A connector from T to a parent table, its direction on T numbered 5. */
        ii parent = table(m, "PARENT");
        ii direction{}, retour{}, connecteur{};
        transaction([&] {
            bdut_add(base(), &connecteur, comp("connecteur"));
            lier(connecteur, attr("connecteur", "le_repres_velq"), m.schema);
            bdut_add(base(), &direction, comp("direction"));
            bdut_add(base(), &retour, comp("direction"));
            for (auto [d, de, vers] : {std::tuple{direction, t, parent}, std::tuple{retour, parent, t}}) {
                lier(d, attr("direction", "le_repres_velq"), m.schema);
                lier(d, attr("direction", "le_connecteur"), connecteur);
                lier(d, attr("direction", "le_table"), de);
                lier(d, attr("direction", "le_table_etran"), vers);
            }
            lier(direction, attr("direction", "le_direction_src"), retour);
            lier(retour, attr("direction", "le_direction_src"), direction);
            ecrire(direction, "direction", "numero", 5);
        });
        ii fk = cle(m, t, CLE_ETRANGERE, nullptr);
        transaction([&] { lier(fk, attr("combinaison", "le_direction"), direction); });
        uint32_t zero = 0;
        ii pk = cle(m, t, CLE_IDENTIFIANTE, &zero);
        membre(m, fk, b);
        membre(m, pk, c);
        EXPECT_EQ(lire(c, "colonne", "sequence"), 30u) << "the diagram asks for no repositioning";
        colonnes_repositionner(base(), &t);
        EXPECT_EQ(lire(c, "colonne", "sequence"), 10u);
        EXPECT_EQ(lire(a, "colonne", "sequence"), 20u);
        EXPECT_EQ(lire(d, "colonne", "sequence"), 30u);
        EXPECT_EQ(lire(b, "colonne", "sequence"), 40u) << "foreign-key columns come last";

        transaction([&] { ecrire(diagramme, "diagramme", "s_repl_colonne", 1); });
        membre(m, pk, d);
        EXPECT_EQ(lire(c, "colonne", "sequence"), 10u);
        EXPECT_EQ(lire(d, "colonne", "sequence"), 20u) << "the new member moves to its key position";
        EXPECT_EQ(lire(a, "colonne", "sequence"), 30u);
        EXPECT_EQ(lire(b, "colonne", "sequence"), 40u);
    });
    EXPECT_EQ(r.statut, 0);
}

namespace {
std::vector<std::pair<db_objet, bool>> g_notes;
void noter(hmem, const ii* occ, bool v) { g_notes.push_back({occ->objet, v}); }
}  // namespace

TEST(Calculs, IndexNumbersAndShownNotifications)
{
    qor_run r = qor_lancer({}, [] {
        modele m = nouveau();
        ii t = table(m, "T");
        uint32_t zero = 0, un = 1;
        ii pk = cle(m, t, CLE_IDENTIFIANTE, &zero), alt = cle(m, t, CLE_IDENTIFIANTE, &un);
        ii fk = cle(m, t, CLE_ETRANGERE, &un), rel = cle(m, t, CLE_RELATION, &un);
        int nb_index = 0;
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
        g_notes.clear();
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
        calc_notification_poser(nullptr);
    });
    EXPECT_EQ(r.statut, 0);
}

TEST(Colonnes, RenamingRelinksToACopyOfTheCommonItem)
{
    qor_run r = qor_lancer({}, [] {
        modele m = nouveau();
        ii t = table(m, "T");
        ii col = colonne(m, t, "AMOUNT");
        ii item{}, caracter{}, valeur{};
        transaction([&] {
            ecrire(m.schema, "repres_velq", "s_opt_itc_col", 1);
            bdut_add(base(), &item, comp("item_commun"));
            lier(item, attr("item_commun", "le_projet"), m.projet);
            ecrire_texte(item, attr("item_commun", "nom"), "AMOUNT");
            ecrire(item, "item_commun", "longueur", 12);
            bdut_add(base(), &caracter, comp("caracter_cplt"));
            lier(caracter, attr("caracter_cplt", "le_projet"), m.projet);
            ecrire_texte(caracter, attr("caracter_cplt", "nom"), "Owner");
            bdut_add(base(), &valeur, comp("val_car_cplt"));
            lier(valeur, attr("val_car_cplt", "le_projet"), m.projet);
            lier(valeur, attr("val_car_cplt", "le_caracter_cplt"), caracter);
            lier(valeur, attr("val_car_cplt", "le_choix"), item);
            ecrire_texte(valeur, attr("val_car_cplt", "valeur"), "finance");
            lier(col, attr("colonne", "le_item_commun"), item);
        });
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
        transaction([&] { ecrire(m.schema, "repres_velq", "s_opt_itc_col", 0); });
        transaction([&] { ecrire_texte(col, attr("colonne", "nom"), "COST"); });
        ii encore{};
        bdut_join(base(), &col, attr("colonne", "le_item_commun"), &encore);
        EXPECT_EQ(encore.objet, nouveau_item.objet);
    });
    EXPECT_EQ(r.statut, 0);
}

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
        EXPECT_EQ(lire(k1, "connecteur", "nom_calcule", &nul), 0u);
        EXPECT_FALSE(nul);
        lire(k2, "connecteur", "nom_calcule", &nul);
        EXPECT_TRUE(nul);
        bd_mem_incr_decr(ctx(), &nom, 0);

        /* The name of a copied column: free, then prefixed, then numbered. */
        colonne(m, t, "CODE");
        struct cas {
            const char* voulu;
            const char* attendu;
        } const noms[] = {{"FREE", "FREE"}, {"CODE", "FK CODE"}};
        for (const cas& c : noms) {
            bd_valeur v = shell_texte_valeur(attr("colonne", "nom"), c.voulu), s{};
            nom_unique_former(&t, "FK", attr("colonne", "nom"), &v, &s);
            char texte[256] = "";
            to_str(ctx(), texte, s.type, bd_val(&s));
            EXPECT_STREQ(texte, c.attendu) << c.voulu;
            bd_mem_incr_decr(ctx(), &v, 0);
            bd_mem_incr_decr(ctx(), &s, 0);
        }
        colonne(m, t, "FK CODE");
        bd_valeur v = shell_texte_valeur(attr("colonne", "nom"), "CODE"), s{};
        nom_unique_former(&t, "FK", attr("colonne", "nom"), &v, &s);
        char texte[256] = "";
        to_str(ctx(), texte, s.type, bd_val(&s));
        EXPECT_STREQ(texte, "FK CODE1");
        bd_mem_incr_decr(ctx(), &v, 0);
        bd_mem_incr_decr(ctx(), &s, 0);

        /* Renumbering a kind, one key placed last. */
        ii r1 = cle(m, t, CLE_RELATION, nullptr), r2 = cle(m, t, CLE_RELATION, nullptr), r3 = cle(m, t, CLE_RELATION, nullptr);
        transaction([&] { cles_renumeroter(&t, CLE_RELATION, &r1, -1); });
        EXPECT_EQ(lire(r2, "combinaison", "no_cle"), 1u);
        EXPECT_EQ(lire(r3, "combinaison", "no_cle"), 2u);
        EXPECT_EQ(lire(r1, "combinaison", "no_cle"), 3u);

        /* The schema's tables through prepared program 7. */
        uint32_t nb = 0;
        ii schema = m.schema, x{};
        bd_run_garde run(bd_exec(base(), prog_prepare_get(7), &schema, &x));
        while (bd_suivant(run.get())) ++nb;
        EXPECT_EQ(nb, 1u);

        /* A duplicate name ending in a number is repaired with the next one. */
        ii t2{};
        bd_log_debut_nommer(base(), "test");
        bdut_add(base(), &t2, comp("table"));
        lier(t2, attr("table", "le_repres_velq"), m.schema);
        ecrire_texte(t2, attr("table", "nom"), "T");
        bd_log_fin_avec_recuperation(base(), &log_erreurs_reparer, nullptr);
        EXPECT_EQ(lire_texte(t2, attr("table", "nom")), "T_1");
    });
    EXPECT_EQ(r.statut, 0);
}
