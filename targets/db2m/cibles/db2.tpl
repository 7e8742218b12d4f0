// DB2 for MVS templates of the target library qor_db2m: the SQL that forward engineering and
// synchronisation write, for SPUFI.  Each statement ends with ";".  Names are written as identifiers,
// between double quotes when they must be (target_quote_ident); texts from the model go into literals
// between single quotes, their quotes doubled.  Keywords come in upper case, or in lower case when the
// user asks for it.  The physical attributes the template vocabulary has no word for are read by the
// library's db2_fwd_attr (PARM: an attribute of the current object, or links then an attribute).
//
// The kind rows of the library name: create_db, drop_db, create_stogroup, drop_stogroup, create_tbsp,
// drop_tbsp, create_table, drop_table, add_col, create_index, drop_index, add_pk, drop_pk, add_ak,
// drop_ak, add_fk, drop_fk, add_check, drop_check, create_seq, drop_seq, create_proc, drop_proc,
// create_trig, drop_trig, create_view, drop_view; the library runs create_synonym, drop_synonym, the
// comment and label templates and the ALTER templates of the synchronisation; the host runs add_all_fks.

// ---- keywords ----------------------------------------------------------------------------------

k_add           COND lower_kw TRUE="add" FALSE="ADD";
k_alter         COND lower_kw TRUE="alter" FALSE="ALTER";
k_as            COND lower_kw TRUE="as" FALSE="AS";
k_asc           COND lower_kw TRUE="asc" FALSE="ASC";
k_check         COND lower_kw TRUE="check" FALSE="CHECK";
k_cluster       COND lower_kw TRUE="cluster" FALSE="CLUSTER";
k_column        COND lower_kw TRUE="column" FALSE="COLUMN";
k_comment_on    COND lower_kw TRUE="comment on" FALSE="COMMENT ON";
k_constraint    COND lower_kw TRUE="constraint" FALSE="CONSTRAINT";
k_create        COND lower_kw TRUE="create" FALSE="CREATE";
k_database      COND lower_kw TRUE="database" FALSE="DATABASE";
k_desc          COND lower_kw TRUE="desc" FALSE="DESC";
k_drop          COND lower_kw TRUE="drop" FALSE="DROP";
k_foreign_key   COND lower_kw TRUE="foreign key" FALSE="FOREIGN KEY";
k_in            COND lower_kw TRUE="in" FALSE="IN";
k_index         COND lower_kw TRUE="index" FALSE="INDEX";
k_is            COND lower_kw TRUE="is" FALSE="IS";
k_label_on      COND lower_kw TRUE="label on" FALSE="LABEL ON";
k_not_null      COND lower_kw TRUE="not null" FALSE="NOT NULL";
k_on            COND lower_kw TRUE="on" FALSE="ON";
k_on_delete     COND lower_kw TRUE="on delete" FALSE="ON DELETE";
k_part          COND lower_kw TRUE="part" FALSE="PART";
k_primary_key   COND lower_kw TRUE="primary key" FALSE="PRIMARY KEY";
k_procedure     COND lower_kw TRUE="procedure" FALSE="PROCEDURE";
k_references    COND lower_kw TRUE="references" FALSE="REFERENCES";
k_sequence      COND lower_kw TRUE="sequence" FALSE="SEQUENCE";
k_stogroup      COND lower_kw TRUE="stogroup" FALSE="STOGROUP";
k_table         COND lower_kw TRUE="table" FALSE="TABLE";
k_tablespace    COND lower_kw TRUE="tablespace" FALSE="TABLESPACE";
k_trigger       COND lower_kw TRUE="trigger" FALSE="TRIGGER";
k_unique        COND lower_kw TRUE="unique" FALSE="UNIQUE";
k_values        COND lower_kw TRUE="values" FALSE="VALUES";
k_view          COND lower_kw TRUE="view" FALSE="VIEW";

fin             TEMPL ";$n;";

