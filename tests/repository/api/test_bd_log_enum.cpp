/* The log of the current transaction in repository terms, the links it
** removed, and the error and warning logs. */
#include "depot_test.h"

#include "repository/store/mo_tas.h"

#include <algorithm>

namespace {

// Checks what the repository reports about a transaction: the occurrences it touched with their
// status, the attributes it changed with their values before and after, the link targets that
// left, and the error and warning logs. The tests of the walks first commit their starting data
// with bd_log_fin2, then open a second transaction and read its log while it is still open, so
// that changes to existing objects can be told from creations. The fixture's log() flattens a walk
// into plain entries that can be searched or sorted.
struct LogEnum : DepotTest {
    void SetUp() override
    {
        DepotTest::SetUp();
        donnees();
    }
    struct entree {
        db_objet objet;
        std::string comp;
        uint32_t statut;
        // Equality covers object, concept name and status together, so an occurrence reported with
        // the wrong status does not count as found.
        bool operator==(const entree& o) const = default;
    };
    // Runs one complete walk: debut, then suivant until it returns 0, then fin. The concept's name
    // is copied into a string, so the entries no longer depend on the enumerator once it is
    // closed.
    std::vector<entree> log()
    {
        std::vector<entree> r;
        bd_log_enum e;
        bd_log_enum_debut(base, &e);
        while (bd_log_enum_suivant(&e)) r.push_back({e.occurrence.objet, e.comp->nom, e.statut});
        bd_log_enum_fin(&e);
        return r;
    }
    bool contient(const std::vector<entree>& v, const entree& x) { return std::find(v.begin(), v.end(), x) != v.end(); }
};

TEST_F(LogEnum, TouchedOccurrencesWithTheirStatus)
{
    bd_log_debut_nommer(base, "add");
    // Committed before the transaction under test, so that releasing it later destroys an
    // occurrence that existed beforehand, unlike "gone", which lives and dies inside one
    // transaction.
    db_objet vieille = table("old");
    bd_log_fin2(base, 0);

    bd_log_debut_nommer(base, "mix");
    db_objet t = table("t");
    nommer(m, "repres_velq", "m2");
    db_obj_release(bd(), vieille);
    db_objet ephemere = table("gone");
    db_obj_release(bd(), ephemere);
    auto l = log();
    EXPECT_TRUE(contient(l, {t, "table", BD_STATUT_CREE}));
    EXPECT_TRUE(contient(l, {m, "repres_velq", BD_STATUT_MODIFIE}));
    EXPECT_TRUE(contient(l, {vieille, "table", BD_STATUT_DETRUIT}));
    EXPECT_TRUE(contient(l, {ephemere, "table", BD_STATUT_DETRUIT})) << "made and unmade: reported destroyed";
    // Compares the object alone, since an entry for p would be wrong whatever its status; contient
    // would need one exact status.
    EXPECT_FALSE(std::any_of(l.begin(), l.end(), [&](const entree& e) { return e.objet == p; })) << "untouched";
    bd_log_rollback(base);
    // Walks again with the transaction undone: the enumeration must cope with having nothing to
    // report.
    EXPECT_TRUE(log().empty());
}

/* On a heap large enough for the walks of a transaction's changes to send
** hints ahead of them (the triggers' and the validation's walk, the log's
** build and the fold): tables renamed, made and destroyed among many are
** each reported once with their status, and the transaction ends, is
** undone and redone with the names it gave. */
TEST_F(LogEnum, WalksOnALargeHeapReportEachChangeOnce)
{
    // Blocks of (16 << 20) - 64 = 16,777,152 are requested until mo_devancer_utile returns
    // nonzero, which is the condition this test needs. Their ids are kept so that each one can be
    // freed.
    std::vector<uint32_t> lest;   /* blocks never touched, given back at the end */
    while (!mo_devancer_utile(bd()->tas)) lest.push_back(mo_alloc(bd()->tas, (16u << 20) - 64, 0));
    bd_log_debut_nommer(base, "add");
    std::vector<db_objet> tables;
    for (int i = 0; i < 60; ++i) tables.push_back(table(("t" + std::to_string(i)).c_str()));
    bd_log_fin2(base, 0);

    bd_log_debut_nommer(base, "mix");
    std::vector<entree> attendu;
    // Even indexes 0 to 58 give 30 renames.
    for (int i = 0; i < 60; i += 2) {
        nommer(tables[size_t(i)], "table", ("r" + std::to_string(i)).c_str());
        attendu.push_back({tables[size_t(i)], "table", BD_STATUT_MODIFIE});
    }
    // Indexes 1, 5, 9, 13 and 17 give 5 destructions. They are odd, so no table is both renamed
    // and destroyed and each has a single expected status.
    for (int i = 1; i < 20; i += 4) {
        db_obj_release(bd(), tables[size_t(i)]);
        attendu.push_back({tables[size_t(i)], "table", BD_STATUT_DETRUIT});
    }
    // With 20 creations the expected list holds 30 + 5 + 20 = 55 entries.
    for (int i = 0; i < 20; ++i) attendu.push_back({table(("n" + std::to_string(i)).c_str()), "table", BD_STATUT_CREE});
    auto l = log();
    // Sorting by object is enough because no object occurs twice in attendu. The comparison is of
    // whole vectors, so an occurrence reported twice, or one too many, makes the sizes differ and
    // the test fail.
    auto ordre = [](const entree& a, const entree& b) { return a.objet < b.objet; };
    std::sort(l.begin(), l.end(), ordre);
    std::sort(attendu.begin(), attendu.end(), ordre);
    EXPECT_EQ(l, attendu);
    bd_log_fin2(base, 0);
    // Table 2 stands for the renamed ones and table 1 for the destroyed ones. Undo must bring both
    // back under their old handles, and redo must rename the one and remove the other again.
    EXPECT_EQ(nom(tables[2], "table"), "r2");
    bd_log_undo(base);
    EXPECT_EQ(nom(tables[2], "table"), "t2");
    EXPECT_EQ(nom(tables[1], "table"), "t1");
    bd_log_redo(base);
    EXPECT_EQ(nom(tables[2], "table"), "r2");
    EXPECT_EQ(nom(tables[1], "table"), "<gone>");
    // Freed only now, so the heap is still large while the transaction is closed, undone and
    // redone.
    for (uint32_t id : lest) mo_free(bd()->tas, id);
}

TEST_F(LogEnum, ChangedAttributesWithTheirValuesBefore)
{
    bd_log_debut_nommer(base, "add");
    db_objet t = table("t");
    bd_log_fin2(base, 0);

    bd_log_debut_nommer(base, "rename");
    nommer(t, "table", "t2");
    nommer(m, "repres_velq", "other");
    nommer(m, "repres_velq", "m");
    // The enumerator is used here for one chosen occurrence, without bd_log_enum_debut:
    // attr_begin, attr_suivant until 0, attr_fin. It is closed before being started again on m.
    bd_log_enum e;
    ii it = occ(t);
    bd_log_enum_attr_begin(base, &e, &it);
    ASSERT_EQ(bd_log_enum_attr_suivant(&e), 1u);
    EXPECT_STREQ(e.attribut->nom, "nom");
    EXPECT_TRUE(e.valeur.flags & BD_VAL_CHANGE);
    // bd_val and bd_val_ancien give the address of a text handle, not the text, hence the cast to
    // hmem and the call to mm_ptr to reach the characters.
    EXPECT_STREQ(static_cast<const char*>(mm_ptr(ctx(), *static_cast<hmem*>(bd_val(&e.valeur)))), "t2");
    EXPECT_STREQ(static_cast<const char*>(mm_ptr(ctx(), *static_cast<hmem*>(bd_val_ancien(&e.valeur)))), "t");
    EXPECT_EQ(bd_log_enum_attr_suivant(&e), 0u);
    bd_log_enum_attr_fin(&e);

    ii im = occ(m);
    bd_log_enum_attr_begin(base, &e, &im);
    ASSERT_EQ(bd_log_enum_attr_suivant(&e), 1u) << "changed and changed back is still in the log";
    EXPECT_STREQ(e.attribut->nom, "nom");
    EXPECT_FALSE(e.valeur.flags & BD_VAL_CHANGE) << "but its value equals the one before";
    bd_log_enum_attr_fin(&e);
    bd_log_rollback(base);
}

/* The walk of a whole transaction (outside the passes) gives each changed
** attribute of a modified occurrence once, in its concept's order, with its
** value, however they were written; a walk of the same entry starts over. */
TEST_F(LogEnum, AWholeTransactionsWalkGivesEachChangedAttributeInOrder)
{
    bd_log_debut_nommer(base, "add");
    db_objet t = table("t");
    bd_log_fin2(base, 0);

    bd_log_debut_nommer(base, "change");
    const std::vector<const char*> noms = {"nom_code", "alias", "nom"};
    for (const char* a : noms) {
        // Each attribute receives its own name as value, so the walk below can check that a value
        // is reported with the right attribute and not with a neighbour.
        hmem h = 0;
        str_to_ident(ctx(), &h, a);
        db_slot_put(bd(), slot("table", a), t, &h);
    }
    const meta_comp* c = comp("table");
    // Gives the rank of an attribute in the concept's own table, from which the expected order is
    // derived instead of being written down here. A name not found gets nb() and would sort last.
    auto place = [&](const std::string& nom) {
        uint32_t i = 0;
        while (i < c->ppmattr.nb() && nom != c->ppmattr[i]->nom) ++i;
        return i;
    };
    std::vector<std::string> attendu(noms.begin(), noms.end());
    std::sort(attendu.begin(), attendu.end(), [&](const std::string& x, const std::string& y) { return place(x) < place(y); });
    bd_log_enum e;
    bd_log_enum_debut(base, &e);
    // Guards against an empty success: if the walk never met t, the checks inside the loop would
    // not run at all.
    bool vue = false;
    while (bd_log_enum_suivant(&e)) {
        if (e.occurrence.objet != t) continue;
        vue = true;
        // The second round calls attr_debut again on the same entry after the first has run to its
        // end, and must find the same list.
        for (int tour = 0; tour < 2; ++tour) {
            std::vector<std::string> r;
            bd_log_enum_attr_debut(&e);
            while (bd_log_enum_attr_suivant(&e)) {
                r.push_back(e.attribut->nom);
                EXPECT_STREQ(static_cast<const char*>(mm_ptr(ctx(), *static_cast<hmem*>(bd_val(&e.valeur)))),
                             e.attribut->nom);
            }
            EXPECT_EQ(r, attendu) << "walk " << tour;
        }
    }
    bd_log_enum_fin(&e);
    EXPECT_TRUE(vue);
    bd_log_rollback(base);
}

TEST_F(LogEnum, RemovedLinksAreTheFormerTargetsThatLeft)
{
    bd_log_debut_nommer(base, "add");
    db_objet t1 = table("t1");
    db_objet t2 = table("t2");
    db_objet t3 = table("t3");
    db_objet m2 = modele(p, "m2");
    bd_log_fin2(base, 0);

    bd_log_debut_nommer(base, "move");
    relier(t1, "table", "le_repres_velq", m2);      /* moved to another model */
    db_obj_release(bd(), t2);                       /* destroyed */
    db_objet t4 = table("t4");                      /* added: not a loss */
    // Collects what o pointed to through a before the transaction and no longer does. The join is
    // given the address of resultat once, at the start, and each successful step fills it, so
    // resultat must outlive the walk. Sorting makes the comparison independent of the order of
    // delivery.
    auto perdues = [&](db_objet o, const meta_attr* a) {
        std::vector<db_objet> r;
        ii resultat{};
        ii depart = occ(o);
        bd_log_join j;
        bd_log_join_debut(base, &j, &depart, a, &resultat);
        while (bd_log_join_suivant(&j)) r.push_back(resultat.objet);
        bd_log_join_fin(&j);
        std::sort(r.begin(), r.end());
        return r;
    };
    // Of these tables m held t1, t2 and t3 before, and holds t3 and t4 now, so t1 and t2 are the
    // losses. Handles need not follow creation order, hence the sort here too.
    std::vector<db_objet> attendu{t1, t2};
    std::sort(attendu.begin(), attendu.end());
    EXPECT_EQ(perdues(m, attr("repres_velq", "les_table")), attendu);
    EXPECT_EQ(perdues(t1, attr("table", "le_repres_velq")), std::vector<db_objet>{m}) << "a single-valued link";
    EXPECT_TRUE(perdues(t3, attr("table", "le_repres_velq")).empty());
    EXPECT_TRUE(perdues(t4, attr("table", "le_repres_velq")).empty()) << "made by the transaction: lost nothing";
    bd_log_rollback(base);
}

TEST_F(LogEnum, ErrorAndWarningLogsNumberTheirEntries)
{
    bd_log_debut_nommer(base, "t");
    ii im = occ(m);
    const meta_attr* a = attr("repres_velq", "nom");
    // The second argument chooses the log, 0 for errors and 1 for warnings. The return value is
    // the entry's number, counted from 1 in its own log.
    EXPECT_EQ(bd_log_add_err_warn(base, 0, BD_ERR_NUL, &im, comp("repres_velq"), a, nullptr, nullptr, 0, 0), 1u);
    EXPECT_EQ(bd_log_add_err_warn(base, 0, 7000, &im, comp("repres_velq"), nullptr, nullptr, nullptr, 1, 2), 2u);
    auto* premiere = static_cast<bd_erreur*>(vec_get_ptr(ctx(), base->log_erreurs, 0));
    // The status is that of the occurrence in this transaction, which has not modified m.
    EXPECT_EQ(premiere->statut, BD_STATUT_INTACT);
    EXPECT_EQ(premiere->attribut, a);
    EXPECT_EQ(premiere->autre.flags & II_NUL, II_NUL);

    // Copied out first because premiere points into the error log, and the move to the warnings
    // removes that entry from it.
    bd_erreur copie = *premiere;
    bd_log_erreur2warning(base, &copie);
    EXPECT_EQ(copie.numero, 1u) << "first of the warning log";
    ASSERT_EQ(vec_get_nb(ctx(), base->log_erreurs), 1u);
    // The remaining error slides to index 0 but keeps number 2, so a number cannot be used as an
    // index once something has been removed.
    EXPECT_EQ(static_cast<bd_erreur*>(vec_get_ptr(ctx(), base->log_erreurs, 0))->numero, 2u);
    ASSERT_EQ(vec_get_nb(ctx(), base->log_avertissements), 1u);
    EXPECT_EQ(bd_log_add_err_warn(base, 1, 7001, &im, nullptr, nullptr, nullptr, nullptr, 0, 0), 2u);

    bd_erreur deuxieme = *static_cast<bd_erreur*>(vec_get_ptr(ctx(), base->log_erreurs, 0));
    bd_log_del_err_warn(base, 0, &deuxieme);
    EXPECT_EQ(base->log_erreurs, 0u) << "an emptied log is freed";
    bd_log_rollback(base);

    /* A value held by a 276 entry goes with the log, which the next
    ** transaction frees (the test's end checks that nothing is left). */
    bd_log_debut_nommer(base, "t");
    hmem h = 0;
    str_to_ident(ctx(), &h, "too long");
    bd_log_add_err_warn(base, 0, BD_ERR_LONGUEUR, &im, comp("repres_velq"), a, nullptr, nullptr, h, 0);
    bd_log_rollback(base);
    EXPECT_NE(base->log_erreurs, 0u) << "a rolled-back transaction's errors stay for the error display";
    // Opening a transaction is what empties the log: its handle, nonzero after the rollback, is 0
    // again without any deletion being asked for.
    bd_log_debut_nommer(base, "next");
    EXPECT_EQ(base->log_erreurs, 0u);
    bd_log_rollback(base);
}

} // namespace
