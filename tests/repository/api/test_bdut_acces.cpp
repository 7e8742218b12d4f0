/* Occurrences on the program's meta-model: creation, reads and writes through
** the traps, what a write reports, links, the keys links show, parts of
** composite values, raw writes, and the levels of specialisation
** hierarchies. */
#include "occ_test.h"
#include "singe_test.h"

#include "repository/api/bd_contexte.h"
#include "repository/api/bd_occ_int.h"
#include "repository/store/store_int.h"

#include <set>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct Acces : OccTest {};

TEST_F(Acces, ANewOccurrenceIsStampedAndAProjectIsListedByTheDatabase)
{
    EXPECT_TRUE(enumerer(II_ENUM_COMP, nullptr, comp("projet")).empty());
    EXPECT_EQ(base->trans_etat, BD_ETAT_MOTEUR) << "the first operation opened an engine transaction";
    /* What reads left open is no place for a change: an undo would take it over unchecked. */
    ii x{};
    EXPECT_EQ(code_leve([&] { ph_bd_ajouter(base, &x, comp("projet")); }), ERR_PRECONDITION);
    EXPECT_TRUE(ii_est_nul(&x));
    ii p = nouveau("projet");
    EXPECT_FALSE(ii_est_nul(&p));
    EXPECT_EQ(p.type, bd_type_ii());
    EXPECT_EQ(ii_to_pmcomp(base, p.objet), comp("projet"));
    EXPECT_NE(bd_get_ts(base, &p), 0u);
    terminer();
    bd_pii_existe(base, &p);   /* a read opens an engine transaction again */
    EXPECT_EQ(code_leve([&] { ph_bd_detruire(base, &p); }), ERR_PRECONDITION);
    EXPECT_EQ(bd_pii_existe(base, &p), 1u);
    ii q = nouveau("projet");
    EXPECT_NE(bd_get_ts(base, &q), bd_get_ts(base, &p));
    EXPECT_EQ(enumerer(II_ENUM_COMP, nullptr, comp("projet")), (std::vector<db_objet>{p.objet, q.objet}));
    EXPECT_EQ(bd_pii_existe(base, &p), 1u);
    EXPECT_EQ(ii_to_db(ctx(), p.objet), base);
}

TEST_F(Acces, AWriteTellsWhetherItChangedAndConsumesTheValue)
{
    ii t = nouveau("table");
    uint32_t f = ecrire_texte(t, "table", "nom", "CLIENT");
    EXPECT_TRUE(f & BD_VAL_CHANGE);
    EXPECT_TRUE(f & BD_VAL_ANCIEN_NUL);
    EXPECT_EQ(lire_texte(t, attr("table", "nom")), "CLIENT");

    size_t avant = mm_nb_blocs();
    f = ecrire_texte(t, "table", "nom", "CLIENT");
    EXPECT_FALSE(f & BD_VAL_CHANGE) << "the value already stored";
    EXPECT_FALSE(f & BD_VAL_ANCIEN_NUL);
    EXPECT_EQ(mm_nb_blocs(), avant) << "the text given was dropped, nothing took it over";

    terminer();
    f = ecrire_texte(t, "table", "nom", "CLIENT");
    EXPECT_EQ(bd_log_is_empty(base), 1u) << "and nothing logged";

    f = ecrire_texte(t, "table", "nom", "FOURNISSEUR");
    EXPECT_TRUE(f & BD_VAL_CHANGE);
    EXPECT_EQ(bd_log_is_empty(base), 0u);
    EXPECT_EQ(mm_nb_blocs(), avant + 1) << "the old text stays while the transaction may need it";
    terminer();
    EXPECT_EQ(mm_nb_blocs(), avant) << "the slot let the old text go and took the new one";
    EXPECT_EQ(lire_texte(t, attr("table", "nom")), "FOURNISSEUR");

    /* A universal attribute reaches the concept's own. */
    meta_attr_uniq* nom = bd_find_pmattr_uniq_tf(ctx(), "nom", BD_FILTRE_TOUS);
    EXPECT_EQ(lire_texte(t, nom), "FOURNISSEUR");

    bd_valeur nul{};
    nul.flags = BD_VAL_NUL;
    bdut_modifier(base, &t, attr("table", "nom"), &nul);
    EXPECT_TRUE(nul.flags & BD_VAL_CHANGE);
    EXPECT_EQ(lire_texte(t, attr("table", "nom")), "<null>");
    EXPECT_EQ(bdut_is_null(base, &t, attr("table", "nom")), 1u);
}

TEST_F(Acces, AUniversalAttributeReachesEachConceptsOwnUnderItsOwnMetaModel)
{
    /* Resolutions are kept per argument, concept and meta-model: reads that
    ** alternate between concepts, and a second meta-model whose records are
    ** new, must each get their own answer. */
    ii t = nouveau("table");
    ii p = nouveau("projet");
    ecrire_texte(t, "table", "nom", "CLIENT");
    ecrire_texte(p, "projet", "nom", "VENTES");
    meta_attr_uniq* nom = bd_find_pmattr_uniq_tf(ctx(), "nom", BD_FILTRE_TOUS);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(lire_texte(t, nom), "CLIENT");
        EXPECT_EQ(lire_texte(p, nom), "VENTES");
    }
    terminer();

    meta_modele* autre = meta_load(ctx(), META_ID_IMAGE, meta_callbacks, nullptr);
    ASSERT_NE(autre, mm);
    bd_base* seconde = data_base_creer(ctx(), autre, 0, nullptr);
    ASSERT_NE(seconde, nullptr);
    meta_attr_uniq* nom2 = bd_find_pmattr_uniq_tf(ctx(), "nom", BD_FILTRE_TOUS);
    ASSERT_NE(nom2, nom);
    ii t2{};
    bdut_add(seconde, &t2, bd_pmcomp_from_nom_tf(ctx(), "table", 3));
    bd_valeur v{};
    EXPECT_EQ(code_leve([&] { bdut_consulter(seconde, &t2, nom, &v); }), ERR_PRECONDITION)
        << "a record of a meta-model the database was not made under";
    EXPECT_TRUE(bdut_consulter(seconde, &t2, nom2, &v) & BD_VAL_NUL);
    EXPECT_EQ(lire_texte(t, nom), "CLIENT") << "the first database back under its own";
    EXPECT_EQ(code_leve([&] { bdut_consulter(base, &t, nom2, &v); }), ERR_PRECONDITION);
}

