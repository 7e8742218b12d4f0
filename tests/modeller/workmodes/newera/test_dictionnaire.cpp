/*
** The NewEra dictionary's statements, names and values: INSERT and SELECT
** texts built from the table descriptors, names validated and put in the
** database's case, aliases made unique within the length limit, the letter
** and text codes of formats and input attributes; and the connection to a
** SQLite database through the data-source choice: a dictionary already there
** is left alone, a refusal while creating one leaves nothing behind.
*/
#include "newera_test.h"

using namespace essai;

namespace {

// Counts the catalogue entries whose name matches the given one, whatever their catalogue or
// schema, since both are passed as null. For a plain table name the result is 1 when the table
// exists and 0 when it does not.
int compter(newera_connexion& c, const char* table)
{
    // The statement handle belongs to the connection and may still hold an open cursor, which
    // would make the catalogue query fail. Closing it again at the end leaves the handle ready for
    // the next user.
    sql_free_stmt(c.stmt, SQL_CLOSE);
    sql_erreur_verifier(&c, c.stmt, sql_tables(c.stmt, nullptr, 0, nullptr, 0, table, SQL_NTS, nullptr, 0));
    int n = 0;
    while (sql_fetch(c.stmt) == SQL_SUCCESS) ++n;
    sql_free_stmt(c.stmt, SQL_CLOSE);
    return n;
}

}  // namespace

TEST(NeweraDictionnaire, StatementsFollowTheTableDescriptors)
{
    // The whole text is compared: the columns come in descriptor order, with one placeholder for
    // each of the four.
    EXPECT_EQ(dico_insert_texte(T_SVWORDER), "INSERT INTO syssvworder (svwid, seqno, colalias, sorttype) VALUES (?,?,?,?)");
    EXPECT_EQ(dico_select_texte(T_SUPERVIEWS), "SELECT svwid, owner, svwname, remarks FROM syssuperviews");
    // The first 30 characters end just after "owner,", so this checks the start of the column list
    // without repeating the rest of it.
    EXPECT_EQ(dico_select_texte(T_SVWTABLES, "WHERE svwid = 4 ORDER BY tableseq").substr(0, 30), "SELECT svwid, tableseq, owner,");
    /* Each descriptor list matches its CREATE statement, column for column. */
    for (uint32_t i = 0; i < NB_DICO_TABLES; ++i) {
        // The creation texts and the table descriptors are two lists walked with the same index,
        // so they have to stay in the same order.
        const std::string creer = dico_creation_get(i).creer;
        size_t p = 0;
        for (const dico_colonne& c : dico_table_get(i).colonnes) {
            // The blanks around the name keep it from matching inside a longer one. The first
            // column follows the opening parenthesis instead of a blank, which the second search
            // covers.
            size_t q = creer.find(std::string(" ") + c.nom + " ", p);
            if (q == std::string::npos) q = creer.find(std::string("(") + c.nom + " ", p);
            ASSERT_NE(q, std::string::npos) << dico_table_get(i).nom << "." << c.nom;
            // The next search starts from this match, so a column that exists but stands earlier
            // in the CREATE text fails as well: order counts, not just presence.
            p = q;
        }
    }
    // Adding or removing a column before "case" in the descriptor moves this position.
    EXPECT_EQ(dico_colonne_position(T_SVWFORMATS, "case"), 11);
}

