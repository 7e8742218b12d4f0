/*
** Merge and Unmerge Foreign Keys with scripted drags: two foreign keys to
** one parent merge at once; two columns of one foreign key merge in the
** parent table after a question, or are refused; the whole key merges with
** click flag 2; a cycle of origin links ends every walk; a split gives the
** second key a column of its own, derived from the parent's.
*/
#include "outils_test.h"

#include "modeller/integration/integration.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/gui/gui_script.h"
#include "repository/store/meta_module.h"

using namespace essai;

namespace {

// The tests place a box for the child table only, so box index 0 is the child's.
struct scene_fk : scene_boites {
    std::vector<ii> bo;     /* the boxes, in the order their tables were made */

    // Links a member of a foreign key to the member of the parent's key it comes from. Both
    // columns must already be in their keys, since the members are looked up here and would
    // otherwise be null.
    void origine(const ii& cle, const ii& colonne, const ii& cle_origine, const ii& colonne_origine)
    {
        lier(b, membre_de(b, cle, colonne), "comb_coln", "le_comb_coln_cv", membre_de(b, cle_origine, colonne_origine));
    }
    // A category of 1 marks a column as foreign. The scenes set it by hand, as their columns are
    // made as plain ones first.
    void etrangeres(std::initializer_list<ii> colonnes)
    {
        for (const ii& c : colonnes) entier_poser(b, c, "colonne", "categorie", 1);
    }
    rect rangee(size_t boite, const ii& c) { return rangee_de(f, bo[boite], c); }
    /* Drags column row `de` onto row `vers` of the same box with the merge tool. */
    int glisser(size_t boite, const ii& de, const ii& vers, int32_t clic = 0)
    {
        const point a = centre(rangee(boite, de)), z = centre(rangee(boite, vers));
        // The path is queued before the tool starts, because the tool takes its mouse moves from
        // it. The start point is the click itself. Rows centred at -3000 and -4000 give one stop
        // at -3500, then the drop.
        gui_repondre_souris({point{a.x, (a.y + z.y) / 2}, z});
        return fk_reunir_outil(f, a, clic);
    }
};

// True when the column is a member of the key. The cast gives the returned temporary an address
// for the null test.
bool dans(bd_base* b, const ii& cle, const ii& colonne) { return !ii_est_nul(&static_cast<const ii&>(membre_de(b, cle, colonne))); }

}  // namespace

TEST(OutilsFk, TwoForeignKeysToOneParentMergeWithoutAQuestion)
{
    qor_run r = lancer([] {
        scene_fk s;
        std::vector<ii> p, c;
        ii pk{}, k1{}, k2{};
        {
            bd_log_garde tr(s.b, "model");
            const ii tp = s.table("P", {"ID"}, &p), tc = s.table("C", {"ID1", "ID2"}, &c);
            const ii d1 = s.relier(tc, tp, 1), d2 = s.relier(tc, tp, 2);
            pk = s.cle(tp, CLE_IDENTIFIANTE, 0, {p[0]});
            k1 = s.cle(tc, CLE_ETRANGERE, 1, {c[0]}, &d1);
            k2 = s.cle(tc, CLE_ETRANGERE, 2, {c[1]}, &d2);
            // ID1 and ID2 both come from P.ID, each through its own key. With one common origin
            // there is nothing to settle in the parent, hence no question.
            s.origine(k1, c[0], pk, p[0]);
            s.origine(k2, c[1], pk, p[0]);
            s.etrangeres({c[0], c[1]});
            tr.fin();
            s.bo.push_back(s.boite(tc, rect{2000, -8000, 6000, -2000}));
        }
        // Emptied here so that the alerts read after the drag can only come from the merge.
        gui_journal_effacer();
        /* A cleanup run left the propagation gate shut: the merge opens it again. */
        propagation_auto_active = 0;
        EXPECT_EQ(s.glisser(0, c[0], c[1]), 1);
        EXPECT_EQ(propagation_auto_active, 1);
        EXPECT_TRUE(alertes().empty());
        // The dragged ID1 is gone and ID2, the column it was dropped on, takes its place in k1
        // while staying in k2.
        EXPECT_FALSE(existe(s.b, c[0]));
        EXPECT_TRUE(dans(s.b, k1, c[1]));
        EXPECT_TRUE(dans(s.b, k2, c[1]));
        EXPECT_EQ(entier(s.b, c[1], "colonne", "categorie"), 1u);
        EXPECT_EQ(entier(s.b, c[1], "colonne", "est_deriv_cpy"), 0u);
        // The merge mark must be back at zero once the tool returns. It is checked again after the
        // split.
        EXPECT_EQ(fk_fusion_en_cours, 0u);

        /* The merged column now stands for two keys: Unmerge splits it, the second key
        ** getting a column derived from the parent's. */
        ii kp{};
        std::vector<fk_dependant> dependants;
        // Starts at -1, so that the 1 expected below must have been written by the call.
        int32_t garder = -1;
        EXPECT_EQ(colonne_fk_analyser(&c[1], &kp, &dependants, &garder), 1);
        EXPECT_EQ(garder, 1);
        const point pt = centre(s.rangee(0, c[1]));
        // An error raised by the split is turned into a code, so that it shows as a failed
        // expectation and the checks below still run.
        int32_t code = 0;
        try {
            fk_separer_outil(s.f, pt);
        } catch (const erreur_qor& e) {
            code = e.code;
        }
        EXPECT_EQ(code, 0);
        /* One key keeps the column, the other gets one named after the parent's. */
        const bool k1_garde = dans(s.b, k1, c[1]);
        EXPECT_NE(k1_garde, dans(s.b, k2, c[1]));
        EXPECT_EQ(colonnes_de(s.b, k1_garde ? k2 : k1), std::vector<std::string>{"ID"});
        EXPECT_EQ(fk_fusion_en_cours, 0u);
    });
    EXPECT_TRUE(r.corps_execute);
}