// ---- names ----------------------------------------------------------------------------------------

nom_q           USERFN target_quote_ident ATTR=nom_code;
proprio_brut    USERFN target_get_owner;
proprio_q       USERFN target_quote_ident PARM="$proprio_brut;" SUF=".";
nom_qualifie    TEMPL "$proprio_q;$nom_q;";
table_q         CONN table CHILD=nom_qualifie;
membre_q        USERFN target_quote_ident ATTR=colonne;
membres_q       CONN membres CHILD=membre_q SEP=", ";
// The storage group and the database an object is placed in, named as identifiers too.
nom_stogroup    USERFN db2_fwd_attr PARM="le_stogroup.nom_code";
nom_base        USERFN db2_fwd_attr PARM="le_database.nom_code";

// ---- storage groups, databases, tablespaces -------------------------------------------------------

create_stogroup TEMPL "$k_create; $k_stogroup; $nom_q;$volumes;$vcat_sg;$passe_sg;$fin;";
volumes         USERFN db2_fwd_attr PARM="les_file_stogroup.le_file.nom_code" PREF="$n;  VOLUMES (" SUF=")";
vcat_sg         USERFN db2_fwd_attr PARM="vcat" PREF="$n;  VCAT ";
passe_sg        USERFN db2_fwd_attr PARM="mot_de_passe" PREF="$n;  PASSWORD ";
drop_stogroup   TEMPL "$k_drop; $k_stogroup; $nom_q;$fin;";

create_db       TEMPL "$k_create; $k_database; $nom_q;$stogroup_db;$bpool;$fin;";
stogroup_db     USERFN target_quote_ident PARM="$nom_stogroup;" PREF="$n;  $k_stogroup; " IF=gen_phys;
bpool           USERFN db2_fwd_attr PARM="bufferpool" PREF="$n;  BUFFERPOOL " IF=gen_phys;
drop_db         TEMPL "$k_drop; $k_database; $nom_q;$fin;";

base_tbsp       USERFN target_quote_ident PARM="$nom_base;";
tbsp_q          TEMPL "$base_tbsp;.$nom_q;";
create_tbsp     TEMPL "$k_create; $k_tablespace; $nom_q;$in_base;$phys_tbsp;$fin;";
in_base         USERFN target_quote_ident PARM="$nom_base;" PREF=" $k_in; ";
phys_tbsp       TEMPL "$using_tbsp;$numparts;$segsize;$bpool;$locksize;$close_tbsp;" IF=gen_phys;
using_tbsp      USERFN target_quote_ident PARM="$nom_stogroup;" PREF="$n;  USING $k_stogroup; " SUF="$pqty;$sqty;";
pqty            USERFN db2_fwd_attr PARM="initial_extnt" PREF=" PRIQTY ";
sqty            USERFN db2_fwd_attr PARM="next_extnt" PREF=" SECQTY ";
numparts        USERFN db2_fwd_attr PARM="numparts" PREF="$n;  NUMPARTS ";
segsize         USERFN db2_fwd_attr PARM="segsize" PREF="$n;  SEGSIZE ";
locksize        USERFN db2_fwd_attr PARM="locksize" DOM=d_locksize;
d_locksize      CDOM ("0", "$n;  LOCKSIZE ANY") ("1", "$n;  LOCKSIZE PAGE") ("2", "$n;  LOCKSIZE TABLESPACE")
                ("3", "$n;  LOCKSIZE TABLE") ("4", "$n;  LOCKSIZE ROW") (DEFAULT, "");
close_tbsp      USERFN db2_fwd_attr PARM="close" DOM=d_oui_non PREF="$n;  CLOSE ";
d_oui_non       CDOM ("1", "YES") ("0", "NO") (DEFAULT, "");
drop_tbsp       TEMPL "$k_drop; $k_tablespace; $tbsp_q;$fin;";

// ---- tables --------------------------------------------------------------------------------------

