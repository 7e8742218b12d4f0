/*
** The content analyses: copy-derived columns and their sources up the
** super-schema links, function-derived columns without source, without rule
** or identifying, the insert/update/delete rules of directions, choice
** columns that allow null, and minimum connectivities against the "null
** value possible" flag, with and without a choice; the add-in slot of the
** copy analysis.
*/
#include "integrite_test.h"

#include "modeller/relational/relationnel.h"
#include "modeller/shell/addin_interface.h"
#include "modeller/shell/addins_int.h"
#include "modeller/shell/textes_meta.h"
#include "modeller/tools/integrity/integrite_int.h"

using namespace essai;

namespace {

// Sets one number in a guard of its own. Code that already holds a guard calls entier_poser
// directly instead.
void poser(schema_essai& s, const ii& o, const char* c, const char* a, uint32_t n)
{
    bd_log_garde g(s.b, "set");
    entier_poser(s.b, o, c, a, n);
    g.fin();
}

// Links o to cible through attribute a, again in its own guard. When cible is written as a call to
// cle, that call finishes first, so the two guards follow one another.
void lien(schema_essai& s, const ii& o, const char* c, const char* a, const ii& cible)
{
    bd_log_garde g(s.b, "link");
    lier(s.b, o, c, a, cible);
    g.fin();
}

// The text counterpart of poser; it stores the string as given, blanks included.
void texte_mettre(schema_essai& s, const ii& o, const char* c, const char* a, const char* t)
{
    bd_log_garde g(s.b, "text");
    texte_poser(s.b, o, c, a, t);
    g.fin();
}

}  // namespace

TEST(Contenus, DerivedColumnsWithoutSourceOrRule)
{
    qor_run r = lancer([&] {
        schema_essai s;
        ii t = s.table_cle("T");
        ii u = s.table_cle("U");
        /* Copies: one with no source; one whose column two super links up is a copy target. */
        ii seule = s.colonne(t, "Alone");
        // The column is flagged as a copy but gets no le_colonne_su link, which makes it the one
        // finding of the copy analysis.
        poser(s, seule, "colonne", "est_deriv_cpy", 1);
        ii haut = s.colonne(u, "Top");
        // Category 7 makes Top a copy target. Copied reaches it in two steps, Copied to Middle to
        // Top, and Middle is in no such combination, so an analysis that stopped at the first link
        // would wrongly report Copied.
        s.cle(u, "copy target", 7, 0, {}, {haut});
        ii milieu = s.colonne(u, "Middle");
        lien(s, milieu, "colonne", "le_colonne_su", haut);
        ii copiee = s.colonne(t, "Copied");
        poser(s, copiee, "colonne", "est_deriv_cpy", 1);
        lien(s, copiee, "colonne", "le_colonne_su", milieu);
        /* Functions: no combination and no rule; an empty combination and a
        ** blank rule; a source and a rule (sound). */
        ii f1 = s.colonne(t, "F1");
        poser(s, f1, "colonne", "est_deriv_fn", 1);
        ii f2 = s.colonne(t, "F2");
        poser(s, f2, "colonne", "est_deriv_fn", 1);
        // A rule made of blanks must count as no rule, so F2 is expected in both function
        // analyses, just like F1, which has nothing at all.
        texte_mettre(s, f2, "colonne", "regle_deriv", "   ");
        // The combination exists but has no members: having the link is not enough, a source must
        // be in it.
        lien(s, f2, "colonne", "le_combinaison", s.cle(t, "fn F2", 5, 0, {}, {}));
        ii f3 = s.colonne(t, "F3");
        poser(s, f3, "colonne", "est_deriv_fn", 1);
        texte_mettre(s, f3, "colonne", "regle_deriv", "A + B");
        // The source belongs to table U while F3 is in T; a source from another table is accepted.
        lien(s, f3, "colonne", "le_combinaison", s.cle(t, "fn F3", 5, 0, {}, {haut}));
        contexte_essai x(s, 45);
        // The three analyses write to the same report one after the other. The order of these
        // calls is therefore the order of the expected lines, and the two headings appear once,
        // before the first finding.
        EXPECT_EQ(integrite_derives_copie_analyser(&x.c), 1u);
        EXPECT_EQ(integ::fonctions_sans_source(&x.c), 2u);
        EXPECT_EQ(integ::fonctions_sans_regle(&x.c), 2u);
        EXPECT_EQ(lignes(x.texte()),
                  (std::vector<std::string>{"**** THE FOLLOWING MESSAGES ARE ERRORS ****", "DERIVED COLUMNS ANALYSIS",
                                            "The \"Derived by copy\" column T,Alone does not have source column.",
                                            "The \"Derived by function\" column T,F1 does not have source column.",
                                            "The \"Derived by function\" column T,F2 does not have source column.",
                                            "The \"Derived by function\" column T,F1 does not have a derivation rule.",
                                            "The \"Derived by function\" column T,F2 does not have a derivation rule."}));
        /* The add-in slot reaches the same analysis. */
        using copie_fn = uint32_t (*)(integrite_ctx*);
        contexte_essai y(s, 45);
        // The slot holds an untyped entry, so it is cast back to the signature of the copy
        // analysis before the call. A second context keeps this run out of the report checked
        // above.
        EXPECT_EQ(reinterpret_cast<copie_fn>(addin_services()[ADDIN_INTEGRITE_DERIVES])(&y.c), 1u);
    });
    EXPECT_EQ(r.statut, 0);
}

