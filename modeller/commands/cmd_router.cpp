/*
** modeller/commands/cmd_router.cpp  --  the command road: bracket, group, dispatcher
**
** A command is named after itself in the undo log (its row's text in the
** command table, the palette tool text, or the menu item's own text), runs
** under a progress bar or a wait cursor when its row asks for one, and goes
** to the dispatcher of its group.  The bracket ends on both paths: a
** command that fails must not leave the wait cursor up, a progress window
** open, a transaction of its own open or its name waiting for the next,
** unrelated transaction.
**
** Interface (commandes.h):  cmd_router, commande_debut, commande_fin
*/
#include "modeller/commands/commandes.h"
#include "modeller/commands/commandes_int.h"
#include "modeller/commands/voisins_commandes.h"

#include "modeller/shell/addins.h"
#include "modeller/shell/appli.h"
#include "modeller/shell/shell.h"

#include "platform/base/erreur.h"
#include "platform/base/gui/attente.h"
#include "platform/base/gui/fen.h"
#include "platform/base/gui/menu.h"
#include "platform/base/sys_str.h"

namespace {

/* The command table's wait cursor (the program has one table). */
wait_rec g_attente;

std::string table_texte(const commandes_table* t, uint32_t index)
{
    char tampon[241] = {};
    sys_get_str_ind2(qor_ctx(), nullptr, tampon, sizeof tampon, t->liste, index);
    return tampon;
}

/* The text of a menu item as the top window shows it ("" when none). */
std::string item_texte(uint32_t id)
{
    contexte_module* ctx = qor_ctx();
    fenetre haut = fen_get_top(ctx, FEN_DOCUMENT);
    if (!haut) haut = fen_get_top(ctx, FEN_BUREAU);
    if (!haut) return {};
    char tampon[241] = {};
    fen_evt e;
    e.w[0] = EV_INFOBULLE;
    e.w[2] = intptr_t(id);
    e.w[3] = reinterpret_cast<intptr_t>(tampon);
    e.w[4] = sizeof tampon;
    return fen_tooltip_from_menu(haut, &e) ? tampon : "";
}

using dispatcher = int (*)(fen_repres* f, int32_t id);

int mode_dispatch(fen_repres* f, int32_t id) { return mode_changer(f, id); }
int newera_dispatch(fen_repres* f, int32_t id) { return newera_commande(f, id); }
int viewpoint_dispatch(fen_repres* f, int32_t id) { return viewpoint_changer(f, id); }
int psoft_dispatch(fen_repres* f, int32_t id) { return psoft_commande(f, id); }
int addins_dispatch(fen_repres* f, int32_t id) { return addins_commande(f, id); }
int concepts_dispatch(fen_repres* f, int32_t id) { return concepts_menu_commande(f, id); }

int etendus_dispatch(fen_repres* f, int32_t id)
{
    return f ? modele_fen_commande(f->fenetre, f->base, &f->projet, id) : 0;
}

int projet_dispatch(fen_repres* f, int32_t id)
{
    return f ? modele_fen_ecran_cmd(f->fenetre, f->base, &f->projet, id) : 0;
}

dispatcher dispatcher_de(uint32_t groupe)
{
    switch (groupe) {
    case 0x0200: return &dispatch_fichier;
    case 0x0300: return &dispatch_edition;
    case 0x0400: return &dispatch_affichage;
    case 0x0500: return &dispatch_listes;
    case 0x0600: return &dispatch_outils;
    case 0x0C00: return &dispatch_synon;
    case 0x0D00: return &dispatch_cles;
    case 0x0E00: return &dispatch_arranger;
    case 0x0F00: return &dispatch_depot;
    case 0x1100: return &concepts_dispatch;
    case 0x1200: return &newera_dispatch;
    case 0x1300: return &mode_dispatch;
    case 0x1600: return &viewpoint_dispatch;
    case 0x1800: return &dispatch_copie_depot;
    case 0x1900: return &dispatch_delphi;
    case 0x1A00: return &etendus_dispatch;
    case 0x1B00: return &dispatch_generer;
    case 0x1C00: return &projet_dispatch;
    case 0x2300: return &dispatch_libelles;
    case 0x2D00: return &psoft_dispatch;
    case 0x3200: return &dispatch_cible;
    case 0x3400: return &addins_dispatch;
    case 0x3500: return &dispatch_rapports;
    case 0x3700: return &dispatch_montrer;
    default: return nullptr;        /* 0x0100, 0x0B00, 0x1000 and any other group */
    }
}

}  // namespace

const commande_ligne* commande_debut(commandes_table* table, uint32_t id, uint32_t palette)
{
    contexte_module* ctx = qor_ctx();
    bd_base* base = data_base_courante(ctx);
    if (!base) return nullptr;
    if (table && table->lignes) {
        auto* lignes = reinterpret_cast<const commande_ligne*>(table->lignes);
        for (uint32_t i = 0; i < table->nb; ++i) {
            const commande_ligne& l = lignes[i];
            if (l.id != id || (l.flags & CMD_PALETTE) != palette) continue;
            std::string texte = table_texte(table, l.index);
            if (texte.empty() || texte[0] == '#') break;
            bd_log_nommer(base, texte.c_str());
            if (l.flags & CMD_PROGRESSION)
                bd_init_progress2(ctx, table->liste * 0x10000 + l.index,
                                  (l.flags & CMD_ANNULABLE) ? BD_PROGRESS_ANNULABLE : 0, 5000);
            else if (l.flags & CMD_ATTENTE)
                wait_init(ctx, &g_attente);
            return &l;
        }
    }
    std::string nom = palette ? cmd::chaine(CHAINE_OUTIL_PALETTE) : item_texte(id);
    if (!nom.empty()) bd_log_nommer(base, nom.c_str());
    return nullptr;
}

void commande_fin(commandes_table* table, const commande_ligne* ligne)
{
    if (!table || !ligne) return;
    if (ligne->flags & CMD_PROGRESSION) bd_exit_progress(qor_ctx());
    else if (ligne->flags & CMD_ATTENTE) wait_exec(&g_attente, 2);
}

int cmd_router(fen_repres* f, fen_evt* e)
{
    contexte_module* ctx = qor_ctx();
    uint32_t id = uint32_t(e->w[1]) & 0xFFFF;
    commandes_table* table = f && f->appli ? &f->appli->commandes : nullptr;
    bd_base* base = data_base_courante(ctx);
    /* Reads keep an engine transaction open: only a named one is the caller's. */
    bool libre = base && base->trans_etat < BD_ETAT_NOMMEE;
    const commande_ligne* ligne = commande_debut(table, id, 0);
    dispatcher d = dispatcher_de(id & 0xFF00);
    int r = 0;
    try {
        r = d ? d(f, int32_t(id)) : 0;
    } catch (...) {
        commande_fin(table, ligne);
        /* What the command opened and left is undone; its name must not
        ** pass to the next transaction. */
        if (base && data_base_courante(ctx) == base) {
            if (libre && base->trans_etat != BD_ETAT_AUCUNE) bd_log_rollback(base);
            if (base->trans_etat == BD_ETAT_AUCUNE && base->nom_attente) bd_log_nommer(base, nullptr);
        }
        throw;
    }
    commande_fin(table, ligne);
    return r;
}
