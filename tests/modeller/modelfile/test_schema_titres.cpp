/*
** The hierarchy order of schemas, the titles of diagram windows with their
** marks, which diagrams receive a new object's graphic occurrence, and the
** side a direction starts from, inside a real run of qor.
*/
#include "../integration/schemas/schemas_test.h"

#include "modeller/modelfile/schema_op.h"
#include "modeller/shell/appli.h"

#include "platform/base/gui/fen.h"
#include "platform/base/str.h"

#include <tuple>

using namespace essai_sch;

namespace {

// The buffer starts full of 'x', so a title that was never written shows up as letters instead of
// passing for an empty one. The return reads to the first null, which must therefore fall inside
// `taille`. Tests pass a small `taille` to check the cut.
std::string titre_de(bd_base* b, const ii& diagramme, int marques, size_t taille = 512)
{
    std::vector<char> t(taille, 'x');
    diagramme_titre_former(t.data(), t.size(), b, &diagramme, marques);
    return t.data();
}

// Reduces a comparison to -1, 0 or 1: signe(-7) is 0 - 1 = -1.
int signe(int n) { return (n > 0) - (n < 0); }

}  // namespace

// The tree is the root, with SUB holding SUB2 and ASUB holding ASUB2. Read depth first with
// brothers by name, it gives root, ASUB, ASUB2, SUB, SUB2, and the cases below compare pairs from
// that order.
TEST(SchemaTitres, SchemasOrderAsATreeReadDepthFirst)
{
    qor_run run = lancer([&] {
        modele m = modele_creer(0, 0);
        modele autre = modele_creer(0, 0);
        bd_base* b = m.base;
        ii sub = schema_ajouter(b, m, m.schema, "SUB");
        ii sub2 = schema_ajouter(b, m, sub, "SUB2");
        ii asub = schema_ajouter(b, m, m.schema, "ASUB");
        ii asub2 = schema_ajouter(b, m, asub, "ASUB2");
        bd_log_reset(b);

        ii racine{};
        EXPECT_EQ(schema_racine_get(b, &racine, &m.schema), 0) << "a root climbs no level";
        EXPECT_EQ(racine.objet, m.schema.objet);
        // The return value counts the levels climbed: SUB2 to SUB to the root makes 2. The root
        // itself comes back through the second argument.
        EXPECT_EQ(schema_racine_get(b, &racine, &sub2), 2);
        EXPECT_EQ(racine.objet, m.schema.objet);

        // With a root on one side the result is the difference of depth, 0 - 2 = -2 for the root
        // against SUB2, so it is checked exactly. Between two sub-schemas only the sign is a rule;
        // its size may change freely.
        struct cas {
            const char* nom;
            ii a, b;
            int attendu;        /* exact when `exact`, else its sign */
            bool exact;
        };
        // Schemas of different branches are ordered by the ancestors that are brothers, not by
        // their depth. ASUB2 lies deeper than SUB yet comes before it, because its parent ASUB
        // sorts before SUB.
        const cas cas_[] = {
            {"two roots", m.schema, autre.schema, 0, true},
            {"a root and a depth-2 sub-schema", m.schema, sub2, -2, true},
            {"a depth-2 sub-schema and its root", sub2, m.schema, 2, true},
            {"a schema and itself", sub, sub, 0, true},
            {"a parent before its child", sub, sub2, -1, false},
            {"a child after its parent", sub2, sub, 1, false},
            {"brothers by name", asub, sub, -1, false},
            {"nephews by their parents' names", sub2, asub2, 1, false},
            {"an uncle before a nephew of a lesser brother", asub, sub2, -1, false},
            {"a nephew after an uncle", asub2, sub, -1, false},
        };
        for (const cas& c : cas_) {
            SCOPED_TRACE(c.nom);
            const int r = schemas_comparer(b, &c.a, &c.b);
            if (c.exact) EXPECT_EQ(r, c.attendu);
            else EXPECT_EQ(signe(r), c.attendu) << r;
        }
    });
    // Expectations inside the body cannot fail if the body never ran, so the run itself is checked
    // too: its status, that the body was executed, and that no block is left.
    EXPECT_EQ(run.statut, 0);
    EXPECT_TRUE(run.corps_execute);
    EXPECT_EQ(run.blocs_restants, 0u);
}

