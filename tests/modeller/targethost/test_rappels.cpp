/*
** What templates and libraries ask of the host: a column's type with its
** length, a range check, a literal quoted for its type, an owner's name,
** the words of object kinds, and comment blocks in both comment syntaxes.
** The tests' library gives the data types (CHAR quoted, DECIMAL with
** decimals, FIXE with a length) and the reserved values (GETDATE(, USER).
*/
#include "../shell/qor_test.h"
#include "tests/modeller/targethost/modele_cible.h"

#include "modeller/targethost/ddl_rappels.h"
#include "platform/base/str_dyn.h"

namespace {

// Runs the host's callbacks on small models and compares the text they write. banc ties a model to
// a descriptor opened without templates and closes the descriptor when it goes; its appeler()
// reaches a function through its slot in the services table, bloc() calls the comment writer
// directly, and both return a copy of a fresh dynamic string. The tests prepare concepts in
// transactions and steer the answers through d->options.
std::string typ(int id)
{
    return "FILE = { TARGET ID = " + std::to_string(id) +
           ", NAME = Essai, DLL E = qor_essai_cible, TEMPLATE = essai.tpl }\n"
           "FIELDS INTERNAL NUMBER = { NAME = 504, CODE = 505 }\nCONCEPTS INTERNAL NUMBER = { }\n"
           "BASE TYPE LIST = { FILED FIELDS = { NAME, CODE }, CHAR, CHAR, DECIMAL, DECIMAL, FIXE, FIXE, int, int }\n"
           "USER FIELD LIST = { }\n";
}

struct banc {
    essai::modele m;
    cible_descripteur* d = nullptr;
    explicit banc(int id = 500)
    {
        m = essai::modele_creer(id);
        d = cible_pilote_ouvrir(m.b, &m.schema, 0);
        EXPECT_NE(d, nullptr);
    }
    ~banc()
    {
        cible_fermer(d->types_base, 3);
        d->types_base = 0;
        cible_pilote_fermer(d);
    }
    /* A template function of slot `slot` run on `occ` (with a value or a text). */
    std::string appeler(int32_t slot, ii occ, bd_valeur* v = nullptr, const char* texte = nullptr)
    {
        str_dyn s = str_dyn_init(qor_ctx(), nullptr);
        // The slot must hold a function of the templ_fonction signature, as the cast checks
        // nothing. occ is a copy, so the caller's handle stays as it was whatever the function
        // does to it.
        reinterpret_cast<templ_fonction>(cible_services[slot])(s, m.b, &occ, v, texte, d);
        std::string r(str_dyn_get_texte(qor_ctx(), s), str_dyn_get_longueur(qor_ctx(), s));
        str_dyn_free(qor_ctx(), s);
        return r;
    }
    std::string bloc(const char* texte, int32_t largeur, uint32_t flags)
    {
        str_dyn s = str_dyn_init(qor_ctx(), nullptr);
        ddl_commentaire_ecrire(d, s, texte, largeur, flags);
        std::string r(str_dyn_get_texte(qor_ctx(), s), str_dyn_get_longueur(qor_ctx(), s));
        str_dyn_free(qor_ctx(), s);
        return r;
    }
};

// The value takes the type of the column attribute val_defaut, and from_str fills it from the
// text. The caller releases it with bd_mem_incr_decr, as the loop over the literal cases does.
bd_valeur chaine(const char* t)
{
    bd_valeur v{};
    v.type = essai::attr("colonne", "val_defaut")->pmtype;
    from_str(qor_ctx(), bd_val(&v), v.type, t);
    return v;
}

const std::string REGLE(58, '*');

TEST(Rappels, TypesWithTheirLengthRangeChecksAndLiterals)
{
    qor_run r = qor_lancer({}, [] {
        essai::dossier_cibles({{"essai.typ", typ(500)}});
        banc b;
        essai::modele& m = b.m;
        ii t = m.table("t");
        // -1 stands for not given. DECIMAL writes both numbers when it has decimals, FIXE drops
        // its 3 decimals, int drops its length 4, and CHAR without a length gets no parentheses.
        struct cas_type {
            const char* type;
            int32_t longueur, decimales;
            const char* attendu;
        } types[] = {{"DECIMAL", 10, -1, "DECIMAL(10)"}, {"DECIMAL", 10, 2, "DECIMAL(10,2)"},
                     {"CHAR", 20, -1, "CHAR(20)"},       {"FIXE", 5, 3, "FIXE(5)"},
                     {"int", 4, -1, "int"},              {"CHAR", -1, -1, "CHAR"}};
        int n = 0;
        auto nom = [&] { return "c" + std::to_string(++n); };
        for (const cas_type& c : types) {
            ii col = m.colonne(t, nom().c_str(), c.type, c.longueur);
            // Skipped for -1, which the conversion to uint32_t would turn into 4294967295
            // decimals.
            if (c.decimales >= 0) m.transaction("dec", [&] { essai::entier(m.b, col, "colonne", "nb_decimale", uint32_t(c.decimales)); });
            EXPECT_EQ(b.appeler(CS_TEMPL_TYPE_LONGUEUR, col), c.attendu);
        }
        ii dom = m.domaine("FIXE");
        m.transaction("len", [&] { essai::entier(m.b, dom, "domaine", "longueur", 7); });
        EXPECT_EQ(b.appeler(CS_TEMPL_TYPE_LONGUEUR, dom), "FIXE(7)") << "a domain's own length";

        // One bound gives a comparison, two give a BETWEEN whose case follows the option, and none
        // gives an empty text. The bounds of CHAR come out quoted, those of int bare.
        struct cas_plage {
            const char* type;
            const char *min, *max;
            bool minuscules;
            const char* attendu;
        } plages[] = {{"int", "0", nullptr, false, "QTY >= 0"},
                      {"int", nullptr, "9", false, "QTY <= 9"},
                      {"int", "0", "9", true, "QTY between 0 and 9"},
                      {"CHAR", "A", "Z", false, "QTY BETWEEN 'A' AND 'Z'"},
                      {"DECIMAL", nullptr, nullptr, false, ""}};
        for (const cas_plage& c : plages) {
            ii d = m.domaine(c.type);
            m.transaction("bounds", [&] {
                essai::texte(m.b, d, "domaine", "valeur_min", c.min);
                essai::texte(m.b, d, "domaine", "valeur_max", c.max);
            });
            // The bounds sit on the domain while the check is asked for a column made with the
            // same type name, so the text has to be found through the column's domain.
            ii col = m.colonne(t, nom().c_str(), c.type);
            m.transaction("code", [&] { essai::texte(m.b, col, "colonne", "nom_code", "QTY"); });
            b.d->options = c.minuscules ? uint32_t(CIBLE_OPT_MINUSCULES) : 0u;
            // Called once the options and bounds of the case are set, so that nothing kept from
            // the case before can answer.
            ddl_rappels_oublier();
            EXPECT_EQ(b.appeler(CS_TEMPL_CHECK_PLAGE, col), c.attendu);
        }

        ii car = m.colonne(t, "x", "CHAR"), nombre = m.colonne(t, "y", "DECIMAL");
        // For the CHAR column plain text gains quotes and an inner apostrophe is doubled, while
        // text already in single or double quotes stays. getdate() and User stay bare although the
        // reserved values are in capitals, so case does not count. The DECIMAL column takes 12
        // unquoted.
        struct cas_litteral {
            ii col;
            const char* valeur;
            const char* attendu;
        } litteraux[] = {{car, "abc", "'abc'"},       {car, "'abc'", "'abc'"},       {car, "O'Brien", "'O''Brien'"},
                         {car, "getdate()", "getdate()"}, {car, "User", "User"},   {car, "\"q\"", "\"q\""},
                         {nombre, "12", "12"}};
        for (const cas_litteral& c : litteraux) {
            bd_valeur v = chaine(c.valeur);
            EXPECT_EQ(b.appeler(CS_TEMPL_VALEUR_LITERALE, c.col, &v), c.attendu) << c.valeur;
            bd_mem_incr_decr(qor_ctx(), &v, 0);
        }
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(Rappels, OwnersAreWrittenOnlyWithTheirOption)
{
    qor_run r = qor_lancer({}, [] {
        essai::dossier_cibles({{"essai.typ", typ(500)}});
        banc b;
        essai::modele& m = b.m;
        ii u = m.utilisateur("sales"), anonyme = m.utilisateur("anon");
        m.transaction("code", [&] { essai::texte(m.b, anonyme, "user", "nom_code", nullptr); });
        ii t = m.table("t", nullptr, &u), seule = m.table("seule"), sans_code = m.table("x", nullptr, &anonyme);
        ii col = m.colonne(t, "c", "int");
        EXPECT_EQ(b.appeler(CS_TEMPL_PROPRIETAIRE_NOM, t), "") << "owner names off";
        b.d->options = CIBLE_OPT_PROPRIETAIRE;
        EXPECT_EQ(b.appeler(CS_TEMPL_PROPRIETAIRE_NOM, t), "sales");
        EXPECT_EQ(b.appeler(CS_TEMPL_PROPRIETAIRE_NOM, col), "sales") << "a column's through its table";
        EXPECT_EQ(b.appeler(CS_TEMPL_PROPRIETAIRE_NOM, seule), "dflt") << "the library's default owner";
        EXPECT_EQ(b.appeler(CS_TEMPL_PROPRIETAIRE_NOM, sans_code), "????");
        EXPECT_EQ(b.appeler(CS_TEMPL_PROPRIETAIRE_NOM, m.schema), "") << "a concept without owner link";

        /* The container's name is the model's coded name, the one the keyspace statements write
        ** (they run on the model), never the schema's own. */
        m.transaction("codes", [&] {
            essai::texte(m.b, m.schema, "repres_velq", "nom_code", "schema_seul");
            essai::texte(m.b, m.modele_, "represent", "nom_code", "ventes");
        });
        EXPECT_EQ(b.appeler(CS_TEMPL_BASE_NOM, t), "ventes");
        EXPECT_EQ(b.appeler(CS_TEMPL_BASE_NOM, col), "ventes") << "a column's through its table";
        m.transaction("sans code", [&] { essai::texte(m.b, m.modele_, "represent", "nom_code", nullptr); });
        EXPECT_EQ(b.appeler(CS_TEMPL_BASE_NOM, t), "????");
        b.d->options = 0;
        EXPECT_EQ(b.appeler(CS_TEMPL_BASE_NOM, t), "") << "owner names off";
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
}

TEST(Rappels, CommentBlocksWordsAndNames)
{
    qor_run r = qor_lancer({}, [] {
        essai::dossier_cibles({{"essai.typ", typ(500)}, {"lignes.typ", typ(510)}});
        {
            banc b;
            // Flag 4 puts a line break in front, as 7 and 4 show against 0; flags 1 and 2 together
            // add the two lines of asterisks, as 7 and 3 show.
            EXPECT_EQ(b.bloc("text", 100, 7), "\n/*" + REGLE + "\n\ttext\n" + REGLE + "*/\n");
            EXPECT_EQ(b.bloc("End", 100, 4), "\n/*\tEnd\n*/\n");
            // A closing mark inside the text is split by a blank, since it would end the block
            // early; each source line gets its own tab.
            EXPECT_EQ(b.bloc("a */ b\nc", 100, 0), "/*\ta * / b\n\tc\n*/\n");
            // A width of nine holds the first two words (7 characters) but not all three (13).
            EXPECT_EQ(b.bloc("one two three", 9, 0), "/*\tone two\n\tthree\n*/\n") << "wrapped at a blank";
            char mot[64];
            EXPECT_EQ(cible_mot_objet(b.d, mot, sizeof mot, CIBLE_INDEX, 0), 0);
            EXPECT_STREQ(mot, "index");
            cible_mot_objet(b.d, mot, sizeof mot, CIBLE_INDEX, 1);
            EXPECT_STREQ(mot, "indexes");
            cible_mot_objet(b.d, mot, sizeof mot, CIBLE_TABLE, 1);
            EXPECT_STREQ(mot, "tables");
            ii t = b.m.table("t1");
            ii c = b.m.colonne(t, "a", "int");
            EXPECT_EQ(ddl_objet_nom(b.m.b, &c), "t1.a");
            EXPECT_EQ(ddl_objet_nom(b.m.b, &t), "t1");
            EXPECT_EQ(templ_type_colonne(b.d, b.m.b, &c), 1);
            ii x = b.m.colonne(t, "b", nullptr);
            EXPECT_EQ(templ_type_colonne(b.d, b.m.b, &x), 0);
        }
        {
            // Target 510 shares library and template with 500, yet its blocks are line comments:
            // each line is opened by two dashes and there is no closing mark.
            banc b(510);
            EXPECT_EQ(b.bloc("text", 100, 3), "--" + REGLE + "\n--\ttext\n--" + REGLE + "\n");
        }
        const char* texte = "INSERT, update_x; UPDATE";
        // The match ignores case but wants a whole word: update at offset 8 runs on into _x, so
        // UPDATE at 18 is the answer. With the length cut to 10 the search ends before it and
        // gives null.
        EXPECT_EQ(texte_mot_chercher(texte, std::strlen(texte), "update"), texte + 18);
        EXPECT_EQ(texte_mot_chercher(texte, 10, "update"), nullptr);
        EXPECT_EQ(texte_mot_chercher(texte, std::strlen(texte), "DELETE"), nullptr);
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
}

}  // namespace
