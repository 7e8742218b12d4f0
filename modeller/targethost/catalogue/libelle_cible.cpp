/*
** modeller/targethost/catalogue/libelle_cible.cpp  --  the names target systems give physical concepts
**
** One tablespace is a "location", a "dbspace" or a "segment" depending on
** the schema's target system.  Messages, lists and titles name concepts and
** attributes through the repository's name formatter (hook 4); this one
** answers for the concepts and attributes of list 21950 when its sixth
** argument designates a schema (or a target number) whose target family has
** a name of its own, and hands everything else, unchanged, to the hook it
** replaced.  The list is parsed once; the concepts and attributes it names
** are found again whenever the meta-model changes (a new run, another
** tool filter), since the records of an old meta-model are gone.
**
** Interface (cible_hote.h):  libelle_cible_formater, libelle_cible_installer,
**                            libelle_cible_designer
** Calls:  concepts_menu.cpp (cible_racine_get), hote_outils.cpp (lookups),
**         repository/api (hook 4, reads through the transaction log)
*/
#include "modeller/targethost/hote_int.h"

#include "platform/base/erreur.h"
#include "platform/base/str.h"
#include "platform/base/sys_str.h"
#include "repository/store/meta_image.h"

#include <bitset>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr uint32_t LISTE_LIBELLES = 21950;
/* Target numbers an item may name. */
constexpr int32_t NB_CIBLES = 96;
/* Older versions of one family keep the numbers of their own catalogue
** entry without its root: they read the family's names. */
constexpr int32_t CIBLE_ANCIENNE = 10, CIBLE_FAMILLE = 11;

using cibles = std::bitset<NB_CIBLES>;

struct libelle {
    cibles ensemble;
    std::string texte;
    std::optional<std::string> pluriel;
};
struct entree_attr {
    std::string nom;
    const meta_attr* attribut = nullptr;
    cibles ensemble;
    std::vector<libelle> libelles;
};
struct entree_comp {
    std::string nom;
    const meta_comp* comp = nullptr;
    cibles ensemble;
    std::vector<libelle> libelles;
    std::vector<entree_attr> attributs;
};

struct table_libelles {
    bool lue = false;
    uint64_t epoque = 0;
    bool resolue = false;
    std::vector<entree_comp> concepts;
};
table_libelles g_table;

bd_trap_proc g_precedent = nullptr;
/* Set while a request runs: a hook that chains back here ends at the repository's own names. */
bool g_en_cours = false;

/* The exclusion list's first word when the sixth argument designates a
** schema; never an attribute of any meta-model. */
const meta_attr g_marque{};

std::vector<std::string> couper(const std::string& t, char sep)
{
    std::vector<std::string> v;
    size_t debut = 0;
    for (;;) {
        const size_t p = t.find(sep, debut);
        v.push_back(t.substr(debut, p == std::string::npos ? std::string::npos : p - debut));
        if (p == std::string::npos) return v;
        debut = p + 1;
    }
}

/* "target,label[,plural]"; a target outside 0..95 gives an item that never matches. */
libelle item_lire(const std::string& item)
{
    libelle l;
    const std::vector<std::string> parts = couper(item, ',');
    char* fin = nullptr;
    const long n = std::strtol(parts[0].c_str(), &fin, 10);
    if (fin != parts[0].c_str() && n >= 0 && n < NB_CIBLES) l.ensemble.set(size_t(n));
    if (parts.size() > 1) l.texte = parts[1];
    if (parts.size() > 2) l.pluriel = parts[2];
    return l;
}

/* A name and its items; the union of the items' targets. */
template <class E>
void ligne_lire(const std::string& ligne, E* e)
{
    std::vector<std::string> champs = couper(ligne, ';');
    e->nom = champs[0];
    for (size_t i = 1; i < champs.size(); ++i) {
        e->libelles.push_back(item_lire(champs[i]));
        e->ensemble |= e->libelles.back().ensemble;
    }
}

void liste_lire(contexte_module* ctx)
{
    std::vector<std::string> lignes;
    const uint32_t nb = sys_get_str_nb2(ctx, nullptr, LISTE_LIBELLES);
    for (uint32_t i = 0; i < nb; ++i) {
        char t[1024] = "";
        sys_get_str_ind2(ctx, nullptr, t, sizeof t, LISTE_LIBELLES, i);
        lignes.emplace_back(t);
    }
    for (size_t i = 0; i < lignes.size();) {
        entree_comp c;
        ligne_lire(lignes[i++], &c);
        long n = 0;
        if (i < lignes.size()) n = std::strtol(lignes[i++].c_str(), nullptr, 10);
        for (long k = 0; k < n && i < lignes.size(); ++k) {
            entree_attr a;
            ligne_lire(lignes[i++], &a);
            c.attributs.push_back(std::move(a));
        }
        g_table.concepts.push_back(std::move(c));
    }
}

