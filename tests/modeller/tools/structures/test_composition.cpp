/*
** The composition of data structures: creation refuses a same-category
** sibling whose name differs only in case while renaming only refuses an
** exact equal; hierarchical names are built and follow renames down the
** tree; sequences are appended and placed between siblings; a structure can
** never contain itself; new components get their connectivity defaults; the
** rows of a composition mark what a referenced structure brings; a change
** inside a structure dates the structure; a component keeps the length of a
** domain that imposes it.
*/
#include "structures_test.h"

#include "modeller/behaviour/comportement.h"
#include "modeller/screens/ecran.h"

#include "platform/base/sys_temps.h"

#include <functional>
#include <tuple>

using namespace essai;

TEST(Composition, NamesSequencesAndHierarchicalNames)
{
    qor_run run = lancer([&] {
        modele m = modele_creer(0, 0);
        bd_base* b = m.base;
        ii order{}, ligne{}, amount{}, autre{};
        {
            bd_log_garde t(b, "structures");
            order = structure(b, m, "ORDER");
            ligne = composant(b, m, racine(b, order), "LINE", SS_SOUS_STRUCTURE);
            amount = composant(b, m, noeud_de(b, ligne), "AMOUNT", SS_ELEMENT);
            ii nl = noeud_de(b, ligne);
            // The refused creation returns 0 and hands back the sibling already there: autre comes
            // out as AMOUNT. A caller that ignores the result would go on working on that
            // component.
            EXPECT_EQ(sous_struct_creer(b, &m.projet, &nl, 0, "Amount", SS_ELEMENT, &autre), 0);
            EXPECT_EQ(autre.objet, amount.objet);
            // The same spelling passes as a substructure, because siblings are compared within
            // their category.
            composant(b, m, noeud_de(b, ligne), "Amount", SS_SOUS_STRUCTURE);
            composant(b, m, racine(b, order), "TOTAL", SS_ELEMENT);
            t.fin();
        }
        EXPECT_EQ(hierar(b, racine(b, order)), "ORDER");
        EXPECT_EQ(hierar(b, noeud_de(b, ligne)), "ORDER\n/LINE");
        EXPECT_EQ(hierar(b, noeud_de(b, amount)), "ORDER\n/LINE\n/D AMOUNT");
        // Sequence 0, composant's default, appends in steps of 10. The numbering belongs to the
        // parent: TOTAL is the fourth component made but gets 20, as the second child of the root.
        EXPECT_EQ(fils(b, racine(b, order)), (std::vector<std::string>{"LINE:10", "TOTAL:20"}));
        EXPECT_EQ(fils(b, noeud_de(b, ligne)), (std::vector<std::string>{"AMOUNT:10", "Amount:20"}));
        /* Defaults: an element 1..1, a substructure 0..N then 1..1; flags false. */
        EXPECT_EQ(texte(b, amount, "sous_struct", "prefix_min") + texte(b, amount, "sous_struct", "prefix_max"), "11");
        EXPECT_EQ(texte(b, ligne, "sous_struct", "prefix_min") + texte(b, ligne, "sous_struct", "prefix_max") +
                      texte(b, ligne, "sous_struct", "suffix_min") + texte(b, ligne, "sous_struct", "suffix_max"),
                  "0N11");
        EXPECT_EQ(valeur_texte(amount, "sous_struct", "suffix_dep"), valeur_texte(amount, "sous_struct", "prefix_ident"));

        /* Renames travel down, one level a pass. */
        {
            bd_log_garde t(b, "rename");
            // Two ancestors of AMOUNT change in one transaction and AMOUNT itself is not written;
            // its hierarchical name must still be rebuilt by the end of the transaction.
            texte_poser(b, order, "structure", "nom", "PURCHASE");
            texte_poser(b, ligne, "sous_struct", "nom", "ITEM");
            t.fin();
        }
        EXPECT_EQ(hierar(b, noeud_de(b, amount)), "PURCHASE\n/ITEM\n/D AMOUNT");

        /* Renaming guards exact names only. */
        {
            reponses r;
            ii p = noeud_de(b, ligne);
            // A free name gives 1 and shows nothing; the exact match gives 0 and shows the box, so
            // the two calls leave one text in the journal. Creation above refused Amount beside
            // AMOUNT, where this check lets amount pass.
            EXPECT_EQ(sous_struct_nom_unique(b, "amount", SS_ELEMENT, &p), 1);
            EXPECT_EQ(sous_struct_nom_unique(b, "AMOUNT", SS_ELEMENT, &p), 0);
            EXPECT_EQ(r.vus(), (std::vector<std::string>{"There is another data element with the same name at the same level."}));
        }

        /* Between 10 and 11 there is no room: renumbered, then 15. */
        {
            bd_log_garde t(b, "sequences");
            ii p = racine(b, order);
            std::vector<ii> v = st::enfants(b, &p);
            entier_poser(b, v[1], "sous_struct", "sequence", 11);
            // TOTAL was moved from 20 to 11, so no whole number lies between it and ITEM at 10.
            // sequence_entre rewrites the siblings to 10 and 20 and returns the middle, (10 + 20)
            // / 2 = 15. It can write to the siblings, so it belongs inside the transaction that
            // adds the component.
            uint32_t s = sequence_entre(b, &p, &v[0], &v[1]);
            EXPECT_EQ(s, 15u);
            composant(b, m, p, "MIDDLE", SS_ELEMENT, s);
            t.fin();
            EXPECT_EQ(fils(b, p), (std::vector<std::string>{"ITEM:10", "MIDDLE:15", "TOTAL:20"}));
        }
    });
}

