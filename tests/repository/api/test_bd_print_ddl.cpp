/*
** The storage schema printed as SQL: CREATE TABLE and CREATE INDEX lines,
** comments, the nullability text, and the script that finds dangling
** foreign keys, plain and typed.  The schema is built by hand over a
** database in memory whose classes and links it stores.
*/
#include "../store/modele_test.h"

#include "repository/api/db_hidcom.h"
#include "repository/sql/storage/stockage.h"

namespace {

// Builds a small storage schema by hand, prints it with various mode bits and compares the SQL
// text. SetUp first creates classes and links in the store, then tables, columns and an index that
// refer to them, because the printer receives both the schema and the database. The helpers odbc,
// table and colonne hand each new object to the schema, which owns it, and return a plain pointer
// for wiring objects together. imprimer runs the printer and returns the captured text.
struct ImpressionDdl : ModeleTest {
    void SetUp() override
    {
        ModeleTest::SetUp();
        client = nouvelle_classe("client");
        commande = nouvelle_classe("commande");
        note = nouvelle_classe("note");
        cc = relier("client-commande", client, "les_commandes", commande, "le_client");
        /* A note hangs on a client or on an order: the parent end is either. */
        db_objet rel = db_obj_nomme_creer(bd, "sujet-note");
        // client and commande are both attached to the same side of the relation, and note to the
        // other. This is what gives the typed reference of NOTE two possible targets.
        db_objet bout_client = db_link_creer(bd, rel, client, 0, 0, 0xFFFFFFFF);
        db_link_creer(bd, rel, commande, 0, 0, 0xFFFFFFFF);
        db_objet bout_note = db_link_creer(bd, rel, note, 1, 0, 1);
        db_slot_link_creer(bd, client, "les_notes", DB_FIN, bout_client);
        le_sujet = db_slot_link_creer(bd, note, "le_sujet", DB_FIN, bout_note);

        entier = odbc(4, 0, "INTEGER");
        texte = odbc(12, 0x01, "VARCHAR");
        decimal = odbc(3, 0x03, "DECIMAL");
        // These table numbers matter to the check script: the expected queries test LE_SUJET_CL =
        // 1 for CLIENT and LE_SUJET_CL = 2 for COMMANDE.
        t_client = table(1, "CLIENT", client);
        t_commande = table(2, "COMMANDE", commande);
        t_note = table(3, "NOTE", note);
        // Has neither class nor columns, and must still print as a table with an empty body.
        table(4, "VIDE", 0);
        colonne(t_client, 1, "K", entier, XSB_NOT_NULL);
        colonne(t_client, 2, "NOM", texte, 0, 30);
        colonne(t_commande, 1, "K", entier, XSB_NOT_NULL);
        // Column 3 is added before column 2, so hvec_xslot holds MONTANT ahead of LE_CLIENT, while
        // the expected text prints LE_CLIENT first.
        colonne(t_commande, 3, "MONTANT", decimal, 0, 12, 2);
        // A plain foreign key names its single target table in hxclass_to, and hmap_slot ties it
        // to the stored link from commande to client.
        xvq_xslot* fk = colonne(t_commande, 2, "LE_CLIENT", entier, 0, 0, 0, XS_FKEY);
        fk->hxclass_to = t_client;
        fk->hmap_slot = cc.slot_enfant;
        colonne(t_note, 1, "K", entier, XSB_NOT_NULL);
        xvq_xslot* id = colonne(t_note, 3, "LE_SUJET_CL", entier, 0, 0, 0, XS_CLASS_ID);
        // A typed reference has no fixed target: hxslot_class_id points to the companion column
        // that tells which table the key belongs to. That column is therefore created first.
        xvq_xslot* any = colonne(t_note, 2, "LE_SUJET", entier, 0, 0, 0, XS_FKEY_ANY);
        any->hxslot_class_id = id;
        any->hmap_slot = le_sujet;
        auto ix = std::make_unique<xvq_xindex>();
        ix->hname = "IX_CLIENT_NOM";
        ix->duplicate = 0;
        ix->hxclass = t_client;
        // NOM is at index 1 and K at index 0 of the client's columns, so both must already exist
        // in that order. The middle value is the direction: 1 for NOM prints nothing and 0 for K
        // prints DESC. With duplicate at 0 the index comes out as UNIQUE.
        ix->hvec_xindex_slot = {{0, 1, t_client->hvec_xslot[1]}, {1, 0, t_client->hvec_xslot[0]}};
        // The plain pointer is taken before the move on the next line, after which ix is empty.
        t_client->hvec_xindex.push_back(ix.get());
        schema.xindexes.push_back(std::move(ix));
    }
    const xvq_odbc_type* odbc(int16_t no, uint16_t flags, const char* nom)
    {
        auto t = std::make_unique<xvq_odbc_type>();
        t->number = no;
        t->flags = flags;
        t->hname = nom;
        const xvq_odbc_type* r = t.get();
        schema.odbc_types[no] = std::move(t);
        return r;
    }
    xvq_xclass* table(uint32_t no, const char* nom, db_objet classe)
    {
        auto x = std::make_unique<xvq_xclass>();
        x->number = no;
        x->hname = nom;
        x->hclass = classe;
        xvq_xclass* r = x.get();
        schema.par_numero[no] = r;
        // A table without a class is reachable by number only; entering it here would file it
        // under object 0.
        if (classe) schema.par_classe[classe] = r;
        schema.xclasses.push_back(std::move(x));
        return r;
    }
    xvq_xslot* colonne(xvq_xclass* xc, uint32_t no, const char* nom, const xvq_odbc_type* t, uint16_t flags,
                       uint32_t precision = 0, uint16_t scale = 0, uint16_t genre = XS_BASE)
    {
        auto xt = std::make_unique<xvq_xtype>();
        xt->hxodbc_type = t;
        auto s = std::make_unique<xvq_xslot>();
        s->genre = genre;
        s->hxclass = xc;
        s->number = no;
        s->hname = nom;
        s->hxtype = xt.get();
        s->precision = precision;
        s->scale = scale;
        s->flags = flags;
        xvq_xslot* r = s.get();
        // The column goes into two lists, one in order of addition and one by name. The second is
        // sorted again at each addition, so it is in order whenever a test prints.
        xc->hvec_xslot.push_back(r);
        xc->hvec_xslot_base_by_name.push_back(r);
        std::sort(xc->hvec_xslot_base_by_name.begin(), xc->hvec_xslot_base_by_name.end(),
                  [](auto* a, auto* b) { return a->hname < b->hname; });
        schema.xtypes.push_back(std::move(xt));
        schema.xslots.push_back(std::move(s));
        return r;
    }
    std::string imprimer(uint32_t mode, uint16_t capacites = 0)
    {
        return trace([&] { bd_print_ddl_schema(bd->ctx, &schema, capacites, bd, mode); });
    }

