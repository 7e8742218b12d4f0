/*
** Free texts and pictures: in-place editing ended by the window's event
** (new, changed, emptied), the edited text not drawn meanwhile, the font
** applied to selected texts or to the diagram's default, fitting a text to
** its content, and the graphic a drawing made through the
** repository receives.
*/
#include "graphiques_test.h"
#include "modeller/modelfile/fichier_commandes.h"

#include "platform/base/gui/gui_script.h"
#include "platform/base/val_types.h"

#include <algorithm>

using namespace essai;

namespace {

using scene = scene_diagramme;

/* The diagram's graphic occurrences showing a concept. */
std::vector<ii> objets(const scene& s, uint32_t type)
{
    std::vector<ii> v;
    ii g{};
    ii_enum e;
    ii_enum_debut(s.b, &e, 0, &s.d, attr("diagramme", "les_rep_graphique"), &g);
    while (ii_enum_suivant(&e))
        if (numero(s.b, g) && [&] { uint32_t n = 0; dg::lire_entier(s.b, &g, ag("type_role"), &n); return n; }() == type) v.push_back(g);
    ii_enum_fin(&e);
    return v;
}

ii texte_de(bd_base* b, const ii& g) { return suivre(b, suivre(b, g, "rep_graphique", "le_role"), "rg_text_libre", "le_texte_libre"); }

fonte fonte_de(bd_base* b, const ii& t, bool* nul = nullptr)
{
    bd_valeur v{};
    bdut_consulter(b, &t, attr("texte_libre", "fonte"), &v);
    fonte p{};
    if (nul) *nul = (v.flags & BD_VAL_NUL) != 0;
    if (!(v.flags & BD_VAL_NUL)) {
        val_fonte vf{};
        std::memcpy(&vf, bd_val(&v), sizeof vf);
        fonte_set(&p, vf.nom ? static_cast<const char*>(mm_ptr(qor_ctx(), vf.nom)) : "", int32_t(vf.taille), vf.style);
    }
    bd_mem_incr_decr(b->ctx, &v, 0);
    return p;
}

bool texte_dessine(fen_repres* f, const std::string& t)
{
    fen_invalide(f->fenetre);
    fen_peindre(f->fenetre);
    for (const primitive& p : gui_enregistrement(f->fenetre))
        if (p.genre == PRIM_TEXTE && p.texte.find(t) != std::string::npos) return true;
    return false;
}

point taille(const rect& r) { return {r.x2 - r.x1, r.y2 - r.y1}; }

}  // namespace

TEST(Textes, EditingInPlaceCreatesChangesAndRemovesFreeTexts)
{
    qor_run r = lancer([] {
        scene s;
        ASSERT_NE(s.f->fenetre, 0u);
        /* An empty new text creates nothing. */
        ASSERT_EQ(texte_editer(s.f, point{4000, -4000}, 0), 1);
        EXPECT_TRUE(fen_texte_actif(s.f->fenetre));
        texte_editer_fin(s.f);
        EXPECT_FALSE(fen_texte_actif(s.f->fenetre));
        EXPECT_TRUE(objets(s, TYPE_RG_TEXTE).empty());

        /* Typed text (the free-text tool) becomes a free text over the editor's rectangle, in its font. */
        ASSERT_EQ(dessin_outil(s.f, point{4000, -4000}, 0, 5), 1);
        simul_texte_saisir(s.f->fenetre, "Orders\nby month");
        rect editeur{};
        fonte p{};
        fen_get_texte(s.f->fenetre, nullptr, 0, &p, &editeur);
        texte_editer_fin(s.f);
        auto v = objets(s, TYPE_RG_TEXTE);
        ASSERT_EQ(v.size(), 1u);
        const ii g = v[0], t = texte_de(s.b, g);
        EXPECT_EQ(texte(s.b, t, "texte_libre", "texte"), "Orders\nby month");
        EXPECT_EQ(surf(s.b, g).x1, editeur.x1);
        EXPECT_EQ(surf(s.b, g).y2, editeur.y2);
        EXPECT_STREQ(fonte_de(s.b, t).nom, p.nom);
        EXPECT_TRUE(selectionne(s.b, g));
        EXPECT_TRUE(texte_dessine(s.f, "Orders"));

        /* Reopened: unselected, the stored text in the editor, not drawn by the diagram meanwhile. */
        const rect avant = surf(s.b, g);
        const point dedans{(avant.x1 + avant.x2) / 2, (avant.y1 + avant.y2) / 2};
        ASSERT_EQ(texte_editer(s.f, dedans, 0), 1);
        char tampon[64] = "";
        fen_get_texte(s.f->fenetre, tampon, sizeof tampon);
        EXPECT_STREQ(tampon, "Orders\nby month");
        EXPECT_FALSE(selectionne(s.b, g));
        EXPECT_EQ(texte_edite(&g, s.f->fenetre), 1);
        EXPECT_FALSE(texte_dessine(s.f, "Orders"));
        simul_texte_saisir(s.f->fenetre, "Sales");
        /* Ended as a save ends it: window event 27 to the windows with an open editor. */
        fen_textes_valider(s.f);
        EXPECT_FALSE(fen_texte_actif(s.f->fenetre));
        EXPECT_EQ(texte(s.b, t, "texte_libre", "texte"), "Sales");
        EXPECT_EQ(objets(s, TYPE_RG_TEXTE).size(), 1u);
        EXPECT_TRUE(texte_dessine(s.f, "Sales"));

        /* Message 9 opens it too; emptied, its graphic goes. */
        msg_point m9{MSG_POINT_1, s.f->fenetre, dedans, dedans, s.f};
        graphique_message(s.b, &g, reinterpret_cast<intptr_t*>(&m9));
        ASSERT_TRUE(fen_texte_actif(s.f->fenetre));
        simul_texte_saisir(s.f->fenetre, "");
        texte_editer_fin(s.f);
        EXPECT_FALSE(bd_pii_existe(s.b, &g));
        EXPECT_TRUE(objets(s, TYPE_RG_TEXTE).empty());
    });
    EXPECT_TRUE(r.corps_execute);
}

