/*
** modeller/integration/scopes/propagation.cpp  --  automatic propagation of a transaction's changes
**
** A schema tree stays consistent by carrying each transaction's changes
** from the schema it touched to the super-schema and the sub-schemas that
** ask for them, within the scopes between them, and from there on through
** the tree.  It runs as the outermost transaction's end begins, before the
** update triggers, so that what it writes goes through the same triggers,
** the same validation and the same undo step as the user's own change.
**
** Each source-to-target pass reads the log anew: the counterparts a pass
** creates or changes in one schema are what the next pass carries further.
** Counterparts are found through the derivation links of the integration
** engine's concept table, or through the occurrences a row hangs on.
**
** Interface (integration.h):  propagation_auto, propagation_auto_active, propagation_depart_poser,
**                             propagation_triggers_installer, propagation_parcourir,
**                             propagation_executer
** Calls:  modeller/integration/engine (the concept table), modeller/integration/scopes (states),
**         modeller/behaviour (cpt:: reads and writes), modeller/tools/foreignkeys (a missing
**         foreign key or copy source), repository/ (the log, occurrences)
*/
#include "modeller/integration/integration.h"

#include "modeller/behaviour/comportement.h"
#include "modeller/integration/engine/integ.h"
#include "modeller/integration/scopes/portees_int.h"
#include "modeller/relational/relationnel.h"
#include "modeller/tools/foreignkeys/cles_etrangeres.h"

#include "platform/base/erreur.h"
#include "repository/api/ii_membres.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

/* What keeps the stored scopes in step with the model (user fields renamed,
** added or deleted; a schema's scopes changed) is installed with the
** propagation, at start. */
void propagation_triggers_installer() { scope_triggers_installer(); }

// With 0, propagation_auto returns at once. With 2 it starts from the schema that
// propagation_depart_poser stored, and with 1 it looks for the starting schema in the log.
int propagation_auto_active = 1;

