/*
** addins/pbuilder/c_formulaire.cpp  --  one Access Basic procedure per window, that builds its form
**
** For an MS Access prototype the add-in writes code, not forms: each
** window gets a procedure that, run inside MS Access, creates the form with
** CreateForm and CreateControl, sets its record source to a SELECT built at
** run time, attaches its event code, saves it and renames it.  The layout
** is computed here from the window's font and fields (a single-record form
** in up to two columns, or a tabular one), and the form's height estimated
** beforehand by the same layout run without writing.  Typical load: a
** window of ten to thirty fields; every look-up is a scan of the run's
** tables.
**
** Interface (pb_int.h):  acces_formulaire_generer
** Calls:      c_gui.cpp (fonts, properties), c_jointures.cpp (FROM, ORDER BY),
**             c_evenements.cpp (event code, defaults), the output writer
*/
#include "addins/pbuilder/c_int.h"

#include "platform/base/str.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

namespace {

// Limit in bytes on a form's name. It is applied after the suffix is added, so prefix, table code
// and "_Lup" share the 38.
constexpr size_t NOM_FORME_MAX = 38;
/* The double-byte name of the Mincho face, which the metrics table files
** under its own family. */
const char FONTE_MINCHO[] = "\x82\x6C\x82\x72\x20\x96\xBE\x92\xA9";

// One bit for each operation, so that a window's operations add up in a single integer: a window
// with ADD and DEL holds 1 | 4 = 5.
enum : int32_t { OP_ADD = 1, OP_CHG = 2, OP_DEL = 4, OP_ATT = 8, OP_DET = 16 };

/* The measures of one window's controls. */
struct mesures {
    float w = 0;            /* width of a character */
    int32_t h = 0;          /* height of a text line */
    int32_t rang = 0;       /* height of a row: 1.2 lines */
    int32_t l = 0;          /* label width in characters */
    int32_t lw = 0;         /* label width */
};

/* Where one field of the single-record layout goes. */
struct place {
    int32_t lx, ly, lw, lh;     /* its label */
    int32_t cx, cy, cw, ch;     /* its control */
    int32_t y;                  /* the row's y */
};

/* The state of the single-record layout, which the sub-forms continue. */
struct curseur {
    int32_t y = 0;
    // Zero means that no second column can be filled: either nothing is placed yet or the row
    // already has its second field.
    int32_t precedente = 0;     /* P: the width the row's first column took */
    // Unlike lignes_sup, this is spent and set back to zero when the next row starts.
    int32_t en_attente = 0;     /* extra lines a memo or wide field leaves for the next row */
    int32_t nb_rangs = 0;
    int32_t lignes_sup = 0;     /* every extra line, for the height estimate */
};

// Cuts towards zero, 241.2 giving 241. Every computed measure goes through it before it is written
// as a whole number in the generated code.
int32_t tronquer(double x) { return int32_t(x); }

// Both the procedure that creates a form and the sub-form control that refers to it get the name
// here; a change to the pattern or the limit must stay common to both.
std::string nom_forme(const char* prefixe, const char* table, bool recherche)
{
    std::string n = pb_formater(recherche ? "%s_%s_Lup" : "%s_%s", prefixe, table);
    if (n.size() > NOM_FORME_MAX) n.resize(NOM_FORME_MAX);
    return n;
}

size_t nb_car(const char* t) { return str_nb_char(g_pb.ctx, t); }

// Returns row numbers of gen_champ in table order, hidden fields included. That order decides
// where controls go, and callers that draw must test `cache` themselves.
std::vector<int32_t> champs_de(int32_t fenetre)
{
    std::vector<int32_t> v;
    int32_t nb = gen_nb(gen_champ);
    for (int32_t i = 0; i < nb; ++i)
        if (gen_lire<gen_champ_ligne>(gen_champ, i).fenetre == fenetre) v.push_back(i);
    return v;
}

// Scans the window's action rows and joins their categories into OP_ bits. "ATT" and "RAT" give
// the same bit, an unknown category is ignored, and a window without rows gives 0, which writes
// False for add, delete and change in the form's head.
int32_t operations_lire(int32_t fenetre)
{
    int32_t ops = 0;
    int32_t nb = gen_nb(gen_action_fenetre);
    for (int32_t i = 0; i < nb; ++i) {
        gen_action_fenetre_ligne a = gen_lire<gen_action_fenetre_ligne>(gen_action_fenetre, i);
        if (a.fenetre != fenetre) continue;
        const std::string c = a.categorie;
        if (c == "ADD") ops |= OP_ADD;
        else if (c == "CHG") ops |= OP_CHG;
        else if (c == "DEL") ops |= OP_DEL;
        else if (c == "ATT" || c == "RAT") ops |= OP_ATT;
        else if (c == "DET" || c == "DÉT") ops |= OP_DET;
    }
    return ops;
}

// Takes the font from the window's own properties, and the name and the size each fall back
// separately on the add-in's parameters when missing. The label width is then derived from the
// longest visible label.
mesures mesurer(int32_t fenetre, const std::vector<int32_t>& champs)
{
    char nom[sizeof(gen_propriete_ligne::valeur)];
    int32_t taille = 0;
    fenetre_dw_fonte(fenetre, nom, &taille);
    if (!nom[0]) str_ncpy(g_pb.ctx, nom, pb_parametres.datawindow_fontname, sizeof nom);
    if (taille == 0) taille = int32_t(std::strtol(pb_parametres.datawindow_fontsize, nullptr, 10));
    // The face name is compared case-sensitively just below, so its ASCII letters are raised
    // first; bytes from 128 up are left as they are.
    for (char* p = nom; *p; ++p)
        if (static_cast<unsigned char>(*p) < 128) *p = char(std::toupper(static_cast<unsigned char>(*p)));
    if (std::strncmp(nom, "MS_MING", 7) == 0 || std::strncmp(nom, "MS MING", 7) == 0)
        str_ncpy(g_pb.ctx, nom, FONTE_MINCHO, sizeof nom);
    mesures m;
    fonte_metrique_lire(nom, taille, &m.w, &m.h);
    // A text line of 201 gives 241.2, hence a row of 241.
    m.rang = tronquer(m.h * 1.2);
    size_t plus_long = 0;
    for (int32_t i : champs) {
        gen_champ_ligne c = gen_lire<gen_champ_ligne>(gen_champ, i);
        if (!c.cache) plus_long = std::max(plus_long, nb_car(c.libelle));
    }
    // About five ninths of a character width is allowed for each label character, plus one. A
    // longest label of 20 characters gives 12.11, so 12; a window with no visible field still gets
    // 1.
    m.l = tronquer(0.5555555555555556 * double(plus_long) + 1.0);
    m.lw = tronquer(m.l * m.w);
    return m;
}

/* A display format widens the control of a field that is not text. */
int32_t largeur_format(int32_t champ, const gen_champ_ligne& c, const mesures& m, int32_t largeur)
{
    if (c.classe_type == 2 || c.classe_type == 4) return largeur;
    char format[sizeof(gen_propriete_ligne::valeur)];
    if (!champ_format_affichage(champ, format)) return largeur;
    // The format can widen the control but never narrow it: at a character width of 100, a
    // 10-character format raises a width of 600 to 1000 and leaves 1200 alone.
    return std::max(largeur, tronquer(double(nb_car(format)) * m.w));
}

/* Places one field of the single-record layout and moves the cursor on. */
place placer(int32_t champ, const gen_champ_ligne& c, const mesures& m, curseur& k)
{
    const int32_t largeur = c.largeur;
    const bool memo = c.classe_type == 6;
    // A field is wide when its label, its content and two spare characters pass 7550. Memos are
    // excluded because they have their own fixed size.
    const bool large = !memo && tronquer((largeur + m.l + 2) * m.w) > 7550;
    place p{};
    p.cw = tronquer(largeur * m.w) + (largeur < 5 ? 40 : 0);
    p.ch = m.rang;
    int32_t sup = 0;
    if (memo) {
        // A memo ignores its declared width: it takes what the label leaves of 72 characters and
        // is three text lines high, two of which are owed to the next row.
        p.cw = tronquer((72 - m.l) * m.w);
        p.ch = 3 * m.h;
        sup = 2;
    } else if (large) {
        // Room left for content beside the label. With m.w 100, m.l 12 and a width of 150, reste
        // is 7550 - 1400 = 6150 and 15000 / 6150 gives 2 extra lines. The test on reste prevents a
        // division by zero when long labels use up the whole room.
        int32_t reste = 7550 - tronquer((m.l + 2) * m.w);
        sup = reste > 0 ? tronquer(largeur * m.w) / reste : 0;
        p.ch += sup * m.h;
        p.cw = tronquer((72 - m.l) * m.w);
    }
    bool seconde = false;
    // The field joins the current row only if the first one was narrow enough and this one fits
    // too. With m.w 80, a first column of 30 gives 31 * 80 + 55 = 2535, under 3775; a field of 20
    // with a label of 12 gives 34 * 80 = 2720, under 5671, so it goes to the right.
    if (k.precedente != 0 && k.precedente <= 40 && tronquer((k.precedente + 1) * m.w) + 55 < 3775) {
        if (tronquer((largeur + m.l + 2) * m.w) < 5671) seconde = true;
        else k.precedente = 0;
    }
    if (!seconde) {
        // A new row also steps over the lines owed by tall fields above. With a row of 240 and 2
        // lines owed, y moves by 240 + 100 + 480 = 820.
        k.y += m.rang + 100 + m.rang * k.en_attente;
        k.en_attente = 0;
        ++k.nb_rangs;
    }
    p.y = k.y;
    p.lx = seconde ? 5670 : 35;
    p.ly = k.y;
    p.lw = m.lw;
    p.lh = m.rang;
    p.cx = p.lx + m.lw + 30;
    p.cy = k.y;
    p.cw = largeur_format(champ, c, m, p.cw);
    // The window's stored positions may replace the computed ones through these pointers. The
    // cursor is not passed, so a field moved this way does not shift the fields that follow it.
    champ_dw_position(champ, &p.lx, &p.ly, &p.lw, &p.lh, 1);
    champ_dw_position(champ, &p.cx, &p.cy, &p.cw, &p.ch, 0);
    // Decides whether the next field may share this row. After a second column the answer is no
    // (0); a wide field records 80, above the limit of 40, and so keeps its row to itself.
    k.precedente = seconde ? 0 : memo ? 72 - m.l : large ? 80 : largeur + m.l;
    // Added rather than assigned, because both columns of a row can owe lines.
    k.en_attente += sup;
    k.lignes_sup += sup;
    return p;
}

/* The single-record layout of the shown fields; `ecrire` gets each one. */
curseur disposer(const std::vector<int32_t>& champs, const mesures& m, bool navigation,
                 const std::function<void(int32_t, const gen_champ_ligne&, const place&)>& ecrire)
{
    curseur k;
    // Starts one text line above the origin because the first field always opens a row. With m.h
    // 200 and m.rang 240 the first row lands at 140, or at 540 when two lines are kept free for
    // the navigation combo box.
    k.y = (navigation ? 2 * m.h : 0) - m.h;
    for (int32_t i : champs) {
        gen_champ_ligne c = gen_lire<gen_champ_ligne>(gen_champ, i);
        if (c.cache) continue;
        place p = placer(i, c, m, k);
        // Without a callback the layout is only measured, which is how the form's height is
        // estimated before anything is written.
        if (ecrire) ecrire(i, c, p);
    }
    return k;
}

/* What one window's procedure needs while it is written. */
struct forme {
    int32_t module, fenetre;
    gen_fenetre_ligne f;
    std::string prefixe, nom;
    int32_t ops = 0;
    mesures m;
    std::vector<int32_t> champs;
    std::string texte;          /* the procedure's body, written at its end */

