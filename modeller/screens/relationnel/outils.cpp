/*
** modeller/screens/relationnel/outils.cpp  --  the small look-ups the folder's pages share
**
** Interface (relationnel_int.h):  prel::ctx, entier, suivre, nombre, item_nombre, envoyer,
**                                 bord_droit_poser, table_nommee
*/
#include "modeller/screens/relationnel/relationnel_int.h"

#include "modeller/screens/ecran_int.h"
#include "modeller/shell/shell.h"

#include "platform/base/gui/dlg.h"
#include "platform/base/gui/fen.h"

#include <algorithm>
#include <cstring>

namespace prel {

namespace {

/* How far left of the item that follows it a shortened field ends, in dialog pixels. */
constexpr int32_t ECART = 200;

}  // namespace

contexte_module* ctx() { return qor_ctx(); }

bool nombre(const bd_valeur* v, uint32_t* n)
{
    *n = 0;
    if (!v || (v->flags & BD_VAL_NUL) || !v->type) return false;
    // At most four bytes are copied into a number already set to 0, so a shorter value leaves the
    // other bytes at 0 and a longer one gives only its first four.
    std::memcpy(n, bd_val(v), std::min<size_t>(sizeof *n, v->type->longueur));
    if (v->type->longueur == 2) *n &= 0xFFFF;
    if (v->type->longueur == 1) *n &= 0xFF;
    return true;
}

uint32_t entier(bd_base* b, const ii& o, const meta_attr* a, bool* nul)
{
    // Set before the checks so that the early return, for want of a base, attribute or occurrence,
    // reads as null; the result 0 alone can't be told from a stored 0.
    if (nul) *nul = true;
    if (!b || !a || ii_est_nul(&o) || !bd_pii_existe(b, &o)) return 0;
    bd_valeur v{};
    bdut_consulter(b, &o, a, &v);
    uint32_t n = 0;
    const bool present = nombre(&v, &n);
    bd_mem_incr_decr(ctx(), &v, 0);
    if (nul) *nul = !present;
    return n;
}

bool suivre(bd_base* b, const ii& o, const meta_attr* a, ii* sortie)
{
    ii x{};
    // The tests run left to right, so the join is tried only on an existing occurrence; a join
    // that leads to a null occurrence counts as no link.
    bool oui = b && a && !ii_est_nul(&o) && bd_pii_existe(b, &o) && bdut_join(b, &o, a, &x) != 0 && !ii_est_nul(&x);
    *sortie = oui ? x : ii_de_objet(0);
    return oui;
}

bool item_nombre(fenetre f, int32_t item, uint32_t* n)
{
    *n = 0;
    const std::string t = dlg_libelle(f, item);
    // Ten digits are enough for 4294967295 and keep the 64-bit sum from overflowing; a longer text
    // is refused even when the excess is leading zeros.
    if (t.empty() || t.size() > 10) return false;
    uint64_t x = 0;
    for (char c : t) {
        if (c < '0' || c > '9') return false;
        x = x * 10 + uint64_t(c - '0');
    }
    // 4294967296 has ten digits and gets through the loop, but does not fit 32 bits.
    if (x > UINT32_MAX) return false;
    *n = uint32_t(x);
    return true;
}

int envoyer(fenetre f, int code, int32_t item)
{
    fen_evt e{};
    e.w[0] = code;
    e.w[1] = item;
    return fm_send(f, &e);
}

void bord_droit_poser(fenetre f, int32_t champ, bool avant, int32_t repere_gauche, int32_t repere_droit)
{
    rect r{}, ref{};
    dlg_get_item_rect(f, champ, &r);
    if (avant) {
        dlg_get_item_rect(f, repere_gauche, &ref);
        r.x2 = ref.x1 - ECART;
    } else {
        dlg_get_item_rect(f, repere_droit, &ref);
        r.x2 = ref.x2;
    }
    // With the following item at 500 the edge comes to 300: a field starting at 100 is resized,
    // one starting at 320 keeps its old rectangle.
    if (r.x2 > r.x1) dlg_set_item_rect(f, champ, &r);
}

const meta_table* table_nommee(fenetre f, const char* nom)
{
    hmem h = page_ecran(f);
    if (!h) return nullptr;
    ecran_tenu s(h);
    for (const meta_table* t : s->ecran->ppmtable)
        if (t->nom && std::strcmp(t->nom, nom) == 0) return t;
    return nullptr;
}

}  // namespace prel
