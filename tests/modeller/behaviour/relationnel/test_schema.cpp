/*
** The schema's behaviour and the NewEra column extensions: what a schema's
** screen and operations allow, what its NewEra category brings to its
** tables and columns, labels and titles that follow a column's name until
** edited, and a conditional display format that never stands alone.
*/
#include "tests/modeller/behaviour/relationnel/rel_test.h"

#include "modeller/behaviour/comportement.h"
#include "modeller/behaviour/relationnel/comportement_relationnel.h"
#include "modeller/diagram/diagramme.h"
#include "modeller/integration/scopes/portees.h"

#include "repository/api/ii_membres.h"

#include <algorithm>
#include <cstring>

/* The work-mode word (modeller/commands/commandes.h, whose selection flags
** collide with the screens' header this test includes). */
extern uint32_t mode_travail;

namespace {

using namespace rel_essai;
constexpr uint32_t MODE_NEWERA_BIT = 0x1;

template <class F>
void lancer(F corps)
{
    qor_run r = qor_lancer({}, [&] { corps(nouveau()); });
    EXPECT_TRUE(r.corps_execute);
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

}  // namespace

TEST(Schema, OperationsPagesAndBrowsing)
{
    lancer([](const modele& m) {
        /* A root diagram schema keeps its delete bit cleared; others keep theirs. */
        ii sous{};
        transaction([&] {
            bdut_add(base(), &sous, comp("repres_velq"));
            lier(sous, attr("repres_velq", "le_projet"), m.projet);
            lier(sous, attr("repres_velq", "le_repres_velq_su"), m.schema);
            ecrire_texte(sous, attr("repres_velq", "nom"), "Sub");
            poser(sous, "repres_velq", "est_diagramme", 1);
        });
        for (auto [s, attendu] : {std::pair{m.schema, intptr_t(3)}, std::pair{sous, intptr_t(7)}}) {
            intptr_t message[4] = {COMP_OPERATIONS, 7, 0, 0};
            EXPECT_EQ(dez_obj_repres_velq(&s, message), 1);
            EXPECT_EQ(message[1], attendu);
        }

        /* An external schema refuses to be taken, with the message; a diagram schema does not. */
        intptr_t cle[2] = {COMP_CLE_TROUVEE, 0};
        EXPECT_EQ(dez_obj_repres_velq(&m.schema, cle), 0);
        transaction([&] { poser(sous, "repres_velq", "est_diagramme", 0); });
        gui_journal_effacer();
        gui_repondre_alerte(REP_OK);
        EXPECT_EQ(dez_obj_repres_velq(&sous, cle), 1);
        ASSERT_FALSE(gui_journal().empty());
        EXPECT_EQ(gui_journal().back().texte, "You may not add a schema to an external schema.");

        /* A screen table of a one-page screen is not browsed. */
        const meta_ecran* e = ecran_ecran_defaut(comp("repres_velq"));
        ASSERT_NE(e, nullptr);
        intptr_t nav[3] = {COMP_NAVIGATION, reinterpret_cast<intptr_t>(primaire(e)), 0};
        EXPECT_EQ(dez_obj_repres_velq(nullptr, nav), e->ppmpage.nb() == 1 ? 1 : 0);

        /* Code 10 opens the schema's screen, on its first page when it has no comment page. */
        uint32_t avant = ecrans_ouverts_nb();
        intptr_t ouvrir[8] = {10};
        EXPECT_EQ(dez_obj_repres_velq(&m.schema, ouvrir), 1);
        EXPECT_EQ(ecrans_ouverts_nb(), avant + 1);
        hmem h = 0;
        ASSERT_TRUE(ecran_chercher(&h, e, nullptr, {{primaire(e), 1, &m.schema}}));
        ecran_vue v{};
        ecran_donnees_lire(h, &v);
        EXPECT_EQ(v.page_courante, e->ppmpage[0]);
        ecran_liberer(h);
    });
}

TEST(Schema, NewEraCategoryGivesExtensionsAndAliases)
{
    lancer([](const modele& m) {
        ii t = table(m, "T"), u = table(m, "U");
        ii c = colonne(m, t, "C");
        transaction([&] { poser(t, "table", "est_maitresse", 1); });

        /* A SuperView: every column gets an extension, nothing gets an alias. */
        transaction([&] { poser(m.schema, "repres_velq", "s_categorie", 2); });
        ii ext = suivre(c, "colonne", "le_svw_colext");
        ASSERT_FALSE(ii_est_nul(&ext));
        EXPECT_EQ(entier(ext, "svw_colext", "is_hidden"), 0);
        EXPECT_EQ(entier(ext, "svw_colext", "updateok"), -1) << "input defaults belong to database schemas";
        EXPECT_EQ(lire(c, "colonne", "svw_alias"), "<null>");
        EXPECT_EQ(entier(m.schema, "repres_velq", "s_integ_permis"), 1);
        EXPECT_EQ(entier(m.schema, "repres_velq", "s_propage_super"), 0);

        /* Cleared outside the NewEra work mode: masters become false, null ones stay null. */
        transaction([&] { vider(m.schema, "repres_velq", "s_categorie"); });
        EXPECT_EQ(entier(t, "table", "est_maitresse"), 0);
        EXPECT_EQ(entier(u, "table", "est_maitresse"), -1);

        /* A database schema: aliases follow the names, the sub-schemas get the predefined scope
        ** of that propagation ("Merge", in place of the "Replace" set here), a new column's
        ** extension gets input defaults. */
        ii d{};
        const meta_attr* params_sous = attr("repres_velq", "s_params_sous");
        transaction([&] {
            ii projet = suivre(m.schema, "repres_velq", "le_projet");
            bd_valeur v{};
            ASSERT_EQ(scope_predefini_valeur(base(), &projet, SCOPE_REMPLACER, &v), 0);
            bdut_modifier(base(), &m.schema, params_sous, &v);
        });
        auto nom_portee = [&] {
            bd_valeur v{};
            bdut_consulter(base(), &m.schema, params_sous, &v);
            hmem texte = 0;
            if (!(v.flags & BD_VAL_NUL)) std::memcpy(&texte, bd_val(&v), sizeof texte);
            scope_rec* r = scope_texte_lire(nullptr, texte);
            bd_mem_incr_decr(base()->ctx, &v, 0);
            const std::string nom = r ? r->nom : "<none>";
            if (r) scope_liberer(r);
            return nom;
        };
        ASSERT_EQ(nom_portee(), "Replace");
        transaction([&] { poser(m.schema, "repres_velq", "s_categorie", 1); });
        EXPECT_EQ(nom_portee(), "Merge");
        EXPECT_EQ(lire(t, "table", "svw_alias"), "T");
        EXPECT_EQ(entier(t, "table", "svw_alias_calcule"), 1);
        EXPECT_EQ(lire(c, "colonne", "svw_alias"), "C");
        EXPECT_EQ(entier(m.schema, "repres_velq", "s_propage_sous"), 1);
        d = colonne(m, t, "D");
        transaction([&] {
            ii e{};
            bdut_add(base(), &e, comp("svw_colext"));
            lier(e, attr("svw_colext", "le_colonne"), d);
            lier(e, attr("svw_colext", "le_repres_velq"), m.schema);
        });
        ii e = suivre(d, "colonne", "le_svw_colext");
        ASSERT_FALSE(ii_est_nul(&e));
        EXPECT_EQ(entier(e, "svw_colext", "updateok"), 1);
        EXPECT_EQ(entier(e, "svw_colext", "required"), 0);
        EXPECT_EQ(entier(e, "svw_colext", "charcase"), 0);
        EXPECT_EQ(lire(e, "svw_colext", "label"), "D");
        EXPECT_EQ(lire(e, "svw_colext", "title"), "D");

        /* The label follows renames until the user edits it; the title goes on following. */
        transaction([&] { ecrire_texte(d, attr("colonne", "nom"), "D2"); });
        EXPECT_EQ(lire(e, "svw_colext", "label"), "D2");
        transaction([&] { ecrire_texte(e, attr("svw_colext", "label"), "Mine"); });
        EXPECT_EQ(entier(e, "svw_colext", "label_calcule"), 0);
        EXPECT_EQ(entier(e, "svw_colext", "title_calcule"), 1);
        transaction([&] { ecrire_texte(d, attr("colonne", "nom"), "D3"); });
        EXPECT_EQ(lire(e, "svw_colext", "label"), "Mine");
        EXPECT_EQ(lire(e, "svw_colext", "title"), "D3");
    });
}

TEST(Schema, AConditionalFormatBringsItsUnconditionalOne)
{
    lancer([](const modele& m) {
        ii t = table(m, "T");
        ii c = colonne(m, t, "C");
        transaction([&] { poser(m.schema, "repres_velq", "s_categorie", 1); });
        ii f{};
        transaction([&] {
            bdut_add(base(), &f, comp("svw_format"));
            lier(f, attr("svw_format", "le_colonne"), c);
            ecrire_texte(f, attr("svw_format", "checktext"), "C > 1");
        });
        auto formats = ii_membres(base(), &c, attr("colonne", "les_svw_format"));
        ASSERT_EQ(formats.size(), 2u);
        ii sans = formats[0].objet == f.objet ? formats[1] : formats[0];
        EXPECT_EQ(lire(f, "svw_format", "sequence"), "10");
        EXPECT_EQ(lire(sans, "svw_format", "sequence"), "20");
        EXPECT_EQ(lire(sans, "svw_format", "checktext"), "<null>");
        EXPECT_EQ(suivre(f, "svw_format", "le_repres_velq").objet, m.schema.objet);
        EXPECT_EQ(suivre(sans, "svw_format", "le_repres_velq").objet, m.schema.objet);
        EXPECT_EQ(entier(sans, "svw_format", "align"), 0) << "unconditional";
        EXPECT_EQ(entier(f, "svw_format", "align"), -1) << "conditional: the unconditional's value";
        EXPECT_EQ(lire(f, "svw_format", "fontname"), "*");

        /* In a database schema the conditional formats may be neither changed nor deleted. */
        intptr_t message[4] = {COMP_OPERATIONS, 7, 0, 0};
        EXPECT_EQ(zoq_obj_svw_format(&f, message), 1);
        EXPECT_EQ(message[1], 7) << "only the screen table of conditional formats is concerned";
    });
}

TEST(Schema, WindowsFollowTheirModelRootUnderANewParent)
{
    lancer([](const modele& m) {
        /* File > New's diagram (one is made when it gave none), with its window record. */
        ii d{};
        if (!bdut_join(base(), &m.schema, attr("repres_velq", "les_diagramme"), &d))
            transaction([&] {
                bdut_add(base(), &d, comp("diagramme"));
                lier(d, attr("diagramme", "le_repres_velq"), m.schema);
            });
        fen_repres* f = fen_repres_get(&d);
        ASSERT_NE(f, nullptr);
        fen_repres_garde tenue(f);
        EXPECT_EQ(f->repres_racine.objet, m.schema.objet);
        ii autre{};
        transaction([&] {
            bdut_add(base(), &autre, comp("repres_velq"));
            lier(autre, attr("repres_velq", "le_projet"), m.projet);
            ecrire_texte(autre, attr("repres_velq", "nom"), "Other");
            poser(autre, "repres_velq", "est_diagramme", 1);
        });
        transaction([&] { lier(m.schema, attr("repres_velq", "le_repres_velq_su"), autre); });
        EXPECT_EQ(f->repres_racine.objet, autre.objet);
        EXPECT_EQ(f->repres.objet, m.schema.objet) << "the window still shows its own schema";

        /* In the NewEra work mode a SuperView's diagram gets the NewEra fonts. */
        mode_travail |= MODE_NEWERA_BIT;
        transaction([&] { poser(m.schema, "repres_velq", "s_categorie", 2); });
        mode_travail &= ~MODE_NEWERA_BIT;
        EXPECT_EQ(entier(d, "diagramme", "s_viewpoint"), 0);
        int trouvees = 0;
        for (const ii& fonte : ii_membres(base(), &d, attr("diagramme", "les_fonte"))) {
            const int64_t n = entier(fonte, "fonte", "numero");
            if (n == 10187) {
                EXPECT_EQ(lire(fonte, "fonte", "prefix"), "(V)");
                ++trouvees;
            }
            if (n == 10163) {
                EXPECT_EQ(lire(fonte, "fonte", "prefix"), "<null>");
                ++trouvees;
            }
        }
        EXPECT_EQ(trouvees, 2);
    });
}
