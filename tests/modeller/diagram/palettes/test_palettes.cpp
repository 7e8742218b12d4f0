/*
** The palettes inside a real run of qor (headless): where a palette opens
** and reopens, the Tables list following the model and its target window,
** drops, the tools of the mouse buttons with their variants and tooltips,
** the colours, Copy and Paste of drawings, and Go to Page.
*/
#include "../graphics/graphiques_test.h"

#include "modeller/commands/commandes.h"
#include "modeller/diagram/palettes/palettes.h"

#include "platform/base/gui/clipboard.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/gui/liste.h"
#include "platform/base/sys_temps.h"
#include "platform/base/vec.h"

using namespace essai;

namespace {

palette_description& pal(uint32_t n) { return palettes_table()[n]; }

/* The diagram's window active, as the palettes bind to the top diagram window. */
struct scene : scene_diagramme {
    explicit scene(int nb_tables = 2) : scene_diagramme(nb_tables)
    {
        if (f && f->fenetre) simul_activer(f->fenetre);
    }
};

void ouvrir(uint32_t n, fen_repres* f)
{
    if (!pal(n).fenetre) palette_ouvrir(&pal(n), f ? f->fenetre : 0, f ? f->base : nullptr, palette_identifiant(f, pal(n).champ));
}

void fermer(uint32_t n)
{
    if (pal(n).fenetre) simul_fermer(pal(n).fenetre);
}

ii table_ajouter(bd_base* b, const modele& m, const char* nom)
{
    bd_log_garde t(b, "table");
    ii table{};
    bdut_add(b, &table, mf::comp("table"));
    lier(b, table, "table", "le_repres_velq", m.schema);
    texte_poser(b, table, "table", "nom", nom);
    t.fin();
    return table;
}

ii texte_libre_ajouter(fen_repres* f, const char* contenu, const rect& r)
{
    bd_base* b = f->base;
    bd_log_garde t(b, "text");
    ii tx{}, rg{};
    bdut_add(b, &tx, mf::comp("texte_libre"));
    lier(b, tx, "texte_libre", "le_repres_velq", f->repres);
    texte_poser(b, tx, "texte_libre", "texte", contenu);
    texte_graphique_creer(f, &tx, contenu, &r, &rg);
    t.fin();
    return graphique_de(b, rg, "rg_text_libre");
}

std::vector<std::string> textes_libres(const modele& m)
{
    std::vector<std::string> v;
    ii t{};
    ii_enum e;
    ii_enum_debut(m.base, &e, 0, &m.schema, attr("repres_velq", "les_texte_libre"), &t);
    while (ii_enum_suivant(&e)) v.push_back(texte(m.base, t, "texte_libre", "texte"));
    ii_enum_fin(&e);
    return v;
}

couleur couleur_de(bd_base* b, const ii& o, const char* a)
{
    bd_valeur v{};
    bdut_consulter(b, &o, ag(a), &v);
    uint16_t x[3] = {};
    std::memcpy(x, bd_val(&v), sizeof x);
    return couleur{x[0], x[1], x[2]};
}

}  // namespace

