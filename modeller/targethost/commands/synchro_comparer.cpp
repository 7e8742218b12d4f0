/*
** modeller/targethost/commands/synchro_comparer.cpp  --  one synchronisation run: physical side, pairing, integration
**
** The physical schema is reversed into the work database (or is a schema
** the user chose), paired with the model's schema by names, then handed
** to the integration engine as the source of an automatic run whose
** operations are synchronisation's own: update the model, or record a
** difference that the script writer turns into statements.  The
** library's comparison rules become the run's checks, so that what the
** database spells differently (a type alias, trailing blanks, a default
** of "NONE") is not a difference.  A physical schema reversed for the run
** never outlives it.
**
** Interface (cible_synchro.h):  cible_synchro_comparer, synchro_cmp_* (slots 14 to 22),
**                               synchro_types_equivalents, synchro_alias_poser,
**                               synchro_etendues_normaliser
** Interface (synchro_int.h):    synchro_en_cours, synchro_portee_texte, synchro_ts_lire, synchro_ts_ecrire
** Calls:  cible_reverse_executer, integ_executer, scope_etat_texte, cible_ouvrir (kind 2)
*/
#include "modeller/targethost/cible_reverse.h"
#include "modeller/targethost/ddl_rappels.h"
#include "modeller/targethost/hote_int.h"
#include "modeller/targethost/synchro_int.h"

#include "modeller/integration/engine/integ.h"
#include "modeller/shell/shell.h"
#include "platform/base/erreur.h"
#include "platform/base/es.h"
#include "platform/base/gui/attente.h"
#include "platform/base/mm.h"
#include "platform/base/str_dyn.h"
#include "platform/base/sys_str.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

