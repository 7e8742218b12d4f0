/*
** Foreign Keys > Update Descriptors: a primary-key column's length reaches
** its foreign-key columns at every level; a name the user typed stays while
** "Update renamed foreign key identifiers" is off and follows the primary key
** when it is on, a name typed half-way down a chain being the one passed on
** below it; the report lists each changed value with its old one;
** Evaluate Impact rolls back unless accepted; the integrity verification's
** visitor sees each foreign-key membership with its root column; a column
** in two foreign keys is listed once.
*/
#include "cles_test.h"

using namespace essai;

namespace {

// Sets the length in a transaction of its own, so that a later undo of the descriptor update
// leaves the new length on the primary-key column.
void longueur_poser(scene_cles& s, const ii& col, uint32_t n)
{
    bd_log_garde t(s.b, "length");
    entier_poser(s.b, col, "colonne", "longueur", n);
    t.fin();
}

}  // namespace

TEST(FkDescripteurs, LengthsFollowTheRootAndTypedNamesStayUnlessAsked)
{
    qor_run run = lancer([&] {
        scene_cles s;
        s.generer();
        const ii pid_c = s.colonne(s.tc, "PID");
        // colonne() returns a null identifier when the name is not found; stopping here avoids
        // writing a name through it.
        ASSERT_FALSE(ii_est_nul(&pid_c));
        {
            bd_log_garde t(s.b, "the user's name");
            texte_poser(s.b, pid_c, "colonne", "nom", "PARENT_ID");
            t.fin();
        }
        EXPECT_EQ(entier(s.b, pid_c, "colonne", "nom_calcule"), 0u) << "typed by the user";
        longueur_poser(s, s.p[0], 20);
        // The options are changed in place through this pointer and outlast the call. Each test
        // therefore sets entry 3, the update of renamed identifiers, before it runs, and this one
        // puts it back to 0 at the end.
        int32_t* cases = fk_descripteurs_cases();
        cases[3] = 0;
        rapports_vus vus;
        fk_maj_descripteurs(&s.m.schema, nullptr, FK_GENERER);
        EXPECT_EQ(s.b->trans_etat, uint32_t(BD_ETAT_AUCUNE));
        EXPECT_EQ(entier(s.b, pid_c, "colonne", "longueur"), 20u);
        EXPECT_EQ(entier(s.b, s.colonne(s.td, "PID"), "colonne", "longueur"), 20u);
        EXPECT_EQ(texte(s.b, pid_c, "colonne", "nom"), "PARENT_ID");
        ASSERT_EQ(vus.textes.size(), 1u);
        // The report names the column as it stands in C, by the typed name, although the new
        // length comes from P.PID.
        EXPECT_NE(vus.textes[0].find("Column \"C.PARENT_ID\":\n"), std::string::npos) << vus.textes[0];
        EXPECT_NE(vus.textes[0].find("\tNew Value:\t20\n\tOld Value:\t12\n"), std::string::npos) << vus.textes[0];
        EXPECT_NE(vus.textes[0].find(" --------- UPDATING COMPLETED --------- "), std::string::npos);
        bd_log_undo(s.b);
        EXPECT_EQ(entier(s.b, pid_c, "colonne", "longueur"), 12u) << "one undo";

        cases[3] = 1;
        // The undo brought C.PID back to 12 while P.PID stayed at 20, so this run has the length
        // to carry again. With the option on, it also replaces PARENT_ID by the primary key's
        // name.
        fk_maj_descripteurs(&s.m.schema, nullptr, FK_GENERER);
        EXPECT_EQ(texte(s.b, pid_c, "colonne", "nom"), "PID");
        cases[3] = 0;
    });
    EXPECT_EQ(run.statut, 0);
}

TEST(FkDescripteurs, EvaluateImpactAndTheVisitor)
{
    qor_run run = lancer([&] {
        scene_cles s;
        s.generer();
        longueur_poser(s, s.p[0], 30);
        // Refusal has to come first: it rolls back to 12 and leaves the same difference for the
        // second pass. Once 30 is accepted there would be nothing left to evaluate.
        for (int accepter : {0, 1}) {
            rapports_vus vus;
            vus.accepter = accepter;
            testing::internal::CaptureStderr();
            fk_maj_descripteurs(&s.m.schema, nullptr, FK_EVALUER);
            testing::internal::GetCapturedStderr();
            EXPECT_EQ(s.b->trans_etat, uint32_t(BD_ETAT_AUCUNE));
            EXPECT_EQ(entier(s.b, s.colonne(s.tc, "PID"), "colonne", "longueur"), accepter ? 30u : 12u);
        }
        // The visitor's lambda captures nothing, so it can reach this list only because it is
        // static. Being static, it also survives a repeat of the test in the same process, hence
        // the clear().
        static std::vector<std::pair<std::string, std::string>> vus;
        vus.clear();
        fk_visiteur v{0, nullptr, [](const ii* col, const ii* racine, fk_visiteur* x) {
                          // The count is kept by the callback itself, so the 4 expected below is
                          // the number of calls made: three columns in C and one in D.
                          ++x->compte;
                          bd_base* b = data_base_courante(qor_ctx());
                          vus.push_back({texte(b, suivre(b, *col, "colonne", "le_table"), "table", "nom") + "."
                                             + texte(b, *col, "colonne", "nom"),
                                         texte(b, *racine, "colonne", "nom")});
                      }};
        fk_maj_descripteurs(&s.m.schema, &v, FK_GENERER);
        // The visiting order is not part of what is checked, so the pairs are sorted before the
        // comparison.
        std::sort(vus.begin(), vus.end());
        EXPECT_EQ(v.compte, 4u);
        EXPECT_EQ(vus, (std::vector<std::pair<std::string, std::string>>{
                           {"C.PID", "PID"}, {"C.QA", "QA"}, {"C.QB", "QB"}, {"D.PID", "PID"}}));
    });
    EXPECT_EQ(run.statut, 0);
}

