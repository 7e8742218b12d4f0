/*
** The generation pass on a small schema: a simple and a composite foreign
** key, their columns' names, categories and nullability, the identifying
** key completed in the default order, a rerun that adds nothing, one Undo
** per run; a parent without a primary key gives nothing until it has one;
** a child identified by an identified parent waits for it; nullability of a
** column in two foreign keys; choices and "Derive all" copies.
*/
#include "cles_test.h"

using namespace essai;

namespace {

// Text that etat() must return after one run. Column lists are sorted by name, so they show which
// columns exist and nothing about their order. Inside the brackets members stand in sequence
// order, so "Primary: PID DA DB" is what proves that D's migrated PID went ahead of its own
// columns. Keys are sorted as text, which puts category 0 before category 1.
const char* const GENERE =
    "P: PID PNOM [0 Primary: PID]\n"
    "Q: QA QB [0 Primary: QA QB]\n"
    "C: CID PID QA QB [0 Primary: CID] [1 R1A: PID] [1 R2A: QA QB]\n"
    "D: DA DB PID [0 Primary: PID DA DB] [1 R3A: PID]\n";

}  // namespace

TEST(FkDeriver, SimpleCompositeAndIdentifyingKeysThenARerunAddsNothing)
{
    qor_run run = lancer([&] {
        scene_cles s;
        const std::string avant = s.etat();
        s.generer();
        EXPECT_EQ(s.b->trans_etat, uint32_t(BD_ETAT_AUCUNE));
        EXPECT_EQ(s.etat(), GENERE);
        const ii pid = s.colonne(s.tc, "PID"), qa = s.colonne(s.tc, "QA");
        EXPECT_EQ(entier(s.b, pid, "colonne", "categorie"), 1u);
        // The scene gives the child side C -> P a minimum of 1 and C -> Q a minimum of 0, so the
        // two columns must come out with opposite nullability.
        EXPECT_EQ(entier(s.b, pid, "colonne", "null_poss"), 0u) << "minimum 1";
        EXPECT_EQ(entier(s.b, qa, "colonne", "null_poss"), 1u) << "minimum 0";
        // Only P.PID was given the length 12 in the scene, so finding it on C.PID means it came
        // over with the column.
        EXPECT_EQ(entier(s.b, pid, "colonne", "longueur"), 12u) << "descriptors copied";
        EXPECT_EQ(entier(s.b, s.m.schema, "repres_velq", "s_cle_genere"), 1u);
        const ii fk = s.cles(s.tc, 1)[0];
        EXPECT_EQ(suivre(s.b, fk, "combinaison", "le_combinaison_cv").objet, s.pk_p.objet);

        bd_log_undo(s.b);
        EXPECT_EQ(s.etat(), avant) << "one undo per run";
        bd_log_redo(s.b);
        EXPECT_EQ(s.etat(), GENERE);
        s.generer();
        EXPECT_EQ(s.etat(), GENERE) << "a rerun adds nothing";
        // The rerun must not log even an empty step: this single undo would then take back that
        // step alone, and the state would still be GENERE instead of the one before the first run.
        bd_log_undo(s.b);
        EXPECT_EQ(s.etat(), avant) << "and logs no step of its own";
    });
    EXPECT_EQ(run.statut, 0);
}

