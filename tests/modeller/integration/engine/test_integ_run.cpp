/*
** Two schemas of one model integrated end to end: a sub-schema's tables
** and columns matched by their derivation links to its super-schema's,
** added, deleted and modified there, with the report of what changed; an
** evaluation that leaves the model as it was unless accepted; the cancel
** path; what a scope's descriptors let a paired occurrence take; and the
** concept table's lookups.
*/
#include "integ_test.h"

#include "modeller/integration/integration.h"
#include "modeller/integration/scopes/portees.h"

#include "platform/base/erreur.h"
#include "platform/base/gui/fen.h"
#include "platform/base/gui/gui_script.h"

#include <cstring>
#include <tuple>

using namespace essai_integ;

namespace {

/* The super-schema T1(C1,C2) and OLD(Z1); the sub-schema derives T1 with
** C2 longer and a new C3 between C1 and C2, and has a new table NEW(X1). */
void preparer(deux_schemas& s)
{
    s.table('S', "T1", {"C1:10", "C2:10"});
    s.table('S', "OLD", {"Z1"});
    ii t = s.table('U', "T1", {"C1:10", "C3:4", "C2:20"}, true);
    (void)t;
    s.table('U', "NEW", {"X1"});
}

std::vector<ii> s_tables(const modele& m)
{
    std::vector<ii> v;
    ii x{};
    ii_enum e;
    ii_enum_debut(m.base, &e, 0, &m.schema, attr("repres_velq", "les_table"), &x);
    while (ii_enum_suivant(&e)) v.push_back(x);
    ii_enum_fin(&e);
    return v;
}

}  // namespace

TEST(IntegrationRun, AddsDeletesAndModifiesTheSuperSchemaAndReportsIt)
{
    qor_run run = lancer([&] {
        deux_schemas s;
        preparer(s);
        integ_requete r = s.requete();
        accepter_dialogues(1);          /* the tables' decision dialog */
        auto [res, rapport] = integrer(r);
        EXPECT_EQ(res, 1);
        EXPECT_EQ(s.tables('S'), (std::vector<std::string>{"NEW(X1)", "T1(C1,C3,C2)"}))
            << "NEW added with its column, OLD deleted, C3 placed between C1 and C2";
        EXPECT_EQ(essai_sch::entier(s.b, s.colonne('S', "T1", "C2"), "colonne", "longueur"), 20u);
        EXPECT_EQ(essai_sch::entier(s.b, s.colonne('S', "T1", "C1"), "colonne", "sequence"), 10u);
        EXPECT_EQ(essai_sch::entier(s.b, s.colonne('S', "T1", "C3"), "colonne", "sequence"), 20u);
        EXPECT_EQ(essai_sch::entier(s.b, s.colonne('S', "T1", "C2"), "colonne", "sequence"), 30u);
        /* The created table and column are linked to the sub-schema's by derivation. */
        ii nouvelle = suivre(s.b, s.t.at("U.NEW"), "table", "le_table_su");
        EXPECT_FALSE(ii_est_nul(&nouvelle));
        EXPECT_EQ(texte(s.b, nouvelle, "table", "nom"), "NEW");
        EXPECT_EQ(suivre(s.b, s.c.at("U.T1.C3"), "colonne", "le_colonne_su").objet, s.colonne('S', "T1", "C3").objet);
        /* The report, word for word where it matters. */
        EXPECT_TRUE(contient(rapport, "\tDescriptor\tNew Value\tOld Value\n\n")) << rapport;
        EXPECT_TRUE(contient(rapport, " \"U.NEW\" added\n")) << rapport;
        EXPECT_TRUE(contient(rapport, " \"U.OLD\" deleted\n")) << rapport;
        EXPECT_TRUE(contient(rapport, " \"U.T1\" \n- ")) << "the owner line once, without action word:\n" << rapport;
        EXPECT_TRUE(contient(rapport, "- Column \"C3\" added\n")) << rapport;
        EXPECT_TRUE(contient(rapport, "\t20\t10\n")) << rapport;
        EXPECT_FALSE(contient(rapport, "X1")) << "a created table's components are not listed:\n" << rapport;
        EXPECT_TRUE(contient(rapport, "\n --------- INTEGRATION COMPLETED --------- ")) << rapport;
        EXPECT_LT(s.b->trans_etat, uint32_t(BD_ETAT_NOMMEE)) << "no named transaction left open";
    });
    EXPECT_TRUE(run.corps_execute);
}

TEST(IntegrationRun, WithoutModifiedValuesTheReportHasOnlyOccurrenceLines)
{
    lancer([&] {
        deux_schemas s;
        preparer(s);
        integ_requete r = s.requete();
        r.options_rapport = INTEG_R_RAPPORT;
        accepter_dialogues(1);
        auto [res, rapport] = integrer(r);
        EXPECT_EQ(res, 1);
        EXPECT_FALSE(contient(rapport, "Descriptor")) << rapport;
        EXPECT_FALSE(contient(rapport, "\t")) << rapport;
        EXPECT_TRUE(contient(rapport, "- Column \"C3\" added\n")) << rapport;
    });
}