namespace {

/* Rows beyond the concept table's 39: a user-field value, and everything
** that is not propagated (project-level concepts, concepts of no schema). */
constexpr uint32_t RANG_VALEUR_CHAMP = 39, RANG_AUTRE = 40, RANG_PREMIER_SCHEMA = 8;
// These are row positions in the engine's concept table, used directly as arguments of
// integ_concept_liens_get. Their order matters too: tests such as rang >= R_COMB_DIR pick out rows
// 35 to 38, and valeur_champ accepts owners only up to R_COMB_COLN. A row moved in that table must
// be moved here as well.
enum : uint32_t {
    R_TAB_TABSPACE = 10, R_TABLESPACE = 15, R_DATABASE = 16, R_CONNECTEUR = 20, R_DIRECTION = 21,
    R_ACTION_COL = 27, R_CHOIX = 28, R_COMBINAISON = 29, R_INDEX = 30, R_INDX_TABSPACE = 31, R_PART = 33,
    R_COMB_COLN = 34, R_COMB_DIR = 35, R_REL_COLN = 36, R_FILE_TABSPACE = 37, R_FILE_STOGROUP = 38,
    R_SVW_COLEXT = 24, R_VALEUR_COL = 26, R_TABLE = 9, R_COLONNE = 23, R_FILE = 18,
};
// The direction decides which side holds the derivation link. Going to the super-schema it is the
// source's own link, and going to a sub-schema it is the target's, so it is followed backwards
// through its collection.
constexpr uint32_t SENS_SOUS = 0, SENS_SUPER = 1;
/* Status of a pending entry. */
constexpr uint32_t E_CREE = 0, E_DETRUIT = 1, E_EXISTANT = 6;
// Set by correspondant on a R_REL_COLN entry whose counterpart was found under a connector running
// the other way. attrs_copier then mirrors the comparison operator.
constexpr uint32_t E_INVERSE = 1u << 1;
// One bound serves four recursions or climbs: owners created for owners, nested deletions, the
// walk through the schema tree and the climb to a root. Reaching it ends the descent without
// raising an error.
constexpr int PROFONDEUR_MAX = 256;
constexpr uint32_t SONDAGE = 16;

contexte_module* ctx() { return qor_ctx(); }

/* The switch 2 start: the integration's destination, and its source unless
** the two lie in different databases or trees. */
bd_base* g_base_depart = nullptr;
ii g_depart{}, g_exclu{};

cpt::ref_comp VAL_CHAMP{"val_car_cplt"};
cpt::ref_attr SU{"repres_velq", "le_repres_velq_su"}, SO{"repres_velq", "les_repres_velq_so"},
    PROPAGE_SUPER{"repres_velq", "s_propage_super"}, PROPAGE_SOUS{"repres_velq", "s_propage_sous"},
    INTEG_PERMIS{"repres_velq", "s_integ_permis"}, ACC_PROPAG_SOUS{"repres_velq", "s_acc_propag_sous"},
    ACC_PROPAG_SUPER{"repres_velq", "s_acc_propag_super"}, LES_DATABASE{"repres_velq", "les_database"},
    VC_CHOIX{"val_car_cplt", "le_choix"}, VC_CHAMP{"val_car_cplt", "le_caracter_cplt"},
    VC_PROJET{"val_car_cplt", "le_projet"}, VC_VALEUR{"val_car_cplt", "valeur"};

// Looks the attribute up by name on the given concept. A null concept gives null, and lien and
// entier accept a null attribute as an unset link or a null value, so callers can chain the
// lookups.
const meta_attr* A(const meta_comp* c, const char* nom)
{
    return c ? bd_pmattr_from_nom_tf(ctx(), c, nom, bd_tool_filter(ctx())) : nullptr;
}
// Two null occurrences do not count as the same one. An occurrence without a schema therefore
// never matches the source or the target of a pass.
bool meme(const ii& a, const ii& b) { return !ii_est_nul(&a) && !ii_est_nul(&b) && a.objet == b.objet; }

/* A link as the log holds it: the old target for a deleted occurrence. */
ii lien(bd_base* base, const ii& o, const meta_attr* a, bool detruit = false)
{
    ii x{};
    if (!a || ii_est_nul(&o)) return x;
    if (detruit) cpt::lien_ancien(base, &o, a, &x);
    else cpt::lien(base, &o, a, &x);
    return x;
}
uint32_t entier(bd_base* base, const ii& o, const meta_attr* a, bool detruit = false, bool* nul = nullptr)
{
    if (!a) {
        if (nul) *nul = true;
        return 0;
    }
    return detruit ? cpt::entier_ancien(base, &o, a, nul) : cpt::lire_entier(base, &o, a, nul);
}
bool vrai(bd_base* base, const ii& o, const meta_attr* a) { return entier(base, o, a) != 0; }
// The members come back as a vector of their own, so the loops below can delete or relink members
// while they go through it.
std::vector<ii> membres(bd_base* base, const ii& o, const meta_attr* a) { return ii_membres(base, &o, a); }
/* The reverse of a link to one (the members that name an occurrence). */
const meta_attr* inverse(const meta_attr* lien)
{
    return lien && lien->pmdir && lien->pmdir->pmdir_dest ? lien->pmdir->pmdir_dest->pmattr : nullptr;
}
bool existe(bd_base* base, const ii& o) { return cpt::existe(base, &o); }

/* ---- rows ---------------------------------------------------------------------------- */

uint32_t rang_de(const meta_comp* c)
{
    // The search begins at row 8, so a concept on an earlier row gets RANG_AUTRE like one that is
    // not in the table. The results are thus the schema rows, 39 for a user-field value, or 40.
    if (!c) return RANG_AUTRE;
    if (c == VAL_CHAMP()) return RANG_VALEUR_CHAMP;
    for (uint32_t i = RANG_PREMIER_SCHEMA; i < INTEG_NB_LIGNES; ++i)
        if (integ_concept_liens_get(i).comp == c) return i;
    return RANG_AUTRE;
}
const meta_attr* derive_de(uint32_t rang) { return rang < INTEG_NB_LIGNES ? integ_concept_liens_get(rang).derive : nullptr; }
const meta_attr* maison(const meta_comp* c) { return A(c, "le_repres_velq"); }

/* One entry of the log, as it stood when the pass began. */
struct entree_log {
    ii occ;
    const meta_comp* comp;
    uint32_t statut;
    uint32_t rang;
};
// Copies the whole log before anything is written. The pass adds, changes and deletes occurrences
// itself, and those entries must not turn up in the list it is working through.
std::vector<entree_log> log_lire(bd_base* base)
{
    std::vector<entree_log> v;
    bd_log_enum e{};
    bd_log_enum_debut(base, &e);
    while (bd_log_enum_suivant(&e)) {
        const meta_comp* c = bd_get_ii_leaf(base, &e.occurrence, nullptr);
        // When no leaf concept can be had from the occurrence, the concept recorded in the log
        // entry is used, so that the entry still gets its row.
        if (!c) c = e.comp;
        v.push_back({e.occurrence, c, e.statut, rang_de(c)});
    }
    bd_log_enum_fin(&e);
    return v;
}

/* The changed attributes of an occurrence in the transaction. */
std::vector<const meta_attr*> attrs_changes(bd_base* base, const ii& o)
{
    std::vector<const meta_attr*> v;
    bd_log_enum e{};
    bd_log_enum_attr_begin(base, &e, &o);
    while (bd_log_enum_attr_suivant(&e))
        if (e.attribut) v.push_back(e.attribut);
    bd_log_enum_attr_fin(&e);
    return v;
}

// For a deleted occurrence the schema is read from the old value of the link. This is what lets
// the pass tell whether a deletion took place in its source or in its target.
ii schema_de(bd_base* base, const ii& o, const meta_comp* c, bool detruit)
{
    return lien(base, o, maison(c), detruit);
}

/* ---- the pass ---------------------------------------------------------------------------- */

struct entree {
    ii source{}, corr{};
    uint32_t rang = RANG_AUTRE;
    // Stays -1 except for a R_COMBINAISON entry, where correspondant fills it in. Null in the
    // database is read as 0, so -1 cannot be confused with a stored null.
    int32_t categorie = -1;
    uint32_t statut = E_EXISTANT;
    uint32_t flags = 0;
};

// The state shared by the functions of one source-to-target pass. s is the source schema and t the
// target. seconde turns true once the additions have their counterparts, and from then on corr_de
// only searches. profondeur counts owners being created within one another.
struct passe {
    bd_base* base = nullptr;
    ii s{}, t{};
    scope_etat portee{};
    std::vector<entree> gardees;    /* sources added in the transaction, sorted by handle */
    uint32_t sens = SENS_SOUS;
    bool seconde = false;
    bool annule = false;
    std::vector<entree_log> log;
    uint32_t compte = 0;
    int profondeur = 0;
};

// Asks for an interruption on every 16th entry, with the count running on through both loops of
// the pass. annule is looked at before the next entry, so the entry in hand is finished first.
void sonder(passe& p)
{
    if (++p.compte % SONDAGE == 0 && bd_test_progress(ctx())) p.annule = true;
}

uint32_t droits(const passe& p, const meta_comp* c) { return scope_concept_get(&p.portee, c); }

// A binary search, which relies on garder keeping the list sorted by handle. The pointer leads
// into the vector and is void after the next insertion, so do not hold it across a call that may
// create a counterpart.
entree* gardee(passe& p, db_objet source)
{
    auto it = std::lower_bound(p.gardees.begin(), p.gardees.end(), source,
                               [](const entree& e, db_objet o) { return e.source.objet < o; });
    return it != p.gardees.end() && it->source.objet == source ? &*it : nullptr;
}
void garder(passe& p, const entree& e)
{
    // Inserts at the sorted position. A source kept twice would mean two counterparts for it, and
    // this raises an error instead.
    auto it = std::lower_bound(p.gardees.begin(), p.gardees.end(), e.source.objet,
                               [](const entree& x, db_objet o) { return x.source.objet < o; });
    if (it != p.gardees.end() && it->source.objet == e.source.objet) raise_erreur_avec_msg(ctx(), ERR_INTEG_CONCEPT);
    p.gardees.insert(it, e);
}

uint32_t statut_log(passe& p, const ii& o)
{
    // The copied log is asked first, so the answer for an entry listed there stays the same during
    // the pass even after the pass has written to that occurrence. The live log is asked only for
    // occurrences the copy does not hold.
    for (const entree_log& l : p.log)
        if (l.occ.objet == o.objet)
            return l.statut == BD_STATUT_CREE ? E_CREE : l.statut == BD_STATUT_DETRUIT ? E_DETRUIT : E_EXISTANT;
    uint32_t s = bd_log_get_statut(p.base, &o);
    return s == BD_STATUT_CREE ? E_CREE : s == BD_STATUT_DETRUIT ? E_DETRUIT : E_EXISTANT;
}

int32_t categorie_de(bd_base* base, const ii& k, bool detruit)
{
    bool nul = false;
    uint32_t c = entier(base, k, A(integ_concept_liens_get(R_COMBINAISON).comp, "categorie"), detruit, &nul);
    return nul ? 0 : int32_t(c);
}

// Declared ahead because the search is mutually recursive: trouver calls corr_de for the
// occurrences a row hangs on, and corr_de calls trouver or correspondant for them in turn.
ii trouver(passe& p, const ii& src, uint32_t rang, bool detruit);
bool correspondant(passe& p, entree& e, const meta_comp* c);

/* The counterpart of an occurrence another one hangs on (no creation). */
ii corr_de(passe& p, const ii& o)
{
    if (ii_est_nul(&o)) return ii{};
    // A kept entry settles the question, even when the answer is null because creation was refused
    // or the counterpart has since been deleted. Nothing is searched again in that case.
    if (entree* e = gardee(p, o.objet)) return existe(p.base, e->corr) ? e->corr : ii{};
    const meta_comp* c = bd_get_ii_leaf(p.base, &o, nullptr);
    uint32_t r = rang_de(c);
    if (r >= INTEG_NB_LIGNES) return ii{};
    /* An owner added in the same transaction gets its counterpart first,
    ** whatever order the log lists them in. */
    if (!p.seconde && p.profondeur < PROFONDEUR_MAX && existe(p.base, o) && statut_log(p, o) == E_CREE &&
        meme(schema_de(p.base, o, c, false), p.s)) {
        // correspondant keeps the entry it makes here, so when the main loop reaches this owner in
        // the log it finds the counterpart ready instead of making a second one.
        entree e;
        e.source = o;
        e.rang = r;
        ++p.profondeur;
        correspondant(p, e, c);
        --p.profondeur;
        return e.corr;
    }
    // An occurrence that no longer exists is searched for through its old links. Below the depth
    // bound and in the second loop, an added one is created above or already kept, and the others
    // are only searched for.
    return trouver(p, o, r, !existe(p.base, o));
}

/* The member of `proprio_corr` through the reverse of `lien` that satisfies `ok`. */
template <class F>
ii parmi(passe& p, const ii& proprio_corr, const meta_attr* lien_proprio, F ok)
{
    // Only the members of the owner's counterpart are examined, never the whole schema, and the
    // first that satisfies the test is taken. The result is null when none does.
    for (const ii& x : membres(p.base, proprio_corr, inverse(lien_proprio)))
        if (existe(p.base, x) && ok(x)) return x;
    return ii{};
}

/* The links that identify an association row, first the one it is found under. */
std::vector<const char*> liens_association(uint32_t rang)
{
    // The first two links are required by trouver and a third may be unset. The order is
    // significant: candidates are read from the counterpart of the first, and R_REL_COLN relies on
    // its two columns being in places 1 and 2.
    switch (rang) {
    case R_TAB_TABSPACE: return {"le_table", "le_tablespace"};
    case R_ACTION_COL: return {"le_colonne", "le_action"};
    case R_INDX_TABSPACE: return {"le_index", "le_tablespace"};
    case R_COMB_COLN: return {"le_combinaison", "le_colonne", "le_direction_dv"};
    case R_COMB_DIR: return {"le_combinaison", "le_direction"};
    case R_REL_COLN: return {"le_connecteur", "le_colonne1", "le_colonne2"};
    case R_FILE_TABSPACE: return {"le_file", "le_tablespace"};
    case R_FILE_STOGROUP: return {"le_file", "le_stogroup"};
    default: return {};
    }
}

/* True when the counterpart connector runs the other way from the source's. */
bool connecteur_inverse(passe& p, const ii& cn, const ii& cn_corr, bool detruit)
{
    const meta_comp* cc = integ_concept_liens_get(R_CONNECTEUR).comp;
    const meta_comp* dc = integ_concept_liens_get(R_DIRECTION).comp;
    // The first direction that has a counterpart decides. If extremite is 0 on the source's
    // direction and 1 on its counterpart, the connectors run opposite ways. With no such direction
    // the answer is false.
    for (const ii& d : membres(p.base, cn, A(cc, "les_direction"))) {
        ii dd = corr_de(p, d);
        if (ii_est_nul(&dd)) continue;
        return entier(p.base, d, A(dc, "extremite"), detruit) != entier(p.base, dd, A(dc, "extremite"));
    }
    (void)cn_corr;
    return false;
}

// Finds the counterpart in one of three ways, depending on the row: by the derivation link, among
// the members of the owner's counterpart, or, for an association row, by comparing its links. It
// writes nothing itself, though corr_de may create an added owner during the first loop.
ii trouver(passe& p, const ii& src, uint32_t rang, bool detruit)
{
    bd_base* base = p.base;
    const integ_concept_liens lg = integ_concept_liens_get(rang);
    const meta_comp* c = lg.comp;
    auto par_derivation = [&]() -> ii {
        if (p.sens == SENS_SUPER) {
            // Being derived from something is not enough: the occurrence must still exist and
            // belong to the target schema of this pass.
            ii x = lien(base, src, lg.derive, detruit);
            return existe(base, x) && meme(schema_de(base, x, c, false), p.t) ? x : ii{};
        }
        // Going down, a deleted source is not resolved here. Its former target shows up in the log
        // as modified, having lost its link, and cible_orpheline deals with it from that side.
        if (detruit) return ii{};
        for (const ii& x : membres(base, src, inverse(lg.derive)))
            if (existe(base, x) && meme(schema_de(base, x, c, false), p.t)) return x;
        return ii{};
    };
    // The category decides how the key is found. Categories 1, 6 and 7 are searched under the
    // direction, 4 under le_choix and 5 under the column, in each case by equal category; 0 and 3
    // go through the derivation link, and 2 has no counterpart. A source of category 6 thus yields
    // the category 6 member of its direction's counterpart.
    if (rang == R_COMBINAISON) {
        int32_t cat = categorie_de(base, src, detruit);
        const char* proprio = cat == 1 || cat == 6 || cat == 7 ? "le_direction" : cat == 4 ? "le_choix"
                            : cat == 5 ? "le_colonne" : nullptr;
        if (cat == 2) return ii{};
        if (!proprio) return par_derivation();
        const meta_attr* l = A(c, proprio);
        ii pc = corr_de(p, lien(base, src, l, detruit));
        if (ii_est_nul(&pc)) return ii{};
        return parmi(p, pc, l, [&](const ii& x) { return categorie_de(base, x, false) == cat; });
    }
    if (lg.derive) return par_derivation();
    switch (rang) {
    case R_DATABASE: {
        // No link is compared for this row: the first member of the target's les_database is the
        // counterpart of whatever database the source has.
        std::vector<ii> v = membres(base, p.t, LES_DATABASE());
        return v.empty() ? ii{} : v.front();
    }
    case R_CONNECTEUR: {
        if (detruit) return ii{};
        const meta_comp* dc = integ_concept_liens_get(R_DIRECTION).comp;
        // A connector is identified by its ends. The first direction whose counterpart already
        // hangs on an existing connector gives the answer, which is why new directions must not
        // depend on their connector being found first.
        for (const ii& d : membres(base, src, A(c, "les_direction"))) {
            ii dd = corr_de(p, d);
            ii cn = lien(base, dd, A(dc, "le_connecteur"));
            if (existe(base, cn)) return cn;
        }
        return ii{};
    }
    case R_SVW_COLEXT:
    case R_INDEX:
    case R_VALEUR_COL: {
        const meta_attr* l = lg.proprio;
        ii pc = corr_de(p, lien(base, src, l, detruit));
        if (ii_est_nul(&pc)) return ii{};
        if (rang != R_VALEUR_COL) return parmi(p, pc, l, [](const ii&) { return true; });
        // Several of these can hang on the same owner, so the value itself tells them apart. For a
        // deleted source the value is taken from the log, because the occurrence can no longer be
        // read.
        const meta_attr* va = A(c, "valeur");
        bd_valeur v{};
        if (detruit) {
            bd_log_consulter_pii(base, &src, va, &v);
            bd_new_from_old(ctx(), &v, &v);
        } else {
            bdut_consulter(base, &src, va, &v);
        }
        ii r = parmi(p, pc, l, [&](const ii& x) {
            bd_valeur w{};
            bdut_consulter(base, &x, va, &w);
            bool egal = bd_compare(ctx(), &v, &w) == 0;
            bd_mem_incr_decr(ctx(), &w, 0);
            return egal;
        });
        bd_mem_incr_decr(ctx(), &v, 0);
        return r;
    }
    default: break;
    }
    std::vector<const char*> noms = liens_association(rang);
    if (noms.empty()) raise_erreur_avec_msg(ctx(), ERR_INTEG_CONCEPT);
    std::vector<const meta_attr*> liens;
    std::vector<ii> corrs;
    for (const char* n : noms) {
        const meta_attr* a = A(c, n);
        ii cible = lien(base, src, a, detruit);
        if (ii_est_nul(&cible)) {
            // One of the first two links missing means the row cannot be identified. An unset
            // third link is merely left out of the comparison: a R_COMB_COLN without
            // le_direction_dv is matched on its key and its column alone. A link that is set but
            // has no counterpart rules out a match in every position.
            if (liens.size() < 2) return ii{};
            continue;       /* an optional third link */
        }
        ii cc = corr_de(p, cible);
        if (ii_est_nul(&cc)) return ii{};
        liens.push_back(a);
        corrs.push_back(cc);
    }
    // Under a connector running the other way, what the source calls le_colonne1 is le_colonne2 on
    // the target. Swapping the two expected columns lets the comparison below use the same link
    // names for both sides.
    if (rang == R_REL_COLN && connecteur_inverse(p, lien(base, src, liens[0], detruit), corrs[0], detruit) &&
        corrs.size() == 3)
        std::swap(corrs[1], corrs[2]);
    return parmi(p, corrs[0], liens[0], [&](const ii& x) {
        for (size_t i = 1; i < liens.size(); ++i)
            if (!meme(lien(base, x, liens[i]), corrs[i])) return false;
        return true;
    });
}

/* ---- scope rules of the association rows 35 to 38 ------------------------------------------- */

bool regle_liens(passe& p, uint32_t rang, const ii& src, bool detruit)
{
    // Changing an association row counts as changing the collection of its owner, so two rights
    // are needed: modification of the owning concept and modification of the collection's
    // descriptor.
    auto bits = [&](uint32_t r, const char* coll) {
        const meta_comp* c = integ_concept_liens_get(r).comp;
        return (droits(p, c) & SCOPE_C_MODIF) && (scope_attr_get(&p.portee, A(c, coll)) & SCOPE_D_MODIF);
    };
    switch (rang) {
    case R_COMB_DIR:
    case R_COMB_COLN: {
        ii k = lien(p.base, src, A(integ_concept_liens_get(rang).comp, "le_combinaison"), detruit);
        // A missing key is treated as category 0, which leaves the decision to the scope.
        // Categories other than 0, 2 and 3 are allowed whatever the scope says, and 2 is always
        // refused.
        int32_t cat = ii_est_nul(&k) ? 0 : categorie_de(p.base, k, detruit);
        if (cat == 2) return false;
        if (cat != 0 && cat != 3) return true;
        return bits(R_COMBINAISON, rang == R_COMB_DIR ? "les_comb_dir" : "les_comb_coln");
    }
    case R_REL_COLN: return bits(R_CONNECTEUR, "les_rel_coln");
    case R_FILE_TABSPACE: return bits(R_FILE, "les_file_tabspace");
    case R_FILE_STOGROUP: return bits(R_FILE, "les_file_stogroup");
    default: return false;
    }
}

/* ---- deletion ------------------------------------------------------------------------------ */

void detruire(passe& p, const ii& o, int profondeur = 0);

void detruire_simple(passe& p, const ii& o)
{
    // The test is needed because callers delete linked occurrences one after the other, and an
    // earlier deletion may already have taken this one with it.
    if (existe(p.base, o)) bdut_detruire(p.base, &o);
}

void detruire(passe& p, const ii& o, int profondeur)
{
    bd_base* base = p.base;
    // Besides ending deep recursion, this makes a repeated deletion harmless: an occurrence
    // already gone is passed over.
    if (!existe(base, o) || profondeur > PROFONDEUR_MAX) return;
    const meta_comp* c = bd_get_ii_leaf(base, &o, nullptr);
    uint32_t rang = rang_de(c);
    // The keys of both ends are deleted first, while the direction can still be read. After that
    // the connector is deleted rather than the direction, and the direction itself only when it
    // has no connector.
    if (rang == R_DIRECTION) {
        for (const ii& k : membres(base, o, A(c, "les_combinaison"))) detruire(p, k, profondeur + 1);
        ii autre = lien(base, o, A(c, "le_direction_src"));
        for (const ii& k : membres(base, autre, A(c, "les_combinaison"))) detruire(p, k, profondeur + 1);
        ii cn = lien(base, o, A(c, "le_connecteur"));
        if (existe(base, cn)) detruire_simple(p, cn);
        else detruire_simple(p, o);
        return;
    }
    if (rang == R_COLONNE) {
        // The key reached through le_combinaison goes before the key columns are listed, so that
        // the list no longer holds those the key took with it.
        ii k = lien(base, o, A(c, "le_combinaison"));
        if (existe(base, k)) detruire(p, k, profondeur + 1);
        for (const ii& kc : membres(base, o, A(c, "les_comb_coln"))) detruire(p, kc, profondeur + 1);
        detruire_simple(p, o);
        return;
    }
    if (rang == R_COMBINAISON) {
        // Categories 6 and 7 come in pairs and are deleted together. The partner is read before
        // the first deletion, since the link cannot be followed afterwards: a 6 finds it in its
        // collection les_combinaison_cv, a 7 through its own le_combinaison_cv.
        int32_t cat = categorie_de(base, o, false);
        ii lie;
        if (cat == 6) {
            std::vector<ii> v = membres(base, o, A(c, "les_combinaison_cv"));
            if (!v.empty()) lie = v.front();
        } else if (cat == 7) {
            lie = lien(base, o, A(c, "le_combinaison_cv"));
        }
        detruire_simple(p, o);
        if (!ii_est_nul(&lie)) detruire_simple(p, lie);
        return;
    }
    if (rang == R_COMB_COLN) {
        ii k = lien(base, o, A(c, "le_combinaison"));
        // A key that is already gone gives -1, which sends the key column down the ordinary path.
        // In a key of category 6 or 7 the column has a partner, and the two are deleted together
        // as the keys are.
        int32_t cat = existe(base, k) ? categorie_de(base, k, false) : -1;
        if (cat == 6 || cat == 7) {
            ii lie;
            if (cat == 6) {
                std::vector<ii> v = membres(base, o, A(c, "les_comb_coln_cv"));
                if (!v.empty()) lie = v.front();
            } else {
                lie = lien(base, o, A(c, "le_comb_coln_cv"));
            }
            detruire_simple(p, o);
            if (!ii_est_nul(&lie)) detruire_simple(p, lie);
            return;
        }
        // For the other categories, only dependent key columns created in this transaction are
        // deleted along. The live log is asked, so those made by the propagation count too, while
        // older ones are left alone.
        for (const ii& x : membres(base, o, A(c, "les_comb_coln_cv")))
            if (bd_log_get_statut(base, &x) == BD_STATUT_CREE) detruire(p, x, profondeur + 1);
        detruire_simple(p, o);
        return;
    }
    detruire_simple(p, o);
}

/* Deleted with an owner: one of its mandatory links leads to an occurrence gone too. */
bool detruit_avec_proprio(bd_base* base, const ii& o, const meta_comp* c, uint32_t rang)
{
    // Callers skip an occurrence for which this is true, leaving the deletion to the owner's own
    // entry. A direction always answers false and is therefore judged by itself.
    if (rang == R_DIRECTION || !c) return false;
    for (const meta_attr* a : c->ppmattr) {
        // Only mandatory links to one occurrence are looked at, such as one with card_min 1 and
        // card_max 1. An optional link whose target is gone says nothing about why this occurrence
        // was deleted.
        if (!a || !a->pmdir || a->pmdir->card_max != 1 || a->pmdir->card_min < 1) continue;
        ii x = lien(base, o, a, true);
        if (!ii_est_nul(&x) && !existe(base, x)) return true;
    }
    return false;
}

/* ---- creation -------------------------------------------------------------------------------- */

ii creer(passe& p, entree& e, const meta_comp* c)
{
    // Rights come first, then the counterparts of the owners, and only then is the occurrence
    // added. Returning null before that point leaves no half-made counterpart behind. Links that
    // are not needed for the addition are set later by liens_etablir.
    bd_base* base = p.base;
    const uint32_t rang = e.rang;
    const integ_concept_liens lg = integ_concept_liens_get(rang);
    bool permis;
    if (rang == R_COMBINAISON) {
        // Only categories 0 and 3 depend on the right to add. Category 2 is never made, and the
        // others are made whatever the scope says of the concept, provided their owner has a
        // counterpart.
        permis = e.categorie == 2 ? false : (e.categorie == 0 || e.categorie == 3) ? (droits(p, c) & SCOPE_C_AJOUT) != 0 : true;
    } else if (rang >= R_COMB_DIR) {
        permis = regle_liens(p, rang, e.source, false);
    } else {
        permis = (droits(p, c) & SCOPE_C_AJOUT) != 0;
    }
    if (!permis) return ii{};
    /* The owners' counterparts first. */
    std::vector<std::pair<const meta_attr*, ii>> parents;
    // A part has one owner, and the first link that is set, in this order, is taken as such. If
    // that owner has no counterpart the part is not made, and the remaining links are not tried.
    if (rang == R_PART) {
        for (const char* n : {"le_tablespace", "le_index", "le_table"}) {
            ii o = lien(base, e.source, A(c, n));
            if (ii_est_nul(&o)) continue;
            ii oc = corr_de(p, o);
            if (ii_est_nul(&oc)) return ii{};
            parents.emplace_back(A(c, n), oc);
            break;
        }
    } else if (rang == R_COMB_COLN) {
        /* A key column follows its key.  A foreign key or a copy source that
        ** the target lacks is made there by the foreign-key tools on the
        ** counterpart of its direction; one added by this transaction comes
        ** with its own entry. */
        ii k = lien(base, e.source, lg.proprio);
        ii kc = corr_de(p, k);
        // -1 means there is nothing to make up for: the key has its counterpart, no longer exists,
        // or was added in this transaction. Only a key that was there before and is lacking in the
        // target passes its category on, and only 1 and 6 lead to the tools.
        const int32_t cat =
            ii_est_nul(&kc) && existe(base, k) && statut_log(p, k) != E_CREE ? categorie_de(base, k, false) : -1;
        const meta_attr* k_dir = A(integ_concept_liens_get(R_COMBINAISON).comp, "le_direction");
        const ii dc = cat == 1 || cat == 6 ? corr_de(p, lien(base, k, k_dir)) : ii{};
        if (!ii_est_nul(&dc) && cat == 1 && !fk_combinaison_creer(&kc, &dc)) kc = ii{};
        if (!ii_est_nul(&dc) && cat == 6) {
            const meta_comp* dcp = integ_concept_liens_get(R_DIRECTION).comp;
            const ii enfant = lien(base, dc, A(dcp, "le_direction_src")), parent = lien(base, dc, A(dcp, "le_table"));
            if (existe(base, enfant) && existe(base, parent)) {
                copie_source_completer(&p.t, &parent, &enfant, &kc);
                /* The copy source is made holding every column of its table,
                ** this one's included: that member is the counterpart. */
                const ii x = trouver(p, e.source, rang, false);
                if (!ii_est_nul(&x)) {
                    // e belongs to the caller, so this status reaches correspondant and is kept
                    // with the entry. The member is then handled as one that was already there:
                    // its links are not set again, and modification rights apply to its
                    // attributes.
                    e.statut = E_EXISTANT;
                    return x;
                }
            }
        }
        if (ii_est_nul(&kc)) return ii{};
    } else if (rang != R_DIRECTION) {
        // A direction takes no part in this. Its connector is itself found through its directions,
        // so asking for it here would lead round in a circle; liens_etablir sets the links once
        // both ends exist. For the other rows an unset owner is passed over, but a set one without
        // a counterpart stops the creation.
        for (const meta_attr* a : {lg.proprio, lg.proprio2}) {
            if (!a || a == maison(c)) continue;
            ii o = lien(base, e.source, a);
            if (ii_est_nul(&o)) continue;
            ii oc = corr_de(p, o);
            if (ii_est_nul(&oc)) return ii{};
            parents.emplace_back(a, oc);
        }
    }
    ii x{};
    bdut_add(base, &x, c);
    if (const meta_attr* h = maison(c)) cpt::ecrire_lien(base, &x, h, &p.t);
    for (auto& [a, o] : parents) cpt::ecrire_lien(base, &x, a, &o);
    if (lg.derive) {
        // The derivation link is always held by the lower of the two schemas. Going up it is
        // written on the source, going down on the new occurrence. It is what later passes and
        // transactions find the pair by.
        if (p.sens == SENS_SUPER) cpt::ecrire_lien(base, &e.source, lg.derive, &x);
        else cpt::ecrire_lien(base, &x, lg.derive, &e.source);
    }
    // The category must be written at once, because trouver recognises keys by it when other
    // entries ask for this counterpart. A category below 0 is stored as 0.
    if (rang == R_COMBINAISON) cpt::ecrire_entier(base, &x, A(c, "categorie"), uint32_t(std::max(e.categorie, 0)));
    return x;
}

/* Finds or creates the counterpart of a source occurrence; true when found. */
bool correspondant(passe& p, entree& e, const meta_comp* c)
{
    // An added source is resolved once and then answered from the kept list. If its counterpart
    // has been deleted since, the kept entry is emptied too, so that later questions do not get a
    // dead occurrence.
    if (entree* g = gardee(p, e.source.objet)) {
        if (!existe(p.base, g->corr)) g->corr = ii{};
        e = *g;
        return !ii_est_nul(&e.corr);
    }
    e.statut = statut_log(p, e.source);
    // The first loop has already kept the added sources. One that turns up unkept in the second
    // loop breaks the rule that creation is over by then, and is treated as an error.
    if (e.statut == E_CREE && p.seconde) raise_erreur_avec_msg(ctx(), ERR_INTEG_CONCEPT);
    const bool detruit = e.statut == E_DETRUIT;
    if (e.rang == R_COMBINAISON) e.categorie = categorie_de(p.base, e.source, detruit);
    e.corr = trouver(p, e.source, e.rang, detruit);
    if (e.rang == R_REL_COLN && !ii_est_nul(&e.corr)) {
        ii cn = lien(p.base, e.source, A(c, "le_connecteur"), detruit);
        if (connecteur_inverse(p, cn, ii{}, detruit)) e.flags |= E_INVERSE;
    }
    // Only added sources go on to creation and into the kept list. A changed or deleted one
    // without a counterpart simply yields false, so that a modification never brings a new
    // occurrence into the target.
    if (e.statut != E_CREE) return !ii_est_nul(&e.corr);
    if (!ii_est_nul(&e.corr)) {
        // An added source may already have its match in the target, for instance a value equal to
        // an existing one. From here on it counts as existing, so its attributes need modification
        // rights, not those of an addition.
        e.statut = E_EXISTANT;
    } else {
        /* Making an owner may bring the counterpart along (creer then says so). */
        e.statut = E_CREE;
        e.corr = creer(p, e, c);
    }
    // The entry is kept even when creation was refused. Its null counterpart then tells the
    // occurrences that depend on it that there is none, without another attempt.
    garder(p, e);
    return !ii_est_nul(&e.corr);
}

/* ---- links of new counterparts ------------------------------------------------------------------ */

/* Sets `a` on the counterpart to the counterpart of the source's target; a
** required link must be set and translatable, an optional one only when set. */
bool lien_etablir(passe& p, const ii& src, const ii& corr, const meta_attr* a, bool requis, ii* cible_corr = nullptr)
{
    ii cible = lien(p.base, src, a);
    if (ii_est_nul(&cible)) return !requis;
    ii cc = corr_de(p, cible);
    // A link that is set but whose target has no counterpart is a failure even when the link is
    // optional. For a new counterpart this leads propagation_executer to delete it again.
    if (ii_est_nul(&cc)) return false;
    cpt::ecrire_lien(p.base, &corr, a, &cc);
    if (cible_corr) *cible_corr = cc;
    return true;
}

// Runs in the second loop, when the additions have their counterparts, so links may point either
// way between new occurrences. A false result makes the caller delete the new counterpart. Rows
// not treated here got their links in creer.
bool liens_etablir(passe& p, entree& e, const meta_comp* c)
{
    bd_base* base = p.base;
    const ii& s = e.source;
    const ii& d = e.corr;
    switch (e.rang) {
    case R_DIRECTION: {
        // Both directions of a connector are completed in one go, by whichever comes first in the
        // log. The second one finds its connector set and has nothing left to do.
        if (existe(base, lien(base, d, A(c, "le_connecteur")))) return true;
        ii cn{}, autre_corr{};
        if (!lien_etablir(p, s, d, A(c, "le_connecteur"), true, &cn)) return false;
        ii table{};
        if (!lien_etablir(p, s, d, A(c, "le_table"), true, &table)) return false;
        if (!lien_etablir(p, s, d, A(c, "le_direction_src"), true, &autre_corr)) return false;
        ii autre = lien(base, s, A(c, "le_direction_src"));
        ii autre_table{};
        if (!lien_etablir(p, autre, autre_corr, A(c, "le_table"), true, &autre_table)) return false;
        // The other end is written from here as well: both directions get the connector and point
        // to each other, and each receives the table of the opposite end as its le_table_etran.
        cpt::ecrire_lien(base, &autre_corr, A(c, "le_connecteur"), &cn);
        cpt::ecrire_lien(base, &autre_corr, A(c, "le_direction_src"), &d);
        cpt::ecrire_lien(base, &d, A(c, "le_table_etran"), &autre_table);
        cpt::ecrire_lien(base, &autre_corr, A(c, "le_table_etran"), &table);
        return true;
    }
    case R_COMBINAISON: {
        const char* proprio = e.categorie == 1 || e.categorie == 6 || e.categorie == 7 ? "le_direction"
                            : e.categorie == 4 ? "le_choix" : e.categorie == 5 ? "le_colonne" : nullptr;
        if (proprio && !lien_etablir(p, s, d, A(c, proprio), true)) return false;
        return lien_etablir(p, s, d, A(c, "le_combinaison_cv"), false);
    }
    case R_REL_COLN: {
        const meta_attr *c1 = A(c, "le_colonne1"), *c2 = A(c, "le_colonne2");
        if (e.flags & E_INVERSE) std::swap(c1, c2);
        ii x1 = corr_de(p, lien(base, s, A(c, "le_colonne1"))), x2 = corr_de(p, lien(base, s, A(c, "le_colonne2")));
        if (ii_est_nul(&x1) || ii_est_nul(&x2)) return false;
        cpt::ecrire_lien(base, &d, c1, &x1);
        cpt::ecrire_lien(base, &d, c2, &x2);
        return true;
    }
    case R_COMB_COLN: {
        if (!lien_etablir(p, s, d, A(c, "le_combinaison"), true)) return false;
        if (!lien_etablir(p, s, d, A(c, "le_colonne"), true)) return false;
        if (!lien_etablir(p, s, d, A(c, "le_direction_dv"), false)) return false;
        ii dir{};
        if (!lien_etablir(p, s, d, A(c, "le_direction"), false, &dir)) return false;
        // When the source hangs on a direction through le_direction, its counterpart replaces what
        // the target direction held in les_comb_coln. The members other than the new one are
        // deleted.
        if (!ii_est_nul(&dir)) {
            const meta_comp* dc = integ_concept_liens_get(R_DIRECTION).comp;
            for (const ii& x : membres(base, dir, A(dc, "les_comb_coln")))
                if (!meme(x, d)) detruire(p, x);
        }
        return lien_etablir(p, s, d, A(c, "le_comb_coln_cv"), false);
    }
    default: return true;
    }
}

/* ---- attributes ------------------------------------------------------------------------------- */

bool nom_est(const meta_attr* a, const char* n) { return a && a->nom && !std::strcmp(a->nom, n); }

// Carries over only the attributes that changed in the transaction, each under its own right.
// Whatever the target changed for itself in other attributes is kept.
void attrs_copier(passe& p, entree& e, const meta_comp* c)
{
    bd_base* base = p.base;
    const bool cree = e.statut == E_CREE;
    const uint32_t d = droits(p, c);
    // A new counterpart has already passed the test in creer. For an existing one the modification
    // right is needed, except for keys of categories other than 0 and 3. For rows 35 to 38 the
    // next line replaces this result with the rule for links.
    bool permis = cree || (d & SCOPE_C_MODIF) || (e.rang == R_COMBINAISON && e.categorie != 0 && e.categorie != 3);
    if (e.rang >= R_COMB_DIR) permis = regle_liens(p, e.rang, e.source, false);
    if (!permis) return;
    const uint32_t bit = cree ? SCOPE_D_AJOUT : SCOPE_D_MODIF;
    const uint32_t droit_concept = cree ? SCOPE_C_AJOUT : SCOPE_C_MODIF;
    for (const meta_attr* a : attrs_changes(base, e.source)) {
        const meta_comp* porteur = a->pmcomp;
        const scope_ligne* sl = scope_ligne_de(porteur);
        // An attribute listed in the scope's row is decided by its own bit, for addition or
        // modification as the case may be. Those not listed have no bit and go through the fixed
        // rules below.
        if (sl && scope_descr_de(sl, a) >= 0) {
            if (!(scope_attr_get(&p.portee, a) & bit)) continue;
        } else {
            if (a->pmconn_cle || a->pmcoll_dir_type || (porteur && porteur->pmcle == a)) continue;
            if (nom_est(a, "sequence") || nom_est(a, "nom_montre") || nom_est(a, "ts_super")) continue;
            // A few unlisted attributes follow the right of something else: nom_calcule goes with
            // nom, and the three spec_ attributes with the rights on the R_ACTION_COL concept.
            // id_pont is carried only to a new counterpart in the super-schema.
            if (nom_est(a, "nom_calcule") && !(scope_attr_get(&p.portee, A(porteur, "nom")) & bit)) continue;
            if (nom_est(a, "id_pont") && !(cree && p.sens == SENS_SUPER)) continue;
            if ((nom_est(a, "spec_query") || nom_est(a, "spec_insert") || nom_est(a, "spec_update")) &&
                !(droits(p, integ_concept_liens_get(R_ACTION_COL).comp) & droit_concept))
                continue;
            if (a->pmdir) {
                // An unlisted link is copied in these four cases only. The structural links are
                // not meant to pass here, since creer and liens_etablir set them.
                const bool copiable = (e.rang == R_DIRECTION && nom_est(a, "le_choix")) ||
                                      (e.rang == R_COMB_COLN && nom_est(a, "le_colonne_red")) ||
                                      (e.rang == R_FILE && (nom_est(a, "le_database_data") || nom_est(a, "le_database_log")));
                if (!copiable) continue;
            }
        }
        if (a->pmdir) {
            if (a->pmdir->card_max != 1) continue;
            ii cible = lien(base, e.source, a);
            ii cc;
            if (!ii_est_nul(&cible)) {
                const meta_comp* cl = bd_get_ii_leaf(base, &cible, nullptr);
                // A target that belongs to no schema row is shared by both sides, so the link is
                // written to that same occurrence. A target within a schema is replaced by its
                // counterpart, and without one the existing link is left as it is.
                cc = rang_de(cl) == RANG_AUTRE || rang_de(cl) < RANG_PREMIER_SCHEMA ? cible : corr_de(p, cible);
                if (ii_est_nul(&cc)) continue;
            }
            cpt::ecrire_lien(base, &e.corr, a, &cc);
            continue;
        }
        bd_valeur v{};
        bdut_consulter(base, &e.source, a, &v);
        if (nom_est(a, "no_cle") && (v.flags & BD_VAL_NUL)) {
            bd_mem_incr_decr(ctx(), &v, 0);
            continue;
        }
        if (nom_est(a, "op_relation") && (e.flags & E_INVERSE) && !(v.flags & BD_VAL_NUL) && v.type &&
            v.type->longueur <= sizeof(uint32_t)) {
            uint32_t op = 0;
            std::memcpy(&op, bd_val(&v), v.type->longueur);
            // With the columns of the pair swapped, the operator has to be turned round: 2 and 4
            // change places, as do 3 and 5, while 0 and 1 stay. A source value of 2 is thus
            // written as 4, and values from 6 upwards pass unchanged.
            static const uint32_t miroir[] = {0, 1, 4, 5, 2, 3};
            if (op < 6) op = miroir[op];
            std::memcpy(bd_val(&v), &op, v.type->longueur);
        }
        cpt::ecrire(base, &e.corr, a, &v);
    }
}

/* ---- user-field values -------------------------------------------------------------------------- */

void valeur_champ(passe& p, const entree_log& l)
{
    bd_base* base = p.base;
    const bool detruit = l.statut == BD_STATUT_DETRUIT;
    // A user-field value has no schema of its own; it belongs where its owner does. For a deleted
    // value the owner comes from the old link.
    ii proprio = lien(base, l.occ, VC_CHOIX(), detruit);
    if (ii_est_nul(&proprio)) return;
    const meta_comp* pc = bd_get_ii_leaf(base, &proprio, nullptr);
    uint32_t rang = rang_de(pc);
    if (rang < RANG_PREMIER_SCHEMA || rang > R_COMB_COLN) return;
    // Values whose owner lies outside the source schema are ignored. This also covers the values
    // that an earlier entry of the same transaction set on the target's side.
    if (!meme(schema_de(base, proprio, pc, !existe(base, proprio)), p.s)) return;
    ii pcorr = corr_de(p, proprio);
    if (ii_est_nul(&pcorr)) return;
    ii champ = lien(base, l.occ, VC_CHAMP(), detruit);
    // An owner created by this pass puts the field under its addition bit, any other under its
    // modification bit. On the owner's concept the modification right is asked for in both cases.
    bool proprio_cree = gardee(p, proprio.objet) && gardee(p, proprio.objet)->statut == E_CREE;
    if (!(droits(p, pc) & SCOPE_C_MODIF) || !(scope_champ_get(&p.portee, &champ) & (proprio_cree ? SCOPE_D_AJOUT : SCOPE_D_MODIF)))
        return;
    ii cv{};
    for (const ii& x : membres(base, pcorr, A(pc, "les_val_car_cplt")))
        if (existe(base, x) && meme(lien(base, x, VC_CHAMP()), champ)) cv = x;
    if (detruit) {
        if (!ii_est_nul(&cv)) bdut_detruire(base, &cv);
        return;
    }
    // The new value is tied to the same user field and the same project as the source's, but to
    // the owner's counterpart. After that, new and existing values alike receive the content.
    if (ii_est_nul(&cv)) {
        bdut_add(base, &cv, VAL_CHAMP());
        cpt::ecrire_lien(base, &cv, VC_CHAMP(), &champ);
        cpt::ecrire_lien(base, &cv, VC_CHOIX(), &pcorr);
        ii projet = lien(base, l.occ, VC_PROJET());
        cpt::ecrire_lien(base, &cv, VC_PROJET(), &projet);
    }
    bd_valeur v{};
    bdut_consulter(base, &l.occ, VC_VALEUR(), &v);
    cpt::ecrire(base, &cv, VC_VALEUR(), &v);
}

/* An occurrence of the target that lost its super link to a source gone. */
void cible_orpheline(passe& p, const entree_log& l)
{
    bd_base* base = p.base;
    const meta_attr* su = derive_de(l.rang);
    if (!su) return;
    ii avant = lien(base, l.occ, su, true), maintenant = lien(base, l.occ, su);
    // Three things must hold: there was a link before, there is none now, and what it led to is
    // gone. If the link was merely cut and the super occurrence still exists, the target's
    // occurrence stays.
    if (ii_est_nul(&avant) || !ii_est_nul(&maintenant) || existe(base, avant)) return;
    const meta_comp* ac = bd_get_ii_leaf(base, &avant, nullptr);
    // If the super occurrence went along with its own owner, nothing is done here; the deletion is
    // left to the entry for that owner's counterpart.
    if (detruit_avec_proprio(base, avant, ac, l.rang)) return;
    if (!(droits(p, l.comp) & SCOPE_C_SUPPR)) return;
    if (l.rang == R_COMBINAISON) {
        int32_t cat = categorie_de(base, l.occ, false);
        // Only keys of categories 0 and 3 are deleted on their own account, the same two that are
        // found through the derivation link. The others depend on their direction, choice or
        // column.
        if (cat != 0 && cat != 3) return;
    }
    detruire(p, l.occ);
}

}  // namespace

