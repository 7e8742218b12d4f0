/*
** The Data Structure Composition page, opened as the first page of a data
** structure's screen and driven as a user would: adding after and within,
** automatic creation and its questions, a duplicate refused, Modify and
** Delete, an inherited row that selects its whole block, drops refused
** outside the siblings and the renumbering a drop between 10 and 11 needs,
** and the rows following a change made elsewhere.  Also the component
** screen's store operation refusing a sibling's name.
*/
#include "structures_test.h"

#include "modeller/screens/ecran.h"
#include "modeller/shell/appli.h"
#include "platform/base/gui/fen.h"
#include "platform/base/gui/liste.h"

using namespace essai;

namespace {

// Item numbers of the page's controls. I_APRES and I_DANS are the two ends of the range in which
// dlg_get_choix looks for the chosen radio.
enum : int32_t { I_ELEMENT = 5, I_SOUS = 6, I_NOM = 7, I_REF = 10, I_AJOUTER = 14, I_MODIFIER = 16,
                 I_SUPPRIMER = 17, I_APRES = 18, I_DANS = 19, I_AUTO = 20, I_LISTE = 21 };

// h is the screen, which the test gives back with ecran_liberer; f is the window of its current
// page. Both stay 0 when opening fails, and callers assert on f.
struct page_ouverte {
    hmem h = 0;
    fenetre f = 0;
};

page_ouverte ouvrir(const ii& structure)
{
    page_ouverte p;
    const meta_ecran* e = ecran_ecran_defaut(mf::comp("structure"));
    EXPECT_NE(e, nullptr);
    if (!e) return p;
    // The null page leaves the choice of the first page to the screen; the primary table and the
    // structure's address say which object it shows.
    ecran_ouvrir(&p.h, appli()->bureau, e, nullptr, {{ecran_table_primaire(e), 1, &structure}});
    ecran_vue v{};
    if (p.h) ecran_donnees_lire(p.h, &v);
    p.f = v.fenetre_page;
    return p;
}

/* The rows as "depth name [reference]". */
std::vector<std::string> rangees(fenetre f)
{
    std::vector<std::string> r;
    for (int32_t i = 0; i < liste_get_nb(f, I_LISTE); ++i) {
        char prof[16] = "", nom[512] = "", ref[512] = "";
        liste_get_texte(f, I_LISTE, i, 1, prof, sizeof prof);
        liste_get_texte(f, I_LISTE, i, 2, nom, sizeof nom);
        liste_get_texte(f, I_LISTE, i, 3, ref, sizeof ref);
        std::string n = nom;
        // The depth is already read from column 1, so leading spaces are removed to compare the
        // names alone. For a name made of spaces, find_first_not_of gives npos and erase empties
        // the string.
        n.erase(0, n.find_first_not_of(' '));
        r.push_back(std::string(prof) + " " + n + (ref[0] ? std::string(" [") + ref + "]" : ""));
    }
    return r;
}

std::vector<int32_t> choisies(fenetre f)
{
    std::vector<int32_t> v;
    // The search starts before the first row with -1 and goes on from the last row found until a
    // negative number says there are no more.
    for (int32_t r = liste_get_suivant(f, I_LISTE, -1); r >= 0; r = liste_get_suivant(f, I_LISTE, r)) v.push_back(r);
    return v;
}

// Types a component and presses Add. The reference is typed even when empty, so one left by the
// previous component cannot slip in. The choice between after and within is left as the page set
// it, which the tests rely on.
void ajouter(fenetre f, const char* nom, bool sous, const char* ref = "")
{
    simul_presser(f, sous ? I_SOUS : I_ELEMENT);
    simul_saisir(f, I_NOM, nom);
    simul_saisir(f, I_REF, ref);
    simul_presser(f, I_AJOUTER);
}

/* Drags the rows from `premier` and drops them at `cible` (counted without them). */
void glisser(fenetre f, int32_t premier, int32_t nb, int32_t cible)
{
    // Sends the page the event of a drag without moving rows in the list, so a changed order
    // afterwards comes from the page. Among the five rows A, HOME, STREET, CITY, B, dragging row 0
    // to 4 means the end, because four rows remain without A.
    fen_evt e;
    e.w[0] = EV_LISTE_DEPLACEE;
    e.w[1] = I_LISTE;
    e.w[2] = premier;
    e.w[3] = nb;
    e.w[4] = cible;
    fm_send(f, &e);
}

}  // namespace

