// Oracle templates of the target library qor_ora: the SQL that forward engineering and synchronisation
// write, for SQL*Plus.  A plain statement ends with ";"; a PL/SQL unit (procedure, function, package,
// trigger) ends with a line holding only "/".  Names are written as identifiers, between double quotes
// when they must be (target_quote_ident); texts from the model go into literals between single quotes,
// their quotes doubled.  Keywords come in upper case, or in lower case when the user asks for it.
//
// The kind rows of the library name: create_db, drop_db, create_tablespace, drop_tablespace,
// create_table_step1, drop_table_and_dep, rename, alter_table_phys, add_col, create_index, drop_index,
// add_pk, drop_pk, add_uk, drop_uk, add_fk, add_check, drop_constraint, create_seq, drop_seq,
// create_proc, drop_proc, create_trig, drop_trig, create_view, drop_view, drop_partition,
// rename_partition, alter_partition; the library runs the enable_* and disable_* statements, and
// create_temp_table, migrate_data, drop_col, modify_col to modify_col4, drop_dom_check, add_dom_check
// and column_comment in synchronisation; the host runs add_all_fks.

// ---- keywords ----------------------------------------------------------------------------------

k_add           COND lower_kw TRUE="add" FALSE="ADD";
k_alter         COND lower_kw TRUE="alter" FALSE="ALTER";
k_as            COND lower_kw TRUE="as" FALSE="AS";
k_cascade_c     COND lower_kw TRUE="cascade constraints" FALSE="CASCADE CONSTRAINTS";
k_check         COND lower_kw TRUE="check" FALSE="CHECK";
k_column        COND lower_kw TRUE="column" FALSE="COLUMN";
k_comment_on    COND lower_kw TRUE="comment on" FALSE="COMMENT ON";
k_constraint    COND lower_kw TRUE="constraint" FALSE="CONSTRAINT";
k_create        COND lower_kw TRUE="create" FALSE="CREATE";
k_create_or_rep COND lower_kw TRUE="create or replace" FALSE="CREATE OR REPLACE";
k_database      COND lower_kw TRUE="database" FALSE="DATABASE";
k_default       COND lower_kw TRUE="default" FALSE="DEFAULT";
k_desc          COND lower_kw TRUE="desc" FALSE="DESC";
k_disable       COND lower_kw TRUE="disable" FALSE="DISABLE";
k_drop          COND lower_kw TRUE="drop" FALSE="DROP";
k_enable        COND lower_kw TRUE="enable" FALSE="ENABLE";
k_foreign_key   COND lower_kw TRUE="foreign key" FALSE="FOREIGN KEY";
k_global        COND lower_kw TRUE="global partition by range" FALSE="GLOBAL PARTITION BY RANGE";
k_including     COND lower_kw TRUE="including contents" FALSE="INCLUDING CONTENTS";
k_index         COND lower_kw TRUE="index" FALSE="INDEX";
k_is            COND lower_kw TRUE="is" FALSE="IS";
k_less_than     COND lower_kw TRUE="values less than" FALSE="VALUES LESS THAN";
k_local         COND lower_kw TRUE="local" FALSE="LOCAL";
k_modify        COND lower_kw TRUE="modify" FALSE="MODIFY";
k_not_null      COND lower_kw TRUE="not null" FALSE="NOT NULL";
k_null          COND lower_kw TRUE="null" FALSE="NULL";
k_on            COND lower_kw TRUE="on" FALSE="ON";
k_on_delete     COND lower_kw TRUE="on delete" FALSE="ON DELETE";
k_partition     COND lower_kw TRUE="partition" FALSE="PARTITION";
k_partition_by  COND lower_kw TRUE="partition by range" FALSE="PARTITION BY RANGE";
k_primary_key   COND lower_kw TRUE="primary key" FALSE="PRIMARY KEY";
k_references    COND lower_kw TRUE="references" FALSE="REFERENCES";
k_rename_to     COND lower_kw TRUE="rename to" FALSE="RENAME TO";
k_select        COND lower_kw TRUE="select" FALSE="SELECT";
k_sequence      COND lower_kw TRUE="sequence" FALSE="SEQUENCE";
k_set_null      COND lower_kw TRUE="set null" FALSE="SET NULL";
k_table         COND lower_kw TRUE="table" FALSE="TABLE";
k_tablespace    COND lower_kw TRUE="tablespace" FALSE="TABLESPACE";
k_trigger       COND lower_kw TRUE="trigger" FALSE="TRIGGER";
k_unique        COND lower_kw TRUE="unique" FALSE="UNIQUE";
k_view          COND lower_kw TRUE="view" FALSE="VIEW";

