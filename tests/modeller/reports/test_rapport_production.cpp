/*
** Reports produced headless from a small model: to a text file, tab
** separated, and to an RTF file written through the RTF writer; blocks and
** columns, the messages that end a run before any output, a cancelled save
** that leaves no file, a file that fails as it closes (no report, the old
** one kept), long comments cut at the line width, the page range of a
** printed report, and the printed layout: columns sharing the width, line
** heights and baselines of blocks and rows, page breaks inside a block,
** margins beyond any page.
*/
#include "tests/modeller/modelfile/modelfile_test.h"

#include "modeller/reports/rapport.h"
#include "modeller/reports/rapport_production.h"
#include "rapport_choix_test.h"
#include "platform/base/fic.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

using namespace essai;
using namespace rapport_essai;

namespace {

/* Two tables of two columns, the first with a comment; the record in inches,
** scope 0 entered, nothing printed yet. */
struct fixture {
    modele m;
    rapport_params* p = nullptr;
    explicit fixture(const std::string& notice = "first table", int nb_tables = 2)
    {
        m = modele_creer(nb_tables, 2);
        bd_log_garde t(m.base, "comment");
        ii t1 = suivre(m.base, m.schema, "repres_velq", "les_table");
        texte_poser(m.base, t1, "table", "notice", notice);
        entier_poser(m.base, m.schema, "repres_velq", "unite_mesure", RAPPORT_POUCES);
        t.fin();
        p = rapport_params_creer(m.base, &m.schema, RAPPORT_POUCES);
        rapport_portees_appeler(p, 0, RPORTEE_ENTRER);
    }
    ~fixture() { rapport_params_detruire(p); }
};

size_t compter(const std::string& texte, const std::string& morceau)
{
    size_t n = 0;
    for (size_t p = texte.find(morceau); p != std::string::npos; p = texte.find(morceau, p + 1)) ++n;
    return n;
}

}  // namespace

TEST(RapportProduction, TextReportsWriteBlocksAndRows)
{
    std::string blocs, colonnes;
    qor_run r = lancer([&] {
        fixture x;
        seulement(entree(x.p, "table"), {"nom", "notice"});
        EXPECT_EQ(rapport_produire(x.p, RAPPORT_TEXTE, chemin("blocs.txt").c_str()), 1);
        blocs = lire_fichier(chemin("blocs.txt"));
        /* The columns in a table, one row per column. */
        entree(x.p, "table").options &= ~uint32_t(RC_IMPRIME);
        rapport_concept& c = entree(x.p, "colonne");
        seulement(c, {"nom", "sequence"});
        c.options |= RC_EN_COLONNES;
        EXPECT_EQ(rapport_produire(x.p, RAPPORT_TEXTE, chemin("colonnes.txt").c_str()), 1);
        colonnes = lire_fichier(chemin("colonnes.txt"));
    });
    ASSERT_TRUE(r.corps_execute);
    EXPECT_EQ(blocs, "\n\n\n\n\nTable\nname\t:\tT1\ncomment\t:\tfirst table\n\nTable\nname\t:\tT2\ncomment\t:\t\n");
    EXPECT_NE(colonnes.find("Column\nName\tSequence\n"), std::string::npos) << colonnes;
    EXPECT_EQ(compter(colonnes, "C1\t10\n"), 2u) << colonnes;
    EXPECT_EQ(compter(colonnes, "C2\t20\n"), 2u) << colonnes;
}

TEST(RapportProduction, AnRtfReportIsOneDocumentWithOnePageBreakBetweenConcepts)
{
    std::string rtf;
    qor_run r = lancer([&] {
        fixture x("say {hi} caf\xc3\xa9");
        seulement(entree(x.p, "table"), {"nom", "notice"});
        seulement(entree(x.p, "colonne"), {"nom"});
        entree(x.p, "table").options &= ~uint32_t(RC_NOUVELLE_PAGE);
        entree(x.p, "colonne").options &= ~uint32_t(RC_NOUVELLE_PAGE);
        EXPECT_EQ(rapport_produire(x.p, RAPPORT_RTF, chemin("rapport.rtf").c_str()), 1);
        rtf = lire_fichier(chemin("rapport.rtf"));
    });
    ASSERT_TRUE(r.corps_execute);
    ASSERT_EQ(rtf.rfind("{\\rtf1", 0), 0u) << rtf;
    EXPECT_NE(rtf.find("\\stylesheet"), std::string::npos);
    EXPECT_NE(rtf.find("Value Row"), std::string::npos);
    EXPECT_LT(rtf.find("\\sectd"), rtf.find("Table"));
    EXPECT_EQ(rtf.substr(rtf.size() - 6), "\\sect}");
    EXPECT_NE(rtf.find("say \\{hi\\} caf\\u233\\'e9"), std::string::npos) << "values are escaped";
    EXPECT_EQ(compter(rtf, "\\page"), 1u) << "the two concepts, one break, none before the first";
    EXPECT_NE(rtf.find("name\\tab :\\tab T1"), std::string::npos) << rtf;
}

