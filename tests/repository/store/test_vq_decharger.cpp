/* Chunk unloading: a model closed with its data frees what it alone holds
** while its sibling model stays whole; what links outside stays readable;
** the unload's trace lines with the database's trace bit; the table's
** errors for a chunk it does not hold. */
#include "../api/depot_test.h"
#include "repository/store/vq.h"

#include <functional>

namespace {

struct Decharger : DepotTest {
    void SetUp() override
    {
        DepotTest::SetUp();
        donnees();
        bd_log_debut_nommer(base, "models");
        m2 = modele(p, "m2");
        /* m: two tables with a column each; m2: one table.  Every table
        ** belongs to the project's user u. */
        t1 = table_de(m, "t1");
        t2 = table_de(m, "t2");
        c1 = colonne(m, t1, "c1");
        c2 = colonne(m, t2, "c2");
        t3 = table_de(m2, "t3");
        c3 = colonne(m2, t3, "c3");
        bd_log_fin2(base, 0);
        for (db_objet x : {m, m2}) {
            ii c = occ(x);
            ASSERT_EQ(bd_add_ii_chunk2(base, &c, 0), 1u);
        }
    }
    db_objet table_de(db_objet modele, const char* n)
    {
        db_objet t = nouveau("table", n);
        relier(t, "table", "le_repres_velq", modele);
        relier(t, "table", "le_user", u);
        return t;
    }
    db_objet colonne(db_objet modele, db_objet t, const char* n)
    {
        db_objet c = nouveau("colonne", n);
        relier(c, "colonne", "le_table", t);
        relier(c, "colonne", "le_repres_velq", modele);
        return c;
    }
    /* The live occurrences of a concept, by their own handles. */
    std::vector<db_objet> occurrences(const char* c)
    {
        std::vector<db_objet> r;
        mo_enum e;
        mo_enum_debut(&e, bd()->tas);
        while (db_objet o = mo_enum_suivant(&e)) {
            if (!db_est_tete(bd(), o) || db_obj_pfns(bd(), o)->classe != bd()->classes[VQC_VOB]) continue;
            auto* d = db_brut<db_corps_dob>(bd(), o);
            if (d->status == DB_DOB_DETRUIT || (d->nb_lock & DB_LOCK_NON_CHARGE)) continue;
            if (db_obj_classe(bd(), o) == classe(c)) r.push_back(o);
        }
        return r;
    }
    std::vector<std::string> noms(const char* c)
    {
        std::vector<std::string> r;
        for (db_objet o : occurrences(c)) r.push_back(nom(o, c));
        std::sort(r.begin(), r.end());
        return r;
    }
    std::vector<std::string> membres(db_objet o, const char* c, const char* a, const char* cm)
    {
        std::vector<std::string> r;
        db_objet v = 0;
        if (db_slot_get(bd(), slot(c, a), o, &v) && v) {
            std::vector<db_objet> l(db_vec_get_nb(bd(), v));
            if (!l.empty()) db_vec_lire(bd(), v, 0, uint32_t(l.size()), l.data());
            for (db_objet x : l) r.push_back(nom(x, cm));
        }
        std::sort(r.begin(), r.end());
        return r;
    }
    uint32_t& trace() { return db_brut<db_corps_database>(bd(), bd()->racine)->trace; }
    std::string fermer(db_objet chunk)
    {
        std::string sortie;
        err_set_sortie([&](const char* x) { sortie += x; });
        ii c = occ(chunk);
        bd_remove_ii_chunk2(base, &c, 0);
        err_set_sortie(nullptr);
        return sortie;
    }
    using S = std::vector<std::string>;
    db_objet m2 = 0, t1 = 0, t2 = 0, t3 = 0, c1 = 0, c2 = 0, c3 = 0;
};

TEST_F(Decharger, AModelClosedFreesWhatItAloneHoldsAndItsSiblingStaysWhole)
{
    EXPECT_EQ(noms("table"), (S{"t1", "t2", "t3"}));
    uint32_t avant = bd()->tas->nb_mm_alloc;
    EXPECT_EQ(fermer(m), "") << "no trace without the trace bit";

    EXPECT_EQ(noms("table"), (S{"t3"})) << "m's own tables are gone";
    EXPECT_EQ(noms("colonne"), (S{"c3"})) << "and their columns";
    EXPECT_LT(bd()->tas->nb_mm_alloc + 8, avant) << "their blocks (records, names, collections) went back to the heap";
    std::string perdus;
    err_set_sortie([&](const char* x) { perdus += x; });
    db_print_unreachables(bd());
    err_set_sortie(nullptr);
    EXPECT_EQ(perdus, "Unreacheable Objects Begin\nUnreacheable Objects End\n") << "and left nothing that no object reaches";
    ii modele = occ(m), frere = occ(m2);
    EXPECT_EQ(bdut_is_chunk(base, &modele), 0u);
    EXPECT_EQ(bdut_is_chunk(base, &frere), 1u);

    /* The model stays, listed by its project, and nothing that stays lists
    ** what went: the user that owned m's tables keeps only t3. */
    EXPECT_EQ(nom(m, "repres_velq"), "m");
    EXPECT_EQ(membres(p, "projet", "les_repres_velq", "repres_velq"), (S{"m", "m2"}));
    EXPECT_EQ(membres(m, "repres_velq", "les_table", "table"), S{});
    EXPECT_EQ(membres(u, "user", "les_table", "table"), (S{"t3"}));

    /* The sibling is whole and still takes changes. */
    EXPECT_EQ(membres(m2, "repres_velq", "les_table", "table"), (S{"t3"}));
    EXPECT_EQ(membres(t3, "table", "les_colonne", "colonne"), (S{"c3"}));
    bd_log_debut_nommer(base, "more");
    db_objet t4 = table_de(m2, "t4");
    colonne(m2, t4, "c4");
    bd_log_fin2(base, 0);
    EXPECT_EQ(membres(m2, "repres_velq", "les_table", "table"), (S{"t3", "t4"}));
    EXPECT_EQ(membres(u, "user", "les_table", "table"), (S{"t3", "t4"}));

    /* Closing the project last frees the rest but the project, which the
    ** database lists; the database's release then finds a sound heap. */
    fermer(m2);
    ii projet = occ(p);
    bd_remove_ii_chunk2(base, &projet, 0);
    EXPECT_EQ(noms("table"), S{});
    EXPECT_EQ(noms("user"), S{});
    EXPECT_EQ(noms("projet"), (S{"p"}));
}


/* Marks another walk left in the heap's flag bytes decide nothing: what
** goes, what stays and what is cut are as on a clean heap, and the
** collections of what went go too (they are found from the occurrences
** that go, not by a walk of the heap). */
TEST_F(Decharger, StaleHeapMarksDecideNothing)
{
    auto marquer_tout = [&] {
        mo_enum e;
        mo_enum_debut(&e, bd()->tas);
        while (db_objet o = mo_enum_suivant(&e)) mo_entree(bd()->tas, o)->taille |= 0x0E;
    };
    marquer_tout();
    fermer(m);
    mo_marques_effacer(bd()->tas);
    EXPECT_EQ(noms("table"), (S{"t3"}));
    EXPECT_EQ(noms("colonne"), (S{"c3"}));
    EXPECT_EQ(membres(u, "user", "les_table", "table"), (S{"t3"}));
    EXPECT_EQ(membres(m, "repres_velq", "les_table", "table"), S{});

    marquer_tout();
    fermer(m2);
    ii projet = occ(p);
    bd_remove_ii_chunk2(base, &projet, 0);
    mo_marques_effacer(bd()->tas);
    EXPECT_EQ(noms("table"), S{});
    EXPECT_EQ(noms("user"), S{});
    std::string perdus;
    err_set_sortie([&](const char* x) { perdus += x; });
    db_print_unreachables(bd());
    err_set_sortie(nullptr);
    EXPECT_EQ(perdus, "Unreacheable Objects Begin\nUnreacheable Objects End\n");
}

TEST_F(Decharger, KeepingTheDataLeavesEveryObject)
{
    ii c = occ(m);
    bd_change_chunk_type(base, &c, 0, 0);
    EXPECT_EQ(bdut_is_chunk(base, &c), 0u);
    EXPECT_EQ(bd_is_chunk_tmp(base, &c), 1u);
    EXPECT_EQ(noms("table"), (S{"t1", "t2", "t3"}));
    EXPECT_EQ(membres(t1, "table", "les_colonne", "colonne"), (S{"c1"}));
}

TEST_F(Decharger, ADeletedModelLeavesTheTableWithoutAnUnload)
{
    bd_log_debut_nommer(base, "delete");
    db_obj_release(bd(), m2);
    bd_log_fin2(base, 0);
    ASSERT_EQ(nom(m2, "repres_velq"), "<gone>");
    trace() |= 0x40;
    std::string s = fermer(m2);
    trace() &= ~0x40u;
    EXPECT_EQ(s, "");
    ii c = occ(m2);
    EXPECT_EQ(bdut_is_chunk(base, &c), 0u);
    EXPECT_EQ(noms("table"), (S{"t1", "t2"})) << "the deletion took t3 along; the sibling's tables stay";
}

TEST_F(Decharger, TheTraceBitPrintsTheUnload)
{
    trace() |= 0x40;
    std::string s = fermer(m);
    trace() &= ~0x40u;
    ASSERT_GE(s.size(), 30u);
    EXPECT_EQ(s.rfind("VQ_Unload Begin\n", 0), 0u) << s;
    EXPECT_EQ(s.substr(s.size() - 14), "VQ_Unload End\n");
    for (const char* ligne : {" Unloading CHUNK ", " Refreshed ", " NULLing ", " Unloading ",
                              "Unreacheable Objects Begin\n", "Begin remains for class VQ_VOB\n",
                              "Begin remains for class VQ_VVEC\n", "End remains with "})
        EXPECT_NE(s.find(ligne), std::string::npos) << ligne << "\n" << s;
    /* One "Unloading" line per occurrence that went: two tables, two columns. */
    size_t n = 0;
    for (size_t i = s.find(" Unloading "); i != std::string::npos; i = s.find(" Unloading ", i + 1)) ++n;
    EXPECT_EQ(n, 1u + 4u) << s;
    EXPECT_EQ(fermer(m2).find("VQ_Unload"), std::string::npos) << "the bit off, nothing";
}

/* A model's description (its represent) belongs to the model through its
** role, so it goes with the model's data; the model stays, listed by its
** project, and must not keep the description's handle: reading the link
** gives nothing, and deleting the model later finds only live objects. */
TEST_F(Decharger, TheModelThatStaysKeepsNoHandleOfItsDescription)
{
    bd_log_debut_nommer(base, "description");
    db_objet r = nouveau("represent", "m");
    relier(r, "represent", "le_projet", p);
    relier(m, "repres_velq", "le_represent", r);
    bd_log_fin2(base, 0);
    db_objet lu = 0;
    ASSERT_TRUE(db_slot_get(bd(), slot("repres_velq", "le_represent"), m, &lu));
    ASSERT_EQ(lu, r);
    fermer(m);
    EXPECT_EQ(noms("represent"), S{}) << "the description went with the model's data";
    lu = 1;
    EXPECT_EQ(code_leve([&] { db_slot_get(bd(), slot("repres_velq", "le_represent"), m, &lu); }), 0);
    EXPECT_EQ(lu, 0u) << "the link reads null";
    bd_log_debut_nommer(base, "delete");
    EXPECT_EQ(code_leve([&] { db_obj_release(bd(), m); }), 0);
    bd_log_fin2(base, 0);
    EXPECT_EQ(nom(m, "repres_velq"), "<gone>");
    EXPECT_EQ(membres(p, "projet", "les_repres_velq", "repres_velq"), (S{"m2"}));
}

TEST_F(Decharger, RemovingWhatTheTableDoesNotHoldRaisesTheModulesErrors)
{
    bd_log_debut_nommer(base, "others");
    db_objet p2 = projet("p2"), m3 = modele(p2, "m3");
    bd_log_fin2(base, 0);
    ii deuxieme = occ(p2);
    bd_add_ii_chunk2(base, &deuxieme, 0);
    db_contexte* t = base->racine;
    struct cas {
        const char* nom;
        std::function<void()> appel;
        int32_t erreur;
    };
    const std::vector<cas> cas_ = {
        {"a project not in the table", [&] { vq_projet_enlever(t, m3, VQ_ENLEVER_DECHARGER); }, 1},
        {"a model under a project not in the table", [&] { vq_modele_enlever(t, m3, m, VQ_ENLEVER_DECHARGER); }, 1},
        {"a model not in the table", [&] { vq_modele_enlever(t, p2, m3, VQ_ENLEVER_DECHARGER); }, 2},
        {"a model under another project", [&] { vq_modele_enlever(t, p2, m, VQ_ENLEVER_GARDER); }, 2},
    };
    for (const cas& c : cas_) {
        std::string sortie;
        err_set_sortie([&](const char* x) { sortie += x; });
        int32_t code = code_leve(c.appel);
        err_set_sortie(nullptr);
        EXPECT_EQ(code - DB_BASE_ERREUR > 0 ? (code - DB_BASE_ERREUR) % 256 : -1, c.erreur) << c.nom;
        EXPECT_EQ(sortie, "Error " + std::to_string(c.erreur) + " in DB_VQ\n") << c.nom;
    }
    ii modele = occ(m);
    EXPECT_EQ(bdut_is_chunk(base, &modele), 1u) << "nothing changed";
    EXPECT_EQ(noms("table"), (S{"t1", "t2", "t3"}));
    /* The repository's removal of a chunk that is not loaded is no error. */
    ii absent = occ(m3);
    EXPECT_EQ(code_leve([&] { bd_remove_ii_chunk2(base, &absent, 0); }), 0);
}

} // namespace
