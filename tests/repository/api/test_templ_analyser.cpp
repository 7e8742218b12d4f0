/*
** Parsing template sources: the parsed set (declarations, groups, domains,
** expressions in their block format), the errors of string list 1800 with
** their lines, and what a failed parse leaves behind.  The value interface
** is a fake whose words the test gives.
*/
#include "platform/base/edc.h"
#include "platform/base/erreur.h"
#include "platform/base/es.h"
#include "platform/base/gui/gui.h"
#include "platform/base/gui/gui_script.h"
#include "platform/base/mm.h"
#include "repository/api/repi.h"
#include "repository/api/templ.h"
#include "repository/api/templ_int.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

/* The GUI half is started first, so that the report viewer set here is the one in place. */
contexte_module* ctx()
{
    // The static local runs its initializer once, on the first call, so the tests share one
    // context and gui_init is not repeated.
    static contexte_module* c = [] {
        contexte_module* m = edc_init(0, nullptr);
        gui_init(m, "headless");
        return m;
    }();
    return c;
}

/* The texts of the message boxes shown since the last call. */
std::string alertes()
{
    // Each text ends with "|", so two boxes holding "a" and "b" come back as "a|b|" and can be
    // told from one box.
    std::string t;
    for (const gui_trace& e : gui_journal())
        if (e.genre == "alerte") t += e.texte + "|";
    // The whole journal is cleared, entries of other kinds included, so a call that only wants a
    // fresh start can ignore the answer.
    gui_journal_effacer();
    return t;
}

/* The fake vocabulary, sorted by name as the tables must be. */
repi_entree ATTRIBUTS[] = {{"alias", {}, {0}}, {"nom", {}, {0}}, {"nom_code", {}, {0}}, {"type", {}, {0}}};
// Positions matter as well as order: the tests expect no_champ to be the index here, 0 for
// "colonnes", and in ATTRIBUTS 1 for "nom" and 3 for "type".
repi_entree CONNECTEURS[] = {{"colonnes", {}, {0}}, {"tables", {}, {0}}};

repi fausse_repi()
{
    // Value initialization zeroes the fields that are not set below. The tables are pointed to,
    // not copied, which is why they live at namespace scope.
    repi r{};
    r.attributs = ATTRIBUTS;
    // Both counts are written by hand and must follow the arrays when a word is added or removed.
    r.nb_attributs = 4;
    r.connecteurs = CONNECTEURS;
    r.nb_connecteurs = 2;
    return r;
}

// Stands for a user function; the tests here compare its address and do not run it.
int fonction_type(int) { return 0; }

void* resoudre_fonction(contexte_module*, const char* nom, void* user)
{
    // The user pointer is a marker value that is compared and not dereferenced. Seeing it here
    // shows that templ_init hands its last argument on to the resolver.
    EXPECT_EQ(user, reinterpret_cast<void*>(0x5EED));
    // A null answer is how a resolver says the name is unknown; the parser then reports "Invalid
    // user function name".
    return std::strcmp(nom, "type_longueur") == 0 ? reinterpret_cast<void*>(&fonction_type) : nullptr;
}

int32_t resoudre_condition(contexte_module*, const char* nom, void*)
{
    // Conditions are known by number, and 0 is a valid one, so an unknown name has to answer -1.
    // The parsed declarations keep these numbers in no_condition.
    if (std::strcmp(nom, "est_cle") == 0) return 0;
    if (std::strcmp(nom, "a_defaut") == 0) return 1;
    return -1;
}

/* One parse: its answer, the report written, the alert shown. */
struct analyse {
    int resultat = 0;
    std::string rapport;
    std::string alerte;
    templ_contexte templ{};
    // The parsed context keeps the address of this member, as the first test checks, so it has to
    // live as long as templ and the object must stay where it was built.
    repi interface = fausse_repi();

