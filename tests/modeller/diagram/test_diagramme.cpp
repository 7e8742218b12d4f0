/*
** Diagram windows: records and windows of a model's diagrams, zoom and pages,
** view state that undoes like edits, titles, the Window menu, closing with
** the save question, and what File > Open shows of files that are not models.
*/
#include "diagramme_test.h"

#include "modeller/diagram/graphics/graphique.h"
#include "modeller/diagram/palettes/palettes.h"
#include "modeller/modelfile/fichier_commandes.h"

#include "platform/base/gui/fen.h"
#include "platform/base/gui/liste.h"
#include "platform/base/env_reglages.h"
#include "platform/base/gui/menu.h"

#include <algorithm>
#include <filesystem>

using namespace essai;

namespace {

/* The diagrams of the model's root schema. */
std::vector<ii> diagrammes(bd_base* b, const ii& schema)
{
    std::vector<ii> v;
    ii d{};
    ii_enum e;
    ii_enum_debut(b, &e, 0, &schema, attr("repres_velq", "les_diagramme"), &d);
    while (ii_enum_suivant(&e)) v.push_back(d);
    ii_enum_fin(&e);
    return v;
}

uint32_t nb_fontes(bd_base* b, const ii& d)
{
    uint32_t n = 0;
    bdut_nb_voisins(b, &d, attr("diagramme", "les_fonte"), &n);
    return n;
}

point point_lu(bd_base* b, const ii& d, const char* a)
{
    point p{};
    dg::lire_point(b, &d, attr("diagramme", a), &p);
    return p;
}

}  // namespace

TEST(Zoom, CommandsFollowTheFitReduction)
{
    struct cas {
        point zoom, fit;
        int action;
        point attendu;
    } const table[] = {
        {{5, 1}, {5, 1}, 31, {4, 1}},   /* Enlarge at fit: smallest power of two not below 5 is 8, halved */
        {{4, 1}, {8, 1}, 31, {2, 1}},   /* Enlarge not at fit halves */
        {{1, 1}, {2, 1}, 32, {2, 1}},   /* Reduce reaching the fit takes it */
        {{1, 1}, {8, 1}, 32, {2, 1}},
        {{3, 1}, {3, 1}, 32, {3, 1}},   /* Reduce at fit does nothing */
        {{4, 1}, {8, 1}, 30, {1, 1}},
        {{2, 1}, {7, 1}, 33, {7, 1}},
        {{1, 1}, {7, 1}, 31, {1, 1}},   /* Enlarge at full size does nothing */
    };
    for (const cas& c : table) {
        fen_repres f{};
        f.zoom = c.zoom;
        f.zoom_ajuste_val = c.fit;
        f.zoom_ajuste = c.zoom == c.fit;
        point z = zoom_calculer(&f, c.action);
        EXPECT_EQ(z, c.attendu) << c.zoom.x << "/" << c.zoom.y << " action " << c.action;
    }
    point fit{};
    zoom_ajuste_calculer(&fit, point{21590, 27940}, point{2, 1}, point{21590, 27940});
    EXPECT_EQ(fit, (point{2, 1}));
    zoom_ajuste_calculer(&fit, point{21590, 27940}, point{1, 1}, point{0, 0});   /* a window of no size divides nothing by 0 */
    EXPECT_GE(fit.x, 1);
}

