/*
** The import: a model exported and read into a new model gives the same
** tables and columns, linked to the new schema and owner; read again, or
** read into the model it came from, it merges into what is there instead
** of adding; a column whose table is nowhere is listed and dropped; a bad
** value or bad separators refuse the file and leave the model untouched, as
** do a read that fails and damaged copies of a good file; with the default
** parameters a whole model travels; what the repository refuses at the
** end of the import's transaction is written into the Transfer Log.  After the reading, the resolution and
** the dictionary update each show their own dialog; Cancel in the first
** ends the import as the user's abort.
*/
#include "transfert_test.h"

#include "platform/base/gui/dlg.h"
#include "platform/base/gui/fen.h"
#include "platform/base/gui/gui_script.h"
#include "platform/base/task.h"

#include <cerrno>
#include <filesystem>

using namespace essai;

namespace {

transfert_params params_modele()
{
    return params_pour({{"user", {"cle", "nom", "cle_projet"}},
                        {"table", {"cle", "nom", "cle_repres_velq", "cle_user"}},
                        {"colonne", {"cle", "nom", "cle_table", "cle_repres_velq", "sequence"}}});
}

bool contient(const std::string& t, const std::string& m) { return t.find(m) != std::string::npos; }

std::vector<std::string> proprietaires(bd_base* b, const ii& schema)
{
    std::vector<std::string> v;
    ii t{};
    ii_enum e;
    ii_enum_debut(b, &e, 0, &schema, attr("repres_velq", "les_table"), &t);
    while (ii_enum_suivant(&e)) v.push_back(texte(b, suivre(b, t, "table", "le_user"), "user", "nom"));
    ii_enum_fin(&e);
    return v;
}

/* Watches the front dialog while the import pumps its messages: the first
** text of each one seen, in order; with `annuler`, presses Cancel on the
** resolution's dialog. */
struct guetteur {
    static inline std::vector<std::string> vus;
    static inline bool annuler = false;
    uint32_t tache = 0;
    explicit guetteur(bool a)
    {
        vus.clear();
        annuler = a;
        tache = task_start(qor_ctx(), [](task_rec*, int32_t ev, const intptr_t*) -> intptr_t {
            if (ev != TASK_EXECUTER) return 0;
            fenetre dlg = fen_get_top(qor_ctx(), FEN_DIALOGUE);
            if (!dlg || !dlg_item_existe(dlg, 1)) return 0;
            const std::string t = dlg_libelle(dlg, 1);
            if (vus.empty() || vus.back() != t) vus.push_back(t);
            if (annuler && t == "Importing in progress . . .") simul_presser(dlg, 2);
            return 0;
        });
    }
    ~guetteur() { task_stop(qor_ctx(), tache); }
};

}  // namespace

TEST(TransfertImport, TheResolutionAndTheDictionaryUpdateShowTheirDialogsAndCancelAborts)
{
    qor_run run = lancer([] {
        modele source = modele_creer(2, 2);
        transfert_params p = params_modele();
        exporter(p, source, "phases.txt");
        modele cible = modele_creer(0, 0);
        {
            guetteur g(false);
            auto [r, journal] = importer(p, cible, "phases.txt");
            EXPECT_EQ(r, 1) << journal;
            EXPECT_EQ(guetteur::vus, (std::vector<std::string>{"Importing", "Importing in progress . . .",
                                                                "Updating internal dictionary..."}));
        }
        EXPECT_EQ(fen_get_top(qor_ctx(), FEN_DIALOGUE), 0u) << "every phase's dialog is closed";

        modele autre = modele_creer(0, 0);
        const size_t utilisateurs = nb_occurrences(autre.base, autre.projet, "projet", "les_user");
        guetteur g(true);
        auto [r, journal] = importer(p, autre, "phases.txt");
        EXPECT_EQ(r, 0);
        EXPECT_TRUE(contient(journal, "*** Import was aborted by user. ***")) << journal;
        EXPECT_EQ(std::count(guetteur::vus.begin(), guetteur::vus.end(), "Updating internal dictionary..."), 0)
            << "no dictionary update after Cancel";
        EXPECT_EQ(nb_occurrences(autre.base, autre.schema, "repres_velq", "les_table"), 0u) << "rolled back";
        EXPECT_EQ(nb_occurrences(autre.base, autre.projet, "projet", "les_user"), utilisateurs);
        EXPECT_EQ(fen_get_top(qor_ctx(), FEN_DIALOGUE), 0u);
    });
    EXPECT_TRUE(run.corps_execute);
}

