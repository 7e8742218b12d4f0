/*
** Attribute-bound dialogs and the Quick Edit forms on the display-less
** backend: values read into the items and written back as one undo step,
** Cancel writing nothing, a group without occurrence creating one, hidden
** values, the mandatory check; the Table form from a double-click on a box,
** the Connector form in coded-name mode, the Direction form's radios and
** rule popups, and the connectivity chooser opened from a click near an end.
*/
#include "../../relational/connectors/connecteurs_test.h"
#include "../../relational/boite_test.h"

#include "modeller/diagram/forms/attr_dlg.h"
#include "modeller/diagram/forms/formes_rapides.h"
#include "modeller/relational/relationnel.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/gui/gui_script.h"
#include "platform/base/gui/menu.h"

#include <string>

using namespace essai;

namespace {

constexpr int32_t DLG_ESSAI = 30990;

/* A small form over a table: two names, a check box, a hidden value and a name that resolves to nothing. */
void modele_essai_enregistrer()
{
    dlg_modele m;
    m.id = DLG_ESSAI;
    m.titre = "Essai";
    m.cx = 200;
    m.cy = 100;
    auto ctl = [&](int32_t id, int genre, uint32_t style = 0) {
        dlg_controle_modele c;
        c.id = id;
        c.genre = genre;
        c.style = style;
        c.cx = 80;
        c.cy = 12;
        m.controles.push_back(c);
    };
    ctl(4, CTL_EDIT);
    ctl(5, CTL_EDIT);
    ctl(6, CTL_PORTE);
    ctl(7, CTL_EDIT);
    ctl(8, CTL_TEXTE);
    ctl(1, CTL_BOUTON, STYLE_DEFAUT);
    ctl(2, CTL_BOUTON);
    dlg_modele_enregistrer(nullptr, m);
}

struct forme_essai {
    const void* nom = attr("table", "nom");
    const void* nom_code = attr("table", "nom_code");
    const void* temporaire = attr("table", "est_temporaire");
    const void* alias = attr("table", "alias");
    const void* inconnu = "pas_un_attribut";
    const void* montre = attr("table", "nom");
    attr_dlg_champ champs[6] = {
        {4, &nom, nullptr, nullptr, nullptr, nullptr, nullptr},
        {5, &nom_code, nullptr, nullptr, nullptr, nullptr, nullptr},
        {6, &temporaire, nullptr, nullptr, nullptr, nullptr, nullptr},
        {ATTR_DLG_CACHE, &alias, nullptr, nullptr, nullptr, nullptr, nullptr},
        {7, &inconnu, nullptr, nullptr, nullptr, nullptr, nullptr},
        {8, &montre, nullptr, nullptr, nullptr, nullptr, nullptr},
    };
    attr_dlg_groupe groupe{champs, 6, nullptr};
    attr_dlg_forme forme{DLG_ESSAI, 0, &groupe, 1};
};

ii table_nommee(scene_boites& s, const char* nom)
{
    bd_log_garde t(s.b, "table");
    ii x = s.table(nom, {"ID", "NOM"});
    texte_poser(s.b, x, "table", "nom_code", "CODE_1");
    texte_poser(s.b, x, "table", "alias", "AL");
    t.fin();
    return x;
}

}  // namespace

