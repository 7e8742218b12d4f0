/*
** modeller/commands/gabarit_lot.cpp  --  the value-interface loader and the template generation, as far as the command line needs them
**
** Both belong to the transformation tools, which replace this file.  The
** loader is whole.  The generation runs the batch road only: one EXTERN
** template and no condition, no dialog; a file that asks for a choice
** says that the choice dialog is not available yet.  A failure says
** what failed, once, and ends the run as cancelled (the caller counts it
** without showing it again).  The output is written to a temporary file
** that replaces the old one only when every template ran: a failed run
** leaves the old file as it was.
*/
#include "modeller/commands/commandes_int.h"
#include "modeller/commands/voisins_commandes.h"

#include "modeller/shell/shell.h"
#include "modeller/targethost/cible_hote.h"

#include "platform/base/erreur.h"
#include "platform/base/es.h"
#include "platform/base/fic.h"
#include "platform/base/fic_lib.h"
#include "platform/base/gui/attente.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/gui/fen.h"
#include "platform/base/mm.h"
#include "repository/api/repi.h"
#include "repository/api/templ.h"

#include <filesystem>
#include <string>
#include <vector>

namespace {

using repi_init2_fn = int32_t (*)(contexte_module* ctx, repi* r, void* const* attributs, const void* programme,
                                  void* user, int32_t version);
repi_init2_fn g_repi_entree = nullptr;

/* What the template engine hands back to the generation's callbacks. */
struct generation {
    std::vector<std::string> conditions;    /* in the order the parser met them */
};

void* fonction_resoudre(contexte_module*, const char*, void*)
{
    /* A library of user functions is chosen in a dialog: not without one. */
    return nullptr;
}

int32_t condition_resoudre(contexte_module*, const char* nom, void* user)
{
    auto* g = static_cast<generation*>(user);
    for (size_t i = 0; i < g->conditions.size(); ++i)
        if (g->conditions[i] == nom) return int32_t(i);
    g->conditions.emplace_back(nom);
    return int32_t(g->conditions.size() - 1);
}

/* Conditions nobody set are false. */
int32_t condition_evaluer(int32_t, bd_base*, ii*, void*) { return 0; }

/* One message, then the run ends as cancelled in batch. */
[[noreturn]] void echouer(const std::string& texte)
{
    message_montrer(texte);
    raise_erreur_avec_msg(qor_ctx(), ERR_ANNULE);
}

/* The parser's report, from the text window it opened. */
std::string rapport_analyse()
{
    contexte_module* ctx = qor_ctx();
    fenetre f = fen_get_top(ctx, FEN_TEXTE);
    if (!f) return {};
    std::string t = dlg_libelle(f, 3);
    fen_detruire(f);
    return t;
}

std::string dossier_de(const std::string& chemin)
{
    char absolu[1024] = {};
    if (!fic_path_name_get(qor_ctx(), chemin.c_str(), absolu, sizeof absolu)) return {};
    std::string a = absolu;
    return a.substr(0, a.find_last_of('/') + 1);
}

}  // namespace

int repi_charger(repi* r, void* user)
{
    contexte_module* ctx = qor_ctx();
    if (!g_repi_entree) {
        const char* noms[] = {"zoq_repi_init2"};
        void* entree = nullptr;
        erreur_cadre cadre(ctx);
        try {
            fic_load_library(ctx, "qor_repi.dll", noms, &entree, 1);
            on_error_pop(ctx, &cadre);
        } catch (const erreur_qor&) {
            cadre.remettre();
            message_montrer(message_texte(LISTE_GREFFONS, 28, "qor_repi.so"));
            return 0;
        }
        /* Bound once; the library stays for the process. */
        g_repi_entree = reinterpret_cast<repi_init2_fn>(entree);
    }
    return g_repi_entree(ctx, r, meta_attributs.data(), nullptr, user, 2) ? 1 : 0;
}

void gabarit_generer(bd_base* base, const ii* schema, repi* r, hmem gabarit, hmem sortie, int lot, int)
{
    contexte_module* ctx = qor_ctx();
    if (!gabarit || !sortie) {
        cmd::commande_absente();
        return;
    }
    std::string nom_gabarit = fic_nom(ctx, gabarit), nom_sortie = fic_nom(ctx, sortie);
    /* A target-system file in place of a template asks for the schema's DDL
    ** script, as Forward Engineering writes it with its default options: a
    ** user scripts the generation without the wizard.  The host says why it
    ** failed; the run then ends as cancelled. */
    if (lot && std::filesystem::path(nom_gabarit).extension() == ".typ") {
        if (ddl_generer_fichier(base, schema, nom_sortie.c_str()) != 0) raise_erreur_avec_msg(ctx, ERR_ANNULE);
        return;
    }
    es_flux source{};
    if (es_ouvrir2(ctx, nullptr, &source, ES_FICHIER, ES_F_LIRE, nom_gabarit.c_str(), nullptr) != 0)
        echouer(message_texte(LISTE_CMD_MESSAGES, MSG_GABARIT_ABSENT, nom_gabarit.c_str()));
    generation g;
    templ_contexte t{};
    static const templ_rappels rappels{&fonction_resoudre, &condition_resoudre, &condition_evaluer};
    int analyse = 0;
    {
        a_la_sortie fermer([&] { es_abandonner(ctx, &source); });
        analyse = templ_init(ctx, &t, &rappels, r, &source, &g);
    }
    a_la_sortie fin([&] { templ_exit(&t); });
    if (!analyse) {
        std::string rapport = rapport_analyse();
        echouer(message_texte(LISTE_CMD_MESSAGES, MSG_GABARIT_ERREURS, nom_gabarit.c_str(), rapport.c_str()));
    }
    std::vector<std::string> externes;
    templ_enum e;
    templ_enum_begin(&t, &e, 1);
    char nom[64];
    while (templ_enum_next(&e, nom, sizeof nom)) externes.emplace_back(nom);
    if (externes.empty()) echouer(message_texte(LISTE_CMD_MESSAGES, MSG_GABARIT_SANS_EXTERN, nom_gabarit.c_str()));
    if (!lot || externes.size() != 1 || !g.conditions.empty())
        echouer(message_texte(LISTE_CMD_MESSAGES, MSG_GABARIT_CHOIX, nom_gabarit.c_str()));

    es_flux flux{};
    if (es_ouvrir2(ctx, nullptr, &flux, ES_FICHIER, 0x1001, nom_sortie.c_str(), nullptr) != 0)
        echouer(message_texte(LISTE_CMD_MESSAGES, MSG_SORTIE_ECHEC, nom_sortie.c_str()));
    std::string dossier = dossier_de(nom_sortie);
    t.dossier_sortie = dossier.c_str();
    wait_rec attente;
    wait_init(ctx, &attente);
    a_la_sortie curseur([&] { wait_exec(&attente, 2); });
    try {
        ii occ = *schema;
        const char* arguments[4] = {"all", "", "", ""};
        for (const std::string& x : externes) templ_exec_v(&t, &flux, x.c_str(), base, &occ, 0, &g, 4, arguments);
    } catch (...) {
        es_abandonner(ctx, &flux);
        throw;
    }
    if (es_fermer2(ctx, &flux) == ES_ECHEC) echouer(message_texte(LISTE_CMD_MESSAGES, MSG_SORTIE_ECHEC, nom_sortie.c_str()));
    if (!lot) message_montrer(liste_texte(LISTE_CMD_MESSAGES, MSG_GENERATION_FINIE));
}
