/*
** modeller/modelfile/erreur_afficher.cpp  --  what the user sees of an error code; conversion messages
**
** A code that reaches a frame's owner becomes: the repository's error log in
** a window (272), a fixed text (a broken connection, low memory, too many
** windows), the platform's own message when it has one, or else a technical
** support reference made of the code's two bytes.  2818 (cancelled) is never
** shown.  The conversion messages of a load are shown in a window that a
** cooperative task watches until the user closes it; without a window to
** show them in, the user may send them to a file.  They are not shown while
** the program-wide switch validation_erreurs_traiter is off.
**
** Interface (voisins.h):     erreur_afficher
** Interface (modele_fic.h):  msg_liste_alerte, texte_rapport_proposer, conversions_montrer,
**                            conversions_avertir
** Calls:  repository (error display), platform/base (streams, dialogs, tasks, str_fmt)
*/
#include "modeller/modelfile/modelfile_int.h"
#include "modeller/shell/erreurs.h"
#include "modeller/shell/voisins.h"

#include "repository/api/bd_avertir.h"

#include "platform/base/erreur.h"
#include "platform/base/es.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/gui/fen.h"
#include "platform/base/gui/gui.h"
#include "platform/base/str_fmt.h"
#include "platform/base/task.h"

#include <cstdio>
#include <functional>
#include <string>

/* The shell's grouping of error-log entries by schema: off while a log is written here. */
extern uint32_t erreurs_regroupement;

namespace {

enum : uint32_t {
    ERR_TROP_DE_FENETRES = 0, ERR_MEMOIRE_TEXTE = 1, ERR_REFERENCE = 2, ERR_FORMAT = 3, ERR_TITRE_JOURNAL = 4,
    ERR_TITRE_CONVERSIONS = 5, ERR_TITRE_CONVERSIONS_DEPOT = 6, ERR_QUESTION_CONVERSIONS = 7, ERR_INVITE = 8,
    ERR_NOM_DEFAUT = 9,
};
constexpr uint32_t DEPOT_CONNEXION_ROMPUE = 6;
constexpr int32_t ERR_CONNEXION = 287;
/* The shell's text of a meta-model that cannot be loaded (its list 9000, entry 10). */
constexpr uint32_t LISTE_SHELL = 9000, SHELL_METAMODELE = 10;
constexpr int32_t ES_RAPPORT_FENETRE = 0x3800, ES_FICHIER_DEMANDE = 0x3001;

using ecrivain_journal = std::function<void(bd_base*, es_flux*)>;

void journal_erreurs(bd_base* base, es_flux* flux)
{
    uint32_t regroupement = erreurs_regroupement;
    erreurs_regroupement = 0;
    a_la_sortie remettre([&] { erreurs_regroupement = regroupement; });
    afficher_erreurs(base, flux, nullptr);
}

/* "%d" after "%d" of a reference text, by position. */
std::string nombres(std::string format, std::initializer_list<int> n)
{
    size_t p = 0;
    for (int x : n) {
        p = format.find("%d", p);
        if (p == std::string::npos) break;
        std::string t = std::to_string(x);
        format.replace(p, 2, t);
        p += t.size();
    }
    return format;
}

/* The base library knows these codes' messages: its own and the file layer's,
** and any code raised with its message's arguments. */
bool plateforme_connait(int32_t code, const char* a)
{
    if (a && *a) return true;
    return (code & 0xFF00) == 0x500 || code == ERR_PRECONDITION || code == ERR_HANDLE || code == ERR_LIBRAIRIE;
}

void reference_montrer(int32_t c, int32_t argument)
{
    std::string reference = nombres(mf::liste(LISTE_ERREURS, ERR_REFERENCE), {(c >> 8) & 0xFF, c & 0xFF});
    if (argument != c) reference += nombres(" (%d, %d)", {(argument >> 8) & 0xFF, argument & 0xFF});
    std::string appli = mf::chaine(CHAINE_ERREUR_APPLI);
    std::string format = mf::liste(LISTE_ERREURS, ERR_FORMAT);
    std::string texte = str_fmt_texte(mf::ctx(), format.c_str(), appli.c_str(), reference.c_str());
    mf::alerte(texte, ALERTE_ERREUR, BOUTONS_OK, REP_OK, appli);
}

/* The log in a text window titled `titre`; false when there is nothing to show. */
bool journal_montrer(bd_base* base, uint32_t titre, const ecrivain_journal& ecrire, es_flux* flux)
{
    contexte_module* ctx = mf::ctx();
    if (es_ouvrir2(ctx, reinterpret_cast<void*>(uintptr_t(fen_get_top(ctx, FEN_BUREAU))), flux, ES_RAPPORT,
                   ES_RAPPORT_FENETRE, nullptr, mf::liste(LISTE_ERREURS, titre).c_str()) != 0)
        return false;
    ecrire(base, flux);
    if (gui_sans_ecran()) std::fprintf(stderr, "qor: %s\n%s", mf::liste(LISTE_ERREURS, titre).c_str(),
                                       es_get_texte(flux).c_str());
    es_fermer2(ctx, flux);
    return true;
}

void rapport_proposer(uint32_t liste, uint32_t question, uint32_t invite, uint32_t nom, const ecrivain_journal& ecrire)
{
    contexte_module* ctx = mf::ctx();
    bd_base* base = data_base_courante(ctx);
    if (!base || !mf::question(mf::liste(liste, question))) return;
    es_flux flux{};
    if (es_ouvrir2(ctx, reinterpret_cast<void*>(uintptr_t(fen_get_top(ctx, FEN_BUREAU))), &flux, ES_FICHIER,
                   ES_FICHIER_DEMANDE, mf::liste(liste, nom).c_str(), mf::liste(liste, invite).c_str()) != 0)
        return;
    try {
        ecrire(base, &flux);
    } catch (...) {
        es_abandonner(ctx, &flux);
        throw;
    }
    es_fermer2(ctx, &flux);
}

/* The task that watches the window of the conversion messages. */
struct tache_conversions {
    task_rec base;
    fenetre fenetre_messages;
};

intptr_t conversions_proc(task_rec* t, int32_t evenement, const intptr_t*)
{
    auto* c = reinterpret_cast<tache_conversions*>(t);
    switch (evenement) {
    case TASK_DECLARER:
        t->taille = sizeof(tache_conversions);
        return 0;
    case TASK_EXECUTER:
        /* The messages live as long as their window. */
        if (!c->fenetre_messages || !fen_existe(c->fenetre_messages)) task_stop(t->ctx, t->id);
        return 0;
    default:
        return 0;
    }
}

}  // namespace

