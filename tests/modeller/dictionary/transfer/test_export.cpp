/*
** The export: a small model's data file byte for byte against a reviewed
** fixture, one file per concept named after the chosen name, counted
** headers rewritten in place, values left out by their domain, a file
** that cannot be written reported without a crash and without damage to an
** older file of its name, and the Export command
** choosing the target system whose data types and domains are written.
*/
#include "transfert_test.h"

#include "modeller/targethost/cible_hote.h"
#include "platform/base/gui/liste.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>

using namespace essai;

namespace {

/* Target numbers no catalogue holds. */
constexpr int32_t CIBLE_A = 900, CIBLE_B = 901;

/* A target system of the model holding a data type "TYPE_<nom>" and a domain "DOM_<nom>". */
ii cible_garnie(const modele& m, int32_t id, const char* nom)
{
    ii s{}, t{}, d{};
    bd_log_garde g(m.base, "cible");
    if (!cible_occ_trouver(id, &m.projet, &s)) cible_occ_creer(id, &m.projet, &s);
    bdut_add(m.base, &t, comp_de("type_base"));
    lier(m.base, t, "type_base", "le_projet", m.projet);
    lier(m.base, t, "type_base", "le_sgbd", s);
    texte_poser(m.base, t, "type_base", "nom", std::string("TYPE_") + nom);
    bdut_add(m.base, &d, comp_de("domaine"));
    lier(m.base, d, "domaine", "le_projet", m.projet);
    lier(m.base, d, "domaine", "le_sgbd", s);
    texte_poser(m.base, d, "domaine", "nom", std::string("DOM_") + nom);
    g.fin();
    return s;
}

/* Import-Export > Export into `nom` as the user runs it; the number of dialogs it opened. */
size_t exporter_commande(transfert_params& p, const std::string& nom)
{
    gui_journal_effacer();
    fic_script_ajouter(nom.c_str());
    transfert_exporter(0, &p);
    EXPECT_EQ(fic_script_restant(), 0u);
    return size_t(std::count_if(gui_journal().begin(), gui_journal().end(),
                                [](const gui_trace& t) { return t.genre == "dialogue"; }));
}

/* The names of the project's members of a collection. */
std::vector<std::string> noms(const modele& m, const char* coll, const char* comp)
{
    std::vector<std::string> v;
    ii x{};
    ii_enum e;
    ii_enum_debut(m.base, &e, 0, &m.projet, attr("projet", coll), &x);
    while (ii_enum_suivant(&e)) v.push_back(texte(m.base, x, comp, "nom"));
    ii_enum_fin(&e);
    return v;
}

bool meme_occ(const ii& a, const ii& b) { return !ii_est_nul(&a) && !ii_est_nul(&b) && a.objet == b.objet; }

}  // namespace

TEST(TransfertExport, TwoTablesAndTheirColumnsGiveTheReviewedFile)
{
    qor_run run = lancer([] {
        modele m = modele_creer(2, 2);
        transfert_params p = params_pour({{"table", {"nom"}}, {"colonne", {"nom", "sequence"}}});
        exporter(p, m, "deux.txt");
        /* Columns come first (concepts in name order), blocks apart by FS, records by CR LF. */
        EXPECT_EQ(lire_fichier("deux.txt"), lire_fichier(fixture("deux_tables.txt")));
    });
    EXPECT_TRUE(run.corps_execute);
}

TEST(TransfertExport, HeadersCarryTheirCountsAndEachConceptMayHaveItsOwnFile)
{
    qor_run run = lancer([] {
        modele m = modele_creer(2, 1);
        transfert_params p = params_pour({{"table", {"nom"}}, {"colonne", {"nom"}}});
        p.textes[TT_ENTETE_FICHIER] = "<Number of Occurrences> rows<LF>";
        p.textes[TT_PIED_FICHIER] = "end <Number of Occurrences>";
        entree(p, "table")->entete = "T:<Number of Occurrences>|";
        exporter(p, m, "compte.txt");
        EXPECT_EQ(lire_fichier("compte.txt"), "4      rows\nC1\r\nC1\x1cT:2     |T1\r\nT2end 4     ");

        p.fichier_unique = 0;
        entree(p, "table")->extension = "TAB";
        entree(p, "colonne")->extension = "COL";
        std::filesystem::create_directory("dossier.d");
        exporter(p, m, "dossier.d/export.txt");
        EXPECT_FALSE(std::filesystem::exists("dossier.d/export.txt"));
        EXPECT_EQ(lire_fichier("dossier.d/export.TAB"), "2      rows\nT:2     |T1\r\nT2end 2     ");
        EXPECT_EQ(lire_fichier("dossier.d/export.COL"), "2      rows\nC1\r\nC1end 2     ");
    });
    EXPECT_TRUE(run.corps_execute);
}