TEST(Contenus, IdentifyingFunctionDerivedColumns)
{
    qor_run r = lancer([&] {
        schema_essai s;
        ii t = s.table("T");
        ii id = s.colonne(t, "Id"), fk = s.colonne(t, "Fk"), libre = s.colonne(t, "Free");
        // Id and Fk both identify T through the primary key; the next combination, of category 1,
        // also makes Fk a foreign key column. Free is in neither.
        s.cle(t, "PK T", 0, 0, {}, {id, fk});
        s.cle(t, "FK T", 1, 0, {}, {fk});
        for (const ii& x : {id, fk, libre}) {
            ii k = s.cle(t, ("fn " + texte(s.b, x, "colonne", "nom")).c_str(), 5, 0, {}, {});
            // Here the link runs from the combination to the column, the reverse of the
            // le_combinaison link used in the previous test. The test itself never sets
            // est_deriv_fn on these columns.
            lien(s, k, "combinaison", "le_colonne", x);
        }
        ii trouvee{};
        // The call answers 1 and hands back the combination that makes the column identifying.
        EXPECT_EQ(colonne_identifiante_est(&id, &trouvee, 1), 1);
        EXPECT_EQ(texte(s.b, trouvee, "combinaison", "nom"), "PK T");
        // trouvee still holds PK T from the call above, so the null check after this line proves
        // that a negative answer clears the result rather than leaving the old one.
        EXPECT_EQ(colonne_identifiante_est(&libre, &trouvee, 0), 0);
        EXPECT_TRUE(ii_est_nul(&trouvee));
        // The result pointer may be null when the caller wants just the yes or no; category 1
        // finds Fk in FK T.
        EXPECT_EQ(colonne_dans_categorie(&fk, nullptr, 1), 1);
        contexte_essai x(s, 45);
        /* Only Id: Fk is identifying too but comes from a foreign key. */
        EXPECT_EQ(integ::fonctions_identifiantes(&x.c), 1u);
        EXPECT_NE(x.texte().find("The \"Derived by function\" column T,Id must not be identifying."),
                  std::string::npos) << x.texte();
    });
    EXPECT_EQ(r.statut, 0);
}