    void lignes(std::initializer_list<int32_t> n) { texte += c_lignes(n); }
    // The template line is itself the format string, so the arguments must match its markers in
    // number, order and type; strings are passed as C strings.
    template <class... A>
    void format(int32_t ligne, A... a)
    {
        texte += pb_formater(c_lignes({ligne}).c_str(), a...);
    }
    // Sends the pending text to the output and empties the buffer. It must run before any other
    // function that calls c_ecrire itself, or that function's lines would come out ahead of the
    // text still held here.
    void vider()
    {
        c_ecrire(texte);
        texte.clear();
    }
};

// The operation tests pass a masked bit such as 4, not 1; the conversion to bool turns any
// non-zero value into True.
const char* vf(bool b) { return b ? "True" : "False"; }

/* The record source: SELECT, FROM, WHERE and ORDER BY, built at run time. */
void source_ecrire(forme& s)
{
    // For the user DBA the selected columns are written without an owner; for others the connected
    // user's name is passed in front of the table.
    const bool dba = std::strcmp(cnx_utilisateur, "DBA") == 0;
    std::vector<int32_t> colonnes;
    // Two passes put the columns of visible fields first and those of hidden fields after them.
    // Fields without a valid column are left out of the SELECT.
    for (int cache = 0; cache < 2; ++cache)
        for (int32_t i : s.champs) {
            gen_champ_ligne c = gen_lire<gen_champ_ligne>(gen_champ, i);
            if (bool(c.cache) == bool(cache) && c.colonne >= 0 && c.colonne < gen_nb(gen_colonne))
                colonnes.push_back(c.colonne);
        }
    // Primary key columns of the window's table that no field carries, visible or hidden, are
    // added so that each record still holds its whole key.
    int32_t nbc = gen_nb(gen_colonne);
    for (int32_t i = 0; i < nbc; ++i) {
        gen_colonne_ligne c = gen_lire<gen_colonne_ligne>(gen_colonne, i);
        if (c.table == s.f.table && c.est_cle_primaire) {
            bool vue = false;
            for (int32_t ch : s.champs) vue = vue || gen_lire<gen_champ_ligne>(gen_champ, ch).colonne == i;
            if (!vue) colonnes.push_back(i);
        }
    }
    s.lignes({938});
    for (size_t k = 0; k < colonnes.size(); ++k) {
        const int32_t col = colonnes[k];
        const std::string t = c_table_sql(gen_lire<gen_colonne_ligne>(gen_colonne, col).table), c = c_colonne_sql(col);
        const char* sep = k + 1 < colonnes.size() ? "," : "";
        if (dba) s.format(918, t.c_str(), c.c_str(), sep);
        else s.format(917, cnx_utilisateur, t.c_str(), c.c_str(), sep);
    }
    // The first buffer is used twice: the FROM text has already been copied into the procedure's
    // body when the ORDER BY is written over it.
    std::string tampon(32000, '\0'), second(32000, '\0');
    access_jointures_ecrire(s.fenetre, tampon.data(), second.data(), 1);
    s.format(940, tampon.c_str());
    std::string where;
    for (int32_t i : s.champs) {
        gen_champ_ligne c = gen_lire<gen_champ_ligne>(gen_champ, i);
        if (!c.condition || c.colonne < 0 || c.colonne >= nbc) continue;
        int32_t nbr = gen_nb(gen_regle_champ);
        // Only the field's first rule of code 9 is considered, since the loop stops there even
        // when that rule yields no condition. A rule text without a quote yields none.
        for (int32_t r = 0; r < nbr; ++r) {
            gen_regle_champ_ligne regle = gen_lire<gen_regle_champ_ligne>(gen_regle_champ, r);
            if (regle.champ != i || regle.code != 9) continue;
            const std::string spec = regle.texte;
            size_t q = spec.find_first_of("'\"");
            if (q != std::string::npos) {
                char valeur[sizeof regle.texte + 2];
                str_ncpy(g_pb.ctx, valeur, spec.c_str() + q, sizeof regle.texte);
                if (valeur_defaut_normaliser(valeur, c.classe_type)) {
                    // The operator is whatever runs from the first comparison sign to the quote,
                    // and "=" when no sign comes before it. From >= 'A' the operator is ">= " and
                    // the value starts at the quote. Conditions of several fields are joined with
                    // AND.
                    size_t o = spec.find_first_of("=><");
                    std::string op = o < q ? spec.substr(o, q - o) : "=";
                    if (!where.empty()) where += " AND ";
                    where += pb_formater("%s.%s %s %s", c_table_sql(gen_lire<gen_colonne_ligne>(gen_colonne, c.colonne).table).c_str(),
                                        c_colonne_sql(c.colonne).c_str(), op.c_str(), valeur);
                }
            }
            break;
        }
    }
    if (!where.empty()) s.format(941, c_basic_texte(where.c_str()).c_str());
    order_by_ecrire(s.fenetre, tampon.data());
    if (tampon[0]) s.format(942, tampon.c_str());
    // The semicolon ends the statement, so it has to follow the optional WHERE and ORDER BY lines.
    s.texte += "\t\tselect_string = select_string + \";\"";
    s.lignes({937});
}

/* Enabled and DefaultValue of a field's control. */
void saisie_lire(const forme& s, int32_t champ, const gen_champ_ligne& c, const char** actif, std::string* defaut)
{
    char valeur[sizeof(gen_regle_champ_ligne::texte) + 2];
    // The result says that a default rule exists, not that its text is usable: champ_valeur_defaut
    // returns 1 with an empty text when no rule could be normalised, and the field still counts as
    // having a default below.
    int a_defaut = champ_valeur_defaut(champ, c.classe_type, valeur);
    const bool ajout = s.ops & OP_ADD, modif = s.ops & OP_CHG;
    bool oui = true;
    // When the form neither adds nor changes records, only search fields stay enabled. A field
    // with a default is also disabled where nothing can be added, unless it has a lookup or is a
    // search field: with OP_CHG alone it gives False, with OP_ADD True.
    if (!ajout && !modif && !c.recherche) oui = false;
    if (a_defaut && !ajout && !c.regle_lookup && !c.recherche) oui = false;
    *actif = vf(oui);
    *defaut = c_basic_texte(valeur);
}

/* The button that opens a field's lookup form. */
void bouton_recherche(forme& s, int32_t champ, const gen_champ_ligne& c, int32_t x, int32_t y)
{
    // Both start empty because champ_lien_trouver leaves them untouched when it finds no link.
    // Their sizes are the limits that function copies with.
    char fenetre[34] = "", cible[31] = "";
    champ_lien_trouver(champ, fenetre, cible);
    s.format(953, "acDetail", x, y, 400, 360, "...", c.nom, 12, "True");
    s.format(955, c.nom, s.prefixe.c_str(), fenetre, s.nom.c_str());
}

/* A field of the single-record layout: its control, its label, its buttons. */
void champ_ecrire(forme& s, int32_t champ, const gen_champ_ligne& c, const place& p)
{
    const char* actif;
    std::string defaut;
    saisie_lire(s, champ, c, &actif, &defaut);
    const std::string libelle = c_basic_texte(c.libelle);
    // A field with no column behind it gets a constant expression as its source instead of a name.
    const char* colonne = c.colonne >= 0 ? c.nom : "=0";
    char style[11] = "";
    bool liste = false;
    // The domain number is checked against the table first, and a field without a valid domain
    // falls through to a plain text box. The edit style is read only for a list domain, so it
    // stays empty otherwise.
    if (c.no_domaine >= 0 && c.no_domaine < gen_nb(gen_domaine))
        liste = gen_lire<gen_domaine_ligne>(gen_domaine, c.no_domaine).genre_valeur == 2;
    if (liste) champ_style_edition(champ, style);
    // Shared by the three kinds of control and called after each one's own line, so that the
    // generated code creates the control before its label.
    auto etiquette = [&] { s.format(948, "acDetail", c.nom, p.lx, p.ly, c.nom, libelle.c_str(), p.lw, 3, "False"); };
    if (liste && style[0] && std::strcmp(style, "RB") == 0) {
        s.format(949, "acOptionGroup", colonne, p.cx, p.cy, p.cw, p.ch, libelle.c_str(), actif, defaut.c_str());
        etiquette();
        // The values come out in sorted order because acces_formulaire_generer sorts
        // gen_domaine_valeur beforehand; the number given to each button below is its rank in that
        // order.
        std::vector<gen_domaine_valeur_ligne> valeurs;
        int32_t nb = gen_nb(gen_domaine_valeur);
        size_t plus_long = 0;
        for (int32_t i = 0; i < nb; ++i) {
            gen_domaine_valeur_ligne v = gen_lire<gen_domaine_valeur_ligne>(gen_domaine_valeur, i);
            if (v.domaine != c.no_domaine) continue;
            valeurs.push_back(v);
            plus_long = std::max(plus_long, nb_car(v.valeur));
        }
        // Buttons run left to right inside the group, all spaced by the longest value plus two
        // characters: a longest value of 6 at a width of 100 gives a step of 800.
        int32_t x = p.cx + 250;
        const int32_t y = p.y + s.m.h / 2, ye = p.y + tronquer(0.4 * s.m.h);
        for (size_t k = 0; k < valeurs.size(); ++k) {
            const std::string bouton = pb_formater("%s%d", libelle.c_str(), int(k));
            const std::string valeur = c_basic_texte(valeurs[k].valeur);
            s.format(950, "acOptionButton", libelle.c_str(), x, y, 260, 240, bouton.c_str(), int(k));
            const std::string nom = bouton + "_" + valeur;
            s.format(948, "acDetail", "", x + tronquer(s.m.w) + 72, ye, nom.c_str(), valeur.c_str(),
                     tronquer(double(nb_car(valeurs[k].valeur) + 1) * s.m.w), 1, "False");
            x += tronquer(double(plus_long + 2) * s.m.w);
        }
    } else if (liste && style[0]) {
        s.format(949, "acCheckBox", colonne, p.cx, p.cy + 50, p.cw, p.ch, libelle.c_str(), actif, defaut.c_str());
        etiquette();
    } else {
        s.format(c.classe_type == 6 ? 952 : 949, "acTextBox", colonne, p.cx, p.cy, p.cw, p.ch, libelle.c_str(), actif,
                 defaut.c_str());
        etiquette();
    }
    // Uses the control's final position, after any stored one has been applied, so the button
    // follows a control that was moved.
    if (c.regle_lookup) bouton_recherche(s, champ, c, p.cx + p.cw + 360, p.cy);
}



/* Tabular layout: one column per shown field, labels in the header. */
void tableau_ecrire(forme& s, bool navigation)
{
    const mesures& m = s.m;
    // The labels share the header with the navigation combo box, so they move down two text lines
    // when there is one.
    const int32_t y_etiquette = navigation ? 2 * m.h : 8;
    const bool sans_recherche = s.f.genre == 3 && (s.ops & OP_ATT);
    int32_t x = 10;
    for (int32_t i : s.champs) {
        gen_champ_ligne c = gen_lire<gen_champ_ligne>(gen_champ, i);
        if (c.cache) continue;
        const size_t lib = nb_car(c.libelle);
        int32_t largeur;
        // A label longer than the field sets the column's width: 13 characters at a width of 100
        // give 14 * 100 * 4 / 7 = 800. Otherwise the content decides, counted as at most 60
        // characters.
        if (lib > size_t(c.largeur)) largeur = tronquer(double(lib + 1) * m.w * 4 / 7);
        else if (c.largeur > 60) largeur = tronquer(20 + 60 * m.w * 4 / 7);
        else largeur = tronquer(m.w / (c.classe_type == 1 ? 0.9 : 1.75) * c.largeur + 20);
        largeur = largeur_format(i, c, m, largeur);
        const char* actif;
        std::string defaut;
        saisie_lire(s, i, c, &actif, &defaut);
        const std::string libelle = c_basic_texte(c.libelle);
        s.format(947, "acHeader", c.nom, x, y_etiquette, libelle.c_str());
        s.format(c.classe_type == 6 ? 952 : 949, "acTextBox", c.colonne >= 0 ? c.nom : "=0", x, 8, largeur, m.rang,
                 libelle.c_str(), actif, defaut.c_str());
        if (c.regle_lookup && !sans_recherche) {
            // The next column starts after the button. From x 10 with a width of 420, the button
            // stands at 442 and the next column at 854.
            const int32_t bx = x + largeur + 12;
            bouton_recherche(s, i, c, bx, 8);
            x = bx + 412;
        } else {
            x += largeur + 12;
        }
    }
    if (s.f.genre == 5) {
        for (int32_t i : s.champs) {
            char condition[C_CONDITION_MAX];
            // Each call clears c_code_texte and the condition, so the text must be written out
            // before the next field is tried. Hidden fields are tried too, as a link may target
            // them.
            int r = (s.ops & OP_ATT) ? lookup_retour_update(i, s.prefixe.c_str(), condition)
                                     : lookup_retour_affectations(i, s.prefixe.c_str(), condition);
            if (r) s.format(957, c_code_texte.c_str(), condition);
        }
    }
    if (s.f.genre == 3 && (s.ops & OP_ATT)) {
        const int32_t maitre = c_maitre_trouver(s.f);
        const std::string titre = c_basic_texte(pb_parametres.attach_title);
        /* The lookup form of the detail's own table: its double-click sets
        ** the chosen row's link to the master (lookup_retour_update), which
        ** keys the UPDATE on that form's rows. */
        s.format(953, "acHeader", x, y_etiquette, 1100, 360, titre.c_str(), "Attach", 8, "True");
        s.format(955, "Attach", s.prefixe.c_str(), s.f.table_nom_code, s.nom.c_str());
        int32_t ca[11], fa[11], cb[11], fb[11];
        // The detach button needs the DET operation, a master window and at least one join column,
        // because its code works on the first joined column of this form's table.
        if ((s.ops & OP_DET) && maitre >= 0 && champs_jointure_trouver(maitre, s.fenetre, ca, fa, cb, fb) > 0) {
            const std::string titre_d = c_basic_texte(pb_parametres.detach_title);
            const std::string cle = c_colonne_sql(c_cle_primaire(s.f.table));
            s.format(953, "acDetail", x, 8, 1100, 360, titre_d.c_str(), "Detach", 8, "True");
            s.format(975, "Detach", c_table_sql(s.f.table).c_str(), c_colonne_sql(cb[0]).c_str(), cle.c_str(),
                     cle.c_str());
        }
        s.lignes({968});
    }
}

/* The sub-forms of a window of kind 2: its detail windows below its fields. */
void sous_formes_ecrire(forme& s, curseur& k)
{
    const mesures& m = s.m;
    int32_t nb = gen_nb(gen_fenetre);
    for (int32_t d = 0; d < nb; ++d) {
        gen_fenetre_ligne df = gen_lire<gen_fenetre_ligne>(gen_fenetre, d);
        if (df.genre != 3 || df.module != s.f.module || df.action != s.f.action) continue;
        // Leaves room for the lines still owed by the last fields, then clears them so that a
        // second sub-form does not count them again.
        k.y += m.rang + 100 + k.en_attente * m.h;
        k.en_attente = 0;
        s.format(954, "", "", 35, k.y, 4620, m.rang, c_basic_texte(df.nom).c_str(),
                 c_basic_texte(df.description).c_str(), 1, 10, 700);
        k.y += m.rang + 100;
        int64_t somme = 0;
        for (int32_t i : champs_de(d)) {
            gen_champ_ligne c = gen_lire<gen_champ_ligne>(gen_champ, i);
            if (!c.cache) somme += std::max<int64_t>(int64_t(nb_car(c.libelle)) + 1, c.largeur);
        }
        // Each visible column counts for the larger of its label plus one and its width. A sum of
        // 50 at a character width of 100 gives 5180; the result is capped at 14000.
        const int32_t largeur = std::min<int32_t>(tronquer(m.w * double(somme)) + 180, 14000);
        const std::string nom = nom_forme(s.prefixe.c_str(), df.table_nom_code, false);
        int32_t ca[11], fa[11], cb[11], fb[11];
        int n = champs_jointure_trouver(s.fenetre, d, ca, fa, cb, fb);
        std::string maitres, enfants;
        // The two lists are built in step, since the first name of one pairs with the first of the
        // other. A joined column that has a field goes by the field's name, otherwise by its
        // column name; without a join both lists stay empty.
        for (int j = 0; j < n; ++j) {
            if (j) {
                maitres += pb_parametres.list_separator;
                enfants += pb_parametres.list_separator;
            }
            maitres += fa[j] >= 0 ? std::string(gen_lire<gen_champ_ligne>(gen_champ, fa[j]).nom) : c_colonne_sql(ca[j]);
            enfants += fb[j] >= 0 ? std::string(gen_lire<gen_champ_ligne>(gen_champ, fb[j]).nom) : c_colonne_sql(cb[j]);
        }
        s.format(951, 35, k.y, largeur, nom.c_str(), nom.c_str(), maitres.c_str(), enfants.c_str());
        k.y += 2880;
    }
}

}  // namespace

