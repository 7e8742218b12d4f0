/* The project and model browser over a repository in memory standing in for
** the connection: the tree built from the projects and their memberships,
** which rows open at once, the buttons by row and request, the refusal that
** reopens on the same choice, a deletion that stays open and drops only the
** deleted row, and a choice another connection deleted meanwhile, which never
** reaches the action. */
#include "depot_test.h"
#include "repository/api/bdvq_int.h"

#include "platform/base/gui/dlg.h"
#include "platform/base/gui/fen.h"
#include "platform/base/mm.h"
#include "platform/base/gui/gui_script.h"
#include "platform/base/gui/liste.h"

#include <string>
#include <vector>

namespace {

/* What one opening of the browser showed. */
struct Vue {
    // The rows as displayed, three spaces for each level: "p", "   m", "      s". Comparing them
    // checks the tree's shape and its order together.
    std::vector<std::string> lignes;
    std::string action;
    // States of the action button (item 1), the expand or collapse button (item 8) and the usage
    // button (item 6).
    bool action_active = false, basculer_actif = false, usage_actif = false, basculer_montre = false;
    std::string basculer;
    // Zero-based row of the selection, or -1 when nothing is selected.
    int32_t choisie = -1;
};

// Must be called from a reply, while the dialog is open; everything is copied so that the checks
// can run once it has closed.
Vue lire(fenetre d)
{
    Vue v;
    for (int32_t i = 0, n = liste_get_nb(d, 4); i < n; ++i) {
        char t[300] = {};
        liste_get_texte(d, 4, i, 0, t, sizeof t);
        v.lignes.push_back(t);
    }
    v.action = dlg_libelle(d, 1);
    v.action_active = dlg_est_actif_item(d, 1) != 0;
    v.basculer = dlg_libelle(d, 8);
    v.basculer_actif = dlg_est_actif_item(d, 8) != 0;
    v.basculer_montre = dlg_est_montre_item(d, 8) != 0;
    v.usage_actif = dlg_est_actif_item(d, 6) != 0;
    // Searching onward from -1 gives the first selected row, or -1 if there is none.
    v.choisie = liste_get_suivant(d, 4, -1);
    return v;
}

// Each test builds its projects and models in committed transactions, queues one reply for each
// expected opening of the browser, and then calls bdvq_action_proj_mod with a request made by
// requete. The action is a static procedure that records its calls, so its state is static as well
// and has to be reset in SetUp.
struct Navigateur : DepotTest {
    void SetUp() override
    {
        DepotTest::SetUp();
        gui_repondeurs_effacer();
        gui_journal_effacer();
        // The browser finds its repository through the active connection, so the base is declared
        // as such before any test runs.
        bdvq_connexion_active_poser(ctx(), base);
        g_appels.clear();
        g_reponse = 1;
        g_effet = nullptr;
    }
    void TearDown() override
    {
        gui_repondeurs_effacer();
        DepotTest::TearDown();
    }

