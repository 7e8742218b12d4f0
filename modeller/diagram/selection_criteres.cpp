/*
** modeller/diagram/selection_criteres.cpp  --  what each selection criterion reaches, and its completion
**
** Each criterion walks the repository from the start objects (or from every
** occurrence of its concept in the schema when the start set holds none)
** and answers a new occurrence set.  The union of the criteria is then
** completed both ways: a graphic object brings the model object it shows,
** a model object brings its graphic objects shown in the window, so that
** a criterion may walk either side.  Typical load: tens of tables and a few
** hundred graphic objects per run; walks are breadth-first over a work list
** so that a long chain of neighbours never deepens the stack.
**
** The sub-schema walk (criteria 10 and 11) follows the derivation links of
** the concepts the integration's concept table names.
**
** Interface (selection.h):  selection_criteres_calculer, selection_calculer,
**     selection_operation_defaut, selection_pre_requise
** Calls:  occ_ensemble.h, graphics/graphique.h (objet_est_affiche), the
**     integration's concept table, the schema selection dialog (screens),
**     the repository API, platform/base (vectors, beep)
*/
#include "modeller/diagram/selection.h"
#include "modeller/diagram/selection_int.h"
#include "modeller/diagram/diagram_int.h"
#include "modeller/diagram/graphics/graphique.h"
#include "modeller/integration/engine/integ.h"
#include "modeller/screens/occ_liste.h"

#include "platform/base/sys_temps.h"
#include "platform/base/vec.h"
#include "repository/api/ii_membres.h"
#include "repository/store/meta_image.h"

#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace {

using namespace sel;

/* ---- criteria table ------------------------------------------------------ */

using critere_fn = occ_ensemble (*)(selection_ensemble* s, const char* argument, occ_ensemble depart);

// The position of a row in `g_criteres` is its criterion code, because selection_criteres_calculer
// indexes the table with the bit number. A row inserted or moved without the same change to the
// CRIT_ codes makes the other bits run the wrong walk.
struct critere {
    critere_fn fn;
    const char* argument;
    int32_t operation;          /* default operation */
    int pre;                    /* 0 none, 1 any object, 2 an occurrence of `concept` */
    // Read only by selection_pre_requise. The walks do not check it: most of those that need a
    // table fall back on every table of the schema when the start set holds none.
    const char* concept_pre;
};

// Declared ahead because the table below needs their addresses. Each walk answers a new set, which
// its caller frees, and leaves `depart` to its owner.
occ_ensemble crit_voisins(selection_ensemble* s, const char*, occ_ensemble depart);
occ_ensemble crit_sans_cle(selection_ensemble* s, const char*, occ_ensemble depart);
occ_ensemble crit_cle(selection_ensemble* s, const char*, occ_ensemble depart);
occ_ensemble crit_cle_tous(selection_ensemble* s, const char*, occ_ensemble depart);
occ_ensemble crit_derivees(selection_ensemble* s, const char*, occ_ensemble depart);
occ_ensemble crit_parents(selection_ensemble* s, const char* argument, occ_ensemble depart);
occ_ensemble crit_duplicata(selection_ensemble* s, const char*, occ_ensemble depart);
occ_ensemble crit_sous_schemas(selection_ensemble* s, const char*, occ_ensemble depart);
occ_ensemble crit_super_schema(selection_ensemble* s, const char*, occ_ensemble depart);
occ_ensemble crit_tous(selection_ensemble* s, const char* argument, occ_ensemble depart);
occ_ensemble crit_lies(selection_ensemble* s, const char*, occ_ensemble depart);
occ_ensemble crit_copie(selection_ensemble* s, const char*, occ_ensemble depart);

