/*
** modeller/behaviour/comportement_outils.cpp  --  lookups, trigger registration and guarded writes
**
** Every trigger of the concepts reads and writes through these: the writes
** compare first, because a trigger pass that logs nothing is what ends the
** end-of-transaction processing.  Lookups are cached per meta-model, since
** a large import calls each trigger tens of thousands of times.
**
** Interface (comportement.h):  cpt::ref_comp, cpt::ref_attr, cpt::trig_enregistrer,
**     cpt::nul, cpt::lire_entier, cpt::est_nul, cpt::lien, cpt::lien_ancien,
**     cpt::entier_ancien, cpt::existe, cpt::ecrire, cpt::ecrire_entier,
**     cpt::ecrire_nul, cpt::ecrire_lien, cpt::ecrire_si_nul, cpt::ecrire_entier_lu, cpt::passe_premiere,
**     cpt::liste_texte, dico_synchro_en_cours
*/
#include "modeller/behaviour/comportement.h"
#include "modeller/shell/shell.h"
#include "modeller/shell/textes_meta.h"

#include "platform/base/erreur.h"
#include "platform/base/mm.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

int dico_synchro_en_cours = 0;

namespace {
/* The triggers registered in this run: they live until the run ends. */
std::vector<hmem> g_livre;
std::vector<void (*)()> g_oublis;
}

void comportement_oubli_ajouter(void (*oubli)())
{
    if (std::find(g_oublis.begin(), g_oublis.end(), oubli) == g_oublis.end()) g_oublis.push_back(oubli);
}

void comportement_oublier()
{
    for (auto f : g_oublis) f();
    contexte_module* ctx = qor_ctx();
    for (hmem h : g_livre) bd_trig_del(ctx, h);
    g_livre.clear();
    ++cpt::generation_courante;
}
uint32_t comportement_generation() { return cpt::generation_courante; }

