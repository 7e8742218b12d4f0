// SQL Server templates of the target library qor_srv: the Transact-SQL that forward engineering and
// synchronisation write.  Each statement is followed by a line "GO", the batch separator of the tools
// that run such scripts (sqlcmd, Management Studio); names are written as identifiers, delimited with
// brackets when they must be (target_quote_ident); texts from the model go into literals quoted, their
// quotes doubled.  Keywords come in upper case, or in lower case when the user asks for it (lower_kw).
//
// The kind rows of the library name the templates run per object: create_table_step1, drop_table,
// add_pk_cons, add_uk_cons, add_fk_cons, add_ck_cons, alt_drop_pk_uk_cons, alt_drop_fk_cons,
// create_index, drop_index, create_view, drop_view, create_proc, drop_proc, create_trig, drop_trig,
// cr_schema, dr_schema, cr_database_i, dr_database_i, add_column, rename_object, rename_col; the
// library's generators run create_user_type, drop_user_type, create_rule, drop_rule, bind_rule,
// unbind_rule, create_default, drop_default, bind_default, unbind_default, create_message,
// drop_message and the syskeys templates; its synchronisation callbacks run those and
// alt_tab_col_def, col_is_null_poss, alt_col_length_nb_dec, the database files' and filegroups'
// add_db_*, rem_db_* and mod_db_*, modify_device and the table rebuild's create_temp_table,
// drop_and_recreate_table, identity_insert_on, migrate_data, identity_insert_off and
// no_migr_col_notnull; the host runs ddl_header, use_database_i, add_all_fks and
// create_table_only_cols.

// ---- keywords ----------------------------------------------------------------------------------

k_add           COND lower_kw TRUE="add" FALSE="ADD";
k_alter         COND lower_kw TRUE="alter" FALSE="ALTER";
k_as            COND lower_kw TRUE="as" FALSE="AS";
k_cascade       COND lower_kw TRUE="cascade" FALSE="CASCADE";
k_check         COND lower_kw TRUE="check" FALSE="CHECK";
k_clustered     COND lower_kw TRUE="clustered" FALSE="CLUSTERED";
k_column        COND lower_kw TRUE="column" FALSE="COLUMN";
k_constraint    COND lower_kw TRUE="constraint" FALSE="CONSTRAINT";
k_create        COND lower_kw TRUE="create" FALSE="CREATE";
k_database      COND lower_kw TRUE="database" FALSE="DATABASE";
k_default       COND lower_kw TRUE="default" FALSE="DEFAULT";
k_desc          COND lower_kw TRUE="desc" FALSE="DESC";
k_drop          COND lower_kw TRUE="drop" FALSE="DROP";
k_exec          COND lower_kw TRUE="exec" FALSE="EXEC";
k_exists        COND lower_kw TRUE="exists" FALSE="EXISTS";
k_file          COND lower_kw TRUE="file" FALSE="FILE";
k_filegroup     COND lower_kw TRUE="filegroup" FALSE="FILEGROUP";
k_for           COND lower_kw TRUE="for" FALSE="FOR";
k_foreign_key   COND lower_kw TRUE="foreign key" FALSE="FOREIGN KEY";
k_from          COND lower_kw TRUE="from" FALSE="FROM";
k_go            COND lower_kw TRUE="go" FALSE="GO";
k_identity      COND lower_kw TRUE="identity" FALSE="IDENTITY";
k_if            COND lower_kw TRUE="if" FALSE="IF";
k_index         COND lower_kw TRUE="index" FALSE="INDEX";
k_insert        COND lower_kw TRUE="insert" FALSE="INSERT";
k_into          COND lower_kw TRUE="into" FALSE="INTO";
k_is_not_null   COND lower_kw TRUE="is not null" FALSE="IS NOT NULL";
k_is_null       COND lower_kw TRUE="is null" FALSE="IS NULL";
k_not_null      COND lower_kw TRUE="not null" FALSE="NOT NULL";
k_log           COND lower_kw TRUE="log" FALSE="LOG";
k_modify        COND lower_kw TRUE="modify" FALSE="MODIFY";
k_null          COND lower_kw TRUE="null" FALSE="NULL";
k_off           COND lower_kw TRUE="off" FALSE="OFF";
k_on            COND lower_kw TRUE="on" FALSE="ON";
k_on_delete     COND lower_kw TRUE="on delete" FALSE="ON DELETE";
k_on_update     COND lower_kw TRUE="on update" FALSE="ON UPDATE";
k_primary_key   COND lower_kw TRUE="primary key" FALSE="PRIMARY KEY";
k_print         COND lower_kw TRUE="print" FALSE="PRINT";
k_procedure     COND lower_kw TRUE="procedure" FALSE="PROCEDURE";
k_references    COND lower_kw TRUE="references" FALSE="REFERENCES";
k_remove        COND lower_kw TRUE="remove" FALSE="REMOVE";
k_rule          COND lower_kw TRUE="rule" FALSE="RULE";
k_schema        COND lower_kw TRUE="schema" FALSE="SCHEMA";
k_select        COND lower_kw TRUE="select" FALSE="SELECT";
k_set           COND lower_kw TRUE="set" FALSE="SET";
k_set_default   COND lower_kw TRUE="set default" FALSE="SET DEFAULT";
k_set_null      COND lower_kw TRUE="set null" FALSE="SET NULL";
k_table         COND lower_kw TRUE="table" FALSE="TABLE";
k_trigger       COND lower_kw TRUE="trigger" FALSE="TRIGGER";
k_type          COND lower_kw TRUE="type" FALSE="TYPE";
k_unique        COND lower_kw TRUE="unique" FALSE="UNIQUE";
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
lit_schema      TEMPL "$proprio_brut;" QUOTE NULL="'dbo'";
// The table of a column, key, constraint or trigger.
table_q         CONN table CHILD=nom_qualifie;
lit_table       CONN table CHILD=lit_qualifie;
// A constraint's name after CONSTRAINT; an unnamed constraint gets none.
nom_contrainte  USERFN target_quote_ident ATTR=nom_code PREF="$k_constraint; " SUF=" ";

