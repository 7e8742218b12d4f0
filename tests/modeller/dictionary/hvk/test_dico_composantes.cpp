/*
** A model handed to the dictionary and back: Update Components writes one
** component per table and one characteristic per column, keyed so that a
** second run adds nothing and follows renames and deletions; the tables'
** category is made once and found again by its fixed key; a component-set
** file is written and the model keeps nothing of it, even when the build
** fails.  A component dropped on a diagram fits a table (update, exact,
** unique coded names with the report's warning), makes a new one, and
** keeps one link per category; a data structure dropped without one says
** so in the report.  The common item verification asks as the options say.
*/
#include "dico_test.h"

#include "modeller/diagram/diagramme.h"
#include "modeller/shell/depot_aides.h"
#include "modeller/targethost/cible_hote.h"

using namespace essai;

namespace {

ii table_nommee(bd_base* b, const ii& schema, const char* nom)
{
    ii t{};
    ii_enum e;
    ii_enum_debut(b, &e, 0, &schema, attr("repres_velq", "les_table"), &t);
    while (ii_enum_suivant(&e))
        if (texte(b, t, "table", "nom") == nom) break;
    ii_enum_fin(&e);
    return t;
}

ii colonne_nommee(bd_base* b, const ii& table, const char* nom)
{
    ii c{};
    ii_enum e;
    ii_enum_debut(b, &e, 0, &table, attr("table", "les_colonne"), &c);
    bool trouvee = false;
    while (!trouvee && ii_enum_suivant(&e)) trouvee = texte(b, c, "colonne", "nom") == nom;
    ii_enum_fin(&e);
    if (!trouvee) c = ii{};
    return c;
}

/* "T1(C1,C2)" for every component of the model, with its characteristics. */
std::vector<std::string> composantes(bd_base* b, const ii& represent)
{
    std::vector<std::string> r;
    ii c{};
    ii_enum e;
    ii_enum_debut(b, &e, 0, &represent, attr("represent", "les_composante"), &c);
    while (ii_enum_suivant(&e)) {
        std::string s = texte(b, c, "composante", "nom") + "(";
        const std::vector<std::string> n = noms(b, c, "composante", "les_caract", "caract");
        for (size_t i = 0; i < n.size(); ++i) s += (i ? "," : "") + n[i];
        r.push_back(s + ")");
    }
    ii_enum_fin(&e);
    std::sort(r.begin(), r.end());
    return r;
}

/* A component of the model's project with characteristics {name, coded name, sequence}. */
ii composante_creer(const modele& m, const char* nom,
                    std::vector<std::tuple<const char*, const char*, uint32_t>> caracts, const ii* ensemble = nullptr)
{
    bd_base* b = m.base;
    ii c{};
    changer(b, [&] {
        bdut_add(b, &c, mf::comp("composante"));
        lier(b, c, "composante", "le_projet", m.projet);
        lier(b, c, "composante", "le_represent", ensemble ? *ensemble : m.represent);
        texte_poser(b, c, "composante", "nom", nom);
        for (const auto& [n, code, seq] : caracts) {
            ii x{};
            bdut_add(b, &x, mf::comp("caract"));
            lier(b, x, "caract", "le_projet", m.projet);
            lier(b, x, "caract", "le_composante", c);
            texte_poser(b, x, "caract", "nom", n);
            if (code) texte_poser(b, x, "caract", "nom_code", code);
            entier_poser(b, x, "caract", "sequence", seq);
        }
    });
    return c;
}

size_t nb_liens(bd_base* b, const ii& table) { return nb_occurrences(b, table, "table", "les_comp_table"); }

}  // namespace

