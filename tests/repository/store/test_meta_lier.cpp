/* The binding of the program's meta-model to the engine classes of a new
** repository database: engine numbers, length limits, and the record the
** database's contexts reach. */
#include "repository/api/bd.h"
#include "repository/store/data_base.h"
#include "repository/store/meta_lier.h"
#include "repository/store/meta_module.h"
#include "repository/store/store.h"
#include "repository/store/store_int.h"

#include "platform/base/edc.h"
#include "platform/base/mm.h"

#include "platform/base/str.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

#include <cstring>

namespace {

contexte_module* ctx() { static contexte_module* c = edc_init(0, nullptr); return c; }

struct Liaison : ::testing::Test {
    void SetUp() override
    {
        blocs = mm_nb_blocs();
        bd_init(ctx(), nullptr);
        bd_tool_filter_set(ctx(), 3);
        mm = meta_load(ctx(), META_ID_IMAGE, meta_callbacks, nullptr);
        base = data_base_creer(ctx(), nullptr, 0, nullptr);
        ASSERT_NE(base, nullptr);
        lien = base->lien;
        ASSERT_NE(lien, nullptr);
    }
    void TearDown() override
    {
        bd_exit(ctx());
        EXPECT_EQ(mm_nb_blocs(), blocs);
    }
    size_t blocs = 0;
    meta_modele* mm = nullptr;
    bd_base* base = nullptr;
    meta_lien* lien = nullptr;
};

TEST_F(Liaison, ConceptsAttributesAndCollectionsAreNumberedInTableOrder)
{
    EXPECT_EQ(meta_lien_de(base->racine), lien);
    uint32_t n = 0;
    for (meta_comp& c : meta_records<meta_comp>(mm)) {
        if (c.tool_filter) {
            EXPECT_EQ(c.idb_class, n++) << c.nom;
        }
    }
    EXPECT_EQ(lien->nb_classes, n);
    n = 0;
    for (meta_attr& a : meta_records<meta_attr>(mm)) {
        if (!a.tool_filter) continue;
        EXPECT_EQ(a.idb_slot, n++) << a.nom;
        EXPECT_FALSE(a.flags & 0x8000);
    }
    for (meta_coll& c : meta_records<meta_coll>(mm)) EXPECT_EQ(c.idb_slot, n++);
    EXPECT_EQ(lien->nb_slots, n);
}

TEST_F(Liaison, DefaultLengthLimitsByType)
{
    struct cas {
        const char* type;
        uint32_t min, max, min_court, max_court;
    } cas_[] = {
        {"CHAINE", 1, 240, 1, 100}, {"IDENT", 1, 240, 1, 100},   {"NOCASE", 1, 240, 1, 0},
        {"TEXTE", 1, 32767, 1, 0},  {"HIMAGE", 1, 2097151, 1, 0}, {"UINT", 0, 0, 0, 0},
    };
    for (const cas& c : cas_) {
        meta_type* t = bd_pmtype_from_nom(ctx(), c.type);
        ASSERT_NE(t, nullptr) << c.type;
        const meta_limite& l = meta_lien_limite(lien, t->define, false);
        const meta_limite& k = meta_lien_limite(lien, t->define, true);
        EXPECT_EQ(l.minimum, c.min) << c.type;
        EXPECT_EQ(l.maximum, c.max) << c.type;
        EXPECT_EQ(k.minimum, c.min_court) << c.type;
        EXPECT_EQ(k.maximum, c.max_court) << c.type;
    }
    EXPECT_EQ(meta_lien_limite(lien, 0, false).maximum, 0u);
    EXPECT_EQ(meta_lien_limite(lien, 99, false).maximum, 0u);
}

/* Occurrences of the program's concepts in the bound engine. */
struct Occurrences : Liaison {
    db_contexte* bd() const { return base->racine; }
    meta_comp* comp(const char* nom) { return bd_pmcomp_from_nom_tf(ctx(), nom, 3); }
    meta_attr* attr(const char* c, const char* a) { return bd_pmattr_from_nom_tf(ctx(), comp(c), a, 3); }
    db_objet classe(const char* c) { return lien->classes[comp(c)->idb_class]; }
    db_objet slot(const char* c, const char* a) { return lien->slots[attr(c, a)->idb_slot]; }
    db_objet nouveau(const char* c) { return db_new(bd(), classe(c)); }
    void nommer(db_objet o, const char* c, const char* nom)
    {
        hmem h = 0;
        str_to_ident(ctx(), &h, nom);
        db_slot_put(bd(), slot(c, "nom"), o, &h);
    }
    void relier(db_objet o, const char* c, const char* a, db_objet cible)
    {
        db_slot_put(bd(), slot(c, a), o, &cible);
    }
    std::vector<db_objet> membres(db_objet s, db_objet o)
    {
        std::vector<db_objet> r;
        db_objet cellule = 0;
        db_objet e = db_slot_venum_debut(bd(), s, o, &cellule);
        while (db_enum_suivant(bd(), e)) r.push_back(cellule);
        db_enum_fin(bd(), e);
        return r;
    }
};

TEST_F(Occurrences, EveryConceptOfTheToolsIsAClassAndEveryStoredAttributeASlot)
{
    uint32_t nb_classes = 0, nb_slots = 0;
    for (meta_comp& c : meta_records<meta_comp>(mm)) {
        if (!c.tool_filter) continue;
        db_objet k = lien->classes[c.idb_class];
        ASSERT_NE(k, 0u) << c.nom;
        EXPECT_STREQ(db_classe_nom(bd(), k), c.nom);
        EXPECT_EQ(db_obj_classe(bd(), k), lien->c_vq) << "concept classes are made by C_VQ";
        EXPECT_EQ(db_class_is_a(bd(), k, lien->vq), 1);
        uint32_t id = 0;
        ASSERT_TRUE(db_slot_get(bd(), lien->slot_pmcomp, k, &id));
        EXPECT_EQ(db_ptr(id), &c) << "the class holds its concept";
        ++nb_classes;
    }
    EXPECT_EQ(nb_classes, lien->nb_classes);
    for (meta_attr& a : meta_records<meta_attr>(mm)) {
        if (!a.tool_filter || ((a.sequence & 0x01) && !(a.sequence & 0x02))) continue;
        EXPECT_NE(lien->slots[a.idb_slot], 0u) << a.pmcomp->nom << '.' << a.nom;
        ++nb_slots;
    }
    EXPECT_GT(nb_slots, 1000u);
    for (meta_coll& c : meta_records<meta_coll>(mm)) {
        if (c.pmcomp->tool_filter) {
            EXPECT_NE(lien->slots[c.idb_slot], 0u) << c.pmcomp->nom << " collection " << c.ordre;
        }
    }
}

TEST_F(Occurrences, LinksKeepBothSidesAndKeyedCollectionsStaySorted)
{
    db_objet projet = nouveau("projet");
    db_objet schema = nouveau("repres_velq");
    relier(schema, "repres_velq", "le_projet", projet);
    EXPECT_EQ(membres(slot("projet", "les_repres_velq"), projet), std::vector<db_objet>{schema});

    db_objet b = nouveau("table"), a = nouveau("table");
    nommer(b, "table", "b");
    nommer(a, "table", "A");
    relier(b, "table", "le_repres_velq", schema);
    relier(a, "table", "le_repres_velq", schema);
    EXPECT_EQ(membres(slot("repres_velq", "les_table"), schema), (std::vector<db_objet>{b, a})) << "in order of linking";
    meta_coll* par_nom = bd_find_pmcoll_type_ordre(ctx(), comp("table"), 1, 2);
    db_objet trie = lien->slots[par_nom->idb_slot];
    EXPECT_STREQ(db_classe_nom(bd(), db_rec<db_corps_slot>(bd(), trie)->hclass), "repres_velq");
    EXPECT_EQ(membres(trie, schema), (std::vector<db_objet>{a, b})) << "by name, letter case aside";
    db_objet c = nouveau("table");
    nommer(c, "table", "a0");
    relier(c, "table", "le_repres_velq", schema);
    EXPECT_EQ(membres(trie, schema), (std::vector<db_objet>{a, c, b}));

    /* A rename moves the member: the index finds it by its old name, which
    ** must still be alive when the index lets it go. */
    nommer(a, "table", "z");
    EXPECT_EQ(membres(trie, schema), (std::vector<db_objet>{c, b, a}));

    /* Every occurrence belongs to its project. */
    EXPECT_EQ(db_obj_get_chunk(bd(), a), projet);
    EXPECT_EQ(db_obj_get_chunk(bd(), schema), projet);
    EXPECT_EQ(db_obj_get_chunk(bd(), projet), projet);

    /* A second project: the concepts of the classes already met lead each
    ** new occurrence up to its own project, whatever was asked before. */
    db_objet projet2 = nouveau("projet");
    db_objet schema2 = nouveau("repres_velq");
    relier(schema2, "repres_velq", "le_projet", projet2);
    db_objet d = nouveau("table");
    relier(d, "table", "le_repres_velq", schema2);
    EXPECT_EQ(db_obj_get_chunk(bd(), projet2), projet2);
    EXPECT_EQ(db_obj_get_chunk(bd(), d), projet2);
    EXPECT_EQ(db_obj_get_chunk(bd(), schema2), projet2);
    EXPECT_EQ(db_obj_get_chunk(bd(), b), projet);
}

/* Schemas are diagrams: one climbs its chain of super-schemas, and the root
** of the chain, which has none, goes on to its project; a model's
** representation follows its role schema. */
TEST_F(Occurrences, ADiagramClimbsToItsRootSchemaAndTheRootToItsProject)
{
    uint32_t vrai = 1;
    auto diagramme = [&](db_objet su) {
        db_objet r = nouveau("repres_velq");
        db_slot_put(bd(), slot("repres_velq", "est_diagramme"), r, &vrai);
        if (su) relier(r, "repres_velq", "le_repres_velq_su", su);
        return r;
    };
    db_objet projet = nouveau("projet"), autre = nouveau("projet");
    db_objet racine = diagramme(0), sous = diagramme(0), seul = diagramme(0);
    relier(racine, "repres_velq", "le_projet", projet);
    relier(sous, "repres_velq", "le_repres_velq_su", racine);
    /* A sub-schema's own owner link is not its way up: the chain is. */
    relier(sous, "repres_velq", "le_projet", autre);
    db_objet t = nouveau("table");
    relier(t, "table", "le_repres_velq", sous);
    db_objet role = nouveau("represent");
    relier(role, "represent", "le_role", sous);
    db_objet u = nouveau("table");
    relier(u, "table", "le_repres_velq", seul);
    struct cas {
        db_objet objet, chunk;
    } cas_[] = {{racine, projet}, {sous, projet}, {t, projet}, {role, projet}, {seul, 0}, {u, 0}};
    for (const cas& c : cas_) EXPECT_EQ(db_obj_get_chunk(bd(), c.objet), c.chunk) << c.objet;
    /* A root linked later is found then: no answer of none was kept. */
    relier(seul, "repres_velq", "le_projet", autre);
    EXPECT_EQ(db_obj_get_chunk(bd(), u), autre);
}

/* A log names the project of every object its change touched, or none for
** objects no project owns; a walk of one log keeps what it found for the
** owners it passed, and the next log finds owners linked since. */
TEST_F(Occurrences, TheLogNamesTheProjectOfEachChangedObjectAsItStandsThen)
{
    db_objet projet = nouveau("projet");
    db_objet schema = nouveau("repres_velq"), orphelin = nouveau("repres_velq");
    relier(schema, "repres_velq", "le_projet", projet);
    /* The schema is a root diagram, as the modeller and the reverse make them. */
    uint32_t vrai = 1;
    db_slot_put(bd(), slot("repres_velq", "est_diagramme"), schema, &vrai);
    db_objet a = nouveau("table"), b = nouveau("table"), c = nouveau("table"), d = nouveau("table");
    relier(a, "table", "le_repres_velq", schema);
    relier(b, "table", "le_repres_velq", orphelin);
    relier(c, "table", "le_repres_velq", orphelin);
    relier(d, "table", "le_repres_velq", schema);
    db_trans_max_log(bd(), 4);
    int tour = 0;
    auto renommer = [&](std::vector<db_objet> tables) {
        db_contexte* t = db_trans_debut(bd(), DB_TF_TOP);
        std::string nom = "nom" + std::to_string(++tour);
        for (db_objet o : tables) {
            hmem h = 0;
            str_to_ident(ctx(), &h, nom.c_str());
            db_slot_put(t, slot("table", "nom"), o, &h);
        }
        std::vector<db_objet> chunks;
        auto lire = [](db_contexte* c, void* r) -> db_arg {
            db_objet log = db_tr(c, c->trans_courante)->hlog;
            if (!log) return 1;
            db_vec_elements(c, db_brut<db_corps_trans_log>(c, log)->hvec_chunk, static_cast<std::vector<db_objet>*>(r));
            return 0;
        };
        EXPECT_EQ(db_trans_fin(t, lire, &chunks), 0u);
        db_trans_valider(t);
        std::sort(chunks.begin(), chunks.end());
        return chunks;
    };
    /* Owners met in turns: the one with no project between two with one. */
    EXPECT_EQ(renommer({a, b, d, c}), (std::vector<db_objet>{0, projet}));
    db_objet projet2 = nouveau("projet");
    relier(orphelin, "repres_velq", "le_projet", projet2);
    EXPECT_EQ(renommer({c}), std::vector<db_objet>{projet2});
    EXPECT_EQ(db_obj_get_chunk(bd(), b), projet2);
}

/* Where each member of `tab`'s collection `trie` stands in `membres`, in
** the collection's order. */
std::vector<db_objet> rangs(db_contexte* t, db_objet trie, db_objet tab, const std::vector<db_objet>& membres)
{
    std::vector<db_objet> r;
    db_objet cellule = 0;
    db_objet e = db_slot_venum_debut(t, trie, tab, &cellule);
    while (db_enum_suivant(t, e)) r.push_back(uint32_t(std::find(membres.begin(), membres.end(), cellule) - membres.begin()));
    db_enum_fin(t, e);
    return r;
}

/* A load sorts the collections it fills once, at its end: columns end by
** sequence as when placed one at a time, for sequences whose word's bytes
** are not in their order, two alike among them, and for sequences that
** arrive in order. */
TEST_F(Occurrences, ADeferredLoadOrdersColumnsAsOneAtATime)
{
    db_objet trie = lien->slots[bd_find_pmcoll_type_ordre(ctx(), comp("colonne"), 1, 3)->idb_slot];
    db_objet sequence = slot("colonne", "sequence");
    const std::vector<std::vector<uint32_t>> suites = {{300, 5, 256, 255, 1000, 5, 65536, 2}, {1, 255, 256, 511, 512, 70000}};
    for (const auto& suite : suites) {
        std::vector<std::vector<db_objet>> ordres;
        for (int differe = 0; differe < 2; ++differe) {
            db_contexte* t = db_trans_debut(bd(), DB_TF_TOP);
            db_objet tab = db_new(t, classe("table"));
            if (differe) db_index_differer(t);
            std::vector<db_objet> cols;
            for (uint32_t s : suite) {
                db_objet c = db_new(t, classe("colonne"));
                db_slot_put(t, sequence, c, &s);
                db_slot_put(t, slot("colonne", "le_table"), c, &tab);
                cols.push_back(c);
            }
            if (differe) db_index_differes_finir(t);
            ordres.push_back(rangs(t, trie, tab, cols));
            db_trans_valider(t);
        }
        std::vector<uint32_t> seqs;
        for (db_objet i : ordres[1]) seqs.push_back(suite[i]);
        EXPECT_TRUE(std::is_sorted(seqs.begin(), seqs.end())) << seqs.size();
        EXPECT_EQ(seqs.size(), suite.size());
        EXPECT_EQ(ordres[1], ordres[0]) << "equal sequences in the same order too";
    }
}

/* Keys of two words, (category, number), sorted as ten bytes of which the
** first eight are compared at once: numbers of one category that differ
** only in their low byte are told apart by the bytes past those eight, and
** two members share a key. */
TEST_F(Occurrences, ADeferredLoadOrdersKeysLongerThanAWordAsOneAtATime)
{
    db_objet trie = lien->slots[bd_find_pmcoll_type_ordre(ctx(), comp("combinaison"), 1, 3)->idb_slot];
    const std::vector<std::pair<uint32_t, uint32_t>> cles = {{7, 0x203}, {7, 0x201}, {7, 0x2FF}, {7, 0x202}, {7, 0x201}, {5, 0x204}};
    std::vector<std::vector<db_objet>> ordres;
    for (int differe = 0; differe < 2; ++differe) {
        db_contexte* t = db_trans_debut(bd(), DB_TF_TOP);
        db_objet tab = db_new(t, classe("table"));
        if (differe) db_index_differer(t);
        std::vector<db_objet> membres;
        for (auto [categorie, numero] : cles) {
            db_objet c = db_new(t, classe("combinaison"));
            db_slot_put(t, slot("combinaison", "categorie"), c, &categorie);
            db_slot_put(t, slot("combinaison", "no_cle"), c, &numero);
            db_slot_put(t, slot("combinaison", "le_table"), c, &tab);
            membres.push_back(c);
        }
        if (differe) {
            db_objet coll = 0;
            EXPECT_TRUE(db_slot_get(t, trie, tab, &coll));
            EXPECT_EQ(db_index_differe_nb(t, coll), cles.size()) << "left to the load's end";
            db_index_differes_finir(t);
        }
        ordres.push_back(rangs(t, trie, tab, membres));
        db_trans_valider(t);
    }
    EXPECT_EQ(ordres[0], (std::vector<db_objet>{5, 4, 1, 3, 0, 2})) << "the later of equal keys first";
    EXPECT_EQ(ordres[1], ordres[0]);
}

TEST_F(Occurrences, ARoleReachesTheSpecialisedOccurrence)
{
    db_objet rep = nouveau("rep_graphique"), rg = nouveau("rg_table");
    relier(rep, "rep_graphique", "le_role", rg);
    db_objet v = 0;
    ASSERT_TRUE(db_slot_get(bd(), slot("rg_table", "le_rep_graphique"), rg, &v));
    EXPECT_EQ(v, rep) << "the target sees its generic occurrence";
}

TEST_F(Occurrences, ALongValueLivesInAnObjectTiedToItsOwner)
{
    uint32_t texte = bd_pmtype_from_nom(ctx(), "TEXTE")->define - 1;
    db_objet classe_long = lien->longval[texte];
    ASSERT_NE(classe_long, 0u);
    EXPECT_STREQ(db_classe_nom(bd(), classe_long), "longval_TEXTE");
    db_objet t = nouveau("table"), v = db_new(bd(), classe_long);
    hmem h = 0;
    str_to_chaine(ctx(), &h, "a long comment");
    db_slot_put(bd(), lien->longval_valeur[texte], v, &h);
    relier(t, "table", "notice", v);
    db_objet proprietaire = 0;
    ASSERT_TRUE(db_slot_get(bd(), lien->longval_le_role[texte], v, &proprietaire));
    EXPECT_EQ(proprietaire, t);
}

TEST_F(Occurrences, ValueTypesOrderAndWriteValuesThroughTheirProcedures)
{
    db_objet chaine = lien->atomes[bd_pmtype_from_nom(ctx(), "CHAINE")->define - 1];
    ASSERT_NE(chaine, 0u);
    EXPECT_STREQ(db_classe_nom(bd(), chaine), "BD_CHAINE");
    EXPECT_NE(lien->atomes_courts[bd_pmtype_from_nom(ctx(), "CHAINE")->define - 1], 0u) << "BD_CHAINE2";
    hmem x = 0, y = 0;
    str_to_chaine(ctx(), &x, "b");
    str_to_chaine(ctx(), &y, "A");
    EXPECT_EQ(db_type_compare(bd(), chaine, &x, &y), 1) << "by code point";
    EXPECT_EQ(db_type_compare_ordre(bd(), chaine, &x, &y), 1);
    EXPECT_EQ(db_type_compare_ordre(bd(), chaine, &y, &x), -1) << "without case: A before b";
    char buf[64];
    db_obj_to_str(bd(), chaine, buf, sizeof buf, &x);
    EXPECT_STREQ(buf, "b");

    /* A slot that takes a text counts its memory until it lets it go. */
    bd_hm_compteurs avant = bd_hm_lire(ctx());
    db_objet t = nouveau("table");
    db_slot_put(bd(), slot("table", "nom"), t, &x);
    EXPECT_EQ(bd_hm_lire(ctx()).nb_simples, avant.nb_simples + 1);
    db_slot_put(bd(), slot("table", "nom"), t, nullptr);
    EXPECT_EQ(bd_hm_lire(ctx()).nb_simples, avant.nb_simples);
    mm_decr_refc(ctx(), y);
}

TEST(TableCaracteres, CodesAbove127MapToThemselvesThenAZero)
{
    uint8_t t[129];
    std::memset(t, 0xAA, sizeof t);
    bd_cvt_table_init(t);
    for (int c = 128; c < 256; ++c) EXPECT_EQ(t[c - 128], c);
    EXPECT_EQ(t[128], 0);
}

} // namespace
