/*
** modeller/shell/occs_listes.cpp  --  occurrences created from the program's data lists
**
** A run reads a range of data lists, prepares each concept once (its
** attributes from the descriptor list, its semantic key), finds every row's
** occurrence by that key and creates the ones that are missing.  Rows are
** remembered by (list, row) so that later rows, and later calls sharing the
** map, can link to them.  Tens of rows per new schema or diagram.
**
** Interface (occs_listes.h):  occs_map_allouer, occs_map_liberer, occs_map_nom_poser, occs_listes_lire,
**                             occs_listes_charger, occs_listes_charger2
*/
#include "modeller/shell/occs_listes.h"
#include "modeller/shell/shell.h"
#include "modeller/shell/shell_int.h"

#include "platform/base/erreur.h"
#include "platform/base/str.h"
#include "platform/base/sys_str.h"

#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

// Turns ranges of text lists into occurrences. Entry 0 of a list gives the number of a descriptor
// list, which preparer resolves into a concept, its attributes and its key; occs_listes_lire then
// cuts each row into fields, champ converts them, and the key search decides between reusing an
// occurrence and adding one. The occs_map carries the state between rows: prepared concepts,
// replacement names and the occurrence of each row read, which must be recorded before another row
// can link to it. A malformed entry raises through refuser and stops the run, with earlier rows
// already written.
struct prep_attr {
    const meta_attr* attr;
    int appelant;           /* the caller's value it takes, or -1 for a field */
};

struct prep_comp {
    const meta_comp* comp = nullptr;
    std::vector<prep_attr> attrs;
    // Null when the concept has no such collection; its rows are then added without any search.
    const meta_coll* cle = nullptr;
    const meta_attr* proprietaire = nullptr;    /* the key's owner link */
    std::vector<const meta_attr*> cles;         /* the key's other attributes, in order */
};

/* An entry without its comment and the blanks around it. */
std::string propre(const std::string& t)
{
    // "  12 3 # note" gives "12 3"; an entry holding only blanks or a comment gives an empty
    // string.
    std::string s = t.substr(0, t.find('#'));
    size_t d = s.find_first_not_of(" \t"), f = s.find_last_not_of(" \t");
    return d == std::string::npos ? std::string() : s.substr(d, f - d + 1);
}

[[noreturn]] void refuser(const char* quoi, uint32_t liste, uint32_t entree)
{
    // Entry 3 of list 40 is reported as "40 #3".
    std::string ou = std::to_string(liste) + " #" + std::to_string(entree);
    raise_erreur_avec_msg(qor_ctx(), ERR_PRECONDITION, quoi, ou.c_str());
}

uint32_t nombre(const std::string& t, uint32_t liste, uint32_t entree)
{
    uint32_t n = 0;
    if (t.empty() || str_to_udint(qor_ctx(), &n, t.c_str()) != 0) refuser("not a number in a data list", liste, entree);
    return n;
}

prep_comp preparer(uint32_t descripteur)
{
    contexte_module* ctx = qor_ctx();
    prep_comp p;
    uint32_t nb = sys_get_str_nb2(ctx, nullptr, descripteur);
    if (!nb) refuser("no descriptor list", descripteur, 0);
    p.comp = bd_pmcomp_from_numero_tf(ctx, nombre(propre(shell::liste(descripteur, 0)), descripteur, 0),
                                      bd_tool_filter(ctx));
    if (!p.comp) refuser("no concept of that number", descripteur, 0);
    for (uint32_t i = 1; i < nb; ++i) {
        std::string e = propre(shell::liste(descripteur, i));
        if (e.empty()) continue;
        // An entry is an attribute number, optionally followed by a space and the index of a
        // caller's value: "12" takes the row's next field (appelant -1), "12 1" takes caller value
        // 1 and uses up no field.
        size_t blanc = e.find(' ');
        prep_attr a{};
        a.attr = bd_pmattr_from_numero_tf(ctx, p.comp, nombre(e.substr(0, blanc), descripteur, i), bd_tool_filter(ctx));
        if (!a.attr) refuser("no attribute of that number", descripteur, i);
        a.appelant = blanc == std::string::npos ? -1 : int(nombre(propre(e.substr(blanc)), descripteur, i));
        p.attrs.push_back(a);
    }
    p.cle = bd_find_pmcoll_type_ordre(ctx, p.comp, 1, 2);
    if (p.cle)
        for (meta_attr_coll* ac : p.cle->ppmattr_coll) {
            // Sort order 0 marks the owner link. The others keep the collection's order, in which
            // occs_listes_lire passes their values to the index search.
            if (ac->ordre_tri == 0) p.proprietaire = ac->pmattr;
            else p.cles.push_back(ac->pmattr);
        }
    return p;
}

}  // namespace

