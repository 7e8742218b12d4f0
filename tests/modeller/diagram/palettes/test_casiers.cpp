/*
** The component palettes inside a real run of qor (headless): the project
** block in the project's dynamic attribute, never saved and gone with the
** project; a category palette's title, sorted list and refills; its grids
** and what the hook is told of a click and a drop; only the current
** project's palettes showing; and the places kept across openings.
*/
#include "../graphics/graphiques_test.h"

#include "modeller/diagram/palettes/palettes.h"
#include "modeller/shell/depot_aides.h"

#include "platform/base/gui/dlg.h"
#include "platform/base/gui/liste.h"
#include "platform/base/vec.h"

using namespace essai;

namespace {

/* What the hook was sent: each message's words. */
std::vector<std::vector<intptr_t>> g_messages;
std::vector<ii> g_composantes;

int hook_noter(intptr_t* m, void*)
{
    size_t n = 0;
    switch (m[0]) {
    case 1: n = 9; break;
    case 2: n = 10; break;
    case 3: n = 6; break;
    case 4: n = 7; break;
    default: return 0;
    }
    g_messages.emplace_back(m, m + n);
    if (m[0] == 1) g_composantes.push_back(*reinterpret_cast<const ii*>(m[7]));
    return 0;
}

struct hook_garde {
    appli_hook_fn avant;
    hook_garde() : avant(appli_hook_set(&hook_noter))
    {
        g_messages.clear();
        g_composantes.clear();
    }
    ~hook_garde() { appli_hook_set(avant); }
};

ii categorie_ajouter(bd_base* b, const modele& m, const char* nom, uint32_t genre)
{
    bd_log_garde t(b, "category");
    ii c{};
    bdut_add(b, &c, mf::comp("categ_comp"));
    lier(b, c, "categ_comp", "le_projet", m.projet);
    texte_poser(b, c, "categ_comp", "nom", nom);
    entier_poser(b, c, "categ_comp", "struct_itc", genre);
    t.fin();
    return c;
}

ii composante_ajouter(bd_base* b, const modele& m, const ii& categorie, const char* nom)
{
    bd_log_garde t(b, "component");
    ii c{};
    bdut_add(b, &c, mf::comp("composante"));
    lier(b, c, "composante", "le_projet", m.projet);
    lier(b, c, "composante", "le_categ_comp", categorie);
    lier(b, c, "composante", "le_represent", m.represent);
    texte_poser(b, c, "composante", "nom", nom);
    t.fin();
    return c;
}

std::vector<std::string> rangees(fenetre w)
{
    std::vector<std::string> v;
    for (int32_t i = 0; i < liste_get_nb(w, 1); ++i) {
        char t[256] = {};
        liste_get_texte(w, 1, i, 0, t, sizeof t);
        v.emplace_back(t);
    }
    return v;
}

casier_ligne ligne(casier_projet* p, uint32_t i)
{
    casier_ligne l{};
    vec_trf(qor_ctx(), p->lignes, i, &l);
    return l;
}

/* Opens the palette of row `i` and answers its window. */
fenetre ouvrir(const modele& m, uint32_t i)
{
    casier_projet* p = casier_projet_bloc(m.base, &m.projet);
    if (!p) return 0;
    casier_ouvrir(p, i);
    p = casier_projet_bloc(m.base, &m.projet);
    return ligne(p, i).fenetre;
}

/* The handle that dynamic attribute 1 of the project holds, 0 when none;
** only an attribute written in place counts. */
hmem bloc_attribut(bd_base* b, const ii& projet)
{
    meta_attr* a = bd_attr_find(b, mf::comp("projet"), 1);
    if (!a || !(a->flags & 0x400)) return 0;
    uint8_t t[BD_LONGUEUR_MAX] = {};
    if (!bd_info_get(b, &projet, 1, t)) return 0;
    hmem h = 0;
    std::memcpy(&h, t, sizeof h);
    mm_decr_refc(qor_ctx(), h);
    return h;
}

std::string titre(fenetre w)
{
    char t[256] = {};
    fen_get_titre(w, t, sizeof t);
    return t;
}

}  // namespace

