/* Save As a clone: the file holds a new, distinct model (fresh identity
** stamps, today's dates, the version marked " (CLONE)", numbered when the
** project already has that version), and the open model stays exactly as
** it was. */
#include "modelfile_test.h"

namespace {

using namespace essai;

std::vector<std::string> cles(bd_base* b, const ii& schema)
{
    std::vector<std::string> v;
    ii t{};
    ii_enum e;
    ii_enum_debut(b, &e, 0, &schema, attr("repres_velq", "les_table"), &t);
    while (ii_enum_suivant(&e)) {
        char texte[64] = {};
        attr_valeur_texte(texte, sizeof texte, reinterpret_cast<const bd_valeur*>(&t), attr("table", "cle"), 0);
        v.push_back(texte);
    }
    ii_enum_fin(&e);
    std::sort(v.begin(), v.end());
    return v;
}

fen_repres fenetre_de(const modele& m)
{
    fen_repres f{};
    f.base = m.base;
    f.projet = m.projet;
    f.repres_racine = m.schema;
    f.repres = m.schema;
    return f;
}

TEST(Clone, TheCloneIsANewModelAndTheOpenOneStaysAsItWas)
{
    qor_run r = lancer([&] {
        modele m = modele_creer(3, 1);
        bd_log_garde g(m.base, "dates");
        texte_poser(m.base, m.represent, "represent", "version", "2.1");
        texte_poser(m.base, suivre(m.base, m.schema, "repres_velq", "les_table"), "table", "date_creation", "2001-02-03");
        g.fin();
        bd_log_reset(m.base);
        std::vector<std::string> avant = cles(m.base, m.schema);
        fen_repres f = fenetre_de(m);
        gui_journal_effacer();
        EXPECT_EQ(clone_sauver(&f, "clone.qor"), 1);
        EXPECT_EQ(alertes(), std::vector<std::string>{
                                 "The clone was created. To access it, use the Open command in the File menu."});
        EXPECT_EQ(cles(m.base, m.schema), avant) << "the open model keeps its stamps";
        EXPECT_EQ(texte(m.base, m.represent, "represent", "version"), "2.1");
        EXPECT_EQ(bd_log_revert_possible(m.base, 1), 0u) << "the clone left nothing to undo";

        bd_base* b = charger("clone.qor", nullptr, BASE_NOUVELLE);
        ASSERT_NE(b, nullptr);
        modele c = dernier(b);
        EXPECT_EQ(texte(b, c.represent, "represent", "version"), "2.1 (CLONE)");
        EXPECT_EQ(texte(b, c.schema, "repres_velq", "s_vers_local"), "2.1 (CLONE)");
        EXPECT_EQ(tables(b, c.schema), tables(m.base, m.schema));
        std::vector<std::string> apres = cles(b, c.schema);
        ASSERT_EQ(apres.size(), 3u);
        for (const std::string& k : apres)
            EXPECT_EQ(std::find(avant.begin(), avant.end(), k), avant.end()) << "a fresh identity: " << k;
        ii t = suivre(b, c.schema, "repres_velq", "les_table");
        EXPECT_NE(valeur_texte(t, "table", "date_creation").substr(0, 10), "2001-02-03");
        EXPECT_FALSE(valeur_texte(t, "table", "date_creation").empty());
        data_base_liberer(b);
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(Clone, AVersionTheProjectAlreadyHasIsNumbered)
{
    lancer([&] {
        modele m = modele_creer(0, 0);
        ASSERT_EQ(modele_nouveau(&m.projet, 0), 1);
        ii autre{};
        bd_get_ii_modele(m.base, &m.projet, 1, &autre);
        ii r = suivre(m.base, autre, "repres_velq", "le_represent");
        bd_log_garde g(m.base, "homonyme");
        texte_poser(m.base, m.represent, "represent", "version", "1.0");
        texte_poser(m.base, r, "represent", "nom", "twin");
        texte_poser(m.base, m.represent, "represent", "nom", "twin");
        texte_poser(m.base, r, "represent", "version", "1.0 (CLONE)");
        g.fin();
        fen_repres f = fenetre_de(m);
        EXPECT_EQ(clone_sauver(&f, "clone.qor"), 1);
        bd_base* b = charger("clone.qor", nullptr, BASE_NOUVELLE);
        ASSERT_NE(b, nullptr);
        modele c = dernier(b);
        EXPECT_EQ(texte(b, c.represent, "represent", "version"), "1.0 (CLONE)1");
        data_base_liberer(b);
    });
}

}  // namespace
