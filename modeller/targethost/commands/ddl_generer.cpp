/*
** modeller/targethost/commands/ddl_generer.cpp  --  forward engineering: the passes over the generation steps
**
** A script is a header, the "ddl_header" template, a DROP pass over the
** steps backwards and a CREATE pass forwards, "ddl_trailer" and an end
** comment.  Each step enumerates the schema's objects of one kind and runs
** that kind's template on each; a library may generate a kind itself.
** Typical load: a schema of thousands of tables, each one template run and
** a few reads of its keys; the reads here are the only ones outside the
** template engine, so they stay few per table.
**
** Interface (cible_hote.h):  ddl_generer, ddl_passe_executer, ddl_generer_fichier
**     (cible_valider.h):     cible_templ_exec
** Calls:  templ_exec, templ_exists, the library's generators, ddl_rappels, ddl_portee
*/
#include "modeller/targethost/cible_valider.h"
#include "modeller/targethost/ddl_int.h"
#include "modeller/targethost/ddl_portee.h"
#include "modeller/targethost/ddl_rappels.h"
#include "modeller/targethost/hote_int.h"

#include "platform/base/erreur.h"
#include "platform/base/es.h"
#include "platform/base/fic.h"
#include "platform/base/str.h"

#include <cstring>
#include <iterator>
#include <filesystem>
#include <string>
#include <strings.h>
#include <unordered_map>
#include <vector>

