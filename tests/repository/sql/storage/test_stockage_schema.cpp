/*
** The storage schema apart from any database: column types chosen from a
** data source's list by the chain of fallbacks, with the transfer buffer
** that follows the type asked for, and the SQL texts of a table.
*/
#include "stockage_test.h"

namespace {

/* A storage context with no connection, on a data source that has `types`. */
struct Schema : ::testing::Test {
    // Starts zeroed, so there is no connection behind it: only functions that work from the
    // schema, the flux and the capabilities can be tried on it.
    rdbms_contexte s{};
    void SetUp() override
    {
        s.ctx = ctx();
        // A new schema and flux for each test, so types offered in one are not found by the next;
        // TearDown deletes both.
        s.schema = new xvq_schema;
        s.flux = new xvq_flux;
    }
    void TearDown() override
    {
        delete s.schema;
        delete s.flux;
    }
    void offrir(int16_t type, const char* nom, int64_t max = -1, uint16_t flags = 0)
    {
        auto t = std::make_unique<xvq_odbc_type>();
        t->number = type;
        t->hname = nom;
        t->flags = flags;
        // A negative max means that the source gives no maximum. That is kept apart from a maximum
        // of 0, since both store 0 in max_precision.
        t->precision_connue = max >= 0;
        t->max_precision = max >= 0 ? uint32_t(max) : 0;
        // One entry per type number: offering the same number again replaces the earlier type.
        s.schema->odbc_types[type] = std::move(t);
    }
    const xvq_xtype* choisir(int16_t type, int32_t p, uint16_t echelle = 0)
    {
        return db_xvq_xtype_creer(&s, 99, "T", type, p, echelle);
    }
    std::string texte() { return s.flux->texte; }
};

TEST_F(Schema, ReplisDesTypesNumeriques)
{
    offrir(SQL_REAL, "REAL", 7);
    offrir(SQL_SMALLINT, "SMALLINT", 5);
    offrir(SQL_CHAR, "CHAR", 254, 0x01);
    // REAL with 7 digits and SMALLINT with 5 could both hold 3, so it is the order of the
    // fallbacks that decides and not the room available.
    const xvq_xtype* t = choisir(SQL_NUMERIC, 3);
    EXPECT_EQ(t->hxodbc_type->hname, "REAL") << "without TINYINT, NUMERIC(3) falls to REAL and not to SMALLINT";
    EXPECT_EQ(t->c_type, SQL_C_CHAR) << "the buffer follows the type asked for";
    EXPECT_EQ(t->c_prec, 5u);

    t = choisir(SQL_NUMERIC, 10, 2);
    EXPECT_EQ(t->hxodbc_type->hname, "CHAR") << "a scale sends the value to text";
    // The text needs more room than the 10 digits: 14 characters, well within the 254 that CHAR
    // offers.
    EXPECT_EQ(t->precision, 14u);
}

TEST_F(Schema, DatesSansTypeDeDate)
{
    offrir(SQL_INTEGER, "INTEGER", 10);
    offrir(SQL_VARCHAR, "VARCHAR", 255, 0x01);
    // The 9 needed fits the INTEGER's maximum of 10, so the search ends there and the VARCHAR is
    // not used. The transfer buffer stays a date structure of three 16-bit fields, 6 bytes.
    const xvq_xtype* t = choisir(XVQ_SQL_DATE, 0);
    EXPECT_EQ(t->hxodbc_type->hname, "INTEGER") << "8 digits plus 1 is 9";
    EXPECT_EQ(t->c_type, XVQ_C_DATE);
    EXPECT_EQ(t->c_prec, 6u);

    // 100 bytes become 200 characters, which still fit the VARCHAR's 255; the buffer takes one
    // more, 201.
    t = choisir(XVQ_SQL_VARBINARY, 100);
    EXPECT_EQ(t->hxodbc_type->hname, "VARCHAR");
    EXPECT_EQ(t->c_type, SQL_C_CHAR);
    EXPECT_EQ(t->precision, 200u) << "two characters a byte once encoded";
    EXPECT_EQ(t->c_prec, 201u);
}

TEST_F(Schema, PrecisionsEtAbsences)
{
    offrir(SQL_VARCHAR, "VARCHAR", 255, 0x01);
    offrir(SQL_INTEGER, "INT");
    EXPECT_EQ(choisir(SQL_VARCHAR, -1)->precision, 255u) << "-1 takes the type's largest";
    // The INTEGER was offered without a maximum, so there is no limit to compare the request with.
    EXPECT_EQ(choisir(SQL_INTEGER, 0)->hxodbc_type->hname, "INT") << "no known maximum: usable with 0";
    EXPECT_EQ(code_leve([&] { choisir(SQL_VARCHAR, 300); }), DB_BASE_ERREUR + RDBMS_ERR_TYPES)
        << "a text longer than any the source has";
    // No long text type is offered, and the VARCHAR does not stand in for it even though 10
    // characters would fit.
    EXPECT_EQ(code_leve([&] { choisir(SQL_LONGVARCHAR, 10); }), DB_BASE_ERREUR + RDBMS_ERR_TYPES);
}

/* A data source whose texts live only in its wide types: our texts go there, and the binding is
** told to let in fewer characters (its wide-character mode) or shorter strings. */
TEST_F(Schema, TypesLargesEtChainesCourtes)
{
    struct cas {
        std::vector<std::pair<int16_t, int64_t>> types;     /* {type, largest precision or -1} */
        uint16_t mode;
        bool courtes;
    };
    // The mode is 0 as soon as SQL_VARCHAR is there, even beside a wide type; it is 1 when only
    // the short texts are wide and 2 when the long ones are too. Strings count as short when the
    // largest precision is 200 or 120, but not at 255 or 4000, nor when it is unknown.
    const cas table[] = {
        {{{SQL_VARCHAR, 255}, {SQL_LONGVARCHAR, -1}}, 0, false},
        {{{SQL_VARCHAR, 255}, {XVQ_SQL_WVARCHAR, 4000}, {SQL_LONGVARCHAR, -1}}, 0, false},
        {{{XVQ_SQL_WVARCHAR, 4000}, {SQL_LONGVARCHAR, -1}}, 1, false},
        {{{XVQ_SQL_WVARCHAR, 4000}, {XVQ_SQL_WLONGVARCHAR, -1}}, 2, false},
        {{{SQL_VARCHAR, 200}, {SQL_LONGVARCHAR, -1}}, 0, true},
        {{{XVQ_SQL_WVARCHAR, 120}, {XVQ_SQL_WLONGVARCHAR, -1}}, 2, true},
        {{{SQL_VARCHAR, -1}}, 0, false},
    };
    for (const cas& c : table) {
        // Types left from the row before would otherwise take part in the answer for this one.
        s.schema->odbc_types.clear();
        for (auto [t, p] : c.types) offrir(t, "T", p);
        xvq_caracteres r = xvq_caracteres_de(s.schema->odbc_types);
        EXPECT_EQ(r.mode_large, c.mode) << c.types.size() << " types, first " << c.types[0].first;
        EXPECT_EQ(r.courtes, c.courtes) << c.types.size() << " types, first " << c.types[0].first;
    }

    s.schema->odbc_types.clear();
    offrir(XVQ_SQL_WVARCHAR, "NVARCHAR", 4000, 0x01);
    offrir(XVQ_SQL_WLONGVARCHAR, "NTEXT");
    const xvq_xtype* t = choisir(SQL_VARCHAR, 240);
    EXPECT_EQ(t->hxodbc_type->hname, "NVARCHAR");
    EXPECT_EQ(t->precision, 240u);
    EXPECT_EQ(t->c_type, SQL_C_CHAR) << "read back as bytes, as the type asked for";
    EXPECT_EQ(t->c_prec, 241u);
    EXPECT_EQ(choisir(SQL_LONGVARCHAR, 0)->hxodbc_type->hname, "NTEXT");
    EXPECT_EQ(code_leve([&] { choisir(SQL_VARCHAR, 5000); }), DB_BASE_ERREUR + RDBMS_ERR_TYPES)
        << "longer than the wide type too";
}

TEST_F(Schema, TextesDeTable)
{
    offrir(SQL_INTEGER, "INTEGER", 10);
    offrir(SQL_SMALLINT, "SMALLINT", 5);
    offrir(SQL_VARCHAR, "VARCHAR", 255, 0x01);
    // The flags decide what follows the type's name in the DDL: 0x03 here gives NUMERIC(9, 2),
    // 0x01 gives VARCHAR(40), and INTEGER with 0 gets no parentheses.
    offrir(SQL_NUMERIC, "NUMERIC", 15, 0x03);
    // Made-up class numbers: they only have to be distinct and the same in db_xvq_type_lier and in
    // the columns that use them.
    db_objet udint = 1001, usint = 1002, chaine = 1003, nombre = 1004;
    db_xvq_type_lier(&s, udint, choisir(SQL_INTEGER, 0));
    db_xvq_type_lier(&s, usint, choisir(SQL_SMALLINT, 0));
    db_xvq_type_lier(&s, chaine, choisir(SQL_VARCHAR, 40));
    db_xvq_type_lier(&s, nombre, choisir(SQL_NUMERIC, 9, 2));

    xvq_xclass* xc = db_xvq_xclass_creer(&s, 0, 12, "zTable");
    // XS_PKEY puts K in the WHERE of the UPDATE and DELETE texts below, and keeps it out of the
    // SET list.
    xvq_xslot* k = db_xvq_xslot_key_creer(&s, xc, 0, 1, "K", udint, XS_PKEY);
    xvq_xslot* tn = db_xvq_xslot_base_creer(&s, xc, 0, 2, "zTransNo", udint);
    xvq_xslot* st = db_xvq_xslot_base_creer(&s, xc, 0, 3, "zStatus", usint);
    // Groups three existing columns under a slot without a name. It adds no column of its own to
    // the table's text.
    db_xvq_xslot_delta_creer(&s, xc, 0, k, tn, st);
    db_xvq_xslot_base_creer(&s, xc, 0, 4, "nom", chaine);
    db_xvq_xslot_base_creer(&s, xc, 0, 5, "montant", nombre);
    db_xvq_xindex_creer(&s, xc, "izTableL", 0, {{k, 1}, {tn, 1}});

    // Makes the DDL write NULL after each column that allows it; without the flag nothing is
    // written there, as in the ALTER TABLE text of the next test.
    s.capacites = CAP_NULL_EXPLICITE;
    db_xvq_texte_ddl(&s, xc, s.flux);
    EXPECT_EQ(texte(), "CREATE TABLE zTable\n( K INTEGER NOT NULL,\n  montant NUMERIC(9, 2) NULL,\n"
                       "  nom VARCHAR(40) NULL,\n  zStatus SMALLINT NULL,\n  zTransNo INTEGER NOT NULL\n)\n")
        << "columns by name; the unique index's columns NOT NULL";
    s.flux->vider();
    // The first call marked the columns as written, so the second finds none left. The CREATE
    // TABLE text can thus be had in full only once from the same class.
    db_xvq_texte_ddl(&s, xc, s.flux);
    EXPECT_EQ(texte(), "CREATE TABLE zTable\n(\n)\n") << "a column is written once";

    s.flux->vider();
    db_xvq_texte_index(xc->hvec_xindex[0], s.flux);
    EXPECT_EQ(texte(), "CREATE UNIQUE INDEX izTableL ON zTable\n(K, zTransNo)\n");
    s.flux->vider();
    db_xvq_texte_update(xc, s.flux);
    // Fixes the order in which parameters must be bound: the SET columns by name, then the key
    // last, five markers in all.
    EXPECT_EQ(texte(), "UPDATE zTable SET\n  montant = ?,\n  nom = ?,\n  zStatus = ?,\n  zTransNo = ?\nWHERE K = ?\n");
    s.flux->vider();
    db_xvq_texte_delete(xc, s.flux);
    EXPECT_EQ(texte(), "DELETE FROM zTable\nWHERE K = ?\n");
    s.flux->vider();
    db_xvq_texte_select_cle(xc, tn, s.flux);
    EXPECT_EQ(texte(), "SELECT K\nFROM zTable\nWHERE zTransNo = ?\n");
    EXPECT_EQ(db_xvq_xslot_to_str(k), "zTable.K");
    EXPECT_EQ(db_xvq_xslot_to_str(xc->delta), "zTable.(unnamed)");
}

TEST_F(Schema, ListesDeColonnesLongues)
{
    offrir(SQL_INTEGER, "INTEGER", 10);
    db_objet udint = 1001;
    db_xvq_type_lier(&s, udint, choisir(SQL_INTEGER, 0));
    xvq_xclass* xc = db_xvq_xclass_creer(&s, 0, 1, "t9");
    // Single digits keep the order by name equal to the order of creation; a "c10" would sort
    // between "c1" and "c2".
    for (int i = 1; i <= 9; ++i) db_xvq_xslot_base_creer(&s, xc, 0, i, ("c" + std::to_string(i)).c_str(), udint);
    db_xvq_texte_select(xc, nullptr, s.flux);
    // The first line takes three columns and the following ones up to four, so nine columns split
    // as 3, 4 and 2.
    EXPECT_EQ(texte(), "SELECT c1, c2, c3, \n  c4, c5, c6, c7, \n  c8, c9\nFROM t9");
    s.flux->vider();
    db_xvq_texte_insert(xc, s.flux);
    // texte() returns a copy, which this reference keeps alive, so t stays valid after the flux is
    // emptied below.
    const std::string& t = texte();
    EXPECT_EQ(std::count(t.begin(), t.end(), '?'), 9) << "one marker per column";
    EXPECT_EQ(t.substr(0, 30), "INSERT INTO t9 (\n  c1, c2, c3,");
    s.flux->vider();
    db_xvq_texte_grant(xc, s.flux);
    EXPECT_EQ(texte(), "GRANT select, insert, update, delete ON t9 TO vq_users\n");
    s.flux->vider();
    // Marks the table as already in the database, which turns its DDL from CREATE TABLE into ALTER
    // TABLE.
    xc->flags |= XCL_EXISTE;
    db_xvq_xslot_base_creer(&s, xc, 0, 10, "ajout", udint);
    // Marks the first nine columns as written, as a table already created would have them, so that
    // only "ajout" is left for the text.
    for (xvq_xslot* c : xc->hvec_xslot_base_by_name)
        if (c->hname != "ajout") c->flags |= XSB_ECRIT;
    db_xvq_texte_ddl(&s, xc, s.flux);
    EXPECT_EQ(texte(), "ALTER TABLE t9 ADD\n( ajout INTEGER\n)\n") << "a table that exists gets its new columns";
}

} // namespace