// The end of a plain statement, and of a PL/SQL unit.
fin             TEMPL ";$n;";
fin_plsql       TEMPL "$n;/$n;";

// ---- names ----------------------------------------------------------------------------------------

nom_q           USERFN target_quote_ident ATTR=nom_code;
proprio_brut    USERFN target_get_owner;
proprio_q       USERFN target_quote_ident PARM="$proprio_brut;" SUF=".";
nom_qualifie    TEMPL "$proprio_q;$nom_q;";
table_q         CONN table CHILD=nom_qualifie;
nom_contrainte  USERFN target_quote_ident ATTR=nom_code PREF="$k_constraint; " SUF=" ";
contrainte_q    USERFN target_quote_ident ATTR=nom_code;

// ---- databases and tablespaces ----------------------------------------------------------------------

create_db       TEMPL "$k_create; $k_database; $nom_q;$fin;";
drop_db         TEMPL "$k_drop; $k_database;$fin;";
create_tablespace TEMPL "$k_create; $k_tablespace; $nom_q;$fin;";
drop_tablespace TEMPL "$k_drop; $k_tablespace; $nom_q; $k_including;$fin;";

// ---- tables --------------------------------------------------------------------------------------

create_table_step1 TEMPL "$k_create; $k_table; $nom_qualifie; ($m+4;$n;$corps_table;$m-4;$n;)$partitions_table;$fin;$index_table;$commentaires_table;";
drop_table_and_dep TEMPL "$k_drop; $k_table; $nom_qualifie; $k_cascade_c;$fin;";
// The host runs a rename on the database's object, which still bears its old name, and gives the new
// coded name as the argument ($0).
rename          TEMPL "$k_alter; $k_table; $nom_qualifie; $k_rename_to; $nouveau_q;$fin;";
nouveau_q       USERFN target_quote_ident PARM="$0;";
alter_table_phys TEMPL "$k_alter; $k_table; $nom_qualifie; $parallele;$fin;" IF=gen_parallel;
parallele       COND lower_kw TRUE="parallel" FALSE="PARALLEL";

corps_table     GROUP (colonnes_def, contraintes_table) SEP=",$n;";
colonnes_def    CONN colonnes CHILD=colonne_def SEP=",$n;";
colonne_def     TEMPL "$nom_q; $type_col;$defaut_col;$plage_col;$nullite;" IF=gen_col_ok;
type_col        USERFN ora_get_type;
defaut_col      USERFN ora_quote_val ATTR=val_defaut PREF=" $k_default; " IF=gen_def_val;
plage_col       USERFN target_quote_range PREF=" $k_check; (" SUF=")" IF=gen_check;
nullite         ATTR null_poss DOM=d_nullite;
d_nullite       IDOM (0, " $k_not_null;") (DEFAULT, "") (NULL, "");

// Partitions by range of the table's partition columns.
partitions_table CONN partitions CHILD=partition_def SEP=",$n;"
                PREF="$n;$k_partition_by; ($colonnes_part;) ($m+4;$n;" SUF="$m-4;$n;)" IF=orac8_cond;
colonnes_part   CONN colonnes_partition CHILD=nom_q SEP=", ";
partition_def   TEMPL "$k_partition; $nom_q;$bornes;$tablespace_part;";
bornes          ATTR valeurs PREF=" $k_less_than; ";
tablespace_part USERFN target_quote_ident ATTR=tablespace_stockage PREF=" $k_tablespace; ";

// The keys and check constraints written inside CREATE TABLE.
contraintes_table GROUP (cles_table, checks_table) SEP=",$n;";
cles_table      CONN combinaisons CHILD=cle_table SEP=",$n;";
cle_table       ATTR categorie DOM=d_cle_table;
d_cle_table     IDOM (0, "$cle_identifiante;") (DEFAULT, "") (NULL, "");
cle_identifiante ATTR no_cle DOM=d_cle_identifiante;
d_cle_identifiante IDOM (0, "$pk_def;") (DEFAULT, "$uk_def;") (NULL, "$pk_def;");
membre_q        USERFN target_quote_ident ATTR=colonne;
membres_q       CONN membres CHILD=membre_q SEP=", ";
pk_def          CONN membres CHILD=membre_q SEP=", " PREF="$nom_contrainte;$k_primary_key; (" SUF=")" IF=gen_pk;
uk_def          CONN membres CHILD=membre_q SEP=", " PREF="$nom_contrainte;$k_unique; (" SUF=")" IF=gen_ak;
checks_table    CONN contraintes CHILD=check_def SEP=",$n;" IF=gen_check;
check_def       ATTR definition PREF="$nom_contrainte;$k_check; (" SUF=")";

