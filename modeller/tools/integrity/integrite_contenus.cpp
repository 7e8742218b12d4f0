/*
** modeller/tools/integrity/integrite_contenus.cpp  --  what a schema holds: derived columns, rules, nulls
**
** These analyses read the contents of a schema rather than its key
** structure: derived columns and their sources (also against the
** super-schema), the insert, update and delete rules of directions, whether
** the "null value possible" flag of a column agrees with the connectivities
** that reach it, the descriptors foreign keys inherit, and the target
** systems of domains, types and storage objects.  They hold the driver's
** slots from load (the table in integrite_verifier.cpp); a tool may still
** put its own in a slot.
**
** Interface (integrite.h):  integrite_derives_copie_analyser, colonne_identifiante_est,
**     colonne_dans_categorie
** Interface (integrite_int.h):  integ::fonctions_sans_source, integ::fonctions_sans_regle,
**     integ::fonctions_identifiantes, integ::regles_analyser, integ::choix_nuls, integ::min_nuls,
**     integ::cible_colonnes, integ::cible_domaines, integ::sources_super_schema,
**     integ::schema_cible_racine, integ::cible_stockage, integ::fk_descripteurs
** Calls:      repository/api (reads), modeller/shell (texts, display texts),
**             modeller/targethost (the target catalogue's root numbers),
**             modeller/relational/tools (the root column of a foreign-key member),
**             modeller/tools/directions (the rule decision)
*/
#include "modeller/tools/integrity/integrite_int.h"

#include "modeller/modelfile/coll.h"
#include "modeller/relational/tools/outils_relationnels.h"
#include "modeller/shell/shell.h"
#include "modeller/shell/textes_meta.h"
#include "modeller/shell/valeur_afficher.h"
#include "modeller/targethost/cible_hote.h"

#include "platform/base/mm.h"
#include "platform/base/str.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <set>

using namespace integ;

namespace {

// Checks the contents of one schema for contradictions and writes what it finds to the integrity
// report. Each analysis enumerates tables, then their columns, combinations, directions or
// choices, follows links from there, writes numbered messages from INTEGRITE_LISTE and returns how
// many findings it counted. A null occurrence passes through suivre as null and through membres as
// an empty list, so chains of links are followed without a test at each step. The analyses in
// integ read c->base directly and need it set beforehand; integrite_derives_copie_analyser
// completes the context itself, and the two column lookups find the database from the column.
contexte_module* ctx() { return qor_ctx(); }
const meta_attr* A(const char* c, const char* a) { return shell::attr(c, a); }

/* The text of an attribute's value (held texts included), empty when null. */
std::string texte_valeur(const bd_valeur* v, const meta_attr* a)
{
    if (!v || (v->flags & BD_VAL_NUL) || !v->type) return {};
    // The buffer starts zeroed, so a formatting call that writes nothing still yields an empty
    // string.
    char t[1024] = {};
    attr_valeur_texte(t, sizeof t, v, a, 0);
    return t;
}

/* A rule is a text held by a memory handle. */
std::string texte_tenu(const bd_valeur* v)
{
    if (!v || (v->flags & BD_VAL_NUL)) return {};
    hmem h = 0;
    // The value's bytes are the handle itself, so they are copied out before use. The text behind
    // it is then copied into the returned string, which stays usable after the value is released.
    std::memcpy(&h, bd_val(v), sizeof h);
    return h ? static_cast<const char*>(mm_ptr(ctx(), h)) : "";
}

/* The short text a user reads for an occurrence. */
std::string affiche(bd_base* base, const ii& occ)
{
    char t[256] = {};
    // A null occurrence gives an empty text, which lets a source without a direction be printed
    // with a blank in its place.
    if (!ii_est_nul(&occ)) occ_valeur_texte(base, t, sizeof t, &occ, nullptr, sizeof t - 1, 0);
    return t;
}

/* Every column of the schema, table by table (views included: their
** columns derive like any other). */
std::vector<std::pair<ii, ii>> colonnes(bd_base* base, const ii& schema)
{
    // The owning table is kept beside each column so that messages can name it without following
    // the column back.
    std::vector<std::pair<ii, ii>> v;
    const meta_attr* t_colonnes = A("table", "les_colonne");
    for (const ii& t : tables(base, schema, true))
        for (const ii& x : membres(base, t, t_colonnes)) v.emplace_back(t, x);
    return v;
}

/* The combinations a column is a member of. */
std::vector<ii> combinaisons_de(bd_base* base, const ii& colonne)
{
    std::vector<ii> v;
    for (const ii& kc : membres(base, colonne, A("colonne", "les_comb_coln"))) {
        ii k = suivre(base, kc, A("comb_coln", "le_combinaison"));
        // Null combinations must be dropped here: entier reads a null occurrence as 0, and 0 is
        // itself a category that dans_categorie searches for, so a dangling member would pass for
        // a key member.
        if (!ii_est_nul(&k)) v.push_back(k);
    }
    return v;
}

// Returns 1 with the first combination of the wanted category that holds the column, or 0 with a
// null occurrence. With primaire_seul the combination must also have no_cle 0. The trouvee pointer
// may be null when only the answer matters.
int dans_categorie(const ii& colonne, ii* trouvee, uint32_t categorie, bool primaire_seul)
{
    if (trouvee) {
        *trouvee = ii{};
        // The result is made null before the first test, so each return of 0 below leaves a null
        // occurrence behind.
        trouvee->flags = II_NUL;
    }
    if (ii_est_nul(&colonne)) return 0;
    bd_base* base = ii_to_db(ctx(), colonne.objet);
    if (!base) return 0;
    /* Called from other tools as well: the records are looked up here, not
    ** taken from the verification's prepared set. */
    const meta_attr* cat = A("combinaison", "categorie");
    const meta_attr* no = A("combinaison", "no_cle");
    for (const ii& k : combinaisons_de(base, colonne)) {
        // An unset categorie reads as 0 and therefore counts as category 0; an unset no_cle
        // likewise passes for number 0 on the next line.
        if (entier(base, k, cat) != categorie) continue;
        if (primaire_seul && entier(base, k, no) != 0) continue;
        if (trouvee) *trouvee = k;
        return 1;
    }
    return 0;
}

/* Message `index` with a table's and a column's names. */
void table_colonne_ecrire(integrite_ctx* c, uint32_t index, const ii& table, const ii& colonne)
{
    // The report receives pointers to these values, so both must stay alive until the message is
    // written; they are released on return.
    valeur nt(c->base, table, m().t_nom), nc(c->base, colonne, A("colonne", "nom"));
    integrite_message_ecrire(c, INTEGRITE_LISTE, index, &nt.v, &nc.v);
}

}  // namespace

