/*
** Table boxes on the display-less backend: the Table and View tools, the
** texts a box draws under the display options (key markers, domains, types,
** lengths, NULL), the sizes the engine measures (highlight, overflow, the
** fit), item paths and hits, copies, duplicate numbering and deletion, the
** presentation of a second diagram of the same schema, showing a table
** among its boxes, and a SuperView's table list.
*/
#include "boite_test.h"

#include "modeller/commands/commandes.h"
#include "modeller/screens/ecran.h"

#include "platform/base/gui/dlg.h"
#include "platform/base/gui/fen_requetes.h"
#include "platform/base/gui/liste.h"
#include "platform/base/str_dyn.h"
#include "platform/base/sys_temps.h"
#include "platform/base/val_types.h"

#include <algorithm>
#include <regex>

using namespace essai;

namespace {

ii table_seule(bd_base* b, const ii& schema, std::string* nom = nullptr)
{
    ii t{};
    ii_enum e;
    ii_enum_debut(b, &e, II_ENUM_COMP, &schema, mf::comp("table"), &t);
    bool une = ii_enum_suivant(&e);
    ii_enum_fin(&e);
    if (une && nom) *nom = texte(b, t, "table", "nom");
    return t;
}

std::vector<ii> boites(bd_base* b, const ii& table) { return membres(b, table, "table", "les_rg_table"); }

point centre(const rect& r) { return point{(r.x1 + r.x2) / 2, (r.y1 + r.y2) / 2}; }

}  // namespace

/* The Table tool makes one table and one box, centred on the click, selected
** alone and measured; the View tool makes a view. */
TEST(BoiteTable, TableAndViewToolsMakeOneMeasuredSelectedBox)
{
    qor_run r = lancer([] {
        scene_boites s;
        ASSERT_NE(s.f->fenetre, 0u);
        const point pt{6000, -6000};
        ASSERT_EQ(objet_creer_au_point(s.f, pt, 0, 0), 1);
        std::string nom;
        ii t = table_seule(s.b, s.m.schema, &nom);
        EXPECT_EQ(nom, "Table-1");
        std::vector<ii> v = boites(s.b, t);
        ASSERT_EQ(v.size(), 1u);
        const rect r = s.surf_de(v[0]);
        EXPECT_LE(std::abs(centre(r).x - pt.x), 1);
        EXPECT_LE(std::abs(centre(r).y - pt.y), 1);
        EXPECT_NE(largeur(r), 3000) << "the new box was measured when the unit ended";
        EXPECT_TRUE(selectionne(s.b, s.graphique(v[0])));
        /* Measuring again changes nothing. */
        {
            bd_log_garde tr(s.b, "fit");
            boite_contenu_dessiner(s.f, &v[0], BOITE_TAILLE, nullptr, nullptr, nullptr);
            tr.fin();
        }
        EXPECT_EQ(s.surf_de(v[0]), r);
        EXPECT_TRUE(contient(s.textes(), "Table-1"));

        ASSERT_EQ(objet_creer_au_point(s.f, point{12000, -6000}, 0, 1), 1);
        EXPECT_FALSE(selectionne(s.b, s.graphique(v[0]))) << "the new box is selected alone";
        uint32_t vues = 0;
        ii x{};
        ii_enum e;
        ii_enum_debut(s.b, &e, II_ENUM_COMP, &s.m.schema, mf::comp("table"), &x);
        while (ii_enum_suivant(&e)) vues += valeur_texte(x, "table", "est_vue") == "1";
        ii_enum_fin(&e);
        EXPECT_EQ(vues, 1u);
    });
    EXPECT_TRUE(r.corps_execute);
    EXPECT_EQ(r.statut, 0);
}