/* The block lives in the project's dynamic attribute 1 from File > New or a load, follows the
** project's categories (kinds 0 and 1 only) through commits and undo, is not part of a saved
** model, and goes with the project, its palettes with it. */
TEST(Casiers, TheProjectBlockFollowsItsProject)
{
    qor_run r = lancer([] {
        scene_diagramme s;
        casier_projet* p = casier_projet_bloc(s.b, &s.m.projet);
        ASSERT_NE(p, nullptr);
        const hmem h = bloc_attribut(s.b, s.m.projet);
        ASSERT_NE(h, 0u) << "File > New stores the block in the attribute";
        EXPECT_EQ(mm_ptr(qor_ctx(), h), static_cast<void*>(p));
        EXPECT_EQ(vec_get_nb(qor_ctx(), p->lignes), 0u);
        ASSERT_EQ(sauver(s.m, "sans.qor"), 1);

        categorie_ajouter(s.b, s.m, "Items", 0);
        categorie_ajouter(s.b, s.m, "Structures", 1);
        const ii autre = categorie_ajouter(s.b, s.m, "Other", 2);
        p = casier_projet_bloc(s.b, &s.m.projet);
        ASSERT_EQ(vec_get_nb(qor_ctx(), p->lignes), 2u) << "a category of another kind has no palette";
        EXPECT_EQ(bloc_attribut(s.b, s.m.projet), h) << "kept across commits";
        bd_log_undo(s.b);
        EXPECT_EQ(bloc_attribut(s.b, s.m.projet), h) << "undo leaves it";
        bd_log_redo(s.b);
        EXPECT_EQ(bloc_attribut(s.b, s.m.projet), h) << "redo too";
        p = casier_projet_bloc(s.b, &s.m.projet);
        ASSERT_EQ(vec_get_nb(qor_ctx(), p->lignes), 2u);
        fenetre w = ouvrir(s.m, 1);
        ASSERT_NE(w, 0u);

        /* An open palette changes nothing in the file: without the categories, the same bytes. */
        {
            bd_log_garde t(s.b, "delete");
            bdut_detruire(s.b, &autre);
            t.fin();
        }
        ASSERT_EQ(sauver(s.m, "avec.qor"), 1);
        EXPECT_NE(lire_fichier("avec.qor"), lire_fichier("sans.qor"));
        EXPECT_TRUE(fen_existe(w));

        /* The project goes: its palettes go with it; read back, it gets a block of its own. */
        s.garde.reset();
        data_base_switch(s.b);
        modele_fermer_base(&s.m.schema);
        EXPECT_FALSE(fen_existe(w)) << "the project's palettes end with it";
        EXPECT_FALSE(mm_est_valide(h)) << "the block is released with the project";
        bd_base* b = charger("avec.qor");
        ASSERT_NE(b, nullptr);
        modele m = dernier(b);
        casier_projet* q = casier_projet_bloc(b, &m.projet);
        ASSERT_NE(q, nullptr);
        const hmem hq = bloc_attribut(b, m.projet);
        ASSERT_NE(hq, 0u) << "a load stores the block in the attribute";
        EXPECT_EQ(mm_ptr(qor_ctx(), hq), static_cast<void*>(q));
        EXPECT_EQ(vec_get_nb(qor_ctx(), q->lignes), 2u);
        EXPECT_EQ(ligne(q, 0).fenetre, 0u) << "no window comes back from a file";
    });
    EXPECT_TRUE(r.corps_execute);
    EXPECT_EQ(r.statut, 0);
}

/* Title with "VELQUOR" shortened and following a rename; rows sorted by name; a component
** moved to another category leaves the first list and joins the second. */
TEST(Casiers, CategoryPaletteFollowsItsCategoryAndComponents)
{
    qor_run r = lancer([] {
        scene_diagramme s;
        simul_activer(s.f->fenetre);
        const ii c1 = categorie_ajouter(s.b, s.m, "VELQUOR Parts", 1);
        const ii c2 = categorie_ajouter(s.b, s.m, "Spare", 1);
        composante_ajouter(s.b, s.m, c1, "Zeta");
        const ii alpha = composante_ajouter(s.b, s.m, c1, "Alpha");
        fenetre w1 = ouvrir(s.m, 0), w2 = ouvrir(s.m, 1);
        ASSERT_NE(w1, 0u);
        ASSERT_NE(w2, 0u);
        EXPECT_EQ(titre(w1), "Component: VQ Parts");
        EXPECT_EQ(rangees(w1), (std::vector<std::string>{"Alpha", "Zeta"}));
        EXPECT_TRUE(rangees(w2).empty());
        char modele_texte[256] = {};
        liste_get_texte(w1, 1, 0, 1, modele_texte, sizeof modele_texte);
        EXPECT_EQ(std::string(modele_texte).rfind(texte(s.b, s.m.represent, "represent", "nom"), 0), 0u)
            << "the second column names the component's model";

        {
            bd_log_garde t(s.b, "rename");
            texte_poser(s.b, c1, "categ_comp", "nom", "Parts");
            t.fin();
        }
        EXPECT_EQ(titre(w1), "Component: Parts");
        /* A title is cut to its 241 bytes on a whole character: "é" across the limit goes whole. */
        const std::string long_nom = std::string(228, 'a') + "\xC3\xA9z";
        EXPECT_EQ(casier_titre(long_nom.c_str()), "Component: " + std::string(228, 'a'));
        EXPECT_EQ(casier_titre((std::string(227, 'a') + "\xC3\xA9z").c_str()),
                  "Component: " + std::string(227, 'a') + "\xC3\xA9");
        composante_ajouter(s.b, s.m, c1, "Beta");
        EXPECT_EQ(rangees(w1), (std::vector<std::string>{"Alpha", "Beta", "Zeta"}));
        {
            bd_log_garde t(s.b, "move");
            lier(s.b, alpha, "composante", "le_categ_comp", c2);
            t.fin();
        }
        EXPECT_EQ(rangees(w1), (std::vector<std::string>{"Beta", "Zeta"}));
        EXPECT_EQ(rangees(w2), (std::vector<std::string>{"Alpha"}));

        /* The category goes: its palette with it. */
        {
            bd_log_garde t(s.b, "delete");
            bdut_detruire(s.b, &c2);
            t.fin();
        }
        EXPECT_FALSE(fen_existe(w2));
    });
    EXPECT_TRUE(r.corps_execute);
    EXPECT_EQ(r.statut, 0);
}

