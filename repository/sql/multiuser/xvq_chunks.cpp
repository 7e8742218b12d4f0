/*
** repository/sql/multiuser/xvq_chunks.cpp  --  who uses which chunk, and who holds its lock
**
** zChkUsed has one row per session and chunk it uses: a commit on a chunk
** must be applied by every other session that uses it, and only the holder
** of a chunk's lock may change it.  A session registers a use when a chunk
** enters its chunk table or is reached through a link (a temporary use),
** and releases it when the chunk leaves.  Registering a use also counts the
** session in the pending transactions of the chunk committed after its
** baseline, which it must now apply as well.
**
** Interface (xvq.h):  db_xvq_chkused_*, db_xvq_chunk_*, db_xvq_needlupd_signaler, db_xvq_needupd_lire,
**                     db_xvq_cmp_vec_lock, db_xvq_verrous_rafraichir, xvq_chunk_cle, db_xvq_slots_marques
** Calls:  xvq_session.cpp (the control transaction), xvq_lignes.cpp, repository/sql/storage (statements),
**         repository/store (link marks, slots, the chunk of an object)
*/
#include "repository/sql/multiuser/xvq.h"

#include "platform/base/erreur.h"
#include "repository/store/db_corps.h"
#include "repository/store/db_modele.h"
#include "repository/store/meta_lier.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

xvq_session* base(xvq_contexte* s) { return s->etat->base; }

bool serialisation(xvq_contexte* s, const erreur_qor& e) { return xvq_est_erreur(s, e, RDBMS_ERR_SERIALISATION); }

/* Values printed as their INTEGER columns hold them: the texts write them with %ld. */
std::string format(const char* f, uint32_t a, uint32_t b = 0)
{
    char t[256];
    std::snprintf(t, sizeof t, f, db_xvq_sql_udint(a), db_xvq_sql_udint(b));
    return t;
}

} // namespace

sql_len db_xvq_texte_drapeau(xvq_contexte* s, const std::string& texte, uint16_t valeur)
{
    xvq_flux f;
    f.texte = texte;
    xvq_stmt* st = db_xvq_stmt_creer(s, &f, 1, nullptr, 1, 1);
    a_la_sortie liberer([&] { db_stmt_liberer(s, st); });
    db_stmt_param_lier(s, st, 0, s->classes[DBC_BOOL], nullptr, &valeur);
    db_stmt_params_copier(s, st, 0);
    return db_stmt_executer(s, st, 1);
}

namespace {

/* Runs `travail` inside the control transaction: its own when none is held,
** retried from the start on a serialization failure; the caller's otherwise. */
template <class F>
void dans_ctrl(xvq_contexte* s, F travail)
{
    xvq_session* b = base(s);
    for (;;) {
        bool debut = false;
        try {
            erreur_cadre cadre(s->ctx);
            if (!b->ctrl_tenu) {
                db_xvq_ctrl_debut(s);
                debut = true;
            }
            travail();
            if (debut) db_xvq_ctrl_fin(s, 1);
            return;
        } catch (const erreur_qor& e) {
            if (debut) {
                db_xvq_ctrl_fin(s, 0);
                if (serialisation(s, e)) continue;
            }
            throw;
        }
    }
}

void retirer(std::vector<uint32_t>& v, uint32_t cle) { v.erase(std::remove(v.begin(), v.end(), cle), v.end()); }

bool contient(const std::vector<uint32_t>& v, uint32_t cle) { return std::find(v.begin(), v.end(), cle) != v.end(); }

} // namespace

uint32_t xvq_chunk_cle(xvq_contexte* s, db_objet chunk)
{
    if (!chunk || chunk == s->racine_chunk) return 1;
    return db_x_cle_objet(s, chunk);
}

int db_xvq_cmp_vec_lock(const void* a, const void* b, db_tri_arg*)
{
    uint32_t x[2], y[2];
    std::memcpy(x, a, sizeof x);
    std::memcpy(y, b, sizeof y);
    return x[1] == y[1] ? 0 : 1;
}

/* ---- the need-update state of this session ------------------------------ */

