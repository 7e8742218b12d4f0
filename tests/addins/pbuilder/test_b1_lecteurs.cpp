/*
** The model readers of the Prototype Builder, called in the add-in the
** program loaded: type names and classes, property codes and their owners,
** domains with their values, ranges and bindings, window fields with their
** hidden keys, window actions and their texts, the specification keywords,
** and the name checks, keyword tables and application settings.
*/
#include "tests/addins/pbuilder/pb_modele.h"

#include <cstring>
#include <string>
#include <tuple>
#include <vector>

using pb_essai::ajouter;
using pb_essai::lignes;

namespace {

// Runs one test body inside the program, then checks that it ended with status 0 and left no block
// allocated. An ASSERT failing in the body leaves just that body, so these two checks still run,
// and a body cut short may then report blocks it had no time to free.
template <class F>
void dans_qor(F corps)
{
    qor_run r = qor_lancer({}, [&] { corps(); });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

/* A root table with its columns in the generation tables: {coded name, class, length, primary key}. */
struct col {
    const char* nom_code;
    int32_t classe, longueur, cle;
};
// Appends the table, then its columns, and returns the table's number. Column numbers run on from
// one call to the next: with clients {id, nom} posed first, a following commandes {nom} has its
// column at 2. The tests' expected `colonne` and `proprietaire` values rely on that order.
int32_t table_poser(const char* nom_code, const std::vector<col>& colonnes)
{
    gen_table_ligne t{};
    std::strcpy(t.nom_code, nom_code);
    const int32_t no = ajouter(PB(gen_table), t);
    for (const col& c : colonnes) {
        gen_colonne_ligne l{};
        l.table = no;
        std::strcpy(l.nom_code, c.nom_code);
        l.classe_type = c.classe;
        l.longueur = c.longueur;
        l.est_cle_primaire = c.cle;
        ajouter(PB(gen_colonne), l);
    }
    return no;
}

/* A window of table `table` made current; `action` -1 for a table window. */
int32_t fenetre_poser(int32_t table, int32_t action, int32_t genre)
{
    gen_fenetre_ligne f{};
    f.module = 0;
    f.action = action;
    f.table = table;
    f.genre = genre;
    // Appending is not enough: the readers take no window argument and work on the current window
    // and table, so both are set along with the row. Fields added afterwards belong to this window
    // until the next call.
    const int32_t no = ajouter(PB(gen_fenetre), f);
    *PB(gen_fenetre_courante) = no;
    *PB(gen_table_courante) = table;
    return no;
}

// Shortens the field call to what the tests vary; the name also serves as the label, and the
// domain is a fixed "Dom". The type is passed in a local copy, not as the literal, and must fit in
// 64 characters. The result is 1 when a field was added and 0 when the column was turned down.
int champ(const char* nom, const char* racine, const char* type, int32_t longueur, int32_t copie = 0,
          const char* table = "")
{
    char t[64];
    std::strcpy(t, type);
    return PB(champ_ajouter)(nom, racine, nom, longueur, 0, "Dom", t, 0, copie, 0, 0, table);
}

}  // namespace

// Each case gives a name, its value class and the text left in the buffer, since the call rewrites
// the name in place. Text and binary types fall in class 1, numbers in 2, dates and times in 3; an
// empty or unknown name such as Number2 also gets 2.
TEST(PbTypes, NamesTranslatedAndSortedIntoValueClasses)
{
    dans_qor([] {
        pb_essai::modele m = pb_essai::modele_creer();
        pb_essai::session s(m.b);
        const std::vector<std::tuple<const char*, int, const char*>> cas = {
            {"number", 2, "DECIMAL"},   {"text", 1, "CHAR"},       {"datetime", 3, "TIMESTAMP"},
            {"long", 2, "INTEGER"},     {"CURRENCY", 2, "CURRENCY"}, {"", 2, ""},
            {"memo", 1, "MEMO"},        {"Long Binary", 1, "LONG BINARY"}, {"time", 3, "TIME"},
            {"Number2", 2, "NUMBER2"},
        };
        for (auto [nom, classe, apres] : cas) {
            // A fresh writable copy per case: the name is translated where it stands, as "number"
            // turning into "DECIMAL" shows.
            char t[32];
            std::strcpy(t, nom);
            EXPECT_EQ(PB(type_classe_valeur)(t), classe) << nom;
            EXPECT_STREQ(t, apres) << nom;
        }
        // Here the translation is called directly. It leaves lower-case "number" as it is, yet
        // type_classe_valeur turned the same word into DECIMAL, so the upper-casing is done by the
        // classifier and not by the translation.
        char t[32] = "number";
        EXPECT_EQ(PB(type_nom_traduire)(t), 1);
        EXPECT_STREQ(t, "number") << "the translation compares letter case";
    });
}

// Stores properties of several kinds and reads the rows back. The positions used below depend on
// how many rows were accepted before, so a case inserted in the middle shifts the later indexes.
TEST(PbProprietes, CodesByPrefixOwnersAndInitialValues)
{
    dans_qor([] {
        pb_essai::modele m = pb_essai::modele_creer();
        pb_essai::session s(m.b);
        const int32_t clients = table_poser("clients", {{"id", 1, 4, 1}, {"nom", 2, 30, 0}});
        const int32_t commandes = table_poser("commandes", {{"nom", 2, 10, 0}});
        // Passes -1 as owner, which leaves the call to find the owner from the name and the
        // current table or window. The owner's name goes in as a writable copy.
        auto enregistrer = [](int32_t genre, const char* proprio, const char* nom, const char* valeur) {
            char p[64];
            std::strcpy(p, proprio);
            PB(propriete_enregistrer)(genre, -1, p, nom, valeur);
        };
        // A 0 marks a name that must not be stored. Names are matched by their beginning, so "PB
        // DW FONTNAME" gets 12 like "PB DW FONT", while "PB DW FONT SIZE" must get its own 13
        // although it begins the same way. The prefix and letter case count: "DW FONT" and "pb dw
        // font" are refused.
        const std::vector<std::pair<const char*, int32_t>> codes = {
            {"PB DW FONT SIZE", 13}, {"PB DW FONT", 12},     {"PB DW FONTNAME", 12}, {"PB VERSION", 35},
            {"PB ACTION MODE", 34},  {"PB APPL NAME", 32},   {"PB VALIDATION RULE", 1}, {"PB DW HDR POS H", 30},
            {"PB DB NAME", 0},       {"PB WINDOW DESC", 0},  {"DW FONT", 0},         {"pb dw font", 0},
        };
        for (auto [nom, code] : codes) enregistrer(5, "Dom", nom, "x");
        std::vector<gen_propriete_ligne> v = lignes<gen_propriete_ligne>(PB(gen_propriete));
        std::vector<int32_t> vus;
        for (const auto& p : v) vus.push_back(p.code);
        EXPECT_EQ(vus, (std::vector<int32_t>{13, 12, 12, 35, 34, 32, 1, 30})) << "the others are not stored";
        EXPECT_STREQ(v[0].nom_proprietaire, "dom");

        /* Owners: a root table by its coded name, a column of the current table only. */
        enregistrer(1, "commandes", "PB DW COLOR", "red");
        *PB(gen_table_courante) = clients;
        enregistrer(3, "NOM", "PB EDIT STYLE", "ddlb");
        *PB(gen_table_courante) = commandes;
        // The column id exists, but in clients, while the current table is now commandes. The
        // property is still stored, with owner -1, so an unresolved owner does not lose the row.
        enregistrer(3, "id", "PB EDIT STYLE", "ddlb");
        *PB(gen_fenetre_courante) = 7;
        // A window property takes the current window's number as it stands; 7 is stored although
        // no window row was added in this test.
        enregistrer(2, "w", "PB DW POS X", "10");
        v = lignes<gen_propriete_ligne>(PB(gen_propriete));
        // Eight rows from the twelve names above, plus the four just stored, at positions 8 to 11.
        ASSERT_EQ(v.size(), 12u);
        EXPECT_EQ(v[8].proprietaire, commandes);
        EXPECT_EQ(v[9].proprietaire, 1) << "clients.nom, found lower-cased";
        EXPECT_EQ(v[10].proprietaire, -1) << "id is not a column of the current table";
        EXPECT_EQ(v[11].proprietaire, 7);

        /* A field's property goes to the column list, and only there. */
        char champ_nom[] = "nom";
        PB(propriete_enregistrer)(4, 3, champ_nom, "PB DW COL COLOR F", "blue");
        EXPECT_EQ(lignes<gen_propriete_ligne>(PB(gen_propriete)).size(), 12u);
        auto c = lignes<gen_propriete_ligne>(PB(gen_propriete_colonne));
        ASSERT_EQ(c.size(), 1u);
        EXPECT_EQ(c[0].proprietaire, 3);
        EXPECT_EQ(c[0].code, 19);

        // An initial value ends up as a literal between single quotes. Outer quotes of either sort
        // are replaced or kept, not doubled; a quote inside becomes a blank, as in O'Neil giving
        // 'O Neil'; an empty value gives two quotes.
        const std::vector<std::pair<const char*, const char*>> valeurs = {
            {"\"abc\"", "'abc'"}, {"'abc'", "'abc'"}, {"abc", "'abc'"}, {"a\"b", "'a b'"},
            {"", "''"},           {"O'Neil", "'O Neil'"}, {"\"Paris\"", "'Paris'"},
        };
        for (auto [valeur, literal] : valeurs) {
            char p[] = "dom";
            PB(propriete_enregistrer)(5, -1, p, "PB INIT VALUE", valeur);
            EXPECT_STREQ(lignes<gen_propriete_ligne>(PB(gen_propriete)).back().valeur, literal) << valeur;
        }
        /* A value of 81 characters keeps its closing quote. */
        std::string longue(81, 'v');
        char p[] = "dom";
        PB(propriete_enregistrer)(5, -1, p, "PB INIT VALUE", longue.c_str());
        std::string lu = lignes<gen_propriete_ligne>(PB(gen_propriete)).back().valeur;
        // With both quotes the literal would take 83 characters. It is held to 81, so two of the
        // value's characters are given up and not the closing quote.
        EXPECT_EQ(lu.size(), 81u);
        EXPECT_EQ(lu.front(), '\'');
        EXPECT_EQ(lu.back(), '\'');
    });
}

// Covers the class given to a domain, the three forms of completing it, and the binding of a field
// to a domain by name.
TEST(PbDomaines, ClassesValuesRangesAndBinding)
{
    dans_qor([] {
        pb_essai::modele m = pb_essai::modele_creer();
        pb_essai::session s(m.b);
        // Type, length and expected class. For character types the length decides: 255 still gives
        // 2, 256 gives 4, for CHAR and LONG VARCHAR alike. Dates and times are told apart here,
        // with 3 for a timestamp, 5 for a date and 6 for a time.
        const std::vector<std::tuple<const char*, int32_t, int32_t>> classes = {
            {"datetime", 0, 3}, {"TIMESTAMP", 0, 3}, {"DATE", 0, 5},       {"TIME", 0, 6},
            {"INTEGER", 0, 1},  {"SMALLINT", 0, 1},  {"DECIMAL", 0, 1},    {"NUMERIC", 0, 1},
            {"SHORT", 0, 1},    {"BOOLEAN", 0, 1},   {"DOUBLE", 0, 1},     {"FLOAT", 0, 1},
            {"REAL", 0, 1},     {"AUTOINCREMENT", 0, 1}, {"LONG", 0, 1},   {"LONG VARCHAR", 255, 2},
            {"LONG VARCHAR", 256, 4}, {"CHAR", 255, 2}, {"CHAR", 256, 4},  {"currency", 8, 2},
        };
        for (auto [type, longueur, classe] : classes) PB(domaine_ajouter)("D", "D", type, longueur, 0);
        auto d = lignes<gen_domaine_ligne>(PB(gen_domaine));
        ASSERT_EQ(d.size(), classes.size());
        for (size_t i = 0; i < d.size(); ++i) EXPECT_EQ(d[i].classe_type, std::get<2>(classes[i])) << std::get<0>(classes[i]);

        PB(domaine_ajouter)("Pays", "PAYS", "CHAR", 2, 0);
        // The call names no domain: it completes the one added last, so it must follow its
        // domaine_ajouter directly. With 2, the text is a value, a tab, a label and a closing
        // slash; each call adds one value.
        PB(domaine_completer)(2, "A\tAlpha/");
        PB(domaine_completer)(2, "\"B\"\t'Beta'/");
        PB(domaine_completer)(2, "C/D\tx/");
        // With 0 the text is the validation rule. It does not disturb the kind set by the values,
        // which is still 2 afterwards.
        PB(domaine_completer)(0, "value in list");
        // `d` was read before Pays was added, so its size, 20, is the number of the Pays row. It
        // has to be taken before the next line reads the table again.
        const int32_t pays = int32_t(d.size());
        d = lignes<gen_domaine_ligne>(PB(gen_domaine));
        EXPECT_EQ(d.back().genre_valeur, 2);
        EXPECT_STREQ(d.back().regle_valid, "value in list");
        EXPECT_STREQ(d.back().intervalle, "") << "a list of values has no range";
        auto v = lignes<gen_domaine_valeur_ligne>(PB(gen_domaine_valeur));
        ASSERT_EQ(v.size(), 3u);
        EXPECT_EQ(v[0].domaine, pays);
        EXPECT_STREQ(v[0].valeur, "A");
        EXPECT_STREQ(v[0].libelle, "Alpha");
        EXPECT_STREQ(v[1].valeur, "B") << "quotes dropped";
        EXPECT_STREQ(v[1].libelle, "Beta");
        EXPECT_STREQ(v[2].valeur, "C") << "a slash ends the value";
        EXPECT_STREQ(v[2].libelle, "D\tx") << "and what follows up to the next slash is the label";

        // With 1 the text is a range, minimum and maximum separated by a tab. The tab is kept in
        // front of 1000 so that the value is not read as a minimum.
        PB(domaine_ajouter)("Prix", "PRIX", "DECIMAL", 8, 2);
        PB(domaine_completer)(1, "\t1000");
        d = lignes<gen_domaine_ligne>(PB(gen_domaine));
        EXPECT_EQ(d.back().genre_valeur, 1);
        EXPECT_STREQ(d.back().intervalle, "\t1000") << "a lone maximum stays the second part";
        EXPECT_EQ(d.back().longueur, 8);
        EXPECT_EQ(d.back().nb_decimale, 2);

        /* The last domain of the name wins; an unknown name leaves the field alone. */
        PB(domaine_ajouter)("Pays", "PAYS2", "CHAR", 3, 0);
        // Rows 20 and 22 are now both called Pays, with Prix between them at 21. The binding below
        // must give 22, which a search stopping at the first match would miss.
        const int32_t dernier = int32_t(lignes<gen_domaine_ligne>(PB(gen_domaine)).size()) - 1;
        gen_champ_ligne c{};
        // Starts from -1, so that the unknown name can be seen to leave the value as it was; 0
        // would be the number of a real domain.
        c.no_domaine = -1;
        ajouter(PB(gen_champ), c);
        PB(champ_domaine_lier)("Inconnu");
        EXPECT_EQ(lignes<gen_champ_ligne>(PB(gen_champ)).back().no_domaine, -1);
        PB(champ_domaine_lier)("Pays");
        EXPECT_EQ(lignes<gen_champ_ligne>(PB(gen_champ)).back().no_domaine, dernier);
    });
}

// Adds fields to a window and checks their derived values, then asks for the hidden keys on
// windows of several sorts. Column numbers here are cmd 0, no 1, texte 2, jour 3, qte 4 and
// produits.libelle 5.
TEST(PbChamps, ClassesWidthsCopiesAndHiddenKeys)
{
    dans_qor([] {
        pb_essai::modele m = pb_essai::modele_creer();
        pb_essai::session s(m.b);
        const int32_t lignes_t = table_poser("lignes", {{"cmd", 1, 6, 1}, {"no", 1, 4, 1}, {"texte", 4, 300, 0},
                                                       {"jour", 3, 0, 0}, {"qte", 1, 5, 0}});
        const int32_t produits = table_poser("produits", {{"libelle", 2, 40, 0}});
        const int32_t f = fenetre_poser(lignes_t, 0, 1);
        EXPECT_EQ(champ("texte", "texte", "Char", 300), 1);
        EXPECT_EQ(champ("jour", "jour", "DateTime", 0), 1);
        EXPECT_EQ(champ("qte", "qte", "NUMERIC", 5), 1);
        EXPECT_EQ(champ("cmd", "cmd", "Integer", 6, 1, "lignes"), 1) << "a copy from the window's own table";
        EXPECT_EQ(champ("libelle", "libelle", "CHAR", 40, 1, "produits"), 1);
        // With an empty root column the type decides: CHAR and memo are turned down, CURRENCY is
        // accepted with column -1. Of the eight calls, six therefore leave a row.
        EXPECT_EQ(champ("calc", "", "CHAR", 10), 0) << "no column and not a number: no field";
        EXPECT_EQ(champ("total", "", "CURRENCY", 0), 1) << "a number needs no column";
        EXPECT_EQ(champ("note", "", "memo", 0), 0);

        auto c = lignes<gen_champ_ligne>(PB(gen_champ));
        ASSERT_EQ(c.size(), 6u);
        EXPECT_EQ(c[0].classe_type, 4);
        EXPECT_EQ(c[0].largeur, 300);
        EXPECT_EQ(c[0].colonne, 2);
        EXPECT_EQ(c[0].no_domaine, -1);
        EXPECT_STREQ(c[0].domaine, "dom");
        EXPECT_EQ(c[1].classe_type, 3);
        // A length of 0 does not give a width of 0: the date gets 10 here, and the currency total
        // gets 8 below. With a length given, the width follows it, 300 for texte and 5 for qte.
        EXPECT_EQ(c[1].largeur, 10);
        EXPECT_EQ(c[2].classe_type, 1);
        EXPECT_EQ(c[2].largeur, 5);
        EXPECT_EQ(c[3].externe, 0);
        EXPECT_EQ(c[3].saisie, 1);
        EXPECT_EQ(c[3].protege_insert, 0);
        EXPECT_EQ(c[3].protege_update, 0);
        // A field copied from another table is closed to input and protected on insert and update.
        // The copy of cmd above, whose source is the window's own table, stays open.
        EXPECT_EQ(c[4].externe, 1) << "a copy from another table";
        EXPECT_EQ(c[4].saisie, 0);
        EXPECT_EQ(c[4].protege_insert, 1);
        EXPECT_EQ(c[4].protege_update, 1);
        EXPECT_EQ(c[4].colonne, 5);
        EXPECT_EQ(c[5].colonne, -1);
        EXPECT_EQ(c[5].largeur, 8);
        for (const auto& x : c) EXPECT_EQ(x.fenetre, f);

        /* Of the two key columns the window shows cmd: no gets a hidden field. */
        EXPECT_EQ(PB(champs_cles_ajouter)(), 1);
        c = lignes<gen_champ_ligne>(PB(gen_champ));
        ASSERT_EQ(c.size(), 7u);
        // The field is named after the column with a pk_ prefix, keeps the bare name as its label,
        // and takes length and class from the root column's row.
        EXPECT_STREQ(c[6].nom, "pk_no");
        EXPECT_STREQ(c[6].libelle, "no");
        EXPECT_EQ(c[6].colonne, 1);
        EXPECT_EQ(c[6].no_domaine, 0);
        EXPECT_EQ(c[6].cache, 1);
        EXPECT_EQ(c[6].saisie, 1);
        EXPECT_EQ(c[6].obligatoire, 1);
        EXPECT_EQ(c[6].longueur, 4);
        EXPECT_EQ(c[6].largeur, 4);
        EXPECT_EQ(c[6].classe_type, 1);
        EXPECT_EQ(c[6].fenetre, f);

        /* A copy into a window without a table gives the window that table. */
        const int32_t sans = fenetre_poser(-1, 0, 1);
        EXPECT_EQ(champ("libelle", "libelle", "CHAR", 40, 1, "produits"), 1);
        // The window had table -1. It receives the table before the field is judged external or
        // not, so the very copy that sets it is already counted as coming from its own table.
        EXPECT_EQ(lignes<gen_fenetre_ligne>(PB(gen_fenetre))[sans].table, produits);
        EXPECT_EQ(lignes<gen_champ_ligne>(PB(gen_champ)).back().externe, 0) << "then its own table";

        /* A table window gets no hidden key, nor a window without fields. */
        fenetre_poser(lignes_t, -1, -1);
        // This window does have a field and lacks both keys, so the refusal that follows comes
        // from its action being -1 alone.
        champ("qte", "qte", "NUMERIC", 5);
        const size_t avant = lignes<gen_champ_ligne>(PB(gen_champ)).size();
        EXPECT_EQ(PB(champs_cles_ajouter)(), 0);
        // The same table with an action this time, but without a field: nothing is added either,
        // and the count taken before is unchanged.
        fenetre_poser(lignes_t, 0, 1);
        EXPECT_EQ(PB(champs_cles_ajouter)(), 0);
        EXPECT_EQ(lignes<gen_champ_ligne>(PB(gen_champ)).size(), avant);

        /* A key column whose coded name leaves no room is cut, not overrun. */
        const int32_t longue = table_poser("longue", {{"une_colonne_au_nom_tres_long_x", 1, 4, 1}});
        fenetre_poser(longue, 0, 1);
        // A field tied to no column: it keeps the window from being empty, which would stop the
        // key from being added, without passing for the key itself.
        gen_champ_ligne autre{};
        autre.fenetre = *PB(gen_fenetre_courante);
        autre.colonne = -1;
        ajouter(PB(gen_champ), autre);
        PB(champs_cles_ajouter)();
        // The column's name has 30 characters, 33 with the prefix; the result is cut back to 30.
        EXPECT_STREQ(lignes<gen_champ_ligne>(PB(gen_champ)).back().nom, "pk_une_colonne_au_nom_tres_lon");
    });
}

// Checks first the category codes on actions without texts, then the rows written for actions that
// have some.
TEST(PbChamps, WindowActionsCodesTextsAndResults)
{
    dans_qor([] {
        pb_essai::modele m = pb_essai::modele_creer();
        pb_essai::session s(m.b);
        const int32_t t = table_poser("clients", {{"id", 1, 4, 1}});
        const int32_t f = fenetre_poser(t, 0, 1);
        // French and English names lead to the same code, and insert or Write count as ADD. A name
        // that is none of these, Ab, comes back in capitals.
        const std::vector<std::pair<const char*, const char*>> codes = {
            {"Création", "ADD"}, {"insert", "ADD"}, {"Write", "ADD"},  {"Modifier", "CHG"}, {"update", "CHG"},
            {"Suppression", "DEL"}, {"Interrogation", "QUE"}, {"Affichage", "DIS"}, {"Print", "PRI"},
            {"Navigation", "NAV"}, {"Ab", "AB"},
        };
        for (auto [categorie, code] : codes) {
            char c[64];
            std::strcpy(c, categorie);
            // The result is 0 when none of the three texts is given; further down it is 6 for all
            // three and 2 for the pre-condition alone.
            EXPECT_EQ(PB(action_fenetre_ajouter)("act", c, nullptr, nullptr, nullptr, "Act_Code"), 0) << categorie;
        }
        auto a = lignes<gen_action_fenetre_ligne>(PB(gen_action_fenetre));
        ASSERT_EQ(a.size(), codes.size());
        for (size_t i = 0; i < a.size(); ++i) {
            EXPECT_STREQ(a[i].categorie, codes[i].second) << codes[i].first;
            EXPECT_EQ(a[i].fenetre, f);
            EXPECT_EQ(a[i].a_textes, 0);
        }
        EXPECT_STREQ(a[0].nom_code, "Act_Code");
        EXPECT_STREQ(a[9].nom_code, "act_code") << "a navigation's coded name is lowered";

        char calcul[] = "Calcul";
        // The definition "x" leaves no text row of kind 1 either: the four counted below belong to
        // the two Add actions.
        PB(action_fenetre_ajouter)("total_by_order", calcul, "x", nullptr, nullptr, "total");
        EXPECT_EQ(lignes<gen_action_fenetre_ligne>(PB(gen_action_fenetre)).size(), codes.size()) << "a rule function, no row";

        char ajout[] = "Add";
        EXPECT_EQ(PB(action_fenetre_ajouter)("add", ajout, "DEF", "PRE", "POST", "add"), 6);
        EXPECT_EQ(PB(action_fenetre_ajouter)("add2", ajout, nullptr, "PRE", nullptr, "add2"), 2);
        a = lignes<gen_action_fenetre_ligne>(PB(gen_action_fenetre));
        EXPECT_EQ(a[a.size() - 2].a_textes, 1);
        std::vector<gen_texte_ligne> textes;
        // Keeps the texts owned by window actions, kind 1, since the table serves other owners
        // too.
        for (const auto& x : lignes<gen_texte_ligne>(PB(gen_texte)))
            if (x.genre_proprietaire == 1) textes.push_back(x);
        ASSERT_EQ(textes.size(), 4u);
        // Thirteen rows stand after the two Add actions, so the first of them is row 11 and the
        // second row 12.
        const int32_t ligne = int32_t(a.size()) - 2;
        // The texts are written in the order pre-condition, definition, post-condition, while
        // their part numbers are 1, 0 and 2; a reader must go by the part and not by the position.
        const std::vector<std::pair<int32_t, std::string>> attendus = {{1, "PRE"}, {0, "DEF"}, {2, "POST"}};
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(textes[i].proprietaire, ligne);
            EXPECT_EQ(textes[i].genre_proprietaire, 1);
            EXPECT_EQ(textes[i].partie, attendus[i].first);
            EXPECT_EQ(textes[i].texte, attendus[i].second);
        }
        EXPECT_EQ(textes[3].proprietaire, ligne + 1);
    });
}