TEST(RapportProduction, NothingToWriteSaysSoAndWritesNoFile)
{
    bool annule_sans_fichier = false;
    testing::internal::CaptureStderr();
    qor_run r = lancer([&] {
        fixture x;
        gui_journal_effacer();
        EXPECT_EQ(rapport_produire(x.p, RAPPORT_TEXTE, chemin("vide.txt").c_str()), 0);
        seulement(entree(x.p, "index"), {"nom"});
        EXPECT_EQ(rapport_produire(x.p, RAPPORT_TEXTE, chemin("vide.txt").c_str()), 0);
        /* A cancelled save dialog writes nothing and says nothing. */
        seulement(entree(x.p, "table"), {"nom"});
        gui_journal_effacer();
        fic_script_ajouter(nullptr);
        EXPECT_EQ(rapport_produire(x.p, RAPPORT_TEXTE), 0);
        annule_sans_fichier = alertes().empty();
    });
    std::string messages = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(r.corps_execute);
    EXPECT_NE(messages.find("Nothing has been specified in the report contents."), std::string::npos) << messages;
    EXPECT_NE(messages.find("There are no occurrences matching the specified report contents."), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(chemin("vide.txt")));
    EXPECT_TRUE(annule_sans_fichier);
}

TEST(RapportProduction, AListPrintsItsElementsInTheirSequenceUnderItsHeading)
{
    std::string texte;
    qor_run r = lancer([&] {
        fixture x("note", 1);
        {
            bd_log_garde t(x.m.base, "extension");
            ii table = suivre(x.m.base, x.m.schema, "repres_velq", "les_table");
            ii c1 = suivre(x.m.base, table, "table", "les_colonne");
            entier_poser(x.m.base, c1, "colonne", "sequence", 30);
            ii ext{};
            bdut_add(x.m.base, &ext, mf::comp("pmq_table_ext"));
            lier(x.m.base, ext, "pmq_table_ext", "le_repres_velq", x.m.schema);
            lier(x.m.base, ext, "pmq_table_ext", "le_table", table);
            t.fin();
        }
        rapport_concept& rc = entree(x.p, "pmq_table_ext");
        std::vector<rapport_descripteur> garde;
        for (rapport_descripteur& d : rc.descripteurs)
            if (d.genre == RDESC_MULTI) garde.push_back(d);
        ASSERT_EQ(garde.size(), 1u);
        ASSERT_EQ(garde[0].sous_colonnes.size(), 1u) << "of the column list only the name stays";
        rc.descripteurs = garde;
        rc.options |= RC_IMPRIME;
        EXPECT_EQ(rapport_produire(x.p, RAPPORT_TEXTE, chemin("liste.txt").c_str()), 1);
        texte = lire_fichier(chemin("liste.txt"));
    });
    ASSERT_TRUE(r.corps_execute);
    EXPECT_NE(texte.find("\ncolumns\nName\nC2\nC1\n"), std::string::npos) << texte;
}