TEST(Diagrammes, RecordsWindowsFontsAndAFailedTransaction)
{
    qor_run r = lancer([] {
        modele m = modele_creer(1, 1);
        bd_base* b = m.base;
        diagramme_ajouter(b, m, 1);
        ii cache = diagramme_ajouter(b, m, 0);
        ii nul = diagramme_ajouter(b, m, -1);
        std::vector<ii> ds = diagrammes(b, m.schema);
        ASSERT_EQ(ds.size(), 3u);
        int fenetres = 0;
        for (const ii& d : ds) {
            fen_repres* f = record(d);
            ASSERT_NE(f, nullptr);
            EXPECT_EQ(nb_fontes(b, d), 69u);
            if (f->fenetre) ++fenetres;
        }
        EXPECT_EQ(fenetres, 2);
        EXPECT_EQ(record(cache)->fenetre, 0u);
        EXPECT_NE(record(nul)->fenetre, 0u);
        /* Element 10150 is slot 25; the default font's slot came from element 10999. */
        EXPECT_NE(record(nul)->fonte_defaut.occ, 0u);
        EXPECT_NE(record(nul)->fontes[25].occ, 0u);

        uint32_t avant = fen_repres_nb(nullptr);
        EXPECT_NE(code_leve([&] {
                      bd_log_garde t(b, "failing");
                      ii d{};
                      bdut_add(b, &d, mf::comp("diagramme"));
                      lier(b, d, "diagramme", "le_repres_velq", m.schema);
                      raise_erreur_avec_msg(qor_ctx(), 272);
                  }),
                  0);
        EXPECT_EQ(fen_repres_nb(nullptr), avant);
    });
    EXPECT_TRUE(r.corps_execute);
}

/* A hidden diagram keeps its record; the window made when it is shown again
** starts without the feedback polyline that a line tool left on the old one,
** which every paint would otherwise draw over the diagram. */
TEST(Diagrammes, AWindowMadeAgainOverItsRecordHasNoFeedbackPolyline)
{
    qor_run r = lancer([] {
        modele m = modele_creer(1, 1);
        bd_base* b = m.base;
        ii d = diagramme_ajouter(b, m, 1);
        fen_repres* f = record(d);
        ASSERT_NE(f, nullptr);
        ASSERT_NE(f->fenetre, 0u);
        const point pts[] = {{1000, -1000}, {5000, -3000}};
        f->trace = points_creer(pts, 2);
        auto montrer = [&](uint32_t v) {
            bd_log_garde t(b, "show");
            entier_poser(b, d, "diagramme", "est_montre", v);
            t.fin();
        };
        montrer(0);
        ASSERT_EQ(record(d), f);
        EXPECT_EQ(f->fenetre, 0u);
        montrer(1);
        ASSERT_NE(f->fenetre, 0u);
        EXPECT_EQ(f->trace, 0u);
    });
    EXPECT_TRUE(r.corps_execute);
}

/* The column naming mode takes the same four values as the table naming
** mode (name, coded name, alias, SuperView alias), read from text as the
** preferences and the options write it, kept and seen by the window. */
TEST(Diagrammes, TheColumnNamingModeKeepsEachOfItsFourValues)
{
    qor_run r = lancer([] {
        modele m = modele_creer(1, 1);
        bd_base* b = m.base;
        const ii d = diagramme_ajouter(b, m, 1);
        fen_repres* f = record(d);
        ASSERT_NE(f, nullptr);
        const meta_attr* a = attr("diagramme", "s_colonne_caract");
        const vue_ligne* l = vue_ligne_de(a);
        ASSERT_NE(l, nullptr);
        for (const char* mode : {"2", "3", "1", "0"}) {
            bd_valeur v{};
            v.type = a->pmtype;
            ASSERT_EQ(from_str(b->ctx, bd_val(&v), v.type, mode), 0) << mode;
            bd_log_garde t(b, "naming");
            bdut_modifier(b, &d, a, &v);
            t.fin();
            const uint32_t attendu = uint32_t(std::stoul(mode));
            uint32_t lu = 99;
            EXPECT_TRUE(dg::lire_entier(b, &d, a, &lu));
            EXPECT_EQ(lu, attendu);
            EXPECT_EQ(uint32_t(f->vue.valeurs[l->indice]), attendu);
        }
    });
    EXPECT_TRUE(r.corps_execute);
}