namespace {

/* One specification analysed on a fresh field: the rules' {code, keyword, text} and the field. */
struct regle_vue {
    int32_t code;
    std::string mot_cle, texte;
    int32_t a_code;
    // Lets whole lists of rules be compared at once, text and code flag included.
    bool operator==(const regle_vue&) const = default;
};
// GoogleTest prints a value through this operator when a comparison fails; it sits in the same
// namespace as the struct so that it is found.
std::ostream& operator<<(std::ostream& o, const regle_vue& r)
{
    return o << "{" << r.code << ", " << r.mot_cle << ", " << r.texte << ", " << r.a_code << "}";
}

// Appends `depart` as a new field, has the specification analysed, and returns the rules this
// added. The call names no field and works on the last one, so the append must come first. Rules
// from earlier cases stay in the table, which is why the count is taken before and just the rows
// after it are returned.
std::vector<regle_vue> analyser(int32_t genre, const char* specification, gen_champ_ligne* champ_,
                                const char* code = nullptr, const gen_champ_ligne& depart = {})
{
    ajouter(PB(gen_champ), depart);
    const size_t avant = lignes<gen_regle_champ_ligne>(PB(gen_regle_champ)).size();
    // The specification is changed in place, so it is copied into a buffer of its own; that buffer
    // holds 240 characters and the terminator.
    char t[241];
    std::strcpy(t, specification);
    PB(specification_analyser)(genre, t, code);
    auto r = lignes<gen_regle_champ_ligne>(PB(gen_regle_champ));
    std::vector<regle_vue> v;
    const int32_t no_champ = int32_t(lignes<gen_champ_ligne>(PB(gen_champ)).size()) - 1;
    for (size_t i = avant; i < r.size(); ++i) {
        EXPECT_EQ(r[i].champ, no_champ);
        EXPECT_EQ(r[i].genre_specif, genre);
        v.push_back({r[i].code, r[i].mot_cle, r[i].texte, r[i].a_code});
    }
    *champ_ = lignes<gen_champ_ligne>(PB(gen_champ)).back();
    return v;
}

}  // namespace

