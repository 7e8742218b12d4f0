/* Reading meta-model images built byte by byte here: byte order, the checks
** that refuse a broken image, and that a refused image leaves nothing behind. */
#include "platform/base/edc.h"
#include "platform/base/endian.h"
#include "platform/base/erreur.h"
#include "platform/base/mm.h"
#include "repository/store/meta_image.h"
#include "repository/store/meta_module.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

contexte_module* ctx() { static contexte_module* c = edc_init(0, nullptr); return c; }

/* A small image: one attribute, two procedures, one selection whose vector
** holds the attribute; texts "nom", "p0", "p1". */
struct image_test {
    std::vector<uint8_t> res[META_NB_RESSOURCES];
    bool grand = true;
    uint32_t absente = 0;   /* a resource the source pretends not to have */

    void w16(std::vector<uint8_t>& v, size_t o, uint32_t x)
    {
        grand ? ecrire_be16(&v[o], uint16_t(x)) : ecrire_le16(&v[o], uint16_t(x));
    }
    void w32(std::vector<uint8_t>& v, size_t o, uint32_t x) { grand ? ecrire_be32(&v[o], x) : ecrire_le32(&v[o], x); }
    uint32_t r32(const std::vector<uint8_t>& v, size_t o) const { return grand ? lire_be32(&v[o]) : lire_le32(&v[o]); }

    static size_t off(int table, const char* champ)
    {
        return meta_schema_champs()[meta_schema_champ_de_nom(table, champ)].offset_image;
    }

    uint32_t texte(const char* t)
    {
        std::vector<uint8_t>& p = res[1 + MC_noms];
        uint32_t o = uint32_t(p.size() + 1);
        p.push_back(uint8_t(std::strlen(t)));
        p.insert(p.end(), t, t + std::strlen(t) + 1);
        return meta_ref(MC_noms, o);
    }

    /* An image whose record tables are all empty: header, name pool, the empty vector. */
    explicit image_test(bool grand_boutiste, bool avec_records = true) : grand(grand_boutiste)
    {
        res[1 + MC_noms] = {0, 0, 0, 0};
        res[1 + MC_voisins].assign(4, 0);
        if (avec_records) remplir();
        entete();
    }

    void remplir()
    {
        uint32_t nom = texte("nom"), p0 = texte("p0"), p1 = texte("p1");
        std::vector<uint8_t>& attr = res[1 + MC_attr];
        attr.assign(128, 0);
        w32(attr, off(MC_attr, "nom"), nom);
        w32(attr, off(MC_attr, "ppmval_possible"), meta_ref(MC_voisins, 4));
        w32(attr, off(MC_attr, "numero"), 1201);
        w32(attr, off(MC_attr, "tool_filter"), 0x3);
        w16(attr, off(MC_attr, "flags"), 0x80);
        std::vector<uint8_t>& proc = res[1 + MC_proc];
        proc.assign(16, 0);
        w32(proc, 0, p0);
        w32(proc, 8, p1);
        std::vector<uint8_t>& v = res[1 + MC_voisins];
        v.resize(12);
        w32(v, 4, 1);
        w32(v, 8, meta_ref(MC_attr, 0));
        std::vector<uint8_t>& sel = res[1 + MC_selection];
        sel.assign(4, 0);
        w32(sel, 0, meta_ref(MC_voisins, 8));
    }

    void entete()
    {
        std::vector<uint8_t>& e = res[0];
        e.assign(META_OFF_CHAMPS + 4 * META_NB_CHAMPS, 0);
        w32(e, 0, META_MAGIC);
        w32(e, 4, 0x8514A407);
        std::memcpy(&e[8], "DEZ", 4);
        w16(e, 12, 370);
        std::memcpy(&e[14], "MMC", 4);
        w16(e, 18, 370);
        uint32_t liste = META_OFF_CHAMPS - META_OFF_DESC;
        for (int k = 0; k < META_NB_TABLES; ++k) {
            size_t d = META_OFF_DESC + META_TAILLE_DESC * k;
            w32(e, d + 20, uint32_t(res[1 + k].size()));
            if (k >= META_NB_CLASSES) continue;
            const meta_schema_classe& c = meta_schema_classes()[k];
            w16(e, d, c.nb_champs);
            w32(e, d + 4, liste);
            w16(e, d + 8, uint32_t(res[1 + k].size() / c.taille_image));
            w16(e, d + 10, c.taille_image);
            for (int i = 0; i < c.nb_champs; ++i) {
                const meta_schema_champ& ch = meta_schema_champs()[c.premier_champ + i];
                w16(e, META_OFF_DESC + liste + 4 * i, uint16_t(ch.type));
                w16(e, META_OFF_DESC + liste + 4 * i + 2, uint16_t(ch.cible));
            }
            liste += 4 * c.nb_champs;
        }
    }