    // Runs the parse inside the constructor: old alerts are dropped, the viewer is set, the source
    // is opened as a memory stream and templ_init reads it. Both exits go through fin, so the
    // stream and the viewer are put back even when a resolver raises.
    explicit analyse(const std::string& source, const templ_rappels* rappels = nullptr)
    {
        // The third callback evaluates conditions during a run. Parsing only resolves names, so it
        // can stay null here.
        static const templ_rappels defaut{resoudre_fonction, resoudre_condition, nullptr};
        alertes();
        // The viewer appends to this object's rapport through the captured pointer, so it must be
        // taken down before the object goes away.
        es_set_visionneuse({nullptr, [this](contexte_module*, es_flux*, const std::string& t) { rapport += t; }});
        es_flux flux{};
        EXPECT_EQ(es_ouvrir_memoire(ctx(), &flux, source.data(), source.size()), 0);
        try {
            // A null rappels means "the default resolvers". A test that wants no resolver at all
            // passes a structure of null pointers instead.
            resultat = templ_init(ctx(), &templ, rappels ? rappels : &defaut, &interface, &flux,
                                  reinterpret_cast<void*>(0x5EED));
        } catch (...) {
            // When a constructor throws, the destructor of that object does not run. The stream
            // and viewer must therefore be released here before the exception goes on, and
            // templ_exit is not called for this context.
            fin(&flux);
            throw;
        }
        fin(&flux);
    }
    void fin(es_flux* flux)
    {
        es_abandonner(ctx(), flux);
        // An empty viewer replaces the lambda that holds this object's address.
        es_set_visionneuse({});
        alerte = alertes();
    }
    // Runs after failed parses too, when ensemble is null, and after tests that have already
    // called templ_exit themselves.
    ~analyse() { templ_exit(&templ); }

    // The answer is record 0 when the name has no declaration.
    mbd_rec decl(const char* nom) const { return mbd_find(ctx(), templ.ensemble, TEMPL_T_DECL, nom); }
    // Gives the fixed part of a declaration, where the parser stores its class, keyword bits and
    // expression handles. The pointer leads into the set, so it is of use only while the analyse
    // object lives.
    templ_decl* fixe(const char* nom) const
    {
        mbd_rec r = decl(nom);
        // EXPECT is used because the ASSERT macros of GoogleTest return without a value, which a
        // function with a result does not allow.
        EXPECT_NE(r, 0u) << nom;
        return r ? static_cast<templ_decl*>(mbd_get_ptr2(ctx(), templ.ensemble, r, MBD_FIXE)) : nullptr;
    }
    std::string nom_de(mbd_rec r) const
    {
        return static_cast<const char*>(mbd_get_ptr2(ctx(), templ.ensemble, r, MBD_NOM));
    }
    /* An expression as text: its literal text, each item written [kind:...] where it stands. */
    std::string expr(hmem h) const
    {
        // An empty handle stands both for a keyword that was not given and for an empty string, so
        // the two print alike.
        if (!h) return "<empty>";
        templ_expr_vue v = templ_expr_lire(mm_ptr(ctx(), h), mm_get_size(ctx(), h));
        // The literal text is taken by its length, without counting on a terminator.
        std::string t(v.texte, v.longueur), sortie;
        size_t p = 0;
        // Items carry a position in the literal text and must come in rising order. For
        // "ddl/$nom_table;.sql" the text is "ddl/.sql" with one item at 4: "ddl/" is copied, then
        // [1:nom_table], and the return adds ".sql". Two items at one position have an empty piece
        // between them.
        for (uint16_t i = 0; i < v.nb; i++) {
            templ_item it = templ_expr_item(v, i);
            sortie += t.substr(p, it.position - p);
            p = it.position;
            sortie += "[" + std::to_string(it.genre);
            // Kinds from TEMPL_I_VAR up carry a number, with "r" before it when it is relative:
            // "$n+2;" gives [7:r2] and "$n12;" gives [7:12]. The kinds between, such as "$=;",
            // print as the bare kind.
            if (it.genre == TEMPL_I_DECL) sortie += ":" + nom_de(it.decl);
            else if (it.genre >= TEMPL_I_VAR) sortie += ":" + std::string(it.relatif ? "r" : "") + std::to_string(it.nombre);
            sortie += "]";
        }
        return sortie + t.substr(p);
    }
};

// Collects the names of the declarations, or of the EXTERN ones when extern_seulement is 1. The
// size is a parameter so that a test can pass a buffer shorter than a name.
std::vector<std::string> noms(const templ_contexte* templ, int extern_seulement, size_t taille = 64)
{
    std::vector<std::string> v;
    templ_enum e;
    templ_enum_begin(templ, &e, extern_seulement);
    std::string tampon(taille, '\0');
    // c_str() takes the name up to its terminator; pushing tampon itself would add the padding of
    // the whole buffer.
    while (templ_enum_next(&e, tampon.data(), taille))
        v.push_back(tampon.c_str());
    return v;
}