TEST(DicoComposantes, UpdateComponentsKeysThemOnTablesAndColumns)
{
    qor_run run = lancer([] {
        modele m = modele_creer(2, 2);
        bd_base* b = m.base;
        diagramme_montrer(m);
        gui_journal_effacer();
        gui_repondre_alerte(REP_OK);
        dico_composantes_creer_cmd(b, &m.projet, nullptr);
        ASSERT_EQ(alertes().size(), 1u);
        EXPECT_NE(alertes()[0].find("create or update the components"), std::string::npos);
        EXPECT_EQ(composantes(b, m.represent), (std::vector<std::string>{"T1(C1,C2)", "T2(C1,C2)"}));
        EXPECT_EQ(noms(b, m.projet, "projet", "les_categ_comp", "categ_comp"), std::vector<std::string>{"VQ Table"});

        /* Cancel changes nothing; a second run adds nothing. */
        changer(b, [&] { texte_poser(b, table_nommee(b, m.schema, "T1"), "table", "nom", "Client"); });
        gui_repondre_alerte(REP_ANNULER);
        dico_composantes_creer_cmd(b, &m.projet, &m.represent);
        EXPECT_EQ(composantes(b, m.represent), (std::vector<std::string>{"T1(C1,C2)", "T2(C1,C2)"}));
        const ii categorie = [&] {
            ii c{};
            bdut_join(b, &m.projet, attr("projet", "les_categ_comp"), &c);
            return c;
        }();
        changer(b, [&] { texte_poser(b, categorie, "categ_comp", "nom", "Tables"); });
        gui_repondre_alerte(REP_OK);
        dico_composantes_creer_cmd(b, &m.projet, &m.represent);
        EXPECT_EQ(composantes(b, m.represent), (std::vector<std::string>{"Client(C1,C2)", "T2(C1,C2)"}));
        EXPECT_EQ(noms(b, m.projet, "projet", "les_categ_comp", "categ_comp"), std::vector<std::string>{"Tables"});
        EXPECT_EQ(valeur(b, categorie, "categ_comp", "est_velquor"), "1");

        /* A renamed column renames its characteristic; deletions follow. */
        changer(b, [&] {
            const ii t2 = table_nommee(b, m.schema, "T2");
            texte_poser(b, colonne_nommee(b, t2, "C1"), "colonne", "nom", "Code");
            const ii c2 = colonne_nommee(b, table_nommee(b, m.schema, "Client"), "C2");
            bdut_detruire(b, &c2);
        });
        gui_repondre_alerte(REP_OK);
        dico_composantes_creer_cmd(b, &m.projet, &m.represent);
        EXPECT_EQ(composantes(b, m.represent), (std::vector<std::string>{"Client(C1)", "T2(C2,Code)"}));
        changer(b, [&] {
            const ii t = table_nommee(b, m.schema, "Client");
            bdut_detruire(b, &t);
        });
        gui_repondre_alerte(REP_OK);
        dico_composantes_creer_cmd(b, &m.projet, &m.represent);
        EXPECT_EQ(composantes(b, m.represent), std::vector<std::string>{"T2(C2,Code)"});
        EXPECT_EQ(nb_occurrences(b, m.projet, "projet", "les_caract"), 2u);
    });
    EXPECT_TRUE(run.corps_execute);
    EXPECT_EQ(run.blocs_restants, 0u);
}

TEST(DicoComposantes, AComponentSetFileLeavesTheModelAsItWas)
{
    qor_run run = lancer([] {
        modele m = modele_creer(2, 1);
        bd_base* b = m.base;
        verif_options_poser(0, 0, 0);
        const std::string nom = chemin("ensemble.hvr");
        ASSERT_EQ(modele_dico_sauver(0, b, &m.projet, &m.represent, nom.c_str()), 1);
        EXPECT_TRUE(std::filesystem::exists(nom));
        EXPECT_EQ(nb_occurrences(b, m.projet, "projet", "les_composante"), 0u);
        EXPECT_EQ(nb_occurrences(b, m.projet, "projet", "les_categ_comp"), 0u);
        EXPECT_EQ(nb_occurrences(b, m.represent, "represent", "les_repres_comp"), 0u);
        EXPECT_EQ(tables(b, m.schema), (std::vector<std::string>{"T1(C1)", "T2(C1)"}));
        /* The file holds what was built: the components, their category, the presences. */
        const uint32_t ensemble[] = {23011, 0};
        bd_base* lu = dico_fichier_charger(nom.c_str(), ensemble);
        ASSERT_NE(lu, nullptr);
        const ii projet_lu = premier_projet(lu);
        EXPECT_EQ(noms(lu, projet_lu, "projet", "les_composante", "composante"), (std::vector<std::string>{"T1", "T2"}));
        EXPECT_EQ(noms(lu, projet_lu, "projet", "les_caract", "caract"), (std::vector<std::string>{"C1", "C1"}));
        EXPECT_EQ(noms(lu, projet_lu, "projet", "les_categ_comp", "categ_comp"), std::vector<std::string>{"VQ Table"});
        data_base_liberer(lu);
        data_base_switch(b);

        /* A link to a table that is no component of the model stops the save. */
        modele autre = modele_creer(1, 1, "U");
        ASSERT_EQ(autre.base, b);
        /* Its origin belongs to another component set, which the build leaves alone. */
        const ii origine = composante_creer(m, "K", {}, &autre.represent);
        changer(b, [&] {
            ii l{};
            bdut_add(b, &l, mf::comp("comp_table"));
            lier(b, l, "comp_table", "le_repres_velq", m.schema);
            lier(b, l, "comp_table", "le_composante_origi", origine);
            lier(b, l, "comp_table", "le_table_desti", table_nommee(b, autre.schema, "U1"));
        });
        std::filesystem::remove(nom);
        EXPECT_EQ(code_leve([&] { modele_dico_sauver(0, b, &m.projet, &m.represent, nom.c_str()); }),
                  DICO_ERR_CORRESPONDANCE);
        EXPECT_FALSE(std::filesystem::exists(nom));
        EXPECT_EQ(nb_occurrences(b, m.projet, "projet", "les_composante"), 1u);
        EXPECT_EQ(nb_occurrences(b, m.schema, "repres_velq", "les_comp_table"), 1u);
    });
    EXPECT_TRUE(run.corps_execute);
    EXPECT_EQ(run.blocs_restants, 0u);
}

