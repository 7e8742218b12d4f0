/*
** The occurrences behind a new project: a copy of the template project
** into the database current at the call (which stays current), an empty
** project without a template, and a model under the project with the
** environment's default font for its notes.
*/
#include "../graphics/graphiques_test.h"

#include "modeller/shell/voisins.h"

#include "platform/base/gui/port.h"

using namespace essai;

TEST(ProjetNouveau, ProjectCopiedFromItsTemplateOrEmptyAndItsModel)
{
    qor_run r = lancer([] {
        modele m = modele_creer(1, 1);
        bd_base* b = m.base;
        {
            bd_log_garde t(b, "name");
            texte_poser(b, m.projet, "projet", "nom", "MODELE");
            t.fin();
        }
        ii copie = m.projet, vide{};
        {
            bd_log_garde t(b, "projects");
            projet_creer(b, &copie, b);
            projet_creer(b, &vide, nullptr);
            t.fin();
        }
        EXPECT_EQ(data_base_courante(qor_ctx()), b) << "the database of the call is current again";
        ASSERT_TRUE(bd_pii_existe(b, &copie));
        EXPECT_FALSE(dg::meme(copie, m.projet)) << "a new occurrence";
        EXPECT_EQ(texte(b, copie, "projet", "nom"), "MODELE") << "with the template's values";
        ASSERT_TRUE(bd_pii_existe(b, &vide));
        EXPECT_NE(texte(b, vide, "projet", "nom"), "MODELE") << "an empty project takes a new name";

        /* As File > New makes it: the model and its root schema in one transaction. */
        ii modele_occ{}, schema{};
        {
            bd_log_garde t(b, "model");
            modele_occ_creer(b, &modele_occ, &copie);
            bdut_add(b, &schema, mf::comp("repres_velq"));
            lier(b, schema, "repres_velq", "le_represent", modele_occ);
            lier(b, schema, "repres_velq", "le_projet", copie);
            t.fin();
        }
        ASSERT_FALSE(ii_est_nul(&modele_occ));
        EXPECT_TRUE(dg::meme(suivre(b, modele_occ, "represent", "le_projet"), copie));
        fonte lue{}, attendue{};
        fonte_defaut(&attendue);
        ASSERT_TRUE(fonte_attr_lire(b, &modele_occ, attr("represent", "fonte_not"), &lue));
        EXPECT_STREQ(lue.nom, attendue.nom);
        EXPECT_EQ(lue.taille, attendue.taille);
    });
    EXPECT_TRUE(r.corps_execute);
    EXPECT_EQ(r.statut, 0);
}