// The print statements of "Generate print statement".
print_cr        USERFN fn_prt_option_cr QUOTE PREF="$k_print; N" SUF="$n;$fin_lot;";
print_dr        USERFN fn_prt_option_dr QUOTE PREF="$k_print; N" SUF="$n;$fin_lot;";

// ---- the script ----------------------------------------------------------------------------------

ddl_header      TEMPL "$k_set; ANSI_NULLS $k_on;$n;$fin_lot;$k_set; QUOTED_IDENTIFIER $k_on;$n;$fin_lot;";
use_database_i  TEMPL "$k_use; $nom_q;$n;$fin_lot;";

// ---- databases and schemas ---------------------------------------------------------------------

cr_database_i   TEMPL "$print_cr;$k_if; DB_ID(N$lit_nom;) $k_is_null;$n;$m+4;$k_create; $k_database; $nom_q;$m-4;$n;$fin_lot;";
dr_database_i   TEMPL "$print_dr;$k_if; DB_ID(N$lit_nom;) $k_is_not_null;$n;$m+4;$k_drop; $k_database; $nom_q;$m-4;$n;$fin_lot;";

// A schema stands for a user; the schemas the server owns are never dropped.
creer_schema    TEMPL "$k_create; $k_schema; $nom_q;" QUOTE;
cr_schema       TEMPL "$k_if; SCHEMA_ID(N$lit_nom;) $k_is_null;$n;$m+4;$k_exec;(N$creer_schema;)$m-4;$n;$fin_lot;";
dr_schema       ATTR nom_code DOM=d_schemas_systeme;
d_schemas_systeme CDOM ("dbo", "") ("guest", "") ("sys", "") ("INFORMATION_SCHEMA", "")
                  (DEFAULT, "$k_if; SCHEMA_ID(N$lit_nom;) $k_is_not_null;$n;$m+4;$k_drop; $k_schema; $nom_q;$m-4;$n;$fin_lot;") NOCASE;