TEST_F(Acces, BooleansStoreZeroOrOne)
{
    ii t = nouveau("table");
    struct {
        uint32_t ecrit, lu;
    } cas[] = {{7, 1}, {0, 0}, {1, 1}, {0xFFFFFFFF, 1}};
    for (auto c : cas) {
        ecrire_mot(t, "table", "est_vue", c.ecrit);
        EXPECT_EQ(lire_mot(t, "table", "est_vue"), c.lu) << c.ecrit;
    }
    EXPECT_EQ(bdut_is_null(base, &t, attr("table", "est_vue")), 0u);
}

TEST_F(Acces, LinksAreFollowedAndTheKeyALinkShowsIsItsTargetsStamp)
{
    ii s = nouveau("repres_velq"), t = nouveau("table");
    meta_attr* cle = attr("table", "cle_repres_velq");
    EXPECT_EQ(bdut_is_null(base, &t, cle), 1u) << "no target yet";
    ii x{};
    EXPECT_EQ(bdut_join(base, &t, attr("table", "le_repres_velq"), &x), 0u);
    EXPECT_TRUE(ii_est_nul(&x));

    lier(t, "table", "le_repres_velq", s);
    EXPECT_EQ(bdut_join(base, &t, attr("table", "le_repres_velq"), &x), 1u);
    EXPECT_EQ(x.objet, s.objet);
    EXPECT_EQ(bdut_join(base, &s, attr("repres_velq", "les_table"), &x), 1u) << "the other side follows";
    EXPECT_EQ(x.objet, t.objet);
    uint32_t nb = 0;
    bdut_nb_voisins(base, &s, attr("repres_velq", "les_table"), &nb);
    EXPECT_EQ(nb, 1u);

    bd_valeur v{};
    bdut_consulter(base, &t, cle, &v);
    ASSERT_FALSE(v.flags & BD_VAL_NUL);
    uint64_t ts;
    std::memcpy(&ts, bd_val(&v), sizeof ts);
    EXPECT_EQ(ts, bd_get_ts(base, &s));
}

TEST_F(Acces, ALinkMovedOrClearedLetsItsOldTargetGo)
{
    ii s1 = nouveau("repres_velq"), s2 = nouveau("repres_velq"), t = nouveau("table");
    meta_attr* vers = attr("table", "le_repres_velq");
    meta_attr* retour = attr("repres_velq", "les_table");
    auto nb = [&](const ii& s) {
        uint32_t n = 0;
        bdut_nb_voisins(base, &s, retour, &n);
        return n;
    };
    lier(t, "table", "le_repres_velq", s1);
    terminer();

    /* Over a committed link, then over the transaction's own, then cleared. */
    lier(t, "table", "le_repres_velq", s2);
    EXPECT_EQ(nb(s1), 0u);
    EXPECT_EQ(nb(s2), 1u);
    lier(t, "table", "le_repres_velq", s1);
    EXPECT_EQ(nb(s1), 1u);
    EXPECT_EQ(nb(s2), 0u);
    bd_valeur nul{};
    nul.flags = BD_VAL_NUL;
    bdut_modifier(base, &t, vers, &nul);
    EXPECT_EQ(nb(s1), 0u);
    ii x{};
    EXPECT_EQ(bdut_join(base, &t, vers, &x), 0u);
    terminer(false);
    EXPECT_EQ(nb(s1), 1u) << "the committed link is back";
    EXPECT_EQ(nb(s2), 0u);
}

TEST_F(Acces, APartOfANullCompositeValueMakesItWithTheOtherPartsZero)
{
    /* The parts of a RECT value, as its type lists them. */
    meta_type* rect = bd_pmtype_from_nom(ctx(), "RECT");
    ASSERT_GE(rect->ppmattr.nb(), 4u);
    meta_attr* y1 = rect->ppmattr[1];
    meta_attr* tout = y1->pmcomposante;
    ASSERT_NE(tout, nullptr);
    ii r{};
    bdut_add(base, &r, y1->pmcomp);

    bd_valeur p{};
    p.flags = BD_VAL_NUL;
    bdut_modifier(base, &r, y1, &p);
    EXPECT_EQ(bdut_is_null(base, &r, tout), 1u) << "a null part changes nothing";

    int32_t cinq = 5;
    p = bd_valeur{};
    std::memcpy(bd_val(&p), &cinq, 4);
    bdut_modifier(base, &r, y1, &p);
    EXPECT_TRUE(p.flags & BD_VAL_CHANGE);
    bd_valeur v{};
    bdut_consulter(base, &r, tout, &v);
    ASSERT_FALSE(v.flags & BD_VAL_NUL);
    int32_t quatre[4];
    std::memcpy(quatre, bd_val(&v), sizeof quatre);
    EXPECT_EQ(quatre[0], 0);
    EXPECT_EQ(quatre[1], 5);
    EXPECT_EQ(quatre[2], 0);
    EXPECT_EQ(quatre[3], 0);
    bd_valeur w{};
    bdut_consulter(base, &r, y1, &w);
    EXPECT_EQ(std::memcmp(bd_val(&w), &cinq, 4), 0) << "a part reads out of its composite";
}

