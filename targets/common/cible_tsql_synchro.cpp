/*
** targets/common/cible_tsql_synchro.cpp  --  the synchronisation callbacks SQL Server and Sybase share
**
** When the user asks for it, a table that loses columns is rebuilt through
** a temporary table and its data migrated: the pre-pass turns its entries
** into one table entry flagged for the rebuild, drops what the new table
** is created with anyway (its columns, keys, indexes, checks, triggers and
** partitions) and queues again the foreign keys of other tables that
** refer to it.  Rules, defaults and user data types are rebound or dropped
** with their bindings; a growing device is resized by the difference.
**
** Each library hands its words 599 and 601 to 603 and its meta record in a
** cible_tsql_synchro; the entry being written is the host's word 195.
**
** Interface (cible_tsql.h):  cible_tsql_delta_*
*/
#include "targets/common/cible_tsql.h"

#include "platform/base/vec.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

/* What a table rebuild pairs: the model's table, then the database's (an entry of word 602). */
struct table_recreee {
    // The search key of the list: table_recreee_indice compares this side only, so a table that
    // loses several columns is entered once.
    ii modele;
    // An occurrence of d->phys_db, kept so that the rebuild can find the foreign keys that refer
    // to the existing table.
    ii base;
};

// Entries hold bare object numbers, while the reading functions want an ii; this wraps one, and 0
// gives a null occurrence.
ii occ(db_objet o)
{
    ii x{};
    ii_poser(&x, o);
    return x;
}

const meta_attr* A(cible_descripteur* d, const char* c, const char* a)
{
    return bd_pmattr_from_nom_tf(d->ctx, c, a, bd_tool_filter(d->ctx));
}

// A missing list counts as empty. The loops ask again at each turn because the pre-pass adds and
// removes entries while it walks.
uint32_t nb(cible_descripteur* d) { return d->delta_list ? vec_get_nb(d->ctx, d->delta_list) : 0; }
// Returns a copy, which stays valid after the list is changed; altering it does not alter the
// list.
cible_delta entree(cible_descripteur* d, uint32_t i)
{
    cible_delta e{};
    vec_trf(d->ctx, d->delta_list, i, &e);
    return e;
}
const cible_delta* courante(cible_descripteur* d) { return static_cast<const cible_delta*>(d->delta_current); }

// Gives the position in tables_a_recreer, or -1. A list that was never allocated gives -1 too,
// which is how cible_tsql_delta_temp_table does nothing when no rebuild was asked for.
int32_t table_recreee_indice(cible_descripteur* d, const cible_tsql_synchro& s, db_objet modele_table)
{
    uint32_t n = s.tables_a_recreer ? vec_get_nb(d->ctx, s.tables_a_recreer) : 0;
    for (uint32_t i = 0; i < n; ++i)
        if (static_cast<const table_recreee*>(vec_get_ptr(d->ctx, s.tables_a_recreer, i))->modele.objet == modele_table)
            return int32_t(i);
    return -1;
}

// Tells whether the column was to be created when the pre-pass began, and so has no old data to
// migrate.
bool colonne_nouvelle(cible_descripteur* d, const cible_tsql_synchro& s, db_objet o)
{
    uint32_t n = s.colonnes_non_migrees ? vec_get_nb(d->ctx, s.colonnes_non_migrees) : 0;
    for (uint32_t i = 0; i < n; ++i)
        if (static_cast<const ii*>(vec_get_ptr(d->ctx, s.colonnes_non_migrees, i))->objet == o) return true;
    return false;
}

/* The entry whose model occurrence is `o`, or -1. */
int32_t entree_du_modele(cible_descripteur* d, db_objet o)
{
    // Object 0 must match nothing: an entry without a model occurrence holds 0 there and would
    // otherwise be taken for the one sought.
    for (uint32_t i = 0; o && i < nb(d); ++i)
        if (entree(d, i).modele == o) return int32_t(i);
    return -1;
}