// The source mixes what the grammar allows: names used before they are declared, commas between
// keywords or none, EXTERN in several spellings, an empty group, and domain entries with one value
// or a list. FILE comes after the string of ddl_table, so "fichier" is first named after
// "colonnes".
const char* const DDL = R"T(// the tables of a schema, each with its columns
ddl_table  TEMPL "CREATE TABLE $nom_table; ($n+4;$colonnes;$n;)$n;", EXTERN, FILE=fichier;
nom_table  ATTR nom UPPER;
fichier    TEMPL "ddl/$nom_table;.sql";
colonnes   CONN colonnes CHILD=colonne, SEP=",$n+4;", CHILD1=colonne_seule, NULL="-- none";
colonne    GROUP (nom_colonne, type_colonne, defaut), SEP=" ", IF=est_cle;
colonne_seule TEMPL colonne VAR1="only";
nom_colonne ATTR nom DQUOTE;
type_colonne USERFN type_longueur ATTR=type, PARM="$1;", DOM=types;
defaut     COND a_defaut TRUE="DEFAULT $=;", FALSE="";
types      CDOM ("varchar", "VARCHAR($0;)") (("int", "integer"), "INT") (DEFAULT, "$=;") NOCASE;
niveaux    IDOM (1, "one"), ((2, 3), "more") (NULL, "none");
propriete  UDF "Storage class" extern;
liste      GROUP () PREF1="(" SUF1=")" Extern;
)T";

TEST(TemplAnalyse, ASourceParsesIntoItsSet)
{
    analyse a(DDL);
    // A failed parse leaves a null set, and the lines below read records from it, so the test
    // stops here with the report.
    ASSERT_EQ(a.resultat, 1) << a.rapport;
    EXPECT_EQ(a.rapport, "");
    EXPECT_EQ(a.alerte, "");
    ASSERT_NE(a.templ.ensemble, nullptr);
    EXPECT_EQ(a.templ.fonction_resoudre, resoudre_fonction);
    EXPECT_EQ(a.templ.interface, &a.interface);

    /* Names in the order the source first named them; EXTERN ones alone. */
    EXPECT_EQ(noms(&a.templ, 0),
              (std::vector<std::string>{"ddl_table", "nom_table", "colonnes", "fichier", "colonne", "colonne_seule",
                                        "nom_colonne", "type_colonne", "defaut", "propriete", "liste"}));
    EXPECT_EQ(noms(&a.templ, 1), (std::vector<std::string>{"ddl_table", "propriete", "liste"}));
    EXPECT_EQ(templ_exists(&a.templ, "colonne"), 1);
    EXPECT_EQ(templ_exists(&a.templ, "types"), 0) << "domains are not declarations";
    // Names are compared with their case, unlike keywords and class names.
    EXPECT_EQ(templ_exists(&a.templ, "Colonne"), 0);

    templ_decl* t = a.fixe("ddl_table");
    EXPECT_EQ(t->classe, TEMPL_C_TEMPL);
    EXPECT_EQ(t->etat & TEMPL_DEFINI, TEMPL_DEFINI);
    // There is one bit for each keyword seen, and the comparison is exact, so a keyword set by
    // mistake would show as well.
    EXPECT_EQ(t->mots_cles, templ_bit(TEMPL_K_EXTERN) | templ_bit(TEMPL_K_FILE));
    EXPECT_EQ(a.expr(t->a), "CREATE TABLE [1:nom_table] ([7:r4][1:colonnes][7:r0])[7:r0]");
    // A bare name after "=" becomes an expression with one declaration item and no text, the same
    // as the string "$fichier;".
    EXPECT_EQ(a.expr(t->fichier), "[1:fichier]");
    EXPECT_EQ(a.expr(a.fixe("fichier")->a), "ddl/[1:nom_table].sql");

    templ_decl* n = a.fixe("nom_table");
    EXPECT_EQ(n->classe, TEMPL_C_ATTR);
    EXPECT_EQ(n->no_champ, 1) << "the index of \"nom\" in the attribute table";
    EXPECT_EQ(n->mots_cles, templ_bit(TEMPL_K_UPPER));

    templ_decl* c = a.fixe("colonnes");
    EXPECT_EQ(c->classe, TEMPL_C_CONN);
    EXPECT_EQ(c->no_champ, 0);
    // CHILD is kept in field a and CHILD1 in field b; COND uses the same two fields for TRUE and
    // FALSE.
    EXPECT_EQ(a.expr(c->a), "[1:colonne]");
    EXPECT_EQ(a.expr(c->b), "[1:colonne_seule]");
    EXPECT_EQ(a.expr(c->sep), ",[7:r4]");
    EXPECT_EQ(a.expr(c->null_), "-- none");
    EXPECT_EQ(a.expr(c->pref), "<empty>");

    templ_decl* g = a.fixe("colonne");
    EXPECT_EQ(g->classe, TEMPL_C_GROUP);
    // IF=est_cle is kept as the number the resolver gave, here 0.
    EXPECT_EQ(g->no_condition, 0);
    std::vector<std::string> membres;
    mbd_enum e;
    // Members are child records of the group, in source order. Each holds the record of the
    // declaration it names, so the name is read through a second record.
    mbd_enum_child_init(&e, a.templ.ensemble, a.decl("colonne"), TEMPL_T_MEMBRE, 0);
    while (mbd_rec m = mbd_enum_next(ctx(), &e))
        membres.push_back(a.nom_de(static_cast<templ_membre*>(mbd_get_ptr2(ctx(), a.templ.ensemble, m, MBD_FIXE))->membre));
    EXPECT_EQ(membres, (std::vector<std::string>{"nom_colonne", "type_colonne", "defaut"}));

    templ_decl* s = a.fixe("colonne_seule");
    // Bit i of the mask says that VARi was given, so VAR1 gives 2. The text itself is in var[i].
    EXPECT_EQ(s->masque_var, 1u << 1);
    EXPECT_EQ(a.expr(s->var[1]), "only");

    templ_decl* u = a.fixe("type_colonne");
    EXPECT_EQ(u->classe, TEMPL_C_USERFN);
    EXPECT_EQ(u->fonction, reinterpret_cast<void*>(&fonction_type));
    EXPECT_EQ(u->no_champ, 3);
    EXPECT_EQ(a.expr(u->parm), "[5:1]");

    templ_decl* d = a.fixe("defaut");
    EXPECT_EQ(d->no_condition, 1);
    EXPECT_EQ(a.expr(d->a), "DEFAULT [2]");
    EXPECT_EQ(a.expr(d->b), "<empty>") << "an empty string is the empty handle";

    EXPECT_EQ(a.expr(a.fixe("propriete")->a), "Storage class");
    EXPECT_EQ(a.fixe("propriete")->mots_cles, templ_bit(TEMPL_K_EXTERN));
    // The group has no members and is still accepted; the three keywords after its empty
    // parentheses are recorded.
    EXPECT_EQ(a.fixe("liste")->mots_cles,
              templ_bit(TEMPL_K_PREF1) | templ_bit(TEMPL_K_SUF1) | templ_bit(TEMPL_K_EXTERN));
}

