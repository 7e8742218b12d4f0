/*
** addins/pbuilder/pb_options.cpp  --  what a run generates: the options dialog 21958
**
** Six options, each a check box; four of them stay hidden, so the user
** chooses only "Generate Application Code" (which OK needs) and "Generate
** Testing Data".  The hidden ones keep their opening states and are read
** like the others.  The dialog's small state record lives in a memory block
** kept in the window's data and is copied back to the caller's copy after
** every event.
**
** Interface (pb_int.h):  options_generation_demander, options_dlg_proc
*/
#include "addins/pbuilder/pb_int.h"

#include "platform/base/gui/dlg.h"
#include "platform/base/gui/fen.h"
#include "platform/base/mm.h"

#include <cstring>

namespace {

enum : int32_t {
    IT_OK = 1, IT_ANNULER = 2, IT_SCHEMA = 4, IT_CODE = 5, IT_MENU = 6, IT_TEST = 7, IT_REGLES = 8, IT_FONCTIONS = 11,
};

constexpr uint32_t TAG_FENI = 0x46454E49;   /* "FENI" */

/* {0, 0, the dialog, the caller's copy}. */
struct options_etat {
    intptr_t mot0, mot1;
    intptr_t dialogue;
    options_etat* copie;
};

void recopier(hmem h)
{
    options_etat* e = static_cast<options_etat*>(mm_lock(g_pb.ctx, h));
    if (e->copie) *e->copie = *e;
    mm_unlock(g_pb.ctx, h);
}

void liberer(fenetre dlg, hmem h)
{
    fen_set_data(dlg, 0, 0);
    mm_decr_refc(g_pb.ctx, h);
}

}  // namespace

int options_generation_demander(int32_t, fenetre parent)
{
    options_etat etat{0, 0, 0, nullptr};
    etat.copie = &etat;
    options_etat* adresse = &etat;
    fenetre dlg = 0;
    dlg_creer2(g_pb.ctx, &dlg, parent, g_pb.module, PB_DLG_OPTIONS, DLG_MODAL, &options_dlg_proc, sizeof adresse,
               &adresse);
    if (!gen_opt_schema && !gen_opt_code && !gen_opt_test) return 0;
    cnx_base[0] = 0;
    cnx_mot_passe[0] = 0;
    std::strcpy(cnx_utilisateur, "DBA");
    return 1;
}

int options_dlg_proc(fenetre dlg, fen_evt* e)
{
    if (e->w[0] == EV_CREER) {
        gen_opt_schema = gen_opt_code = gen_opt_menu = gen_opt_test = gen_opt_regles = gen_opt_fonctions = 0;
        hmem h = mm_alloc(g_pb.ctx, TAG_FENI, sizeof(options_etat), 1);
        options_etat* etat = static_cast<options_etat*>(mm_lock(g_pb.ctx, h));
        const options_etat* const* arg = reinterpret_cast<const options_etat* const*>(e->w[1]);
        if (arg && *arg) *etat = **arg;
        etat->dialogue = intptr_t(dlg);
        mm_unlock(g_pb.ctx, h);
        fen_set_data(dlg, 0, intptr_t(h));
        dlg_set_porte(dlg, IT_CODE, 1);
        for (int32_t i : {IT_MENU, IT_REGLES, IT_FONCTIONS}) dlg_set_porte(dlg, i, 0);
        recopier(h);
        return 1;
    }
    hmem h = hmem(fen_get_data(dlg, 0));
    if (!h) return 0;
    int r = 0;
    switch (e->w[0]) {
    case EV_ITEM:
        switch (e->w[1]) {
        case IT_OK:
            gen_opt_schema = dlg_get_porte(dlg, IT_SCHEMA);
            gen_opt_code = dlg_get_porte(dlg, IT_CODE);
            gen_opt_menu = dlg_get_porte(dlg, IT_MENU);
            gen_opt_test = dlg_get_porte(dlg, IT_TEST);
            gen_opt_regles = dlg_get_porte(dlg, IT_REGLES);
            gen_opt_fonctions = dlg_get_porte(dlg, IT_FONCTIONS);
            recopier(h);
            liberer(dlg, h);
            dlg_terminer(dlg);
            return 1;
        case IT_ANNULER:
            gen_opt_schema = gen_opt_code = gen_opt_menu = gen_opt_test = gen_opt_fonctions = 0;
            recopier(h);
            liberer(dlg, h);
            dlg_terminer(dlg);
            return 1;
        case IT_CODE: {
            gen_opt_code = dlg_get_porte(dlg, IT_CODE);
            dlg_enable_item(dlg, IT_TEST, gen_opt_code);
            dlg_enable_item(dlg, IT_OK, gen_opt_code);
            if (!gen_opt_code)
                for (int32_t i : {IT_MENU, IT_REGLES, IT_FONCTIONS, IT_TEST}) dlg_set_porte(dlg, i, 0);
            r = 1;
            break;
        }
        case IT_MENU:
        case IT_REGLES:
        case IT_FONCTIONS:
            gen_opt_code = dlg_get_porte(dlg, IT_CODE);
            if (!gen_opt_code) dlg_set_porte(dlg, int32_t(e->w[1]), 0);
            r = 1;
            break;
        default:
            r = 1;
            break;
        }
        break;
    case EV_FERMER:
        /* Closing the window is Cancel. */
        gen_opt_schema = gen_opt_code = gen_opt_menu = gen_opt_test = gen_opt_fonctions = 0;
        recopier(h);
        liberer(dlg, h);
        dlg_terminer(dlg);
        return 1;
    case EV_DETRUIRE:
        recopier(h);
        liberer(dlg, h);
        return 1;
    default:
        return 0;
    }
    recopier(h);
    return r;
}
