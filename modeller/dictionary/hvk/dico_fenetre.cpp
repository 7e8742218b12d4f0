/*
** modeller/dictionary/hvk/dico_fenetre.cpp  --  the HVK dictionary window (23000) and its menu
**
** A dictionary is one repository database shown in one small modeless
** window that names its project, organization and owner.  The window owns
** its database: destroying the window releases it.  A registry keyed by
** database tells every other part whether a database is a dictionary or a
** model.  At most one window is open: New and Open close it first, and the
** close asks to save a modified dictionary (the database's change counter
** moved since the last open or save; an undo back to that state counts as
** unchanged).
**
** Interface (dico.h):  dico_fen_init, dico_fen_exit, dico_menu_init, dico_fen_existe, dico_utiliser_cmd,
**                      dico_base_get, dico_base_genre, dico_base_libelle, fonction_vide, dico_fen_creer,
**                      dico_fen_trouver, dico_autre_fen_trouver, dico_fen_fermer, dico_libelle_poser,
**                      dico_fen_proc, dico_fen_de, dico_modifie, dico_titre_maj
** Calls:  dico_fichiers.cpp (New, Open, Save), modeller/dictionary/sync (the synchronisation),
**         modeller/commands (the command bracket), modeller/diagram (the current schema),
**         modeller/modelfile (Passwords), platform/base/gui
*/
#include "modeller/dictionary/hvk/dico_int.h"

#include "modeller/behaviour/comportement.h"
#include "modeller/commands/commandes.h"
#include "modeller/diagram/diagramme.h"
#include "modeller/dictionary/sync/synchro.h"
#include "modeller/modelfile/modele_fic.h"
#include "modeller/shell/messages.h"
#include "platform/base/fic.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/gui/fen.h"
#include "platform/base/gui/menu.h"
#include "platform/base/mm.h"
#include "platform/base/str.h"
#include "platform/base/str_fmt.h"

#include <algorithm>

using namespace hvk;

