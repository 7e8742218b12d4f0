#include "modele_test.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>

namespace {

/* Tables hold columns ordered by name, duplicates allowed (the runs of equal
** names recorded); domains hold columns ordered by rank, duplicates allowed.
** Both links are optional on the column's side, so columns move freely. */
struct Runs : ModeleTest {
    void SetUp() override
    {
        ModeleTest::SetUp();
        table = nouvelle_classe("table");
        domaine = nouvelle_classe("domaine");
        colonne = nouvelle_classe("colonne");
        nom = slot(colonne, "nom", DBC_HSTRING);
        rang = slot(colonne, "rang", DBC_UDINT);
        tc = relier("table-colonne", table, "les_colonnes", colonne, "la_table", 0);
        dc = relier("domaine-colonne", domaine, "les_colonnes", colonne, "le_domaine", 0);
        db_index_creer(bd, tc.slot_parent, DB_IX_DOUBLONS | DB_IX_NOMME, nom, 1, db_objet(0));
        db_index_creer(bd, dc.slot_parent, DB_IX_DOUBLONS, rang, 1, db_objet(0));
    }
    db_objet col(db_objet t, const char* n, db_contexte* c = nullptr)
    {
        db_objet o = db_new(c ? c : bd, colonne);
        put_chaine(nom, o, n, c);
        put_ref(tc.slot_enfant, o, t, c);
        return o;
    }
    using paires = std::vector<std::pair<uint32_t, uint32_t>>;
    /* The recorded runs of an owner's collection, in a fixed order. */
    paires runs(db_objet slot, db_objet owner, db_contexte* c = nullptr)
    {
        c = c ? c : bd;
        paires r;
        db_objet coll = ref(slot, owner, c);
        if (!coll) return r;
        db_objet v = db_brut<db_corps_vsvec>(c, coll)->hvec_duplicates;
        if (!v) return r;
        std::vector<uint32_t> b(2 * db_vec_get_nb(c, v));
        if (!b.empty()) db_vec_lire(c, v, 0, uint32_t(b.size() / 2), b.data());
        for (size_t i = 0; i < b.size(); i += 2) r.push_back({b[i], b[i + 1]});
        std::sort(r.begin(), r.end());
        return r;
    }
    std::vector<std::string> noms(db_objet t, db_contexte* c = nullptr)
    {
        std::vector<std::string> r;
        for (db_objet o : membres(tc.slot_parent, t, c)) r.push_back(chaine(nom, o, c));
        return r;
    }
    void renommer_en_ordre();
    db_objet table = 0, domaine = 0, colonne = 0, nom = 0, rang = 0;
    relation tc{}, dc{};
};

/* "a", "a", "z": the second "a" renamed "m" in a transaction that is then
** cancelled, at the top level or as a child. */
TEST_F(Runs, ACancelledChangeBringsTheRunBack)
{
    for (bool enfant : {false, true}) {
        SCOPED_TRACE(enfant ? "child" : "top level");
        TearDown();
        SetUp();
        db_objet t = db_new(bd, table);
        col(t, "a");
        db_objet a2 = col(t, "a");
        col(t, "z");
        ASSERT_EQ(runs(tc.slot_parent, t), (paires{{0, 1}}));
        db_contexte* haut = db_trans_debut(bd, DB_TF_TOP);
        db_contexte* c = enfant ? db_trans_debut(haut, 0) : haut;
        put_chaine(nom, a2, "m", c);
        EXPECT_EQ(noms(t, c), (std::vector<std::string>{"a", "m", "z"}));
        EXPECT_TRUE(runs(tc.slot_parent, t, c).empty());
        db_contexte* apres = db_trans_annuler(c);
        if (enfant) {
            EXPECT_EQ(runs(tc.slot_parent, t, apres), (paires{{0, 1}})) << "the parent sees the run again";
            db_trans_valider(apres);
        }
        EXPECT_EQ(noms(t), (std::vector<std::string>{"a", "a", "z"}));
        EXPECT_EQ(runs(tc.slot_parent, t), (paires{{0, 1}}));
        col(t, "a");
        EXPECT_EQ(runs(tc.slot_parent, t), (paires{{0, 2}})) << "a third \"a\" joins the run";
    }
}

/* Two sessions' transactions each rename a different member, and each new
** name keeps its member's place: finding that place reads the neighbours'
** keys, a key search that takes no read lock, so the one that stops second
** does not conflict with the other's rename of its neighbour. */
TEST_F(Runs, ARenameKeptInPlaceReadLocksNoNeighbour)
{
    db_objet t = db_new(bd, table);
    db_objet a = col(t, "a");
    db_objet m = col(t, "m");
    col(t, "z");
    db_contexte* premiere = db_trans_debut(bd, DB_TF_TOP);
    db_contexte* seconde = db_trans_debut(bd, DB_TF_TOP);
    put_chaine(nom, m, "n", premiere);
    put_chaine(nom, a, "b", seconde);
    EXPECT_EQ(db_trans_fin(seconde, nullptr, nullptr), 0u);
    db_trans_valider(seconde);
    EXPECT_EQ(db_trans_fin(premiere, nullptr, nullptr), 0u) << "no conflict with the neighbour's rename";
    db_trans_valider(premiere);
    EXPECT_EQ(noms(t), (std::vector<std::string>{"b", "n", "z"}));
}

/* The first run of a collection made inside a transaction, then cancelled:
** nothing of it is left, and the next one is recorded afresh. */
TEST_F(Runs, AFirstRunCancelledLeavesNone)
{
    db_objet t = db_new(bd, table);
    col(t, "a");
    col(t, "b");
    db_contexte* haut = db_trans_debut(bd, DB_TF_TOP);
    db_contexte* c = db_trans_debut(haut, 0);
    col(t, "b", c);
    EXPECT_EQ(runs(tc.slot_parent, t, c), (paires{{1, 2}}));
    db_trans_annuler(c);
    EXPECT_TRUE(runs(tc.slot_parent, t, haut).empty());
    db_trans_annuler(haut);
    EXPECT_TRUE(runs(tc.slot_parent, t).empty());
    col(t, "a");
    EXPECT_EQ(runs(tc.slot_parent, t), (paires{{0, 1}}));

    /* A collection made inside the transaction that is cancelled. */
    haut = db_trans_debut(bd, DB_TF_TOP);
    db_objet t2 = db_new(haut, table);
    col(t2, "x", haut);
    col(t2, "x", haut);
    EXPECT_EQ(runs(tc.slot_parent, t2, haut), (paires{{0, 1}}));
    db_trans_annuler(haut);
    db_trans_liberer_logs(bd);
    EXPECT_EQ(trace([&] { db_print_unreachables(bd); }), "Unreacheable Objects Begin\nUnreacheable Objects End\n");
}

TEST_F(Runs, UndoAndRedoCarryTheRuns)
{
    db_objet t = db_new(bd, table);
    col(t, "a");
    db_objet a2 = col(t, "a");
    col(t, "z");
    auto action = [&](uint32_t flags, auto f) {
        db_contexte* c = db_trans_debut(bd, DB_TF_TOP | flags);
        f(c);
        db_trans_valider(c);
    };
    action(0, [&](db_contexte* c) { put_chaine(nom, a2, "m", c); });
    EXPECT_TRUE(runs(tc.slot_parent, t).empty());
    action(DB_TF_UNDO, [](db_contexte* c) { db_trans_revert(c, 1); });
    EXPECT_EQ(noms(t), (std::vector<std::string>{"a", "a", "z"}));
    EXPECT_EQ(runs(tc.slot_parent, t), (paires{{0, 1}}));
    action(DB_TF_REDO, [](db_contexte* c) { db_trans_revert(c, 0); });
    EXPECT_EQ(noms(t), (std::vector<std::string>{"a", "m", "z"}));
    EXPECT_TRUE(runs(tc.slot_parent, t).empty());
    action(DB_TF_UNDO, [](db_contexte* c) { db_trans_revert(c, 1); });
    action(0, [&](db_contexte* c) { col(t, "a", c); });
    EXPECT_EQ(runs(tc.slot_parent, t), (paires{{0, 2}}));
}

/* A key written moves its member whether the member's link was made in the
** committed state, by the enclosing level, or in the level's own version
** just before; once the link is cleared in that version, a key written
** leaves the collection alone, at every level. */
TEST_F(Runs, AKeyWrittenFollowsTheLinkOfTheVersionWritten)
{
    using noms_t = std::vector<std::string>;
    db_objet t = db_new(bd, table), t2 = db_new(bd, table);
    col(t, "b");
    col(t, "d");
    db_objet engage = col(t, "a");
    db_contexte* haut = db_trans_debut(bd, DB_TF_TOP);
    db_objet parent = col(t, "a", haut);
    db_objet quitte = col(t, "f", haut);
    db_contexte* c = db_trans_debut(haut, 0);
    db_objet propre = db_new(c, colonne);
    put_ref(tc.slot_enfant, propre, t, c);
    put_chaine(nom, propre, "c", c);
    put_chaine(nom, engage, "e", c);
    put_chaine(nom, parent, "c", c);
    EXPECT_EQ(noms(t, c), (noms_t{"b", "c", "c", "d", "e", "f"}));
    EXPECT_EQ(runs(tc.slot_parent, t, c), (paires{{1, 2}}));
    put_ref(tc.slot_enfant, propre, 0, c);
    put_chaine(nom, propre, "a", c);
    put_ref(tc.slot_enfant, quitte, t2, c);
    put_chaine(nom, quitte, "a", c);
    put_ref(tc.slot_enfant, quitte, 0, c);
    put_chaine(nom, quitte, "z", c);
    EXPECT_EQ(noms(t, c), (noms_t{"b", "c", "d", "e"}));
    EXPECT_TRUE(noms(t2, c).empty());
    db_trans_valider(c);
    db_trans_valider(haut);
    EXPECT_EQ(noms(t), (noms_t{"b", "c", "d", "e"}));
    EXPECT_TRUE(noms(t2).empty());
    EXPECT_TRUE(runs(tc.slot_parent, t).empty());
    put_ref(tc.slot_enfant, propre, t, bd);
    put_chaine(nom, propre, "c", bd);
    EXPECT_EQ(noms(t), (noms_t{"b", "c", "c", "d", "e"}));
    EXPECT_EQ(runs(tc.slot_parent, t), (paires{{1, 2}}));
}

/* Members renamed one after the other in key order, in reverse order and
** every other one, in a collection of several pages: each lands next to
** the last, the way a search that starts from the last place must find
** it.  Then undone and redone, and a child that renamed in order
** cancelled before its parent goes on: the collection stays in key order. */
void Runs::renommer_en_ordre()
{
    db_classe_corps(bd, colonne)->hc_vec = classe(DBC_LBVEC);
    db_objet t = db_new(bd, table);
    std::vector<db_objet> c;
    auto nom_de = [](char lettre, size_t i) {
        char txt[8];
        std::snprintf(txt, sizeof txt, "%c%03zu", lettre, i);
        return std::string(txt);
    };
    db_contexte* x = db_trans_debut(bd, DB_TF_TOP);
    for (size_t i = 0; i < 300; ++i) c.push_back(col(t, nom_de('m', i).c_str(), x));
    db_trans_valider(x);
    auto attendus = [&](db_contexte* ctx) {
        std::vector<std::string> r;
        for (db_objet o : c) r.push_back(chaine(nom, o, ctx));
        std::sort(r.begin(), r.end());
        return r;
    };
    std::vector<std::vector<std::string>> etapes{noms(t)};
    auto renommer = [&](char lettre, std::vector<size_t> ordre) {
        db_contexte* tr = db_trans_debut(bd, DB_TF_TOP);
        for (size_t i : ordre) put_chaine(nom, c[i], nom_de(lettre, i).c_str(), tr);
        db_trans_valider(tr);
        EXPECT_EQ(noms(t), attendus(bd)) << lettre;
        etapes.push_back(noms(t));
    };
    std::vector<size_t> avant(300), arriere(300), pairs, impairs;
    for (size_t i = 0; i < 300; ++i) avant[i] = i, arriere[i] = 299 - i;
    for (size_t i = 0; i < 300; i += 2) pairs.push_back(i), impairs.push_back(i + 1);
    renommer('a', avant);
    renommer('z', arriere);
    renommer('b', pairs);
    renommer('n', impairs);
    for (int u = 0; u < 3; ++u) {
        db_contexte* tr = db_trans_debut(bd, DB_TF_TOP | DB_TF_UNDO);
        db_trans_revert(tr, 1);
        db_trans_valider(tr);
        EXPECT_EQ(noms(t), etapes[etapes.size() - 2 - size_t(u)]) << "undo " << u;
    }
    for (int r = 0; r < 3; ++r) {
        db_contexte* tr = db_trans_debut(bd, DB_TF_TOP | DB_TF_REDO);
        db_trans_revert(tr, 0);
        db_trans_valider(tr);
        EXPECT_EQ(noms(t), etapes[etapes.size() - 3 + size_t(r)]) << "redo " << r;
    }
    db_contexte* haut = db_trans_debut(bd, DB_TF_TOP);
    db_contexte* enfant = db_trans_debut(haut, 0);
    for (size_t i = 0; i < 150; ++i) put_chaine(nom, c[i], nom_de('c', i).c_str(), enfant);
    EXPECT_EQ(noms(t, enfant), attendus(enfant));
    db_trans_annuler(enfant);
    for (size_t i = 150; i < 300; ++i) put_chaine(nom, c[i], nom_de('d', i).c_str(), haut);
    EXPECT_EQ(noms(t, haut), attendus(haut));
    db_trans_valider(haut);
    EXPECT_EQ(noms(t), attendus(bd));
}

TEST_F(Runs, RenamesInKeyOrderKeepTheCollectionSorted)
{
    renommer_en_ordre();
}

/* The same on a heap large enough for a key rewrite kept in place to send
** hints for the members ahead, in the undos and redos too. */
TEST_F(Runs, RenamesInKeyOrderKeepTheCollectionSortedOnALargeHeap)
{
    lester();
    renommer_en_ordre();
}

/* Random steps of nested transactions, some cancelled, with undos and
** redos between them; after every level ends, every collection of both
** indexes is checked against a plain recomputation from the members' own
** references and keys, and after every undo or redo the model against the
** state it came back to. */
struct Hasard : Runs {
    uint32_t graine = 2024;
    uint32_t hasard() { return graine = graine * 1103515245u + 12345u, graine >> 8; }

