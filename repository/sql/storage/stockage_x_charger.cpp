/*
** repository/sql/storage/stockage_x_charger.cpp  --  module X: objects and collections brought in from their tables
**
** An object proxy loads its rows up to the session's baseline, oldest
** first, so the newest visible version wins; a refresh reads only the
** newest.  A collection proxy loads the member rows whose reverse key is
** its owner, in batches of keys on the SQL Server family (no sub-query in
** an IN list there).  A serialization failure (error 10) runs the query
** again: rows already reflected are skipped, so a retry costs only the rows.
**
** Interface (stockage.h):  db_x_objet_charger, db_x_vecteur_charger, db_x_vecteur_preparer,
**                          db_x_vecteur_interroger, db_x_vecteur_appliquer, db_x_vecteur_abandonner,
**                          db_x_table_lire, db_x_trace_chargement
** Calls:  stockage_x_requete.cpp, stockage_x_versions.cpp, repository/store (FID tables, vectors,
**         versions), platform/base
*/
#include "repository/sql/storage/stockage.h"

#include "platform/base/erreur.h"
#include "platform/base/sys_temps.h"
#include "platform/base/task.h"
#include "repository/store/db_corps.h"
#include "repository/store/db_modele.h"

#include <cstdio>

namespace {

uint32_t baseline(rdbms_contexte* s) { return s->session ? s->session->z_trans_upd : 0x7FFFFFFFu; }

int32_t code_serialisation(rdbms_contexte* s)
{
    return (s->module_rdbms ? s->module_rdbms->base_erreur : DB_BASE_ERREUR) + RDBMS_ERR_SERIALISATION;
}

/* Parameters 0 and 1 of an object's WHERE text. */
void lier_cle(rdbms_contexte* s, db_x_requete* r, uint32_t k, uint32_t t)
{
    db_x_param_lier(s, r, 0, s->classes[DBC_UDINT]);
    db_x_param_lier(s, r, 1, s->classes[DBC_UDINT]);
    db_x_param_valeur(s, r, 0, 0, &k);
    db_x_param_valeur(s, r, 0, 1, &t);
}

} // namespace

bool db_x_trace_chargement(rdbms_contexte* s)
{
    return s->racine && (db_brut<db_corps_database>(s, s->racine)->trace & 0x20);
}

db_objet db_x_objet_charger(rdbms_contexte* s, db_objet classe, uint32_t k, int rafraichir)
{
    if (db_x_trace_chargement(s))
        err_print(s->ctx, "%s FID  (%s, K=%ld)\n", rafraichir ? "Refreshing" : "Loading", db_classe_nom(s, classe), long(k));
    xvq_xclass* xc = db_xvq_get_xclass(s, classe);
    if (!xc) db_rdbms_erreur(s, RDBMS_ERR_GENERALE);
    const char* where = rafraichir ? "K = ? AND zTransNo <= ?\nORDER BY K, zTransNo DESC"
                                   : "K = ? AND zTransNo <= ?\nORDER BY K, zTransNo";
    db_x_requete* r = db_x_requete_creer(s, classe, XR_SELECT, 1, where, (xc->flags & XCL_LONGUE) ? 1 : 4);
    db_objet dernier = 0;
    try {
        erreur_cadre cadre(s->ctx);
        lier_cle(s, r, k, baseline(s));
        db_x_requete_ouvrir(s, r);
        for (;;) {
            try {
                erreur_cadre pas(s->ctx);
                if (!db_x_requete_suivant(s, r)) break;
                if (rafraichir) {
                    uint32_t t = db_x_transno_lire(s, r);
                    if (t == 0) db_x_transno_ecrire(s, r, baseline(s));
                    db_objet present = db_fid_trouver(s, classe, k, nullptr);
                    if (present && !db_vob_non_charge(s, present)) db_x_statut_ecrire(s, r, DB_DOB_CHANGE);
                    dernier = db_x_ligne_appliquer(s, r, nullptr);
                    break;
                }
                dernier = db_x_ligne_appliquer(s, r, nullptr);
            } catch (const erreur_qor& e) {
                if (e.code != code_serialisation(s)) throw;
                db_x_requete_fermer(s, r, 1);
                db_x_requete_ouvrir(s, r);
            }
        }
        db_x_requete_fermer(s, r, 0);
    } catch (const erreur_qor&) {
        db_x_requete_liberer(s, r);
        throw;
    }
    db_x_requete_liberer(s, r);
    return dernier;
}