namespace {

/* Items of dialog 23000. */
enum : int32_t { I_PROJET = 1, I_ORGANISATION = 2, I_RESPONSABLE = 3 };
/* Commands of the HVK Dictionary menu (group 0x0900) and the Edit group. */
enum : int32_t {
    // The low byte numbers a command within its group: 2305 is 0x0901 and 2315 is 0x090B, so both
    // belong to 0x0900. dico_fen_proc filters on that value, and a new command must stay in the
    // same range to reach commande().
    GROUPE_DICO = 0x0900, GROUPE_EDITION = 768,
    C_NOUVEAU = 2305, C_OUVRIR = 2306, C_FERMER = 2308, C_SAUVER = 2309, C_SAUVER_SOUS = 2310,
    C_MOTS_DE_PASSE = 2311, C_IMPACTS = 2313, C_MAJ_MODELE = 2314, C_MAJ_DICO = 2315,
};
/* Placement: beside another dictionary window, at the remembered place, or
** where the base library puts a new window. */
constexpr uint32_t PLACE_A_COTE = FEN_POS_MONTRER | FEN_POS_DEVANT | FEN_POS_RELATIF;
constexpr uint32_t PLACE_RETENUE = FEN_POS_DEVANT | FEN_POS_PLACER;
constexpr uint32_t PLACE_DEFAUT = FEN_POS_MONTRER | FEN_POS_DEVANT | FEN_POS_RELATIF | FEN_POS_PLACER;

// Both pointers are borrowed: the record is deleted by detruire(), which removes the entry first.
struct registre_entree {
    bd_base* base;
    dico_fen_rec* rec;
};
// Null before dico_fen_init and after dico_fen_exit. Lookups take null as "no dictionary", but
// creer() pushes without testing, so init must come before any window.
std::vector<registre_entree>* g_registre = nullptr;
// Raised by the first dico_utiliser_cmd after an init, so that dico_synchro_init runs once for
// that period.
bool g_utilise = false;
menu_h g_menu = 0;
// Screen place of the last window destroyed; meaningful only while g_position_connue is true.
rect g_position{};
bool g_position_connue = false;

// Arguments of dico_fen_creer on their way to creer(). The structure lives on the creator's stack
// and is reached through data slot 0 of the new window.
struct creation_rec {
    bd_base* base;
    hmem fichier;
    int32_t sans_titre;
    int32_t genre;
};

dico_fen_rec* rec_de_base(bd_base* base)
{
    if (!g_registre || !base) return nullptr;
    for (const registre_entree& e : *g_registre)
        if (e.base == base) return e.rec;
    return nullptr;
}

// The untitled flag wins over the file: dico_ouvrir sets it for a read-only file, which then shows
// the untitled text although r->fichier is set.
std::string fichier_libelle(const dico_fen_rec* r)
{
    if (r->sans_titre || !r->fichier) return chaine(CHAINE_SANS_TITRE);
    return fic_nom(ctx(), r->fichier);
}

// Reads the labels from the first project of the database. Without a live window or a project the
// labels stay as they are.
void libelles_maj(dico_fen_rec* r)
{
    if (!r->fenetre || !fen_existe(r->fenetre) || !bd_get_nb_projet(r->base)) return;
    base_courante_garde garde(r->base);
    ii projet{};
    bd_get_ii_projet(r->base, 0, &projet);
    const struct {
        int32_t item;
        const char* nom;
    } items[] = {{I_PROJET, "nom"}, {I_ORGANISATION, "organisation"}, {I_RESPONSABLE, "responsable"}};
    for (const auto& i : items) {
        bd_valeur v = valeur_lire(r->base, &projet, attr("projet", i.nom));
        dico_libelle_poser(r->fenetre, i.item, &v);
        bd_mem_incr_decr(ctx(), &v, 0);
    }
}

// donnees points to the record's pointer, not to the record, hence the double indirection; it
// matches the sizeof r and &r given in triggers_ajouter.
void trig_libelles(trig_appel* t)
{
    dico_fen_rec* r = t && t->donnees ? *static_cast<dico_fen_rec**>(t->donnees) : nullptr;
    // The triggers watch attributes that models have too, so a change reported for another
    // database is dropped. A call that names no database still refreshes.
    if (!r || !rec_de_base(r->base) || (t->base && t->base != r->base)) return;
    libelles_maj(r);
}

void triggers_ajouter(dico_fen_rec* r)
{
    const uint32_t taille = sizeof r;
    // The 7 must equal the number of attributes that follow: three of projet and four of
    // represent. The size and the address of the data come after them.
    r->trig_attributs = bd_trig_add(
        ctx(), BD_TRIG_LISTE_ATTRS | BD_TRIG_ATTR | BD_TRIG_DONNEES | BD_TRIG_CHANGE, &trig_libelles, 7,
        attr("projet", "nom"), attr("projet", "organisation"), attr("projet", "responsable"), attr("represent", "nom"),
        attr("represent", "version"), attr("represent", "formalisme"), attr("represent", "responsable"), taille, &r);
    r->trig_schemas = bd_trig_add(ctx(), BD_TRIG_LISTE_COMPS | BD_TRIG_COMP | BD_TRIG_DONNEES | BD_TRIG_DETRUIT,
                                  &trig_libelles, 1, comp("repres_velq"), taille, &r);
}

// The identifiers are zeroed so that a second call does nothing.
void triggers_retirer(dico_fen_rec* r)
{
    if (r->trig_attributs) bd_trig_del(ctx(), r->trig_attributs);
    if (r->trig_schemas) bd_trig_del(ctx(), r->trig_schemas);
    r->trig_attributs = r->trig_schemas = 0;
}

void menu_poser(fenetre dlg)
{
    if (g_menu) fen_set_menu(dlg, g_menu);
}

// Tries another dictionary window first, then the remembered place, then the default. creer() has
// already registered dlg by now, which is why the search has to exclude it.
void placer(fenetre dlg)
{
    fenetre autre = 0;
    rect r{};
    if (dico_autre_fen_trouver(dlg, &autre)) fen_set_pos(dlg, &r, PLACE_A_COTE, autre);
    else if (g_position_connue) fen_set_pos(dlg, &g_position, PLACE_RETENUE | FEN_POS_MONTRER);
    else fen_set_pos(dlg, &r, PLACE_DEFAUT, fen_get_top(ctx(), FEN_BUREAU));
}

// Builds the record, then publishes it in the registry and in slot 0 before anything that looks it
// up. Labels are filled once by hand; the triggers added last keep them current.
void creer(fenetre dlg)
{
    const auto* c = reinterpret_cast<const creation_rec*>(fen_get_data(dlg, 0));
    auto* r = new dico_fen_rec{};
    r->parent = fenetre_haute();
    r->base = c->base;
    r->fichier = c->fichier;
    r->fenetre = dlg;
    r->genre = c->genre;
    r->sans_titre = c->sans_titre;
    // Starting from the present counter makes a newly opened dictionary count as unmodified.
    r->compteur_sauve = c->base->trans_compteur;
    // Makes the first save ask for the update password if the project has one; dico_sauver clears
    // it once the password is given.
    r->mdp_maj_attendu = 1;
    if (bd_get_nb_projet(r->base)) {
        ii projet{};
        bd_get_ii_projet(r->base, 0, &projet);
        str_ncpy(ctx(), r->no_projet, std::to_string(bd_get_no_projet(r->base, &projet)).c_str(), sizeof r->no_projet);
    }
    // Ownership passes here: once the database is registered, the error path of dico_fen_creer no
    // longer releases it or the file.
    g_registre->push_back({r->base, r});
    // Replaces the creation_rec pointer, so c must not be fetched from the slot again.
    fen_set_data(dlg, 0, intptr_t(r));
    dico_titre_maj(r);
    menu_poser(dlg);
    placer(dlg);
    libelles_maj(r);
    triggers_ajouter(r);
}

// Undoes creer(). The order matters: triggers go while the record they point to exists, the
// registry entry and slot 0 are cleared before the delete, and the database is released last.
void detruire(fenetre dlg)
{
    dico_fen_rec* r = dico_fen_de(dlg);
    if (!r) return;
    fen_get_pos(dlg, &g_position);
    g_position_connue = true;
    triggers_retirer(r);
    if (g_registre)
        g_registre->erase(std::remove_if(g_registre->begin(), g_registre->end(),
                                         [r](const registre_entree& e) { return e.rec == r; }),
                          g_registre->end());
    fen_set_data(dlg, 0, 0);
    if (r->fichier) mm_decr_refc(ctx(), r->fichier);
    // Kept aside because the record is deleted before the database is released.
    bd_base* base = r->base;
    delete r;
    if (base) data_base_liberer(base);
}

/* The close request: 1 when the window may go. */
int fermer_demander(dico_fen_rec* r)
{
    // Child windows are asked first; a single refusal stops the close before any question about
    // saving.
    for (int i = 0; i < fen_nb_enfants(r->fenetre); ++i) {
        fen_evt e;
        e.w[0] = EV_FERMER;
        if (!fm_send(fen_enfant(r->fenetre, i), &e)) return 0;
    }
    base_courante_garde garde(r->base);
    if (!dico_modifie(r)) return 1;
    const std::string question = str_fmt_texte(ctx(), chaine(CHAINE_SAUVER_AVANT).c_str(), fichier_libelle(r).c_str());
    switch (dlg_alerte2(ctx(), liste(LISTE_TITRE, 0).c_str(), question.c_str(), ALERTE_QUESTION,
                        BOUTONS_OUI_NON_ANNULER, REP_OUI)) {
    // A save that fails or is cancelled keeps the window open, so the changes are not lost.
    case REP_OUI: return dico_sauver(r, 0) ? 1 : 0;
    case REP_NON: return 1;
    default: return 0;
    }
}

void menu_etat(dico_fen_rec* r)
{
    // Uses the window's own menu, or the desktop's when it has none. Each item is tested before
    // use, since that menu may not hold the dictionary commands.
    menu_h m = fen_get_menu(r->fenetre);
    if (!m) m = fen_get_menu(fen_get_top(ctx(), FEN_BUREAU));
    if (!m) return;
    menu_activer_tous_les_item(m, GROUPE_EDITION, 0);
    for (int32_t id : {C_NOUVEAU, C_OUVRIR, C_FERMER, C_SAUVER_SOUS, C_MOTS_DE_PASSE})
        if (menu_valid_id(m, id)) menu_activer(m, id, 1);
    if (menu_valid_id(m, C_SAUVER)) menu_activer(m, C_SAUVER, dico_modifie(r));
    // Asking for the current schema can change the current database, so the one in force is noted
    // and put back afterwards.
    bd_base* avant = data_base_courante(ctx());
    const int schema = schema_courant_get(nullptr);
    if (avant) data_base_switch(avant);
    // The synchronisation commands need a model schema to work with, so they are enabled only when
    // one is current.
    for (int32_t id : {C_IMPACTS, C_MAJ_MODELE, C_MAJ_DICO})
        if (menu_valid_id(m, id)) menu_activer(m, id, schema);
}

void mots_de_passe(dico_fen_rec* r)
{
    base_courante_garde garde(r->base);
    ii projet{};
    bd_get_ii_projet(r->base, 0, &projet);
    const meta_attr* maj = attr("projet", "mot_passe_maj");
    mots_de_passe_dlg(r->fenetre, r->base, &projet, attr("projet", "mot_passe_lec"), maj,
                      attr("projet", "mp_prem_sauve"), maj);
}

// Returns 1 for a command it knows, even if the user cancelled it or the save failed, and 0 for an
// unknown one.
int commande(dico_fen_rec* r, int32_t id)
{
    switch (id) {
    case C_NOUVEAU:
        // A successful close deletes the record, so r must not be used after this call. A refused
        // close abandons the command; Open follows the same rule.
        if (dico_fen_fermer()) dico_nouveau();
        return 1;
    case C_OUVRIR:
        if (dico_fen_fermer()) dico_ouvrir();
        return 1;
    case C_FERMER: {
        fen_evt e;
        e.w[0] = EV_FERMER;
        fm_send(r->fenetre, &e);
        return 1;
    }
    case C_SAUVER:
        dico_sauver(r, 0);
        return 1;
    case C_SAUVER_SOUS:
        dico_sauver(r, 1);
        return 1;
    case C_MOTS_DE_PASSE:
        mots_de_passe(r);
        return 1;
    case C_IMPACTS:
        dico_synchro_dlg(dico_synchro_get(), 0, 2);
        return 1;
    case C_MAJ_MODELE:
        dico_synchro_dlg(dico_synchro_get(), 1, 1);
        return 1;
    case C_MAJ_DICO:
        dico_synchro_dlg(dico_synchro_get(), 1, 0);
        return 1;
    default:
        return 0;
    }
}

/* The end of a modeller run: the windows go while the meta-model and the
** repository still live, since their triggers and databases belong to them. */
void fenetres_detruire()
{
    if (!g_registre) return;
    // Destroying a window erases its registry entry through detruire(), which would upset a loop
    // over the registry itself; the handles are therefore copied first.
    std::vector<fenetre> fenetres;
    for (const registre_entree& e : *g_registre) fenetres.push_back(e.rec->fenetre);
    for (fenetre f : fenetres)
        if (f && fen_existe(f)) fen_detruire(f);
}

}  // namespace