    static int source(void* arg, uint32_t id, const void** octets, size_t* taille)
    {
        image_test* i = static_cast<image_test*>(arg);
        if (id == i->absente || id < META_ID_IMAGE || id >= META_ID_IMAGE + META_NB_RESSOURCES) return 0;
        *octets = i->res[id - META_ID_IMAGE].data();
        *taille = i->res[id - META_ID_IMAGE].size();
        return 1;
    }
};

void proc_a() {}
void proc_b() {}
const meta_procedure procs[] = {proc_a, proc_b};

/* Loads and locks, or gives the raised error's code and text. */
meta_modele* charger(image_test& i, int32_t* code = nullptr, std::string* texte = nullptr)
{
    try {
        meta_modele* mm = meta_image_charger(ctx(), image_test::source, &i, META_ID_IMAGE);
        meta_image_verrouiller(ctx(), mm, procs, 2);
        return mm;
    } catch (const erreur_qor& e) {
        if (code) *code = e.code;
        if (texte) *texte = e.a;
        return nullptr;
    }
}

TEST(MetaImage, ReadsEitherByteOrderIntoTheSameRecords)
{
    for (bool grand : {true, false}) {
        SCOPED_TRACE(grand ? "big-endian" : "little-endian");
        size_t avant = mm_nb_blocs();
        image_test i(grand);
        meta_modele* mm = charger(i);
        ASSERT_NE(mm, nullptr);
        EXPECT_EQ(mm->permute, grand != hote_big_endian()) << "converted only when not already in host order";
        EXPECT_EQ(mm->stamp, 0x8514A407u);
        EXPECT_STREQ(mm->tag_outil, "DEZ");
        EXPECT_EQ(mm->version_mmc, 370);

        meta_attr& a = meta_records<meta_attr>(mm)[0];
        EXPECT_STREQ(a.nom, "nom");
        EXPECT_EQ(a.nom[-1], 3) << "a text's length byte stands before it";
        EXPECT_EQ(a.numero, 1201u);
        EXPECT_EQ(a.tool_filter, 3u);
        EXPECT_EQ(a.flags, 0x80);
        EXPECT_NE(a.ppmval_possible.elements, nullptr);
        EXPECT_EQ(a.ppmval_possible.nb(), 0u) << "the empty vector";
        EXPECT_EQ(a.ppmcompose.elements, nullptr) << "a null reference stays null";
        EXPECT_EQ(a.pmcomp, nullptr);

        meta_plage<meta_proc> p = meta_records<meta_proc>(mm);
        ASSERT_EQ(p.nb, 2u);
        EXPECT_STREQ(p[1].nom, "p1");
        EXPECT_EQ(p[0].proc, proc_a);
        EXPECT_EQ(p[1].proc, proc_b);
        meta_selection& s = meta_records<meta_selection>(mm)[0];
        ASSERT_EQ(s.ppmattr.nb(), 1u);
        EXPECT_EQ(s.ppmattr[0], &a);
        meta_image_liberer(ctx(), mm);
        EXPECT_EQ(mm_nb_blocs(), avant);
    }
}

TEST(MetaImage, AnImageWithOnlyItsNamePoolLoads)
{
    image_test i(true, false);
    meta_modele* mm = charger(i);
    ASSERT_NE(mm, nullptr);
    for (int t = 0; t < META_NB_CLASSES; ++t) {
        EXPECT_EQ(mm->desc[t].nb_records, 0);
        EXPECT_FALSE(meta_is_good_pm(mm, mm, t));
    }
    EXPECT_EQ(mm->desc[MC_noms].taille_ressource, 4u);
    meta_image_liberer(ctx(), mm);
}

TEST(MetaImage, BindsOnlyTheProceduresTheCallerHas)
{
    image_test i(true);
    meta_modele* mm = meta_image_charger(ctx(), image_test::source, &i, META_ID_IMAGE);
    meta_image_verrouiller(ctx(), mm, procs, 1);
    EXPECT_EQ(meta_records<meta_proc>(mm)[0].proc, proc_a);
    EXPECT_EQ(meta_records<meta_proc>(mm)[1].proc, nullptr);
    meta_image_liberer(ctx(), mm);
}