/* The table of the meta-model in use: parsed on the first call, its names found again per meta-model. */
table_libelles& table_get(contexte_module* ctx)
{
    if (!g_table.lue) {
        g_table.lue = true;
        liste_lire(ctx);
    }
    const uint64_t e = hote::attrs_epoque();
    if (!g_table.resolue || g_table.epoque != e) {
        const uint32_t filtre = bd_tool_filter(ctx);
        for (entree_comp& c : g_table.concepts) {
            c.comp = bd_pmcomp_from_nom_tf(ctx, c.nom.c_str(), filtre);
            for (entree_attr& a : c.attributs)
                a.attribut = c.comp ? bd_pmattr_from_nom_tf(ctx, c.comp, a.nom.c_str(), filtre) : nullptr;
        }
        g_table.epoque = e;
        g_table.resolue = true;
    }
    return g_table;
}

/* The entry's target set and labels for the request; null when the list has none. */
bool entree_trouver(table_libelles& t, uint32_t quoi, const void* meta, const cibles** ensemble,
                    const std::vector<libelle>** libelles)
{
    if (quoi & BD_NOM_COMP) {
        for (const entree_comp& c : t.concepts)
            if (c.comp && c.comp == meta) {
                *ensemble = &c.ensemble;
                *libelles = &c.libelles;
                return true;
            }
        return false;
    }
    if (!(quoi & BD_NOM_ATTR)) return false;
    const auto* a = static_cast<const meta_attr*>(meta);
    for (const entree_comp& c : t.concepts) {
        if (!c.comp || c.comp != a->pmcomp) continue;
        for (const entree_attr& x : c.attributs)
            if (x.attribut == a) {
                *ensemble = &x.ensemble;
                *libelles = &x.libelles;
                return true;
            }
    }
    return false;
}

bool est_entier(const meta_type* t)
{
    switch (t->define) {
    case 1: case 2: case 3: case 4: case 12: case 14: case 15: return t->longueur >= 1 && t->longueur <= 4;
    default: return false;
    }
}

int32_t entier_lire(const bd_valeur* v)
{
    const uint32_t l = v->type->longueur;
    const auto* o = static_cast<const uint8_t*>(bd_val(v));
    switch (v->type->define) {
    case 2: { int16_t x; std::memcpy(&x, o, 2); return x; }
    case 1: { uint16_t x; std::memcpy(&x, o, 2); return x; }
    default: {
        int32_t x = 0;
        std::memcpy(&x, o, l < 4 ? l : 4);
        return x;
    }
    }
}

/* The schema's target number: its le_sgbd's id; false when it has none. */
bool schema_numero(bd_base* base, const ii* schema, int32_t* numero)
{
    ii sgbd{};
    if (!hote::joindre(base, schema, hote::attr("repres_velq", "le_sgbd"), &sgbd)) return false;
    bool nul = true;
    const uint32_t n = hote::entier(base, &sgbd, hote::attr("sgbd", "id"), &nul);
    if (nul) return false;
    *numero = int32_t(n);
    return true;
}

/* The schema an occurrence hangs from, as the transaction log has it: its
** value before the transaction when the link no longer holds one (an
** occurrence being destroyed is still named by its schema's target). */
bool schema_lien(bd_base* base, const ii* occ, ii* schema)
{
    const meta_attr* lien = hote::attr_de(base, occ, "le_repres_velq");
    if (!lien) return false;
    bd_valeur v{};
    bd_log_consulter_pii(base, occ, lien, &v);
    db_objet o = 0;
    if (!(v.flags & BD_VAL_NUL)) std::memcpy(&o, bd_val(&v), sizeof o);
    else if (!(v.flags & BD_VAL_ANCIEN_NUL)) std::memcpy(&o, bd_val_ancien(&v), sizeof o);
    bd_log_liberer(base->ctx, &v);
    if (!o) return false;
    *schema = ii{};
    schema->type = bd_type_ii();
    ii_poser(schema, o);
    return true;
}