TEST_F(Acces, AValueChangedAndChangedBackInTheTransactionIsNotChanged)
{
    ii t = nouveau("table");
    ecrire_texte(t, "table", "nom", "A");
    terminer();
    meta_attr* nom = attr("table", "nom");
    bd_valeur v{};
    EXPECT_EQ(bd_log_consulter_pii(base, &t, nom, &v), 0u);
    EXPECT_FALSE(v.flags & BD_VAL_CHANGE);
    bd_mem_incr_decr(ctx(), &v, 0);
    hmem h;
    std::memcpy(&h, bd_val_ancien(&v), sizeof h);
    mm_decr_refc(ctx(), h);

    ecrire_texte(t, "table", "nom", "B");
    v = bd_valeur{};
    bd_log_consulter_pii(base, &t, nom, &v);
    EXPECT_TRUE(v.flags & BD_VAL_CHANGE);
    std::memcpy(&h, bd_val_ancien(&v), sizeof h);
    EXPECT_STREQ(static_cast<const char*>(mm_ptr(ctx(), h)), "A") << "the value before the transaction";
    bd_mem_incr_decr(ctx(), &v, 0);
    mm_decr_refc(ctx(), h);

    ecrire_texte(t, "table", "nom", "A");
    v = bd_valeur{};
    bd_log_consulter_pii(base, &t, nom, &v);
    EXPECT_FALSE(v.flags & BD_VAL_CHANGE) << "changed back";
    bd_mem_incr_decr(ctx(), &v, 0);
    std::memcpy(&h, bd_val_ancien(&v), sizeof h);
    mm_decr_refc(ctx(), h);
}

TEST_F(Acces, ALogReadIsReleasedWholeInOneCall)
{
    ii t = nouveau("table");
    ecrire_texte(t, "table", "nom", "A");
    terminer();
    ecrire_texte(t, "table", "nom", "B");
    meta_attr* nom = attr("table", "nom");
    bd_valeur v{};
    bd_log_consulter_pii(base, &t, nom, &v);
    hmem courant, avant;
    std::memcpy(&courant, bd_val(&v), sizeof courant);
    std::memcpy(&avant, bd_val_ancien(&v), sizeof avant);
    uint32_t refs_courant = mm_get_refc(ctx(), courant), refs_avant = mm_get_refc(ctx(), avant);
    bd_log_liberer(ctx(), &v);
    EXPECT_EQ(mm_get_refc(ctx(), courant), refs_courant - 1);
    EXPECT_EQ(mm_get_refc(ctx(), avant), refs_avant - 1) << "the value before the transaction too";
    EXPECT_TRUE(v.flags & BD_VAL_CHANGE) << "the flags stay readable";

    /* A new occurrence has no value before the transaction: only the current one is dropped. */
    ii n = nouveau("table");
    ecrire_texte(n, "table", "nom", "C");
    v = bd_valeur{};
    bd_log_consulter_pii(base, &n, nom, &v);
    ASSERT_TRUE(v.flags & BD_VAL_ANCIEN_NUL);
    std::memcpy(&courant, bd_val(&v), sizeof courant);
    refs_courant = mm_get_refc(ctx(), courant);
    bd_log_liberer(ctx(), &v);
    EXPECT_EQ(mm_get_refc(ctx(), courant), refs_courant - 1);
}

TEST_F(Acces, ARawWriteOutsideANamedTransactionOnlyReachesAttributesNotTransactioned)
{
    ii t = nouveau("table");
    terminer();
    meta_attr* longueur = attr("table", "longueur");
    uint32_t dix = 10;
    EXPECT_EQ(bd_put(base, t.objet, longueur, &dix), 0u);
    uint32_t lu = 0;
    EXPECT_EQ(bd_get(base, t.objet, longueur, &lu), 0u) << "nothing was written";
    bd_attr_set_is_not_transactioned(base, longueur, 1);
    EXPECT_NE(bd_put(base, t.objet, longueur, &dix), 0u);
    EXPECT_EQ(bd_get(base, t.objet, longueur, &lu), 1u);
    EXPECT_EQ(lu, 10u);
    bd_attr_set_is_not_transactioned(base, longueur, 0);
    base->trans_etat = BD_ETAT_NOMMEE;
    EXPECT_NE(bd_put(base, t.objet, longueur, nullptr), 0u) << "inside a named transaction";
    base->trans_etat = BD_ETAT_MOTEUR;
    EXPECT_EQ(bd_get(base, t.objet, longueur, &lu), 0u);
}

TEST_F(Acces, ANullOccurrenceReadsNullAndANullAttributeIsRefused)
{
    ii nul{};
    bd_valeur v{};
    EXPECT_TRUE(bdut_consulter(base, &nul, attr("table", "nom"), &v) & BD_VAL_NUL);
    ii x = nouveau("table");
    EXPECT_EQ(bdut_join(base, &nul, attr("table", "le_repres_velq"), &x), 0u);
    EXPECT_TRUE(ii_est_nul(&x));
    EXPECT_EQ(bdut_is_chunk(base, &nul), 0u);
    EXPECT_EQ(bdut_is_foreign(base, &nul), 1u);
    EXPECT_EQ(bd_pii_existe(base, &nul), 0u);
    ii t = nouveau("table");
    EXPECT_EQ(bdut_is_foreign(base, &t), 0u);
    EXPECT_EQ(code_leve([&] { bdut_consulter(base, &t, nullptr, &v); }), 267);
    EXPECT_EQ(ii_to_pmcomp(base, base->racine->racine), nullptr) << "the engine's own objects are no occurrences";
    ii inconnu{};
    ii_poser(&inconnu, 0x7FFFFFF0);
    EXPECT_EQ(code_leve([&] { bd_pii_existe(base, &inconnu); }), 285);
}

