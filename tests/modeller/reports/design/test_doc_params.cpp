/*
** Design-document parameters: the default rows and what the tree shows of
** them, expanding and collapsing, the header and footer codes both ways,
** and the parameter file written and read back (the other kind, a file cut
** among its rows, a corrupted file).  The section tree's geometry.
*/
#include "tests/modeller/modelfile/modelfile_test.h"

#include "modeller/reports/design/arbre_liste.h"
#include "modeller/reports/design/documents.h"
#include "platform/base/fic.h"

#include <filesystem>

using namespace essai;

namespace {

// Reduces the shown rows to their indices in the full section list, so that one vector comparison
// checks both which rows show and their order.
std::vector<uint32_t> index_visibles(const doc_params& p)
{
    std::vector<uint32_t> v;
    for (const doc_section& s : p.visibles) v.push_back(s.index);
    return v;
}

// Gives the absolute form of a name in the current folder, so that a file written here and the
// answer scripted for the file chooser name the same file.
std::string chemin(const char* nom) { return (std::filesystem::current_path() / nom).string(); }

}  // namespace

TEST(DocParams, DefaultRowsShowTheTopRowsAndExpandOnlyDirectChildren)
{
    // A fatal assertion inside this lambda returns from the lambda only, so the test still goes on
    // to the check after it.
    qor_run r = lancer([&] {
        doc_params p;
        p.adm = 1;
        doc_sections_charger(&p, LISTE_DOC_ADM);
        // Fatal, because the lines below index the list up to row 17.
        ASSERT_EQ(p.sections.size(), DOC_NB_ADM);
        EXPECT_EQ(p.sections[17].nom, "Nbr.  Decimals");
        EXPECT_EQ(p.sections[10].niveau, 1u);
        EXPECT_TRUE(p.sections[10].a_enfants && p.sections[10].replie && p.sections[10].inclus);
        EXPECT_FALSE(p.sections[9].inclus);
        doc_sections_visibles(&p);
        // The gaps are the hidden rows: with row 10 closed, the list jumps from 10 straight to 29.
        EXPECT_EQ(index_visibles(p), (std::vector<uint32_t>{0, 1, 3, 4, 6, 7, 8, 9, 10, 29, 35, 41, 43, 44, 45}));
        /* Row 10 "Columns Specification" is shown at position 8. */
        doc_section_deplier(&p, 8);
        // Five rows join the list: 11, 12, 22, 27 and 28. Rows 13 to 21 and 23 to 26 lie deeper
        // and stay hidden until their own parent opens.
        EXPECT_EQ(index_visibles(p), (std::vector<uint32_t>{0, 1, 3, 4, 6, 7, 8, 9, 10, 11, 12, 22, 27, 28, 29, 35, 41,
                                                            43, 44, 45}));
        // The argument is a position among the rows shown now, not a section index: counting from
        // 0 in the list above, position 10 holds row 12. Its first child, row 13, then takes
        // position 11.
        doc_section_deplier(&p, 10);   /* row 12 opens under it */
        EXPECT_EQ(p.visibles[11].index, 13u);
        // The same call closes a row that is open. Row 12 was still open under row 10, and its
        // children have to leave the list as well.
        doc_section_deplier(&p, 8);    /* closing row 10 hides the whole branch */
        EXPECT_EQ(index_visibles(p), (std::vector<uint32_t>{0, 1, 3, 4, 6, 7, 8, 9, 10, 29, 35, 41, 43, 44, 45}));
        EXPECT_TRUE(p.sections[10].replie) << "expanding changes the shown rows only";
        /* The include flags of the record's kind, by row. */
        p.sections[9].inclus = 1;
        // The copy has to come after the flag is set. Row 9 was not included by default, so the
        // answer for it below can only come from the line above.
        doc_inclusions_copier(&p);
        EXPECT_TRUE(doc_inclus(&p, 9));
        EXPECT_FALSE(doc_inclus(&p, 2));
        doc_params q;
        q.ism = 1;
        doc_sections_charger(&q, LISTE_DOC_ISM);
        ASSERT_EQ(q.sections.size(), DOC_NB_ISM);
        doc_inclusions_copier(&q);
        // The flags of both kinds share one array, ADM first: row 47 of the ISM list lands at 46 +
        // 47 = 93.
        EXPECT_EQ(q.inclusions[DOC_NB_ADM + 47], 1);
        EXPECT_EQ(q.inclusions[0], 0) << "the ISM flags follow the 46 ADM ones, which stay";
    });
    ASSERT_TRUE(r.corps_execute);
}