// ---- tables --------------------------------------------------------------------------------------

// A table rebuilt through a temporary table was created with its columns before its data was
// migrated: its keys, checks and indexes follow.
create_table_step1 COND temp_table TRUE="$apres_migration;" FALSE="$creation_table;";
creation_table  TEMPL "$print_cr;$k_create; $k_table; $nom_qualifie; ($m+4;$n;$corps_table;$m-4;$n;)$n;$fin_lot;$index_table;$commentaires_table;";
create_table_only_cols TEMPL "$print_cr;$k_create; $k_table; $nom_qualifie; ($m+4;$n;$colonnes_def;$m-4;$n;)$n;$fin_lot;$commentaires_table;";
drop_table      TEMPL "$print_dr;$k_if; OBJECT_ID(N$lit_qualifie;, N'U') $k_is_not_null;$n;$m+4;$k_drop; $k_table; $nom_qualifie;$m-4;$n;$fin_lot;";

corps_table     GROUP (colonnes_def, contraintes_table) SEP=",$n;";
colonnes_def    CONN colonnes CHILD=colonne_def SEP=",$n;";
colonne_def     TEMPL "$nom_q; $type_col;$identite;$defaut_col;$plage_col;$nullite;" IF=gen_col_ok;
type_col        USERFN srv_get_dom_name;
identite        ATTR identite DOM=d_identite;
d_identite      IDOM (1, " $k_identity;(1,1)") (DEFAULT, "") (NULL, "");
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
apres_migration GROUP (cles_ajoutees, checks_ajoutes, index_table);
cles_ajoutees   CONN combinaisons CHILD=cle_ajoutee;
cle_ajoutee     ATTR categorie DOM=d_cle_ajoutee;
d_cle_ajoutee   IDOM (0, "$cle_ajoutee_id;") (DEFAULT, "") (NULL, "");
cle_ajoutee_id  ATTR no_cle DOM=d_cle_ajoutee_id;
d_cle_ajoutee_id IDOM (0, "$add_pk_cons;") (DEFAULT, "$add_uk_cons;") (NULL, "$add_pk_cons;");
checks_ajoutes  CONN contraintes CHILD=add_ck_cons IF=gen_check;

// Descriptions as extended properties, their quotes doubled.
commentaires_table GROUP (commentaire_table, commentaires_colonnes);
commentaire_table USERFN srv_get_comment
                PREF="$k_exec; sp_addextendedproperty N'MS_Description', N'"
                SUF="', N'SCHEMA', N$lit_schema;, N'TABLE', N$lit_nom;$n;$fin_lot;";
commentaires_colonnes CONN colonnes CHILD=commentaire_colonne;
commentaire_colonne USERFN srv_get_comment
                PREF="$k_exec; sp_addextendedproperty N'MS_Description', N'"
                SUF="', N'SCHEMA', N$lit_schema_colonne;, N'TABLE', N$lit_table_colonne;, N'COLUMN', N$lit_nom;$n;$fin_lot;";
lit_table_colonne USERFN target_bare_ident ATTR=table QUOTE;
lit_schema_colonne CONN table CHILD=lit_schema;

add_column      TEMPL "$k_alter; $k_table; $table_q; $k_add; $colonne_def;$n;$fin_lot;";

// ---- keys and constraints --------------------------------------------------------------------------

add_pk_cons     CONN membres CHILD=membre_q SEP=", "
                PREF="$k_alter; $k_table; $table_q; $k_add; $nom_contrainte;$k_primary_key; (" SUF=")$n;$fin_lot;";
add_uk_cons     CONN membres CHILD=membre_q SEP=", "
                PREF="$k_alter; $k_table; $table_q; $k_add; $nom_contrainte;$k_unique; (" SUF=")$n;$fin_lot;";
add_ck_cons     ATTR definition PREF="$k_alter; $k_table; $table_q; $k_add; $nom_contrainte;$k_check; (" SUF=")$n;$fin_lot;";
alt_drop_pk_uk_cons USERFN target_quote_ident ATTR=nom_code
                PREF="$k_if; OBJECT_ID(N$lit_qualifie;) $k_is_not_null; $k_alter; $k_table; $table_q; $k_drop; $k_constraint; "
                SUF="$n;$fin_lot;";