TEST(IntegrationRun, AnEvaluationChangesNothingUnlessItIsAccepted)
{
    lancer([&] {
        deux_schemas s;
        preparer(s);
        std::vector<std::string> avant = s.tables('S');
        integ_requete r = s.requete(INTEG_O_EVALUER);
        accepter_dialogues(1);
        auto [res, rapport] = integrer(r);
        EXPECT_EQ(res, 1);
        EXPECT_EQ(s.tables('S'), avant);
        EXPECT_TRUE(contient(rapport, " --------- EVALUATION COMPLETED --------- ")) << rapport;
        EXPECT_TRUE(contient(rapport, "- Column \"C3\" added\n")) << rapport;

        integ_requete r2 = s.requete(INTEG_O_EVALUER);
        accepter_dialogues(1);
        gui_repondre_alerte(REP_OK);    /* "Integration completed." */
        auto [res2, texte2] = integrer(r2, 1);
        EXPECT_EQ(res2, 1);
        EXPECT_EQ(s.tables('S'), (std::vector<std::string>{"NEW(X1)", "T1(C1,C3,C2)"}));
    });
}

TEST(IntegrationRun, AnAutomaticRunEndsTheCallersTransactionWithoutDialogsNorEndLine)
{
    lancer([&] {
        deux_schemas s;
        preparer(s);
        integ_requete r = s.requete(INTEG_O_AUTO);
        /* Automatic propagation stays off while the run changes the schemas. */
        static int pendant = -1;
        r.fin = [](uint32_t) { pendant = propagation_auto_active; };
        bd_log_debut_nommer(s.b, "caller");
        auto [res, rapport] = integrer(r);
        EXPECT_EQ(res, 1);
        EXPECT_EQ(pendant, 0);
        EXPECT_EQ(propagation_auto_active, 1);
        EXPECT_EQ(s.tables('S'), (std::vector<std::string>{"NEW(X1)", "T1(C1,C3,C2)"}));
        EXPECT_FALSE(contient(rapport, "---------")) << rapport;
        EXPECT_LT(s.b->trans_etat, uint32_t(BD_ETAT_NOMMEE)) << "no named transaction left open";
    });
}

/* A cancel (2818) anywhere in the run rolls both sides back and is never shown. */
TEST(IntegrationRun, ACancelRollsBackWithoutAMessage)
{
    lancer([&] {
        deux_schemas s;
        preparer(s);
        std::vector<std::string> avant = s.tables('S');
        gui_journal_effacer();

        integ_requete r = s.requete();
        r.fin = [](uint32_t) { raise_erreur_avec_msg(qor_ctx(), ERR_ANNULE); };
        accepter_dialogues(1);
        int32_t code = code_leve([&] { EXPECT_EQ(integrer(r).first, 0); });
        EXPECT_EQ(code, 0) << "a cancel is not raised again";
        EXPECT_EQ(s.tables('S'), avant);

        /* Cancel in the decision dialog, confirmed. */
        integ_requete r2 = s.requete();
        gui_repondre_dialogue([](fenetre dlg) { simul_presser(dlg, 2); });
        gui_repondre_alerte(REP_OUI);
        EXPECT_EQ(integrer(r2).first, 0);
        EXPECT_EQ(s.tables('S'), avant);
        EXPECT_LT(s.b->trans_etat, uint32_t(BD_ETAT_NOMMEE)) << "no named transaction left open";
        size_t alertes = 0;
        for (const gui_trace& t : gui_journal())
            if (t.genre == "alerte") ++alertes;
        EXPECT_EQ(alertes, 1u) << "only the question of the dialog's Cancel";
    });
}

