/*
** Model cleanup, headless: the rules offered for a root schema and its
** project; what the view-aware, key and derived-column rules find; a
** deletion that takes other candidates with it marks them gone and the
** next Delete skips them, as does a change that modified a candidate under
** review; Clean from Tools > Cleanup deletes what the chosen
** rule finds, and the propagation switch comes back when the dialog closes.
*/
#include "../integration/schemas/schemas_test.h"
#include "../relational/boite_test.h"

#include "modeller/behaviour/comportement.h"
#include "modeller/integration/integration.h"
#include "modeller/modelfile/nettoyage.h"
#include "modeller/shell/textes_meta.h"

#include "platform/base/gui/fen.h"
#include "platform/base/gui/gui_script.h"
#include "platform/base/gui/liste.h"

#include <algorithm>

using namespace essai;

namespace {

/* The kind of a "copy source" key. */
constexpr uint32_t CLE_SOURCE_COPIE_ESSAI = 7;

nettoyage_rec rec(const scene_boites& s)
{
    nettoyage_rec r;
    r.base = s.b;
    r.schema = s.m.schema;
    r.projet = s.m.projet;
    nettoyage_regles_construire(&r);
    return r;
}

size_t regle(const nettoyage_rec& r, uint32_t texte)
{
    for (size_t i = 0; i < r.regles.size(); ++i)
        if (r.regles[i].texte == texte) return i;
    ADD_FAILURE() << "no rule " << texte;
    return r.regles.size();
}

std::vector<std::string> noms(const nettoyage_rec& r)
{
    std::vector<std::string> v;
    for (const nettoyage_candidat& c : r.libelles) v.push_back(c.libelle);
    std::sort(v.begin(), v.end());
    return v;
}

/* T_VIDE without columns, a view without columns, T2(ID, FN) where FN is
** derived by function from no key, and an empty key of T2. */
struct scene_nettoyage : scene_boites {
    ii t_vide, vue, t2, fn, vide;
    scene_nettoyage()
    {
        bd_log_garde g(b, "scene");
        t_vide = table("T_VIDE", {});
        vue = table("VUE", {});
        entier_poser(b, vue, "table", "est_vue", 1);
        std::vector<ii> cols;
        t2 = table("T2", {"ID", "FN"}, &cols);
        fn = cols[1];
        entier_poser(b, fn, "colonne", "est_deriv_fn", 1);
        vide = cle(t2, 0, 2, {});
        g.fin();
    }
};

}  // namespace

TEST(Nettoyage, ARootSchemaGetsNoSuperObjectRulesAndItsProjectGetsItsOwn)
{
    qor_run r = lancer([] {
        scene_boites s;
        const nettoyage_rec n = rec(s);
        std::vector<uint32_t> textes;
        for (const nettoyage_regle& g : n.regles) textes.push_back(g.texte);
        for (uint32_t t : {10000u, 10001u, 10002u, 10003u, 10004u, 10005u, 10017u, 10018u, 10019u})
            EXPECT_EQ(std::count(textes.begin(), textes.end(), t), 0) << t;
        for (uint32_t t : {10006u, 10007u, 10008u, 21020u, 21021u, 21022u, 10012u, 8300u, 8301u, 8307u})
            EXPECT_EQ(std::count(textes.begin(), textes.end(), t), 1) << t;
        /* The schema's rules come before the project's, the fixed ones after the link ones. */
        EXPECT_LT(regle(n, 10007), regle(n, 21020));
        EXPECT_LT(regle(n, 21022), regle(n, 8301));
        EXPECT_EQ(shell::chaine(21020), "combinations without directions and columns");
        EXPECT_EQ(shell::chaine(10007), "tables without columns");
    });
    EXPECT_TRUE(r.corps_execute);
}

