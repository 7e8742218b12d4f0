/*
** The physical description pages of tables, indexes, databases, constraints
** and combinations: each applies to its target family, shows the
** occurrence's values and stores an edit on OK; the SQL Server filegroup
** "Default" boxes over their text flags; the Oracle parallelism fields; the
** Sybase fields hidden for the target without them; "Initially Deferred"
** bound to "Deferrable"; an index's partitions, key columns and "Global";
** the database comment's label by target; which pages a table, view,
** constraint, combination and database open on and are offered, by target.
*/
#include "tests/modeller/screens/physique/physique_test.h"

#include "modeller/targethost/cible_hote.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

using namespace phy_essai;

/* A named occurrence of the schema, under `table` when given, in the caller's transaction. */
ii creer(const modele& m, const char* c, const char* nom, const ii* table = nullptr)
{
    // Adds an empty occurrence first and fills it in by links and texts. The concept name c is
    // needed again for each attribute, since attributes are looked up per concept. Without `table`
    // the occurrence belongs to the schema alone.
    ii o{};
    bdut_add(base(), &o, comp(c));
    lier(o, attr(c, "le_repres_velq"), m.schema);
    if (table) lier(o, attr(c, "le_table"), *table);
    ecrire_texte(o, attr(c, "nom"), nom);
    return o;
}

// The three readers below turn the dialog's integer answers into bool, so that EXPECT_EQ can
// compare them with the bool columns of the case tables whatever non-zero value comes back.
bool actif(fenetre f, int32_t i) { return dlg_est_actif_item(f, i) != 0; }
bool coche(fenetre f, int32_t i) { return dlg_get_porte(f, i) != 0; }
bool montre(fenetre f, int32_t i) { return dlg_est_montre_item(f, i) != 0; }
void rafraichir(fenetre f)
{
    // The event goes straight to the page, with only its first word set. Tests send it after boxes
    // have been pressed, or on a reopened page, to see that the enabled states and the boxes
    // survive it.
    fen_evt e{};
    e.w[0] = 1002;
    fm_send(f, &e);
}

std::vector<std::string> rangees(fenetre f, int32_t item)
{
    // Reads the first column only and sorts the result, so the expected lists are written in
    // alphabetical order and do not depend on the order of the rows on the page.
    std::vector<std::string> r;
    for (int32_t k = 0; k < liste_get_nb(f, item); ++k) {
        // Emptied for each row, so that no text is carried over from the row before.
        char x[256] = "";
        liste_get_texte(f, item, k, 0, x, sizeof x);
        r.push_back(x);
    }
    std::sort(r.begin(), r.end());
    return r;
}

}  // namespace