/* A connector and its foreign key made in the sub-schema reach the super-schema: the connector
** between the counterparts of its tables, the key on the child with its column and its reference
** to the parent's primary key, resolved in the final pass. */
TEST(IntegrationRun, AConnectorAndItsForeignKeyAreAddedWithTheirReferences)
{
    lancer([&] {
        deux_schemas s;
        s.table('S', "P", {"ID"});
        s.table('S', "C", {"ID", "PID"});
        ii pk_s{};
        {
            bd_log_garde g(s.b, "pk");
            bdut_add(s.b, &pk_s, mf::comp("combinaison"));
            lier(s.b, pk_s, "combinaison", "le_repres_velq", s.super);
            lier(s.b, pk_s, "combinaison", "le_table", s.t.at("S.P"));
            entier_poser(s.b, pk_s, "combinaison", "categorie", 0);
            entier_poser(s.b, pk_s, "combinaison", "no_cle", 0);
            g.fin();
        }
        s.table('U', "P", {"ID"}, true);
        s.table('U', "C", {"ID", "PID"}, true);
        {
            bd_log_garde g(s.b, "fk");
            ii pk{}, cn{}, dp{}, dc{}, fk{}, mb{};
            bdut_add(s.b, &pk, mf::comp("combinaison"));
            lier(s.b, pk, "combinaison", "le_repres_velq", s.sous);
            lier(s.b, pk, "combinaison", "le_table", s.t.at("U.P"));
            entier_poser(s.b, pk, "combinaison", "categorie", 0);
            entier_poser(s.b, pk, "combinaison", "no_cle", 0);
            lier(s.b, pk, "combinaison", "le_combinaison_su", pk_s);
            bdut_add(s.b, &cn, mf::comp("connecteur"));
            lier(s.b, cn, "connecteur", "le_repres_velq", s.sous);
            texte_poser(s.b, cn, "connecteur", "nom", "R1");
            for (auto [d, t, autre, enfant] : {std::tuple{&dp, "U.P", "U.C", 0u}, {&dc, "U.C", "U.P", 1u}}) {
                bdut_add(s.b, d, mf::comp("direction"));
                lier(s.b, *d, "direction", "le_repres_velq", s.sous);
                lier(s.b, *d, "direction", "le_connecteur", cn);
                lier(s.b, *d, "direction", "le_table", s.t.at(t));
                lier(s.b, *d, "direction", "le_table_etran", s.t.at(autre));
                entier_poser(s.b, *d, "direction", "est_enfant", enfant);
                entier_poser(s.b, *d, "direction", "extremite", enfant);
            }
            lier(s.b, dp, "direction", "le_direction_src", dc);
            lier(s.b, dc, "direction", "le_direction_src", dp);
            bdut_add(s.b, &fk, mf::comp("combinaison"));
            lier(s.b, fk, "combinaison", "le_repres_velq", s.sous);
            lier(s.b, fk, "combinaison", "le_table", s.t.at("U.C"));
            lier(s.b, fk, "combinaison", "le_direction", dc);
            lier(s.b, fk, "combinaison", "le_combinaison_cv", pk);
            entier_poser(s.b, fk, "combinaison", "categorie", 1);
            entier_poser(s.b, fk, "combinaison", "no_cle", 1);
            bdut_add(s.b, &mb, mf::comp("comb_coln"));
            lier(s.b, mb, "comb_coln", "le_repres_velq", s.sous);
            lier(s.b, mb, "comb_coln", "le_combinaison", fk);
            lier(s.b, mb, "comb_coln", "le_colonne", s.c.at("U.C.PID"));
            lier(s.b, mb, "comb_coln", "le_direction", dc);
            lier(s.b, mb, "comb_coln", "le_colonne_red", s.c.at("U.C.ID"));
            entier_poser(s.b, mb, "comb_coln", "sequence", 10);
            g.fin();
        }
        integ_requete r = s.requete(INTEG_O_CLES_ETRANGERES | INTEG_O_AUTO);
        bd_log_debut_nommer(s.b, "caller");
        auto [res, rapport] = integrer(r);
        EXPECT_EQ(res, 1);
        std::vector<ii> connecteurs = s.essai_sch_membres(s.super, "repres_velq", "les_connecteur");
        ASSERT_EQ(connecteurs.size(), 1u) << rapport;
        std::vector<std::string> tables;
        for (const ii& d : s.essai_sch_membres(connecteurs[0], "connecteur", "les_direction"))
            tables.push_back(texte(s.b, suivre(s.b, d, "direction", "le_table"), "table", "nom") + ">" +
                             texte(s.b, suivre(s.b, d, "direction", "le_table_etran"), "table", "nom"));
        std::sort(tables.begin(), tables.end());
        EXPECT_EQ(tables, (std::vector<std::string>{"C>P", "P>C"}));
        ii fk{};
        for (const ii& k : s.essai_sch_membres(s.t.at("S.C"), "table", "les_combinaison"))
            if (essai_sch::entier(s.b, k, "combinaison", "categorie") == 1) fk = k;
        ASSERT_FALSE(ii_est_nul(&fk)) << rapport;
        EXPECT_EQ(suivre(s.b, fk, "combinaison", "le_combinaison_cv").objet, pk_s.objet);
        std::vector<ii> mbs = s.essai_sch_membres(fk, "combinaison", "les_comb_coln");
        ASSERT_EQ(mbs.size(), 1u);
        EXPECT_EQ(suivre(s.b, mbs[0], "comb_coln", "le_colonne").objet, s.c.at("S.C.PID").objet);
        ii dir = suivre(s.b, fk, "combinaison", "le_direction");
        EXPECT_EQ(suivre(s.b, dir, "direction", "le_table").objet, s.t.at("S.C").objet);
        /* The entry's own links follow to their counterparts, and its column becomes a foreign-key column. */
        EXPECT_EQ(suivre(s.b, mbs[0], "comb_coln", "le_direction").objet, dir.objet);
        EXPECT_EQ(suivre(s.b, mbs[0], "comb_coln", "le_colonne_red").objet, s.c.at("S.C.ID").objet);
        EXPECT_EQ(essai_sch::entier(s.b, s.c.at("S.C.PID"), "colonne", "categorie"), 1u);
    });
}

