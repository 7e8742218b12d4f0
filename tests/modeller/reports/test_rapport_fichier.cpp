/*
** The report definition file: what it writes line by line, a record read
** back from it, margins kept in inches whatever the window's unit, the
** title that never comes back, the older versions without the Rich Text
** Format line, and every refusal: a version not accepted, a file cut
** short, concepts and descriptors the meta-model no longer has, values
** that do not convert.  A failed save leaves the old file alone.
*/
#include "tests/modeller/reports/rapports_test.h"

#include "modeller/modelfile/fichier_modele.h"
#include "modeller/reports/rapport.h"
#include "platform/base/fic.h"
#include "platform/base/mm.h"
#include "platform/base/val_types.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using namespace rt;

// Looks a concept up by its name in the meta-model through the tool filter. The tests never spell
// out a concept's number: they take it from the pointer given here, so the expected texts follow
// the meta-model.
const meta_comp* C(const char* c) { return bd_pmcomp_from_nom_tf(ctx(), c, bd_tool_filter(ctx())); }
// Resolves the concept first, then the attribute inside it. The same attribute name can exist in
// several concepts, as "nom" does in both the table and the column.
const meta_attr* A(const char* c, const char* a) { return bd_pmattr_from_nom_tf(ctx(), C(c), a, bd_tool_filter(ctx())); }

std::string chemin(const char* nom) { return (std::filesystem::current_path() / nom).string(); }

