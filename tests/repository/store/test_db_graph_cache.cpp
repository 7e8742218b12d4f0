/*
** Repository databases opened through their graph cache: a database made
** with the cache request saves its engine graph; later opens load it and
** must give the same model as a database built the ordinary way (the same
** classes with the same handler tables, occurrences that take and give
** back the same values).  A cache of another meta-model, a damaged or
** truncated one is refused and the database is built; a failed save removes
** the file and fails the open.  Each test works in a folder of its own,
** which it makes the current one: cache files are named relative to it.
*/
#include "tests/repository/api/occ_test.h"

#include "repository/store/meta_lier.h"
#include "repository/store/mo_graph.h"
#include "repository/store/store_int.h"

#include "platform/base/crc32.h"
#include "platform/base/endian.h"
#include "platform/base/fic.h"

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> octets(const std::string& f)
{
    std::ifstream in(f, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void ecrire(const std::string& f, const std::vector<uint8_t>& o)
{
    std::ofstream out(f, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(o.data()), std::streamsize(o.size()));
}

/* The folder goes in before the fixture makes its database, so that no
** cache of another run is ever loaded. */
struct Dossier {
    Dossier()
    {
        const auto* t = ::testing::UnitTest::GetInstance()->current_test_info();
        chemin = fs::temp_directory_path() / ("qor_cache_" + std::to_string(getpid()) + "_" + t->name());
        fs::create_directories(chemin);
        avant = fs::current_path();
        fs::current_path(chemin);
    }
    ~Dossier()
    {
        std::error_code e;
        fs::current_path(avant, e);
        fs::remove_all(chemin, e);
    }
    fs::path chemin, avant;
};

struct Cache : Dossier, OccTest {
    /* Opens a database; `ecritures` counts the file writes the open made
    ** (none when the graph was loaded). */
    bd_base* ouvrir(bool cache, int* ecritures = nullptr)
    {
        bd_creation c{};
        c.cache = cache ? 1 : 0;
        int n = 0;
        fic_set_injecteur([&](fic_op op, size_t*) {
            if (op == FIC_OP_ECRIRE) ++n;
            return 0;
        });
        bd_base* b = nullptr;
        try {
            b = data_base_creer(ctx(), nullptr, 0, &c);
        } catch (...) {
            fic_set_injecteur(nullptr);
            throw;
        }
        fic_set_injecteur(nullptr);
        if (ecritures) *ecritures = n;
        fichier_cache = c.fichier_cache;
        return b;
    }
    /* Opens with the cache request: true when the graph was loaded (a build
    ** saves a new cache). */
    bool charge()
    {
        int n = -1;
        bd_base* b = ouvrir(true, &n);
        EXPECT_NE(b, nullptr);
        derniere = b;
        return n == 0;
    }

    /* What an occurrence's life gives back, as text. */
    std::string exercer(bd_base* b)
    {
        base = b;
        data_base_switch(b);
        ii p = nouveau("projet");
        ecrire_texte(p, "projet", "nom", "VENTES");
        ii t = nouveau("table"), s = nouveau("repres_velq");
        ecrire_texte(t, "table", "nom", "CLIENT");
        ecrire_mot(t, "table", "est_vue", 7);
        lier(t, "table", "le_repres_velq", s);
        terminer();
        ii x{};
        std::string r = lire_texte(p, attr("projet", "nom")) + " " + lire_texte(t, attr("table", "nom")) + " " +
                        std::to_string(lire_mot(t, "table", "est_vue")) + " " +
                        std::to_string(bdut_join(b, &s, attr("repres_velq", "les_table"), &x)) + " " +
                        std::to_string(enumerer(II_ENUM_COMP, nullptr, comp("projet")).size());
        ecrire_texte(t, "table", "nom", "FOURNISSEUR");
        terminer(false);
        r += " " + lire_texte(t, attr("table", "nom"));
        terminer();
        return r;
    }

    std::string fichier_cache;
    bd_base* derniere = nullptr;
};

uint32_t nb_objets(db_contexte* bd)
{
    uint32_t n = 0;
    mo_enum e;
    mo_enum_debut(&e, bd->tas);
    while (mo_enum_suivant(&e)) ++n;
    return n;
}

/* Two classes of two databases are the same class: name, record layout and
** a handler table with the same handlers and header. */
void meme_classe(db_contexte* a, db_objet ca, db_contexte* b, db_objet cb, const std::string& quoi)
{
    ASSERT_EQ(ca == 0, cb == 0) << quoi;
    if (!ca) return;
    EXPECT_STREQ(db_classe_nom(a, ca), db_classe_nom(b, cb)) << quoi;
    const db_pfns* ta = db_classe_table(a, ca);
    const db_pfns* tb = db_classe_table(b, cb);
    ASSERT_EQ(ta == nullptr, tb == nullptr) << quoi;
    if (!ta) return;
    EXPECT_EQ(tb->classe, cb) << quoi;
    ASSERT_EQ(ta->nb_pfn, tb->nb_pfn) << quoi;
    for (uint32_t i = 0; i < ta->nb_pfn; ++i) EXPECT_EQ(ta->pfn[i], tb->pfn[i]) << quoi << " handler " << i;
    EXPECT_EQ(ta->nb_slots, tb->nb_slots) << quoi;
    EXPECT_EQ(ta->taille_elem, tb->taille_elem) << quoi;
    EXPECT_EQ(ta->offset_bits, tb->offset_bits) << quoi;
    EXPECT_EQ(ta->longueur, tb->longueur) << quoi;
    EXPECT_EQ(ta->flags, tb->flags) << quoi;
    EXPECT_EQ(ta->cellules ? ta->cellules - a->slots : -1, tb->cellules ? tb->cellules - b->slots : -1) << quoi;
    ASSERT_EQ(ta->herite == nullptr, tb->herite == nullptr) << quoi;
    if (ta->herite) {
        for (uint32_t i = 0; i < ta->herite->nb_pfn; ++i) EXPECT_EQ(ta->herite->pfn[i], tb->herite->pfn[i]) << quoi;
    }
}

TEST_F(Cache, ALoadedDatabaseIsTheModelABuiltOneIs)
{
    int n = 0;
    ASSERT_NE(ouvrir(true, &n), nullptr);
    EXPECT_GT(n, 0) << "no cache yet: built, then saved";
    ASSERT_TRUE(fs::exists(fichier_cache)) << fichier_cache;
    const std::vector<uint8_t> o = octets(fichier_cache);
    ASSERT_TRUE(charge()) << "the second open loads the graph, and does not save it again";
    bd_base* c = derniere;
    ASSERT_NE(ouvrir(false), nullptr);
    EXPECT_EQ(octets(fichier_cache), o);

    db_contexte* a = base->racine;
    db_contexte* b = c->racine;
    EXPECT_EQ(nb_objets(a), nb_objets(b));
    for (uint32_t i = 0; i < a->nb_classes; ++i) meme_classe(a, a->classes[i], b, b->classes[i], "engine class " + std::to_string(i));
    meta_lien* la = base->lien;
    meta_lien* lb = c->lien;
    ASSERT_NE(lb, nullptr);
    ASSERT_EQ(la->nb_classes, lb->nb_classes);
    ASSERT_EQ(la->nb_slots, lb->nb_slots);
    for (uint32_t i = 0; i < la->nb_classes; ++i) meme_classe(a, la->classes[i], b, lb->classes[i], "concept " + std::to_string(i));
    for (int i = 0; i < META_NB_TYPES; ++i) {
        meme_classe(a, la->atomes[i], b, lb->atomes[i], "atom " + std::to_string(i));
        meme_classe(a, la->atomes_courts[i], b, lb->atomes_courts[i], "short atom " + std::to_string(i));
        meme_classe(a, la->longval[i], b, lb->longval[i], "long value " + std::to_string(i));
        EXPECT_EQ(lb->types[i], la->types[i]);
        EXPECT_EQ(lb->cmp_type[i], la->cmp_type[i]);
    }
    for (uint32_t i = 0; i < la->nb_slots; ++i) {
        ASSERT_EQ(la->slots[i] == 0, lb->slots[i] == 0) << i;
        if (!la->slots[i]) continue;
        char na[200], nb[200];
        db_obj_to_str(a, db_rec<db_corps_slot>(a, la->slots[i])->hname, na, sizeof na, nullptr);
        db_obj_to_str(b, db_rec<db_corps_slot>(b, lb->slots[i])->hname, nb, sizeof nb, nullptr);
        EXPECT_STREQ(na, nb) << i;
    }
    EXPECT_EQ(db_classe_nom(b, lb->cl_projet), std::string("projet"));
    EXPECT_EQ(c->pm.projet, base->pm.projet);

    const std::string attendu = "VENTES CLIENT 1 1 1 CLIENT";
    EXPECT_EQ(exercer(base), attendu);
    EXPECT_EQ(exercer(c), attendu);
}

TEST_F(Cache, ACacheOfAnotherMetaModelIsRefusedAndRebuilt)
{
    ASSERT_NE(ouvrir(true), nullptr);
    std::vector<uint8_t> o = octets(fichier_cache);
    /* Another meta-model's stamp, in a file that is otherwise whole. */
    ecrire_le32(&o[0], lire_le32(&o[0]) ^ 0x80000000u);
    ecrire_le32(&o[o.size() - 4], 0);
    ecrire(fichier_cache, o);
    {
        /* The file's seal would refuse it first: seal it again as the writer does. */
        ecrire_le32(&o[o.size() - 4], crc32_calculer(o.data(), o.size() - 4));
        ecrire(fichier_cache, o);
    }
    ASSERT_NE(ouvrir(false), nullptr);
    EXPECT_EQ(octets(fichier_cache), o) << "no cache request: refused or not, the file stays as it is";
    EXPECT_FALSE(charge()) << "refused, then rebuilt and saved";
    EXPECT_NE(octets(fichier_cache), o);
    EXPECT_TRUE(charge()) << "the new cache loads";
    EXPECT_EQ(exercer(derniere), "VENTES CLIENT 1 1 1 CLIENT");
}

TEST_F(Cache, DamagedOrTruncatedCachesAreRefusedAndTheDatabaseIsBuilt)
{
    ASSERT_NE(ouvrir(true), nullptr);
    const std::vector<uint8_t> o = octets(fichier_cache);
    ASSERT_GT(o.size(), 1000u);
    const size_t coupes[] = {0, 8, o.size() / 2, o.size() - 1};
    for (size_t n : coupes) {
        ecrire(fichier_cache, std::vector<uint8_t>(o.begin(), o.begin() + long(n)));
        EXPECT_FALSE(charge()) << "truncated to " << n;
        ASSERT_NE(derniere->lien, nullptr);
        data_base_liberer(derniere);
    }
    /* A byte changed anywhere: in the header, a block's value, the lists at the end. */
    const size_t places[] = {2, o.size() / 3, o.size() - 20};
    for (size_t p : places) {
        std::vector<uint8_t> x = o;
        x[p] ^= 0x10;
        ecrire(fichier_cache, x);
        EXPECT_FALSE(charge()) << "damaged at " << p;
        data_base_liberer(derniere);
    }
    ecrire(fichier_cache, o);
    EXPECT_TRUE(charge()) << "the untouched file loads";
    EXPECT_EQ(exercer(derniere), "VENTES CLIENT 1 1 1 CLIENT");
}

TEST_F(Cache, AFailedSaveRemovesTheFileAndFailsTheOpen)
{
    bd_creation c{};
    c.cache = 1;
    size_t avant = mm_nb_blocs();
    uint32_t nb = data_base_nb(ctx());
    int ecrites = 0;
    fic_set_injecteur([&](fic_op op, size_t*) { return op == FIC_OP_ECRIRE && ++ecrites > 2 ? 28 /* ENOSPC */ : 0; });
    int32_t code = code_leve([&] { data_base_creer(ctx(), nullptr, 0, &c); });
    fic_set_injecteur(nullptr);
    EXPECT_EQ(code, ERR_FICHIER_ECRIRE);
    EXPECT_FALSE(fs::exists(c.fichier_cache)) << "half a cache is not left behind";
    EXPECT_EQ(data_base_nb(ctx()), nb);
    EXPECT_EQ(mm_nb_blocs(), avant) << "the database that failed to open gave everything back";
    EXPECT_FALSE(charge()) << "and the next open builds";
}

} // namespace