TEST(Diagrammes, GeometryIsBoundedAndUndoesLikeAnEdit)
{
    qor_run r = lancer([] {
        modele m = modele_creer(1, 1);
        bd_base* b = m.base;
        ii d = diagramme_ajouter(b, m, 1);
        fen_repres* f = record(d);
        ASSERT_NE(f, nullptr);
        ASSERT_NE(f->fenetre, 0u);
        /* A stored zoom past 1000 and a page of no width take their defaults. */
        fen_repres g{};
        g.base = b;
        g.diagramme = d;
        {
            bd_log_garde t(b, "bad");
            dg::ecrire_point(b, &d, attr("diagramme", "zoom"), point{2000, 1});
            t.fin();
        }
        point page{}, pages{}, zoom{};
        repres_geometrie_lire(&g, &page, &pages, &zoom);
        EXPECT_EQ(zoom, (point{1, 1}));
        {
            bd_log_garde t(b, "bad");
            dg::ecrire_point(b, &d, attr("diagramme", "zoom"), point{0, 0});
            dg::ecrire_point(b, &d, attr("diagramme", "grille"), point{0, 0});
            t.fin();
        }
        repres_geometrie_lire(&g, &page, &pages, &zoom);
        EXPECT_EQ(zoom, (point{1, 1}));
        EXPECT_EQ(record(d)->grille, (point{1000, 1000}));
        /* Halving the page width doubles the pages across. */
        {
            bd_log_garde t(b, "pages");
            dg::ecrire_point(b, &d, attr("diagramme", "page"), point{21590, 27940});
            dg::ecrire_point(b, &d, attr("diagramme", "nb_page"), point{2, 1});
            t.fin();
        }
        {
            bd_log_garde t(b, "half");
            dg::ecrire_point(b, &d, attr("diagramme", "page"), point{10795, 27940});
            t.fin();
        }
        EXPECT_EQ(point_lu(b, d, "nb_page"), (point{4, 1}));
        EXPECT_EQ(record(d)->dessin, (rect{0, -27940, 4 * 10795, 0}));
        bd_log_reset(b);
        /* Zoom, scroll and window move are undo steps. */
        f = record(d);
        point z0 = f->zoom;
        zoom_commande(f, 33);
        EXPECT_NE(record(d)->zoom, z0);
        bd_log_undo(b);
        EXPECT_EQ(record(d)->zoom, z0);
        rect p0{};
        dg::lire_rect(b, &d, attr("diagramme", "port"), &p0);
        fen_evt e;
        e.w[0] = EV_DEFILER;
        e.w[1] = 2;
        e.w[2] = 1;
        fm_send(f->fenetre, &e);
        rect p1{};
        dg::lire_rect(b, &d, attr("diagramme", "port"), &p1);
        EXPECT_NE(p1, p0);
        bd_log_undo(b);
        rect p2{};
        dg::lire_rect(b, &d, attr("diagramme", "port"), &p2);
        EXPECT_EQ(p2, p0);
        rect premier{10, 10, 410, 310};
        fen_set_pos(f->fenetre, &premier, FEN_POS_PLACER | FEN_POS_TAILLE);
        bd_log_reset(b);
        rect pos0{};
        fen_get_pos(f->fenetre, &pos0);
        rect ailleurs{pos0.x1 + 40, pos0.y1 + 30, pos0.x2 + 40, pos0.y2 + 30};
        fen_set_pos(f->fenetre, &ailleurs, FEN_POS_PLACER);   /* the layer tells the window (event 18) */
        EXPECT_EQ(point_lu(b, d, "pos"), (point{ailleurs.x1, ailleurs.y1}));
        bd_log_undo(b);
        rect pos1{};
        fen_get_pos(f->fenetre, &pos1);
        EXPECT_EQ(pos1.x1, pos0.x1);
        EXPECT_EQ(pos1.y1, pos0.y1);
    });
    EXPECT_TRUE(r.corps_execute);
}

TEST(Diagrammes, PagesAreNumberedColumnByColumn)
{
    qor_run r = lancer([] {
        modele m = modele_creer(0, 0);
        bd_base* b = m.base;
        ii d = diagramme_ajouter(b, m, 1);
        {
            bd_log_garde t(b, "sheet");
            dg::ecrire_point(b, &d, attr("diagramme", "page"), point{21590, 27940});
            dg::ecrire_point(b, &d, attr("diagramme", "nb_page"), point{2, 2});
            t.fin();
        }
        int32_t p = 0;
        EXPECT_EQ(page_du_point(&p, point{21590 + 100, -100}, &d), 3);
        EXPECT_EQ(page_du_point(&p, point{100, -100}, &d), 1);
        EXPECT_EQ(page_du_point(&p, point{100, -27940 - 100}, &d), 2);
        EXPECT_EQ(page_du_point(&p, point{21590 + 100, -27940 - 100}, &d), 4);
    });
    EXPECT_TRUE(r.corps_execute);
}