// The first argument of each case is the specification read: 1 for query, 2 for insert, 3 for
// update. The same text can mean different things: "x" hides the field on query (code 10) but
// means no change on update (code 8). Each case starts on a blank field unless one is passed.
TEST(PbSpecifications, KeywordsGiveRulesAndFlags)
{
    dans_qor([] {
        pb_essai::modele m = pb_essai::modele_creer();
        pb_essai::session s(m.b);
        gen_champ_ligne c{};
        using R = std::vector<regle_vue>;

        // The expected list stands in parentheses because the commas inside its braces would
        // otherwise split the macro's arguments.
        EXPECT_EQ(analyser(2, "'N/A'", &c), (R{{2, "default", "'N/A'", 0}}));
        EXPECT_EQ(c.defaut_insert, 1);
        EXPECT_EQ(c.protege_insert, 1);

        // Input is closed by the combination: the field comes in protected on insert and open to
        // input, and the update default closes it. The same keyword has code 20 on update and 2 on
        // insert.
        gen_champ_ligne protege{};
        protege.protege_insert = 1;
        protege.saisie = 1;
        EXPECT_EQ(analyser(3, "\"x\"", &c, nullptr, protege), (R{{20, "default", "\"x\"", 0}}));
        EXPECT_EQ(c.saisie, 0) << "protected on insert and given a default on update";
        EXPECT_EQ(c.defaut_update, 1);
        EXPECT_EQ(c.protege_update, 1);

        EXPECT_EQ(analyser(2, "@fcn_total", &c), (R{{5, "trigger", "@fcn_total", 0}})) << "no function, no xcopy";
        EXPECT_EQ(c.trigger_insert, 1);
        EXPECT_EQ(c.saisie, 0);
        // The @ is not at the start here, so it makes an xcopy beside the function, not a trigger.
        // Both rules carry the whole specification as text.
        EXPECT_EQ(analyser(2, "fcn_total @src", &c), (R{{7, "function", "fcn_total @src", 0}, {12, "xcopy", "fcn_total @src", 0}}));
        EXPECT_EQ(c.fonction_insert, 1);
        EXPECT_EQ(c.xcopy, 1);
        EXPECT_EQ(analyser(3, "  x", &c), (R{{8, "no change", "x", 0}}));
        EXPECT_EQ(c.protege_update, 1);
        // "/d" is a default like a quoted text and has the same code, but it leaves the field open
        // to input.
        EXPECT_EQ(analyser(2, "/d", &c), (R{{2, "default", "/d", 0}}));
        EXPECT_EQ(c.saisie, 1);

        EXPECT_EQ(analyser(1, "Lup_Country", &c), (R{{3, "lookup", "lup_country", 0}}));
        EXPECT_EQ(c.regle_lookup, 1);
        EXPECT_EQ(c.saisie, 0) << "a query lookup takes no input";
        // The rule keeps the lookup's name alone, lower-cased, and not the words around it; on
        // insert the field stays open to input, unlike on query.
        EXPECT_EQ(analyser(2, "see Lup_Pays now", &c), (R{{3, "lookup", "lup_pays", 0}}));
        EXPECT_EQ(c.saisie, 1);
        EXPECT_EQ(analyser(1, "@Lup_Country", &c), R{}) << "a lookup just after @ is none";

        EXPECT_EQ(analyser(1, "x", &c), (R{{10, "not display", "x", 0}}));
        EXPECT_EQ(c.cache, 1);
        EXPECT_EQ(analyser(1, "max", &c), R{}) << "its x is not isolated";
        EXPECT_EQ(analyser(1, "?? asc", &c), (R{{1, "search", "?? asc", 0}, {6, "sort", "?? asc", 0}}));
        EXPECT_EQ(c.recherche, 2);
        EXPECT_EQ(c.tri, 1);
        EXPECT_EQ(c.saisie, 1);
        // Three rules: one search and two sorts. Both sorts are recorded as rules while the field
        // holds a single sort value.
        EXPECT_EQ(analyser(1, "? asc dsc", &c).size(), 3u);
        EXPECT_EQ(c.recherche, 1);
        EXPECT_EQ(c.tri, 2) << "the last sort wins";
        EXPECT_EQ(analyser(1, "> 10", &c), (R{{9, "condition", "> 10", 0}}));
        EXPECT_EQ(c.condition, 1);
        // A lone @ produces no rule and is seen just through the field's flag.
        EXPECT_EQ(analyser(1, "a @", &c), R{});
        EXPECT_EQ(c.arobase, 1);

        /* The code of a symbol rides on a copy of the last rule. */
        EXPECT_EQ(analyser(1, "nothing", &c, "CODE"), R{}) << "nothing found: no code";
        EXPECT_EQ(lignes<gen_texte_ligne>(PB(gen_texte)).size(), 0u);
        // Called directly and not through analyser, because the caller's own buffer is what is
        // checked.
        char t[] = "in";
        ajouter(PB(gen_champ), gen_champ_ligne{});
        PB(specification_analyser)(2, t, "let x = 1");
        EXPECT_STREQ(t, "IN") << "upper-cased in place";
        auto r = lignes<gen_regle_champ_ligne>(PB(gen_regle_champ));
        ASSERT_GE(r.size(), 2u);
        // Two rows with the same code: the rule as found, without code, then its copy with a_code
        // 1. The text's owner is the number of that last row, so the copy has to be in place when
        // the text is written.
        EXPECT_EQ(r[r.size() - 2].code, 11);
        EXPECT_EQ(r[r.size() - 2].a_code, 0);
        EXPECT_EQ(r.back().code, 11);
        EXPECT_EQ(r.back().a_code, 1);
        auto textes = lignes<gen_texte_ligne>(PB(gen_texte));
        ASSERT_EQ(textes.size(), 1u);
        EXPECT_EQ(textes[0].proprietaire, int32_t(r.size()) - 1);
        EXPECT_EQ(textes[0].genre_proprietaire, 3);
        EXPECT_STREQ(textes[0].texte, "let x = 1");
        c = lignes<gen_champ_ligne>(PB(gen_champ)).back();
        EXPECT_EQ(c.a_code, 1);
        EXPECT_EQ(c.saisie, 1);

        // Positions count from 1 and case is ignored: "CA" starts at the third letter of "abcabc".
        // The value 0 means not found, also when the text sought is longer than the one searched.
        EXPECT_EQ(PB(texte_chercher)("abcabc", "CA"), 3);
        EXPECT_EQ(PB(texte_chercher)("ab", "abc"), 0);
        EXPECT_EQ(PB(texte_chercher)("abc", "x"), 0);
    });
}

