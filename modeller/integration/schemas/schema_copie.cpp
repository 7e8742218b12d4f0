/*
** modeller/integration/schemas/schema_copie.cpp  --  the schema copy engine
**
** A copy starts from what the request designates (the symbols selected in
** the source diagram, the occurrences of the data entry windows, a
** selection of tables, or the whole schema) and is extended link by link
** with what those need: a link whose name ends in "_su" keeps its target, one
** ending in "_so" is not followed, and every other target is copied when the
** scope predicate of its concept says so.  Occurrences shared by the whole
** project (the project itself, its users, domains, target systems, user
** field definitions) and those of other schemas are never copied: a copy
** keeps pointing to them.  Everything runs in one transaction, committed
** with propagation off, so a failure or a cancel leaves nothing behind.
**
** Interface (schema_copie.h):  copie_predicat, schema_copier, schema_racine_ajouter,
**                              schema_copie_fin_sous, schema_copie_fin_soeur
** Calls:  modeller/integration/engine (derivation links), modeller/integration/scopes (states),
**         modeller/integration (the propagation switch), modeller/shell (errors),
**         repository/ (vqdb40), platform/base (alerts)
*/
#include "modeller/integration/schemas/schema_copie.h"
#include "modeller/integration/schemas/schemas_int.h"

#include "modeller/integration/engine/integ.h"
#include "modeller/integration/integration.h"
#include "modeller/screens/ecran.h"
#include "modeller/shell/erreurs.h"

#include "platform/base/erreur.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/vec.h"
#include "repository/api/ii_membres.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <set>