namespace {

// One run at a time: this state is shared by the whole file, because controle, fin_du_run and
// synchro_types_equivalents have fixed signatures that leave no room for the descriptor or the
// alias list. It is set at the start of cible_synchro_comparer and cleared by its exit guard.
synchro_run g_run;

const meta_attr* A(const char* c, const char* a) { return hote::attr(c, a); }

/* ---- values -------------------------------------------------------------------------- */

struct valeur {
    bd_valeur v{};
    valeur(bd_base* db, const ii* o, const meta_attr* a)
    {
        // Flagged null before any read, so a missing base, attribute or occurrence behaves exactly
        // like a null value.
        v.flags = BD_VAL_NUL;
        if (db && o && a && !ii_est_nul(o)) bdut_consulter(db, o, a, &v);
    }
    ~valeur()
    {
        // No type means nothing was read, so there is nothing to release.
        if (v.type) bd_mem_incr_decr(hote::ctx(), &v, 0);
    }
    // A copy would release the same value a second time in its destructor.
    valeur(const valeur&) = delete;
    valeur& operator=(const valeur&) = delete;
    // The type is tested too, because callers go on to dereference v.type once this returns false.
    bool nul() const { return (v.flags & BD_VAL_NUL) || !v.type; }
};

/* A link is compared by what it reaches: the coded names of the two targets. */
int32_t liens_comparer(bd_base* b1, ii* o1, bd_base* b2, ii* o2, const meta_attr* a)
{
    ii x{}, y{};
    // A link set on one side only is a difference; a link missing on both sides is not.
    bool jx = hote::joindre(b1, o1, a, &x), jy = hote::joindre(b2, o2, a, &y);
    if (jx != jy) return 1;
    if (!jx) return 0;
    // The name attribute is looked up for each target, since a link may reach occurrences of
    // different concepts. Case is ignored in the comparison.
    std::string nx = hote::texte(b1, &x, hote::attr_de(b1, &x, "nom_code"));
    std::string ny = hote::texte(b2, &y, hote::attr_de(b2, &y, "nom_code"));
    return strcasecmp(nx.c_str(), ny.c_str()) != 0;
}

// Replaces a null by the given default, so that an unset value and the explicitly written default
// compare equal.
uint32_t entier_ou(bd_base* db, ii* o, const meta_attr* a, uint32_t defaut)
{
    bool nul = false;
    uint32_t n = hote::entier(db, o, a, &nul);
    return nul ? defaut : n;
}

/* The base type's coded name under an occurrence: itself for a base type, its domain's for the others. */
bool type_de(bd_base* db, const ii* o, std::string* sortie)
{
    const auto& m = hote::m();
    std::string c = hote::concept_de(db, o);
    // dom starts as the occurrence itself: for a "domaine" the test below short-circuits and
    // leaves it so, while other concepts have it replaced by the domain they link to.
    ii dom = *o, type{};
    if (c == "type_base") {
        type = *o;
    } else {
        if (c != "domaine" && !hote::joindre(db, o, hote::attr_de(db, o, "le_domaine"), &dom)) return false;
        if (!hote::joindre(db, &dom, m.domaine_le_type_base, &type)) return false;
    }
    *sortie = hote::texte(db, &type, m.type_base_nom_code);
    // The plain name stands in when the type has no coded name.
    if (sortie->empty()) *sortie = hote::texte(db, &type, m.type_base_nom);
    return true;
}

const meta_attr* domaine_de(bd_base* db, const ii* o) { return hote::attr_de(db, o, "le_domaine"); }

/* ---- the run's checks ---------------------------------------------------------------------- */

using cmp_fn = int32_t (*)(bd_base*, ii*, bd_base*, ii*, const meta_attr*, void*);
struct regle {
    const meta_attr* a;
    cmp_fn f;
};
// Filled by controles and read by controle during the engine's run. The exit guard of the run
// empties it.
std::vector<regle> g_regles;

/* The engine's check calls the library's rule for its attribute with the descriptor. */
int controle(bd_base* b1, const ii* o1, bd_base* b2, const ii* o2, const meta_attr* a, uint32_t)
{
    // Rules are tried in the order of the library's table, so if an attribute is listed twice the
    // first entry decides.
    for (const regle& r : g_regles)
        if (r.a == a) {
            // The rules take non-const occurrences; they work on copies so the engine's own are
            // left untouched.
            ii x = *o1, y = *o2;
            return r.f(b1, &x, b2, &y, a, g_run.d) ? 1 : 0;
        }
    // An attribute with no rule is reported as different.
    return 1;
}

std::vector<integ_controle> controles(cible_descripteur* d)
{
    g_regles.clear();
    std::vector<integ_controle> v;
    // The library's table ends at an entry whose attribut is -1; other negative entries are merely
    // skipped. A comparaison value below CIBLE_LIMITE_SERVICES is not treated as a function
    // address, so casting and calling it is avoided.
    for (const cible_synchro_cmp* l = d->synchro_cmp; l && l->attribut != -1; ++l) {
        if (l->attribut < 0 || !l->comparaison || l->comparaison < CIBLE_LIMITE_SERVICES || !d->meta_attributs) continue;
        // attribut is an offset in steps of four, not an index: 12 selects entry 3 of
        // meta_attributs.
        auto a = static_cast<const meta_attr*>(d->meta_attributs[l->attribut / 4]);
        if (!a) continue;
        g_regles.push_back({a, reinterpret_cast<cmp_fn>(l->comparaison)});
        // Every attribute gets the same callback; controle then finds the library's function
        // through g_regles.
        v.push_back({a, &controle});
    }
    // The engine receives a bare pointer without a count, so the null pair marks the end of the
    // list.
    v.push_back({nullptr, nullptr});
    return v;
}

// Handed to the engine as its end callback. It receives no descriptor, so g_run.d must stay set
// until integ_executer returns.
void fin_du_run(uint32_t) { cible_synchro_script(g_run.d); }

/* ---- the scope ------------------------------------------------------------------------------ */

/* The library's predefined scope (with or without physical storage), less what page 3 unchecked;
** a library without one compares everything. */
void portee_preparer(cible_descripteur* d, scope_etat* e, const synchro_choix* choix)
{
    contexte_module* ctx = hote::ctx();
    hmem texte = synchro_portee_texte(d);
    if (texte) {
        // The handle is passed by address and may come back changed, so the one released below is
        // the one held after this call.
        scope_texte_maj(nullptr, &texte, d->db, &d->project_ii);
        scope_etat_texte(e, d->db, &d->project_ii, texte, SCOPE_SEL_SUPER);
        mm_decr_refc(ctx, texte);
    } else {
        *e = scope_etat{};
        e->defaut = 7;
    }
    if (!choix) return;
    // The exclusions come after the base scope is loaded, so they override what it allows. Leaving
    // out "connecteur" also leaves out "direction", which would otherwise still be compared on its
    // own.
    for (const meta_comp* c : choix->concepts_exclus) {
        scope_concept_set(e, c, 0);
        if (c == hote::comp("connecteur")) scope_concept_set(e, hote::comp("direction"), 0);
    }
    for (const meta_attr* a : choix->descripteurs_exclus) {
        scope_attr_set(e, a, 0);
        // The key's column list and its direction list are excluded together, for the same reason
        // as the concepts above.
        if (a == hote::m().combinaison_les_comb_coln) scope_attr_set(e, A("combinaison", "les_comb_dir"), 0);
    }
}

/* ---- the steps ------------------------------------------------------------------------------ */

struct progression {
    contexte_module* ctx;
    // Stays false until the run has succeeded; any earlier exit makes the destructor send
    // PROGRESS_ABANDON instead of PROGRESS_FERMER.
    bool fini = false;
    explicit progression(contexte_module* c) : ctx(c)
    {
        progress_cmd(ctx, PROGRESS_OUVRIR, 1, 1);
        progress_cmd(ctx, PROGRESS_TEXTE, hote::liste(LISTE_REVERSE, 0).c_str());
        progress_cmd(ctx, PROGRESS_TEXTE, hote::liste(LISTE_REVERSE, 1).c_str());
        progress_cmd(ctx, PROGRESS_ANIMATION, 100);
    }
    ~progression() { progress_cmd(ctx, fini ? PROGRESS_FERMER : PROGRESS_ABANDON); }
};

void section(cible_descripteur* d, const std::string& titre)
{
    es_ecrire_fmt(hote::ctx(), &d->synchro_report, hote::liste(LISTE_DDL, 0).c_str(), titre.c_str());
}

bool en_transaction(bd_base* db) { return db && db->trans_etat >= BD_ETAT_NOMMEE; }

}  // namespace

