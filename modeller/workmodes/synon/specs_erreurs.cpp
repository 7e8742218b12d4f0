/*
** modeller/workmodes/synon/specs_erreurs.cpp  --  Validate Specifications: error checks 1 to 27
**
** What the outside tool cannot take: the target system and the user fields
** the work mode needs, foreign keys to generate again, names longer than the
** tool's 25 characters, columns without their common item, virtual columns
** used wrongly, file types, structure tables, specialisations, domains and
** their data types, redirections and merges.  Each check writes one block of
** findings (specs_bloc) and answers true when it found nothing.
**
** Interface (specs_int.h):  specs_erreurs_verifier
** Calls:  repository/api, modeller/relational (keys), platform/base
*/
#include "modeller/workmodes/synon/specs_int.h"

#include "modeller/relational/edition.h"

#include "platform/base/str.h"
#include "platform/base/str_fmt.h"

#include <algorithm>
#include <map>
#include <tuple>

using namespace syn;

namespace {

using lignes = std::vector<std::string>;

bool est_nul(const ii& o) { return ii_est_nul(&o) != 0; }

// Category 0 is a real value: with a no_cle of 0 it marks the primary key. A caller that tests for
// 0 must therefore pass nul and check it, or a key with no category could pass for a primary one.
uint32_t categorie(specs_validation_ctx* x, const ii& cle, bool* nul = nullptr)
{
    return entier(x->base, cle, A("combinaison", "categorie"), nul);
}

/* The combinations a column is a member of, with the member. */
std::vector<std::pair<ii, ii>> appartenances(specs_validation_ctx* x, const ii& col)
{
    // One pair for each key the column belongs to, so a column in two keys comes back twice and
    // the callers that loop over the pairs can report it twice. A member that leads to no key is
    // dropped, which lets callers use the key without testing it.
    std::vector<std::pair<ii, ii>> r;
    for (const ii& m : membres(x->base, col, A("colonne", "les_comb_coln"))) {
        ii cle{};
        if (lien(x->base, m, A("comb_coln", "le_combinaison"), &cle)) r.emplace_back(m, cle);
    }
    return r;
}

// The primary key is the one whose category and no_cle are both 0 and both filled in. The two
// flags start as true, so a value counts once its read has cleared the flag.
bool dans_cle_primaire(specs_validation_ctx* x, const ii& col)
{
    for (const auto& [m, cle] : appartenances(x, col)) {
        bool n1 = true, n2 = true;
        if (categorie(x, cle, &n1) == 0 && entier(x->base, cle, A("combinaison", "no_cle"), &n2) == 0 && !n1 && !n2) return true;
    }
    return false;
}

// The file type is not an attribute of the table but the value of the user field found in
// x->car.table. The checks that depend on it leave early when that field is missing.
std::string type_fichier(specs_validation_ctx* x, const ii& table) { return synon_valeur_lire(x->base, &x->car.table, &table); }

// Answers from the list that c14_structures fills, not from the table itself. Before that check
// has run, or when it left early, no table counts as a structure.
bool structure(specs_validation_ctx* x, const ii& table)
{
    return std::any_of(x->structures.begin(), x->structures.end(), [&](const ii& s) { return memes(s, table); });
}

// Shared body of checks 5 to 8. Both limite and entete are indexes in list 21620: the first entry
// is read as a number, the second as the block's header. The caller passes the function that
// formats a finding, since columns, directions and other occurrences are worded differently.
bool largeur_verifier(specs_validation_ctx* x, uint32_t limite, uint32_t entete, const std::vector<ii>& occs,
                      std::string (*ligne)(specs_validation_ctx*, const ii&))
{
    const size_t max = size_t(specs_limite(limite));
    lignes l;
    // The limit itself is accepted: with a limit of 25, a name 25 wide passes and one 26 wide is
    // listed.
    for (const ii& o : occs)
        if (specs_largeur(specs_nom(x, o)) > max) l.push_back(ligne(x, o));
    return specs_bloc(x, specs_texte(entete, {liste(SPECS_LISTE_CMD, 7)}), l);
}

// A finding with no lines of its own. The last argument makes specs_bloc write the header alone;
// when it is false and the list is empty, nothing is written and the check passes.
bool c1_cible(specs_validation_ctx* x) { return specs_bloc(x, x->synon ? "" : specs_texte(108), {}, !x->synon); }

// The texts of the missing fields are joined into one header, so two missing fields still count as
// one error. This is also where a missing file type field gets reported, which is why checks 13,
// 14 and 20 can pass silently without it.
bool c2_champs(specs_validation_ctx* x)
{
    std::string t;
    if (est_nul(x->car.table)) t += specs_texte(32);
    if (est_nul(x->car.represent)) t += specs_texte(33);
    if (est_nul(x->car.type_base)) t += specs_texte(34);
    if (est_nul(x->car.domaine)) t += specs_texte(35);
    return specs_bloc(x, t, {}, !t.empty());
}

// Passes at once when s_cle_genere is true on the schema. Otherwise a single foreign key, or a
// single column of category 1, is enough for the finding, which names neither.
bool c3_cles(specs_validation_ctx* x)
{
    if (vrai(x->base, x->schema, A("repres_velq", "s_cle_genere"))) return true;
    bool trouve = false;
    for (const ii& t : specs_tables(x))
        for (const ii& c : membres(x->base, t, A("table", "les_combinaison"))) trouve = trouve || categorie(x, c) == CLE_ETRANGERE;
    for (const ii& c : specs_colonnes(x)) {
        bool nul = true;
        trouve = trouve || (entier(x->base, c, A("colonne", "categorie"), &nul) == 1 && !nul);
    }
    return specs_bloc(x, specs_texte(97), {}, trouve);
}

// Looks for a base type whose name is exactly text 37. The type list is empty when the target
// system is not the Synon/2E one, so the check then passes.
bool c4_sgt(specs_validation_ctx* x)
{
    bool trouve = false;
    for (const ii& t : specs_types(x)) trouve = trouve || specs_nom(x, t) == specs_texte(37);
    return specs_bloc(x, specs_texte(36), {}, trouve);
}

// A column passes when it has a common item of exactly the same name. A missing item and a
// differing name share one line format; for a missing item the name given to text 17 is empty.
bool c9_items(specs_validation_ctx* x)
{
    lignes l;
    for (const ii& c : specs_colonnes(x)) {
        ii item{};
        const bool a = lien(x->base, c, A("colonne", "le_item_commun"), &item);
        if (a && specs_nom(x, item) == specs_nom(x, c)) continue;
        l.push_back(specs_texte(16) + specs_colonne(x, c) + specs_texte(17, {a ? specs_nom(x, item) : std::string()}));
    }
    return specs_bloc(x, specs_texte(15), l);
}

// Finds foreign key members redirected to the very column they belong to. The test is made per
// membership, so a column in two such keys gives two lines.
bool c10_redirections(specs_validation_ctx* x)
{
    lignes l;
    for (const ii& c : specs_colonnes(x))
        for (const auto& [m, cle] : appartenances(x, c)) {
            ii red{};
            if (categorie(x, cle) == CLE_ETRANGERE && lien(x->base, m, A("comb_coln", "le_colonne_red "), &red) && memes(red, c))
                l.push_back(specs_ligne_colonne(x, c));
        }
    return specs_bloc(x, specs_texte(20), l);
}

// Takes the columns whose derivation rule equals x->egal and sorts them into wrong ones, which are
// listed, and correct ones, which are kept in x->virtuelles for checks 12 and 48. A correct one is
// outside the primary key, and its key has one member and a direction that is not the child side,
// has a conn_max of "1" and comes from a source direction with one pair of joined columns.
bool c11_virtuelles(specs_validation_ctx* x)
{
    lignes l;
    for (const ii& c : specs_colonnes(x)) {
        if (texte(x->base, c, A("colonne", "regle_deriv")) != x->egal) continue;
        bool correcte = !dans_cle_primaire(x, c);
        ii cle{}, d{}, paire{}, origine{};
        std::vector<ii> ms;
        if (correcte && lien(x->base, c, A("colonne", "le_combinaison"), &cle)) ms = membres(x->base, cle, A("combinaison", "les_comb_coln"));
        // The order of the terms matters: each link fills the occurrence that the next term reads,
        // and the first failure stops the chain.
        correcte = correcte && ms.size() == 1 && lien(x->base, cle, A("combinaison", "le_direction"), &d) &&
                   !vrai(x->base, d, A("direction", "est_enfant")) && texte(x->base, d, A("direction", "conn_max")) == "1" &&
                   lien(x->base, d, A("direction", "le_direction_src"), &paire) &&
                   membres(x->base, paire, A("direction", "les_comb_dir")).size() == 1;
        if (!correcte) {
            l.push_back(specs_ligne_colonne(x, c));
            continue;
        }
        // Reading ms[0] relies on the test above, which let through only keys with exactly one
        // member.
        lien(x->base, ms[0], A("comb_coln", "le_colonne"), &origine);
        specs_virtuelle v{origine, {}, d, c};
        lien(x->base, d, A("direction", "le_connecteur"), &v.connecteur);
        x->virtuelles.push_back(v);
    }
    return specs_bloc(x, specs_texte(80) + specs_texte(21), l);
}

// Finds virtual columns that bring in the same origin column through the same connector. It reads
// what c11_virtuelles kept, so wrong virtual columns are not compared.
bool c12_doublons(specs_validation_ctx* x)
{
    std::vector<specs_virtuelle> v = x->virtuelles;
    // Sorting puts equal pairs side by side for the grouping below. It works on a copy, so
    // x->virtuelles keeps its order, and the stable sort keeps that order inside a group.
    std::stable_sort(v.begin(), v.end(), [](const specs_virtuelle& a, const specs_virtuelle& b) {
        return std::tie(a.origine.objet, a.connecteur.objet) < std::tie(b.origine.objet, b.connecteur.objet);
    });
    lignes l;
    // Each pass takes the run from i up to j. With origins A, A, B on one connector, the first run
    // has length 2 and gives a heading line and two column lines; the second has length 1 and
    // gives nothing.
    for (size_t i = 0; i < v.size();) {
        size_t j = i;
        while (j < v.size() && memes(v[j].origine, v[i].origine) && memes(v[j].connecteur, v[i].connecteur)) ++j;
        if (j - i > 1) {
            l.push_back(specs_texte(82) + specs_colonne(x, v[i].origine) + specs_texte(83, {specs_nom(x, v[i].direction)}));
            for (size_t k = i; k < j; ++k) l.push_back(specs_ligne_colonne(x, v[k].colonne));
        }
        i = j;
    }
    return specs_bloc(x, specs_texte(80) + specs_texte(81), l);
}

// Accepts exactly the three values in texts 84, 85 and 86; the comparison is on the whole text.
bool c13_types_fichiers(specs_validation_ctx* x)
{
    if (est_nul(x->car.table)) return true;
    lignes l;
    for (const ii& t : specs_tables(x)) {
        const std::string v = type_fichier(x, t);
        if (v != specs_texte(84) && v != specs_texte(85) && v != specs_texte(86)) l.push_back(specs_texte(24, {specs_nom(x, t), v}));
    }
    return specs_bloc(x, specs_texte(23), l);
}

// Reports structure tables that have a primary key, and also records each structure in
// x->structures, faulty or not. Checks 19, 20 and 23 depend on that list, so this one must run
// before them.
bool c14_structures(specs_validation_ctx* x)
{
    if (est_nul(x->car.table)) return true;
    lignes l;
    for (const ii& t : specs_tables(x)) {
        if (type_fichier(x, t) != specs_texte(84)) continue;
        x->structures.push_back(t);
        if (cle_primaire(x->base, t, nullptr)) l.push_back(specs_ligne_occ(x, t));
    }
    return specs_bloc(x, specs_texte(22), l);
}

// For each choice marked est_spec, lists the directions that do not take part in a primary key,
// with the table, the choice and the table at the other end.
bool c15_specialisations(specs_validation_ctx* x)
{
    lignes l;
    for (const ii& ch : membres(x->base, x->schema, A("repres_velq", "les_choix"))) {
        if (!vrai(x->base, ch, A("choix", "est_spec"))) continue;
        for (const ii& d : membres(x->base, ch, A("choix", "les_direction"))) {
            if (direction_dans_cle_primaire(x->base, d)) continue;
            ii t{}, g{};
            lien(x->base, d, A("direction", "le_table"), &t);
            lien(x->base, d, A("direction", "le_table_etran"), &g);
            l.push_back(specs_texte(10, {specs_nom(x, t), specs_nom(x, ch), specs_nom(x, g)}));
        }
    }
    return specs_bloc(x, specs_texte(9), l);
}

// Shared body of the checks that test one occurrence at a time. faute is a plain function pointer,
// so the lambdas passed to it cannot capture anything and receive the context as their first
// argument.
bool occurrences_verifier(specs_validation_ctx* x, uint32_t entete, const std::vector<ii>& occs, bool (*faute)(specs_validation_ctx*, const ii&))
{
    lignes l;
    for (const ii& o : occs)
        if (faute(x, o)) l.push_back(specs_ligne_occ(x, o));
    return specs_bloc(x, specs_texte(entete), l);
}

// Counts, table by table, how many derive_tout directions on the child side lead to each
// structure. One inclusion is fine; a structure included twice in a table gives one line with the
// number 2.
bool c19_inclusions(specs_validation_ctx* x)
{
    lignes l;
    for (const ii& t : specs_tables(x)) {
        std::map<db_objet, uint32_t> nb;
        for (const ii& d : membres(x->base, t, A("table", "les_direction"))) {
            ii s{};
            if (vrai(x->base, d, A("direction", "est_enfant")) && vrai(x->base, d, A("direction", "derive_tout")) &&
                lien(x->base, d, A("direction", "le_table_etran"), &s) && structure(x, s))
                ++nb[s.objet];
        }
        // Walking x->structures rather than the map lists the findings in the order the tables
        // were read, not in the order of the object keys.
        for (const ii& s : x->structures) {
            auto it = nb.find(s.objet);
            if (it != nb.end() && it->second > 1)
                l.push_back(specs_texte(27, {specs_nom(x, s), std::to_string(it->second), specs_nom(x, t)}));
        }
    }
    return specs_bloc(x, specs_texte(26), l);
}

bool c20_inclusions_hors_structure(specs_validation_ctx* x)
{
    // Without the file type field x->structures stays empty, and each derive_tout direction would
    // be reported as leading outside a structure.
    if (est_nul(x->car.table)) return true;
    lignes l;
    for (const ii& d : specs_directions(x)) {
        ii s{};
        if (!vrai(x->base, d, A("direction", "derive_tout"))) continue;
        lien(x->base, d, A("direction", "le_table_etran"), &s);
        if (!structure(x, s)) l.push_back(specs_ligne_direction(x, d));
    }
    return specs_bloc(x, specs_texte(30), l);
}

/* Checks 21 and 22: origin members of key redirections, by their look-up parameter. */
bool c21_22_redirections(specs_validation_ctx* x, bool avec_parametre)
{
    lignes l;
    for (const ii& c : specs_colonnes(x))
        for (const auto& [m, cle] : appartenances(x, c)) {
            ii red{};
            if (!lien(x->base, m, A("comb_coln", "le_colonne_red "), &red)) continue;
            bool nul = true;
            entier(x->base, m, A("comb_coln", "param_recher"), &nul);
            // Splits the redirected members between the two calls: check 21 keeps those whose
            // param_recher is null, check 22 those where it is set. No member is handled by both.
            if (nul == avec_parametre) continue;
            const ii d1 = specs_domaine_item(x, c), d2 = specs_domaine_item(x, red);
            ii t1{}, t2{}, ct{}, rt{};
            std::string v1 = specs_nom(x, d1), v2 = specs_nom(x, d2);
            // With a parameter it is enough that the base types agree; without one the domains
            // themselves must be the same. Two different domains over one base type are thus
            // reported by check 21 but pass check 22. The names shown follow the level compared.
            if (avec_parametre) {
                lien(x->base, d1, A("domaine", "le_type_base"), &t1);
                lien(x->base, d2, A("domaine", "le_type_base"), &t2);
                if (memes(t1, t2)) continue;
                v1 = specs_nom(x, t1);
                v2 = specs_nom(x, t2);
            } else if (memes(d1, d2)) {
                continue;
            }
            lien(x->base, c, A("colonne", "le_table"), &ct);
            lien(x->base, red, A("colonne", "le_table"), &rt);
            l.push_back(specs_texte(avec_parametre ? 101 : 8,
                                    {specs_nom(x, c), specs_nom(x, ct), v1, specs_nom(x, red), specs_nom(x, rt), v2}));
        }
    return specs_bloc(x, specs_texte(avec_parametre ? 100 : 7), l);
}

// Reports copied columns that come from including a structure which itself holds a virtual column.
// Temporary columns are left out. It needs x->structures, so it runs after c14_structures.
bool c23_inclus(specs_validation_ctx* x)
{
    lignes l;
    auto a_virtuelle = [&](const ii& s) {
        for (const ii& c : membres(x->base, s, A("table", "les_colonne")))
            if (texte(x->base, c, A("colonne", "regle_deriv")) == x->egal) return true;
        return false;
    };
    for (const ii& c : specs_colonnes(x)) {
        if (!vrai(x->base, c, A("colonne", "est_deriv_cpy")) || vrai(x->base, c, A("colonne", "est_temporaire"))) continue;
        ii cle{}, d{}, s{}, source{};
        // Follows the column to its key, the key to its direction and the direction to the
        // included table. Each link fills the variable the next one reads, and a break in the path
        // drops the column.
        if (!lien(x->base, c, A("colonne", "le_combinaison"), &cle) || !lien(x->base, cle, A("combinaison", "le_direction"), &d) ||
            !vrai(x->base, d, A("direction", "derive_tout")) || !lien(x->base, d, A("direction", "le_table_etran"), &s) ||
            !structure(x, s) || !a_virtuelle(s))
            continue;
        // The first member of the key is taken as the source column; the others are not looked at.
        for (const ii& m : membres(x->base, cle, A("combinaison", "les_comb_coln"))) {
            lien(x->base, m, A("comb_coln", "le_colonne"), &source);
            break;
        }
        l.push_back(specs_texte(39) + specs_colonne(x, c) + specs_texte(40) + specs_colonne(x, source) + str_fin_ligne());
    }
    return specs_bloc(x, specs_texte(38), l);
}

// Counts the roles that would be merged in one column: one for each CLE_COPIE_CIBLE key, and one
// for the primary key unless the column has category 1. A primary key column that is also in one
// such key reaches 2 and is reported; with category 1 it stays at 1 and passes.
bool c24_fusions(specs_validation_ctx* x)
{
    lignes l;
    for (const ii& c : specs_colonnes(x)) {
        bool nul = true;
        const bool etrangere = entier(x->base, c, A("colonne", "categorie"), &nul) == 1 && !nul;
        uint32_t n = 0;
        for (const auto& [m, cle] : appartenances(x, c)) {
            bool n1 = true, n2 = true;
            const uint32_t k = categorie(x, cle, &n1);
            const uint32_t no = entier(x->base, cle, A("combinaison", "no_cle"), &n2);
            // A key without a category must be skipped here, as its value could otherwise be read
            // as category 0 and counted as the primary key.
            if (n1) continue;
            if (k == CLE_COPIE_CIBLE) ++n;
            else if (k == 0 && !n2 && no == 0 && !etrangere) ++n;
        }
        if (n > 1) l.push_back(specs_ligne_colonne(x, c));
    }
    return specs_bloc(x, specs_texte(42), l);
}

// Goes through the attribute's text because an empty text separates null from a stored 0. When nul
// comes back true the result is 0 and means nothing, so callers test the flag first.
int32_t nombre(specs_validation_ctx* x, const ii& o, const meta_attr* a, bool* nul)
{
    const std::string t = specs_valeur(x, o, a);
    *nul = t.empty();
    int32_t n = 0;
    if (!*nul) str_to_dint(ctx(), &n, t.c_str());
    return n;
}

// Compares the two numbers when both are filled in. A length of 5 with 5 decimals passes; with 6
// decimals it is reported.
bool c26_decimales(specs_validation_ctx* x)
{
    lignes l;
    for (const ii& d : specs_domaines(x)) {
        bool n1 = true, n2 = true;
        const int32_t dec = nombre(x, d, A("domaine", "nb_decimale"), &n1);
        const int32_t lg = nombre(x, d, A("domaine", "longueur"), &n2);
        if (!n1 && !n2 && dec > lg) l.push_back(specs_texte(79, {specs_nom(x, d), std::to_string(dec), std::to_string(lg)}));
    }
    return specs_bloc(x, specs_texte(78), l);
}

// Compares the name with the first three entries of the SPECS_LISTE_DATES list. Check 27 uses it
// to exempt these types.
bool type_date(const std::string& nom)
{
    for (uint32_t i = 0; i < 3; ++i)
        if (egaux(nom, liste(SPECS_LISTE_DATES, i))) return true;
    return false;
}

}  // namespace

