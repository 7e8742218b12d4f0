/* Chunks: loading and unloading with traps 40 and 41, project numbers,
** temporary chunks, change tracking, locks (a read-only chunk, a second
** writer refused), the refresh interval and timer. */
#include "depot_test.h"
#include "repository/store/vq.h"

#include "platform/base/task.h"

#include <cstring>
#include <functional>
#include <map>

namespace {

// The listeners are plain functions that receive no fixture, so what they see goes into this
// global list as trap number and chunk, in firing order. SetUp empties it, and a test clears it
// again midway when its expected list should hold just the later calls.
std::vector<std::pair<int, db_objet>> g_chunks;
bd_trap_proc g_avant_40 = nullptr, g_avant_41 = nullptr, g_avant_42 = nullptr;
std::vector<uint32_t> g_modes;

// Records the call first and then passes it on to the listener saved in g_avant_40, so the entry
// is kept whatever that listener does. The cast gives the generic pointer back the signature the
// trap is fired with.
void vu_40(bd_base* b, const ii* c)
{
    g_chunks.push_back({40, c->objet});
    reinterpret_cast<void (*)(bd_base*, const ii*)>(g_avant_40)(b, c);
}
void vu_41(bd_base* b, const ii* c)
{
    g_chunks.push_back({41, c->objet});
    reinterpret_cast<void (*)(bd_base*, const ii*)>(g_avant_41)(b, c);
}
void vu_42(bd_base*, const ii*, uint32_t mode)
{
    g_modes.push_back(mode);
}
// While this is false, leve_40 returns without doing anything. A global outlives the fixture, so
// the test that sets it clears it again at its end.
bool g_lever_40 = false;
void leve_40(bd_base*, const ii*)
{
    if (g_lever_40) raise_erreur_avec_msg(ctx(), 4040);
}

struct Chunk : DepotTest {
    // The common data is made before the lists are emptied and the listeners added, so a test
    // finds in them only the loads, unloads and locks it caused itself.
    void SetUp() override
    {
        DepotTest::SetUp();
        donnees();
        g_chunks.clear();
        g_modes.clear();
        bd_trap_add(ctx(), BD_TRAP_CHUNK_AJOUTER, bd_trap_fn(&vu_40), &g_avant_40);
        bd_trap_add(ctx(), BD_TRAP_CHUNK_ENLEVER, bd_trap_fn(&vu_41), &g_avant_41);
        bd_trap_add(ctx(), BD_TRAP_CHUNK_VERROU, bd_trap_fn(&vu_42), &g_avant_42);
    }
    // Both build a new value from the object number at each call. Tests keep the result in a local
    // because the calls under test take its address.
    ii ip() { return occ(p); }
    ii im() { return occ(m); }
    using L = std::vector<std::pair<int, db_objet>>;
};

TEST_F(Chunk, ChunksAreNamedByTheirSemanticKey)
{
    char nom[241];
    ii projet = ip(), modele = im();
    // Neither chunk has been loaded at this point: a name comes from the occurrence alone and
    // needs no entry in the chunk table.
    bd_get_chunk_name(base, &projet, nom);
    EXPECT_STREQ(nom, "p");
    bd_get_chunk_name(base, &modele, nom);
    EXPECT_STREQ(nom, "p, m") << "a model is named within its project";
}

TEST_F(Chunk, AModelBringsItsProjectFirst)
{
    ii modele = im();
    EXPECT_EQ(bd_add_ii_chunk2(base, &modele, 1), 1u);
    // Only the model was asked for, yet the project is announced too, and before it, so a listener
    // told of a model has already been told of its project.
    EXPECT_EQ(g_chunks, (L{{40, p}, {40, m}}));
    EXPECT_EQ(bd_get_nb_projet(base), 1u);
    ii premier{}, projet = ip();
    // Positions count from 0 while the numbers checked below count from 1: the single project is
    // at position 0 and has number 1.
    bd_get_ii_projet(base, 0, &premier);
    EXPECT_EQ(premier.objet, p);
    EXPECT_EQ(bd_get_nb_modele(base, &projet), 1u);
    EXPECT_EQ(bdut_is_chunk(base, &modele), 1u);
    EXPECT_EQ(bd_get_no_projet(base, &projet), 1u);
    uint32_t no_projet = 0;
    // Two results come back: the model's number is returned and its project's number is written
    // through the last argument. no_projet starts at 0, so finding 1 there shows that it was
    // written.
    EXPECT_EQ(bd_get_no_modele(base, &modele, &no_projet), 1u);
    EXPECT_EQ(no_projet, 1u);
    // No lock call was made: write mode is what a chunk has from the moment it is loaded.
    EXPECT_EQ(bd_get_ii_chunk_lock_mode(base, &modele), uint32_t(BD_CHUNK_ECRITURE));
    EXPECT_EQ(bd_log_revert_possible(base, BD_REJEU_UNDO), 0u) << "loading resets the history";

    g_chunks.clear();
    EXPECT_EQ(bd_add_ii_chunk2(base, &modele, 1), 1u);
    EXPECT_EQ(g_chunks, (L{{40, m}})) << "loaded again: the project is not added again";
    EXPECT_EQ(bd_get_no_projet(base, &projet), 1u) << "and keeps its number";
    // Loading twice fires trap 40 again for the model but must not add a second entry, so the
    // count stays at 1.
    EXPECT_EQ(bd_get_nb_modele(base, &projet), 1u);
}

TEST_F(Chunk, AProjectUnloadsItsModelsFirst)
{
    // The two extra models are committed before the first load, so the loads below run outside any
    // open transaction.
    bd_log_debut_nommer(base, "models");
    db_objet m2 = modele(p, "m2"), m3 = modele(p, "m3");
    bd_log_fin2(base, 0);
    for (db_objet x : {m, m2, m3}) {
        ii c = occ(x);
        bd_add_ii_chunk2(base, &c, 1);
    }
    ii projet = ip();
    EXPECT_EQ(bd_get_nb_modele(base, &projet), 3u);
    g_chunks.clear();
    bd_remove_ii_chunk2(base, &projet, 1);
    // One call on the project unloads everything under it. The models are announced in the order
    // they were loaded, and the project last.
    EXPECT_EQ(g_chunks, (L{{41, m}, {41, m2}, {41, m3}, {41, p}}));
    EXPECT_EQ(bd_get_nb_projet(base), 0u);
    EXPECT_EQ(bdut_is_chunk(base, &projet), 0u);
    // code_leve runs the call and gives back the number of the error it raised, or 0 when it
    // raised none.
    EXPECT_EQ(code_leve([&] { bd_get_no_projet(base, &projet); }), ERR_PRECONDITION) << "its number went with it";
}

TEST_F(Chunk, TheChunkTableRaisesItsModulesErrorsForWhatItDoesNotHold)
{
    ii charge = im();
    bd_add_ii_chunk2(base, &charge, 1);
    bd_log_debut_nommer(base, "others");
    db_objet p2 = projet("p2"), p3 = projet("p3"), m2 = modele(p, "m2");
    bd_log_fin2(base, 0);
    ii deuxieme = occ(p2);
    bd_add_ii_chunk2(base, &deuxieme, 1);
    // The table now holds three chunks: p and m, both brought in by the first load, and p2, which
    // has no model. p3 and m2 exist in the database but were not loaded, which makes them the
    // unknown project and the unknown chunk of the cases.
    db_contexte* t = base->racine;
    struct cas {
        const char* nom;
        std::function<void()> appel;
        int32_t erreur;   /* the module's own number; 0: none */
    };
    vq_chunk_info info{};
    // Error 1 goes with a project the table lacks, 2 with a model its project lacks, and 3 with a
    // chunk or position the table lacks. With three chunks at positions 0 to 2, position 3 is the
    // first one past the end. In the last case m is loaded, but under p, so the error concerns the
    // pair.
    const std::vector<cas> cas_ = {
        {"models of an unknown project", [&] { vq_nb_modele(t, p3); }, 1},
        {"a model of an unknown project", [&] { vq_ii_modele(t, p3, 0); }, 1},
        {"adding a model under an unknown project", [&] { vq_modele_ajouter(t, p3, m2); }, 1},
        {"removing an unknown project", [&] { vq_projet_enlever(t, p3, VQ_ENLEVER_DECHARGER); }, 1},
        {"a model past the project's models", [&] { vq_ii_modele(t, p, 1); }, 2},
        {"a model of a project that has none", [&] { vq_ii_modele(t, p2, 0); }, 2},
        {"an index past the table", [&] { vq_chunk_info_lire(t, 3, &info); }, 3},
        {"locking an unknown chunk", [&] { vq_chunk_set_lock(t, m2, BD_CHUNK_ECRITURE); }, 3},
        {"changes of an unknown chunk", [&] { vq_chunk_has_changed(t, m2); }, 3},
        {"marking an unknown chunk: nothing to do", [&] { vq_chunk_set_trans(t, m2, 5, 1); }, 0},
        {"removing a model under another project", [&] { vq_modele_enlever(t, p2, m, 0); }, 2},
    };
    for (const cas& c : cas_) {
        std::string trace;
        err_set_sortie([&](const char* x) { trace += x; });
        int32_t code = code_leve(c.appel);
        // The output procedure refers to trace, which lives for one pass of the loop, so it is
        // taken off before the pass can end or continue.
        err_set_sortie(nullptr);
        if (!c.erreur) {
            EXPECT_EQ(code, 0) << c.nom;
            continue;
        }
        EXPECT_GT(code, DB_BASE_ERREUR) << c.nom;
        // The raised code is DB_BASE_ERREUR plus an offset, and the module's own number is the
        // offset's remainder by 256. An offset of 2 * 256 + 3 = 515 would give 3. The multiple of
        // 256 is left unchecked on purpose by this form.
        EXPECT_EQ((code - DB_BASE_ERREUR) % 256, c.erreur) << c.nom;
        EXPECT_EQ(trace, "Error " + std::to_string(c.erreur) + " in DB_VQ\n") << c.nom;
    }
    EXPECT_EQ(bdut_is_chunk(base, &charge), 1u) << "nothing changed";
    EXPECT_EQ(bd_get_nb_projet(base), 2u);
}

TEST_F(Chunk, ProjectNumbersTakeTheLowestFree)
{
    bd_log_debut_nommer(base, "projects");
    db_objet p2 = projet("p2"), p3 = projet("p3");
    bd_log_fin2(base, 0);
    ii a = ip(), b = occ(p2), c = occ(p3);
    for (ii* x : {&a, &b, &c}) bd_add_ii_chunk2(base, x, 1);
    EXPECT_EQ(bd_get_no_projet(base, &a), 1u);
    EXPECT_EQ(bd_get_no_projet(base, &c), 3u);
    // The projects hold 1, 2 and 3. Removing a and c frees 1 and 3, so c, loaded again, takes 1
    // and not its former 3, while b keeps 2 throughout.
    bd_remove_ii_chunk2(base, &a, 1);
    bd_remove_ii_chunk2(base, &c, 1);
    bd_add_ii_chunk2(base, &c, 1);
    EXPECT_EQ(bd_get_no_projet(base, &c), 1u);
    EXPECT_EQ(bd_get_no_projet(base, &b), 2u);
    /* Loaded without firing: no number to show. */
    bd_add_ii_chunk2(base, &a, 0);
    EXPECT_EQ(code_leve([&] { bd_get_no_projet(base, &a); }), ERR_PRECONDITION);
}

TEST_F(Chunk, ErrorsOfTheListenersAreAbsorbed)
{
    bd_trap_proc avant = nullptr;
    // leve_40 does not pass the call on, so this test judges by the transaction state and the
    // chunk table and not by g_chunks.
    bd_trap_add(ctx(), BD_TRAP_CHUNK_AJOUTER, bd_trap_fn(&leve_40), &avant);
    g_lever_40 = true;
    ii projet = ip();
    EXPECT_EQ(bd_add_ii_chunk2(base, &projet, 1), 1u);
    EXPECT_EQ(base->trans_etat, BD_ETAT_AUCUNE) << "the notification's transaction was rolled back";
    EXPECT_EQ(bdut_is_chunk(base, &projet), 1u) << "the chunk is loaded all the same";

    /* Loaded inside the caller's transaction: its failure leaves the caller's work.
    ** (The chunk leaves the table with its data kept: removing it would unload
    ** the user and model the table below is made in.) */
    bd_change_chunk_type(base, &projet, 0, 0);
    bd_log_debut_nommer(base, "add and load");
    db_objet t = table("t");
    EXPECT_EQ(bd_add_ii_chunk2(base, &projet, 1), 1u);
    EXPECT_EQ(base->trans_etat, BD_ETAT_NOMMEE);
    // Depth 1 means that only the caller's own level is open: the level of the failed notification
    // is gone, and the caller's was not closed with it.
    EXPECT_EQ(base->trans_profondeur, 1u);
    bd_log_fin2(base, 0);
    // The table was made before the failing notification, so reading its name after the commit
    // shows that the caller's work went through.
    EXPECT_EQ(nom(t, "table", base->racine), "t");
    g_lever_40 = false;
}

TEST_F(Chunk, TemporaryChunksLeaveTheTableButStayKnown)
{
    ii modele = im();
    bd_add_ii_chunk2(base, &modele, 1);
    g_chunks.clear();
    // Type 0 takes the chunk out of the table and fires 41; type 1 puts it back and fires 40. The
    // last argument asks for the firing. The list is not cleared in between, so the later checks
    // see both entries.
    bd_change_chunk_type(base, &modele, 0, 1);
    EXPECT_EQ(g_chunks, (L{{41, m}}));
    EXPECT_EQ(bd_is_chunk_tmp(base, &modele), 1u);
    EXPECT_EQ(bdut_is_chunk(base, &modele), 0u);
    bd_change_chunk_type(base, &modele, 1, 1);
    EXPECT_EQ(bd_is_chunk_tmp(base, &modele), 0u);
    EXPECT_EQ(bdut_is_chunk(base, &modele), 1u);
    EXPECT_EQ(g_chunks, (L{{41, m}, {40, m}}));
    bd_change_chunk_type(base, &modele, 7, 1);
    EXPECT_EQ(g_chunks.size(), 2u) << "other types do nothing";
}

TEST_F(Chunk, ACommitMarksTheChunksItChanged)
{
    ii projet = ip();
    bd_add_ii_chunk2(base, &projet, 0);
    EXPECT_EQ(bd_chunk_has_changed(base, &projet), 0u);
    // Sets the mark with no transaction at all, which tests the mark and its reset apart from the
    // commit that normally sets it.
    bd_chunk_has_changed_simulate(base, &projet);
    EXPECT_EQ(bd_chunk_has_changed(base, &projet), 1u);
    bd_chunk_has_changed_reset(base, &projet);
    EXPECT_EQ(bd_chunk_has_changed(base, &projet), 0u);

    bd_log_debut_nommer(base, "add");
    table("t");
    bd_log_fin2(base, 0);
    EXPECT_EQ(bd_chunk_has_changed(base, &projet), 1u) << "a table of the project was added";
    // Without this reset the mark left by the commit would still be there, and the check after the
    // undo would prove nothing.
    bd_chunk_has_changed_reset(base, &projet);
    bd_log_undo(base);
    EXPECT_EQ(bd_chunk_has_changed(base, &projet), 1u) << "undone: changed again";
}

TEST_F(Chunk, AReadOnlyChunkRefusesTheCommitThatChangesIt)
{
    ii projet = ip();
    bd_add_ii_chunk2(base, &projet, 0);
    EXPECT_EQ(bd_lock_ii_chunk(base, &projet, BD_CHUNK_LECTURE), 1u);
    EXPECT_EQ(g_modes, (std::vector<uint32_t>{BD_CHUNK_LECTURE}));
    bd_log_debut_nommer(base, "add");
    db_objet t = table("t");
    // The change itself is accepted inside the transaction; the refusal comes when the commit is
    // attempted. It leaves the transaction in the failed state, and the rollback below is what
    // ends it and removes the table.
    EXPECT_EQ(code_leve([&] { bd_log_fin2(base, 0); }), BD_ERR_LECTURE_SEULE);
    EXPECT_EQ(base->trans_etat, BD_ETAT_ECHEC);
    EXPECT_EQ(vq_chunk_refuse(base->racine), p) << "the chunk the message will name";
    bd_log_rollback(base);
    EXPECT_EQ(nom(t, "table"), "<gone>");

    // The same change is made again with only the lock mode different, so its success shows that
    // the mode was the cause of the refusal.
    EXPECT_EQ(bd_lock_ii_chunk(base, &projet, BD_CHUNK_ECRITURE), 1u);
    bd_log_debut_nommer(base, "add");
    table("t");
    bd_log_fin2(base, 0);
    EXPECT_EQ(base->trans_etat, BD_ETAT_AUCUNE);
}

/* Schemas are diagrams, as the modeller and the reverse make them: a change
** to a table of a sub-schema of the model is a change of the project, which
** marks it changed and, read-only, refuses it. */
TEST_F(Chunk, AChangeInADiagramSchemaIsAChangeOfItsProject)
{
    bd_log_debut_nommer(base, "schemas");
    uint32_t vrai = 1;
    db_objet racine = modele(p, "racine"), sous = modele(p, "sous");
    for (db_objet r : {racine, sous}) db_slot_put(bd(), slot("repres_velq", "est_diagramme"), r, &vrai);
    // The table hangs from sous, sous hangs from racine, and both schemas belong to p. A change to
    // the table must therefore be traced through a sub-schema to reach the project's chunk.
    relier(sous, "repres_velq", "le_repres_velq_su", racine);
    db_objet t = nouveau("table", "t");
    relier(t, "table", "le_repres_velq", sous);
    relier(t, "table", "le_user", u);
    bd_log_fin2(base, 0);
    ii projet = ip();
    bd_add_ii_chunk2(base, &projet, 0);
    // Each call is a transaction of its own. When its commit is refused the error leaves the
    // lambda with the transaction still failed, so the caller has to roll back before going on.
    auto renommer = [&](const char* nom) {
        bd_log_debut_nommer(base, "rename");
        nommer(t, "table", nom);
        bd_log_fin2(base, 0);
    };
    // This rename must come before the read-only lock: it needs a commit that succeeds in order to
    // show the changed mark.
    renommer("t1");
    EXPECT_EQ(bd_chunk_has_changed(base, &projet), 1u);
    EXPECT_EQ(bd_lock_ii_chunk(base, &projet, BD_CHUNK_LECTURE), 1u);
    EXPECT_EQ(code_leve([&] { renommer("t2"); }), BD_ERR_LECTURE_SEULE);
    EXPECT_EQ(vq_chunk_refuse(base->racine), p);
    bd_log_rollback(base);
    EXPECT_EQ(nom(t, "table"), "t1");
}

/* A model is a chunk of its own, though its occurrences belong to its
** project: read-only, it refuses a change to itself or to a diagram under
** it, while the rest of its writable project still commits. */
TEST_F(Chunk, AReadOnlyModelRefusesTheCommitThatChangesIt)
{
    bd_log_debut_nommer(base, "diagram");
    uint32_t vrai = 1;
    db_objet sous = modele(p, "sous");
    db_slot_put(bd(), slot("repres_velq", "est_diagramme"), sous, &vrai);
    relier(sous, "repres_velq", "le_repres_velq_su", m);
    bd_log_fin2(base, 0);
    ii modele = im();
    ASSERT_EQ(bd_add_ii_chunk2(base, &modele, 0), 1u);
    // Only the model is locked. Its project keeps write mode, which the commit on the user further
    // down depends on.
    ASSERT_EQ(bd_lock_ii_chunk(base, &modele, BD_CHUNK_LECTURE), 1u);
    auto renommer = [&](db_objet o, const char* nom) {
        bd_log_debut_nommer(base, "rename");
        nommer(o, "repres_velq", nom);
        bd_log_fin2(base, 0);
    };
    // m is the locked chunk itself, while sous is reached through its link to m. Both must be
    // refused with the same chunk named.
    for (db_objet o : {m, sous}) {
        EXPECT_EQ(code_leve([&] { renommer(o, "x"); }), BD_ERR_LECTURE_SEULE);
        EXPECT_EQ(base->trans_etat, BD_ETAT_ECHEC);
        EXPECT_EQ(vq_chunk_refuse(base->racine), m) << "the model is named, not its project";
        bd_log_rollback(base);
    }
    bd_log_debut_nommer(base, "delete");
    ii detruit = occ(sous);
    // The deletion passes inside the transaction, as the renames do, and it is again the commit
    // that refuses it.
    bdut_detruire(base, &detruit);
    EXPECT_EQ(code_leve([&] { bd_log_fin2(base, 0); }), BD_ERR_LECTURE_SEULE) << "a diagram deleted from it";
    bd_log_rollback(base);
    EXPECT_EQ(nom(m, "repres_velq", base->racine), "m");
    EXPECT_EQ(nom(sous, "repres_velq", base->racine), "sous");

    bd_log_debut_nommer(base, "user");
    // The user belongs to p and not to m, so its commit has no read-only chunk to meet.
    nommer(u, "user", "u2");
    bd_log_fin2(base, 0);
    EXPECT_EQ(nom(u, "user", base->racine), "u2") << "the project itself stays writable";

    ASSERT_EQ(bd_lock_ii_chunk(base, &modele, BD_CHUNK_ECRITURE), 1u);
    renommer(m, "m2");
    EXPECT_EQ(nom(m, "repres_velq", base->racine), "m2");
}

/* An undo or redo that a read-only project or model refuses changes
** nothing and keeps its step: once the chunk is writable again it runs. */
TEST_F(Chunk, ARefusedUndoOrRedoKeepsItsStep)
{
    ii projet = ip(), modele = im();
    ASSERT_EQ(bd_add_ii_chunk2(base, &modele, 0), 1u);
    struct cas {
        db_objet o;
        const char* classe;
        ii* chunk;
    };
    // Each case pairs an occurrence with the chunk that must refuse it: the user with the project,
    // and the model with itself. The pointers lead to the two locals above.
    for (const cas& c : {cas{u, "user", &projet}, cas{m, "repres_velq", &modele}}) {
        SCOPED_TRACE(c.classe);
        const std::string avant = nom(c.o, c.classe, base->racine);
        bd_log_debut_nommer(base, "rename");
        nommer(c.o, c.classe, "x");
        bd_log_fin2(base, 0);
        // The rename is committed before the lock is set, because read-only mode would refuse the
        // rename itself and leave no step to undo.
        ASSERT_EQ(bd_lock_ii_chunk(base, c.chunk, BD_CHUNK_LECTURE), 1u);
        bd_log_undo(base);
        // Unlike a refused commit, a refused undo raises nothing and leaves no failed transaction
        // behind, so no rollback follows.
        EXPECT_EQ(base->trans_etat, BD_ETAT_AUCUNE);
        EXPECT_EQ(vq_chunk_refuse(base->racine), c.o == u ? p : m) << "the message names the refusing chunk";
        EXPECT_EQ(nom(c.o, c.classe, base->racine), "x");
        EXPECT_EQ(bd_log_revert_possible(base, BD_REJEU_UNDO), 1u) << "the refused undo is still there";
        ASSERT_EQ(bd_lock_ii_chunk(base, c.chunk, BD_CHUNK_ECRITURE), 1u);
        bd_log_undo(base);
        // Over one pass the name goes from avant to x, stays x at the refused undo, returns to
        // avant, stays there at the refused redo, and ends as x.
        EXPECT_EQ(nom(c.o, c.classe, base->racine), avant);
        ASSERT_EQ(bd_lock_ii_chunk(base, c.chunk, BD_CHUNK_LECTURE), 1u);
        bd_log_redo(base);
        EXPECT_EQ(nom(c.o, c.classe, base->racine), avant) << "a redo is refused alike";
        ASSERT_EQ(bd_lock_ii_chunk(base, c.chunk, BD_CHUNK_ECRITURE), 1u);
        bd_log_redo(base);
        EXPECT_EQ(nom(c.o, c.classe, base->racine), "x");
    }
}

TEST_F(Chunk, AnOccurrenceMovesToAnotherChunk)
{
    bd_log_debut_nommer(base, "p2");
    db_objet p2 = projet("p2");
    bd_log_fin2(base, 0);
    ii iu = occ(u), ip2 = occ(p2), chunk{};
    bdut_get_chunk(base, &iu, &chunk);
    EXPECT_EQ(chunk.objet, p) << "its project, found once and kept";
    bd_log_debut_nommer(base, "move");
    bdut_switch_chunk(base, &iu, &ip2);
    // The first lookup kept p as the answer. Finding p2 while the transaction is still open shows
    // that the switch replaced the kept answer as well.
    bdut_get_chunk(base, &iu, &chunk);
    EXPECT_EQ(chunk.objet, p2);
    bd_log_fin2(base, 0);
    db_objet proprietaire = 0;
    // Read after the commit, the user's le_projet link holds p2: moving to another chunk rewrites
    // the link to the owner.
    db_slot_get(base->racine, slot("user", "le_projet"), u, &proprietaire);
    EXPECT_EQ(proprietaire, p2);
}

/* Two connections of one shared storage, as the storage would answer them:
** a lock table keyed by the chunk's name, and the user of each connection. */
std::map<std::string, uint32_t> g_verrous;
// The lock callbacks get no fixture to look a slot up with, so the test must set this before the
// first lock call.
db_objet g_slot_nom = 0;
const char* utilisateur(uint32_t cle) { return cle == 1 ? "alice" : "bob"; }
// Each database has its own objects, so the name is the key on which two connections can agree. A
// chunk with no name handle gives an empty string.
std::string nom_chunk(db_contexte* c, db_objet chunk)
{
    hmem h = 0;
    db_slot_get(c, g_slot_nom, chunk, &h);
    return h ? static_cast<const char*>(mm_ptr(c->ctx, h)) : "";
}
// Returns whoever holds the lock after the attempt, 0 meaning free, so the caller learns of a
// refusal by finding a key other than its own. If 1 takes it, 2 asking gets 1; once 1 releases it,
// 2 asking gets 2. A release by anyone but the holder changes nothing.
uint32_t verrouiller(db_contexte* c, db_objet chunk, int prendre, void* arg)
{
    uint32_t moi = uint32_t(reinterpret_cast<uintptr_t>(arg));
    uint32_t& d = g_verrous[nom_chunk(c, chunk)];
    if (prendre && !d) d = moi;
    if (!prendre && d == moi) d = 0;
    return d;
}
// Looks without taking. A free lock gives 0 and an empty name, tested here because utilisateur
// would answer "bob" for 0.
uint32_t detenteur(db_contexte* c, db_objet chunk, char* nom, void*)
{
    uint32_t d = g_verrous[nom_chunk(c, chunk)];
    if (nom) std::snprintf(nom, 241, "%s", d ? utilisateur(d) : "");
    return d;
}
uint32_t personne(db_contexte*, db_objet, char* nom, void*)
{
    if (nom) nom[0] = 0;
    return 0;
}
std::vector<std::string> g_rapports;

TEST_F(Chunk, LocksRefuseASecondWriter)
{
    g_verrous.clear();
    g_slot_nom = slot("projet", "nom");
    // The key is given twice: as the opaque argument, which verrouiller turns back into a number,
    // and as the connection's last field.
    const vq_connexions alice{verrouiller, detenteur, personne, reinterpret_cast<void*>(uintptr_t(1)), 1};
    const vq_connexions bob{verrouiller, detenteur, personne, reinterpret_cast<void*>(uintptr_t(2)), 2};
    /* Bob's connection: another database holding the same project. */
    bd_base* a = base;
    db_objet pa = p;
    bd_base* b = data_base_creer(ctx(), nullptr, 0, nullptr);
    // base points to Bob's database while the data is made. p is saved in pa beforehand, and pb_ii
    // is built before p is put back, since it needs Bob's project.
    base = b;
    donnees();
    ii pa_ii = occ(pa), pb_ii = occ(p);
    base = a;
    p = pa;
    vq_connexions_poser(a->racine, &alice);
    vq_connexions_poser(b->racine, &bob);
    bd_add_ii_chunk2(a, &pa_ii, 0);
    bd_add_ii_chunk2(b, &pb_ii, 0);

    g_rapports.clear();
    erreur_set_rapporteur([](contexte_module*, int32_t code, const char* x, const char* y) {
        g_rapports.push_back(std::to_string(code) + " " + (x ? x : "") + " " + (y ? y : ""));
    });
    EXPECT_EQ(bd_lock_ii_chunk(a, &pa_ii, BD_CHUNK_VERROU), 1u);
    EXPECT_EQ(bd_lock_ii_chunk(b, &pb_ii, BD_CHUNK_VERROU), 0u) << "alice holds it";
    EXPECT_EQ(g_rapports, (std::vector<std::string>{"282 project alice"})) << "bob is told who";
    EXPECT_EQ(bd_get_ii_chunk_lock_mode(b, &pb_ii), uint32_t(BD_CHUNK_ECRITURE)) << "nothing changed for bob";
    char qui[241];
    EXPECT_EQ(bd_get_chunk_locker(b, &pb_ii, qui), 2u);
    EXPECT_STREQ(qui, "alice");
    EXPECT_EQ(bd_get_chunk_locker(a, &pa_ii, qui), 1u);

    // Going back to write mode is what releases the shared lock, as Bob's next attempt shows.
    EXPECT_EQ(bd_lock_ii_chunk(a, &pa_ii, BD_CHUNK_ECRITURE), 1u);
    EXPECT_EQ(bd_lock_ii_chunk(b, &pb_ii, BD_CHUNK_VERROU), 1u) << "released: bob may take it";
    EXPECT_EQ(bd_get_chunk_locker(a, &pa_ii, qui), 2u);
    EXPECT_STREQ(qui, "bob");
    erreur_set_rapporteur(nullptr);
    vq_connexions_poser(a->racine, nullptr);
    vq_connexions_poser(b->racine, nullptr);
}

TEST_F(Chunk, TheRefreshIntervalStaysBetweenOneAndThreeHundredSeconds)
{
    // Values are brought to the nearest bound: 0 becomes 1 and 1000 becomes 300, while 1, 42 and
    // 300 pass unchanged.
    struct cas {
        uint32_t donne, garde;
    } table_cas[] = {{0, 1}, {1, 1}, {42, 42}, {300, 300}, {1000, 300}};
    for (const cas& c : table_cas) {
        bd_set_delay_refresh(ctx(), c.donne);
        EXPECT_EQ(bd_get_delay_refresh(ctx()), c.garde) << c.donne;
    }
    /* The timer only marks a refresh due, once. */
    bd_set_delay_refresh(ctx(), 1);
    uint32_t tache = task_start(ctx(), &bd_timer_refresh, intptr_t(base));
    task_rec* t = task_get(tache);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->periode, 1000u);
    uint32_t avant = bd_contexte_de(ctx())->nb_refresh;
    // The procedure is called directly, with no wait for the 1000 ms period. The second call finds
    // a refresh already due, so the counter rises by one and not by two.
    for (int i = 0; i < 2; ++i) t->proc(t, TASK_EXECUTER, nullptr);
    EXPECT_EQ(base->refresh_attente, 1u);
    EXPECT_EQ(bd_contexte_de(ctx())->nb_refresh, avant + 1);
    task_stop(ctx(), tache);
    base->refresh_attente = 0;
    bd_contexte_de(ctx())->nb_refresh = avant;
}

} // namespace