/* The items show the attributes; OK writes them in one transaction that one undo takes back;
** Cancel writes nothing; a hidden value set by the caller is written; a name that resolves to
** nothing edits a text that is never written. */
TEST(AttrDlg, ReadsWritesAsOneUndoStepAndCancelWritesNothing)
{
    qor_run r = lancer([] {
        scene_boites s;
        modele_essai_enregistrer();
        forme_essai fe;
        ii t = table_nommee(s, "CLIENT");
        ii* args[1] = {&t};

        gui_repondre_dialogue([&](fenetre dlg) {
            EXPECT_EQ(dlg_libelle(dlg, 4), "CLIENT");
            EXPECT_EQ(dlg_libelle(dlg, 5), "CODE_1");
            EXPECT_EQ(dlg_libelle(dlg, 8), "CLIENT") << "a static text shows its attribute";
            int32_t debut = -1, fin = -1;
            dlg_get_sel_boite(dlg, 4, &debut, &fin);
            EXPECT_EQ(debut, 0);
            EXPECT_GE(fin, 6) << "the first bound text is selected whole";
            simul_saisir(dlg, 4, "CHANGED");
            simul_cocher(dlg, 6, 1);
            simul_saisir(dlg, 7, "free");
            bd_valeur v{};
            attr_dlg_valeur_set(dlg, 7, &v);
            EXPECT_FALSE(v.flags & BD_VAL_NUL) << "an unresolved name still holds a text";
            bd_mem_incr_decr(qor_ctx(), &v, 0);
            bd_valeur alias{};
            alias.type = attr("table", "alias")->pmtype;
            from_str(s.b->ctx, bd_val(&alias), alias.type, "HIDDEN");
            attr_dlg_item_calc(dlg, ATTR_DLG_CACHE, &alias);
            bd_mem_incr_decr(qor_ctx(), &alias, 0);
            simul_presser(dlg, 1);
        });
        EXPECT_EQ(attr_dlg_ouvrir(s.f->fenetre, 0, 0, nullptr, nullptr, &fe.forme, args), 0);
        EXPECT_EQ(texte(s.b, t, "table", "nom"), "CHANGED");
        EXPECT_EQ(texte(s.b, t, "table", "alias"), "HIDDEN");
        EXPECT_EQ(valeur_texte(t, "table", "est_temporaire"), "1");

        bd_log_undo(s.b);
        EXPECT_EQ(texte(s.b, t, "table", "nom"), "CLIENT") << "one undo takes back the whole form";
        EXPECT_EQ(texte(s.b, t, "table", "alias"), "AL");
        EXPECT_EQ(valeur_texte(t, "table", "est_temporaire"), "0");

        gui_repondre_dialogue([&](fenetre dlg) {
            simul_saisir(dlg, 4, "NEVER");
            simul_presser(dlg, 2);
        });
        EXPECT_EQ(attr_dlg_ouvrir(s.f->fenetre, 0, 0, nullptr, nullptr, &fe.forme, args), ERR_ANNULE);
        EXPECT_EQ(texte(s.b, t, "table", "nom"), "CLIENT");
    });
    EXPECT_TRUE(r.corps_execute);
    EXPECT_EQ(r.statut, 0);
}

/* A group without occurrence shows empty items and OK creates one, handed back to the caller; a
** link control of the new group stores the identifier of the group before it. */
TEST(AttrDlg, NullGroupCreatesItsOccurrence)
{
    qor_run r = lancer([] {
        scene_boites s;
        modele_essai_enregistrer();
        const void* nom = attr("table", "nom");
        const void* schema = attr("table", "le_repres_velq");
        const attr_dlg_champ champs[2] = {{4, &nom, nullptr, nullptr, nullptr, nullptr, nullptr},
                                          {ATTR_DLG_LIEN + 0, &schema, nullptr, nullptr, nullptr, nullptr, nullptr}};
        const meta_comp* comp_table = mf::comp("table");
        const meta_comp* comp_schema = mf::comp("repres_velq");
        const attr_dlg_groupe groupes[2] = {{nullptr, 0, &comp_schema}, {champs, 2, &comp_table}};
        const attr_dlg_forme forme{DLG_ESSAI, 0, groupes, 2};
        ii sch = s.m.schema;
        ii t{};
        t.flags = II_NUL;
        ii* args[2] = {&sch, &t};
        gui_repondre_dialogue([&](fenetre dlg) {
            EXPECT_EQ(dlg_libelle(dlg, 4), "");
            simul_saisir(dlg, 4, "NEW_ONE");
            simul_presser(dlg, 1);
        });
        EXPECT_EQ(attr_dlg_ouvrir(s.f->fenetre, 0, 0, nullptr, nullptr, &forme, args), 0);
        ASSERT_FALSE(ii_est_nul(&t));
        EXPECT_EQ(texte(s.b, t, "table", "nom"), "NEW_ONE");
        EXPECT_EQ(suivre(s.b, t, "table", "le_repres_velq").objet, s.m.schema.objet);
    });
    EXPECT_EQ(r.statut, 0);
}