    // Like entier and lier, it only modifies: the caller must have opened the transaction.
    void texte(const ii& o, const char* c, const char* a, const char* t)
    {
        bd_valeur v{};
        v.type = attr(c, a)->pmtype;
        hmem h = 0;
        // The text first becomes an identifier, and the value stores that handle rather than the
        // characters.
        str_to_ident(ctx(), &h, t);
        std::memcpy(bd_val(&v), &h, sizeof h);
        bdut_modifier(base, &o, attr(c, a), &v);
    }
    void entier(const ii& o, const char* c, const char* a, uint32_t n)
    {
        bd_valeur v{};
        v.type = attr(c, a)->pmtype;
        // Copies no more than the attribute's own length, so a one-byte attribute receives only
        // the first byte of n. This keeps small numbers such as 1 right because the low byte comes
        // first in memory.
        std::memcpy(bd_val(&v), &n, std::min<size_t>(sizeof n, v.type->longueur));
        bdut_modifier(base, &o, attr(c, a), &v);
    }
    void lier(const ii& o, const char* c, const char* a, const ii& cible)
    {
        bd_valeur v = bd_valeur_lien(attr(c, a), &cible);
        bdut_modifier(base, &o, attr(c, a), &v);
    }
    ii nouveau_projet(const char* nom)
    {
        ii p{};
        // A transaction of its own, committed before returning, so the project is in the base when
        // the browser reads it.
        bd_log_debut_nommer(base, "p");
        bdut_add(base, &p, comp("projet"));
        texte(p, "projet", "nom", nom);
        bd_log_fin2(base, 0);
        return p;
    }
    /* A model: its membership in the project and its root schema. */
    ii nouveau_modele(const ii& p, const char* nom)
    {
        // Two occurrences are made, the membership r and the schema m, but only m is returned: it
        // is the one that the browser passes to the action, so the tests compare g_appels with its
        // object.
        ii r{}, m{};
        bd_log_debut_nommer(base, "m");
        bdut_add(base, &r, comp("represent"));
        lier(r, "represent", "le_projet", p);
        texte(r, "represent", "nom", nom);
        bdut_add(base, &m, comp("repres_velq"));
        lier(m, "repres_velq", "le_projet", p);
        // This link joins the root schema to the membership; a sub-schema has none and hangs from
        // its parent instead.
        lier(m, "repres_velq", "le_represent", r);
        texte(m, "repres_velq", "nom", nom);
        entier(m, "repres_velq", "est_diagramme", 1);
        bd_log_fin2(base, 0);
        return m;
    }
    // super may be a model's root or another sub-schema; the tests chain the calls to get deeper
    // levels.
    ii sous_schema(const ii& p, const ii& super, const char* nom)
    {
        ii s{};
        bd_log_debut_nommer(base, "s");
        bdut_add(base, &s, comp("repres_velq"));
        lier(s, "repres_velq", "le_projet", p);
        lier(s, "repres_velq", "le_repres_velq_su", super);
        texte(s, "repres_velq", "nom", nom);
        bd_log_fin2(base, 0);
        return s;
    }
    // Also called while the browser is open, to play a deletion committed by somebody else or by
    // the action itself.
    void detruire(const ii& o)
    {
        bd_log_debut_nommer(base, "d");
        bdut_detruire(base, &o);
        bd_log_fin2(base, 0);
    }
    std::string alertes() const
    {
        std::string t;
        // Each alert is put in brackets, so an empty answer means none at all and two alerts
        // cannot pass for one.
        for (const gui_trace& g : gui_journal())
            if (g.genre == "alerte") t += "[" + g.texte + "]";
        return t;
    }

    // The call is recorded first, then g_effet runs, and g_reponse is read last, so an effect can
    // still choose the answer of the very call it runs in. A call without an occurrence is
    // recorded as 0.
    static int action(const ii* occ, int zero, hmem)
    {
        EXPECT_EQ(zero, 0);
        g_appels.push_back(occ ? occ->objet : 0);
        // The effect is optional and is skipped when there is no occurrence to give it.
        if (g_effet && occ) g_effet(*occ);
        return g_reponse;
    }
    // Gives only the direct sub-schemas of occ, appended to sortie; deeper levels appear because
    // the browser asks again for each schema.
    static void enfants(bd_base* b, const ii* occ, std::vector<db_objet>* sortie)
    {
        const meta_attr* so = bd_pmattr_from_nom_tf(ctx(), bd_pmcomp_from_nom_tf(ctx(), "repres_velq", 3),
                                                    "les_repres_velq_so", 3);
        ii x{};
        ii_enum e;
        ii_enum_debut(b, &e, 0, occ, so, &x);
        while (ii_enum_suivant(&e)) sortie->push_back(x.objet);
        ii_enum_fin(&e);
    }
    apm_requete requete(uint32_t genre, uint32_t niveaux, uint32_t sans_selection, uint32_t projet, uint32_t rester)
    {
        // Zeroed first, so that the fields not set here, the Options dialog among them, stay empty
        // unless a test fills them.
        apm_requete r{};
        r.sans_selection = sans_selection;
        r.projet = projet;
        r.rester = rester;
        r.niveaux = niveaux;
        // Two different labels, so that the text of button 1 tells whether the browser treats the
        // row as a project or as a model.
        std::snprintf(r.libelle_projet, sizeof r.libelle_projet, "%s", "OnProject");
        std::snprintf(r.libelle_modele, sizeof r.libelle_modele, "%s", "OnModel");
        r.action = &Navigateur::action;
        r.genre = genre;
        r.enfants = &Navigateur::enfants;
        return r;
    }