// Each pair of flags is written on both schemas, then the title is read three ways: formed alone,
// joined into a full window title, and read back from the window when there is one.
TEST(SchemaTitres, ADiagramIsTitledByItsPathAndTheMarksOfItsSchema)
{
    qor_run run = lancer([&] {
        avec_diagrammes diagrammes;
        modele m = modele_creer(0, 0);
        bd_base* b = m.base;
        const ii sub = schema_ajouter(b, m, m.schema, "SUB");
        bd_log_reset(b);
        const ii d = suivre(b, sub, "repres_velq", "les_diagramme");
        const ii d_racine = suivre(b, m.schema, "repres_velq", "les_diagramme");
        // A failed ASSERT leaves only this lambda, not the test, so the checks made after the run
        // still take place.
        ASSERT_FALSE(ii_est_nul(&d));
        ASSERT_FALSE(ii_est_nul(&d_racine));
        const std::string chemin = chemin_texte(b, sub);
        ASSERT_FALSE(chemin.empty());
        ASSERT_EQ(chemin_texte(b, m.schema), "") << "a root's path is empty";
        struct cas {
            const char* nom;
            uint32_t verifie, cles;
            std::string marques;    /* what follows the path and a blank */
        };
        // A star stands for a schema not verified and FK for generated keys. The star stands bare
        // when alone, but FK brings parentheses that then enclose both, as in "(*FK)".
        const cas cas_[] = {
            {"verified, no generated keys", 1, 0, ""},
            {"verified with generated keys", 1, 1, "(FK)"},
            {"not verified", 0, 0, "*"},
            {"not verified with generated keys", 0, 1, "(*FK)"},
        };
        fen_repres* f = fen_repres_chercher(b, &d);
        fen_repres* f_racine = fen_repres_chercher(b, &d_racine);
        ASSERT_NE(f, nullptr);
        ASSERT_NE(f_racine, nullptr);
        for (const cas& c : cas_) {
            SCOPED_TRACE(c.nom);
            // Both schemas get the same flags in one transaction, so the sub-schema's title and
            // the root's can be checked against the same marks.
            ASSERT_EQ(transaction(b, [&] {
                for (const ii& s : {sub, m.schema}) {
                    entier_poser(b, s, "repres_velq", "s_est_verifie", c.verifie);
                    entier_poser(b, s, "repres_velq", "s_cle_genere", c.cles);
                }
            }), 0);
            // With marks not asked for, the title must stay the bare path in all four cases,
            // whatever the flags say.
            EXPECT_EQ(titre_de(b, d, 0), chemin) << "no marks asked";
            // The blank belongs to the marks: a path without marks must not end with one. For
            // "(FK)" the title is the path, a blank, then "(FK)".
            const std::string attendu = c.marques.empty() ? chemin : chemin + " " + c.marques;
            EXPECT_EQ(titre_de(b, d, 1), attendu);
            /* A root has no path: its marks alone, flagged by a '-' for the window title. */
            EXPECT_EQ(titre_de(b, d_racine, 1), c.marques.empty() ? "" : c.marques + "-");
            /* The window joins its project title and the marked path (a root's marks with a blank only). */
            char debut[512] = "";
            // The start is built once, from the sub-schema's diagram, and also expected in front
            // of the root's title, so the two diagrams must share it.
            fen_titre_construire(debut, sizeof debut, &d, 1);
            ASSERT_NE(debut[0], 0);
            // The root's suffix is a blank and its marks, without the '-' that the title formed
            // alone carries. With no marks the suffix is empty and the window shows the start
            // only.
            for (auto [x, fx, suite] : {std::tuple{d, f, " - " + attendu},
                                        std::tuple{d_racine, f_racine, c.marques.empty() ? "" : " " + c.marques}}) {
                char complet[512] = "", vu[512] = "";
                fen_titre_complet(complet, sizeof complet, &x, 1);
                EXPECT_EQ(std::string(complet), std::string(debut) + suite);
                // A window record may have no window behind it; the composed text has been checked
                // by then, and only the reading back is skipped.
                if (!fx->fenetre) continue;
                fen_titre_maj(&x);
                fen_get_titre(fx->fenetre, vu, sizeof vu);
                EXPECT_STREQ(vu, complet);
            }
        }
        /* Cut to the buffer, always ended. */
        EXPECT_EQ(titre_de(b, d, 1, 4), chemin.substr(0, 3));
        // A buffer of one byte has room for the ending null only, just as the buffer of four above
        // keeps three letters.
        EXPECT_EQ(titre_de(b, d, 1, 1), "");
        /* Not a diagram of a schema: nothing. */
        EXPECT_EQ(titre_de(b, m.schema, 1), "");
        // A null identifier must give an empty title too, not an error or the filler letters of
        // titre_de.
        EXPECT_EQ(titre_de(b, ii{}, 1), "");
    });
    EXPECT_EQ(run.statut, 0);
    EXPECT_TRUE(run.corps_execute);
    EXPECT_EQ(run.blocs_restants, 0u);
}