namespace {

/* Stands in for the column derivation: a column of the direction's table named after its origin. */
void deriver_essai(uint32_t, const ii* origine, const ii* direction, ii* nouvelle)
{
    bd_base* b = base_courante();
    const ii table = suivre(b, *direction, "direction", "le_table");
    // The column must exist before anything can be linked to it. Only the column is made here, and
    // it joins no key: the tool does that, as the test below finds it in k2.
    bdut_add(b, nouvelle, mf::comp("colonne"));
    lier(b, *nouvelle, "colonne", "le_table", table);
    lier(b, *nouvelle, "colonne", "le_repres_velq", suivre(b, table, "table", "le_repres_velq"));
    // The suffix tells the derived column from the child's own: an origin named ID gives ID_2.
    texte_poser(b, *nouvelle, "colonne", "nom", texte(b, *origine, "colonne", "nom") + "_2");
}

}  // namespace

TEST(OutilsFk, UnmergeGivesTheSecondKeyAColumnDerivedFromItsParent)
{
    qor_run r = lancer([] {
        // Found by name at run time. The cast hides the real signature from the compiler, so the
        // function's parameters must match what the tool passes.
        meta_callbacks_enregistrer("fk_colonne_deriver", reinterpret_cast<meta_procedure>(&deriver_essai));
        scene_fk s;
        std::vector<ii> p, c;
        ii k1{}, k2{};
        {
            bd_log_garde tr(s.b, "model");
            const ii tp = s.table("P", {"ID"}, &p), tc = s.table("C", {"ID", "NOM"}, &c);
            const ii d1 = s.relier(tc, tp, 1), d2 = s.relier(tc, tp, 2);
            const ii pk = s.cle(tp, CLE_IDENTIFIANTE, 0, {p[0]});
            k1 = s.cle(tc, CLE_ETRANGERE, 1, {c[0]}, &d1);
            // C.ID stands in both keys from the start, the state that a merge leaves behind.
            k2 = s.cle(tc, CLE_ETRANGERE, 2, {c[0]}, &d2);
            s.origine(k1, c[0], pk, p[0]);
            s.origine(k2, c[0], pk, p[0]);
            s.etrangeres({c[0]});
            tr.fin();
            s.bo.push_back(s.boite(tc, rect{2000, -8000, 6000, -2000}));
        }
        /* A column in no foreign key: a beep. */
        const uint32_t bips = sys_beep_compte();
        EXPECT_EQ(fk_separer_outil(s.f, centre(s.rangee(0, c[1]))), 0);
        EXPECT_EQ(sys_beep_compte(), bips + 1);
        // The first key keeps its column and the second gets the new one, in place of the shared
        // column and not beside it.
        EXPECT_EQ(fk_separer_outil(s.f, centre(s.rangee(0, c[0]))), 1);
        EXPECT_EQ(colonnes_de(s.b, k1), std::vector<std::string>{"ID"});
        EXPECT_EQ(colonnes_de(s.b, k2), std::vector<std::string>{"ID_2"});
    });
    EXPECT_TRUE(r.corps_execute);
}