/* ---- the registry ---------------------------------------------------------------- */

void fonction_vide() {}

// An existing registry is kept. Clearing g_utilise makes the next dico_utiliser_cmd initialise the
// synchronisation again.
void dico_fen_init()
{
    if (!g_registre) g_registre = new std::vector<registre_entree>;
    g_utilise = false;
    verif_options_oublier();
    comportement_oubli_ajouter(&fenetres_detruire);
    comportement_oubli_ajouter(&dico_synchro_oublier);
}

// Deletes the list, not the windows or records. Windows must be gone by then: without a registry
// dico_fen_de recognises none, and detruire() would return before releasing anything.
void dico_fen_exit()
{
    fonction_vide();
    delete g_registre;
    g_registre = nullptr;
    if (g_menu) menu_detruire(g_menu);
    g_menu = 0;
    g_position_connue = false;
}

// May be called again: the former menu is destroyed first. While g_menu is 0, menu_poser leaves
// windows without this menu.
void dico_menu_init()
{
    if (g_menu) menu_detruire(g_menu);
    g_menu = 0;
    menu_get(ctx(), &g_menu, nullptr, MENU_DICO);
}

// Answers 0 until dico_utiliser_cmd has run, whatever the registry holds.
int dico_fen_existe()
{
    if (!g_utilise) return 0;
    fenetre f = 0;
    return dico_fen_trouver(&f);
}