int erreur_afficher(int32_t code, const char* a, const char* b)
{
    contexte_module* ctx = mf::ctx();
    switch (code) {
    case ERR_ANNULE:
        return 1;
    case META_ERR_IMAGE: {
        /* Code 0: the meta-model loader's, its reason in `a`. */
        std::string format = mf::liste(LISTE_SHELL, SHELL_METAMODELE);
        mf::alerte(str_fmt_texte(ctx, format.c_str(), a && *a ? a : "?"), ALERTE_ERREUR, BOUTONS_OK, REP_OK);
        return 1;
    }
    case BD_ERR_VALIDATION: {
        bd_base* base = data_base_courante(ctx);
        es_flux flux{};
        /* The display runs in its callers' error handlers: what fails while
        ** the log is written ends as the reference, never as a new error. */
        try {
            erreur_cadre cadre(ctx);
            if (base && bd_log_erreurs(base, 0) && journal_montrer(base, ERR_TITRE_JOURNAL, &journal_erreurs, &flux))
                return 1;
        } catch (const erreur_qor&) {
            es_abandonner(ctx, &flux);
        }
        break;
    }
    case ERR_CONNEXION:
        mf::alerte(mf::liste(LISTE_DEPOT_PARTAGE, DEPOT_CONNEXION_ROMPUE), ALERTE_ERREUR, BOUTONS_OK, REP_OK);
        return 1;
    case ERR_MEMOIRE:
        mf::alerte(mf::liste(LISTE_ERREURS, ERR_MEMOIRE_TEXTE), ALERTE_INFO, BOUTONS_OK, REP_OK);
        return 1;
    case ERR_FENETRES:
        msg_liste_alerte();
        return 1;
    default:
        break;
    }
    if (plateforme_connait(code, a)) {
        erreur_rapporter(ctx, code, a, b);
        return 1;
    }
    /* The reference names the error of the base library's state; the code the
    ** caller handed follows when it is another one. */
    int32_t courant = erreur_code_courant(ctx);
    reference_montrer(courant ? courant : code, code);
    return 1;
}

void msg_liste_alerte()
{
    mf::alerte(mf::liste(LISTE_ERREURS, ERR_TROP_DE_FENETRES), ALERTE_INFO, BOUTONS_OK, REP_OK);
}

void texte_rapport_proposer(uint32_t liste, uint32_t question, uint32_t invite, uint32_t nom)
{
    rapport_proposer(liste, question, invite, nom, &journal_erreurs);
}

int conversions_montrer()
{
    contexte_module* ctx = mf::ctx();
    bd_base* base = data_base_courante(ctx);
    /* An operation that reports what its commits repaired keeps them to itself. */
    if (!base || !validation_erreurs_traiter) return 1;
    uint32_t id = task_start(ctx, &conversions_proc);
    auto* t = reinterpret_cast<tache_conversions*>(task_get(id));
    es_flux flux{};
    uint32_t titre = base->partage ? ERR_TITRE_CONVERSIONS_DEPOT : ERR_TITRE_CONVERSIONS;
    /* The hook's word at 0 names each repaired value as a repair, not as a fault. */
    bd_log_avertir_mot(ctx, nullptr);
    a_la_sortie remettre([ctx] { bd_log_avertir_mot(ctx, CONVERSIONS_MOT); });
    if (!journal_montrer(base, titre, &journal_erreurs, &flux)) {
        task_stop(ctx, id);
        return 1;
    }
    t->fenetre_messages = fenetre(reinterpret_cast<uintptr_t>(flux.fenetre));
    if (!flux.fenetre) {
        task_stop(ctx, id);
        rapport_proposer(LISTE_ERREURS, ERR_QUESTION_CONVERSIONS, ERR_INVITE, ERR_NOM_DEFAUT, &journal_erreurs);
    }
    return 1;
}

void conversions_avertir(void*) { conversions_montrer(); }
