/*
** modeller/integration/scopes/portee_flux.cpp  --  the stream form of a scope, read and written
**
** A scope is a run of typed values, each a length-prefixed string: flags,
** name, concept count, then per concept its flags, number, the extra
** integer when flagged, its descriptor count and its descriptor rows.  The
** same form is the value of a schema's scope descriptors, the body of scope
** files and the predefined texts, so one reader checks it for all of them,
** and it checks hard: a damaged value must give no scope rather than a
** scope that allows what the user never allowed.  What the current
** meta-model no longer knows is dropped quietly, as long as the counts hold.
**
** Interface (portees.h):  scope_ecrire, scope_lire, scope_texte_charger, scope_texte_lire,
**     scope_texte_ecrire, scope_texte_traduire, scope_copier, scope_liberer
** Interface (portees_int.h):  scope_texte_octets
** Calls:  repository/api (valeur_es_lire, valeur_es_ecrire, meta-model lookups), platform/base (es_, mm_)
*/
#include "modeller/integration/scopes/portees_int.h"

#include "platform/base/es.h"
#include "platform/base/mm.h"
#include "platform/base/str.h"
#include "platform/base/sys_str.h"
#include "repository/api/valeur_texte.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

/* Opens a memory stream on a stored scope in the form its first byte tells:
** a printable first byte is the digit-length form, anything else one length byte. */
int ouvrir_texte(es_flux* f, const std::string& octets)
{
    contexte_module* ctx = scope_ctx();
    if (int r = es_ouvrir_memoire(ctx, f, octets.data(), octets.size())) return r;
    es_set_forme_longueur(f, !octets.empty() && uint8_t(octets[0]) <= 31 ? ES_LONGUEUR_OCTET : ES_LONGUEUR_CHIFFRE);
    return 0;
}

[[noreturn]] void illisible(const char* pourquoi)
{
    raise_erreur_avec_msg(scope_ctx(), ERR_SCOPE_ILLISIBLE, pourquoi);
}

uint32_t lire_nombre(es_flux* f, const char* type)
{
    contexte_module* ctx = scope_ctx();
    const meta_type* t = scope_type(type);
    bd_valeur v{};
    v.type = t;
    if (valeur_es_lire(ctx, f, t, &v) != 0) illisible("a number of the scope cannot be read");
    uint32_t n = 0;
    std::memcpy(&n, bd_val(&v), std::min<size_t>(sizeof n, t->longueur));
    return n;
}

std::string lire_nom(es_flux* f)
{
    contexte_module* ctx = scope_ctx();
    const meta_type* t = scope_type("IDENT");
    bd_valeur v{};
    v.type = t;
    if (valeur_es_lire(ctx, f, t, &v) != 0) illisible("a name of the scope cannot be read");
    char texte[STR_TAILLE_VALEUR] = "";
    to_str(ctx, texte, t, bd_val(&v));
    bd_mem_incr_decr(ctx, &v, 0);
    return texte;
}

int ecrire_nombre(es_flux* f, const char* type, uint32_t n)
{
    const meta_type* t = scope_type(type);
    bd_valeur v{};
    v.type = t;
    std::memcpy(bd_val(&v), &n, sizeof n);
    return valeur_es_ecrire(scope_ctx(), f, t, &v);
}

int ecrire_nom(es_flux* f, const std::string& nom)
{
    contexte_module* ctx = scope_ctx();
    const meta_type* t = scope_type("IDENT");
    bd_valeur v{};
    v.type = t;
    from_str(ctx, bd_val(&v), t, nom.c_str());
    int r = valeur_es_ecrire(ctx, f, t, &v);
    bd_mem_incr_decr(ctx, &v, 0);
    return r;
}

bool avant_nom(const std::string& a, const std::string& b)
{
    return str_compare(scope_ctx(), a.c_str(), b.c_str(), STR_SANS_CASSE, 0) < 0;
}

void trier(scope_rec* r)
{
    for (scope_concept_ligne& c : r->concepts)
        std::stable_sort(c.descripteurs.begin(), c.descripteurs.end(),
                         [](const scope_descr_ligne& a, const scope_descr_ligne& b) {
                             bool na = a.flags & SCOPE_D_NOMME, nb = b.flags & SCOPE_D_NOMME;
                             if (na != nb) return !na;
                             return na ? avant_nom(a.nom, b.nom) : a.numero < b.numero;
                         });
    std::stable_sort(r->concepts.begin(), r->concepts.end(),
                     [](const scope_concept_ligne& a, const scope_concept_ligne& b) { return a.numero < b.numero; });
}

