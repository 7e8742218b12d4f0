/*
** modeller/shell/addins.cpp  --  the add-ins of the add-ins folder: scan, menu, command, release
**
** The folder is the program's own (list 1840 names it under the program's
** folder); a library anywhere else is never loaded, whatever a model or the
** working directory holds.  Files are taken in name order, which fixes the
** add-ins' command ids (0x3400 + 1, + 2 ...).  Each library is loaded in an
** error frame of its own: one that does not load is skipped and the scan
** goes on.  A folder where nothing could be tried is scanned again at the
** next request.
**
** Interface (addins.h):  addins_charger, addins_commande, addins_menu_construire,
**                        addins_liberer, addins_nb
*/
#include "modeller/shell/addin_interface.h"
#include "modeller/shell/addins.h"
#include "modeller/shell/addins_int.h"
#include "modeller/shell/messages.h"
#include "modeller/shell/shell.h"
#include "modeller/shell/voisins.h"

#include "platform/base/erreur.h"
#include "platform/base/fic.h"
#include "platform/base/fic_lib.h"
#include "platform/base/gui/menu.h"
#include "platform/base/mm.h"
#include "platform/base/sys_str.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr int32_t GROUPE_ADDINS = 0x3400, ITEM_ADDINS = 1545;
constexpr uint32_t CHAINE_ADDIN_MENU = 21000;

struct addin_entree {
    addins_main_fn principal;
    addins_dealloc_fn liberer;
    hmem bloc;
    void* bibliotheque;
    int32_t commande;       /* 0 until the menu is built */
};

std::vector<addin_entree>* g_addins = nullptr;
bool g_dossier_lu = false;

addin_bloc* bloc_de(hmem h) { return static_cast<addin_bloc*>(mm_ptr(qor_ctx(), h)); }

/* The add-ins folder, absolute, ending with '/'. */
std::string dossier_addins()
{
    contexte_module* ctx = qor_ctx();
    hmem programme = fic_init_ref(ctx, FIC_REF_PROGRAMME);
    std::string d = fic_nom(ctx, programme);
    mm_decr_refc(ctx, programme);
    char nom[121] = {};
    sys_get_str_ind2(ctx, nullptr, nom, sizeof nom, LISTE_ADDINS_DOSSIER_SHELL, 0);
    /* The folder's name is written the design's way ("addins\"). */
    std::string n = nom;
    std::replace(n.begin(), n.end(), '\\', '/');
    if (n.empty() || n[0] == '/' || n.find("..") != std::string::npos) return {};
    char chemin[1024] = {};
    if (!fic_path_name_get(ctx, (d + n).c_str(), chemin, sizeof chemin)) return {};
    std::string c = chemin;
    if (c.empty() || c.back() != '/') c += '/';
    return c;
}

/* Loads one file; answers whether it could be tried (it loaded). */
bool addin_essayer(const std::string& chemin, std::vector<addin_entree>& v)
{
    contexte_module* ctx = qor_ctx();
    static const char* const noms[] = {"addins_alloc", "addins_main", "addins_dealloc"};
    void* entrees[3] = {};
    void* lib = fic_load_library(ctx, chemin.c_str(), noms, entrees, 3);
    hmem h = mm_alloc(ctx, tag4("ADD "), sizeof(addin_bloc), 1);
    addin_bloc* b = bloc_de(h);
    b->ctx = ctx;
    b->services = addin_services();
    b->bloc = h;
    b->bibliotheque = lib;
    b->meta_attributs = meta_attributs.data();
    b->meta_composantes = meta_composantes.data();
    int accepte = 0;
    try {
        accepte = reinterpret_cast<addins_alloc_fn>(entrees[0])(ctx, b, ADDIN_VERSION);
    } catch (...) {
        mm_decr_refc(ctx, h);
        fic_unload_library(ctx, lib);
        throw;
    }
    if (accepte) {
        v.push_back({reinterpret_cast<addins_main_fn>(entrees[1]), reinterpret_cast<addins_dealloc_fn>(entrees[2]), h,
                     lib, 0});
        return true;
    }
    greffon_refus_montrer(chemin.substr(chemin.find_last_of('/') + 1));
    fic_unload_library(ctx, lib);
    mm_decr_refc(ctx, h);
    return true;
}

}  // namespace