uint16_t db_xvq_needupd_lire(xvq_contexte* s)
{
    xvq_etat* e = s->etat;
    xvq_session* b = base(s);
    if (!b->uid) return 0;
    uint16_t r = 0;
    /* A session waiting for a busy server answers from what it knows rather than freeze. */
    static const uint32_t une_seconde = 1;
    bool delai = (s->dialecte & (DIALECTE_SQLSERVER | DIALECTE_INFORMIX)) && !b->ctrl_tenu;
    try {
        erreur_cadre cadre(s->ctx);
        e->p_uid = b->uid;
        db_stmt_enum_debut(s, e->st_needupd, delai ? &une_seconde : nullptr);
        int lu = db_stmt_enum_suivant(s, e->st_needupd);
        db_stmt_enum_fin(s, e->st_needupd);
        if (!lu) xvq_session_perdue(s);
        if (e->p_transupd != b->z_trans_upd) raise_erreur_avec_msg(s->ctx, XVQ_ERR_BASELINE);
        r = uint16_t((e->p_needupd ? 1 : 0) + (e->p_needlupd ? 2 : 0));
    } catch (const erreur_qor& err) {
        if (xvq_est_erreur(s, err, RDBMS_ERR_DELAI)) return r;
        if (serialisation(s, err) && !b->ctrl_tenu) return r;
        b->uid = 0;
        throw;
    }
    return r;
}

/* ---- zChkUsed ----------------------------------------------------------- */

void db_xvq_chkused_lire(xvq_contexte* s, xvq_chkused_curseur* c, const char* condition)
{
    c->lignes.clear();
    c->suivant = 0;
    xvq_flux f;
    f.texte = "SELECT\n\tzConnectK, zChunkK, zLocked, zTmp\nFROM zChkUsed";
    f.texte += condition ? condition : "\nORDER BY zConnectK";
    xvq_stmt* st = db_xvq_stmt_creer(s, &f, 1, nullptr, 1, 1);
    a_la_sortie liberer([&] { db_stmt_liberer(s, st); });
    xvq_chkused_ligne l{};
    db_stmt_col_lier(s, st, 0, s->classes[DBC_UDINT], nullptr, &l.connect_k);
    db_stmt_col_lier(s, st, 1, s->classes[DBC_UDINT], nullptr, &l.chunk_k);
    db_stmt_col_lier(s, st, 2, s->classes[DBC_BOOL], nullptr, &l.locked);
    db_stmt_col_lier(s, st, 3, s->classes[DBC_BOOL], nullptr, &l.tmp);
    db_stmt_enum_debut(s, st, nullptr);
    while (db_stmt_enum_suivant(s, st)) c->lignes.push_back(l);
    db_stmt_enum_fin(s, st);
}

int db_xvq_chkused_suivant(xvq_contexte*, xvq_chkused_curseur* c, xvq_chkused_ligne* ligne)
{
    if (c->suivant >= c->lignes.size()) return 0;
    *ligne = c->lignes[c->suivant++];
    return 1;
}

void db_xvq_chkused_fin(xvq_contexte*, xvq_chkused_curseur* c)
{
    c->lignes.clear();
    c->suivant = 0;
}

void db_xvq_chkused_ajouter(xvq_contexte* s, uint32_t cle, uint16_t tmp)
{
    xvq_session* b = base(s);
    xvq_ctrl_classes* c = s->ctrl;
    bool imbrique = b->ctrl_tenu;
    try {
        erreur_cadre cadre(s->ctx);
        dans_ctrl(s, [&] {
            if (!(b->flags & XSF_REFRESH)) {
                db_xvq_needupd_lire(s);
                if (!b->uid) xvq_session_perdue(s);
                /* What others committed on the chunk after our baseline is now ours to apply too. */
                sql_len n = db_xvq_texte_executer(
                    s, format("UPDATE zChkTran SET zNbUpdate = zNbUpdate + 1\nWHERE zChunkK = %ld AND zTransNo > %ld",
                              cle, b->z_trans_upd),
                    {});
                if (n > 0) {
                    uint32_t uid = b->uid;
                    uint16_t un = 1;
                    db_xvq_ligne_modifier(s, nullptr, c->connect, {{c->n_uid, &uid}}, {{c->n_needupd, &un}});
                }
            }
            uint32_t uid = b->uid, k = cle;
            uint16_t zero = 0, t = tmp ? 1 : 0;
            db_xvq_ligne_inserer(s, nullptr, c->chkused,
                                 {{c->u_connectk, &uid}, {c->u_chunkk, &k}, {c->u_locked, &zero}, {c->u_tmp, &t}});
        });
    } catch (const erreur_qor& e) {
        /* Inside a vector load the outer work ends in a rollback instead of failing half way. */
        if (imbrique && serialisation(s, e) && (b->flags & XSF_VECTEUR)) {
            b->flags |= XSF_CTRL_ROLLBACK;
            db_xvq_ctrl_fin(s, 0);
            return;
        }
        throw;
    }
}

