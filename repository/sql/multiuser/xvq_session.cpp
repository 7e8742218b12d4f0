/*
** repository/sql/multiuser/xvq_session.cpp  --  the control transaction, the sessions, the keep-alive and the sweep
**
** zControl is the one lock the sessions share: a session claims its row,
** changes the control tables, and releases it with the commit (or gives it
** up with the rollback) of the same database transaction.  Everything here
** is short and rare (a few per user action, one keep-alive every two
** minutes), so statements favour clarity over speed, except the four that
** every control transaction runs, which are prepared once per session.
**
** A session that stops writing zDateAlive (a crash, a lost network) is
** removed by the next sweep of any session; sweeps share zTimeClean, so all
** sessions together sweep at most once every two minutes.
**
** Interface (xvq.h):  db_xvq_ctrl_*, db_xvq_session_*, db_xvq_charset_verifier, db_xvq_connect_*,
**                     db_xvq_get_locker, db_xvq_keep_alive_task, db_xvq_alive_ecrire,
**                     db_xvq_sessions_mortes, xvq_maintenant_local, xvq_user_de_chaine, xvq_attendre,
**                     xvq_session_perdue
** Calls:  xvq_lignes.cpp, xvq_chunks.cpp, repository/sql/storage (statements), platform/base (tasks, clock)
*/
#include "repository/sql/multiuser/xvq.h"

#include "platform/base/erreur.h"
#include "platform/base/sys_temps.h"
#include "repository/store/db_corps.h"
#include "repository/store/meta_lier.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <thread>

namespace {

xvq_session* base(xvq_contexte* s) { return s->etat->base; }

xvq_stmt* preparer(xvq_contexte* s, const char* texte)
{
    xvq_flux f;
    f.texte = texte;
    return db_xvq_stmt_creer(s, &f, 1, nullptr, 1, 1);
}

sql_len executer(xvq_contexte* s, xvq_stmt* st)
{
    db_stmt_params_copier(s, st, 0);
    return db_stmt_executer(s, st, 1);
}

/* An error raised while the control transaction is held gives it up before
** it travels on (the claim goes with the rollback). */
void echappement(contexte_module*, void* arg)
{
    auto* s = static_cast<xvq_contexte*>(arg);
    try {
        erreur_cadre cadre(s->ctx);
        db_xvq_ctrl_fin(s, 0);
    } catch (const erreur_qor&) {
        /* The rollback itself failed: the connection is gone, nothing is held any more. */
    }
}

void baseline_relire(xvq_contexte* s)
{
    xvq_session* b = base(s);
    if (!b->uid) return;
    xvq_ctrl_classes* c = s->ctrl;
    uint32_t uid = b->uid, trans_upd = 0;
    if (db_xvq_ligne_lire(s, nullptr, c->connect, {{c->n_uid, &uid}}, {{c->n_transupd, &trans_upd}}))
        b->z_trans_upd = trans_upd;
}

/* The rows of a query on zConnect, all read before the caller goes through them. */
void connect_tout_lire(xvq_contexte* s, const std::string& texte, std::vector<xvq_connect_ligne>& lignes)
{
    xvq_flux f;
    f.texte = texte;
    xvq_stmt* st = db_xvq_stmt_creer(s, &f, 1, nullptr, 1, 1);
    a_la_sortie liberer([&] { db_stmt_liberer(s, st); });
    xvq_connect_ligne l{};
    uint32_t user = 0;
    db_objet udint = s->classes[DBC_UDINT], boole = s->classes[DBC_BOOL], pstr = s->classes[DBC_PSTR];
    db_stmt_col_lier(s, st, 0, udint, nullptr, &l.uid);
    db_stmt_col_lier(s, st, 1, boole, nullptr, &l.need_upd);
    db_stmt_col_lier(s, st, 2, boole, nullptr, &l.need_lupd);
    db_stmt_col_lier(s, st, 3, udint, nullptr, &l.trans_upd);
    db_stmt_col_lier(s, st, 4, udint, nullptr, &l.date_alive);
    db_stmt_col_lier(s, st, 5, pstr, nullptr, &user);
    db_stmt_enum_debut(s, st, nullptr);
    while (db_stmt_enum_suivant(s, st)) {
        std::string u = xvq_pstr_prendre(s->ctx, user);
        std::snprintf(l.user_id, sizeof l.user_id, "%s", u.c_str());
        lignes.push_back(l);
    }
    db_stmt_enum_fin(s, st);
}

/* The character a SQL Server family connection gives back for one character. */
uint8_t sonder(xvq_contexte* s, uint8_t car)
{
    /* Characters are sent as they are (no OEM code page here): only the quote itself cannot travel in the text. */
    if (car == '\'') return car;
    char texte[16];
    std::snprintf(texte, sizeof texte, "select '%c'", char(car));
    char lu[4] = {};
    try {
        erreur_cadre cadre(s->ctx);
        db_xvq_valeur_lire(s, s->stmt_defaut, texte, SQL_C_CHAR, lu, sizeof lu);
    } catch (const erreur_qor&) {
        return '?';
    }
    return uint8_t(lu[0]);
}

} // namespace

