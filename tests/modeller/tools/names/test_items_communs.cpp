/*
** Common items on a small model: Generate > Common Items links columns to
** items (by name, or new items with "." and a number), skips foreign-key
** columns unless the schema asks for them, keeps or redoes links by scope,
** and undoes in one step; Evaluate Impact commits only what the user
** accepts; the propagation copies an item's descriptors to its columns and
** reports the names a table already holds, and a report the disk refuses is
** not offered to consult; Generate Domains gives items and their columns the
** Synon/2E system's domains.
*/
#include "noms_test.h"

#include "modeller/tools/names/items_communs.h"

#include "platform/base/fic.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/gui/gui_script.h"

#include <cerrno>

using namespace essai;

namespace {

/* T1 (CUSTOMER_ID, NAME) and T2 (CUSTOMER_ID, CUST_FK), CUST_FK a member of a foreign key of T2. */
struct modele_ic {
    modele m;
    // Handles that modele_ic_creer fills once the records exist; tests read links back through
    // them instead of searching the model by name again.
    ii t1{}, t2{}, id1{}, nom1{}, id2{}, fk2{};
};

// Builds the fixture inside one bd_log_garde: tables first, then their columns, then the key that
// refers to a column. Each record is linked to its owner right after it is added, because the
// enumerations and lookups under test go through those links.
modele_ic modele_ic_creer()
{
    modele_ic n;
    n.m = modele_creer(0, 0);
    bd_base* b = n.m.base;
    bd_log_garde t(b, "tables");
    // The pairs hold the addresses of the fixture's own members, so bdut_add writes the new handle
    // straight into n.t1 and n.t2. The column calls below need both handles.
    for (auto [table, nom] : {std::pair{&n.t1, "T1"}, std::pair{&n.t2, "T2"}}) {
        bdut_add(b, table, mf::comp("table"));
        lier(b, *table, "table", "le_repres_velq", n.m.schema);
        texte_poser(b, *table, "table", "nom", nom);
    }
    n.id1 = colonne_ajouter(b, n.m, n.t1, "CUSTOMER_ID", 10);
    n.nom1 = colonne_ajouter(b, n.m, n.t1, "NAME", 20);
    n.id2 = colonne_ajouter(b, n.m, n.t2, "CUSTOMER_ID", 10);
    n.fk2 = colonne_ajouter(b, n.m, n.t2, "CUST_FK", 20);
    // Both CUSTOMER_ID columns share the alias CID on purpose. When the second one gets an item of
    // its own, the alias clashes as well as the name, which is what puts "Ext A:" beside "Ext N:"
    // in the report line.
    texte_poser(b, n.id1, "colonne", "alias", "CID");
    texte_poser(b, n.id2, "colonne", "alias", "CID");
    // Just T1's CUSTOMER_ID has a length, so an item showing 12 took its descriptors from this
    // column and not from T2's, which has none.
    entier_poser(b, n.id1, "colonne", "longueur", 12);
    ii fk{}, membre{};
    bdut_add(b, &fk, mf::comp("combinaison"));
    lier(b, fk, "combinaison", "le_repres_velq", n.m.schema);
    lier(b, fk, "combinaison", "le_table", n.t2);
    entier_poser(b, fk, "combinaison", "categorie", 1);
    entier_poser(b, fk, "combinaison", "no_cle", 1);
    texte_poser(b, fk, "combinaison", "nom", "FK1");
    bdut_add(b, &membre, mf::comp("comb_coln"));
    lier(b, membre, "comb_coln", "le_repres_velq", n.m.schema);
    lier(b, membre, "comb_coln", "le_combinaison", fk);
    // This link is what makes CUST_FK a foreign-key column: the key belongs to T2 and its member
    // record points at the column. Without the member record the column would be an ordinary one
    // and would get an item by default.
    lier(b, membre, "comb_coln", "le_colonne", n.fk2);
    entier_poser(b, membre, "comb_coln", "sequence", 1);
    // The guard is closed before the log is reset, so the tests start from a complete model and
    // their bd_log_undo calls are about the command they ran.
    t.fin();
    bd_log_reset(b);
    return n;
}

// Fills the dialog's data directly, so that items_communs_executer can run without a window. The
// source flags keep their defaults: columns are a source without being asked for, while data
// elements and characteristics have to be switched on by the caller. Left out, complet gives
// Partial and bouton gives Generate.
items_communs_dialogue dialogue(const modele& m, int lien_seul, int complet = 0, int32_t bouton = IC_BOUTON_GENERER)
{
    items_communs_dialogue d;
    d.schema = m.schema;
    d.projet = m.projet;
    d.lien_seul = lien_seul;
    d.complet = complet;
    d.bouton = bouton;
    return d;
}

// Collects the project's common items by walking its les_item_commun relation. The enumeration
// writes each handle into x, which is copied into the vector before the next step overwrites it.
// An empty result means that no item is left, which is how the tests check an undo.
std::vector<ii> items(const modele& m)
{
    std::vector<ii> v;
    ii x{};
    ii_enum e;
    ii_enum_debut(m.base, &e, 0, &m.projet, attr("projet", "les_item_commun"), &x);
    while (ii_enum_suivant(&e)) v.push_back(x);
    ii_enum_fin(&e);
    return v;
}

std::string item_de(const modele& m, const ii& c, const char* comp_nom = "colonne")
{
    ii i = suivre(m.base, c, comp_nom, "le_item_commun");
    return ii_est_nul(&i) ? "<none>" : texte(m.base, i, "item_commun", "nom");
}

/* The reports closed while it lives; an evaluation is accepted as told. */
struct evaluations {
    // One entry per report closed, in closing order, so textes.back() is the report of the latest
    // run.
    std::vector<std::string> textes;
    // The answer given to an evaluation; 0 refuses it. The callback reads it when the report
    // closes, so it may be set after construction but before the run.
    int accepter = 0;
    evaluations()
    {
        // Both callbacks go to a setting that outlives this object, and the second one captures
        // this. The object must therefore stay where it was built until its destructor clears the
        // setting, and a second one alive at the same time would replace the first one's
        // callbacks.
        es_set_visionneuse({[](contexte_module*, es_flux*, void*, const char*, int32_t) -> void* { return nullptr; },
                            [this](contexte_module*, es_flux* f, const std::string& t) {
                                textes.push_back(t);
                                // An ordinary generation report asks no question, so accepter is
                                // written just for an evaluation.
                                if (f->evaluation) f->accepter = accepter;
                            }});
    }
    // Takes the callbacks away before the captured this dangles; a later report would otherwise
    // write into a dead object.
    ~evaluations() { es_set_visionneuse({}); }
};

}  // namespace

