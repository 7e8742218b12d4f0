/*
** Operations of the descriptor screens and the pasting of names: the
** insertion rule around the caret, symbol names cut at 240 characters and
** pasted in the schema's order,
** attaching columns to a combination (only plain columns not attached yet,
** every column for a combination of category "other"), the link made with
** the screen's representation, a column taking its domain's descriptors,
** and locating an occurrence that leaves nothing to undo.
*/
#include "pages_dico_test.h"

#include "modeller/screens/ecran_int.h"

using namespace pd;

// Covers an empty text, a caret at the end, a caret before or after a blank, and a replaced
// selection. In "fn(old)" the range 3 to 6 removes "old", and the names get a blank after "(" and
// before ")". In "a  b" the range 1 to 3 removes both blanks, and one is put back on each side.
TEST(CollerNoms, NamesAreInsertedOverTheSelectionWithABlankOnEachSideWhereNeeded)
{
    struct cas {
        const char* texte;
        int32_t debut, fin;
        const char* attendu;
    };
    for (cas c : {cas{"", 0, 0, "A, B"}, cas{"SUM(", 4, 4, "SUM( A, B"}, cas{"x y", 1, 1, "x A, B y"},
                  cas{"fn(old)", 3, 6, "fn( A, B )"}, cas{"a  b", 1, 3, "a A, B b"}, cas{"a b", 2, 2, "a A, B b"}}) {
        // Starts at a value no case expects, so the function has to set it. The caret goes to the
        // start of the insertion, not after the names.
        int32_t caret = -1;
        EXPECT_EQ(texte_inserer_noms(c.texte, c.debut, c.fin, "A, B", &caret), c.attendu) << c.texte;
        EXPECT_EQ(caret, c.debut);
    }
}

// In the first case only X follows another name and starts with a letter, so it alone gets a
// blank. Two names of 100 make 201 characters with their blank; a third would make 302, so it is
// left out whole and not cut.
TEST(CollerNoms, SymbolNamesTakeABlankBeforeALetterAndStopBeforePassing240)
{
    EXPECT_EQ(symboles_joindre({"IF", "(", "X", ")", "+1"}), "IF( X)+1");
    const std::string cent(100, 'S');
    EXPECT_EQ(symboles_joindre({cent, cent, cent}), cent + " " + cent) << "the third name would pass 240";
    // After 239 characters "(" needs no blank and reaches exactly 240. "Z" would need a blank as
    // well and is dropped.
    const std::string long_(239, 'S');
    EXPECT_EQ(symboles_joindre({long_, "(", "Z"}), long_ + "(") << "240 characters fit; one more does not";
}

namespace {

struct colonnes_table {
    ii table, a, b, c, cle;
};

/* A table with a plain column A, a column B derived by copy and a key column C, and a combination. */
colonnes_table faire(const et::modele& m, uint32_t categorie_cle)
{
    colonnes_table x;
    x.table = et::table(m, "ORDERS");
    x.a = et::colonne(m, x.table, "A");
    x.b = et::colonne(m, x.table, "B");
    x.c = et::colonne(m, x.table, "C");
    bd_log_debut_nommer(et::base(), "combination");
    // B and C are each made unfit for an ordinary key in a different way, B by its derivation and
    // C by its category. This leaves A as the only plain column.
    entier_poser(x.b, et::attr("colonne", "est_deriv_cpy"), 1);
    entier_poser(x.c, et::attr("colonne", "categorie"), 1);
    bdut_add(et::base(), &x.cle, et::comp("combinaison"));
    et::lier(x.cle, et::attr("combinaison", "le_repres_velq"), m.schema);
    et::lier(x.cle, et::attr("combinaison", "le_table"), x.table);
    entier_poser(x.cle, et::attr("combinaison", "categorie"), categorie_cle);
    bd_log_fin2(et::base(), 0);
    return x;
}

/* Runs the operation's phases as the engine does; answers the names the selection offered. */
std::vector<std::string> attacher(hmem h, const meta_table* t, int32_t choisir)
{
    // `choisir` is the row to take, or a negative number to cancel. Phase 0 opens the selection,
    // phase 1 writes the links inside a transaction, and phase 3 frees the choice.
    std::vector<std::string> vus;
    gui_repondre_dialogue([&](fenetre dlg) {
        for (int32_t k = 0; k < liste_get_nb(dlg, 4); ++k) vus.push_back(rangee(dlg, 4, k, 6));
        if (choisir >= 0) simul_liste_choisir(dlg, 4, choisir);
        simul_presser(dlg, choisir >= 0 ? 1 : 2);
    });
    ecran_tenu s(h);
    uint32_t avant = s->compteur_operation;
    ecran_colonnes(s.get(), nullptr, t, 0);
    // A confirmed selection raises the operation counter by one and a cancelled one leaves it
    // alone. The write phase below follows the same rule and is skipped after a cancel.
    EXPECT_EQ(s->compteur_operation, avant + (choisir >= 0 ? 1u : 0u));
    if (choisir >= 0) {
        bd_log_debut_nommer(et::base(), "attach");
        ecran_colonnes(s.get(), nullptr, t, 1);
        bd_log_fin2(et::base(), 0);
    }
    // Run after a cancel too, so the state kept for this table never holds a choice into the next
    // call.
    ecran_colonnes(s.get(), nullptr, t, 3);
    EXPECT_EQ(tetat(s.get(), t)->choisis, 0u) << "the choice is freed after the operation";
    gui_repondeurs_effacer();
    return vus;
}

bool offert(const std::vector<std::string>& vus, const char* nom)
{
    for (const std::string& v : vus)
        if (v.find(nom) != std::string::npos) return true;
    return false;
}

}  // namespace

