/*
** modeller/modelfile/nettoyage.cpp  --  the cleanup rules, their searches and the deletion of what they find
**
** A rule of the first kind lists the occurrences of a concept, under the
** schema or the project, that a link of theirs leads nowhere; the fixed
** rules search by themselves (tables without connectors that are not views,
** keys without members, derived columns that lost their source, project
** objects that nothing uses, ...).  Typical load: a few thousand
** occurrences per schema, each rule one walk over its concept.
**
** Interface (nettoyage.h):  nettoyage_regles_construire, nettoyage_collecter, nettoyage_detruire,
**                           nettoyage_suivre, nettoyage_suivre_fin
** Calls:  modeller/shell (meta-model names, errors), modelfile/coll.h (the occurrences' texts),
**         repository/ (vqdb40)
*/
#include "modeller/modelfile/nettoyage.h"
#include "modeller/modelfile/coll.h"
#include "modeller/modelfile/modelfile_int.h"

#include "modeller/diagram/diagramme.h"

#include "modeller/shell/erreurs.h"
#include "modeller/shell/shell.h"
#include "modeller/shell/shell_int.h"
#include "modeller/shell/textes_meta.h"

#include "platform/base/erreur.h"
#include "repository/api/ii_membres.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

using shell::attr_si;
using shell::comp_si;

/* Texts of the fixed rules. */
enum : uint32_t {
    // These numbers also work as keys: usage_collecter switches on them, and
    // nettoyage_regles_construire finds the rows of REGLES_META that carry 10006 and 10007 by the
    // first two. A changed number has to change in the table as well.
    R_SANS_CONNECTEURS = 10006, R_SANS_COLONNES = 10007, R_CLES_VIDES = 21020, R_DERIVEES_FN = 21021,
    R_DERIVEES_COPIE = 21022, R_DOMAINES = 8300, R_ITEMS = 8301, R_STRUCTURES = 8302, R_CATEG_CORRESP = 8303,
    R_STRUCTURES_VIDES = 8304, R_CATEG_COMP = 8305, R_COMPOSANTES = 8306, R_ENSEMBLES = 8307,
};
/* A key of kind "copy source". */
constexpr uint32_t CLE_SOURCE_COPIE = 7;
/* The target system that no rule lists. */
constexpr uint32_t SGBD_PROTEGE = 18;
// Longest label kept for a row. The buffer that ajouter fills is 16 bytes larger, and the text is
// cut to this length afterwards.
constexpr size_t LIBELLE_MAX = 240;

/* The rules on a missing link, in the meta-model's order: concept, link, tool mask, text. */
struct regle_meta {
    // Names resolved when the rules are built; a row whose concept or link the meta-model lacks
    // gives no rule.
    const char *comp, *lien;
    // One bit in common between `masque` and the tool filter is enough to keep the row.
    uint32_t masque, texte;
};
// The six links to a super-object hold the texts 10000 to 10005 without a gap, because
// nettoyage_regles_construire removes them as one range when the schema has no super-schema.
const regle_meta REGLES_META[] = {
    {"action", "le_action_su", 2, 10000},       {"contrainte", "le_contrainte_su", 2, 10001},
    {"choix", "le_choix_su", 2, 10002},         {"colonne", "le_colonne_su", 2, 10003},
    {"direction", "le_direction_su", 2, 10004}, {"table", "le_table_su", 2, 10005},
    {"table", "les_direction", 2, 10006},       {"table", "les_colonne", 2, 10007},
    {"choix", "les_direction", 2, 10008},       {"caracter_cplt", "les_val_car_cplt", 1, 10009},
    {"caract", "le_domaine", 1, 10010},         {"item_commun", "le_domaine", 1, 10011},
    {"domaine", "le_type_base", 1, 10012},      {"type_base", "les_domaine", 1, 10013},
    {"caract", "le_item_commun", 1, 10014},     {"sgbd", "les_type_base", 1, 10015},
    {"sgbd", "les_domaine", 1, 10016},          {"ressource", "les_ress_proc", 4, 10017},
    {"entite_extern", "les_pres_ent_ext", 4, 10018}, {"depot", "les_pres_depot", 4, 10019},
};