// A refers to B through TO_B and B to C through TO_C. These two links must be in place first,
// because two of the refusals depend on the chain they form. A refused link returns 0 and leaves
// the transaction usable: t.fin still ends it.
TEST(Composition, RecursionRefusedAndRowsOfReferencedStructures)
{
    qor_run run = lancer([&] {
        modele m = modele_creer(0, 0);
        bd_base* b = m.base;
        bd_log_garde t(b, "structures");
        ii a = structure(b, m, "A"), bs = structure(b, m, "B"), c = structure(b, m, "C");
        ii sa = composant(b, m, racine(b, a), "TO_B", SS_SOUS_STRUCTURE);
        ii own = composant(b, m, racine(b, a), "OWN", SS_SOUS_STRUCTURE);
        composant(b, m, noeud_de(b, own), "X", SS_ELEMENT);
        ii sb = composant(b, m, racine(b, bs), "TO_C", SS_SOUS_STRUCTURE);
        ii sc = composant(b, m, racine(b, c), "BACK", SS_SOUS_STRUCTURE);
        composant(b, m, racine(b, c), "Y", SS_ELEMENT);
        EXPECT_EQ(sous_struct_lier_structure(b, &sa, &bs, 1), 1);
        EXPECT_EQ(sous_struct_lier_structure(b, &sb, &c, 1), 1);
        /* C -> A would close A -> B -> C -> A; A -> A directly too. */
        EXPECT_EQ(sous_struct_lier_structure(b, &sc, &a, 1), 0);
        EXPECT_EQ(sous_struct_lier_structure(b, &own, &a, 1), 0);
        EXPECT_EQ(sous_struct_lier_structure(b, &sc, &bs, 1), 0);
        t.fin();

        std::vector<composition_ligne> lignes;
        uint32_t nb = 0;
        ii r = racine(b, a);
        composition_lignes_construire(b, &lignes, &r, 0, 1, 0, &nb);
        std::vector<std::string> vus;
        for (const composition_ligne& l : lignes)
            vus.push_back(texte(b, l.composant, "sous_struct", "nom") + "/" + std::to_string(l.profondeur) + "/" +
                          std::to_string(l.herite));
        EXPECT_EQ(nb, lignes.size());
        // The rows come parent first, then its children by sequence. TO_C/2/1 is at depth 2 and
        // inherited, since B brings it through TO_B; X/2/0 has the same depth but belongs to OWN
        // itself, so its mark is 0. BACK has no rows below it because its links were refused.
        EXPECT_EQ(vus, (std::vector<std::string>{"TO_B/1/0", "TO_C/2/1", "BACK/3/1", "Y/3/1", "OWN/1/0", "X/2/0"}));
    });
}