/* The model's table paired with a database table: the comparison leaves the counterpart of every
** database occurrence in its scratch word; without it, a table entry that holds both. */
ii table_du_modele(cible_descripteur* d, const cible_tsql_synchro& s, const ii& table_base)
{
    uint32_t info = bd_pii_get_info(d->phys_db, &table_base);
    // The scratch word is believed only if it is set, is not the table's own number and designates
    // a table in the model; otherwise the entries are searched.
    if (info && info != table_base.objet && ii_to_pmcomp(d->db, info) == s.m.table) return occ(info);
    for (uint32_t i = 0; i < nb(d); ++i) {
        cible_delta e = entree(d, i);
        if (e.genre == CIBLE_TABLE && e.base == table_base.objet && e.modele) return occ(e.modele);
    }
    // A null result means the table has no counterpart in the model, and the caller then plans no
    // rebuild for it.
    return ii{};
}

/* The table's primary key: the combination of category 0 and key number 0. */
bool cle_primaire(const cible_tsql_meta& m, bd_base* db, const ii& table, ii* cle)
{
    for (const ii& k : cible_voisins(db, &table, m.table_les_combinaison)) {
        // Both flags start as null and are tested below, so a key whose category or number is
        // missing is not mistaken for category 0, number 0.
        bool nc = true, nn = true;
        uint32_t c = cible_entier(db, &k, m.combinaison_categorie, &nc), n = cible_entier(db, &k, m.combinaison_no_cle, &nn);
        if (!nc && !nn && c == 0 && n == 0) {
            *cle = k;
            return true;
        }
    }
    return false;
}

// Follows a link from an occurrence that may be absent: a null pointer or a null occurrence simply
// counts as not linked.
bool lie(bd_base* db, ii* o, const meta_attr* lien, ii* sortie) { return o && !ii_est_nul(o) && cible_joindre(db, o, lien, sortie); }

}  // namespace

// Runs a template on an occurrence of the model (d->db). Its twin below reads d->phys_db, so the
// occurrence passed must come from the matching base; both write to d->out.
void cible_tsql_delta_modele(cible_descripteur* d, const char* gabarit, ii* o)
{
    templ_exec(&d->templ, &d->out, gabarit, d->db, o, 0, d, 0);
}

void cible_tsql_delta_base(cible_descripteur* d, const char* gabarit, ii* o)
{
    templ_exec(&d->templ, &d->out, gabarit, d->phys_db, o, 0, d, 0);
}

/* ---- around the script ---- */

void cible_tsql_delta_before_gen(cible_descripteur* d, const cible_tsql_synchro& s)
{
    if (s.recreer_tables) cible_tsql_delta_colonnes_perdues(d, s);
}

void cible_tsql_delta_after_gen(cible_descripteur* d, const cible_tsql_synchro& s)
{
    if (s.tables_a_recreer) vec_liberer(d->ctx, s.tables_a_recreer);
    if (s.colonnes_non_migrees) vec_liberer(d->ctx, s.colonnes_non_migrees);
    // Zero reads as an empty list in the searches above and makes the next pre-pass allocate new
    // ones.
    s.tables_a_recreer = s.colonnes_non_migrees = 0;
}

