/*
** modeller/modelfile/upgrade/acces.cpp  --  the reads and writes the upgrade steps share
**
** Interface (upgrade_int.h):  upg::base, upg::mot, upg::mot_poser, upg::lien_poser, upg::suivre,
**                             upg::nb_voisins, upg::liens, upg::occurrences, upg::schemas,
**                             upg::sous_zone_de_sequence, upg::listes_ajouter, upg::base_depot,
**                             upg::defauts_remplir
*/
#include "modeller/modelfile/upgrade/upgrade_int.h"

#include "modeller/behaviour/comportement.h"
#include "modeller/shell/occs_listes.h"

namespace upg {

// Gives the upgrade steps one way to reach the current base: attributes are named by concept and
// attribute text, which mf::attr resolves on each call. The base is likewise looked up anew each
// time, so no state is kept here between calls. Single reads copy the number out and release the
// value, while list reads copy the whole enumeration into a vector and close it first, so a caller
// can write while looping over the result.
bd_base* base() { return data_base_courante(mf::ctx()); }

// A null value and a stored zero both return 0; only `nul` tells them apart. A value longer than
// four bytes gives just its first four.
uint32_t mot(const ii& occ, const char* c, const char* a, bool* nul)
{
    bd_valeur v{};
    bdut_consulter(base(), &occ, mf::attr(c, a), &v);
    uint32_t n = 0;
    bool vide = (v.flags & BD_VAL_NUL) != 0;
    if (!vide && v.type) {
        switch (v.type->longueur) {
        case 1: n = *static_cast<const uint8_t*>(bd_val(&v)); break;
        case 2: { uint16_t x; std::memcpy(&x, bd_val(&v), 2); n = x; break; }
        default: std::memcpy(&n, bd_val(&v), std::min<size_t>(4, v.type->longueur)); break;
        }
    }
    // The number and the null flag are already copied out, so the reference taken by the read can
    // go.
    bd_mem_incr_decr(base()->ctx, &v, 0);
    if (nul) *nul = vide;
    return vide ? 0 : n;
}

// The number is cut to the attribute's own width: 300 written to a one-byte attribute is stored as
// 44. The attribute must exist, as its type is read at once.
void mot_poser(const ii& occ, const char* c, const char* a, uint32_t n)
{
    const meta_attr* x = mf::attr(c, a);
    bd_valeur v{};
    v.type = x->pmtype;
    switch (v.type->longueur) {
    case 1: *static_cast<uint8_t*>(bd_val(&v)) = uint8_t(n); break;
    case 2: { uint16_t y = uint16_t(n); std::memcpy(bd_val(&v), &y, 2); break; }
    default: std::memcpy(bd_val(&v), &n, std::min<size_t>(4, v.type->longueur)); break;
    }
    // The write takes the value over, so nothing is released here, unlike in mot.
    bdut_modifier(base(), &occ, x, &v);
}

void lien_poser(const ii& occ, const char* c, const char* a, const ii& cible)
{
    bd_valeur v = bd_valeur_lien(mf::attr(c, a), est_nul(cible) ? nullptr : &cible);
    bdut_modifier(base(), &occ, mf::attr(c, a), &v);
}

ii suivre(const ii& occ, const char* c, const char* a)
{
    ii x{};
    if (!bdut_join(base(), &occ, mf::attr(c, a), &x)) return ii_nul();
    return x;
}

uint32_t nb_voisins(const ii& occ, const char* c, const char* a)
{
    uint32_t n = 0;
    bdut_nb_voisins(base(), &occ, mf::attr(c, a), &n);
    return n;
}

std::vector<ii> liens(const ii& occ, const char* c, const char* a)
{
    std::vector<ii> r;
    ii x{};
    ii_enum e;
    // Each step of the enumeration refills `x`, hence the copy pushed per turn.
    ii_enum_debut(base(), &e, 0, &occ, mf::attr(c, a), &x);
    while (ii_enum_suivant(&e)) r.push_back(x);
    ii_enum_fin(&e);
    return r;
}

std::vector<ii> occurrences(const ii& proprietaire, const char* c)
{
    std::vector<ii> r;
    ii x{};
    ii_enum e;
    ii_enum_debut(base(), &e, II_ENUM_COMP, &proprietaire, mf::comp(c), &x);
    while (ii_enum_suivant(&e)) r.push_back(x);
    ii_enum_fin(&e);
    return r;
}

// Breadth first, the model at the head, so a parent precedes the sub-schemas found through it. The
// loop goes by index because the vector grows under it.
std::vector<ii> schemas(const ii& modele)
{
    std::vector<ii> r{modele};
    /* A damaged file can make a schema its own ancestor: each is taken once. */
    for (size_t i = 0; i < r.size(); ++i)
        for (const ii& s : liens(r[i], "repres_velq", "les_repres_velq_so"))
            if (std::none_of(r.begin(), r.end(), [&](const ii& t) { return t.objet == s.objet; })) r.push_back(s);
    return r;
}

bool sous_zone_de_sequence(const ii& zone, uint32_t sequence)
{
    for (const ii& sz : liens(zone, "zone", "les_sous_zone")) {
        bool nul = false;
        // Without the null test, a search for sequence 0 would match a sub-zone that has none.
        if (mot(sz, "sous_zone", "sequence", &nul) == sequence && !nul) return true;
    }
    return false;
}

void listes_ajouter(const ii& schema, const ii& second, uint32_t premiere, uint32_t derniere)
{
    occs_listes_charger(base(), nullptr, nullptr, premiere, derniere, &schema, &second);
}

bool base_depot()
{
    bd_base* b = base();
    return b && b->partage != 0;
}

// Completes the occurrences linked to `occ`, one level down, not `occ` itself.
void defauts_remplir(const ii& occ)
{
    bd_base* b = base();
    const meta_comp* c = ii_to_pmcomp(b, occ.objet);
    if (!c) return;
    std::vector<const meta_attr*> attributs;
    for (const meta_attr* a : c->ppmattr)
        if (a && a->pmtype && a->pmtype->define == 7 && (a->tool_filter & 3) && a->pmdir) attributs.push_back(a);
    for (const meta_attr* a : attributs) {
        // Gathered before any default is written, so the enumeration is closed by then.
        std::vector<ii> lies;
        ii x{};
        ii_enum e;
        ii_enum_debut(b, &e, 0, &occ, a, &x);
        while (ii_enum_suivant(&e)) lies.push_back(x);
        ii_enum_fin(&e);
        for (const ii& l : lies) {
            const meta_comp* lc = ii_to_pmcomp(b, l.objet);
            if (lc) descripteurs_defaut_completer(b, &l, lc->numero, lc, true);
        }
    }
}

}  // namespace upg