/* What the columns show follows the display options, re-measured on each change. */
TEST(BoiteTable, ColumnTextsFollowTheDisplayOptions)
{
    qor_run r = lancer([] {
        scene_boites s;
        ii client{}, commande{}, boite{};
        std::vector<ii> cc, kc;
        {
            bd_log_garde tr(s.b, "tables");
            client = s.table("CLIENT", {"ID"}, &cc);
            commande = s.table("COMMANDE", {"NO", "CLIENT_ID", "NOTE"}, &kc);
            ii type = s.ajouter("type_base"), domaine = s.ajouter("domaine");
            lier(s.b, type, "type_base", "le_projet", s.m.projet);
            ii sgbd{};
            bdut_add(s.b, &sgbd, mf::comp("sgbd"));
            texte_poser(s.b, sgbd, "sgbd", "nom", "TEST");
            lier(s.b, sgbd, "sgbd", "le_projet", s.m.projet);
            lier(s.b, type, "type_base", "le_sgbd", sgbd);
            lier(s.b, domaine, "domaine", "le_projet", s.m.projet);
            texte_poser(s.b, type, "type_base", "nom", "VARCHAR");
            texte_poser(s.b, domaine, "domaine", "nom", "Money");
            lier(s.b, domaine, "domaine", "le_type_base", type);
            lier(s.b, kc[2], "colonne", "le_domaine", domaine);
            entier_poser(s.b, kc[2], "colonne", "longueur", 10);
            for (const ii& c : kc) entier_poser(s.b, c, "colonne", "null_poss", 0);
            entier_poser(s.b, kc[2], "colonne", "null_poss", 1);
            ii direction = s.relier(commande, client, 2);
            s.cle(client, CLE_IDENTIFIANTE, 0, {cc[0]});
            s.cle(commande, CLE_IDENTIFIANTE, 0, {kc[0], kc[1]});
            s.cle(commande, CLE_ETRANGERE, 2, {kc[1]}, &direction);
            tr.fin();
        }
        boite = s.boite(commande, rect{2000, -9000, 5000, -5000});
        s.reglage("s_no_dir_mon", 1);
        for (const char* o : {"s_domaine_montre", "s_type_montre", "s_longueur_montre", "s_nul_poss_montre"})
            s.reglage(o, 1);
        std::vector<std::string> t = s.textes();
        for (const char* attendu : {"COMMANDE", "<0>", "FK2", "CLIENT_ID", "NOTE", "Money", "VARCHAR", "(10)", "NOT NULL", "NULL"})
            EXPECT_TRUE(contient(t, attendu)) << attendu;
        const int32_t large = largeur(s.surf_de(boite));

        /* Without NULL options, no NULL text and a narrower box. */
        s.reglage("s_nul_poss_montre", 0);
        t = s.textes();
        EXPECT_FALSE(contient(t, "NULL"));
        EXPECT_LT(largeur(s.surf_de(boite)), large);
        /* Key numbers off: the foreign-key marker without its number. */
        s.reglage("s_no_dir_mon", 0);
        t = s.textes();
        EXPECT_FALSE(contient(t, "FK2"));
        EXPECT_TRUE(contient(t, "FK"));
        /* Foreign keys only: the column that is neither key is not listed. */
        s.reglage("s_colonne_montre", 0);
        t = s.textes();
        EXPECT_FALSE(contient(t, "NOTE"));
        EXPECT_TRUE(contient(t, "CLIENT_ID"));

        /* Indexes hidden: zone 2 and its separator are off; actions keep zone 1's. */
        presentation* p = fen_presentation_charger(s.f);
        ASSERT_NE(p, nullptr);
        ASSERT_GE(p->zones.size(), 4u);
        s.reglage("s_action_montre", 1);
        s.textes();
        EXPECT_FALSE(p->zones[2].active);
        EXPECT_TRUE(p->zones[1].ligne);
        s.reglage("s_action_montre", 0);
        s.textes();
        EXPECT_FALSE(p->zones[1].ligne);
    });
    EXPECT_TRUE(r.corps_execute);
    EXPECT_EQ(r.statut, 0);
}