// Groups checks that share one model: the name of the single super table, reserved words, the
// keyword tables, and the application's name and version.
TEST(PbNoms, ReservedWordsSuperTablesKeywordsAndSettings)
{
    dans_qor([] {
        pb_essai::modele m = pb_essai::modele_creer();
        ii racine_a = m.table("A", "A_SU");
        ii racine_b = m.table("B", "B_SU_AU_NOM_DE_QUARANTE_CARACTERES_PRESQ");
        ii fa = m.table("FA", "FA"), fb = m.table("FB", "FB"), fc = m.table("FC", "FC");
        m.transaction("super tables", [&] {
            essai::lien(m.b, fa, "table", "le_table_su", racine_a);
            essai::lien(m.b, fb, "table", "le_table_su", racine_b);
        });
        // Links a table to a foreign one through a direction; `temporaire` decides whether the
        // name search takes that direction into account.
        auto direction = [&](const ii& de, const ii& vers, bool temporaire) {
            m.transaction("direction", [&] {
                ii d = m.ajouter("direction", &m.schema);
                essai::lien(m.b, d, "direction", "le_repres_velq", m.schema);
                essai::lien(m.b, d, "direction", "le_table", de);
                essai::lien(m.b, d, "direction", "le_table_etran", vers);
                essai::entier(m.b, d, "direction", "est_temporaire", temporaire ? 1 : 0);
            });
        };
        // One table per outcome: T2 reaches two different super tables (3), T1 has one temporary
        // direction that counts and one that does not (0), T0 reaches FC, which has no super table
        // (2), TN has no temporary direction (1), and TM reaches one table with a super table and
        // one without (2).
        ii deux = m.table("T2", "T2"), seul = m.table("T1", "T1"), sans = m.table("T0", "T0"), nu = m.table("TN", "TN");
        direction(deux, fa, true);
        direction(deux, fb, true);
        direction(seul, fb, true);
        direction(seul, fa, false);
        direction(sans, fc, true);
        direction(nu, fa, false);
        ii mixte = m.table("TM", "TM");
        direction(mixte, fa, true);
        direction(mixte, fc, true);

        pb_essai::session s(m.b);
        // Thirty characters and the terminator, the length names are cut to. The word placed here
        // shows later whether a call left the buffer alone.
        char r[31] = "untouched";
        EXPECT_EQ(PB(table_su_nom_unique_lire)(deux, r), 3);
        EXPECT_STREQ(r, "A_SU") << "the first super table's name stays";
        EXPECT_EQ(PB(table_su_nom_unique_lire)(seul, r), 0);
        EXPECT_STREQ(r, "B_SU_AU_NOM_DE_QUARANTE_CARACT") << "cut to 30";
        // The buffer still holds the name from T1, so the marker is put back before the case that
        // must not write to it.
        std::strcpy(r, "untouched");
        EXPECT_EQ(PB(table_su_nom_unique_lire)(nu, r), 1);
        EXPECT_STREQ(r, "untouched");
        EXPECT_EQ(PB(table_su_nom_unique_lire)(sans, r), 2);
        EXPECT_EQ(PB(table_su_nom_unique_lire)(mixte, r), 2) << "at once, a name copied before or not";

        /* Reserved words, compared after lowering the name. */
        hmem* mots = PB(mots_reserves);
        vec_allouer(qor_ctx(), mots, 0, 18, 64, 0);
        for (const char* mot : {"select", "table"}) {
            // Records have a fixed size of 18, and the insertion reads one whole record, so the
            // word is copied into a zero-filled array of that size.
            char l[18] = {};
            std::strcpy(l, mot);
            vec_inserer(qor_ctx(), *mots, -1, l);
        }
        // 0 means the word is taken and 1 that it may be used. The whole word counts: "tables" is
        // free although it begins with "table".
        EXPECT_EQ(PB(mot_reserve_libre)("SELECT"), 0);
        EXPECT_EQ(PB(mot_reserve_libre)("Table"), 0);
        EXPECT_EQ(PB(mot_reserve_libre)("tables"), 1);
        vec_liberer(qor_ctx(), *mots);
        *mots = 0;
        EXPECT_EQ(PB(mot_reserve_libre)("select"), 1) << "no table, no reserved word";

        /* The keyword tables from their template lines. */
        auto& fenetre = *PB(mots_cles_fenetre);
        // An old entry is put in first, to show that loading overwrites what is there.
        std::strcpy(fenetre[0], "old");
        PB(mots_cles_charger)();
        EXPECT_STREQ(fenetre[0], "WINDOW");
        EXPECT_STREQ(fenetre[1], "FENETRE");
        EXPECT_STREQ(fenetre[2], "****");
        EXPECT_STREQ((*PB(mots_cles_aller))[2], "***");
        EXPECT_STREQ((*PB(mots_cles_aller_module))[1], "ALLERMODULE");
        EXPECT_STREQ((*PB(mots_cles_verifier))[1], "VERIFIER");
        EXPECT_STREQ((*PB(mots_cles_executer))[0], "EXECUTE");

        /* Application name and version: the properties, else the run's name and the settings. */
        std::strcpy(*PB(nom_application), "ventes");
        char nom[82];
        // The result tells where the name came from: 0 for the run's name, 1 for a stored
        // property, which takes precedence once it exists.
        EXPECT_EQ(PB(application_nom_lire)(nom, sizeof nom), 0);
        EXPECT_STREQ(nom, "ventes");
        EXPECT_EQ(PB(pb_version_lire)(), 6);
        char appl[] = "APPL", version[] = "VERSION";
        PB(propriete_enregistrer)(6, -1, appl, "PB APPL NAME", "Sales Manager");
        PB(propriete_enregistrer)(6, -1, version, "PB VERSION", "7");
        PB(propriete_enregistrer)(6, -1, version, "PB VERSION", "8");
        EXPECT_EQ(PB(application_nom_lire)(nom, sizeof nom), 1);
        EXPECT_STREQ(nom, "Sales Manager");
        // Room for five letters and the terminator, so "Sales Manager" must come back as "Sales".
        char court[6];
        PB(application_nom_lire)(court, sizeof court);
        EXPECT_STREQ(court, "Sales") << "cut to the buffer";
        EXPECT_EQ(PB(pb_version_lire)(), 7) << "the first property read";
        // A version stored under another kind of owner does not change the answer.
        PB(propriete_enregistrer)(5, -1, appl, "PB VERSION", "9");
        EXPECT_EQ(PB(pb_version_lire)(), 7);
    });
}
