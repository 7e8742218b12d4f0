/*
** modeller/relational/presentation/presentation_charger.cpp  --  reading a box presentation into a window
**
** Four programs, prepared once per meta-model, read a presentation's zones,
** their steps and sub-zones; the paths are then compiled (presentation_compiler.cpp).
** A presentation is a handful of zones and a few dozen sub-zones, read once
** per window.  It comes from a model file, so whatever it holds is checked:
** a step naming nothing, a command out of range or a shape out of range
** gives an empty cell or zone, never a fault.
**
** Interface (presentation.h):  zones_requetes_init, zones_requetes_liberer, presentation_charger,
**     presentation_liberer, presentation_zone_derniere, zone_attribut_trouver
*/
#include "modeller/relational/presentation/presentation_int.h"

#include "platform/base/mm.h"
#include "platform/base/str.h"
#include "platform/base/val_types.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace pz {

// Reads an unsigned number of one, two or four bytes by the length of the value's type. A null or
// untyped value gives 0 and sets `nul`, which is how callers tell a stored 0 from nothing stored.
uint32_t entier(const bd_valeur& v, bool* nul)
{
    bool n = (v.flags & BD_VAL_NUL) || !v.type;
    if (nul) *nul = n;
    if (n) return 0;
    uint32_t r = 0;
    switch (v.type->longueur) {
    // The wider cases go through memcpy, so the value's bytes need no particular alignment.
    case 1: r = *static_cast<const uint8_t*>(bd_val(&v)); break;
    case 2: { uint16_t x; std::memcpy(&x, bd_val(&v), 2); r = x; break; }
    default: std::memcpy(&r, bd_val(&v), 4); break;
    }
    return r;
}

// Answers an empty string for a null value and for a type that has no conversion to text, so
// callers need no separate null test.
std::string texte(const bd_valeur& v)
{
    if ((v.flags & BD_VAL_NUL) || !v.type || !v.type->pmto_str) return "";
    char t[STR_TAILLE_VALEUR] = "";
    to_str(ctx(), t, v.type, bd_val(&v));
    return t;
}

// Tries stored attributes first, then calculated ones. Each answer is compared with the number
// asked, so a lookup that returns another attribute counts as not found. The caller gets a bare
// pointer and must ask est_calcule before casting it.
const void* attribut_de_numero(uint32_t numero)
{
    if (!numero) return nullptr;
    if (const meta_attr* a = bd_pmattr_from_numero_tf(ctx(), static_cast<const meta_comp*>(nullptr), numero,
                                                      bd_tool_filter(ctx())))
        if (a->numero == numero) return a;
    if (const meta_attr_calc* c = bd_pmattr_calc_from_numero(ctx(), nullptr, numero))
        if (c->numero == numero) return c;
    return nullptr;
}

bool est_calcule(const void* attribut)
{
    return attribut && is_good_pm(ctx(), attribut, MC_attr_calc);
}

uint32_t numero_de(const void* attribut)
{
    if (!attribut) return 0;
    if (est_calcule(attribut)) return static_cast<const meta_attr_calc*>(attribut)->numero;
    return static_cast<const meta_attr*>(attribut)->numero;
}

// Null for a calculated attribute and for one without a direction, that is, for anything that does
// not link to another component.
const meta_comp* cible_de(const void* attribut)
{
    if (!attribut || est_calcule(attribut)) return nullptr;
    const meta_attr* a = static_cast<const meta_attr*>(attribut);
    return a->pmdir ? a->pmdir->pmcomp_dest : nullptr;
}

}  // namespace pz

using namespace pz;