/* The path in a title keeps 120 letters, however many bytes they take. */
TEST(SchemaTitres, ALongPathOfAccentedNamesKeepsItsFirst120Letters)
{
    qor_run run = lancer([&] {
        avec_diagrammes diagrammes;
        modele m = modele_creer(0, 0);
        bd_base* b = m.base;
        /* A representation's name holds the whole path in bytes: one accent a level is what fits. */
        const std::string nom = "\u00e9" + std::string(29, 'x');
        // Each turn hangs the new schema under the last one, four levels deep. Four names of 30
        // letters make 120 letters exactly, so the separators push the path over the limit, which
        // the assertion on its length confirms.
        ii s = m.schema;
        for (int i = 0; i < 4; ++i) s = schema_ajouter(b, m, s, nom.c_str());
        bd_log_reset(b);
        const ii d = suivre(b, s, "repres_velq", "les_diagramme");
        ASSERT_FALSE(ii_est_nul(&d));
        const std::string chemin = chemin_texte(b, s);
        ASSERT_GT(str_nb_char(nullptr, chemin.c_str()), 120u) << chemin;
        const char* fin = chemin.c_str();
        // str_next moves by a whole letter, so an accent of two bytes counts as one step. Cutting
        // at 120 bytes would stop short of this point.
        for (int i = 0; i < 120; ++i) fin = str_next(nullptr, fin);
        const std::string attendu(chemin.c_str(), fin);
        ASSERT_EQ(transaction(b, [&] {
            // Verified and without generated keys means no marks, so the title must be the same
            // whether marks are asked for or not.
            entier_poser(b, s, "repres_velq", "s_est_verifie", 1);
            entier_poser(b, s, "repres_velq", "s_cle_genere", 0);
        }), 0);
        EXPECT_EQ(titre_de(b, d, 0), attendu);
        EXPECT_EQ(titre_de(b, d, 1), attendu);
    });
    EXPECT_EQ(run.statut, 0);
    EXPECT_TRUE(run.corps_execute);
    EXPECT_EQ(run.blocs_restants, 0u);
}

// Two things are checked: whether one diagram accepts new objects, and which diagrams of a schema
// are handed to a pair of callbacks, first a test, then an action.
TEST(SchemaTitres, NewObjectsGoToTheDiagramsThatTakeThem)
{
    qor_run run = lancer([&] {
        avec_diagrammes diagrammes;
        modele m = modele_creer(0, 0);
        bd_base* b = m.base;
        // Adds a diagram and links it to the schema. It writes to the base, so each call below is
        // made with a transaction open.
        auto diagramme = [&](const ii& schema) {
            ii d{};
            bdut_add(b, &d, mf::comp("diagramme"));
            lier(b, d, "diagramme", "le_repres_velq", schema);
            return d;
        };
        ii d1{}, d2{}, d3{};
        ASSERT_EQ(transaction(b, [&] {
            d1 = suivre(b, m.schema, "repres_velq", "les_diagramme");
            d2 = diagramme(m.schema);
            d3 = diagramme(m.schema);
        }), 0);
        // Only d2 and d3 have the flag written. d1 keeps what it was created with, and the check
        // below expects that to accept new objects.
        ASSERT_EQ(transaction(b, [&] {
            entier_poser(b, d2, "diagramme", "s_ajouter_rg", 0);
            entier_poser(b, d3, "diagramme", "s_ajouter_rg", 1);
        }), 0);
        bd_log_reset(b);
        EXPECT_EQ(occ_nouveau_marque(b, &d1), 1);
        EXPECT_EQ(occ_nouveau_marque(b, &d2), 0) << "refuses new objects";
        EXPECT_EQ(occ_nouveau_marque(b, &d3), 1);

        // Records which diagrams reached the test and which reached the action, in order. `refuse`
        // names the one the test turns down; left at 0, as in k and l, it turns down none.
        struct journal {
            std::vector<db_objet> testes, faits;
            db_objet refuse = 0;
        } j;
        // The callbacks are plain functions without captures, so the journal travels through the
        // `void*` argument.
        voisin_rappel test = [](bd_base*, void* e, const ii* d) {
            auto* x = static_cast<journal*>(e);
            x->testes.push_back(d->objet);
            return d->objet == x->refuse ? 1 : 0;
        };
        voisin_rappel action = [](bd_base*, void* e, const ii* d) {
            static_cast<journal*>(e)->faits.push_back(d->objet);
            return 0;
        };
        // d2 is filtered out before the test is called, by its own flag. d3 passes that filter and
        // is refused by the test, so it appears in `testes` but not in `faits`.
        j.refuse = d3.objet;
        voisins_modifies_traiter(b, &m.schema, &j, test, action);
        EXPECT_EQ(j.testes, (std::vector<db_objet>{d1.objet, d3.objet}));
        EXPECT_EQ(j.faits, (std::vector<db_objet>{d1.objet})) << "the test's 1 skips the action";

        /* Inside the transaction that creates them, nothing is handed out. */
        {
            // The guard is never given its fin(), so the diagrams and the schema added here are
            // not kept. The checks need the transaction still open, since they depend on the
            // objects being new in it.
            bd_log_garde g(b, "new");
            ii neuf = diagramme(m.schema);
            EXPECT_EQ(occ_nouveau_marque(b, &neuf), 0);
            ii s = schema_ajouter(b, m, m.schema, "NEW");
            ii ds = diagramme(s);
            (void)ds;
            journal k;
            voisins_modifies_traiter(b, &s, &k, test, action);
            EXPECT_TRUE(k.testes.empty()) << "a schema of this transaction";
            // The schema is an old one here, so its older diagrams are handed out again. d3 is now
            // in `faits` because this journal refuses nothing, while `neuf` is left out.
            journal l;
            voisins_modifies_traiter(b, &m.schema, &l, test, action);
            EXPECT_EQ(l.faits, (std::vector<db_objet>{d1.objet, d3.objet})) << "not the diagram made just now";
        }
    });
    EXPECT_EQ(run.statut, 0);
    EXPECT_TRUE(run.corps_execute);
    EXPECT_EQ(run.blocs_restants, 0u);
}

