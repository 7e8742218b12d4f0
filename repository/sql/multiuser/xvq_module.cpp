/*
** repository/sql/multiuser/xvq_module.cpp  --  the module XVQ: its classes, the control tables, its open and close
**
** XVQ is the top of the module stack of a shared repository (RAM <- RDBMS
** <- X <- XVQ).  At open it declares its engine classes and the storage
** classes of the control tables, checks the storage version against the
** meta-model, registers the session and starts its keep-alive; at close it
** removes the session again.  Opened for a repository database, it also
** binds the meta-model (which declares the data tables), makes the
** repository when the data source has none, and refuses one whose tables
** are missing.  Runs once per open and close.
**
** zDetail is the one column of the control tables with a format of its
** own: 12-byte entries whose words are kept least significant byte first,
** so that sessions on hosts of either byte order read one another's lists.
**
** Interface (xvq.h):  db_module_xvq, xvq_de, db_xvq_ctrl_tables_creer, db_xvq_ctrl_tables_sql, db_xvq_table_sql,
**                     db_xvq_ddl_executer, db_xvq_type_stockage_creer, db_xvq_pfns_creer, xvq_detail_encoder,
**                     xvq_detail_decoder
** Calls:  repository/sql/storage (schema declarations, texts, codecs), repository/store (modules, classes),
**         xvq_lignes.cpp, xvq_session.cpp
*/
#include "repository/sql/multiuser/xvq.h"

#include "platform/base/erreur.h"
#include "repository/store/db_corps.h"
#include "repository/store/db_modele.h"
#include "repository/store/meta_lier.h"

#include <cstdio>
#include <cstring>