TEST_F(Acces, ADestroyedOccurrenceNoLongerExists)
{
    ii s = nouveau("repres_velq"), t = nouveau("table");
    lier(t, "table", "le_repres_velq", s);
    terminer();
    bdut_detruire(base, &t);
    EXPECT_EQ(bd_pii_existe(base, &t), 0u);
    EXPECT_TRUE(enumerer(0, &s, attr("repres_velq", "les_table")).empty());
    EXPECT_EQ(bd_get_ii_leaf(base, &t, nullptr), comp("table")) << "still named by its record before the transaction";
    ii x{};
    EXPECT_EQ(bdut_get_ii_hier2(base, &t, comp("table"), &x), 1u) << "its own level, where it still lives";
    EXPECT_EQ(x.objet, t.objet);
    EXPECT_EQ(bdut_get_ii_hier2(base, &t, comp("repres_velq"), &x), 0u) << "not another concept's level";
    EXPECT_TRUE(ii_est_nul(&x));
    terminer(false);
    EXPECT_EQ(bd_pii_existe(base, &t), 1u) << "a cancelled transaction gives it back";
}

/* A write to an occurrence the transaction deleted, or a link to one, is
** refused: the deleted object would take the value's text with it, or the
** link would name a dead object once committed.  The value is consumed
** all the same, as by any refused write, and a cancel gives everything
** back as it was. */
TEST_F(Acces, AWriteToOrALinkToADeletedOccurrenceIsRefused)
{
    ii s = nouveau("repres_velq"), t = nouveau("table"), u = nouveau("table");
    lier(t, "table", "le_repres_velq", s);
    ecrire_texte(t, "table", "nom", "CLIENT");
    terminer();
    bdut_detruire(base, &t);
    EXPECT_EQ(code_leve([&] { ecrire_texte(t, "table", "nom", "COMMANDE"); }), 256);
    EXPECT_EQ(code_leve([&] { ecrire_mot(t, "table", "le_repres_velq", s.objet); }), 256);
    bdut_detruire(base, &s);
    EXPECT_EQ(code_leve([&] { lier(u, "table", "le_repres_velq", s); }), 256);
    EXPECT_EQ(lire_mot(u, "table", "le_repres_velq"), ~0u) << "no link made";
    terminer(false);
    EXPECT_EQ(lire_texte(t, attr("table", "nom")), "CLIENT");
    EXPECT_EQ(enumerer(0, &s, attr("repres_velq", "les_table")), std::vector<db_objet>{t.objet});
    bdut_detruire(base, &t);
    terminer();
    EXPECT_EQ(code_leve([&] { ecrire_texte(t, "table", "nom", "COMMANDE"); }), 256)
        << "once committed it has no level left, and the text is let go all the same";
    terminer();
}

/* A handle kept past its occurrence can come to name what the heap hands
** out next: a version's record carries an occurrence's class, but a write
** through it would change a committed value in place, with no log, and a
** link to it would outlive the record. */
TEST_F(Acces, AVersionsRecordIsNoOccurrence)
{
    ii s = nouveau("repres_velq"), t = nouveau("table"), u = nouveau("table");
    lier(t, "table", "le_repres_velq", s);
    ecrire_texte(t, "table", "nom", "CLIENT");
    terminer();
    db_contexte* ctx = bd_trans_ouvrir(base);
    ii rt{}, rs{};
    ii_poser(&rt, db_obj_record(ctx, t.objet));
    ii_poser(&rs, db_obj_record(ctx, s.objet));
    ASSERT_NE(rt.objet, t.objet);
    ASSERT_EQ(db_obj_classe(ctx, rt.objet), db_obj_classe(ctx, t.objet)) << "the record has the table's class";
    EXPECT_EQ(bd_pii_existe(base, &rt), 0u);
    EXPECT_EQ(code_leve([&] { ecrire_texte(rt, "table", "nom", "COMMANDE"); }), 256);
    EXPECT_EQ(code_leve([&] { lire_texte(rt, attr("table", "nom")); }), 256);
    EXPECT_EQ(code_leve([&] { lier(u, "table", "le_repres_velq", rs); }), 256);
    bdut_detruire(base, &rt);
    terminer();
    EXPECT_EQ(bd_pii_existe(base, &t), 1u);
    EXPECT_EQ(lire_texte(t, attr("table", "nom")), "CLIENT");
    EXPECT_EQ(enumerer(0, &s, attr("repres_velq", "les_table")), std::vector<db_objet>{t.objet});
    EXPECT_EQ(lire_mot(u, "table", "le_repres_velq"), ~0u) << "no link made";
}