synchro_run& synchro_en_cours() { return g_run; }

hmem synchro_portee_texte(cible_descripteur* d)
{
    contexte_module* ctx = hote::ctx();
    // A scope resource named by the descriptor wins; otherwise the physical option chooses between
    // the two predefined texts. The text returned belongs to the caller, who must release it; 0
    // means no scope.
    uint32_t id = d->synchro_scope_res ? uint32_t(d->synchro_scope_res) : (d->options & CIBLE_OPT_PHYSIQUE) ? 21670 : 21671;
    hmem texte = d->lib_handle ? sys_get_texte2(ctx, d->lib_handle, id) : 0;
    /* A scope that names no concept would allow nothing: it is taken as none. */
    if (texte) {
        scope_rec* lu = scope_texte_lire(nullptr, texte);
        bool vide = !lu || lu->concepts.empty();
        if (lu) scope_liberer(lu);
        if (vide) {
            mm_decr_refc(ctx, texte);
            texte = 0;
        }
    }
    return texte;
}

uint64_t synchro_ts_lire(bd_base* db, const ii& o, const meta_attr* a)
{
    valeur v(db, &o, a);
    // Zero stands for "no stamp", and callers test for it before they try to match anything.
    if (v.nul()) return 0;
    uint64_t t = 0;
    // Copies at most eight bytes and never more than the type holds: a four-byte type fills four
    // bytes of t and the others stay zero.
    std::memcpy(&t, bd_val(&v.v), std::min<size_t>(sizeof t, v.v.type->longueur));
    return t;
}

void synchro_ts_ecrire(bd_base* db, const ii& o, const meta_attr* a, uint64_t ts)
{
    // Without an attribute or its type there is no length to copy by, so nothing is written.
    if (!a || !a->pmtype) return;
    bd_valeur v{};
    v.type = a->pmtype;
    std::memcpy(bd_val(&v), &ts, std::min<size_t>(sizeof ts, v.type->longueur));
    bdut_modifier(db, &o, a, &v);
}

// Lets synchro_types_equivalents use an alias list outside a comparison run. The handle is only
// stored, not closed here, and a run replaces it and then clears it.
void synchro_alias_poser(hmem alias) { g_run.alias = alias; }

