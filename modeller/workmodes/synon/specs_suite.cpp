/*
** modeller/workmodes/synon/specs_suite.cpp  --  Validate Specifications: error checks 28 to 54 and the warnings
**
** Data types and domains against the Synon/2E classes (alphanumeric,
** numeric, binary) and the lengths the outside tool allows, the fixed-length
** data types of its definition, user-defined data types, connectivities,
** common item domains along foreign keys and bridged merges, circular
** redirections, key and non-key relations, structure tables; then the four
** warnings: column and item domains apart, parent "derive all", defaults
** the export will supply, data types not used uniformly.
**
** Interface (specs_int.h):  specs_suite_verifier, specs_avertissements_verifier
** Calls:  repository/api, modeller/targethost (base types), platform/base
*/
#include "modeller/workmodes/synon/specs_int.h"

#include "modeller/relational/edition.h"
#include "modeller/targethost/cible_hote.h"

#include "platform/base/str.h"
#include "platform/base/str_fmt.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <map>
#include <set>

using namespace syn;

namespace {

using lignes = std::vector<std::string>;

// Tells whether a type name equals one of the first three entries of SPECS_LISTE_DATES. Two checks
// use it to exempt those types: the template check that opens specs_suite_verifier, and the
// warning about missing decimals. Adding a fourth name to the list has no effect unless this bound
// is raised too.
bool type_date(const std::string& nom)
{
    for (uint32_t i = 0; i < 3; ++i)
        if (egaux(nom, liste(SPECS_LISTE_DATES, i))) return true;
    return false;
}

// Follows the domain's link to its base type. A domain without one yields the null ii that t
// starts as, so callers that need a real type test it with ii_est_nul.
ii type_de(specs_validation_ctx* x, const ii& domaine)
{
    ii t{};
    lien(x->base, domaine, A("domaine", "le_type_base"), &t);
    return t;
}

// Reads a numeric attribute through its text form so that "no value" can be told from zero. It
// returns false and leaves *n untouched when the attribute is empty; callers therefore test the
// result before they compare n.
bool longueur(specs_validation_ctx* x, const ii& o, const meta_attr* a, int32_t* n)
{
    const std::string t = specs_valeur(x, o, a);
    if (t.empty()) return false;
    *n = 0;
    str_to_dint(ctx(), n, t.c_str());
    return true;
}

/* Checks 29 to 34: the lengths of one class, domains then data types. */
bool longueurs_verifier(specs_validation_ctx* x, uint32_t classe, uint32_t mot, uint32_t bas, uint32_t haut, bool domaines)
{
    // The bounds come from SPECS_LISTE as text, so the limits tested and those printed in the
    // heading are the same numbers. Both ends are allowed: with bounds 1 and 10, lengths 1 and 10
    // pass while 0 and 11 are listed.
    const int32_t min = specs_limite(bas), max = specs_limite(haut);
    lignes l;
    for (const ii& o : domaines ? specs_domaines(x) : specs_types(x)) {
        const uint32_t k = domaines ? specs_classe_domaine(x, o) : specs_classe_type(x, o);
        int32_t n = 0;
        // An occurrence of another class, or one with no length at all, is left to other checks.
        // The order matters: n is filled by longueur, and the range test below relies on it.
        if (k != classe || !longueur(x, o, domaines ? A("domaine", "longueur") : A("type_base", "longueur"), &n)) continue;
        if (n < min || n > max) l.push_back(specs_ligne_occ(x, o));
    }
    return specs_bloc(x, specs_texte(domaines ? 44 : 45, {liste(SPECS_LISTE, mot), std::to_string(min), std::to_string(max)}), l);
}

/* The data types named like the target's base types at these positions. */
std::vector<ii> types_aux_positions(specs_validation_ctx* x, std::initializer_list<uint32_t> positions)
{
    std::vector<ii> r;
    // Positions index x->types_noms, which specs_valider_exec fills in the row order of the
    // target's type table. The numbers passed by the callers hold only as long as that order does.
    // A position beyond the table matches nothing.
    for (const ii& t : specs_types(x)) {
        const std::string nom = specs_nom(x, t);
        for (uint32_t p : positions)
            if (p < x->types_noms.size() && egaux(nom, x->types_noms[p])) {
                // Leaving the inner loop here keeps a type from being returned twice when its name
                // matches more than one requested position.
                r.push_back(t);
                break;
            }
    }
    return r;
}

// Collects the domains that rest directly on the given base type. It walks the whole domain list
// on each call, which is acceptable because callers ask only for the few types found by position.
std::vector<ii> domaines_de(specs_validation_ctx* x, const ii& type)
{
    std::vector<ii> r;
    for (const ii& d : specs_domaines(x))
        if (memes(type_de(x, d), type)) r.push_back(d);
    return r;
}

/* Checks 35 to 39: fixed lengths (and no decimals for the first two). */
bool longueur_fixe_verifier(specs_validation_ctx* x, uint32_t position, uint32_t limite, bool decimales)
{
    const int32_t voulue = specs_limite(limite);
    lignes l;
    for (const ii& t : types_aux_positions(x, {position})) {
        int32_t n = 0;
        // Types and domains are tested separately, because a domain may carry its own length. With
        // a required length of 8, a type of length 8 passes, yet a domain on it with length 10 is
        // still listed. A missing length is no finding for either.
        if (longueur(x, t, A("type_base", "longueur"), &n) && n != voulue) l.push_back(specs_texte(60, {specs_nom(x, t)}));
        for (const ii& d : domaines_de(x, t)) {
            int32_t dn = 0, dec = 0;
            // A domain is listed once even when both its length and its decimals are wrong.
            // Decimals count only when decimales is set, and an empty or zero number of decimals
            // is accepted.
            const bool faux = (longueur(x, d, A("domaine", "longueur"), &dn) && dn != voulue) ||
                              (decimales && longueur(x, d, A("domaine", "nb_decimale"), &dec) && dec != 0);
            if (faux) l.push_back(specs_texte(61, {specs_nom(x, d)}));
        }
    }
    return specs_bloc(x, specs_texte(decimales ? 57 : 107, {std::to_string(voulue)}), l);
}

/* Checks 40 to 42: the "S/2E DATA TYPE" values allowed for groups of base types. */
bool types_s2e_verifier(specs_validation_ctx* x, std::initializer_list<uint32_t> positions, std::vector<std::string> permis)
{
    // The values are read through these two characteristics, which synon_caracteristiques_trouver
    // looks up before the checks start. If either is null there is nothing to read, and the check
    // counts as passed.
    if (ii_est_nul(&x->car.domaine) || ii_est_nul(&x->car.type_base)) return true;
    auto bon = [&](const std::string& v) {
        // An empty value is accepted, so only a value that was actually entered and is not in the
        // permitted list is reported.
        return v.empty() || std::any_of(permis.begin(), permis.end(), [&](const std::string& p) { return egaux(p, v); });
    };
    lignes l;
    for (const ii& t : types_aux_positions(x, positions)) {
        if (!bon(synon_valeur_lire(x->base, &x->car.type_base, &t))) l.push_back(specs_texte(60, {specs_nom(x, t)}));
        for (const ii& d : domaines_de(x, t))
            if (!bon(synon_valeur_lire(x->base, &x->car.domaine, &d))) l.push_back(specs_texte(61, {specs_nom(x, d)}));
    }
    std::string codes;
    // Builds the readable list for the heading, with a separator before each code but the first:
    // NUM, FLOAT, PACF, BIN. The heading is therefore always in step with the values tested.
    for (const std::string& p : permis) codes += (codes.empty() ? "" : ", ") + p;
    return specs_bloc(x, specs_texte(62) + codes + specs_texte(63), l);
}

// True when the target's type table has a row with this type's name. Only the answer matters here,
// so the row copied into l is dropped. Checks 43 to 45 use it to leave out the types the target
// defines itself.
bool connu(specs_validation_ctx* x, const ii& type)
{
    typ_type_ligne l{};
    return specs_type_cible(x, specs_nom(x, type), &l);
}

// Looks for numeric connectivities that are too long. The test is on the number of characters, not
// on the value: "1234567" passes, "12345678" is reported, and so is "00000001". A value holding
// anything but digits is ignored.
bool c47_connectivites(specs_validation_ctx* x)
{
    lignes l;
    for (const ii& d : specs_directions(x)) {
        ii t{}, e{};
        lien(x->base, d, A("direction", "le_table"), &t);
        lien(x->base, d, A("direction", "le_table_etran"), &e);
        for (auto [attr, message] : {std::pair{"conn_min", 76u}, std::pair{"conn_max", 77u}}) {
            const std::string v = texte(x->base, d, A("direction", attr));
            // The emptiness test is needed because all_of is true for an empty string. The cast to
            // unsigned char keeps isdigit defined for characters with a negative code.
            const bool nombre = !v.empty() && std::all_of(v.begin(), v.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
            if (nombre && v.size() >= 8) l.push_back(specs_texte(message, {v, specs_nom(x, d), specs_nom(x, t), specs_nom(x, e)}));
        }
    }
    return specs_bloc(x, specs_texte(75), l);
}

// Builds the line for a column c and the column s it comes from, each with the domain of its
// common item. Check 48 uses it both for key members and for virtual columns, so the two kinds of
// finding read alike.
std::string ligne_sources(specs_validation_ctx* x, const ii& c, const ii& s)
{
    ii tc{}, ts{};
    lien(x->base, c, A("colonne", "le_table"), &tc);
    lien(x->base, s, A("colonne", "le_table"), &ts);
    return specs_texte(88, {specs_nom(x, c), specs_nom(x, tc), specs_nom(x, specs_domaine_item(x, c)), specs_nom(x, s),
                            specs_nom(x, specs_domaine_item(x, s))});
}

// Reads the category of a combination. Pass nul where an unset category must be told from a real
// one, as membres_de does.
uint32_t categorie(specs_validation_ctx* x, const ii& cle, bool* nul = nullptr)
{
    return entier(x->base, cle, A("combinaison", "categorie"), nul);
}

/* Members of the schema's combinations of the given categories. */
std::vector<std::pair<ii, ii>> membres_de(specs_validation_ctx* x, std::initializer_list<uint32_t> categories)
{
    std::vector<std::pair<ii, ii>> r;
    for (const ii& t : specs_tables(x))
        for (const ii& cle : membres(x->base, t, A("table", "les_combinaison"))) {
            bool nul = true;
            const uint32_t k = categorie(x, cle, &nul);
            // A combination with no category is dropped before its number is looked at, so
            // whatever entier returned for it cannot be mistaken for a requested category.
            if (nul || std::find(categories.begin(), categories.end(), k) == categories.end()) continue;
            // The combination travels with each member, so callers can reach its direction without
            // going back through the member's links.
            for (const ii& m : membres(x->base, cle, A("combinaison", "les_comb_coln"))) r.emplace_back(m, cle);
        }
    return r;
}

// Compares the common item domain of a copied column with that of its source, first along key
// members and then for the virtual columns already held in x->virtuelles. Both passes fill the
// same list, so one block and one error cover them all.
bool c48_domaines_sources(specs_validation_ctx* x)
{
    lignes l;
    for (const auto& [m, cle] : membres_de(x, {CLE_ETRANGERE, CLE_COPIE_CIBLE})) {
        ii c{}, cv{}, s{};
        // The source column is reached through the member's counterpart in the other combination.
        // A member lacking any of these three links has no source to compare with and is skipped.
        if (!lien(x->base, m, A("comb_coln", "le_colonne"), &c) || !lien(x->base, m, A("comb_coln", "le_comb_coln_cv"), &cv) ||
            !lien(x->base, cv, A("comb_coln", "le_colonne"), &s))
            continue;
        if (!memes(specs_domaine_item(x, c), specs_domaine_item(x, s))) l.push_back(ligne_sources(x, c, s));
    }
    for (const specs_virtuelle& v : x->virtuelles)
        if (!memes(specs_domaine_item(x, v.colonne), specs_domaine_item(x, v.origine))) l.push_back(ligne_sources(x, v.colonne, v.origine));
    return specs_bloc(x, specs_texte(87), l);
}

std::string identifiant(specs_validation_ctx* x, const ii& item)
{
    std::string id = texte(x->base, item, A("item_commun", "s_id_pont"));
    return id;
}

// Checks columns merged through a bridge: the common item recorded on the member is the source,
// the column's present common item is the destination, and their domains must agree. The project's
// items are read once, outside the loops, since every recorded bridge is searched in them.
bool c49_fusions_pont(specs_validation_ctx* x)
{
    lignes l;
    const std::vector<ii> items = membres(x->base, x->projet, A("projet", "les_item_commun"));
    for (const ii& c : specs_colonnes(x))
        for (const ii& m : membres(x->base, c, A("colonne", "les_comb_coln"))) {
            const std::string pont = texte(x->base, m, A("comb_coln", "info_pont"));
            // The recorded text is a name, the character 127, then an identifier: "ABC", 127, "42"
            // gives nom "ABC" and id "42". Text without the separator cannot be split and is
            // skipped.
            const size_t sep = pont.find(char(127));
            if (pont.empty() || sep == std::string::npos) continue;
            const std::string nom = pont.substr(0, sep), id = pont.substr(sep + 1);
            ii source{}, destination{};
            // The name must match exactly, and the identifier too unless it begins with the prefix
            // tested here, in which case the name alone decides. The loop does not stop at a
            // match, so the last matching item is kept.
            for (const ii& i : items)
                if (specs_nom(x, i) == nom && (identifiant(x, i) == id || id.rfind("ZEBQOR", 0) == 0)) source = i;
            lien(x->base, c, A("colonne", "le_item_commun"), &destination);
            if (ii_est_nul(&source) || ii_est_nul(&destination)) continue;
            ii ds{}, dd{};
            lien(x->base, source, A("item_commun", "le_domaine"), &ds);
            lien(x->base, destination, A("item_commun", "le_domaine"), &dd);
            if (!memes(ds, dd))
                l.push_back(specs_texte(106, {specs_nom(x, source), specs_nom(x, ds), specs_nom(x, destination), specs_nom(x, dd)}));
        }
    return specs_bloc(x, specs_texte(105), l);
}

/* The direction of the combination a column is principally a foreign key through. */
ii direction_principale(specs_validation_ctx* x, const ii& c)
{
    // The direct search is tried first. The loop below is the fallback and returns the direction
    // of the first foreign key combination that has one, so the result can depend on the order of
    // the column's members. A null ii means no direction was found.
    ii m{}, d{};
    if (colonne_cle_etrangere_trouver(x->base, &c, &m, &d) && !ii_est_nul(&d)) return d;
    for (const ii& mm : membres(x->base, c, A("colonne", "les_comb_coln"))) {
        ii cle{};
        if (lien(x->base, mm, A("comb_coln", "le_combinaison"), &cle) && categorie(x, cle) == CLE_ETRANGERE &&
            lien(x->base, cle, A("combinaison", "le_direction"), &d))
            return d;
    }
    return ii{};
}

// Finds redirections that lead back to where they began. It first builds a graph whose nodes are
// directions, keyed by their object, then searches from each node for a path back to itself.
bool c50_cycles(specs_validation_ctx* x)
{
    /* An edge from a direction to another when a column it gives rise to is redirected to one of the other's. */
    std::map<db_objet, std::set<db_objet>> arcs;
    std::map<db_objet, ii> directions;
    for (const auto& [m, cle] : membres_de(x, {CLE_ETRANGERE})) {
        ii c{}, red{}, d{};
        if (!lien(x->base, m, A("comb_coln", "le_colonne"), &c) || !lien(x->base, m, A("comb_coln", "le_colonne_red "), &red) ||
            !lien(x->base, cle, A("combinaison", "le_direction"), &d))
            continue;
        const ii e = direction_principale(x, red);
        // A redirection inside a single direction is not an edge; keeping it would make every such
        // direction a cycle of length one.
        if (ii_est_nul(&e) || memes(e, d)) continue;
        arcs[d.objet].insert(e.objet);
        // Both ends are recorded, so each node in arcs has an ii from which its report line can be
        // written.
        directions[d.objet] = d;
        directions[e.objet] = e;
    }
    lignes l;
    for (const auto& [depart, d] : directions) {
        // Depth-first walk with an explicit stack. With edges A to B, B to C and C to A, starting
        // at A pops B, then C, then A, and A is reported; B and C are reported on their own turns.
        // A direction D that only leads into the loop is not, since no path returns to D.
        std::set<db_objet> vus;
        std::vector<db_objet> pile(arcs[depart].begin(), arcs[depart].end());
        bool cycle = false;
        while (!pile.empty() && !cycle) {
            const db_objet o = pile.back();
            pile.pop_back();
            if (o == depart) cycle = true;
            else if (vus.insert(o).second) pile.insert(pile.end(), arcs[o].begin(), arcs[o].end());
        }
        if (cycle) l.push_back(specs_ligne_direction(x, d));
    }
    return specs_bloc(x, specs_texte(90) + specs_texte(91), l);
}

// Reports a foreign key column whose direction belongs to the primary key but which is redirected
// to a column marked est_deriv_cpy. The tests run from the redirection outwards, so a member that
// is not redirected is dismissed at once.
bool c51_cles_non_cles(specs_validation_ctx* x)
{
    lignes l;
    for (const auto& [m, cle] : membres_de(x, {CLE_ETRANGERE})) {
        ii c{}, red{}, d{};
        if (!lien(x->base, m, A("comb_coln", "le_colonne_red "), &red) || !vrai(x->base, red, A("colonne", "est_deriv_cpy")) ||
            !lien(x->base, cle, A("combinaison", "le_direction"), &d) || !direction_dans_cle_primaire(x->base, d))
            continue;
        lien(x->base, m, A("comb_coln", "le_colonne"), &c);
        l.push_back(specs_texte(93) + specs_colonne(x, c) + specs_texte(94) + specs_colonne(x, red) + str_fin_ligne());
    }
    return specs_bloc(x, specs_texte(92), l);
}

// Reports a column whose main foreign key direction is outside the primary key while another
// foreign key it belongs to has its direction inside. A column whose main direction is already in
// the primary key is left out before its other members are read.
bool c52_fusions_cles(specs_validation_ctx* x)
{
    lignes l;
    for (const ii& c : specs_colonnes(x)) {
        ii m{}, r{};
        if (!colonne_cle_etrangere_trouver(x->base, &c, &m, &r) || ii_est_nul(&r) || direction_dans_cle_primaire(x->base, r)) continue;
        bool autre = false;
        for (const ii& mm : membres(x->base, c, A("colonne", "les_comb_coln"))) {
            ii cle{}, d{};
            // The direction r is excluded, so the column needs a second, different direction to be
            // listed. The flag makes it one line however many such directions there are.
            if (lien(x->base, mm, A("comb_coln", "le_combinaison"), &cle) && categorie(x, cle) == CLE_ETRANGERE &&
                lien(x->base, cle, A("combinaison", "le_direction"), &d) && !memes(d, r) && direction_dans_cle_primaire(x->base, d))
                autre = true;
        }
        if (autre) l.push_back(specs_ligne_colonne(x, c));
    }
    return specs_bloc(x, specs_texte(95), l);
}

// Each common item whose domain bears another name needs some common item in the project with that
// domain's name. An item ITEM1 on domain DOM1 passes if an item DOM1 exists, and gives one message
// if not.
bool c53_domaines_items(specs_validation_ctx* x)
{
    const std::vector<ii> items = membres(x->base, x->projet, A("projet", "les_item_commun"));
    std::string t;
    for (const ii& i : items) {
        ii d{};
        if (!lien(x->base, i, A("item_commun", "le_domaine"), &d)) continue;
        const std::string nd = specs_nom(x, d);
        if (nd == specs_nom(x, i)) continue;
        if (std::none_of(items.begin(), items.end(), [&](const ii& j) { return specs_nom(x, j) == nd; }))
            t += specs_texte(96, {nd, specs_nom(x, i)});
    }
    // The findings are complete sentences already, so they are passed as the heading with no
    // lines. The last argument makes specs_bloc write and count the block despite the empty list.
    return specs_bloc(x, t, {}, !t.empty());
}

// In a structure table, each column that is not temporary must belong to all of the table's
// CLE_COPIE_SOURCE combinations. A table with no such combination produces nothing.
bool c54_structures(specs_validation_ctx* x)
{
    lignes l;
    for (const ii& s : x->structures) {
        std::vector<ii> cles;
        for (const ii& cle : membres(x->base, s, A("table", "les_combinaison")))
            if (categorie(x, cle) == CLE_COPIE_SOURCE) cles.push_back(cle);
        for (const ii& c : membres(x->base, s, A("table", "les_colonne"))) {
            if (vrai(x->base, c, A("colonne", "est_temporaire"))) continue;
            lignes manque;
            for (const ii& cle : cles) {
                bool membre = false;
                for (const ii& m : membres(x->base, cle, A("combinaison", "les_comb_coln"))) {
                    ii mc{};
                    membre = membre || (lien(x->base, m, A("comb_coln", "le_colonne"), &mc) && memes(mc, c));
                }
                ii d{};
                lien(x->base, cle, A("combinaison", "le_direction"), &d);
                // One line per combination the column is absent from, named by its direction. The
                // column's own line goes in front of them below, so the report reads as a column
                // followed by what it lacks.
                if (!membre) manque.push_back(specs_texte(99, {specs_nom(x, d)}));
            }
            if (manque.empty()) continue;
            l.push_back(specs_ligne_colonne(x, c));
            l.insert(l.end(), manque.begin(), manque.end());
        }
    }
    return specs_bloc(x, specs_texte(98), l);
}

}  // namespace

// Runs checks 28 to 54 in report order and returns true only if none wrote a block. Results are
// joined with &=, which evaluates each call even after a failure; a short-circuit && would cut the
// report off at the first finding.
bool specs_suite_verifier(specs_validation_ctx* x)
{
    bool ok = true;
    {
        lignes l;
        for (const ii& t : specs_types(x))
            if (specs_classe_type(x, t) == 1 && !texte(x->base, t, A("type_base", "gabarit")).empty() && !type_date(specs_nom(x, t)))
                l.push_back(specs_ligne_occ(x, t));
        ok &= specs_bloc(x, specs_texte(56), l);
    }
    // The arguments are the class number, then the positions in SPECS_LISTE of the class's word,
    // its lower bound and its upper bound. Each class is run twice, domains first and data types
    // second.
    ok &= longueurs_verifier(x, 1, 46, 49, 50, true);
    ok &= longueurs_verifier(x, 1, 46, 49, 50, false);
    ok &= longueurs_verifier(x, 2, 47, 51, 52, true);
    ok &= longueurs_verifier(x, 2, 47, 51, 52, false);
    ok &= longueurs_verifier(x, 3, 48, 53, 54, true);
    ok &= longueurs_verifier(x, 3, 48, 53, 54, false);
    // The first number is a position in the target's type table, the second an entry of
    // SPECS_LISTE holding the required length. The flag adds the test for decimals and selects the
    // matching heading.
    ok &= longueur_fixe_verifier(x, 2, 58, true);
    ok &= longueur_fixe_verifier(x, 11, 59, true);
    ok &= longueur_fixe_verifier(x, 1, 102, false);
    ok &= longueur_fixe_verifier(x, 10, 103, false);
    ok &= longueur_fixe_verifier(x, 12, 104, false);
    ok &= types_s2e_verifier(x, {2, 5, 6, 7, 11, 8, 14}, {"NUM", "FLOAT", "PACF", "BIN"});
    ok &= types_s2e_verifier(x, {0, 4, 9, 13, 15, 1, 10, 12}, {"CHA"});
    ok &= types_s2e_verifier(x, {3}, {"MIX"});
    {
        // Three checks share one walk over the types the target does not know. Separate lists keep
        // their blocks apart and in order, and one type may appear in all three.
        lignes l43, l44, l45;
        for (const ii& t : specs_types(x)) {
            if (connu(x, t)) continue;
            const std::string nom = specs_nom(x, t);
            if (specs_largeur(nom) > 3 || (!nom.empty() && std::isdigit(static_cast<unsigned char>(nom[0])))) l43.push_back(specs_ligne_occ(x, t));
            if (specs_classe_type(x, t) == 0) l44.push_back(specs_ligne_occ(x, t));
            if (specs_valeur(x, t, A("type_base", "longueur")).empty()) l45.push_back(specs_ligne_occ(x, t));
        }
        ok &= specs_bloc(x, specs_texte(64), l43);
        ok &= specs_bloc(x, specs_texte(72), l44);
        ok &= specs_bloc(x, specs_texte(73), l45);
    }
    {
        lignes l;
        for (const ii& d : specs_domaines(x)) {
            const std::string v = synon_valeur_lire(x->base, &x->car.domaine, &d);
            // Only a value entered on the domain itself is judged here. A domain without one takes
            // its class from its base type, as specs_classe_domaine does, and is no finding.
            if (!v.empty() && specs_classe_texte(v) == 0) l.push_back(specs_ligne_occ(x, d));
        }
        ok &= specs_bloc(x, specs_texte(74), l);
    }
    ok &= c47_connectivites(x);
    ok &= c48_domaines_sources(x);
    ok &= c49_fusions_pont(x);
    ok &= c50_cycles(x);
    ok &= c51_cles_non_cles(x);
    ok &= c52_fusions_cles(x);
    ok &= c53_domaines_items(x);
    ok &= c54_structures(x);
    return ok;
}

// Writes the four warning blocks. The results of specs_bloc are ignored on purpose of the verdict:
// a warning is counted in the context but does not make the schema invalid. The caller must have
// switched x->section beforehand, or these blocks would be counted as errors.
void specs_avertissements_verifier(specs_validation_ctx* x)
{
    {
        lignes l;
        for (const ii& c : specs_colonnes(x)) {
            ii item{}, dc{};
            if (!lien(x->base, c, A("colonne", "le_item_commun"), &item)) continue;
            lien(x->base, c, A("colonne", "le_domaine"), &dc);
            const ii di = specs_domaine_item(x, c);
            // The column passes only when both domains exist and are the same. A column with a
            // common item but no domain on one side is therefore reported, with an empty name in
            // that place.
            if (!ii_est_nul(&dc) && !ii_est_nul(&di) && memes(dc, di)) continue;
            l.push_back(specs_texte(16) + specs_colonne(x, c) + specs_texte(19, {specs_nom(x, dc), specs_nom(x, item), specs_nom(x, di)}));
        }
        specs_bloc(x, specs_texte(18), l);
    }
    {
        lignes l;
        for (const ii& d : specs_directions(x))
            if (!vrai(x->base, d, A("direction", "est_enfant")) && vrai(x->base, d, A("direction", "derive_tout")))
                l.push_back(specs_ligne_direction(x, d));
        specs_bloc(x, specs_texte(41), l);
    }
    {
        lignes l;
        for (const ii& d : specs_domaines(x)) {
            const ii t = type_de(x, d);
            typ_type_ligne ligne{};
            // Without a base type known to the target there is no row to take defaults from, so
            // the domain is skipped.
            if (ii_est_nul(&t) || !specs_type_cible(x, specs_nom(x, t), &ligne)) continue;
            // Fetches one default from the target's row, either by attribute or, when a is null,
            // by code. The buffer starts empty, and an empty result means there is no default to
            // announce.
            auto defaut = [&](const meta_attr* a, int32_t code) {
                char v[STR_TAILLE_VALEUR] = "";
                cible_type_champ_trouver(&ligne, a, code, v, sizeof v);
                return std::string(v);
            };
            lignes l_domaine;
            std::string v;
            // v is assigned inside the condition, and only when the domain has no value of its
            // own, so the message prints the default just found. The three tests that follow reuse
            // v in the same way.
            if (specs_valeur(x, d, A("domaine", "longueur")).empty() && !(v = defaut(A("type_base", "longueur"), 0)).empty())
                l_domaine.push_back(specs_texte(67, {v}));
            if (specs_valeur(x, d, A("domaine", "nb_decimale")).empty() && !type_date(specs_nom(x, t)) &&
                !(v = defaut(nullptr, -1001)).empty())
                l_domaine.push_back(specs_texte(68, {v}));
            if (texte(x->base, d, A("domaine", "gabarit")).empty() && !(v = defaut(A("type_base", "gabarit"), 0)).empty())
                l_domaine.push_back(specs_texte(69, {v}));
            // The default code -1000 applies only if neither the domain nor its base type has a
            // value, which is the same order of precedence as specs_classe_domaine and
            // specs_classe_type.
            if (synon_valeur_lire(x->base, &x->car.domaine, &d).empty() && synon_valeur_lire(x->base, &x->car.type_base, &t).empty() &&
                !(v = defaut(nullptr, -1000)).empty())
                l_domaine.push_back(specs_texte(70, {v}));
            if (l_domaine.empty()) continue;
            l.push_back(specs_texte(66, {specs_nom(x, d)}));
            l.insert(l.end(), l_domaine.begin(), l_domaine.end());
        }
        specs_bloc(x, specs_texte(65), l);
    }
    {
        lignes l;
        // These are the same five positions as in the fixed-length checks 35 to 39.
        for (const ii& t : types_aux_positions(x, {2, 11, 1, 10, 12}))
            if (!vrai(x->base, t, A("type_base", "valeur_unif"))) l.push_back(specs_ligne_occ(x, t));
        specs_bloc(x, specs_texte(71), l);
    }
}
