/*
** A whole generation on a small model: tables, columns, a key and an index
** get coded names from the tool's template file, names that come out alike
** get numbers and are reported, Partial keeps and avoids the names already
** given, one undo takes the run back; the words report lists what the
** dictionary lacks in a form that loads back as a dictionary; a template
** file lacking a rule's template is refused.
*/
#include "noms_test.h"

#include <filesystem>

using namespace essai;

namespace {

/* The record of a run on the model's schema, with the tool's template file. */
noms_codes_ctx* record_creer(const modele& m)
{
    prefs_ecrire(PREF_TEXTE, PREF_NC_GABARIT, QOR_CNG_TPL, 1);
    noms_codes_ctx* r = nullptr;
    EXPECT_EQ(noms_codes_ctx_creer(&r, m.base, &m.schema, &m.projet, noms_codes_crochets_appli()), 1);
    if (r) {
        EXPECT_EQ(r->gabarits_charges, 1);
    }
    return r;
}

void statut_poser(noms_codes_ctx* r, std::initializer_list<const char*> gabarits, uint32_t statut)
{
    for (const char* g : gabarits) {
        noms_codes_regle* x = regle_de(r, g);
        ASSERT_NE(x, nullptr) << g;
        x->statut = statut;
    }
}

std::string code(const modele_noms& n, const ii& o, const char* c) { return texte(n.m.base, o, c, "nom_code"); }

}  // namespace

TEST(Generation, GivesCodedNamesReportsSuffixesAndUndoesInOneStep)
{
    qor_run run = lancer([&] {
        modele_noms n = modele_noms_creer();
        noms_codes_ctx* r = record_creer(n.m);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(noms_codes_generation_possible(r), 0);   /* every rule Disabled */
        statut_poser(r, {"CNG_Table", "CNG_Column", "CNG_PrimaryCombination", "CNG_Index"}, NC_COMPLET);
        EXPECT_EQ(noms_codes_generation_possible(r), 1);
        rapports vus;
        EXPECT_EQ(noms_codes_executer(r), 0);               /* a suffix was added */
        EXPECT_EQ(code(n, n.t1, "table"), "Cus");
        EXPECT_EQ(code(n, n.t2, "table"), "CUS1");           /* tables are unique per schema */
        EXPECT_EQ(code(n, n.c11, "colonne"), "Cus_Nam");
        EXPECT_EQ(code(n, n.c12, "colonne"), "Cus_Num");
        EXPECT_EQ(code(n, n.c21, "colonne"), "Cus_Nam");     /* columns per table */
        EXPECT_EQ(code(n, n.cle, "combinaison"), "PK_Cus");
        EXPECT_EQ(code(n, n.index, "index"), "IX_Cus_Nam");
        std::string rapport = vus.texte("Conflicts in Coded Names Generation ");
        EXPECT_EQ(rapport.rfind("Coded names were generated, but a suffix was added", 0), 0u) << rapport;
        EXPECT_NE(rapport.find("Concept: TABLE\n\nName: CUSTOMERS\nCoded Name Generated:CUS1\n\n"), std::string::npos)
            << rapport;
        EXPECT_EQ(rapport.find("Concept: COLUMN"), std::string::npos);

        bd_log_undo(n.m.base);
        for (auto [o, c] : {std::pair{&n.t1, "table"}, std::pair{&n.t2, "table"}, std::pair{&n.c11, "colonne"},
                            std::pair{&n.c21, "colonne"}, std::pair{&n.cle, "combinaison"}, std::pair{&n.index, "index"}})
            EXPECT_EQ(code(n, *o, c), "<null>");

        /* Partial keeps a name already given and steers the others around it,
        ** quotes left aside; upper case applies after the uniqueness test. */
        {
            bd_log_garde t(n.m.base, "nom");
            texte_poser(n.m.base, n.t2, "table", "nom_code", "\"CUS\"");
            t.fin();
        }
        noms_codes_regle* tables = regle_de(r, "CNG_Table");
        tables->statut = NC_PARTIEL;
        tables->casse = NC_CASSE_MAJ;
        statut_poser(r, {"CNG_Column", "CNG_PrimaryCombination", "CNG_Index"}, NC_DESACTIVE);
        vus.vus.clear();
        EXPECT_EQ(noms_codes_executer(r), 0);
        EXPECT_EQ(code(n, n.t2, "table"), "\"CUS\"");
        EXPECT_EQ(code(n, n.t1, "table"), "CUS1");

        /* Complete clears them first: no suffix then, and no report. */
        tables->statut = NC_COMPLET;
        tables->casse = NC_CASSE_INCHANGEE;
        vus.vus.clear();
        r->guillemets = 1;
        EXPECT_EQ(noms_codes_executer(r), 0);
        EXPECT_EQ(code(n, n.t1, "table"), "\"Cus\"");
        EXPECT_EQ(code(n, n.t2, "table"), "\"CUS1\"");
        {
            bd_log_garde t(n.m.base, "renommer");
            texte_poser(n.m.base, n.t2, "table", "nom", "Order");
            t.fin();
        }
        vus.vus.clear();
        EXPECT_EQ(noms_codes_executer(r), 1);
        EXPECT_TRUE(vus.vus.empty());
        EXPECT_EQ(code(n, n.t2, "table"), "\"Ord\"");
        noms_codes_ctx_liberer(r, 1);
    });
    EXPECT_EQ(run.statut, 0);
}

