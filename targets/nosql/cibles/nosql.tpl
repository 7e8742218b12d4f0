// CQL templates of the target library qor_nosql: what forward engineering writes for Cassandra and the
// ODBC bridge.  Tables are written with their columns and their primary key inside CREATE TABLE, each
// secondary index after its table; CQL has no foreign, unique or check constraints, so the library's
// rows that name such templates find none here and the host leaves them out.  Names are written as
// identifiers, double-quoted when they must be (target_quote_ident), qualified by the keyspace.
//
// The kind rows of the library name: create_table_step1, drop_table_and_dep, add_col, drop_col,
// create_index, drop_index, cr_keyspace, dr_keyspace.

// ---- names ----------------------------------------------------------------------------------------

nom_q           USERFN target_quote_ident ATTR=nom_code;
keyspace_brut   USERFN target_get_cassandra_owner;
keyspace_q      USERFN target_quote_ident PARM="$keyspace_brut;" SUF=".";
nom_qualifie    TEMPL "$keyspace_q;$nom_q;";
table_q         CONN table CHILD=nom_qualifie;

// ---- keyspaces --------------------------------------------------------------------------------------

cr_keyspace     TEMPL "CREATE KEYSPACE IF NOT EXISTS $nom_q; WITH replication = {'class': 'SimpleStrategy', 'replication_factor': 1};$n;";
dr_keyspace     TEMPL "DROP KEYSPACE IF EXISTS $nom_q;;$n;";

// ---- tables -----------------------------------------------------------------------------------------

create_table_step1 TEMPL "CREATE TABLE $nom_qualifie; ($m+4;$n;$corps_table;$m-4;$n;);$n;$index_table;";
drop_table_and_dep TEMPL "DROP TABLE IF EXISTS $nom_qualifie;;$n;";

corps_table     GROUP (colonnes_def, cles_table) SEP=",$n;";
colonnes_def    CONN colonnes CHILD=colonne_def SEP=",$n;";
colonne_def     TEMPL "$nom_q; $type_col;" IF=gen_col_ok;
// A column's type: its domain's name when the domain is a type of the target (CQL types, collections
// among them, are domains of Cassandra), else the domain's base type; "text" without a domain.
type_col        USERFN is_dom_eq_type DOM=d_type_col;
d_type_col      CDOM ("Y", "$domaine_col;") (DEFAULT, "$type_base_col;");
domaine_col     ATTR domaine NULL="text";
type_base_col   ATTR type NULL="text";

// The primary key: the first key of the table.  CQL cannot add one after the table: it is always
// written here, whatever the options ask for keys.
cles_table      CONN combinaisons CHILD=cle_table;
cle_table       ATTR categorie DOM=d_cle_table;
d_cle_table     IDOM (0, "$cle_identifiante;") (DEFAULT, "") (NULL, "");
cle_identifiante ATTR no_cle DOM=d_cle_identifiante;
d_cle_identifiante IDOM (0, "$pk_def;") (DEFAULT, "") (NULL, "$pk_def;");
membre_q        USERFN target_quote_ident ATTR=colonne;
pk_def          CONN membres CHILD=membre_q SEP=", " PREF="PRIMARY KEY (" SUF=")";

add_col         TEMPL "ALTER TABLE $table_q; ADD $nom_q; $type_col;;$n;";
drop_col        TEMPL "ALTER TABLE $table_q; DROP $nom_q;;$n;";

// ---- secondary indexes --------------------------------------------------------------------------------

// The primary key's index (a relational source's reverse gives one) is the table's own key in CQL:
// Cassandra refuses a secondary index on its partition key.
index_table     CONN combinaisons CHILD=index_hors_pk;
index_hors_pk   ATTR categorie DOM=d_index_hors_pk;
d_index_hors_pk IDOM (0, "$index_cle_0;") (DEFAULT, "$index_de_cle;") (NULL, "$index_de_cle;");
index_cle_0     ATTR no_cle DOM=d_index_cle_0;
d_index_cle_0   IDOM (0, "") (DEFAULT, "$index_de_cle;") (NULL, "");
index_de_cle    CONN index CHILD=create_index;
index_table_q   CONN combinaison CHILD=table_q;
index_membres   CONN combinaison CHILD=membres_index;
membres_index   CONN membres CHILD=membre_q SEP=", ";
create_index    TEMPL "CREATE INDEX IF NOT EXISTS $nom_q; ON $index_table_q; ($index_membres;);$n;" IF=gen_index;
// An index belongs to its table's keyspace: unqualified, CQL would look for it in the session's.
drop_index      TEMPL "DROP INDEX IF EXISTS $keyspace_q;$nom_q;;$n;";