/* The target number the value designates, before its family is taken. */
bool numero_trouver(contexte_module* ctx, const bd_valeur* v, int32_t* numero)
{
    if (!v || (v->flags & BD_VAL_NUL) || !v->type) return false;
    if (v->type != bd_type_ii()) {
        if (!est_entier(v->type)) return false;
        *numero = entier_lire(v);
        return true;
    }
    db_objet o = 0;
    std::memcpy(&o, bd_val(v), sizeof o);
    ii x{};
    x.type = bd_type_ii();
    ii_poser(&x, o);
    const ii* occ = &x;
    if (ii_est_nul(occ)) return false;
    bd_base* base = ii_to_db(ctx, occ->objet);
    if (!base) return false;
    const meta_comp* schema_c = hote::comp("repres_velq");
    const meta_comp* c = ii_to_pmcomp(base, occ->objet);
    if (!c || !schema_c) return false;
    if (c == schema_c || bd_is_descendent_of(base, c, schema_c)) return schema_numero(base, occ, numero);
    ii schema{};
    return schema_lien(base, occ, &schema) && schema_numero(base, &schema, numero);
}

/* The label for the request, or null for the previous hook. */
const libelle* libelle_choisir(contexte_module* ctx, uint32_t quoi, const void* meta, const bd_valeur* valeur)
{
    const cibles* ensemble = nullptr;
    const std::vector<libelle>* libelles = nullptr;
    if (!entree_trouver(table_get(ctx), quoi, meta, &ensemble, &libelles)) return nullptr;
    int32_t n = 0;
    /* Names are asked for while a message or a list is written: a read that
    ** fails there (a schema gone with its database) leaves the default name
    ** rather than raising out of the display. */
    try {
        if (!numero_trouver(ctx, valeur, &n)) return nullptr;
    } catch (const erreur_qor&) {
        return nullptr;
    }
    cible_racine_get(&n);
    if (n == CIBLE_ANCIENNE) n = CIBLE_FAMILLE;
    if (n < 0 || n >= NB_CIBLES || !ensemble->test(size_t(n))) return nullptr;
    for (const libelle& l : *libelles)
        if (l.ensemble.test(size_t(n))) return &l;
    return nullptr;
}

const bd_valeur* valeur_de(const meta_attr* const* designation)
{
    if (!designation || designation[0] != &g_marque) return nullptr;
    return reinterpret_cast<const bd_valeur*>(designation[2]);
}

void precedent_appeler(contexte_module* ctx, char* sortie, size_t taille, uint32_t quoi, const void* meta,
                       const meta_attr* const* designation)
{
    auto p = reinterpret_cast<bd_hook_nom>(g_precedent);
    if (!p || p == &libelle_cible_formater) p = &bon_pmobject_to_str;
    p(ctx, sortie, taille, quoi, meta, designation);
}

}  // namespace

void libelle_cible_formater(contexte_module* ctx, char* sortie, size_t taille, uint32_t quoi, const void* meta,
                            const meta_attr* const* designation)
{
    const bd_valeur* valeur = valeur_de(designation);
    if (!valeur || !meta || !taille || g_en_cours) {
        precedent_appeler(ctx, sortie, taille, quoi, meta, designation);
        return;
    }
    g_en_cours = true;
    const libelle* l = nullptr;
    try {
        l = libelle_choisir(ctx, quoi, meta, valeur);
    } catch (...) {
        g_en_cours = false;
        throw;
    }
    g_en_cours = false;
    if (!l) {
        precedent_appeler(ctx, sortie, taille, quoi, meta, designation);
        return;
    }
    std::string t = l->texte;
    if ((quoi & BD_NOM_COMP) && (quoi & BD_NOM_PLURIEL)) t = l->pluriel ? *l->pluriel : t + "s";
    sortie[0] = 0;
    str_ncpy(ctx, sortie, t.c_str(), taille);
}

void libelle_cible_installer(contexte_module* ctx)
{
    bd_trap_proc* cellule = bdut_trap_add(ctx, BD_HOOK_NOM, nullptr, nullptr);
    if (*cellule == bd_trap_fn(&libelle_cible_formater)) return;
    bdut_trap_add(ctx, BD_HOOK_NOM, bd_trap_fn(&libelle_cible_formater), &g_precedent);
}

const meta_attr* const* libelle_cible_designer(libelle_cible_designation* d, const bd_valeur* valeur)
{
    d->mots[0] = &g_marque;
    d->mots[1] = nullptr;
    d->mots[2] = reinterpret_cast<const meta_attr*>(valeur);
    return d->mots;
}