// Each step works on the rows left by the one before, so a step cannot be moved or removed alone.
TEST(CompositionPage, AddAfterWithinAutomaticCreationModifyDelete)
{
    qor_run run = lancer([&] {
        modele m = modele_creer(0, 0);
        bd_base* b = m.base;
        ii order{}, prix{};
        {
            bd_log_garde g(b, "structures");
            order = structure(b, m, "ORDER");
            // PRICE exists before the page opens; QTY does not. That is what separates the
            // question asked for PRICE from the silent creation of QTY.
            item_commun_trouver_creer(b, &m.projet, "PRICE", &prix);
            g.fin();
        }
        page_ouverte p = ouvrir(order);
        ASSERT_NE(p.f, 0);
        EXPECT_EQ(page_no_ress_get(p.f), 8285);
        EXPECT_EQ(composition_pages_ouvertes(), 1u);
        EXPECT_FALSE(dlg_est_actif_item(p.f, I_DANS));

        ajouter(p.f, "CODE", false);
        ajouter(p.f, "LINE", true);
        /* The new substructure is loaded: "within" is offered and chosen. */
        EXPECT_TRUE(dlg_est_actif_item(p.f, I_DANS));
        EXPECT_EQ(dlg_get_choix(p.f, I_APRES, I_DANS), I_DANS);
        ajouter(p.f, "AMOUNT", false);
        // AMOUNT, an element, is loaded by its own addition, so TAX goes after it and stays at
        // depth 2 inside LINE.
        ajouter(p.f, "TAX", false);
        EXPECT_EQ(rangees(p.f), (std::vector<std::string>{"1 CODE", "1 LINE", "2 AMOUNT", "2 TAX"}));

        /* After CODE, before LINE: between the two sequences. */
        simul_liste_choisir(p.f, I_LISTE, 0);
        ajouter(p.f, "DATE", false);
        EXPECT_EQ(rangees(p.f), (std::vector<std::string>{"1 CODE", "1 DATE", "1 LINE", "2 AMOUNT", "2 TAX"}));
        EXPECT_EQ(choisies(p.f), (std::vector<int32_t>{1}));

        /* A duplicate at the same level is refused and nothing is added. */
        {
            reponses r;
            // Creation compares names without regard to case: code meets CODE. DATE is the
            // selected row, and both are at level 1.
            ajouter(p.f, "code", false);
            EXPECT_EQ(r.vus(), (std::vector<std::string>{"There is another data element with the same name at the same level."}));
        }
        EXPECT_EQ(rangees(p.f).size(), 5u);

        /* Automatic creation: a new item is made without a question; an existing one is asked for. */
        simul_cocher(p.f, I_AUTO, 1);
        // In this mode the reference is the component's own name, as QTY [QTY] shows below, so its
        // field is hidden.
        EXPECT_FALSE(dlg_est_montre_item(p.f, I_REF));
        simul_liste_choisir(p.f, I_LISTE, 4);
        {
            reponses r;
            ajouter(p.f, "QTY", false);
            EXPECT_TRUE(r.vus().empty());
        }
        {
            reponses r({REP_NON});
            ajouter(p.f, "PRICE", false);
            // No cancels the whole addition, not just the link: the rows below still end with QTY.
            EXPECT_EQ(r.vus(), (std::vector<std::string>{
                                   "There is another common item with the same name. Do you want to create a link with it?"}));
        }
        EXPECT_EQ(rangees(p.f), (std::vector<std::string>{"1 CODE", "1 DATE", "1 LINE", "2 AMOUNT", "2 TAX",
                                                          "2 QTY [QTY]"}));
        {
            reponses r({REP_OUI});
            ajouter(p.f, "PRICE", false);
        }
        EXPECT_EQ(rangees(p.f).back(), "2 PRICE [PRICE]");
        simul_cocher(p.f, I_AUTO, 0);

        /* Modify: a rename, enabled only once the fields differ. */
        simul_liste_choisir(p.f, I_LISTE, 0);
        EXPECT_FALSE(dlg_est_actif_item(p.f, I_MODIFIER));
        simul_saisir(p.f, I_NOM, "CODE2");
        EXPECT_TRUE(dlg_est_actif_item(p.f, I_MODIFIER));
        simul_presser(p.f, I_MODIFIER);
        EXPECT_EQ(rangees(p.f)[0], "1 CODE2");
        /* Renaming onto a sibling is refused with the duplicate message. */
        {
            reponses r;
            simul_saisir(p.f, I_NOM, "DATE");
            simul_presser(p.f, I_MODIFIER);
            EXPECT_EQ(r.vus().size(), 1u);
        }
        EXPECT_EQ(rangees(p.f)[0], "1 CODE2");

        /* Delete two rows at once: the substructure goes with its components. */
        simul_liste_choisir(p.f, I_LISTE, 1);
        simul_liste_choisir(p.f, I_LISTE, 2, 1);
        EXPECT_TRUE(dlg_est_actif_item(p.f, I_SUPPRIMER));
        simul_presser(p.f, I_SUPPRIMER);
        EXPECT_EQ(rangees(p.f), (std::vector<std::string>{"1 CODE2"}));
        // Seven components existed and one is left, CODE2: the four inside LINE are destroyed too,
        // not merely gone from the list.
        EXPECT_EQ(voisins(b, m.projet, "projet", "les_sous_struct").size(), 1u);
        EXPECT_FALSE(dlg_est_actif_item(p.f, I_SUPPRIMER));
        ecran_liberer(p.h);
        EXPECT_EQ(composition_pages_ouvertes(), 0u);
    });
}

