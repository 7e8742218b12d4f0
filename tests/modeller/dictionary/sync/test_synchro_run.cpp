/*
** A model and a dictionary synchronised both ways: the dictionary takes the
** model's domains, a renamed domain is a modification, a domain the model
** lacks is deleted; the model takes the dictionary's new domain back; an
** evaluation changes nothing and still reports; the automatic propagation
** waits while a run works.  The report's lines are checked as written.
*/
#include "synchro_test.h"

#include "platform/base/gui/attente.h"
#include "platform/base/gui/liste.h"
#include "platform/base/sys_temps.h"
#include "modeller/integration/integration.h"
#include "modeller/shell/shell.h"

using namespace essai;

namespace {

/* The report without its date and elapsed time, which change from run to run. */
std::vector<std::string> rapport_stable(const std::string& chemin)
{
    std::vector<std::string> r;
    for (const std::string& l : lignes(fichier_lire(chemin)))
        if (l.rfind("Date: ", 0) != 0 && l.rfind("Elapsed time: ", 0) != 0) r.push_back(l);
    return r;
}

}  // namespace

TEST(SynchroRun, AModelUpdatesTheDictionaryAndTheReportSaysWhat)
{
    qor_run run = lancer([] {
        modele m = modele_creer(1, 1);
        diagramme_montrer(m);
        changer(m.base, [&] { texte_poser(m.base, m.projet, "projet", "nom", "Ventes"); });
        domaine_creer(m.base, m.projet, "Montant");
        domaine_creer(m.base, m.projet, "Code");
        dico_utiliser_cmd(0);
        dico_fen_rec* d = dico_rec();
        ASSERT_NE(d, nullptr);
        const ii projet_dico = premier_projet(d->base);
        /* A new dictionary takes the model's project alone. */
        EXPECT_EQ(domaines(d->base, projet_dico), std::vector<std::string>{});
        domaine_creer(d->base, projet_dico, "Ancien");

        gui_journal_effacer();
        const std::string rapport = chemin("vers_dico.txt");
        synchro_lancer(2315, rapport);
        /* Domains are added and modified, never deleted, unless asked. */
        EXPECT_EQ(domaines(d->base, projet_dico), (std::vector<std::string>{"Ancien", "Code", "Montant"}));
        /* The columns have no common item: the verification asks, Yes goes on. */
        EXPECT_EQ(alertes(), (std::vector<std::string>{
                                 "Some columns are not linked to a common item.\r\n\r\nDo you wish to continue?",
                                 "Update completed. Please consult report file."}));
        /* The model is as it was: its component set was built for the run only. */
        EXPECT_EQ(nb_occurrences(m.base, m.represent, "represent", "les_composante"), 0u);
        EXPECT_EQ(rapport_stable(rapport), (std::vector<std::string>{
            "          Update Report", "          =============", "", "",
            "Source Model:          Untitled1 - Untitled1, 1.0", "Target HVK Dictionary: Ventes", "",
            "Match method: Match using internal keys only", "", "", "",
            "Update Options", "",
            "     Selection Scope: all occurrences",
            "     Include Current VELQUOR Component Sets: yes",
            "     Include non-VELQUOR Component Sets: yes",
            "          Option: merge",
            "     Include comments: no", "",
            "     Options per concept", "",
            "          Data type: addition / modification",
            "          Domain: addition / modification",
            "          Common item: addition / modification",
            "          Data structure: addition / modification",
            "          Non-VQ component category: addition / modification",
            "          Non-VQ correspondence category: addition / modification",
            "          Target system: addition / modification", "", "", "",
            "Additions        (6 occurrences)", "",
            "     Current VQ component set:         (1 occurrence)", "",
            "          schema, Untitled1, 1.0", "",
            "     Domain:         (2 occurrences)", "",
            "          Code", "          Montant", "",
            "     VQ component:         (1 occurrence)", "",
            "          schema, Untitled1, 1.0; T1", "",
            "     VQ component category:         (1 occurrence)", "",
            "          VQ Table", "",
            "     VQ component characteristic:         (1 occurrence)", "",
            "          schema, Untitled1, 1.0; T1; C1", "", "",
            "Modifications", "", "     None", "", "",
            "Deletions", "", "     None", "", "",
            "Rejections", "", "     None", ""}));

        /* Run again: the dictionary matches by internal keys, nothing is left to do. */
        const std::string encore = chemin("encore.txt");
        synchro_lancer(2315, encore);
        const std::vector<std::string> l = rapport_stable(encore);
        const std::vector<std::string> fin(l.end() - 19, l.end());
        EXPECT_EQ(fin, (std::vector<std::string>{"Additions", "", "     None", "", "", "Modifications", "",
                                                "     None", "", "", "Deletions", "", "     None", "", "",
                                                "Rejections", "", "     None", ""}))
            << fichier_lire(encore);
        EXPECT_EQ(domaines(d->base, projet_dico), (std::vector<std::string>{"Ancien", "Code", "Montant"}));
    });
    EXPECT_TRUE(run.corps_execute);
    EXPECT_EQ(run.blocs_restants, 0u);
}

