/*
** The dictionary window and its files, driven as a user would: Use HVK
** Dictionary makes one window and then only brings it forward; the window
** names its project and follows changes to it; Save asks for a name once,
** writes a dictionary file ("DIC", "D") through the model files and leaves
** nothing to save; Open reads it back into a window of its own and refuses
** a component set; closing a modified dictionary asks first, and Cancel keeps
** it.
*/
#include "dico_test.h"

#include "modeller/targethost/cible_hote.h"
#include "platform/base/gui/menu.h"
#include "platform/base/val_types.h"

using namespace essai;

namespace {

/* The version record of a file: the lines of its "VERSION" section. */
std::vector<std::string> version_lignes(const std::string& octets)
{
    std::vector<std::string> r;
    for (const section& s : sections(octets)) {
        if (s.tag != "VERSION") continue;
        // The lines begin four bytes past champ and end before fin: with champ 10 and fin 40, 26
        // bytes are taken from offset 14.
        const std::string charge = octets.substr(s.champ + 4, s.fin - s.champ - 4);
        size_t p = 0;
        // A line counts once its newline is found, so "a\nb\nc" gives "a" and "b" and drops the
        // unfinished "c"; two newlines in a row give an empty line.
        for (size_t nl; (nl = charge.find('\n', p)) != std::string::npos; p = nl + 1) r.push_back(charge.substr(p, nl - p));
    }
    return r;
}

/* The kind line holds the kind's code, or its name where the model files know one. */
bool genre_est(const std::string& octets, std::initializer_list<const char*> genres)
{
    const std::vector<std::string> v = version_lignes(octets);
    // The size test comes first because v[0] and v[2] are read without a further check; a file
    // with no such section, or with fewer than three lines, simply does not match.
    if (v.size() < 3 || v[0] != "DIC") return false;
    for (const char* g : genres)
        if (v[2] == g) return true;
    return false;
}

}  // namespace