create_table    TEMPL "$k_create; $k_table; $nom_qualifie;$n;  ($m+3;$corps_table;$m-3;)$placement;$fin;$index_table;$commentaires;"
                IF=gen_tab;
drop_table      TEMPL "$k_drop; $k_table; $nom_qualifie;$fin;";
placement       USERFN db2_fwd_tab_phy IF=gen_phys;

corps_table     GROUP (colonnes_def, contraintes_table) SEP=",$n;";
colonnes_def    CONN colonnes CHILD=colonne_def SEP=",$n;";
colonne_def     TEMPL "$nom_q; $type_col;$nullite;$defaut_col;" IF=gen_temp_col;
type_col        USERFN db2_fwd_col_type_long;
nullite         ATTR null_poss DOM=d_nullite;
d_nullite       IDOM (0, " $k_not_null;") (DEFAULT, "") (NULL, "");
defaut_col      USERFN db2_fwd_col_default PREF=" ";

contraintes_table GROUP (cles_table, checks_table) SEP=",$n;";
cles_table      CONN combinaisons CHILD=cle_table SEP=",$n;";
cle_table       ATTR categorie DOM=d_cle_table;
d_cle_table     IDOM (0, "$cle_identifiante;") (DEFAULT, "") (NULL, "");
cle_identifiante ATTR no_cle DOM=d_cle_identifiante;
d_cle_identifiante IDOM (0, "$pk_def;") (DEFAULT, "$uk_def;") (NULL, "$pk_def;");
pk_def          CONN membres CHILD=membre_q SEP=", " PREF="$k_primary_key; (" SUF=")" IF=gen_pk;
uk_def          CONN membres CHILD=membre_q SEP=", " PREF="$k_unique; (" SUF=")" IF=gen_ak;
checks_table    CONN contraintes CHILD=check_def SEP=",$n;" IF=gen_check;
check_def       ATTR definition PREF="$k_constraint; $nom_q; $k_check; (" SUF=")";

// DB2 enforces a key through a unique index of its own: the indexes of the table's keys follow it.
index_table     CONN combinaisons CHILD=index_de_cle;
index_de_cle    CONN index CHILD=create_index;

commentaires    GROUP (commentaire_table, label_table, commentaires_colonnes, labels_colonnes);
commentaire_table TEMPL "$tab_comment2;" IF=db2_gen_tab_comments;
label_table     TEMPL "$tab_label2;" IF=db2_gen_tab_comments;
commentaires_colonnes CONN colonnes CHILD=col_comment IF=db2_gen_col_comments;
labels_colonnes CONN colonnes CHILD=col_label IF=db2_gen_col_comments;
tab_comment2    ATTR notice QUOTE PREF="$k_comment_on; $k_table; $nom_qualifie; $k_is; " SUF="$fin;";
tab_label2      ATTR label QUOTE PREF="$k_label_on; $k_table; $nom_qualifie; $k_is; " SUF="$fin;";
col_comment     ATTR notice QUOTE PREF="$k_comment_on; $k_column; $table_q;.$nom_q; $k_is; " SUF="$fin;";
col_label       ATTR label QUOTE PREF="$k_label_on; $k_column; $table_q;.$nom_q; $k_is; " SUF="$fin;";

add_col         TEMPL "$k_alter; $k_table; $table_q; $k_add; $colonne_def;$fin;";

// ---- keys and constraints --------------------------------------------------------------------------

add_pk          CONN membres CHILD=membre_q SEP=", " PREF="$k_alter; $k_table; $table_q; $k_add; $k_primary_key; (" SUF=")$fin;";
add_ak          CONN membres CHILD=membre_q SEP=", " PREF="$k_alter; $k_table; $table_q; $k_add; $k_unique; (" SUF=")$fin;";
drop_pk         TEMPL "$k_alter; $k_table; $table_q; $k_drop; $k_primary_key;$fin;";
drop_ak         TEMPL "$k_alter; $k_table; $table_q; $k_drop; $k_unique; $nom_q;$fin;";
add_check       ATTR definition PREF="$k_alter; $k_table; $table_q; $k_add; $k_constraint; $nom_q; $k_check; (" SUF=")$fin;";
drop_check      TEMPL "$k_alter; $k_table; $table_q; $k_drop; $k_check; $nom_q;$fin;";