TEST(Contenus, UpdateRulesUnspecifiedOrInvalid)
{
    qor_run r = lancer([&] {
        schema_essai s;
        ii p = s.table_cle("P"), e = s.table_cle("E");
        auto d = s.connecteur("PE", p, e, "0", "N", "1", "1", 0, 1);
        /* Every rule written by the generation is valid. */
        ASSERT_GT(regles_generer(s.b, &s.m.schema, REGLES_COMPLET), 0);
        {
            contexte_essai x(s, 69);
            // The context's constructor does not prepare the rules table, so each context in this
            // test does so before calling regles_analyser.
            regles_table_init(&x.c.regles);
            EXPECT_EQ(integ::regles_analyser(&x.c), 0u) << x.texte();
        }
        /* One direction loses all three rules, the other gets an unknown delete rule. */
        {
            bd_log_garde g(s.b, "rules");
            // The direction from P loses three rules and the one from E keeps two good rules and
            // gets a bad one, hence 3 + 1 = 4 findings below.
            for (const char* a : {"regle_ajout", "regle_modif", "regle_effacmt"}) s.nul_poser(d.first, "direction", a);
            texte_poser(s.b, d.second, "direction", "regle_effacmt", "BOGUS");
            g.fin();
        }
        contexte_essai x(s, 69);
        regles_table_init(&x.c.regles);
        EXPECT_EQ(integ::regles_analyser(&x.c), 4u);
        const std::vector<std::string> l = lignes(x.texte());
        std::vector<std::string> regles;
        // Findings start with a tab and "The "; the headings and the lines naming the direction
        // are left out of the comparison and checked separately by position.
        for (const std::string& ligne : l)
            if (ligne.find("\tThe ") == 0) regles.push_back(ligne);
        /* The labels are the attributes' own. */
        auto libelle = [](const char* a) { return shell::liste(attr("direction", a)->no_ressource, 0); };
        // The invalid rule comes first because the direction "E, P" is reported before "P, E",
        // although it was changed second. Within a direction the order is insert, update, delete.
        EXPECT_EQ(regles, (std::vector<std::string>{"\tThe " + libelle("regle_effacmt") + " \"BOGUS\" is not valid.",
                                                    "\tThe " + libelle("regle_ajout") + " has not been specified.",
                                                    "\tThe " + libelle("regle_modif") + " has not been specified.",
                                                    "\tThe " + libelle("regle_effacmt") + " has not been specified."}))
            << x.texte();
        EXPECT_LT(x.texte().find("Direction   \"E, P\""), x.texte().find("Direction   \"P, E\""));
    });
    EXPECT_EQ(r.statut, 0);
}