TEST(Nettoyage, TheRulesFindWhatServesNothingButViewsAndTheProtectedTargetSystem)
{
    qor_run r = lancer([] {
        scene_nettoyage s;
        nettoyage_rec n = rec(s);
        const struct {
            uint32_t texte;
            std::vector<std::string> attendu;
        } cas[] = {
            {10007, {"T_VIDE"}},
            {10006, {"T2", "T_VIDE"}},
            {21021, {"FN"}},
        };
        for (const auto& c : cas) {
            SCOPED_TRACE(c.texte);
            nettoyage_collecter(&n, {regle(n, c.texte)});
            std::vector<std::string> v = noms(n);
            for (std::string& x : v) x = x.substr(x.rfind(' ') + 1);   /* the occurrence's own name */
            std::sort(v.begin(), v.end());
            EXPECT_EQ(v, c.attendu);
        }
        /* Target system 18 is never listed, another without data types is. */
        ii sgbds[2] = {};
        {
            bd_log_garde g(s.b, "sgbd");
            for (uint32_t i = 0; i < 2; ++i) {
                bdut_add(s.b, &sgbds[i], mf::comp("sgbd"));
                lier(s.b, sgbds[i], "sgbd", "le_projet", s.m.projet);
                entier_poser(s.b, sgbds[i], "sgbd", "id", 18 + i + (i ? 900 : 0));
                texte_poser(s.b, sgbds[i], "sgbd", "nom", i ? "AUTRE" : "PROTEGE");
            }
            g.fin();
        }
        nettoyage_collecter(&n, {regle(n, 10015)});
        auto liste = [&](const ii& o) {
            return std::any_of(n.candidats.begin(), n.candidats.end(), [&](const ii& c) { return c.objet == o.objet; });
        };
        EXPECT_FALSE(liste(sgbds[0]));
        EXPECT_TRUE(liste(sgbds[1]));
        nettoyage_collecter(&n, {regle(n, 21020)});
        ASSERT_EQ(n.candidats.size(), 1u);
        EXPECT_EQ(n.candidats[0].objet, s.vide.objet);
    });
    EXPECT_TRUE(r.corps_execute);
}

TEST(Nettoyage, ADeletionMarksWhatItTookAlongGoneAndTheNextSkipsIt)
{
    qor_run r = lancer([] {
        scene_nettoyage s;
        nettoyage_rec n = rec(s);
        nettoyage_collecter(&n, {regle(n, 10006), regle(n, 21021)});
        ASSERT_EQ(n.candidats.size(), 3u);
        size_t t2 = 3, fn = 3;
        for (size_t i = 0; i < n.candidats.size(); ++i) {
            if (n.candidats[i].objet == s.t2.objet) t2 = i;
            if (n.candidats[i].objet == s.fn.objet) fn = i;
        }
        ASSERT_LT(t2, 3u);
        ASSERT_LT(fn, 3u);
        EXPECT_EQ(nettoyage_detruire(&n, {t2}), 1);
        EXPECT_EQ(n.libelles[fn].parti, 1) << "the column went with its table";
        EXPECT_EQ(nettoyage_detruire(&n, {0, 1, 2}), 1) << "only T_VIDE is left to delete";
        EXPECT_NE(bd_pii_existe(s.b, &s.t_vide), 1u);
        EXPECT_EQ(bd_pii_existe(s.b, &s.vue), 1u);
        /* One Undo brings back what the last Delete removed. */
        bd_log_undo(s.b);
        EXPECT_EQ(bd_pii_existe(s.b, &s.t_vide), 1u);
    });
    EXPECT_TRUE(r.corps_execute);
}

namespace {

/* Armed, the deletion of a table leaves a table without a schema behind: the Delete is refused. */
bool g_refuser = false;
void trig_refuser(trig_appel* t)
{
    if (!g_refuser) return;
    g_refuser = false;
    ii orpheline{};
    bdut_add(t->base, &orpheline, mf::comp("table"));
}

}  // namespace