uint32_t xvq_maintenant_local(xvq_contexte* s)
{
    /* The clock wraps to 0 every 49.7 days: only its steps are added, so a session open across
    ** the wrap does not write a time 49 days old and sweep every other session as dead.  The
    ** keep-alive reads it every two minutes, far more often than it wraps. */
    xvq_etat* e = s->etat;
    uint32_t ms = sys_get_milliseconds();
    e->ms_local += uint32_t(ms - e->ms_lu);
    e->ms_lu = ms;
    return uint32_t(e->ms_local / 1000 + e->decalage);
}

std::string xvq_user_de_chaine(const char* chaine)
{
    if (!chaine) return "";
    /* The keyword UID, not "UID=" anywhere: inside another attribute's value (a password that
    ** holds it, or a braced value that holds a ';') it would put part of that value in zUserId,
    ** which every session reads in the clear. */
    for (const char* p = chaine; *p;) {
        const char* egal = std::strchr(p, '=');
        if (!egal) break;
        const char* v = egal + 1;
        const char* fin = v;
        if (*fin == '{') {
            const char* ferme = std::strchr(fin, '}');
            fin = ferme ? ferme + 1 : fin + std::strlen(fin);
        }
        fin += std::strcspn(fin, ";");
        if (egal - p == 3 && std::strncmp(p, "UID", 3) == 0)
            return std::string(v, std::min(size_t(fin - v), XVQ_USER_MAX));
        p = *fin ? fin + 1 : fin;
    }
    return "";
}

void xvq_attendre(xvq_contexte* s)
{
    if (s->rappels && s->rappels->attente) s->rappels->attente(s->ctx);
}

void xvq_session_perdue(xvq_contexte* s)
{
    /* Swept by the others: whatever this connection still writes belongs to no session. */
    s->connexion_perdue = 1;
    int32_t code = s->rappels ? s->rappels->err_session_perdue : 0;
    raise_erreur_avec_msg(s->ctx, code ? code : s->module_rdbms->base_erreur + RDBMS_ERR_GENERALE);
}

/* ---- the control transaction -------------------------------------------- */