// Foreign keys: the referenced key's columns, or the referenced table's primary key.
add_all_fks     CONN combinaisons CHILD=fk_de_table;
fk_de_table     ATTR categorie DOM=d_fk_de_table;
d_fk_de_table   IDOM (1, "$fk_declaree;") (DEFAULT, "") (NULL, "");
fk_declaree     ATTR par_trigger DOM=d_par_trigger;
d_par_trigger   IDOM (1, "") (DEFAULT, "$add_fk_cons;") (NULL, "$add_fk_cons;");
add_fk_cons     TEMPL "$k_alter; $k_table; $table_q; $k_add; $fk_def;$n;$fin_lot;";
fk_nom          USERFN srv_fk_name ATTR=nom_code;
fk_nom_q        USERFN target_quote_ident PARM="$fk_nom;";
fk_contrainte   USERFN target_quote_ident PARM="$fk_nom;" PREF="$k_constraint; " SUF=" ";
fk_def          CONN membres CHILD=membre_q SEP=", " PREF="$fk_contrainte;$k_foreign_key; (" SUF=") $fk_references;$fk_regles;";
fk_references   CONN cle_reference CHILD=references_cle NULL="$references_table;";
references_cle  TEMPL "$k_references; $table_q; ($membres_ref;)";
membres_ref     CONN membres CHILD=membre_q SEP=", ";
references_table USERFN target_quote_ident ATTR=table_reference PREF="$k_references; ";
fk_regles       GROUP (fk_sur_effacement, fk_sur_modification);
fk_sur_effacement ATTR regle_effacement DOM=d_regle PREF=" $k_on_delete;";
fk_sur_modification ATTR regle_modification DOM=d_regle PREF=" $k_on_update;";
d_regle         CDOM ("CASCADE", " $k_cascade;") ("SET NULL", " $k_set_null;") ("SET DEFAULT", " $k_set_default;")
                     (DEFAULT, "") NOCASE;
lit_fk          TEMPL "$proprio_q;$fk_nom_q;" QUOTE;
alt_drop_fk_cons TEMPL "$k_if; OBJECT_ID(N$lit_fk;, N'F') $k_is_not_null; $k_alter; $k_table; $table_q; $k_drop; $k_constraint; $fk_nom_q;$n;$fin_lot;";

// ---- indexes --------------------------------------------------------------------------------------

index_nom       USERFN srv_index_name ATTR=nom_code;
index_nom_q     USERFN target_quote_ident PARM="$index_nom;";
lit_index       USERFN srv_index_name ATTR=nom_code QUOTE;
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
drop_index      TEMPL "$print_dr;$k_if; $k_exists; ($k_select; 1 $k_from; sys.indexes $k_where; name = N$lit_index; AND object_id = OBJECT_ID(N$lit_index_table;))$n;$m+4;$k_drop; $k_index; $index_nom_q; $k_on; $index_table_q;$m-4;$n;$fin_lot;";

// ---- views, procedures, triggers ------------------------------------------------------------------

// A view's selection rule and a procedure's definition hold what follows the object's name.
regle_select    ATTR regle_select;
definition      ATTR definition;
create_view     TEMPL "$print_cr;$k_create; $k_view; $nom_qualifie; $regle_select;$n;$fin_lot;";
drop_view       TEMPL "$print_dr;$k_if; OBJECT_ID(N$lit_qualifie;, N'V') $k_is_not_null;$n;$m+4;$k_drop; $k_view; $nom_qualifie;$m-4;$n;$fin_lot;";
create_proc     TEMPL "$print_cr;$k_create; $k_procedure; $nom_qualifie; $definition;$n;$fin_lot;";
drop_proc       TEMPL "$print_dr;$k_if; OBJECT_ID(N$lit_qualifie;, N'P') $k_is_not_null;$n;$m+4;$k_drop; $k_procedure; $nom_qualifie;$m-4;$n;$fin_lot;";
// A trigger's events come from its category; its definition holds its statements.
evenements      USERFN srv_act_cat ATTR=categorie_action;
create_trig     TEMPL "$print_cr;$k_create; $k_trigger; $nom_qualifie; $k_on; $table_q; $k_for; $evenements; $k_as;$n;$definition;$n;$fin_lot;";
drop_trig       TEMPL "$print_dr;$k_if; OBJECT_ID(N$lit_qualifie;, N'TR') $k_is_not_null;$n;$m+4;$k_drop; $k_trigger; $nom_qualifie;$m-4;$n;$fin_lot;";

