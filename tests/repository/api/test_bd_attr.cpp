/* Dynamic attributes, scratch words and dirty sets of a database. */
#include "occ_test.h"

#include "repository/api/bd_attr_int.h"
#include "repository/store/meta_lier.h"

#include "platform/base/vec.h"

#include <functional>

namespace {

// Exercises attributes added to a concept at run time, the scratch word of an occurrence and the
// dirty set, on the in-memory base of OccTest. An attribute has to be allocated before a value is
// written or read under its number; values then travel through a BD_LONGUEUR_MAX byte buffer, by
// way of poser and info or the calls beneath them. Tests that look at plain commit and cancel end
// with terminer(), which runs no triggers or validation. Those about undo, redo, triggers or
// validation bracket their steps with bd_log_debut_nommer and bd_log_fin2.
struct Dynamiques : OccTest {
    meta_type* type(const char* nom) { return bd_pmtype_from_nom(ctx(), nom); }
    // Folds the return code and the buffer into one word. The 0xAA filling shows whether
    // bd_info_get cleared the buffer: 0 returned with the first four bytes zeroed gives
    // 0xFFFFFFFF, 0 returned with the bytes untouched (0xAAAAAAAA) gives 0xBAD. A stored value
    // equal to either would be ambiguous, so the tests store small numbers.
    uint32_t info(const ii& o, uint32_t n)
    {
        uint32_t v = 0xDEADBEEF;
        uint8_t tampon[BD_LONGUEUR_MAX];
        std::memset(tampon, 0xAA, sizeof tampon);
        uint32_t r = bd_info_get(base, &o, n, tampon);
        std::memcpy(&v, tampon, 4);
        return r ? v : (v == 0 ? 0xFFFFFFFF : 0xBAD);
    }
    // Fits attributes whose value is four bytes. Removing a value goes through bd_info_set with a
    // null buffer instead, since a v of 0 is a value like another.
    void poser(const ii& o, uint32_t n, uint32_t v)
    {
        uint8_t tampon[BD_LONGUEUR_MAX] = {};
        std::memcpy(tampon, &v, 4);
        bd_info_set(base, &o, n, tampon);
    }
};

TEST_F(Dynamiques, AnAttributeIsCountedAndItsLastFreeRemovesIt)
{
    meta_attr* a = bd_attr_alloc(base, comp("colonne"), 22000, type("BOOL"));
    ASSERT_NE(a, nullptr);
    EXPECT_STREQ(a->nom, "info22000");
    EXPECT_EQ(a->numero, 22000u);
    EXPECT_EQ(a->pmcomp, comp("colonne"));
    EXPECT_EQ(a->pmtype, type("BOOL"));
    EXPECT_TRUE(a->flags & 0x04);
    // The same concept, number and type give the same attribute back and raise its count to two,
    // hence the two frees below.
    EXPECT_EQ(bd_attr_alloc(base, comp("colonne"), 22000, type("BOOL")), a);
    EXPECT_EQ(bd_attr_find(base, comp("colonne"), 22000), a);
    EXPECT_EQ(bd_attr_find(base, comp("table"), 22000), nullptr) << "another concept";
    bd_attr_free(base, a);
    EXPECT_EQ(bd_attr_find(base, comp("colonne"), 22000), a) << "still usable";
    bd_attr_free(base, a);
    EXPECT_EQ(bd_attr_find(base, comp("colonne"), 22000), nullptr);
    // Attributes of the meta-model itself are not counted this way and are refused.
    EXPECT_EQ(code_leve([&] { bd_attr_free(base, attr("table", "nom")); }), 256) << "not a dynamic attribute";
    EXPECT_EQ(code_leve([&] { bd_attr_alloc(base, comp("colonne"), 1, type("CONN_N")); }), 256);
}

TEST_F(Dynamiques, ValuesBehaveLikeAnyAttributes)
{
    // 0 is a valid number for an attribute.
    meta_attr* a = bd_attr_alloc(base, comp("table"), 0, type("UDINT"));
    ii t = nouveau("table"), u = nouveau("table");
    EXPECT_EQ(info(t, 0), 0xFFFFFFFFu) << "never written: 0 and the buffer zeroed";
    poser(t, 0, 41);
    poser(u, 0, 7);
    poser(t, 0, 42);
    EXPECT_EQ(info(t, 0), 42u);
    EXPECT_EQ(info(u, 0), 7u) << "one value per occurrence";
    bd_valeur v{};
    bdut_consulter(base, &t, a, &v);
    EXPECT_FALSE(v.flags & BD_VAL_NUL) << "read through the traps like any attribute";
    EXPECT_EQ(code_leve([&] { info(t, 1); }), 267) << "no attribute of that number";
    // Commits 42 and 7, the values the cancelled transaction further down has to come back to.
    terminer();

    poser(t, 0, 43);
    // A null buffer removes the value; the cancel below must bring back this removal as well as
    // undo the overwrite of 42 by 43.
    bd_info_set(base, &u, 0, nullptr);
    EXPECT_EQ(info(u, 0), 0xFFFFFFFFu);
    terminer(false);
    EXPECT_EQ(info(t, 0), 42u) << "a cancelled transaction takes its writes back";
    EXPECT_EQ(info(u, 0), 7u);

    /* A value goes with its occurrence. */
    db_objet valeur = 0;
    // Goes below the API to find the store object that holds u's value: the slot gives a vector,
    // whose first element is that object. It has to be noted before the delete, as the slot is
    // reached through u.
    ASSERT_TRUE(db_slot_get(base->bd, base->lien->sl_les_info, u.objet, &valeur));
    db_objet objet_info = 0;
    db_vec_lire(base->bd, valeur, 0, 1, &objet_info);
    ASSERT_NE(objet_info, 0u);
    ASSERT_TRUE(db_obj_get_rel(base->bd, objet_info, 0));
    bdut_detruire(base, &u);
    terminer();
    // The number may still name an object after the delete, so either outcome passes: no object,
    // or one without its relation.
    EXPECT_FALSE(db_est_objet(base->bd, objet_info) && db_obj_get_rel(base->bd, objet_info, 0));

    /* The last free removes every value; the number asked again starts afresh. */
    bd_attr_free(base, a);
    // The attribute was allocated once, so this single free was the last. t still held 42 then,
    // which is why a read of 0xFFFFFFFF after the new allocation proves the old value is gone.
    terminer();
    bd_attr_alloc(base, comp("table"), 0, type("UDINT"));
    EXPECT_EQ(info(t, 0), 0xFFFFFFFFu);
}

TEST_F(Dynamiques, TextValuesKeepTheirHandles)
{
    bd_attr_alloc(base, comp("direction"), 3, type("CHAINE"));
    ii d = nouveau("direction");
    hmem h = 0;
    str_to_chaine(ctx(), &h, "FICHIER");
    uint8_t tampon[BD_LONGUEUR_MAX] = {};
    std::memcpy(tampon, &h, 4);
    // The handle is given up to the attribute: the test does not release h, and the block count in
    // TearDown would show a reference left over.
    bd_info_set(base, &d, 3, tampon);
    std::memset(tampon, 0, sizeof tampon);
    EXPECT_EQ(bd_info_get(base, &d, 3, tampon), 1u);
    hmem lu;
    std::memcpy(&lu, tampon, 4);
    EXPECT_STREQ(static_cast<const char*>(mm_ptr(ctx(), lu)), "FICHIER");
    // A read hands out a reference of its own, which the reader has to drop.
    mm_decr_refc(ctx(), lu);
}

TEST_F(Dynamiques, AScratchWordIsTheCallersAndSurvivesRollbacks)
{
    ii t = nouveau("table"), u = nouveau("table");
    // Commits the two tables, so that the cancel below takes back the name alone and not the
    // occurrences.
    terminer();
    EXPECT_EQ(bd_pii_get_info(base, &t), 0u);
    bd_pii_set_info(base, &t, 12);
    bd_pii_set_info(base, &u, 13);
    ecrire_texte(t, "table", "nom", "X");
    terminer(false);
    EXPECT_EQ(bd_pii_get_info(base, &t), 12u) << "not undone";
    EXPECT_EQ(bd_pii_get_info(base, &u), 13u);
    ii v = nouveau("table");
    EXPECT_EQ(bd_pii_get_info(base, &v), 0u) << "a new occurrence starts at 0";
    bd_zero_info(base);
    EXPECT_EQ(bd_pii_get_info(base, &t), 0u);
    EXPECT_EQ(bd_pii_get_info(base, &u), 0u);
    // A zero-filled ii reads as 0 instead of raising.
    ii nul{};
    EXPECT_EQ(bd_pii_get_info(base, &nul), 0u);
}

TEST_F(Dynamiques, ADirtySlotIsEmptiedAndReadBackOnce)
{
    ii t = nouveau("table");
    meta_attr* longueur = attr("table", "longueur");
    // Gives the slot a value first: without the 10, reading null later would not show that
    // bd_dirty_add emptied it.
    ecrire_mot(t, "table", "longueur", 10);
    // The state is assigned directly, so that the dirty calls run under one state and the read
    // below under the other, with no log call in between.
    base->trans_etat = BD_ETAT_NOMMEE;
    bd_dirty_init(base);
    bd_dirty_add(base, t.objet, longueur);
    bd_dirty_add(base, t.objet, longueur);
    base->trans_etat = BD_ETAT_MOTEUR;
    EXPECT_EQ(lire_mot(t, "table", "longueur"), ~0u) << "emptied";
    ASSERT_NE(base->occ, nullptr);
    EXPECT_EQ(base->occ->dirty.size(), 1u) << "a pair is recorded once";
    bd_dirty_pull(base);
    EXPECT_TRUE(base->occ->dirty.empty());
    EXPECT_FALSE(base->occ->dirty_ouvert) << "the store goes once pulled";

    // Adding works again after a pull without another bd_dirty_init, and a pair deleted before the
    // pull leaves the set.
    bd_dirty_add(base, t.objet, longueur);
    bd_dirty_del(base, t.objet, longueur);
    EXPECT_TRUE(base->occ->dirty.empty());
    // Adding a number that names no occurrence is accepted; the pull is what raises.
    bd_dirty_add(base, 0x7FFFFFF0, longueur);
    EXPECT_EQ(code_leve([&] { bd_dirty_pull(base); }), 285);
    bd_dirty_exit(base);
}

} // namespace

