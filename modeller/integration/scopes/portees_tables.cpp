/*
** modeller/integration/scopes/portees_tables.cpp  --  the scope concepts and their item numbers
**
** A scope can name the first 35 rows of the integration engine's descriptor
** table, in that order, and for each the descriptors that row compares.
** The rows are the engine's (integ_descripteurs_noms), read for what scopes
** need of them: the concept, its compared descriptors and the flags that
** decide a new scope's rights.  Item numbers are given once per meta-model by walking
** the rows: the concept, its user-fields entry, then its descriptors, so
** that an index is one flat array of words.
**
** Interface (portees_int.h):  scope_lignes_def, scope_lignes, scope_ligne_de,
**     scope_ligne_de_numero, scope_descr_de, scope_numero_champs_base, scope_ctx, scope_type,
**     scope_texte_liste, scope_nom_champs
** Interface (portees.h):  scope_numeros_attribuer
** Calls:  modeller/integration/engine (the descriptor table), modeller/behaviour (qor_ctx, the
**         run's generation), repository/api (meta-model lookups)
*/
#include "modeller/integration/scopes/portees_int.h"

#include "modeller/behaviour/comportement.h"
#include "modeller/integration/engine/integ.h"

#include <unordered_map>

namespace {

/* The engine's rows as scopes read them; its fixed flags are the scope's rights marks. */
const std::vector<scope_ligne_def>& lignes_def()
{
    static_assert(SCOPE_LIGNE_AM == uint32_t(INTEG_LIGNE_USER) && SCOPE_LIGNE_AMD == uint32_t(INTEG_LIGNE_COMB_COLN));
    static_assert(SCOPE_DESCR_TOUJOURS == uint32_t(INTEG_DESCR_USER) &&
                  SCOPE_DESCR_AJOUT_SEUL == uint32_t(INTEG_DESCR_SEQUENCE));
    static const std::vector<scope_ligne_def> lignes = [] {
        std::vector<scope_ligne_def> v;
        for (const integ_ligne_nom& l : integ_descripteurs_noms()) {
            scope_ligne_def d{l.comp, l.flags, {}};
            for (const integ_descr_nom& x : l.compares) d.descripteurs.push_back({x.nom, x.flags});
            v.push_back(std::move(d));
        }
        return v;
    }();
    return lignes;
}

struct liaison {
    const meta_modele* mm = nullptr;
    uint32_t generation = 0;
    std::vector<scope_ligne> lignes;
    std::unordered_map<const meta_comp*, size_t> par_comp;
    std::unordered_map<uint32_t, size_t> par_numero;
    uint32_t base_champs = 0;
};
liaison g_liaison;

liaison& liee()
{
    const meta_modele* mm = cpt::modele_courant();
    if (g_liaison.mm == mm && g_liaison.generation == comportement_generation() && !g_liaison.lignes.empty())
        return g_liaison;
    liaison l;
    l.mm = mm;
    l.generation = comportement_generation();
    contexte_module* ctx = scope_ctx();
    uint32_t filtre = bd_tool_filter(ctx);
    uint32_t compteur = 1;
    for (const scope_ligne_def& d : lignes_def()) {
        scope_ligne s{&d, bd_pmcomp_from_nom_tf(ctx, d.nom_concept, filtre), compteur, {}, {}};
        compteur += 2;
        for (const scope_descr_def& x : d.descripteurs) {
            s.attrs.push_back(s.comp ? bd_pmattr_from_nom_tf(ctx, s.comp, x.nom, filtre) : nullptr);
            s.items.push_back(compteur++);
        }
        if (s.comp) {
            l.par_comp.emplace(s.comp, l.lignes.size());
            l.par_numero.emplace(s.comp->numero, l.lignes.size());
        }
        l.lignes.push_back(std::move(s));
    }
    l.base_champs = compteur;
    g_liaison = std::move(l);
    return g_liaison;
}

}  // namespace

const std::vector<scope_ligne_def>& scope_lignes_def() { return lignes_def(); }
const std::vector<scope_ligne>& scope_lignes() { return liee().lignes; }

void scope_numeros_attribuer() { liee(); }

const scope_ligne* scope_ligne_de(const meta_comp* c)
{
    liaison& l = liee();
    auto it = l.par_comp.find(c);
    return it == l.par_comp.end() ? nullptr : &l.lignes[it->second];
}

const scope_ligne* scope_ligne_de_numero(uint32_t numero)
{
    liaison& l = liee();
    auto it = l.par_numero.find(numero);
    return it == l.par_numero.end() ? nullptr : &l.lignes[it->second];
}

int scope_descr_de(const scope_ligne* l, const meta_attr* a)
{
    if (!l || !a) return -1;
    for (size_t i = 0; i < l->attrs.size(); ++i)
        if (l->attrs[i] == a) return int(i);
    return -1;
}

uint32_t scope_numero_champs_base() { return liee().base_champs; }

contexte_module* scope_ctx() { return qor_ctx(); }

const meta_type* scope_type(const char* nom) { return bd_pmtype_from_nom(scope_ctx(), nom); }

std::string scope_texte_liste(uint32_t liste, uint32_t entree) { return cpt::liste_texte(liste, entree); }

std::string scope_nom_champs() { return scope_texte_liste(SCOPE_LISTE_TEXTES, 1); }
