/*
** Connectors on a shown diagram, headless: generated names of connectors and
** directions, the child rule, non-key relationships, the Connector tools on
** the scripted mouse, Quick Edit clicks along a line, notations, end marks
** and connectivity texts from tables of cases, and choices.
*/
#include "connecteurs_test.h"

#include "modeller/diagram/formes.h"
#include "modeller/diagram/palettes/palettes.h"
#include "modeller/relational/connectors/connecteurs_int.h"
#include "modeller/relational/relationnel.h"
#include "modeller/screens/occ_liste.h"
#include "modeller/shell/prefs.h"

#include "platform/base/gui/liste.h"
#include "platform/base/mm.h"
#include "repository/store/meta_image.h"

#include <algorithm>
#include <climits>
#include <cstring>

using namespace essai;

namespace {

std::string nom(bd_base* b, const ii& o, const char* c) { return texte(b, o, c, "nom"); }

bd_valeur valeur(bd_base* b, const char* c, const char* a, const char* t)
{
    bd_valeur v{};
    v.type = attr(c, a)->pmtype;
    from_str(b->ctx, bd_val(&v), v.type, t);
    return v;
}

void prefixe_poser(fen_repres* f, uint32_t slot, const char* t)
{
    fen_slot& s = f->fontes[slot];
    if (s.prefix && mm_est_valide(s.prefix)) mm_decr_refc(qor_ctx(), s.prefix);
    s.prefix = mm_alloc(qor_ctx(), tag4("TEST"), std::strlen(t) + 1, 0);
    std::memcpy(mm_ptr(qor_ctx(), s.prefix), t, std::strlen(t) + 1);
    s.prefix_disp = 1;
}

void notation_poser(scene_conn& s, int index)
{
    notation n{};
    notation_get(&n, index);
    repres_notation_ecrire(&n, s.b, &s.d);
}

}  // namespace

TEST(Connecteurs, GeneratedConnectorNamesCountTheSchemasConnectors)
{
    qor_run r = lancer([] {
        scene_conn s(2);
        /* Four named connectors, then an unnamed fifth: C-5; with C-5 taken, C-6. */
        for (const char* n : {"A", "B", "C", "D"}) {
            bd_log_garde t(s.b, "c");
            bd_valeur v = valeur(s.b, "connecteur", "nom", n);
            ii c{};
            connecteur_creer(&c, &s.m.schema, &v);
            bd_mem_incr_decr(s.b->ctx, &v, 0);
            t.fin();
        }
        ii c5{};
        {
            bd_log_garde t(s.b, "c");
            connecteur_creer(&c5, &s.m.schema, nullptr);
            t.fin();
        }
        EXPECT_EQ(nom(s.b, c5, "connecteur"), "C-5");
        EXPECT_EQ(entier(s.b, c5, "connecteur", "nom_calcule"), 1u);
        {
            bd_log_garde t(s.b, "rename");
            texte_poser(s.b, connecteurs(s.b, s.m)[0], "connecteur", "nom", "C-6");
            t.fin();
        }
        ii c6{};
        {
            bd_log_garde t(s.b, "c");
            connecteur_creer(&c6, &s.m.schema, nullptr);
            t.fin();
        }
        EXPECT_EQ(nom(s.b, c6, "connecteur"), "C-7") << "six connectors, C-6 taken";
        /* A name the user typed is no longer a generated one. */
        {
            bd_log_garde t(s.b, "rename");
            texte_poser(s.b, c5, "connecteur", "nom", "Orders");
            t.fin();
        }
        EXPECT_EQ(entier(s.b, c5, "connecteur", "nom_calcule"), 0u);

        /* A key relationship touching a view is refused in its own transaction, with a beep. */
        {
            bd_log_garde t(s.b, "view");
            entier_poser(s.b, s.tables[1], "table", "est_vue", 1);
            t.fin();
        }
        const size_t avant = connecteurs(s.b, s.m).size();
        const int bips = gui_nb_bips();
        {
            bd_log_garde t(s.b, "to a view");
            ii d{};
            direction_creer(&d, &s.m.schema, &s.tables[0], &s.tables[1], nullptr, nullptr, nullptr, nullptr, nullptr,
                            nullptr, nullptr, nullptr);
            t.fin();
        }
        EXPECT_EQ(connecteurs(s.b, s.m).size(), avant);
        EXPECT_TRUE(membres(s.b, s.tables[1], "table", "les_direction").empty());
        EXPECT_GT(gui_nb_bips(), bips);
    });
    EXPECT_TRUE(r.corps_execute);
}

TEST(Connecteurs, DirectionsAreNamedAfterTheTableTheyReachAndFollowIt)
{
    qor_run r = lancer([] {
        scene_conn s(3);
        const ii t1 = s.tables[0], t2 = s.tables[1], client = s.tables[2];
        {
            bd_log_garde t(s.b, "name");
            texte_poser(s.b, client, "table", "nom", "CLIENT");
            t.fin();
        }
        std::vector<ii> c;
        for (int i = 0; i < 3; ++i) c.push_back(connecteur_poser(s.b, s.m.schema, t1, client));
        ii seul = connecteur_poser(s.b, s.m.schema, t2, client);
        std::vector<std::string> noms;
        for (const ii& x : c) noms.push_back(nom(s.b, directions(s.b, x).first, "direction"));
        std::sort(noms.begin(), noms.end());
        EXPECT_EQ(noms, (std::vector<std::string>{"CLIENT_1", "CLIENT_2", "CLIENT_3"}));
        EXPECT_EQ(nom(s.b, directions(s.b, seul).first, "direction"), "CLIENT");
        EXPECT_EQ(nom(s.b, directions(s.b, seul).second, "direction"), "T2");
        /* Each connector has two directions that point to each other, at extremities 0 and 1. */
        for (const ii& x : c) {
            auto [d1, d2] = directions(s.b, x);
            EXPECT_TRUE(dg::meme(suivre(s.b, d1, "direction", "le_direction_src"), d2));
            EXPECT_TRUE(dg::meme(suivre(s.b, d2, "direction", "le_direction_src"), d1));
        }
        /* The scratch words the naming counted in are all back to 0. */
        for (const ii& t : s.tables) EXPECT_EQ(bd_pii_get_info(s.b, &t), 0u);
        /* Renaming the table renames its generated directions; a typed name stays. */
        {
            bd_log_garde t(s.b, "typed");
            texte_poser(s.b, directions(s.b, seul).first, "direction", "nom", "Mine");
            t.fin();
        }
        {
            bd_log_garde t(s.b, "rename");
            texte_poser(s.b, client, "table", "nom", "CUSTOMER");
            t.fin();
        }
        noms.clear();
        for (const ii& x : c) noms.push_back(nom(s.b, directions(s.b, x).first, "direction"));
        std::sort(noms.begin(), noms.end());
        EXPECT_EQ(noms, (std::vector<std::string>{"CUSTOMER_1", "CUSTOMER_2", "CUSTOMER_3"}));
        EXPECT_EQ(nom(s.b, directions(s.b, seul).first, "direction"), "Mine");
        /* Down to one generated direction from T1: it takes the plain name. */
        {
            bd_log_garde t(s.b, "delete");
            for (int i = 0; i < 2; ++i) {
                auto [d1, d2] = directions(s.b, c[size_t(i)]);
                bdut_detruire(s.b, &d1);
                bdut_detruire(s.b, &d2);
                bdut_detruire(s.b, &c[size_t(i)]);
            }
            t.fin();
        }
        EXPECT_EQ(nom(s.b, directions(s.b, c[2]).first, "direction"), "CUSTOMER");
        for (const ii& t : s.tables) EXPECT_EQ(bd_pii_get_info(s.b, &t), 0u);
        /* A name taken in another letter case, accented letters included, is
        ** numbered like any taken name (the repository holds the two for one). */
        {
            bd_log_garde t(s.b, "accents");
            texte_poser(s.b, directions(s.b, seul).first, "direction", "nom", "CLÉ");
            texte_poser(s.b, client, "table", "nom", "Clé");
            t.fin();
        }
        const ii encore = connecteur_poser(s.b, s.m.schema, t2, client);
        ASSERT_TRUE(bd_pii_existe(s.b, &encore));
        EXPECT_EQ(nom(s.b, directions(s.b, encore).first, "direction"), "Clé_1");
        EXPECT_EQ(nom(s.b, directions(s.b, seul).first, "direction"), "CLÉ");
        /* A table name of full length leaves room for the number: two directions
        ** from one table to it end in "_1" and "_2", both made. */
        const std::string longue(240, 'L');
        {
            bd_log_garde t(s.b, "long");
            texte_poser(s.b, client, "table", "nom", longue);
            t.fin();
        }
        const ii deuxieme = connecteur_poser(s.b, s.m.schema, t1, client);
        ASSERT_TRUE(bd_pii_existe(s.b, &deuxieme));
        noms = {nom(s.b, directions(s.b, c[2]).first, "direction"), nom(s.b, directions(s.b, deuxieme).first, "direction")};
        std::sort(noms.begin(), noms.end());
        EXPECT_EQ(noms, (std::vector<std::string>{longue.substr(0, 238) + "_1", longue.substr(0, 238) + "_2"}));
    });
    EXPECT_TRUE(r.corps_execute);
}

TEST(Connecteurs, TheChildIsDeducedFromTheConnectivities)
{
    struct cas {
        const char *min1, *max1, *min2, *max2;
        bool enfant1, enfant2;
    } const table[] = {
        {"0", "N", "1", "1", false, true},     /* one to many: the many side's own direction is the child's */
        {"1", "1", "0", "1", true, false},     /* one to one: the side whose minimum is 1 */
        {"0", "1", "1", "1", false, true},
        {"1", "1", "1", "1", true, false},     /* equal: left as the first change (a many opposite) made it */
        {"0", "0", "0", "N", true, false},     /* a maximum "0" reads as 1 */
    };
    qor_run r = lancer([&] {
        scene_conn s(2);
        for (const cas& k : table) {
            ii c = connecteur_poser(s.b, s.m.schema, s.tables[0], s.tables[1], k.min1, k.max1, k.min2, k.max2);
            auto [d1, d2] = directions(s.b, c);
            EXPECT_EQ(entier(s.b, d1, "direction", "est_enfant") != 0, k.enfant1) << k.min1 << k.max1 << "/" << k.min2 << k.max2;
            EXPECT_EQ(entier(s.b, d2, "direction", "est_enfant") != 0, k.enfant2) << k.min1 << k.max1 << "/" << k.min2 << k.max2;
        }
    });
    EXPECT_TRUE(r.corps_execute);
}