/* Every attribute of an object read with one reader answers as a read of
** its own: the transaction's own values, the base state read in a new
** transaction (whose first read takes the read lock), a value changed
** since, and an object destroyed in the transaction. */
TEST_F(Acces, AReaderOfOneObjectAnswersEachAttributeAsItsOwnRead)
{
    ii s = nouveau("repres_velq"), t = nouveau("table"), t2 = nouveau("table");
    lier(t, "table", "le_repres_velq", s);
    ecrire_texte(t, "table", "nom", "T1");
    ecrire_texte(t, "table", "notice", "a long note");
    ecrire_mot(t, "table", "est_vue", 1);
    ecrire_texte(t2, "table", "nom", "other");
    /* Each object read alone, with a reader, and with a reader and a plan
    ** that serves the objects after it and then a list of other attributes. */
    auto lire_tous = [&](const ii& o, const meta_comp* c, bd_lecteur_plan* plan) {
        db_contexte* ctx = bd_trans_ouvrir(base);
        bd_lecteur l, lp;
        bd_lecteur_ouvrir(&l, ctx, o.objet);
        bd_lecteur_ouvrir(&lp, ctx, o.objet, plan);
        uint32_t lus = 0;
        size_t i = 0;
        for (const meta_attr* a : c->ppmattr) {
            uint8_t par_lecteur[BD_LONGUEUR_MAX] = {}, par_plan[BD_LONGUEUR_MAX] = {}, seul[BD_LONGUEUR_MAX] = {};
            bool r1 = bd_lecteur_lire(base, &l, a, par_lecteur);
            bool r2 = bd_lecteur_lire(base, &lp, a, par_plan, plan, i++);
            bool r3 = bd_lire(base, ctx, o.objet, a, seul);
            EXPECT_EQ(r1, r3) << a->nom;
            EXPECT_EQ(r2, r3) << a->nom;
            EXPECT_EQ(std::memcmp(par_lecteur, seul, sizeof seul), 0) << a->nom;
            EXPECT_EQ(std::memcmp(par_plan, seul, sizeof seul), 0) << a->nom;
            lus += r3;
        }
        return lus;
    };
    const meta_comp* table = comp("table");
    bd_lecteur_plan plan;   /* kept across the transactions: it starts again in each */
    auto comparer = [&](const char* quand) {
        SCOPED_TRACE(quand);
        uint32_t lus = lire_tous(t, table, &plan);
        EXPECT_GE(lire_tous(t2, table, &plan), 1u);
        lire_tous(s, comp("repres_velq"), &plan);
        return lus;
    };
    EXPECT_GE(comparer("own version"), 4u);
    terminer();

    /* A new transaction: the reader's reads take the lock a read takes. */
    db_contexte* ctx = bd_trans_ouvrir(base);
    EXPECT_FALSE(db_verrou_lecture_tenu(ctx, t.objet));
    bd_lecteur l;
    bd_lecteur_ouvrir(&l, ctx, t.objet);
    uint8_t v[BD_LONGUEUR_MAX] = {};
    EXPECT_TRUE(bd_lecteur_lire(base, &l, attr("table", "est_vue"), v));
    EXPECT_TRUE(db_verrou_lecture_tenu(ctx, t.objet)) << "the read took the lock";
    EXPECT_GE(comparer("base state"), 4u);

    ecrire_mot(t, "table", "est_vue", 0);
    ecrire_texte(t, "table", "nom", "T2");
    EXPECT_GE(comparer("changed"), 4u);
    bd_lecteur_ouvrir(&l, bd_trans_ouvrir(base), t.objet);
    uint32_t vue = ~0u;
    ASSERT_TRUE(bd_lecteur_lire(base, &l, attr("table", "est_vue"), &vue));
    EXPECT_EQ(vue, 0u) << "the value the transaction wrote";

    bdut_detruire(base, &t);
    EXPECT_EQ(comparer("destroyed"), 0u);
    terminer(false);
}

/* Hooks of the operation traps see every operation and chain to the library. */
bd_trap_proc g_avant = nullptr;
int g_vus = 0;
void compter_ecriture(bd_base* b, const ii* o, const meta_attr* a, bd_valeur* v)
{
    ++g_vus;
    reinterpret_cast<bd_trap_modifier>(g_avant)(b, o, a, v);
}

TEST_F(Acces, AHookOnTheWriteTrapSeesTheWriteAndChains)
{
    g_vus = 0;
    bd_trap_add(ctx(), BD_TRAP_MODIFIER, bd_trap_fn(&compter_ecriture), &g_avant);
    EXPECT_EQ(g_avant, bd_trap_fn(&ecrire_en_transaction)) << "the fixture's hook, in front of the library's";
    EXPECT_EQ(g_ecrire_avant, bd_trap_fn(&ph_bd_modifier));
    ii t = nouveau("table");
    ecrire_texte(t, "table", "nom", "X");
    EXPECT_EQ(g_vus, 1);
    EXPECT_EQ(lire_texte(t, attr("table", "nom")), "X");
}

/* A default written only where nothing is stored: what is stored stays, and
** the value offered is consumed either way (the fixture counts blocks). */
TEST_F(Acces, AWriteIfNullKeepsWhatIsStoredAndFillsOnlyANull)
{
    ii t = nouveau("table"), s = nouveau("repres_velq"), s2 = nouveau("repres_velq");
    auto texte = [&](const char* a, const char* x) {
        bd_valeur v{};
        v.type = attr("table", a)->pmtype;
        hmem h = 0;
        str_to_chaine(ctx(), &h, x);
        std::memcpy(bd_val(&v), &h, sizeof h);
        bdut_modifier_si_nul(base, &t, attr("table", a), &v);
        return (v.flags & BD_VAL_CHANGE) != 0;
    };
    auto mot = [&](const char* a, uint32_t n) {
        bd_valeur v{};
        v.type = attr("table", a)->pmtype;
        std::memcpy(bd_val(&v), &n, sizeof n);
        bdut_modifier_si_nul(base, &t, attr("table", a), &v);
        return (v.flags & BD_VAL_CHANGE) != 0;
    };
    auto lien = [&](const ii& cible) {
        bd_valeur v = bd_valeur_lien(attr("table", "le_repres_velq"), &cible);
        bdut_modifier_si_nul(base, &t, attr("table", "le_repres_velq"), &v);
        return (v.flags & BD_VAL_CHANGE) != 0;
    };
    EXPECT_TRUE(texte("nom", "A")) << "a null text takes the value";
    EXPECT_FALSE(texte("nom", "B")) << "a stored text stays";
    EXPECT_EQ(lire_texte(t, attr("table", "nom")), "A");
    EXPECT_TRUE(mot("est_vue", 0)) << "a null number takes the value, zero included";
    EXPECT_FALSE(mot("est_vue", 1));
    EXPECT_EQ(lire_mot(t, "table", "est_vue"), 0u);
    EXPECT_TRUE(lien(s)) << "a link is looked at first, then written";
    EXPECT_FALSE(lien(s2));
    ii cible{};
    EXPECT_TRUE(bdut_join(base, &t, attr("table", "le_repres_velq"), &cible));
    EXPECT_EQ(cible.objet, s.objet);
}

