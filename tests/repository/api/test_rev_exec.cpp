/*
** Reverse runs over a test reverse block: an extraction file of tables,
** columns, merged text rows and checks (fixtures extraction/catalogue*.txt)
** becomes occurrences found or made by their keys, with value maps, options,
** required references, record kinds and callbacks; a malformed file stops
** the run and the caller's rollback keeps nothing; the live source reads the
** same records from a fake SQL call layer, rowset by rowset.
*/
#include "modele_repi_test.h"

#include "platform/base/es.h"
#include "platform/base/mm.h"
#include "platform/base/gui/attente.h"
#include "platform/base/gui/gui.h"
#include "platform/base/gui/gui_script.h"
#include "platform/base/vec.h"
#include "platform/winsvc/journal.h"
#include "repository/api/rev.h"
#include "repository/api/rev_source_sql.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>

namespace {

/* ---- the test reverse block ------------------------------------------------ */

const rev_correspondance OUI_NON[] = {{"Y", 1}, {"N", 0}, {nullptr, 0}};
// The null text entry ends the map. NOT NULL is eight characters, just the length the NULLS field
// allows, so a longer spelling needs a longer field too.
const rev_correspondance NULLITE[] = {{"NOT NULL", 0}, {"NULL", 1}, {nullptr, 0}};

// Global because the record callback is a plain function with no test object at hand.
// RevExec::SetUp sets both counts back to zero, so they hold the calls of one test only.
struct appels_rappel {
    int phase0 = 0, phase1 = 0;
} appels;

// Counts its calls by phase, so a test can tell a record that was begun from one that was carried
// to its end. The parameter 77 is the one written beside this callback in the CHECK record
// description, which shows that the run hands it over unchanged.
int32_t rappel_check(bd_base*, ii*, int32_t phase, uint32_t parametre, void*)
{
    EXPECT_EQ(parametre, 77u);
    (phase ? appels.phase1 : appels.phase0)++;
    return 1;
}

// Describes one reverse block and owns the arrays behind it. The record descriptions point into
// the field vectors, and the rev_bloc points into enregs and metas, so this object must outlive
// the run. A test that inserts a field may move the vector's storage, and must then set champs and
// nb_champs of that record again.
struct bloc_test {
    std::vector<void*>& metas;
    OccTest& t;
    // Gives an attribute's place as a byte offset into the table of meta pointers, not as an
    // index: with 8-byte pointers the entry at index 2 gives 16. An attribute that is not in the
    // table gives -1.
    int16_t off(const char* c, const char* a)
    {
        const meta_attr* m = t.attr(c, a);
        for (size_t i = 0; i < metas.size(); i++)
            if (metas[i] == m) return int16_t(i * sizeof(void*));
        return -1;
    }

    std::vector<cible_champ_rev> utilisateur, table, colonne, texte, check, index;
    // The order is part of the contract with the live tests, whose queries name a record by its
    // index here: 0 TABLE, 1 COLUMN, 2 TEXT, 3 CHECK, 4 INDEX, 5 USER. Tests that change the
    // columns' description also rely on COLUMN being at 1.
    std::vector<cible_enreg_rev> enregs;

    explicit bloc_test(std::vector<void*>& m, OccTest& o) : metas(m), t(o)
    {
        utilisateur = {{"NAME", nullptr, {off("user", "nom")}, 30, 1}};
        // The second member changes meaning with the flags: a value map for TEMP, the name of a
        // user-defined property for STORAGE, and a function in the callback fields that some tests
        // add. OWNER is marked as required, unlike the other fields here.
        table = {{"NAME", nullptr, {off("table", "nom")}, 30, 1},
                 {"OWNER", nullptr, {off("table", "le_user")}, 30, 1 | REV_CHAMP_REQUIS},
                 {"TEMP", OUI_NON, {off("table", "est_temporaire")}, 1, 1},
                 {"COMMENT", nullptr, {off("table", "notice")}, 2000, 1 | REV_CHAMP_TEXTE},
                 {"STORAGE", "stockage", {0}, 40, REV_CHAMP_PROPRIETE}};
        // TABLE and NAME come first because they make up the column's key. Tests insert their
        // callbacks at index 2, between this key and the plain values LEN and NULLS, so moving
        // these fields changes what those callbacks see.
        colonne = {{"TABLE", nullptr, {off("colonne", "le_table")}, 30, 1},
                   {"NAME", nullptr, {off("colonne", "nom")}, 30, 1},
                   {"LEN", nullptr, {off("colonne", "longueur")}, 5, 1},
                   {"NULLS", NULLITE, {off("colonne", "null_poss")}, 8, 1 | REV_CHAMP_SANS_CASSE}};
        // Both fields lead to attributes of the table itself: the first finds the table by its
        // name, the second gathers the rows' lines in its notice.
        texte = {{"TABLE", nullptr, {off("table", "nom")}, 30, 1},
                 {"LINE", nullptr, {off("table", "notice")}, 80, 1 | REV_CHAMP_CONCAT | REV_CHAMP_LIGNES}};
        // The 3 shifted by 28 ties CODE to option 3, which the caller turns on with bit 2 of the
        // options (1u << 2). With that bit clear the check is still made, but its alias stays
        // null.
        check = {{"TABLE", nullptr, {off("contrainte", "le_table")}, 30, 1 | REV_CHAMP_REQUIS},
                 {"NAME", nullptr, {off("contrainte", "nom")}, 30, 1},
                 {"CODE", nullptr, {off("contrainte", "alias")}, 30, 1 | (3u << 28)},
                 {"DEF", nullptr, {off("contrainte", "definition")}, 200, 1}};
        index = {{"NAME", nullptr, {off("index", "nom")}, 30, 1}};
        // Built last, because it takes the address and size of each field vector. The number
        // before the flags is the record's kind: CHECK is 1 and INDEX is 5, so a genres mask of 1u
        // << 1 takes checks and drops indexes. Records of kind -1 are applied even when the mask
        // is 0.
        enregs = {
            {"TABLE", nullptr, 0, table.data(), 5, off("table", "cle"), -1, REV_ENREG_PAR_CLE},
            {"COLUMN", nullptr, 0, colonne.data(), 4, off("colonne", "cle"), -1, REV_ENREG_PAR_CLE},
            {"TEXT", nullptr, 0, texte.data(), 2, off("table", "cle"), -1,
             REV_ENREG_PAR_CLE | REV_ENREG_TROUVER | REV_ENREG_FUSION},
            {"CHECK", reinterpret_cast<const void*>(&rappel_check), 77, check.data(), 4, off("contrainte", "cle"), 1, 0},
            {"INDEX", nullptr, 0, index.data(), 1, off("index", "cle"), 5, 0},
            {"USER", nullptr, 0, utilisateur.data(), 1, off("user", "cle"), -1, REV_ENREG_PAR_CLE},
        };
    }

    // Fills a block for a run from a file. The caller adds the source: either entree, or the
    // REV_DIRECT flag with its queries. The block holds only pointers into this object and may be
    // changed freely before the run.
    rev_bloc bloc(bd_base* db, ii* racine)
    {
        rev_bloc b{};
        b.db = db;
        b.metas = metas.data();
        b.limite_services = 248;
        b.racine = racine;
        b.enregs = enregs.data();
        b.nb_enregs = int32_t(enregs.size());
        b.mot_enreg = "RECORD";
        b.marque_fin_texte = "_vq_e_o_t_";
        b.genres = 1u << 1;   /* checks yes, indexes no */
        b.flags = REV_NOM_CODE;
        return b;
    }
};

// QOR_TEST_FIXTURES must be set in the environment: getenv answers null otherwise, and a
// std::string cannot be built from a null pointer.
std::string chemin_fixture(const char* nom)
{
    return std::string(std::getenv("QOR_TEST_FIXTURES")) + "/extraction/" + nom;
}

// Gives the tests an empty schema, a transaction around each run and readers that turn occurrences
// into short strings. What a test expects is then a plain list, compared in the order in which the
// links are enumerated.
struct RevExec : ModeleRepiTest {
    void SetUp() override
    {
        ModeleRepiTest::SetUp();
        // A function-local static is initialised once, so the headless display starts with the
        // first test and is shared by the later ones in the same process.
        static bool gui = (gui_init(ctx(), "headless"), true);
        (void)gui;
        schema_vide();
        terminer();
        // Only the source of each entry is kept. The hook goes in after the schema is prepared, so
        // the list starts empty for the test's own runs. It captures this fixture, which is why
        // TearDown must remove it.
        journal_set_sortie([this](const char* source, int, const std::string&) { journal.push_back(source); });
        appels = {};
    }
    void TearDown() override
    {
        // Removed first, while the fixture still exists: the lambda writes into its journal
        // member, and a later entry would otherwise reach a destroyed object.
        journal_set_sortie(nullptr);
        ModeleRepiTest::TearDown();
    }