struct occs_map {
    // Keyed by list and row: row 0 for a list that is one occurrence, the entry number from 1 for
    // a compact list.
    std::map<std::pair<uint32_t, uint32_t>, ii> lignes;
    std::map<uint32_t, prep_comp> comps;
    std::map<std::pair<uint32_t, uint32_t>, std::string> noms;     /* rows that take another name */
};

occs_map* occs_map_allouer()
{
    return new occs_map;
}

void occs_map_liberer(occs_map* map)
{
    delete map;
}

// Has effect only on rows read after the call. The row is numbered as in lignes, and a null name
// is stored as an empty text.
void occs_map_nom_poser(occs_map* map, uint32_t liste, uint32_t ligne, const char* nom)
{
    map->noms[{liste, ligne}] = nom ? nom : "";
}

namespace {

/* The value of one field for attribute `a`; null when empty. */
bd_valeur champ(bd_base* base, occs_map* map, const meta_attr* a, const std::string& t, uint32_t liste, uint32_t entree)
{
    contexte_module* ctx = base->ctx;
    bd_valeur v{};
    v.type = a->pmtype;
    v.flags = BD_VAL_NUL;
    if (t.empty()) return v;
    uint32_t define = a->pmtype->define;
    if (define == 10) {
        // The field is the number of a string, not the text itself; a blank string gives a null
        // value.
        std::string texte = shell::chaine(nombre(t, liste, entree));
        if (str_est_blanc(ctx, texte.c_str())) return v;
        v.flags = 0;
        str_to_chaine(ctx, bd_val(&v), texte.c_str());
        return v;
    }
    if (define == 7) {
        // "40.3" links to row 3 of list 40, and "40" alone to its row 0. A row not read yet gives
        // a null link, not an error, so lists must follow the ones they refer to.
        size_t point = t.find('.');
        uint32_t l = nombre(t.substr(0, point), liste, entree);
        uint32_t r = point == std::string::npos ? 0 : nombre(t.substr(point + 1), liste, entree);
        auto it = map->lignes.find({l, r});
        if (it == map->lignes.end()) return v;
        return bd_valeur_lien(a, &it->second);
    }
    std::string texte = t;
    if (define >= 16 && define <= 19) {
        /* A composite: its parts separated by the field's first character. */
        char sep = t[0];
        // Each list entry can thus choose a separator absent from its parts: "/a/b/c" becomes
        // "a,b,c", the form handed to from_str.
        texte = t.substr(1);
        for (char& c : texte)
            if (c == sep) c = ',';
    }
    v.flags = 0;
    if (from_str(ctx, bd_val(&v), v.type, texte.c_str()) != 0) refuser("a value its type refuses", liste, entree);
    return v;
}

void liberer(contexte_module* ctx, std::vector<bd_valeur>& valeurs)
{
    for (bd_valeur& v : valeurs) bd_mem_incr_decr(ctx, &v, 0);
}

}  // namespace

