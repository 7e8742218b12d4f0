/*
** Setup for Target System, answered by a script: the choice of a catalogue
** target applied to the schema with its data types, the question about an
** existing target, a user-defined target that cannot be set up, a missing
** definition that changes nothing; the wizard's skipped pages; the text of
** target numbers; the wizard's first page drawn on Qt (offscreen).
*/
#include "../../shell/qor_test.h"
#include "../../../platform/base/gui/png_lu.h"
#include "tests/modeller/targethost/modele_cible.h"

#include "modeller/screens/cibles/cibles_int.h"
#include "modeller/shell/appli.h"
#include "modeller/targethost/cible_hote.h"

#include "platform/base/gui/dlg.h"
#include "platform/base/gui/gui.h"
#include "platform/base/gui/gui_script.h"
#include "platform/base/gui/menu.h"
#include "platform/base/str.h"

#include <cstdlib>
#include <filesystem>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A catalogue definition small enough to check by hand. After the field names NAME and CODE, BASE
// TYPE LIST reads in pairs, so CHAR, CHAR, int, int is two data types, the 2 counted once the
// target is installed. The number 500, the name Essai and the version 2.0 are also expected
// literally by the tests, so change them together.
const char* const TYP =
    "FILE = { TARGET ID = 500, NAME = Essai, VERSION = \"2.0\" }\n"
    "FIELDS INTERNAL NUMBER = { NAME = 504, CODE = 505 }\n"
    "CONCEPTS INTERNAL NUMBER = { }\n"
    "BASE TYPE LIST = { FILED FIELDS = { NAME, CODE }, CHAR, CHAR, int, int }\n"
    "USER FIELD LIST = { }\n";

// Gives the alert texts in journal order. The journal accumulates, so a test calls
// gui_journal_effacer just before the action whose alerts it wants to check.
std::vector<std::string> alertes()
{
    std::vector<std::string> v;
    for (const gui_trace& t : gui_journal())
        if (t.genre == "alerte") v.push_back(t.texte);
    return v;
}

/* Opens the popup's menu and chooses the entry of that text. */
void popup_choisir(fenetre dlg, int32_t popup, const std::string& texte)
{
    fen_evt ouvrir;
    ouvrir.w[0] = EV_POPUP_OUVRIR;
    ouvrir.w[1] = popup;
    fm_send(dlg, &ouvrir);
    menu_h menu = dlg_get_popup(dlg, popup);
    // Stays -1 when no entry has the text. If two entries share it, the last one wins.
    int32_t item = -1;
    for (int i = 0; i < menu_get_nb_item(menu); ++i) {
        char t[64];
        menu_get_texte(menu, menu_get_id(menu, i), t, sizeof t);
        if (texte == t) item = menu_get_id(menu, i);
    }
    // A failed ASSERT returns from this helper only: the choice is not sent, but the calling
    // dialogue answer carries on and still presses its button.
    ASSERT_GT(item, 0) << texte;
    fen_evt choix;
    choix.w[0] = EV_POPUP_COMMANDE;
    choix.w[1] = popup;
    choix.w[2] = item;
    fm_send(dlg, &choix);
}

// Follows the schema's le_sgbd link and returns the number of the target found there as text. The
// occurrence starts out flagged null, so a schema without a target gives an empty string.
std::string cible_du_schema(const essai::modele& m)
{
    ii s{};
    s.flags = II_NUL;
    bdut_join(m.b, &m.schema, essai::attr("repres_velq", "le_sgbd"), &s);
    return ii_est_nul(&s) ? "" : essai::lire(m.b, s, "sgbd", "id");
}

/* A target system of the project with that number, linked to the schema. */
void cible_poser(essai::modele& m, uint32_t id)
{
    m.transaction("target", [&] {
        ii s{};
        bdut_add(m.b, &s, essai::comp("sgbd"));
        essai::lien(m.b, s, "sgbd", "le_projet", m.projet);
        essai::entier(m.b, s, "sgbd", "id", id);
        essai::lien(m.b, m.schema, "repres_velq", "le_sgbd", s);
    });
}

}  // namespace