/* Names the run made twice are repaired at commit, and the repair is reported. */
TEST(IntegrationRun, ACollidingNameGetsTheNextNumberAtCommit)
{
    lancer([&] {
        deux_schemas s;
        s.table('S', "T1", {"C1"});
        s.table('S', "A_1", {"C1"});
        s.table('S', "B_99999999999999999999", {"C1"});     /* beyond any machine integer */
        s.table('U', "T1", {"C1"});
        s.table('U', "A_1", {"C1"});
        s.table('U', "B_99999999999999999999", {"C1"});
        auto garder = [] {
            gui_repondre_dialogue([](fenetre dlg) {
                /* The tables only in the destination stay: "None". */
                simul_liste_choisir(dlg, 13, 0);
                simul_liste_choisir(dlg, 13, 1, 1);
                simul_liste_choisir(dlg, 13, 2, 1);
                fen_evt e{};
                e.w[0] = EV_POPUP_COMMANDE;
                e.w[1] = 19;
                e.w[2] = 2;
                fm_send(dlg, &e);
                simul_presser(dlg, 1);
            });
        };
        /* An evaluation repairs the names as the commit would, and keeps nothing. */
        std::vector<std::string> avant = s.tables('S');
        integ_requete eval = s.requete(INTEG_O_EVALUER);
        garder();
        EXPECT_EQ(integrer(eval).first, 1) << "the duplicates failed the evaluation";
        EXPECT_EQ(s.tables('S'), avant);

        integ_requete r = s.requete();
        garder();
        auto [res, rapport] = integrer(r);
        EXPECT_EQ(res, 1);
        std::vector<std::string> noms;
        for (const std::string& t : s.tables('S')) noms.push_back(t.substr(0, t.find('(')));
        EXPECT_EQ(noms, (std::vector<std::string>{"A_1", "A_2", "B_100000000000000000000", "B_99999999999999999999",
                                                  "T1", "T1_1"}));
        EXPECT_TRUE(contient(rapport, "\"T1\" changed to \"T1_1\"\n")) << rapport;
        EXPECT_TRUE(contient(rapport, "\"A_1\" changed to \"A_2\"\n")) << rapport;
    });
}

/* The scope's descriptors decide what a paired occurrence takes: "Merge (skeleton)" renames the
** destination's table but leaves its alias and coded name, "Replace" and "Merge" take the source's. */
TEST(IntegrationRun, APairedTableTakesTheDescriptorsItsScopeModifies)
{
    const std::pair<uint32_t, bool> cas_[] = {
        {SCOPE_FUSION_SQUELETTE, false}, {SCOPE_REMPLACER, true}, {SCOPE_FUSION, true}};
    for (const auto& [portee, pris] : cas_) {
        SCOPED_TRACE(portee);
        qor_run run = lancer([&] {
            deux_schemas s;
            s.table('S', "T1", {"C1:10"});
            s.table('U', "T1", {"C1:10"}, true);
            bd_log_garde g(s.b, "names");
            for (auto [cote, suffixe] : {std::pair{"S.T1", "_D"}, {"U.T1", "_S"}}) {
                texte_poser(s.b, s.t.at(cote), "table", "alias", std::string("ALIAS") + suffixe);
                texte_poser(s.b, s.t.at(cote), "table", "nom_code", std::string("CODE") + suffixe);
            }
            texte_poser(s.b, s.t.at("U.T1"), "table", "nom", "T1_S");
            g.fin();
            bd_log_reset(s.b);
            integ_requete r = s.requete();
            scope_etat_predefini(&r.portee, s.b, &s.m.projet, portee);
            accepter_dialogues(3);
            auto [res, rapport] = integrer(r);
            gui_repondeurs_effacer();
            EXPECT_EQ(res, 1);
            const ii t = s.t.at("S.T1");
            EXPECT_EQ(texte(s.b, t, "table", "nom"), "T1_S");
            EXPECT_EQ(texte(s.b, t, "table", "alias"), pris ? "ALIAS_S" : "ALIAS_D") << rapport;
            EXPECT_EQ(texte(s.b, t, "table", "nom_code"), pris ? "CODE_S" : "CODE_D") << rapport;
        });
        EXPECT_TRUE(run.corps_execute);
    }
}