/* A blank text bound to a mandatory attribute gets message 5008 and keeps the dialog open. */
TEST(AttrDlg, MissingMandatoryValueKeepsTheDialogOpen)
{
    qor_run r = lancer([] {
        scene_boites s;
        modele_essai_enregistrer();
        ii t = table_nommee(s, "CLIENT");
        const void* obligatoire = attr("table", "cle_repres_velq");
        ASSERT_TRUE(static_cast<const meta_attr*>(obligatoire)->flags & 1);
        attr_dlg_champ champ{4, &obligatoire, nullptr, nullptr, nullptr, nullptr, nullptr};
        attr_dlg_groupe g{&champ, 1, nullptr};
        attr_dlg_forme forme{DLG_ESSAI, 0, &g, 1};
        ii* args[1] = {&t};
        bool ouvert = false;
        gui_journal_effacer();
        gui_repondre_dialogue([&](fenetre dlg) {
            simul_saisir(dlg, 4, " ");
            simul_presser(dlg, 1);
            ouvert = fen_existe(dlg) && attr_dlg_controle_etat(dlg, 4) >= 0;
            simul_presser(dlg, 2);
        });
        EXPECT_EQ(attr_dlg_ouvrir(s.f->fenetre, 0, 0, nullptr, nullptr, &forme, args), ERR_ANNULE);
        EXPECT_TRUE(ouvert);
        bool message = false;
        for (const gui_trace& x : gui_journal())
            if (x.genre == "alerte" && x.texte.find("must be given") != std::string::npos) message = true;
        EXPECT_TRUE(message);
    });
    EXPECT_EQ(r.statut, 0);
}

/* A double-click on a table box opens the Table form at the mouse; OK renames the table. */
TEST(FormesRapides, DoubleClickOnABoxOpensTheTableForm)
{
    qor_run r = lancer([] {
        scene_boites s;
        ii t = table_nommee(s, "CLIENT");
        ii b{};
        {
            bd_log_garde tr(s.b, "box");
            b = s.boite(t, rect{2000, -6000, 6000, -2000});
            tr.fin();
        }
        const rect rb = s.surf_de(b);
        std::string titre;
        gui_repondre_dialogue([&](fenetre dlg) {
            char tt[128] = "";
            fen_get_titre(dlg, tt, sizeof tt);
            titre = tt;
            EXPECT_EQ(dlg_libelle(dlg, 4), "CLIENT");
            EXPECT_EQ(dlg_libelle(dlg, 5), "CODE_1");
            EXPECT_EQ(dlg_libelle(dlg, 6), "AL");
            simul_saisir(dlg, 4, "CUSTOMER");
            simul_presser(dlg, 1);
        });
        /* The title row, at the top of the box. */
        simul_double_clic(s.f->fenetre, (rb.x1 + rb.x2) / 2, rb.y2 - 150);
        EXPECT_EQ(titre, "Table Quick Edit");
        EXPECT_EQ(texte(s.b, t, "table", "nom"), "CUSTOMER");
    });
    EXPECT_EQ(r.statut, 0);
}