// Brings the open dictionary forward, or creates a new one when there is none.
void dico_utiliser_cmd(fenetre)
{
    if (!g_utilise) dico_synchro_init();
    g_utilise = true;
    fenetre f = 0;
    if (dico_fen_trouver(&f)) fen_set_active(fen_get_parent(f), f);
    else dico_nouveau();
}

bd_base* dico_base_get()
{
    fenetre f = 0;
    if (!dico_fen_trouver(&f)) return nullptr;
    dico_fen_rec* r = dico_fen_de(f);
    return r ? r->base : nullptr;
}

// Any database absent from the registry, null included, counts as a model.
int32_t dico_base_genre(bd_base* base)
{
    dico_fen_rec* r = rec_de_base(base);
    return r ? r->genre : DICO_GENRE_MODELE;
}

// Appends to sortie without clearing it. A dictionary gives its file label; otherwise the schema's
// le_represent link is followed, and a name "Ventes" with version "3" adds "Ventes, 3".
void dico_base_libelle(std::string* sortie, bd_base* base, const ii* schema)
{
    if (dico_fen_rec* r = rec_de_base(base); r && r->genre == DICO_GENRE_DICTIONNAIRE) {
        *sortie += fichier_libelle(r);
        return;
    }
    base_courante_garde garde(base);
    ii modele{};
    lien(base, schema, attr("repres_velq", "le_represent"), &modele);
    bd_valeur nom = valeur_lire(base, &modele, attr("represent", "nom"));
    bd_valeur version = valeur_lire(base, &modele, attr("represent", "version"));
    *sortie += str_fmt_texte(ctx(), "^0, ^1", &nom, &version);
    bd_mem_incr_decr(ctx(), &nom, 0);
    bd_mem_incr_decr(ctx(), &version, 0);
}

