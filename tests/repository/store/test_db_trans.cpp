#include "modele_test.h"

#include <algorithm>
#include <functional>

namespace {

/* Objects with a number and a name; folders holding elements (an
** unindexed collection) and shelves holding books (an indexed one). */
struct Trans : ModeleTest {
    void SetUp() override
    {
        ModeleTest::SetUp();
        objet = nouvelle_classe("objet");
        n = slot(objet, "n", DBC_UDINT);
        nom = slot(objet, "nom", DBC_HSTRING);
        dossier = nouvelle_classe("dossier");
        rel = relier("dossier-objet", dossier, "les_objets", objet, "le_dossier", 0);
        rayon = nouvelle_classe("rayon");
        rl = relier("rayon-objet", rayon, "les_livres", objet, "le_rayon", 0);
        db_index_creer(bd, rl.slot_parent, 0, n, 1, db_objet(0));
        x = db_new(bd, objet);
        y = db_new(bd, objet);
        put32(n, x, 1);
        put32(n, y, 2);
        d = db_new(bd, dossier);
        r = db_new(bd, rayon);
        /* The folder and the shelf hold something: their collections exist. */
        w = db_new(bd, objet);
        put32(n, w, 0);
        put_ref(rel.slot_enfant, w, d);
        put_ref(rl.slot_enfant, w, r);
    }
    uint16_t statut(db_contexte* c) { return db_tr(c, c->trans_courante)->status; }
    db_objet trans(db_contexte* c) { return c->trans_courante; }