TEST(CompositionPage, BlocksDragAndDropAndRefreshFromElsewhere)
{
    qor_run run = lancer([&] {
        modele m = modele_creer(0, 0);
        bd_base* b = m.base;
        ii order{}, adresse{}, a{}, bb{}, c{}, home{};
        {
            bd_log_garde g(b, "structures");
            order = structure(b, m, "ORDER");
            adresse = structure(b, m, "ADDRESS");
            composant(b, m, racine(b, adresse), "STREET", SS_ELEMENT);
            composant(b, m, racine(b, adresse), "CITY", SS_ELEMENT);
            a = composant(b, m, racine(b, order), "A", SS_ELEMENT);
            home = composant(b, m, racine(b, order), "HOME", SS_SOUS_STRUCTURE);
            sous_struct_lier_structure(b, &home, &adresse, 1);
            bb = composant(b, m, racine(b, order), "B", SS_ELEMENT);
            // X is put under HOME's own node although HOME refers to ADDRESS. The page shows what
            // the reference brings, STREET and CITY, so X does not appear among the rows.
            c = composant(b, m, noeud_de(b, home), "X", SS_ELEMENT);
            g.fin();
        }
        (void)c;
        page_ouverte p = ouvrir(order);
        ASSERT_NE(p.f, 0);
        EXPECT_EQ(rangees(p.f), (std::vector<std::string>{"1 A", "1 HOME [ADDRESS]", "2 STREET", "2 CITY", "1 B"}));

        /* An inherited row selects its block; clicking the own row again after a partial deselection drops it. */
        simul_liste_choisir(p.f, I_LISTE, 3);
        // Row 3 is CITY, which belongs to ADDRESS and cannot be chosen by itself here. The
        // selection widens to HOME and the rows it brings, and the fields load HOME, the row of
        // this structure.
        EXPECT_EQ(choisies(p.f), (std::vector<int32_t>{1, 2, 3}));
        EXPECT_EQ(dlg_libelle(p.f, I_NOM), "HOME");
        EXPECT_EQ(dlg_libelle(p.f, I_REF), "ADDRESS");
        // The selection event a click would produce is sent by hand after liste_select. The page
        // then finds two of the block's three rows selected and empties the selection.
        liste_select(p.f, I_LISTE, 2, 0);
        fen_evt e;
        e.w[0] = EV_LISTE_SELECTION;
        e.w[1] = I_LISTE;
        fm_send(p.f, &e);
        EXPECT_TRUE(choisies(p.f).empty());

        /* Drops: into the block (deeper rows) refused; among the siblings accepted. */
        glisser(p.f, 0, 1, 2);
        // Without A the rows are HOME, STREET, CITY, B, so position 2 falls between STREET and
        // CITY and A stays where it was.
        EXPECT_EQ(rangees(p.f)[0], "1 A");
        glisser(p.f, 0, 1, 4);
        EXPECT_EQ(rangees(p.f), (std::vector<std::string>{"1 HOME [ADDRESS]", "2 STREET", "2 CITY", "1 B", "1 A"}));
        // A had 10 and now takes 40, ten past B; HOME and B keep 20 and 30, since a drop at the
        // end needs no renumbering here.
        EXPECT_EQ(fils(b, racine(b, order)), (std::vector<std::string>{"HOME:20", "B:30", "A:40"}));
        /* An inherited row's siblings are another structure's: a drop there is refused. */
        glisser(p.f, 4, 1, 1);
        EXPECT_EQ(rangees(p.f).back(), "1 A");

        /* Between 10 and 11 there is no room: the siblings are renumbered and the moved one gets 15. */
        {
            bd_log_garde g(b, "sequences");
            entier_poser(b, home, "sous_struct", "sequence", 10);
            entier_poser(b, bb, "sous_struct", "sequence", 11);
            entier_poser(b, a, "sous_struct", "sequence", 12);
            g.fin();
        }
        EXPECT_EQ(rangees(p.f), (std::vector<std::string>{"1 HOME [ADDRESS]", "2 STREET", "2 CITY", "1 B", "1 A"}));
        // Position 3 lies after CITY and before B, which for the siblings means between HOME at 10
        // and B at 11. HOME stays 10, B becomes 20, and A takes the middle, 15.
        glisser(p.f, 4, 1, 3);
        EXPECT_EQ(fils(b, racine(b, order)), (std::vector<std::string>{"HOME:10", "A:15", "B:20"}));
        EXPECT_EQ(choisies(p.f), (std::vector<int32_t>{3}));

        /* A change made elsewhere: the page follows, keeping its selection. */
        {
            bd_log_garde g(b, "elsewhere");
            // ZIP changes ADDRESS and not ORDER, yet ORDER's page shows it. The new row pushes A
            // from row 3 to row 4, and the selection follows the component, not the row number.
            composant(b, m, racine(b, adresse), "ZIP", SS_ELEMENT);
            texte_poser(b, adresse, "structure", "nom", "ADDR");
            g.fin();
        }
        EXPECT_EQ(rangees(p.f), (std::vector<std::string>{"1 HOME [ADDR]", "2 STREET", "2 CITY", "2 ZIP", "1 A", "1 B"}));
        EXPECT_EQ(choisies(p.f), (std::vector<int32_t>{4}));
        EXPECT_EQ(dlg_libelle(p.f, I_NOM), "A");
        {
            bd_log_garde g(b, "elsewhere");
            // The selected component itself disappears, so the selection has nothing to follow: it
            // empties and Delete goes off.
            bdut_detruire(b, &a);
            g.fin();
        }
        EXPECT_TRUE(choisies(p.f).empty());
        EXPECT_FALSE(dlg_est_actif_item(p.f, I_SUPPRIMER));
        ecran_liberer(p.h);
    });
}

