// Informix templates of the target library qor_inf: the SQL that forward engineering and
// synchronisation write, for DB-Access.  Every statement ends with ";".  Names are written as
// identifiers, between double quotes when they must be (target_quote_ident).  Keywords come in
// upper case, or in lower case when the user asks for it.  Informix names a constraint after its
// definition ("CHECK (...) CONSTRAINT name").
//
// The kind rows of the library name: create_db, drop_db, create_table_step1, drop_table_and_dep,
// rename_table, add_col, drop_col, rename_col, modify_col, create_index, drop_index,
// add_pk_uk_and_index, drop_ri_and_index, add_fk_and_index, add_check, drop_check, create_proc,
// drop_proc, create_trig, drop_trig, create_view, drop_view; the library runs mod_lock_mode,
// mod_lock_mode_msg, mod_next_size, mod_next_size_msg and mod_index_clust in synchronisation; the
// host runs add_all_fks.  A rename template runs on the database's object, under its old name, and
// reads the new coded name as its first argument ($0).
// SE has neither extents nor lock modes of its own (inf_ol is false for it).

// ---- keywords ----------------------------------------------------------------------------------

k_add           COND lower_kw TRUE="add" FALSE="ADD";
k_alter         COND lower_kw TRUE="alter" FALSE="ALTER";
k_check         COND lower_kw TRUE="check" FALSE="CHECK";
k_cluster       COND lower_kw TRUE="cluster" FALSE="CLUSTER";
k_column        COND lower_kw TRUE="column" FALSE="COLUMN";
k_constraint    COND lower_kw TRUE="constraint" FALSE="CONSTRAINT";
k_create        COND lower_kw TRUE="create" FALSE="CREATE";
k_delete        COND lower_kw TRUE="delete" FALSE="DELETE";
k_database      COND lower_kw TRUE="database" FALSE="DATABASE";
k_drop          COND lower_kw TRUE="drop" FALSE="DROP";
k_extent_size   COND lower_kw TRUE="extent size" FALSE="EXTENT SIZE";
k_foreign_key   COND lower_kw TRUE="foreign key" FALSE="FOREIGN KEY";
k_function      COND lower_kw TRUE="function" FALSE="FUNCTION";
k_insert        COND lower_kw TRUE="insert" FALSE="INSERT";
k_in            COND lower_kw TRUE="in" FALSE="IN";
k_index         COND lower_kw TRUE="index" FALSE="INDEX";
k_lock_mode     COND lower_kw TRUE="lock mode" FALSE="LOCK MODE";
k_modify        COND lower_kw TRUE="modify" FALSE="MODIFY";
k_next_size     COND lower_kw TRUE="next size" FALSE="NEXT SIZE";
k_not           COND lower_kw TRUE="not" FALSE="NOT";
k_not_null      COND lower_kw TRUE="not null" FALSE="NOT NULL";
k_of            COND lower_kw TRUE="of" FALSE="OF";
k_on            COND lower_kw TRUE="on" FALSE="ON";
k_on_delete_cascade COND lower_kw TRUE="on delete cascade" FALSE="ON DELETE CASCADE";
k_page          COND lower_kw TRUE="page" FALSE="PAGE";
k_primary_key   COND lower_kw TRUE="primary key" FALSE="PRIMARY KEY";
k_procedure     COND lower_kw TRUE="procedure" FALSE="PROCEDURE";
k_references    COND lower_kw TRUE="references" FALSE="REFERENCES";
k_rename        COND lower_kw TRUE="rename" FALSE="RENAME";
k_row           COND lower_kw TRUE="row" FALSE="ROW";
k_table         COND lower_kw TRUE="table" FALSE="TABLE";
k_to            COND lower_kw TRUE="to" FALSE="TO";
k_trigger       COND lower_kw TRUE="trigger" FALSE="TRIGGER";
k_update        COND lower_kw TRUE="update" FALSE="UPDATE";
k_unique        COND lower_kw TRUE="unique" FALSE="UNIQUE";
k_view          COND lower_kw TRUE="view" FALSE="VIEW";
k_with_log      COND lower_kw TRUE="with log" FALSE="WITH LOG";
k_with_buffered_log COND lower_kw TRUE="with buffered log" FALSE="WITH BUFFERED LOG";
k_log_mode_ansi COND lower_kw TRUE="with log mode ansi" FALSE="WITH LOG MODE ANSI";