/* The set is written on the one target system that holds domains; the model keeps all of its own. */
TEST(DicoComposantes, AComponentSetIsWrittenOnOneTargetSystem)
{
    qor_run run = lancer([] {
        modele m = modele_creer(1, 1);
        bd_base* b = m.base;
        ii gardee{}, autre{};
        changer(b, [&] {
            cible_occ_creer(900, &m.projet, &gardee);
            cible_occ_creer(901, &m.projet, &autre);
            ii d{};
            bdut_add(b, &d, mf::comp("domaine"));
            lier(b, d, "domaine", "le_projet", m.projet);
            lier(b, d, "domaine", "le_sgbd", gardee);
            texte_poser(b, d, "domaine", "nom", "MONEY");
        });
        const size_t cibles = nb_occurrences(b, m.projet, "projet", "les_sgbd");
        ASSERT_GE(cibles, 2u);
        verif_options_poser(0, 0, 0);
        const std::string nom = chemin("cibles.hvr");
        ASSERT_EQ(modele_dico_sauver(0, b, &m.projet, &m.represent, nom.c_str()), 1);
        EXPECT_EQ(nb_occurrences(b, m.projet, "projet", "les_sgbd"), cibles);
        ii x{};
        EXPECT_TRUE(cible_occ_trouver(901, &m.projet, &x));
        const uint32_t ensemble[] = {23011, 0};
        bd_base* lu = dico_fichier_charger(nom.c_str(), ensemble);
        ASSERT_NE(lu, nullptr);
        const ii projet_lu = premier_projet(lu);
        EXPECT_EQ(nb_occurrences(lu, projet_lu, "projet", "les_sgbd"), 1u);
        data_base_switch(lu);
        EXPECT_TRUE(cible_occ_trouver(900, &projet_lu, &x));
        EXPECT_FALSE(cible_occ_trouver(901, &projet_lu, &x));
        data_base_liberer(lu);
        data_base_switch(b);
    });
    EXPECT_TRUE(run.corps_execute);
    EXPECT_EQ(run.blocs_restants, 0u);
}

