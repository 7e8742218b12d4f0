/*
** targets/ora/ora_valider.cpp  --  qor_ora's Validate: Oracle's naming rules and version limits
**
** The host's generic checks run first (over the library's name spaces:
** tables, views, sequences and procedures share one, constraints another,
** triggers a third); then the library checks coded names the host does not
** (databases of 8 characters, files, users, data types, partitions),
** partitioning and large-object rules, sequences, parallel indexes, local
** and bitmap indexes; the empty procedures, triggers and checks come last,
** as warnings.
**
** Interface (ora_int.h):  ora_validate
*/
#include "targets/ora/ora_int.h"

#include "platform/base/gui/attente.h"

#include <cctype>
#include <cstdlib>
#include <set>
#include <strings.h>

namespace {

using s_message = cs_valid_message_ecrire;
// T_ values and TITRE_NOM are passed as the title of a message, D_ and NOM_ values as its detail.
// They go to the host's message service unchanged, so renumbering one changes what is reported.
enum : int32_t {
    TITRE_NOM = 4, NOM_MANQUANT = 5, NOM_LONG = 6, NOM_CARACTERES = 7, NOM_RESERVE = 8,
    T_TABLES_7 = 1000, T_INDEX_7 = 1001, T_SEQUENCES = 1002, D_MIN_MAX = 1003, D_START_MAX = 1004, D_MIN_START = 1005,
    T_PARALLELE = 1006, T_PLUS_UN = 1007, T_INDEX_TYPES = 1008, T_CONTRAINTES_TYPES = 1009, T_PART_TYPES = 1010,
    D_LOB = 1011, D_REF = 1012, D_NESTED = 1013, D_OBJET = 1015, T_COLONNES = 1016, D_REF_BUILTIN = 1017,
    T_LOCAUX = 1018, D_LOCAUX = 1019, T_NON_7 = 1020, T_PART_COLONNES = 1021, T_BITMAP = 1022,
};

// Gathers the checks around one descriptor. ora_validate fills the three fields by position, so
// their order must stay d, db, ctx.
struct validation {
    cible_descripteur* d;
    bd_base* db;
    contexte_module* ctx;
    const meta_attr* A(const char* c, const char* a) const { return ora_attr(ctx, c, a); }
    std::vector<ii> voisins(const ii& o, const char* c, const char* a) const { return cible_voisins(db, &o, A(c, a)); }
    // A genre or detail of -1 is what the callers pass when they have none to give.
    void message(const ii* o, int32_t titre, int32_t genre, int32_t detail) const
    {
        cible_service<s_message>(d, CS_VALID_MESSAGE_ECRIRE)(d, o, titre, genre, detail);
    }
    void service(int32_t slot) const { cible_service<cs_valid_simple>(d, slot)(d); }

    // Sends at most one message per name, for the first rule that fails: missing, too long,
    // reserved, then bad characters.
    void nom(const ii& o, int32_t genre, const meta_attr* a, size_t maximum) const
    {
        if (cible_nul(db, &o, a)) {
            message(&o, TITRE_NOM, genre, NOM_MANQUANT);
            return;
        }
        std::string n = cible_texte(db, &o, a);
        // A quoted name leaves here, so neither its length, its characters nor the reserved words
        // are checked.
        if (!n.empty() && n[0] == '"') return;
        if (n.empty()) return message(&o, TITRE_NOM, genre, NOM_MANQUANT);
        if (n.size() > maximum) return message(&o, TITRE_NOM, genre, NOM_LONG);
        if (cible_mot_reserve(d, n.c_str())) return message(&o, TITRE_NOM, genre, NOM_RESERVE);
        // The first character must be a letter, which is why the loop starts at 1: "1AB" is
        // refused here, "A-B" at index 1. The cast matters because isalpha is undefined for
        // negative char values.
        bool bon = std::isalpha(static_cast<unsigned char>(n[0])) != 0;
        for (size_t i = 1; i < n.size() && bon; ++i) {
            unsigned char c = static_cast<unsigned char>(n[i]);
            // Only base types may hold blanks and parentheses, so "LONG RAW" passes as a
            // CIBLE_TYPE_BASE and fails as a user name.
            bon = std::isalnum(c) || c == '#' || c == '$' || c == '_' || (genre == CIBLE_TYPE_BASE && (c == ' ' || c == '(' || c == ')'));
        }
        if (!bon) message(&o, TITRE_NOM, genre, NOM_CARACTERES);
    }