/* A hook that writes on its own before chaining: its write is an ordinary
** one, and only the write it chains gets the rule. */
bd_trap_proc g_avant_propre = nullptr;
const meta_attr* g_code = nullptr;
void ecrire_code_aussi(bd_base* b, const ii* o, const meta_attr* a, bd_valeur* v)
{
    if (a != g_code) {
        bd_valeur w{};
        w.type = g_code->pmtype;
        hmem h = 0;
        str_to_chaine(b->ctx, &h, "PAR_LE_CROCHET");
        std::memcpy(bd_val(&w), &h, sizeof h);
        bdut_modifier(b, o, g_code, &w);
    }
    reinterpret_cast<bd_trap_modifier>(g_avant_propre)(b, o, a, v);
}

TEST_F(Acces, AWriteIfNullAppliesToItsOwnWriteNotToAHooksOwn)
{
    ii t = nouveau("table");
    ecrire_texte(t, "table", "nom", "A");
    ecrire_texte(t, "table", "nom_code", "C");
    g_code = attr("table", "nom_code");
    bd_trap_add(ctx(), BD_TRAP_MODIFIER, bd_trap_fn(&ecrire_code_aussi), &g_avant_propre);
    bd_valeur v{};
    v.type = attr("table", "nom")->pmtype;
    hmem h = 0;
    str_to_chaine(ctx(), &h, "B");
    std::memcpy(bd_val(&v), &h, sizeof h);
    bdut_modifier_si_nul(base, &t, attr("table", "nom"), &v);
    EXPECT_FALSE(v.flags & BD_VAL_CHANGE);
    EXPECT_EQ(lire_texte(t, attr("table", "nom")), "A");
    EXPECT_EQ(lire_texte(t, attr("table", "nom_code")), "PAR_LE_CROCHET") << "the hook's write replaced a value";
    ecrire_texte(t, "table", "nom", "D");
    EXPECT_EQ(lire_texte(t, attr("table", "nom")), "D") << "the rule is gone with its write";
}

/* ---- levels of specialisation hierarchies ---- */

/* The concept's link to its more general level, as the semantic key tells. */
const meta_attr* general(contexte_module* ctx, const meta_comp* c)
{
    meta_coll* cle = bd_find_pmcoll_type_ordre(ctx, c, 1, 2);
    if (!cle || !cle->ppmattr_coll.nb()) return nullptr;
    const meta_attr* a = cle->ppmattr_coll[0]->pmattr;
    return a && a->pmdir && a->pmdir->pmcoll_dir ? a : nullptr;
}

/* A plain value's write reads what is stored and writes the same slot:
** each must reach the version its transaction sees and makes, and the
** level the attribute lives on. */
TEST_F(Acces, APlainValueWriteReachesTheVersionAndTheLevelItBelongsTo)
{
    ii t = nouveau("table");
    ecrire_texte(t, "table", "nom", "A");
    terminer();
    EXPECT_TRUE(ecrire_texte(t, "table", "nom", "B") & BD_VAL_CHANGE) << "a new version over the committed one";
    EXPECT_EQ(lire_texte(t, attr("table", "nom")), "B");
    terminer(false);
    EXPECT_EQ(lire_texte(t, attr("table", "nom")), "A") << "the committed version was not written";
    EXPECT_TRUE(ecrire_texte(t, "table", "nom", "C") & BD_VAL_CHANGE);
    EXPECT_FALSE(ecrire_texte(t, "table", "nom", "C") & BD_VAL_CHANGE) << "the transaction's own version read";
    terminer();
    EXPECT_EQ(lire_texte(t, attr("table", "nom")), "C");

    ii rg = nouveau("rg_table"), rep = nouveau("rep_graphique");
    lier(rg, "rg_table", "le_rep_graphique", rep);
    ecrire_mot(rg, "rep_graphique", "numero", 7);
    EXPECT_EQ(lire_mot(rep, "rep_graphique", "numero"), 7u) << "written on the general level";
    terminer();
    ecrire_mot(rep, "rep_graphique", "numero", 8);
    EXPECT_EQ(lire_mot(rg, "rep_graphique", "numero"), 8u);
    terminer();
}

TEST_F(Acces, LevelsAreReachedUpAndDown)
{
    ii rg = nouveau("rg_table"), rep = nouveau("rep_graphique");
    lier(rg, "rg_table", "le_rep_graphique", rep);
    ii x{};
    EXPECT_EQ(bdut_get_ii_hier(base, &rg, comp("rg_table"), &x), 1u);
    EXPECT_EQ(x.objet, rg.objet) << "its own level";
    EXPECT_EQ(bdut_get_ii_hier(base, &rg, comp("rep_graphique"), &x), 1u);
    EXPECT_EQ(x.objet, rep.objet);
    EXPECT_EQ(bdut_get_ii_hier(base, &rep, comp("rg_table"), &x), 1u);
    EXPECT_EQ(x.objet, rg.objet) << "down through the role";
    EXPECT_EQ(bdut_get_ii_hier2(base, &rep, comp("rg_choix"), &x), 0u) << "another specialisation";
    EXPECT_TRUE(ii_est_nul(&x));
    EXPECT_EQ(bdut_get_ii_hier2(base, &rep, comp("table"), nullptr), 0u);
    EXPECT_EQ(code_leve([&] { bdut_get_ii_hier(base, &rep, comp("table"), &x); }), 256);
    x = rg;
    EXPECT_EQ(bdut_get_ii_hier(base, &x, comp("rep_graphique"), &x), 1u) << "in place";
    EXPECT_EQ(x.objet, rep.objet);
    EXPECT_EQ(bd_get_ii_leaf(base, &rep, &x), comp("rg_table"));
    EXPECT_EQ(x.objet, rg.objet);

    /* An attribute of the general level read from the specialised one. */
    meta_attr* cle = comp("rep_graphique")->pmcle;
    bd_valeur v{};
    bdut_consulter(base, &rg, cle, &v);
    uint64_t ts;
    std::memcpy(&ts, bd_val(&v), 8);
    EXPECT_EQ(ts, bd_get_ts(base, &rep));
}