TEST(PhysiquePages, EachPageAppliesToItsFamilyShowsItsOccurrenceAndStoresAnEdit)
{
    // A failed ASSERT inside this lambda returns from the lambda alone: the remaining cases are
    // skipped, but the checks on the run's status and remaining blocks after it still take place.
    qor_run r = qor_lancer({}, [] {
        struct cas {
            const char* genre;
            int32_t page;
            uint32_t famille, autre;    /* autre 0: the page applies to every family */
            // The dialog item must be the one that displays `attribut`: it is read against
            // `avant`, then typed over with `saisi`, and the attribute is read back from the base.
            int32_t item;
            const char *attribut, *avant, *saisi;
            // Sets further values the item depends on, in the transaction that creates the
            // occurrence; null when the item needs none.
            void (*preparer)(const ii&);
        };
        // The plus sign turns the lambda into a plain function pointer, the type of `preparer`. On
        // pages 11707 and 11710 the degree can be edited only with parallelism on and the degree's
        // own default off; without these two values the check that the item is enabled would fail.
        auto paralleles = +[](const ii& o) {
            // A preparer receives only the occurrence, so the concept is found from its object
            // number. Whatever is not a table is treated as an index, which holds for the cases
            // that use it.
            const char* c = ii_to_pmcomp(base(), o.objet) == comp("table") ? "table" : "index";
            poser(o, c, "parallelisme", 1);
            poser(o, c, "degre_defaut", 0);
        };
        // In the first row, the table is created as "X", renamed "T1" before the page opens, shown
        // as "T1", typed over with "T1B" and read back as "T1B". It applies to family 54 and must
        // be refused once the schema's target is 23.
        const cas liste[] = {
            {"table", 11668, 54, 23, 3, "nom", "T1", "T1B", nullptr},
            {"table", 11707, 23, 54, 5, "degre", "4", "8", paralleles},
            {"index", 11670, 54, 11, 3, "nom", "I1", "I1B", nullptr},
            {"index", 11655, 11, 54, 10, "maxextents", "20", "30", nullptr},
            {"index", 11655, 11, 54, 9, "degre", "2", "4", nullptr},
            {"index", 11710, 23, 54, 4, "degre", "2", "6", paralleles},
            {"index", 11730, 23, 2, 3, "nom", "I2", "I2B", nullptr},
            {"database", 11656, 11, 2, 7, "highwatermark", "90", "95", nullptr},
            {"database", 6001, 2, 0, 4, "notice", "old", "new", nullptr},
            {"contrainte", 11712, 23, 11, 5, "alias", "A1", "A2", nullptr},
            {"combinaison", 11735, 23, 54, 4, "nom_code", "K1", "K2", nullptr},
        };
        for (const cas& c : liste) {
            SCOPED_TRACE(std::to_string(c.page) + " " + c.attribut);
            // A new model for each case, because the target is changed at the end of the previous
            // one.
            modele m = nouveau();
            cible(m, c.famille);
            ii occ{};
            transaction([&] {
                ii t = creer(m, "table", "OWNER");
                // Constraints and combinations are created under the table; the other concepts are
                // linked to the schema only, and OWNER is then just a neighbour.
                bool sous_table = !std::strcmp(c.genre, "contrainte") || !std::strcmp(c.genre, "combinaison");
                occ = creer(m, c.genre, "X", sous_table ? &t : nullptr);
                // Written after creer has named the occurrence, so a case on "nom" replaces "X"
                // with its own starting value.
                ecrire_texte(occ, attr(c.genre, c.attribut), c.avant);
                if (c.preparer) c.preparer(occ);
            });
            EXPECT_EQ(cmd_cible_valide(base(), c.page, &occ), 0) << "the page applies to its family";
            {
                // The inner scope ends the page's life before the stored value is read and the
                // target changed, so the second question is not asked with a page still open on
                // the occurrence.
                page_ouverte p(occ, c.genre, c.page);
                ASSERT_NE(p.f, 0u);
                EXPECT_EQ(dlg_libelle(p.f, c.item), c.avant);
                EXPECT_TRUE(actif(p.f, c.item));
                simul_saisir(p.f, c.item, c.saisi);
                p.ok();
            }
            EXPECT_EQ(lire_texte(occ, attr(c.genre, c.attribut)), c.saisi);
            if (c.autre) {
                // The same occurrence is asked about again under another target: only the schema's
                // target differs between the answers 0 and 1.
                cible(m, c.autre);
                EXPECT_EQ(cmd_cible_valide(base(), c.page, &occ), 1) << "not for family " << c.autre;
            }
        }
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(PhysiquePages, SqlServerDefaultBoxesFollowAndStoreTheirTextFlags)
{
    qor_run r = qor_lancer({}, [] {
        modele m = nouveau();
        cible(m, 54);
        ii t{}, ix{};
        transaction([&] {
            ii donnees = creer(m, "stogroup", "FG_DATA"), textes = creer(m, "stogroup", "FG_TEXT");
            t = creer(m, "table", "ORDERS");
            lier(t, attr("table", "le_tab_stogroup"), donnees);
            lier(t, attr("table", "le_tab_cols_stogrp"), textes);
            // The two flags start with opposite values, so a page that confused the two
            // filegroups, or applied one flag to both, would fail the checks on items 7 to 12.
            ecrire_texte(t, attr("table", "filegroup_defaut"), "1");
            ecrire_texte(t, attr("table", "filegroup_cols_defaut"), "0");
            ix = creer(m, "index", "IX_ORDERS");
            // The index's own flag is left unwritten here: the page must show its box as off, and
            // the first press then turns it on.
            lier(ix, attr("index", "le_stogroup"), donnees);
        });
        {
            page_ouverte p(t, "table", 11668);
            ASSERT_NE(p.f, 0u);
            // The linked filegroup is still displayed while its Default box is on; the flag "1"
            // disables items 7 and 8 but does not hide the name.
            EXPECT_EQ(dlg_libelle(p.f, 7), "FG_DATA");
            EXPECT_EQ(dlg_libelle(p.f, 10), "FG_TEXT");
            EXPECT_TRUE(coche(p.f, 9));
            EXPECT_FALSE(coche(p.f, 12));
            EXPECT_FALSE(actif(p.f, 7)) << "the default filegroup leaves no choice";
            EXPECT_FALSE(actif(p.f, 8));
            EXPECT_TRUE(actif(p.f, 10));
            EXPECT_TRUE(actif(p.f, 11));
            // Box 9 goes from on to off and frees items 7 and 8; box 12 goes from off to on and
            // locks items 10 and 11. Each box governs only the pair just before it.
            simul_presser(p.f, 9);
            EXPECT_TRUE(actif(p.f, 7));
            EXPECT_TRUE(actif(p.f, 8));
            simul_presser(p.f, 12);
            EXPECT_FALSE(actif(p.f, 10));
            EXPECT_FALSE(actif(p.f, 11));
            // Sent before OK, while the edits are still only on the page. A refresh that took the
            // flags from the base again would bring back box 9 on and box 12 off, and OK would
            // then store the old values.
            rafraichir(p.f);
            EXPECT_FALSE(coche(p.f, 9)) << "a refresh keeps the boxes as edited";
            EXPECT_TRUE(coche(p.f, 12));
            p.ok();
        }
        EXPECT_EQ(lire_texte(t, attr("table", "filegroup_defaut")), "0");
        EXPECT_EQ(lire_texte(t, attr("table", "filegroup_cols_defaut")), "1");

        {
            page_ouverte p(ix, "index", 11670);
            ASSERT_NE(p.f, 0u);
            EXPECT_EQ(dlg_libelle(p.f, 10), "FG_DATA");
            EXPECT_FALSE(coche(p.f, 12)) << "a new index's flag is false";
            EXPECT_TRUE(actif(p.f, 10));
            simul_presser(p.f, 12);
            EXPECT_FALSE(actif(p.f, 10));
            p.ok();
        }
        EXPECT_EQ(lire_texte(ix, attr("index", "filegroup_defaut")), "1");
        // Opened a second time to start from the stored "1" rather than from a press: the box
        // comes up checked, and the refresh must leave items 10 and 11 disabled although a
        // filegroup is linked.
        page_ouverte p(ix, "index", 11670);
        ASSERT_NE(p.f, 0u);
        EXPECT_TRUE(coche(p.f, 12));
        rafraichir(p.f);
        EXPECT_FALSE(actif(p.f, 10)) << "a refresh enables the filegroup only while Default is off";
        EXPECT_FALSE(actif(p.f, 11));
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(PhysiquePages, ParallelismEnablesItsFieldsAndEachDefaultItsValue)
{
    qor_run r = qor_lancer({}, [] {
        modele m = nouveau();
        cible(m, 23);
        /* The index page has every item one lower than the table page. */
        for (const char* c : {"table", "index"}) {
            SCOPED_TRACE(c);
            // strcmp gives 0 for "table", hence page 11707 and no shift; "index" gets page 11710
            // and a shift of 1. The parallelism box, written 10 - d, is thus item 10 for a table
            // and item 9 for an index.
            const int32_t page = std::strcmp(c, "table") ? 11710 : 11707, d = page == 11710 ? 1 : 0;
            ii o{};
            transaction([&] {
                o = creer(m, c, "P");
                // The starting state has parallelism off and the instances' default on. The
                // degree's default is not written, and the checks below count on it being off for
                // a new occurrence.
                poser(o, c, "parallelisme", 0);
                poser(o, c, "instnc_defaut", 1);
            });
            {
                page_ouverte p(o, c, page);
                ASSERT_NE(p.f, 0u);
                EXPECT_FALSE(coche(p.f, 10 - d));
                // With parallelism off the two values and their two Default boxes are disabled
                // together, whatever the defaults hold. The list uses the table's numbers; the
                // shift is taken off at each use.
                for (int32_t i : {5, 6, 7, 8}) EXPECT_FALSE(actif(p.f, i - d)) << i - d;
                simul_presser(p.f, 10 - d);
                EXPECT_TRUE(actif(p.f, 5 - d)) << "the degree while its Default is off";
                EXPECT_TRUE(actif(p.f, 6 - d));
                EXPECT_FALSE(actif(p.f, 7 - d)) << "the instances follow their Default";
                EXPECT_TRUE(actif(p.f, 8 - d));
                // The degree's Default is turned on, which locks the degree, and the instances'
                // Default is turned off, which frees the instances. The second press has to come
                // before the typing, as the field is disabled until then.
                simul_presser(p.f, 6 - d);
                EXPECT_FALSE(actif(p.f, 5 - d));
                simul_presser(p.f, 8 - d);
                EXPECT_TRUE(actif(p.f, 7 - d));
                simul_saisir(p.f, 7 - d, "3");
                p.ok();
            }
            // Compared with the start, parallelism went from 0 to 1, the degree's default was
            // turned on, the instances' default went from 1 to 0, and the typed 3 was kept.
            EXPECT_EQ(lire_texte(o, attr(c, "parallelisme")), "1");
            EXPECT_EQ(lire_texte(o, attr(c, "degre_defaut")), "1");
            EXPECT_EQ(lire_texte(o, attr(c, "instnc_defaut")), "0");
            EXPECT_EQ(lire_texte(o, attr(c, "instances")), "3");
        }
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(PhysiquePages, FieldsAndLabelsFollowTheTarget)
{
    qor_run r = qor_lancer({}, [] {
        struct cas {
            const char* genre;
            int32_t page;
            uint32_t cible;
            std::vector<int32_t> items;
            bool montres;
        };
        // Each page is opened under two targets with the same items, once expected shown and once
        // hidden. Targets 10 and 11 both open the page; only its fields differ.
        const cas liste[] = {
            {"database", 11656, 11, {7, 8, 9, 16, 17, 18}, true},
            {"database", 11656, 10, {7, 8, 9, 16, 17, 18}, false},
            {"index", 11655, 11, {9, 10, 18, 19}, true},
            {"index", 11655, 10, {9, 10, 18, 19}, false},
        };
        for (const cas& c : liste) {
            SCOPED_TRACE(std::to_string(c.page) + " target " + std::to_string(c.cible));
            modele m = nouveau();
            cible(m, c.cible);
            ii o{};
            transaction([&] { o = creer(m, c.genre, "S"); });
            page_ouverte p(o, c.genre, c.page);
            ASSERT_NE(p.f, 0u);
            for (int32_t i : c.items) EXPECT_EQ(montre(p.f, i), c.montres) << i;
            // Item 3 is checked under both targets, so the hidden items cannot be explained by a
            // page that shows nothing at all.
            EXPECT_TRUE(montre(p.f, 3));
        }

        /* The comment page names a database a collection where the target does. */
        for (uint32_t id : {55u, 2u}) {
            SCOPED_TRACE(id);
            modele m = nouveau();
            cible(m, id);
            ii o{};
            transaction([&] { o = creer(m, "database", "D"); });
            page_ouverte p(o, "database", 6001);
            ASSERT_NE(p.f, 0u);
            // Item 5 is the label and item 3 the database's name. Only the label changes with the
            // target, and the two texts differ in their colon as well.
            EXPECT_EQ(dlg_libelle(p.f, 5), id == 55 ? "Collection" : "Database:");
            EXPECT_EQ(dlg_libelle(p.f, 3), "D");
        }
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(PhysiquePages, InitiallyDeferredOnlyWhileDeferrable)
{
    qor_run r = qor_lancer({}, [] {
        modele m = nouveau();
        cible(m, 23);
        struct cas {
            const char* genre;
            int32_t page, differable, differe;
            uint32_t categorie;     /* of a combination; only keys 0 and 1 defer */
            bool actifs;
        };
        const cas liste[] = {
            {"contrainte", 11712, 8, 9, 0, true},
            {"combinaison", 11735, 11, 12, 0, true},
            {"combinaison", 11735, 11, 12, 1, true},
            {"combinaison", 11735, 11, 12, 2, false},
        };
        // The cases share one schema here, so the counter gives each owner table a name of its
        // own, T1 to T4, while the constraint and the combinations can all be called K.
        int n = 0;
        for (const cas& c : liste) {
            SCOPED_TRACE(std::to_string(c.page) + " category " + std::to_string(c.categorie));
            ii o{};
            transaction([&] {
                ii t = creer(m, "table", ("T" + std::to_string(++n)).c_str());
                o = creer(m, c.genre, "K", &t);
                // Written for combinations only; the 0 in the constraint's row is never stored.
                if (!std::strcmp(c.genre, "combinaison")) poser(o, c.genre, "categorie", c.categorie);
                // Both flags are stored as on even for category 2, whose boxes must therefore
                // appear checked and yet disabled.
                poser(o, c.genre, "est_differable", 1);
                poser(o, c.genre, "est_differe", 1);
            });
            page_ouverte p(o, c.genre, c.page);
            ASSERT_NE(p.f, 0u);
            EXPECT_TRUE(coche(p.f, c.differable));
            EXPECT_TRUE(coche(p.f, c.differe));
            EXPECT_EQ(actif(p.f, c.differable), c.actifs);
            EXPECT_EQ(actif(p.f, c.differe), c.actifs);
            // A category that cannot defer has nothing to press, so its page closes without OK.
            if (!c.actifs) continue;
            // Turning Deferrable off also clears Deferred. Turning it on again enables Deferred
            // but does not check it again, so the stored flags go from 1 and 1 to 1 and 0.
            simul_presser(p.f, c.differable);
            EXPECT_FALSE(actif(p.f, c.differe));
            EXPECT_FALSE(coche(p.f, c.differe)) << "not deferrable, not deferred";
            simul_presser(p.f, c.differable);
            EXPECT_TRUE(actif(p.f, c.differe));
            EXPECT_FALSE(coche(p.f, c.differe));
            p.ok();
            EXPECT_EQ(lire_texte(o, attr(c.genre, "est_differable")), "1");
            EXPECT_EQ(lire_texte(o, attr(c.genre, "est_differe")), "0");
        }
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(PhysiquePages, AnIndexShowsItsPartitionsAndKeyColumnsAndStoresGlobal)
{
    qor_run r = qor_lancer({}, [] {
        modele m = nouveau();
        cible(m, 23);
        ii ix{}, autre{};
        transaction([&] {
            ii t = creer(m, "table", "SALES");
            ii region = creer(m, "colonne", "REGION", &t);
            ii cle = creer(m, "combinaison", "K_REGION", &t);
            // A key's column is reached through a member occurrence that links the combination to
            // the column. The index points to the combination, so REGION in item 15 shows that the
            // page follows index, key, member and column.
            ii membre{};
            bdut_add(base(), &membre, comp("comb_coln"));
            lier(membre, attr("comb_coln", "le_combinaison"), cle);
            lier(membre, attr("comb_coln", "le_colonne"), region);
            ix = creer(m, "index", "IX_SALES");
            lier(ix, attr("index", "le_combinaison"), cle);
            autre = creer(m, "index", "IX_OTHER");
            // P2 is created before P1; rangees sorts them. P9, in the same schema but under the
            // other index, must stay out of this index's list.
            for (const char* nom : {"P2", "P1"}) lier(creer(m, "part", nom), attr("part", "le_index"), ix);
            lier(creer(m, "part", "P9"), attr("part", "le_index"), autre);
        });
        {
            page_ouverte p(ix, "index", 11730);
            ASSERT_NE(p.f, 0u);
            EXPECT_EQ(rangees(p.f, 10), (std::vector<std::string>{"P1", "P2"})) << "its own partitions only";
            EXPECT_EQ(rangees(p.f, 15), (std::vector<std::string>{"REGION"}));
            EXPECT_FALSE(coche(p.f, 14));
            simul_presser(p.f, 14);
            p.ok();
        }
        EXPECT_EQ(lire_texte(ix, attr("index", "global")), "1");
        // This index has a partition but no link to a combination, so the partition list is filled
        // while the column list stays empty.
        page_ouverte p(autre, "index", 11730);
        ASSERT_NE(p.f, 0u);
        EXPECT_EQ(rangees(p.f, 10), (std::vector<std::string>{"P9"}));
        EXPECT_EQ(rangees(p.f, 15), std::vector<std::string>{}) << "an index without a key lists no columns";
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

namespace {

/* The answer of a concept to a page question (82: may it open there, 87: is the page offered). */
int reponse(const char* c, const ii& occ, int32_t code, int32_t dialogue)
{
    // The page is looked up by dialog number in the concept's default screen, because the message
    // needs the page's description and not its number.
    const meta_page* p = page_trouver(ecran_ecran_defaut(comp(c)), dialogue);
    // An ASSERT cannot be used in a function that returns a value, so a missing page is reported
    // here and answered with -1, which matches neither of the expected answers 0 and 1.
    EXPECT_NE(p, nullptr) << c << " " << dialogue;
    intptr_t m[2] = {code, reinterpret_cast<intptr_t>(p)};
    return p ? comp_envoyer(base(), comp(c), &occ, m) : -1;
}

/* An occurrence of the concept in a new schema of that target (none when 0). */
ii occurrence(const char* c, uint32_t famille, bool vue = false)
{
    modele m = nouveau();
    // With 0 the schema keeps no target at all, which is a case of its own in the tables below.
    if (famille) cible(m, famille);
    ii o{};
    transaction([&] {
        ii t = creer(m, "table", "OWNER");
        // For a table the owner itself is the occurrence asked about, marked as a view or not;
        // `vue` has no effect on the other concepts.
        if (!std::strcmp(c, "table")) {
            o = t;
            poser(o, "table", "est_vue", vue ? 1 : 0);
        } else {
            bool sous_table = !std::strcmp(c, "contrainte") || !std::strcmp(c, "combinaison");
            o = creer(m, c, "X", sous_table ? &t : nullptr);
        }
    });
    return o;
}

}  // namespace

TEST(PhysiquePages, EachConceptOffersAndOpensOnThePagesOfItsTargetFamily)
{
    qor_run r = qor_lancer({}, [] {
        struct cas {
            const char* genre;
            uint32_t famille;
            bool vue;
            int32_t page, ouvre, offre;     /* the answers to 82 and 87: 0 = yes */
        };
        // The two answers are independent. A table under target 23 may open on 11668 but is not
        // offered it (0, 1), while a view under 23 is offered 11707 and refused when opening it
        // (1, 0).
        const cas liste[] = {
            /* A table may open on any page; the menus offer its target's own. */
            {"table", 54, false, 11668, 0, 0},
            {"table", 23, false, 11668, 0, 1},
            {"table", 23, false, 11707, 0, 0},
            {"table", 0, false, 11707, 0, 1},
            {"table", 23, false, 11011, 0, 0},
            /* A view is never built by its target: no physical page opens it. */
            {"table", 23, true, 11707, 1, 0},
            {"table", 54, true, 11668, 1, 0},
            {"table", 23, true, 11011, 0, 0},
            {"contrainte", 23, false, 11712, 0, 0},
            {"contrainte", 23, false, 11101, 1, 1},
            {"contrainte", 11, false, 11712, 1, 1},
            {"contrainte", 11, false, 11101, 0, 0},
            {"combinaison", 23, false, 11735, 0, 0},
            {"combinaison", 54, false, 11735, 0, 1},
            {"database", 2, false, 11806, 0, 0},
            {"database", 2, false, 11656, 1, 1},
            {"database", 11, false, 11806, 1, 1},
            {"database", 10, false, 11656, 0, 0},
            {"database", 55, false, 6001, 0, 0},
            {"database", 23, false, 11806, 1, 1},
        };
        for (const cas& c : liste) {
            SCOPED_TRACE(std::string(c.genre) + (c.vue ? " view" : "") + " target " + std::to_string(c.famille) +
                         " page " + std::to_string(c.page));
            ii o = occurrence(c.genre, c.famille, c.vue);
            EXPECT_EQ(reponse(c.genre, o, 82, c.page), c.ouvre);
            EXPECT_EQ(reponse(c.genre, o, 87, c.page), c.offre);
        }

        /* Opened without a page, each lands on the first page of its own target. */
        const cas ouvertures[] = {
            {"database", 2, false, 11806, 0, 0},  {"database", 11, false, 11656, 0, 0},
            {"database", 10, false, 11656, 0, 0}, {"database", 55, false, 6001, 0, 0},
            {"database", 23, false, 6001, 0, 0},  {"database", 0, false, 6001, 0, 0},
            {"contrainte", 23, false, 11712, 0, 0}, {"contrainte", 11, false, 11101, 0, 0},
        };
        // The rows reuse the same structure, but here `page` is the page expected to come up; the
        // last two columns are not read.
        for (const cas& c : ouvertures) {
            SCOPED_TRACE(std::string(c.genre) + " target " + std::to_string(c.famille));
            ii o = occurrence(c.genre, c.famille);
            // Given no page number, the screen chooses the page itself. It is read back from the
            // screen's data rather than through page_ouverte, so the screen is released by hand at
            // the end of each turn.
            hmem h = ouvrir(o, c.genre);
            ASSERT_NE(h, 0u);
            ecran_vue v{};
            ecran_donnees_lire(h, &v);
            ASSERT_NE(v.page_courante, nullptr);
            EXPECT_EQ(int32_t(v.page_courante->no_ressource), c.page);
            ecran_liberer(h);
        }
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}
