// Sybase templates of the target library qor_syb: the Transact-SQL that forward engineering and
// synchronisation write for Sybase SQL Server and Adaptive Server Enterprise.  Each statement is
// followed by a line "go", the batch separator of isql; names are written as identifiers, delimited
// with double quotes when they must be (target_quote_ident: the script's header sets
// quoted_identifier on); texts from the model go into literals quoted, their quotes doubled.
// Keywords come in upper case, or in lower case when the user asks for it (lower_kw).
//
// The kind rows of the library name the templates run per object: create_device, drop_device,
// cr_database_i, dr_database_i, create_segment, drop_segment, create_table_step1, drop_table,
// add_column, add_pk_cons, add_uk_cons, add_fk_cons, add_ck_cons, alt_drop_pk_uk_cons,
// alt_drop_fk_cons, create_index, drop_index, create_view, drop_view, create_proc, drop_proc,
// create_trig, drop_trig, rename_object, rename_col; the library's generators and synchronisation
// callbacks run create_user_type, drop_user_type, create_rule, drop_rule, bind_rule, unbind_rule,
// create_default, drop_default, bind_default, unbind_default, create_message, drop_message,
// bind_message, unbind_message, the syskeys templates, modify_device, add_table_part,
// unpart_table, modify_table_part, alt_tab_col_def, col_is_null_poss and the table rebuild's
// create_temp_table, drop_and_recreate_table, identity_insert_on, migrate_data,
// identity_insert_off and no_migr_col_notnull; the host runs ddl_header, use_database_i,
// add_all_fks and create_table_only_cols.

// ---- keywords ----------------------------------------------------------------------------------

k_add           COND lower_kw TRUE="add" FALSE="ADD";
k_alter         COND lower_kw TRUE="alter" FALSE="ALTER";
k_as            COND lower_kw TRUE="as" FALSE="AS";
k_check         COND lower_kw TRUE="check" FALSE="CHECK";
k_clustered     COND lower_kw TRUE="clustered" FALSE="CLUSTERED";
k_constraint    COND lower_kw TRUE="constraint" FALSE="CONSTRAINT";
k_create        COND lower_kw TRUE="create" FALSE="CREATE";
k_database      COND lower_kw TRUE="database" FALSE="DATABASE";
k_default       COND lower_kw TRUE="default" FALSE="DEFAULT";
k_delete        COND lower_kw TRUE="delete" FALSE="DELETE";
k_desc          COND lower_kw TRUE="desc" FALSE="DESC";
k_disk          COND lower_kw TRUE="disk" FALSE="DISK";
k_drop          COND lower_kw TRUE="drop" FALSE="DROP";
k_exec          COND lower_kw TRUE="exec" FALSE="EXEC";
k_exists        COND lower_kw TRUE="exists" FALSE="EXISTS";
k_for           COND lower_kw TRUE="for" FALSE="FOR";
k_foreign_key   COND lower_kw TRUE="foreign key" FALSE="FOREIGN KEY";
k_from          COND lower_kw TRUE="from" FALSE="FROM";
k_go            COND lower_kw TRUE="go" FALSE="go";
k_identity      COND lower_kw TRUE="identity" FALSE="IDENTITY";
k_if            COND lower_kw TRUE="if" FALSE="IF";
k_index         COND lower_kw TRUE="index" FALSE="INDEX";
k_insert        COND lower_kw TRUE="insert" FALSE="INSERT";
k_into          COND lower_kw TRUE="into" FALSE="INTO";
k_modify        COND lower_kw TRUE="modify" FALSE="MODIFY";
k_not           COND lower_kw TRUE="not" FALSE="NOT";
k_not_null      COND lower_kw TRUE="not null" FALSE="NOT NULL";
k_null          COND lower_kw TRUE="null" FALSE="NULL";
k_off           COND lower_kw TRUE="off" FALSE="OFF";
k_on            COND lower_kw TRUE="on" FALSE="ON";
k_partition     COND lower_kw TRUE="partition" FALSE="PARTITION";
k_primary_key   COND lower_kw TRUE="primary key" FALSE="PRIMARY KEY";
k_print         COND lower_kw TRUE="print" FALSE="PRINT";
k_procedure     COND lower_kw TRUE="procedure" FALSE="PROCEDURE";
k_references    COND lower_kw TRUE="references" FALSE="REFERENCES";
k_rule          COND lower_kw TRUE="rule" FALSE="RULE";
k_select        COND lower_kw TRUE="select" FALSE="SELECT";
k_set           COND lower_kw TRUE="set" FALSE="SET";
k_table         COND lower_kw TRUE="table" FALSE="TABLE";
k_trigger       COND lower_kw TRUE="trigger" FALSE="TRIGGER";
k_unique        COND lower_kw TRUE="unique" FALSE="UNIQUE";
k_unpartition   COND lower_kw TRUE="unpartition" FALSE="UNPARTITION";
k_use           COND lower_kw TRUE="use" FALSE="USE";
k_view          COND lower_kw TRUE="view" FALSE="VIEW";
k_where         COND lower_kw TRUE="where" FALSE="WHERE";