void db_xvq_chkused_enlever(xvq_contexte* s, uint32_t uid, uint32_t cle, uint32_t baseline)
{
    xvq_session* b = base(s);
    if (!b->uid) return;
    xvq_ctrl_classes* c = s->ctrl;
    dans_ctrl(s, [&] {
        uint32_t u = uid, k = cle;
        uint16_t verrou = 0;
        if (!db_xvq_ligne_lire(s, nullptr, c->chkused, {{c->u_connectk, &u}, {c->u_chunkk, &k}},
                               {{c->u_locked, &verrou}}))
            return;
        db_xvq_texte_executer(
            s, format("UPDATE zChkTran SET zNbUpdate = zNbUpdate - 1\nWHERE zChunkK = %ld AND zTransNo > %ld", cle,
                      baseline),
            {});
        if (verrou) db_xvq_needlupd_signaler(s, cle, 1);
        db_xvq_ligne_supprimer(s, nullptr, c->chkused, {{c->u_connectk, &u}, {c->u_chunkk, &k}});
    });
}

void db_xvq_chkused_tmp_ecrire(xvq_contexte* s, uint32_t cle, uint16_t valeur)
{
    xvq_session* b = base(s);
    xvq_ctrl_classes* c = s->ctrl;
    for (;;) {
        try {
            erreur_cadre cadre(s->ctx);
            uint32_t uid = b->uid, k = cle;
            uint16_t v = valeur ? 1 : 0;
            db_xvq_ligne_modifier(s, nullptr, c->chkused, {{c->u_connectk, &uid}, {c->u_chunkk, &k}}, {{c->u_tmp, &v}});
            if (!b->ctrl_tenu) xvq_commit(s);
            return;
        } catch (const erreur_qor& e) {
            if (b->ctrl_tenu || !serialisation(s, e)) throw;
            sql_transact(nullptr, s->connexion, SQL_ROLLBACK);
        }
    }
}

/* ---- locks -------------------------------------------------------------- */

uint32_t db_xvq_chunk_locker_uid(xvq_contexte* s, uint32_t cle)
{
    xvq_ctrl_classes* c = s->ctrl;
    uint32_t k = cle, uid = 0;
    uint16_t un = 1;
    if (!db_xvq_ligne_lire(s, nullptr, c->chkused, {{c->u_chunkk, &k}, {c->u_locked, &un}}, {{c->u_connectk, &uid}}))
        return 0;
    return uid;
}

uint32_t db_xvq_chunk_verrouiller(xvq_contexte* s, uint32_t cle, int verrouiller)
{
    xvq_session* b = base(s);
    xvq_ctrl_classes* c = s->ctrl;
    uint32_t detenteur = 0;
    for (;;) {
        try {
            erreur_cadre cadre(s->ctx);
            db_xvq_ctrl_debut(s);
            db_xvq_needupd_lire(s);
            if (!b->uid) xvq_session_perdue(s);
            detenteur = db_xvq_chunk_locker_uid(s, cle);
            uint32_t attendu = verrouiller ? 0 : b->uid;
            if (detenteur == attendu) {
                uint32_t uid = b->uid, k = cle;
                uint16_t v = verrouiller ? 1 : 0;
                /* Only a chunk this session uses can carry its lock: without its row nothing was taken. */
                if (db_xvq_ligne_modifier(s, nullptr, c->chkused, {{c->u_connectk, &uid}, {c->u_chunkk, &k}},
                                          {{c->u_locked, &v}}) > 0) {
                    db_xvq_needlupd_signaler(s, cle, 0);
                    detenteur = verrouiller ? b->uid : 0;
                }
            }
            db_xvq_ctrl_fin(s, 1);
            break;
        } catch (const erreur_qor& e) {
            db_xvq_ctrl_fin(s, 0);
            if (!serialisation(s, e)) throw;
        }
    }
    auto it = std::find(s->etat->table.begin(), s->etat->table.end(), cle);
    if (it != s->etat->table.end()) s->etat->verrous[size_t(it - s->etat->table.begin())] = detenteur;
    return detenteur;
}

