/*
** repository/store/vq_module.cpp  --  the engine module VQ: what an in-memory repository database opens through
**
** VQ stands on the RAM module.  It asks for room for its own classes in the
** class table, lets RAM make the database, and then binds the current
** meta-model to the engine, so that a database opens with one engine class per
** concept.  The relational storage (RDBMS, X, XVQ) stands on RAM too; its
** modules are declared here after VQ from the table the shared repository's
** layer hands the context (data_base_stockage.h).  Runs once per database open.
**
** Interface (data_base_int.h):  data_base_modules_declarer, data_base_modules_liberer
** Interface (vq.h):  db_module_vq, VQ class numbers
** Calls:  db (kernel), meta_lier, mo_graph (the graph cache)
*/
#include "repository/store/vq.h"
#include "repository/api/bd_contexte.h"
#include "repository/store/data_base_int.h"
#include "repository/store/data_base_stockage.h"
#include "repository/store/meta_lier.h"
#include "repository/store/mo_graph.h"
#include "repository/store/store_int.h"

namespace {

/* Sizes VQ asks for when the opener gave none (bytes, as the engine counts them). */
constexpr uint16_t TAILLE_CONTEXTE = sizeof(vq_contexte);
constexpr uint16_t TAILLE_CLASSES = 4 * VQC_NB;
constexpr uint16_t TAILLE_SLOTS = 1940;

void ouvrir(db_commande* cmd)
{
    db_requete* r = cmd->requete;
    /* A repository's database: built or loaded from its graph cache. */
    if (r->mode == 2 && !r->sauter_classes && r->suite && r->bd) {
        bd_db_graph_ouvrir(cmd);
        return;
    }
    if (r->mode == 0 && !r->taille_classes && !r->taille_contexte) {
        r->taille_contexte = TAILLE_CONTEXTE;
        r->taille_classes = TAILLE_CLASSES;
        r->taille_slots = TAILLE_SLOTS;
    }
    db_module_appel_base(cmd);
    auto* bd = reinterpret_cast<db_contexte*>(cmd->resultat);
    if (!bd) return;
    if (r->mode == 0) {
        /* The repository's handle, through which the binding and its handlers find the database. */
        if (auto* creation = static_cast<bd_creation*>(r->suite)) bd->proprietaire = creation->base;
        if (bd->taille >= sizeof(vq_contexte)) vq_etat_creer(static_cast<vq_contexte*>(bd));
    } else if (r->mode == 2 && !r->sauter_classes) {
        vq_classes_creer(bd);
    }
}

} // namespace

namespace {

const db_module_pfns_fn modules_vq[] = {meta_lier_pfns, vq_pfns, nullptr};

} // namespace

void db_module_vq(db_commande* cmd)
{
    switch (cmd->commande) {
    case DB_CMD_DECLARER:
        db_module_set(cmd->destinataire, db_module_ram, "VQ", "1.0", 0);
        break;
    case DB_CMD_OUVRIR:
        ouvrir(cmd);
        break;
    case DB_CMD_FERMER:
        if (vq_etat_de(cmd->bd)) vq_etat_liberer(static_cast<vq_contexte*>(cmd->bd));
        db_module_appel_base(cmd);
        break;
    case DB_CMD_PFNS:
        db_module_essayer(cmd, modules_vq);
        break;
    default:
        db_module_appel_base(cmd);
        break;
    }
}

void data_base_modules_declarer(contexte_module* ctx)
{
    bd_contexte* bd = bd_contexte_de(ctx);
    bd->modules[0] = db_module_declarer(bd->noyau, db_module_ram);
    bd->modules[1] = db_module_declarer(bd->noyau, db_module_vq);
    /* The relational storage, when the layer above handed it: RDBMS, X, XVQ, each on the one before. */
    if (const bd_stockage* st = bd->stockage)
        for (int i = 0; i < 3; ++i)
            if (st->modules[i]) bd->modules[2 + i] = db_module_declarer(bd->noyau, st->modules[i]);
}

void data_base_modules_liberer(contexte_module* ctx)
{
    bd_contexte* bd = bd_contexte_de(ctx);
    for (int i = 4; i >= 0; --i) {
        db_module_detruire(bd->modules[i]);
        bd->modules[i] = nullptr;
    }
}

void vq_classes_creer(db_contexte* bd)
{
    struct def {
        uint16_t no;
        uint32_t tag;
        const char* nom;
        uint16_t ancetre;
    };
    const def defs[] = {
        {VQC_LSVEC, tag4("VQLS"), "VQ_LSVEC", DBC_LBSVEC}, {VQC_LVEC, tag4("VQLV"), "VQ_LVEC", DBC_LBVEC},
        {VQC_VSVEC, tag4("VQVS"), "VQ_VSVEC", DBC_VSVEC},  {VQC_VVEC, tag4("VQVV"), "VQ_VVEC", DBC_VVEC},
        {VQC_VOB, tag4("VQVB"), "VQ_VOB", DBC_CVOB},
    };
    for (const def& d : defs) {
        db_objet a = bd->classes[d.ancetre];
        const db_corps_classe* c = db_classe_corps(bd, a);
        uint16_t leger = (c->status & DB_CS_LEGER) ? 1 : 0;
        bd->classes[d.no] = db_class_creer(bd, 0, d.tag, d.nom, a, 0, c->is_vector, leger);
    }
    bd_meta_lier_classes(bd, bd->classes[VQC_LVEC], tag4("VQVB"));
}