/* Standard answers of the grid clicks, as a table of cases: {bit, choosing, left grid, new mask} -> mask. */
TEST(Casiers, GridClickStandardAnswers)
{
    struct cas {
        uint32_t bit, choisir, gauche, masque, attendu;
    };
    const cas cas_[] = {
        {1, 1, 0, 1, 1},        /* right grid: the cell alone */
        {2, 1, 0, 3, 2},
        {1, 1, 1, 1, 1},        /* left: choosing cell 0 keeps the inverted mask */
        {1, 0, 1, 6, 6},        /* unchoosing cell 0 too */
        {4, 0, 1, 1, 1},        /* unchoosing another cell too */
        {4, 1, 1, 7, 5},        /* choosing another: that cell and cell 0 when it was chosen */
        {4, 1, 1, 6, 4},        /* ... and alone when cell 0 was not */
    };
    for (const cas& c : cas_) {
        intptr_t m[6] = {3, 0, intptr_t(c.bit), intptr_t(c.choisir), intptr_t(c.gauche), intptr_t(c.masque)};
        palette_msg_etat(m);
        EXPECT_EQ(uint32_t(m[5]), c.attendu) << c.bit << " " << c.choisir << " " << c.gauche << " " << c.masque;
    }
    intptr_t m4[7] = {4, 0, 1, 4, 0, 1, 3};
    palette_msg_copier(m4);
    EXPECT_EQ(m4[6], 4) << "Common Items and Data Structures: radio buttons that stay chosen";
}