/* The parent and child criteria's argument: est_enfant, then whether conn_min must be null or "0". */
const critere g_criteres[NB_CRITERES] = {
    {crit_voisins, nullptr, SEL_AJOUTER, 1, nullptr},
    {crit_sans_cle, nullptr, SEL_AJOUTER, 0, nullptr},
    {crit_cle, nullptr, SEL_AJOUTER, 2, "table"},
    {crit_cle_tous, nullptr, SEL_AJOUTER, 2, "table"},
    {crit_derivees, nullptr, SEL_AJOUTER, 2, "table"},
    {crit_parents, "1 1", SEL_AJOUTER, 2, "table"},
    {crit_parents, "1 0", SEL_AJOUTER, 2, "table"},
    {crit_parents, "0 1", SEL_AJOUTER, 2, "table"},
    {crit_parents, "0 0", SEL_AJOUTER, 2, "table"},
    {crit_duplicata, nullptr, SEL_REMPLACER, 2, "rg_table"},
    {crit_sous_schemas, nullptr, SEL_REMPLACER, 0, nullptr},
    {crit_sous_schemas, nullptr, SEL_REMPLACER, 0, nullptr},
    {crit_super_schema, nullptr, SEL_REMPLACER, 0, nullptr},
    {crit_tous, "22200", SEL_AJOUTER, 0, nullptr},
    {crit_tous, "22000", SEL_AJOUTER, 0, nullptr},
    {crit_tous, "21900 21909 20800", SEL_AJOUTER, 0, nullptr},
    {crit_tous, "21900 21909 21100", SEL_AJOUTER, 0, nullptr},
    {crit_tous, "22800 22803 21100", SEL_AJOUTER, 0, nullptr},
    {crit_tous, "21800 21808 20229 0", SEL_AJOUTER, 0, nullptr},
    {crit_tous, "21900 21901 3", SEL_AJOUTER, 0, nullptr},
    {crit_tous, "22800 22801 3", SEL_AJOUTER, 0, nullptr},
    {crit_tous, "21800 21808 20229 1", SEL_AJOUTER, 0, nullptr},
    {crit_tous, "21900 21901 4", SEL_AJOUTER, 0, nullptr},
    {crit_tous, "22800 22801 4", SEL_AJOUTER, 0, nullptr},
    {crit_tous, "23700", SEL_AJOUTER, 0, nullptr},
    {crit_lies, nullptr, SEL_AJOUTER, 2, "table"},
    {crit_copie, nullptr, SEL_AJOUTER, 1, nullptr},
};

/* ---- small walks ----------------------------------------------------------- */

const meta_attr* at(const char* c, const char* a) { return dg::attr_si(c, a); }

// A null attribute, as `at` gives for a name the schema does not know, reads as a link that leads
// nowhere. Callers can therefore chain names without testing each one. `*sortie` is meaningful
// only when the answer is true.
bool suivre(bd_base* base, const ii& o, const meta_attr* a, ii* sortie)
{
    return a && dg::lire_lien(base, &o, a, sortie);
}

/* The members of a list attribute (or the one target of a link to one). */
std::vector<ii> membres(bd_base* base, const ii& o, const meta_attr* a)
{
    std::vector<ii> v;
    if (!a || ii_est_nul(&o)) return v;
    // The prefix of the attribute's name decides how it is read: `le_` is a single link and gives
    // zero or one member, anything else is read as a list. Callers loop the same way in both
    // cases.
    if (std::strncmp(a->nom, "le_", 3) == 0) {
        ii x{};
        if (dg::lire_lien(base, &o, a, &x)) v.push_back(x);
        return v;
    }
    v = ii_membres(base, &o, a);
    // Null members are dropped here, so the walks may follow links from each member without
    // testing it first.
    std::erase_if(v, [](const ii& x) { return ii_est_nul(&x) != 0; });
    return v;
}

// A 0 may be a real value or an unreadable one, and only `*nul` tells them apart. Where category 0
// matters, callers test both, and the call must come before the test of `nul` in the expression,
// since it is the call that sets it.
uint32_t entier(bd_base* base, const ii& o, const meta_attr* a, bool* nul)
{
    uint32_t n = 0;
    *nul = !a || !dg::lire_entier(base, &o, a, &n);
    return n;
}

/* conn_min null or "0". */
bool min_nul(bd_base* base, const ii& direction)
{
    const meta_attr* a = at("direction", "conn_min");
    // A schema without the attribute counts as a null minimum, so each of its directions is
    // classed as optional.
    if (!a) return true;
    bd_valeur v{};
    bdut_consulter(base, &direction, a, &v);
    bool r = (v.flags & BD_VAL_NUL) != 0;
    if (!r) {
        char texte[1024] = {};
        to_str(base->ctx, texte, v.type, bd_val(&v));
        // The comparison is on the text, not on a number: an empty text or exactly "0" counts as
        // no minimum, while "1" or "00" does not.
        r = texte[0] == 0 || std::strcmp(texte, "0") == 0;
    }
    bd_mem_incr_decr(base->ctx, &v, 0);
    return r;
}