// Looks for the column in a combination of category 0. With primaire_seul set, only one numbered 0
// counts; otherwise an alternate key such as no_cle 2 is accepted too. A null colonne pointer
// gives 0 and leaves combinaison as it was.
int colonne_identifiante_est(const ii* colonne, ii* combinaison, int primaire_seul)
{
    return colonne ? dans_categorie(*colonne, combinaison, 0, primaire_seul != 0) : 0;
}

// Same lookup for a category of the caller's choice, with no condition on the key number.
int colonne_dans_categorie(const ii* colonne, ii* combinaison, uint32_t categorie)
{
    return colonne ? dans_categorie(*colonne, combinaison, categorie, false) : 0;
}

// A column flagged est_deriv_cpy has a source when it, or a column reached through le_colonne_su,
// belongs to a combination of category 7. Each flagged column without one is counted and listed
// with message 47.
uint32_t integrite_derives_copie_analyser(integrite_ctx* c)
{
    // Callers may pass a context that holds only the schema; the database must be filled in before
    // the first read.
    contexte_completer(c);
    const meta_attr* copie = A("colonne", "est_deriv_cpy");
    const meta_attr* su = A("colonne", "le_colonne_su");
    uint32_t n = 0;
    for (const auto& [table, x] : colonnes(c->base, c->schema)) {
        if (!vrai(c->base, x, copie)) continue;
        /* The source may have been set on the column of a super-schema;
        ** a link that comes back on a column already seen ends the walk. */
        bool source = false;
        std::set<uint32_t> vues;
        // The walk begins with the column itself, so a source of its own is enough. If x leads to
        // y and y back to x, both are examined once and the second arrival at x ends the loop.
        for (ii y = x; !ii_est_nul(&y) && vues.insert(y.objet).second; y = suivre(c->base, y, su))
            if (dans_categorie(y, nullptr, 7, false)) {
                source = true;
                break;
            }
        if (source) continue;
        ++n;
        table_colonne_ecrire(c, 47, table, x);
    }
    return n;
}