namespace {

// How many rows of the integration table are scanned when asking whether a request's scope governs
// a concept, and when collecting the descriptors a scope leaves out.
constexpr uint32_t NB_CONCEPTS_PORTEE = 35;
/* Entries of the messages' lists. */
enum : uint32_t { M_RACINE = 1, M_VIDE = 3 };

contexte_module* ctx() { return qor_ctx(); }

// Looks up an attribute by name, and answers null for a null concept, so look-ups can be chained.
// The callers test the result before using it, since a name need not exist on the concept at hand.
const meta_attr* A(const meta_comp* c, const char* nom)
{
    return c ? bd_pmattr_from_nom_tf(ctx(), c, nom, bd_tool_filter(ctx())) : nullptr;
}
const meta_comp* concept_de(bd_base* base, const ii& o) { return bd_get_ii_leaf(base, &o, nullptr); }
bool nom_est(const meta_comp* c, const char* n) { return c && c->nom && !std::strcmp(c->nom, n); }
// The length test comes first because n + a - b would otherwise point before the name. With
// "le_table_su" (11 characters) and "_su" (3), the comparison starts at offset 8.
bool finit_par(const char* n, const char* fin)
{
    size_t a = std::strlen(n), b = std::strlen(fin);
    return a >= b && !std::strcmp(n + a - b, fin);
}
// Rebuilds a reference from a bare identifier. The copy map, the queue and the creation records
// hold identifiers alone, so whatever is taken out of them passes through here before the
// repository is called.
ii occ(db_objet o)
{
    ii x{};
    x.type = bd_type_ii();
    ii_poser(&x, o);
    return x;
}
// The target of a single link given by name. The result stays as initialised when the leaf concept
// has no such attribute, so callers test it with ii_est_nul before relying on it.
ii lien(bd_base* base, const ii& o, const char* nom)
{
    ii x{};
    if (const meta_attr* a = A(concept_de(base, o), nom)) cpt::lien(base, &o, a, &x);
    return x;
}
std::vector<ii> membres(bd_base* base, const ii& o, const meta_attr* a) { return ii_membres(base, &o, a); }
std::vector<ii> membres(bd_base* base, const ii& o, const char* nom) { return membres(base, o, A(concept_de(base, o), nom)); }
// A missing attribute reads as 0: a symbol without "est_select" counts as not selected.
uint32_t entier(bd_base* base, const ii& o, const char* nom)
{
    const meta_attr* a = A(concept_de(base, o), nom);
    return a ? cpt::lire_entier(base, &o, a) : 0;
}

/* The attributes of a concept and of the concepts it specialises. */
std::vector<const meta_attr*> attributs(const meta_comp* c)
{
    // Gathers the attributes level by level, at most five levels, passing over null slots. A null
    // concept gives an empty list, so callers can loop over the result without a test.
    std::vector<const meta_attr*> v;
    meta_comp* niveaux[5] = {};
    uint32_t n = c ? bd_get_spec_hier(ctx(), c, niveaux) : 0;
    for (uint32_t i = 0; i < n; ++i)
        for (const meta_attr* a : niveaux[i]->ppmattr)
            if (a) v.push_back(a);
    return v;
}

/* ---- the predicates ----------------------------------------------------------------- */

std::map<db_objet, int> g_memo;

bool concept_de_portee(const meta_comp* c)
{
    for (uint32_t i = 0; i < NB_CONCEPTS_PORTEE; ++i)
        if (integ_concept_liens_get(i).comp == c) return true;
    return false;
}
/* The A test of the request's scope. */
bool ajout_permis(schema_copie_requete* r, const meta_comp* c)
{
    // The scope has a say only when there is one and the concept is among those it governs;
    // otherwise adding is allowed. The order matters: scope_concept_get is not reached without a
    // scope.
    return !r->appliquer || !concept_de_portee(c) || (scope_concept_get(r->appliquer, c) & SCOPE_C_AJOUT);
}
// Goes through copie_predicat rather than predicat, so that the answer is remembered and a chain
// of owners that loops back comes to an end. A null link answers no.
bool copie(schema_copie_requete* r, const ii& o) { return !ii_est_nul(&o) && copie_predicat(&o, r) == COPIE_OUI; }
bool dans_vecteur(schema_copie_requete* r, const meta_comp* c, const ii& o)
{
    // The binary search holds only if the vector is sorted by identifier. ecrans_preparer sorts
    // what it collects; a caller that fills the vectors itself must do the same. A concept without
    // a vector designates nothing.
    auto it = r->vecteurs.find(c);
    return it != r->vecteurs.end() && std::binary_search(it->second.begin(), it->second.end(), o.objet);
}
bool symbole_choisi(schema_copie_requete* r, const ii& rg)
{
    // Both conditions count: a symbol selected in some other diagram of the schema does not
    // designate its object.
    return lien(r->base, rg, "le_diagramme").objet == r->diagramme.objet && entier(r->base, rg, "est_select") != 0;
}
/* A selected symbol of the occurrence in the source diagram (mode 0). */
bool a_symbole_choisi(schema_copie_requete* r, const ii& o, const char* collection)
{
    for (const ii& rg : membres(r->base, o, collection))
        if (symbole_choisi(r, rg)) return true;
    return false;
}
bool du_diagramme(schema_copie_requete* r, const ii& rg)
{
    return lien(r->base, rg, "le_diagramme").objet == r->diagramme.objet;
}

// Decides by concept, mostly by asking the same question of the occurrences this one depends on: a
// column follows its table, a column's format follows the column. The questions recurse through
// copie, so a selected table carries the yes down to its columns and their formats. A concept with
// no branch here is copied, which is why etendre asks partagee first.
int predicat(const ii& o, const meta_comp* c, schema_copie_requete* r)
{
    bd_base* b = r->base;
    const uint32_t mode = r->mode;
    auto oui = [](bool x) { return x ? COPIE_OUI : COPIE_NON; };
    // What the request names directly, by mode: everything for the whole schema, a selected symbol
    // in window mode, and membership of the concept's vector in the other modes.
    auto designe = [&](const char* coll_rg) {
        if (mode == SCHEMA_COPIE_TOUT) return true;
        if (mode == SCHEMA_COPIE_FENETRE) return a_symbole_choisi(r, o, coll_rg);
        return dans_vecteur(r, c, o);
    };
    if (nom_est(c, "table")) return oui(ajout_permis(r, c) && designe("les_rg_table"));
    if (nom_est(c, "colonne")) return oui(ajout_permis(r, c) && copie(r, lien(b, o, "le_table")));
    if (nom_est(c, "svw_colext") || nom_est(c, "svw_format") || nom_est(c, "valeur_col"))
        return oui(ajout_permis(r, c) && copie(r, lien(b, o, "le_colonne")));
    if (nom_est(c, "direction")) return oui(ajout_permis(r, c) && copie(r, lien(b, o, "le_connecteur")));
    if (nom_est(c, "connecteur")) {
        if (!ajout_permis(r, c)) return COPIE_NON;
        std::vector<ii> ds = membres(b, o, "les_direction");
        // An end of a connector is attached to a table or to a choix; either one being copied is
        // enough.
        auto bout = [&](const ii& d) {
            ii t = lien(b, d, "le_table");
            return copie(r, t) || copie(r, lien(b, d, "le_choix"));
        };
        if (mode == SCHEMA_COPIE_TOUT) return COPIE_OUI;
        // In window mode every end must be copied. The test for an empty list is needed because
        // all_of answers true on an empty range, which would let through a connector with no ends.
        if (mode == SCHEMA_COPIE_FENETRE)
            return oui(a_symbole_choisi(r, o, "les_rg_connecteur") && !ds.empty() && std::all_of(ds.begin(), ds.end(), bout));
        // With vectors, one copied end is enough. A listed connector between a copied table A and
        // a table B left out is thus accepted here, where window mode would refuse it.
        return oui(dans_vecteur(r, c, o) && std::any_of(ds.begin(), ds.end(), bout));
    }
    if (nom_est(c, "rel_coln"))
        return oui(copie(r, lien(b, o, "le_colonne1")) && copie(r, lien(b, o, "le_colonne2")) &&
                   copie(r, lien(b, o, "le_connecteur")));
    if (nom_est(c, "choix")) {
        if (!ajout_permis(r, c)) return COPIE_NON;
        if (mode == SCHEMA_COPIE_TOUT) return COPIE_OUI;
        if (mode == SCHEMA_COPIE_FENETRE) return oui(a_symbole_choisi(r, o, "les_rg_choix") && copie(r, lien(b, o, "le_table")));
        return oui(dans_vecteur(r, c, o) && copie(r, lien(b, o, "le_table")));
    }
    if (nom_est(c, "combinaison")) {
        // The table is asked first, whatever the category: a combination is not copied without it.
        if (!ajout_permis(r, c) || !copie(r, lien(b, o, "le_table"))) return COPIE_NON;
        // The category tells which further occurrence the combination rests on. Category 5, for
        // example, also needs its "le_colonne" copied, while 0 and 3 need nothing beyond the
        // table. A category not listed is refused.
        switch (entier(b, o, "categorie")) {
        case 0:
        case 3: return COPIE_OUI;
        case 1:
        case 6:
        case 7: return oui(copie(r, lien(b, o, "le_direction")));
        case 4: return oui(copie(r, lien(b, o, "le_choix")));
        case 5: return oui(copie(r, lien(b, o, "le_colonne")));
        default: return COPIE_NON;
        }
    }
    if (nom_est(c, "comb_coln")) {
        // This direction is optional: when null it does not hold the row back, but when set it
        // must be copied too.
        ii dv = lien(b, o, "le_direction_dv");
        return oui(copie(r, lien(b, o, "le_colonne")) && copie(r, lien(b, o, "le_combinaison")) &&
                   (ii_est_nul(&dv) || copie(r, dv)));
    }
    if (nom_est(c, "comb_dir")) return oui(copie(r, lien(b, o, "le_direction")) && copie(r, lien(b, o, "le_combinaison")));
    if (nom_est(c, "action")) return oui(ajout_permis(r, c) && copie(r, lien(b, o, "le_table")));
    if (nom_est(c, "action_col")) return oui(copie(r, lien(b, o, "le_colonne")) && copie(r, lien(b, o, "le_action")));
    if (nom_est(c, "index")) return oui(ajout_permis(r, c) && copie(r, lien(b, o, "le_combinaison")));
    if (nom_est(c, "rg_table") || nom_est(c, "rg_connecteur") || nom_est(c, "rg_choix") || nom_est(c, "rg_lign_choix")) {
        // Symbols drawn in any other diagram are left out, since only the request's diagram is
        // copied.
        if (!du_diagramme(r, o)) return COPIE_NON;
        const char* objet = nom_est(c, "rg_table") ? "le_table" : nom_est(c, "rg_connecteur") ? "le_connecteur" : "le_choix";
        ii x = lien(b, o, objet);
        if (mode == SCHEMA_COPIE_TOUT) return COPIE_OUI;
        // The symbol itself must be selected, not just its object. If a table has two symbols in
        // the diagram and one is selected, the table is copied with that symbol alone.
        if (mode == SCHEMA_COPIE_FENETRE)
            return oui(!ii_est_nul(&x) && ajout_permis(r, concept_de(b, x)) && symbole_choisi(r, o) && copie(r, x));
        return oui(copie(r, x));
    }
    if (nom_est(c, "rg_libelle") || nom_est(c, "rg_conn")) {
        if (!du_diagramme(r, o)) return COPIE_NON;
        ii x = lien(b, o, "le_choix");
        // Window mode falls back on the choix reached through "le_choix_rg" when the direct link
        // is empty; the other modes look at the direct link only.
        if (mode == SCHEMA_COPIE_FENETRE && ii_est_nul(&x)) x = lien(b, o, "le_choix_rg");
        return oui(copie(r, x));
    }
    if (nom_est(c, "procedure")) {
        if (!ajout_permis(r, c)) return COPIE_NON;
        if (mode == SCHEMA_COPIE_ECRANS) return oui(dans_vecteur(r, c, o));
        // Past the data entry windows mode, any mode but the window one takes every procedure the
        // scope lets through; only window mode goes on to look at the tables.
        if (mode != SCHEMA_COPIE_FENETRE) return COPIE_OUI;
        // One table with a selected symbol, among those the procedure acts on, edits or validates,
        // is enough to bring the procedure.
        for (const char* coll : {"les_action", "les_table_edit", "les_table_valid"})
            for (const ii& x : membres(b, o, coll)) {
                // The members of these collections are either tables or occurrences that lead to
                // one through "le_table"; both are brought down to a table before its symbols are
                // examined.
                ii t = nom_est(concept_de(b, x), "table") ? x : lien(b, x, "le_table");
                if (a_symbole_choisi(r, t, "les_rg_table")) return COPIE_OUI;
            }
        return COPIE_NON;
    }
    if (nom_est(c, "file_tabspace")) return oui(copie(r, lien(b, o, "le_file")) && copie(r, lien(b, o, "le_tablespace")));
    if (nom_est(c, "tab_tabspace")) return oui(copie(r, lien(b, o, "le_table")) && copie(r, lien(b, o, "le_tablespace")));
    if (nom_est(c, "indx_tabspace")) return oui(copie(r, lien(b, o, "le_index")) && copie(r, lien(b, o, "le_tablespace")));
    if (nom_est(c, "val_car_cplt")) {
        ii champ = lien(b, o, "le_caracter_cplt");
        // The scope is asked about the field the value belongs to, not about the concept of
        // values.
        if (r->appliquer && !(scope_champ_get(r->appliquer, &champ) & SCOPE_D_AJOUT)) return COPIE_NON;
        ii proprio = lien(b, o, "le_choix");
        // The map is consulted before the predicate. An owner mapped to another identifier has
        // been copied, so its value follows; one mapped to itself is shared, so the value stays
        // with it. For example 12 -> 80 answers yes and 12 -> 12 answers no. Only an owner not yet
        // met is put to the predicate.
        return oui(r->carte.count(proprio.objet) ? r->carte[proprio.objet] != proprio.objet : copie(r, proprio));
    }
    return COPIE_OUI;
}

/* Occurrences a copy keeps pointing to: the project's own, and those of other schemas. */
bool partagee(schema_copie_requete* r, const ii& o, const meta_comp* c)
{
    // An occurrence whose concept cannot be found is treated as shared, so it is not copied.
    if (!c) return true;
    // Representations and diagrams are listed although a copy does make its own. Those are created
    // explicitly and entered in the map beforehand, and etendre and liens_poser look in the map
    // before asking here, so this answer applies to the ones that were not copied.
    if (nom_est(c, "categ_action") || nom_est(c, "projet") || nom_est(c, "repres_velq") || nom_est(c, "represent") ||
        nom_est(c, "diagramme") || nom_est(c, "symbole"))
        return true;
    if (c->outil && !std::strcmp(c->outil, "DEZ") && !nom_est(c, "val_car_cplt")) return true;
    for (uint32_t i = 0; i < 8; ++i)
        if (integ_concept_liens_get(i).comp == c) return true;
    /* An occurrence of another schema. */
    if (const meta_attr* h = A(c, "le_repres_velq")) {
        // A null schema link does not make an occurrence foreign; only a link to a schema other
        // than the source does.
        ii s{};
        cpt::lien(r->base, &o, h, &s);
        if (!ii_est_nul(&s) && s.objet != r->source.objet) return true;
    }
    return false;
}

/* ---- the copy record ----------------------------------------------------------------- */

struct copie_rec {
    schema_copie_requete* r;
    // Sources, not copies, whose links remain to be followed, taken first in, first out.
    std::deque<db_objet> a_suivre;
    struct faite {
        db_objet source, copie;
        const meta_comp* comp;      /* the level whose links are set */
    };
    std::vector<faite> faites;                             /* in creation order */
    std::set<const meta_attr*> exclus;                     /* links not followed (scope descriptors out) */
};

/* A copy of the whole occurrence, every level of it mapped to the same
** level of the copy (a schema and its representation are two levels of one
** occurrence); answers the copy of the level given. */
db_objet creer(copie_rec& cr, const ii& o, bool suivre)
{
    bd_base* b = cr.r->base;
    auto it = cr.r->carte.find(o.objet);
    // An occurrence already in the map is not copied twice, and a shared one answers itself. This
    // also makes the call harmless for fonts or values reached by several ways.
    if (it != cr.r->carte.end()) return it->second;
    ii feuille{}, x{};
    const meta_comp* c = bd_get_ii_leaf(b, &o, &feuille);
    if (!c) return 0;
    bdut_add_hier(b, &x, c, nullptr);
    bdut_copy_hollow(b, &feuille, b, &x, BDUT_COPIE_SEQUENCE);
    meta_comp* niveaux[5] = {};
    uint32_t n = bd_get_spec_hier(ctx(), c, niveaux);
    // Each level has its own identifier, and a link may aim at any of them. With levels 10 and 11
    // copied as 50 and 51, both 10 -> 50 and 11 -> 51 are entered, so that a link to 10 finds 50
    // rather than the leaf's copy.
    for (uint32_t i = 0; i < n; ++i) {
        ii de{}, vers{};
        if (bdut_get_ii_hier2(b, &feuille, niveaux[i], &de) && bdut_get_ii_hier2(b, &x, niveaux[i], &vers))
            cr.r->carte[de.objet] = vers.objet;
    }
    cr.r->carte[feuille.objet] = x.objet;
    cr.faites.push_back({feuille.objet, x.objet, c});
    // Queued only on request: with suivre false the occurrence is copied and its links are set
    // later, but they bring nothing else along.
    if (suivre) cr.a_suivre.push_back(feuille.objet);
    // The caller may have named a level other than the leaf, so the answer is looked up again at
    // that level; the leaf's copy stands in if that level was not mapped.
    auto trouve = cr.r->carte.find(o.objet);
    return trouve != cr.r->carte.end() ? trouve->second : x.objet;
}
// An occurrence mapped to itself is the mark of a shared one, which predicat and
// schema_copie_fin_sous both test. emplace leaves an existing entry alone, so a copy already made
// is not turned back into a shared occurrence.
void partager(copie_rec& cr, const ii& o) { cr.r->carte.emplace(o.objet, o.objet); }

/* A schema's representation is an occurrence of its own that names the
** schema through its role: copied new at the representation's level. */
ii represent_creer(copie_rec& cr, const ii& source, const ii& schema)
{
    bd_base* b = cr.r->base;
    auto it = cr.r->carte.find(source.objet);
    if (it != cr.r->carte.end()) return occ(it->second);
    /* The defaults of the new schema may have given it one already. */
    ii x{};
    // Needs the new schema to exist already. When it has a representation, that one is filled in
    // instead of adding a second.
    if (!cpt::lien(b, &schema, sch::LE_REPRESENT(), &x)) bdut_add(b, &x, sch::REPRESENT());
    bdut_copy_hollow2(b, &source, b, &x, sch::REPRESENT(), BDUT_COPIE_SEQUENCE);
    cr.r->carte[source.objet] = x.objet;
    cr.faites.push_back({source.objet, x.objet, sch::REPRESENT()});
    return x;
}

bool lien_suivi(copie_rec& cr, const meta_attr* a)
{
    // Plain attributes have no pmdir and drop out here, as do those with a connector key or a
    // collection type.
    if (!a->pmdir || a->pmconn_cle || a->pmcoll_dir_type || !a->nom) return false;
    // A "_su" link is not followed because its target is kept as it stands; liens_poser sets it
    // again. "_so" is also matched with a trailing space.
    if (finit_par(a->nom, "_so") || finit_par(a->nom, "_so ") || finit_par(a->nom, "_su")) return false;
    return !cr.exclus.count(a);
}

/* The closure: every copied occurrence brings what its links need. */
void etendre(copie_rec& cr)
{
    schema_copie_requete* r = cr.r;
    bd_base* b = r->base;
    // Ends because creer enters a source in the map before queuing it, and mapped targets are
    // passed over below: no occurrence is queued twice, even when links form a cycle.
    while (!cr.a_suivre.empty()) {
        // The raise leaves through the catch of schema_copier, which ends in a rollback, so a
        // cancel in the middle of the closure keeps none of the copies.
        if (bd_test_progress(ctx())) raise_erreur_avec_msg(ctx(), ERR_ANNULE);
        ii o = occ(cr.a_suivre.front());
        cr.a_suivre.pop_front();
        for (const meta_attr* a : attributs(concept_de(b, o))) {
            if (!lien_suivi(cr, a)) continue;
            std::vector<ii> cibles;
            // A link to one occurrence is read directly, any other as a collection. Following both
            // directions is what brings a table's dependants as well as what the table itself
            // refers to.
            if (a->pmdir->card_max == 1) {
                ii x{};
                if (cpt::lien(b, &o, a, &x)) cibles.push_back(x);
            } else {
                cibles = membres(b, o, a);
            }
            for (const ii& t : cibles) {
                if (r->carte.count(t.objet)) continue;
                const meta_comp* c = concept_de(b, t);
                // Shared occurrences must be recognised before the predicate is asked, since it
                // answers yes to any concept it does not know. Mapping them also spares the test
                // the next time they are met.
                if (partagee(r, t, c)) partager(cr, t);
                else if (copie_predicat(&t, r) == COPIE_OUI) creer(cr, t, true);
            }
        }
    }
}

/* The links of every copy, through the map: to one copied occurrence, its
** copy; to a shared one or through "_su", the same occurrence; else none. */
void liens_poser(copie_rec& cr)
{
    schema_copie_requete* r = cr.r;
    bd_base* b = r->base;
    // A pass of its own, run once everything has been created: a link may aim at an occurrence
    // copied later than the one that holds it, and its copy would not be in the map yet.
    for (const copie_rec::faite& f : cr.faites) {
        ii src = occ(f.source), dst = occ(f.copie);
        for (const meta_attr* a : attributs(f.comp)) {
            // Only links to a single occurrence are written; collections are passed over.
            if (!a->pmdir || a->pmdir->card_max != 1 || a->pmconn_cle || a->pmcoll_dir_type || !a->nom) continue;
            /* Each level of a specialised occurrence carries its own links. */
            ii ns{}, nd{};
            if (!bdut_get_ii_hier2(b, &src, a->pmcomp, &ns) || !bdut_get_ii_hier2(b, &dst, a->pmcomp, &nd)) continue;
            ii t{};
            if (!cpt::lien(b, &ns, a, &t)) continue;
            // The map comes first, even for a "_su" link. If a column's table 5 was copied as 40,
            // the copied column is linked to 40; a target mapped to itself is linked as it is. A
            // target neither mapped, nor shared, nor reached through "_su" gets no link written.
            auto it = r->carte.find(t.objet);
            ii cible;
            if (it != r->carte.end()) cible = occ(it->second);
            else if (finit_par(a->nom, "_su") || partagee(r, t, concept_de(b, t))) cible = t;
            if (!ii_est_nul(&cible)) cpt::ecrire_lien(b, &nd, a, &cible);
        }
    }
}

/* The representation loses the names that belong to its source only; the
** diagram shows, as a new one. */
void nouveaux_fixer(bd_base* b, const ii& schema, const ii& represent, const ii& diagramme)
{
    /* A schema's own name is unique in its project: the copy has none. */
    for (const char* n : {"nom", "nom_code", "alias"})
        if (const meta_attr* a = A(sch::SCHEMA(), n)) cpt::ecrire_nul(b, &schema, a);
    for (const char* n : {"nom_code", "alias"})
        if (const meta_attr* a = A(sch::REPRESENT(), n)) cpt::ecrire_nul(b, &represent, a);
    // A schema may have no diagram; the rest concerns the diagram only.
    if (ii_est_nul(&diagramme)) return;
    if (const meta_attr* a = A(sch::DIAGRAMME(), "est_montre")) cpt::ecrire_entier(b, &diagramme, a, 1);
    for (const char* n : {"numero", "pos", "pos_etat"})
        if (const meta_attr* a = A(sch::DIAGRAMME(), n)) cpt::ecrire_nul(b, &diagramme, a);
}

/* "All data entry windows": what the open windows of the database show of
** the schema, per concept, each sorted for the predicates' look-ups. */
void ecrans_preparer(schema_copie_requete* r)
{
    static const char* const concepts[] = {"table",        "procedure",    "connecteur",    "choix",
                                           "tablespace",   "file",         "rollback_seg",  "stogroup",
                                           "part",         "stor_config",  "block_config",  "tab_tabspace",
                                           "file_tabspace", "indx_tabspace", "database"};
    for (const char* n : concepts) {
        const meta_comp* c = bd_pmcomp_from_nom_tf(ctx(), n, bd_tool_filter(ctx()));
        if (!c) continue;
        // "database" has a collector of its own; strcmp answers 0 for it, which selects the second
        // call.
        hmem v = std::strcmp(n, "database") ? ecrans_occ_collecter(r->base, &r->source, c)
                                            : ecrans_db_collecter(r->base, &r->source, c);
        std::vector<db_objet>& d = r->vecteurs[c];
        // The request may come with vectors from an earlier run; their contents are replaced, not
        // added to.
        d.clear();
        for (uint32_t i = 0, nb = v ? vec_get_nb(ctx(), v) : 0; i < nb; ++i)
            d.push_back(static_cast<const ii*>(vec_get_ptr(ctx(), v, i))->objet);
        if (v) vec_liberer(ctx(), v);
        // Sorted first because unique only drops neighbours, and because dans_vecteur searches by
        // halves. An occurrence shown in two windows comes twice: 7, 3, 7 becomes 3, 7, 7, then 3,
        // 7.
        std::sort(d.begin(), d.end());
        d.erase(std::unique(d.begin(), d.end()), d.end());
    }
}

/* The commit of a copy: propagation off; 0, 7 or 99. */
int terminer(bd_base* b, bool ok)
{
    const int avant = propagation_auto_active;
    int res = SCHEMA_COPIE_FAITE;
    // Reached after a cancel, before the propagation switch has been touched, so there is nothing
    // to restore.
    if (!ok) {
        bd_log_rollback(b);
        return SCHEMA_COPIE_ECHEC;
    }
    try {
        erreur_cadre cadre(ctx());
        // Turned off only around the commit, inside the try, so that both a finished commit and a
        // caught error go on to the lines that set it again.
        propagation_auto_active = 0;
        bd_log_fin2(b, 0);
    } catch (const erreur_qor& e) {
        bd_log_rollback_refresh(b);
        // A cancel is not reported as an error. A validation error gives SCHEMA_COPIE_CONFLIT only
        // if process_db_error also answers true; any other outcome is a plain failure.
        if (e.code == ERR_ANNULE) res = SCHEMA_COPIE_ECHEC;
        else res = process_db_error(e.code, nullptr) && e.code == BD_ERR_VALIDATION ? SCHEMA_COPIE_CONFLIT : SCHEMA_COPIE_ECHEC;
    }
    propagation_auto_active = avant ? avant : 1;
    bd_log_reset(b);
    return res;
}

}  // namespace

