/*
** File > Save As and File > Open beyond the round trip: the type Save As
** proposes, a chooser that cannot name the type saving in the 2.3 format,
** a 2.3 copy that leaves the model's file and change markers alone, the
** recent files gaining what was saved or opened (a dictionary and a clone
** that was not written excepted),
** a model opened by name (command line, recent list) keeping its file, an
** add-in's file hook that may stop a save under a name or an open, and what
** is no model shown as text (a break on the way going on to the command).
*/
#include "../diagram/diagramme_test.h"

#include "modeller/commands/commandes.h"
#include "modeller/commands/voisins_commandes.h"
#include "modeller/modelfile/fichier_commandes.h"
#include "modeller/shell/prefs.h"

#include "platform/base/fic.h"
#include "platform/base/sys_temps.h"

#include <filesystem>

using namespace essai;
namespace fs = std::filesystem;

namespace {

const uint32_t VERSION_COURANTE[] = {21105, 0};
const uint32_t VERSION_23[] = {21054, 0};

/* Answers the file choosers of its scope with `chemin` and type `index`,
** noting the type each was proposed. */
struct chooser {
    int32_t propose = -2;
    int questions = 0;
    chooser(const char* chemin, int32_t index)
    {
        fic_set_selecteur([this, c = std::string(chemin), index](fic_choix& q) {
            propose = q.index_type;
            ++questions;
            q.chemin = c;
            q.index_type = index;
            return true;
        });
    }
    ~chooser() { fic_set_selecteur(nullptr); }
};

/* The recent files, oldest first, by file name. */
std::vector<std::string> recents()
{
    std::vector<std::string> v;
    for (uint32_t n = 20; n <= 28; ++n) {
        hmem h = 0;
        if (prefs_lire(PREF_HANDLE, n, &h, sizeof h) != PREFS_OK || !h) break;
        std::string t = static_cast<const char*>(mm_ptr(qor_ctx(), h));
        if (t.empty()) break;
        v.push_back(fs::path(t).filename().string());
    }
    return v;
}

/* The file the model keeps, by file name ("" when none) and its flags. */
std::string fichier_du_modele(const modele& m, uint32_t* flags = nullptr)
{
    fic_info info{};
    if (!fic_info_lire(m.base, &m.schema, &info)) return {};
    std::string nom = fs::path(fic_nom(qor_ctx(), info.fichier)).filename().string();
    mm_decr_refc(qor_ctx(), info.fichier);
    if (flags) *flags = info.flags;
    return nom;
}

void changer(const modele& m, const char* nom)
{
    ii t = suivre(m.base, m.schema, "repres_velq", "les_table");
    bd_log_garde g(m.base, "rename");
    texte_poser(m.base, t, "table", "nom", nom);
    g.fin();
}

}  // namespace

TEST(FichierCommandes, SaveAsProposesTheSecondTypeAndAnUnnamedTypeSavesIn23)
{
    qor_run r = lancer([] {
        modele m = modele_creer(1, 1);
        fen_repres* f = record(diagramme_ajouter(m.base, m, 1));
        ASSERT_NE(f, nullptr);
        {
            chooser q("courant.qor", 0);
            EXPECT_EQ(modele_sauver_dlg(f, 1, 0), 3);
            EXPECT_EQ(q.propose, 1);
        }
        EXPECT_EQ(fichier_est_du_type("courant.qor", VERSION_COURANTE), 1);
        {
            chooser q("ancien.qor", -1);
            EXPECT_EQ(modele_sauver_dlg(f, 1, 0), 3);
        }
        EXPECT_EQ(fichier_est_du_type("ancien.qor", VERSION_23), 1) << "a type the chooser cannot name is 2.3";
        EXPECT_EQ(fichier_est_du_type("ancien.qor", VERSION_COURANTE), 0);
        EXPECT_EQ(fichier_du_modele(m), "ancien.qor");
        EXPECT_EQ(bd_chunk_has_changed(m.base, &m.schema), 0u);
        EXPECT_EQ(bd_log_revert_possible(m.base, 1), 0u) << "the bring-down to 2.3 is rolled back, no step left";
        /* The model is whole after the bring-down: saved again in the current format, it reads back. */
        {
            chooser q("encore.qor", 0);
            EXPECT_EQ(modele_sauver_dlg(f, 1, 0), 3);
        }
        EXPECT_EQ(recents(), (std::vector<std::string>{"courant.qor", "ancien.qor", "encore.qor"}));
    });
    EXPECT_TRUE(r.corps_execute);
}