/* In coded-name mode the Connector form is captioned "Coded Name" and shows coded names. */
TEST(FormesRapides, ConnectorFormFollowsTheNamingMode)
{
    qor_run r = lancer([] {
        scene_conn s(2);
        const ii c = connecteur_poser(s.b, s.m.schema, s.tables[0], s.tables[1]);
        const auto d = directions(s.b, c);
        {
            bd_log_garde t(s.b, "codes");
            texte_poser(s.b, c, "connecteur", "nom_code", "C_CODE");
            texte_poser(s.b, d.first, "direction", "nom_code", "D1_CODE");
            texte_poser(s.b, d.second, "direction", "nom_code", "D2_CODE");
            texte_poser(s.b, s.tables[0], "table", "nom_code", "T1_CODE");
            entier_poser(s.b, s.d, "diagramme", "s_repl_colonne", 3);
            t.fin();
        }
        ASSERT_EQ(fen_mode_nommage(s.f), 1);
        std::string legende, nom, dir1, table1;
        gui_repondre_dialogue([&](fenetre dlg) {
            legende = dlg_libelle(dlg, 3);
            nom = dlg_libelle(dlg, 4);
            dir1 = dlg_libelle(dlg, 12) + "|" + dlg_libelle(dlg, 18);
            table1 = dlg_libelle(dlg, 8) + "|" + dlg_libelle(dlg, 17);
            simul_presser(dlg, 2);
        });
        EXPECT_EQ(connecteur_edition_rapide(s.f, nullptr, &c), ERR_ANNULE);
        EXPECT_EQ(legende, "Coded Name");
        EXPECT_EQ(nom, "C_CODE");
        EXPECT_TRUE(dir1 == "D1_CODE|D2_CODE" || dir1 == "D2_CODE|D1_CODE") << dir1;
        EXPECT_NE(table1.find("T1_CODE"), std::string::npos) << table1;
    });
    EXPECT_EQ(r.statut, 0);
}

/* The Direction form: typed Min and Max choose the radio; a radio writes both; a free rule shows
** "User Defined", enabled and marked, and survives OK; a chosen rule is written. */
TEST(FormesRapides, DirectionFormRadiosAndRules)
{
    struct cas {
        const char *min, *max;
        int32_t radio;
    };
    const cas table[] = {{"1", "N", 17}, {"0", "1", 14}, {"1", "1", 15}, {"0", "N", 16}, {"2", "2", 0}, {" 1 ", "x", 17}};
    for (const cas& c : table) {
        const int32_t attendu = direction_radio_choisir(c.min, c.max);
        EXPECT_EQ(attendu, c.radio) << c.min << "/" << c.max;
    }
    qor_run r = lancer([] {
        scene_conn s(2);
        const ii c = connecteur_poser(s.b, s.m.schema, s.tables[0], s.tables[1], "0", "1", "1", "1");
        const ii d = directions(s.b, c).first;
        {
            bd_log_garde t(s.b, "rule");
            texte_poser(s.b, d, "direction", "regle_ajout", "MY OWN RULE");
            t.fin();
        }
        gui_repondre_dialogue([&](fenetre dlg) {
            EXPECT_EQ(dlg_get_choix(dlg, 14, 17), 14) << "Min 0 and Max 1 choose \"0, 1\" on opening";
            menu_h m = dlg_get_popup(dlg, 18);
            ASSERT_NE(m, 0u);
            EXPECT_TRUE(menu_est_marque(m, 12));
            EXPECT_TRUE(menu_est_actif(m, 12)) << "a free rule keeps User Defined enabled";
            menu_h m2 = dlg_get_popup(dlg, 19);
            EXPECT_FALSE(menu_est_actif(m2, 12));
            EXPECT_TRUE(menu_est_marque(m2, 1)) << "an empty rule shows blank";
            simul_saisir(dlg, 11, "1");
            simul_saisir(dlg, 12, "N");
            EXPECT_EQ(dlg_get_choix(dlg, 14, 17), 17);
            simul_saisir(dlg, 11, "2");
            simul_saisir(dlg, 12, "2");
            EXPECT_EQ(dlg_get_choix(dlg, 14, 17), 0);
            simul_presser(dlg, 16);
            EXPECT_EQ(dlg_libelle(dlg, 11), "0");
            EXPECT_EQ(dlg_libelle(dlg, 12), "N");
            fen_evt e;
            e.w[0] = EV_POPUP_COMMANDE;
            e.w[1] = 19;
            e.w[2] = 7;   /* "CASCADE" */
            fm_send(dlg, &e);
            EXPECT_TRUE(menu_est_marque(m2, 7));
            EXPECT_FALSE(menu_est_marque(m2, 1));
            simul_presser(dlg, 1);
        });
        EXPECT_EQ(direction_edition_rapide(s.f, nullptr, &d), 0);
        EXPECT_EQ(texte(s.b, d, "direction", "conn_min"), "0");
        EXPECT_EQ(texte(s.b, d, "direction", "conn_max"), "N");
        EXPECT_EQ(texte(s.b, d, "direction", "regle_ajout"), "MY OWN RULE");
        EXPECT_EQ(texte(s.b, d, "direction", "regle_modif"), "CASCADE");
    });
    EXPECT_EQ(r.statut, 0);
}