namespace {

/* The section of a report that starts with `titre`, up to the next pair of empty lines. */
std::vector<std::string> rapport_section(const std::string& chemin, const std::string& titre)
{
    const std::vector<std::string> l = lignes(fichier_lire(chemin));
    std::vector<std::string> r;
    bool dedans = false;
    for (size_t i = 0; i < l.size(); ++i) {
        if (!dedans && l[i].rfind(titre, 0) == 0) dedans = true;
        if (!dedans) continue;
        if (l[i].empty() && i + 1 < l.size() && l[i + 1].empty()) break;
        /* A domain's modification stamp is in seconds: whether the two sides'
        ** differ depends on the clock, not on what is tested. */
        if (l[i] == "               Modification Date" && i + 2 < l.size()) {
            i += 2;
            continue;
        }
        r.push_back(l[i]);
    }
    return r;
}

ii domaine_nomme(bd_base* b, const ii& projet, const char* nom)
{
    ii x{};
    ii_enum e;
    ii_enum_debut(b, &e, 0, &projet, attr("projet", "les_domaine"), &x);
    bool trouve = false;
    while (!trouve && ii_enum_suivant(&e)) trouve = texte(b, x, "domaine", "nom") == nom;
    ii_enum_fin(&e);
    return trouve ? x : ii{};
}

}  // namespace