/* Sizes: the highlight widens a box by 2 x 81 instead of 2 x 27; rows that do
** not fit are cut until the fit message enlarges the box; paths and hits. */
TEST(BoiteTable, SizesOverflowFitItemPathsAndHits)
{
    qor_run r = lancer([] {
        scene_boites s;
        ii t{};
        std::vector<ii> cols;
        {
            bd_log_garde tr(s.b, "table");
            t = s.table("STOCK", {"ARTICLE", "DEPOT", "QUANTITE", "DERNIERE_LIGNE"}, &cols);
            tr.fin();
        }
        ii boite = s.boite(t, rect{2000, -9000, 5000, -5000});
        const rect normal = s.surf_de(boite);
        {
            bd_log_garde tr(s.b, "highlight");
            entier_poser(s.b, s.graphique(boite), "rep_graphique", "est_evidence", 1);
            tr.fin();
        }
        EXPECT_EQ(largeur(s.surf_de(boite)) - largeur(normal), 2 * (81 - 27));
        {
            bd_log_garde tr(s.b, "plain");
            entier_poser(s.b, s.graphique(boite), "rep_graphique", "est_evidence", 0);
            tr.fin();
        }
        EXPECT_EQ(s.surf_de(boite), normal);

        /* Squeezed: the last rows are cut. */
        {
            bd_log_garde tr(s.b, "squeeze");
            const ii g = s.graphique(boite);
            dg::ecrire_rect(s.b, &g, ag("surf"),
                            rect{normal.x1, normal.y2 - hauteur(normal) / 2, normal.x2, normal.y2});
            tr.fin();
        }
        std::vector<std::string> textes = s.textes();
        EXPECT_TRUE(contient(textes, "STOCK"));
        EXPECT_FALSE(contient(textes, "DERNIERE_LIGNE"));
        {
            bd_log_garde tr(s.b, "fit");
            msg_ajuster m{MSG_AJUSTER, nullptr, s.f};
            ii g = s.graphique(boite);
            m.objet = &g;
            EXPECT_EQ(zoq_obj_rg_table(&boite, reinterpret_cast<intptr_t*>(&m)), 1);
            tr.fin();
        }
        EXPECT_EQ(largeur(s.surf_de(boite)), largeur(normal));
        EXPECT_EQ(hauteur(s.surf_de(boite)), hauteur(normal)) << "the fit keeps the squeezed box's centre";
        textes = s.textes();
        EXPECT_TRUE(contient(textes, "DERNIERE_LIGNE"));

        /* Item paths, asked of the window as the external command interface does:
        ** the box's key, then counts in braces, references of zones, rows and cells
        ** in the shared form of object references; a refusal leaves the output. */
        char cle[64] = {};
        {
            bd_valeur v{};
            const ii g = s.graphique(boite);
            bdut_consulter(s.b, &g, ag("cle"), &v);
            ts_to_str(qor_ctx(), cle, bd_val(&v));
        }
        str_dyn sortie = str_dyn_init(qor_ctx(), nullptr);
        auto demander = [&](uint32_t genre, const std::string& reste) {
            str_dyn_shorten(qor_ctx(), sortie, 0);
            str_dyn_cat(qor_ctx(), sortie, "before");
            const std::string chemin = std::string(cle) + "/" + reste;
            int r = fen_chemin_objet(s.f->fenetre, genre, chemin.c_str(), sortie);
            return std::pair{r, std::string(str_dyn_get_texte(qor_ctx(), sortie))};
        };
        const std::string rect_re = R"(\{-?\d+,-?\d+,-?\d+,-?\d+\},\{-?\d+,-?\d+,-?\d+,-?\d+\})";
        struct cas {
            uint32_t genre;
            std::string chemin;
            int reponse;
            std::string attendu;    /* a pattern of the whole answer */
        };
        const cas chemins[] = {
            {0, "", 1, R"(\{2\})"},
            {1, "", 0, "before"},
            {0, "[0]", 0, "before"},
            {1, "[0]", 1, R"(\{"1",)" + rect_re + R"(,"a\.rg_table\.le_table"\})"},
            {0, "2/", 1, R"(\{4\})"},
            {1, "2/[3]", 1, R"(\{"3",)" + rect_re + R"(,"a\.table\.les_colonne"\})"},
            {0, "2/0/", 1, R"(\{\d+\})"},
            {1, "2/0/[0]", 1, R"(\{"0",)" + rect_re + R"(,"a\.[a-z_]+\.[a-z_]+"\})"},
            {1, "9/[0]", 0, "before"},
            {1, "2/7/[0]", 0, "before"},
            {0, "a/b/c/d", 0, "before"},
            {1, std::string(241, '1'), 0, "before"},
        };
        for (const cas& c : chemins) {
            SCOPED_TRACE(c.chemin);
            auto [r, texte] = demander(c.genre, c.chemin);
            EXPECT_EQ(r, c.reponse);
            EXPECT_TRUE(std::regex_match(texte, std::regex(c.attendu))) << texte;
        }
        str_dyn_free(qor_ctx(), sortie);

        /* A hit on the third column row answers that column; the row list agrees. */
        std::vector<boite_ligne> lignes = boite_lignes_lire(s.f, &boite);
        const boite_ligne* troisieme = nullptr;
        for (const boite_ligne& l : lignes)
            if (l.occurrence.objet == cols[2].objet) troisieme = &l;
        ASSERT_NE(troisieme, nullptr);
        point pt{(troisieme->r.x1 + troisieme->r.x2) / 2, (troisieme->r.y1 + troisieme->r.y2) / 2};
        boite_item item;
        EXPECT_EQ(boite_contenu_dessiner(s.f, &boite, BOITE_TOUCHER, &pt, nullptr, &item), 1);
        EXPECT_EQ(item.occurrence.objet, cols[2].objet);
        EXPECT_EQ(item.sequence_zone, 2u);
        boite_item ligne;
        EXPECT_EQ(boite_contenu_dessiner(s.f, &boite, BOITE_LIGNE, &pt, nullptr, &ligne), 1);
        EXPECT_EQ(ligne.occurrence.objet, cols[2].objet);
        EXPECT_EQ(ligne.dessus.objet, cols[1].objet);
        std::vector<boite_ligne>* v = nullptr;
        EXPECT_EQ(vec_trouver_noter(&ligne, &v), 1);
        EXPECT_EQ(v, ligne.lignes);
        boite_contenu_dessiner(s.f, &boite, BOITE_LIBERER, nullptr, nullptr, &ligne);
        EXPECT_EQ(ligne.lignes, nullptr);
    });
    EXPECT_TRUE(r.corps_execute);
    EXPECT_EQ(r.statut, 0);
}

