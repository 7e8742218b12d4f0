/*
** Design extracts through the program: a schema written by Save As and read
** back by File > Open into a new model, the type offered only while the
** exchange library loads (and not for a shared repository), an extract shown
** as text without the library, an extract refused leaving no model (nor
** touching another database's open transaction), and one named on the
** command line or in the recent list imported as an open.
*/
#include "../diagram/diagramme_test.h"

#include "modeller/modelfile/fichier_commandes.h"
#include "modeller/shell/voisins.h"

#include "platform/base/fic.h"
#include "platform/base/gui/dlg.h"

#include <filesystem>

using namespace essai;

namespace {

constexpr const char* ABSENTE = "libqor_jd_absente.so";

/* Answers the file choosers of its scope (a null path cancels), noting the
** descriptions of the types each offered while it was asked. */
struct chooser {
    std::vector<std::string> types;
    chooser(const char* chemin, int32_t index)
    {
        fic_set_selecteur([this, c = std::string(chemin ? chemin : ""), annule = !chemin, index](fic_choix& q) {
            types.clear();
            if (q.types)
                for (const auto& t : q.types->types) types.push_back(t.description);
            if (annule) return false;
            q.chemin = c;
            q.index_type = index;
            return true;
        });
    }
    ~chooser() { fic_set_selecteur(nullptr); }
    bool offre_extrait() const { return std::find(types.begin(), types.end(), "VELQUOR-JQM Extract Files") != types.end(); }
};

/* A model of two tables of two columns; T1.C1 has a length and allows nulls. */
modele modele_extrait()
{
    modele m = modele_creer(2, 2);
    ii t = suivre(m.base, m.schema, "repres_velq", "les_table");
    ii c = suivre(m.base, t, "table", "les_colonne");
    bd_log_garde g(m.base, "column");
    texte_poser(m.base, c, "colonne", "nom", "C1");
    entier_poser(m.base, c, "colonne", "longueur", 12);
    entier_poser(m.base, c, "colonne", "null_poss", 1);
    g.fin();
    bd_log_reset(m.base);
    return m;
}

/* A column of the named table by name, in schema `m`. */
ii colonne_de(const modele& m, const std::string& table, const std::string& colonne)
{
    ii t{}, c{}, trouve{};
    ii_enum e;
    ii_enum_debut(m.base, &e, 0, &m.schema, attr("repres_velq", "les_table"), &t);
    while (ii_enum_suivant(&e)) {
        if (texte(m.base, t, "table", "nom") != table) continue;
        ii_enum ec;
        ii_enum_debut(m.base, &ec, 0, &t, attr("table", "les_colonne"), &c);
        while (ii_enum_suivant(&ec))
            if (texte(m.base, c, "colonne", "nom") == colonne) trouve = c;
        ii_enum_fin(&ec);
    }
    ii_enum_fin(&e);
    return trouve;
}

}  // namespace

TEST(Extraits, SaveAsWritesTheSchemaAndOpenReadsItBackIntoANewModel)
{
    qor_run r = lancer([] {
        modele m = modele_extrait();
        const std::vector<std::string> avant = tables(m.base, m.schema);
        fen_repres* f = record(diagramme_ajouter(m.base, m, 1));
        ASSERT_NE(f, nullptr);

        /* Save As offers the extract last; choosing it writes the file and leaves the model's file alone. */
        {
            chooser q("schema.vqx", 4);
            EXPECT_EQ(modele_sauver_dlg(f, 1, 0), 3);
            EXPECT_TRUE(q.offre_extrait());
        }
        const std::string octets = lire_fichier("schema.vqx");
        EXPECT_EQ(octets.rfind("QOR-JD\t1\t18\n", 0), 0u) << octets;
        fic_info info{};
        EXPECT_EQ(fic_info_lire(m.base, &m.schema, &info), 0) << "an extract does not become the model's file";

        /* File > Open offers it too and imports it: a new project with the same tables. */
        const uint32_t nb_projets = bd_get_nb_projet(m.base);
        bd_base* courante = base_courante();
        gui_journal_effacer();
        {
            chooser q("schema.vqx", 4);
            EXPECT_EQ(modele_ouvrir_dlg(), fenetre(0)) << "an import is no model opened from a file";
            EXPECT_TRUE(q.offre_extrait());
        }
        EXPECT_TRUE(alertes().empty());
        ASSERT_EQ(bd_get_nb_projet(m.base), nb_projets + 1);
        EXPECT_EQ(base_courante(), courante);
        modele n = dernier(m.base);
        EXPECT_NE(n.schema.objet, m.schema.objet);
        EXPECT_EQ(tables(n.base, n.schema), avant);
        ii c = colonne_de(n, "T1", "C1");
        ASSERT_FALSE(ii_est_nul(&c));
        EXPECT_EQ(valeur_texte(c, "colonne", "longueur"), "12");
        EXPECT_EQ(valeur_texte(c, "colonne", "null_poss"), valeur_texte(colonne_de(m, "T1", "C1"), "colonne", "null_poss"));
        EXPECT_EQ(bd_log_revert_possible(m.base, 1), 0u) << "the import is no step to undo";
    });
    EXPECT_TRUE(r.corps_execute);
}