TEST(DicoFenetre, UseMakesOneWindowThatFollowsItsProjectAndSavesIntoADictionaryFile)
{
    // A failed ASSERT returns from the lambda, not from the test, so the checks on run at the end
    // are still made.
    qor_run run = lancer([] {
        EXPECT_EQ(dico_fen_existe(), 0);
        EXPECT_EQ(dico_base_get(), nullptr);
        /* Tools > Use HVK Dictionary, from the desktop's menu. */
        ASSERT_EQ(simul_menu(appli()->bureau, 1555), 1);
        const fenetre f = dico_fenetre();
        ASSERT_NE(f, 0u);
        EXPECT_EQ(dico_fen_existe(), 1);
        dico_utiliser_cmd(0);
        // The second command must give back the same handle, which is how reuse is told apart from
        // a second window.
        EXPECT_EQ(dico_fenetre(), f);
        dico_fen_rec* r = dico_rec();
        ASSERT_NE(r, nullptr);
        bd_base* b = r->base;
        EXPECT_EQ(dico_base_get(), b);
        EXPECT_EQ(dico_base_genre(b), DICO_GENRE_DICTIONNAIRE);
        EXPECT_EQ(bd_get_nb_projet(b), 1u);
        EXPECT_EQ(titre(f), std::string("(") + r->no_projet + ") HVK Dictionary: Untitled");
        EXPECT_EQ(libelle(f, 1), texte(b, premier_projet(b), "projet", "nom"));
        EXPECT_EQ(dico_modifie(r), 0);

        /* A change of the project shows at once and makes the dictionary modified. */
        const ii projet = premier_projet(b);
        changer(b, [&] {
            texte_poser(b, projet, "projet", "nom", "Comptes");
            texte_poser(b, projet, "projet", "organisation", "Velquor");
        });
        EXPECT_EQ(libelle(f, 1), "Comptes");
        EXPECT_EQ(libelle(f, 2), "Velquor");
        EXPECT_EQ(dico_modifie(r), 1);
        std::string l;
        dico_base_libelle(&l, b, nullptr);
        EXPECT_EQ(l, "Untitled");

        /* Save asks for a name (proposing "Untitled"), then writes silently. */
        const std::string nom = chemin("comptes.hvk");
        // The answer has to be queued before the save, which takes its file name from this script.
        fic_script_ajouter(nom.c_str());
        EXPECT_EQ(dico_sauver(r, 0), 1);
        EXPECT_EQ(fic_script_derniere_demande().nom_propose, "Untitled");
        EXPECT_EQ(dico_modifie(r), 0);
        EXPECT_EQ(r->sans_titre, 0);
        // The title now shows the full path that was given, in place of "Untitled".
        EXPECT_EQ(titre(f), std::string("(") + r->no_projet + ") HVK Dictionary: " + nom);
        const std::string octets = lire_fichier(nom);
        EXPECT_TRUE(genre_est(octets, {"D"})) << ::testing::PrintToString(version_lignes(octets));
        std::vector<std::string> tags;
        for (const section& s : sections(octets)) tags.push_back(s.tag);
        // The whole list is compared, so a section that is missing, added or out of order fails
        // here.
        EXPECT_EQ(tags, (std::vector<std::string>{"VERSION", "CVT", "APPL", "DB"}));
        EXPECT_NE(valeur(b, projet, "projet", "date_modif"), "");
        // Asked again once date_modif is known to be filled: that field must not count as a change
        // still to be saved.
        EXPECT_EQ(dico_modifie(r), 0);
        changer(b, [&] { texte_poser(b, projet, "projet", "responsable", "Anne"); });
        EXPECT_EQ(libelle(f, 3), "Anne");
        // No name is queued for this second save; it has to reuse the file chosen by the first
        // one.
        EXPECT_EQ(dico_sauver(r, 0), 1);
        EXPECT_EQ(fic_script_restant(), 0u);

        /* HVK Dictionary > Close on an unmodified dictionary asks nothing and releases its database. */
        gui_journal_effacer();
        fen_evt fermer{};
        fermer.w[0] = EV_COMMANDE;
        fermer.w[1] = 2308;
        // The close releases the database, so r and b are not used after this point; the reopened
        // dictionary gets its own record, o.
        EXPECT_EQ(fm_send(f, &fermer), 1);
        EXPECT_EQ(dico_fenetre(), 0u);
        EXPECT_TRUE(alertes().empty());
        EXPECT_EQ(dico_base_get(), nullptr);
        EXPECT_EQ(dico_fen_existe(), 0);

        /* Open reads it back into a window of its own. */
        fic_script_ajouter(nom.c_str());
        dico_ouvrir();
        dico_fen_rec* o = dico_rec();
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o->sans_titre, 0);
        EXPECT_EQ(dico_modifie(o), 0);
        // "Comptes" went out with the first save and "Anne" with the second, so finding both shows
        // that the silent save reached the same file.
        EXPECT_EQ(libelle(o->fenetre, 1), "Comptes");
        EXPECT_EQ(libelle(o->fenetre, 3), "Anne");
        EXPECT_EQ(texte(o->base, premier_projet(o->base), "projet", "nom"), "Comptes");
        /* Every project of a dictionary has a target system. */
        EXPECT_EQ(nb_occurrences(o->base, premier_projet(o->base), "projet", "les_sgbd"), 1u);
    });
    // Without this check, a body that was never entered would pass, since none of its expectations
    // could fail.
    EXPECT_TRUE(run.corps_execute);
    // Read after lancer has returned, when the run is over and nothing of it may be left.
    EXPECT_EQ(run.blocs_restants, 0u);
}

