/*
** modeller/dictionary/transfer/transfert_fenetre.cpp  --  the Transfer Parameters window (2000)
**
** File > Import-Export opens one modeless window that owns the transfer
** parameters: the separators and markers (each edited in the Special
** Characters dialog), units, ratios, the two file choices, the contents
** (Transfer Contents), and a menu to keep the parameters in a file, go back
** to the defaults, import and export.  Opening other parameters replaces
** the record whole; the old one stays until the new one is read.  A
** parameters file is written to a temporary name and swapped over the old
** file, so a failed save never damages it.
**
** Interface (transfert.h):  transfert_parametres_cmd, transfert_parametres_dlg, transfert_actif,
**                           transfert_params_sauver, transfert_params_ouvrir, transfert_params_defaut_cmd,
**                           transfert_parametres_fermer, transfert_fenetre
** Calls:  modeller/modelfile (version section, file types), platform/base/gui, platform/base (files)
*/
#include "modeller/dictionary/transfer/transfert.h"
#include "modeller/dictionary/transfer/transfert_int.h"

#include "modeller/modelfile/fichier_modele.h"
#include "modeller/modelfile/modele_fic.h"
#include "modeller/shell/messages.h"
#include "modeller/shell/shell.h"
#include "platform/base/erreur.h"
#include "platform/base/es.h"
#include "platform/base/fic.h"
#include "platform/base/gui/attente.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/gui/fen.h"
#include "platform/base/gui/menu.h"
#include "platform/base/mm.h"
#include "platform/base/sys_str.h"
#include "platform/base/sys_temps.h"

#include <cstring>

using namespace trf;