bool synchro_types_equivalents(bd_base* b1, const ii* o1, bd_base* b2, const ii* o2)
{
    std::string t1, t2;
    // A type that cannot be reached is equivalent to nothing, not even to another unreachable one.
    if (!type_de(b1, o1, &t1) || !type_de(b2, o2, &t2)) return false;
    // Equal names settle it first, so the comparison still works when no alias list could be
    // opened.
    if (!strcasecmp(t1.c_str(), t2.c_str())) return true;
    return g_run.alias && cible_types_alias_egaux(g_run.alias, t1.c_str(), t2.c_str());
}

/* ---- the comparison services ------------------------------------------------------------------ */

int32_t synchro_cmp_valeur(bd_base* b1, ii* o1, bd_base* b2, ii* o2, const meta_attr* a, void*)
{
    // Link attributes hold no value to compare, so they go through the names of their targets.
    if (a && a->pmdir) return liens_comparer(b1, o1, b2, o2, a);
    valeur x(b1, o1, a), y(b2, o2, a);
    if (x.nul() != y.nul()) return 1;
    if (x.nul()) return 0;
    return bd_compare(hote::ctx(), &x.v, &y.v) != 0;
}

int32_t synchro_cmp_texte(bd_base* b1, ii* o1, bd_base* b2, ii* o2, const meta_attr* a, void*)
{
    bool n1 = hote::nul(b1, o1, a), n2 = hote::nul(b2, o2, a);
    if (n1 && n2) return 0;
    if (n1 || n2) return 1;
    std::string x = hote::texte(b1, o1, a), y = hote::texte(b2, o2, a);
    // The common length must match exactly, and what the longer string has beyond it may only be
    // blanks. "AB" against "AB  " gives n = 2 and a blank remainder, so 0; "AB" against "AB C"
    // finds the C at position 3, so 1.
    size_t n = std::min(x.size(), y.size());
    if (x.compare(0, n, y, 0, n) != 0) return 1;
    const std::string& reste = x.size() > n ? x : y;
    return reste.find_first_not_of(' ', n) != std::string::npos;
}

int32_t synchro_cmp_entier_defaut0(bd_base* b1, ii* o1, bd_base* b2, ii* o2, const meta_attr* a, void*)
{
    // Null and 0 count as the same value here.
    return entier_ou(b1, o1, a, 0) != entier_ou(b2, o2, a, 0);
}

int32_t synchro_cmp_entier_defaut1(bd_base* b1, ii* o1, bd_base* b2, ii* o2, const meta_attr* a, void*)
{
    // Null and 1 count as the same value here.
    return entier_ou(b1, o1, a, 1) != entier_ou(b2, o2, a, 1);
}

int32_t synchro_cmp_sauf_mode3(bd_base* b1, ii* o1, bd_base* b2, ii* o2, const meta_attr* a, void* d)
{
    const meta_attr* cat = hote::m().combinaison_categorie;
    // The attribute is ignored only when both sides are in category 3; if just one is, the values
    // are compared as usual.
    if (hote::entier(b1, o1, cat) == 3 && hote::entier(b2, o2, cat) == 3) return 0;
    return synchro_cmp_valeur(b1, o1, b2, o2, a, d);
}

int32_t synchro_cmp_via_lien(bd_base* b1, ii* o1, bd_base* b2, ii* o2, const meta_attr* a, void* d)
{
    const auto& m = hote::m();
    auto categorie = [&](bd_base* b, ii* o) {
        ii k{};
        // An index with no key reads as category 0, so two such indexes are treated as equal
        // below.
        return hote::joindre(b, o, m.index_le_combinaison, &k) ? hote::entier(b, &k, m.combinaison_categorie) : 0u;
    };
    if (categorie(b1, o1) == 0 && categorie(b2, o2) == 0) return 0;
    return synchro_cmp_valeur(b1, o1, b2, o2, a, d);
}

int32_t synchro_cmp_none(bd_base* b1, ii* o1, bd_base* b2, ii* o2, const meta_attr* a, void* d)
{
    bool n1 = hote::nul(b1, o1, a), n2 = hote::nul(b2, o2, a);
    if (n1 && n2) return 0;
    if (n1 || n2) {
        // With one side null, the other decides: "none" in any case is no difference, "USER" is
        // one. Two non-null values skip this and are compared normally.
        std::string t = n1 ? hote::texte(b2, o2, a) : hote::texte(b1, o1, a);
        return strcasecmp(t.c_str(), "NONE") != 0;
    }
    return synchro_cmp_valeur(b1, o1, b2, o2, a, d);
}

