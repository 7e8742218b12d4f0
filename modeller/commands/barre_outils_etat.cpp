/*
** modeller/commands/barre_outils_etat.cpp  --  the toolbar's state, the selection flags, the hidden symbols
**
** The toolbar's buttons are named by the desktop's action numbers; with
** no window only New and Open can run.  With a window, Save waits for a
** change to the model or its project, Paste for something the diagram
** can take, Undo and Redo for the log, and the zoom buttons for room to
** zoom.
**
** Interface (commandes.h):  barre_outils_etat, desktop_barre_outils_etat,
**                           selection_etat, caches_compter
*/
#include "modeller/commands/commandes.h"
#include "modeller/commands/commandes_int.h"
#include "modeller/commands/menu_etat_int.h"
#include "modeller/commands/voisins_commandes.h"

#include "modeller/shell/appli.h"
#include "modeller/shell/shell.h"

#include "platform/base/gui/clipboard.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/gui/fen.h"
#include "platform/base/gui/menu.h"

namespace {

enum : uint32_t {
    A_NOUVEAU = 1, A_OUVRIR = 2, A_SAUVER = 4, A_IMPRIMER = 8, A_ANNULER = 10, A_REFAIRE = 11,
    A_COUPER = 12, A_COPIER = 13, A_COLLER = 14, A_AGRANDIR = 31, A_REDUIRE = 32,
};

void poser(uint32_t action, bool actif)
{
    appli_descripteur* d = appli();
    if (!d->barre_bureau || !d->desktop_commandes) return;
    int32_t id = int32_t(d->desktop_commandes[action]);
    toolbar_set_etat(d->barre_bureau, id, TOOLBAR_ACTIF, actif ? uint32_t(TOOLBAR_ACTIF) : 0u);
}

bool modele_change(fen_repres* f)
{
    ii racine{};
    if (!ii_est_nul(&f->repres)) {
        schema_racine_get(f->base, &racine, &f->repres);
        if (bd_chunk_has_changed(f->base, &racine)) return true;
    }
    return !ii_est_nul(&f->projet) && bd_chunk_has_changed(f->base, &f->projet);
}

}  // namespace

uint32_t selection_etat(fen_repres* f)
{
    /* Rows in the descriptor's order of symbol kinds: line, figure, stamp, free
    ** text, image, table, choice, choice line, connector, label, connection. */
    const stats_ligne* st = fen_stats_get(f);
    auto choisi = [&](size_t i) { return i < NB_STATS_LIGNES && st[i].selectionnes > 0; };
    uint32_t s = 0;
    if (f->nb_select >= 1) s |= SEL_UN;
    if (f->nb_select > 1) s |= SEL_PLUSIEURS;
    if (choisi(5)) s |= SEL_TABLE;
    if (choisi(6)) s |= SEL_CHOIX;
    if (choisi(8)) s |= SEL_CONNECTEUR;
    if (choisi(7)) s |= SEL_LIGNE_CHOIX;
    if (choisi(9)) s |= SEL_LIBELLE;
    if (choisi(10)) s |= SEL_CONN;
    if (f->nb_caches > 0) s |= SEL_CACHES;
    if (st[5].montres > 0) s |= SEL_TABLE_MONTREE;
    if (choisi(0)) s |= SEL_LIGNE;
    if (choisi(1)) s |= SEL_FIGURE;
    if (choisi(2)) s |= SEL_CARTOUCHE;
    if (choisi(3) || choisi(4)) s |= SEL_TEXTE_IMAGE;
    return s;
}

uint32_t caches_compter(fen_repres* f)
{
    if (!f || !f->base || ii_est_nul(&f->diagramme)) return 0;
    const meta_comp* exclus[] = {cmd::comp("rg_libelle"), cmd::comp("rg_conn"), cmd::comp("rg_lign_choix")};
    const meta_attr* cache = cmd::attr("rep_graphique", "est_cache");
    const meta_attr* role = cmd::attr("rep_graphique", "le_role");
    uint32_t n = 0;
    ii_enum e;
    ii r{};
    ii_enum_debut(f->base, &e, 0, &f->diagramme, cmd::attr("diagramme", "les_rep_graphique"), &r);
    a_la_sortie fin([&] { ii_enum_fin(&e); });
    while (ii_enum_suivant(&e)) {
        if (!cmd::lire_entier(f->base, &r, cache)) continue;
        ii x{};
        const meta_comp* c = cmd::lire_lien(f->base, &r, role, &x) ? ii_to_pmcomp(f->base, x.objet) : nullptr;
        if (c != exclus[0] && c != exclus[1] && c != exclus[2]) ++n;
    }
    return n;
}

int barre_outils_etat(fen_repres* f)
{
    contexte_module* ctx = qor_ctx();
    bool ne = mode_travail & MODE_NEWERA;
    bool a = dessin_actif(f);
    poser(A_NOUVEAU, !ne);
    poser(A_OUVRIR, true);
    poser(A_SAUVER, f && f->base && f->base->partage == 0 && modele_change(f));
    poser(A_IMPRIMER, f != nullptr);
    if (f && f->fenetre && fen_existe(f->fenetre) && fen_texte_actif(f->fenetre)) {
        poser(A_COUPER, dlg_edit_possible(ctx, 1));
        poser(A_COPIER, dlg_edit_possible(ctx, 3));
        poser(A_COLLER, dlg_edit_possible(ctx, 2));
        poser(A_ANNULER, dlg_edit_possible(ctx, 5));
        poser(A_REFAIRE, dlg_edit_possible(ctx, 6));
    } else {
        uint32_t s = a ? selection_etat(f) : 0;
        poser(A_COUPER, false);
        poser(A_COPIER, s & SEL_UN);
        poser(A_COLLER, f != nullptr && (clipboard_disponible(ctx, PP_TEXTE) || clipboard_disponible(ctx, PP_IMAGE) ||
                              clipboard_disponible(ctx, PP_FIN)));
        poser(A_ANNULER, f && log_revert_possible(f->base, 1));
        poser(A_REFAIRE, f && log_revert_possible(f->base, 2));
    }
    poser(A_REDUIRE, a && !f->zoom_ajuste);
    poser(A_AGRANDIR, a && !f->zoom_normal);
    return 1;
}

int desktop_barre_outils_etat() { return barre_outils_etat(nullptr); }
