/*
** repository/api/bd_erreur_log.cpp  --  the error log and the warning log of a transaction
**
** The validation records what is wrong, the domain repair what it changed;
** the error display reads both.  A handful of entries as a rule, thousands
** after a careless import: vectors of fixed rows, appended to, found by
** number with a walk.
**
** Interface (bd.h):  bd_log_add_err_warn, bd_log_del_err_warn, bd_log_erreur2warning
** Interface (bd_log_int.h):  bd_log_erreurs_liberer
** Calls:  bd_log (status), occurrence levels, collection keys, platform/base (vec, mm)
*/
#include "repository/api/bd.h"
#include "repository/api/bd_log_int.h"

#include "platform/base/mm.h"
#include "platform/base/vec.h"

namespace {

constexpr uint32_t ENTREES_PAR_BLOC = 128;

hmem& log_de(bd_base* base, uint32_t avertissement)
{
    return avertissement ? base->log_avertissements : base->log_erreurs;
}

/* What an entry holds beyond its own row. */
void vider(contexte_module* ctx, bd_erreur& e)
{
    for (hmem h : {e.cle, e.autre_cle, e.cle_collection}) bdut_coll_liberer(ctx, h);
    e.cle = e.autre_cle = e.cle_collection = 0;
    if ((e.code == BD_ERR_LONGUEUR || e.code == BD_ERR_CARACTERE) && e.valeur1) {
        mm_decr_refc(ctx, hmem(e.valeur1));
        e.valeur1 = 0;
    }
}

uint32_t ajouter(bd_base* base, uint32_t avertissement, bd_erreur& e)
{
    contexte_module* ctx = base->ctx;
    hmem& log = log_de(base, avertissement);
    if (!log) vec_allouer(ctx, &log, 0, sizeof(bd_erreur), ENTREES_PAR_BLOC, 0);
    uint32_t n = vec_get_nb(ctx, log);
    e.numero = n ? static_cast<bd_erreur*>(vec_get_ptr(ctx, log, n - 1))->numero + 1 : 1;
    vec_inserer(ctx, log, -1, &e);
    return e.numero;
}

/* Removes the entry numbered `numero` from a log, giving it back in `sortie`
** without freeing what it holds; false when there is none. */
bool retirer(bd_base* base, uint32_t avertissement, uint32_t numero, bd_erreur* sortie)
{
    contexte_module* ctx = base->ctx;
    hmem& log = log_de(base, avertissement);
    uint32_t n = vec_get_nb(ctx, log);
    for (uint32_t i = 0; i < n; ++i) {
        auto* e = static_cast<bd_erreur*>(vec_get_ptr(ctx, log, i));
        if (e->numero != numero) continue;
        *sortie = *e;
        vec_enlever(ctx, log, i);
        if (vec_get_nb(ctx, log) == 0) {
            vec_liberer(ctx, log);
            log = 0;
        }
        return true;
    }
    return false;
}

} // namespace

uint32_t bd_log_add_err_warn(bd_base* base, uint32_t avertissement, int32_t code, const ii* occ, const meta_comp* comp,
                             const meta_attr* attr, const meta_coll* coll, const ii* autre, uintptr_t valeur1,
                             uintptr_t valeur2)
{
    data_base_switch(base);
    bd_erreur e{};
    e.code = code;
    if (occ) e.occurrence = *occ;
    else e.occurrence.flags = II_NUL;
    e.statut = bd_log_get_statut(base, &e.occurrence);
    e.feuille = ii_est_nul(&e.occurrence) ? comp : bd_get_ii_leaf(base, &e.occurrence, nullptr);
    if (!e.feuille) e.feuille = comp;
    e.collection = coll;
    e.attribut = attr;
    e.autre.flags = II_NUL;
    if (autre && !ii_est_nul(autre)) {
        e.autre = *autre;
        e.autre_statut = bd_log_get_statut(base, autre);
    }
    e.valeur1 = valeur1;
    e.valeur2 = valeur2;
    /* The occurrences as the user knew them, for the messages. */
    const meta_coll* semantique = comp ? bd_find_pmcoll_type_ordre(base->ctx, comp, 1, 2) : nullptr;
    if (!ii_est_nul(&e.occurrence) && semantique) e.cle = bdut_coll_allouer(base, &e.occurrence, semantique);
    if (!ii_est_nul(&e.autre)) {
        if (semantique) e.autre_cle = bdut_coll_allouer(base, &e.autre, semantique);
        if (coll) e.cle_collection = bdut_coll_allouer(base, &e.occurrence, coll);
    }
    return ajouter(base, avertissement, e);
}

void bd_log_del_err_warn(bd_base* base, uint32_t avertissement, const bd_erreur* entree)
{
    bd_erreur e;
    if (entree && retirer(base, avertissement, entree->numero, &e)) vider(base->ctx, e);
}

void bd_log_erreur2warning(bd_base* base, bd_erreur* entree)
{
    /* The entry's references pass with it: the error's row goes without freeing them. */
    bd_erreur ancienne;
    retirer(base, 0, entree->numero, &ancienne);
    ajouter(base, 1, *entree);
}

void bd_log_erreurs_liberer(bd_base* base, int avertissements)
{
    contexte_module* ctx = base->ctx;
    hmem& log = log_de(base, avertissements);
    if (!log) return;
    uint32_t n = vec_get_nb(ctx, log);
    for (uint32_t i = 0; i < n; ++i) vider(ctx, *static_cast<bd_erreur*>(vec_get_ptr(ctx, log, i)));
    vec_liberer(ctx, log);
    log = 0;
}