TEST(DicoFenetre, NewCopiesTheFrontModelsProjectAndAModifiedDictionaryAsksBeforeItGoes)
{
    qor_run run = lancer([] {
        modele m = modele_creer(1, 1);
        diagramme_montrer(m);
        // The project and the component get different names, so the labels below tell which of the
        // two was copied.
        changer(m.base, [&] {
            texte_poser(m.base, m.projet, "projet", "nom", "Ventes");
            texte_poser(m.base, m.projet, "projet", "organisation", "Nord");
            texte_poser(m.base, m.represent, "represent", "nom", "Stock");
            texte_poser(m.base, m.represent, "represent", "version", "2");
        });
        EXPECT_EQ(dico_base_genre(m.base), DICO_GENRE_MODELE);
        std::string l;
        // The label joins the name and the version of the component: "Stock" and "2" give "Stock,
        // 2".
        dico_base_libelle(&l, m.base, &m.schema);
        EXPECT_EQ(l, "Stock, 2");

        dico_utiliser_cmd(0);
        dico_fen_rec* r = dico_rec();
        ASSERT_NE(r, nullptr);
        const fenetre premiere = r->fenetre;
        // The project is copied into a database of the dictionary's own; the model's database is
        // not shared.
        EXPECT_NE(r->base, m.base);
        EXPECT_EQ(libelle(premiere, 1), "Ventes");
        EXPECT_EQ(libelle(premiere, 2), "Nord");
        // Taking over the project's texts is part of making the dictionary and leaves nothing to
        // save.
        EXPECT_EQ(dico_modifie(r), 0);

        /* New over a modified dictionary: Cancel keeps it and makes nothing. */
        changer(r->base, [&] { texte_poser(r->base, premier_projet(r->base), "projet", "nom", "Autre"); });
        gui_journal_effacer();
        // The answer is queued before the command is sent, because the question comes up while
        // fm_send is still running.
        gui_repondre_alerte(REP_ANNULER);
        fen_evt e{};
        e.w[0] = EV_COMMANDE;
        e.w[1] = 2305;
        // The command returns 1 although the user cancelled, so the outcome is read from the
        // window and its database, not from this result.
        EXPECT_EQ(fm_send(premiere, &e), 1);
        EXPECT_EQ(alertes(), std::vector<std::string>{"Save \"Untitled\" before closing?"});
        EXPECT_EQ(dico_fenetre(), premiere);
        EXPECT_EQ(dico_rec()->base, r->base);
        /* Closing it: Cancel keeps it. */
        gui_repondre_alerte(REP_ANNULER);
        // Called directly, the close does report the refusal: 0 when the dictionary stays, against
        // 1 when it goes.
        EXPECT_EQ(dico_fen_fermer(), 0);
        EXPECT_EQ(dico_fenetre(), premiere);

        /* No: the old one goes unsaved, the new one is made. */
        gui_repondre_alerte(REP_NON);
        // The same event is sent again, now answered No. The old window goes with this call, so r
        // is not read afterwards and premiere serves for comparison only.
        EXPECT_EQ(fm_send(premiere, &e), 1);
        EXPECT_NE(dico_fenetre(), 0u);
        EXPECT_NE(dico_fenetre(), premiere);
        // The name is "Ventes" and not "Autre": the new dictionary copies the model's project
        // again and takes nothing from the one just dropped.
        EXPECT_EQ(libelle(dico_fenetre(), 1), "Ventes");

        /* Save is offered only once there is something to save; the
        ** synchronisation needs a diagram. */
        menu_h menu = fen_get_menu(dico_fenetre());
        ASSERT_NE(menu, 0u);
        e.w[0] = EV_MENU_ETAT;
        // The menu items are brought up to date by this event, so it must be sent before their
        // state is read.
        fm_send(dico_fenetre(), &e);
        EXPECT_FALSE(menu_est_actif(menu, 2309));
        EXPECT_TRUE(menu_est_actif(menu, 2310));
        EXPECT_TRUE(menu_est_actif(menu, 2314));
        EXPECT_FALSE(menu_est_actif(menu, 775));
    });
    EXPECT_TRUE(run.corps_execute);
    EXPECT_EQ(run.blocs_restants, 0u);
}

TEST(DicoFenetre, CancelAtAModifiedDictionarysQuestionStopsTheQuit)
{
    qor_run run = lancer([] {
        ASSERT_EQ(simul_menu(appli()->bureau, 1555), 1);
        dico_fen_rec* r = dico_rec();
        ASSERT_NE(r, nullptr);
        const fenetre f = r->fenetre;
        // The change is what makes the quit ask; an unmodified dictionary closes without a
        // question.
        changer(r->base, [&] { texte_poser(r->base, premier_projet(r->base), "projet", "nom", "Autre"); });
        fen_evt quitter{};
        quitter.w[0] = EV_FERMER;
        gui_journal_effacer();
        gui_repondre_alerte(REP_ANNULER);
        // 0 means that the quit was stopped; the same event gives 1 further down, once the answer
        // is No.
        EXPECT_EQ(fm_send(appli()->bureau, &quitter), 0);
        EXPECT_EQ(alertes(), std::vector<std::string>{"Save \"Untitled\" before closing?"});
        EXPECT_EQ(dico_fenetre(), f);
        /* No lets it go unsaved, and the quit with it. */
        gui_repondre_alerte(REP_NON);
        EXPECT_EQ(fm_send(appli()->bureau, &quitter), 1);
        EXPECT_EQ(dico_fen_existe(), 0);
    });
    EXPECT_TRUE(run.corps_execute);
    EXPECT_EQ(run.blocs_restants, 0u);
}

