/*
** modeller/integration/schemas/schema_chemin.cpp  --  a schema's path from its root, and its texts
**
** A path holds two rows a level, the root's first: the local name, then the
** version, each with its schema.  Its texts join the items with " " before a
** version and "/" before a name (list 21002 entries 7 and 8), leaving out
** the root, the schema's own version or the default version as asked; the
** representation of every schema is named after its path, so that a
** project's representations tell one schema from another.  Trees are a few
** levels deep: a path is a small block rebuilt on each change.
**
** Interface (schemas.h):  schema_chemin_get, schema_chemin_liberer, schema_chemin_ajouter,
**                         schema_chemin_formater, schema_chemin_texte, schema_chemin_maj
** Calls:  modeller/behaviour (cpt::), repository/ (vqdb40), platform/base (mm, str)
*/
#include "modeller/integration/schemas/schemas_int.h"

#include "platform/base/mm.h"
#include "platform/base/str.h"
#include "platform/base/str_fmt.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace {

constexpr uint32_t TAG_CHEMIN = 0x5A534348; /* "ZSCH" */
constexpr uint32_t LISTE_PRODUIT = 21002, ENTREE_VERSION_DEFAUT = 1, ENTREE_SEP_VERSION = 7, ENTREE_SEP_NOM = 8;
/* Deeper than any tree a user builds; a cycle in the super links stops there. */
constexpr int PROFONDEUR_MAX = 1000;

size_t taille_pour(uint32_t nb)
{
    return sizeof(schema_chemin) + size_t(std::max<uint32_t>(nb, 1)) * sizeof(schema_chemin_ligne);
}

schema_chemin* bloc(hmem h) { return static_cast<schema_chemin*>(mm_ptr(sch::ctx(), h)); }

hmem chemin_allouer(uint32_t nb)
{
    contexte_module* c = sch::ctx();
    hmem h = mm_alloc(c, TAG_CHEMIN, taille_pour(nb), 1);
    schema_chemin* p = bloc(h);
    p->propre = h;
    p->nb = nb;
    p->comp = sch::SCHEMA();
    p->zero = 0;
    return h;
}

bd_valeur lire(bd_base* base, const ii* schema, const meta_attr* a)
{
    bd_valeur v{};
    bdut_consulter(base, schema, a, &v);
    v.flags &= ~uint32_t(BD_VAL_CHANGE);
    return v;
}

/* The names a warning reports, kept by the warning's number: the log holds
** no old values once the transaction has ended, when the warnings are shown.
** A transaction's warnings are shown at its end, so the last few suffice. */
struct noms_avertis {
    uintptr_t numero;
    std::string nouveau, ancien;
};
std::deque<noms_avertis> g_avertis;
uintptr_t g_avertis_suivant = 0;
constexpr size_t AVERTIS_MAX = 256;

uintptr_t avertis_noter(std::string nouveau, std::string ancien)
{
    if (g_avertis.size() >= AVERTIS_MAX) g_avertis.pop_front();
    g_avertis.push_back({++g_avertis_suivant, std::move(nouveau), std::move(ancien)});
    return g_avertis_suivant;
}

/* The warning's text: the short form, or the detail for an added or a modified
** representation, with its name now and, modified, the one before. */
void avertissement_texte(const bd_erreur* e, char* sortie, size_t taille, uintptr_t court)
{
    if (!taille) return;
    contexte_module* c = sch::ctx();
    std::string t = sch::liste(SCHEMA_LISTE_AVERTISSEMENTS, 0);
    if (!court) {
        for (const noms_avertis& n : g_avertis) {
            if (n.numero != e->valeur1) continue;
            const bool ajout = e->statut == BD_STATUT_CREE;
            t = str_fmt_texte(c, sch::liste(SCHEMA_LISTE_AVERTISSEMENTS, ajout ? 1 : 2).c_str(), n.nouveau.c_str(),
                              n.ancien.c_str());
            break;
        }
    }
    str_ncpy(c, sortie, t.c_str(), taille);
}

