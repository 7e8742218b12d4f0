/* Projects and models on the shared repository, inside a real run of qor
** whose work database stands for the connection: the delete check's
** refusals (a project still holding models, a chunk another user has open,
** the delete password, the No of the confirmation) and its success, the
** Delete From Repository command through the browser, the requests the
** three commands fill, the walk down a project, and the windows that go
** with a model's chunk. */
#include "../diagram/diagramme_test.h"

#include "modeller/modelfile/depot.h"
#include "repository/api/bdvq_int.h"
#include "repository/store/vq.h"

#include "platform/base/gui/dlg.h"
#include "platform/base/gui/liste.h"

namespace {

using namespace essai;

// Joins the text of each "alerte" entry of the journal, in order, each in its own brackets. Two
// alerts A and B give "[A][B]" and no alert gives "", so one comparison checks the wording, the
// number and the order of the alerts.
std::string alertes()
{
    std::string t;
    for (const gui_trace& g : gui_journal())
        if (g.genre == "alerte") t += "[" + g.texte + "]";
    return t;
}

/* The model's project made the active connection for the time of a body. */
struct connexion_garde {
    // The destructor sets the active connection to null rather than to what it was before, so
    // these guards must not be nested: the inner one would leave the outer body without its
    // connection. It also runs when an ASSERT leaves the body early.
    explicit connexion_garde(bd_base* b) { bdvq_connexion_active_poser(mf::ctx(), b); }
    ~connexion_garde() { bdvq_connexion_active_poser(mf::ctx(), nullptr); }
};

bool existe(bd_base* b, const ii& o)
{
    return bd_pii_existe(b, &o) != 0;
}

/* Another connection that uses every chunk, under the name "bob". */
uint32_t utilise_par_bob(db_contexte*, db_objet, char* nom, void*)
{
    // The bound counts the terminating zero, so nom must offer 241 bytes. With a null nom only the
    // answer 1 is given.
    if (nom) std::snprintf(nom, 241, "%s", "bob");
    return 1;
}

TEST(Depot, TheDeleteCheckRefusesAndTellsWhy)
{
    qor_run r = lancer([] {
        modele m = modele_creer(1, 1);
        connexion_garde c(m.base);
        // Emptied before each check, since the comparisons below are on the whole text of the
        // journal's alerts.
        gui_journal_effacer();
        /* A project that still holds a model. */
        EXPECT_EQ(depot_supprimer_verifier(&m.projet), 0);
        EXPECT_EQ(alertes(), "[This project may not be deleted because it still contains models.]");
        /* The user's No (the default answer) keeps the model. */
        gui_journal_effacer();
        // The answer has to be set beforehand, because the question is raised and answered inside
        // the call that follows.
        gui_repondre_alerte(REP_NON);
        EXPECT_EQ(depot_supprimer_verifier(&m.schema), 0);
        EXPECT_EQ(alertes(), "[This operation is not reversible.\r\n\r\nDo you really want to delete the selected model?]");
        EXPECT_TRUE(existe(m.base, m.schema));
        /* A model another user has open names that user; nothing is asked. */
        const vq_connexions avant = *vq_connexions_de(m.base->racine);
        vq_connexions autre = avant;
        autre.utilise_par = &utilise_par_bob;
        vq_connexions_poser(m.base->racine, &autre);
        gui_journal_effacer();
        // No answer is prepared here. If the confirmation were raised as well, alertes() would
        // hold a second bracketed text and the comparison would fail.
        EXPECT_EQ(depot_supprimer_verifier(&m.schema), 0);
        vq_connexions_poser(m.base->racine, &avant);
        EXPECT_EQ(alertes(), "[This model may not be deleted because it is currently being used by \"bob\".]");
        EXPECT_TRUE(existe(m.base, m.schema));
    });
    EXPECT_EQ(r.statut, 0);
}

TEST(Depot, ADeletePasswordIsAskedFirst)
{
    qor_run r = lancer([] {
        modele m = modele_creer(0, 0);
        connexion_garde c(m.base);
        bd_log_garde g(m.base, "mdp");
        bd_valeur v{};
        // The value takes the type the attribute itself declares. What gets stored is the result
        // of str_to_code on "d", not the raw text.
        v.type = attr("repres_velq", "mot_passe_sup")->pmtype;
        ASSERT_EQ(str_to_code(mf::ctx(), bd_val(&v), "d"), 0);
        bdut_modifier(m.base, &m.schema, attr("repres_velq", "mot_passe_sup"), &v);
        g.fin();
        std::string invite;
        // Registered before the check, which opens the password dialog. The label is read before
        // button 2 is pressed, while the dialog is still there, and kept in a variable that
        // outlives it.
        gui_repondre_dialogue([&](fenetre d) {
            invite = dlg_libelle(d, 5);
            simul_presser(d, 2);
        });
        gui_journal_effacer();
        EXPECT_EQ(depot_supprimer_verifier(&m.schema), 0);
        EXPECT_EQ(invite, "Enter password for Delete access:");
        EXPECT_EQ(alertes(), "") << "refused before the question";
        EXPECT_TRUE(existe(m.base, m.schema));
    });
    EXPECT_EQ(r.statut, 0);
}

// Each of the three answers serves one showing of the browser, in the order they are registered.
// The rows seen go from 2 (project and model) to 1 (project) to 0. The model has to go first,
// since a project that still holds one is refused.
TEST(Depot, DeleteFromRepositoryDeletesTheChosenModelThenItsEmptyProject)
{
    qor_run r = lancer([] {
        modele m = modele_creer(1, 1);
        connexion_garde c(m.base);
        std::vector<std::vector<std::string>> vues;
        auto lire = [&](fenetre d) {
            std::vector<std::string> l;
            for (int32_t i = 0, n = liste_get_nb(d, 4); i < n; ++i) {
                // Zeroed for each row, so that no text of the row before can be taken for this
                // one's.
                char t[300] = {};
                liste_get_texte(d, 4, i, 0, t, sizeof t);
                l.push_back(t);
            }
            vues.push_back(l);
        };
        /* The model (row 1), Yes; the browser stays open: the project (row 0), Yes; then Cancel. */
        gui_repondre_dialogue([&](fenetre d) {
            lire(d);
            simul_liste_choisir(d, 4, 1);
            // Set before the press, which is what leads to the confirmation.
            gui_repondre_alerte(REP_OUI);
            simul_presser(d, 1);
        });
        gui_repondre_dialogue([&](fenetre d) {
            lire(d);
            simul_liste_choisir(d, 4, 0);
            gui_repondre_alerte(REP_OUI);
            simul_presser(d, 1);
        });
        gui_repondre_dialogue([&](fenetre d) {
            lire(d);
            simul_presser(d, 2);
        });
        // The result is 1 although the last dialog is cancelled: the deletions made before it are
        // what count.
        EXPECT_EQ(depot_supprimer_cmd(), 1);
        ASSERT_EQ(vues.size(), 3u);
        ASSERT_EQ(vues[0].size(), 2u) << "one project, expanded at once, with its model";
        EXPECT_EQ(vues[1].size(), 1u) << "the model's row went";
        EXPECT_TRUE(vues[2].empty());
        EXPECT_FALSE(existe(m.base, m.schema));
        EXPECT_FALSE(existe(m.base, m.projet));
        // The journal also holds the two confirmations, so the test looks for a word that must be
        // absent instead of expecting no alert.
        EXPECT_EQ(alertes().find("refreshed"), std::string::npos) << alertes();
    });
    EXPECT_EQ(r.statut, 0);
}

TEST(Depot, TheCommandsFillTheirRequests)
{
    qor_run r = lancer([] {
        struct cas {
            uint32_t genre, sans_selection, projet, rester, niveaux;
            const char *projet_libelle, *modele_libelle;
            bool options;
        };
        // Add alone sets sans_selection, Delete alone sets rester and stops at 2 levels, and Open
        // alone has an options procedure.
        const cas table[] = {
            {APM_OUVRIR, 0, 0, 0, 3, "Open", "Open", true},
            {APM_AJOUTER, 1, 1, 0, 3, "Add", "Add...", false},
            {APM_SUPPRIMER, 0, 1, 1, 2, "Delete", "Delete", false},
        };
        for (const cas& c : table) {
            // A new zeroed request for each command, so that a field filled for the previous one
            // cannot satisfy this one's checks.
            apm_requete q{};
            depot_requete_remplir(&q, c.genre, nullptr);
            EXPECT_EQ(q.sans_selection, c.sans_selection) << c.genre;
            EXPECT_EQ(q.projet, c.projet) << c.genre;
            EXPECT_EQ(q.rester, c.rester) << c.genre;
            EXPECT_EQ(q.niveaux, c.niveaux) << c.genre;
            EXPECT_STREQ(q.libelle_projet, c.projet_libelle) << c.genre;
            EXPECT_STREQ(q.libelle_modele, c.modele_libelle) << c.genre;
            EXPECT_EQ(q.options_proc != nullptr, c.options) << c.genre;
            EXPECT_EQ(q.liste_textes, 21031u);
            EXPECT_EQ(q.enfants, &depot_schemas_enfants);
        }
        apm_requete q{};
        depot_requete_remplir(&q, APM_SUPPRIMER, nullptr);
        EXPECT_NE(q.action, nullptr) << "Delete acts through the delete check";
        EXPECT_EQ(mf::liste(21031, 3), "To delete a sub-schema, use the List of Schemas window accessible from the Schema menu.");
    });
    EXPECT_EQ(r.statut, 0);
}

TEST(Depot, TheWalkVisitsEachSchemaOnceAtItsDepth)
{
    qor_run r = lancer([] {
        modele m = modele_creer(0, 0);
        bd_base* b = m.base;
        ii sous{}, diagramme{};
        {
            bd_log_garde g(b, "sous");
            bdut_add(b, &sous, mf::comp("repres_velq"));
            // The sub-schema is linked both to the project and to its super-schema, so a walk
            // could reach it by two paths. The expected lists hold it once, at depth 2.
            lier(b, sous, "repres_velq", "le_projet", m.projet);
            lier(b, sous, "repres_velq", "le_repres_velq_su", m.schema);
            texte_poser(b, sous, "repres_velq", "nom", "S");
            bdut_add(b, &diagramme, mf::comp("diagramme"));
            lier(b, diagramme, "diagramme", "le_repres_velq", sous);
            g.fin();
        }
        using visite = std::vector<std::pair<db_objet, int>>;
        // Collects (object, depth) pairs in visiting order. The callback captures nothing and gets
        // the vector through its void pointer.
        auto marcher = [&](const ii& depart, uint32_t flags) {
            visite v;
            hierarchie_parcourir_occ(b, &depart, flags, [](bd_base*, const ii* o, int p, void* x) {
                static_cast<visite*>(x)->push_back({o->objet, p});
            }, &v);
            return v;
        };
        EXPECT_EQ(marcher(m.projet, HIER_PROJET | HIER_SCHEMA),
                  (visite{{m.projet.objet, 0}, {m.schema.objet, 1}, {sous.objet, 2}}))
            << "the sub-schema comes under its super-schema, not beside it";
        // Depth does not depend on the flags or the starting point: the schema stays at 1 when the
        // project is left out, and also when the walk starts from the schema itself.
        EXPECT_EQ(marcher(m.projet, HIER_SCHEMA | HIER_SANS_SOUS_SCHEMAS), (visite{{m.schema.objet, 1}}));
        EXPECT_EQ(marcher(m.schema, HIER_SCHEMA), (visite{{m.schema.objet, 1}, {sous.objet, 2}}));
        /* Diagrams come with their schema's depth; flag 8 keeps the sub-schema's out. */
        visite diagrammes = marcher(m.schema, HIER_DIAGRAMMES);
        // Calling back() on an empty vector is undefined, hence the ASSERT. Only the last visit is
        // compared, so the root schema may have diagrams of its own before it.
        ASSERT_FALSE(diagrammes.empty());
        EXPECT_EQ(diagrammes.back(), (std::pair<db_objet, int>{diagramme.objet, 2}));
        for (const auto& d : marcher(m.schema, HIER_DIAGRAMMES | HIER_SANS_SOUS_SCHEMAS))
            EXPECT_NE(d.first, diagramme.objet);
        std::vector<db_objet> enfants;
        depot_schemas_enfants(b, &m.schema, &enfants);
        EXPECT_EQ(enfants, std::vector<db_objet>{sous.objet});
    });
    EXPECT_EQ(r.statut, 0);
}

TEST(Depot, AModelsWindowsLeaveWithItsChunk)
{
    qor_run r = lancer([] {
        modele m = modele_creer(1, 1);
        // A second model serves as the control: its diagram d3 must keep its record and window
        // when the first model's chunk goes.
        modele autre = modele_creer(0, 0);
        bd_base* b = m.base;
        ii d1 = diagramme_ajouter(b, m, 1), d2 = diagramme_ajouter(b, m, 1), d3 = diagramme_ajouter(b, autre, 1);
        for (const ii* d : {&d1, &d2, &d3}) {
            ASSERT_NE(record(*d), nullptr);
            ASSERT_NE(record(*d)->fenetre, 0u);
        }
        // The handles are copied now because the records of d1 and d2 are gone after the removal,
        // while fen_existe still needs something to ask about.
        fenetre f1 = record(d1)->fenetre, f2 = record(d2)->fenetre, f3 = record(d3)->fenetre;
        // With f1 active and f2 not, the removal has to close both an active window and an
        // inactive one.
        fen_set_active(appli()->bureau, f1);
        bd_remove_ii_chunk2(b, &m.schema, 1);
        EXPECT_EQ(record(d1), nullptr);
        EXPECT_EQ(record(d2), nullptr);
        EXPECT_FALSE(fen_existe(f1));
        EXPECT_FALSE(fen_existe(f2));
        ASSERT_NE(record(d3), nullptr) << "another model's window stays";
        EXPECT_TRUE(fen_existe(f3));
        /* Loaded again, its diagrams are set up without failing the load. */
        EXPECT_EQ(bd_add_ii_chunk2(b, &m.schema, 1), 1u);
    });
    EXPECT_EQ(r.statut, 0);
}

} // namespace