/* Copies lie 500 right and 500 down; a table twice in a diagram reads
** "name (2/2)"; deleting its only box deletes the table. */
/* A box a model file stores across the whole plane, either way round, or at its edge: Adjust Size
** lays its contents out in an interior of no width or of the plane's, and Default Size takes the
** default about its centre; each gives a rectangle. */
TEST(BoiteTable, ABoxAcrossThePlaneIsMeasuredIntoARectangle)
{
    qor_run r = lancer([] {
        scene_boites s;
        ii boite{};
        {
            bd_log_garde t(s.b, "table");
            boite = s.boite(s.table("CLIENT", {"ID", "NOM"}), rect{2000, -8000, 8000, -2000});
            t.fin();
        }
        const ii g = s.graphique(boite);
        const rect cas[] = {{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN},
                            {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX},
                            {INT32_MIN, INT32_MIN, INT32_MIN + 10, INT32_MIN + 10}};
        for (const rect& c : cas) {
            SCOPED_TRACE(c.x1);
            surf_importer(s.b, g, c);
            {
                bd_log_garde t(s.b, "adjust");
                ajuster(s.f, g);
                t.fin();
            }
            const rect apres = s.surf_de(boite);
            EXPECT_LE(apres.x1, apres.x2);
            EXPECT_LE(apres.y1, apres.y2);

            /* Default Size of the selection, from the box's right-click menu. */
            surf_importer(s.b, g, c);
            selection_poser(s.b, {g});
            symboles_action(s.f, 101);
            const rect defaut = s.surf_de(boite);
            EXPECT_LE(defaut.x1, defaut.x2);
            EXPECT_LE(defaut.y1, defaut.y2);
        }
    });
    EXPECT_EQ(r.statut, 0);
}