TEST(SynchroRun, TheDictionaryUpdatesTheModelAndAnEvaluationChangesNothing)
{
    qor_run run = lancer([] {
        modele m = modele_creer(1, 1);
        diagramme_montrer(m);
        domaine_creer(m.base, m.projet, "Code");
        dico_utiliser_cmd(0);
        dico_fen_rec* d = dico_rec();
        ASSERT_NE(d, nullptr);
        const ii projet_dico = premier_projet(d->base);
        gui_repondre_alerte(REP_OUI);
        synchro_lancer(2315, chemin("aller.txt"));
        ASSERT_EQ(domaines(d->base, projet_dico), std::vector<std::string>{"Code"});

        /* The dictionary renames the domain and adds one. */
        changer(d->base, [&] {
            texte_poser(d->base, domaine_nomme(d->base, projet_dico, "Code"), "domaine", "nom", "Code postal");
        });
        domaine_creer(d->base, projet_dico, "Pays");

        /* Evaluate: the model stays as it is, the report tells what would change. */
        const std::string evaluation = chemin("evaluation.txt");
        gui_journal_effacer();
        synchro_lancer(2313, evaluation, [](fenetre dlg) {
            EXPECT_EQ(titre(dlg), "Evaluate Update Impacts");
            EXPECT_EQ(libelle(dlg, 1), "Evaluate");
            gui_repondre_dialogue([](fenetre r) {
                EXPECT_EQ(titre(r), "Evaluation Report");
                /* Values go with Modifications. */
                simul_cocher(r, 7, 1);
                simul_cocher(r, 6, 0);
                EXPECT_FALSE(dlg_est_actif_item(r, 7));
                EXPECT_EQ(dlg_get_porte(r, 7), 0);
                simul_cocher(r, 6, 1);
                simul_cocher(r, 7, 1);
                simul_presser(r, 1);
            });
            simul_presser(dlg, 4);
        });
        EXPECT_EQ(domaines(m.base, m.projet), std::vector<std::string>{"Code"});
        EXPECT_EQ(alertes(),
                  std::vector<std::string>{"Evaluation of update impacts completed. Please consult report file."});
        EXPECT_EQ(lignes(fichier_lire(evaluation))[0], "          Evaluation Report");
        /* The components' category the first run handed to the dictionary comes back too. */
        EXPECT_EQ(rapport_section(evaluation, "Additions"),
                  (std::vector<std::string>{"Additions        (2 occurrences)", "", "     Domain:         (1 occurrence)",
                                            "", "          Pays", "", "     VQ component category:         (1 occurrence)",
                                            "", "          VQ Table"}));
        /* Each side gave its first domain the logical target system of its own: the pair differs by key,
        ** which the report counts without a value to show. */
        EXPECT_EQ(rapport_section(evaluation, "Modifications"),
                  (std::vector<std::string>{"Modifications        (2 occurrences)", "",
                                            "     Domain:         (1 occurrence)", "", "          Code postal",
                                            "               Name", "                    Actual value: Code",
                                            "                    Potential value: Code postal", "",
                                            "     Target system:         (1 occurrence)", "", "          18"}));

        /* Update the model: it takes both; the report says Old and New. */
        const std::string maj = chemin("retour.txt");
        synchro_lancer(2314, maj, [](fenetre dlg) {
            EXPECT_EQ(titre(dlg), "Update a Model by a HVK Dictionary");
            EXPECT_FALSE(dlg_est_montre_item(dlg, 17));
        });
        EXPECT_EQ(domaines(m.base, m.projet), (std::vector<std::string>{"Code postal", "Pays"}));
        EXPECT_EQ(rapport_section(maj, "Modifications"),
                  (std::vector<std::string>{"Modifications        (2 occurrences)", "",
                                            "     Domain:         (1 occurrence)", "", "          Code postal",
                                            "               Name", "                    Old value: Code",
                                            "                    New value: Code postal", "",
                                            "     Target system:         (1 occurrence)", "", "          18"}));
        /* A synchronisation cannot be undone from the Edit menu. */
        EXPECT_EQ(bd_log_revert_possible(m.base, 1), 0u);
    });
    EXPECT_TRUE(run.corps_execute);
    EXPECT_EQ(run.blocs_restants, 0u);
}

TEST(SynchroRun, DeletionsChosenInTheConceptsDialogAndCancelRunsNothing)
{
    qor_run run = lancer([] {
        modele m = modele_creer(1, 1);
        diagramme_montrer(m);
        domaine_creer(m.base, m.projet, "Code");
        dico_utiliser_cmd(0);
        dico_fen_rec* d = dico_rec();
        ASSERT_NE(d, nullptr);
        const ii projet_dico = premier_projet(d->base);
        item_creer(d->base, projet_dico, "Ancien");

        /* Cancel in the main dialog runs nothing. */
        gui_repondre_dialogue([](fenetre dlg) { simul_presser(dlg, 2); });
        fen_evt e{};
        e.w[0] = EV_COMMANDE;
        e.w[1] = 2315;
        fm_send(dico_fenetre(), &e);
        EXPECT_EQ(items(d->base, projet_dico), std::vector<std::string>{"Ancien"});

        /* The Concepts dialog lists the default rows; Delete is turned on for common items. */
        std::vector<std::string> lignes_contenu;
        const std::string rapport = chemin("suppression.txt");
        gui_repondre_alerte(REP_OUI);
        synchro_lancer(2315, rapport, [&](fenetre dlg) {
            gui_repondre_dialogue([&](fenetre c) {
                EXPECT_EQ(titre(c), "Concepts to Update");
                for (int32_t i = 0; i < liste_get_nb(c, 14); ++i) {
                    char t[128] = "";
                    liste_get_texte(c, 14, i, 0, t, sizeof t);
                    lignes_contenu.push_back(t);
                }
                simul_liste_choisir(c, 14, 2);
                EXPECT_FALSE(dlg_est_actif_item(c, 4));
                simul_cocher(c, 17, 1);
                EXPECT_TRUE(dlg_est_actif_item(c, 4));
                simul_presser(c, 1);
            });
            simul_presser(dlg, 3);
        });
        EXPECT_EQ(lignes_contenu, (std::vector<std::string>{"data type", "domain", "common item", "data structure",
                                                            "non-VQ component category",
                                                            "non-VQ correspondence category", "target system"}));
        EXPECT_EQ(items(d->base, projet_dico), std::vector<std::string>{});
        EXPECT_EQ(domaines(d->base, projet_dico), std::vector<std::string>{"Code"});
        EXPECT_EQ(rapport_section(rapport, "Deletions"),
                  (std::vector<std::string>{"Deletions        (1 occurrence)", "", "     Common item:         (1 occurrence)",
                                            "", "          Ancien"}));
        const std::vector<std::string> p = rapport_section(rapport, "     Options per concept");
        EXPECT_NE(std::find(p.begin(), p.end(), "          Common item: addition / modification / deletion"), p.end());
    });
    EXPECT_TRUE(run.corps_execute);
    EXPECT_EQ(run.blocs_restants, 0u);
}