// The objects are made with bdut_add instead of the folder's operations, so nothing here gives the
// structure a root node or the node an owner. The triggers have to settle both when the
// transaction ends.
TEST(Composition, TriggersGiveRootNodesAndDropOrphanNodes)
{
    qor_run run = lancer([&] {
        modele m = modele_creer(0, 0);
        bd_base* b = m.base;
        ii s{}, orphelin{};
        {
            bd_log_garde g(b, "made elsewhere");
            bdut_add(b, &s, mf::comp("structure"));
            lier(b, s, "structure", "le_projet", m.projet);
            texte_poser(b, s, "structure", "nom", "INVOICE");
            bdut_add(b, &orphelin, mf::comp("noeud_struct"));
            lier(b, orphelin, "noeud_struct", "le_projet", m.projet);
            finir(b, g);
        }
        EXPECT_EQ(hierar(b, racine(b, s)), "INVOICE");
        EXPECT_EQ(bd_pii_existe(b, &orphelin), 0u);
        EXPECT_EQ(voisins(b, m.projet, "projet", "les_noeud_struct").size(), 1u);
    });
}

/* The concept's dispatch opens a structure's description on it, and answers
** 0 to the engine's questions it has no say in: 1 would forbid every page
** and hide the popups' pages. */
TEST(Composition, OpeningAStructureShowsItsScreenOnIt)
{
    qor_run run = lancer([&] {
        modele m = modele_creer(0, 0);
        bd_base* b = m.base;
        ii s{};
        {
            bd_log_garde g(b, "structure");
            s = structure(b, m, "ORDER");
            finir(b, g);
        }
        const meta_ecran* e = ecran_ecran_defaut(bd_pmcomp_from_nom_tf(qor_ctx(), "structure", bd_tool_filter(qor_ctx())));
        ASSERT_NE(e, nullptr);
        // The count is taken before opening, so the test measures the difference and does not
        // depend on other open screens.
        const uint32_t avant = ecrans_ouverts_nb();
        intptr_t ouvrir[8] = {13};
        EXPECT_EQ(dez_obj_structure(&s, ouvrir), 1);
        EXPECT_EQ(ecrans_ouverts_nb(), avant + 1);
        // Finding the screen by its primary table and s shows that it opened on this structure and
        // not just on the right kind.
        EXPECT_EQ(ecran_chercher(nullptr, e, nullptr, {{ecran_table_primaire(e), 1, &s}}), 1);
        EXPECT_EQ(dez_obj_structure(&s, ouvrir), 1);
        EXPECT_EQ(ecrans_ouverts_nb(), avant + 1) << "the open screen comes forward";
        for (intptr_t code : {intptr_t(COMP_PAGE), intptr_t(COMP_PAGE_MENU), intptr_t(COMP_CLE_TROUVEE)}) {
            intptr_t question[4] = {code, 0};
            EXPECT_EQ(dez_obj_structure(&s, question), 0) << code;
        }
    });
    EXPECT_EQ(run.statut, 0);
}

namespace {

// Reads a date attribute as a number, 0 when it is null. The copy takes at most four bytes, or
// fewer when the attribute is shorter; r starts at 0, so bytes not copied stay zero.
uint32_t date(bd_base* b, const ii& o, const char* c, const char* a)
{
    bd_valeur v{};
    bdut_consulter(b, &o, attr(c, a), &v);
    uint32_t r = 0;
    if (!(v.flags & BD_VAL_NUL)) std::memcpy(&r, bd_val(&v), std::min<size_t>(sizeof r, v.type->longueur));
    return r;
}

}  // namespace