TEST(TransfertImport, AnExportedModelReadsBackIntoANewModelAndMergesWhenReadAgain)
{
    qor_run run = lancer([] {
        modele source = modele_creer(2, 2);
        const std::vector<std::string> attendu = tables(source.base, source.schema);
        transfert_params p = params_modele();
        exporter(p, source, "modele.txt");

        modele cible = modele_creer(0, 0);
        auto [r, journal] = importer(p, cible, "modele.txt");
        EXPECT_EQ(r, 1) << journal;
        EXPECT_EQ(tables(cible.base, cible.schema), attendu);
        EXPECT_EQ(proprietaires(cible.base, cible.schema), (std::vector<std::string>{"OWNER", "OWNER"}));
        EXPECT_EQ(nb_occurrences(cible.base, cible.projet, "projet", "les_user"), 1u);
        EXPECT_TRUE(contient(journal, "Reading file: ")) << journal;
        EXPECT_TRUE(contient(journal, "   4     occurrence(s) for concept: column")) << journal;
        EXPECT_TRUE(contient(journal, "File reading terminated.")) << journal;
        EXPECT_FALSE(contient(journal, "could not be resolved")) << journal;

        /* The occurrences kept their exported keys: a second reading finds them all. */
        std::tie(r, journal) = importer(p, cible, "modele.txt");
        EXPECT_EQ(r, 1) << journal;
        EXPECT_EQ(tables(cible.base, cible.schema), attendu);
        EXPECT_EQ(nb_occurrences(cible.base, cible.schema, "repres_velq", "les_colonne"), 4u);

        /* Into the model it came from: every record is found by its key. */
        data_base_switch(source.base);
        std::tie(r, journal) = importer(p, source, "modele.txt");
        EXPECT_EQ(r, 1) << journal;
        EXPECT_EQ(tables(source.base, source.schema), attendu);
    });
    EXPECT_TRUE(run.corps_execute);
}

TEST(TransfertImport, AColumnWhoseTableIsNowhereIsListedAndDropped)
{
    qor_run run = lancer([] {
        modele source = modele_creer(1, 2);
        transfert_params p = params_pour({{"colonne", {"cle", "nom", "cle_table", "cle_repres_velq", "sequence"}}});
        exporter(p, source, "colonnes.txt");
        modele cible = modele_creer(0, 0);
        gui_journal_effacer();
        auto [r, journal] = importer(p, cible, "colonnes.txt");
        EXPECT_EQ(r, 1) << journal;
        EXPECT_TRUE(contient(journal, "Occurrences not imported since these could not be resolved:\n"
                                      "    Concept: \"column\", key:  ")) << journal;
        EXPECT_EQ(nb_occurrences(cible.base, cible.schema, "repres_velq", "les_colonne"), 0u);
        EXPECT_EQ(alertes(), std::vector<std::string>{
                                 "Some occurences could not be resolved. Please consult Transfer Log file after import has completed."});
    });
    EXPECT_TRUE(run.corps_execute);
}

TEST(TransfertImport, BadFilesAndBadSeparatorsAreRefusedAndChangeNothing)
{
    qor_run run = lancer([] {
        modele cible = modele_creer(1, 1);
        const std::vector<std::string> avant = tables(cible.base, cible.schema);
        transfert_params p = params_pour({{"table", {"nom"}}, {"colonne", {"nom", "sequence"}}});
        /* A sequence that is no number. */
        ecrire_fichier("mauvais.txt", "C9\tabc\x1cT9");
        gui_journal_effacer();
        auto [r, journal] = importer(p, cible, "mauvais.txt");
        EXPECT_EQ(r, 0);
        EXPECT_TRUE(contient(journal, "    Concept: \"column\", occurrence number: 1"
                                      "        Invalid descriptor: \"sequence\", content: \"abc\".")) << journal;
        EXPECT_TRUE(contient(journal, "*** Import was aborted. ***")) << journal;
        EXPECT_EQ(alertes(), std::vector<std::string>{"Cannot continue importing, invalid file. Please consult Transfer Log file."});
        EXPECT_EQ(tables(cible.base, cible.schema), avant);

        struct cas {
            uint32_t texte;
            const char* valeur;
        };
        for (const cas& c : {cas{TT_SEP_CHAMP, ""}, cas{TT_SEP_ENREG, "<Tab>"}, cas{TT_SEP_ENREG, "<Number of Occurrences>"},
                             cas{TT_SEP_CONCEPT, ""}, cas{TT_DEBUT_TEXTE, ""}}) {
            transfert_params q = p;
            q.textes[c.texte] = c.valeur;
            gui_journal_effacer();
            EXPECT_EQ(importer(q, cible, "mauvais.txt").first, 0);
            EXPECT_EQ(alertes(), std::vector<std::string>{"Cannot import, invalid separator characters."}) << c.texte;
        }
        /* Fixed-length fields need a concept separator only in one file. */
        transfert_params q = p;
        q.longueur_fixe = 1;
        q.textes[TT_SEP_CHAMP] = "";
        q.textes[TT_SEP_CONCEPT] = "";
        gui_journal_effacer();
        EXPECT_EQ(importer(q, cible, "mauvais.txt").first, 0);
        EXPECT_EQ(alertes(), std::vector<std::string>{"Cannot import, invalid separator characters."});
        EXPECT_EQ(tables(cible.base, cible.schema), avant);
    });
    EXPECT_TRUE(run.corps_execute);
}