TEST(DocParams, HeaderCodesDecodeAndCodeBack)
{
    qor_run r = lancer([&] {
        modele m = modele_creer(1, 1);
        const std::vector<std::string> l = bandeau_champs_lister(LISTE_DOC_CHAMPS, &m.schema);
        ASSERT_EQ(l.size(), 13u);
        EXPECT_EQ(l[10], "<Page Number>");
        EXPECT_EQ(l[4].find("%"), std::string::npos) << l[4];
        // Both outputs start with a text, so that an empty result shows they were cleared and not
        // just left alone.
        std::string t = "x", c = "x";
        bandeau_decoder(&t, "", &m.schema);
        EXPECT_EQ(t, "");
        bandeau_coder(&c, "", &m.schema);
        EXPECT_EQ(c, "");
        // Each code character stands for one list entry, and the entries are not in code order:
        // '<' is entry 1, 'j' 4, 'c' 0, 'r' 11 and 'm' 5.
        bandeau_decoder(&t, "<jcrm", &m.schema);
        EXPECT_EQ(t, l[1] + l[4] + l[0] + l[11] + l[5]);
        bandeau_coder(&c, t, &m.schema);
        EXPECT_EQ(c, "<jcrm");
        // Plain text is coded between quotes and a tag as one bare character, which is how a
        // literal p and the page number stay distinct.
        bandeau_coder(&c, "Page " + l[10], &m.schema);
        EXPECT_EQ(c, "\"Page \"p");
        // A quote inside a literal is doubled, so the code ends with three quotes before the d:
        // two for the one after hi, one to close the literal.
        bandeau_coder(&c, "say \"hi\"" + l[9], &m.schema);
        EXPECT_EQ(c, "\"say \"\"hi\"\"\"d");
        bandeau_decoder(&t, c, &m.schema);
        EXPECT_EQ(t, "say \"hi\"" + l[9]);
        // The x stands outside quotes and has no function, so it vanishes; the accented letter is
        // inside quotes and survives although it takes more than one byte.
        bandeau_decoder(&t, "xp\"é\"", &m.schema);
        EXPECT_EQ(t, l[10] + "é") << "a character that is no code is dropped";
        /* A text too long for the code keeps whole items. */
        std::string long_texte;
        // One round codes to nine characters, eight for the quoted abcdef and one for p, so forty
        // rounds need 360 and cannot fit in 242.
        for (int i = 0; i < 40; ++i) long_texte += "abcdef" + l[10];
        bandeau_coder(&c, long_texte, &m.schema);
        EXPECT_LE(c.size(), 242u);
        bandeau_decoder(&t, c, &m.schema);
        // Searching backwards from position 0 is a prefix test: what was kept must decode to the
        // very start of the long text.
        EXPECT_EQ(long_texte.rfind(t, 0), 0u);
    });
    ASSERT_TRUE(r.corps_execute);
}