TEST(NeweraDictionnaire, NamesAreValidatedCasedAndMadeUnique)
{
    qor_run r = lancer([] {
        scene_newera s;
        newera_connexion c;
        {
            std::string owner, nom;
            EXPECT_TRUE(table_nom_code(&c, s.b, &s.orders, &owner, &nom));
            // A code name without a dot gives an empty owner; "prod.orders" below is split at the
            // dot into owner and table.
            EXPECT_EQ(owner, "");
            EXPECT_EQ(nom, "orders");
            bd_log_garde tr(s.b, "code");
            texte_poser(s.b, s.orders, "table", "nom_code", "prod.orders");
            tr.fin();
            EXPECT_TRUE(table_nom_code(&c, s.b, &s.orders, &owner, &nom));
            EXPECT_EQ(owner, "prod");
            EXPECT_EQ(nom, "orders");
        }
        /* A table name or an owner longer than the driver's limit. */
        for (uint16_t* limite : {&c.max_table, &c.max_owner}) {
            *limite = 3;
            std::string owner, nom;
            // The code name is still "prod.orders" here. With a limit of 3 either part is too
            // long, orders having six letters and prod four, and each limit is put back to 32
            // before the other one is tried.
            EXPECT_FALSE(table_nom_code(&c, s.b, &s.orders, &owner, &nom));
            *limite = 32;
        }
        // Refused in turn for a hyphen, a leading underscore, a blank and a leading digit. The
        // name is copied because nom_valider may rewrite the string it is given.
        for (const char* n : {"ord-ers", "_x", "a b", "9orders"}) {
            std::string t = n;
            EXPECT_FALSE(nom_valider(&c, &t, 32)) << n;
        }
        c.casse = 1;
        std::string alias = "custCode";
        EXPECT_TRUE(nom_valider(&c, &alias, 32));
        EXPECT_EQ(alias, "CUSTCODE");
        // The input is now the upper-case result of the previous call: 1 puts names in upper case
        // and 2 in lower case, in place.
        c.casse = 2;
        EXPECT_TRUE(nom_valider(&c, &alias, 32));
        EXPECT_EQ(alias, "custcode");

        std::vector<std::string> pris = {"Customer", "Customer_1"};
        // The list is captured by reference, so replacing pris further down changes what counts as
        // taken.
        auto existe = [&](const std::string& a) { return std::find(pris.begin(), pris.end(), a) != pris.end(); };
        std::string a = "Customer";
        // Both Customer and Customer_1 are taken, so the first free suffix is _2.
        EXPECT_TRUE(alias_unique(&a, 32, existe));
        EXPECT_EQ(a, "Customer_2");
        a = "ABCDEFGH";
        pris = {"ABCDEFGH"};
        EXPECT_TRUE(alias_unique(&a, 8, existe));
        EXPECT_EQ(a, "ABCDEF_1") << "the suffix overwrites the end of a name at its limit";
        a = "Other";
        // The result tells whether the alias had to change, not whether it is usable: "Other" is
        // free, hence false.
        EXPECT_FALSE(alias_unique(&a, 32, existe));

        /* A table without alias of its own takes that of its DB table. */
        {
            bd_log_garde tr(s.b, "alias");
            ii db = s.ajouter("table");
            texte_poser(s.b, db, "table", "svw_alias", "DbOrders");
            // Its own alias is emptied so that the one of the linked DB table can take over.
            ne::ecrire_texte(s.b, &s.orders, ne::attr("table", "svw_alias"), "");
            lier(s.b, s.orders, "table", "le_table_su", db);
            tr.fin();
        }
        // The earlier checks left the lower-case setting on, which would be expected to change
        // "DbOrders"; 0 keeps the case as it is.
        c.casse = 0;
        EXPECT_TRUE(table_alias(&c, s.b, &s.orders, &a));
        EXPECT_EQ(a, "DbOrders");
    });
    EXPECT_TRUE(r.corps_execute);
}