TEST(SynchroRun, TheElapsedTimeCountsDaysAndACancelledReportUndoesTheUpdate)
{
    qor_run run = lancer([] {
        modele m = modele_creer(1, 1);
        diagramme_montrer(m);
        domaine_creer(m.base, m.projet, "Code");
        dico_utiliser_cmd(0);
        dico_fen_rec* d = dico_rec();
        ASSERT_NE(d, nullptr);
        const ii projet_dico = premier_projet(d->base);

        /* The run ends one day, two hours, three minutes and four seconds after it began. */
        const int64_t debut = 1781000000;
        sys_set_maintenant([&] { return debut + (progress_cmd(qor_ctx(), PROGRESS_OUVERT) ? 93784 : 0); });
        gui_repondre_alerte(REP_OUI);
        const std::string long_ = chemin("long.txt");
        synchro_lancer(2315, long_);
        const std::vector<std::string> l = lignes(fichier_lire(long_));
        EXPECT_NE(std::find(l.begin(), l.end(), "Elapsed time: 1 day 02:03:04"), l.end());
        ASSERT_EQ(domaines(d->base, projet_dico), std::vector<std::string>{"Code"});

        /* Cancel pressed once the transfer is done: the report stops, the update is undone. */
        domaine_creer(m.base, m.projet, "Pays");
        sys_set_maintenant([&] {
            if (progress_cmd(qor_ctx(), PROGRESS_OUVERT)) simul_progression_annuler(qor_ctx());
            return debut;
        });
        gui_journal_effacer();
        gui_repondre_alerte(REP_OUI);
        const std::string annule = chemin("annule.txt");
        synchro_lancer(2315, annule);
        sys_set_maintenant(nullptr);
        EXPECT_EQ(domaines(d->base, projet_dico), std::vector<std::string>{"Code"});
        const std::vector<std::string> a = lignes(fichier_lire(annule));
        ASSERT_GE(a.size(), 2u);
        EXPECT_EQ(a.back(), "### Update cancelled.");
        EXPECT_EQ(alertes().back(), "Update cancelled.");

        /* The next run compiles its programs again and goes through. */
        gui_repondre_alerte(REP_OUI);
        synchro_lancer(2315, chemin("ensuite.txt"));
        EXPECT_EQ(domaines(d->base, projet_dico), (std::vector<std::string>{"Code", "Pays"}));
    });
    sys_set_maintenant(nullptr);
    EXPECT_TRUE(run.corps_execute);
    EXPECT_EQ(run.blocs_restants, 0u);
}