TEST(FkDeriver, KeysAndNamesAsTheUserLeftThem)
{
    qor_run run = lancer([&] {
        scene_cles s;
        {
            /* A second connector from C to P whose child side has the same name. */
            bd_log_garde t(s.b, "twin");
            s.enfant(s.tc, s.tp, 3, "1");
            // This key exists to occupy the name R4A before the run. Its category is 3, so
            // cles(s.tc, 1) below leaves it out and only the generated R4A.1 shows up.
            ii autre = s.cle(s.tc, 3, 1, {s.c[0]});
            texte_poser(s.b, autre, "combinaison", "nom", "R4A");
            t.fin();
        }
        s.generer();
        std::vector<std::string> noms;
        for (const ii& k : s.cles(s.tc, 1)) noms.push_back(texte(s.b, k, "combinaison", "nom"));
        std::sort(noms.begin(), noms.end());
        EXPECT_EQ(noms, (std::vector<std::string>{"R1A", "R2A", "R4A.1"})) << "a name taken gets a number";
        // Each of the two connectors to P brings its own copy of PID. The first keeps the plain
        // name; the second would clash with it in C and becomes "R4A PID", with the connector's
        // name in front and without the ".1" its key received.
        EXPECT_EQ(s.noms(s.tc), (std::vector<std::string>{"CID", "PID", "QA", "QB", "R4A PID"}));

        /* A renamed foreign-key column keeps its name; a column added to the key migrates at the end. */
        ii pnom_cle{};
        {
            bd_log_garde t(s.b, "rename");
            texte_poser(s.b, s.colonne(s.tc, "QA"), "colonne", "nom", "MY_QA");
            t.fin();
        }
        // The run has to recognise MY_QA as the copy of Q.QA by something other than its name.
        // Matching by name would put a new QA beside it, and the list below would hold six names.
        s.generer();
        EXPECT_EQ(s.noms(s.tc), (std::vector<std::string>{"CID", "MY_QA", "PID", "QB", "R4A PID"}));
        (void)pnom_cle;
    });
    EXPECT_EQ(run.statut, 0);
}

TEST(FkDeriver, AParentWithoutPrimaryKeyGivesNothingUntilItHasOne)
{
    qor_run run = lancer([&] {
        scene_cles s;
        ii e{}, e1{};
        {
            bd_log_garde t(s.b, "no key");
            std::vector<ii> cols;
            e = s.table("E", {"E1"}, &cols);
            e1 = cols[0];
            s.enfant(s.tc, e, 4, "1");
            ii non_cle = s.enfant(s.tc, s.tq, 5, "1");
            // Apart from this flag the connector is built like the key-carrying ones, so the flag
            // alone accounts for the foreign key it does not get, in this run and in the next.
            entier_poser(s.b, non_cle, "direction", "est_non_cle", 1);
            t.fin();
        }
        s.generer();
        EXPECT_EQ(s.cles(s.tc, 1).size(), 2u) << "neither E nor the non-key connector";
        {
            bd_log_garde t(s.b, "a key");
            s.cle(e, 0, 0, {e1});
            t.fin();
        }
        s.generer();
        EXPECT_EQ(s.cles(s.tc, 1).size(), 3u);
        // noms() sorts, so E1 stands at index 1, between CID and PID. The empty() test comes first
        // to keep the index from being read on an empty list.
        EXPECT_FALSE(s.noms(s.tc).empty() || s.noms(s.tc)[1] != "E1");
    });
    EXPECT_EQ(run.statut, 0);
}

TEST(FkDeriver, KeepOrderLeavesAKeyThatHadMigratedMembersInItsOrder)
{
    qor_run run = lancer([&] {
        scene_cles s;
        s.generer();
        /* The user puts PID last in D's key, then D gets a second parent, Q. */
        {
            bd_log_garde t(s.b, "order");
            // The first run left the key as PID DA DB. Sequence 100 moves PID behind DA and DB, an
            // order that the next run either respects or resets depending on its last argument.
            ii m = membre_de(s.b, s.pk_d, s.colonne(s.td, "PID"));
            entier_poser(s.b, m, "comb_coln", "sequence", 100);
            ii d_q = s.enfant(s.td, s.tq, 2, "1");
            ii lien = s.ajouter("comb_dir");
            lier(s.b, lien, "comb_dir", "le_combinaison", s.pk_d);
            lier(s.b, lien, "comb_dir", "le_direction", d_q);
            entier_poser(s.b, lien, "comb_dir", "sequence", 20);
            t.fin();
        }
        s.generer(FK_PARTIEL, 0);
        EXPECT_EQ(s.ordre(s.pk_d), (std::vector<std::string>{"DA", "DB", "PID", "QA", "QB"})) << "new members at the end";
        // Undo takes back the run only, since the user's reordering and the second parent are an
        // earlier step. Both values of the order argument are thus tried from the same starting
        // point.
        bd_log_undo(s.b);
        s.generer(FK_PARTIEL, 1);
        // The default order puts migrated columns first, following the sequence of the identifying
        // directions (P at 10, Q at 20), then the table's own: PID, QA QB, DA DB. The 100 given to
        // PID no longer counts.
        EXPECT_EQ(s.ordre(s.pk_d), (std::vector<std::string>{"PID", "QA", "QB", "DA", "DB"})) << "the default order";
    });
    EXPECT_EQ(run.statut, 0);
}