TEST(TransfertImport, WithTheDefaultParametersAWholeModelTravels)
{
    qor_run run = lancer([] {
        modele source = modele_creer(2, 2);
        /* File > New gave the schema its diagram: its presentation's sub-zones keep null fonts
        ** and its print format has no text form, and both must travel. */
        ASSERT_EQ(nb_occurrences(source.base, source.schema, "repres_velq", "les_diagramme"), 1u);
        transfert_params p;
        transfert_params_defauts(&p);
        transfert_concepts_defauts(&p);
        exporter(p, source, "tout.txt");
        modele cible = modele_creer(0, 0);
        gui_journal_effacer();
        auto [r, journal] = importer(p, cible, "tout.txt");
        EXPECT_EQ(r, 1) << journal;
        EXPECT_TRUE(alertes().empty()) << ::testing::PrintToString(alertes());
        EXPECT_FALSE(contient(journal, "could not be resolved")) << journal;
        EXPECT_TRUE(contient(journal, "   1     occurrence(s) for concept: schema")) << journal;
        EXPECT_EQ(tables(cible.base, cible.schema), tables(source.base, source.schema));
        EXPECT_EQ(nb_occurrences(cible.base, cible.projet, "projet", "les_user"), 1u);
    });
    EXPECT_TRUE(run.corps_execute);
}

TEST(TransfertImport, DamagedFilesAreImportedOrRefusedAndAFailedReadChangesNothing)
{
    qor_run run = lancer([] {
        modele source = modele_creer(2, 2);
        transfert_params p = params_modele();
        exporter(p, source, "sain.txt");
        const std::string sain = lire_fichier("sain.txt");
        modele cible = modele_creer(1, 1);
        const std::vector<std::string> avant = tables(cible.base, cible.schema);

        /* A read that fails: the file error is shown and the model stays as it was. */
        fic_set_injecteur([](fic_op op, size_t*) { return op == FIC_OP_LIRE ? EIO : 0; });
        EXPECT_EQ(importer(p, cible, "sain.txt").first, 0);
        fic_set_injecteur(nullptr);
        EXPECT_EQ(tables(cible.base, cible.schema), avant);

        /* Bytes changed, cut or repeated here and there: an answer every time, never an open transaction. */
        uint32_t graine = 12345;
        auto hasard = [&](uint32_t n) {
            graine = graine * 1103515245u + 12345u;
            return n ? (graine >> 8) % n : 0;
        };
        for (int essai_no = 0; essai_no < 150; ++essai_no) {
            std::string o = sain;
            for (uint32_t k = 0, nb = 1 + hasard(4); k < nb && !o.empty(); ++k) {
                const size_t pos = hasard(uint32_t(o.size()));
                switch (hasard(3)) {
                case 0: o[pos] = char(hasard(256)); break;
                case 1: o.erase(pos, 1 + hasard(8)); break;
                default: o.insert(pos, o.substr(pos, hasard(12))); break;
                }
            }
            ecrire_fichier("abime.txt", o);
            gui_repondeurs_effacer();
            const int r = importer(p, cible, "abime.txt").first;
            EXPECT_TRUE(r == 0 || r == 1);
            EXPECT_TRUE(cible.base->trans_etat == BD_ETAT_AUCUNE || cible.base->trans_etat == BD_ETAT_MOTEUR);
            if (r == 1) bd_log_undo(cible.base);
            EXPECT_EQ(tables(cible.base, cible.schema), avant) << essai_no;
        }
    });
    EXPECT_TRUE(run.corps_execute);
}