// The answer is 1 when the direction's table holds the first column of the connector's column
// pair, 0 when it does not, and -1 when there is no pair or no connector to judge by.
TEST(SchemaTitres, ADirectionStartsAtItsConnectorsOriginWhenItsTableHoldsTheFirstColumn)
{
    qor_run run = lancer([&] {
        modele m = modele_creer(2, 1);
        bd_base* b = m.base;
        const ii t1 = suivre(b, m.schema, "repres_velq", "les_table");
        ii t2{};
        // Collects the tables first and closes the enumeration, then keeps one that is not t1. The
        // assertion after the loop stops the body if the model has no second table.
        for (const ii& t : [&] {
                 std::vector<ii> v;
                 ii x{};
                 ii_enum e;
                 ii_enum_debut(b, &e, 0, &m.schema, attr("repres_velq", "les_table"), &x);
                 while (ii_enum_suivant(&e)) v.push_back(x);
                 ii_enum_fin(&e);
                 return v;
             }())
            if (t.objet != t1.objet) t2 = t;
        ASSERT_FALSE(ii_est_nul(&t2));
        const ii c1 = suivre(b, t1, "table", "les_colonne"), c2 = suivre(b, t2, "table", "les_colonne");
        /* Read inside the transaction that makes them, rolled back: a connector
        ** half made would not pass validation, and the reads need none. */
        bd_log_garde g(b, "connector");
        ii connecteur{}, dir1{}, dir2{}, seule{}, paire{};
        bdut_add(b, &connecteur, mf::comp("connecteur"));
        lier(b, connecteur, "connecteur", "le_repres_velq", m.schema);
        // Both directions share the connector and differ only by table: dir1 is on t1 and dir2 on
        // t2.
        for (auto [d, t] : {std::pair{&dir1, t1}, std::pair{&dir2, t2}}) {
            bdut_add(b, d, mf::comp("direction"));
            lier(b, *d, "direction", "le_connecteur", connecteur);
            lier(b, *d, "direction", "le_table", t);
        }
        // Must come before the pair is added just below; afterwards the same call answers 1.
        EXPECT_EQ(occ_meme_origine(b, &dir1), -1) << "no column pair yet";
        bdut_add(b, &paire, mf::comp("rel_coln"));
        lier(b, paire, "rel_coln", "le_connecteur", connecteur);
        // The first column is t1's and the second t2's, which makes dir1 the origin side and dir2
        // the other.
        lier(b, paire, "rel_coln", "le_colonne1", c1);
        lier(b, paire, "rel_coln", "le_colonne2", c2);
        bdut_add(b, &seule, mf::comp("direction"));
        // Set on t1, the table that would answer 1, so the -1 expected for it can only come from
        // the missing connector.
        lier(b, seule, "direction", "le_table", t1);
        EXPECT_EQ(occ_meme_origine(b, &dir1), 1);
        EXPECT_EQ(occ_meme_origine(b, &dir2), 0);
        EXPECT_EQ(occ_meme_origine(b, &seule), -1) << "a direction without a connector";
    });
    EXPECT_EQ(run.statut, 0);
    EXPECT_TRUE(run.corps_execute);
    EXPECT_EQ(run.blocs_restants, 0u);
}