    // Judges the column by the name of its domain, ignoring case. A column joined to no domain
    // answers false.
    bool lob(const ii& colonne) const
    {
        ii dom{};
        if (!cible_joindre(db, &colonne, A("colonne", "le_domaine"), &dom)) return false;
        std::string n = cible_texte(db, &dom, A("domaine", "nom"));
        auto est = [&](const char* x) { return strcasecmp(n.c_str(), x) == 0; };
        if (d->dbms_id == ORA_ID_10G) return est("LONG") || est("LONG RAW");
        return est("BLOB") || est("CLOB") || est("BFILE") || est("NCLOB");
    }
    bool type_interne(const ii& colonne) const
    {
        return cible_service<cs_templ_type_colonne>(d, CS_TEMPL_TYPE_COLONNE)(d, db, &colonne) != 0;
    }
    // Goes from the key to its member rows and from each row to its column, stopping at the first
    // large object. A row that leads to no column is passed over.
    bool combinaison_lob(const ii& k) const
    {
        for (const ii& m : voisins(k, "combinaison", "les_comb_coln")) {
            ii c{};
            if (cible_joindre(db, &m, A("comb_coln", "le_colonne"), &c) && lob(c)) return true;
        }
        return false;
    }
    bool oui(const ii& o, const char* c, const char* a) const { return cible_entier(db, &o, A(c, a)) != 0; }

    void noms()
    {
        const ii& s = d->schema_ii;
        for (const ii& x : voisins(s, "repres_velq", "les_database")) nom(x, CIBLE_DATABASE, A("database", "nom_code"), 8);
        for (const ii& x : voisins(s, "repres_velq", "les_file")) nom(x, CIBLE_FILE, A("file", "nom_code"), 30);
        for (const ii& x : voisins(d->project_ii, "projet", "les_user")) nom(x, CIBLE_USER, A("user", "nom_code"), 30);
        auto est_base = cible_service<cs_cible_type_base_get>(d, CS_CIBLE_TYPE_BASE_GET);
        // Base types the host service recognises are skipped. When the service is absent, every
        // one is checked.
        for (const ii& x : voisins(d->target_ii, "sgbd", "les_type_base"))
            if (!est_base || !est_base(d, db, &x)) nom(x, CIBLE_TYPE_BASE, A("type_base", "nom_code"), 30);
    }

