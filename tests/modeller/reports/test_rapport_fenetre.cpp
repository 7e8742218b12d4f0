/*
** The Report Parameters window and the Report Contents dialog, headless:
** one window per schema, typing refused or undone in the number fields,
** the margins following the model's unit, the save question on closing,
** the scope pop-up, the contents edited in place (options, order), and the
** menus and tool bar while the window is active.
*/
#include "tests/modeller/modelfile/modelfile_test.h"

#include "modeller/reports/rapport_contenu_dlg.h"
#include "modeller/reports/rapport_fenetre.h"
#include "platform/base/fic.h"
#include "platform/base/gui/liste.h"
#include "platform/base/gui/menu.h"
#include "modeller/shell/appli.h"

#include <algorithm>
#include <filesystem>

using namespace essai;

namespace {

/* A model whose unit is the inch, whatever the environment's. */
modele modele_pouces()
{
    // The texts and numbers checked below, such as 0.5 and Unit (Inch), hold for inches only, so
    // the unit is written into the schema and not left to a default.
    modele m = modele_creer(1, 1);
    bd_log_garde t(m.base, "unit");
    entier_poser(m.base, m.schema, "repres_velq", "unite_mesure", RAPPORT_POUCES);
    t.fin();
    return m;
}

// Closes a window whose record was modified, answering No to the save question. The answer must be
// queued before the close, which asks at once.
void fermer_sans_sauver(fenetre f)
{
    gui_repondre_alerte(REP_NON);
    simul_fermer(f);
}

}  // namespace

TEST(RapportFenetre, OneWindowPerSchemaTitledAfterIt)
{
    qor_run r = lancer([&] {
        modele m = modele_pouces();
        {
            bd_log_garde t(m.base, "name");
            texte_poser(m.base, m.schema, "repres_velq", "nom", "Sales");
            t.fin();
        }
        fenetre f = rapport_parametres_dlg(m.base, &m.schema, 0);
        ASSERT_NE(f, 0u);
        // A second call for the same schema returns the first window's handle and opens nothing
        // new.
        EXPECT_EQ(rapport_parametres_dlg(m.base, &m.schema, 0), f) << "the open window comes forward";
        char titre[256] = "";
        fen_get_titre(f, titre, sizeof titre);
        EXPECT_STREQ(titre, "Report Parameters : Sales (Rep_par)");
        /* Renaming the schema renames the window; a field defined for tables joins their contents. */
        {
            // The rename and the new field go into one transaction. The window gets no message
            // from the test afterwards, so it must follow the change by itself.
            bd_log_garde t(m.base, "rename");
            texte_poser(m.base, m.schema, "repres_velq", "nom", "Orders");
            bd_valeur nom{};
            nom.type = attr("caracter_cplt", "nom")->pmtype;
            from_str(m.base->ctx, bd_val(&nom), nom.type, "Price");
            ii def{};
            EXPECT_EQ(bd_cu_find_from_nom(m.base, &m.projet, mf::comp("table"), &nom, &def, 1), 1u);
            bd_mem_incr_decr(m.base->ctx, &nom, 0);
            t.fin();
        }
        fen_get_titre(f, titre, sizeof titre);
        EXPECT_STREQ(titre, "Report Parameters : Orders (Rep_par)");
        rapport_params* p = rapport_fen_record(f);
        // Taken after the transaction, because the change may rebuild the descriptors and leave an
        // earlier reference dangling.
        const auto& descs = p->concepts[size_t(rapport_concept_trouver(p, mf::comp("table")))].descripteurs;
        EXPECT_TRUE(std::any_of(descs.begin(), descs.end(), [](const rapport_descripteur& d) {
            return d.genre == RDESC_CHAMP_UTILISATEUR && d.nom == "Price";
        }));
        // Item 9 is the top margin, 7 the line width and 15 the label that names the unit.
        EXPECT_EQ(dlg_libelle(f, 9), "0.5");
        EXPECT_EQ(dlg_libelle(f, 7), "80");
        EXPECT_EQ(dlg_libelle(f, 15), "Unit (Inch)");
        EXPECT_GE(dlg_combo_get_nb(f, 14), 1);
        // Neither the rename nor the new field counts as a change of the record, so no answer is
        // scripted for a save question.
        simul_fermer(f);
        EXPECT_FALSE(fen_existe(f)) << "an unmodified record closes without a question";
        EXPECT_EQ(rapport_fen_trouver(m.base, &m.schema), 0u);
    });
    ASSERT_TRUE(r.corps_execute);
}

