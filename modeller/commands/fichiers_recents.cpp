/*
** modeller/commands/fichiers_recents.cpp  --  the recently opened model files, kept in the preferences and shown in the File menu
**
** Preferences 20 to 28 hold the paths, oldest first; the newest path is
** always the last one.  The menu lists them newest on top, numbered from
** 1, between a separator and Exit; their command ids follow the largest id
** of the File menu the first time it was built (the separator takes the
** first), so that a command names its preference: id - first + 19.
**
** Interface (commandes.h):  fichiers_recents_menu_maj, fichiers_recents_nb,
**     fichiers_recents_commande, fichiers_recents_ajouter, chemins_egaux,
**     chemin_raccourcir
*/
#include "modeller/commands/commandes.h"
#include "modeller/commands/commandes_int.h"

#include "modeller/shell/appli.h"
#include "modeller/shell/prefs.h"
#include "modeller/shell/shell.h"
#include "modeller/shell/voisins.h"

#include "platform/base/fic.h"
#include "platform/base/gui/fen.h"
#include "platform/base/gui/menu.h"
#include "platform/base/gui/port.h"
#include "platform/base/mm.h"

#include <cstring>
#include <map>

namespace {

constexpr uint32_t PREF_PREMIER = 20, PREF_DERNIER_GARDE = 28, PREF_DERNIER_MONTRE = 29;
constexpr int32_t LARGEUR_CHEMIN = 6000;

int32_t g_premier_id = 0;
/* Items the last build inserted before Exit, by File menu. */
std::map<menu_h, int> g_inseres;

std::string lire(uint32_t numero)
{
    hmem h = 0;
    if (prefs_lire(PREF_HANDLE, numero, &h, sizeof h) != PREFS_OK || !h || !mm_est_valide(h)) return {};
    contexte_module* ctx = qor_ctx();
    const char* p = static_cast<const char*>(mm_ptr(ctx, h));
    return std::string(p, strnlen(p, mm_get_size(ctx, h)));
}

void ecrire(uint32_t numero, const std::string& chemin)
{
    contexte_module* ctx = qor_ctx();
    hmem h = 0;
    if (!chemin.empty()) {
        h = mm_alloc(ctx, tag4("pfv "), chemin.size() + 1, 0);
        std::memcpy(mm_ptr(ctx, h), chemin.c_str(), chemin.size() + 1);
    }
    prefs_ecrire(PREF_HANDLE, numero, &h, 1);
}

/* The first free slot from 20 (-1 when 20 to 28 are all taken); `egal` the
** slot holding `chemin`, when asked. */
int libre_trouver(const std::string& chemin, int* egal)
{
    for (uint32_t k = 0; k <= PREF_DERNIER_GARDE - PREF_PREMIER; ++k) {
        std::string t = lire(PREF_PREMIER + k);
        if (t.empty()) return int(k);
        if (egal && *egal < 0 && chemins_egaux(t.c_str(), chemin.c_str())) *egal = int(k);
    }
    return -1;
}

int32_t largeur_texte(const std::string& t)
{
    contexte_module* ctx = qor_ctx();
    fenetre haut = fen_get_top(ctx, FEN_DOCUMENT);
    if (!haut) haut = fen_get_top(ctx, FEN_BUREAU);
    port_h p = haut ? fen_get_port(haut) : 0;
    if (!p) return int32_t(t.size()) * 180;
    point taille;
    string_extent(p, t.c_str(), -1, &taille);
    return taille.x;
}

/* Menu texts read '&' as a mark: a path shows its own. */
std::string sans_marques(const std::string& t)
{
    std::string r;
    for (char c : t) {
        if (c == '&') r += '&';
        r += c;
    }
    return r;
}

}  // namespace

int chemins_egaux(const char* a, const char* b)
{
    if (!a || !b || std::strlen(a) != std::strlen(b)) return 0;
    return fic_path_name_compare(qor_ctx(), a, b) == 0 ? 1 : 0;
}