/* The start objects of a concept, or every occurrence of it in the schema when there are none. */
std::vector<ii> depart_de(selection_ensemble* s, occ_ensemble depart, const char* nom_concept)
{
    std::vector<ii> v;
    const meta_comp* c = dg::comp_si(nom_concept);
    if (!c) return v;
    for (uint32_t x : handles(depart, c)) v.push_back(dg::ii_de(x));
    // The fallback looks at this concept only. A start set of two tables gives those two; a start
    // set holding just a connector gives every table of the schema, so a run from a selection
    // without tables can be wide.
    if (!v.empty()) return v;
    // The list is read from the owner named by the concept's row, the project or the
    // representation. A concept without a list, or with a null owner, gives an empty start.
    const selection_ligne* l = ligne_de(s, c);
    if (l && l->lien && l->proprietaire && !ii_est_nul(l->proprietaire)) v = membres(s->base, *l->proprietaire, l->lien);
    return v;
}

void ajouter_si(occ_ensemble r, const ii& o)
{
    if (!ii_est_nul(&o)) occ_ensemble_ajouter(r, &o);
}

/* A direction with its choice, its source direction's choice, its connector and its foreign table. */
void direction_ajouter(bd_base* base, occ_ensemble r, const ii& d, bool table_etran)
{
    // Each link is optional and a missing one does not stop the next. `x` is reused from step to
    // step, so it may be read only right after a `suivre` that succeeded.
    ajouter_si(r, d);
    ii x{};
    if (suivre(base, d, at("direction", "le_choix"), &x)) ajouter_si(r, x);
    ii src{};
    if (suivre(base, d, at("direction", "le_direction_src"), &src) && suivre(base, src, at("direction", "le_choix"), &x))
        ajouter_si(r, x);
    if (suivre(base, d, at("direction", "le_connecteur"), &x)) ajouter_si(r, x);
    // Key and parent criteria ask for the foreign table; the derived column and linked connector
    // criteria do not. crit_cle_tous depends on it, since the table added here is where its next
    // round starts.
    if (table_etran && suivre(base, d, at("direction", "le_table_etran"), &x)) ajouter_si(r, x);
}

/* ---- neighbours ------------------------------------------------------------ */

struct tache {
    ii objet;
    // Null for an object whose concept has no row: it still joins the result but is not expanded.
    const selection_ligne* ligne;
};

occ_ensemble crit_voisins(selection_ensemble* s, const char*, occ_ensemble depart)
{
    bd_base* base = s->base;
    occ_ensemble r = occ_ensemble_creer(occ_ensemble_ctx(depart));
    s->depart_voisins = depart;
    std::deque<tache> file;
    for (uint32_t i = 0; i < s->nb_lignes; ++i) {
        const selection_ligne& l = s->lignes[i];
        if (!l.voisin) continue;
        const bool graphique = std::strncmp(l.comp->nom, "rg_", 3) == 0;
        // The walk starts only from the side the selection is read from: `rg_` concepts for the
        // graphic window, the other concepts for the data entry windows. Objects of the other side
        // in the start set are not seeds, though links may still reach them.
        if (graphique != (s->depuis == SEL_FENETRE_GRAPHIQUE)) continue;
        for (uint32_t x : handles(depart, l.comp)) file.push_back({dg::ii_de(x), &l});
    }
    while (!file.empty()) {
        const tache t = file.front();
        file.pop_front();
        const selection_ligne* l = t.ligne;
        const meta_comp* c = ii_to_pmcomp(base, t.objet.objet);
        if (graphique_de(c)) {
            ii g{};
            // A graphic object that is not shown is dropped before it joins the result, so nothing
            // is reached through it either. A shown one also brings the graphic `g` found for it.
            if (!montre_rg(s, t.objet, &g)) continue;
            occ_ensemble_ajouter(r, &g);
        }
        // The answer of the insertion doubles as the visited mark. An object already in the result
        // is not expanded again, which is what ends the walk when neighbours point back at each
        // other.
        if (!occ_ensemble_ajouter(r, &t.objet)) continue;
        if (!l || !l->voisin) continue;
        // An object of a stopping concept joins the result but is expanded only if it was in the
        // start set. If A is selected, leads to B, and both are of such a concept, B is reached
        // and B's own neighbours are not.
        if (l->voisin->arret && !occ_ensemble_contient(depart, &t.objet)) continue;
        for (const meta_attr* a : l->voisin->liens) {
            if (!a) continue;
            for (const ii& o : membres(base, t.objet, a)) {
                const meta_comp* c = ii_to_pmcomp(base, o.objet);
                file.push_back({o, c ? ligne_de(s, c) : nullptr});
            }
        }
    }
    s->depart_voisins = nullptr;
    return r;
}

/* ---- key and parent criteria ----------------------------------------------- */

