/*
** repository/api/templ_int.h  --  private to the template engine (templ_*.cpp)
**
** The parsed set's records, the expression format shared by parsed
** expressions and by the results of a run, the class and keyword tables,
** and the parser's state.
*/
#pragma once

#include "repository/api/templ.h"

#include "platform/base/es.h"
#include "platform/base/mbd.h"
#include "platform/base/mparse.h"

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

/* ---- the parsed set --------------------------------------------------- */

/* Record types of the store. */
enum : int32_t {
    TEMPL_T_DECL = 0,        /* a declaration (variable), keyed by name */
    TEMPL_T_MEMBRE = 1,      /* a member of a GROUP, in written order under the group */
    TEMPL_T_DOMAINE = 2,     /* a domain, keyed by name in a space of its own */
    TEMPL_T_VAL_ENTIER = 3,  /* a value of an IDOM, keyed under its domain by number */
    TEMPL_T_VAL_TEXTE = 4,   /* a value of a CDOM, keyed under its domain by text */
};

/* A declaration.  Its name is the record's name; a GROUP's members are the
** TEMPL_T_MEMBRE children of link 0.  Expressions are variable fields
** (TEMPL_V_*): handles of expression blocks, 0 when empty. */
struct templ_decl {
    mbd_rec domaine;             /* link 0: DOM */
    hmem pref, suf, sep;
    hmem a;                      /* TEMPL body, CONN CHILD, COND TRUE, UDF property name */
    hmem null_;
    hmem pref1, suf1;
    hmem b;                      /* CONN CHILD1, COND FALSE */
    hmem fichier;                /* FILE */
    hmem parm;
    hmem var[10];
    void* fonction;              /* USERFN */
    uint32_t mots_cles;          /* bit k: keyword k was given */
    int16_t classe;              /* TEMPL_C_* */
    int16_t no_champ;            /* ATTR or CONN word in the value interface; -1 none */
    int16_t no_condition;        /* COND, IF, IFNOT; -1 none */
    uint16_t etat;               /* TEMPL_DEFINI */
    uint16_t masque_var;         /* bit n: VARn was given */
};
enum : uint32_t {
    TEMPL_V_PREF = 0, TEMPL_V_SUF, TEMPL_V_SEP, TEMPL_V_A, TEMPL_V_NULL, TEMPL_V_PREF1, TEMPL_V_SUF1,
    TEMPL_V_B, TEMPL_V_FILE, TEMPL_V_PARM, TEMPL_V_VAR0,
};

struct templ_membre {
    mbd_rec groupe;              /* link 0 */
    mbd_rec membre;              /* link 1 */
};

/* A domain; its values are the children of link 0 of the value types. */
struct templ_domaine {
    hmem null_;                  /* variable field 0 */
    hmem defaut;                 /* variable field 1 */
    uint16_t flags;              /* TEMPL_DOM_* */
};
enum : uint16_t {
    TEMPL_DOM_CDOM = 0x0001,
    TEMPL_DOM_NOCASE = 0x0002,
    TEMPL_DOM_NULL = 0x0004,
    TEMPL_DOM_DEFAUT = 0x0008,
    TEMPL_DEFINI = 0x8000,       /* of a declaration or a domain */
};

struct templ_valeur {
    mbd_rec domaine;             /* link 0, keyed */
    hmem expr;                   /* variable field 0 */
};

mbd* templ_ensemble_creer(contexte_module* ctx);

/* ---- classes and keywords ---------------------------------------------- */