// ---- user data types, rules, defaults ----------------------------------------------------------

type_domaine    USERFN target_get_type;
create_user_type TEMPL "$k_create; $k_type; $nom_q; $k_from; $type_domaine;$nul_domaine;$n;$fin_lot;";
nul_domaine     ATTR s_null_poss DOM=d_nullite;
drop_user_type  TEMPL "$k_if; TYPE_ID(N$lit_nom_q;) $k_is_not_null;$n;$m+4;$k_drop; $k_type; $nom_q;$m-4;$n;$fin_lot;";

regle_nom       USERFN srv_rule_name ATTR=nom_code;
regle_nom_q     USERFN target_quote_ident PARM="$regle_nom;";
lit_regle_nom   TEMPL "$regle_nom_q;" QUOTE;
expression      ATTR expression;
create_rule     TEMPL "$print_cr;$k_create; $k_rule; $regle_nom_q; $k_as;$n;$expression;$n;$fin_lot;";
drop_rule       TEMPL "$print_dr;$k_if; OBJECT_ID(N$lit_regle_nom;, N'R') $k_is_not_null;$n;$m+4;$k_drop; $k_rule; $regle_nom_q;$m-4;$n;$fin_lot;";
defaut_nom      USERFN srv_default_name ATTR=nom_code;
defaut_nom_q    USERFN target_quote_ident PARM="$defaut_nom;";
lit_defaut_nom  TEMPL "$defaut_nom_q;" QUOTE;
create_default  TEMPL "$print_cr;$k_create; $k_default; $defaut_nom_q; $k_as;$n;$expression;$n;$fin_lot;";
drop_default    TEMPL "$print_dr;$k_if; OBJECT_ID(N$lit_defaut_nom;, N'D') $k_is_not_null;$n;$m+4;$k_drop; $k_default; $defaut_nom_q;$m-4;$n;$fin_lot;";

// Binding goes to a column (its table and name) or to a user data type; the object reaches its rule or default.
lie_colonne     TEMPL "$table_colonne_q;.$nom_q;" QUOTE;
table_colonne_q USERFN target_quote_ident ATTR=table;
regle_liee      USERFN srv_rule_name ATTR=regle;
lit_regle_liee  TEMPL "$regle_liee_q;" QUOTE;
regle_liee_q    USERFN target_quote_ident PARM="$regle_liee;";
defaut_lie      USERFN srv_default_name ATTR=defaut_lie;
lit_defaut_lie  TEMPL "$defaut_lie_q;" QUOTE;
defaut_lie_q    USERFN target_quote_ident PARM="$defaut_lie;";
bind_rule       USERFN fn_verif_ii_col_dom DOM=d_bind_rule;
d_bind_rule     CDOM ("COL", "$k_exec; sp_bindrule N$lit_regle_liee;, N$lie_colonne;$n;$fin_lot;")
                     ("DOM", "$k_exec; sp_bindrule N$lit_regle_liee;, N$lit_nom_q;$n;$fin_lot;");
unbind_rule     USERFN fn_verif_ii_col_dom DOM=d_unbind_rule;
d_unbind_rule   CDOM ("COL", "$k_exec; sp_unbindrule N$lie_colonne;$n;$fin_lot;")
                     ("DOM", "$k_exec; sp_unbindrule N$lit_nom_q;$n;$fin_lot;");