occ_ensemble crit_sans_cle(selection_ensemble* s, const char*, occ_ensemble depart)
{
    bd_base* base = s->base;
    occ_ensemble r = occ_ensemble_creer(occ_ensemble_ctx(depart));
    for (const ii& t : depart_de(s, depart, "table")) {
        bool a_cle = false;
        for (const ii& c : membres(base, t, at("table", "les_combinaison"))) {
            bool nul = false;
            // Having a category 0 combination is not enough: its `les_comb_dir` list must also
            // have a member. A table whose category 0 combinations all have that list empty is
            // reported as without key.
            if (entier(base, c, at("combinaison", "categorie"), &nul) == 0 && !nul &&
                !membres(base, c, at("combinaison", "les_comb_dir")).empty())
                a_cle = true;
        }
        if (!a_cle) ajouter_si(r, t);
    }
    return r;
}

occ_ensemble crit_cle(selection_ensemble* s, const char*, occ_ensemble depart)
{
    bd_base* base = s->base;
    occ_ensemble r = occ_ensemble_creer(occ_ensemble_ctx(depart));
    for (const ii& t : depart_de(s, depart, "table"))
        for (const ii& c : membres(base, t, at("table", "les_combinaison"))) {
            bool nul = false;
            // A null category reads as 0, hence the separate test of `nul`; without it,
            // combinations with no category would be walked as keys.
            if (entier(base, c, at("combinaison", "categorie"), &nul) != 0 || nul) continue;
            for (const ii& cd : membres(base, c, at("combinaison", "les_comb_dir"))) {
                ii d{};
                if (!suivre(base, cd, at("comb_dir", "le_direction"), &d)) continue;
                // The combination is added only once one of its members leads to a direction, so a
                // key without directions brings nothing. Repeated additions from several members
                // do no harm in a set.
                ajouter_si(r, c);
                direction_ajouter(base, r, d, true);
            }
        }
    return r;
}

// Repeats crit_cle on its own growing result until a round adds nothing. If A's key depends on B
// and B's on C, starting from A the first round adds B, the second adds C, and the third leaves
// the count unchanged and ends. Unlike crit_cle, the answer contains the start set.
occ_ensemble crit_cle_tous(selection_ensemble* s, const char*, occ_ensemble depart)
{
    occ_ensemble courant = occ_ensemble_transformer(occ_vecteur_copier, depart);
    for (;;) {
        const uint32_t avant = occ_ensemble_compter(courant);
        occ_ensemble pas = crit_cle(s, nullptr, courant);
        occ_ensemble u = occ_ensemble_combiner(occ_vecteur_unir, courant, pas);
        occ_ensemble_liberer(pas);
        occ_ensemble_liberer(courant);
        courant = u;
        // The set only grows by union, so an equal count means an equal set. This also ends the
        // loop when key dependencies form a cycle.
        if (occ_ensemble_compter(courant) == avant) return courant;
    }
}

occ_ensemble crit_derivees(selection_ensemble* s, const char*, occ_ensemble depart)
{
    bd_base* base = s->base;
    occ_ensemble r = occ_ensemble_creer(occ_ensemble_ctx(depart));
    for (const ii& t : depart_de(s, depart, "table"))
        for (const ii& c : membres(base, t, at("table", "les_combinaison"))) {
            bool nul = false;
            const uint32_t cat = entier(base, c, at("combinaison", "categorie"), &nul);
            if (nul || (cat != 7 && cat != 5)) continue;
            // The two categories keep their direction in different places: category 7 has one on
            // the combination, category 5 has one on each `comb_coln`. Category 7 also adds the
            // combination itself, which category 5 does not.
            if (cat == 7) {
                ii d{};
                if (suivre(base, c, at("combinaison", "le_direction"), &d)) {
                    ajouter_si(r, c);
                    direction_ajouter(base, r, d, false);
                }
                for (const ii& cc : membres(base, c, at("combinaison", "les_comb_coln"))) {
                    ii cv{}, col{}, tab{};
                    // In category 7 the column is two steps away: from the `comb_coln` to its
                    // `le_comb_coln_cv`, and from there to the column. Category 5 below reads the
                    // column directly from the `comb_coln`.
                    if (!suivre(base, cc, at("comb_coln", "le_comb_coln_cv"), &cv)) continue;
                    if (!suivre(base, cv, at("comb_coln", "le_colonne"), &col)) continue;
                    ajouter_si(r, c);
                    ajouter_si(r, col);
                    if (suivre(base, col, at("colonne", "le_table"), &tab)) ajouter_si(r, tab);
                }
            } else {
                for (const ii& cc : membres(base, c, at("combinaison", "les_comb_coln"))) {
                    ii d{}, col{}, tab{};
                    if (suivre(base, cc, at("comb_coln", "le_direction_dv"), &d)) direction_ajouter(base, r, d, false);
                    if (!suivre(base, cc, at("comb_coln", "le_colonne"), &col)) continue;
                    ajouter_si(r, col);
                    if (suivre(base, col, at("colonne", "le_table"), &tab)) ajouter_si(r, tab);
                }
            }
        }
    return r;
}