TEST(Diagrammes, TitleWindowMenuAndTheMenuStateRollback)
{
    qor_run r = lancer([] {
        modele m = modele_creer(0, 0);
        bd_base* b = m.base;
        ii d = diagramme_ajouter(b, m, 1);
        fen_repres* f = record(d);
        ASSERT_NE(f, nullptr);
        char titre[256] = {};
        fen_get_titre(f->fenetre, titre, sizeof titre);
        /* A root schema has no path: its "not verified" mark alone follows the project. */
        EXPECT_STREQ(titre, "(1) Untitled1 *");
        for (int i = 0; i < 10; ++i) diagramme_ajouter(b, m, 1);
        menu_h fenetres = 0;
        ASSERT_EQ(menu_get_menu(appli()->menu_schema, GROUPE_FENETRES, &fenetres), 1);
        menu_fenetres_maj(fenetres);
        int n = menu_get_nb_item(fenetres);
        ASSERT_GE(n, 11);
        char t9[256] = {}, t10[256] = {};
        menu_get_texte(fenetres, menu_get_id(fenetres, 9), t9, sizeof t9);
        menu_get_texte(fenetres, menu_get_id(fenetres, 10), t10, sizeof t10);
        EXPECT_EQ(t9[0], '&');
        EXPECT_NE(t10[0], '&');
        /* The menu state's rollback ends only what it opened. */
        bd_log_debut_nommer(b, "open");
        entier_poser(b, d, "diagramme", "grille_montre", 1);
        schema_menu_etat(record(d));
        EXPECT_EQ(b->trans_etat, BD_ETAT_NOMMEE);
        bd_log_fin2(b, 0);
        EXPECT_EQ(record(d)->grille_montre, 1u);
        schema_menu_etat(record(d));
        EXPECT_EQ(b->trans_etat, BD_ETAT_AUCUNE);
    });
    EXPECT_TRUE(r.corps_execute);
}

/* A Window menu entry keeps 241 characters of its number and title, never a
** part of one. */
TEST(Diagrammes, AWindowMenuEntryKeeps241WholeCharacters)
{
    auto e = [](size_t n) {
        std::string t;
        for (size_t i = 0; i < n; ++i) t += "\xc3\xa9";
        return t;
    };
    const struct {
        std::string titre, entree;
    } cas[] = {
        {e(120), "&1 " + e(120)},
        {std::string(237, 'a') + e(2), "&1 " + std::string(237, 'a') + e(1)},
    };
    qor_run r = lancer([&] {
        modele m = modele_creer(0, 0);
        ii d = diagramme_ajouter(m.base, m, 1);
        menu_h fenetres = 0;
        ASSERT_EQ(menu_get_menu(appli()->menu_schema, GROUPE_FENETRES, &fenetres), 1);
        for (const auto& c : cas) {
            fen_set_titre(record(d)->fenetre, c.titre.c_str());
            menu_fenetres_maj(fenetres);
            std::string trouve;
            for (int i = 0; i < menu_get_nb_item(fenetres); ++i) {
                char t[512] = {};
                menu_get_texte(fenetres, menu_get_id(fenetres, i), t, sizeof t);
                if (std::string(t).rfind("&1 ", 0) == 0) trouve = t;
            }
            EXPECT_EQ(trouve, c.entree) << c.titre.size();
        }
    });
    EXPECT_TRUE(r.corps_execute);
}