TEST(SynchroRun, ProjectsNotLinkedAreLinkedOnYesAndNotAskedAgain)
{
    qor_run run = lancer([] {
        /* A dictionary made with no diagram open has a project of its own. */
        dico_utiliser_cmd(0);
        dico_fen_rec* d = dico_rec();
        ASSERT_NE(d, nullptr);
        const ii projet_dico = premier_projet(d->base);
        changer(d->base, [&] { texte_poser(d->base, projet_dico, "projet", "nom", "Reference"); });
        modele m = modele_creer(1, 1);
        diagramme_montrer(m);
        /* Keys are made per database: give the dictionary's project a key of its own. */
        changer(d->base, [&] {
            bd_valeur v{};
            bdut_consulter(d->base, &projet_dico, attr("projet", "cle"), &v);
            v.octets[0] ^= 0x5A;
            bdut_modifier(d->base, &projet_dico, attr("projet", "cle"), &v);
        });
        ASSERT_NE(bd_get_ts(m.base, &m.projet), bd_get_ts(d->base, &projet_dico));
        domaine_creer(m.base, m.projet, "Code");

        gui_journal_effacer();
        gui_repondre_alerte(REP_OUI);   /* common items */
        gui_repondre_alerte(REP_OUI);   /* link the projects */
        synchro_lancer(2315, chemin("lier.txt"));
        ASSERT_GE(alertes().size(), 2u);
        EXPECT_EQ(alertes()[1], "The schema and the HVK dictionary are not linked to the same project.\r\n\r\n"
                                "Do you want to link the schema to the project of the HVK dictionary?");
        EXPECT_EQ(texte(m.base, m.projet, "projet", "nom"), "Reference");
        EXPECT_EQ(domaines(d->base, projet_dico), std::vector<std::string>{"Code"});

        gui_journal_effacer();
        gui_repondre_alerte(REP_OUI);
        synchro_lancer(2315, chemin("encore.txt"));
        EXPECT_EQ(alertes(), (std::vector<std::string>{
                                 "Some columns are not linked to a common item.\r\n\r\nDo you wish to continue?",
                                 "Update completed. Please consult report file."}));
    });
    EXPECT_TRUE(run.corps_execute);
    EXPECT_EQ(run.blocs_restants, 0u);
}

/* The automatic propagation is off while a run works, both ways, and comes
** back as it was after the run, also after a cancelled one. */
TEST(SynchroRun, AutomaticPropagationIsOffForTheRunAndComesBackAfterIt)
{
    qor_run run = lancer([] {
        modele m = modele_creer(1, 1);
        diagramme_montrer(m);
        domaine_creer(m.base, m.projet, "Code");
        dico_utiliser_cmd(0);
        dico_fen_rec* d = dico_rec();
        ASSERT_NE(d, nullptr);
        const ii projet_dico = premier_projet(d->base);

        static std::vector<int> pendant;
        static bool annuler = false;
        pendant.clear();
        sys_set_maintenant([] {
            if (progress_cmd(qor_ctx(), PROGRESS_OUVERT)) {
                pendant.push_back(propagation_auto_active);
                if (annuler) simul_progression_annuler(qor_ctx());
            }
            return int64_t(1781000000);
        });
        propagation_auto_active = 1;
        for (int32_t commande : {2315, 2314}) {
            if (commande == 2314) domaine_creer(d->base, projet_dico, "Pays");
            gui_repondre_alerte(REP_OUI);
            synchro_lancer(commande, chemin("propagation.txt"));
            EXPECT_EQ(propagation_auto_active, 1) << commande;
        }
        EXPECT_EQ(domaines(m.base, m.projet), (std::vector<std::string>{"Code", "Pays"}));

        annuler = true;
        domaine_creer(m.base, m.projet, "Ville");
        gui_repondre_alerte(REP_OUI);
        synchro_lancer(2315, chemin("annule.txt"));
        annuler = false;
        sys_set_maintenant(nullptr);
        EXPECT_EQ(lignes(fichier_lire(chemin("annule.txt"))).back(), "### Update cancelled.");
        EXPECT_EQ(propagation_auto_active, 1);
        ASSERT_GE(pendant.size(), 3u);
        EXPECT_EQ(std::count(pendant.begin(), pendant.end(), 0), std::ptrdiff_t(pendant.size()));
    });
    sys_set_maintenant(nullptr);
    EXPECT_TRUE(run.corps_execute);
    EXPECT_EQ(run.blocs_restants, 0u);
}