void db_xvq_ctrl_preparer(xvq_contexte* s)
{
    if (!s->etat) s->etat = new xvq_etat{};
    xvq_etat* e = s->etat;
    e->base = s->session;
    e->ms_lu = sys_get_milliseconds();
    e->ms_local = e->ms_lu;
    e->decalage = int64_t(db_xvq_maintenant(s)) - e->ms_local / 1000;
    /* Statements stay prepared until the close; the module's close frees them even half made. */
    e->st_claim = preparer(s, "UPDATE zControl SET\n\tzConnectK = ?\nWHERE zConnectK = 0");
    db_stmt_param_lier(s, e->st_claim, 0, s->classes[DBC_UDINT], nullptr, &e->p_uid);
    e->st_lire = preparer(s, "SELECT\n\tzLastUid, zLastTrans, zTimeClean\nFROM zControl");
    db_stmt_col_lier(s, e->st_lire, 0, s->classes[DBC_UDINT], nullptr, &e->p_last_uid);
    db_stmt_col_lier(s, e->st_lire, 1, s->classes[DBC_UDINT], nullptr, &e->p_last_trans);
    db_stmt_col_lier(s, e->st_lire, 2, s->classes[DBC_UDINT], nullptr, &e->p_time_clean);
    e->st_release = preparer(s, "UPDATE zControl SET\n\tzConnectK = 0, zLastUid = ?, zLastTrans = ?, zTimeClean = ?");
    db_stmt_param_lier(s, e->st_release, 0, s->classes[DBC_UDINT], nullptr, &e->p_last_uid);
    db_stmt_param_lier(s, e->st_release, 1, s->classes[DBC_UDINT], nullptr, &e->p_last_trans);
    db_stmt_param_lier(s, e->st_release, 2, s->classes[DBC_UDINT], nullptr, &e->p_time_clean);
    e->st_needupd = preparer(s, "SELECT\n\tzNeedUpd, zNeedLUpd, zTransUpd\nFROM zConnect\nWHERE zUid = ?");
    db_stmt_param_lier(s, e->st_needupd, 0, s->classes[DBC_UDINT], nullptr, &e->p_uid);
    db_stmt_col_lier(s, e->st_needupd, 0, s->classes[DBC_BOOL], nullptr, &e->p_needupd);
    db_stmt_col_lier(s, e->st_needupd, 1, s->classes[DBC_BOOL], nullptr, &e->p_needlupd);
    db_stmt_col_lier(s, e->st_needupd, 2, s->classes[DBC_UDINT], nullptr, &e->p_transupd);
}

void db_xvq_ctrl_liberer(xvq_contexte* s)
{
    xvq_etat* e = s->etat;
    if (!e) return;
    for (xvq_stmt** st : {&e->st_claim, &e->st_lire, &e->st_release, &e->st_needupd}) {
        db_stmt_liberer(s, *st);
        *st = nullptr;
    }
}

void db_xvq_ctrl_debut(xvq_contexte* s)
{
    xvq_etat* e = s->etat;
    xvq_session* b = base(s);
    /* A new control transaction: a rollback asked of an earlier one has been done. */
    b->flags &= uint16_t(~XSF_CTRL_ROLLBACK);
    for (;;) {
        uint32_t t0 = sys_get_milliseconds();
        for (;;) {
            e->p_uid = b->uid ? b->uid : 1;
            if (executer(s, e->st_claim) > 0) break;
            /* Another session holds zControl: claim again a second later, the user interface alive meanwhile. */
            uint32_t echec = sys_get_milliseconds();
            do {
                xvq_attendre(s);
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            } while (sys_get_milliseconds() - echec < XVQ_CLAIM_INTERVALLE_MS);
        }
        try {
            erreur_cadre cadre(s->ctx);
            db_stmt_enum_debut(s, e->st_lire, nullptr);
            int lu = db_stmt_enum_suivant(s, e->st_lire);
            db_stmt_enum_fin(s, e->st_lire);
            if (!lu) db_rdbms_erreur(s, RDBMS_ERR_GENERALE);
        } catch (const erreur_qor&) {
            sql_transact(nullptr, s->connexion, SQL_ROLLBACK);
            throw;
        }
        b->z_last_uid = e->p_last_uid;
        e->z_last_trans = e->p_last_trans;
        e->z_time_clean = e->p_time_clean;
        b->ctrl_tenu = 1;
        e->echappement = err_echappement_pousser(s->ctx, echappement, s);
        try {
            erreur_cadre cadre(s->ctx);
            xvq_attendre(s);
            if (b->uid && sys_get_milliseconds() - t0 < XVQ_SWEEP_FENETRE_MS) {
                try {
                    erreur_cadre cadre2(s->ctx);
                    db_xvq_sessions_mortes(s);
                } catch (const erreur_qor& err) {
                    if (!xvq_est_erreur(s, err, RDBMS_ERR_SERIALISATION)) throw;
                    db_xvq_ctrl_fin(s, 0);
                }
            }
        } catch (const erreur_qor&) {
            db_xvq_ctrl_fin(s, 0);
            throw;
        }
        if (b->ctrl_tenu) return;
    }
}