TEST(BoiteTable, CopyNumberingAndDeletion)
{
    qor_run r = lancer([] {
        {
            /* A diagram without a window: boxes keep the rectangles they are given. */
            scene_boites cachee(0);
            ii t{};
            {
                bd_log_garde tr(cachee.b, "table");
                t = cachee.table("T", {"A"});
                tr.fin();
            }
            ii boite = cachee.boite(t, rect{0, -4000, 3000, 0});
            EXPECT_EQ(cachee.surf_de(boite), (rect{0, -4000, 3000, 0}));
            ii copie = boite;
            intptr_t m[2] = {11, reinterpret_cast<intptr_t>(&copie)};
            EXPECT_EQ(zoq_obj_rg_table(&boite, m), 1);
            ASSERT_NE(copie.objet, boite.objet);
            EXPECT_EQ(cachee.surf_de(copie), (rect{500, -4500, 3500, -500}));
            EXPECT_TRUE(selectionne(cachee.b, cachee.graphique(copie)));
            EXPECT_FALSE(selectionne(cachee.b, cachee.graphique(boite)));
        }
        scene_boites s;
        ii t{};
        {
            bd_log_garde tr(s.b, "table");
            t = s.table("DOUBLE", {"A"});
            tr.fin();
        }
        ii un = s.boite(t, rect{2000, -9000, 5000, -5000});
        ii deux = s.boite(t, rect{9000, -9000, 12000, -5000});
        EXPECT_EQ(valeur_texte(un, "rg_table", "no_duplicata"), "1");
        EXPECT_EQ(valeur_texte(deux, "rg_table", "no_duplicata"), "2");
        EXPECT_EQ(valeur_texte(deux, "rg_table", "nb_duplicata"), "2");
        EXPECT_TRUE(contient(s.textes(), "DOUBLE (2/2)"));

        /* Deleting one of two keeps the table and renumbers the other. */
        {
            bd_log_garde tr(s.b, "delete");
            intptr_t m[1] = {MSG_DETRUIRE};
            EXPECT_EQ(zoq_obj_rg_table(&deux, m), 1);
            ii g = s.graphique(deux);
            bdut_detruire(s.b, &deux);
            bdut_detruire(s.b, &g);
            tr.fin();
        }
        EXPECT_TRUE(bd_pii_existe(s.b, &t));
        EXPECT_NE(valeur_texte(un, "rg_table", "nb_duplicata"), "2") << "alone again";
        EXPECT_TRUE(contient(s.textes(), "DOUBLE"));
        EXPECT_FALSE(contient(s.textes(), "DOUBLE (")) << "a box alone reads its name only";
        {
            bd_log_garde tr(s.b, "delete");
            intptr_t m[1] = {MSG_DETRUIRE};
            EXPECT_EQ(zoq_obj_rg_table(&un, m), 0) << "the table went with its last box";
            tr.fin();
        }
        EXPECT_FALSE(bd_pii_existe(s.b, &t));
    });
    EXPECT_TRUE(r.corps_execute);
    EXPECT_EQ(r.statut, 0);
}

/* Boxes are numbered per diagram: a table shown twice in each of two
** diagrams has two boxes numbered 1 and two numbered 2, and both commit. */
TEST(BoiteTable, CopiesInTwoDiagramsAreNumberedInEach)
{
    qor_run r = lancer([] {
        scene_boites s;
        ii t{};
        {
            bd_log_garde tr(s.b, "table");
            t = s.table("DOUBLE", {"A"});
            tr.fin();
        }
        ii d2 = diagramme_ajouter(s.b, s.m, 1);
        fen_repres_garde g2(fen_repres_get(&d2));
        std::vector<ii> boites;
        for (fen_repres* f : {s.f, g2.get()}) {
            for (int32_t x : {2000, 9000}) {
                rect r{x, -9000, x + 3000, -5000};
                ii boite{};
                repres_creer(&t, f, nullptr, &r, &boite);
                ASSERT_TRUE(bd_pii_existe(s.b, &boite));
                boites.push_back(boite);
            }
        }
        const char* attendu[] = {"1", "2", "1", "2"};
        for (size_t i = 0; i < boites.size(); ++i) {
            EXPECT_EQ(valeur_texte(boites[i], "rg_table", "no_duplicata"), attendu[i]) << "box " << i;
            EXPECT_EQ(valeur_texte(boites[i], "rg_table", "nb_duplicata"), "2") << "box " << i;
        }
    });
    EXPECT_TRUE(r.corps_execute);
    EXPECT_EQ(r.statut, 0);
}