// Foreign keys: the constraint's name without the table suffix the model adds.
add_all_fks     CONN combinaisons CHILD=fk_de_table;
fk_de_table     ATTR categorie DOM=d_fk_de_table;
d_fk_de_table   IDOM (1, "$fk_declaree;") (DEFAULT, "") (NULL, "");
fk_declaree     ATTR par_trigger DOM=d_par_trigger;
d_par_trigger   IDOM (1, "") (DEFAULT, "$add_fk;") (NULL, "$add_fk;");
nom_fk_brut     USERFN db2_fwd_fk_gen_name;
nom_fk          USERFN target_quote_ident PARM="$nom_fk_brut;";
add_fk          TEMPL "$k_alter; $k_table; $table_q;$n;  $k_add; $k_foreign_key; $nom_fk; ($membres_q;)$n;  $fk_references;$fk_regle;$fin;";
fk_references   CONN cle_reference CHILD=references_cle NULL="$references_table;";
references_cle  TEMPL "$k_references; $table_q;";
references_table USERFN target_quote_ident ATTR=table_reference PREF="$k_references; ";
// The delete rule: the key's own direction's, or the one a reverse left on the referenced end.
fk_regle        ATTR regle_effacement DOM=d_regle;
d_regle         CDOM ("CASCADE", " $k_on_delete; CASCADE") ("SET NULL", " $k_on_delete; SET NULL")
                ("RESTRICT", " $k_on_delete; RESTRICT") ("NO ACTION", " $k_on_delete; NO ACTION") (DEFAULT, "$fk_regle_parent;") NOCASE;
fk_regle_parent USERFN db2_fwd_attr PARM="le_direction.le_direction_src.regle_effacmt" DOM=d_regle_parent;
d_regle_parent  CDOM ("CASCADE", " $k_on_delete; CASCADE") ("SET NULL", " $k_on_delete; SET NULL")
                ("RESTRICT", " $k_on_delete; RESTRICT") ("NO ACTION", " $k_on_delete; NO ACTION") (DEFAULT, "") NOCASE;
drop_fk         TEMPL "$k_alter; $k_table; $table_q; $k_drop; $k_foreign_key; $nom_fk;$fin;";

// ---- indexes --------------------------------------------------------------------------------------

index_unique    ATTR unique DOM=d_index_unique;
d_index_unique  IDOM (1, "$k_unique; ") (DEFAULT, "") (NULL, "");
index_table_q   CONN combinaison CHILD=table_q;
index_membres   CONN combinaison CHILD=membres_tries;
membres_tries   CONN membres CHILD=membre_trie SEP=", ";
membre_trie     TEMPL "$membre_q; $tri;";
tri             ATTR tri_ascendant DOM=d_tri;
d_tri           IDOM (0, "$k_desc;") (DEFAULT, "$k_asc;") (NULL, "$k_asc;");
create_index    TEMPL "$k_create; $index_unique;$k_index; $nom_qualifie;$n;  $k_on; $index_table_q; ($index_membres;)$grappe;$phys_index;$parts_index;$fin;"
                IF=gen_index;
