/*
** The scope editor and Propagation Options, scripted on the headless
** backend: a predefined scope renamed at its first change, reserved names
** refused, a connector's and its direction's A and D moving together,
** descriptor rights that stay, and the options written to the schema only
** on OK.
*/
#include "tests/modeller/integration/scopes/portees_test.h"

#include "platform/base/gui/gui_script.h"
#include "platform/base/gui/liste.h"
#include "platform/base/gui/menu.h"

using namespace pt;

namespace {

// Item numbers of the scope editor's dialog, passed as the item argument of the gui calls. The
// lists count their columns apart: column 0 is the name, 1 is A, 2 is M and 3 is D. So clicking
// column 1 of CONCEPTS and pressing item A change the same right of a concept by two routes. Items
// 1 and 2, written as plain numbers in the scripts, are OK and Cancel.
enum : int32_t { NOM = 5, CONCEPTS = 13, A = 15, M = 16, D = 17, DESCRIPTEURS = 22, DA = 26 };

// Keeps the texts in journal order. The journal goes on growing between dialogs, so a test that
// compares the whole vector has to clear it before the gestures it wants to observe.
std::vector<std::string> alertes()
{
    std::vector<std::string> v;
    for (const gui_trace& t : gui_journal())
        if (t.genre == "alerte") v.push_back(t.texte);
    return v;
}

// The text block is only needed while it is being parsed, so its reference is dropped here. The
// record outlives it and belongs to the caller, who ends it with scope_liberer.
scope_rec* predefini(uint32_t id)
{
    hmem t = scope_texte_charger(id);
    scope_rec* r = scope_texte_lire(nullptr, t);
    mm_decr_refc(ctx(), t);
    return r;
}

/* The row of a concept in the editor's list (every row of a predefined scope is shown). */
int32_t rang(const scope_rec* r, const char* c)
{
    // Concepts are matched by number, not by name. The index found serves both as the list row and
    // as the index into concepts, which holds only while no row is hidden or moved; -1 means that
    // the scope has no such concept.
    for (size_t i = 0; i < r->concepts.size(); ++i)
        if (r->concepts[i].numero == comp(c)->numero) return int32_t(i);
    return -1;
}

// Reads an integer attribute of the schema straight from the base, so it sees what was really
// written and not what a dialog holds. A null value comes back as 0, which means that an expected
// 0 covers both a stored zero and an attribute never set.
uint32_t entier(const ii& schema, const char* a)
{
    bd_valeur v{};
    bdut_consulter(base(), &schema, attr("repres_velq", a), &v);
    uint32_t n = 0;
    // The copy is bounded by the type's length as well as by n. A stored type shorter than four
    // bytes fills only part of n, and the rest stays at the zero it started with.
    if (!(v.flags & BD_VAL_NUL)) std::memcpy(&n, bd_val(&v), std::min<size_t>(sizeof n, v.type->longueur));
    return n;
}

// The buffer starts as an empty string, so a cell that yields no text compares as "". Texts are
// limited by the 256 bytes of the buffer.
std::string cellule(fenetre dlg, int32_t item, int32_t ligne, int colonne)
{
    char t[256] = "";
    liste_get_texte(dlg, item, ligne, colonne, t, sizeof t);
    return t;
}

}  // namespace

