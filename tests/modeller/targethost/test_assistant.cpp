/*
** Target System Plug-In > Forward Engineering's wizard, answered by a
** script: the statements, the options and the scope chosen on its three
** pages, the output file asked for when it finishes, the script written and
** the completion message; a cancel writes nothing.  On Qt (offscreen) the
** first page is shown for real and checked in its pixels.
*/
#include "../shell/qor_test.h"
#include "../../platform/base/gui/png_lu.h"
#include "tests/modeller/targethost/modele_cible.h"

#include "modeller/targethost/ddl_int.h"
#include "modeller/targethost/hote_int.h"
#include "platform/base/fic.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/gui/gui.h"
#include "platform/base/gui/gui_script.h"
#include "platform/base/gui/liste.h"

#include <errno.h>

#include <filesystem>
#include <string>

namespace {

const char* const TYP =
    "FILE = { TARGET ID = 500, NAME = Essai, DLL E = qor_essai_cible, TEMPLATE = essai.tpl }\n"
    "FIELDS INTERNAL NUMBER = { NAME = 504, CODE = 505 }\nCONCEPTS INTERNAL NUMBER = { }\n"
    "BASE TYPE LIST = { FILED FIELDS = { NAME, CODE }, int, int }\nUSER FIELD LIST = { }\n";

/* The wizard's page `i` while it runs. */
fenetre page(fenetre, int32_t i)
{
    onglet_descripteur* o = ddl_assistant_en_cours();
    return o ? onglet_page_fenetre(o, i) : 0;
}

essai::modele modele()
{
    essai::modele m = essai::modele_creer(500);
    ii u1 = m.utilisateur("u1");
    ii t1 = m.table("t1", nullptr, &u1), t2 = m.table("t2");
    m.colonne(t1, "a", "int");
    m.colonne(t2, "b", "int");
    return m;
}

bool termine()
{
    for (const gui_trace& t : gui_journal())
        if (t.texte == "DDL generation completed.") return true;
    return false;
}

TEST(Assistant, ThePagesChooseWhatIsGeneratedAndTheLastOneAsksForTheFile)
{
    std::string script, titre, propose;
    qor_run r = qor_lancer({}, [&] {
        essai::dossier_cibles({{"essai.typ", TYP}});
        essai::modele m = modele();
        gui_repondre_dialogue([&](fenetre w) {
            fenetre p1 = page(w, 0);
            ASSERT_NE(p1, 0u);
            EXPECT_EQ(liste_get_nb(p1, 11), 14) << "one row per kind the library generates";
            EXPECT_EQ(dlg_est_actif_item(w, 1), 0) << "no finish before the last page";
            simul_presser(p1, 7);
            simul_presser(w, BOUTON_SUIVANT);
            fenetre p2 = page(w, 1);
            ASSERT_NE(p2, 0u);
            EXPECT_EQ(dlg_get_porte(p2, 10), 1);
            simul_presser(p2, 10);
            EXPECT_EQ(dlg_est_actif_item(p2, 11), 0) << "no comments without headers";
            simul_presser(w, BOUTON_SUIVANT);
            fenetre p3 = page(w, 2);
            ASSERT_NE(p3, 0u);
            EXPECT_EQ(dlg_libelle(w, 1), "Generate");
            ASSERT_EQ(liste_get_nb(p3, 5), 2) << "<Unspecified> and u1";
            char t[64];
            liste_get_texte(p3, 5, 0, 1, t, sizeof t);
            EXPECT_STREQ(t, "<Unspecified>");
            simul_liste_choisir(p3, 5, 1);
            EXPECT_EQ(liste_get_nb(p3, 11), 1) << "u1's tables";
            liste_get_texte(p3, 11, 0, 1, t, sizeof t);
            EXPECT_STREQ(t, "t1");
            simul_liste_clic(p3, 5, 1, 0);
            simul_presser(w, 1);
        });
        fic_script_ajouter("sortie/genddl.sql");
        std::filesystem::create_directories("sortie");
        gui_journal_effacer();
        cible_generer_schema(m.b, &m.schema, 0);
        titre = fic_script_derniere_demande().titre;
        propose = fic_script_derniere_demande().nom_propose;
        script = essai::lire_fichier("sortie/genddl.sql");
        EXPECT_TRUE(termine());
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
    EXPECT_EQ(titre, "Save SQL Script As");
    EXPECT_EQ(propose, "genddl.sql");
    EXPECT_NE(script.find("DROP STATEMENTS"), std::string::npos) << script;
    EXPECT_NE(script.find("create table t2"), std::string::npos);
    EXPECT_EQ(script.find("t1"), std::string::npos) << "u1 left out";
    EXPECT_EQ(script.find("\tTable \"t2\""), std::string::npos) << "headers off";
}

TEST(Assistant, ACancelledWizardOrFileChooserWritesNothing)
{
    qor_run r = qor_lancer({}, [&] {
        essai::dossier_cibles({{"essai.typ", TYP}});
        essai::modele m = modele();
        gui_journal_effacer();
        gui_repondre_dialogue([](fenetre w) { simul_presser(w, 2); });
        cible_generer_schema(m.b, &m.schema, 0);
        gui_repondre_dialogue([](fenetre w) {
            simul_presser(w, BOUTON_SUIVANT);
            simul_presser(w, BOUTON_SUIVANT);
            simul_presser(w, 1);
            EXPECT_TRUE(fen_existe(w)) << "without a file the wizard stays open";
            simul_presser(w, 2);
        });
        fic_script_ajouter(nullptr);
        cible_generer_schema(m.b, &m.schema, 0);
        EXPECT_FALSE(termine());
        EXPECT_FALSE(std::filesystem::exists("genddl.sql"));
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

/* The wizard's Help opens the target's help file, named by its .typ file. */
TEST(Assistant, TheHelpFileIsTheFirstBareNameFoundInTheProgramsFolder)
{
    qor_run r = qor_lancer({}, [&] {
        /* This test program lies in the program's folder. */
        const std::string soi = program_invocation_short_name;
        const std::string chemin = hote::fichier_aide("", soi.c_str());
        ASSERT_FALSE(chemin.empty());
        EXPECT_EQ(std::filesystem::path(chemin).filename().string(), soi);
        EXPECT_EQ(hote::fichier_aide("absent.chm", soi.c_str()), chemin);
        EXPECT_EQ(hote::fichier_aide(soi.c_str(), "absent.htm"), chemin);
        EXPECT_EQ(hote::fichier_aide("", ""), "");
        /* A name that goes through a folder is no help file, even one that leads back to the same file. */
        const std::string dossier = std::filesystem::path(chemin).parent_path().filename().string();
        for (const std::string& n : {"../" + dossier + "/" + soi, "..\\" + dossier + "\\" + soi, "./" + soi})
            EXPECT_EQ(hote::fichier_aide(n.c_str(), ""), "") << n;
    });
    EXPECT_EQ(r.statut, 0);
}

TEST(Assistant, OnQtTheFirstPageShowsItsPictureAndItsKinds)
{
    setenv("QOR_GUI", "qt", 1);
    std::string backend;
    qor_run r = qor_lancer({}, [&] {
        backend = gui_backend();
        essai::dossier_cibles({{"essai.typ", TYP}});
        essai::modele m = modele();
        gui_repondre_dialogue([&](fenetre w) {
            EXPECT_EQ(gui_capturer(page(w, 0), "assistant.png"), 1);
            simul_presser(w, 2);
        });
        cible_generer_schema(m.b, &m.schema, 0);
        cibles_oublier();
        /* On a display the program runs until its desktop closes. */
        /* A model shown in a diagram window asks whether to save it as the desktop closes. */
        gui_repondre_alerte(REP_NON);
        fen_evt fermer;
        fermer.w[0] = EV_FERMER;
        fm_poster(appli()->bureau, fermer);
    });
    unsetenv("QOR_GUI");
    EXPECT_EQ(backend, "qt");
    EXPECT_EQ(r.statut, 0);
    png_lu im;
    ASSERT_TRUE(png_lire("assistant.png", im));
    ASSERT_GT(im.l, 200);
    ASSERT_GT(im.h, 150);
    /* The side picture: blue at the left of the page, a light cylinder in it. */
    int bleus = 0, sombres = 0;
    for (int y = 0; y < im.h; ++y)
        for (int x = 0; x < im.l / 4; ++x) {
            const uint8_t* p = im.px(x, y);
            bleus += p[2] > 100 && p[2] > p[0] + 60;
        }
    /* The kinds' words: dark text in the list, right of the picture. */
    for (int y = im.h / 3; y < im.h * 5 / 6; ++y)
        for (int x = im.l / 3; x < im.l * 2 / 3; ++x) sombres += im.noir(x, y);
    EXPECT_GT(bleus, 500) << "no side picture";
    EXPECT_GT(sombres, 30) << "no text in the list of kinds";
}

}  // namespace
