/*
** The transfer parameters: special-character texts expanded to bytes and
** kept in their coded form, the defaults built from the meta-model, and the
** parameters file: a saved record reads back the same, a file that names
** what the meta-model no longer has is refused outside an upgrade and
** reported during one.
*/
#include "transfert_test.h"

#include "modeller/modelfile/fichier_modele.h"

#include <algorithm>

using namespace essai;

namespace {

// Writes p to a file and returns the file's bytes, read back only after the close. Writing also
// changes p itself: its modified flag drops to 0 and a_fichier becomes 1, which the round-trip
// test checks on the caller's own record.
std::string ecrire_params(transfert_params& p, const char* nom)
{
    fichier* f = fic_ouvrir_nom(qor_ctx(), nom, FIC_ECRIRE);
    transfert_params_ecrire(f, &p);
    fic_fermer(qor_ctx(), f);
    return lire_fichier(nom);
}

/* Reads a parameters file as Open Parameters does; the version's index in the accepted list. */
int lire_params(const char* nom, transfert_params* q, es_flux* rapport = nullptr)
{
    fichier* f = fic_ouvrir_nom(qor_ctx(), nom, FIC_LIRE);
    version_rec fic{};
    int index = -1;
    // The VERSION section stands ahead of the parameters and must be consumed first, since
    // transfert_params_lire goes on from where this read stops.
    EXPECT_TRUE(section_lire(f, "VERSION", &version_rec_lire, &fic));
    EXPECT_TRUE(version_verifier(&fic, versions_transfert, 0, &index, nullptr, 0));
    // Index 0 is the current version; a higher one is an older version still accepted, so the
    // record counts as modified from the start. A 3.6 file gives 0 here and a 3.5 file gives 1.
    q->modifie = index > 0 ? 1 : 0;
    try {
        erreur_cadre cadre(qor_ctx());
        transfert_params_lire(f, q, rapport);
    } catch (const erreur_qor&) {
        // A refused file is abandoned rather than closed, so no handle stays open, and the error
        // is thrown again for the caller to read its code.
        fic_abandonner(qor_ctx(), f);
        throw;
    }
    fic_fermer(qor_ctx(), f);
    return index;
}

}  // namespace

TEST(TransfertTextes, TokensExpandToTheirBytesAndFunctionsOnlyWithACount)
{
    qor_run run = lancer([] {
        struct cas {
            std::string texte;
            int64_t compte;
            std::string octets;
            bool dynamique;
        };
        // A count of -1 turns the functions off: "<Date>" then stays as plain text, while
        // "<Escape>" before it still becomes its byte. Counts are padded on the right to six
        // characters: 12 takes four blanks, 42 takes four plus the blank already in the text, and
        // the seven digits of 1234567 are kept whole. Unknown names and a lone "<" pass through
        // unchanged.
        const cas cas_[] = {
            {"<Tab>x<Carriage Return><LF>", -1, "\tx\r\n", false},
            {"<Carriage Return><LF><Number of Occurrences>", 12, "\r\n12    ", true},
            {"<Number of Occurrences> rows", 42, "42     rows", true},
            {"<Number of Occurrences>", 1234567, "1234567", true},
            {"<US>", -1, "\x1f", false},
            {"<RS><FS>", -1, "\x1e\x1c", false},
            {"<Tabs> and <", -1, "<Tabs> and <", false},
            {"<Escape><Date>", -1, "\x1b<Date>", false},
        };
        for (const cas& c : cas_) {
            // Starts as the opposite of the expected answer, so a call that left the flag unset
            // would fail the check.
            bool dynamique = !c.dynamique;
            EXPECT_EQ(transfert_texte_developper(c.texte, c.compte, &dynamique), c.octets) << c.texte;
            EXPECT_EQ(dynamique, c.dynamique) << c.texte;
        }
        /* The date is today's, as the base library writes it. */
        bool dynamique = false;
        // A count of 0 is enough to turn the functions on; only the length is checked, because the
        // date changes from day to day.
        EXPECT_EQ(transfert_texte_developper("<Date>", 0, &dynamique).size(), 10u);
        EXPECT_TRUE(dynamique);
        EXPECT_EQ(transfert_nombre_formater(7), "7     ");
        // Expansion stops at the maximum length: 300 letters come back cut to it, without an
        // error.
        EXPECT_EQ(transfert_texte_developper(std::string(300, 'a'), -1).size(), TRANSFERT_TEXTE_MAX);
    });
    EXPECT_TRUE(run.corps_execute);
}