TEST(Generation, CancellingTheProgressRollsBackSilently)
{
    qor_run run = lancer([&] {
        modele_noms n = modele_noms_creer();
        noms_codes_ctx* r = record_creer(n.m);
        ASSERT_NE(r, nullptr);
        statut_poser(r, {"CNG_Table", "CNG_Column"}, NC_COMPLET);
        {
            bd_log_garde t(n.m.base, "nom");
            texte_poser(n.m.base, n.t1, "table", "nom_code", "KEEP");
            t.fin();
        }
        /* Cancel is pressed once the run is under way: when its report opens. */
        bool montre = false;
        es_set_visionneuse({[](contexte_module*, es_flux*, void*, const char*, int32_t) -> void* {
                                simul_progression_annuler(qor_ctx());
                                return nullptr;
                            },
                            [&](contexte_module*, es_flux*, const std::string&) { montre = true; }});
        testing::internal::CaptureStderr();
        EXPECT_EQ(noms_codes_executer(r), 0);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        es_set_visionneuse({});
        EXPECT_EQ(n.m.base->trans_etat, uint32_t(BD_ETAT_AUCUNE));
        /* Complete cleared the name before the first occurrence: the rollback gave it back. */
        EXPECT_EQ(code(n, n.t1, "table"), "KEEP");
        EXPECT_EQ(code(n, n.c11, "colonne"), "<null>");
        EXPECT_FALSE(montre);
        noms_codes_ctx_liberer(r, 1);
    });
    EXPECT_EQ(run.statut, 0);
}

TEST(Generation, AnErrorInATemplateTakesBackTheWholeRunAndGoesOn)
{
    qor_run run = lancer([&] {
        modele_noms n = modele_noms_creer();
        /* The column template contains itself: running it raises, after the tables were named. */
        std::string tpl = lire_fichier(QOR_CNG_TPL);
        size_t p = tpl.find("CNG_Column ");
        ASSERT_NE(p, std::string::npos);
        tpl.replace(p, tpl.find('\n', p) - p, "CNG_Column TEMPL \"$CNG_Column;\";");
        fichier_ecrire("boucle.tpl", tpl);
        prefs_ecrire(PREF_TEXTE, PREF_NC_GABARIT, "boucle.tpl", 1);
        noms_codes_ctx* r = nullptr;
        ASSERT_EQ(noms_codes_ctx_creer(&r, n.m.base, &n.m.schema, &n.m.projet, noms_codes_crochets_appli()), 1);
        ASSERT_EQ(r->gabarits_charges, 1);
        statut_poser(r, {"CNG_Table", "CNG_Column"}, NC_COMPLET);
        rapports vus;
        EXPECT_EQ(code_leve([&] { noms_codes_executer(r); }), TEMPL_ERR_PROFONDEUR);
        EXPECT_EQ(n.m.base->trans_etat, uint32_t(BD_ETAT_AUCUNE));
        EXPECT_EQ(code(n, n.t1, "table"), "<null>");
        EXPECT_TRUE(vus.vus.empty());
        noms_codes_ctx_liberer(r, 1);
    });
    EXPECT_EQ(run.statut, 0);
}