void db_xvq_ctrl_fin(xvq_contexte* s, int valider)
{
    xvq_etat* e = s->etat;
    if (!e || !e->base) return;
    xvq_session* b = base(s);
    if (b->flags & XSF_CTRL_ROLLBACK) valider = 0;
    if (!b->ctrl_tenu) return;
    if (valider) {
        try {
            erreur_cadre cadre(s->ctx);
            db_xvq_alive_ecrire(s);
            e->p_last_uid = b->z_last_uid;
            e->p_last_trans = e->z_last_trans;
            e->p_time_clean = e->z_time_clean;
            executer(s, e->st_release);
        } catch (const erreur_qor&) {
            valider = 0;
            err_echappement_retirer(s->ctx, e->echappement);
            e->echappement = 0;
            b->ctrl_tenu = 0;
            sql_transact(nullptr, s->connexion, SQL_ROLLBACK);
            throw;
        }
    }
    err_echappement_retirer(s->ctx, e->echappement);
    e->echappement = 0;
    b->ctrl_tenu = 0;
    if (valider) {
        try {
            erreur_cadre cadre(s->ctx);
            xvq_commit(s);
        } catch (const erreur_qor&) {
            /* A commit that failed leaves nothing held: the server rolls the transaction back. */
            sql_transact(nullptr, s->connexion, SQL_ROLLBACK);
            throw;
        }
        return;
    }
    sql_transact(nullptr, s->connexion, SQL_ROLLBACK);
    db_xvq_alive_ecrire(s);
    baseline_relire(s);
}

/* ---- sessions ----------------------------------------------------------- */

void db_xvq_session_enregistrer(xvq_contexte* s, const char* chaine)
{
    xvq_ctrl_classes* c = s->ctrl;
    xvq_session* b = base(s);
    std::string user = xvq_user_de_chaine(chaine);
    /* The probe has a control transaction of its own, before the registration: a server that
    ** refuses the characters 128 to 255 on this connection (a UTF-8 client encoding) gives up
    ** the whole transaction, which would otherwise take the registration with it. */
    for (;;) {
        try {
            erreur_cadre cadre(s->ctx);
            db_xvq_ctrl_debut(s);
            db_xvq_charset_verifier(s);
            db_xvq_ctrl_fin(s, 1);
            break;
        } catch (const erreur_qor& e) {
            db_xvq_ctrl_fin(s, 0);
            if (xvq_est_erreur(s, e, RDBMS_ERR_SERIALISATION)) continue;
            if (e.code == ERR_ANNULE) throw;
            /* As the SQL Server probe answers a character it cannot send: none of them travels. */
            xvq_etat* et = s->etat;
            std::memset(et->cvt_table, '?', 128);
            et->cvt_table[128] = 0;
            et->cvt_besoin = et->cvt_sonde = true;
            break;
        }
    }
    /* Value checks of the repository refuse what this connection cannot carry. */
    meta_stocker_jeu(s, s->etat->cvt_table, s->etat->cvt_besoin);
    for (;;) {
        try {
            erreur_cadre cadre(s->ctx);
            db_xvq_ctrl_debut(s);
            b->uid = ++b->z_last_uid;
            b->z_trans_upd = s->etat->z_last_trans;
            uint32_t uid = b->uid, trans_upd = b->z_trans_upd, alive = xvq_maintenant_local(s);
            uint16_t zero = 0;
            uint32_t nom = xvq_pstr_creer(s->ctx, user);
            a_la_sortie liberer([&] { xvq_pstr_prendre(s->ctx, nom); });
            db_xvq_ligne_inserer(s, nullptr, c->connect,
                                 {{c->n_uid, &uid}, {c->n_needupd, &zero}, {c->n_needlupd, &zero},
                                  {c->n_transupd, &trans_upd}, {c->n_datealive, &alive}, {c->n_userid, &nom}});
            db_xvq_chkused_ajouter(s, 1, 0);
            db_xvq_ctrl_fin(s, 1);
            return;
        } catch (const erreur_qor& e) {
            db_xvq_ctrl_fin(s, 0);
            b->uid = 0;
            if (!xvq_est_erreur(s, e, RDBMS_ERR_SERIALISATION)) throw;
        }
    }
}