/* A click near an end of a connector opens the chooser for that end's direction, in the middle
** the Connector form; in the chooser a new cell is written and OK on the first cell writes nothing. */
TEST(FormesRapides, ConnectorClicksChooseTheFormAndTheChooserWrites)
{
    const struct {
        const char *min, *max;
        int32_t cellule;
    } cellules[] = {{"0", "1", 0}, {"1", "1", 1}, {"0", "N", 2}, {"1", "N", 3}, {"N", "N", 4}};
    for (const auto& c : cellules) EXPECT_EQ(connectivite_cellule_initiale(c.min, c.max), c.cellule) << c.min << c.max;

    qor_run r = lancer([] {
        scene_conn s(2);
        const ii c = connecteur_poser(s.b, s.m.schema, s.tables[0], s.tables[1], "1", "1", "1", "1");
        const std::vector<ii> lignes = membres(s.b, c, "connecteur", "les_rg_connecteur");
        ASSERT_FALSE(lignes.empty());
        const std::vector<point> pts = points_branche(s.b, lignes[0]);
        ASSERT_GE(pts.size(), 2u);
        /* Along the line's visible part, from box to box. */
        const point a{surf(s.b, s.boites[0]).x2, pts.front().y}, z{surf(s.b, s.boites[1]).x1, pts.back().y};
        auto le_long = [&](int pourcent) {
            return point{a.x + int32_t((int64_t(z.x) - a.x) * pourcent / 100), a.y + int32_t((int64_t(z.y) - a.y) * pourcent / 100)};
        };
        auto ouvrir = [&](int pourcent) {
            const point p = le_long(pourcent);
            msg_point m{9, s.f->fenetre, p, p, s.f};
            return zoq_obj_connecteur(&c, reinterpret_cast<intptr_t*>(&m));
        };
        std::string titre;
        gui_repondre_dialogue([&](fenetre dlg) {
            char t[128] = "";
            fen_get_titre(dlg, t, sizeof t);
            titre = t;
            simul_presser(dlg, 2);
        });
        ouvrir(50);
        EXPECT_EQ(titre, "Connector Quick Edit");

        ii voulue{};
        ASSERT_EQ(connecteur_clic_direction(s.f, le_long(10), &c, &voulue), 1);
        gui_repondre_dialogue([&](fenetre dlg) {
            EXPECT_EQ(dlg_libelle(dlg, 6), "1");
            simul_presser(dlg, 1);    /* the initial cell: nothing is written */
        });
        ouvrir(10);
        EXPECT_EQ(texte(s.b, voulue, "direction", "conn_max"), "1");
        gui_repondre_dialogue([&](fenetre dlg) {
            simul_casier(dlg, 3, 2);  /* "0,N" */
            simul_presser(dlg, 1);
        });
        ouvrir(10);
        EXPECT_EQ(texte(s.b, voulue, "direction", "conn_min"), "0");
        EXPECT_EQ(texte(s.b, voulue, "direction", "conn_max"), "N");
    });
    EXPECT_EQ(r.statut, 0);
}

