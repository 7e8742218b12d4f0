/*
** repository/store/vq_chunks.cpp  --  the chunk table of a database: loaded projects and models
**
** A handful of entries per database (the projects and models a user has
** open), read at every commit for the chunks it changed: short vectors
** searched linearly.  A project, model or chunk that is not in the table
** raises the module's errors 1, 2 and 3.  The table lives in VQ's state, which the engine
** context of every transaction level reaches through its copy of VQ's word; a
** database a shared storage opened has no VQ word, and its state is found by
** its heap.  Entering and leaving the table is told to the storage, which
** registers the use with the other sessions.
**
** Interface (vq.h):  vq_etat_de, vq_etat_creer, vq_etat_liberer, vq_nb_projet,
**     vq_ii_projet, vq_nb_modele, vq_ii_modele, vq_chunk_index,
**     vq_chunk_info_lire, vq_chunk_set_lock, vq_chunk_set_trans,
**     vq_chunk_has_changed, vq_projet_ajouter, vq_modele_ajouter,
**     vq_projet_enlever, vq_modele_enlever, vq_modele_projet, vq_chunk_est_charge,
**     vq_chunk_vec_purger, vq_connexion, vq_connexions_de,
**     vq_connexions_poser, vq_chunk_refuse, vq_chunk_refuse_poser, vq_etat_attacher,
**     vq_etat_detacher, vq_classes_de
** Calls:  db (objects, versions), platform/base (erreur)
*/
#include "repository/store/vq.h"
#include "repository/store/store_int.h"

#include "platform/base/erreur.h"

#include <algorithm>
#include <vector>

struct vq_entree {
    db_objet objet;
    db_objet projet;            /* a model's project; 0 for a project */
    uint32_t detenteur;
    uint32_t numero;
    uint32_t mode;
    uint32_t trans, trans_valide;
};

struct vq_etat {
    std::vector<vq_entree> projets;
    std::vector<vq_entree> modeles;
    std::vector<db_objet> vecteur;      /* every chunk the storage knows, temporary ones too */
    db_objet refuse = 0;
    const vq_connexions* connexions = nullptr;
    /* A database a shared storage opened: its services, and its classes. */
    vq_connexions propres{};
    vq_connexions pose{};           /* a record a caller put in place, copied */
    vq_classes classes{};
    bool attache = false;
};