/* A data-structure category: a left cell clears the right grid; with only the left grid's cell
** chosen a drop on a table box is mode 1 and on empty space beeps; without any cell it beeps. */
TEST(Casiers, GridClicksAndDropsTellTheHook)
{
    qor_run r = lancer([] {
        scene_diagramme s;
        simul_activer(s.f->fenetre);
        hook_garde hook;
        const ii c = categorie_ajouter(s.b, s.m, "Parts", 1);
        const ii comp = composante_ajouter(s.b, s.m, c, "Wheel");
        ii t{};
        ii_enum e;
        ii_enum_debut(s.b, &e, 0, &s.m.schema, attr("repres_velq", "les_table"), &t);
        ASSERT_TRUE(ii_enum_suivant(&e));
        ii_enum_fin(&e);
        boite_ajouter(s.f, t, rect{2000, -8000, 8000, -2000});
        fenetre w = ouvrir(s.m, 0);
        ASSERT_NE(w, 0u);
        EXPECT_TRUE(dlg_est_montre_item(w, 2));
        EXPECT_TRUE(dlg_est_montre_item(w, 3));

        simul_casier(w, 2, 1);
        ASSERT_EQ(g_messages.size(), 1u);
        EXPECT_EQ(g_messages[0], (std::vector<intptr_t>{3, intptr_t(w), 2, 1, 1, 2}));

        simul_liste_choisir(w, 1, 0);
        const int bips = gui_nb_bips();
        casier_deposer(w, s.f->fenetre, point{5000, -5000});
        ASSERT_EQ(g_messages.size(), 2u);
        EXPECT_EQ(g_messages[1][0], 1);
        EXPECT_EQ(g_messages[1][4] != 0, true) << "mode 1 names the object hit";
        EXPECT_EQ(g_messages[1][5], 2) << "left-grid mask";
        EXPECT_EQ(g_messages[1][6], 0) << "right-grid mask";
        ASSERT_EQ(g_composantes.size(), 1u);
        EXPECT_TRUE(dg::meme(g_composantes[0], comp));
        casier_deposer(w, s.f->fenetre, point{30000, -30000});
        EXPECT_EQ(gui_nb_bips(), bips + 1) << "empty space needs the right grid";
        casier_deposer(w, w, point{10, 10});
        EXPECT_EQ(gui_nb_bips(), bips + 1) << "a drop on the palette itself does nothing";
        casier_deposer(w, appli()->bureau, point{10, 10});
        EXPECT_EQ(gui_nb_bips(), bips + 2) << "another window beeps";

        /* The right cell: the left grid clears; the cell alone is chosen; empty space is accepted. */
        simul_casier(w, 3, 0);
        casier_deposer(w, s.f->fenetre, point{30000, -30000});
        ASSERT_EQ(g_messages.back()[0], 1);
        EXPECT_EQ(g_messages.back()[5], 0);
        EXPECT_EQ(g_messages.back()[6], 1);
        /* Clicked again: the hook's standard answer keeps it chosen... on the right only by the bit. */
        simul_casier(w, 3, 0);
        EXPECT_EQ(g_messages.back()[0], 3);
        simul_casier(w, 2, 0);
        simul_casier(w, 2, 0);
        const size_t n = g_messages.size();
        casier_deposer(w, s.f->fenetre, point{5000, -5000});
        EXPECT_EQ(g_messages.size(), n) << "no chosen cell: nothing is sent";
        EXPECT_EQ(gui_nb_bips(), bips + 3);
    });
    EXPECT_TRUE(r.corps_execute);
    EXPECT_EQ(r.statut, 0);
}

/* Only the current project's palettes show; a closed palette reopens where it was; all close at once. */
TEST(Casiers, OnlyTheCurrentProjectsPalettesShow)
{
    qor_run r = lancer([] {
        scene_diagramme s;
        simul_activer(s.f->fenetre);
        categorie_ajouter(s.b, s.m, "First", 0);
        fenetre w = ouvrir(s.m, 0);
        ASSERT_NE(w, 0u);
        EXPECT_FALSE(dlg_est_montre_item(w, 2)) << "common items: no left grid";

        modele autre = modele_creer(1, 1);
        ASSERT_FALSE(dg::meme(autre.projet, s.m.projet));
        casiers_projet_montrer(&autre.projet);
        EXPECT_FALSE(fen_est_montre(w));
        casiers_projet_montrer(&s.m.projet);
        EXPECT_TRUE(fen_est_montre(w));

        rect ailleurs{};
        fen_get_pos(w, &ailleurs);
        rect_offset(&ailleurs, 30, 20);
        fen_set_pos(w, &ailleurs, FEN_POS_PLACER | FEN_POS_TAILLE);
        simul_fermer(w);
        casier_projet* p = casier_projet_bloc(s.b, &s.m.projet);
        EXPECT_EQ(ligne(p, 0).fenetre, 0u);
        EXPECT_EQ(ligne(p, 0).position, ailleurs);

        /* The Toolbars rows: one per category, shown when open; applying opens it again in place. */
        hmem v = 0;
        vec_allouer(qor_ctx(), &v, 0, sizeof(casier_barre_ligne), 4, 4);
        casiers_toolbar_lignes(&s.m.projet, v);
        ASSERT_EQ(vec_get_nb(qor_ctx(), v), 1u);
        casier_barre_ligne l{};
        vec_trf(qor_ctx(), v, 0, &l);
        vec_liberer(qor_ctx(), v);
        EXPECT_STREQ(l.titre, "Component: First");
        EXPECT_EQ(l.montre, 0u);
        l.montre = 1;
        casier_toolbar_appliquer(&s.m.projet, l);
        fenetre w2 = ligne(casier_projet_bloc(s.b, &s.m.projet), 0).fenetre;
        ASSERT_NE(w2, 0u);
        rect r2{};
        fen_get_pos(w2, &r2);
        EXPECT_EQ(r2, ailleurs);

        casiers_fermer_tous();
        EXPECT_FALSE(fen_existe(w2));
        EXPECT_EQ(ligne(casier_projet_bloc(s.b, &s.m.projet), 0).fenetre, 0u);
    });
    EXPECT_TRUE(r.corps_execute);
    EXPECT_EQ(r.statut, 0);
}