uint32_t occs_listes_lire(bd_base* base, occs_map* map, int reappliquer, uint32_t premiere, uint32_t derniere,
                          const ii* const* valeurs, uint32_t nb_valeurs)
{
    contexte_module* ctx = base->ctx;
    uint32_t crees = 0;
    for (uint32_t l = premiere; l <= derniere; ++l) {
        uint32_t nb = sys_get_str_nb2(ctx, nullptr, l);
        // A number in the range with no list behind it is skipped, so ranges may have holes.
        if (!nb) continue;
        std::string tete = propre(shell::liste(l, 0));
        // A head such as "50 *" means descriptor 50 with one occurrence per following entry.
        // Without the star the whole list is one occurrence, and entries 1 onwards are its fields.
        bool compact = !tete.empty() && tete.back() == '*';
        if (compact) tete = propre(tete.substr(0, tete.size() - 1));
        uint32_t d = nombre(tete, l, 0);
        auto it = map->comps.find(d);
        if (it == map->comps.end()) it = map->comps.emplace(d, preparer(d)).first;
        const prep_comp& p = it->second;
        uint32_t nb_lignes = compact ? nb - 1 : 1;
        for (uint32_t ligne = 0; ligne < nb_lignes; ++ligne) {
            /* The fields of this occurrence, in descriptor order. */
            std::vector<std::string> champs;
            if (compact) {
                std::string r = shell::liste(l, ligne + 1);
                // An empty entry makes no row but keeps its number, so links to the rows after it
                // stay right.
                if (r.empty()) continue;
                // The row's first character is its separator. "|a||c" gives "a", "" and "c": empty
                // fields are kept because fields are matched to attributes by position.
                char sep = r[0];
                size_t debut = 1;
                for (;;) {
                    size_t fin = r.find(sep, debut);
                    champs.push_back(r.substr(debut, fin == std::string::npos ? std::string::npos : fin - debut));
                    if (fin == std::string::npos) break;
                    debut = fin + 1;
                }
            } else {
                for (uint32_t i = 1; i < nb; ++i) champs.push_back(shell::liste(l, i));
            }
            std::vector<bd_valeur> vals;
            // Frees the values on every way out of the row, including a skip or an exception from
            // a refused field.
            a_la_sortie vider([&] { liberer(ctx, vals); });
            size_t suivant = 0;
            uint32_t entree = compact ? ligne + 1 : 1;
            for (const prep_attr& a : p.attrs) {
                if (a.appelant >= 0) {
                    // A caller value beyond those supplied is passed on as a null pointer.
                    const ii* x = uint32_t(a.appelant) < nb_valeurs ? valeurs[a.appelant] : nullptr;
                    vals.push_back(bd_valeur_lien(a.attr, x));
                    continue;
                }
                // Fields missing at the end of a row read as empty and so give null values.
                std::string t = suivant < champs.size() ? champs[suivant] : std::string();
                ++suivant;
                // Serves the error text only: in a list of one occurrence field n is entry n,
                // while a compact row stays on its own entry.
                if (!compact) entree = uint32_t(suivant);
                vals.push_back(champ(base, map, a.attr, t, l, entree));
            }
            if (auto n = map->noms.find({l, compact ? ligne + 1 : 0}); n != map->noms.end())
                for (size_t i = 0; i < p.attrs.size(); ++i) {
                    if (std::strcmp(p.attrs[i].attr->nom, "nom") != 0) continue;
                    /* The row's name is set before its key is sought, so that it makes a row of its own. */
                    bd_mem_incr_decr(ctx, &vals[i], 0);
                    vals[i] = bd_valeur{};
                    vals[i].type = p.attrs[i].attr->pmtype;
                    if (from_str(ctx, bd_val(&vals[i]), vals[i].type, n->second.c_str()) != 0)
                        refuser("a name its type refuses", l, entree);
                }
            auto valeur_de = [&](const meta_attr* x) -> const bd_valeur* {
                for (size_t i = 0; i < p.attrs.size(); ++i)
                    if (p.attrs[i].attr == x && !(vals[i].flags & BD_VAL_NUL)) return &vals[i];
                return nullptr;
            };
            ii occ{};
            bool trouve = false;
            // Without a key, an owner link in it or a non-null owner value no search is made, and
            // the row is added again on each run.
            if (p.cle && p.proprietaire) {
                const bd_valeur* proprio = valeur_de(p.proprietaire);
                if (proprio) {
                    ii owner{};
                    owner.type = bd_type_ii();
                    ii_poser(&owner, *static_cast<const db_objet*>(bd_val(proprio)));
                    std::vector<const void*> cles;
                    // Sized in full beforehand: cles keeps addresses of its elements, which
                    // growing the vector would leave dangling.
                    std::vector<ii> liens(p.cles.size());
                    for (size_t k = 0; k < p.cles.size(); ++k) {
                        const bd_valeur* v = valeur_de(p.cles[k]);
                        if (v && p.cles[k]->pmtype->define == 7) {
                            liens[k].type = bd_type_ii();
                            ii_poser(&liens[k], *static_cast<const db_objet*>(bd_val(v)));
                            cles.push_back(&liens[k]);
                        } else {
                            // A key part that is null or not in the descriptor is passed as a null
                            // pointer.
                            cles.push_back(v ? bd_val(v) : nullptr);
                        }
                    }
                    trouve = bdut_find_in_index_indirect(base, &owner, p.cle, &occ, cles.data()) != 0;
                }
            }
            if (!trouve) {
                bdut_add(base, &occ, p.comp);
                ++crees;
            }
            // An occurrence found by its key keeps its values unless reappliquer is set; even then
            // a null field does not erase what is there.
            if (!trouve || reappliquer) {
                for (size_t i = 0; i < p.attrs.size(); ++i) {
                    if (vals[i].flags & BD_VAL_NUL) continue;
                    // The local copy goes to the write, and the original is flagged null first, so
                    // that vider does not release the same value again even if the write throws.
                    bd_valeur v = vals[i];
                    vals[i].flags = BD_VAL_NUL;     /* the write consumes it */
                    bdut_modifier(base, &occ, p.attrs[i].attr, &v);
                }
            }
            // Recorded for found rows as well as added ones, so links resolve the same way on a
            // second run.
            map->lignes[{l, compact ? ligne + 1 : 0}] = occ;
        }
    }
    return crees;
}

