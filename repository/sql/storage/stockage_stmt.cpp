/*
** repository/sql/storage/stockage_stmt.cpp  --  statements on repository tables: buffers, execution, row enumeration
**
** Every statement the storage runs on a table goes through one of these:
** parameters and result columns are bound once, column-wise, to buffers
** that hold several rows (SQLExtendedFetch and SQLParamOptions where the
** driver has them), and engine values cross into and out of the buffers
** through their value types' codecs.  Typical load: a load of a large model
** fetches hundreds of thousands of rows through a handful of statements, so
** a row costs one codec call per column and no allocation.
**
** A value never spills out of its slot: a codec that produces more than the
** column's buffer holds is refused (error 7) rather than cut, so that what is
** stored is what the engine had; a column the driver truncated is read up to
** its buffer.
**
** Interface (stockage.h):  db_xvq_stmt_creer, db_stmt_*
** Calls:  repository/sql (sql_*), the checker, the engine (value type handlers 21 and 22, wait objects)
*/
#include "repository/sql/storage/stockage.h"

#include "platform/base/erreur.h"
#include "repository/store/db_corps.h"

#include <algorithm>
#include <cstring>

namespace {

void verifier(rdbms_contexte* s, xvq_stmt* st, sql_retour r) { db_xvq_sql_verifier(s, st->hsql, r); }

/* Bytes a slot takes: a character slot keeps its NUL. */
uint32_t place(const xvq_stmt_entree& e) { return e.c_prec() - (e.xtype && e.xtype->c_type == SQL_C_CHAR ? 1 : 0); }

struct copie {
    rdbms_contexte* s;
    xvq_stmt_entree* e;
    uint32_t ligne;
};

void copier_vers_tampon(db_contexte*, db_objet, void*, void* data, uint32_t n, void* arg)
{
    auto* c = static_cast<copie*>(arg);
    xvq_stmt_entree& e = *c->e;
    if (n > place(e)) db_rdbms_erreur(c->s, RDBMS_ERR_GENERALE);
    uint8_t* slot = e.lignes.get() + size_t(c->ligne) * e.c_prec();
    if (n) std::memcpy(slot, data, n);
    e.indicateurs[c->ligne] = n;
    if (e.xtype->c_type == SQL_C_CHAR) slot[n] = 0;
}

void copier_depuis_tampon(db_contexte*, db_objet, void*, void* data, uint32_t n, void* arg)
{
    auto* c = static_cast<copie*>(arg);
    const uint8_t* slot = c->e->lignes.get() + size_t(c->ligne) * c->e->c_prec();
    if (n) std::memcpy(data, slot, std::min(n, c->e->c_prec()));
}

void stocker(rdbms_contexte* s, xvq_stmt_entree& e, uint32_t ligne, const void* valeur)
{
    if (!valeur) {
        e.indicateurs[ligne] = SQL_NULL_DATA;
        return;
    }
    e.indicateurs[ligne] = e.c_prec();
    std::memset(e.lignes.get() + size_t(ligne) * e.c_prec(), 0, e.c_prec());
    copie c{s, &e, ligne};
    db_type_val_to_col(s, e.type, const_cast<void*>(valeur), copier_vers_tampon, &c);
}

/* Converts row `ligne` of a column into the value; false for NULL. */
bool livrer(rdbms_contexte* s, xvq_stmt_entree& e, uint32_t ligne, void* valeur, uint16_t* nul)
{
    sql_len ind = e.indicateurs[ligne];
    if (ind == SQL_NULL_DATA) {
        if (nul) *nul = 0;
        std::memset(valeur, 0, e.taille_valeur);
        return false;
    }
    if (nul) *nul = 1;
    uint32_t n = (ind < 0 || ind > sql_len(place(e))) ? place(e) : uint32_t(ind);
    copie c{s, &e, ligne};
    db_type_col_to_val(s, e.type, valeur, n, copier_depuis_tampon, &c);
    return true;
}

void lier(rdbms_contexte* s, xvq_stmt* st, std::vector<xvq_stmt_entree>& v, uint16_t index, db_objet type,
          uint16_t* nul, void* valeur, uint32_t lignes)
{
    if (index > v.size()) db_rdbms_erreur(s, RDBMS_ERR_GENERALE);
    if (index == v.size()) {
        const xvq_xtype* xt = db_xvq_get_xtype(s, type);
        if (!xt) db_rdbms_erreur(s, RDBMS_ERR_TYPES);
        xvq_stmt_entree e;
        e.type = type;
        e.taille_valeur = db_classe_corps(s, type)->length;
        e.xtype = xt;
        uint32_t c_prec = std::max<uint32_t>(xt->c_prec, 1);
        e.indicateurs = std::make_unique<sql_len[]>(lignes);
        e.lignes = std::make_unique<uint8_t[]>(size_t(lignes) * c_prec);
        v.push_back(std::move(e));
    }
    v[index].nul = nul;
    v[index].valeur = valeur;
    st->flags &= uint16_t(~XST_LIE);
}

void lier_pilote(rdbms_contexte* s, xvq_stmt* st)
{
    verifier(s, st, sql_free_stmt(st->hsql, SQL_RESET_PARAMS));
    for (size_t i = 0; i < st->pin.size(); ++i) {
        xvq_stmt_entree& e = st->pin[i];
        int16_t type_sql = e.xtype->hxodbc_type ? e.xtype->hxodbc_type->number : int16_t(SQL_VARCHAR);
        verifier(s, st, sql_bind_parameter(st->hsql, uint16_t(i + 1), SQL_PARAM_INPUT, e.xtype->c_type, type_sql,
                                           e.xtype->precision, int16_t(e.xtype->scale), e.lignes.get(), e.c_prec(),
                                           e.indicateurs.get()));
    }
    verifier(s, st, sql_free_stmt(st->hsql, SQL_UNBIND));
    for (size_t i = 0; i < st->pout.size(); ++i) {
        xvq_stmt_entree& e = st->pout[i];
        verifier(s, st, sql_bind_col(st->hsql, uint16_t(i + 1), e.xtype->c_type, e.lignes.get(), e.c_prec(),
                                     e.indicateurs.get()));
    }
    st->flags |= XST_LIE;
}

/* The procedure a wait object was made with (the engine's default for none). */
db_attente_fn procedure_de(rdbms_contexte* s, db_objet w)
{
    db_attente r;
    std::memcpy(&r, db_corps(s, w), sizeof r);
    return r.exec;
}

/* The repository gives the context its wait procedure once the database is
** open, after the session's own statements were prepared: a wait object made
** with another procedure is made again, so that every statement's next
** execution reaches the one the context holds now. */
void attente_assurer(rdbms_contexte* s, xvq_stmt* st)
{
    db_attente_fn voulue = s->attente ? s->attente : db_wait_exec_dummy;
    if (st->hwait && (!mo_est_vivant(s->tas, st->hwait) || procedure_de(s, st->hwait) != voulue)) {
        if (mo_est_vivant(s->tas, st->hwait)) db_obj_release(s, st->hwait);
        st->hwait = 0;
    }
    if (!st->hwait) st->hwait = db_wait_creer(s, s->attente, s->attente_arg);
}

void attente_finir(rdbms_contexte* s, xvq_stmt* st)
{
    if (st->hwait) db_wait_phase_fin(s, st->hwait);
}

void chercher(rdbms_contexte* s, xvq_stmt* st)
{
    sql_retour r;
    st->nb_lues = 0;
    if (st->nb_fetch_buf < 2) {
        r = sql_fetch(st->hsql);
        if (r >= 0 && r != SQL_NO_DATA_FOUND) st->nb_lues = 1;
    } else {
        r = sql_extended_fetch(st->hsql, SQL_FETCH_NEXT, 0, &st->nb_lues, st->pstatus.data());
    }
    if (r == SQL_NO_DATA_FOUND) {
        st->etat = 2;
        return;
    }
    verifier(s, st, r);
    st->ligne = 0;
    if (st->nb_lues == 0) st->etat = 2;
}

} // namespace