TEST(TransfertImport, FixedWidthsAndOneFilePerConceptReadBackAsWritten)
{
    qor_run run = lancer([] {
        modele source = modele_creer(2, 2);
        transfert_params p = params_modele();
        p.fichier_unique = 0;
        p.longueur_fixe = 1;
        p.textes[TT_ENTETE_FICHIER] = "<Number of Occurrences> records<Carriage Return><LF>";
        p.textes[TT_PIED_FICHIER] = "<Carriage Return><LF>end";
        p.textes[TT_SEP_CHAMP] = "";   /* the widths alone cut the fields */
        for (transfert_concept& c : p.concepts) {
            c.entete = "[<Number of Occurrences>]";
            c.pied = "<GS>";
            for (transfert_descripteur& d : c.descripteurs) {
                d.prefixe = "<";
                d.suffixe = ">";
                d.longueur = 24;
            }
        }
        exporter(p, source, "largeurs.txt");
        EXPECT_FALSE(lire_fichier("largeurs.TAB").empty());
        modele cible = modele_creer(0, 0);
        auto [r, journal] = importer(p, cible, "largeurs.txt");
        EXPECT_EQ(r, 1) << journal;
        EXPECT_EQ(tables(cible.base, cible.schema), tables(source.base, source.schema));
        EXPECT_TRUE(contient(journal, "Reading file: largeurs.COL")) << journal;
    });
    EXPECT_TRUE(run.corps_execute);
}

/* The files of one concept each stay in the chosen file's folder: a "/" in
** an extension (a parameters file is outside input) is no folder, and a
** folder deeper than a record's 240 characters is kept whole on both sides. */
TEST(TransfertImport, OneFilePerConceptStaysBesideTheChosenFileWhateverItsExtensionOrDepth)
{
    qor_run run = lancer([] {
        modele source = modele_creer(2, 2);
        transfert_params p = params_modele();
        p.fichier_unique = 0;
        entree(p, "table")->extension = "./../../TAB";
        std::string profond = "d";
        while (profond.size() < 260) profond += "/dossier_assez_long";
        std::filesystem::create_directories(profond);
        std::filesystem::create_directories("d/export..");
        struct cas {
            std::string choisi, table;
        };
        for (const cas& c : {cas{"d/export.txt", "d/export.._.._.._TAB"},
                             cas{profond + "/export.txt", profond + "/export.._.._.._TAB"}}) {
            exporter(p, source, c.choisi.c_str());
            EXPECT_TRUE(std::filesystem::exists(c.table)) << c.choisi;
            EXPECT_FALSE(std::filesystem::exists("TAB"));
            modele cible = modele_creer(0, 0);
            auto [r, journal] = importer(p, cible, c.choisi.c_str());
            EXPECT_EQ(r, 1) << journal;
            EXPECT_EQ(tables(cible.base, cible.schema), tables(source.base, source.schema)) << c.choisi;
        }
    });
    EXPECT_TRUE(run.corps_execute);
}

TEST(TransfertImport, ADiagramRecordStandsForTheSchemasDiagram)
{
    qor_run run = lancer([] {
        modele source = modele_creer(1, 0);
        auto diagramme_assurer = [](const modele& m) {
            if (nb_occurrences(m.base, m.schema, "repres_velq", "les_diagramme") > 0) return;
            bd_log_garde g(m.base, "diagram");
            ii d{};
            bdut_add(m.base, &d, mf::comp("diagramme"));
            lier(m.base, d, "diagramme", "le_repres_velq", m.schema);
            g.fin();
        };
        diagramme_assurer(source);
        transfert_params p = params_pour({{"diagramme", {"cle", "cle_repres_velq"}}});
        exporter(p, source, "diagramme.txt");
        EXPECT_EQ(lire_fichier("diagramme.txt").find("\r\n"), std::string::npos);
        EXPECT_FALSE(lire_fichier("diagramme.txt").empty());
        modele cible = modele_creer(0, 0);
        diagramme_assurer(cible);
        auto [r, journal] = importer(p, cible, "diagramme.txt");
        EXPECT_EQ(r, 1) << journal;
        EXPECT_EQ(nb_occurrences(cible.base, cible.schema, "repres_velq", "les_diagramme"), 1u);
    });
    EXPECT_TRUE(run.corps_execute);
}

