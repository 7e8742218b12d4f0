/*
** Generate > From Templates over a schema of two tables: the dialog offers
** the EXTERN templates and the conditions, numbered in the order the parser
** meets them; only the chosen templates run, with the selection keyword
** and the variables; conditions never set are false.  In batch a file with
** one EXTERN template and no condition runs without any dialog or alert; a
** file with two shows the dialog.  A file without EXTERN template says so
** and writes nothing; the library of user functions is asked for once, and
** a cancelled request leaves the file unparsed.  A failing template keeps
** the old output.
*/
#include "../../modelfile/modelfile_test.h"

#include "modeller/commands/voisins_commandes.h"
#include "modeller/tools/templates/gabarits.h"

#include "platform/base/fic.h"
#include "platform/base/gui/liste.h"
#include "repository/api/repi.h"

#include <fstream>
#include <sstream>

using namespace essai;

namespace {

void ecrire(const char* nom, const std::string& texte) { std::ofstream(nom) << texte; }

std::string lire(const char* nom)
{
    std::ifstream f(nom);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

struct schema_deux_tables {
    modele m;
    bd_base* b = nullptr;
    schema_deux_tables() : m(modele_creer(0, 0)), b(m.base)
    {
        bd_log_garde t(b, "tables");
        for (const char* nom : {"CUSTOMER", "ORDERS"}) {
            ii x{};
            bdut_add(b, &x, mf::comp("table"));
            lier(b, x, "table", "le_repres_velq", m.schema);
            texte_poser(b, x, "table", "nom", nom);
            texte_poser(b, x, "table", "nom_code", nom);
        }
        t.fin();
    }
};

/* Runs the generation with a value interface; the file names are references made here. */
void generer(schema_deux_tables& s, const char* gabarit, const char* sortie, int lot)
{
    repi r{};
    ASSERT_EQ(repi_charger(&r, nullptr), 1);
    contexte_module* c = qor_ctx();
    hmem g = gabarit ? fic_ref_creer(c, gabarit) : 0, o = sortie ? fic_ref_creer(c, sortie) : 0;
    a_la_sortie liberer([&] {
        if (g) mm_decr_refc(c, g);
        if (o) mm_decr_refc(c, o);
        repi_exit(c, &r);
    });
    gabarit_generer(s.b, &s.m.schema, &r, g, o, lot, 0);
}

const char* const DEUX =
    "a       TEMPL \"A:$0;:$1;:$2;:$3;$n;\" EXTERN;\n"
    "b       TEMPL \"B:$zeta;$alpha;$n;\" EXTERN;\n"
    "zeta    COND zeta TRUE=\"Z\" FALSE=\"z\";\n"
    "alpha   COND alpha TRUE=\"Y\" FALSE=\"y\";\n";

}  // namespace

TEST(Gabarits, TheDialogOffersTemplatesAndConditionsAndRunsTheChosenOnes)
{
    qor_run run = lancer([&] {
        schema_deux_tables s;
        ecrire("deux.tpl", DEUX);
        std::vector<std::string> gabarits, conditions;
        int generer_au_debut = -1;
        gui_repondre_dialogue([&](fenetre dlg) {
            for (int32_t l = 0; l < liste_get_nb(dlg, 7); ++l) {
                char t[64] = {};
                liste_get_texte(dlg, 7, l, 1, t, sizeof t);
                gabarits.push_back(t);
            }
            for (int32_t l = 0; l < liste_get_nb(dlg, 11); ++l) {
                char t[64] = {};
                liste_get_texte(dlg, 11, l, 0, t, sizeof t);
                conditions.push_back(t);
            }
            generer_au_debut = dlg_est_actif_item(dlg, 1);
            simul_liste_clic(dlg, 7, 0, 0);     /* a */
            simul_liste_clic(dlg, 7, 1, 0);     /* b */
            simul_liste_clic(dlg, 11, 1, 1);    /* zeta, the condition met first: its "TRUE" column */
            simul_choisir(dlg, 14, 1);          /* From graphic window */
            simul_saisir(dlg, 16, "one");
            simul_saisir(dlg, 18, "two");
            simul_presser(dlg, 1);
        });
        gui_repondre_alerte(1);
        generer(s, "deux.tpl", "sortie.txt", 0);
        EXPECT_EQ(gabarits, (std::vector<std::string>{"a", "b"}));
        EXPECT_EQ(conditions, (std::vector<std::string>{"alpha", "zeta"})) << "listed by name";
        EXPECT_EQ(generer_au_debut, 0) << "nothing chosen yet";
        EXPECT_EQ(lire("sortie.txt"), "A:graph_sel:one:two:\nB:Zy\n");

        /* The same file in batch shows the dialog too: two EXTERN templates. */
        gui_repondre_dialogue([&](fenetre dlg) {
            simul_liste_clic(dlg, 7, 1, 0);
            simul_presser(dlg, 1);
        });
        generer(s, "deux.tpl", "lot.txt", 1);
        EXPECT_EQ(lire("lot.txt"), "B:zy\n") << "conditions never set are false";
    });
    EXPECT_TRUE(run.corps_execute);
}

TEST(Gabarits, OneExternTemplateRunsInBatchWithoutDialogOrAlert)
{
    qor_run run = lancer([&] {
        schema_deux_tables s;
        ecrire("un.tpl", "ddl CONN tables CHILD=t SEP=\";\" EXTERN;\nt TEMPL \"$nom_code;\";\nnom_code ATTR nom_code;\n");
        gui_journal_effacer();
        generer(s, "un.tpl", "un.sql", 1);
        EXPECT_EQ(lire("un.sql"), "CUSTOMER;ORDERS");
        for (const gui_trace& t : gui_journal()) ADD_FAILURE() << t.genre << ": " << t.texte;
    });
    EXPECT_TRUE(run.corps_execute);
}

TEST(Gabarits, FilesThatCannotRunSayWhyAndKeepTheOldOutput)
{
    qor_run run = lancer([&] {
        schema_deux_tables s;
        ecrire("vide.tpl", "t TEMPL \"x\";\n");
        ecrire("fn.tpl", "f USERFN une;\ng USERFN deux;\nt TEMPL \"$f;$g;\" EXTERN;\n");
        ecrire("casse.tpl", "ddl CONN tables CHILD=t EXTERN;\nt TEMPL \"x\" FILE=\"../evasion.txt\";\n");
        ecrire("vieux.txt", "old");
        /* No EXTERN template: the alert, nothing written. */
        gui_journal_effacer();
        gui_repondre_alerte(1);
        generer(s, "vide.tpl", "vieux.txt", 0);
        EXPECT_EQ(lire("vieux.txt"), "old");
        bool dit = false;
        for (const gui_trace& t : gui_journal()) dit |= t.texte == "The template file does not contain any EXTERN template.";
        EXPECT_TRUE(dit);

        /* Two user functions: the library is asked for once; Cancel leaves them unresolved. */
        int demandes = 0;
        gui_repondre_dialogue([&](fenetre dlg) {
            ++demandes;
            simul_presser(dlg, 2);
        });
        gui_repondre_alerte(1);
        generer(s, "fn.tpl", "vieux.txt", 0);
        EXPECT_EQ(demandes, 1);
        EXPECT_EQ(lire("vieux.txt"), "old");

        /* A template that would write outside the output's folder fails while it runs: the old output stays. */
        gui_repondre_dialogue([&](fenetre dlg) {
            simul_liste_clic(dlg, 7, 0, 0);
            simul_presser(dlg, 1);
        });
        EXPECT_THROW(generer(s, "casse.tpl", "vieux.txt", 0), erreur_qor);
        EXPECT_EQ(lire("vieux.txt"), "old");
    });
    EXPECT_TRUE(run.corps_execute);
}

TEST(Gabarits, CancelledCommandsLeaveNothingBehind)
{
    qor_run run = lancer([&] {
        schema_deux_tables s;
        gui_repondre_dialogue([&](fenetre dlg) { simul_presser(dlg, 2); });
        html_generer_dlg(s.b, &repi_charger, &s.m.schema);
        fic_script_ajouter(nullptr);
        gabarit_commande(s.b, &s.m.schema);
    });
    EXPECT_TRUE(run.corps_execute);
    EXPECT_EQ(run.blocs_restants, 0u);
}
