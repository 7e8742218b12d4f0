/*
** repository/sql/sql_driver_connect.cpp  --  a connection string turned into a driver and a connection
**
** Most connections start from "DSN=\VQANY": the user chooses a data source
** (a native pseudo data source or an ODBC one), then the chosen driver logs
** in.  Cancelling the driver's dialog after a choice goes back to the
** choice; cancelling the choice ends the call with 100.
**
** Interface (dc.h):      sql_driver_connect
** Interface (dc_int.h):  sql_source_choisir
*/
#include "repository/sql/dc_int.h"

#include "platform/base/erreur.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/gui/fen.h"
#include "platform/base/str_fmt.h"
#include "platform/base/sys_str.h"

#include <cstring>
#include <strings.h>
#include <string>
#include <vector>

namespace {

/* Keeps the records of a failed attempt while another one runs. */
struct erreurs_gardees {
    std::vector<sql_erreur_rec> recs;
    void prendre(const sql_erreur_liste* l)
    {
        for (const sql_erreur_rec* r = l->tete; r; r = r->suivant) recs.push_back(*r);
    }
    void remettre_devant(sql_erreur_liste* l) const
    {
        // tmp takes the kept records, then those already in l; l is emptied only after that and
        // receives the whole list, kept records first.
        sql_erreur_liste tmp;
        sql_erreurs_init(l->ctx, &tmp);
        for (const sql_erreur_rec& r : recs) sql_erreur_poster(&tmp, r.etat, r.natif, r.message, SQL_NTS);
        sql_erreurs_copier(&tmp, l);
        sql_erreurs_vider(l);
        sql_erreurs_copier(l, &tmp);
        sql_erreurs_vider(&tmp);
    }
};

sql_retour choisir_par_dialogue(sql_connexion* hdbc, std::vector<sql_source_entree>& entrees, int32_t* choisie)
{
    contexte_module* ctx = hdbc->env->ctx;
    // choisie starts at -1 so that a dialog closed without a selection reads as cancelled. The
    // dialog receives the address of bloc, not a copy, so that its answer can be read here
    // afterwards.
    sql_choix_bloc bloc{&entrees, -1, 0};
    sql_choix_bloc* adresse = &bloc;
    fenetre f = 0;
    try {
        erreur_cadre cadre(ctx);
        int32_t code = dlg_creer2(ctx, &f, fen_get_top(ctx, FEN_BUREAU), nullptr, DC_DLG_CHOIX, DLG_MODAL,
                                  sql_select_driver_exec, sizeof adresse, &adresse);
        if (code != 0 || bloc.annule || bloc.choisie < 0) return SQL_NO_DATA_FOUND;
    } catch (const erreur_qor& e) {
        // An exception raised by the dialog stops here and becomes a record S1000, so the caller
        // sees a return code.
        return sql_erreur_poster(&hdbc->erreurs, "S1000", 0, e.what(), SQL_NTS);
    }
    *choisie = bloc.choisie;
    return SQL_SUCCESS;
}

} // namespace

sql_retour sql_source_choisir(sql_connexion* hdbc, uint32_t, char* nom, int16_t taille, int16_t* longueur,
                              int* dialogue_montre)
{
    // Collects the sources into entrees, shows the dialog when there are several and copies the
    // chosen name to nom. *dialogue_montre tells sql_driver_connect whether there is a choice to
    // go back to.
    sql_erreur_liste* q = &hdbc->erreurs;
    if (taille < 0) return sql_erreur_poster(q, "S1090", 0, nullptr, 0);
    *dialogue_montre = 0;
    sql_env* env = hdbc->env;
    contexte_module* ctx = env->ctx;
    dc_contexte* dc = dc_contexte_de(ctx);

    std::vector<sql_source_entree> entrees;
    int nb_odbc = 0;
    uint16_t sens = SQL_FETCH_FIRST;
    for (;;) {
        sql_source_entree e{};
        char description[241] = {};
        int16_t l1 = 0, l2 = 0;
        sql_retour r = sql_data_sources(env, sens, e.nom, sizeof e.nom, &l1, description, sizeof description, &l2);
        sens = SQL_FETCH_NEXT;
        if (r == SQL_NO_DATA_FOUND) break;
        if (r < 0) {
            // sql_data_sources posts on the environment, while this call reports on the
            // connection, so the records are copied over.
            sql_erreurs_copier(q, &env->erreurs);
            return r;
        }
        if (e.nom[0] == '\\') {
            std::memcpy(e.description, description, sizeof description);
        } else {
            // A nonzero answer from source_filtre hides the source. It is then not counted in
            // nb_odbc either, so odbc_si_vide adds its entry also when the ODBC sources were all
            // filtered out.
            if (dc && dc->config.source_filtre && dc->config.source_filtre(ctx, e.nom)) continue;
            str_fmt(ctx, e.description, sizeof e.description, "%0 (%1)", e.nom, description);
            ++nb_odbc;
        }
        entrees.push_back(e);
    }
    if ((env->charges & DC_ODBC) && dc &&
        (dc->config.odbc_toujours || (dc->config.odbc_si_vide && nb_odbc == 0))) {
        // This entry keeps an empty name: when it is chosen, sql_driver_connect passes DSN= with
        // no value to the ODBC driver.
        sql_source_entree e{};
        sys_get_str2(ctx, nullptr, e.description, sizeof e.description, DC_TEXTE_ODBC);
        entrees.push_back(e);
    }
    if (entrees.empty()) return sql_erreur_poster(q, "Z1000", 0, nullptr, 0);
    int32_t choisie = 0;
    // A single source is taken without asking and *dialogue_montre stays 0, so a cancelled login
    // then ends the call instead of asking again.
    if (entrees.size() > 1) {
        *dialogue_montre = 1;
        sql_retour r = choisir_par_dialogue(hdbc, entrees, &choisie);
        if (r != SQL_SUCCESS) return r;
    }
    return sql_copier_sortie(q, entrees[size_t(choisie)].nom, nom, taille, longueur);
}

