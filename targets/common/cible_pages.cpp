/*
** targets/common/cible_pages.cpp  --  the scope page of the libraries that generate sequences
**
** The Oracle and DB2 libraries hook the same user-scope page: its object
** lists gain the schema's sequences, and its class popup the Sequence kind.
** The page's items and the program's class menu are the host's; only the
** word "Sequence" is the library's (its string list 21694).
**
** Interface (cible_commun.h):  cible_sequences_construire, cible_classes_refaire
*/
#include "targets/common/cible_commun.h"

#include "platform/base/gui/dlg.h"
#include "platform/base/gui/liste.h"
#include "platform/base/gui/menu.h"
#include "platform/base/sys_str.h"
#include "platform/base/vec.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

enum : int32_t { I_CLASSES = 10, I_OBJETS = 11 };
constexpr int32_t MENU_CLASSES = 21673;
constexpr uint32_t LISTE_CLASSES = 21694;

}  // namespace

void cible_sequences_construire(cible_descripteur* d, const meta_attr* les_sequence, const meta_attr* le_user,
                                const meta_attr* nom_code)
{
    contexte_module* ctx = d->ctx;
    uint32_t nb = d->users ? vec_get_nb(ctx, d->users) : 0;
    if (!nb) return;
    struct rang {
        db_objet user;
        std::string nom;
        ii sequence;
    };
    std::vector<rang> rangs;
    for (const ii& q : cible_voisins(d->db, &d->schema_ii, les_sequence)) {
        ii u{};
        bool a_user = cible_joindre(d->db, &q, le_user, &u) && !ii_est_nul(&u);
        rangs.push_back({a_user ? u.objet : 0, cible_texte(d->db, &q, nom_code), q});
    }
    std::stable_sort(rangs.begin(), rangs.end(), [](const rang& a, const rang& b) { return a.nom < b.nom; });
    for (uint32_t i = 0; i < nb; ++i) {
        auto ligne = static_cast<ddl_user*>(vec_get_ptr(ctx, d->users, i));
        if (ligne->listes[DDL_LISTE_SEQUENCES]) continue;
        db_objet user = ii_est_nul(&ligne->user) ? 0 : ligne->user.objet;
        hmem liste = vec_allouer(ctx, nullptr, 0, sizeof(ddl_objet), 16, 4);
        for (const rang& r : rangs)
            if (r.user == user) {
                ddl_objet o{r.sequence, 1};
                vec_inserer(ctx, liste, -1, &o);
            }
        /* The row may have moved while the list grew: look it up again. */
        static_cast<ddl_user*>(vec_get_ptr(ctx, d->users, i))->listes[DDL_LISTE_SEQUENCES] = liste;
    }
}

void cible_classes_refaire(cible_descripteur* d, fenetre dlg)
{
    if (!dlg || !dlg_item_existe(dlg, I_CLASSES)) return;
    contexte_module* ctx = d->ctx;
    menu_h programme = 0, m = 0;
    menu_get(ctx, &programme, nullptr, MENU_CLASSES);
    menu_creer_avec_texte(ctx, &m, "", 0);
    std::string table;
    const int32_t genres[4] = {-1, CIBLE_VUE, CIBLE_PROCEDURE, CIBLE_SEQUENCE};
    for (int32_t k = 0; k < 4; ++k) {
        if (genres[k] >= 0 && !(d->gen_flags & cible_bit(genres[k]))) continue;
        char texte[128] = "";
        if (k < 3) {
            if (programme) menu_get_texte(programme, k + 1, texte, sizeof texte);
        } else {
            sys_get_str_ind2(ctx, d->lib_handle, texte, sizeof texte, LISTE_CLASSES, 0);
        }
        if (k == 0) table = texte;
        menu_ajouter(m, -1, k + 1, MENU_ITEM, 0, texte);
    }
    if (programme) menu_detruire(programme);
    menu_h ancien = dlg_get_popup(dlg, I_CLASSES);
    dlg_set_popup(dlg, I_CLASSES, m);
    dlg_set_popup_texte(dlg, I_CLASSES, table.c_str());
    if (ancien) menu_detruire(ancien);
    d->genre_popup = 0;
    if (dlg_item_existe(dlg, I_OBJETS)) liste_set(dlg, I_OBJETS, 0);
}