int copie_predicat(const ii* o, schema_copie_requete* r)
{
    if (!o || ii_est_nul(o)) return COPIE_NON;
    // Answers are kept by identifier alone, without the request, although they depend on its mode,
    // scope and selection. Hence g_memo must be emptied before each new request, as schema_copier
    // and schema_racine_ajouter do.
    auto m = g_memo.find(o->objet);
    if (m != g_memo.end()) return m->second;
    // Entered before the recursion: two occurrences that depend on each other would otherwise ask
    // one another without end. The true answer replaces it below.
    g_memo[o->objet] = COPIE_NON;     /* a cycle answers no */
    const meta_comp* c = concept_de(r->base, *o);
    /* What the scope does not add is never copied, whatever its own predicate says. */
    int res = ajout_permis(r, c) ? predicat(*o, c, r) : COPIE_NON;
    g_memo[o->objet] = res;
    return res;
}

// Runs in a fixed order: the schema, its representation and diagram, then what the request
// designates, the closure, the links, and last the new schema's own values. Each stage relies on
// the map the earlier ones filled. On success r->carte is left for the caller, from source to
// copy.
int schema_copier(schema_copie_requete* r, uint32_t titre, schema_copie_fin fin)
{
    bd_base* b = r->base;
    contexte_module* c = ctx();
    data_base_switch(b);
    g_memo.clear();
    r->carte.clear();
    // A diagram chosen by the caller is kept; otherwise the one found for the source schema is
    // used, and it may remain null.
    if (ii_est_nul(&r->diagramme)) sch::diagramme_de(b, &r->source, &r->diagramme);
    if (r->mode == SCHEMA_COPIE_ECRANS) ecrans_preparer(r);
    std::string titre_attente = sch::liste(r->messages, titre);
    bd_progress_garde attente(c, 0, 0, 250);
    (void)titre_attente;
    bd_log_debut_nommer(b, nullptr);
    bool ok = false;
    ii nouveau{}, represent{}, diagramme{};
    try {
        erreur_cadre cadre(c);
        copie_rec cr{r, {}, {}, {}};
        /* Scope descriptors out of the scope are not followed. */
        if (r->appliquer)
            for (uint32_t i = 0; i < NB_CONCEPTS_PORTEE; ++i)
                for (const meta_attr* a : attributs(integ_concept_liens_get(i).comp))
                    if (a->pmdir && scope_attr_est_descripteur(a) && !(scope_attr_get(r->appliquer, a) & SCOPE_D_AJOUT))
                        cr.exclus.insert(a);
        // Without add permission on this concept, the three "spec_" links of a column are excluded
        // too. The block is also entered when there is no scope, but then the inner test keeps it
        // from excluding anything.
        if (!(r->appliquer && (scope_concept_get(r->appliquer, integ_concept_liens_get(27).comp) & SCOPE_C_AJOUT)))
            for (const char* n : {"spec_query", "spec_insert", "spec_update"})
                if (const meta_attr* a = A(integ_concept_liens_get(INTEG_COLONNE).comp, n)) {
                    if (r->appliquer) cr.exclus.insert(a);
                }
        // Mapped before anything else, so that links to the project resolve to the project itself.
        partager(cr, r->projet);
        ii rep_source{};
        cpt::lien(b, &r->source, sch::LE_REPRESENT(), &rep_source);
        const bool tout = r->mode == SCHEMA_COPIE_TOUT;
        // The schema's own links are followed only for a whole copy, where they bring in its
        // contents. In the other modes the closure starts from the designated occurrences instead.
        nouveau = occ(creer(cr, r->source, tout));
        if (!ii_est_nul(&rep_source)) {
            // Must follow the schema's creation, because represent_creer looks for the
            // representation the new schema may already have.
            represent = represent_creer(cr, rep_source, nouveau);
            for (const ii& v : membres(b, rep_source, "les_val_car_cplt")) creer(cr, v, false);
        }
        if (!ii_est_nul(&r->diagramme)) {
            diagramme = occ(creer(cr, r->diagramme, tout));
            for (const ii& f : membres(b, r->diagramme, "les_fonte")) creer(cr, f, false);
            ii contenu = lien(b, r->diagramme, "le_contenu");
            if (!ii_est_nul(&contenu)) creer(cr, contenu, false);
        }
        // What has been copied so far belongs to the schema itself. With a representation, a
        // diagram and two fonts the count is 5; if it is still 5 after the designated occurrences,
        // the request designated nothing.
        const size_t base_faites = cr.faites.size();
        if (r->mode == SCHEMA_COPIE_FENETRE) {
            // Symbols are the starting points here; the objects they draw are reached in etendre
            // through the symbols' links.
            for (const ii& g : membres(b, r->diagramme, "les_rep_graphique"))
                if (copie_predicat(&g, r) == COPIE_OUI) creer(cr, g, true);
        } else if (!tout) {
            // Being listed is not enough: the predicate is asked again, and may refuse, say, a
            // listed connector with no copied end.
            for (auto& [comp, v] : r->vecteurs)
                for (db_objet o : v)
                    if (copie_predicat(&(const ii&)occ(o), r) == COPIE_OUI) creer(cr, occ(o), true);
        }
        bool vide = !tout && cr.faites.size() == base_faites;
        if (vide) {
            std::string q = sch::liste(r->messages, M_VIDE);
            // Any answer but yes gives the copy up. annule lets the caller tell this refusal
            // apart, since the function returns SCHEMA_COPIE_ECHEC for it as for a failure.
            if (dlg_alerte2(c, nullptr, q.c_str(), ALERTE_QUESTION, BOUTONS_OUI_NON, REP_OUI) != REP_OUI) {
                r->annule = 1;
                raise_erreur_avec_msg(c, ERR_ANNULE);
            }
        }
        etendre(cr);
        // After the closure, when the map is complete, and before the values below, which must
        // have the last word over what was copied.
        liens_poser(cr);
        /* The new schema's own descriptors. */
        const meta_attr* nom_local = sch::NOM_LOCAL();
        if (r->nom_nul) cpt::ecrire_nul(b, &nouveau, nom_local);
        else sch::ecrire_texte(b, &nouveau, nom_local, r->nom);
        if (const meta_attr* cat = A(sch::SCHEMA(), "s_categorie")) {
            if (r->type_schema) cpt::ecrire_entier(b, &nouveau, cat, r->type_schema);
            else cpt::ecrire_nul(b, &nouveau, cat);
        }
        nouveaux_fixer(b, nouveau, represent, diagramme);
        // The caller's step comes after liens_poser so that it can replace links just set, such as
        // the super link, and before the path is computed, since the path is read by climbing the
        // super links.
        if (fin) fin(r, &nouveau);
        /* The copied representation still bears its source's name: it takes the new path's. */
        schema_chemin_maj(b, &nouveau);
        ok = true;
    } catch (const erreur_qor& e) {
        // A cancel falls through to terminer with ok still false, and is rolled back there. Other
        // errors are rolled back here, and raised again when process_db_error does not take charge
        // of them.
        if (e.code != ERR_ANNULE) {
            bd_log_rollback(b);
            g_memo.clear();
            r->carte.clear();
            if (!process_db_error(e.code, nullptr)) raise_erreur_avec_msg(c, e.code, e.a.c_str(), e.b.c_str(), e.ou);
            return SCHEMA_COPIE_ECHEC;
        }
    }
    int res = terminer(b, ok);
    g_memo.clear();
    // After a rollback the copies no longer exist, so a map naming them must not reach the caller.
    if (res != SCHEMA_COPIE_FAITE) r->carte.clear();
    return res;
}