namespace integ {

// Lists function-derived columns with no source columns. Unlike the copy analysis, only the
// column's own combination is examined; nothing is looked up in a super-schema.
uint32_t fonctions_sans_source(integrite_ctx* c)
{
    const meta_attr* fn = A("colonne", "est_deriv_fn");
    const meta_attr* comb = A("colonne", "le_combinaison");
    uint32_t n = 0;
    for (const auto& [table, x] : colonnes(c->base, c->schema)) {
        if (!vrai(c->base, x, fn)) continue;
        ii k = suivre(c->base, x, comb);
        // A column without a combination and one whose combination has no members both give an
        // empty list here, so both are reported.
        if (!membres(c->base, k, m().c_comb_coln).empty()) continue;
        ++n;
        table_colonne_ecrire(c, 46, table, x);
    }
    return n;
}

// Lists function-derived columns whose derivation rule is absent.
uint32_t fonctions_sans_regle(integrite_ctx* c)
{
    const meta_attr* fn = A("colonne", "est_deriv_fn");
    const meta_attr* regle = A("colonne", "regle_deriv");
    uint32_t n = 0;
    for (const auto& [table, x] : colonnes(c->base, c->schema)) {
        if (!vrai(c->base, x, fn)) continue;
        valeur r(c->base, x, regle);
        // A rule made only of blanks counts as absent. The null test comes first, so the text is
        // built only for a value that is set.
        if (!r.nul() && !str_est_blanc(ctx(), texte_valeur(&r.v, regle).c_str())) continue;
        ++n;
        table_colonne_ecrire(c, 48, table, x);
    }
    return n;
}

// Works from the combinations of category 5 back to the column each one serves. That column is
// reported when it is part of some key, primary or alternate, unless it also belongs to a
// combination of category 1, those that fk_descripteurs treats as foreign keys.
uint32_t fonctions_identifiantes(integrite_ctx* c)
{
    uint32_t n = 0;
    for (const ii& t : tables(c->base, c->schema, true))
        for (const ii& k : combinaisons(c->base, t)) {
            if (entier(c->base, k, m().c_categorie) != 5) continue;
            ii x = suivre(c->base, k, A("combinaison", "le_colonne"));
            if (ii_est_nul(&x) || !colonne_identifiante_est(&x, nullptr, 0) ||
                colonne_dans_categorie(&x, nullptr, 1))
                continue;
            ++n;
            table_colonne_ecrire(c, 64, t, x);
        }
    return n;
}

// Checks the three rules of each direction in one pass, then prints. The count is per rule, not
// per direction: a direction with no insert rule and an unknown delete rule adds 2 but gets a
// single heading, message 70, followed by the invalid rules and then the missing ones.
uint32_t regles_analyser(integrite_ctx* c)
{
    // The position in this array is also the operation number handed to regles_autorisees_marquer,
    // so the order insert, update, delete cannot be changed on its own.
    const meta_attr* attrs[3] = {A("direction", "regle_ajout"), A("direction", "regle_modif"),
                                 A("direction", "regle_effacmt")};
    /* An add-in's context may come without its rule codes. */
    if (!c->regles.entrees[0].code[0]) regles_table_init(&c->regles);
    uint32_t n = 0;
    for (const ii& t : tables(c->base, c->schema, true))
        for (const ii& d : membres(c->base, t, m().t_directions)) {
            bool absente[3] = {}, invalide[3] = {};
            // The values outlive the checking loop because message 72 prints the offending rule
            // afterwards.
            valeur v[3];
            char cle[DIRECTION_CLE_TAILLE] = {};
            bool cle_faite = false;
            for (int op = 0; op < 3; ++op) {
                bdut_consulter(c->base, &d, attrs[op], &v[op].v);
                if (v[op].nul()) {
                    absente[op] = true;
                    ++n;
                    continue;
                }
                // The key depends on the direction alone, so it is built once, at the first rule
                // that is set; a direction with no rules never needs it.
                if (!cle_faite) {
                    direction_cle_construire(cle, c->base, &d);
                    cle_faite = true;
                }
                // Which codes are allowed depends on both the direction's key and the operation,
                // so the table is marked again for each operation, before etat is read below.
                regles_autorisees_marquer(&c->regles, cle, op);
                uint32_t i = 0;
                const std::string code = texte_tenu(&v[op].v);
                // A code passes only if it is in the table and marked for this operation. A known
                // code whose etat is 0 is as invalid as an unknown one.
                if (regle_indice_trouver(&c->regles, code.c_str(), &i) && c->regles.entrees[i].etat != 0) continue;
                invalide[op] = true;
                ++n;
            }
            if (!(absente[0] || absente[1] || absente[2] || invalide[0] || invalide[1] || invalide[2])) continue;
            std::string nom = affiche(c->base, d);
            integrite_message_ecrire(c, INTEGRITE_LISTE, 70, nom.c_str());
            for (int op = 0; op < 3; ++op)
                if (invalide[op]) {
                    std::string libelle = shell::liste(attrs[op]->no_ressource, 0);
                    integrite_message_ecrire(c, INTEGRITE_LISTE, 72, libelle.c_str(), &v[op].v);
                }
            for (int op = 0; op < 3; ++op)
                if (absente[op]) {
                    std::string libelle = shell::liste(attrs[op]->no_ressource, 0);
                    integrite_message_ecrire(c, INTEGRITE_LISTE, 71, libelle.c_str());
                }
        }
    return n;
}

// Lists the columns that a choice's combination holds although they accept nulls. A choice without
// a combination contributes nothing. Each member counts as one finding, and message 82 closes the
// list once if there was at least one.
uint32_t choix_nuls(integrite_ctx* c)
{
    const meta_attr* comb = A("choix", "le_combinaison");
    const meta_attr* nul = A("colonne", "null_poss");
    const meta_attr* c_table = A("colonne", "le_table");
    const meta_attr* c_nom = A("colonne", "nom");
    uint32_t n = 0;
    for (const ii& t : tables(c->base, c->schema, true))
        for (const ii& ch : choix(c->base, t))
            for (const ii& kc : membres(c->base, suivre(c->base, ch, comb), m().c_comb_coln)) {
                ii x = suivre(c->base, kc, m().kc_colonne);
                if (ii_est_nul(&x) || !vrai(c->base, x, nul)) continue;
                ++n;
                // The temporary value lives until the end of this statement, and the text is
                // copied into nc, so nothing points to released memory afterwards. The table's
                // name below is read the same way.
                std::string nc = texte_valeur(valeur(c->base, x, c_nom).p(), c_nom);
                const ii table = suivre(c->base, x, c_table);
                std::string nt = texte_valeur(valeur(c->base, table, m().t_nom).p(), m().t_nom);
                integrite_message_ecrire(c, INTEGRITE_LISTE, 79, nc.c_str(), nt.c_str());
            }
    if (n) integrite_message_ecrire(c, INTEGRITE_LISTE, 82);
    return n;
}

// Compares the null flag of each foreign-key column with what its direction allows. Outside a
// choice, the direction's minimum decides; inside a choice, the choice's own minimum and maximum
// do. A disagreement either way is one finding per column.
uint32_t min_nuls(integrite_ctx* c)
{
    const meta_attr* nul = A("colonne", "null_poss");
    const meta_attr* d_choix = A("direction", "le_choix");
    uint32_t n = 0;
    for (const ii& t : tables(c->base, c->schema, true))
        for (const ii& k : combinaisons(c->base, t)) {
            if (entier(c->base, k, m().c_categorie) != 1) continue;
            std::vector<ii> cols;
            for (const ii& kc : membres(c->base, k, m().c_comb_coln)) {
                ii x = suivre(c->base, kc, m().kc_colonne);
                if (!ii_est_nul(&x)) cols.push_back(x);
            }
            ii d = suivre(c->base, k, A("combinaison", "le_direction"));
            if (ii_est_nul(&d)) continue;
            {
                ii ch = suivre(c->base, d, d_choix);
                for (const ii& x : cols) {
                    bool peut = vrai(c->base, x, nul);
                    std::string nom_col = affiche(c->base, x);
                    if (ii_est_nul(&ch)) {
                        valeur min(c->base, d, m().d_min);
                        bool zero = !min.nul() && texte_valeur(&min.v, m().d_min) == "0";
                        // Agreement means a minimum of 0 with a nullable column, or any other
                        // minimum with a mandatory one. Minimum 0 on a mandatory column gives
                        // message 77, minimum 1 on a nullable column gives 78. An unset minimum is
                        // treated as not 0.
                        if (zero == peut) continue;
                        ++n;
                        std::string nom_dir = affiche(c->base, d);
                        integrite_message_ecrire(c, INTEGRITE_LISTE, zero ? 77 : 78, nom_dir.c_str(), &min.v,
                                                 nom_col.c_str());
                        continue;
                    }
                    uint32_t mn = 0, mx = 0, enfants = 0, ncols = 0;
                    str_to_udint(ctx(), &mn, texte_valeur(valeur(c->base, ch, m().ch_min).p(), m().ch_min).c_str());
                    str_to_udint(ctx(), &mx, texte_valeur(valeur(c->base, ch, m().ch_max).p(), m().ch_max).c_str());
                    for (const ii& cd : membres(c->base, ch, m().ch_directions)) {
                        if (vrai(c->base, cd, m().d_enfant)) ++enfants;
                        // The sum is over columns, not directions: a direction whose foreign key
                        // has two columns adds 2.
                        for (const ii& ck : membres(c->base, cd, A("direction", "les_combinaison")))
                            ncols += uint32_t(membres(c->base, ck, m().c_comb_coln).size());
                    }
                    // With ncols 2, a minimum of 0 or 1 allows nulls. A minimum of 2 allows them
                    // only if the maximum is larger and no greater than the number of child
                    // directions: maximum 3 with 3 children does, maximum 2 does not. A minimum of
                    // 3 never does.
                    bool permet = mn == 0 || mn < ncols || (mn == ncols && mn < mx && mx <= enfants);
                    if (permet == peut) continue;
                    ++n;
                    std::string nom_ch = texte_valeur(valeur(c->base, ch, m().ch_nom).p(), m().ch_nom);
                    // Message 80 is for a mandatory column that the choice would let be null, 81
                    // for a nullable one that it would not.
                    integrite_message_ecrire(c, INTEGRITE_LISTE, permet ? 80 : 81, nom_col.c_str(), nom_ch.c_str());
                }
            }
        }
    return n;
}

/* A domain belongs to one target system: a column of this schema on a
** domain of another target would be generated with types its target does
** not know. */
uint32_t cible_colonnes(integrite_ctx* c)
{
    const meta_attr* col_dom = A("colonne", "le_domaine");
    const meta_attr* col_nom = A("colonne", "nom");
    const meta_attr* dom_sgbd = A("domaine", "le_sgbd");
    const meta_attr* dom_nom = A("domaine", "nom");
    const meta_attr* sg_nom = A("sgbd", "nom");
    const meta_attr* sg_version = A("sgbd", "version");
    const ii cible = suivre(c->base, c->schema, A("repres_velq", "le_sgbd"));
    uint32_t n = 0;
    for (const auto& [table, x] : colonnes(c->base, c->schema)) {
        ii dom = suivre(c->base, x, col_dom);
        ii autre = suivre(c->base, dom, dom_sgbd);
        // Columns without a domain, or whose domain names no target, are passed over. Since meme
        // is false when either side is null, a schema without a target has each remaining column
        // reported.
        if (ii_est_nul(&autre) || meme(autre, cible)) continue;
        // The test and the count are one step: the heading goes out before the first finding, and
        // not at all when there is none.
        if (n++ == 0) integrite_message_ecrire(c, INTEGRITE_LISTE, 89);
        valeur nt(c->base, table, m().t_nom), nc(c->base, x, col_nom), nd(c->base, dom, dom_nom),
            ns(c->base, autre, sg_nom), nv(c->base, autre, sg_version);
        integrite_message_ecrire(c, INTEGRITE_LISTE, 90, &nt.v, &nc.v, &nd.v, &ns.v, &nv.v);
    }
    return n;
}

// Looks one level below cible_colonnes, at domains whose base type belongs to a different target
// than the domain. It walks the targets of the whole project but reports only domains that a
// column of this schema uses.
uint32_t cible_domaines(integrite_ctx* c)
{
    const meta_attr* sg_nom = A("sgbd", "nom");
    const meta_attr* sg_version = A("sgbd", "version");
    const meta_attr* dom_type = A("domaine", "le_type_base");
    const meta_attr* dom_colonnes = A("domaine", "les_colonne");
    const meta_attr* col_schema = A("colonne", "le_repres_velq");
    const meta_attr* type_sgbd = A("type_base", "le_sgbd");
    const ii projet = suivre(c->base, c->schema, A("repres_velq", "le_projet"));
    uint32_t n = 0;
    for (const ii& sg : membres(c->base, projet, A("projet", "les_sgbd"))) {
        // This heading is per target, while message 84 below is written once for the whole
        // analysis.
        bool entete = false;
        for (const ii& dom : membres(c->base, sg, A("sgbd", "les_domaine"))) {
            ii type = suivre(c->base, dom, dom_type);
            ii autre = suivre(c->base, type, type_sgbd);
            if (ii_est_nul(&autre) || meme(autre, sg)) continue;
            // One column of this schema is enough to make the domain relevant, so the search stops
            // at the first; domains used only by other schemas are left out.
            bool utilise = false;
            for (const ii& x : membres(c->base, dom, dom_colonnes)) {
                ii sch = suivre(c->base, x, col_schema);
                if (meme(sch, c->schema)) {
                    utilise = true;
                    break;
                }
            }
            if (!utilise) continue;
            if (n++ == 0) integrite_message_ecrire(c, INTEGRITE_LISTE, 84);
            if (!entete) {
                valeur ns(c->base, sg, sg_nom), nv(c->base, sg, sg_version);
                integrite_message_ecrire(c, INTEGRITE_LISTE, 85, &ns.v, &nv.v);
                entete = true;
            }
            valeur nd(c->base, dom, A("domaine", "nom")), nt(c->base, type, A("type_base", "nom")),
                ns(c->base, autre, sg_nom), nv(c->base, autre, sg_version);
            integrite_message_ecrire(c, INTEGRITE_LISTE, 86, &nd.v, &nt.v, &ns.v, &nv.v);
        }
    }
    return n;
}

namespace {

/* A display text in a block of its own, as the report's "%ch" arguments take it. */
struct texte_bloc {
    // Owned by this object and released in the destructor, so the object must outlive the message
    // call that receives the address of h.
    hmem h = 0;
    explicit texte_bloc(const std::string& t)
    {
        h = mm_alloc(ctx(), tag4("ITXT"), t.size() + 1, 1);
        std::memcpy(mm_ptr(ctx(), h), t.data(), t.size());
    }
    // Copying is forbidden because two objects with the same handle would each release it.
    texte_bloc(const texte_bloc&) = delete;
    texte_bloc& operator=(const texte_bloc&) = delete;
    ~texte_bloc() { mm_decr_refc(ctx(), h); }
};

// Treats two absent links as equal, which meme alone does not; one absent and one present still
// differ.
bool meme_ou_nuls(const ii& a, const ii& b)
{
    return (ii_est_nul(&a) && ii_est_nul(&b)) || meme(a, b);
}

// One source of the current column together with its counterparts in the super-schema. The apparie
// flag is set once a source of the super column has matched it.
struct source {
    ii colonne, direction;
    ii colonne_su, direction_su;    /* null colonne_su: no super entry */
    bool apparie = false;
};

}  // namespace

// Compares the sources of each function-derived column with those of its super column. Super
// sources are first matched against the current ones; then come three kinds of finding: a super
// source absent here, a current source with no match, and a matched pair whose column names
// differ. A super column without sources gives one finding if the current column has some.
uint32_t sources_super_schema(integrite_ctx* c)
{
    const meta_attr* fn = A("colonne", "est_deriv_fn");
    const meta_attr* comb = A("colonne", "le_combinaison");
    const meta_attr* su = A("colonne", "le_colonne_su");
    const meta_attr* c_nom = A("colonne", "nom");
    const meta_attr* c_schema = A("colonne", "le_repres_velq");
    const meta_attr* dv = A("comb_coln", "le_direction_dv");
    const meta_attr* d_su = A("direction", "le_direction_su");
    auto titre = [&](const ii& col) {
        return texte_valeur(valeur(c->base, suivre(c->base, col, c_schema), m().s_nom_local).p(), m().s_nom_local)
            .substr(0, 50);
    };
    auto ecrire51 = [&](const ii& col, const ii& dir) {
        // Both blocks are named locals so that their handles are still valid while the message is
        // written.
        texte_bloc a(affiche(c->base, col)), b(affiche(c->base, dir));
        integrite_message_ecrire(c, INTEGRITE_LISTE, 51, &a.h, &b.h);
    };
    uint32_t n = 0;
    for (const auto& table_colonne : colonnes(c->base, c->schema)) {
        /* Named: a lambda below takes it, which a structured binding cannot be. */
        const ii& x = table_colonne.second;
        if (!vrai(c->base, x, fn)) continue;
        std::vector<source> sources;
        for (const ii& kc : membres(c->base, suivre(c->base, x, comb), m().c_comb_coln)) {
            source e;
            e.colonne = suivre(c->base, kc, m().kc_colonne);
            e.direction = suivre(c->base, kc, dv);
            e.colonne_su = suivre(c->base, e.colonne, su);
            // Nulls carry through these links, so a source without a direction ends up with a null
            // direction_su, which later matches only a super source that has no direction either.
            e.direction_su = suivre(c->base, e.direction, d_su);
            sources.push_back(e);
        }
        const ii xs = suivre(c->base, x, su);
        if (ii_est_nul(&xs)) continue;
        const std::string titre_courant = titre(x), titre_super = titre(xs);
        // These flags are set afresh for each column, so each column with differences gets its own
        // full set of headings.
        bool du49 = true, du_courant = true, du_super = true, du54 = true, du55 = true;
        // Writes the headings still due, and is called before each finding. Only the first call
        // for a column prints: 49, then 50 with the current sources, then 52. The avec53 argument
        // therefore matters only on that call, when the first finding is a missing super source
        // whose list follows directly.
        auto entetes = [&](bool avec53) {
            if (du49) integrite_message_ecrire(c, INTEGRITE_LISTE, 49);
            du49 = false;
            if (du_courant) {
                texte_bloc nx(affiche(c->base, x));
                integrite_message_ecrire(c, INTEGRITE_LISTE, 50, titre_courant.c_str(), &nx.h);
                if (sources.empty()) integrite_message_ecrire(c, INTEGRITE_LISTE, 57);
                for (const source& e : sources) ecrire51(e.colonne, e.direction);
                du_courant = false;
            }
            if (du_super) {
                texte_bloc nxs(affiche(c->base, xs));
                integrite_message_ecrire(c, INTEGRITE_LISTE, 52, titre_super.c_str(), &nxs.h);
                if (avec53) integrite_message_ecrire(c, INTEGRITE_LISTE, 53);
                du_super = false;
            }
        };
        const ii ks = suivre(c->base, xs, comb);
        const std::vector<ii> membres_su = membres(c->base, ks, m().c_comb_coln);
        if (!membres_su.empty()) {
            for (const ii& kc : membres_su) {
                ii ss = suivre(c->base, kc, m().kc_colonne), sdv = suivre(c->base, kc, dv);
                source* trouvee = nullptr;
                for (source& e : sources)
                    if (!ii_est_nul(&e.colonne_su) && meme(e.colonne_su, ss) && meme_ou_nuls(e.direction_su, sdv)) {
                        trouvee = &e;
                        break;
                    }
                if (trouvee) {
                    trouvee->apparie = true;
                    continue;
                }
                ++n;
                entetes(true);
                ecrire51(ss, sdv);
            }
            if (sources.empty()) continue;
            for (const source& e : sources) {
                // Relies on the loop above having examined all super sources; before that, an
                // unset apparie would prove nothing.
                if (e.apparie) continue;
                ++n;
                entetes(false);
                if (du54) integrite_message_ecrire(c, INTEGRITE_LISTE, 54);
                du54 = false;
                ecrire51(e.colonne, e.direction);
            }
            for (const source& e : sources) {
                if (!e.apparie) continue;
                valeur a(c->base, e.colonne, c_nom), b(c->base, e.colonne_su, c_nom);
                // The pair is already known to be linked, so a difference here is in the name
                // alone.
                if (bd_compare(ctx(), &a.v, &b.v) == 0) continue;
                ++n;
                entetes(false);
                if (du55) integrite_message_ecrire(c, INTEGRITE_LISTE, 55);
                du55 = false;
                texte_bloc ta(affiche(c->base, e.colonne)), tb(affiche(c->base, e.colonne_su));
                integrite_message_ecrire(c, INTEGRITE_LISTE, 56, &ta.h, &tb.h);
            }
        } else if (!sources.empty()) {
            // One finding for the whole column, however many sources it has. Message 58 is for a
            // super column with no combination at all, 57 for one whose combination is empty. When
            // neither side has sources, nothing is reported.
            ++n;
            entetes(false);
            integrite_message_ecrire(c, INTEGRITE_LISTE, ii_est_nul(&ks) ? 58 : 57);
        }
    }
    return n;
}

// Reduces a schema's target to the number its family shares, so that callers can compare against a
// short list of roots.
int32_t schema_cible_racine(bd_base* base, const ii& schema)
{
    const ii sg = suivre(base, schema, A("repres_velq", "le_sgbd"));
    // Must come before the read of the id, since entier would turn a null target into 0 instead of
    // the logical target.
    if (ii_est_nul(&sg)) return CIBLE_LOGIQUE;
    const int32_t id = int32_t(entier(base, sg, A("sgbd", "id")));
    cible_catalogue_entree e{};
    // A target missing from the catalogue, or listed with root 0, stands for itself and keeps its
    // own id.
    return cible_trouver(&e, id) && e.id_racine ? e.id_racine : id;
}

// Reports objects tied to more than one storage object on targets that permit only one. The table
// drives it: each row names the targets, the kind of object, the schema's link to those objects,
// the link to their storage, and the kind of storage.
uint32_t cible_stockage(integrite_ctx* c)
{
    struct verification {
        std::initializer_list<int32_t> cibles;
        const char *objet, *objets, *liens, *stockage;
    };
    /* The targets whose objects may lie in one storage object only. */
    static const verification TABLE[] = {
        {{2, 10, 11, 23}, "table", "les_table", "les_tab_tabspace", "tablespace"},
        {{3}, "tablespace", "les_tablespace", "les_file_tabspace", "file"},
        {{10, 11, 23}, "index", "les_index", "les_indx_tabspace", "tablespace"},
    };
    // The lists above hold root numbers, so the schema's target has to be reduced to its root
    // before the search.
    const int32_t cible = schema_cible_racine(c->base, c->schema);
    uint32_t n = 0;
    for (const verification& v : TABLE) {
        // A target can match several rows: 10 has both tables and indexes checked, 3 only its
        // tablespaces. The logical target, 18, is in no row, so such a schema yields 0.
        if (std::find(v.cibles.begin(), v.cibles.end(), cible) == v.cibles.end()) continue;
        const meta_attr* liens = A(v.objet, v.liens);
        bool entete = false;
        for (const ii& o : membres(c->base, c->schema, A("repres_velq", v.objets))) {
            // No link or a single one is acceptable; the finding starts at two.
            if (membres(c->base, o, liens).size() < 2) continue;
            if (!entete) {
                const meta_comp* co = shell::comp(v.objet);
                const meta_comp* cs = shell::comp(v.stockage);
                std::string a = shell::liste(co->no_ressource, 0), b = shell::liste(cs->no_ressource, 0);
                integrite_message_ecrire(c, INTEGRITE_LISTE, 91, a.c_str(), b.c_str());
                entete = true;
            }
            ++n;
            std::string t = affiche(c->base, o);
            integrite_message_ecrire(c, INTEGRITE_LISTE, 92, t.c_str());
        }
    }
    return n;
}

/* A foreign-key column carries the length, decimals and domain of the
** primary-key column it comes from; anything else breaks the join. */
uint32_t fk_descripteurs(integrite_ctx* c)
{
    const meta_attr* copie = A("colonne", "est_deriv_cpy");
    const meta_attr* membres_col = A("colonne", "les_comb_coln");
    const meta_attr* k_direction = A("combinaison", "le_direction");
    const meta_attr* longueur = A("colonne", "longueur");
    const meta_attr* decimales = A("colonne", "nb_decimale");
    const meta_attr* domaine = A("colonne", "le_domaine");
    uint32_t n = 0;
    for (const auto& [table, x] : colonnes(c->base, c->schema)) {
        // Copy-derived columns are exempt from the comparison.
        if (vrai(c->base, x, copie)) continue;
        for (const ii& kc : membres(c->base, x, membres_col)) {
            ii k = suivre(c->base, kc, A("comb_coln", "le_combinaison"));
            if (ii_est_nul(&k) || entier(c->base, k, m().c_categorie) != 1) continue;
            const ii direction = suivre(c->base, k, k_direction);
            if (ii_est_nul(&direction)) continue;
            ii racine{};
            // Nothing can be compared when no root column is found, or when the column is its own
            // root.
            if (!colonne_table_racine_trouver(&kc, &racine) || ii_est_nul(&racine) || meme(racine, x)) continue;
            bool differe[3] = {};
            for (int i = 0; i < 2; ++i) {
                const meta_attr* a = i == 0 ? longueur : decimales;
                valeur v1(c->base, x, a), v2(c->base, racine, a);
                // An unset value differs from a set one, and two unset values agree; only two set
                // values are compared. Length 10 against 12 differs, as does 10 against unset.
                differe[i] = v1.nul() != v2.nul() || (!v1.nul() && bd_compare(ctx(), &v1.v, &v2.v) != 0);
            }
            differe[2] = !meme_ou_nuls(suivre(c->base, x, domaine), suivre(c->base, racine, domaine));
            if (!(differe[0] || differe[1] || differe[2])) continue;
            // Counted per foreign-key membership, however many descriptors differ: a column in two
            // foreign keys can be reported twice, while wrong length and domain in one key count
            // once.
            ++n;
            std::string nom = affiche(c->base, x);
            integrite_message_ecrire(c, INTEGRITE_LISTE, 75, nom.c_str());
            // The order must match the indexes of differe: 0 length, 1 decimals, 2 domain.
            const meta_attr* attrs[3] = {longueur, decimales, domaine};
            for (int i = 0; i < 3; ++i)
                if (differe[i]) {
                    std::string libelle = shell::liste(attrs[i]->no_ressource, 0);
                    integrite_message_ecrire(c, INTEGRITE_LISTE, 74, libelle.c_str());
                }
        }
    }
    return n;
}

}  // namespace integ