/* Structures and their components are stamped when made and when changed;
** a change deep inside a structure dates the structure at the top of the
** chain (not the substructures between); a date the transaction wrote
** wins; nothing is stamped while the dictionary synchronisation runs. */
TEST(Composition, AChangeInsideAStructureDatesTheStructureAtTheTop)
{
    /* Day 0 is 2024-03-05 at noon, UTC; each test step moves a day on. */
    int64_t jour = 0;
    // The clock reads jour by reference, so ++jour moves the day for the code under test. Noon
    // leaves twelve hours on either side, and a smaller time zone shift would stay on the same
    // day.
    sys_set_maintenant([&] { return int64_t(1709640000) + jour * 86400; });
    qor_run run = lancer([&] {
        modele m = modele_creer(0, 0);
        bd_base* b = m.base;
        const uint32_t j0 = today_to_pkdate(b->ctx);
        date_rec d0{};
        pkdate_to_date(b->ctx, j0, &d0);
        // Checks that today_to_pkdate follows the replaced clock; with the real one the
        // comparisons below could not tell one step from the next.
        ASSERT_EQ(d0.annee, 2024u) << "the test's own day";
        ii order{}, ligne{}, amount{};
        {
            bd_log_garde g(b, "structures");
            order = structure(b, m, "ORDER");
            ligne = composant(b, m, racine(b, order), "LINE", SS_SOUS_STRUCTURE);
            amount = composant(b, m, noeud_de(b, ligne), "AMOUNT", SS_ELEMENT);
            finir(b, g);
        }
        for (const ii& o : {order, ligne, amount}) {
            const char* c = o.objet == order.objet ? "structure" : "sous_struct";
            EXPECT_EQ(date(b, o, c, "date_creation"), j0);
            EXPECT_EQ(date(b, o, c, "date_modif"), j0);
        }
        // The flags say whose date_modif must move. Renaming AMOUNT gives true, false, true: ORDER
        // and AMOUNT take the new day, while LINE between them keeps its own.
        struct cas {
            const char* quoi;
            std::function<void()> changer;
            bool ordre_date, ligne_date, amount_date;
        } const cas_[] = {
            {"a nested element renamed", [&] { texte_poser(b, amount, "sous_struct", "nom", "TOTAL"); }, true, false, true},
            {"a nested element's length", [&] { entier_poser(b, amount, "sous_struct", "longueur", 12); }, true, false, true},
            {"the structure's comment", [&] { texte_poser(b, order, "structure", "notice", "Orders"); }, true, false, false},
            {"an element added", [&] { composant(b, m, noeud_de(b, ligne), "TAX", SS_ELEMENT); }, true, false, false},
        };
        for (const cas& c : cas_) {
            SCOPED_TRACE(c.quoi);
            ++jour;
            const uint32_t aujourdhui = today_to_pkdate(b->ctx);
            // Read after the day has moved and before the change. As the stored dates come from
            // earlier days, a kept date and a fresh stamp cannot be equal.
            const uint32_t avant[] = {date(b, order, "structure", "date_modif"), date(b, ligne, "sous_struct", "date_modif"),
                                      date(b, amount, "sous_struct", "date_modif")};
            {
                bd_log_garde g(b, c.quoi);
                c.changer();
                finir(b, g);
            }
            EXPECT_EQ(date(b, order, "structure", "date_modif"), c.ordre_date ? aujourdhui : avant[0]);
            EXPECT_EQ(date(b, ligne, "sous_struct", "date_modif"), c.ligne_date ? aujourdhui : avant[1]);
            EXPECT_EQ(date(b, amount, "sous_struct", "date_modif"), c.amount_date ? aujourdhui : avant[2]);
        }
        ++jour;
        {
            bd_log_garde g(b, "given");
            texte_poser(b, amount, "sous_struct", "nom", "NET");
            // The rename alone would stamp the new day; writing j0 in the same transaction must
            // override that.
            entier_poser(b, amount, "sous_struct", "date_modif", j0);
            finir(b, g);
        }
        EXPECT_EQ(date(b, amount, "sous_struct", "date_modif"), j0) << "a date the transaction wrote wins";
        ++jour;
        // The flag is global, so it goes back to 0 before the checks; left at 1 it would stop the
        // stamping in whatever runs later.
        dico_synchro_en_cours = 1;
        {
            bd_log_garde g(b, "synchronised");
            texte_poser(b, amount, "sous_struct", "nom", "GROSS");
            texte_poser(b, order, "structure", "notice", "Synchronised");
            finir(b, g);
        }
        dico_synchro_en_cours = 0;
        EXPECT_EQ(date(b, amount, "sous_struct", "date_modif"), j0);
        EXPECT_NE(date(b, order, "structure", "date_modif"), today_to_pkdate(b->ctx));
    });
    // The installed clock refers to jour, a local variable. Removing it here keeps later code from
    // calling a function whose variable is gone.
    sys_set_maintenant({});
    EXPECT_EQ(run.statut, 0);
}