namespace {

// Runs a single modeless window over a heap-allocated parameter record whose pointer sits in data
// slot 0 of the window. Creation hands the record to the window; parametres_proc then passes
// control events to item and menu choices to commande, which fetch the record afresh. Opening a
// file or restoring the defaults builds a second record aside, installs it in the slot and deletes
// the first, so a record pointer held across either call is dead. Ratios, unit and check boxes are
// gathered from the controls before a save, an import or an export. Unsaved changes are offered
// for saving before a close or a replacement.
constexpr int32_t DLG_PARAMETRES = 2000;
constexpr int32_t MENU_PARAMETRES = 2000;

/* Items of dialog 2000. */
enum : int32_t {
    P_CONTENU = 1, P_ANNULER = 2, P_SEP_CONCEPT = 4, P_SEP_ENREG = 5, P_SEP_CHAMP = 6, P_DEBUT_TEXTE = 7,
    P_FIN_TEXTE = 8, P_CM = 9, P_POUCE = 10, P_PIXEL = 11, P_RATIO_H = 12, P_RATIO_V = 13, P_FICHIER_UNIQUE = 14,
    P_LONGUEUR_FIXE = 15, P_ENTETE = 16, P_PIED = 17,
};
/* Commands of its menu. */
enum : int32_t {
    C_DEFAUTS = 2049, C_OUVRIR = 2050, C_FERMER = 2052, C_SAUVER = 2053, C_SAUVER_SOUS = 2054, C_IMPORTER = 2056,
    C_EXPORTER = 2057,
};

// Zero when no window is open. Set once creation has succeeded and cleared by EV_DETRUIRE, so a
// second request can find the live window instead of making another.
fenetre g_fenetre = 0;
bool g_meta_prepare = false;
/* The ratios' last valid texts. */
std::string g_ratio_h, g_ratio_v;

// Ties a button to the text it edits: the index into the record's textes, the list of tokens the
// dialog offers and the dialog's title. item() searches the table, so a new text button needs a
// row here and no new case there.
struct texte_bouton {
    int32_t item;
    uint32_t texte;        /* TT_* */
    uint32_t liste;
    uint32_t titre;        /* entry of list 2110 */
};
const texte_bouton BOUTONS[] = {
    {P_SEP_CONCEPT, TT_SEP_CONCEPT, LISTE_JETONS_SEPARATEURS, 4}, {P_SEP_ENREG, TT_SEP_ENREG, LISTE_JETONS_FONCTIONS, 5},
    {P_SEP_CHAMP, TT_SEP_CHAMP, LISTE_JETONS_SEPARATEURS, 6},     {P_DEBUT_TEXTE, TT_DEBUT_TEXTE, LISTE_JETONS_SEPARATEURS, 7},
    {P_FIN_TEXTE, TT_FIN_TEXTE, LISTE_JETONS_SEPARATEURS, 8},     {P_ENTETE, TT_ENTETE_FICHIER, LISTE_JETONS_FONCTIONS, 9},
    {P_PIED, TT_PIED_FICHIER, LISTE_JETONS_FONCTIONS, 10},
};

// Gives the record the window owns, or null once EV_DETRUIRE has cleared the slot. Fetch it again
// after transfert_params_ouvrir or transfert_params_defaut_cmd, since both may delete the one
// returned earlier.
transfert_params* record_de(fenetre f) { return reinterpret_cast<transfert_params*>(fen_get_data(f, 0)); }

std::string libelle(fenetre dlg, int32_t item)
{
    char t[256] = "";
    dlg_get_libelle(dlg, item, t, sizeof t);
    return t;
}

std::string reel_texte(double v)
{
    char t[STR_TAILLE_VALEUR] = "";
    dreal_to_str(ctx(), t, &v);
    return t;
}

/* The parameters files' types, as the file choosers want them. */
fic_attr* types_params(const transfert_params* p)
{
    fic_attr* a = file_allouer_fic_attr(ctx());
    // The list ends at a zero entry and may itself be null, which leaves the result with no type
    // added. The caller frees the result with fic_liberer_attr.
    for (const uint32_t* l = p->types_fichier; l && *l; ++l) {
        fic_attr* x = fic_charger_attr2(ctx(), nullptr, *l);
        for (const fic_type& t : x->types) a->types.push_back(t);
        fic_liberer_attr(ctx(), x);
    }
    return a;
}

// Clears the mandatory flag on the owner key of the meta-model's components, through a const_cast
// because the meta-model is otherwise read as constant. The change is global and lasts as long as
// the program, hence the guard that makes it run once.
void meta_preparer()
{
    if (g_meta_prepare) return;
    g_meta_prepare = true;
    /* An owner's key is set by the import from the owner itself: it must not be asked for. */
    for (void* p : meta_composantes) {
        auto* c = static_cast<meta_comp*>(p);
        if (!c || !c->pmetoile || !c->pmetoile->pm_cle) continue;
        const_cast<meta_attr*>(c->pmetoile->pm_cle)->flags &= uint16_t(~ATTR_OBLIGATOIRE);
    }
}

// File errors share the high byte 5: 0x512 & 0xFF00 gives 0x500 and passes, 0x612 gives 0x600 and
// does not. Callers report these and carry on, while other codes are mostly thrown again.
bool erreur_fichier(int32_t code) { return (code & 0xFF00) == 0x500; }

// Sends the close event instead of ending the dialog, so that Cancel and the Close command go
// through the same question about unsaved changes as EV_FERMER.
void fermer_demander(fenetre dlg)
{
    fen_evt e;
    e.w[0] = EV_FERMER;
    fm_send(dlg, &e);
}

}  // namespace

// Copies into the record the controls whose state may not have reached it yet, such as a ratio
// still being typed. It leaves modifie alone: gathering is not in itself a change.
void transfert_parametres_recueillir(fenetre dlg, transfert_params* p)
{
    str_to_dreal(ctx(), &p->ratio_h, libelle(dlg, P_RATIO_H).c_str());
    str_to_dreal(ctx(), &p->ratio_v, libelle(dlg, P_RATIO_V).c_str());
    p->longueur_fixe = dlg_get_porte(dlg, P_LONGUEUR_FIXE) ? 1 : 0;
    p->fichier_unique = dlg_get_porte(dlg, P_FICHIER_UNIQUE) ? 1 : 0;
    const int32_t choix = dlg_get_choix(dlg, P_CM, P_PIXEL);
    // The three unit buttons have consecutive item numbers, so the unit is the distance from the
    // first: P_POUCE gives 10 - 9 = 1. A choice outside 9 to 11 keeps the unit already in the
    // record.
    if (choix >= P_CM && choix <= P_PIXEL) p->unites = uint32_t(choix - P_CM);
}