TEST(RapportProduction, LongCommentsAreCutAtTheLineWidth)
{
    auto e = [](size_t n) {
        std::string t;
        for (size_t i = 0; i < n; ++i) t += "\xc3\xa9";
        return t;
    };
    struct cas {
        std::string notice;
        int coupures;
        std::string attendu;
    } cas_[] = {
        {std::string(200, 'x'), 1,
         "comment\t:\t" + std::string(80, 'x') + "\n\t\t" + std::string(80, 'x') + "\n\t\t" + std::string(40, 'x') + "\n"},
        {std::string(200, 'x'), 0, "comment\t:\t" + std::string(200, 'x') + "\n"},
        {std::string(78, 'a') + " " + std::string(10, 'b'), 1,
         "comment\t:\t" + std::string(78, 'a') + " \n\t\t" + std::string(10, 'b') + "\n"},
        {"one\ntwo", 0, "comment\t:\tone\n\t\ttwo\n"},
        /* The width counts characters, not the bytes of their UTF-8 form. */
        {e(200), 1, "comment\t:\t" + e(80) + "\n\t\t" + e(80) + "\n\t\t" + e(40) + "\n"},
        {e(78) + " " + e(10), 1, "comment\t:\t" + e(78) + " \n\t\t" + e(10) + "\n"},
    };
    for (const cas& c : cas_) {
        std::string texte;
        qor_run r = lancer([&] {
            fixture x(c.notice, 1);
            seulement(entree(x.p, "table"), {"notice"});
            x.p->coupures_notice = c.coupures;
            x.p->largeur_ligne = 80;
            EXPECT_EQ(rapport_produire(x.p, RAPPORT_TEXTE, chemin("notice.txt").c_str()), 1);
            texte = lire_fichier(chemin("notice.txt"));
        });
        ASSERT_TRUE(r.corps_execute);
        EXPECT_NE(texte.find(c.attendu), std::string::npos) << c.notice << "\n" << texte;
    }
}

TEST(RapportProduction, APrintedReportLaysOutEveryPageButPrintsOnlyTheRange)
{
    std::vector<std::string> textes;
    qor_run r = lancer([&] {
        fixture x("note", 5);
        rapport_concept& t = entree(x.p, "table");
        seulement(t, {"nom"});
        t.options |= RC_NOUVELLE_PAGE;
        gui_repondre_impression(1, 3, 4);
        EXPECT_EQ(rapport_produire(x.p, RAPPORT_IMPRIMANTE), 1);
        for (const auto& page : gui_pages_imprimees()) {
            std::string t;
            for (const primitive& pr : page) t += pr.texte + "|";
            textes.push_back(t);
        }
    });
    ASSERT_TRUE(r.corps_execute);
    ASSERT_EQ(textes.size(), 2u);
    /* Each table on its page, under the header (the report type) and over the footer. */
    EXPECT_NE(textes[0].find("Table|"), std::string::npos) << textes[0];
    EXPECT_NE(textes[0].find("T3|"), std::string::npos) << textes[0];
    EXPECT_NE(textes[1].find("T4|"), std::string::npos) << textes[1];
    EXPECT_EQ(textes[1].find("T5|"), std::string::npos) << "printing stops after the range";
}

/* Columns in a table share the text width: narrow ones keep their own
** width, and what they leave is shared again among the others for as long
** as that lets another one fit; on a page too narrow for them the columns
** that pass the right margin are dropped. */
TEST(RapportProduction, ColumnsShareTheWidthUntilNoOtherFits)
{
    struct cas {
        int32_t droite;
        std::vector<int32_t> naturelles;
        std::vector<int32_t> x, largeurs;
        std::vector<bool> gardees;
    } cas_[] = {
        /* 9000 of room: 3000 each, then 4000 lets the 3500 fit, then 4500 for the last. */
        {10000, {1000, 3500, 6000}, {0, 1500, 5500}, {1000, 3500, 4500}, {true, true, true}},
        {10000, {1000, 2000}, {0, 1500}, {1000, 2000}, {true, true}},
        {10000, {20000}, {0}, {10000}, {true}},
        /* Too narrow: the room is at least 500 a column, and what passes the margin goes. */
        {600, {900, 900, 900}, {0, 1000, 2000}, {500, 500, 500}, {true, false, false}},
        {2000, {400, 900, 900}, {0, 900, 1950}, {400, 550, 550}, {true, true, false}},
    };
    for (const cas& c : cas_) {
        std::vector<rapport_place_colonne> v = rapport_colonnes_placer(0, c.droite, c.naturelles);
        ASSERT_EQ(v.size(), c.naturelles.size());
        for (size_t i = 0; i < v.size(); ++i) {
            EXPECT_EQ(v[i].x, c.x[i]) << c.droite << " column " << i;
            EXPECT_EQ(v[i].largeur, c.largeurs[i]) << c.droite << " column " << i;
            EXPECT_EQ(v[i].gardee, c.gardees[i]) << c.droite << " column " << i;
        }
    }
}