TEST(Extraits, TheTypeIsOfferedOnlyWhileTheLibraryLoadsAndNotForASharedRepository)
{
    qor_run r = lancer([] {
        modele m = modele_creer(1, 1);
        fen_repres* f = record(diagramme_ajouter(m.base, m, 1));
        ASSERT_NE(f, nullptr);
        struct cas {
            const char* bibliotheque;
            uint32_t partage;
            bool sauver, ouvrir;
        } cas_[] = {
            {nullptr, 0, true, true},
            {nullptr, 1, false, true},
            {ABSENTE, 0, false, false},
        };
        for (const cas& c : cas_) {
            SCOPED_TRACE(std::string(c.bibliotheque ? c.bibliotheque : "usual") + " shared " + std::to_string(c.partage));
            jqm_bibliotheque_nommer(c.bibliotheque);
            /* The chooser is cancelled: only its question is looked at. */
            chooser q(nullptr, 0);
            const uint32_t partage = m.base->partage;
            m.base->partage = c.partage;
            EXPECT_EQ(modele_sauver_dlg(f, 1, 0), 2);
            m.base->partage = partage;
            EXPECT_EQ(q.offre_extrait(), c.sauver);
            EXPECT_EQ(modele_ouvrir_dlg(), fenetre(0));
            EXPECT_EQ(q.offre_extrait(), c.ouvrir);
        }
        jqm_bibliotheque_nommer(nullptr);
    });
    EXPECT_TRUE(r.corps_execute);
}

TEST(Extraits, WithoutTheLibraryAnExtractOpensAsText)
{
    qor_run r = lancer([] {
        modele m = modele_creer(1, 1);
        ASSERT_EQ(jqm_exporter(&m.schema, "texte.VQX"), 1);
        const std::string octets = lire_fichier("texte.VQX");
        const uint32_t nb_projets = bd_get_nb_projet(m.base);
        jqm_bibliotheque_nommer(ABSENTE);
        std::string montre;
        gui_repondre_dialogue([&](fenetre dlg) {
            montre = dlg_libelle(dlg, 3);
            simul_presser(dlg, 1);
        });
        gui_journal_effacer();
        {
            chooser q("texte.VQX", 0);
            EXPECT_EQ(modele_ouvrir_dlg(), fenetre(0));
            EXPECT_FALSE(q.offre_extrait());
        }
        EXPECT_EQ(montre, octets);
        EXPECT_TRUE(alertes().empty()) << "a library that is not there is no error";
        EXPECT_EQ(bd_get_nb_projet(m.base), nb_projets);
        gui_repondeurs_effacer();
        jqm_bibliotheque_nommer(nullptr);
    });
    EXPECT_TRUE(r.corps_execute);
}

TEST(Extraits, AnExtractRefusedIsSaidAndLeavesNoModel)
{
    qor_run r = lancer([] {
        modele m = modele_creer(1, 1);
        struct cas {
            const char* octets;
            const char* alerte;
        } cas_[] = {
            {"not an extract\n", "\"faute.vqx\" is not a design extract."},
            {"QOR-JD\t1\t18\nT\tA\t\nC\tX\t\t\t\tlong\t\t\n",
             "Line 3 of the design extract \"faute.vqx\" is not valid. Nothing was imported."},
            /* A value the model's type cannot hold: the table made before it goes too. */
            {"QOR-JD\t1\t18\nT\tA\t\nC\tX\t\t\t\t\t99999\t\n",
             "Line 3 of the design extract \"faute.vqx\" could not be imported. Nothing was imported."},
            /* Two tables of one name: the model's check at the end refuses (its error log says
            ** why) and nothing stays. */
            {"QOR-JD\t1\t18\nT\tA\t\nT\tA\t\n", nullptr},
            {"QOR-JD\t1\t987654\nT\tA\t\n",
             "The target system 987654 of the design extract \"faute.vqx\" is not installed. Nothing was imported."},
        };
        for (const cas& c : cas_) {
            SCOPED_TRACE(c.octets);
            ecrire_fichier("faute.vqx", c.octets);
            const uint32_t nb_projets = bd_get_nb_projet(m.base);
            gui_journal_effacer();
            EXPECT_EQ(modele_ouvrir_fichier("faute.vqx", 0), nullptr);
            EXPECT_EQ(alertes(), c.alerte ? std::vector<std::string>{c.alerte} : std::vector<std::string>{});
            EXPECT_EQ(bd_get_nb_projet(m.base), nb_projets);
            EXPECT_EQ(base_courante(), m.base);
        }
    });
    EXPECT_TRUE(r.corps_execute);
}

