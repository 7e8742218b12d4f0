/*
** The project, component and domain pages: the project's concept counts
** following additions and deletions at once in a model held in memory, or
** shown once the user confirms in one that loads on demand, the changes of
** its schemas summed; the data-structure field of a component offered only
** when its category describes data structures, its characteristics
** renumbered after a drag (a refused renumbering leaving another current
** database's transaction alone); "User Defined
** Data Type" only for the families that know them; the default-value and
** rule fields of a domain that is not such a type disabled, and their
** "Futureonly" boxes enabled only with something to apply to; the
** description pages of a component and of a data structure.
*/
#include "pages_dico_test.h"

#include "modeller/tools/structures/structures.h"
#include "platform/base/gui/fen.h"
#include "platform/base/sys_str.h"

using namespace pd;

namespace {

// Item numbers of the project page 8340 only. Other tests here write theirs in place, and item 10
// is the characteristics list on page 8335.
enum : int32_t { I_LISTE = 10, I_COMPTER = 23, I_MODIFS = 26 };

/* A component ADDRESS of the model with its characteristics STREET, CITY and ZIP, in that order. */
ii composante_adresse(const et::modele& m, std::vector<ii>* caract)
{
    // The component belongs to the model that the schema points to, not to the schema itself, so
    // that model is fetched through the join first.
    bd_base* b = et::base();
    ii modele{};
    bdut_join(b, &m.schema, et::attr("repres_velq", "le_represent"), &modele);
    bd_log_debut_nommer(b, "component");
    ii comp = creer(m, "composante");
    et::lier(comp, et::attr("composante", "le_represent"), modele);
    et::ecrire_texte(comp, et::attr("composante", "nom"), "ADDRESS");
    // Steps of ten give STREET 10, CITY 20 and ZIP 30. The drag tests compare stored sequences
    // with these numbers.
    uint32_t seq = 10;
    for (const char* n : {"STREET", "CITY", "ZIP"}) {
        ii c = creer(m, "caract");
        et::lier(c, et::attr("caract", "le_composante"), comp);
        et::ecrire_texte(c, et::attr("caract", "nom"), n);
        entier_poser(c, et::attr("caract", "sequence"), seq);
        seq += 10;
        // The vector keeps creation order, so callers can count on [0] being STREET, [1] CITY and
        // [2] ZIP, whatever order the list shows later.
        caract->push_back(c);
    }
    bd_log_fin2(b, 0);
    return comp;
}

/* ZIP, the last characteristic, dragged to the top of the page's list. */
void zip_en_tete(fenetre f)
{
    // The event goes straight to the page, with no mouse movement simulated. Rows count from 0, so
    // ZIP is row 2 while the list is still in its first order; a second call would not find it
    // there.
    fen_evt e;
    e.w[0] = EV_LISTE_DEPLACEE;
    e.w[1] = 10;
    e.w[2] = 2;
    e.w[3] = 1;
    e.w[4] = 0;
    fm_send(f, &e);
}

}  // namespace