namespace {

/* Storage class numbers of the control tables: outside those the meta-model binding hands out. */
enum : uint32_t { XN_CONTROL = 0x7FFF0001, XN_CONNECT, XN_CHKUSED, XN_CHKTRAN, XN_MODULE };

void ecrire_le(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

uint32_t lire_le(const uint8_t* p) { return p[0] | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

/* Handler 21 of HTRANS_DETAIL: the block of entries, as the column stores it. */
db_arg detail_col_ecrire(db_contexte* ctx, db_objet type, db_args* a)
{
    void* v = reinterpret_cast<void*>((*a)[0]);
    auto fn = reinterpret_cast<db_col_fn>((*a)[1]);
    void* arg = reinterpret_cast<void*>((*a)[2]);
    db_objet bloc = 0;
    std::memcpy(&bloc, v, sizeof bloc);
    std::vector<xvq_detail_entree> entrees;
    if (bloc) {
        const auto* p = static_cast<const uint8_t*>(mo_data(ctx->tas, bloc));
        uint32_t n = mo_taille(ctx->tas, bloc) / 12;
        entrees.resize(n);
        std::memcpy(entrees.data(), p, size_t(n) * 12);
    }
    std::vector<uint8_t> octets = xvq_detail_encoder(entrees);
    rdbms_contexte* s = rdbms_de(ctx);
    const xvq_xtype* xt = s ? db_xvq_get_xtype(s, type) : nullptr;
    if (xt && xt->c_type == SQL_C_CHAR) {
        /* A data source without binary columns keeps the block as text. */
        std::string t = xvq_bloc_encoder(octets.data(), octets.size());
        fn(ctx, type, v, t.data(), uint32_t(t.size()), arg);
    } else {
        fn(ctx, type, v, octets.data(), uint32_t(octets.size()), arg);
    }
    return 0;
}

/* Handler 22: a new block on the MO heap, in host order. */
db_arg detail_col_lire(db_contexte* ctx, db_objet type, db_args* a)
{
    void* v = reinterpret_cast<void*>((*a)[0]);
    auto n = uint32_t((*a)[1]);
    auto fn = reinterpret_cast<db_col_fn>((*a)[2]);
    void* arg = reinterpret_cast<void*>((*a)[3]);
    std::vector<uint8_t> brut(n);
    fn(ctx, type, v, brut.data(), n, arg);
    rdbms_contexte* s = rdbms_de(ctx);
    const xvq_xtype* xt = s ? db_xvq_get_xtype(s, type) : nullptr;
    if (xt && xt->c_type == SQL_C_CHAR) brut = xvq_bloc_decoder(reinterpret_cast<const char*>(brut.data()), n);
    std::vector<xvq_detail_entree> entrees = xvq_detail_decoder(brut.data(), brut.size());
    size_t taille = entrees.size() * 12;
    db_objet bloc = mo_alloc(ctx->tas, taille ? taille : 1, 1);
    if (taille) std::memcpy(mo_data(ctx->tas, bloc), entrees.data(), taille);
    std::memcpy(v, &bloc, sizeof bloc);
    return 0;
}

struct classe_def {
    uint16_t no;
    uint32_t tag;
    const char* nom;
    uint16_t ancetre;
};

const classe_def classes_xvq[] = {
    {XVQC_TRANS, tag4("XTRN"), "XTRANS", DBC_TRANS},
    {XVQC_LSVEC, tag4("XQLS"), "XVQ_LSVEC", DBC_LBSVEC},
    {XVQC_LVEC, tag4("XQLV"), "XVQ_LVEC", DBC_LBVEC},
    {XVQC_VSVEC, tag4("XQVS"), "XVQ_VSVEC", XVC_VSVEC},
    {XVQC_VVEC, tag4("XQVV"), "XVQ_VVEC", XVC_VVEC},
    {XVQC_VOB, tag4("XQVB"), "XVQ_VOB", XVC_VOB},
};

void classes_creer(xvq_contexte* s)
{
    for (const classe_def& d : classes_xvq) {
        if (d.no >= s->nb_classes || !s->classes[d.ancetre]) continue;
        db_objet a = s->classes[d.ancetre];
        const db_corps_classe* c = db_classe_corps(s, a);
        uint16_t leger = (c->status & DB_CS_LEGER) ? 1 : 0;
        s->classes[d.no] = db_class_creer(s, 0, d.tag, d.nom, a, 0, c->is_vector, leger);
    }
}

/* The bound meta-model's value types take their handlers here as well: a shared database does not
** stand on VQ, and a text type without its take and release handlers would own nothing, so every
** text an object held (and every one a write replaced) stayed allocated after the close. */
const db_module_pfns_fn modules_xvq[] = {db_xvq_pfns_creer, meta_lier_pfns, nullptr};

/* A new repository: its control tables, and the version of each component in the state "being created". */
void creer(xvq_contexte* s, const xvq_requete* xr)
{
    /* One transaction on servers whose DDL takes part in one: a failed creation leaves nothing. */
    db_xvq_tables_creer(s);
    db_xvq_ctrl_tables_sql(s);
    xvq_ctrl_classes* c = s->ctrl;
    for (const xvq_composant& comp : xr->composants) {
        if (!comp.nom) continue;
        char texte[32];
        std::snprintf(texte, sizeof texte, "%d %d %d", comp.version, comp.second, 1);
        uint32_t nom = xvq_pstr_creer(s->ctx, comp.nom), version = xvq_pstr_creer(s->ctx, texte);
        a_la_sortie liberer([&] {
            xvq_pstr_prendre(s->ctx, nom);
            xvq_pstr_prendre(s->ctx, version);
        });
        db_xvq_ligne_inserer(s, nullptr, c->module, {{c->m_name, &nom}, {c->m_version, &version}});
    }
    xvq_commit(s);
}

void ouvrir_partage(xvq_contexte* s, db_requete* r)
{
    auto* rq = static_cast<const rdbms_requete*>(r->suite);
    auto* xr = rq ? static_cast<xvq_requete*>(rq->suite) : nullptr;
    /* A repository's open makes the repository when the data source has none yet. */
    bool neuf = xr && !xr->creation && xr->proprietaire && db_xvq_depot_neuf(s);
    if (xr && (xr->creation || neuf)) creer(s, xr);
    /* The storage version of each component named by the meta-model's header. */
    if (!s->etat) s->etat = new xvq_etat{};
    bool accepte = true;
    int16_t lus[3] = {};
    for (int i = 0; i < 2 && xr && accepte; ++i) {
        const xvq_composant& c = xr->composants[i];
        if (!c.nom) continue;
        db_xvq_version_lire(s, c.nom, lus);
        accepte = xvq_version_acceptee(c, lus, i == 1);
        /* Each component's row keeps its own numbers when the state is written: one triple for
        ** all rows would give the first component the second's version and refuse the next open. */
        s->etat->composants[i] = c.nom;
        s->etat->numeros[i][0] = lus[2] ? lus[0] : c.version;
        s->etat->numeros[i][1] = lus[2] ? lus[1] : c.second;
    }
    if (!accepte) {
        if (s->rappels && s->rappels->version_refusee) s->rappels->version_refusee(s);
        db_erreur(s, db_module_xvq, XVQ_ERR_VERSION);
    }
    /* A repository of this version has every table the binding declared. */
    if (xr && xr->proprietaire && !neuf && !xr->creation) {
        std::vector<std::string> manquantes = db_xvq_tables_manquantes(s);
        if (!manquantes.empty()) {
            std::string liste;
            for (const std::string& n : manquantes) liste.append(n).push_back('\0');
            if (s->rappels && s->rappels->tables_inaccessibles) s->rappels->tables_inaccessibles(s, liste.c_str());
            db_erreur(s, db_module_xvq, XVQ_ERR_TABLES);
        }
    }
    /* What a creation writes back: the header's numbers, or those stored while a creation is unfinished. */
    if (xr) {
        const xvq_composant& c = xr->composants[1].nom ? xr->composants[1] : xr->composants[0];
        int16_t entete[3] = {c.version, c.second, 0};
        std::memcpy(s->version, lus[2] ? lus : entete, sizeof s->version);
        std::memcpy(xr->version.numeros, s->version, sizeof s->version);
    }
    s->racine_chunk = s->racine;
    db_xvq_control_init(s);
    db_xvq_ctrl_preparer(s);
    db_xvq_session_enregistrer(s, rq && rq->connexion ? rq->connexion : "");
    s->tache = task_start(s->ctx, db_xvq_keep_alive_task, intptr_t(s));
    /* A repository made by this open is finished: the next sessions find it whole. */
    if (neuf) db_xvq_version_ecrire(s, 2);
}

void alive_rappel(rdbms_contexte* r)
{
    if (xvq_contexte* s = xvq_de(r)) db_xvq_alive_ecrire(s);
}

void ctrl_fin_rappel(rdbms_contexte* r, int valider)
{
    if (xvq_contexte* s = xvq_de(r)) db_xvq_ctrl_fin(s, valider);
}

void ouvrir(db_commande* cmd)
{
    db_requete* r = cmd->requete;
    if (r->mode == 0 && !r->taille_contexte) {
        r->taille_contexte = sizeof(xvq_contexte);
        r->taille_classes = 4 * XVQC_NB;
    }
    db_module_appel_base(cmd);
    auto* rq = static_cast<const rdbms_requete*>(r->suite);
    auto* xr = rq ? static_cast<xvq_requete*>(rq->suite) : nullptr;
    if (r->mode == 0) {
        rdbms_contexte* rs = rdbms_de(reinterpret_cast<db_contexte*>(cmd->resultat));
        if (!rs || rs->taille < sizeof(xvq_contexte)) return;
        auto* s = static_cast<xvq_contexte*>(rs);
        s->marque_xvq = XVQ_MARQUE;
        s->rappels = new xvq_rappels(xr && xr->rappels ? *xr->rappels : xvq_rappels{});
        s->session_alive_ecrire = alive_rappel;
        s->session_ctrl_fin = ctrl_fin_rappel;
        s->session_chunk_assurer = db_xvq_chunk_assurer_objet;
        if (xr) xr->type_stockage = db_xvq_type_stockage_creer;
        /* The repository's handle, through which the binding and its handlers find the database. */
        if (xr && xr->proprietaire) s->proprietaire = xr->proprietaire;
        return;
    }
    xvq_contexte* s = xvq_de(r->bd);
    if (r->mode != 2 || !s) return;
    if (!(rq && rq->fichier_graphe)) {
        classes_creer(s);
        db_xvq_ctrl_tables_creer(s);
        /* A repository's database: the meta-model bound to engine classes and to their tables. */
        if (xr && xr->proprietaire) bd_meta_lier_classes(s, s->classes[XVQC_LVEC], tag4("XQVB"));
    }
    /* Rows carry the display flags of the session that wrote them; the binding keeps this one's. */
    if (xr && xr->proprietaire) s->objet_lu = bd_ii_diagramme_flags;
    /* Every transaction is begun from the root one and takes its class: ends go through XTRANS. */
    if (s->trans_racine && XVQC_TRANS < s->nb_classes && s->classes[XVQC_TRANS])
        db_entree(s, s->trans_racine)->user = db_classe_pfns(s, s->classes[XVQC_TRANS])->id;
    ouvrir_partage(s, r);
}

void fermer(db_commande* cmd)
{
    xvq_contexte* s = xvq_de(cmd->bd);
    if (!s) {
        db_module_appel_base(cmd);
        return;
    }
    /* Everything is let go even when a step fails; the first failure is raised at the end. */
    std::exception_ptr garde;
    task_stop(s->ctx, s->tache);
    s->tache = 0;
    try {
        erreur_cadre cadre(s->ctx);
        if (s->etat && s->etat->base) db_xvq_session_supprimer(s, s->etat->base->uid);
    } catch (const erreur_qor&) {
        garde = std::current_exception();
    }
    db_xvq_ctrl_liberer(s);
    delete s->etat;
    delete s->rappels;
    delete s->ctrl;
    s->etat = nullptr;
    s->rappels = nullptr;
    s->ctrl = nullptr;
    s->session_alive_ecrire = nullptr;
    s->session_ctrl_fin = nullptr;
    s->session_chunk_assurer = nullptr;
    s->objet_lu = nullptr;
    s->marque_xvq = 0;
    db_module_appel_base(cmd);
    if (garde) std::rethrow_exception(garde);
}

/* A plain column of a control table (no engine slot stands behind it). */
xvq_xslot* colonne(xvq_contexte* s, xvq_xclass* xc, uint32_t& numero, const char* nom, db_objet type)
{
    return db_xvq_xslot_base_creer(s, xc, 0, ++numero, nom, type);
}

} // namespace

void db_xvq_ddl_executer(xvq_contexte* s, const std::string& texte)
{
    sql_stmt* st = nullptr;
    db_xvq_sql_verifier(s, nullptr, sql_alloc_stmt(s->connexion, &st));
    try {
        erreur_cadre cadre(s->ctx);
        db_xvq_sql_verifier(s, st, sql_exec_direct(st, texte.c_str(), SQL_NTS));
    } catch (const erreur_qor&) {
        sql_free_stmt(st, SQL_DROP);
        throw;
    }
    sql_free_stmt(st, SQL_DROP);
}

xvq_contexte* xvq_de(db_contexte* ctx)
{
    rdbms_contexte* s = rdbms_de(ctx);
    if (!s || s->taille < sizeof(xvq_contexte)) return nullptr;
    auto* x = static_cast<xvq_contexte*>(s);
    return x->marque_xvq == XVQ_MARQUE ? x : nullptr;
}

std::vector<uint8_t> xvq_detail_encoder(const std::vector<xvq_detail_entree>& entrees)
{
    std::vector<uint8_t> o(entrees.size() * 12);
    for (size_t i = 0; i < entrees.size(); ++i) {
        ecrire_le(&o[i * 12], entrees[i].numero);
        ecrire_le(&o[i * 12 + 4], entrees[i].cle);
        ecrire_le(&o[i * 12 + 8], entrees[i].flags);
    }
    return o;
}

std::vector<xvq_detail_entree> xvq_detail_decoder(const uint8_t* octets, size_t n)
{
    std::vector<xvq_detail_entree> e(n / 12);
    for (size_t i = 0; i < e.size(); ++i)
        e[i] = {lire_le(octets + i * 12), lire_le(octets + i * 12 + 4), lire_le(octets + i * 12 + 8)};
    return e;
}

db_pfns* db_xvq_pfns_creer(db_contexte* bd, uint32_t tag, db_pfns* base)
{
    if (!base) return nullptr;
    bool connu = tag == tag4("HTRD");
    for (const classe_def& d : classes_xvq) connu = connu || d.tag == tag;
    if (!connu) return nullptr;
    db_pfns* t = db_pfns_copier(bd, base);
    t->cellules = nullptr;
    if (tag == tag4("HTRD")) {
        t->pfn[21] = detail_col_ecrire;
        t->pfn[22] = detail_col_lire;
    } else if (tag == tag4("XQVB")) {
        t->pfn[DB_PFN_INIT] = db_xvq_vob_creer;
        t->pfn[DB_PFN_RELEASE] = db_xvq_vob_liberer;
        t->pfn[DB_PFN_CHARGER] = db_xvq_vob_acceder;
        t->pfn[DB_PFN_CHUNK] = db_xvq_vob_chunk;
    } else if (tag == tag4("XTRN")) {
        t->pfn[20] = db_xvq_trans_fin;
    } else if (tag == tag4("XQVV") || tag == tag4("XQVS")) {
        t->pfn[DB_PFN_CHARGER] = db_xvq_vec_charger;
    }
    return t;
}

void db_xvq_ctrl_tables_creer(xvq_contexte* s)
{
    db_objet udint = s->classes[DBC_UDINT], usint = s->classes[DBC_USINT], boole = s->classes[DBC_BOOL];
    db_objet pstr = s->classes[DBC_PSTR];
    auto* c = new xvq_ctrl_classes{};
    delete s->ctrl;
    s->ctrl = c;
    /* 1. HTRANS_DETAIL, its storage type and its column handlers. */
    const db_corps_classe* hob = db_classe_corps(s, s->classes[DBC_HOB]);
    c->htrans_detail = db_class_creer(s, 0, tag4("HTRD"), "HTRANS_DETAIL", s->classes[DBC_HOB], hob->length, 0, 0);
    if (XVQC_HTRD < s->nb_classes) s->classes[XVQC_HTRD] = c->htrans_detail;
    const xvq_xtype* xt = db_xvq_xtype_creer(s, 32, "HTRANS_DETAIL", XVQ_SQL_LONGVARBINARY, 32767, 0);
    db_xvq_type_lier(s, c->htrans_detail, xt);

    uint32_t n = 0;
    c->control = db_xvq_xclass_creer(s, 0, XN_CONTROL, "zControl");
    c->c_uid = colonne(s, c->control, n, "zUid", udint);
    c->c_connectk = colonne(s, c->control, n, "zConnectK", udint);
    c->c_lastuid = colonne(s, c->control, n, "zLastUid", udint);
    c->c_lasttrans = colonne(s, c->control, n, "zLastTrans", udint);
    c->c_timeclean = colonne(s, c->control, n, "zTimeClean", udint);
    c->c_charset = colonne(s, c->control, n, "zCharSet", pstr);
    db_xvq_xindex_creer(s, c->control, "izControlP", 0, {{c->c_uid, 1}});

    n = 0;
    c->connect = db_xvq_xclass_creer(s, 0, XN_CONNECT, "zConnect");
    c->n_uid = colonne(s, c->connect, n, "zUid", udint);
    c->n_needupd = colonne(s, c->connect, n, "zNeedUpd", boole);
    c->n_needlupd = colonne(s, c->connect, n, "zNeedLUpd", boole);
    c->n_transupd = colonne(s, c->connect, n, "zTransUpd", udint);
    c->n_datealive = colonne(s, c->connect, n, "zDateAlive", udint);
    c->n_userid = colonne(s, c->connect, n, "zUserId", pstr);
    db_xvq_xindex_creer(s, c->connect, "izConnectP", 0, {{c->n_uid, 1}});

    n = 0;
    c->chkused = db_xvq_xclass_creer(s, 0, XN_CHKUSED, "zChkUsed");
    c->u_connectk = colonne(s, c->chkused, n, "zConnectK", udint);
    c->u_chunkk = colonne(s, c->chkused, n, "zChunkK", udint);
    c->u_locked = colonne(s, c->chkused, n, "zLocked", boole);
    c->u_tmp = colonne(s, c->chkused, n, "zTmp", boole);
    db_xvq_xindex_creer(s, c->chkused, "izChkUsedT", 0, {{c->u_connectk, 1}, {c->u_chunkk, 1}});
    db_xvq_xindex_creer(s, c->chkused, "izChkUsedK", 0, {{c->u_chunkk, 1}, {c->u_connectk, 1}});

    n = 0;
    c->chktran = db_xvq_xclass_creer(s, 0, XN_CHKTRAN, "zChkTran");
    c->t_uid = colonne(s, c->chktran, n, "zUid", udint);
    c->t_connectk = colonne(s, c->chktran, n, "zConnectK", udint);
    c->t_chunkk = colonne(s, c->chktran, n, "zChunkK", udint);
    c->t_transno = colonne(s, c->chktran, n, "zTransNo", udint);
    c->t_nbupdate = colonne(s, c->chktran, n, "zNbUpdate", usint);
    c->t_transname = colonne(s, c->chktran, n, "zTransName", pstr);
    c->t_detail = colonne(s, c->chktran, n, "zDetail", c->htrans_detail);
    db_xvq_xindex_creer(s, c->chktran, "izChkTranP", 0, {{c->t_uid, 1}});
    db_xvq_xindex_creer(s, c->chktran, "izChkTran", 1, {{c->t_chunkk, 1}, {c->t_transno, 1}});
    db_xvq_xindex_creer(s, c->chktran, "izChkTranU", 1, {{c->t_nbupdate, 1}});

    n = 0;
    c->module = db_xvq_xclass_creer(s, 0, XN_MODULE, "zModule");
    c->m_name = colonne(s, c->module, n, "zName", pstr);
    c->m_version = colonne(s, c->module, n, "zVersion", pstr);
    db_xvq_xindex_creer(s, c->module, "izModuleP", 0, {{c->m_name, 1}});
}

void db_xvq_table_sql(xvq_contexte* s, xvq_xclass* xc)
{
    s->flux->vider();
    db_xvq_texte_ddl(s, xc, s->flux);
    db_xvq_ddl_executer(s, s->flux->texte);
    for (xvq_xindex* ix : xc->hvec_xindex) {
        s->flux->vider();
        db_xvq_texte_index(ix, s->flux);
        db_xvq_ddl_executer(s, s->flux->texte);
    }
}

void db_xvq_ctrl_tables_sql(xvq_contexte* s)
{
    xvq_ctrl_classes* c = s->ctrl;
    for (xvq_xclass* xc : {c->control, c->connect, c->chkused, c->chktran, c->module}) db_xvq_table_sql(s, xc);
    db_xvq_ddl_executer(s, "CREATE TABLE zChkUpd (zChunkK INTEGER)");
    xvq_commit(s);
}

void db_xvq_type_stockage_creer(rdbms_contexte* s, uint32_t numero, db_objet type, uint32_t taille)
{
    bool a_timestamp = s->schema->odbc_types.count(XVQ_SQL_TIMESTAMP) != 0;
    xvq_type_demande d = xvq_codec_type_sql(numero, s->dialecte, int32_t(taille), a_timestamp);
    const xvq_xtype* xt = db_xvq_xtype_creer(s, numero, db_classe_nom(s, type), d.type_sql, d.precision, 0);
    xvq_codec_installer(s, type, xvq_codec_de_type(numero, xt->c_type));
    db_xvq_type_lier(s, type, xt);
}

void db_module_xvq(db_commande* cmd)
{
    switch (cmd->commande) {
    case DB_CMD_DECLARER:
        db_module_set(cmd->destinataire, db_module_x, "XVQ", "1.0", 0);
        break;
    case DB_CMD_OUVRIR:
        ouvrir(cmd);
        break;
    case DB_CMD_FERMER:
        fermer(cmd);
        break;
    case DB_CMD_PFNS:
        db_module_essayer(cmd, modules_xvq);
        break;
    default:
        db_module_appel_base(cmd);
        break;
    }
}