namespace {

/* G -> P through two keys (or one), P -> C through one key holding both columns. */
struct scene_niveaux : scene_fk {
    std::vector<ii> g, p, c;
    ii tp{}, kc{}, ka{}, kb{};

    // The flag decides whether P1 and P2 sit in two foreign keys of P or share one. C is the same
    // in both cases, its two columns in the single key kc.
    explicit scene_niveaux(bool deux_cles)
    {
        bd_log_garde tr(b, "model");
        const ii tg = table("G", {"GID"}, &g);
        tp = table("P", {"P1", "P2"}, &p);
        const ii tc = table("C", {"C1", "C2"}, &c);
        const ii da = relier(tp, tg, 1), db = relier(tp, tg, 2), dc = relier(tc, tp, 1);
        const ii pkg = cle(tg, CLE_IDENTIFIANTE, 0, {g[0]});
        const ii pkp = cle(tp, CLE_IDENTIFIANTE, 0, {p[0], p[1]});
        if (deux_cles) {
            ka = cle(tp, CLE_ETRANGERE, 1, {p[0]}, &da);
            kb = cle(tp, CLE_ETRANGERE, 2, {p[1]}, &db);
        } else {
            // Both names stand for the one key, so the origin links below are written the same way
            // for either shape.
            ka = kb = cle(tp, CLE_ETRANGERE, 1, {p[0], p[1]}, &da);
        }
        origine(ka, p[0], pkg, g[0]);
        origine(kb, p[1], pkg, g[0]);
        kc = cle(tc, CLE_ETRANGERE, 1, {c[0], c[1]}, &dc);
        // Completes the chains C1 to P1 to GID and C2 to P2 to GID, so the columns of C meet only
        // two levels up.
        origine(kc, c[0], pkp, p[0]);
        origine(kc, c[1], pkp, p[1]);
        etrangeres({p[0], p[1], c[0], c[1]});
        tr.fin();
        bo.push_back(boite(tc, rect{2000, -8000, 6000, -2000}));
    }
};

}  // namespace

TEST(OutilsFk, ColumnsOfOneKeyMergeInTheParentAfterAQuestionOrAreRefused)
{
    qor_run r = lancer([] {
        {
            scene_niveaux s(true);
            gui_journal_effacer();
            // The answer is queued before the drag, since the question comes up while the tool is
            // running.
            gui_repondre_alerte(REP_OK);
            EXPECT_EQ(s.glisser(0, s.c[0], s.c[1]), 1);
            // C1 is dropped on C2, so their origins follow the same direction one level up: P2
            // replaces P1.
            EXPECT_EQ(alertes(),
                      std::vector<std::string>{"The merge must be done in table \"P\". The column \"P2\" will replace the column \"P1\". "});
            /* P1 went into P2 in P, and C1, which came from P1, into C2. */
            EXPECT_FALSE(existe(s.b, s.p[0]));
            EXPECT_FALSE(existe(s.b, s.c[0]));
            EXPECT_TRUE(dans(s.b, s.ka, s.p[1]));
            EXPECT_TRUE(dans(s.b, s.kb, s.p[1]));
            EXPECT_EQ(colonnes_de(s.b, s.kc), std::vector<std::string>{"C2"});
        }
        {
            scene_niveaux s(true);
            gui_repondre_alerte(REP_ANNULER);
            // Cancelling gives up the whole merge: neither the parent's column nor the child's has
            // gone.
            EXPECT_EQ(s.glisser(0, s.c[0], s.c[1]), 0);
            EXPECT_TRUE(existe(s.b, s.p[0]));
            EXPECT_TRUE(existe(s.b, s.c[0]));
        }
        {
            // P1 and P2 now belong to one key of P, so merging them would leave that key the same
            // column twice. The tool says so and asks nothing.
            scene_niveaux s(false);
            gui_journal_effacer();
            EXPECT_EQ(s.glisser(0, s.c[0], s.c[1]), 0);
            EXPECT_EQ(alertes(), std::vector<std::string>{"These two columns cannot be merged since they belong to the same combination."});
            EXPECT_TRUE(existe(s.b, s.c[0]));
            EXPECT_TRUE(existe(s.b, s.p[0]));
        }
    });
    EXPECT_TRUE(r.corps_execute);
}