TEST(Palettes, ANeverPlacedPaletteCascadesAndKeepsItsPlaceWhenReopened)
{
    qor_run r = lancer([] {
        scene s;
        ASSERT_NE(s.f, nullptr);
        fermer(PAL_DESSIN);
        pal(PAL_DESSIN).position = rect{};
        rect cadre{};
        fen_get_pos(appli()->bureau, &cadre);
        /* Where it lands: the frame's corner, then past every palette already shown. */
        int32_t gauche = cadre.x1 + palette_px(200);
        for (uint32_t i = 0; i < NB_PALETTES; ++i) {
            fenetre w = palette_fenetre(i);
            if (!w || !fen_est_montre(w)) continue;
            rect ro{};
            fen_get_pos(w, &ro);
            gauche = std::max(gauche, ro.x2 + palette_px(500));
        }
        ouvrir(PAL_DESSIN, s.f);
        fenetre w = palette_fenetre(PAL_DESSIN);
        ASSERT_NE(w, 0u);
        rect r1{};
        fen_get_pos(w, &r1);
        EXPECT_EQ(r1.x1, gauche);
        EXPECT_EQ(r1.y2, cadre.y2 - palette_px(2000));

        /* Moved by the user, closed, reopened: where the user left it. */
        rect ailleurs{r1.x1 + 40, r1.y1 + 30, r1.x2 + 40, r1.y2 + 30};
        fen_set_pos(w, &ailleurs, FEN_POS_PLACER | FEN_POS_TAILLE);
        fermer(PAL_DESSIN);
        EXPECT_EQ(palette_fenetre(PAL_DESSIN), 0u);
        ouvrir(PAL_DESSIN, s.f);
        rect r2{};
        fen_get_pos(palette_fenetre(PAL_DESSIN), &r2);
        EXPECT_EQ(r2, ailleurs);
    });
    EXPECT_TRUE(r.corps_execute);
    EXPECT_EQ(r.statut, 0);
}

TEST(Palettes, TablesListFollowsTheModelAndRebindsWhenItsTargetCloses)
{
    qor_run r = lancer([] {
        scene s(2);
        ASSERT_NE(s.f, nullptr);
        ii d2 = diagramme_ajouter(s.b, s.m, 1);
        fen_repres_garde g2(fen_repres_get(&d2));
        fen_repres* f2 = g2.get();
        ASSERT_NE(f2, nullptr);
        simul_activer(s.f->fenetre);
        ouvrir(PAL_TABLES, s.f);
        fenetre w = palette_fenetre(PAL_TABLES);
        ASSERT_NE(w, 0u);
        palette_bloc* b = palette_bloc_de(w);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->cible, s.f->fenetre);
        EXPECT_EQ(liste_get_nb(w, 1), 2);

        table_ajouter(s.b, s.m, "T3");
        EXPECT_EQ(liste_get_nb(w, 1), 3);

        /* The target closes; the next change binds the list to the top diagram window. */
        const fenetre seconde = f2->fenetre;
        fen_detruire(s.f->fenetre);
        table_ajouter(s.b, s.m, "T4");
        b = palette_bloc_de(w);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->cible, seconde);
        EXPECT_EQ(liste_get_nb(w, 1), 4);

        /* A drop on another window than the target beeps; on the palette itself nothing. */
        const int bips = gui_nb_bips();
        palette_deposer(b, appli()->bureau, point{10, 10});
        EXPECT_EQ(gui_nb_bips(), bips + 1);
        palette_deposer(b, w, point{10, 10});
        EXPECT_EQ(gui_nb_bips(), bips + 1);
        fermer(PAL_TABLES);
    });
    EXPECT_TRUE(r.corps_execute);
    EXPECT_EQ(r.statut, 0);
}

TEST(Palettes, ZoomToolsSendTheirCommandsByButton)
{
    qor_run r = lancer([] {
        scene s;
        ASSERT_NE(s.f, nullptr);
        fenetre outils = palette_fenetre(PAL_OUTILS);
        ASSERT_NE(outils, 0u);
        zoom_commande(s.f, 32);
        ASSERT_EQ(s.f->zoom_normal, 0);
        /* Right button: Normal Size. */
        simul_outil(outils, 1, 2021, 1, 0);
        EXPECT_EQ(s.f->zoom_normal, 1);
        EXPECT_EQ(s.f->zoom, (point{1, 1}));
        /* Left button: Enlarge, one step back towards normal. */
        zoom_commande(s.f, 32);
        zoom_commande(s.f, 32);
        const point reduit = s.f->zoom, attendu = zoom_calculer(s.f, 31);
        simul_outil(outils, 1, 2021, 0, 0);
        EXPECT_NE(s.f->zoom, reduit);
        EXPECT_EQ(s.f->zoom, attendu);
        /* Neither became a current tool. */
        EXPECT_NE(s.f->outil_b1.id, 2021);
        EXPECT_NE(s.f->outil_b2.id, 2021);
    });
    EXPECT_TRUE(r.corps_execute);
}