fin             TEMPL ";$n;";

// ---- names ----------------------------------------------------------------------------------------

nom_q           USERFN target_quote_ident ATTR=nom_code;
proprio_brut    USERFN target_get_owner;
proprio_q       USERFN target_quote_ident PARM="$proprio_brut;" SUF=".";
nom_qualifie    TEMPL "$proprio_q;$nom_q;";
table_q         CONN table CHILD=nom_qualifie;
// Informix writes a constraint's name after its definition.
nom_contrainte  USERFN target_quote_ident ATTR=nom_code PREF=" $k_constraint; ";
contrainte_q    USERFN target_quote_ident ATTR=nom_code;
nouveau_q       USERFN target_quote_ident PARM="$0;";

// ---- databases ------------------------------------------------------------------------------------

create_db       TEMPL "$k_create; $k_database; $nom_q;$dbspace_base;$journal_base;$fin;";
dbspace_base    USERFN target_quote_ident ATTR=tablespace PREF=" $k_in; " IF=inf_ol;
journal_base    ATTR ol_log DOM=d_journal_base;
d_journal_base  IDOM (0, " $k_with_log;") (1, " $k_with_buffered_log;") (2, " $k_log_mode_ansi;") (DEFAULT, "") (NULL, "");
drop_db         TEMPL "$k_drop; $k_database; $nom_q;$fin;";

// ---- tables --------------------------------------------------------------------------------------

create_table_step1 TEMPL "$k_create; $k_table; $nom_qualifie; ($m+4;$n;$corps_table;$m-4;$n;)$physique_table;$fin;$index_table;";
drop_table_and_dep TEMPL "$k_drop; $k_table; $nom_qualifie;$fin;";
rename_table    TEMPL "$k_rename; $k_table; $nom_qualifie; $k_to; $nouveau_q;$fin;";

corps_table     GROUP (colonnes_def, contraintes_table) SEP=",$n;";
colonnes_def    CONN colonnes CHILD=colonne_def SEP=",$n;";
colonne_def     TEMPL "$nom_q; $type_col;$defaut_col;$nullite;$check_col;" IF=gen_col_ok;
type_col        USERFN inf_get_col_type;
defaut_col      USERFN inf_get_col_default PREF=" " IF=gen_def_val;
nullite         ATTR null_poss DOM=d_nullite;
d_nullite       IDOM (0, " $k_not_null;") (DEFAULT, "") (NULL, "");
// A domain's range becomes a named check of its column: the name is made only for a column that has one.
// The column's name in the range and the domain's coded name in the check's name are identifiers too.
check_col       USERFN target_quote_range PREF=" $k_check; (" SUF=")$nom_check;" IF=gen_check;
nom_check_brut  USERFN inf_get_dom_check_name;
nom_check       USERFN target_quote_ident PARM="$nom_check_brut;" PREF=" $k_constraint; ";

// Keys and checks inside CREATE TABLE.
contraintes_table GROUP (cles_table, checks_table) SEP=",$n;";
cles_table      CONN combinaisons CHILD=cle_table SEP=",$n;";
cle_table       ATTR categorie DOM=d_cle_table;
d_cle_table     IDOM (0, "$cle_identifiante;") (DEFAULT, "") (NULL, "");
cle_identifiante ATTR no_cle DOM=d_cle_identifiante;
d_cle_identifiante IDOM (0, "$pk_def;") (DEFAULT, "$uk_def;") (NULL, "$pk_def;");
membre_q        USERFN target_quote_ident ATTR=colonne;
membres_q       CONN membres CHILD=membre_q SEP=", ";
pk_def          CONN membres CHILD=membre_q SEP=", " PREF="$k_primary_key; (" SUF=")$nom_contrainte;" IF=gen_pk;
uk_def          CONN membres CHILD=membre_q SEP=", " PREF="$k_unique; (" SUF=")$nom_contrainte;" IF=gen_ak;
checks_table    CONN contraintes CHILD=check_def SEP=",$n;" IF=gen_check;
check_def       ATTR definition PREF="$k_check; (" SUF=")$nom_contrainte;";