    std::vector<db_objet> tables, domaines, colonnes;
    size_t runs_vus = 0, annulations = 0, retours = 0;

    /* The live columns, whatever their handles may have been reused for. */
    std::vector<db_objet> vivantes(db_contexte* c)
    {
        std::vector<db_objet> r;
        std::set<db_objet> vus;
        for (db_objet o : colonnes)
            if (vivant_de(o, colonne, c) && vus.insert(o).second) r.push_back(o);
        return r;
    }

    void operation(db_contexte* c)
    {
        static const char* const lettres[] = {"a", "b", "m", "z"};
        uint32_t h = hasard();
        std::vector<db_objet> v = vivantes(c);
        db_objet o = v.empty() ? 0 : v[h / 16 % v.size()];
        db_objet t = tables[h / 1024 % tables.size()];
        db_objet d = domaines[h / 4096 % domaines.size()];
        switch (o ? h % 8 : 0) {
        case 0:
        case 1: {
            db_objet n = col(t, lettres[h / 64 % 4], c);
            put32(rang, n, h / 256 % 3, c);
            put_ref(dc.slot_enfant, n, d, c);
            colonnes.push_back(n);
            break;
        }
        case 2: put_chaine(nom, o, lettres[h / 64 % 4], c); break;
        case 3: put32(rang, o, h / 256 % 3, c); break;
        case 4: put_ref(tc.slot_enfant, o, (h & 0x100) ? t : 0, c); break;
        case 5: put_ref(dc.slot_enfant, o, (h & 0x100) ? d : 0, c); break;
        default: db_obj_release(c, o); break;
        }
    }

