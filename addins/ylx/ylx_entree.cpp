/*
** addins/ylx/ylx_entree.cpp  --  the export library's two entries and the run
**
** The program loads the library by name, binds exp_ylx_alloc and receives
** the command entry through it; the File menu's export runs the entry
** with the current diagram's record.
*/
#include "addins/ylx/ylx_int.h"

struct fen_repres;

#include "platform/base/erreur.h"
#include "platform/base/gui/attente.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/sys_str.h"

ylx_export g_ylx;

uint32_t ylx_id_prendre() { return g_ylx.compteur++; }

namespace {

enum : uint32_t { CH_INVITE = 22000, CH_FINI = 22001, CH_TITRE = 22002, CH_FICHIER = 22003 };

std::string chaine(uint32_t id)
{
    char t[256] = "";
    sys_get_str2(g_ylx.ctx, g_ylx.bibliotheque, t, sizeof t, id);
    return t;
}

void run_vider(ylx_export* x)
{
    x->objets.clear();
    x->attributs_.clear();
    x->arcs.clear();
    x->domaines.clear();
    x->types_base.clear();
}

}  // namespace

extern "C" {

void exp_ylx_main(fen_repres* fenetre);

__attribute__((visibility("default"))) intptr_t exp_ylx_alloc(contexte_module* ctx, void* bibliotheque,
                                                               void (**entree)(fen_repres*), intptr_t*,
                                                               void* const* attributs, void* const* composantes,
                                                               int32_t version)
{
    if (version != 2) return 0;
    if (entree) *entree = &exp_ylx_main;
    g_ylx.ctx = ctx;
    g_ylx.attributs = attributs;
    g_ylx.composantes = composantes;
    g_ylx.bibliotheque = bibliotheque;
    return 2;
}

__attribute__((visibility("default"))) void exp_ylx_main(fen_repres* fenetre)
{
    ylx_export* x = &g_ylx;
    contexte_module* ctx = x->ctx;
    x->appelant = reinterpret_cast<addin_appelant*>(fenetre);
    if (!x->appelant || !x->appelant->base) return;
    x->base = x->appelant->base;
    x->compteur = 1000000;
    std::string invite = chaine(CH_INVITE), nom = chaine(CH_FICHIER);
    if (es_ouvrir2(ctx, nullptr, &x->flux, ES_FICHIER, ES_F_DEMANDER, nom.c_str(), invite.c_str()) != 0) return;
    curseur_h avant{};
    curseur_get(ctx, &avant);
    curseur_set(ctx, CURSEUR_ATTENTE);
    try {
        ylx_listes_allouer(x);
        ylx_modele_collecter(x);
        ylx_associations_creer(x);
        ylx_fichier_ecrire(x);
    } catch (...) {
        /* Nothing half written replaces an older file. */
        es_abandonner(ctx, &x->flux);
        run_vider(x);
        curseur_set(ctx, avant);
        throw;
    }
    /* Most of a file reaches the disk as it closes; a failure there was
    ** shown by the close and leaves the older file, so nothing was completed. */
    const bool ecrit = es_fermer2(ctx, &x->flux) != ES_ECHEC;
    run_vider(x);
    curseur_set(ctx, avant);
    if (!ecrit) return;
    dlg_alerte2(ctx, chaine(CH_TITRE).c_str(), chaine(CH_FINI).c_str(), 3, 1, 1, 0, 0);
}

}