int db_xvq_chunk_used_by(xvq_contexte* s, uint32_t cle, std::string* user)
{
    xvq_chkused_curseur cu;
    db_xvq_chkused_lire(s, &cu, format("\nWHERE zChunkK = %ld AND zConnectK <> %ld", cle, base(s)->uid).c_str());
    xvq_chkused_ligne l{};
    int r = db_xvq_chkused_suivant(s, &cu, &l);
    db_xvq_chkused_fin(s, &cu);
    if (r && user) *user = db_xvq_get_locker(s, l.connect_k);
    return r;
}

void db_xvq_needlupd_signaler(xvq_contexte* s, uint32_t cle, int tous)
{
    if (cle == 1) return;
    std::string t = format("UPDATE zConnect SET zNeedLUpd = ?\nWHERE zUid IN (SELECT zConnectK FROM zChkUsed WHERE "
                           "zChunkK = %ld",
                           cle);
    t += tous ? std::string(")") : format(" AND zConnectK <> %ld)", base(s)->uid);
    db_xvq_texte_drapeau(s, t, 1);
}

uint32_t db_xvq_chunk_verrou_partage(xvq_contexte* s, uint32_t cle)
{
    auto it = std::find(s->etat->table.begin(), s->etat->table.end(), cle);
    return it == s->etat->table.end() ? 0 : s->etat->verrous[size_t(it - s->etat->table.begin())];
}

void db_xvq_verrous_rafraichir(xvq_contexte* s)
{
    xvq_etat* e = s->etat;
    if (e->table.empty()) return;
    std::string t = "SELECT\n\tzConnectK, zChunkK\nFROM zChkUsed\nWHERE zChunkK IN (";
    for (size_t i = 0; i < e->table.size(); ++i) t += (i ? ", " : "") + std::to_string(db_xvq_sql_udint(e->table[i]));
    t += ") AND zLocked = ?";
    xvq_flux f;
    f.texte = t;
    xvq_stmt* st = db_xvq_stmt_creer(s, &f, 1, nullptr, 1, 1);
    a_la_sortie liberer([&] { db_stmt_liberer(s, st); });
    uint16_t un = 1;
    uint32_t ligne[2] = {};
    db_stmt_param_lier(s, st, 0, s->classes[DBC_BOOL], nullptr, &un);
    db_stmt_col_lier(s, st, 0, s->classes[DBC_UDINT], nullptr, &ligne[0]);
    db_stmt_col_lier(s, st, 1, s->classes[DBC_UDINT], nullptr, &ligne[1]);
    std::vector<std::array<uint32_t, 2>> lignes;
    db_stmt_enum_debut(s, st, nullptr);
    while (db_stmt_enum_suivant(s, st)) lignes.push_back({ligne[0], ligne[1]});
    db_stmt_enum_fin(s, st);
    for (size_t i = 0; i < e->table.size(); ++i) {
        uint32_t detenteur = 0;
        for (const auto& l : lignes) {
            uint32_t cle[2] = {0, e->table[i]};
            if (db_xvq_cmp_vec_lock(l.data(), cle, nullptr) == 0) {
                detenteur = l[0];
                break;
            }
        }
        if (detenteur == e->verrous[i]) continue;
        e->verrous[i] = detenteur;
        if (s->rappels && s->rappels->verrou_change) s->rappels->verrou_change(s, e->table[i]);
    }
}

/* ---- chunks entering and leaving the session ---------------------------- */

void db_xvq_chunk_utiliser(xvq_contexte* s, uint32_t cle)
{
    xvq_etat* e = s->etat;
    if (cle == 1 || contient(e->table, cle)) return;
    if (contient(e->chunks, cle)) {
        /* A temporary use becomes a plain one. */
        db_xvq_chkused_tmp_ecrire(s, cle, 0);
        retirer(e->chunks, cle);
    } else {
        db_xvq_chkused_ajouter(s, cle, 0);
    }
    e->table.push_back(cle);
    e->verrous.push_back(db_xvq_chunk_locker_uid(s, cle));
}

void db_xvq_chunk_liberer(xvq_contexte* s, uint32_t cle, int garder)
{
    xvq_etat* e = s->etat;
    auto it = std::find(e->table.begin(), e->table.end(), cle);
    if (it == e->table.end()) return;
    e->verrous.erase(e->verrous.begin() + (it - e->table.begin()));
    e->table.erase(it);
    if (garder) {
        db_xvq_chkused_tmp_ecrire(s, cle, 1);
        e->chunks.push_back(cle);
    } else {
        db_xvq_chkused_enlever(s, base(s)->uid, cle, base(s)->z_trans_upd);
    }
}