// Storage of OnLine tables, when physical options are asked for.
physique_table  TEMPL "$extent_table;$next_table;$verrou_table;" IF=gen_phys;
extent_table    ATTR initial_extnt PREF=" $k_extent_size; " IF=inf_ol;
next_table      ATTR next_extnt PREF=" $k_next_size; " IF=inf_ol;
verrou_table    ATTR lock_mode DOM=d_verrou_table IF=inf_ol;
d_verrou_table  IDOM (1, " $k_lock_mode; $k_page;") (2, " $k_lock_mode; $k_row;") (DEFAULT, "") (NULL, "");

// The indexes of a table's combinations, after the table.
index_table     CONN combinaisons CHILD=index_de_cle;
index_de_cle    CONN index CHILD=create_index;

add_col         TEMPL "$k_alter; $k_table; $table_q; $k_add; ($colonne_def;)$fin;";
drop_col        TEMPL "$k_alter; $k_table; $table_q; $k_drop; ($nom_q;)$fin;";
rename_col      TEMPL "$k_rename; $k_column; $table_q;.$nom_q; $k_to; $nouveau_q;$fin;";
modify_col      TEMPL "$k_alter; $k_table; $table_q; $k_modify; ($colonne_def;)$fin;";

// Physical changes of a synchronisation: OnLine alters them, SE has none to alter.
mod_lock_mode   ATTR lock_mode DOM=d_mod_lock_mode;
d_mod_lock_mode IDOM (1, "$k_alter; $k_table; $nom_qualifie; $k_lock_mode; ($k_page;)$fin;")
                     (2, "$k_alter; $k_table; $nom_qualifie; $k_lock_mode; ($k_row;)$fin;") (DEFAULT, "") (NULL, "");
mod_lock_mode_msg TEMPL "-- Lock mode of table $nom_qualifie; removed: the table keeps the one it has.$n;";
mod_next_size   ATTR next_extnt PREF="$k_alter; $k_table; $nom_qualifie; $k_modify; $k_next_size; " SUF="$fin;";
mod_next_size_msg TEMPL "-- Next extent size of table $nom_qualifie; removed: the table keeps the one it has.$n;";

// ---- keys and constraints --------------------------------------------------------------------------

// A primary or unique constraint brings its index with it; dropping it drops that index.
add_pk_uk_and_index ATTR no_cle DOM=d_add_pk_uk;
d_add_pk_uk     IDOM (0, "$add_pk;") (DEFAULT, "$add_uk;") (NULL, "$add_pk;");
add_pk          CONN membres CHILD=membre_q SEP=", " PREF="$k_alter; $k_table; $table_q; $k_add; $k_constraint; $k_primary_key; (" SUF=")$nom_contrainte;$fin;";
add_uk          CONN membres CHILD=membre_q SEP=", " PREF="$k_alter; $k_table; $table_q; $k_add; $k_constraint; $k_unique; (" SUF=")$nom_contrainte;$fin;";
add_check       ATTR definition PREF="$k_alter; $k_table; $table_q; $k_add; $k_constraint; $k_check; (" SUF=")$nom_contrainte;$fin;";
drop_constraint TEMPL "$k_alter; $k_table; $table_q; $k_drop; $k_constraint; $contrainte_q;$fin;";
drop_ri_and_index TEMPL "$drop_constraint;";
drop_check      TEMPL "$drop_constraint;";

