/*
** repository/api/db_hidcom_kill.cpp  --  the "Kill User" dialog of the developer menu
**
** Lists the sessions of a shared repository (zConnect) and ends the one
** chosen: its keep-alive is zeroed and the dead-session sweep runs at once,
** which removes it and what it held.  A session is ended only when it is
** another session of the connected database user: the sweep of a session
** releases its chunks and locks, and one user's developer menu must not
** take another user's work away, nor end the session it runs in.  A refused
** row beeps.
**
** Interface (db_hidcom.h):  db_kill_user
** Calls:  repository/sql/multiuser (the session queries, the control
**         transaction), platform/base and its GUI half (dialog, list)
*/
#include "repository/api/db_hidcom.h"

#include "repository/sql/multiuser/xvq.h"
#include "repository/store/db_corps.h"

#include "platform/base/gui/dlg.h"
#include "platform/base/gui/fen.h"
#include "platform/base/gui/liste.h"
#include "platform/base/sys_str.h"
#include "platform/base/sys_temps.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr int32_t ITEM_LISTE = 1;
constexpr int32_t LARGEUR_UID = 2540;       /* drawing units: an inch */

struct kill_bloc {
    db_contexte* bd;
    fenetre dlg;
    std::vector<xvq_connect_ligne> sessions;
};

int32_t pixels(int32_t unites) { return unites * 96 / 2540; }

void remplir(kill_bloc* b)
{
    xvq_contexte* s = xvq_de(b->bd);
    b->sessions.clear();
    if (s) {
        xvq_connect_curseur c;
        db_xvq_connect_lire(s, &c, nullptr);
        xvq_connect_ligne l;
        while (db_xvq_connect_suivant(s, &c, &l)) b->sessions.push_back(l);
        db_xvq_connect_fin(s, &c);
    }
    liste_set(b->dlg, ITEM_LISTE, int32_t(b->sessions.size()));
}

/* Whether this session may end `cible`: another session of the same user. */
bool permis(const kill_bloc* b, xvq_contexte* s, const xvq_connect_ligne& cible)
{
    uint32_t moi = s->etat && s->etat->base ? s->etat->base->uid : 0;
    if (!moi || cible.uid == moi) return false;
    for (const xvq_connect_ligne& l : b->sessions)
        if (l.uid == moi) return std::strcmp(l.user_id, cible.user_id) == 0;
    return false;
}

void terminer_session(kill_bloc* b, int32_t ligne)
{
    xvq_contexte* s = xvq_de(b->bd);
    if (!s || ligne < 0 || size_t(ligne) >= b->sessions.size()) return;
    const xvq_connect_ligne cible = b->sessions[size_t(ligne)];
    if (!permis(b, s, cible)) {
        sys_beep();
        return;
    }
    char texte[96];
    /* The uid column is a signed INTEGER: a uid past 2^31 is named as it is stored there. */
    std::snprintf(texte, sizeof texte, "UPDATE zConnect SET zDateAlive = 0 WHERE zUid = %ld",
                  db_xvq_sql_udint(cible.uid));
    db_xvq_exec_direct(s, texte);
    xvq_commit(s);
    db_xvq_ctrl_debut(s);
    try {
        if (s->etat) s->etat->z_time_clean = 0;
        db_xvq_sessions_mortes(s);
    } catch (...) {
        db_xvq_ctrl_fin(s, 0);
        throw;
    }
    db_xvq_ctrl_fin(s, 1);
    remplir(b);
}

int kill_exec(fenetre d, fen_evt* e)
{
    auto* b = reinterpret_cast<kill_bloc*>(fen_get_data(d, 0));
    if (!b) return 0;
    switch (e->w[0]) {
    case EV_CREER: {
        b->dlg = d;
        remplir(b);
        char titre[128] = "Kill User";
        sys_get_str_ind2(b->bd->ctx, nullptr, titre, sizeof titre, DB_HC_LISTE + 1, 0);
        fen_set_titre(d, titre);
        fen_montrer(d, 1);
        return 1;
    }
    case EV_LISTE_COLONNES: {
        int32_t gauche = int32_t(e->w[2]);
        liste_add_column(d, ITEM_LISTE, gauche, pixels(LARGEUR_UID), 0, "");
        liste_add_column(d, ITEM_LISTE, gauche + pixels(LARGEUR_UID), 400, 0, "");
        return 1;
    }
    case EV_LISTE_TEXTES: {
        size_t i = size_t(e->w[2]);
        if (i >= b->sessions.size()) return 1;
        liste_add_text_fmt(d, ITEM_LISTE, "%u", unsigned(b->sessions[i].uid));
        liste_add_text_str(d, ITEM_LISTE, b->sessions[i].user_id);
        return 1;
    }
    case EV_LISTE_DOUBLE_CLIC:
        terminer_session(b, int32_t(e->w[2]));
        return 1;
    case EV_ITEM:
        if (e->w[1] == 1) {
            terminer_session(b, liste_get_suivant(d, ITEM_LISTE, -1));
            return 1;
        }
        if (e->w[1] == 2) {
            dlg_terminer(d);
            return 1;
        }
        return 0;
    case EV_FERMER:
        dlg_terminer(d);
        return 1;
    case EV_DETRUIRE:
        fen_set_data(d, 0, 0);
        delete b;
        return 0;
    default:
        return 0;
    }
}

} // namespace

void db_kill_user(db_contexte* bd)
{
    if (!xvq_de(bd) || db_rec<db_corps_database>(bd, bd->racine)->is_ram) {
        sys_beep();
        return;
    }
    auto* b = new kill_bloc{bd, 0, {}};
    fenetre f = 0;
    try {
        dlg_creer2(bd->ctx, &f, fen_get_top(bd->ctx, FEN_BUREAU), nullptr, DB_HC_DIALOGUE, DLG_NON_MODAL, kill_exec,
                   sizeof b, &b);
    } catch (...) {
        if (!f) delete b;
        throw;
    }
}