enum : int16_t {
    TEMPL_C_ATTR = 0, TEMPL_C_UDF, TEMPL_C_CONN, TEMPL_C_TEMPL, TEMPL_C_GROUP, TEMPL_C_USERFN, TEMPL_C_COND,
    TEMPL_C_IDOM, TEMPL_C_CDOM, TEMPL_NB_CLASSES,
};
enum : int32_t {
    TEMPL_K_ATTR = 0, TEMPL_K_CHILD, TEMPL_K_CHILD1, TEMPL_K_DOM, TEMPL_K_FILE, TEMPL_K_IF, TEMPL_K_IFNOT,
    TEMPL_K_NULL, TEMPL_K_PARM, TEMPL_K_PREF, TEMPL_K_PREF1, TEMPL_K_SEP, TEMPL_K_SUF, TEMPL_K_SUF1,
    TEMPL_K_TRUE, TEMPL_K_FALSE, TEMPL_K_QUOTE, TEMPL_K_DQUOTE, TEMPL_K_UPPER, TEMPL_K_LOWER, TEMPL_K_NOCASE,
    TEMPL_K_EXTERN, TEMPL_NB_MOTS_CLES,
};
constexpr uint32_t templ_bit(int32_t k)
{
    return uint32_t(1) << k;
}

/* Longest name kept for a class, a keyword, a declaration or a domain. */
constexpr size_t TEMPL_NOM_MAX = 63;

/* ---- expressions ------------------------------------------------------- */

/* Item kinds. */
enum : uint16_t {
    TEMPL_I_RESULTAT = 0,        /* another result, inserted (results of a run only) */
    TEMPL_I_DECL = 1,            /* a declaration's text */
    TEMPL_I_VALEUR = 2,          /* the current value */
    TEMPL_I_MAJ = 3,             /* ... in upper case */
    TEMPL_I_MIN = 4,             /* ... in lower case */
    TEMPL_I_VAR = 5,             /* variable n of the innermost frame */
    TEMPL_I_MARGE = 6,
    TEMPL_I_LIGNE = 7,
    TEMPL_I_COLONNE = 8,
};

/* An item as the block holds it (8 bytes, unaligned in the block: read and
** write it with templ_expr_item and templ_expr_construire). */
struct templ_item {
    uint16_t position;           /* where it stands in the literal text */
    uint16_t genre;
    uint32_t decl;               /* TEMPL_I_DECL: the declaration record */
    int16_t relatif;             /* TEMPL_I_VAR .. TEMPL_I_COLONNE: a sign was written */
    int16_t nombre;
};

/* An expression block: u16 item count n; n items of 8 bytes {u16 position,
** u16 kind, u32 declaration | i16 relative, i16 number}; the literal text,
** without a zero (its length is the size - 2 - 8n). */
struct templ_expr_vue {
    uint16_t nb = 0;
    const unsigned char* items = nullptr;
    const char* texte = nullptr;
    size_t longueur = 0;
};
/* Both readers run for every item of every expression and result of a run:
** they stay inline. */
constexpr size_t TEMPL_TAILLE_ITEM = 8;
inline templ_expr_vue templ_expr_lire(const void* bloc, size_t taille)
{
    templ_expr_vue v;
    if (!bloc || taille < 2) return v;
    auto p = static_cast<const unsigned char*>(bloc);
    uint16_t n;
    std::memcpy(&n, p, 2);
    if (2 + size_t(n) * TEMPL_TAILLE_ITEM > taille) return v;
    v.nb = n;
    v.items = p + 2;
    v.texte = reinterpret_cast<const char*>(p + 2 + size_t(n) * TEMPL_TAILLE_ITEM);
    v.longueur = taille - 2 - size_t(n) * TEMPL_TAILLE_ITEM;
    return v;
}
inline templ_item templ_expr_item(const templ_expr_vue& v, uint16_t i)
{
    templ_item it{};
    const unsigned char* p = v.items + size_t(i) * TEMPL_TAILLE_ITEM;
    std::memcpy(&it.position, p, 2);
    std::memcpy(&it.genre, p + 2, 2);
    if (it.genre == TEMPL_I_RESULTAT || it.genre == TEMPL_I_DECL) {
        std::memcpy(&it.decl, p + 4, 4);
    } else {
        std::memcpy(&it.relatif, p + 4, 2);
        std::memcpy(&it.nombre, p + 6, 2);
    }
    return it;
}
/* The block's bytes; empty when there is neither item nor text. */
std::vector<unsigned char> templ_expr_construire(const std::vector<templ_item>& items, std::string_view texte);
/* The same bytes written in place, for a block allocated elsewhere: its size, then the writing. */
size_t templ_expr_taille(const std::vector<templ_item>& items, std::string_view texte);
void templ_expr_ecrire(void* bloc, const std::vector<templ_item>& items, std::string_view texte);