int addins_charger()
{
    if (g_addins) return 1;
    if (g_dossier_lu) return 0;
    contexte_module* ctx = qor_ctx();
    std::string dossier = dossier_addins();
    if (dossier.empty() || !fic_valid_working_dir(ctx, dossier.c_str())) return 0;
    char extension[32] = {};
    sys_get_str_ind2(ctx, nullptr, extension, sizeof extension, LISTE_FICHIERS_LIB_SHELL, 2);
    auto* v = new std::vector<addin_entree>;
    hmem ref = fic_ref_creer(ctx, dossier.c_str());
    fic_enum* e = fic_enum_debut(ctx, ref, extension);
    a_la_sortie fin([&] {
        fic_enum_fin(ctx, e);
        mm_decr_refc(ctx, ref);
    });
    hmem fichier = 0;
    while (fic_enum_suivant(ctx, e, &fichier)) {
        std::string chemin = fic_nom(ctx, fichier);
        mm_decr_refc(ctx, fichier);
        erreur_cadre cadre(ctx);
        try {
            addin_essayer(chemin, *v);
            on_error_pop(ctx, &cadre);
        } catch (const erreur_qor&) {
            cadre.remettre();
        }
        /* Tried, loaded or not: the folder is not scanned again. */
        g_dossier_lu = true;
    }
    if (v->empty()) {
        delete v;
        return 0;
    }
    g_addins = v;
    return 1;
}

void addins_menu_construire(fen_repres*, menu_h menu)
{
    contexte_module* ctx = qor_ctx();
    if (!addins_charger()) {
        erreur_cadre cadre(ctx);
        try {
            menu_activer(menu, ITEM_ADDINS, 0);
            on_error_pop(ctx, &cadre);
        } catch (const erreur_qor&) {
            cadre.remettre();
        }
        return;
    }
    menu_h sous = 0;
    menu_get(ctx, &sous, nullptr, GROUPE_ADDINS);
    menu_enlever(sous, GROUPE_ADDINS + 1);
    int32_t n = 0;
    for (addin_entree& a : *g_addins) {
        ++n;
        erreur_cadre cadre(ctx);
        try {
            char texte[121] = {};
            sys_get_str2(ctx, a.bibliotheque, texte, sizeof texte, CHAINE_ADDIN_MENU);
            a.commande = GROUPE_ADDINS + n;
            menu_ajouter(sous, -1, a.commande, MENU_ITEM, 0, texte);
            on_error_pop(ctx, &cadre);
        } catch (const erreur_qor&) {
            cadre.remettre();
        }
    }
    if (!menu_set_menu(menu, ITEM_ADDINS, sous)) menu_detruire(sous);
    else menu_activer(menu, ITEM_ADDINS, 1);
}

int addins_commande(fen_repres* f, int32_t id)
{
    if (!g_addins) return 0;
    int pris = 0;
    for (addin_entree& a : *g_addins) {
        if (a.commande != id || !a.commande) continue;
        a.principal(qor_ctx(), f, bloc_de(a.bloc));
        pris = 1;
    }
    return pris;
}

void addins_liberer()
{
    contexte_module* ctx = qor_ctx();
    std::vector<addin_entree>* v = g_addins;
    g_addins = nullptr;
    g_dossier_lu = false;
    if (!v) return;
    a_la_sortie effacer([&] { delete v; });
    for (addin_entree& a : *v) {
        if (!a.bloc) continue;
        hmem h = a.bloc;
        a.bloc = 0;
        /* One add-in failing at its end must not keep the others loaded. */
        try {
            if (a.liberer) a.liberer(ctx, bloc_de(h));
        } catch (const erreur_qor& e) {
            erreur_afficher(e.code, e.a.c_str(), e.b.c_str());
        }
        mm_decr_refc(ctx, h);
        fic_unload_library(ctx, a.bibliotheque);
    }
}

uint32_t addins_nb() { return g_addins ? uint32_t(g_addins->size()) : 0; }
