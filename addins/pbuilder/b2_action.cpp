/*
** addins/pbuilder/b2_action.cpp  --  the parser of the action language
**
** A query, display or navigation action of the model names, in a short
** statement, the window it opens (with a parameter and the names it carries
** over) or the window or module it goes to:
**
**     WINDOW name            WINDOW name(p)          WINDOW name{p}
**     WINDOW name(p).{a, b}  WINDOW name(p).({a}, {b})
**     GOTO target            GOTOMODULE target       (and FENETRE, ALLER, ALLERMODULE)
**
** The parser checks a statement and leaves its names, as typed, in the
** table of `action_analyse`: the window or target first, then the
** parameter, then the listed names.  Texts come from the model, so every
** byte sequence must be answered (accepted or refused) without reading past
** the text's end or writing past the table: a name is cut on a whole
** character within its 40 bytes, and a statement that would bring more than
** 50 names is refused rather than silently shortened.
**
** The scanner's choice depends only on the token it gave last, so the
** grammar's brackets and continuations are enforced there; the parser is a
** table-driven LALR(1) automaton with default reductions taken without a
** lookahead (after GOTO target the rest of the text is never scanned).
**
** Interface (pb_int.h):  action_analyse, action_initialiser, action_analyser,
**                        action_lire_jeton, action_lire_nom, action_delimiteur,
**                        action_erreur
** Calls:                 platform/base (str_next, str_upper, str_ascii)
*/
#include "addins/pbuilder/pb_int.h"

#include "platform/base/str.h"

#include <cassert>
#include <cstring>

action_etat action_analyse;
char (&noms)[ACTION_NB_NOMS][ACTION_TAILLE_NOM] = action_analyse.noms;
int32_t& nb_noms = action_analyse.nb_noms;