/* Under review, a candidate that a committed change modified is gone too: it
** may no longer be what its rule found.  Deleting the empty key FN derives
** from takes FN's source link away: FN stays, greyed, and Delete skips it.
** A refused Delete leaves every row as it was; once the review ends,
** changes mark nothing. */
TEST(Nettoyage, UnderReviewACandidateAChangeModifiedIsGoneAndDeleteSkipsIt)
{
    qor_run r = lancer([] {
        scene_nettoyage s;
        {
            bd_log_garde g(s.b, "source");
            lier(s.b, s.fn, "colonne", "le_combinaison", s.vide);
            g.fin();
        }
        cpt::trig_enregistrer(0xA082, &trig_refuser, {"table"});
        nettoyage_rec n = rec(s);
        const std::vector<size_t> regles = {regle(n, 21020), regle(n, 21021), regle(n, 10006)};
        nettoyage_collecter(&n, regles);
        nettoyage_suivre(&n, regles);
        auto rang = [&](const ii& o) {
            for (size_t i = 0; i < n.candidats.size(); ++i)
                if (n.candidats[i].objet == o.objet) return i;
            ADD_FAILURE() << "not a candidate";
            return n.candidats.size();
        };
        const size_t cle = rang(s.vide), fn = rang(s.fn), t_vide = rang(s.t_vide), t2 = rang(s.t2);
        ASSERT_LT(std::max({cle, fn, t_vide, t2}), n.candidats.size());
        EXPECT_EQ(nettoyage_detruire(&n, {cle}), 1);
        EXPECT_EQ(bd_pii_existe(s.b, &s.fn), 1u);
        EXPECT_EQ(n.libelles[fn].parti, 1) << "its source went";
        EXPECT_EQ(n.libelles[t_vide].parti, 0);

        /* A name given meanwhile greys T_VIDE. */
        {
            bd_log_garde g(s.b, "rename");
            texte_poser(s.b, s.t_vide, "table", "nom", "T_KEPT");
            g.fin();
        }
        EXPECT_EQ(n.libelles[t_vide].parti, 1);

        g_refuser = true;
        EXPECT_EQ(nettoyage_detruire(&n, {t2}), -1);
        if (fenetre f = fen_get_top(qor_ctx(), FEN_TEXTE)) fen_detruire(f);
        EXPECT_EQ(bd_pii_existe(s.b, &s.t2), 1u);
        EXPECT_EQ(n.libelles[t2].parti, 0) << "back with the rollback";
        EXPECT_EQ(n.libelles[t_vide].parti, 1) << "a refused Delete keeps what was greyed";
        EXPECT_EQ(n.libelles[fn].parti, 1);

        EXPECT_EQ(nettoyage_detruire(&n, {cle, fn, t_vide}), 0) << "nothing left to delete among them";
        EXPECT_EQ(bd_pii_existe(s.b, &s.t_vide), 1u);

        nettoyage_suivre_fin(&n);
        EXPECT_TRUE(n.triggers.empty());
        {
            bd_log_garde g(s.b, "after");
            texte_poser(s.b, s.t2, "table", "nom", "T_LATER");
            g.fin();
        }
        EXPECT_EQ(n.libelles[t2].parti, 0) << "the review is over";
    });
    EXPECT_TRUE(r.corps_execute);
    EXPECT_EQ(r.statut, 0);
}