// The end of a batch.
fin_lot         TEMPL "$k_go;$n;";

// ---- names ----------------------------------------------------------------------------------------

// An object's name, and its owner's when names are written with their owner.
nom_q           USERFN target_quote_ident ATTR=nom_code;
proprio_brut    USERFN target_get_owner;
proprio_q       USERFN target_quote_ident PARM="$proprio_brut;" SUF=".";
nom_qualifie    TEMPL "$proprio_q;$nom_q;";
// The same as literals, for OBJECT_ID and the system procedures; a name alone goes into a literal as the
// server keeps it, without the double quotes a coded name may stand between (target_bare_ident).
lit_qualifie    TEMPL "$nom_qualifie;" QUOTE;
lit_nom         USERFN target_bare_ident ATTR=nom_code QUOTE;
lit_nom_q       TEMPL "$nom_q;" QUOTE;
// The table of a column, key, constraint or trigger.
table_q         CONN table CHILD=nom_qualifie;
lit_table       CONN table CHILD=lit_qualifie;
// A constraint's name after CONSTRAINT; an unnamed constraint gets none.
nom_contrainte  USERFN target_quote_ident ATTR=nom_code PREF="$k_constraint; " SUF=" ";

// The print statements of "Generate print statement".
print_cr        USERFN fn_prt_option_cr QUOTE PREF="$k_print; " SUF="$n;$fin_lot;";
print_dr        USERFN fn_prt_option_dr QUOTE PREF="$k_print; " SUF="$n;$fin_lot;";

// An existence test on the catalogue, by name and object type.
existe_objet    TEMPL "$k_exists; ($k_select; 1 $k_from; sysobjects $k_where; id = OBJECT_ID($lit_qualifie;) AND type = ";

// ---- the script ----------------------------------------------------------------------------------

ddl_header      TEMPL "$k_set; quoted_identifier $k_on;$n;$fin_lot;";
use_database_i  TEMPL "$k_use; $nom_q;$n;$fin_lot;";

// ---- devices, databases, segments ------------------------------------------------------------------

// A device's size is kept in megabytes; its number comes from the library's counter.
taille_device   ATTR size PREF=", SIZE = '" SUF="M'";
chemin_device   ATTR name_on_disc QUOTE NULL="''";
create_device   TEMPL "$k_disk; INIT NAME = $lit_nom;, PHYSNAME = $chemin_device;, VDEVNO = $numero_device;$taille_device;$n;$fin_lot;";
numero_device   USERFN syb_device_number;
drop_device     TEMPL "$k_exec; sp_dropdevice $lit_nom;$n;$fin_lot;";
// The extra argument is the size to add, in megabytes.
modify_device   TEMPL "$k_disk; RESIZE NAME = $lit_nom;, SIZE = '$0;M'$n;$fin_lot;";

