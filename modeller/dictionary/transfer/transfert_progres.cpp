/*
** modeller/dictionary/transfer/transfert_progres.cpp  --  the transfer's progress dialog
**
** One modeless dialog (2040) for the export and the import: the concept
** being transferred and the number of its occurrences so far.  Its Cancel
** sets the abort and the user-cancel flags, which the record and concept
** loops test; the loops pump the message loop so that the press arrives.
** The import then shows its resolution (2050, with the same Cancel) and
** its dictionary update (2060, which cannot be stopped) in their own.
**
** Interface (transfert_int.h):  progres_ouvrir, progres_phase, progres_concept, progres_compter,
**                               progres_pomper, progres_fermer, base_de
** Calls:  platform/base/gui (dialogs, cursors)
*/
#include "modeller/dictionary/transfer/transfert_int.h"

#include "modeller/shell/messages.h"
#include "platform/base/gui/attente.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/gui/fen.h"

namespace trf {

namespace {

/* Items of dialog 2040. */
enum : int32_t { P_TITRE = 1, P_ANNULER = 2, P_LIBELLE_NOMBRE = 3, P_CONCEPT = 4, P_NOMBRE = 5, P_LIBELLE_CONCEPT = 6 };

int progres_proc(fenetre, fen_evt* ev)
{
    switch (ev->w[0]) {
    case EV_CREER: return 1;
    case EV_ITEM:
        if (ev->w[1] == P_ANNULER) {
            curseur_normal_set(ctx());
            transfert_abandon = 1;
            transfert_annule = 1;
            return 1;
        }
        return 0;
    case EV_FERMER: return 0;   /* only the transfer closes it */
    default: return 0;
    }
}

}  // namespace

void progres_ouvrir(transfert_params* p, int import)
{
    const uint32_t liste = import ? LISTE_PROGRES_IMPORT : LISTE_PROGRES_EXPORT;
    fenetre dlg = 0;
    dlg_creer2(ctx(), &dlg, p->fenetre_parametres, nullptr, DLG_PROGRES, DLG_NON_MODAL, &progres_proc, 0, nullptr);
    p->progres = dlg;
    fen_set_titre(dlg, "");
    dlg_set_libelle(dlg, P_TITRE, liste_texte(liste, 0).c_str());
    dlg_set_libelle(dlg, P_LIBELLE_CONCEPT, liste_texte(liste, 1).c_str());
    dlg_set_libelle(dlg, P_LIBELLE_NOMBRE, liste_texte(liste, 2).c_str());
}

void progres_phase(transfert_params* p, int32_t dialogue)
{
    fenetre parent = p->fenetre_parametres;
    progres_fermer(p);
    fenetre dlg = 0;
    /* Only the resolution's dialog has the Cancel the procedure answers. */
    dlg_creer2(ctx(), &dlg, parent, nullptr, dialogue, DLG_NON_MODAL, &progres_proc, 0, nullptr);
    p->progres = dlg;
    progres_pomper(p);
}

void progres_concept(transfert_params* p, const transfert_concept* c)
{
    if (!p->progres) return;
    dlg_set_libelle(p->progres, P_CONCEPT, c->nom);
    dlg_set_libelle(p->progres, P_NOMBRE, "0");
}

void progres_compter(transfert_params* p, uint64_t compte)
{
    if (p->progres) dlg_set_libelle(p->progres, P_NOMBRE, std::to_string(compte).c_str());
}

void progres_pomper(transfert_params* p)
{
    if (p->progres) fen_boucle_sec(ctx(), p->progres);
}

void progres_fermer(transfert_params* p)
{
    if (!p->progres) return;
    fenetre dlg = p->progres;
    p->progres = 0;
    if (fen_existe(dlg)) dlg_terminer(dlg);
    curseur_normal_set(ctx());
}

bd_base* base_de(const ii* occ) { return ii_est_nul(occ) ? nullptr : ii_to_db(ctx(), occ->objet); }

}  // namespace trf