grappe          ATTR categorie DOM=d_grappe;
d_grappe        IDOM (1, "$n;  $k_cluster;") (DEFAULT, "") (NULL, "");
phys_index      TEMPL "$using_index;$freepage;$pctfree;$bpool;" IF=gen_phys;
using_index     USERFN target_quote_ident PARM="$nom_stogroup;" PREF="$n;  USING $k_stogroup; " SUF="$pqty;$sqty;";
freepage        USERFN db2_fwd_attr PARM="freepage" PREF="$n;  FREEPAGE ";
pctfree         USERFN db2_fwd_attr PARM="pctfree" PREF="$n;  PCTFREE ";
// A partitioned index's limit values, one per key column.
parts_index     CONN partitions_index CHILD=part_index SEP=",$n;   " PREF="$n;  (" SUF=")";
part_index      TEMPL "$k_part; $numero_part; $k_values; ($valeurs_part;)";
numero_part     USERFN db2_fwd_attr PARM="part_num";
valeurs_part    USERFN db2_fwd_part_values;
drop_index      TEMPL "$k_drop; $k_index; $nom_qualifie;$fin;";

// ---- synonyms, views, procedures, triggers, sequences -----------------------------------------------

create_synonym  USERFN db2_fwd_create_synonym;
drop_synonym    USERFN db2_fwd_drop_synonym;

regle_select    ATTR regle_select;
definition      ATTR definition;
create_view     TEMPL "$k_create; $k_view; $nom_qualifie; $regle_select;$fin;";
drop_view       TEMPL "$k_drop; $k_view; $nom_qualifie;$fin;";
create_proc     TEMPL "$definition;$fin;";
drop_proc       TEMPL "$k_drop; $k_procedure; $nom_qualifie;$fin;";
create_trig     TEMPL "$k_create; $k_trigger; $nom_qualifie; $definition;$fin;";
drop_trig       TEMPL "$k_drop; $k_trigger; $nom_qualifie;$fin;";
create_seq      TEMPL "$k_create; $k_sequence; $nom_qualifie;$fin;";
drop_seq        TEMPL "$k_drop; $k_sequence; $nom_qualifie;$fin;";

// ---- synchronisation: what DB2 alters in place -----------------------------------------------------

alter_stogrp_passw TEMPL "$k_alter; $k_stogroup; $nom_q; PASSWORD $passe;$fin;";
passe           USERFN db2_fwd_attr PARM="mot_de_passe";

alter_db_bpool  TEMPL "$k_alter; $k_database; $nom_q; BUFFERPOOL $bpool_v;$fin;";
bpool_v         USERFN db2_fwd_attr PARM="bufferpool";
alter_db_roshare TEMPL "$k_alter; $k_database; $nom_q; ROSHARE $roshare;$fin;";
roshare         USERFN db2_fwd_attr PARM="roshare" DOM=d_roshare;
d_roshare       CDOM ("0", "OWNER") ("1", "READ") (DEFAULT, "NONE");
alter_db_stogrp TEMPL "$k_alter; $k_database; $nom_q; $k_stogroup; $stogroup_v;$fin;";
stogroup_v      USERFN target_quote_ident PARM="$nom_stogroup;";

alter_tab_vproc TEMPL "$k_alter; $k_table; $nom_qualifie; VALIDPROC $vproc;$fin;";
vproc           USERFN db2_fwd_attr PARM="le_procedure_valid.nom_code" NULL="NULL";
alter_tab_drop_restrict TEMPL "$k_alter; $k_table; $nom_qualifie; $restrict;$fin;";
restrict        USERFN db2_fwd_attr PARM="drop_restrict" DOM=d_restrict;
d_restrict      CDOM ("1", "ADD RESTRICT ON DROP") (DEFAULT, "DROP RESTRICT ON DROP");
alter_tab_audit TEMPL "$k_alter; $k_table; $nom_qualifie; AUDIT $audit;$fin;";
audit           USERFN db2_fwd_attr PARM="audit" DOM=d_audit;
d_audit         CDOM ("0", "ALL") ("1", "CHANGES") (DEFAULT, "NONE");
alter_tab_dcapt TEMPL "$k_alter; $k_table; $nom_qualifie; DATA CAPTURE $capture;$fin;";
capture         USERFN db2_fwd_attr PARM="data_capture" DOM=d_capture;
d_capture       CDOM ("0", "CHANGES") (DEFAULT, "NONE");

