/*
** repository/sql/sql_erreurs.cpp  --  the per-handle queues of SQLSTATE records
**
** Every handle, and the layer's context, owns a queue in the manner of ODBC
** 2: a call posts one record per problem, the caller reads them oldest first.
** A post never fails: when its record cannot be allocated it becomes a lost
** record, still counted and still readable by its SQLSTATE and native code,
** so that a failure under memory shortage is never reported as a success.
** Typical load: none or one record per call; a queue is emptied by every call
** on its handle, so the empty case is the one to keep cheap (dc_int.h).
**
** Interface (dc_int.h):  sql_erreurs_init, sql_erreurs_vider_tout, sql_erreur_poster,
**                        sql_erreurs_copier, sql_erreur_texte, sql_masquer_mots_de_passe
** Interface (dc.h):      sql_error
*/
#include "repository/sql/dc_int.h"

#include "platform/base/str_fmt.h"
#include "platform/base/sys_str.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

bool blanc_c(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

sql_retour code_de_classe(const char* etat)
{
    if (etat[0] == '0' && etat[1] == '0') return SQL_SUCCESS;
    if (etat[0] == '0' && etat[1] == '1') return SQL_SUCCESS_WITH_INFO;
    return SQL_ERROR;
}

/* Does `p` start a password key ("PWD" or "PASSWORD", case aside) followed by "="? */
size_t cle_mot_de_passe(const char* debut, const char* p)
{
    if (p > debut) {
        unsigned char avant = static_cast<unsigned char>(p[-1]);
        if (std::isalnum(avant) || avant == '_') return 0;
    }
    for (const char* cle : {"PASSWORD", "PWD"}) {
        size_t n = std::strlen(cle), i = 0;
        while (i < n && p[i] && std::toupper(static_cast<unsigned char>(p[i])) == cle[i]) ++i;
        if (i < n) continue;
        size_t j = i;
        while (p[j] == ' ' || p[j] == '\t') ++j;
        if (p[j] == '=') return j + 1;
    }
    return 0;
}

} // namespace

void sql_erreurs_init(contexte_module* ctx, sql_erreur_liste* l)
{
    std::memset(l, 0, sizeof *l);
    l->ctx = ctx;
    l->signature[0] = 'O';
    l->signature[1] = 'L';
}

void sql_erreurs_vider_tout(sql_erreur_liste* l)
{
    for (sql_erreur_rec* r = l->tete; r;) {
        sql_erreur_rec* suivant = r->suivant;
        r->signature[1] = 0;
        dc_liberer(l->ctx, r->bloc);
        r = suivant;
    }
    l->tete = l->fin = nullptr;
    l->resume = 0;
    l->nb_perdus = 0;
    l->nb = 0;
}

void sql_masquer_mots_de_passe(char* texte, size_t taille)
{
    if (!texte || !taille) return;
    std::string sortie;
    const char* p = texte;
    bool change = false;
    while (*p) {
        size_t n = cle_mot_de_passe(texte, p);
        if (!n) {
            sortie += *p++;
            continue;
        }
        sortie.append(p, n);
        p += n;
        /* The value runs to the next ";" or blank, or to its closing brace. */
        while (*p == ' ' || *p == '\t') sortie += *p++;
        const char* q = p;
        if (*q == '{') {
            ++q;
            while (*q && !(*q == '}' && q[1] != '}')) q += (*q == '}') ? 2 : 1;
            if (*q) ++q;
        }
        while (*q && *q != ';' && !blanc_c(static_cast<unsigned char>(*q))) ++q;
        sortie += "***";
        p = q;
        change = true;
    }
    if (!change) return;
    size_t n = std::min(sortie.size(), taille - 1);
    std::memcpy(texte, sortie.data(), n);
    texte[n] = 0;
}