void schema_copie_fin_soeur(schema_copie_requete* r, const ii* nouveau)
{
    ii super{};
    // A sister hangs under the same super as its source. When the source is a root there is none,
    // and the link is cleared so that the copy is a root as well.
    if (sch::super_de(r->base, &r->source, &super)) cpt::ecrire_lien(r->base, nouveau, sch::SU(), &super);
    else cpt::ecrire_nul(r->base, nouveau, sch::SU());
}

void schema_copie_fin_sous(schema_copie_requete* r, const ii* nouveau)
{
    bd_base* b = r->base;
    // The new schema becomes a child of the one it was copied from, replacing the super link
    // liens_poser carried over from the source.
    cpt::ecrire_lien(b, nouveau, sch::SU(), &r->source);
    if (const meta_attr* ts = A(sch::SCHEMA(), "s_ts_super")) cpt::ecrire_nul(b, nouveau, ts);
    /* The copies start linked to what they were copied from. */
    for (const auto& [s, d] : r->carte) {
        // Shared occurrences are mapped to themselves; linking them here would make them derive
        // from themselves.
        if (s == d) continue;
        ii src = occ(s), dst = occ(d);
        const meta_comp* c = concept_de(b, dst);
        for (uint32_t i = 0; i < INTEG_NB_LIGNES; ++i) {
            integ_concept_liens l = integ_concept_liens_get(i);
            // Only concepts with a derivation link take part; for the others the copy keeps no
            // trace of its source.
            if (l.comp != c || !l.derive) continue;
            cpt::ecrire_lien(b, &dst, l.derive, &src);
            if (const meta_attr* ts = A(c, "ts_super")) cpt::ecrire_nul(b, &dst, ts);
        }
    }
}