    /* One collection against what its members say. */
    void verifier(db_contexte* c, db_objet slot_parent, db_objet slot_enfant, db_objet owner, bool par_nom)
    {
        std::vector<db_objet> attendus;
        for (db_objet o : vivantes(c))
            if (ref(slot_enfant, o, c) == owner) attendus.push_back(o);
        std::vector<db_objet> m = membres(slot_parent, owner, c);
        std::vector<db_objet> a = m, b = attendus;
        std::sort(a.begin(), a.end());
        std::sort(b.begin(), b.end());
        ASSERT_EQ(a, b) << "members of " << owner;
        std::vector<std::string> cles;
        for (db_objet o : m) cles.push_back(par_nom ? chaine(nom, o, c) : std::to_string(u32(rang, o, c)));
        paires r;
        for (uint32_t i = 0; i < cles.size();) {
            uint32_t j = i;
            while (j + 1 < cles.size() && cles[j + 1] == cles[i]) ++j;
            if (j > i) r.push_back({i, j});
            if (i > 0) {
                ASSERT_LE(cles[i - 1], cles[i]) << "key order of " << owner;
            }
            i = j + 1;
        }
        ASSERT_EQ(runs(slot_parent, owner, c), r) << "runs of " << owner;
        runs_vus += r.size();
    }
    void verifier_tout(db_contexte* c)
    {
        for (db_objet t : tables) verifier(c, tc.slot_parent, tc.slot_enfant, t, true);
        for (db_objet d : domaines) verifier(c, dc.slot_parent, dc.slot_enfant, d, false);
    }