// Works in three passes: note the columns to be created, find the tables that lose a column and
// remove the entries their creation covers, then queue one entry per table and the foreign keys
// that refer to it. Both lists outlive the call because cible_tsql_delta_temp_table reads them
// while the script is written.
int32_t cible_tsql_delta_colonnes_perdues(cible_descripteur* d, const cible_tsql_synchro& s)
{
    contexte_module* ctx = d->ctx;
    if (!d->delta_list) return 0;
    if (!s.tables_a_recreer) vec_allouer(ctx, &s.tables_a_recreer, 0, sizeof(table_recreee), 0, 0);
    if (!s.colonnes_non_migrees) vec_allouer(ctx, &s.colonnes_non_migrees, 0, sizeof(ii), 0, 0);
    // This pass comes first because the next one takes entries out of the list, after which a new
    // column could no longer be recognised.
    for (int32_t i = int32_t(nb(d)) - 1; i >= 0; --i) {
        cible_delta e = entree(d, uint32_t(i));
        if (e.genre == CIBLE_COLONNE && e.statut == CIBLE_DELTA_CREER && e.modele) {
            ii c = occ(e.modele);
            vec_inserer(ctx, s.colonnes_non_migrees, -1, &c);
        }
    }
    bd_base* db = d->db;
    const cible_tsql_meta& m = s.m;
    for (int32_t i = int32_t(nb(d)) - 1; i >= 0; --i) {
        // One turn can remove several entries, so the position is checked again before it is read.
        if (uint32_t(i) >= nb(d)) continue;
        cible_delta e = entree(d, uint32_t(i));
        if (e.genre != CIBLE_COLONNE || e.statut != CIBLE_DELTA_DETRUIRE) continue;
        // A dropped column is read on the database side, and so is its table; the model's table is
        // then found from that one.
        ii col_base = occ(e.base), table_base{};
        if (!cible_joindre(d->phys_db, &col_base, A(d, "colonne", "le_table"), &table_base)) continue;
        ii table = table_du_modele(d, s, table_base);
        // A table without a counterpart is left alone, and a second lost column of a table already
        // listed adds nothing.
        if (ii_est_nul(&table) || table_recreee_indice(d, s, table.objet) >= 0) continue;
        table_recreee t{table, table_base};
        vec_inserer(ctx, s.tables_a_recreer, -1, &t);
        /* What the new table is created with needs no entry of its own. */
        std::vector<db_objet> colonnes, cles, index, autres;
        for (const ii& c : cible_voisins(db, &table, m.table_les_colonne)) colonnes.push_back(c.objet);
        for (const ii& k : cible_voisins(db, &table, m.table_les_combinaison)) {
            cles.push_back(k.objet);
            ii x{};
            // Only an index attached to a key is collected here; entries of the table's other
            // indexes stay in the list.
            if (cible_joindre(db, &k, A(d, "combinaison", "le_index"), &x)) index.push_back(x.objet);
        }
        for (const char* l : {"les_contrainte", "les_action", "les_part"})
            for (const ii& x : cible_voisins(db, &table, A(d, "table", l))) autres.push_back(x.objet);
        // The test on x keeps entries without a model occurrence from matching.
        auto dans = [](const std::vector<db_objet>& v, db_objet x) { return x && std::find(v.begin(), v.end(), x) != v.end(); };
        for (int32_t j = int32_t(nb(d)) - 1; j >= 0; --j) {
            cible_delta x = entree(d, uint32_t(j));
            // A column entry goes only if its status is at most CIBLE_DELTA_MODIFIER; the other
            // kinds go whatever their status.
            bool enlever = (x.genre == CIBLE_COLONNE && x.statut <= CIBLE_DELTA_MODIFIER && dans(colonnes, x.modele)) ||
                           (x.genre >= CIBLE_CLE_PRIMAIRE && x.genre <= CIBLE_CLE_ETRANGERE && dans(cles, x.modele)) ||
                           (x.genre == CIBLE_INDEX && dans(index, x.modele)) ||
                           ((x.genre == CIBLE_CHECK || x.genre == CIBLE_TRIGGER || x.genre == CIBLE_PARTITION) && dans(autres, x.modele));
            if (!enlever) continue;
            vec_enlever(ctx, d->delta_list, uint32_t(j));
            // Removing an entry before the current one shifts it down. With i at 5, removing entry
            // 7 leaves i at 5, removing entry 2 makes it 4, and the outer loop goes on at 3
            // without skipping any.
            if (j < i) --i;
        }
    }
    uint32_t n = vec_get_nb(ctx, s.tables_a_recreer);
    for (uint32_t i = 0; i < n; ++i) {
        table_recreee t = *static_cast<const table_recreee*>(vec_get_ptr(ctx, s.tables_a_recreer, i));
        // Both occurrences are given although the status is a creation, since the rebuild concerns
        // a table that exists in the database.
        cible_delta nouvelle{t.modele.objet, t.base.objet, CIBLE_DELTA_CREER, CIBLE_TABLE, 0, 0, 1};
        int32_t k = entree_du_modele(d, t.modele.objet);
        // The table's earlier entry, if it has one, gives way to the new one, so that the table is
        // not written twice.
        if (k >= 0) vec_enlever(ctx, d->delta_list, uint32_t(k));
        vec_inserer(ctx, d->delta_list, -1, &nouvelle);
        // Called once the table's entry is queued: a key by which the table refers to itself then
        // finds its table marked as created and is not queued separately.
        cible_tsql_delta_recreate_fks(d, s, &t.modele);
    }
    return 0;
}