TEST(CompositionPage, ComponentScreenRefusesASiblingsName)
{
    qor_run run = lancer([&] {
        modele m = modele_creer(0, 0);
        bd_base* b = m.base;
        ii order{}, x{};
        {
            bd_log_garde g(b, "structures");
            order = structure(b, m, "ORDER");
            x = composant(b, m, racine(b, order), "X", SS_ELEMENT);
            composant(b, m, racine(b, order), "Y", SS_ELEMENT);
            g.fin();
        }
        const meta_ecran* e = ecran_ecran_defaut(mf::comp("sous_struct"));
        ASSERT_NE(e, nullptr);
        const meta_table* t = ecran_table_primaire(e);
        ASSERT_NE(t->pmop_defaut, nullptr);
        // The store button pressed below is expected to refuse a duplicate through this operation,
        // so the test first fixes that it is the table's default.
        EXPECT_STREQ(t->pmop_defaut->nom, "_modifier_ss");
        const meta_element* el = nullptr;
        // Finds the element through which the screen edits the name. The loop does not stop at a
        // match, so the last one is kept.
        for (const meta_element* x2 : t->ppmelement)
            if (x2->pmattr == attr("sous_struct", "nom") && !x2->ppmch_int_tab.nb() && x2->type == 6) el = x2;
        ASSERT_NE(el, nullptr);
        auto* boite = static_cast<const meta_boite*>(el->pmrubrique);
        ASSERT_TRUE(boite && boite->ppmitem.nb());
        /* The description page comes first; the name is typed on the page that holds it. */
        hmem h = 0;
        ecran_ouvrir(&h, appli()->bureau, e, boite->ppmitem[0]->pmpage, {{t, 1, &x}});
        ecran_vue v{};
        ASSERT_TRUE(h && ecran_donnees_lire(h, &v));
        int32_t id = boite->ppmitem[0]->no_item;
        simul_saisir(v.fenetre_page, id, "Y");
        {
            reponses r;
            simul_presser(v.fenetre_page, 4);
            EXPECT_EQ(r.vus(), (std::vector<std::string>{"There is another data element with the same name at the same level."}));
        }
        // The refusal leaves the base at X and the page open, so Z can be typed and stored right
        // after.
        EXPECT_EQ(texte(b, x, "sous_struct", "nom"), "X");
        simul_saisir(v.fenetre_page, id, "Z");
        simul_presser(v.fenetre_page, 4);
        EXPECT_EQ(texte(b, x, "sous_struct", "nom"), "Z");
        /* The screen follows the stored component through its triggers: nothing is left to store. */
        EXPECT_FALSE(dlg_est_actif_item(v.fenetre_page, 4));
        EXPECT_EQ(dlg_libelle(v.fenetre_page, id), "Z");
        ecran_liberer(h);
    });
}