contexte_module* ctx() { return qor_ctx(); }

// The members of `o` through `a`, without the null ones. A null attribute or occurrence gives an
// empty list, so callers pass the result of attr_si or suivre without testing it.
std::vector<ii> membres(bd_base* base, const ii& o, const meta_attr* a)
{
    std::vector<ii> v;
    if (!a || ii_est_nul(&o)) return v;
    v = ii_membres(base, &o, a);
    std::erase_if(v, [](const ii& x) { return ii_est_nul(&x) != 0; });
    return v;
}

// True when at least one occurrence stands at the other end of the link. The prefix of the
// attribute's name picks the method: a "le_" link is joined and its target tested, any other is
// counted. A null attribute answers false, which a collector reads as a missing link; that is why
// rules without a resolved link are dropped when the rules are built.
bool lie(bd_base* base, const ii& o, const meta_attr* a)
{
    if (!a) return false;
    if (std::strncmp(a->nom, "le_", 3) == 0) {
        ii x{};
        return bdut_join(base, &o, a, &x) != 0 && !ii_est_nul(&x);
    }
    uint32_t n = 0;
    bdut_nb_voisins(base, &o, a, &n);
    return n != 0;
}

// The target of a single link, or an occurrence flagged II_NUL when the attribute is null or the
// join fails. After a failed join `x` is reset, so that nothing the join may have written reaches
// the caller; callers test the result with ii_est_nul.
ii suivre(bd_base* base, const ii& o, const meta_attr* a)
{
    ii x{};
    x.flags = II_NUL;
    if (!a || !bdut_join(base, &o, a, &x)) {
        x = ii{};
        x.flags = II_NUL;
    }
    return x;
}

// The integer value of an attribute. A null attribute and a null value both read as 0, so callers
// cannot tell them from a stored zero. The value's reference is released only after the number has
// been taken out of it.
uint32_t entier(bd_base* base, const ii& o, const meta_attr* a)
{
    if (!a) return 0;
    bd_valeur v{};
    bdut_consulter(base, &o, a, &v);
    const uint32_t n = (v.flags & BD_VAL_NUL) ? 0 : shell::entier_de(v);
    bd_mem_incr_decr(ctx(), &v, 0);
    return n;
}

/* The owner of a rule's occurrences: the schema for the schema side, else the project. */
const ii& proprietaire(const nettoyage_rec* r, const nettoyage_regle* g) { return g->genre ? r->projet : r->schema; }

// Adds a row to `candidats` and `libelles`, which must stay parallel: the deletion and the trigger
// use one index for both. An object already listed is skipped, since several rules can find it: a
// table with neither connectors nor columns matches 10006 and 10007 but gets one row. The search
// is linear, so the cost grows with the square of the rows found.
void ajouter(nettoyage_rec* r, const ii& o)
{
    for (const ii& c : r->candidats)
        if (c.objet == o.objet) return;
    char t[LIBELLE_MAX + 16] = "";
    attr_valeur_texte(t, sizeof t, reinterpret_cast<const bd_valeur*>(&o), nullptr, 0);
    nettoyage_candidat c;
    c.libelle = std::string(t).substr(0, LIBELLE_MAX);
    c.comp = ii_to_pmcomp(r->base, o.objet);
    r->candidats.push_back(o);
    r->libelles.push_back(std::move(c));
}

/* The owner's list of a concept: `repres_velq.les_<concept>` or `projet.les_<concept>`. */
const meta_attr* liste_de(const nettoyage_regle* g)
{
    // For the concept "table" on the schema side this looks up repres_velq.les_table. The result
    // is null when the owner has no such list, and membres then returns nothing.
    const std::string n = std::string("les_") + g->comp->nom;
    return attr_si(g->genre ? "projet" : "repres_velq", n.c_str());
}

/* ---- collectors ---------------------------------------------------------------- */