    void partitions()
    {
        // Holds only tables that have partitions and got past both version tests below, so the
        // column rules that follow never run for ORA_ID_7.
        std::vector<ii> tables_parties;
        for (const char* c : {"table", "index"}) {
            bool table = c[0] == 't';
            for (const ii& o : voisins(d->schema_ii, "repres_velq", table ? "les_table" : "les_index")) {
                std::vector<ii> parts = voisins(o, c, "les_part");
                if (parts.empty()) continue;
                // One message for the whole table or index. The continue also spares its
                // partitions the name check, since they cannot be kept in this version.
                if (d->dbms_id == ORA_ID_7) {
                    message(&o, table ? T_TABLES_7 : T_INDEX_7, -1, -1);
                    continue;
                }
                if (d->dbms_id < ORA_ID_8) continue;
                for (const ii& p : parts) nom(p, CIBLE_PARTITION, A("part", "nom_code"), 30);
                if (table) tables_parties.push_back(o);
            }
        }
        for (const ii& t : tables_parties) {
            for (const ii& c : voisins(t, "table", "les_colonne")) {
                // The first matching rule gives the detail: a column that is both a reference and
                // a nested table is reported as D_REF. The break then limits this message to one
                // per table.
                int32_t detail = oui(c, "colonne", "reference") ? D_REF : oui(c, "colonne", "nested_table") ? D_NESTED
                               : lob(c) ? D_LOB : !type_interne(c) ? D_OBJET : 0;
                if (detail) {
                    message(&t, T_PART_TYPES, CIBLE_TABLE, detail);
                    break;
                }
            }
            // Independent of the loop above, whose break leaves only the columns: a table can
            // receive both messages.
            if (voisins(t, "table", "les_col_part").empty()) message(&t, T_PART_COLONNES, CIBLE_TABLE, -1);
        }
        // Covers every column of the schema, whether or not its table is partitioned.
        for (const ii& c : voisins(d->schema_ii, "repres_velq", "les_colonne")) {
            bool ref = oui(c, "colonne", "reference");
            if (ref && d->dbms_id == ORA_ID_7) message(&c, T_NON_7, CIBLE_COLONNE, D_REF);
            else if (ref && type_interne(c)) message(&c, T_COLONNES, CIBLE_COLONNE, D_REF_BUILTIN);
            if (oui(c, "colonne", "nested_table") && d->dbms_id == ORA_ID_7) message(&c, T_NON_7, CIBLE_COLONNE, D_NESTED);
        }
    }

    void sequences()
    {
        // The flag tells an unset bound from a real 0. Without it, an unset minimum would read as
        // 0 and be reported against a maximum of -1.
        auto lire = [&](const ii& s, const char* a, bool* present) {
            *present = !cible_nul(db, &s, A("sequence", a));
            return *present ? std::strtod(cible_texte(db, &s, A("sequence", a)).c_str(), nullptr) : 0.0;
        };
        for (const ii& s : voisins(d->schema_ii, "repres_velq", "les_sequence")) {
            bool pd = false, pm = false, px = false;
            double debut = lire(s, "start_with", &pd), mini = lire(s, "minvalue", &pm), maxi = lire(s, "maxvalue", &px);
            // The three tests are independent: with minimum 10, maximum 5 and start 7, all three
            // messages are sent.
            if (pm && px && mini > maxi) message(&s, T_SEQUENCES, CIBLE_SEQUENCE, D_MIN_MAX);
            if (pd && px && debut > maxi) message(&s, T_SEQUENCES, CIBLE_SEQUENCE, D_START_MAX);
            if (pd && pm && px && debut < mini) message(&s, T_SEQUENCES, CIBLE_SEQUENCE, D_MIN_START);
        }
    }

    void index()
    {
        for (const ii& t : voisins(d->schema_ii, "repres_velq", "les_table")) {
            int n = 0;
            for (const ii& k : voisins(t, "table", "les_combinaison")) {
                ii x{};
                // Counting stops at 2, as the tests below only tell apart none, one, and two or
                // more.
                if (n < 2 && cible_joindre(db, &k, A("combinaison", "le_index"), &x) && oui(x, "index", "parallelisme")) ++n;
            }
            bool parallele = oui(t, "table", "parallelisme");
            // A parallel table is reported from its first parallel index, any other table from its
            // second. The two messages never go out together.
            if (parallele && n >= 1) message(&t, T_PARALLELE, CIBLE_TABLE, -1);
            else if (!parallele && n >= 2) message(&t, T_PLUS_UN, CIBLE_TABLE, -1);
        }
        std::vector<ii> tous = voisins(d->schema_ii, "repres_velq", "les_index");
        for (const ii& x : tous) {
            ii k{};
            if (cible_joindre(db, &x, A("index", "le_combinaison"), &k) && combinaison_lob(k)) message(&x, T_INDEX_TYPES, CIBLE_INDEX, D_LOB);
        }
        for (const ii& k : voisins(d->schema_ii, "repres_velq", "les_combinaison"))
            if (cible_entier(db, &k, A("combinaison", "categorie")) <= 1 && combinaison_lob(k))
                message(&k, T_CONTRAINTES_TYPES, CIBLE_CLE_PRIMAIRE, D_LOB);
        for (const ii& c : voisins(d->schema_ii, "repres_velq", "les_contrainte")) {
            ii col{};
            // A check that is not attached to a column fails the join and is skipped.
            if (cible_joindre(db, &c, A("contrainte", "le_colonne"), &col) && lob(col)) message(&c, T_CONTRAINTES_TYPES, CIBLE_CHECK, D_LOB);
        }
        for (const ii& x : tous) {
            size_t parts = voisins(x, "index", "les_part").size();
            ii k{}, t{};
            // A local index is partitioned like its table, so the counts must agree: 4 index
            // partitions on a table with 3, or with none, are reported. The joins must keep this
            // order, because the second starts from the k filled by the first.
            if (!oui(x, "index", "global") && parts && cible_joindre(db, &x, A("index", "le_combinaison"), &k)
                && cible_joindre(db, &k, A("combinaison", "le_table"), &t) && voisins(t, "table", "les_part").size() != parts)
                message(&x, T_LOCAUX, CIBLE_INDEX, D_LOCAUX);
            // Oracle has no global partitioned bitmap index. A bitmap index without partitions
            // passes.
            if (oui(x, "index", "bitmap") && oui(x, "index", "global") && parts) message(&x, T_BITMAP, CIBLE_INDEX, -1);
        }
    }
};

}  // namespace