    /* One run in a named transaction: committed when it answered 1, rolled back otherwise. */
    int executer(rev_bloc& b)
    {
        // The cell is local, so callbacks cannot reach the run through it. Tests whose callbacks
        // need the state call rev_exec themselves with a cell they can share.
        rev_etat* cellule = nullptr;
        bd_log_debut_nommer(base, "reverse");
        int r = 0;
        try {
            r = rev_exec(&cellule, &b);
        } catch (...) {
            // An error must not leave the named transaction open, or the next run in the test
            // would start inside it. The exception goes on, so that code_leve in the caller can
            // read its code.
            bd_log_rollback(base);
            throw;
        }
        EXPECT_EQ(cellule, nullptr) << "the state lives only while the run does";
        if (r) {
            try {
                // The end of the transaction may raise as well, when the base refuses what the run
                // wrote. That case has its own handler, because the refusals must be listed before
                // anything is undone.
                bd_log_fin2(base, 0);
            } catch (...) {
                // The list of errors is read before the rollback below, while the transaction they
                // belong to is still there. A null handle skips the loop, and an error without a
                // class or attribute is shown with a question mark.
                hmem v = bd_log_erreurs(base, 0);
                for (uint32_t i = 0; v && i < vec_get_nb(ctx(), v); i++) {
                    bd_erreur er;
                    vec_trf(ctx(), v, i, &er);
                    ADD_FAILURE() << er.code << " " << (er.feuille ? er.feuille->nom : "?") << "."
                                  << (er.attribut ? er.attribut->nom : "?");
                }
                bd_log_rollback(base);
                throw;
            }
        }
        else bd_log_rollback(base);
        // Zero is handed back as an ordinary answer, with the work already rolled back. A test
        // that wants to look at what a stopped run had written must therefore manage the
        // transaction itself.
        return r;
    }
    // Runs the whole catalogue block over one fixture file. The flags are added to those of the
    // block, while options and genres replace what it holds; a genres of 0 leaves out both checks
    // and indexes.
    int depuis_fichier(const char* nom, uint32_t options = 0, uint32_t flags = 0, uint32_t genres = 1u << 1)
    {
        es_flux flux{};
        // EXPECT rather than ASSERT, since the fatal form returns without a value and cannot be
        // used in a function that returns an int.
        EXPECT_EQ(es_ouvrir2(ctx(), nullptr, &flux, ES_FICHIER, ES_F_LIRE, chemin_fixture(nom).c_str(), nullptr), 0);
        // Closes the stream on each way out, including an exception from executer. Because it is
        // declared before the block, it runs after the block's description has gone.
        a_la_sortie fermer([&] { es_fermer2(ctx(), &flux); });
        bloc_test d(metas, *this);
        rev_bloc b = d.bloc(base, &schema);
        b.entree = &flux;
        b.options = options;
        b.flags |= flags;
        b.genres = genres;
        // Cleared here so that alertes() gives the messages of this run alone.
        gui_journal_effacer();
        return executer(b);
    }

    // Reads any attribute as text, so that numbers, texts and nulls compare alike: a null value
    // comes out as "<null>" in the tests below.
    std::string lire(const ii& o, const char* c, const char* a)
    {
        bd_valeur v{};
        bdut_consulter(base, &o, attr(c, a), &v);
        return texte(v);
    }
    /* "name:attribute" of each occurrence linked through `lien`. */
    std::vector<std::string> liste(const ii& o, const char* c, const char* lien, const char* ce, const char* a)
    {
        std::vector<std::string> t;
        for (db_objet x : enumerer(0, &o, attr(c, lien))) {
            ii y = occ(x);
            t.push_back(lire(y, ce, "nom") + ":" + lire(y, ce, a));
        }
        return t;
    }
    ii occ(db_objet o) const { return ii{0, bd_type_ii(), o, 0}; }
    // Compares the exact spelling, letter case included, unlike the run's own search by key. When
    // two tables have the name the first one enumerated is given, and when none has it the answer
    // is an empty ii.
    ii table_nommee(const char* nom)
    {
        for (db_objet x : enumerer(0, &schema, attr("repres_velq", "les_table")))
            if (lire(occ(x), "table", "nom") == nom) return occ(x);
        return {};
    }
    // The texts are joined with nothing between them, so a test that expects one message also
    // fails if a second one was shown.
    std::string alertes()
    {
        std::string t;
        for (const gui_trace& e : gui_journal())
            if (e.genre == "alerte") t += e.texte;
        return t;
    }