TEST(TransfertTextes, ACodedTextIsALengthByteAndOneByteAToken)
{
    qor_run run = lancer([] {
        fichier* f = fic_ouvrir_nom(qor_ctx(), "code.bin", FIC_ECRIRE);
        transfert_texte_ecrire(f, "<Tab>x<Carriage Return><LF>", LISTE_JETONS_SEPARATEURS);
        transfert_texte_ecrire(f, "", LISTE_JETONS_FONCTIONS);
        transfert_texte_ecrire(f, "<Number of Occurrences><nope>", LISTE_JETONS_FONCTIONS);
        fic_fermer(qor_ctx(), f);
        // The length counts coded bytes, not the characters of the text: the first text is 4 (tab,
        // x, CR, LF), the empty one is a lone 0, and the last is 7, one byte for the function and
        // six for "<nope>", which is no token and is kept letter by letter. The explicit 14 is
        // needed because the zero byte would otherwise end the string early.
        EXPECT_EQ(lire_fichier("code.bin"), std::string("\x04\tx\r\n\x00\x07\x1e<nope>", 14));
        f = fic_ouvrir_nom(qor_ctx(), "code.bin", FIC_LIRE);
        // Each text is read with the list it was written with. The byte 0x1e stands for the number
        // of occurrences in the functions list, yet "<RS>" also expands to 0x1e, so a byte has no
        // meaning without its list.
        EXPECT_EQ(transfert_texte_lire(f, LISTE_JETONS_SEPARATEURS), "<Tab>x<Carriage Return><LF>");
        EXPECT_EQ(transfert_texte_lire(f, LISTE_JETONS_FONCTIONS), "");
        EXPECT_EQ(transfert_texte_lire(f, LISTE_JETONS_FONCTIONS), "<Number of Occurrences><nope>");
        fic_fermer(qor_ctx(), f);
    });
    EXPECT_TRUE(run.corps_execute);
}

TEST(TransfertParametres, TheDefaultsListTransferableConceptsByNameWithKeysFirst)
{
    qor_run run = lancer([] {
        transfert_params p;
        transfert_params_defauts(&p);
        transfert_concepts_defauts(&p);
        EXPECT_EQ(p.nom_fichier, "Transfer Parameters");
        EXPECT_EQ(p.longueur_fixe, 0);
        EXPECT_EQ(p.fichier_unique, 1);
        EXPECT_EQ(p.unites, uint32_t(UNITE_PIXEL));
        EXPECT_EQ(p.ratio_h, 30.0);
        EXPECT_EQ(p.textes[TT_SEP_CONCEPT], "<FS>");
        EXPECT_EQ(p.textes[TT_SEP_ENREG], "<Carriage Return><LF>");
        EXPECT_EQ(p.textes[TT_SEP_CHAMP], "<Tab>");
        EXPECT_TRUE(p.textes[TT_ENTETE_FICHIER].empty());
        ASSERT_GT(p.concepts.size(), 10u);
        // Each name is compared with the one before it; equal neighbours are allowed, only a step
        // backwards fails.
        for (size_t i = 1; i < p.concepts.size(); ++i)
            EXPECT_LE(str_compare(qor_ctx(), p.concepts[i - 1].nom, p.concepts[i].nom, 0, 0), 0);
        transfert_concept* colonne = entree(p, "colonne");
        ASSERT_NE(colonne, nullptr);
        EXPECT_EQ(colonne->extension, "COL");
        EXPECT_EQ(colonne->transfere, 1);
        /* The key index's owner link, then the key, then the semantic key's members. */
        ASSERT_GE(colonne->descripteurs.size(), 3u);
        EXPECT_EQ(colonne->descripteurs[0].attr, attr("colonne", "cle_repres_velq"));
        EXPECT_EQ(colonne->descripteurs[1].attr, attr("colonne", "cle"));
        EXPECT_EQ(colonne->descripteurs[2].attr, attr("colonne", "cle_table"));
        EXPECT_EQ(std::string(colonne->nom), "column");
        for (const transfert_descripteur& d : colonne->descripteurs) EXPECT_EQ(d.longueur, 30);
        transfert_concept* correspondance = entree(p, "correspond");
        // The concept may be absent from the defaults; when it is listed, it must be there with
        // its transfer turned off.
        if (correspondance) EXPECT_EQ(correspondance->transfere, 0);
    });
    EXPECT_TRUE(run.corps_execute);
}