TEST(MetaImage, RefusesABrokenImageAndKeepsNothing)
{
    struct cas {
        const char* nom;
        void (*casser)(image_test&);
        const char* raison;
    };
    const cas cas_[] = {
        {"bad magic", [](image_test& i) { i.w32(i.res[0], 0, 0x1234567D); }, "bad magic"},
        {"header shorter than its directory", [](image_test& i) { i.res[0].resize(1000); }, "header"},
        {"field list outside the header",
         [](image_test& i) { i.w32(i.res[0], META_OFF_DESC + META_TAILLE_DESC * MC_proc + 4, 5000); }, "field list"},
        {"field stored under another type",
         [](image_test& i) { i.w16(i.res[0], META_OFF_CHAMPS, uint16_t(meta_tc::UDINT)); }, "field ppmitem"},
        {"field of a type the loader cannot read",
         [](image_test& i) { i.w16(i.res[0], META_OFF_CHAMPS + 4 * 2, uint16_t(meta_tc::DREAL)); }, "cannot be read"},
        {"resource shorter than its descriptor", [](image_test& i) { i.res[1 + MC_proc].resize(12); },
         "holds 12 bytes"},
        {"more records than the resource holds",
         [](image_test& i) { i.w16(i.res[0], META_OFF_DESC + META_TAILLE_DESC * MC_proc + 8, 3); }, "do not fit"},
        {"vector count beyond the end", [](image_test& i) { i.w32(i.res[1 + MC_voisins], 4, 1000); }, "beyond the end"},
        {"vector reference into the middle of a vector",
         [](image_test& i) { i.w32(i.res[1 + MC_selection], 0, meta_ref(MC_voisins, 12)); }, "no vector start"},
        {"vector element of another table",
         [](image_test& i) { i.w32(i.res[1 + MC_voisins], 8, meta_ref(MC_proc, 0)); }, "field ppmattr"},
        {"vector element between two records",
         [](image_test& i) { i.w32(i.res[1 + MC_voisins], 8, meta_ref(MC_attr, 4)); }, "field ppmattr"},
        {"null vector element", [](image_test& i) { i.w32(i.res[1 + MC_voisins], 8, 0); }, "null element"},
        {"text reference into the middle of a text",
         [](image_test& i) { i.w32(i.res[1 + MC_attr], image_test::off(MC_attr, "nom"), meta_ref(MC_noms, 6)); },
         "field nom"},
        {"text reference to a record",
         [](image_test& i) { i.w32(i.res[1 + MC_proc], 0, meta_ref(MC_attr, 0)); }, "no text of the name pool"},
        {"record reference past the table",
         [](image_test& i) { i.w32(i.res[1 + MC_attr], 0, meta_ref(MC_comp, 0)); }, "field pmcomp"},
        {"text running past the pool", [](image_test& i) { i.res[1 + MC_noms].back() = 'x'; }, "field nom"},
    };
    for (const cas& c : cas_) {
        SCOPED_TRACE(c.nom);
        for (bool grand : {true, false}) {
            image_test i(grand);
            c.casser(i);
            size_t avant = mm_nb_blocs();
            int32_t code = -1;
            std::string texte;
            EXPECT_EQ(charger(i, &code, &texte), nullptr);
            EXPECT_EQ(code, META_ERR_IMAGE);
            EXPECT_NE(code, 0) << "a code the reporters show";
            EXPECT_NE(texte.find(c.raison), std::string::npos) << texte;
            EXPECT_EQ(mm_nb_blocs(), avant);
            /* What the user sees: the reporter gets the code and the reason. */
            std::string vu;
            erreur_set_rapporteur([&](contexte_module*, int32_t k, const char* a, const char*) {
                vu = std::to_string(k) + " " + (a ? a : "");
            });
            erreur_rapporter(ctx(), code, texte.c_str());
            erreur_set_rapporteur(nullptr);
            EXPECT_EQ(vu, std::to_string(ERR_RESSOURCE) + " " + texte);
        }
    }
}

TEST(MetaImage, AMissingResourceFailsTheLoad)
{
    for (uint32_t id : {META_ID_IMAGE, META_ID_IMAGE + 1 + MC_attr, META_ID_IMAGE + 1 + MC_proc,
                        META_ID_IMAGE + 1 + MC_noms, META_ID_IMAGE + 1 + MC_voisins}) {
        image_test i(true);
        i.absente = id;
        size_t avant = mm_nb_blocs();
        int32_t code = -1;
        std::string texte;
        EXPECT_EQ(charger(i, &code, &texte), nullptr);
        EXPECT_EQ(code, META_ERR_IMAGE);
        EXPECT_NE(texte.find(std::to_string(id) + " is missing"), std::string::npos) << texte;
        EXPECT_EQ(mm_nb_blocs(), avant);
    }
    /* A table without records needs no resource at all. */
    image_test i(true);
    i.absente = META_ID_IMAGE + 1 + MC_comp;
    meta_modele* mm = charger(i);
    ASSERT_NE(mm, nullptr);
    meta_image_liberer(ctx(), mm);
}

