/*
** Storage statements on SQLite: engine values go out as parameter rows and
** come back as result rows through their types' codecs, several rows a
** fetch; NULL columns zero the value; a text that fills its slot keeps its
** NUL, a longer one is refused; a borrowed handle survives the statement.
*/
#include "stockage_test.h"

#include <cstring>

namespace {

// Fixture for statement tests on SQLite. The class handles come from the opened store, so
// ouvrir_sqlite has to run before they are read. Table t has one column for each of the four
// codecs under test, and K alone refuses NULL.
struct Stmt : Stockage {
    db_objet udint = 0, usint = 0, hstr = 0, boolean = 0;
    void SetUp() override
    {
        ouvrir_sqlite();
        udint = bd->classes[DBC_UDINT];
        usint = bd->classes[DBC_USINT];
        hstr = bd->classes[DBC_HSTRING];
        boolean = bd->classes[DBC_BOOL];
        executer("CREATE TABLE t (K INTEGER NOT NULL, n SMALLINT, nom VARCHAR(240), b BIT)");
    }
    xvq_stmt* creer(const std::string& texte, int preparer, uint16_t exec, uint16_t fetch, sql_stmt* h = nullptr)
    {
        // The text travels through the session's shared stream, so it is emptied first; otherwise
        // the new statement would begin with whatever an earlier call left there.
        s->flux->vider();
        s->flux->ajouter(texte);
        return db_xvq_stmt_creer(s, s->flux, preparer, h, exec, fetch);
    }
    void inserer(uint32_t k, uint16_t n, const char* nom, uint16_t b)
    {
        xvq_stmt* st = creer("INSERT INTO t (K, n, nom, b) VALUES (?, ?, ?, ?)", 1, 1, 1);
        db_objet h = nom ? db_hstring_creer(bd, nom) : 0;
        db_stmt_param_lier(s, st, 0, udint, nullptr, &k);
        db_stmt_param_lier(s, st, 1, usint, nullptr, &n);
        // The flag sits beside the value: 1 sends the text, 0 sends NULL, in which case h stays 0
        // and there is no reference to release at the end.
        uint16_t a_nom = nom ? 1 : 0;
        db_stmt_param_lier(s, st, 2, hstr, &a_nom, &h);
        db_stmt_param_lier(s, st, 3, boolean, nullptr, &b);
        // Binding recorded the addresses of the variables; this call reads them and fills
        // parameter row 0, so it must follow the bindings and precede the execution.
        db_stmt_params_copier(s, st, 0);
        EXPECT_EQ(db_stmt_executer(s, st, 1), 1);
        db_stmt_liberer(s, st);
        if (h) db_obj_release(bd, h);
    }
};

TEST_F(Stmt, AllerRetourParPaquetsDeLignes)
{
    inserer(1, 7, "un", 1);
    // 65535 is the top of the unsigned 16-bit range and must survive a SMALLINT column; the same
    // row carries the NULL text.
    inserer(2, 65535, nullptr, 0);
    inserer(3, 9, std::string(240, 'x').c_str(), 1);
    inserer(4, 0, "quatre", 0);

    xvq_stmt* st = creer("SELECT K, n, nom, b FROM t WHERE K >= ? ORDER BY K", 1, 1, 3);
    // With extended fetch the buffer holds three rows, so the four rows below take two fetches;
    // without it the statement falls back to one row at a time.
    EXPECT_EQ(st->nb_fetch_buf, (s->capacites & CAP_EXTENDED_FETCH) ? 3 : 1);
    uint32_t k = 0, min = 1;
    uint16_t n = 0, b = 0, a_nom = 0;
    db_objet nom = 0;
    db_stmt_param_lier(s, st, 0, udint, nullptr, &min);
    db_stmt_col_lier(s, st, 0, udint, nullptr, &k);
    db_stmt_col_lier(s, st, 1, usint, nullptr, &n);
    db_stmt_col_lier(s, st, 2, hstr, &a_nom, &nom);
    db_stmt_col_lier(s, st, 3, boolean, nullptr, &b);
    std::vector<std::string> lues;
    db_stmt_enum_debut(s, st, nullptr);
    while (db_stmt_enum_suivant(s, st)) {
        std::string t = std::to_string(k) + "|" + std::to_string(n) + "|" +
                        (a_nom ? std::string(db_hstring_texte(bd, nom)) : "NULL") + "|" + std::to_string(b);
        // Row 3 is 4 characters of "3|9|", 240 of text and 2 of "|1", 246 in total, so it is
        // shortened to its first 8 characters and its length.
        lues.push_back(t.size() > 40 ? t.substr(0, 8) + "..." + std::to_string(t.size()) : t);
        // A text read from a row arrives with a reference that the caller must release; a NULL
        // brings none.
        if (a_nom) db_obj_release(bd, nom);
        nom = 0;
    }
    db_stmt_enum_fin(s, st);
    EXPECT_EQ(lues, (std::vector<std::string>{"1|7|un|1", "2|65535|NULL|0", "3|9|xxxx...246", "4|0|quatre|0"}))
        << "a text of C_PREC - 1 characters comes back whole; a NULL leaves the value zero and its flag 0";

    /* The same statement runs again, from another key. */
    min = 3;
    // The parameter is still bound to min, so changing the variable is enough to restart from key
    // 3, with no new binding.
    db_stmt_enum_debut(s, st, nullptr);
    int nb = 0;
    while (db_stmt_enum_suivant(s, st)) {
        ++nb;
        if (a_nom) db_obj_release(bd, nom);
    }
    db_stmt_enum_fin(s, st);
    EXPECT_EQ(nb, 2);
    db_stmt_liberer(s, st);
}

TEST_F(Stmt, ValeurTropLongueRefusee)
{
    xvq_stmt* st = creer("INSERT INTO t (K, nom) VALUES (?, ?)", 0, 1, 1);
    uint32_t k = 5;
    // 241 characters is one more than the column's 240, the smallest length that has to be
    // refused.
    db_objet h = db_hstring_creer(bd, std::string(241, 'y').c_str());
    db_stmt_param_lier(s, st, 0, udint, nullptr, &k);
    db_stmt_param_lier(s, st, 1, hstr, nullptr, &h);
    EXPECT_EQ(code_leve([&] { db_stmt_params_copier(s, st, 0); }), rdbms->base_erreur + RDBMS_ERR_GENERALE)
        << "a value that does not fit its slot is refused, not cut";
    db_obj_release(bd, h);
    // Writes straight into parameter row 0, bypassing the bound variables: h has been released, so
    // db_stmt_params_copier must not read it again.
    db_stmt_param_valeur(s, st, 0, 1, nullptr);
    db_stmt_param_valeur(s, st, 0, 0, &k);
    EXPECT_EQ(db_stmt_executer(s, st, 1), 1) << "a text run directly, with a NULL parameter";
    db_stmt_liberer(s, st);
}

TEST_F(Stmt, HandleEmprunteEtColonneReecrite)
{
    inserer(1, 7, "un", 1);
    xvq_stmt* st = creer("SELECT K, n FROM t", 1, 1, 1, s->stmt_defaut);
    uint32_t k = 0;
    uint16_t n = 0;
    db_stmt_col_lier(s, st, 0, udint, nullptr, &k);
    db_stmt_col_lier(s, st, 1, usint, nullptr, &n);
    db_stmt_enum_debut(s, st, nullptr);
    ASSERT_TRUE(db_stmt_enum_suivant(s, st));
    uint32_t autre = 42, lu = 0;
    // The write goes to the fetched row held in the buffer, and the next read of that column
    // decodes it from there; no UPDATE is sent to the table.
    db_stmt_col_ecrire(s, st, 0, &autre);
    EXPECT_EQ(db_stmt_col_lire(s, st, 0, &lu), 1);
    EXPECT_EQ(lu, 42u) << "a column of the current row overwritten in the buffer";
    db_stmt_col_ecrire(s, st, 1, nullptr);
    EXPECT_EQ(db_stmt_col_lire(s, st, 1, &n), 0) << "and set to NULL";
    EXPECT_FALSE(db_stmt_enum_suivant(s, st));
    db_stmt_enum_fin(s, st);
    db_stmt_liberer(s, st);
    EXPECT_EQ(sql_exec_direct(s->stmt_defaut, "SELECT 1", SQL_NTS), SQL_SUCCESS) << "the borrowed handle stays allocated";
    // Closes the cursor opened by the SELECT, which leaves the shared handle ready for its next
    // user.
    sql_free_stmt(s->stmt_defaut, SQL_CLOSE);
}

TEST_F(Stmt, ErreurDansUneEnumeration)
{
    xvq_stmt* st = creer("SELECT K FROM absente", 0, 1, 1);
    uint32_t k = 0;
    db_stmt_col_lier(s, st, 0, udint, nullptr, &k);
    // Starting the enumeration is not where the missing table shows: the text is not prepared, and
    // the error is expected from the first db_stmt_enum_suivant.
    db_stmt_enum_debut(s, st, nullptr);
    EXPECT_EQ(code_leve([&] { db_stmt_enum_suivant(s, st); }), rdbms->base_erreur + RDBMS_ERR_GENERALE);
    // The test goes straight to db_stmt_liberer without db_stmt_enum_fin, because the failed step
    // has already closed the enumeration.
    EXPECT_EQ(st->etat, 2) << "the error ended the enumeration";
    db_stmt_liberer(s, st);
}

} // namespace