    /* Who is where with which keys; the order among equal keys is free. */
    using etat = std::map<db_objet, std::vector<std::string>>;
    etat photo()
    {
        etat e;
        auto ajouter = [&](db_objet owner, db_objet slot) {
            for (db_objet o : membres(slot, owner))
                e[owner].push_back(std::to_string(o) + ":" + chaine(nom, o) + "/" + std::to_string(u32(rang, o)));
            std::sort(e[owner].begin(), e[owner].end());
        };
        for (db_objet t : tables) ajouter(t, tc.slot_parent);
        for (db_objet d : domaines) ajouter(d, dc.slot_parent);
        return e;
    }

    void parcourir();

    /* A level: some changes, then maybe a child (committed or cancelled),
    ** then more changes. */
    void niveau(db_contexte* c, int profondeur)
    {
        for (uint32_t k = hasard() % 4; k > 0; --k) operation(c);
        if (profondeur < 3 && hasard() % 3) {
            db_contexte* e = db_trans_debut(c, 0);
            niveau(e, profondeur + 1);
            bool annuler = hasard() % 3 == 0;
            annulations += annuler;
            db_contexte* p = annuler ? db_trans_annuler(e) : db_trans_valider(e);
            ASSERT_EQ(p, c);
            verifier_tout(c);
        }
        for (uint32_t k = hasard() % 3; k > 0; --k) operation(c);
    }
};

void Hasard::parcourir()
{
    std::vector<etat> historique{photo()};
    size_t courant = 0;
    for (int pas = 0; pas < 120; ++pas) {
        SCOPED_TRACE(pas);
        uint32_t choix = hasard() % 10;
        uint32_t undo = 0, redo = 0;
        db_trans_compter_revert(bd, &undo, &redo);
        if (choix < 2 && undo) {
            db_contexte* c = db_trans_debut(bd, DB_TF_TOP | DB_TF_UNDO);
            db_trans_revert(c, 1);
            db_trans_valider(c);
            --courant;
            ++retours;
        } else if (choix < 4 && redo) {
            db_contexte* c = db_trans_debut(bd, DB_TF_TOP | DB_TF_REDO);
            db_trans_revert(c, 0);
            db_trans_valider(c);
            ++courant;
            ++retours;
        } else {
            db_contexte* t = db_trans_debut(bd, DB_TF_TOP);
            niveau(t, 0);
            if (HasFatalFailure()) return;
            verifier_tout(t);
            if (choix == 4) {
                db_trans_annuler(t);
                ++annulations;
            } else {
                db_trans_valider(t);
                uint32_t apres = 0;
                db_trans_compter_revert(bd, &apres, nullptr);
                /* A step that changed nothing leaves no log: no undo step. */
                if (apres != undo) {
                    historique.resize(courant + 1);
                    historique.push_back(photo());
                    ++courant;
                }
            }
        }
        if (HasFatalFailure()) return;
        verifier_tout(bd);
        if (HasFatalFailure()) return;
        ASSERT_EQ(photo(), historique[courant]);
    }
}

TEST_F(Hasard, EveryIndexMatchesItsMembersThroughCancelsUndosAndRedos)
{
    for (int i = 0; i < 3; ++i) tables.push_back(db_new(bd, table));
    for (int i = 0; i < 2; ++i) domaines.push_back(db_new(bd, domaine));
    parcourir();
    if (HasFatalFailure()) return;
    EXPECT_GT(runs_vus, 100u) << "the walk must meet runs";
    EXPECT_GT(annulations, 20u);
    EXPECT_GT(retours, 20u);
    db_trans_liberer_logs(bd);
    EXPECT_EQ(trace([&] { db_print_unreachables(bd); }), "Unreacheable Objects Begin\nUnreacheable Objects End\n");
}

/* The same walk over collections of several pages, whose members come and
** go in the middle: their vectors become counted trees, copied into
** versions, cancelled, undone and redone. */
TEST_F(Hasard, LargeCollectionsMatchTheirMembersThroughCancelsUndosAndRedos)
{
    /* Collections of columns are paged vectors, as in large models. */
    db_classe_corps(bd, colonne)->hc_vec = classe(DBC_LBVEC);
    tables.push_back(db_new(bd, table));
    domaines.push_back(db_new(bd, domaine));
    db_contexte* t = db_trans_debut(bd, DB_TF_TOP);
    static const char* const lettres[] = {"a", "b", "m", "z"};
    for (uint32_t i = 0; i < 1500; ++i) {
        db_objet n = col(tables[0], lettres[hasard() % 4], t);
        put32(rang, n, hasard() % 3, t);
        put_ref(dc.slot_enfant, n, domaines[0], t);
        colonnes.push_back(n);
    }
    db_trans_valider(t);
    db_objet coll = db_obj_record(bd, ref(tc.slot_parent, tables[0]));
    ASSERT_TRUE(db_brut<db_corps_pbvec>(bd, coll)->flags2 & 0x80000000u) << "a counted tree " << texte(coll);
    parcourir();
    if (HasFatalFailure()) return;
    EXPECT_GT(annulations, 20u);
    EXPECT_GT(retours, 20u);
    db_trans_liberer_logs(bd);
    EXPECT_EQ(trace([&] { db_print_unreachables(bd); }), "Unreacheable Objects Begin\nUnreacheable Objects End\n");
}

} // namespace

