/* Loading repository images: images of every version written from the
** layout, in both byte orders; the conversion callback renumbering concepts
** and attributes and converting values; values without a place kept in
** record buffers; damaged headers refused with the database untouched. */
#include "image_test.h"

#include <cstdlib>

namespace {

struct Charger : ImageTest {
    octets fixture(const char* nom)
    {
        const char* d = std::getenv("QOR_TEST_FIXTURES");
        octets o = lire_fichier(fs::path(d ? d : "tests/fixtures") / "image" / nom);
        EXPECT_FALSE(o.empty()) << nom;
        return o;
    }
    std::string texte(bd_base* b, const ii& o, const char* c, const char* a)
    {
        bd_valeur v{};
        if (bdut_consulter(b, &o, attr(c, a), &v) & BD_VAL_NUL) return "<null>";
        hmem h;
        std::memcpy(&h, bd_val(&v), sizeof h);
        std::string r = h ? static_cast<const char*>(mm_ptr(ctx(), h)) : "";
        bd_mem_incr_decr(ctx(), &v, 0);
        return r;
    }
    hmem handle(bd_base* b, const ii& o, const char* c, const char* a)
    {
        bd_valeur v{};
        if (bdut_consulter(b, &o, attr(c, a), &v) & BD_VAL_NUL) return 0;
        hmem h;
        std::memcpy(&h, bd_val(&v), sizeof h);
        bd_mem_incr_decr(ctx(), &v, 0);
        return h;
    }
    uint32_t mot(bd_base* b, const ii& o, const char* c, const char* a)
    {
        bd_valeur v{};
        if (bdut_consulter(b, &o, attr(c, a), &v) & BD_VAL_NUL) return 0xFFFFFFFF;
        uint32_t m;
        std::memcpy(&m, bd_val(&v), 4);
        return m;
    }
    std::vector<ii> liens(bd_base* b, const ii& o, const char* c, const char* a)
    {
        std::vector<ii> r;
        ii x{};
        ii_enum e;
        ii_enum_debut(b, &e, 0, &o, attr(c, a), &x);
        while (ii_enum_suivant(&e)) r.push_back(x);
        ii_enum_fin(&e);
        return r;
    }
};

/* What request 2 of a load finds in the record buffers. */
struct tampons {
    double budget = -1;
    uint32_t sans_octets = 0xFFFFFFFF;
    uint32_t permutee = 0;
    std::vector<uint32_t> requetes;
};

int32_t lire_tampons(uint32_t requete, void* donnees, const meta_type*, const meta_type*, bd_valeur*)
{
    auto* t = static_cast<tampons*>(donnees);
    t->requetes.push_back(requete);
    if (requete != BD_CVT_FIN) return 0;
    contexte_module* c = ctx_occ();
    t->permutee = bd_image_permutee(c);
    for (auto [comp, attribut] : {std::pair{1200u, 1299u}, std::pair{20400u, 20499u}}) {
        bdls_comp* k = bdls_comp_from_numero(c, comp);
        bdls_attr* a = bdls_attr_from_numero(c, k, attribut);
        bdls_enum e;
        bdls_enreg* r = nullptr;
        bdls_enum_rec_debut(c, &e, k, &r);
        while (bdls_enum_rec_suivant(c, &e)) {
            bd_valeur v{};
            bdls_consulter(c, r, a, &v);
            if (v.flags & BD_VAL_NUL) continue;
            if (comp == 1200) std::memcpy(&t->budget, bd_val(&v), 8);
            else std::memcpy(&t->sans_octets, bd_val(&v), 4);
        }
    }
    return 0;
}

TEST_F(Charger, ImagesOfEveryVersionAndByteOrderLoad)
{
    struct {
        const char* fichier;
        double budget;
        uint32_t permutee;
    } cas[] = {{"v1.img", 1.5, 0}, {"v2.img", 1.5, 0}, {"v3_be.img", 2.25, 1}};
    for (auto& c : cas) {
        SCOPED_TRACE(c.fichier);
        bd_base* b = nouvelle_base();
        tampons t;
        charger(b, fixture(c.fichier), &lire_tampons, &t);
        EXPECT_EQ(t.requetes.front(), BD_CVT_DICTIONNAIRE);
        EXPECT_EQ(t.requetes.back(), BD_CVT_FIN);
        EXPECT_EQ(t.budget, c.budget) << "a real the meta-model has no place for, read from its record buffer";
        EXPECT_EQ(t.sans_octets, 0u) << "a legacy type of no bytes";
        EXPECT_EQ(t.permutee, c.permutee);

        ii p = projet_de(b);
        EXPECT_EQ(texte(b, p, "projet", "nom"), "Sales");
        EXPECT_EQ(texte(b, p, "projet", "notice"), "Sold\nand bought");
        EXPECT_EQ(mot(b, p, "projet", "date_creation"), 0x12345678u) << "a legacy 8-byte date";
        EXPECT_EQ(bd_get_ts(b, &p) & 0xFFFFFFFF, 0x50000001u);
        auto users = liens(b, p, "projet", "les_user");
        ASSERT_EQ(users.size(), 1u);
        EXPECT_EQ(texte(b, users[0], "user", "nom"), "dbo");
        auto schemas = liens(b, p, "projet", "les_repres_velq");
        ASSERT_EQ(schemas.size(), 1u);
        EXPECT_EQ(texte(b, schemas[0], "repres_velq", "nom"), "Orders");
        auto tables = liens(b, schemas[0], "repres_velq", "les_table");
        ASSERT_EQ(tables.size(), 2u);
        EXPECT_EQ(texte(b, tables[0], "table", "nom") + texte(b, tables[1], "table", "nom"), "ALPHABETA");
        EXPECT_EQ(texte(b, tables[1], "table", "nom_code"), "SHARED");
        EXPECT_EQ(handle(b, tables[0], "table", "nom_code"), handle(b, tables[1], "table", "nom_code"))
            << "one shared value, one handle";
        auto colonnes = liens(b, tables[0], "table", "les_colonne");
        ASSERT_EQ(colonnes.size(), 1u);
        EXPECT_EQ(texte(b, colonnes[0], "colonne", "nom"), "ID");
        EXPECT_EQ(mot(b, colonnes[0], "colonne", "sequence"), 1u);
        EXPECT_EQ(liens(b, users[0], "user", "les_table").size(), 2u) << "links to later and earlier records";
    }
}

} // namespace
