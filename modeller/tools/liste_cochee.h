/*
** modeller/tools/liste_cochee.h  --  a list whose rows are ticked, with a check box for the selection
**
** The generation dialogs list candidates with a tick each: a click in the
** tick column flips one row, the check box shows the first selected row's
** tick and, used, sets it on every selected row.  The rows are the caller's
** records, each with a `choisi` flag.
**
** Interface:  liste_cochee_evenement
*/
#pragma once

#include "platform/base/gui/dlg.h"
#include "platform/base/gui/liste.h"

#include <cstddef>
#include <vector>

/* Handles a tick click in `liste`, its selection change and the use of
** `coche`; `change` runs after the ticks changed.  False for any other event. */
template <class T, class F>
bool liste_cochee_evenement(fenetre dlg, fen_evt* e, int32_t liste, int32_t coche, std::vector<T>& lignes, F change)
{
    auto dans = [&](int32_t l) { return l >= 0 && size_t(l) < lignes.size(); };
    switch (e->w[0]) {
    case EV_LISTE_CLIC: {
        int32_t l = int32_t(e->w[2]);
        if (e->w[1] != liste || e->w[3] != 0 || !dans(l)) return false;
        lignes[size_t(l)].choisi = !lignes[size_t(l)].choisi;
        liste_invalide(dlg, liste, l);
        if (liste_get_suivant(dlg, liste, -1) == l) dlg_set_porte(dlg, coche, lignes[size_t(l)].choisi);
        change();
        return true;
    }
    case EV_LISTE_SELECTION: {
        if (e->w[1] != liste) return false;
        int32_t l = liste_get_suivant(dlg, liste, -1);
        if (dans(l)) dlg_set_porte(dlg, coche, lignes[size_t(l)].choisi);
        return true;
    }
    case EV_ITEM: {
        if (e->w[1] != coche) return false;
        int etat = dlg_get_porte(dlg, coche);
        for (int32_t l = liste_get_suivant(dlg, liste, -1); l >= 0; l = liste_get_suivant(dlg, liste, l))
            if (dans(l)) lignes[size_t(l)].choisi = etat;
        liste_invalide(dlg, liste);
        change();
        return true;
    }
    default:
        return false;
    }
}
