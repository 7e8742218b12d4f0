/*
** The buttons of the physical storage pages, clicked as the user does: a
** database's data and log files, a filegroup's files, the associations of
** files and tablespaces, the columns of a validation rule.  "Attach..."
** offers what the target allows and links the rows chosen in the selection
** (answered by a script), "Detach" and "Delete" act on the rows selected in
** the page's list; the list follows at once.  Also the sequence numbers'
** character check, and one page drawn on Qt offscreen.
*/
#include "tests/modeller/screens/physique/physique_test.h"

#include "../../../platform/base/gui/png_lu.h"
#include "repository/api/ii_membres.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

using namespace phy_essai;
constexpr int32_t OK = 1, ANNULER = 2, LISTE = 4;

using noms = std::vector<std::string>;

/* A named occurrence of the schema; a file of category `cat` (-1 none). */
ii creer(const modele& m, const char* c, const char* nom, int64_t cat = -1)
{
    ii o{};
    transaction([&] {
        bdut_add(base(), &o, comp(c));
        lier(o, attr(c, "le_repres_velq"), m.schema);
        ecrire_texte(o, attr(c, "nom"), nom);
        if (cat >= 0) poser(o, "file", "categorie", uint32_t(cat));
    });
    return o;
}

/* The texts of a list's first column. */
noms lignes(fenetre f, int32_t liste)
{
    noms v;
    for (int32_t k = 0; k < liste_get_nb(f, liste); ++k) {
        char t[128] = "";
        liste_get_texte(f, liste, k, 0, t, sizeof t);
        v.push_back(t);
    }
    return v;
}

/* Presses the page's button; the selection answers with the rows named in `choix` (none
** cancels).  Answers the rows offered, sorted. */
noms attacher(fenetre page, int32_t bouton, const noms& choix)
{
    noms vus;
    gui_repondre_dialogue([&](fenetre dlg) {
        int pris = 0;
        for (int32_t k = 0; k < liste_get_nb(dlg, LISTE); ++k) {
            /* A row's last column names it (the schema the candidates share may come first). */
            std::string nom;
            for (int32_t c = 0; c < 4; ++c) {
                char t[128] = "";
                liste_get_texte(dlg, LISTE, k, c, t, sizeof t);
                if (*t) nom = t;
            }
            vus.push_back(nom);
            if (std::find(choix.begin(), choix.end(), nom) != choix.end()) simul_liste_choisir(dlg, LISTE, k, pris++);
        }
        simul_presser(dlg, pris ? OK : ANNULER);
    });
    EXPECT_TRUE(dlg_est_actif_item(page, bouton)) << "button " << bouton;
    simul_presser(page, bouton);
    gui_repondeurs_effacer();
    std::sort(vus.begin(), vus.end());
    return vus;
}

/* Selects the row named `nom` in the page's list and presses the button. */
void retirer(fenetre page, int32_t liste, int32_t bouton, const char* nom)
{
    noms v = lignes(page, liste);
    auto it = std::find(v.begin(), v.end(), nom);
    ASSERT_NE(it, v.end()) << nom;
    simul_liste_choisir(page, liste, int32_t(it - v.begin()));
    ASSERT_TRUE(dlg_est_actif_item(page, bouton)) << "button " << bouton;
    simul_presser(page, bouton);
}

/* The name of the occurrence a link leads to. */
std::string lien_nom(const ii& o, const char* c, const char* lien, const char* c_cible)
{
    ii x{};
    if (!bdut_join(base(), &o, attr(c, lien), &x) || ii_est_nul(&x)) return "<none>";
    return lire_texte(x, attr(c_cible, "nom"));
}

}  // namespace

