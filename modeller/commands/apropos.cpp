/*
** modeller/commands/apropos.cpp  --  the About box and the target-system plug-ins it lists
**
** The plug-ins are the target libraries the catalogue names, each listed
** once by its file name with the name and version it gives itself; each is
** loaded from where the driver loads it (beside its ".typ" file, not beside
** the program), and a library that does not load is left out.
**
** Interface (commandes.h):  apropos_dlg, plugins_installes
*/
#include "modeller/commands/commandes.h"
#include "modeller/commands/commandes_int.h"
#include "modeller/commands/voisins_commandes.h"

#include "modeller/shell/shell.h"

#include "platform/base/env_reglages.h"
#include "platform/base/erreur.h"
#include "platform/base/fic_lib.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/gui/fen.h"
#include "platform/base/gui/liste.h"
#include "platform/base/str_fmt.h"
#include "platform/base/sys_str.h"

namespace {

// Gathers the program's texts and the plug-in rows before the dialog is created, then leaves the
// dialog procedure only to display them. The gathered state is a local struct passed by address at
// creation and kept in the dialog's data slot 0, where later events find it. The list gets its
// columns and rows through events that index the same vector, so that vector must stay alive and
// unchanged while the dialog is up.
enum : int32_t { ITEM_PLUGINS = 10, ITEM_PREMIER_TEXTE = 3 };
constexpr uint32_t CHAINE_PLUGIN_NOM = 21690, CHAINE_PLUGIN_VERSION = 21691;

struct apropos_etat {
    std::vector<plugin_ligne>* plugins;
    std::string nom, version, texte;
};

int apropos_proc(fenetre dlg, fen_evt* e)
{
    auto* etat = reinterpret_cast<apropos_etat*>(fen_get_data(dlg, 0));
    switch (e->w[0]) {
    case EV_CREER: {
        // The creation parameter is the address of a pointer to the state, not of the state
        // itself, hence the double indirection before the pointer is stored for later events.
        etat = *reinterpret_cast<apropos_etat* const*>(e->w[1]);
        fen_set_data(dlg, 0, reinterpret_cast<intptr_t>(etat));
        std::string titre = str_fmt_texte(qor_ctx(), cmd::chaine(CHAINE_APROPOS_TITRE).c_str(), etat->nom.c_str());
        fen_set_titre(dlg, titre.c_str());
        uint32_t nb = sys_get_str_nb2(qor_ctx(), nullptr, LISTE_APROPOS);
        for (uint32_t i = 0; i < nb; ++i) {
            std::string t = str_fmt_texte(qor_ctx(), liste_texte(LISTE_APROPOS, i).c_str(), etat->nom.c_str(),
                                          etat->version.c_str(), etat->texte.c_str());
            // String i goes to item 3 + i, so string 2 fills item 5; string 7 would reach item 10,
            // the plug-in list.
            dlg_set_libelle(dlg, ITEM_PREMIER_TEXTE + int32_t(i), t.c_str());
        }
        liste_set(dlg, ITEM_PLUGINS, int32_t(etat->plugins->size()));
        return 1;
    }
    case EV_LISTE_COLONNES:
        if (e->w[1] != ITEM_PLUGINS) return 0;
        liste_add_column_standard2(dlg, ITEM_PLUGINS, liste_texte(LISTE_APROPOS_COLONNES, 0).c_str(), 120);
        liste_add_column_standard2(dlg, ITEM_PLUGINS, liste_texte(LISTE_APROPOS_COLONNES, 1).c_str(), 160);
        return 1;
    case EV_LISTE_TEXTES: {
        // The state is null until the creation event has stored it, so an earlier request for rows
        // is refused.
        if (e->w[1] != ITEM_PLUGINS || !etat) return 0;
        size_t i = size_t(e->w[2]);
        if (i >= etat->plugins->size()) return 0;
        liste_add_text_str(dlg, ITEM_PLUGINS, (*etat->plugins)[i].nom.c_str());
        liste_add_text_str(dlg, ITEM_PLUGINS, (*etat->plugins)[i].texte.c_str());
        return 1;
    }
    default:
        return dlg_defaut(dlg, e);
    }
}

}  // namespace

std::vector<plugin_ligne> plugins_installes()
{
    contexte_module* ctx = qor_ctx();
    std::vector<plugin_ligne> v;
    cible_catalogue_parcourir([&](const cible_entree& c) {
        // The name is cut before it is compared, so two libraries that share their first 32
        // characters count as one.
        std::string nom = std::string(c.dll).substr(0, 32);
        if (nom.empty() || c.fichier.empty()) return;
        // Only libraries that loaded are in v: when one fails, a later entry with the same name is
        // still tried.
        for (const plugin_ligne& l : v)
            if (l.nom == nom) return;
        erreur_cadre cadre(ctx);
        try {
            void* lib = fic_load_library(ctx, c.fichier.c_str());
            // Declared right after the load, so the library is released even when reading its
            // strings raises an error.
            a_la_sortie decharger([&] { fic_unload_library(ctx, lib); });
            char texte[241] = {}, version[21] = {};
            sys_get_str2(ctx, lib, texte, sizeof texte, CHAINE_PLUGIN_NOM);
            sys_get_str2(ctx, lib, version, sizeof version, CHAINE_PLUGIN_VERSION);
            v.push_back({nom, std::string(texte) + " " + version});
            on_error_pop(ctx, &cadre);
        } catch (const erreur_qor&) {
            cadre.remettre();
        }
    });
    return v;
}

void apropos_dlg(bd_base*, const ii*)
{
    contexte_module* ctx = qor_ctx();
    char nom[241] = {}, version[30] = {}, texte[100] = {};
    sys_get_app_info(ctx, SYS_INFO_NOM, nom, sizeof nom);
    sys_get_app_info(ctx, SYS_INFO_VERSION, version, sizeof version);
    sys_get_app_info(ctx, SYS_INFO_DESCRIPTION, texte, sizeof texte);
    std::vector<plugin_ligne> plugins = plugins_installes();
    apropos_etat etat{&plugins, nom, version, texte};
    // The dialog works on addresses of this function's locals, which is why it has to be modal.
    apropos_etat* p = &etat;
    fenetre haut = fen_get_top(ctx, FEN_DOCUMENT);
    if (!haut) haut = fen_get_top(ctx, FEN_BUREAU);
    fenetre dlg = 0;
    dlg_creer2(ctx, &dlg, haut, nullptr, DLG_APROPOS, DLG_MODAL, &apropos_proc, sizeof p, &p);
}
