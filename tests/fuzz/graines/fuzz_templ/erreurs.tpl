x FOO;
d CDOM ('a','x') ('A','y') NOCASE;
y TEMPL '$x1; $n+2; $$' VAR1=z;