TEST(Textes, DrawingsMadeThroughTheRepositoryGetTheirGraphic)
{
    qor_run r = lancer([] {
        scene s;
        ASSERT_NE(s.f->fenetre, 0u);
        ii ligne{}, figure{}, cartouche{}, texte_l{}, image{};
        {
            bd_log_garde t(s.b, "drawings");
            const std::pair<ii*, const char*> faits[] = {
                {&ligne, "ligne"}, {&figure, "figure"}, {&cartouche, "cartouche"}, {&texte_l, "texte_libre"}, {&image, "image"}};
            for (auto& [o, c] : faits) {
                bdut_add(s.b, o, mf::comp(c));
                lier(s.b, *o, c, "le_repres_velq", s.f->repres);
            }
            entier_poser(s.b, figure, "figure", "categorie", FORME_OVALE);
            texte_poser(s.b, texte_l, "texte_libre", "texte", "Draft");
            t.fin();
        }
        rect vu{};
        g_get_rect(fen_get_port(s.f->fenetre), &vu);
        const point c{(vu.x1 + vu.x2) / 2, (vu.y1 + vu.y2) / 2};

        auto l = objets(s, 23100);
        ASSERT_EQ(l.size(), 1u);
        EXPECT_EQ(points(s.b, l[0]), (std::vector<point>{{c.x - 1000, c.y - 1000}, {c.x + 1000, c.y + 1000}}));
        auto fg = objets(s, 23000);
        ASSERT_EQ(fg.size(), 1u);
        const rect rf = surf(s.b, fg[0]);
        EXPECT_EQ(taille(rf).x, 2000);
        EXPECT_EQ(taille(rf).y, 2000);
        EXPECT_EQ(rf.x1, c.x - 1000);
        auto ca = objets(s, 22400);
        ASSERT_EQ(ca.size(), 1u);
        EXPECT_EQ(surf(s.b, ca[0]).x1, 1000);
        EXPECT_EQ(surf(s.b, ca[0]).y2, -1000);
        EXPECT_TRUE(objets(s, TYPE_RG_IMAGE).empty());   /* a picture has no default size */

        /* The free text took the window's default font and its text's size. */
        auto tx = objets(s, TYPE_RG_TEXTE);
        ASSERT_EQ(tx.size(), 1u);
        bool nul = true;
        const fonte p = fonte_de(s.b, texte_l, &nul);
        EXPECT_FALSE(nul);
        EXPECT_STREQ(p.nom, s.f->fonte_defaut.police.nom);
        EXPECT_EQ(p.taille, s.f->fonte_defaut.police.taille);
        const point attendu = texte_mesurer(fen_get_port(s.f->fenetre), s.f->fonte_defaut.police, "Draft");
        EXPECT_GT(attendu.x, 0);
        EXPECT_EQ(taille(surf(s.b, tx[0])).x, attendu.x);
        EXPECT_EQ(taille(surf(s.b, tx[0])).y, attendu.y);

        /* Each drawing numbered, and a tool's drawing gets no second graphic. */
        uint32_t n = 0;
        EXPECT_TRUE(dg::lire_entier(s.b, &ligne, attr("ligne", "numero"), &n));
        dessin_outil(s.f, point{8000, -8000}, 0, 12);
        EXPECT_EQ(objets(s, 22400).size(), 2u);
    });
    EXPECT_TRUE(r.corps_execute);
}