/* Each diagram of a schema gets a presentation of its own: the second one
** used to find the first one's by name and be left without any. */
TEST(BoiteTable, SecondDiagramOfASchemaGetsItsOwnPresentation)
{
    qor_run r = lancer([] {
        scene_boites s;
        ii d2 = diagramme_ajouter(s.b, s.m, 0);
        ii c1 = suivre(s.b, s.d, "diagramme", "le_contenu"), c2 = suivre(s.b, d2, "diagramme", "le_contenu");
        ASSERT_FALSE(ii_est_nul(&c1));
        ASSERT_FALSE(ii_est_nul(&c2));
        EXPECT_NE(c1.objet, c2.objet);
        EXPECT_EQ(texte(s.b, c1, "contenu", "nom"), "Standard");
        EXPECT_NE(texte(s.b, c2, "contenu", "nom"), "Standard");
        for (const ii& c : {c1, c2}) {
            uint32_t nb = 0;
            bdut_nb_voisins(s.b, &c, attr("contenu", "les_zone"), &nb);
            EXPECT_EQ(nb, 4u);
        }
        /* A box of the second diagram lays out like one of the first. */
        fen_repres_garde g2(fen_repres_get(&d2));
        ASSERT_NE(g2.get(), nullptr);
        presentation* p = fen_presentation_charger(g2.get());
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->zones.size(), 4u);
    });
    EXPECT_TRUE(r.corps_execute);
    EXPECT_EQ(r.statut, 0);
}

/* Showing a table (code 14) shows its only box at once; with several, the one
** the user picks in the duplicates' chooser, unhidden, selected and in view. */
TEST(BoiteTable, ShowingATableChoosesAmongItsBoxes)
{
    qor_run r = lancer([] {
        scene_boites s;
        ii t{};
        {
            bd_log_garde tr(s.b, "tables");
            t = s.table("DOUBLE", {"X"});
            tr.fin();
        }
        const ii g1 = s.graphique(s.boite(t, rect{2000, -9000, 6000, -5000}));
        intptr_t montrer[3] = {14, 0, 0};
        gui_journal_effacer();
        EXPECT_EQ(zoq_obj_table(&t, montrer), 1);
        EXPECT_TRUE(selectionne(s.b, g1));
        for (const gui_trace& x : gui_journal()) EXPECT_NE(x.genre, "dialogue") << "one box needs no choice";

        /* A second box on the third page across, hidden. */
        const ii g2 = s.graphique(s.boite(t, rect{2 * 21590 + 2000, -9000, 2 * 21590 + 6000, -5000}));
        {
            bd_log_garde tr(s.b, "hide");
            entier_poser(s.b, g2, "rep_graphique", "est_cache", 1);
            entier_poser(s.b, g2, "rep_graphique", "est_select", 0);
            tr.fin();
        }
        int32_t page = 0;
        page_du_point(&page, centre(surf(s.b, g2)), &s.d);
        std::vector<std::vector<std::string>> lignes;
        std::vector<std::string> titres;
        auto lire = [&](fenetre d) {
            lignes.clear();
            for (int32_t i = 0; i < liste_get_nb(d, 4); ++i) {
                std::vector<std::string> l;
                for (int k = 0; k < 3; ++k) {
                    char t[256] = "";
                    liste_get_texte(d, 4, i, k, t, sizeof t);
                    l.push_back(t);
                }
                lignes.push_back(l);
            }
            titres = {dlg_libelle(d, 5), dlg_libelle(d, 6), dlg_libelle(d, 7)};
        };
        /* Cancelled: nothing changes. */
        gui_repondre_dialogue([&](fenetre d) {
            lire(d);
            simul_presser(d, 2);
        });
        EXPECT_EQ(zoq_obj_table(&t, montrer), 1);
        EXPECT_TRUE(selectionne(s.b, g1));
        EXPECT_TRUE(dg::lire_bool(s.b, &g2, ag("est_cache"), false));
        ASSERT_EQ(lignes.size(), 2u);
        EXPECT_EQ(titres, (std::vector<std::string>{"Name", "Dupl.", "Page"}));
        EXPECT_EQ(lignes[0], (std::vector<std::string>{"DOUBLE", "1", "1"}));
        EXPECT_EQ(lignes[1], (std::vector<std::string>{"DOUBLE", "2", std::to_string(page)}));

        /* The second one chosen: unhidden (the user is told), the only one selected, in view. */
        gui_repondre_dialogue([&](fenetre d) {
            simul_liste_choisir(d, 4, 1);
            simul_presser(d, 1);
        });
        gui_repondre_alerte(REP_OK);
        gui_journal_effacer();
        EXPECT_EQ(zoq_obj_table(&t, montrer), 1);
        EXPECT_TRUE(selectionne(s.b, g2));
        EXPECT_FALSE(selectionne(s.b, g1));
        EXPECT_FALSE(dg::lire_bool(s.b, &g2, ag("est_cache"), true));
        bool averti = false;
        for (const gui_trace& x : gui_journal()) averti = averti || x.texte == "The concept was hidden.";
        EXPECT_TRUE(averti);
        rect vue{};
        ASSERT_TRUE(dg::lire_rect(s.b, &s.d, dg::attr("diagramme", "port"), &vue));
        const point c = centre(surf(s.b, g2));
        EXPECT_TRUE(rect_pt_in(&vue, &c)) << "the view moved onto the chosen box";
    });
    EXPECT_TRUE(r.corps_execute);
    EXPECT_EQ(r.statut, 0);
}