// Opens the same scope four times: one right changed then OK, nothing changed, gestures without
// effect, and a change then Cancel. Only the first returns a record. Since fusion is reused
// throughout, the later openings also depend on the editor working on a copy.
TEST(ScopeEditor, AChangedPredefinedScopeIsRenamedAndKeptOnOk)
{
    qor_run r = qor_lancer({}, [] {
        modele m = nouveau();
        scope_rec* fusion = predefini(SCOPE_FUSION);
        const int32_t table = rang(fusion, "table");
        // The script has to be registered before scope_dlg_ouvrir, because that call returns only
        // once the dialog is closed. The gestures run while it is open, and the local variables
        // captured by reference are still alive then.
        gui_repondre_dialogue([&](fenetre dlg) {
            EXPECT_EQ(dlg_libelle(dlg, NOM), "Merge");
            EXPECT_EQ(liste_get_nb(dlg, CONCEPTS), 35);
            EXPECT_EQ(cellule(dlg, CONCEPTS, table, 2), "1") << "table's M";
            simul_liste_choisir(dlg, CONCEPTS, table);
            EXPECT_EQ(dlg_get_porte(dlg, M), 1);
            EXPECT_EQ(dlg_get_porte(dlg, D), 0);
            EXPECT_EQ(liste_get_nb(dlg, DESCRIPTEURS), int32_t(fusion->concepts[size_t(table)].descripteurs.size()));
            // Pressing the box toggles the right of the selected concept, so the row must have
            // been chosen first. The name and the cell in the list are both expected to follow at
            // once, before OK.
            simul_presser(dlg, M);
            EXPECT_EQ(dlg_libelle(dlg, NOM), "Merge (modified)");
            EXPECT_EQ(cellule(dlg, CONCEPTS, table, 2), "0");
            simul_presser(dlg, 1);
        });
        scope_rec* edite = scope_dlg_ouvrir(appli()->bureau, fusion, base(), &m.projet, &m.schema);
        ASSERT_NE(edite, nullptr);
        EXPECT_EQ(edite->nom, "Merge (modified)");
        // The predefined mark goes with the first change: an edited scope is an ordinary one, even
        // when it keeps a name derived from the original.
        EXPECT_EQ(edite->flags, 0u);
        // Bits 1, 2 and 4 of a concept row are A, M and D. Table starts at 0x6B, which holds A and
        // M; taking M (2) away leaves 0x69, with the other bits as they were.
        EXPECT_EQ(ligne(edite, "table")->flags, 0x69u);
        EXPECT_EQ(ligne(fusion, "table")->flags, 0x6Bu) << "the caller's scope is untouched";
        scope_liberer(edite);

        /* OK without a change gives nothing back; so does Cancel after one. */
        gui_repondre_dialogue([](fenetre dlg) { simul_presser(dlg, 1); });
        EXPECT_EQ(scope_dlg_ouvrir(appli()->bureau, fusion, base(), &m.projet, &m.schema), nullptr);
        /* Nor do gestures that change no right: the A of a semantic descriptor
        ** (table's name, first) clicked off, a box pressed over no concept row. */
        gui_repondre_dialogue([&](fenetre dlg) {
            simul_liste_choisir(dlg, CONCEPTS, table);
            simul_liste_clic(dlg, DESCRIPTEURS, 0, 1);
            simul_liste_choisir(dlg, DESCRIPTEURS, 0);
            simul_presser(dlg, DA);
            liste_select(dlg, CONCEPTS, -1, 0);
            simul_presser(dlg, A);
            // The name doubles as a change detector: it would read "Merge (modified)" if either of
            // the two gestures had altered a right.
            EXPECT_EQ(dlg_libelle(dlg, NOM), "Merge");
            simul_presser(dlg, 1);
        });
        EXPECT_EQ(scope_dlg_ouvrir(appli()->bureau, fusion, base(), &m.projet, &m.schema), nullptr);
        // A is really withdrawn here, so the null result comes from Cancel alone and not from the
        // lack of a change.
        gui_repondre_dialogue([&](fenetre dlg) {
            simul_liste_choisir(dlg, CONCEPTS, table);
            simul_presser(dlg, A);
            simul_presser(dlg, 2);
        });
        EXPECT_EQ(scope_dlg_ouvrir(appli()->bureau, fusion, base(), &m.projet, &m.schema), nullptr);
        scope_liberer(fusion);
    });
    EXPECT_EQ(r.statut, 0);
}