void meta_collecter(const nettoyage_regle* g, nettoyage_rec* r)
{
    // Stays null for every concept but "sgbd", which turns the SGBD_PROTEGE test off for the
    // others.
    const meta_attr* id = std::strcmp(g->comp->nom, "sgbd") == 0 ? attr_si("sgbd", "id") : nullptr;
    for (const ii& o : membres(r->base, proprietaire(r, g), liste_de(g))) {
        if (lie(r->base, o, g->lien)) continue;
        if (id && entier(r->base, o, id) == SGBD_PROTEGE) continue;
        ajouter(r, o);
    }
}

/* 10006 / 10007: the schema's tables that are not views. */
void tables_collecter(const nettoyage_regle* g, nettoyage_rec* r)
{
    // Only tables whose `est_vue` reads 0 go on to the link test, and a null value reads as 0 too.
    const meta_attr* vue = attr_si("table", "est_vue");
    for (const ii& t : membres(r->base, r->schema, attr_si("repres_velq", "les_table"))) {
        if (entier(r->base, t, vue)) continue;
        if (!lie(r->base, t, g->lien)) ajouter(r, t);
    }
}

bool cle_sans_membre(bd_base* base, const ii& k) { return !lie(base, k, attr_si("combinaison", "les_comb_coln")); }

// Reports keys of category 0 or 3 that have neither member columns nor an entry in `les_comb_dir`.
// A key whose category is null reads as 0 and is therefore examined too; keys of other categories
// are left out even when empty.
void cles_collecter(const nettoyage_regle*, nettoyage_rec* r)
{
    const meta_attr* categorie = attr_si("combinaison", "categorie");
    for (const ii& k : membres(r->base, r->schema, attr_si("repres_velq", "les_combinaison"))) {
        const uint32_t c = entier(r->base, k, categorie);
        if ((c == 0 || c == 3) && cle_sans_membre(r->base, k) && !lie(r->base, k, attr_si("combinaison", "les_comb_dir")))
            ajouter(r, k);
    }
}

// A column flagged `est_deriv_fn` has lost its source when its `le_combinaison` link is null or
// when the key it leads to has no members left.
void derivees_fn_collecter(const nettoyage_regle*, nettoyage_rec* r)
{
    for (const ii& c : membres(r->base, r->schema, attr_si("repres_velq", "les_colonne"))) {
        if (!entier(r->base, c, attr_si("colonne", "est_deriv_fn"))) continue;
        const ii k = suivre(r->base, c, attr_si("colonne", "le_combinaison"));
        if (ii_est_nul(&k) || cle_sans_membre(r->base, k)) ajouter(r, c);
    }
}

/* A member of a "copy source" key. */
bool source_de_copie(bd_base* base, const ii& colonne)
{
    // The link between a column and a key passes through a `comb_coln` occurrence, so each
    // membership is followed one step further to read the category of its key.
    for (const ii& m : membres(base, colonne, attr_si("colonne", "les_comb_coln"))) {
        const ii k = suivre(base, m, attr_si("comb_coln", "le_combinaison"));
        if (!ii_est_nul(&k) && entier(base, k, attr_si("combinaison", "categorie")) == CLE_SOURCE_COPIE) return true;
    }
    return false;
}

// Looks for a copy source on the column itself, then on each column above it through
// `le_colonne_su`. With c under p under g, a "copy source" key on g is enough to keep c; c is
// listed only when the whole chain has none.
void derivees_copie_collecter(const nettoyage_regle*, nettoyage_rec* r)
{
    const meta_attr* su = attr_si("colonne", "le_colonne_su");
    for (const ii& c : membres(r->base, r->schema, attr_si("repres_velq", "les_colonne"))) {
        if (!entier(r->base, c, attr_si("colonne", "est_deriv_cpy"))) continue;
        bool source = false;
        std::set<db_objet> vus;
        // `vus` ends the climb when a column comes round again, so a chain that loops back on
        // itself cannot run for ever.
        for (ii x = c; !ii_est_nul(&x) && vus.insert(x.objet).second; x = suivre(r->base, x, su))
            if (source_de_copie(r->base, x)) {
                source = true;
                break;
            }
        if (!source) ajouter(r, c);
    }
}

