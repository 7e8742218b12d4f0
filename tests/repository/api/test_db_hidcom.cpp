/*
** The hidden developer menu over a repository in memory on the program's
** meta-model: the typed sequence opens it and the chosen command runs;
** trace switches and their check marks; the status title; the class
** hierarchy; the two header files; the commands a database in memory
** refuses; and nothing at all without a current database.
*/
#include "depot_test.h"

#include "repository/api/db_hidcom.h"
#include "repository/sql/storage/stockage.h"
#include "repository/store/db_corps.h"

#include "platform/base/fic.h"
#include "platform/base/gui/fen.h"
#include "platform/base/gui/gui_script.h"
#include "platform/base/gui/hidcom.h"
#include "platform/base/gui/menu.h"
#include "platform/base/sys_temps.h"
#include "repository/store/meta_lier.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Exercises the developer menu in two ways: characters passed to hidcom_match, which open the
// menu, and direct calls to db_hidcom_commande, where a last argument of 1 asks for a command's
// state and 0 runs it. The fixture gives the menu a desktop to live on and clears the prepared
// answers and the message journal, so that each test starts with none. Results are read from the
// root record's trace bits, the desktop's title, the captured print output or the files written.
int bureau_cb(fenetre f, fen_evt* e) { return fen_defaut(f, e); }

struct Hidcom : DepotTest {
    void SetUp() override
    {
        DepotTest::SetUp();
        gui_repondeurs_effacer();
        gui_journal_effacer();
        fen_creer_desktop(ctx(), &bureau, bureau_cb, "qor");
        db_hidcom_init(ctx());
    }
    void TearDown() override
    {
        // The sequence is withdrawn while the desktop still exists.
        hidcom_desinstaller(ctx(), "DB");
        // A prepared menu answer stays unused when the menu does not open, and must not reach a
        // later test.
        gui_repondeurs_effacer();
        if (bureau) fen_detruire_desktop(bureau);
        DepotTest::TearDown();
    }
    /* Types the sequence and a code into the desktop, as the program hands keys on. */
    void taper(const char* code)
    {
        // The code is joined at run time because a hex escape swallows every hex digit that
        // follows it: written in the same literal, the 1D of "1D" would become part of the last
        // \x1c.
        std::string t = std::string("zz\x1c\x1c") + code;
        for (char c : t) {
            fen_evt e;
            e.w[0] = EV_CARACTERE;
            // The cast keeps a character above 127 from turning negative where char is signed.
            e.w[1] = uint8_t(c);
            hidcom_match(ctx(), &e);
        }
    }
    // Only asks for the state, so it can be called between steps without changing the trace.
    intptr_t trace_trans() { return db_hidcom_commande(ctx(), DB_HC_TRACE_TRANS, 1); }
    std::string titre()
    {
        char t[300] = "";
        fen_get_titre(bureau, t, sizeof t);
        return t;
    }
    // Runs f with the program's print output collected in a string. The sink refers to the local
    // s, so it is removed before returning.
    template <class F>
    std::string sortie(F f)
    {
        std::string s;
        err_set_sortie([&](const char* t) { s += t; });
        f();
        err_set_sortie(nullptr);
        return s;
    }
    fenetre bureau = 0;
};