TEST(Generation, WordsReportListsWhatTheDictionaryLacksAsADictionary)
{
    qor_run run = lancer([&] {
        modele_noms n = modele_noms_creer();
        {
            bd_log_garde t(n.m.base, "nom");
            texte_poser(n.m.base, n.c12, "colonne", "nom", "Customer Prix-\xE2\x82\xAC 12345678901");
            t.fin();
        }
        fichier_ecrire("d.vqd", "DIC=\ncustomer = CUS\n");
        prefs_ecrire(PREF_TEXTE, PREF_NC_DICO, "d.vqd", 1);
        noms_codes_ctx* r = record_creer(n.m);
        ASSERT_NE(r, nullptr);
        ASSERT_EQ(r->dico.size(), 1u);
        rapports vus;
        mots_sans_abreviation_rapport(r);
        std::string rapport = vus.texte("Report");
        ASSERT_EQ(rapport.rfind("DIC=\n\n", 0), 0u) << rapport;
        for (const char* mot : {"\nName\n", "\nCUSTOMERS\n", "\nIX\n", "\nPK\n", "\nOWNER\n", "\n\"Prix-\xE2\x82\xAC\"\n",
                                "\n\"12345678901\"\n"})
            EXPECT_NE(rapport.find(mot), std::string::npos) << mot << rapport;
        EXPECT_EQ(rapport.find("\nCustomer\n"), std::string::npos);
        /* Completed with an abbreviation a line, it loads as a dictionary. */
        std::string complete = "DIC=\n";
        size_t p = rapport.find("\n\n") + 2;
        size_t nb = 0;
        for (size_t q; (q = rapport.find('\n', p)) != std::string::npos; p = q + 1, ++nb)
            complete += rapport.substr(p, q - p) + " = A" + std::to_string(nb) + "\n";
        fichier_ecrire("complet.vqd", complete);
        prefs_ecrire(PREF_TEXTE, PREF_NC_DICO, "complet.vqd", 1);
        ASSERT_EQ(abreviations_charger(r, 0), 0);
        EXPECT_EQ(r->dico.size(), nb);
        char t[241] = "prix-\xE2\x82\xAC";
        EXPECT_EQ(abreviation_chercher(r, t), 0);
        char nombre[241] = "12345678901";   /* a number to the reader, past 32 bits */
        EXPECT_EQ(abreviation_chercher(r, nombre), 0);
        noms_codes_ctx_liberer(r, 1);
    });
    EXPECT_EQ(run.statut, 0);
}

TEST(Generation, ATemplateFileLackingARulesTemplateIsRefused)
{
    qor_run run = lancer([&] {
        modele m = modele_creer(1, 1);
        fichier_ecrire("court.tpl", "CNG_Table ATTR nom;\nCNG_Column ATTR nom;\n");
        prefs_ecrire(PREF_TEXTE, PREF_NC_GABARIT, "court.tpl", 1);
        rapports vus;
        noms_codes_ctx* r = nullptr;
        testing::internal::CaptureStderr();
        ASSERT_EQ(noms_codes_ctx_creer(&r, m.base, &m.schema, &m.projet, noms_codes_crochets_appli()), 1);
        std::string dit = testing::internal::GetCapturedStderr();
        EXPECT_EQ(r->gabarits_charges, 0);
        EXPECT_NE(dit.find("The template \"court.tpl\" cannot be used."), std::string::npos) << dit;
        std::string erreurs = vus.texte("Errors in the template file.");
        EXPECT_NE(erreurs.find("Variable \"CNG_Action\" not defined."), std::string::npos) << erreurs;
        EXPECT_EQ(erreurs.find("CNG_Table"), std::string::npos);
        /* Not asked: the preference is forgotten and the file dialog (cancelled here) asked. */
        char pref[256] = {};
        EXPECT_NE(prefs_lire(PREF_TEXTE, PREF_NC_GABARIT, pref, sizeof pref), PREFS_OK);
        EXPECT_EQ(noms_codes_generation_possible(r), 0);
        /* Asked for, the right file replaces nothing until it is whole. */
        fic_script_ajouter(QOR_CNG_TPL);
        gabarit_noms_codes_charger(r, NC_DEMANDER);
        EXPECT_EQ(r->gabarits_charges, 1);
        EXPECT_EQ(r->gabarit_chemin, QOR_CNG_TPL);
        noms_codes_ctx_liberer(r, 1);
    });
    EXPECT_EQ(run.statut, 0);
}

TEST(Generation, WithoutAChosenFileTheTemplateFileBesideTheProgramIsLoaded)
{
    qor_run run = lancer([&] {
        modele m = modele_creer(1, 1);
        prefs_supprimer(PREF_NC_GABARIT);
        noms_codes_ctx* r = nullptr;
        ASSERT_EQ(noms_codes_ctx_creer(&r, m.base, &m.schema, &m.projet, noms_codes_crochets_appli()), 1);
        EXPECT_EQ(r->gabarits_charges, 1);
        EXPECT_EQ(std::filesystem::path(r->gabarit_chemin).filename(), "CNG.tpl");
        noms_codes_ctx_liberer(r, 1);
    });
    EXPECT_EQ(run.statut, 0);
}