/* A SuperView's window lists its tables from the master: the one-to-many
** chain a level deeper each, the one-to-one neighbours as such.  Boxes read
** their letter from it, and a neighbour lists only the columns it hands on
** to the chain when the window asks for that. */
TEST(BoiteTable, SuperViewListMarksAndFiltersTheBoxes)
{
    qor_run r = lancer([] {
        scene_boites s;
        ii maitre{}, detail{}, voisin{}, isole{};
        std::vector<ii> cm, cd, cv;
        {
            bd_log_garde tr(s.b, "superview");
            entier_poser(s.b, s.m.schema, "repres_velq", "s_categorie", 2);
            maitre = s.table("ORDERS", {"ORDER_ID"}, &cm);
            detail = s.table("LINES", {"LINE_ID", "PRODUCT_CODE"}, &cd);
            voisin = s.table("PRODUCT", {"CODE", "LABEL"}, &cv);
            isole = s.table("ALONE", {"Z"});
            entier_poser(s.b, maitre, "table", "est_maitresse", 1);
            /* ORDERS has many LINES; a LINE has one PRODUCT. */
            const ii vers_lignes = s.relier(maitre, detail, 1);
            texte_poser(s.b, vers_lignes, "direction", "conn_max", "N");
            const ii vers_produit = s.relier(detail, voisin, 2);
            texte_poser(s.b, vers_produit, "direction", "conn_max", "1");
            /* PRODUCT.CODE is copied into LINES.PRODUCT_CODE. */
            const ii source = s.cle(voisin, 6, 0, {cv[0]});
            const ii cible = s.cle(detail, 7, 0, {cd[1]});
            const ii ms = suivre(s.b, source, "combinaison", "les_comb_coln"),
                     mc = suivre(s.b, cible, "combinaison", "les_comb_coln");
            lier(s.b, mc, "comb_coln", "le_comb_coln_cv", ms);
            tr.fin();
        }
        std::vector<superview_ligne> v;
        EXPECT_EQ(superview_tables_collecter(s.b, &s.m.schema, &v), 3u);
        auto rang = [&](const ii& t) -> const superview_ligne* { return superview_ligne_trouver(v.data(), uint32_t(v.size()), t.objet); };
        ASSERT_TRUE(rang(maitre) && rang(detail) && rang(voisin));
        EXPECT_EQ(rang(maitre)->niveau, 0u);
        EXPECT_NE(rang(maitre)->appartenance, 0u);
        EXPECT_EQ(rang(detail)->niveau, 1u);
        EXPECT_NE(rang(detail)->appartenance, 0u);
        EXPECT_EQ(rang(voisin)->niveau, 1u);
        EXPECT_EQ(rang(voisin)->appartenance, 0u) << "reached one-to-one: a neighbour";
        EXPECT_EQ(rang(isole), nullptr);

        for (const ii& t : {maitre, detail, voisin, isole}) s.boite(t, rect{2000, -9000, 6000, -5000});
        mode_travail |= MODE_NEWERA;
        s.reglage("s_neighor_copied", 1);
        std::vector<std::string> textes = s.textes();
        mode_travail &= ~uint32_t(MODE_NEWERA);
        EXPECT_TRUE(std::find(textes.begin(), textes.end(), "M") != textes.end());
        EXPECT_TRUE(std::find(textes.begin(), textes.end(), "L") != textes.end());
        EXPECT_TRUE(std::find(textes.begin(), textes.end(), "N") != textes.end());
        EXPECT_TRUE(contient(textes, "CODE")) << "copied into the chain";
        EXPECT_FALSE(contient(textes, "LABEL")) << "a neighbour's other columns stay out";
        EXPECT_TRUE(contient(textes, "Z")) << "a table off the list lists its columns";

        /* Another master: the list follows, and a second master leaves none. */
        {
            bd_log_garde tr(s.b, "master");
            entier_poser(s.b, voisin, "table", "est_maitresse", 1);
            tr.fin();
        }
        EXPECT_EQ(superview_tables_collecter(s.b, &s.m.schema, &v), 0u);
        EXPECT_TRUE(contient(s.textes(), "LABEL")) << "without a list the neighbour is an ordinary table";
    });
    EXPECT_TRUE(r.corps_execute);
    EXPECT_EQ(r.statut, 0);
}