/* A link to one given an occurrence's other level keeps the level of its
** destination concept: the general level for a specialised one given, and
** the target itself when it is that level. */
TEST_F(Acces, ALinkStoresTheLevelOfItsDestinationConcept)
{
    const meta_comp* general = comp("rep_graphique");
    const meta_attr* lien = nullptr;
    for (const meta_comp& c : meta_records<meta_comp>(mm)) {
        if (!c.tool_filter || &c == comp("rg_table") || lien) continue;
        for (const meta_attr* a : c.ppmattr)
            if (a->tool_filter && (a->sequence & SEQ_LIEN) && (a->sequence & SEQ_MAX_1) && a->pmdir &&
                a->pmdir->pmcomp_dest == general && !a->pmcomposante) {
                lien = a;
                break;
            }
    }
    ASSERT_NE(lien, nullptr);
    ii rg = nouveau("rg_table"), rep = nouveau("rep_graphique"), seul = nouveau("rep_graphique");
    lier(rg, "rg_table", "le_rep_graphique", rep);
    terminer();
    ii o{};
    bdut_add(base, &o, lien->pmcomp);
    /* The link found is another specialisation's: the general level that
    ** rg's value stands for is rg's own, which must keep exactly one, and
    ** taking it away would delete it under the new link. */
    bd_valeur v = bd_valeur_lien(lien, &rg);
    EXPECT_EQ(code_leve([&] { bdut_modifier(base, &o, lien, &v); }), DB_BASE_ERREUR + DB_ERR_NON_OBJET);
    terminer(false);
    ii x{};
    ASSERT_EQ(bdut_join(base, &rg, attr("rg_table", "le_rep_graphique"), &x), 1u);
    EXPECT_EQ(x.objet, rep.objet) << "rg keeps its level";
    bdut_add(base, &o, lien->pmcomp);
    v = bd_valeur_lien(lien, &seul);
    bdut_modifier(base, &o, lien, &v);
    ASSERT_EQ(bdut_join(base, &o, lien, &x), 1u) << lien->nom;
    EXPECT_EQ(x.objet, seul.objet) << "a level without a specialisation, given itself";
    terminer();
}

/* With a hook on the write trap, each level's links go through it; with
** none, the library writes them itself: the levels, their owner and the way
** back down from each general level come out the same. */
TEST_F(Acces, AnOccurrenceIsMadeWithAllItsLevelsEachNamingTheParent)
{
    /* The deepest hierarchy of the meta-model. */
    const meta_comp* plus_profond = nullptr;
    uint32_t profondeur = 0;
    for (const meta_comp& c : meta_records<meta_comp>(mm)) {
        if (!c.tool_filter) continue;
        uint32_t n = 0;
        for (const meta_comp* k = &c; const meta_attr* a = general(ctx(), k); k = a->pmdir->pmcomp_dest) ++n;
        if (n > profondeur) profondeur = n, plus_profond = &c;
    }
    ASSERT_NE(plus_profond, nullptr);
    ASSERT_GE(profondeur, 1u);
    ii s = nouveau("repres_velq");
    bd_trap_add(ctx(), BD_TRAP_MODIFIER, bd_trap_fn(&compter_ecriture), &g_avant);
    for (bool crochets : {true, false}) {
        SCOPED_TRACE(crochets ? "hooked" : "not hooked");
        if (!crochets) {
            bd_trap_del(ctx(), BD_TRAP_MODIFIER, &g_avant);
            bd_trap_del(ctx(), BD_TRAP_MODIFIER, &g_ecrire_avant);
            ASSERT_EQ(bd_trap_courant(ctx(), BD_TRAP_MODIFIER), bd_trap_fn(&ph_bd_modifier));
        }
        if (base->trans_etat < BD_ETAT_NOMMEE) bd_log_debut_nommer(base, nullptr);
        g_vus = 0;
        ii o{};
        bdut_add_hier(base, &o, plus_profond, &s);
        EXPECT_EQ(ii_to_pmcomp(base, o.objet), plus_profond) << "the most specialised level";
        std::vector<db_objet> niveaux{o.objet};
        const meta_comp* c = plus_profond;
        for (uint32_t i = 0; i < profondeur; ++i) {
            const meta_attr* a = general(ctx(), c);
            c = a->pmdir->pmcomp_dest;
            ii x{};
            ASSERT_EQ(bdut_get_ii_hier(base, &o, c, &x), 1u) << c->nom;
            niveaux.push_back(x.objet);
            /* Down again through the general level's own side of the link. */
            ii bas{};
            ASSERT_EQ(bdut_get_ii_hier(base, &x, plus_profond, &bas), 1u) << c->nom;
            EXPECT_EQ(bas.objet, o.objet) << c->nom;
        }
        for (size_t i = 0; i < niveaux.size(); ++i)
            for (size_t j = i + 1; j < niveaux.size(); ++j) EXPECT_NE(niveaux[i], niveaux[j]);
        int liens = int(profondeur);
        ii x{};
        for (db_objet n : niveaux) {
            ii niveau{};
            ii_poser(&niveau, n);
            const meta_comp* k = ii_to_pmcomp(base, n);
            if (k->pmetoile && k->pmetoile->pmdir && k->pmetoile->pmdir->pmcomp_dest == comp("repres_velq")) {
                ++liens;
                EXPECT_EQ(bdut_join(base, &niveau, k->pmetoile, &x), 1u) << k->nom;
                EXPECT_EQ(x.objet, s.objet) << k->nom;
            }
        }
        EXPECT_EQ(g_vus, crochets ? liens : 0) << "a hook sees each link written";
    }
    /* Outside a named transaction no level is made. */
    base->trans_etat = BD_ETAT_MOTEUR;
    ii o{};
    EXPECT_EQ(code_leve([&] { ph_bd_ajouter(base, &o, plus_profond); }), ERR_PRECONDITION);
    base->trans_etat = BD_ETAT_NOMMEE;
    terminer();
}

} // namespace