namespace {

/* Programs 0 to 3 read the presentation; 4 finds the read steps of a sub-zone. */
bd_programme* g_programmes[5];
// The repository generation g_programmes was built in; the pointers mean something only while it
// equals comportement_generation().
uint32_t g_generation = 0;

const meta_attr* A(const char* c, const char* a) { return cpt::ref_attr{c, a}(); }

// Emits into the program currently open, so it runs between bd_ouvrir and bd_fermer. In programs 0
// to 3 argument 0 is the owner, argument 1 the occurrence reached, and the attributes follow from
// 2 in the order listed. The readers index `v` by that order: in program 0 `commande` is v[2] and
// `sequence` v[5]. Moving a name here means renumbering its reader.
void emettre(uint32_t quel)
{
    contexte_module* c = ctx();
    auto lire = [&](const char* comp, std::initializer_list<const char*> noms, uint32_t premier) {
        uint32_t n = premier;
        for (const char* nom : noms) bd_global(c, BD_OP_CONSULTER, bd_arg(1), op(A(comp, nom)), bd_arg(n++));
    };
    switch (quel) {
    case 0:
        bd_global(c, BD_OP_JOIN, bd_arg(0), op(A("zone", "les_acces_zone")), bd_arg(1));
        lire("acces_zone", {"commande", "argument", "argument_extra", "sequence"}, 2);
        break;
    case 1:
        bd_global(c, BD_OP_JOIN, bd_arg(0), op(A("sous_zone", "les_acces_sz")), bd_arg(1));
        lire("acces_sz", {"commande", "argument", "sequence"}, 2);
        break;
    case 2:
        bd_global(c, BD_OP_JOIN, bd_arg(0), op(A("zone", "les_sous_zone")), bd_arg(1));
        lire("sous_zone",
             {"justification", "tronque", "combine", "format", "texte_si_null", "fonte", "active", "sequence", "ligne"}, 2);
        break;
    case 3:
        bd_global(c, BD_OP_JOIN, bd_arg(0), op(A("contenu", "les_zone")), bd_arg(1));
        lire("zone", {"active", "ligne", "sequence", "gap", "gap_if_empty", "acces_by_vec"}, 2);
        break;
    case 4: {
        // The null value is borrowed for its type only; clearing the flag and copying 1 in makes
        // it a constant comparable with `commande`. The copy is capped at the type's length.
        bd_valeur un = cpt::nul(A("acces_sz", "commande"));
        un.flags = 0;
        uint16_t v = 1;
        std::memcpy(bd_val(&un), &v, std::min<size_t>(sizeof v, un.type->longueur));
        bd_global(c, BD_OP_JOIN, bd_arg(0), op(A("contenu", "les_zone")), bd_tmp(0));
        bd_global(c, BD_OP_CONSULTER, bd_tmp(0), op(A("zone", "sequence")), bd_tmp(1));
        bd_global(c, BD_OP_JOIN, bd_tmp(0), op(A("zone", "les_sous_zone")), bd_tmp(2));
        bd_global(c, BD_OP_CONSULTER, bd_tmp(2), op(A("sous_zone", "sequence")), bd_tmp(3));
        // The step itself is output argument 3, the `x` that zone_attribut_trouver collects;
        // arguments 1 and 2 are the zone and sub-zone sequences to match.
        bd_global(c, BD_OP_JOIN, bd_tmp(2), op(A("sous_zone", "les_acces_sz")), bd_arg(3));
        bd_global(c, BD_OP_CONSULTER, bd_arg(3), op(A("acces_sz", "commande")), bd_tmp(4));
        bd_global(c, BD_OP_EQ, bd_tmp(1), bd_arg(1));
        bd_global(c, BD_OP_EQ, bd_tmp(3), bd_arg(2));
        bd_global(c, BD_OP_EQ, bd_tmp(4), bd_constant(c, &un));
        // Two ANDs join the three comparisons above: zone sequence, sub-zone sequence and command
        // must all match.
        bd_global(c, BD_OP_AND);
        bd_global(c, BD_OP_AND);
        break;
    }
    default:
        break;
    }
}

bd_programme* programme(uint32_t quel)
{
    // A change of generation must be noticed before any cached pointer is tested, since
    // bd_prog_invalide would otherwise be handed a program that no longer exists.
    if (g_generation != comportement_generation()) {
        /* Programs of an ended run went with its repository context. */
        for (bd_programme*& x : g_programmes) x = nullptr;
        g_generation = comportement_generation();
    }
    bd_programme*& p = g_programmes[quel];
    if (p && !bd_prog_invalide(ctx(), p)) return p;
    p = nullptr;
    bd_ouvrir(ctx(), &p);
    emettre(quel);
    bd_fermer(ctx());
    return p;
}

/* Runs a reading program on `proprietaire`; `ligne` sees arguments 1.. of each result. */
template <class F>
void parcourir(bd_base* base, uint32_t quel, const ii* proprietaire, uint32_t nb_sorties, F ligne)
{
    // One slot more than the outputs, so that sorties[i] matches program argument i; slot 0 stays
    // null because argument 0 is the owner. The same slots serve every result, so the callback
    // must copy, or take a reference on, whatever it keeps.
    std::vector<bd_valeur> sorties(nb_sorties + 1);
    for (bd_valeur& v : sorties) v.flags = BD_VAL_NUL;
    std::vector<void*> args(nb_sorties + 1);
    args[0] = const_cast<ii*>(proprietaire);
    for (uint32_t i = 1; i <= nb_sorties; ++i) args[i] = &sorties[i];
    bd_run_garde run(bd_exec_indirect(base, programme(quel), args.data()));
    while (bd_suivant(run.get())) ligne(sorties);
}

// Takes the leading bytes of an output value as an occurrence identifier and then sets the type
// itself. This relies on `ii` being laid out like the start of `bd_valeur`.
ii ii_de(const bd_valeur& v)
{
    ii x{};
    std::memcpy(&x, &v, sizeof x);
    x.type = bd_type_ii();
    return x;
}

// The whole text must be a number: "12" gives 12 and present, "12a" stops at the letter and gives
// 0 and absent, as does an empty text. "0" gives 0 but present, hence the separate flag.
uint32_t numero_texte(const bd_valeur& v, bool* present)
{
    std::string t = texte(v);
    char* fin = nullptr;
    unsigned long n = t.empty() ? 0 : std::strtoul(t.c_str(), &fin, 10);
    *present = !t.empty() && fin && *fin == 0;
    return *present ? uint32_t(n) : 0;
}

// Gives back the two references taken in sous_zones_lire, then marks the values null and clears
// the handle so that nothing released stays reachable from the record.
void sous_zone_liberer(sous_zone_rec& s)
{
    bd_mem_incr_decr(ctx(), &s.format, 0);
    bd_mem_incr_decr(ctx(), &s.texte_si_null, 0);
    s.format.flags = s.texte_si_null.flags = BD_VAL_NUL;
    if (s.items) mm_decr_refc(ctx(), s.items);
    s.items = 0;
}

void zone_liberer(zone_rec& z)
{
    for (sous_zone_rec& s : z.sous_zones) sous_zone_liberer(s);
    if (z.programme) bd_libere(ctx(), z.programme);
    if (z.programme_sz) bd_libere(ctx(), z.programme_sz);
    if (z.valeurs) mm_decr_refc(ctx(), z.valeurs);
    if (z.bloc) mm_decr_refc(ctx(), z.bloc);
    z.programme = z.programme_sz = nullptr;
    z.valeurs = z.bloc = 0;
}

void sous_zones_lire(bd_base* base, zone_rec& z, const ii* zone)
{
    // The sub-zones are collected first and their steps read afterwards, one run of program 1 per
    // sub-zone, once the run of program 2 has ended.
    std::vector<std::pair<ii, sous_zone_rec>> lues;
    parcourir(base, 2, zone, 10, [&](std::vector<bd_valeur>& v) {
        sous_zone_rec s{};
        s.justification = entier(v[2]);
        s.tronque = entier(v[3]) != 0;
        s.combine = entier(v[4]) != 0;
        s.format = v[5];
        s.texte_si_null = v[6];
        // The record outlives the result row, whose slots are reused, so it holds its own
        // reference on both texts until sous_zone_liberer.
        bd_mem_incr_decr(ctx(), &s.format, 1);
        bd_mem_incr_decr(ctx(), &s.texte_si_null, 1);
        bool sans_fonte = true;
        // Called only for its null flag; the number it returns is dropped, as the value is a font
        // record.
        entier(v[7], &sans_fonte);
        if (!sans_fonte) {
            /* A stored font names its face by handle; the cell keeps the face's text. */
            const val_fonte* vf = static_cast<const val_fonte*>(bd_val(&v[7]));
            s.fonte_propre = 1;
            if (vf->nom) str_ncpy(ctx(), s.police.nom, static_cast<const char*>(mm_ptr(ctx(), vf->nom)), sizeof s.police.nom);
            s.police.taille = int32_t(vf->taille);
            s.police.style = vf->style;
        }
        bool nul = false;
        // An `active` that was never stored counts as active; only a stored 0 switches the
        // sub-zone off.
        s.active = entier(v[8], &nul) != 0 || nul;
        s.sequence = entier(v[9]);
        s.ligne = entier(v[10]) != 0;
        lues.emplace_back(ii_de(v[1]), std::move(s));
    });
    // Stable, so sub-zones with the same sequence keep the order in which they were read.
    std::stable_sort(lues.begin(), lues.end(),
                     [](const auto& a, const auto& b) { return a.second.sequence < b.second.sequence; });
    for (auto& lue : lues) {
        /* Named references, not bindings: the clang we build with cannot capture a structured binding. */
        ii& occ = lue.first;
        sous_zone_rec& s = lue.second;
        parcourir(base, 1, &occ, 4, [&](std::vector<bd_valeur>& v) {
            acces_sz_rec a{};
            a.commande = entier(v[2]);
            a.attribut = attribut_de_numero(entier(v[3]));
            a.sequence = entier(v[4]);
            s.acces.push_back(a);
        });
        std::stable_sort(s.acces.begin(), s.acces.end(), [](const auto& a, const auto& b) { return a.sequence < b.sequence; });
        z.sous_zones.push_back(std::move(s));
    }
    z.nb_sous_zones = uint32_t(z.sous_zones.size());
    z.nb_sous_zones_actives = 0;
    // The pointer into the vector holds because nothing is added any more. With sub-zones active,
    // inactive, active, inactive, the third gets the mark; with none active, no sub-zone does.
    sous_zone_rec* derniere = nullptr;
    for (sous_zone_rec& s : z.sous_zones)
        if (s.active) ++z.nb_sous_zones_actives, derniere = &s;
    if (derniere) derniere->derniere_active = 1;
}

// Turns each stored step into attribute, constant and collection, then sorts by sequence. Nothing
// is rejected here: an unknown number leaves a null attribute, and the step stays in the path for
// zone_compiler to see.
void acces_lire(bd_base* base, zone_rec& z, const ii* zone)
{
    parcourir(base, 0, zone, 5, [&](std::vector<bd_valeur>& v) {
        acces_zone_rec a{};
        a.commande = entier(v[2]);
        a.attribut = attribut_de_numero(entier(v[3]));
        bool present = false;
        uint32_t extra = numero_texte(v[4], &present);
        a.sequence = entier(v[5]);
        // The extra argument is a constant for command 8 only; `a_constante` separates a stored
        // "0" from no constant at all.
        if (a.commande == 8) a.constante = extra, a.a_constante = present;
        /* The collection follows the link in the order asked; a step whose
        ** collection the meta-model lacks is left without one (an empty zone). */
        const meta_attr* lien = a.attribut && !est_calcule(a.attribut) ? static_cast<const meta_attr*>(a.attribut) : nullptr;
        // For command 3 the extra argument is the number of the sort attribute, which must be a
        // stored one; the collection is the link's own, ordered by that key.
        if (lien && a.commande == 3 && present) {
            const void* cle = attribut_de_numero(extra);
            if (cle && !est_calcule(cle))
                a.collection = bd_find_pmcoll(ctx(), lien, static_cast<const meta_attr*>(cle), 1,
                                              static_cast<const meta_attr*>(nullptr));
        } else if (lien && a.commande >= 5 && a.commande <= 7) {
            const meta_comp* cible = cible_de(lien);
            const meta_dir* retour = lien->pmdir ? lien->pmdir->pmdir_dest : nullptr;
            // Commands 5, 6 and 7 ask for order types 2, 3 and 4 on the link's target component.
            const meta_coll* c = cible ? bd_find_pmcoll_type_ordre(ctx(), cible, 1, a.commande - 3) : nullptr;
            // A collection is kept only if it is sorted within the direction leading back along
            // this link; one grouped by another link would not list this owner's rows in order.
            if (c && c->pmdir_tri == retour) a.collection = c;
        }
        z.acces.push_back(a);
    });
    std::stable_sort(z.acces.begin(), z.acces.end(), [](const auto& a, const auto& b) { return a.sequence < b.sequence; });
}

}  // namespace