TEST(Palettes, ZoomToolsAreUsableOnlyWhereTheWindowCanZoom)
{
    qor_run r = lancer([] {
        scene s;
        ASSERT_NE(s.f, nullptr);
        fenetre outils = palette_fenetre(PAL_OUTILS);
        ASSERT_NE(outils, 0u);
        /* The work-mode palette, hidden in the standard mode, follows too. */
        ouvrir(PAL_DB, s.f);
        fenetre db = palette_fenetre(PAL_DB);
        ASSERT_NE(db, 0u);
        auto etat = [&] {
            return std::vector<int>{dlg_is_enable_curseur(outils, 1, 2010), dlg_is_enable_curseur(outils, 1, 2021),
                                    dlg_is_enable_curseur(db, 1, 2405), dlg_is_enable_curseur(db, 1, 2411)};
        };
        /* Zoom Out, Zoom In: at normal size only the first, between both, at the fit only the second. */
        ASSERT_EQ(s.f->zoom_normal, 1);
        EXPECT_EQ(etat(), (std::vector<int>{1, 0, 1, 0}));
        zoom_commande(s.f, 32);
        ASSERT_EQ(s.f->zoom_normal, 0);
        ASSERT_EQ(s.f->zoom_ajuste, 0);
        EXPECT_EQ(etat(), (std::vector<int>{1, 1, 1, 1}));
        /* A disabled tool's click does nothing: Zoom Out at the fit. */
        zoom_commande(s.f, 33);
        ASSERT_EQ(s.f->zoom_ajuste, 1);
        EXPECT_EQ(etat(), (std::vector<int>{0, 1, 0, 1}));
        const point ajuste = s.f->zoom;
        simul_outil(outils, 1, 2010, 0, 0);
        EXPECT_EQ(s.f->zoom, ajuste);
        /* Undo gives the tools back with the zoom. */
        bd_log_undo(s.f->base);
        EXPECT_EQ(etat(), (std::vector<int>{1, 1, 1, 1}));
        /* A palette opened later starts in the window's state. */
        fermer(PAL_OUTILS);
        zoom_commande(s.f, 33);
        ouvrir(PAL_OUTILS, s.f);
        outils = palette_fenetre(PAL_OUTILS);
        ASSERT_NE(outils, 0u);
        EXPECT_EQ(etat(), (std::vector<int>{0, 1, 0, 1}));
        /* Another diagram window brought forward shows its own zoom. */
        ii d2 = diagramme_ajouter(s.b, s.m, 1);
        fen_repres_garde g2(fen_repres_get(&d2));
        ASSERT_NE(g2.get(), nullptr);
        ASSERT_NE(g2.get()->fenetre, 0u);
        simul_activer(g2.get()->fenetre);
        ASSERT_EQ(g2.get()->zoom_normal, 1);
        EXPECT_EQ(etat(), (std::vector<int>{1, 0, 1, 0}));
        simul_activer(s.f->fenetre);
        EXPECT_EQ(etat(), (std::vector<int>{0, 1, 0, 1}));
    });
    EXPECT_TRUE(r.corps_execute);
}