/* The text cut to at most `max` bytes, never inside a character. */
std::string utf8_couper(const std::string& t, size_t max)
{
    if (t.size() <= max) return t;
    size_t n = max;
    while (n > 0 && (static_cast<unsigned char>(t[n]) & 0xC0) == 0x80) --n;
    return t.substr(0, n);
}

}  // namespace

hmem schema_chemin_get(bd_base* base, const ii* schema)
{
    if (!base || ii_est_nul(schema)) return 0;
    std::vector<ii> niveaux;
    ii courant = *schema;
    for (int n = 0; n < PROFONDEUR_MAX; ++n) {
        niveaux.push_back(courant);
        ii super{};
        if (!sch::super_de(base, &courant, &super) || ii_est_nul(&super)) break;
        if (std::any_of(niveaux.begin(), niveaux.end(), [&](const ii& x) { return sch::meme(x, super); })) break;
        courant = super;
    }
    std::reverse(niveaux.begin(), niveaux.end());
    hmem h = chemin_allouer(uint32_t(2 * niveaux.size()));
    /* Reads may raise; the block is kept whole at each step, so that a raise frees it right. */
    a_la_sortie garde([&] {
        if (h) schema_chemin_liberer(h);
    });
    const meta_attr* nom = sch::NOM_LOCAL();
    const meta_attr* version = sch::VERS_LOCAL();
    for (size_t i = 0; i < niveaux.size(); ++i) {
        bd_valeur n = lire(base, &niveaux[i], nom);
        bd_valeur v = lire(base, &niveaux[i], version);
        schema_chemin* p = bloc(h);
        schema_chemin_lignes(p)[2 * i] = schema_chemin_ligne{uint32_t(i), nom, n, niveaux[i]};
        schema_chemin_lignes(p)[2 * i + 1] = schema_chemin_ligne{uint32_t(i), version, v, niveaux[i]};
    }
    hmem r = h;
    h = 0;
    return r;
}

void schema_chemin_liberer(hmem chemin)
{
    if (!chemin || !mm_est_valide(chemin)) return;
    contexte_module* c = sch::ctx();
    schema_chemin* p = bloc(chemin);
    schema_chemin_ligne* lignes = schema_chemin_lignes(p);
    for (uint32_t i = 0; i < p->nb; ++i)
        if (lignes[i].valeur.type) bd_mem_incr_decr(c, &lignes[i].valeur, 0);
    p->nb = 0;
    mm_decr_refc(c, chemin);
}

void schema_chemin_ajouter(hmem chemin, const bd_valeur* nom, const bd_valeur* version)
{
    contexte_module* c = sch::ctx();
    schema_chemin* p = bloc(chemin);
    const uint32_t nb = p->nb;
    const uint32_t niveau = nb ? schema_chemin_lignes(p)[nb - 1].niveau + 1 : 0;
    mm_resize(c, chemin, taille_pour(nb + 2));
    p = bloc(chemin);
    bd_valeur n{}, v{};
    bd_bd_dupl(c, &n, nom);
    bd_bd_dupl(c, &v, version);
    bd_mem_incr_decr(c, &n, 1);
    bd_mem_incr_decr(c, &v, 1);
    ii aucun{};
    aucun.flags = II_NUL;
    schema_chemin_lignes(p)[nb] = schema_chemin_ligne{niveau, sch::NOM_LOCAL(), n, aucun};
    schema_chemin_lignes(p)[nb + 1] = schema_chemin_ligne{niveau, sch::VERS_LOCAL(), v, aucun};
    p->nb = nb + 2;
}