/* Matching by names as well as keys: a domain made on each side apart is one
** domain, not two; a model domain that takes the name of the dictionary
** domain its key matches elsewhere is rejected, not written over it. */
TEST(SynchroRun, SemanticMatchingJoinsNamesakesAndRejectsTwoSourcesForOneTarget)
{
    qor_run run = lancer([] {
        modele m = modele_creer(1, 1);
        diagramme_montrer(m);
        const ii code = domaine_creer(m.base, m.projet, "Code");
        dico_utiliser_cmd(0);
        dico_fen_rec* d = dico_rec();
        ASSERT_NE(d, nullptr);
        const ii projet_dico = premier_projet(d->base);
        gui_repondre_alerte(REP_OUI);
        synchro_lancer(2315, chemin("aller.txt"));
        ASSERT_EQ(domaines(d->base, projet_dico), std::vector<std::string>{"Code"});

        domaine_creer(d->base, projet_dico, "Pays");
        domaine_creer(m.base, m.projet, "Pays");
        changer(m.base, [&] { texte_poser(m.base, code, "domaine", "nom", "Code postal"); });
        domaine_creer(m.base, m.projet, "Code");

        const std::string rapport = chemin("semantique.txt");
        gui_repondre_alerte(REP_OUI);
        synchro_lancer(2315, rapport, [](fenetre dlg) { simul_cocher(dlg, 9, 0); });
        EXPECT_EQ(domaines(d->base, projet_dico), (std::vector<std::string>{"Code postal", "Pays"}))
            << fichier_lire(rapport);
        EXPECT_EQ(rapport_section(rapport, "Rejections"),
                  (std::vector<std::string>{"Rejections        (1 occurrence)", "", "     Domain:         (1 occurrence)",
                                            "", "          Code", "               Descriptor(s) in conflict:",
                                            "                    Name", "                         Source value: Code",
                                            "                         Target value: Code postal", ""}))
            << fichier_lire(rapport);

        /* Matched by internal keys only, namesakes are two domains: the
        ** dictionary refuses a second name, made or renamed, and the run
        ** takes that change back and goes on. */
        domaine_creer(d->base, projet_dico, "Ville");
        domaine_creer(m.base, m.projet, "Ville");
        domaine_creer(d->base, projet_dico, "Region");
        changer(m.base, [&] { texte_poser(m.base, code, "domaine", "nom", "Region"); });
        const std::string internes = chemin("internes.txt");
        gui_repondre_alerte(REP_OUI);
        synchro_lancer(2315, internes, [](fenetre dlg) {
            EXPECT_EQ(dlg_get_porte(dlg, 9), 0);
            simul_cocher(dlg, 9, 1);
        });
        EXPECT_EQ(domaines(d->base, projet_dico),
                  (std::vector<std::string>{"Code", "Code postal", "Pays", "Region", "Ville"}))
            << fichier_lire(internes);
        /* The renamed domain keeps its old name in the dictionary. */
        EXPECT_EQ(rapport_section(internes, "Rejections"),
                  (std::vector<std::string>{
                      "Rejections        (3 occurrences)", "", "     Domain:         (3 occurrences)", "",
                      "          Pays", "               Descriptor(s) in conflict:", "                    Name",
                      "                         Source value: Pays", "          Region",
                      "               Descriptor(s) in conflict:", "                    Name",
                      "                         Source value: Region", "                         Target value: Code postal",
                      "          Ville", "               Descriptor(s) in conflict:", "                    Name",
                      "                         Source value: Ville", ""}))
            << fichier_lire(internes);
        EXPECT_EQ(rapport_section(internes, "Additions"),
                  (std::vector<std::string>{"Additions        (1 occurrence)", "", "     Domain:         (1 occurrence)",
                                            "", "          Code"}));
    });
    EXPECT_TRUE(run.corps_execute);
    EXPECT_EQ(run.blocs_restants, 0u);
}

