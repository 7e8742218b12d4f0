/*
** Lookup links: which table, column and field of a lookup window supply a
** field's value, found through the run's foreign keys (the field's own key,
** a key of the lookup table to the same parent, or none for a column that
** is no key member), and what is recorded when nothing is found.  Then the
** columns of other tables that a window's fields show, mapped to the
** window's own key columns.
*/
#include "tests/addins/pbuilder/b2_essai.h"

namespace {

using namespace b2_essai;

void lien(int32_t champ, int32_t fenetre, int32_t action)
{
    symbole<void(int32_t, int32_t, int32_t)>("_Z26lien_recherche_enregistreriii")(champ, fenetre, action);
}
std::string reference(const char* colonne, const char* table)
{
    char c[31];
    copier(c, colonne);
    symbole<void(char*, const char*)>("_Z26colonne_reference_resoudrePcPKc")(c, table);
    return c;
}

template <class F>
void dans_un_run(F corps)
{
    qor_run r = qor_lancer({}, [&] {
        tables_run t;
        corps();
    });
    EXPECT_TRUE(r.corps_execute);
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

/* Orders of customers, invoices of customers, and the windows of a module on them. */
struct modele {
    int32_t commandes, clients, factures;
    int32_t c_client, c_ref, id, nom, f_client;
    int32_t w_commandes, w_clients, w_factures;
    int32_t a_commandes, a_clients, a_factures, a_commandes_recherche;
    int32_t champ_client, champ_ref, champ_id, champ_facture_client;
    modele()
    {
        commandes = table_gen("orders");
        clients = table_gen("customers");
        factures = table_gen("invoices");
        c_client = colonne_gen(commandes, "customer_id", 1, 4, 0, 2);
        c_ref = colonne_gen(commandes, "ref", 2, 10);
        id = colonne_gen(clients, "id", 1, 4);
        nom = colonne_gen(clients, "name", 2, 30);
        f_client = colonne_gen(factures, "customer_id", 1, 4, 0, 2);
        module_gen("Sales");
        a_commandes = action_gen(0, "orders");
        a_clients = action_gen(0, "customers", 5);
        a_factures = action_gen(0, "invoices", 5);
        a_commandes_recherche = action_gen(0, "lup_orders", 5);
        w_commandes = fenetre_gen(0, a_commandes, "orders", commandes, 1, "orders");
        w_clients = fenetre_gen(0, a_clients, "customers", clients, 5, "customers");
        w_factures = fenetre_gen(0, a_factures, "invoices", factures, 5, "invoices");
        fenetre_gen(0, a_commandes_recherche, "lup_orders", commandes, 5, "orders");
        champ_client = champ_gen(w_commandes, "customer_id", c_client, 1, 4);
        champ_ref = champ_gen(w_commandes, "ref", c_ref);
        champ_gen(w_clients, "name", nom);
        champ_id = champ_gen(w_clients, "id", id, 1, 4);
        champ_facture_client = champ_gen(w_factures, "customer_id", f_client, 1, 4);
        /* Key names as the driver captures them; compared in lower case. */
        cle_etrangere_gen("CUSTOMERS", "Orders", "ID", "Customer_Id");
        cle_etrangere_gen("customers", "invoices", "id", "customer_id");
    }
};

TEST(B2Liens, AKeyFieldLeadsToTheColumnItReferences)
{
    dans_un_run([] {
        modele m;
        lien(m.champ_client, m.w_commandes, m.a_clients);
        ASSERT_EQ(nb("gen_lien"), 1);
        gen_lien_ligne l = lire<gen_lien_ligne>("gen_lien", 0);
        EXPECT_EQ(l.champ, m.champ_client);
        EXPECT_EQ(l.fenetre, m.w_commandes);
        EXPECT_EQ(l.action_fenetre, m.a_commandes);
        EXPECT_EQ(l.action_recherche, m.a_clients);
        EXPECT_EQ(l.table_cible, m.clients);
        EXPECT_EQ(l.colonne_cible, m.id);
        EXPECT_EQ(l.fenetre_recherche, m.w_clients);
        EXPECT_EQ(l.champ_cible, m.champ_id);

        /* No key of orders leads to invoices, but invoices reference the same customer. */
        lien(m.champ_client, m.w_commandes, m.a_factures);
        ASSERT_EQ(nb("gen_lien"), 2);
        l = lire<gen_lien_ligne>("gen_lien", 1);
        EXPECT_EQ(l.table_cible, m.factures);
        EXPECT_EQ(l.colonne_cible, m.f_client);
        EXPECT_EQ(l.fenetre_recherche, m.w_factures);
        EXPECT_EQ(l.champ_cible, m.champ_facture_client);
    });
}

TEST(B2Liens, AColumnOutsideKeysLooksUpItsOwnTableOnly)
{
    dans_un_run([] {
        modele m;
        lien(m.champ_ref, m.w_commandes, m.a_commandes_recherche);
        ASSERT_EQ(nb("gen_lien"), 1);
        gen_lien_ligne l = lire<gen_lien_ligne>("gen_lien", 0);
        EXPECT_EQ(l.table_cible, m.commandes);
        EXPECT_EQ(l.colonne_cible, m.c_ref);
        /* The lookup window has no field on that column. */
        EXPECT_EQ(l.champ_cible, 0);
        lien(m.champ_ref, m.w_commandes, m.a_clients);
        EXPECT_EQ(nb("gen_lien"), 1);
    });
}

TEST(B2Liens, LookupsThatFindNothing)
{
    dans_un_run([] {
        modele m;
        int32_t sans_fenetre = action_gen(0, "nobody", 5);
        lien(m.champ_client, m.w_commandes, sans_fenetre);      /* no window carries the action */
        lien(m.champ_client, m.w_clients, m.a_clients);          /* the field is not of that window */
        lien(99, m.w_commandes, m.a_clients);
        lien(m.champ_client, 99, m.a_clients);
        int32_t perdu = champ_gen(m.w_commandes, "lost", -1, 1);
        lien(perdu, m.w_commandes, m.a_clients);                 /* no column behind the field */
        int32_t sans_table = fenetre_gen(0, m.a_commandes, "free", -1, 1);
        lien(champ_gen(sans_table, "customer_id", m.c_client, 1), sans_table, m.a_clients);
        EXPECT_EQ(nb("gen_lien"), 0);
    });
}

TEST(B2Liens, WithoutForeignKeysTheLinkIsKeptWithoutTargets)
{
    dans_un_run([] {
        modele m;
        vec_enlever(qor_ctx(), table("gen_cle_etrangere"), 0, 2);
        lien(m.champ_client, m.w_commandes, m.a_clients);
        ASSERT_EQ(nb("gen_lien"), 1);
        gen_lien_ligne l = lire<gen_lien_ligne>("gen_lien", 0);
        EXPECT_EQ(l.fenetre_recherche, m.w_clients);
        EXPECT_EQ(l.table_cible, 0);
        EXPECT_EQ(l.colonne_cible, 0);
        EXPECT_EQ(l.champ_cible, 0);
    });
}

TEST(B2Liens, TargetsMissingFromTheRunAreZero)
{
    dans_un_run([] {
        modele m;
        /* A key to a table the run does not hold: the link stays, its targets 0. */
        cle_etrangere_gen("archive", "orders", "id", "ref");
        gen_colonne_ligne c = lire<gen_colonne_ligne>("gen_colonne", m.c_ref);
        c.est_cle_etrangere = 2;
        vec_trf(qor_ctx(), table("gen_colonne"), uint32_t(m.c_ref), &c, VEC_ECRIRE);
        int32_t archive = action_gen(0, "archive", 5);
        int32_t t_archive = table_gen("archive");
        fenetre_gen(0, archive, "archive", t_archive, 5, "archive");
        lien(m.champ_ref, m.w_commandes, archive);
        ASSERT_EQ(nb("gen_lien"), 1);
        gen_lien_ligne l = lire<gen_lien_ligne>("gen_lien", 0);
        EXPECT_EQ(l.table_cible, t_archive);
        /* The archive table has no column id in the run, so neither column nor field is taken. */
        EXPECT_EQ(l.colonne_cible, 0);
        EXPECT_EQ(l.champ_cible, 0);
    });
}

TEST(B2Liens, ShownColumnsOfOtherTablesMapToTheWindowsKeyColumns)
{
    dans_un_run([] {
        int32_t lignes = table_gen("lines");
        table_gen("orders");
        table_gen("customers");
        cle_etrangere_gen("orders", "lines", "id", "order_id");
        cle_etrangere_gen("customers", "orders", "id", "id");
        cle_etrangere_gen("customers", "lines", "code", "cust_code");
        courant("gen_table_courante") = -1;
        EXPECT_EQ(reference("id", "orders"), "id");
        courant("gen_table_courante") = lignes;
        struct cas {
            const char *colonne, *table, *attendu;
        };
        const cas cas_[] = {
            {"qty", "lines", "qty"},                 /* the window's own table */
            {"id", "orders", "order_id"},            /* one key */
            {"code", "customers", "cust_code"},
            {"id", "customers", "order_id"},         /* through orders */
            {"name", "customers", "name"},
            {"id", "stock", "id"},
        };
        for (const cas& c : cas_) EXPECT_EQ(reference(c.colonne, c.table), c.attendu) << c.colonne << " " << c.table;
    });
}

}  // namespace