uint32_t db_xvq_chunk_est_charge(xvq_contexte* s, uint32_t cle)
{
    if (cle == 1 || contient(s->etat->table, cle)) return 1;
    return contient(s->etat->chunks, cle) ? 2 : 0;
}

std::vector<db_objet> db_xvq_slots_marques(db_contexte* ctx, db_objet classe, uint16_t marques)
{
    db_selection sel{};
    db_obj_select_vec(ctx, &sel, classe, marques, marques);
    std::vector<db_objet> r(sel.nb);
    if (sel.nb) db_vec_lire(ctx, sel.vec, 0, sel.nb, r.data());
    db_obj_release(ctx, sel.vec);
    std::erase(r, db_objet(0));
    return r;
}

namespace {

/* The chunk of the object a link leads to, without bringing in one that is not loaded (0 when
** only a load would tell). */
db_objet chunk_cible(xvq_contexte* s, db_objet cible)
{
    if (!db_vob_non_charge(s, cible)) return db_obj_get_chunk(s, cible);
    return db_obj_pfns(s, cible)->longueur >= sizeof(db_corps_fvob) ? db_brut<db_corps_fvob>(s, cible)->hchunk : 0;
}

} // namespace

uint32_t db_xvq_chunk_assurer(xvq_contexte* s, uint32_t cle, db_objet obj)
{
    if (!cle) return 0;
    /* An object that links into other chunks: its changes reach the users of those chunks (the
    ** commit lists it under them), so reaching it registers nothing; where it leads is only looked up. */
    db_objet classe = obj && db_est_objet(s, obj) && !db_vob_non_charge(s, obj) ? db_obj_classe(s, obj) : 0;
    if (classe && (db_classe_corps(s, classe)->status & XVQ_CLASSE_AUTRES_CHUNKS)) {
        uint32_t r = 0;
        for (db_objet slot : db_xvq_slots_marques(s, classe, DB_LS_MARQUE_100 | DB_LS_UN)) {
            db_objet cible = 0;
            if (!db_slot_get(s, slot, obj, &cible) || !cible || !db_est_objet(s, cible)) continue;
            if (db_objet chunk = chunk_cible(s, db_obj_identite(s, cible)))
                r = db_xvq_chunk_est_charge(s, xvq_chunk_cle(s, chunk));
        }
        return r;
    }
    uint32_t r = db_xvq_chunk_est_charge(s, cle);
    if (r) return r;
    xvq_session* b = base(s);
    if (!(b->flags & XSF_CTRL_ROLLBACK)) db_xvq_chkused_ajouter(s, cle, 1);
    s->etat->chunks.push_back(cle);
    s->etat->chunks_cree = true;
    return r;
}

int db_xvq_chunk_vec_purger_detruits(xvq_contexte* s, db_contexte* ctx)
{
    xvq_etat* e = s->etat;
    const meta_lien* l = meta_lien_de(ctx);
    if (!e->chunks_cree || !l) return 0;
    std::vector<uint32_t> detruits;
    for (uint32_t cle : e->chunks) {
        db_objet o = 0;
        for (db_objet classe : {l->cl_projet, l->cl_repres_velq})
            if (!o && classe) o = db_fid_trouver(ctx, classe, cle, nullptr);
        if (o && db_obj_statut(ctx, o) == DB_DOB_DETRUIT) detruits.push_back(cle);
    }
    if (detruits.empty()) return 0;
    db_xvq_chunk_vec_purger(s, &detruits);
    return 1;
}

int db_xvq_chunk_vec_purger(xvq_contexte* s, const std::vector<uint32_t>* supprimes_seuls)
{
    xvq_etat* e = s->etat;
    if (!e->chunks_cree) return 0;
    std::vector<uint32_t> garder;
    for (uint32_t cle : e->chunks) {
        if (supprimes_seuls && !contient(*supprimes_seuls, cle)) {
            garder.push_back(cle);
            continue;
        }
        db_xvq_chkused_enlever(s, base(s)->uid, cle, base(s)->z_trans_upd);
    }
    /* Without a list the chunks stay known until their objects are let go from memory. */
    if (supprimes_seuls) e->chunks = garder;
    return 1;
}