/* Comments go across only while the Concepts dialog's Comments box is on. */
TEST(SynchroRun, CommentsAreComparedAndWrittenOnlyWhenIncluded)
{
    qor_run run = lancer([] {
        modele m = modele_creer(1, 1);
        diagramme_montrer(m);
        const ii code = domaine_creer(m.base, m.projet, "Code", "Premier");
        dico_utiliser_cmd(0);
        dico_fen_rec* d = dico_rec();
        ASSERT_NE(d, nullptr);
        const ii projet_dico = premier_projet(d->base);
        gui_repondre_alerte(REP_OUI);
        synchro_lancer(2315, chemin("sans.txt"));
        const ii code_dico = domaine_nomme(d->base, projet_dico, "Code");
        ASSERT_FALSE(ii_est_nul(&code_dico));
        EXPECT_EQ(valeur(d->base, code_dico, "domaine", "notice"), "");

        changer(m.base, [&] { texte_poser(m.base, code, "domaine", "notice", "Second"); });
        const std::string sans = chemin("sans_encore.txt");
        gui_repondre_alerte(REP_OUI);
        synchro_lancer(2315, sans);
        /* (The domain may still count as modified: its stamp is in seconds.) */
        EXPECT_EQ(valeur(d->base, code_dico, "domaine", "notice"), "");

        const std::string avec = chemin("avec.txt");
        gui_repondre_alerte(REP_OUI);
        synchro_lancer(2315, avec, [](fenetre dlg) {
            gui_repondre_dialogue([](fenetre c) {
                simul_cocher(c, 9, 1);
                simul_presser(c, 1);
            });
            simul_presser(dlg, 3);
        });
        EXPECT_EQ(valeur(d->base, code_dico, "domaine", "notice"), "Second") << fichier_lire(avec);
        const std::vector<std::string> l = lignes(fichier_lire(avec));
        EXPECT_NE(std::find(l.begin(), l.end(), "     Include comments: yes"), l.end());
        const std::vector<std::string> modifs = rapport_section(avec, "Modifications");
        ASSERT_GE(modifs.size(), 5u) << fichier_lire(avec);
        EXPECT_EQ(modifs[0], "Modifications        (1 occurrence)");
        EXPECT_EQ(modifs[4], "          Code");

        /* A domain made while comments are included takes its comment. */
        domaine_creer(m.base, m.projet, "Pays", "Nation");
        gui_repondre_alerte(REP_OUI);
        synchro_lancer(2315, chemin("creation.txt"));
        EXPECT_EQ(valeur(d->base, domaine_nomme(d->base, projet_dico, "Pays"), "domaine", "notice"), "Nation");
    });
    EXPECT_TRUE(run.corps_execute);
    EXPECT_EQ(run.blocs_restants, 0u);
}

namespace {

ii valeur_creer(bd_base* b, const ii& projet, const ii& domaine, const char* texte_valeur, uint32_t sequence)
{
    ii v{};
    changer(b, [&] {
        bdut_add(b, &v, mf::comp("valeur_dom"));
        lier(b, v, "valeur_dom", "le_projet", projet);
        lier(b, v, "valeur_dom", "le_domaine", domaine);
        texte_poser(b, v, "valeur_dom", "valeur", texte_valeur);
        entier_poser(b, v, "valeur_dom", "sequence", sequence);
    });
    return v;
}

}  // namespace

/* A matched domain's values follow the source: one the source lacks is
** deleted under it, even at the place a new one takes. */
TEST(SynchroRun, AMatchedDomainTakesTheSourceValuesInPlaceOfItsOwn)
{
    qor_run run = lancer([] {
        modele m = modele_creer(1, 1);
        diagramme_montrer(m);
        const ii code = domaine_creer(m.base, m.projet, "Code");
        dico_utiliser_cmd(0);
        dico_fen_rec* d = dico_rec();
        ASSERT_NE(d, nullptr);
        const ii projet_dico = premier_projet(d->base);
        gui_repondre_alerte(REP_OUI);
        synchro_lancer(2315, chemin("aller.txt"));
        const ii code_dico = domaine_nomme(d->base, projet_dico, "Code");
        ASSERT_FALSE(ii_est_nul(&code_dico));

        valeur_creer(d->base, projet_dico, code_dico, "A", 1);
        valeur_creer(m.base, m.projet, code, "B", 1);
        const std::string rapport = chemin("valeurs.txt");
        gui_repondre_alerte(REP_OUI);
        synchro_lancer(2315, rapport);
        std::vector<std::string> v;
        ii x{};
        ii_enum e;
        ii_enum_debut(d->base, &e, 0, &code_dico, attr("domaine", "les_valeur_dom"), &x);
        while (ii_enum_suivant(&e))
            v.push_back(texte(d->base, x, "valeur_dom", "valeur") + " " + valeur(d->base, x, "valeur_dom", "sequence"));
        ii_enum_fin(&e);
        std::sort(v.begin(), v.end());
        EXPECT_EQ(v, (std::vector<std::string>{"B 1"})) << fichier_lire(rapport);
        EXPECT_EQ(rapport_section(rapport, "Deletions"),
                  (std::vector<std::string>{"Deletions        (1 occurrence)", "",
                                            "     Domain value:         (1 occurrence)", "", "          Code; 1"}));
    });
    EXPECT_TRUE(run.corps_execute);
    EXPECT_EQ(run.blocs_restants, 0u);
}

