/* Screen operations: the availability rule of each operation type; the add,
** modify and delete buttons of a generated screen following its fields; OK
** and Cancel without changes opening no transaction; an operation cancelled
** while it writes, rolled back without a word; a check phase that fails; a
** concept that forbids adding; a failed OK shown and rolled back; after each
** failure the driver is ready for the next operation. */
#include "ecran_test.h"

#include "platform/base/erreur.h"

namespace {

using et::comportement;

// Item numbers of the screen's buttons, used both to press them and to ask whether they are
// enabled.
constexpr int32_t OK = 1, ANNULER = 2, AJOUTER = 3, MODIFIER = 4, DETRUIRE = 5;

TEST(EcranOperations, EachTypeHasItsAvailabilityRuleAndMask)
{
    // The first six fields are the rule's input: operation type, number of occurrences shown,
    // cardinality bounds, validity bits and change bits. The last two are the expected answer and
    // mask.
    struct cas {
        uint32_t type, n;
        int16_t card_min, card_max;
        uint32_t validite, change;
        int dispo;
        intptr_t masque;
    };
    // A card_max of -1 sets no upper bound: type 3 with two occurrences and validity 4 is
    // available with -1 but not with 1. Type 11 picks its validity bit by the number shown: 1 for
    // none, 2 for one, 4 for several. With one shown, validity 3 and change 2 pass, while validity
    // 1 fails for want of bit 2.
    const cas table[] = {
        {0, 5, 0, 0, 0, 0, 1, 0},
        {2, 0, 0, -1, 1, 0, 1, 1},      /* add: the fields valid for adding */
        {2, 0, 0, -1, 0, 0, 0, 1},
        {2, 1, 0, 0, 1, 0, 0, 1},       /* r_ajouter_0 with an occurrence shown */
        {11, 0, 0, -1, 1, 2, 1, 1},     /* add-or-modify: nothing shown, something typed */
        {11, 0, 0, -1, 1, 0, 0, 1},
        {11, 1, 0, -1, 3, 2, 1, 1},
        {11, 1, 0, -1, 1, 2, 0, 1},
        {11, 2, 0, -1, 5, 0, 1, 1},
        {3, 0, 1, -1, 15, 15, 0, 2},    /* modify: one occurrence changed and valid */
        {3, 1, 1, -1, 2, 2, 1, 2},
        {3, 1, 1, -1, 2, 0, 0, 2},
        {3, 1, 1, -1, 0, 2, 0, 2},
        {3, 2, 1, -1, 4, 0, 1, 2},      /* several: only validity bit 2 */
        {3, 2, 1, -1, 3, 3, 0, 2},
        {3, 2, 1, 1, 4, 0, 0, 2},
        {4, 0, 1, -1, 0, 0, 0, 4},
        {4, 1, 1, -1, 0, 0, 1, 4},
        {4, 3, 1, 2, 0, 0, 0, 4},
        {10, 1, 0, -1, 0, 0, 1, 32},
        {10, 0, 0, -1, 0, 0, 0, 32},
        {5, 1, 0, -1, 8, 8, 1, 0},
        {5, 1, 0, -1, 8, 0, 0, 0},
        {1, 0, 1, 1, 0, 0, 0, 0},       /* any other type: card_min <= n <= card_max */
        {1, 1, 1, 1, 0, 0, 1, 0},
        {1, 2, 1, 1, 0, 0, 0, 0},
        {6, 7, 0, -1, 0, 0, 1, 0},
    };
    for (const cas& c : table) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " n " << c.n << " v " << c.validite << " c " << c.change);
        // Starts at -1, a value no row expects, so that a mask of 0 proves the rule wrote it. The
        // mask is checked for unavailable operations too.
        intptr_t masque = -1;
        EXPECT_EQ(operation_regle(c.type, c.n, c.card_min, c.card_max, c.validite, c.change, &masque) != 0, c.dispo != 0);
        EXPECT_EQ(masque, c.masque);
    }
}