/* The description of a box (its popup's Description, a double-click) opens
** the table's screen, at the page that lists its columns when the click was
** on neither the name nor an index; the table's own description opens the
** same screen.  The meta-model's screens are the generated ones. */
TEST(BoiteTable, TheDescriptionOfABoxOpensItsTablesScreen)
{
    qor_run r = lancer([] {
        scene_boites s;
        ASSERT_EQ(objet_creer_au_point(s.f, point{6000, -6000}, 0, 0), 1);
        ii t = table_seule(s.b, s.m.schema);
        std::vector<ii> v = boites(s.b, t);
        ASSERT_EQ(v.size(), 1u);
        ASSERT_EQ(ecrans_ouverts_nb(), 0u);
        msg_point m{};
        m.message = MSG_DESCRIPTION;
        ii g = s.graphique(v[0]);
        graphique_message(s.b, &g, reinterpret_cast<intptr_t*>(&m));
        ASSERT_EQ(ecrans_ouverts_nb(), 1u) << "a screen, not a beep";
        const meta_ecran* e = ecran_ecran_defaut(mf::comp("table"));
        hmem h = 0;
        ASSERT_EQ(ecran_chercher(&h, e, nullptr, {{ecran_table_primaire(e), 1, &t}}), 1) << "the table's, on the table";
        ecran_vue vue{};
        ASSERT_EQ(ecran_donnees_lire(h, &vue), 1);
        EXPECT_EQ(vue.page_courante, ecran_page_de_liste(e, mf::comp("colonne")));

        /* The table's own description: the same screen comes forward. */
        intptr_t treize[8] = {13};
        comp_envoyer(s.b, mf::comp("table"), &t, treize);
        EXPECT_EQ(ecrans_ouverts_nb(), 1u);
        ecrans_liberer_tous();

        /* In the NewEra work mode the schema's kind decides: a database schema's
        ** screen, none for a schema of no NewEra kind, and none on a SuperView
        ** for a table its window does not list. */
        mode_travail |= MODE_NEWERA;
        struct cas {
            int32_t categorie;
            size_t ecrans;
            uint32_t bips;
        };
        for (const cas& x : {cas{-1, 0, 1}, cas{4, 0, 1}, cas{1, 1, 0}, cas{2, 0, 1}}) {
            SCOPED_TRACE(x.categorie);
            /* A new schema's category is null. */
            if (x.categorie >= 0) {
                bd_log_garde tr(s.b, "category");
                entier_poser(s.b, s.m.schema, "repres_velq", "s_categorie", uint32_t(x.categorie));
                tr.fin();
            }
            const uint32_t bips = sys_beep_compte();
            graphique_message(s.b, &g, reinterpret_cast<intptr_t*>(&m));
            EXPECT_EQ(ecrans_ouverts_nb(), x.ecrans);
            EXPECT_EQ(sys_beep_compte(), bips + x.bips);
            ecrans_liberer_tous();
        }
        mode_travail &= ~uint32_t(MODE_NEWERA);
    });
    EXPECT_TRUE(r.corps_execute);
    EXPECT_EQ(r.statut, 0);
}
