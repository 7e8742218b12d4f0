/* The repository helpers of the shell: the next sequence of a member and the
** renumbering at the top, unique names, a name made unique within its
** attribute's length, occurrences created from data lists, and the Edit menu
** of an object screen in front. */
#include "qor_test.h"
#include "tests/modeller/screens/ecran_test.h"

#include "modeller/shell/depot_aides.h"
#include "modeller/shell/occs_listes.h"
#include "modeller/shell/shell_int.h"
#include "modeller/shell/voisins.h"
#include "platform/base/gui/gui_script.h"
#include "platform/base/gui/menu.h"
#include "repository/store/meta_lier.h"

namespace {

// The two occurrences the tests start from: a database's project and a schema reached from it.
struct modele {
    ii projet{}, schema{};
};
// The project is read first because the schema is found by following the project's link to its
// schemas.
modele premier(bd_base* b)
{
    modele m;
    bd_get_ii_projet(b, 0, &m.projet);
    bdut_join(b, &m.projet, shell::attr("projet", "les_repres_velq"), &m.schema);
    return m;
}

// A null attribute reads as "<null>", which keeps it apart from an empty text and lets one
// EXPECT_EQ check either state.
std::string texte(bd_base* b, const ii& o, const char* c, const char* a)
{
    return shell::est_nul(b, &o, shell::attr(c, a)) ? "<null>" : shell::lire_texte(b, &o, shell::attr(c, a));
}

// The enumeration refills x at each step, so x is copied into the vector before the next one. The
// enumeration is closed before returning, so callers can write to the members while walking the
// result.
std::vector<ii> membres(bd_base* b, const ii& o, const char* c, const char* lien)
{
    std::vector<ii> r;
    ii_enum e;
    ii x{};
    ii_enum_debut(b, &e, 0, &o, shell::attr(c, lien), &x);
    while (ii_enum_suivant(&e)) r.push_back(x);
    ii_enum_fin(&e);
    return r;
}

// Takes the first member whose name matches, or a null occurrence when there is none. The
// comparison goes through texte, so a member without a name would match "<null>".
ii par_nom(bd_base* b, const ii& schema, const char* lien, const char* c, const char* nom)
{
    for (const ii& x : membres(b, schema, "repres_velq", lien))
        if (texte(b, x, c, "nom") == nom) return x;
    return ii{II_NUL, bd_type_ii(), 0, 0};
}

TEST(Depot, SequencesFollowTheLastMemberAndRenumberAtTheTop)
{
    qor_run r = qor_lancer({}, [] {
        // The menu command comes before base_courante, because the new model's database is the one
        // wanted as current.
        ASSERT_EQ(simul_menu(appli()->bureau, 517), 1);
        bd_base* b = base_courante();
        modele m = premier(b);
        const meta_attr* les = shell::attr("repres_velq", "les_symbole");
        const meta_attr* seq = shell::attr("symbole", "sequence");
        bd_valeur v{};
        // Nothing is written here: the next number is the last one plus 10, so 50 gives 60.
        sequence_suivante_defaut(b, &m.schema, les, &v);
        EXPECT_EQ(shell::entier_de(v), 60u) << "after the last of 10 ... 50";
        // The write and the renumbering it provokes change the model, so both happen within one
        // open step of the log.
        bd_log_debut_nommer(b, nullptr);
        ii dernier = par_nom(b, m.schema, "les_symbole", "symbole", "Seq");
        // 65530 + 10 = 65540 is past 65535, the largest sixteen-bit number. The five members are
        // therefore renumbered 10 to 50, and the answer is again 50 + 10 = 60.
        shell::ecrire_entier(b, &dernier, seq, 65530);
        sequence_suivante_defaut(b, &m.schema, les, &v);
        bd_log_fin2(b, 0);
        EXPECT_EQ(shell::entier_de(v), 60u) << "65540 does not fit: renumbered from 10 first";
        std::vector<uint32_t> s;
        for (const ii& x : membres(b, m.schema, "repres_velq", "les_symbole")) {
            bd_valeur y{};
            bdut_consulter(b, &x, seq, &y);
            s.push_back(shell::entier_de(y));
        }
        // Sorted because the test is about the set of numbers, not the order in which the link
        // lists its members.
        std::sort(s.begin(), s.end());
        EXPECT_EQ(s, (std::vector<uint32_t>{10, 20, 30, 40, 50}));
    });
    EXPECT_EQ(r.statut, 0);
}

/* The member's "sequence" found by its universal name belongs to the run's
** own meta-model: each run loads a new one, possibly where the last one was. */
TEST(Depot, SequencesFindTheirAttributeInEachRunsMetaModel)
{
    // A pointer to the attribute kept from the first run would belong to a meta-model already
    // unloaded, and one run alone could not show it.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        qor_run r = qor_lancer({}, [] {
            ASSERT_EQ(simul_menu(appli()->bureau, 517), 1);
            bd_base* b = base_courante();
            modele m = premier(b);
            const meta_attr* les = shell::attr("repres_velq", "les_symbole");
            bd_valeur universel{}, explicite{};
            // This call has to find the sequence attribute by itself, while the next one is handed
            // it. Equal answers show that the lookup reached the right attribute in this run.
            sequence_suivante_defaut(b, &m.schema, les, &universel);
            sequence_suivante(b, &m.schema, les, nullptr, nullptr, shell::attr("symbole", "sequence"), 10, 10,
                              &explicite);
            EXPECT_EQ(shell::entier_de(universel), shell::entier_de(explicite));
        });
        EXPECT_EQ(r.statut, 0);
    }
}