    db_objet objet = 0, n = 0, nom = 0, dossier = 0, rayon = 0, x = 0, y = 0, w = 0, d = 0, r = 0;
    relation rel{}, rl{};
    db_contexte* enfant = nullptr;   /* a child begun by a case, committed before its parent stops */
};

TEST_F(Trans, ACommittedChildMergesIntoItsParent)
{
    db_contexte* t = db_trans_debut(bd, DB_TF_TOP);
    db_contexte* c = db_trans_debut(t, 0);
    EXPECT_EQ(db_tr(bd, trans(t))->nb_open, 1);
    put32(n, x, 10, c);
    db_objet nouveau = db_new(c, objet);
    put_ref(rel.slot_enfant, nouveau, d, c);
    EXPECT_EQ(u32(n, x, c), 10u);
    EXPECT_EQ(u32(n, x, t), 1u) << "the parent does not see an open child's changes";
    auto* v = db_brut<db_corps_dob>(bd, nouveau);
    EXPECT_EQ(v->status, DB_DOB_CREE);
    EXPECT_EQ(v->hnext_in_vob, nouveau) << "a new object is alone in its ring";

    EXPECT_EQ(db_trans_fin(c, nullptr, nullptr), 0u);
    db_objet tc = trans(c);
    EXPECT_EQ(db_trans_valider(c), t);
    EXPECT_FALSE(db_est_objet(bd, tc)) << "merged and released at once";
    EXPECT_EQ(db_tr(bd, trans(t))->nb_open, 0);
    EXPECT_EQ(u32(n, x, t), 10u);
    EXPECT_EQ(db_brut<db_corps_dob>(bd, nouveau)->htrans, trans(t)) << "handed on without a merge";
    EXPECT_EQ(membres(rel.slot_parent, d, t), (std::vector<db_objet>{w, nouveau}));
    EXPECT_EQ(db_version_de(bd, x, trans(t)) != 0, true);
    EXPECT_EQ(u32(n, x), 1u);

    db_trans_valider(t);
    EXPECT_EQ(u32(n, x), 10u);
    EXPECT_EQ(db_brut<db_corps_dob>(bd, x)->hnext_in_vob, x) << "one version left, in the base state";
    EXPECT_EQ(db_brut<db_corps_dob>(bd, nouveau)->status, DB_DOB_BASE);
    EXPECT_EQ(membres(rel.slot_parent, d), (std::vector<db_objet>{w, nouveau}));
}

TEST_F(Trans, ACancelledTransactionLeavesNoTrace)
{
    put_chaine(nom, x, "avant");
    db_contexte* t = db_trans_debut(bd, DB_TF_TOP);
    db_contexte* c = db_trans_debut(t, 0);
    put32(n, x, 10, c);
    put_chaine(nom, x, "apres", c);
    put_ref(rel.slot_enfant, x, d, c);
    db_objet nouveau = db_new(c, objet);
    put_ref(rl.slot_enfant, nouveau, r, c);
    db_obj_release(c, y);
    EXPECT_FALSE(vivant(y, c));
    EXPECT_EQ(db_trans_annuler(c), t);
    EXPECT_EQ(u32(n, x, t), 1u);
    EXPECT_EQ(chaine(nom, x, t), "avant");
    EXPECT_FALSE(db_est_objet(bd, nouveau)) << "what it created is gone";
    EXPECT_TRUE(vivant(y, t));
    EXPECT_EQ(membres(rel.slot_parent, d, t), (std::vector<db_objet>{w}));
    EXPECT_EQ(membres(rl.slot_parent, r, t), (std::vector<db_objet>{w}));
    EXPECT_EQ(db_brut<db_corps_dob>(bd, x)->hnext_in_vob, x);
    db_trans_annuler(t);
    EXPECT_EQ(db_tr(bd, bd->trans_racine)->nb_open, 0);
}

/* Two siblings under one parent: what the first changes and stops against
** what the second read or wrote. */
TEST_F(Trans, SiblingsConflictAsTheyReadAndWrite)
{
    using action = std::function<void(Trans&, db_contexte*)>;
    struct cas {
        const char* nom;
        action premier, second;
        bool conflit;
    };
    auto ecrire_x = [](Trans& f, db_contexte* c) { f.put32(f.n, f.x, 50, c); };
    auto ecrire_y = [](Trans& f, db_contexte* c) { f.put32(f.n, f.y, 60, c); };
    auto lire_x = [](Trans& f, db_contexte* c) { f.u32(f.n, f.x, c); };
    auto lire_y = [](Trans& f, db_contexte* c) { f.u32(f.n, f.y, c); };
    auto ranger_x = [](Trans& f, db_contexte* c) { f.put_ref(f.rel.slot_enfant, f.x, f.d, c); };
    auto ranger_y = [](Trans& f, db_contexte* c) { f.put_ref(f.rel.slot_enfant, f.y, f.d, c); };
    auto rayon_x = [](Trans& f, db_contexte* c) { f.put_ref(f.rl.slot_enfant, f.x, f.r, c); };
    auto rayon_y = [](Trans& f, db_contexte* c) { f.put_ref(f.rl.slot_enfant, f.y, f.r, c); };
    auto detruire_x = [](Trans& f, db_contexte* c) { db_obj_release(c, f.x); };
    auto compter = [](Trans& f, db_contexte* c) { db_slot_get_nb(c, f.rel.slot_parent, f.d); };
    auto creer = [](Trans& f, db_contexte* c) { db_new(c, f.objet); };
    auto enfant_ecrit_x = [](Trans& f, db_contexte* c) {
        f.enfant = db_trans_debut(c, 0);
        f.put32(f.n, f.x, f.u32(f.n, f.x, f.enfant) + 60, f.enfant);
    };
    auto enfant_lit_x = [](Trans& f, db_contexte* c) {
        f.enfant = db_trans_debut(c, 0);
        f.u32(f.n, f.x, f.enfant);
    };
    const cas table[] = {
        {"write / read", ecrire_x, lire_x, true},           /* R */
        {"write / write", ecrire_x, ecrire_x, true},        /* W */
        {"delete / read", detruire_x, lire_x, true},        /* R */
        {"write / read elsewhere", ecrire_x, lire_y, false},
        {"write / write elsewhere", ecrire_x, ecrire_y, false},
        {"create / create", creer, creer, false},
        {"read / write", lire_x, ecrire_x, false},          /* only the stopper's changes count */
        {"add / add to an unindexed collection", ranger_x, ranger_y, false},   /* F: replayed */
        {"add / add to an indexed collection", rayon_x, rayon_y, true},        /* W */
        {"add / count the collection", ranger_x, compter, true},              /* R */
        /* What a sibling's open child did is the sibling's: else the
        ** child's write would land on top of the first one's, unseen. */
        {"write / write in an open child", ecrire_x, enfant_ecrit_x, true},    /* W */
        {"write / read in an open child", ecrire_x, enfant_lit_x, true},       /* R */
        {"write / write elsewhere in an open child", ecrire_y, enfant_ecrit_x, false},
    };
    for (const cas& k : table) {
        SCOPED_TRACE(k.nom);
        TearDown();
        SetUp();
        db_contexte* t = db_trans_debut(bd, DB_TF_TOP);
        db_contexte* s1 = db_trans_debut(t, 0);
        db_contexte* s2 = db_trans_debut(t, 0);
        k.premier(*this, s1);
        k.second(*this, s2);
        ASSERT_EQ(db_trans_fin(s1, nullptr, nullptr), 0u);
        if (enfant) {
            EXPECT_EQ(db_trans_valider(enfant), s2);
            enfant = nullptr;
        }
        EXPECT_EQ(db_trans_fin(s2, nullptr, nullptr) != 0, k.conflit);
        db_objet t1 = trans(s1);
        db_trans_valider(s1);
        if (k.conflit) {
            EXPECT_TRUE(db_est_objet(bd, t1)) << "not merged while the sibling it invalidated is open";
            EXPECT_EQ(db_tr(bd, t1)->nb_open, 1);
            EXPECT_EQ(db_trans_annuler(s2), t);
        } else {
            db_trans_valider(s2);
        }
        EXPECT_FALSE(db_est_objet(bd, t1));
        EXPECT_EQ(db_tr(bd, trans(t))->nb_open, 0);
        db_trans_valider(t);
        db_trans_liberer_logs(bd);
        EXPECT_EQ(trace([&] { db_print_unreachables(bd); }), "Unreacheable Objects Begin\nUnreacheable Objects End\n")
            << "nothing left behind";
    }
}

/* A child committed onto its parent and not yet folded into it goes with
** the parent's cancel: left behind, it would be folded later through the
** parent's freed context. */
TEST_F(Trans, ACancelTakesItsUnfoldedChildrenAlong)
{
    db_contexte* t = db_trans_debut(bd, DB_TF_TOP);
    db_contexte* k = db_trans_debut(t, DB_TF_COURANT);
    db_objet tk = trans(k);
    put32(n, x, 5, t);
    db_contexte* s = db_trans_debut(bd, DB_TF_TOP);
    put32(n, y, 7, s);
    EXPECT_EQ(db_trans_annuler(t), bd);
    EXPECT_FALSE(db_est_objet(bd, tk));
    db_trans_valider(s);
    EXPECT_EQ(db_tr(bd, bd->trans_racine)->nb_open, 0);
    EXPECT_EQ(u32(n, x), 1u);
    EXPECT_EQ(u32(n, y), 7u);
    db_trans_liberer_logs(bd);
    EXPECT_EQ(trace([&] { db_print_unreachables(bd); }), "Unreacheable Objects Begin\nUnreacheable Objects End\n");
}

/* s1 invalidates s2, then is cancelled itself: s2 no longer conflicts with
** anything and must not keep a pointer to s1's freed context. */
TEST_F(Trans, ACancelledTransactionReleasesTheSiblingsItInvalidated)
{
    db_contexte* t = db_trans_debut(bd, DB_TF_TOP);
    db_contexte* s1 = db_trans_debut(t, 0);
    db_contexte* s2 = db_trans_debut(t, 0);
    put32(n, x, 10, s1);
    put32(n, x, 20, s2);
    ASSERT_EQ(db_trans_fin(s1, nullptr, nullptr), 0u);
    ASSERT_EQ(s2->conflit, s1);
    EXPECT_EQ(db_trans_annuler(s1), t);
    EXPECT_EQ(s2->conflit, nullptr);
    EXPECT_EQ(db_trans_fin(s2, nullptr, nullptr), 0u);
    db_trans_valider(s2);
    EXPECT_EQ(db_tr(bd, trans(t))->nb_open, 0);
    db_trans_valider(t);
    EXPECT_EQ(u32(n, x), 20u);

    /* Cancelled in the other order: the invalidated one first. */
    t = db_trans_debut(bd, DB_TF_TOP);
    s1 = db_trans_debut(t, 0);
    s2 = db_trans_debut(t, 0);
    put32(n, x, 30, s1);
    put32(n, x, 40, s2);
    ASSERT_EQ(db_trans_fin(s1, nullptr, nullptr), 0u);
    db_objet t1 = trans(s1);
    db_trans_annuler(s2);
    EXPECT_EQ(db_tr(bd, t1)->nb_open, 0);
    db_trans_valider(s1);
    db_trans_valider(t);
    EXPECT_EQ(u32(n, x), 30u);
}

/* A write of a sibling's open child is the sibling's: the first to stop
** invalidates the sibling, whose update would otherwise be lost. */
TEST_F(Trans, ASiblingsOpenChildCannotOverwriteUnseen)
{
    db_contexte* t = db_trans_debut(bd, DB_TF_TOP);
    db_contexte* s1 = db_trans_debut(t, 0);
    db_contexte* s2 = db_trans_debut(t, 0);
    db_contexte* g = db_trans_debut(s2, 0);
    put32(n, x, u32(n, x, s1) + 10, s1);
    put32(n, x, u32(n, x, g) + 100, g);
    ASSERT_EQ(db_trans_fin(s1, nullptr, nullptr), 0u);
    db_trans_valider(s1);
    EXPECT_EQ(db_trans_valider(g), s2);
    EXPECT_NE(db_trans_fin(s2, nullptr, nullptr), 0u) << "s2 read x before s1 changed it";
    db_trans_annuler(s2);
    db_trans_valider(t);
    EXPECT_EQ(u32(n, x), 11u) << "s1's update stands";
}

TEST_F(Trans, ReplayedCollectionsKeepBothSiblingsAdditions)
{
    db_contexte* t = db_trans_debut(bd, DB_TF_TOP);
    db_contexte* s1 = db_trans_debut(t, 0);
    db_contexte* s2 = db_trans_debut(t, 0);
    put_ref(rel.slot_enfant, x, d, s1);
    db_objet z = db_new(s2, objet);
    put_ref(rel.slot_enfant, y, d, s2);
    put_ref(rel.slot_enfant, z, d, s2);
    put_ref(rel.slot_enfant, w, 0, s2);
    db_trans_valider(s1);
    EXPECT_EQ(membres(rel.slot_parent, d, s2), (std::vector<db_objet>{x, y, z})) << "s2 now comes after s1";
    db_trans_valider(s2);
    db_trans_valider(t);
    EXPECT_EQ(membres(rel.slot_parent, d), (std::vector<db_objet>{x, y, z}));
    EXPECT_EQ(ref(rel.slot_enfant, w), 0u);
    EXPECT_EQ(ref(rel.slot_enfant, z), d);
}

/* An object of many named slots, changed a few at a time on two levels:
** each merge keeps what either level changed and lets go of the names it
** replaced, with a log (undone and redone) and without, before and after a
** slot is added to the class between two commits. */
TEST_F(Trans, MergesKeepWhatEachLevelChangedAcrossALayoutChange)
{
    db_trans_max_log(bd, 5);
    db_objet large = nouvelle_classe("large");
    std::vector<db_objet> s;
    for (int i = 0; i < 20; ++i) s.push_back(slot(large, ("s" + std::to_string(i)).c_str(), DBC_HSTRING));
    db_objet o = db_new(bd, large);
    for (size_t i = 0; i < s.size(); ++i) put_chaine(s[i], o, ("v" + std::to_string(i)).c_str());
    using changes = std::vector<std::pair<size_t, const char*>>;
    auto niveaux = [&](uint32_t flags, changes haut, changes bas) {
        db_contexte* t = db_trans_debut(bd, DB_TF_TOP | flags);
        for (auto [i, v] : haut) put_chaine(s[i], o, v, t);
        db_contexte* c = db_trans_debut(t, 0);
        for (auto [i, v] : bas) put_chaine(s[i], o, v, c);
        db_trans_valider(c);
        db_trans_valider(t);
    };
    auto valeurs = [&] {
        std::vector<std::string> r;
        for (db_objet x : s) r.push_back(chaine(x, o));
        return r;
    };
    auto revenir = [&](int undo) {
        db_contexte* u = db_trans_debut(bd, DB_TF_TOP | (undo ? DB_TF_UNDO : DB_TF_REDO));
        db_trans_revert(u, undo);
        db_trans_valider(u);
    };
    for (uint32_t flags : {0u, uint32_t(DB_TF_SANS_LOG)}) {
        SCOPED_TRACE(flags ? "without a log" : "with a log");
        std::vector<std::string> avant = valeurs();
        niveaux(flags, {{3, "a"}, {17, "b"}, {19, "c"}}, {{17, "d"}, {19, "e"}, {0, "f"}});
        std::vector<std::string> apres = avant;
        apres[3] = "a", apres[17] = "d", apres[19] = "e", apres[0] = "f";
        EXPECT_EQ(valeurs(), apres);
        if (!flags) {
            revenir(1);
            EXPECT_EQ(valeurs(), avant);
            revenir(0);
            EXPECT_EQ(valeurs(), apres);
        }
    }

    s.push_back(slot(large, "ajoute", DBC_HSTRING));
    std::vector<std::string> avant = valeurs();
    EXPECT_EQ(avant.back(), "<null>") << "absent from the object made before it";
    niveaux(0, {{20, "g"}, {8, "h"}}, {{20, "i"}, {18, "j"}});
    std::vector<std::string> apres = avant;
    apres[20] = "i", apres[8] = "h", apres[18] = "j";
    EXPECT_EQ(valeurs(), apres);
    revenir(1);
    EXPECT_EQ(valeurs(), avant);
    revenir(0);
    EXPECT_EQ(valeurs(), apres);
    db_trans_liberer_logs(bd);
    EXPECT_EQ(trace([&] { db_print_unreachables(bd); }), "Unreacheable Objects Begin\nUnreacheable Objects End\n");
}

TEST_F(Trans, UndoAndRedoTransactionsAreAlwaysInvalidated)
{
    db_contexte* s1 = db_trans_debut(bd, DB_TF_TOP);
    db_contexte* u = db_trans_debut(bd, DB_TF_TOP | DB_TF_UNDO);
    put32(n, y, 3, s1);
    db_trans_valider(s1);
    EXPECT_NE(db_trans_fin(u, nullptr, nullptr), 0u);
    db_trans_annuler(u);
    EXPECT_EQ(u32(n, y), 3u);
}

TEST_F(Trans, StatusesNestingAndTheirErrors)
{
    /* Begun as the parent's current one: stopped and committed at once. */
    db_contexte* t = db_trans_debut(bd, DB_TF_TOP);
    db_contexte* courant = db_trans_debut(t, DB_TF_COURANT);
    EXPECT_EQ(statut(courant) & (DB_TS_ARRETE | DB_TS_VALIDE), DB_TS_ARRETE | DB_TS_VALIDE);
    EXPECT_EQ(db_tr(bd, trans(t))->nb_open, 0);
    EXPECT_EQ(db_tr(bd, trans(t))->hcurrent, trans(courant));

    /* A transaction with an open child may not change anything. */
    db_contexte* c = db_trans_debut(t, 0);
    EXPECT_EQ(code_leve([&] { put32(n, x, 9, t); }), 32768 + DB_ERR_TRANS_ENFANTS);
    db_contexte* g = db_trans_debut(c, 0);
    put32(n, x, 7, g);
    db_trans_valider(g);
    EXPECT_EQ(u32(n, x, c), 7u);
    /* Cancelling the middle level drops what its committed child did. */
    db_trans_annuler(c);
    EXPECT_EQ(u32(n, x, t), 1u);

    /* A top-level check that refuses keeps the transaction open, with no log. */
    put32(n, x, 8, t);
    auto refuser = [](db_contexte*, void*) -> db_arg { return 272; };
    EXPECT_EQ(db_trans_fin(t, refuser, nullptr), 272u);
    EXPECT_EQ(statut(t) & (DB_TS_ARRETE | DB_TS_R), 0);
    EXPECT_EQ(db_tr(bd, trans(t))->hlog, 0u);
    EXPECT_EQ(db_trans_fin(t, nullptr, nullptr), 0u);
    EXPECT_NE(db_tr(bd, trans(t))->hlog, 0u);
    db_trans_valider(t);
    EXPECT_EQ(u32(n, x), 8u);
}

/* What a transaction has its own version of already (a value, a collection)
** it still may not change while a child is open: the refusal leaves both as
** they were, and the changes go on once the child is done. */
TEST_F(Trans, OwnVersionsAreNotChangedUnderAnOpenChild)
{
    db_contexte* t = db_trans_debut(bd, DB_TF_TOP);
    put32(n, x, 10, t);
    put_ref(rel.slot_enfant, x, d, t);
    db_contexte* c = db_trans_debut(t, 0);
    const std::function<void()> changes[] = {
        [&] { put32(n, x, 11, t); },
        [&] { put_ref(rel.slot_enfant, y, d, t); },
        [&] { db_slot_vadd(t, rel.slot_parent, d, &y); },
    };
    for (const auto& changer : changes) EXPECT_EQ(code_leve(changer), 32768 + DB_ERR_TRANS_ENFANTS);
    EXPECT_EQ(u32(n, x, t), 10u);
    EXPECT_EQ(membres(rel.slot_parent, d, t), (std::vector<db_objet>{w, x}));
    db_trans_annuler(c);
    put32(n, x, 11, t);
    put_ref(rel.slot_enfant, y, d, t);
    EXPECT_EQ(u32(n, x, t), 11u);
    EXPECT_EQ(membres(rel.slot_parent, d, t), (std::vector<db_objet>{w, x, y}));
    db_trans_valider(t);
    EXPECT_EQ(membres(rel.slot_parent, d), (std::vector<db_objet>{w, x, y}));
}

/* Writes to a version the transaction made already: an owned value
** replaced twice drops the one between and keeps the base state's, an
** equal one given is consumed, a key moves its object in the index, and
** the base state's own writes drop what they replace at once. */
TEST_F(Trans, WritesToOwnVersionsKeepValuesKeysAndOwnership)
{
    db_contexte* t0 = db_trans_debut(bd, DB_TF_TOP);
    put_chaine(nom, x, "base", t0);
    db_trans_valider(t0);
    db_objet base = ref(nom, x);
    put_chaine(nom, x, "racine");
    EXPECT_FALSE(mo_est_vivant(bd->tas, base)) << "the base state owns what it replaces";
    db_objet racine = ref(nom, x);
    put_ref(rl.slot_enfant, x, r);
    put_ref(rl.slot_enfant, y, r);
    EXPECT_EQ(membres(rl.slot_parent, r), (std::vector<db_objet>{w, x, y}));

    db_contexte* t = db_trans_debut(bd, DB_TF_TOP);
    put_chaine(nom, x, "un", t);
    db_objet un = ref(nom, x, t);
    put_chaine(nom, x, "deux", t);
    EXPECT_FALSE(mo_est_vivant(bd->tas, un)) << "a value the version set and replaced goes";
    EXPECT_TRUE(mo_est_vivant(bd->tas, racine)) << "the base state's value stays";
    db_objet meme = db_hstring_creer(bd, "deux");
    EXPECT_EQ(db_slot_put(t, nom, x, &meme), 0);
    EXPECT_FALSE(mo_est_vivant(bd->tas, meme)) << "an equal value given is consumed";
    db_objet deux = ref(nom, x, t);
    EXPECT_EQ(put_ref(nom, x, 0, t), 1);
    EXPECT_FALSE(mo_est_vivant(bd->tas, deux));
    EXPECT_EQ(chaine(nom, x, t), "<null>");
    EXPECT_EQ(put_ref(nom, x, 0, t), 0) << "null over null changes nothing";

    put32(n, x, 5, t);
    EXPECT_EQ(membres(rl.slot_parent, r, t), (std::vector<db_objet>{w, y, x}));
    put32(n, x, 3, t);
    EXPECT_EQ(membres(rl.slot_parent, r, t), (std::vector<db_objet>{w, y, x})) << "a key that stays between its neighbours";
    put32(n, y, 9, t);
    EXPECT_EQ(membres(rl.slot_parent, r, t), (std::vector<db_objet>{w, x, y}));
    EXPECT_EQ(membres(rl.slot_parent, r), (std::vector<db_objet>{w, x, y})) << "the base state keeps its order";

    db_trans_annuler(t);
    EXPECT_EQ(chaine(nom, x), "racine");
    EXPECT_EQ(u32(n, x), 1u);
    EXPECT_EQ(membres(rl.slot_parent, r), (std::vector<db_objet>{w, x, y}));
}

TEST_F(Trans, VersionsReadLocksAndZombies)
{
    db_contexte* t = db_trans_debut(bd, DB_TF_TOP);
    db_contexte* a = db_trans_debut(t, 0);
    db_contexte* b = db_trans_debut(t, 0);
    /* Read by two transactions: two lock records; one left: the object's own words. */
    u32(n, x, a);
    EXPECT_EQ(db_brut<db_corps_vob>(bd, x)->htrans_rlock, trans(a));
    u32(n, x, b);
    EXPECT_EQ(db_brut<db_corps_vob>(bd, x)->htrans_rlock, 0u);
    EXPECT_TRUE(db_rlock_tient(bd, x, trans(a)));
    EXPECT_TRUE(db_rlock_tient(bd, x, trans(b)));
    db_rlock_rendre(bd, x, trans(a));
    EXPECT_EQ(db_brut<db_corps_vob>(bd, x)->htrans_rlock, trans(b));
    EXPECT_FALSE(db_rlock_tient(bd, x, trans(a)));
    db_trans_annuler(a);
    db_trans_annuler(b);

    /* A slot changed twice keeps one change bit; a version of its own per transaction. */
    db_contexte* c = db_trans_debut(t, 0);
    put32(n, x, 4, c);
    put32(n, x, 5, c);
    db_objet v = db_version_de(bd, x, trans(c));
    ASSERT_NE(v, 0u);
    EXPECT_EQ(db_brut<db_corps_dob>(bd, v)->status, DB_DOB_CHANGE);
    EXPECT_EQ(db_vob_bit_lire(c, x, n, 0), 1);
    EXPECT_EQ(db_vob_bit_lire(c, x, nom, 0), 0);
    std::vector<db_objet> changes;
    db_objet cellule = 0;
    db_objet e = db_vec_enum_debut(bd, v, &cellule);
    while (db_enum_suivant(bd, e)) changes.push_back(cellule);
    db_enum_fin(bd, e);
    EXPECT_EQ(changes, (std::vector<db_objet>{n}));

    /* An object created and deleted in the same transaction waits as a zombie. */
    db_objet z = db_new(c, objet);
    db_obj_release(c, z);
    EXPECT_EQ(db_tr(bd, trans(c))->hnext_zombie_in_trans, z);
    EXPECT_EQ(db_brut<db_corps_dob>(bd, z)->status, DB_DOB_DETRUIT);
    db_trans_valider(c);
    EXPECT_FALSE(db_est_objet(bd, z)) << "freed with its transaction";

    /* Created by the parent, deleted by a child: the parent keeps nothing of it. */
    db_objet p = db_new(t, objet);
    db_contexte* g = db_trans_debut(t, 0);
    db_obj_release(g, p);
    db_trans_valider(g);
    EXPECT_EQ(db_tr(bd, trans(t))->hnext_zombie_in_trans, p);
    db_trans_valider(t);
    EXPECT_FALSE(db_est_objet(bd, p));
}

/* A transaction that has read many objects, and a child that reads them
** again: every object turns to lock records and back, taken out of the
** middle of the parent's list; the parent's list keeps each object once, in
** the order the locks were last taken, and a sibling's change still meets
** the child's read. */
TEST_F(Trans, RepeatedReadsKeepTheirLockAndSeeTheRightVersion)
{
    db_contexte* t = db_trans_debut(bd, DB_TF_TOP);
    db_contexte* a = db_trans_debut(t, 0);
    db_contexte* b = db_trans_debut(t, 0);
    /* The reads after the first find the lock held and take no other. */
    for (int i = 0; i < 3; ++i) EXPECT_EQ(u32(n, x, a), 1u);
    EXPECT_EQ(db_brut<db_corps_vob>(bd, x)->htrans_rlock, trans(a));
    EXPECT_EQ(db_tr(bd, trans(a))->hnext_rlock_in_trans, 0u);
    /* A second reader still gets a lock of its own after them. */
    EXPECT_EQ(u32(n, x, b), 1u);
    EXPECT_TRUE(db_rlock_tient(bd, x, trans(a)));
    EXPECT_TRUE(db_rlock_tient(bd, x, trans(b)));
    EXPECT_EQ(u32(n, x, a), 1u);
    /* A write gives the writer its version; the sibling and the base state keep theirs. */
    put32(n, x, 5, a);
    EXPECT_EQ(u32(n, x, a), 5u);
    EXPECT_EQ(u32(n, x, b), 1u);
    EXPECT_EQ(u32(n, x, bd), 1u);

    /* The status each level sees, through the one look-up and through the ring. */
    db_objet z = db_new(a, objet);
    db_obj_release(b, y);
    EXPECT_EQ(db_obj_statut(bd, x), DB_DOB_BASE);
    EXPECT_EQ(db_obj_statut(a, x), DB_DOB_CHANGE);
    EXPECT_EQ(db_obj_statut(b, x), DB_DOB_BASE);
    EXPECT_EQ(db_obj_statut(a, z), DB_DOB_CREE);
    EXPECT_EQ(db_obj_statut(b, z), 0);
    EXPECT_EQ(db_obj_statut(b, y), DB_DOB_DETRUIT);
    EXPECT_EQ(db_obj_statut(a, y), DB_DOB_BASE);
    EXPECT_EQ(db_obj_statut(a, 0), 0);
    EXPECT_EQ(db_obj_get_classe(a, z), objet);
    EXPECT_EQ(db_obj_get_classe(bd, x), objet);
    db_trans_annuler(a);
    db_trans_annuler(b);
    db_trans_annuler(t);
}

/* A ring holding versions of several levels: each transaction sees the
** version of the nearest level on its chain of predecessors, through the
** value, the record and the status, for short and deep chains and for
** short and long rings. */
TEST_F(Trans, EachLevelSeesTheNearestVersionOnItsChain)
{
    db_contexte* t = db_trans_debut(bd, DB_TF_TOP);
    put32(n, x, 10, t);
    db_contexte* a = db_trans_debut(t, 0);
    put32(n, x, 20, a);
    db_contexte* a1 = db_trans_debut(a, 0);
    db_contexte* b = db_trans_debut(t, 0);
    std::vector<db_contexte*> profond{b};
    for (int i = 0; i < 10; ++i) profond.push_back(db_trans_debut(profond.back(), 0));
    db_contexte* fond = profond.back();
    EXPECT_EQ(u32(n, x, fond), 10u) << "no version of its own: the top's, thirteen levels up";
    put32(n, x, 30, fond);

    auto valeur_de = [&](db_contexte* niveau) { return db_brut<db_corps_dob>(bd, db_version_de(bd, x, trans(niveau)))->hlob; };
    struct cas { db_contexte* lecteur; uint32_t attendu; db_contexte* proprietaire; uint16_t statut; };
    const cas cas_[] = {
        {bd, 1, nullptr, DB_DOB_BASE}, {t, 10, t, DB_DOB_CHANGE},  {a, 20, a, DB_DOB_CHANGE},
        {a1, 20, a, DB_DOB_CHANGE},    {b, 10, t, DB_DOB_CHANGE},  {profond[5], 10, t, DB_DOB_CHANGE},
        {fond, 30, fond, DB_DOB_CHANGE},
    };
    for (const cas& c : cas_) {
        EXPECT_EQ(u32(n, x, c.lecteur), c.attendu);
        EXPECT_EQ(db_obj_statut(c.lecteur, x), c.statut) << c.attendu;
        db_objet rec = c.proprietaire ? valeur_de(c.proprietaire) : db_brut<db_corps_dob>(bd, x)->hlob;
        EXPECT_EQ(db_obj_record(c.lecteur, x), rec) << c.attendu;
        EXPECT_EQ(db_obj_get_classe(c.lecteur, x), objet);
    }
    /* Siblings that each wrote it: a ring longer than is read in one pass. */
    std::vector<db_contexte*> freres;
    for (uint32_t i = 0; i < 8; ++i) {
        freres.push_back(db_trans_debut(t, 0));
        put32(n, x, 100 + i, freres.back());
    }
    db_contexte* lecteur = db_trans_debut(t, 0);
    EXPECT_EQ(u32(n, x, lecteur), 10u);
    EXPECT_EQ(db_obj_record(lecteur, x), valeur_de(t));
    for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(u32(n, x, freres[i]), 100 + i);
    EXPECT_EQ(u32(n, x, a1), 20u);
    db_trans_annuler(lecteur);
    for (auto i = freres.rbegin(); i != freres.rend(); ++i) db_trans_annuler(*i);
    for (auto i = profond.rbegin(); i != profond.rend(); ++i) db_trans_annuler(*i);
    db_trans_annuler(a1);
    db_trans_annuler(a);
    EXPECT_EQ(u32(n, x, t), 10u);
    db_trans_annuler(t);
    EXPECT_EQ(u32(n, x), 1u);
}

/* Rings of two versions, the head and one newer: whichever of the two
** comes first on the reader's chain is what status, record, class, version
** and value give, as the ring walk finds it; a reader that sees neither
** gets nothing.  The newest may belong to an enclosing level of the reader,
** to the reader itself, or to a level off its chain. */
TEST_F(Trans, ARingOfTwoAnswersAsTheRingWalk)
{
    db_contexte* t = db_trans_debut(bd, DB_TF_TOP);
    db_objet z = db_new(t, objet);
    put32(n, z, 7, t);
    db_contexte* a = db_trans_debut(t, 0);
    put32(n, x, 20, a);   /* the base state's head, a's version */
    put32(n, z, 8, a);    /* the top's head, a's version */
    db_contexte* a1 = db_trans_debut(a, 0);
    db_contexte* a2 = db_trans_debut(a1, 0);
    db_contexte* b = db_trans_debut(t, 0);
    db_objet zb = db_new(b, objet);
    put32(n, zb, 9, b);
    db_contexte* g = db_trans_debut(b, 0);
    put32(n, zb, 10, g);  /* b's head, g's version: nobody under a sees either */
    db_contexte* h = db_trans_debut(b, 0);
    put32(n, y, 11, h);   /* the base state's head, h's version: its own */

    struct cas {
        db_contexte* lecteur;
        db_objet o;
        uint32_t valeur;   /* 0: the reader sees no version */
    };
    const cas table[] = {
        {a2, x, 20}, {a1, z, 8},  {a, x, 20}, {b, x, 1},  {t, z, 7}, {bd, x, 1},
        {a2, zb, 0}, {g, zb, 10}, {b, zb, 9}, {h, y, 11}, {g, y, 2},
    };
    for (const cas& k : table) {
        db_objet v = db_version_visible_chaine(bd, k.o, trans(k.lecteur));
        SCOPED_TRACE(testing::Message() << "value " << k.valeur);
        ASSERT_EQ(v != 0, k.valeur != 0);
        ASSERT_EQ(db_dob(bd, db_dob(bd, k.o)->hnext_in_vob)->hnext_in_vob, k.o) << "two versions in the ring";
        uint16_t statut = v ? db_dob(bd, v)->status : 0;
        db_objet rec = v ? db_dob(bd, v)->hlob : 0;
        EXPECT_EQ(db_obj_statut(k.lecteur, k.o), statut);
        db_objet vu = 1;
        EXPECT_EQ(db_obj_statut_record(k.lecteur, k.o, &vu), statut);
        EXPECT_EQ(vu, rec);
        EXPECT_EQ(db_obj_record(k.lecteur, k.o), rec);
        EXPECT_EQ(db_objet(db_obj_get_rel(k.lecteur, k.o, 0)), v);
        EXPECT_EQ(db_obj_get_classe(k.lecteur, k.o), v ? objet : 0);
        if (v) {
            EXPECT_EQ(u32(n, k.o, k.lecteur), k.valeur);
        }
    }
    db_trans_annuler(h);
    db_trans_annuler(g);
    db_trans_annuler(b);
    db_trans_annuler(a2);
    db_trans_annuler(a1);
    db_trans_annuler(a);
    db_trans_annuler(t);
    EXPECT_EQ(u32(n, x), 1u);
}

/* The version a write changes in place, found from the object's own
** entry: the transaction's version of an object whose ring the base state
** heads, of one it made (a ring of one, the object its own version), and
** asked of that version itself; none for an object it has not changed,
** none while it has an open child. */
TEST_F(Trans, OwnVersionsAreFoundFromTheObjectsEntry)
{
    db_contexte* t = db_trans_debut(bd, DB_TF_TOP);
    db_objet z = db_new(t, objet);
    put32(n, z, 7, t);
    put32(n, x, 5, t);
    const db_objet vx = db_dob(bd, x)->hnext_in_vob;
    ASSERT_NE(vx, x);
    ASSERT_EQ(db_dob(bd, z)->hnext_in_vob, z) << "a ring of one";
    struct cas {
        db_objet o, version;
        bool objet;   /* an object, not a version: the general look-up agrees */
    };
    const cas table[] = {{x, vx, true}, {z, z, true}, {vx, vx, false}, {y, 0, false}};
    for (const cas& k : table) {
        SCOPED_TRACE(testing::Message() << "handle " << k.o);
        EXPECT_EQ(db_version_propre(t, k.o), k.version);
        if (k.objet) {
            EXPECT_EQ(db_version_ecriture(t, k.o), k.version);
        }
    }
    db_contexte* c = db_trans_debut(t, 0);
    EXPECT_EQ(db_version_propre(t, x), 0u);
    EXPECT_EQ(db_version_propre(t, z), 0u);
    db_trans_annuler(c);
    put32(n, z, 8, t);
    put32(n, x, 6, t);
    EXPECT_EQ(u32(n, z, t), 8u);
    EXPECT_EQ(u32(n, x, t), 6u);
    db_trans_annuler(t);
    EXPECT_EQ(u32(n, x), 1u);
}

/* What enclosing levels made, read from the levels under them (a trigger
** pass reading what the levels below it made): a ring of one version owned
** by an ancestor, and a ring whose newest version is the reader's own over
** an ancestor's head.  Status, record, class and value agree with the ring
** walk; a level off the chain sees nothing; the reader's locks are taken
** once, kept among several readers' records, and still meet a sibling's
** change. */
TEST_F(Trans, WhatEnclosingLevelsMadeIsReadWithTheirLocks)
{
    db_contexte* t = db_trans_debut(bd, DB_TF_TOP);
    db_objet z = db_new(t, objet);
    put32(n, z, 7, t);
    db_contexte* a = db_trans_debut(t, 0);
    db_objet za = db_new(a, objet);
    put32(n, za, 8, a);
    db_contexte* a1 = db_trans_debut(a, 0);
    db_contexte* a2 = db_trans_debut(a1, 0);
    db_contexte* b = db_trans_debut(t, 0);
    db_contexte* g = db_trans_debut(b, 0);
    put32(n, z, 9, g);

    auto record_de = [&](db_objet o, db_contexte* proprietaire) {
        return db_brut<db_corps_dob>(bd, db_version_de(bd, o, trans(proprietaire)))->hlob;
    };
    struct cas {
        const char* nom;
        db_contexte* lecteur;
        db_objet o;
        db_contexte* proprietaire;   /* null: the reader sees no version */
        uint16_t statut;
        uint32_t valeur;
    };
    const cas table[] = {
        {"the top's, from its child", a, z, t, DB_DOB_CREE, 7},
        {"the top's, three levels down", a2, z, t, DB_DOB_CREE, 7},
        {"a child's, from its grandchild", a2, za, a, DB_DOB_CREE, 8},
        {"a child's, from a sibling", b, za, nullptr, 0, 0},
        {"a child's, from the base state", bd, za, nullptr, 0, 0},
        {"its own newest over the top's head", g, z, g, DB_DOB_CHANGE, 9},
        {"the top's under a sibling's child's version", b, z, t, DB_DOB_CREE, 7},
    };
    for (const cas& k : table) {
        SCOPED_TRACE(k.nom);
        db_objet rec = k.proprietaire ? record_de(k.o, k.proprietaire) : 0;
        EXPECT_EQ(db_obj_statut(k.lecteur, k.o), k.statut);
        EXPECT_EQ(db_obj_record(k.lecteur, k.o), rec);
        EXPECT_EQ(db_objet(db_obj_get_rel(k.lecteur, k.o, 0)),
                  k.proprietaire ? db_version_de(bd, k.o, trans(k.proprietaire)) : 0);
        db_objet vu = 1;
        EXPECT_EQ(db_obj_statut_record(k.lecteur, k.o, &vu), k.statut);
        EXPECT_EQ(vu, rec);
        if (!k.proprietaire) continue;
        EXPECT_EQ(db_obj_get_classe(k.lecteur, k.o), objet);
        EXPECT_EQ(u32(n, k.o, k.lecteur), k.valeur);
    }
    /* A destroyed object is found, and gives no record. */
    db_contexte* d1 = db_trans_debut(a2, 0);
    db_obj_release(d1, za);
    db_objet vu = 1;
    EXPECT_EQ(db_obj_statut_record(d1, za, &vu), DB_DOB_DETRUIT);
    EXPECT_EQ(vu, 0u);
    db_trans_annuler(d1);

    /* a1 read z (the top's) and so did b: their locks are records, and a1's
    ** later reads add none. */
    EXPECT_TRUE(db_rlock_tient(bd, z, trans(a2)));
    EXPECT_EQ(u32(n, z, a1), 7u);
    EXPECT_TRUE(db_rlock_tient(bd, z, trans(b)));
    EXPECT_TRUE(db_rlock_tient(bd, z, trans(a1)));
    auto nb_records = [&](db_contexte* c) {
        uint32_t nb = 0;
        for (db_objet r = db_tr(bd, trans(c))->hnext_rlock_in_trans; r; r = db_brut<db_corps_rlock>(bd, r)->hnext_in_trans) ++nb;
        return nb;
    };
    uint32_t avant = nb_records(a1);
    EXPECT_GE(avant, 1u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(u32(n, z, a1), 7u);
    EXPECT_EQ(nb_records(a1), avant);

    /* The sibling's change of z, committed first, meets a's family's reads. */
    db_trans_annuler(a2);
    EXPECT_EQ(db_trans_valider(g), b);
    EXPECT_EQ(db_trans_fin(b, nullptr, nullptr), 0u);
    EXPECT_EQ(db_trans_valider(a1), a);
    EXPECT_NE(db_trans_fin(a, nullptr, nullptr), 0u) << "a read what b changed";
    db_trans_valider(b);
    EXPECT_EQ(db_trans_annuler(a), t);
    EXPECT_EQ(u32(n, z, t), 9u);
    db_trans_annuler(t);
}

/* The one look at an object a run of reads starts with answers only where
** the read takes no new lock and walks no ring, and there it reads what the
** whole way reads. */
TEST_F(Trans, AnObjectIsSeenAtOnceOnlyWhereItsReadsTakeNoNewLock)
{
    auto lu_vue = [&](db_contexte* c, db_objet o, uint32_t* valeur) {
        db_obj_vue v;
        if (!db_obj_voir(c, o, &v)) return false;
        EXPECT_EQ(v.classe, objet);
        *valeur = 0;
        EXPECT_EQ(db_slot_get_vue(c, n, o, v, valeur, nullptr), 1);
        return true;
    };
    uint32_t valeur = 0;
    /* The base state reads its own at once. */
    ASSERT_TRUE(lu_vue(bd, x, &valeur));
    EXPECT_EQ(valeur, 1u);
    db_contexte* t = db_trans_debut(bd, DB_TF_TOP);
    db_contexte* a = db_trans_debut(t, 0);
    db_contexte* b = db_trans_debut(t, 0);
    /* The base state's object before a's first read: the look takes no lock
    ** and leaves the read to the whole way, which takes it. */
    EXPECT_FALSE(lu_vue(a, x, &valeur));
    EXPECT_EQ(db_brut<db_corps_vob>(bd, x)->htrans_rlock, 0u);
    EXPECT_EQ(u32(n, x, a), 1u);
    EXPECT_EQ(db_brut<db_corps_vob>(bd, x)->htrans_rlock, trans(a));
    ASSERT_TRUE(lu_vue(a, x, &valeur));
    EXPECT_EQ(valeur, 1u);
    /* The sibling holds no lock of its own yet. */
    EXPECT_FALSE(lu_vue(b, x, &valeur));
    EXPECT_EQ(u32(n, x, b), 1u);
    EXPECT_TRUE(lu_vue(b, x, &valeur));
    /* The reader's own version, newest of a ring of several. */
    put32(n, x, 5, a);
    ASSERT_TRUE(lu_vue(a, x, &valeur));
    EXPECT_EQ(valeur, 5u);
    ASSERT_TRUE(lu_vue(b, x, &valeur)) << "a ring of two, its lock held";
    EXPECT_EQ(valeur, 1u);
    db_contexte* c = db_trans_debut(t, 0);
    EXPECT_FALSE(lu_vue(c, x, &valeur)) << "a ring of two, its lock not yet held";
    EXPECT_EQ(u32(n, x, c), 1u);
    EXPECT_TRUE(db_rlock_tient(bd, x, trans(c)));
    ASSERT_TRUE(lu_vue(c, x, &valeur));
    EXPECT_EQ(valeur, 1u);
    /* A ring of three is walked. */
    put32(n, x, 6, b);
    EXPECT_FALSE(lu_vue(c, x, &valeur));
    EXPECT_EQ(u32(n, x, c), 1u);
    db_trans_annuler(c);
    /* What the reader made, and what it destroyed. */
    db_objet z = db_new(a, objet);
    put32(n, z, 8, a);
    ASSERT_TRUE(lu_vue(a, z, &valeur));
    EXPECT_EQ(valeur, 8u);
    EXPECT_FALSE(lu_vue(b, z, &valeur));
    db_obj_release(a, y);
    EXPECT_FALSE(lu_vue(a, y, &valeur));
    db_trans_annuler(a);
    db_trans_annuler(b);
    db_trans_annuler(t);
}

/* db_obj_voir gives the view it found last again while db_generation
** stays; each change below leaves the object's version, status, value or
** lock as a view sees it changed without a new object, and the kept answer
** must be what a fresh look (db_obj_voir_lent) finds. */
TEST_F(Trans, AKeptViewIsNotGivenAgainAfterAChangeItRestsOn)
{
    auto voir = [&](db_contexte* c, db_objet o) {
        db_obj_vue k, f;
        const bool garde = db_obj_voir(c, o, &k);
        const bool frais = db_obj_voir_lent(c, o, &f);
        EXPECT_EQ(garde, frais);
        if (garde && frais) {
            EXPECT_EQ(k.bo, f.bo);
            EXPECT_EQ(k.br, f.br);
            EXPECT_EQ(k.classe, f.classe);
            EXPECT_EQ(k.versionne, f.versionne);
        }
        return frais;
    };
    db_contexte* t = db_trans_debut(bd, DB_TF_TOP);
    db_contexte* a = db_trans_debut(t, 0);
    /* Reads under status K take no lock: the view found then is gone when
    ** K goes, the lock not being held. */
    {
        db_statut_k k(a);
        EXPECT_TRUE(voir(a, x));
    }
    EXPECT_FALSE(voir(a, x)) << "no lock held once K is off";
    EXPECT_EQ(u32(n, x, a), 1u);
    EXPECT_TRUE(voir(a, x)) << "the lock taken by the read";
    /* A child's version folded into its parent's: the parent's version
    ** takes the child's value in place. */
    put32(n, x, 5, a);
    ASSERT_TRUE(voir(a, x));
    db_contexte* c = db_trans_debut(a, 0);
    put32(n, x, 6, c);
    EXPECT_EQ(db_trans_valider(c), a);
    EXPECT_TRUE(voir(a, x));
    EXPECT_EQ(u32(n, x, a), 6u);
    /* Destroyed by the transaction that made it: its version stays, dead. */
    db_objet z = db_new(a, objet);
    put32(n, z, 8, a);
    ASSERT_TRUE(voir(a, z));
    db_obj_release(a, z);
    EXPECT_FALSE(voir(a, z));
    /* A change cancelled: the parent's view of the base state again. */
    EXPECT_EQ(u32(n, y, a), 2u);
    ASSERT_TRUE(voir(a, y));
    db_contexte* e = db_trans_debut(a, 0);
    put32(n, y, 9, e);
    ASSERT_TRUE(voir(e, y));
    db_trans_annuler(e);
    EXPECT_TRUE(voir(a, y));
    EXPECT_EQ(u32(n, y, a), 2u);
    db_trans_annuler(a);
    db_trans_annuler(t);
}

/* A write's read keeps the version its write goes to: none before the
** transaction's first write (the write makes it), its own after, never a
** sibling's or the base state's; and what the read saw as the old value. */
TEST_F(Trans, AWritesReadKeepsTheVersionItsWriteGoesTo)
{
    auto ecrire_lu = [&](db_contexte* c, db_objet o, uint32_t nouveau, uint32_t* ancien) -> uint16_t {
        db_obj_vue v;
        EXPECT_TRUE(db_obj_voir(c, o, &v));
        db_slot_garde g;
        *ancien = 0;
        EXPECT_EQ(db_slot_get_vue_ecriture(c, n, o, v, ancien, &g), 1);
        EXPECT_TRUE(g.pret);
        return db_slot_put_garde(c, n, o, &nouveau, g);
    };
    uint32_t ancien = 0;
    EXPECT_EQ(ecrire_lu(bd, x, 3, &ancien), 1) << "a plain write of the base state";
    EXPECT_EQ(ancien, 1u);
    db_contexte* t = db_trans_debut(bd, DB_TF_TOP);
    db_contexte* a = db_trans_debut(t, 0);
    db_contexte* b = db_trans_debut(t, 0);
    EXPECT_EQ(u32(n, x, a), 3u);
    EXPECT_EQ(u32(n, x, b), 3u);
    EXPECT_EQ(ecrire_lu(a, x, 5, &ancien), 1);
    EXPECT_EQ(ancien, 3u);
    EXPECT_EQ(ecrire_lu(a, x, 6, &ancien), 1) << "into the version the first write made";
    EXPECT_EQ(ancien, 5u);
    EXPECT_EQ(ecrire_lu(a, x, 6, &ancien), 0) << "the value already there";
    EXPECT_EQ(u32(n, x, a), 6u);
    EXPECT_EQ(u32(n, x, b), 3u) << "the sibling still reads the base state";
    db_trans_annuler(a);
    EXPECT_EQ(ecrire_lu(b, x, 7, &ancien), 1);
    EXPECT_EQ(ancien, 3u) << "not what the cancelled sibling wrote";
    EXPECT_EQ(u32(n, x, b), 7u);
    EXPECT_EQ(db_trans_valider(b), t);
    EXPECT_EQ(u32(n, x, t), 7u);
    db_trans_annuler(t);
    EXPECT_EQ(u32(n, x), 3u);
}

/* The version a write's read finds is kept for the next write of the same
** object: it must not outlive a change of the object's versions.  A child
** committed into the level, a write of another object and a sibling's own
** version in between each leave the next write where an unprepared write
** would go. */
TEST_F(Trans, AKeptVersionFollowsTheObjectsVersions)
{
    db_objet version = 0;
    auto ecrire_lu = [&](db_contexte* c, db_objet o, uint32_t nouveau, uint32_t* ancien) -> uint16_t {
        db_obj_vue v;
        EXPECT_TRUE(db_obj_voir(c, o, &v));
        db_slot_garde g;
        *ancien = 0;
        db_slot_get_vue_ecriture(c, n, o, v, ancien, &g);
        EXPECT_TRUE(g.pret);
        version = g.version;
        return db_slot_put_garde(c, n, o, &nouveau, g);
    };
    uint32_t ancien = 0;
    db_contexte* t = db_trans_debut(bd, DB_TF_TOP);
    db_contexte* a = db_trans_debut(t, 0);
    EXPECT_EQ(u32(n, x, a), 1u);
    EXPECT_EQ(ecrire_lu(a, x, 20, &ancien), 1);
    EXPECT_EQ(ancien, 1u);
    EXPECT_EQ(ecrire_lu(a, x, 21, &ancien), 1);
    EXPECT_EQ(ancien, 20u);
    const db_objet v1 = version;
    ASSERT_NE(v1, 0u);
    EXPECT_EQ(ecrire_lu(a, x, 22, &ancien), 1);
    EXPECT_EQ(version, v1);
    /* A pinned version is not written: the next write makes another. */
    db_pfn19_appeler(a, v1, 0);
    EXPECT_EQ(ecrire_lu(a, x, 23, &ancien), 1);
    EXPECT_EQ(ancien, 22u);
    EXPECT_EQ(version, 0u) << "the kept version was pinned since";
    EXPECT_EQ(ecrire_lu(a, x, 21, &ancien), 1);
    EXPECT_NE(version, v1);
    EXPECT_EQ(ancien, 23u);
    db_pfn20_appeler(a, v1);
    EXPECT_EQ(u32(n, x, a), 21u);
    db_contexte* c = db_trans_debut(a, 0);
    EXPECT_EQ(u32(n, x, c), 21u);
    EXPECT_EQ(ecrire_lu(c, x, 30, &ancien), 1);
    EXPECT_EQ(ancien, 21u);
    EXPECT_EQ(db_trans_valider(c), a);
    EXPECT_EQ(ecrire_lu(a, x, 31, &ancien), 1) << "after the child's commit";
    EXPECT_EQ(ancien, 30u);
    EXPECT_EQ(u32(n, y, a), 2u);
    EXPECT_EQ(ecrire_lu(a, y, 40, &ancien), 1);
    EXPECT_EQ(ecrire_lu(a, x, 32, &ancien), 1);
    EXPECT_EQ(ancien, 31u);
    EXPECT_EQ(u32(n, y, a), 40u);
    db_contexte* b = db_trans_debut(t, 0);
    EXPECT_EQ(u32(n, x, b), 1u);
    EXPECT_EQ(ecrire_lu(b, x, 50, &ancien), 1) << "a sibling writes its own version";
    EXPECT_EQ(ancien, 1u);
    EXPECT_EQ(u32(n, x, b), 50u);
    db_trans_annuler(b);
    EXPECT_EQ(ecrire_lu(a, x, 33, &ancien), 1);
    EXPECT_EQ(ancien, 32u);
    EXPECT_EQ(u32(n, x, a), 33u);
    EXPECT_EQ(db_trans_valider(a), t);
    EXPECT_EQ(u32(n, x, t), 33u);
    EXPECT_EQ(u32(n, y, t), 40u);
    db_trans_annuler(t);
}

/* A child's first read of what its parent sees, in each shape the read
** answers in one look (the base state's version alone, its parent's new
** object, its parent's version over the base state's), takes the child's
** own lock, beside the parent's when the parent read it first: a sibling
** that changes the object and stops invalidates the child.  A child that
** did not read it is left alone. */
TEST_F(Trans, AChildsFirstReadOfItsParentsViewTakesItsOwnLock)
{
    struct cas {
        const char* nom;
        bool parent_lit, parent_cree, parent_ecrit, enfant_lit;
    };
    const cas table[] = {
        {"the base state's, unread above", false, false, false, true},
        {"the base state's, read by the parent", true, false, false, true},
        {"the parent's new object", false, true, false, true},
        {"the parent's version over the base state's", false, false, true, true},
        {"the parent's version, read by the parent", true, false, true, true},
        {"not read by the child", true, false, false, false},
    };
    for (const cas& k : table) {
        SCOPED_TRACE(k.nom);
        db_contexte* t = db_trans_debut(bd, DB_TF_TOP);
        db_objet o = x;
        uint32_t attendu = 1;
        if (k.parent_cree) {
            o = db_new(t, objet);
            put32(n, o, attendu = 7, t);
        }
        if (k.parent_ecrit) put32(n, o, attendu = 8, t);
        if (k.parent_lit) {
            EXPECT_EQ(u32(n, o, t), attendu);
        }
        db_contexte* c = db_trans_debut(t, 0);
        db_contexte* s = db_trans_debut(t, 0);
        EXPECT_FALSE(db_rlock_tient(bd, o, trans(c)));
        const bool parent_tient = db_rlock_tient(bd, o, trans(t));
        EXPECT_EQ(parent_tient, k.parent_lit || k.parent_ecrit);
        if (k.enfant_lit) {
            EXPECT_EQ(u32(n, o, c), attendu);
            EXPECT_TRUE(db_rlock_tient(bd, o, trans(c)));
            EXPECT_EQ(u32(n, o, c), attendu) << "read again";
        }
        EXPECT_EQ(db_rlock_tient(bd, o, trans(t)), parent_tient) << "the parent's lock stays";
        put32(n, o, 9, s);
        ASSERT_EQ(db_trans_fin(s, nullptr, nullptr), 0u);
        EXPECT_EQ(db_trans_fin(c, nullptr, nullptr) != 0, k.enfant_lit);
        db_trans_valider(s);
        if (k.enfant_lit) db_trans_annuler(c);
        else db_trans_valider(c);
        EXPECT_EQ(u32(n, o, t), 9u);
        db_trans_annuler(t);
    }
}

/* A collection change runs with status K on its transaction; the status
** goes when the change ends, raised or not. */
TEST_F(Trans, ACollectionChangeLeavesNoStatusBehind)
{
    db_contexte* t = db_trans_debut(bd, DB_TF_TOP);
    const db_objet absent = 0x7FFFFFF0;   /* names no object of the heap */
    EXPECT_THROW(db_slot_vadd(t, rel.slot_parent, absent, &x), erreur_qor);
    EXPECT_EQ(statut(t) & DB_TS_K, 0);
    EXPECT_EQ(db_slot_vadd(t, rel.slot_parent, d, &x), 1);
    EXPECT_EQ(statut(t) & DB_TS_K, 0);
    EXPECT_EQ(membres(rel.slot_parent, d, t), (std::vector<db_objet>{w, x}));
    db_trans_annuler(t);
}

TEST_F(Trans, SecondReadersLeaveTheMiddleOfTheFirstReadersList)
{
    std::vector<db_objet> objets;
    for (uint32_t i = 0; i < 50; ++i) {
        objets.push_back(db_new(bd, objet));
        put32(n, objets.back(), i);
    }
    /* The objects of the case in c's list (the engine's own reads are there too). */
    auto liste = [&](db_contexte* c) {
        std::vector<db_objet> r;
        for (db_objet o = db_tr(bd, trans(c))->hnext_rlocked_vob_in_trans; o;
             o = db_brut<db_corps_vob>(bd, o)->hnext_rlocked_vob_in_trans)
            if (std::find(objets.begin(), objets.end(), o) != objets.end()) r.push_back(o);
        return r;
    };
    db_contexte* t = db_trans_debut(bd, DB_TF_TOP);
    db_contexte* a = db_trans_debut(t, 0);
    for (db_objet o : objets) u32(n, o, a);
    db_trans_valider(a);
    /* The child's newest lock is handed on first, each to the front: the
    ** oldest read ends at the head of the parent's list. */
    ASSERT_EQ(liste(t), objets);

    db_contexte* b = db_trans_debut(t, 0);
    db_contexte* s = db_trans_debut(t, 0);
    /* Every other object, from the oldest: each leaves the middle of t's list. */
    for (size_t i = 0; i < objets.size(); i += 2) {
        u32(n, objets[i], b);
        EXPECT_EQ(db_brut<db_corps_vob>(bd, objets[i])->htrans_rlock, 0u);
        EXPECT_TRUE(db_rlock_tient(bd, objets[i], trans(t)));
        EXPECT_TRUE(db_rlock_tient(bd, objets[i], trans(b)));
    }
    std::vector<db_objet> restants;
    for (size_t i = 1; i < objets.size(); i += 2) restants.push_back(objets[i]);
    EXPECT_EQ(liste(t), restants);

    /* One read back from the middle of b's locks: the object returns to t's
    ** own words, at the front of its list. */
    db_rlock_rendre(bd, objets[10], trans(b));
    EXPECT_EQ(db_brut<db_corps_vob>(bd, objets[10])->htrans_rlock, trans(t));
    restants.insert(restants.begin(), objets[10]);
    EXPECT_EQ(liste(t), restants);
    db_rlock_rendre(bd, objets[31], trans(t));
    restants.erase(std::find(restants.begin(), restants.end(), objets[31]));
    EXPECT_EQ(liste(t), restants) << "out of the middle of t's own list";
    EXPECT_FALSE(db_rlock_tient(bd, objets[31], trans(t)));

    put32(n, objets[20], 99, s);
    EXPECT_EQ(db_trans_fin(s, nullptr, nullptr), 0u);
    db_trans_valider(s);
    EXPECT_NE(db_trans_fin(b, nullptr, nullptr), 0u) << "b read what its sibling changed";
    db_trans_annuler(b);
    for (size_t i = 0; i < objets.size(); ++i)
        if (i != 31 && i != 20) {
            EXPECT_EQ(db_brut<db_corps_vob>(bd, objets[i])->htrans_rlock, trans(t)) << i;
        }
    std::vector<db_objet> tous = liste(t);
    std::sort(tous.begin(), tous.end());
    EXPECT_EQ(std::adjacent_find(tous.begin(), tous.end()), tous.end()) << "each object once";
    db_trans_annuler(t);
    for (db_objet o : objets) {
        EXPECT_EQ(db_brut<db_corps_vob>(bd, o)->htrans_rlock, 0u);
        EXPECT_EQ(db_brut<db_corps_vob>(bd, o)->hnext_rlocked_vob_in_trans, 0u) << "no lock left";
    }
}

/* A lock on what the same transaction changed goes with the fold of its
** version: handed to the parent on a commit, dropped on a cancel, and
** nothing of it is left on the objects once the top level commits. */
TEST_F(Trans, LocksOnChangedObjectsGoWithTheirVersions)
{
    std::vector<db_objet> objets;
    for (uint32_t i = 0; i < 12; ++i) {
        objets.push_back(db_new(bd, objet));
        put32(n, objets.back(), i);
    }
    /* Reads every object, changes every other one. */
    auto lire_ecrire = [&](db_contexte* c, uint32_t base) {
        for (uint32_t i = 0; i < objets.size(); ++i) {
            u32(n, objets[i], c);
            if (i % 2 == 0) put32(n, objets[i], base + i, c);
        }
        for (db_objet o : objets) EXPECT_TRUE(db_rlock_tient(bd, o, trans(c)));
    };
    auto liste = [&](db_contexte* c) {
        std::vector<db_objet> r;
        for (db_objet o = db_tr(bd, trans(c))->hnext_rlocked_vob_in_trans; o;
             o = db_brut<db_corps_vob>(bd, o)->hnext_rlocked_vob_in_trans)
            if (std::find(objets.begin(), objets.end(), o) != objets.end()) r.push_back(o);
        std::sort(r.begin(), r.end());
        return r;
    };
    auto sans_verrou = [&](const char* quand) {
        for (db_objet o : objets) {
            EXPECT_EQ(db_brut<db_corps_vob>(bd, o)->htrans_rlock, 0u) << quand;
            EXPECT_EQ(db_brut<db_corps_vob>(bd, o)->hnext_rlocked_vob_in_trans, 0u) << quand;
        }
    };
    std::vector<db_objet> tries = objets;
    std::sort(tries.begin(), tries.end());

    db_contexte* u = db_trans_debut(bd, DB_TF_TOP);
    db_contexte* c = db_trans_debut(u, 0);
    lire_ecrire(c, 50);
    db_trans_annuler(c);
    sans_verrou("a cancel hands nothing on");
    EXPECT_TRUE(liste(u).empty());
    db_trans_annuler(u);

    db_contexte* t = db_trans_debut(bd, DB_TF_TOP);
    db_contexte* a = db_trans_debut(t, 0);
    lire_ecrire(a, 100);
    db_trans_valider(a);
    for (db_objet o : objets) EXPECT_EQ(db_brut<db_corps_vob>(bd, o)->htrans_rlock, trans(t));
    EXPECT_EQ(liste(t), tries) << "each object once in the parent's list";
    /* A second reader turns the parent's locks into records: a cancel of it
    ** leaves the parent's as they were. */
    db_contexte* b = db_trans_debut(t, 0);
    lire_ecrire(b, 200);
    db_trans_annuler(b);
    for (db_objet o : objets) EXPECT_EQ(db_brut<db_corps_vob>(bd, o)->htrans_rlock, trans(t));
    EXPECT_EQ(liste(t), tries);
    EXPECT_EQ(db_tr(bd, trans(t))->hnext_rlock_in_trans, 0u);
    db_trans_valider(t);
    sans_verrou("the top level committed");
    for (uint32_t i = 0; i < objets.size(); ++i) EXPECT_EQ(u32(n, objets[i]), i % 2 == 0 ? 100 + i : i);
}

/* What a collection's version added (3) and removed (5), among the
** members the reading transaction itself changed. */
TEST_F(Trans, AVectorVersionDeliversWhatItsTransactionChanged)
{
    auto contenu = [&](db_contexte* c, db_objet v) {
        std::vector<std::pair<db_objet, uint16_t>> r;
        db_objet cellule = 0;
        db_objet e = db_vec_enum_debut(c, v, &cellule);
        while (uint16_t code = db_enum_suivant(c, e)) r.push_back({cellule, code});
        db_enum_fin(c, e);
        return r;
    };
    db_contexte* t = db_trans_debut(bd, DB_TF_TOP);
    put_ref(rel.slot_enfant, x, d, t);
    put_ref(rel.slot_enfant, w, 0, t);
    db_objet v = db_version_de(bd, ref(rel.slot_parent, d, t), trans(t));
    ASSERT_NE(v, 0u);
    EXPECT_EQ(contenu(t, v), (std::vector<std::pair<db_objet, uint16_t>>{{x, 3}, {w, 5}}));
    db_contexte* c = db_trans_debut(t, 0);
    put32(n, x, 5, c);
    EXPECT_EQ(contenu(c, v), (std::vector<std::pair<db_objet, uint16_t>>{{x, 3}})) << "w has no version in the child";
    db_trans_annuler(c);
    db_trans_annuler(t);
}

/* Reads lock the object, or the whole transaction once its reads lock at
** that level; a deleted versioned object given as the value takes it. */
TEST_F(Trans, ReadLockTargets)
{
    db_contexte* t = db_trans_debut(bd, DB_TF_TOP);
    db_contexte* a = db_trans_debut(t, 0);
    EXPECT_EQ(db_obj_rlock_cible(a, x, 0), x);
    db_objet v = db_version_ecriture(a, x);
    EXPECT_EQ(db_obj_rlock_cible(a, v, 0), x) << "a version locks its object";
    EXPECT_EQ(db_obj_rlock_cible(a, x, y), x) << "a live value does not";
    db_contexte* b = db_trans_debut(t, 0);
    db_obj_release(b, y);
    db_trans_valider(b);
    EXPECT_EQ(db_obj_rlock_cible(t, x, y), x);
    db_contexte* g = db_trans_debut(t, 0);
    db_objet mort = db_new(g, objet);
    db_obj_release(g, mort);
    EXPECT_EQ(db_obj_rlock_cible(g, x, mort), mort) << "a deleted one does";
    db_trans_annuler(g);
    db_trans_annuler(a);

    /* The transaction t comes after is stopped and marked to lock at
    ** transaction level: t's reads now lock t as a whole, and a sibling's
    ** change of anything then invalidates it. */
    db_contexte* s1 = db_trans_debut(bd, DB_TF_TOP);
    db_trans_debut(t, DB_TF_COURANT);
    db_trans_set_flags(t, 64, 0);
    EXPECT_EQ(db_obj_rlock_cible(t, x, 0), trans(t));
    u32(n, w, t);
    EXPECT_TRUE(db_rlock_tient(bd, r, trans(t))) << "locked as a whole";
    put32(n, x, 77, s1);
    EXPECT_EQ(db_trans_fin(s1, nullptr, nullptr), 0u);
    EXPECT_NE(db_trans_fin(t, nullptr, nullptr), 0u);
    db_trans_annuler(t);
    db_trans_valider(s1);
    EXPECT_EQ(u32(n, x), 77u);
}

TEST_F(Trans, AWalkKeepsItsVersionWhileTheCollectionChanges)
{
    db_contexte* t = db_trans_debut(bd, DB_TF_TOP);
    put_ref(rel.slot_enfant, x, d, t);
    db_objet cellule = 0;
    db_objet e = db_slot_venum_debut(t, rel.slot_parent, d, &cellule);
    std::vector<db_objet> vus;
    while (db_enum_suivant(t, e)) {
        vus.push_back(cellule);
        if (vus.size() == 1) put_ref(rel.slot_enfant, y, d, t);   /* a pinned version: a new one is made */
    }
    EXPECT_EQ(vus, (std::vector<db_objet>{w, x})) << "the walk sees the version it started on";
    db_objet coll = ref(rel.slot_parent, d, t);
    db_enum_fin(t, e);
    EXPECT_EQ(membres(rel.slot_parent, d, t), (std::vector<db_objet>{w, x, y}));
    uint32_t versions = 0;
    db_objet v = coll;
    do {
        versions += db_brut<db_corps_dob>(bd, v)->htrans == trans(t);
        v = db_brut<db_corps_dob>(bd, v)->hnext_in_vob;
    } while (v != coll);
    EXPECT_EQ(versions, 1u) << "merged back into one version once the walk ended";
    db_trans_valider(t);
    EXPECT_EQ(membres(rel.slot_parent, d), (std::vector<db_objet>{w, x, y}));
}

TEST_F(Trans, CommitDumpsTheTransactionsContents)
{
    db_brut<db_corps_database>(bd, bd->racine)->trace = 0x04;
    db_contexte* t = db_trans_debut(bd, DB_TF_TOP);
    put32(n, x, 42, t);
    uint32_t no = db_tr(bd, trans(t))->no;
    std::string s = trace([&] { db_trans_valider(t); });
    db_brut<db_corps_database>(bd, bd->racine)->trace = 0;
    char attendu[300];
    std::snprintf(attendu, sizeof attendu,
                  "---------- Transaction contents ----------\n (%u) <TRANS>\n (%u) Dob  M objet <objet>\n"
                  "        n               42\n",
                  no, no);
    EXPECT_EQ(s.substr(0, std::strlen(attendu)), attendu) << s;
}

TEST_F(Trans, ACommitWaitsForItsOpenChild)
{
    db_contexte* t = db_trans_debut(bd, DB_TF_TOP);
    put32(n, x, 5, t);
    db_contexte* c = db_trans_debut(t, 0);
    put32(n, y, 6, c);
    db_objet tt = trans(t);
    EXPECT_EQ(db_trans_fin(t, nullptr, nullptr), 0u);
    EXPECT_EQ(db_trans_valider(t), bd);
    EXPECT_TRUE(db_est_objet(bd, tt)) << "not folded while its child is open";
    EXPECT_EQ(u32(n, x), 1u);
    EXPECT_EQ(db_trans_valider(c), bd) << "the parent folded too: its own parent's context answers";
    EXPECT_FALSE(db_est_objet(bd, tt));
    EXPECT_EQ(u32(n, x), 5u);
    EXPECT_EQ(u32(n, y), 6u);
}

TEST_F(Trans, ConflictTraces)
{
    db_brut<db_corps_database>(bd, bd->racine)->trace = 0x02;
    db_contexte* t = db_trans_debut(bd, DB_TF_TOP);
    db_contexte* s1 = db_trans_debut(t, 0);
    db_contexte* s2 = db_trans_debut(t, 0);
    put32(n, x, 9, s1);
    put32(n, y, 9, s1);
    u32(n, x, s2);
    put32(n, y, 8, s2);
    std::string s = trace([&] { db_trans_fin(s1, nullptr, nullptr); });
    db_brut<db_corps_database>(bd, bd->racine)->trace = 0;
    char attendu[400];
    std::snprintf(attendu, sizeof attendu,
                  "---------- Transaction conflicts ----------\n (%u) <TRANS>\n  WMM <objet>\n  RM  <objet>\n"
                  " Conflicts with %u\n",
                  db_tr(bd, trans(s1))->no, db_tr(bd, trans(s2))->no);
    EXPECT_EQ(s, attendu);
    db_trans_annuler(s2);
    db_trans_valider(s1);
    db_trans_valider(t);
}

TEST_F(Trans, TracesOfBeginStopCommitAndMerge)
{
    db_brut<db_corps_database>(bd, bd->racine)->trace = 0x01;
    uint32_t no = db_brut<db_corps_database>(bd, bd->racine)->next_trans_no;
    std::string s = trace([&] {
        db_contexte* t = db_trans_debut(bd, DB_TF_TOP);
        put32(n, x, 3, t);
        db_trans_fin(t, nullptr, nullptr);
        db_trans_valider(t);
    });
    char attendu[300];
    std::snprintf(attendu, sizeof attendu,
                  "---------- Started : %u on 0\n---------- Stopped : %u\n---------- Committed : %u\n"
                  "---------- Merged : %u onto 0\n",
                  no + 1, no + 1, no + 1, no + 1);
    EXPECT_EQ(s, attendu);
    db_brut<db_corps_database>(bd, bd->racine)->trace = 0;
}

} // namespace
