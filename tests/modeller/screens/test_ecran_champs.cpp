/* Fields of an open screen: a refused character beeps, the validity and change
** bits of a field, check boxes and combo boxes, writing through a path that
** misses a link (created unless the concept refuses, code 88), the key lookup
** that asks whether to add what it did not find, title placeholders. */
#include "ecran_test.h"

#include "platform/base/sys_temps.h"

namespace {

using et::comportement;

/* A field's page opened and its dialog item. */
struct champ {
    hmem h = 0;
    const meta_element* e = nullptr;
    fenetre f = 0;
    int32_t id = 0;
};
// Finds the field of attribute a with the given element type in the concept's primary table, then
// opens the screen on the page that holds it. When the element is missing, h, f and id stay 0. The
// caller frees h.
champ ouvrir_sur(const ii& occ, const char* c, const char* a, int type, const ii* proprio = nullptr)
{
    champ x;
    const meta_ecran* e = ecran_ecran_defaut(et::comp(c));
    x.e = et::element(et::primaire(e), et::attr(c, a), type);
    EXPECT_NE(x.e, nullptr) << a;
    if (!x.e) return x;
    const meta_page* p = nullptr;
    const meta_item* i = et::item_de(x.e, &p);
    x.h = et::ouvrir(occ, c, p, proprio);
    x.f = ecran_page_fenetre(x.h, p);
    x.id = int32_t(i->no_item);
    return x;
}

// The field's state packs two groups of four bits: validity in bits 0 to 3, change in bits 4 to 7.
// A state of 0xBF reads as validity 15 and change 11.
uint32_t validite(const champ& x) { return ecran_champ_etat(x.h, x.e) & 0xF; }
uint32_t changement(const champ& x) { return (ecran_champ_etat(x.h, x.e) >> 4) & 0xF; }

TEST(EcranChamps, ARefusedCharacterBeepsAndLeavesTheTextUnchanged)
{
    qor_run r = qor_lancer({}, [] {
        et::modele m = et::nouveau();
        ii t = et::table(m, "T");
        ii c = et::colonne(m, t, "ID");
        champ x = ouvrir_sur(c, "colonne", "longueur", 6);
        // The beep counter is read before typing because it keeps counting; the test compares the
        // difference.
        uint32_t bips = sys_beep_compte();
        simul_saisir(x.f, x.id, "12a3");
        // Four characters are typed and one is refused: one beep, and the 3 after the refused
        // letter is still accepted.
        EXPECT_EQ(sys_beep_compte(), bips + 1);
        EXPECT_EQ(dlg_libelle(x.f, x.id), "123");
        ecran_liberer(x.h);
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(EcranChamps, ValidityAndChangeBitsFollowTheFieldsValue)
{
    qor_run r = qor_lancer({}, [] {
        et::modele m = et::nouveau();
        ii t = et::table(m, "CUSTOMER");
        // This second table exists to have an empty name, while t keeps a loaded name for the last
        // part of the test.
        ii vide{};
        bd_log_debut_nommer(et::base(), "t");
        bdut_add(et::base(), &vide, et::comp("table"));
        et::lier(vide, et::attr("table", "le_repres_velq"), m.schema);
        bd_log_fin2(et::base(), 0);
        /* A new table is named "Table-n"; the field needs an empty name. */
        bd_log_debut_nommer(et::base(), "t");
        bd_valeur sans_nom{};
        sans_nom.type = et::attr("table", "nom")->pmtype;
        // The null flag makes this a value that empties the name, not a text of length zero.
        sans_nom.flags = BD_VAL_NUL;
        bdut_modifier(et::base(), &vide, et::attr("table", "nom"), &sans_nom);
        bd_log_fin2(et::base(), 0);
        const meta_ecran* e = ecran_ecran_defaut(et::comp("table"));
        // The element is shared screen description, not a copy, so the flag changed below must be
        // put back before the test ends.
        auto* nom = const_cast<meta_element*>(et::element(et::primaire(e), et::attr("table", "nom"), 6));
        ASSERT_EQ(nom->flags & 0x5, 0x5u) << "the name is written by add and modify";

        /* A field that may stay empty is always valid; a mandatory empty one loses bits 0 and 1. */
        champ x = ouvrir_sur(vide, "table", "nom", 6);
        EXPECT_EQ(validite(x), 15u);
        ecran_liberer(x.h);
        uint16_t avant = nom->flags;
        // Clearing bit 0x20 makes the field mandatory. The screen is opened again afterwards, so
        // the field is loaded under the new rule.
        nom->flags &= uint16_t(~0x20u);
        x = ouvrir_sur(vide, "table", "nom", 6);
        // 12 is binary 1100: the two low bits are gone and the two high ones stay. Typing a name
        // brings back all four, 15.
        EXPECT_EQ(validite(x), 12u);
        simul_saisir(x.f, x.id, "NAMED");
        EXPECT_EQ(validite(x), 15u);
        ecran_liberer(x.h);
        nom->flags = avant;

        /* Typing back the loaded value makes the field unchanged again. */
        x = ouvrir_sur(t, "table", "nom", 6);
        EXPECT_EQ(changement(x), 0u);
        simul_saisir(x.f, x.id, "OTHER");
        // The sum is 11: typing sets bits 0, 1 and 3 of the change group and leaves bit 2 clear.
        EXPECT_EQ(changement(x), 0x1u | 0x2u | 0x8u);
        simul_saisir(x.f, x.id, "CUSTOMER");
        // Change is judged against the loaded value, not by whether somebody typed, so the same
        // text brings the bits back to 0.
        EXPECT_EQ(changement(x), 0u);
        ecran_liberer(x.h);
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(EcranChamps, CheckBoxesAndComboBoxesShowAndTakeTheirValues)
{
    qor_run r = qor_lancer({}, [] {
        et::modele m = et::nouveau();
        ii t = et::table(m, "T");
        bd_log_debut_nommer(et::base(), "t");
        // The box is set in the model before opening, so the field has to load a ticked state
        // rather than a default.
        et::ecrire_texte(t, et::attr("table", "cache"), "1");
        bd_log_fin2(et::base(), 0);
        champ porte = ouvrir_sur(t, "table", "cache", 28);
        EXPECT_EQ(dlg_get_porte(porte.f, porte.id), 1);
        simul_presser(porte.f, porte.id);
        // Pressing a check box sets bits 0 and 1, without the bit 3 that typed text also sets.
        EXPECT_EQ(changement(porte), 0x1u | 0x2u);

        const meta_ecran* e = ecran_ecran_defaut(et::comp("table"));
        const meta_element* cat = et::element(et::primaire(e), et::attr("table", "categorie"), 40);
        ASSERT_NE(cat, nullptr);
        const meta_item* i = et::item_de(cat);
        int32_t id = int32_t(i->no_item);
        uint32_t nb = et::attr("table", "categorie")->ppmval_possible.nb();
        ASSERT_GT(nb, 0u);
        // With nb possible values, indexes 0 to nb - 1 are those values and index nb is n/a, which
        // is the row chosen last.
        EXPECT_EQ(dlg_combo_get_nb(porte.f, id), int(nb) + 1) << "the possible values, then n/a";
        simul_choisir(porte.f, id, 0);
        EXPECT_NE((ecran_champ_etat(porte.h, cat) >> 4) & 0xF, 0u);
        simul_choisir(porte.f, id, int32_t(nb));
        // The shift binds tighter than the mask, so this reads the same change bits as the line
        // above with its parentheses.
        EXPECT_EQ(ecran_champ_etat(porte.h, cat) >> 4 & 0xF, 0u) << "n/a is no value, as loaded";
        ecran_liberer(porte.h);
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

// Counts the refusals, which proves that the concept was really asked and that the link is not
// missing for another reason.
int g_refus_88 = 0;
// Answers 1 to refuse the creation of a missing link; any other message gets 0 and is left alone.
int refuser_creation(const ii*, intptr_t* m)
{
    if (m[0] != COMP_CHEMIN_CREER) return 0;
    ++g_refus_88;
    return 1;
}

TEST(EcranChamps, WritingThroughAMissingLinkCreatesItUnlessTheConceptRefuses)
{
    qor_run r = qor_lancer({}, [] {
        et::modele m = et::nouveau();
        const meta_ecran* e = ecran_ecran_defaut(et::comp("colonne"));
        const meta_table* t = et::primaire(e);
        const meta_attr* le_table = et::attr("colonne", "le_table");
        meta_element* nom_table = nullptr;
        // The wanted element is reached by a path of exactly one link, le_table: it shows an
        // attribute of the column's table, not of the column.
        for (const meta_element* x : t->ppmelement)
            if (x->ppmch_int_tab.nb() == 1 && x->ppmch_int_tab[0]->pmattr == le_table) nom_table = const_cast<meta_element*>(x);
        ASSERT_NE(nom_table, nullptr) << "the column screen shows its table's name";
        uint16_t avant = nom_table->flags;
        // Bit 0x4 is one of the two that mark a field as written by add and modify. It is set on
        // the shared description, so the old flags are restored after the loop.
        nom_table->flags |= 0x4;
        for (bool refuse : {false, true}) {
            SCOPED_TRACE(refuse ? "code 88 refuses" : "created");
            std::unique_ptr<comportement> c;
            // The refusing behaviour is installed in the second pass only and lives until the end
            // of that iteration.
            if (refuse) c = std::make_unique<comportement>("colonne", &refuser_creation);
            // This transaction is left open on purpose of the loop: everything done in the pass,
            // the created table included, is undone by the rollback at its end, so both passes
            // start from the same model.
            bd_log_debut_nommer(et::base(), "outer");
            ii col{};
            bdut_add(et::base(), &col, et::comp("colonne"));
            // The column is given a schema but no table, which makes le_table the missing link.
            // The schema matters later, because the created table must be placed under it.
            et::lier(col, et::attr("colonne", "le_repres_velq"), m.schema);
            et::ecrire_texte(col, et::attr("colonne", "nom"), "C");
            const meta_page* p = nullptr;
            const meta_item* i = et::item_de(nom_table, &p);
            hmem h = et::ouvrir(col, "colonne", p);
            fenetre f = ecran_page_fenetre(h, p);
            bd_valeur v{};
            v.type = nom_table->pmattr->pmtype;
            from_str(et::ctx(), bd_val(&v), v.type, "NEWT");
            page_element_valeur_set(f, nom_table, &v);
            bd_mem_incr_decr(et::ctx(), &v, 0);
            // The field shows the new text before anything is saved; the link is created, or
            // refused, when button 4 is pressed.
            EXPECT_EQ(dlg_libelle(f, int32_t(i->no_item)), "NEWT");
            simul_presser(f, 4);
            ii lie{};
            bool a = bdut_join(et::base(), &col, le_table, &lie);
            EXPECT_EQ(a, !refuse);
            if (a) {
                EXPECT_EQ(et::lire_texte(lie, et::attr("table", "nom")), "NEWT");
                ii schema{};
                bdut_join(et::base(), &lie, et::attr("table", "le_repres_velq"), &schema);
                EXPECT_EQ(schema.objet, m.schema.objet) << "the new table lies under the column's schema";
            } else {
                EXPECT_GT(g_refus_88, 0);
            }
            ecran_liberer(h);
            bd_log_rollback(et::base());
        }
        nom_table->flags = avant;
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(EcranChamps, AKeyLookupThatFindsNothingAsksWhetherToAddIt)
{
    qor_run r = qor_lancer({}, [] {
        et::modele m = et::nouveau();
        ii t = et::table(m, "T");
        const meta_ecran* e = ecran_ecran_defaut(et::comp("table"));
        hmem h = et::ouvrir(t, "table", nullptr, &m.schema);
        gui_journal_effacer();
        // The answer is prepared before the call, since the question is raised and answered inside
        // it.
        gui_repondre_alerte(REP_NON);
        int32_t code = code_leve([&] { ecran_cle_chercher(h, et::primaire(e), 1); });
        // Answering No ends in the same error code as not being asked at all; the two cases differ
        // by the message in the journal.
        EXPECT_EQ(code, ECRAN_ERR_REFUS);
        ASSERT_EQ(gui_journal().size(), 1u);
        EXPECT_EQ(gui_journal()[0].texte, "This table does not exist. Do you wish to add it?");
        gui_journal_effacer();
        // With 0 as last argument the lookup asks nothing and states that the command cannot be
        // executed. The journal was emptied so that the count of 1 concerns this message alone.
        code = code_leve([&] { ecran_cle_chercher(h, et::primaire(e), 0); });
        EXPECT_EQ(code, ECRAN_ERR_REFUS);
        ASSERT_EQ(gui_journal().size(), 1u);
        EXPECT_EQ(gui_journal()[0].texte, "This command cannot be executed. This table does not exist.");
        ecran_liberer(h);
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(EcranChamps, AShorterPlaceholderTextMovesTheRestOfTheTitle)
{
    qor_run r = qor_lancer({}, [] {
        struct cas {
            const char* modele;
            std::vector<std::pair<int, const char*>> remplis;
            std::string attendu;
        } cas_[] = {
            {"Table ^1 of ^2", {{1, "ABCDEF"}, {2, "S1"}}, "Table ABCDEF of S1"},
            {"Table ^1 of ^2", {{1, "ABCDEF"}, {2, "S1"}, {1, "A"}}, "Table A of S1"},
            {"^1^1 ^2", {{1, "x"}, {2, "y"}, {1, "zz"}}, "zzzz y"},
            {"Cost ^^1 and ^x", {{1, "no"}}, "Cost ^1 and x"},
        };
        for (const cas& c : cas_) {
            hmem h = titre_modele_creer(c.modele, 0);
            // Fills follow one another on the same title, so a digit can be filled twice. In "^1^1
            // ^2", x and y give "xx y", then zz replaces both x and gives "zzzz y". In "^^1" the
            // doubled caret is a literal one, so filling 1 changes nothing there.
            for (auto [chiffre, texte] : c.remplis) titre_modele_remplir(h, chiffre, texte);
            EXPECT_EQ(titre_modele_texte(h), c.attendu) << c.modele;
            mm_decr_refc(et::ctx(), h);
        }
        /* A text that does not fit is cut at a whole character, 240 bytes at most. */
        hmem h = titre_modele_creer("^1", 0);
        std::string long_texte = "a";
        // One single-byte letter followed by 130 two-byte characters makes 261 bytes, with each
        // accented character starting on an even byte.
        for (int k = 0; k < 130; ++k) long_texte += "\xC3\xA9";
        titre_modele_remplir(h, 1, long_texte.c_str());
        std::string t = titre_modele_texte(h);
        // The letter and 119 whole characters take 1 + 2 * 119 = 239 bytes; the next character
        // would occupy bytes 240 and 241 and pass the limit.
        EXPECT_EQ(t.size(), 239u) << "byte 240 would split the last character";
        EXPECT_EQ(t, long_texte.substr(0, 239));
        mm_decr_refc(et::ctx(), h);
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

} // namespace