// Runs the same model twice, once linking to an existing item and once making extended items, and
// compares links, item count and report text. The undo at the end of each round brings back the
// model without items that the next round needs.
TEST(ItemsCommuns, LinkOnlyOrNewItemsWithExtensionsReportedAndUndoneInOneStep)
{
    qor_run run = lancer([&] {
        modele_ic n = modele_ic_creer();
        const modele& m = n.m;
        struct cas {
            // With 1, T2's CUSTOMER_ID links to the item made from T1's, leaving CUSTOMER_ID and
            // NAME, 2 items. With 0 it gets CUSTOMER_ID.1, the third item. The "Generated?" cell
            // of its report line is empty in the first case and names the extensions in the
            // second.
            int lien_seul;
            const char* item_id2;
            size_t nb_items;
            const char* ligne_id2;
        } cas_[] = {
            {1, "CUSTOMER_ID", 2, "CUSTOMER_ID\t\tT2/CUSTOMER_ID\n"},
            {0, "CUSTOMER_ID.1", 3, "CUSTOMER_ID.1\tYes, Ext N:, Ext A:\tT2/CUSTOMER_ID\n"},
        };
        for (const cas& c : cas_) {
            SCOPED_TRACE(c.lien_seul);
            evaluations vus;
            items_communs_dialogue d = dialogue(m, c.lien_seul);
            EXPECT_EQ(items_communs_executer(m.base, &d), 1);
            EXPECT_EQ(item_de(m, n.id1), "CUSTOMER_ID");
            EXPECT_EQ(item_de(m, n.id2), c.item_id2);
            EXPECT_EQ(item_de(m, n.nom1), "NAME");
            EXPECT_EQ(item_de(m, n.fk2), "<none>");                  /* a foreign-key column */
            EXPECT_EQ(items(m).size(), c.nb_items);
            // The item's descriptors are read through T1's column, the one that made the item, so
            // alias CID and length 12 show what was copied on creation.
            ii i1 = suivre(m.base, n.id1, "colonne", "le_item_commun");
            EXPECT_EQ(texte(m.base, i1, "item_commun", "alias"), "CID");
            EXPECT_EQ(valeur_texte(i1, "item_commun", "longueur"), "12");
            // The ASSERT leaves the lambda when there is no report, which keeps the index on the
            // next line valid; the check on run.statut after the lambda is still reached.
            ASSERT_EQ(vus.textes.size(), 1u);
            const std::string& r = vus.textes[0];
            EXPECT_NE(r.find(c.lien_seul ? "          - If common item already exists, only make the link\n"
                                         : "          - If common item already exists, generate a new common item\n"),
                      std::string::npos) << r;
            EXPECT_NE(r.find("\n\nCOMMON ITEMS GENERATION USING COLUMNS\n\nCommon Item\tGenerated?\tLinked Column\n\n"),
                      std::string::npos) << r;
            EXPECT_NE(r.find("CUSTOMER_ID\tYes\tT1/CUSTOMER_ID\n"), std::string::npos) << r;
            EXPECT_NE(r.find(c.ligne_id2), std::string::npos) << r;
            EXPECT_NE(r.find("Ext A: an extension to the common item alias is necessary\n"), std::string::npos) << r;
            EXPECT_NE(r.find(" --------- GENERATION COMPLETED --------- "), std::string::npos) << r;
            // One undo has to take back both the new items and the links on the columns; the two
            // checks after it look at one of these each.
            bd_log_undo(m.base);
            EXPECT_TRUE(items(m).empty());
            EXPECT_EQ(item_de(m, n.id1), "<none>");
        }

        /* The schema's option lets foreign-key columns in. */
        {
            // The option is committed in a transaction of its own, before the generation reads the
            // schema.
            bd_log_garde t(m.base, "option");
            entier_poser(m.base, m.schema, "repres_velq", "s_opt_itc_col", 1);
            t.fin();
        }
        evaluations vus;
        // The three runs that follow share this d and build on each other's result, with no undo
        // between them. Changing one of them changes the counts expected later.
        items_communs_dialogue d = dialogue(m, 1);
        EXPECT_EQ(items_communs_executer(m.base, &d), 1);
        EXPECT_EQ(item_de(m, n.fk2), "CUST_FK");

        /* Partial leaves linked columns alone; Complete gives them new items again. */
        d.lien_seul = 0;
        // The four columns already have an item after the first run, so Partial finds nothing to
        // do even though new items are now allowed: the count stays at CUSTOMER_ID, NAME and
        // CUST_FK.
        EXPECT_EQ(items_communs_executer(m.base, &d), 1);
        EXPECT_EQ(items(m).size(), 3u);
        d.complet = 1;
        // Complete handles the four linked columns again and leaves the old items in place: 3 + 4
        // = 7. Since NAME still exists, its column's new item has to be NAME.1.
        EXPECT_EQ(items_communs_executer(m.base, &d), 1);
        EXPECT_EQ(items(m).size(), 7u);
        EXPECT_EQ(item_de(m, n.nom1), "NAME.1");
        EXPECT_NE(vus.textes.back().find("          - Complete\n"), std::string::npos);
    });
    EXPECT_EQ(run.statut, 0);
}

