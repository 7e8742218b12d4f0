/*
** repository/api/templ_analyser.cpp  --  the parser of template sources: declarations and their keywords
**
** One pass over the tokens; a name used before its declaration gets an
** undefined record that the declaration completes, so the set is whole at
** the end of the pass and every name still undefined is reported then.
** Typical load: a target's template file, a few thousand declarations,
** parsed once when its driver opens.  Errors are written and parsing goes
** on at the next keyword or the next ";", so that one run shows them all.
**
** Interface (templ_int.h):  templ_analyser, templ_lire, templ_suivant,
**                           templ_rendre, templ_est_sep, templ_sauter_fin,
**                           templ_nom, templ_decl_trouver, templ_domaine_trouver
** Calls:                    mparse_*, mbd_*, repi_get_fno, the caller's resolvers
*/
#include "repository/api/templ_int.h"

#include "platform/base/str.h"
#include "repository/api/repi.h"

#include <cstring>

namespace {

// The position of a word is its class number: classe_de returns the index, which is compared with
// TEMPL_C_* and indexes PERMIS, so the three orders must change together.
const char* const CLASSES[TEMPL_NB_CLASSES] = {"ATTR", "UDF", "CONN", "TEMPL", "GROUP", "USERFN", "COND", "IDOM",
                                               "CDOM"};

// Tells how the text after a keyword is read; V_DRAPEAU means that no "=" and no value follow.
enum genre_valeur { V_DRAPEAU, V_EXPR, V_ATTR, V_DOM, V_COND };

// One row per keyword; its index k is also its bit in mots_cles and in PERMIS, through
// templ_bit(k).
struct mot_cle {
    const char* mot;
    genre_valeur valeur;
    uint32_t var;               /* V_EXPR: the variable field */
    int32_t exclu;              /* the keyword it excludes, or -1 */
};

// Rows must stay in the order of the TEMPL_K_* values, since a row is found by its word and then
// used by its index. CHILD and TRUE share TEMPL_V_A, as CHILD1 and FALSE share TEMPL_V_B; this
// works because PERMIS gives the first pair to CONN and the second to COND. UDF and TEMPL keep
// their own value in TEMPL_V_A, so they must not be allowed either keyword.
const mot_cle MOTS_CLES[TEMPL_NB_MOTS_CLES] = {
    {"ATTR", V_ATTR, 0, -1},
    {"CHILD", V_EXPR, TEMPL_V_A, -1},
    {"CHILD1", V_EXPR, TEMPL_V_B, -1},
    {"DOM", V_DOM, 0, -1},
    {"FILE", V_EXPR, TEMPL_V_FILE, -1},
    {"IF", V_COND, 0, TEMPL_K_IFNOT},
    {"IFNOT", V_COND, 0, TEMPL_K_IF},
    {"NULL", V_EXPR, TEMPL_V_NULL, -1},
    {"PARM", V_EXPR, TEMPL_V_PARM, -1},
    {"PREF", V_EXPR, TEMPL_V_PREF, -1},
    {"PREF1", V_EXPR, TEMPL_V_PREF1, -1},
    {"SEP", V_EXPR, TEMPL_V_SEP, -1},
    {"SUF", V_EXPR, TEMPL_V_SUF, -1},
    {"SUF1", V_EXPR, TEMPL_V_SUF1, -1},
    {"TRUE", V_EXPR, TEMPL_V_A, -1},
    {"FALSE", V_EXPR, TEMPL_V_B, -1},
    {"QUOTE", V_DRAPEAU, 0, TEMPL_K_DQUOTE},
    {"DQUOTE", V_DRAPEAU, 0, TEMPL_K_QUOTE},
    {"UPPER", V_DRAPEAU, 0, TEMPL_K_LOWER},
    {"LOWER", V_DRAPEAU, 0, TEMPL_K_UPPER},
    {"NOCASE", V_DRAPEAU, 0, -1},
    {"EXTERN", V_DRAPEAU, 0, -1},
};

// COND takes IF and IFNOT out of this set, because its own condition already occupies
// no_condition, the field those keywords write.
constexpr uint32_t B_COMMUNS = templ_bit(TEMPL_K_DOM) | templ_bit(TEMPL_K_FILE) | templ_bit(TEMPL_K_IF) |
                               templ_bit(TEMPL_K_IFNOT) | templ_bit(TEMPL_K_NULL) | templ_bit(TEMPL_K_PREF) |
                               templ_bit(TEMPL_K_SUF) | templ_bit(TEMPL_K_QUOTE) | templ_bit(TEMPL_K_DQUOTE) |
                               templ_bit(TEMPL_K_UPPER) | templ_bit(TEMPL_K_LOWER) | templ_bit(TEMPL_K_EXTERN);

/* The keywords each class allows (IDOM and CDOM read their own words). */
const uint32_t PERMIS[TEMPL_NB_CLASSES] = {
    B_COMMUNS,
    B_COMMUNS,
    B_COMMUNS | templ_bit(TEMPL_K_CHILD) | templ_bit(TEMPL_K_CHILD1) | templ_bit(TEMPL_K_SEP),
    B_COMMUNS,
    templ_bit(TEMPL_K_FILE) | templ_bit(TEMPL_K_IF) | templ_bit(TEMPL_K_IFNOT) | templ_bit(TEMPL_K_NULL) |
        templ_bit(TEMPL_K_PREF) | templ_bit(TEMPL_K_PREF1) | templ_bit(TEMPL_K_SEP) | templ_bit(TEMPL_K_SUF) |
        templ_bit(TEMPL_K_SUF1) | templ_bit(TEMPL_K_EXTERN),
    B_COMMUNS | templ_bit(TEMPL_K_ATTR) | templ_bit(TEMPL_K_PARM),
    (B_COMMUNS & ~(templ_bit(TEMPL_K_IF) | templ_bit(TEMPL_K_IFNOT))) | templ_bit(TEMPL_K_TRUE) |
        templ_bit(TEMPL_K_FALSE),
    0,
    0,
};

// Makes keywords and classes independent of case. The cut to TEMPL_NOM_MAX is made on a copy, so
// the caller's token keeps its spelling for error messages.
std::string majuscules(contexte_module* ctx, const std::string& mot)
{
    std::string m = templ_nom(ctx, mot);
    str_upper(ctx, m.data());
    return m.c_str();
}

// Points at the fixed part of the record inside the set. Callers ask for it again after reading a
// value instead of holding the pointer across calls that may add records.
templ_decl* decl_de(templ_analyse& a, mbd_rec r)
{
    return static_cast<templ_decl*>(mbd_get_ptr2(a.ctx, a.ensemble, r, MBD_FIXE));
}

// Stores the bytes of a parsed expression in variable field `var` of the declaration.
void poser_var(templ_analyse& a, mbd_rec r, uint32_t var, const std::vector<unsigned char>& bloc)
{
    mbd_set_var(a.ctx, a.ensemble, r, var, bloc.data(), bloc.size());
}

/* An attribute or connector word of the value interface; -1 after an error. */
int32_t lire_champ(templ_analyse& a, bool connecteur)
{
    int32_t code = connecteur ? TEMPL_E_CONNECTEUR : TEMPL_E_ATTRIBUT;
    if (!templ_suivant(a)) return -1;
    if (a.jeton.genre != MPARSE_MOT) {
        templ_erreur(a, code, a.jeton.texte);
        // A ";" read in place of the word is given back, so that lire_mots_cles still sees the end
        // of the declaration. For "A ATTR ;" one error is written and the next declaration is read
        // normally; otherwise its tokens would be taken for keywords of A.
        if (templ_est_sep(a, ';')) templ_rendre(a);
        return -1;
    }
    int32_t no = repi_get_fno(a.ctx, a.templ->interface, a.jeton.texte.c_str(), connecteur ? 1 : 0);
    // The number is kept in an int16_t where -1 means none: 40000 would be stored as -25536, so a
    // number that does not fit is reported like an unknown word.
    if (no < 0 || no > INT16_MAX) {
        templ_erreur(a, code, a.jeton.texte);
        return -1;
    }
    return no;
}

/* A condition name, through the caller's resolver; -1 after an error. */
int32_t lire_condition(templ_analyse& a)
{
    if (!templ_suivant(a)) return -1;
    if (a.jeton.genre != MPARSE_MOT) {
        templ_erreur(a, TEMPL_E_CONDITION, a.jeton.texte);
        if (templ_est_sep(a, ';')) templ_rendre(a);
        return -1;
    }
    int32_t no = -1;
    // Without a resolver the number stays -1, so every condition name is reported as unknown.
    if (a.templ->condition_resoudre) no = a.templ->condition_resoudre(a.ctx, a.jeton.texte.c_str(), a.user);
    if (no < 0 || no > INT16_MAX) {
        templ_erreur(a, TEMPL_E_CONDITION, a.jeton.texte);
        return -1;
    }
    return no;
}

// Resolves the name at parse time and keeps the address itself in the record, so the function must
// stay valid as long as the set is used. A null resolver makes every USERFN an error.
void lire_fonction(templ_analyse& a, mbd_rec r)
{
    if (!templ_suivant(a)) return;
    if (a.jeton.genre != MPARSE_MOT) {
        templ_erreur(a, TEMPL_E_FONCTION, a.jeton.texte);
        if (templ_est_sep(a, ';')) templ_rendre(a);
        return;
    }
    void* f = nullptr;
    if (a.templ->fonction_resoudre) f = a.templ->fonction_resoudre(a.ctx, a.jeton.texte.c_str(), a.user);
    if (!f) {
        templ_erreur(a, TEMPL_E_FONCTION, a.jeton.texte);
        return;
    }
    decl_de(a, r)->fonction = f;
}

// Takes a bare word or a quoted string. The text is stored as it stands, as an expression block in
// TEMPL_V_A, and is not looked up in the value interface or among the declarations.
void lire_udf(templ_analyse& a, mbd_rec r)
{
    if (!templ_suivant(a)) return;
    if (a.jeton.genre != MPARSE_MOT && a.jeton.genre != MPARSE_CHAINE) {
        templ_erreur(a, TEMPL_E_UDF, a.jeton.texte);
        if (templ_est_sep(a, ';')) templ_rendre(a);
        return;
    }
    poser_var(a, r, TEMPL_V_A, templ_expr_construire({}, a.jeton.texte));
}

/* "(" name, name ... ")"; false when the declaration was ended meanwhile. */
bool lire_groupe(templ_analyse& a, mbd_rec groupe)
{
    if (!templ_suivant(a)) return false;
    if (!templ_est_sep(a, '(')) {
        templ_erreur(a, TEMPL_E_MANQUE, "(");
        // False tells the caller not to read keywords. The ";" is therefore left consumed here,
        // not given back; on another token the rest of the declaration is skipped first.
        if (templ_est_sep(a, ';')) return false;
        templ_sauter_fin(a);
        return false;
    }
    bool premier = true;
    for (;;) {
        if (!templ_suivant(a)) return false;
        // "()" is an empty group, but ")" after a comma is not accepted: in "(A,)" premier is
        // already false, so ")" is reported as a bad name.
        if (premier && templ_est_sep(a, ')')) return true;
        if (a.jeton.genre != MPARSE_MOT) {
            templ_erreur(a, TEMPL_E_VARIABLE, a.jeton.texte);
            if (!templ_est_sep(a, ';')) templ_sauter_fin(a);
            return false;
        }
        // The member may be declared further on; this then creates its undefined record, which
        // verifier_definitions reports if no declaration completes it.
        mbd_rec membre = templ_decl_trouver(a, templ_nom(a.ctx, a.jeton.texte));
        // Membership is a record of its own, tied to the group by connection 0 and to the member
        // by connection 1, so one declaration can belong to several groups.
        mbd_rec m = mbd_add(a.ctx, a.ensemble, TEMPL_T_MEMBRE, nullptr);
        mbd_conn2(a.ctx, a.ensemble, m, 0, groupe, nullptr);
        mbd_conn2(a.ctx, a.ensemble, m, 1, membre, nullptr);
        premier = false;
        if (!templ_suivant(a)) return false;
        if (templ_est_sep(a, ')')) return true;
        if (!templ_est_sep(a, ',')) {
            templ_erreur(a, TEMPL_E_MANQUE, ")");
            if (!templ_est_sep(a, ';')) templ_sauter_fin(a);
            return false;
        }
    }
}

/* The value that follows a class word; false when the declaration was ended meanwhile. */
bool lire_valeur_de_classe(templ_analyse& a, mbd_rec r, int16_t classe)
{
    std::vector<unsigned char> bloc;
    switch (classe) {
    case TEMPL_C_ATTR:
    case TEMPL_C_CONN: {
        int32_t no = lire_champ(a, classe == TEMPL_C_CONN);
        // After an error the field keeps its -1 and the answer is still true, so the keywords that
        // follow are checked in the same run.
        if (no >= 0) decl_de(a, r)->no_champ = int16_t(no);
        return true;
    }
    case TEMPL_C_UDF: lire_udf(a, r); return true;
    case TEMPL_C_TEMPL:
        if (templ_analyser_expression(a, &bloc)) poser_var(a, r, TEMPL_V_A, bloc);
        return true;
    case TEMPL_C_GROUP: return lire_groupe(a, r);
    case TEMPL_C_USERFN: lire_fonction(a, r); return true;
    case TEMPL_C_COND: {
        int32_t no = lire_condition(a);
        if (no >= 0) decl_de(a, r)->no_condition = int16_t(no);
        return true;
    }
    }
    return true;
}

/* The value of a keyword after its "=". */
void lire_valeur_de_mot_cle(templ_analyse& a, mbd_rec r, int32_t k)
{
    std::vector<unsigned char> bloc;
    switch (MOTS_CLES[k].valeur) {
    case V_EXPR:
        if (templ_analyser_expression(a, &bloc)) poser_var(a, r, MOTS_CLES[k].var, bloc);
        break;
    case V_ATTR: {
        int32_t no = lire_champ(a, false);
        if (no >= 0) decl_de(a, r)->no_champ = int16_t(no);
        break;
    }
    case V_COND: {
        int32_t no = lire_condition(a);
        if (no >= 0) decl_de(a, r)->no_condition = int16_t(no);
        break;
    }
    case V_DOM:
        if (!templ_suivant(a)) return;
        if (a.jeton.genre != MPARSE_MOT) {
            templ_erreur(a, TEMPL_E_DOMAINE, a.jeton.texte);
            if (templ_est_sep(a, ';')) templ_rendre(a);
            return;
        }
        // Like a declaration, a domain may be used before it is defined; the link goes to a record
        // that its IDOM or CDOM declaration is to complete.
        mbd_conn2(a.ctx, a.ensemble, r, 0, templ_domaine_trouver(a, templ_nom(a.ctx, a.jeton.texte)), nullptr);
        break;
    case V_DRAPEAU: break;
    }
}

/* "=" after a valued keyword; false (error 14 written, the token given back) when missing. */
bool lire_egal(templ_analyse& a)
{
    if (!templ_suivant(a)) return false;
    if (templ_est_sep(a, '=')) return true;
    templ_erreur(a, TEMPL_E_MANQUE, "=");
    // The token may be the next keyword or the ";". In "SEP PREF = 'x';" the error is for SEP,
    // then PREF is read as usual.
    templ_rendre(a);
    return false;
}

/* A value that is read and dropped (after error 20). */
void sauter_valeur(templ_analyse& a)
{
    // The ";" is given back because it ends the declaration and is no value.
    if (templ_suivant(a) && templ_est_sep(a, ';')) templ_rendre(a);
}

/* "VAR" and one digit: that digit, else -1. */
int numero_var(const std::string& mot)
{
    // The word arrives in capitals, so "var3" gives 3, while "VAR" and "VAR12" fail the length
    // test and go on to the keyword table.
    if (mot.size() == 4 && mot.compare(0, 3, "VAR") == 0 && mparse_car_chiffre(uint8_t(mot[3]))) return mot[3] - '0';
    return -1;
}

/* Keywords up to the ";" that ends the declaration. */
void lire_mots_cles(templ_analyse& a, mbd_rec r, int16_t classe)
{
    bool virgule = false;
    while (!a.arret) {
        if (!templ_suivant(a)) return;
        if (templ_est_sep(a, ';')) return;
        // One comma may stand before a keyword, and none is needed. A second in a row falls
        // through to the keyword search and is reported there.
        if (templ_est_sep(a, ',') && !virgule) {
            virgule = true;
            continue;
        }
        virgule = false;
        std::string ecrit = a.jeton.texte;
        // A token that is not a word becomes "", which matches neither VARn nor a table entry, so
        // it ends as an unknown keyword shown as it was written.
        std::string mot = a.jeton.genre == MPARSE_MOT ? majuscules(a.ctx, ecrit) : "";
        int n = numero_var(mot);
        if (n >= 0) {
            templ_decl* d = decl_de(a, r);
            // Each VARn may be given once: VAR3 tests bit 0x8 of masque_var.
            bool accepte = !(d->masque_var & (1u << n));
            if (!accepte) templ_erreur(a, TEMPL_E_INCOMPATIBLE, templ_nom(a.ctx, ecrit));
            if (!lire_egal(a)) continue;
            std::vector<unsigned char> bloc;
            if (!accepte) {
                sauter_valeur(a);
            } else if (templ_analyser_expression(a, &bloc)) {
                // The bit is set only once the expression has parsed, so a VARn whose value failed
                // can be given again. VAR3 goes to field TEMPL_V_VAR0 + 3, which needs the ten
                // fields to be consecutive.
                decl_de(a, r)->masque_var |= uint16_t(1u << n);
                poser_var(a, r, TEMPL_V_VAR0 + uint32_t(n), bloc);
            }
            continue;
        }
        int32_t k = 0;
        while (k < TEMPL_NB_MOTS_CLES && mot != MOTS_CLES[k].mot)
            k++;
        if (k == TEMPL_NB_MOTS_CLES) {
            templ_erreur(a, TEMPL_E_MOT_CLE, a.jeton.genre == MPARSE_MOT ? templ_nom(a.ctx, ecrit) : ecrit);
            // Whether an unknown word carries a value cannot be told, so the rest of the
            // declaration is dropped up to its ";".
            templ_sauter_fin(a);
            return;
        }
        templ_decl* d = decl_de(a, r);
        int32_t exclu = MOTS_CLES[k].exclu;
        // Three conditions: the class allows the keyword, it was not given before, and its
        // opposite was not accepted. After UPPER, LOWER finds the bit of UPPER set and is refused,
        // so the first one wins. The test on exclu keeps -1 out of templ_bit.
        bool accepte = (PERMIS[classe] & templ_bit(k)) && !(d->mots_cles & templ_bit(k)) &&
                       !(exclu >= 0 && (d->mots_cles & templ_bit(exclu)));
        if (!accepte) templ_erreur(a, TEMPL_E_INCOMPATIBLE, templ_nom(a.ctx, ecrit));
        else d->mots_cles |= templ_bit(k);
        if (MOTS_CLES[k].valeur == V_DRAPEAU) continue;
        // A refused keyword still has its "=" checked and its value passed over, so that reading
        // resumes behind it.
        if (!lire_egal(a)) continue;
        if (accepte) lire_valeur_de_mot_cle(a, r, k);
        else sauter_valeur(a);
    }
}

int16_t classe_de(contexte_module* ctx, const std::string& mot)
{
    std::string m = majuscules(ctx, mot);
    for (int16_t c = 0; c < TEMPL_NB_CLASSES; c++)
        if (m == CLASSES[c]) return c;
    return -1;
}

// Starts with the name already in a.jeton, read by templ_analyser. Unless the input ends or the
// pass is stopped, it returns with the closing ";" consumed, so that the next token begins a
// declaration.
void analyser_declaration(templ_analyse& a)
{
    if (a.jeton.genre != MPARSE_MOT) {
        templ_erreur(a, TEMPL_E_VARIABLE, a.jeton.texte);
        // When the bad token is itself ";", skipping would swallow the whole next declaration.
        if (!templ_est_sep(a, ';')) templ_sauter_fin(a);
        return;
    }
    std::string nom = templ_nom(a.ctx, a.jeton.texte);
    if (!templ_suivant(a)) return;
    int16_t classe = a.jeton.genre == MPARSE_MOT ? classe_de(a.ctx, a.jeton.texte) : int16_t(-1);
    if (classe < 0) {
        templ_erreur(a, TEMPL_E_CLASSE, a.jeton.genre == MPARSE_MOT ? templ_nom(a.ctx, a.jeton.texte)
                                                                     : a.jeton.texte);
        if (!templ_est_sep(a, ';')) templ_sauter_fin(a);
        return;
    }
    // Domains are records of another type, so a domain and a declaration may bear the same name
    // without meeting.
    if (classe == TEMPL_C_IDOM || classe == TEMPL_C_CDOM) {
        templ_analyser_domaine(a, nom, classe == TEMPL_C_CDOM);
        return;
    }
    mbd_rec r = templ_decl_trouver(a, nom);
    templ_decl* d = decl_de(a, r);
    // A record without TEMPL_DEFINI comes from an earlier use and is completed here. With it, the
    // name was already declared: the first declaration stands and this one is skipped.
    if (d->etat & TEMPL_DEFINI) {
        templ_erreur(a, TEMPL_E_VAR_DOUBLE, nom);
        templ_sauter_fin(a);
        return;
    }
    // Marked before its value is read, so a declaration with a faulty value is not reported a
    // second time as undefined.
    d->etat |= TEMPL_DEFINI;
    d->classe = classe;
    if (lire_valeur_de_classe(a, r, classe)) lire_mots_cles(a, r, classe);
}

/* Every name used and never declared. */
void verifier_definitions(templ_analyse& a)
{
    mbd_enum e;
    mbd_enum_init(&e, a.ensemble, TEMPL_T_DECL);
    while (mbd_rec r = mbd_enum_next(a.ctx, &e)) {
        if (decl_de(a, r)->etat & TEMPL_DEFINI) continue;
        templ_erreur(a, TEMPL_E_VAR_INDEFINIE, static_cast<const char*>(mbd_get_ptr2(a.ctx, a.ensemble, r, MBD_NOM)),
                     false);
    }
    mbd_enum_init(&e, a.ensemble, TEMPL_T_DOMAINE);
    while (mbd_rec r = mbd_enum_next(a.ctx, &e)) {
        auto dom = static_cast<templ_domaine*>(mbd_get_ptr2(a.ctx, a.ensemble, r, MBD_FIXE));
        if (dom->flags & TEMPL_DEFINI) continue;
        templ_erreur(a, TEMPL_E_DOM_INDEFINI, static_cast<const char*>(mbd_get_ptr2(a.ctx, a.ensemble, r, MBD_NOM)),
                     false);
    }
}

} // namespace