// The key has category 1, so B and C are filtered out and row 0 can only be A. The second call
// cancels and merely reads the offer again, which must now be empty.
TEST(OperationsDescripteurs, AttachingColumnsOffersPlainColumnsNotYetAttachedAndLinksTheChosenOne)
{
    qor_run r = qor_lancer({}, [] {
        et::modele m = et::nouveau();
        colonnes_table x = faire(m, 1);
        hmem h = et::ouvrir(x.cle, "combinaison");
        ASSERT_NE(h, 0u);
        const meta_table* t = et::primaire(ecran_ecran_defaut(et::comp("combinaison")));
        std::vector<std::string> vus = attacher(h, t, 0);
        ASSERT_EQ(vus.size(), 1u) << "only the plain column A";
        EXPECT_TRUE(offert(vus, "A"));
        std::vector<ii> membres = ii_membres(et::base(), &x.cle, et::attr("combinaison", "les_comb_coln"));
        ASSERT_EQ(membres.size(), 1u);
        // The link must carry two things: the chosen column and the schema of the combination it
        // belongs to. Both are followed from the new member and compared by object.
        ii col{}, schema{};
        bdut_join(et::base(), &membres[0], et::attr("comb_coln", "le_colonne"), &col);
        bdut_join(et::base(), &membres[0], et::attr("comb_coln", "le_repres_velq"), &schema);
        EXPECT_EQ(col.objet, x.a.objet);
        EXPECT_EQ(schema.objet, m.schema.objet) << "the link carries the combination's schema";
        EXPECT_TRUE(attacher(h, t, -1).empty()) << "A is attached now";
        ecran_liberer(h);
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

// Category 3 lifts the filter, so the derived column B and the key column C appear beside A. The
// selection is cancelled, and only the offer is checked.
TEST(OperationsDescripteurs, ACombinationOfCategoryOtherOffersEveryColumn)
{
    qor_run r = qor_lancer({}, [] {
        et::modele m = et::nouveau();
        colonnes_table x = faire(m, 3);
        hmem h = et::ouvrir(x.cle, "combinaison");
        ASSERT_NE(h, 0u);
        const meta_table* t = et::primaire(ecran_ecran_defaut(et::comp("combinaison")));
        std::vector<std::string> vus = attacher(h, t, -1);
        EXPECT_EQ(vus.size(), 3u);
        EXPECT_TRUE(offert(vus, "A") && offert(vus, "B") && offert(vus, "C"));
        ecran_liberer(h);
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

// Both operations are called phase by phase without a page, so the results are read from the model
// and from the undo state.
TEST(OperationsDescripteurs, AColumnTakesItsDomainsDescriptorsAndLocatingLeavesNothingToUndo)
{
    qor_run r = qor_lancer({}, [] {
        et::modele m = et::nouveau();
        ii t = et::table(m, "ORDERS");
        ii c = et::colonne(m, t, "AMOUNT");
        bd_log_debut_nommer(et::base(), "domain");
        ii d = creer(m, "domaine");
        et::ecrire_texte(d, et::attr("domaine", "nom"), "MONEY");
        entier_poser(d, et::attr("domaine", "longueur"), 12);
        et::lier(c, et::attr("colonne", "le_domaine"), d);
        bd_log_fin2(et::base(), 0);
        hmem h = et::ouvrir(c, "colonne");
        ASSERT_NE(h, 0u);
        {
            // The inner block ends the hold on the screen before `ecran_liberer` is called on the
            // same handle.
            ecran_tenu s(h);
            col_get_dom_val(s.get(), nullptr, nullptr, 0);
            // Only phase 1 writes, so only it runs inside a transaction; phase 0 comes before the
            // transaction opens.
            bd_log_debut_nommer(et::base(), "values");
            col_get_dom_val(s.get(), nullptr, nullptr, 1);
            bd_log_fin2(et::base(), 0);
        }
        EXPECT_EQ(et::lire_texte(c, et::attr("colonne", "longueur")), "12");
        ecran_liberer(h);

        /* Locating the table: no window is open, the schema's diagram gives the record. */
        h = et::ouvrir(t, "table");
        ASSERT_NE(h, 0u);
        {
            ecran_tenu s(h);
            const meta_table* pt = ecran_table_primaire(s->ecran);
            ecran_rechercher(s.get(), nullptr, pt, 0);
            bd_log_debut_nommer(et::base(), "locate");
            ecran_rechercher(s.get(), nullptr, pt, 1);
            bd_log_fin2(et::base(), 0);
            ecran_rechercher(s.get(), nullptr, pt, 3);
        }
        // The "locate" transaction was opened and closed like any other, yet it must not be
        // offered for undo, and neither are the earlier ones.
        EXPECT_EQ(bd_log_revert_possible(et::base(), 1), 0u) << "nothing to undo";
        ecran_liberer(h);
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

// The symbols are created in the order 9020, 9010, 9015, so a result in the order 9010, 9015, 9020
// can only come from their sequence and not from their creation.
TEST(CollerNoms, ChosenSymbolsArePastedInTheirOrderAtTheCaret)
{
    qor_run r = qor_lancer({}, [] {
        et::modele m = et::nouveau();
        bd_log_debut_nommer(et::base(), "symbols");
        struct s {
            const char* nom;
            uint32_t sequence;
        };
        /* After the schema's own symbols. */
        for (s x : {s{"QTHEN", 9020}, s{"QIF", 9010}, s{"{", 9015}}) {
            ii o{};
            bdut_add(et::base(), &o, et::comp("symbole"));
            et::lier(o, et::attr("symbole", "le_repres_velq"), m.schema);
            et::ecrire_texte(o, et::attr("symbole", "nom"), x.nom);
            entier_poser(o, et::attr("symbole", "sequence"), x.sequence);
        }
        bd_log_fin2(et::base(), 0);
        /* Any page with a text item will do: the values page's item 3. */
        page_test p;
        ouvrir(p, m.projet, "projet", 4010);
        simul_saisir(p.f, 3, "x=1");
        dlg_set_sel_boite(p.f, 3, 0, 0);
        std::vector<int32_t> places;
        gui_repondre_dialogue([&](fenetre dlg) {
            for (int32_t k = 0; k < liste_get_nb(dlg, 4); ++k) {
                std::string t = rangee(dlg, 4, k, 6);
                // The schema has symbols of its own, so the script skips every row that holds none
                // of the three test names.
                if (t.find("QIF") == std::string::npos && t.find("QTHEN") == std::string::npos && t.find('{') == std::string::npos)
                    continue;
                places.push_back(k);
                // The last argument adds the row to those already selected, so that all three are
                // taken together.
                simul_liste_choisir(dlg, 4, k, 1);
            }
            simul_presser(dlg, 1);
        });
        symboles_coller(p.f, et::base(), &m.schema, 3);
        gui_repondeurs_effacer();
        ASSERT_EQ(places.size(), 3u);
        // The rows are scanned upwards, so a difference of 2 between the first and third means
        // they stand next to each other. Their order among themselves is shown by the pasted text
        // below.
        EXPECT_EQ(places[2] - places[0], 2) << "listed in the symbols' order";
        // "{" joins QIF directly, QTHEN gets a blank because it starts with a letter, and a last
        // blank separates the names from "x=1".
        EXPECT_EQ(dlg_libelle(p.f, 3), "QIF{ QTHEN x=1");
        int32_t debut = -1, fin = -1;
        dlg_get_sel_boite(p.f, 3, &debut, &fin);
        // The caret is back where the insertion began and nothing is left selected, as
        // `texte_inserer_noms` reports it.
        EXPECT_EQ(debut, 0);
        EXPECT_EQ(fin, 0);
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}