/* ---- the parser ---------------------------------------------------------- */

struct templ_analyse {
    contexte_module* ctx = nullptr;
    templ_contexte* templ = nullptr;
    void* user = nullptr;
    mparse* mp = nullptr;
    mbd* ensemble = nullptr;
    mparse_jeton jeton;
    bool rendu = false;          /* `jeton` was given back and comes again */
    int32_t nb_erreurs = 0;
    bool arret = false;          /* 100 errors: parsing stops */
    bool tronque = false;        /* the input ended inside a declaration */
    es_flux erreurs{};
};

/* Error codes: the rows of string list 1800. */
enum : int32_t {
    TEMPL_E_TRONQUE = 3, TEMPL_E_CLASSE = 4, TEMPL_E_MOT_CLE = 5, TEMPL_E_VARIABLE = 6, TEMPL_E_ATTRIBUT = 7,
    TEMPL_E_CONNECTEUR = 8, TEMPL_E_DOMAINE = 9, TEMPL_E_FONCTION = 10, TEMPL_E_CONDITION = 11,
    TEMPL_E_CHAINE = 12, TEMPL_E_NOMBRE = 13, TEMPL_E_MANQUE = 14, TEMPL_E_VAR_INDEFINIE = 15,
    TEMPL_E_DOM_INDEFINI = 16, TEMPL_E_VAR_DOUBLE = 17, TEMPL_E_DOM_DOUBLE = 18, TEMPL_E_VALEUR_DOUBLE = 19,
    TEMPL_E_INCOMPATIBLE = 20, TEMPL_E_UDF = 21,
};
constexpr uint32_t TEMPL_LISTE_MESSAGES = 1800;

/* Counts and writes one error (with the tokenizer's line when `avec_ligne`). */
void templ_erreur(templ_analyse& a, int32_t code, std::string_view texte, bool avec_ligne = true);
/* At the end of a failed parse: the alert, then the report closes. */
void templ_erreurs_terminer(templ_analyse& a);

/* The next token into a.jeton; false at the end of the input. */
bool templ_lire(templ_analyse& a);
/* The same inside a declaration, where the end of the input, or a token
** the tokenizer cannot deliver, is error 3. */
bool templ_suivant(templ_analyse& a);
/* Gives a.jeton back: the next read delivers it again. */
void templ_rendre(templ_analyse& a);
bool templ_est_sep(const templ_analyse& a, char c);
/* Skips to the ";" that ends the declaration, consuming it. */
void templ_sauter_fin(templ_analyse& a);
/* The first TEMPL_NOM_MAX bytes of a word, never cutting a character. */
std::string templ_nom(contexte_module* ctx, const std::string& mot);

/* The declaration or domain record of that name, created undefined on first use. */
mbd_rec templ_decl_trouver(templ_analyse& a, const std::string& nom);
mbd_rec templ_domaine_trouver(templ_analyse& a, const std::string& nom);

/* Reads one expression token.  *bloc receives the block's bytes; false when
** the expression was rejected (errors written).  A ";" in its place is
** given back. */
bool templ_analyser_expression(templ_analyse& a, std::vector<unsigned char>* bloc);
/* The domain after its name and class word, up to its ";". */
void templ_analyser_domaine(templ_analyse& a, const std::string& nom, bool cdom);
/* The whole source; the errors are counted in a. */
void templ_analyser(templ_analyse& a);