TEST(DicoComposantes, ADroppedComponentFitsATableOrMakesOne)
{
    qor_run run = lancer([] {
        rapports_captures rapports;
        modele m = modele_creer(1, 2);
        bd_base* b = m.base;
        fen_repres* f = diagramme_montrer(m);
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(f->repres.objet, m.schema.objet);
        const ii t1 = table_nommee(b, m.schema, "T1");
        changer(b, [&] { texte_poser(b, colonne_nommee(b, t1, "C1"), "colonne", "nom_code", "X"); });
        const ii client = composante_creer(m, "Client", {{"C3", "X", 5}, {"C2", nullptr, 1}, {"C4", nullptr, 9}});

        /* Update only: the missing columns come after the others, 10 apart;
        ** none goes; a coded name already taken is extended, with a warning. */
        es_flux rapport{};
        es_ouvrir2(qor_ctx(), nullptr, &rapport, ES_MEMOIRE, 0, nullptr, nullptr);
        composante_application a{&rapport, f, client, 0, 0, 0, 1, t1};
        composante_colonnes_appliquer(&a);
        EXPECT_EQ(tables(b, m.schema), std::vector<std::string>{"T1(C1,C2,C3,C4)"});
        EXPECT_EQ(valeur(b, colonne_nommee(b, t1, "C3"), "colonne", "sequence"), "30");
        EXPECT_EQ(valeur(b, colonne_nommee(b, t1, "C4"), "colonne", "sequence"), "40");
        EXPECT_EQ(texte(b, colonne_nommee(b, t1, "C3"), "colonne", "nom_code"), "X.1");
        const std::string avertissement = es_get_texte(&rapport);
        EXPECT_EQ(avertissement.rfind("\nWarning: An extension has been added to the coded name of column \"", 0), 0u)
            << avertissement;
        EXPECT_NE(avertissement.find("C3\".\n           There was an other column with the same coded name."),
                  std::string::npos);
        es_abandonner(qor_ctx(), &rapport);
        EXPECT_EQ(nb_liens(b, t1), 0u);

        /* Named and exact, twice: C1 goes, the table takes the name, one equivalence link stays. */
        composante_application exact{nullptr, f, client, 1, 0, 1, 0, t1};
        composante_colonnes_appliquer(&exact);
        composante_colonnes_appliquer(&exact);
        EXPECT_EQ(tables(b, m.schema), std::vector<std::string>{"Client(C2,C3,C4)"});
        EXPECT_EQ(nb_liens(b, t1), 1u);

        /* Dropped on empty space: a new table named after the component whose
        ** columns are the characteristics, linked by equivalence and by creation. */
        const ii fournisseur = composante_creer(m, "Fournisseur", {{"Code", nullptr, 10}, {"Nom", nullptr, 20}});
        dico_depot_requete r{1, {2000, -2000}, {}, 0, fournisseur, 1};
        r.symbole.flags = II_NUL;
        structure_composantes_maj(&r, f);
        EXPECT_EQ(rapports.textes.size(), 1u);
        const ii nouvelle = table_nommee(b, m.schema, "Fournisseur");
        ASSERT_FALSE(ii_est_nul(&nouvelle));
        EXPECT_EQ(tables(b, m.schema), (std::vector<std::string>{"Client(C2,C3,C4)", "Fournisseur(Code,Nom)"}));
        EXPECT_EQ(nb_liens(b, nouvelle), 2u);
        EXPECT_EQ(nb_occurrences(b, nouvelle, "table", "les_rg_table"), 1u);

        /* The same drop as a category palette hands it to the application
        ** hook: message 1, a component category (kind 1), the right grid chosen. */
        ii produit = composante_creer(m, "Produit", {{"Ref", nullptr, 8}});
        intptr_t message[9] = {1, 9000, -2000, 0, 0, 0, 1, intptr_t(&produit), 1};
        EXPECT_EQ(appli_hook(message, f), 1);
        EXPECT_EQ(tables(b, m.schema),
                  (std::vector<std::string>{"Client(C2,C3,C4)", "Fournisseur(Code,Nom)", "Produit(Ref)"}));

        /* A data structure: on a table it is refused, without one the report says so. */
        dico_depot_requete sur_table{1, {0, 0}, t1, 0, client, 0};
        EXPECT_EQ(code_leve([&] { structure_composantes_maj(&sur_table, f); }), DICO_ERR_STRUCTURE_SUR_TABLE);
        dico_depot_requete structure{1, {0, 0}, {}, 0, client, 0};
        structure.symbole.flags = II_NUL;
        structure_composantes_maj(&structure, f);
        ASSERT_FALSE(rapports.textes.empty());
        EXPECT_EQ(rapports.textes.back(), "\nError: This component does not have a data structure");
    });
    EXPECT_TRUE(run.corps_execute);
    EXPECT_EQ(run.blocs_restants, 0u);
}