TEST(Palettes, TheWorkModeAndTheSchemaCategoryChooseTheShownPalettes)
{
    qor_run r = lancer([] {
        scene s;
        ASSERT_NE(s.f, nullptr);
        for (uint32_t n : {PAL_OUTILS, PAL_SUPER_TABLES, PAL_DB, PAL_SV}) ouvrir(n, s.f);
        auto montree = [](uint32_t n) { return palette_fenetre(n) && fen_est_montre(palette_fenetre(n)); };
        /* Activating a diagram window in the standard mode: its tools and the Super-Tables only. */
        simul_activer(s.f->fenetre);
        EXPECT_TRUE(montree(PAL_OUTILS));
        EXPECT_TRUE(montree(PAL_SUPER_TABLES));
        EXPECT_FALSE(montree(PAL_DB));
        EXPECT_FALSE(montree(PAL_SV));
        struct cas {
            uint32_t mode, categorie;
            bool outils, super_tables, db, sv;
        } cas_[] = {
            {MODE_NEWERA, 0, false, false, false, false},
            {MODE_NEWERA, 1, false, false, true, false},
            {MODE_NEWERA, 2, false, true, false, true},
            {0, 2, true, true, false, false},
        };
        const meta_attr* categorie = dg::attr("repres_velq", "s_categorie");
        for (const cas& c : cas_) {
            SCOPED_TRACE(testing::Message() << c.mode << "/" << c.categorie);
            {
                bd_log_garde t(s.f->base, "category");
                dg::ecrire_entier(s.f->base, &s.f->repres, categorie, c.categorie);
                t.fin();
            }
            mode_travail = c.mode;
            palettes_selon_mode(s.f);
            EXPECT_EQ(montree(PAL_OUTILS), c.outils);
            EXPECT_EQ(montree(PAL_SUPER_TABLES), c.super_tables);
            EXPECT_EQ(montree(PAL_DB), c.db);
            EXPECT_EQ(montree(PAL_SV), c.sv);
        }
        /* The Pointer of QOR Tools on button 1; NewEra on a database schema hides that palette,
        ** and the buttons' tools go to the shown palette that has them. */
        fen_outil_changer(s.f, 1, PAL_OUTILS, 2011);
        {
            bd_log_garde t(s.f->base, "category");
            dg::ecrire_entier(s.f->base, &s.f->repres, categorie, 1);
            t.fin();
        }
        mode_travail = MODE_NEWERA;
        palettes_selon_mode(s.f);
        fen_outils_remettre(s.f);
        EXPECT_EQ(s.f->outil_b1.id, 2406);
        EXPECT_EQ(outil_palette(s.f->outil_b1), PAL_DB);
        mode_travail = 0;
    });
    EXPECT_TRUE(r.corps_execute);
    EXPECT_EQ(r.statut, 0);
}

TEST(Palettes, VariantsStoreTheirValuesAndButtonsFollowClosedPalettes)
{
    for (int32_t i = 0; i < 4; ++i) {
        static const int32_t ligne[4] = {0, 2, 1, 1}, tri[4] = {1, 0, 1, 2};
        EXPECT_EQ(variante_ligne(i), ligne[i]) << i;
        EXPECT_EQ(variante_tri(i), tri[i]) << i;
    }
    qor_run r = lancer([] {
        scene s;
        ASSERT_NE(s.f, nullptr);
        fenetre outils = palette_fenetre(PAL_OUTILS);
        ASSERT_NE(outils, 0u);
        /* Left double-clicks walk the connector's variants: Angular, Curved, Right-Angled. */
        EXPECT_EQ(s.f->outils.connecteur_ligne, 0u);
        const uint32_t attendus[3] = {2, 1, 0};
        for (uint32_t attendu : attendus) {
            simul_outil(outils, 1, 2014, 0, 1);
            EXPECT_EQ(s.f->outils.connecteur_ligne, attendu);
        }
        EXPECT_EQ(s.f->outil_b1.id, 2014);
        EXPECT_EQ(dlg_get_curseur(outils, 1, 1), 2014);

        /* A Pointer on button 1; QOR Tools closes: the first shown palette with a Pointer takes over
        ** (the DB palette, which the standard mode keeps hidden, shown as NewEra shows it). */
        fen_montrer(palette_fenetre(PAL_DB), 1);
        simul_outil(outils, 1, 2011, 0, 0);
        EXPECT_EQ(s.f->outil_b1.id, 2011);
        fermer(PAL_OUTILS);
        EXPECT_EQ(s.f->outil_b1.id, 2406);
        EXPECT_EQ(outil_palette(s.f->outil_b1), PAL_DB);

        /* A rectangle of Drawing Tools; with that palette closed no palette has the kind. */
        ouvrir(PAL_DESSIN, s.f);
        simul_outil(palette_fenetre(PAL_DESSIN), 1, 9011, 0, 0);
        EXPECT_EQ(s.f->outil_b1.id, 9011);
        EXPECT_EQ(outil_genre_de(s.f->outil_b1), 9u);
        fermer(PAL_DESSIN);
        EXPECT_EQ(s.f->outil_b1.id, 0);
        ouvrir(PAL_OUTILS, s.f);
    });
    EXPECT_TRUE(r.corps_execute);
}