namespace {

/* A database in memory: this connection is the only one. */
uint32_t verrouiller_seul(db_contexte* ctx, db_objet, int prendre, void*)
{
    return prendre ? vq_connexion(ctx) : 0;
}
uint32_t detenteur_seul(db_contexte* ctx, db_objet chunk, char* nom, void*)
{
    if (nom) nom[0] = 0;
    uint32_t i = vq_chunk_index(ctx, chunk);
    if (i == DB_FIN) return 0;
    vq_chunk_info info;
    vq_chunk_info_lire(ctx, i, &info);
    return info.detenteur;
}
uint32_t utilise_seul(db_contexte*, db_objet, char* nom, void*)
{
    if (nom) nom[0] = 0;
    return 0;
}
const vq_connexions connexions_seules = {verrouiller_seul, detenteur_seul, utilise_seul, nullptr, 1};

/* The module's errors, numbered from 1. */
enum : int32_t { VQ_ERR_PROJET = 1, VQ_ERR_MODELE = 2, VQ_ERR_CHUNK = 3 };

vq_etat& etat(db_contexte* ctx)
{
    vq_etat* e = vq_etat_de(ctx);
    if (!e) raise_erreur_avec_msg(ctx->ctx, ERR_PRECONDITION, "the database keeps no chunk table");
    return *e;
}

vq_entree* trouver(std::vector<vq_entree>& v, db_objet o)
{
    for (vq_entree& e : v)
        if (e.objet == o) return &e;
    return nullptr;
}

vq_entree& exiger(db_contexte* ctx, db_objet chunk)
{
    vq_etat& e = etat(ctx);
    vq_entree* r = trouver(e.projets, chunk);
    if (!r) r = trouver(e.modeles, chunk);
    if (!r) db_erreur(ctx, db_module_vq, VQ_ERR_CHUNK);
    return *r;
}

void exiger_projet(db_contexte* ctx, vq_etat& e, db_objet projet)
{
    if (!trouver(e.projets, projet)) db_erreur(ctx, db_module_vq, VQ_ERR_PROJET);
}

/* The lowest number from 1 that no entry of `v` accepted by `garder` has;
** past 32 numbers, one more than the highest. */
template <class F>
uint32_t numero_libre(const std::vector<vq_entree>& v, F garder)
{
    uint32_t masque = 0, plus_haut = 0;
    for (const vq_entree& e : v) {
        if (!garder(e)) continue;
        if (e.numero >= 1 && e.numero <= 32) masque |= 1u << (e.numero - 1);
        plus_haut = std::max(plus_haut, e.numero);
    }
    for (uint32_t n = 1; n <= 32; ++n)
        if (!(masque & (1u << (n - 1)))) return n;
    return plus_haut + 1;
}

void connaitre(vq_etat& e, db_objet chunk)
{
    if (std::find(e.vecteur.begin(), e.vecteur.end(), chunk) == e.vecteur.end()) e.vecteur.push_back(chunk);
}

void oublier(vq_etat& e, db_objet chunk)
{
    e.vecteur.erase(std::remove(e.vecteur.begin(), e.vecteur.end(), chunk), e.vecteur.end());
}

bool detruit(db_contexte* ctx, db_objet o)
{
    if (!db_est_objet(ctx, o)) return true;
    db_pfns* t = db_obj_pfns(ctx, o);
    if (!t || !db_pf_delta(t)) return false;
    db_objet v = db_objet(db_obj_get_rel(ctx, o, 2));
    return !v || db_dob(ctx, v)->status == DB_DOB_DETRUIT;
}

/* The chunk tables of the databases opened by a shared storage, by their
** heap, which every transaction level of a database shares: one or two
** sessions a process, so a short list. */
std::vector<std::pair<const mo_tas*, vq_etat*>> attaches;

void utiliser(vq_etat& e, db_contexte* ctx, db_objet chunk)
{
    if (e.connexions->utiliser) e.connexions->utiliser(ctx, chunk, e.connexions->arg);
}

void liberer(vq_etat& e, db_contexte* ctx, db_objet chunk, uint32_t mode)
{
    if (e.connexions->liberer) e.connexions->liberer(ctx, chunk, mode == VQ_ENLEVER_GARDER ? 1 : 0, e.connexions->arg);
}

} // namespace

vq_etat* vq_etat_de(db_contexte* ctx)
{
    if (!ctx || !ctx->module) return nullptr;
    if (ctx->module->fn == db_module_vq) return ctx->taille >= sizeof(vq_contexte) ? static_cast<vq_contexte*>(ctx)->etat : nullptr;
    for (const auto& [tas, e] : attaches)
        if (tas == ctx->tas) return e;
    return nullptr;
}

void vq_etat_attacher(db_contexte* bd, const vq_connexions* c, const vq_classes& classes)
{
    if (!bd || vq_etat_de(bd)) return;
    auto* e = new vq_etat();
    e->propres = *c;
    e->connexions = &e->propres;
    e->classes = classes;
    e->attache = true;
    attaches.push_back({bd->tas, e});
}

void vq_etat_detacher(db_contexte* bd)
{
    if (!bd) return;
    for (auto it = attaches.begin(); it != attaches.end(); ++it)
        if (it->first == bd->tas) {
            delete it->second;
            attaches.erase(it);
            return;
        }
}

vq_classes vq_classes_de(db_contexte* ctx)
{
    vq_etat* e = vq_etat_de(ctx);
    if (e && e->attache) return e->classes;
    return {ctx->classes[VQC_VOB], ctx->classes[VQC_VVEC], ctx->classes[VQC_VSVEC]};
}

void vq_etat_creer(vq_contexte* ctx)
{
    ctx->etat = new vq_etat();
    ctx->etat->connexions = &connexions_seules;
}