TEST(Textes, FontCommandAndFittingToContent)
{
    qor_run r = lancer([] {
        scene s;
        ASSERT_NE(s.f->fenetre, 0u);
        std::vector<ii> t(2);
        for (size_t i = 0; i < t.size(); ++i) {
            bd_log_garde x(s.b, "text");
            bdut_add(s.b, &t[i], mf::comp("texte_libre"));
            lier(s.b, t[i], "texte_libre", "le_repres_velq", s.f->repres);
            texte_poser(s.b, t[i], "texte_libre", "texte", i ? "Second text" : "First");
            x.fin();
        }
        auto g = objets(s, TYPE_RG_TEXTE);
        ASSERT_EQ(g.size(), 2u);
        std::sort(g.begin(), g.end(), [&](const ii& a, const ii& b) { return numero(s.b, a) < numero(s.b, b); });
        const rect r0 = surf(s.b, g[0]), r1 = surf(s.b, g[1]);

        /* Display > Free Text Font offers the font dialog; the headless one is cancelled: nothing changes. */
        selection_poser(s.b, {g[0], g[1]});
        EXPECT_EQ(texte_fonte_choisir(s.f), 0);
        fen_evt commande{};
        commande.w[0] = EV_COMMANDE;
        commande.w[1] = 1037;
        EXPECT_EQ(fm_send(s.f->fenetre, &commande), 1);
        EXPECT_EQ(fonte_de(s.b, t[0]).taille, s.f->fonte_defaut.police.taille);

        /* Two selected texts: both take the font, each refitted keeping its top-left corner. */
        fonte grande{};
        fonte_set(&grande, "Serif", 24, FONTE_GRAS);
        ASSERT_EQ(texte_fonte_appliquer(s.f, grande), 1);
        for (size_t i = 0; i < 2; ++i) {
            const fonte p = fonte_de(s.b, t[i]);
            EXPECT_EQ(p.taille, 24);
            EXPECT_EQ(p.style, uint32_t(FONTE_GRAS));
            const rect avant = i ? r1 : r0, apres = surf(s.b, g[i]);
            EXPECT_EQ(apres.x1, avant.x1);
            EXPECT_EQ(apres.y2, avant.y2);
            EXPECT_GT(taille(apres).x, taille(avant).x);
            EXPECT_GT(taille(apres).y, taille(avant).y);
            const point m = texte_mesurer(fen_get_port(s.f->fenetre), grande, i ? "Second text" : "First");
            EXPECT_EQ(taille(apres).x, m.x);
        }

        /* Message 21 after the text changed. */
        {
            bd_log_garde x(s.b, "text");
            texte_poser(s.b, t[0], "texte_libre", "texte", "First\nsecond line");
            x.fin();
        }
        msg_ajuster m21{MSG_AJUSTER, &g[0], s.f};
        const rect avant = surf(s.b, g[0]);
        graphique_message(s.b, &g[0], reinterpret_cast<intptr_t*>(&m21));
        const rect apres = surf(s.b, g[0]);
        EXPECT_EQ(apres.x1, avant.x1);
        EXPECT_EQ(apres.y2, avant.y2);
        EXPECT_GT(taille(apres).x, taille(avant).x);
        EXPECT_GT(taille(apres).y, taille(avant).y);

        /* None selected: the window's default free-text font changes. */
        selection_poser(s.b, {}, {g[0], g[1]});
        fonte petite{};
        fonte_set(&petite, "Mono", 8, 0);
        ASSERT_EQ(texte_fonte_appliquer(s.f, petite), 1);
        EXPECT_STREQ(s.f->fonte_defaut.police.nom, "Mono");
        EXPECT_EQ(fonte_de(s.b, t[1]).taille, 24);
    });
    EXPECT_TRUE(r.corps_execute);
}
