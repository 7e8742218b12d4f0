/*
** repository/api/bdut_seq.cpp  --  sequence numbers: renumbering, moving one occurrence, virtual concepts
**
** Ordered lists (a table's columns, an index's members) keep their order in
** a 16-bit sequence attribute numbered with gaps, so that a move usually
** writes one number (the middle of the gap); only when no number is free
** are the siblings numbered again.  Renumbering collects the siblings
** first and writes after: writing a key while walking its own index would
** move the members under the walk.
**
** Interface (bd.h):  bdut_renum, bdut_renum_aux, bdut_renum_move, bd_virtualise
** Calls:  bd_prog_*.cpp (the siblings' query program), ii_enum.cpp, bdut_acces.cpp, lookups
*/
#include "repository/api/bd_int.h"
#include "repository/api/bd_occ_int.h"
#include "repository/api/bdut_int.h"

#include "platform/base/erreur.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

/* A sequence number, or -1 for null. */
int64_t lire_seq(bd_base* base, const ii* occ, const meta_attr* seq)
{
    bd_valeur v{};
    if (bdut_consulter(base, occ, seq, &v) & BD_VAL_NUL) return -1;
    uint16_t n = 0;
    std::memcpy(&n, bd_val(&v), sizeof n);
    return n;
}

void ecrire_seq(bd_base* base, const ii* occ, const meta_attr* seq, uint32_t n)
{
    bd_valeur v{};
    v.type = seq->pmtype;
    uint16_t m = uint16_t(n);
    std::memcpy(bd_val(&v), &m, sizeof m);
    bdut_modifier(base, occ, seq, &v);
}

ii occ_de(db_objet o)
{
    ii r{};
    ii_poser(&r, o);
    return r;
}

/* Numbers the list in order from `debut`, the step halved until the
** numbers stay below the limit; `nuls` (when given) marks the places that
** keep their null.  With no step that fits, numbers by 1 as far as they go. */
void numeroter(bd_base* base, const std::vector<db_objet>& liste, const std::vector<bool>* nuls,
               const meta_attr* seq, uint32_t debut, uint32_t pas)
{
    if (!pas) return;
    uint64_t nb = liste.size();
    while (pas > 1 && nb && debut + (nb - 1) * uint64_t(pas) >= BD_SEQ_MAX) pas /= 2;
    uint64_t n = debut;
    for (size_t i = 0; i < liste.size(); ++i, n += pas) {
        if (nuls && (*nuls)[i]) continue;
        if (n >= BD_SEQ_MAX) return;
        ii o = occ_de(liste[i]);
        ecrire_seq(base, &o, seq, uint32_t(n));
    }
}

/* The occurrences of the collection under the owner whose leading keys
** (all but the last) equal those of `modele`, in the collection's order. */
std::vector<db_objet> freres(bd_base* base, const ii* proprietaire, const meta_coll* coll, const ii* modele)
{
    contexte_module* ctx = base->ctx;
    std::vector<const meta_attr*> cles = bdut_cles_de(coll);
    size_t nb_tete = cles.empty() ? 0 : cles.size() - 1;
    std::vector<bd_valeur> tete(nb_tete);
    a_la_sortie liberer([&] {
        for (bd_valeur& v : tete) bd_mem_incr_decr(ctx, &v, 0);
    });
    for (size_t i = 0; i < nb_tete; ++i) bdut_consulter(base, modele, cles[i], &tete[i]);

    bd_programme* prog = nullptr;
    bd_ouvrir(ctx, &prog);
    a_la_sortie liberer_prog([&] { bd_libere(ctx, prog); });
    if (coll->pmdir_tri) bd_global(ctx, BD_OP_SJOIN, bd_arg(0), coll, bd_arg(1));
    else bd_global(ctx, BD_OP_STABLE, coll, bd_arg(1));
    for (size_t i = 0; i < nb_tete; ++i) {
        bd_global(ctx, BD_OP_CONSULTER, bd_arg(1), cles[i], bd_tmp(uint32_t(i)));
        bd_global(ctx, BD_OP_EQ, bd_tmp(uint32_t(i)), bd_arg(uint32_t(2 + i)));
        if (i) bd_global(ctx, BD_OP_AND);
    }
    bd_fermer(ctx);
    ii x{};
    std::vector<void*> args{const_cast<ii*>(proprietaire), &x};
    for (bd_valeur& v : tete) args.push_back(&v);
    std::vector<db_objet> r;
    bd_run_garde run(bd_exec_indirect(base, prog, args.data()));
    while (bd_suivant(run.get())) r.push_back(x.objet);
    return r;
}

/* 1 when the occurrence's link along the sort direction leads to the owner. */
bool sous_proprietaire(bd_base* base, const ii* occ, const ii* proprietaire, const meta_coll* coll)
{
    if (!coll->pmdir_tri || !coll->pmdir_tri->pmattr) return true;
    ii p{}, niveau{};
    bdut_join(base, occ, coll->pmdir_tri->pmattr, &p);
    const meta_comp* dest = coll->pmdir_tri->pmcomp_dest;
    if (ii_est_nul(&p) || ii_est_nul(proprietaire)) return false;
    if (dest && !bdut_get_ii_hier2(base, proprietaire, dest, &niveau)) return false;
    return p.objet == (dest ? niveau.objet : proprietaire->objet);
}

} // namespace