sql_retour sql_erreur_poster(sql_erreur_liste* l, const char* etat, int32_t natif, const char* message,
                             int32_t longueur)
{
    char sqlstate[6] = "00000";
    if (etat) {
        /* Five characters at most; a shorter one is kept as it is. */
        size_t n = 0;
        while (n < 5 && etat[n]) ++n;
        std::memcpy(sqlstate, etat, n);
        sqlstate[n] = 0;
    }
    size_t n = 0;
    if (message) n = longueur == SQL_NTS ? std::strlen(message) : longueur > 0 ? size_t(longueur) : 0;
    n = std::min(n, SQL_MESSAGE_MAX);

    hmem bloc = 0;
    auto* r = static_cast<sql_erreur_rec*>(dc_allouer(l->ctx, sizeof(sql_erreur_rec), &bloc));
    if (!r) {
        ++l->nb_perdus;
        std::memcpy(l->etat_perdu, sqlstate, sizeof sqlstate);
        l->natif_perdu = natif;
    } else {
        r->bloc = bloc;
        r->signature[0] = 'O';
        r->signature[1] = 'F';
        r->natif = natif;
        std::memcpy(r->etat, sqlstate, sizeof sqlstate);
        if (n) std::memcpy(r->message, message, n);
        while (n && blanc_c(static_cast<unsigned char>(r->message[n - 1]))) --n;
        r->message[n] = 0;
        sql_masquer_mots_de_passe(r->message, sizeof r->message);
        if (l->fin) l->fin->suivant = r;
        else l->tete = r;
        l->fin = r;
    }
    ++l->nb;
    sql_retour code = code_de_classe(sqlstate);
    if (code == SQL_ERROR) l->resume = -1;
    else l->resume = std::max<int32_t>(l->resume, code);
    return code;
}

void sql_erreurs_copier(sql_erreur_liste* vers, const sql_erreur_liste* de)
{
    for (const sql_erreur_rec* r = de->tete; r; r = r->suivant) sql_erreur_poster(vers, r->etat, r->natif, r->message, SQL_NTS);
}

void sql_erreur_texte(contexte_module* ctx, char* sortie, size_t max, const char* etat)
{
    if (!max) return;
    uint32_t nb = sys_get_str_nb2(ctx, nullptr, DC_LISTE_MESSAGES);
    char entree[241];
    for (uint32_t i = 1; i < nb; ++i) {
        sys_get_str_ind2(ctx, nullptr, entree, sizeof entree, DC_LISTE_MESSAGES, i);
        if (std::strncmp(entree, etat, 5) == 0) {
            const char* texte = std::strlen(entree) > 6 ? entree + 6 : "";
            str_fmt(ctx, sortie, max, "%0", texte);
            return;
        }
    }
    sys_get_str_ind2(ctx, nullptr, entree, sizeof entree, DC_LISTE_MESSAGES, 0);
    if (!*entree) std::strcpy(entree, "%0: (message text not available)");
    str_fmt(ctx, sortie, max, entree, etat);
}

sql_retour sql_error(contexte_module* ctx, sql_env* henv, sql_connexion* hdbc, sql_stmt* hstmt, char etat[6],
                     int32_t* natif, char* message, int16_t message_max, int16_t* message_len)
{
    sql_erreur_liste* l = nullptr;
    if (hstmt) l = &hstmt->erreurs;
    else if (hdbc) l = &hdbc->erreurs;
    else if (henv) l = &henv->erreurs;
    else if (dc_contexte* dc = dc_contexte_de(ctx)) l = dc->erreurs;
    auto vide = [&] {
        if (message_len) *message_len = 0;
        if (message && message_max > 0) *message = 0;
    };
    if (!l || l->nb == 0) {
        std::strcpy(etat, "00000");
        if (natif) *natif = 0;
        vide();
        return SQL_NO_DATA_FOUND;
    }
    sql_erreur_rec* r = l->tete;
    if (!r) {
        std::memcpy(etat, l->etat_perdu, 6);
        if (natif) *natif = l->natif_perdu;
        vide();
        --l->nb_perdus;
        --l->nb;
        return SQL_ERROR;
    }
    std::memcpy(etat, r->etat, 6);
    if (natif) *natif = r->natif;
    if (!*r->message) {
        sql_erreur_texte(ctx ? ctx : l->ctx, r->message, sizeof r->message, r->etat);
        sql_masquer_mots_de_passe(r->message, sizeof r->message);
    }
    size_t n = std::strlen(r->message);
    if (message_len) *message_len = int16_t(n);
    sql_retour code = SQL_SUCCESS;
    if (message && message_max > 0) {
        size_t pris = std::min(n, size_t(message_max - 1));
        std::memcpy(message, r->message, pris);
        message[pris] = 0;
        if (pris < n) code = SQL_SUCCESS_WITH_INFO;
    }
    l->tete = r->suivant;
    if (!l->tete) l->fin = nullptr;
    --l->nb;
    r->signature[1] = 0;
    dc_liberer(l->ctx, r->bloc);
    return code;
}