/* The repository's File commands stand on the diagram window's bar; its
** Repository menu only when a repository is configured, and it leaves the
** bar as soon as a window is made without one (the run's first model makes
** one before the body). */
TEST(Diagrammes, TheRepositoryMenuGoesWithoutARepositoryAndItsFileCommandsStay)
{
    for (uint32_t configure : {1u, 0u}) {
        env_option_depot_poser(nullptr, configure);
        qor_run r = lancer([configure] {
            modele m = modele_creer(0, 0);
            ASSERT_NE(record(diagramme_ajouter(m.base, m, 1)), nullptr);
            menu_h barre = appli()->menu_schema, groupe = 0;
            EXPECT_EQ(menu_groupe_get(appli(), 3841, &groupe), int(configure)) << "configured " << configure;
            const std::pair<int32_t, const char*> fichier[] = {
                {513, "N&ew On Repository..."}, {514, "Open &From Repository..."}, {515, "&Delete From Repository..."}};
            for (const auto& [id, texte] : fichier) {
                char t[128] = {};
                menu_get_texte(barre, id, t, sizeof t);
                EXPECT_STREQ(t, texte);
            }
        });
        env_option_depot_poser(nullptr, 0);
        EXPECT_TRUE(r.corps_execute);
    }
}

/* The descriptor's diagram window class, and the submenus of the window
** menu bar by command group as the menu state finds them. */
TEST(Diagrammes, WindowClassWordsAndTheMenuGroupIndex)
{
    /* With a repository configured, so that the bar keeps its Repository menu. */
    env_option_depot_poser(nullptr, 1);
    qor_run r = lancer([] {
        appli_descripteur* d = appli();
        EXPECT_EQ(d->classe.proc, &schema_fen_proc);
        EXPECT_EQ(d->classe.outil_palette, reinterpret_cast<void*>(&schema_outil_executer));
        EXPECT_EQ(d->classe.filtre_objets, reinterpret_cast<void*>(&schema_deplacer_liens));
        EXPECT_EQ(graphique_classe(mf::comp("rg_ligne")), &rg_ligne_proc);

        menu_h edition = 0, attendu = 0, groupe = 0;
        ASSERT_EQ(menu_get_menu(d->menu_schema, 0x300, &attendu), 1);
        EXPECT_EQ(menu_groupe_get(d, 773, &edition), 1) << "a command finds its group's submenu";
        EXPECT_EQ(edition, attendu);
        EXPECT_EQ(menu_groupe_get(d, 0x300, &groupe), 1) << "and so does the group's own id";
        EXPECT_EQ(groupe, attendu);
        EXPECT_EQ(menu_groupe_get(d, 0x3100, &groupe), 0) << "a group beyond the bar";
        EXPECT_EQ(groupe, 0u);

        /* A submenu taken off the bar is destroyed: its entry is never handed out. */
        ASSERT_EQ(menu_enlever(d->menu_schema, 0xF00), 1);
        EXPECT_EQ(menu_groupe_get(d, 3841, &groupe), 0);
        EXPECT_EQ(groupe, 0u);
        /* One added since the index was built is found on the bar. */
        menu_h ajoute = 0;
        menu_creer_avec_texte(qor_ctx(), &ajoute, "Mode", 0);
        menu_ajouter(ajoute, -1, 0x7701, MENU_ITEM, 0, "Item");
        menu_ajouter(d->menu_schema, -1, 0x7700, MENU_ITEM, 0, "Mode", ajoute);
        EXPECT_EQ(menu_groupe_get(d, 0x7701, &groupe), 1);
        EXPECT_EQ(groupe, ajoute);
    });
    env_option_depot_poser(nullptr, 0);
    EXPECT_TRUE(r.corps_execute);
}

TEST(Diagrammes, ClosingAChangedModelAsksAndCancelKeepsItOpen)
{
    qor_run r = lancer([] {
        modele m = modele_creer(1, 1);
        bd_base* b = m.base;
        ii d = diagramme_ajouter(b, m, 1);
        {
            bd_log_garde t(b, "change");
            texte_poser(b, suivre(b, m.schema, "repres_velq", "les_table"), "table", "nom", "CLIENT");
            t.fin();
        }
        fen_repres* f = record(d);
        ASSERT_NE(f, nullptr);
        gui_journal_effacer();
        gui_repondre_alerte(REP_ANNULER);
        EXPECT_EQ(fen_fermer(f, 0), 0);
        std::vector<std::string> a = alertes();
        ASSERT_EQ(a.size(), 1u);
        EXPECT_EQ(a[0], "There have been some modifications in \"(1) Untitled1\". Do you want to save them?");
        EXPECT_NE(record(d), nullptr);
        EXPECT_NE(record(d)->fenetre, 0u);
    });
    EXPECT_TRUE(r.corps_execute);
}