TEST(DicoFenetre, OpenRefusesAComponentSetFile)
{
    qor_run run = lancer([] {
        modele m = modele_creer(2, 2);
        const std::string ensemble = chemin("stock.hvr");
        verif_options_poser(0, 0, 0);
        // The file has to be really written: if it were missing, the refusal below would prove
        // nothing about component sets.
        ASSERT_EQ(modele_dico_sauver(0, m.base, &m.projet, &m.represent, ensemble.c_str()), 1);
        ASSERT_TRUE(std::filesystem::exists(ensemble));
        EXPECT_TRUE(genre_est(lire_fichier(ensemble), {"M", "MODEL"})) << ::testing::PrintToString(version_lignes(lire_fichier(ensemble)));
        // Counted after the model is made and saved, right before the opening, so a database left
        // behind by the refused file would show as one more.
        const size_t avant = data_base_nb(qor_ctx());
        gui_journal_effacer();
        fic_script_ajouter(ensemble.c_str());
        dico_ouvrir();
        EXPECT_EQ(dico_fenetre(), 0u);
        EXPECT_EQ(data_base_nb(qor_ctx()), avant);
        // One alert tells the user of the refusal; its wording is not checked.
        EXPECT_EQ(alertes().size(), 1u);
    });
    EXPECT_TRUE(run.corps_execute);
    EXPECT_EQ(run.blocs_restants, 0u);
}

/* Save keeps the one target system that holds domains; Open numbers a domain's values again
** in the order of their text. */
TEST(DicoFenetre, SaveKeepsOneTargetSystemAndOpenRenumbersDomainValues)
{
    qor_run run = lancer([] {
        dico_nouveau();
        dico_fen_rec* r = dico_rec();
        ASSERT_NE(r, nullptr);
        bd_base* b = r->base;
        const ii projet = premier_projet(b);
        ii gardee{}, autre{}, domaine{};
        changer(b, [&] {
            cible_occ_creer(900, &projet, &gardee);
            cible_occ_creer(901, &projet, &autre);
            bdut_add(b, &domaine, mf::comp("domaine"));
            lier(b, domaine, "domaine", "le_projet", projet);
            // This link decides which target system survives the save: 900 holds a domain, 901
            // holds none.
            lier(b, domaine, "domaine", "le_sgbd", gardee);
            texte_poser(b, domaine, "domaine", "nom", "COLOUR");
        });
        std::vector<ii> valeurs;
        // The values are made in the reverse of their text order, each in a change of its own, so
        // renumbering on Open has something to move.
        for (const char* t : {"red", "Blue"})
            changer(b, [&] {
                ii v{};
                bdut_add(b, &v, mf::comp("valeur_dom"));
                lier(b, v, "valeur_dom", "le_domaine", domaine);
                lier(b, v, "valeur_dom", "le_projet", projet);
                texte_poser(b, v, "valeur_dom", "valeur", t);
                valeurs.push_back(v);
            });
        // "red" was made first and holds 10 for now; after the reopening it must hold 20, which
        // shows that the numbers were assigned anew.
        ASSERT_EQ(valeur(b, valeurs[0], "valeur_dom", "sequence"), "10");
        // Two were added above and the project may already have had one, hence a lower bound. It
        // makes sure that the count of 1 after the save is a real reduction.
        ASSERT_GE(nb_occurrences(b, projet, "projet", "les_sgbd"), 2u);

        const std::string nom = chemin("cibles.hvk");
        fic_script_ajouter(nom.c_str());
        ASSERT_EQ(dico_sauver(r, 0), 1);
        EXPECT_EQ(nb_occurrences(b, projet, "projet", "les_sgbd"), 1u);
        // cible_occ_trouver takes no database argument, so b is made the current one before the
        // two searches.
        data_base_switch(b);
        ii reste{};
        EXPECT_TRUE(cible_occ_trouver(900, &projet, &reste));
        EXPECT_FALSE(cible_occ_trouver(901, &projet, &reste));
        // The save itself removes target systems from the open database, and that must not leave
        // the dictionary modified.
        EXPECT_EQ(dico_modifie(r), 0);

        // r, b and the identifiers taken from them end their use here; the project is looked up
        // again in the reopened database.
        ASSERT_EQ(dico_fen_fermer(), 1);
        fic_script_ajouter(nom.c_str());
        dico_ouvrir();
        dico_fen_rec* o = dico_rec();
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(dico_modifie(o), 0);
        const ii p = premier_projet(o->base);
        std::vector<std::string> ordre;
        ii d{}, v{};
        ii_enum e;
        ii_enum_debut(o->base, &e, 0, &p, attr("projet", "les_domaine"), &d);
        // Each step puts the next domain into d, which the inner enumeration then takes as its
        // parent. Both enumerations are closed with ii_enum_fin, the inner one before the outer
        // moves on.
        while (ii_enum_suivant(&e)) {
            ii_enum f;
            ii_enum_debut(o->base, &f, 0, &d, attr("domaine", "les_valeur_dom"), &v);
            while (ii_enum_suivant(&f))
                ordre.push_back(valeur(o->base, v, "valeur_dom", "sequence") + " " +
                                valeur(o->base, v, "valeur_dom", "valeur"));
            ii_enum_fin(&f);
        }
        ii_enum_fin(&e);
        // Sorted because the order of enumeration is not under test; the number at the start of
        // each text carries the result.
        std::sort(ordre.begin(), ordre.end());
        EXPECT_EQ(ordre, (std::vector<std::string>{"10 Blue", "20 red"}));
    });
    EXPECT_TRUE(run.corps_execute);
    EXPECT_EQ(run.blocs_restants, 0u);
}