namespace {

TEST_F(Dynamiques, UndoTakesADynamicValueBackButNotAScratchWord)
{
    bd_attr_alloc(base, comp("projet"), 9001, type("UDINT"));
    // The creation is a step of its own, so one undo takes the value back and leaves p alive to be
    // read.
    bd_log_debut_nommer(base, "creer");
    ii p = nouveau("projet");
    bd_log_fin2(base, 0);
    bd_log_debut_nommer(base, "poser");
    poser(p, 9001, 99);
    bd_pii_set_info(base, &p, 3);
    bd_log_fin2(base, 0);
    EXPECT_EQ(info(p, 9001), 99u);
    bd_log_undo(base);
    EXPECT_EQ(info(p, 9001), 0xFFFFFFFFu) << "the value is part of the step undone";
    EXPECT_EQ(bd_pii_get_info(base, &p), 3u) << "the scratch word is not";
    bd_log_redo(base);
    EXPECT_EQ(info(p, 9001), 99u);
}

} // namespace

namespace {

/* What the triggers on a dynamic attribute saw, as "phase:value". */
std::vector<std::string> g_vus;
// Serves both registrations below and tells the phases apart by the BD_TRIG_MAJ bit of the event.
void voir(trig_appel* a)
{
    uint32_t v = 0;
    std::memcpy(&v, bd_val(a->valeur), 4);
    std::string valeur = (a->valeur->flags & BD_VAL_NUL) ? "null" : std::to_string(v);
    g_vus.push_back(std::string((a->evenement & BD_TRIG_MAJ) ? "update:" : "notify:") + valeur);
}

// Does not call the trap it replaces, so validation is skipped while it is installed.
void sans_validation(bd_base*) {}

/* A dynamic attribute's values are changes like any other: the triggers on
** it fire and the validation checks them; its trigger chains go with it. */
TEST_F(Dynamiques, ChangesOfDynamicValuesFireTriggersAndAreValidated)
{
    meta_attr* a = bd_attr_alloc(base, comp("table"), 0, type("UDINT"));
    /* A bare table: its missing links are not what this test is about. */
    bd_trap_proc avant = nullptr;
    bd_trap_add(ctx(), BD_TRAP_LOG_VALIDER, bd_trap_fn(&sans_validation), &avant);
    bd_log_debut_nommer(base, "creer");
    ii t = nouveau("table");
    bd_log_fin2(base, 0);
    // Validation comes back here, as the overlong text at the end has to be caught by it.
    bd_trap_del(ctx(), BD_TRAP_LOG_VALIDER, &avant);
    hmem maj = bd_trig_add(ctx(), 0x5088 | BD_TRIG_LISTE_ATTRS, &voir, 1, a);
    hmem notif = bd_trig_add(ctx(), 0x5008 | BD_TRIG_LISTE_ATTRS, &voir, 1, a);
    struct cas {
        const char* quoi;
        std::function<void()> ecrire;
        std::vector<std::string> vus;
    };
    // The rows run in order and build on one another: the third writes 42 over the 42 left by the
    // second and fires nothing. In the fourth, 7 then 42 gives one update with the final value and
    // no notification, since triggers run at the end of the transaction and the value ends where
    // it began.
    for (const cas& c : {cas{"a first value", [&] { poser(t, 0, 41); }, {"update:41", "notify:41"}},
                         cas{"a value changed", [&] { poser(t, 0, 42); }, {"update:42", "notify:42"}},
                         cas{"the same value", [&] { poser(t, 0, 42); }, {}},
                         cas{"changed and back", [&] { poser(t, 0, 7); poser(t, 0, 42); }, {"update:42"}},
                         cas{"a value removed", [&] { bd_info_set(base, &t, 0, nullptr); }, {"update:null", "notify:null"}}}) {
        g_vus.clear();
        bd_log_debut_nommer(base, c.quoi);
        c.ecrire();
        bd_log_fin2(base, 0);
        EXPECT_EQ(g_vus, c.vus) << c.quoi;
    }

    /* A text too long for its type fails the transaction like any attribute's. */
    meta_attr* texte = bd_attr_alloc(base, comp("table"), 1, type("IDENT"));
    bd_log_debut_nommer(base, "long");
    hmem h = 0;
    str_to_chaine(ctx(), &h, std::string(300, 'x').c_str());
    uint8_t tampon[BD_LONGUEUR_MAX] = {};
    std::memcpy(tampon, &h, 4);
    bd_info_set(base, &t, 1, tampon);
    // The exception carries the general code; the detail, with the attribute at fault, is read
    // from log_erreurs.
    EXPECT_EQ(code_leve([&] { bd_log_fin2(base, 0); }), BD_ERR_VALIDATION);
    ASSERT_NE(base->log_erreurs, 0u);
    auto* e = static_cast<bd_erreur*>(vec_get_ptr(ctx(), base->log_erreurs, 0));
    EXPECT_EQ(e->code, BD_ERR_LONGUEUR);
    EXPECT_EQ(e->attribut, texte);
    // The refused transaction is rolled back before the attributes are freed.
    bd_log_rollback(base);

    /* Freed with triggers still on it: its chains go, the triggers stay removable. */
    bd_attr_free(base, a);
    bd_attr_free(base, texte);
    bd_trig_del(ctx(), maj);
    bd_trig_del(ctx(), notif);
}

} // namespace

