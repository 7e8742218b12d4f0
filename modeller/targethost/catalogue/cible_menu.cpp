/*
** modeller/targethost/catalogue/cible_menu.cpp  --  the "Target Systems" menus built from the target systems folder
**
** The menu mirrors the folder: a subfolder is a submenu named in upper
** case, a ".typ" file whose header reads is an item named after its target
** system, rows sorted by their text at each level, items numbered with one
** counter across the levels.  Each item carries a "TYPS" block that the
** menu owns until it is emptied.
**
** Interface (cible_hote.h):  cibles_menu, cibles_menu_item_get, cibles_menu_vider
*/
#include "modeller/targethost/hote_int.h"

#include "platform/base/fic.h"
#include "platform/base/gui/menu.h"
#include "platform/base/mm.h"
#include "platform/base/str.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <strings.h>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr uint32_t TAG_TYPS = tag4("TYPS");

// One row of a menu level before sorting. `donnee` is filled only for a file; for a subfolder the
// path is what marks the row.
struct rangee {
    std::string texte;
    fs::path sous_dossier;       /* empty for an item */
    cible_menu_donnee donnee{};
};

// Gives -1 when there is no current target. A two-byte id is read as unsigned: bytes FF FF give
// 65535 and so are not confused with that -1.
int32_t id_courant_de(const bd_valeur* v)
{
    if (!v || (v->flags & BD_VAL_NUL) || !v->type) return -1;
    uint32_t n = 0;
    std::memcpy(&n, bd_val(v), std::min<size_t>(sizeof n, v->type->longueur));
    if (v->type->longueur == 2) n &= 0xFFFF;
    return int32_t(n);
}

// Reads one folder into rows, sorts them, then adds them to the menu, calling itself for each
// subfolder. The counter and the number of added rows are shared by all levels.
void remplir(typ_etat* t, menu_h menu, const fs::path& d, int32_t courant, int32_t& compteur, int& ajoutes,
             int profondeur)
{
    std::vector<rangee> rangees;
    std::error_code ec;
    // Errors go to `ec` instead of being thrown: a folder that cannot be opened simply gives no
    // rows.
    for (fs::directory_iterator it(d, ec), fin; !ec && it != fin; it.increment(ec)) {
        rangee r;
        if (it->is_directory(ec)) {
            // Bounds the recursion, for instance when a link leads back to a parent folder.
            if (profondeur >= 16) continue;
            r.sous_dossier = it->path();
            std::string n = it->path().filename().string();
            n.push_back(0);
            str_upper(t->ctx, n.data());
            // The zero pushed above is now part of `n`; going through c_str() leaves it out of the
            // row's text.
            r.texte = n.c_str();
        } else if (it->is_regular_file(ec) && strcasecmp(it->path().extension().string().c_str(), ".typ") == 0) {
            // `t` serves as a scratch state to read each header. The reference is dropped and the
            // field cleared right after loading, so `t` does not keep a released handle.
            t->fichier = fic_ref_creer(t->ctx, it->path().string().c_str());
            int lu = typ_charger(t, 1, 0);
            mm_decr_refc(t->ctx, t->fichier);
            t->fichier = 0;
            if (!lu) continue;
            std::memcpy(r.donnee.nom, t->nom, sizeof r.donnee.nom);
            std::memcpy(r.donnee.version, t->version, sizeof r.donnee.version);
            r.donnee.id = t->id;
            r.texte = t->nom;
            typ_listes_liberer(t);
        } else {
            continue;
        }
        rangees.push_back(std::move(r));
    }
    std::stable_sort(rangees.begin(), rangees.end(), [](const rangee& a, const rangee& b) { return a.texte < b.texte; });
    for (rangee& r : rangees) {
        // Taken before going down, so a submenu's number precedes those inside it: a first folder
        // with two files gets 1, its files 2 and 3, the next row 4. Starting at 1 keeps 0 for
        // separators.
        int32_t id = ++compteur;
        if (!r.sous_dossier.empty()) {
            menu_h sous = 0;
            menu_creer_avec_texte(t->ctx, &sous, r.texte.c_str(), 0);
            remplir(t, sous, r.sous_dossier, courant, compteur, ajoutes, profondeur + 1);
            menu_ajouter(menu, -1, id, MENU_ITEM, 0, r.texte.c_str(), sous);
        } else {
            // The item keeps only the handle, in its extra value; cibles_menu_vider finds it there
            // to release it.
            hmem h = mm_alloc(t->ctx, TAG_TYPS, sizeof(cible_menu_donnee), 1);
            std::memcpy(mm_ptr(t->ctx, h), &r.donnee, sizeof r.donnee);
            menu_ajouter(menu, -1, id, MENU_ITEM, r.donnee.id == courant, r.texte.c_str(), 0, intptr_t(h));
        }
        ++ajoutes;
    }
}

}  // namespace

