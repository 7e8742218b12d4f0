#include "modele_test.h"

#include <algorithm>

namespace {

using Liens = ModeleTest;

/* Tables own columns (a column's table is mandatory); a column may use a
** domain (optional both ways). */
struct Schema : ModeleTest {
    void SetUp() override
    {
        ModeleTest::SetUp();
        table = nouvelle_classe("table");
        colonne = nouvelle_classe("colonne");
        domaine = nouvelle_classe("domaine");
        nom = slot(colonne, "nom", DBC_HSTRING);
        rang = slot(colonne, "rang", DBC_UDINT);
        tc = relier("table-colonne", table, "les_colonnes", colonne, "la_table", 1);
        dc = relier("domaine-colonne", domaine, "les_colonnes", colonne, "le_domaine", 0);
    }
    db_objet col(db_objet t, const char* n, uint32_t r = 0)
    {
        db_objet c = db_new(bd, colonne);
        put_chaine(nom, c, n);
        put32(rang, c, r);
        if (t) put_ref(tc.slot_enfant, c, t);
        return c;
    }
    db_objet table = 0, colonne = 0, domaine = 0, nom = 0, rang = 0;
    relation tc{}, dc{};
};

TEST_F(Schema, InverseEndsFollowEveryChange)
{
    EXPECT_EQ(db_rec<db_corps_link>(bd, tc.bout_enfant)->status, DB_LS_ENFANT | DB_LS_UN | DB_LS_EXACT);
    EXPECT_EQ(db_rec<db_corps_link>(bd, tc.bout_parent)->status, DB_LS_PARENT | DB_LS_N);
    EXPECT_EQ(db_rec<db_corps_link>(bd, tc.bout_parent)->hlink_dest, tc.bout_enfant);
    EXPECT_EQ(db_rec<db_corps_link>(bd, tc.bout_enfant)->hlink_dest, tc.bout_parent);
    EXPECT_EQ(db_rec<db_corps_slot>(bd, tc.slot_enfant)->status, 0x0B) << "stored, may be null, mandatory";
    EXPECT_EQ(db_rec<db_corps_slot>(bd, tc.slot_parent)->status, 0x1E) << "derived: not logged";

    db_objet t1 = db_new(bd, table), t2 = db_new(bd, table);
    db_objet a = col(t1, "a"), b = col(t1, "b"), c = col(t2, "c");
    EXPECT_EQ(membres(tc.slot_parent, t1), (std::vector<db_objet>{a, b}));
    EXPECT_EQ(membres(tc.slot_parent, t2), (std::vector<db_objet>{c}));
    EXPECT_EQ(db_slot_get_nb(bd, tc.slot_parent, t1), 2u);

    EXPECT_EQ(put_ref(tc.slot_enfant, a, t1), 0) << "a reference set to its current value changes nothing";
    put_ref(tc.slot_enfant, a, t2);
    EXPECT_EQ(membres(tc.slot_parent, t1), (std::vector<db_objet>{b}));
    EXPECT_EQ(membres(tc.slot_parent, t2), (std::vector<db_objet>{c, a}));

    db_objet d = db_new(bd, domaine);
    put_ref(dc.slot_enfant, a, d);
    put_ref(dc.slot_enfant, b, d);
    put_ref(dc.slot_enfant, a, 0);
    EXPECT_EQ(membres(dc.slot_parent, d), (std::vector<db_objet>{b}));
    EXPECT_TRUE(vivant(d)) << "a domain may have no column";
}

TEST_F(Schema, DeletingAMandatoryPartnerCascades)
{
    db_objet t = db_new(bd, table);
    db_objet d = db_new(bd, domaine);
    db_objet a = col(t, "a"), b = col(t, "b");
    put_ref(dc.slot_enfant, a, d);
    put_ref(dc.slot_enfant, b, d);

    /* A column cannot outlive its table; a domain loses only its references. */
    db_contexte* tr = db_trans_debut(bd, DB_TF_TOP);
    db_obj_release(tr, t);
    EXPECT_FALSE(vivant(t, tr));
    EXPECT_FALSE(vivant(a, tr));
    EXPECT_FALSE(vivant(b, tr));
    EXPECT_TRUE(vivant(d, tr));
    EXPECT_TRUE(membres(dc.slot_parent, d, tr).empty());
    EXPECT_TRUE(vivant(a)) << "the root does not see the transaction's deletions";
    db_trans_valider(tr);
    EXPECT_FALSE(vivant(a));
    EXPECT_TRUE(vivant(d));

    /* Deleting the domain clears the columns' optional references. */
    db_objet t2 = db_new(bd, table);
    db_objet c = col(t2, "c");
    put_ref(dc.slot_enfant, c, d);
    db_obj_release(bd, d);
    EXPECT_TRUE(vivant(c));
    EXPECT_EQ(ref(dc.slot_enfant, c), 0u);
}

/* The store's count of destructions moves whenever an occurrence goes by
** its own release, not only when a program deletes it: a link's removal
** letting go of a partner below its minimum, and a collection cleared with
** its members.  What callers learnt of which occurrences exist rests on it. */
TEST_F(Schema, ReleasesByTheStoreMoveTheDestructionCount)
{
    db_objet dossier = nouvelle_classe("dossier"), doc = nouvelle_classe("document");
    db_objet rel = db_obj_nomme_creer(bd, "dossier-document");
    db_objet bp = db_link_creer(bd, rel, dossier, 0, 1, 0xFFFFFFFF);
    db_objet be = db_link_creer(bd, rel, doc, 1, 0, 1);
    db_slot_link_creer(bd, dossier, "les_documents", DB_FIN, bp);
    db_objet s_dos = db_slot_link_creer(bd, doc, "le_dossier", DB_FIN, be);
    db_objet f = db_new(bd, dossier), g = db_new(bd, dossier), d1 = db_new(bd, doc), d2 = db_new(bd, doc);
    put_ref(s_dos, d1, f);
    put_ref(s_dos, d2, f);
    put_ref(s_dos, d1, g);
    uint64_t avant = db_destructions;
    put_ref(s_dos, d1, 0);
    EXPECT_FALSE(vivant(g));
    EXPECT_NE(db_destructions, avant) << "the last document leaving let its folder go";
    avant = db_destructions;
    put_ref(s_dos, d2, g = db_new(bd, dossier));
    EXPECT_FALSE(vivant(f));
    EXPECT_NE(db_destructions, avant) << "moved away, the last document let its folder go";

    db_objet t = db_new(bd, table);
    db_objet a = col(t, "a"), b = col(t, "b");
    avant = db_destructions;
    put_ref(tc.slot_parent, t, 0);
    EXPECT_FALSE(vivant(a));
    EXPECT_FALSE(vivant(b));
    EXPECT_NE(db_destructions, avant) << "a cleared collection let its columns go";

    avant = db_destructions;
    db_objet c = col(t, "c");
    put_ref(tc.slot_enfant, c, db_new(bd, table));
    EXPECT_TRUE(vivant(t)) << "a table may have no column";
    EXPECT_EQ(db_destructions, avant) << "nothing went";
}

/* The first member a filter keeps, as the enumeration would give it,
** through the context's own view of the collection. */
db_objet refuse = 0;
bool garder_sauf_refuse(db_contexte*, db_objet e) { return e != refuse; }

TEST_F(Schema, FirstMemberIsTheEnumerationsFirstKept)
{
    db_objet t = db_new(bd, table), vide = db_new(bd, table);
    db_objet a = col(t, "a"), b = col(t, "b"), c = col(t, "c");
    refuse = 0;
    EXPECT_EQ(db_slln_premier(bd, tc.slot_parent, t, garder_sauf_refuse), a);
    refuse = a;
    EXPECT_EQ(db_slln_premier(bd, tc.slot_parent, t, garder_sauf_refuse), b);
    EXPECT_EQ(db_slln_premier(bd, tc.slot_parent, vide, garder_sauf_refuse), 0u) << "no collection yet";
    EXPECT_EQ(db_slln_premier(bd, tc.slot_enfant, a, garder_sauf_refuse), DB_FIN) << "a link to one is enumerated";

    /* A transaction that moved the first two away sees its own collection;
    ** the root still sees the old one. */
    db_contexte* tr = db_trans_debut(bd, DB_TF_TOP);
    put_ref(tc.slot_enfant, a, vide, tr);
    put_ref(tc.slot_enfant, b, vide, tr);
    refuse = 0;
    EXPECT_EQ(membres(tc.slot_parent, t, tr), (std::vector<db_objet>{c}));
    EXPECT_EQ(db_slln_premier(tr, tc.slot_parent, t, garder_sauf_refuse), c);
    EXPECT_EQ(db_slln_premier(tr, tc.slot_parent, vide, garder_sauf_refuse), a);
    refuse = c;
    EXPECT_EQ(db_slln_premier(tr, tc.slot_parent, t, garder_sauf_refuse), 0u);
    db_trans_annuler(tr);
    refuse = 0;
    EXPECT_EQ(db_slln_premier(bd, tc.slot_parent, t, garder_sauf_refuse), a);
}

/* A member leaving a collection without an index: its last place is the one
** taken out, whether it lies among the last few, further back, or in
** another of the pieces a long collection is read by. */
TEST_F(Schema, ALeavingMemberIsTakenFromItsLastPlace)
{
    for (uint32_t n : {40u, 3000u}) {
        db_objet d = db_new(bd, domaine);
        put_ref(dc.slot_enfant, col(0, "a"), d);
        db_objet coll = ref(dc.slot_parent, d);
        std::vector<db_objet> modele(n);
        for (uint32_t i = 0; i < n; ++i) modele[i] = 2 * i + 1;
        modele[n - 20] = modele[3];            /* twice: further back than the last few */
        modele[n - 5] = modele[1];             /* twice: the later among the last few */
        if (n > 2000) modele[1500] = modele[10];  /* twice: in two different pieces */
        db_vec_splice(bd, coll, 0, DB_FIN, modele.data(), n);
        const db_objet cas[] = {modele[3], modele[3], modele[1], modele[n - 1], modele[10], modele[10], 2 * n + 2};
        for (db_objet e : cas) {
            auto der = std::find(modele.rbegin(), modele.rend(), e);
            uint32_t pos = der == modele.rend() ? DB_FIN : uint32_t(modele.rend() - der - 1);
            EXPECT_EQ(db_collection_enlever(bd, dc.slot_parent, coll, e), pos) << n << " members, " << e;
            if (pos != DB_FIN) modele.erase(modele.begin() + pos);
        }
        std::vector<db_objet> lu(db_vec_get_nb(bd, coll));
        db_vec_lire(bd, coll, 0, uint32_t(lu.size()), lu.data());
        EXPECT_EQ(lu, modele) << n << " members";
        db_vec_splice(bd, coll, 0, DB_FIN, nullptr, 0);
    }
}

TEST_F(Liens, MinimumCardinalitiesAndOneToOne)
{
    /* A folder must hold at least one document: the last one leaving deletes it. */
    db_objet dossier = nouvelle_classe("dossier"), doc = nouvelle_classe("document");
    db_objet rel = db_obj_nomme_creer(bd, "dossier-document");
    db_objet bp = db_link_creer(bd, rel, dossier, 0, 1, 0xFFFFFFFF);
    db_objet be = db_link_creer(bd, rel, doc, 1, 0, 1);
    db_objet s_docs = db_slot_link_creer(bd, dossier, "les_documents", DB_FIN, bp);
    db_objet s_dos = db_slot_link_creer(bd, doc, "le_dossier", DB_FIN, be);
    EXPECT_TRUE(db_rec<db_corps_link>(bd, bp)->status & DB_LS_MIN);
    db_objet f = db_new(bd, dossier), d1 = db_new(bd, doc), d2 = db_new(bd, doc);
    put_ref(s_dos, d1, f);
    put_ref(s_dos, d2, f);
    put_ref(s_dos, d1, 0);
    EXPECT_TRUE(vivant(f));
    /* In load mode nothing cascades. */
    db_contexte* ch = db_trans_debut(bd, DB_TF_TOP | DB_TF_CHARGEMENT);
    put_ref(s_dos, d2, 0, ch);
    EXPECT_TRUE(vivant(f, ch));
    db_trans_annuler(ch);
    put_ref(s_dos, d2, 0);
    EXPECT_FALSE(vivant(f));
    EXPECT_EQ(membres(s_docs, f).size(), 0u);

    /* One to one: a second object pointed at a partner takes it from the first. */
    db_objet h = nouvelle_classe("homme"), m = nouvelle_classe("femme");
    db_objet r2 = db_obj_nomme_creer(bd, "mariage");
    db_objet b1 = db_link_creer(bd, r2, h, 0, 0, 1);
    db_objet b2 = db_link_creer(bd, r2, m, 1, 0, 1);
    db_objet s_epouse = db_slot_link_creer(bd, h, "epouse", DB_FIN, b1);
    db_objet s_epoux = db_slot_link_creer(bd, m, "epoux", DB_FIN, b2);
    db_objet x = db_new(bd, h), y = db_new(bd, m), z = db_new(bd, m);
    put_ref(s_epoux, y, x);
    EXPECT_EQ(ref(s_epouse, x), y);
    put_ref(s_epoux, z, x);
    EXPECT_EQ(ref(s_epouse, x), z);
    EXPECT_EQ(ref(s_epoux, y), 0u) << "the first one let go";
}

TEST_F(Liens, AmbiguousEndsAnswerThroughTheExistingReference)
{
    /* A transfer has a source and a target account: two child ends of one class. */
    db_objet compte = nouvelle_classe("compte"), virement = nouvelle_classe("virement");
    db_objet rel = db_obj_nomme_creer(bd, "compte-virement");
    db_objet bp = db_link_creer(bd, rel, compte, 0, 0, 0xFFFFFFFF);
    db_objet bs = db_link_creer(bd, rel, virement, 1, 0, 1);
    db_objet bc = db_link_creer(bd, rel, virement, 1, 0, 1);
    for (db_objet b : {bs, bc}) EXPECT_TRUE(db_rec<db_corps_link>(bd, b)->status & DB_LS_AMBIGU);
    db_objet s_mouv = db_slot_link_creer(bd, compte, "mouvements", DB_FIN, bp);
    db_objet s_src = db_slot_link_creer(bd, virement, "source", DB_FIN, bs);
    db_objet s_dst = db_slot_link_creer(bd, virement, "cible", DB_FIN, bc);
    db_objet c = db_new(bd, compte), v = db_new(bd, virement);
    put_ref(s_src, v, c);
    EXPECT_EQ(membres(s_mouv, c), (std::vector<db_objet>{v}));
    EXPECT_EQ(db_lien_trouver(bd, c, bp, v), bs) << "v refers to c through its source";
    put_ref(s_dst, v, c);
    EXPECT_EQ(db_lien_trouver(bd, c, bp, v), bs) << "the first end that answers";
    /* Clearing the collection clears each member's reference. */
    db_slot_put(bd, s_mouv, c, nullptr);
    EXPECT_EQ(ref(s_src, v), 0u);
}

/* While a load defers its indexes, the other side of a link is found once
** per end and partner class: the same members must land in the same
** collections as one write at a time, for a partner of a subclass (which
** its own slot on the end takes too), a reference moved to another
** partner, a partner of another class through the same end, ends of one
** class that are ambiguous, and a partner through two slots that was
** there before the load (its first collection makes its new version). */
TEST_F(Liens, LinksWrittenWhileALoadDefersReachTheSameCollections)
{
    db_objet table = nouvelle_classe("table"), vue = nouvelle_classe("vue", table);
    db_objet colonne = nouvelle_classe("colonne"), compte = nouvelle_classe("compte");
    db_objet virement = nouvelle_classe("virement");
    relation tc = relier("table-colonne", table, "les_colonnes", colonne, "la_table");
    db_objet s_vue = db_slot_link_creer(bd, vue, "ses_colonnes", DB_FIN, tc.bout_parent);
    db_objet rel = db_obj_nomme_creer(bd, "compte-virement");
    db_objet bp = db_link_creer(bd, rel, compte, 0, 0, 0xFFFFFFFF);
    db_objet bs = db_link_creer(bd, rel, virement, 1, 0, 1), bc = db_link_creer(bd, rel, virement, 1, 0, 1);
    db_objet s_mouv = db_slot_link_creer(bd, compte, "mouvements", DB_FIN, bp);
    db_objet s_src = db_slot_link_creer(bd, virement, "source", DB_FIN, bs);
    db_objet s_dst = db_slot_link_creer(bd, virement, "cible", DB_FIN, bc);
    db_objet v0 = db_new(bd, vue);

    /* The members of every collection, as creation numbers. */
    auto scenario = [&](bool differer) {
        db_contexte* t = db_trans_debut(bd, DB_TF_TOP);
        if (differer) db_index_differer(t);
        std::vector<db_objet> o;
        auto nouveau = [&](db_objet c) { o.push_back(db_new(t, c)); return o.back(); };
        db_objet t1 = nouveau(table), v1 = nouveau(vue), v2 = nouveau(vue);
        db_objet c1 = nouveau(compte), c2 = nouveau(compte);
        for (int i = 0; i < 6; ++i) put_ref(tc.slot_enfant, nouveau(colonne), i % 3 == 0 ? t1 : i % 3 == 1 ? v1 : v2, t);
        put_ref(tc.slot_enfant, o[5], v2, t);   /* columns move: a table's to a view, a view's to a table */
        put_ref(tc.slot_enfant, o[6], t1, t);
        db_objet x = nouveau(virement), y = nouveau(virement);
        put_ref(s_src, x, c1, t);
        put_ref(s_dst, x, c2, t);
        put_ref(s_dst, y, c1, t);
        put_ref(s_src, y, c2, t);
        for (int i = 0; i < 3; ++i) put_ref(tc.slot_enfant, nouveau(colonne), v0, t);
        if (differer) db_index_differes_finir(t);
        std::vector<std::vector<size_t>> r;
        auto numeros = [&](db_objet s, db_objet p) {
            std::vector<size_t> n;
            for (db_objet m : membres(s, p, t)) n.push_back(size_t(std::find(o.begin(), o.end(), m) - o.begin()));
            r.push_back(n);
        };
        for (db_objet p : {t1, v1, v2}) numeros(tc.slot_parent, p);
        for (db_objet p : {v1, v2}) numeros(s_vue, p);
        for (db_objet p : {c1, c2}) numeros(s_mouv, p);
        for (db_objet m : {x, y})
            for (db_objet s : {s_src, s_dst}) r.push_back({size_t(std::find(o.begin(), o.end(), ref(s, m, t)) - o.begin())});
        numeros(tc.slot_parent, v0);
        numeros(s_vue, v0);
        db_trans_annuler(t);
        return r;
    };
    auto un_a_un = scenario(false);
    EXPECT_EQ(un_a_un[0], (std::vector<size_t>{8, 6}));
    EXPECT_EQ(un_a_un[2], (std::vector<size_t>{7, 10, 5})) << "a view's columns";
    EXPECT_EQ(un_a_un[4], un_a_un[2]) << "the view's own slot on the end";
    EXPECT_EQ(un_a_un.back(), (std::vector<size_t>{13, 14, 15})) << "a view there before the load";
    EXPECT_EQ(un_a_un[un_a_un.size() - 2], un_a_un.back());
    EXPECT_EQ(scenario(true), un_a_un);
}

/* ---- indexes ---- */

struct Index : Schema {
    void SetUp() override
    {
        Schema::SetUp();
        index = db_index_creer(bd, tc.slot_parent, DB_IX_DOUBLONS | DB_IX_NOMME | DB_IX_CLASSE, nom, 1, rang, 0,
                               db_objet(0));
    }
    std::vector<std::string> noms(db_objet t)
    {
        std::vector<std::string> r;
        for (db_objet c : membres(tc.slot_parent, t)) r.push_back(chaine(nom, c) + "/" + std::to_string(u32(rang, c)));
        return r;
    }
    std::vector<uint32_t> runs(db_objet t)
    {
        db_objet coll = ref(tc.slot_parent, t);
        db_objet v = db_brut<db_corps_vsvec>(bd, coll)->hvec_duplicates;
        std::vector<uint32_t> r;
        if (!v) return r;
        r.resize(2 * db_vec_get_nb(bd, v));
        db_vec_lire(bd, v, 0, uint32_t(r.size() / 2), r.data());
        return r;
    }
    db_objet index = 0;
};

TEST_F(Index, MembersStayInKeyOrder)
{
    db_objet t = db_new(bd, table);
    col(t, "b", 1);
    db_objet a1 = col(t, "A", 1);
    col(t, "a", 2);
    col(t, "B", 1);
    db_objet x = db_new(bd, colonne);
    put32(rang, x, 3);
    put_ref(tc.slot_enfant, x, t);   /* no name: before the named ones */
    EXPECT_EQ(noms(t), (std::vector<std::string>{"<null>/3", "a/2", "A/1", "B/1", "b/1"}))
        << "names ignore case; equal names by rank descending";
    EXPECT_TRUE(db_rec<db_corps_link>(bd, tc.bout_parent)->status & DB_LS_DOUBLONS);
    EXPECT_EQ(runs(t), (std::vector<uint32_t>{3, 4})) << "b/1 and B/1 share a key";

    /* A key that changes moves its member. */
    put_chaine(nom, a1, "c");
    EXPECT_EQ(noms(t), (std::vector<std::string>{"<null>/3", "a/2", "B/1", "b/1", "c/1"}));
    EXPECT_EQ(runs(t), (std::vector<uint32_t>{2, 3})) << "the run moved down with the member gone before it";
    db_objet b2 = membres(tc.slot_parent, t)[2];
    put32(rang, b2, 0);
    EXPECT_TRUE(runs(t).empty());
    EXPECT_EQ(db_brut<db_corps_vsvec>(bd, ref(tc.slot_parent, t))->hvec_duplicates, 0u)
        << "the runs vector goes with its last run";

    /* Find by key values. */
    db_objet cle_nom = db_hstring_creer(bd, "B");
    uint32_t cle_rang = 1;
    const void* cle[2] = {&cle_nom, &cle_rang};
    EXPECT_EQ(db_slot_vfind(bd, tc.slot_parent, t, 0, cle), 2u) << "b/1; B/0 now comes after it";
    cle_rang = 2;
    EXPECT_EQ(db_slot_vfind(bd, tc.slot_parent, t, 0, cle), DB_FIN);
    db_obj_release(bd, cle_nom);

    /* Members named by the index print as their key. */
    EXPECT_EQ(texte(a1), "<table>; c, 1");
    db_objet seule = db_new(bd, colonne);
    put_chaine(nom, seule, "s");
    EXPECT_EQ(texte(seule), "NULL; s, NULL");
}

/* A load writing links keeps, per end and partner class, the kind of
** collection a partner's first member makes.  An index made on the slot
** meanwhile makes it the sorted twin: a partner whose first member comes
** after the index must get that kind, its members in key order, as one
** write at a time gives. */
TEST_F(Liens, AnIndexMadeDuringALoadReachesTheCollectionsMadeAfterIt)
{
    /* Each run has a schema of its own: an index, once made, stays. */
    auto scenario = [&](const std::string& n, bool differer) {
        db_objet domaine = nouvelle_classe(("domaine" + n).c_str()), colonne = nouvelle_classe(("colonne" + n).c_str());
        db_objet rang = slot(colonne, "rang", DBC_UDINT);
        relation dc = relier(("domaine-colonne" + n).c_str(), domaine, "les_colonnes", colonne, "le_domaine", 0);
        db_contexte* t = db_trans_debut(bd, DB_TF_TOP);
        if (differer) db_index_differer(t);
        auto colonne_de = [&](db_objet d, uint32_t r) {
            db_objet c = db_new(t, colonne);
            put32(rang, c, r, t);
            put_ref(dc.slot_enfant, c, d, t);
        };
        db_objet d1 = db_new(t, domaine), d2 = db_new(t, domaine);
        colonne_de(d1, 5);
        colonne_de(d1, 2);
        db_index_creer(t, dc.slot_parent, DB_IX_DOUBLONS, rang, 1, db_objet(0));
        colonne_de(d2, 4);
        colonne_de(d2, 1);
        colonne_de(d2, 3);
        if (differer) db_index_differes_finir(t);
        /* The collection's kind: its class (the vector classes are the
        ** store's own, the same for both schemas) and its block's size. */
        db_objet coll = ref(dc.slot_parent, d2, t);
        std::vector<uint32_t> r{db_obj_pfns(t, coll)->classe, uint32_t(mo_taille(bd->tas, coll))};
        for (db_objet c : membres(dc.slot_parent, d2, t)) r.push_back(u32(rang, c, t));
        db_trans_annuler(t);
        return r;
    };
    auto un_a_un = scenario("1", false);
    ASSERT_EQ(un_a_un.size(), 5u);
    EXPECT_EQ(std::vector<uint32_t>(un_a_un.begin() + 2, un_a_un.end()), (std::vector<uint32_t>{1, 3, 4}));
    EXPECT_EQ(scenario("2", true), un_a_un) << "the same kind of collection, the same order";
}

TEST_F(Index, AnIndexOverExistingCollectionsSortsThem)
{
    db_objet d = db_new(bd, domaine);
    std::vector<db_objet> cols;
    for (uint32_t r : {5u, 1u, 4u, 1u, 2u}) {
        db_objet c = col(0, "x", r);
        put_ref(dc.slot_enfant, c, d);
        cols.push_back(c);
    }
    db_index_creer(bd, dc.slot_parent, DB_IX_DOUBLONS, rang, 1, db_objet(0));
    std::vector<uint32_t> rangs;
    for (db_objet c : membres(dc.slot_parent, d)) rangs.push_back(u32(rang, c));
    EXPECT_EQ(rangs, (std::vector<uint32_t>{1, 1, 2, 4, 5}));
    EXPECT_GE(mo_taille(bd->tas, ref(dc.slot_parent, d)), sizeof(db_corps_vsvec))
        << "the collection became its sorted twin, runs word included";
    db_objet v = db_brut<db_corps_vsvec>(bd, ref(dc.slot_parent, d))->hvec_duplicates;
    ASSERT_NE(v, 0u);
    uint32_t run[2];
    db_vec_lire(bd, v, 0, 1, run);
    EXPECT_EQ(run[0], 0u);
    EXPECT_EQ(run[1], 1u);

    /* An enumeration re-sorted by another key, and found in by it. */
    db_objet cellule = 0;
    db_objet e = db_slot_venum_debut(bd, dc.slot_parent, d, &cellule);
    db_objet ordre[3] = {rang, 0, 0};
    db_enum_set_ordre(bd, e, db_arg(ordre));
    std::vector<uint32_t> desc;
    while (db_enum_suivant(bd, e)) desc.push_back(u32(rang, cellule));
    EXPECT_EQ(desc, (std::vector<uint32_t>{5, 4, 2, 1, 1}));
    uint32_t quatre = 4, pos = 0;
    const void* cle[1] = {&quatre};
    EXPECT_EQ(db_enum_find(bd, e, cle, &pos), 1);
    EXPECT_EQ(pos, 1u);
    db_enum_fin(bd, e);
}

} // namespace