// Foreign keys: the referenced key's columns, or the referenced table's primary key.
add_all_fks     CONN combinaisons CHILD=fk_de_table;
fk_de_table     ATTR categorie DOM=d_fk_de_table;
d_fk_de_table   IDOM (1, "$fk_declaree;") (DEFAULT, "") (NULL, "");
fk_declaree     ATTR par_trigger DOM=d_par_trigger;
d_par_trigger   IDOM (1, "") (DEFAULT, "$add_fk_and_index;") (NULL, "$add_fk_and_index;");
add_fk_and_index TEMPL "$k_alter; $k_table; $table_q; $k_add; $k_constraint; $fk_def;$fin;";
fk_def          CONN membres CHILD=membre_q SEP=", " PREF="$k_foreign_key; (" SUF=") $fk_references;$fk_cascade;$nom_contrainte;";
fk_references   CONN cle_reference CHILD=references_cle NULL="$references_table;";
references_cle  TEMPL "$k_references; $table_q; ($membres_q;)";
references_table USERFN target_quote_ident ATTR=table_reference PREF="$k_references; ";
fk_cascade      ATTR regle_effacement DOM=d_fk_cascade;
d_fk_cascade    CDOM ("CASCADE", " $k_on_delete_cascade;") (DEFAULT, "") NOCASE;

// ---- indexes --------------------------------------------------------------------------------------

index_unique    ATTR unique DOM=d_index_unique;
d_index_unique  IDOM (1, "$k_unique; ") (DEFAULT, "") (NULL, "");
index_cluster   ATTR categorie DOM=d_index_cluster;
d_index_cluster IDOM (1, "$k_cluster; ") (DEFAULT, "") (NULL, "");
index_table_q   CONN combinaison CHILD=table_q;
index_membres   CONN combinaison CHILD=membres_q;
create_index    TEMPL "$k_create; $index_unique;$index_cluster;$k_index; $nom_qualifie; $k_on; $index_table_q; ($index_membres;)$fin;" IF=gen_index;
drop_index      TEMPL "$k_drop; $k_index; $nom_qualifie;$fin;";
mod_index_clust TEMPL "$k_alter; $k_index; $nom_qualifie; $index_cluster_mod;$fin;";
index_cluster_mod ATTR categorie DOM=d_index_cluster_mod;
d_index_cluster_mod IDOM (1, "$k_to; $k_cluster;") (DEFAULT, "$k_to; $k_not; $k_cluster;") (NULL, "$k_to; $k_not; $k_cluster;");

// ---- views, procedures, triggers ------------------------------------------------------------------

// A view's selection rule, a procedure's definition hold what follows the name; a trigger's what
// follows its event and table (its correlation names, then its action).
regle_select    ATTR regle_select;
create_view     TEMPL "$k_create; $k_view; $nom_qualifie; $regle_select;$fin;";
drop_view       TEMPL "$k_drop; $k_view; $nom_qualifie;$fin;";

genre_programme ATTR est_fonction DOM=d_genre_programme;
d_genre_programme IDOM (1, "$k_function;") (DEFAULT, "$k_procedure;") (NULL, "$k_procedure;");
nom_procedure   USERFN inf_get_proc_name;
procedure_q     USERFN target_quote_ident PARM="$nom_procedure;";
procedure_qualifiee TEMPL "$proprio_q;$procedure_q;";
definition      ATTR definition;
create_proc     TEMPL "$k_create; $genre_programme; $procedure_qualifiee; $definition;$fin;";
drop_proc       TEMPL "$k_drop; $genre_programme; $procedure_qualifiee;$fin;";

// A trigger's event is its category (1 update, 2 insert, 3 delete); an update names the columns it watches.
create_trig     TEMPL "$k_create; $k_trigger; $nom_qualifie; $evenement_trigger;$k_on; $table_q; $definition;$fin;";
evenement_trigger ATTR categorie_evenement DOM=d_evenement_trigger;
d_evenement_trigger IDOM (1, "$k_update;$colonnes_trigger; ") (2, "$k_insert; ") (3, "$k_delete; ") (DEFAULT, "") (NULL, "");
colonnes_trigger CONN colonnes_action CHILD=membre_q SEP=", " PREF=" $k_of; ";
drop_trig       TEMPL "$k_drop; $k_trigger; $nom_qualifie;$fin;";