void lire_descripteurs(es_flux* f, scope_concept_ligne* c, const scope_ligne* ligne, uint32_t nb)
{
    contexte_module* ctx = scope_ctx();
    for (uint32_t j = 0; j < nb; ++j) {
        scope_descr_ligne d;
        d.flags = lire_nombre(f, "UINT");
        if (d.flags > SCOPE_D_MAX) illisible("descriptor flags out of range");
        bool garder = true;
        if ((d.flags & SCOPE_D_NOMME) && (d.flags & SCOPE_D_CHAMPS)) {
            d.nom = scope_nom_champs();
            c->flags &= ~uint32_t(SCOPE_C_CHAMPS_AJOUT | SCOPE_C_CHAMPS_MODIF);
            if (d.flags & SCOPE_D_AJOUT) c->flags |= SCOPE_C_CHAMPS_AJOUT;
            if (d.flags & SCOPE_D_MODIF) c->flags |= SCOPE_C_CHAMPS_MODIF;
        } else if (d.flags & SCOPE_D_NOMME) {
            d.nom = lire_nom(f);
        } else {
            d.numero = lire_nombre(f, "UDINT");
            d.meta = ligne ? bd_pmattr_from_numero_tf(ctx, ligne->comp, d.numero, bd_tool_filter(ctx)) : nullptr;
            garder = scope_descr_de(ligne, d.meta) >= 0;
        }
        if (garder) c->descripteurs.push_back(std::move(d));
    }
}

/* Walks a stored scope item by item, copying it to `sortie` with the names
** converted from another platform's characters. */
void traduire(es_flux* f, es_flux* sortie)
{
    contexte_module* ctx = scope_ctx();
    char tampon[4 * VALEUR_TAILLE_FLUX] = "";
    auto copier = [&](bool nom) -> uint32_t {
        if (es_lire_len_str(ctx, f, tampon, VALEUR_TAILLE_FLUX + 1) != 0) illisible("truncated scope");
        if (nom) str_nxlate(ctx, tampon, sizeof tampon);
        if (es_ecrire_len_str(ctx, sortie, tampon) != 0) illisible("scope too long to convert");
        return uint32_t(std::strtoul(tampon, nullptr, 10));
    };
    copier(false);
    copier(true);
    uint32_t nb = copier(false);
    for (uint32_t i = 0; i < nb; ++i) {
        uint32_t flags = copier(false);
        copier(false);
        if (flags & SCOPE_C_EXTRA) copier(false);
        uint32_t nd = copier(false);
        for (uint32_t j = 0; j < nd; ++j) {
            uint32_t fd = copier(false);
            if (!(fd & SCOPE_D_NOMME)) copier(false);
            else if (!(fd & SCOPE_D_CHAMPS)) copier(true);
        }
    }
}

}  // namespace

std::string scope_texte_octets(hmem texte)
{
    if (!texte) return {};
    contexte_module* ctx = scope_ctx();
    return std::string(static_cast<const char*>(mm_ptr(ctx, texte)), mm_get_size(ctx, texte));
}

int scope_ecrire(es_flux* f, const scope_rec* r)
{
    int e = ecrire_nombre(f, "UINT", r->flags);
    if (!e) e = ecrire_nom(f, r->nom);
    if (!e) e = ecrire_nombre(f, "UDINT", uint32_t(r->concepts.size()));
    for (size_t i = 0; !e && i < r->concepts.size(); ++i) {
        const scope_concept_ligne& c = r->concepts[i];
        e = ecrire_nombre(f, "UINT", c.flags);
        if (!e) e = ecrire_nombre(f, "UDINT", c.numero);
        if (!e && (c.flags & SCOPE_C_EXTRA)) e = ecrire_nombre(f, "UINT", c.extra);
        if (!e) e = ecrire_nombre(f, "UDINT", uint32_t(c.descripteurs.size()));
        for (size_t j = 0; !e && j < c.descripteurs.size(); ++j) {
            const scope_descr_ligne& d = c.descripteurs[j];
            e = ecrire_nombre(f, "UINT", d.flags);
            if (e) break;
            if (!(d.flags & SCOPE_D_NOMME)) e = ecrire_nombre(f, "UDINT", d.numero);
            else if (!(d.flags & SCOPE_D_CHAMPS)) e = ecrire_nom(f, d.nom);
        }
    }
    return e;
}