// Indexes.
idx             TEMPL "$k_alter; $k_index; $nom_qualifie;";
alter_idx_bpool TEMPL "$idx; BUFFERPOOL $bpool_v;$fin;";
alter_idx_type  TEMPL "$idx; TYPE $type_idx;$fin;";
type_idx        USERFN db2_fwd_attr PARM="type" NULL="1";
alter_idx_subpage TEMPL "$idx; SUBPAGES $subpages;$fin;";
subpages        USERFN db2_fwd_attr PARM="subpages" DOM=d_subpages;
d_subpages      CDOM ("1", "1") ("2", "2") ("3", "4") ("4", "8") ("5", "16") (DEFAULT, "4");
alter_idx_close TEMPL "$idx; CLOSE $close_v;$fin;";
close_v         USERFN db2_fwd_attr PARM="close" DOM=d_oui_non;
alter_idx_dpass TEMPL "$idx; DSETPASS $dsetpass;$fin;";
dsetpass        USERFN db2_fwd_attr PARM="dsetpass";
alter_idx_erase TEMPL "$idx; ERASE $erase_v;$fin;";
erase_v         USERFN db2_fwd_attr PARM="erase" DOM=d_oui_non;
alter_idx_freepage TEMPL "$idx; FREEPAGE $freepage_v;$fin;";
freepage_v      USERFN db2_fwd_attr PARM="freepage";
alter_idx_pctfree TEMPL "$idx; PCTFREE $pctfree_v;$fin;";
pctfree_v       USERFN db2_fwd_attr PARM="pctfree";
// The storage group with its quantities and erase rule in one statement, which the library ends.
alter_idx_stogrp TEMPL "$idx; USING $espace;";
espace          USERFN target_quote_ident PARM="$nom_stogroup;" PREF="$k_stogroup; " NULL="VCAT $vcat_v;";
vcat_v          USERFN db2_fwd_attr PARM="vcat";
index_pqty2     TEMPL " PRIQTY $pqty_v;";
index_sqty2     TEMPL " SECQTY $sqty_v;";
index_erase     TEMPL " ERASE $erase_v;";
pqty_v          USERFN db2_fwd_attr PARM="initial_extnt";
sqty_v          USERFN db2_fwd_attr PARM="next_extnt";
alter_idx_pqty  TEMPL "$idx; PRIQTY $pqty_v;$fin;";
alter_idx_sqty  TEMPL "$idx; SECQTY $sqty_v;$fin;";
alter_idx_gbpcache TEMPL "$idx; GBPCACHE $gbpcache;$fin;";
gbpcache        USERFN db2_fwd_attr PARM="gbpcache" DOM=d_gbpcache;
d_gbpcache      CDOM ("1", "ALL") (DEFAULT, "CHANGED");
alter_idx_piecesize TEMPL "$idx; PIECESIZE $piecesize;$fin;";
piecesize       USERFN db2_fwd_attr PARM="piecesize" DOM=d_piecesize;
d_piecesize     CDOM ("0", "256K") ("1", "512K") ("2", "1024K") ("3", "2048K") ("4", "4096K") ("5", "8192K") ("6", "16384K")
                ("7", "32768K") ("8", "65536K") ("9", "131072K") ("10", "262144K") ("11", "524288K") ("12", "1048576K")
                ("13", "2097152K") ("14", "4194304K") (DEFAULT, "4096K");