TEST(TemplAnalyse, DomainsKeyTheirValues)
{
    analyse a(DDL);
    ASSERT_EQ(a.resultat, 1) << a.rapport;
    mbd* s = a.templ.ensemble;
    mbd_rec types = mbd_find(ctx(), s, TEMPL_T_DOMAINE, "types");
    ASSERT_NE(types, 0u);
    // A declaration refers to its domain by record, and the reference is settled although "types"
    // is declared further down.
    EXPECT_EQ(a.fixe("type_colonne")->domaine, types);
    auto dt = static_cast<templ_domaine*>(mbd_get_ptr2(ctx(), s, types, MBD_FIXE));
    // The flags are compared as a whole, which also shows that no NULL entry was recorded for this
    // domain.
    EXPECT_EQ(dt->flags, TEMPL_DEFINI | TEMPL_DOM_CDOM | TEMPL_DOM_NOCASE | TEMPL_DOM_DEFAUT);
    EXPECT_EQ(a.expr(dt->defaut), "[2]");
    auto valeur = [&](mbd_rec dom, int32_t type, mbd_cle cle) {
        mbd_rec v = mbd_find_child(ctx(), s, dom, type, 0, &cle);
        return v ? a.expr(static_cast<templ_valeur*>(mbd_get_ptr2(ctx(), s, v, MBD_FIXE))->expr) : "<none>";
    };
    /* NOCASE keys the values in upper case. */
    EXPECT_EQ(valeur(types, TEMPL_T_VAL_TEXTE, {0, "VARCHAR", 7}), "VARCHAR([5:0])");
    // The entry (("int", "integer"), "INT") lists two values and makes two records, so either
    // value finds the expression.
    EXPECT_EQ(valeur(types, TEMPL_T_VAL_TEXTE, {0, "INTEGER", 7}), "INT");
    // This lookup goes straight to the set and folds nothing, so whoever searches a NOCASE domain
    // has to bring the value in upper case.
    EXPECT_EQ(valeur(types, TEMPL_T_VAL_TEXTE, {0, "int", 3}), "<none>");

    mbd_rec niveaux = mbd_find(ctx(), s, TEMPL_T_DOMAINE, "niveaux");
    auto dn = static_cast<templ_domaine*>(mbd_get_ptr2(ctx(), s, niveaux, MBD_FIXE));
    // An integer domain is one without the CDOM flag; there is no flag of its own for it.
    EXPECT_EQ(dn->flags, TEMPL_DEFINI | TEMPL_DOM_NULL);
    EXPECT_EQ(a.expr(dn->null_), "none");
    // ((2, 3), "more") is stored under 2 and under 3, while 4 has no record and this domain has no
    // DEFAULT entry.
    EXPECT_EQ(valeur(niveaux, TEMPL_T_VAL_ENTIER, {1}), "one");
    EXPECT_EQ(valeur(niveaux, TEMPL_T_VAL_ENTIER, {3}), "more");
    EXPECT_EQ(valeur(niveaux, TEMPL_T_VAL_ENTIER, {4}), "<none>");
}