xvq_stmt* db_xvq_stmt_creer(rdbms_contexte* s, xvq_flux* texte, int preparer, sql_stmt* hsql, uint16_t lignes_exec,
                            uint16_t lignes_fetch)
{
    auto st = std::make_unique<xvq_stmt>();
    st->s = s;
    if (lignes_fetch & XST_LIGNES_LIMITE) st->flags |= XST_LIMITE;
    lignes_fetch &= uint16_t(~XST_LIGNES_LIMITE);
    if (hsql) {
        sql_free_stmt(hsql, SQL_CLOSE);
        st->hsql = hsql;
    } else {
        db_xvq_sql_verifier(s, nullptr, sql_alloc_stmt(s->connexion, &st->hsql));
        st->flags |= XST_HANDLE_PROPRE;
    }
    try {
        erreur_cadre cadre(s->ctx);
        /* Several parameter rows need SQLParamOptions: without it each row is one execution. */
        st->nb_exec_max = (s->capacites & CAP_PARAM_OPTIONS) ? std::max<uint16_t>(lignes_exec, 1) : 1;
        st->nb_fetch_max = std::max<uint16_t>(lignes_fetch, 1);
        st->nb_fetch_buf = (s->capacites & CAP_EXTENDED_FETCH) ? st->nb_fetch_max : 1;
        if (st->nb_fetch_buf > 1) st->pstatus.assign(st->nb_fetch_buf, 0);
        bool rangee = false;
        if (s->capacites & CAP_SCROLL_OPTIONS)
            rangee = sql_set_scroll_options(st->hsql, SQL_CONCUR_READ_ONLY, SQL_SCROLL_FORWARD_ONLY, st->nb_fetch_buf) >= 0;
        /* A driver that takes no scroll options still needs the rowset's size for SQLExtendedFetch. */
        if (!rangee && st->nb_fetch_buf > 1) sql_set_stmt_option(st->hsql, SQL_ROWSET_SIZE, st->nb_fetch_buf);
        if (preparer) {
            st->flags |= XST_PREPARE;
            verifier(s, st.get(), sql_prepare(st->hsql, texte->texte.c_str(), SQL_NTS));
        } else {
            st->hstmt = texte->texte;
        }
        st->hwait = db_wait_creer(s, s->attente, s->attente_arg);
    } catch (const erreur_qor&) {
        db_stmt_liberer(s, st.release());
        throw;
    }
    return st.release();
}