TEST(Palettes, TooltipsFollowEqualKeysAndIncludedLists)
{
    qor_run r = lancer([] {
        struct cas {
            const char* cle;
            uint32_t liste;
            const char* attendu;
        } const table[] = {
            {"C2013", 21097, "Table"},
            {"C2201", 21097, "Comment"},         /* "=notice", found in the included 9111 */
            {"C2202", 21097, "Reorder Columns"}, /* "=C2005" */
            {"C2408", 21097, "Zoom Out"},        /* "=C2010", then "=zoomout" */
            {"C2131", 21097, "Curved Connector"},
            {"C9016", 9110, "Curved Line"},
            {"I7", 9120, "Transparency"},
            {"C9999", 21097, nullptr},
            {"C2013", 9110, nullptr},
        };
        for (const cas& c : table) {
            char t[64] = "?";
            const int trouve = bulle_texte(t, sizeof t, c.cle, c.liste);
            EXPECT_EQ(trouve, c.attendu ? 1 : 0) << c.cle;
            if (c.attendu) {
                EXPECT_STREQ(t, c.attendu) << c.cle;
            }
        }
        char petit[5];
        EXPECT_EQ(bulle_texte(petit, sizeof petit, "C2013", 21097), 1);
        EXPECT_STREQ(petit, "Tabl");
    });
    EXPECT_TRUE(r.corps_execute);
}

TEST(Palettes, ColoringStoresTheHalfwayComponentBelowItAndPickupOnEmptySpaceResets)
{
    qor_run r = lancer([] {
        scene s;
        ASSERT_NE(s.f, nullptr);
        fenetre w = couleurs_fenetre();
        ASSERT_NE(w, 0u);
        EXPECT_FALSE(fen_est_montre(w));
        ii fig = figure_ajouter(s.f, rect{1000, -4000, 3000, -2000});
        /* The frame swatch is the target; a cell of 0x8000 red becomes the frame colour. */
        couleur_cellule_set(w, 3, couleur{0x8000, 10, 0x8000});
        simul_casier(w, 1, 3);
        selection_poser(s.b, {}, {fig});
        EXPECT_EQ(coloriage_outil(s.f, point{2000, -3000}, 0), 1);
        EXPECT_EQ(couleur_de(s.b, fig, "couleur"), (couleur{0x7FFF, 10, 0x7FFF}));
        EXPECT_EQ(dg::lire_bool(s.b, &fig, ag("coul_active"), false), true);

        /* Coloring on empty space beeps and changes nothing. */
        const int bips = gui_nb_bips();
        EXPECT_EQ(coloriage_outil(s.f, point{15000, -20000}, 0), 0);
        EXPECT_EQ(gui_nb_bips(), bips + 1);

        /* Transparency turns the frame off; Color Pickup on empty space brings the defaults back. */
        simul_casier(w, 1, 9);
        simul_presser(w, 7);
        int cadre_on = 1, fond_on = 0, texte_on = 0;
        couleurs_lire(w, nullptr, nullptr, nullptr, &cadre_on, nullptr, nullptr);
        EXPECT_EQ(cadre_on, 0);
        const point vide{15000, -20000};
        pipette_outil(s.f, &vide, 0, nullptr, 0);
        couleur cadre{1, 1, 1}, fond{}, texte{1, 1, 1};
        couleurs_lire(w, &cadre, &fond, &texte, &cadre_on, &fond_on, &texte_on);
        EXPECT_EQ(cadre, (couleur{0, 0, 0}));
        EXPECT_EQ(fond, (couleur{255, 255, 255}));
        EXPECT_EQ(texte, (couleur{0, 0, 0}));
        EXPECT_EQ(cadre_on + fond_on + texte_on, 3);

        /* Transparency with the text swatch as target beeps. */
        simul_presser(w, 4);
        simul_presser(w, 7);
        EXPECT_EQ(gui_nb_bips(), bips + 2);
        /* Closing hides; the colours stay. */
        simul_casier(w, 1, 12);
        fen_montrer(w, 1);
        simul_fermer(w);
        EXPECT_EQ(couleurs_fenetre(), w);
        EXPECT_FALSE(fen_est_montre(w));
        couleurs_lire(w, nullptr, nullptr, &texte, nullptr, nullptr, nullptr);
        EXPECT_EQ(texte, (couleur{0, 0, 255}));
    });
    EXPECT_TRUE(r.corps_execute);
}