// Goes through three names in one dialog: a reserved one, an empty one and a free one. The
// reserved name is caught when OK is pressed, whereas the empty one already disables the buttons.
TEST(ScopeEditor, APredefinedNameIsReservedForAChangedScope)
{
    qor_run r = qor_lancer({}, [] {
        modele m = nouveau();
        scope_rec* fusion = predefini(SCOPE_FUSION);
        // Alerts left by earlier work would make the exact comparison below fail, so the journal
        // starts empty.
        gui_journal_effacer();
        bool resta_ouvert = false;
        gui_repondre_dialogue([&](fenetre dlg) {
            simul_liste_choisir(dlg, CONCEPTS, rang(fusion, "colonne"));
            simul_presser(dlg, D);
            // Typed in lower case on purpose: the predefined scope is called "Replace", so the
            // refusal shows that the comparison ignores case.
            simul_saisir(dlg, NOM, "replace");
            simul_presser(dlg, 1);
            // The answer is kept in a variable declared outside the script, because the window can
            // only be tested while the script is running and the expectation comes after the
            // dialog has closed.
            resta_ouvert = fen_existe(dlg) != 0;
            simul_saisir(dlg, NOM, "");
            EXPECT_EQ(dlg_est_actif_item(dlg, 1), 0) << "no name, no OK";
            EXPECT_EQ(dlg_est_actif_item(dlg, 7), 0) << "nor Save As";
            simul_saisir(dlg, NOM, "My merge");
            EXPECT_EQ(dlg_est_actif_item(dlg, 1), 1);
            simul_presser(dlg, 1);
        });
        scope_rec* edite = scope_dlg_ouvrir(appli()->bureau, fusion, base(), &m.projet, &m.schema);
        EXPECT_TRUE(resta_ouvert);
        EXPECT_EQ(alertes(), std::vector<std::string>{"This name is reserved for a predefined scope."});
        ASSERT_NE(edite, nullptr);
        EXPECT_EQ(edite->nom, "My merge");
        // Colonne is 0x6B in "Merge"; the D pressed in the script adds 4 and gives 0x6F. The
        // refused OK in between did not lose that change.
        EXPECT_EQ(ligne(edite, "colonne")->flags, 0x6Fu);
        scope_liberer(edite);
        scope_liberer(fusion);
    });
    EXPECT_EQ(r.statut, 0);
}

// A and D are shared by the two rows in both directions, whichever row is clicked; M belongs to
// each row alone. The first dialog starts from equal rights, the second from rows that disagree.
TEST(ScopeEditor, AConnectorAndItsDirectionShareAddAndDelete)
{
    qor_run r = qor_lancer({}, [] {
        modele m = nouveau();
        scope_rec* remplacer = predefini(SCOPE_REMPLACER);
        const int32_t connecteur = rang(remplacer, "connecteur"), direction = rang(remplacer, "direction");
        const int32_t table = rang(remplacer, "table");
        gui_repondre_dialogue([&](fenetre dlg) {
            simul_liste_clic(dlg, CONCEPTS, connecteur, 1);    /* A off */
            simul_liste_clic(dlg, CONCEPTS, connecteur, 2);    /* M off */
            simul_liste_choisir(dlg, CONCEPTS, direction);
            simul_presser(dlg, D);                             /* D off, on both */
            /* A descriptor that names occurrences keeps its A; the entry of user
            ** fields carries its rights to the concept row. */
            simul_liste_choisir(dlg, CONCEPTS, table);
            // The positions in the caller's record can be used as list rows because the editor
            // opens on the same order and shows each descriptor of a predefined scope.
            const auto& ds = ligne(remplacer, "table")->descripteurs;
            for (size_t i = 0; i < ds.size(); ++i) {
                if (ds[i].numero == attr("table", "nom")->numero) simul_liste_clic(dlg, DESCRIPTEURS, int32_t(i), 1);
                if (ds[i].flags & SCOPE_D_CHAMPS) simul_liste_clic(dlg, DESCRIPTEURS, int32_t(i), 2);
            }
            simul_presser(dlg, 1);
        });
        scope_rec* edite = scope_dlg_ouvrir(appli()->bureau, remplacer, base(), &m.projet, &m.schema);
        ASSERT_NE(edite, nullptr);
        // Both rows start with A, M and D, that is 7. A off on the connector gives 6 and 6, M off
        // gives 4 and 6, and D off from the direction gives 0 and 2.
        EXPECT_EQ(ligne(edite, "connecteur")->flags & 7, 0u);
        EXPECT_EQ(ligne(edite, "direction")->flags & 7, 2u) << "M of the direction stays";
        EXPECT_EQ(descr(edite, "table", "nom") & 1, 1) << "bit 1 of a semantic descriptor stays";
        // The concept row repeats the rights of its user-fields entry in two bits: 0x20 for A and
        // 0x40 for M. The M of the entry was clicked off, so 0x60 becomes 0x20. A row whose copies
        // disagree with its entry would give two answers for the same right.
        EXPECT_EQ(ligne(edite, "table")->flags & 0x60, 0x20u);
        scope_liberer(edite);

        /* Out of step (a scope read from elsewhere): a click in a cell toggles the
        ** other row's bit as well, rather than copying its own. */
        remplacer->concepts[size_t(direction)].flags &= ~SCOPE_C_AJOUT;
        gui_repondre_dialogue([&](fenetre dlg) {
            simul_liste_clic(dlg, CONCEPTS, connecteur, 1);
            simul_liste_clic(dlg, CONCEPTS, direction, 3);
            simul_presser(dlg, 1);
        });
        edite = scope_dlg_ouvrir(appli()->bureau, remplacer, base(), &m.projet, &m.schema);
        ASSERT_NE(edite, nullptr);
        // The click on the connector's A turns 7 and 6 into 6 and 7; the click on the direction's
        // D then takes 4 from both, leaving 2 and 3. Had the first click copied the bit instead of
        // toggling it, the direction would end at 2.
        EXPECT_EQ(ligne(edite, "connecteur")->flags & 7, 2u);
        EXPECT_EQ(ligne(edite, "direction")->flags & 7, 3u);
        scope_liberer(edite);
        scope_liberer(remplacer);
    });
    EXPECT_EQ(r.statut, 0);
}