/* ---- the pass and the walk ------------------------------------------------------------------ */

int propagation_executer(bd_base* base, const ii* source, const ii* cible, uint32_t sens, int restreint)
{
    // Carries the changes of one schema into one neighbour. The first loop gives added sources
    // their counterparts, and the second sets links, copies attributes, handles user-field values
    // and deletes. The two cannot be merged, because a link may lead to an occurrence listed later
    // in the log. The result is 1 when the pass was interrupted.
    passe p;
    p.base = base;
    p.s = *source;
    p.t = *cible;
    p.sens = sens;
    const uint32_t selection = sens == SENS_SUPER ? SCOPE_SEL_SUPER : SCOPE_SEL_SOUS;
    // With restreint the scopes of both schemas are combined, so the target has a say in what it
    // receives. Otherwise the source's scope alone decides.
    if (restreint) scope_etat_combine(&p.portee, base, source, cible, selection);
    else scope_etat_init(&p.portee, base, source, selection);
    struct liberer {
        scope_etat* e;
        ~liberer() { scope_etat_liberer(e); }
    } garde{&p.portee};

    p.log = log_lire(base);
    /* Additions first, so that every added source has its one counterpart. */
    for (const entree_log& l : p.log) {
        if (p.annule) break;
        // An occurrence both added and deleted within the transaction still has its entry but no
        // longer exists, so it gets no counterpart.
        if (l.statut != BD_STATUT_CREE || l.rang >= INTEG_NB_LIGNES || !existe(base, l.occ)) continue;
        if (!meme(schema_de(base, l.occ, l.comp, false), p.s)) continue;
        sonder(p);
        entree e;
        e.source = l.occ;
        e.rang = l.rang;
        correspondant(p, e, l.comp);
    }
    // From here corr_de no longer creates anything and nothing more is put into the kept list,
    // which is why the pointer g below stays valid across the call of liens_etablir.
    p.seconde = true;
    for (const entree_log& l : p.log) {
        if (p.annule) break;
        if (l.rang > RANG_VALEUR_CHAMP) continue;
        sonder(p);
        if (l.rang == RANG_VALEUR_CHAMP) {
            valeur_champ(p, l);
            continue;
        }
        const bool detruit = l.statut == BD_STATUT_DETRUIT;
        ii sch = schema_de(base, l.occ, l.comp, detruit);
        // Entries of the target schema are not carried anywhere by this pass. Only when going down
        // is a modified one looked at, in case its super occurrence has been deleted.
        if (meme(sch, p.t)) {
            if (sens == SENS_SOUS && l.statut == BD_STATUT_MODIFIE) cible_orpheline(p, l);
            continue;
        }
        if (!meme(sch, p.s)) continue;
        if (l.statut == BD_STATUT_CREE && !existe(base, l.occ)) continue;
        entree e;
        e.source = l.occ;
        e.rang = l.rang;
        if (!correspondant(p, e, l.comp)) continue;
        if (detruit) {
            if (detruit_avec_proprio(base, l.occ, l.comp, l.rang)) continue;
            // The counterpart may meanwhile serve an added source. If a row is deleted and an
            // equal one added in the same transaction, both lead to the same target occurrence,
            // and deleting it would take it away from the new row.
            bool de_gardee = std::any_of(p.gardees.begin(), p.gardees.end(),
                                         [&](const entree& g) { return meme(g.corr, e.corr); });
            if (de_gardee) continue;
            // Keys are judged by category: 0 and 3 need the deletion right, 6 and 7 are not
            // deleted from here, and the remaining ones are deleted whatever the scope says. Rows
            // 35 to 38 follow the rule for links.
            bool permis;
            if (l.rang >= R_COMB_DIR) permis = regle_liens(p, l.rang, l.occ, true);
            else if (l.rang == R_COMBINAISON)
                permis = e.categorie == 0 || e.categorie == 3 ? (droits(p, l.comp) & SCOPE_C_SUPPR) != 0
                         : e.categorie != 6 && e.categorie != 7;
            else permis = (droits(p, l.comp) & SCOPE_C_SUPPR) != 0;
            if (permis) detruire(p, e.corr);
            continue;
        }
        if (e.statut == E_CREE) {
            entree* g = gardee(p, e.source.objet);
            // A counterpart whose links cannot be completed is removed again. Emptying the kept
            // entry as well makes entries that depend on it find no counterpart, instead of
            // linking to a deleted occurrence.
            if (!liens_etablir(p, e, l.comp)) {
                detruire(p, e.corr);
                if (g) g->corr = ii{};
                continue;
            }
        }
        attrs_copier(p, e, l.comp);
    }
    return p.annule ? 1 : 0;
}