int32_t synchro_cmp_type(bd_base* b1, ii* o1, bd_base* b2, ii* o2, const meta_attr*, void*)
{
    return synchro_types_equivalents(b1, o1, b2, o2) ? 0 : 1;
}

int32_t synchro_cmp_type_null(bd_base* b1, ii* o1, bd_base* b2, ii* o2, const meta_attr*, void*)
{
    const auto& m = hote::m();
    ii d1{}, d2{};
    if (!hote::joindre(b1, o1, domaine_de(b1, o1), &d1) || !hote::joindre(b2, o2, domaine_de(b2, o2), &d2)) return 1;
    // The base types must be equivalent before the domains' own restrictions are looked at.
    if (!synchro_types_equivalents(b1, &d1, b2, &d2)) return 1;
    const meta_attr* valeurs = A("domaine", "les_valeur_dom");
    // A minimum, a maximum or a list of values on either domain is enough to report a difference,
    // even if both domains carry the same one. Only unrestricted domains can compare equal.
    for (auto [b, x] : {std::pair{b1, &d1}, std::pair{b2, &d2}}) {
        if (!hote::nul(b, x, m.domaine_valeur_min) || !hote::nul(b, x, m.domaine_valeur_max)) return 1;
        if (valeurs && !hote::voisins(b, x, valeurs).empty()) return 1;
    }
    return 0;
}

/* ---- extents ---------------------------------------------------------------------------------- */

void synchro_etendues_normaliser(cible_descripteur* d)
{
    bd_base* pb = d->phys_db;
    const meta_attr* ts = nullptr;
    // Converts to a common size: unit 1 multiplies by 1024, unit 2 by 1048576, any other leaves
    // the value as it is. The result is 64-bit because 4096 in unit 2 already exceeds 32 bits.
    auto taille = [](uint32_t v, uint32_t u) -> uint64_t { return u == 1 ? uint64_t(v) * 1024 : u == 2 ? uint64_t(v) * 1048576 : v; };
    auto normaliser = [&](const ii& b, bd_base* mdb, const ii& mo) {
        for (auto [ext, unit] : {std::pair{"initial_extnt", "initial_unit"}, std::pair{"next_extnt", "next_unit"}}) {
            const meta_attr* ae = hote::attr_de(pb, &b, ext);
            const meta_attr* au = hote::attr_de(pb, &b, unit);
            if (!ae || !au) continue;
            bool n1 = false, n2 = false, n3 = false, n4 = false;
            uint32_t vb = hote::entier(pb, &b, ae, &n1), ub = hote::entier(pb, &b, au, &n2);
            uint32_t vm = hote::entier(mdb, &mo, ae, &n3), um = hote::entier(mdb, &mo, au, &n4);
            // Rewrites only the same size spelled in another unit. Physical 2048 in unit 1 and
            // model 2 in unit 2 both give 2097152, so the physical side becomes 2 in unit 2. With
            // equal units, any gap between the values is a real difference and is left for the
            // engine to find.
            if (n1 || n2 || n3 || n4 || ub == um || taille(vb, ub) != taille(vm, um)) continue;
            hote::ecrire_entier(pb, b, ae, vm);
            hote::ecrire_entier(pb, b, au, um);
        }
    };
    /* The model occurrence a physical one was paired with, through the stamp the pairing wrote. */
    auto pareil = [&](const ii& b, const std::vector<ii>& modeles) {
        ts = hote::attr_de(pb, &b, "ts_super");
        uint64_t cle = ts ? synchro_ts_lire(pb, b, ts) : 0;
        for (const ii& x : modeles)
            if (cle && bd_get_ts(d->db, &x) == cle) return x;
        return ii{};
    };
    const auto& m = hote::m();
    auto passer = [&](const meta_attr* coll) {
        if (!coll) return;
        std::vector<ii> modeles = hote::voisins(d->db, &d->schema_ii, coll);
        for (const ii& b : hote::voisins(pb, &d->phys_schema_ii, coll)) {
            ii x = pareil(b, modeles);
            if (!ii_est_nul(&x)) normaliser(b, d->db, x);
        }
    };
    passer(m.schema_les_table);
    passer(m.schema_les_tablespace);
    passer(m.schema_les_part);
    /* An index is paired through its key. */
    const meta_attr* les_index = A("repres_velq", "les_index");
    if (!les_index) return;
    std::vector<ii> modeles = hote::voisins(d->db, &d->schema_ii, les_index);
    for (const ii& b : hote::voisins(pb, &d->phys_schema_ii, les_index)) {
        ii kb{};
        if (!hote::joindre(pb, &b, m.index_le_combinaison, &kb)) continue;
        // The stamp is read from the physical index's key and matched against the key of each
        // model index, not against the index itself.
        uint64_t cle = synchro_ts_lire(pb, kb, hote::attr_de(pb, &kb, "ts_super"));
        for (const ii& x : modeles) {
            ii km{};
            if (cle && hote::joindre(d->db, &x, m.index_le_combinaison, &km) && bd_get_ts(d->db, &km) == cle) normaliser(b, d->db, x);
        }
    }
}