TEST(FkDescripteurs, AColumnInTwoForeignKeysIsListedOnce)
{
    qor_run run = lancer([&] {
        scene_cles s;
        s.generer();
        const ii pid_c = s.colonne(s.tc, "PID");
        ASSERT_FALSE(ii_est_nul(&pid_c));
        {
            /* A second connector from C to P whose foreign key the user made of C.PID. */
            bd_log_garde t(s.b, "shared column");
            const ii c_p2 = s.enfant(s.tc, s.tp, 3, "1");
            const ii fk2 = s.cle(s.tc, 1, 0, {pid_c}, &c_p2);
            // The key and its member are linked to P's primary key and to its member, as for a
            // generated foreign key. C.PID can then be reached from P.PID by two paths, which is
            // what could list it twice.
            lier(s.b, fk2, "combinaison", "le_combinaison_cv", s.pk_p);
            const ii m2 = voisins(s.b, fk2, "combinaison", "les_comb_coln")[0];
            lier(s.b, m2, "comb_coln", "le_comb_coln_cv", voisins(s.b, s.pk_p, "combinaison", "les_comb_coln")[0]);
            t.fin();
        }
        longueur_poser(s, s.p[0], 20);
        int32_t* cases = fk_descripteurs_cases();
        cases[3] = 0;
        rapports_vus vus;
        fk_maj_descripteurs(&s.m.schema, nullptr, FK_GENERER);
        EXPECT_EQ(entier(s.b, pid_c, "colonne", "longueur"), 20u);
        ASSERT_EQ(vus.textes.size(), 1u);
        const std::string& t = vus.textes[0];
        auto compter = [&](const std::string& x) {
            size_t n = 0;
            for (size_t i = t.find(x); i != std::string::npos; i = t.find(x, i + 1)) ++n;
            return n;
        };
        EXPECT_EQ(compter("Column \"C.PID\":\n"), 1u) << t;
        // Three would mean one entry per membership: C.PID through each of its two keys, plus
        // D.PID.
        EXPECT_EQ(compter("\tNew Value:\t20\n"), 2u) << "C.PID and D.PID, each once\n" << t;
    });
    EXPECT_EQ(run.statut, 0);
}

TEST(FkDescripteurs, ANameTypedHalfWayDownAChainIsTheOnePassedOn)
{
    qor_run run = lancer([&] {
        scene_cles s;
        ii e{};
        {
            bd_log_garde t(s.b, "E, child of D");
            e = s.table("E", {"EID"});
            s.enfant(e, s.td, 1, "1");
            t.fin();
        }
        s.generer();
        // D's key holds the migrated PID besides DA and DB, so E receives all three. Its PID is
        // thus two levels away from P, which the rename below depends on.
        ASSERT_EQ(s.noms(e), (std::vector<std::string>{"DA", "DB", "EID", "PID"}));
        {
            bd_log_garde t(s.b, "the user's name in D");
            texte_poser(s.b, s.colonne(s.td, "PID"), "colonne", "nom", "DPARENT");
            t.fin();
        }
        int32_t* cases = fk_descripteurs_cases();
        cases[3] = 0;
        rapports_vus vus;
        fk_maj_descripteurs(&s.m.schema, nullptr, FK_GENERER);
        // With the option off, D keeps its typed name. E's own column was never renamed, so it
        // still follows its direct parent and turns from PID into DPARENT. C hangs directly from P
        // and keeps PID.
        EXPECT_EQ(s.noms(e), (std::vector<std::string>{"DA", "DB", "DPARENT", "EID"})) << "D's typed name, not P's";
        EXPECT_EQ(s.noms(s.td), (std::vector<std::string>{"DA", "DB", "DPARENT"})) << "a typed name stays";
        EXPECT_EQ(s.noms(s.tc), (std::vector<std::string>{"CID", "PID", "QA", "QB"}));
    });
    EXPECT_EQ(run.statut, 0);
}