void cible_tsql_delta_recreate_fks(cible_descripteur* d, const cible_tsql_synchro& s, const ii* table_modele)
{
    bd_base* db = d->db;
    const cible_tsql_meta& m = s.m;
    ii pk{};
    // Other tables are reached through the primary key, so a table without one has nothing to
    // queue.
    if (!table_modele || !cle_primaire(m, db, *table_modele, &pk)) return;
    std::vector<ii> cles = {pk};
    for (const ii& k : cible_voisins(db, &pk, A(d, "combinaison", "les_combinaison_cv"))) cles.push_back(k);
    for (const ii& k : cles) {
        // The primary key heads the list but has category 0, so it is passed over and gets no
        // entry as a foreign key.
        if (k.objet == pk.objet && cible_entier(db, &k, m.combinaison_categorie) != 1) continue;
        // A key that already has an entry keeps it, which also prevents a second creation when the
        // key is met again.
        if (entree_du_modele(d, k.objet) >= 0) continue;
        ii table{};
        if (!cible_joindre(db, &k, m.combinaison_le_table, &table)) continue;
        int32_t t = entree_du_modele(d, table.objet);
        if (t >= 0) {
            cible_delta e = entree(d, uint32_t(t));
            /* A new or rebuilt table is created with its keys. */
            if (e.genre != CIBLE_TABLE || e.statut == CIBLE_DELTA_CREER) continue;
        }
        cible_delta fk{k.objet, 0, CIBLE_DELTA_CREER, CIBLE_CLE_ETRANGERE, 0, 0, 0};
        vec_inserer(d->ctx, d->delta_list, -1, &fk);
    }
}

/* ---- the table rebuild ---- */

void cible_tsql_delta_drop_child_fk(cible_descripteur* d, const cible_tsql_synchro& s, ii* table_base)
{
    ii pk{};
    if (!table_base || ii_est_nul(table_base) || !cle_primaire(s.m, d->phys_db, *table_base, &pk)) return;
    // The servers refuse to drop a table that a foreign key still refers to. The keys are read
    // from the database because those are the ones that exist when the script runs;
    // cible_tsql_delta_recreate_fks queues their creation from the model.
    for (ii k : cible_voisins(d->phys_db, &pk, A(d, "combinaison", "les_combinaison_cv")))
        if (cible_entier(d->phys_db, &k, s.m.combinaison_categorie) == 1) cible_tsql_delta_base(d, "alt_drop_fk_cons", &k);
}

// Writes the rebuild of one listed table. The steps depend on their order: the temporary table,
// the foreign keys that refer to the old one, the drop and creation, then the data.
void cible_tsql_delta_temp_table(cible_descripteur* d, const cible_tsql_synchro& s, ii* modele_table)
{
    if (!modele_table || ii_est_nul(modele_table)) return;
    int32_t i = table_recreee_indice(d, s, modele_table->objet);
    if (i < 0) return;
    table_recreee t = *static_cast<const table_recreee*>(vec_get_ptr(d->ctx, s.tables_a_recreer, uint32_t(i)));
    bool identite = false, migrable = true;
    for (const ii& c : cible_voisins(d->db, modele_table, s.m.table_les_colonne)) {
        bool nul = true;
        if (cible_entier(d->db, &c, A(d, "colonne", "identite"), &nul) == 1 && !nul) identite = true;
        // A new column that refuses nulls has no value for the existing rows. If a table loses
        // column a and gains b, not null, the script gets the temporary table and the
        // no_migr_col_notnull text, and this function writes no drop.
        if (colonne_nouvelle(d, s, c.objet) && cible_entier(d->db, &c, s.m.colonne_null_poss) == 0) migrable = false;
    }
    cible_tsql_delta_modele(d, "create_temp_table", modele_table);
    if (!migrable) {
        cible_tsql_delta_modele(d, "no_migr_col_notnull", modele_table);
        return;
    }
    cible_tsql_delta_drop_child_fk(d, s, &t.base);
    cible_tsql_delta_modele(d, "drop_and_recreate_table", modele_table);
    // The servers refuse explicit values for an identity column unless this is on, and a session
    // may have it on for one table only, hence the switch off right after the migration.
    if (identite) cible_tsql_delta_modele(d, "identity_insert_on", modele_table);
    cible_tsql_delta_modele(d, "migrate_data", modele_table);
    if (identite) cible_tsql_delta_modele(d, "identity_insert_off", modele_table);
}