// Fills the controls from the record and restarts the saved ratio texts, which ratio_saisi falls
// back on. It must run whenever the record is replaced, or a bad entry would bring back a ratio of
// the previous record.
void transfert_parametres_afficher(fenetre dlg, const transfert_params* p)
{
    fen_set_titre(dlg, p->nom_fichier.c_str());
    g_ratio_h = reel_texte(p->ratio_h);
    g_ratio_v = reel_texte(p->ratio_v);
    dlg_set_libelle(dlg, P_RATIO_H, g_ratio_h.c_str());
    dlg_set_libelle(dlg, P_RATIO_V, g_ratio_v.c_str());
    dlg_set_porte(dlg, P_FICHIER_UNIQUE, p->fichier_unique);
    dlg_set_porte(dlg, P_LONGUEUR_FIXE, p->longueur_fixe);
    // A unit above 2 is shown as the last button: a stored 7 selects 9 + 2 = 11, P_PIXEL.
    dlg_set_choix(dlg, P_CM, P_PIXEL, P_CM + int32_t(std::min<uint32_t>(p->unites, 2)));
}

fenetre transfert_fenetre() { return g_fenetre; }
int transfert_actif() { return g_fenetre ? 1 : 0; }

// Returns 1 when the file is written and 0 when the user cancels or a file error has been
// reported; other errors are thrown on after the message. A nonzero sous forces the file choice.
int transfert_params_sauver(fenetre dlg, int sous)
{
    transfert_params* p = record_de(dlg);
    // The name is asked for when there is no file yet, and also when the record came from an older
    // version, so that the older file is not overwritten without the user choosing it.
    if (sous || !p->a_fichier || p->mis_a_niveau || !p->fichier) {
        fic_attr* types = types_params(p);
        hmem ref = 0;
        const std::string propose = p->a_fichier ? p->nom_fichier : liste_texte(LISTE_TRANSFERT_DEFAUTS, 16);
        // index_type counts from 1 while the file chooser wants a position from 0: type 1 becomes
        // index 0.
        int32_t index = int32_t(p->index_type) - 1;
        const int r = fic_dlg_sauver2(ctx(), nullptr, &ref, "", propose.c_str(), types, &index);
        fic_liberer_attr(ctx(), types);
        if (r != 1 || !ref) return 0;
        // The former file is let go only after another has been chosen, so cancelling the dialog
        // leaves the record attached to it.
        if (p->fichier) mm_decr_refc(ctx(), p->fichier);
        p->fichier = ref;
    }
    /* The writer marks the record saved before it writes; a save that
    ** failed saved nothing, and closing must still ask. */
    const uint32_t modifie = p->modifie;
    try {
        erreur_cadre cadre(ctx());
        transfert_parametres_recueillir(dlg, p);
        fic_ecrire_par_echange(ctx(), p->fichier, [p](fichier* f) { transfert_params_ecrire(f, p); });
    } catch (const erreur_qor& e) {
        p->modifie = modifie;
        // Makes the next save ask for a name again, since the test at the top looks at a_fichier,
        // instead of retrying the file that has just failed.
        p->a_fichier = 0;
        if (erreur_fichier(e.code)) fic_afficher_erreur(ctx(), &e);
        message(MSG_SAUVER_PARAMS);
        if (erreur_fichier(e.code)) return 0;
        throw;
    }
    p->nom_fichier = fic_nom(ctx(), p->fichier);
    fen_set_titre(dlg, p->nom_fichier.c_str());
    return 1;
}

// Returns 1 when the caller may go on and discard the record. Yes gives the result of the save, so
// cancelling the file choice or failing to write also stops the caller; No goes on without saving;
// Cancel returns 0.
int transfert_params_sauver_demander(fenetre dlg)
{
    char t[512] = "";
    sys_get_str2(ctx(), nullptr, t, sizeof t, MSG_DEMANDER_SAUVER);
    switch (dlg_alerte2(ctx(), "", t, ALERTE_QUESTION, BOUTONS_OUI_NON_ANNULER, REP_OUI)) {
    case REP_OUI: return transfert_params_sauver(dlg, 0);
    case REP_NON: return 1;
    default: return 0;
    }
}