// Goes up first, then down, and carries on from each schema reached, with the one it came from
// excluded so that it does not turn back. For a change in B, whose super-schema A also has a
// sub-schema C, it runs B to A and then A to C, if the switches allow it. The result 1 ends the
// whole walk.
int propagation_parcourir(bd_base* base, const ii* schema, const ii* exclu, int profondeur)
{
    if (profondeur > PROFONDEUR_MAX) return 0;
    ii super{};
    // Both sides must agree: the schema must propagate upwards and the super-schema must permit
    // integration. The same holds going down, with the sub-schema's own switch checked for each
    // one.
    if (vrai(base, *schema, PROPAGE_SUPER()) && cpt::lien(base, schema, SU(), &super) && existe(base, super) &&
        !(exclu && meme(super, *exclu)) && vrai(base, super, INTEG_PERMIS())) {
        if (propagation_executer(base, schema, &super, SENS_SUPER, vrai(base, super, ACC_PROPAG_SOUS()))) return 1;
        if (propagation_parcourir(base, &super, schema, profondeur + 1)) return 1;
    }
    if (vrai(base, *schema, PROPAGE_SOUS())) {
        for (const ii& sous : membres(base, *schema, SO())) {
            if (!existe(base, sous) || (exclu && meme(sous, *exclu)) || !vrai(base, sous, INTEG_PERMIS())) continue;
            if (propagation_executer(base, schema, &sous, SENS_SOUS, vrai(base, sous, ACC_PROPAG_SUPER()))) return 1;
            if (propagation_parcourir(base, &sous, schema, profondeur + 1)) return 1;
        }
    }
    return 0;
}