TEST(Nettoyage, CleanDeletesWhatTheChosenRuleFindsAndThePropagationSwitchComesBack)
{
    qor_run r = lancer([] {
        scene_nettoyage s;
        propagation_auto_active = 1;
        int pendant = -1, propager_visible = -1;
        std::vector<std::string> textes;
        gui_repondre_dialogue([&](fenetre dlg) {
            pendant = propagation_auto_active;
            propager_visible = dlg_est_montre_item(dlg, 6);
            EXPECT_FALSE(dlg_get_porte(dlg, 6)) << "starts unchecked";
            EXPECT_FALSE(dlg_est_actif_item(dlg, 3)) << "Clean needs a rule";
            int32_t ligne = -1;
            for (int32_t i = 0; i < liste_get_nb(dlg, 1); ++i) {
                char t[256] = "";
                liste_get_texte(dlg, 1, i, 0, t, sizeof t);
                textes.push_back(t);
                if (std::string(t) == "tables without columns") ligne = i;
            }
            ASSERT_GE(ligne, 0);
            simul_liste_choisir(dlg, 1, ligne);
            EXPECT_TRUE(dlg_est_actif_item(dlg, 3));
            simul_presser(dlg, 3);
            simul_presser(dlg, 4);
        });
        EXPECT_EQ(simul_menu(appli()->bureau, 1538), 1);
        EXPECT_EQ(pendant, 0);
        EXPECT_EQ(propager_visible, 1);
        EXPECT_EQ(propagation_auto_active, 1);
        EXPECT_FALSE(textes.empty());
        EXPECT_NE(bd_pii_existe(s.b, &s.t_vide), 1u);
        EXPECT_EQ(bd_pii_existe(s.b, &s.vue), 1u);
        EXPECT_EQ(bd_pii_existe(s.b, &s.t2), 1u);
        propagation_auto_active = 0;
    });
    EXPECT_TRUE(r.corps_execute);
}

/* In a sub-schema: the super-object rules are offered; a column derived by
** copy is kept when its super-column is a member of a "copy source" key,
** listed when nothing up its chain is. */
TEST(Nettoyage, ASubSchemaKeepsCopiesWhoseSuperColumnIsACopySource)
{
    qor_run r = lancer([] {
        scene_boites s;
        const ii sous = essai_sch::schema_ajouter(s.b, s.m, s.m.schema, "SUB");
        ii gardee{}, perdue{};
        {
            bd_log_garde g(s.b, "scene");
            std::vector<ii> cols;
            const ii t = s.table("SRC", {"A", "B"}, &cols);
            s.cle(t, CLE_SOURCE_COPIE_ESSAI, 1, {cols[0]});
            for (auto [col, x] : {std::pair{cols[0], &gardee}, {cols[1], &perdue}}) {
                *x = s.ajouter("colonne");
                lier(s.b, *x, "colonne", "le_repres_velq", sous);
                lier(s.b, *x, "colonne", "le_table", t);
                lier(s.b, *x, "colonne", "le_colonne_su", col);
                entier_poser(s.b, *x, "colonne", "est_deriv_cpy", 1);
            }
            g.fin();
        }
        nettoyage_rec n;
        n.base = s.b;
        n.schema = sous;
        n.projet = s.m.projet;
        nettoyage_regles_construire(&n);
        EXPECT_LT(regle(n, 10003), n.regles.size());
        nettoyage_collecter(&n, {regle(n, 21022)});
        ASSERT_EQ(n.candidats.size(), 1u);
        EXPECT_EQ(n.candidats[0].objet, perdue.objet);
    });
    EXPECT_TRUE(r.corps_execute);
}

