/*
** modeller/relational/connectors/aides.cpp  --  reads, writes and lookups the connector files share
**
** Interface (connecteurs_int.h):  cn::*, boite_rectangle_lire
*/
#include "modeller/relational/connectors/connecteurs_int.h"

#include "modeller/diagram/graphics/graphique.h"
#include "modeller/relational/boite.h"
#include "modeller/shell/shell.h"

#include "platform/base/mm.h"
#include "platform/base/str.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace {

// Names are compared by address, not by text. Two equal literals at different addresses merely get
// an entry each, but a reused buffer would find the entry of its earlier text, so callers must
// pass strings that stay unchanged for the run.
struct cle_nom {
    const char *comp, *nom;
    bool operator==(const cle_nom& o) const { return comp == o.comp && nom == o.nom; }
};
struct hache_nom {
    size_t operator()(const cle_nom& k) const
    {
        // Hashes the addresses, in line with the equality above; the factor 31 keeps a swapped
        // pair from giving the same sum as a rule.
        return std::hash<const void*>()(k.comp) * 31 + std::hash<const void*>()(k.nom);
    }
};

}  // namespace

namespace cn {

/* Call sites name concepts and attributes by literal: each pair keeps one
** reference that forgets its answer when the meta-model or the run changes. */
const meta_comp* c(const char* nom)
{
    static std::unordered_map<cle_nom, cpt::ref_comp, hache_nom> refs;
    // The entry is made on the first call only, but the reference is called each time, which lets
    // it look its concept up again after a change. The unused half of the key is null.
    return refs.try_emplace(cle_nom{nom, nullptr}, cpt::ref_comp{nom}).first->second();
}

const meta_attr* a(const char* comp, const char* nom)
{
    static std::unordered_map<cle_nom, cpt::ref_attr, hache_nom> refs;
    return refs.try_emplace(cle_nom{comp, nom}, cpt::ref_attr{comp, nom}).first->second();
}

bd_base* base() { return data_base_courante(qor_ctx()); }

// Null and empty text both come back as an empty string; only `nul` tells them apart. A null
// occurrence is not read at all and counts as a null value.
std::string texte(bd_base* base, const ii* occ, const meta_attr* a, bool* nul)
{
    bd_valeur v{};
    if (!ii_est_nul(occ)) bdut_consulter(base, occ, a, &v);
    else v.flags = BD_VAL_NUL;
    const bool n = (v.flags & BD_VAL_NUL) || !v.type;
    if (nul) *nul = n;
    if (n) return {};
    char t[STR_TAILLE_VALEUR] = {};
    to_str(base->ctx, t, v.type, bd_val(&v));
    // This must come after to_str, which still reads the value; the text returned is a copy of its
    // own.
    bd_mem_incr_decr(base->ctx, &v, 0);
    return t;
}

// A null text, or one the attribute's type cannot take, writes null rather than leaving the old
// value in place.
void texte_ecrire(bd_base* base, const ii* occ, const meta_attr* a, const char* t)
{
    bd_valeur v{};
    v.type = a->pmtype;
    if (!t || from_str(base->ctx, bd_val(&v), v.type, t) != 0) {
        // A failed conversion may have left something in the value, which is let go before null
        // replaces it.
        if (t) bd_mem_incr_decr(base->ctx, &v, 0);
        v = cpt::nul(a);
    }
    cpt::ecrire(base, occ, a, &v);
}

bool vrai(bd_base* base, const ii* occ, const meta_attr* a)
{
    bool nul = false;
    return cpt::lire_entier(base, occ, a, &nul) != 0 && !nul;
}

uint32_t entier(bd_base* base, const ii* occ, const meta_attr* a, bool* nul) { return cpt::lire_entier(base, occ, a, nul); }

bool lien(bd_base* base, const ii* occ, const meta_attr* a, ii* sortie)
{
    // The output is set to null here too, so callers can test it instead of the result.
    if (ii_est_nul(occ)) {
        *sortie = ii{II_NUL, bd_type_ii(), 0, 0};
        return false;
    }
    return dg::lire_lien(base, occ, a, sortie);
}

// The members are copied and the enumeration ended before returning, so callers loop with none
// open and may change the collection meanwhile.
std::vector<ii> membres(bd_base* base, const ii* occ, const meta_attr* a)
{
    std::vector<ii> v;
    if (ii_est_nul(occ)) return v;
    ii x{};
    ii_enum e;
    ii_enum_debut(base, &e, 0, occ, a, &x);
    while (ii_enum_suivant(&e))
        if (!ii_est_nul(&x)) v.push_back(x);
    ii_enum_fin(&e);
    return v;
}

bool existe(bd_base* base, const ii* occ) { return !ii_est_nul(occ) && bd_pii_existe(base, occ) == 1; }

// 0 stands for a null occurrence as well as for one whose concept is not found.
uint32_t numero_concept(bd_base* base, const ii* occ)
{
    if (ii_est_nul(occ)) return 0;
    const meta_comp* x = ii_to_pmcomp(base, occ->objet);
    return x ? x->numero : 0;
}

// Extremity 1 goes to d2; anything else, null included, goes to d1. When that place is taken the
// direction falls into the free one: two directions both marked 1 fill d2, then d1. Further ones
// are ignored, and a place with no direction stays null.
void directions_lire(bd_base* base, const ii* connecteur, ii* d1, ii* d2)
{
    *d1 = *d2 = ii{II_NUL, bd_type_ii(), 0, 0};
    const meta_attr* ext = a("direction", "extremite");
    for (const ii& d : membres(base, connecteur, a("connecteur", "les_direction"))) {
        bool nul = false;
        const uint32_t e = entier(base, &d, ext, &nul);
        ii* place = (!nul && e == 1) ? d2 : d1;
        if (ii_est_nul(place)) *place = d;
        else if (ii_est_nul(d1)) *d1 = d;
        else if (ii_est_nul(d2)) *d2 = d;
    }
}

bool graphique(bd_base* base, const ii* rg, ii* g)
{
    const meta_comp* x = ii_est_nul(rg) ? nullptr : ii_to_pmcomp(base, rg->objet);
    // The attribute is looked up on the occurrence's own concept, so one function serves boxes,
    // lines and symbols alike; a concept without it gives false.
    const meta_attr* l = x ? dg::attr_si(x->nom, "le_rep_graphique") : nullptr;
    if (!l) return false;
    return dg::lire_lien(base, rg, l, g);
}

bool diagramme_de(bd_base* base, const ii* rg, ii* diagramme)
{
    ii g{};
    return graphique(base, rg, &g) && dg::lire_lien(base, &g, a("rep_graphique", "le_diagramme"), diagramme);
}

bool surf_lire(bd_base* base, const ii* g, rect* r) { return !ii_est_nul(g) && dg::lire_rect(base, g, a("rep_graphique", "surf"), r); }

void surf_ecrire(bd_base* base, const ii* g, const rect& r)
{
    rect avant{};
    // An unchanged rectangle is not written again, which spares a needless modification; one that
    // could not be read is always written.
    if (!surf_lire(base, g, &avant) || !(avant == r)) dg::ecrire_rect(base, g, a("rep_graphique", "surf"), r);
}

void repeindre(bd_base* base, const ii* g, int32_t marge)
{
    rect r{};
    if (!surf_lire(base, g, &r)) return;
    // A negative inset enlarges: a margin of 100 moves each side out by 100, to cover what is
    // drawn beyond the rectangle.
    rect_inset(&r, -marge, -marge);
    objet_invalider(g, nullptr, &r);
}

int occ_montrer(bd_base* base, const ii* occ, const meta_attr* nom, const meta_attr* lien, const fen_repres* f)
{
    if (!occ || ii_est_nul(occ) || !existe(base, occ)) return 0;
    /* The window the request came from is preferred when the occurrence is drawn there. */
    const ii* ici = nullptr;
    if (f)
        for (const ii& rg : membres(base, occ, lien)) {
            ii d{};
            if (diagramme_de(base, &rg, &d) && meme(d, f->diagramme)) {
                // The pointer goes into the window's own structure, so the window must stay alive
                // until the call below. Without a window, or when the occurrence is not drawn in
                // it, the pointer stays null.
                ici = &f->diagramme;
                break;
            }
        }
    return concept_montrer_choisir(occ, ici, nom, lien);
}

fen_repres* fen_de_diagramme(bd_base* base, const ii* diagramme)
{
    return ii_est_nul(diagramme) ? nullptr : fen_repres_chercher(base, diagramme);
}

// The representation must already exist, because its concept names the attribute that receives the
// link to the new graphic. The graphic is created here and returned through `g`.
void graphique_creer(bd_base* base, const ii* representation, const ii* diagramme, const ii* rg, uint32_t type_role,
                     const rect& surf, ii* g)
{
    const meta_comp* x = ii_to_pmcomp(base, rg->objet);
    bdut_add(base, g, c("rep_graphique"));
    cpt::ecrire_lien(base, g, a("rep_graphique", "le_repres_velq"), representation);
    cpt::ecrire_lien(base, g, a("rep_graphique", "le_diagramme"), diagramme);
    dg::ecrire_rect(base, g, a("rep_graphique", "surf"), surf);
    dg::ecrire_entier(base, g, a("rep_graphique", "est_cache"), 0);
    dg::ecrire_entier(base, g, a("rep_graphique", "est_select"), 0);
    cpt::ecrire_lien(base, rg, a(x->nom, "le_rep_graphique"), g);
    dg::ecrire_entier(base, g, a("rep_graphique", "type_role"), type_role);
}

bool boite_trouver(bd_base* base, const ii* table, const ii* diagramme, const point* pt, ii* boite, bool creer)
{
    // -1 means no box found yet, which no squared distance can equal. Without a point all
    // distances are 0, and the strict comparison keeps the first box.
    __int128 meilleur = -1;
    for (const ii& b : membres(base, table, a("table", "les_rg_table"))) {
        ii d{};
        rect r{};
        if (!diagramme_de(base, &b, &d) || !meme(d, *diagramme)) continue;
        if (!boite_rectangle_lire(base, &b, &r)) continue;
        const point m = centre(r);
        const __int128 d2 = pt ? distance2(m, *pt) : 0;
        if (meilleur < 0 || d2 < meilleur) {
            meilleur = d2;
            *boite = b;
        }
    }
    if (meilleur >= 0 || !creer) return meilleur >= 0;
    /* No box of the table in that diagram: one on a default rectangle, as a box without presentation. */
    ii representation{};
    // The diagram's model is read before anything is added, so a failure here leaves no half-made
    // box behind.
    if (!dg::lire_lien(base, diagramme, a("diagramme", "le_repres_velq"), &representation)) return false;
    bdut_add(base, boite, c("rg_table"));
    cpt::ecrire_lien(base, boite, a("rg_table", "le_repres_velq"), &representation);
    cpt::ecrire_lien(base, boite, a("rg_table", "le_table"), table);
    // The box is 3000 wide and 2000 high around the point; without one it spans x 500 to 3500 and
    // y -3000 to -1000.
    const point p = pt ? *pt : point{2000, -2000};
    ii g{};
    graphique_creer(base, &representation, diagramme, boite, TYPE_RG_TABLE, rect{p.x - 1500, p.y - 1000, p.x + 1500, p.y + 1000}, &g);
    return true;
}

std::vector<point> points(bd_base* base, const ii* occ, const meta_attr* at)
{
    std::vector<point> v;
    int32_t nb = 0;
    hmem h = ii_est_nul(occ) ? 0 : points_lire(base, occ, at, &nb);
    if (!h) return v;
    const auto* p = static_cast<const point*>(mm_ptr(qor_ctx(), h));
    // The points are copied out while the handle is still held, since the pointer cannot be relied
    // on once the reference is dropped.
    if (nb > 0) v.assign(p, p + nb);
    mm_decr_refc(qor_ctx(), h);
    return v;
}

void points_poser(bd_base* base, const ii* occ, const meta_attr* at, const std::vector<point>& pts)
{
    const std::vector<point> avant = points(base, occ, at);
    // An identical list is not written again. Sizes are compared first, as std::equal walks the
    // second list by the length of the first.
    if (avant.size() == pts.size() && std::equal(avant.begin(), avant.end(), pts.begin(),
                                                 [](const point& x, const point& y) { return x.x == y.x && x.y == y.y; }))
        return;
    bd_valeur v{};
    v.type = at->pmtype;
    hmem h = points_creer(pts.data(), int32_t(pts.size()));
    // The value holds the handle itself, not the points, hence the copy of its bytes.
    std::memcpy(bd_val(&v), &h, sizeof h);
    bdut_modifier(base, occ, at, &v);
}

// Only style 2 with at least three points is turned into a curve. If the spline cannot be made or
// has fewer than two points, the given points are returned, so a drawable line stays drawable.
std::vector<point> points_traces(const std::vector<point>& pts, uint32_t style)
{
    if (style != 2 || pts.size() < 3) return pts;
    int nb = 0;
    hmem h = graf_spline(qor_ctx(), pts.data(), int(pts.size()), 100, &nb);
    if (!h) return pts;
    const auto* p = static_cast<const point*>(mm_ptr(qor_ctx(), h));
    std::vector<point> v(p, p + nb);
    mm_decr_refc(qor_ctx(), h);
    return v.size() >= 2 ? v : pts;
}

}  // namespace cn

/* Any symbol a line ends on (a table box, a choice symbol) is met at its graphic rectangle. */
bool boite_rectangle_lire(bd_base* base, const ii* symbole, rect* r)
{
    // False when the symbol has no graphic or its rectangle cannot be read, so callers must test
    // the result before using `r`.
    ii g{};
    return cn::graphique(base, symbole, &g) && cn::surf_lire(base, &g, r);
}