TEST(Depot, UniqueNamesTakeTheFirstFreeNumberAndFitTheirAttribute)
{
    qor_run r = qor_lancer({}, [] {
        bd_base* b = base_travail_get();
        const meta_comp* projet = shell::comp("projet");
        bd_valeur v{};
        // The generated number depends on the projects already present: one gives Untitled2, and
        // the two menu commands below bring them to three, so the next is Untitled4.
        nom_unique_generer(b, nullptr, projet, LISTE_NOMS_DEFAUT, &v);
        EXPECT_EQ(shell::texte_de(qor_ctx(), v), "Untitled2") << "beside the model the start made";
        // The text is read before this call gives up the value's hold on it, and v is free to be
        // filled again.
        bd_mem_incr_decr(qor_ctx(), &v, 0);
        ASSERT_EQ(simul_menu(appli()->bureau, 517), 1);
        ASSERT_EQ(simul_menu(appli()->bureau, 517), 1);
        nom_unique_generer(b, nullptr, projet, LISTE_NOMS_DEFAUT, &v);
        EXPECT_EQ(shell::texte_de(qor_ctx(), v), "Untitled4") << "after 1 to 3";
        bd_mem_incr_decr(qor_ctx(), &v, 0);

        modele m = premier(b);
        const meta_attr* nom = shell::attr("symbole", "nom");
        // The limit is taken from the attribute's own definition, so the cases below follow if the
        // length changes. More than 8 leaves room for the six characters of "Fcn_x1".
        size_t max = meta_lien_limite(b->lien, nom->pmtype->define, (nom->flags & 0x80) != 0).maximum;
        ASSERT_GT(max, 8u);
        ii copie = par_nom(b, m.schema, "les_symbole", "symbole", "Copy");
        nom_unique_contexte c{};
        ASSERT_EQ(nom_unique_contexte_init(nom, shell::comp("symbole"), nullptr, "_x", &c), 0);
        EXPECT_NE(nom_unique_contexte_init(shell::attr("symbole", "sequence"), nullptr, nullptr, "", &c), 0)
            << "only for identifiers";
        // The refused call above was given the same context, so it is initialised again before the
        // cases use it.
        ASSERT_EQ(nom_unique_contexte_init(nom, shell::comp("symbole"), nullptr, "_x", &c), 0);
        // A name of exactly the maximum length is left alone and returns 0. One of 5 characters
        // more is cut to the maximum. "Fcn" already belongs to another symbol, so it gets the
        // suffix "_x" and the first free number, 1.
        struct cas {
            std::string nom;
            int change;
            std::string attendu;
        } cas_[] = {
            {std::string(max, 'n'), 0, ""},
            {std::string(max + 5, 'm'), 1, std::string(max, 'm')},
            {"Fcn", 1, "Fcn_x1"},
        };
        for (const cas& x : cas_) {
            SCOPED_TRACE(x.nom);
            bd_log_debut_nommer(b, nullptr);
            bd_valeur n = shell::valeur_de_texte(qor_ctx(), nom, x.nom.c_str());
            EXPECT_EQ(nom_unique_rendre(b, &c, &copie, &n), x.change);
            bd_log_fin2(b, 0);
            if (x.change) {
                // Read back from the occurrence, not from n: a changed name must already be stored
                // when the call returns.
                EXPECT_EQ(texte(b, copie, "symbole", "nom"), x.attendu);
            }
        }
    });
    EXPECT_EQ(r.statut, 0);
}