void ora_validate(cible_descripteur* d)
{
    ora_descripteur* o = ora_de(d);
    validation v{d, d->db, d->db->ctx};
    /* A large schema takes a while; the cursor the user had comes back even when a check throws. */
    wait_rec attente;
    // Must come before the guard below, whose destructor hands this record to wait_exec on every
    // way out.
    wait_init(d->ctx, &attente);
    struct fin_attente {
        wait_rec& w;
        ~fin_attente() { wait_exec(&w, 2); }
    } fin{attente};
    // The three lists must exist before the host's generic checks run, and are released as soon as
    // these end.
    o->noms_objets = cible_noms_creer(d->ctx);
    o->noms_contraintes = cible_noms_creer(d->ctx);
    o->noms_triggers = cible_noms_creer(d->ctx);
    try {
        cible_service<cs_valid_executer>(d, CS_VALID_EXECUTER)(d);
    } catch (...) {
        // The handles are zeroed as well as freed, so the descriptor, which outlives this call,
        // keeps no dangling one. The comma puts both actions in the loop body.
        for (hmem* h : {&o->noms_objets, &o->noms_contraintes, &o->noms_triggers}) cible_noms_liberer(d->ctx, *h), *h = 0;
        throw;
    }
    for (hmem* h : {&o->noms_objets, &o->noms_contraintes, &o->noms_triggers}) cible_noms_liberer(d->ctx, *h), *h = 0;
    v.noms();
    v.partitions();
    // The host receives 1 for versions below ORA_ID_8 and 0 from there on.
    cible_service<cs_valid_avec_entier>(d, CS_VALID_DOMAINES_TYPE)(d, d->dbms_id < ORA_ID_8 ? 1 : 0);
    for (int32_t s : {CS_VALID_TABLES_SANS_COLONNE, CS_VALID_COLONNES_DOMAINE, CS_VALID_COLONNES_LONGUEUR, CS_VALID_COLONNES_DEFAUT,
                      CS_VALID_TABLES_TYPE_UNIQUE})
        v.service(s);
    cible_service<cs_valid_avec_entier>(d, CS_VALID_INDEX_NB_COLONNES)(d, 16);
    v.service(CS_VALID_INDEX_TYPE_COLONNE);
    v.service(CS_VALID_VUES_SELECTION);
    v.sequences();
    v.index();
    // Must stay after all the checks above and before the last three, which alone are meant to run
    // at this level. It is not restored here, so a check added below would inherit it.
    d->valid_severity = 2;
    for (int32_t s : {CS_VALID_PROCEDURES_VIDES, CS_VALID_TRIGGERS_VIDES, CS_VALID_CHECKS_VIDES}) v.service(s);
}