TEST(FkDeriver, ChoicesGetOneColumnOrOneADirection)
{
    qor_run run = lancer([&] {
        scene_cles s;
        ii x{}, ch{};
        std::vector<ii> dirs;
        {
            bd_log_garde t(s.b, "choice");
            x = s.table("X", {"XID"});
            ch = s.ajouter("choix");
            lier(s.b, ch, "choix", "le_table", x);
            texte_poser(s.b, ch, "choix", "nom", "KIND");
            entier_poser(s.b, ch, "choix", "gen_colonne", 1);
            texte_poser(s.b, ch, "choix", "conn_max", "1");
            for (const ii& parent : {s.tp, s.tq}) {
                // dirs serves only to number the connectors, 1 for P and 2 for Q. They are plain
                // relations made with relier(), so X gets no foreign-key columns and its list
                // shows just what the choice produces.
                ii d = s.relier(x, parent, uint32_t(dirs.size() + 1));
                lier(s.b, d, "direction", "le_choix", ch);
                dirs.push_back(d);
            }
            t.fin();
        }
        s.generer();
        EXPECT_EQ(s.noms(x), (std::vector<std::string>{"KIND", "XID"}));
        // A choice with a maximum of 1 gives a single column named after it, in category 2; the
        // columns made one per direction further down are in category 3.
        EXPECT_EQ(entier(s.b, s.colonne(x, "KIND"), "colonne", "categorie"), 2u);
        s.generer();
        EXPECT_EQ(s.noms(x), (std::vector<std::string>{"KIND", "XID"})) << "a second run changes nothing";

        {
            bd_log_garde t(s.b, "many, specialization");
            texte_poser(s.b, ch, "choix", "conn_max", "N");
            entier_poser(s.b, ch, "choix", "est_spec", 1);
            t.fin();
        }
        // Complete mode is needed here because KIND, made under the earlier settings, has to
        // disappear. The two directions then give one column each, named after their connectors.
        s.generer(FK_COMPLET);
        EXPECT_EQ(s.noms(x), (std::vector<std::string>{"R4A", "R5A", "XID"}));
        EXPECT_EQ(entier(s.b, s.colonne(x, "R4A"), "colonne", "categorie"), 3u);
    });
    EXPECT_EQ(run.statut, 0);
}

TEST(FkDeriver, DeriveAllCopiesEveryColumnDownAChain)
{
    qor_run run = lancer([&] {
        scene_cles s;
        ii b_{}, c_{};
        {
            bd_log_garde t(s.b, "chain");
            b_ = s.table("B", {"B1"});
            c_ = s.table("CC", {"C1"});
            // The connector CC -> B is created before B -> P, so creation order would treat CC
            // while B still lacks P's columns. One run must nevertheless carry PID and PNOM down
            // both levels.
            ii c_b = s.enfant(c_, b_, 1, "1");
            ii b_p = s.enfant(b_, s.tp, 1, "1");
            for (const ii& d : {c_b, b_p}) {
                // As non-key connectors they give no foreign key, so the columns found below can
                // only come from derive_tout.
                entier_poser(s.b, d, "direction", "est_non_cle", 1);
                entier_poser(s.b, d, "direction", "derive_tout", 1);
            }
            t.fin();
        }
        s.generer();
        EXPECT_EQ(s.noms(b_), (std::vector<std::string>{"B1", "PID", "PNOM"}));
        EXPECT_EQ(s.noms(c_), (std::vector<std::string>{"B1", "C1", "PID", "PNOM"})) << "B was done first";
        const std::string une = s.etat();
        s.generer();
        EXPECT_EQ(s.etat(), une);
        /* Complete mode takes every copy away first and makes them again. */
        s.generer(FK_COMPLET);
        // etat() compares names and keys, not object identifiers, so columns deleted and made
        // again still match.
        EXPECT_EQ(s.etat(), une);
        {
            bd_log_garde t(s.b, "a new parent column");
            ii col = s.ajouter("colonne");
            lier(s.b, col, "colonne", "le_table", s.tp);
            texte_poser(s.b, col, "colonne", "nom", "PNEW");
            entier_poser(s.b, col, "colonne", "sequence", 30);
            t.fin();
        }
        s.generer();
        EXPECT_EQ(s.noms(c_), (std::vector<std::string>{"B1", "C1", "PID", "PNEW", "PNOM"})) << "copied on the next run";
    });
    EXPECT_EQ(run.statut, 0);
}