/* ---- the window ---------------------------------------------------------------------- */

void dico_fen_creer(bd_base* base, hmem fichier, int32_t sans_titre, int32_t genre)
{
    // Must outlive dlg_creer2, because creer() reads it through the pointer p while the window is
    // being created.
    creation_rec c{base, fichier, sans_titre, genre};
    const creation_rec* p = &c;
    fenetre dlg = 0;
    try {
        dlg_creer2(ctx(), &dlg, fen_get_top(ctx(), FEN_BUREAU), nullptr, DLG_DICO, DLG_NON_MODAL, &dico_fen_proc,
                   sizeof p, &p);
    } catch (...) {
        /* Until the window holds them, the database and the file are still the caller's gift. */
        if (!rec_de_base(base)) {
            if (fichier) mm_decr_refc(ctx(), fichier);
            data_base_liberer(base);
        }
        throw;
    }
}

// Returns the record only if the window exists, runs this procedure and holds a record that the
// registry confirms; otherwise null, which callers must test.
dico_fen_rec* dico_fen_de(fenetre f)
{
    if (!f || !fen_existe(f) || fen_get_proc(f) != &dico_fen_proc) return nullptr;
    auto* r = reinterpret_cast<dico_fen_rec*>(fen_get_data(f, 0));
    return r && rec_de_base(r->base) == r ? r : nullptr;
}