/* String expressions: the text kept and the items, or error 6 with the item. */
TEST(TemplAnalyse, DollarItemsOfStrings)
{
    struct cas {
        const char* chaine;
        const char* attendu;   /* the expression, or the report when it is refused */
    };
    // "$$" stands for one "$" in the text. A number without sign is absolute and a signed one
    // relative; "$n;" alone counts as +0, but "$m;" and "$t;" need a number. A refused item does
    // not stop the string: the last row reports two and accepts the "$=;" between them.
    const cas CAS[] = {
        {"a$$b", "a$b"},
        {"$$$$", "$$"},
        {"x$xy1;y", "x[1:xy1]y"},
        {"$=;$u;$l;$0;$9;", "[2][3][4][5:0][5:9]"},
        {"$n;$n12;$n+2;$n-1;", "[7:r0][7:12][7:r2][7:r-1]"},
        {"$m4;$m-2;$t30;$t+1;", "[6:4][6:r-2][8:30][8:r1]"},
        {"$x1;", "Line 1: Invalid variable name \"$x1;\".\n"},
        {"$t;", "Line 1: Invalid variable name \"$t;\".\n"},
        {"$m;", "Line 1: Invalid variable name \"$m;\".\n"},
        {"$a;", "Line 1: Invalid variable name \"$a;\".\n"},
        {"$;", "Line 1: Invalid variable name \"$;\".\n"},
        {"$1x;", "Line 1: Invalid variable name \"$1x;\".\n"},
        {"$u1;", "Line 1: Invalid variable name \"$u1;\".\n"},
        {"$n99999;", "Line 1: Invalid variable name \"$n99999;\".\n"},
        {"ab$", "Line 1: Invalid variable name \"$\".\n"},
        {"$xy1 and more", "Line 1: Invalid variable name \"$xy1 and more\".\n"},
        {"$x-y; $=; $z;",
         "Line 1: Invalid variable name \"$x-y;\".\nLine 1: Invalid variable name \"$z;\".\n"},
    };
    for (const cas& c : CAS) {
        analyse a(std::string("t2 TEMPL '") + c.chaine + "';\nxy1 TEMPL '';");
        if (a.resultat) EXPECT_EQ(a.expr(a.fixe("t2")->a), c.attendu) << c.chaine;
        else EXPECT_EQ(a.rapport, c.attendu) << c.chaine;
    }
    /* Only 65 characters of an item are looked at: a longer name is refused with them. */
    std::string nom(70, 'a');
    // The report shows "$" and 64 letters, which are the 65 characters looked at; the ";" lies
    // beyond them.
    analyse a("t TEMPL '$" + nom + ";';");
    EXPECT_EQ(a.rapport, "Line 1: Invalid variable name \"$" + nom.substr(0, 64) + "\".\n");
    // "$", 63 letters and ";" make exactly 65 characters. The declaration has 70 letters but its
    // name is cut to 63, so the two meet.
    analyse b("t TEMPL '$" + nom.substr(0, 63) + ";';\n" + nom + " TEMPL '';");
    EXPECT_EQ(b.resultat, 1) << "63 characters between $ and ; name a declaration";
}