/* A column is as wide as the title its heading prints (a user-defined
** field's is its name), and a text placed in its own measure is not cut. */
TEST(RapportProduction, PrintedColumnHeadingsAreWhole)
{
    std::vector<std::string> pages;
    qor_run r = lancer([&] {
        modele m = modele_creer(1, 1);
        {
            bd_log_garde t(m.base, "field");
            entier_poser(m.base, m.schema, "repres_velq", "unite_mesure", RAPPORT_POUCES);
            bd_valeur nom{};
            nom.type = attr("caracter_cplt", "nom")->pmtype;
            from_str(m.base->ctx, bd_val(&nom), nom.type, "Purchase Price");
            ii def{};
            EXPECT_EQ(bd_cu_find_from_nom(m.base, &m.projet, mf::comp("table"), &nom, &def, 1), 1u);
            bd_mem_incr_decr(m.base->ctx, &nom, 0);
            t.fin();
        }
        rapport_params* p = rapport_params_creer(m.base, &m.schema, RAPPORT_POUCES);
        rapport_portees_appeler(p, 0, RPORTEE_ENTRER);
        rapport_concept& t = entree(p, "table");
        std::vector<rapport_descripteur> garde;
        for (const rapport_descripteur& d : t.descripteurs)
            if ((d.attr && !d.lien && std::string(d.attr->nom) == "nom") || d.nom == "Purchase Price") garde.push_back(d);
        ASSERT_EQ(garde.size(), 2u);
        t.descripteurs = garde;
        t.options |= RC_IMPRIME | RC_EN_COLONNES;
        gui_repondre_impression(1, 1, 1);
        EXPECT_EQ(rapport_produire(p, RAPPORT_IMPRIMANTE), 1);
        for (const auto& page : gui_pages_imprimees()) {
            std::string texte;
            for (const primitive& pr : page) texte += pr.texte + "|";
            pages.push_back(texte);
        }
        rapport_params_detruire(p);
    });
    ASSERT_TRUE(r.corps_execute);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_NE(pages[0].find("|Name|Purchase Price|"), std::string::npos) << pages[0];
}

/* Margins are the user's or a definition file's: one far beyond any page
** makes a page with no room, never a geometry that overflows. */
TEST(RapportProduction, MarginsBeyondAnyPageStillGiveAReport)
{
    for (uint32_t mode : {RAPPORT_IMPRIMANTE, RAPPORT_RTF}) {
        qor_run r = lancer([&] {
            fixture x("note", 1);
            seulement(entree(x.p, "table"), {"nom"});
            x.p->marge_gauche = 1e300;
            x.p->marge_haut = -1e300;
            gui_repondre_impression(1, 1, 1);
            rapport_produire(x.p, mode, chemin("marges.rtf").c_str());
        });
        EXPECT_TRUE(r.corps_execute) << mode;
        EXPECT_EQ(r.statut, 0) << mode;
    }
}

/* A block's line is as high as the larger of its descriptor's two fonts,
** its label and its value on one baseline, and the next line starts under
** it: a large value font neither climbs into the line above nor is covered
** by the next. */
TEST(RapportProduction, ABlocksLineTakesTheLargerOfItsTwoFonts)
{
    std::vector<primitive> textes;
    qor_run r = lancer([&] {
        fixture x("note", 1);
        rapport_concept& t = entree(x.p, "table");
        seulement(t, {"nom", "notice"});
        t.descripteurs[0].fonte_valeur.taille *= 3;
        gui_repondre_impression(1, 1, 1);
        EXPECT_EQ(rapport_produire(x.p, RAPPORT_IMPRIMANTE), 1);
        for (const auto& page : gui_pages_imprimees())
            for (const primitive& pr : page)
                if (pr.texte == "name" || pr.texte == "T1" || pr.texte == "comment" || pr.texte == "note")
                    textes.push_back(pr);
    });
    ASSERT_TRUE(r.corps_execute);
    ASSERT_EQ(textes.size(), 4u);
    const primitive &nom = textes[0], &t1 = textes[1], &commentaire = textes[2], &note = textes[3];
    EXPECT_NEAR(nom.pts[0].y, t1.pts[0].y, 0.5) << "name and its value on one baseline";
    EXPECT_NEAR(commentaire.pts[0].y, note.pts[0].y, 0.5) << "comment and its value on one baseline";
    /* Fonts of the display-less backend: ascent 0.8 em, descent 0.2 em. */
    EXPECT_GE(commentaire.pts[0].y - nom.pts[0].y, 0.8 * commentaire.taille_px + 0.2 * t1.taille_px - 0.5)
        << "the next line starts under the large value";
}