/* Common items' names are unique in a project letter case aside: a column
** "customer_id" meets the item CUSTOMER_ID. */
TEST(ItemsCommuns, ANameTakenInAnotherCaseIsTheSameName)
{
    qor_run run = lancer([&] {
        modele_ic n = modele_ic_creer();
        const modele& m = n.m;
        bd_base* b = m.base;
        // T3 is added to the shared fixture because its column must come after those of T1 and T2:
        // the item CUSTOMER_ID then exists before "customer_id" is handled.
        ii t3{}, id3{};
        {
            bd_log_garde t(b, "T3");
            bdut_add(b, &t3, mf::comp("table"));
            lier(b, t3, "table", "le_repres_velq", m.schema);
            texte_poser(b, t3, "table", "nom", "T3");
            id3 = colonne_ajouter(b, m, t3, "customer_id", 10);
            t.fin();
        }
        // Resets the log again so that T3 belongs to the starting model, like the fixture's own
        // tables.
        bd_log_reset(b);
        struct cas {
            // Linking leaves CUSTOMER_ID and NAME, 2 items. Otherwise there are 4: CUSTOMER_ID,
            // NAME, CUSTOMER_ID.1 for T2 and customer_id.2 for T3. The number skips .1 because it
            // is compared case aside, while the column's own lower case is kept in the new name.
            int lien_seul;
            const char* item_id3;
            size_t nb_items;
        } cas_[] = {{1, "CUSTOMER_ID", 2}, {0, "customer_id.2", 4}};   /* CUSTOMER_ID.1 is T2's */
        for (const cas& c : cas_) {
            SCOPED_TRACE(c.lien_seul);
            evaluations vus;
            items_communs_dialogue d = dialogue(m, c.lien_seul);
            testing::internal::CaptureStderr();
            EXPECT_EQ(items_communs_executer(b, &d), 1);
            std::string dit = testing::internal::GetCapturedStderr();
            // "Duplicates" is the message of a commit refused for a repeated name. Its absence
            // shows that the clash was settled while the names were chosen, not left to the
            // commit.
            EXPECT_EQ(dit.find("Duplicates"), std::string::npos) << dit;
            EXPECT_EQ(item_de(m, id3), c.item_id3);
            EXPECT_EQ(items(m).size(), c.nb_items);
            bd_log_undo(b);
            EXPECT_TRUE(items(m).empty());
        }
    });
    EXPECT_EQ(run.statut, 0);
}

/* Data elements and component characteristics: the project's data elements
** (category 1) and the characteristics of components of a category that is
** not built in; each kind has its section, in the order data elements,
** characteristics, columns, and names its linked object its own way. */
TEST(ItemsCommuns, DataElementsAndCharacteristicsComeBeforeColumnsEachWithItsSection)
{
    qor_run run = lancer([&] {
        modele_ic n = modele_ic_creer();
        const modele& m = n.m;
        bd_base* b = m.base;
        // The objects come in pairs, one that must get an item and one that must be left out:
        // element and groupe differ by category, montant and cache by the component category
        // behind them.
        ii element{}, groupe{}, noeud{}, utilisateur{}, systeme{}, ecran{}, interne{}, montant{}, cache{};
        {
            bd_log_garde t(b, "dictionnaire");
            bdut_add(b, &noeud, mf::comp("noeud_struct"));
            lier(b, noeud, "noeud_struct", "le_projet", m.projet);
            // The report names a data element by this hierarchical name, taken through
            // le_noeud_struct, so the expected line ends in ORDER.CUSTOMER_ID and not in the
            // element's bare name.
            texte_poser(b, noeud, "noeud_struct", "nom_hierar", "ORDER.CUSTOMER_ID");
            for (auto [ss, nom, categorie] : {std::tuple{&element, "CUSTOMER_ID", 1u}, std::tuple{&groupe, "ADDRESS", 2u}}) {
                bdut_add(b, ss, mf::comp("sous_struct"));
                lier(b, *ss, "sous_struct", "le_projet", m.projet);
                texte_poser(b, *ss, "sous_struct", "nom", nom);
                entier_poser(b, *ss, "sous_struct", "categorie", categorie);
            }
            lier(b, element, "sous_struct", "le_noeud_struct", noeud);
            // The built-in flag sits on the category, two links away from the characteristic:
            // caract, then composante, then categ_comp. HIDDEN is thus skipped because of SYSTEM,
            // not because of anything set on HIDDEN itself.
            for (auto [cat, nom, integree] : {std::tuple{&utilisateur, "USER", 0u}, std::tuple{&systeme, "SYSTEM", 1u}}) {
                bdut_add(b, cat, mf::comp("categ_comp"));
                lier(b, *cat, "categ_comp", "le_projet", m.projet);
                texte_poser(b, *cat, "categ_comp", "nom", nom);
                entier_poser(b, *cat, "categ_comp", "est_velquor", integree);
            }
            for (auto [k, nom, cat] : {std::tuple{&ecran, "SCREEN1", utilisateur}, std::tuple{&interne, "SYS", systeme}}) {
                bdut_add(b, k, mf::comp("composante"));
                lier(b, *k, "composante", "le_projet", m.projet);
                lier(b, *k, "composante", "le_categ_comp", cat);
                lier(b, *k, "composante", "le_represent", m.represent);
                texte_poser(b, *k, "composante", "nom", nom);
            }
            for (auto [c, nom, k] : {std::tuple{&montant, "AMOUNT", ecran}, std::tuple{&cache, "HIDDEN", interne}}) {
                bdut_add(b, c, mf::comp("caract"));
                lier(b, *c, "caract", "le_projet", m.projet);
                lier(b, *c, "caract", "le_composante", k);
                texte_poser(b, *c, "caract", "nom", nom);
            }
            t.fin();
        }
        evaluations vus;
        items_communs_dialogue d = dialogue(m, 1);
        // Columns stay on by default, so this run covers the three sources at once.
        d.elements = d.caracts = 1;
        EXPECT_EQ(items_communs_executer(b, &d), 1);
        EXPECT_EQ(item_de(m, element, "sous_struct"), "CUSTOMER_ID");
        EXPECT_EQ(item_de(m, groupe, "sous_struct"), "<none>");     /* a sub-structure */
        EXPECT_EQ(item_de(m, montant, "caract"), "AMOUNT");
        EXPECT_EQ(item_de(m, cache, "caract"), "<none>");          /* a built-in component's */
        /* The data element made the item, the columns of that name link to it. */
        EXPECT_EQ(item_de(m, n.id1), "CUSTOMER_ID");
        EXPECT_EQ(item_de(m, n.id2), "CUSTOMER_ID");
        // CUSTOMER_ID from the data element, AMOUNT from the characteristic and NAME from T1's
        // column. With link only, the two CUSTOMER_ID columns add nothing.
        EXPECT_EQ(items(m).size(), 3u);
        ASSERT_EQ(vus.textes.size(), 1u);
        const std::string& r = vus.textes[0];
        size_t elements = r.find("\n\nCOMMON ITEMS GENERATION USING DATA ELEMENTS\n\nCommon Item\tGenerated?\tLinked Data Element\n\n");
        size_t caracts = r.find("\n\nCOMMON ITEMS GENERATION USING COMPONENT CHARACTERISTICS\n\nCommon Item\tGenerated?\t"
                                "Linked Component Characteristic\n\n");
        size_t colonnes = r.find("\n\nCOMMON ITEMS GENERATION USING COLUMNS\n");
        ASSERT_NE(elements, std::string::npos) << r;
        ASSERT_NE(caracts, std::string::npos) << r;
        ASSERT_NE(colonnes, std::string::npos) << r;
        EXPECT_LT(elements, caracts);
        EXPECT_LT(caracts, colonnes);
        EXPECT_EQ(r.find("Project: "), r.rfind("Project: "));       /* one header */
        // Each search starts at its section's title, so the same item name listed in an earlier
        // section cannot satisfy it.
        EXPECT_NE(r.find("CUSTOMER_ID\tYes\tORDER.CUSTOMER_ID\n", elements), std::string::npos) << r;
        EXPECT_NE(r.find("AMOUNT\tYes\tSCREEN1/AMOUNT\n", caracts), std::string::npos) << r;
        // The empty "Generated?" cell shows that the item was there before the columns were
        // handled, which depends on the order of the sections.
        EXPECT_NE(r.find("CUSTOMER_ID\t\tT1/CUSTOMER_ID\n", colonnes), std::string::npos) << r;
        EXPECT_EQ(r.find("HIDDEN"), std::string::npos) << r;
    });
    EXPECT_EQ(run.statut, 0);
}