TEST(NeweraDictionnaire, FormatLettersAndInputAttributesReadBackOrStayEmpty)
{
    qor_run r = lancer([] {
        scene_newera s;
        bd_log_garde tr(s.b, "values");
        ii f = s.ajouter("svw_format");
        lier(s.b, f, "svw_format", "le_colonne", s.o[0]);
        entier_poser(s.b, f, "svw_format", "align", 2);
        dico_rangee rang(T_SVWFORMATS);
        // The result says whether a value went into the row: 1 here, 0 for the null charcase
        // below, whose column stays null.
        EXPECT_EQ(newera_valeur_ecrire(rang, "align", s.b, &f, ne::attr("svw_format", "align"), &CONV_ALIGNEMENT), 1);
        EXPECT_EQ(rang.texte("align"), "C");
        EXPECT_EQ(newera_valeur_ecrire(rang, "case", s.b, &f, ne::attr("svw_format", "charcase"), &CONV_CASSE), 0);
        EXPECT_TRUE(rang.est_nul("case"));
        EXPECT_EQ(newera_valeur_ecrire(rang, "fontsize", s.b, &f, ne::attr("svw_format", "fontsize"), nullptr, true), 1);
        EXPECT_EQ(rang.entier("fontsize"), -1) << "an empty number written anyway is -1";
        struct {
            const char* lettre;
            bool lue;
            uint32_t valeur;
        } lettres[] = {{"U", true, 2}, {"P", true, 3}, {"X", false, 0}, {"", false, 0}};
        for (const auto& x : lettres) {
            // All the rounds share one format. After P has left 3 in charcase, the unknown letter
            // X must empty it, not keep the old value, and an empty text does the same.
            rang.texte("case", x.lettre);
            newera_valeur_lire(rang, "case", s.b, &f, ne::attr("svw_format", "charcase"), &CONV_CASSE);
            EXPECT_EQ(bdut_is_null(s.b, &f, ne::attr("svw_format", "charcase")) == 0, x.lue) << x.lettre;
            if (x.lue) {
                EXPECT_EQ(entier(s.b, f, "svw_format", "charcase"), x.valeur);
            }
        }

        ii ext = s.extension(s.o[0]);
        saisie_reinitialiser(s.b, &ext);
        EXPECT_EQ(entier(s.b, ext, "svw_colext", "updateok"), 1u);
        std::string t;
        // The number picks the input attribute, 10 being updateok and 1 the case. With true, a
        // value equal to its default gives no text; with false it is given anyway, as "y".
        EXPECT_FALSE(saisie_texte(s.b, &ext, 10, true, &t)) << "updateok at its default is not a DB row";
        EXPECT_TRUE(saisie_texte(s.b, &ext, 10, false, &t));
        EXPECT_EQ(t, "y");
        // Blanks around the attribute's name are tolerated, and the value is accepted as a full
        // word.
        EXPECT_TRUE(saisie_lire(s.b, &ext, " case ", "Upper"));
        EXPECT_TRUE(saisie_texte(s.b, &ext, 1, true, &t));
        EXPECT_EQ(t, "Upper");
        EXPECT_FALSE(saisie_lire(s.b, &ext, "case", "Title")) << "a case outside M, L, U is ignored";
        // The refused "Title" has left the 2 stored for "Upper" in place.
        EXPECT_EQ(entier(s.b, ext, "svw_colext", "charcase"), 2u);
        EXPECT_FALSE(saisie_lire(s.b, &ext, "required", "maybe"));
        EXPECT_TRUE(saisie_lire(s.b, &ext, "required", "yes"));
        EXPECT_EQ(entier(s.b, ext, "svw_colext", "required"), 1u);
        EXPECT_TRUE(saisie_lire(s.b, &ext, "fieldsize", "12"));
        EXPECT_EQ(entier(s.b, ext, "svw_colext", "fieldsize"), 12u);
        EXPECT_TRUE(saisie_lire(s.b, &ext, "picture", "###-##"));
        EXPECT_EQ(texte(s.b, ext, "svw_colext", "picture"), "###-##");
        EXPECT_FALSE(saisie_lire(s.b, &ext, "colour", "red"));
        tr.fin();
    });
    EXPECT_TRUE(r.corps_execute);
}

TEST(NeweraDictionnaire, AnExistingDictionaryIsLeftAlone)
{
    source_sqlite source("existant");
    // With true the dictionary is made incomplete: the counts below find systableext but no
    // syssuperviews.
    dico_creer(source.fichier, true);
    qor_run r = lancer([&] {
        newera_connexion c;
        gui_repondre_dialogue([](fenetre dlg) {
            /* The data-source choice, when native sources stand beside ours: take ours. */
            source_choisir(dlg);
        });
        ASSERT_EQ(newera_connecter(&c), 1);
        // The answer is withdrawn so that it cannot serve a later dialog.
        gui_repondeurs_effacer();
        EXPECT_EQ(c.max_table, 32);
        EXPECT_EQ(compter(c, "systableext"), 1);
        EXPECT_EQ(compter(c, "syssuperviews"), 0) << "one dictionary table is enough to leave it alone";
        newera_deconnecter(&c);
    });
    EXPECT_TRUE(r.corps_execute);
}

TEST(NeweraDictionnaire, ARefusalWhileCreatingLeavesNothingBehind)
{
    source_sqlite source("refus");
    qor_run r = lancer([&] {
        gui_repondre_dialogue(&source_choisir);
        newera_connexion c;
        int32_t code = 0;
        std::string message;
        // The error is caught inside the body to keep its code and text. If nothing is thrown,
        // code stays 0 and the comparison with NEWERA_ERR_SGBD fails.
        try {
            newera_connecter(&c);
        } catch (const erreur_qor& e) {
            code = e.code;
            message = e.a;
        }
        /* SQLite knows no "case" column nor GRANT: the DBMS says so, in its words. */
        EXPECT_EQ(code, NEWERA_ERR_SGBD);
        EXPECT_FALSE(message.empty());
        newera_deconnecter(&c);
    });
    // sqlite_master lists the tables, indexes, views and triggers of the file, so 0 means that it
    // is entirely empty. It is read after the connection was dropped.
    EXPECT_EQ(sqlite_lire(source.fichier, "SELECT count(*) FROM sqlite_master"), "0")
        << "the tables created before the refusal were rolled back";
    EXPECT_TRUE(r.corps_execute);
}