/* The links that use an occurrence of `cible`: the named ones, and every
** single link of a schema-level concept toward it; each seen from the
** target's side (its inverse list). */
std::vector<const meta_attr*> usages(const meta_comp* cible, std::initializer_list<std::pair<const char*, const char*>> noms)
{
    std::vector<const meta_attr*> v;
    // Keeps the attribute at the far end of the link, because the question is asked from the
    // target: for caract.le_domaine it is the domain's own list that lie will count. A link
    // without a complete inverse is passed over, and one found both by name and by the walk is
    // kept once.
    auto inverse_ajouter = [&](const meta_attr* a) {
        if (!a || !a->pmdir || !a->pmdir->pmdir_dest || !a->pmdir->pmdir_dest->pmattr) return;
        const meta_attr* inv = a->pmdir->pmdir_dest->pmattr;
        if (std::find(v.begin(), v.end(), inv) == v.end()) v.push_back(inv);
    };
    for (const auto& [c, a] : noms) inverse_ajouter(attr_si(c, a));
    const bd_meta_classe* classe = bd_meta_classe_de(ctx(), MC_comp);
    const uint32_t filtre = bd_tool_filter(ctx());
    for (uint32_t i = 0; i < nb_meta_filtre(ctx(), filtre, classe); ++i) {
        const auto* c = static_cast<const meta_comp*>(ptr_meta_filtre(ctx(), filtre, classe, i));
        // Having a `le_repres_velq` attribute is what marks a concept as schema-level here.
        // Concepts without it are skipped, so their links count only when the caller names them.
        if (!bd_pmattr_from_nom_tf(ctx(), c, "le_repres_velq", filtre)) continue;
        for (const meta_attr* a : c->ppmattr)
            if (a && std::strncmp(a->nom, "le_", 3) == 0 && a->pmdir && a->pmdir->pmcomp_dest == cible &&
                std::strcmp(a->nom, "le_repres_velq") != 0)
                inverse_ajouter(a);
    }
    return v;
}

bool utilise(bd_base* base, const ii& o, const std::vector<const meta_attr*>& liens)
{
    return std::any_of(liens.begin(), liens.end(), [&](const meta_attr* a) { return lie(base, o, a); });
}

// Reads the rows gathered so far, whichever rule added them, so the answer can change as the
// collection goes on.
bool candidat(const nettoyage_rec* r, const ii& o)
{
    return std::any_of(r->candidats.begin(), r->candidats.end(), [&](const ii& c) { return c.objet == o.objet; });
}

// Lower-cases byte by byte. The cast is needed because std::tolower is undefined for negative
// values, which a plain char above 127 may give.
std::string minuscules(std::string t)
{
    for (char& c : t) c = char(std::tolower(static_cast<unsigned char>(c)));
    return t;
}

