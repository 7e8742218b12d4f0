/* The project an add-in fills (a design extract's import): made with its
** model, root schema, target system and diagram flags; a target system
** that cannot be installed takes the whole project back and leaves no
** transaction open. */
#include "qor_test.h"

#include "modeller/shell/modele_nouveau.h"
#include "modeller/shell/shell_int.h"
#include "platform/base/gui/gui_script.h"

namespace {

uint32_t entier(bd_base* b, const ii& o, const char* c, const char* a)
{
    bd_valeur v{};
    bdut_consulter(b, &o, shell::attr(c, a), &v);
    return (v.flags & BD_VAL_NUL) ? 0xFFFFFFFF : shell::entier_de(v);
}

}  // namespace

TEST(ProjetModeleCreer, MakesTheProjectOrTakesItAllBack)
{
    qor_run r = qor_lancer({}, [] {
        bd_base* b = base_courante();
        ASSERT_NE(b, nullptr);
        struct cas {
            int32_t cible;
            int resultat;
        } cas_[] = {
            {18, 1},
            {987654, 0},
        };
        for (const cas& c : cas_) {
            SCOPED_TRACE(c.cible);
            const uint32_t nb = bd_get_nb_projet(b);
            gui_journal_effacer();
            bd_base* sortie = nullptr;
            ii schema{};
            EXPECT_EQ(projet_modele_creer(&sortie, &schema, c.cible, 0, 1), c.resultat);
            EXPECT_EQ(b->trans_etat, uint32_t(BD_ETAT_AUCUNE)) << "no transaction left open";
            EXPECT_EQ(bd_get_nb_projet(b), nb + uint32_t(c.resultat));
            EXPECT_EQ(bd_log_revert_possible(b, 1), 0u) << "no step of the making left to undo";
            if (!c.resultat) continue;
            ASSERT_EQ(sortie, b);
            ii sgbd{}, diagramme{};
            EXPECT_TRUE(bdut_join(b, &schema, shell::attr("repres_velq", "le_sgbd"), &sgbd));
            ASSERT_TRUE(bdut_join(b, &schema, shell::attr("repres_velq", "les_diagramme"), &diagramme));
            EXPECT_EQ(entier(b, diagramme, "diagramme", "s_ajouter_rg"), 0u);
            EXPECT_EQ(entier(b, diagramme, "diagramme", "s_cle_etran_montre"), 1u);
        }
    });
    EXPECT_TRUE(r.corps_execute);
}