TEST(PageProjet, CountsFollowAdditionsAndDeletionsAtOnceInAModelInMemory)
{
    // An ASSERT that fails inside the lambda returns from the lambda only, so the checks on the
    // status and on the blocks left still run after it.
    qor_run r = qor_lancer({}, [] {
        et::modele m = et::nouveau();
        page_test p;
        ouvrir(p, m.projet, "projet", 8340);
        EXPECT_EQ(page_no_ress_get(p.f), 8340) << "the project's screen opens on its description";
        ASSERT_EQ(liste_get_nb(p.f, I_LISTE), 10);
        EXPECT_FALSE(dlg_est_montre_item(p.f, I_COMPTER)) << "counts are live: nothing to ask for";
        // A row comes back as its cells joined by '|', label first and count second. The position
        // of '|' therefore splits it: what precedes is the label, what follows is the number as
        // text.
        const std::string avant = rangee(p.f, I_LISTE, 2, 2);
        char nom[256] = "";
        // The expected label is read from the string resource of the domain component, so the test
        // holds no wording of its own.
        sys_get_str_ind2(et::ctx(), nullptr, nom, sizeof nom, et::comp("domaine")->no_ressource, 0);
        EXPECT_EQ(avant.substr(0, avant.find('|')), nom) << "the third row counts domains";
        // The starting count is taken from the database rather than assumed to be zero; the later
        // checks are relative to it, nb + 1 after the addition and nb again after the deletion.
        uint32_t nb = 0;
        bdut_nb_voisins(et::base(), &m.projet, et::attr("projet", "les_domaine"), &nb);
        EXPECT_EQ(avant.substr(avant.find('|') + 1), std::to_string(nb));

        // The page stays open and no refresh is asked for between the end of the transaction and
        // the next reading of the row, so the count has to follow the transaction by itself.
        bd_log_debut_nommer(et::base(), "domain");
        ii d = creer(m, "domaine");
        et::ecrire_texte(d, et::attr("domaine", "nom"), "AMOUNT");
        bd_log_fin2(et::base(), 0);
        std::string apres = rangee(p.f, I_LISTE, 2, 2);
        EXPECT_EQ(apres.substr(apres.find('|') + 1), std::to_string(nb + 1));

        bd_log_debut_nommer(et::base(), "delete");
        bdut_detruire(et::base(), &d);
        bd_log_fin2(et::base(), 0);
        apres = rangee(p.f, I_LISTE, 2, 2);
        EXPECT_EQ(apres.substr(apres.find('|') + 1), std::to_string(nb));

        // The expected total is worked out from the schemas: a schema whose counter is null adds
        // nothing.
        uint32_t modifs = 0;
        for (const ii& s : ii_membres(et::base(), &m.projet, et::attr("projet", "les_repres_velq"))) {
            bd_valeur v{};
            bdut_consulter(et::base(), &s, et::attr("repres_velq", "nb_modif"), &v);
            if (!(v.flags & BD_VAL_NUL)) {
                // The copy is bounded by the stored type's length, which may be shorter than four
                // bytes. Starting from zero keeps the bytes that are not copied at zero: on a
                // little-endian machine a two-byte 5 is read as 5.
                uint32_t n = 0;
                std::memcpy(&n, bd_val(&v), std::min<size_t>(sizeof n, v.type->longueur));
                modifs += n;
            }
        }
        EXPECT_EQ(dlg_libelle(p.f, I_MODIFS), std::to_string(modifs));
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(PageProjet, ADatabaseThatLoadsOnDemandCountsOnlyOnceTheUserConfirms)
{
    qor_run r = qor_lancer({}, [] {
        et::modele m = et::nouveau();
        bd_base* b = et::base();
        /* A shared repository loads occurrences on demand; only its flag matters to the page. */
        struct partage_garde {
            // Puts the flag back however the lambda ends, a failed ASSERT included. Locals are
            // destroyed in reverse order, so the page goes first, then this guard, then the model,
            // which is thus destroyed with the flag already cleared.
            bd_base* b;
            ~partage_garde() { b->partage = 0; }
        } garde{b};
        // Set before the page is opened, since the first checks are on the state in which it
        // opens.
        b->partage = 1;
        page_test p;
        ouvrir(p, m.projet, "projet", 8340);
        EXPECT_TRUE(dlg_est_montre_item(p.f, I_COMPTER));
        // With two cells, a row that ends in '|' has an empty second cell: "label|" has no count,
        // "label|0" has one.
        EXPECT_EQ(rangee(p.f, I_LISTE, 2, 2).back(), '|') << "no count before the user asks";
        {
            // The answer has to be queued before the press, because the alert is raised while the
            // press is being handled. Older answers are dropped first so that Cancel is the one
            // used.
            gui_repondeurs_effacer();
            gui_repondre_alerte(REP_ANNULER);
            simul_presser(p.f, I_COMPTER);
            EXPECT_EQ(rangee(p.f, I_LISTE, 2, 2).back(), '|') << "refused: the counts stay empty";
        }
        // The same button is pressed again after the refusal: a Cancel must not prevent a later
        // confirmation. Only the presence of a count is checked, not its value.
        gui_repondre_alerte(REP_OK);
        simul_presser(p.f, I_COMPTER);
        EXPECT_NE(rangee(p.f, I_LISTE, 2, 2).back(), '|');
        /* Once confirmed, Count asks no more. */
        gui_journal_effacer();
        // The journal was emptied just before, so an alert found in it could only come from this
        // press.
        simul_presser(p.f, I_COMPTER);
        for (const gui_trace& t : gui_journal()) EXPECT_NE(t.genre, "alerte");
        gui_repondeurs_effacer();
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(PageComposante, TheDataStructureFieldIsShownOnlyForACategoryOfDataStructures)
{
    qor_run r = qor_lancer({}, [] {
        et::modele m = et::nouveau();
        struct cas {
            uint32_t struct_itc;
            bool montre;
        };
        // The flag reads the opposite way from its name: 0 is the category that describes data
        // structures and shows the fields, 1 is the one that hides them.
        for (cas c : {cas{0, true}, cas{1, false}}) {
            SCOPED_TRACE(c.struct_itc);
            bd_log_debut_nommer(et::base(), "component");
            ii cat = creer(m, "categ_comp");
            et::ecrire_texte(cat, et::attr("categ_comp", "nom"), c.struct_itc ? "CHARS" : "STRUCTS");
            entier_poser(cat, et::attr("categ_comp", "struct_itc"), c.struct_itc);
            ii comp = creer(m, "composante"), modele{};
            bdut_join(et::base(), &m.schema, et::attr("repres_velq", "le_represent"), &modele);
            et::lier(comp, et::attr("composante", "le_represent"), modele);
            et::ecrire_texte(comp, et::attr("composante", "nom"), c.struct_itc ? "C1" : "C0");
            et::lier(comp, et::attr("composante", "le_categ_comp"), cat);
            bd_log_fin2(et::base(), 0);
            page_test p;
            ouvrir(p, comp, "composante", 8331);
            // The five items must appear and disappear together. Comparing with 0 turns the
            // returned integer into a bool that can be set against the expected one.
            for (int32_t i : {24, 10, 11, 12, 13}) EXPECT_EQ(dlg_est_montre_item(p.f, i) != 0, c.montre) << i;
        }
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(PageDomaine, DefaultAndRuleFieldsAreEnabledOnlyForAUserDefinedType)
{
    qor_run r = qor_lancer({}, [] {
        et::modele m = et::nouveau();
        // The two domains differ, apart from their names, only by s_user_type: PLAIN leaves it
        // unset, MONEY holds "money_t", and that alone must enable the fields.
        bd_log_debut_nommer(et::base(), "domains");
        ii simple = creer(m, "domaine");
        et::ecrire_texte(simple, et::attr("domaine", "nom"), "PLAIN");
        ii udt = creer(m, "domaine");
        et::ecrire_texte(udt, et::attr("domaine", "nom"), "MONEY");
        et::ecrire_texte(udt, et::attr("domaine", "s_user_type"), "money_t");
        bd_log_fin2(et::base(), 0);
        {
            page_test p;
            ouvrir(p, simple, "domaine", 11208);
            // Items 3 to 5 serve the default (field, button, "Futureonly" box) and 6 to 8 the rule
            // in the same order. For a plain domain all six are disabled.
            for (int32_t i = 3; i <= 8; ++i) EXPECT_FALSE(dlg_est_actif_item(p.f, i)) << i;
        }
        page_test p;
        ouvrir(p, udt, "domaine", 11208);
        for (int32_t i : {3, 4, 6, 7}) EXPECT_TRUE(dlg_est_actif_item(p.f, i)) << i;
        /* Nothing to apply "Futureonly" to yet. */
        EXPECT_FALSE(dlg_est_actif_item(p.f, 5));
        EXPECT_FALSE(dlg_est_actif_item(p.f, 8));
        /* A default typed: its box may be set; cleared again: the box is cleared and disabled. */
        simul_saisir(p.f, 3, "0");
        // Typing is followed by a press on the field's button before the box is looked at, both
        // when the default is entered and when it is emptied.
        simul_presser(p.f, 4);
        EXPECT_TRUE(dlg_est_actif_item(p.f, 5));
        simul_cocher(p.f, 5, 1);
        simul_saisir(p.f, 3, "");
        simul_presser(p.f, 4);
        EXPECT_FALSE(dlg_est_actif_item(p.f, 5));
        EXPECT_EQ(dlg_get_porte(p.f, 5), 0);
        /* Modify goes back to what the domain holds: no default, no box. */
        simul_saisir(p.f, 6, "> 0");
        simul_presser(p.f, 7);
        EXPECT_TRUE(dlg_est_actif_item(p.f, 8));
        // The rule "> 0" was entered in the page but the domain holds none, so going back to the
        // domain's state must disable box 8 again.
        simul_presser(p.f, 9);
        EXPECT_FALSE(dlg_est_actif_item(p.f, 8));
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(PageDomaine, UserDefinedDataTypeIsOfferedOnlyForTheFamiliesThatHaveThem)
{
    qor_run r = qor_lancer({}, [] {
        et::modele m = et::nouveau();
        struct cas {
            int32_t id;             /* 0: no target system */
            bool montre;
        };
        // The three domains are created in the same model, hence the names D0, D10 and D18. For 0
        // no target record is made and le_sgbd stays unset, which must hide the item just as
        // family 18 does.
        for (cas c : {cas{0, false}, cas{10, true}, cas{18, false}}) {
            SCOPED_TRACE(c.id);
            bd_log_debut_nommer(et::base(), "domain");
            ii d = creer(m, "domaine");
            et::ecrire_texte(d, et::attr("domaine", "nom"), ("D" + std::to_string(c.id)).c_str());
            if (c.id) {
                ii s = creer(m, "sgbd");
                et::ecrire_texte(s, et::attr("sgbd", "nom"), ("S" + std::to_string(c.id)).c_str());
                entier_poser(s, et::attr("sgbd", "id"), uint32_t(c.id));
                et::lier(d, et::attr("domaine", "le_sgbd"), s);
            }
            bd_log_fin2(et::base(), 0);
            page_test p;
            ouvrir(p, d, "domaine", 11206);
            EXPECT_EQ(dlg_est_montre_item(p.f, 42) != 0, c.montre);
        }
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(PageSousStruct, TheDescriptionPageShowsTheFieldsOfTheComponentsKind)
{
    qor_run r = qor_lancer({}, [] {
        et::modele m = et::nouveau();
        bd_base* b = et::base();
        ii structure{}, racine{}, element{}, sous{};
        bd_log_debut_nommer(b, "structure");
        structure_trouver_creer(b, &m.projet, "ORDER", &structure);
        // Components are attached to the structure's root node, so it has to be fetched before the
        // two are created under it.
        bdut_join(b, &structure, et::attr("structure", "le_noeud_struct"), &racine);
        sous_struct_creer(b, &m.projet, &racine, 10, "CODE", SS_ELEMENT, &element);
        sous_struct_creer(b, &m.projet, &racine, 20, "LINE", SS_SOUS_STRUCTURE, &sous);
        bd_log_fin2(b, 0);
        struct cas {
            ii occ;
            bool donnee;
            const char* titre;
        };
        for (cas c : {cas{element, true, "Data Element Description"}, cas{sous, false, "Substructure Description"}}) {
            SCOPED_TRACE(c.titre);
            page_test p;
            ouvrir(p, c.occ, "sous_struct", 8361);
            EXPECT_EQ(page_no_ress_get(p.f), 8361) << "the component's screen opens on its description";
            // Each case checks both sets: the first five items are for a data element and the next
            // five for a substructure, so one set must be hidden whenever the other is shown.
            // Items 52 to 61 are hidden for both kinds.
            for (int32_t i : {6, 8, 12, 18, 40}) EXPECT_EQ(dlg_est_montre_item(p.f, i) != 0, c.donnee) << i;
            for (int32_t i : {7, 9, 25, 27, 28}) EXPECT_EQ(dlg_est_montre_item(p.f, i) != 0, !c.donnee) << i;
            for (int32_t i = 52; i <= 61; ++i) EXPECT_FALSE(dlg_est_montre_item(p.f, i)) << i;
            /* A numbered title keeps its "(n) " before the description. */
            char titre[256] = "";
            fen_get_titre(p.f, titre, sizeof titre);
            std::string t = titre;
            // The prefix removed is four characters long, which fits a one-digit number: "(2)
            // Substructure Description" becomes "Substructure Description".
            if (t.rfind("(", 0) == 0) t = t.substr(4);
            EXPECT_EQ(t, c.titre);
        }
        page_test p;
        ouvrir(p, structure, "structure", 8281);
        for (int32_t i = 12; i <= 17; ++i) EXPECT_FALSE(dlg_est_montre_item(p.f, i)) << i;
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(PageComposante, DraggingACharacteristicRenumbersThemInTheNewOrder)
{
    qor_run r = qor_lancer({}, [] {
        et::modele m = et::nouveau();
        std::vector<ii> caract;
        ii comp = composante_adresse(m, &caract);
        page_test p;
        ouvrir(p, comp, "composante", 8335);
        EXPECT_EQ(rangees(p.f, 10, 1), (std::vector<std::string>{"STREET", "CITY", "ZIP"}));
        // Before a drag the page is asked whether rows of list 10 may be moved, and it must answer
        // 1.
        fen_evt e;
        e.w[0] = EV_LISTE_PEUT_DEPLACER;
        e.w[1] = 10;
        EXPECT_EQ(fm_send(p.f, &e), 1);
        zip_en_tete(p.f);
        EXPECT_EQ(rangees(p.f, 10, 1), (std::vector<std::string>{"ZIP", "STREET", "CITY"}));
        // The stored sequences are checked as well as the list, because a list merely redrawn in
        // the new order would pass the check above. ZIP goes from 30 to 10, STREET from 10 to 20
        // and CITY from 20 to 30.
        EXPECT_EQ(et::lire_texte(caract[2], et::attr("caract", "sequence")), "10");
        EXPECT_EQ(et::lire_texte(caract[0], et::attr("caract", "sequence")), "20");
        EXPECT_EQ(et::lire_texte(caract[1], et::attr("caract", "sequence")), "30");
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

/* The renumbering writes in the screen's database while another one is
** current: refused, it is rolled back and told there, and the current one
** keeps what its open transaction holds. */
TEST(PageComposante, ARefusedRenumberingLeavesTheOpenTransactionOfTheCurrentDatabaseAlone)
{
    qor_run r = qor_lancer({}, [] {
        et::modele m = et::nouveau();
        bd_base* b = et::base();
        std::vector<ii> caract;
        ii comp = composante_adresse(m, &caract);
        page_test p;
        ouvrir(p, comp, "composante", 8335);
        // The other database becomes current only after the page was opened on b, so the
        // renumbering cannot rely on the current database to find its own.
        autre_base_en_cours autre;
        {
            // The refusal lasts for this block only, so the later checks run without it. The error
            // text is captured to keep it out of the test's output and is not compared.
            validation_refusee refus(b);
            testing::internal::CaptureStderr();
            zip_en_tete(p.f);
            testing::internal::GetCapturedStderr();
        }
        autre.verifier();
        // No named transaction may be left open in the screen's database after the refusal.
        EXPECT_LT(b->trans_etat, uint32_t(BD_ETAT_NOMMEE));
        // The screen's database is made current again before its values are read. ZIP still at 30
        // shows that the rollback undid the new numbering.
        data_base_switch(b);
        EXPECT_EQ(et::lire_texte(caract[2], et::attr("caract", "sequence")), "30");
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}
