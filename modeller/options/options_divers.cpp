/*
** modeller/options/options_divers.cpp  --  the Misc. page: modelling behaviours and the default folder
**
** The default folder is where the file choosers start; it is never made the
** process's current directory, which relative paths given on the command
** line and by add-ins rely on.  A folder is kept only when it can be
** entered and read, so a saved preference never names a folder that the
** choosers could not open.
**
** Interface (options_int.h):  options_divers_bloc, options_divers_proc, options_divers_appliquer,
**     options_divers_sauver, options_divers_charger
*/
#include "modeller/options/options_int.h"

#include "modeller/commands/commandes.h"
#include "modeller/diagram/diagram_int.h"
#include "modeller/shell/depot_aides.h"
#include "modeller/shell/prefs.h"

#include "platform/base/fic.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/mm.h"

#include <cstring>

namespace {

constexpr int32_t ITEM_UTILISER = 14, ITEM_DOSSIER = 15, ITEM_PARCOURIR = 16;
constexpr uint32_t LISTE_TITRES = 22012;

options_bloc* bloc_de(fenetre page)
{
    options_page_rec* p = options_page_de(page, DLG_OPT_DIVERS);
    if (!p) return nullptr;
    if (!p->bloc.construit) options_divers_bloc(&p->bloc, p->f);
    return &p->bloc;
}

std::string dossier_lire()
{
    char t[4096] = {};
    if (prefs_lire(PREF_TEXTE, PREF_DOSSIER_DEFAUT, t, sizeof t) != PREFS_OK) return std::string();
    return t;
}

/* The file choosers' default folder: the base library's working directory,
** and the environment's copy that new windows read (a text handle). */
void dossier_choosers_poser(const std::string& d)
{
    contexte_module* c = opt::ctx();
    fic_set_working_dir(c, d.c_str());
    env_modeleur& e = env();
    if (e.dossier_defaut) mm_decr_refc(c, e.dossier_defaut);
    e.dossier_defaut = 0;
    if (d.empty()) return;
    e.dossier_defaut = mm_alloc(c, tag4("dosd"), d.size() + 1, 1);
    std::memcpy(mm_ptr(c, e.dossier_defaut), d.c_str(), d.size() + 1);
}

void rafraichir(fenetre page, const options_bloc* b)
{
    for (size_t i = 0; i < TABLE_DIVERS.nb; ++i) {
        const option_ligne& l = TABLE_DIVERS.lignes[i];
        if (l.attr) dlg_set_porte(page, int32_t(l.item), opt::mot(b->slots[l.slot]) != 0);
    }
    dlg_set_libelle(page, ITEM_DOSSIER, b->dossier.c_str());
    dlg_set_porte(page, ITEM_UTILISER, !b->dossier.empty());
    dlg_enable_item(page, ITEM_PARCOURIR, !b->dossier.empty());
}

void parcourir(fenetre page, options_bloc* b)
{
    contexte_module* c = opt::ctx();
    hmem ref = 0;
    const std::string titre = opt::liste(LISTE_TITRES, 0);
    if (!fic_dlg_select_dir(c, reinterpret_cast<void*>(page), &ref, titre.c_str(), b->dossier.c_str())) return;
    b->dossier = fic_nom(c, ref);
    mm_decr_refc(c, ref);
    dlg_set_libelle(page, ITEM_DOSSIER, b->dossier.c_str());
    dlg_set_porte(page, ITEM_UTILISER, 1);
    dlg_enable_item(page, ITEM_PARCOURIR, 1);
    opt::appliquer_permettre(page);
}

}  // namespace

void options_divers_bloc(options_bloc* b, fen_repres* f)
{
    *b = options_bloc{};
    b->f = f;
    opt::lire(b, TABLE_DIVERS);
    b->dossier = dossier_lire();
    b->construit = true;
}

int options_divers_proc(fenetre page, fen_evt* e)
{
    options_bloc* b = bloc_de(page);
    if (!b) return 0;
    switch (e->w[0]) {
    case EV_CREER:
        opt::page_creee(page);
        if (mode_travail & MODE_NEWERA) {
            dlg_enable_item(page, 6, 0);
            dlg_enable_item(page, 12, 0);
        }
        rafraichir(page, b);
        return 1;
    case EV_ACTIVER:
        rafraichir(page, b);
        return 1;
    case EV_ITEM: {
        const int32_t item = int32_t(e->w[1]);
        if (item == ITEM_UTILISER) {
            const int oui = dlg_get_porte(page, item);
            if (!oui) {
                b->dossier.clear();
                dlg_set_libelle(page, ITEM_DOSSIER, "");
            }
            dlg_enable_item(page, ITEM_PARCOURIR, oui);
            opt::appliquer_permettre(page);
            return 1;
        }
        if (item == ITEM_PARCOURIR) {
            parcourir(page, b);
            return 1;
        }
        const option_ligne* l = opt::ligne_item(TABLE_DIVERS, uint32_t(item));
        if (!l || !l->attr) return 0;
        opt::poser(&b->slots[l->slot], opt::attribut(*l), uint32_t(dlg_get_porte(page, item)));
        opt::appliquer_permettre(page);
        return 1;
    }
    default:
        return 0;
    }
}

int options_divers_appliquer(options_page_rec* p)
{
    if (!p->bloc.construit) return 1;
    opt::ecrire(&p->bloc, TABLE_DIVERS);
    prefs_ecrire(PREF_TEXTE, PREF_DOSSIER_DEFAUT, p->bloc.dossier.c_str(), 1);
    dossier_choosers_poser(p->bloc.dossier);
    return 1;
}

int options_divers_sauver(options_page_rec* p)
{
    if (!p->bloc.construit) options_divers_bloc(&p->bloc, p->f);
    options_bloc* b = &p->bloc;
    if (b->dossier.empty() || !fic_valid_working_dir(opt::ctx(), b->dossier.c_str())) b->dossier.clear();
    prefs_ecrire(PREF_TEXTE, PREF_DOSSIER_DEFAUT, b->dossier.c_str(), 1);
    dossier_choosers_poser(b->dossier);
    opt::sauver(b, TABLE_DIVERS);
    return 1;
}

int options_divers_charger(options_page_rec* p, fenetre page)
{
    if (!p->bloc.construit) options_divers_bloc(&p->bloc, p->f);
    p->bloc.dossier = dossier_lire();
    opt::charger(&p->bloc, TABLE_DIVERS);
    if (page) rafraichir(page, &p->bloc);
    return 1;
}