/* Random damage is either refused or yields records whose every reference
** lands inside the table its field names. */
TEST(MetaImage, RandomDamageIsRefusedOrHarmless)
{
    std::mt19937 alea(1140);
    size_t avant = mm_nb_blocs();
    int chargees = 0;
    for (int essai = 0; essai < 3000; ++essai) {
        image_test i(essai % 2 == 0);
        for (int n = 1 + int(alea() % 3); n > 0; --n) {
            std::vector<uint8_t>* r;
            do r = &i.res[alea() % META_NB_RESSOURCES]; while (r->empty());
            (*r)[alea() % r->size()] ^= uint8_t(1u << (alea() % 8));
        }
        int32_t code = -1;
        meta_modele* mm = charger(i, &code);
        if (!mm) {
            ASSERT_EQ(code, META_ERR_IMAGE);
            continue;
        }
        ++chargees;
        for (int t = 0; t < META_NB_CLASSES; ++t) {
            const meta_schema_classe& sc = meta_schema_classes()[t];
            for (uint32_t n = 0; n < mm->desc[t].nb_records; ++n) {
                const char* rec = static_cast<const char*>(meta_ptr_base(mm, t, n));
                for (int f = sc.premier_champ; f < sc.premier_champ + sc.nb_champs; ++f) {
                    const meta_schema_champ& c = meta_schema_champs()[f];
                    if (!meta_tc_est_reference(c.type)) continue;
                    void* p;
                    std::memcpy(&p, rec + c.offset_memoire, sizeof p);
                    if (!p) continue;
                    if (c.type == meta_tc::VOISIN_1) {
                        ASSERT_TRUE(meta_is_good_pm(mm, p, c.cible));
                    } else if (c.type == meta_tc::VOISIN_ROLE) {
                        ASSERT_GE(meta_table_de(mm, p), 0);
                    } else if (c.type == meta_tc::STRING) {
                        ASSERT_TRUE(meta_is_good_pm(mm, p, MC_noms));
                    } else if (c.type == meta_tc::VOISIN_N) {
                        meta_vec<void> v{static_cast<void**>(p)};
                        for (void* e : v) ASSERT_TRUE(meta_is_good_pm(mm, e, c.cible));
                    }
                }
            }
        }
        meta_image_liberer(ctx(), mm);
    }
    EXPECT_GT(chargees, 0) << "some damage (to numbers) is harmless";
    EXPECT_EQ(mm_nb_blocs(), avant);
}

TEST(MetaImage, AStandInNamesTheProcedureOfItsOwnMetaModelWhicheverWasLockedLast)
{
    /* Two meta-models whose first procedures, not built, have other names. */
    image_test a(true), b(true);
    std::vector<uint8_t>& noms = b.res[1 + MC_noms];
    for (size_t k = 0; k + 2 < noms.size(); ++k)
        if (noms[k] == 'p' && (noms[k + 1] == '0' || noms[k + 1] == '1') && noms[k + 2] == 0) noms[k] = 'q';
    meta_modele* ma = meta_image_charger(ctx(), image_test::source, &a, META_ID_IMAGE);
    meta_image_verrouiller(ctx(), ma, nullptr, 0);
    meta_callbacks_lier(ma);
    meta_modele* mb = meta_image_charger(ctx(), image_test::source, &b, META_ID_IMAGE);
    meta_image_verrouiller(ctx(), mb, nullptr, 0);
    meta_callbacks_lier(mb);
    auto message = [](meta_procedure p) {
        try {
            p();
        } catch (const erreur_qor& e) {
            return std::string(e.a);
        }
        return std::string("no error");
    };
    struct cas {
        meta_modele* mm;
        uint32_t record;
        const char* nom;
    } cas_[] = {{ma, 0, "p0"}, {ma, 1, "p1"}, {mb, 0, "q0"}, {mb, 1, "q1"}};
    for (const cas& c : cas_) {
        const meta_proc& p = meta_records<meta_proc>(c.mm)[c.record];
        ASSERT_FALSE(meta_proc_est_construite(p.proc));
        EXPECT_EQ(message(p.proc), std::string("the procedure ") + c.nom + " is not built yet");
    }
    meta_image_liberer(ctx(), mb);
    meta_image_liberer(ctx(), ma);
}

} // namespace