namespace {

using chargement_vecteur = db_x_chargement_vec;

/* The member keys of an owner, read first on the SQL Server family. */
std::vector<uint32_t> cles_membres(rdbms_contexte* s, const chargement_vecteur& c)
{
    std::vector<uint32_t> cles;
    char texte[700];
    std::snprintf(texte, sizeof texte, "SELECT DISTINCT K FROM %s WHERE %s = %ld ORDER BY K",
                  c.colonne_inverse->hxclass->hname.c_str(), c.colonne_inverse->hname.c_str(),
                  db_xvq_sql_udint(c.cle_proprietaire));
    s->flux->vider();
    s->flux->ajouter(texte);
    xvq_stmt* st = db_xvq_stmt_creer(s, s->flux, 0, s->stmt_defaut, 1, 50);
    uint32_t k = 0;
    try {
        erreur_cadre cadre(s->ctx);
        db_stmt_col_lier(s, st, 0, s->classes[DBC_UDINT], nullptr, &k);
        db_stmt_enum_debut(s, st, nullptr);
        while (db_stmt_enum_suivant(s, st)) cles.push_back(k);
        db_stmt_enum_fin(s, st);
    } catch (const erreur_qor&) {
        db_stmt_liberer(s, st);
        throw;
    }
    db_stmt_liberer(s, st);
    return cles;
}

/* The WHERE texts of the load, each with its lower key bound. */
std::vector<std::pair<std::string, uint32_t>> textes_where(rdbms_contexte* s, const chargement_vecteur& c)
{
    long t = db_xvq_sql_udint(baseline(s));
    char b[1000];
    if (!c.colonne_inverse) {
        std::snprintf(b, sizeof b, "K >= ? AND zTransNo <= %ld\nORDER BY K, zTransNo", t);
        return {{b, 0}};
    }
    const char* table = c.colonne_inverse->hxclass->hname.c_str();
    const char* col = c.colonne_inverse->hname.c_str();
    if (!(s->dialecte & DIALECTE_SQLSERVER)) {
        std::snprintf(b, sizeof b,
                      "K IN (SELECT DISTINCT K FROM %s WHERE %s = %ld AND K >= ?) AND zTransNo <= %ld\nORDER BY K, zTransNo",
                      table, col, db_xvq_sql_udint(c.cle_proprietaire), t);
        return {{b, 0}};
    }
    /* No sub-query there: the keys go in IN lists of at most some 700 characters. */
    std::vector<std::pair<std::string, uint32_t>> r;
    std::vector<uint32_t> cles = cles_membres(s, c);
    for (size_t i = 0; i < cles.size();) {
        uint32_t premier = cles[i];
        std::string w = "K IN (" + std::to_string(db_xvq_sql_udint(cles[i++]));
        while (i < cles.size() && w.size() <= 700) w += ", " + std::to_string(db_xvq_sql_udint(cles[i++]));
        std::snprintf(b, sizeof b, ") AND K >= ? AND zTransNo <= %ld\nORDER BY K, zTransNo", t);
        r.push_back({w + b, premier});
    }
    return r;
}

bool qualifie(rdbms_contexte* s, const chargement_vecteur& c, db_objet obj)
{
    if (!obj || !db_est_objet(s, obj)) return false;
    uint16_t st = db_obj_statut(s, obj);
    if (!st || st == DB_DOB_DETRUIT) return false;
    if (!c.colonne_inverse || !c.slot_inverse) return true;
    db_objet v = 0;
    return db_slot_get(s, c.slot_inverse, obj, &v) && db_obj_identite(s, v) == c.proprietaire;
}

/* The session's keep-alive is due and may be written in the middle of a load. */
bool alive_du(rdbms_contexte* s)
{
    return s->session && s->session_alive_ecrire && !(s->dialecte & DIALECTE_SQLSERVER) &&
           (s->session->flags & XSF_ALIVE_DU) && !s->session->ctrl_tenu;
}

/* Runs one WHERE text and appends the qualifying members, in key order. */
void membres_lire(rdbms_contexte* s, const chargement_vecteur& c, const std::string& where, uint32_t borne,
                  std::vector<db_objet>& resultat)
{
    /* The rows of one object follow each other: it counts once its last row is applied. */
    uint32_t cle_courante = 0;
    db_objet courant = 0;
    auto conclure = [&] {
        if (courant) resultat.push_back(courant);
        courant = 0;
    };
    db_x_requete* r = db_x_requete_creer(s, c.classe_membre, XR_SELECT, 1, where.c_str(), 10);
    try {
        erreur_cadre cadre(s->ctx);
        db_x_param_lier(s, r, 0, s->classes[DBC_UDINT]);
        db_x_param_valeur(s, r, 0, 0, &borne);
        db_x_requete_ouvrir(s, r);
        uint32_t nb = 0;
        for (;;) {
            try {
                erreur_cadre pas(s->ctx);
                if (!db_x_requete_suivant(s, r)) break;
            } catch (const erreur_qor& e) {
                if (e.code != code_serialisation(s)) throw;
                db_x_requete_fermer(s, r, 1);
                db_x_param_valeur(s, r, 0, 0, &borne);
                db_x_requete_ouvrir(s, r);
                continue;
            }
            if (++nb % 16 == 0) task_next(s->ctx);
            borne = db_x_cle_lire(s, r);
            if (borne != cle_courante) conclure();
            cle_courante = borne;
            db_objet obj = db_x_ligne_appliquer(s, r, nullptr);
            courant = qualifie(s, c, obj) ? db_obj_identite(s, obj) : 0;
            if (nb % 16 == 0 && nb > 1000 && alive_du(s)) {
                /* A long load steps aside so that other sessions do not count this one as dead;
                ** the rows of the last key are read again and found already reflected. */
                db_x_requete_fermer(s, r, 0);
                s->session_alive_ecrire(s);
                db_x_param_valeur(s, r, 0, 0, &borne);
                db_x_requete_ouvrir(s, r);
            }
        }
        conclure();
        db_x_requete_fermer(s, r, 0);
    } catch (const erreur_qor&) {
        db_x_requete_liberer(s, r);
        throw;
    }
    db_x_requete_liberer(s, r);
}

} // namespace

