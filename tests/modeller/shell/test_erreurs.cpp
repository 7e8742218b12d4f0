/* What the program does with errors: the error log over several schemas
** (classes, the starting schema's errors hiding the others', the headed
** listing), and the policies of a frame's owner (2818 never shown, a code
** the repository handles ends quietly, another one goes on). */
#include "qor_test.h"

#include "modeller/shell/erreurs.h"
#include "modeller/shell/shell_int.h"
#include "modeller/shell/voisins.h"
#include "platform/base/es.h"
#include "platform/base/gui/gui_script.h"
#include "platform/base/vec.h"

namespace {

struct deux_schemas {
    ii projet{}, a{}, b{};
};

/* File > New's schema, and a sub-schema of it with a model of its own. */
deux_schemas construire(bd_base* b)
{
    deux_schemas s;
    bd_get_ii_projet(b, 0, &s.projet);
    bdut_join(b, &s.projet, shell::attr("projet", "les_repres_velq"), &s.a);
    bd_log_debut_nommer(b, "Sub-schema");
    ii modele{};
    modele_occ_creer(b, &modele, &s.projet);
    bdut_add(b, &s.b, shell::comp("repres_velq"));
    shell::ecrire_lien(b, &s.b, shell::attr("repres_velq", "le_represent"), &modele);
    shell::ecrire_lien(b, &s.b, shell::attr("repres_velq", "le_projet"), &s.projet);
    shell::ecrire_lien(b, &s.b, shell::attr("repres_velq", "le_repres_velq_su"), &s.a);
    bd_log_fin2(b, 0);
    return s;
}

ii table(bd_base* b, const ii& schema, const char* nom)
{
    ii t{};
    bdut_add(b, &t, shell::comp("table"));
    shell::ecrire_lien(b, &t, shell::attr("table", "le_repres_velq"), &schema);
    shell::ecrire_texte(b, &t, shell::attr("table", "nom"), nom);
    return t;
}

void erreur(bd_base* b, const ii& t)
{
    bd_log_add_err_warn(b, 0, BD_ERR_NUL, &t, shell::comp("table"), shell::attr("table", "alias"), nullptr, nullptr, 0, 0);
}

uint32_t nb_erreurs(bd_base* b)
{
    hmem log = bd_log_erreurs(b, 0);
    return log ? vec_get_nb(qor_ctx(), log) : 0;
}

int classe(bd_base* b, uint32_t i, ii* role)
{
    auto* e = static_cast<const bd_erreur*>(vec_get_ptr(qor_ctx(), bd_log_erreurs(b, 0), i));
    return erreur_classer(b, e, role);
}

TEST(Erreurs, TheStartingSchemasErrorsHideThoseOfTheSchemasItPropagatedTo)
{
    qor_run r = qor_lancer({}, [] {
        ASSERT_EQ(simul_menu(appli()->bureau, 517), 1);
        bd_base* b = base_courante();
        deux_schemas s = construire(b);

        bd_log_debut_nommer(b, "Errors");
        ii ta = table(b, s.a, "ta"), tb = table(b, s.b, "tb");
        erreur(b, tb);
        erreur(b, ta);
        ASSERT_EQ(nb_erreurs(b), 2u);
        ii role{};
        EXPECT_EQ(classe(b, 0, &role), 3) << "no operation over several schemas";
        EXPECT_EQ(role.objet, s.b.objet);

        erreurs_par_schema = 1;
        schema_reference = s.a;
        EXPECT_EQ(classe(b, 0, &role), 2);
        EXPECT_EQ(classe(b, 1, &role), 1);
        EXPECT_EQ(role.objet, s.a.objet);

        /* The listing, grouped by schema with the other schemas' errors after. */
        erreurs_trier(b, nullptr, nullptr);
        EXPECT_EQ(classe(b, 0, &role), 1) << "the starting schema's errors come first";
        es_flux flux{};
        es_ouvrir2(qor_ctx(), nullptr, &flux, ES_MEMOIRE, 0, nullptr, nullptr);
        erreurs_ecrire(b, &flux, nullptr);
        std::string texte = es_get_texte(&flux);
        es_abandonner(qor_ctx(), &flux);
        size_t la = texte.find("Errors occurring in schema (1):");
        /* The other schema named by its project's number and its path. */
        char chemin[256] = "";
        schema_chemin_texte(b, &s.b, chemin, sizeof chemin);
        const std::string propage = "propagating to schema (1/" + std::string(chemin) + ")";
        ASSERT_NE(chemin[0], 0);
        size_t lb = texte.find("Errors when " + propage);
        EXPECT_NE(la, std::string::npos) << texte;
        EXPECT_NE(lb, std::string::npos) << texte;
        EXPECT_LT(la, lb);
        bd_log_rollback(b);

        /* An error of no schema (its project's) opens no group of its own. */
        bd_log_debut_nommer(b, "Errors");
        bd_log_add_err_warn(b, 0, BD_ERR_NUL, &s.projet, shell::comp("projet"), shell::attr("projet", "nom"), nullptr,
                            nullptr, 0, 0);
        erreur(b, table(b, s.a, "ta"));
        erreurs_trier(b, nullptr, nullptr);
        es_ouvrir2(qor_ctx(), nullptr, &flux, ES_MEMOIRE, 0, nullptr, nullptr);
        erreurs_ecrire(b, &flux, nullptr);
        texte = es_get_texte(&flux);
        es_abandonner(qor_ctx(), &flux);
        EXPECT_EQ(texte.find("schema (0"), std::string::npos) << texte;
        EXPECT_NE(texte.find("Errors occurring in schema (1):"), std::string::npos) << texte;
        bd_log_rollback(b);

        bd_log_debut_nommer(b, "Errors");
        ta = table(b, s.a, "ta");
        tb = table(b, s.b, "tb");
        erreur(b, tb);
        erreur(b, ta);

        /* Shown to the user, only the starting schema's error is left. */
        erreurs_preparer();
        EXPECT_EQ(nb_erreurs(b), 1u);
        EXPECT_EQ(classe(b, 0, &role), 1);
        bd_log_rollback(b);

        /* Without errors of its own, the others' are shown, each with its schema. */
        bd_log_debut_nommer(b, "Errors");
        erreur(b, table(b, s.b, "tb2"));
        erreurs_preparer();
        EXPECT_EQ(nb_erreurs(b), 1u);
        gui_journal_effacer();
        erreurs_montrer();
        ASSERT_EQ(gui_journal().size(), 1u);
        EXPECT_NE(gui_journal()[0].texte.find("When " + propage), std::string::npos)
            << gui_journal()[0].texte;
        bd_log_rollback(b);
        erreurs_par_schema = 0;
        schema_reference = ii{II_NUL, nullptr, 0, 0};
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(Erreurs, AnOwnersPolicyDropsACancelEndsQuietlyOnAHandledCodeAndPassesTheRestOn)
{
    qor_run r = qor_lancer({}, [] {
        ASSERT_EQ(simul_menu(appli()->bureau, 517), 1);
        bd_base* b = base_courante();
        contexte_module* ctx = qor_ctx();
        auto politique = [&](int32_t code) {
            erreur_cadre cadre(ctx);
            try {
                if (code == BD_ERR_VALIDATION) {
                    bd_log_debut_nommer(b, "Refused");
                    ii t{};
                    bdut_add(b, &t, shell::comp("table"));   /* no schema: refused at the end */
                    bd_log_fin2(b, 0);
                }
                raise_erreur_avec_msg(ctx, code);
            } catch (const erreur_qor& e) {
                return erreur_vers_depot(cadre, e);
            }
        };
        int profondeur = erreur_profondeur(ctx);
        gui_journal_effacer();
        EXPECT_EQ(politique(ERR_ANNULE), 0);
        EXPECT_EQ(gui_journal().size(), 0u) << "a cancel is never shown";
        EXPECT_EQ(politique(BD_ERR_VALIDATION), 0);
        EXPECT_EQ(b->trans_etat, BD_ETAT_AUCUNE) << "rolled back";
        EXPECT_EQ(code_leve([&] { politique(4444); }), 4444);
        EXPECT_EQ(erreur_profondeur(ctx), profondeur) << "every frame is popped";
    });
    EXPECT_EQ(r.statut, 0);
}

}  // namespace