TEST(TransfertParametres, ASavedRecordReadsBackTheSame)
{
    qor_run run = lancer([] {
        transfert_params p;
        transfert_params_defauts(&p);
        transfert_concepts_defauts(&p);
        p.textes[TT_ENTETE_FICHIER] = "<Number of Occurrences> rows<Carriage Return><LF>";
        p.longueur_fixe = 1;
        p.unites = UNITE_POUCE;
        p.ratio_v = 12.5;
        // Reversed so that the saved order differs from the defaults' order by name: a reader that
        // sorted again, or rebuilt the defaults, would fail the comparison below.
        std::reverse(p.concepts.begin(), p.concepts.end());
        p.concepts[0].transfere = 0;
        p.concepts[0].extension = "ZZZ";
        p.concepts[1].entete = "<Date>";
        transfert_descripteur& d = p.concepts[1].descripteurs.back();
        d.prefixe = "[";
        d.suffixe = "]<Tab>";
        d.longueur = 7;
        d.transfere = 0;
        /* A descriptor with a null entry among its values. */
        transfert_valeur* nulle = nullptr;
        // The loops run to the end, but the test on nulle keeps the first match. The pointer goes
        // into the vectors of p, so nothing may be added to or removed from them before its last
        // use.
        for (transfert_concept& c : p.concepts)
            for (transfert_descripteur& x : c.descripteurs)
                for (transfert_valeur& v : x.valeurs)
                    if (!v.valeur_possible && !nulle) nulle = &v;
        if (nulle) {
            nulle->texte = "NIL";
            nulle->transfere = 0;
        }
        // Set just before saving, so that the 0 checked afterwards can only come from the write.
        p.modifie = 1;
        const std::string octets = ecrire_params(p, "p.rtp");
        EXPECT_EQ(p.modifie, 0u);
        EXPECT_EQ(p.a_fichier, 1u);
        if (nulle) EXPECT_NE(octets.find("XNIL\n0\n"), std::string::npos);

        transfert_params q;
        q.nom_fichier = "p.rtp";
        EXPECT_EQ(lire_params("p.rtp", &q), 0);
        EXPECT_EQ(q.modifie, 0u);
        EXPECT_EQ(q.longueur_fixe, 1);
        EXPECT_EQ(q.unites, uint32_t(UNITE_POUCE));
        EXPECT_EQ(q.ratio_v, 12.5);
        for (uint32_t i = 0; i < TT_NB; ++i) EXPECT_EQ(q.textes[i], p.textes[i]);
        // The sizes must agree before the loop indexes both lists by the same position; a mismatch
        // leaves the body here instead of reading past the end of q.
        ASSERT_EQ(q.concepts.size(), p.concepts.size());
        for (size_t i = 0; i < p.concepts.size(); ++i) {
            const transfert_concept &a = p.concepts[i], &b = q.concepts[i];
            // Pointers are compared, not contents: the reader must lead back to the very same
            // meta-model entry.
            EXPECT_EQ(a.comp, b.comp);
            EXPECT_EQ(a.transfere, b.transfere);
            EXPECT_EQ(a.extension, b.extension);
            EXPECT_EQ(a.entete, b.entete);
            ASSERT_EQ(a.descripteurs.size(), b.descripteurs.size());
            for (size_t k = 0; k < a.descripteurs.size(); ++k) {
                const transfert_descripteur &x = a.descripteurs[k], &y = b.descripteurs[k];
                EXPECT_EQ(x.attr, y.attr);
                EXPECT_EQ(x.prefixe, y.prefixe);
                EXPECT_EQ(x.suffixe, y.suffixe);
                EXPECT_EQ(x.longueur, y.longueur);
                EXPECT_EQ(x.transfere, y.transfere);
                ASSERT_EQ(x.valeurs.size(), y.valeurs.size());
                for (size_t v = 0; v < x.valeurs.size(); ++v) {
                    EXPECT_EQ(x.valeurs[v].valeur_possible, y.valeurs[v].valeur_possible);
                    EXPECT_EQ(x.valeurs[v].texte, y.valeurs[v].texte);
                    EXPECT_EQ(x.valeurs[v].transfere, y.valeurs[v].transfere);
                }
            }
        }
        /* Written again, the same bytes. */
        EXPECT_EQ(ecrire_params(q, "q.rtp"), octets);
    });
    EXPECT_TRUE(run.corps_execute);
}

