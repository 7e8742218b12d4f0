/*
** The Physical Concepts and Target System Plug-In menus of a diagram window
** follow the family (ROOT ID) of its schema's target system: their texts,
** whether Physical Concepts is enabled and the concepts it lists; an item
** opens the schema's screen at the concept's list and is checked while it
** shows; without a schema nothing is set.  The screen elements that apply to
** each family; a procedure kept for another target.
*/
#include "tests/modeller/commands/fenetre_essai.h"
#include "tests/modeller/targethost/modele_cible.h"

#include "modeller/commands/voisins_commandes.h"
#include "modeller/screens/ecran.h"
#include "platform/base/gui/gui_script.h"

#include <string>
#include <vector>

namespace {

// Sends the menu-state event to the desktop and then to the diagram window. The tests call it
// after changing the schema's target and before reading texts, items or check marks.
void etat_menus(fen_repres* f)
{
    fen_evt e;
    e.w[0] = EV_MENU_ETAT;
    fm_send(appli()->bureau, &e);
    fm_send(f->fenetre, &e);
}

/* A target system of that number in the project, made the schema's. */
ii cible_poser(const modele_essai& m, uint32_t id)
{
    // The new occurrence and its links form one logged change, which t.fin() ends.
    bd_log_garde t(m.base, "Target");
    // A new sgbd is added at each call and the earlier ones stay in the project. The schema's link
    // moves to the new one, while anything else linked to an older sgbd keeps it; the domain test
    // relies on this.
    ii sgbd = ajouter(m.base, "sgbd");
    shell::ecrire_lien(m.base, &sgbd, shell::attr("sgbd", "le_projet"), &m.projet);
    shell::ecrire_entier(m.base, &sgbd, shell::attr("sgbd", "id"), id);
    shell::ecrire_lien(m.base, &m.schema, shell::attr("repres_velq", "le_sgbd"), &sgbd);
    t.fin();
    return sgbd;
}

std::string texte(menu_h m, int32_t id)
{
    // The text starts empty, so the result is "" if nothing is written to it.
    char t[128] = "";
    menu_get_texte(m, id, t, sizeof t);
    return t;
}

std::vector<std::string> items(menu_h m)
{
    // Goes from position to item number to text, so the result keeps the order in which the menu
    // shows its items.
    std::vector<std::string> r;
    for (int i = 0; i < menu_get_nb_item(m); ++i) r.push_back(texte(m, menu_get_id(m, i)));
    return r;
}

/* Catalogued targets: number and ROOT ID (a version of a family behaves as the family). */
std::map<std::string, std::string> catalogue()
{
    std::map<std::string, std::string> r;
    // A second number of 0 means that no ROOT ID is written, and the target then stands as its own
    // family. 91 is written with ROOT ID 54 and 150 with ROOT ID 23.
    const std::vector<std::pair<int, int>> CIBLES = {{2, 0},  {3, 0},   {6, 0},    {10, 0},   {11, 0},   {12, 0},
                                                     {23, 0}, {55, 0},  {91, 54},  {120, 0},  {150, 23}, {77, 0}};
    for (auto [id, racine] : CIBLES) {
        std::string t = "FILE = { TARGET ID = " + std::to_string(id) + ", NAME = T" + std::to_string(id);
        if (racine) t += ", ROOT ID = " + std::to_string(racine);
        r["t" + std::to_string(id) + ".typ"] = t + " }\n";
    }
    return r;
}

TEST(ConceptsMenu, TextsStateAndItemsFollowTheFamilyOfTheSchemasTarget)
{
    // Error output is captured around the whole run, because the last check looks for "not
    // available" in whatever the chosen items wrote.
    testing::internal::CaptureStderr();
    qor_run r = qor_lancer({}, [&] {
        essai::dossier_cibles(catalogue(), false);
        modele_essai m = modele_remplir();
        fenetre_essai f(m);
        menu_h barre = appli()->menu_schema;
        menu_h sous = 0;
        // The submenu handle is taken once and used to the end, so a rebuild for another family
        // has to refill this same menu.
        ASSERT_TRUE(menu_get_menu(barre, 0x1100, &sous));

        // actif is the expected state of the Physical Concepts item 1292. The plug-in item 1544 is
        // expected enabled in each of these cases, so it has no field here.
        struct cas {
            uint32_t id;    /* 0: no target system */
            const char *concepts, *plugin;
            bool actif;
            std::vector<std::string> items;
        };
        const std::vector<std::string> ORACLE = {"Tablespaces", "Rollback Segments", "Storage Configurations",
                                                 "Block Configurations", "Data Files", "Sequences"};
        const std::vector<std::string> SEGMENTS = {"Segments", "Devices", "Storage Structures", "Block Configurations",
                                                   "Error Messages"};
        // The case without a target must come first, since cible_poser has no way to take a target
        // off the schema again. 12 lists an item although its Physical Concepts entry is disabled.
        // 10 and 91 share their texts but not their items. 77 and 18 come after Oracle, so the
        // general texts have to replace a family's texts.
        const cas CAS[] = {
            {0, "Physical Concepts", "Target System Plug-In", false, {}},
            {91, "MS SQL Server Concepts", "MS SQL Server Plug-In", true,
             {"Database", "Files", "Filegroups", "Error Messages"}},
            {2, "DB2 Concepts", "DB2 Plug-In", true,
             {"Storage Groups", "Databases", "Volumes", "Tablespaces", "Storage Configurations"}},
            {12, "Teradata Concepts", "Teradata Plug-In", false, {"Databases"}},
            {10, "MS SQL Server Concepts", "MS SQL Server Plug-In", true, SEGMENTS},
            {11, "Sybase Concepts", "Sybase Plug-In", true, SEGMENTS},
            {23, "Oracle Concepts", "Oracle Plug-In", true, ORACLE},
            {77, "Physical Concepts", "Target System Plug-In", false, {}},
            {18, "Physical Concepts", "Target System Plug-In", false, {}},
        };
        for (const cas& c : CAS) {
            SCOPED_TRACE(c.id);
            if (c.id) cible_poser(m, c.id);
            // With 0 as the last argument the target's own number comes back, and a schema with no
            // target gives 18. With 1 the family comes back, as checked further down: 150 gives
            // 23, and 18 gives 18.
            EXPECT_EQ(schema_cible_get(m.base, &m.schema, nullptr, 0), int32_t(c.id ? c.id : 18));
            etat_menus(f.get());
            EXPECT_EQ(texte(barre, 1292), c.concepts);
            EXPECT_EQ(menu_est_actif(barre, 1292), c.actif ? 1 : 0);
            EXPECT_EQ(texte(barre, 1544), c.plugin);
            EXPECT_EQ(menu_est_actif(barre, 1544), 1);
            // Where no items are expected the submenu is not compared, so what it holds in those
            // cases is left open.
            if (!c.items.empty()) EXPECT_EQ(items(sous), c.items);
        }
        EXPECT_EQ(schema_cible_get(m.base, &m.schema, nullptr, 1), 18);

        /* Another Oracle version keeps the family's items; DB2 rebuilds them. */
        cible_poser(m, 23);
        etat_menus(f.get());
        EXPECT_EQ(items(sous), ORACLE);
        // The changed text is a marker. Going from 23 to 150 stays in family 23, so the items are
        // not rebuilt and "kept" survives. Going on to 2 changes the family, and the first item
        // becomes "Storage Groups".
        menu_set_texte(sous, 0x1101, "kept");
        cible_poser(m, 150);
        EXPECT_EQ(schema_cible_get(m.base, &m.schema, nullptr, 1), 23);
        etat_menus(f.get());
        EXPECT_EQ(texte(sous, 0x1101), "kept");
        cible_poser(m, 2);
        etat_menus(f.get());
        EXPECT_EQ(texte(sous, 0x1101), "Storage Groups");

        /* An item opens the schema's screen at the concept's list, checked while it shows. */
        EXPECT_EQ(menu_est_marque(sous, 0x1102), 0);
        // 0x1102 is the second item, "Databases" in the DB2 family that was set just above.
        ASSERT_EQ(simul_menu(appli()->bureau, 0x1102), 1);
        ecran_cible e;
        // Finds the screen, page and table where a repres_velq shows its database list, so the
        // next check can tell that the item opened that very place for this schema.
        ASSERT_TRUE(ecran_cible_trouver("e90databases", nullptr, 0, shell::comp("repres_velq"), shell::comp("database"),
                                        &e));
        EXPECT_EQ(ecran_chercher(nullptr, e.ecran, e.page, {{e.table, 1, &m.schema}}), 1);
        etat_menus(f.get());
        // The mark follows the list being shown: the second item is checked and its neighbour
        // 0x1101 is not.
        EXPECT_EQ(menu_est_marque(sous, 0x1102), 1);
        EXPECT_EQ(menu_est_marque(sous, 0x1101), 0);
        ASSERT_EQ(simul_menu(appli()->bureau, 0x1102), 1);
        EXPECT_EQ(ecrans_ouverts_nb(), 1u) << "the open screen comes forward";

        /* Every family's every item finds its concept's list on the schema's screen. */
        for (uint32_t id : {91u, 10u, 12u, 23u, 2u, 3u, 6u, 55u, 120u}) {
            SCOPED_TRACE(id);
            // The target changes while the screen stays open, and the refresh that follows gives
            // the submenu the items of the new family before they are walked.
            cible_poser(m, id);
            etat_menus(f.get());
            for (int i = 0; i < menu_get_nb_item(sous); ++i) {
                int32_t item = menu_get_id(sous, i);
                ASSERT_EQ(simul_menu(appli()->bureau, item), 1);
                // Check marks are set by the menu-state event, so it must be sent after the item
                // is chosen and before the mark is read.
                etat_menus(f.get());
                EXPECT_EQ(menu_est_marque(sous, item), 1) << texte(sous, item);
            }
        }

        /* The plug-in item is disabled in the work mode that has none. */
        uint32_t mode = mode_travail;
        // mode_travail is shared by the whole program. Its former value is put back below, so that
        // later code does not run in this mode.
        mode_travail |= MODE_X20;
        // Called directly for item 1544 alone, without the event that refreshes the windows.
        concepts_menu_etat(barre, m.base, &m.schema, 1544);
        EXPECT_EQ(menu_est_actif(barre, 1544), 0);
        mode_travail = mode;
        cibles_oublier();
    });
    std::string messages = testing::internal::GetCapturedStderr();
    EXPECT_EQ(messages.find("not available"), std::string::npos) << messages;
    EXPECT_EQ(r.statut, 0);
}

/* Without a schema the item is left as it stands: the desktop's own menu
** keeps its Target System Plug-In, and Reverse Engineering under it. */
TEST(ConceptsMenu, WithoutASchemaNothingIsSet)
{
    testing::internal::CaptureStderr();
    qor_run r = qor_lancer({}, [&] {
        essai::dossier_cibles(catalogue(), false);
        menu_h bureau = appli()->menu_bureau;
        fen_evt e;
        e.w[0] = EV_MENU_ETAT;
        fm_send(appli()->bureau, &e);
        EXPECT_EQ(menu_est_actif(bureau, 1544), 1);
        EXPECT_EQ(menu_est_actif(bureau, 12803), 1) << "Reverse Engineering with no window";

        menu_set_texte(bureau, 1544, "kept");
        // The item gets a text and a state that the refresh above did not leave, so any change
        // made by the next call would show in one of them.
        menu_activer(bureau, 1544, 0);
        // The result is 0 when there is no schema to follow, and 1 when the item was set, as for
        // item 1292 below.
        EXPECT_EQ(concepts_menu_etat(bureau, nullptr, nullptr, 1544), 0);
        EXPECT_EQ(texte(bureau, 1544), "kept");
        EXPECT_EQ(menu_est_actif(bureau, 1544), 0);

        modele_essai m = modele_remplir();
        menu_h barre = appli()->menu_schema;
        cible_poser(m, 23);
        // Sets "Oracle Concepts" and enables the item first, so the call with a null schema has
        // something it could wrongly reset.
        EXPECT_EQ(concepts_menu_etat(barre, m.base, &m.schema, 1292), 1);
        EXPECT_EQ(concepts_menu_etat(barre, m.base, nullptr, 1292), 0);
        EXPECT_EQ(texte(barre, 1292), "Oracle Concepts") << "a null schema changes nothing";
        EXPECT_EQ(menu_est_actif(barre, 1292), 1);
        cibles_oublier();
    });
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(r.statut, 0);
}

// Asks the rule directly with a family number, an element number and a partition choice; no model
// or catalogue is needed.
TEST(ConceptsMenu, ScreenElementsApplyByFamily)
{
    // est_part tells whether the element belongs to a partition, and choix_nul whether the
    // partition's choice is null. A null choice and a choice of 0 are different cases. exclu is 1
    // when the element does not apply.
    struct cas {
        int32_t famille, element;
        bool est_part, choix_nul;
        uint32_t choix;
        int exclu;
    };
    // Several elements depend on the partition as well as the family. In family 23, 11732 applies
    // outside a partition and with choice 1, but not with a null choice. 11733 applies with choice
    // 2 and is excluded outside a partition or with choice 1. In family 2, 11820 applies in a
    // partition with choice 0 and is excluded with choice 1.
    const cas CAS[] = {
        {10, 11654, false, true, 0, 1},  {10, 11650, false, true, 0, 0}, {10, 11208, false, true, 0, 0},
        {11, 11208, false, true, 0, 0},  {54, 11208, false, true, 0, 0}, {23, 11208, false, true, 0, 1},
        {18, 11208, false, true, 0, 1},  {18, 11700, false, true, 0, 1}, {18, 11066, false, true, 0, 0},
        {23, 11066, false, true, 0, 1},  {23, 11101, false, true, 0, 1}, {23, 11700, false, true, 0, 0},
        {23, 11732, false, true, 0, 0},  {23, 11732, true, false, 1, 0}, {23, 11732, true, true, 0, 1},
        {23, 11733, false, true, 0, 1},  {23, 11733, true, false, 2, 0}, {23, 11733, true, false, 1, 1},
        {2, 11811, false, true, 0, 0},   {2, 11811, true, false, 1, 0},  {2, 11811, true, true, 0, 1},
        {2, 11820, false, true, 0, 1},   {2, 11820, true, false, 0, 0},  {2, 11820, true, false, 1, 1},
        {2, 11477, false, true, 0, 0},   {6, 11477, false, true, 0, 1},  {6, 11647, false, true, 0, 0},
        {55, 11201, false, true, 0, 1},  {54, 11201, false, true, 0, 0}, {55, 11842, false, true, 0, 0},
        {3, 11850, false, true, 0, 0},   {3, 11425, false, true, 0, 1},  {21, 11949, false, true, 0, 0},
    };
    for (const cas& c : CAS)
        EXPECT_EQ(element_cible_exclu(c.famille, c.element, c.est_part, c.choix_nul, c.choix), c.exclu)
            << "family " << c.famille << ", element " << c.element << (c.est_part ? ", partition" : "");
}

TEST(ConceptsMenu, ADomainsElementsFollowItsOwnTargetsFamily)
{
    qor_run r = qor_lancer({}, [&] {
        essai::dossier_cibles(catalogue(), false);
        modele_essai m = modele_remplir();
        // Kept so that the domain can be linked to this same sgbd, apart from the schema's link to
        // it.
        ii sgbd = cible_poser(m, 91);
        bd_log_garde t(m.base, "Domain");
        ii dom = ajouter(m.base, "domaine");
        shell::ecrire_lien(m.base, &dom, shell::attr("domaine", "le_projet"), &m.projet);
        shell::ecrire_lien(m.base, &dom, shell::attr("domaine", "le_sgbd"), &sgbd);
        t.fin();
        // Target 91 has ROOT ID 54, and element 11208 applies to family 54. Here 0 means that the
        // element applies.
        EXPECT_EQ(cmd_cible_valide(m.base, 11208, &dom), 0) << "family 54";
        EXPECT_EQ(cmd_cible_valide(m.base, 11654, &dom), 1) << "a SQL Server element of the older family";
        EXPECT_EQ(cmd_cible_valide(m.base, 11208, &m.t1), 0) << "a table: its schema's family";
        // Moves the schema to another sgbd. The table's answer changes with it, since a table
        // takes its target from its schema, while the domain is still linked to the sgbd numbered
        // 91.
        cible_poser(m, 23);
        EXPECT_EQ(cmd_cible_valide(m.base, 11208, &m.t1), 1);
        EXPECT_EQ(cmd_cible_valide(m.base, 11208, &dom), 0) << "the domain keeps its own target";

        bd_log_garde p(m.base, "Procedure");
        ii proc = ajouter(m.base, "procedure");
        shell::ecrire_lien(m.base, &proc, shell::attr("procedure", "le_repres_velq"), &m.schema);
        p.fin();
        EXPECT_EQ(occ_cible_differe(m.base, &proc, 23), 0) << "no category: any target";
        bd_log_garde q(m.base, "Category");
        // Once set, the category is compared with the number passed: 54 differs from 23 and
        // matches 54.
        shell::ecrire_entier(m.base, &proc, shell::attr("procedure", "categorie"), 54);
        q.fin();
        EXPECT_EQ(occ_cible_differe(m.base, &proc, 23), 1);
        EXPECT_EQ(occ_cible_differe(m.base, &proc, 54), 0);
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
}

}  // namespace