/* A scope whose column length is unchecked for modified occurrences: the paired C2 keeps its
** length while the added C3 takes the source's. */
TEST(IntegrationRun, ADescriptorUncheckedForModificationLeavesAPairedColumnAlone)
{
    qor_run run = lancer([&] {
        deux_schemas s;
        preparer(s);
        integ_requete r = s.requete();
        scope_etat_predefini(&r.portee, s.b, &s.m.projet, SCOPE_REMPLACER);
        scope_attr_set(&r.portee, attr("colonne", "longueur"), SCOPE_D_AJOUT);
        accepter_dialogues(1);
        auto [res, rapport] = integrer(r);
        EXPECT_EQ(res, 1);
        EXPECT_EQ(s.tables('S'), (std::vector<std::string>{"NEW(X1)", "T1(C1,C3,C2)"}));
        EXPECT_EQ(essai_sch::entier(s.b, s.colonne('S', "T1", "C2"), "colonne", "longueur"), 10u) << rapport;
        EXPECT_EQ(essai_sch::entier(s.b, s.colonne('S', "T1", "C3"), "colonne", "longueur"), 4u) << rapport;
        EXPECT_FALSE(contient(rapport, "\t20\t10\n")) << rapport;
    });
    EXPECT_TRUE(run.corps_execute);
}

/* Every descriptor a scope names is displayed in the meta-model: one that is not would be
** integrated whatever its scope says. */
TEST(IntegrationRun, EveryDescriptorAScopeNamesIsDisplayed)
{
    lancer([&] {
        for (const integ_ligne_nom& l : integ_descripteurs_noms())
            for (const integ_descr_nom& d : l.compares) {
                const meta_attr* a = attr(l.comp, d.nom);
                ASSERT_NE(a, nullptr) << l.comp << "." << d.nom;
                EXPECT_TRUE(a->affiche) << l.comp << "." << d.nom;
            }
    }, {}, true);
}

TEST(IntegrationRun, TheConceptTableFindsItsRowsAndRefusesOthers)
{
    lancer([&] {
        EXPECT_EQ(integ_concept_index(mf::comp("file_stogroup")), 38u);
        EXPECT_EQ(integ_concept_index(mf::comp("table")), 9u);
        EXPECT_EQ(code_leve([&] { integ_concept_index(mf::comp("projet")); }), ERR_INTEG_CONCEPT);
        EXPECT_EQ(integ_concept_lien_get(INTEG_PART, nullptr, nullptr), attr("part", "le_repres_velq"));
        /* Unpaired rows: "Add" on the source side, "Delete" on the destination side, within the scope. */
        EXPECT_EQ(integ_operation_defaut(INTEG_INTEGRER, 7, 0), INTEG_AJOUTER);
        EXPECT_EQ(integ_operation_defaut(INTEG_INTEGRER, 7, 1), INTEG_SUPPRIMER);
        EXPECT_EQ(integ_operation_defaut(INTEG_INTEGRER, SCOPE_C_AJOUT, 1), INTEG_AUCUNE);
        EXPECT_EQ(integ_operation_defaut(INTEG_REMPLACER, 0, 1), INTEG_SUPPRIMER);
        EXPECT_EQ(integ_operation_defaut(INTEG_DIFF_INTERACTIF, 7, 0), INTEG_DIFF_SOURCE);
    }, {}, true);
}