TEST(Palettes, CopyOfOneFreeTextOffersPictureAndTextAndPastedTextIsAFreeText)
{
    qor_run r = lancer([] {
        scene s(0);
        ASSERT_NE(s.f, nullptr);
        contexte_module* c = qor_ctx();
        ii g = texte_libre_ajouter(s.f, "Hello", rect{1000, -3000, 5000, -2000});
        selection_poser(s.b, {g});
        EXPECT_EQ(dessin_copier(s.f, 0), 1);
        EXPECT_EQ(clipboard_get_format(c, PP_TEXTE), 1);
        EXPECT_EQ(clipboard_get_format(c, PP_IMAGE), 1);
        hmem h = clipboard_get(c, PP_TEXTE);
        ASSERT_NE(h, 0u);
        EXPECT_STREQ(static_cast<const char*>(mm_ptr(c, h)), "Hello");
        mm_decr_refc(c, h);
        const uint32_t image = clipboard_get(c, PP_IMAGE);
        ASSERT_NE(image, 0u);
        rect cadre{};
        pict_get_rect(image, &cadre);
        EXPECT_GT(cadre.x2 - cadre.x1, 0);
        pict_detruire(image);

        /* Paste takes the text: a second free text with the same words. */
        dessin_coller(s.f);
        std::vector<std::string> v = textes_libres(s.m);
        std::sort(v.begin(), v.end());
        EXPECT_EQ(v, (std::vector<std::string>{"Hello", "Hello"}));

        /* A picture alone pastes as a picture object of its size. */
        clipboard_vider(c);
        port_h port = 0;
        port_ouvrir(c, &port, PORT_IMAGE);
        rect carre{0, -1000, 1000, 0};
        rect_fill(port, &carre);
        uint32_t dessin = 0;
        port_fermer(port, &dessin);
        clipboard_set(c, PP_IMAGE, dessin);
        pict_detruire(dessin);
        dessin_coller(s.f);
        size_t images = 0;
        ii o{};
        ii_enum e;
        ii_enum_debut(s.b, &e, 0, &s.d, attr("diagramme", "les_rep_graphique"), &o);
        while (ii_enum_suivant(&e)) {
            uint32_t n = 0;
            dg::lire_entier(s.b, &o, ag("type_role"), &n);
            if (n == TYPE_RG_IMAGE) ++images;
        }
        ii_enum_fin(&e);
        EXPECT_EQ(images, 1u);
    });
    EXPECT_TRUE(r.corps_execute);
    EXPECT_EQ(r.statut, 0);
}

TEST(Palettes, ClipboardBytesThatAreNotAPictureGiveNone)
{
    qor_run r = lancer([] {
        contexte_module* c = qor_ctx();
        port_h port = 0;
        port_ouvrir(c, &port, PORT_IMAGE);
        rect carre{0, -500, 500, 0};
        rect_fill(port, &carre);
        uint32_t dessin = 0;
        port_fermer(port, &dessin);
        std::vector<uint8_t> octets = clipboard_image_emballer(dessin);
        pict_detruire(dessin);
        ASSERT_GT(octets.size(), size_t(PICT_ENTETE));
        const uint32_t bonne = clipboard_image_lire(octets.data(), octets.size());
        EXPECT_NE(bonne, 0u);
        pict_detruire(bonne);
        std::vector<uint8_t> tronquee(octets.begin(), octets.end() - 1);
        EXPECT_EQ(clipboard_image_lire(tronquee.data(), tronquee.size()), 0u);
        octets[0] = 'X';
        EXPECT_EQ(clipboard_image_lire(octets.data(), octets.size()), 0u);
        EXPECT_EQ(clipboard_image_lire(nullptr, 0), 0u);
    });
    EXPECT_TRUE(r.corps_execute);
}