/* The log read back after the transfer credits the occurrence it changed to
** the entry that changed it, not to a rejected entry matched to the same
** target occurrence. */
TEST(SynchroRun, AModificationStaysReportedBesideARejectedNamesake)
{
    qor_run run = lancer([] {
        modele m = modele_creer(1, 1);
        diagramme_montrer(m);
        const ii code = domaine_creer(m.base, m.projet, "Code");
        const ii tmp = domaine_creer(m.base, m.projet, "Tmp");
        changer(m.base, [&] { bdut_detruire(m.base, &tmp); });
        dico_utiliser_cmd(0);
        dico_fen_rec* d = dico_rec();
        ASSERT_NE(d, nullptr);
        const ii projet_dico = premier_projet(d->base);
        gui_repondre_alerte(REP_OUI);
        synchro_lancer(2315, chemin("aller.txt"));
        ASSERT_EQ(domaines(d->base, projet_dico), std::vector<std::string>{"Code"});

        changer(m.base, [&] { texte_poser(m.base, code, "domaine", "nom", "Code postal"); });
        /* The namesake takes the handle freed before the dictionary was made:
        ** a lower one than the renamed domain's, so it comes first among the
        ** entries of the dictionary domain. */
        const ii nouveau = domaine_creer(m.base, m.projet, "Code");
        ASSERT_LT(nouveau.objet, code.objet);
        const std::string rapport = chemin("semantique.txt");
        gui_repondre_alerte(REP_OUI);
        synchro_lancer(2315, rapport, [](fenetre dlg) { simul_cocher(dlg, 9, 0); });
        EXPECT_EQ(domaines(d->base, projet_dico), std::vector<std::string>{"Code postal"});
        EXPECT_EQ(rapport_section(rapport, "Modifications"),
                  (std::vector<std::string>{"Modifications        (1 occurrence)", "", "     Domain:         (1 occurrence)",
                                            "", "          Code postal"}))
            << fichier_lire(rapport);

        /* The same pair again, the renamed domain now taking a name the
        ** dictionary already has: it is its rename that is refused and
        ** reported, beside the namesake. */
        domaine_creer(d->base, projet_dico, "Region");
        changer(m.base, [&] {
            texte_poser(m.base, code, "domaine", "nom", "Region");
            texte_poser(m.base, nouveau, "domaine", "nom", "Code postal");
        });
        const std::string refus = chemin("refus.txt");
        gui_repondre_alerte(REP_OUI);
        synchro_lancer(2315, refus);
        EXPECT_EQ(domaines(d->base, projet_dico), (std::vector<std::string>{"Code postal", "Region"}));
        const std::vector<std::string> rejets = rapport_section(refus, "Rejections");
        ASSERT_GE(rejets.size(), 3u) << fichier_lire(refus);
        EXPECT_EQ(rejets[2], "     Domain:         (2 occurrences)") << fichier_lire(refus);
        EXPECT_NE(std::find(rejets.begin(), rejets.end(), "                         Source value: Region"), rejets.end())
            << fichier_lire(refus);
    });
    EXPECT_TRUE(run.corps_execute);
    EXPECT_EQ(run.blocs_restants, 0u);
}
