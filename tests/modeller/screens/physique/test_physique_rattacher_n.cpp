/*
** Attaching several files to a tablespace, and tablespaces to a file, from
** the screen of the one side through the engine's operation driver: the
** files offered by rule, those already attached left out, one association
** per chosen file carrying the schema, free files made data files; a
** cancelled choice changes nothing.
*/
#include "tests/modeller/screens/physique/physique_test.h"

#include "modeller/screens/ecran_int.h"
#include "repository/api/ii_membres.h"

#include <algorithm>
#include <cstring>

namespace {

using namespace phy_essai;
using operation = int (*)(ecran_donnees*, fen_evt*, const void*, int);
// Item numbers in the dialog where the files or tablespaces are chosen: its two buttons and its
// list.
constexpr int32_t OK = 1, ANNULER = 2, LISTE = 4;

// Runs its own transaction, so it is called outside one. `cat` is an int64_t so that -1 can mean
// "leave the category unwritten", which makes a free file; a value from 0 up is written to the
// file's category and so suits files only.
ii creer(const modele& m, const char* c, const char* nom, int64_t cat = -1)
{
    ii o{};
    transaction([&] {
        bdut_add(base(), &o, comp(c));
        lier(o, attr(c, "le_repres_velq"), m.schema);
        ecrire_texte(o, attr(c, "nom"), nom);
        if (cat >= 0) cpt::ecrire_entier(base(), &o, attr("file", "categorie"), uint32_t(cat));
    });
    return o;
}

void placer(const modele& m, const ii& f, const ii& ts)
{
    // A file and a tablespace are tied by an occurrence of their own, not by a direct link, so one
    // file can be placed in several tablespaces.
    transaction([&] {
        ii a{};
        bdut_add(base(), &a, comp("file_tabspace"));
        lier(a, attr("file_tabspace", "le_repres_velq"), m.schema);
        lier(a, attr("file_tabspace", "le_file"), f);
        lier(a, attr("file_tabspace", "le_tablespace"), ts);
    });
}

/* The other ends of an occurrence's file-tablespace associations, by name. */
std::vector<std::string> places(const ii& o, const char* c, const char* autre, const char* c_autre)
{
    std::vector<std::string> v;
    // Works from either side: `c` is the concept of `o`, `autre` the association's link to the far
    // end and `c_autre` the concept found there. An association made twice would appear twice in
    // the result.
    for (const ii& a : ii_membres(base(), &o, attr(c, "les_file_tabspace"))) {
        ii x{}, s{};
        bdut_join(base(), &a, attr("file_tabspace", autre), &x);
        bdut_join(base(), &a, attr("file_tabspace", "le_repres_velq"), &s);
        EXPECT_FALSE(ii_est_nul(&s)) << "an association carries its schema";
        v.push_back(lire_texte(x, attr(c_autre, "nom")));
    }
    std::sort(v.begin(), v.end());
    return v;
}

/* Runs the operation on the screen of `occ` as its button would; answers the
** rows offered.  `choisir`: the rows to choose, none cancels. */
std::vector<std::string> rattacher(const char* nom, const ii& occ, const char* c, std::vector<int32_t> choisir,
                                   uint32_t* travail = nullptr)
{
    // The operation is found by its registered name and cast to the signature declared above; the
    // cast checks nothing, so a name given here must belong to an operation of that form.
    auto op = reinterpret_cast<operation>(meta_callbacks_chercher(nom));
    EXPECT_NE(op, nullptr) << nom;
    std::vector<std::string> vus;
    if (!op) return vus;
    // Set up before the operation runs, because the dialog opens inside it. The rows are noted in
    // the dialog's own order before any choice, and are not sorted: callers choose by position in
    // that list.
    gui_repondre_dialogue([&](fenetre dlg) {
        for (int32_t k = 0; k < liste_get_nb(dlg, LISTE); ++k) {
            char t[128] = "";
            liste_get_texte(dlg, LISTE, k, 0, t, sizeof t);
            vus.push_back(t);
        }
        // The last argument is 0 for the first row and 1 for the following ones, so that {0, 1, 2}
        // ends with three rows chosen together.
        for (size_t k = 0; k < choisir.size(); ++k) simul_liste_choisir(dlg, LISTE, choisir[k], k ? 1 : 0);
        simul_presser(dlg, choisir.empty() ? ANNULER : OK);
    });
    hmem h = ouvrir(occ, c);
    EXPECT_NE(h, 0u);
    if (!h) return vus;
    {
        // The hold on the screen ends with this block, before the screen is released; the counter
        // and the table's state have to be read inside it.
        ecran_tenu s(h);
        const meta_table* t = primaire(s->ecran);
        procedure_executer(s.get(), nullptr, t, op);
        if (travail) *travail = s->compteur_operation;
        EXPECT_EQ(tetat(s.get(), t)->choisis, 0u) << "the choice is forgotten after the operation";
    }
    ecran_liberer(h);
    gui_repondeurs_effacer();
    return vus;
}

using noms = std::vector<std::string>;

}  // namespace