// The indexes of a table's combinations, after the table.
index_table     CONN combinaisons CHILD=index_de_cle;
index_de_cle    CONN index CHILD=create_index;

// Comments as COMMENT ON statements: the text is a literal, its quotes doubled by the library.
commentaires_table GROUP (commentaire_table, commentaires_colonnes) IF=gen_comments;
commentaire_table USERFN ora_get_comment_without_backslash
                PREF="$k_comment_on; $k_table; $nom_qualifie; $k_is; '" SUF="'$fin;";
commentaires_colonnes CONN colonnes CHILD=column_comment;
column_comment  USERFN ora_get_comment_without_backslash
                PREF="$k_comment_on; $k_column; $table_q;.$nom_q; $k_is; '" SUF="'$fin;";

add_col         TEMPL "$k_alter; $k_table; $table_q; $k_add; ($colonne_def;)$fin;";
drop_col        TEMPL "$k_alter; $k_table; $table_q; $k_drop; $k_column; $nom_q;$fin;";
modify_col      TEMPL "$k_alter; $k_table; $table_q; $k_modify; ($nom_q; $type_col;$defaut_col;$nullite_modifiee;)$fin;";
modify_col2     TEMPL "$k_alter; $k_table; $table_q; $k_modify; ($nom_q; $type_col;$defaut_col;)$fin;";
modify_col3     TEMPL "$k_alter; $k_table; $table_q; $k_modify; ($nom_q; $type_col;)$fin;";
modify_col4     TEMPL "$k_alter; $k_table; $table_q; $k_modify; ($nom_q; $type_col;$nullite_modifiee;)$fin;";
nullite_modifiee ATTR null_poss DOM=d_nullite_modifiee;
d_nullite_modifiee IDOM (0, " $k_not_null;") (DEFAULT, " $k_null;") (NULL, " $k_null;");
// $0 is the name the database gave the domain's check, kept when it was reversed.
drop_dom_check  TEMPL "$k_alter; $k_table; $table_q; $k_drop; $k_constraint; $check_garde_q;$fin;";
check_garde_q   USERFN target_quote_ident PARM="$0;";
add_dom_check   USERFN target_quote_range PREF="$k_alter; $k_table; $table_q; $k_add; $k_check; (" SUF=")$fin;" IF=gen_check;

// A table rebuilt when columns are dropped: the old table kept aside, its data copied back.
create_temp_table TEMPL "$k_alter; $k_table; $nom_qualifie; $k_rename_to; $nom_tmp;$fin;";
nom_tmp         USERFN target_quote_ident PARM="TMP_$nom_brut;";
nom_brut        USERFN target_bare_ident ATTR=nom_code;
// $0 is "1" when the data can move (no new NOT NULL column), "0" otherwise.
migrate_data    TEMPL "$0;" DOM=d_migration IF=temp_table;
d_migration     CDOM ("1", "$migration;") (DEFAULT, "");
// The renamed table stays in its owner's schema: the copy and the drop name it there.
migration       TEMPL "INSERT INTO $nom_qualifie; ($colonnes_migrees;)$n;$k_select; $colonnes_migrees; FROM $proprio_q;$nom_tmp;$fin;$k_drop; $k_table; $proprio_q;$nom_tmp;$fin;";
colonnes_migrees CONN colonnes CHILD=colonne_migree SEP=", ";
colonne_migree  USERFN ora_check_migr_col DOM=d_migree;
d_migree        CDOM ("Y", "$nom_q;") (DEFAULT, "");

// ---- keys and constraints --------------------------------------------------------------------------

add_pk          CONN membres CHILD=membre_q SEP=", " PREF="$k_alter; $k_table; $table_q; $k_add; $nom_contrainte;$k_primary_key; (" SUF=")$fin;";
add_uk          CONN membres CHILD=membre_q SEP=", " PREF="$k_alter; $k_table; $table_q; $k_add; $nom_contrainte;$k_unique; (" SUF=")$fin;";
add_check       ATTR definition PREF="$k_alter; $k_table; $table_q; $k_add; $nom_contrainte;$k_check; (" SUF=")$fin;";
drop_pk         TEMPL "$k_alter; $k_table; $table_q; $k_drop; $k_primary_key;$fin;";
drop_uk         TEMPL "$k_alter; $k_table; $table_q; $k_drop; $k_constraint; $contrainte_q;$fin;";
drop_constraint TEMPL "$k_alter; $k_table; $table_q; $k_drop; $k_constraint; $contrainte_q;$fin;";