namespace {

/* A PostgreSQL connection whose client encoding is UTF-8 refuses the bytes 128 to 255 as they
** stand: the probe would only draw the server's refusal, so its answer is known beforehand. */
bool client_utf8(xvq_contexte* s)
{
    char nom[64] = {};
    int16_t n = 0;
    sql_retour r = sql_get_info(s->connexion, 17, nom, sizeof nom, &n);
    if ((r != SQL_SUCCESS && r != SQL_SUCCESS_WITH_INFO) || strncasecmp(nom, "PostgreSQL", 10) != 0) return false;
    sql_stmt* st = nullptr;
    if (sql_alloc_stmt(s->connexion, &st) != SQL_SUCCESS) return false;
    a_la_sortie liberer([&] { sql_free_stmt(st, SQL_DROP); });
    char codage[64] = {};
    sql_len ind = 0;
    if (sql_exec_direct(st, "SHOW client_encoding", SQL_NTS) < 0) return false;
    if (sql_bind_col(st, 1, SQL_C_CHAR, codage, sizeof codage, &ind) < 0 || sql_fetch(st) != SQL_SUCCESS) return false;
    return strcasecmp(codage, "UTF8") == 0 || strcasecmp(codage, "UNICODE") == 0;
}

} // namespace

void db_xvq_charset_verifier(xvq_contexte* s)
{
    xvq_etat* e = s->etat;
    if (client_utf8(s)) {
        /* As a refused probe answers: none of them travels. */
        std::memset(e->cvt_table, '?', 128);
        e->cvt_table[128] = 0;
        e->cvt_besoin = e->cvt_sonde = true;
        return;
    }
    uint8_t ecrit[129];
    bd_cvt_table_init(ecrit);
    uint8_t obtenu[129];
    std::memcpy(obtenu, ecrit, sizeof obtenu);
    if (s->dialecte & DIALECTE_SQLSERVER) {
        for (int i = 0; i < 128; ++i) obtenu[i] = sonder(s, ecrit[i]);
    } else {
        xvq_ctrl_classes* c = s->ctrl;
        bool informix = s->dialecte & DIALECTE_INFORMIX;
        std::string texte(reinterpret_cast<const char*>(ecrit), informix ? 127 : 128);
        uint32_t un = 1, v = xvq_pstr_creer(s->ctx, texte), lu = 0;
        a_la_sortie liberer([&] {
            xvq_pstr_prendre(s->ctx, v);
            xvq_pstr_prendre(s->ctx, lu);
        });
        db_xvq_ligne_modifier(s, nullptr, c->control, {{c->c_uid, &un}}, {{c->c_charset, &v}});
        db_xvq_ligne_lire(s, nullptr, c->control, {{c->c_uid, &un}}, {{c->c_charset, &lu}});
        std::string t = xvq_pstr_prendre(s->ctx, lu);
        std::memset(obtenu, 0, 128);
        std::memcpy(obtenu, t.data(), std::min<size_t>(t.size(), 128));
        if (informix && obtenu[125] == 253) obtenu[127] = ecrit[127] = 255;
        if (informix && t.size() < 128) obtenu[127] = ecrit[127];
    }
    e->cvt_besoin = std::memcmp(ecrit, obtenu, 128) != 0;
    if (e->cvt_besoin) std::memcpy(e->cvt_table, obtenu, sizeof e->cvt_table);
    e->cvt_table[128] = 0;
    e->cvt_sonde = true;
}

