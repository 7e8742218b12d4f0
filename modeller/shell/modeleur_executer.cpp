/*
** modeller/shell/modeleur_executer.cpp  --  the desktop, one modeller run, the message loop, the end of a run
**
** A modeller run loads the meta-model and starts every subsystem
** (modeleur_init), runs the message loop, then ends the application and
** unloads the meta-model.  The end runs on both paths: a failure half-way
** through the init releases what the init took before the error is shown.
**
** Interface (shell.h, appli.h):  desktop_executer, modeleur_executer,
**                                desktop_boucle, appli_fin, modeleur_meta
*/
#include "modeller/commands/commandes.h"
#include "modeller/shell/appli.h"
#include "modeller/shell/chaines.h"
#include "modeller/shell/depot_aides.h"
#include "modeller/shell/erreurs.h"
#include "modeller/shell/messages.h"
#include "modeller/shell/shell.h"
#include "modeller/shell/shell_int.h"
#include "modeller/shell/voisins.h"

#include "repository/api/bdvq.h"

#include "platform/base/erreur.h"
#include "platform/base/gui/fen.h"
#include "platform/base/gui/menu.h"
#include "platform/base/str_fmt.h"

#include <exception>
#include <new>

namespace {

meta_modele* g_mm = nullptr;
bool g_appli_init = false;

/* The end of a run: the pending supervisor report, the application's end,
** the meta-model unloaded.  On the error path a failure here is shown and
** the first error goes on. */
void modeleur_nettoyer(bool sur_erreur)
{
    contexte_module* ctx = qor_ctx();
    auto etape = [&](const char* nom, auto f) {
        if (!sur_erreur) {
            f();
        } else {
            try {
                f();
            } catch (const erreur_qor& e) {
                erreur_afficher(e.code, e.a.c_str(), e.b.c_str());
            }
        }
        demarrage_noter(nom);
    };
    etape("superviseur_pending_liberer", [] { superviseur_pending_liberer(); });
    if (g_appli_init) {
        g_appli_init = false;
        etape("appli_fin", [] { appli_fin(appli()); });
    } else {
        etape("trig_shell_liberer", [] { trig_shell_liberer(); });
    }
    if (meta_modele* mm = g_mm) {
        g_mm = nullptr;
        etape("meta_decharger", [&] {
            auto basculer = reinterpret_cast<meta_hook_switch>(*meta_trap_add(ctx, META_HOOK_SWITCH, nullptr, nullptr));
            basculer(ctx, nullptr);
            auto decharger =
                reinterpret_cast<meta_hook_decharger>(*meta_trap_add(ctx, META_HOOK_DECHARGER, nullptr, nullptr));
            decharger(ctx, mm);
            appli()->meta = nullptr;
        });
    }
    etape("env_liberer", [&] {
        env_liberer();
        chaines_constantes_liberer(ctx);
    });
}

}  // namespace

meta_modele* modeleur_meta() { return g_mm; }
void modeleur_meta_poser(meta_modele* mm) { g_mm = mm; }

void appli_init_fait() { g_appli_init = true; }

std::string qor_ligne_sans_ecran()
{
    /* A run given models says which it opened: that is what its user waits
    ** to read, the meta-model being there in every run. */
    if (const std::vector<std::string>& ouverts = qor_modeles_ouverts(); !ouverts.empty()) {
        std::string noms;
        for (const std::string& n : ouverts) noms += (noms.empty() ? "\"" : ", \"") + n + "\"";
        return message_texte(LISTE_MESSAGES, MSG_SANS_ECRAN_MODELES, noms.c_str());
    }
    uint32_t nb = uint32_t(meta_composantes.size());
    std::string format = shell::liste(LISTE_MESSAGES, MSG_SANS_ECRAN);
    return str_fmt_texte(qor_ctx(), format.c_str(), &nb);
}