occ_ensemble crit_parents(selection_ensemble* s, const char* argument, occ_ensemble depart)
{
    bd_base* base = s->base;
    // The flags are read by character position, 0 and 2, so the argument must stay two digits with
    // one separator. "1 0" gives `enfant` true and `optionnel` false: directions where the table
    // is the child and the minimum is neither null nor 0, which lead to its mandatory parents.
    const bool enfant = argument[0] == '1', optionnel = argument[2] == '1';
    occ_ensemble r = occ_ensemble_creer(occ_ensemble_ctx(depart));
    for (const ii& t : depart_de(s, depart, "table"))
        for (const ii& d : membres(base, t, at("table", "les_direction"))) {
            if (dg::lire_bool(base, &d, at("direction", "est_enfant"), false) != enfant) continue;
            if (min_nul(base, d) != optionnel) continue;
            direction_ajouter(base, r, d, true);
        }
    return r;
}

occ_ensemble crit_lies(selection_ensemble* s, const char*, occ_ensemble depart)
{
    bd_base* base = s->base;
    occ_ensemble r = occ_ensemble_creer(occ_ensemble_ctx(depart));
    for (const ii& t : depart_de(s, depart, "table"))
        for (const ii& d : membres(base, t, at("table", "les_direction"))) {
            ii etran{};
            // Both ends must be in the start set itself, not in the list `depart_de` falls back
            // on. With no table selected, every table is walked but no foreign table passes this
            // test, so the result is empty instead of holding every connector.
            if (!suivre(base, d, at("direction", "le_table_etran"), &etran) || !occ_ensemble_contient(depart, &etran))
                continue;
            direction_ajouter(base, r, d, false);
        }
    return r;
}

/* ---- duplicates, schemas, all objects, copy -------------------------------- */

occ_ensemble crit_duplicata(selection_ensemble* s, const char*, occ_ensemble depart)
{
    bd_base* base = s->base;
    occ_ensemble r = occ_ensemble_creer(occ_ensemble_ctx(depart));
    const meta_comp* c = dg::comp_si("rg_table");
    // Uses only the boxes in the start set, with no fallback on the whole schema: "next" has a
    // meaning only relative to a given box.
    for (uint32_t x : handles(depart, c)) {
        const ii boite = dg::ii_de(x);
        ii table{};
        if (!suivre(base, boite, at("rg_table", "le_table"), &table)) continue;
        struct candidat {
            uint32_t rang;
            ii rg, g;
        };
        std::vector<candidat> v;
        for (const ii& o : membres(base, table, at("table", "les_rg_table"))) {
            ii g{}, d{};
            if (!suivre(base, o, at("rg_table", "le_rep_graphique"), &g)) continue;
            if (dg::lire_bool(base, &g, at("rep_graphique", "est_cache"), false)) continue;
            if (!suivre(base, g, at("rep_graphique", "le_diagramme"), &d) || !dg::meme(d, s->fen->diagramme)) continue;
            bool nul = false;
            const uint32_t no = entier(base, o, at("rg_table", "no_duplicata"), &nul);
            // `no_duplicata` counts from 1 and the rank from 0. A number of 0 is given rank 0 too,
            // which avoids wrapping below zero in unsigned arithmetic.
            v.push_back({no ? no - 1 : 0, o, g});
        }
        if (v.empty()) continue;
        // The search below needs ascending ranks. The stable sort keeps boxes with the same number
        // in list order, so the choice between them does not vary from run to run.
        std::stable_sort(v.begin(), v.end(), [](const candidat& a, const candidat& b) { return a.rang < b.rang; });
        bool nul = false;
        const uint32_t n = entier(base, boite, at("rg_table", "no_duplicata"), &nul);
        const uint32_t m = entier(base, boite, at("rg_table", "nb_duplicata"), &nul);
        /* A count of 0 (or a number past the count) is read as one box: no division by zero. */
        const uint32_t cherche = m ? n % m : 0;
        // Hidden boxes and those of other diagrams leave gaps, so the first rank at or after the
        // wanted one is taken, and past the end the search restarts at the first box. From box 1
        // of 3 with box 2 hidden, box 3 is chosen. A box that is the only one shown selects
        // itself.
        size_t i = 0;
        while (i < v.size() && v[i].rang < cherche) ++i;
        if (i == v.size()) i = 0;
        ajouter_si(r, v[i].rg);
        ajouter_si(r, v[i].g);
    }
    return r;
}

