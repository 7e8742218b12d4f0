// Teradata templates of the target library qor_ter: the SQL that forward engineering and
// synchronisation write, for BTEQ.  Every statement ends with ";".  Names are written as identifiers,
// between double quotes when they must be (target_quote_ident).  Keywords come in upper case, or in
// lower case when the user asks for it.
//
// The kind rows of the library name: create_table_step1, drop_table_and_dep, rename_table, add_col,
// drop_col, rename_col, create_index, drop_index, add_pk, drop_pk, add_uk, drop_uk, add_fk, drop_fk,
// add_check, drop_check, create_view, drop_view; the library runs mod_lock_mode, mod_lock_mode_msg,
// mod_next_size, mod_next_size_msg and mod_index_clust in synchronisation; the host runs add_all_fks.
// A rename template runs on the database's object, under its old name, and reads the new coded name as
// its first argument ($0).  Teradata has neither lock modes, extent sizes nor clustered indexes: their
// changes are written as comments for the reader.

// ---- keywords ----------------------------------------------------------------------------------

k_add           COND lower_kw TRUE="add" FALSE="ADD";
k_alter         COND lower_kw TRUE="alter" FALSE="ALTER";
k_check         COND lower_kw TRUE="check" FALSE="CHECK";
k_constraint    COND lower_kw TRUE="constraint" FALSE="CONSTRAINT";
k_create        COND lower_kw TRUE="create" FALSE="CREATE";
k_drop          COND lower_kw TRUE="drop" FALSE="DROP";
k_foreign_key   COND lower_kw TRUE="foreign key" FALSE="FOREIGN KEY";
k_index         COND lower_kw TRUE="index" FALSE="INDEX";
k_not_null      COND lower_kw TRUE="not null" FALSE="NOT NULL";
k_on            COND lower_kw TRUE="on" FALSE="ON";
k_primary_key   COND lower_kw TRUE="primary key" FALSE="PRIMARY KEY";
k_references    COND lower_kw TRUE="references" FALSE="REFERENCES";
k_rename        COND lower_kw TRUE="rename" FALSE="RENAME";
k_table         COND lower_kw TRUE="table" FALSE="TABLE";
k_to            COND lower_kw TRUE="to" FALSE="TO";
k_unique        COND lower_kw TRUE="unique" FALSE="UNIQUE";
k_view          COND lower_kw TRUE="view" FALSE="VIEW";
k_comment_on    COND lower_kw TRUE="comment on" FALSE="COMMENT ON";
k_column        COND lower_kw TRUE="column" FALSE="COLUMN";
k_as            COND lower_kw TRUE="as" FALSE="AS";

fin             TEMPL ";$n;";

// ---- names ----------------------------------------------------------------------------------------

nom_q           USERFN target_quote_ident ATTR=nom_code;
proprio_brut    USERFN target_get_owner;
proprio_q       USERFN target_quote_ident PARM="$proprio_brut;" SUF=".";
nom_qualifie    TEMPL "$proprio_q;$nom_q;";
table_q         CONN table CHILD=nom_qualifie;
nom_contrainte  USERFN target_quote_ident ATTR=nom_code PREF="$k_constraint; " SUF=" ";
contrainte_q    USERFN target_quote_ident ATTR=nom_code;
nouveau_q       USERFN target_quote_ident PARM="$0;";

// ---- tables --------------------------------------------------------------------------------------

create_table_step1 TEMPL "$k_create; $k_table; $nom_qualifie; ($m+4;$n;$corps_table;$m-4;$n;)$fin;$index_table;$commentaires_table;";
drop_table_and_dep TEMPL "$k_drop; $k_table; $nom_qualifie;$fin;";
rename_table    TEMPL "$k_rename; $k_table; $nom_qualifie; $k_to; $proprio_q;$nouveau_q;$fin;";

corps_table     GROUP (colonnes_def, contraintes_table) SEP=",$n;";
colonnes_def    CONN colonnes CHILD=colonne_def SEP=",$n;";
colonne_def     TEMPL "$nom_q; $type_col;$defaut_col;$nullite;$check_col;" IF=gen_col_ok;
type_col        USERFN ter_get_col_type;
defaut_col      USERFN ter_get_col_default PREF=" " IF=gen_def_val;
nullite         ATTR null_poss DOM=d_nullite;
d_nullite       IDOM (0, " $k_not_null;") (DEFAULT, "") (NULL, "");
// A domain's range becomes a named check of its column: the name is made only for a column that has one.
// The column's name in the range and the domain's coded name in the check's name are identifiers too.
check_col       USERFN target_quote_range PREF=" $k_constraint; $nom_check; $k_check; (" SUF=")" IF=gen_check;
nom_check_brut  USERFN ter_get_dom_check_name;
nom_check       USERFN target_quote_ident PARM="$nom_check_brut;";