// Two runs of the same dialog, one cancelled and one accepted. The accepted run also opens the
// scope editor twice from inside, and the scopes edited there reach the schema with the outer OK.
TEST(PropagationOptions, TheOptionsAreWrittenToTheSchemaOnlyOnOk)
{
    qor_run r = qor_lancer({}, [] {
        modele m = nouveau();
        portees_vider(m.schema);
        // This user field matters to the names expected later: "Merge" has no row for it, so the
        // scope has to be adapted to the project and is then called modified before any gesture.
        champ(m.projet, "table", "Price");
        /* Cancel writes nothing. */
        gui_repondre_dialogue([](fenetre dlg) {
            simul_cocher(dlg, 13, 1);
            simul_presser(dlg, 2);
        });
        propagation_options_dlg(appli()->bureau, base(), &m.schema);
        EXPECT_EQ(entier(m.schema, "s_propage_super"), 0u);

        gui_repondre_dialogue([&](fenetre dlg) {
            // Item 5 depends on item 4. It is ticked while enabled, then item 4 is cleared, which
            // must both disable it and untick it; otherwise a hidden choice could still be written
            // on OK.
            simul_cocher(dlg, 4, 1);
            simul_cocher(dlg, 5, 1);
            EXPECT_EQ(dlg_est_actif_item(dlg, 5), 1);
            simul_cocher(dlg, 4, 0);
            EXPECT_EQ(dlg_est_actif_item(dlg, 5), 0) << "no restricted scope for a schema that accepts nothing";
            EXPECT_EQ(dlg_get_porte(dlg, 5), 0);
            EXPECT_EQ(dlg_est_actif_item(dlg, 8), 0);
            simul_cocher(dlg, 13, 1);
            /* "Merge" is offered first; the sub-schemas' scope is edited from "Merge (minimal)". */
            fen_evt e{};
            // A popup choice is sent as an event: w[1] is the popup's item in the dialog and w[2]
            // the entry chosen, counted from 1. The same record is reused below for the other
            // popup, so only those two words change.
            e.w[0] = EV_POPUP_COMMANDE;
            e.w[1] = 15;
            e.w[2] = 1;
            fm_send(dlg, &e);
            char t[64] = "";
            menu_get_texte(dlg_get_popup(dlg, 15), 1, t, sizeof t);
            EXPECT_STREQ(t, "Merge");
            e.w[1] = 18;
            e.w[2] = 2;
            fm_send(dlg, &e);
            // The editor's script is registered from inside the running one, just before the
            // button that opens the editor. Registered after the press it would come too late,
            // since the press returns only when the editor has closed.
            gui_repondre_dialogue([](fenetre editeur) {
                // Row 6 is table because the predefined scopes list user, sgbd, type_base,
                // domaine, valeur_dom, item_commun and then table. Changing that order would make
                // this script edit another concept.
                simul_liste_choisir(editeur, CONCEPTS, 6);   /* table */
                simul_presser(editeur, D);
                simul_presser(editeur, 1);
            });
            simul_presser(dlg, 17);
            /* A group without a scope is edited from "Merge". */
            gui_repondre_dialogue([](fenetre editeur) {
                EXPECT_EQ(dlg_libelle(editeur, NOM), "Merge (modified)") << "adapted to the project's field";
                simul_liste_choisir(editeur, CONCEPTS, 0);
                simul_presser(editeur, A);
                simul_presser(editeur, 1);
            });
            simul_presser(dlg, 9);
            simul_presser(dlg, 1);
        });
        propagation_options_dlg(appli()->bureau, base(), &m.schema);
        EXPECT_EQ(entier(m.schema, "s_propage_super"), 1u);
        EXPECT_EQ(entier(m.schema, "s_integ_permis"), 0u);
        EXPECT_EQ(entier(m.schema, "s_acc_propag_super"), 0u);
        scope_rec* super = lire_descripteur(m.schema, "s_params_super");
        ASSERT_NE(super, nullptr);
        EXPECT_EQ(super->nom, "Merge (modified)") << "adapted to the project's user field";
        // The row added for the project's field carries A and M: 0x1B is 0x18 for a named row that
        // is shown, plus 3.
        EXPECT_EQ(nomme(super, "table", "Price"), 0x1B);
        scope_liberer(super);
        scope_rec* sous = lire_descripteur(m.schema, "s_params_sous");
        ASSERT_NE(sous, nullptr);
        // The suffix is appended to the whole name, even when that already ends in a bracketed
        // word.
        EXPECT_EQ(sous->nom, "Merge (minimal) (modified)");
        // Table has 3 in "Merge (minimal)"; the D added in the editor makes it 7.
        EXPECT_EQ(ligne(sous, "table")->flags & 7, 4u | 3u);
        scope_liberer(sous);
        EXPECT_EQ(lire_descripteur(m.schema, "s_acc_params_super"), nullptr);
        scope_rec* acc = lire_descripteur(m.schema, "s_acc_params_sous");
        ASSERT_NE(acc, nullptr);
        // Row 0 is user: its 3 loses A and becomes 2. Table, not touched in that editor, keeps the
        // 3 it has in "Merge", which also tells this scope from the sub-schemas' one, where table
        // has D.
        EXPECT_EQ(ligne(acc, "user")->flags & 7, 2u);
        EXPECT_EQ(ligne(acc, "table")->flags & 7, 3u);
        scope_liberer(acc);
    });
    EXPECT_EQ(r.statut, 0);
}