TEST(Palettes, PageSearchNumbersDownEachColumn)
{
    qor_run r = lancer([] {
        scene s(0);
        ASSERT_NE(s.f, nullptr);
        {
            bd_log_garde t(s.b, "sheet");
            dg::ecrire_point(s.b, &s.d, attr("diagramme", "page"), point{20000, 30000});
            dg::ecrire_point(s.b, &s.d, attr("diagramme", "nb_page"), point{3, 2});
            t.fin();
        }
        /* Page 4 of 3 x 2: second column, second row down from the drawing's edge. */
        auto grille = std::make_unique<fen_repres>();
        grille->nb_pages = point{3, 2};
        grille->page = point{20000, 30000};
        grille->dessin = rect{0, -60000, 60000, 0};
        EXPECT_EQ(page_rect_calculer(grille.get(), 4), (rect{20000, -60000, 40000, -30000}));
        EXPECT_EQ(page_rect_calculer(grille.get(), 1), (rect{0, -30000, 20000, 0}));
        EXPECT_EQ(page_rect_calculer(grille.get(), 6), (rect{40000, -60000, 60000, -30000}));
        /* The sheet's own page numbers agree on the window's grid, whatever it grew to. */
        const rect p4 = page_rect_calculer(s.f, 4);
        int32_t page = 0;
        page_du_point(&page, point{(p4.x1 + p4.x2) / 2, (p4.y1 + p4.y2) / 2}, &s.d);
        EXPECT_EQ(page, 4);

        /* The dialog: 0 and one past the count leave OK disabled; 4 goes there. */
        bool ok_zero = true, ok_sept = true;
        const std::string trop = std::to_string(s.f->nb_pages.x * s.f->nb_pages.y + 1);
        gui_repondre_dialogue([&](fenetre dlg) {
            simul_saisir(dlg, 4, "0");
            ok_zero = dlg_est_actif_item(dlg, 1) != 0;
            simul_saisir(dlg, 4, trop.c_str());
            ok_sept = dlg_est_actif_item(dlg, 1) != 0;
            simul_saisir(dlg, 4, "4");
            simul_presser(dlg, 1);
        });
        page_chercher_dlg(s.f);
        EXPECT_FALSE(ok_zero);
        EXPECT_FALSE(ok_sept);

        /* Drawing Size's bounds: the objects' pages at least, whole pages of the largest sheet at most. */
        taille_dessin t{};
        t.page = point{21590, 27940};
        t.objets = rect{0, -30000, 25000, 0};
        point mini{}, maxi{};
        taille_dessin_bornes(t, &mini, &maxi);
        EXPECT_EQ(mini, (point{2, 2}));
        EXPECT_EQ(maxi, (point{1091200 / 21590, 825600 / 27940}));
        t.objets = rect{};
        taille_dessin_bornes(t, &mini, &maxi);
        EXPECT_EQ(mini, (point{1, 1}));
    });
    EXPECT_TRUE(r.corps_execute);
}

TEST(Palettes, AProjectKeepsItsComponentRowsWhileLoaded)
{
    qor_run r = lancer([] {
        modele m = modele_creer(0, 0);
        casier_projet* b = casier_projet_bloc(m.base, &m.projet);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(vec_get_nb(qor_ctx(), b->lignes), 0u);
    });
    EXPECT_TRUE(r.corps_execute);
    /* The block and its rows were released with the project. */
    EXPECT_EQ(r.blocs_restants, 0u);
}