TEST(Contenus, NullValuesAgainstMinimumConnectivitiesAndChoices)
{
    // attendu is a piece of the message, enough to tell the two findings apart without fixing the
    // whole text.
    struct cas {
        const char* min;
        uint32_t nul_possible;
        const char* attendu;    /* null: no finding */
    };
    // The flag must agree with the minimum: "0" needs a column that can be null, while "1" and a
    // null minimum need one that cannot. "N" is likewise no reason to ask for a nullable column.
    const cas sans_choix[] = {
        {"0", 0, "so the value of the column"},
        {"0", 1, nullptr},
        {"1", 1, "can never be null"},
        {"1", 0, nullptr},
        {nullptr, 1, "can never be null"},
        {"N", 0, nullptr},
    };
    for (const cas& k : sans_choix) {
        qor_run r = lancer([&] {
            schema_essai s;
            ii p = s.table_cle("P"), e = s.table_cle("E");
            auto d = s.connecteur("PE", p, e, "0", "N", "1", "1", 0, 1);
            {
                bd_log_garde g(s.b, "min");
                // conn_poser opens no guard, so one is held here. It replaces the minimum "1"
                // given at creation and leaves the maximum at "1".
                s.conn_poser(d.second, k.min, "1");
                g.fin();
            }
            ii x = s.colonne(e, "ID P", 1);
            poser(s, x, "colonne", "null_poss", k.nul_possible);
            ii fk = s.cle(e, "FK", 1, 0, {}, {x});
            // cle can record directions as members of the combination, but le_direction is a
            // separate link. It ties the foreign key to its connector, so the column ID P can be
            // set against the minimum of that direction.
            lien(s, fk, "combinaison", "le_direction", d.second);
            contexte_essai c(s, 76);
            EXPECT_EQ(integ::min_nuls(&c.c), k.attendu ? 1u : 0u) << (k.min ? k.min : "null") << c.texte();
            if (k.attendu) {
                EXPECT_NE(c.texte().find(k.attendu), std::string::npos) << c.texte();
            }
        });
        EXPECT_EQ(r.statut, 0);
    }

    struct cas_choix {
        const char *min, *max;
        uint32_t enfants;           /* how many of the two directions are on the child side */
        uint32_t nul_possible;
        uint32_t attendu;           /* 0, 80 or 81 */
    };
    // The minimum of the choice is weighed against its two columns. With "1", one column may be
    // filled and the other null, so null must be possible; with "2" both are filled and null must
    // not be. The last two cases have flags that already agree, so they expect nothing.
    const cas_choix avec_choix[] = {
        {"0", "2", 2, 0, 80},       /* minimum 0 allows null */
        {"1", "2", 2, 0, 80},       /* 1 below two columns allows null */
        {"2", "2", 2, 1, 81},       /* 2 of 2 with max 2 does not */
        {"2", "2", 2, 0, 0},
        {"1", "2", 2, 1, 0},
    };
    for (const cas_choix& k : avec_choix) {
        qor_run r = lancer([&] {
            schema_essai s;
            ii a = s.table_cle("A"), b = s.table_cle("B"), e = s.table_cle("E");
            // Both directions from E have minimum "0", which on its own would call for nullable
            // columns. The case "2", "2" with flag 0 still expects no finding, so the choice must
            // take precedence over the direction's minimum.
            auto da = s.connecteur("AE", a, e, "0", "N", "0", "1", 0, 1);
            auto db = s.connecteur("BE", b, e, "0", "N", "0", "1", 0, 1);
            // The sides are set again from the case: enfants 1 would leave AE alone on the child
            // side, 2 puts both there.
            s.drapeau(da.second, "direction", "est_enfant", k.enfants >= 1 ? 1 : 0);
            s.drapeau(db.second, "direction", "est_enfant", k.enfants >= 2 ? 1 : 0);
            ii ch = s.choix(e, "Either", k.min, k.max, false, {da.second, db.second});
            ii xa = s.colonne(e, "ID A", 1), xb = s.colonne(e, "ID B", 1);
            poser(s, xa, "colonne", "null_poss", k.nul_possible);
            poser(s, xb, "colonne", "null_poss", k.nul_possible);
            // The two foreign keys of E get different numbers, 1 and 2, and each is linked to its
            // own direction just below.
            ii ka = s.cle(e, "FK A", 1, 1, {}, {xa});
            ii kb = s.cle(e, "FK B", 1, 2, {}, {xb});
            lien(s, ka, "combinaison", "le_direction", da.second);
            lien(s, kb, "combinaison", "le_direction", db.second);
            (void)ch;
            contexte_essai c(s, 76);
            // Both columns share the same flag and the same choice, so a faulty case yields two
            // findings, one per column.
            EXPECT_EQ(integ::min_nuls(&c.c), k.attendu ? 2u : 0u) << k.min << c.texte();
            // The double blank after "could" is part of the expected message and must stay for the
            // search to match.
            const char* attendu = k.attendu == 80   ? "could  be null according to \"Either\""
                                  : k.attendu == 81 ? "could  never be null according to \"Either\""
                                                    : nullptr;
            if (attendu) {
                EXPECT_NE(c.texte().find(attendu), std::string::npos) << c.texte();
            }
        });
        EXPECT_EQ(r.statut, 0);
    }
}

TEST(Contenus, ChoiceColumnsThatAllowNull)
{
    qor_run r = lancer([&] {
        schema_essai s;
        ii t = s.table_cle("T");
        ii a = s.colonne(t, "A"), b = s.colonne(t, "B");
        poser(s, a, "colonne", "null_poss", 1);
        poser(s, b, "colonne", "null_poss", 0);
        ii ch = s.choix(t, "Kinds", "0", "1", false, {});
        // The choice has no directions; its columns are reached through this combination of
        // category 4. A allows null and is reported, B does not and must not be named anywhere in
        // the report.
        lien(s, ch, "choix", "le_combinaison", s.cle(t, "choice", 4, 0, {}, {a, b}));
        contexte_essai x(s, 76);
        EXPECT_EQ(integ::choix_nuls(&x.c), 1u);
        EXPECT_NE(x.texte().find("The column \"A\" of table \"T\" cannot be null."), std::string::npos) << x.texte();
        EXPECT_EQ(x.texte().find("\"B\""), std::string::npos);
    });
    EXPECT_EQ(r.statut, 0);
}

