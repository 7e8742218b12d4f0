/*
** Fonts, colours and the GUI properties of windows and fields, and the
** literals of default values: the metrics a font name and size give, the
** colour a text names, the search order of the property look-ups, and the
** value a column specification becomes in generated code.
*/
#include "tests/addins/pbuilder/c_essai.h"

namespace {

using namespace c_essai;

// Checks the width and height found for a face and a size. The look-up returns 1 even for an
// unknown face, which falls back to SYSTEM. A size between two rows takes the lower one: System at
// 20 uses the 17-point row, 76.0 by 129.
void metriques()
{
    struct cas {
        const char* nom;
        int32_t taille;
        float largeur;
        int32_t hauteur;
    } cas_[] = {
        {"Times New Roman", 13, 48.23f, 81},    /* family by prefix, the largest size not above */
        {"Arial", 6, 153.76f, 240},             /* clamped to 8, whose row is its own */
        {"Arial", 9, 34.0f, 61},
        {"MS Sans Serif", 8, 36.0f, 65},        /* anything else is SYSTEM */
        {"System", 12, 36.0f, 65},              /* 10-point row */
        {"system", 20, 76.0f, 129},             /* 17-point row */
        {"Courier New", 40, 100.7f, 157},       /* clamped to 28 */
        {"\x82\x6C\x82\x72", 10, 36.8f, 65},     /* a double-byte face: COURIER's rows */
    };
    for (const cas& c : cas_) {
        // Reset for each case, so values left by the previous one cannot satisfy the comparison.
        float l = 0;
        int32_t h = 0;
        EXPECT_EQ(PB(fonte_metrique_lire)(c.nom, c.taille, &l, &h), 1) << c.nom;
        EXPECT_FLOAT_EQ(l, c.largeur) << c.nom << " " << c.taille;
        EXPECT_EQ(h, c.hauteur) << c.nom << " " << c.taille;
    }
}

// Digits are taken as a number, other text as a colour name. A full name wins over a partial one:
// Gray gives 12632256, while gr and grayish both give 65280. An unknown name gives -1 whatever the
// default passed, as the two pink cases show.
void couleurs()
{
    struct cas {
        const char* texte;
        int32_t defaut;
        int32_t valeur;
    } cas_[] = {
        {"12632256", 2, 12632256}, {"-1", 2, 16777215},  /* the sign is no digit */
        {"Gray", 0, 12632256},     {"dark", 0, 128},      {"gr", 0, 65280},
        {"grayish", 5, 65280},     {"", 1, 0},            {"pink", 0, -1},
        {"pink", 17, -1},          {"DARK GREEN", 0, 32768},
    };
    for (const cas& c : cas_) EXPECT_EQ(PB(couleur_valeur)(c.texte, c.defaut), c.valeur) << c.texte;
}

TEST(CGui, FontsAndColoursComeFromTheirTables)
{
    qor_run r = qor_lancer({}, [] {
        pb_essai::modele m = pb_essai::modele_creer();
        tables t(m.b);
        metriques();
        couleurs();
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(CGui, PropertiesAreSoughtFieldColumnThenDomainAndWindowThenTable)
{
    qor_run r = qor_lancer({}, [] {
        pb_essai::modele m = pb_essai::modele_creer();
        {
            tables t(m.b);
            int32_t orders = t.table("orders"), customer = t.table("customer");
            int32_t id = t.colonne(orders, "id", "INTEGER", 4, 1, true);
            int32_t total = t.colonne(orders, "total", "DECIMAL", 10, 1);
            t.colonne(customer, "id", "INTEGER", 4, 1, true);
            int32_t mod = t.module("ord", m.schema);
            int32_t w = t.fenetre(mod, -1, orders, 1, "orders");
            int32_t w2 = t.fenetre(mod, -1, customer, 1, "customer");
            int32_t f_id = t.champ(w, id, "Id", 4, 1);
            // This field and the free one below carry the same domain; they differ in that this
            // one has a column, whose own domain is empty.
            int32_t f_total = t.champ(w, total, "Total", 10, 1, [](gen_champ_ligne& c) { std::strcpy(c.domaine, "money"); });
            int32_t f_libre = t.champ(w, -1, "Free", 10, 1, [](gen_champ_ligne& c) { std::strcpy(c.domaine, "money"); });
            /* Display format: the field's own, else its column's, else its domain's. */
            t.propriete(PB(gen_propriete_colonne), 4, f_id, 3, "#0");
            // The first number is the level the property hangs on: 1 table, 2 window, 3 column, 4
            // field, 5 domain. The number after the owner is the property: 3 display format, 4
            // edit style, 12 font, 13 font size, 14 colour.
            t.propriete(PB(gen_propriete), 3, id, 3, "column");
            // A domain is found by name, not by number, hence the -1. The trailing blank is
            // deliberate test data: it must still match the fields' money.
            t.propriete(PB(gen_propriete), 5, -1, 3, "#,##0.00", "money ");
            char texte[82];
            EXPECT_EQ(PB(champ_format_affichage)(f_id, texte), 1);
            EXPECT_STREQ(texte, "#0");
            EXPECT_EQ(PB(champ_format_affichage)(f_total, texte), 0) << "its column's domain is empty, not money";
            EXPECT_EQ(PB(champ_format_affichage)(f_libre, texte), 1) << "without a column the field's own domain counts";
            EXPECT_STREQ(texte, "#,##0.00");
            /* Edit style: at most 10 characters, emptied when none. */
            t.propriete(PB(gen_propriete), 3, id, 4, "RB and more text");
            // The field has no style of its own, so its column's is used and cut: RB and mor is
            // exactly 10 characters.
            EXPECT_EQ(PB(champ_style_edition)(f_id, texte), 1);
            EXPECT_STREQ(texte, "RB and mor");
            EXPECT_EQ(PB(champ_style_edition)(f_total, texte), 0);
            EXPECT_STREQ(texte, "");
            /* Window position: every record read, later ones win, zeros keep the preset. */
            t.propriete(PB(gen_propriete), 2, w, 15, "100");
            t.propriete(PB(gen_propriete), 2, w, 15, "120");
            t.propriete(PB(gen_propriete), 2, w, 16, "0");
            t.propriete(PB(gen_propriete), 2, w, 18, "x");
            // The preset of -5 shows which values were replaced. Property 15 is read twice and
            // ends at 120; 16 holds 0, 18 holds no number and 17 has no record, so the other three
            // stay.
            int32_t x = -5, y = -5, l = -5, h = -5;
            PB(fenetre_dw_position)(w, &x, &y, &l, &h);
            EXPECT_EQ(x, 120);
            EXPECT_EQ(y, -5);
            EXPECT_EQ(l, -5);
            EXPECT_EQ(h, -5);
            /* Colour: the window's, else its table's, else line 793. */
            t.propriete(PB(gen_propriete), 1, customer, 14, "red");
            // Neither the window nor the orders table has a colour yet, so the fallback is
            // returned.
            EXPECT_EQ(PB(fenetre_dw_couleur)(w), 12632256);
            // The low byte of a colour is red, so red is 255; blue, expected further down, is 255
            // x 65536 = 16711680.
            EXPECT_EQ(PB(fenetre_dw_couleur)(w2), 255);
            t.propriete(PB(gen_propriete), 2, w, 14, "nothing");
            EXPECT_EQ(PB(fenetre_dw_couleur)(w), 16777215) << "a text that is no colour gives WHITE";
            /* Font: a name found for the window ends the search without a size. */
            t.propriete(PB(gen_propriete), 2, w2, 13, "12");
            t.propriete(PB(gen_propriete), 1, customer, 12, "Times");
            t.propriete(PB(gen_propriete), 1, customer, 13, "9");
            t.propriete(PB(gen_propriete), 2, w, 12, "Courier");
            t.propriete(PB(gen_propriete), 1, orders, 13, "14");
            char nom[82];
            // Starts at -1 so that the 0 expected below must have been written by the call. The 14
            // set on the orders table is not used, because the window already supplied a name.
            int32_t taille = -1;
            PB(fenetre_dw_fonte)(w, nom, &taille);
            EXPECT_STREQ(nom, "Courier");
            EXPECT_EQ(taille, 0);
            PB(fenetre_dw_fonte)(w2, nom, &taille);
            EXPECT_STREQ(nom, "Times");
            // This window has a size but no name, so the search goes on to its table and takes
            // Times there, leaving the table's 9 aside.
            EXPECT_EQ(taille, 12) << "the window's size stays: the table's scan stops once both are set";
            /* Field colours and positions, column or header. */
            t.propriete(PB(gen_propriete_colonne), 4, f_total, 19, "blue");
            t.propriete(PB(gen_propriete_colonne), 4, f_total, 25, "255");
            t.propriete(PB(gen_propriete_colonne), 4, f_total, 26, "black");
            t.propriete(PB(gen_propriete_colonne), 4, f_total, 20, "yellowish");
            t.propriete(PB(gen_propriete_colonne), 4, f_total, 23, "900");
            t.propriete(PB(gen_propriete_colonne), 4, f_total, 27, "40");
            int32_t ct = 0, cf = 0;
            // The last argument selects the part: 0 reads the column's properties 19 and 20, 1 the
            // header's 25 and 26. A colour may be a name or a number, so 255 is taken as it
            // stands, and yellowish gives -1.
            PB(champ_dw_couleurs)(f_total, &ct, &cf, 0);
            EXPECT_EQ(ct, 16711680);
            EXPECT_EQ(cf, -1);
            PB(champ_dw_couleurs)(f_total, &ct, &cf, 1);
            EXPECT_EQ(ct, 255);
            EXPECT_EQ(cf, 0);
            x = y = l = h = 7;
            // Positions use the same switch: width 900 comes from property 23 for the column, x 40
            // from property 27 for the header. Values without a record keep the 7 set before.
            PB(champ_dw_position)(f_total, &x, &y, &l, &h, 0);
            EXPECT_EQ(l, 900);
            EXPECT_EQ(x, 7);
            PB(champ_dw_position)(f_total, &x, &y, &l, &h, 1);
            EXPECT_EQ(x, 40);
        }
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(CGui, DefaultValuesBecomeLiterals)
{
    qor_run r = qor_lancer({}, [] {
        pb_essai::modele m = pb_essai::modele_creer();
        {
            tables t(m.b);
            // What counts is the text after the first quote, up to the next quote of either kind
            // or the end: 'a"b' gives 'a', and a missing closing quote does no harm. Unquoted abc
            // therefore counts as empty: '' for class 2, but a result of 0 for class 1, which
            // needs a number. The words date, time and datetime become Now(), quoted for class 2.
            struct cas {
                const char* valeur;
                int32_t classe;
                const char* resultat;
                int rendu;
            } cas_[] = {
                {"'abc'", 2, "'abc'", 1},   {"\"Date\"", 5, "Now()", 1}, {"'time'", 2, "'Now()'", 1},
                {"abc", 1, "", 0},          {"abc", 2, "''", 1},         {"'a\"b'", 2, "'a'", 1},
                {"= \"datetime", 3, "Now()", 1}, {"'12'", 1, "12", 1},   {"\"x'", 4, "'x'", 1},
                {"", 4, "''", 1},
            };
            for (const cas& c : cas_) {
                // The value is rewritten in place and may grow: an empty one becomes two quotes.
                // The buffer therefore has to be writable and larger than the input.
                char tampon[100];
                std::strcpy(tampon, c.valeur);
                EXPECT_EQ(PB(valeur_defaut_normaliser)(tampon, c.classe), c.rendu) << c.valeur;
                EXPECT_STREQ(tampon, c.resultat) << c.valeur;
            }
        }
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

}  // namespace