TEST(RapportFenetre, NumberFieldsRefuseBadTextAndFollowTheUnit)
{
    qor_run r = lancer([&] {
        modele m = modele_pouces();
        fenetre f = rapport_parametres_dlg(m.base, &m.schema, 0);
        rapport_params* p = rapport_fen_record(f);
        // The text goes through the field's filter: the minus sign is dropped, the 1 stays, and
        // the margin becomes 1.0. This also marks the record as modified.
        simul_saisir(f, 9, "-1");
        EXPECT_EQ(dlg_libelle(f, 9), "1") << "the minus sign is refused";
        EXPECT_DOUBLE_EQ(p->marge_haut, 1.0);
        EXPECT_TRUE(p->flags & RAPPORT_MODIFIE);
        // Digits alone pass the filter, but the number is refused on conversion and the field
        // shows 80 again, the width it had before.
        simul_saisir(f, 7, "99999999");
        EXPECT_EQ(dlg_libelle(f, 7), "80") << "a text the conversion refuses falls back";
        EXPECT_EQ(p->largeur_ligne, 80);
        /* The model turns to centimetres while the window is open. */
        {
            bd_log_garde t(m.base, "unit");
            entier_poser(m.base, m.schema, "repres_velq", "unite_mesure", RAPPORT_CENTIMETRES);
            t.fin();
        }
        // An activation is sent before looking, as that is when the window brings its label and
        // margins in line with the unit.
        fen_evt e;
        e.w[0] = EV_ACTIVER;
        fm_send(f, &e);
        EXPECT_EQ(dlg_libelle(f, 15), "Unit (CM)");
        // The bottom margin was not typed in: half an inch times 2.54 gives 1.27, both in the
        // record and in its field.
        EXPECT_DOUBLE_EQ(p->marge_bas, 1.27);
        EXPECT_EQ(dlg_libelle(f, 30), "1.27");
        fermer_sans_sauver(f);
        EXPECT_FALSE(fen_existe(f));
    });
    ASSERT_TRUE(r.corps_execute);
}

TEST(RapportFenetre, ClosingAModifiedRecordAsksAndCancellingTheSaveKeepsIt)
{
    qor_run r = lancer([&] {
        modele m = modele_creer(1, 1);
        fenetre f = rapport_parametres_dlg(m.base, &m.schema, 0);
        // Turns on RTF output. This is the edit that makes the record modified, without which
        // closing would ask nothing.
        simul_presser(f, 32);
        EXPECT_TRUE(rapport_fen_record(f)->rtf);
        // Emptied so that the single alert counted below is the one from closing.
        gui_journal_effacer();
        gui_repondre_alerte(REP_OUI);
        // Yes to saving, then no file name: the save is abandoned, and closing must be abandoned
        // with it or the edits would be lost.
        fic_script_ajouter(nullptr);
        simul_fermer(f);
        EXPECT_TRUE(fen_existe(f)) << "the name was not given: the window stays";
        ASSERT_EQ(alertes().size(), 1u);
        EXPECT_NE(alertes()[0].find("Do you wish to save \"Report Parameters"), std::string::npos) << alertes()[0];
        const std::string nom = (std::filesystem::current_path() / "rep.rpt").string();
        gui_repondre_alerte(REP_OUI);
        fic_script_ajouter(nom.c_str());
        // The same close with a name given: the record is saved first and the window then goes.
        simul_fermer(f);
        EXPECT_FALSE(fen_existe(f));
        EXPECT_NE(lire_fichier(nom).find("QOR"), std::string::npos);
    });
    ASSERT_TRUE(r.corps_execute);
}