TEST(ScopeEditor, NamesAreThoseTheSchemasTargetSystemGives)
{
    qor_run r = qor_lancer({}, [] {
        modele m = nouveau();
        /* Target 6 calls a tablespace a "dbspace" and a table's initial extent its "extent size". */
        transaction([&] {
            ii s{};
            bdut_add(base(), &s, comp("sgbd"));
            lier(s, attr("sgbd", "le_projet"), m.projet);
            ecrire_texte(s, attr("sgbd", "nom"), "T6");
            poser(s, "sgbd", "id", 6);
            lier(m.schema, attr("repres_velq", "le_sgbd"), s);
        });
        scope_rec* fusion = predefini(SCOPE_FUSION);
        const int32_t ts = rang(fusion, "tablespace"), table = rang(fusion, "table");
        int32_t extent = -1;
        const auto& ds = fusion->concepts[size_t(table)].descripteurs;
        for (size_t i = 0; i < ds.size(); ++i)
            if (ds[i].numero == attr("table", "initial_extnt")->numero) extent = int32_t(i);
        // The index is used as a list row in the script, so the test stops here if the descriptor
        // is not in the scope.
        ASSERT_GE(extent, 0);
        std::vector<std::string> vus;
        gui_repondre_dialogue([&](fenetre dlg) {
            vus.push_back(cellule(dlg, CONCEPTS, ts, 0));
            simul_liste_choisir(dlg, CONCEPTS, table);
            vus.push_back(cellule(dlg, DESCRIPTEURS, extent, 0));
            simul_presser(dlg, 2);
        });
        EXPECT_EQ(scope_dlg_ouvrir(appli()->bureau, fusion, base(), &m.projet, &m.schema), nullptr);
        EXPECT_EQ(vus, (std::vector<std::string>{"dbspace", "extent size"}));
        /* Without a schema the repository's own names. */
        vus.clear();
        gui_repondre_dialogue([&](fenetre dlg) {
            vus.push_back(cellule(dlg, CONCEPTS, ts, 0));
            simul_presser(dlg, 2);
        });
        // The result can be dropped because the script presses Cancel, which returns null: there
        // is no record to release.
        scope_dlg_ouvrir(appli()->bureau, fusion, base(), &m.projet, nullptr);
        char neutre[256] = "";
        // The expected name is asked of the same naming function with no target rather than
        // written out, so the test does not depend on the repository's wording.
        bon_pmobject_to_str(ctx(), neutre, sizeof neutre, BD_NOM_COMP, comp("tablespace"), nullptr);
        EXPECT_EQ(vus, std::vector<std::string>{neutre});
        scope_liberer(fusion);
    });
    EXPECT_EQ(r.statut, 0);
}