TEST(Contenus, TheDriverRunsTheContentAnalysesInTheirPlace)
{
    qor_run r = lancer([&] {
        schema_essai s;
        ii p = s.table_cle("P"), e = s.table("E");
        auto d = s.connecteur("PE", p, e, "0", "N", "1", "1", 0, 1);
        // E gets its key by hand, with the direction to P and a column of its own, Line, so that
        // the key itself adds no finding to the counts below.
        s.cle(e, "PK E", 0, 0, {d.second}, {s.colonne(e, "ID P", 1), s.colonne(e, "Line")});
        ii copie = s.colonne(e, "Copy");
        poser(s, copie, "colonne", "est_deriv_cpy", 1);
        contexte_essai x(s);
        // The driver is called on a fresh context without regles_table_init, unlike the direct
        // calls to regles_analyser.
        integrite_verifier_exec(&x.c);
        /* The copy without source is an error; the six missing rules are warnings. */
        EXPECT_EQ(x.c.erreurs, 1) << x.texte();
        // No rules were generated, so the two directions of PE lack three each: 2 x 3 = 6.
        EXPECT_EQ(x.c.avertissements, 6) << x.texte();
        const std::string t = x.texte();
        // The copy finding must come in the error part, the rule findings after the heading of the
        // warnings.
        EXPECT_LT(t.find("DERIVED COLUMNS ANALYSIS"), t.find("**** THE FOLLOWING MESSAGES ARE WARNINGS ****"));
        EXPECT_LT(t.find("**** THE FOLLOWING MESSAGES ARE WARNINGS ****"), t.find("UPDATE RULES OF DIR. ANALYSIS"));
        // A run that found an error must leave the schema not verified.
        EXPECT_FALSE(s.verifie());
    });
    EXPECT_EQ(r.statut, 0);
}

TEST(Contenus, DomainsAndTypesOfAnotherTargetSystem)
{
    qor_run r = lancer([&] {
        schema_essai s;
        bd_log_garde g(s.b, "targets");
        // This helper and the next open no guard: they write straight to the base and must be
        // called while g is open.
        auto cible = [&](const char* nom, const char* version) {
            ii x{};
            bdut_add(s.b, &x, mf::comp("sgbd"));
            lier(s.b, x, "sgbd", "le_projet", s.m.projet);
            texte_poser(s.b, x, "sgbd", "nom", nom);
            texte_poser(s.b, x, "sgbd", "version", version);
            return x;
        };
        // sg is the system of the domain and type_sg that of its data type; passing two different
        // ones builds the mismatch. The type is named after the domain, so Mixed gets TMixed.
        auto domaine = [&](const ii& sg, const char* nom, const ii& type_sg) {
            ii type{}, dom{};
            bdut_add(s.b, &type, mf::comp("type_base"));
            lier(s.b, type, "type_base", "le_projet", s.m.projet);
            lier(s.b, type, "type_base", "le_sgbd", type_sg);
            texte_poser(s.b, type, "type_base", "nom", (std::string("T") + nom).c_str());
            bdut_add(s.b, &dom, mf::comp("domaine"));
            lier(s.b, dom, "domaine", "le_projet", s.m.projet);
            lier(s.b, dom, "domaine", "le_sgbd", sg);
            lier(s.b, dom, "domaine", "le_type_base", type);
            texte_poser(s.b, dom, "domaine", "nom", nom);
            return dom;
        };
        ii ici = cible("Here", "1"), ailleurs = cible("There", "2");
        lier(s.b, s.m.schema, "repres_velq", "le_sgbd", ici);
        ii propre = domaine(ici, "Own", ici);       /* sound */
        ii etranger = domaine(ailleurs, "Alien", ailleurs);
        ii melange = domaine(ici, "Mixed", ailleurs);
        // It has the same mismatch as Mixed but no column uses it, and the single finding expected
        // from cible_domaines shows that such a domain is passed over.
        ii inutile = domaine(ici, "Unused", ailleurs);
        (void)inutile;
        g.fin();
        ii t = s.table_cle("T");
        const ii a = s.colonne(t, "A"), b = s.colonne(t, "B"), c = s.colonne(t, "C");
        bd_log_garde g2(s.b, "domains");
        lier(s.b, a, "colonne", "le_domaine", propre);
        // Mixed belongs to the schema's own system, so column C is no finding for cible_colonnes;
        // its data type is what cible_domaines reports.
        lier(s.b, c, "colonne", "le_domaine", melange);
        g2.fin();
        /* An edit would convert the foreign domain into the schema's target
        ** system; a model file may hold the link as it is. */
        transfert_import_en_cours = 1;
        bd_log_garde g3(s.b, "import");
        lier(s.b, b, "colonne", "le_domaine", etranger);
        g3.fin();
        // The flag outlives this test, so it is put back once the link is written; left at 1,
        // later edits would keep the import behaviour.
        transfert_import_en_cours = 0;
        contexte_essai x(s, 83);
        // Column B alone is linked to a domain of another system. A column without a domain, such
        // as the key column of T, gives nothing.
        EXPECT_EQ(integ::cible_colonnes(&x.c), 1u);
        EXPECT_EQ(integ::cible_domaines(&x.c), 1u);
        EXPECT_EQ(lignes(x.texte()),
                  (std::vector<std::string>{"**** THE FOLLOWING MESSAGES ARE ERRORS ****", "TARGET SYSTEMS ANALYSIS",
                                            "Columns linked to domains with a different Target System than the one of the schema",
                                            "      -Column: T,B Domain: Alien,There,2",
                                            "Domains with a data type linked to another Target System",
                                            "      -Target System Here,1",
                                            "            Domain Mixed, Data type: TMixed linked to Target System There,2"}));
    });
    EXPECT_EQ(r.statut, 0);
}