// Tablespaces.
tbsp            TEMPL "$k_alter; $k_tablespace; $tbsp_q;";
alter_tbsp_bpool TEMPL "$tbsp; BUFFERPOOL $bpool_v;$fin;";
alter_tbsp_lockmax TEMPL "$tbsp; LOCKMAX $lockmax;$fin;";
lockmax         USERFN db2_fwd_attr PARM="lockmax" NULL="SYSTEM";
alter_tbsp_locksize TEMPL "$tbsp;$locksize;$fin;";
alter_tbsp_close TEMPL "$tbsp; CLOSE $close_v;$fin;";
alter_tbsp_dpass TEMPL "$tbsp; DSETPASS $dsetpass;$fin;";
alter_tbsp_erase TEMPL "$tbsp; ERASE $erase_v;$fin;";
alter_tbsp_freepage TEMPL "$tbsp; FREEPAGE $freepage_v;$fin;";
alter_tbsp_pctfree TEMPL "$tbsp; PCTFREE $pctfree_v;$fin;";
alter_tbsp_stogrp TEMPL "$tbsp; USING $espace;";
tbsp_pqty2      TEMPL " PRIQTY $pqty_v;";
tbsp_sqty2      TEMPL " SECQTY $sqty_v;";
tbsp_erase      TEMPL " ERASE $erase_v;";
alter_tbsp_pqty TEMPL "$tbsp; PRIQTY $pqty_v;$fin;";
alter_tbsp_sqty TEMPL "$tbsp; SECQTY $sqty_v;$fin;";
alter_tbsp_compress TEMPL "$tbsp; COMPRESS $compress;$fin;";
compress        USERFN db2_fwd_attr PARM="compress" DOM=d_oui_non;
alter_tbsp_gbpcache TEMPL "$tbsp; GBPCACHE $gbpcache;$fin;";
alter_tbsp_lockpart TEMPL "$tbsp; LOCKPART $lockpart;$fin;";
lockpart        USERFN db2_fwd_attr PARM="lockpart" DOM=d_oui_non;
alter_tbsp_maxrows TEMPL "$tbsp; MAXROWS $maxrows;$fin;";
maxrows         USERFN db2_fwd_attr PARM="maxrows" NULL="255";

// Partitions: $0 is the container's name, $1 the partition's number.
conteneur_q     USERFN target_quote_ident PARM="$0;";
ipart           TEMPL "$k_alter; $k_index; $conteneur_q; $k_part; $1;";
tpart           TEMPL "$k_alter; $k_tablespace; $conteneur_q; $k_part; $1;";
alter_ipart_fpage TEMPL "$ipart; FREEPAGE $freepage_v;$fin;";
alter_tpart_fpage TEMPL "$tpart; FREEPAGE $freepage_v;$fin;";
alter_ipart_pctfree TEMPL "$ipart; PCTFREE $pctfree_v;$fin;";
alter_tpart_pctfree TEMPL "$tpart; PCTFREE $pctfree_v;$fin;";
alter_ipart_stogrp TEMPL "$ipart; USING $espace;";
alter_tpart_stogrp TEMPL "$tpart; USING $espace;";
part_pqty2      TEMPL " PRIQTY $pqty_v;";
part_sqty2      TEMPL " SECQTY $sqty_v;";
part_erase      TEMPL " ERASE $erase_v;";
alter_ipart_pqty TEMPL "$ipart; PRIQTY $pqty_v;$fin;";
alter_tpart_pqty TEMPL "$tpart; PRIQTY $pqty_v;$fin;";
alter_ipart_sqty TEMPL "$ipart; SECQTY $sqty_v;$fin;";
alter_tpart_sqty TEMPL "$tpart; SECQTY $sqty_v;$fin;";
alter_ipart_erase TEMPL "$ipart; ERASE $erase_v;$fin;";
alter_tpart_erase TEMPL "$tpart; ERASE $erase_v;$fin;";
alter_ipart_gbpcache TEMPL "$ipart; GBPCACHE $gbpcache;$fin;";
alter_tpart_gbpcache TEMPL "$tpart; GBPCACHE $gbpcache;$fin;";
alter_tpart_comp TEMPL "$tpart; COMPRESS $compress;$fin;";