/* Errors, each with the text of list 1800 and the line where it was found. */
TEST(TemplAnalyse, ErrorsAreReportedWithTheirLines)
{
    struct cas {
        const char* source;
        const char* rapport;
    };
    // Parsing goes on after an error, so a row can give several messages: in "PREF 'a'" the
    // missing "=" is reported, then "a" is read as a keyword. Undefined names are known only once
    // the source has been read, so they come last and without a line. Values are compared as
    // numbers, which makes 1 and +1 duplicates, and 99999999999 does not fit in 32 bits.
    const cas CAS[] = {
        {"x FOO;", "Line 1: Invalid class \"FOO\".\n"},
        {"x ;", "Line 1: Invalid class \";\".\n"},
        {"5 TEMPL 'a';", "Line 1: Invalid variable name \"5\".\n"},
        {"x TEMPL 'a' BOGUS = 'b';", "Line 1: Invalid keyword \"BOGUS\".\n"},
        {"x TEMPL 'a' ,, PREF='b';", "Line 1: Invalid keyword \",\".\n"},
        {"x TEMPL 5;", "Line 1: Not a string \"5\".\n"},
        {"x TEMPL;", "Line 1: Not a string \";\".\n"},
        {"x ATTR nom SEP=',';", "Line 1: Keyword \"SEP\" incompatible with this class or another keyword.\n"},
        {"x ATTR nom\n IF=est_cle\n ifnot=a_defaut;",
         "Line 3: Keyword \"ifnot\" incompatible with this class or another keyword.\n"},
        {"x ATTR nom QUOTE DQUOTE UPPER LOWER PREF='a' PREF='b';",
         "Line 1: Keyword \"DQUOTE\" incompatible with this class or another keyword.\n"
         "Line 1: Keyword \"LOWER\" incompatible with this class or another keyword.\n"
         "Line 1: Keyword \"PREF\" incompatible with this class or another keyword.\n"},
        {"x ATTR nom NOCASE;", "Line 1: Keyword \"NOCASE\" incompatible with this class or another keyword.\n"},
        {"x TEMPL 'a' ATTR=nom;", "Line 1: Keyword \"ATTR\" incompatible with this class or another keyword.\n"},
        {"x TEMPL 'a' VAR1='a' VAR1='b' VAR10='c';",
         "Line 1: Keyword \"VAR1\" incompatible with this class or another keyword.\n"
         "Line 1: Invalid keyword \"VAR10\".\n"},
        {"x ATTR nom PREF 'a';", "Line 1: Missing \"=\".\nLine 1: Invalid keyword \"a\".\n"},
        {"x CONN inconnu CHILD=y, SEP=',' SEP=',';",
         "Line 1: Invalid repository connector name \"inconnu\".\n"
         "Line 1: Keyword \"SEP\" incompatible with this class or another keyword.\n"
         "Variable \"y\" not defined.\n"},
        {"x ATTR 5 PREF='a';", "Line 1: Invalid repository attribute name \"5\".\n"},
        {"x ATTR colonnes;", "Line 1: Invalid repository attribute name \"colonnes\".\n"},
        {"x ATTR nom DOM='d';", "Line 1: Invalid domain name \"d\".\n"},
        {"x USERFN inconnue;", "Line 1: Invalid user function name \"inconnue\".\n"},
        {"x COND inconnue;", "Line 1: Invalid user condition name \"inconnue\".\n"},
        {"x ATTR nom IF=5;", "Line 1: Invalid user condition name \"5\".\n"},
        {"x UDF (;", "Line 1: Invalid UDF name \"(\".\n"},
        {"x GROUP a, b;", "Line 1: Missing \"(\".\n"},
        {"x GROUP (a, 'b');", "Line 1: Invalid variable name \"b\".\nVariable \"a\" not defined.\n"},
        {"x GROUP (a b);", "Line 1: Missing \")\".\nVariable \"a\" not defined.\n"},
        {"x TEMPL y;\nz TEMPL 'a' NULL=$w;",
         "Line 2: Not a string \"$\".\nLine 2: Invalid keyword \"w\".\nVariable \"y\" not defined.\n"},
        {"x TEMPL y;\nz ATTR nom DOM=d;", "Variable \"y\" not defined.\nDomain \"d\" not defined.\n"},
        {"x TEMPL 'a';\n\nx TEMPL 'b';", "Line 3: Variable \"x\" defined twice.\n"},
        {"d IDOM (1,'a');\nd IDOM (2,'b');", "Line 2: Domain \"d\" defined twice.\n"},
        {"d IDOM ('a','x');", "Line 1: Not a number \"a\".\n"},
        {"d IDOM (99999999999,'x');", "Line 1: Not a number \"99999999999\".\n"},
        {"d CDOM (1,'x');", "Line 1: Not a string \"1\".\n"},
        {"d IDOM ((1,1),'x');", "Line 1: Value \"1\" defined twice.\n"},
        {"d IDOM (1,'x') (+1,'y');", "Line 1: Value \"+1\" defined twice.\n"},
        {"d IDOM (default,'x') (Default,'y') (NULL,'z') (null,'w');",
         "Line 1: Value \"Default\" defined twice.\nLine 1: Value \"null\" defined twice.\n"},
        {"d CDOM ('a','x') ('A','y') NOCASE;", "Line 1: Value \"A\" defined twice.\n"},
        {"d CDOM ('a','x') NOCASE x;", "Line 1: Invalid keyword \"x\".\n"},
        {"d IDOM ('a','x') NOCASE;", "Line 1: Not a number \"a\".\nLine 1: Invalid keyword \"NOCASE\".\n"},
        {"d IDOM 1;", "Line 1: Missing \"(\".\n"},
        {"d IDOM;", "Line 1: Missing \"(\".\n"},
        {"d IDOM (1 'x');", "Line 1: Missing \",\".\n"},
        {"d IDOM (1,'x';", "Line 1: Missing \")\".\n"},
        {"d IDOM (1,'x') 2;", "Line 1: Invalid keyword \"2\".\n"},
        {"x TEMPL 'a'", "File truncated.\n"},
        {"x TEMPL 'a\n;", "File truncated.\n"},
        {"x TEMPL 'a' PREF=", "File truncated.\n"},
        {"$", "Line 1: Invalid variable name \"$\".\nFile truncated.\n"},
    };
    for (const cas& c : CAS) {
        analyse a(c.source);
        EXPECT_EQ(a.resultat, 0) << c.source;
        EXPECT_EQ(a.templ.ensemble, nullptr);
        // The whole report is compared, so a follow-up message that is not wanted fails the row
        // too.
        EXPECT_EQ(a.rapport, c.rapport) << c.source;
    }
}