TEST(Extraits, AnExtractNamedOnTheCommandLineOrInTheRecentListIsImportedAsAnOpen)
{
    qor_run r = lancer([] {
        modele m = modele_creer(2, 1);
        ASSERT_EQ(jqm_exporter(&m.schema, "nomme.vqx"), 1);
        ecrire_fichier("refuse.vqx", "not an extract\n");
        struct cas {
            const char* fichier;
            const char* bibliotheque;
            bool ouvert;
            uint32_t projets_en_plus;
        } cas_[] = {
            {"nomme.vqx", nullptr, true, 1},
            /* Said, nothing made: a failure already reported. */
            {"refuse.vqx", nullptr, false, 0},
            /* Without the library an extract is no file of ours: shown as text. */
            {"nomme.vqx", ABSENTE, false, 0},
        };
        for (const cas& c : cas_) {
            SCOPED_TRACE(std::string(c.fichier) + (c.bibliotheque ? " without the library" : ""));
            jqm_bibliotheque_nommer(c.bibliotheque);
            const uint32_t nb_projets = bd_get_nb_projet(m.base);
            gui_journal_effacer();
            int vues = 0;
            gui_repondre_dialogue([&](fenetre dlg) {
                ++vues;
                simul_presser(dlg, 1);
            });
            EXPECT_EQ(modele_ouvrir(c.fichier, nullptr, 0) != fenetre(0), c.ouvert);
            gui_repondeurs_effacer();
            EXPECT_EQ(bd_get_nb_projet(m.base), nb_projets + c.projets_en_plus);
            EXPECT_EQ(vues, c.bibliotheque ? 1 : 0) << "only a file the library cannot read is shown as text";
            EXPECT_EQ(alertes().empty(), c.ouvert || c.bibliotheque) << "a refusal is said once";
            EXPECT_EQ(base_courante(), m.base);
        }
        jqm_bibliotheque_nommer(nullptr);
        EXPECT_EQ(tables(m.base, dernier(m.base).schema), tables(m.base, m.schema));
    });
    EXPECT_TRUE(r.corps_execute);
}

/* A model in a database of its own, current, has a change pending in its
** open transaction; an extract refused by the imported model's check is
** rolled back and told in the work database it went to, and the change of
** the other model lands when its transaction ends. */
TEST(Extraits, AnExtractRefusedLeavesTheOpenTransactionOfAModelInAnotherDatabaseAlone)
{
    qor_run r = lancer([] {
        modele m = modele_creer(1, 1);
        ASSERT_EQ(sauver(m, "m.qor"), 1);
        bd_base* propre = charger("m.qor", nullptr, BASE_NOUVELLE);
        ASSERT_NE(propre, nullptr);
        ASSERT_NE(propre, m.base);
        modele n = dernier(propre);
        ii table = suivre(propre, n.schema, "repres_velq", "les_table");
        ecrire_fichier("faute.vqx", "QOR-JD\t1\t18\nT\tA\t\nT\tA\t\n");
        const uint32_t nb_projets = bd_get_nb_projet(m.base);
        data_base_switch(propre);
        bd_log_garde t(propre, "rename");
        texte_poser(propre, table, "table", "nom", "RENAMED");
        testing::internal::CaptureStderr();
        EXPECT_EQ(modele_ouvrir_fichier("faute.vqx", 0), nullptr);
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(bd_get_nb_projet(m.base), nb_projets) << "nothing of the extract stays";
        EXPECT_GE(propre->trans_etat, uint32_t(BD_ETAT_NOMMEE)) << "its transaction is still open";
        t.fin();
        EXPECT_EQ(tables(propre, n.schema), std::vector<std::string>{"RENAMED(C1)"});
        data_base_liberer(propre);
    });
    EXPECT_TRUE(r.corps_execute);
    EXPECT_EQ(r.statut, 0);
}
