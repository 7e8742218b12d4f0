/*
** "Validate...": the report's two parts, identifier defects, a coded name
** used by three foreign key indexes, foreign key integrity still to be
** generated, and the tables a cycle writes ahead of their parents.
*/
#include "tests/addins/msa/modele_access.h"

namespace {

// Runs the add-in's dialog on a small faulty model, has it write its report to a file and compares
// the text with the expected wording, line ends included. valider drives the dialog and returns
// the file's content; compter counts repeated messages in it. The test first builds the column,
// index and cycle cases in one model, then asks for a single report and checks them all against
// it.
std::string valider(essai::modele& m)
{
    // A report left by an earlier run would otherwise be read back as this one's.
    std::filesystem::remove("rapport.txt");
    msa_essai::lancer(m, [&](fenetre dlg) {
        // The file name is queued before button 6 is pressed, because the save dialog takes it
        // while that press is handled.
        fic_script_ajouter("rapport.txt");
        simul_presser(dlg, 6);
        simul_presser(dlg, 2);
    });
    return essai::lire_fichier("rapport.txt");
}

size_t compter(const std::string& texte, const std::string& motif)
{
    size_t n = 0;
    for (size_t p = texte.find(motif); p != std::string::npos; p = texte.find(motif, p + 1)) ++n;
    return n;
}

TEST(MsaValider, TheReportListsDefectsDuplicatesAndTablesWrittenAhead)
{
    qor_run r = qor_lancer({}, [] {
        essai::modele m = msa_essai::modele();
        ii t = m.table("t", "t");
        ii c = m.colonne(t, "c", "LONG");
        // One name carries three defects, 31 characters, hyphens and a leading digit, which the
        // report must list on a single line.
        m.transaction("coded", [&] { essai::texte(m.b, c, "colonne", "nom_code", "1bad-name-with-thirty-one-chars"); });
        ii sans = m.colonne(t, "sans", nullptr);
        m.transaction("coded", [&] { essai::texte(m.b, sans, "colonne", "nom_code", nullptr); });
        ii k = m.cle(t, "PK_T", 0, 0, {c});
        /* Three foreign keys whose indexes share a coded name, one with a dot. */
        for (const char* n : {"A", "B", "C"}) {
            ii u = m.table(n, n);
            ii x = m.colonne(u, "x", "LONG");
            ii fk = msa_essai::fk(m, u, t, k, (std::string("FK_") + n).c_str(), {x});
            ii i = m.index(fk, (std::string("IX_") + n).c_str());
            m.transaction("coded", [&] { essai::texte(m.b, i, "index", "nom_code", *n == 'C' ? "FK_SAME.1" : "FK_SAME"); });
        }
        /* A cycle: X is written ahead of Y. */
        ii x = m.table("x", "X"), y = m.table("y", "Y");
        // Both primary keys are made before either foreign key, since each foreign key needs the
        // other table's key.
        ii xa = m.colonne(x, "a", "LONG"), ya = m.colonne(y, "a", "LONG");
        ii kx = m.cle(x, "PK_X", 0, 0, {xa}), ky = m.cle(y, "PK_Y", 0, 0, {ya});
        msa_essai::fk(m, x, y, ky, "FK_X_Y", {m.colonne(x, "r", "LONG")});
        msa_essai::fk(m, y, x, kx, "FK_Y_X", {m.colonne(y, "r", "LONG")});

        std::string rapport = valider(m);
        const std::string trait(74, '-');
        // Comparing with position 0 also proves that nothing precedes the heading.
        EXPECT_EQ(rapport.find(trait + "\r\n****************  ERROR MESSAGES FOLLOW  ****************\r\n" + trait + "\r\n"), 0u)
            << rapport;
        EXPECT_NE(rapport.find("\r\nForeign key integrity needs to be re-established; please execute a partial foreign key generation.\r\n\r\n"),
                  std::string::npos);
        EXPECT_NE(rapport.find("\"t.1bad-name-with-thirty-one-chars\"    - Maximum length exceeded    - Illegal character "
                               "detected    - First character is number\r\n"),
                  std::string::npos) << rapport;
        // The column whose coded name was cleared is quoted by its plain name.
        EXPECT_NE(rapport.find("\"t.sans\"    - "), std::string::npos);
        EXPECT_NE(rapport.find(" not specified\r\n"), std::string::npos);
        // The closing quote in the motif keeps FK_SAME.1 out of this count: three indexes, two
        // messages.
        EXPECT_EQ(compter(rapport, "The coded name \"FK_SAME\" has been multiply defined in concept \"Foreign key constraint\"."), 2u)
            << "the name with a dot is remembered whole";
        EXPECT_EQ(compter(rapport, "FK_SAME.1\" has been"), 0u);
        EXPECT_NE(rapport.find("WARNING MESSAGES FOLLOW  ***************\r\n" + trait + "\r\n\r\n\r\n \r\n\r\n"), std::string::npos)
            << "the cycle's line ends and blank, then the user fields' line ends\n" << rapport;
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

}  // namespace