// Only prepares ahead: parcourir fetches its programs through programme(), which builds one that
// is missing or invalid.
void zones_requetes_init()
{
    for (uint32_t i = 0; i < 4; ++i) programme(i);
}

void zones_requetes_liberer()
{
    for (bd_programme*& x : g_programmes) {
        // A program is freed only if it belongs to the current generation and the repository
        // context still exists; otherwise the pointer is just forgotten.
        if (x && g_generation == comportement_generation() && bd_contexte_ou_nul(ctx())) bd_libere(ctx(), x);
        x = nullptr;
    }
}

// Works in two passes: it reads all zones with their steps and sub-zones, then compiles them in
// place. `p` must be initialised, since it is released first, and `contenu` must not point at
// p->id, which that release resets. Without a base or a valid `contenu` occurrence, `p` is left
// empty and the answer is 0.
uint32_t presentation_charger(presentation* p, const ii* contenu, zone_routine_fournisseur zones,
                              attr_routine_fournisseur attributs, zone_vec_fournisseur vecteurs, intptr_t contexte)
{
    presentation_liberer(p);
    bd_base* base = data_base_courante(ctx());
    if (!base || !contenu || ii_est_nul(contenu) || ii_to_pmcomp(base, contenu->objet) != cpt::ref_comp{"contenu"}())
        return 0;
    p->id = *contenu;
    uint32_t forme = cpt::lire_entier(base, contenu, A("contenu", "forme"));
    // A shape outside 1 to 21, such as 0 or 22, becomes 1.
    p->forme = forme >= 1 && forme <= 21 ? forme : 1;
    std::vector<std::pair<ii, zone_rec>> lues;
    parcourir(base, 3, contenu, 7, [&](std::vector<bd_valeur>& v) {
        zone_rec z{};
        bool nul = false;
        z.active = entier(v[2], &nul) != 0 || nul;
        z.ligne = entier(v[3]) != 0;
        z.sequence = entier(v[4]);
        uint32_t gap = entier(v[5], &nul);
        // A stored gap is split in two halves by integer division, so 25 gives 12 above and 12
        // below; without one the defaults are uneven, 54 and 81.
        z.gap_haut = nul ? 54 : int32_t(gap / 2);
        z.gap_bas = nul ? 81 : int32_t(gap / 2);
        uint32_t vide = entier(v[6], &nul);
        // A stored 0 is kept as a zero height; 200 applies only when nothing is stored.
        z.hauteur_vide = nul ? 200 : int32_t(vide);
        z.acces_by_vec = entier(v[7]);
        lues.emplace_back(ii_de(v[1]), std::move(z));
    });
    std::stable_sort(lues.begin(), lues.end(), [](const auto& a, const auto& b) { return a.second.sequence < b.second.sequence; });
    p->zones.reserve(lues.size());
    for (auto& [occ, z] : lues) {
        acces_lire(base, z, &occ);
        // A stored path takes precedence: the provider number counts only for a zone without
        // steps.
        if (!z.acces.empty()) z.acces_by_vec = 0;
        z.fournisseur_vec = vecteurs;
        z.contexte = contexte;
        sous_zones_lire(base, z, &occ);
        p->zones.push_back(std::move(z));
    }
    p->nb_zones_actives = 0;
    // Compilation waits until every zone is in p->zones, so the addresses handed to the compilers
    // no longer move.
    for (zone_rec& z : p->zones) {
        if (z.active) ++p->nb_zones_actives;
        sous_zones_compiler(&z);
        // Must follow sous_zones_compiler: reading leaves `attribut` null, and the formatter is
        // chosen from it. The filter below depends on zone_compiler in the same way, through
        // `attribut_liste`.
        for (sous_zone_rec& s : z.sous_zones) s.formateur = attributs && s.attribut ? attributs(s.attribut, contexte) : nullptr;
        zone_compiler(&z);
        if (zones) {
            uint32_t taille = 0;
            z.filtre = zones(z.attribut_liste, z.acces_by_vec, &taille, contexte);
            // The block is allocated only when the provider asks for a size; zone_liberer gives it
            // back.
            if (taille) z.bloc = mm_alloc(ctx(), tag4("ZONZ"), taille, 1);
        }
        /* Rows without path and without provider list nothing. */
        if (z.acces.empty() && z.acces_by_vec && !z.fournisseur_vec) z.invalide = 1;
    }
    return p->nb_zones_actives;
}

