/*
** repository/api/templ_erreur.cpp  --  the parser's errors: counted, written to a report, ended by an alert
**
** Every error is written as it is found, so that one run shows them all;
** the report opens on the first.  A broken file can hold thousands of
** errors that follow from one, so only the first 100 are written and the
** parse stops there.  The offending text is a message argument, never a
** format.
**
** Interface (templ_int.h):  templ_erreur, templ_erreurs_terminer
** Calls:                    es_*, sys_get_str_ind2 (string list 1800), api_alerte
*/
#include "repository/api/templ_int.h"

#include "platform/base/str.h"
#include "platform/base/str_fmt.h"
#include "platform/base/sys_str.h"
#include "repository/api/api_alerte.h"

namespace {

constexpr int32_t MAX_ERREURS = 100;
/* The offending text is cut to what a message line can show. */
constexpr size_t TEXTE_MAX = STR_TAILLE_VALEUR;
/* A report that the viewer shows, kept in memory: a file asked for in the
** middle of a parse would stop it on a chooser. */
constexpr int32_t FLAGS_RAPPORT = 0;

enum : uint32_t { R_ALERTE = 0, R_TITRE = 1, R_LIGNE = 2 };

std::string rangee(contexte_module* ctx, uint32_t index)
{
    char tampon[512];
    sys_get_str_ind2(ctx, nullptr, tampon, sizeof tampon, TEMPL_LISTE_MESSAGES, index);
    return tampon;
}

std::string titre(contexte_module* ctx)
{
    return str_fmt_texte(ctx, rangee(ctx, R_TITRE).c_str());
}

} // namespace

void templ_erreur(templ_analyse& a, int32_t code, std::string_view texte, bool avec_ligne)
{
    if (a.nb_erreurs >= MAX_ERREURS) {
        a.arret = true;
        return;
    }
    contexte_module* ctx = a.ctx;
    if (!es_est_ouvert(&a.erreurs))
        es_ouvrir2(ctx, nullptr, &a.erreurs, ES_RAPPORT, FLAGS_RAPPORT, nullptr, titre(ctx).c_str());
    if (es_est_ouvert(&a.erreurs)) {
        int32_t ligne = mparse_ligne(a.mp);
        if (avec_ligne && ligne > 0) es_ecrire_fmt(ctx, &a.erreurs, rangee(ctx, R_LIGNE).c_str(), &ligne);
        char argument[TEXTE_MAX];
        std::string copie(texte.substr(0, TEXTE_MAX));
        str_ncpy(ctx, argument, copie.c_str(), sizeof argument);
        es_ecrire_fmt(ctx, &a.erreurs, rangee(ctx, uint32_t(code)).c_str(), static_cast<const char*>(argument));
    }
    a.nb_erreurs++;
    if (a.nb_erreurs >= MAX_ERREURS) a.arret = true;
}

void templ_erreurs_terminer(templ_analyse& a)
{
    contexte_module* ctx = a.ctx;
    std::string texte = str_fmt_texte(ctx, rangee(ctx, R_ALERTE).c_str());
    api_alerte(ctx, titre(ctx).c_str(), texte.c_str());
    if (es_est_ouvert(&a.erreurs)) es_fermer2(ctx, &a.erreurs);
}
