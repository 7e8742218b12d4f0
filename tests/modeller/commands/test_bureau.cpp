/*
** The desktop's own events: its toolbar and tooltips, the start in a
** shared repository, printing from the command line, the hidden commands
** typed on it, and the quit sequence.
*/
#include "tests/modeller/shell/qor_test.h"

#include "fenetre_essai.h"
#include "modeller/commands/voisins_commandes.h"
#include "modeller/modelfile/fichier_modele.h"
#include "modeller/modelfile/modele_fic.h"
#include "modeller/shell/shell_int.h"
#include "platform/base/env_reglages.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/gui/fen.h"
#include "platform/base/gui/gui_script.h"
#include "platform/base/gui/hidcom.h"
#include "platform/base/gui/menu.h"
#include "repository/api/bdvq_int.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::string infobulle(int32_t id)
{
    char t[241] = {};
    fen_evt e;
    e.w[0] = EV_INFOBULLE;
    e.w[2] = id;
    e.w[3] = reinterpret_cast<intptr_t>(t);
    e.w[4] = sizeof t;
    return desktop_cb(appli()->bureau, &e) ? t : "<none>";
}

TEST(Bureau, TheToolbarHoldsItsElevenButtonsWithTheirTooltips)
{
    qor_run r = qor_lancer({}, [] {
        toolbar_h t = appli()->barre_bureau;
        ASSERT_NE(t, 0u);
        std::vector<int32_t> ids;
        for (int i = 0; i < toolbar_get_nb_item(t); ++i) ids.push_back(toolbar_get_id(t, i));
        EXPECT_EQ(ids, (std::vector<int32_t>{517, 518, 521, 530, 772, 773, 774, 769, 770, 2562, 2563}));
        EXPECT_EQ(toolbar_est_montre(t), 1);
        EXPECT_EQ(infobulle(2562), "Zoom In");
        EXPECT_EQ(infobulle(2563), "Zoom Out");
        EXPECT_EQ(infobulle(517), "New") << "the menu item's text, without its marks";
    });
    EXPECT_EQ(r.statut, 0);
}

TEST(Bureau, InASharedRepositoryTheStartOpensFromItAndItsMenuStays)
{
    testing::internal::CaptureStderr();
    env_mode_depot_poser(nullptr, 1);
    voisins_journal_effacer();
    qor_run r = qor_lancer({}, [] {
        /* The first command is Open From Repository, which asks for a connection first
        ** (the request's product stays with the context; no storage answers here). */
        EXPECT_STREQ(bdvq_etat_de(qor_ctx())->params.produit, "QOR");
        EXPECT_EQ(bdvq_connexion_get(qor_ctx()), nullptr);
        /* The repository's three buttons follow the desktop's eleven. */
        toolbar_h t = appli()->barre_bureau;
        std::vector<int32_t> ids;
        for (int i = 0; i < toolbar_get_nb_item(t); ++i) ids.push_back(toolbar_get_id(t, i));
        ASSERT_EQ(ids.size(), 14u);
        EXPECT_EQ(std::vector<int32_t>(ids.begin() + 11, ids.end()), (std::vector<int32_t>{513, 514, 3841}));
        menu_h m = appli()->menu_bureau;
        EXPECT_EQ(menu_valid_id(m, 3840), 1) << "the Repository menu stays";
        fen_evt e;
        e.w[0] = EV_MENU_ETAT;
        fm_send(appli()->bureau, &e);
        for (int32_t id : {513, 514, 515}) EXPECT_EQ(menu_valid_id(m, id), 1) << id;
        EXPECT_EQ(menu_est_actif(m, 3841), 1);
        for (int32_t id : {3842, 3844, 3845, 3850}) EXPECT_EQ(menu_est_actif(m, id), 0) << id << " without a connection";
    });
    env_mode_depot_poser(nullptr, 0);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(r.statut, 0);
}