TEST(DicoFenetre, TheUpdatePasswordIsAskedOncePerWindowOrAtEverySave)
{
    qor_run run = lancer([] {
        dico_nouveau();
        dico_fen_rec* r = dico_rec();
        ASSERT_NE(r, nullptr);
        bd_base* b = r->base;
        const ii projet = premier_projet(b);
        changer(b, [&] {
            bd_valeur v{};
            // The value takes its type from the attribute before str_to_code fills it in, so the
            // code is stored under the type the attribute expects.
            v.type = attr("projet", "mot_passe_maj")->pmtype;
            ASSERT_EQ(str_to_code(qor_ctx(), bd_val(&v), "w"), 0);
            bdut_modifier(b, &projet, attr("projet", "mot_passe_maj"), &v);
        });
        /* The password typed, then OK; or Cancel. */
        auto repondre = [](const char* mot) {
            // The pointer is captured by value because the reply runs later, when the dialog opens
            // and repondre has already returned; the text must live until then, as the literals
            // passed here do.
            gui_repondre_dialogue([mot](fenetre d) {
                if (mot) {
                    simul_saisir(d, 6, mot);
                    simul_presser(d, 1);
                } else {
                    simul_presser(d, 2);
                }
            });
        };
        const std::string nom = chemin("protege.hvk");
        // Queued once for two saves: the refused one must leave it in the script, and the next one
        // uses it up.
        fic_script_ajouter(nom.c_str());
        repondre(nullptr);
        EXPECT_EQ(dico_sauver(r, 0), 0);
        EXPECT_FALSE(std::filesystem::exists(nom));
        EXPECT_EQ(fic_script_restant(), 1u) << "a refused password asks for no file";
        repondre("w");
        gui_journal_effacer();
        EXPECT_EQ(dico_sauver(r, 0), 1);
        EXPECT_TRUE(std::filesystem::exists(nom));
        // Emptied so that the password dialog of the save before is not counted against this one.
        gui_journal_effacer();
        EXPECT_EQ(dico_sauver(r, 0), 1);
        for (const gui_trace& t : gui_journal()) EXPECT_NE(t.genre, "dialogue") << "asked once per window";
        /* Unchecked, every save asks. */
        changer(b, [&] { entier_poser(b, projet, "projet", "mp_prem_sauve", 0); });
        repondre(nullptr);
        EXPECT_EQ(dico_sauver(r, 0), 0);
        EXPECT_EQ(dico_modifie(r), 1);
        repondre("w");
        EXPECT_EQ(dico_sauver(r, 0), 1);
        EXPECT_EQ(dico_modifie(r), 0);
    });
    EXPECT_TRUE(run.corps_execute);
    EXPECT_EQ(run.blocs_restants, 0u);
}