// Releases the target blocks of a menu and its submenus. With `enlever` at 0 the items stay,
// without their data. Goes from the last position to the first, so a removal does not shift the
// items still to be visited.
void cibles_menu_vider(menu_h menu, int enlever)
{
    for (int i = menu_get_nb_item(menu) - 1; i >= 0; --i) {
        int32_t id = menu_get_id(menu, i);
        uint32_t style = id ? menu_get_style(menu, id) : MENU_STYLE_SEPARATEUR;
        if (style & MENU_STYLE_SEPARATEUR) {
            if (enlever) menu_retirer(menu, i);
            continue;
        }
        if (style & MENU_STYLE_POPUP) {
            menu_h sous = 0;
            // The submenu is emptied while its parent item can still lead to it.
            if (menu_get_menu(menu, id, &sous) && sous) cibles_menu_vider(sous, enlever);
        }
        hmem h = hmem(menu_get_extra(menu, id));
        // Only a valid handle with the right tag is released, since an extra value may be
        // something other than a target block. It is then cleared, so a second pass finds nothing
        // to release.
        if (h && mm_est_valide(h) && mm_get_tag(hote::ctx(), h) == TAG_TYPS) mm_decr_refc(hote::ctx(), h);
        menu_set_extra(menu, id, 0);
        if (enlever) menu_retirer(menu, i);
    }
}

void cibles_menu(typ_etat* t, menu_h menu, int avec_utilisateur, const bd_valeur* id_courant)
{
    contexte_module* ctx = hote::ctx();
    bd_curseur_attente_debut(ctx);
    a_la_sortie fin([&] { bd_curseur_attente_fin(ctx); });
    // Emptying first lets the same menu be rebuilt at each opening without doubled rows or lost
    // blocks.
    cibles_menu_vider(menu, 1);
    int32_t courant = id_courant_de(id_courant);
    int32_t compteur = 0;
    int ajoutes = 0;
    const char* dossier = cibles_dossier();
    if (*dossier) remplir(t, menu, dossier, courant, compteur, ajoutes, 0);
    if (!avec_utilisateur) return;
    // No separator when there is nothing above it to set apart.
    if (ajoutes) menu_ajouter(menu, -1, 0, MENU_SEPARATEUR, 0, "");
    cible_menu_donnee u{};
    std::string texte = hote::liste(LISTE_CIBLES, 4);
    str_ncpy(ctx, u.nom, texte.c_str(), sizeof u.nom);
    u.id = CIBLE_ID_UTILISATEUR;
    hmem h = mm_alloc(ctx, TAG_TYPS, sizeof u, 1);
    std::memcpy(mm_ptr(ctx, h), &u, sizeof u);
    // The user's own target is checked for any current id above 999; the -1 of a missing id leaves
    // it unchecked.
    menu_ajouter(menu, -1, ++compteur, MENU_ITEM, courant > 999, texte.c_str(), 0, intptr_t(h));
}

// Hands back the block of the chosen item and, if `t` is given, puts its id there. The block still
// belongs to the menu: it lasts until the next cibles_menu_vider and the caller must not release
// it. Returns 0, with a null handle, for an unknown item or one without a target block.
int cibles_menu_item_get(typ_etat* t, int32_t id_item, menu_h menu, hmem* donnee)
{
    *donnee = 0;
    if (!menu_valid_id(menu, id_item)) return 0;
    hmem h = hmem(menu_get_extra(menu, id_item));
    if (!h || !mm_est_valide(h) || mm_get_tag(hote::ctx(), h) != TAG_TYPS) return 0;
    *donnee = h;
    if (t) t->id = static_cast<const cible_menu_donnee*>(mm_ptr(hote::ctx(), h))->id;
    return 1;
}
