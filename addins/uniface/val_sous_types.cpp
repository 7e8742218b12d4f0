/*
** addins/uniface/val_sous_types.cpp  --  the validation's checks of sub-type specifications and occurrences
**
** Sub-types live in user-defined fields: a table's "SUBTYPE NAMES" (a
** list) and a connector's "PARENT/CHILD ENTITY NAMES" (parent -> child,
** an empty part standing for the table at that end).  Names compare with
** letter case ignored.  Tables are taken in name order, connectors too.
*/
#include "addins/uniface/val_int.h"

#include "platform/base/str.h"

#include <algorithm>
#include <cctype>

namespace {

// Positions in the list UNI_LISTE_PROPRIETES, from which champ_nom takes a field's name; they must
// agree with the order of that list.
enum : uint32_t { CHAMP_OCC_MIN = 5, CHAMP_SOUS_TYPES = 8, CHAMP_RELATION = 11 };

const meta_attr* A(const char* c, const char* a) { return uni_attr(c, a); }

std::string sous_types(const ii& t)
{
    std::string l;
    // The result can be ignored: the text is left empty when the field is absent or the table is
    // null.
    champ_valeur_lire(champ_nom(CHAMP_SOUS_TYPES).c_str(), t, &l);
    return l;
}

// Callers test the result and not the text: a field present with an empty value still counts as a
// specified relation.
int relation(const ii& k, std::string* t) { return champ_valeur_lire(champ_nom(CHAMP_RELATION).c_str(), k, t); }

/* The entries of a list between its commas, trimmed or as they stand. */
std::vector<std::string> entrees(const std::string& liste, bool rogne)
{
    std::vector<std::string> r;
    // An empty list has no entries, where the loop below would give one empty entry. Otherwise
    // empty parts are kept: "A,,B" gives three entries, and "A, B" untrimmed gives "A" and " B".
    if (liste.empty()) return r;
    size_t d = 0;
    for (;;) {
        size_t f = liste.find(',', d);
        std::string e = liste.substr(d, f == std::string::npos ? std::string::npos : f - d);
        r.push_back(rogne ? rogner(e) : e);
        if (f == std::string::npos) return r;
        d = f + 1;
    }
}

struct extremites {
    ii parent{}, enfant{};
};

// Either end can come back null, and both do when the connector has no direction, so callers must
// allow for a missing table.
extremites tables_de(const ii& connecteur)
{
    bd_base* b = g_uni.base;
    extremites e;
    ii d = depot_joindre(b, connecteur, A("connecteur", "les_direction"));
    if (ii_est_nul(&d)) return e;
    ii t = depot_joindre(b, d, A("direction", "le_table")), u = depot_joindre(b, d, A("direction", "le_table_etran"));
    // The flag describes the direction's own table. With le_table X, le_table_etran Y and the flag
    // set, X is the child, so the parent is Y.
    if (depot_entier(b, d, A("direction", "est_enfant"))) e = {u, t};
    else e = {t, u};
    return e;
}

// Two null references are not the same object; without this, a connector with both ends missing
// would pass for a recursive one.
bool meme(const ii& a, const ii& b) { return !ii_est_nul(&a) && !ii_est_nul(&b) && a.objet == b.objet; }

void nom_ligne(uni_validation* v, uint32_t etiquette, const ii& o, bool guillemets)
{
    // The name goes through ecrire and not through a format, so it is written as it stands. With
    // quotes wanted, message 2 supplies the text around the name.
    ecrire(v, ligne(v, etiquette) + (guillemets ? valeurs(message(v, 2), nom_de(o)) : nom_de(o)));
    fmt(v, "$n");
}

bool unsigned_nombre(const std::string& t)
{
    // Signs, blanks and the empty text are refused, which is what nombre_comparer needs of its
    // arguments.
    return !t.empty() && std::all_of(t.begin(), t.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

/* Two unsigned numbers of any length compared: -1, 0, 1. */
int nombre_comparer(const std::string& a, const std::string& b)
{
    // Leading zeros are dropped first; a text of zeros alone becomes empty, because npos is cut to
    // its size. After that the longer number is the greater, and equal lengths compare digit by
    // digit: "007" against "12" becomes "7" against "12" and gives -1. No conversion takes place,
    // so nothing can overflow.
    std::string x = a.substr(std::min(a.find_first_not_of('0'), a.size()));
    std::string y = b.substr(std::min(b.find_first_not_of('0'), b.size()));
    if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
    return x < y ? -1 : x > y ? 1 : 0;
}

}  // namespace

// Checks each connector's relation against the sub-type lists of its two tables. At least one end
// must name a sub-type, and each sub-type named must be in the list of the table at its own end.
// Connectors without a relation are left to val_connecteurs_recursifs and val_paires.
void val_sous_types_connecteurs(uni_validation* v)
{
    val_section s{v, 27};
    for (const ii& k : v->connecteurs) {
        progression(v, 1);
        std::string texte_;
        if (!relation(k, &texte_)) continue;
        extremites e = tables_de(k);
        std::string lp = sous_types(e.parent), le = sous_types(e.enfant);
        std::string p, c;
        relation_analyser(texte_, &p, &c);
        texte np = nom_teste(v, e.parent), ne = nom_teste(v, e.enfant);
        // This compares the parts as written, before empty ones are filled in, so a relation with
        // both parts empty is a fault. A missing table name is one too, and testing it here is
        // what allows *np and *ne below.
        bool faute = egal_sans_casse(p, c) || !np || !ne;
        if (!faute) {
            if (c.empty()) c = *ne;
            if (p.empty()) p = *np;
            // With tables ORDER and LINE, "VIP->" becomes VIP and LINE: VIP must be in ORDER's
            // list, and LINE passes as the child table itself. "->VIP" becomes ORDER and VIP and
            // takes the other branch, where VIP must be in LINE's list. "ORDER->LINE" names no
            // sub-type and is a fault.
            if (!egal_sans_casse(p, *np)) {
                faute = !liste_contient(p, lp) || (!egal_sans_casse(c, *ne) && !liste_contient(c, le));
            } else {
                faute = egal_sans_casse(c, *ne) || !liste_contient(c, le);
            }
        }
        if (!faute) continue;
        s.ouvrir();
        nom_ligne(v, VL_CONNECTEUR, k, true);
        // The relation is shown as the user entered it, not with its empty parts filled in.
        fmt(v, ligne(v, VL_RELATION), texte_.c_str());
        nom_ligne(v, VL_TABLE_PARENT, e.parent, false);
        fmt(v, ligne(v, VL_LISTE), lp.c_str());
        nom_ligne(v, VL_TABLE_ENFANT, e.enfant, false);
        fmt(v, ligne(v, VL_LISTE), le.c_str());
        fmt(v, "$n");
    }
    s.fermer();
    progression(v, 5);
}

void val_connecteurs_recursifs(uni_validation* v)
{
    val_section s{v, 29};
    for (const ii& k : v->connecteurs) {
        progression(v, 1);
        std::string t;
        // A table joined to itself is accepted once the connector states a relation; whether that
        // relation is right is for val_sous_types_connecteurs to judge.
        if (relation(k, &t)) continue;
        extremites e = tables_de(k);
        if (!meme(e.parent, e.enfant)) continue;
        s.ouvrir();
        nom_ligne(v, VL_CONNECTEUR_SEUL, k, true);
        fmt(v, "$n");
    }
    s.fermer();
    progression(v, 5);
}

void val_entites_connecteurs(uni_validation* v)
{
    val_section s{v, 28};
    for (const ii& k : v->connecteurs) {
        progression(v, 1);
        std::string t, p, c;
        if (!relation(k, &t)) continue;
        relation_analyser(t, &p, &c);
        // An empty part passes, since identifiant_verifier returns 0 for it and it stands for the
        // table at that end.
        if (!identifiant_verifier(p) && !identifiant_verifier(c)) continue;
        s.ouvrir();
        nom_ligne(v, VL_CONNECTEUR, k, true);
        fmt(v, ligne(v, VL_ENTITE_PARENT), p.c_str());
        fmt(v, ligne(v, VL_ENTITE_ENFANT), c.c_str());
        fmt(v, "$n");
    }
    s.fermer();
    progression(v, 5);
}

// Finds pairs of tables joined by more than one connector without a relation. For each table it
// gathers the tables at the other end, one entry for each such connector, and an entry that occurs
// twice is a finding.
void val_paires(uni_validation* v)
{
    bd_base* b = g_uni.base;
    val_section s{v, 30};
    std::vector<ii> rapportees;
    auto dans = [](const std::vector<ii>& l, const ii& o) {
        return std::any_of(l.begin(), l.end(), [&](const ii& x) { return meme(x, o); });
    };
    for (const ii& t : v->tables) {
        std::vector<ii> autres;
        for (const ii& d : depot_voisins(b, t, A("table", "les_direction"))) {
            ii o = depot_joindre(b, d, A("direction", "le_table_etran"));
            // Recursive connectors are left out here. Tables already reported are too, so a pair
            // is not reported again from its other side: with two connectors between A and B, A
            // gathers B twice and is noted, and at B's turn A is skipped.
            if (ii_est_nul(&o) || meme(o, t) || dans(rapportees, o)) continue;
            std::string x;
            if (relation(depot_joindre(b, d, A("direction", "le_connecteur")), &x)) continue;
            autres.push_back(o);
        }
        for (size_t i = 0; i < autres.size(); ++i) {
            bool repete = false;
            for (size_t j = i + 1; j < autres.size();) {
                if (meme(autres[j], autres[i])) {
                    repete = true;
                    // `j` stays put, because the next entry moves into its place. All repeats go,
                    // so three connectors between two tables still make one finding.
                    autres.erase(autres.begin() + long(j));
                } else {
                    ++j;
                }
            }
            if (!repete) continue;
            rapportees.push_back(t);
            s.ouvrir();
            nom_ligne(v, VL_TABLE_PAIRE, t, false);
            nom_ligne(v, VL_TABLE_PAIRE, autres[i], false);
            fmt(v, "$n");
        }
    }
    s.fermer();
    progression(v, 5);
}

// Finds connectors of a table whose relations come to the same parent and child. Each table first
// gathers its connectors with a relation, then each one kept is compared with those after it.
void val_relations_uniques(uni_validation* v)
{
    bd_base* b = g_uni.base;
    struct garde {
        ii k;
        std::string texte_, parent, enfant;
    };
    val_section s{v, 31};
    std::vector<ii> vus;
    for (const ii& t : v->tables) {
        std::vector<garde> gardes;
        for (const ii& d : depot_voisins(b, t, A("table", "les_direction"))) {
            ii k = depot_joindre(b, d, A("direction", "le_connecteur"));
            // A connector is reached from both of its tables, and twice from one table when it is
            // recursive. `vus` spans all tables, so it is kept only where it is first met and
            // never compared with itself.
            if (ii_est_nul(&k) || std::any_of(vus.begin(), vus.end(), [&](const ii& x) { return meme(x, k); })) continue;
            std::string texte_;
            if (!relation(k, &texte_)) continue;
            ii autre = depot_joindre(b, d, A("direction", "le_table_etran"));
            bool enfant = depot_entier(b, d, A("direction", "est_enfant")) != 0;
            std::string nt = nom_teste(v, t).value_or(""), na = nom_teste(v, autre).value_or("");
            // The names at the parent and child ends are stored with the connector to stand in for
            // empty parts later. When the flag is set, `t` is the child and the other table the
            // parent.
            gardes.push_back({k, texte_, enfant ? na : nt, enfant ? nt : na});
            vus.push_back(k);
        }
        bool premier_t = true;
        for (size_t i = 0; i < gardes.size(); ++i) {
            const garde& g = gardes[i];
            std::string p, c;
            relation_analyser(g.texte_, &p, &c);
            // Empty parts are filled in before comparing, so with LINE as child table "VIP->" and
            // "VIP->LINE" count as the same relation.
            if (p.empty()) p = g.parent;
            if (c.empty()) c = g.enfant;
            bool premier_k = true;
            for (size_t j = i + 1; j < gardes.size();) {
                const garde& l = gardes[j];
                std::string lp, lc;
                relation_analyser(l.texte_, &lp, &lc);
                if (lp.empty()) lp = l.parent;
                if (lc.empty()) lc = l.enfant;
                bool double_ = egal_sans_casse(p, l.texte_) || (egal_sans_casse(p, lp) && egal_sans_casse(c, lc));
                if (!double_) {
                    ++j;
                    continue;
                }
                s.ouvrir();
                // The table's line comes once for each table and the connector's once for each
                // group of doubles; further doubles follow on the same line after a separator.
                if (premier_t) {
                    fmt(v, "$n$n");
                    ecrire(v, ligne(v, VL_TABLE_UNIQUE) + nom_de(t));
                    premier_t = false;
                }
                if (premier_k) {
                    fmt(v, "$n");
                    ecrire(v, ligne(v, VL_CONNECTEUR_UNIQUE) + nom_de(g.k));
                    fmt(v, "$n");
                    ecrire(v, ligne(v, VL_MEME_QUE) + nom_de(l.k));
                    premier_k = false;
                } else {
                    ecrire(v, ligne(v, VL_SEPARATEUR) + nom_de(l.k));
                }
                // The double is removed so that it does not begin a group of its own. `l` refers
                // to the erased place and must not be used after this, while `g` stays valid
                // because it lies before it.
                gardes.erase(gardes.begin() + long(j));
            }
        }
    }
    s.fermer();
    progression(v, 5);
}

void val_caracteres_sous_types(uni_validation* v)
{
    val_section s{v, 32};
    for (const ii& t : v->tables) {
        std::string l = sous_types(t);
        // The entries are taken untrimmed, so a blank beside a comma is part of the entry and is
        // tested like its other characters.
        for (const std::string& e : entrees(l, false)) {
            if (!identifiant_verifier(e)) continue;
            s.ouvrir();
            nom_ligne(v, VL_TABLE_UDF, t, true);
            fmt(v, ligne(v, VL_UDF_VALEUR_TABLE), champ_nom(CHAMP_SOUS_TYPES).c_str(), e.c_str());
            // One line for each table is enough: the first faulty entry is shown and the rest are
            // not tested.
            break;
        }
    }
    progression(v, 5);
}

void val_tables_sous_types(uni_validation* v)
{
    val_section s{v, 33};
    for (const ii& t : v->tables) {
        std::string l = sous_types(t);
        bool premier = true;
        for (const ii& u : v->tables) {
            // Each list is compared with the names of all the tables, its own included. A table
            // without a name becomes an empty string, which liste_contient never finds.
            if (!liste_contient(nom_teste(v, u).value_or(""), l)) continue;
            s.ouvrir();
            if (premier) {
                fmt(v, "$n$n");
                fmt(v, ligne(v, VL_LISTE_SOUS_TYPES), l.c_str());
                nom_ligne(v, VL_DE_TABLE, t, false);
                ecrire(v, ligne(v, VL_REFERENCE) + nom_de(u));
                premier = false;
            } else {
                ecrire(v, ligne(v, VL_SEPARATEUR) + nom_de(u));
            }
        }
    }
    s.fermer();
    progression(v, 5);
}

// Looks for a sub-type that appears in the lists of two tables. Each table with a list is compared
// with those after it, and for each pair the first common entry is enough.
void val_sous_types_partages(uni_validation* v)
{
    val_section s{v, 34};
    std::vector<std::string> rapportes;
    std::vector<std::pair<ii, std::string>> avec;
    for (const ii& t : v->tables) {
        std::string l = sous_types(t);
        if (!l.empty()) avec.push_back({t, l});
    }
    for (size_t i = 0; i < avec.size(); ++i) {
        bool premier = true;
        for (size_t j = i + 1; j < avec.size(); ++j) {
            std::string trouve;
            bool ok = false;
            for (const std::string& e : entrees(avec[i].second, true)) {
                if (e.empty()) continue;
                // Entries already reported are skipped only until this table has its first
                // finding; after that they may match again, so its other holders are listed too.
                // With X in the lists of T1, T2 and T3, T1 reports T2 and T3, and T2 then reports
                // nothing.
                if (premier && std::any_of(rapportes.begin(), rapportes.end(),
                                           [&](const std::string& r) { return egal_sans_casse(r, e); }))
                    continue;
                if (liste_contient(e, avec[j].second)) {
                    trouve = e;
                    ok = true;
                    break;
                }
            }
            if (!ok) continue;
            rapportes.push_back(trouve);
            s.ouvrir();
            if (premier) {
                fmt(v, "$n");
                fmt(v, ligne(v, VL_VALEUR_SOUS_TYPES), avec[i].second.c_str());
                nom_ligne(v, VL_DE_TABLE, avec[i].first, false);
                premier = false;
            }
            nom_ligne(v, VL_TROUVE_DANS, avec[j].first, false);
        }
    }
    s.fermer();
    progression(v, 5);
}

void val_sous_types_repetes(uni_validation* v)
{
    val_section s{v, 35};
    for (const ii& t : v->tables) {
        std::string l = sous_types(t);
        std::vector<std::string> e = entrees(l, true);
        bool repete = false;
        // Both loops stop at the first repeat, as a table is reported once with its whole list.
        // Empty entries do not count, so "A,,,B" passes.
        for (size_t i = 0; i < e.size() && !repete; ++i)
            for (size_t j = i + 1; j < e.size() && !repete; ++j) repete = !e[i].empty() && egal_sans_casse(e[i], e[j]);
        if (!repete) continue;
        s.ouvrir();
        nom_ligne(v, VL_TABLE_REDONDANTE, t, true);
        fmt(v, ligne(v, VL_LISTE), l.c_str());
        fmt(v, "$n");
    }
    s.fermer();
    progression(v, 5);
}

void val_occurrences(uni_validation* v)
{
    val_section s{v, 36};
    for (const ii& t : v->tables) {
        std::string min;
        // Presence is kept apart from the text, so a minimum that is present but empty is not
        // taken for an absent one; it then fails the number test.
        bool a_min = champ_valeur_lire(champ_nom(CHAMP_OCC_MIN).c_str(), t, &min) != 0;
        /* The maximum is held as text: a value that is no number cannot bound the minimum. */
        std::string max = rogner(valeur_lire(t, "volume_max").value_or(std::string()));
        bool a_max = !max.empty();
        // Both bounds absent is correct; one alone is a fault. With both present, each must be
        // digits only and the minimum no greater than the maximum: "2" and "10" pass, "10" and "9"
        // are reported, and so are "1" and "N". The number tests must precede nombre_comparer,
        // which assumes digits.
        bool correct = (!a_min && !a_max) || (a_min && a_max && unsigned_nombre(min) && unsigned_nombre(max) &&
                                              nombre_comparer(min, max) <= 0);
        if (correct) continue;
        s.ouvrir();
        nom_ligne(v, VL_TABLE_OCC, t, true);
        fmt(v, ligne(v, VL_OCC_MIN), min.c_str());
        fmt(v, ligne(v, VL_OCC_MAX), max.c_str());
        fmt(v, "$n");
    }
    s.fermer();
    progression(v, 5);
}