/* A connector whose parent end lies on the other table in the destination: the
** relationship columns the destination ends with state the source's relation,
** each column on the side its parent end says. */
TEST(IntegrationRun, AReversedConnectorKeepsTheRelationOfItsColumns)
{
    lancer([&] {
        deux_schemas s;
        s.table('S', "P", {"A"});
        s.table('S', "C", {"B"});
        s.table('U', "P", {"A"}, true);
        s.table('U', "C", {"B"}, true);
        ii cs = s.connecteur('S', "R", "C", "P");          /* the destination's parent end on C */
        ii cu = s.connecteur('U', "R", "P", "C");
        auto direction = [&](const ii& cn, const char* table) {
            for (const ii& d : s.essai_sch_membres(cn, "connecteur", "les_direction"))
                if (texte(s.b, suivre(s.b, d, "direction", "le_table"), "table", "nom") == table) return d;
            return ii{};
        };
        auto relation = [&](const ii& cn, const ii& c1, const ii& c2, uint32_t op) {
            ii r{};
            bdut_add(s.b, &r, mf::comp("rel_coln"));
            lier(s.b, r, "rel_coln", "le_connecteur", cn);
            lier(s.b, r, "rel_coln", "le_colonne1", c1);
            lier(s.b, r, "rel_coln", "le_colonne2", c2);
            entier_poser(s.b, r, "rel_coln", "op_relation", op);
        };
        {
            bd_log_garde g(s.b, "relations");
            for (const char* t : {"P", "C"}) {
                lier(s.b, direction(cu, t), "direction", "le_direction_su", direction(cs, t));
                for (const ii& cn : {cs, cu}) entier_poser(s.b, direction(cn, t), "direction", "est_non_cle", 1);
            }
            /* Each master column first: "P.A < C.B" (2) on both sides, read from C as "C.B > P.A" (4). */
            relation(cu, s.c.at("U.P.A"), s.c.at("U.C.B"), 2);
            relation(cs, s.c.at("S.C.B"), s.c.at("S.P.A"), 4);
            g.fin();
            bd_log_reset(s.b);
        }
        for (const ii& cn : {cs, cu}) ASSERT_EQ(s.essai_sch_membres(cn, "connecteur", "les_rel_coln").size(), 1u);
        integ_requete r = s.requete();
        accepter_dialogues(2);
        auto [res, rapport] = integrer(r);
        EXPECT_EQ(res, 1) << rapport;
        /* The relation as "P.A op C.B", whichever column comes first. */
        auto lue = [&](const ii& rc) {
            static const uint32_t MIROIR[6] = {0, 1, 4, 5, 2, 3};
            ii c1 = suivre(s.b, rc, "rel_coln", "le_colonne1");
            uint32_t op = essai_sch::entier(s.b, rc, "rel_coln", "op_relation");
            std::string t1 = texte(s.b, suivre(s.b, c1, "colonne", "le_table"), "table", "nom");
            return t1 == "P" ? op : MIROIR[op];
        };
        std::vector<ii> rs = s.essai_sch_membres(cs, "connecteur", "les_rel_coln");
        ASSERT_EQ(rs.size(), 1u) << rapport;
        EXPECT_EQ(lue(rs[0]), 2u) << "P.A < C.B, as in the source";
        /* The parent end came over with the directions' values: the master column is first again. */
        ii parent = essai_sch::entier(s.b, direction(cs, "P"), "direction", "est_enfant") ? direction(cs, "C")
                                                                                          : direction(cs, "P");
        ii maitre = suivre(s.b, parent, "direction", "le_table");
        EXPECT_EQ(suivre(s.b, suivre(s.b, rs[0], "rel_coln", "le_colonne1"), "colonne", "le_table").objet, maitre.objet);
        /* Each end stays derived from the end on the same table, as the pair was crossed. */
        for (const char* t : {"P", "C"})
            EXPECT_EQ(suivre(s.b, direction(cu, t), "direction", "le_direction_su").objet, direction(cs, t).objet) << t;
    });
}

/* A table made in the sub-schema and carried up to its super-schema: the sub-schema's
** table is linked to the new one, which clears its bridge identifier, so the new table
** must carry it or the dictionary's identity of the table is lost. */
TEST(IntegrationRun, ATableCarriedUpKeepsItsBridgeIdentifier)
{
    lancer([&] {
        deux_schemas s;
        ii nouvelle = s.table('U', "NEW", {"X1"});
        {
            bd_log_garde g(s.b, "bridge");
            texte_poser(s.b, nouvelle, "table", "id_pont", "HVK-42");
            g.fin();
            bd_log_reset(s.b);
        }
        integ_requete r = s.requete(INTEG_O_AUTO);
        bd_log_debut_nommer(s.b, "caller");
        auto [res, rapport] = integrer(r);
        EXPECT_EQ(res, 1) << rapport;
        ii haut{};
        for (const ii& x : s.essai_sch_membres(s.super, "repres_velq", "les_table"))
            if (texte(s.b, x, "table", "nom") == "NEW") haut = x;
        ASSERT_FALSE(ii_est_nul(&haut)) << rapport;
        EXPECT_EQ(suivre(s.b, nouvelle, "table", "le_table_su").objet, haut.objet);
        EXPECT_EQ(texte(s.b, haut, "table", "id_pont"), "HVK-42");
        EXPECT_EQ(texte(s.b, nouvelle, "table", "id_pont"), "<null>");
    });
}

/* Across two trees no derivation link clears anything: a table created on the derived
** side takes the bridge identifier of the table it is derived from by time stamp. */
TEST(IntegrationRun, ATableCreatedAcrossTreesTakesItsOriginsBridgeIdentifier)
{
    lancer([&] {
        modele a = modele_creer(0, 0), b = modele_creer(1, 1, "NEW");
        ii tb = s_tables(b)[0];
        {
            bd_log_garde g(b.base, "bridge");
            texte_poser(b.base, tb, "table", "id_pont", "HVK-7");
            const meta_attr* ts = attr("repres_velq", "s_ts_super");
            bd_valeur v{};
            v.type = ts->pmtype;
            const uint64_t t = bd_get_ts(b.base, &b.schema);
            std::memcpy(bd_val(&v), &t, std::min<size_t>(sizeof t, v.type->longueur));
            bdut_modifier(a.base, &a.schema, ts, &v);
            g.fin();
            bd_log_reset(b.base);
        }
        integ_requete r;
        r.base_source = b.base;
        r.base_destination = a.base;
        r.schema_source = b.schema;
        r.schema_destination = a.schema;
        r.options = INTEG_O_AUTO;
        r.options_rapport = INTEG_R_RAPPORT;
        r.portee.defaut = 7;
        bd_log_debut_nommer(a.base, "caller");
        auto [res, rapport] = integrer(r);
        EXPECT_EQ(res, 1) << rapport;
        std::vector<ii> ta = s_tables(a);
        ASSERT_EQ(ta.size(), 1u) << rapport;
        EXPECT_EQ(texte(a.base, ta[0], "table", "id_pont"), "HVK-7");
    });
}