TEST(Fichiers, ALongTextShowsItsVisiblePartCutOnACharacter)
{
    qor_run r = lancer([] {
        std::string texte(40000, 'a');
        texte[32699] = char(0xC3);   /* a two-byte character cut by the limit */
        texte[32700] = char(0xA9);
        texte[100] = 0;
        ecrire_fichier("long.txt", texte);
        gui_journal_effacer();
        gui_repondre_dialogue([](fenetre dlg) {
            std::string t = dlg_libelle(dlg, 3);
            EXPECT_EQ(t.size(), 32699u);
            simul_presser(dlg, 1);
        });
        EXPECT_EQ(modele_ouvrir_fichier("long.txt", 0), nullptr);
        std::vector<std::string> a = alertes();
        ASSERT_FALSE(a.empty());
        EXPECT_EQ(a[0], "Only 81% of the file will be visible.");
    });
    EXPECT_TRUE(r.corps_execute);
}

TEST(Fichiers, AReportParameterFileIsSaidAndNothingOpens)
{
    qor_run r = lancer([] {
        contexte_module* ctx = mf::ctx();
        fichier* f = fic_ouvrir_nom(ctx, "rapport.rrp", FIC_CREER);
        version_rec v{};
        version_rec_init(&v, versions_rapport[0]);
        section_ecrire(f, "VERSION", [](fichier* g, void* d) { version_rec_ecrire(g, static_cast<version_rec*>(d)); }, &v);
        fic_ecrire_str(ctx, f, "the report's own payload");
        fic_fermer(ctx, f);
        uint32_t avant = 0, apres = 0;
        fen_repres_nb(&avant);
        gui_journal_effacer();
        EXPECT_EQ(modele_ouvrir_fichier("rapport.rrp", 0), nullptr);
        EXPECT_EQ(alertes(), std::vector<std::string>{"This is a report parameter file. It can only be opened from the Report menu."});
        fen_repres_nb(&apres);
        EXPECT_EQ(apres, avant) << "no window record was made";
    });
    EXPECT_TRUE(r.corps_execute);
}

TEST(Fichiers, SaveAsSaveAndOpenBringTheModelBackInItsWindow)
{
    qor_run r = lancer([] {
        modele m = modele_creer(2, 1);
        bd_base* b = m.base;
        ii d = diagramme_ajouter(b, m, 1);
        fen_repres* f = record(d);
        ASSERT_NE(f, nullptr);
        /* Save As asks for the file; the model is unchanged afterwards and titled after it. */
        fic_script_vider();
        fic_script_ajouter("sauve.qor", 0);
        EXPECT_EQ(modele_sauver_dlg(f, 1, 0), 3);
        EXPECT_EQ(fic_script_restant(), 0u);
        EXPECT_TRUE(std::filesystem::exists("sauve.qor"));
        EXPECT_EQ(bd_chunk_has_changed(b, &m.schema), 0u);
        char titre[256] = {};
        fen_get_titre(f->fenetre, titre, sizeof titre);
        EXPECT_NE(std::string(titre).find("sauve"), std::string::npos) << titre;
        /* Save writes to the same file without asking. */
        ii t = suivre(b, m.schema, "repres_velq", "les_table");
        {
            bd_log_garde g(b, "rename");
            texte_poser(b, t, "table", "nom", "CLIENT");
            g.fin();
        }
        fic_script_vider();
        fic_script_ajouter(nullptr);   /* a question would be cancelled */
        EXPECT_EQ(modele_sauver_dlg(f, 0, 0), 3);
        EXPECT_EQ(fic_script_restant(), 1u) << "no new question";
        fic_script_vider();
        EXPECT_EQ(bd_chunk_has_changed(b, &m.schema), 0u);
        /* Closed without a question, then opened again: the diagram has its window and the saved name. */
        gui_journal_effacer();
        EXPECT_EQ(projet_fermer(f), 1);
        EXPECT_TRUE(alertes().empty());
        bd_base* ouverte = modele_ouvrir_fichier("sauve.qor", 0);
        ASSERT_NE(ouverte, nullptr);
        modele n = dernier(ouverte);
        std::vector<ii> ds = diagrammes(ouverte, n.schema);
        ASSERT_EQ(ds.size(), 1u);
        fen_repres* g = fen_repres_chercher(ouverte, &ds[0]);
        ASSERT_NE(g, nullptr);
        EXPECT_NE(g->fenetre, 0u);
        std::vector<std::string> noms;
        ii x{};
        ii_enum e;
        ii_enum_debut(ouverte, &e, 0, &n.schema, attr("repres_velq", "les_table"), &x);
        while (ii_enum_suivant(&e)) noms.push_back(texte(ouverte, x, "table", "nom"));
        ii_enum_fin(&e);
        EXPECT_NE(std::find(noms.begin(), noms.end(), "CLIENT"), noms.end());
        EXPECT_EQ(bd_chunk_has_changed(ouverte, &n.schema), 0u) << "a model just opened is unchanged";
    });
    EXPECT_TRUE(r.corps_execute);
}