/* Selective Cleanup: every candidate starts selected; deleting the table
** greys its derived column, which Delete then skips (disabled when only
** gone rows are selected). */
TEST(Nettoyage, SelectiveCleanupDeletesTheChosenRowsAndGreysWhatWentWithThem)
{
    qor_run r = lancer([] {
        scene_nettoyage s;
        int32_t nb = -1, choisies = -1;
        bool actif_apres = true;
        gui_repondre_dialogue([&](fenetre dlg) {
            for (int32_t i = 0; i < liste_get_nb(dlg, 1); ++i) {
                char t[256] = "";
                liste_get_texte(dlg, 1, i, 0, t, sizeof t);
                const std::string x = t;
                if (x == "tables without connectors" || x == "derived by function columns without sources")
                    simul_liste_choisir(dlg, 1, i, 1);
            }
            gui_repondre_dialogue([&](fenetre sel) {
                nb = liste_get_nb(sel, 1);
                choisies = liste_get_nb_select(sel, 1);
                for (int32_t i = 0; i < nb; ++i) {
                    char t[256] = "";
                    liste_get_texte(sel, 1, i, 1, t, sizeof t);
                    if (std::string(t).ends_with("T2")) simul_liste_choisir(sel, 1, i);
                }
                simul_presser(sel, 3);
                for (int32_t i = 0; i < nb; ++i) {
                    char t[256] = "";
                    liste_get_texte(sel, 1, i, 1, t, sizeof t);
                    if (std::string(t).ends_with("FN")) simul_liste_choisir(sel, 1, i);
                }
                actif_apres = dlg_est_actif_item(sel, 3);
                simul_presser(sel, 4);
            });
            simul_presser(dlg, 7);
            simul_presser(dlg, 4);
        });
        nettoyage_dlg(s.f->fenetre, s.b, &s.m.schema, &s.m.projet);
        EXPECT_EQ(nb, 3);
        EXPECT_EQ(choisies, 3);
        EXPECT_FALSE(actif_apres) << "the column went with its table";
        EXPECT_NE(bd_pii_existe(s.b, &s.t2), 1u);
        EXPECT_EQ(bd_pii_existe(s.b, &s.t_vide), 1u);
    });
    EXPECT_TRUE(r.corps_execute);
}

/* "Common items not used" when the current schema generates an application:
** an item a key member names through its bridge text stays; an item named
** like its domain goes; one without a domain goes only when every item of a
** domain of its name goes too. */
TEST(Nettoyage, UnusedCommonItemsOfAGeneratingSchemaKeepTheBridgedOnes)
{
    qor_run r = lancer([] {
        scene_nettoyage s;
        ii meme{}, ponte{}, seul{}, garde{};
        {
            bd_log_garde g(s.b, "items");
            auto domaine = [&](const char* nom) {
                ii d{};
                bdut_add(s.b, &d, mf::comp("domaine"));
                lier(s.b, d, "domaine", "le_projet", s.m.projet);
                texte_poser(s.b, d, "domaine", "nom", nom);
                return d;
            };
            auto item = [&](const char* nom, const ii* d) {
                ii i{};
                bdut_add(s.b, &i, mf::comp("item_commun"));
                lier(s.b, i, "item_commun", "le_projet", s.m.projet);
                texte_poser(s.b, i, "item_commun", "nom", nom);
                if (d) lier(s.b, i, "item_commun", "le_domaine", *d);
                return i;
            };
            const ii code = domaine("CODE_X"), keep = domaine("KEEP");
            meme = item("code_x", &code);
            ponte = item("PONTE", &keep);
            texte_poser(s.b, ponte, "item_commun", "s_id_pont", "B42");
            garde = item("KEEP", nullptr);
            seul = item("SEUL", nullptr);
            const ii m = s.ajouter("comb_coln");
            lier(s.b, m, "comb_coln", "le_combinaison", s.vide);
            lier(s.b, m, "comb_coln", "le_colonne", s.fn);
            texte_poser(s.b, m, "comb_coln", "info_pont", std::string("T2.FN\x7F") + "b42");
            entier_poser(s.b, s.m.schema, "repres_velq", "s_gen_appl", 1);
            g.fin();
        }
        nettoyage_rec n = rec(s);
        nettoyage_collecter(&n, {regle(n, 8301)});
        auto liste = [&](const ii& o) {
            return std::any_of(n.candidats.begin(), n.candidats.end(), [&](const ii& c) { return c.objet == o.objet; });
        };
        EXPECT_TRUE(liste(meme));
        EXPECT_FALSE(liste(ponte)) << "bridge-referenced";
        EXPECT_FALSE(liste(garde)) << "an item of a domain of its name stays";
        EXPECT_TRUE(liste(seul));
    });
    EXPECT_TRUE(r.corps_execute);
}
