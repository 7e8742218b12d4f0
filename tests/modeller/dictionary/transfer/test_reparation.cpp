/*
** The repair after an import, run as the import runs it: inside the
** import's open transaction, over a model that an import has just made
** inconsistent.  A line of a diagram that no longer joins the symbols of
** its connector's directions is listed and dropped.  Directions that a file
** gave a connector too many, or a source of another pair, end up as whole
** connectors (two directions naming each other) and the import commits.
** Each check lists all it finds, in every table, under its own heading.
*/
#include "../../relational/connectors/connecteurs_test.h"

#include "platform/base/es.h"

/* The transfer's header and the diagram's graphics header both name their units of length, so
** the repair is declared here as transfert.h declares it. */
int transfert_import_reparer(bd_base* base, const ii* projet, const ii* schema, es_flux* journal);

using namespace essai;

namespace {

/* The repair on the model's open transaction: its answer and the Transfer Log. */
std::pair<int, std::string> reparer(const modele& m)
{
    es_flux journal{};
    es_ouvrir2(qor_ctx(), nullptr, &journal, ES_MEMOIRE, 0, nullptr, nullptr);
    int r = transfert_import_reparer(m.base, &m.projet, &m.schema, &journal);
    std::string texte = es_get_texte(&journal);
    es_abandonner(qor_ctx(), &journal);
    return {r, texte};
}

bool contient(const std::string& t, const std::string& m) { return t.find(m) != std::string::npos; }

/* The lines a heading of the log lists, up to the next empty line. */
std::string sous(const std::string& journal, const std::string& entete)
{
    const size_t p = journal.find(entete);
    if (p == std::string::npos) return "";
    const size_t debut = p + entete.size(), fin = journal.find("\n\n", debut);
    return journal.substr(debut, fin == std::string::npos ? std::string::npos : fin + 1 - debut);
}

const char* const ENTETE_TROP =
    "\nThe following connectors have been duplicated because they have too many directions:\n";
const char* const ENTETE_EXTREMITES =
    "\nThe following connectors have been duplicated because\nthe two extremities are not linked to each other:\n";
const char* const ENTETE_LIGNES =
    "\nThe following connectors have been re-created because\n"
    "the extremities are not linked to the appropriate table or choice:\n";

}  // namespace

TEST(TransfertReparation, ALineThatDoesNotJoinItsConnectorsSymbolsIsListedAndDropped)
{
    qor_run run = lancer([] {
        scene_conn s(3);
        struct cas {
            const char* quoi;
            int bout1, bout2;   /* the boxes the line's ends are moved to; -1 leaves the end */
            bool gardee;
        };
        for (const cas& k : {cas{"sound", -1, -1, true}, cas{"ends swapped", 1, 0, false},
                             cas{"end on another table", -1, 2, false}}) {
            const ii c = connecteur_poser(s.b, s.m.schema, s.tables[0], s.tables[1]);
            const std::vector<ii> lignes = membres(s.b, c, "connecteur", "les_rg_connecteur");
            ASSERT_EQ(lignes.size(), 1u) << k.quoi;
            const ii l = lignes[0], g = suivre(s.b, l, "rg_connecteur", "le_rep_graphique");
            /* The line as the diagram drew it joins the two tables' boxes, in its directions' order. */
            auto [d1, d2] = directions(s.b, c);
            for (const auto& [bout, d] : {std::pair{"le_choix_b1", d1}, std::pair{"le_choix_b2", d2}})
                ASSERT_TRUE(dg::meme(suivre(s.b, suivre(s.b, l, "rg_connecteur", bout), "rg_table", "le_table"),
                                     suivre(s.b, d, "direction", "le_table"))) << k.quoi;

            bd_log_debut_nommer(s.b, "import");
            if (k.bout1 >= 0) lier(s.b, l, "rg_connecteur", "le_choix_b1", s.role(size_t(k.bout1)));
            if (k.bout2 >= 0) lier(s.b, l, "rg_connecteur", "le_choix_b2", s.role(size_t(k.bout2)));
            auto [r, journal] = reparer(s.m);

            EXPECT_EQ(r, k.gardee ? 3 : 2) << k.quoi << journal;
            EXPECT_EQ(existe(s.b, l), k.gardee) << k.quoi;
            EXPECT_EQ(existe(s.b, g), k.gardee) << k.quoi;
            EXPECT_TRUE(existe(s.b, c)) << k.quoi << ": the connector stays";
            if (k.gardee) {
                EXPECT_EQ(journal, "") << k.quoi;
            } else {
                EXPECT_TRUE(contient(journal, ENTETE_LIGNES)) << k.quoi << journal;
                EXPECT_TRUE(contient(journal, " " + texte(s.b, c, "connecteur", "nom") + "\n")) << k.quoi << journal;
                EXPECT_EQ(membres(s.b, c, "connecteur", "les_rg_connecteur").size(), 0u) << k.quoi;
            }
        }
    });
    EXPECT_TRUE(run.corps_execute);
}

