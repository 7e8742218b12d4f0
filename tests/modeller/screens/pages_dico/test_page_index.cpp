/*
** Index Description: the index's screen opens on it with the index's fields
** in the page's own controls; "Unique" and "Bitmap" exclude each other only
** for a later version of the family that needs it, where a tick unticks and
** disables the other box and OK stores what the boxes show; elsewhere
** "Bitmap" is hidden.
*/
#include "pages_dico_test.h"

#include "modeller/targethost/cible_hote.h"
#include "platform/base/gui/fen.h"

#include <filesystem>
#include <fstream>

using namespace pd;
namespace fs = std::filesystem;

namespace {

enum : int32_t { I_NOM = 3, I_UNIQUE = 9, I_BITMAP = 28 };

/* A catalogue of two targets: 23, and 86 a later version of the family 23. */
void catalogue_poser()
{
    fs::remove_all("app");
    fs::create_directories("app/target_s");
    std::ofstream("app/target_s/t23.typ") << "FILE = { TARGET ID = 23, NAME = T23 }\n";
    std::ofstream("app/target_s/t86.typ") << "FILE = { TARGET ID = 86, NAME = T86, ROOT ID = 23 }\n";
    cibles_dossier_poser("app");
}

/* An index of the model's schema, the schema on target `cible` (0: none). */
ii index_creer(const et::modele& m, uint32_t cible, bool unique, bool bitmap)
{
    bd_log_debut_nommer(et::base(), "index");
    if (cible) {
        ii sgbd = creer(m, "sgbd");
        entier_poser(sgbd, et::attr("sgbd", "id"), cible);
        et::lier(m.schema, et::attr("repres_velq", "le_sgbd"), sgbd);
    }
    ii index{};
    bdut_add(et::base(), &index, et::comp("index"));
    et::lier(index, et::attr("index", "le_repres_velq"), m.schema);
    et::ecrire_texte(index, et::attr("index", "nom"), "IX_ORDERS");
    entier_poser(index, et::attr("index", "unique"), unique);
    entier_poser(index, et::attr("index", "bitmap"), bitmap);
    bd_log_fin2(et::base(), 0);
    return index;
}

bool vrai(const ii& o, const char* a)
{
    bd_valeur v{};
    bdut_consulter(et::base(), &o, et::attr("index", a), &v);
    uint16_t b = 0;
    if (!(v.flags & BD_VAL_NUL)) std::memcpy(&b, bd_val(&v), sizeof b);
    return b != 0;
}

void cliquer(fenetre f, int32_t item, int coche) { simul_cocher(f, item, coche); }

}  // namespace

TEST(PageIndex, UniqueAndBitmapExcludeEachOtherOnlyForALaterVersionOfItsFamily)
{
    struct cas {
        int32_t famille, cible;
        bool exclusif;
    };
    for (const cas& c : {cas{23, 86, true}, cas{23, 23, false}, cas{23, 4, false}, cas{10, 86, false},
                         cas{18, 18, false}})
        EXPECT_EQ(index_bitmap_exclusif(c.famille, c.cible), c.exclusif) << c.famille << "/" << c.cible;
}

TEST(PageIndex, ATickUnticksAndDisablesTheOtherBoxAndOkStoresWhatTheBoxesShow)
{
    qor_run r = qor_lancer({}, [] {
        catalogue_poser();
        et::modele m = et::nouveau();
        ii index = index_creer(m, 86, true, false);
        hmem h = et::ouvrir(index, "index");
        ASSERT_NE(h, 0u);
        fenetre f = et::page_de(h);
        ASSERT_EQ(page_no_ress_get(f), 11112) << "the index's screen opens on its description";
        EXPECT_EQ(dlg_libelle(f, I_NOM), "IX_ORDERS");
        EXPECT_TRUE(dlg_est_montre_item(f, I_BITMAP));
        EXPECT_EQ(dlg_get_porte(f, I_UNIQUE), 1);
        EXPECT_FALSE(dlg_est_actif_item(f, I_BITMAP)) << "a unique index cannot be a bitmap one";

        cliquer(f, I_UNIQUE, 0);
        EXPECT_TRUE(dlg_est_actif_item(f, I_BITMAP));
        cliquer(f, I_BITMAP, 1);
        EXPECT_EQ(dlg_get_porte(f, I_UNIQUE), 0);
        EXPECT_FALSE(dlg_est_actif_item(f, I_UNIQUE));
        EXPECT_FALSE(vrai(index, "bitmap")) << "nothing stored before OK";

        simul_presser(f, 1);
        EXPECT_FALSE(vrai(index, "unique"));
        EXPECT_TRUE(vrai(index, "bitmap"));
        if (mm_est_valide(h)) ecran_liberer(h);
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(PageIndex, BitmapIsHiddenForTheFamilysFirstVersionAndWithoutTarget)
{
    qor_run r = qor_lancer({}, [] {
        catalogue_poser();
        for (uint32_t cible : {23u, 0u}) {
            et::modele m = et::nouveau();
            ii index = index_creer(m, cible, false, false);
            page_test p;
            ouvrir(p, index, "index", 11112);
            EXPECT_FALSE(dlg_est_montre_item(p.f, I_BITMAP)) << cible;
            cliquer(p.f, I_UNIQUE, 1);
            EXPECT_TRUE(dlg_est_actif_item(p.f, I_UNIQUE)) << cible;
        }
        cibles_oublier();
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}