// Foreign keys: the referenced key's columns, or the referenced table's primary key.
add_all_fks     CONN combinaisons CHILD=fk_de_table;
fk_de_table     ATTR categorie DOM=d_fk_de_table;
d_fk_de_table   IDOM (1, "$fk_declaree;") (DEFAULT, "") (NULL, "");
fk_declaree     ATTR par_trigger DOM=d_par_trigger;
d_par_trigger   IDOM (1, "") (DEFAULT, "$add_fk;") (NULL, "$add_fk;");
add_fk          TEMPL "$k_alter; $k_table; $table_q; $k_add; $fk_def;$fin;";
fk_def          CONN membres CHILD=membre_q SEP=", " PREF="$nom_contrainte;$k_foreign_key; (" SUF=") $fk_references;$fk_regle;";
fk_references   CONN cle_reference CHILD=references_cle NULL="$references_table;";
references_cle  TEMPL "$k_references; $table_q; ($membres_q;)";
references_table USERFN target_quote_ident ATTR=table_reference PREF="$k_references; ";
// Oracle knows ON DELETE CASCADE and ON DELETE SET NULL; no rule on update.
fk_regle        ATTR regle_effacement DOM=d_regle PREF=" $k_on_delete;";
d_regle         CDOM ("CASCADE", " $k_cascade;") ("SET NULL", " $k_set_null;") (DEFAULT, "") NOCASE;
k_cascade       COND lower_kw TRUE="cascade" FALSE="CASCADE";

// Enabled and disabled constraints and triggers (the "Enable/Disable" statements of the first page).
enable_pk       TEMPL "$k_alter; $k_table; $nom_qualifie; $k_enable; $k_primary_key;$fin;" IF=gen_pk;
disable_pk      TEMPL "$k_alter; $k_table; $nom_qualifie; $k_disable; $k_primary_key;$fin;" IF=gen_pk;
enable_ak       CONN combinaisons CHILD=enable_uk_def;
disable_ak      CONN combinaisons CHILD=disable_uk_def;
enable_uk_def   ATTR categorie DOM=d_enable_uk;
d_enable_uk     IDOM (0, "$enable_uk_cle;") (DEFAULT, "") (NULL, "");
enable_uk_cle   ATTR no_cle DOM=d_enable_uk_cle;
d_enable_uk_cle IDOM (0, "") (NULL, "") (DEFAULT, "$k_alter; $k_table; $table_q; $k_enable; $k_constraint; $contrainte_q;$fin;");
disable_uk_def  ATTR categorie DOM=d_disable_uk;
d_disable_uk    IDOM (0, "$disable_uk_cle;") (DEFAULT, "") (NULL, "");
disable_uk_cle  ATTR no_cle DOM=d_disable_uk_cle;
d_disable_uk_cle IDOM (0, "") (NULL, "") (DEFAULT, "$k_alter; $k_table; $table_q; $k_disable; $k_constraint; $contrainte_q;$fin;");
enable_fk       CONN combinaisons CHILD=enable_fk_def;
disable_fk      CONN combinaisons CHILD=disable_fk_def;
enable_fk_def   ATTR categorie DOM=d_enable_fk;
d_enable_fk     IDOM (1, "$k_alter; $k_table; $table_q; $k_enable; $k_constraint; $contrainte_q;$fin;") (DEFAULT, "") (NULL, "");
disable_fk_def  ATTR categorie DOM=d_disable_fk;
d_disable_fk    IDOM (1, "$k_alter; $k_table; $table_q; $k_disable; $k_constraint; $contrainte_q;$fin;") (DEFAULT, "") (NULL, "");
enable_check    CONN contraintes CHILD=enable_check_def;
disable_check   CONN contraintes CHILD=disable_check_def;
enable_check_def TEMPL "$k_alter; $k_table; $table_q; $k_enable; $k_constraint; $contrainte_q;$fin;";
disable_check_def TEMPL "$k_alter; $k_table; $table_q; $k_disable; $k_constraint; $contrainte_q;$fin;";
enable_trigger  TEMPL "$k_alter; $k_table; $nom_qualifie; $k_enable; ALL TRIGGERS$fin;";
disable_trigger TEMPL "$k_alter; $k_table; $nom_qualifie; $k_disable; ALL TRIGGERS$fin;";

// ---- indexes --------------------------------------------------------------------------------------