TEST(Cibles, ACatalogueTargetIsInstalledWithItsDataTypesAndLinkedToTheSchema)
{
    qor_run r = qor_lancer({}, [] {
        essai::dossier_cibles({{"essai.typ", TYP}});
        essai::modele m = essai::modele_creer(18);
        std::string avant, nom, version;
        // Answers are queued before the call that opens the dialogues and are used in order: this
        // one serves the choice of target, the next one the question about data types. What they
        // capture is checked after cible_installer_schema returns.
        gui_repondre_dialogue([&](fenetre dlg) {
            avant = dlg_libelle(dlg, 6);
            EXPECT_EQ(dlg_est_actif_item(dlg, 8), 0) << "a schema without sub-schemas";
            popup_choisir(dlg, 9, "Essai");
            nom = dlg_libelle(dlg, 6);
            version = dlg_libelle(dlg, 7);
            simul_presser(dlg, 1);
        });
        bool domaines = false;
        gui_repondre_dialogue([&](fenetre dlg) {
            /* A target new to the project: only whether its domains come too. */
            domaines = dlg_get_porte(dlg, 4) != 0 && dlg_est_actif_item(dlg, 4);
            simul_presser(dlg, 1);
        });
        gui_repondre_alerte(REP_OK);
        gui_journal_effacer();
        cible_installer_schema(m.b, &m.schema);
        EXPECT_EQ(avant, "<Logical>");
        EXPECT_EQ(nom, "Essai");
        EXPECT_EQ(version, "2.0");
        EXPECT_TRUE(domaines);
        EXPECT_EQ(cible_du_schema(m), "500");
        ii essai_occ{};
        // ASSERT rather than EXPECT, because the count of data types below needs the occurrence
        // filled in here.
        ASSERT_NE(cible_occ_trouver(500, &m.projet, &essai_occ), nullptr);
        uint32_t nb = 0;
        bdut_nb_voisins(m.b, &essai_occ, essai::attr("sgbd", "les_type_base"), &nb);
        EXPECT_EQ(nb, 2u) << "CHAR and int";
        /* The installation's report comes first, then the end of the setup. */
        ASSERT_FALSE(alertes().empty());
        EXPECT_EQ(alertes().back(), "Setup for target system completed successfully.");
        // The catalogue is dropped inside the run, since the run is expected to end with no blocks
        // left.
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(Cibles, AUserDefinedTargetCannotBeSetUpAndCancelsChangeNothing)
{
    qor_run r = qor_lancer({}, [] {
        essai::dossier_cibles({{"essai.typ", TYP}});
        essai::modele m = essai::modele_creer(18);
        cible_poser(m, 1000);
        gui_repondre_dialogue([&](fenetre dlg) {
            EXPECT_EQ(dlg_est_actif_item(dlg, 1), 0) << "OK";
            EXPECT_EQ(dlg_est_actif_item(dlg, 4), 0) << "Wizard...";
            popup_choisir(dlg, 9, "Essai");
            EXPECT_EQ(dlg_est_actif_item(dlg, 1), 1) << "a catalogue target chosen";
            // Item 2 cancels. Essai was already chosen in the popup, yet the schema must keep
            // 1000: a choice alone writes nothing.
            simul_presser(dlg, 2);
        });
        gui_journal_effacer();
        cible_installer_schema(m.b, &m.schema);
        EXPECT_EQ(cible_du_schema(m), "1000");

        /* An existing target: the question about its data types, then Cancel. */
        cible_poser(m, 18);
        // Accepts the current target unchanged, which leads to the second dialogue, the one about
        // updating an existing target.
        gui_repondre_dialogue([](fenetre dlg) { simul_presser(dlg, 1); });
        std::string libelle;
        // Both start at the opposite of the expected value, so the checks fail if the second
        // dialogue never opens.
        bool domaines_avant = false, domaines_apres = true;
        gui_repondre_dialogue([&](fenetre dlg) {
            libelle = dlg_libelle(dlg, 4);
            domaines_avant = dlg_est_actif_item(dlg, 5) != 0;
            fen_evt choix;
            choix.w[0] = EV_POPUP_COMMANDE;
            choix.w[1] = 4;
            choix.w[2] = 1;   /* "No change" */
            fm_send(dlg, &choix);
            domaines_apres = dlg_est_actif_item(dlg, 5) != 0;
            simul_presser(dlg, 2);
        });
        cible_installer_schema(m.b, &m.schema);
        EXPECT_EQ(libelle, "Update");
        EXPECT_TRUE(domaines_avant);
        EXPECT_FALSE(domaines_apres) << "no data types, no domains to choose";
        EXPECT_EQ(cible_du_schema(m), "18");
        // The journal was last cleared before the first setup, so this covers both cancelled
        // setups.
        EXPECT_TRUE(alertes().empty());
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(Cibles, AMissingDefinitionCancelsTheSetup)
{
    qor_run r = qor_lancer({}, [] {
        essai::dossier_cibles({{"essai.typ", TYP}});
        essai::modele m = essai::modele_creer(18);
        cible_poser(m, 500);
        std::filesystem::remove("app/target_s/essai.typ");
        // The order matters: with the file already deleted, forgetting the catalogue and then
        // setting the folder again means the definition of 500 cannot come from what was loaded
        // earlier.
        cibles_oublier();
        cibles_dossier_poser("app");
        gui_repondre_dialogue([](fenetre dlg) { simul_presser(dlg, 1); });
        gui_repondre_dialogue([](fenetre dlg) { simul_presser(dlg, 1); });
        gui_repondre_alerte(REP_OK);
        gui_journal_effacer();
        cible_installer_schema(m.b, &m.schema);
        // Comparing the whole vector also proves that no other alert was shown.
        EXPECT_EQ(alertes(), std::vector<std::string>{"Setup for Target System was cancelled."});
        EXPECT_EQ(cible_du_schema(m), "500");
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(Cibles, TheWizardSkipsThePagesWithNothingToAsk)
{
    /* The pages shown going forward from the first, then back from the last. */
    auto parcours = [](bool existe, bool types, bool sous, bool suivant) {
        // Positions run from 0 to 5, while the pages are recorded as 1 to 6.
        std::vector<int32_t> vues;
        int32_t p = suivant ? 0 : 5;
        vues.push_back(p + 1);
        while (suivant ? p < 5 : p > 0) {
            // pages_sautees returns only the extra step, signed like the direction. For a target
            // only linked, without sub-schemas, position 2 goes forward by 1 + 2 to 5, so page 6
            // follows page 3; going back, 5 - 1 - 2 returns to 2.
            p += (suivant ? 1 : -1) + cibles::pages_sautees(p, suivant, existe, types, sous);
            vues.push_back(p + 1);
        }
        return vues;
    };
    // Page 3 appears only for an existing target, page 4 only when data types are handled, page 5
    // only with sub-schemas. Both directions must show the same pages.
    struct cas {
        const char* quoi;
        bool existe, types, sous;
        std::vector<int32_t> avant, arriere;
    } const table_cas[] = {
        {"a new target, sub-schemas", false, true, true, {1, 2, 4, 5, 6}, {6, 5, 4, 2, 1}},
        {"a new target, no sub-schemas", false, true, false, {1, 2, 4, 6}, {6, 4, 2, 1}},
        {"an existing target updated", true, true, true, {1, 2, 3, 4, 5, 6}, {6, 5, 4, 3, 2, 1}},
        {"an existing target only linked", true, false, true, {1, 2, 3, 5, 6}, {6, 5, 3, 2, 1}},
        {"only linked, no sub-schemas", true, false, false, {1, 2, 3, 6}, {6, 3, 2, 1}},
    };
    for (const cas& k : table_cas) {
        EXPECT_EQ(parcours(k.existe, k.types, k.sous, true), k.avant) << k.quoi;
        EXPECT_EQ(parcours(k.existe, k.types, k.sous, false), k.arriere) << k.quoi;
    }
}

TEST(Cibles, TargetNumbersShowTheirNames)
{
    qor_run r = qor_lancer({}, [] {
        essai::dossier_cibles({{"essai.typ", TYP}});
        const meta_attr* id = essai::attr("sgbd", "id");
        // 500 has a name because essai.typ is in the catalogue. 999 and 1000 sit on either side of
        // the limit from which an uncatalogued number reads as user-defined.
        struct cas {
            bool nul;
            uint32_t n;
            const char* attendu;
        } const table_cas[] = {
            {true, 0, ""},
            {false, 500, "Essai"},
            {false, 18, "<Logical>"},
            {false, 999, "Unknown for this version"},
            {false, 1000, "User Defined"},
            {false, 4242, "User Defined"},
        };
        for (const cas& k : table_cas) {
            bd_valeur v{};
            v.type = id->pmtype;
            v.flags = k.nul ? uint32_t(BD_VAL_NUL) : 0u;
            // The copy is bounded by both the source and the attribute type's length, so it
            // overruns neither.
            std::memcpy(bd_val(&v), &k.n, std::min<size_t>(sizeof k.n, v.type->longueur));
            // Starts non-empty so that the null case, which expects an empty text, proves the
            // function wrote its result.
            char texte[STR_TAILLE_VALEUR + 1] = "x";
            id_sgbd_to_str(texte, nullptr, nullptr, &v);
            EXPECT_STREQ(texte, k.attendu) << k.n;
        }
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
}

TEST(CiblesQt, TheWizardsFirstPageIsDrawn)
{
    // Set before the run starts and removed after it, so that later tests in this process don't
    // inherit the Qt choice. A failed ASSERT inside the run leaves only the lambda, so the removal
    // still happens.
    setenv("QOR_GUI", "qt", 1);
    int capture = 0, encre = 0;
    qor_run r = qor_lancer({}, [&] {
        ASSERT_STREQ(gui_backend(), "qt");
        essai::dossier_cibles({{"essai.typ", TYP}});
        essai::modele m = essai::modele_creer(18);
        // Item 4 is the Wizard button, so the next queued answer receives the wizard's window.
        gui_repondre_dialogue([](fenetre dlg) { simul_presser(dlg, 4); });
        gui_repondre_dialogue([&](fenetre w) {
            /* The page inside the wizard's frame: the frame alone shows only its buttons. */
            const onglet_descripteur* o = cibles::assistant_en_cours();
            fenetre page = o ? onglet_page_fenetre(o, 0) : 0;
            // Without a current wizard or a page window, capture stays 0 and the check after the
            // run fails.
            capture = page ? gui_capturer(page, "assistant_cible.png") : 0;
            png_lu im;
            if (png_lire("assistant_cible.png", im))
                for (int y = 0; y < im.h; ++y)
                    for (int x = 0; x < im.l; ++x) encre += !im.blanc(x, y);
            simul_presser(w, 2);
        });
        cible_installer_schema(m.b, &m.schema);
        EXPECT_EQ(cible_du_schema(m), "18") << "a cancelled wizard changes nothing";
        cibles_oublier();
        /* A model shown in a diagram window asks whether to save it as the desktop closes. */
        gui_repondre_alerte(REP_NON);
        // The answer to the save question is queued before the close event is posted, so it is
        // ready when the desktop closes.
        fen_evt e;
        e.w[0] = EV_FERMER;
        fm_poster(appli()->bureau, e);
    });
    unsetenv("QOR_GUI");
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(capture, 1);
    // One pixel that isn't white is enough: this tells a drawn page from a blank one, not a
    // correct layout.
    EXPECT_GT(encre, 0);
}
