/*
** repository/sql/sql_erreurs_rapport.cpp  --  a failed call turned into a raised error or an alert
**
** Callers follow one pattern: call an `sql_` function, then hand its code
** to sql_raise_error with the same handles.  The queued records become one
** text, a line "message (SQLSTATE, native)" each, which the repository
** error carries; passwords in it were masked when the records were posted.
**
** Interface (dc.h):  sql_all_errors, sql_raise_error, sql_display_error
*/
#include "repository/sql/dc_int.h"

#include "platform/base/erreur.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/str.h"
#include "platform/base/str_fmt.h"
#include "platform/base/sys_str.h"

#include <cstring>
#include <string>

namespace {

std::string toutes(contexte_module* ctx, sql_env* henv, sql_connexion* hdbc, sql_stmt* hstmt, char etat[6],
                   int32_t* natif)
{
    std::string texte;
    bool premiere = true;
    for (;;) {
        char e[6] = {};
        int32_t n = 0;
        char message[SQL_MESSAGE_MAX + 1];
        int16_t longueur = 0;
        if (sql_error(ctx, henv, hdbc, hstmt, e, &n, message, sizeof message, &longueur) == SQL_NO_DATA_FOUND) break;
        char ligne[537];
        str_fmt(ctx, ligne, sizeof ligne, "%0 (%1, %di2)", message, e, &n);
        if (premiere) {
            std::memcpy(etat, e, 6);
            if (natif) *natif = n;
            premiere = false;
        } else {
            texte += str_fin_ligne();
        }
        texte += ligne;
    }
    return texte;
}

std::string titre(contexte_module* ctx)
{
    char t[50] = {};
    sys_get_str2(ctx, nullptr, t, sizeof t, DC_TEXTE_TITRE_ERREUR);
    return t;
}

} // namespace

hmem sql_all_errors(contexte_module* ctx, sql_env* henv, sql_connexion* hdbc, sql_stmt* hstmt, char etat[6],
                    int32_t* natif)
{
    std::string texte = toutes(ctx, henv, hdbc, hstmt, etat, natif);
    hmem h = 0;
    str_to_chaine(ctx, &h, texte.c_str());
    return h;
}

sql_retour sql_raise_error(contexte_module* ctx, sql_env* henv, sql_connexion* hdbc, sql_stmt* hstmt,
                           sql_retour code)
{
    if (code == SQL_SUCCESS || code == SQL_SUCCESS_WITH_INFO) return code;
    if (code != SQL_ERROR) raise_erreur_avec_msg(ctx, DC_ERR_SQL);
    char etat[6] = {};
    std::string texte = toutes(ctx, henv, hdbc, hstmt, etat, nullptr);
    std::string t = titre(ctx);
    raise_erreur_avec_msg(ctx, DC_ERR_SGBD, t.c_str(), texte.c_str());
}

int sql_display_error(contexte_module* ctx, sql_env* henv, sql_connexion* hdbc, sql_stmt* hstmt, sql_retour code)
{
    if (code == SQL_SUCCESS || code == SQL_SUCCESS_WITH_INFO) return 1;
    /* 100 and the other codes are a caller's fault, not the database's: raised, not shown. */
    if (code != SQL_ERROR) raise_erreur_avec_msg(ctx, DC_ERR_SQL);
    char etat[6] = {};
    std::string texte = toutes(ctx, henv, hdbc, hstmt, etat, nullptr);
    std::string t = titre(ctx);
    dlg_alerte2(ctx, t.c_str(), texte.c_str(), 1, 1, 1, 0, 0);
    return 0;
}
