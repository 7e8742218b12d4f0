/*
** modeller/modelfile/modele_ouvrir.cpp  --  opening a file named by the user; the application's file record
**
** A file named on the command line, in the recent list or chosen from
** File > Open is told apart by its version record (a file that cannot be
** read at all is said first, with the system's reason, in the shell's
** words): a model is loaded into the shared work database, a report or
** transfer parameter file is pointed to the menu that opens it, a design
** extract (".vqx") is imported into a new model while the exchange library
** loads, and anything else is shown in the read-only text viewer.  A loaded
** model keeps the file it came from.  An error on the way is the file
** layer's to say when it is a file error; any other shows the file as text,
** so the user sees what was refused, and goes on to the command's frame.
** The windows of a loaded model come with its chunk (repository trap 40);
** the desktop stands for them until diagram windows exist.
**
** Interface (voisins.h):  modele_ouvrir, appli_fichiers_init
** Interface (modele_fic.h):  appli_fichiers, appli_fichiers_t, modele_lisible
** Interface (fichier_commandes.h):  modele_ouvrir_fichier
** Calls:  modele_charger.cpp, version.cpp, texte_visualiser.cpp, jqm.cpp, modeller/shell (the application descriptor)
*/
#include "modeller/modelfile/modelfile_int.h"
#include "modeller/diagram/diagramme.h"
#include "modeller/modelfile/fichier_commandes.h"
#include "modeller/modelfile/schema_op.h"
#include "modeller/shell/appli.h"
#include "modeller/shell/messages.h"
#include "modeller/shell/shell.h"
#include "modeller/shell/voisins.h"

#include "platform/base/erreur.h"
#include "platform/base/fic.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/str_fmt.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

constexpr uint32_t LISTE_PARAMETRES = 9034;
enum : uint32_t { PARAM_RAPPORT = 1, PARAM_TRANSFERT = 3 };

const uint32_t TYPES_MODELE[] = {21070, 21073, 0};
const uint32_t TYPES_RAPPORT[] = {21075, 21077, 0};
const uint32_t TYPES_TRANSFERT[] = {21076, 21078, 0};

appli_fichiers_t g_fichiers{versions_modele, versions_rapport, versions_transfert, TYPES_MODELE, TYPES_RAPPORT,
                            TYPES_TRANSFERT, 1, 21084, nullptr};

void parametres_fichier_signaler(uint32_t k)
{
    std::string format = mf::liste(LISTE_PARAMETRES, 0);
    std::string a = mf::liste(LISTE_PARAMETRES, k), b = mf::liste(LISTE_PARAMETRES, k + 1);
    mf::alerte(str_fmt_texte(mf::ctx(), format.c_str(), a.c_str(), b.c_str()), ALERTE_INFO, BOUTONS_OK, REP_OK);
}

/* What an open answers: the desktop stands for the windows a model brings. */
fenetre bureau_ou_un()
{
    fenetre bureau = appli()->bureau;
    return bureau ? bureau : fenetre(1);
}

}  // namespace

int modele_lisible(const char* nom)
{
    if (std::FILE* essai = std::fopen(nom, "rb")) {
        std::fclose(essai);
        return 1;
    }
    message_montrer(message_texte(LISTE_MESSAGES_SHELL, MSG_MODELE_ILLISIBLE, nom, std::strerror(errno)));
    return 0;
}

appli_fichiers_t* appli_fichiers() { return &g_fichiers; }

void appli_fichiers_init(appli_descripteur* d)
{
    g_fichiers.contexte = appli_modele_contexte();
    d->classe.appli_fichiers = &g_fichiers;
    d->classe.titre = &diagramme_titre_marque;
}

namespace {

/* What an open came to: the command line and the recent list count an
** imported extract as opened; File > Open answers only a loaded model. */
enum class issue { rien, modele, extrait };

issue ouvrir(const char* nom, appli_fichiers_t* f, int texte)
{
    contexte_module* ctx = mf::ctx();
    modele_fic_contexte* contexte = f->contexte ? f->contexte : appli_modele_contexte();
    if (!modele_lisible(nom)) return issue::rien;
    /* A load that fails leaves none of the window records it made. */
    uint32_t nb = 0;
    fen_repres_nb(&nb);
    erreur_cadre cadre(ctx);
    try {
        fichier* essai = fic_ouvrir_nom(ctx, nom, FIC_LIRE);
        fic_fermer(ctx, essai);
        issue r = issue::rien;
        int importe = 0;
        if (texte) {
            texte_visualiser(nom, appli()->bureau);
        } else if (fichier_est_du_type(nom, f->versions_modele)) {
            bd_base* base = modele_charger(nom, nullptr, BASE_TRAVAIL, f->versions_modele, 0, &appl_lire, nullptr, contexte);
            if (base) {
                modele_fichier_noter(nom, contexte);
                r = issue::modele;
            } else {
                fen_repres_liberer_depuis(&nb);
            }
            fen_base_exclue_reset();
        } else if (fichier_est_du_type(nom, f->versions_transfert)) {
            parametres_fichier_signaler(PARAM_TRANSFERT);
        } else if (fichier_est_du_type(nom, f->versions_rapport)) {
            parametres_fichier_signaler(PARAM_RAPPORT);
        } else if (jqm_extension_est(nom) && jqm_importer(nom, &importe)) {
            /* A design extract becomes a new model; one refused was said. */
            if (importe) r = issue::extrait;
        } else {
            /* Not a file of ours, or an extract without the library that reads it. */
            texte_visualiser(nom, appli()->bureau);
        }
        on_error_pop(ctx, &cadre);
        return r;
    } catch (const erreur_qor& e) {
        on_error_pop(ctx, &cadre);
        fen_repres_liberer_depuis(&nb);
        fen_base_exclue_reset();
        if ((e.code & 0xFF00) == 0x500) {
            fic_afficher_erreur(ctx, &e);
            cadre.remettre();
            return issue::rien;
        }
        /* What could not be read is shown as it is; the viewer failing
        ** too must not hide the first error, which the command's frame shows. */
        erreur_cadre vue(ctx);
        try {
            texte_visualiser(nom, appli()->bureau);
            on_error_pop(ctx, &vue);
        } catch (const erreur_qor&) {
            on_error_pop(ctx, &vue);
            vue.remettre();
        }
        throw;
    }
}

}  // namespace

fenetre modele_ouvrir(const char* nom, void* fichiers, int texte)
{
    auto* f = fichiers ? static_cast<appli_fichiers_t*>(fichiers) : &g_fichiers;
    return ouvrir(nom, f, texte) == issue::rien ? 0 : bureau_ou_un();
}

bd_base* modele_ouvrir_fichier(const char* nom, int texte)
{
    return ouvrir(nom, &g_fichiers, texte) == issue::modele ? data_base_courante(mf::ctx()) : nullptr;
}