void db_xvq_session_supprimer(xvq_contexte* s, uint32_t uid)
{
    xvq_session* b = base(s);
    if (!b->uid) return;
    xvq_ctrl_classes* c = s->ctrl;
    for (;;) {
        bool debut = false;
        try {
            erreur_cadre cadre(s->ctx);
            if (!b->ctrl_tenu) {
                db_xvq_ctrl_debut(s);
                debut = true;
            }
            uint32_t k = uid, trans_upd = 0;
            if (db_xvq_ligne_lire(s, nullptr, c->connect, {{c->n_uid, &k}}, {{c->n_transupd, &trans_upd}})) {
                char condition[64];
                std::snprintf(condition, sizeof condition, "\nWHERE zConnectK = %ld", db_xvq_sql_udint(uid));
                xvq_chkused_curseur cu;
                db_xvq_chkused_lire(s, &cu, condition);
                xvq_chkused_ligne l{};
                while (db_xvq_chkused_suivant(s, &cu, &l)) db_xvq_chkused_enlever(s, uid, l.chunk_k, trans_upd);
                db_xvq_chkused_fin(s, &cu);
                db_xvq_ligne_supprimer(s, nullptr, c->connect, {{c->n_uid, &k}});
            }
            if (uid == b->uid) b->uid = 0;
            if (debut) db_xvq_ctrl_fin(s, 1);
            return;
        } catch (const erreur_qor& e) {
            if (!debut) throw;
            db_xvq_ctrl_fin(s, 0);
            if (!xvq_est_erreur(s, e, RDBMS_ERR_SERIALISATION)) throw;
        }
    }
}

void db_xvq_connect_lire(xvq_contexte* s, xvq_connect_curseur* c, const char* condition)
{
    c->lignes.clear();
    c->suivant = 0;
    std::string texte = "SELECT\n\tzUid, zNeedUpd, zNeedLUpd, zTransUpd, zDateAlive, zUserId\nFROM zConnect";
    texte += condition ? condition : "\nORDER BY zUid";
    connect_tout_lire(s, texte, c->lignes);
}

int db_xvq_connect_suivant(xvq_contexte*, xvq_connect_curseur* c, xvq_connect_ligne* ligne)
{
    if (c->suivant >= c->lignes.size()) return 0;
    *ligne = c->lignes[c->suivant++];
    return 1;
}

void db_xvq_connect_fin(xvq_contexte*, xvq_connect_curseur* c)
{
    c->lignes.clear();
    c->suivant = 0;
}

std::string db_xvq_get_locker(xvq_contexte* s, uint32_t uid)
{
    char condition[48];
    std::snprintf(condition, sizeof condition, "\nWHERE zUid = %ld", db_xvq_sql_udint(uid));
    xvq_connect_curseur c;
    db_xvq_connect_lire(s, &c, condition);
    xvq_connect_ligne l{};
    std::string nom = db_xvq_connect_suivant(s, &c, &l) ? l.user_id : "";
    db_xvq_connect_fin(s, &c);
    return nom;
}

/* ---- keep-alive and sweep ----------------------------------------------- */

intptr_t db_xvq_keep_alive_task(task_rec* tache, int32_t evenement, const intptr_t* args)
{
    switch (evenement) {
    case TASK_DECLARER:
        tache->periode = XVQ_KEEP_ALIVE_MS;
        tache->mode = TASK_MODE_PERIODIQUE;
        break;
    case TASK_DEMARRER:
        tache->donnee = args ? args[0] : 0;
        break;
    case TASK_EXECUTER: {
        auto* s = reinterpret_cast<xvq_contexte*>(tache->donnee);
        if (!s || !s->etat || !s->etat->base) break;
        xvq_session* b = base(s);
        b->flags |= XSF_ALIVE_DU;
        /* Inside a control transaction or a vector load the write waits for their end.  A
        ** connection found lost reaches no server: the idle pass that closes transactions
        ** releases it at its next refresh, and a write would only fail again. */
        if (!b->ctrl_tenu && !(b->flags & XSF_VECTEUR) && !s->connexion_perdue) db_xvq_alive_ecrire(s);
        break;
    }
    default:
        break;
    }
    return 0;
}