TEST(OutilsFk, ClickFlagTwoMergesTheWholeKeyInOneTransaction)
{
    qor_run r = lancer([] {
        scene_fk s;
        std::vector<ii> p, c;
        ii k1{}, k2{};
        {
            bd_log_garde tr(s.b, "model");
            const ii tp = s.table("P", {"PA", "PB"}, &p), tc = s.table("C", {"C1", "C2", "D1", "D2"}, &c);
            const ii r1 = s.relier(tc, tp, 1), r2 = s.relier(tc, tp, 2);
            const ii pk = s.cle(tp, CLE_IDENTIFIANTE, 0, {p[0], p[1]});
            k1 = s.cle(tc, CLE_ETRANGERE, 1, {c[0], c[1]}, &r1);
            k2 = s.cle(tc, CLE_ETRANGERE, 2, {c[2], c[3]}, &r2);
            // The origins pair the columns of the two keys: C1 with D1 through PA, and C2 with D2
            // through PB.
            s.origine(k1, c[0], pk, p[0]);
            s.origine(k1, c[1], pk, p[1]);
            s.origine(k2, c[2], pk, p[0]);
            s.origine(k2, c[3], pk, p[1]);
            s.etrangeres({c[0], c[1], c[2], c[3]});
            tr.fin();
            s.bo.push_back(s.boite(tc, rect{2000, -10000, 6000, -2000}));
        }
        // Only C1 is dragged, onto D1. With flag 2 its companion C2 also goes into D2, the column
        // with the same origin.
        EXPECT_EQ(s.glisser(0, c[0], c[2], 2), 1);
        EXPECT_FALSE(existe(s.b, c[0]));
        EXPECT_FALSE(existe(s.b, c[1]));
        EXPECT_EQ(colonnes_de(s.b, k1), (std::vector<std::string>{"D1", "D2"}));
        EXPECT_EQ(colonnes_de(s.b, k2), (std::vector<std::string>{"D1", "D2"}));
        /* One undo step brings both columns back. */
        bd_log_undo(s.b);
        EXPECT_TRUE(existe(s.b, c[0]));
        EXPECT_TRUE(existe(s.b, c[1]));
    });
    EXPECT_TRUE(r.corps_execute);
}

TEST(OutilsFk, ACycleOfOriginLinksEndsEveryWalk)
{
    qor_run r = lancer([] {
        scene_fk s;
        std::vector<ii> p, c;
        ii k1{}, k2{};
        {
            bd_log_garde tr(s.b, "model");
            const ii tp = s.table("P", {"ID"}, &p), tc = s.table("C", {"X1", "X2"}, &c);
            const ii d = s.relier(tc, tp, 1);
            k1 = s.cle(tc, CLE_ETRANGERE, 1, {c[0]}, &d);
            k2 = s.cle(tc, CLE_ETRANGERE, 2, {c[1]}, &d);
            // X1's member names X2's as its origin, and X2's names X1's. A walk that followed the
            // links without a stop would go round for ever.
            s.origine(k1, c[0], k2, c[1]);
            s.origine(k2, c[1], k1, c[0]);
            s.etrangeres({c[0], c[1]});
            tr.fin();
            s.bo.push_back(s.boite(tc, rect{2000, -8000, 6000, -2000}));
        }
        ii m{}, k{}, racine{};
        int32_t en_primaire = 0;
        // Zero means that no root was found, as neither column of the loop has an origin outside
        // it.
        EXPECT_EQ(colonne_fk_trouver(&c[0], &m, &k, &racine, &en_primaire), 0);
        const ii m1 = membre_de(s.b, k1, c[0]);
        EXPECT_EQ(colonne_table_racine_trouver(&m1, &racine), 0);
        int32_t profondeur = -1;
        ii t{}, col{};
        // One step leads from X1's member to X2's, and the next would return to the start. The
        // walk stops there, with depth 1 and X2 as the last column.
        colonne_fk_chaine(&profondeur, &t, &col, &m1);
        EXPECT_EQ(profondeur, 1);
        EXPECT_EQ(col.objet, c[1].objet);
        const uint32_t bips = sys_beep_compte();
        // With no root to compare, the merge is refused with a single beep.
        EXPECT_EQ(s.glisser(0, c[0], c[1]), 0);
        EXPECT_EQ(sys_beep_compte(), bips + 1);
    });
    EXPECT_TRUE(r.corps_execute);
}