TEST(TransfertExport, OnlyAHeaderOrAnEmptyConceptStillWritesItsFrame)
{
    qor_run run = lancer([] {
        modele m = modele_creer(0, 0);
        transfert_params p = params_pour({{"table", {"nom"}}});
        entree(p, "table")->entete = "<Number of Occurrences>";
        entree(p, "table")->pied = "/<Number of Occurrences>";
        exporter(p, m, "vide.txt");
        EXPECT_EQ(lire_fichier("vide.txt"), "0     /0     ");
        p = params_pour({});
        p.textes[TT_ENTETE_FICHIER] = "H<Number of Occurrences>";
        exporter(p, m, "seul.txt");
        EXPECT_EQ(lire_fichier("seul.txt"), "H0     ");
    });
    EXPECT_TRUE(run.corps_execute);
}

TEST(TransfertExport, ASchemaRecordIsTheCurrentSchemaAndAFileErrorEndsTheExport)
{
    qor_run run = lancer([] {
        modele m = modele_creer(1, 0);
        transfert_params p = params_pour({{"repres_velq", {"nom"}}});
        exporter(p, m, "schema.txt");
        EXPECT_EQ(lire_fichier("schema.txt"), texte(m.base, m.schema, "repres_velq", "nom"));

        const int32_t code = code_leve([&] { exporter(p, m, "absent/dossier/x.txt"); });
        EXPECT_EQ(code & 0xFF00, 0x500);
        EXPECT_EQ(transfert_abandon, 1u);

        /* A disk that refuses the file leaves the older one whole, and nothing beside it. */
        std::filesystem::create_directory("plein");
        for (int unique : {1, 0}) {
            p.fichier_unique = uint32_t(unique);
            entree(p, "repres_velq")->extension = "SCH";
            const std::string nom = unique ? "plein/schema.txt" : "plein/schema.SCH";
            {
                std::ofstream(nom) << "older export";
            }
            testing::internal::CaptureStderr();
            fic_set_injecteur([](fic_op op, size_t*) { return op == FIC_OP_ECRIRE ? ENOSPC : 0; });
            const int32_t plein = code_leve([&] { exporter(p, m, "plein/schema.txt"); });
            fic_set_injecteur({});
            EXPECT_NE(testing::internal::GetCapturedStderr().find("No space left"), std::string::npos) << unique;
            EXPECT_EQ(plein & 0xFF00, 0x500) << unique;
            EXPECT_EQ(lire_fichier(nom), "older export") << unique;
            EXPECT_EQ(std::distance(std::filesystem::directory_iterator("plein"), {}), 1 + !unique) << unique;
        }
    });
    EXPECT_TRUE(run.corps_execute);
}

TEST(TransfertExport, ADomainValueNotTransferredLeavesItsOccurrencesOut)
{
    qor_run run = lancer([] {
        modele m = modele_creer(3, 0);
        {
            bd_log_garde g(m.base, "categories");
            size_t i = 0;
            ii t{};
            ii_enum e;
            ii_enum_debut(m.base, &e, 0, &m.schema, attr("repres_velq", "les_table"), &t);
            while (ii_enum_suivant(&e))
                if (i++ < 2) entier_poser(m.base, t, "table", "categorie", uint32_t(i));   /* T?: Fact, Dimension, none */
            ii_enum_fin(&e);
            g.fin();
        }
        transfert_params p = params_pour({{"table", {"nom", "categorie"}}});
        transfert_descripteur* d = descripteur(p, "table", "categorie");
        ASSERT_NE(d, nullptr);
        ASSERT_EQ(d->valeurs.size(), 2u);
        EXPECT_EQ(d->valeurs[0].texte, "FACT");
        exporter(p, m, "toutes.txt");
        const std::string toutes = lire_fichier("toutes.txt");
        EXPECT_NE(toutes.find("\tFACT"), std::string::npos) << toutes;
        EXPECT_NE(toutes.find("\tDIM"), std::string::npos) << toutes;
        /* Dimension not transferred: its table is absent, and so is the one with no category. */
        d->valeurs[1].transfere = 0;
        exporter(p, m, "faits.txt");
        const std::string faits = lire_fichier("faits.txt");
        EXPECT_NE(faits.find("\tFACT"), std::string::npos) << faits;
        EXPECT_EQ(faits.find("DIM"), std::string::npos) << faits;
        EXPECT_EQ(std::count(faits.begin(), faits.end(), '\n'), 0) << faits;
    });
    EXPECT_TRUE(run.corps_execute);
}