// Nonzero means the window may close: there is no record, nothing has changed, or the user has
// settled the question.
int transfert_parametres_fermer(fenetre dlg)
{
    transfert_params* p = record_de(dlg);
    return !p || !p->modifie || transfert_params_sauver_demander(dlg);
}

void transfert_params_ouvrir(fenetre dlg)
{
    transfert_params* p = record_de(dlg);
    if (p->modifie && !transfert_params_sauver_demander(dlg)) return;
    fic_attr* types = types_params(p);
    hmem ref = 0;
    const int r = fic_dlg_ouvrir2(ctx(), nullptr, &ref, "", types, nullptr);
    fic_liberer_attr(ctx(), types);
    if (r != 1 || !ref) return;
    fichier* f = nullptr;
    // The new record is filled aside while the window keeps the old one. Until the swap at the
    // end, a failure has just q, the file and its reference to undo.
    auto* q = new transfert_params;
    try {
        erreur_cadre cadre(ctx());
        f = fic_ouvrir(ctx(), ref, FIC_LIRE);
        version_rec fic{}, trouvee{};
        int index = -1;
        const bool accepte = section_lire(f, "VERSION", &version_rec_lire, &fic)
                                 ? version_verifier(&fic, p->versions, 0, &index, &trouvee, 1) != 0
                                 : version_fic_lire(f, p->versions, 0, &index, &trouvee, &fic, 1) != 0;
        if (!accepte) {
            fic_abandonner(ctx(), f);
            mm_decr_refc(ctx(), ref);
            delete q;
            return;
        }
        // A version found at a position above 0 in the list marks the record as changed: position
        // 0 leaves 0, position 2 gives 1. The flag is copied to mis_a_niveau further down, which
        // makes the next save ask for a name.
        q->modifie = index > 0 ? 1 : 0;
        // These come from whoever opened the window and not from the file, so they are carried
        // over from the old record.
        q->versions = p->versions;
        q->types_fichier = p->types_fichier;
        q->index_type = p->index_type;
        q->proprietaire = p->proprietaire;
        q->fenetre_parametres = dlg;
        q->nom_fichier = fic_nom(ctx(), ref);
        es_flux rapport{};
        es_ouvrir2(ctx(), nullptr, &rapport, ES_RAPPORT, 0, nullptr, q->nom_fichier.c_str());
        try {
            erreur_cadre cadre_lecture(ctx());
            transfert_params_lire(f, q, &rapport);
        } catch (const erreur_qor&) {
            // The report stream is known just to this inner block, so it is abandoned here before
            // the error goes on to the outer handler, which frees the rest.
            es_abandonner(ctx(), &rapport);
            throw;
        }
        if (q->modifie) sys_beep();
        es_fermer2(ctx(), &rapport);
        q->mis_a_niveau = q->modifie;
        q->a_fichier = 1;
        // f is cleared before the close: should fic_fermer throw, the handler would otherwise
        // abandon a file whose closing had already begun.
        fichier* ferme = f;
        f = nullptr;
        fic_fermer(ctx(), ferme);
    } catch (const erreur_qor& e) {
        if (f) fic_abandonner(ctx(), f);
        mm_decr_refc(ctx(), ref);
        delete q;
        if (erreur_fichier(e.code)) {
            fic_afficher_erreur(ctx(), &e);
            message(MSG_LECTURE_PARAMS);
            return;
        }
        if (e.code == TRANSFERT_ERR_DISPARU) {
            message(MSG_LECTURE_PARAMS);
            return;
        }
        throw;
    }
    q->fichier = ref;
    // The slot is switched before the old record is deleted, so the window never points at freed
    // memory. The reference obtained from the file dialog now belongs to q and is released with
    // it.
    fen_set_data(dlg, 0, reinterpret_cast<intptr_t>(q));
    if (p->fichier) mm_decr_refc(ctx(), p->fichier);
    delete p;
    transfert_parametres_afficher(dlg, q);
}