/* In columns each value is drawn in its own descriptor's value font, a row
** as high as the largest of them and the heading as the largest label font. */
TEST(RapportProduction, ARowTakesEachColumnsValueFont)
{
    std::vector<primitive> textes;
    int32_t grande = 0;
    qor_run r = lancer([&] {
        fixture x("note", 2);
        rapport_concept& t = entree(x.p, "table");
        seulement(t, {"nom", "notice"});
        t.options |= RC_EN_COLONNES;
        rapport_descripteur& notice = t.descripteurs[1];
        grande = notice.fonte_valeur.taille = 3 * notice.fonte_valeur.taille;
        notice.fonte_libelle.taille = 2 * notice.fonte_libelle.taille;
        gui_repondre_impression(1, 1, 1);
        EXPECT_EQ(rapport_produire(x.p, RAPPORT_IMPRIMANTE), 1);
        for (const auto& page : gui_pages_imprimees())
            for (const primitive& pr : page)
                if (pr.texte == "Name" || pr.texte == "Comment" || pr.texte == "T1" || pr.texte == "note" ||
                    pr.texte == "T2")
                    textes.push_back(pr);
    });
    ASSERT_TRUE(r.corps_execute);
    ASSERT_EQ(textes.size(), 5u);
    const primitive &nom = textes[0], &commentaire = textes[1], &t1 = textes[2], &note = textes[3], &t2 = textes[4];
    EXPECT_EQ(note.police.taille, grande);
    EXPECT_NEAR(nom.pts[0].y, commentaire.pts[0].y, 0.5) << "the titles on one baseline";
    EXPECT_NEAR(t1.pts[0].y, note.pts[0].y, 0.5) << "a row on one baseline";
    EXPECT_GE(std::abs(t2.pts[0].y - t1.pts[0].y), note.taille_px) << "a row holds its largest value";
    EXPECT_GE(std::abs(t1.pts[0].y - nom.pts[0].y), commentaire.taille_px * 0.7) << "the heading holds its largest title";
}

/* A page that breaks inside a block goes on with the line that did not
** fit: no two lines of a page share a baseline. */
TEST(RapportProduction, APageBreakInsideABlockOverwritesNoLine)
{
    std::vector<std::vector<primitive>> pages;
    qor_run r = lancer([&] {
        fixture x("note", 40);
        rapport_concept& t = entree(x.p, "table");
        t.options |= RC_IMPRIME;
        t.options &= ~uint32_t(RC_NOUVELLE_PAGE);
        gui_repondre_impression(1, 1, 3);
        EXPECT_EQ(rapport_produire(x.p, RAPPORT_IMPRIMANTE), 1);
        pages = gui_pages_imprimees();
    });
    ASSERT_TRUE(r.corps_execute);
    ASSERT_EQ(pages.size(), 3u);
    for (size_t n = 0; n < pages.size(); ++n) {
        std::vector<double> lignes;
        double em = 0;
        for (const primitive& pr : pages[n])
            if (pr.texte == ":") lignes.push_back(pr.pts[0].y), em = pr.taille_px;
        std::sort(lignes.begin(), lignes.end());
        ASSERT_GT(lignes.size(), 10u);
        for (size_t i = 1; i < lignes.size(); ++i)
            EXPECT_GE(lignes[i] - lignes[i - 1], em) << "page " << n + 1 << " line " << i;
    }
}

/* The text of a small report reaches the disk only when its file closes: a
** full disk found then, or a replace that fails, is a report not written. */
TEST(RapportProduction, AFileThatFailsWhenItClosesIsNoReportAndKeepsTheOldOne)
{
    const std::string nom = chemin("echec.txt");
    for (uint32_t mode : {RAPPORT_TEXTE, RAPPORT_RTF}) {
        for (fic_op echec : {FIC_OP_ECRIRE, FIC_OP_SYNC, FIC_OP_RENOMMER}) {
            ecrire_fichier(nom, "old report");
            testing::internal::CaptureStderr();
            qor_run r = lancer([&] {
                fixture x;
                seulement(entree(x.p, "table"), {"nom"});
                fic_set_injecteur([&](fic_op op, size_t*) { return op == echec ? ENOSPC : 0; });
                EXPECT_EQ(rapport_produire(x.p, mode, nom.c_str()), 0) << mode << " " << echec;
                fic_set_injecteur({});
            });
            testing::internal::GetCapturedStderr();
            ASSERT_TRUE(r.corps_execute);
            EXPECT_EQ(lire_fichier(nom), "old report") << mode << " " << echec;
        }
    }
}