scope_rec* scope_lire(void*, es_flux* f, int tri)
{
    contexte_module* ctx = scope_ctx();
    auto r = std::make_unique<scope_rec>();
    try {
        erreur_cadre cadre(ctx);
        r->flags = lire_nombre(f, "UINT");
        if (r->flags > SCOPE_PREDEFINI) illisible("scope flags out of range");
        r->nom = lire_nom(f);
        uint32_t nb = lire_nombre(f, "UDINT");
        for (uint32_t i = 0; i < nb; ++i) {
            scope_concept_ligne c;
            c.flags = lire_nombre(f, "UINT");
            if (c.flags > SCOPE_C_MAX) illisible("concept flags out of range");
            c.numero = lire_nombre(f, "UDINT");
            if (c.flags & SCOPE_C_EXTRA) c.extra = lire_nombre(f, "UINT");
            uint32_t nd = lire_nombre(f, "UDINT");
            const scope_ligne* ligne = scope_ligne_de_numero(c.numero);
            if (ligne) c.meta = ligne->comp;
            lire_descripteurs(f, &c, ligne, nd);
            if (ligne) r->concepts.push_back(std::move(c));
        }
        if (tri) trier(r.get());
    } catch (const erreur_qor&) {
        return nullptr;
    }
    return r.release();
}

hmem scope_texte_charger(uint32_t id) { return sys_get_texte2(scope_ctx(), nullptr, id); }

scope_rec* scope_texte_lire(void* fenetre, hmem texte)
{
    if (!texte) return nullptr;
    contexte_module* ctx = scope_ctx();
    es_flux f{};
    if (ouvrir_texte(&f, scope_texte_octets(texte)) != 0) return nullptr;
    scope_rec* r = scope_lire(fenetre, &f, 0);
    es_abandonner(ctx, &f);
    return r;
}

hmem scope_texte_ecrire(const scope_rec* r)
{
    contexte_module* ctx = scope_ctx();
    es_flux f{};
    if (es_ouvrir2(ctx, nullptr, &f, ES_MEMOIRE, 0, nullptr, nullptr) != 0) return 0;
    if (scope_ecrire(&f, r) != 0) {
        es_abandonner(ctx, &f);
        return 0;
    }
    hmem h = 0;
    if (es_fermer2(ctx, &f, &h) != ES_FERME && h) {
        mm_decr_refc(ctx, h);
        return 0;
    }
    return h;
}

void scope_texte_traduire(hmem texte)
{
    if (!texte) return;
    contexte_module* ctx = scope_ctx();
    std::string octets = scope_texte_octets(texte);
    es_flux f{}, sortie{};
    if (ouvrir_texte(&f, octets) != 0) return;
    if (es_ouvrir2(ctx, nullptr, &sortie, ES_MEMOIRE, 0, nullptr, nullptr) != 0) {
        es_abandonner(ctx, &f);
        return;
    }
    es_set_forme_longueur(&sortie, !octets.empty() && uint8_t(octets[0]) <= 31 ? ES_LONGUEUR_OCTET
                                                                                 : ES_LONGUEUR_CHIFFRE);
    /* A scope that does not walk to its end is left as it was: the reader will refuse it. */
    try {
        erreur_cadre cadre(ctx);
        traduire(&f, &sortie);
    } catch (const erreur_qor&) {
        es_abandonner(ctx, &f);
        es_abandonner(ctx, &sortie);
        return;
    }
    es_abandonner(ctx, &f);
    std::string converti = es_get_texte(&sortie);
    es_abandonner(ctx, &sortie);
    /* The converted body, closed by a zero as a text value's block is. */
    mm_resize(ctx, texte, converti.size() + 1);
    char* p = static_cast<char*>(mm_ptr(ctx, texte));
    std::memcpy(p, converti.data(), converti.size());
    p[converti.size()] = 0;
}

scope_rec* scope_copier(const scope_rec* r) { return r ? new scope_rec(*r) : nullptr; }

void scope_liberer(scope_rec* r) { delete r; }