TEST(TemplAnalyse, KeywordsAndClassesInAnyCase)
{
    // Blanks around the commas are accepted, and so is leaving the comma out, as before var0.
    analyse a("x attr nom pref='(' , Suf=')', Extern var0='v';\ny Templ x;\nd cdom ('a', 'b') nocase;");
    ASSERT_EQ(a.resultat, 1) << a.rapport;
    EXPECT_EQ(a.fixe("x")->mots_cles, templ_bit(TEMPL_K_PREF) | templ_bit(TEMPL_K_SUF) | templ_bit(TEMPL_K_EXTERN));
    // VAR0 sets bit 0 of masque_var and appears nowhere in mots_cles.
    EXPECT_EQ(a.fixe("x")->masque_var, 1u);
}

TEST(TemplAnalyse, AFailedParseLeavesNothing)
{
    // The count is taken before the parse and compared after the inner scope, when the analyse
    // object has been destroyed.
    size_t avant = mm_nb_blocs();
    {
        analyse a("ab TEMPL b;\nb TEMPL 'text $ab; and more' PREF='x' SUF='y';\nc FOO;\nd IDOM (1, 'x');");
        EXPECT_EQ(a.resultat, 0);
        EXPECT_EQ(a.templ.ensemble, nullptr);
        EXPECT_EQ(a.rapport, "Line 3: Invalid class \"FOO\".\n");
        EXPECT_EQ(a.alerte, "Errors were found in the template file.\nOperation cancelled.|");
        // The queries answer "nothing" on a context without a set, so a caller may ask after a
        // failed parse.
        EXPECT_EQ(templ_exists(&a.templ, "a"), 0);
        EXPECT_TRUE(noms(&a.templ, 0).empty());
    }
    EXPECT_EQ(mm_nb_blocs(), avant);
}

