/*
** Object paths of a diagram window: the count, a reference by position,
** a key that hands the rest of the path to the represented object's
** concept, and every refusal leaving the output as it was.
*/
#include "fenetre_essai.h"

#include "modeller/commands/voisins_commandes.h"

#include "platform/base/str_dyn.h"
#include "platform/base/val_types.h"

#include <regex>
#include <string>

namespace {

// Asks a diagram window for object paths and reads the answers from one reused string, then runs
// the request that walks a diagram's symbols. For paths that start with a key, the table concept's
// dispatch procedure is swapped for one that records in g_vu what it was handed and appends a
// marker to the output. g_vu is shared, so it is cleared before each such question; its starting
// values, -1 and "<null>", differ from what a forwarded path with a rest would leave. The real
// procedure must be put back before the run ends.
struct vu_dispatch {
    int appels = 0;
    intptr_t niveau = -1;
    std::string reste = "<null>";
    bool avec_fenetre = false;
} g_vu;

// Takes the place of the table concept's procedure and answers CHEMIN_MESSAGE only; any other
// message gets 0. It reads the level from slot 1, the rest of the path from slot 2, the output
// string from slot 3 and the window from slot 5. A null rest is recorded as "<null>" to keep it
// apart from an empty one.
int dispatch_essai(const ii*, intptr_t* message)
{
    if (message[0] != CHEMIN_MESSAGE) return 0;
    ++g_vu.appels;
    g_vu.niveau = message[1];
    g_vu.reste = message[2] ? reinterpret_cast<const char*>(message[2]) : "<null>";
    g_vu.avec_fenetre = message[5] != 0;
    str_dyn_cat(qor_ctx(), str_dyn(message[3]), "<table>");
    return 1;
}

TEST(CheminObjet, PathsCountReferAndHandTheRestOnAndRefusalsChangeNothing)
{
    qor_run r = qor_lancer({}, [] {
        contexte_module* ctx = qor_ctx();
        modele_essai m = modele_remplir();
        {
            bd_log_garde t(m.base, "Place");
            // These four numbers come back in the reference to position 0, where the pattern below
            // expects {10,-220,110,-20}.
            rect surf{10, -220, 110, -20};   /* inside the drawing, which keeps its objects */
            bd_valeur v{};
            const meta_attr* a = shell::attr("rep_graphique", "surf");
            v.type = a->pmtype;
            std::memcpy(bd_val(&v), &surf, sizeof surf);
            bdut_modifier(m.base, &m.rep_t1, a, &v);
            t.fin();
        }
        fenetre_essai f(m);
        str_dyn sortie = str_dyn_init(ctx, nullptr);
        // Each question starts with "before" in the output, which tells three outcomes apart: a
        // direct answer replaces it, as in "{3}", a refusal leaves it alone, and a forwarded path
        // is appended after it, giving "before<table>".
        auto demander = [&](uint32_t niveau, const char* chemin) {
            str_dyn_shorten(ctx, sortie, 0);
            str_dyn_cat(ctx, sortie, "before");
            int r = fen_chemin_objet(f.get()->fenetre, niveau, chemin, sortie);
            return std::pair{r, std::string(str_dyn_get_texte(ctx, sortie))};
        };
        // Level 0 with an empty or null path asks for the count: two table boxes and a label make
        // three.
        EXPECT_EQ(demander(0, ""), (std::pair{1, std::string("{3}")}));
        EXPECT_EQ(demander(0, nullptr), (std::pair{1, std::string("{3}")}));
        struct refus {
            uint32_t niveau;
            std::string chemin;
        } refus_[] = {{1, ""}, {0, "[0]"}, {1, "[99]"}, {1, "[x]"}, {1, "[]"}, {1, "["}, {2, "[0]"},
                      {1, "1-2"}, {1, std::string(241, '1')}};
        for (const refus& x : refus_) {
            SCOPED_TRACE(x.chemin + " at level " + std::to_string(x.niveau));
            EXPECT_EQ(demander(x.niveau, x.chemin.c_str()), (std::pair{0, std::string("before")}));
        }

        /* The first representation: key, both rectangles, selection, symbol kind, what it stands for. */
        auto [ok, ref] = demander(1, "[0]");
        EXPECT_EQ(ok, 1);
        EXPECT_TRUE(std::regex_match(ref, std::regex(
            R"(\{"[0-9A-Fa-f]+-[0-9A-Fa-f]+",\{10,-220,110,-20\},\{-?\d+,-?\d+,-?\d+,-?\d+\},"[^"]*","c\.rg_table","c\.rg_table"\})")))
            << ref;
        EXPECT_NE(demander(1, "[2]").second.find(",\"NULL\","), std::string::npos) << "a null rectangle is written \"NULL\"";

        /* A key hands the rest of the path on to the represented object's concept. */
        char cle[64] = {};
        // The key is read from the object and put into text by ts_to_str, so the path does not
        // depend on the value this run happened to give it.
        bd_valeur v{};
        bdut_consulter(m.base, &m.rep_t1, shell::attr("rep_graphique", "cle"), &v);
        ts_to_str(ctx, cle, bd_val(&v));
        auto* rg_table = const_cast<meta_comp*>(shell::comp("rg_table"));
        meta_procedure avant = rg_table->pmdispatch->proc;
        rg_table->pmdispatch->proc = reinterpret_cast<meta_procedure>(&dispatch_essai);
        // The slash after the key is consumed: a key alone hands on null, "/col/[1]" hands on
        // "col/[1]", and a lone slash hands on an empty string.
        struct suite {
            std::string chemin;
            const char* reste;
        } suites[] = {{cle, "<null>"}, {std::string(cle) + "/col/[1]", "col/[1]"}, {std::string(cle) + "/", ""}};
        for (const suite& s : suites) {
            SCOPED_TRACE(s.chemin);
            g_vu = {};
            EXPECT_EQ(demander(1, s.chemin.c_str()), (std::pair{1, std::string("before<table>")}));
            EXPECT_EQ(g_vu.appels, 1);
            EXPECT_EQ(g_vu.niveau, 1);
            EXPECT_EQ(g_vu.reste, s.reste);
            EXPECT_TRUE(g_vu.avec_fenetre);
        }
        g_vu = {};
        EXPECT_EQ(demander(1, "FFFF-FFFF").first, 0) << "a key no representation has";
        EXPECT_EQ(g_vu.appels, 0);
        // Restored before the window and the model go away, so that later messages to tables reach
        // the real procedure.
        rg_table->pmdispatch->proc = avant;
        str_dyn_free(ctx, sortie);
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

/* The walk that opens a member's screen or hides a viewpoint's symbols
** follows the diagram's drawing order, not the order the symbols were added. */
TEST(CheminObjet, KindFiveWalksTheDiagramInDrawingOrder)
{
    qor_run r = qor_lancer({}, [] {
        modele_essai m = modele_remplir();
        {
            // The request returns symbols by rising numero. The value only has to exceed those of
            // the other two, which moves the first table from its place to the end.
            bd_log_garde t(m.base, "Bring to Front");
            shell::ecrire_entier(m.base, &m.rep_t1, shell::attr("rep_graphique", "numero"), 1000000);
            t.fin();
        }
        data_base_switch(m.base);
        bd_programme* requete = repres_requete_get(5);
        std::vector<db_objet> vus, roles;
        {
            ii repres{}, role{};
            // The inner block ends the run before the request it executes is released. Each step
            // refills repres and role, so their object ids are copied out at once.
            bd_run_garde run(bd_exec(m.base, requete, &m.diagramme, &repres, &role));
            while (bd_suivant(run.get())) vus.push_back(repres.objet), roles.push_back(role.objet);
        }
        repres_requete_liberer(requete);
        EXPECT_EQ(vus, (std::vector<db_objet>{m.rep_t2.objet, m.rep_libelle.objet, m.rep_t1.objet}));
        ii role_t1{};
        bdut_join(m.base, &m.rep_t1, shell::attr("rep_graphique", "le_role"), &role_t1);
        // Stops here on a wrong count, since back() on an empty vector is undefined.
        ASSERT_EQ(roles.size(), 3u);
        EXPECT_EQ(roles.back(), role_t1.objet) << "each row carries the symbol the graphic object draws";
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

}  // namespace