TEST(FichierCommandes, ACopyIn23AlwaysAsksAndLeavesTheModelsFileAndMarkers)
{
    qor_run r = lancer([] {
        modele m = modele_creer(1, 1);
        fen_repres* f = record(diagramme_ajouter(m.base, m, 1));
        ASSERT_NE(f, nullptr);
        {
            chooser q("modele.qor", 0);
            ASSERT_EQ(modele_sauver_dlg(f, 1, 0), 3);
        }
        const std::string avant = lire_fichier("modele.qor");
        changer(m, "CLIENT");
        bd_chunk_has_changed_simulate(m.base, &m.schema);
        for (int save_as : {0, 1}) {
            SCOPED_TRACE(save_as);
            const std::string nom = "copie" + std::to_string(save_as) + ".qor";
            chooser q(nom.c_str(), 2);   /* a type other than a model's is not taken for a copy */
            EXPECT_EQ(modele_sauver_dlg(f, save_as, SAUVER_COPIE_2_3), 3);
            EXPECT_EQ(q.questions, 1) << "even a model with a file is asked where its copy goes";
            EXPECT_EQ(fichier_est_du_type(nom.c_str(), VERSION_23), 1);
            EXPECT_EQ(fichier_du_modele(m), "modele.qor");
            EXPECT_NE(bd_chunk_has_changed(m.base, &m.schema), 0u) << "the model is still to save";
            EXPECT_EQ(lire_fichier("modele.qor"), avant);
        }
        EXPECT_EQ(recents(), (std::vector<std::string>{"modele.qor", "copie0.qor", "copie1.qor"}));
    });
    EXPECT_TRUE(r.corps_execute);
}

/* Save As a clone (the third type): a clone written enters the recent files;
** one that could not be written is no save and leaves them alone. */
TEST(FichierCommandes, OnlyACloneWrittenEntersTheRecentFiles)
{
    qor_run r = lancer([] {
        modele m = modele_creer(1, 1);
        fen_repres* f = record(diagramme_ajouter(m.base, m, 1));
        ASSERT_NE(f, nullptr);
        {
            chooser q("absent/clone.qor", 2);
            EXPECT_EQ(modele_sauver_dlg(f, 1, 0), 2);
        }
        EXPECT_FALSE(fs::exists("absent/clone.qor"));
        EXPECT_TRUE(recents().empty()) << "a name that opens nothing";
        {
            chooser q("clone.qor", 2);
            EXPECT_EQ(modele_sauver_dlg(f, 1, 0), 3);
        }
        EXPECT_EQ(fichier_est_du_type("clone.qor", VERSION_COURANTE), 1);
        EXPECT_EQ(recents(), std::vector<std::string>{"clone.qor"});
        EXPECT_EQ(fichier_du_modele(m), "") << "the model keeps no clone as its file";
    });
    EXPECT_TRUE(r.corps_execute);
}

TEST(FichierCommandes, OpeningByNameKeepsTheFileAndOpenAndTheRecentListAddIt)
{
    qor_run r = lancer([] {
        {
            modele m = modele_creer(1, 1);
            fen_repres* f = record(diagramme_ajouter(m.base, m, 1));
            ASSERT_NE(f, nullptr);
            chooser q("ouvert.qor", 0);
            ASSERT_EQ(modele_sauver_dlg(f, 1, 0), 3);
            ASSERT_EQ(projet_fermer(f), 1);
        }
        hmem rien = 0;
        prefs_ecrire(PREF_HANDLE, 20, &rien, 1);
        ASSERT_TRUE(recents().empty());
        for (int voie = 0; voie < 2; ++voie) {
            SCOPED_TRACE(voie == 0 ? "by name" : "File > Open");
            if (voie == 0) {
                /* As the command line and the recent list open a file. */
                ASSERT_NE(modele_ouvrir("ouvert.qor", nullptr, 0), fenetre(0));
            } else {
                chooser q("ouvert.qor", 0);
                ASSERT_NE(modele_ouvrir_dlg(), fenetre(0));
                EXPECT_EQ(recents(), std::vector<std::string>{"ouvert.qor"});
            }
            modele n = dernier(base_courante());
            uint32_t flags = 9;
            EXPECT_EQ(fichier_du_modele(n, &flags), "ouvert.qor");
            EXPECT_EQ(flags, 0u);
            EXPECT_EQ(bd_chunk_has_changed(n.base, &n.schema), 0u);
            /* Save writes back to that file without asking. */
            std::vector<ii> ds = diagrammes_collecter(n.base, &n.schema);
            ASSERT_FALSE(ds.empty());
            fen_repres* g = fen_repres_chercher(n.base, &ds[0]);
            ASSERT_NE(g, nullptr);
            changer(n, voie == 0 ? "PAR_NOM" : "PAR_MENU");
            fic_script_vider();
            fic_script_ajouter(nullptr);
            EXPECT_EQ(modele_sauver_dlg(g, 0, 0), 3);
            EXPECT_EQ(fic_script_restant(), 1u) << "no question";
            fic_script_vider();
            ASSERT_EQ(projet_fermer(g), 1);
        }
    });
    EXPECT_TRUE(r.corps_execute);
}