TEST(DocParams, TheParameterFileReadsBackWhatItWrote)
{
    qor_run r = lancer([&] {
        modele m = modele_creer(1, 1);
        doc_params p;
        p.adm = 1;
        p.schema = m.schema;
        doc_sections_charger(&p, LISTE_DOC_ADM);
        // Differs from the default, so finding it set after the read below proves that the file
        // carried it.
        p.sections[9].inclus = 1;
        p.entete_texte = "Title";
        p.pied_texte = "";
        p.fichier = fic_ref_creer(qor_ctx(), chemin("adm.dpr").c_str());
        // No chooser answer is scripted here, as the record already holds its file. Writing also
        // derives the header code from the display text, which is why the code is checked right
        // after.
        doc_params_ecrire(&p);
        EXPECT_EQ(p.entete_code, "\"Title\"");
        const std::string octets = lire_fichier(chemin("adm.dpr"));
        // The layout is the kind, the header code, the footer code, the number of rows, then five
        // lines for each row. An empty footer still takes its line, or all that follows would
        // shift by one.
        EXPECT_EQ(octets.rfind("21710\n\"Title\"\n\n46\n0\n0\n1\n1\n0\n", 0), 0u) << octets;

        /* Read into a record of the other kind: the file's kind wins. */
        doc_params q;
        // The record starts as the other kind with the other list, so the read has to replace
        // both.
        q.ism = 1;
        q.schema = m.schema;
        doc_sections_charger(&q, LISTE_DOC_ISM);
        // Queues the path that answers the file chooser, so it must come before the read that
        // opens it.
        fic_script_ajouter(chemin("adm.dpr").c_str());
        // The result tells that a file was chosen, not that it was good: the corrupted files below
        // give 1 as well, and the cancelled chooser gives 0.
        EXPECT_EQ(doc_params_lire(&q), 1);
        EXPECT_TRUE(q.adm && !q.ism);
        ASSERT_EQ(q.sections.size(), DOC_NB_ADM);
        EXPECT_EQ(q.sections[10].nom, "Columns Specification");
        EXPECT_TRUE(q.sections[9].inclus);
        EXPECT_EQ(q.entete_texte, "Title");
        EXPECT_EQ(q.nom_requis, 0);
        // The shown rows are rebuilt by the read: 15 is the length of the default ADM list.
        EXPECT_EQ(q.visibles.size(), 15u);

        /* A file that ends among its rows keeps the rows read, silently. */
        ecrire_fichier(chemin("court.dpr"), "21711\n\"H\"p\n<d\n48\n0\n0\n1\n1\n0\n1\n1\n1\n0\n1\n2\n1\n");
        // Emptied once here and not again, so the alert counts below add up: none for this file,
        // one for the next, two after the one that follows it.
        gui_journal_effacer();
        fic_script_ajouter(chemin("court.dpr").c_str());
        EXPECT_EQ(doc_params_lire(&q), 1);
        EXPECT_TRUE(q.ism && !q.adm);
        // The file announces 48 rows but holds two whole ones and two values of a third, which is
        // not kept.
        ASSERT_EQ(q.sections.size(), 2u);
        EXPECT_EQ(q.sections[1].nom, "Project References");
        // The fourth of a row's five values is the include flag, the only 0 in the second row of
        // the file.
        EXPECT_FALSE(q.sections[1].inclus);
        EXPECT_TRUE(alertes().empty());

        /* A file cut before its rows is corrupted: the rows stay. */
        ecrire_fichier(chemin("casse.dpr"), "21710\n\"X\"\n");
        fic_script_ajouter(chemin("casse.dpr").c_str());
        EXPECT_EQ(doc_params_lire(&q), 1);
        // These are still the two rows of the short file read before.
        EXPECT_EQ(q.sections.size(), 2u);
        ASSERT_EQ(alertes().size(), 1u);
        EXPECT_NE(alertes()[0].find("This file is corrupted."), std::string::npos);

        /* A file of no known kind is corrupted too: the record keeps its kind. */
        ecrire_fichier(chemin("genre.dpr"), "12345\n\n\n0\n");
        fic_script_ajouter(chemin("genre.dpr").c_str());
        EXPECT_EQ(doc_params_lire(&q), 1);
        // The record was ISM after the short file. The file cut before its rows had its kind taken
        // over before the cut was found, so ADM stands here beside rows of the other list.
        EXPECT_TRUE(q.adm && !q.ism) << "the kind the corrupted file above left";
        EXPECT_EQ(alertes().size(), 2u);

        /* A file naming more rows than its kind has stops at the kind's count. */
        std::string beaucoup = "21710\n\n\n100\n";
        // The last value of each row is its index, which here runs to 99, far beyond the last ADM
        // row, 45.
        for (int i = 0; i < 100; ++i) beaucoup += "0\n0\n0\n1\n" + std::to_string(i) + "\n";
        ecrire_fichier(chemin("trop.dpr"), beaucoup);
        fic_script_ajouter(chemin("trop.dpr").c_str());
        EXPECT_EQ(doc_params_lire(&q), 1);
        EXPECT_EQ(q.sections.size(), DOC_NB_ADM);

        /* A cancelled chooser changes nothing. */
        fic_script_ajouter(nullptr);
        EXPECT_EQ(doc_params_lire(&q), 0);
        EXPECT_EQ(q.sections.size(), DOC_NB_ADM);
        // Each record may hold its own reference to a file, so each is released separately.
        if (p.fichier) mm_decr_refc(qor_ctx(), p.fichier);
        if (q.fichier) mm_decr_refc(qor_ctx(), q.fichier);
    });
    ASSERT_TRUE(r.corps_execute);
}