// Generates one window from start to end, and does nothing when either number is out of range. The
// order matters: measures come before layout, and the head is written out before the navigation
// combo box, which comes before the fields.
void acces_formulaire_generer(int32_t module, int32_t fenetre)
{
    if (module < 0 || module >= gen_nb(gen_module) || fenetre < 0 || fenetre >= gen_nb(gen_fenetre)) return;
    forme s;
    s.module = module;
    s.fenetre = fenetre;
    s.f = gen_lire<gen_fenetre_ligne>(gen_fenetre, fenetre);
    s.prefixe = gen_lire<gen_module_ligne>(gen_module, module).prefixe;

    /* Preparation. */
    vec_trier(g_pb.ctx, gen_domaine_valeur, domaine_valeur_comparer);
    // The aliases built here are released by the last call of the procedure; an early return added
    // in between would skip that release.
    jointure_alias_construire(fenetre);
    const bool tabulaire = s.f.genre == 3 || s.f.genre == 4 || s.f.genre == 5;
    s.nom = nom_forme(s.prefixe.c_str(), s.f.table_nom_code, s.f.genre == 5);
    const std::string commentaire = pb_formater(texte_ligne_lire(737), s.f.nom);
    sortie_ecrire(s.nom.c_str(), commentaire.c_str(), 8, 1);
    s.ops = operations_lire(fenetre);
    s.champs = champs_de(fenetre);
    s.m = mesurer(fenetre, s.champs);
    // These two shared values give navigation_combo_generer the width of its combo box, so they
    // must be set before it is called.
    c_largeur_car = s.m.w;
    c_largeur_libelle = s.m.l;
    if (!tabulaire) {
        curseur k = disposer(s.champs, s.m, false, nullptr);
        // Ten rows of 240 with 3 extra lines of 200 give 265 * 10 + 600 + 40 = 3290. A non-zero
        // height stored for the window then replaces the estimate.
        s.f.hauteur = (s.m.rang + 25) * k.nb_rangs + k.lignes_sup * s.m.h + 40;
        int32_t x = 0, y = 0, l = 0, h = 0;
        fenetre_dw_position(fenetre, &x, &y, &l, &h);
        if (h) s.f.hauteur = h;
    } else {
        s.f.hauteur = s.m.rang;
    }
    // The row is read again and only its height changed before it goes back, so the table keeps
    // its other values.
    gen_fenetre_ligne ecrite = gen_lire<gen_fenetre_ligne>(gen_fenetre, fenetre);
    ecrite.hauteur = s.f.hauteur;
    gen_ecrire(gen_fenetre, fenetre, ecrite);

    /* The procedure's head, its record source and caption. */
    const int32_t vue = s.f.genre == 4 ? 922 : (s.f.genre == 3 || s.f.genre == 5) ? 927 : 928;
    s.texte += pb_formater(c_lignes({921, 923, vue}).c_str(), s.nom.c_str(), vf(s.ops & OP_ADD), vf(s.ops & OP_DEL),
                          vf(s.ops & OP_CHG));
    source_ecrire(s);
    std::string titre;
    if (s.f.action >= 0 && s.f.action < gen_nb(gen_action)) titre = gen_lire<gen_action_ligne>(gen_action, s.f.action).titre;
    s.format(925, c_basic_texte(titre.c_str()).c_str(), "", "", "", "");
    s.vider();

    /* The navigation combo box writes itself. */
    const bool navigation = navigation_combo_generer(module, fenetre, tabulaire ? 1 : 0) != 0;

    if (tabulaire) {
        tableau_ecrire(s, navigation);
    } else {
        // The same layout as the estimate, now writing each field. The combo box only shifts the
        // starting y, which plays no part in choosing columns, so the rows break at the same
        // fields.
        curseur k = disposer(s.champs, s.m, navigation,
                             [&](int32_t i, const gen_champ_ligne& c, const place& p) { champ_ecrire(s, i, c, p); });
        if (s.f.genre == 2) sous_formes_ecrire(s, k);
    }
    s.format(946, s.nom.c_str());
    s.vider();
    c_ecrire("");
    jointure_alias_liberer();
}