// Runs the evaluation with the user refusing, then accepting. The refusal comes first and must
// leave no items, so the second pass starts from the same model without an undo.
TEST(ItemsCommuns, EvaluateImpactCommitsOnlyWhatTheUserAccepts)
{
    qor_run run = lancer([&] {
        modele_ic n = modele_ic_creer();
        const modele& m = n.m;
        for (int accepter : {0, 1}) {
            SCOPED_TRACE(accepter);
            evaluations vus;
            vus.accepter = accepter;
            items_communs_dialogue d = dialogue(m, 0, 0, IC_BOUTON_EVALUER);
            testing::internal::CaptureStderr();
            // The return value follows the user's answer: 0 when the evaluation is refused and its
            // changes are dropped, 1 when they are committed.
            EXPECT_EQ(items_communs_executer(m.base, &d), accepter);
            std::string dit = testing::internal::GetCapturedStderr();
            // In both cases the transaction must be over once the call returns; one left open
            // would also carry the refused changes into the next pass.
            EXPECT_EQ(m.base->trans_etat, BD_ETAT_AUCUNE);
            ASSERT_EQ(vus.textes.size(), 1u);
            EXPECT_NE(vus.textes[0].find("          - Generation report only\n"), std::string::npos);
            EXPECT_NE(vus.textes[0].find(" --------- EVALUATION COMPLETED --------- "), std::string::npos);
            // New items are allowed in this run, so accepting gives CUSTOMER_ID, NAME and
            // CUSTOMER_ID.1.
            EXPECT_EQ(items(m).size(), accepter ? 3u : 0u);
            EXPECT_EQ(item_de(m, n.id1), accepter ? "CUSTOMER_ID" : "<none>");
            EXPECT_EQ(dit, accepter ? "qor: Generation completed.\n" : "");   /* no display: the alert's line */
        }
    });
    EXPECT_EQ(run.statut, 0);
}

// Drives the real dialog through scripted answers. Each answer is registered before the call that
// opens the window, since that call returns only once the dialog is closed.
TEST(ItemsCommuns, DialogNeedsOneSourceTickedAndCancelChangesNothing)
{
    qor_run run = lancer([&] {
        modele_ic n = modele_ic_creer();
        const modele& m = n.m;
        evaluations vus;
        /* Unticking the only box greys both run buttons; cancel then. */
        gui_repondre_dialogue([&](fenetre dlg) {
            EXPECT_FALSE(dlg_est_montre_item(dlg, 14));
            EXPECT_EQ(dlg_get_porte(dlg, 15), 1);
            // dlg_get_choix gives the item number of the chosen button in a range, so 5 and 9 are
            // the second buttons of their groups. The second part of the test ticks 8 to get link
            // only.
            EXPECT_EQ(dlg_get_choix(dlg, 4, 5), 5);
            EXPECT_EQ(dlg_get_choix(dlg, 8, 9), 9);
            simul_cocher(dlg, 15, 0);
            EXPECT_FALSE(dlg_est_actif_item(dlg, 1));
            EXPECT_FALSE(dlg_est_actif_item(dlg, 20));
            // Ticking another source is enough to bring Generate back: the buttons depend on at
            // least one box being ticked, not on the columns box.
            simul_cocher(dlg, 16, 1);
            EXPECT_TRUE(dlg_est_actif_item(dlg, 1));
            simul_presser(dlg, 2);
        });
        items_communs_generer(m.base, &m.schema, &m.projet, IC_GENRE_COLONNES);
        EXPECT_TRUE(items(m).empty());
        EXPECT_TRUE(vus.textes.empty());
        /* Link only, Generate. */
        gui_repondre_dialogue([&](fenetre dlg) {
            simul_cocher(dlg, 8, 1);
            simul_presser(dlg, 1);
        });
        items_communs_generer(m.base, &m.schema, &m.projet, IC_GENRE_COLONNES);
        // The same 2 items as in the link-only run without a window, so the choice made in the
        // dialog did reach the generation.
        EXPECT_EQ(items(m).size(), 2u);
        EXPECT_EQ(vus.textes.size(), 1u);
    });
    EXPECT_EQ(run.statut, 0);
}

