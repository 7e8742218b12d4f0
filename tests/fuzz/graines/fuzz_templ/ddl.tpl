// the tables of a schema, each with its columns
ddl_table  TEMPL "CREATE TABLE $nom_table; ($n+4;$colonnes;$n;)$n;", EXTERN, FILE=fichier;
nom_table  ATTR nom UPPER;
fichier    TEMPL "ddl/$nom_table;.sql";
colonnes   CONN colonnes CHILD=colonne, SEP=",$n+4;", CHILD1=colonne_seule, NULL="-- none";
colonne    GROUP (nom_colonne, type_colonne, defaut), SEP=" ", IF=c;
colonne_seule TEMPL colonne VAR1="only";
nom_colonne ATTR nom DQUOTE;
type_colonne USERFN f ATTR=type, PARM="$1;", DOM=types;
defaut     COND c TRUE="DEFAULT $=;", FALSE="";
types      CDOM ("varchar", "VARCHAR($0;)") (("int", "integer"), "INT") (DEFAULT, "$=;") NOCASE;
niveaux    IDOM (1, "one"), ((2, 3), "more") (NULL, "none");
propriete  UDF "Storage class" extern;
liste      GROUP () PREF1="(" SUF1=")" Extern;
