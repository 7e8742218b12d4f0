/*
** modeller/workmodes/newera/newera_outils.cpp  --  lookups, attribute reads and writes of the NewEra files
**
** Interface (newera_int.h):  ne::ctx, ne::comp, ne::attr, ne::calc, ne::lire_entier,
**     ne::ecrire_entier, ne::lire_texte, ne::ecrire_texte, ne::lien, ne::ecrire_lien,
**     ne::voisins, ne::creer, ne::liste, ne::categorie
*/
#include "modeller/workmodes/newera/newera_int.h"

#include "modeller/shell/shell.h"
#include "platform/base/erreur.h"
#include "platform/base/str.h"
#include "platform/base/str_fmt.h"
#include "platform/base/sys_str.h"

#include <algorithm>
#include <cstring>

namespace ne {

// Gives the NewEra code access to the repository by name. A caller resolves a concept or attribute
// name through comp, attr or calc, then passes the result with a base and an object to the helpers
// that read, write, follow links or list neighbours. Names that cannot be resolved raise an error,
// while absent data comes back as 0, an empty text or a null link. The functions share no state
// beyond the context returned by ctx.
contexte_module* ctx() { return qor_ctx(); }

const meta_comp* comp(const char* nom)
{
    const meta_comp* c = bd_pmcomp_from_nom_tf(ctx(), nom, bd_tool_filter(ctx()));
    if (!c) raise_erreur_avec_msg(ctx(), NEWERA_ERR_INTERNE, "no concept", nom);
    return c;
}

// Resolves the concept first, so a wrong concept name is reported as "no concept" and not as a
// missing attribute.
const meta_attr* attr(const char* c, const char* nom)
{
    const meta_attr* a = bd_pmattr_from_nom_tf(ctx(), comp(c), nom, bd_tool_filter(ctx()));
    if (!a) raise_erreur_avec_msg(ctx(), NEWERA_ERR_INTERNE, "no attribute", (std::string(c) + "." + nom).c_str());
    return a;
}

const meta_attr_calc* calc(const char* c, const char* nom)
{
    const meta_attr_calc* a = bd_pmattr_calc_from_nom_tf(ctx(), comp(c), nom, bd_tool_filter(ctx()));
    if (!a) raise_erreur_avec_msg(ctx(), NEWERA_ERR_INTERNE, "no attribute", (std::string(c) + "." + nom).c_str());
    return a;
}

// A null value reads as 0; pass nul when the caller must tell a stored 0 from an absent value.
uint32_t lire_entier(bd_base* b, const ii* o, const meta_attr* a, bool* nul)
{
    bd_valeur v{};
    bdut_consulter(b, o, a, &v);
    const bool est_nul = (v.flags & BD_VAL_NUL) || !v.type;
    if (nul) *nul = est_nul;
    if (est_nul) return 0;
    uint32_t n = 0;
    // Copies no more than the field's own width into a zeroed n, so a 1-byte field fills one byte
    // and the others stay 0.
    std::memcpy(&n, bd_val(&v), std::min<size_t>(sizeof n, v.type->longueur));
    if (v.type->longueur == 1) n &= 0xFF;
    if (v.type->longueur == 2) n &= 0xFFFF;
    return n;
}

// The attribute's type decides how many bytes of n are stored, so n has to fit that width: a
// 2-byte field receives two of its four bytes.
void ecrire_entier(bd_base* b, const ii* o, const meta_attr* a, uint32_t n)
{
    bd_valeur v{};
    v.type = a->pmtype;
    std::memcpy(bd_val(&v), &n, std::min<size_t>(sizeof n, v.type->longueur));
    bdut_modifier(b, o, a, &v);
}

std::string lire_texte(bd_base* b, const ii* o, const meta_attr* a)
{
    bd_valeur v{};
    bdut_consulter(b, o, a, &v);
    std::string t;
    if (!(v.flags & BD_VAL_NUL) && v.type) {
        std::vector<char> tampon(STR_TAILLE_VALEUR, 0);
        to_str(ctx(), tampon.data(), v.type, bd_val(&v));
        t = tampon.data();
    }
    bd_mem_incr_decr(ctx(), &v, 0);
    return t;
}

// Empty text and text that from_str rejects are both stored as null, replacing the previous value.
void ecrire_texte(bd_base* b, const ii* o, const meta_attr* a, const std::string& t)
{
    bd_valeur v{};
    v.type = a->pmtype;
    if (t.empty() || from_str(ctx(), bd_val(&v), v.type, t.c_str()) != 0) {
        bd_mem_incr_decr(ctx(), &v, 0);
        // Clears whatever a failed conversion may have left in the value before it is marked null.
        std::memset(v.octets, 0, sizeof v.octets);
        v.flags = BD_VAL_NUL;
    }
    bdut_modifier(b, o, a, &v);
}

// sortie is set on both outcomes. On failure it is zeroed and flagged II_NUL, so callers may
// ignore the result and test the object instead.
bool lien(bd_base* b, const ii* o, const meta_attr* a, ii* sortie)
{
    ii x{};
    if (!o || ii_est_nul(o) || !bdut_join(b, o, a, &x) || ii_est_nul(&x)) {
        *sortie = ii{};
        sortie->flags = II_NUL;
        return false;
    }
    *sortie = x;
    return true;
}

void ecrire_lien(bd_base* b, const ii* o, const meta_attr* a, const ii* cible)
{
    bd_valeur v = bd_valeur_lien(a, cible);
    bdut_modifier(b, o, a, &v);
}

// Returns a finished copy of the list, which lets a caller destroy the objects while looping over
// it.
std::vector<ii> voisins(bd_base* b, const ii* o, const meta_attr* a)
{
    std::vector<ii> v;
    if (!o || ii_est_nul(o)) return v;
    ii x{};
    ii_enum e;
    ii_enum_debut(b, &e, 0, o, a, &x);
    while (ii_enum_suivant(&e))
        if (!ii_est_nul(&x)) v.push_back(x);
    ii_enum_fin(&e);
    return v;
}

ii creer(bd_base* b, const char* c)
{
    ii x{};
    bdut_add(b, &x, comp(c));
    return x;
}

std::string liste(uint32_t l, uint32_t index)
{
    char tampon[2048] = "";
    sys_get_str_ind2(ctx(), nullptr, tampon, sizeof tampon, l, index);
    return tampon;
}

// Two null objects do not count as the same. Different identifiers are compared again through
// their leaf objects in the current base.
bool meme(const ii& a, const ii& x)
{
    if (ii_est_nul(&a) || ii_est_nul(&x)) return false;
    if (a.objet == x.objet) return true;
    bd_base* b = data_base_courante(ctx());
    ii fa{}, fx{};
    bd_get_ii_leaf(b, &a, &fa);
    bd_get_ii_leaf(b, &x, &fx);
    return fa.objet == fx.objet;
}

// The formatter receives a pointer to the value itself, so v is passed to bd_mem_incr_decr after
// the text has been built.
std::string texte_schema(const std::string& format, bd_base* b, const ii* schema)
{
    bd_valeur v{};
    bdut_consulter(b, schema, attr("repres_velq", "s_nom_local"), &v);
    const std::string t = str_fmt_texte(ctx(), format.c_str(), static_cast<const void*>(&v));
    bd_mem_incr_decr(ctx(), &v, 0);
    return t;
}

// Any category other than the two NewEra ones gives 0, as does a null one, so the result can be
// used directly as a condition.
uint32_t categorie(bd_base* b, const ii* schema)
{
    bool nul = false;
    const uint32_t k = lire_entier(b, schema, attr("repres_velq", "s_categorie"), &nul);
    return !nul && (k == NEWERA_SCHEMA_DB || k == NEWERA_SUPERVIEW) ? k : 0;
}

}  // namespace ne