void propagation_depart_poser(bd_base* base_destination, const ii* destination, bd_base* base_source, const ii* source)
{
    g_base_depart = base_destination;
    g_depart = destination ? *destination : ii{};
    g_exclu = ii{};
    // The source is excluded only when it can be met on the walk, that is, in the same database
    // and under the same root. Elsewhere g_exclu stays null and nothing is left out.
    if (!source || base_source != base_destination) return;
    auto racine = [&](ii s) {
        for (int n = 0; n < PROFONDEUR_MAX; ++n) {
            ii x{};
            if (!cpt::lien(base_destination, &s, SU(), &x)) break;
            s = x;
        }
        return s;
    };
    if (meme(racine(*destination), racine(*source))) g_exclu = *source;
}

void propagation_auto()
{
    contexte_module* c = ctx();
    const bd_contexte* bd = bd_contexte_ou_nul(c);
    // Nothing is propagated while a database is loading or a transfer import is running.
    if (!bd || bd->chargement || transfert_import_en_cours || !propagation_auto_active) return;
    bd_base* base = data_base_courante(c);
    if (!base) return;
    ii depart{}, exclu{};
    if (propagation_auto_active == 2) {
        // The stored start is used only if it belongs to the current database and still exists.
        // Otherwise nothing is propagated; there is no falling back on the log.
        if (g_base_depart != base || ii_est_nul(&g_depart) || !existe(base, g_depart)) return;
        depart = g_depart;
        exclu = g_exclu;
    } else {
        for (const entree_log& l : log_lire(base)) {
            uint32_t rang = l.rang;
            ii occ = l.occ;
            const meta_comp* comp = l.comp;
            bool detruit = l.statut == BD_STATUT_DETRUIT;
            if (rang == RANG_VALEUR_CHAMP) {
                // For a user-field value the owner takes its place: schema and row are the
                // owner's, and from here detruit says whether the owner is gone, not the value.
                occ = lien(base, l.occ, VC_CHOIX(), detruit);
                if (ii_est_nul(&occ)) continue;
                comp = bd_get_ii_leaf(base, &occ, nullptr);
                rang = rang_de(comp);
                if (rang < RANG_PREMIER_SCHEMA || rang >= INTEG_NB_LIGNES) continue;
                detruit = !existe(base, occ);
            } else if (rang < RANG_PREMIER_SCHEMA || rang >= INTEG_NB_LIGNES) {
                continue;
            } else if (l.statut == BD_STATUT_MODIFIE && derive_de(rang)) {
                // A modification that touched only the derivation link, id_pont or connection-key
                // attributes does not start a propagation, and the search moves on to the next
                // entry.
                const meta_attr* su = derive_de(rang);
                const meta_attr* pont = A(comp, "id_pont");
                bool pertinent = false;
                for (const meta_attr* a : attrs_changes(base, l.occ))
                    if (!a->pmconn_cle && a != su && a != pont) pertinent = true;
                if (!pertinent) continue;
            }
            ii s = schema_de(base, occ, comp, detruit);
            if (ii_est_nul(&s)) continue;
            ii racine = s;
            for (int n = 0; n < PROFONDEUR_MAX; ++n) {
                ii x{};
                if (!cpt::lien(base, &racine, SU(), &x)) break;
                racine = x;
            }
            // The first relevant entry decides for the whole transaction. If the root of its tree
            // fails this test, propagation ends here and later entries are not tried.
            if (!bdut_is_chunk(base, &racine)) return;
            depart = s;
            break;
        }
        if (ii_est_nul(&depart)) return;
    }
    // An interrupted walk ends in the cancellation error instead of returning normally with only
    // part of the tree brought up to date.
    if (propagation_parcourir(base, &depart, ii_est_nul(&exclu) ? nullptr : &exclu, 0))
        raise_erreur_avec_msg(c, ERR_ANNULE);
}