TEST(RapportFenetre, TheContentsDialogEditsTheRecordInPlace)
{
    qor_run r = lancer([&] {
        modele m = modele_creer(1, 1);
        fenetre f = rapport_parametres_dlg(m.base, &m.schema, 0);
        rapport_params* p = rapport_fen_record(f);
        // The concepts are remembered by their meta-model entry, since the move below changes
        // their indices.
        const meta_comp* premier = nullptr;
        const meta_comp* second = nullptr;
        int32_t nb = 0;
        bool fontes_inactives = false;
        int32_t descripteurs_deux = -1;
        // Runs when the button pressed after this block opens the dialog. What it notes in the
        // variables above is checked once the dialog is closed.
        gui_repondre_dialogue([&](fenetre dlg) {
            nb = liste_get_nb(dlg, 9);
            premier = p->concepts[0].pmcomp;
            second = p->concepts[1].pmcomp;
            simul_liste_clic(dlg, 9, 0, 3);                 /* Pr. of the first concept */
            simul_liste_choisir(dlg, 9, 1);
            EXPECT_GT(liste_get_nb(dlg, 18), 0);
            // The last argument adds the row to the selection and does not replace it, so concepts
            // 0 and 1 are both selected from here on.
            simul_liste_choisir(dlg, 9, 0, 1);
            descripteurs_deux = liste_get_nb(dlg, 18);
            fontes_inactives = !dlg_est_actif_item(dlg, 7) && !dlg_est_actif_item(dlg, 8);
            // One click applies to the whole selection, which is why both concepts are checked for
            // this option afterwards.
            simul_cocher(dlg, 17, 1);                       /* both in columns */
            // Moves the first row to the last place the list shows.
            rapport_contenu_deplacer(dlg, 9, 0, nb - 1);
            simul_presser(dlg, 1);
        });
        simul_presser(f, 1);
        EXPECT_GT(nb, 1);
        EXPECT_EQ(descripteurs_deux, 0) << "two concepts selected show no descriptor";
        EXPECT_TRUE(fontes_inactives);
        // Index 0 now holds another concept, so the first one is searched for again.
        int32_t i = rapport_concept_trouver(p, premier);
        EXPECT_TRUE(p->concepts[size_t(i)].options & RC_IMPRIME);
        EXPECT_TRUE(p->concepts[size_t(i)].options & RC_EN_COLONNES);
        EXPECT_TRUE(p->concepts[size_t(rapport_concept_trouver(p, second))].options & RC_EN_COLONNES);
        EXPECT_EQ(i, nb - 1) << "the moved concept is last of those the scope shows";
        // The remembered positions count from 1 and are kept for each scope, hence nb here against
        // nb - 1 for the index.
        EXPECT_EQ(p->concepts[size_t(i)].positions[p->portee], uint32_t(nb)) << "and the scope remembers it there";
        EXPECT_TRUE(p->flags & RAPPORT_MODIFIE);
        fermer_sans_sauver(f);
    });
    ASSERT_TRUE(r.corps_execute);
}

TEST(RapportFenetre, HeaderEditsAndDefinitionFilesGoThroughTheReportMenu)
{
    qor_run r = lancer([&] {
        modele m = modele_pouces();
        fenetre f = rapport_parametres_dlg(m.base, &m.schema, 0);
        rapport_params* p = rapport_fen_record(f);
        EXPECT_EQ(p->entete_affiche, "<Center><Report Type>");
        // Types a text, appends the tag in row 9 and accepts; the tag is added after the typed
        // text, not in its place.
        gui_repondre_dialogue([](fenetre dlg) {
            simul_saisir(dlg, 5, "Page ");
            simul_liste_choisir(dlg, 6, 9);
            simul_presser(dlg, 3);
            simul_presser(dlg, 1);
        });
        simul_presser(f, 10);
        EXPECT_EQ(p->entete_code, "\"Page \"p");
        const std::string nom = (std::filesystem::current_path() / "menu.rpt").string();
        fic_script_ajouter(nom.c_str());
        fen_evt e;
        e.w[0] = EV_COMMANDE;
        // Command 1798 saves under the name the chooser gives, 1793 resets the record and 1794
        // reads a definition file.
        e.w[1] = 1798;
        fm_send(f, &e);
        // A successful save clears the modified mark.
        EXPECT_FALSE(p->flags & RAPPORT_MODIFIE);
        /* Reset, then read the file back: its header returns. */
        e.w[1] = 1793;
        fm_send(f, &e);
        // The reset brings back the default header. Without this step, the header checked after
        // the read could simply be the one never lost.
        EXPECT_EQ(p->entete_code, "cr");
        // Each chooser takes one answer from the queue, so the name has to be queued again for the
        // read.
        fic_script_ajouter(nom.c_str());
        e.w[1] = 1794;
        fm_send(f, &e);
        EXPECT_EQ(p->entete_code, "\"Page \"p");
        EXPECT_EQ(p->flags, 0u) << "a file of this version needs no name on the next save";
        char titre[512] = "";
        fen_get_titre(f, titre, sizeof titre);
        EXPECT_NE(std::string(titre).find("menu.rpt"), std::string::npos) << titre;
        // Nothing was changed since the file was read, so no answer is scripted for a save
        // question.
        simul_fermer(f);
        EXPECT_FALSE(fen_existe(f));
    });
    ASSERT_TRUE(r.corps_execute);
}