TEST(TransfertParametres, WhatTheMetaModelNoLongerHasIsRefusedOrReportedByAnUpgrade)
{
    qor_run run = lancer([] {
        transfert_params p;
        transfert_params_defauts(&p);
        transfert_concepts_defauts(&p);
        /* A concept number the meta-model does not have, and one concept missing. */
        transfert_concept disparu = p.concepts.front();
        // A local copy, so the real meta-model keeps its number. The record points to this copy,
        // which therefore has to live until ecrire_params has run.
        meta_comp faux = *disparu.comp;
        faux.numero = 99999;
        disparu.comp = &faux;
        // Marked as transferred so that the upgrade's report adds its warning about a concept that
        // was in use.
        disparu.transfere = 1;
        // Noted before the pop that takes it out of the list. One concept leaves and a false one
        // enters, so the file holds as many as before; the upgrade then drops the false one and
        // adds this one, which gives the same size again.
        const meta_comp* absent = p.concepts.back().comp;
        p.concepts.pop_back();
        p.concepts.push_back(disparu);
        ecrire_params(p, "vieux.rtp");

        transfert_params q;
        EXPECT_EQ(code_leve([&] { lire_params("vieux.rtp", &q); }), TRANSFERT_ERR_DISPARU);

        /* Written by 3.5: an upgrade reports both and keeps the rest. */
        std::string octets = lire_fichier("vieux.rtp");
        // The version number stands twice in the file and both places are changed. The replacement
        // is as long as the original, so the second search can start at v + 3.
        const size_t v = octets.find("3.6");
        ASSERT_NE(v, std::string::npos);
        octets.replace(v, 3, "3.5");
        const size_t c = octets.find("3.6", v + 3);
        ASSERT_NE(c, std::string::npos);
        octets.replace(c, 3, "3.5");
        ecrire_fichier("vieux.rtp", octets);
        transfert_params r;
        r.nom_fichier = "vieux.rtp";
        es_flux rapport{};
        es_ouvrir2(qor_ctx(), nullptr, &rapport, ES_MEMOIRE, 0, nullptr, nullptr);
        EXPECT_EQ(lire_params("vieux.rtp", &r, &rapport), 1);
        // The report lives in a memory stream, so its text is copied out before the stream is
        // abandoned.
        const std::string texte = es_get_texte(&rapport);
        es_abandonner(qor_ctx(), &rapport);
        EXPECT_EQ(r.modifie, 1u);
        EXPECT_NE(texte.find("Upgrading \"vieux.rtp\""), std::string::npos);
        EXPECT_NE(texte.find("Concept: \"99999\"  --> no longer exists  (and was previously transferred. Please call"),
                  std::string::npos) << texte;
        EXPECT_NE(texte.find("  --> is new"), std::string::npos);
        EXPECT_NE(texte.find("not transferred"), std::string::npos);
        ASSERT_EQ(r.concepts.size(), p.concepts.size());
        // A concept the file did not know is added after those it lists, and is not transferred
        // until the user asks for it.
        EXPECT_EQ(r.concepts.back().comp, absent);
        EXPECT_EQ(r.concepts.back().transfere, 0);
    });
    EXPECT_TRUE(run.corps_execute);
}

TEST(TransfertChamps, FieldsArePrefixedCutAndPaddedAsTheParametersSay)
{
    qor_run run = lancer([] {
        transfert_params p;
        transfert_descripteur d;
        d.attr = attr("colonne", "nom");
        d.prefixe = "[";
        d.suffixe = "]";
        struct cas {
            int32_t fixe, longueur;
            const char* valeur;
            std::string octets;
        };
        // With fixed widths the length covers prefix, value and suffix together: at 5, "[ABCDEFG]"
        // is cut to "[ABCD", losing its suffix, and "[AB]" gets one blank. A length of 0 writes
        // nothing and -1 leaves the prefix alone. Without fixed widths the length is ignored, and
        // an empty value still gets its prefix and suffix.
        const cas cas_[] = {
            {1, 5, "ABCDEFG", "[ABCD"}, {1, 5, "AB", "[AB] "}, {1, 0, "AB", ""}, {1, -1, "AB", "["},
            {0, 5, "", "[]"},           {0, 5, "ABCDEFG", "[ABCDEFG]"},
        };
        for (const cas& c : cas_) {
            p.longueur_fixe = c.fixe;
            d.longueur = c.longueur;
            fichier* f = fic_ouvrir_nom(qor_ctx(), "champ.txt", FIC_ECRIRE);
            EXPECT_EQ(transfert_champ_ecrire(f, &p, &d, c.valeur, std::strlen(c.valeur)), 1);
            fic_fermer(qor_ctx(), f);
            EXPECT_EQ(lire_fichier("champ.txt"), c.octets) << c.valeur << " " << c.longueur;
        }
        double ratio = 30;
        // Positions are in thousandths of a centimetre: 1000 gives 1.0. In pixels the result is
        // multiplied by the ratio and a half is added: 1 x 30 + 0.5 = 30.5.
        EXPECT_DOUBLE_EQ(position_convertir(1000, UNITE_CM, &ratio), 1.0);
        EXPECT_DOUBLE_EQ(position_convertir(1000, UNITE_PIXEL, &ratio), 30.5);
        ratio = 0;
        // A ratio of 0 is replaced by 1, in the caller's variable too, hence 1 x 1 + 0.5 = 1.5.
        EXPECT_DOUBLE_EQ(position_convertir(1000, UNITE_PIXEL, &ratio), 1.5);
        EXPECT_EQ(ratio, 1.0);
    });
    EXPECT_TRUE(run.corps_execute);
}