// Delivers the given-back token first; a.jeton still holds it. True only says that there is a
// token, which may be MPARSE_ERREUR, so callers look at its kind.
bool templ_lire(templ_analyse& a)
{
    if (a.rendu) {
        a.rendu = false;
        return true;
    }
    return mparse_get_token(a.ctx, a.mp, &a.jeton) != 0;
}

// For use inside a declaration, where the end of the input is an error. The first failure writes
// it and sets a.tronque; later calls answer false silently, which lets nested readers simply
// return.
bool templ_suivant(templ_analyse& a)
{
    if (a.tronque) return false;
    if (templ_lire(a) && a.jeton.genre != MPARSE_ERREUR) return true;
    /* Either way the tokenizer is at the end of the input: nothing follows,
    ** and the readers that unwind from here must not report it again. */
    templ_erreur(a, TEMPL_E_TRONQUE, "", false);
    a.tronque = true;
    // An emptied token matches no separator, so a test made after the failure cannot act on the
    // last token read.
    a.jeton = mparse_jeton{};
    return false;
}

// Only one token can be given back, and it must be the last one read, since nothing but a flag is
// kept.
void templ_rendre(templ_analyse& a)
{
    a.rendu = true;
}

// The kind is tested too, so a quoted ";" is text and does not end a declaration.
bool templ_est_sep(const templ_analyse& a, char c)
{
    return a.jeton.genre == MPARSE_SEPARATEUR && a.jeton.texte.size() == 1 && a.jeton.texte[0] == c;
}

