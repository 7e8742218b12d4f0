/*
** modeller/screens/colonnes/outils.cpp  --  the small look-ups the folder's pages share
**
** Interface (colonnes_int.h):  colp::ctx, texte, entier, vrai, suivre, principale
*/
#include "modeller/screens/colonnes/colonnes_int.h"

#include "modeller/shell/shell.h"

#include "platform/base/str.h"
#include "platform/base/val_types.h"

#include <algorithm>
#include <cstring>

namespace colp {

// Reads plain values and follows links for the pages without making them test anything first. A
// missing database, an unknown attribute, or a null or vanished occurrence yields the empty
// result: "", 0, false or a null occurrence. vrai builds on entier, and suivre_unifie on suivre
// once it has found the attribute that fits the occurrence's concept.
contexte_module* ctx() { return qor_ctx(); }

std::string texte(bd_base* b, const ii& o, const meta_attr* a)
{
    if (!b || !a || ii_est_nul(&o) || !bd_pii_existe(b, &o)) return {};
    bd_valeur v{};
    bdut_consulter(b, &o, a, &v);
    std::string r;
    if (!(v.flags & BD_VAL_NUL) && v.type) {
        // Zero-filled and larger than the limit; the text is then cut to STR_TAILLE_VALEUR - 1
        // characters.
        std::vector<char> t(STR_TAILLE_VALEUR + 16, 0);
        to_str(ctx(), t.data(), v.type, bd_val(&v));
        t[STR_TAILLE_VALEUR - 1] = 0;
        r = t.data();
    }
    // Comes after the text has been copied out, and runs for null values too.
    bd_mem_incr_decr(ctx(), &v, 0);
    return r;
}

uint32_t entier(bd_base* b, const ii& o, const meta_attr* a, bool* nul)
{
    // Set before the tests, so an early return reports null.
    if (nul) *nul = true;
    if (!b || !a || ii_est_nul(&o) || !bd_pii_existe(b, &o)) return 0;
    bd_valeur v{};
    bdut_consulter(b, &o, a, &v);
    const bool vide = (v.flags & BD_VAL_NUL) != 0 || !v.type;
    uint32_t n = 0;
    if (!vide) {
        // At most four bytes are copied into a zeroed number. A two-byte value of all ones gives
        // 65535, not -1.
        std::memcpy(&n, bd_val(&v), std::min<size_t>(sizeof n, v.type->longueur));
        if (v.type->longueur == 2) n &= 0xFFFF;
        if (v.type->longueur == 1) n &= 0xFF;
    }
    bd_mem_incr_decr(ctx(), &v, 0);
    if (nul) *nul = vide;
    return n;
}

bool vrai(bd_base* b, const ii& o, const meta_attr* a)
{
    bool nul = true;
    const uint32_t n = entier(b, o, a, &nul);
    return !nul && n != 0;
}

bool suivre(bd_base* b, const ii& o, const meta_attr* a, ii* sortie)
{
    *sortie = ii{};
    // The output is cleared before o is tested, so o and *sortie must not be the same variable:
    // the link would then be reported as missing.
    ii x{};
    if (!b || !a || ii_est_nul(&o) || !bd_pii_existe(b, &o) || bdut_join(b, &o, a, &x) == 0 || ii_est_nul(&x))
        return false;
    *sortie = x;
    return true;
}

bool suivre_unifie(bd_base* b, const ii& o, const meta_attr* modele, ii* sortie)
{
    *sortie = ii{};
    if (!b || !modele || !modele->pmattr_uniq || ii_est_nul(&o) || !bd_pii_existe(b, &o)) return false;
    const meta_comp* c = ii_to_pmcomp(b, o.objet);
    // The attribute is looked up on the occurrence's own concept by the model's unified name, so a
    // column's attribute can serve for another concept that has its counterpart.
    const meta_attr* a = c ? bd_find_pmattr_tf(ctx(), c, modele->pmattr_uniq, bd_tool_filter(ctx())) : nullptr;
    return a && suivre(b, o, a, sortie);
}

bool principale(fenetre page, ii* occ)
{
    *occ = ii{};
    bd_base* b = ecran_db_get(page);
    ii o{};
    // An occurrence the page names but the database does not hold counts as none.
    if (!b || !ecran_table_principale(page, &o) || ii_est_nul(&o) || !bd_pii_existe(b, &o)) return false;
    *occ = o;
    return true;
}

}  // namespace colp