/* Common items not used, when the current diagram's schema generates an
** application: items that a key member of the project names through its
** bridge text are kept; an item named like its domain goes first, and one
** named like a domain (or without one) goes only when every other item of
** that domain name goes too. */
void items_pont_collecter(nettoyage_rec* r, const std::vector<ii>& inutilises)
{
    bd_base* base = r->base;
    std::set<std::string> ponts;
    for (const ii& schema : membres(base, r->projet, attr_si("projet", "les_repres_velq")))
        for (const ii& k : membres(base, schema, attr_si("repres_velq", "les_combinaison")))
            for (const ii& m : membres(base, k, attr_si("combinaison", "les_comb_coln"))) {
                // The bridge name is what follows the first 0x7F byte: "A", 0x7F, "Client" gives
                // "client". A text without that byte names no item. Every schema of the project is
                // read, not just the current one.
                const std::string info = shell::lire_texte(base, &m, attr_si("comb_coln", "info_pont"));
                const size_t del = info.find('\x7F');
                if (del != std::string::npos) ponts.insert(minuscules(info.substr(del + 1)));
            }
    const meta_attr* nom = attr_si("item_commun", "nom");
    const meta_attr* domaine = attr_si("item_commun", "le_domaine");
    const meta_attr* nom_domaine = attr_si("domaine", "nom");
    const meta_attr* pont = attr_si("item_commun", "s_id_pont");
    struct item {
        ii o;
        std::string nom, domaine;
        bool a_domaine;
    };
    // `a_domaine` is kept apart from the domain's name, so that an item without a domain is not
    // confused with one whose domain has an empty name.
    auto lire = [&](const ii& o) {
        const ii d = suivre(base, o, domaine);
        return item{o, minuscules(shell::lire_texte(base, &o, nom)),
                    ii_est_nul(&d) ? std::string() : minuscules(shell::lire_texte(base, &d, nom_domaine)), !ii_est_nul(&d)};
    };
    std::vector<item> libres;
    for (const ii& o : inutilises) {
        // An item with no bridge text, or whose text no key member names, stays open to deletion.
        // Both sides are in lower case, so the comparison ignores case.
        if (pont && !shell::est_nul(base, &o, pont) && ponts.count(minuscules(shell::lire_texte(base, &o, pont)))) continue;
        libres.push_back(lire(o));
    }
    // This pass has to come before the next one, which skips the items already listed and asks
    // candidat about the others of the same domain name.
    for (const item& i : libres)
        if (i.a_domaine && i.nom == i.domaine) ajouter(r, i.o);
    // Holds all the project's items, used ones and those kept by a bridge included, because any of
    // them can hold back an item of the same domain name below.
    std::vector<item> tous;
    for (const ii& o : membres(base, r->projet, attr_si("projet", "les_item_commun"))) tous.push_back(lire(o));
    for (const item& i : libres) {
        if (candidat(r, i.o)) continue;
        if (i.a_domaine && i.nom != i.domaine) {
            ajouter(r, i.o);
            continue;
        }
        const std::string cle = i.a_domaine ? i.domaine : i.nom;
        // Example: an unused item "city" without a domain is kept as long as another item whose
        // domain is named "city" is not among the candidates; if no other item has such a domain,
        // "city" is listed.
        const bool seul = std::all_of(tous.begin(), tous.end(), [&](const item& x) {
            return x.o.objet == i.o.objet || !x.a_domaine || x.domaine != cle || candidat(r, x.o);
        });
        if (seul) ajouter(r, i.o);
    }
}

/* The schema of the current diagram window generates an application. */
bool generation_application(bd_base* base)
{
    // False when the attribute is missing or no schema is current; usage_collecter then lists the
    // unused items without the bridge and name tests.
    ii schema{};
    const meta_attr* a = attr_si("repres_velq", "s_gen_appl");
    return a && schema_courant_get(&schema) && !ii_est_nul(&schema) && entier(base, schema, a) == 1;
}

// One collector for the five "not used" rules: the rule's text number picks the links that count
// as a use, and an object that none of them reaches is unused. A number absent from the switch
// collects nothing, so a new rule of this kind needs its own case.
void usage_collecter(const nettoyage_regle* g, nettoyage_rec* r)
{
    std::vector<const meta_attr*> liens;
    switch (g->texte) {
    case R_DOMAINES:
        liens = usages(g->comp, {{"caract", "le_domaine"}, {"item_commun", "le_domaine"}, {"sous_struct", "le_domaine"}});
        break;
    case R_ITEMS: liens = usages(g->comp, {{"caract", "le_item_commun"}, {"sous_struct", "le_item_commun"}}); break;
    case R_STRUCTURES:
        liens = usages(g->comp, {{"composante", "le_structure"}, {"sous_struct", "le_structure"}});
        break;
    case R_CATEG_CORRESP: liens = usages(g->comp, {{"correspond", "le_categ_corresp"}}); break;
    case R_CATEG_COMP: liens = usages(g->comp, {{"composante", "le_categ_comp"}}); break;
    default: return;
    }
    // The unused objects are gathered first and added later, because items_pont_collecter has to
    // weigh the whole list before it decides on any item.
    std::vector<ii> inutilises;
    for (const ii& o : membres(r->base, r->projet, liste_de(g)))
        if (!utilise(r->base, o, liens)) inutilises.push_back(o);
    if (g->texte == R_ITEMS && generation_application(r->base)) {
        items_pont_collecter(r, inutilises);
        return;
    }
    for (const ii& o : inutilises) ajouter(r, o);
}