// Looks from the next token on, so callers first make sure that the current one is not already the
// ";".
void templ_sauter_fin(templ_analyse& a)
{
    while (templ_suivant(a))
        if (templ_est_sep(a, ';')) return;
}

// Names are cut before every search, so two that agree in their first TEMPL_NOM_MAX bytes are the
// same name.
std::string templ_nom(contexte_module* ctx, const std::string& mot)
{
    if (mot.size() <= TEMPL_NOM_MAX) return mot;
    char tampon[TEMPL_NOM_MAX + 1];
    str_ncpy(ctx, tampon, mot.c_str(), sizeof tampon);
    return tampon;
}

// Finds or creates, so uses and the declaration of a name meet in one record in either order. The
// name must already be cut by templ_nom.
mbd_rec templ_decl_trouver(templ_analyse& a, const std::string& nom)
{
    mbd_rec r = mbd_find(a.ctx, a.ensemble, TEMPL_T_DECL, nom.c_str());
    if (r) return r;
    r = mbd_add(a.ctx, a.ensemble, TEMPL_T_DECL, nom.c_str());
    templ_decl* d = decl_de(a, r);
    // Zero is a valid class, field and condition number, so "none" has to be written as -1.
    d->classe = -1;
    d->no_champ = -1;
    d->no_condition = -1;
    return r;
}

mbd_rec templ_domaine_trouver(templ_analyse& a, const std::string& nom)
{
    mbd_rec r = mbd_find(a.ctx, a.ensemble, TEMPL_T_DOMAINE, nom.c_str());
    return r ? r : mbd_add(a.ctx, a.ensemble, TEMPL_T_DOMAINE, nom.c_str());
}

void templ_analyser(templ_analyse& a)
{
    // templ_lire and not templ_suivant: the end of the input between two declarations is the
    // normal end of the source.
    while (!a.arret && templ_lire(a)) {
        if (a.jeton.genre == MPARSE_ERREUR) {
            templ_erreur(a, TEMPL_E_TRONQUE, "", false);
            break;
        }
        analyser_declaration(a);
    }
    // After an early stop the unread text might still declare the missing names, so reporting them
    // as undefined would be wrong.
    if (!a.arret) verifier_definitions(a);
}