TEST(Contenus, SourceSetsAgainstTheSuperSchema)
{
    qor_run r = lancer([&] {
        schema_essai s;
        // Both sides of the comparison live in this one schema, in tables T and U, which is why
        // the report names "Cur" as current schema and as super-schema.
        s.nom_poser("Cur");
        ii t = s.table_cle("T"), u = s.table_cle("U");
        // Makes a function-derived column with its sources in a combination of category 5. It goes
        // through helpers that open their own guards, so it cannot be called inside one.
        auto fonction = [&](const ii& table, const char* nom, std::vector<ii> sources) {
            ii x = s.colonne(table, nom);
            poser(s, x, "colonne", "est_deriv_fn", 1);
            ii k = s.cle(table, (std::string("fn ") + nom).c_str(), 5, 0, {}, sources);
            lien(s, x, "colonne", "le_combinaison", k);
            return x;
        };
        /* Super side (table U): S1 from A' and C; S2 from A'; S3 without combination. */
        ii a_su = s.colonne(u, "A0"), cc = s.colonne(u, "C");
        ii s1 = fonction(u, "S1", {a_su, cc});
        ii s2 = fonction(u, "S2", {a_su});
        ii s3 = s.colonne(u, "S3");
        /* Current side: X1 from A (renamed from A0) and B: C only above, B only here, A renamed. */
        ii a = s.colonne(t, "A"), b = s.colonne(t, "B");
        // This link is what pairs A with A0 as the same source under two names. B has no such
        // link, so it can match nothing above.
        lien(s, a, "colonne", "le_colonne_su", a_su);
        ii x1 = fonction(t, "X1", {a, b});
        // X1 has A and B, S1 has A0 and C. A matches A0 but under a changed name, C is found only
        // above and B only here: one difference for each of the three groups of the report.
        lien(s, x1, "colonne", "le_colonne_su", s1);
        /* X2 with an empty combination: A0 only above, and "no source" in its block. */
        ii x2 = fonction(t, "X2", {});
        lien(s, x2, "colonne", "le_colonne_su", s2);
        /* X3 has a source, its super column no combination. */
        ii x3 = fonction(t, "X3", {b});
        lien(s, x3, "colonne", "le_colonne_su", s3);
        contexte_essai x(s, 45);
        // The total agrees with the differences listed: three for X1, one for X2 (A0 missing here)
        // and one for X3, whose super column is not derived by function.
        EXPECT_EQ(integ::sources_super_schema(&x.c), 5u);
        // This sentence opens the block of each column that differs, so it is expected three
        // times.
        const std::string m49 = "The \"Derived by function\" column defined by the following sources has a different "
                                "set of source columns than in the following superior levels:";
        EXPECT_EQ(lignes(x.texte()), (std::vector<std::string>{
                   "**** THE FOLLOWING MESSAGES ARE ERRORS ****",
                   "DERIVED COLUMNS ANALYSIS",
                   m49,
                   "\tCurrent schema: \"Cur\"",
                   "\t\tDerived/fn column name:",
                   "\t\t\tT, X1",
                   "\t\tSources:",
                   "\t\t\tCol.: T, A\tDir.: ",
                   "\t\t\tCol.: T, B\tDir.: ",
                   "\tSuper-schema: \"Cur\"",
                   "\t\tDerived/fn column name:",
                   "\t\t\tU, S1",
                   "\t\tSources found only in super-schema:",
                   "\t\t\tCol.: U, C\tDir.: ",
                   "\t\tSources found only in current schema:",
                   "\t\t\tCol.: T, B\tDir.: ",
                   "\t\tSources with name changed:",
                   "\t\t\tCurrent schema:",
                   "\t\t\t\tT, A",
                   "\t\t\tSuper-schema:",
                   "\t\t\t\tU, A0",
                   m49,
                   "\tCurrent schema: \"Cur\"",
                   "\t\tDerived/fn column name:",
                   "\t\t\tT, X2",
                   "\t\tSources:",
                   "\t\t\tThis column has no source",
                   "\tSuper-schema: \"Cur\"",
                   "\t\tDerived/fn column name:",
                   "\t\t\tU, S2",
                   "\t\tSources found only in super-schema:",
                   "\t\t\tCol.: U, A0\tDir.: ",
                   m49,
                   "\tCurrent schema: \"Cur\"",
                   "\t\tDerived/fn column name:",
                   "\t\t\tT, X3",
                   "\t\tSources:",
                   "\t\t\tCol.: T, B\tDir.: ",
                   "\tSuper-schema: \"Cur\"",
                   "\t\tDerived/fn column name:",
                   "\t\t\tU, S3",
                   "\t\t\tThis column is not derived by function"}));
    });
    EXPECT_EQ(r.statut, 0);
}