TEST(CompositionPage, KindChangedByItsRadioAloneAndATypedReferenceOnLoad)
{
    qor_run run = lancer([&] {
        modele m = modele_creer(0, 0);
        bd_base* b = m.base;
        ii order{}, code{};
        {
            bd_log_garde g(b, "structures");
            order = structure(b, m, "ORDER");
            code = composant(b, m, racine(b, order), "CODE", SS_ELEMENT);
            composant(b, m, racine(b, order), "DATE", SS_ELEMENT);
            g.fin();
        }
        page_ouverte p = ouvrir(order);
        ASSERT_NE(p.f, 0);
        /* Nothing typed: the loaded names are the fields', and the kind alone is a change. */
        simul_liste_choisir(p.f, I_LISTE, 0);
        EXPECT_FALSE(dlg_est_actif_item(p.f, I_MODIFIER));
        simul_presser(p.f, I_SOUS);
        EXPECT_TRUE(dlg_est_actif_item(p.f, I_MODIFIER));
        simul_presser(p.f, I_MODIFIER);
        // The kind is read back from the base and not from the list, so the check covers what
        // Modify stored.
        EXPECT_EQ(st::entier(b, &code, attr("sous_struct", "categorie")), uint32_t(SS_SOUS_STRUCTURE));

        /* A reference typed while nothing was loaded offers Modify on the element loaded next. */
        liste_select(p.f, I_LISTE, -1, 0);
        // Row -1 deselects the whole list; the event then tells the page, which would otherwise
        // still have CODE loaded.
        fen_evt e;
        e.w[0] = EV_LISTE_SELECTION;
        e.w[1] = I_LISTE;
        fm_send(p.f, &e);
        simul_saisir(p.f, I_REF, "PRICE");
        simul_liste_choisir(p.f, I_LISTE, 1);
        EXPECT_EQ(dlg_libelle(p.f, I_NOM), "DATE");
        // DATE has no reference of its own, and loading it leaves the typed PRICE in the field.
        // The field then differs from the component, and that is enough for Modify.
        EXPECT_EQ(dlg_libelle(p.f, I_REF), "PRICE");
        EXPECT_TRUE(dlg_est_actif_item(p.f, I_MODIFIER));
        ecran_liberer(p.h);
    });
}