// Puts a new schema above the present root: the root is copied without its contents, then the
// original is hung under the copy. etendre is not called, so nothing beyond the occurrences
// created here is copied.
int schema_racine_ajouter(bd_base* base, const ii* racine)
{
    schema_copie_requete r;
    r.base = base;
    r.source = *racine;
    cpt::lien(base, racine, sch::LE_PROJET(), &r.projet);
    r.mode = SCHEMA_COPIE_FENETRE;
    r.messages = SCHEMA_LISTE_AJOUT;
    r.genre = SCHEMA_GENRE_RACINE;
    /* Only the schema, its representation and its diagram: nothing is selected for it. */
    contexte_module* c = ctx();
    data_base_switch(base);
    g_memo.clear();
    sch::diagramme_de(base, racine, &r.diagramme);
    bd_log_debut_nommer(base, nullptr);
    bool ok = false;
    try {
        erreur_cadre cadre(c);
        copie_rec cr{&r, {}, {}, {}};
        partager(cr, r.projet);
        ii rep{}, represent{}, diagramme{};
        cpt::lien(base, racine, sch::LE_REPRESENT(), &rep);
        // Not queued, as no closure will run; the links still get set by liens_poser from the
        // creation records.
        ii nouveau = occ(creer(cr, *racine, false));
        if (!ii_est_nul(&rep)) {
            represent = represent_creer(cr, rep, nouveau);
            for (const ii& v : membres(base, rep, "les_val_car_cplt")) creer(cr, v, false);
        }
        if (!ii_est_nul(&r.diagramme)) {
            diagramme = occ(creer(cr, r.diagramme, false));
            for (const ii& f : membres(base, r.diagramme, "les_fonte")) creer(cr, f, false);
            ii contenu = lien(base, r.diagramme, "le_contenu");
            if (!ii_est_nul(&contenu)) creer(cr, contenu, false);
        }
        liens_poser(cr);
        // The new root takes neither a super nor the local name copied from the old one. Only then
        // is the old root linked under it, which makes the tree one level deeper.
        cpt::ecrire_nul(base, &nouveau, sch::SU());
        cpt::ecrire_nul(base, &nouveau, sch::NOM_LOCAL());
        cpt::ecrire_lien(base, racine, sch::SU(), &nouveau);
        if (const meta_attr* ts = A(sch::SCHEMA(), "s_ts_super")) cpt::ecrire_nul(base, racine, ts);
        /* What lives with the root of a tree moves to the new root. */
        for (const char* n : {"categ_action", "symbole"}) {
            const meta_comp* cc = bd_pmcomp_from_nom_tf(c, n, bd_tool_filter(c));
            const meta_attr* h = A(cc, "le_repres_velq");
            // From the link to the schema, goes to the opposite direction's attribute, which is
            // the collection the schema holds. A concept lacking either side is passed over.
            if (!h || !h->pmdir || !h->pmdir->pmdir_dest) continue;
            // The members are gathered into a vector first, so that relinking each one to the new
            // root does not disturb the loop.
            for (const ii& x : membres(base, *racine, h->pmdir->pmdir_dest->pmattr)) cpt::ecrire_lien(base, &x, h, &nouveau);
        }
        integ_attrs_reinit(base, racine);
        nouveaux_fixer(base, nouveau, represent, diagramme);
        // Both names are recomputed, after the super links are final: the old root's path,
        // formerly one level, now starts with the new root and has two.
        schema_chemin_maj(base, &nouveau);
        schema_chemin_maj(base, racine);
        ok = true;
    } catch (const erreur_qor& e) {
        // As in schema_copier: a cancel is left to terminer, any other error is rolled back here
        // and either handled or raised again.
        if (e.code != ERR_ANNULE) {
            bd_log_rollback(base);
            if (!process_db_error(e.code, nullptr)) raise_erreur_avec_msg(c, e.code, e.a.c_str(), e.b.c_str(), e.ou);
            return SCHEMA_COPIE_ECHEC;
        }
    }
    return terminer(base, ok);
}