cr_database_i   TEMPL "$print_cr;$k_create; $k_database; $nom_q;$n;$fin_lot;";
dr_database_i   TEMPL "$print_dr;$k_if; $k_exists; ($k_select; 1 $k_from; master..sysdatabases $k_where; name = $lit_nom;)$n;$m+4;$k_drop; $k_database; $nom_q;$m-4;$n;$fin_lot;";

// A segment is added on each of its devices.
create_segment  CONN fichiers_segment CHILD=segment_device;
segment_device  TEMPL "$k_exec; sp_addsegment $lit_segment;, $lit_base_segment;, $lit_fichier;$n;$fin_lot;";
lit_segment     ATTR segment QUOTE;
lit_base_segment ATTR base_segment QUOTE;
lit_fichier     ATTR fichier QUOTE;
drop_segment    TEMPL "$k_exec; sp_dropsegment $lit_nom;$n;$fin_lot;";

// ---- tables --------------------------------------------------------------------------------------

// A table rebuilt through a temporary table was created with its columns before its data was
// migrated: its keys, checks and indexes follow.
create_table_step1 COND temp_table TRUE="$apres_migration;" FALSE="$creation_table;";
creation_table  TEMPL "$print_cr;$k_create; $k_table; $nom_qualifie; ($m+4;$n;$corps_table;$m-4;$n;)$n;$fin_lot;$partition_table;$index_table;";
create_table_only_cols TEMPL "$print_cr;$k_create; $k_table; $nom_qualifie; ($m+4;$n;$colonnes_def;$m-4;$n;)$n;$fin_lot;";
drop_table      TEMPL "$print_dr;$k_if; $existe_objet;'U')$n;$m+4;$k_drop; $k_table; $nom_qualifie;$m-4;$n;$fin_lot;";

corps_table     GROUP (colonnes_def, contraintes_table) SEP=",$n;";
colonnes_def    CONN colonnes CHILD=colonne_def SEP=",$n;";
colonne_def     TEMPL "$nom_q; $type_col;$identite;$defaut_col;$plage_col;$nullite;" IF=gen_col_ok;
type_col        USERFN syb_get_dom_name;
identite        ATTR identite DOM=d_identite;
d_identite      IDOM (1, " $k_identity;") (DEFAULT, "") (NULL, "");
defaut_col      USERFN target_quote_val ATTR=val_defaut PREF=" $k_default; ";
plage_col       USERFN target_quote_range PREF=" $k_check; (" SUF=")" IF=gen_check;
nullite         ATTR null_poss DOM=d_nullite;
d_nullite       IDOM (0, " $k_not_null;") (DEFAULT, " $k_null;") (NULL, " $k_null;");

// The keys and check constraints written inside CREATE TABLE.
contraintes_table GROUP (cles_table, checks_table) SEP=",$n;";
cles_table      CONN combinaisons CHILD=cle_table SEP=",$n;";
cle_table       ATTR categorie DOM=d_cle_table;
d_cle_table     IDOM (0, "$cle_identifiante;") (DEFAULT, "") (NULL, "");
cle_identifiante ATTR no_cle DOM=d_cle_identifiante;
d_cle_identifiante IDOM (0, "$pk_def;") (DEFAULT, "$uk_def;") (NULL, "$pk_def;");
membre_q        USERFN target_quote_ident ATTR=colonne;
pk_def          CONN membres CHILD=membre_q SEP=", " PREF="$nom_contrainte;$k_primary_key; (" SUF=")" IF=gen_pk;
uk_def          CONN membres CHILD=membre_q SEP=", " PREF="$nom_contrainte;$k_unique; (" SUF=")" IF=gen_ak;
checks_table    CONN contraintes CHILD=check_def SEP=",$n;" IF=gen_check;
check_def       ATTR definition PREF="$nom_contrainte;$k_check; (" SUF=")";

// The indexes of a table's combinations, after the table.
index_table     CONN combinaisons CHILD=index_de_cle;
index_de_cle    CONN index CHILD=create_index;