/* Transactions begun, counted on the repository's trap. */
bd_trap_proc g_debut_avant = nullptr;
int g_transactions = 0;
// Counts, then passes the call on to the trap that was there before, if there was one, so that the
// repository's own work at the start of a transaction still happens.
void compter_transaction(bd_base* b)
{
    ++g_transactions;
    if (g_debut_avant) reinterpret_cast<void (*)(bd_base*)>(g_debut_avant)(b);
}
// Counts transactions for as long as the object lives: construction resets the counter and adds
// the trap, destruction removes it. The counter and the saved trap are globals, so two of these
// must not be alive at once.
struct compteur_transactions {
    compteur_transactions()
    {
        g_transactions = 0;
        bd_trap_add(et::ctx(), BD_TRAP_LOG_DEBUT, bd_trap_fn(&compter_transaction), &g_debut_avant);
    }
    ~compteur_transactions() { bd_trap_del(et::ctx(), BD_TRAP_LOG_DEBUT, &g_debut_avant); }
};

/* The table screen's first page and its name field. */
struct ecran_table {
    // The test releases this handle with ecran_liberer, except where the button it presses has
    // already closed the screen.
    hmem h = 0;
    fenetre f = 0;
    const meta_element* nom = nullptr;
    int32_t id_nom = 0;
    const meta_table* t = nullptr;
};
// Opens the page that carries the name's item. A null occ opens the primary table with no
// occurrence, ready for adding. The schema is given in both cases, as the owner under which a new
// table is made.
ecran_table ouvrir_table(const et::modele& m, const ii* occ)
{
    ecran_table x;
    const meta_ecran* e = ecran_ecran_defaut(et::comp("table"));
    x.t = et::primaire(e);
    x.nom = et::element(x.t, et::attr("table", "nom"), 6);
    const meta_page* p = nullptr;
    x.id_nom = int32_t(et::item_de(x.nom, &p)->no_item);
    // Relies on the owner being the second table of this screen; the add test checks that the new
    // table really ends up under the schema given here.
    const meta_table* proprio = e->ppmtable[1];
    if (occ) ecran_ouvrir(&x.h, appli()->bureau, e, p, {{x.t, 1, occ}, {proprio, 1, &m.schema}});
    else ecran_ouvrir(&x.h, appli()->bureau, e, p, {{x.t, 0}, {proprio, 1, &m.schema}});
    x.f = ecran_page_fenetre(x.h, p);
    return x;
}

std::string nom_courant(const ecran_table& x)
{
    ii occ{};
    if (!ecran_table_principale(x.f, &occ) || ii_est_nul(&occ)) return "<none>";
    return et::lire_texte(occ, et::attr("table", "nom"));
}

