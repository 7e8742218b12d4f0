/*
** modeller/screens/colonnes/vue_indicateur.cpp  --  the "View" indicator of table, column and action pages
**
** Runs after the default page procedure on creation and refresh, a few times
** per page opening: the look-ups go through the repository each time.
**
** Interface (vue_indicateur.h):  vue_indicateur_maj, vue_table_de_page
*/
#include "modeller/screens/colonnes/vue_indicateur.h"

#include "modeller/screens/ecran.h"
#include "modeller/shell/textes_meta.h"

#include "modeller/shell/shell.h"

#include "platform/base/gui/dlg.h"

#include <algorithm>
#include <cstring>

namespace {

/* How far left of the check box a view's shortened field ends, in dialog pixels. */
constexpr int32_t ECART_VUE = 200;

bool table_est_vue(bd_base* b, const ii& table)
{
    const meta_attr* a = shell::attr_si("table", "est_vue");
    if (!a || ii_est_nul(&table) || !bd_pii_existe(b, &table)) return false;
    bd_valeur v{};
    bdut_consulter(b, &table, a, &v);
    uint32_t n = 0;
    if (!(v.flags & BD_VAL_NUL) && v.type) std::memcpy(&n, bd_val(&v), std::min<size_t>(sizeof n, v.type->longueur));
    if (v.type && v.type->longueur == 1) n &= 0xFF;
    if (v.type && v.type->longueur == 2) n &= 0xFFFF;
    const bool vue = n != 0;
    bd_mem_incr_decr(qor_ctx(), &v, 0);
    return vue;
}

}  // namespace

bool vue_table_de_page(fenetre page, ii* table)
{
    *table = ii{};
    bd_base* b = ecran_db_get(page);
    ii occ{};
    if (!b || !ecran_table_principale(page, &occ) || ii_est_nul(&occ) || !bd_pii_existe(b, &occ)) return false;
    const meta_comp* c = ii_to_pmcomp(b, occ.objet);
    if (c && c == shell::comp_si("table")) {
        *table = occ;
        return true;
    }
    /* A column, an action ...: whatever carries an attribute of the column's table link's name. */
    const meta_attr* lien = shell::attr_si("colonne", "le_table");
    if (!lien || !lien->pmattr_uniq || !c) return false;
    if (!bd_find_pmattr_tf(qor_ctx(), c, lien->pmattr_uniq, bd_tool_filter(qor_ctx()))) return false;
    ii t{};
    if (bdut_join(b, &occ, lien->pmattr_uniq, &t) == 0 || ii_est_nul(&t)) return false;
    *table = t;
    return true;
}

int vue_indicateur_maj(fenetre page, int32_t coche, int32_t libelle, int32_t champ, int32_t repere, int deplacer)
{
    ii table{};
    bool vue = vue_table_de_page(page, &table) && table_est_vue(ecran_db_get(page), table);
    if ((dlg_est_montre_item(page, coche) != 0) == vue) {
        dlg_enable_item(page, coche, !vue);
        return vue;
    }
    dlg_montrer_item(page, coche, vue);
    dlg_montrer_item(page, libelle, vue);
    dlg_set_porte(page, coche, vue);
    dlg_enable_item(page, coche, !vue);
    if (deplacer) {
        rect r{}, ref{};
        dlg_get_item_rect(page, champ, &r);
        if (vue) {
            dlg_get_item_rect(page, coche, &ref);
            r.x2 = ref.x1 - ECART_VUE;
        } else {
            dlg_get_item_rect(page, repere, &ref);
            r.x2 = ref.x2;
        }
        if (r.x2 > r.x1) dlg_set_item_rect(page, champ, &r);
    }
    return vue;
}