// The keys and checks of a rebuilt table, added once its data is back.
apres_migration GROUP (cles_ajoutees, checks_ajoutes, partition_table, index_table);
cles_ajoutees   CONN combinaisons CHILD=cle_ajoutee;
cle_ajoutee     ATTR categorie DOM=d_cle_ajoutee;
d_cle_ajoutee   IDOM (0, "$cle_ajoutee_id;") (DEFAULT, "") (NULL, "");
cle_ajoutee_id  ATTR no_cle DOM=d_cle_ajoutee_id;
d_cle_ajoutee_id IDOM (0, "$add_pk_cons;") (DEFAULT, "$add_uk_cons;") (NULL, "$add_pk_cons;");
checks_ajoutes  CONN contraintes CHILD=add_ck_cons IF=gen_check;

add_column      TEMPL "$k_alter; $k_table; $table_q; $k_add; $colonne_def;$n;$fin_lot;";

// ---- partitions ----------------------------------------------------------------------------------

partition_table ATTR nb_partitions PREF="$k_alter; $k_table; $nom_qualifie; $k_partition; " SUF="$n;$fin_lot;";
add_table_part  TEMPL "$partition_table;";
unpart_table    TEMPL "$k_alter; $k_table; $nom_qualifie; $k_unpartition;$n;$fin_lot;";
modify_table_part TEMPL "$unpart_table;$partition_table;";

// ---- keys and constraints --------------------------------------------------------------------------

add_pk_cons     CONN membres CHILD=membre_q SEP=", "
                PREF="$k_alter; $k_table; $table_q; $k_add; $nom_contrainte;$k_primary_key; (" SUF=")$n;$fin_lot;";
add_uk_cons     CONN membres CHILD=membre_q SEP=", "
                PREF="$k_alter; $k_table; $table_q; $k_add; $nom_contrainte;$k_unique; (" SUF=")$n;$fin_lot;";
add_ck_cons     ATTR definition PREF="$k_alter; $k_table; $table_q; $k_add; $nom_contrainte;$k_check; (" SUF=")$n;$fin_lot;";
alt_drop_pk_uk_cons USERFN target_quote_ident ATTR=nom_code
                PREF="$k_alter; $k_table; $table_q; $k_drop; $k_constraint; " SUF="$n;$fin_lot;";

// Foreign keys: the referenced key's columns, or the referenced table's primary key.
add_all_fks     CONN combinaisons CHILD=fk_de_table;
fk_de_table     ATTR categorie DOM=d_fk_de_table;
d_fk_de_table   IDOM (1, "$fk_declaree;") (DEFAULT, "") (NULL, "");
fk_declaree     ATTR par_trigger DOM=d_par_trigger;
d_par_trigger   IDOM (1, "") (DEFAULT, "$add_fk_cons;") (NULL, "$add_fk_cons;");
add_fk_cons     TEMPL "$k_alter; $k_table; $table_q; $k_add; $fk_def;$n;$fin_lot;";
fk_nom          USERFN syb_fk_name ATTR=nom_code;
fk_nom_q        USERFN target_quote_ident PARM="$fk_nom;";
fk_contrainte   USERFN target_quote_ident PARM="$fk_nom;" PREF="$k_constraint; " SUF=" ";
fk_def          CONN membres CHILD=membre_q SEP=", " PREF="$fk_contrainte;$k_foreign_key; (" SUF=") $fk_references;";
fk_references   CONN cle_reference CHILD=references_cle NULL="$references_table;";
references_cle  TEMPL "$k_references; $table_q; ($membres_ref;)";
membres_ref     CONN membres CHILD=membre_q SEP=", ";
references_table USERFN target_quote_ident ATTR=table_reference PREF="$k_references; ";
alt_drop_fk_cons TEMPL "$k_alter; $k_table; $table_q; $k_drop; $k_constraint; $fk_nom_q;$n;$fin_lot;";

// ---- indexes --------------------------------------------------------------------------------------