hmem schema_chemin_formater(hmem chemin, uint32_t flags, const bd_valeur* version)
{
    contexte_module* c = sch::ctx();
    const schema_chemin* p = bloc(chemin);
    const std::string sep_version = sch::liste(LISTE_PRODUIT, ENTREE_SEP_VERSION);
    const std::string sep_nom = sch::liste(LISTE_PRODUIT, ENTREE_SEP_NOM);
    const meta_attr* attr_version = sch::VERS_LOCAL();
    const uint32_t dernier = p->nb ? schema_chemin_lignes(p)[p->nb - 1].niveau : 0;
    std::string texte;
    bool premier = true;
    for (uint32_t i = 0; i < p->nb; ++i) {
        const schema_chemin_ligne& l = schema_chemin_lignes(p)[i];
        if ((flags & CHEMIN_SANS_RACINE) && l.niveau == 0) continue;
        const bool est_version = l.descripteur == attr_version;
        if (est_version) {
            if ((flags & CHEMIN_SANS_DERNIERE_VERSION) && l.niveau == dernier) continue;
            if ((flags & CHEMIN_SANS_VERSION_DEFAUT) && version && bd_compare(c, &l.valeur, version) == 0) continue;
        }
        /* A null value is an item all the same: its separator stands, without text. */
        if (!premier) texte += est_version ? sep_version : sep_nom;
        premier = false;
        texte += sch::texte_de(l.valeur);
    }
    hmem h = mm_alloc(c, TAG_CHEMIN, texte.size() + 1, 1);
    std::memcpy(mm_ptr(c, h), texte.c_str(), texte.size() + 1);
    return h;
}

void schema_chemin_texte(bd_base* base, const ii* schema, char* sortie, size_t taille)
{
    if (!taille) return;
    sortie[0] = 0;
    hmem chemin = schema_chemin_get(base, schema);
    if (!chemin) return;
    contexte_module* c = sch::ctx();
    a_la_sortie liberer([&] { schema_chemin_liberer(chemin); });
    bd_valeur defaut = sch::valeur_texte(sch::VERS_LOCAL(), sch::liste(LISTE_PRODUIT, ENTREE_VERSION_DEFAUT).c_str());
    a_la_sortie liberer_defaut([&] { bd_mem_incr_decr(c, &defaut, 0); });
    hmem t = schema_chemin_formater(chemin, CHEMIN_SANS_VERSION_DEFAUT | CHEMIN_SANS_RACINE, &defaut);
    str_ncpy(c, sortie, static_cast<const char*>(mm_ptr(c, t)), taille);
    mm_decr_refc(c, t);
}

void schema_chemin_maj(bd_base* base, const ii* schema)
{
    ii represent{};
    if (!cpt::lien(base, schema, sch::LE_REPRESENT(), &represent)) return;
    contexte_module* c = base->ctx;
    hmem chemin = schema_chemin_get(base, schema);
    if (!chemin) return;
    std::string texte;
    {
        a_la_sortie liberer([&] { schema_chemin_liberer(chemin); });
        hmem t = schema_chemin_formater(chemin, CHEMIN_SANS_DERNIERE_VERSION, nullptr);
        texte = static_cast<const char*>(mm_ptr(c, t));
        mm_decr_refc(c, t);
    }
    /* A name holds 240 characters at most, and the store refuses a longer one
    ** with the whole transaction: the path is stored as far as it fits (the
    ** schemas' own names are whole) and the cut is reported as a warning. */
    const bool trop_long = texte.size() > SCHEMA_CHEMIN_MAX;
    if (trop_long) texte = utf8_couper(texte, SCHEMA_CHEMIN_MAX);
    const meta_attr* nom = sch::REPRESENT_NOM();
    std::string ancien = sch::lire_texte(base, &represent, nom);
    if (ancien == texte) return;
    sch::ecrire_texte(base, &represent, nom, texte);
    if (!trop_long) return;
    bd_log_add_err_warn(base, 1, SCHEMA_LISTE_AVERTISSEMENTS, &represent, sch::REPRESENT(), nom, nullptr, nullptr,
                        avertis_noter(texte, std::move(ancien)), reinterpret_cast<uintptr_t>(&avertissement_texte));
}