namespace {

/* Token codes of the automaton; 256 is the error token, which no state shifts. */
enum : int32_t {
    MOT_FENETRE = 257,
    NOM_FENETRE = 258,
    MOT_ALLER = 259,
    MOT_ALLER_MODULE = 260,
    CIBLE = 261,
    PARAMETRE = 262,
    NOM_LISTE = 263,
    NOM_GROUPE = 264,
    FIN = 265,
    POINT = 266,
    VIRGULE_LISTE = 267,
    VIRGULE_GROUPES = 268,
    PAR_OUVRANTE = 269,
    PAR_FERMANTE = 270,
    ACC_OUVRANTE = 271,
    ACC_FERMANTE = 272,
    LISTE_OUVRANTE = 273,
    LISTE_FERMANTE = 274,
    GROUPES_OUVRANTE = 275,
    GROUPES_FERMANTE = 276,
    GROUPE_OUVRANTE = 277,
    GROUPE_FERMANTE = 278,
    ERREUR = 999,
};

/* ---- the scanner ------------------------------------------------------ */

struct mot_cle {
    const char* texte;  /* with its trailing blank, which belongs to it */
    int32_t jeton;
};
/* In this order: "GOTO " is tried before "GOTOMODULE ", which its blank tells apart. */
constexpr mot_cle mots_cles[] = {
    {"WINDOW ", MOT_FENETRE}, {"FENETRE ", MOT_FENETRE},          {"GOTO ", MOT_ALLER},
    {"ALLER ", MOT_ALLER},    {"GOTOMODULE ", MOT_ALLER_MODULE}, {"ALLERMODULE ", MOT_ALLER_MODULE},
};

contexte_module* ctx() { return g_pb.ctx; }

int32_t mot_cle_lire(action_etat& a)
{
    /* Folded on a copy: the statement belongs to the caller and is read only. */
    char tete[20] = {};
    std::strncpy(tete, a.curseur, 15);
    str_ascii(ctx(), str_upper(ctx(), tete));
    for (const mot_cle& m : mots_cles) {
        size_t n = std::strlen(m.texte);
        /* Folding never lengthens a text, so the statement holds at least n bytes here. */
        if (std::strncmp(tete, m.texte, n) == 0) {
            a.curseur += n;
            return m.jeton;
        }
    }
    return ERREUR;
}

/* A name may start here: not the end of the text, not a delimiter (blanks were skipped). */
bool nom_possible(const char* p) { return *p && !action_delimiteur(static_cast<unsigned char>(*p)); }

/* Reads the name at the cursor as the token `jeton`; a name the table has no room for refuses the statement. */
int32_t nom_jeton(int32_t jeton)
{
    char nom[ACTION_TAILLE_NOM] = {};
    return action_lire_nom(nom) ? jeton : ERREUR;
}

/* A lookup window's name begins with "LUP_", in any case. */
bool nom_recherche(const char* nom)
{
    char tete[5] = {};
    std::strncpy(tete, nom, 4);
    for (char& c : tete)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return std::strcmp(tete, "LUP_") == 0;
}

/* One token, chosen by the token given last. */
int32_t jeton_suivant(action_etat& a)
{
    const char c = *a.curseur;
    auto avancer = [&](int32_t j) {
        ++a.curseur;
        return j;
    };
    switch (a.jeton_prec) {
    case 0: return mot_cle_lire(a);
    case MOT_FENETRE:
        if (!nom_possible(a.curseur)) return ERREUR;
        if (nom_jeton(NOM_FENETRE) == ERREUR) return ERREUR;
        if (nom_recherche(a.noms[a.nb_noms - 1])) a.forme = 4;
        return NOM_FENETRE;
    case NOM_FENETRE:
        /* What follows a lookup window's name is not looked at. */
        if (a.forme == 4 || c == 0) return FIN;
        if (c == '(') {
            a.crochet = 1;
            return avancer(PAR_OUVRANTE);
        }
        if (c == '{') {
            a.crochet = 2;
            a.forme = 2;
            return avancer(ACC_OUVRANTE);
        }
        return ERREUR;
    case PAR_OUVRANTE:
    case ACC_OUVRANTE: return nom_possible(a.curseur) ? nom_jeton(PARAMETRE) : ERREUR;
    case PARAMETRE:
        if (c == ')' && a.crochet == 1) return avancer(PAR_FERMANTE);
        if (c == '}' && a.crochet == 2) return avancer(ACC_FERMANTE);
        return ERREUR;
    case PAR_FERMANTE:
    case ACC_FERMANTE:
        if (c == 0) return FIN;
        /* The dotted continuation follows a parenthesised parameter only. */
        if (c == '.' && a.forme != 2) return avancer(POINT);
        return ERREUR;
    case POINT:
        if (c == '{') return avancer(LISTE_OUVRANTE);
        if (c == '(') return avancer(GROUPES_OUVRANTE);
        return ERREUR;
    case LISTE_OUVRANTE:
    case VIRGULE_LISTE: return nom_possible(a.curseur) ? nom_jeton(NOM_LISTE) : ERREUR;
    case NOM_LISTE:
        if (c == ',') return avancer(VIRGULE_LISTE);
        if (c == '}') return avancer(LISTE_FERMANTE);
        return ERREUR;
    case LISTE_FERMANTE:
    case GROUPES_FERMANTE: return c == 0 ? FIN : ERREUR;
    case GROUPES_OUVRANTE:
    case VIRGULE_GROUPES: return c == '{' ? avancer(GROUPE_OUVRANTE) : ERREUR;
    case GROUPE_OUVRANTE: return nom_possible(a.curseur) ? nom_jeton(NOM_GROUPE) : ERREUR;
    case NOM_GROUPE: return c == '}' ? avancer(GROUPE_FERMANTE) : ERREUR;
    case GROUPE_FERMANTE:
        if (c == ')') return avancer(GROUPES_FERMANTE);
        if (c == ',') return avancer(VIRGULE_GROUPES);
        return ERREUR;
    case MOT_ALLER:
    case MOT_ALLER_MODULE: return nom_possible(a.curseur) ? nom_jeton(CIBLE) : ERREUR;
    /* After a target the rest of the text is not looked at. */
    case CIBLE: return FIN;
    default: return ERREUR;
    }
}

/* ---- the automaton ---------------------------------------------------- */

/* Nonterminals, numbered for the goto table. */
enum : uint8_t { TEXTE_ACTION, INSTRUCTION, LISTE, GROUPES, GROUPE, OUVRANTE, FERMANTE };

/* Productions 1 to 16: left side and number of symbols on the right. */
struct production {
    uint8_t gauche;
    uint8_t longueur;
};
constexpr production productions[17] = {
    {0, 0},
    {TEXTE_ACTION, 1},                                                   /* texte_action : instruction */
    {INSTRUCTION, 3},  {INSTRUCTION, 6}, {INSTRUCTION, 10}, {INSTRUCTION, 10},
    {INSTRUCTION, 2},  {INSTRUCTION, 2},                                 /* GOTO, GOTOMODULE */
    {LISTE, 1},        {LISTE, 3},       {GROUPES, 1},      {GROUPES, 3},
    {GROUPE, 3},       {OUVRANTE, 1},    {OUVRANTE, 1},     {FERMANTE, 1}, {FERMANTE, 1},
};

constexpr int NB_ETATS = 35;

/* Shifts, state by state. */
struct decalage {
    uint8_t etat;
    int16_t jeton;
    uint8_t suivant;
};
constexpr decalage decalages[] = {
    {0, MOT_FENETRE, 1},       {0, MOT_ALLER, 2},           {0, MOT_ALLER_MODULE, 3},
    {1, NOM_FENETRE, 5},       {2, CIBLE, 6},               {3, CIBLE, 7},
    {5, FIN, 8},               {5, PAR_OUVRANTE, 9},        {5, ACC_OUVRANTE, 10},
    {11, PARAMETRE, 12},       {12, PAR_FERMANTE, 13},      {12, ACC_FERMANTE, 14},
    {15, FIN, 16},             {15, POINT, 17},             {17, LISTE_OUVRANTE, 18},
    {17, GROUPES_OUVRANTE, 19}, {18, NOM_LISTE, 20},        {19, GROUPE_OUVRANTE, 22},
    {21, LISTE_FERMANTE, 25},  {21, VIRGULE_LISTE, 26},     {22, NOM_GROUPE, 27},
    {23, GROUPES_FERMANTE, 28}, {23, VIRGULE_GROUPES, 29},  {25, FIN, 30},
    {26, NOM_LISTE, 31},       {27, GROUPE_FERMANTE, 32},   {28, FIN, 33},
    {29, GROUPE_OUVRANTE, 22},
};

/* Default reduction of each state; 0 where the state only shifts (an error when none applies). */
constexpr uint8_t reduction_defaut[NB_ETATS] = {
    0, 0, 0, 0, 1, 0, 6, 7, 2, 13, 14, 0, 0, 15, 16, 0, 3, 0,
    0, 0, 8, 0, 0, 0, 10, 0, 0, 0, 0, 0, 4, 9, 12, 5, 11,
};

struct branchement {
    uint8_t etat;
    uint8_t symbole;
    uint8_t suivant;
};
constexpr branchement branchements[] = {
    {0, INSTRUCTION, 4}, {5, OUVRANTE, 11}, {12, FERMANTE, 15}, {18, LISTE, 21},
    {19, GROUPES, 23},   {19, GROUPE, 24},  {29, GROUPE, 34},
};

bool decale(int etat)
{
    for (const decalage& d : decalages)
        if (d.etat == etat) return true;
    return false;
}

int decalage_trouver(int etat, int32_t jeton)
{
    for (const decalage& d : decalages)
        if (d.etat == etat && d.jeton == jeton) return d.suivant;
    return -1;
}

int branchement_trouver(int etat, uint8_t symbole)
{
    for (const branchement& b : branchements)
        if (b.etat == etat && b.symbole == symbole) return b.suivant;
    return -1;
}

constexpr int TAILLE_PILE = 20;

}  // namespace

