/*
** repository/store/db_noyau.cpp  --  the kernel of engine modules and the engine's errors
**
** A handful of modules (RAM and the storage modules on it) are declared once
** per process; a command walks down a module's chain of bases.  Nothing here
** is on a per-object path.
**
** Interface (db.h):  db_noyau_creer, db_noyau_detruire, db_module_declarer,
**                    db_module_set, db_module_detruire, db_module_ouvrir,
**                    db_module_fermer, db_module_envoyer,
**                    db_module_appel_base, db_module_essayer,
**                    db_module_trouver, db_erreur, db_erreur_msg
** Calls:             platform/base (mm_*, erreur)
*/
#include "repository/store/store_int.h"

#include "platform/base/erreur.h"
#include "platform/base/mm.h"

#include <cstdio>

namespace {

template <class T>
T* bloc(contexte_module* ctx, hmem h) { return static_cast<T*>(mm_ptr(ctx, h)); }

// A null source gives an empty string, and a text too long for dst is cut to n - 1 characters with
// its terminator kept.
void copier_texte(char* dst, size_t n, const char* src)
{
    std::snprintf(dst, n, "%s", src ? src : "");
}

} // namespace

db_noyau* db_noyau_creer(contexte_module* ctx)
{
    // Only ctx and h_self are filled in here, so the block has to come zeroed: db_module_declarer
    // tests h_liste and counts from nb_modules before anything else sets them.
    hmem h = mm_alloc(ctx, tag4("DBNO"), sizeof(db_noyau), 1);
    auto* n = bloc<db_noyau>(ctx, h);
    n->ctx = ctx;
    n->h_self = h;
    return n;
}

void db_noyau_detruire(db_noyau* n)
{
    if (!n) return;
    contexte_module* ctx = n->ctx;
    /* Reverse order of declaration: derived modules go before their bases. */
    for (uint32_t i = n->nb_modules; i-- > 0;)
        if (n->modules[i]) db_module_detruire(n->modules[i]);
    // The kernel's own block goes last, since h_liste is read from it.
    mm_decr_refc(ctx, n->h_liste);
    mm_decr_refc(ctx, n->h_self);
}

// A destroyed module leaves a null entry in the list, hence the test before fn is read. A null
// kernel finds nothing.
db_module* db_module_trouver(db_noyau* n, db_module_fn fn)
{
    for (uint32_t i = 0; n && i < n->nb_modules; ++i)
        if (n->modules[i] && n->modules[i]->fn == fn) return n->modules[i];
    return nullptr;
}

db_module* db_module_declarer(db_noyau* n, db_module_fn fn)
{
    contexte_module* ctx = n->ctx;
    size_t taille = size_t(n->nb_modules + 1) * sizeof(db_module*);
    if (!n->h_liste) n->h_liste = mm_alloc(ctx, tag4("DBML"), taille, 1);
    else mm_resize(ctx, n->h_liste, taille);
    // The resize may have moved the list, so its address is taken again from the handle.
    n->modules = bloc<db_module*>(ctx, n->h_liste);

    hmem h = mm_alloc(ctx, tag4("DBMO"), sizeof(db_module), 1);
    auto* m = bloc<db_module>(ctx, h);
    m->h_self = h;
    m->noyau = n;
    m->fn = fn;
    // Each module gets a range of 256 error numbers: the third one, declared while nb_modules is
    // 2, starts at DB_BASE_ERREUR + 512. Destroying a module does not lower the count, so its
    // range is not handed out again.
    m->base_erreur = uint16_t(DB_BASE_ERREUR + 256 * n->nb_modules);
    n->modules[n->nb_modules++] = m;

    db_commande cmd{};
    cmd.ctx = ctx;
    cmd.commande = DB_CMD_DECLARER;
    // The module is already listed at this point, so its function can find it with
    // db_module_trouver while it handles the command.
    db_module_envoyer(m, &cmd);
    return m;
}

void db_module_set(db_module* m, db_module_fn base, const char* nom, const char* version, db_arg valeur)
{
    // The base is looked up among the modules declared so far, so it has to be declared first;
    // otherwise the chain ends at this module.
    m->base = base ? db_module_trouver(m->noyau, base) : nullptr;
    copier_texte(m->nom, sizeof m->nom, nom);
    copier_texte(m->version, sizeof m->version, version);
    m->valeur = valeur;
}

void db_module_detruire(db_module* m)
{
    if (!m) return;
    contexte_module* ctx = m->noyau->ctx;
    // Contexts still open are closed while the module can still answer commands. db_module_fermer
    // clears the entry but leaves nb_bases alone, so the loop bound holds.
    for (uint32_t i = 0; i < m->nb_bases; ++i)
        if (m->bases[i]) db_module_fermer(m->bases[i]);
    db_commande cmd{};
    cmd.ctx = ctx;
    cmd.commande = DB_CMD_LIBERER;
    db_module_envoyer(m, &cmd);
    mm_decr_refc(ctx, m->h_bases);
    db_noyau* n = m->noyau;
    for (uint32_t i = 0; i < n->nb_modules; ++i)
        if (n->modules[i] == m) n->modules[i] = nullptr;
    mm_decr_refc(ctx, m->h_self);
}