TEST(TransfertReparation, DirectionsOutOfTheirPairEndInWholeConnectorsAndTheImportCommits)
{
    qor_run run = lancer([] {
        scene_conn s(3);
        struct cas {
            const char* quoi;
            bool b1_vers_c1, b2_vers_c1;    /* the directions of the second connector the file put on the first */
            bool b1_nomme_a1, a1_nomme_b1;  /* sources the file gave across the two pairs */
            const char* entete;
        };
        for (const cas& k : {cas{"both directions of another connector", true, true, false, false, ENTETE_TROP},
                             cas{"one direction of another connector", true, false, false, false, ENTETE_TROP},
                             cas{"a third direction naming one of the pair", true, false, true, false, ENTETE_TROP},
                             cas{"a fourth and a third naming one of the pair", true, true, true, false, ENTETE_TROP},
                             cas{"a direction naming another connector's", false, false, false, true, ENTETE_EXTREMITES}}) {
            const ii c1 = connecteur_poser(s.b, s.m.schema, s.tables[0], s.tables[1]);
            const ii c2 = connecteur_poser(s.b, s.m.schema, s.tables[1], s.tables[2]);
            auto [a1, a2] = directions(s.b, c1);
            auto [b1, b2] = directions(s.b, c2);
            size_t nb_directions = 0;
            for (const ii& c : connecteurs(s.b, s.m)) nb_directions += membres(s.b, c, "connecteur", "les_direction").size();

            bd_log_debut_nommer(s.b, "import");
            if (k.b1_vers_c1) lier(s.b, b1, "direction", "le_connecteur", c1);
            if (k.b2_vers_c1) lier(s.b, b2, "direction", "le_connecteur", c1);
            if (k.b1_nomme_a1) lier(s.b, b1, "direction", "le_direction_src", a1);
            if (k.a1_nomme_b1) lier(s.b, a1, "direction", "le_direction_src", b1);
            int r = 0;
            std::string journal;
            try {
                std::tie(r, journal) = reparer(s.m);
            } catch (const erreur_qor& e) {
                bd_log_rollback(s.b);
                ADD_FAILURE() << k.quoi << ": the transaction was refused with " << e.code;
                continue;
            }
            EXPECT_EQ(r, 2) << k.quoi;
            EXPECT_TRUE(contient(sous(journal, k.entete), " " + texte(s.b, c1, "connecteur", "nom") + "\n"))
                << k.quoi << journal;
            /* Nothing lost, nothing made up: every direction is in a connector of two that name each other. */
            size_t apres = 0;
            for (const ii& c : connecteurs(s.b, s.m)) {
                const std::vector<ii> dirs = membres(s.b, c, "connecteur", "les_direction");
                apres += dirs.size();
                ASSERT_EQ(dirs.size(), 2u) << k.quoi << " " << texte(s.b, c, "connecteur", "nom");
                EXPECT_TRUE(dg::meme(suivre(s.b, dirs[0], "direction", "le_direction_src"), dirs[1])) << k.quoi;
                EXPECT_TRUE(dg::meme(suivre(s.b, dirs[1], "direction", "le_direction_src"), dirs[0])) << k.quoi;
                EXPECT_NE(entier(s.b, dirs[0], "direction", "extremite"), entier(s.b, dirs[1], "direction", "extremite"))
                    << k.quoi;
            }
            EXPECT_EQ(apres, nb_directions) << k.quoi;
            for (const ii& d : {a1, a2, b1, b2}) EXPECT_TRUE(existe(s.b, d)) << k.quoi;
        }
    });
    EXPECT_TRUE(run.corps_execute);
}

/* Each check goes over every table before the next begins, so that what it
** finds in the second table is listed under its own heading and not under
** that of a later check that found something in the first. */
TEST(TransfertReparation, EachCheckListsWhatItFindsInEveryTableUnderItsOwnHeading)
{
    qor_run run = lancer([] {
        scene_conn s(2);
        const ii choix1 = s.choix(0), choix2 = s.choix(1);
        const ii c = connecteur_poser(s.b, s.m.schema, s.tables[0], s.tables[1]);
        auto [d1, d2] = directions(s.b, c);
        if (!dg::meme(suivre(s.b, d1, "direction", "le_table"), s.tables[0])) std::swap(d1, d2);

        bd_log_debut_nommer(s.b, "import");
        /* T1: a direction and a combination on T2's choice; T2: a direction on T1's. */
        lier(s.b, d1, "direction", "le_choix", choix2);
        ii b{};
        bdut_add(s.b, &b, mf::comp("combinaison"));
        lier(s.b, b, "combinaison", "le_table", s.tables[0]);
        entier_poser(s.b, b, "combinaison", "categorie", 4);
        lier(s.b, b, "combinaison", "le_choix", choix2);
        lier(s.b, d2, "direction", "le_choix", choix1);
        /* What is left may not make a model the transaction accepts: only the log is looked at. */
        es_flux flux{};
        es_ouvrir2(qor_ctx(), nullptr, &flux, ES_MEMOIRE, 0, nullptr, nullptr);
        try {
            erreur_cadre cadre(qor_ctx());
            transfert_import_reparer(s.m.base, &s.m.projet, &s.m.schema, &flux);
        } catch (const erreur_qor&) {
            bd_log_rollback(s.b);
        }
        const std::string journal = es_get_texte(&flux);
        es_abandonner(qor_ctx(), &flux);
        auto lignes = [](const std::string& t) { return std::count(t.begin(), t.end(), '\n'); };
        const std::string choix_directions = sous(journal, "\nThe following directions have been unlinked from their choice because\n"
                                                           "the direction and the choice are not in the same table:\n");
        const std::string choix_combinaisons = sous(journal, "\nThe following combinations have been unlinked from their choice because\n"
                                                             "the combination and the choice are not in the same table:\n");
        EXPECT_EQ(lignes(choix_directions), 2) << journal;
        EXPECT_EQ(lignes(choix_combinaisons), 1) << journal;
        EXPECT_LT(journal.find("directions have been unlinked"), journal.find("combinations have been unlinked")) << journal;
    });
    EXPECT_TRUE(run.corps_execute);
}