index_nom       USERFN syb_index_name ATTR=nom_code;
index_nom_q     USERFN target_quote_ident PARM="$index_nom;";
lit_index       USERFN syb_index_name ATTR=nom_code QUOTE;
index_unique    ATTR unique DOM=d_index_unique;
d_index_unique  IDOM (1, "$k_unique; ") (DEFAULT, "") (NULL, "");
index_cluster   ATTR categorie DOM=d_index_cluster;
d_index_cluster IDOM (1, "$k_clustered; ") (DEFAULT, "") (NULL, "");
index_table_q   CONN combinaison CHILD=table_q;
lit_index_table CONN combinaison CHILD=lit_table;
index_membres   CONN combinaison CHILD=membres_tries;
membres_tries   CONN membres CHILD=membre_trie SEP=", ";
membre_trie     TEMPL "$membre_q;$tri;";
tri             ATTR tri_ascendant DOM=d_tri;
d_tri           IDOM (0, " $k_desc;") (DEFAULT, "") (NULL, "");
create_index    TEMPL "$print_cr;$k_create; $index_unique;$index_cluster;$k_index; $index_nom_q; $k_on; $index_table_q; ($index_membres;)$n;$fin_lot;"
                IF=index_ok;
drop_index      TEMPL "$print_dr;$k_if; $k_exists; ($k_select; 1 $k_from; sysindexes $k_where; name = $lit_index; AND id = OBJECT_ID($lit_index_table;))$n;$m+4;$k_drop; $k_index; $index_table_q;.$index_nom_q;$m-4;$n;$fin_lot;";

// ---- views, procedures, triggers ------------------------------------------------------------------

// A view's selection rule and a procedure's definition hold what follows the object's name.
regle_select    ATTR regle_select;
definition      ATTR definition;
create_view     TEMPL "$print_cr;$k_create; $k_view; $nom_qualifie; $regle_select;$n;$fin_lot;";
drop_view       TEMPL "$print_dr;$k_if; $existe_objet;'V')$n;$m+4;$k_drop; $k_view; $nom_qualifie;$m-4;$n;$fin_lot;";
create_proc     TEMPL "$print_cr;$k_create; $k_procedure; $nom_qualifie; $definition;$n;$fin_lot;";
drop_proc       TEMPL "$print_dr;$k_if; $existe_objet;'P')$n;$m+4;$k_drop; $k_procedure; $nom_qualifie;$m-4;$n;$fin_lot;";
// A trigger's events come from its category; its definition holds its statements.
evenements      USERFN syb_act_cat ATTR=categorie_action;
create_trig     TEMPL "$print_cr;$k_create; $k_trigger; $nom_qualifie; $k_on; $table_q; $k_for; $evenements; $k_as;$n;$definition;$n;$fin_lot;";
drop_trig       TEMPL "$print_dr;$k_if; $existe_objet;'TR')$n;$m+4;$k_drop; $k_trigger; $nom_qualifie;$m-4;$n;$fin_lot;";

// ---- user data types, rules, defaults ----------------------------------------------------------

type_domaine    USERFN target_get_type QUOTE;
nul_domaine     ATTR s_null_poss DOM=d_nul_domaine;
d_nul_domaine   IDOM (0, ", 'not null'") (DEFAULT, ", 'null'") (NULL, ", 'null'");
create_user_type TEMPL "$k_exec; sp_addtype $lit_nom_q;, $type_domaine;$nul_domaine;$n;$fin_lot;";
drop_user_type  TEMPL "$k_if; $k_exists; ($k_select; 1 $k_from; systypes $k_where; name = $lit_nom;)$n;$m+4;$k_exec; sp_droptype $lit_nom_q;$m-4;$n;$fin_lot;";

