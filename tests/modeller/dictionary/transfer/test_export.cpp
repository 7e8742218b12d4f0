/*
** The export: a small model's data file byte for byte against a reviewed
** fixture, one file per concept named after the chosen name, counted
** headers rewritten in place, values left out by their domain, and a file
** that cannot be written reported without a crash.
*/
#include "transfert_test.h"

#include <algorithm>
#include <filesystem>

using namespace essai;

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