sql_retour sql_driver_connect(sql_connexion* hdbc, uint32_t fenetre, const char* conn_in, int16_t len_in,
                              char* conn_out, int16_t max_out, int16_t* len_out, uint16_t completion)
{
    sql_erreur_liste* q = &hdbc->erreurs;
    sql_erreurs_vider(q);
    if (hdbc->connecte) return sql_erreur_poster(q, "08002", 0, nullptr, 0);
    if (len_in == SQL_NTS) len_in = int16_t(conn_in ? ::strnlen(conn_in, SQL_CHAINE_MAX + 1) : 0);
    if (len_in < 0 || size_t(len_in) > SQL_CHAINE_MAX || max_out < 0) return sql_erreur_poster(q, "S1090", 0, nullptr, 0);

    char choisi[SQL_VALEUR_MAX + 1] = {};
    for (;;) {
        // Each pass starts again from conn_in with pilote, montre and mode reset, so after a
        // cancelled login DSN=\VQANY is met again and reopens the choice.
        const sql_pilote_registre* pilote = nullptr;
        int montre = 0;
        uint16_t mode = completion;
        /* The pairs each behind a ";", the first dropped when calling: ";" alone for an empty string. */
        std::string chaine;
        const char* p = conn_in;
        const char* fin = conn_in + len_in;
        sql_paire paire;
        while (sql_paire_suivante(&p, fin, &paire)) {
            if (!paire.egal && sql_tailler(paire.cle).empty()) continue;
            if (!paire.egal || paire.accolade_ouverte) return sql_erreur_poster(q, "S1090", 0, nullptr, 0);
            // The value is trimmed but keeps its braces, so the driver can split the rebuilt
            // string the same way. With \VQORACLE7 chosen, "UID = u ;DSN=\VQANY" becomes
            // ";UID=u;DSN=\VQORACLE7".
            std::string valeur = sql_tailler(paire.valeur);
            std::string cle = paire.cle;
            if (!valeur.empty()) {
                cle = sql_tailler(cle);
                if (strcasecmp(cle.c_str(), "DSN") == 0 && valeur[0] == '\\') {
                    // A second native name would ask for a second driver, so it is refused.
                    if (pilote) return sql_erreur_poster(q, "S1090", 0, nullptr, 0);
                    const sql_pilote_registre* r = dc_registre_chercher(valeur.c_str() + 1, valeur.size() - 1);
                    if (!r) return sql_erreur_poster(q, "S1090", 0, nullptr, 0);
                    if (r->flag == DC_CHOIX) {
                        int16_t l = 0;
                        sql_retour code = sql_source_choisir(hdbc, fenetre, choisi, sizeof choisi, &l, &montre);
                        if (code == SQL_NO_DATA_FOUND || code < 0) return code;
                        valeur = choisi;
                        if (choisi[0] == '\\') {
                            r = dc_registre_chercher(choisi + 1, std::strlen(choisi + 1), 1);
                            if (!r) return sql_erreur_poster(q, "S1090", 0, nullptr, 0);
                            pilote = r;
                        } else if (mode == SQL_DRIVER_PROMPT) {
                            // The user has just picked the source, so the driver is asked to
                            // complete the string rather than to prompt from the start.
                            mode = SQL_DRIVER_COMPLETE;
                        }
                    } else {
                        pilote = r;
                    }
                }
            }
            chaine += ';' + cle + '=' + valeur;
        }
        if (chaine.empty()) chaine = ";";
        /* A long name chosen for "\VQANY" can make the string grow past what drivers take. */
        if (chaine.size() - 1 > SQL_CHAINE_MAX) return sql_erreur_poster(q, "S1090", 0, nullptr, 0);
        // No native driver was settled on: the string names an ODBC source, one was picked in the
        // choice, or there is none at all.
        if (!pilote) pilote = dc_registre_flag(DC_ODBC);
        if (!(hdbc->env->charges & pilote->flag) || !pilote->table) return sql_erreur_poster(q, "Z1002", 0, nullptr, 0);

        const char* texte = chaine.c_str() + 1;
        sql_retour code = pilote->table->driver_connect(hdbc, fenetre, texte, SQL_NTS, conn_out, max_out, len_out, mode);
        // choisi is empty when the string did not go through the choice, so the retry covers those
        // connections as well as chosen ODBC sources. A native source picked in the choice fails
        // straight away with its own records.
        if (code == SQL_ERROR && choisi[0] != '\\') {
            /* The retry can only prompt where the driver manager has a window; without one its
            ** records say nothing of the first failure, so those are kept in front. */
            erreurs_gardees premiers;
            premiers.prendre(q);
            sql_erreurs_vider(q);
            code = pilote->table->driver_connect(hdbc, fenetre, texte, SQL_NTS, conn_out, max_out, len_out,
                                                 SQL_DRIVER_PROMPT);
            if (code == SQL_ERROR) premiers.remettre_devant(q);
        }
        if (code == SQL_NO_DATA_FOUND) {
            // The login was cancelled, in the first attempt or in the retry; the choice comes back
            // only if it was shown in this pass.
            if (montre) continue;
            return code;
        }
        if (code < 0) return code;
        // Also reached on success with information, as code is not negative there. While the flag
        // is set, another connect on hdbc is refused with 08002, and sql_disconnect and
        // sql_transact rely on it.
        hdbc->connecte = 1;
        return code;
    }
}