TEST(EcranOperations, AddWaitsForTheMandatoryNameThenModifyForAChange)
{
    qor_run r = qor_lancer({}, [] {
        et::modele m = et::nouveau();
        const meta_table* tg = et::primaire(ecran_ecran_defaut(et::comp("table")));
        auto* nom = const_cast<meta_element*>(et::element(tg, et::attr("table", "nom"), 6));
        // The metadata is changed in place, beyond this screen, so the flags and card_min are
        // saved here and put back at the end.
        uint16_t avant = nom->flags;
        nom->flags &= uint16_t(~0x20u);      /* the name may not stay empty */
        /* A screen that adds opens empty and may stay so. */
        auto* primaire = const_cast<meta_table*>(tg);
        int16_t card_min = primaire->card_min;
        primaire->card_min = 0;

        ecran_table x = ouvrir_table(m, nullptr);
        ASSERT_NE(x.f, 0u);
        EXPECT_FALSE(dlg_est_actif_item(x.f, AJOUTER));
        EXPECT_FALSE(dlg_est_actif_item(x.f, MODIFIER));
        EXPECT_FALSE(dlg_est_actif_item(x.f, DETRUIRE));
        // The Add button must follow the field at every change: enabled by a name, disabled once
        // it is emptied, enabled again by the second typing.
        simul_saisir(x.f, x.id_nom, "ORDERS");
        EXPECT_TRUE(dlg_est_actif_item(x.f, AJOUTER));
        simul_saisir(x.f, x.id_nom, "");
        EXPECT_FALSE(dlg_est_actif_item(x.f, AJOUTER));
        simul_saisir(x.f, x.id_nom, "ORDERS");
        simul_presser(x.f, AJOUTER);
        // After the add, the screen shows the new occurrence without being reopened; the modify
        // and delete checks below go on with it.
        EXPECT_EQ(nom_courant(x), "ORDERS");
        ii cree{};
        ASSERT_TRUE(ecran_table_principale(x.f, &cree));
        ii schema{};
        bdut_join(et::base(), &cree, et::attr("table", "le_repres_velq"), &schema);
        EXPECT_EQ(schema.objet, m.schema.objet) << "made under the screen's schema";

        /* Shown now: modify needs a change, delete is offered. */
        EXPECT_FALSE(dlg_est_actif_item(x.f, MODIFIER));
        EXPECT_TRUE(dlg_est_actif_item(x.f, DETRUIRE));
        simul_saisir(x.f, x.id_nom, "ORDER_LINES");
        EXPECT_TRUE(dlg_est_actif_item(x.f, MODIFIER));
        simul_presser(x.f, MODIFIER);
        EXPECT_EQ(et::lire_texte(cree, et::attr("table", "nom")), "ORDER_LINES");
        EXPECT_FALSE(dlg_est_actif_item(x.f, MODIFIER)) << "the field shows what is stored";

        simul_presser(x.f, DETRUIRE);
        EXPECT_FALSE(bd_pii_existe(et::base(), &cree));
        // Deleting from the button leaves the screen open with nothing shown, so it still has to
        // be released.
        EXPECT_EQ(nom_courant(x), "<none>");
        ecran_liberer(x.h);
        nom->flags = avant;
        primaire->card_min = card_min;
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(EcranOperations, OkAndCancelWithoutChangesCloseWithoutATransaction)
{
    qor_run r = qor_lancer({}, [] {
        et::modele m = et::nouveau();
        ii t = et::table(m, "CUSTOMER");
        for (int32_t bouton : {ANNULER, OK}) {
            SCOPED_TRACE(bouton == OK ? "OK" : "Cancel");
            ecran_table x = ouvrir_table(m, &t);
            // Created after the screen is opened, so that only what the button causes is counted.
            compteur_transactions c;
            simul_presser(x.f, bouton);
            EXPECT_EQ(ecrans_ouverts_nb(), 0u);
            EXPECT_EQ(g_transactions, 0);
        }
        /* Cancel drops what was typed; OK keeps it, in one transaction. */
        for (int32_t bouton : {ANNULER, OK}) {
            SCOPED_TRACE(bouton == OK ? "OK after a change" : "Cancel after a change");
            ecran_table x = ouvrir_table(m, &t);
            compteur_transactions c;
            simul_saisir(x.f, x.id_nom, "CLIENT");
            simul_presser(x.f, bouton);
            EXPECT_EQ(ecrans_ouverts_nb(), 0u);
            EXPECT_EQ(g_transactions, bouton == OK ? 1 : 0);
            // Cancel comes first in the loop because both turns share one table: it must leave
            // CUSTOMER in place. After the OK turn the stored name is CLIENT, and a later Cancel
            // could no longer find CUSTOMER.
            EXPECT_EQ(et::lire_texte(t, et::attr("table", "nom")), bouton == OK ? "CLIENT" : "CUSTOMER");
        }
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

/* A write the user cancels halfway (a progress box's Cancel raises 2818). */
bd_trap_proc g_modifier_avant = nullptr;
bool g_annuler = false;
// Fails only on the name of a table and only while g_annuler is set; other writes go on to the
// previous trap. The raise comes before that trap is called, so the new name is never written.
void modifier_annulable(bd_base* b, const ii* occ, const meta_attr* a, bd_valeur* v)
{
    if (g_annuler && a == et::attr("table", "nom")) {
        // The value is dealt with here because the raise below leaves the function before the
        // previous trap can receive it.
        bd_mem_incr_decr(b->ctx, v, 0);
        raise_erreur_avec_msg(b->ctx, ERR_ANNULE);
    }
    reinterpret_cast<bd_trap_modifier>(g_modifier_avant)(b, occ, a, v);
}

TEST(EcranOperations, ACancelledOperationRollsBackSilentlyAndTheNextOneRuns)
{
    qor_run r = qor_lancer({}, [] {
        et::modele m = et::nouveau();
        ii t = et::table(m, "CUSTOMER");
        ii col = et::colonne(m, t, "ID");
        bd_trap_add(et::ctx(), BD_TRAP_MODIFIER, bd_trap_fn(&modifier_annulable), &g_modifier_avant);
        ecran_table x = ouvrir_table(m, &t);
        // Cleared after the opening, so that an empty journal later means the cancelled operation
        // itself showed nothing.
        gui_journal_effacer();
        g_annuler = true;
        simul_saisir(x.f, x.id_nom, "CLIENT");
        simul_presser(x.f, MODIFIER);
        EXPECT_EQ(et::lire_texte(t, et::attr("table", "nom")), "CUSTOMER");
        EXPECT_TRUE(gui_journal().empty()) << gui_journal().front().texte;
        // Zero means that no operation is marked as running; left set, it would show that the
        // cancelled one never let go of the driver.
        EXPECT_EQ(operation_en_cours, 0u);
        EXPECT_LT(et::base()->trans_etat, BD_ETAT_NOMMEE) << "no transaction left open";
        EXPECT_EQ(ecrans_ouverts_nb(), 1u);
        // The column was made before the operation, so the rollback must not take it away.
        EXPECT_TRUE(bd_pii_existe(et::base(), &col));

        // The same text is typed again with the trap now letting it through, so the only
        // difference from the first attempt is the cancellation.
        g_annuler = false;
        simul_saisir(x.f, x.id_nom, "CLIENT");
        simul_presser(x.f, MODIFIER);
        EXPECT_EQ(et::lire_texte(t, et::attr("table", "nom")), "CLIENT");
        ecran_liberer(x.h);
        bd_trap_del(et::ctx(), BD_TRAP_MODIFIER, &g_modifier_avant);
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

/* The modify operation, made to fail in its check phase, which runs from the
** repository's update notification inside bd_log_fin2. */
using operation_fn = int (*)(void* ecran, fen_evt* e, const void* cible, int phase);
operation_fn g_modifier = nullptr;
// Runs the real operation in each phase and raises only after phase 2, so the earlier work is
// really done and there is something to roll back.
int modifier_qui_echoue(void* ecran, fen_evt* e, const void* cible, int phase)
{
    int r = g_modifier(ecran, e, cible, phase);
    if (phase == 2) raise_erreur_avec_msg(et::ctx(), ERR_ANNULE);
    return r;
}

TEST(EcranOperations, AFailureWhileTheTransactionEndsFreesTheDriver)
{
    qor_run r = qor_lancer({}, [] {
        et::modele m = et::nouveau();
        ii t = et::table(m, "CUSTOMER");
        meta_proc* proc = nullptr;
        // Finds the procedure by its operation's name in the current metadata. The procedure is
        // swapped there, before the screen opens, and the original is kept in g_modifier for the
        // replacement to call.
        for (const meta_operation& op : meta_records<meta_operation>(meta_courant(et::ctx())))
            if (op.nom && std::string(op.nom) == "_modifier") proc = const_cast<meta_proc*>(op.pmproc);
        ASSERT_NE(proc, nullptr);
        meta_procedure avant = proc->proc;
        g_modifier = reinterpret_cast<operation_fn>(avant);
        proc->proc = reinterpret_cast<meta_procedure>(&modifier_qui_echoue);
        ecran_table x = ouvrir_table(m, &t);
        gui_journal_effacer();
        simul_saisir(x.f, x.id_nom, "CLIENT");
        simul_presser(x.f, MODIFIER);
        // Put back before the checks, so that the second press below runs the real operation.
        proc->proc = avant;
        EXPECT_TRUE(gui_journal().empty());
        EXPECT_EQ(operation_en_cours, 0u);
        EXPECT_LT(et::base()->trans_etat, BD_ETAT_NOMMEE);
        EXPECT_EQ(ecrans_ouverts_nb(), 1u);
        // A different text from the failed attempt: finding CLIENTS stored proves that the second
        // press wrote it, not a leftover of the first.
        simul_saisir(x.f, x.id_nom, "CLIENTS");
        simul_presser(x.f, MODIFIER);
        EXPECT_EQ(et::lire_texte(t, et::attr("table", "nom")), "CLIENTS");
        ecran_liberer(x.h);
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

int g_appels_80 = 0;
// Answers only the COMP_OPERATIONS code, where m[1] holds the mask of allowed operations. It
// clears the add bit alone and leaves the others as they came. The counter lets the test prove
// that it was asked.
int interdire_ajout(const ii*, intptr_t* m)
{
    if (m[0] != COMP_OPERATIONS) return 0;
    ++g_appels_80;
    m[1] &= ~intptr_t(OP_MASQUE_AJOUTER);
    return 0;
}

TEST(EcranOperations, AConceptThatForbidsAddingDisablesTheAddButton)
{
    qor_run r = qor_lancer({}, [] {
        et::modele m = et::nouveau();
        comportement c("table", &interdire_ajout);
        ecran_table x = ouvrir_table(m, nullptr);
        // A name is typed so that an empty field cannot be the reason the button stays disabled.
        simul_saisir(x.f, x.id_nom, "ORDERS");
        EXPECT_FALSE(dlg_est_actif_item(x.f, AJOUTER));
        EXPECT_GT(g_appels_80, 0);
        // Asks the driver directly about the operation of the table's first sub-action, so the
        // refusal is checked apart from the button's state.
        EXPECT_FALSE(ecran_operation_disponible(x.h, x.t, x.t->ppmsous_action[0]->pmoperation));
        ecran_liberer(x.h);
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

/* The texts of the message boxes shown since the journal was cleared. */
std::vector<std::string> alertes()
{
    // Keeps the journal's order and leaves out traces of other kinds, so a comparison with a
    // one-element list also proves that no second box appeared.
    std::vector<std::string> t;
    for (const gui_trace& g : gui_journal())
        if (g.genre == "alerte") t.push_back(g.texte);
    return t;
}

TEST(EcranOperations, AFailedOkShowsWhatTheRepositoryRefusedAndKeepsTheScreen)
{
    qor_run r = qor_lancer({}, [] {
        et::modele m = et::nouveau();
        et::table(m, "CUSTOMER");
        ii t = et::table(m, "ORDERS");

        /* A duplicate name. */
        ecran_table x = ouvrir_table(m, &t);
        gui_journal_effacer();
        // CUSTOMER already belongs to the other table of the same schema, made above only to cause
        // this clash.
        simul_saisir(x.f, x.id_nom, "CUSTOMER");
        simul_presser(x.f, OK);
        EXPECT_EQ(alertes(), (std::vector<std::string>{"There is another table with the same name."}));
        EXPECT_EQ(et::lire_texte(t, et::attr("table", "nom")), "ORDERS");
        EXPECT_EQ(ecrans_ouverts_nb(), 1u) << "the screen stays for the user to mend";
        EXPECT_EQ(operation_en_cours, 0u);
        EXPECT_LT(et::base()->trans_etat, BD_ETAT_NOMMEE);

        /* The driver is free again: the next OK commits and closes. */
        simul_saisir(x.f, x.id_nom, "ORDER_LINES");
        simul_presser(x.f, OK);
        EXPECT_EQ(et::lire_texte(t, et::attr("table", "nom")), "ORDER_LINES");
        EXPECT_EQ(ecrans_ouverts_nb(), 0u);

        /* A new table without a value the repository requires and the screen, laid out
        ** before, does not. */
        auto* alias = const_cast<meta_attr*>(et::attr("table", "alias"));
        uint32_t avant = alias->flags;
        // Changed after the first screen was opened, and undone before the last OK below.
        alias->flags |= 0x1;
        auto* primaire = const_cast<meta_table*>(x.t);
        int16_t card_min = primaire->card_min;
        primaire->card_min = 0;
        ecran_table y = ouvrir_table(m, nullptr);
        gui_journal_effacer();
        simul_saisir(y.f, y.id_nom, "INVOICES");
        simul_presser(y.f, OK);
        EXPECT_EQ(alertes(), (std::vector<std::string>{"A value for alias must be given."}));
        EXPECT_EQ(ecrans_ouverts_nb(), 1u);
        alias->flags = avant;
        // Nothing is typed again: with the requirement lifted, the same screen must accept
        // INVOICES as it stands and close, which also shows that the failed OK did not block the
        // driver.
        simul_presser(y.f, OK);
        EXPECT_EQ(ecrans_ouverts_nb(), 0u);
        primaire->card_min = card_min;
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

}  // namespace