TEST(TransfertImport, ARoleKeyNamingAnotherGraphicRepresentationIsNotFollowedAndTheImportUndoes)
{
    qor_run run = lancer([] {
        modele cible = modele_creer(0, 0);
        transfert_params p = params_pour({
            {"projet", {"cle", "nom", "notice"}},
            {"repres_velq", {"cle", "nom", "cle_projet"}},
            {"user", {"cle", "nom", "cle_projet"}},
            {"table", {"cle", "nom", "cle_repres_velq", "cle_user"}},
            {"diagramme", {"cle", "cle_repres_velq"}},
            {"rg_table", {"cle", "cle_repres_velq", "cle_table", "cle_rep_graphique", "no_duplicata"}},
            {"rep_graphique", {"cle", "cle_repres_velq", "cle_diagramme", "cle_role", "type_role", "est_pointille", "surf"}},
            {"ligne", {"cle", "cle_repres_velq", "numero"}},
            {"rg_ligne", {"cle", "cle_repres_velq", "cle_rep_graphique", "cle_ligne", "les_points"}},
        });
        /* Graphic records whose role keys name other graphic representations
        ** (a role leads to a graphic object only): followed, one of them would
        ** keep naming a representation the import drops, and the undo, which
        ** takes the rest away, would fail on it. */
        ecrire_fichier("dessin.txt", "1\t2\x1c""1\t3\t2\t5\t1\t\tGTB\r\n1\t5\t2\t6\t0\t\tGLN\x1c""1\t7\t1\x1c""1\t6\t5\t72\x1c"
                                     "1\t3\t2\t5\t1\t\tGTB\r\n1\t5\t2\t6\t0\t\tGLN\x1c""1\t7\t1\x1c""1\t6\t5\t7\tB`\r\n1\t5WNER");
        const std::vector<std::string> avant = tables(cible.base, cible.schema);
        gui_repondeurs_effacer();
        auto [r, journal] = importer(p, cible, "dessin.txt");
        ASSERT_EQ(r, 1) << journal;
        try {
            erreur_cadre cadre(qor_ctx());
            bd_log_undo(cible.base);
        } catch (const erreur_qor& e) {
            ADD_FAILURE() << "the undo failed: " << e.code;
        }
        EXPECT_EQ(tables(cible.base, cible.schema), avant);
    });
    EXPECT_TRUE(run.corps_execute);
}

/* The repository refuses the import's transaction at its end (here a trigger
** takes each new table out of its schema as the transaction ends): what it
** refused goes into the Transfer Log the message sends the user to. */
TEST(TransfertImport, ATransactionTheRepositoryRefusesAtItsEndIsReportedInTheTransferLog)
{
    qor_run run = lancer([] {
        modele source = modele_creer(1, 0);
        transfert_params p = params_modele();
        exporter(p, source, "refuse.txt");
        modele cible = modele_creer(0, 0);
        const hmem trigger = bd_trig_add(
            qor_ctx(), BD_TRIG_LISTE_COMPS | BD_TRIG_COMP | BD_TRIG_MAJ | BD_TRIG_CREE,
            [](trig_appel* a) {
                const meta_attr* schema = attr("table", "le_repres_velq");
                bd_valeur v = bd_valeur_lien(schema, nullptr);
                bdut_modifier(a->base, a->occurrence, schema, &v);
            },
            1, mf::comp("table"));
        gui_journal_effacer();
        auto [r, journal] = importer(p, cible, "refuse.txt");
        bd_trig_del(qor_ctx(), trigger);
        EXPECT_EQ(r, 0);
        const size_t fin = journal.find("*** Import was aborted. ***");
        ASSERT_NE(fin, std::string::npos) << journal;
        EXPECT_NE(journal.find("T1"), std::string::npos) << "the repository's report names the table it refused:\n" << journal;
        EXPECT_LT(journal.find("T1"), fin) << journal;
        EXPECT_EQ(alertes(), std::vector<std::string>{
                                 "Import was aborted. Error while updating internal dictionary. Please consult Transfer Log file."});
        EXPECT_EQ(cible.base->trans_etat, BD_ETAT_AUCUNE);
        EXPECT_TRUE(tables(cible.base, cible.schema).empty());
    });
    EXPECT_TRUE(run.corps_execute);
}