/* ---- rules, defaults, user data types ---- */

void cible_tsql_delta_relier(cible_descripteur* d, const cible_tsql_synchro& s, ii* b, ii* m, const meta_attr* lien,
                             const meta_attr* du_domaine, bool regle)
{
    // Three outcomes: the model has a link, so the old one is undone if need be and the new one
    // bound; only the database has one, so it is unbound if its object stays in the project;
    // neither has one, and nothing is written.
    const char* lier = regle ? "bind_rule" : "bind_default";
    const char* delier = regle ? "unbind_rule" : "unbind_default";
    ii objet{}, ancien{};
    if (lie(d->db, m, lien, &objet)) {
        /* A column of a domain that has one is bound to the domain's until it is unbound. */
        ii dom{}, du_dom{};
        // Looked up only for a column, and only if the caller gave du_domaine; a user data type
        // has no domain above it to inherit from.
        bool par_domaine = du_domaine && ii_to_pmcomp(d->db, m->objet) == s.m.colonne &&
                           cible_joindre(d->db, m, s.m.colonne_le_domaine, &dom) && cible_joindre(d->db, &dom, du_domaine, &du_dom);
        if (lie(d->phys_db, b, lien, &ancien) || par_domaine) cible_tsql_delta_base(d, delier, b);
        cible_tsql_delta_modele(d, lier, m);
        return;
    }
    if (!lie(d->phys_db, b, lien, &ancien)) return;
    /* An object the project no longer has is dropped with its bindings: its drop unbinds it. */
    const meta_comp* c = ii_to_pmcomp(d->phys_db, ancien.objet);
    if (!c) return;
    const meta_attr* nom_code = A(d, c->nom, "nom_code");
    std::string nom = cible_texte(d->phys_db, &ancien, nom_code);
    if (nom.empty()) return;
    // The two bases number their objects separately, so the database's rule or default is sought
    // in the project by its code name.
    for (const ii& x : cible_voisins(d->db, &d->project_ii, regle ? s.m.projet_les_rule : s.m.projet_les_defaut))
        if (cible_texte(d->db, &x, nom_code) == nom) {
            cible_tsql_delta_base(d, delier, b);
            return;
        }
}

int32_t cible_tsql_delta_modify_domain(cible_descripteur* d, const cible_tsql_synchro& s, ii* b, ii* m,
                                       const meta_attr* domaine_le_rule, cible_tsql_relier regle, cible_tsql_relier defaut)
{
    const cible_delta* e = courante(d);
    if (!e) return 0;
    if (e->statut == CIBLE_DELTA_MODIFIER) {
        // The bits say what changed: 0x8 calls the rule's callback, 0x20 the default's. Both may
        // be set, and with neither nothing is written.
        if (e->bits & 0x8) regle(d, b, m, domaine_le_rule);
        if (e->bits & 0x20) defaut(d, b, m, s.m.domaine_le_defaut);
    } else if (e->statut == CIBLE_DELTA_CREER) {
        cible_tsql_delta_modele(d, "create_user_type", m);
        ii x{};
        // The type must exist before anything is bound to it, so these follow create_user_type;
        // without s.synchro only the type is written.
        if (s.synchro && lie(d->db, m, domaine_le_rule, &x)) cible_tsql_delta_modele(d, "bind_rule", m);
        if (s.synchro && lie(d->db, m, s.m.domaine_le_defaut, &x)) cible_tsql_delta_modele(d, "bind_default", m);
    } else if (b) {
        cible_tsql_delta_base(d, "drop_user_type", b);
    }
    return 0;
}