bind_default    USERFN fn_verif_ii_col_dom DOM=d_bind_default;
d_bind_default  CDOM ("COL", "$k_exec; sp_bindefault N$lit_defaut_lie;, N$lie_colonne;$n;$fin_lot;")
                     ("DOM", "$k_exec; sp_bindefault N$lit_defaut_lie;, N$lit_nom_q;$n;$fin_lot;");
unbind_default  USERFN fn_verif_ii_col_dom DOM=d_unbind_default;
d_unbind_default CDOM ("COL", "$delier_defaut_colonne;")
                     ("DOM", "$k_exec; sp_unbindefault N$lit_nom_q;$n;$fin_lot;");
// A column loses a bound default object, or else its default value, which the server keeps as a
// constraint named by itself: the name is looked up in the catalogue.
delier_defaut_colonne ATTR defaut_lie DOM=d_delier_defaut_colonne;
d_delier_defaut_colonne CDOM (DEFAULT, "$k_exec; sp_unbindefault N$lie_colonne;$n;$fin_lot;") (NULL, "$drop_defaut_colonne;");
drop_defaut_colonne TEMPL "DECLARE @defaut sysname$n;$k_select; @defaut = QUOTENAME(dc.name) $k_from; sys.default_constraints dc$n;$m+4;JOIN sys.columns c $k_on; c.object_id = dc.parent_object_id AND c.column_id = dc.parent_column_id$m-4;$n;$k_where; dc.parent_object_id = OBJECT_ID(N$lit_table;) AND c.name = N$lit_nom;$n;$k_if; @defaut $k_is_not_null; $k_exec; (N'$k_alter; $k_table; ' + N$lit_table; + N' $k_drop; $k_constraint; ' + @defaut)$n;$fin_lot;";

// ---- user messages --------------------------------------------------------------------------------

numero          ATTR numero;
severite        ATTR severity NULL="16";
texte_message   ATTR texte QUOTE NULL="''";
create_message  TEMPL "$k_exec; sp_addmessage @msgnum = $numero;, @severity = $severite;, @msgtext = N$texte_message;, @replace = N'replace'$n;$fin_lot;";
drop_message    TEMPL "$k_if; $k_exists; ($k_select; 1 $k_from; sys.messages $k_where; message_id = $numero;) $k_exec; sp_dropmessage @msgnum = $numero;$n;$fin_lot;";

// ---- syskeys: keys declared to the catalogue ------------------------------------------------------

lit_membre      USERFN target_bare_ident ATTR=colonne QUOTE PREF="N";
membres_lits    CONN membres CHILD=lit_membre SEP=", ";
lit_table_cle   USERFN target_bare_ident ATTR=table QUOTE PREF="N";
lit_table_ref   USERFN target_bare_ident ATTR=table_reference QUOTE PREF="N";
create_pk_syskeys TEMPL "$k_exec; sp_primarykey $lit_table_cle;, $membres_lits;$n;$fin_lot;";
create_fk_syskeys TEMPL "$k_exec; sp_foreignkey $lit_table_cle;, $lit_table_ref;, $membres_lits;$n;$fin_lot;";
drop_pk_syskeys TEMPL "$k_exec; sp_dropkey N'primary', $lit_table_cle;$n;$fin_lot;";
drop_fk_syskeys TEMPL "$k_exec; sp_dropkey N'foreign', $lit_table_cle;, $lit_table_ref;$n;$fin_lot;";

// ---- renames (synchronisation) --------------------------------------------------------------------

// The host runs a rename on the database's object, which still bears its old name, and gives the new
// coded name as the argument ($0).
nom_nouveau     TEMPL "$0;" QUOTE;
rename_object   TEMPL "$k_exec; sp_rename N$lit_qualifie;, N$nom_nouveau;$n;$fin_lot;";
lit_colonne_q   TEMPL "$table_q;.$nom_q;" QUOTE;
rename_col      TEMPL "$k_exec; sp_rename N$lit_colonne_q;, N$nom_nouveau;, N'COLUMN'$n;$fin_lot;";

// ---- synchronisation: columns changed in place --------------------------------------------------------