TEST(TransfertExport, WithoutTheirTargetKeyTypesAndDomainsOfTheChosenTargetSystemOnly)
{
    qor_run run = lancer([] {
        modele m = modele_creer(0, 0);
        cible_garnie(m, CIBLE_A, "A");
        const ii b = cible_garnie(m, CIBLE_B, "B");
        transfert_params p = params_pour({{"type_base", {"nom"}}, {"domaine", {"nom"}}});
        const std::string nom = (std::filesystem::current_path() / "cible.txt").string();

        /* Asked once; the list holds the logical target system, A and B in their numbers' order. */
        ASSERT_EQ(transfert_sgbd_requis(&p), 1);
        gui_repondre_dialogue([](fenetre dlg) {
            EXPECT_EQ(liste_get_nb(dlg, 4), 3);
            simul_liste_choisir(dlg, 4, 2);
            simul_presser(dlg, 1);
        });
        EXPECT_EQ(exporter_commande(p, nom), 1u);
        EXPECT_TRUE(meme_occ(transfert_sgbd_choisi, b));
        EXPECT_EQ(lire_fichier(nom), "TYPE_B\x1c" "DOM_B");

        /* "Keep All", as closing the dialog does: every target system's. */
        gui_repondre_dialogue([](fenetre dlg) { simul_presser(dlg, 2); });
        EXPECT_EQ(exporter_commande(p, nom), 1u);
        EXPECT_TRUE(ii_est_nul(&transfert_sgbd_choisi));
        EXPECT_EQ(lire_fichier(nom), "TYPE_A\r\nTYPE_B\x1c" "DOM_A\r\nDOM_B");

        /* The key written: records tell their target system apart, nothing asked. */
        for (const char* c : {"type_base", "domaine"}) descripteur(p, c, "cle_sgbd")->transfere = 1;
        EXPECT_EQ(transfert_sgbd_requis(&p), 0);
        EXPECT_EQ(exporter_commande(p, nom), 0u);
        const std::string toutes = lire_fichier(nom);
        for (const char* n : {"TYPE_A", "TYPE_B", "DOM_A", "DOM_B"}) EXPECT_NE(toutes.find(n), std::string::npos) << n;

        /* Only one of the two concepts without its key is enough to ask. */
        descripteur(p, "domaine", "cle_sgbd")->transfere = 0;
        EXPECT_EQ(transfert_sgbd_requis(&p), 1);
        entree(p, "domaine")->transfere = 0;
        EXPECT_EQ(transfert_sgbd_requis(&p), 0);

        /* Every descriptor of the domains but the key, for B, reads back into another model: B's
        ** domain only.  (A data type's key of target system is mandatory: a new one cannot be
        ** imported without it.) */
        transfert_params q = params_pour({{"domaine", {}}});
        descripteur(q, "domaine", "cle_sgbd")->transfere = 0;
        gui_repondre_dialogue([](fenetre dlg) {
            simul_liste_choisir(dlg, 4, 2);
            simul_presser(dlg, 1);
        });
        EXPECT_EQ(exporter_commande(q, nom), 1u);
        modele autre = modele_creer(0, 0);
        const auto [lu, journal] = importer(q, autre, nom.c_str());
        EXPECT_EQ(lu, 1) << journal;
        EXPECT_EQ(noms(autre, "les_domaine", "domaine"), std::vector<std::string>{"DOM_B"});
    });
    EXPECT_TRUE(run.corps_execute);
}

TEST(TransfertExport, OneTargetSystemInUseIsTakenWithoutAsking)
{
    qor_run run = lancer([] {
        modele m = modele_creer(0, 0);
        const ii a = cible_garnie(m, CIBLE_A, "A");
        transfert_params p = params_pour({{"type_base", {"nom"}}, {"domaine", {"nom"}}});
        const std::string nom = (std::filesystem::current_path() / "une.txt").string();
        EXPECT_EQ(exporter_commande(p, nom), 0u);
        EXPECT_TRUE(meme_occ(transfert_sgbd_choisi, a));
        EXPECT_EQ(lire_fichier(nom), "TYPE_A\x1c" "DOM_A");

        /* Only the logical target system in use: no restriction. */
        modele logique = modele_creer(0, 0);
        cible_garnie(logique, 18, "L");
        EXPECT_EQ(exporter_commande(p, nom), 0u);
        EXPECT_TRUE(ii_est_nul(&transfert_sgbd_choisi));
        EXPECT_EQ(lire_fichier(nom), "TYPE_L\x1c" "DOM_L");
    });
    EXPECT_TRUE(run.corps_execute);
}