index_unique    ATTR unique DOM=d_index_unique;
d_index_unique  IDOM (1, "$k_unique; ") (DEFAULT, "") (NULL, "");
index_bitmap    ATTR bitmap DOM=d_index_bitmap;
d_index_bitmap  IDOM (1, "BITMAP ") (DEFAULT, "") (NULL, "");
index_table_q   CONN combinaison CHILD=table_q;
index_membres   CONN combinaison CHILD=membres_tries;
index_membres_simples CONN combinaison CHILD=membres_q;
membres_tries   CONN membres CHILD=membre_trie SEP=", ";
membre_trie     TEMPL "$membre_q;$tri;";
tri             ATTR tri_ascendant DOM=d_tri;
d_tri           IDOM (0, " $k_desc;") (DEFAULT, "") (NULL, "");
create_index    TEMPL "$k_create; $index_unique;$index_bitmap;$k_index; $nom_qualifie; $k_on; $index_table_q; ($index_membres;)$partitions_idx;$fin;"
                IF=index_ok;
drop_index      TEMPL "$k_drop; $k_index; $nom_qualifie;$fin;";
// A global index is partitioned by range of its own columns; a local one follows its table's partitions.
partitions_idx  CONN partitions_index CHILD=partition_def SEP=",$n;" PREF="$n;$portee_idx; ($m+4;$n;" SUF="$m-4;$n;)" IF=orac8_cond;
portee_idx      ATTR global DOM=d_portee_idx;
d_portee_idx    IDOM (1, "$k_global; ($index_membres_simples;)") (DEFAULT, "$k_local;") (NULL, "$k_local;");

// ---- partitions (synchronisation) ------------------------------------------------------------------

table_part_q    CONN table CHILD=nom_qualifie;
drop_partition  TEMPL "$k_alter; $k_table; $table_part_q; $k_drop; $k_partition; $nom_q;$fin;";
rename_partition TEMPL "$k_alter; $k_table; $table_part_q; RENAME $k_partition; $nom_q; TO $nouveau_q;$fin;";
alter_partition TEMPL "$k_alter; $k_table; $table_part_q; $k_modify; $k_partition; $nom_q;$fin;";

// ---- sequences --------------------------------------------------------------------------------------

create_seq      TEMPL "$k_create; $k_sequence; $nom_qualifie;$seq_debut;$seq_pas;$seq_min;$seq_max;$seq_cycle;$seq_cache;$seq_ordre;$fin;";
seq_debut       ATTR start_with PREF=" START WITH ";
seq_pas         ATTR increment PREF=" INCREMENT BY ";
seq_min         ATTR minvalue PREF=" MINVALUE ";
seq_max         ATTR maxvalue PREF=" MAXVALUE ";
seq_cycle       ATTR cycle DOM=d_seq_cycle;
d_seq_cycle     IDOM (1, " CYCLE") (DEFAULT, "") (NULL, "");
seq_cache       ATTR cache PREF=" CACHE ";
seq_ordre       ATTR ordonnee DOM=d_seq_ordre;
d_seq_ordre     IDOM (1, " ORDER") (DEFAULT, "") (NULL, "");
drop_seq        TEMPL "$k_drop; $k_sequence; $nom_qualifie;$fin;";

// ---- views, procedures, functions, packages, triggers ---------------------------------------------

// A view's selection rule and a program's definition hold what follows the object's name.
regle_select    ATTR regle_select;
definition      ATTR definition;
create_view     TEMPL "$k_create_or_rep; $k_view; $nom_qualifie; $regle_select;$fin;";
drop_view       TEMPL "$k_drop; $k_view; $nom_qualifie;$fin;";
// A package is kept as a procedure named with a "_PACKAGE" or "_PACKAGE_BODY" suffix: the library
// gives the kind word (argument 0) and the name without the suffix (argument 1).
genre_programme USERFN ora_get_proc_type_name PARM="0";
nom_programme   USERFN ora_get_proc_type_name PARM="1";
nom_programme_q USERFN target_quote_ident PARM="$nom_programme;";
programme_q     TEMPL "$proprio_q;$nom_programme_q;";
create_proc     TEMPL "$k_create_or_rep; $genre_programme; $programme_q; $definition;$fin_plsql;";
// Dropping a package drops its body: a body is never dropped on its own, which would fail once its
// package is gone.
drop_proc       USERFN ora_get_proc_type_name PARM="0" DOM=d_drop_proc;
d_drop_proc     CDOM ("PACKAGE BODY", "") (DEFAULT, "$k_drop; $genre_programme; $programme_q;$fin;") NOCASE;
create_trig     TEMPL "$k_create_or_rep; $k_trigger; $nom_qualifie; $definition;$fin_plsql;";
drop_trig       TEMPL "$k_drop; $k_trigger; $nom_qualifie;$fin;";