int desktop_executer()
{
    contexte_module* ctx = qor_ctx();
    fenetre bureau = 0;
    std::string titre = shell::liste(LISTE_PRODUIT, 3);
    fen_creer_desktop(ctx, &bureau, desktop_cb, titre.c_str(), 0);
    demarrage_noter("fen_creer_desktop");
    a_la_sortie fin([&] {
        try {
            if (fen_existe(bureau)) fen_detruire_desktop(bureau);
        } catch (const erreur_qor& e) {
            erreur_afficher(e.code, e.a.c_str(), e.b.c_str());
            qor_echec_noter();
        }
        demarrage_noter("fen_detruire_desktop");
    });
    erreur_cadre cadre(ctx);
    try {
        modeleur_executer(bureau);
        on_error_pop(ctx, &cadre);
    } catch (const erreur_qor& e) {
        on_error_pop(ctx, &cadre);
        erreur_afficher(e.code, e.a.c_str(), e.b.c_str());
        return 1;
    }
    return 0;
}

void modeleur_executer(fenetre bureau)
{
    try {
        modeleur_init();
        desktop_boucle(bureau, appli());
    } catch (const erreur_qor&) {
        modeleur_nettoyer(true);
        throw;
    }
    modeleur_nettoyer(false);
}

void desktop_boucle(fenetre bureau, appli_descripteur* d)
{
    contexte_module* ctx = qor_ctx();
    /* The command-line event comes after the modeller's init and before the
    ** interactive flag is tested: a batch run clears the flag. */
    fen_evenement_demarrage(ctx, bureau);
    demarrage_noter("evenement_demarrage");
    if (!d->classe.interactif) {
        /* The run ends here; the next one starts interactive again. */
        d->classe.interactif = 1;
        return;
    }
    dico_menu_init();
    d->bureau = bureau;
    fen_evt barre;
    barre.w[0] = EV_MENU_BARRE;
    fm_send(bureau, &barre);
    for (uint32_t i = 0; i < d->nb_palettes; ++i) {
        palette_description& p = d->palettes[i];
        if (!p.dialogue) continue;
        palette_creer(d, &p);
        if (p.champ == palette_champ::aucun) p.champ = palette_champ::projet;
    }
    casier_trig_init();
    a_la_sortie palettes([&] { palettes_detruire(d); });
    for (;;) {
        erreur_cadre cadre(ctx);
        try {
            demarrage_noter("fen_boucle");
            fen_boucle(ctx);
            on_error_pop(ctx, &cadre);
            break;
        } catch (const erreur_qor& e) {
            erreur_montrer_et_continuer(cadre, e);
            fen_top_base_activer();
        } catch (const std::bad_alloc&) {
            /* A command that runs out of memory, or meets another failure of
            ** the standard library, fails as a code would: leaving the loop
            ** would end the program with the user's models unsaved. */
            erreur_montrer_et_continuer(cadre, erreur_qor(ERR_MEMOIRE, "", "", std::source_location::current()));
            fen_top_base_activer();
        } catch (const std::exception& x) {
            erreur_montrer_et_continuer(cadre, erreur_qor(ERR_PRECONDITION, x.what(), "", std::source_location::current()));
            fen_top_base_activer();
        }
    }
}

void appli_fin(appli_descripteur* d)
{
    contexte_module* ctx = qor_ctx();
    if (d->meta) {
        auto basculer = reinterpret_cast<meta_hook_switch>(*meta_trap_add(ctx, META_HOOK_SWITCH, nullptr, nullptr));
        basculer(ctx, d->meta);
    }
    appli_concepts_prevenir(2, nullptr);
    modes_fin();
    fichiers_recents_fin();
    trig_shell_liberer();
    bdvq_connexion_active_liberer(ctx);
    base_travail_liberer();
    if (d->bureau && fen_existe(d->bureau)) fen_set_menu(d->bureau, 0);
    for (menu_h* m : {&d->menu_bureau, &d->menu_schema, &d->menu_second}) {
        if (*m) menu_detruire(*m);
        *m = 0;
    }
    d->bureau = 0;
}
