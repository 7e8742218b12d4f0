// separators that are built for the run, between three or more pieces
t CONN tables CHILD=table SEP=entre PREF="(" SUF=")";
table TEMPL "$nom_code;: $colonnes;";
colonnes CONN colonnes CHILD=nom_code SEP="$0;" CHILD1=seule;
seule TEMPL "[$nom_code;]" VAR1="un";
entre TEMPL " $m2;$n; ";
g GROUP (a, b, c) SEP="$0;$0;$0;$0;$0;$0;$0;$0;$0;$0;$0;$0;$0;$0;$0;$0;$0;$0;$0;$0;$0;$0;$0;$0;$0;$0;$0;$0;$0;$0;$0;$0;$0;$0;$0;$0;$0;$0;$0;$0;$0;$0;$0;$0;$0;$0;$0;$0;$0;$0;$0;$0;$0;$0;$0;$0;$0;$0;$0;$0;$0;$0;$0;$0;$0;$0;$0;$0;$0;$0;$0;$0;$0;$0;$0;$0;$0;$0;$0;$0;$0;$0;$0;$0;$0;$0;$0;$0" EXTERN;
a ATTR nom; b USERFN f ATTR=type PARM="$1;"; c COND c TRUE="vrai" FALSE="faux";
nom_code ATTR nom_code QUOTE;
f TEMPL "x" FILE="sortie/$nom_code;.sql";
