/*
** modeller/dictionary/hvk/dico_outils.cpp  --  what every file of the dictionary link reads and writes
**
** Interface (dico_int.h):  hvk::ctx, hvk::lien, hvk::membres, hvk::cle_lire, hvk::entier_lire,
**                          hvk::valeur_lire, hvk::valeur_ecrire, hvk::attr_copier, hvk::valeur_nulle,
**                          hvk::estampillage_suspension, hvk::texte_ressource, hvk::fenetre_haute
** Calls:  repository/api, platform/base (resources), modeller/behaviour (the stamps' switch)
*/
#include "modeller/dictionary/hvk/dico_int.h"

#include "modeller/behaviour/comportement.h"
#include "platform/base/gui/fen.h"
#include "platform/base/res.h"
#include "platform/base/str.h"

#include <algorithm>
#include <cstring>

namespace hvk {

contexte_module* ctx() { return qor_ctx(); }

int lien(bd_base* base, const ii* occ, const meta_attr* a, ii* sortie)
{
    *sortie = ii{};
    sortie->flags = II_NUL;
    if (!occ || ii_est_nul(occ)) return 0;
    return bdut_join(base, occ, a, sortie) && !ii_est_nul(sortie) ? 1 : 0;
}

std::vector<ii> membres(bd_base* base, const ii* occ, const meta_attr* collection)
{
    std::vector<ii> r;
    if (!occ || ii_est_nul(occ)) return r;
    ii x{};
    ii_enum e;
    ii_enum_debut(base, &e, 0, occ, collection, &x);
    try {
        while (ii_enum_suivant(&e)) r.push_back(x);
    } catch (...) {
        ii_enum_fin(&e);
        throw;
    }
    ii_enum_fin(&e);
    return r;
}

val_ts cle_lire(bd_base* base, const ii* occ, const meta_attr* a)
{
    bd_valeur v{};
    bdut_consulter(base, occ, a, &v);
    val_ts t{};
    if (!(v.flags & BD_VAL_NUL)) std::memcpy(&t, bd_val(&v), std::min<size_t>(sizeof t, v.type->longueur));
    return t;
}

uint32_t entier_lire(bd_base* base, const ii* occ, const meta_attr* a)
{
    bd_valeur v{};
    bdut_consulter(base, occ, a, &v);
    const uint32_t n = shell::entier_de(v);
    bd_mem_incr_decr(base->ctx, &v, 0);
    return n;
}

bd_valeur valeur_lire(bd_base* base, const ii* occ, const meta_attr* a)
{
    bd_valeur v{};
    bdut_consulter(base, occ, a, &v);
    return v;
}

void valeur_ecrire(bd_base* base, const ii* occ, const meta_attr* a, bd_valeur* v)
{
    /* The value may come from an attribute of another concept: the type is
    ** the same kind, the record must name the target's. */
    if (v->flags & BD_VAL_NUL) {
        bd_mem_incr_decr(base->ctx, v, 0);
        bd_valeur n = valeur_nulle(a);
        bdut_modifier(base, occ, a, &n);
        return;
    }
    if (v->type != a->pmtype && v->type && a->pmtype) {
        /* Two attributes of one meaning may be stored in types of other
        ** widths: the value goes through its text. */
        std::vector<char> t(STR_TAILLE_VALEUR, 0);
        to_str(base->ctx, t.data(), v->type, bd_val(v));
        bd_mem_incr_decr(base->ctx, v, 0);
        bd_valeur w = shell::valeur_de_texte(base->ctx, a, t.data());
        bdut_modifier(base, occ, a, &w);
        return;
    }
    bdut_modifier(base, occ, a, v);
}

void attr_copier(bd_base* base, const ii* source, const meta_attr* as, const ii* cible, const meta_attr* ac)
{
    bd_valeur v = valeur_lire(base, source, as);
    valeur_ecrire(base, cible, ac, &v);
}

bd_valeur valeur_nulle(const meta_attr* a)
{
    bd_valeur v{};
    v.type = a->pmtype;
    v.flags = BD_VAL_NUL;
    return v;
}

estampillage_suspension::estampillage_suspension() : avant_(dico_synchro_en_cours) { dico_synchro_en_cours = 1; }
estampillage_suspension::~estampillage_suspension() { dico_synchro_en_cours = avant_; }

std::string texte_ressource(uint32_t id)
{
    const res_entree* r = res_trouver(ctx(), nullptr, 3000, id);
    if (!r || !r->octets || !r->taille) return {};
    std::string t(static_cast<const char*>(r->octets), r->taille);
    const size_t fin = t.find('\0');
    if (fin != std::string::npos) t.resize(fin);
    return t;
}

fenetre fenetre_haute()
{
    if (fenetre f = fen_get_top(ctx(), FEN_DOCUMENT)) return f;
    return fen_get_top(ctx(), FEN_BUREAU);
}

}  // namespace hvk