TEST(CompositionPage, PickedItemsOfTheProjectAreAppendedLeavingTheSiblingsSequences)
{
    qor_run run = lancer([&] {
        modele m = modele_creer(0, 0);
        bd_base* b = m.base;
        ii order{}, prix{};
        {
            bd_log_garde g(b, "structures");
            order = structure(b, m, "ORDER");
            composant(b, m, racine(b, order), "A", SS_ELEMENT, 10);
            // 10 and 11 leave no room after A. If picked items went after the selected row, the
            // siblings would need renumbering; they go to the end instead, at 11 + 10 = 21.
            composant(b, m, racine(b, order), "B", SS_ELEMENT, 11);
            item_commun_trouver_creer(b, &m.projet, "PRICE", &prix);
            g.fin();
        }
        page_ouverte p = ouvrir(order);
        ASSERT_NE(p.f, 0);
        simul_liste_choisir(p.f, I_LISTE, 0);
        EXPECT_EQ(dlg_get_choix(p.f, I_APRES, I_DANS), I_APRES);
        /* The picker lists the project's common items. */
        gui_repondre_dialogue([](fenetre dlg) {
            EXPECT_EQ(liste_get_nb(dlg, 4), 1);
            simul_liste_choisir(dlg, 4, 0);
            simul_presser(dlg, 1);
        });
        // The answer is queued first because this press opens the dialog, and the queued function
        // then plays the user inside it.
        simul_presser(p.f, 12);
        EXPECT_EQ(fils(b, racine(b, order)), (std::vector<std::string>{"A:10", "B:11", "PRICE:21"}));
        EXPECT_EQ(rangees(p.f), (std::vector<std::string>{"1 A", "1 B", "1 PRICE [PRICE]"}));
        /* "..." picks one of them for the reference field. */
        gui_repondre_dialogue([](fenetre dlg) {
            EXPECT_EQ(liste_get_nb(dlg, 4), 1);
            simul_liste_choisir(dlg, 4, 0);
            simul_presser(dlg, 1);
        });
        simul_presser(p.f, 11);
        EXPECT_EQ(dlg_libelle(p.f, I_REF), "PRICE");
        ecran_liberer(p.h);
    });
}

TEST(CompositionPage, AComponentsDescriptionPageClosesWhenItsKindChanges)
{
    qor_run run = lancer([&] {
        modele m = modele_creer(0, 0);
        bd_base* b = m.base;
        ii order{}, x{}, y{};
        {
            bd_log_garde g(b, "structures");
            order = structure(b, m, "ORDER");
            x = composant(b, m, racine(b, order), "X", SS_ELEMENT);
            y = composant(b, m, racine(b, order), "Y", SS_ELEMENT);
            g.fin();
        }
        const meta_ecran* e = ecran_ecran_defaut(mf::comp("sous_struct"));
        ASSERT_NE(e, nullptr);
        hmem hx = 0, hy = 0;
        // Two components have their pages open at once, so closing X's page can be told from
        // closing the pages of the kind in general.
        ecran_ouvrir(&hx, appli()->bureau, e, nullptr, {{ecran_table_primaire(e), 1, &x}});
        ecran_ouvrir(&hy, appli()->bureau, e, nullptr, {{ecran_table_primaire(e), 1, &y}});
        ecran_vue vx{}, vy{};
        ASSERT_TRUE(hx && ecran_donnees_lire(hx, &vx));
        ASSERT_TRUE(hy && ecran_donnees_lire(hy, &vy));
        ASSERT_EQ(page_no_ress_get(vx.fenetre_page), 8361);
        {
            bd_log_garde g(b, "kind");
            // The kind is changed in the base, not through a screen, so the page has to learn of
            // it from the transaction.
            entier_poser(b, x, "sous_struct", "categorie", SS_SOUS_STRUCTURE);
            g.fin();
        }
        EXPECT_FALSE(fen_existe(vx.fenetre_page));
        EXPECT_TRUE(fen_existe(vy.fenetre_page)) << "another component's page stays";
        ecran_liberer(hx);
        ecran_liberer(hy);
    });
}

TEST(CompositionPage, ADropAfterASiblingWithTheLargestSequencesStaysLast)
{
    qor_run run = lancer([&] {
        modele m = modele_creer(0, 0);
        bd_base* b = m.base;
        ii order{};
        {
            bd_log_garde g(b, "structures");
            order = structure(b, m, "ORDER");
            composant(b, m, racine(b, order), "A", SS_ELEMENT, 10);
            // 65530 leaves no step of 10 above it within 16 bits, since 65530 + 10 = 65540 is past
            // 65535. After the drop the siblings are renumbered instead: B becomes 10 and A
            // follows at 15.
            composant(b, m, racine(b, order), "B", SS_ELEMENT, 65530);
            g.fin();
        }
        page_ouverte p = ouvrir(order);
        ASSERT_NE(p.f, 0);
        glisser(p.f, 0, 1, 1);
        EXPECT_EQ(fils(b, racine(b, order)), (std::vector<std::string>{"B:10", "A:15"}));
        EXPECT_EQ(rangees(p.f), (std::vector<std::string>{"1 B", "1 A"}));
        ecran_liberer(p.h);
    });
}