// Keys inside CREATE TABLE, unless a unique index of the schema already covers them.
contraintes_table GROUP (cles_table, checks_table) SEP=",$n;";
cles_table      CONN combinaisons CHILD=cle_table SEP=",$n;";
cle_table       ATTR categorie DOM=d_cle_table;
d_cle_table     IDOM (0, "$cle_non_indexee;") (DEFAULT, "") (NULL, "");
cle_non_indexee USERFN ter_comb_is_indexed DOM=d_cle_non_indexee;
d_cle_non_indexee CDOM ("0", "$cle_identifiante;") (DEFAULT, "");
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

// Comments as COMMENT ON statements, the text a literal.
commentaires_table GROUP (commentaire_table, commentaires_colonnes) IF=gen_comment;
commentaire_table ATTR notice QUOTE PREF="$k_comment_on; $k_table; $nom_qualifie; $k_as; " SUF="$fin;";
commentaires_colonnes CONN colonnes CHILD=commentaire_colonne;
commentaire_colonne ATTR notice QUOTE PREF="$k_comment_on; $k_column; $table_q;.$nom_q; $k_as; " SUF="$fin;";

add_col         TEMPL "$k_alter; $k_table; $table_q; $k_add; $colonne_def;$fin;";
drop_col        TEMPL "$k_alter; $k_table; $table_q; $k_drop; $nom_q;$fin;";
rename_col      TEMPL "$k_alter; $k_table; $table_q; $k_rename; $nom_q; $k_to; $nouveau_q;$fin;";

// Physical properties that Teradata does not have.
mod_lock_mode   TEMPL "-- Lock mode of table $nom_qualifie; changed: Teradata has no table lock mode to alter.$n;";
mod_lock_mode_msg TEMPL "-- Lock mode of table $nom_qualifie; removed: the table is left as it is.$n;";
mod_next_size   TEMPL "-- Next extent size of table $nom_qualifie; changed: Teradata allocates space itself.$n;";
mod_next_size_msg TEMPL "-- Next extent size of table $nom_qualifie; removed: the table is left as it is.$n;";

// ---- keys and constraints --------------------------------------------------------------------------

add_pk          CONN membres CHILD=membre_q SEP=", " PREF="$k_alter; $k_table; $table_q; $k_add; $nom_contrainte;$k_primary_key; (" SUF=")$fin;";
add_uk          CONN membres CHILD=membre_q SEP=", " PREF="$k_alter; $k_table; $table_q; $k_add; $nom_contrainte;$k_unique; (" SUF=")$fin;";
add_check       ATTR definition PREF="$k_alter; $k_table; $table_q; $k_add; $nom_contrainte;$k_check; (" SUF=")$fin;";
drop_constraint TEMPL "$k_alter; $k_table; $table_q; $k_drop; $k_constraint; $contrainte_q;$fin;";
drop_pk         TEMPL "$drop_constraint;";
drop_uk         TEMPL "$drop_constraint;";
drop_fk         TEMPL "$drop_constraint;";
drop_check      TEMPL "$drop_constraint;";

// Foreign keys: the referenced key's columns, or the referenced table's primary key.
add_all_fks     CONN combinaisons CHILD=fk_de_table;
fk_de_table     ATTR categorie DOM=d_fk_de_table;
d_fk_de_table   IDOM (1, "$fk_declaree;") (DEFAULT, "") (NULL, "");
fk_declaree     ATTR par_trigger DOM=d_par_trigger;
d_par_trigger   IDOM (1, "") (DEFAULT, "$add_fk;") (NULL, "$add_fk;");
add_fk          TEMPL "$k_alter; $k_table; $table_q; $k_add; $fk_def;$fin;";
fk_def          CONN membres CHILD=membre_q SEP=", " PREF="$nom_contrainte;$k_foreign_key; (" SUF=") $fk_references;";
fk_references   CONN cle_reference CHILD=references_cle NULL="$references_table;";
references_cle  TEMPL "$k_references; $table_q; ($membres_q;)";
references_table USERFN target_quote_ident ATTR=table_reference PREF="$k_references; ";

// ---- indexes --------------------------------------------------------------------------------------

index_unique    ATTR unique DOM=d_index_unique;
d_index_unique  IDOM (1, "$k_unique; ") (DEFAULT, "") (NULL, "");
// An index's coded name as a reverse made it ("T1.IX") loses its table's prefix.
nom_index       USERFN ter_index_name ATTR=nom_code;
nom_index_q     USERFN target_quote_ident PARM="$nom_index;";
index_table_q   CONN combinaison CHILD=table_q;
index_membres   CONN combinaison CHILD=membres_q;
create_index    TEMPL "$k_create; $index_unique;$k_index; $nom_index_q; ($index_membres;) $k_on; $index_table_q;$fin;" IF=gen_index;
drop_index      TEMPL "$k_drop; $k_index; $nom_index_q; $k_on; $index_table_q;$fin;";
mod_index_clust TEMPL "-- Category of index $nom_index_q; changed: Teradata has no clustered index.$n;";

// ---- views ----------------------------------------------------------------------------------------

// A view's selection rule holds what follows the view's name.
regle_select    ATTR regle_select;
create_view     TEMPL "$k_create; $k_view; $nom_qualifie; $regle_select;$fin;";
drop_view       TEMPL "$k_drop; $k_view; $nom_qualifie;$fin;";