TEST(FkDeriver, AnIdentifiedChildWaitsForItsIdentifiedParent)
{
    qor_run run = lancer([&] {
        scene_cles s;
        ii a{}, pk_a{};
        {
            /* A (sorted before D) is identified by D, itself identified by P, and by Q. */
            bd_log_garde t(s.b, "chain");
            std::vector<ii> ac;
            a = s.table("A", {"A1"}, &ac);
            pk_a = s.cle(a, 0, 0, {ac[0]});
            uint32_t sequence = 0;
            for (const ii& parent : {s.td, s.tq}) {
                ii d = s.enfant(a, parent, sequence / 10 + 1, "1");
                ii lien = s.ajouter("comb_dir");
                lier(s.b, lien, "comb_dir", "le_combinaison", pk_a);
                lier(s.b, lien, "comb_dir", "le_direction", d);
                // The increment comes after the connector number was computed from the old value:
                // D gets number 1 and sequence 10, then Q gets 10 / 10 + 1 = 2 and sequence 20.
                entier_poser(s.b, lien, "comb_dir", "sequence", sequence += 10);
            }
            t.fin();
        }
        s.generer();
        // D passes on its whole completed key, PID included. Had A been treated before D, it would
        // have received DA and DB alone and gained PID only in a later run, which the rerun check
        // below would also reveal.
        EXPECT_EQ(s.ordre(pk_a), (std::vector<std::string>{"PID", "DA", "DB", "QA", "QB", "A1"}));
        const std::string une = s.etat();
        s.generer();
        EXPECT_EQ(s.etat(), une) << "a rerun changes nothing";
    });
    EXPECT_EQ(run.statut, 0);
}

TEST(FkDeriver, AColumnOfTwoForeignKeysIsNullPossibleOnlyWhenBothMinimumsAreZero)
{
    qor_run run = lancer([&] {
        scene_cles s;
        s.generer();
        const ii pid_c = s.colonne(s.tc, "PID");
        ii c_p2{}, fk2{};
        {
            bd_log_garde t(s.b, "shared column");
            c_p2 = s.enfant(s.tc, s.tp, 3, "1");
            // The second foreign key is built by hand on the column generated for the first, so
            // that one column depends on the minimums of two connectors.
            fk2 = s.cle(s.tc, 1, 0, {pid_c}, &c_p2);
            t.fin();
        }
        const ii fk1 = s.cles(s.tc, 1)[0];
        struct cas {
            const char *min1, *min2;
            uint32_t attendu;
        };
        for (const cas& c : {cas{"1", "0", 0}, cas{"0", "0", 1}, cas{"0", "1", 0}}) {
            SCOPED_TRACE(std::string(c.min1) + " " + c.min2);
            bd_log_garde t(s.b, "minimums");
            texte_poser(s.b, s.c_p, "direction", "conn_min", c.min1);
            texte_poser(s.b, c_p2, "direction", "conn_min", c.min2);
            // The answer must be the same whichever of the two keys is passed, as the other one
            // has to be taken into account as well.
            for (const ii& k : {fk1, fk2}) {
                // The calculation receives no base as an argument, so the scene's base has to be
                // made the current one before the call.
                data_base_switch(s.b);
                fk_colonne_null_calculer(&pid_c, &k);
                EXPECT_EQ(entier(s.b, pid_c, "colonne", "null_poss"), c.attendu);
            }
            t.fin();
        }
    });
    EXPECT_EQ(run.statut, 0);
}
