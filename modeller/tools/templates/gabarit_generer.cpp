/*
** modeller/tools/templates/gabarit_generer.cpp  --  running a template file over a schema
**
** The file is parsed once; its EXTERN templates and the conditions it names
** are what dialog 1830 offers.  Conditions are numbered in the order the
** parser first meets them, whatever their names, and any condition the user
** did not set is false.  The output goes to a temporary file that replaces
** the old one only when every chosen template ran: a template that fails
** leaves the old output as it was.  A library of user functions is asked
** for at most once a generation, the first time the parser meets a user
** function, and unloaded at the end.
**
** In batch (the command line) a file that leaves nothing to choose runs
** without a dialog and without the completion alert; a failure is said
** once and the run ends as cancelled, so that the caller does not say it
** again and the program ends with a nonzero status.
**
** Interface (gabarits.h):  gabarit_generer, gabarit_commande
** Calls:      repository/api (the template engine), modeller/targethost (the
**             DDL road of a ".typ" file), modeller/shell (messages,
**             preferences), platform/base (streams, files, libraries, wait)
*/
#include "modeller/tools/templates/gabarits_int.h"

#include "modeller/commands/voisins_commandes.h"
#include "modeller/shell/messages.h"
#include "modeller/shell/shell.h"
#include "modeller/targethost/cible_hote.h"

#include "platform/base/erreur.h"
#include "platform/base/fic.h"
#include "platform/base/fic_lib.h"
#include "platform/base/gui/attente.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/gui/fen.h"
#include "platform/base/gui/gui.h"
#include "repository/api/repi.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>

using namespace gab;