namespace {

// Adds a common item to the project. A null alias or code leaves that descriptor unset, which the
// propagation treats differently from a text. It opens no transaction, so the caller must hold
// one, as both fixtures do.
ii item_ajouter(bd_base* b, const modele& m, const char* nom, const char* alias, const char* code)
{
    ii i{};
    bdut_add(b, &i, mf::comp("item_commun"));
    lier(b, i, "item_commun", "le_projet", m.projet);
    texte_poser(b, i, "item_commun", "nom", nom);
    if (alias) texte_poser(b, i, "item_commun", "alias", alias);
    if (code) texte_poser(b, i, "item_commun", "nom_code", code);
    return i;
}

/* Item CUSTOMER_ID (alias CID, coded name CUS_ID, length 9, a comment and a
** domain) linked to T1.CUST, T1.CID_OLD and T2.CUSTOMER_ID; item NOTE
** without alias linked to T2.REMARK (alias RMK). */
struct modele_prop {
    modele m;
    ii item{}, note{}, dom{}, a{}, b{}, c{}, r{};
};

// Puts two of the item's columns in T1 and one in T2. Names, aliases and coded names must differ
// within a table, so T1 forces a conflict while T2 can take the values freely.
modele_prop modele_prop_creer()
{
    modele_prop n;
    n.m = modele_creer(0, 0);
    bd_base* b = n.m.base;
    bd_log_garde t(b, "items");
    ii t1{}, t2{};
    for (auto [table, nom] : {std::pair{&t1, "T1"}, std::pair{&t2, "T2"}}) {
        bdut_add(b, table, mf::comp("table"));
        lier(b, *table, "table", "le_repres_velq", n.m.schema);
        texte_poser(b, *table, "table", "nom", nom);
    }
    n.a = colonne_ajouter(b, n.m, t1, "CUST", 10);
    n.b = colonne_ajouter(b, n.m, t1, "CID_OLD", 20);
    n.c = colonne_ajouter(b, n.m, t2, "CUSTOMER_ID", 10);
    n.r = colonne_ajouter(b, n.m, t2, "REMARK", 20);
    texte_poser(b, n.r, "colonne", "alias", "RMK");
    // An existing comment on the column lets the test tell a comment that was replaced from one
    // that merely filled a gap.
    texte_poser(b, n.c, "colonne", "notice", "old comment");
    bdut_add(b, &n.dom, mf::comp("domaine"));
    lier(b, n.dom, "domaine", "le_projet", n.m.projet);
    texte_poser(b, n.dom, "domaine", "nom", "IDENT");
    n.item = item_ajouter(b, n.m, "CUSTOMER_ID", "CID", "CUS_ID");
    entier_poser(b, n.item, "item_commun", "longueur", 9);
    texte_poser(b, n.item, "item_commun", "notice", "the customer");
    lier(b, n.item, "item_commun", "le_domaine", n.dom);
    n.note = item_ajouter(b, n.m, "NOTE", nullptr, nullptr);
    for (const ii* c : {&n.a, &n.b, &n.c}) lier(b, *c, "colonne", "le_item_commun", n.item);
    lier(b, n.r, "colonne", "le_item_commun", n.note);
    t.fin();
    bd_log_reset(b);
    return n;
}

// Reads a whole report in binary, so line ends are compared as written. A file that cannot be
// opened gives an empty string, which fails the searches made on it.
std::string fichier_lire(const std::string& nom)
{
    std::ifstream f(nom, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

}  // namespace

// Four propagations on one model, each with its own report file. Undos between them put the
// columns back, and the model is changed on the way to set up the later cases, so the order of the
// blocks matters.
TEST(ItemsCommuns, PropagationCopiesDescriptorsAndReportsTheNamesATableHolds)
{
    qor_run run = lancer([&] {
        modele_prop n = modele_prop_creer();
        const modele& m = n.m;
        bd_base* b = m.base;
        ASSERT_EQ(texte(b, n.c, "colonne", "notice"), "old comment");
        propagation_ic_options o;
        // Name is the one option switched on by hand; alias, coded name and comment are on by
        // default, as the options listed in the report show.
        o.nom = 1;
        // Queues the answer to the file prompt. One run uses one answer, so each run that should
        // succeed needs its own call.
        fic_script_ajouter("prop1.txt");
        testing::internal::CaptureStderr();
        EXPECT_EQ(propager_items_communs_executer(b, &m.projet, o), 1);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "qor: Propagation completed. Please consult the propagation report.\n");
        /* The first column takes the item's name, alias and coded name; the
        ** second would repeat them in T1, so it keeps its own. */
        EXPECT_EQ(texte(b, n.a, "colonne", "nom"), "CUSTOMER_ID");
        EXPECT_EQ(texte(b, n.a, "colonne", "alias"), "CID");
        EXPECT_EQ(texte(b, n.a, "colonne", "nom_code"), "CUS_ID");
        EXPECT_EQ(texte(b, n.b, "colonne", "nom"), "CID_OLD");
        EXPECT_EQ(texte(b, n.b, "colonne", "alias"), "<null>");
        // T1 already uses CID for its first column, yet T2's column gets it too: the conflict test
        // looks at one table at a time.
        EXPECT_EQ(texte(b, n.c, "colonne", "alias"), "CID");
        EXPECT_EQ(texte(b, n.c, "colonne", "notice"), "the customer");
        EXPECT_EQ(texte(b, n.r, "colonne", "alias"), "<null>");     /* the item has none */
        // CID_OLD is in this list on purpose: a conflict on name, alias and coded name does not
        // hold back its length and domain.
        for (const ii* c : {&n.a, &n.b, &n.c}) {
            EXPECT_EQ(valeur_texte(*c, "colonne", "longueur"), "9");
            EXPECT_EQ(suivre(b, *c, "colonne", "le_domaine").objet, n.dom.objet);
        }
        std::string r = fichier_lire("prop1.txt");
        EXPECT_EQ(r.rfind("*** Common Items Propagation Towards Columns ***\n\nProject: ", 0), 0u) << r;
        EXPECT_NE(r.find("Propagation Options:\n          - propagate name\n          - propagate alias\n"
                         "          - propagate coded name\n          - propagate comment\n"
                         "          - propagate length\n          - propagate nb. decimals\n"
                         "          - propagate domain\n"),
                  std::string::npos) << r;
        EXPECT_NE(r.find("\n\nThe following common items were not fully propagated to all linked columns due to "
                         "conflicts on the descriptors mentioned below:\n\n----- Common item \"CUSTOMER_ID\"\n"
                         "Name was not propagated to column \"CID_OLD, T1\" ["),
                  std::string::npos) << r;
        EXPECT_NE(r.find("Alias was not propagated to column \"CID_OLD, T1\" ["), std::string::npos) << r;
        EXPECT_NE(r.find("Coded name was not propagated to column \"CID_OLD, T1\" ["), std::string::npos) << r;
        EXPECT_EQ(r.find("CUSTOMER_ID, T2"), std::string::npos) << r;   /* its name was the item's already */
        EXPECT_EQ(r.find("without conflict"), std::string::npos);
        bd_log_undo(b);
        EXPECT_EQ(texte(b, n.a, "colonne", "nom"), "CUST");
        EXPECT_EQ(texte(b, n.a, "colonne", "alias"), "<null>");

        /* Without the optional descriptors only length, decimals and domain go. */
        std::string notice = texte(b, n.c, "colonne", "notice");
        // The zeros switch off the five optional descriptors; length, decimals and domain have no
        // option and are copied regardless. With no name, alias or coded name to place, no
        // conflict can arise in T1.
        propagation_ic_options rien{0, 0, 0, 0, 0};
        fic_script_ajouter("prop2.txt");
        testing::internal::CaptureStderr();
        EXPECT_EQ(propager_items_communs_executer(b, &m.projet, rien), 1);
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(texte(b, n.a, "colonne", "nom"), "CUST");
        EXPECT_EQ(texte(b, n.r, "colonne", "alias"), "RMK");
        EXPECT_EQ(texte(b, n.c, "colonne", "notice"), notice);
        EXPECT_EQ(valeur_texte(n.a, "colonne", "longueur"), "9");
        r = fichier_lire("prop2.txt");
        EXPECT_NE(r.find("          - do not propagate name\n"), std::string::npos) << r;
        EXPECT_NE(r.find("\n\nPropagation completed without conflict."), std::string::npos) << r;

        /* A cancelled file prompt changes nothing. */
        bd_log_undo(b);
        // No answer is queued this time, so the prompt counts as cancelled, and the return value 0
        // tells that nothing was propagated.
        EXPECT_EQ(propager_items_communs_executer(b, &m.projet, o), 0);
        EXPECT_EQ(valeur_texte(n.a, "colonne", "longueur"), "");

        /* A table's column names differ in more than letter case: T2 holding
        ** "note", REMARK cannot take the name NOTE. */
        {
            bd_log_garde t(b, "note");
            // The table is reached from REMARK's own link because the fixture keeps no handle on
            // T2. The new column "note" then holds the name, in another case, that the item NOTE
            // would give to REMARK.
            colonne_ajouter(b, m, suivre(b, n.r, "colonne", "le_table"), "note", 30);
            t.fin();
        }
        fic_script_ajouter("prop3.txt");
        testing::internal::CaptureStderr();
        EXPECT_EQ(propager_items_communs_executer(b, &m.projet, o), 1);
        std::string dit = testing::internal::GetCapturedStderr();
        // The clash must be found before the commit and reported; otherwise the commit would
        // refuse the whole propagation over one column.
        EXPECT_EQ(dit.find("Duplicates"), std::string::npos) << dit;
        EXPECT_EQ(texte(b, n.r, "colonne", "nom"), "REMARK");
        r = fichier_lire("prop3.txt");
        EXPECT_NE(r.find("----- Common item \"NOTE\"\nName was not propagated to column \"REMARK, T2\" ["),
                  std::string::npos) << r;

        /* An item without a name takes no column's name away. */
        bd_log_undo(b);
        {
            bd_log_garde t(b, "sans nom");
            // A null value is built by hand, with the attribute's own type and the null flag, to
            // take the name away from an item that already has one.
            bd_valeur nul{};
            nul.type = attr("item_commun", "nom")->pmtype;
            nul.flags = BD_VAL_NUL;
            bdut_modifier(b, &n.note, attr("item_commun", "nom"), &nul);
            // Item NOTE has no length, so a propagation that reaches REMARK must empty this 5.
            // Without it, the last check could not tell a skipped column from one that was
            // handled.
            entier_poser(b, n.r, "colonne", "longueur", 5);
            t.fin();
        }
        fic_script_ajouter("prop4.txt");
        testing::internal::CaptureStderr();
        EXPECT_EQ(propager_items_communs_executer(b, &m.projet, o), 1);
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(texte(b, n.r, "colonne", "nom"), "REMARK");
        EXPECT_EQ(valeur_texte(n.r, "colonne", "longueur"), "");      /* the rest still goes */
    });
    EXPECT_EQ(run.statut, 0);
}

/* A report that fails as it closes keeps the older file and is no report to
** consult; the propagation itself stays, to be undone as usual. */
TEST(ItemsCommuns, APropagationReportTheDiskRefusesIsNotOfferedToConsult)
{
    qor_run run = lancer([&] {
        modele_prop n = modele_prop_creer();
        bd_base* b = n.m.base;
        {
            // The inner block closes the stream, so the older report is on disk before the
            // propagation is given the same file name.
            std::ofstream("prop_old.txt") << "older report";
        }
        propagation_ic_options o;
        o.nom = 1;
        fic_script_ajouter("prop_old.txt");
        testing::internal::CaptureStderr();
        // Just the rename fails, so the report gets written in full and is lost at its last step.
        // Other file operations return 0 and go on as usual.
        fic_set_injecteur([](fic_op op, size_t*) { return op == FIC_OP_RENOMMER ? EIO : 0; });
        // The result is still 1 because it speaks for the propagation, which is committed; the
        // report's failure shows in the message, which names the file.
        EXPECT_EQ(propager_items_communs_executer(b, &n.m.projet, o), 1);
        // The injector is removed before anything else touches a file, so the fault stays limited
        // to the run under test.
        fic_set_injecteur({});
        const std::string dit = testing::internal::GetCapturedStderr();
        EXPECT_EQ(dit.find("Propagation completed"), std::string::npos) << dit;
        EXPECT_NE(dit.find("prop_old.txt"), std::string::npos) << dit;
        EXPECT_EQ(fichier_lire("prop_old.txt"), "older report");
        EXPECT_EQ(texte(b, n.a, "colonne", "nom"), "CUSTOMER_ID");
        bd_log_undo(b);
        EXPECT_EQ(texte(b, n.a, "colonne", "nom"), "CUST");
    });
    EXPECT_EQ(run.statut, 0);
}

namespace {

/* The Synon/2E system (16) with base type CHAR and domain ORDER_NO, the
** schema in it as Set Up Environment leaves it (a column of another system's
** schema would be moved to a copy of the domain in its own); a project
** domain AMOUNT outside the system; items ORDER_NO (domain AMOUNT, column O1
** with AMOUNT) and CUSTOMER (no domain, columns K1 without domain and K2
** with AMOUNT). */
struct modele_dom {
    modele m;
    // order_no lies in the system and amount outside it; that difference decides which domain an
    // item can find by name.
    ii sgbd{}, type{}, order_no{}, amount{}, item_o{}, item_k{}, o1{}, k1{}, k2{};
};

// Adds a domain to the project and, when sgbd is given, to that system. A null sgbd leaves it
// outside any system: the search by name does not find it there, but its name still counts as
// taken in the project. The caller holds the transaction.
ii domaine_ajouter(bd_base* b, const modele& m, const char* nom, const ii* sgbd)
{
    ii d{};
    bdut_add(b, &d, mf::comp("domaine"));
    lier(b, d, "domaine", "le_projet", m.projet);
    if (sgbd) lier(b, d, "domaine", "le_sgbd", *sgbd);
    texte_poser(b, d, "domaine", "nom", nom);
    return d;
}

// Gives each item a different start: ORDER_NO has a domain that Complete should replace and
// Partial should keep, CUSTOMER has none and must get a new one. K1 and K2 differ in the same way
// at column level.
modele_dom modele_dom_creer()
{
    modele_dom n;
    n.m = modele_creer(0, 0);
    bd_base* b = n.m.base;
    bd_log_garde t(b, "synon");
    bdut_add(b, &n.sgbd, mf::comp("sgbd"));
    lier(b, n.sgbd, "sgbd", "le_projet", n.m.projet);
    entier_poser(b, n.sgbd, "sgbd", "id", 16);
    texte_poser(b, n.sgbd, "sgbd", "nom", "Synon/2E");
    lier(b, n.m.schema, "repres_velq", "le_sgbd", n.sgbd);
    bdut_add(b, &n.type, mf::comp("type_base"));
    lier(b, n.type, "type_base", "le_projet", n.m.projet);
    lier(b, n.type, "type_base", "le_sgbd", n.sgbd);
    texte_poser(b, n.type, "type_base", "nom", "CHAR");
    n.order_no = domaine_ajouter(b, n.m, "ORDER_NO", &n.sgbd);
    n.amount = domaine_ajouter(b, n.m, "AMOUNT", nullptr);
    ii t1{};
    bdut_add(b, &t1, mf::comp("table"));
    lier(b, t1, "table", "le_repres_velq", n.m.schema);
    texte_poser(b, t1, "table", "nom", "T1");
    n.o1 = colonne_ajouter(b, n.m, t1, "O1", 10);
    n.k1 = colonne_ajouter(b, n.m, t1, "K1", 20);
    n.k2 = colonne_ajouter(b, n.m, t1, "K2", 30);
    lier(b, n.o1, "colonne", "le_domaine", n.amount);
    lier(b, n.k2, "colonne", "le_domaine", n.amount);
    n.item_o = item_ajouter(b, n.m, "ORDER_NO", nullptr, nullptr);
    lier(b, n.item_o, "item_commun", "le_domaine", n.amount);
    n.item_k = item_ajouter(b, n.m, "CUSTOMER", nullptr, nullptr);
    lier(b, n.o1, "colonne", "le_item_commun", n.item_o);
    lier(b, n.k1, "colonne", "le_item_commun", n.item_k);
    lier(b, n.k2, "colonne", "le_item_commun", n.item_k);
    t.fin();
    bd_log_reset(b);
    return n;
}

std::string domaine_nom(bd_base* b, const ii& o, const char* c)
{
    ii d = suivre(b, o, c, "le_domaine");
    return ii_est_nul(&d) ? "<none>" : texte(b, d, "domaine", "nom");
}

}  // namespace

// Goes through Complete with a default type, Partial without one, a name clash outside the system
// and a match inside it. An undo before each new block returns to the fixture, so that the domain
// created by one block is not found by the next.
TEST(ItemsCommuns, DomainsComeFromTheSynonSystemOrAreCreated)
{
    qor_run run = lancer([&] {
        modele_dom n = modele_dom_creer();
        bd_base* b = n.m.base;
        /* Complete, through the dialog: CHAR chosen as the default data type. */
        gui_repondre_dialogue([&](fenetre dlg) {
            EXPECT_EQ(dlg_get_choix(dlg, 4, 5), 5);
            simul_presser(dlg, 6);
            EXPECT_EQ(dlg_libelle(dlg, 7), "CHAR");
            simul_cocher(dlg, 4, 1);
            simul_cocher(dlg, 5, 0);
            simul_presser(dlg, 1);
        });
        gui_repondre_dialogue([&](fenetre sel) {
            char titre[64] = {};
            fen_get_titre(sel, titre, sizeof titre);
            EXPECT_STREQ(titre, "Data Type Selection");
            // The selection cannot be confirmed until a row is chosen; CHAR is the system's one
            // base type, so it is row 0.
            EXPECT_FALSE(dlg_est_actif_item(sel, 1));
            simul_liste_choisir(sel, 4, 0);
            EXPECT_TRUE(dlg_est_actif_item(sel, 1));
            simul_presser(sel, 1);
        });
        items_communs_domaines_dlg(b, &n.sgbd);
        // ORDER_NO's item is moved from AMOUNT to the system's domain of the same name, with no
        // new one created. CUSTOMER has no such match, so a domain is made with the item's name,
        // the system and the chosen type.
        EXPECT_EQ(suivre(b, n.item_o, "item_commun", "le_domaine").objet, n.order_no.objet);
        ii nouveau = suivre(b, n.item_k, "item_commun", "le_domaine");
        EXPECT_EQ(texte(b, nouveau, "domaine", "nom"), "CUSTOMER");
        EXPECT_EQ(suivre(b, nouveau, "domaine", "le_sgbd").objet, n.sgbd.objet);
        EXPECT_EQ(suivre(b, nouveau, "domaine", "le_type_base").objet, n.type.objet);
        EXPECT_EQ(suivre(b, n.o1, "colonne", "le_domaine").objet, n.order_no.objet);
        // Columns follow their item: K1 had no domain and K2 had AMOUNT, and both end with the new
        // one.
        for (const ii* c : {&n.k1, &n.k2}) EXPECT_EQ(suivre(b, *c, "colonne", "le_domaine").objet, nouveau.objet);
        bd_log_undo(b);
        EXPECT_EQ(domaine_nom(b, n.item_k, "item_commun"), "<none>");

        /* Partial without a default data type: ORDER_NO keeps AMOUNT and so
        ** does its column; CUSTOMER's columns take its new domain. */
        items_communs_domaines_ctx c;
        c.projet = n.m.projet;
        c.sgbd = n.sgbd;
        items_communs_domaines_generer(b, &c);
        EXPECT_EQ(domaine_nom(b, n.item_o, "item_commun"), "AMOUNT");
        EXPECT_EQ(domaine_nom(b, n.o1, "colonne"), "AMOUNT");
        nouveau = suivre(b, n.item_k, "item_commun", "le_domaine");
        EXPECT_EQ(texte(b, nouveau, "domaine", "nom"), "CUSTOMER");
        ii type = suivre(b, nouveau, "domaine", "le_type_base");
        EXPECT_TRUE(ii_est_nul(&type));
        // Partial spares items that have a domain, not columns: K2 loses AMOUNT here because its
        // item has just received one.
        for (const ii* c : {&n.k1, &n.k2}) EXPECT_EQ(suivre(b, *c, "colonne", "le_domaine").objet, nouveau.objet);

        /* A new domain whose name the project already has (names are unique
        ** in a project, case aside) is refused at the commit: nothing stays. */
        bd_log_undo(b);
        {
            bd_log_garde t(b, "homonyme");
            // Created outside the system, so the generation does not find it for CUSTOMER and
            // tries to add a domain of that name, which collides with this one at the commit.
            domaine_ajouter(b, n.m, "customer", nullptr);
            t.fin();
        }
        testing::internal::CaptureStderr();
        items_communs_domaines_generer(b, &c);
        EXPECT_NE(testing::internal::GetCapturedStderr().find("Duplicates"), std::string::npos);
        // The refused commit must also close the transaction and take back the links already set
        // on the item and its columns, not just the new domain.
        EXPECT_EQ(b->trans_etat, BD_ETAT_AUCUNE);
        EXPECT_EQ(domaine_nom(b, n.item_k, "item_commun"), "<none>");
        EXPECT_EQ(domaine_nom(b, n.k1, "colonne"), "<none>");

        /* The system's domain of that name in another letter case is the item's. */
        bd_log_undo(b);
        ii minuscules{};
        {
            bd_log_garde t(b, "du systeme");
            minuscules = domaine_ajouter(b, n.m, "customer", &n.sgbd);
            t.fin();
        }
        testing::internal::CaptureStderr();
        items_communs_domaines_generer(b, &c);
        std::string dit = testing::internal::GetCapturedStderr();
        EXPECT_EQ(dit.find("Duplicates"), std::string::npos) << dit;
        // The handles are compared, not the names, so a second domain with the same name in
        // another case would not pass.
        EXPECT_EQ(suivre(b, n.item_k, "item_commun", "le_domaine").objet, minuscules.objet);
        for (const ii* k : {&n.k1, &n.k2}) EXPECT_EQ(suivre(b, *k, "colonne", "le_domaine").objet, minuscules.objet);
    });
    EXPECT_EQ(run.statut, 0);
}