/* A model opened from an older release's file is still to save (its file is
** not yet in the current format), and Save asks where rather than writing
** over the older file. */
TEST(FichierCommandes, SaveOfAModelFromAnOlderFileAsksForAFileAndLeavesTheOlderOne)
{
    qor_run r = lancer([] {
        {
            modele m = modele_creer(1, 1);
            ASSERT_EQ(sauver(m, "v35.qor", 21102), 1);
            modele_fermer_base(&m.schema);
        }
        const std::string avant = lire_fichier("v35.qor");
        gui_repondre_alerte(REP_OUI);
        ASSERT_NE(modele_ouvrir("v35.qor", nullptr, 0), fenetre(0));
        modele n = dernier(base_courante());
        uint32_t flags = 0;
        EXPECT_EQ(fichier_du_modele(n, &flags), "v35.qor");
        EXPECT_EQ(flags, 2u);
        EXPECT_NE(bd_chunk_has_changed(n.base, &n.schema), 0u) << "closing it asks to save";
        std::vector<ii> ds = diagrammes_collecter(n.base, &n.schema);
        ASSERT_FALSE(ds.empty());
        fen_repres* g = fen_repres_chercher(n.base, &ds[0]);
        ASSERT_NE(g, nullptr);
        {
            chooser q("v36.qor", 0);
            EXPECT_EQ(modele_sauver_dlg(g, 0, 0), 3);
            EXPECT_EQ(q.questions, 1) << "Save asks for a file";
        }
        EXPECT_EQ(lire_fichier("v35.qor"), avant);
        EXPECT_EQ(fichier_est_du_type("v36.qor", VERSION_COURANTE), 1);
        EXPECT_EQ(fichier_du_modele(n, &flags), "v36.qor");
        EXPECT_EQ(flags, 0u);
        EXPECT_EQ(bd_chunk_has_changed(n.base, &n.schema), 0u);
        ASSERT_EQ(projet_fermer(g), 1);
    });
    EXPECT_TRUE(r.corps_execute);
}

namespace {

/* An add-in's file hook for the scope of one test: notes each call and
** refuses while `refuser` is set. */
struct hook_fichier {
    struct appel {
        int requete;
        int32_t index;
        std::string nom;
        bool operator==(const appel&) const = default;
    };
    static inline std::vector<appel> appels;
    static inline int refuser = 0;
    hook_fichier()
    {
        appels.clear();
        refuser = 0;
        appli()->fichier_hook = [](int requete, int32_t index, const char* nom) {
            appels.push_back({requete, index, fs::path(nom).filename().string()});
            return refuser;
        };
    }
    ~hook_fichier() { appli()->fichier_hook = nullptr; }
};

}  // namespace

TEST(FichierCommandes, AnAddInsFileHookIsAskedBeforeAModelIsSavedUnderANameOrAFileOpened)
{
    qor_run r = lancer([] {
        using appel = hook_fichier::appel;
        hook_fichier hook;
        modele m = modele_creer(1, 1);
        fen_repres* f = record(diagramme_ajouter(m.base, m, 1));
        ASSERT_NE(f, nullptr);
        hook_fichier::refuser = 1;
        for (int save_as : {0, 1}) {
            SCOPED_TRACE(save_as);
            chooser q("refuse.qor", 1);
            EXPECT_EQ(modele_sauver_dlg(f, save_as, 0), 2);
        }
        EXPECT_EQ(hook_fichier::appels, (std::vector<appel>{{1, 0, "refuse.qor"}, {1, 1, "refuse.qor"}}))
            << "Save offers the one model type, Save As the chosen one";
        EXPECT_FALSE(fs::exists("refuse.qor"));
        EXPECT_EQ(fichier_du_modele(m), "") << "a refused save does not give the model a file";
        EXPECT_TRUE(recents().empty());

        /* Only a model's save asks: a clone is no model file. */
        hook_fichier::appels.clear();
        {
            chooser q("clone.qor", 2);
            EXPECT_EQ(modele_sauver_dlg(f, 1, 0), 3);
        }
        EXPECT_TRUE(hook_fichier::appels.empty());

        hook_fichier::refuser = 0;
        {
            chooser q("garde.qor", 0);
            EXPECT_EQ(modele_sauver_dlg(f, 1, 0), 3);
        }
        EXPECT_EQ(hook_fichier::appels, (std::vector<appel>{{1, 0, "garde.qor"}}));
        EXPECT_EQ(fichier_du_modele(m), "garde.qor");

        hook_fichier::appels.clear();
        const uint32_t nb_projets = bd_get_nb_projet(m.base);
        hook_fichier::refuser = 1;
        {
            chooser q("garde.qor", 0);
            EXPECT_EQ(modele_ouvrir_dlg(), fenetre(0));
        }
        EXPECT_EQ(bd_get_nb_projet(m.base), nb_projets) << "a refused open loads nothing";
        hook_fichier::refuser = 0;
        {
            chooser q("garde.qor", 1);
            EXPECT_NE(modele_ouvrir_dlg(), fenetre(0));
        }
        EXPECT_EQ(bd_get_nb_projet(m.base), nb_projets + 1);
        EXPECT_EQ(hook_fichier::appels, (std::vector<appel>{{0, 0, "garde.qor"}, {0, 1, "garde.qor"}}));
    });
    EXPECT_TRUE(r.corps_execute);
}