    std::vector<std::string> journal;
};

TEST_F(RevExec, AnExtractionFileBecomesOccurrences)
{
    ASSERT_EQ(depuis_fichier("catalogue.txt"), 1);
    EXPECT_EQ(journal, std::vector<std::string>{"QOR-REVERSE-BEGIN"});
    EXPECT_EQ(liste(projet, "projet", "les_user", "user", "nom_code"), (std::vector<std::string>{"sales:sales"}))
        << "a user goes under the project, the root's owner";
    EXPECT_EQ(liste(schema, "repres_velq", "les_table", "table", "nom_code"),
              (std::vector<std::string>{"CLIENT:CLIENT", "COMMANDE:COMMANDE"}))
        << "each table once, its name in nom_code too";
    ii client = table_nommee("CLIENT"), commande = table_nommee("COMMANDE");
    EXPECT_EQ(lire(client, "table", "est_temporaire"), "0");
    ii u{};
    EXPECT_TRUE(bdut_join(base, &client, attr("table", "le_user"), &u));
    EXPECT_EQ(lire(u, "user", "nom"), "sales");
    EXPECT_EQ(lire(commande, "table", "est_temporaire"), "1");
    EXPECT_EQ(lire(client, "table", "notice"), "Customers\nof the shop");
    bd_valeur stockage{};
    repi_get_udf_val(ctx(), "stockage", base, &client, &stockage);
    EXPECT_EQ(texte(stockage), "fast disks") << "a user-defined property of the project, defined on first use";
    repi_get_udf_val(ctx(), "stockage", base, &commande, &stockage);
    EXPECT_EQ(texte(stockage), "<null>");
    EXPECT_EQ(lire(commande, "table", "notice"), "first line\nsecond line\nthird line")
        << "three rows with one key merged into one text";
    EXPECT_EQ(liste(client, "table", "les_colonne", "colonne", "longueur"), (std::vector<std::string>{"ID:10", "NOM:40"}));
    EXPECT_EQ(liste(client, "table", "les_colonne", "colonne", "null_poss"), (std::vector<std::string>{"ID:0", "NOM:1"}))
        << "value map, letter case ignored";
    EXPECT_EQ(liste(commande, "table", "les_colonne", "colonne", "null_poss"), (std::vector<std::string>{"NO:0"}));
    // The file holds four COLUMN records: ID and NOM for CLIENT, NO for COMMANDE, and one that
    // names an unknown table. The first three make the count; the enumeration over the whole
    // schema would also show a column left outside any table.
    EXPECT_EQ(enumerer(II_ENUM_COMP, &schema, comp("colonne")).size(), 3u) << "no column made for an unknown table";

    EXPECT_EQ(liste(client, "table", "les_contrainte", "contrainte", "definition"),
              (std::vector<std::string>{"CK_ID:ID > 0"}));
    std::vector<db_objet> checks = enumerer(II_ENUM_COMP, &schema, comp("contrainte"));
    ASSERT_EQ(checks.size(), 1u) << "the check on an unknown table was made, then taken away";
    EXPECT_EQ(lire(occ(checks[0]), "contrainte", "nom_code"), "CK_ID") << "the name, in nom_code too";
    EXPECT_EQ(lire(occ(checks[0]), "contrainte", "alias"), "<null>") << "option 3 is off";
    // Both CHECK records reach phase 0, before the required table is found missing for one of
    // them. Only CK_ID goes on to phase 1, hence 2 and 1.
    EXPECT_EQ(appels.phase0, 2);
    EXPECT_EQ(appels.phase1, 1) << "no phase 1 for the record that was taken away";
    EXPECT_TRUE(enumerer(II_ENUM_COMP, &schema, comp("index")).empty()) << "a record kind not asked for is dropped";
}

/* A field callback between a column's key and its plain values: it sees
** the column whole (its table linked) and ends the record of column NOM. */
struct vu_par_rappel {
    // One "column:linked" or "column:alone" entry for each call, in the order of the calls.
    std::vector<std::string> tables;
} vus;

// Finds the attributes by name from the occurrence's own class, as it receives only the base and
// the occurrence. Any column but NOM answers non-zero and goes on to its next field.
int32_t rappel_colonne(bd_base* db, ii* occ, const char*, uint32_t, void*)
{
    const meta_comp* c = ii_to_pmcomp(db, occ->objet);
    const uint32_t filtre = bd_tool_filter(db->ctx);
    ii table{};
    bd_valeur nom{};
    bdut_consulter(db, occ, bd_pmattr_from_nom_tf(db->ctx, c, "nom", filtre), &nom);
    std::string t = bdut_join(db, occ, bd_pmattr_from_nom_tf(db->ctx, c, "le_table", filtre), &table) ? "linked" : "alone";
    // A text value holds a memory handle, not characters. Copying the handle's bytes out avoids
    // any assumption about the alignment or type of the value's storage.
    hmem h = 0;
    std::memcpy(&h, bd_val(&nom), sizeof h);
    // The characters are copied into a string before the value's reference is given up on the next
    // line. A null handle is read as an empty name.
    std::string n = h ? static_cast<const char*>(mm_ptr(db->ctx, h)) : "";
    bd_mem_incr_decr(db->ctx, &nom, 0);
    vus.tables.push_back(n + ":" + t);
    return n != "NOM";
}

TEST_F(RevExec, FieldsAfterTheKeyComeInOrderUpToOneThatEndsTheRecord)
{
    es_flux flux{};
    ASSERT_EQ(es_ouvrir2(ctx(), nullptr, &flux, ES_FICHIER, ES_F_LIRE, chemin_fixture("catalogue.txt").c_str(), nullptr), 0);
    a_la_sortie fermer([&] { es_fermer2(ctx(), &flux); });
    bloc_test d(metas, *this);
    // Index 2 puts the callback after TABLE and NAME and before LEN and NULLS. The insertion can
    // move the vector, so the record's pointer and count are set again just below; without that
    // the run would read the old storage and only four fields.
    d.colonne.insert(d.colonne.begin() + 2, {"SEEN", reinterpret_cast<const void*>(&rappel_colonne), {0}, 1, REV_CHAMP_RAPPEL});
    d.enregs[1].champs = d.colonne.data();
    d.enregs[1].nb_champs = int16_t(d.colonne.size());
    rev_bloc b = d.bloc(base, &schema);
    b.entree = &flux;
    vus = {};
    ASSERT_EQ(executer(b), 1);
    EXPECT_EQ(vus.tables, (std::vector<std::string>{"ID:linked", "NOM:linked", "NO:linked"}))
        << "a callback after the key finds the new column in its table";
    ii client = table_nommee("CLIENT");
    // LEN follows the callback, so the 0 answered for NOM stops its 40 from being written, while
    // ID keeps its 10.
    EXPECT_EQ(liste(client, "table", "les_colonne", "colonne", "longueur"), (std::vector<std::string>{"ID:10", "NOM:<null>"}))
        << "the values after the callback that ended the record are not written";
}

/* A field callback that asks to come before the key's links: it sees the
** new column outside its table, and the table it waits for; it takes the
** column NOM away and ends the record of column NO. */
struct avant_liens_vus {
    // The run's own cell: the test gives its address to rev_exec, and the callback reads the state
    // from it during the run to ask which link is waiting.
    rev_etat* cellule = nullptr;
    std::vector<std::string> vus;
} avant;

// Records "name:state", followed by the name of the awaited table if there is one, such as
// "ID:alone:CLIENT". It acts differently by name: ID goes on, NOM is destroyed, and NO only ends
// its record.
int32_t rappel_avant_liens(bd_base* db, ii* occ, const char*, uint32_t, void*)
{
    const meta_comp* c = ii_to_pmcomp(db, occ->objet);
    const uint32_t filtre = bd_tool_filter(db->ctx);
    const meta_attr* le_table = bd_pmattr_from_nom_tf(db->ctx, c, "le_table", filtre);
    ii table{}, attendue{};
    bd_valeur nom{};
    bdut_consulter(db, occ, bd_pmattr_from_nom_tf(db->ctx, c, "nom", filtre), &nom);
    hmem h = 0;
    std::memcpy(&h, bd_val(&nom), sizeof h);
    std::string n = h ? static_cast<const char*>(mm_ptr(db->ctx, h)) : "";
    bd_mem_incr_decr(db->ctx, &nom, 0);
    std::string t = bdut_join(db, occ, le_table, &table) ? "linked" : "alone";
    // The join just above reads only links already made. This question goes to the run instead,
    // which knows the table the key found and has not yet joined; with no waiting link nothing is
    // added to the text.
    if (rev_lien_attendu(avant.cellule, occ, le_table, &attendue)) {
        bd_valeur v{};
        bdut_consulter(db, &attendue, bd_pmattr_from_nom_tf(db->ctx, ii_to_pmcomp(db, attendue.objet), "nom", filtre), &v);
        std::memcpy(&h, bd_val(&v), sizeof h);
        t += std::string(":") + (h ? static_cast<const char*>(mm_ptr(db->ctx, h)) : "");
        bd_mem_incr_decr(db->ctx, &v, 0);
    }
    avant.vus.push_back(n + ":" + t);
    if (n == "NOM") {
        bdut_detruire(db, occ);
        // The run shares this ii, so it is emptied after the destruction. Otherwise it would still
        // name an object that no longer exists when the run comes to the waiting links.
        ii_poser(occ, 0);
        return 0;
    }
    return n != "NO";
}

TEST_F(RevExec, ACallbackBeforeTheKeysLinksFindsThemWaiting)
{
    es_flux flux{};
    ASSERT_EQ(es_ouvrir2(ctx(), nullptr, &flux, ES_FICHIER, ES_F_LIRE, chemin_fixture("catalogue.txt").c_str(), nullptr), 0);
    a_la_sortie fermer([&] { es_fermer2(ctx(), &flux); });
    bloc_test d(metas, *this);
    // Same place in the record as an ordinary callback, after the key's two fields. Only the
    // second flag makes it come before the links, so "alone" here against "linked" in the earlier
    // test is the effect of that flag.
    d.colonne.insert(d.colonne.begin() + 2, {"SEEN", reinterpret_cast<const void*>(&rappel_avant_liens), {0}, 1,
                                             REV_CHAMP_RAPPEL | REV_CHAMP_AVANT_LIENS});
    d.enregs[1].champs = d.colonne.data();
    d.enregs[1].nb_champs = int16_t(d.colonne.size());
    rev_bloc b = d.bloc(base, &schema);
    b.entree = &flux;
    avant = {};
    // The transaction is opened by hand rather than by executer, because the callback needs the
    // run's state through avant.cellule.
    bd_log_debut_nommer(base, "reverse");
    ASSERT_EQ(rev_exec(&avant.cellule, &b), 1);
    bd_log_fin2(base, 0);
    EXPECT_EQ(avant.vus, (std::vector<std::string>{"ID:alone:CLIENT", "NOM:alone:CLIENT", "NO:alone:COMMANDE"}))
        << "the callback comes before the column joins its table, and the run says which table it waits for";
    ii client = table_nommee("CLIENT"), commande = table_nommee("COMMANDE");
    EXPECT_EQ(liste(client, "table", "les_colonne", "colonne", "longueur"), (std::vector<std::string>{"ID:10"}))
        << "a column the callback took away is never linked";
    EXPECT_EQ(liste(commande, "table", "les_colonne", "colonne", "null_poss"), (std::vector<std::string>{"NO:<null>"}))
        << "a record the callback ended keeps its key whole, without the values after the callback";
    ii rien{};
    EXPECT_EQ(rev_lien_attendu(nullptr, &client, attr("colonne", "le_table"), &rien), 0) << "no run, nothing waits";
}

/* A record whose key's links wait for its end: its field callbacks and its
** record callback see the new column outside its table, the table it waits
** for at hand, and the run in progress; the column joins its table after. */
int32_t champ_avant_fin(bd_base* db, ii* occ, const char*, uint32_t, void*)
{
    // Passes on the answer as well, so NOM is still destroyed and NO still ends its record. The
    // name and parameter it gives are placeholders that the other callback does not read.
    return rappel_avant_liens(db, occ, "", 0, nullptr);
}

// Looks at the occurrence in phase 1 only, when the fields have been applied. The answer of the
// shared callback is dropped and 1 returned; in this test only ID comes this far, so no occurrence
// is destroyed here.
int32_t enreg_avant_fin(bd_base* db, ii* occ, int32_t phase, uint32_t, void*)
{
    if (phase == 1) {
        EXPECT_EQ(rev_en_cours(), avant.cellule) << "the run in progress is the one applying the record";
        rappel_avant_liens(db, occ, "", 0, nullptr);
    }
    return 1;
}

TEST_F(RevExec, ARecordsKeyLinksCanWaitForItsEnd)
{
    es_flux flux{};
    ASSERT_EQ(es_ouvrir2(ctx(), nullptr, &flux, ES_FICHIER, ES_F_LIRE, chemin_fixture("catalogue.txt").c_str(), nullptr), 0);
    a_la_sortie fermer([&] { es_fermer2(ctx(), &flux); });
    bloc_test d(metas, *this);
    // Added at the end this time, so LEN and NULLS are written before the callback can end the
    // record. That is why NO keeps its null_poss of 0 here, where the callback placed before the
    // values left it null.
    d.colonne.push_back({"SEEN", reinterpret_cast<const void*>(&champ_avant_fin), {0}, 1, REV_CHAMP_RAPPEL});
    d.enregs[1].champs = d.colonne.data();
    d.enregs[1].nb_champs = int16_t(d.colonne.size());
    d.enregs[1].rappel = reinterpret_cast<const void*>(&enreg_avant_fin);
    d.enregs[1].flags |= REV_ENREG_LIENS_A_LA_FIN;
    rev_bloc b = d.bloc(base, &schema);
    b.entree = &flux;
    avant = {};
    EXPECT_EQ(rev_en_cours(), nullptr);
    bd_log_debut_nommer(base, "reverse");
    ASSERT_EQ(rev_exec(&avant.cellule, &b), 1);
    bd_log_fin2(base, 0);
    EXPECT_EQ(rev_en_cours(), nullptr) << "no run in progress once it ends";
    /* NOM is taken away by the field's callback, NO's record ended there: neither reaches its end. */
    EXPECT_EQ(avant.vus, (std::vector<std::string>{"ID:alone:CLIENT", "ID:alone:CLIENT", "NOM:alone:CLIENT",
                                                   "NO:alone:COMMANDE"}));
    ii client = table_nommee("CLIENT"), commande = table_nommee("COMMANDE");
    EXPECT_EQ(liste(client, "table", "les_colonne", "colonne", "longueur"), (std::vector<std::string>{"ID:10"}))
        << "the column joins its table at the record's end, its values written before";
    EXPECT_EQ(liste(commande, "table", "les_colonne", "colonne", "null_poss"), (std::vector<std::string>{"NO:0"}))
        << "a record its last field ended still links its key";
}

/* Two runs of one block shape: what a run reads once of a field's path
** belongs to that run. */
TEST_F(RevExec, EachRunReadsItsOwnBlocksPaths)
{
    // The first run writes LEN to longueur and leaves nb_decimale null. Its tables and columns are
    // committed, so the second run finds them by key and only the target of LEN differs.
    ASSERT_EQ(depuis_fichier("catalogue.txt"), 1);
    ii client = table_nommee("CLIENT");
    EXPECT_EQ(liste(client, "table", "les_colonne", "colonne", "nb_decimale"), (std::vector<std::string>{"ID:<null>", "NOM:<null>"}));
    es_flux flux{};
    ASSERT_EQ(es_ouvrir2(ctx(), nullptr, &flux, ES_FICHIER, ES_F_LIRE, chemin_fixture("catalogue.txt").c_str(), nullptr), 0);
    a_la_sortie fermer([&] { es_fermer2(ctx(), &flux); });
    bloc_test d(metas, *this);
    // Only the path of field 2 changes; names, counts and flags stay as they were. If a path read
    // for the first run were used again, the lengths would go to longueur once more and
    // nb_decimale would remain null.
    d.colonne[2].pas[0] = d.off("colonne", "nb_decimale");
    rev_bloc b = d.bloc(base, &schema);
    b.entree = &flux;
    b.genres = 0;   /* checks are not found by key: a second run would make them twice */
    ASSERT_EQ(executer(b), 1);
    EXPECT_EQ(liste(client, "table", "les_colonne", "colonne", "nb_decimale"), (std::vector<std::string>{"ID:10", "NOM:40"}))
        << "the second run writes the length where its own block says";
}

/* What a column's callback does to its table while the run goes on, and
** what it sees: whether each column was put under the table a find by key
** in the index answers at that moment. */
enum class geste { renommer, detruire, jumeau };
// The gesture to make, the fixture whose helpers make it, and what was seen. Callbacks receive no
// test object, so each case fills this global before its run.
struct temoin {
    geste g;
    ModeleRepiTest* t;
    std::vector<std::string> vus;
} temoin_table{geste::renommer, nullptr, {}};

// First compares the table the run chose with the one the index gives, then makes its gesture
// once, at column ID of CLIENT. The comparison comes first on purpose: it judges the run's choice
// before this call disturbs anything.
int32_t rappel_geste(bd_base* db, ii* occ, const char*, uint32_t, void*)
{
    ModeleRepiTest& t = *temoin_table.t;
    ii table{}, selon_index{};
    EXPECT_TRUE(bdut_join(db, occ, t.attr("colonne", "le_table"), &table));
    std::string nom = t.lire_texte(*occ, t.attr("colonne", "nom")), nom_table = t.lire_texte(table, t.attr("table", "nom"));
    hmem h = 0;
    // The index is searched with an identifier made from the name, not with raw text. The handle
    // belongs to this function and is released as soon as the search is over.
    str_to_ident(db->ctx, &h, nom_table.c_str());
    bdut_find_in_index(db, &t.schema, bd_find_pmcoll_type_ordre(db->ctx, t.comp("table"), 1, 2), &selon_index, &h);
    mm_decr_refc(db->ctx, h);
    temoin_table.vus.push_back(nom + (selon_index.objet == table.objet ? ":as the index says" : ":elsewhere"));
    if (nom != "ID" || nom_table != "CLIENT") return 1;
    switch (temoin_table.g) {
    case geste::renommer:
        t.poser(table, "table", "nom", "CUSTOMER");
        return 1;
    case geste::detruire:
        bdut_detruire(db, &table);
        // The column being read goes with its table, so the record must end here; answering 1
        // would let the run write LEN to an occurrence that is gone.
        return 0;
    case geste::jumeau:
        t.table("CLIENT");
        return 1;
    }
    return 1;
}

TEST_F(RevExec, AKeyFoundAgainIsTheOneTheIndexWouldGiveNow)
{
    struct cas {
        geste g;
        std::vector<std::string> vus;
        size_t colonnes;
        const char* pourquoi;
    };
    // Each count follows from what becomes of NOM. Renamed: ID under CUSTOMER and NO make 2.
    // Destroyed: only NO is left, 1. Second CLIENT: all three columns find a table, 3.
    const cas CAS[] = {
        {geste::renommer, {"ID:as the index says", "NO:as the index says"}, 2,
         "CLIENT renamed: its column NOM finds no table"},
        {geste::detruire, {"ID:as the index says", "NO:as the index says"}, 1,
         "CLIENT destroyed with its column ID: NOM finds no table"},
        {geste::jumeau, {"ID:as the index says", "NOM:as the index says", "NO:as the index says"}, 3,
         "a second CLIENT made: NOM goes under the one the index gives"},
    };
    for (const cas& c : CAS) {
        es_flux flux{};
        ASSERT_EQ(es_ouvrir2(ctx(), nullptr, &flux, ES_FICHIER, ES_F_LIRE, chemin_fixture("catalogue.txt").c_str(), nullptr), 0);
        a_la_sortie fermer([&] { es_fermer2(ctx(), &flux); });
        bloc_test d(metas, *this);
        d.colonne.insert(d.colonne.begin() + 2, {"SEEN", reinterpret_cast<const void*>(&rappel_geste), {0}, 1, REV_CHAMP_RAPPEL});
        d.enregs[1].champs = d.colonne.data();
        d.enregs[1].nb_champs = int16_t(d.colonne.size());
        rev_bloc b = d.bloc(base, &schema);
        b.entree = &flux;
        temoin_table = {c.g, this, {}};
        rev_etat* cellule = nullptr;
        // The transaction is kept open after the run so that the columns can be counted, then
        // rolled back in all three cases. Each case thus starts from the same empty schema.
        bd_log_debut_nommer(base, "reverse");
        // Not fatal, so that the rollback at the end of the loop is reached even when this check
        // fails.
        EXPECT_EQ(rev_exec(&cellule, &b), 1);
        EXPECT_EQ(temoin_table.vus, c.vus) << c.pourquoi;
        EXPECT_EQ(enumerer(II_ENUM_COMP, &schema, comp("colonne")).size(), c.colonnes) << c.pourquoi;
        bd_log_rollback(base);
    }
}

/* What column B's callback does to the other columns of its new table
** while the run goes on: the table's columns are then found by key as the
** index would find them, whatever the run remembers of what it put there. */
enum class geste_colonne { rien, renommer, detruire, ajouter };
// run is the address of the test's cell, not the state itself, since the case is set up before
// rev_exec has made any state to point to.
struct temoin_colonnes {
    geste_colonne g;
    ModeleRepiTest* t;
    rev_etat** run;
    /* Per name after the gesture: what the run's record says, where it knows. */
    std::vector<std::string> su;
} temoin_col{geste_colonne::rien, nullptr, nullptr, {}};

/* The run's answer for a column name under `table` beside the index's: "=" when they agree. */
void comparer_au_index(bd_base* db, const ii& table, const std::vector<std::string>& noms)
{
    ModeleRepiTest& t = *temoin_col.t;
    const meta_coll* cle = bd_find_pmcoll_type_ordre(db->ctx, t.comp("colonne"), 1, 2);
    // The answers are gathered in one pass and compared in a second one. Asking the index between
    // two names would end the run's knowledge, and the later names would all come out as unknown.
    std::vector<int> connus;
    std::vector<db_objet> reponses;
    for (const std::string& nom : noms) {
        hmem h = 0;
        str_to_ident(db->ctx, &h, nom.c_str());
        ii x{};
        connus.push_back(rev_membre_trouver(*temoin_col.run, &table, cle, &h, &x));
        reponses.push_back(x.objet);
        mm_decr_refc(db->ctx, h);
        /* From the catalogue's text, padded as a CHAR column gives it, or
        ** with any of the white space the identifier's conversion trims: the same answer. */
        ii y{};
        const std::string padde = " \t" + nom + " \r\n\v\f";
        // Both ways of asking must agree, on the code as well as on the object. Comparing the code
        // matters too: a run that no longer knows must say so for the text as it does for the
        // identifier.
        EXPECT_EQ(rev_membre_trouver_texte(*temoin_col.run, &table, cle, t.attr("colonne", "nom")->pmtype, padde.c_str(), &y),
                  connus.back())
            << nom;
        EXPECT_EQ(y.objet, x.objet) << nom;
    }
    /* The index last: a find by key ends what the run may answer alone. */
    for (size_t i = 0; i < noms.size(); i++) {
        hmem h = 0;
        str_to_ident(db->ctx, &h, noms[i].c_str());
        ii x{};
        bdut_find_in_index(db, &table, cle, &x, &h);
        mm_decr_refc(db->ctx, h);
        // A negative answer means that the run cannot tell, which is not the same as knowing that
        // no such column exists. A name known to be absent has no object on either side and counts
        // as "=", as C and Z do when nothing is disturbed.
        temoin_col.su.push_back(noms[i] + (connus[i] < 0 ? ":unknown" : reponses[i] == x.objet ? ":=" : ":differs"));
    }
}

int32_t rappel_colonnes(bd_base* db, ii* occ, const char*, uint32_t, void*)
{
    ModeleRepiTest& t = *temoin_col.t;
    // Column B is the moment chosen because A is then already in the table and the later records
    // are still to come. The other columns pass through untouched, so the names are compared once
    // per run.
    if (t.lire_texte(*occ, t.attr("colonne", "nom")) != "B") return 1;
    ii table{};
    EXPECT_TRUE(bdut_join(db, occ, t.attr("colonne", "le_table"), &table));
    // Found by walking the table's links and comparing the exact name, not by key: a search by key
    // would itself end what the run remembers and spoil the case where nothing is done.
    ii a{};
    for (db_objet x : t.enumerer(0, &table, t.attr("table", "les_colonne")))
        if (t.lire_texte(ii{0, bd_type_ii(), x, 0}, t.attr("colonne", "nom")) == "A") a = ii{0, bd_type_ii(), x, 0};
    switch (temoin_col.g) {
    case geste_colonne::rien:
        break;
    case geste_colonne::renommer:
        t.poser(a, "colonne", "nom", "Z");
        break;
    case geste_colonne::detruire:
        bdut_detruire(db, &a);
        break;
    case geste_colonne::ajouter: {
        /* Named before it is linked: it joins the table as the run's own columns do. */
        ii c = t.creer("colonne", t.schema);
        t.poser(c, "colonne", "nom", "C");
        t.lier(c, "colonne", "le_table", table);
        break;
    }
    }
    // "a" checks that letter case is ignored, and "Z" and "C" are names that only some of the
    // gestures create. B is there to show whether an untouched column is still known after another
    // one has changed.
    comparer_au_index(db, table, {"A", "a", "B", "C", "Z"});
    return 1;
}

TEST_F(RevExec, ColumnsOfANewTableAreFoundAsTheIndexWouldFindThem)
{
    struct cas {
        geste_colonne g;
        std::vector<std::string> colonnes;
        std::vector<std::string> su;
        const char* pourquoi;
    };
    // One write from outside makes the run give up all it knew of that table's columns, B
    // included, and not only the name that was touched. From then on the search has to go through
    // the index.
    const std::vector<std::string> INCONNU = {"A:unknown", "a:unknown", "B:unknown", "C:unknown", "Z:unknown"};
    // The lengths tell which record reached which column. Undisturbed, the record for a (length 3)
    // lands on A, giving A:3; once A is renamed or destroyed, a:3 is a column of its own. With the
    // added C, C:5 shows that the file's later record found that occurrence.
    const cas CAS[] = {
        {geste_colonne::rien, {"A:3", "B:2", "z:4", "C:5"}, {"A:=", "a:=", "B:=", "C:=", "Z:="},
         "a finds A, letter case aside; the run knows the new table's columns"},
        {geste_colonne::renommer, {"Z:4", "B:2", "a:3", "C:5"}, INCONNU, "A renamed Z: a is new, z finds Z"},
        {geste_colonne::detruire, {"B:2", "a:3", "z:4", "C:5"}, INCONNU, "A destroyed: a is new"},
        {geste_colonne::ajouter, {"A:3", "B:2", "C:5", "z:4"}, INCONNU,
         "the C another writer put there is found, not made twice"},
    };
    for (const cas& c : CAS) {
        es_flux flux{};
        ASSERT_EQ(es_ouvrir2(ctx(), nullptr, &flux, ES_FICHIER, ES_F_LIRE, chemin_fixture("colonnes.txt").c_str(), nullptr), 0);
        a_la_sortie fermer([&] { es_fermer2(ctx(), &flux); });
        bloc_test d(metas, *this);
        d.colonne.insert(d.colonne.begin() + 2, {"SEEN", reinterpret_cast<const void*>(&rappel_colonnes), {0}, 1, REV_CHAMP_RAPPEL});
        d.enregs[1].champs = d.colonne.data();
        d.enregs[1].nb_champs = int16_t(d.colonne.size());
        rev_bloc b = d.bloc(base, &schema);
        b.entree = &flux;
        rev_etat* cellule = nullptr;
        // The cell is declared inside the loop, so its address is given anew for each case along
        // with an empty list.
        temoin_col = {c.g, this, &cellule, {}};
        bd_log_debut_nommer(base, "reverse");
        EXPECT_EQ(rev_exec(&cellule, &b), 1);
        EXPECT_EQ(liste(table_nommee("T"), "table", "les_colonne", "colonne", "longueur"), c.colonnes) << c.pourquoi;
        EXPECT_EQ(temoin_col.su, c.su) << c.pourquoi;
        bd_log_rollback(base);
    }
}

/* Column A's callback takes its table away, the schema's only one: B then
** finds no table, nor does C, which finds the schema empty again and keeps
** a new record of it, where the T that A found must not answer.  The T made
** after is found by D and E, whatever the case of its name. */
int32_t rappel_table_perdue(bd_base* db, ii* occ, const char*, uint32_t, void*)
{
    // Uses only the fixture pointer of temoin_table; the gesture stored there is not read. The
    // answer 0 ends A's record, whose column has gone with the table.
    ModeleRepiTest& t = *temoin_table.t;
    if (t.lire_texte(*occ, t.attr("colonne", "nom")) != "A") return 1;
    ii table{};
    EXPECT_TRUE(bdut_join(db, occ, t.attr("colonne", "le_table"), &table));
    bdut_detruire(db, &table);
    return 0;
}

TEST_F(RevExec, ATableTakenAwayIsNotFoundByTheNameItHad)
{
    es_flux flux{};
    ASSERT_EQ(es_ouvrir2(ctx(), nullptr, &flux, ES_FICHIER, ES_F_LIRE, chemin_fixture("table_perdue.txt").c_str(), nullptr), 0);
    a_la_sortie fermer([&] { es_fermer2(ctx(), &flux); });
    bloc_test d(metas, *this);
    d.colonne.insert(d.colonne.begin() + 2, {"SEEN", reinterpret_cast<const void*>(&rappel_table_perdue), {0}, 1, REV_CHAMP_RAPPEL});
    d.enregs[1].champs = d.colonne.data();
    d.enregs[1].nb_champs = int16_t(d.colonne.size());
    rev_bloc b = d.bloc(base, &schema);
    b.entree = &flux;
    temoin_table = {geste::detruire, this, {}};
    ASSERT_EQ(executer(b), 1);
    // One table, not two: the first T was destroyed, so the only one left is that made by the
    // later record. D and E are its columns, and the next check shows that no column is left
    // anywhere else.
    EXPECT_EQ(enumerer(0, &schema, attr("repres_velq", "les_table")).size(), 1u);
    EXPECT_EQ(liste(table_nommee("T"), "table", "les_colonne", "colonne", "longueur"),
              (std::vector<std::string>{"D:4", "E:5"}));
    EXPECT_EQ(enumerer(II_ENUM_COMP, &schema, comp("colonne")).size(), 2u) << "B and C found no table";
}

/* A column names its table as the catalogue spells it: letter case aside,
** it is the table the run made; a name that differs by a letter is no
** table, and a name beyond ASCII is found too. */
TEST_F(RevExec, AColumnFindsItsTableWhateverTheCaseOfItsName)
{
    ASSERT_EQ(depuis_fichier("tables_nommees.txt"), 1);
    EXPECT_EQ(liste(table_nommee("Tab"), "table", "les_colonne", "colonne", "longueur"),
              (std::vector<std::string>{"A:1", "B:2", "C:3"}))
        << "Tab, TAB and tab name one table";
    // The name's UTF-8 bytes are written as escapes, so the test does not depend on the encoding
    // of the source. A hexadecimal escape runs on as long as hex digits follow; here the letter t
    // ends it.
    EXPECT_EQ(liste(table_nommee("\xC3\x89t\xC3\xA9"), "table", "les_colonne", "colonne", "longueur"),
              (std::vector<std::string>{"F:6"}));
    EXPECT_EQ(enumerer(II_ENUM_COMP, &schema, comp("colonne")).size(), 4u) << "no column for Ta or Tabs";
}

/* The wait indicator's steps: what the host's display learns of each record. */
std::vector<std::string> pas_vus;
int noter_pas(wait_rec*, int requete, intptr_t notion)
{
    // The display receives the concept as a plain integer that holds a pointer to the class. Zero,
    // or a class without a name, is noted as "-", as in the opening and closing steps.
    auto c = reinterpret_cast<const meta_comp*>(notion);
    pas_vus.push_back(std::to_string(requete) + ":" + (c && c->nom ? c->nom : "-"));
    return 0;
}

TEST_F(RevExec, EachRecordReadStepsTheWaitWithItsConcept)
{
    es_flux flux{};
    ASSERT_EQ(es_ouvrir2(ctx(), nullptr, &flux, ES_FICHIER, ES_F_LIRE, chemin_fixture("catalogue.txt").c_str(), nullptr), 0);
    a_la_sortie fermer([&] { es_fermer2(ctx(), &flux); });
    bloc_test d(metas, *this);
    rev_bloc b = d.bloc(base, &schema);
    b.entree = &flux;
    pas_vus.clear();
    wait_rec w;
    wait_init(ctx(), &w, noter_pas);
    b.attente = &w;
    ASSERT_EQ(executer(b), 1);
    wait_exec(&w, 2);
    /* Merged rows step once; a record of a kind not asked for is still read, and stepped. */
    EXPECT_EQ(pas_vus, (std::vector<std::string>{"0:-", "9:user", "9:table", "9:table", "9:colonne", "9:colonne",
                                                 "9:colonne", "9:colonne", "9:table", "9:contrainte", "9:contrainte",
                                                 "9:index", "2:-"}));
}

TEST_F(RevExec, OptionsKeysFoundAgainAndOccurrencesThatMustBeNew)
{
    // Bit 2 turns on option 3, the one tied to the CODE field, so the alias that the reference run
    // left null is written here. This run is committed, and the two that follow meet its tables.
    ASSERT_EQ(depuis_fichier("catalogue.txt", 1u << 2), 1);
    std::vector<db_objet> checks = enumerer(II_ENUM_COMP, &schema, comp("contrainte"));
    ASSERT_EQ(checks.size(), 1u);
    EXPECT_EQ(lire(occ(checks[0]), "contrainte", "alias"), "CK_ID_CODE") << "option 3 is on";

    /* A second run finds the tables and columns by their keys (checks, which have none, are left out). */
    ASSERT_EQ(depuis_fichier("catalogue.txt", 0, 0, 0), 1);
    EXPECT_EQ(enumerer(0, &schema, attr("repres_velq", "les_table")).size(), 2u);
    EXPECT_EQ(enumerer(II_ENUM_COMP, &schema, comp("colonne")).size(), 3u);

    /* Tables that must be new, but exist from the first run. */
    es_flux flux{};
    ASSERT_EQ(es_ouvrir2(ctx(), nullptr, &flux, ES_FICHIER, ES_F_LIRE, chemin_fixture("catalogue.txt").c_str(), nullptr), 0);
    a_la_sortie fermer([&] { es_fermer2(ctx(), &flux); });
    bloc_test d(metas, *this);
    // The same key search is made, but finding a table is now an error. CLIENT is the first TABLE
    // record, so the run stops there and executer rolls back before the exception comes out.
    d.enregs[0].flags |= REV_ENREG_NOUVEAU;
    rev_bloc b = d.bloc(base, &schema);
    b.entree = &flux;
    b.genres = 0;
    EXPECT_EQ(code_leve([&] { executer(b); }), REV_ERR_NOUVEAU);
    ii rejetee;
    // The block keeps the refused occurrence as raw bytes, so it is copied into a real ii before
    // use. It can be read after the exception because the block belongs to this test, not to the
    // run.
    std::memcpy(&rejetee, b.occ_rejetee, sizeof rejetee);
    EXPECT_EQ(rejetee.objet, table_nommee("CLIENT").objet) << "the occurrence refused is kept for the message";
}

TEST_F(RevExec, AMalformedFileStopsTheRunAndNothingIsKept)
{
    es_flux flux{};
    ASSERT_EQ(es_ouvrir2(ctx(), nullptr, &flux, ES_FICHIER, ES_F_LIRE, chemin_fixture("catalogue_erreur.txt").c_str(),
                         nullptr),
              0);
    a_la_sortie fermer([&] { es_fermer2(ctx(), &flux); });
    bloc_test d(metas, *this);
    rev_bloc b = d.bloc(base, &schema);
    b.entree = &flux;
    gui_journal_effacer();
    rev_etat* cellule = nullptr;
    // executer is not used here: it would roll back as soon as the run answered 0, and the part
    // applied before the fault could no longer be looked at.
    bd_log_debut_nommer(base, "reverse");
    // A malformed file gives 0 and an alert, not an exception. The flag tested next is set in the
    // caller's block and tells this case apart from other reasons for stopping.
    EXPECT_EQ(rev_exec(&cellule, &b), 0);
    EXPECT_TRUE(b.flags & REV_MALFORME);
    EXPECT_EQ(alertes(), "Error in line 9 of input file:\n\"COLOUR  red\"\nOperation cancelled.");
    EXPECT_EQ(liste(schema, "repres_velq", "les_table", "table", "nom"), std::vector<std::string>{"CLIENT:CLIENT"})
        << "what came before the fault was applied in the transaction, and nothing after it";
    bd_log_rollback(base);
    EXPECT_TRUE(enumerer(0, &schema, attr("repres_velq", "les_table")).empty()) << "the caller rolled back: nothing kept";
}

/* Leading blanks go from every record kind's values when the block asks
** (names lose theirs as identifiers anyway: texts show it). */
TEST_F(RevExec, LeadingBlanksGoFromTheValuesOfEveryRecordKind)
{
    // A local string, declared before the stream so that it outlives it. CLIENT is written with
    // two blanks in its own record and without any in the later ones, so the columns and the check
    // find it only if both spellings give one name.
    const std::string texte = "RECORD USER NAME sales\n"
                              "RECORD TABLE NAME '  CLIENT' OWNER sales COMMENT '  Customers'\n"
                              "RECORD COLUMN TABLE CLIENT NAME '  ID' LEN ' 10'\n"
                              "RECORD CHECK TABLE CLIENT NAME CK_ID DEF '\t ID > 0'\n";
    es_flux flux{};
    ASSERT_EQ(es_ouvrir_memoire(ctx(), &flux, texte.data(), texte.size()), 0);
    a_la_sortie fermer([&] { es_fermer2(ctx(), &flux); });
    bloc_test d(metas, *this);
    rev_bloc b = d.bloc(base, &schema);
    b.entree = &flux;
    b.flags |= REV_JETONS | REV_SANS_BLANCS;
    ASSERT_EQ(executer(b), 1);
    ii client = table_nommee("CLIENT");
    EXPECT_EQ(lire(client, "table", "notice"), "Customers");
    EXPECT_EQ(liste(client, "table", "les_colonne", "colonne", "longueur"), std::vector<std::string>{"ID:10"});
    // The tab counts as a leading blank as well, while the blanks inside "ID > 0" stay.
    EXPECT_EQ(liste(client, "table", "les_contrainte", "contrainte", "definition"),
              std::vector<std::string>{"CK_ID:ID > 0"});
}

/* ---- a fake SQL call layer -------------------------------------------------- */

using rangee = std::vector<std::optional<std::string>>;

// One bound column. The caller supplies room for several rows: row i of the text starts at tampon
// + taille * i, and its length or null mark goes to indicateur[i].
struct liaison {
    char* tampon;
    int32_t taille;
    int32_t* indicateur;
};

// Plays the driver, the connection and the one open statement at once, so a run may use only one
// statement at a time. Tests fill resultats with the exact text they expect, then read textes,
// rowsets and instructions to see what the run did.
struct faux_sql {
    bool etendu = true;
    std::map<std::string, std::vector<std::vector<rangee>>> resultats;   /* per statement text: result sets */
    std::vector<std::string> textes;
    std::vector<int32_t> rowsets;
    int32_t rowset = 1;
    std::map<uint16_t, liaison> liaisons;
    std::vector<rangee> lignes;
    size_t position = 0;
    int instructions = 0;
} faux;

// The handle given out is the global itself. A new statement starts with no bound column and a
// rowset of 1, so nothing carries over from the one before, and the count of instructions goes up
// until the matching drop.
sql_retour f_alloc(void*, void** h)
{
    faux.instructions++;
    *h = &faux;
    faux.liaisons.clear();
    faux.rowset = 1;
    return 0;
}
sql_retour f_free(void*, uint16_t option)
{
    // Only a drop lowers the count. A test that ends with instructions at 0 therefore proves that
    // each statement allocated was also dropped, on the error path too.
    if (option == REV_SQL_DROP) faux.instructions--;
    if (option == REV_SQL_UNBIND) faux.liaisons.clear();
    return 0;
}
sql_retour f_exec(void*, const char* texte, int32_t n)
{
    // The text comes with its length, which is used rather than a closing zero. The answer is
    // looked up by the whole text, so a query built with one different blank finds nothing and is
    // refused.
    std::string t(texte, size_t(n));
    faux.textes.push_back(t);
    // Noted at execution, to show which rowset had been asked for before this statement ran.
    faux.rowsets.push_back(faux.rowset);
    auto& rs = faux.resultats[t];
    faux.lignes = rs.empty() ? std::vector<rangee>{} : rs.front();
    faux.position = 0;
    return rs.empty() ? REV_SQL_ERROR : 0;
}
sql_retour f_bind(void*, uint16_t col, int16_t type, void* tampon, int32_t taille, int32_t* ind)
{
    EXPECT_EQ(type, REV_SQL_C_CHAR);
    faux.liaisons[col] = {static_cast<char*>(tampon), taille, ind};
    return 0;
}
// Writes one row into slot i of each bound column, as a driver does for column-wise arrays. Column
// numbers start at 1, so the row must hold at least as many values as the highest column bound.
void poser_ligne(uint32_t i, const rangee& r)
{
    for (auto& [col, l] : faux.liaisons) {
        const std::optional<std::string>& v = r[col - 1];
        char* p = l.tampon + size_t(l.taille) * i;
        if (!v) {
            l.indicateur[i] = REV_SQL_NULL_DATA;
            continue;
        }
        // One byte is kept for the closing zero, but the indicator gives the full length. With
        // taille 5, CLIENT is stored as CLIE with an indicator of 6, which lets the reader see
        // that the text was cut.
        size_t n = std::min(v->size(), size_t(l.taille - 1));
        std::memcpy(p, v->data(), n);
        p[n] = 0;
        l.indicateur[i] = int32_t(v->size());
    }
}
// The one-row fetch writes to slot 0 each time, so the caller must use a row before it asks for
// the next.
sql_retour f_fetch(void*)
{
    if (faux.position >= faux.lignes.size()) return REV_SQL_NO_DATA_FOUND;
    poser_ligne(0, faux.lignes[faux.position++]);
    return 0;
}
sql_retour f_ext(void*, uint16_t, int32_t, uint32_t* n, uint16_t* statuts)
{
    if (faux.position >= faux.lignes.size()) return REV_SQL_NO_DATA_FOUND;
    *n = 0;
    // Stops at the rowset or at the last row, whichever comes first. With a rowset of 20, 26 rows
    // come as 20 and then 6, and the next call answers that there is no more data.
    while (*n < uint32_t(faux.rowset) && faux.position < faux.lignes.size()) {
        statuts[*n] = 0;
        poser_ligne((*n)++, faux.lignes[faux.position++]);
    }
    return 0;
}
sql_retour f_scroll(void*, uint16_t, int32_t, uint16_t rowset)
{
    faux.rowset = rowset;
    return 0;
}
// Refuses each option asked for, so the tests also show that the run goes on with a driver that
// does not support them.
sql_retour f_option(void*, uint16_t, uint32_t) { return REV_SQL_ERROR; }
// Extended fetch is the one function announced, and only while etendu is true. With it off the run
// has to fall back to one row at a time.
sql_retour f_fonctions(void*, uint16_t f, uint16_t* existe)
{
    *existe = f == REV_SQL_API_SQLEXTENDEDFETCH && faux.etendu;
    return 0;
}
sql_retour f_erreur(contexte_module* ctx, void*, void*, void*, sql_retour code)
{
    // Codes 0 and 1 go back to the caller as they are. Any other code raises 0x1101, the code that
    // the test of a refused statement looks for.
    if (code == 0 || code == 1) return code;
    raise_erreur_avec_msg(ctx, 0x1101, "DBMS error:");
}
// Filled by position, so the functions must stay in the order in which sql_appels declares its
// members.
const sql_appels FAUX{f_alloc, f_free, f_exec, f_bind, f_fetch, f_ext, f_scroll, f_option, f_fonctions, f_erreur};

// Writes the value in place of the $ mark as a quoted literal: ven'tes becomes 'ven''tes', the
// text under which the test files its answer. The position returned is one further on, past the
// mark.
int32_t substituer(str_dyn sd, int32_t position, void*)
{
    rev_sql_litteral(ctx_occ(), sd, "ven'tes");
    return position + 1;
}

struct RevDirect : RevExec {
    void SetUp() override
    {
        RevExec::SetUp();
        // The call table is global to the process. The one in force is kept so that TearDown can
        // put it back, and the tests that follow do not go on with the fake.
        avant = rev_sql_appels_poser(&FAUX);
        faux = {};
    }
    void TearDown() override
    {
        rev_sql_appels_poser(avant);
        RevExec::TearDown();
    }
    const sql_appels* avant = nullptr;
};

TEST_F(RevDirect, LiveQueriesGiveTheSameRecordsRowsetByRowset)
{
    bloc_test d(metas, *this);
    // Each entry pairs a column name with the index of its field in the record. Fields may be left
    // out: the checks go from field 1 to field 3, so CODE is not filled by any query.
    const rev_colonne col_tables[] = {{"TABNAME", 0}, {"CREATOR", 1}, {"TEMP", 2}, {"REMARKS", 3}};
    const rev_colonne col_users[] = {{"NAME", 0}};
    const rev_colonne col_colonnes[] = {{"TABNAME", 0}, {"COLNAME", 1}, {"LEN", 2}, {"NULLS", 3}};
    const rev_colonne col_checks[] = {{"TABNAME", 0}, {"NAME", 1}, {"TEXT", 3}};
    rev_requete users{col_users, 1, 5, "FROM SYSUSERS", 0, nullptr};
    rev_requete tables{col_tables, 4, 0, "FROM SYSTABLES WHERE CREATOR = $", 0, nullptr};
    rev_requete colonnes{col_colonnes, 4, 1, "FROM SYSCOLUMNS", 0, nullptr};
    rev_requete checks{col_checks, 3, 3, "FROM SYSCHECKS", 0, nullptr};
    rev_requete index{col_tables, 1, 4, "FROM SYSINDEXES", 0, nullptr};
    // The order of the list matters. Users come before tables, whose OWNER is required, and tables
    // come before the columns and checks that look for them by name. A null pointer ends the list.
    const rev_requete* requetes[] = {&users, &tables, &index, &colonnes, &checks, nullptr};
    faux.resultats["SELECT NAME FROM SYSUSERS"] = {{{"sales"}}};
    faux.resultats["SELECT TABNAME, CREATOR, TEMP, REMARKS FROM SYSTABLES WHERE CREATOR = 'ven''tes'"] = {
        {{"CLIENT    ", "sales", "N", "Customers\r\nof the shop"}, {"COMMANDE", "sales", "Y", std::nullopt}}};
    std::vector<rangee> cols;
    /* A catalogue's names may come padded, or in another letter case: the identifier made of them is the table's. */
    for (int i = 0; i < 25; i++)
        cols.push_back({i % 3 ? "CLIENT" : i % 2 ? " client " : "\tClient", "C" + std::to_string(i), std::to_string(i), "NULL"});
    cols.push_back({"COMMANDE", "NO", std::nullopt, "not null"});
    faux.resultats["SELECT TABNAME, COLNAME, LEN, NULLS FROM SYSCOLUMNS"] = {cols};
    faux.resultats["SELECT TABNAME, NAME, TEXT FROM SYSCHECKS"] = {
        {{"CLIENT", "CK_ID", "ID > 0"}, {std::nullopt, "CK_LOST", "X > 0"}}};

    rev_bloc b = d.bloc(base, &schema);
    b.flags |= REV_DIRECT;
    b.connexion = &faux;
    b.requetes = requetes;
    b.substitution = substituer;
    ASSERT_EQ(executer(b), 1);
    EXPECT_EQ(faux.instructions, 0) << "the statement was let go";
    // Five queries are listed. The one for INDEX is skipped because kind 5 is not in the mask,
    // which leaves users, tables, columns and checks.
    EXPECT_EQ(faux.textes.size(), 4u) << "the query of a record kind not asked for never ran";
    EXPECT_EQ(faux.rowsets, (std::vector<int32_t>{20, 1, 20, 20}))
        << "short columns: the most rows a fetch may bring; a 2000-character comment: one row";

    EXPECT_EQ(liste(schema, "repres_velq", "les_table", "table", "notice"),
              (std::vector<std::string>{"CLIENT:Customers\nof the shop", "COMMANDE:<null>"}))
        << "trailing blanks gone, line breaks made ours, a NULL column leaves the field empty";
    ii client = table_nommee("CLIENT");
    EXPECT_EQ(enumerer(0, &client, attr("table", "les_colonne")).size(), 25u)
        << "two fetches of 20 and 5 rows, every column under its table however the row spells it";
    EXPECT_EQ(liste(table_nommee("COMMANDE"), "table", "les_colonne", "colonne", "longueur"),
              (std::vector<std::string>{"NO:<null>"}));
    // CK_LOST has a NULL table name, so its required reference fails and it is not kept, just like
    // the check on an unknown table in a file.
    EXPECT_EQ(enumerer(II_ENUM_COMP, &schema, comp("contrainte")).size(), 1u) << "a NULL required reference";
}

TEST_F(RevDirect, RowsetSizesFollowTheColumnsAndErrorsTravel)
{
    bloc_test d(metas, *this);
    struct cas {
        std::vector<uint16_t> longueurs;
        bool etendu;
        int32_t attendu;
    } table_cas[] = {
        {{255, 255, 255}, true, 10},
        {{9, 9, 9}, true, 20},
        {{2000, 9, 9}, true, 1},
        {{9, 9, 9}, false, 1},
    };
    for (const cas& c : table_cas) {
        faux = {};
        faux.etendu = c.etendu;
        std::vector<cible_champ_rev> champs(3, cible_champ_rev{"F", nullptr, {0}, 0, 0});
        for (size_t i = 0; i < 3; i++)
            champs[i].longueur = c.longueurs[i];
        // A record that only looks for its table, with three fields of no use but their lengths.
        // The list of records is replaced by this one, so the query's index 0 means it and not
        // TABLE.
        cible_enreg_rev enreg{"R", nullptr, 0, champs.data(), 3, d.off("table", "cle"), -1, REV_ENREG_PAR_CLE | REV_ENREG_TROUVER};
        const rev_colonne cols[] = {{"A", 0}, {"B", 1}, {"C", 2}};
        // Without a tail the statement is just the list of columns, hence the text "SELECT A, B,
        // C" used as the key of the answer.
        rev_requete q{cols, 3, 0, nullptr, 0, nullptr};
        const rev_requete* requetes[] = {&q, nullptr};
        faux.resultats["SELECT A, B, C"] = {{{"x", "y", "z"}}};
        rev_bloc b = d.bloc(base, &schema);
        b.enregs = &enreg;
        b.nb_enregs = 1;
        b.flags |= REV_DIRECT;
        b.requetes = requetes;
        ASSERT_EQ(executer(b), 1);
        EXPECT_EQ(faux.rowsets, std::vector<int32_t>{c.attendu}) << c.longueurs[0] << " " << c.etendu;
    }

    /* A statement the driver refuses raises the SQL layer's error, and the statement is let go. */
    faux = {};
    const rev_colonne cols[] = {{"A", 0}};
    rev_requete q{cols, 1, 0, "FROM NOWHERE", 0, nullptr};
    const rev_requete* requetes[] = {&q, nullptr};
    rev_bloc b = d.bloc(base, &schema);
    b.flags |= REV_DIRECT;
    b.requetes = requetes;
    EXPECT_EQ(code_leve([&] { executer(b); }), 0x1101);
    // The count is back to 0 although the run left by an exception: the statement is dropped on
    // that path as well.
    EXPECT_EQ(faux.instructions, 0);
}

/* A custom executor: it runs the statement, then hands over a second result set. */
int32_t executeur(int32_t phase, void*)
{
    // Counts the further result sets across calls. It is static because the callback has no state
    // of its own here, and phase 1 sets it back so that a new run starts afresh.
    static int ensembles = 0;
    if (phase == 1) {
        ensembles = 0;
        faux.lignes = {{"sales"}};
        faux.position = 0;
        return 1;
    }
    // The first call after phase 1 brings a second set with dba and guest and answers 1; the next
    // finds the count at 2 and answers 0, which ends the query. Three users in all come from two
    // sets.
    if (++ensembles > 1) return 0;
    faux.lignes = {{"dba"}, {"guest"}};
    faux.position = 0;
    return 1;
}

TEST_F(RevDirect, ACustomExecutorRunsTheStatementAndItsResultSets)
{
    bloc_test d(metas, *this);
    const rev_colonne cols[] = {{"NAME", 0}};
    // The executor is the last member. The select text is still described, but the fake's f_exec
    // is never called for it, and the rows are read through the ordinary bindings.
    rev_requete q{cols, 1, 5, "FROM SYSUSERS", 0, executeur};
    const rev_requete* requetes[] = {&q, nullptr};
    rev_bloc b = d.bloc(base, &schema);
    b.flags |= REV_DIRECT;
    b.requetes = requetes;
    ASSERT_EQ(executer(b), 1);
    EXPECT_TRUE(faux.textes.empty()) << "the executor ran it, not exec_direct";
    EXPECT_EQ(liste(projet, "projet", "les_user", "user", "nom_code"),
              (std::vector<std::string>{"sales:sales", "dba:dba", "guest:guest"}));
}

TEST(RevSql, NamesAreQuotedNeverPasted)
{
    contexte_module* c = ctx_occ();
    str_dyn sd = str_dyn_init(c, nullptr);
    // Only the closing mark has to be doubled inside a name: a"b becomes "a""b". With [ as the
    // opening mark the closing one is ], so x]y becomes [x]]y].
    rev_sql_identifiant(c, sd, "a\"b");
    str_dyn_cat(c, sd, " ");
    rev_sql_identifiant(c, sd, "x]y", '[');
    EXPECT_STREQ(str_dyn_get_texte(c, sd), "\"a\"\"b\" [x]]y]");
    str_dyn_free(c, sd);

    /* A literal as each kind of DBMS reads it: whatever the value, the
    ** literal ends at its own closing quote. */
    struct cas {
        const char* valeur;
        uint32_t lecture;
        const char* attendu;
    };
    const uint32_t STD = REV_SQL_LITTERAL_STANDARD, ESC = REV_SQL_LITTERAL_ANTISLASH;
    for (const cas& k : {cas{"O'Brien'); DROP TABLE x; --", STD, "'O''Brien''); DROP TABLE x; --'"},
                         cas{"O'Brien'); DROP TABLE x; --", ESC, "'O''Brien''); DROP TABLE x; --'"},
                         cas{"ventes\\", STD, "'ventes\\'"},
                         cas{"ventes\\", ESC, "'ventes\\\\'"},
                         cas{"\\' OR 1=1 --", STD, "'\\'' OR 1=1 --'"},
                         cas{"\\' OR 1=1 --", ESC, "'\\\\'' OR 1=1 --'"},
                         cas{"", ESC, "''"},
                         cas{"l\xC3\xA9gal\nligne", ESC, "'l\xC3\xA9gal\nligne'"}}) {
        sd = str_dyn_init(c, nullptr);
        // An empty value still gives a pair of quotes, and line breaks and bytes beyond ASCII pass
        // through unchanged.
        rev_sql_litteral(c, sd, k.valeur, k.lecture);
        EXPECT_STREQ(str_dyn_get_texte(c, sd), k.attendu) << k.valeur << (k.lecture == ESC ? " (escapes)" : "");
        str_dyn_free(c, sd);
    }
}

} // namespace