/* The pages a PDF written by a print job says it holds, -1 when there is no such file. */
int pages_pdf(const std::filesystem::path& chemin)
{
    std::ifstream f(chemin, std::ios::binary);
    if (!f) return -1;
    const std::string t((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    const size_t p = t.find("/Type /Pages");
    const size_t c = p == std::string::npos ? p : t.find("/Count ", p);
    return c == std::string::npos ? -1 : std::atoi(t.c_str() + c + 7);
}

std::vector<std::filesystem::path> pdfs()
{
    std::vector<std::filesystem::path> v;
    for (const auto& e : std::filesystem::directory_iterator("."))
        if (e.path().extension() == ".pdf") v.push_back(e.path());
    return v;
}

/* A run that saves the work model, given two more diagrams, as `nom`;
** the model's diagrams are counted into *nb_diagrammes. */
qor_run modele_ecrire(const char* nom, uint32_t* nb_diagrammes)
{
    return qor_lancer({}, [&] {
        bd_base* b = base_travail_get();
        ii projet{}, schema{};
        bd_get_ii_projet(b, 0, &projet);
        bd_get_ii_modele(b, &projet, 0, &schema);
        for (int i = 0; i < 2; ++i) {
            bd_log_garde t(b, "diagram");
            ii d{};
            bdut_add(b, &d, shell::comp("diagramme"));
            shell::ecrire_lien(b, &d, shell::attr("diagramme", "le_repres_velq"), &schema);
            t.fin();
        }
        bdut_nb_voisins(b, &schema, shell::attr("repres_velq", "les_diagramme"), nb_diagrammes);
        modele_fic_contexte c{};
        modele_fic_contexte_init(&c, &projet, &schema);
        EXPECT_EQ(modele_sauver_fic(nom, versions_modele[0], &appl_ecrire, nullptr, &c), 1);
    });
}

/* "qor -p": one print job, every diagram of the files into its one
** document, no message loop; a file that does not open is said once, ends
** the run with a nonzero status and prints nothing. */
TEST(Bureau, PrintingFromTheCommandLineWritesEveryDiagramIntoOneDocument)
{
    uint32_t nb_diagrammes = 0;
    qor_run w = modele_ecrire("imprime.qor", &nb_diagrammes);
    ASSERT_EQ(w.statut, 0);
    ASSERT_GE(nb_diagrammes, 2u);
    for (const auto& p : pdfs()) std::filesystem::remove(p);

    qor_run r = qor_lancer({"-p", "imprime.qor"}, {}, "never");
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(std::count(r.journal.begin(), r.journal.end(), "fen_boucle"), 0);
    const std::vector<std::filesystem::path> ecrits = pdfs();
    ASSERT_EQ(ecrits.size(), 1u) << "one job, one document";
    EXPECT_EQ(pages_pdf(ecrits[0]), int(nb_diagrammes)) << "a page for each diagram";
    std::filesystem::remove(ecrits[0]);

    testing::internal::CaptureStderr();
    r = qor_lancer({"-p", "absent.qor"}, {}, "never");
    testing::internal::GetCapturedStderr();
    EXPECT_NE(r.statut, 0);
    EXPECT_TRUE(pdfs().empty());
}

/* Without a display, the run's one line names the models its command line
** opened, so that whoever ran it knows the model was read; a run given
** none names its meta-model, and one whose model failed prints no line. */
TEST(Bureau, AHeadlessRunNamesTheModelsItOpened)
{
    uint32_t nb_diagrammes = 0;
    ASSERT_EQ(modele_ecrire("un.qor", &nb_diagrammes).statut, 0);
    std::filesystem::copy_file("un.qor", "deux.qor", std::filesystem::copy_options::overwrite_existing);
    struct cas {
        std::vector<std::string> arguments;
        int statut;
        std::string ligne;   /* empty: no line at all */
    } cas_[] = {
        {{"un.qor"}, 0, "qor: no display, so the modeller opened \"un.qor\" headless and stopped.\n"},
        {{"un.qor", "deux.qor"}, 0,
         "qor: no display, so the modeller opened \"un.qor\", \"deux.qor\" headless and stopped.\n"},
        {{}, 0, "started headless on its meta-model"},
        {{"un.qor", "absent.qor"}, 1, ""},
    };
    for (const cas& c : cas_) {
        SCOPED_TRACE(c.arguments.empty() ? "no model" : c.arguments.back());
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        qor_run r = qor_lancer(c.arguments);
        std::string sortie = testing::internal::GetCapturedStdout();
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(r.statut, c.statut);
        if (c.ligne.empty()) EXPECT_EQ(sortie, "");
        else if (c.ligne.back() == '\n') EXPECT_EQ(sortie, c.ligne);
        else EXPECT_NE(sortie.find(c.ligne), std::string::npos) << sortie;
        EXPECT_EQ(r.blocs_restants, 0u);
    }
}

int g_requetes = 0;
intptr_t service(contexte_module*, int32_t requete)
{
    ++g_requetes;
    return requete == 1 ? 7 : 0;
}

TEST(Bureau, KeysTypedOnTheDesktopReachTheHiddenCommands)
{
    qor_run r = qor_lancer({}, [] {
        hidcom_install(qor_ctx(), "DB", &service, "7a7a", "1A", "2B", "3C", "4D", "5E", nullptr);
        int dernier = 0;
        for (char c : std::string("zz1A")) {
            fen_evt e;
            e.w[0] = EV_CARACTERE;
            e.w[1] = c;
            dernier = desktop_cb(appli()->bureau, &e);
        }
        EXPECT_EQ(dernier, 7) << "the desktop answers the service's answer";
        EXPECT_EQ(g_requetes, 2) << "prepared, then shown";
        hidcom_desinstaller(qor_ctx(), "DB");
    });
    EXPECT_EQ(r.statut, 0);
}

TEST(Bureau, QuittingClosesTheProjectsAndEndsTheLoop)
{
    voisins_journal_effacer();
    qor_run r = qor_lancer({}, [] {
        modele_essai m = modele_remplir();
        fenetre_essai f(m);
        uint32_t avant = 0, apres = 0;
        fen_repres_nb(&avant);
        EXPECT_GE(avant, 1u);
        /* The model changed: its save question is answered No. */
        gui_repondre_alerte(REP_NON);
        EXPECT_EQ(simul_menu(appli()->bureau, 533), 1);
        fen_repres_nb(&apres);
        EXPECT_EQ(apres, 0u) << "every model closed";
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(std::count(r.journal.begin(), r.journal.end(), "fen_boucle"), 1) << "the loop ended";
}

}  // namespace