void bdut_renum_aux(bd_base* base, const ii* proprietaire, const meta_coll* coll, const meta_attr* seq,
                    uint32_t debut, uint32_t pas, uint32_t sauter_nuls)
{
    data_base_switch(base);
    if (!pas || !coll || !seq) return;
    std::vector<db_objet> liste;
    std::vector<bool> nuls;
    ii x{};
    ii_enum e;
    ii_enum_debut(base, &e, II_ENUM_COLL, proprietaire, coll, &x);
    while (ii_enum_suivant(&e)) {
        liste.push_back(x.objet);
        nuls.push_back(sauter_nuls && lire_seq(base, &x, seq) < 0);
    }
    ii_enum_fin(&e);
    numeroter(base, liste, &nuls, seq, debut, pas);
}

void bdut_renum(bd_base* base, const ii* proprietaire, const meta_comp* comp, const meta_attr* seq, uint32_t debut,
                uint32_t pas)
{
    data_base_switch(base);
    const meta_coll* coll = bdut_coll_de_cle(base, comp, seq, proprietaire);
    if (!coll) raise_erreur_avec_msg(base->ctx, ERR_PRECONDITION, "no collection ordered by the sequence attribute");
    bdut_renum_aux(base, proprietaire, coll, seq, debut, pas, 0);
}

void bdut_renum_move(bd_base* base, const ii* proprietaire, const meta_coll* coll, const ii* precedent,
                     const ii* occ, uint32_t debut, uint32_t pas)
{
    data_base_switch(base);
    std::vector<const meta_attr*> cles = bdut_cles_de(coll);
    if (cles.empty()) raise_erreur_avec_msg(base->ctx, ERR_PRECONDITION, "a collection without key");
    const meta_attr* seq = cles.back();
    std::vector<db_objet> liste = freres(base, proprietaire, coll, occ);
    liste.erase(std::remove(liste.begin(), liste.end(), occ->objet), liste.end());
    auto numero = [&](db_objet o) {
        ii x = occ_de(o);
        return lire_seq(base, &x, seq);
    };

    size_t place;    /* where the occurrence goes when the siblings are renumbered */
    if (!precedent) {
        /* After the last sibling: the highest number among them. */
        int64_t dernier = -1;
        size_t i_dernier = 0;
        for (size_t i = 0; i < liste.size(); ++i)
            if (int64_t n = numero(liste[i]); n >= dernier) dernier = n, i_dernier = i + 1;
        int64_t neuf = liste.empty() ? debut : dernier < 0 ? debut : dernier + pas;
        if (neuf < int64_t(BD_SEQ_MAX)) {
            ecrire_seq(base, occ, seq, uint32_t(neuf));
            return;
        }
        place = i_dernier;
    } else {
        int64_t b = 0;
        if (!ii_est_nul(precedent) && sous_proprietaire(base, precedent, proprietaire, coll))
            b = std::max<int64_t>(numero(precedent->objet), 0);
        /* The first sibling numbered above b. */
        size_t i_suivant = liste.size();
        int64_t c = -1;
        for (size_t i = 0; i < liste.size(); ++i) {
            int64_t n = numero(liste[i]);
            if (n >= b + 1 && (c < 0 || n < c)) c = n, i_suivant = i;
        }
        int64_t neuf = c >= 0 ? (c - b > 1 ? (b + c) / 2 : -1) : b + pas;
        if (neuf >= 0 && neuf < int64_t(BD_SEQ_MAX)) {
            ecrire_seq(base, occ, seq, uint32_t(neuf));
            return;
        }
        if (ii_est_nul(precedent)) {
            place = 0;
        } else {
            auto it = std::find(liste.begin(), liste.end(), precedent->objet);
            place = it != liste.end() ? size_t(it - liste.begin()) + 1 : i_suivant;
        }
    }
    liste.insert(liste.begin() + std::ptrdiff_t(std::min(place, liste.size())), occ->objet);
    numeroter(base, liste, nullptr, seq, debut, pas);
}

void bd_virtualise(contexte_module* ctx, meta_comp* comp)
{
    constexpr uint16_t VIRTUEL = 64;
    comp->flags |= VIRTUEL;
    auto a_un_role = [](const meta_comp* c) {
        for (const meta_coll_dir* cd : c->ppmcoll_dir)
            if (cd->pmattr_role && cd->pmattr_role->pmtype && cd->pmattr_role->pmtype->define == DEF_ROLE) return true;
        return false;
    };
    auto comps = meta_records<meta_comp>(bd_meta_exiger(ctx));
    for (bool change = true; change;) {
        change = false;
        for (meta_comp& c : comps) {
            if (!c.tool_filter || !(c.flags & VIRTUEL)) continue;
            for (const meta_coll_dir* cd : c.ppmcoll_dir)
                for (const meta_dir* d : cd->ppmdir) {
                    meta_comp* o = d->pmcomp_orig;
                    if (!d->tool_filter || !o || (o->flags & VIRTUEL) || !a_un_role(o)) continue;
                    o->flags |= VIRTUEL;
                    change = true;
                }
        }
    }
}
