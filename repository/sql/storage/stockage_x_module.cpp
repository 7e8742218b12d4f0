/*
** repository/sql/storage/stockage_x_module.cpp  --  the module X: objects of repository tables loaded on demand
**
** X stands on RDBMS.  It declares the proxy classes XVOB (objects), XVVEC
** and XVSVEC (collections), whose load handlers read their rows when the
** engine first touches them, and keeps the session record that loads read
** their baseline from (the multi-user module fills it; alone, X reads every
** committed row).  Runs once per open; the handlers run once per proxy.
**
** Interface (stockage.h):  db_module_x, rdbms_niveau_base
** Calls:  repository/store (modules, classes, handler tables), stockage_x_charger.cpp
*/
#include "repository/sql/storage/stockage.h"

#include "platform/base/erreur.h"
#include "platform/base/mm.h"
#include "repository/store/db_corps.h"
#include "repository/store/db_modele.h"

static_assert(uint16_t(XVC_VOB) == uint16_t(DBC_NB), "X's classes follow the built-in ones");

/* What a row brings in is the database's, not the asking transaction's: it
** is loaded in the database's own level, so that a rollback of the reader
** does not take the object's value with it and leave its proxy empty. */
rdbms_contexte* rdbms_niveau_base(db_contexte* ctx)
{
    db_contexte* c = ctx;
    while (c && c->parent) c = c->parent;
    rdbms_contexte* s = c ? rdbms_de(c) : nullptr;
    return s ? s : rdbms_de(ctx);
}

namespace {

/* The object whose value is being let go (single thread). */
db_objet en_dechargement = 0;

db_arg xvob_charger(db_contexte* ctx, db_objet obj, db_args*)
{
    rdbms_contexte* s = rdbms_niveau_base(ctx);
    if (!s || !db_vob_non_charge(ctx, obj) || obj == en_dechargement) return 0;
    db_objet classe = db_brut<db_corps_dob>(ctx, obj)->hlob;
    uint32_t k = db_brut<db_corps_fvob>(ctx, obj)->fid;
    try {
        erreur_cadre cadre(ctx->ctx);
        db_x_objet_charger(s, classe, k, 0);
    } catch (const erreur_qor&) {
        /* A session that failed a load no longer trusts what it holds. */
        if (s->session) s->session->uid = 0;
        throw;
    }
    return 0;
}

db_arg xvob_decharger(db_contexte* ctx, db_objet obj, db_args* a)
{
    if (!(*a)[0]) return db_pfn_appeler_herite(ctx, obj, DB_PFN_DECHARGER, xvob_decharger, a->v, a->n);
    if (!db_vob_non_charge(ctx, obj)) {
        /* Letting the value go writes the object's class slot, which reads the
        ** object: already marked as not loaded, it must not be loaded again. */
        db_objet avant = en_dechargement;
        en_dechargement = obj;
        try {
            erreur_cadre cadre(ctx->ctx);
            db_vob_decharger(ctx, obj);
        } catch (const erreur_qor&) {
            en_dechargement = avant;
            throw;
        }
        en_dechargement = avant;
    }
    db_entree(ctx, obj)->taille |= MO_MARQUE;
    return 0;
}

db_arg xvec_charger(db_contexte* ctx, db_objet obj, db_args*)
{
    rdbms_contexte* s = rdbms_niveau_base(ctx);
    if (!s || !db_vob_non_charge(ctx, obj)) return 0;
    try {
        erreur_cadre cadre(ctx->ctx);
        db_x_vecteur_charger(s, obj);
    } catch (const erreur_qor&) {
        if (s->session) s->session->uid = 0;
        throw;
    }
    return 0;
}

db_pfns* x_pfns(db_contexte* bd, uint32_t tag, db_pfns* base)
{
    if (!base) return nullptr;
    bool vob = tag == tag4("XVOB");
    if (!vob && tag != tag4("XVV ") && tag != tag4("XVSV")) return nullptr;
    db_pfns* t = db_pfns_copier(bd, base);
    t->cellules = nullptr;
    t->pfn[DB_PFN_CHARGER] = vob ? xvob_charger : xvec_charger;
    if (vob) t->pfn[DB_PFN_DECHARGER] = xvob_decharger;
    return t;
}

const db_module_pfns_fn modules_x[] = {x_pfns, nullptr};

void classes_creer(db_contexte* bd)
{
    struct def {
        uint16_t no;
        uint32_t tag;
        const char* nom;
        uint16_t ancetre;
    };
    const def defs[] = {
        {XVC_VOB, tag4("XVOB"), "XVOB", DBC_FVOB},
        {XVC_VVEC, tag4("XVV "), "XVVEC", DBC_FVVEC},
        {XVC_VSVEC, tag4("XVSV"), "XVSVEC", DBC_FVSVEC},
    };
    for (const def& d : defs) {
        if (d.no >= bd->nb_classes) return;
        db_objet a = bd->classes[d.ancetre];
        const db_corps_classe* c = db_classe_corps(bd, a);
        uint16_t leger = (c->status & DB_CS_LEGER) ? 1 : 0;
        bd->classes[d.no] = db_class_creer(bd, 0, d.tag, d.nom, a, 0, c->is_vector, leger);
    }
}

void ouvrir(db_commande* cmd)
{
    db_requete* r = cmd->requete;
    if (r->mode == 0 && !r->taille_contexte) {
        r->taille_contexte = sizeof(rdbms_contexte);
        r->taille_classes = 4 * XVC_NB;
    }
    db_module_appel_base(cmd);
    rdbms_contexte* s = rdbms_de(reinterpret_cast<db_contexte*>(cmd->resultat));
    if (!s) return;
    if (r->mode == 0) {
        if (!s->session) {
            auto* session = new xvq_session{};
            session->z_last_uid = 0xFFFFFFFFu;
            session->z_trans_upd = 0x7FFFFFFFu;   /* every committed row: INTEGER columns are signed */
            s->session = session;
        }
        return;
    }
    auto* rq = static_cast<const rdbms_requete*>(r->suite);
    if (r->mode == 2 && !(rq && rq->fichier_graphe)) classes_creer(s);
}

} // namespace

void db_module_x(db_commande* cmd)
{
    switch (cmd->commande) {
    case DB_CMD_DECLARER:
        db_module_set(cmd->destinataire, db_module_rdbms, "X", "1.0", 0);
        break;
    case DB_CMD_OUVRIR:
        ouvrir(cmd);
        break;
    case DB_CMD_FERMER:
        if (rdbms_contexte* s = rdbms_de(cmd->bd)) {
            delete s->session;
            s->session = nullptr;
        }
        db_module_appel_base(cmd);
        break;
    case DB_CMD_PFNS:
        db_module_essayer(cmd, modules_x);
        break;
    default:
        db_module_appel_base(cmd);
        break;
    }
}