// A structure's content hangs from its node: the structure is empty when the node is missing or
// has no children in `les_sous_struct_fils`.
void structures_vides_collecter(const nettoyage_regle*, nettoyage_rec* r)
{
    for (const ii& s : membres(r->base, r->projet, attr_si("projet", "les_structure"))) {
        const ii n = suivre(r->base, s, attr_si("structure", "le_noeud_struct"));
        if (ii_est_nul(&n) || !lie(r->base, n, attr_si("noeud_struct", "les_sous_struct_fils"))) ajouter(r, s);
    }
}

// Lists components with neither characteristics nor a structure; one of the two is enough to keep
// them. Those whose category has `est_velquor` set are exempt, whatever they contain.
void composantes_collecter(const nettoyage_regle*, nettoyage_rec* r)
{
    for (const ii& c : membres(r->base, r->projet, attr_si("projet", "les_composante"))) {
        const ii cat = suivre(r->base, c, attr_si("composante", "le_categ_comp"));
        if (!ii_est_nul(&cat) && entier(r->base, cat, attr_si("categ_comp", "est_velquor"))) continue;
        if (!lie(r->base, c, attr_si("composante", "les_caract")) && !lie(r->base, c, attr_si("composante", "le_structure")))
            ajouter(r, c);
    }
}

// Lists the sets without components, except those that stand for a diagram. `type_role` holds the
// number of the concept the role belongs to, so it is compared with that of repres_velq before
// `est_diagramme` is read on the role.
void ensembles_collecter(const nettoyage_regle*, nettoyage_rec* r)
{
    const meta_comp* schema = comp_si("repres_velq");
    for (const ii& p : membres(r->base, r->projet, attr_si("projet", "les_represent"))) {
        if (lie(r->base, p, attr_si("represent", "les_composante"))) continue;
        if (schema && entier(r->base, p, attr_si("represent", "type_role")) == schema->numero) {
            const ii role = suivre(r->base, p, attr_si("represent", "le_role"));
            if (!ii_est_nul(&role) && entier(r->base, role, attr_si("repres_velq", "est_diagramme"))) continue;
        }
        ajouter(r, p);
    }
}

// Tells the concept of an occurrence by name. The null test comes first, so that a record without
// a schema or without a project simply loses the rules of that side.
bool est_de(bd_base* base, const ii& o, const char* nom)
{
    if (ii_est_nul(&o)) return false;
    const meta_comp* c = ii_to_pmcomp(base, o.objet);
    return c && std::strcmp(c->nom, nom) == 0;
}

// Adds a rule outside the table, or nothing when the meta-model lacks the concept. `lien` may stay
// null because the collectors registered this way never read it.
void fixe(nettoyage_rec* r, const char* comp, uint32_t texte, void (*f)(const nettoyage_regle*, nettoyage_rec*),
          uint32_t genre, const meta_attr* lien = nullptr)
{
    const meta_comp* c = comp_si(comp);
    if (!c) return;
    nettoyage_regle g;
    g.comp = c;
    g.lien = lien;
    g.texte = texte;
    g.collecteur = f;
    g.genre = genre;
    r->regles.push_back(g);
}

}  // namespace