    // The action receives no pointer to the fixture, so what it records and what it must answer
    // have to be static.
    static inline std::vector<db_objet> g_appels;
    static inline int g_reponse = 1;
    static inline std::function<void(const ii&)> g_effet;
    static inline hmem g_options = 0;
};

TEST_F(Navigateur, OneProjectOpensExpandedWithItsModelsAndTheirSubSchemas)
{
    ii p = nouveau_projet("p");
    ii m = nouveau_modele(p, "m");
    sous_schema(p, m, "s");
    Vue v;
    gui_repondre_dialogue([&](fenetre d) {
        v = lire(d);
        simul_presser(d, 2);
    });
    apm_requete r = requete(APM_OUVRIR, APM_PROJETS_OUVRABLES | APM_MODELES_OUVRABLES, 0, 0, 0);
    // 0 is the answer when the user leaves without the action having been done.
    EXPECT_EQ(bdvq_action_proj_mod(ctx(), &r), 0) << "cancelled";
    /* The one model opens at once too: its sub-schema shows one level deeper. */
    EXPECT_EQ(v.lignes, (std::vector<std::string>{"p", "   m", "      s"}));
    EXPECT_EQ(v.choisie, -1);
    // No row is selected and the request does not allow acting without one.
    EXPECT_FALSE(v.action_active) << "Open needs a choice";
    EXPECT_TRUE(v.basculer_montre);
    EXPECT_FALSE(v.basculer_actif);
    EXPECT_TRUE(g_appels.empty());
}

TEST_F(Navigateur, TwoProjectsOpenCollapsedAndExpandOnRequest)
{
    // With two projects the rule that opens a single project at once does not apply, so the list
    // starts with two closed rows.
    ii a = nouveau_projet("a");
    nouveau_modele(a, "m1");
    nouveau_modele(a, "m2");
    nouveau_projet("b");
    // One view is taken on opening and one after each step: project chosen, project expanded,
    // model chosen, project collapsed by a double click.
    std::vector<Vue> vues;
    gui_repondre_dialogue([&](fenetre d) {
        vues.push_back(lire(d));
        simul_liste_choisir(d, 4, 0);
        vues.push_back(lire(d));
        simul_presser(d, 8);
        vues.push_back(lire(d));
        // Row 1 was project b before the expansion; it is now m1, because the models were inserted
        // under a.
        simul_liste_choisir(d, 4, 1);
        vues.push_back(lire(d));
        simul_liste_double_clic(d, 4, 0);
        vues.push_back(lire(d));
        simul_presser(d, 2);
    });
    // Only the projects may expand, which is why button 8 is inactive on the model's row.
    apm_requete r = requete(APM_OUVRIR, APM_PROJETS_OUVRABLES, 0, 0, 0);
    bdvq_action_proj_mod(ctx(), &r);
    // Stops the test if a step was missed, since the views are indexed below.
    ASSERT_EQ(vues.size(), 5u);
    EXPECT_EQ(vues[0].lignes, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(vues[1].basculer, "Expand");
    EXPECT_TRUE(vues[1].basculer_actif);
    EXPECT_FALSE(vues[1].action_active) << "the Open request does not act on projects";
    EXPECT_TRUE(vues[1].usage_actif);
    EXPECT_EQ(vues[2].lignes, (std::vector<std::string>{"a", "   m1", "   m2", "b"}));
    EXPECT_EQ(vues[2].basculer, "Collapse");
    EXPECT_EQ(vues[2].choisie, 0) << "the selection stays on the expanded row";
    /* A model under a request whose models do not expand. */
    EXPECT_TRUE(vues[3].action_active);
    EXPECT_EQ(vues[3].action, "OnModel");
    EXPECT_FALSE(vues[3].basculer_actif);
    EXPECT_EQ(vues[4].lignes, (std::vector<std::string>{"a", "b"})) << "a double click collapses";
}

TEST_F(Navigateur, ButtonsFollowTheRequestAndTheRowsLevel)
{
    ii p = nouveau_projet("p");
    ii m = nouveau_modele(p, "m");
    sous_schema(p, m, "s");
    // The second project rules out the automatic opening of a single one, so the rows seen
    // expanded come from the request's two OUVERTS flags.
    nouveau_projet("q");
    struct cas {
        uint32_t sans_selection, projet;
        bool action_sans_choix, action_projet;
    };
    // The two flags are switched together: in the first case neither an empty choice nor a project
    // enables the action, in the second both do.
    for (const cas& c : {cas{0, 0, false, false}, cas{1, 1, true, true}}) {
        std::vector<Vue> vues;
        gui_repondre_dialogue([&](fenetre d) {
            vues.push_back(lire(d));
            // Rows 0, 1 and 2 are the project, its model and the sub-schema, and their views land
            // at 1, 2 and 3, after the one taken with no choice.
            for (int32_t ligne : {0, 1, 2}) {
                simul_liste_choisir(d, 4, ligne);
                vues.push_back(lire(d));
            }
            simul_presser(d, 2);
        });
        apm_requete r =
            requete(APM_AJOUTER, APM_PROJETS_OUVRABLES | APM_MODELES_OUVRABLES | APM_PROJETS_OUVERTS | APM_MODELES_OUVERTS,
                    c.sans_selection, c.projet, 0);
        bdvq_action_proj_mod(ctx(), &r);
        ASSERT_EQ(vues.size(), 4u);
        EXPECT_EQ(vues[0].lignes, (std::vector<std::string>{"p", "   m", "      s", "q"}));
        EXPECT_EQ(vues[0].action_active, c.action_sans_choix);
        // The label is the project's even when nothing is chosen and whether or not the button is
        // active.
        EXPECT_EQ(vues[0].action, "OnProject");
        EXPECT_FALSE(vues[0].usage_actif);
        EXPECT_EQ(vues[1].action_active, c.action_projet);
        EXPECT_TRUE(vues[2].usage_actif) << "a model";
        EXPECT_EQ(vues[2].basculer, "Collapse");
        EXPECT_FALSE(vues[3].usage_actif) << "Used By is not for schemas";
        EXPECT_TRUE(vues[3].basculer_actif) << "a schema folds as its model does";
        EXPECT_EQ(vues[3].basculer, "Expand") << "nothing below it";
        // The action is active on the schema in both cases: the two flags concern only projects
        // and the lack of a choice.
        EXPECT_TRUE(vues[3].action_active);
        EXPECT_EQ(vues[3].action, "OnModel");
    }
}

TEST_F(Navigateur, ASchemaWithSubSchemasCollapsesAndExpands)
{
    ii p = nouveau_projet("p");
    ii m = nouveau_modele(p, "m");
    ii s = sous_schema(p, m, "s");
    // t hangs from s and not from the model, so s has something to hide and the toggle can be seen
    // to work below the model's level.
    sous_schema(p, s, "t");
    nouveau_projet("q");
    std::vector<Vue> vues;
    gui_repondre_dialogue([&](fenetre d) {
        // Row 2 is s. The rows above it do not change when it collapses, so the double click below
        // can use the same number.
        simul_liste_choisir(d, 4, 2);
        vues.push_back(lire(d));
        simul_presser(d, 8);
        vues.push_back(lire(d));
        simul_liste_double_clic(d, 4, 2);
        vues.push_back(lire(d));
        simul_presser(d, 2);
    });
    apm_requete r =
        requete(APM_OUVRIR, APM_PROJETS_OUVRABLES | APM_MODELES_OUVRABLES | APM_PROJETS_OUVERTS | APM_MODELES_OUVERTS, 0, 0, 0);
    bdvq_action_proj_mod(ctx(), &r);
    ASSERT_EQ(vues.size(), 3u);
    EXPECT_EQ(vues[0].lignes, (std::vector<std::string>{"p", "   m", "      s", "         t", "q"}));
    EXPECT_TRUE(vues[0].basculer_actif);
    EXPECT_EQ(vues[0].basculer, "Collapse");
    EXPECT_EQ(vues[1].lignes, (std::vector<std::string>{"p", "   m", "      s", "q"}));
    EXPECT_EQ(vues[1].basculer, "Expand");
    // The list is one row shorter, but the row that was toggled keeps its place and its selection.
    EXPECT_EQ(vues[1].choisie, 2) << "the selection stays on the schema";
    EXPECT_EQ(vues[2].lignes, vues[0].lignes) << "a double click expands it again";
}

TEST_F(Navigateur, ARefusedActionReopensOnTheSameChoiceAndSuccessEnds)
{
    ii p = nouveau_projet("p");
    ii m = nouveau_modele(p, "m");
    nouveau_modele(p, "n");
    std::vector<Vue> vues;
    // Serves both openings, but chooses a row only the first time; in the second, pressing the
    // button acts on whatever the browser selected again by itself.
    auto choisir_modele = [&](fenetre d) {
        vues.push_back(lire(d));
        if (vues.size() == 1) simul_liste_choisir(d, 4, 1);
        simul_presser(d, 1);
    };
    // Queued twice because the refusal makes the browser open a second time.
    gui_repondre_dialogue(choisir_modele);
    gui_repondre_dialogue(choisir_modele);
    int appels = 0;
    // The effect sets the answer before the action returns it: the first call gives 0 and is
    // refused, the second gives 1 and ends the browser.
    g_effet = [&](const ii&) { g_reponse = ++appels == 1 ? 0 : 1; };
    g_reponse = 0;
    apm_requete r = requete(APM_OUVRIR, APM_PROJETS_OUVRABLES | APM_MODELES_OUVRABLES, 0, 0, 0);
    EXPECT_EQ(bdvq_action_proj_mod(ctx(), &r), 1);
    ASSERT_EQ(vues.size(), 2u) << "refused once, then done: no third opening";
    EXPECT_EQ(vues[1].choisie, 1) << "the choice is selected again";
    // The same object twice: the reopened browser found the row of the refused choice, not just a
    // row at the same place.
    EXPECT_EQ(g_appels, (std::vector<db_objet>{m.objet, m.objet}));
    EXPECT_EQ(alertes(), "") << "nothing changed: no notice";
}

TEST_F(Navigateur, ADeletionThatStaysOpenDropsOnlyTheDeletedRow)
{
    ii a = nouveau_projet("a");
    ii m1 = nouveau_modele(a, "m1");
    nouveau_modele(a, "m2");
    nouveau_projet("b");
    // The action deletes its own choice, a change that the browser can account for without reading
    // everything again.
    g_effet = [&](const ii& o) {
        detruire(o);
    };
    std::vector<Vue> vues;
    gui_repondre_dialogue([&](fenetre d) {
        simul_presser(d, 8);    /* nothing chosen: nothing to expand */
        simul_liste_choisir(d, 4, 0);
        simul_presser(d, 8);
        vues.push_back(lire(d));
        // After a is expanded, row 1 is m1; this is the row that the action then deletes.
        simul_liste_choisir(d, 4, 1);
        simul_presser(d, 1);
    });
    // The request asks to stay open, so a second opening follows the success and needs its own
    // reply, which cancels.
    gui_repondre_dialogue([&](fenetre d) {
        vues.push_back(lire(d));
        simul_presser(d, 2);
    });
    apm_requete r = requete(APM_SUPPRIMER, APM_PROJETS_OUVRABLES, 0, 1, 1);
    // 1 although the last opening was cancelled: the deletion done before it counts.
    EXPECT_EQ(bdvq_action_proj_mod(ctx(), &r), 1);
    ASSERT_EQ(vues.size(), 2u);
    EXPECT_EQ(vues[0].lignes, (std::vector<std::string>{"a", "   m1", "   m2", "b"}));
    // Project a is still open without being expanded again; a rebuilt list of two projects would
    // have shown only "a" and "b".
    EXPECT_EQ(vues[1].lignes, (std::vector<std::string>{"a", "   m2", "b"})) << "the expansion is kept";
    EXPECT_EQ(vues[1].choisie, -1) << "nothing preselected";
    EXPECT_EQ(alertes(), "") << "no refresh notice";
    EXPECT_EQ(g_appels, std::vector<db_objet>{m1.objet});
}

TEST_F(Navigateur, ADeletionThatChangedMoreRebuildsTheListWithANotice)
{
    ii a = nouveau_projet("a");
    ii m1 = nouveau_modele(a, "m1");
    // Kept so that the effect can delete this project, which is not the row the user chose.
    ii b = nouveau_projet("b");
    /* The action deletes its choice and, as another user could, project b. */
    g_effet = [&](const ii& o) {
        detruire(o);
        // This second deletion is one that the browser did not ask for, so dropping the chosen row
        // would not be enough to bring the list up to date.
        detruire(b);
    };
    std::vector<Vue> vues;
    gui_repondre_dialogue([&](fenetre d) {
        simul_liste_choisir(d, 4, 0);
        simul_presser(d, 8);
        simul_liste_choisir(d, 4, 1);
        simul_presser(d, 1);
    });
    gui_repondre_dialogue([&](fenetre d) {
        vues.push_back(lire(d));
        simul_presser(d, 2);
    });
    apm_requete r = requete(APM_SUPPRIMER, APM_PROJETS_OUVRABLES, 0, 1, 1);
    bdvq_action_proj_mod(ctx(), &r);
    ASSERT_EQ(vues.size(), 1u);
    // With b gone a is the only project and opens at once; its only model was the deleted choice,
    // so no row follows it.
    EXPECT_EQ(vues[0].lignes, std::vector<std::string>{"a"}) << "rebuilt: one project, so expanded, and empty";
    EXPECT_EQ(alertes(), "[This list has been refreshed due to an external event.]");
    EXPECT_EQ(g_appels, std::vector<db_objet>{m1.objet});
}

TEST_F(Navigateur, AChoiceDeletedMeanwhileNeverReachesTheAction)
{
    ii p = nouveau_projet("p");
    ii m = nouveau_modele(p, "m");
    nouveau_modele(p, "n");
    std::vector<Vue> vues;
    gui_repondre_dialogue([&](fenetre d) {
        // The model is selected while it still exists; the press comes after its deletion, so the
        // browser has to notice the change before it calls the action.
        simul_liste_choisir(d, 4, 1);
        detruire(m);    /* another connection's deletion, committed before the choice is acted on */
        simul_presser(d, 1);
    });
    // The browser shows its notice and opens again on a fresh list instead of ending, so a second
    // reply is needed.
    gui_repondre_dialogue([&](fenetre d) {
        vues.push_back(lire(d));
        simul_presser(d, 2);
    });
    apm_requete r = requete(APM_OUVRIR, APM_PROJETS_OUVRABLES, 0, 0, 0);
    // The action never ran and the second opening was cancelled, so the answer is 0.
    EXPECT_EQ(bdvq_action_proj_mod(ctx(), &r), 0);
    EXPECT_TRUE(g_appels.empty());
    EXPECT_EQ(alertes(), "[This list has been refreshed due to an external event.]");
    ASSERT_EQ(vues.size(), 1u);
    EXPECT_EQ(vues[0].lignes, (std::vector<std::string>{"p", "   n"}));
}

/* An Options dialog that makes its block on first use, as the program's does. */
int options_proc(fenetre d, fen_evt* e)
{
    // The dialog's data is the address of a cell for the block's handle, not the block itself, so
    // the procedure can fill it for the browser.
    auto* cellule = reinterpret_cast<hmem*>(fen_get_data(d, 0));
    // Allocated only on creation and only into an empty cell, so opening Options again keeps the
    // same block.
    if (e->w[0] == EV_CREER && cellule && !*cellule) *cellule = mm_alloc(ctx(), tag4("OPTS"), 8, 1);
    return 0;
}

TEST_F(Navigateur, TheOptionsBlockReachesTheActionAndGoesWithTheBrowser)
{
    ii p = nouveau_projet("p");
    nouveau_modele(p, "m");
    // Set to 0 so that only a handle received by the action in this test can satisfy the check at
    // the end.
    g_options = 0;
    gui_repondre_dialogue([&](fenetre d) {
        EXPECT_TRUE(dlg_est_actif_item(d, 10));
        // The Options dialog opens inside the press of button 10, so its reply is queued from
        // within the browser's own reply.
        gui_repondre_dialogue([](fenetre o) { simul_presser(o, 1); });
        simul_presser(d, 10);
        simul_liste_choisir(d, 4, 1);
        simul_presser(d, 1);
    });
    apm_requete r = requete(APM_OUVRIR, APM_PROJETS_OUVRABLES, 0, 0, 0);
    r.options_proc = &options_proc;
    r.options_modele = 502;     /* any template of the repository's: the procedure is what counts */
    // Replaces the fixture's action to catch the third argument; the lambda captures nothing, as
    // g_options is static.
    r.action = [](const ii*, int, hmem options) {
        g_options = options;
        return 1;
    };
    EXPECT_EQ(bdvq_action_proj_mod(ctx(), &r), 1);
    // Only compared with 0: once the browser has closed, the handle must not be used to reach the
    // block.
    EXPECT_NE(g_options, 0u) << "the block the Options dialog made";
    /* Freed with the browser: the fixture counts the blocks left. */
}

TEST_F(Navigateur, ClosingTheWindowCancelsEvenWithARowChosen)
{
    ii p = nouveau_projet("p");
    nouveau_modele(p, "m");
    gui_repondre_dialogue([&](fenetre d) {
        // The row matters: with nothing selected, the test could not tell a cancelled choice from
        // a missing one.
        simul_liste_choisir(d, 4, 1);
        // Closes the window itself instead of pressing a button, and must end like Cancel: answer
        // 0 and no call to the action.
        simul_fermer(d);
    });
    apm_requete r = requete(APM_OUVRIR, APM_PROJETS_OUVRABLES, 0, 0, 0);
    EXPECT_EQ(bdvq_action_proj_mod(ctx(), &r), 0);
    EXPECT_TRUE(g_appels.empty());
}

TEST_F(Navigateur, WithoutAConnectionNothingOpensAndTheTriggerLeavesWithTheBrowser)
{
    // The base still exists; only the active connection is taken away, and it is put back for the
    // second half of the test.
    bdvq_connexion_active_poser(ctx(), nullptr);
    apm_requete r = requete(APM_OUVRIR, APM_PROJETS_OUVRABLES, 0, 0, 0);
    EXPECT_EQ(bdvq_action_proj_mod(ctx(), &r), 0);
    // An empty journal shows that no dialog was opened, so no reply had to be queued for this
    // call.
    EXPECT_TRUE(gui_journal().empty());
    bdvq_connexion_active_poser(ctx(), base);
    ii p = nouveau_projet("p");
    gui_repondre_dialogue([](fenetre d) { simul_presser(d, 2); });
    bdvq_action_proj_mod(ctx(), &r);
    /* A change after the browser closed reaches no trigger of it. */
    detruire(p);
    // The count of open browsers is back to 0, so nothing of the closed one is still registered
    // when the project is deleted.
    EXPECT_EQ(bdvq_etat_de(ctx())->navigateurs, 0u);
}

} // namespace