// A column's new default value, as a constraint of the column (the old one was dropped first).
alt_tab_col_def TEMPL "$k_alter; $k_table; $table_q; $k_add; $k_default; $valeur_defaut; $k_for; $nom_q;$n;$fin_lot;";
valeur_defaut   USERFN target_quote_val ATTR=val_defaut;
// A column's null option, length or decimals: the column redefined with its type and null option.
alter_colonne   TEMPL "$k_alter; $k_table; $table_q; $k_alter; $k_column; $nom_q; $type_col;$nullite;$n;$fin_lot;";
col_is_null_poss TEMPL "$alter_colonne;";
alt_col_length_nb_dec TEMPL "$alter_colonne;";

// ---- synchronisation: a table rebuilt through a temporary table -----------------------------------------

// The old table keeps its data under the name "tmp_" + its name while the new one is created.
nom_brut        USERFN target_bare_ident ATTR=nom_code;
lit_temporaire  TEMPL "tmp_$nom_brut;" QUOTE;
temporaire_q    USERFN target_quote_ident PARM="tmp_$nom_brut;";
create_temp_table TEMPL "$k_exec; sp_rename N$lit_qualifie;, N$lit_temporaire;$n;$fin_lot;";
drop_and_recreate_table TEMPL "$create_table_only_cols;";
identity_insert_on  TEMPL "$k_set; IDENTITY_INSERT $nom_qualifie; $k_on;$n;$fin_lot;";
identity_insert_off TEMPL "$k_set; IDENTITY_INSERT $nom_qualifie; $k_off;$n;$fin_lot;";
// The columns the old table has are copied; a new column takes its default.
colonnes_migrees CONN colonnes CHILD=colonne_migree SEP=", ";
colonne_migree  USERFN srv_check_migr_col DOM=d_colonne_migree;
d_colonne_migree CDOM ("Y", "$nom_q;") (DEFAULT, "");
migrate_data    TEMPL "$k_insert; $k_into; $nom_qualifie; ($colonnes_migrees;)$n;$k_select; $colonnes_migrees; $k_from; $proprio_q;$temporaire_q;$n;$fin_lot;$k_drop; $k_table; $proprio_q;$temporaire_q;$n;$fin_lot;";
// A new column that allows no null leaves the old rows where they are, for the user to move.  The note is
// a literal: in a comment, a name holding "*/" would end it and run the rest of the name.
note_non_migree TEMPL "The data of $nom_qualifie; stays in $proprio_q;$temporaire_q;: a new column allows no null." QUOTE;
no_migr_col_notnull TEMPL "$k_print; N$note_non_migree;$n;$fin_lot;$create_table_only_cols;";

// ---- synchronisation: devices of the old servers, database files and filegroups ------------------------

// The extra argument is the size to add, in megabytes.
modify_device   TEMPL "DISK RESIZE NAME = $lit_nom;, SIZE = '$0;M'$n;$fin_lot;";

// A file's sizes in the units the model gives them; a growth in percent, or none.
fichier_def     TEMPL "(NAME = N$lit_nom;$fichier_chemin;$fichier_taille;$fichier_max;$fichier_croissance;)";
fichier_chemin  ATTR name_on_disc QUOTE PREF=", FILENAME = N";
fichier_taille  ATTR size PREF=", SIZE = " SUF="$unite_taille;";
unite_taille    ATTR size_unit DOM=d_unite_taille;
d_unite_taille  IDOM (1, "KB") (DEFAULT, "MB") (NULL, "MB");
fichier_max     ATTR growth_unlimited DOM=d_fichier_max;
d_fichier_max   IDOM (1, ", MAXSIZE = UNLIMITED") (DEFAULT, "$taille_max;") (NULL, "$taille_max;");
taille_max      ATTR maxsize PREF=", MAXSIZE = " SUF="$unite_max;";
unite_max       ATTR maxsize_unit DOM=d_unite_max;
d_unite_max     IDOM (0, "KB") (DEFAULT, "MB") (NULL, "MB");
fichier_croissance ATTR growth PREF=", FILEGROWTH = " SUF="$unite_croissance;";
unite_croissance ATTR growth_unit DOM=d_unite_croissance;
d_unite_croissance IDOM (0, "KB") (2, "%") (DEFAULT, "MB") (NULL, "MB");