namespace {

// What the tree needs to know of one row: its depth and whether it has children.
struct rangee {
    uint32_t niveau;
    int32_t enfants;
};
// The tree's row callback: `v` is the address given at creation, the vector itself. Returning 0
// past the last row is what tells the tree where its rows end.
int decrire(fenetre, const void* v, intptr_t, uint32_t position, arbre_item* item)
{
    const auto* r = static_cast<const std::vector<rangee>*>(v);
    if (position >= r->size()) return 0;
    item->niveau = (*r)[position].niveau;
    item->a_enfants = (*r)[position].enfants;
    item->replie = 1;
    return 1;
}

}  // namespace

TEST(ArbreListe, RowsFindTheirSiblingsAndOnlyExpandersAreHit)
{
    qor_run r = lancer([&] {
        // Row 0 holds rows 1 and 4, row 1 holds rows 2 and 3, and row 5 is a second root.
        const std::vector<rangee> lignes = {{0, 1}, {1, 1}, {2, 0}, {2, 0}, {1, 0}, {0, 0}};
        arbre_liste* a = arbre_liste_creer(0, &lignes, 0, decrire);
        ASSERT_GT(a->taille_moins.x, 0);
        const int32_t E = a->taille_moins.x, S = a->pas;
        // Each level therefore indents by S - E, which is E + 100.
        EXPECT_EQ(S, 2 * E + 100);
        // A row at level 2 starts after two indents, one full step and a margin of 54.
        EXPECT_EQ(arbre_liste_decalage(a, 2), 2 * (S - E) + S + 54);
        // No row has level 9, so the value read back must have been written by the call.
        uint32_t n = 9;
        EXPECT_EQ(arbre_liste_niveau_suivant(a, 1, &n), 1);
        EXPECT_EQ(n, 2u);
        // Row 5 is the last one, so the callback refuses position 6 and there is no next level to
        // give.
        EXPECT_EQ(arbre_liste_niveau_suivant(a, 5, &n), 0);
        // The walk from row 2 passes row 3, which lies deeper than the level asked for, and stops
        // at row 4.
        EXPECT_EQ(arbre_liste_frere_suivant(a, 2, 1), 1) << "row 4 follows at level 1";
        EXPECT_EQ(arbre_liste_frere_suivant(a, 4, 2), 0) << "level 1 ends the walk first";
        arbre_evt e;
        e.r = rect{1000, 5000, 9000, 5400};
        e.position = 1;
        // One unit inside the expander of a row at level 1: the left edge plus one indent.
        e.pt = point{1000 + (S - E) + 1, 5001};
        EXPECT_EQ(arbre_liste_bouton_touche(a, &e), 1);
        // The expander is E wide, so a shift of twice that leaves it on the right.
        e.pt.x += 2 * E;
        EXPECT_EQ(arbre_liste_bouton_touche(a, &e), 0);
        e.position = 2;
        // The place where a row at level 2 would have its expander, so the miss comes from the
        // lack of children and not from the point.
        e.pt = point{1000 + 2 * (S - E) + 1, 5001};
        EXPECT_EQ(arbre_liste_bouton_touche(a, &e), 0) << "a row without children has no expander";
        arbre_liste_liberer(a);
    });
    ASSERT_TRUE(r.corps_execute);
}