namespace {

/* The same arrivals into two empty collections, one at a time and deferred
** to one sort: the same order of members (equal keys included), the same
** runs in the same order, for a key held by all and for one some lack. */
TEST_F(Runs, ADeferredSortEndsAsInsertionsOneAtATime)
{
    static const char* const suite[] = {"m", "b", "z", "b", "a", "m", "b", "c", "a", "z", "q", "b"};
    db_contexte* t = db_trans_debut(bd, DB_TF_TOP);
    db_objet t1 = db_new(t, table), t2 = db_new(t, table);
    db_objet d1 = db_new(t, domaine), d2 = db_new(t, domaine);
    auto arrivees = [&](db_objet tab, db_objet dom) {
        for (uint32_t i = 0; i < 12; ++i) {
            db_objet o = col(tab, suite[i], t);
            if (i % 3) put32(rang, o, 100 + i % 4, t);   /* every third has no rank */
            put_ref(dc.slot_enfant, o, dom, t);
        }
    };
    arrivees(t1, d1);
    db_index_differer(t);
    arrivees(t2, d2);
    {
        db_objet coll = ref(tc.slot_parent, t2, t);
        std::vector<db_objet> v(db_vec_get_nb(t, coll));
        db_vec_lire(t, coll, 0, uint32_t(v.size()), v.data());
        std::vector<std::string> n;
        for (db_objet o : v) n.push_back(chaine(nom, o, t));
        EXPECT_EQ(n, std::vector<std::string>(suite, suite + 12)) << "appended while deferred";
    }
    db_index_differes_finir(t);

    auto rangs = [&](db_objet slot, db_objet owner) {
        std::vector<std::string> r;
        for (db_objet o : membres(slot, owner, t)) r.push_back(chaine(nom, o, t) + "/" + std::to_string(u32(rang, o, t)));
        return r;
    };
    auto runs_bruts = [&](db_objet slot, db_objet owner) {
        paires r;
        db_objet v = db_brut<db_corps_vsvec>(t, ref(slot, owner, t))->hvec_duplicates;
        std::vector<uint32_t> b(v ? 2 * db_vec_get_nb(t, v) : 0);
        if (!b.empty()) db_vec_lire(t, v, 0, uint32_t(b.size() / 2), b.data());
        for (size_t i = 0; i < b.size(); i += 2) r.push_back({b[i], b[i + 1]});
        return r;
    };
    EXPECT_EQ(rangs(tc.slot_parent, t2), rangs(tc.slot_parent, t1));
    EXPECT_EQ(rangs(dc.slot_parent, d2), rangs(dc.slot_parent, d1));
    EXPECT_EQ(runs_bruts(tc.slot_parent, t2), runs_bruts(tc.slot_parent, t1));
    EXPECT_EQ(runs_bruts(dc.slot_parent, d2), runs_bruts(dc.slot_parent, d1));
    EXPECT_EQ(runs_bruts(tc.slot_parent, t1).size(), 4u) << "b, m, a, z";

    /* A collection read by key midway is sorted there and goes on one at a time. */
    db_objet t3 = db_new(t, table);
    db_index_differer(t);
    for (uint32_t i = 0; i < 6; ++i) col(t3, suite[i], t);
    EXPECT_EQ(db_slot_get_nb(t, tc.slot_parent, t3), 6u);
    for (uint32_t i = 6; i < 12; ++i) col(t3, suite[i], t);
    db_index_differes_finir(t);
    EXPECT_EQ(noms(t3, t), noms(t1, t));
    EXPECT_EQ(runs_bruts(tc.slot_parent, t3), runs_bruts(tc.slot_parent, t1));
    db_trans_annuler(t);
}

/* Arrivals already in key order are left where they are; one equal pair,
** a case-blind pair or a step back still ends as one at a time would.  The
** ranks cross byte boundaries (a word's bytes are not its order), and a
** third collection orders them downwards. */
TEST_F(Runs, ADeferredSortOfArrivalsInKeyOrderEndsAsInsertionsOneAtATime)
{
    db_objet vue = nouvelle_classe("vue");
    relation vc = relier("vue-colonne", vue, "les_colonnes", colonne, "la_vue", 0);
    db_index_creer(bd, vc.slot_parent, DB_IX_DOUBLONS, rang, 0, db_objet(0));
    const std::vector<std::vector<const char*>> suites = {
        {"a", "b", "c", "d", "e"}, {"a", "b", "b", "c"}, {"A", "a", "b"}, {"a", "c", "b", "d"}, {"z"}, {"d", "c", "b", "a"}};
    db_contexte* t = db_trans_debut(bd, DB_TF_TOP);
    auto ordre = [&](db_objet slot, db_objet owner) {
        std::vector<std::string> r;
        for (db_objet o : membres(slot, owner, t)) r.push_back(chaine(nom, o, t));
        return r;
    };
    for (const auto& suite : suites) {
        std::vector<db_objet> tabs, doms, vues;
        for (int differe = 0; differe < 2; ++differe) {
            db_objet tab = db_new(t, table), dom = db_new(t, domaine), v = db_new(t, vue);
            if (differe) db_index_differer(t);
            uint32_t i = 0;
            for (const char* n : suite) {
                db_objet o = col(tab, n, t);
                /* Ranks in order but for "b", twice alike and first. */
                put32(rang, o, n[0] == 'b' ? 7 : 250 + 3 * i++, t);
                put_ref(dc.slot_enfant, o, dom, t);
                put_ref(vc.slot_enfant, o, v, t);
            }
            if (differe) db_index_differes_finir(t);
            tabs.push_back(tab);
            doms.push_back(dom);
            vues.push_back(v);
        }
        std::string quoi = std::string(suite[0]) + "... (" + std::to_string(suite.size()) + ")";
        EXPECT_EQ(noms(tabs[1], t), noms(tabs[0], t)) << quoi;
        EXPECT_EQ(ordre(dc.slot_parent, doms[1]), ordre(dc.slot_parent, doms[0])) << quoi;
        EXPECT_EQ(ordre(vc.slot_parent, vues[1]), ordre(vc.slot_parent, vues[0])) << quoi;
        EXPECT_EQ(ordre(vc.slot_parent, vues[1]).size(), suite.size()) << quoi;
        EXPECT_EQ(runs(tc.slot_parent, tabs[1], t), runs(tc.slot_parent, tabs[0], t)) << quoi;
        EXPECT_EQ(runs(dc.slot_parent, doms[1], t), runs(dc.slot_parent, doms[0], t)) << quoi;
        EXPECT_EQ(runs(vc.slot_parent, vues[1], t), runs(vc.slot_parent, vues[0], t)) << quoi;
    }
    db_trans_annuler(t);
}

/* While a load defers, the collections a key slot orders are read once per
** slot; an index made meanwhile counts from then on: a key written after
** it moves the member in the new index's collection too. */
TEST_F(Runs, AnIndexMadeWhileALoadDefersOrdersTheKeysWrittenAfterIt)
{
    db_objet vue = nouvelle_classe("vue");
    relation vc = relier("vue-colonne", vue, "les_colonnes", colonne, "la_vue", 0);
    db_contexte* t = db_trans_debut(bd, DB_TF_TOP);
    db_index_differer(t);
    db_objet t1 = db_new(t, table), v1 = db_new(t, vue);
    db_objet m = col(t1, "m", t);
    put_ref(vc.slot_enfant, m, v1, t);
    db_index_creer(t, vc.slot_parent, 0, nom, 1, db_objet(0));
    for (const char* n : {"z", "a"}) put_ref(vc.slot_enfant, col(t1, n, t), v1, t);
    put_chaine(nom, m, "zz", t);
    db_index_differes_finir(t);
    std::vector<std::string> r;
    for (db_objet o : membres(vc.slot_parent, v1, t)) r.push_back(chaine(nom, o, t));
    EXPECT_EQ(r, (std::vector<std::string>{"a", "z", "zz"}));
    EXPECT_EQ(noms(t1, t), (std::vector<std::string>{"a", "z", "zz"}));
    db_trans_annuler(t);
}

/* The key parts of an index are kept once read: a destroyed key slot takes
** its part out of them at once, and the members placed after it are ordered
** by the part that is left. */
TEST_F(Runs, AKeySlotDestroyedLeavesTheIndexOrderingByTheOtherParts)
{
    db_objet lot = slot(colonne, "lot", DBC_UDINT);
    db_objet groupe = nouvelle_classe("groupe");
    relation gc = relier("groupe-colonne", groupe, "les_colonnes", colonne, "le_groupe", 0);
    db_objet index = db_index_creer(bd, gc.slot_parent, DB_IX_DOUBLONS, lot, 1, rang, 0, db_objet(0));
    db_objet g = db_new(bd, groupe);
    auto ajouter = [&](uint32_t r, bool avec_lot) {
        db_objet o = db_new(bd, colonne);
        if (avec_lot) put32(lot, o, 5);
        put32(rang, o, r);
        put_ref(gc.slot_enfant, o, g);
    };
    for (uint32_t r : {10u, 30u, 20u}) ajouter(r, true);
    const db_index_cle_partie* p = nullptr;
    ASSERT_EQ(db_index_cle_parties(bd, index, &p), 2u);
    EXPECT_EQ(p[0].slot, lot);

    db_slot_detruire(bd, lot);
    ASSERT_EQ(db_index_cle_parties(bd, index, &p), 1u);
    EXPECT_EQ(p[0].slot, rang);
    EXPECT_EQ(p[0].a2z, 0);
    for (uint32_t r : {25u, 5u, 35u, 15u}) ajouter(r, false);
    std::vector<uint32_t> rangs;
    for (db_objet o : membres(gc.slot_parent, g)) rangs.push_back(u32(rang, o));
    EXPECT_EQ(rangs, (std::vector<uint32_t>{35, 30, 25, 20, 15, 10, 5}));
}

} // namespace