namespace {

/* While the mark is on, the members arriving leave the value alone (their reverse links skip
** a collection not loaded), and it is filled once, in key order. */
void marquer(rdbms_contexte* s, db_objet proxy, bool en_chargement)
{
    auto* d = db_brut<db_corps_dob>(s, proxy);
    d->nb_lock = en_chargement ? uint16_t(d->nb_lock | DB_LOCK_NON_CHARGE) : uint16_t(d->nb_lock & ~DB_LOCK_NON_CHARGE);
    ++db_generation;
}

void vecteur_fini(rdbms_contexte* s)
{
    if (s->session) s->session->flags &= uint16_t(~XSF_VECTEUR);
}

} // namespace

void db_x_vecteur_preparer(rdbms_contexte* s, db_objet proxy, db_x_chargement_vec* c)
{
    auto* vv = db_brut<db_corps_vvec>(s, proxy);
    *c = db_x_chargement_vec{};
    c->proxy = proxy;
    c->proprietaire = vv->hparent;
    c->slot = vv->hslot;
    c->classe_membre = db_brut<db_corps_dob>(s, proxy)->hlob;
    /* The member side of the link: the slot of the member class that leads back to the owner. */
    db_objet bout = db_rec<db_corps_slot_link_1>(s, c->slot)->hlink;
    db_objet dest = bout ? db_rec<db_corps_link>(s, bout)->hlink_dest : 0;
    c->slot_inverse = dest ? db_rec<db_corps_link_1>(s, dest)->hslot : 0;
    xvq_xslot* xinv = c->slot_inverse ? db_xvq_get_xslot(s, c->slot_inverse) : nullptr;
    c->colonne_inverse = (xinv && xinv->genre == XS_FKEY) ? xinv : nullptr;
    c->cle_proprietaire = c->colonne_inverse ? db_x_cle_objet(s, c->proprietaire) : 999999;

    if (db_x_trace_chargement(s)) {
        err_print(s->ctx, "Loading %sVVEC ", db_brut<db_corps_dob>(s, proxy)->hvob != proxy ? "Dirty " : "");
        db_trace_cle(s, proxy);
        err_print(s->ctx, "\n");
    }
    c->debut = sys_get_milliseconds();
    const uint32_t drapeaux = DB_VEC_NON_STOCKE | DB_VEC_NON_VERSIONNE;
    c->valeur = db_slot_vec_creer(s, c->proprietaire, db_slot_vec_genre(s, c->classe_membre, c->slot, drapeaux),
                                  c->slot, drapeaux);
    db_vob_attacher_val(s, proxy, c->valeur, nullptr);
    marquer(s, proxy, true);
    if (s->session) s->session->flags |= XSF_VECTEUR;
}