/* The sub-schemas of the window's schema that the user picks ("Schema
** Selection"); false when the user gives up. */
bool sous_schemas_choisir(selection_ensemble* s, std::vector<ii>* choisis)
{
    contexte_module* ctx = s->base->ctx;
    const std::vector<ii> sous = membres(s->base, s->repres, at("repres_velq", "les_repres_velq_so"));
    hmem lignes = vec_allouer(ctx, nullptr, 0, sizeof(db_objet), 16, 4);
    hmem choisies = 0;
    try {
        // The dialog's rows are bare object handles, while the chosen elements come back as full
        // `ii` values; the two vectors do not have the same element type.
        for (const ii& x : sous) vec_inserer(ctx, lignes, -1, &x.objet);
        const occ_colonne_def colonnes[2] = {
            {0, at("repres_velq", "s_nom_local"), nullptr, 2, 0, nullptr, nullptr, 0},
            {0, at("repres_velq", "s_vers_local"), nullptr, 1, 0, nullptr, nullptr, 0},
        };
        occ_liste_descripteur d{};
        d.base = s->base;
        d.lignes = "repres_velq";
        d.flags = OCC_LISTE_FIXES;
        d.fixes = lignes;
        d.colonnes = colonnes;
        d.nb_colonnes = 2;
        const uint32_t n = selection_n_dlg(&choisies, &d);
        choisis->clear();
        if (choisies) {
            for (uint32_t i = 0; i < vec_get_nb(ctx, choisies); ++i)
                choisis->push_back(*static_cast<const ii*>(vec_get_ptr(ctx, choisies, i)));
            vec_liberer(ctx, choisies);
            // Cleared so that the catch block does not free the vector a second time.
            choisies = 0;
        }
        vec_liberer(ctx, lignes);
        return n != 0;
    } catch (...) {
        if (choisies) vec_liberer(ctx, choisies);
        vec_liberer(ctx, lignes);
        throw;
    }
}

/* From each given sub-schema, every occurrence derived from this schema
** brings the occurrence it derives from (a direction, its connector too).
** The concepts walked are those the integration pairs by derivation link. */
occ_ensemble crit_sous_schemas(selection_ensemble* s, const char*, occ_ensemble depart)
{
    bd_base* base = s->base;
    occ_ensemble r = occ_ensemble_creer(occ_ensemble_ctx(depart));
    std::vector<ii> sous;
    // Criteria 10 and 11 share this walk and differ by this pointer. When it is set no dialog
    // opens, and if it points to a null object the result is simply empty.
    if (s->schema_donne) {
        if (!ii_est_nul(s->schema_donne)) sous.push_back(*s->schema_donne);
    } else if (!sous_schemas_choisir(s, &sous)) {
        // Giving up the dialog also yields an empty set, so `annule` is what lets a caller tell it
        // from a choice that reached nothing.
        s->annule = 1;
        return r;
    }
    const meta_attr* connecteur = at("direction", "le_connecteur");
    for (uint32_t rang = 0; rang < INTEG_NB_LIGNES; ++rang) {
        const integ_concept_liens c = integ_concept_liens_get(rang);
        if (!c.comp || !c.derive) continue;
        const selection_ligne* l = ligne_de(s, c.comp);
        /* Only the schema's own lists lead from a sub-schema to its occurrences. */
        if (!l || !l->lien || l->proprietaire != &s->repres) continue;
        const bool direction = std::strcmp(c.comp->nom, "direction") == 0;
        for (const ii& schema : sous)
            for (const ii& o : membres(base, schema, l->lien)) {
                ii x{};
                // `o` belongs to the sub-schema and `x` is what it derives from; only `x` is
                // added, since the selection concerns the window's schema.
                if (!suivre(base, o, c.derive, &x)) continue;
                ajouter_si(r, x);
                ii cn{};
                if (direction && suivre(base, x, connecteur, &cn)) ajouter_si(r, cn);
            }
    }
    return r;
}