regle_nom       USERFN syb_rule_name ATTR=nom_code;
regle_nom_q     USERFN target_quote_ident PARM="$regle_nom;";
lit_regle_nom   TEMPL "$regle_nom_q;" QUOTE;
expression      ATTR expression;
create_rule     TEMPL "$print_cr;$k_create; $k_rule; $regle_nom_q; $k_as;$n;$expression;$n;$fin_lot;";
drop_rule       TEMPL "$print_dr;$k_if; $k_exists; ($k_select; 1 $k_from; sysobjects $k_where; id = OBJECT_ID($lit_regle_nom;) AND type = 'R')$n;$m+4;$k_drop; $k_rule; $regle_nom_q;$m-4;$n;$fin_lot;";
defaut_nom      USERFN syb_default_name ATTR=nom_code;
defaut_nom_q    USERFN target_quote_ident PARM="$defaut_nom;";
lit_defaut_nom  TEMPL "$defaut_nom_q;" QUOTE;
create_default  TEMPL "$print_cr;$k_create; $k_default; $defaut_nom_q; $k_as;$n;$expression;$n;$fin_lot;";
drop_default    TEMPL "$print_dr;$k_if; $k_exists; ($k_select; 1 $k_from; sysobjects $k_where; id = OBJECT_ID($lit_defaut_nom;) AND type = 'D')$n;$m+4;$k_drop; $k_default; $defaut_nom_q;$m-4;$n;$fin_lot;";

// Binding goes to a column (its table and name) or to a user data type; the object reaches its rule or default.
lie_colonne     TEMPL "$table_colonne_q;.$nom_q;" QUOTE;
table_colonne_q USERFN target_quote_ident ATTR=table;
regle_liee      USERFN syb_rule_name ATTR=regle;
lit_regle_liee  TEMPL "$regle_liee_q;" QUOTE;
regle_liee_q    USERFN target_quote_ident PARM="$regle_liee;";
defaut_lie      USERFN syb_default_name ATTR=defaut_lie;
lit_defaut_lie  TEMPL "$defaut_lie_q;" QUOTE;
defaut_lie_q    USERFN target_quote_ident PARM="$defaut_lie;";
bind_rule       USERFN fn_verif_ii_col_dom DOM=d_bind_rule;
d_bind_rule     CDOM ("COL", "$k_exec; sp_bindrule $lit_regle_liee;, $lie_colonne;$n;$fin_lot;")
                     ("DOM", "$k_exec; sp_bindrule $lit_regle_liee;, $lit_nom_q;$n;$fin_lot;");
unbind_rule     USERFN fn_verif_ii_col_dom DOM=d_unbind_rule;
d_unbind_rule   CDOM ("COL", "$k_exec; sp_unbindrule $lie_colonne;$n;$fin_lot;")
                     ("DOM", "$k_exec; sp_unbindrule $lit_nom_q;$n;$fin_lot;");
bind_default    USERFN fn_verif_ii_col_dom DOM=d_bind_default;
d_bind_default  CDOM ("COL", "$k_exec; sp_bindefault $lit_defaut_lie;, $lie_colonne;$n;$fin_lot;")
                     ("DOM", "$k_exec; sp_bindefault $lit_defaut_lie;, $lit_nom_q;$n;$fin_lot;");
unbind_default  USERFN fn_verif_ii_col_dom DOM=d_unbind_default;
d_unbind_default CDOM ("COL", "$k_exec; sp_unbindefault $lie_colonne;$n;$fin_lot;")
                     ("DOM", "$k_exec; sp_unbindefault $lit_nom_q;$n;$fin_lot;");

// ---- user messages --------------------------------------------------------------------------------

numero          ATTR numero;
texte_message   ATTR texte QUOTE NULL="''";
create_message  TEMPL "$k_exec; sp_addmessage $numero;, $texte_message;$n;$fin_lot;";
drop_message    TEMPL "$k_if; $k_exists; ($k_select; 1 $k_from; sysusermessages $k_where; error = $numero;) $k_exec; sp_dropmessage $numero;$n;$fin_lot;";
// A constraint carries the message raised when it is violated.
numero_message  ATTR message;
bind_message    TEMPL "$k_exec; sp_bindmsg $lit_nom_q;, $numero_message;$n;$fin_lot;";
unbind_message  TEMPL "$k_exec; sp_unbindmsg $lit_nom_q;$n;$fin_lot;";

// ---- syskeys: keys declared to the catalogue ------------------------------------------------------