namespace {

TEST_F(Acces, AnOccurrenceBelongsToItsProjectAChunkOnceLoaded)
{
    ii p = nouveau("projet"), s = nouveau("repres_velq"), t = nouveau("table");
    lier(s, "repres_velq", "le_projet", p);
    lier(t, "table", "le_repres_velq", s);
    ii c{};
    bdut_get_chunk(base, &t, &c);
    EXPECT_EQ(c.objet, p.objet);
    bdut_get_chunk(base, &p, &c);
    EXPECT_EQ(c.objet, p.objet) << "a project is its own chunk";
    ii seul = nouveau("table");
    bdut_get_chunk(base, &seul, &c);
    EXPECT_TRUE(ii_est_nul(&c)) << "in no project";
    EXPECT_EQ(bdut_is_chunk(base, &p), 0u) << "not loaded as a chunk yet";
    terminer();
    bd_add_ii_chunk2(base, &p, 0);
    EXPECT_EQ(bdut_is_chunk(base, &p), 1u);
    EXPECT_EQ(bdut_is_chunk(base, &t), 0u);
    EXPECT_EQ(bdut_is_chunk2(base, &t), 1u);
}

/* Time stamps name occurrences across repositories that users share: two
** processes must not start counting them from the same value.  Processes
** forked from one parent start alike in every other respect. */
TEST_F(Acces, EachProcessStartsItsTimeStampsElsewhere)
{
    std::set<uint16_t> departs;
    for (int i = 0; i < 3; ++i) {
        int tube[2];
        ASSERT_EQ(pipe(tube), 0);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            bd_exit(ctx());
            bd_base* c = nullptr;
            bd_init(ctx(), &c);
            uint16_t depart = bd_contexte_de(ctx())->ts_compteur;
            ssize_t n = write(tube[1], &depart, sizeof depart);
            _exit(n == sizeof depart ? 0 : 1);
        }
        close(tube[1]);
        uint16_t depart = 0;
        EXPECT_EQ(read(tube[0], &depart, sizeof depart), ssize_t(sizeof depart));
        close(tube[0]);
        int statut = 0;
        waitpid(pid, &statut, 0);
        departs.insert(depart);
    }
    EXPECT_GT(departs.size(), 1u) << "three processes, one starting value";
}

/* An undo takes away what the step made and gives back what it changed:
** a table moved into a schema the same step made goes back to its old
** schema, whichever of the two the step changed first, and is not taken
** away with the new schema.  The redo moves it again. */
TEST_F(Acces, AnUndoGivesBackATableMovedIntoASchemaTheStepMade)
{
    for (bool renommer_avant : {false, true}) {
        SCOPED_TRACE(renommer_avant ? "the table changed before the schema was made" : "the schema made first");
        bd_log_debut_nommer(base, "base");
        ii p = nouveau("projet"), u = nouveau("user"), s0 = nouveau("repres_velq"), t = nouveau("table");
        lier(u, "user", "le_projet", p);
        ecrire_texte(u, "user", "nom", "U");
        lier(s0, "repres_velq", "le_projet", p);
        ecrire_texte(s0, "repres_velq", "nom", "S0");
        lier(t, "table", "le_repres_velq", s0);
        lier(t, "table", "le_user", u);
        ecrire_texte(t, "table", "nom", "CLIENT");
        bd_log_fin2(base, 0);

        bd_log_debut_nommer(base, "deplacer");
        if (renommer_avant) ecrire_texte(t, "table", "nom", "CLIENT2");
        ii s = nouveau("repres_velq");
        lier(s, "repres_velq", "le_projet", p);
        ecrire_texte(s, "repres_velq", "nom", "S");
        lier(t, "table", "le_repres_velq", s);
        bd_log_fin2(base, 0);
        ASSERT_EQ(base->trans_etat, BD_ETAT_AUCUNE);

        bd_log_undo(base);
        EXPECT_EQ(bd_pii_existe(base, &s), 0u) << "the new schema goes";
        ASSERT_EQ(bd_pii_existe(base, &t), 1u) << "the table stays";
        EXPECT_EQ(lire_texte(t, attr("table", "nom")), "CLIENT");
        EXPECT_EQ(enumerer(0, &s0, attr("repres_velq", "les_table")), std::vector<db_objet>{t.objet});
        terminer();

        bd_log_redo(base);
        ASSERT_EQ(bd_pii_existe(base, &s), 1u);
        ASSERT_EQ(bd_pii_existe(base, &t), 1u);
        EXPECT_EQ(enumerer(0, &s, attr("repres_velq", "les_table")), std::vector<db_objet>{t.objet});
        EXPECT_TRUE(enumerer(0, &s0, attr("repres_velq", "les_table")).empty());
        terminer();
        bd_log_reset(base);
    }
}

/* Random API sequences, stale handles kept: at the end every block must be back. */
TEST_F(Acces, RandomApiSequencesLeaveTheDatabaseSound)
{
    singe_fin f = singe_jouer(*this, 34, 2000);
    EXPECT_GT(f.erreurs, 0) << "the sequence meets refusals";
    EXPECT_GT(f.nb, 100u);
}

} // namespace