// Applies one template to the domains, then the columns, that the database links to the object. It
// serves to unbind before a drop and to bind again after a new creation.
void cible_tsql_delta_bind_templ(cible_descripteur* d, ii* objet_base, const meta_attr* les_domaine,
                                 const meta_attr* les_colonne, const char* gabarit)
{
    if (!objet_base) return;
    for (const meta_attr* l : {les_domaine, les_colonne})
        for (ii o : cible_voisins(d->phys_db, objet_base, l)) cible_tsql_delta_base(d, gabarit, &o);
}

void cible_tsql_delta_drop_rule(cible_descripteur* d, const cible_tsql_synchro& s, ii* b)
{
    if (!b) return;
    // The server refuses to drop a rule that is still bound, so the bindings must go first.
    cible_tsql_delta_bind_templ(d, b, s.m.rule_les_domaine, s.m.rule_les_colonne, "unbind_rule");
    cible_tsql_delta_base(d, "drop_rule", b);
}

void cible_tsql_delta_drop_default(cible_descripteur* d, const cible_tsql_synchro& s, ii* b)
{
    if (!b) return;
    // As for a rule, a default can be dropped only once nothing is bound to it.
    cible_tsql_delta_bind_templ(d, b, s.m.defaut_les_domaine, s.m.defaut_les_colonne, "unbind_default");
    cible_tsql_delta_base(d, "drop_default", b);
}

namespace {

/* A rule or a default: created, dropped with its bindings, or both and bound again where it was. */
int32_t regle_ou_defaut(cible_descripteur* d, const cible_tsql_synchro& s, ii* b, ii* m, bool regle)
{
    const cible_delta* e = courante(d);
    if (!e) return 0;
    const char* creer = regle ? "create_rule" : "create_default";
    auto detruire = [&] {
        if (regle) cible_tsql_delta_drop_rule(d, s, b);
        else cible_tsql_delta_drop_default(d, s, b);
    };
    if (e->statut == CIBLE_DELTA_CREER) {
        cible_tsql_delta_modele(d, creer, m);
    } else if (e->statut == CIBLE_DELTA_DETRUIRE) {
        detruire();
    } else {
        detruire();
        cible_tsql_delta_modele(d, creer, m);
        // The bindings are read from the database's links again: the templates only write script,
        // so the links are still there after the drop was written. This must follow the creation,
        // as the binding needs the new object.
        if (regle) cible_tsql_delta_bind_templ(d, b, s.m.rule_les_domaine, s.m.rule_les_colonne, "bind_rule");
        else cible_tsql_delta_bind_templ(d, b, s.m.defaut_les_domaine, s.m.defaut_les_colonne, "bind_default");
    }
    return 0;
}

}  // namespace

int32_t cible_tsql_delta_rule(cible_descripteur* d, const cible_tsql_synchro& s, ii* b, ii* m)
{
    return regle_ou_defaut(d, s, b, m, true);
}

int32_t cible_tsql_delta_default(cible_descripteur* d, const cible_tsql_synchro& s, ii* b, ii* m)
{
    return regle_ou_defaut(d, s, b, m, false);
}

/* ---- devices ---- */

int32_t cible_tsql_delta_modify_device(cible_descripteur* d, ii* b, ii* m, const meta_attr* file_size)
{
    const cible_delta* e = courante(d);
    // Bit 0x1 marks the change this function handles; any other entry, or a missing side, writes
    // nothing. The result is 1 in every case.
    if (!e || e->statut != CIBLE_DELTA_MODIFIER || !(e->bits & 0x1) || !m || !b) return 1;
    bool nul = true;
    uint32_t nouvelle = cible_entier(d->db, m, file_size, &nul);
    uint32_t ancienne = cible_entier(d->phys_db, b, file_size);
    // The sizes are unsigned, so this test also keeps the subtraction from wrapping. From 200 to
    // 300 the template receives "100"; from 300 to 200, or with no size in the model, nothing is
    // written.
    if (nul || nouvelle <= ancienne) return 1;
    std::string hausse = std::to_string(nouvelle - ancienne);
    // The argument points into hausse, which must live until the template has run.
    const char* args[1] = {hausse.c_str()};
    templ_exec_v(&d->templ, &d->out, "modify_device", d->phys_db, b, 0, d, 1, args);
    return 1;
}