namespace {

contexte_module* ctx() { return qor_ctx(); }

void* fonction_resoudre(contexte_module* c, const char* nom, void* user)
{
    auto* g = static_cast<gabarit_generation*>(user);
    if (g->annule) return nullptr;
    if (!g->lib) {
        if (!gabarit_lib_dlg(fen_get_top(c, FEN_DOCUMENT), g)) return nullptr;
        erreur_cadre cadre(c);
        try {
            g->lib = fic_load_library(c, g->chemin_lib);
            on_error_pop(c, &cadre);
        } catch (const erreur_qor&) {
            cadre.remettre();
            /* Asked once: a library that does not load leaves every function unresolved. */
            g->annule = 1;
            return nullptr;
        }
    }
    return fic_get_proc_address(c, g->lib, nom);
}

/* Kept sorted by name while the parser runs; a new name takes the next number. */
int32_t condition_resoudre(contexte_module*, const char* nom, void* user)
{
    auto* g = static_cast<gabarit_generation*>(user);
    auto& c = g->conditions;
    auto it = std::lower_bound(c.begin(), c.end(), nom,
                               [](const gabarit_condition& x, const char* n) { return std::strncmp(x.nom, n, 63) < 0; });
    if (it != c.end() && std::strncmp(it->nom, nom, 63) == 0) return it->numero;
    gabarit_condition n{};
    std::snprintf(n.nom, sizeof n.nom, "%s", nom);
    n.numero = int32_t(c.size());
    c.insert(it, n);
    return n.numero;
}

int32_t condition_evaluer(int32_t numero, bd_base*, ii*, void* user)
{
    auto* g = static_cast<gabarit_generation*>(user);
    if (numero < 0 || size_t(numero) >= g->conditions.size()) return 0;
    return g->conditions[size_t(numero)].valeur ? 1 : 0;
}

/* In batch: one message, then the run ends as cancelled. */
[[noreturn]] void echouer(uint32_t index, const char* a, const char* b = "")
{
    message_montrer(message_texte(LISTE_TEXTES, index, a, b));
    raise_erreur_avec_msg(ctx(), ERR_ANNULE);
}

/* The parser's report, from the text window it opened. */
std::string rapport_analyse()
{
    fenetre f = fen_get_top(ctx(), FEN_TEXTE);
    if (!f) return {};
    std::string t = dlg_libelle(f, 3);
    fen_detruire(f);
    return t;
}

std::string dossier_de(const char* chemin)
{
    char absolu[1024] = {};
    if (!fic_path_name_get(ctx(), chemin, absolu, sizeof absolu)) return {};
    std::string a = absolu;
    return a.substr(0, a.find_last_of('/') + 1);
}

/* What one generation holds, released in reverse order whatever happens. */
struct ressources {
    gabarit_generation& g;
    ~ressources()
    {
        if (es_est_ouvert(&g.sortie)) es_abandonner(ctx(), &g.sortie);
        if (g.lib) fic_unload_library(ctx(), g.lib);
        g.lib = nullptr;
        templ_exit(&g.moteur);
    }
};

bool analyser(gabarit_generation& g, hmem gabarit, int lot)
{
    std::string nom = gabarit ? fic_nom(ctx(), gabarit) : "";
    es_flux source{};
    fic_attr* types = fic_charger_attr2(ctx(), nullptr, LISTE_FIC_GABARIT);
    std::string titre = liste_texte(LISTE_TEXTES, T_CHOIX_GABARIT);
    int code = es_ouvrir_avec_fa2(ctx(), nullptr, &source, ES_FICHIER, ES_F_LIRE, gabarit ? nom.c_str() : nullptr,
                                  titre.c_str(), types);
    fic_liberer_attr(ctx(), types);
    if (code != 0) {
        if (lot) echouer(T_LOT_ILLISIBLE, nom.c_str());
        return false;
    }
    static const templ_rappels rappels{&fonction_resoudre, &condition_resoudre, &condition_evaluer};
    int analyse = 0;
    {
        a_la_sortie fermer([&] { es_abandonner(ctx(), &source); });
        analyse = templ_init(ctx(), &g.moteur, &rappels, g.interface, &source, &g);
    }
    if (!analyse && lot && gui_sans_ecran()) {
        std::string rapport = rapport_analyse();
        echouer(T_LOT_ERREURS, nom.c_str(), rapport.c_str());
    }
    return analyse != 0;
}

bool sortie_ouvrir(gabarit_generation& g, hmem sortie, int lot, int html)
{
    std::string titre = liste_texte(LISTE_TEXTES, T_SORTIE);
    if (sortie) {
        std::string nom = fic_nom(ctx(), sortie);
        if (es_ouvrir2(ctx(), nullptr, &g.sortie, ES_FICHIER, 0x1001, nom.c_str(), titre.c_str()) == 0) return true;
        if (lot) echouer(T_LOT_SORTIE, nom.c_str());
        return false;
    }
    std::string defaut = liste_texte(LISTE_TEXTES, T_NOM_DEFAUT).substr(0, 30);
    fic_attr* types = fic_charger_attr2(ctx(), nullptr, html ? LISTE_FIC_HTML : LISTE_FIC_TEXTE);
    int code = es_ouvrir_avec_fa2(ctx(), nullptr, &g.sortie, ES_FICHIER, 0x3001, defaut.c_str(), titre.c_str(), types);
    fic_liberer_attr(ctx(), types);
    return code == 0;
}

void executer(gabarit_generation& g)
{
    std::string dossier = dossier_de(es_get_nom(&g.sortie));
    g.moteur.dossier_sortie = dossier.c_str();
    static const char* const MOTS[] = {"all", "graph_sel", "list_sel"};
    const char* arguments[4] = {MOTS[std::clamp(g.selection, 0, 2)], g.variables[0], g.variables[1], g.variables[2]};
    wait_rec attente;
    wait_init(ctx(), &attente);
    progress_cmd(ctx(), PROGRESS_OUVRIR, 1, 0);
    progress_cmd(ctx(), PROGRESS_TEXTE, liste_texte(LISTE_TEXTES, T_PROGRES).c_str());
    progress_cmd(ctx(), PROGRESS_ANIMATION, 250);
    try {
        for (const gabarit_modele& x : g.gabarits) {
            if (!x.choisi) continue;
            ii occ = g.schema;
            templ_exec_v(&g.moteur, &g.sortie, x.nom, g.base, &occ, 0, &g, 4, arguments);
        }
    } catch (...) {
        g.moteur.dossier_sortie = nullptr;
        progress_cmd(ctx(), PROGRESS_ABANDON);
        wait_exec(&attente, 2);
        throw;
    }
    g.moteur.dossier_sortie = nullptr;
    progress_cmd(ctx(), PROGRESS_FERMER);
    wait_exec(&attente, 2);
}

}  // namespace