/* The Column form: "..." inserts the chosen columns' names at the caret of its field; OK writes
** the length and the symbols. */
TEST(FormesRapides, ColumnFormInsertsChosenColumnNames)
{
    qor_run r = lancer([] {
        scene_boites s;
        std::vector<ii> cols;
        {
            bd_log_garde t(s.b, "table");
            s.table("CLIENT", {"ID", "NOM"}, &cols);
            t.fin();
        }
        gui_repondre_dialogue([&](fenetre dlg) {
            EXPECT_EQ(dlg_libelle(dlg, 4), "ID");
            simul_saisir(dlg, 7, "12");
            simul_saisir(dlg, 10, "X = ");
            dlg_set_sel_boite(dlg, 10, 4, 4);
            /* The chooser of columns opens inside the form: both rows, then Link. */
            gui_repondre_dialogue([&](fenetre choix) {
                simul_liste_choisir(choix, 4, 0);
                simul_liste_choisir(choix, 4, 1, 1);
                simul_presser(choix, 1);
            });
            simul_presser(dlg, 11);
            const std::string t = dlg_libelle(dlg, 10);
            EXPECT_TRUE(t == "X = ID, NOM" || t == "X = NOM, ID") << t;
            simul_presser(dlg, 1);
        });
        EXPECT_EQ(colonne_edition_rapide(s.f, nullptr, &cols[0]), 0);
        EXPECT_EQ(valeur_texte(cols[0], "colonne", "longueur"), "12");
        const std::string q = texte(s.b, cols[0], "colonne", "spec_query");
        EXPECT_EQ(q.rfind("X = ", 0), 0u) << q;
    });
    EXPECT_EQ(r.statut, 0);
}

/* A double-click reaches the row's own concept first: a column row opens the Column form, an
** action or an index its own form, and the title row still the Table form. */
TEST(FormesRapides, DoubleClickOnARowOpensThatRowsForm)
{
    qor_run r = lancer([] {
        scene_boites s;
        ii t = table_nommee(s, "CLIENT");
        ii b{};
        {
            bd_log_garde tr(s.b, "box");
            b = s.boite(t, rect{2000, -8000, 8000, -2000});
            tr.fin();
        }
        point pt{};
        bool trouve = false;
        for (const boite_ligne& l : boite_lignes_lire(s.f, &b)) {
            const meta_attr* a = attr("table", "les_colonne");
            if (l.attribut_liste && (l.attribut_liste == a || l.attribut_liste == a->pmattr_uniq)) {
                pt = point{(l.r.x1 + l.r.x2) / 2, (l.r.y1 + l.r.y2) / 2};
                trouve = true;
                break;
            }
        }
        ASSERT_TRUE(trouve);
        std::string titre;
        const auto noter = [&](fenetre dlg) {
            char tt[128] = "";
            fen_get_titre(dlg, tt, sizeof tt);
            titre = tt;
            simul_presser(dlg, 2);
        };
        gui_repondre_dialogue(noter);
        simul_double_clic(s.f->fenetre, pt.x, pt.y);
        EXPECT_EQ(titre, "Column Quick Edit");

        /* Actions and indexes: the message their row hands on. */
        struct cas {
            const char* nom_concept;
            int (*proc)(const ii*, intptr_t*);
            const char* attendu;
        };
        for (const cas& c : {cas{"action", &zoq_obj_action, "Action Quick Edit"}, cas{"index", &zoq_obj_index, "Index Quick Edit"}}) {
            ii o{};
            {
                bd_log_garde tr(s.b, c.nom_concept);
                bdut_add(s.b, &o, mf::comp(c.nom_concept));
                lier(s.b, o, c.nom_concept, "le_repres_velq", s.m.schema);
                if (std::string(c.nom_concept) == "action") lier(s.b, o, c.nom_concept, "le_table", t);
                texte_poser(s.b, o, c.nom_concept, "nom", "X1");
                tr.fin();
            }
            msg_point m{};
            m.message = MSG_POINT_1;
            m.fenetre = s.f->fenetre;
            m.fen = s.f;
            titre.clear();
            gui_repondre_dialogue(noter);
            EXPECT_EQ(c.proc(&o, reinterpret_cast<intptr_t*>(&m)), 1);
            EXPECT_EQ(titre, c.attendu);
            intptr_t autre[8] = {82};
            EXPECT_EQ(c.proc(&o, autre), 0) << "other codes are not answered here";
        }
    });
    EXPECT_EQ(r.statut, 0);
}
