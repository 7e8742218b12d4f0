/*
** libFuzzer target: template sources.  Any bytes must parse or fail with
** errors, never crash or leak; a set that parsed must hold well-formed
** expressions whose references name its own declarations.
*/
#include "platform/base/edc.h"
#include "platform/base/erreur.h"
#include "platform/base/es.h"
#include "platform/base/gui/gui.h"
#include "platform/base/gui/gui_script.h"
#include "platform/base/mm.h"
#include "repository/api/repi.h"
#include "repository/api/templ.h"
#include "repository/api/templ_int.h"

#include <cstring>

namespace {

repi_entree ATTRIBUTS[] = {{"alias", {}, {0}}, {"nom", {}, {0}}, {"type", {}, {0}}};
repi_entree CONNECTEURS[] = {{"colonnes", {}, {0}}, {"tables", {}, {0}}};

int fonction(int) { return 0; }

void* resoudre_fonction(contexte_module*, const char* nom, void*)
{
    return std::strcmp(nom, "f") == 0 ? reinterpret_cast<void*>(&fonction) : nullptr;
}

int32_t resoudre_condition(contexte_module*, const char* nom, void*)
{
    return std::strcmp(nom, "c") == 0 ? 0 : -1;
}

void verifier(bool condition)
{
    if (!condition) __builtin_trap();
}

void verifier_expr(const templ_contexte& t, hmem h)
{
    if (!h) return;
    contexte_module* ctx = t.ctx;
    size_t taille = mm_get_size(ctx, h);
    templ_expr_vue v = templ_expr_lire(mm_ptr(ctx, h), taille);
    verifier(v.nb || v.longueur);
    uint16_t avant = 0;
    for (uint16_t i = 0; i < v.nb; i++) {
        templ_item it = templ_expr_item(v, i);
        verifier(it.position >= avant && it.position <= v.longueur);
        avant = it.position;
        verifier(it.genre >= TEMPL_I_DECL && it.genre <= TEMPL_I_COLONNE);
        if (it.genre == TEMPL_I_DECL)
            verifier(mbd_get_type(ctx, t.ensemble, it.decl) == TEMPL_T_DECL);
        if (it.genre == TEMPL_I_VAR) verifier(it.nombre >= 0 && it.nombre <= 9);
    }
}

void verifier_ensemble(const templ_contexte& t)
{
    contexte_module* ctx = t.ctx;
    mbd_enum e;
    mbd_enum_init(&e, t.ensemble, TEMPL_T_DECL);
    while (mbd_rec r = mbd_enum_next(ctx, &e)) {
        auto d = static_cast<const templ_decl*>(mbd_get_ptr2(ctx, t.ensemble, r, MBD_FIXE));
        verifier(d->etat & TEMPL_DEFINI);
        verifier(d->classe >= 0 && d->classe < TEMPL_C_IDOM);
        verifier(templ_exists(&t, static_cast<const char*>(mbd_get_ptr2(ctx, t.ensemble, r, MBD_NOM))));
        for (hmem h : {d->pref, d->suf, d->sep, d->a, d->null_, d->pref1, d->suf1, d->b, d->fichier, d->parm})
            verifier_expr(t, h);
        for (hmem h : d->var)
            verifier_expr(t, h);
    }
    mbd_enum_init(&e, t.ensemble, TEMPL_T_DOMAINE);
    while (mbd_rec r = mbd_enum_next(ctx, &e)) {
        auto d = static_cast<const templ_domaine*>(mbd_get_ptr2(ctx, t.ensemble, r, MBD_FIXE));
        verifier(d->flags & TEMPL_DEFINI);
        verifier_expr(t, d->null_);
        verifier_expr(t, d->defaut);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* donnees, size_t taille)
{
    static contexte_module* ctx = [] {
        contexte_module* c = edc_init(0, nullptr);
        /* The display-less GUI answers the alerts; reports go nowhere. */
        gui_init(c, "headless");
        es_set_visionneuse({nullptr, [](contexte_module*, es_flux*, const std::string&) {}});
        return c;
    }();
    gui_journal_effacer();
    size_t avant = mm_nb_blocs();
    {
        repi interface{};
        interface.attributs = ATTRIBUTS;
        interface.nb_attributs = 3;
        interface.connecteurs = CONNECTEURS;
        interface.nb_connecteurs = 2;
        const templ_rappels rappels{resoudre_fonction, resoudre_condition, nullptr};
        es_flux flux{};
        es_ouvrir_memoire(ctx, &flux, donnees, taille);
        templ_contexte t{};
        int bon = templ_init(ctx, &t, &rappels, &interface, &flux, nullptr);
        es_abandonner(ctx, &flux);
        verifier(bon == (t.ensemble != nullptr));
        if (bon) verifier_ensemble(t);
        templ_exit(&t);
    }
    verifier(mm_nb_blocs() == avant);
    return 0;
}