void db_module_envoyer(db_module* m, db_commande* cmd)
{
    // destinataire stays the module first addressed, while courant and valeur follow the command
    // down the chain of bases.
    cmd->destinataire = m;
    cmd->courant = m;
    cmd->valeur = m->valeur;
    m->fn(cmd);
}

void db_module_appel_base(db_commande* cmd)
{
    db_module* courant = cmd->courant;
    // Saved so that a handler that calls its base finds its own module and value in the command
    // again afterwards.
    db_arg valeur = cmd->valeur;
    db_module* base = courant ? courant->base : nullptr;
    if (!base) {
        cmd->resultat = 0;
        return;
    }
    cmd->courant = base;
    cmd->valeur = base->valeur;
    base->fn(cmd);
    cmd->courant = courant;
    cmd->valeur = valeur;
}

void db_module_essayer(db_commande* cmd, const db_module_pfns_fn* fns)
{
    // The list ends with a null pointer. The first function to return a table wins, so order
    // matters; the base module is asked only when all of them decline.
    for (; *fns; ++fns) {
        if (db_pfns* t = (*fns)(cmd->bd, cmd->tag, cmd->base)) {
            cmd->resultat = db_arg(t);
            return;
        }
    }
    db_module_appel_base(cmd);
}

db_contexte* db_module_ouvrir(db_module* m, db_requete* requete)
{
    contexte_module* ctx = m->noyau->ctx;
    db_commande cmd{};
    cmd.ctx = ctx;
    cmd.commande = DB_CMD_OUVRIR;
    cmd.requete = requete;
    // Opening sends the same command twice: mode 0 yields the context, then mode 2 builds it with
    // requete->bd set. A zero result from the first pass ends the opening with nothing listed.
    requete->mode = 0;
    db_module_envoyer(m, &cmd);
    auto* bd = reinterpret_cast<db_contexte*>(cmd.resultat);
    if (!bd) return nullptr;

    /* Listed before the build runs, so that a failed build is closed with
    ** the module. */
    size_t taille = size_t(m->nb_bases + 1) * sizeof(db_contexte*);
    if (!m->h_bases) m->h_bases = mm_alloc(ctx, tag4("DBMB"), taille, 1);
    else mm_resize(ctx, m->h_bases, taille);
    m->bases = bloc<db_contexte*>(ctx, m->h_bases);
    m->bases[m->nb_bases++] = bd;

    try {
        erreur_cadre cadre(ctx);
        requete->mode = 2;
        requete->reouvrir = 1;
        requete->bd = bd;
        cmd.resultat = 0;
        db_module_envoyer(m, &cmd);
    } catch (const erreur_qor&) {
        // Closing takes the context out of the module's list before the error goes on to the
        // caller.
        db_module_fermer(bd);
        throw;
    }
    // The request belongs to the caller, so the context does not keep a pointer to it after the
    // opening.
    bd->requete = nullptr;
    return bd;
}

void db_module_fermer(db_contexte* bd)
{
    if (!bd) return;
    db_module* m = bd->module;
    db_commande cmd{};
    cmd.ctx = bd->ctx;
    cmd.commande = DB_CMD_FERMER;
    cmd.bd = bd;
    cmd.resultat = db_arg(bd);
    // The entry is cleared before the command is sent, so that db_module_detruire does not close
    // the same context again.
    for (uint32_t i = 0; i < m->nb_bases; ++i)
        if (m->bases[i] == bd) m->bases[i] = nullptr;
    db_module_envoyer(m, &cmd);
}

void db_erreur_msg(db_contexte* bd, db_module_fn fn, int32_t code, const char* a, const char* b)
{
    db_module* m = (bd && bd->module) ? db_module_trouver(bd->module->noyau, fn) : nullptr;
    contexte_module* ctx = bd ? bd->ctx : nullptr;
    // Without a context or a declared module for fn, the error is numbered and named as RAM's.
    // Otherwise code 7 of the second module declared is raised as DB_BASE_ERREUR + 263.
    int32_t base = m ? m->base_erreur : DB_BASE_ERREUR;
    err_print(ctx, "Error %d in DB_%s\n", code, m ? m->nom : "RAM");
    raise_erreur_avec_msg(ctx, base + code, a, b);
}

void db_erreur(db_contexte* bd, db_module_fn fn, int32_t code)
{
    db_erreur_msg(bd, fn, code, nullptr, nullptr);
}

void db_erreur_ram(db_contexte* bd, int32_t code, const char* a, const char* b)
{
    db_erreur_msg(bd, db_module_ram, code, a, b);
}