/* Action categories live with the root schema of a tree: an action carried into another
** tree takes that tree's category of the same kind, or a copy made under its root when it
** has none, never the source tree's own. */
TEST(IntegrationRun, AnActionCarriedAcrossTreesTakesItsTreesOwnCategory)
{
    lancer([&] {
        modele a = modele_creer(0, 0), b = modele_creer(1, 1, "T");
        auto categories = [&](const modele& m) {
            std::vector<ii> v;
            ii x{};
            ii_enum e;
            ii_enum_debut(m.base, &e, 0, &m.schema, attr("repres_velq", "les_categ_action"), &x);
            while (ii_enum_suivant(&e)) v.push_back(x);
            ii_enum_fin(&e);
            return v;
        };
        std::vector<ii> kb = categories(b), ka = categories(a);
        ASSERT_FALSE(kb.empty());
        const uint32_t cat = essai_sch::entier(b.base, kb[0], "categ_action", "categorie");
        ii tb = s_tables(b)[0], nouvelle{};
        {
            bd_log_garde g(b.base, "actions");
            /* A category only the source tree has. */
            bdut_add(b.base, &nouvelle, mf::comp("categ_action"));
            lier(b.base, nouvelle, "categ_action", "le_repres_velq", b.schema);
            texte_poser(b.base, nouvelle, "categ_action", "nom", "ONLY_B");
            entier_poser(b.base, nouvelle, "categ_action", "categorie", 9999);
            for (auto [nom, k] : {std::pair{"A1", kb[0]}, {"A2", nouvelle}}) {
                ii x{};
                bdut_add(b.base, &x, mf::comp("action"));
                lier(b.base, x, "action", "le_repres_velq", b.schema);
                lier(b.base, x, "action", "le_table", tb);
                lier(b.base, x, "action", "le_categ_action", k);
                texte_poser(b.base, x, "action", "nom", nom);
            }
            const meta_attr* ts = attr("repres_velq", "s_ts_super");
            bd_valeur v{};
            v.type = ts->pmtype;
            const uint64_t t = bd_get_ts(b.base, &b.schema);
            std::memcpy(bd_val(&v), &t, std::min<size_t>(sizeof t, v.type->longueur));
            bdut_modifier(a.base, &a.schema, ts, &v);
            g.fin();
            bd_log_reset(b.base);
        }
        integ_requete r;
        r.base_source = b.base;
        r.base_destination = a.base;
        r.schema_source = b.schema;
        r.schema_destination = a.schema;
        r.options = INTEG_O_AUTO;
        r.options_rapport = INTEG_R_RAPPORT;
        r.portee.defaut = 7;
        bd_log_debut_nommer(a.base, "caller");
        auto [res, rapport] = integrer(r);
        EXPECT_EQ(res, 1) << rapport;
        std::vector<ii> ta = s_tables(a);
        ASSERT_EQ(ta.size(), 1u) << rapport;
        std::map<std::string, ii> actions;
        ii x{};
        ii_enum e;
        ii_enum_debut(a.base, &e, 0, &ta[0], attr("table", "les_action"), &x);
        while (ii_enum_suivant(&e)) actions[texte(a.base, x, "action", "nom")] = x;
        ii_enum_fin(&e);
        ASSERT_EQ(actions.size(), 2u) << rapport;
        ii k1 = suivre(a.base, actions["A1"], "action", "le_categ_action");
        EXPECT_EQ(suivre(a.base, k1, "categ_action", "le_repres_velq").objet, a.schema.objet);
        EXPECT_EQ(essai_sch::entier(a.base, k1, "categ_action", "categorie"), cat);
        ii k2 = suivre(a.base, actions["A2"], "action", "le_categ_action");
        EXPECT_EQ(suivre(a.base, k2, "categ_action", "le_repres_velq").objet, a.schema.objet);
        EXPECT_EQ(texte(a.base, k2, "categ_action", "nom"), "ONLY_B");
        EXPECT_EQ(categories(a).size(), ka.size() + 1) << "one copy of the missing category, under A's root";
        EXPECT_EQ(categories(b).size(), kb.size() + 1) << "the source tree keeps its own";
    });
}

