/*
** Windows and the message loop: events as numbered records, menu commands
** routed to the active child then the desktop, errors leaving the loop,
** windows destroyed from inside their own events.
*/
#include "platform/base/edc.h"
#include "platform/base/erreur.h"
#include "platform/base/gui/fen.h"
#include "platform/base/gui/gui_script.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/gui/menu.h"
#include "platform/base/es.h"
#include "platform/base/fic.h"
#include "platform/base/mm.h"
#include "platform/base/task.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <vector>

namespace {

// Follows events through windows on a headless gui. Two procedures, one for the desktop and one
// for its children, write what they receive to a shared journal, and the tests read back its order
// and contents. Events arrive by simulated user actions, or by fm_poster, which leaves them queued
// until fen_boucle runs. Particular command numbers make the procedures quit, raise an error or
// destroy their own window. Later tests replace the procedure, or go on to tasks, report streams,
// the command line and scroll bars.
contexte_module* ctx() { static contexte_module* c = edc_init(0, nullptr); return c; }

struct vu {
    fenetre f;
    intptr_t n, w1, w2;
};
// Both procedures append here in order of arrival, which lets a test check the order between
// windows. Tests clear it after creating their windows, to drop the creation events.
std::vector<vu> journal;
// What a child answers to an ordinary command: 0 lets the command go on to the desktop, 1 stops it
// at the child. Being global, it is reset in SetUp.
int reponse_commande_enfant = 0;

int bureau_proc(fenetre f, fen_evt* e)
{
    journal.push_back({f, e->w[0], e->w[1], e->w[2]});
    // The event is logged before this, so the one that quits is counted too. The 7 comes back as
    // the result of fen_boucle.
    if (e->w[0] == EV_COMMANDE && e->w[1] == 533) fen_quitter(f, 7);
    return e->w[0] == EV_COMMANDE ? 1 : 0;
}

int enfant_proc(fenetre f, fen_evt* e)
{
    journal.push_back({f, e->w[0], e->w[1], e->w[2]});
    if (e->w[0] == EV_COMMANDE) {
        // Throws out of the procedure after the event is logged, so the error passes through
        // whatever delivered the event.
        if (e->w[1] == 777) raise_erreur_avec_msg(ctx(), 6401);
        if (e->w[1] == 519) {
            // The window ends inside its own event, so the procedure returns at once without using
            // f again.
            fen_detruire(f);
            return 1;
        }
        return reponse_commande_enfant;
    }
    return 0;
}

// Keeps the event numbers of one window, in order; the other windows' events are left out.
std::vector<intptr_t> numeros(fenetre f)
{
    std::vector<intptr_t> r;
    for (auto& v : journal)
        if (v.f == f) r.push_back(v.n);
    return r;
}

// The submenus are 0x200 = 512 and 0x300 = 768, and their commands are numbered just above, 517 to
// 533 and 769 to 777. The root has no id or text and only holds the two. Command 769 starts
// disabled, which two tests rely on.
menu_modele barre()
{
    auto item = [](int32_t id, const char* t, bool inactif = false) {
        menu_modele m;
        m.id = id;
        m.texte = t;
        m.inactif = inactif;
        return m;
    };
    menu_modele fichier = item(0x200, "&File");
    fichier.enfants = {item(517, "&New"), item(518, "&Open..."), item(519, "&Close"), item(533, "E&xit")};
    menu_modele edition = item(0x300, "&Edit");
    edition.enfants = {item(769, "&Undo", true), item(777, "&Duplicate")};
    menu_modele racine;
    racine.enfants = {fichier, edition};
    return racine;
}

class Fenetres : public ::testing::Test {
protected:
    void SetUp() override
    {
        gui_init(ctx(), "headless");
        journal.clear();
        reponse_commande_enfant = 0;
        fen_creer_desktop(ctx(), &bureau, bureau_proc, "qor");
        // The menu is registered under 1000 first, since menu_get looks it up by that number; the
        // handle it gives is then put on the desktop.
        menu_modele_enregistrer(nullptr, 1000, barre());
        menu_get(ctx(), &menu, nullptr, 1000);
        fen_set_menu(bureau, menu);
    }
    void TearDown() override { gui_fin(); }

