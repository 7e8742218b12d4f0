/* What metac writes is what the repository library reads: the fixture
** meta-model compiled in both byte orders, loaded and locked, field by field. */
#include "tools/metac/metac_modele.h"

#include "platform/base/edc.h"
#include "platform/base/endian.h"
#include "platform/base/mm.h"
#include "repository/store/meta_image.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <utility>

namespace {

// One context is made at the first call and handed back by each later one, so a model is loaded,
// locked and released under the same context.
contexte_module* ctx() { static contexte_module* c = edc_init(0, nullptr); return c; }

// Empty bodies whose addresses serve as values: each N is a separate function, so comparing
// pointers tells which number a record was given.
template <int N>
void procedure() {}
// Expands the index sequence in order, so entry n holds the address of procedure<n>:
// {procedure<0>, procedure<1>, ...}.
template <size_t... I>
constexpr std::array<meta_procedure, sizeof...(I)> procedures(std::index_sequence<I...>)
{
    return {procedure<int(I)>...};
}
// comparer indexes this array by record number, so it needs at least one entry for each fixture
// record that has a vqPROC field.
constexpr auto procs = procedures(std::make_index_sequence<19>());

// Keeps the model as parsed beside the image written from it, so that the loaded records can be
// checked against their source.
struct compile {
    mc_modele modele;
    mc_image image;
};

// Compiles the two fixture sources into an image, little-endian when petit is true.
// QOR_TEST_FIXTURES must be set, because a std::string cannot be made from the null that getenv
// would return.
compile compiler_fixture(bool petit)
{
    std::vector<mc_source> s;
    for (const char* nom : {"donnees.meta", "ecrans.meta"}) {
        std::ifstream f(std::string(std::getenv("QOR_TEST_FIXTURES")) + "/metamodel/" + nom);
        std::ostringstream t;
        t << f.rdbuf();
        s.push_back({nom, t.str()});
    }
    compile c;
    mc_erreurs err;
    // EXPECT and not ASSERT, since ASSERT returns without a value and this function has one to
    // return. The && keeps the image from being written from a model that failed to parse.
    EXPECT_TRUE(mc_lire_sources(s, c.modele, err) && mc_ecrire_image(c.modele, petit, c.image, err));
    return c;
}

// Callback through which the loader gets its resources. The id becomes an index, so META_ID_IMAGE
// + 2 gives res[2], and it must lie within that array. The pointers lead into the image's own
// vectors and hold only while the image is alive and unchanged.
int source(void* arg, uint32_t id, const void** octets, size_t* taille)
{
    const mc_image* i = static_cast<const mc_image*>(arg);
    *octets = i->res[id - META_ID_IMAGE].data();
    *taille = i->res[id - META_ID_IMAGE].size();
    return 1;
}

// Loads, then locks with the procedure table, the state in which the tests read records. The
// const_cast only satisfies the callback's void* argument: source turns it back to const and
// writes nothing. The caller releases the result with meta_image_liberer.
meta_modele* charger(const mc_image& image)
{
    meta_modele* mm = meta_image_charger(ctx(), source, const_cast<mc_image*>(&image), META_ID_IMAGE);
    meta_image_verrouiller(ctx(), mm, procs.data(), procs.size());
    return mm;
}

// Copies the bytes instead of dereferencing a cast pointer, so neither alignment nor aliasing
// rules matter; T must be trivially copyable.
template <class T>
T lire(const char* p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

/* Every field of every record in memory says what the source said. */
void comparer(const mc_modele& m, const meta_modele* mm)
{
    for (int t = 0; t < META_NB_CLASSES; ++t) {
        const meta_schema_classe& sc = meta_schema_classes()[t];
        // Must stop here on a difference, because the same n indexes the source table below.
        ASSERT_EQ(mm->desc[t].nb_records, m.tables[t].size()) << sc.nom;
        for (uint32_t n = 0; n < mm->desc[t].nb_records; ++n) {
            const char* rec = static_cast<const char*>(meta_ptr_base(mm, t, n));
            for (int i = 0; i < sc.nb_champs; ++i) {
                // The fields of all classes share one array, where those of a class start at
                // premier_champ; the same i, counted from 0, finds the value in the source record.
                const meta_schema_champ& c = meta_schema_champs()[sc.premier_champ + i];
                const mc_valeur& v = m.tables[t][n].champs[i];
                const char* p = rec + c.offset_memoire;
                SCOPED_TRACE(std::string(sc.nom) + " " + m.tables[t][n].label + " " + c.nom);
                switch (c.type) {
                case meta_tc::MINT: EXPECT_EQ(lire<int16_t>(p), v.entier); break;
                case meta_tc::MUINT:
                case meta_tc::MBOOL: EXPECT_EQ(lire<uint16_t>(p), v.entier); break;
                case meta_tc::UDINT: EXPECT_EQ(lire<uint32_t>(p), v.entier); break;
                case meta_tc::STRING: {
                    const char* s = lire<const char*>(p);
                    if (v.nul) {
                        EXPECT_EQ(s, nullptr);
                    } else {
                        ASSERT_NE(s, nullptr);
                        EXPECT_EQ(s, v.texte);
                        // The byte just before the text holds its length: "nom" is preceded by 3.
                        // The cast to uint8_t keeps lengths above 127 from reading as negative
                        // where char is signed.
                        EXPECT_EQ(uint8_t(s[-1]), v.texte.size());
                    }
                    break;
                }
                case meta_tc::VOISIN_1:
                case meta_tc::VOISIN_ROLE: {
                    void* r = lire<void*>(p);
                    // A negative index in the source model means no reference, which is a null
                    // pointer in memory.
                    if (v.index < 0) {
                        EXPECT_EQ(r, nullptr);
                        break;
                    }
                    // A VOISIN_1 field has its target class fixed by the schema, while a
                    // VOISIN_ROLE value names its own table for each record.
                    int cible = c.type == meta_tc::VOISIN_1 ? c.cible : v.table;
                    ASSERT_EQ(meta_table_de(mm, r), cible);
                    EXPECT_EQ(meta_ind_base(mm, cible, r), uint32_t(v.index));
                    break;
                }
                case meta_tc::VOISIN_N: {
                    meta_vec<void> l = lire<meta_vec<void>>(p);
                    if (v.nul) {
                        EXPECT_EQ(l.elements, nullptr);
                        break;
                    }
                    // The vector must lie in the MC_voisins table, except that an empty list may
                    // point elsewhere. A null list has already left the case above.
                    ASSERT_TRUE(meta_is_good_pm(mm, l.elements, MC_voisins) || l.nb() == 0);
                    ASSERT_EQ(l.nb(), v.liste.size());
                    for (uint32_t j = 0; j < l.nb(); ++j) {
                        ASSERT_TRUE(meta_is_good_pm(mm, l[j], c.cible));
                        EXPECT_EQ(meta_ind_base(mm, c.cible, l[j]), uint32_t(v.liste[j]));
                    }
                    break;
                }
                // The expected value comes from the record number and not from the source: entry n
                // of the array given at locking belongs to record n.
                case meta_tc::vqPROC: EXPECT_EQ(lire<meta_procedure>(p), procs[n]); break;
                case meta_tc::HM: EXPECT_EQ(lire<void*>(p), nullptr); break;
                // A field type newly used by the schema ends up here until it gets a case of its
                // own.
                default: FAIL() << "a field type the schema does not use";
                }
            }
        }
    }
}

TEST(MetacImage, EveryFieldReadsAsTheSourceSaysInEitherByteOrder)
{
    for (bool petit : {false, true}) {
        SCOPED_TRACE(petit ? "little-endian" : "big-endian");
        // Taken before the load and compared after the release, so a block left behind by either
        // shows up as a difference.
        size_t avant = mm_nb_blocs();
        compile c = compiler_fixture(petit);
        meta_modele* mm = charger(c.image);
        // Bytes are swapped only when the image and the host differ. On a little-endian host,
        // petit = false gives false == false, so permute must be true; petit = true gives false.
        EXPECT_EQ(mm->permute, petit == hote_big_endian());
        // The stamp is the four bytes at offset 4 of the first resource, stored in the image's own
        // byte order.
        const uint8_t* stamp = c.image.res[0].data() + 4;
        EXPECT_EQ(mm->stamp, petit ? lire_le32(stamp) : lire_be32(stamp));
        comparer(c.modele, mm);
        meta_image_liberer(ctx(), mm);
        EXPECT_EQ(mm_nb_blocs(), avant);
    }
}

TEST(MetacImage, IndexAndAddressAreInverseForEveryRecord)
{
    compile c = compiler_fixture(false);
    meta_modele* mm = charger(c.image);
    for (int t = 0; t < META_NB_CLASSES; ++t) {
        const meta_desc_table& d = mm->desc[t];
        // Record 0 is used after the loop, so an empty table has to stop the test here.
        ASSERT_GT(d.nb_records, 0);
        // meta_map fills in one address per record, so the array is sized to nb_records
        // beforehand.
        std::vector<void*> carte(d.nb_records);
        meta_map(ctx(), mm, t, carte.data());
        for (uint32_t i = 0; i < d.nb_records; ++i) {
            void* p = meta_ptr_base(mm, t, i);
            EXPECT_EQ(meta_ind_base(mm, t, p), i);
            EXPECT_EQ(carte[i], p);
            EXPECT_EQ(meta_table_de(mm, p), t);
        }
        EXPECT_EQ(meta_is_good_pm(mm, meta_ptr_base(mm, t, 0), t), 1);
        EXPECT_EQ(meta_is_good_pm(mm, d.fin, t), 0) << "the end is not in the table";
        EXPECT_EQ(meta_is_good_pm(mm, static_cast<char*>(d.debut) - 1, t), 0);
    }
    meta_image_liberer(ctx(), mm);
}

TEST(MetacImage, RecordsAreWalkedThroughTypedPointers)
{
    compile c = compiler_fixture(false);
    meta_modele* mm = charger(c.image);
    meta_plage<meta_comp> comps = meta_records<meta_comp>(mm);
    ASSERT_EQ(comps.nb, 4u);
    EXPECT_STREQ(comps[0].nom, "diagramme");
    EXPECT_STREQ(comps[1].nom, "diagramme");
    meta_comp& table = comps[3];
    EXPECT_STREQ(table.nom, "table");
    std::vector<std::string> attrs;
    // Each attribute reached from the component must point back to it, which checks both
    // directions of the link.
    for (meta_attr* a : table.ppmattr) {
        EXPECT_EQ(a->pmcomp, &table);
        attrs.push_back(a->nom);
    }
    EXPECT_EQ(attrs, (std::vector<std::string>{"le_projet", "montre_cle", "nom"}));
    EXPECT_EQ(table.pmdispatch->proc, procs[13]);
    EXPECT_STREQ(table.pmetoile->pmdir->pmcomp_dest->nom, "projet");
    // Going to the opposite direction twice must come back to the starting record.
    EXPECT_EQ(table.pmetoile->pmdir->pmdir_dest->pmdir_dest, table.pmetoile->pmdir);
    // Both kinds of list count 0 elements; only the elements pointer tells an empty list from an
    // absent one.
    EXPECT_EQ(table.ppmattr[2]->ppmval_possible.nb(), 0u);
    EXPECT_NE(table.ppmattr[2]->ppmval_possible.elements, nullptr) << "an empty list is the empty vector";
    EXPECT_EQ(table.ppmattr[1]->ppmcompose.elements, nullptr) << "'-' is the null reference";
    EXPECT_EQ(table.ppmattr[1]->ppmcompose.nb(), 0u);

    meta_table& ecran_table = *table.ppmtable[0];
    EXPECT_EQ(ecran_table.pmecran->ppmtable[0], &ecran_table);
    meta_element* e = ecran_table.ppmelement[0];
    EXPECT_STREQ(e->val_def, "sans nom");
    // pmrubrique does not tell the class of its target, so the table is checked before the cast to
    // meta_boite on the next line.
    EXPECT_EQ(meta_table_de(mm, e->pmrubrique), MC_boite);
    EXPECT_EQ(static_cast<meta_boite*>(e->pmrubrique)->pmelement, e);
    EXPECT_EQ(meta_records<meta_type>(mm)[3].type_oracle, 9511);
    EXPECT_EQ(meta_records<meta_dir>(mm)[1].card_max, -1);
    meta_image_liberer(ctx(), mm);
}

TEST(MetacImage, TwoLoadedImagesStayApart)
{
    compile c = compiler_fixture(false);
    mc_modele vide_m;
    mc_image vide;
    mc_erreurs err;
    // An empty source is valid too: it still gives an image that can be loaded.
    ASSERT_TRUE(mc_lire_sources({{"vide.meta", ""}}, vide_m, err) && mc_ecrire_image(vide_m, false, vide, err));
    size_t avant = mm_nb_blocs();
    meta_modele* a = charger(c.image);
    meta_modele* b = charger(vide);
    // Same image as a, loaded a second time: the contents are equal, but the records must have
    // addresses of their own, and a pointer into one model must be refused by the other.
    meta_modele* a2 = charger(c.image);
    for (int t = 0; t < META_NB_CLASSES; ++t) {
        void* p = meta_ptr_base(a, t, 0);
        EXPECT_FALSE(meta_is_good_pm(b, p, t));
        EXPECT_FALSE(meta_is_good_pm(a2, p, t));
        EXPECT_EQ(meta_ind_base(a2, t, meta_ptr_base(a2, t, 0)), 0u);
    }
    EXPECT_NE(a->stamp, b->stamp);
    // Released in the order of loading, not in reverse, with the other models still loaded.
    meta_image_liberer(ctx(), a);
    meta_image_liberer(ctx(), b);
    meta_image_liberer(ctx(), a2);
    EXPECT_EQ(mm_nb_blocs(), avant);
}

} // namespace