// Guards the link between the two lists after a drag: the descriptors shown, and those a click
// changes, must be those of the concept now under the selection, not of the one selected before
// the move.
TEST(ScopeEditor, AMovedConceptRowLeavesTheDescriptorsOfTheSelectedRowListed)
{
    qor_run r = qor_lancer({}, [] {
        modele m = nouveau();
        scope_rec* fusion = predefini(SCOPE_FUSION);
        const int32_t table = rang(fusion, "table");
        auto montres = [](const scope_concept_ligne& c) {
            int32_t n = 0;
            for (const scope_descr_ligne& d : c.descripteurs) n += (d.flags & SCOPE_MONTRE) ? 1 : 0;
            return n;
        };
        gui_repondre_dialogue([&](fenetre dlg) {
            simul_liste_choisir(dlg, CONCEPTS, table);
            /* table dragged to the top, under a selection that stays on its row number. */
            fen_evt e{};
            // The move is announced by an event: w[1] names the list, w[2] the row dragged and
            // w[4] the row it goes to, here the top.
            e.w[0] = EV_LISTE_DEPLACEE;
            e.w[1] = CONCEPTS;
            e.w[2] = table;
            e.w[3] = 1;
            e.w[4] = 0;
            fm_send(dlg, &e);
            const int32_t choisi = liste_get_suivant(dlg, CONCEPTS, -1);
            ASSERT_EQ(choisi, table);
            /* The row now there is the one before table in the scope. */
            const scope_concept_ligne& la = fusion->concepts[size_t(table - 1)];
            EXPECT_EQ(liste_get_nb(dlg, DESCRIPTEURS), montres(la));
            /* A descriptor's M withdrawn now is the selected concept's. */
            simul_liste_clic(dlg, DESCRIPTEURS, 0, 2);
            simul_presser(dlg, 1);
        });
        scope_rec* edite = scope_dlg_ouvrir(appli()->bureau, fusion, base(), &m.projet, &m.schema);
        ASSERT_NE(edite, nullptr);
        // The new order is part of what OK returns, not just of the display.
        EXPECT_EQ(edite->concepts[0].numero, comp("table")->numero);
        const scope_concept_ligne& la = edite->concepts[size_t(table)];
        EXPECT_EQ(la.numero, fusion->concepts[size_t(table - 1)].numero);
        EXPECT_EQ(la.descripteurs[0].flags & SCOPE_D_MODIF, 0u);
        // If the click had still been applied to the concept selected before the drag, table's own
        // first descriptor would have lost its M here.
        EXPECT_EQ(edite->concepts[0].descripteurs[0].flags, ligne(fusion, "table")->descripteurs[0].flags);
        scope_liberer(edite);
        scope_liberer(fusion);
    });
    EXPECT_EQ(r.statut, 0);
}