std::string chemin_raccourcir(const std::string& chemin, int32_t largeur, int32_t (*mesurer)(const std::string&))
{
    if (mesurer(chemin) <= largeur) return chemin;
    /* The head up to the first separator after a name ("/home/", "C:\"). */
    size_t debut = chemin.find_first_not_of("/\\");
    size_t sep = debut == std::string::npos ? std::string::npos : chemin.find_first_of("/\\", debut);
    size_t dernier = chemin.find_last_of("/\\");
    std::string fin = dernier == std::string::npos ? chemin : chemin.substr(dernier + 1);
    if (sep != std::string::npos && sep < dernier) {
        std::string tete = chemin.substr(0, sep + 1);
        char s = chemin[sep];
        /* Drop middle components from the front until it fits. */
        for (size_t p = chemin.find_first_of("/\\", sep + 1); p != std::string::npos && p <= dernier;
             p = chemin.find_first_of("/\\", p + 1)) {
            std::string t = tete + "..." + s + chemin.substr(p + 1);
            if (mesurer(t) <= largeur) return t;
        }
    }
    char s = dernier == std::string::npos ? '/' : chemin[dernier];
    return std::string("...") + s + fin;
}

uint32_t fichiers_recents_nb()
{
    uint32_t n = 0;
    while (PREF_PREMIER + n <= PREF_DERNIER_MONTRE && !lire(PREF_PREMIER + n).empty()) ++n;
    return n;
}

void fichiers_recents_ajouter(const char* chemin)
{
    char absolu[1024] = {};
    if (!chemin || !fic_path_name_get(qor_ctx(), chemin, absolu, sizeof absolu)) return;
    std::string c = absolu;
    int egal = -1;
    int libre = libre_trouver(c, &egal);
    if (libre < 0 || egal >= 0) {
        int k = egal >= 0 ? egal : 0;
        for (uint32_t j = uint32_t(k); j < PREF_DERNIER_GARDE - PREF_PREMIER; ++j)
            ecrire(PREF_PREMIER + j, lire(PREF_PREMIER + j + 1));
        ecrire(PREF_DERNIER_GARDE, "");
        libre = libre_trouver(c, nullptr);
    }
    if (libre >= 0) ecrire(PREF_PREMIER + uint32_t(libre), c);
}

void fichiers_recents_menu_maj(menu_h fichier)
{
    int nb = menu_get_nb_item(fichier);
    if (nb == 0) return;
    if (!g_premier_id) {
        int32_t plus_grand = 0;
        for (int i = 0; i < nb; ++i) plus_grand = std::max(plus_grand, menu_get_id(fichier, i));
        g_premier_id = plus_grand + 1;
    }
    int& inseres = g_inseres[fichier];
    for (; inseres > 0 && menu_get_nb_item(fichier) >= 2; --inseres) menu_retirer(fichier, menu_get_nb_item(fichier) - 2);
    uint32_t total = fichiers_recents_nb();
    int position = menu_get_nb_item(fichier) - 1;
    int32_t id = g_premier_id;
    for (uint32_t k = 0; k < total; ++k) {
        std::string chemin = lire(PREF_PREMIER + k);
        if (k == 0) {
            menu_ajouter(fichier, position, id++, MENU_SEPARATEUR, 0, "");
            ++inseres;
        }
        std::string texte = sans_marques(chemin_raccourcir(chemin, LARGEUR_CHEMIN, &largeur_texte));
        uint32_t numero = total - k;
        if (numero <= 9) texte = "&" + std::to_string(numero) + " " + texte;
        menu_ajouter(fichier, position, id++, MENU_ITEM, 0, texte.c_str(), 0, intptr_t(PREF_PREMIER + k));
        ++inseres;
    }
}

void fichiers_recents_fin()
{
    g_inseres.clear();
}

int fichiers_recents_commande(int32_t id, int32_t)
{
    appli_descripteur* d = appli();
    if (!g_premier_id && d->menu_bureau) {
        menu_h fichier = 0;
        if (menu_get_menu(d->menu_bureau, 0x200, &fichier)) fichiers_recents_menu_maj(fichier);
    }
    if (!g_premier_id || id <= g_premier_id || id > g_premier_id + int32_t(PREF_DERNIER_MONTRE - PREF_PREMIER + 1))
        return 0;
    uint32_t numero = uint32_t(id - g_premier_id + 19);
    std::string chemin = lire(numero);
    if (chemin.empty()) return 0;
    if (modele_ouvrir(chemin.c_str(), d->classe.appli_fichiers, 0)) fichiers_recents_ajouter(chemin.c_str());
    return 1;
}