void vq_etat_liberer(vq_contexte* ctx)
{
    delete ctx->etat;
    ctx->etat = nullptr;
}

uint32_t vq_nb_projet(db_contexte* ctx)
{
    vq_etat* e = vq_etat_de(ctx);
    return e ? uint32_t(e->projets.size()) : 0;
}

db_objet vq_ii_projet(db_contexte* ctx, uint32_t index)
{
    vq_etat& e = etat(ctx);
    return index < e.projets.size() ? e.projets[index].objet : 0;
}

uint32_t vq_nb_modele(db_contexte* ctx, db_objet projet)
{
    vq_etat& e = etat(ctx);
    exiger_projet(ctx, e, projet);
    return uint32_t(std::count_if(e.modeles.begin(), e.modeles.end(),
                                  [projet](const vq_entree& m) { return m.projet == projet; }));
}

db_objet vq_ii_modele(db_contexte* ctx, db_objet projet, uint32_t index)
{
    vq_etat& e = etat(ctx);
    exiger_projet(ctx, e, projet);
    for (const vq_entree& m : e.modeles)
        if (m.projet == projet && index-- == 0) return m.objet;
    db_erreur(ctx, db_module_vq, VQ_ERR_MODELE);
}

uint32_t vq_chunk_index(db_contexte* ctx, db_objet chunk)
{
    vq_etat* e = vq_etat_de(ctx);
    if (!e || !chunk) return DB_FIN;
    for (size_t i = 0; i < e->projets.size(); ++i)
        if (e->projets[i].objet == chunk) return uint32_t(i);
    for (size_t i = 0; i < e->modeles.size(); ++i)
        if (e->modeles[i].objet == chunk) return uint32_t(e->projets.size() + i);
    return DB_FIN;
}

void vq_chunk_info_lire(db_contexte* ctx, uint32_t index, vq_chunk_info* info)
{
    vq_etat& e = etat(ctx);
    bool projet = index < e.projets.size();
    if (!projet && index - e.projets.size() >= e.modeles.size()) db_erreur(ctx, db_module_vq, VQ_ERR_CHUNK);
    const vq_entree& c = projet ? e.projets[index] : e.modeles[index - e.projets.size()];
    *info = {c.objet, c.detenteur, c.numero, c.mode, projet ? 1u : 0u, c.trans != c.trans_valide ? 1u : 0u};
}

void vq_chunk_set_lock(db_contexte* ctx, db_objet chunk, uint32_t mode)
{
    vq_entree& c = exiger(ctx, chunk);
    c.mode = mode;
    /* Only a lock of this connection is held here; the others are the storage's to say. */
    if (mode == VQ_MODE_VERROU) c.detenteur = vq_connexion(ctx);
    else if (c.detenteur == vq_connexion(ctx)) c.detenteur = 0;
}

void vq_chunk_set_trans(db_contexte* ctx, db_objet chunk, uint32_t no, int aussi_valide)
{
    /* A chunk that is not in the table has nothing to mark. */
    vq_etat& e = etat(ctx);
    vq_entree* c = trouver(e.projets, chunk);
    if (!c) c = trouver(e.modeles, chunk);
    if (!c) return;
    c->trans = no;
    if (aussi_valide) c->trans_valide = no;
}

uint32_t vq_chunk_has_changed(db_contexte* ctx, db_objet chunk)
{
    vq_entree& c = exiger(ctx, chunk);
    return c.trans != c.trans_valide ? 1 : 0;
}

void vq_projet_ajouter(db_contexte* ctx, db_objet projet)
{
    vq_etat& e = etat(ctx);
    if (trouver(e.projets, projet)) return;
    vq_entree c{projet, 0, 0, numero_libre(e.projets, [](const vq_entree&) { return true; }), VQ_MODE_ECRITURE, 0, 0};
    utiliser(e, ctx, projet);
    c.detenteur = e.connexions->detenteur(ctx, projet, nullptr, e.connexions->arg);
    e.projets.push_back(c);
    connaitre(e, projet);
}

