/* Screens following the repository: a column renamed elsewhere redraws its
** row of the column list without rebuilding it, a new sequence rebuilds it,
** and so does renaming the column a list of an action's columns is sorted by;
** a field shows what another transaction wrote; a second screen on the same
** table registers with the triggers the first one installed; a calculated
** attribute's fields never outlive the meta-model they belong to. */
#include "ecran_test.h"

#include "modeller/shell/voisins.h"

namespace {

// Opens generated screens, changes the repository behind them, then reads the same open screens
// back without reopening them. page_colonnes carries what the column-list checks need:
// ouvrir_colonnes fills it, cellule reads a row's text, and constructions reads the counter that
// tells a row drawn again from a list built again. ecrire makes each outside change in a
// transaction of its own, closed before the screen is read. Screens are released inside the
// qor_lancer body, before its status and remaining blocks are checked.
struct page_colonnes {
    hmem h = 0;
    fenetre f = 0;
    const meta_element* liste = nullptr;
    int32_t id = 0;
};
// The list is the element of type 20 in the default screen's "colonne" table. item_de gives both
// its item number and the page holding it, so it has to run before et::ouvrir, which opens on that
// page. The caller owns x.h and ends with ecran_liberer.
page_colonnes ouvrir_colonnes(const ii& t)
{
    page_colonnes x;
    const meta_table* colonnes = et::table_de(ecran_ecran_defaut(et::comp("table")), "colonne");
    for (const meta_element* el : colonnes->ppmelement)
        if (el->type == 20) x.liste = el;
    const meta_page* p = nullptr;
    x.id = int32_t(et::item_de(x.liste, &p)->no_item);
    x.h = et::ouvrir(t, "table", p);
    x.f = ecran_page_fenetre(x.h, p);
    return x;
}

// Reads column 0 only. The buffer starts empty, so a read that writes nothing gives "".
std::string cellule(const page_colonnes& x, int32_t ligne)
{
    char t[128] = "";
    liste_get_texte(x.f, x.id, ligne, 0, t, sizeof t);
    return t;
}

// The row count is thrown away. n is only useful compared with an earlier reading of the same
// list, since opening the screen may already have counted.
uint32_t constructions(const page_colonnes& x)
{
    uint32_t lignes = 0, n = 0;
    ecran_liste_lire(x.h, x.liste, &lignes, &n);
    return n;
}

// The value is given as text even for a sequence. The transaction is closed before returning, so a
// check on the next line sees the screen after the change.
void ecrire(const ii& o, const char* c, const char* a, const char* v)
{
    bd_log_debut_nommer(et::base(), "elsewhere");
    et::ecrire_texte(o, et::attr(c, a), v);
    bd_log_fin2(et::base(), 0);
}

TEST(EcranTrig, ARenamedColumnRedrawsItsRowAndANewSequenceRebuildsTheList)
{
    qor_run r = qor_lancer({}, [] {
        et::modele m = et::nouveau();
        ii t = et::table(m, "ORDERS");
        ii id = et::colonne(m, t, "ID");
        ii date = et::colonne(m, t, "DATE");
        // Sequences 10 and 20 put ID in row 0 and DATE in row 1, and leave room below 10 for the
        // later move. They are written before the screen opens, so they don't weigh on the count
        // taken in avant.
        ecrire(id, "colonne", "sequence", "10");
        ecrire(date, "colonne", "sequence", "20");
        page_colonnes x = ouvrir_colonnes(t);
        ASSERT_EQ(cellule(x, 1), "DATE");
        uint32_t avant = constructions(x);

        ecrire(date, "colonne", "nom", "ORDERED_ON");
        EXPECT_EQ(constructions(x), avant) << "a changed row is drawn again, the list stays";
        EXPECT_EQ(cellule(x, 1), "ORDERED_ON");
        EXPECT_EQ(cellule(x, 0), "ID");

        // 5 sorts before ID's 10, so the renamed column moves from row 1 to row 0. The rename
        // before it left the order alone, which is why only this write adds one to the count.
        ecrire(date, "colonne", "sequence", "5");
        EXPECT_EQ(constructions(x), avant + 1) << "a sort key changed: the list is built again";
        EXPECT_EQ(cellule(x, 0), "ORDERED_ON");
        ecran_liberer(x.h);
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(EcranTrig, RenamingWhatALeadingSortLinkLeadsToRebuildsTheListThatShowsIt)
{
    qor_run r = qor_lancer({}, [] {
        et::modele m = et::nouveau();
        ii t = et::table(m, "ORDERS");
        ii a = et::colonne(m, t, "AMOUNT");
        ii b = et::colonne(m, t, "BALANCE");
        ii act{};
        // The action and its two action_col rows are created and linked in one transaction,
        // finished before the screen opens. The rows get no name of their own here: the text they
        // show is that of the column each one links to.
        et::transaction([&] {
            bdut_add(et::base(), &act, et::comp("action"));
            et::lier(act, et::attr("action", "le_repres_velq"), m.schema);
            et::lier(act, et::attr("action", "le_table"), t);
            et::ecrire_texte(act, et::attr("action", "nom"), "TR_AMOUNT");
            for (const ii& c : {a, b}) {
                ii ac{};
                bdut_add(et::base(), &ac, et::comp("action_col"));
                et::lier(ac, et::attr("action_col", "le_repres_velq"), m.schema);
                et::lier(ac, et::attr("action_col", "le_action"), act);
                et::lier(ac, et::attr("action_col", "le_colonne"), c);
            }
        });
        /* The action's columns, sorted by the column they name: the generated screen's list. */
        const meta_ecran* e = ecran_nomme("eg_action");
        ASSERT_NE(e, nullptr);
        const meta_element* liste = nullptr;
        // The list is looked for by its table's name, and a table may have none, hence the test on
        // nom first. If nothing matches, liste stays null and the assertion below stops the test.
        for (const meta_table* x : e->ppmtable)
            if (x->nom && std::string(x->nom) == "tg_action__les_action_col")
                for (const meta_element* el : x->ppmelement)
                    if (el->type == 20) liste = el;
        ASSERT_NE(liste, nullptr);
        const meta_page* p = nullptr;
        ASSERT_NE(et::item_de(liste, &p), nullptr);
        hmem h = 0;
        ecran_ouvrir(&h, appli()->bureau, e, p, {{et::primaire(e), 1, &act}});
        ASSERT_NE(h, 0u);
        uint32_t lignes = 0, avant = 0, apres = 0;
        ASSERT_TRUE(ecran_liste_lire(h, liste, &lignes, &avant));
        ASSERT_EQ(lignes, 2u);

        fenetre f = ecran_page_fenetre(h, p);
        const int32_t id = int32_t(et::item_de(liste)->no_item);
        // Joins the texts of rows 0 and 1 with a bar, so one comparison checks names and order
        // together. Two is the row count asserted just above.
        auto rangees = [&] {
            std::string r;
            for (int32_t k = 0; k < 2; ++k) {
                char t[64] = "";
                liste_get_texte(f, id, k, 0, t, sizeof t);
                r += std::string(k ? "|" : "") + t;
            }
            return r;
        };
        ASSERT_EQ(rangees(), "AMOUNT|BALANCE");
        // The write touches a colonne, not the action_col rows listed, so the list has to react
        // through the link. TOTAL sorts after BALANCE, so AMOUNT|BALANCE becomes BALANCE|TOTAL.
        ecrire(a, "colonne", "nom", "TOTAL");
        ASSERT_TRUE(ecran_liste_lire(h, liste, &lignes, &apres));
        EXPECT_EQ(apres, avant + 1) << "the rows take another order: the list is built again";
        EXPECT_EQ(rangees(), "BALANCE|TOTAL");
        ecran_liberer(h);
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(EcranTrig, AFieldShowsWhatAnotherTransactionWrote)
{
    qor_run r = qor_lancer({}, [] {
        et::modele m = et::nouveau();
        ii t = et::table(m, "ORDERS");
        // Type 6 picks the edit field of the name; its item number is what dlg_libelle reads
        // later.
        const meta_element* nom = et::element(et::primaire(ecran_ecran_defaut(et::comp("table"))), et::attr("table", "nom"), 6);
        const meta_page* p = nullptr;
        int32_t id = int32_t(et::item_de(nom, &p)->no_item);
        hmem h = et::ouvrir(t, "table", p);
        fenetre f = ecran_page_fenetre(h, p);
        auto titre = [&] {
            char t[256] = "";
            fen_get_titre(f, t, sizeof t);
            return std::string(t);
        };
        /* As after a refresh: the shell puts the project's label (when it has one) before the page's title. */
        ecran_titres_maj(et::base(), nullptr);
        const std::string avant = titre();
        // "ORDERS" is 6 characters long: the title must end with it, and what comes before,
        // possibly nothing, is kept in debut to be found unchanged after the rename.
        ASSERT_EQ(avant.substr(avant.size() - 6), "ORDERS");
        const std::string debut = avant.substr(0, avant.size() - 6);
        ecrire(t, "table", "nom", "PURCHASES");
        EXPECT_EQ(dlg_libelle(f, id), "PURCHASES");
        EXPECT_EQ(titre(), debut + "PURCHASES") << "the name changes, the label before it stays";
        ecran_liberer(h);
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(EcranTrig, ASecondScreenOnTheSameTableRegistersWithoutAnotherTrigger)
{
    qor_run r = qor_lancer({}, [] {
        et::modele m = et::nouveau();
        ii a = et::table(m, "A");
        ii b = et::table(m, "B");
        hmem h1 = et::ouvrir(a, "table");
        uint32_t inscriptions1 = 0;
        // The return value counts triggers, the argument receives the registrations. The first
        // screen sets both baselines; the second must leave the triggers equal and raise the
        // registrations.
        uint32_t triggers1 = ecran_triggers_compter(&inscriptions1);
        EXPECT_GT(triggers1, 0u);
        hmem h2 = et::ouvrir(b, "table");
        ASSERT_NE(h1, h2);
        uint32_t inscriptions2 = 0;
        EXPECT_EQ(ecran_triggers_compter(&inscriptions2), triggers1);
        EXPECT_GT(inscriptions2, inscriptions1);
        ecran_liberer(h2);
        ecran_liberer(h1);
        // Starts at 9 so that reading 0 proves the call wrote it: registrations go with their
        // screens, triggers do not.
        uint32_t reste = 9;
        EXPECT_EQ(ecran_triggers_compter(&reste), triggers1) << "triggers stay for the next screens";
        EXPECT_EQ(reste, 0u);
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

/* A handle no trigger of these runs takes. */
constexpr hmem TRIGGER_CALC = 0x7FFFFFF0;

// Sends a true BOOL for occ under TRIGGER_CALC, to whatever fields are registered for that handle.
void propager_vrai(const ii& occ)
{
    bd_valeur v{};
    v.type = bd_pmtype_from_nom(et::ctx(), "BOOL");
    uint32_t un = 1;
    // Copies no more than the type's length and never reads past the 4 bytes of un. On a
    // little-endian machine a 1-byte BOOL still receives 01.
    std::memcpy(bd_val(&v), &un, std::min<size_t>(sizeof un, v.type->longueur));
    calc_trig_propager(TRIGGER_CALC, &occ, &v);
}

TEST(EcranTrig, CalculatedAttributeFieldsSkipNullsAndEndWithTheirMetaModel)
{
    /* A procedure that registers without a field, beside a real field. */
    qor_run r = qor_lancer({}, [] {
        et::modele m = et::nouveau();
        ii t = et::table(m, "T");
        hmem h = et::ouvrir(t, "table");
        calc_trig_element_ajouter(TRIGGER_CALC, nullptr);
        const meta_element* champ = nullptr;
        // Any field will do, so the first one of the current meta-model is kept.
        for (const meta_element& e : meta_records<meta_element>(meta_courant(et::ctx())))
            if (!champ) champ = &e;
        ASSERT_NE(champ, nullptr);
        calc_trig_element_ajouter(TRIGGER_CALC, champ);
        // With a null and a real field registered under the same handle, the propagation must step
        // over the null. Nothing is compared here; the run ending with status 0 is the check.
        propager_vrai(t);
        ecran_liberer(h);
    });
    EXPECT_EQ(r.statut, 0);
    /* The next run loads its own meta-model: the field registered above went
    ** with the last one, even though a trigger may take the same handle. */
    r = qor_lancer({}, [] {
        et::modele m = et::nouveau();
        ii t = et::table(m, "T");
        // This run registers nothing under the handle. A field kept from the run before would
        // point into a meta-model that is gone, and this call would follow it.
        propager_vrai(t);
    });
    EXPECT_EQ(r.statut, 0);
}

}  // namespace