occ_ensemble crit_super_schema(selection_ensemble* s, const char*, occ_ensemble depart)
{
    bd_base* base = s->base;
    occ_ensemble r = occ_ensemble_creer(occ_ensemble_ctx(depart));
    ii super{};
    // `super` serves only to learn that a super-schema exists. Without one, the user hears a beep
    // and gets an empty set.
    if (!suivre(base, s->repres, at("repres_velq", "le_repres_velq_su"), &super)) {
        sys_beep();
        return r;
    }
    for (uint32_t i = 0; i < s->nb_lignes; ++i) {
        const selection_ligne& l = s->lignes[i];
        if (!l.lien || !l.proprietaire || ii_est_nul(l.proprietaire)) continue;
        // The link's name is built from the concept's: "table" gives "le_table_su". Concepts that
        // have no such attribute are skipped.
        const std::string nom = std::string("le_") + l.comp->nom + "_su";
        const meta_attr* su = at(l.comp->nom, nom.c_str());
        if (!su) continue;
        for (const ii& o : membres(base, *l.proprietaire, l.lien)) {
            ii x{};
            if (!suivre(base, o, su, &x)) continue;
            // It is the schema's own occurrence that is added, not its counterpart `x` in the
            // super-schema, which is followed only to prove that the link is set.
            ajouter_si(r, o);
            ii c{};
            if (std::strcmp(l.comp->nom, "direction") == 0 && suivre(base, o, at("direction", "le_connecteur"), &c))
                ajouter_si(r, c);
        }
    }
    return r;
}

occ_ensemble crit_tous(selection_ensemble* s, const char* argument, occ_ensemble depart)
{
    bd_base* base = s->base;
    contexte_module* ctx = occ_ensemble_ctx(depart);
    occ_ensemble r = occ_ensemble_creer(ctx);
    long n[4] = {};
    // The count of numbers read chooses the filter. One number keeps every shown object of that
    // `type_role`. Three add an attribute number on the role object and the value expected. With
    // four, the second is a link to follow, the third an attribute of its target and the fourth
    // the value: "21800 21808 20229 0" expects 0.
    const int nb = std::sscanf(argument, "%ld %ld %ld %ld", &n[0], &n[1], &n[2], &n[3]);
    if (nb < 1) return r;
    // The start set is not used as a filter here: the walk goes over the window's whole diagram
    // and keeps what is displayed.
    for (const ii& g : membres(base, s->fen->diagramme, dg::ad("les_rep_graphique"))) {
        bool nul = false;
        if (entier(base, g, at("rep_graphique", "type_role"), &nul) != uint32_t(n[0]) || nul) continue;
        if (dg::lire_bool(base, &g, at("rep_graphique", "est_cache"), false)) continue;
        if (!objet_est_affiche(base, &g, s->fen)) continue;
        ii rg{};
        if (!suivre(base, g, at("rep_graphique", "le_role"), &rg)) continue;
        if (nb >= 3) {
            const meta_comp* c = ii_to_pmcomp(base, rg.objet);
            // The number is resolved against the actual concept of the role object, so an object
            // whose concept lacks the attribute is left out instead of being compared.
            const meta_attr* a = c ? bd_pmattr_from_numero_tf(ctx, c, uint32_t(n[1]), 0) : nullptr;
            if (!a) continue;
            ii porteur = rg;
            long attendu = n[2];
            if (nb == 4) {
                if (!dg::lire_lien(base, &rg, a, &porteur)) continue;
                const meta_comp* cp = ii_to_pmcomp(base, porteur.objet);
                a = cp ? bd_pmattr_from_numero_tf(ctx, cp, uint32_t(n[2]), 0) : nullptr;
                if (!a) continue;
                attendu = n[3];
            }
            if (!valeur_egale(base, porteur, a, attendu)) continue;
        }
        ajouter_si(r, rg);
        ajouter_si(r, g);
    }
    return r;
}

occ_ensemble crit_copie(selection_ensemble*, const char*, occ_ensemble depart)
{
    // A copy is required even though nothing changes: the caller completes this set in place and
    // then frees it, while `depart` must survive for the next criteria.
    return occ_ensemble_transformer(occ_vecteur_copier, depart);
}

/* ---- completion ------------------------------------------------------------ */