void db_x_vecteur_interroger(rdbms_contexte* s, db_x_chargement_vec* c)
{
    /* Members of a class the storage keeps no table for were never written: the collection is empty. */
    if (db_xvq_get_xclass(s, c->classe_membre))
        for (auto& [where, borne] : textes_where(s, *c)) membres_lire(s, *c, where, borne, c->resultat);
    if (db_x_trace_chargement(s)) {
        uint32_t ms = sys_get_milliseconds() - c->debut;
        err_print(s->ctx, "Loaded %ld records in %ld.%03ld seconds\n", long(c->resultat.size()), long(ms / 1000),
                  long(ms % 1000));
    }
}

void db_x_vecteur_abandonner(rdbms_contexte* s, db_x_chargement_vec* c)
{
    marquer(s, c->proxy, false);
    vecteur_fini(s);
}

db_objet db_x_vecteur_appliquer(rdbms_contexte* s, db_x_chargement_vec* c)
{
    marquer(s, c->proxy, false);
    try {
        erreur_cadre cadre(s->ctx);
        if (!c->resultat.empty())
            db_vec_splice(s, c->valeur, DB_FIN, 0, c->resultat.data(), uint32_t(c->resultat.size()));
        /* A transaction that changed the collection before it was read holds a version of it
        ** with no value: it now reads these members and its own changes. */
        db_x_vecteur_versions_rejouer(s, c->proxy, c->slot_inverse, c->classe_membre);
    } catch (const erreur_qor&) {
        vecteur_fini(s);
        throw;
    }
    vecteur_fini(s);
    c->resultat.clear();
    if (s->session && s->session_alive_ecrire && (s->session->flags & XSF_ALIVE_DU) && !s->session->ctrl_tenu)
        s->session_alive_ecrire(s);
    return c->proxy;
}

db_objet db_x_vecteur_charger(rdbms_contexte* s, db_objet proxy)
{
    db_x_chargement_vec c;
    db_x_vecteur_preparer(s, proxy, &c);
    try {
        erreur_cadre cadre(s->ctx);
        db_x_vecteur_interroger(s, &c);
    } catch (const erreur_qor&) {
        db_x_vecteur_abandonner(s, &c);
        throw;
    }
    return db_x_vecteur_appliquer(s, &c);
}

std::vector<db_objet> db_x_table_lire(rdbms_contexte* s, db_objet classe)
{
    chargement_vecteur c{};
    c.classe_membre = classe;
    std::vector<db_objet> r;
    for (auto& [where, borne] : textes_where(s, c)) membres_lire(s, c, where, borne, r);
    return r;
}
