/*
** modeller/relational/presentation/presentation_compiler.cpp  --  access paths as query programs, and their runs
**
** A zone's path becomes one program (the box in argument 0, the last two
** steps' targets in arguments 1 and 2), and all its sub-zone paths another
** (the row in argument 0, sub-zone k's value in argument 2k + 2), so that a
** box is laid out with one run per zone and one per row.  Paths come from
** model data: each is checked against the meta-model before it is compiled,
** and a path that cannot be followed is left out, its zone or cell empty.
**
** Interface (presentation.h):  zone_lignes_lire, zone_valeurs_lire, presentation_programme_imprimer
** Interface (presentation_int.h):  zone_compiler, sous_zones_compiler
*/
#include "modeller/relational/presentation/presentation_int.h"

#include "platform/base/mm.h"

#include <cstring>

using namespace pz;

namespace {

/* Slots beyond the arguments, so that a program never reads past the buffer. */
constexpr uint32_t RESERVE_VALEURS = 4;

const meta_comp* rg_table() { return cpt::ref_comp{"rg_table"}(); }

bool est_lien(const void* attribut)
{
    if (!attribut || est_calcule(attribut)) return false;
    const meta_type* t = static_cast<const meta_attr*>(attribut)->pmtype;
    return t && (t->define == 7 || t->define == 11 || t->define == 20);
}

/* Whether the step's attribute can be read on an occurrence of `courant` (unknown: yes). */
bool applicable(const void* attribut, const meta_comp* courant)
{
    const meta_comp* c = est_calcule(attribut) ? static_cast<const meta_attr_calc*>(attribut)->pmcomp
                                               : static_cast<const meta_attr*>(attribut)->pmcomp;
    if (!courant || !c || c == courant) return true;
    bd_base* base = data_base_courante(ctx());
    return base && (bd_is_descendent_of(base, courant, c) || bd_is_descendent_of(base, c, courant));
}

/* The test of command 8: the occurrence's concept number equals the constant. */
uint32_t concept_egal(contexte_module* c, const bd_valeur* occ, const bd_valeur* numero)
{
    bd_base* base = data_base_courante(c);
    if (!base || (occ->flags & BD_VAL_NUL)) return 0;
    ii x{};
    std::memcpy(&x, occ, sizeof x);
    const meta_comp* comp = ii_est_nul(&x) ? nullptr : ii_to_pmcomp(base, x.objet);
    uint32_t n = 0;
    std::memcpy(&n, bd_val(numero), sizeof n);
    return comp && comp->numero == n ? 1 : 0;
}

/* A zone path can be compiled: every command known, every attribute found,
** links where the path goes on, collections where the order asks for one. */
bool zone_chemin_valide(const zone_rec& z)
{
    const meta_comp* courant = rg_table();
    for (size_t i = 0; i < z.acces.size(); ++i) {
        const acces_zone_rec& a = z.acces[i];
        bool dernier = i + 1 == z.acces.size();
        if (a.commande < 1 || a.commande > 8 || !a.attribut) return false;
        if (a.commande == 1 ? !dernier : !est_lien(a.attribut)) return false;
        if ((a.commande == 3 || (a.commande >= 5 && a.commande <= 7)) && !a.collection) return false;
        if (!applicable(a.attribut, courant)) return false;
        courant = cible_de(a.attribut);
    }
    return true;
}

}  // namespace