// Leaves an empty presentation with a null identifier and shape 1, ready to be loaded again or
// released once more.
void presentation_liberer(presentation* p)
{
    for (zone_rec& z : p->zones) zone_liberer(z);
    p->zones.clear();
    p->id = ii{};
    p->id.flags = II_NUL;
    p->forme = 1;
    p->nb_zones_actives = 0;
}

const void* presentation_zone_derniere(const presentation* p)
{
    // The search stops at the last active zone even if its list attribute is null; earlier zones
    // are not tried instead.
    for (auto it = p->zones.rbegin(); it != p->zones.rend(); ++it)
        if (it->active) return it->attribut_liste;
    return nullptr;
}

// Changes the stored steps only; a presentation already loaded keeps its compiled paths until
// presentation_charger reads it again.
void zone_attribut_trouver(bd_base* base, const ii* contenu, uint32_t sequence_zone, uint32_t sequence_sz, uint32_t numero)
{
    const meta_attr* argument = A("acces_sz", "argument");
    bd_valeur vz = cpt::nul(A("zone", "sequence")), vs = cpt::nul(A("sous_zone", "sequence"));
    vz.flags = vs.flags = 0;
    uint16_t z16 = uint16_t(sequence_zone), s16 = uint16_t(sequence_sz);
    std::memcpy(bd_val(&vz), &z16, std::min<size_t>(2, vz.type->longueur));
    std::memcpy(bd_val(&vs), &s16, std::min<size_t>(2, vs.type->longueur));
    std::vector<ii> pas;
    {
        // The inner block ends the run before the first write, so the query is not walking the
        // steps while they change.
        ii x{};
        bd_run_garde run(bd_exec(base, programme(4), contenu, &vz, &vs, &x));
        while (bd_suivant(run.get())) pas.push_back(x);
    }
    for (const ii& x : pas) cpt::ecrire_entier(base, &x, argument, numero);
}
