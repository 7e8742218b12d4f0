/*
** modeller/targethost/connection/cible_connexion.cpp  --  the live connection: connect, disconnect, what it is
**
** One connection serves every command that reads a database, and it
** survives them: a user connects once and then synchronises, reverses or
** scopes an extraction script as often as needed.  The names shown in the
** dialog come from the driver, or, for drivers that keep them to
** themselves (file databases), from the completed connection string.
**
** Interface (cible_connexion.h):  cible_connexion, cible_odbc_connecter,
**     cible_odbc_connecter_chaine, cible_deconnecter, cible_est_connecte,
**     cible_connexion_poser, cible_connexion_get, conn_lib_init
** Calls:  sql_alloc_env, sql_driver_connect, sql_get_info, sql_get_connect_key,
**         fic_load_library
*/
#include "modeller/targethost/cible_connexion.h"
#include "modeller/targethost/hote_int.h"

#include "platform/base/erreur.h"
#include "platform/base/fic_lib.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

constexpr uint16_t INFO_SERVEUR = 13, INFO_BASE = 16;
constexpr const char* LIB_CONNEXION = "vq_conn.dll";
constexpr const char* ENTREE_CONNEXION = "zoq_con_init_sgbd";

cible_connexion_rec g_connexion{};

void copier(char* dest, size_t taille, const char* src)
{
    std::string t = src ? src : "";
    t.resize(std::min(t.size(), taille - 1));
    std::memcpy(dest, t.c_str(), t.size() + 1);
}

/* One name: the driver's answer to `info`, else the value of `cle` in the completed string. */
void nom_lire(sql_connexion* c, uint16_t info, const char* complete, const char* cle, char* dest, size_t taille)
{
    char t[241] = {};
    int16_t l = 0;
    if (sql_get_info(c, info, t, int16_t(sizeof t), &l) < 0) t[0] = 0;
    if (!t[0] && complete && sql_get_connect_key(hote::ctx(), complete, t, int16_t(sizeof t), cle) < 0) t[0] = 0;
    copier(dest, taille, t);
}

void noms_lire(const char* complete)
{
    cible_connexion_rec& r = g_connexion;
    nom_lire(r.connexion, INFO_SERVEUR, complete, "DBQ", r.serveur, sizeof r.serveur);
    nom_lire(r.connexion, SQL_USER_NAME, complete, "UID", r.utilisateur, sizeof r.utilisateur);
    nom_lire(r.connexion, INFO_BASE, complete, "DATABASE", r.base, sizeof r.base);
    copier(r.base_courante, sizeof r.base_courante, r.base);
}

void noms_effacer()
{
    cible_connexion_rec& r = g_connexion;
    r.serveur[0] = r.utilisateur[0] = r.base[0] = r.base_courante[0] = 0;
}

}  // namespace

cible_connexion_rec& cible_connexion() { return g_connexion; }

int cible_est_connecte() { return g_connexion.connexion ? 1 : 0; }

sql_connexion* cible_connexion_get() { return g_connexion.connexion; }

void cible_deconnecter()
{
    cible_connexion_rec& r = g_connexion;
    if (r.possedee) {
        if (r.connexion) {
            sql_disconnect(r.connexion);
            sql_free_connect(r.connexion);
        }
        if (r.environnement) sql_free_env(r.environnement);
    }
    r.connexion = nullptr;
    r.environnement = nullptr;
    r.possedee = 0;
    noms_effacer();
}

void cible_connexion_poser(sql_env* env, sql_connexion* c, int posseder)
{
    cible_deconnecter();
    if (!c) return;
    g_connexion.environnement = env;
    g_connexion.connexion = c;
    g_connexion.possedee = posseder ? 1 : 0;
    noms_lire(nullptr);
    sql_rev_appels_installer();
}

int cible_odbc_connecter_chaine(const char* chaine, uint16_t completion)
{
    contexte_module* ctx = hote::ctx();
    cible_deconnecter();
    cible_connexion_rec& r = g_connexion;
    r.possedee = 1;
    try {
        erreur_cadre cadre(ctx);
        sql_raise_error(ctx, nullptr, nullptr, nullptr, sql_alloc_env(ctx, &r.environnement));
        sql_raise_error(ctx, r.environnement, nullptr, nullptr, sql_alloc_connect(r.environnement, &r.connexion));
        char complete[241] = {};
        int16_t l = 0;
        sql_retour code = sql_driver_connect(r.connexion, 0, chaine, SQL_NTS, complete, int16_t(sizeof complete), &l,
                                             completion);
        if (code == SQL_NO_DATA_FOUND) {
            cible_deconnecter();
            return 0;
        }
        sql_raise_error(ctx, r.environnement, r.connexion, nullptr, code);
        noms_lire(complete);
    } catch (const erreur_qor&) {
        /* The records were taken into the error: the handles can go. */
        if (r.connexion) {
            sql_free_connect(r.connexion);
            r.connexion = nullptr;
        }
        cible_deconnecter();
        throw;
    }
    sql_rev_appels_installer();
    return 1;
}

int cible_odbc_connecter() { return cible_odbc_connecter_chaine("DSN=\\VQANY", SQL_DRIVER_PROMPT); }

int32_t conn_lib_init()
{
    contexte_module* ctx = hote::ctx();
    cible_connexion_rec& r = g_connexion;
    if (!r.entree_lib) {
        void* entree = nullptr;
        const char* const noms[] = {ENTREE_CONNEXION};
        try {
            erreur_cadre cadre(ctx);
            r.lib = fic_load_library(ctx, LIB_CONNEXION, noms, &entree, 1);
        } catch (const erreur_qor&) {
            r.lib = nullptr;
            entree = nullptr;
        }
        if (!entree) {
            hote::message(hote::liste_fmt(LISTE_DDL, DDL_NON_INSTALLE, LIB_CONNEXION), 3);
            return -1;
        }
        r.entree_lib = reinterpret_cast<int32_t (*)(contexte_module*, void*)>(entree);
    }
    if (!r.connexion) return -1;
    return r.entree_lib(ctx, r.connexion);
}