void db_xvq_alive_ecrire(xvq_contexte* s)
{
    if (!s->etat || !s->etat->base) return;
    xvq_session* b = base(s);
    if (!(b->flags & XSF_ALIVE_DU)) return;
    xvq_ctrl_classes* c = s->ctrl;
    for (;;) {
        try {
            erreur_cadre cadre(s->ctx);
            if (b->uid) {
                uint32_t uid = b->uid, maintenant = xvq_maintenant_local(s);
                db_xvq_ligne_modifier(s, nullptr, c->connect, {{c->n_uid, &uid}}, {{c->n_datealive, &maintenant}});
                if (!b->ctrl_tenu) xvq_commit(s);
            }
            b->flags &= uint16_t(~XSF_ALIVE_DU);
            return;
        } catch (const erreur_qor& e) {
            if (b->ctrl_tenu) throw;
            if (!xvq_est_erreur(s, e, RDBMS_ERR_SERIALISATION)) return;   /* tried again at the next run */
            sql_transact(nullptr, s->connexion, SQL_ROLLBACK);
        }
    }
}

void db_xvq_sessions_mortes(xvq_contexte* s)
{
    xvq_etat* e = s->etat;
    xvq_session* b = base(s);
    if (!b->ctrl_tenu) return;
    uint32_t maintenant = xvq_maintenant_local(s);
    if (maintenant - e->z_time_clean < XVQ_SWEEP_INTERVALLE_S) return;
    uint32_t bas = maintenant >= XVQ_VIVANT_S ? maintenant - XVQ_VIVANT_S : 0, haut = maintenant + XVQ_VIVANT_S;
    char condition[128];
    /* The window as the signed column orders the times: one that straddles 2^31 is its two ends there. */
    if (db_xvq_sql_udint(bas) <= db_xvq_sql_udint(haut))
        std::snprintf(condition, sizeof condition, "\nWHERE zUid <> %ld AND NOT (zDateAlive BETWEEN %ld AND %ld)",
                      db_xvq_sql_udint(b->uid), db_xvq_sql_udint(bas), db_xvq_sql_udint(haut));
    else
        std::snprintf(condition, sizeof condition,
                      "\nWHERE zUid <> %ld AND NOT (zDateAlive >= %ld OR zDateAlive <= %ld)", db_xvq_sql_udint(b->uid),
                      db_xvq_sql_udint(bas), db_xvq_sql_udint(haut));
    xvq_connect_curseur cu;
    db_xvq_connect_lire(s, &cu, condition);
    xvq_connect_ligne l{};
    while (db_xvq_connect_suivant(s, &cu, &l)) {
        if (s->rappels && s->rappels->session_morte)
            s->rappels->session_morte(s, l.uid, b->uid, maintenant - l.date_alive);
        db_xvq_session_supprimer(s, l.uid);
    }
    db_xvq_connect_fin(s, &cu);
    e->z_time_clean = maintenant;
}

int db_xvq_session_ouvrir(xvq_contexte* s, xvq_version* version)
{
    if (db_xvq_version_ecrire(s, 1) == 0) return 0;
    char texte[64];
    std::snprintf(texte, sizeof texte, "UPDATE zConnect SET zDateAlive = 0 WHERE zUid <> %ld", db_xvq_sql_udint(base(s)->uid));
    db_xvq_texte_executer(s, texte, {});
    xvq_commit(s);
    db_xvq_ctrl_debut(s);
    s->etat->z_time_clean = 0;
    db_xvq_sessions_mortes(s);
    db_xvq_ctrl_fin(s, 1);
    try {
        erreur_cadre cadre(s->ctx);
        auto chunks = std::make_unique<std::vector<uint32_t>>();
        xvq_flux f;
        f.texte = "SELECT zChunkK FROM zChkUpd";
        xvq_stmt* st = db_xvq_stmt_creer(s, &f, 1, nullptr, 1, 1);
        a_la_sortie liberer([&] { db_stmt_liberer(s, st); });
        uint32_t k = 0;
        db_stmt_col_lier(s, st, 0, s->classes[DBC_UDINT], nullptr, &k);
        db_stmt_enum_debut(s, st, nullptr);
        while (db_stmt_enum_suivant(s, st)) chunks->push_back(k);
        db_stmt_enum_fin(s, st);
        delete s->chunks_maj;
        s->chunks_maj = chunks.release();
        if (version) version->chunks_maj = s->chunks_maj;
    } catch (const erreur_qor&) {
        return 0;
    }
    return 1;
}