// The database a file belongs to, through its data, its log or its filegroup.
alt_base_donnees USERFN target_quote_ident ATTR=base_donnees PREF="$k_alter; $k_database; " SUF=" ";
alt_base_journal USERFN target_quote_ident ATTR=base_journal PREF="$k_alter; $k_database; " SUF=" ";
alt_base_groupe USERFN target_quote_ident ATTR=base_groupe PREF="$k_alter; $k_database; " SUF=" ";
groupe_q        USERFN target_quote_ident ATTR=groupe_fichiers;

add_db_data_file TEMPL "$alt_base_donnees;$k_add; $k_file; $fichier_def;$n;$fin_lot;";
add_db_log_file TEMPL "$alt_base_journal;$k_add; $k_log; $k_file; $fichier_def;$n;$fin_lot;";
add_db_file_to_filegroup TEMPL "$alt_base_groupe;$k_add; $k_file; $fichier_def; TO $k_filegroup; $groupe_q;$n;$fin_lot;";
rem_db_data_file_size TEMPL "$alt_base_donnees;$k_remove; $k_file; $nom_q;$n;$fin_lot;";
rem_db_log_file_size TEMPL "$alt_base_journal;$k_remove; $k_file; $nom_q;$n;$fin_lot;";
rem_db_group_file_size TEMPL "$alt_base_groupe;$k_remove; $k_file; $nom_q;$n;$fin_lot;";
// A changed size, maximum size or growth: the file modified with its new value.
fichier_taille_def TEMPL "(NAME = N$lit_nom;$fichier_taille;)";
fichier_max_def TEMPL "(NAME = N$lit_nom;$fichier_max;)";
fichier_croissance_def TEMPL "(NAME = N$lit_nom;$fichier_croissance;)";
mod_db_data_file_size TEMPL "$alt_base_donnees;$k_modify; $k_file; $fichier_taille_def;$n;$fin_lot;";
mod_db_log_file_size TEMPL "$alt_base_journal;$k_modify; $k_file; $fichier_taille_def;$n;$fin_lot;";
mod_db_group_file_size TEMPL "$alt_base_groupe;$k_modify; $k_file; $fichier_taille_def;$n;$fin_lot;";
mod_db_data_file_maxsize TEMPL "$alt_base_donnees;$k_modify; $k_file; $fichier_max_def;$n;$fin_lot;";
mod_db_log_file_maxsize TEMPL "$alt_base_journal;$k_modify; $k_file; $fichier_max_def;$n;$fin_lot;";
mod_db_group_file_maxsize TEMPL "$alt_base_groupe;$k_modify; $k_file; $fichier_max_def;$n;$fin_lot;";
mod_db_data_file_growth TEMPL "$alt_base_donnees;$k_modify; $k_file; $fichier_croissance_def;$n;$fin_lot;";
mod_db_log_file_growth TEMPL "$alt_base_journal;$k_modify; $k_file; $fichier_croissance_def;$n;$fin_lot;";
mod_db_group_file_growth TEMPL "$alt_base_groupe;$k_modify; $k_file; $fichier_croissance_def;$n;$fin_lot;";

// A filegroup is added with its files, and removed once its files are: the server removes only an
// empty one.
alt_base_filegroup USERFN target_quote_ident ATTR=base_filegroup PREF="$k_alter; $k_database; " SUF=" ";
add_db_filegroup TEMPL "$alt_base_filegroup;$k_add; $k_filegroup; $nom_q;$n;$fin_lot;$fichiers_ajoutes;";
fichiers_ajoutes CONN fichiers_groupe CHILD=add_db_file_to_filegroup;
rem_db_filegroup TEMPL "$fichiers_enleves;$alt_base_filegroup;$k_remove; $k_filegroup; $nom_q;$n;$fin_lot;";
fichiers_enleves CONN fichiers_groupe CHILD=rem_db_group_file_size;