namespace {

// Raised by etape_hote for a kind outside 0..31 and for one its switch has no case for.
constexpr int32_t ERR_ETAPE = 12800;

// Read forwards for CREATE and backwards for DROP, so each kind is dropped before the kinds listed
// ahead of it. A null generator sends the step to etape_hote. The table serves only when the
// descriptor brings no gen_steps of its own.
const cible_ordre_generation ORDRE_DEFAUT[] = {
    {CIBLE_SCHEMA, nullptr}, {CIBLE_FILE, nullptr},   {CIBLE_STOGROUP, nullptr}, {CIBLE_DATABASE, nullptr},
    {CIBLE_USER, nullptr},   {CIBLE_TABLESPACE, nullptr}, {CIBLE_DOMAINE, nullptr}, {CIBLE_TABLE, nullptr},
    {CIBLE_VUE, nullptr},    {CIBLE_SEQUENCE, nullptr}, {CIBLE_PROCEDURE, nullptr}, {CIBLE_TRIGGER, nullptr},
};

bool bit(const cible_descripteur* d, int32_t k) { return d->gen_flags & cible_bit(k); }

/* Mask bit 9 reads as clear while keys and foreign keys are generated. */
struct sans_index {
    cible_descripteur* d;
    // Holds the index bit alone, not the whole mask: the destructor ORs it back without touching
    // other bits. If the bit was clear on entry this is 0 and it stays clear, so guards can nest.
    uint32_t avant;
    explicit sans_index(cible_descripteur* x) : d(x), avant(x->gen_flags & cible_bit(CIBLE_INDEX)) { d->gen_flags &= ~cible_bit(CIBLE_INDEX); }
    ~sans_index() { d->gen_flags |= avant; }
};

// The whole list is read before the first template runs. `genre_liste` is the enumerator's own
// numbering, not a CIBLE_ kind: the steps below pass 0 for tables, 1 for views, 2 for procedures
// and 3 for sequences.
std::vector<ii> selection(cible_descripteur* d, int32_t genre_liste)
{
    std::vector<ii> r;
    cible_enum e;
    cible_enum_debut(d, &e, genre_liste);
    ii o{};
    while (cible_enum_suivant(d, &e, &o)) r.push_back(o);
    return r;
}

void executer(cible_descripteur* d, const std::vector<ii>& objets, int32_t genre, int creer)
{
    // Each object is copied because cible_templ_exec takes a pointer to a modifiable ii and the
    // list is const.
    for (ii o : objets) cible_templ_exec(d, &o, genre, creer);
}

/* ---- the keys of a table ---- */

struct cle {
    ii combinaison;
    // Category 0 is a key of the table, primary when `no` is 0 and unique otherwise; category 1 is
    // a foreign key; 0xFFFF stands for a null category.
    uint32_t categorie, no;
    // Filled for category 1 only, and false for every other combination.
    bool par_trigger;
};

/* The keys of each table as a script's passes read them: each pass asks
** again for every table, and the model does not change while the host
** writes a script.  Kept only while ddl_generer_ecrire runs its own passes. */
struct cles_lues {
    bool actif = false;
    // One map for each sort order. The table's object is the whole key, without its database, so
    // the entries hold for a single database.
    std::unordered_map<db_objet, std::vector<cle>> par_categorie, par_nom;
};
cles_lues& memo()
{
    static cles_lues m;
    return m;
}
struct memo_garde {
    memo_garde()
    {
        memo().actif = true;
        ddl_rappels_ecriture(1);
    }
    // Runs on an exception too, so a failed script leaves no keys behind for the next one.
    // Assigning a fresh value empties both maps and clears `actif` in one go; an inner guard would
    // therefore end the memo of an outer one.
    ~memo_garde()
    {
        memo() = cles_lues{};
        ddl_rappels_ecriture(0);
    }
};

std::vector<cle> cles_lire(cible_descripteur* d, const ii& table, bool par_nom);

/* The table's combinations by category then number (`par_nom`: by coded name). */
std::vector<cle> cles(cible_descripteur* d, const ii& table, bool par_nom)
{
    cles_lues& m = memo();
    if (!m.actif) return cles_lire(d, table, par_nom);
    auto& connues = par_nom ? m.par_nom : m.par_categorie;
    auto it = connues.find(table.objet);
    // A table without keys is stored as an empty list, so it too is read only once.
    if (it == connues.end()) it = connues.emplace(table.objet, cles_lire(d, table, par_nom)).first;
    // Returns a copy, so a caller's loop doesn't depend on the map while templates run.
    return it->second;
}

std::vector<cle> cles_lire(cible_descripteur* d, const ii& table, bool par_nom)
{
    const hote::meta_hote& m = hote::m();
    std::vector<cle> r;
    std::vector<std::pair<std::string, cle>> noms;
    for (const ii& c : hote::voisins(d->db, &table, m.table_les_combinaison)) {
        cle k{c, hote::entier(d->db, &c, m.combinaison_categorie), hote::entier(d->db, &c, m.combinaison_no_cle), false};
        // Without this a null category could pass for a real one, such as 0, which with number 0
        // means the primary key. 0xFFFF matches none of the est_ tests and sorts last.
        if (hote::nul(d->db, &c, m.combinaison_categorie)) k.categorie = 0xFFFF;
        if (k.categorie == 1) {
            ii dir{}, conn{};
            // If either link is missing the flag stays false, and the foreign key is generated
            // like a declared one.
            if (hote::joindre(d->db, &c, m.combinaison_le_direction, &dir) &&
                hote::joindre(d->db, &dir, m.direction_le_connecteur, &conn))
                k.par_trigger = hote::vrai(d->db, &conn, m.connecteur_est_par_trig);
        }
        if (par_nom) noms.push_back({hote::texte(d->db, &c, m.combinaison_nom_code), k});
        else r.push_back(k);
    }
    if (par_nom) {
        // Stable, so combinations with the same coded name keep the order they were read in.
        std::stable_sort(noms.begin(), noms.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (auto& [n, k] : noms) r.push_back(k);
    } else {
        // Puts the primary key first, then unique keys, then foreign keys. For example (1,2),
        // (0,1), (0xFFFF,0), (0,0) becomes (0,0), (0,1), (1,2), (0xFFFF,0).
        std::stable_sort(r.begin(), r.end(), [](const cle& a, const cle& b) {
            return a.categorie != b.categorie ? a.categorie < b.categorie : a.no < b.no;
        });
    }
    return r;
}

bool est_primaire(const cle& k) { return k.categorie == 0 && k.no == 0; }
bool est_unique(const cle& k) { return k.categorie == 0 && k.no != 0; }
// A foreign key enforced by triggers fits none of the three tests, so no key template is run for
// it.
bool est_etrangere(const cle& k) { return k.categorie == 1 && !k.par_trigger; }

// Doesn't look at the foreign key bit: the caller tests it. The same holds for primaire and
// uniques, whereas cles_par_categorie tests a bit for each key.
void fks(cible_descripteur* d, const ii& t, int creer)
{
    for (cle& k : cles(d, t, false))
        if (est_etrangere(k)) cible_templ_exec(d, &k.combinaison, CIBLE_CLE_ETRANGERE, creer);
}

void primaire(cible_descripteur* d, const ii& t, int creer)
{
    for (cle& k : cles(d, t, false))
        if (est_primaire(k)) {
            cible_templ_exec(d, &k.combinaison, CIBLE_CLE_PRIMAIRE, creer);
            // At most one primary key per table: a second combination with category 0 and number 0
            // is ignored.
            return;
        }
}

void uniques(cible_descripteur* d, const ii& t, int creer)
{
    for (cle& k : cles(d, t, false))
        if (est_unique(k)) cible_templ_exec(d, &k.combinaison, CIBLE_CLE_UNIQUE, creer);
}

/* Keys and foreign keys by category, each kind under its own bit. */
void cles_par_categorie(cible_descripteur* d, const ii& t, int creer, bool avec_fk)
{
    for (cle& k : cles(d, t, false)) {
        if (est_primaire(k) && bit(d, CIBLE_CLE_PRIMAIRE)) cible_templ_exec(d, &k.combinaison, CIBLE_CLE_PRIMAIRE, creer);
        else if (est_unique(k) && bit(d, CIBLE_CLE_UNIQUE)) cible_templ_exec(d, &k.combinaison, CIBLE_CLE_UNIQUE, creer);
        else if (avec_fk && est_etrangere(k) && bit(d, CIBLE_CLE_ETRANGERE))
            cible_templ_exec(d, &k.combinaison, CIBLE_CLE_ETRANGERE, creer);
    }
}

std::string categorie_index(cible_descripteur* d, const ii& index)
{
    return hote::texte(d->db, &index, hote::m().index_categorie);
}

void index_par_nom(cible_descripteur* d, const ii& t, int creer)
{
    const hote::meta_hote& m = hote::m();
    std::vector<ii> premiers, autres;
    for (cle& k : cles(d, t, true)) {
        // Leaves out the indexes of primary and unique keys; those of foreign keys and of other
        // combinations are still generated.
        if ((d->options2 & CIBLE_OPT2_SANS_INDEX_CLE) && k.categorie == 0) continue;
        ii index{};
        // Indexes are reached through their combination, and one without an index has nothing to
        // generate.
        if (!hote::joindre(d->db, &k.combinaison, m.combinaison_le_index, &index)) continue;
        // Clustered indexes move ahead only when creating; a DROP keeps plain name order. The null
        // test on clustered_kw must stay before strcasecmp, which can't take a null pointer.
        // Within each of the two groups the name order is kept.
        bool avant = creer && (d->options2 & CIBLE_OPT2_CLUSTER_DABORD) && d->clustered_kw &&
                     strcasecmp(categorie_index(d, index).c_str(), d->clustered_kw) == 0;
        (avant ? premiers : autres).push_back(index);
    }
    executer(d, premiers, CIBLE_INDEX, creer);
    executer(d, autres, CIBLE_INDEX, creer);
}

void checks(cible_descripteur* d, const ii& t, int creer, bool sans_colonne_seulement)
{
    const hote::meta_hote& m = hote::m();
    for (ii c : hote::voisins(d->db, &t, m.table_les_contrainte, m.contrainte_nom_code)) {
        ii col{};
        // `col` is only a probe: a constraint that leads to a column is skipped, one on the table
        // as a whole is kept.
        if (sans_colonne_seulement && hote::joindre(d->db, &c, m.contrainte_le_colonne, &col)) continue;
        cible_templ_exec(d, &c, CIBLE_CHECK, creer);
    }
}

/* "add_all_fks" of a table, with its comment, when it has foreign keys not all enforced by triggers. */
void toutes_fks(cible_descripteur* d, const ii& t)
{
    uint32_t nb = 0, par_trigger = 0;
    for (cle& k : cles(d, t, false))
        if (k.categorie == 1) {
            ++nb;
            par_trigger += k.par_trigger;
        }
    // With 3 foreign keys of which 1 is enforced by triggers, the template runs; with 3 of 3, or
    // none at all, nothing is written, not even the comment.
    if (!nb || nb == par_trigger) return;
    ii table = t;
    if (d->options & CIBLE_OPT_PAR_CONCEPT) {
        ddl_objet_commentaire(d, &table, CIBLE_CLE_ETRANGERE);
    } else {
        std::string nom = hote::texte(d->db, &t, hote::m().table_nom_code);
        std::string texte = hote::liste_fmt(LISTE_DDL, DDL_FK_TABLE, nom.c_str());
        ddl_commentaire_sortir(d, texte.c_str(), CIBLE_LARGEUR_BLOC, 7, 0);
    }
    // Runs once on the table, not once per key, and bypasses cible_templ_exec, which is why the
    // comment is written by hand above.
    templ_exec(&d->templ, &d->out, "add_all_fks", d->db, &table, 0, d, 0);
}

// Takes one of four routes: DROP by concept, CREATE by concept, DROP by table, CREATE by table. By
// concept, one kind is handled for all tables before the next kind starts. The caller doesn't test
// the table bit, because keys, checks and indexes can be asked for without the tables.
void etape_tables(cible_descripteur* d, int creer)
{
    std::vector<ii> tables = selection(d, 0);
    bool par_concept = d->options & CIBLE_OPT_PAR_CONCEPT;
    if (!creer && par_concept) {
        // Foreign keys go first, over all tables, since SQL databases commonly refuse to drop a
        // key or table that one still references.
        if (bit(d, CIBLE_CLE_ETRANGERE)) {
            sans_index s(d);
            for (const ii& t : tables) fks(d, t, 0);
        }
        if (bit(d, CIBLE_CHECK))
            for (const ii& t : tables) checks(d, t, 0, false);
        if (bit(d, CIBLE_INDEX))
            for (const ii& t : tables) index_par_nom(d, t, 0);
        {
            // Opened after the index step on purpose: inside the guard, bit(d, CIBLE_INDEX) reads
            // clear and the indexes would be skipped.
            sans_index s(d);
            if (bit(d, CIBLE_CLE_PRIMAIRE))
                for (const ii& t : tables) primaire(d, t, 0);
            if (bit(d, CIBLE_CLE_UNIQUE))
                for (const ii& t : tables) uniques(d, t, 0);
        }
        if (bit(d, CIBLE_TABLE)) executer(d, tables, CIBLE_TABLE, 0);
        return;
    }
    // A library without this template falls through to the by-table CREATE below, even when by
    // concept was asked for.
    if (creer && par_concept && templ_exists(&d->templ, "create_table_only_cols")) {
        if (bit(d, CIBLE_TABLE))
            for (ii t : tables) {
                ddl_objet_commentaire(d, &t, CIBLE_TABLE);
                templ_exec(&d->templ, &d->out, "create_table_only_cols", d->db, &t, 0, d, 0);
            }
        // When the tables are generated too, checks tied to a column are left out here; when they
        // aren't, every check is written.
        if (bit(d, CIBLE_CHECK))
            for (const ii& t : tables) checks(d, t, 1, bit(d, CIBLE_TABLE));
        if (bit(d, CIBLE_INDEX))
            for (const ii& t : tables) index_par_nom(d, t, 1);
        // Lasts to the end of the block, so the index step has to stay above it.
        sans_index s(d);
        if (bit(d, CIBLE_CLE_PRIMAIRE))
            for (const ii& t : tables) primaire(d, t, 1);
        if (bit(d, CIBLE_CLE_UNIQUE))
            for (const ii& t : tables) uniques(d, t, 1);
        // Last, once the tables and the keys they may refer to have been written.
        if (bit(d, CIBLE_CLE_ETRANGERE))
            for (const ii& t : tables) fks(d, t, 1);
        return;
    }
    if (!creer) {
        // Even by table, foreign keys are dropped in a loop of their own: one table's foreign key
        // may refer to a table dropped earlier in the next loop.
        if (bit(d, CIBLE_CLE_ETRANGERE)) {
            sans_index s(d);
            for (const ii& t : tables) fks(d, t, 0);
        }
        for (ii t : tables) {
            if (bit(d, CIBLE_CHECK)) checks(d, t, 0, false);
            if (bit(d, CIBLE_INDEX)) index_par_nom(d, t, 0);
            {
                sans_index s(d);
                cles_par_categorie(d, t, 0, false);
            }
            if (bit(d, CIBLE_TABLE)) cible_templ_exec(d, &t, CIBLE_TABLE, 0);
        }
        return;
    }
    // Only the table template runs here, with the index bit left as it is; keys, indexes and
    // checks get no template run of their own from this step. Foreign keys follow in a second
    // loop, after every table is written.
    if (bit(d, CIBLE_TABLE)) {
        executer(d, tables, CIBLE_TABLE, 1);
        if (bit(d, CIBLE_CLE_ETRANGERE) && templ_exists(&d->templ, "add_all_fks"))
            for (const ii& t : tables) toutes_fks(d, t);
        return;
    }
    // Reached when the tables themselves aren't wanted, so their parts are written one by one.
    for (const ii& t : tables) {
        if (bit(d, CIBLE_INDEX)) index_par_nom(d, t, 1);
        {
            sans_index s(d);
            cles_par_categorie(d, t, 1, true);
        }
        if (bit(d, CIBLE_CHECK)) checks(d, t, 1, false);
    }
}

void etape_triggers(cible_descripteur* d, int creer)
{
    const hote::meta_hote& m = hote::m();
    // The triggers of all tables come first, then those of all views.
    for (int32_t genre : {0, 1})
        for (const ii& t : selection(d, genre))
            executer(d, hote::voisins(d->db, &t, m.table_les_action, m.action_nom_code), CIBLE_TRIGGER, creer);
}

void etape_domaines(cible_descripteur* d, int creer)
{
    const hote::meta_hote& m = hote::m();
    // Domains are read from the target, not from the schema like most other kinds.
    for (ii dom : hote::voisins(d->db, &d->target_ii, m.sgbd_les_domaine, m.domaine_nom_code)) {
        ii tb{};
        std::string type = hote::joindre(d->db, &dom, m.domaine_le_type_base, &tb) ? hote::texte(d->db, &tb, m.type_base_nom_code) : "";
        // A domain named exactly like its base type is skipped. The comparison is case-sensitive,
        // so "Date" over "DATE" is still generated.
        if (hote::texte(d->db, &dom, m.domaine_nom_code) != type) cible_templ_exec(d, &dom, CIBLE_DOMAINE, creer);
    }
}

void etape_hote(cible_descripteur* d, int32_t genre, int creer)
{
    const hote::meta_hote& m = hote::m();
    // Comes before bit(), so that a kind from a library's step table can't reach outside the 32
    // bits of the mask.
    if (genre < 0 || genre >= 32) raise_erreur_avec_msg(hote::ctx(), ERR_ETAPE);
    bool actif = bit(d, genre);
    switch (genre) {
    case CIBLE_SCHEMA: {
        ii r{};
        // The template gets the object that represents the schema, not the schema itself; without
        // one, nothing is written.
        if (actif && hote::joindre(d->db, &d->schema_ii, m.schema_le_represent, &r)) cible_templ_exec(d, &r, genre, creer);
        return;
    }
    case CIBLE_FILE:
        if (actif) executer(d, hote::voisins(d->db, &d->schema_ii, m.schema_les_file, hote::attr("file", "nom_code")), genre, creer);
        return;
    case CIBLE_STOGROUP:
        if (actif)
            executer(d, hote::voisins(d->db, &d->schema_ii, m.schema_les_stogroup, hote::attr("stogroup", "nom_code")), genre, creer);
        return;
    case CIBLE_DATABASE: {
        std::vector<ii> bases = hote::voisins(d->db, &d->schema_ii, m.schema_les_database);
        // Only the first database is generated, however many the schema has.
        if (actif && !bases.empty()) cible_templ_exec(d, &bases.front(), genre, creer);
        return;
    }
    case CIBLE_USER:
        if (!actif) return;
        // Built here as well as in ddl_generer_ecrire, since a pass can also be run by itself
        // through ddl_passe_executer.
        ddl_portee_construire(d);
        for (uint32_t i = 0; i < ddl_portee_nb_users(d); ++i) {
            ddl_user* u = ddl_portee_user(d, i);
            ii user = u->user;
            if (u->selectionne && !ii_est_nul(&user)) cible_templ_exec(d, &user, genre, creer);
        }
        return;
    case CIBLE_TABLESPACE:
        if (actif) executer(d, hote::voisins(d->db, &d->schema_ii, m.schema_les_tablespace, m.tablespace_nom_code), genre, creer);
        return;
    case CIBLE_DOMAINE:
        if (actif) etape_domaines(d, creer);
        return;
    case CIBLE_TABLE:
        // `actif` is deliberately not tested: etape_tables checks the bit of each part itself.
        etape_tables(d, creer);
        return;
    case CIBLE_VUE:
        if (actif) executer(d, selection(d, 1), genre, creer);
        return;
    case CIBLE_SEQUENCE:
        if (actif) executer(d, selection(d, 3), genre, creer);
        return;
    case CIBLE_PROCEDURE:
        if (actif) executer(d, selection(d, 2), genre, creer);
        return;
    case CIBLE_TRIGGER:
        if (actif) etape_triggers(d, creer);
        return;
    default:
        raise_erreur_avec_msg(hote::ctx(), ERR_ETAPE);
    }
}

}  // namespace

void cible_templ_exec(cible_descripteur* d, ii* objet, int32_t genre, int32_t creer)
{
    // An unsupported kind is passed over in silence, so the steps needn't ask what the library can
    // do. A null template name does the same for one direction only, such as a kind that can be
    // created but not dropped.
    if (!d->delta_table || genre < 0 || genre >= CIBLE_NB_LIGNES_DELTA) return;
    const cible_table_delta& l = d->delta_table[genre];
    const char* nom = creer ? l.creer : l.detruire;
    if (!nom) return;
    // Written only once a template name is known, so no comment stands above nothing.
    ddl_objet_commentaire(d, objet, genre);
    templ_exec(&d->templ, &d->out, nom, d->db, objet, 0, d, 0);
}

void ddl_passe_executer(cible_descripteur* d, int creer)
{
    std::string titre = hote::liste(LISTE_DDL, creer ? DDL_CREATE : DDL_DROP);
    ddl_commentaire_sortir(d, titre.c_str(), CIBLE_LARGEUR_BLOC, 7, 1);
    // Applies to the DROP pass alone and comes before its first step; a schema without a database
    // skips it.
    if (!creer && d->root_id == 54 && d->dbms_id > 90 && templ_exists(&d->templ, "use_database_i")) {
        std::vector<ii> bases = hote::voisins(d->db, &d->schema_ii, hote::m().schema_les_database);
        if (!bases.empty()) templ_exec(&d->templ, &d->out, "use_database_i", d->db, &bases.front(), 0, d, 0);
    }
    const cible_ordre_generation* etapes = d->gen_steps ? d->gen_steps : ORDRE_DEFAUT;
    int32_t nb = d->gen_steps ? d->nb_gen_steps : int32_t(std::size(ORDRE_DEFAUT));
    for (int32_t i = 0; i < nb; ++i) {
        // With the 12 default steps, DROP starts at index 11, the triggers, and ends at index 0,
        // the schema.
        const cible_ordre_generation& e = etapes[creer ? i : nb - 1 - i];
        // A library's own generator replaces the host's step entirely and is called whatever the
        // bits in gen_flags say.
        if (e.generateur) e.generateur(d, creer);
        else etape_hote(d, e.genre, creer);
    }
}

// Returns 1 when the output closes as ES_FERME or ES_VIDE, else 0. It shows no message, which is
// left to ddl_generer.
int ddl_generer_ecrire(cible_descripteur* d)
{
    contexte_module* ctx = hote::ctx();
    bd_curseur_attente_debut(ctx);
    a_la_sortie attente([&] { bd_curseur_attente_fin(ctx); });
    ddl_portee_construire(d);
    {
        str_dyn entete = str_dyn_init(ctx, nullptr);
        a_la_sortie liberer([&] { str_dyn_free(ctx, entete); });
        ddl_entete_construire(d, entete, LISTE_DDL);
        ddl_commentaire_sortir(d, str_dyn_get_texte(ctx, entete), CIBLE_LARGEUR_BLOC, 3, 1);
    }
    if (templ_exists(&d->templ, "ddl_header")) templ_exec(&d->templ, &d->out, "ddl_header", d->db, &d->schema_ii, 0, d, 0);
    // The library's pass replaces both DROP and CREATE, and the two options aren't read. If the
    // flag is set without a function, only the header, the trailer and the comments are written.
    if (d->gen_other_pass) {
        if (d->gen_other_fn) d->gen_other_fn(d);
    } else {
        // Spans both passes, so keys read for DROP serve CREATE again, and ends before the
        // trailer. The library's own pass runs without the memo.
        memo_garde garde;
        if (d->options & CIBLE_OPT_DETRUIRE) ddl_passe_executer(d, 0);
        if (d->options & CIBLE_OPT_CREER) ddl_passe_executer(d, 1);
    }
    if (templ_exists(&d->templ, "ddl_trailer")) templ_exec(&d->templ, &d->out, "ddl_trailer", d->db, &d->schema_ii, 0, d, 0);
    std::string fin = hote::liste(LISTE_DDL, DDL_FIN);
    ddl_commentaire_sortir(d, fin.c_str(), CIBLE_LARGEUR_BLOC, 4, 0);
    int r = es_fermer2(ctx, &d->out);
    return r == ES_FERME || r == ES_VIDE ? 1 : 0;
}

void ddl_generer(cible_descripteur* d)
{
    if (ddl_generer_ecrire(d)) hote::message(hote::liste(LISTE_DDL, DDL_TERMINE), 1);
}

void ddl_dossier_sortie(cible_descripteur* d, const char* fichier)
{
    std::string dossier = std::filesystem::path(fichier).parent_path().string();
    std::strncpy(d->dossier_sortie, dossier.c_str(), sizeof d->dossier_sortie - 1);
    // Points into the descriptor's own buffer, so the descriptor must stay in place while its
    // templates are used.
    d->templ.dossier_sortie = d->dossier_sortie;
}