// Swaps in a record of defaults in the same way as opening a file does. If building it fails, q is
// dropped and the window keeps its old record, because nothing has been installed yet.
void transfert_params_defaut_cmd(fenetre dlg)
{
    transfert_params* p = record_de(dlg);
    if (p->modifie && !transfert_params_sauver_demander(dlg)) return;
    auto* q = new transfert_params;
    try {
        erreur_cadre cadre(ctx());
        transfert_concepts_defauts(q);
        transfert_params_defauts(q);
    } catch (const erreur_qor&) {
        delete q;
        message(MSG_DEFAUTS_PARAMS);
        throw;
    }
    q->versions = p->versions;
    q->types_fichier = p->types_fichier;
    q->index_type = p->index_type;
    q->proprietaire = p->proprietaire;
    q->fenetre_parametres = dlg;
    fen_set_data(dlg, 0, reinterpret_cast<intptr_t>(q));
    if (p->fichier) mm_decr_refc(ctx(), p->fichier);
    delete p;
    transfert_parametres_afficher(dlg, q);
}

namespace {

void commande(fenetre dlg, int32_t id)
{
    // This pointer is dead after C_DEFAUTS or C_OUVRIR has replaced the record; those cases must
    // not use it after their call.
    transfert_params* p = record_de(dlg);
    switch (id) {
    case C_DEFAUTS: transfert_params_defaut_cmd(dlg); break;
    case C_OUVRIR: transfert_params_ouvrir(dlg); break;
    case C_FERMER: fermer_demander(dlg); break;
    case C_SAUVER: transfert_params_sauver(dlg, 0); break;
    case C_SAUVER_SOUS: transfert_params_sauver(dlg, 1); break;
    case C_IMPORTER:
        transfert_parametres_recueillir(dlg, p);
        transfert_importer(dlg, p);
        break;
    case C_EXPORTER:
        transfert_parametres_recueillir(dlg, p);
        transfert_exporter(dlg, p);
        break;
    default: break;
    }
}

// Accepts a ratio only if it reads as a number. Otherwise the last valid text is put back in the
// field: after "1.5", typing "1.5.2" would restore "1.5". The record is then set from the kept
// text, so it never receives the refused one.
void ratio_saisi(fenetre dlg, int32_t item)
{
    std::string& garde = item == P_RATIO_H ? g_ratio_h : g_ratio_v;
    const std::string t = libelle(dlg, item);
    if (valid_dreal(ctx(), t.c_str())) garde = t;
    else dlg_set_libelle(dlg, item, garde.c_str());
    transfert_params* p = record_de(dlg);
    str_to_dreal(ctx(), item == P_RATIO_H ? &p->ratio_h : &p->ratio_v, garde.c_str());
}

void item(fenetre dlg, int32_t id)
{
    transfert_params* p = record_de(dlg);
    for (const texte_bouton& b : BOUTONS) {
        if (b.item != id) continue;
        std::string n;
        // The dialog works on n, and the record's text is replaced and marked changed only when
        // the dialog returns nonzero.
        if (caracteres_speciaux_dlg(dlg, p->textes[b.texte], b.liste, b.titre, &n)) {
            p->textes[b.texte] = n;
            p->modifie = 1;
        }
        return;
    }
    switch (id) {
    case P_CONTENU:
        transfert_parametres_recueillir(dlg, p);
        transfert_contenu_dlg(dlg, p);
        break;
    case P_ANNULER: fermer_demander(dlg); break;
    case P_CM:
    case P_POUCE:
    case P_PIXEL:
        p->modifie = 1;
        p->unites = uint32_t(id - P_CM);
        break;
    case P_RATIO_H:
    case P_RATIO_V:
        p->modifie = 1;
        ratio_saisi(dlg, id);
        break;
    case P_FICHIER_UNIQUE:
    case P_LONGUEUR_FIXE:
        p->fichier_unique = dlg_get_porte(dlg, P_FICHIER_UNIQUE) ? 1 : 0;
        p->longueur_fixe = dlg_get_porte(dlg, P_LONGUEUR_FIXE) ? 1 : 0;
        p->modifie = 1;
        break;
    default: break;
    }
}

// Returns 1 for an event dealt with here and 0 for one it leaves alone. In the ratio fields, a
// character that valid_dreal_car refuses is answered with 1 and so goes no further.
int parametres_proc(fenetre dlg, fen_evt* ev)
{
    transfert_params* p = record_de(dlg);
    switch (ev->w[0]) {
    case EV_CREER:
        if (!p) return 0;
        p->fenetre_parametres = dlg;
        transfert_params_defauts(p);
        transfert_concepts_defauts(p);
        transfert_parametres_afficher(dlg, p);
        return 1;
    case EV_ITEM:
        if (p) item(dlg, int32_t(ev->w[1]));
        return 1;
    case EV_FERMER:
        if (transfert_parametres_fermer(dlg)) dlg_terminer(dlg);
        return 1;
    case EV_DETRUIRE:
        if (p) {
            // The window owns the record, so its file reference and memory are released here.
            // Clearing the slot lets a later event find null instead of a freed pointer.
            if (p->fichier) mm_decr_refc(ctx(), p->fichier);
            delete p;
            fen_set_data(dlg, 0, 0);
        }
        if (g_fenetre == dlg) g_fenetre = 0;
        return 1;
    case EV_CARACTERE_ITEM:
        if (ev->w[1] == P_RATIO_H || ev->w[1] == P_RATIO_V) {
            const char c[2] = {char(ev->w[2]), 0};
            return valid_dreal_car(ctx(), c) ? 0 : 1;
        }
        return 0;
    case EV_MENU_BARRE: {
        menu_h m = 0;
        if (menu_get(ctx(), &m, nullptr, MENU_PARAMETRES) == 0 && m) fen_set_menu(dlg, m);
        return 1;
    }
    case EV_MENU_ETAT:
        if (menu_h m = fen_get_menu(dlg)) {
            // Editing operations and menu entries are paired by position: operation 5 enables
            // entry 769. EV_COMMANDE holds the same pairs in another order, so a change here must
            // be made there too.
            const int ops[] = {5, 6, 1, 3, 2, 4};
            const int32_t ids[] = {769, 770, 772, 773, 774, 775};
            for (int i = 0; i < 6; ++i) menu_activer(m, ids[i], dlg_edit_possible(ctx(), ops[i]));
        }
        return 1;
    case EV_COMMANDE: {
        const int32_t id = int32_t(ev->w[1]);
        const int32_t edits[] = {775, 769, 770, 772, 774, 773};
        const int ops[] = {4, 5, 6, 1, 2, 3};
        for (int i = 0; i < 6; ++i)
            if (id == edits[i]) {
                dlg_edit(ctx(), ops[i]);
                return 1;
            }
        if (p) commande(dlg, id);
        return 1;
    }
    default: return 0;
    }
}

}  // namespace