/* A table's directions are numbered from one, each the largest so far plus
** one.  A direction numbered and then deleted in the same pass (a
** relationship reaching a view goes) leaves its number to the next one. */
TEST(Connecteurs, DirectionsAreNumberedAmongTheirTablesRemainingDirections)
{
    qor_run r = lancer([] {
        scene_conn s(3);
        const ii cible = s.tables[0], autre = s.tables[1], vue = s.tables[2];
        {
            bd_log_garde t(s.b, "view");
            entier_poser(s.b, vue, "table", "est_vue", 1);
            t.fin();
        }
        auto numeros = [&](const ii& table) {
            std::vector<uint32_t> n;
            for (const ii& d : membres(s.b, table, "table", "les_direction")) {
                bool nul = false;
                n.push_back(entier(s.b, d, "direction", "numero", &nul));
                if (nul) n.back() = 0;
            }
            std::sort(n.begin(), n.end());
            return n;
        };
        auto creer = [&](const ii& de, const ii& vers, const ii* connecteur) {
            ii d{};
            direction_creer(&d, &s.m.schema, &de, &vers, nullptr, nullptr, nullptr, nullptr, nullptr, connecteur,
                            nullptr, nullptr);
            return d;
        };
        /* Made in this order, the last is numbered first and goes with its
        ** connector before the first is numbered. */
        ii va{};
        {
            bd_log_garde t(s.b, "three");
            creer(cible, autre, nullptr);
            ii c{};
            connecteur_creer(&c, &s.m.schema, nullptr);
            va = creer(cible, vue, &c);
            t.fin();
        }
        EXPECT_FALSE(existe(s.b, va));
        EXPECT_EQ(numeros(cible), (std::vector<uint32_t>{1}));
        EXPECT_TRUE(numeros(vue).empty());
        /* A later transaction numbers on from what the table holds. */
        {
            bd_log_garde t(s.b, "more");
            creer(cible, autre, nullptr);
            creer(autre, cible, nullptr);
            t.fin();
        }
        EXPECT_EQ(numeros(cible), (std::vector<uint32_t>{1, 2, 3}));
        EXPECT_EQ(numeros(autre), (std::vector<uint32_t>{1, 2, 3}));
    });
    EXPECT_TRUE(r.corps_execute);
}

TEST(Connecteurs, MakingARelationshipNonKeyRemovesItsForeignKey)
{
    qor_run r = lancer([] {
        scene_conn s(2);
        ii c = connecteur_poser(s.b, s.m.schema, s.tables[0], s.tables[1]);
        auto [d1, d2] = directions(s.b, c);
        const ii colonne = membres(s.b, s.tables[1], "table", "les_colonne")[0];
        ii cle{}, membre{}, lien{};
        {
            bd_log_garde t(s.b, "fk");
            bd_valeur g{};
            g.type = attr("combinaison", "categorie")->pmtype;
            const uint32_t un = CLE_ETRANGERE;
            std::memcpy(bd_val(&g), &un, std::min<size_t>(4, g.type->longueur));
            cle_creer(&cle, &s.m.schema, &s.tables[1], nullptr, &g, nullptr, &d2, nullptr);
            cle_colonne_creer(&membre, &s.m.schema, &cle, &colonne, nullptr, nullptr, nullptr);
            cle_connecteur_creer(&lien, &s.m.schema, &cle, &d2, nullptr);
            t.fin();
        }
        {
            bd_log_garde t(s.b, "category");
            entier_poser(s.b, colonne, "colonne", "categorie", 1);
            t.fin();
        }
        ASSERT_TRUE(existe(s.b, cle));
        EXPECT_EQ(entier(s.b, colonne, "colonne", "categorie"), 1u);
        {
            bd_log_garde t(s.b, "non-key");
            entier_poser(s.b, d2, "direction", "est_non_cle", 1);
            t.fin();
        }
        EXPECT_FALSE(existe(s.b, cle));
        EXPECT_EQ(entier(s.b, colonne, "colonne", "categorie"), 0u);
        EXPECT_EQ(entier(s.b, d1, "direction", "est_non_cle"), 1u) << "the opposite follows";
        for (const ii& b : membres(s.b, c, "connecteur", "les_rg_connecteur"))
            EXPECT_EQ(entier(s.b, suivre(s.b, b, "rg_connecteur", "le_rep_graphique"), "rep_graphique", "est_pointille"), 1u);
    });
    EXPECT_TRUE(r.corps_execute);
}

TEST(Connecteurs, TheConnectorToolDrawsFromBoxToBox)
{
    qor_run r = lancer([] {
        scene_conn s(3);
        ASSERT_NE(s.f->fenetre, 0u);
        const point a = s.centre(0), bb = s.centre(1);
        /* A to B: one connector, B's direction the child, a line along the clicks. */
        gui_repondre_souris({bb});
        EXPECT_EQ(connecteur_outil_tracer(s.f, 0, a, 0), 1);
        std::vector<ii> cs = connecteurs(s.b, s.m);
        ASSERT_EQ(cs.size(), 1u);
        auto [d1, d2] = directions(s.b, cs[0]);
        EXPECT_TRUE(dg::meme(suivre(s.b, d1, "direction", "le_table"), s.tables[0]));
        EXPECT_TRUE(dg::meme(suivre(s.b, d2, "direction", "le_table"), s.tables[1]));
        EXPECT_EQ(texte(s.b, d1, "direction", "conn_max"), "N");
        EXPECT_EQ(texte(s.b, d2, "direction", "conn_min"), "1");
        EXPECT_EQ(entier(s.b, d2, "direction", "est_enfant"), 1u);
        EXPECT_EQ(entier(s.b, d1, "direction", "est_enfant"), 0u);
        EXPECT_EQ(nom(s.b, d1, "direction"), "T2");
        EXPECT_EQ(nom(s.b, d2, "direction"), "T1");
        const std::vector<ii> lignes = membres(s.b, cs[0], "connecteur", "les_rg_connecteur");
        ASSERT_EQ(lignes.size(), 1u) << "the tool's own line, no automatic one";
        const ii l = lignes[0];
        EXPECT_TRUE(dg::meme(suivre(s.b, l, "rg_connecteur", "le_choix_b1"), s.role(0)));
        EXPECT_TRUE(dg::meme(suivre(s.b, l, "rg_connecteur", "le_choix_b2"), s.role(1)));
        EXPECT_EQ(points_branche(s.b, l), (std::vector<point>{a, bb}));
        EXPECT_EQ(membres(s.b, l, "rg_connecteur", "les_rg_conn").size(), 2u);
        EXPECT_EQ(membres(s.b, l, "rg_connecteur", "les_rg_libelle").size(), 3u);
        EXPECT_TRUE(selectionne(s.b, suivre(s.b, l, "rg_connecteur", "le_rep_graphique")));
        EXPECT_EQ(bd_pii_get_info(s.b, &cs[0]), 0u) << "the tool's mark is cleared";

        /* Back onto the start box at the second click: abandoned, with a beep. */
        const int bips = gui_nb_bips();
        gui_repondre_souris({point{a.x + 100, a.y}});
        EXPECT_EQ(connecteur_outil_tracer(s.f, 0, a, 0), 0);
        EXPECT_EQ(connecteurs(s.b, s.m).size(), 1u);
        EXPECT_GT(gui_nb_bips(), bips);
        /* After a bend on empty space, ending on the start box makes a loop on the table. */
        const point vide{a.x, a.y - 5000};
        gui_repondre_souris({vide});
        gui_repondre_souris({point{a.x + 200, a.y}});
        EXPECT_EQ(connecteur_outil_tracer(s.f, 1, a, 0), 1);
        cs = connecteurs(s.b, s.m);
        ASSERT_EQ(cs.size(), 2u);
        auto [e1, e2] = directions(s.b, cs[1]);
        EXPECT_TRUE(dg::meme(suivre(s.b, e1, "direction", "le_table"), suivre(s.b, e2, "direction", "le_table")));
        const ii boucle = membres(s.b, cs[1], "connecteur", "les_rg_connecteur")[0];
        EXPECT_EQ(entier(s.b, boucle, "rg_connecteur", "categorie"), 1u);

        /* The Non-Key Relationship tool: both directions non-key, the line dotted. */
        gui_repondre_souris({s.centre(2)});
        EXPECT_EQ(connecteur_outil_tracer(s.f, 0x10, bb, 0), 1);
        cs = connecteurs(s.b, s.m);
        ASSERT_EQ(cs.size(), 3u);
        auto [n1, n2] = directions(s.b, cs[2]);
        EXPECT_EQ(entier(s.b, n1, "direction", "est_non_cle"), 1u);
        EXPECT_EQ(entier(s.b, n2, "direction", "est_non_cle"), 1u);
        const ii ln = membres(s.b, cs[2], "connecteur", "les_rg_connecteur")[0];
        EXPECT_EQ(entier(s.b, suivre(s.b, ln, "rg_connecteur", "le_rep_graphique"), "rep_graphique", "est_pointille"), 1u);
    });
    EXPECT_TRUE(r.corps_execute);
}

TEST(Connecteurs, ASpecializationEndKeysTheOtherTableAndTwoChoicesAreRefused)
{
    qor_run r = lancer([] {
        scene_conn s(3);
        ii choix[2]{};
        for (int i = 0; i < 2; ++i) {
            bd_log_garde g(s.b, "choice");
            bdut_add(s.b, &choix[i], mf::comp("choix"));
            lier(s.b, choix[i], "choix", "le_table", s.tables[size_t(i)]);
            lier(s.b, choix[i], "choix", "le_repres_velq", s.m.schema);
            entier_poser(s.b, choix[i], "choix", "est_spec", 1);
            g.fin();
        }
        auto centre_symbole = [&](int i) {
            const ii sym = membres(s.b, choix[i], "choix", "les_rg_choix")[0];
            const rect r = surf(s.b, suivre(s.b, sym, "rg_choix", "le_rep_graphique"));
            return point{(r.x1 + r.x2) / 2, (r.y1 + r.y2) / 2};
        };
        /* Symbol to symbol: abandoned. */
        gui_repondre_souris({centre_symbole(1)});
        EXPECT_EQ(connecteur_outil_tracer(s.f, 0, centre_symbole(0), 0), 0);
        EXPECT_TRUE(connecteurs(s.b, s.m).empty());
        /* From the specialization of T1 to T3's box: the first direction belongs to the choice, T3 is keyed. */
        gui_repondre_souris({s.centre(2)});
        EXPECT_EQ(connecteur_outil_tracer(s.f, 0, centre_symbole(0), 0), 1);
        const std::vector<ii> cs = connecteurs(s.b, s.m);
        ASSERT_EQ(cs.size(), 1u);
        auto [d1, d2] = directions(s.b, cs[0]);
        EXPECT_TRUE(dg::meme(suivre(s.b, d1, "direction", "le_choix"), choix[0]));
        EXPECT_EQ(texte(s.b, d1, "direction", "conn_max"), "1");
        EXPECT_EQ(entier(s.b, d2, "direction", "est_enfant"), 1u);
        const std::vector<ii> liens = membres(s.b, d2, "direction", "les_comb_dir");
        ASSERT_EQ(liens.size(), 1u) << "the direction leaving the keyed table is linked to its key";
        const ii cle = suivre(s.b, liens[0], "comb_dir", "le_combinaison");
        EXPECT_TRUE(dg::meme(suivre(s.b, cle, "combinaison", "le_table"), s.tables[2]));
        EXPECT_EQ(entier(s.b, cle, "combinaison", "categorie"), uint32_t(CLE_IDENTIFIANTE));
    });
    EXPECT_TRUE(r.corps_execute);
}

