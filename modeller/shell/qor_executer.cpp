/*
** modeller/shell/qor_executer.cpp  --  the program: start, run, and release in reverse on every path
**
** Program states in order: base library, SQL call layer, repository
** context, module rows, desktop, modeller; each is released by a guard, so
** an error anywhere (a damaged meta-model image, a failed init) is shown
** once and everything taken so far is given back before the program ends
** with a nonzero status.  It never starts again by itself: an error at
** start-up would only come back.
**
** Interface (shell.h):  qor_executer, qor_ctx, qor_base_courante, rien, qor_echec_noter;
**     (shell_int.h) qor_modele_ouvert_noter, qor_modeles_ouverts
*/
#include "modeller/shell/shell.h"
#include "modeller/shell/shell_int.h"
#include "modeller/shell/voisins.h"
#include "modeller/targethost/cible_hote.h"
#include "repository/sql/dc.h"

#include "platform/base/edc.h"
#include "platform/base/erreur.h"
#include "platform/base/gui/gui.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include <exception>
#include <new>

namespace {

contexte_module* g_ctx = nullptr;
bd_base* g_courante = nullptr;
int g_echecs = 0;
std::vector<std::string> g_modeles_ouverts;

/* Runs one release step; an error there is shown and the other steps still run. */
template <class F>
void liberer(const char* etape, F f)
{
    try {
        f();
    } catch (const erreur_qor& e) {
        erreur_afficher(e.code, e.a.c_str(), e.b.c_str());
        ++g_echecs;
    }
    demarrage_noter(etape);
}

/* The SQL layer hides no data source from the choice. */
int sql_rien(contexte_module*, const char*) { return 0; }

bool option(const char* a, char lettre)
{
    return (a[0] == '-' || a[0] == '/') && (a[1] == lettre || a[1] == lettre - 'a' + 'A') && a[2] == 0;
}

bool finit_par(const std::string& t, const char* fin)
{
    size_t n = std::strlen(fin);
    if (t.size() < n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(t[t.size() - n + i])) != fin[i]) return false;
    return true;
}

/* A template generation runs without windows.  Besides "-g MODEL TEMPLATE
** OUTPUT", three names whose second is a template file (".tpl") ask for
** one; the base library hears it as "-g". */
bool generation_lire(int argc, char** argv, std::vector<char*>& arguments)
{
    arguments.assign(argv, argv + argc);
    bool g = false, p = false;
    std::vector<std::string> noms;
    for (int i = 1; i < argc; ++i) {
        if (option(argv[i], 'g')) g = true;
        else if (option(argv[i], 'p')) p = true;
        else noms.emplace_back(argv[i]);
    }
    if (!g && !p && noms.size() == 3 && finit_par(noms[1], ".tpl")) {
        static char tiret_g[] = "-g";
        arguments.insert(arguments.begin() + 1, tiret_g);
        g = true;
    }
    arguments.push_back(nullptr);
    return g;
}

}  // namespace

contexte_module* qor_ctx() { return g_ctx; }
bd_base** qor_base_courante() { return &g_courante; }
void rien() {}

void qor_echec_noter() { ++g_echecs; }

void qor_modele_ouvert_noter(const char* nom) { g_modeles_ouverts.emplace_back(nom ? nom : ""); }
const std::vector<std::string>& qor_modeles_ouverts() { return g_modeles_ouverts; }

int qor_executer(int argc, char** argv)
{
    g_echecs = 0;
    g_modeles_ouverts.clear();
    g_courante = nullptr;
    demarrage_journal_effacer();
    std::vector<char*> arguments;
    bool generation = generation_lire(argc, argv, arguments);
    g_ctx = edc_init(int(arguments.size()) - 1, arguments.data());
    demarrage_noter("edc_init");
    /* A generation opens no window, even on a display: its messages go to stderr. */
    if (generation) gui_init(g_ctx, "headless");
    int statut = 0;
    std::string ligne, texte_sortie = shell::liste(LISTE_MESSAGES, MSG_SORTIE);
    try {
        dc_config configuration;   /* the three drivers, the layer's own dialogs */
        configuration.source_filtre = &sql_rien;
        dc_init(g_ctx, &configuration);
        demarrage_noter("dc_init");
        a_la_sortie fin_dc([] { liberer("dc_exit", [] { dc_exit(g_ctx); }); });
        bd_init(g_ctx, &g_courante);
        demarrage_noter("bd_init");
        a_la_sortie fin_bd([] { liberer("bd_exit", [] { bd_exit(g_ctx); }); });
        /* The target-system catalogue holds file references of this run's
        ** context: it goes with the modules, so a run leaves nothing behind. */
        a_la_sortie fin_modules([] { liberer("modules_exit", [] {
            cibles_oublier();
            modules_exit();
        }); });
        modules_init();
        demarrage_noter("modules_init");
        statut = desktop_executer();
        if (gui_sans_ecran() && !generation) ligne = qor_ligne_sans_ecran();
    } catch (const erreur_qor& e) {
        erreur_afficher(e.code, e.a.c_str(), e.b.c_str());
        statut = 1;
    } catch (const std::bad_alloc&) {
        erreur_afficher(ERR_MEMOIRE);
        statut = 1;
    } catch (const std::exception& e) {
        erreur_afficher(ERR_PRECONDITION, e.what());
        statut = 1;
    }
    liberer("gui_fin", [] { gui_fin(); });
    edc_exit(g_ctx);
    demarrage_noter("edc_exit");
    g_ctx = nullptr;
    if (statut == 0 && g_echecs) statut = 1;
    if (statut == 0 && !ligne.empty()) std::printf("%s\n", ligne.c_str());
    /* A full disk or a closed pipe must not pass for success. */
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "qor: %s\n", texte_sortie.c_str());
        statut = 1;
    }
    return statut;
}