/* A file that is no model opens as text wherever it is named; one that
** breaks while it is being told apart is shown as text too, and the error
** goes on to the command's frame. */
TEST(FichierCommandes, WhatIsNoModelIsShownAsTextAndABreakGoesOnToTheCommand)
{
    qor_run r = lancer([] {
        modele m = modele_creer(1, 1);
        ASSERT_EQ(sauver(m, "entier.qor"), 1);
        const std::string octets = lire_fichier("entier.qor");
        const std::vector<section> s = sections(octets);
        ASSERT_FALSE(s.empty());
        ASSERT_EQ(s[0].tag, "VERSION");
        /* The version section's end lies past the end of what is left. */
        ecrire_fichier("coupe.qor", octets.substr(0, s[0].champ + 6));
        ecrire_fichier("notes.txt", "CREATE TABLE T (C INT);\n");
        const uint32_t nb_projets = bd_get_nb_projet(m.base);
        struct cas {
            const char* fichier;
            bool leve;
        } cas_[] = {{"notes.txt", false}, {"coupe.qor", true}};
        for (const cas& c : cas_) {
            SCOPED_TRACE(c.fichier);
            std::vector<std::string> titres;
            gui_repondre_dialogue([&](fenetre dlg) {
                char t[256] = {};
                fen_get_titre(dlg, t, sizeof t);
                titres.push_back(t);
                simul_presser(dlg, 1);
            });
            gui_journal_effacer();
            int32_t code = 0;
            try {
                EXPECT_EQ(modele_ouvrir(c.fichier, nullptr, 0), fenetre(0));
            } catch (const erreur_qor& e) {
                code = e.code;
            }
            gui_repondeurs_effacer();
            EXPECT_EQ(code, c.leve ? MODELE_ERR_CORROMPU : 0);
            EXPECT_EQ(titres, std::vector<std::string>{c.fichier});
            EXPECT_TRUE(alertes().empty()) << "the command's frame says the error, once";
            EXPECT_EQ(bd_get_nb_projet(m.base), nb_projets);
            EXPECT_EQ(base_courante(), m.base);
        }
    });
    EXPECT_TRUE(r.corps_execute);
}

TEST(FichierCommandes, TheSaveStampsOfADamagedModelWhoseSubSchemasLoopEndOnceEachSchemaIsStamped)
{
    qor_run r = lancer([] {
        modele m = modele_creer(1, 1);
        bd_base* b = m.base;
        ii sous{};
        {
            bd_log_garde g(b, "sub-schema");
            bdut_add(b, &sous, mf::comp("repres_velq"));
            lier(b, sous, "repres_velq", "le_projet", m.projet);
            lier(b, sous, "repres_velq", "le_repres_velq_su", m.schema);
            texte_poser(b, sous, "repres_velq", "s_nom_local", "SUB");
            entier_poser(b, sous, "repres_velq", "est_diagramme", 1);
            g.fin();
        }
        /* What a crafted file can bring: the root is its own sub-schema's sub-schema. */
        {
            bd_log_garde g(b, "loop");
            lier(b, m.schema, "repres_velq", "le_repres_velq_su", sous);
            g.fin();
        }
        const uint32_t compte = 7;
        EXPECT_EQ(schemas_attrs_maj(b, &m.schema, today_to_pkdate(qor_ctx()), &compte), 1);
        for (const ii* s : {&m.schema, &sous}) {
            bd_valeur v{};
            bdut_consulter(b, s, attr("repres_velq", "nb_modif"), &v);
            uint32_t n = 0;
            if (!(v.flags & BD_VAL_NUL)) std::memcpy(&n, bd_val(&v), std::min<size_t>(sizeof n, v.type->longueur));
            EXPECT_EQ(n, compte);
        }
    });
    EXPECT_TRUE(r.corps_execute);
}