namespace {

uint32_t charger(bd_base* base, occs_map* map, ii* sortie, int reappliquer, uint32_t premiere, uint32_t derniere,
                 const ii* v0, const ii* v1)
{
    // Stands in when the caller gives no map; links then reach only rows read in this same call.
    occs_map local;
    occs_map* m = map ? map : &local;
    const ii* valeurs[2] = {v0, v1};
    uint32_t n = occs_listes_lire(base, m, reappliquer, premiere, derniere, valeurs, 2);
    if (sortie) {
        // Only a list holding a single occurrence has a row 0. If the first list is compact or
        // absent, the caller gets a null identifier.
        auto it = m->lignes.find({premiere, 0});
        if (it != m->lignes.end()) *sortie = it->second;
        else *sortie = ii{II_NUL, bd_type_ii(), 0, 0};
    }
    return n;
}

}  // namespace

// Returns the number of occurrences added, not of rows read: 5 rows of which 2 exist give 3, and
// those 2 are left unchanged.
uint32_t occs_listes_charger(bd_base* base, occs_map* map, ii* sortie, uint32_t premiere, uint32_t derniere,
                             const ii* valeur0, const ii* valeur1)
{
    return charger(base, map, sortie, 0, premiere, derniere, valeur0, valeur1);
}

uint32_t occs_listes_charger2(bd_base* base, occs_map* map, ii* sortie, int reappliquer, uint32_t premiere,
                              uint32_t derniere, const ii* valeur0, const ii* valeur1)
{
    return charger(base, map, sortie, reappliquer, premiere, derniere, valeur0, valeur1);
}