    // Owns the objects that the plain pointers below refer to, so those pointers are good only as
    // long as the schema is.
    xvq_schema schema;
    db_objet client = 0, commande = 0, note = 0, le_sujet = 0;
    relation cc{};
    const xvq_odbc_type *entier = nullptr, *texte = nullptr, *decimal = nullptr;
    xvq_xclass *t_client = nullptr, *t_commande = nullptr, *t_note = nullptr;
};

TEST_F(ImpressionDdl, TablesAndIndexesInNameOrder)
{
    // Tables come in name order, each followed by its indexes. Sizes come from the column:
    // precision 30 gives VARCHAR(30), precision 12 with scale 2 gives DECIMAL(12, 2), and INTEGER
    // shows none.
    EXPECT_EQ(imprimer(BD_DDL_TABLES | BD_DDL_INDEX),
              "CREATE TABLE CLIENT\n(\n\tK INTEGER NOT NULL,\n\tNOM VARCHAR(30)\n);\n\n"
              "CREATE UNIQUE INDEX IX_CLIENT_NOM ON CLIENT\n(NOM, K DESC);\n\n"
              "CREATE TABLE COMMANDE\n(\n\tK INTEGER NOT NULL,\n\tLE_CLIENT INTEGER,\n\tMONTANT DECIMAL(12, 2)\n);\n\n"
              "CREATE TABLE NOTE\n(\n\tK INTEGER NOT NULL,\n\tLE_SUJET INTEGER,\n\tLE_SUJET_CL INTEGER\n);\n\n"
              "CREATE TABLE VIDE\n(\n\n);\n\n");
}

TEST_F(ImpressionDdl, NullableColumnsSayNullOnlyWhenTheSourceWantsItSaid)
{
    // With this capability a column lacking XSB_NOT_NULL gets the word NULL, whereas the previous
    // test, run with capacities 0, expects nothing after VARCHAR(30).
    std::string s = imprimer(BD_DDL_TABLES, CAP_NULL_EXPLICITE);
    EXPECT_NE(s.find("\tNOM VARCHAR(30) NULL\n"), std::string::npos) << s;
    EXPECT_NE(s.find("\tK INTEGER NOT NULL,\n"), std::string::npos) << s;
    EXPECT_EQ(imprimer(BD_DDL_INDEX | BD_DDL_COMMENTS | BD_DDL_REFERENCES), "")
        << "without CREATE TABLE, nothing is printed for the tables";
}

TEST_F(ImpressionDdl, CommentsCarryLabelsAndReferences)
{
    // The reference text is built from the foreign key's target table and its K column, and is
    // added to the comment of LE_CLIENT alone.
    std::string s = imprimer(BD_DDL_TABLES | BD_DDL_COMMENTS | BD_DDL_REFERENCES);
    /* No meta-model is bound here: every label is empty. */
    EXPECT_NE(s.find("COMMENT ON TABLE COMMANDE IS ''\n"
                     "COMMENT ON COLUMN COMMANDE.K IS ''\n"
                     "COMMENT ON COLUMN COMMANDE.LE_CLIENT IS ' (REFERENCES CLIENT(K))'\n"
                     "COMMENT ON COLUMN COMMANDE.MONTANT IS ''\n\n"),
              std::string::npos)
        << s;
    // Same comments without the references bit: the line for LE_CLIENT remains, with an empty
    // text.
    std::string sans = imprimer(BD_DDL_TABLES | BD_DDL_COMMENTS);
    EXPECT_NE(sans.find("COMMENT ON COLUMN COMMANDE.LE_CLIENT IS ''\n"), std::string::npos) << sans;
}

TEST_F(ImpressionDdl, CheckScriptQueriesPlainAndTypedReferences)
{
    // The plain key gives one query that skips null keys. The typed one gives a query per possible
    // target, selected by the companion column, so there are three in all. The text is compared
    // exactly, including the lower-case k of the typed queries.
    EXPECT_EQ(imprimer(BD_DDL_CHK_FK),
              "\nFor Informix, change nothing\n"
              "For Oracle, put 'spool chk_fk.lst;' at the beginning and 'spool off;' at the end\n"
              "For SQLServer, replace ';' by 'go'\n\n"
              "select 'COMMANDE', K, 'LE_CLIENT', LE_CLIENT from COMMANDE a where LE_CLIENT is not null"
              " and not exists (select K from CLIENT where K=a.LE_CLIENT)\n;\n"
              "select 'NOTE', k, 'CLIENT', LE_SUJET from NOTE a where LE_SUJET_CL = 1"
              " and not exists (select K from CLIENT where K=a.LE_SUJET)\n;\n"
              "select 'NOTE', k, 'COMMANDE', LE_SUJET from NOTE a where LE_SUJET_CL = 2"
              " and not exists (select K from COMMANDE where K=a.LE_SUJET)\n;\n");
}

TEST_F(ImpressionDdl, ADatabaseInMemoryPrintsNothing)
{
    // Calls the entry point that takes only the database, so the schema built in SetUp is not
    // passed. The mode 0x1FF sets the nine low bits, so the empty output does not come from a mode
    // of 0.
    EXPECT_EQ(trace([&] { bd_print_ddl(bd, 0x1FF); }), "");
}

} // namespace