TEST(DicoComposantes, CommonItemVerificationAsksAsTheOptionsSay)
{
    qor_run run = lancer([] {
        modele m = modele_creer(1, 1);
        bd_base* b = m.base;
        /* The defaults check the columns only. */
        uint32_t e = 9, c = 9, k = 9;
        verif_options_lire(&e, &c, &k);
        EXPECT_EQ(std::vector<uint32_t>({e, c, k}), std::vector<uint32_t>({0, 0, 1}));
        gui_journal_effacer();
        gui_repondre_alerte(REP_NON);
        EXPECT_EQ(items_communs_verifier(b, &m.projet, &m.schema), 0);
        EXPECT_EQ(alertes(),
                  std::vector<std::string>{"Some columns are not linked to a common item.\r\n\r\nDo you wish to continue?"});
        /* Without a schema the columns are not looked at. */
        gui_journal_effacer();
        EXPECT_EQ(items_communs_verifier(b, &m.projet, nullptr), 1);
        EXPECT_TRUE(alertes().empty());

        /* The dialog: Cancel keeps the choice, OK takes it. */
        std::string libelle6;
        gui_repondre_dialogue([&](fenetre d) {
            libelle6 = libelle(d, 6);
            simul_cocher(d, 4, 1);
            simul_presser(d, 2);
        });
        EXPECT_EQ(items_communs_verif_dlg(0), 0);
        EXPECT_EQ(libelle6, "For column");
        verif_options_lire(&e, &c, &k);
        EXPECT_EQ(e, 0u);
        gui_repondre_dialogue([&](fenetre d) {
            simul_cocher(d, 4, 1);
            simul_cocher(d, 5, 1);
            simul_cocher(d, 6, 0);
            simul_presser(d, 1);
        });
        EXPECT_EQ(items_communs_verif_dlg(0), 1);
        verif_options_lire(&e, &c, &k);
        EXPECT_EQ(std::vector<uint32_t>({e, c, k}), std::vector<uint32_t>({1, 1, 0}));

        /* A data element without common item asks; a sub-structure does not; Yes goes on. */
        ii sous{}, element{};
        changer(b, [&] {
            bdut_add(b, &sous, mf::comp("sous_struct"));
            lier(b, sous, "sous_struct", "le_projet", m.projet);
            texte_poser(b, sous, "sous_struct", "nom", "S");
            entier_poser(b, sous, "sous_struct", "categorie", 2);
        });
        gui_journal_effacer();
        EXPECT_EQ(items_communs_verifier(b, &m.projet, &m.schema), 1);
        EXPECT_TRUE(alertes().empty());
        changer(b, [&] {
            bdut_add(b, &element, mf::comp("sous_struct"));
            lier(b, element, "sous_struct", "le_projet", m.projet);
            texte_poser(b, element, "sous_struct", "nom", "E");
            entier_poser(b, element, "sous_struct", "categorie", 1);
        });
        /* A characteristic of a non-VQ component asks too: Yes to the first goes on to it. */
        ii categorie{};
        changer(b, [&] { categ_comp_assurer(b, &m.projet, &categorie, 1, 21461, 1); });
        changer(b, [&] { entier_poser(b, categorie, "categ_comp", "est_velquor", 0); });
        const ii comp = composante_creer(m, "K", {{"A", nullptr, 10}});
        changer(b, [&] { lier(b, comp, "composante", "le_categ_comp", categorie); });
        gui_journal_effacer();
        gui_repondre_alerte(REP_OUI);
        gui_repondre_alerte(REP_NON);
        EXPECT_EQ(items_communs_verifier(b, &m.projet, &m.schema), 0);
        EXPECT_EQ(alertes(), (std::vector<std::string>{
                                 "Some data elements are not linked to a common item.\r\n\r\nDo you wish to continue?",
                                 "Some component characteristics are not linked to a common item.\r\n\r\nDo you "
                                 "wish to continue?"}));
        /* Of the product family's own category, never. */
        changer(b, [&] { entier_poser(b, categorie, "categ_comp", "est_velquor", 1); });
        gui_journal_effacer();
        gui_repondre_alerte(REP_OUI);
        EXPECT_EQ(items_communs_verifier(b, &m.projet, &m.schema), 1);
        EXPECT_EQ(alertes().size(), 1u);
    });
    EXPECT_TRUE(run.corps_execute);
    EXPECT_EQ(run.blocs_restants, 0u);
}