/* A physical run (synchronisation) names a connector by the table its child end refers
** to: an added connector's line names it so, from the source connector (the destination's
** copy has no directions yet when its line is written, and the run failed on it). */
TEST(IntegrationRun, APhysicalRunReportsAnAddedConnectorByItsReferencedTable)
{
    lancer([&] {
        deux_schemas s;
        s.table('S', "P", {"ID"});
        s.table('S', "C", {"PID"});
        s.table('U', "P", {"ID"}, true);
        s.table('U', "C", {"PID"}, true);
        s.connecteur('U', "R1", "P", "C");
        /* A connector with no child end is named by its own name. */
        ii r2 = s.connecteur('U', "R2", "C", "P");
        {
            bd_log_garde g(s.b, "no child");
            for (const ii& d : s.essai_sch_membres(r2, "connecteur", "les_direction"))
                entier_poser(s.b, d, "direction", "est_enfant", 0);
            g.fin();
            bd_log_reset(s.b);
        }
        integ_requete r = s.requete(INTEG_O_AUTO | INTEG_O_PHYSIQUE);
        bd_log_debut_nommer(s.b, "caller");
        auto [res, rapport] = integrer(r);
        EXPECT_EQ(res, 1) << rapport;
        EXPECT_TRUE(contient(rapport, "Foreign combination \"P\" added\n")) << rapport;
        EXPECT_TRUE(contient(rapport, "Foreign combination \"R2\" added\n")) << rapport;
        EXPECT_FALSE(contient(rapport, "\"R1\"")) << rapport;
        EXPECT_EQ(s.essai_sch_membres(s.super, "repres_velq", "les_connecteur").size(), 2u);
    });
}

/* A column's members carried up from the sub-schema: a format renamed there
** is the same format (its derivation link pairs it, not its name), and the
** values "y" and "Y" are two values, even where the scope modifies nothing. */
TEST(IntegrationRun, AColumnsFormatsPairByTheirLinkAndItsValuesByTheirExactValue)
{
    lancer([&] {
        deux_schemas s;
        s.table('S', "T1", {"C1"});
        s.table('U', "T1", {"C1"}, true);
        const ii cs = s.c.at("S.T1.C1"), cu = s.c.at("U.T1.C1");
        ii fs = membre_colonne(s, 'S', cs, "svw_format", "checktext", "F1", "fontname", "Arial", 0);
        ii fu = membre_colonne(s, 'U', cu, "svw_format", "checktext", "F1 renamed", "fontname", "Courier", 0, &fs);
        membre_colonne(s, 'S', cs, "valeur_col", "valeur", "Y", "description", "upper", 10);
        membre_colonne(s, 'U', cu, "valeur_col", "valeur", "y", "description", "lower", 10);
        membre_colonne(s, 'U', cu, "valeur_col", "valeur", "Y", "description", "upper", 20);
        integ_requete r = s.requete();
        accepter_dialogues(1);
        auto [res, rapport] = integrer(r);
        EXPECT_EQ(res, 1);
        ASSERT_TRUE(bd_pii_existe(s.b, &fs)) << "the super-schema's format was deleted and made again:\n" << rapport;
        EXPECT_EQ(texte(s.b, fs, "svw_format", "checktext"), "F1 renamed");
        EXPECT_EQ(texte(s.b, fs, "svw_format", "fontname"), "Courier");
        EXPECT_EQ(suivre(s.b, fu, "svw_format", "le_svw_format_su").objet, fs.objet);
        EXPECT_TRUE(contient(rapport, "- - Column value \"y\" added\n")) << rapport;
        EXPECT_FALSE(contient(rapport, "\"Y\" added")) << rapport;

        /* Without the right to modify, a value paired by case would stay "Y" and "Y" would come twice. */
        s.table('S', "T2", {"C1"});
        s.table('U', "T2", {"C1"}, true);
        const ii c2 = s.c.at("S.T2.C1"), c2u = s.c.at("U.T2.C1");
        membre_colonne(s, 'S', c2, "valeur_col", "valeur", "Y", "description", "upper", 10);
        membre_colonne(s, 'U', c2u, "valeur_col", "valeur", "y", "description", "lower", 10);
        membre_colonne(s, 'U', c2u, "valeur_col", "valeur", "Y", "description", "upper", 20);
        integ_requete r2 = s.requete();
        r2.portee.defaut = SCOPE_C_AJOUT | SCOPE_C_SUPPR;
        accepter_dialogues(1);
        EXPECT_EQ(integrer(r2).first, 1);
        std::vector<std::string> valeurs;
        for (const ii& x : s.essai_sch_membres(c2, "colonne", "les_valeur_col"))
            valeurs.push_back(texte(s.b, x, "valeur_col", "valeur") + "=" + texte(s.b, x, "valeur_col", "description"));
        std::sort(valeurs.begin(), valeurs.end());
        EXPECT_EQ(valeurs, (std::vector<std::string>{"Y=upper", "y=lower"}));
    });
}