// Brings an existing window to the front and ignores the arguments in that case. Otherwise it
// creates the record and hands it over; versions and index_type fall back on versions_transfert
// and 1 when zero.
void transfert_parametres_dlg(fenetre parent, const uint32_t* versions, const uint32_t* types, uint32_t index_type)
{
    meta_preparer();
    if (g_fenetre && fen_existe(g_fenetre)) {
        fen_set_active(0, g_fenetre);
        return;
    }
    auto* p = new transfert_params;
    p->versions = versions ? versions : versions_transfert;
    p->types_fichier = types;
    p->index_type = index_type ? index_type : 1;
    p->proprietaire = parent;
    fenetre dlg = 0;
    try {
        erreur_cadre cadre(ctx());
        dlg_creer2(ctx(), &dlg, 0, nullptr, DLG_PARAMETRES, DLG_NON_MODAL, &parametres_proc, sizeof p, &p);
    } catch (const erreur_qor&) {
        // If the window was made before the error, ending it frees the record through EV_DETRUIRE,
        // and deleting p as well would free it twice. Without a window nobody else owns p.
        if (dlg && fen_existe(dlg)) dlg_terminer(dlg);
        else delete p;
        throw;
    }
    g_fenetre = dlg;
}

void transfert_parametres_cmd(fenetre f, appli_descripteur*)
{
    const appli_fichiers_t* a = appli_fichiers();
    transfert_parametres_dlg(f, a ? a->versions_transfert : versions_transfert, a ? a->types_transfert : nullptr,
                             a ? a->type_defaut : 1);
}