TEST(Diagrammes, TheToolbarsDialogShowsAndHidesOnOkOnly)
{
    qor_run r = lancer([] {
        modele m = modele_creer(0, 0);
        ii d = diagramme_ajouter(m.base, m, 1);
        fen_repres* f = record(d);
        ASSERT_NE(f, nullptr);
        toolbar_h barre = appli()->barre_bureau;
        ASSERT_NE(barre, 0u);
        ASSERT_EQ(toolbar_est_montre(barre), 1);
        const int infobulles = tooltip_est_enable(qor_ctx());
        fen_evt cmd;
        cmd.w[0] = EV_COMMANDE;
        cmd.w[1] = 1025;
        /* Cancel after unticking the toolbar and the tooltips: nothing changes. */
        std::vector<std::string> noms;
        gui_repondre_dialogue([&](fenetre dlg) {
            for (int32_t i = 0; i < liste_get_nb(dlg, 4); ++i) {
                char t[256] = {};
                liste_get_texte(dlg, 4, i, 1, t, sizeof t);
                noms.push_back(t);
            }
            simul_liste_clic(dlg, 4, 0, 0);
            simul_cocher(dlg, 5, !infobulles);
            simul_presser(dlg, 2);
        });
        EXPECT_EQ(schema_commande(f, &cmd), 1);
        ASSERT_FALSE(noms.empty());
        EXPECT_EQ(noms[0], "Standard");
        EXPECT_EQ(std::count(noms.begin(), noms.end(), "Drawing Tools"), 1);
        EXPECT_EQ(std::count(noms.begin(), noms.end(), "Components"), 0) << "the list palettes bring their own rows";
        EXPECT_EQ(toolbar_est_montre(barre), 1);
        EXPECT_EQ(tooltip_est_enable(qor_ctx()), infobulles);
        /* OK: the toolbar goes, the tooltips follow the box; typing a space ticks the current row again. */
        gui_repondre_dialogue([&](fenetre dlg) {
            simul_liste_clic(dlg, 4, 0, 0);
            simul_cocher(dlg, 5, !infobulles);
            simul_presser(dlg, 1);
        });
        EXPECT_EQ(schema_commande(f, &cmd), 1);
        EXPECT_EQ(toolbar_est_montre(barre), 0);
        EXPECT_EQ(tooltip_est_enable(qor_ctx()), !infobulles);
        gui_repondre_dialogue([&](fenetre dlg) {
            simul_liste_choisir(dlg, 4, 0);
            simul_liste_frapper(dlg, 4, " ");
            simul_cocher(dlg, 5, infobulles);
            simul_presser(dlg, 1);
        });
        EXPECT_EQ(schema_commande(f, &cmd), 1);
        EXPECT_EQ(toolbar_est_montre(barre), 1);
        EXPECT_EQ(tooltip_est_enable(qor_ctx()), infobulles);
    });
    EXPECT_TRUE(r.corps_execute);
}