void gabarit_generer(bd_base* base, const ii* schema, repi* r, hmem gabarit, hmem sortie, int lot, int html)
{
    /* A target-system file in place of a template asks for the schema's DDL
    ** script, as Forward Engineering writes it with its default options: a
    ** user scripts the generation without the wizard.  The host says why it
    ** failed; the run then ends as cancelled. */
    if (lot && gabarit && sortie && std::filesystem::path(fic_nom(ctx(), gabarit)).extension() == ".typ") {
        if (ddl_generer_fichier(base, schema, fic_nom(ctx(), sortie)) != 0) raise_erreur_avec_msg(ctx(), ERR_ANNULE);
        return;
    }
    gabarit_generation g;
    g.base = base;
    g.schema = *schema;
    g.interface = r;
    ressources liberer{g};
    if (!analyser(g, gabarit, lot)) return;
    std::string nom = gabarit ? fic_nom(ctx(), gabarit) : "";
    templ_enum e;
    templ_enum_begin(&g.moteur, &e, 1);
    char x[64];
    while (templ_enum_next(&e, x, sizeof x)) {
        gabarit_modele m{};
        std::memcpy(m.nom, x, sizeof m.nom);
        m.nom[sizeof m.nom - 1] = 0;
        g.gabarits.push_back(m);
    }
    if (g.gabarits.empty()) {
        if (lot && gui_sans_ecran()) echouer(T_LOT_SANS_EXTERN, nom.c_str());
        dlg_alerte2(ctx(), nullptr, liste_texte(LISTE_TEXTES, T_SANS_EXTERN).c_str(), ALERTE_ERREUR, BOUTONS_OK, REP_OK);
        if (lot) raise_erreur_avec_msg(ctx(), ERR_ANNULE);
        return;
    }
    if (lot && g.gabarits.size() == 1 && g.conditions.empty()) {
        g.gabarits[0].choisi = 1;
        g.nb_choisis = 1;
    } else if (!gabarit_dlg(fen_get_top(ctx(), FEN_DOCUMENT), &g)) {
        /* A batch run ends with a failure; without a display nobody could
        ** answer the dialog, and the user is told why. */
        if (lot && gui_sans_ecran()) echouer(T_LOT_CHOIX, nom.c_str());
        if (lot) raise_erreur_avec_msg(ctx(), ERR_ANNULE);
        return;
    }
    if (!sortie_ouvrir(g, sortie, lot, html)) return;
    std::sort(g.conditions.begin(), g.conditions.end(),
              [](const gabarit_condition& a, const gabarit_condition& b) { return a.numero < b.numero; });
    executer(g);
    if (es_fermer2(ctx(), &g.sortie) == ES_ECHEC) {
        if (lot) raise_erreur_avec_msg(ctx(), ERR_ANNULE);
        return;
    }
    if (!lot) dlg_alerte2(ctx(), nullptr, liste_texte(LISTE_TEXTES, T_FINI).c_str(), ALERTE_INFO, BOUTONS_OK, REP_OK);
}

void gabarit_commande(bd_base* base, const ii* schema)
{
    repi r{};
    if (!repi_charger(&r, nullptr)) return;
    a_la_sortie fin([&] { repi_exit(ctx(), &r); });
    gabarit_generer(base, schema, &r, 0, 0, 0, 0);
}