/* While the window is active the menus and the desktop's tool bar follow
** it: undo and redo by the repository's log, the top window's File commands
** off while the window has no menu bar of its own, its own menu put back. */
TEST(RapportFenetre, MenusAndToolBarFollowTheWindow)
{
    qor_run r = lancer([&] {
        modele m = modele_pouces();
        fenetre f = rapport_parametres_dlg(m.base, &m.schema, 0);
        appli_descripteur* a = appli();
        ASSERT_NE(a->barre_bureau, 0u);
        // Sends a message that carries nothing but its number.
        auto envoyer = [](fenetre g, intptr_t n) {
            fen_evt e;
            e.w[0] = n;
            fm_send(g, &e);
        };
        auto bouton = [&](int32_t id) { return (toolbar_get_etat(a->barre_bureau, id) & TOOLBAR_ACTIF) != 0; };
        // The desktop sets its buttons first and the active window then adjusts them, so the two
        // messages are sent in that order.
        envoyer(a->bureau, EV_BARRE_ETAT);
        envoyer(f, EV_BARRE_ETAT);
        // Setting the unit was a logged change of the model, so undo is offered; nothing has been
        // undone, so redo is not.
        EXPECT_TRUE(bouton(769)) << "the model's changes can be undone";
        EXPECT_FALSE(bouton(770));

        // The window's menu is kept aside and taken off to reach the state without a menu bar; the
        // last message must bring back this same handle.
        const menu_h propre = fen_get_menu(f);
        ASSERT_NE(propre, 0u);
        fen_set_menu(f, 0);
        const menu_h haut = fen_get_menu(a->bureau);
        ASSERT_NE(haut, 0u);
        envoyer(a->bureau, EV_MENU_ETAT);
        // A baseline: at least one of these commands is on before the window has its say, so the
        // zeros checked next are the window's doing.
        int actifs = 0;
        for (int32_t id : {519, 521, 522, 529, 530}) actifs += menu_est_actif(haut, id);
        EXPECT_GT(actifs, 0) << "the desktop offers them for the model";
        envoyer(f, EV_MENU_ETAT);
        for (int32_t id : {519, 521, 522, 529, 530}) EXPECT_EQ(menu_est_actif(haut, id), 0) << id;
        envoyer(f, EV_MENU_BARRE);
        EXPECT_EQ(fen_get_menu(f), propre);
        simul_fermer(f);
        EXPECT_FALSE(fen_existe(f));
    });
    ASSERT_TRUE(r.corps_execute);
}

/* A definition file that ends early is refused whole: the record keeps what
** it held, so that saving it again writes its own file unchanged. */
TEST(RapportFenetre, AFileThatEndsEarlyLeavesTheRecordAsItWas)
{
    // Declared outside the lambda, as are the texts below, because they are compared after the run
    // has ended.
    const std::string bon = (std::filesystem::current_path() / "bon.rpt").string();
    const std::string court = (std::filesystem::current_path() / "court.rpt").string();
    std::string avant, apres;
    testing::internal::CaptureStderr();
    qor_run r = lancer([&] {
        modele m = modele_pouces();
        fenetre f = rapport_parametres_dlg(m.base, &m.schema, 0);
        rapport_params* p = rapport_fen_record(f);
        const size_t table = size_t(rapport_concept_trouver(p, mf::comp("table")));
        // Set directly in the record before saving, so that it is in the good file and differs
        // from the default. A read that reset the record halfway would lose it.
        p->concepts[table].options |= RC_IMPRIME;
        // Sends a menu command by its number: 1798 saves under a given name, 1794 opens a file and
        // 1797 saves to the record's current file.
        auto commande = [&](intptr_t id) {
            fen_evt e;
            e.w[0] = EV_COMMANDE;
            e.w[1] = id;
            fm_send(f, &e);
        };
        fic_script_ajouter(bon.c_str());
        commande(1798);
        avant = lire_fichier(bon);
        /* The parameters and the first concepts, then nothing. */
        size_t fin = 0;
        // Finds the fortieth line end. The loop also stops if the text has fewer lines, and the
        // assertion then keeps the cut from using a position that does not exist.
        for (int i = 0; i < 40 && fin != std::string::npos; ++i) fin = avant.find('\n', fin + 1);
        ASSERT_NE(fin, std::string::npos);
        // The line end itself is kept, so the file stops between two lines and not in the middle
        // of a value.
        ecrire_fichier(court, avant.substr(0, fin + 1));
        fic_script_ajouter(court.c_str());
        commande(1794);
        EXPECT_TRUE(p->concepts[table].options & RC_IMPRIME) << "what the short file did not name stays";
        // The refused file must not become the record's file, or the plain save below would go to
        // it.
        EXPECT_NE(p->nom_fichier.find("bon.rpt"), std::string::npos) << p->nom_fichier;
        // No chooser answer is queued: the save goes back to the good file, which is then read and
        // compared byte for byte.
        commande(1797);
        apres = lire_fichier(bon);
        fermer_sans_sauver(f);
    });
    // Fetched before the fatal assertion, so that the capture of the error stream ends even when
    // the test fails there.
    const std::string messages = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(r.corps_execute);
    EXPECT_NE(messages.find("court.rpt"), std::string::npos) << "the file's error is shown: " << messages;
    EXPECT_EQ(apres, avant);
}