namespace pz {

void zone_compiler(zone_rec* z)
{
    z->attribut_liste = z->acces.empty() ? nullptr : z->acces.back().attribut;
    if (z->acces.empty()) return;
    if (!zone_chemin_valide(*z)) {
        z->invalide = 1;
        return;
    }
    contexte_module* c = ctx();
    const size_t n = z->acces.size();
    try {
        bd_ouvrir(c, &z->programme);
        uintptr_t entree = bd_arg(0);
        uint32_t tmp = 0, tests = 0;
        for (size_t i = 0; i < n; ++i) {
            const acces_zone_rec& a = z->acces[i];
            uintptr_t sortie = i + 1 == n ? bd_arg(2) : i + 2 == n ? bd_arg(1) : bd_tmp(tmp++);
            switch (a.commande) {
            case 1: bd_global(c, BD_OP_CONSULTER, entree, op(a.attribut), sortie); break;
            case 3: case 5: case 6: case 7: bd_global(c, BD_OP_SJOIN, entree, op(a.collection), sortie); break;
            case 4:
                bd_global(c, BD_OP_JOIN, entree, op(a.attribut), sortie);
                bd_global(c, BD_OP_OUTER);
                break;
            default:
                bd_global(c, BD_OP_JOIN, entree, op(a.attribut), sortie);
                if (a.commande == 8 && a.a_constante) {
                    bd_valeur k{};
                    k.type = bd_pmtype_from_nom(c, "UDINT");
                    std::memcpy(bd_val(&k), &a.constante, sizeof a.constante);
                    bd_global(c, BD_OP_CMP, op(reinterpret_cast<const void*>(&concept_egal)), sortie, bd_constant(c, &k));
                    if (++tests >= 2) bd_global(c, BD_OP_AND);
                }
                break;
            }
            entree = sortie;
        }
        if (n == 1) bd_global(c, BD_OP_DUPL, bd_arg(1), bd_arg(0));
        bd_fermer(c);
    } catch (const erreur_qor&) {
        /* What the meta-model refuses makes an empty zone, not a broken window. */
        if (z->programme) bd_libere(c, z->programme);
        z->programme = nullptr;
        z->invalide = 1;
    }
}

void sous_zones_compiler(zone_rec* z)
{
    contexte_module* c = ctx();
    const meta_comp* ligne = z->acces.empty() ? rg_table() : cible_de(z->acces.back().attribut);
    if (!z->acces.empty() && z->acces.back().commande == 1) ligne = nullptr;
    /* Check every path first: a cell that cannot be followed shows nothing. */
    for (sous_zone_rec& s : z->sous_zones) {
        s.attribut = nullptr;
        const meta_comp* courant = ligne;
        bool bon = !s.acces.empty();
        for (size_t i = 0; bon && i < s.acces.size(); ++i) {
            const acces_sz_rec& a = s.acces[i];
            bool dernier = i + 1 == s.acces.size();
            bon = a.attribut && (a.commande == 1 || a.commande == 2 || a.commande == 4) &&
                  (a.commande == 1 ? dernier : est_lien(a.attribut)) && applicable(a.attribut, courant);
            if (bon) courant = cible_de(a.attribut);
        }
        if (bon) s.attribut = s.acces.back().attribut;
    }
    uint32_t nb_args = 2 * uint32_t(z->sous_zones.size()) + 3;
    z->valeurs = mm_alloc(c, tag4("ZON2"), sizeof(bd_valeur) * (nb_args + RESERVE_VALEURS), 1);
    bool vide = true;
    for (const sous_zone_rec& s : z->sous_zones) vide = vide && !s.attribut;
    if (vide) return;
    try {
        bd_ouvrir(c, &z->programme_sz);
        uint32_t tmp = 0;
        for (uint32_t k = 0; k < z->sous_zones.size(); ++k) {
            const sous_zone_rec& s = z->sous_zones[k];
            if (!s.attribut) continue;
            uintptr_t entree = bd_arg(0);
            const size_t n = s.acces.size();
            for (size_t i = 0; i < n; ++i) {
                const acces_sz_rec& a = s.acces[i];
                uintptr_t sortie = i + 1 == n ? bd_arg(2 * k + 2) : i + 2 == n ? bd_arg(2 * k + 1) : bd_tmp(tmp++);
                bd_global(c, a.commande == 1 ? BD_OP_CONSULTER : BD_OP_JOIN, entree, op(a.attribut), sortie);
                if (a.commande == 4) bd_global(c, BD_OP_OUTER);
                entree = sortie;
            }
            bd_global(c, BD_OP_DUPL, bd_arg(2 * k + 1), bd_arg(0));
        }
        bd_fermer(c);
    } catch (const erreur_qor&) {
        if (z->programme_sz) bd_libere(c, z->programme_sz);
        z->programme_sz = nullptr;
        for (sous_zone_rec& s : z->sous_zones) s.attribut = nullptr;
    }
}

}  // namespace pz

namespace {

bd_valeur* emplacements(zone_rec* z)
{
    return static_cast<bd_valeur*>(mm_ptr(ctx(), z->valeurs));
}

uint32_t nb_emplacements(const zone_rec* z)
{
    return uint32_t(mm_get_size(ctx(), z->valeurs) / sizeof(bd_valeur));
}

ii en_ii(const bd_valeur& v)
{
    ii x{};
    std::memcpy(&x, &v, sizeof x);
    x.type = bd_type_ii();
    return x;
}

}  // namespace

void zone_lignes_lire(bd_base* base, zone_rec* z, const ii* boite, std::vector<zone_ligne>* lignes)
{
    lignes->clear();
    if (z->invalide) return;
    if (z->acces.empty()) {
        if (!z->acces_by_vec) {
            lignes->push_back({*boite, *boite});
            return;
        }
        std::vector<ii> vec;
        if (z->fournisseur_vec) z->fournisseur_vec(boite, z->sequence, &vec, z->contexte);
        for (const ii& x : vec) lignes->push_back({*boite, x});
        return;
    }
    if (!z->programme) return;
    bd_valeur sorties[2] = {};
    void* args[3] = {const_cast<ii*>(boite), &sorties[0], &sorties[1]};
    try {
        bd_run_garde run(bd_exec_indirect(base, z->programme, args));
        while (bd_suivant(run.get())) lignes->push_back({en_ii(sorties[0]), en_ii(sorties[1])});
    } catch (const erreur_qor&) {
        /* A path the data cannot follow lists nothing rather than half a zone. */
        lignes->clear();
    }
}

void zone_valeurs_lire(bd_base* base, zone_rec* z, const ii* occurrence, std::vector<bd_valeur>* valeurs)
{
    valeurs->assign(z->sous_zones.size(), bd_valeur{});
    for (bd_valeur& v : *valeurs) v.flags = BD_VAL_NUL;
    if (!z->programme_sz || !z->valeurs) return;
    bd_valeur* e = emplacements(z);
    uint32_t nb = nb_emplacements(z);
    std::vector<void*> args(nb);
    for (uint32_t i = 0; i < nb; ++i) {
        e[i] = bd_valeur{};
        e[i].flags = BD_VAL_NUL;
        args[i] = &e[i];
    }
    args[0] = const_cast<ii*>(occurrence);
    try {
        bd_run_garde run(bd_exec_indirect(base, z->programme_sz, args.data()));
        if (!bd_suivant(run.get())) return;
        for (uint32_t k = 0; k < z->sous_zones.size(); ++k) {
            if (!z->sous_zones[k].attribut || 2 * k + 2 >= nb) continue;
            (*valeurs)[k] = e[2 * k + 2];
            bd_mem_incr_decr(ctx(), &(*valeurs)[k], 1);
        }
    } catch (const erreur_qor&) {
        for (bd_valeur& v : *valeurs) {
            bd_mem_incr_decr(ctx(), &v, 0);
            v = bd_valeur{};
            v.flags = BD_VAL_NUL;
        }
    }
}

void presentation_programme_imprimer(const zone_rec* z)
{
    bd_prog_print(ctx(), z->programme);
    bd_prog_print(ctx(), z->programme_sz);
}