    // Creates a child of the desktop and passes donnee as creation data, which the window keeps in
    // slot 0.
    fenetre enfant(intptr_t donnee = 0)
    {
        fenetre f = 0;
        fen_creer(ctx(), &f, bureau, enfant_proc, sizeof donnee, &donnee);
        return f;
    }

    fenetre bureau = 0;
    menu_h menu = 0;
};

TEST_F(Fenetres, ChildWindowGetsCreationDataThenActivation)
{
    intptr_t donnee = 0x1234;
    fenetre f = enfant(donnee);
    EXPECT_EQ(fen_get_type(f), FEN_DOCUMENT);
    EXPECT_EQ(fen_get_data(f, 0), donnee);
    EXPECT_EQ(numeros(f), (std::vector<intptr_t>{EV_CREER, EV_ACTIVER, EV_MENU_BARRE}));
    EXPECT_EQ(fen_get_top(ctx(), FEN_DOCUMENT), f);

    // A new child becomes the active one, so g has to lose activation when f is activated again.
    fenetre g = enfant();
    journal.clear();
    simul_activer(f);
    EXPECT_EQ(numeros(g), std::vector<intptr_t>{EV_DESACTIVER});
    EXPECT_EQ(numeros(f), (std::vector<intptr_t>{EV_ACTIVER, EV_MENU_BARRE}));
    fenetre actif = 0;
    EXPECT_EQ(fen_get_active(bureau, &actif), 1);
    EXPECT_EQ(actif, f);
}

TEST_F(Fenetres, MenuCommandReachesTheActiveChildThenTheDesktop)
{
    fenetre f = enfant();
    journal.clear();
    ASSERT_EQ(simul_menu(bureau, 518), 1);
    /* Menu state first (desktop, then child), then the command. */
    ASSERT_EQ(journal.size(), 4u);
    EXPECT_EQ(journal[0].f, bureau);
    EXPECT_EQ(journal[0].n, EV_MENU_ETAT);
    EXPECT_EQ(journal[1].f, f);
    EXPECT_EQ(journal[1].n, EV_MENU_ETAT);
    EXPECT_EQ(journal[2].f, f);
    EXPECT_EQ(journal[2].n, EV_COMMANDE);
    EXPECT_EQ(journal[2].w1, 518);
    EXPECT_EQ(journal[3].f, bureau) << "the child answered 0: the desktop gets the command";
    EXPECT_EQ(journal[3].w1, 518);

    // From here the child takes the command, so the desktop's only event is the menu state.
    reponse_commande_enfant = 1;
    journal.clear();
    simul_menu(bureau, 517);
    EXPECT_EQ(numeros(bureau), std::vector<intptr_t>{EV_MENU_ETAT}) << "a command the child took stops there";
}

TEST_F(Fenetres, DisabledOrMissingItemsSendNoCommand)
{
    journal.clear();
    // Three ways to be refused: 769 is disabled in the template, 4242 is not in the menu, and 518
    // is disabled at run time just below.
    EXPECT_EQ(simul_menu(bureau, 769), 0);
    EXPECT_EQ(simul_menu(bureau, 4242), 0);
    menu_activer(menu, 518, 0);
    EXPECT_EQ(simul_menu(bureau, 518), 0);
    for (auto& v : journal) EXPECT_NE(v.n, EV_COMMANDE);
}

TEST_F(Fenetres, WindowClosingItselfInsideItsEventIsFreedSafely)
{
    fenetre f = enfant();
    fenetre g = enfant();
    journal.clear();
    // g was created last and is active, so command 519 reaches g and not f.
    simul_menu(bureau, 519);
    EXPECT_FALSE(fen_existe(g));
    std::vector<intptr_t> n = numeros(g);
    EXPECT_EQ(std::count(n.begin(), n.end(), intptr_t(EV_DETRUIRE)), 1);
    fenetre actif = 0;
    fen_get_active(bureau, &actif);
    EXPECT_EQ(actif, f) << "the next child becomes active";
    EXPECT_THROW(fen_get_data(g, 0), erreur_qor) << "a dead handle is refused, not followed";
}

TEST_F(Fenetres, LoopDeliversQueuedEventsAndPaintsThenQuits)
{
    fenetre f = enfant();
    fen_evt e;
    e.w[0] = EV_COMMANDE;
    e.w[1] = 517;
    fm_poster(f, e);
    // Posting only queues the event, so clearing the journal here does not lose it.
    journal.clear();
    fen_invalide(f);
    /* Without a display the loop ends when nothing is left to do. */
    fen_boucle(ctx());
    std::vector<intptr_t> n = numeros(f);
    ASSERT_EQ(n.size(), 2u);
    EXPECT_EQ(n[0], EV_COMMANDE);
    EXPECT_EQ(n[1], EV_PEINDRE);

    e.w[1] = 533;
    fm_poster(bureau, e);
    // The same event is queued twice so that a second delivery after fen_quitter would be seen.
    fm_poster(bureau, e);
    journal.clear();
    EXPECT_EQ(fen_boucle(ctx()), 7);
    EXPECT_EQ(numeros(bureau).size(), 1u) << "fen_quitter ends the loop before the next event";
}

TEST_F(Fenetres, ErrorRaisedByAnEventLeavesTheLoopAndTheLoopGoesOn)
{
    fenetre f = enfant();
    fen_evt e;
    e.w[0] = EV_COMMANDE;
    e.w[1] = 777;
    fm_poster(f, e);
    // e is reused after being posted; the queued event is not affected, and the loop meets 777
    // first, then 517.
    e.w[1] = 517;
    fm_poster(f, e);
    int32_t code = 0;
    try {
        fen_boucle(ctx());
    } catch (const erreur_qor& x) {
        code = x.code;
    }
    EXPECT_EQ(code, 6401);
    EXPECT_TRUE(fen_existe(f));
    journal.clear();
    // The loop can be entered again after an error, and it takes up the queue where it stopped.
    fen_boucle(ctx());
    ASSERT_FALSE(journal.empty());
    EXPECT_EQ(journal[0].w1, 517) << "the event after the failing one is still delivered";
}

TEST_F(Fenetres, PaintEventCarriesTheUpdateRectangleInDrawingUnits)
{
    fenetre f = enfant();
    // y grows upwards from 0 at the top of the window, so the first inch down runs from -2540 to
    // 0.
    rect zone{0, -2540, 2540, 0};
    fen_invalide(f, &zone);
    // Static so that the lambda below can write to it without a capture.
    static rect recu;
    fen_set_proc(f, [](fenetre, fen_evt* e) -> int {
        if (e->w[0] == EV_PEINDRE)
            recu = {int32_t(e->w[2]), int32_t(e->w[3]), int32_t(e->w[4]), int32_t(e->w[5])};
        return 0;
    });
    fen_peindre(f);
    /* One inch at 96 pixels an inch, rounded outwards to whole pixels. */
    EXPECT_LE(recu.x1, 0);
    EXPECT_GE(recu.x2, 2540);
    EXPECT_LE(recu.y1, -2540);
    EXPECT_GE(recu.y2, 0);
    // A pixel is 2540 / 96, about 26.5 units; rounded up to 27, this allows the right edge to run
    // less than two pixels over, below 2594.
    EXPECT_LT(recu.x2, 2540 + 27 * 2);
}

TEST_F(Fenetres, WindowLimitRaises2248)
{
    std::vector<fenetre> fs;
    while (fen_get_nb_possible(ctx()) > 0) fs.push_back(enfant());
    fenetre f = 0;
    int32_t code = 0;
    try {
        fen_creer(ctx(), &f, bureau, enfant_proc, 0, nullptr);
    } catch (const erreur_qor& x) {
        code = x.code;
    }
    EXPECT_EQ(code, ERR_FENETRES);
    // Destroying one window gives back exactly one place, which also shows that the failed
    // creation took none.
    fen_detruire(fs.back());
    EXPECT_EQ(fen_get_nb_possible(ctx()), 1);
}

TEST_F(Fenetres, ContextMenuSendsThePopupCommand)
{
    fenetre f = enfant();
    menu_h m = 0;
    menu_creer_avec_texte(ctx(), &m, "", 0);
    menu_ajouter(m, -1, 11, MENU_ITEM, 0, "Hide");
    menu_ajouter(m, -1, 0, MENU_SEPARATEUR, 0, "");
    menu_ajouter(m, -1, 12, MENU_ITEM, 0, "Show");
    menu_activer(m, 12, 0);
    // The choice is queued beforehand, because fen_menu_contexte returns with the answer already
    // made.
    gui_repondre_menu(11);
    journal.clear();
    EXPECT_EQ(fen_menu_contexte(f, -1, nullptr, 0, m, 0), 11);
    ASSERT_EQ(journal.size(), 1u);
    EXPECT_EQ(journal[0].n, EV_POPUP_COMMANDE);
    EXPECT_EQ(journal[0].w2, 11);
    gui_repondre_menu(12);
    EXPECT_EQ(fen_menu_contexte(f, -1, nullptr, 0, m, 0), 0) << "a disabled entry cannot be chosen";
    // The journal still holds the first menu's event, so only the last entry is examined.
    EXPECT_EQ(journal.back().n, EV_MENU_FERME);
    // This menu was never set on a window; the test that created it destroys it.
    menu_detruire(m);
}

TEST_F(Fenetres, MenuTreeOperationsByIdAndGroup)
{
    EXPECT_EQ(menu_valid_id(menu, 777), 1);
    menu_h edition = 0;
    ASSERT_EQ(menu_get_menu(menu, 0x300, &edition), 1);
    EXPECT_EQ(menu_get_nb_item(edition), 2);
    EXPECT_EQ(menu_get_style(menu, 0x300) & MENU_STYLE_POPUP, MENU_STYLE_POPUP);
    // Enables the whole submenu at once, including 769, which the template had disabled.
    menu_activer_tous_les_item(menu, 0x300, 1);
    EXPECT_EQ(menu_est_actif(menu, 769), 1);
    menu_set_extra(menu, 769, 99);
    EXPECT_EQ(menu_get_extra(menu, 769), 99);
    EXPECT_EQ(menu_enlever(menu, 0x300), 1);
    EXPECT_EQ(menu_valid_id(menu, 777), 0) << "removing a submenu's item removes its commands";

    char t[32];
    fen_evt e;
    e.w[0] = EV_INFOBULLE;
    e.w[2] = 518;
    // The event carries the address of the caller's buffer in w[3] and its size in w[4]. The menu
    // text "&Open..." is written there without its "&".
    e.w[3] = reinterpret_cast<intptr_t>(t);
    e.w[4] = sizeof t;
    EXPECT_EQ(fen_tooltip_from_menu(bureau, &e), 1);
    EXPECT_STREQ(t, "Open...");
}

int executions = 0;
intptr_t tache_proc(task_rec*, int32_t evenement, const intptr_t*)
{
    if (evenement == TASK_EXECUTER) ++executions;
    return 0;
}

// The task never stops asking to run, so the loop must not count it as work left to do, or it
// would not return.
TEST_F(Fenetres, LoopRunsTheCooperativeTasksAndStillEndsWhenIdle)
{
    executions = 0;
    uint32_t t = task_start(ctx(), tache_proc);
    fen_boucle(ctx());
    EXPECT_GE(executions, 1) << "a task that runs at every pass ran";
    task_stop(ctx(), t);
}

int executions_repos = 0;
intptr_t tache_repos(task_rec* t, int32_t evenement, const intptr_t*)
{
    // The task chooses its mode when asked to declare itself; TASK_MODE_REPOS is what holds it
    // back in fen_boucle_sec.
    if (evenement == TASK_DECLARER) t->mode = TASK_MODE_PROPRE | TASK_MODE_REPOS;
    if (evenement == TASK_EXECUTER) ++executions_repos;
    return 0;
}

TEST_F(Fenetres, IdleOnlyTasksRunFromTheLoopButNotFromADryLoopOfWorkingCode)
{
    executions_repos = 0;
    uint32_t t = task_start(ctx(), tache_repos);
    // The dry loop comes first, while the counter is still 0; after fen_boucle the check would
    // prove nothing.
    fen_boucle_sec(ctx());
    EXPECT_EQ(executions_repos, 0) << "working code letting the windows breathe is not idle";
    fen_boucle(ctx());
    EXPECT_GE(executions_repos, 1);
    task_stop(ctx(), t);
}

TEST_F(Fenetres, ReportStreamsShowInATextWindow)
{
    es_flux flux{};
    ASSERT_EQ(es_ouvrir2(ctx(), reinterpret_cast<void*>(uintptr_t(bureau)), &flux, ES_RAPPORT, 0, nullptr, "Error Log"), 0);
    // The stream keeps the window handle in a pointer field, so it goes through uintptr_t in both
    // directions.
    fenetre f = fenetre(reinterpret_cast<uintptr_t>(flux.fenetre));
    ASSERT_TRUE(fen_existe(f));
    EXPECT_EQ(fen_get_type(f), FEN_TEXTE);
    es_ecrire_str(ctx(), &flux, "line 1\n");
    es_fermer2(ctx(), &flux);
    // Closing the stream leaves the window open, with the text in its item 3.
    EXPECT_EQ(dlg_libelle(f, 3), "line 1\n");

    /* An evaluation is accepted only by someone pressing OK. */
    es_flux eval{};
    es_ouvrir2(ctx(), nullptr, &eval, ES_RAPPORT, 0, nullptr, "Check");
    // Set between opening and closing, because es_fermer2 is the call that asks for the answer.
    // With no script queued here, accepter stays 0.
    eval.evaluation = 1;
    es_fermer2(ctx(), &eval);
    EXPECT_EQ(eval.accepter, 0);
    eval = es_flux{};
    gui_repondre_dialogue([](fenetre d) { simul_presser(d, 1); });
    es_ouvrir2(ctx(), nullptr, &eval, ES_RAPPORT, 0, nullptr, "Check");
    eval.evaluation = 1;
    es_fermer2(ctx(), &eval);
    EXPECT_EQ(eval.accepter, 1);
}

std::vector<std::string> parametres;
intptr_t numero_demarrage = 0;

int demarrage_proc(fenetre, fen_evt* e)
{
    numero_demarrage = e->w[0];
    parametres.clear();
    hmem nom = 0;
    // w[1] is passed on to fic_param_suivant, which gives one name per call until none is left.
    // Each name is copied into a string before its reference is dropped.
    while (fic_param_suivant(ctx(), reinterpret_cast<void*>(e->w[1]), &nom)) {
        parametres.push_back(fic_nom(ctx(), nom));
        mm_decr_refc(ctx(), nom);
    }
    return 1;
}

TEST_F(Fenetres, CommandLineGivesTheStartUpEventAndItsFiles)
{
    struct cas {
        std::vector<const char*> args;
        intptr_t numero;
        std::vector<std::string> noms;
    } cas_[] = {
        {{"qor"}, EV_DEMARRER, {}},
        {{"qor", "a.qor", "b.qor"}, EV_OUVRIR_FICHIERS, {"a.qor", "b.qor"}},
        {{"qor", "/p", "a.qor"}, EV_IMPRIMER_FICHIERS, {"a.qor"}},
        {{"qor", "-g", "m.qor", "t.tpl", "out.sql"}, EV_GENERER, {"m.qor", "t.tpl", "out.sql"}},
    };
    // The start-up procedure replaces bureau_proc, so the results are read from the two globals
    // and not from the journal.
    fen_set_proc(bureau, demarrage_proc);
    for (auto& c : cas_) {
        std::vector<char*> argv;
        for (const char* a : c.args) argv.push_back(const_cast<char*>(a));
        // Each case sets a new command line. argv lives for one turn of the loop only, so the
        // start-up event is sent in the same turn.
        edc_init(int(argv.size()), argv.data());
        fen_evenement_demarrage(ctx(), bureau);
        EXPECT_EQ(numero_demarrage, c.numero) << c.args.size();
        EXPECT_EQ(parametres, c.noms);
    }
    // Puts back an empty command line, so the last case's arguments do not remain for later tests.
    edc_init(0, nullptr);
}

TEST_F(Fenetres, AScrollPositionStaysWithinItsBarsRange)
{
    fenetre f = enfant();
    // The first two numbers are the ends of the range: -20 is brought up to 0 and 700 down to 500,
    // while 0 and 500 themselves are accepted.
    const int32_t barre[4] = {0, 500, 40, 100};
    scroll_set(f, 2, barre);
    struct cas {
        int32_t demande, attendu;
    } cas_[] = {{250, 250}, {-20, 0}, {700, 500}, {500, 500}, {0, 0}};
    for (const cas& c : cas_) {
        scroll_set_pos(f, 2, c.demande);
        EXPECT_EQ(scroll_get_pos(f, 2), c.attendu) << c.demande;
    }
    const int32_t vide[4] = {0, 0, 0, 100};   /* a sheet that fits: nothing to scroll */
    scroll_set(f, 1, vide);
    // With both ends at 0, the position asked for, 30, can only become 0.
    scroll_set_pos(f, 1, 30);
    EXPECT_EQ(scroll_get_pos(f, 1), 0);
}

}  // namespace