lit_membre      USERFN target_bare_ident ATTR=colonne QUOTE;
membres_lits    CONN membres CHILD=lit_membre SEP=", ";
lit_table_cle   USERFN target_bare_ident ATTR=table QUOTE;
lit_table_ref   USERFN target_bare_ident ATTR=table_reference QUOTE;
create_pk_syskeys TEMPL "$k_exec; sp_primarykey $lit_table_cle;, $membres_lits;$n;$fin_lot;";
create_fk_syskeys TEMPL "$k_exec; sp_foreignkey $lit_table_cle;, $lit_table_ref;, $membres_lits;$n;$fin_lot;";
drop_pk_syskeys TEMPL "$k_exec; sp_dropkey 'primary', $lit_table_cle;$n;$fin_lot;";
drop_fk_syskeys TEMPL "$k_exec; sp_dropkey 'foreign', $lit_table_cle;, $lit_table_ref;$n;$fin_lot;";

// ---- synchronisation: renames, columns, the table rebuild --------------------------------------------

// The host runs a rename on the database's object, which still bears its old name, and gives the new
// coded name as the argument ($0).
nom_nouveau     TEMPL "$0;" QUOTE;
rename_object   TEMPL "$k_exec; sp_rename $lit_qualifie;, $nom_nouveau;$n;$fin_lot;";
lit_colonne_q   TEMPL "$table_q;.$nom_q;" QUOTE;
rename_col      TEMPL "$k_exec; sp_rename $lit_colonne_q;, $nom_nouveau;$n;$fin_lot;";

// A column's default value and null option, changed in place.
alt_tab_col_def TEMPL "$k_alter; $k_table; $table_q; $k_replace; $nom_q; $k_default; $valeur_defaut;$n;$fin_lot;";
k_replace       COND lower_kw TRUE="replace" FALSE="REPLACE";
valeur_defaut   USERFN target_quote_val ATTR=val_defaut NULL="$k_null;";
col_is_null_poss TEMPL "$k_alter; $k_table; $table_q; $k_modify; $nom_q; $type_col;$nullite;$n;$fin_lot;";

// The old table keeps its data under the name "tmp_" + its name while the new one is created; the
// prefix goes inside the delimiters of a name that needs them.
nom_brut        USERFN target_bare_ident ATTR=nom_code;
lit_temporaire  TEMPL "tmp_$nom_brut;" QUOTE;
temporaire_q    USERFN target_quote_ident PARM="tmp_$nom_brut;";
create_temp_table TEMPL "$k_exec; sp_rename $lit_qualifie;, $lit_temporaire;$n;$fin_lot;";
drop_and_recreate_table TEMPL "$create_table_only_cols;";
identity_insert_on  TEMPL "$k_set; identity_insert $nom_qualifie; $k_on;$n;$fin_lot;";
identity_insert_off TEMPL "$k_set; identity_insert $nom_qualifie; $k_off;$n;$fin_lot;";
// The columns the old table has are copied; a new column takes its default.
colonnes_migrees CONN colonnes CHILD=colonne_migree SEP=", ";
colonne_migree  USERFN syb_check_migr_col DOM=d_colonne_migree;
d_colonne_migree CDOM ("Y", "$nom_q;") (DEFAULT, "");
migrate_data    TEMPL "$k_insert; $k_into; $nom_qualifie; ($colonnes_migrees;)$n;$k_select; $colonnes_migrees; $k_from; $proprio_q;$temporaire_q;$n;$fin_lot;$k_drop; $k_table; $proprio_q;$temporaire_q;$n;$fin_lot;";
// A new column that allows no null leaves the old rows where they are, for the user to move.  The note is
// a literal: in a comment, a name holding "*/" would end it and run the rest of the name.
note_non_migree TEMPL "The data of $nom_qualifie; stays in $proprio_q;$temporaire_q;: a new column allows no null." QUOTE;
no_migr_col_notnull TEMPL "$k_print; $note_non_migree;$n;$fin_lot;$create_table_only_cols;";
