/*
** modeller/targethost/connection/cible_connexion_dlg.cpp  --  Target System Plug-In > Connection: dialog 21679
**
** The dialog shows what the program is connected to and lets the user
** connect or disconnect.  From the menu the connection is then checked:
** the target system of the database must be known and its library must
** accept the connection, or the connection is dropped at once, so that no
** command later reads a database as the wrong target system.
**
** Interface (cible_connexion.h):  cible_connexion_dlg_executer
** Interface (voisins_commandes.h):  cible_connexion_dlg
** Calls:  cible_odbc_connecter, conn_lib_init, rev_lib_charger, extraction_script_dlg
*/
#include "modeller/targethost/cible_connexion.h"
#include "modeller/targethost/cible_reverse.h"
#include "modeller/targethost/hote_int.h"

#include "platform/base/erreur.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/gui/fen.h"

#include <cstring>
#include <string>

struct fen_repres;

namespace {

enum : int32_t { I_CIBLE = 4, I_SERVEUR = 6, I_UTILISATEUR = 8, I_BASE = 10, I_CONNECTER = 11, I_DECONNECTER = 12 };
constexpr uint16_t INFO_VERSION = 18;

struct etat_dlg {
    int change;
};

void montrer(fenetre dlg)
{
    cible_connexion_rec& r = cible_connexion();
    std::string cible;
    if (r.connexion) {
        char nom[129] = {}, version[129] = {};
        int16_t l = 0;
        if (sql_get_info(r.connexion, SQL_DBMS_NAME, nom, int16_t(sizeof nom), &l) < 0) nom[0] = 0;
        if (sql_get_info(r.connexion, INFO_VERSION, version, int16_t(sizeof version), &l) < 0) version[0] = 0;
        cible = std::string(nom) + " " + version;
    }
    dlg_set_libelle(dlg, I_CIBLE, cible.c_str());
    dlg_set_libelle(dlg, I_SERVEUR, r.connexion ? r.serveur : "");
    dlg_set_libelle(dlg, I_UTILISATEUR, r.connexion ? r.utilisateur : "");
    dlg_set_libelle(dlg, I_BASE, r.connexion ? r.base : "");
    dlg_enable_item(dlg, I_CONNECTER, !r.connexion);
    dlg_enable_item(dlg, I_DECONNECTER, r.connexion != nullptr);
}

int proc(fenetre dlg, fen_evt* ev)
{
    auto e = reinterpret_cast<etat_dlg*>(fen_get_data(dlg, 0));
    if (!e) return 0;
    switch (ev->w[0]) {
    case EV_CREER:
        montrer(dlg);
        return 1;
    case EV_ITEM:
        if (ev->w[1] == I_CONNECTER) {
            bool avant = cible_est_connecte();
            try {
                erreur_cadre cadre(hote::ctx());
                if (cible_odbc_connecter() && !avant) e->change = 1;
            } catch (const erreur_qor& x) {
                erreur_rapporter(hote::ctx(), x.code, x.a.c_str(), x.b.c_str());
            }
            montrer(dlg);
            return 1;
        }
        if (ev->w[1] == I_DECONNECTER) {
            cible_deconnecter();
            e->change = 1;
            montrer(dlg);
            return 1;
        }
        return 0;
    default:
        return 0;
    }
}

/* The menu's check: the target system is known, its library loads and accepts the connection. */
void verifier()
{
    int32_t id = conn_lib_init();
    if (id < 0) {
        cible_deconnecter();
        return;
    }
    cible_descripteur* d = rev_lib_charger(id);
    if (!d) {
        cible_deconnecter();
        return;
    }
    a_la_sortie fermer([&] { cible_pilote_fermer(d); });
    d->options |= CIBLE_OPT_LIVE;
    std::strncpy(d->database_name, cible_connexion().base_courante, sizeof d->database_name - 1);
    if (!extraction_script_dlg(d, 0)) cible_deconnecter();
}

}  // namespace

int cible_connexion_dlg_executer(int verification)
{
    contexte_module* ctx = hote::ctx();
    hote::m_rafraichir();
    etat_dlg e{0};
    etat_dlg* adresse = &e;
    fenetre dlg = 0;
    dlg_creer2(ctx, &dlg, 0, nullptr, DLG_CONNEXION, DLG_MODAL, proc, sizeof adresse, &adresse);
    if (verification && cible_est_connecte()) verifier();
    return e.change;
}

void cible_connexion_dlg(fen_repres*, int mode) { cible_connexion_dlg_executer(mode); }