TEST(Contenus, ObjectsInMoreThanOneStorageObjectByTarget)
{
    struct cas {
        uint32_t cible;
        std::vector<std::string> attendu;   /* the objects reported, in order */
    };
    // Every case builds the same storage objects and changes just the id of the target system, so
    // the differences in the answers come from that id alone.
    const cas tous[] = {
        {2, {"T"}},
        {3, {"TS1"}},
        {10, {"T", "IX"}},
        {7, {}},        /* a target outside the table: nothing */
    };
    for (const cas& k : tous) {
        qor_run r = lancer([&] {
            schema_essai s;
            ii t = s.table_cle("T");
            // cle opens its own guard, so the combination for the index is made before g is
            // opened.
            ii k_ix = s.cle(t, "IXK", 3, 0, {}, {});
            bd_log_garde g(s.b, "storage");
            ii sg{};
            bdut_add(s.b, &sg, mf::comp("sgbd"));
            lier(s.b, sg, "sgbd", "le_projet", s.m.projet);
            entier_poser(s.b, sg, "sgbd", "id", k.cible);
            lier(s.b, s.m.schema, "repres_velq", "le_sgbd", sg);
            // Adds an object of any of the storage types with its links, given as pairs of
            // attribute and target. It relies on g being open.
            auto ajouter = [&](const char* cpt, std::initializer_list<std::pair<const char*, ii>> liens,
                               const char* nom = nullptr) {
                ii x{};
                bdut_add(s.b, &x, mf::comp(cpt));
                lier(s.b, x, cpt, "le_repres_velq", s.m.schema);
                for (const auto& [a, o] : liens) lier(s.b, x, cpt, a, o);
                if (nom) texte_poser(s.b, x, cpt, "nom", nom);
                return x;
            };
            ii ts1 = ajouter("tablespace", {}, "TS1"), ts2 = ajouter("tablespace", {}, "TS2");
            ii f1 = ajouter("file", {}, "F1"), f2 = ajouter("file", {}, "F2");
            ii ix = ajouter("index", {{"le_combinaison", k_ix}}, "IX");
            // T and IX are each put in both tablespaces. Target 2 expects T alone, target 10
            // expects the two of them.
            for (const ii& ts : {ts1, ts2}) {
                ajouter("tab_tabspace", {{"le_table", t}, {"le_tablespace", ts}});
                ajouter("indx_tabspace", {{"le_index", ix}, {"le_tablespace", ts}});
            }
            for (const ii& f : {f1, f2}) ajouter("file_tabspace", {{"le_tablespace", ts1}, {"le_file", f}});
            // TS1 has two files and TS2 one, so TS1 is the one reported for target 3. F1 is now in
            // two tablespaces, which that target does not report.
            ajouter("file_tabspace", {{"le_tablespace", ts2}, {"le_file", f1}});
            g.fin();
            contexte_essai x(s, 83);
            EXPECT_EQ(integ::cible_stockage(&x.c), uint32_t(k.attendu.size())) << k.cible << x.texte();
            std::vector<std::string> vus;
            // The prefix is six blanks and a dash, seven characters, so cutting there leaves the
            // bare name.
            for (const std::string& l : lignes(x.texte()))
                if (l.rfind("      -", 0) == 0) vus.push_back(l.substr(7));
            EXPECT_EQ(vus, k.attendu) << x.texte();
            if (k.cible == 10) {
                EXPECT_NE(x.texte().find("The following \"index\" are linked to more than one \"tablespace\""),
                          std::string::npos);
            }
        });
        EXPECT_EQ(r.statut, 0);
    }
}