TEST(Connecteurs, AClickAlongTheLineChoosesADirectionOrTheConnector)
{
    qor_run r = lancer([] {
        scene_conn s(2);
        ii c = connecteur_poser(s.b, s.m.schema, s.tables[0], s.tables[1]);
        auto [d1, d2] = directions(s.b, c);
        /* Positions count along the line's visible part: from A's right side to B's left side. */
        const point a{surf(s.b, s.boites[0]).x2, s.centre(0).y}, bb{surf(s.b, s.boites[1]).x1, s.centre(1).y};
        auto a_pourcent = [&](double p) { return point{a.x + int32_t((bb.x - a.x) * p), a.y}; };
        struct cas {
            double p;
            int trouve;
            int extremite;      /* close by, then far away */
            int extremite_loin;
        } const table[] = {{0.305, 1, 0, 1}, {0.315, 0, -1, -1}, {0.5, 0, -1, -1}, {0.705, 1, 1, 0}};
        for (int loin = 0; loin < 2; ++loin) {
            {
                bd_log_garde t(s.b, "position");
                entier_poser(s.b, s.d, "diagramme", "s_pos_conn_t", uint32_t(loin));
                t.fin();
            }
            for (const cas& k : table) {
                ii d{};
                EXPECT_EQ(connecteur_clic_direction(s.f, a_pourcent(k.p), &c, &d), k.trouve) << k.p;
                if (!k.trouve) continue;
                const ii& attendue = (loin ? k.extremite_loin : k.extremite) == 0 ? d1 : d2;
                EXPECT_TRUE(dg::meme(d, attendue)) << k.p << " far " << loin;
            }
        }
        EXPECT_EQ(connecteur_clic_pourcent(s.f, point{a.x, a.y + 3000}, &c), -1) << "off the line";
        EXPECT_EQ(connecteur_clic_pourcent(s.f, point{a.x - 500, a.y}, &c), -1) << "under A's box the line does not show";
        /* A Quick Edit on the line is the connector's: the chooser of a direction near an end, else the connector's form. */
        static std::vector<std::pair<int, ii>> ouverts;
        ouverts.clear();
        connecteurs_edition_rapide_installer([](int genre, fen_repres*, const point&, const ii* occ) { ouverts.emplace_back(genre, *occ); });
        const ii ligne = membres(s.b, c, "connecteur", "les_rg_connecteur")[0];
        for (double p : {0.3, 0.5}) {
            msg_point m{MSG_POINT_1, s.f->fenetre, a_pourcent(p), {}, s.f};
            EXPECT_EQ(zoq_obj_rg_connecteur(&ligne, reinterpret_cast<intptr_t*>(&m)), 1);
        }
        connecteurs_edition_rapide_installer(nullptr);
        ASSERT_EQ(ouverts.size(), 2u);
        EXPECT_EQ(ouverts[0].first, EDITION_CONNECTIVITE);
        EXPECT_TRUE(dg::meme(ouverts[0].second, d2)) << "far away, the first end's click is the other direction's";
        EXPECT_EQ(ouverts[1].first, EDITION_CONNECTEUR);
        EXPECT_TRUE(dg::meme(ouverts[1].second, c));
    });
    EXPECT_TRUE(r.corps_execute);
}

/* A right-angled connector down from A, across below both boxes and up into B: moved together,
** the boxes carry its bends; A moved alone, its leg goes with it and stays upright. */
TEST(Connecteurs, ARightAngledConnectorFollowsTheBoxesItJoins)
{
    qor_run r = lancer([] {
        scene_conn s(2);
        const ii c = connecteur_poser(s.b, s.m.schema, s.tables[0], s.tables[1]);
        const ii l = membres(s.b, c, "connecteur", "les_rg_connecteur")[0];
        const int32_t fond = std::min(surf(s.b, s.boites[0]).y1, surf(s.b, s.boites[1]).y1) - 300;
        const point a = s.centre(0), z = s.centre(1);
        const std::vector<point> u{a, {a.x, fond}, {z.x, fond}, z};
        {
            bd_log_garde t(s.b, "bends");
            entier_poser(s.b, l, "rg_connecteur", "categorie", 1);
            cn::points_poser(s.b, &l, cn::a("rg_connecteur", "les_points"), u);
            t.fin();
        }
        ASSERT_EQ(points_branche(s.b, l), u);
        auto bouger = [&](std::vector<size_t> boites, int32_t dx, int32_t dy) {
            {
                bd_log_garde t(s.b, "select");
                for (const ii& g : membres(s.b, s.d, "diagramme", "les_rep_graphique")) entier_poser(s.b, g, "rep_graphique", "est_select", 0);
                for (size_t i : boites) entier_poser(s.b, s.boites[i], "rep_graphique", "est_select", 1);
                t.fin();
            }
            selection_bouger(s.f, s.boites[boites[0]], surf(s.b, s.boites[boites[0]]), dx, dy, uint32_t(boites.size()));
        };
        auto droite = [](const std::vector<point>& v) {
            for (size_t i = 1; i < v.size(); ++i)
                if (v[i].x != v[i - 1].x && v[i].y != v[i - 1].y) return false;
            return true;
        };

        bouger({0, 1}, 2000, -1000);
        const point d{s.centre(0).x - a.x, s.centre(0).y - a.y};
        ASSERT_NE(d, (point{0, 0}));
        ASSERT_EQ(s.centre(1), (point{z.x + d.x, z.y + d.y}));
        std::vector<point> attendu = u;
        for (point& p : attendu) p = point{p.x + d.x, p.y + d.y};
        EXPECT_EQ(points_branche(s.b, l), attendu) << "both boxes moved: every bend went with them";

        /* Sideways farther than the leg is long: squaring alone would turn the leg level. */
        const int32_t demi = s.centre(0).y - surf(s.b, s.boites[0]).y1;
        bouger({0}, demi + 400, -200);
        const rect ra = surf(s.b, s.boites[0]);
        const point a2 = s.centre(0);
        const std::vector<point> pts = points_branche(s.b, l);
        EXPECT_TRUE(droite(pts)) << "no slanted leg into the moved box";
        EXPECT_EQ(pts, (std::vector<point>{a2, {a2.x, fond + d.y}, {z.x + d.x, fond + d.y}, s.centre(1)}));
        /* The visible line starts on the box's bottom side, straight below its centre. */
        point croise{};
        int indice = 0;
        ASSERT_EQ(symbole_intersection(1, &ra, pts.data(), int(pts.size()), 1, &croise, &indice), 1);
        EXPECT_EQ(croise, (point{a2.x, ra.y1}));
        /* The same move undone and redone gives the same lines back. */
        bd_log_undo(s.b);
        EXPECT_EQ(points_branche(s.b, l), attendu);
        bd_log_redo(s.b);
        EXPECT_EQ(points_branche(s.b, l), pts);
    });
    EXPECT_TRUE(r.corps_execute);
}