TEST(PhysiqueBoutons, FilesAttachedToADatabaseOrAFilegroupAndDetached)
{
    qor_run r = qor_lancer({}, [] {
        struct cas {
            const char* quoi;
            uint32_t cible;
            const char* genre;
            int32_t page, liste, attacher, detacher;
            const char* lien;
            int64_t apres, detache;     /* the file's category once attached, once detached */
        } const table_cas[] = {
            {"Oracle data files", 23, "database", 11723, 10, 12, 13, "le_database_data", 0, 0},
            {"Oracle log files", 23, "database", 11723, 15, 17, 18, "le_database_log", 1, 1},
            {"Sybase data devices", 11, "database", 11657, 10, 12, 13, "le_database_data", 0, -1},
            {"Sybase log devices", 11, "database", 11657, 15, 17, 18, "le_database_log", 1, -1},
            {"SQL Server data files", 54, "database", 11665, 10, 12, 13, "le_database_data", 0, -1},
            {"SQL Server log files", 54, "database", 11665, 15, 17, 18, "le_database_log", 1, -1},
            {"SQL Server filegroup files", 54, "stogroup", 11666, 10, 12, 13, "le_stogroup", -1, -1},
        };
        for (const cas& k : table_cas) {
            SCOPED_TRACE(k.quoi);
            modele m = nouveau();
            cible(m, k.cible);
            ii occ = creer(m, k.genre, "SHOWN"), autre = creer(m, k.genre, "OTHER");
            ii a = creer(m, "file", "F_A"), b = creer(m, "file", "F_B"), x = creer(m, "file", "F_X");
            transaction([&] { lier(x, attr("file", k.lien), autre); });

            page_ouverte p(occ, k.genre, k.page);
            ASSERT_NE(p.f, 0u);
            EXPECT_TRUE(lignes(p.f, k.liste).empty());
            EXPECT_FALSE(dlg_est_actif_item(p.f, k.detacher)) << "nothing selected to detach";

            /* Cancelled: nothing changes. */
            EXPECT_EQ(attacher(p.f, k.attacher, {}), (noms{"F_A", "F_B"})) << "a file linked elsewhere is not offered";
            EXPECT_EQ(lien_nom(a, "file", k.lien, k.genre), "<none>");

            EXPECT_EQ(attacher(p.f, k.attacher, {"F_A", "F_B"}), (noms{"F_A", "F_B"}));
            EXPECT_EQ(lignes(p.f, k.liste), (noms{"F_A", "F_B"})) << "the list follows at once";
            for (const ii& f : {a, b}) {
                EXPECT_EQ(lien_nom(f, "file", k.lien, k.genre), "SHOWN");
                EXPECT_EQ(categorie(f), k.apres);
            }
            EXPECT_TRUE(attacher(p.f, k.attacher, {}).empty()) << "both are attached now";

            retirer(p.f, k.liste, k.detacher, "F_A");
            EXPECT_EQ(lignes(p.f, k.liste), noms{"F_B"});
            EXPECT_EQ(lien_nom(a, "file", k.lien, k.genre), "<none>");
            EXPECT_EQ(categorie(a), k.detache);
            EXPECT_EQ(lien_nom(b, "file", k.lien, k.genre), "SHOWN");
            EXPECT_EQ(lien_nom(x, "file", k.lien, k.genre), "OTHER");
            p.ok();
            EXPECT_EQ(lien_nom(b, "file", k.lien, k.genre), "SHOWN") << "OK keeps what the buttons did";
        }
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(PhysiqueBoutons, AssociationsMadeFromEitherSideAndDeleted)
{
    qor_run r = qor_lancer({}, [] {
        /* An Oracle tablespace takes the free data files; a Sybase device takes segments, and
           loses its category with its last one; a DB2 storage group takes volumes; an Informix
           dbspace fragments indexes, and a table is fragmented over dbspaces. */
        struct cas {
            const char* quoi;
            uint32_t cible;
            const char* genre;          /* the occurrence shown */
            int32_t page, liste, attacher, supprimer;
            const char* lignes;         /* the concept of the rows offered */
            const char* associations;   /* the shown occurrence's list of associations */
            int64_t cat_apres, cat_supprime;    /* the file's category, when a file is at one end */
        } const table_cas[] = {
            {"Oracle tablespace", 23, "tablespace", 11722, 10, 12, 13, "file", "les_file_tabspace", 0, 0},
            {"Sybase device", 11, "file", 11659, 10, 12, 13, "tablespace", "les_file_tabspace", 0, -1},
            {"DB2 storage group", 2, "stogroup", 11812, 10, 12, 13, "file", "les_file_stogroup", -1, -1},
            {"Informix dbspace", 6, "tablespace", 11750, 15, 17, 18, "index", "les_indx_tabspace", -1, -1},
            {"Informix table", 6, "table", 11751, 10, 12, 13, "tablespace", "les_tab_tabspace", -1, -1},
        };
        for (const cas& k : table_cas) {
            SCOPED_TRACE(k.quoi);
            modele m = nouveau();
            cible(m, k.cible);
            ii occ = creer(m, k.genre, "SHOWN");
            ii r1 = creer(m, k.lignes, "R_A"), r2 = creer(m, k.lignes, "R_B");
            /* A file serving a database is no Oracle tablespace's. */
            if (k.cible == 23) {
                ii db = creer(m, "database", "DB");
                ii servi = creer(m, "file", "F_DB", 0);
                transaction([&] { lier(servi, attr("file", "le_database_data"), db); });
            }
            const ii* fichier = nullptr;
            if (std::string(k.genre) == "file") fichier = &occ;
            else if (std::string(k.lignes) == "file") fichier = &r1;

            page_ouverte p(occ, k.genre, k.page);
            ASSERT_NE(p.f, 0u);
            EXPECT_EQ(attacher(p.f, k.attacher, {"R_A"}), (noms{"R_A", "R_B"}));
            EXPECT_EQ(lignes(p.f, k.liste), noms{"R_A"});
            EXPECT_EQ(ii_membres(base(), &occ, attr(k.genre, k.associations)).size(), 1u);
            if (fichier) {
                EXPECT_EQ(categorie(*fichier), k.cat_apres);
            }
            EXPECT_EQ(attacher(p.f, k.attacher, {}), noms{"R_B"}) << "what is attached is offered no more";

            retirer(p.f, k.liste, k.supprimer, "R_A");
            EXPECT_TRUE(lignes(p.f, k.liste).empty());
            EXPECT_TRUE(ii_membres(base(), &occ, attr(k.genre, k.associations)).empty());
            EXPECT_TRUE(cpt::existe(base(), &r1) && cpt::existe(base(), &r2)) << "only the association goes";
            if (fichier) {
                EXPECT_EQ(categorie(*fichier), k.cat_supprime);
            }
            p.ok();
        }
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(PhysiqueBoutons, ColumnsOfTablesAttachedToAValidationRule)
{
    qor_run r = qor_lancer({}, [] {
        modele m = nouveau();
        ii regle{}, autre{};
        transaction([&] {
            for (auto [o, nom] : {std::pair<ii*, const char*>{&regle, "R"}, {&autre, "R_OTHER"}}) {
                bdut_add(base(), o, comp("rule"));
                lier(*o, attr("rule", "le_projet"), m.projet);
                ecrire_texte(*o, attr("rule", "nom"), nom);
            }
        });
        ii t = table(m, "T"), v = table(m, "V");
        transaction([&] { poser(v, "table", "est_vue", 1); });
        ii c1 = colonne(m, t, "C1"), c2 = colonne(m, t, "C2"), regle_deja = colonne(m, t, "C_RULED");
        colonne(m, v, "C_VIEW");
        transaction([&] { lier(regle_deja, attr("colonne", "le_rule"), autre); });

        page_ouverte p(regle, "rule", 11404);
        ASSERT_NE(p.f, 0u);
        EXPECT_EQ(attacher(p.f, 12, {"C1", "C2"}), (noms{"C1", "C2"})) << "no view column, none with a rule";
        EXPECT_EQ(lignes(p.f, 10), (noms{"C1", "C2"}));
        EXPECT_EQ(lien_nom(c1, "colonne", "le_rule", "rule"), "R");
        retirer(p.f, 10, 13, "C2");
        EXPECT_EQ(lignes(p.f, 10), noms{"C1"});
        EXPECT_EQ(lien_nom(c2, "colonne", "le_rule", "rule"), "<none>");
        EXPECT_EQ(lien_nom(regle_deja, "colonne", "le_rule", "rule"), "R_OTHER");
        p.ok();
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(PhysiqueBoutons, SequenceNumbersTakeDigitsAndAMinusSign)
{
    qor_run r = qor_lancer({}, [] {
        modele m = nouveau();
        cible(m, 23);
        ii s = creer(m, "sequence", "SEQ");
        const meta_ecran* e = ecran_ecran_defaut(comp("sequence"));
        ASSERT_NE(e, nullptr);
        for (const char* a : {"increment", "start_with", "maxvalue", "minvalue"}) {
            SCOPED_TRACE(a);
            const meta_element* el = element(primaire(e), attr("sequence", a));
            ASSERT_NE(el, nullptr);
            const meta_page* pg = nullptr;
            const meta_item* it = item_de(el, &pg);
            ASSERT_NE(it, nullptr);
            hmem h = ouvrir(s, "sequence", pg);
            ASSERT_NE(h, 0u);
            fenetre f = ecran_page_fenetre(h, pg);
            int bips = gui_nb_bips();
            simul_saisir(f, int32_t(it->no_item), "-1x2 ");
            EXPECT_EQ(dlg_libelle(f, int32_t(it->no_item)), "-12") << "a letter and a blank are refused";
            EXPECT_EQ(gui_nb_bips(), bips + 2);
            ecran_liberer(h);
        }
    });
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(PhysiqueBoutonsQt, TheSybaseDevicesPageIsDrawnWithItsButtons)
{
    setenv("QOR_GUI", "qt", 1);
    qor_run r = qor_lancer({}, [] {
        ASSERT_STREQ(gui_backend(), "qt");
        modele m = nouveau();
        cible(m, 11);
        ii db = creer(m, "database", "DB");
        ii d = creer(m, "file", "DEV_DATA");
        transaction([&] { lier(d, attr("file", "le_database_data"), db); });
        {
            page_ouverte p(db, "database", 11657);
            ASSERT_NE(p.f, 0u);
            EXPECT_EQ(lignes(p.f, 10), noms{"DEV_DATA"});
            ASSERT_EQ(gui_capturer(p.f, "page_devices.png"), 1);
            png_lu im;
            ASSERT_TRUE(png_lire("page_devices.png", im));
            auto encre = [&](int32_t id, int marge) {
                rect ir{};
                dlg_get_item_rect(p.f, id, &ir);
                int n = 0;
                for (int y = std::max(0, ir.y1 + marge); y < std::min(im.h, ir.y2 - marge); ++y)
                    for (int x = std::max(0, ir.x1 + marge); x < std::min(im.l, ir.x2 - marge); ++x) n += !im.blanc(x, y);
                return n;
            };
            /* Each list's two buttons are drawn where the template puts them; the data devices'
               list, which holds a row, carries more ink inside its frame than the empty log one. */
            for (int32_t id : {12, 13, 17, 18}) EXPECT_GT(encre(id, 0), 0) << "item " << id;
            EXPECT_GT(encre(10, 3), encre(15, 3));
        }
        gui_repondre_alerte(REP_NON);
        fen_evt e;
        e.w[0] = EV_FERMER;
        fm_poster(appli()->bureau, e);
    });
    unsetenv("QOR_GUI");
    EXPECT_EQ(r.statut, 0);
}