TEST(Depot, RowsFromDataListsAreCreatedOnceAndLinkedByListAndRow)
{
    qor_run r = qor_lancer({}, [] {
        ASSERT_EQ(simul_menu(appli()->bureau, 517), 1);
        bd_base* b = base_courante();
        modele m = premier(b);
        bd_log_debut_nommer(b, nullptr);
        ii sortie{};
        // The first load creates 3 occurrences. The same call below returns 0, because rows
        // already present are recognised and not created twice.
        EXPECT_EQ(occs_listes_charger(b, nullptr, &sortie, 29101, 29101, &m.schema), 3u);
        EXPECT_TRUE(ii_est_nul(&sortie)) << "a packed list has no row 0";
        EXPECT_EQ(occs_listes_charger(b, nullptr, nullptr, 29101, 29101, &m.schema), 0u) << "loaded again: nothing new";
        ii a = par_nom(b, m.schema, "les_symbole", "symbole", "A"), c = par_nom(b, m.schema, "les_symbole", "symbole", "C");
        EXPECT_EQ(texte(b, a, "symbole", "description"), "first");
        EXPECT_EQ(texte(b, a, "symbole", "notice"), "<null>") << "a blank string-table text is null";
        EXPECT_EQ(texte(b, c, "symbole", "description"), "<null>") << "fields missing from a short row";
        EXPECT_EQ(texte(b, c, "symbole", "sequence"), "<null>");
        /* Written again with the re-apply flag. */
        shell::ecrire_texte(b, &a, shell::attr("symbole", "description"), "changed");
        // With the flag at 0 an existing row keeps the user's "changed"; with 1 the list's own
        // text "first" is written over it. The pair shows that the flag alone makes the
        // difference.
        EXPECT_EQ(occs_listes_charger2(b, nullptr, nullptr, 0, 29101, 29101, &m.schema), 0u);
        EXPECT_EQ(texte(b, a, "symbole", "description"), "changed");
        occs_listes_charger2(b, nullptr, nullptr, 1, 29101, 29101, &m.schema);
        EXPECT_EQ(texte(b, a, "symbole", "description"), "first");

        // The map is shared by both lists of the range, so a row of one can link to an occurrence
        // made from the other. The total of 3 is one box and its two zones.
        occs_map* map = occs_map_allouer();
        EXPECT_EQ(occs_listes_charger(b, map, &sortie, 29111, 29112, &m.schema), 3u);
        ASSERT_FALSE(ii_est_nul(&sortie));
        EXPECT_EQ(texte(b, sortie, "contenu", "nom"), "Essai");
        uint32_t nb = 0;
        bdut_nb_voisins(b, &sortie, shell::attr("contenu", "les_zone"), &nb);
        EXPECT_EQ(nb, 2u) << "the zones link to the box of the same run";
        occs_map_liberer(map);
        // Ending the step validates what was loaded. code_leve turns a refusal into its code, so 0
        // means that the linked rows were accepted.
        EXPECT_EQ(code_leve([&] { bd_log_fin2(b, 0); }), 0);

        bd_log_debut_nommer(b, nullptr);
        // Loaded without the list that its link refers to, the zone is still created, but its
        // le_contenu stays null.
        EXPECT_EQ(occs_listes_charger(b, nullptr, nullptr, 29120, 29120, &m.schema), 1u);
        ii orpheline = par_nom(b, m.schema, "les_zone", "zone", "Orpheline");
        EXPECT_TRUE(shell::est_nul(b, &orpheline, shell::attr("zone", "le_contenu"))) << "a list not loaded links nothing";
        // Rolled back, not ended, so the unlinked zone does not stay in the model.
        bd_log_rollback(b);
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(Depot, AUserDefinedValueIsFoundByItsCharacteristicAndOccurrence)
{
    qor_run r = qor_lancer({}, [] {
        ASSERT_EQ(simul_menu(appli()->bureau, 517), 1);
        bd_base* b = base_courante();
        modele m = premier(b);
        ii s = par_nom(b, m.schema, "les_symbole", "symbole", "Copy");
        bd_log_debut_nommer(b, "Characteristic");
        // The characteristic is an occurrence of its own, attached to the project. The values
        // written below are then found by the pair of characteristic and symbol.
        ii c{};
        bdut_add(b, &c, shell::comp("caracter_cplt"));
        shell::ecrire_lien(b, &c, shell::attr("caracter_cplt", "le_projet"), &m.projet);
        shell::ecrire_texte(b, &c, shell::attr("caracter_cplt", "nom"), "Owner");
        const meta_attr* valeur = shell::attr("val_car_cplt", "valeur");
        // Both passes use the same pair, so the first creates the value and the second replaces
        // it: reading gives "bob".
        for (const char* v : {"alice", "bob"}) {
            bd_valeur x = shell::valeur_de_texte(qor_ctx(), valeur, v);
            occ_index_creer_maj(b, &x, &c, &s, &m.projet);
        }
        EXPECT_EQ(code_leve([&] { bd_log_fin2(b, 0); }), 0);
        bd_valeur lu{};
        occ_index_consulter(b, &lu, &c, &s);
        EXPECT_EQ(shell::texte_de(qor_ctx(), lu), "bob") << "one value, written again";
        bd_mem_incr_decr(qor_ctx(), &lu, 0);
        ii autre = par_nom(b, m.schema, "les_symbole", "symbole", "Fcn");
        // Same characteristic, other symbol: no value was written for this pair, so the result is
        // flagged null and does not fall back on "bob".
        occ_index_consulter(b, &lu, &c, &autre);
        EXPECT_TRUE(lu.flags & BD_VAL_NUL);
    });
    EXPECT_EQ(r.statut, 0);
}

/* An object screen's page takes the Edit menu: Undo and Redo over the model's
** log, Cut, Copy and Paste on its text field with the input. */
TEST(Depot, AnObjectScreensPageHandlesTheEditMenu)
{
    qor_run r = qor_lancer({}, [] {
        et::modele m = et::nouveau();
        ii t = et::table(m, "ORDERS");
        const meta_ecran* ecran = ecran_ecran_defaut(et::comp("table"));
        const meta_element* el = et::element(et::primaire(ecran), et::attr("table", "nom"));
        ASSERT_NE(el, nullptr);
        const meta_page* page = nullptr;
        const meta_item* item = et::item_de(el, &page);
        ASSERT_NE(item, nullptr);
        hmem h = et::ouvrir(t, "table", page);
        ASSERT_NE(h, 0u);
        // Runs however the body is left, including the early return of a failed ASSERT below. The
        // handle is tested first because the screen may already be gone by then.
        a_la_sortie fermer([&] {
            if (mm_est_valide(h)) ecran_liberer(h);
        });
        fenetre f = ecran_page_fenetre(h, page);
        ASSERT_NE(f, 0u);
        menu_h edition = 0;
        // 0x300 is 768, the number of the Edit menu, and the commands used below follow it: 769
        // Undo, 770 Redo, 772 Cut, 773 Copy, 774 Paste.
        ASSERT_EQ(menu_get_menu(fen_get_menu(appli()->bureau), 0x300, &edition), 1);
        // Sent, not posted, so the page has answered when the call returns. For a command the
        // result is 1 when the page handled it and 0 when it did not.
        auto envoyer = [&](int evenement, int32_t id = 0) {
            fen_evt e{};
            e.w[0] = evenement;
            e.w[1] = id;
            return fm_send(f, &e);
        };
        // Counted anew at each call, since Undo and Redo change the model behind the test's back.
        auto tables = [&] {
            uint32_t n = 0;
            bdut_nb_voisins(et::base(), &m.schema, et::attr("repres_velq", "les_table"), &n);
            return n;
        };

        // Created after the page was opened, this table is the newest step of the log, so Undo
        // takes the count from 2 to 1 and Redo back to 2.
        et::table(m, "CUSTOMERS");
        ASSERT_EQ(tables(), 2u);
        // The items are all switched off first, so one found active afterwards was switched on by
        // the page's answer to EV_MENU_ETAT.
        menu_activer_tous_les_item(fen_get_menu(appli()->bureau), 0x300, 0);
        envoyer(EV_MENU_ETAT);
        EXPECT_EQ(menu_est_actif(edition, 769), 1) << "Undo, by the model's log";
        EXPECT_EQ(menu_est_actif(edition, 770), 0) << "Redo";
        EXPECT_EQ(envoyer(EV_COMMANDE, 769), 1);
        EXPECT_EQ(tables(), 1u);
        // The state is asked for again after the undo, as this is what makes Redo available in the
        // menu.
        envoyer(EV_MENU_ETAT);
        EXPECT_EQ(menu_est_actif(edition, 770), 1);
        EXPECT_EQ(envoyer(EV_COMMANDE, 770), 1);
        EXPECT_EQ(tables(), 2u);

        int32_t id = int32_t(item->no_item);
        dlg_set_focus(f, id);
        // Positions 0 to 6 cover the six letters of "ORDERS". Cut then leaves the field empty, and
        // Paste can restore the name only from what Cut put aside.
        dlg_set_sel_boite(f, id, 0, 6);
        envoyer(EV_MENU_ETAT);
        EXPECT_EQ(menu_est_actif(edition, 773), 1) << "Copy of the selected text";
        EXPECT_EQ(menu_est_actif(edition, 772), 1) << "Cut";
        EXPECT_EQ(envoyer(EV_COMMANDE, 772), 1);
        EXPECT_EQ(dlg_libelle(f, id), "");
        EXPECT_EQ(envoyer(EV_COMMANDE, 774), 1) << "Paste";
        EXPECT_EQ(dlg_libelle(f, id), "ORDERS");
        // The result 0 leaves a command of another menu to whoever else handles it.
        EXPECT_EQ(envoyer(EV_COMMANDE, 1025), 0) << "not an Edit command";
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

}  // namespace
