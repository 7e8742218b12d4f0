/* The selection dialog: the tables of a schema in their collection's order,
** every project offered by concept name alone, a single choice taking the first selected row in list order, a double click
** as OK, Cancel choosing nothing, several rows to link with OK waiting for a
** selection, the title naming the concept (every word capitalised in the
** base library's title mode 1), preselection, a list without
** columns. */
#include "ecran_test.h"

#include "platform/base/env_reglages.h"

namespace {

// Drives the selection dialogs with a scripted user. A callback handed to gui_repondre_dialogue
// before the dialog is opened receives its window, reads the title and rows, selects, and presses
// a button through the item numbers below; the test then checks the returned count and
// occurrences. faire and tables_du_schema supply the three tables and the descriptor that lists
// them, while the last two tests describe their list by concept name alone.
constexpr int32_t OK = 1, ANNULER = 2, LISTE = 4;

// a, b and c match the initials of ALPHA, BRAVO and CHARLIE, not the order of creation.
struct trois_tables {
    et::modele m;
    ii a, b, c;
};
// CHARLIE is created first, so a list left in creation order would not pass for one in name order.
trois_tables faire()
{
    trois_tables x;
    x.m = et::nouveau();
    x.c = et::table(x.m, "CHARLIE");
    x.a = et::table(x.m, "ALPHA");
    x.b = et::table(x.m, "BRAVO");
    return x;
}

/* The schema's tables in name order: the schema is the list's argument, and
** no column names it again. */
const void* const sans_schema[] = {"le_repres_velq"};
// args holds the address of this object's own schema member, so the object must stay where it was
// built and outlive the dialog calls that use it. d borrows sans_schema, which lives as long as
// the program.
struct tables_du_schema {
    occ_liste_descripteur d{};
    bd_valeur schema{};
    std::vector<const bd_valeur*> args;
    explicit tables_du_schema(const ii& s)
    {
        d.base = et::base();
        d.lien = bd_find_pmcoll_type_ordre(et::ctx(), et::comp("table"), 1, 2);
        d.lignes = "table";
        d.exclus = sans_schema;
        d.nb_exclus = 1;
        // The schema's identifier is copied into the value's leading bytes, and the type then
        // marks it as an ii.
        std::memcpy(&schema, &s, sizeof s);
        schema.type = bd_type_ii();
        args = {&schema};
    }
};

std::string texte(fenetre dlg, int32_t ligne)
{
    char t[128] = "";
    liste_get_texte(dlg, LISTE, ligne, 0, t, sizeof t);
    return t;
}

std::string titre(fenetre dlg)
{
    char t[256] = "";
    fen_get_titre(dlg, t, sizeof t);
    return t;
}

std::string nom(const ii& o) { return ii_est_nul(&o) ? "<none>" : et::lire_texte(o, et::attr("table", "nom")); }

TEST(Selection, ASingleChoiceTakesTheFirstSelectedRowInListOrder)
{
    qor_run r = qor_lancer({}, [] {
        trois_tables m = faire();
        tables_du_schema l(m.m.schema);
        occ_liste_descripteur& d = l.d;
        std::string vu_titre;
        std::vector<std::string> vus;
        gui_repondre_dialogue([&](fenetre dlg) {
            vu_titre = titre(dlg);
            for (int32_t k = 0; k < liste_get_nb(dlg, LISTE); ++k) vus.push_back(texte(dlg, k));
            simul_liste_choisir(dlg, LISTE, 2);
            // The last argument adds to the selection instead of replacing it, as the count of 2
            // shows. Row 2 is chosen before row 1, so getting BRAVO proves that list order
            // decides, not the order of clicks.
            simul_liste_choisir(dlg, LISTE, 1, 1);
            EXPECT_EQ(liste_get_nb_select(dlg, LISTE), 2);
            simul_presser(dlg, OK);
        });
        ii choisi{};
        EXPECT_EQ(selection_un_dlg(&choisi, &d, l.args), 1u);
        EXPECT_EQ(vu_titre, "Table Selection");
        EXPECT_EQ(vus, (std::vector<std::string>{"ALPHA", "BRAVO", "CHARLIE"}));
        EXPECT_EQ(nom(choisi), "BRAVO");

        // Row 2 is CHARLIE. No button is pressed: the double click alone has to close the dialog.
        gui_repondre_dialogue([](fenetre dlg) { simul_liste_double_clic(dlg, LISTE, 2); });
        EXPECT_EQ(selection_un_dlg(&choisi, &d, l.args), 1u);
        EXPECT_EQ(nom(choisi), "CHARLIE") << "a double click is OK";

        gui_repondre_dialogue([](fenetre dlg) {
            simul_liste_choisir(dlg, LISTE, 0);
            simul_presser(dlg, ANNULER);
        });
        EXPECT_EQ(selection_un_dlg(&choisi, &d, l.args), 0u);
        EXPECT_EQ(nom(choisi), "<none>");
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(Selection, SeveralToLinkWaitForASelectionAndComeBackInListOrder)
{
    qor_run r = qor_lancer({}, [] {
        trois_tables m = faire();
        tables_du_schema l(m.m.schema);
        occ_liste_descripteur& d = l.d;
        gui_repondre_dialogue([](fenetre dlg) {
            EXPECT_EQ(titre(dlg), "Tables to Link");
            EXPECT_FALSE(dlg_est_actif_item(dlg, OK));
            simul_presser(dlg, ANNULER);
        });
        hmem v = 0;
        // A cancelled dialog leaves v at 0, so there is no vector to release on this path.
        EXPECT_EQ(selection_n_dlg(&v, &d, l.args), 0u);
        EXPECT_EQ(v, 0u);

        gui_repondre_dialogue([](fenetre dlg) {
            // Rows 2 and then 0 are chosen, yet the vector must give ALPHA before CHARLIE.
            simul_liste_choisir(dlg, LISTE, 2);
            simul_liste_choisir(dlg, LISTE, 0, 1);
            EXPECT_TRUE(dlg_est_actif_item(dlg, OK));
            simul_presser(dlg, OK);
        });
        EXPECT_EQ(selection_n_dlg(&v, &d, l.args), 2u);
        ASSERT_NE(v, 0u);
        ASSERT_EQ(vec_get_nb(et::ctx(), v), 2u);
        EXPECT_EQ(nom(*static_cast<const ii*>(vec_get_ptr(et::ctx(), v, 0))), "ALPHA");
        EXPECT_EQ(nom(*static_cast<const ii*>(vec_get_ptr(et::ctx(), v, 1))), "CHARLIE");
        // The vector belongs to the caller once rows are chosen; kept, it would count among the
        // remaining blocks checked below.
        vec_liberer(et::ctx(), v);
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(Selection, PreselectionAndAListWithoutColumns)
{
    qor_run r = qor_lancer({}, [] {
        trois_tables m = faire();
        tables_du_schema l(m.m.schema);
        occ_liste_descripteur& d = l.d;
        d.flags = OCC_LISTE_PRESELECT;
        d.preselection = m.b;
        // Both start at values the first checks refuse, so a callback that never ran would be
        // noticed.
        int32_t choisie = -2;
        int colonnes = -1;
        gui_repondre_dialogue([&](fenetre dlg) {
            // Searching from -1 begins at the first row and gives the first selected one, or -1
            // when there is none. BRAVO is row 1.
            choisie = liste_get_suivant(dlg, LISTE, -1);
            colonnes = liste_nb_colonnes(dlg, LISTE);
            // OK is pressed without choosing a row, so BRAVO can only come from the preselection.
            simul_presser(dlg, OK);
        });
        ii choisi{};
        EXPECT_EQ(selection_un_dlg(&choisi, &d, l.args), 1u);
        EXPECT_EQ(choisie, 1);
        EXPECT_GE(colonnes, 1);
        EXPECT_EQ(nom(choisi), "BRAVO");

        /* Nothing to preselect selects nothing; flag 0x20 leaves the list without columns. */
        d.preselection = ii{};
        d.flags = OCC_LISTE_PRESELECT | OCC_LISTE_SANS_COLONNES;
        gui_repondre_dialogue([&](fenetre dlg) {
            choisie = liste_get_suivant(dlg, LISTE, -1);
            colonnes = liste_nb_colonnes(dlg, LISTE);
            simul_presser(dlg, ANNULER);
        });
        EXPECT_EQ(selection_un_dlg(&choisi, &d, l.args), 0u);
        EXPECT_EQ(choisie, -1);
        EXPECT_EQ(colonnes, 0);
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(Selection, AConceptNameAloneOffersEveryOccurrence)
{
    qor_run r = qor_lancer({}, [] {
        // Two models make at least two projects. The exact number is compared with the
        // repository's own count, which holds whatever else the base contains.
        et::nouveau();
        et::nouveau();
        // No link, base or arguments: lignes alone says what to list.
        occ_liste_descripteur d{};
        d.lignes = "projet";
        int32_t lignes = -1;
        gui_repondre_dialogue([&](fenetre dlg) {
            lignes = liste_get_nb(dlg, LISTE);
            simul_presser(dlg, ANNULER);
        });
        ii choisi{};
        selection_un_dlg(&choisi, &d);
        EXPECT_EQ(lignes, int32_t(bd_get_nb_projet(et::base())));
        EXPECT_GE(lignes, 2);
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(Selection, TheTitleModeCapitalisesEveryWordButTheJoiningOnes)
{
    qor_run r = qor_lancer({}, [] {
        et::nouveau();
        occ_liste_descripteur d{};
        d.lignes = "categ_action";
        struct cas {
            int mode;
            bool plusieurs;
            const char* attendu;
        };
        // Mode 0 leaves "category" in lower case, mode 1 raises it, and "to" stays small in the
        // plural title. The third case also goes through the other dialog, which is where the
        // plural comes from.
        for (const cas& c : {cas{0, false, "Action category Selection"}, cas{1, false, "Action Category Selection"},
                             cas{1, true, "Action Categories to Link"}}) {
            // Set before the dialog opens, since the callback reads the title as soon as it is
            // called.
            set_titre_mode(et::ctx(), c.mode);
            std::string vu;
            gui_repondre_dialogue([&](fenetre dlg) {
                vu = titre(dlg);
                simul_presser(dlg, ANNULER);
            });
            ii choisi{};
            hmem v = 0;
            if (c.plusieurs) selection_n_dlg(&v, &d);
            else selection_un_dlg(&choisi, &d);
            EXPECT_EQ(vu, c.attendu) << c.mode;
        }
        // The mode is held by the context, not by the dialog, so it is put back to 0 after the
        // last case.
        set_titre_mode(et::ctx(), 0);
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}


}  // namespace