TEST(Contenus, ForeignKeyDescriptorsAgainstThePrimaryKey)
{
    struct cas {
        uint32_t longueur_fk;
        bool domaine_fk;
        bool copie;
        std::vector<std::string> attendu;
    };
    // The primary key column has length 10 and a domain. The first case differs in both, the
    // second in neither, and the third differs like the first but is a copy.
    const cas tous[] = {
        {12, false, false, {"Column \"E, ID P\":", "\tInvalid value inherited for descriptor \"length\" from the primary key.",
                            "\tInvalid value inherited for descriptor \"domain\" from the primary key."}},
        {10, true, false, {}},
        {12, false, true, {}},  /* a copy follows its own source */
    };
    for (const cas& k : tous) {
        qor_run r = lancer([&] {
            schema_essai s;
            ii p = s.table("P"), e = s.table_cle("E");
            ii id = s.colonne(p, "ID");
            ii pk = s.cle(p, "PK P", 0, 0, {}, {id});
            auto d = s.connecteur("PE", p, e, "0", "N", "1", "1", 0, 1);
            ii fk_col = s.colonne(e, "ID P", 1);
            ii fk = s.cle(e, "FK P", 1, 1, {}, {fk_col});
            bd_log_garde g(s.b, "fk");
            // Ties the foreign key to the direction from E to P.
            lier(s.b, fk, "combinaison", "le_direction", d.second);
            const ii membre_pk = ii_membres(s.b, &pk, attr("combinaison", "les_comb_coln")).at(0);
            const ii membre_fk = ii_membres(s.b, &fk, attr("combinaison", "les_comb_coln")).at(0);
            // The pairing is made between members of the two keys, not between columns: ID P is
            // compared with ID because its member points to ID's member in PK P.
            lier(s.b, membre_fk, "comb_coln", "le_comb_coln_cv", membre_pk);
            ii dom{};
            bdut_add(s.b, &dom, mf::comp("domaine"));
            lier(s.b, dom, "domaine", "le_projet", s.m.projet);
            texte_poser(s.b, dom, "domaine", "nom", "Code");
            lier(s.b, id, "colonne", "le_domaine", dom);
            // Without this link the foreign key column has no domain at all, which counts as a
            // different one.
            if (k.domaine_fk) lier(s.b, fk_col, "colonne", "le_domaine", dom);
            entier_poser(s.b, id, "colonne", "longueur", 10);
            entier_poser(s.b, fk_col, "colonne", "longueur", k.longueur_fk);
            if (k.copie) entier_poser(s.b, fk_col, "colonne", "est_deriv_cpy", 1);
            g.fin();
            contexte_essai x(s, 73);
            // The count is per column, not per descriptor: the first case has two wrong
            // descriptors and still answers 1.
            EXPECT_EQ(integ::fk_descripteurs(&x.c), k.attendu.empty() ? 0u : 1u) << x.texte();
            std::vector<std::string> l = lignes(x.texte());
            // Removes the error banner and the title of the analysis. When nothing is found the
            // report has no lines, so there is nothing to remove.
            if (l.size() >= 2) l.erase(l.begin(), l.begin() + 2);
            EXPECT_EQ(l, k.attendu) << x.texte();
        });
        EXPECT_EQ(r.statut, 0);
    }
}
