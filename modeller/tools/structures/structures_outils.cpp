/*
** modeller/tools/structures/structures_outils.cpp  --  the folder's small reads, writes and messages
**
** Values go through each attribute's own type, so that a text written here
** is stored as the screens would store it.  Typical load: a composition of
** tens of components, so children are gathered into a vector and sorted
** here rather than through a prepared index walk.
**
** Interface (structures_int.h):  st::texte, st::texte_ecrire, st::entier, st::entier_ecrire,
**             st::nul, st::nul_ecrire, st::vrai, st::booleen_ecrire, st::lien, st::lier, st::delier,
**             st::enfants, st::comp_de, st::message, st::question, st::noeud_creer, st::ligne_hierar
*/
#include "modeller/tools/structures/structures_int.h"

#include "repository/api/ii_membres.h"
#include "repository/api/valeur_texte.h"

#include "platform/base/gui/dlg.h"
#include "platform/base/mm.h"
#include "platform/base/str.h"

#include <algorithm>
#include <cstring>

namespace st {

namespace {

contexte_module* ctx() { return qor_ctx(); }

}  // namespace

// A null, empty or refused text gives the same result: a value flagged null that still carries the
// attribute's type, so it can be written as it stands.
bd_valeur valeur_de_texte(const meta_attr* a, const char* t)
{
    bd_valeur v{};
    v.type = a->pmtype;
    if (!t || !*t || from_str(ctx(), bd_val(&v), v.type, t) != 0) {
        // from_str may have failed part way; the value is released before its bytes are zeroed,
        // since zeroing first would lose any memory handle they hold.
        bd_mem_incr_decr(ctx(), &v, 0);
        std::memset(v.octets, 0, sizeof v.octets);
        v.flags = BD_VAL_NUL;
    }
    return v;
}

// Null and typeless values give "", so a caller that must tell a null from an empty text has to
// look at the flag, as texte does through est_nul.
std::string valeur_texte(const bd_valeur& v)
{
    if ((v.flags & BD_VAL_NUL) || !v.type) return {};
    std::vector<char> t(STR_TAILLE_VALEUR, 0);
    to_str(ctx(), t.data(), v.type, bd_val(&v));
    return t.data();
}

uint32_t valeur_entier(const bd_valeur& v)
{
    if ((v.flags & BD_VAL_NUL) || !v.type) return 0;
    uint32_t n = 0;
    // At most four bytes are copied into a zeroed n, so a shorter type leaves the other bytes at
    // 0. Nothing is sign-extended: a two-byte -1 reads as 65535. A type wider than four bytes
    // gives its first four.
    std::memcpy(&n, bd_val(&v), std::min<size_t>(sizeof n, v.type->longueur));
    if (v.type->longueur == 2) n &= 0xFFFF;
    if (v.type->longueur == 1) n &= 0xFF;
    return n;
}

std::string texte(bd_base* base, const ii* occ, const meta_attr* a, bool* est_nul)
{
    bd_valeur v{};
    bdut_consulter(base, occ, a, &v);
    bool vide = (v.flags & BD_VAL_NUL) != 0;
    std::string t = vide ? std::string() : valeur_texte(v);
    // Released after valeur_texte has made its own copy; the returned string no longer depends on
    // v.
    bd_mem_incr_decr(ctx(), &v, 0);
    if (est_nul) *est_nul = vide;
    return t;
}

void texte_ecrire(bd_base* base, const ii* occ, const meta_attr* a, const std::string& t)
{
    bd_valeur v = valeur_de_texte(a, t.c_str());
    bdut_modifier(base, occ, a, &v);  /* the write keeps the value's reference */
}

// A null reads as 0, the same as a stored zero; est_nul is what separates them, and it may be left
// out.
uint32_t entier(bd_base* base, const ii* occ, const meta_attr* a, bool* est_nul)
{
    bd_valeur v{};
    bdut_consulter(base, occ, a, &v);
    if (est_nul) *est_nul = (v.flags & BD_VAL_NUL) != 0;
    uint32_t n = valeur_entier(v);
    bd_mem_incr_decr(ctx(), &v, 0);
    return n;
}

// The flags stay clear, so 0 is stored as a value and not as a null; nul_ecrire is the way to
// clear an attribute.
void entier_ecrire(bd_base* base, const ii* occ, const meta_attr* a, uint32_t n)
{
    bd_valeur v{};
    v.type = a->pmtype;
    std::memcpy(bd_val(&v), &n, std::min<size_t>(sizeof n, v.type->longueur));
    bdut_modifier(base, occ, a, &v);
}

bool nul(bd_base* base, const ii* occ, const meta_attr* a) { return bdut_is_null(base, occ, a) != 0; }

void nul_ecrire(bd_base* base, const ii* occ, const meta_attr* a)
{
    bd_valeur v{};
    v.type = a->pmtype;
    v.flags = BD_VAL_NUL;
    bdut_modifier(base, occ, a, &v);
}

bool vrai(bd_base* base, const ii* occ, const meta_attr* a)
{
    bool vide = false;
    uint32_t n = entier(base, occ, a, &vide);
    return !vide && n != 0;
}

void booleen_ecrire(bd_base* base, const ii* occ, const meta_attr* a, bool oui)
{
    entier_ecrire(base, occ, a, oui ? 1 : 0);
}

bool lien(bd_base* base, const ii* occ, const meta_attr* a, ii* sortie)
{
    ii x{};
    // The tests run in this order so that no join starts from a null occurrence. A join that
    // succeeds but yields a null occurrence also counts as no link.
    bool oui = !ii_est_nul(occ) && bdut_join(base, occ, a, &x) != 0 && !ii_est_nul(&x);
    // The result was built in x, so sortie may be the same variable as occ. Without a link it is
    // flagged II_NUL, and ii_est_nul can then test it.
    if (sortie) *sortie = oui ? x : ii{};
    if (sortie && !oui) sortie->flags = II_NUL;
    return oui;
}

void lier(bd_base* base, const ii* occ, const meta_attr* a, const ii* cible)
{
    bd_valeur v = bd_valeur_lien(a, cible);
    bdut_modifier(base, occ, a, &v);
}

void delier(bd_base* base, const ii* occ, const meta_attr* a)
{
    // A link that is already null is left alone, which spares a needless write.
    if (bdut_is_null(base, occ, a)) return;
    nul_ecrire(base, occ, a);
}

std::vector<ii> enfants(bd_base* base, const ii* noeud)
{
    if (ii_est_nul(noeud)) return {};
    std::vector<ii> v = ii_membres(base, noeud, A("noeud_struct", "les_sous_struct_fils"));
    const meta_attr* seq = A("sous_struct", "sequence");
    // Pairs of (sequence, position in v): each sequence is read once here instead of at every
    // comparison.
    std::vector<std::pair<uint32_t, size_t>> ordre;
    ordre.reserve(v.size());
    for (size_t i = 0; i < v.size(); ++i) ordre.push_back({entier(base, &v[i], seq), i});
    // Stable, so children with equal sequences keep the order ii_membres gave. Sequences 30, 10,
    // 10 at positions 0, 1, 2 come out as positions 1, 2, 0. A null sequence reads as 0 and sorts
    // with the zeros.
    std::stable_sort(ordre.begin(), ordre.end(),
                     [](const auto& x, const auto& y) { return x.first < y.first; });
    std::vector<ii> r;
    r.reserve(v.size());
    for (const auto& o : ordre) r.push_back(v[o.second]);
    return r;
}

const meta_comp* comp_de(bd_base* base, const ii* occ)
{
    return ii_est_nul(occ) ? nullptr : ii_to_pmcomp(base, occ->objet);
}

void message(uint32_t index)
{
    std::string t = shell::liste(LISTE_STRUCTURES, index);
    dlg_alerte2(ctx(), "", t.c_str(), ALERTE_ATTENTION, BOUTONS_OK, REP_OK);
}

bool question(uint32_t index)
{
    std::string t = shell::liste(LISTE_STRUCTURES, index);
    return dlg_alerte2(ctx(), "", t.c_str(), ALERTE_QUESTION, BOUTONS_OUI_NON, REP_OUI) == REP_OUI;
}

std::string ligne_hierar(bd_base* base, const std::string& parent, const std::string& nom, uint32_t categorie)
{
    const meta_attr* a = A("noeud_struct", "nom_hierar");
    bd_valeur p = valeur_de_texte(a, parent.c_str());
    bd_valeur n = valeur_de_texte(A("sous_struct", "nom"), nom.c_str());
    bd_valeur r{};
    texte_ligne_concatener(base->ctx, &r, &p, &n, categorie == SS_ELEMENT ? 1 : 0);
    std::string t;
    hmem h = 0;
    // The result's bytes hold a memory handle, not the characters; handle 0 means no text and
    // leaves t empty.
    std::memcpy(&h, bd_val(&r), sizeof h);
    if (h) {
        // The text is copied before the reference is dropped, because the pointer is good only
        // while the handle is held.
        t = static_cast<const char*>(mm_ptr(base->ctx, h));
        mm_decr_refc(base->ctx, h);
    }
    bd_mem_incr_decr(base->ctx, &p, 0);
    bd_mem_incr_decr(base->ctx, &n, 0);
    return t;
}

// The caller must already have a transaction open. The node is added first, as the two writes need
// its identifier.
ii noeud_creer(bd_base* base, const ii* projet, const std::string& nom_hierar)
{
    ii n{};
    bdut_add(base, &n, shell::comp("noeud_struct"));
    lier(base, &n, A("noeud_struct", "le_projet"), projet);
    texte_ecrire(base, &n, A("noeud_struct", "nom_hierar"), nom_hierar);
    return n;
}

}  // namespace st