TEST(Connecteurs, StandardNotationsAndTheMarksTheyGive)
{
    qor_run r = lancer([] {
        scene_conn s(2);
        ASSERT_EQ(notation_nb(), 6);
        EXPECT_EQ(notation_nom(1), "Information Engineering");
        EXPECT_EQ(notation_defaut(), 0);
        for (int i = 0; i < 6; ++i) {
            notation n{};
            notation_get(&n, i);
            EXPECT_EQ(notation_trouver(&n), i);
        }
        notation perso{};
        notation_get(&perso, 1);
        perso.mot[NOT_BOUT_ENFANT] = 9;
        EXPECT_EQ(notation_trouver(&perso), -1);
        /* A new diagram took the default notation. */
        const notation courante = fen_notation(s.f);
        EXPECT_EQ(notation_trouver(&courante), 0);

        ii c = connecteur_poser(s.b, s.m.schema, s.tables[0], s.tables[1], "0", "N", "1", "1");
        const ii l = membres(s.b, c, "connecteur", "les_rg_connecteur")[0];
        struct cas {
            int notation;
            int32_t attendu[10];
        } const table[] = {
            {0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
            /* Far away: direction 1 ("0", "N") marks the last end: crow's foot and hollow circle. */
            {1, {6, 6, 0, 0, 0, 3, 7, 0, 0, 0}},
            /* The dependent mark unused without a key. */
            {2, {6, 6, 0, 0, 0, 3, 7, 0, 0, 0}},
            /* No minimum marks, and no mark for a maximum of 1. */
            {3, {0, 0, 0, 0, 0, 3, 0, 0, 0, 0}},
        };
        for (const cas& k : table) {
            notation_poser(s, k.notation);
            bouts_branche b{};
            branche_bouts_calculer(s.b, &l, &b, s.f);
            for (int i = 0; i < 10; ++i) EXPECT_EQ(b.mot[i], k.attendu[i]) << "notation " << k.notation << " word " << i;
        }
        /* A standard notation sets the connectivity display flags; far away puts each end's text at the other end. */
        notation_poser(s, 1);
        EXPECT_EQ(entier(s.b, s.d, "diagramme", "s_cdirp_montre"), 0u);
        rect boite[2]{};
        for (const ii& x : membres(s.b, l, "rg_connecteur", "les_rg_conn"))
            boite[entier(s.b, x, "rg_conn", "categorie") & 1] = surf(s.b, suivre(s.b, x, "rg_conn", "le_rep_graphique"));
        EXPECT_GT(boite[0].x1, boite[1].x1) << "the first end's text near the last end";
        notation_poser(s, 0);
        EXPECT_EQ(entier(s.b, s.d, "diagramme", "s_cdirp_montre"), 1u);
        for (const ii& x : membres(s.b, l, "rg_connecteur", "les_rg_conn"))
            boite[entier(s.b, x, "rg_conn", "categorie") & 1] = surf(s.b, suivre(s.b, x, "rg_conn", "le_rep_graphique"));
        EXPECT_LT(boite[0].x1, boite[1].x1) << "close by again";
        EXPECT_EQ(cardinalite_texte_code(nullptr, 0), 0);
        EXPECT_EQ(cardinalite_texte_code(nullptr, 1), 2);
        EXPECT_EQ(cardinalite_texte_code("0", 1), 1);
        EXPECT_EQ(cardinalite_texte_code("NN", 0), 2);
    });
    EXPECT_TRUE(r.corps_execute);
}

TEST(Connecteurs, MarkFiguresStandBackAlongTheLineAtEveryQuarterTurn)
{
    int32_t a = 0;
    /* Crow's foot at the border, then the hollow circle 220 further back, its centre another 400 back. */
    bout_figure pied = bout_forme(point{0, 0}, 0, 3, 7, 0, &a);
    EXPECT_EQ(a, 220);
    ASSERT_EQ(pied.genre, 1);
    EXPECT_EQ(pied.pts[1], (point{450, 0}));
    bout_figure cercle = bout_forme(point{-a, 0}, 0, 7, 0, 0, &a);
    EXPECT_EQ(cercle.genre, 2);
    EXPECT_EQ(cercle.mode, 2);
    EXPECT_EQ(cercle.cercle, (rect{-750, -130, -490, 130}));
    /* Two bars: the second only 100 behind the first. */
    bout_forme(point{0, 0}, 0, 6, 6, 0, &a);
    EXPECT_EQ(a, 100);
    bout_forme(point{0, 0}, 0, 6, 0, 0, &a);
    EXPECT_EQ(a, 280);
    /* Beyond 15: nothing drawn, 400 of room. */
    EXPECT_EQ(bout_forme(point{0, 0}, 0, 16, 0, 0, &a).genre, 0);
    EXPECT_EQ(a, 400);
    /* The arrow's tip stays on the point and its wings trail back along the line, whatever its direction. */
    struct cas {
        point depuis;           /* the neighbouring point on the line side */
        point aile;             /* (-300, 180) once turned */
    } const table[] = {
        {{-1000, 0}, {-300, 180}}, {{0, -1000}, {-180, -300}}, {{1000, 0}, {300, -180}}, {{0, 1000}, {180, 300}},
    };
    for (const cas& k : table) {
        const int32_t rot = (360 - g_atan2(-int64_t(k.depuis.y), -int64_t(k.depuis.x))) % 360;
        bout_figure f = bout_forme(point{0, 0}, 0, 1, 0, rot, &a);
        EXPECT_EQ(f.pts[1], (point{0, 0}));
        EXPECT_EQ(f.pts[0], k.aile) << "from " << k.depuis.x << "," << k.depuis.y;
    }
    EXPECT_EQ(g_atan2(0, 1), 0);
    EXPECT_EQ(g_atan2(1, 0), 90);
    EXPECT_EQ(g_atan2(0, -1), 180);
    EXPECT_EQ(g_atan2(-1, 0), 270);
}

/* A line's points come from a model file, anywhere in the plane: at its edge the dot of a divided
** connector is drawn at its size beside the line's middle, instead of a box wrapped round the plane. */
TEST(Connecteurs, TheDotOfALineAtThePlanesEdgeKeepsItsSize)
{
    qor_run r = lancer([] {
        scene_conn s(2);
        const ii c = connecteur_poser(s.b, s.m.schema, s.tables[0], s.tables[1], "0", "N", "1", "1");
        const ii l = membres(s.b, c, "connecteur", "les_rg_connecteur")[0];
        notation_poser(s, 1);
        const point bords[][2] = {{{INT_MAX - 10, INT_MAX - 10}, {INT_MAX, INT_MAX}}, {{INT_MIN, INT_MIN}, {INT_MIN + 10, INT_MIN + 10}}};
        for (const auto& pts : bords) {
            SCOPED_TRACE(pts[0].x);
            {
                bd_log_garde t(s.b, "edge");
                entier_poser(s.b, s.d, "diagramme", "s_connect_div", 1);
                hmem h = points_creer(pts, 2);
                bd_valeur v{};
                v.type = attr("rg_connecteur", "les_points")->pmtype;
                std::memcpy(bd_val(&v), &h, sizeof h);
                bdut_modifier(s.b, &l, attr("rg_connecteur", "les_points"), &v);
                t.fin();
            }
            const port_h port = fen_get_port(s.f->fenetre);
            fen_invalide(s.f->fenetre);
            fen_peindre(s.f->fenetre);
            const size_t avant = gui_enregistrement(s.f->fenetre).size();
            const rect surface{INT_MIN, INT_MIN, INT_MAX, INT_MAX};
            const couleur noir{0, 0, 0}, blanc{255, 255, 255};
            const int32_t zero = 0;
            msg_dessin m{MSG_DESSIN, port, &surface, &noir, &blanc, &noir, &zero, &zero, &zero, &zero, &zero, s.f};
            branche_bouts_dessiner(&l, &m);
            const auto& v = gui_enregistrement(s.f->fenetre);
            int points_dessines = 0;
            for (size_t i = avant; i < v.size(); ++i) {
                if (v[i].genre != PRIM_ELLIPSE || v[i].pts.size() < 2) continue;
                ++points_dessines;
                EXPECT_LT(std::abs(v[i].pts[1].x - v[i].pts[0].x), 100.0) << "a dot or a circle mark is a few pixels wide";
                EXPECT_LT(std::abs(v[i].pts[1].y - v[i].pts[0].y), 100.0);
            }
            EXPECT_GE(points_dessines, 1);
        }
    });
    EXPECT_EQ(r.statut, 0);
}

/* A connectivity text and a choice symbol stored at either edge of the plane: Adjust Size measures
** them about their place into rectangles, instead of sides wrapped round the plane. */
TEST(Connecteurs, ShapesAdjustedAtThePlanesEdgeStayRectangles)
{
    qor_run r = lancer([] {
        scene_conn s(2);
        const ii c = connecteur_poser(s.b, s.m.schema, s.tables[0], s.tables[1], "0", "N", "1", "1");
        const ii choix = s.choix(0);
        const ii ligne = membres(s.b, c, "connecteur", "les_rg_connecteur").at(0);
        const ii conn = membres(s.b, ligne, "rg_connecteur", "les_rg_conn").at(0);
        const ii symbole = membres(s.b, choix, "choix", "les_rg_choix").at(0);
        const ii graphiques[] = {suivre(s.b, conn, "rg_conn", "le_rep_graphique"), suivre(s.b, symbole, "rg_choix", "le_rep_graphique")};
        const rect bords[] = {{INT_MAX - 10, INT_MAX - 10, INT_MAX, INT_MAX}, {INT_MIN, INT_MIN, INT_MIN + 10, INT_MIN + 10}};
        for (const ii& g : graphiques)
            for (const rect& bord : bords) {
                SCOPED_TRACE(bord.x1);
                surf_importer(s.b, g, bord);
                ASSERT_EQ(surf(s.b, g), bord);
                ajuster(s.f, g);
                const rect apres = surf(s.b, g);
                EXPECT_LT(apres.x1, apres.x2);
                EXPECT_LT(apres.y1, apres.y2);
            }
    });
    EXPECT_EQ(r.statut, 0);
}

/* A table shown twice in a diagram, one box at the plane's far corner: the box nearest a point is
** found by distances whose squares pass 64 bits there, not by their wrapped values. */
TEST(Connecteurs, TheNearestBoxOfATableIsFoundAcrossThePlane)
{
    qor_run r = lancer([] {
        scene_conn s(1);
        const ii pres = s.boites[0];
        const ii loin = boite_ajouter(s.f, s.tables[0], rect{1000, -9000, 4000, -7000});
        surf_importer(s.b, pres, rect{499999000, 499999000, 500001000, 500001000});
        surf_importer(s.b, loin, rect{INT32_MIN, INT32_MIN, INT32_MIN + 10, INT32_MIN + 10});
        const point p{500000000, 500000000};
        ii trouvee{};
        ASSERT_TRUE(cn::boite_trouver(s.b, &s.tables[0], &s.d, &p, &trouvee, false));
        EXPECT_TRUE(dg::meme(trouvee, s.role(0)));
    });
    EXPECT_EQ(r.statut, 0);
}

/* A model file may make a connectivity text name another object than a direction or a choice (its
** connector, a table): it shows no text, and its paint, its showing and Adjust Size raise nothing. */
TEST(Connecteurs, AConnectivityTextNamingNeitherDirectionNorChoiceShowsNothing)
{
    qor_run r = lancer([] {
        scene_conn s(2);
        const ii c = connecteur_poser(s.b, s.m.schema, s.tables[0], s.tables[1], "0", "N", "1", "1");
        const ii ligne = membres(s.b, c, "connecteur", "les_rg_connecteur").at(0);
        const std::vector<ii> boites = membres(s.b, ligne, "rg_connecteur", "les_rg_conn");
        ASSERT_EQ(boites.size(), 2u);
        for (const ii& objet : {c, s.tables[0]}) {
            {
                bd_log_garde t(s.b, "named");
                for (const ii& x : boites) lier(s.b, x, "rg_conn", "le_choix", objet);
                t.fin();
            }
            for (const ii& x : boites) {
                const ii g = suivre(s.b, x, "rg_conn", "le_rep_graphique");
                conn_texte texte;
                EXPECT_NO_THROW(conn_texte_former(&texte, s.f, 0, &objet));
                EXPECT_EQ(texte.texte, "");
                EXPECT_NO_THROW(objet_est_affiche(s.b, &g, s.f));
                EXPECT_NO_THROW(ajuster(s.f, g));
            }
            fen_invalide(s.f->fenetre);
            EXPECT_NO_THROW(fen_peindre(s.f->fenetre));
        }
    });
    EXPECT_EQ(r.statut, 0);
}

TEST(Connecteurs, ConnectivityTextsFollowTheNotation)
{
    qor_run r = lancer([] {
        scene_conn s(2);
        ii c = connecteur_poser(s.b, s.m.schema, s.tables[0], s.tables[1], "0", "N", "1", "1");
        auto [d1, d2] = directions(s.b, c);
        for (uint32_t slot : {47u, 48u, 49u, 50u, 55u, 56u, 57u, 32u, 33u, 34u}) s.f->fontes[slot].prefix_disp = 0;
        conn_texte t;
        conn_texte_former(&t, s.f, 0, &d1);
        EXPECT_EQ(t.texte, "0,N");
        {
            bd_log_garde g(s.b, "max only");
            entier_poser(s.b, s.d, "diagramme", "s_min_montre_t", 0);
            g.fin();
        }
        conn_texte_former(&t, s.f, 0, &d1);
        EXPECT_EQ(t.texte, "N");
        notation_poser(s, 0);
        /* A choice and a specialization. */
        const ii choix = s.choix(0);
        conn_texte_former(&t, s.f, 3, &choix);
        EXPECT_EQ(t.texte, "[1,1]");
        {
            bd_log_garde g(s.b, "spec");
            entier_poser(s.b, choix, "choix", "est_spec", 1);
            g.fin();
        }
        conn_texte_former(&t, s.f, 4, &choix);
        EXPECT_EQ(t.texte, "/1,1/");
        /* A child direction numbered 3, in the primary key and alternate key 1: runs of 55, 32, 33, then a
        ** space.  Element 55 keeps its shipped prefix, stored for the formatter ("%0" the number). */
        prefixe_poser(s.f, 55, "%0:");
        prefixe_poser(s.f, 32, "P");
        prefixe_poser(s.f, 33, "A^0");
        s.f->vue.valeurs[20] = 1;
        {
            bd_log_garde g(s.b, "keys");
            entier_poser(s.b, d2, "direction", "numero", 3);
            for (uint32_t no : {0u, 1u}) {
                ii k{}, lien{};
                bd_valeur genre{}, numero{};
                genre.type = attr("combinaison", "categorie")->pmtype;
                numero.type = attr("combinaison", "no_cle")->pmtype;
                std::memcpy(bd_val(&numero), &no, std::min<size_t>(4, numero.type->longueur));
                cle_creer(&k, &s.m.schema, &s.tables[1], nullptr, &genre, &numero, nullptr, nullptr);
                cle_connecteur_creer(&lien, &s.m.schema, &k, &d2, nullptr);
            }
            g.fin();
        }
        EXPECT_EQ(conn_texte_former(&t, s.f, 1, &d2), 1);
        EXPECT_EQ(t.texte, "3:PA1 1,1");
        ASSERT_EQ(t.runs.size(), 5u);
        EXPECT_EQ(t.runs[0].second, 2) << "\"3:\"";
        EXPECT_EQ(t.runs[4].second, 3);
        EXPECT_EQ(direction_combinaisons_lire(s.b, &d2), 1);
        /* "%%" is one "%"; a number placeholder on an unnumbered element writes nothing. */
        prefixe_poser(s.f, 32, "P%%%0");
        conn_texte_former(&t, s.f, 1, &d2);
        EXPECT_EQ(t.texte, "3:P%A1 1,1");
    });
    EXPECT_TRUE(r.corps_execute);
}

/* Direction numbers show in a child's connectivity text only while foreign keys or copies show
** too; switching them on lays the ends out again, so the box takes the wider text. */
TEST(Connecteurs, ShowingDirectionNumbersResizesTheConnectivityTexts)
{
    qor_run r = lancer([] {
        scene_conn s(2);
        ii c = connecteur_poser(s.b, s.m.schema, s.tables[0], s.tables[1], "0", "N", "1", "1");
        auto [d1, d2] = directions(s.b, c);
        prefixe_poser(s.f, 55, "%0:");
        {
            bd_log_garde g(s.b, "numbered");
            entier_poser(s.b, d2, "direction", "numero", 3);
            entier_poser(s.b, s.d, "diagramme", "s_no_dir_mon", 0);
            g.fin();
        }
        const std::vector<ii> boites = membres(s.b, d2, "direction", "les_rg_conn");
        ASSERT_FALSE(boites.empty());
        auto largeur = [&] {
            const rect x = surf(s.b, suivre(s.b, boites[0], "rg_conn", "le_rep_graphique"));
            return int64_t(x.x2) - x.x1;
        };
        auto poser = [&](const char* nom, uint32_t v) {
            bd_log_garde g(s.b, nom);
            entier_poser(s.b, s.d, "diagramme", nom, v);
            g.fin();
        };
        conn_texte t;
        poser("s_cle_etran_montre", 1);
        conn_texte_former(&t, s.f, 1, &d2);
        EXPECT_EQ(t.texte.find("3:"), std::string::npos) << "numbers hidden: " << t.texte;
        const int64_t sans = largeur();
        poser("s_no_dir_mon", 1);
        conn_texte_former(&t, s.f, 1, &d2);
        EXPECT_EQ(t.texte.rfind("3:", 0), 0u) << t.texte;
        EXPECT_GT(largeur(), sans) << "the box was not laid out for the number";
        /* Neither foreign keys nor copies shown: no number, and the box narrows again. */
        poser("s_cle_etran_montre", 0);
        poser("s_coln_copie_montre", 0);
        conn_texte_former(&t, s.f, 1, &d2);
        EXPECT_EQ(t.texte.find("3:"), std::string::npos) << t.texte;
        EXPECT_EQ(largeur(), sans);
    });
    EXPECT_TRUE(r.corps_execute);
}

/* A key's number shows in the connectivity text of the directions it holds: renumbering the key lays
** their ends out again, so the box takes the new text's width. */
TEST(Connecteurs, AKeysNewNumberResizesTheConnectivityTextsShowingIt)
{
    qor_run r = lancer([] {
        scene_conn s(2);
        ii c = connecteur_poser(s.b, s.m.schema, s.tables[0], s.tables[1], "0", "N", "1", "1");
        auto [d1, d2] = directions(s.b, c);
        prefixe_poser(s.f, 33, "A^0");
        ii k{};
        {
            bd_log_garde g(s.b, "key");
            bd_valeur genre{}, numero{};
            genre.type = attr("combinaison", "categorie")->pmtype;
            numero.type = attr("combinaison", "no_cle")->pmtype;
            const uint32_t un = 1;
            std::memcpy(bd_val(&numero), &un, std::min<size_t>(4, numero.type->longueur));
            ii lien{};
            cle_creer(&k, &s.m.schema, &s.tables[1], nullptr, &genre, &numero, nullptr, nullptr);
            cle_connecteur_creer(&lien, &s.m.schema, &k, &d2, nullptr);
            g.fin();
        }
        const std::vector<ii> boites = membres(s.b, d2, "direction", "les_rg_conn");
        ASSERT_FALSE(boites.empty());
        auto largeur = [&] {
            const rect x = surf(s.b, suivre(s.b, boites[0], "rg_conn", "le_rep_graphique"));
            return int64_t(x.x2) - x.x1;
        };
        conn_texte t;
        conn_texte_former(&t, s.f, 1, &d2);
        ASSERT_NE(t.texte.find("A1"), std::string::npos) << t.texte;
        const int64_t avant = largeur();
        {
            bd_log_garde g(s.b, "renumber");
            entier_poser(s.b, k, "combinaison", "no_cle", 123);
            g.fin();
        }
        conn_texte_former(&t, s.f, 1, &d2);
        ASSERT_NE(t.texte.find("A123"), std::string::npos) << t.texte;
        EXPECT_GT(largeur(), avant) << "the box was not laid out for its new text";
        /* Given to the other direction, then taken away: no stale reference, both ends laid out. */
        {
            bd_log_garde g(s.b, "moved");
            lier(s.b, k, "combinaison", "le_direction", d1);
            g.fin();
        }
        {
            bd_log_garde g(s.b, "dropped");
            bdut_detruire(s.b, &k);
            g.fin();
        }
        conn_texte_former(&t, s.f, 1, &d2);
        EXPECT_EQ(t.texte.find("A123"), std::string::npos) << t.texte;
        EXPECT_LT(largeur(), avant) << "the box kept the text of a key that is gone";
    });
    EXPECT_EQ(r.statut, 0);
}

TEST(Connecteurs, ChoicesStandBelowTheirTableAndGoWithTheirLastSymbol)
{
    EXPECT_EQ(choix_symbole_rect(point{0, 0}, 1), (rect{-500, -250, 500, 250}));
    EXPECT_EQ(choix_symbole_rect(point{0, 0}, 0), (rect{-500, -500, 500, 500}));
    qor_run r = lancer([] {
        scene_conn s(2);
        const rect boite = surf(s.b, s.boites[0]);
        for (int spec = 0; spec < 2; ++spec) {
            const ii choix = s.choix(0, spec != 0);
            EXPECT_EQ(nom(s.b, choix, "choix"), spec ? "Spec-1" : "Choice-1");
            EXPECT_EQ(texte(s.b, choix, "choix", "conn_min"), "1");
            const std::vector<ii> symboles = membres(s.b, choix, "choix", "les_rg_choix");
            ASSERT_EQ(symboles.size(), 1u);
            const rect r = surf(s.b, suivre(s.b, symboles[0], "rg_choix", "le_rep_graphique"));
            EXPECT_EQ((r.y1 + r.y2) / 2, boite.y1 - (spec ? 2500 : 3000));
            EXPECT_EQ((r.x1 + r.x2) / 2, (boite.x1 + boite.x2) / 2);
            const ii ligne = suivre(s.b, symboles[0], "rg_choix", "le_rg_lign_choix");
            EXPECT_TRUE(existe(s.b, ligne));
            EXPECT_TRUE(existe(s.b, suivre(s.b, ligne, "rg_lign_choix", "le_rg_conn")));
            /* Deleting the only symbol deletes the choice. */
            {
                bd_log_garde g(s.b, "delete");
                intptr_t m[4] = {31, 0, 0, 0};
                EXPECT_EQ(zoq_obj_rg_choix(&symboles[0], m), 0);
                g.fin();
            }
            EXPECT_FALSE(existe(s.b, choix));
        }
    });
    EXPECT_TRUE(r.corps_execute);
}

/* Where a text stands by a line's end, with points and rectangles from a model file anywhere in the
** plane: the crossing of a line spanning the plane is found exactly, the nearest visited point is
** the one kept when nothing crosses, and a symbol and a text as wide as the plane give a rectangle. */
TEST(Connecteurs, TextsByALinesEndStandRightAcrossThePlane)
{
    const int32_t S = 1000000000;
    const struct {
        std::vector<point> pts;
        rect symbole, etiquette, attendu;
    } cas[] = {
        /* The diagonal from corner to corner meets the widened symbol's bottom side at its own x. */
        {{{INT_MIN, INT_MIN}, {INT_MAX, INT_MAX}}, {-S - 1000, -S - 1000, -S + 1000, -S + 1000}, {0, 0, 200, 100},
         {-S - 1250 - 100, -S - 1250 - 50, -S - 1250 + 100, -S - 1250 + 50}},
        /* Nothing crosses: the last point, nearer the symbol than the far corner, is kept. */
        {{{INT_MIN, INT_MIN + 1000}, {INT_MIN, INT_MIN}, {1400001200, 2100001200}}, {S - 1000, S - 1000, S + 1000, S + 1000},
         {0, 0, 0, 0}, {S + 1200, S + 1200, S + 1200, S + 1200}},
    };
    for (const auto& c : cas) {
        rect e = c.etiquette, s = c.symbole;
        ASSERT_EQ(ligne_extremite_ajuster(c.pts.data(), int(c.pts.size()), 0, &e, &s), 1);
        EXPECT_EQ(e, c.attendu);
    }
    const point plan[2] = {{INT_MIN, 0}, {INT_MAX, 0}};
    rect e{0, 0, INT_MAX, INT_MAX}, s{INT_MIN, INT_MIN, INT_MAX, INT_MAX};
    ASSERT_EQ(ligne_extremite_ajuster(plan, 2, 1, &e, &s), 1);
    EXPECT_LE(e.x1, e.x2);
    EXPECT_LE(e.y1, e.y2);
}

/* A model file may store a label's category that does not fit the object it names: the branch files
** such a label by its object and lays it out there (the direction's label by the first end, the
** connector's in the middle, the far direction's by the second end), and makes no label for the
** slot it would have left empty. */
TEST(Connecteurs, ABranchLaysEachLabelOutByTheObjectItNames)
{
    qor_run r = lancer([] {
        scene_conn s(2, 20000);
        const ii c = connecteur_poser(s.b, s.m.schema, s.tables[0], s.tables[1]);
        const ii branche = membres(s.b, c, "connecteur", "les_rg_connecteur").at(0);
        ii par_categorie[3]{};
        for (const ii& l : membres(s.b, branche, "rg_connecteur", "les_rg_libelle")) {
            const uint32_t cat = entier(s.b, l, "rg_libelle", "categorie");
            if (cat < 3) par_categorie[cat] = l;
        }
        for (const ii& l : par_categorie) ASSERT_FALSE(ii_est_nul(&l));
        /* By category: direction, far direction, connector. */
        const int slots[3] = {BC_LIB_1, BC_LIB_2, BC_LIB_CONN};
        /* The connector's label and a direction's swap their categories (the two directions'
        ** categories both fit a direction, and are kept). */
        const uint32_t echanges[][2] = {{LIBELLE_DIRECTION, LIBELLE_CONNECTEUR}, {LIBELLE_DIRECTION_EXTREMITE, LIBELLE_CONNECTEUR}};
        for (const auto& e : echanges) {
            SCOPED_TRACE(e[0]);
            bd_log_garde t(s.b, "categories");
            for (uint32_t cat = 0; cat < 3; ++cat)
                entier_poser(s.b, par_categorie[cat], "rg_libelle", "categorie", cat == e[0] ? e[1] : cat == e[1] ? e[0] : cat);
            branche_connecteur_dessiner(&branche, s.f, 0x1F | 0x40);
            t.fin();
            branche_contexte ctx{};
            branche_contexte_lire(s.b, &branche, &ctx);
            for (uint32_t cat = 0; cat < 3; ++cat) EXPECT_TRUE(dg::meme(ctx.id[slots[cat]], par_categorie[cat])) << cat;
            auto milieu_x = [&](const ii& l) {
                const rect x = surf(s.b, suivre(s.b, l, "rg_libelle", "le_rep_graphique"));
                return (int64_t(x.x1) + x.x2) / 2;
            };
            EXPECT_LT(milieu_x(par_categorie[LIBELLE_DIRECTION]), milieu_x(par_categorie[LIBELLE_CONNECTEUR]));
            EXPECT_LT(milieu_x(par_categorie[LIBELLE_CONNECTEUR]), milieu_x(par_categorie[LIBELLE_DIRECTION_EXTREMITE]));
            EXPECT_EQ(membres(s.b, branche, "rg_connecteur", "les_rg_libelle").size(), 3u) << "no label made for a slot left empty";
        }
    });
    EXPECT_EQ(r.statut, 0);
}

TEST(Connecteurs, AConnectorFromATableToItselfLoopsOutOfItsRightSide)
{
    qor_run r = lancer([] {
        scene_conn s(1);
        ii c = connecteur_poser(s.b, s.m.schema, s.tables[0], s.tables[0]);
        const std::vector<ii> lignes = membres(s.b, c, "connecteur", "les_rg_connecteur");
        ASSERT_EQ(lignes.size(), 1u);
        const rect r0 = surf(s.b, s.boites[0]);
        const point m = s.centre(0);
        const std::vector<point> pts = points_branche(s.b, lignes[0]);
        EXPECT_EQ(pts, (std::vector<point>{m, {r0.x2 + 1000, r0.y2}, {r0.x2 + 1000, r0.y1}, m}));
        /* Moving the box moves the line's ends with it. */
        {
            bd_log_garde g(s.b, "move");
            dg::ecrire_rect(s.b, &s.boites[0], ag("surf"), rect{r0.x1 + 500, r0.y1, r0.x2 + 500, r0.y2});
            g.fin();
        }
        const std::vector<point> apres = points_branche(s.b, lignes[0]);
        ASSERT_EQ(apres.size(), 4u);
        EXPECT_EQ(apres.front(), (point{m.x + 500, m.y}));
        EXPECT_EQ(apres.back(), (point{m.x + 500, m.y}));
    });
    EXPECT_TRUE(r.corps_execute);
}

/* Whatever writes a branch line's points, its bends stay inside the drawing and its ends stay on
** their symbols: written points from a table of cases, and a loop made on a box at the right edge.
** The drawing's right and top sides are outside it, as for every rectangle. */
TEST(Connecteurs, ABranchsBendsStayInsideTheDrawing)
{
    qor_run r = lancer([] {
        scene_conn s(2);
        const rect d = s.f->dessin;
        ASSERT_LT(d.x1, d.x2);
        ASSERT_LT(d.y1, d.y2);
        const ii c = connecteur_poser(s.b, s.m.schema, s.tables[0], s.tables[1]);
        const ii l = membres(s.b, c, "connecteur", "les_rg_connecteur")[0];
        const point a = s.centre(0), z = s.centre(1);
        const int32_t mx = (a.x + z.x) / 2;
        const struct {
            std::vector<point> bends, attendus;
        } cas[] = {
            {{{mx, d.y2 + 3000}}, {{mx, d.y2 - 1}}},                              /* above the sheet */
            {{{d.x1 - 2000, a.y}, {d.x1 - 2000, z.y - 500}}, {{d.x1, a.y}, {d.x1, z.y - 500}}},  /* left of it */
            {{{d.x2 + 500, d.y1 - 500}}, {{d.x2 - 1, d.y1}}},                     /* past a corner */
            {{{mx, a.y - 1500}}, {{mx, a.y - 1500}}},                             /* inside: kept */
        };
        for (const auto& k : cas) {
            std::vector<point> pts{a};
            pts.insert(pts.end(), k.bends.begin(), k.bends.end());
            pts.push_back(z);
            {
                bd_log_garde t(s.b, "bends");
                cn::points_poser(s.b, &l, cn::a("rg_connecteur", "les_points"), pts);
                t.fin();
            }
            std::vector<point> attendu{a};
            attendu.insert(attendu.end(), k.attendus.begin(), k.attendus.end());
            attendu.push_back(z);
            EXPECT_EQ(points_branche(s.b, l), attendu) << "bend " << k.bends[0].x << ", " << k.bends[0].y;
        }

        /* A loop out of a box at the sheet's right edge: made with the line, bounded at once. */
        const rect r1 = surf(s.b, s.boites[1]);
        const int32_t w = r1.x2 - r1.x1;
        {
            bd_log_garde t(s.b, "move");
            dg::ecrire_rect(s.b, &s.boites[1], ag("surf"), rect{d.x2 - 500 - w, r1.y1, d.x2 - 500, r1.y2});
            t.fin();
        }
        const rect rb = surf(s.b, s.boites[1]);
        ASSERT_GT(int64_t(rb.x2) + 1000, d.x2) << "the loop would leave the sheet";
        const ii boucle = connecteur_poser(s.b, s.m.schema, s.tables[1], s.tables[1]);
        const ii lb = membres(s.b, boucle, "connecteur", "les_rg_connecteur")[0];
        const point m = s.centre(1);
        EXPECT_EQ(points_branche(s.b, lb), (std::vector<point>{m, {d.x2 - 1, rb.y2}, {d.x2 - 1, rb.y1}, m}));
    });
    EXPECT_TRUE(r.corps_execute);
}

/* The box end of a choice line keeps its place in the box: moved, grown or shrunk, the box takes
** the end along (offsets scaled by whole ratios, kept inside), and so does another box of the table
** the line is moved onto; an undo gives the end back. */
TEST(Connecteurs, AChoiceLinesBoxEndKeepsItsPlaceInTheBox)
{
    qor_run r = lancer([] {
        scene_conn s(1);
        const ii choix = s.choix(0);
        const ii sym = membres(s.b, choix, "choix", "les_rg_choix")[0];
        const ii l = suivre(s.b, sym, "rg_choix", "le_rg_lign_choix");
        const meta_attr* a_pts = cn::a("rg_lign_choix", "les_points");
        /* The box as measured, in the middle of the sheet: three times its width still fits. */
        const rect mesure = surf(s.b, s.boites[0]);
        /* Even sizes: a box grown by half its size on each side is then exactly twice as large. */
        const int32_t w = (mesure.x2 - mesure.x1) / 2 * 2, h = (mesure.y2 - mesure.y1) / 2 * 2;
        ASSERT_GE(w, 2000);
        ASSERT_GE(h, 1000);
        const rect r0{8000, -10000 - h, 8000 + w, -10000};
        ASSERT_LT(int64_t(r0.x2) + w, s.f->dessin.x2);
        auto centre = [](const rect& x) { return point{(x.x1 + x.x2) / 2, (x.y1 + x.y2) / 2}; };
        auto poser = [&](const rect& boite) {
            bd_log_garde t(s.b, "box");
            dg::ecrire_rect(s.b, &s.boites[0], ag("surf"), boite);
            t.fin();
        };
        auto bout = [&] { return cn::points(s.b, &l, a_pts).back(); };
        const struct {
            const char* quoi;
            rect boite;
            point decalage;   /* the end's expected offset from the new centre */
        } cas[] = {
            {"moved", {r0.x1 + 1500, r0.y1 - 700, r0.x2 + 1500, r0.y2 - 700}, {400, 300}},
            {"twice as large", {r0.x1 - w / 2, r0.y1 - h / 2, r0.x2 + w / 2, r0.y2 + h / 2}, {800, 600}},
            {"three times as wide", {r0.x1 - w, r0.y1, r0.x2 + w, r0.y2}, {1200, 300}},
            {"smaller", {r0.x1 + w / 4, r0.y1 + h / 4, r0.x2 - w / 4, r0.y2 - h / 4}, {0, 0}},
        };
        for (const auto& k : cas) {
            poser(r0);
            {
                /* The end off the box's centre, right and up. */
                bd_log_garde t(s.b, "end");
                std::vector<point> pts = cn::points(s.b, &l, a_pts);
                pts.back() = point{centre(r0).x + 400, centre(r0).y + 300};
                cn::points_poser(s.b, &l, a_pts, pts);
                t.fin();
            }
            poser(k.boite);
            ASSERT_EQ(surf(s.b, s.boites[0]), k.boite) << k.quoi;
            const point c = centre(k.boite);
            EXPECT_EQ(bout(), (point{c.x + k.decalage.x, c.y + k.decalage.y})) << k.quoi;
        }
        /* An end standing out of its box is brought inside the box that moved. */
        poser(r0);
        {
            bd_log_garde t(s.b, "end");
            std::vector<point> pts = cn::points(s.b, &l, a_pts);
            pts.back() = point{r0.x2 + 500, r0.y2 - 100};
            cn::points_poser(s.b, &l, a_pts, pts);
            t.fin();
        }
        poser(rect{r0.x1 + 1000, r0.y1, r0.x2 + 1000, r0.y2});
        EXPECT_EQ(bout(), (point{r0.x2 + 1000 - 1, r0.y2 - 100})) << "inside: short of the right side";
        bd_log_undo(s.b);
        EXPECT_EQ(bout(), (point{r0.x2 + 500, r0.y2 - 100})) << "undone with the move";

        /* Onto another box of the table: the same place in that box. */
        poser(r0);
        {
            bd_log_garde t(s.b, "end");
            std::vector<point> pts = cn::points(s.b, &l, a_pts);
            pts.back() = point{centre(r0).x - 500, centre(r0).y - 200};
            cn::points_poser(s.b, &l, a_pts, pts);
            t.fin();
        }
        const ii autre = boite_ajouter(s.f, s.tables[0], rect{r0.x1, r0.y1 - 6000, r0.x2, r0.y2 - 6000});
        {
            bd_log_garde t(s.b, "other box");
            lier(s.b, l, "rg_lign_choix", "le_rg_table", suivre(s.b, autre, "rep_graphique", "le_role"));
            t.fin();
        }
        const point ca = centre(surf(s.b, autre));
        EXPECT_EQ(bout(), (point{ca.x - 500, ca.y - 200}));
    });
    EXPECT_TRUE(r.corps_execute);
}

TEST(Connecteurs, TheChoiceToolsDrawASymbolToItsTableOrChangeItsKind)
{
    qor_run r = lancer([] {
        scene_conn s(2);
        ASSERT_NE(s.f->fenetre, 0u);
        const rect boite = surf(s.b, s.boites[0]);
        const point pt{s.centre(0).x + 2000, boite.y1 - 3000}, vide{pt.x - 4000, pt.y};
        /* A bend on empty space, then the box: the choice, its symbol at the click and its line along the clicks. */
        gui_repondre_souris({vide});
        gui_repondre_souris({s.centre(0)});
        EXPECT_EQ(choix_outil(s.f, 0, pt, 0), 1);
        const std::vector<ii> choix = membres(s.b, s.tables[0], "table", "les_choix");
        ASSERT_EQ(choix.size(), 1u);
        const ii c = choix[0];
        EXPECT_EQ(entier(s.b, c, "choix", "est_spec"), 0u);
        EXPECT_EQ(texte(s.b, c, "choix", "nom"), "Choice-1");
        EXPECT_EQ(bd_pii_get_info(s.b, &c), 0u) << "the tool's mark is cleared";
        const std::vector<ii> symboles = membres(s.b, c, "choix", "les_rg_choix");
        ASSERT_EQ(symboles.size(), 1u) << "the tool's symbol only";
        const ii sym = symboles[0], gs = suivre(s.b, sym, "rg_choix", "le_rep_graphique");
        EXPECT_EQ(surf(s.b, gs), choix_symbole_rect(pt, 0));
        EXPECT_TRUE(selectionne(s.b, gs));
        EXPECT_TRUE(existe(s.b, suivre(s.b, sym, "rg_choix", "le_rg_libelle")));
        const ii ligne = suivre(s.b, sym, "rg_choix", "le_rg_lign_choix");
        EXPECT_TRUE(dg::meme(suivre(s.b, ligne, "rg_lign_choix", "le_rg_table"), s.role(0)));
        EXPECT_TRUE(existe(s.b, suivre(s.b, ligne, "rg_lign_choix", "le_rg_conn")));
        auto points_ligne = [&] {
            int32_t nb = 0;
            std::vector<point> v;
            if (hmem h = points_lire(s.b, &ligne, attr("rg_lign_choix", "les_points"), &nb)) {
                const auto* p = static_cast<const point*>(mm_ptr(qor_ctx(), h));
                v.assign(p, p + nb);
                mm_decr_refc(qor_ctx(), h);
            }
            return v;
        };
        EXPECT_EQ(points_ligne(), (std::vector<point>{pt, vide, s.centre(0)}));

        /* The Specialization tool clicked on the symbol turns its choice into a specialization, renamed and reshaped. */
        EXPECT_EQ(choix_outil(s.f, 1, point{pt.x + 150, pt.y - 300}, 1), 1) << "inside the diamond, off its line";
        EXPECT_EQ(entier(s.b, c, "choix", "est_spec"), 1u);
        EXPECT_EQ(texte(s.b, c, "choix", "nom"), "Spec-1");
        const rect avant = choix_symbole_rect(pt, 0);
        EXPECT_EQ(surf(s.b, gs), (rect{avant.x1, avant.y1 + 500, avant.x2, avant.y2}));
        EXPECT_EQ(membres(s.b, s.tables[0], "table", "les_choix").size(), 1u);

        /* The choice line: a right-angled style gets its corner; moved onto another box of the table, it ends there. */
        {
            bd_log_garde g(s.b, "90");
            entier_poser(s.b, ligne, "rg_lign_choix", "categorie", 1);
            g.fin();
        }
        EXPECT_GT(points_ligne().size(), 3u);
        const ii double_boite = boite_ajouter(s.f, s.tables[0], rect{boite.x1, boite.y1 - 9000, boite.x2, boite.y2 - 9000});
        const ii role_double = suivre(s.b, double_boite, "rep_graphique", "le_role");
        {
            bd_log_garde g(s.b, "box");
            lier(s.b, ligne, "rg_lign_choix", "le_rg_table", role_double);
            g.fin();
        }
        const rect rd = surf(s.b, double_boite);
        EXPECT_EQ(points_ligne().back(), (point{(rd.x1 + rd.x2) / 2, (rd.y1 + rd.y2) / 2}));

        /* Onto a view's box: refused with a beep, nothing made. */
        {
            bd_log_garde g(s.b, "view");
            entier_poser(s.b, s.tables[1], "table", "est_vue", 1);
            g.fin();
        }
        const int bips = gui_nb_bips();
        gui_repondre_souris({s.centre(1)});
        EXPECT_EQ(choix_outil(s.f, 0, point{s.centre(1).x, boite.y1 - 3000}, 0), 0);
        EXPECT_GT(gui_nb_bips(), bips);
        EXPECT_TRUE(membres(s.b, s.tables[1], "table", "les_choix").empty());

        /* A model that does not say whether choices generate columns leaves it to the user's preference. */
        {
            bd_log_garde g(s.b, "unset");
            dg::ecrire_nul(s.b, &s.m.schema, attr("repres_velq", "s_gen_colonne"));
            g.fin();
        }
        for (int32_t pref : {0, 1}) {
            prefs_ecrire(PREF_BOOL, 10072, &pref, 1);
            ii autre{};
            bd_log_garde g(s.b, "choice");
            bdut_add(s.b, &autre, mf::comp("choix"));
            lier(s.b, autre, "choix", "le_table", s.tables[0]);
            lier(s.b, autre, "choix", "le_repres_velq", s.m.schema);
            g.fin();
            EXPECT_EQ(entier(s.b, autre, "choix", "gen_colonne"), uint32_t(pref));
        }
    });
    EXPECT_TRUE(r.corps_execute);
}

TEST(Connecteurs, ThePalettesChoiceAndSpecializationButtonsRunTheChoiceTool)
{
    qor_run r = lancer([] {
        scene_conn s(1);
        ASSERT_NE(s.f->fenetre, 0u);
        const rect boite = surf(s.b, s.boites[0]);
        const point pt{s.centre(0).x, boite.y1 - 3000};
        gui_repondre_souris({s.centre(0)});
        EXPECT_EQ(schema_outil_executer(s.f, pt, 0, outil_bouton{0, 2004}), 1);
        const std::vector<ii> choix = membres(s.b, s.tables[0], "table", "les_choix");
        ASSERT_EQ(choix.size(), 1u) << "Choice makes a choice of the table";
        EXPECT_EQ(entier(s.b, choix[0], "choix", "est_spec"), 0u);
        EXPECT_EQ(schema_outil_executer(s.f, point{pt.x + 150, pt.y - 300}, 1, outil_bouton{0, 2015}), 1);
        EXPECT_EQ(entier(s.b, choix[0], "choix", "est_spec"), 1u) << "Specialization on the symbol turns it";
    });
    EXPECT_TRUE(r.corps_execute);
}

/* Fit takes a choice symbol's label along (fitting symbols alone leaves it); Show Labels brings back the
** label and the line's text box the window shows; an end of the choice line is dragged inside what it is on. */
TEST(Connecteurs, AChoiceSymbolsFitShowLabelsAndLineEnds)
{
    qor_run r = lancer([] {
        scene_conn s(1);
        const ii choix = s.choix(0);
        const ii sym = membres(s.b, choix, "choix", "les_rg_choix").at(0);
        const ii gl = suivre(s.b, suivre(s.b, sym, "rg_choix", "le_rg_libelle"), "rg_libelle", "le_rep_graphique");
        const ii ligne = suivre(s.b, sym, "rg_choix", "le_rg_lign_choix");
        const ii gt = suivre(s.b, suivre(s.b, ligne, "rg_lign_choix", "le_rg_conn"), "rg_conn", "le_rep_graphique");
        auto envoyer = [&](int (*proc)(const ii*, intptr_t*), const ii& occ, intptr_t code) {
            bd_log_garde t(s.b, "action");
            intptr_t m[4] = {code, 0, 0, 0};
            proc(&occ, m);
            t.fin();
        };
        for (intptr_t code : {intptr_t(101), intptr_t(MSG_AJUSTER)}) {
            {
                bd_log_garde t(s.b, "label");
                dg::ecrire_rect(s.b, &gl, ag("surf"), rect{0, 0, 10, 10});
                t.fin();
            }
            const rect petit = surf(s.b, gl);
            ASSERT_EQ(petit.x2 - petit.x1, 10);
            envoyer(&zoq_obj_rg_choix, sym, code);
            const rect l = surf(s.b, gl);
            if (code == 101) {
                EXPECT_EQ(l, petit) << "fitting symbols leaves the label";
                continue;
            }
            EXPECT_GT(l.x2 - l.x1, 10) << "measured";
            EXPECT_TRUE(l.x1 <= 5 && l.x2 >= 5) << "where it was";
        }

        /* Show Labels, with the choice texts shown and hidden in the window. */
        const uint32_t texte_montre = s.f->vue.valeurs[12];
        for (uint32_t montre : {1u, 0u}) {
            s.f->vue.valeurs[12] = montre;
            {
                bd_log_garde t(s.b, "hide");
                for (const ii& g : {gl, gt}) {
                    entier_poser(s.b, g, "rep_graphique", "est_cache", 1);
                    entier_poser(s.b, g, "rep_graphique", "est_select", 0);
                }
                t.fin();
            }
            envoyer(&zoq_obj_rg_choix, sym, 102);
            envoyer(&zoq_obj_rg_lign_choix, ligne, 102);
            EXPECT_FALSE(dg::lire_bool(s.b, &gl, ag("est_cache"), true));
            EXPECT_TRUE(selectionne(s.b, gl));
            EXPECT_EQ(dg::lire_bool(s.b, &gt, ag("est_cache"), false), !montre) << montre;
            EXPECT_EQ(selectionne(s.b, gt), montre != 0) << montre;
        }
        s.f->vue.valeurs[12] = texte_montre;

        /* Each end is a handle, dragged far out: it stops 100 short of the edge of the box or the symbol. */
        const meta_attr* a_pts = cn::a("rg_lign_choix", "les_points");
        for (int fin : {1, 0}) {
            const std::vector<point> pts = cn::points(s.b, &ligne, a_pts);
            ASSERT_EQ(pts.size(), 2u);
            const point p = fin ? pts.back() : pts.front();
            msg_test_poignee m{};
            m.message = MSG_TEST_POIGNEE;
            m.fenetre = s.f->fenetre;
            m.port = fen_get_port(s.f->fenetre);
            m.dessin = s.f->dessin;
            m.demi_l = m.demi_h = 80;
            m.x = p.x, m.y = p.y;
            m.fen = s.f;
            ASSERT_EQ(zoq_obj_rg_lign_choix(&ligne, reinterpret_cast<intptr_t*>(&m)), 1) << fin;
            EXPECT_EQ(m.poignee, fin ? 1 : 0);
            const rect sur = surf(s.b, fin ? s.boites[0] : suivre(s.b, sym, "rg_choix", "le_rep_graphique"));
            const point loin{sur.x2 + 5000, p.y};
            gui_repondre_souris({point{p.x + 10, p.y}, loin});
            m.message = MSG_POIGNEE;
            zoq_obj_rg_lign_choix(&ligne, reinterpret_cast<intptr_t*>(&m));
            const std::vector<point> apres = cn::points(s.b, &ligne, a_pts);
            ASSERT_EQ(apres.size(), 2u);
            rect dedans = sur;
            rect_inset(&dedans, 100, 100);
            point attendu = loin;
            pt_fit(&attendu, &dedans);
            EXPECT_EQ(fin ? apres.back() : apres.front(), attendu) << fin;
            EXPECT_EQ(attendu.x, sur.x2 - 100 - 1);
        }
    });
    EXPECT_TRUE(r.corps_execute);
}

TEST(Connecteurs, AConnectorKeepsItsLineWhenTheChoiceSymbolAtItsEndGoes)
{
    qor_run r = lancer([] {
        scene_conn s(2);
        const ii choix = s.choix(0, true);
        const ii sym = membres(s.b, choix, "choix", "les_rg_choix")[0];
        const rect rs = surf(s.b, suivre(s.b, sym, "rg_choix", "le_rep_graphique"));
        gui_repondre_souris({s.centre(1)});
        ASSERT_EQ(connecteur_outil_tracer(s.f, 0, point{(rs.x1 + rs.x2) / 2, (rs.y1 + rs.y2) / 2}, 0), 1);
        const ii c = connecteurs(s.b, s.m)[0];
        ASSERT_TRUE(dg::meme(suivre(s.b, membres(s.b, c, "connecteur", "les_rg_connecteur")[0], "rg_connecteur", "le_choix_b1"), sym));
        {
            bd_log_garde g(s.b, "delete the symbol");
            bdut_detruire(s.b, &sym);
            g.fin();
        }
        ASSERT_TRUE(existe(s.b, c));
        const std::vector<ii> lignes = membres(s.b, c, "connecteur", "les_rg_connecteur");
        ASSERT_EQ(lignes.size(), 1u);
        EXPECT_TRUE(dg::meme(suivre(s.b, lignes[0], "rg_connecteur", "le_choix_b1"), s.role(0))) << "back on the table's box";
        EXPECT_TRUE(dg::meme(suivre(s.b, lignes[0], "rg_connecteur", "le_choix_b2"), s.role(1)));
        const std::vector<point> pts = points_branche(s.b, lignes[0]);
        ASSERT_GE(pts.size(), 2u);
        EXPECT_EQ(pts.front(), s.centre(0));
        EXPECT_EQ(pts.back(), s.centre(1));
        EXPECT_TRUE(existe(s.b, suivre(s.b, lignes[0], "rg_connecteur", "le_rep_graphique")));
        EXPECT_EQ(membres(s.b, lignes[0], "rg_connecteur", "les_rg_conn").size(), 2u);
    });
    EXPECT_TRUE(r.corps_execute);
}

TEST(Connecteurs, ABranchEndMovesOnlyOntoAnotherBoxOfItsTable)
{
    qor_run r = lancer([] {
        scene_conn s(2);
        ASSERT_NE(s.f->fenetre, 0u);
        const rect r1 = surf(s.b, s.boites[1]);
        const ii double_boite = boite_ajouter(s.f, s.tables[1], rect{r1.x1, r1.y1 - 8000, r1.x2, r1.y2 - 8000});
        const ii role_double = suivre(s.b, double_boite, "rep_graphique", "le_role");
        const rect rd = surf(s.b, double_boite);
        const point cd{(rd.x1 + rd.x2) / 2, (rd.y1 + rd.y2) / 2};
        gui_repondre_souris({s.centre(1)});
        ASSERT_EQ(connecteur_outil_tracer(s.f, 0, s.centre(0), 0), 1);
        const ii l = membres(s.b, connecteurs(s.b, s.m)[0], "connecteur", "les_rg_connecteur")[0];
        /* The tool left the line selected: its last point is a handle. */
        gui_repondre_souris({point{cd.x, cd.y + 100}, cd});
        selection_outil(s.f, s.centre(1), 0);
        EXPECT_TRUE(dg::meme(suivre(s.b, l, "rg_connecteur", "le_choix_b2"), role_double));
        EXPECT_EQ(points_branche(s.b, l).back(), cd);
        /* Onto the other table's box, or onto nothing: a beep, nothing changes. */
        for (const point& vers : {s.centre(0), point{cd.x + 9000, cd.y}}) {
            const int bips = gui_nb_bips();
            gui_repondre_souris({vers});
            selection_outil(s.f, cd, 0);
            EXPECT_GT(gui_nb_bips(), bips);
            EXPECT_TRUE(dg::meme(suivre(s.b, l, "rg_connecteur", "le_choix_b2"), role_double));
            EXPECT_EQ(points_branche(s.b, l).back(), cd);
        }
    });
    EXPECT_TRUE(r.corps_execute);
}

TEST(Connecteurs, ShowingAConnectorAndTheShownCheckBoxDefault)
{
    qor_run r = lancer([] {
        scene_conn s(2);
        const ii c = connecteur_poser(s.b, s.m.schema, s.tables[0], s.tables[1]);
        const ii g = suivre(s.b, membres(s.b, c, "connecteur", "les_rg_connecteur")[0], "rg_connecteur", "le_rep_graphique");
        intptr_t montrer[2] = {14, 0};
        EXPECT_EQ(zoq_obj_connecteur(&c, montrer), 1);
        EXPECT_TRUE(selectionne(s.b, g));
        EXPECT_FALSE(selectionne(s.b, s.boites[0])) << "the only selected object";
        /* The "shown" check boxes of connectors (20831) and choices (20232) follow the diagram's automatic creation. */
        meta_attr_calc calc{};
        meta_element e{};
        e.pmattr_calc = &calc;
        for (uint32_t ajouter : {1u, 0u}) {
            {
                bd_log_garde t(s.b, "automatic");
                for (const ii& d : membres(s.b, s.m.schema, "repres_velq", "les_diagramme"))
                    entier_poser(s.b, d, "diagramme", "s_ajouter_rg", ajouter);
                t.fin();
            }
            const char* texte = nullptr;
            calc.numero = 20831;
            intptr_t m[4] = {90, reinterpret_cast<intptr_t>(&e), reinterpret_cast<intptr_t>(&texte), reinterpret_cast<intptr_t>(&c)};
            zoq_obj_connecteur(&c, m);
            ASSERT_NE(texte, nullptr);
            EXPECT_STREQ(texte, ajouter ? "1" : "0");
            texte = nullptr;
            calc.numero = 20232;
            intptr_t mc[4] = {90, reinterpret_cast<intptr_t>(&e), reinterpret_cast<intptr_t>(&texte), 0};
            zoq_obj_choix(nullptr, mc);
            ASSERT_NE(texte, nullptr);
            EXPECT_STREQ(texte, ajouter ? "1" : "0");
            /* Tables (29303) answer through the same pointer, the current schema's diagram deciding. */
            texte = nullptr;
            calc.numero = 29303;
            intptr_t mt[4] = {90, reinterpret_cast<intptr_t>(&e), reinterpret_cast<intptr_t>(&texte), 0};
            EXPECT_EQ(mt[2], reinterpret_cast<intptr_t>(&texte));
            zoq_obj_table(nullptr, mt);
            EXPECT_EQ(mt[2], reinterpret_cast<intptr_t>(&texte)) << "the answer is written through the pointer";
            ASSERT_NE(texte, nullptr);
            EXPECT_STREQ(texte, ajouter ? "1" : "0");
        }
        /* The NewEra database screen lists connectors by their parent tables' code names. */
        const ii c2 = connecteur_poser(s.b, s.m.schema, s.tables[1], s.tables[0]);
        {
            bd_log_garde t(s.b, "code names");
            texte_poser(s.b, s.tables[0], "table", "nom_code", "B");
            texte_poser(s.b, s.tables[1], "table", "nom_code", "A");
            t.fin();
        }
        meta_ecran ecran{};
        ecran.nom = "e97db_connecteur";
        meta_table table{};
        table.pmecran = &ecran;
        occ_liste_descripteur d{};
        intptr_t m[3] = {89, reinterpret_cast<intptr_t>(&table), reinterpret_cast<intptr_t>(&d)};
        EXPECT_EQ(zoq_obj_connecteur(nullptr, m), 0);
        EXPECT_EQ(d.base, s.b);
        ASSERT_NE(d.comparer, nullptr);
        /* c's parent is T1 ("B"): its child direction leaves T2; c2's parent is T2 ("A"). */
        EXPECT_GT(d.comparer(&c.objet, &c2.objet), 0);
        EXPECT_LT(d.comparer(&c2.objet, &c.objet), 0);
    });
    EXPECT_TRUE(r.corps_execute);
}

/* Showing a connector, a direction or a choice (code 14) shows its graphic
** object as a table shows its box: the only selected object, unhidden (the
** user is told), its window brought forward and the view moved onto it,
** also when asked from a window that does not draw it. */
TEST(Connecteurs, ShowingAConnectorDirectionOrChoiceSelectsUnhidesAndScrolls)
{
    qor_run r = lancer([] {
        scene_conn s(2);
        /* A second diagram that draws nothing new: the question comes from there. */
        const ii d2 = diagramme_ajouter(s.b, s.m, 1);
        {
            bd_log_garde t(s.b, "no automatic objects");
            entier_poser(s.b, d2, "diagramme", "s_ajouter_rg", 0);
            t.fin();
        }
        fen_repres_garde g2(fen_repres_get(&d2));
        ASSERT_NE(g2.get(), nullptr);
        const ii c = connecteur_poser(s.b, s.m.schema, s.tables[0], s.tables[1]);
        const ii ch = s.choix(0);
        const ii l = suivre(s.b, membres(s.b, c, "connecteur", "les_rg_connecteur").at(0), "rg_connecteur", "le_rep_graphique");
        const ii y = suivre(s.b, membres(s.b, ch, "choix", "les_rg_choix").at(0), "rg_choix", "le_rep_graphique");
        auto seul_choisi = [&](const ii& g) {
            EXPECT_TRUE(selectionne(s.b, g));
            for (const ii& x : {l, y, s.boites[0], s.boites[1]}) {
                if (!dg::meme(x, g)) { EXPECT_FALSE(selectionne(s.b, x)); }
            }
        };
        auto cacher = [&](const ii& g) {
            bd_log_garde t(s.b, "hide");
            entier_poser(s.b, g, "rep_graphique", "est_cache", 1);
            entier_poser(s.b, g, "rep_graphique", "est_select", 0);
            t.fin();
        };
        auto averti = [] {
            bool oui = false;
            for (const gui_trace& x : gui_journal()) oui = oui || x.texte == "The concept was hidden.";
            return oui;
        };
        /* Scrolled away, so that showing has to move the view. */
        const rect loin{20000, -26000, 21000, -25000};
        port_visible_placer(s.f, &loin, 0);

        intptr_t ailleurs[2] = {14, reinterpret_cast<intptr_t>(g2.get())};
        intptr_t nulle_part[2] = {14, 0};
        const std::pair<ii, ii> dirs = directions(s.b, c);
        struct cas {
            int (*montrer)(const ii*, intptr_t*);
            const ii* occ;
            intptr_t* message;
            const ii* attendu;
        };
        for (const cas& k : {cas{&zoq_obj_connecteur, &c, ailleurs, &l}, cas{&zoq_obj_choix, &ch, nulle_part, &y},
                             cas{&zoq_obj_direction, &dirs.second, ailleurs, &l}}) {
            cacher(*k.attendu);
            gui_repondre_alerte(REP_OK);
            gui_journal_effacer();
            EXPECT_EQ(k.montrer(k.occ, k.message), 1);
            seul_choisi(*k.attendu);
            EXPECT_FALSE(dg::lire_bool(s.b, k.attendu, ag("est_cache"), true));
            EXPECT_TRUE(averti());
            rect vue{};
            ASSERT_TRUE(dg::lire_rect(s.b, &s.d, dg::attr("diagramme", "port"), &vue));
            const rect rg = surf(s.b, *k.attendu);
            const point m{(rg.x1 + rg.x2) / 2, (rg.y1 + rg.y2) / 2};
            EXPECT_TRUE(rect_pt_in(&vue, &m)) << "the view moved onto it";
            port_visible_placer(s.f, &loin, 0);
        }
        gui_repondeurs_effacer();
    });
    EXPECT_TRUE(r.corps_execute);
    EXPECT_EQ(r.statut, 0);
}


/* Column relations and constraints added without an order take the last
** one's plus 10 (10 for the first), an order given stays; a relation's
** operator defaults to "=", a constraint is not local.  A relation on a key
** relationship and a constraint on a view do not survive their transaction. */
TEST(Connecteurs, ColumnRelationsAndConstraintsTakeTheNextOrder)
{
    qor_run r = lancer([] {
        scene_conn s(3);
        const ii cle = connecteur_poser(s.b, s.m.schema, s.tables[0], s.tables[2]);
        ii c = connecteur_poser(s.b, s.m.schema, s.tables[0], s.tables[1]);
        auto [d1, d2] = directions(s.b, c);
        {
            bd_log_garde t(s.b, "non-key");
            entier_poser(s.b, d2, "direction", "est_non_cle", 1);
            entier_poser(s.b, s.tables[2], "table", "est_vue", 1);
            t.fin();
        }
        int nb = 0;
        auto ajouter = [&](const char* nom_c, const char* lien, const ii& cible, int sequence) {
            ii x{};
            bdut_add(s.b, &x, mf::comp(nom_c));
            lier(s.b, x, nom_c, lien, cible);
            if (sequence >= 0) entier_poser(s.b, x, nom_c, "sequence", uint32_t(sequence));
            if (std::string(nom_c) == "contrainte") {
                lier(s.b, x, nom_c, "le_repres_velq", s.m.schema);
                texte_poser(s.b, x, nom_c, "nom", "K" + std::to_string(++nb));
            } else {
                lier(s.b, x, nom_c, "le_colonne1", membres(s.b, s.tables[0], "table", "les_colonne")[0]);
                lier(s.b, x, nom_c, "le_colonne2", membres(s.b, s.tables[1], "table", "les_colonne")[0]);
            }
            return x;
        };
        std::vector<ii> rel, ctr;
        ii perdue{}, sur_vue{};
        {
            bd_log_garde t(s.b, "add");
            for (int seq : {-1, -1, -1}) rel.push_back(ajouter("rel_coln", "le_connecteur", c, seq));
            for (int seq : {-1, 35, -1}) ctr.push_back(ajouter("contrainte", "le_table", s.tables[1], seq));
            perdue = ajouter("rel_coln", "le_connecteur", cle, -1);
            sur_vue = ajouter("contrainte", "le_table", s.tables[2], -1);
            t.fin();
        }
        auto ordres = [&](const std::vector<ii>& v, const char* nom_c) {
            std::vector<uint32_t> o;
            for (const ii& x : v) o.push_back(entier(s.b, x, nom_c, "sequence"));
            std::sort(o.begin(), o.end());
            return o;
        };
        EXPECT_EQ(ordres(rel, "rel_coln"), (std::vector<uint32_t>{10, 20, 30}));
        EXPECT_EQ(ordres(ctr, "contrainte"), (std::vector<uint32_t>{35, 45, 55})) << "an order given stays";
        for (const ii& x : rel) EXPECT_EQ(entier(s.b, x, "rel_coln", "op_relation"), 0u);
        for (const ii& x : ctr) EXPECT_EQ(entier(s.b, x, "contrainte", "local"), 0u);
        EXPECT_FALSE(existe(s.b, perdue)) << "a relation on a key relationship goes";
        EXPECT_FALSE(existe(s.b, sur_vue)) << "a constraint on a view goes";
    });
    EXPECT_TRUE(r.corps_execute);
}