// Reads in binary so that line ends are compared byte for byte. A file that cannot be opened gives
// an empty string rather than an error, so a missing file shows up as a failed comparison.
std::string lire_tout(const std::string& nom)
{
    std::ifstream in(nom, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void ecrire_tout(const std::string& nom, const std::string& texte)
{
    // The stream is a temporary: it is flushed and closed at the end of this statement, so the
    // file is complete before a test opens it. Whatever an earlier test or loop turn left under
    // that name is replaced.
    std::ofstream(nom, std::ios::binary) << texte;
}

// A printed descriptor with a bold label and a plain value. `lien` is the attribute through which
// another concept's attribute is reached, as for the table's name shown under a column. Left null,
// it goes into the file as a line "0".
rapport_descripteur desc(const meta_attr* a, const meta_attr* lien = nullptr)
{
    rapport_descripteur d;
    d.attr = a;
    d.lien = lien;
    d.genre = RDESC_SIMPLE;
    d.options = RDESC_IMPRIME;
    d.fonte_libelle = police("Arial", 10, FONTE_GRAS);
    d.fonte_valeur = police("Arial", 10);
    return d;
}

// A user field has no attribute, so its name alone identifies it. In the file its kind is 4 and
// the name stands where a simple descriptor, kind 1, has its attribute's number.
rapport_descripteur champ(const char* nom)
{
    rapport_descripteur d = desc(nullptr);
    d.genre = RDESC_CHAMP_UTILISATEUR;
    d.nom = nom;
    return d;
}

/* Two concepts as a fresh window would list them: the table with its name,
** notice and a user field, the column with its name and its table's name. */
rapport_params* contenu(int32_t unite = RAPPORT_POUCES)
{
    // The caller owns the record and must pass it to rapport_params_detruire. The fonts and
    // concepts are set after the defaults, so the tests know them whatever the defaults hold.
    rapport_params* p = rapport_params_nouveau(unite);
    rapport_params_defaut(p);
    p->fonte_entete = p->fonte_pied = police("Arial", 10, FONTE_GRAS);
    p->fonte_titre = police("Arial", 10);
    rapport_concept t;
    t.pmcomp = C("table");
    t.descripteurs = {desc(A("table", "nom")), desc(A("table", "notice")), champ("Price")};
    rapport_concept c;
    c.pmcomp = C("colonne");
    c.descripteurs = {desc(A("colonne", "nom")), desc(A("table", "nom"), A("colonne", "le_table"))};
    p->concepts = {t, c};
    return p;
}

/* Opens a definition file as the Report Parameters window does: 0 when its
** version is refused, else 1 after reading it. */
int ouvrir(rapport_params* p, const std::string& nom)
{
    fichier* f = fic_ouvrir_nom(ctx(), nom.c_str(), FIC_LIRE);
    // Closes the file on each way out of the function: the refused version, the normal return, and
    // an exception thrown by rapport_lire in the middle of a cut file.
    struct fermer {
        fichier* f;
        ~fermer() { fic_abandonner(ctx(), f); }
    } garde{f};
    version_rec trouvee{}, lu{};
    int index = -1;
    // The head is checked before the record is touched, so a refused file leaves `p` as it was. It
    // also leaves the file placed on the first parameter line, where rapport_lire goes on.
    if (!version_fic_lire(f, versions_rapport, 0, &index, &trouvee, &lu, 0)) return 0;
    // The version found decides which lines are expected: the Rich Text Format line is there only
    // from 3.4 on.
    rapport_lire(f, p, lu.version);
    return 1;
}

// The five head lines in file order: acronym, version, kind, compatible version, platform. They
// are built from the first entry of versions_rapport, the one rapport_ecrire writes, so the
// expected texts need no change when that entry does.
std::string entete_version()
{
    version_rec v{};
    version_rec_init(&v, versions_rapport[0]);
    return std::string(v.acronyme) + "\n" + v.version + "\n" + v.genre + "\n" + v.compatible + "\n" + v.plateforme +
           "\n";
}

/* The parameter lines of a default record in inches, up to the scope. */
const char* const PARAMETRES =
    "1\nTitle\ncr\ncd\nArial,12,2\nArial,9,0\nTimes,14,1\n0.5\n0.5\n0.75\n0.5\n0\n1\n80\n1\n";

TEST(RapportFichier, WritesOneTypedValueALine)
{
    // The body runs inside qor_lancer, and an ASSERT that fails in it leaves only the lambda. The
    // checks on `r` after the run are still made.
    qor_run r = qor_lancer({}, [] {
        rapport_params* p = contenu();
        p->titre = "Title";
        p->fonte_entete = police("Arial", 12, FONTE_GRAS);
        p->fonte_pied = police("Arial", 9);
        p->fonte_titre = police("Times", 14, FONTE_ITALIQUE);
        // Only one margin differs from the default 0.5, so the 0.75 on the third margin line of
        // PARAMETRES shows that the left margin is written there.
        p->marge_gauche = 0.75;
        p->coupures_notice = 1;
        p->portee = 1;
        p->rtf = 1;
        p->concepts[0].options = RC_IMPRIME | RC_EN_COLONNES;
        p->concepts[1].options = RC_NOUVELLE_PAGE;
        p->concepts[1].descripteurs[1].options = RDESC_NOUVELLE_PAGE;
        p->fichier = fic_ref_creer(ctx(), chemin("def.rpt").c_str());
        // Both flags are set so that the check after the save proves that it clears each of them.
        p->flags = RAPPORT_MODIFIE | RAPPORT_JAMAIS_SAUVE;
        rapport_ecrire(p);
        EXPECT_EQ(p->flags, 0u) << "saved: nothing pending, and a name";
        // Gives an attribute's number as a whole line, in the form the file holds it.
        auto n = [](const char* c, const char* a) { return std::to_string(A(c, a)->numero) + "\n"; };
        // After the parameters come the Rich Text Format line "1" and the concept count "2". Each
        // concept then gives its number, three yes/no lines (printed, new page, in columns) and
        // its descriptor count. Printed and in columns thus reads 1, 0, 1. A descriptor gives its
        // kind, its number or name, its link, the label and value fonts, then new page and
        // printed, so a plain printed one ends in 0, 1. In a font line bold is 2 and italic 1.
        std::string attendu = entete_version() + PARAMETRES + "1\n" + "2\n" +
                              std::to_string(C("table")->numero) + "\n1\n0\n1\n3\n" +
                              "1\n" + n("table", "nom") + "0\nArial,10,2\nArial,10,0\n0\n1\n" +
                              "1\n" + n("table", "notice") + "0\nArial,10,2\nArial,10,0\n0\n1\n" +
                              "4\nPrice\n0\nArial,10,2\nArial,10,0\n0\n1\n" +
                              std::to_string(C("colonne")->numero) + "\n0\n1\n0\n2\n" +
                              "1\n" + n("colonne", "nom") + "0\nArial,10,2\nArial,10,0\n0\n1\n" +
                              "1\n" + n("table", "nom") + n("colonne", "le_table") + "Arial,10,2\nArial,10,0\n1\n0\n";
        // The whole file is compared, so a line added, dropped or moved by rapport_ecrire fails
        // here. Such a change also alters what rapport_lire must expect.
        EXPECT_EQ(lire_tout(chemin("def.rpt")), attendu);
        EXPECT_EQ(entete_version().substr(0, 4), "QOR\n");
        rapport_params_detruire(p);
    });
    EXPECT_TRUE(r.corps_execute);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(RapportFichier, ReadsBackWhatItWrote)
{
    qor_run r = qor_lancer({}, [] {
        rapport_params* p = contenu();
        p->premiere_page = 7;
        p->entete_code = "lt^rp";
        p->pied_code = "cd";
        p->fonte_entete = police("Courier New", 11, FONTE_GRAS | FONTE_SOULIGNE);
        p->marge_haut = 1.25;
        p->largeur_ligne = 132;
        p->page_titre = 1;
        p->portee = 2;
        p->rtf = 1;
        /* The file's order: column first, its table's name before its own. */
        std::swap(p->concepts[0], p->concepts[1]);
        // Taken after the swap above, so this is the column. Once its descriptors are swapped too,
        // index 0 is the table's name reached through le_table and index 1 the column's own name.
        rapport_concept& col = p->concepts[0];
        std::swap(col.descripteurs[0], col.descripteurs[1]);
        col.options = RC_IMPRIME;
        col.descripteurs[0].fonte_valeur = police("Times", 8, FONTE_ITALIQUE);
        // Neither printed nor on a new page: a descriptor with no option is still written, and
        // must come back with none rather than keep the printed option `q` starts with.
        col.descripteurs[1].options = 0;
        p->concepts[1].descripteurs[2].options = RDESC_IMPRIME | RDESC_NOUVELLE_PAGE;
        p->fichier = fic_ref_creer(ctx(), chemin("def.rpt").c_str());
        rapport_ecrire(p);

        rapport_params* q = contenu();
        // A value the file cannot give, so the positions 1 and 2 checked below can only come from
        // the reading.
        for (rapport_concept& c : q->concepts) c.position = 50;
        ASSERT_EQ(ouvrir(q, chemin("def.rpt")), 1);
        EXPECT_EQ(q->premiere_page, 7);
        EXPECT_EQ(q->titre, "Report Parameters") << "the stored title never comes back";
        EXPECT_EQ(q->entete_code, "lt^rp");
        EXPECT_EQ(q->pied_code, "cd");
        EXPECT_STREQ(q->fonte_entete.nom, "Courier New");
        EXPECT_EQ(q->fonte_entete.taille, 11);
        EXPECT_EQ(q->fonte_entete.style, uint32_t(FONTE_GRAS | FONTE_SOULIGNE));
        EXPECT_DOUBLE_EQ(q->marge_haut, 1.25);
        EXPECT_EQ(q->largeur_ligne, 132);
        EXPECT_EQ(q->page_titre, 1);
        EXPECT_EQ(q->portee, 2u);
        EXPECT_EQ(q->rtf, 1);
        // A fresh record starts with RAPPORT_JAMAIS_SAUVE; reading a file clears it, since the
        // record now matches something saved.
        EXPECT_EQ(q->flags, 0u);
        /* Concepts take the file's positions; descriptors its order. */
        const rapport_concept& t = q->concepts[0];
        // The two records list their concepts in opposite orders. Reading does not reorder the
        // list of `q`: the table stays at index 0 and only its position becomes 2, while the
        // column at index 1 gets position 1.
        const rapport_concept& c = q->concepts[1];
        EXPECT_EQ(c.position, 1u);
        EXPECT_EQ(t.position, 2u);
        // The index is the scope, 2 here because the file's scope line was read before its
        // concepts.
        EXPECT_EQ(c.positions[2], 1u) << "the current scope remembers the positions read";
        EXPECT_EQ(c.options, uint32_t(RC_IMPRIME));
        ASSERT_EQ(c.descripteurs.size(), 2u);
        // Unlike concepts, descriptors are moved in the list itself: `q` began with the column's
        // own name first.
        EXPECT_EQ(c.descripteurs[0].lien, A("colonne", "le_table")) << "the table's name comes first";
        EXPECT_STREQ(c.descripteurs[0].fonte_valeur.nom, "Times");
        EXPECT_EQ(c.descripteurs[0].fonte_valeur.style, uint32_t(FONTE_ITALIQUE));
        EXPECT_EQ(c.descripteurs[1].attr, A("colonne", "nom"));
        EXPECT_EQ(c.descripteurs[1].options, 0u);
        EXPECT_EQ(t.descripteurs[2].nom, "Price");
        EXPECT_EQ(t.descripteurs[2].options, uint32_t(RDESC_IMPRIME | RDESC_NOUVELLE_PAGE));
        rapport_params_detruire(p);
        rapport_params_detruire(q);
    });
    EXPECT_TRUE(r.corps_execute);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(RapportFichier, MarginsAreKeptInInches)
{
    qor_run r = qor_lancer({}, [] {
        rapport_params* p = contenu(RAPPORT_CENTIMETRES);
        // Half an inch is 0.5 x 2.54 = 1.27 cm.
        EXPECT_DOUBLE_EQ(p->marge_haut, 1.27) << "the defaults shown in centimetres";
        p->fichier = fic_ref_creer(ctx(), chemin("cm.rpt").c_str());
        rapport_ecrire(p);
        std::string texte = lire_tout(chemin("cm.rpt"));
        // The four margins stand on consecutive lines. Values left in centimetres would give 1.27
        // here.
        EXPECT_NE(texte.find("\n0.5\n0.5\n0.5\n0.5\n"), std::string::npos) << texte;
        EXPECT_DOUBLE_EQ(p->marge_haut, 1.27) << "the record keeps the window's unit";

        rapport_params* q = contenu(RAPPORT_CENTIMETRES);
        // Set away from the default so that the 1.27 checked next must come from the file, 0.5
        // converted back to centimetres.
        q->marge_haut = 9;
        ASSERT_EQ(ouvrir(q, chemin("cm.rpt")), 1);
        EXPECT_DOUBLE_EQ(q->marge_haut, 1.27);
        // The same file read by a window in inches gives 0.5 unchanged, so a definition can pass
        // between windows of different units.
        rapport_params* pouces = contenu(RAPPORT_POUCES);
        ASSERT_EQ(ouvrir(pouces, chemin("cm.rpt")), 1);
        EXPECT_DOUBLE_EQ(pouces->marge_droite, 0.5);
        for (rapport_params* x : {p, q, pouces}) rapport_params_detruire(x);
    });
    EXPECT_TRUE(r.corps_execute);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(RapportFichier, OlderVersionsHaveNoRichTextLine)
{
    qor_run r = qor_lancer({}, [] {
        /* The same lines read as each version: before 3.4 the line after the
        ** scope is the concept count, so the file has no contents left. */
        struct cas {
            // The number of a version's entry, from which version_rec_init fills the head lines.
            uint32_t liste;
            // With the Rich Text Format line, "1" is its value and "0" the concept count. Without
            // it, "0" is the count alone. If that line were taken for the Rich Text Format one, no
            // count would be left and the reading would run past the end of the file.
            const char* fin;     /* after the scope */
            int32_t rtf;
        } const cas_[] = {{21108, "1\n0\n", 1}, {21094, "1\n0\n", 1}, {21089, "0\n", 0}, {21056, "0\n", 0}};
        for (const cas& c : cas_) {
            version_rec v{};
            version_rec_init(&v, c.liste);
            std::string tete = std::string(v.acronyme) + "\n" + v.version + "\n" + v.genre + "\n" + v.compatible +
                               "\n" + v.plateforme + "\n";
            ecrire_tout(chemin("old.rpt"), tete + PARAMETRES + c.fin);
            // A new record for each version: its Rich Text Format setting starts at 0, so a 1 can
            // only have been read and cannot remain from the turn before.
            rapport_params* q = contenu();
            ASSERT_EQ(ouvrir(q, chemin("old.rpt")), 1) << v.version;
            EXPECT_EQ(q->rtf, c.rtf) << v.version;
            rapport_params_detruire(q);
        }
    });
    EXPECT_TRUE(r.corps_execute);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(RapportFichier, WhatTheMetaModelNoLongerHasIsSkipped)
{
    qor_run r = qor_lancer({}, [] {
        auto n = [](uint32_t v) { return std::to_string(v) + "\n"; };
        // What follows a descriptor's number or name: no link, two fonts, on a new page, not
        // printed. These options are the reverse of those contenu gives, so a descriptor that was
        // read can be told from one left alone.
        const std::string bloc_desc = "0\nArial,10,0\nArial,10,0\n1\n0\n";
        // Skipped entries must still be read to their last line. If the unknown concept's two
        // descriptors were not consumed, their lines would be taken for the next concept's number
        // and options, and all the rest would be out of step.
        std::string texte = entete_version() + PARAMETRES + "1\n" + "3\n" +
                            /* a concept no one knows, with a field and an attribute */
                            "999999\n1\n1\n1\n2\n4\nGone\n" + bloc_desc + "1\n" + n(A("table", "nom")->numero) +
                            bloc_desc +
                            /* the table: an attribute it no longer has, then its notice */
                            n(C("table")->numero) + "1\n0\n0\n2\n1\n999999\n" + bloc_desc + "1\n" +
                            n(A("table", "notice")->numero) + "0\nArial,10,0\nArial,10,0\n1\n0\n" +
                            /* the column: a value that does not convert */
                            n(C("colonne")->numero) + "yes\n1\n0\n0\n";
        ecrire_tout(chemin("skip.rpt"), texte);
        rapport_params* q = contenu();
        ASSERT_EQ(ouvrir(q, chemin("skip.rpt")), 1);
        const rapport_concept& t = q->concepts[0];
        EXPECT_EQ(t.options, uint32_t(RC_IMPRIME));
        // Positions count the file's concepts, the unknown one included: it takes 1, the table 2
        // and the column 3.
        EXPECT_EQ(t.position, 2u);
        // The list keeps its three descriptors: the unknown attribute adds none, and those the
        // file does not name are not removed.
        ASSERT_EQ(t.descripteurs.size(), 3u);
        EXPECT_EQ(t.descripteurs[0].attr, A("table", "notice")) << "named first by the file";
        EXPECT_EQ(t.descripteurs[0].options, uint32_t(RDESC_NOUVELLE_PAGE));
        EXPECT_EQ(t.descripteurs[1].attr, A("table", "nom")) << "the others follow in their order";
        EXPECT_EQ(t.descripteurs[1].options, uint32_t(RDESC_IMPRIME)) << "untouched";
        EXPECT_EQ(t.descripteurs[2].nom, "Price");
        // The column's lines are "yes", "1", "0", "0". The first fails to convert and counts as
        // not printed, yet the next one is still read as the new page option.
        EXPECT_EQ(q->concepts[1].options, uint32_t(RC_NOUVELLE_PAGE)) << "\"yes\" reads as false";
        EXPECT_EQ(q->concepts[1].position, 3u);
        rapport_params_detruire(q);
    });
    EXPECT_TRUE(r.corps_execute);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(RapportFichier, RefusedOrCutFiles)
{
    qor_run r = qor_lancer({}, [] {
        /* A version no list accepts, another kind, no head at all. */
        for (std::string tete : {std::string("QOR\n9.9\nR\n9.9\nWIN\n"), std::string("QOR\n3.6\nX\n3.6\nWIN\n"),
                                 std::string("QOR\n")}) {
            // The lines after the head are complete, so the refusal rests on the head alone. With
            // only "QOR", the parameter lines "1", "Title", "cr" and "cd" fall where the version,
            // kind, compatible version and platform belong.
            ecrire_tout(chemin("bad.rpt"), tete + PARAMETRES + "1\n0\n");
            rapport_params* q = contenu();
            EXPECT_EQ(ouvrir(q, chemin("bad.rpt")), 0) << tete;
            EXPECT_EQ(q->titre, "Report Parameters");
            EXPECT_EQ(q->flags, uint32_t(RAPPORT_JAMAIS_SAUVE)) << "nothing read";
            rapport_params_detruire(q);
        }
        /* Cut anywhere after the head: the file layer's read error travels out. */
        std::string entier = entete_version() + PARAMETRES + "1\n1\n" + std::to_string(C("table")->numero) +
                             "\n1\n0\n0\n1\n4\nPrice\n0\nArial,10,0\nArial,10,0\n1\n0\n";
        // Three cuts, each just before a line that is needed: after the first page number, so the
        // title is missing; after the Rich Text Format line, so the concept count is missing; and
        // before the very last line, the printed option of the only descriptor.
        for (size_t coupe : {entete_version().size() + 2, entete_version().size() + std::strlen(PARAMETRES) + 2,
                             entier.size() - 2}) {
            ecrire_tout(chemin("cut.rpt"), entier.substr(0, coupe));
            rapport_params* q = contenu();
            int32_t code = 0;
            try {
                // Declared inside the try block, so the frame is gone before the handler runs. If
                // no error is raised, `code` stays 0 and the check below fails.
                erreur_cadre cadre(ctx());
                ouvrir(q, chemin("cut.rpt"));
            } catch (const erreur_qor& e) {
                code = e.code;
            }
            EXPECT_EQ(code, ERR_FICHIER_LIRE) << coupe;
            // The record may be half filled at this point; it is still the caller's to destroy.
            rapport_params_detruire(q);
        }
        /* A scope beyond the three, a size beyond any font. */
        std::string texte = entete_version() + "1\nT\ncr\ncd\nArial,99999,0\nArial,9,0\nTimes,14,1\n0.5\n0.5\n"
                            "0.75\n0.5\n0\n1\n80\n7\n1\n0\n";
        ecrire_tout(chemin("odd.rpt"), texte);
        rapport_params* q = contenu();
        // A font found nowhere in the file, so the checks can tell a kept font from one that was
        // read.
        q->fonte_entete = police("Kept", 10);
        ASSERT_EQ(ouvrir(q, chemin("odd.rpt")), 1);
        // The scope line holds 7, which is not taken: the record stays at scope 0 and the rest of
        // the file is still read.
        EXPECT_EQ(q->portee, 0u);
        EXPECT_STREQ(q->fonte_entete.nom, "Kept") << "a font line that does not read keeps the font";
        EXPECT_EQ(q->fonte_entete.taille, 10);
        rapport_params_detruire(q);
    });
    EXPECT_TRUE(r.corps_execute);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(RapportFichier, AFailedSaveLeavesTheOldFile)
{
    qor_run r = qor_lancer({}, [] {
        // A directory of its own, so that counting its entries shows whether a temporary file was
        // left beside the definition.
        std::filesystem::create_directory("keep");
        std::string nom = chemin("keep/def.rpt");
        rapport_params* p = contenu();
        p->fichier = fic_ref_creer(ctx(), nom.c_str());
        rapport_ecrire(p);
        std::string avant = lire_tout(nom);
        // The title is written to the file, so a save that went through in spite of the failure
        // would change its text and fail the comparison with `avant`.
        p->titre = "Changed";
        p->flags = RAPPORT_MODIFIE;
        // One failure for each step of the save: opening, writing, syncing and renaming. The old
        // file must survive even a failure at the renaming, so the new text cannot be written over
        // it before then.
        for (fic_op echec : {FIC_OP_OUVRIR, FIC_OP_ECRIRE, FIC_OP_SYNC, FIC_OP_RENOMMER}) {
            // The value returned is the error given to that operation; 0 lets it go on. The lambda
            // holds `echec` by reference, so it must not stay installed beyond this turn of the
            // loop.
            fic_set_injecteur([&](fic_op op, size_t*) { return op == echec ? ENOSPC : 0; });
            int32_t code = 0;
            try {
                erreur_cadre cadre(ctx());
                rapport_ecrire(p);
            } catch (const erreur_qor& e) {
                code = e.code;
            }
            // Removed right after the attempt, whether it threw or not, since the exception is
            // caught above.
            fic_set_injecteur({});
            EXPECT_NE(code, 0) << echec;
            EXPECT_EQ(lire_tout(nom), avant) << echec;
            // The flags are cleared only by a save that succeeds, so the window can still tell
            // that changes are pending.
            EXPECT_EQ(p->flags, uint32_t(RAPPORT_MODIFIE)) << "still to be saved";
            size_t nb = 0;
            for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator("keep")) ++nb;
            EXPECT_EQ(nb, 1u) << "no temporary file remains after a failure at " << echec;
        }
        rapport_params_detruire(p);
    });
    EXPECT_TRUE(r.corps_execute);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(RapportFichier, DefaultsComeFromTheirList)
{
    qor_run r = qor_lancer({}, [] {
        rapport_params* p = rapport_params_nouveau(RAPPORT_POUCES);
        // Values unlike the defaults, set first to show that rapport_params_defaut resets a record
        // already in use and does not merely fill a new one.
        p->portee = 2;
        p->entete_affiche = "x";
        rapport_params_defaut(p);
        EXPECT_EQ(p->titre, "Report Parameters");
        EXPECT_EQ(p->nom_fichier, "Rep_par");
        EXPECT_EQ(p->entete_code, "cr");
        EXPECT_EQ(p->pied_code, "cd");
        EXPECT_DOUBLE_EQ(p->marge_gauche, 0.5);
        EXPECT_EQ(p->premiere_page, 1);
        EXPECT_EQ(p->largeur_ligne, 80);
        EXPECT_EQ(p->page_titre, 0);
        EXPECT_EQ(p->rtf, 0);
        EXPECT_EQ(p->portee, 0u);
        EXPECT_EQ(p->entete_affiche, "");
        EXPECT_EQ(p->flags, uint32_t(RAPPORT_JAMAIS_SAUVE));
        EXPECT_NE(p->impression, 0u);
        rapport_params_defaut(p);   /* again: the print set-up is replaced, not leaked */
        double d = 0;
        // Reads the same default straight from the list, converted by str_to_dreal; 0 means that
        // the value was found and converted.
        EXPECT_EQ(liste_valeur_lire(LISTE_RAPPORT_DEFAUTS, RD_MARGE_HAUT, &d, str_to_dreal), 0);
        EXPECT_DOUBLE_EQ(d, 0.5);
        rapport_params_detruire(p);
    });
    EXPECT_TRUE(r.corps_execute);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(RapportFichier, OpeningPrintsOnlyWhatTheFileNames)
{
    qor_run r = qor_lancer({}, [] {
        /* A file that names the column's name alone, printed. */
        auto n = [](uint32_t v) { return std::to_string(v) + "\n"; };
        ecrire_tout(chemin("one.rpt"), entete_version() + PARAMETRES + "1\n" + "1\n" + n(C("colonne")->numero) +
                                           "1\n0\n0\n1\n1\n" + n(A("colonne", "nom")->numero) +
                                           "0\nArial,10,0\nArial,10,0\n0\n1\n");
        rapport_params* q = contenu();
        // Both concepts are marked as printed, and contenu marks each descriptor too, so what is
        // off after the opening was turned off by the calls below.
        for (rapport_concept& c : q->concepts) c.options |= RC_IMPRIME;
        // Must come before the reading: rapport_lire leaves alone the concepts and descriptors the
        // file does not name, so without this the table would still be printed.
        rapport_imprimes_effacer(q);
        ASSERT_EQ(ouvrir(q, chemin("one.rpt")), 1);
        // Gives the index in the record's list, or -1 when the concept is not listed there, as for
        // "projet" below. Check it before using it as an index.
        int32_t t = rapport_concept_trouver(q, C("table")), c = rapport_concept_trouver(q, C("colonne"));
        ASSERT_EQ(t, 0);
        ASSERT_EQ(c, 1);
        EXPECT_EQ(rapport_concept_trouver(q, C("projet")), -1);
        EXPECT_EQ(q->concepts[size_t(t)].options & RC_IMPRIME, 0u);
        for (const rapport_descripteur& d : q->concepts[size_t(t)].descripteurs) EXPECT_EQ(d.options, 0u);
        const rapport_concept& col = q->concepts[size_t(c)];
        EXPECT_EQ(col.options & RC_IMPRIME, uint32_t(RC_IMPRIME));
        EXPECT_EQ(col.descripteurs[0].options, uint32_t(RDESC_IMPRIME));
        // The column is in the file, but its table's name is not, so that descriptor stays
        // unprinted.
        EXPECT_EQ(col.descripteurs[1].options, 0u);

        fonte f = police("Verdana", 9, FONTE_ITALIQUE);
        // Gives one font to the whole report. The header, the footer and the labels get bold added
        // to its style; the title and the values take it as it is. Descriptors that are not
        // printed change too, as the second one of the column shows.
        rapport_fonte_appliquer(q, &f);
        EXPECT_EQ(q->fonte_entete.style, uint32_t(FONTE_ITALIQUE | FONTE_GRAS));
        EXPECT_EQ(q->fonte_pied.style, uint32_t(FONTE_ITALIQUE | FONTE_GRAS));
        EXPECT_EQ(q->fonte_titre.style, uint32_t(FONTE_ITALIQUE));
        EXPECT_STREQ(col.descripteurs[1].fonte_libelle.nom, "Verdana");
        EXPECT_EQ(col.descripteurs[1].fonte_libelle.style, uint32_t(FONTE_ITALIQUE | FONTE_GRAS));
        EXPECT_EQ(col.descripteurs[1].fonte_valeur.style, uint32_t(FONTE_ITALIQUE));
        rapport_params_detruire(q);
    });
    EXPECT_TRUE(r.corps_execute);
    EXPECT_EQ(r.blocs_restants, 0u);
}

}  // namespace