namespace {

/* A dynamic attribute not transactioned: written in place with no
** transaction open (none is opened for it), read back at once, and left
** alone by later commits, rollbacks, undo and redo; its handles are
** counted, and freeing the attribute lets them go. */
TEST_F(Dynamiques, AValueKeptInPlaceIgnoresTransactions)
{
    meta_attr* a = bd_attr_alloc(base, comp("projet"), 1, type("HM"));
    bd_attr_set_is_not_transactioned(base, a, 1);
    EXPECT_TRUE(a->flags & 0x400);
    bd_log_debut_nommer(base, "creer");
    ii p = nouveau("projet");
    bd_log_fin2(base, 0);
    const auto bloc = [&] { return mm_alloc(ctx(), tag4("ACDI"), 8, 1); };
    // Drops the reference it was given before returning, so the handle is good for comparison and
    // stays alive through the attribute's own reference.
    const auto lire = [&] {
        uint8_t t[BD_LONGUEUR_MAX];
        std::memset(t, 0xAA, sizeof t);
        if (!bd_info_get(base, &p, 1, t)) return hmem(0);
        hmem h;
        std::memcpy(&h, t, sizeof h);
        mm_decr_refc(ctx(), h);
        return h;
    };
    // Passes the caller's reference on to the attribute; a handle of 0 would remove the value.
    const auto ecrire = [&](hmem h) {
        uint8_t t[BD_LONGUEUR_MAX] = {};
        std::memcpy(t, &h, sizeof h);
        bd_info_set(base, &p, 1, h ? t : nullptr);
    };

    ASSERT_EQ(base->trans_etat, uint32_t(BD_ETAT_AUCUNE));
    const hmem h1 = bloc();
    ecrire(h1);
    EXPECT_EQ(base->trans_etat, uint32_t(BD_ETAT_AUCUNE)) << "no transaction level for it";
    EXPECT_EQ(lire(), h1);
    bd_valeur v{};
    bdut_consulter(base, &p, a, &v);
    EXPECT_EQ(std::memcmp(bd_val(&v), &h1, sizeof h1), 0) << "the traps see the same value";
    // The read through the traps took a reference too.
    bd_mem_incr_decr(ctx(), &v, 0);

    /* An unrelated step, committed, undone and redone. */
    bd_log_debut_nommer(base, "nom");
    ecrire_texte(p, "projet", "nom", "P");
    bd_log_fin2(base, 0);
    EXPECT_EQ(lire(), h1);
    bd_log_undo(base);
    EXPECT_EQ(lire(), h1) << "undo leaves it";
    bd_log_redo(base);
    EXPECT_EQ(lire(), h1) << "redo too";

    /* Written inside a transaction that is rolled back: it stays. */
    const hmem h2 = bloc();
    // The name and the handle are written in the same transaction: the rollback restores "P" but
    // leaves h2, which has already replaced h1.
    bd_log_debut_nommer(base, "annule");
    ecrire_texte(p, "projet", "nom", "Q");
    ecrire(h2);
    bd_log_rollback(base);
    EXPECT_EQ(lire(), h2);
    EXPECT_FALSE(mm_est_valide(h1)) << "the old handle was let go";
    EXPECT_EQ(lire_texte(p, attr("projet", "nom")), "P");

    /* The mode is set before the first value. */
    EXPECT_EQ(code_leve([&] { bd_attr_set_is_not_transactioned(base, a, 0); }), 256);

    /* Values of two occurrences: the last free lets both go. */
    bd_log_debut_nommer(base, "autre");
    ii q = nouveau("projet");
    bd_log_fin2(base, 0);
    const hmem h3 = bloc();
    // The lambdas hold p by reference, so swapping makes ecrire write on q, and swapping back
    // makes lire read the first project again.
    std::swap(p, q);
    ecrire(h3);
    std::swap(p, q);
    EXPECT_EQ(lire(), h2);
    bd_attr_free(base, a);
    EXPECT_FALSE(mm_est_valide(h2) || mm_est_valide(h3)) << "the last free lets the values go";
    EXPECT_EQ(bd_attr_find(base, comp("projet"), 1), nullptr);
}

} // namespace