// A file that cannot be opened reads as an empty text, so the checks on its content fail instead
// of crashing.
std::string lire(const fs::path& p)
{
    std::ifstream f(p);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

size_t compter(const std::string& s, const std::string& m)
{
    size_t n = 0;
    // The search resumes one character after each match, so overlapping matches count too.
    for (size_t p = s.find(m); p != std::string::npos; p = s.find(m, p + 1)) ++n;
    return n;
}

TEST_F(Hidcom, TheTypedSequenceOpensTheMenuAndRunsTheChosenCommand)
{
    ASSERT_EQ(trace_trans(), 0);
    // The answer is prepared first because the menu is opened and answered within the typing
    // itself.
    gui_repondre_menu(DB_HC_TRACE_TRANS);
    taper("1D");
    menu_h m = db_hidcom_menu_handle();
    ASSERT_NE(m, 0u);
    EXPECT_EQ(trace_trans(), 1) << "the command chosen in the menu ran";
    // This one command governs two bits, 0x02 and 0x08, and sets them together.
    EXPECT_EQ(db_rec<db_corps_database>(bd(), bd()->racine)->trace & 0x0A, 0x0Au);
    EXPECT_EQ(fen_get_proc(bureau), &bureau_cb) << "the desktop's procedure is given back";

    /* 24 commands and three separators, in the table's order. */
    EXPECT_EQ(menu_get_nb_item(m), 27);
    char t[100];
    menu_get_texte(m, DB_HC_PRINT_HIER, t, sizeof t);
    EXPECT_STREQ(t, "DB Print Hierachy");
    menu_get_texte(m, DB_HC_XSCHEMA, t, sizeof t);
    EXPECT_STREQ(t, "Generate Repository Meta-Model Documentation");
    EXPECT_EQ(menu_get_id(m, 0), DB_HC_EXPLORE);
    // With 27 entries the positions run from 0 to 26, so this is the last one.
    EXPECT_EQ(menu_get_id(m, 26), DB_HC_KILL_USER);

    gui_repondre_menu(0);
    taper("1D");
    // The marks are looked at after a second opening, because the first took place before the
    // trace was turned on.
    EXPECT_EQ(menu_est_marque(m, DB_HC_TRACE_TRANS), 1);
    EXPECT_EQ(menu_est_marque(m, DB_HC_TRACE_LOAD), 0);
    EXPECT_EQ(menu_est_marque(m, DB_HC_TRACE_SQL), 0);
    EXPECT_EQ(trace_trans(), 1) << "closing the menu runs nothing";
}

TEST_F(Hidcom, TraceSwitchesToggleTheirBits)
{
    // A reference into the root record, so each command's effect shows here without reading it
    // again.
    uint32_t& trace = db_rec<db_corps_database>(bd(), bd()->racine)->trace;
    // Starts with just one of the two bits to show that the switch does not flip them separately:
    // 0x02 becomes 0, then 0x0A.
    trace = 0x02;
    EXPECT_EQ(trace_trans(), 1) << "either bit shows the transactions' trace checked";
    db_hidcom_commande(ctx(), DB_HC_TRACE_TRANS, 0);
    EXPECT_EQ(trace & 0x0A, 0u) << "choosing it then clears both";
    db_hidcom_commande(ctx(), DB_HC_TRACE_TRANS, 0);
    EXPECT_EQ(trace & 0x0A, 0x0Au) << "and with both clear sets both";
    db_hidcom_commande(ctx(), DB_HC_TRACE_LOAD, 0);
    db_hidcom_commande(ctx(), DB_HC_TRACE_UNLOAD, 0);
    // The load and unload traces add 0x60 between them to the 0x0A already set.
    EXPECT_EQ(trace, 0x6Au);
    uint32_t avant = trace;
    // These commands report 0 whether asked or run, and the last check shows that they leave the
    // trace bits alone.
    for (int32_t id : {DB_HC_TRACE_SQL, DB_HC_PRINT_ZFILES, DB_HC_DEADLOCK}) {
        EXPECT_EQ(db_hidcom_commande(ctx(), id, 0), 0);
        EXPECT_EQ(db_hidcom_commande(ctx(), id, 1), 0);
    }
    for (int32_t id : {DB_HC_PRINT_MO, DB_HC_PRINT_HMS}) EXPECT_EQ(db_hidcom_commande(ctx(), id, 0), 1);
    EXPECT_EQ(trace, avant);
}

TEST_F(Hidcom, StatusTitleComesAndGoesWithoutRepeating)
{
    /* A value slot takes a 2048-byte handle, so the counters differ from any shown before. */
    hmem h = mm_alloc(ctx(), tag4("TEST"), 2048, 1);
    bd_hm_compter(ctx(), h, 1);
    // Starts with an old status part, which has to be replaced: the count of " <<" below would be
    // 2 if the new one were merely appended.
    fen_set_titre(bureau, "qor - model <<old>>");
    taper("3M");
    std::string t = titre();
    EXPECT_EQ(t.rfind("qor - model <<0K=0M HM=(", 0), 0u) << t;
    EXPECT_EQ(compter(t, " <<"), 1u);
    EXPECT_EQ(t.substr(t.size() - 2), ">>");
    EXPECT_EQ(db_hidcom_commande(ctx(), DB_HC_MO_STATUS, 1), 1);
    fen_set_titre(bureau, "qor - other");
    // The title is rewritten only when the counters have moved, so a title set by someone else in
    // between survives this call.
    db_hidcom_titre(ctx());
    EXPECT_EQ(titre(), "qor - other") << "unchanged counters leave the title as it is";
    // The same code now turns the status off; a title without " <<" has nothing to lose.
    taper("3M");
    EXPECT_EQ(titre(), "qor - other");
    EXPECT_EQ(db_hidcom_commande(ctx(), DB_HC_MO_STATUS, 1), 0);
    fen_set_titre(bureau, "qor <<x");
    db_hidcom_titre(ctx());
    EXPECT_EQ(titre(), "qor") << "turned off, everything from \" <<\" goes";
    // Takes back the count added at the start, so the counters are balanced again before the
    // handle is released.
    bd_hm_compter(ctx(), h, -1);
    mm_decr_refc(ctx(), h);
}

TEST_F(Hidcom, HierarchyPrintsClassesAndTheirOwnSlots)
{
    std::string s = sortie([&] { db_hidcom_commande(ctx(), DB_HC_PRINT_HIER, 0); });
    /* OB first, its computed slot without a stored offset; descendants one level deeper, an indexed collection with its key. */
    EXPECT_EQ(s.rfind("OB (0) vec=PVEC, vob=NULL\n  0 999 _class\n  DATABASE (204) vec=PVEC, vob=NULL\n    1   0 is_ram\n", 0), 0u)
        << s.substr(0, 300);
    EXPECT_NE(s.find("\n    4  12 hvec_class (hname)\n"), std::string::npos);
    EXPECT_NE(s.find("\n  LOB ("), std::string::npos);
}

TEST_F(Hidcom, HeaderFilesListTheMetaModelUnderBothPrefixes)
{
    // One command writes both headers into the current directory, where they are read back by
    // their plain names.
    db_hidcom_commande(ctx(), DB_HC_PRINT_DICT, 0);
    std::string dict = lire("mmc_dict.h"), docs = lire("mmc_docs.h");
    EXPECT_EQ(dict.rfind("#ifndef __MMC_DICT\n#define __MMC_DICT\n\n#ifdef META_C\n\ntypedef struct\n{\n\tPMETA_COMP\t", 0), 0u);
    EXPECT_EQ(dict.substr(dict.size() - 8), "\n#endif\n");
    EXPECT_EQ(compter(dict, "{"), compter(dict, "}"));
    // "#if" also matches "#ifdef" and "#ifndef" but not "#endif", so equal counts mean that each
    // condition is closed.
    EXPECT_EQ(compter(dict, "#if"), compter(dict, "#endif"));
    for (const char* m : {"}\tZOQ_C;", "}\tFLQ_C;", "}\tZOQ_A;", "}\tFLQ_A;"}) EXPECT_EQ(compter(dict, m), 1u) << m;
    EXPECT_NE(dict.find("\t\tPMETA_ATTR\t"), std::string::npos);
    EXPECT_EQ(docs.rfind("#ifndef __MMC_DOCS\n#define __MMC_DOCS\n\n#ifdef META_EC\n", 0), 0u);
    for (const char* m : {"}\tZOQ_EC;", "}\tFLQ_EC;", "}\tZOQ_OP;", "}\tFLQ_OP;", "}\tZOQ_TL;", "}\tFLQ_TL;"})
        EXPECT_EQ(compter(docs, m), 1u) << m;
    /* Operations are listed under both prefixes whatever their screens' filters. */
    size_t ops = compter(docs, "\tPMETA_OPERATION\t");
    EXPECT_GT(ops, 0u);
    // Each operation appears once per prefix, so the total has to be even.
    EXPECT_EQ(ops % 2, 0u);
    // No temporary file may be left beside the finished header.
    EXPECT_FALSE(fs::exists("mmc_dict.h.tmp"));
}

TEST_F(Hidcom, ADatabaseInMemoryRefusesTheStorageCommands)
{
    // The beep count keeps growing, so each refusal is measured against this starting value.
    uint32_t bips = sys_beep_compte();
    db_hidcom_commande(ctx(), DB_HC_RPT, 0);
    EXPECT_EQ(sys_beep_compte(), bips + 1) << "BD_RPT beeps and asks nothing";
    db_hidcom_commande(ctx(), DB_HC_KILL_USER, 0);
    EXPECT_EQ(sys_beep_compte(), bips + 2);
    db_hidcom_commande(ctx(), DB_HC_XSCHEMA, 0);
    EXPECT_EQ(sys_beep_compte(), bips + 3);
    // The journal was emptied in the setup, so its last message comes from this test; the check
    // also protects back() from an empty journal.
    ASSERT_FALSE(gui_journal().empty());
    EXPECT_EQ(gui_journal().back().texte, "Open any schema from the Repository before issuing this command.");
    EXPECT_EQ(sortie([&] {
                  for (int32_t id : {DB_HC_PRINT_DDL, DB_HC_PRINT_DDL_DOC, DB_HC_PRINT_META, DB_HC_PRINT_CHK_FK})
                      db_hidcom_commande(ctx(), id, 0);
              }),
              "");
}

/* A storage table of the concept "table" holding two of its attributes: comments carry the
** program's labels, and the meta-model listing comments out the attributes it does not hold. */
TEST_F(Hidcom, SchemaPrintTakesLabelsAndListsTheMetaModelBesideTheTables)
{
    const meta_comp* c = comp("table");
    // Built by hand: the schema ends up owning the class and slots, while the types stay owned by
    // locals that live until the end of the test. The other links are plain pointers, which stay
    // valid when a unique_ptr is moved because the object keeps its address.
    xvq_schema schema;
    auto odbc = std::make_unique<xvq_odbc_type>();
    odbc->hname = "VARCHAR";
    odbc->flags = 1;
    auto xt = std::make_unique<xvq_xtype>();
    xt->hxodbc_type = odbc.get();
    auto xc = std::make_unique<xvq_xclass>();
    xc->number = c->numero;
    xc->hname = c->oracle;
    xc->hclass = classe("table");
    schema.par_numero[xc->number] = xc.get();
    // Only two attributes get a column. alteredts, number 022502 between them, is left out so that
    // the meta-model listing has something to comment out.
    for (const char* a : {"alias", "audit"}) {
        auto x = std::make_unique<xvq_xslot>();
        x->hxclass = xc.get();
        x->number = attr("table", a)->numero;
        x->hname = attr("table", a)->oracle;
        x->hmap_slot = slot("table", a);
        x->hxtype = xt.get();
        // Becomes the length in the column type, VARCHAR(30).
        x->precision = 30;
        xc->hvec_xslot.push_back(x.get());
        xc->hvec_xslot_base_by_name.push_back(x.get());
        schema.xslots.push_back(std::move(x));
    }
    schema.xclasses.push_back(std::move(xc));
    std::string s = sortie([&] { bd_print_ddl_schema(ctx(), &schema, 0, bd(), BD_DDL_TABLES | BD_DDL_COMMENTS); });
    EXPECT_EQ(s, "CREATE TABLE tTable\n(\n\tcAlias VARCHAR(30),\n\tcAudit VARCHAR(30)\n);\n\n"
                 "COMMENT ON TABLE tTable IS 'table'\n"
                 "COMMENT ON COLUMN tTable.cAlias IS 'alias'\n"
                 "COMMENT ON COLUMN tTable.cAudit IS 'audit'\n\n");
    std::string m = sortie([&] { bd_print_ddl_schema(ctx(), &schema, 0, bd(), BD_DDL_META); });
    EXPECT_NE(m.find("    TABLE_ADD,          022500,        /*             table                tTable                */\n"
                     "                        022501,        /* IDENT       alias                cAlias                */\n"
                     "/*                      022502,      *//* PKDATE      alteredts            cAlteredts            */\n"
                     "                        022503,        /* UINT        audit                cAudit                */\n"),
              std::string::npos)
        << m;
    // A line with number zero closes the list.
    EXPECT_NE(m.find("                        000000,\n\n"), std::string::npos);
}

/* The documentation is meant for a shared repository; the database in memory stands in for one here. */
TEST_F(Hidcom, MetaModelDocumentationListsStoredAttributesThenPossibleValues)
{
    uint16_t& is_ram = db_rec<db_corps_database>(bd(), bd()->racine)->is_ram;
    uint16_t garde = is_ram;
    // Lets the command past the refusal that a database in memory gets.
    is_ram = 0;
    // The first run receives no file name and serves only to check what the dialog asked; the
    // second is given doc.txt.
    fic_script_ajouter(nullptr);
    db_hidcom_commande(ctx(), DB_HC_XSCHEMA, 0);
    EXPECT_EQ(fic_script_derniere_demande().titre, "Specify a name for the Repository Meta-Model Documentation");
    fic_script_ajouter("doc.txt");
    db_hidcom_commande(ctx(), DB_HC_XSCHEMA, 0);
    // Restored before the checks, since a failed ASSERT leaves the test at once and the teardown
    // must find the real value.
    is_ram = garde;
    std::string doc = lire("doc.txt");
    /* Tables by storage name with their labels, each with its key; a name of 4 to 7 characters takes two tabs. */
    EXPECT_NE(doc.find("\ntAction\t\taction\n\n    K\t\t\t\tNUMBER(10, 0)\t\tkey\n"), std::string::npos);
    EXPECT_NE(doc.find("\n    cNom\t\t\tBD_IDENT\t\t\tname\n"), std::string::npos);
    /* A long value says where it is kept; a boolean's type has no filling tabs. */
    EXPECT_NE(doc.find("\n    cNotice\t\t\tHOB\t\t\t\tcomment\n        value is actually stored in \"tLongTxt\"\n"),
              std::string::npos);
    EXPECT_NE(doc.find("\n    cVisible\t\tBD_BOOL, 0 or 1\t\tvisible\n"), std::string::npos);
    // Marks where the second report starts; the later searches begin here so that they cannot
    // match the table report.
    size_t valeurs = doc.find("\n----------------------------------------------------------------------\n\n"
                              "VALUES Report\n\n"
                              "----------------------------------------------------------------------\n\n");
    ASSERT_NE(valeurs, std::string::npos);
    // A missing reference fails here as well, because find then returns npos, the largest value.
    EXPECT_LT(doc.find("see VALUES report for possible values.\n"), valeurs);
    EXPECT_EQ(doc.find("    K\t", valeurs), std::string::npos) << "no key lines among the values";
    EXPECT_NE(doc.find("        Possible Values :\n            0\t\t\t", valeurs), std::string::npos);
}

TEST_F(Hidcom, WithoutCurrentDatabaseNothingRuns)
{
    bd_base* garde = courante;
    // The database itself stays open and reachable through bd(), so its trace bits can still be
    // watched.
    courante = nullptr;
    uint32_t& trace = db_rec<db_corps_database>(bd(), bd()->racine)->trace;
    trace = 0;
    // Would turn the trace on if the menu opened, which makes the 0 below meaningful.
    gui_repondre_menu(DB_HC_TRACE_TRANS);
    taper("1D");
    EXPECT_EQ(trace, 0u);
    // Goes through every identifier from DB_HC_EXPLORE up to but not including DB_HC_FIN, both
    // asking and running.
    for (int32_t id = DB_HC_EXPLORE; id < DB_HC_FIN; ++id) {
        EXPECT_EQ(db_hidcom_commande(ctx(), id, 1), 0) << id;
        EXPECT_EQ(db_hidcom_commande(ctx(), id, 0), 0) << id;
    }
    EXPECT_EQ(menu_est_marque(db_hidcom_menu_handle(), DB_HC_TRACE_TRANS), 0);
    // Put back before the teardown, which should find the fixture as it was set up.
    courante = garde;
}

} // namespace