/* A component typed by a domain that imposes its values keeps the domain's
** length and decimals: linking it to the domain, or changing either on the
** component, takes them back; a domain that imposes nothing leaves the
** component its own; a change of the domain reaches its components. */
TEST(Composition, AComponentTakesTheLengthOfADomainThatImposesIt)
{
    qor_run run = lancer([&] {
        modele m = modele_creer(0, 0);
        bd_base* b = m.base;
        // Runs f in a transaction of its own and ends it with finir, so the values are read after
        // the triggers have acted, and a refusal is reported with its code and attribute.
        auto transaction = [&](const char* quoi, const std::function<void()>& f) {
            bd_log_garde g(b, quoi);
            f();
            finir(b, g);
        };
        ii unif{}, libre{}, amount{}, tax{};
        transaction("setup", [&] {
            // The tuples hold the addresses of unif and libre, so bdut_add fills the outer
            // variables. Both domains say 20,2 but differ in valeur_unif: MONEY imposes its
            // values, FREE does not.
            for (auto [d, nom, oui] : {std::tuple{&unif, "MONEY", 1u}, std::tuple{&libre, "FREE", 0u}}) {
                bdut_add(b, d, mf::comp("domaine"));
                lier(b, *d, "domaine", "le_projet", m.projet);
                texte_poser(b, *d, "domaine", "nom", nom);
                entier_poser(b, *d, "domaine", "valeur_unif", oui);
                entier_poser(b, *d, "domaine", "longueur", 20);
                entier_poser(b, *d, "domaine", "nb_decimale", 2);
            }
            ii order = structure(b, m, "ORDER");
            amount = composant(b, m, racine(b, order), "AMOUNT", SS_ELEMENT);
            tax = composant(b, m, racine(b, order), "TAX", SS_ELEMENT);
            for (const ii& e : {amount, tax}) {
                // Both components start at 7,0, unlike their domains' 20,2, so a value taken from
                // a domain is visible.
                entier_poser(b, e, "sous_struct", "longueur", 7);
                entier_poser(b, e, "sous_struct", "nb_decimale", 0);
            }
        });
        auto mesure = [&](const ii& e) {
            return valeur_texte(e, "sous_struct", "longueur") + "," + valeur_texte(e, "sous_struct", "nb_decimale");
        };
        auto les_deux = [&](const char* a, uint32_t n) {
            for (const ii& e : {amount, tax}) entier_poser(b, e, "sous_struct", a, n);
        };
        // The rows are cumulative: each starts from what the row before stored. TAX goes 7,0 then
        // 9,0 then 9,4, while AMOUNT, written with the same 9 and 4, returns to 20,2.
        struct cas {
            const char* quoi;
            std::function<void()> changer;
            const char *amount, *tax;   /* "length,decimals" after the change */
        } const cas_[] = {
            {"each linked to its domain",
             [&] {
                 lier(b, amount, "sous_struct", "le_domaine", unif);
                 lier(b, tax, "sous_struct", "le_domaine", libre);
             },
             "20,2", "7,0"},
            {"lengths changed", [&] { les_deux("longueur", 9); }, "20,2", "9,0"},
            {"decimals changed", [&] { les_deux("nb_decimale", 4); }, "20,2", "9,4"},
            {"the imposing domain's length changed", [&] { entier_poser(b, unif, "domaine", "longueur", 30); }, "30,2", "9,4"},
            {"the domain no longer imposes",
             [&] {
                 entier_poser(b, unif, "domaine", "valeur_unif", 0);
                 // With the flag off in the same transaction, 11 stays. The decimals were not
                 // written, so AMOUNT keeps the 2 it last took from the domain, which gives 11,2.
                 entier_poser(b, amount, "sous_struct", "longueur", 11);
             },
             "11,2", "9,4"},
        };
        for (const cas& c : cas_) {
            SCOPED_TRACE(c.quoi);
            transaction(c.quoi, c.changer);
            EXPECT_EQ(mesure(amount), c.amount);
            EXPECT_EQ(mesure(tax), c.tax);
        }
    });
    EXPECT_EQ(run.statut, 0);
}