void db_stmt_param_lier(rdbms_contexte* s, xvq_stmt* st, uint16_t index, db_objet type, uint16_t* nul, void* valeur)
{
    lier(s, st, st->pin, index, type, nul, valeur, st->nb_exec_max);
}

void db_stmt_col_lier(rdbms_contexte* s, xvq_stmt* st, uint16_t index, db_objet type, uint16_t* nul, void* valeur)
{
    lier(s, st, st->pout, index, type, nul, valeur, st->nb_fetch_buf);
}

void db_stmt_param_valeur(rdbms_contexte* s, xvq_stmt* st, uint16_t ligne, uint16_t index, const void* valeur)
{
    if (index >= st->pin.size() || ligne >= st->nb_exec_max) db_rdbms_erreur(s, RDBMS_ERR_GENERALE);
    stocker(s, st->pin[index], ligne, valeur);
}

void db_stmt_params_copier(rdbms_contexte* s, xvq_stmt* st, uint16_t ligne)
{
    for (xvq_stmt_entree& e : st->pin) {
        if (!e.valeur) continue;
        stocker(s, e, ligne, (!e.nul || *e.nul) ? e.valeur : nullptr);
    }
}

sql_len db_stmt_executer(rdbms_contexte* s, xvq_stmt* st, uint16_t lignes)
{
    if (lignes > st->nb_exec_max) db_rdbms_erreur(s, RDBMS_ERR_GENERALE);
    if (!(st->flags & XST_LIE)) lier_pilote(s, st);
    if (s->capacites & CAP_MAX_ROWS)
        sql_set_stmt_option(st->hsql, XVQ_OPT_MAX_ROWS, (st->flags & XST_LIMITE) ? st->nb_fetch_max : 0);
    if (lignes > 1) {
        st->rang_param = 0;
        verifier(s, st, sql_param_options(st->hsql, lignes, &st->rang_param));
    }
    attente_assurer(s, st);
    db_wait_pas(s, st->hwait, 0);
    sql_len nb = 0;
    try {
        erreur_cadre cadre(s->ctx);
        sql_retour r = (st->flags & XST_PREPARE) ? sql_execute(st->hsql)
                                                 : sql_exec_direct(st->hsql, st->hstmt.c_str(), SQL_NTS);
        verifier(s, st, r);
        if (st->pout.empty()) verifier(s, st, sql_row_count(st->hsql, &nb));
    } catch (const erreur_qor&) {
        attente_finir(s, st);
        throw;
    }
    if (st->pout.empty()) attente_finir(s, st);
    return nb;
}