// Rebuilds the list from the record's schema, project and the current tool filter. Positions in
// `r->regles` are what nettoyage_collecter and nettoyage_suivre receive, so positions taken before
// a rebuild no longer hold.
void nettoyage_regles_construire(nettoyage_rec* r)
{
    r->regles.clear();
    bd_base* base = r->base;
    const bool schema = est_de(base, r->schema, "repres_velq");
    const bool projet = est_de(base, r->projet, "projet");
    const uint32_t filtre = bd_tool_filter(ctx());
    /* Rules on a missing link: the schema's first, then the project's. */
    for (uint32_t genre : {0u, 1u}) {
        if ((genre == 0 && !schema) || (genre == 1 && !projet)) continue;
        for (const regle_meta& m : REGLES_META) {
            if (!(m.masque & filtre)) continue;
            nettoyage_regle g;
            g.comp = comp_si(m.comp);
            g.lien = g.comp ? attr_si(m.comp, m.lien) : nullptr;
            if (!g.lien) continue;
            // The side comes from the meta-model, not from the table: a concept listed by
            // repres_velq belongs to the schema, even if the project lists it too. The others need
            // a list in `projet`, or the row is dropped.
            g.genre = attr_si("repres_velq", (std::string("les_") + m.comp).c_str()) ? 0 : 1;
            if (g.genre != genre || (genre == 1 && !attr_si("projet", (std::string("les_") + m.comp).c_str()))) continue;
            g.texte = m.texte;
            g.collecteur = &meta_collecter;
            r->regles.push_back(g);
        }
    }
    if (schema) {
        /* A root schema has no super-objects to lose. */
        const ii super = suivre(base, r->schema, attr_si("repres_velq", "le_repres_velq_su"));
        if (ii_est_nul(&super))
            std::erase_if(r->regles, [](const nettoyage_regle& g) { return g.texte >= 10000 && g.texte <= 10005; });
        fixe(r, "combinaison", R_CLES_VIDES, &cles_collecter, 0);
        fixe(r, "colonne", R_DERIVEES_FN, &derivees_fn_collecter, 0);
        fixe(r, "colonne", R_DERIVEES_COPIE, &derivees_copie_collecter, 0);
        // The two table rules were built with meta_collecter like their neighbours; the exchange
        // makes them leave views out. They keep their own `lien`, which tables_collecter tests.
        for (nettoyage_regle& g : r->regles)
            if (g.genre == 0 && (g.texte == R_SANS_CONNECTEURS || g.texte == R_SANS_COLONNES)) g.collecteur = &tables_collecter;
    }
    if (projet) {
        fixe(r, "item_commun", R_ITEMS, &usage_collecter, 1);
        fixe(r, "structure", R_STRUCTURES, &usage_collecter, 1);
        fixe(r, "structure", R_STRUCTURES_VIDES, &structures_vides_collecter, 1);
        fixe(r, "domaine", R_DOMAINES, &usage_collecter, 1);
        fixe(r, "represent", R_ENSEMBLES, &ensembles_collecter, 1);
        fixe(r, "composante", R_COMPOSANTES, &composantes_collecter, 1);
        fixe(r, "categ_comp", R_CATEG_COMP, &usage_collecter, 1);
        fixe(r, "categ_corresp", R_CATEG_CORRESP, &usage_collecter, 1);
    }
}

// Starts from an empty list and runs the chosen rules in the order given, which is also the order
// of the rows. Positions out of range are ignored. `r->rangs` still describes the previous list
// until nettoyage_suivre is called again.
void nettoyage_collecter(nettoyage_rec* r, const std::vector<size_t>& regles)
{
    r->candidats.clear();
    r->libelles.clear();
    for (size_t i : regles)
        if (i < r->regles.size() && r->regles[i].collecteur) r->regles[i].collecteur(&r->regles[i], r);
}