/* Graphic objects bring their model objects; model objects bring their
** graphic objects shown in the window, with their representations. */
void completer(selection_ensemble* s, occ_ensemble r)
{
    bd_base* base = s->base;
    /* Only the model objects the criterion reached itself bring their
    ** graphic objects: a table brought by one of its boxes would otherwise
    ** bring every duplicate box of it, and "next duplicate" would select them all. */
    occ_ensemble trouves = occ_ensemble_transformer(occ_vecteur_copier, r);
    for (const selection_voisin& v : voisinage()) {
        if (!v.comp || !v.lien_modele) continue;
        for (uint32_t x : handles(r, v.comp)) {
            const ii rg = dg::ii_de(x);
            ii m{};
            if (dg::lire_lien(base, &rg, v.lien_modele, &m)) occ_ensemble_ajouter(r, &m);
        }
    }
    for (const selection_voisin& v : voisinage()) {
        if (!v.comp || !v.lien_modele) continue;
        // The inverse list is found by name: for "rg_table" it is "les_rg_table", looked up on
        // each model concept of the rows. Renaming either attribute in the schema would silently
        // stop this completion.
        const std::string inverse = std::string("les_") + v.comp->nom;
        for (uint32_t i = 0; i < s->nb_lignes; ++i) {
            const meta_comp* c = s->lignes[i].comp;
            /* A graphic object's own lists (a line's labels) are not its model object's. */
            if (graphique_de(c)) continue;
            const meta_attr* a = at(c->nom, inverse.c_str());
            if (!a) continue;
            for (uint32_t x : handles(trouves, c))
                for (const ii& rg : membres(base, dg::ii_de(x), a)) {
                    ii g{};
                    // A representation not shown in the window is left out with its graphic
                    // object, so completion never selects something the user cannot see there.
                    if (!montre_rg(s, rg, &g)) continue;
                    occ_ensemble_ajouter(r, &rg);
                    occ_ensemble_ajouter(r, &g);
                }
        }
    }
    occ_ensemble_liberer(trouves);
}

}  // namespace

/* ---- shared with the rest of the selection --------------------------------- */

bool sel::valeur_egale(bd_base* base, const ii& o, const meta_attr* a, long attendu)
{
    // For a link, the value expected is the concept number of the target, not the target itself. A
    // link that leads nowhere matches nothing, whereas a null plain value is compared as 0.
    if (std::strncmp(a->nom, "le_", 3) == 0) {
        ii x{};
        if (!dg::lire_lien(base, &o, a, &x)) return false;
        const meta_comp* c = ii_to_pmcomp(base, x.objet);
        return c && long(c->numero) == attendu;
    }
    uint32_t n = 0;
    if (!dg::lire_entier(base, &o, a, &n)) n = 0;   /* a null flag reads as false */
    return long(n) == attendu;
}

int32_t selection_operation_defaut(int32_t code)
{
    return code >= 0 && code < NB_CRITERES ? g_criteres[code].operation : SEL_AJOUTER;
}

int selection_pre_requise(int32_t code, const meta_comp** comp)
{
    // Cleared first, so the caller gets null when no concept is required. It can also stay null
    // with an answer of 2, if the schema does not know the concept.
    if (comp) *comp = nullptr;
    if (code < 0 || code >= NB_CRITERES) return 0;
    const critere& c = g_criteres[code];
    if (comp && c.concept_pre) *comp = dg::comp_si(c.concept_pre);
    return c.pre;
}

occ_ensemble selection_criteres_calculer(selection_ensemble* s, occ_ensemble depart)
{
    contexte_module* ctx = occ_ensemble_ctx(depart);
    occ_ensemble r = occ_ensemble_creer(ctx);
    for (int32_t k = 0; k < NB_CRITERES; ++k) {
        if (!(s->criteres & (1u << k))) continue;
        // Every criterion starts from the same `depart`, not from what earlier ones found, so the
        // order of the bits does not change what each one reaches.
        occ_ensemble c = g_criteres[k].fn(s, g_criteres[k].argument, depart);
        // Completion runs on each result before the union. Done once on the union, a table found
        // by one criterion would bring its boxes into the answer of another, such as the next
        // duplicate.
        completer(s, c);
        occ_ensemble u = occ_ensemble_combiner(occ_vecteur_unir, r, c);
        occ_ensemble_liberer(c);
        occ_ensemble_liberer(r);
        r = u;
    }
    return r;
}

occ_ensemble selection_calculer(fen_repres* f, int32_t code, occ_ensemble depart)
{
    selection_ensemble s{};
    selection_ensemble_init(&s, f);
    occ_ensemble r = nullptr;
    try {
        // A code out of range gives an empty criteria word, and the answer is then a plain copy of
        // the start set. The range test also keeps the shift within the word.
        s.criteres = code >= 0 && code < NB_CRITERES ? 1u << code : 0;
        occ_ensemble c = selection_criteres_calculer(&s, depart);
        // The criteria's result need not contain the start set, so it is united here. The answer
        // is a new set that the caller frees; `depart` remains the caller's. If a dialog is given
        // up, the answer is just the start set.
        r = occ_ensemble_combiner(occ_vecteur_unir, depart, c);
        occ_ensemble_liberer(c);
    } catch (...) {
        selection_ensemble_liberer(&s);
        throw;
    }
    selection_ensemble_liberer(&s);
    return r;
}