/* ---- interface ---------------------------------------------------------- */

int action_delimiteur(unsigned char c)
{
    return c == '(' || c == ')' || c == '{' || c == '}' || c == '.' || c == ',' || c == ';';
}

void action_erreur(const char*)
{
    /* The callers decide what a refused statement means; nothing is shown here. */
}

void action_texte_fixer(const char* texte) { action_initialiser(texte); }

void action_initialiser(const char* texte)
{
    action_etat& a = action_analyse;
    a.curseur = texte ? texte : "";
    a.jeton_prec = 0;
    a.crochet = 0;
    a.forme = 0;
    a.nb_noms = 0;
    std::memset(a.noms, 0, sizeof a.noms);
}

int action_lire_nom(char* tampon)
{
    action_etat& a = action_analyse;
    const char* p = a.curseur;
    size_t n = 0;
    /* The whole name is consumed; only its whole characters within 40 bytes are kept. */
    bool complet = true;
    while (*p && *p != ' ' && !action_delimiteur(static_cast<unsigned char>(*p))) {
        const char* s = str_next(ctx(), p);
        size_t l = size_t(s - p);
        if (complet && n + l <= ACTION_TAILLE_NOM - 1) {
            std::memcpy(tampon + n, p, l);
            n += l;
        } else {
            complet = false;
        }
        p = s;
    }
    tampon[n] = 0;
    a.curseur = p;
    if (a.nb_noms >= ACTION_NB_NOMS) return 0;
    std::memcpy(a.noms[a.nb_noms], tampon, n + 1);
    ++a.nb_noms;
    return 1;
}

int32_t action_lire_jeton()
{
    action_etat& a = action_analyse;
    while (*a.curseur == ' ' || *a.curseur == '\t') a.curseur = str_next(ctx(), a.curseur);
    a.jeton_prec = jeton_suivant(a);
    return a.jeton_prec;
}

int32_t action_analyser()
{
    int pile[TAILLE_PILE];
    int sommet = 0;
    pile[0] = 0;
    int32_t jeton = -1;  /* no lookahead held */
    for (;;) {
        int etat = pile[sommet];
        if (decale(etat)) {
            if (jeton < 0) {
                jeton = action_lire_jeton();
                if (jeton < 0) jeton = 0;
            }
            int suivant = decalage_trouver(etat, jeton);
            if (suivant >= 0) {
                if (sommet + 1 >= TAILLE_PILE) {
                    action_erreur("pcyacc internal stack overflow");
                    return 1;
                }
                pile[++sommet] = suivant;
                jeton = -1;
                continue;
            }
        }
        int r = reduction_defaut[etat];
        if (r == 0) {
            action_erreur("syntax error");
            return 1;
        }
        if (r == 1) return 0;
        sommet -= productions[r].longueur;
        /* A reduction pops at least one state, so the push that follows always has room. */
        int suivant = branchement_trouver(pile[sommet], productions[r].gauche);
        assert(suivant >= 0);
        pile[++sommet] = suivant;
    }
}