// Deletes the chosen rows in a single transaction; `lignes` holds positions in `candidats`.
// Answers the number of occurrences deleted by name, without those that went along with them, or
// -1 when an error was raised and process_db_error dealt with it. Rows are never removed, only
// marked `parti`, so positions stay valid.
int32_t nettoyage_detruire(nettoyage_rec* r, const std::vector<size_t>& lignes)
{
    bd_base* base = r->base;
    int32_t n = 0;
    /* A transaction that fails leaves the rows as they were before it. */
    std::vector<int> partis(r->libelles.size());
    for (size_t i = 0; i < partis.size(); ++i) partis[i] = r->libelles[i].parti;
    erreur_cadre cadre(ctx());
    try {
        bd_log_debut_nommer(base, nullptr);
        for (size_t i : lignes) {
            // A position given twice is handled once, since the first pass marks its row.
            if (i >= r->candidats.size() || r->libelles[i].parti) continue;
            // An earlier deletion in this loop may have taken this occurrence along. If deleting
            // row 0 also removes row 1, both end up marked but `n` is 1.
            if (bd_pii_existe(base, &r->candidats[i]) == 1) {
                bdut_detruire(base, &r->candidats[i]);
                ++n;
            }
            r->libelles[i].parti = 1;
        }
        bd_log_fin2(base, 0);
    } catch (const erreur_qor& e) {
        // The rollback must precede the existence tests below: occurrences deleted in this
        // transaction exist again after it, and their rows lose the mark they got in the loop.
        // Rows marked before the call keep theirs.
        if (base->trans_etat >= BD_ETAT_MOTEUR) bd_log_rollback(base);
        for (size_t i = 0; i < r->candidats.size(); ++i)
            r->libelles[i].parti = (i < partis.size() && partis[i]) || bd_pii_existe(base, &r->candidats[i]) != 1;
        if (!process_db_error(e.code, nullptr)) throw;
        return -1;
    }
    /* What a deletion took with it is gone too. */
    for (size_t i = 0; i < r->candidats.size(); ++i)
        if (bd_pii_existe(base, &r->candidats[i]) != 1) r->libelles[i].parti = 1;
    return n;
}

namespace {

/* A committed change of a watched concept: the candidate it touched is gone. */
void nettoyage_trig(trig_appel* t)
{
    // The trigger's data is the address of a pointer to the record, hence the double indirection.
    // The record must therefore stay at the same address until nettoyage_suivre_fin removes the
    // triggers.
    nettoyage_rec* r = t->donnees ? *static_cast<nettoyage_rec**>(t->donnees) : nullptr;
    if (!r || t->base != r->base || !t->occurrence) return;
    // A modified occurrence is marked like a deleted one, because the change may have ended what
    // the rule had found. Creations are let through without effect, as a new object has no row.
    if (t->statut != BD_STATUT_DETRUIT && t->statut != BD_STATUT_MODIFIE) return;
    const auto x = r->rangs.find(t->occurrence->objet);
    if (x != r->rangs.end() && x->second < r->libelles.size()) r->libelles[x->second].parti = 1;
}

}  // namespace

// Watches the concepts of the given rules, so that rows are marked when their occurrences change
// elsewhere. Call it after nettoyage_collecter, with the same rules: the object-to-row map is
// filled from the candidates present now.
void nettoyage_suivre(nettoyage_rec* r, const std::vector<size_t>& regles)
{
    // Drops the triggers and the map of an earlier call, so that calling twice does not register
    // twice.
    nettoyage_suivre_fin(r);
    for (size_t i = 0; i < r->candidats.size(); ++i) r->rangs.emplace(r->candidats[i].objet, i);
    // A set, because rules share concepts: 10006 and 10007 both concern "table", which needs one
    // trigger.
    std::set<const meta_comp*> concepts;
    for (size_t i : regles)
        if (i < r->regles.size() && r->regles[i].comp) concepts.insert(r->regles[i].comp);
    nettoyage_rec* adresse = r;
    /* After the commit: a Delete that fails marks nothing. */
    constexpr uint32_t MASQUE =
        BD_TRIG_LISTE_COMPS | BD_TRIG_COMP | BD_TRIG_DONNEES | BD_TRIG_CREE | BD_TRIG_DETRUIT | BD_TRIG_MODIFIE;
    for (const meta_comp* c : concepts)
        r->triggers.push_back(bd_trig_add(ctx(), MASQUE, &nettoyage_trig, 1, c, uint32_t(sizeof adresse), &adresse));
}

// Has to run before the record goes away, since the triggers reach it by address. Called with
// nothing registered, it only empties the lists.
void nettoyage_suivre_fin(nettoyage_rec* r)
{
    for (hmem h : r->triggers) bd_trig_del(ctx(), h);
    r->triggers.clear();
    r->rangs.clear();
}