void db_stmt_enum_debut(rdbms_contexte*, xvq_stmt* st, const uint32_t* delai)
{
    st->etat = 0;
    st->ligne = 0;
    st->nb_lues = 0;
    st->delai = delai;
    st->delai_pose = false;
}

int db_stmt_enum_suivant(rdbms_contexte* s, xvq_stmt* st)
{
    try {
        erreur_cadre cadre(s->ctx);
        if (st->etat == 0) {
            db_stmt_params_copier(s, st, 0);
            if (st->delai && (s->capacites & CAP_QUERY_TIMEOUT)) {
                sql_set_stmt_option(st->hsql, XVQ_OPT_QUERY_TIMEOUT, *st->delai);
                st->delai_pose = true;
            }
            db_stmt_executer(s, st, 1);
            st->etat = 1;
            chercher(s, st);
        } else if (st->etat == 1) {
            if (++st->ligne >= st->nb_lues) chercher(s, st);
        }
        for (;;) {
            if (st->etat != 1) return 0;
            if (st->nb_fetch_buf > 1 && st->ligne < st->nb_lues) {
                uint16_t statut = st->pstatus[st->ligne];
                if (statut == SQL_ROW_ERROR) verifier(s, st, SQL_ERROR);
                if (statut == XVQ_ROW_DELETED || statut == SQL_ROW_NOROW) {
                    if (++st->ligne >= st->nb_lues) chercher(s, st);
                    continue;
                }
            }
            break;
        }
        for (xvq_stmt_entree& e : st->pout)
            if (e.valeur) livrer(s, e, st->ligne, e.valeur, e.nul);
    } catch (const erreur_qor&) {
        db_stmt_enum_fin(s, st);
        throw;
    }
    return 1;
}

void db_stmt_enum_fin(rdbms_contexte* s, xvq_stmt* st)
{
    if (st->delai_pose) sql_set_stmt_option(st->hsql, XVQ_OPT_QUERY_TIMEOUT, 0);
    st->delai_pose = false;
    sql_free_stmt(st->hsql, SQL_CLOSE);
    attente_finir(s, st);
    if (st->hwait) db_obj_release(s, st->hwait);
    st->hwait = 0;
    st->etat = 2;
}

int db_stmt_col_lire(rdbms_contexte* s, xvq_stmt* st, uint16_t col, void* valeur)
{
    if (col >= st->pout.size() || st->etat != 1) db_rdbms_erreur(s, RDBMS_ERR_GENERALE);
    return livrer(s, st->pout[col], st->ligne, valeur, nullptr) ? 1 : 0;
}

void db_stmt_col_ecrire(rdbms_contexte* s, xvq_stmt* st, uint16_t col, const void* valeur)
{
    if (col >= st->pout.size() || st->etat != 1) db_rdbms_erreur(s, RDBMS_ERR_GENERALE);
    stocker(s, st->pout[col], st->ligne, valeur);
}

void db_stmt_liberer(rdbms_contexte* s, xvq_stmt* st)
{
    if (!st) return;
    if (st->hsql) {
        if (st->flags & XST_HANDLE_PROPRE) {
            sql_free_stmt(st->hsql, SQL_DROP);
        } else {
            sql_free_stmt(st->hsql, SQL_CLOSE);
            sql_free_stmt(st->hsql, SQL_RESET_PARAMS);
            sql_free_stmt(st->hsql, SQL_UNBIND);
        }
    }
    if (st->hwait && mo_est_vivant(s->tas, st->hwait)) db_obj_release(s, st->hwait);
    delete st;
}