TEST(TemplAnalyse, EmptySourcesParse)
{
    // A source without declarations succeeds and gives a set that is there but empty; a null set
    // is the mark of failure.
    for (const char* source : {"", "// nothing but a comment\n\n   \t\n"}) {
        analyse a(source);
        EXPECT_EQ(a.resultat, 1);
        EXPECT_EQ(a.rapport, "");
        EXPECT_NE(a.templ.ensemble, nullptr);
        EXPECT_EQ(templ_exists(&a.templ, "x"), 0);
        EXPECT_TRUE(noms(&a.templ, 0).empty());
        templ_exit(&a.templ);
        // A second templ_exit does nothing more, and the destructor adds a third call.
        templ_exit(&a.templ);
        EXPECT_EQ(a.templ.ensemble, nullptr);
    }
}

TEST(TemplAnalyse, OnlyTheFirstHundredErrorsAreWritten)
{
    std::string source;
    // There is one bad declaration per line, so the number of an error is also its line number.
    for (int i = 0; i < 150; i++)
        source += "x" + std::to_string(i) + " FOO;\n";
    // An undefined name is reported at the end of a parse; this one would show if the parser still
    // got there after the hundredth error.
    source += "y TEMPL undefined;\n";
    analyse a(source);
    EXPECT_EQ(a.resultat, 0);
    size_t lignes = 0;
    for (char c : a.rapport)
        lignes += c == '\n';
    EXPECT_EQ(lignes, 100u);
    EXPECT_NE(a.rapport.find("Line 100: Invalid class"), std::string::npos);
    EXPECT_EQ(a.rapport.find("Line 101:"), std::string::npos);
    EXPECT_EQ(a.rapport.find("not defined"), std::string::npos) << "parsing stopped at the hundredth";
}

TEST(TemplAnalyse, NamesKeepTheirFirst63Bytes)
{
    std::string long_nom(70, 'n');
    // The declaration has 70 bytes and the reference 73. Both are cut to the same 63, so the
    // reference resolves.
    analyse a(long_nom + " TEMPL 'a' EXTERN;\nref TEMPL " + long_nom + "xyz;");
    ASSERT_EQ(a.resultat, 1) << a.rapport;
    // The name looked up is cut the same way, so the long spelling and its first 63 bytes find one
    // declaration.
    EXPECT_EQ(templ_exists(&a.templ, long_nom.c_str()), 1);
    EXPECT_EQ(templ_exists(&a.templ, long_nom.substr(0, 63).c_str()), 1);
    EXPECT_EQ(noms(&a.templ, 1), (std::vector<std::string>{long_nom.substr(0, 63)}));
    // A buffer of 8 bytes takes 7 letters and the terminator.
    EXPECT_EQ(noms(&a.templ, 1, 8), (std::vector<std::string>{"nnnnnnn"})) << "cut to the caller's buffer";
}

TEST(TemplAnalyse, WithoutResolversFunctionsAndConditionsAreUnknown)
{
    // A null resolver counts as one that knows no name. The names below are ones the default
    // resolvers accept, so the refusals come from the missing callbacks alone.
    const templ_rappels aucun{nullptr, nullptr, nullptr};
    analyse a("f USERFN type_longueur;\nc COND est_cle;\nt TEMPL 'x' IF=est_cle;", &aucun);
    EXPECT_EQ(a.rapport, "Line 1: Invalid user function name \"type_longueur\".\n"
                         "Line 2: Invalid user condition name \"est_cle\".\n"
                         "Line 3: Invalid user condition name \"est_cle\".\n");
}

TEST(TemplAnalyse, WhatAResolverRaisesTravelsOut)
{
    // A lambda without captures converts to the plain function pointer the structure wants. It
    // raises and so returns no pointer.
    const templ_rappels qui_leve{[](contexte_module* c, const char*, void*) -> void* {
                                     raise_erreur_avec_msg(c, 4242);
                                 },
                                 nullptr, nullptr};
    size_t avant = mm_nb_blocs();
    try {
        // The first line has already put an error in the report when the resolver raises, so the
        // raise meets a parse that is partly built.
        analyse a("x TEMPL 'a' FOO;\nf USERFN g;", &qui_leve);
        ADD_FAILURE() << "no raise";
    } catch (const erreur_qor& e) {
        EXPECT_EQ(e.code, 4242);
    }
    // The constructor threw and ~analyse did not run, so what the parse held was given back by
    // templ_init itself.
    EXPECT_EQ(mm_nb_blocs(), avant);
}

} // namespace