namespace cpt {

uint32_t generation_courante = 1;

/* The look-ups themselves, apart: the inline check before them is all most calls run. */
const meta_comp* ref_comp::chercher(const meta_modele* courant) const
{
    contexte_module* ctx = qor_ctx();
    generation = generation_courante;
    p = bd_pmcomp_from_nom_tf(ctx, nom, bd_tool_filter(ctx));
    if (!p) raise_erreur_avec_msg(ctx, ERR_PRECONDITION, "no concept", nom);
    mm = courant;
    return p;
}

const meta_attr* ref_attr::chercher(const meta_modele* courant) const
{
    contexte_module* ctx = qor_ctx();
    generation = generation_courante;
    const meta_comp* c = bd_pmcomp_from_nom_tf(ctx, comp, bd_tool_filter(ctx));
    p = c ? bd_pmattr_from_nom_tf(ctx, c, nom, bd_tool_filter(ctx)) : nullptr;
    if (!p) raise_erreur_avec_msg(ctx, ERR_PRECONDITION, "no attribute", (std::string(comp) + "." + nom).c_str());
    mm = courant;
    return p;
}

hmem trig_enregistrer(uint32_t masque, bd_trig_proc proc, std::initializer_list<const char*> comps,
                      std::initializer_list<const char*> attrs)
{
    contexte_module* ctx = qor_ctx();
    std::vector<const meta_comp*> c;
    std::vector<const meta_attr*> a;
    for (const char* n : comps) c.push_back(ref_comp{n}());
    for (const char* n : attrs) {
        std::string s = n;
        size_t point = s.find('.');
        a.push_back(ref_attr{s.substr(0, point).c_str(), s.substr(point + 1).c_str()}());
    }
    /* The lists say which of the two kinds of hooks the trigger has. */
    masque &= ~uint32_t(BD_TRIG_LISTE_COMPS | BD_TRIG_LISTE_ATTRS);
    if (!c.empty()) masque |= BD_TRIG_LISTE_COMPS;
    if (!a.empty()) masque |= BD_TRIG_LISTE_ATTRS;
    hmem h = 0;
    if (!c.empty() && !a.empty()) h = bd_trig_add(ctx, masque, proc, -int(c.size()), c.data(), -int(a.size()), a.data());
    else if (!c.empty()) h = bd_trig_add(ctx, masque, proc, -int(c.size()), c.data());
    else if (!a.empty()) h = bd_trig_add(ctx, masque, proc, -int(a.size()), a.data());
    else h = bd_trig_add(ctx, masque, proc);
    g_livre.push_back(h);
    return h;
}

bd_valeur nul(const meta_attr* a)
{
    bd_valeur v{};
    v.type = a->pmtype;
    v.flags = BD_VAL_NUL;
    return v;
}

namespace {

uint32_t entier_octets(const bd_valeur& v, const void* octets)
{
    uint32_t n = 0;
    if (!v.type) return 0;
    std::memcpy(&n, octets, std::min<size_t>(sizeof n, v.type->longueur));
    if (v.type->longueur == 2) n &= 0xFFFF;
    if (v.type->longueur == 1) n &= 0xFF;
    return n;
}

}  // namespace

uint32_t lire_entier(bd_base* base, const ii* occ, const meta_attr* a, bool* est_nul)
{
    bd_valeur v{};
    bdut_consulter(base, occ, a, &v);
    bool n = (v.flags & BD_VAL_NUL) != 0;
    uint32_t r = n ? 0 : entier_octets(v, bd_val(&v));
    bd_mem_incr_decr(base->ctx, &v, 0);
    if (est_nul) *est_nul = n;
    return r;
}

std::string lire_texte(bd_base* base, const ii* occ, const meta_attr* a, bool* est_nul)
{
    bd_valeur v{};
    bdut_consulter(base, occ, a, &v);
    std::string t;
    const bool vide = (v.flags & BD_VAL_NUL) != 0;
    if (!vide) {
        hmem h = 0;
        std::memcpy(&h, bd_val(&v), sizeof h);
        if (h) t = static_cast<const char*>(mm_ptr(base->ctx, h));
    }
    bd_mem_incr_decr(base->ctx, &v, 0);
    if (est_nul) *est_nul = vide;
    return t;
}

bool est_nul(bd_base* base, const ii* occ, const meta_attr* a)
{
    return bdut_is_null(base, occ, a) != 0;
}

bool lien(bd_base* base, const ii* occ, const meta_attr* a, ii* sortie)
{
    *sortie = ii{};
    if (ii_est_nul(occ)) return false;
    return bdut_join(base, occ, a, sortie) != 0 && !ii_est_nul(sortie);
}

bool lien_ancien(bd_base* base, const ii* occ, const meta_attr* a, ii* sortie)
{
    bd_valeur v{};
    bd_log_consulter_pii(base, occ, a, &v);
    db_objet cible = (v.flags & BD_VAL_ANCIEN_NUL) ? 0 : *static_cast<const db_objet*>(bd_val_ancien(&v));
    bd_log_liberer(base->ctx, &v);
    *sortie = ii{};
    sortie->type = bd_type_ii();
    ii_poser(sortie, cible);
    return cible != 0;
}

uint32_t entier_ancien(bd_base* base, const ii* occ, const meta_attr* a, bool* est_nul)
{
    bd_valeur v{};
    bd_log_consulter_pii(base, occ, a, &v);
    bool n = (v.flags & BD_VAL_ANCIEN_NUL) != 0;
    uint32_t r = n ? 0 : entier_octets(v, bd_val_ancien(&v));
    bd_log_liberer(base->ctx, &v);
    if (est_nul) *est_nul = n;
    return r;
}

bool existe(bd_base* base, const ii* occ)
{
    return !ii_est_nul(occ) && bd_pii_existe(base, occ) == 1;
}

namespace {

/* Value types 1 to 5: the integers and the boolean; 26: dates. */
constexpr uint32_t TYPE_ENTIER_PREMIER = 1, TYPE_BOOLEEN = 5, TYPE_DATE = 26;

/* While the trigger passes run, a write compares the value stored with the
** one given and writes only a different one, by the same rule as the
** guarded writes for a plain number or date (its bytes: no comparison
** procedure of its own, no part of a composite value, a boolean given as 0
** or 1): the guarded write need not read the value first. */
bool ecriture_comparee(const bd_base* base, const meta_attr* a, const bd_valeur& v)
{
    const meta_type* t = a->pmtype;
    if (base->trans_etat != BD_ETAT_TRIGGERS || !t || t->pmcmp_physique || a->pmcomposante) return false;
    const bool nombre = (t->define >= TYPE_ENTIER_PREMIER && t->define <= TYPE_BOOLEEN) || t->define == TYPE_DATE;
    if (!nombre || (t->longueur != 1 && t->longueur != 2 && t->longueur != 4)) return false;
    if (t->define != TYPE_BOOLEEN || (v.flags & BD_VAL_NUL)) return true;
    uint32_t b = 0;
    std::memcpy(&b, bd_val(&v), sizeof b);
    return b <= 1;
}

}  // namespace

bool ecrire(bd_base* base, const ii* occ, const meta_attr* a, bd_valeur* v, bool lire_avant)
{
    if (!lire_avant && ecriture_comparee(base, a, *v)) {
        v->flags &= ~uint32_t(BD_VAL_CHANGE);
        bdut_modifier(base, occ, a, v);
        return (v->flags & BD_VAL_CHANGE) != 0;
    }
    bd_valeur avant{};
    bdut_consulter(base, occ, a, &avant);
    bool egal = bd_compare(base->ctx, &avant, v) == 0;
    bd_mem_incr_decr(base->ctx, &avant, 0);
    if (egal) {
        bd_mem_incr_decr(base->ctx, v, 0);
        return false;
    }
    bdut_modifier(base, occ, a, v);
    return true;
}

namespace {

bd_valeur valeur_entiere(const meta_attr* a, uint32_t n)
{
    bd_valeur v{};
    v.type = a->pmtype;
    /* Every default and guarded number comes here: the common widths are
    ** one fixed move each instead of a loop over bytes. */
    switch (v.type->longueur) {
    case 0: break;
    case 1: std::memcpy(bd_val(&v), &n, 1); break;
    case 2: std::memcpy(bd_val(&v), &n, 2); break;
    case 3: std::memcpy(bd_val(&v), &n, 3); break;
    default: std::memcpy(bd_val(&v), &n, sizeof n); break;
    }
    return v;
}

}  // namespace

bool ecrire_entier(bd_base* base, const ii* occ, const meta_attr* a, uint32_t n)
{
    bd_valeur v = valeur_entiere(a, n);
    return ecrire(base, occ, a, &v);
}

bool ecrire_nul(bd_base* base, const ii* occ, const meta_attr* a)
{
    if (bdut_is_null(base, occ, a)) return false;
    bd_valeur v = nul(a);
    bdut_modifier(base, occ, a, &v);
    return true;
}

bool ecrire_lien(bd_base* base, const ii* occ, const meta_attr* a, const ii* cible)
{
    ii avant{};
    bool a_avant = lien(base, occ, a, &avant);
    bool a_cible = !ii_est_nul(cible);
    if (a_avant == a_cible && (!a_cible || avant.objet == cible->objet)) return false;
    bd_valeur v = a_cible ? bd_valeur_lien(a, cible) : nul(a);
    bdut_modifier(base, occ, a, &v);
    return true;
}

bool ecrire_si_nul(bd_base* base, const ii* occ, const meta_attr* a, uint32_t n, bool souvent_nul)
{
    bd_valeur v = valeur_entiere(a, n);
    /* Inside a named transaction the write itself looks at the stored value:
    ** one resolution of the level instead of a read and then a write.  Both
    ** ways read the same value of the same object before any write. */
    if (souvent_nul && base->trans_etat >= BD_ETAT_NOMMEE && base->trans_etat <= BD_ETAT_VALIDATION) {
        bdut_modifier_si_nul(base, occ, a, &v);
        return (v.flags & BD_VAL_CHANGE) != 0;
    }
    if (!bdut_is_null(base, occ, a)) return false;
    /* A null never equals a number: no need to read the value back to compare. */
    bdut_modifier(base, occ, a, &v);
    return true;
}

bool ecrire_entier_lu(bd_base* base, const ii* occ, const meta_attr* a, bool avant_nul, uint32_t avant, uint32_t n)
{
    /* lire_entier sees at most four bytes: a wider number is compared as stored. */
    if (a->pmtype->longueur == 0 || a->pmtype->longueur > sizeof n) return ecrire_entier(base, occ, a, n);
    const uint32_t masque = a->pmtype->longueur >= sizeof n ? ~0u : (1u << (8 * a->pmtype->longueur)) - 1;
    if (!avant_nul && avant == (n & masque)) return false;
    bd_valeur v = valeur_entiere(a, n);
    bdut_modifier(base, occ, a, &v);
    return true;
}

bool passe_premiere(bd_base* base)
{
    if (base->trans_etat != BD_ETAT_TRIGGERS) return false;
    bd_contexte* bd = bd_contexte_de(base->ctx);
    return base->trans_profondeur == (bd->trans.premiere_passe ? 2u : 1u);
}

std::string liste_texte(uint32_t liste, uint32_t index) { return shell::liste(liste, index); }

}  // namespace cpt