// Runs checks 1 to 27 in order and answers true when none of them wrote a finding. The order is
// part of the logic: 11 fills the list that 12 reads, and 14 fills the one that 19, 20 and 23
// read.
bool specs_erreurs_verifier(specs_validation_ctx* x)
{
    bool ok = true;
    // The &= operator evaluates its right side even when ok is already false, so one failure does
    // not stop the later checks. With a short-circuit && the report would end at the first finding
    // and the shared lists might stay empty.
    ok &= c1_cible(x);
    ok &= c2_champs(x);
    ok &= c3_cles(x);
    ok &= c4_sgt(x);
    ok &= largeur_verifier(x, 2, 3, specs_colonnes(x), &specs_ligne_colonne);
    ok &= largeur_verifier(x, 4, 5, specs_tables(x), &specs_ligne_occ);
    ok &= largeur_verifier(x, 11, 12, membres(x->base, x->projet, A("projet", "les_item_commun")), &specs_ligne_occ);
    // Check 8 measures direction names on the child side, leaving out derive_tout directions and
    // those whose name is computed.
    std::vector<ii> enfants;
    for (const ii& d : specs_directions(x))
        if (vrai(x->base, d, A("direction", "est_enfant")) && !vrai(x->base, d, A("direction", "derive_tout")) &&
            !vrai(x->base, d, A("direction", "nom_calcule")))
            enfants.push_back(d);
    ok &= largeur_verifier(x, 29, 28, enfants, &specs_ligne_direction);
    ok &= c9_items(x);
    ok &= c10_redirections(x);
    ok &= c11_virtuelles(x);
    ok &= c12_doublons(x);
    ok &= c13_types_fichiers(x);
    ok &= c14_structures(x);
    ok &= c15_specialisations(x);
    // Checks 16 to 18: domains without a base type, domains whose valeur_unif is not true, and
    // common items without a domain. The null last argument of lien asks whether the link exists
    // without fetching its target.
    ok &= occurrences_verifier(x, 1, specs_domaines(x),
                               [](specs_validation_ctx* y, const ii& d) { return !lien(y->base, d, A("domaine", "le_type_base"), nullptr); });
    ok &= occurrences_verifier(x, 25, specs_domaines(x),
                               [](specs_validation_ctx* y, const ii& d) { return !vrai(y->base, d, A("domaine", "valeur_unif")); });
    ok &= occurrences_verifier(x, 89, membres(x->base, x->projet, A("projet", "les_item_commun")),
                               [](specs_validation_ctx* y, const ii& i) { return !lien(y->base, i, A("item_commun", "le_domaine"), nullptr); });
    ok &= c19_inclusions(x);
    ok &= c20_inclusions_hors_structure(x);
    ok &= c21_22_redirections(x, false);
    ok &= c21_22_redirections(x, true);
    ok &= c23_inclus(x);
    ok &= c24_fusions(x);
    // Check 25: a number of decimals is accepted on numeric (2) and binary (3) domains.
    // Alphanumeric domains are reported, and so are those of class 0.
    ok &= occurrences_verifier(x, 43, specs_domaines(x), [](specs_validation_ctx* y, const ii& d) {
        const uint32_t k = specs_classe_domaine(y, d);
        return !specs_valeur(y, d, A("domaine", "nb_decimale")).empty() && k != 2 && k != 3;
    });
    ok &= c26_decimales(x);
    // Check 27: an alphanumeric domain may have a gabarit when its base type is one of the date
    // types; on another base type it is reported.
    ok &= occurrences_verifier(x, 55, specs_domaines(x), [](specs_validation_ctx* y, const ii& d) {
        ii t{};
        lien(y->base, d, A("domaine", "le_type_base"), &t);
        return specs_classe_domaine(y, d) == 1 && !texte(y->base, d, A("domaine", "gabarit")).empty() &&
               !type_date(specs_nom(y, t));
    });
    return ok;
}