int dico_fen_trouver(fenetre* f) { return dico_autre_fen_trouver(0, f); }

// Gives the first live dictionary window other than f, in registry order. Passing 0 excludes none,
// and *autre is 0 when nothing is found.
int dico_autre_fen_trouver(fenetre f, fenetre* autre)
{
    /* Dialogs are top-level windows the desktop does not list: the registry knows them. */
    *autre = 0;
    if (!g_registre) return 0;
    for (const registre_entree& e : *g_registre) {
        fenetre x = e.rec->fenetre;
        if (x && x != f && fen_existe(x) && fen_get_proc(x) == &dico_fen_proc) {
            *autre = x;
            return 1;
        }
    }
    return 0;
}

// Looks the window up again instead of using the message's answer, because dico_fen_proc returns 1
// for a refused close as well. With no window open the result is 1.
int dico_fen_fermer()
{
    fenetre f = 0;
    if (dico_fen_trouver(&f)) {
        fen_evt e;
        e.w[0] = EV_FERMER;
        fm_send(f, &e);
    }
    return dico_fen_trouver(&f) ? 0 : 1;
}

// A null value empties the label.
void dico_libelle_poser(fenetre dlg, int32_t item, const bd_valeur* valeur)
{
    const std::string t = valeur ? shell::texte_de(ctx(), *valeur) : std::string();
    dlg_set_libelle(dlg, item, t.c_str());
}

// Tests for a difference, not an increase. Saved at 12, edited to 14, then undone to 12 gives 0;
// undone further to 11 gives 1.
int dico_modifie(const dico_fen_rec* r) { return r->base->trans_compteur != r->compteur_sauve ? 1 : 0; }

// Project number 4 gives "(4) title: file". To be called again whenever the file or the untitled
// flag changes, as dico_sauver does.
void dico_titre_maj(dico_fen_rec* r)
{
    const std::string t = str_fmt_texte(ctx(), "(%0) %1: %2", r->no_projet, liste(LISTE_TITRE, 0).c_str(),
                                         fichier_libelle(r).c_str());
    fen_set_titre(r->fenetre, t.c_str());
}

int dico_fen_proc(fenetre dlg, fen_evt* e)
{
    // Handled before dico_fen_de, since slot 0 still holds a creation_rec that must not be read as
    // a window record.
    if (e->w[0] == EV_CREER) {
        creer(dlg);
        return 1;
    }
    dico_fen_rec* r = dico_fen_de(dlg);
    erreur_cadre cadre(ctx());
    switch (e->w[0]) {
    case EV_FERMER:
        /* Handled either way: a dialog that answers 0 is closed by the base library. */
        if (r && fermer_demander(r)) dlg_terminer(dlg);
        return 1;
    case EV_DETRUIRE:
        detruire(dlg);
        return 1;
    case EV_MENU_ETAT:
        if (r) menu_etat(r);
        return 1;
    case EV_ACTIVER:
        // Makes this dictionary the current database as soon as its window becomes active.
        if (r) data_base_switch(r->base);
        menu_poser(dlg);
        return 1;
    case EV_MENU_BARRE:
        menu_poser(dlg);
        return 1;
    case EV_COMMANDE: {
        const int32_t id = int32_t(e->w[1]);
        // Clearing the low byte leaves the group: 2309 gives 2304 (0x0900) and is accepted, 769
        // gives 768 and is left unhandled.
        if (!r || (id & ~0xFF) != GROUPE_DICO) return 0;
        const commande_ligne* ligne = commande_debut(nullptr, uint32_t(id), 0);
        int fait = 0;
        try {
            fait = commande(r, id);
        } catch (...) {
            commande_fin(nullptr, ligne);
            throw;
        }
        // New, Open and Close may have deleted r by now, so only ligne and fait are used from
        // here.
        commande_fin(nullptr, ligne);
        return fait;
    }
    default:
        return 0;
    }
}