TEST(PhysiqueRattacherN, FilesAttachedToATablespaceFreeOnesBecomingDataFiles)
{
    qor_run r = qor_lancer({}, [] {
        modele m = nouveau();
        ii ts = creer(m, "tablespace", "TS"), autre = creer(m, "tablespace", "TS2");
        // The category is unwritten for a free file, 1 for the log file and 0 for the data files
        // below.
        ii libre = creer(m, "file", "F_LIBRE"), journal = creer(m, "file", "F_LOG", 1);
        ii place = creer(m, "file", "F_PLACE", 0), ailleurs = creer(m, "file", "F_AILLEURS", 0);
        placer(m, place, ts);
        placer(m, ailleurs, autre);

        /* Cancelled: nothing counted, nothing made. */
        uint32_t travail = 99;
        noms vus = rattacher("rattn_files_tabspace", ts, "tablespace", {}, &travail);
        // F_AILLEURS is offered although TS2 already holds it: only files of this very tablespace
        // are left out.
        EXPECT_EQ(vus, (noms{"F_AILLEURS", "F_LIBRE", "F_LOG"})) << "a file already in the tablespace is not offered";
        EXPECT_EQ(travail, 0u);
        EXPECT_EQ(places(ts, "tablespace", "le_file", "file"), noms{"F_PLACE"});

        /* Chosen: one association each, the free file now a data file, the log file still one. */
        rattacher("rattn_files_tabspace", ts, "tablespace", {0, 1, 2});
        EXPECT_EQ(places(ts, "tablespace", "le_file", "file"), (noms{"F_AILLEURS", "F_LIBRE", "F_LOG", "F_PLACE"}));
        EXPECT_EQ(categorie(libre), 0);
        EXPECT_EQ(categorie(journal), 1);
        // The result is empty whether the dialog shows no row or does not open, since rows are
        // noted only when it does.
        EXPECT_TRUE(rattacher("rattn_files_tabspace", ts, "tablespace", {}).empty()) << "every file is attached now";
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(PhysiqueRattacherN, TargetRulesOfferOnlyTheFilesATablespaceMayHold)
{
    qor_run r = qor_lancer({}, [] {
        modele m = nouveau();
        ii ts = creer(m, "tablespace", "TS"), db = creer(m, "database", "DB");
        creer(m, "file", "F_LIBRE");
        creer(m, "file", "F_LOG", 1);
        creer(m, "file", "F_MIXTE", 2);
        ii servi = creer(m, "file", "F_BASE", 0);
        // Gives the data file a database it serves, which sets it apart from the free file for the
        // rules below.
        transaction([&] { lier(servi, attr("file", "le_database_data"), db); });
        struct cas {
            const char* operation;
            noms offerts;
        } const table_cas[] = {
            {"rattn_files_tabspace", {"F_BASE", "F_LIBRE", "F_LOG", "F_MIXTE"}},
            {"rattn_f_tabspac_ora", {"F_LIBRE"}},
            {"rattn_f_tabspac_syb", {"F_BASE", "F_LIBRE", "F_MIXTE"}},
        };
        // Each operation is cancelled, so nothing is attached and the three rules meet the same
        // four files. The second keeps the free file only; the third leaves out just the log file,
        // category 1.
        for (const cas& k : table_cas) {
            SCOPED_TRACE(k.operation);
            EXPECT_EQ(rattacher(k.operation, ts, "tablespace", {}), k.offerts);
        }
    });
    EXPECT_EQ(r.statut, 0);
}

TEST(PhysiqueRattacherN, TablespacesAttachedToAFreeFileMakeItADataFile)
{
    qor_run r = qor_lancer({}, [] {
        modele m = nouveau();
        ii f = creer(m, "file", "F");
        creer(m, "tablespace", "TS_A");
        creer(m, "tablespace", "TS_B");
        // Row 1 is TS_B, the second one offered. The file had no category before and has 0
        // afterwards, and the next offer is down to TS_A.
        EXPECT_EQ(rattacher("rattn_tabspaces_file", f, "file", {1}), (noms{"TS_A", "TS_B"}));
        EXPECT_EQ(places(f, "file", "le_tablespace", "tablespace"), noms{"TS_B"});
        EXPECT_EQ(categorie(f), 0);
        EXPECT_EQ(rattacher("rattn_tabspaces_file", f, "file", {}), noms{"TS_A"});
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}