void vq_modele_ajouter(db_contexte* ctx, db_objet projet, db_objet modele)
{
    vq_etat& e = etat(ctx);
    exiger_projet(ctx, e, projet);
    if (trouver(e.modeles, modele)) return;
    uint32_t n = numero_libre(e.modeles, [projet](const vq_entree& m) { return m.projet == projet; });
    vq_entree c{modele, projet, 0, n, VQ_MODE_ECRITURE, 0, 0};
    utiliser(e, ctx, modele);
    c.detenteur = e.connexions->detenteur(ctx, modele, nullptr, e.connexions->arg);
    e.modeles.push_back(c);
    connaitre(e, modele);
}

void vq_projet_enlever(db_contexte* ctx, db_objet projet, uint32_t mode)
{
    vq_etat& e = etat(ctx);
    auto i = std::find_if(e.projets.begin(), e.projets.end(), [projet](const vq_entree& c) { return c.objet == projet; });
    if (i == e.projets.end()) db_erreur(ctx, db_module_vq, VQ_ERR_PROJET);
    e.projets.erase(i);
    liberer(e, ctx, projet, mode);
    if (mode == VQ_ENLEVER_DECHARGER) {
        oublier(e, projet);
        if (!detruit(ctx, projet)) vq_chunk_decharger(ctx, projet);
    }
}

void vq_modele_enlever(db_contexte* ctx, db_objet projet, db_objet modele, uint32_t mode)
{
    vq_etat& e = etat(ctx);
    exiger_projet(ctx, e, projet);
    auto i = std::find_if(e.modeles.begin(), e.modeles.end(),
                          [&](const vq_entree& c) { return c.objet == modele && c.projet == projet; });
    if (i == e.modeles.end()) db_erreur(ctx, db_module_vq, VQ_ERR_MODELE);
    e.modeles.erase(i);
    liberer(e, ctx, modele, mode);
    if (mode == VQ_ENLEVER_DECHARGER) {
        oublier(e, modele);
        if (!detruit(ctx, modele)) vq_chunk_decharger(ctx, modele);
    }
}

db_objet vq_modele_projet(db_contexte* ctx, db_objet modele)
{
    vq_etat* e = vq_etat_de(ctx);
    if (!e) return 0;
    vq_entree* m = trouver(e->modeles, modele);
    return m ? m->projet : 0;
}

uint32_t vq_chunk_est_charge(db_contexte* ctx, db_objet chunk)
{
    if (chunk && chunk == ctx->racine) return 1;
    if (vq_chunk_index(ctx, chunk) != DB_FIN) return 1;
    vq_etat* e = vq_etat_de(ctx);
    if (e && std::find(e->vecteur.begin(), e->vecteur.end(), chunk) != e->vecteur.end()) return 2;
    return 0;
}

uint32_t vq_chunk_vec_purger(db_contexte* ctx)
{
    vq_etat& e = etat(ctx);
    size_t avant = e.vecteur.size();
    e.vecteur.erase(std::remove_if(e.vecteur.begin(), e.vecteur.end(), [ctx](db_objet c) { return detruit(ctx, c); }),
                    e.vecteur.end());
    return e.vecteur.size() != avant ? 1 : 0;
}

uint32_t vq_connexion(db_contexte* ctx)
{
    return etat(ctx).connexions->cle;
}

const vq_connexions* vq_connexions_de(db_contexte* ctx)
{
    return etat(ctx).connexions;
}

void vq_connexions_poser(db_contexte* ctx, const vq_connexions* c)
{
    vq_etat& e = etat(ctx);
    /* Copied: a caller's record may not outlive the database. */
    if (c) e.pose = *c;
    e.connexions = c ? &e.pose : e.attache ? &e.propres : &connexions_seules;
}

db_objet vq_chunk_refuse(db_contexte* ctx)
{
    vq_etat* e = vq_etat_de(ctx);
    return e ? e->refuse : 0;
}

void vq_chunk_refuse_poser(db_contexte* ctx, db_objet chunk)
{
    etat(ctx).refuse = chunk;
}