/* ---- the run ---------------------------------------------------------------------------------- */

int cible_synchro_comparer(cible_descripteur* d, const synchro_choix* choix)
{
    contexte_module* ctx = hote::ctx();
    hote::m_rafraichir();
    const auto& m = hote::m();
    d->options |= CIBLE_OPT_SYNCHRO;
    // Without a schema chosen by the user, this function creates the physical side itself and must
    // therefore also delete it.
    bool reverse = !(d->options & SYNCHRO_OPT_SCHEMA_CHOISI);
    if (reverse) {
        d->options &= ~uint32_t(CIBLE_OPT_REV_COURANT);
        if (!cible_reverse_executer(d)) return 0;
    }
    if (!d->phys_db || ii_est_nul(&d->phys_schema_ii)) return 0;
    g_run = synchro_run{};
    g_run.d = d;
    hmem alias = 0;
    bool physique_ouverte = false, modele_ouverte = false;
    /* Whatever the end: the mapping list closed, the reversed side gone, the state of the run cleared. */
    a_la_sortie fin([&] {
        // The guard captures by reference, so it sees the alias handle opened further down and the
        // transaction flags as they stand at exit.
        if (alias) cible_fermer(alias, 2);
        if (reverse) {
            if (en_transaction(d->phys_db)) bd_log_rollback(d->phys_db);
            // Deleting the project takes the reversed schema away; the two references are then
            // zeroed so the descriptor does not point at deleted occurrences.
            if (!ii_est_nul(&d->phys_project_ii)) bd_remove_ii_chunk2(d->phys_db, &d->phys_project_ii, 1);
            ii_poser(&d->phys_project_ii, 0);
            ii_poser(&d->phys_schema_ii, 0);
        } else {
            // A chosen schema belongs to the user: only transactions opened by this function are
            // rolled back, and one that was already open is left to its owner.
            if (physique_ouverte && en_transaction(d->phys_db)) bd_log_rollback(d->phys_db);
            if (modele_ouverte && en_transaction(d->db)) bd_log_rollback(d->db);
        }
        g_regles.clear();
        g_run = synchro_run{};
    });

    // In a reversed run, the project found here is the one the exit guard deletes.
    hote::joindre(d->phys_db, &d->phys_schema_ii, m.schema_le_projet, &d->phys_project_ii);
    hote::joindre(d->phys_db, &d->phys_schema_ii, m.schema_le_sgbd, &d->phys_target_ii);

    str_dyn entete = str_dyn_init(ctx, nullptr);
    a_la_sortie entete_liberer([&] { str_dyn_free(ctx, entete); });
    ddl_entete_construire(d, entete, LISTE_DDL);
    section(d, str_dyn_get_texte(ctx, entete));

    progression progres(ctx);

    static const uint8_t MAJ[] = {INTEG_INTEGRER, INTEG_DIFF_INTERACTIF, INTEG_INTERACTIF, INTEG_AUCUNE, INTEG_FIN_LISTE};
    static const uint8_t AJOUT[] = {INTEG_AJOUTER, INTEG_DIFF_SOURCE, INTEG_AUCUNE, INTEG_FIN_LISTE};
    static const uint8_t SUPPR[] = {INTEG_SUPPRIMER, INTEG_DIFF_DEST, INTEG_AUCUNE, INTEG_FIN_LISTE};
    static const uint8_t MODIF[] = {INTEG_MODIFIER, INTEG_DIFF_DESCR, INTEG_AUCUNE, INTEG_FIN_LISTE};
    static const uint8_t* const LISTES[] = {MAJ, MAJ, MAJ, AJOUT, SUPPR, MODIF};
    // VERS_MODELE and VERS_BASE line up position by position: where the first applies an operation
    // to the model, the second records a difference. INTEG_AJOUTER faces INTEG_DIFF_SOURCE, and
    // INTEG_SUPPRIMER faces INTEG_DIFF_DEST.
    static const int32_t VERS_MODELE[] = {INTEG_INTEGRER, INTEG_INTEGRER, INTEG_AJOUTER, INTEG_SUPPRIMER, INTEG_MODIFIER};
    static const int32_t VERS_BASE[] = {INTEG_DIFF_INTERACTIF, INTEG_DIFF_INTERACTIF, INTEG_DIFF_SOURCE, INTEG_DIFF_DEST,
                                        INTEG_DIFF_DESCR};

    integ_requete r;
    r.base_source = d->phys_db;
    r.schema_source = d->phys_schema_ii;
    r.base_destination = d->db;
    r.schema_destination = d->schema_ii;
    r.options = 0x67E39;
    if (d->options & SYNCHRO_OPT_EVALUER) r.options |= INTEG_O_EVALUER;
    // Only for a reversed source, which is thrown away after the run; a schema the user chose has
    // to remain intact.
    if (reverse) r.options |= INTEG_O_DEPLACER;
    // The sense is inverted: the engine's option is set when the descriptor's is absent.
    if (!(d->options & CIBLE_OPT_COLONNES_TEMP)) r.options |= INTEG_O_TEMP_COLONNES;
    r.options_rapport = INTEG_R_RAPPORT | INTEG_R_VALEURS;
    r.menu_base = 21680;
    r.listes = LISTES;
    r.defauts = (d->options & SYNCHRO_OPT_VERS_BASE) ? VERS_BASE : VERS_MODELE;
    // Must stay alive until integ_executer returns, since the request keeps only a raw pointer
    // into this vector.
    std::vector<integ_controle> regles = controles(d);
    r.controles = regles.data();
    r.rapport = &d->synchro_report;
    r.fin = &fin_du_run;
    portee_preparer(d, &r.portee, choix);

    // If the list does not open, 0 keeps the guard from closing it and type comparison falls back
    // on names alone.
    if (cible_ouvrir(d->dbms_id, &alias, 2) != 1) alias = 0;
    g_run.alias = alias;
    synchro_check_nom_resoudre(d);

    // A transaction already in progress is reused; the flag records that this one was opened here.
    if (!en_transaction(d->phys_db)) {
        bd_log_debut_nommer(d->phys_db, nullptr);
        physique_ouverte = true;
    }
    // When both schemas live in the same base, the transaction opened above already covers the
    // model.
    if (d->db != d->phys_db && !en_transaction(d->db)) {
        bd_log_debut_nommer(d->db, nullptr);
        modele_ouverte = true;
    }
    {
        bd_curseur_attente_debut(ctx);
        a_la_sortie attente([&] { bd_curseur_attente_fin(ctx); });
        // Pairing comes first because the normalisation finds its counterparts through the stamps.
        // Both must precede the engine, which compares the rewritten extents.
        synchro_apparier(d);
        if (d->options2 & SYNCHRO_OPT2_ETENDUES) synchro_etendues_normaliser(d);
    }

    section(d, hote::liste(LISTE_DDL, 2));
    int ok = integ_executer(&r);
    /* The engine ended (or rolled back) the transactions it was given. */
    physique_ouverte = modele_ouverte = false;
    // After a failure the report is not closed here, and the progress window ends as abandoned.
    if (ok) {
        section(d, hote::liste(LISTE_DDL, DDL_FIN));
        progres.fini = true;
        es_fermer2(ctx, &d->synchro_report);
        hote::message(hote::liste(LISTE_DDL, 11), 1);
    }
    // Called after success and failure alike, and before the exit guard has deleted the reversed
    // project or cleared the run.
    if (d->synchro_after_compare) d->synchro_after_compare(d);
    return ok;
}
