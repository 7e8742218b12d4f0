/*
** The command road: each group reaches its dispatcher, from a diagram window
** and from the desktop; a command names its undo step (its row's text, the
** menu item's text, the palette's words) and runs under its progress; a
** command that fails ends its bracket all the same and leaves no
** transaction, progress, wait cursor or name behind.
*/
#include "fenetre_essai.h"

#include "modeller/commands/commandes_int.h"
#include "modeller/commands/voisins_commandes.h"
#include "modeller/diagram/print/impression.h"
#include "modeller/screens/ecran.h"
#include "platform/base/gui/attente.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/gui/gui_script.h"
#include "repository/api/bdvq.h"
#include "repository/store/db.h"
#include "repository/store/db_corps.h"
#include "repository/store/db_trans.h"

#include <string>
#include <vector>

namespace {

/* The name the next step will carry: the open transaction's, else the one
** waiting for a transaction ("" when none). */
std::string nom_attente(bd_base* b)
{
    if (b->trans_etat != BD_ETAT_AUCUNE) {
        db_contexte* c = b->bd;
        db_objet t = c->trans_courante;
        if (db_objet top = db_brut<db_corps_trans>(c, t)->htrans_top) t = top;
        db_objet nom = db_brut<db_corps_trans>(c, t)->hname;
        return nom ? db_hstring_texte(c, nom) : "";
    }
    return b->nom_attente ? db_hstring_texte(b->racine, b->nom_attente) : "";
}

fen_evt commande(int32_t id)
{
    fen_evt e;
    e.w[0] = EV_COMMANDE;
    e.w[1] = id;
    return e;
}

/* Closes the one Select Schemas dialog open, answering its action button's
** text ("" when none is open). */
std::string select_schemas_fermer()
{
    if (schemas_impression_nb_ouverts() != 1) return "";
    fenetre dlg = fen_get_top(nullptr, FEN_DIALOGUE);
    std::string action = dlg ? dlg_libelle(dlg, 1) : "";
    if (dlg) simul_presser(dlg, 2);
    return schemas_impression_nb_ouverts() == 0 ? action : "";
}

TEST(Routeur, EachGroupReachesItsDispatcherAndUnknownIdsFallThrough)
{
    struct cas {
        int32_t id;
        bool fenetre;            /* from the diagram window, else the desktop */
        int reponse;
        const char* appel;       /* the stand-in reached, null for none */
    } cas_[] = {
        {3329, true, 1, nullptr},                       /* the foreign keys' own dialog, cancelled */
        {3331, true, 1, nullptr},
        {1537, true, 1, nullptr},                       /* the verification's own dialog, cancelled */
        {1549, true, 1, nullptr},                       /* Attach's own dialog, cancelled */
        {1550, true, 1, nullptr},                       /* Detach's own dialog, cancelled */
        {6913, true, 1, nullptr},                       /* the coded names' own sheet, closed */
        {6921, true, 1, nullptr},                       /* the common items' own dialog, closed */
        {1553, true, 1, nullptr},                       /* the propagation's own options, closed */
        {12802, true, 1, nullptr},                      /* the host's own: no target system, no driver */
        {12803, false, 1, nullptr},                      /* the host's reverse wizard, cancelled */
        {12802, false, 0, nullptr},                     /* needs a window */
        {3587, true, 1, nullptr},                        /* the diagram's own Star and Tile Arrangement */
        {3588, true, 1, nullptr},
        {3585, true, 0, nullptr},                       /* Arrange's own ids answer 0 */
        {1281, true, 1, nullptr},                        /* the schema screen at its tables */
        {1297, true, 1, nullptr},
        {1294, true, 1, nullptr},
        {6401, true, 1, nullptr},                        /* no screen lists attribute sets: said so */
        {8961, true, 1, nullptr},                       /* the diagram's own symbol actions */
        {1032, true, 1, nullptr},
        {14081, true, 1, nullptr},                       /* the diagram's own Show All */
        {14082, true, 1, nullptr},                       /* the diagram's own Show dialog, cancelled */
        {13569, false, 1, nullptr},                      /* the reports' own Report Parameters window */
        {13571, true, 1, nullptr},                       /* the design documents' own dialog */
        {6145, false, 1, nullptr},                      /* Copy File to Repository asks for a connection, not made here */
        {6146, false, 0, nullptr},
        {3074, false, 1, nullptr},                      /* Import Specifications: its dialog, cancelled */
        {3848, true, 1, nullptr},                       /* Copy to File's own dialog, cancelled */
        {4610, true, 1, nullptr},                        /* NewEra's own: the screen of the DB schema's relationships */
        {5634, true, 1, nullptr},
        {4625, true, 0, nullptr},                       /* the Viewpoint submenu's own item */
        {1538, true, 1, nullptr},                       /* Cleanup's own dialog, closed */
        {1539, true, 0, nullptr},                       /* a Tools id its dispatcher does not list */
        {0x0101, true, 0, nullptr},                     /* group 0x100 answers 0 */
        {0x0B01, true, 0, nullptr},                     /* groups without a dispatcher */
        {0x1001, true, 0, nullptr},
        {0x3401, true, 0, nullptr},                     /* no add-in holds it */
    };
    testing::internal::CaptureStderr();
    qor_run r = qor_lancer({}, [&] {
        modele_essai m = modele_remplir();
        fenetre_essai f(m);
        for (const cas& c : cas_) {
            SCOPED_TRACE(c.id);
            voisins_journal_effacer();
            fen_evt e = commande(c.id);
            EXPECT_EQ(cmd_router(c.fenetre ? f.get() : nullptr, &e), c.reponse);
            if (c.appel) EXPECT_EQ(voisins_journal(), std::vector<std::string>{c.appel});
            else EXPECT_TRUE(voisins_journal().empty());
        }
        /* Print on a NewEra SuperView prints SuperViews. */
        {
            bd_log_garde t(m.base, "SuperView");
            shell::ecrire_entier(m.base, &m.schema, shell::attr("repres_velq", "s_categorie"), 1);
            t.fin();
        }
        for (uint32_t mode : {0u, uint32_t(MODE_NEWERA)}) {
            mode_travail = mode;
            std::string titre;
            if (mode) {
                gui_repondre_dialogue([&](fenetre dlg) {
                    char t[128] = "";
                    fen_get_titre(dlg, t, sizeof t);
                    titre = t;
                    simul_presser(dlg, 2);
                });
            }
            fen_evt e = commande(530);
            EXPECT_EQ(cmd_router(f.get(), &e), 1);
            EXPECT_EQ(titre, mode ? "NewEra - Print" : "");
            EXPECT_EQ(select_schemas_fermer(), mode ? "" : "Print...");
        }
        mode_travail = 0;
    });
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

/* The page of an open screen that is showing, and whether it lists members of `membres`. */
bool page_liste(hmem h, const meta_comp* membres)
{
    ecran_vue vue{};
    if (!ecran_donnees_lire(h, &vue) || !vue.page_courante) return false;
    for (const meta_item* it : vue.page_courante->ppmitem) {
        if (it->type != 20 || !it->pm) continue;
        const auto* l = static_cast<const meta_liste*>(it->pm);
        if (l->pmelement && l->pmelement->pmtable && l->pmelement->pmtable->pmcomp == membres) return true;
    }
    return false;
}

TEST(Routeur, TheSchemaListsOpenTheScreenOfTheirKeyAtTheListAndMarkTheirItem)
{
    testing::internal::CaptureStderr();
    qor_run r = qor_lancer({}, [&] {
        modele_essai m = modele_remplir();
        fenetre_essai f(m);
        fen_repres* w = f.get();
        menu_h menu = appli()->menu_schema;
        fen_evt etat;
        etat.w[0] = EV_MENU_ETAT;
        auto etat_menus = [&] {
            fm_send(appli()->bureau, &etat);
            fm_send(w->fenetre, &etat);
        };
        EXPECT_EQ(ecran_chercher("e12tables", m.base, &w->repres), 0);

        fen_evt e = commande(1281);
        EXPECT_EQ(cmd_router(w, &e), 1);
        ASSERT_EQ(ecrans_ouverts_nb(), 1u);
        const meta_ecran* ecran = ecran_ecran_defaut(shell::comp("repres_velq"));
        hmem h = 0;
        const meta_table* cle = nullptr;
        for (const meta_table* t : ecran->ppmtable)
            if (t->primaire) cle = t;
        ASSERT_EQ(ecran_chercher(&h, ecran, nullptr, {{cle, 1, &w->repres}}), 1) << "the schema's screen, on the schema";
        EXPECT_TRUE(page_liste(h, shell::comp("table"))) << "at the page of its tables";
        etat_menus();
        EXPECT_EQ(menu_est_marque(menu, 1281), 1);
        EXPECT_EQ(menu_est_marque(menu, 1282), 0) << "the columns' page is not open";

        /* Columns: the same screen, at another page; both items marked. */
        e = commande(1282);
        EXPECT_EQ(cmd_router(w, &e), 1);
        EXPECT_EQ(ecrans_ouverts_nb(), 1u);
        EXPECT_TRUE(page_liste(h, shell::comp("colonne")));
        etat_menus();
        EXPECT_EQ(menu_est_marque(menu, 1282), 1);
        EXPECT_EQ(menu_est_marque(menu, 1281), 1);

        /* The list of schemas is the project's, and keeps the window's schema. */
        e = commande(1296);
        EXPECT_EQ(cmd_router(w, &e), 1);
        EXPECT_EQ(ecrans_ouverts_nb(), 2u);
        EXPECT_EQ(ecran_chercher("e70schemas", m.base, &w->projet), 1);

        /* A list no screen of the program shows says so, and opens nothing. */
        e = commande(6401);
        EXPECT_EQ(cmd_router(w, &e), 1);
        EXPECT_EQ(ecrans_ouverts_nb(), 2u);

        ecrans_liberer_tous();
        EXPECT_EQ(ecrans_ouverts_nb(), 0u);
        etat_menus();
        EXPECT_EQ(menu_est_marque(menu, 1281), 0);
    });
    std::string messages = testing::internal::GetCapturedStderr();
    EXPECT_NE(messages.find("not available"), std::string::npos) << messages;
    EXPECT_EQ(messages.find("not available"), messages.rfind("not available")) << "said once, for the attribute sets";
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

/* A sub-schema of the model's schema, with a diagram of its own. */
std::pair<ii, ii> sous_schema_ajouter(const modele_essai& m)
{
    bd_base* b = m.base;
    ii sous{}, diagramme{};
    {
        bd_log_garde t(b, "Sub-schema");
        sous = ajouter(b, "repres_velq");
        shell::ecrire_lien(b, &sous, shell::attr("repres_velq", "le_projet"), &m.projet);
        shell::ecrire_lien(b, &sous, shell::attr("repres_velq", "le_repres_velq_su"), &m.schema);
        t.fin();
    }
    if (!bdut_join(b, &sous, shell::attr("repres_velq", "les_diagramme"), &diagramme)) {
        bd_log_garde t(b, "Its diagram");
        diagramme = ajouter(b, "diagramme");
        shell::ecrire_lien(b, &diagramme, shell::attr("diagramme", "le_repres_velq"), &sous);
        t.fin();
    }
    return {sous, diagramme};
}

/* The current schema of a sub-schema's window is its root: the action
** categories and column-action symbols it keeps open and are marked there,
** and Write-Lock Model locks the model's chunk. */
TEST(Routeur, ASubSchemaWindowWorksOnTheSchemaAtItsRoot)
{
    testing::internal::CaptureStderr();
    qor_run r = qor_lancer({}, [&] {
        modele_essai m = modele_remplir();
        bd_base* b = m.base;
        auto [sous, diagramme] = sous_schema_ajouter(m);
        modele_essai ms = m;
        ms.diagramme = diagramme;
        fenetre_essai f(ms);
        fen_repres* w = f.get();
        ASSERT_TRUE(w && w->fenetre);
        ASSERT_EQ(w->repres.objet, sous.objet);
        menu_h menu = appli()->menu_schema;
        fen_evt etat;
        etat.w[0] = EV_MENU_ETAT;
        for (auto [id, ecran] : {std::pair{1297, "e65categories_d_action"}, std::pair{1298, "e64symboles"}}) {
            SCOPED_TRACE(id);
            fen_evt e = commande(id);
            EXPECT_EQ(cmd_router(w, &e), 1);
            EXPECT_EQ(ecran_chercher(ecran, b, &m.schema), 1) << "open on the root schema";
            EXPECT_EQ(ecran_chercher(ecran, b, &sous), 0);
            fm_send(w->fenetre, &etat);
            EXPECT_EQ(menu_est_marque(menu, id), 1);
            ecrans_liberer_tous();
        }
        ASSERT_EQ(bdut_is_chunk(b, &m.schema), 1u);
        fen_evt e = commande(3845);
        EXPECT_EQ(desktop_cb(appli()->bureau, &e), 1);
        EXPECT_EQ(bd_get_ii_chunk_lock_mode(b, &m.schema), uint32_t(BD_CHUNK_VERROU)) << "the model's chunk, locked";
    });
    std::string messages = testing::internal::GetCapturedStderr();
    EXPECT_EQ(messages.find("not available"), std::string::npos) << messages;
    EXPECT_EQ(messages.find("chunk"), std::string::npos) << messages;
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(Routeur, ShowAllShowsAndSelectsEveryHiddenSymbolInOneStep)
{
    testing::internal::CaptureStderr();
    qor_run r = qor_lancer({}, [&] {
        modele_essai m = modele_remplir();
        fenetre_essai f(m);
        auto drapeau = [&](const ii& rep, const char* a) {
            return cmd::lire_entier(m.base, &rep, shell::attr("rep_graphique", a));
        };
        {
            bd_log_garde t(m.base, "Select");
            shell::ecrire_entier(m.base, &m.rep_t1, shell::attr("rep_graphique", "est_select"), 1);
            t.fin();
        }
        ASSERT_EQ(drapeau(m.rep_libelle, "est_cache"), 1u);
        ASSERT_EQ(simul_menu(appli()->bureau, 14081), 1);
        EXPECT_EQ(drapeau(m.rep_libelle, "est_cache"), 0u);
        EXPECT_EQ(drapeau(m.rep_libelle, "est_select"), 1u) << "what was hidden comes back selected";
        EXPECT_EQ(drapeau(m.rep_t1, "est_select"), 0u) << "and alone";
        bd_log_undo(m.base);
        EXPECT_EQ(drapeau(m.rep_libelle, "est_cache"), 1u) << "one step undoes it";
        EXPECT_EQ(drapeau(m.rep_t1, "est_select"), 1u);
    });
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(Routeur, FilePageSetupAndPrintOpenSelectSchemasOverTheWindow)
{
    testing::internal::CaptureStderr();
    qor_run r = qor_lancer({}, [&] {
        modele_essai m = modele_remplir();
        fenetre_essai f(m);
        for (int32_t id : {529, 530}) {
            SCOPED_TRACE(id);
            voisins_journal_effacer();
            fen_evt e = commande(id);
            EXPECT_EQ(cmd_router(f.get(), &e), 1);
            EXPECT_TRUE(voisins_journal().empty()) << "no stand-in left on the road";
            EXPECT_EQ(select_schemas_fermer(), id == 529 ? "Setup..." : "Print...");
        }
    });
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(Routeur, ACommandNamesItsUndoStepAndRunsUnderItsProgress)
{
    testing::internal::CaptureStderr();
    qor_run r = qor_lancer({}, [&] {
        modele_essai m = modele_remplir();
        fenetre_essai f(m);
        contexte_module* ctx = qor_ctx();
        std::string vu;
        int32_t progression = -1;
        {
            /* A schema already verified goes straight to the foreign keys' dialog, seen from inside. */
            bd_log_garde t(m.base, "verified");
            shell::ecrire_entier(m.base, &m.schema, shell::attr("repres_velq", "s_est_verifie"), 1);
            t.fin();
        }
        gui_repondre_dialogue([&](fenetre dlg) {
            vu = nom_attente(m.base);
            progression = bd_progress_get_cnt(ctx);
            simul_presser(dlg, 2);
        });
        fen_evt e = commande(3329);
        EXPECT_EQ(cmd_router(f.get(), &e), 1);
        EXPECT_EQ(vu, "Foreign Keys Generation") << "the row's text names the step";
        EXPECT_EQ(progression, 1) << "flag 0x8 runs a progress";
        EXPECT_EQ(bd_progress_get_cnt(ctx), 0) << "and ends it";

        /* Without a row, the menu item's own text; a palette tool, the palette's words. */
        e = commande(1538);
        EXPECT_EQ(cmd_router(nullptr, &e), 0);
        EXPECT_EQ(nom_attente(m.base), "Cleanup...");
        EXPECT_EQ(commande_debut(&appli()->commandes, 2000, CMD_PALETTE), nullptr) << "a '#' text names nothing";
        EXPECT_EQ(nom_attente(m.base), "using a palette tool");
        EXPECT_EQ(commande_debut(&appli()->commandes, 3329, CMD_PALETTE), nullptr)
            << "a palette tool never matches a menu row";
        bd_log_nommer(m.base, nullptr);
    });
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(Routeur, ACommandThatFailsEndsItsBracketAndLeavesNothingOpen)
{
    testing::internal::CaptureStderr();
    qor_run r = qor_lancer({}, [&] {
        modele_essai m = modele_remplir();
        fenetre_essai f(m);
        contexte_module* ctx = qor_ctx();
        const meta_attr* nom = shell::attr("table", "nom");
        curseur_h avant = 0;
        curseur_get(ctx, &avant);
        /* Reposition Columns is built: its failures are tested with the column positions.  The
        ** foreign keys' dialog fails from inside, a change begun. */
        for (int32_t id : {3329}) {
            SCOPED_TRACE(id);
            gui_repondre_dialogue([&](fenetre) {
                bd_log_debut_nommer(m.base, nullptr);
                shell::ecrire_texte(m.base, &m.t1, nom, "CHANGED");
                raise_erreur_avec_msg(ctx, 4242, "the handler failed");
            });
            fen_evt e = commande(id);
            EXPECT_EQ(code_leve([&] { cmd_router(f.get(), &e); }), 4242) << "the error goes on to the caller";
            EXPECT_EQ(bd_progress_get_cnt(ctx), 0);
            EXPECT_EQ(m.base->trans_etat, uint32_t(BD_ETAT_AUCUNE)) << "no transaction left open";
            EXPECT_EQ(nom_attente(m.base), "") << "the name does not pass to the next transaction";
            EXPECT_EQ(shell::lire_texte(m.base, &m.t1, nom), "CUSTOMER");
            curseur_h apres = 0;
            curseur_get(ctx, &apres);
            EXPECT_EQ(apres, avant) << "the wait cursor is gone";
        }
        voisins_observateur_poser({});
        /* User Defined Fields Migration needs a diagram window: from the desktop it does nothing. */
        gui_repondre_dialogue([&](fenetre) { ADD_FAILURE() << "no dialog without a diagram window"; });
        fen_evt u = commande(1554);
        desktop_cb(appli()->bureau, &u);
        gui_repondeurs_effacer();
        /* From the desktop, its frame shows the failure once and answers 1. */
        gui_repondre_dialogue([&](fenetre) { raise_erreur_avec_msg(ctx, 4343, "through the desktop"); });
        fen_evt e = commande(12808);
        EXPECT_EQ(desktop_cb(appli()->bureau, &e), 1);
        gui_repondeurs_effacer();
    });
    std::string erreurs = testing::internal::GetCapturedStderr();
    EXPECT_EQ(erreurs.find("4343"), erreurs.rfind("4343")) << erreurs;
    EXPECT_NE(erreurs.find("4343"), std::string::npos) << erreurs;
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(r.blocs_restants, 0u);
}

TEST(Routeur, TheDesktopAnswersItsOwnCommandsAndNoneOthers)
{
    testing::internal::CaptureStderr();
    qor_run r = qor_lancer({}, [&] {
        fenetre bureau = appli()->bureau;
        fen_evt e = commande(0x0B05);
        EXPECT_EQ(desktop_cb(bureau, &e), 1) << "the callback answers 1";
        voisins_journal_effacer();
        e = commande(3841);
        EXPECT_EQ(desktop_cb(bureau, &e), 1);
        EXPECT_EQ(bdvq_connexion_get(qor_ctx()), nullptr) << "Connect asks; no storage answers here";
        voisins_journal_effacer();
        e = commande(525);
        EXPECT_EQ(desktop_cb(bureau, &e), 1);
        /* File > Import-Export opens the Transfer Parameters window. */
        EXPECT_EQ(transfert_actif(), 1);
    });
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(r.statut, 0);
}

}  // namespace
