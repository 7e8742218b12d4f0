/*
** modeller/reports/rapport_fenetre.cpp  --  Reports > Report: the Report Parameters window
**
** One modeless window per schema edits one report parameters record: page
** margins and numbers, header and footer, fonts, scope, and through the
** Report Contents dialog the content.  Its Report menu opens, saves and
** resets definition files and produces the report.  The window's fields are
** read into the record whenever one changes, so that the record is always
** what the user sees; a field typed wrong falls back to its last valid text.
**
** Interface (rapport_fenetre.h):  rapport_commande, rapport_parametres_dlg, rapport_fen_trouver,
**                                 rapport_fen_record, rapport_fen_proc, rapport_fen_lire,
**                                 rapport_fen_montrer, rapport_titre_afficher, rapport_sauver_cmd,
**                                 rapport_ouvrir_cmd, rapport_sauver_demander
** Calls:  modeller/reports (record, file, contents, production), modeller/diagram (current schema,
**         unit), modeller/modelfile (version records), platform/base (dialogs, menus, choosers)
*/
#include "modeller/reports/rapport_fenetre.h"

#include "modeller/commands/commandes.h"
#include "modeller/diagram/diagramme.h"
#include "modeller/modelfile/fichier_modele.h"
#include "modeller/reports/rapport_contenu_dlg.h"
#include "modeller/reports/rapport_entete.h"
#include "modeller/reports/rapport_int.h"
#include "modeller/reports/rapport_production.h"
#include "modeller/shell/appli.h"
#include "modeller/shell/shell.h"
#include "modeller/shell/textes_meta.h"
#include "platform/base/erreur.h"
#include "platform/base/fic.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/gui/menu.h"
#include "platform/base/mm.h"
#include "platform/base/str_fmt.h"
#include "platform/base/val_types.h"

#include <algorithm>
#include <cstring>

using namespace rap;

namespace {

// LISTE_TITRE holds the format of the window title, LISTE_UNITES the unit names (entry 0
// centimetres, entry 1 inches) and LISTE_FIC_DEFINITION the file types offered by the open and
// save choosers.
constexpr uint32_t LISTE_TITRE = 1101, LISTE_UNITES = 9006, LISTE_FIC_DEFINITION = 1107;
// Both questions take the window's title as their argument: the first comes before a modified
// record is replaced, the second before its window closes.
constexpr uint32_t CHAINE_MODIFIE = 9009, CHAINE_FERMER = 3012;
constexpr int32_t MENU_RAPPORT = 1002;

enum : int32_t {
    I_CONTENU = 1, I_ANNULER = 2, I_MARGE_GAUCHE = 3, I_MARGE_DROITE = 4, I_PREMIERE_PAGE = 5, I_COUPURES = 6,
    I_LARGEUR = 7, I_PAGE_TITRE = 8, I_MARGE_HAUT = 9, I_ENTETE = 10, I_FONTE_ENTETE = 11, I_PIED = 12,
    I_FONTE_PIED = 13, I_PORTEE = 14, I_UNITE = 15, I_FONTE_DEFAUT = 28, I_FONTE_TITRE = 29, I_MARGE_BAS = 30,
    I_RTF = 32,
};
// The order is shared: valides[], the texts built in rapport_fen_montrer and the margin pointers
// in rapport_fen_lire all go by these indices, margins first. Moving an entry here alone would put
// values into the wrong fields.
constexpr int32_t CHAMPS[6] = {I_MARGE_HAUT, I_MARGE_BAS, I_MARGE_GAUCHE, I_MARGE_DROITE, I_PREMIERE_PAGE, I_LARGEUR};

/* What the window keeps beside its record. */
struct fen_rapport {
    // Null until creer makes the record; the window owns it and detruire frees it.
    rapport_params* p = nullptr;
    bd_base* base = nullptr;
    // The reference as the caller gave it, used to read the unit again; comparisons between
    // schemas use the resolved p->schema_reel instead.
    ii schema{};
    // The unit the margins are expressed in at this moment, which activer compares with the
    // schema's.
    int32_t unite = RAPPORT_POUCES;
    menu_h menu = 0;
    std::string valides[6];          /* each edit field's last valid text */
};

// The open report windows: creer appends, detruire removes, and rapport_fen_trouver searches them.
std::vector<fenetre>& fenetres()
{
    static std::vector<fenetre> v;
    return v;
}

// The state pointer lives in data slot 0 of the window. creer fills it and detruire zeroes it, so
// a caller that may run outside that span has to test for null.
fen_rapport* etat(fenetre f) { return reinterpret_cast<fen_rapport*>(fen_get_data(f, 0)); }

// Gives the index shared by CHAMPS and valides: I_LARGEUR gives 5, while I_PORTEE, which is no
// edit field, gives -1.
int indice_champ(int32_t item)
{
    for (int i = 0; i < 6; ++i)
        if (CHAMPS[i] == item) return i;
    return -1;
}

// These two fields hold whole numbers; the other entries of CHAMPS are margins and hold reals.
bool champ_nombre(int32_t item) { return item == I_PREMIERE_PAGE || item == I_LARGEUR; }

// Starts from inches, which stay if the call stores nothing, and turns whatever is not centimetres
// into inches, so callers meet one of two values.
int32_t unite_lire(bd_base* base, const ii* schema)
{
    uint32_t u = RAPPORT_POUCES;
    modele_unite_lire(base, schema, &u);
    return u == RAPPORT_CENTIMETRES ? RAPPORT_CENTIMETRES : RAPPORT_POUCES;
}

void unite_montrer(fenetre f, int32_t unite)
{
    dlg_set_libelle(f, I_UNITE, shell::liste(LISTE_UNITES, unite == RAPPORT_CENTIMETRES ? 0 : 1).c_str());
}

// `v` must point to the type the conversion expects. The 16-bit page number and line width are
// therefore widened to uint32_t before they come here, as uint_to_str works on a 32-bit slot.
std::string texte_de(int (*conv)(contexte_module*, char*, const void*), const void* v)
{
    char t[STR_TAILLE_VALEUR] = "";
    conv(ctx(), t, v);
    return t;
}

// This flag makes closing, opening and resetting ask about saving first; a successful
// rapport_ecrire clears it.
void modifie(fen_rapport* e) { e->p->flags |= RAPPORT_MODIFIE; }

/* A close request, as the window's close box makes it. */
void fermer_demander(fenetre f)
{
    // Sending the event instead of ending the dialog directly takes the Cancel button and the menu
    // command through the save question in rapport_fen_proc.
    fen_evt e;
    e.w[0] = EV_FERMER;
    fm_send(f, &e);
}

std::string titre_fenetre(fenetre f)
{
    char t[512] = "";
    fen_get_titre(f, t, sizeof t);
    return t;
}

/* The fields that carry a dialog of their own: header and footer, fonts. */
void entete_editer(fenetre f, fen_rapport* e, bool entete)
{
    // The dialog edits a copy, so a cancel leaves both the record and its modified flag alone.
    std::string& affiche = entete ? e->p->entete_affiche : e->p->pied_affiche;
    std::string texte = affiche;
    std::vector<std::string> tags =
        car_speciaux_vecteur(LISTE_ENTETE_FONCTIONS, libelle_concept(shell::comp_si("repres_velq")));
    if (!car_speciaux_dlg(f, &texte, std::move(tags), LISTE_ENTETE_TITRES, entete ? 0 : 1)) return;
    affiche = texte;
    modifie(e);
    // Only the display form has changed so far; rapport_fen_lire derives the coded form from it,
    // which is the one saved.
    rapport_fen_lire(f, e->p);
}

// The chooser works on a copy, so `*cible` changes only once a font has been accepted.
void fonte_choisir(fenetre f, fen_rapport* e, fonte* cible)
{
    fonte choisie = *cible;
    if (!fonte_select(ctx(), f, &choisie)) return;
    *cible = choisie;
    modifie(e);
}

// Runs when an edit field reports a change. A text that passes becomes the new fallback; one that
// fails is replaced by the previous one before rapport_fen_lire runs, so the refused text does not
// reach the record. If a margin last held "1.5" and the new text fails valid_dreal, the field
// shows 1.5 again.
void champ_valider(fenetre f, fen_rapport* e, int32_t item)
{
    int i = indice_champ(item);
    if (i < 0) return;
    modifie(e);
    std::string t = dlg_libelle(f, item);
    bool ok = champ_nombre(item) ? valid_uint(ctx(), t.c_str()) : valid_dreal(ctx(), t.c_str());
    if (ok) e->valides[i] = t;
    else dlg_set_libelle(f, item, e->valides[i].c_str());
    rapport_fen_lire(f, e->p);
}

// Answers 1 to refuse a typed character. It judges characters one at a time, so a sequence of
// allowed characters may still be no number; champ_valider checks the whole text.
int caractere_refuse(int32_t item, int car)
{
    char c[2] = {char(car), 0};
    if (car < 0x20) return 0;   /* editing keys */
    if (champ_nombre(item)) return valid_uint_car(ctx(), c) ? 0 : 1;
    // The minus sign is turned away by itself because a margin is not to be negative, though a
    // real number could carry one.
    if (indice_champ(item) >= 0) return car == '-' || !valid_dreal_car(ctx(), c) ? 1 : 0;
    return 0;
}

// Offers only the scopes that have something available. Each row carries its scope number as data,
// since rows and scopes can differ: with nothing available in scope 0, scope 1 may stand in row 0.
void portees_remplir(fenetre f, fen_rapport* e)
{
    dlg_combo_vider(f, I_PORTEE);
    for (uint32_t s = 0; s < 3; ++s)
        if (e->p->nb_disponibles[s]) dlg_combo_ajouter(f, I_PORTEE, rapport_portee_libelle(s).c_str(), intptr_t(s));
}

// Finds the row by the scope number in its data, not by position; a scope that is not offered
// leaves the selection as it is.
void portee_montrer(fenetre f, fen_rapport* e)
{
    int n = dlg_combo_get_nb(f, I_PORTEE);
    for (int i = 0; i < n; ++i)
        if (uint32_t(dlg_combo_get_data(f, I_PORTEE, i)) == e->p->portee) dlg_combo_set_sel(f, I_PORTEE, i);
}

void contenu_editer(fen_rapport* e)
{
    rapport_portees_appeler(e->p, e->p->portee, RPORTEE_ENTRER);
    rapport_contenu_dlg(e->p);
    rapport_portees_appeler(e->p, e->p->portee, RPORTEE_QUITTER);
}

void defaut_cmd(fenetre f, fen_rapport* e)
{
    // The defaults overwrite the record, so the user is asked first; a cancel, or a save that did
    // not succeed, stops the reset.
    if (!rapport_sauver_demander(f, CHAINE_MODIFIE, 1)) return;
    rapport_defaut_appliquer(e->p);
    rapport_fen_montrer(f, e->p);
    rapport_titre_afficher(f, e->p);
}

// The dialog works on a copy of the print set-up. On acceptance the old set-up is released and the
// copy takes its place; on cancel the copy is released. Either way the record ends up owning one
// handle.
void mise_en_page(fen_rapport* e)
{
    impression_job job{};
    job.format = mm_copy(ctx(), e->p->impression);
    if (print_dlg(ctx(), &job, 0)) {
        print_liberer(ctx(), e->p->impression);
        e->p->impression = job.format;
    } else {
        print_liberer(ctx(), job.format);
    }
}

void produire(fenetre f, fen_rapport* e, uint32_t mode)
{
    // Reads the fields first, so that the report is produced from what the window shows.
    rapport_fen_lire(f, e->p);
    rapport_produire(e->p, mode);
}

// Answers 1 for a command handled here and 0 for one this window does not know.
int commande(fenetre f, fen_rapport* e, int32_t id)
{
    switch (id) {
    case 769: case 770:
        // Undo and redo belong first to the active field; only when it has nothing to undo or redo
        // do they act on the repository's log.
        if (!dlg_edit_possible(ctx(), id == 769 ? 5 : 6)) {
            if (id == 769) edition_annuler();
            else edition_refaire();
        } else {
            dlg_edit(ctx(), id == 769 ? 5 : 6);
        }
        return 1;
    case 772: dlg_edit(ctx(), 1); return 1;
    case 773: dlg_edit(ctx(), 3); return 1;
    case 774: dlg_edit(ctx(), 2); return 1;
    case 775: dlg_edit(ctx(), 4); return 1;
    case 1793: defaut_cmd(f, e); return 1;
    case 1794: rapport_ouvrir_cmd(f); return 1;
    case 1796: fermer_demander(f); return 1;
    // 1798 forces the file chooser, while 1797 shows it only when the record has no file to write
    // to.
    case 1797: case 1798: rapport_sauver_cmd(f, id == 1798); return 1;
    // The RTF box chooses between the two file forms; its own item event has already brought the
    // box into the record.
    case 1799: produire(f, e, e->p->rtf ? RAPPORT_RTF : RAPPORT_TEXTE); return 1;
    case 1801: mise_en_page(e); return 1;
    case 1802: produire(f, e, RAPPORT_IMPRIMANTE); return 1;
    default: return 0;
    }
}

int item(fenetre f, fen_rapport* e, int32_t id)
{
    switch (id) {
    case I_CONTENU: contenu_editer(e); return 1;
    case I_ANNULER: fermer_demander(f); return 1;
    // A check box has no text to validate, so it is marked and read at once.
    case I_COUPURES: case I_PAGE_TITRE: modifie(e); rapport_fen_lire(f, e->p); return 1;
    case I_RTF: modifie(e); rapport_fen_lire(f, e->p); return 1;
    case I_ENTETE: case I_PIED: entete_editer(f, e, id == I_ENTETE); return 1;
    case I_FONTE_ENTETE: fonte_choisir(f, e, &e->p->fonte_entete); return 1;
    case I_FONTE_PIED: fonte_choisir(f, e, &e->p->fonte_pied); return 1;
    case I_FONTE_TITRE: fonte_choisir(f, e, &e->p->fonte_titre); return 1;
    case I_FONTE_DEFAUT: {
        fonte choisie = rapport_fonte_defaut();
        if (!fonte_select(ctx(), f, &choisie)) return 1;
        // rapport_fonte_defaut gives a reference: the assignment changes the default kept outside
        // this record, and rapport_fonte_appliquer then carries the font into the record.
        rapport_fonte_defaut() = choisie;
        modifie(e);
        rapport_fonte_appliquer(e->p, &choisie);
        return 1;
    }
    default:
        // Items without a case of their own end here: the edit fields are validated, others are
        // answered without effect.
        if (indice_champ(id) >= 0) champ_valider(f, e, id);
        return 1;
    }
}

// The schema's unit may have changed while another window was active, so it is read again on each
// activation and the margins are converted if it differs.
void activer(fenetre f, fen_rapport* e)
{
    int32_t u = unite_lire(e->base, &e->schema);
    if (u == e->unite) return;
    // Must come before the conversion: the fields still show the old unit, and reading them
    // afterwards would overwrite the converted margins with unconverted ones.
    rapport_fen_lire(f, e->p);
    // From inches to centimetres a margin of 1 becomes 2.54; the other way 2.54 becomes 1.
    const double k = u == RAPPORT_CENTIMETRES ? 2.54 : 1 / 2.54;
    for (double* m : {&e->p->marge_haut, &e->p->marge_bas, &e->p->marge_gauche, &e->p->marge_droite}) *m *= k;
    e->unite = u;
    e->p->unite = u;
    unite_montrer(f, u);
    modifie(e);
    // Shows the converted margins and renews the fallback texts, which would otherwise still be in
    // the old unit.
    rapport_fen_montrer(f, e->p);
}

/* The desktop's tool bar while the window is active: the edits of the
** active field, undo and redo of the repository's log. */
void barre_etat(fen_rapport* e)
{
    appli_descripteur* a = appli();
    if (!a || !a->barre_bureau) return;
    auto poser = [&](int32_t id, int actif) {
        toolbar_set_etat(a->barre_bureau, id, TOOLBAR_ACTIF, actif ? uint32_t(TOOLBAR_ACTIF) : 0u);
    };
    poser(772, dlg_edit_possible(ctx(), 1));
    poser(773, dlg_edit_possible(ctx(), 3));
    poser(774, dlg_edit_possible(ctx(), 2));
    // Without a database there is no log, so both buttons go off; 1 asks about undo and 2 about
    // redo.
    poser(769, e->base ? int(log_revert_possible(e->base, 1)) : 0);
    poser(770, e->base ? int(log_revert_possible(e->base, 2)) : 0);
}

/* After a transaction that renamed a schema, its window's title follows. */
void titre_trig(trig_appel* t)
{
    const fenetre f = *static_cast<const fenetre*>(t->donnees);
    // The trigger carries the window handle, not the state pointer, so the window can be tested
    // for existence before its state is reached.
    fen_rapport* e = fen_existe(f) ? etat(f) : nullptr;
    if (!e || !e->p || t->base != e->p->base) return;
    ii reel{};
    // The changed occurrence is resolved first because schema_reel is a resolved reference; only
    // then do the two objects compare.
    occ_reel_copier(t->base, t->occurrence, &reel);
    if (reel.objet == e->p->schema_reel.objet) rapport_titre_afficher(f, e->p);
}

/* A field defined, removed or renamed in the project: the contents follow. */
void champs_trig(trig_appel* t)
{
    const fenetre f = *static_cast<const fenetre*>(t->donnees);
    fen_rapport* e = fen_existe(f) ? etat(f) : nullptr;
    if (!e || !e->p || t->base != e->p->base) return;
    rapport_champs_synchroniser(e->p);
}

// Registers the two triggers and keeps their handles in the record, where triggers_enlever finds
// them. A name missing from the meta-model means that trigger is not set and the window works
// without it.
void triggers_ajouter(fenetre f, fen_rapport* e)
{
    contexte_module* c = ctx();
    const meta_attr* nom = shell::attr_si("repres_velq", "nom");
    const meta_comp* udf = shell::comp_si("caracter_cplt");
    const meta_attr* nom_udf = shell::attr_si("caracter_cplt", "nom");
    fenetre donnee = f;
    if (nom) {
        const meta_attr* attrs[1] = {nom};
        e->p->trig_titre = reinterpret_cast<void*>(
            bd_trig_add(c, BD_TRIG_LISTE_ATTRS | BD_TRIG_ATTR | BD_TRIG_CHANGE | BD_TRIG_DONNEES, &titre_trig, -1, attrs,
                        uint32_t(sizeof donnee), &donnee));
    }
    // Creation and destruction are watched as well as change, since a field that appears or goes
    // alters the report contents; the title trigger needs only the change of a name.
    if (udf && nom_udf) {
        const meta_comp* comps[1] = {udf};
        const meta_attr* attrs[1] = {nom_udf};
        e->p->trig_champs = reinterpret_cast<void*>(bd_trig_add(
            c, BD_TRIG_LISTE_COMPS | BD_TRIG_LISTE_ATTRS | BD_TRIG_COMP | BD_TRIG_ATTR | BD_TRIG_CHANGE |
                   BD_TRIG_CREE | BD_TRIG_DETRUIT | BD_TRIG_DONNEES,
            &champs_trig, -1, comps, -1, attrs, uint32_t(sizeof donnee), &donnee));
    }
}

// Passes over a trigger that was not set and clears each handle, so a second call does nothing.
void triggers_enlever(rapport_params* p)
{
    for (void** t : {&p->trig_titre, &p->trig_champs}) {
        if (*t) bd_trig_del(ctx(), hmem(reinterpret_cast<uintptr_t>(*t)));
        *t = nullptr;
    }
}

int creer(fenetre f, fen_rapport* e)
{
    // Comes first because rapport_fen_montrer reaches the state through this slot; without it the
    // fallback texts and the scope selection would be left out.
    fen_set_data(f, 0, reinterpret_cast<intptr_t>(e));
    unite_montrer(f, e->unite);
    e->p = rapport_params_creer(e->base, &e->schema, e->unite);
    e->p->fenetre = reinterpret_cast<void*>(intptr_t(f));
    // The scope rows must exist before rapport_fen_montrer selects one of them, and they need the
    // record created just above.
    portees_remplir(f, e);
    rapport_fen_montrer(f, e->p);
    rapport_titre_afficher(f, e->p);
    triggers_ajouter(f, e);
    /* menu_get answers 0 when it loaded the menu (it raises otherwise). */
    menu_get(ctx(), &e->menu, nullptr, MENU_RAPPORT);
    if (e->menu) fen_set_menu(f, e->menu);
    // Listed only once everything before has succeeded, so rapport_fen_trouver does not return a
    // half-built window.
    fenetres().push_back(f);
    return 1;
}

// Leaves the list even when there is no state. The slot is then cleared before the state is freed,
// so a later event finds null, and the triggers go before the record that holds their handles.
void detruire(fenetre f, fen_rapport* e)
{
    auto& v = fenetres();
    v.erase(std::remove(v.begin(), v.end(), f), v.end());
    if (!e) return;
    fen_set_data(f, 0, 0);
    if (e->p) triggers_enlever(e->p);
    rapport_params_detruire(e->p);
    delete e;
}

}  // namespace

void rapport_menu_etat(fenetre f)
{
    menu_h m = fen_get_menu(f);
    // A window without a menu bar falls back on the desktop's, where the listed commands are
    // switched off; with neither there is nothing to update.
    if (!m) {
        appli_descripteur* a = appli();
        if (a && a->bureau) m = fen_get_menu(a->bureau);
        for (int32_t id : {519, 521, 522, 529, 530})
            if (m) menu_activer(m, id, 0);
    }
    if (!m) return;
    menu_annuler_maj(m, 769, 770);
    menu_activer(m, 772, dlg_edit_possible(ctx(), 1));
    menu_activer(m, 773, dlg_edit_possible(ctx(), 3));
    menu_activer(m, 774, dlg_edit_possible(ctx(), 2));
    menu_activer(m, 775, dlg_edit_possible(ctx(), 4));
}

void rapport_titre_afficher(fenetre f, rapport_params* p)
{
    bd_valeur nom{};
    const meta_attr* a = shell::attr_si("repres_velq", "nom");
    // Without the attribute or a database the name is passed as a null value, so the title can
    // still be formatted.
    if (a && p->base) bdut_consulter(p->base, &p->schema_reel, a, &nom);
    else nom.flags = BD_VAL_NUL;
    char t[512] = "";
    str_fmt(ctx(), t, sizeof t, shell::liste(LISTE_TITRE, 0).c_str(), p->titre.c_str(), &nom, p->nom_fichier.c_str());
    // Concerns only a value that bdut_consulter filled, hence the same condition as above, and
    // only after str_fmt has used it.
    if (a && p->base) bd_mem_incr_decr(ctx(), &nom, 0);
    fen_set_titre(f, t);
}

void rapport_fen_montrer(fenetre f, rapport_params* p)
{
    fen_rapport* e = etat(f);
    // The coded form is the reference here: the display texts are rebuilt from it, so a display
    // text not yet coded by rapport_fen_lire would be lost.
    p->entete_affiche = entete_decoder(p->entete_code);
    p->pied_affiche = entete_decoder(p->pied_code);
    const std::string textes[6] = {
        texte_de(dreal_to_str, &p->marge_haut), texte_de(dreal_to_str, &p->marge_bas),
        texte_de(dreal_to_str, &p->marge_gauche), texte_de(dreal_to_str, &p->marge_droite),
        [&] { uint32_t v = p->premiere_page; return texte_de(uint_to_str, &v); }(),
        [&] { uint32_t v = p->largeur_ligne; return texte_de(uint_to_str, &v); }(),
    };
    for (int i = 0; i < 6; ++i) {
        dlg_set_libelle(f, CHAMPS[i], textes[i].c_str());
        // What is shown becomes the fallback, so a bad entry later returns to this value and not
        // to one from before a reset or a file opening.
        if (e) e->valides[i] = textes[i];
    }
    dlg_set_porte(f, I_COUPURES, p->coupures_notice);
    dlg_set_porte(f, I_PAGE_TITRE, p->page_titre);
    dlg_set_porte(f, I_RTF, p->rtf);
    if (e) portee_montrer(f, e);
    rapport_portees_appeler(p, p->portee, RPORTEE_ENTRER);
}

// The reverse of rapport_fen_montrer. The header and footer have no text to read from the window:
// their coded forms are made from the display forms held in the record.
void rapport_fen_lire(fenetre f, rapport_params* p)
{
    double* marges[4] = {&p->marge_haut, &p->marge_bas, &p->marge_gauche, &p->marge_droite};
    for (int i = 0; i < 4; ++i) str_to_dreal(ctx(), marges[i], dlg_libelle(f, CHAMPS[i]).c_str());
    // Starts from the record's value, which therefore stays if the conversion stores nothing; the
    // 32-bit slot is then narrowed to the record's 16 bits.
    uint32_t v = p->premiere_page;
    str_to_uint(ctx(), &v, dlg_libelle(f, I_PREMIERE_PAGE).c_str());
    p->premiere_page = uint16_t(v);
    v = p->largeur_ligne;
    str_to_uint(ctx(), &v, dlg_libelle(f, I_LARGEUR).c_str());
    p->largeur_ligne = uint16_t(v);
    p->coupures_notice = dlg_get_porte(f, I_COUPURES) ? 1 : 0;
    p->page_titre = dlg_get_porte(f, I_PAGE_TITRE) ? 1 : 0;
    p->rtf = dlg_get_porte(f, I_RTF) ? 1 : 0;
    p->entete_code = entete_coder(p->entete_affiche);
    p->pied_code = entete_coder(p->pied_affiche);
}

// Resolves the schema before searching, so that different references to one schema lead to the
// same window; the database must match too.
fenetre rapport_fen_trouver(bd_base* base, const ii* schema)
{
    ii reel{};
    occ_reel_copier(base, schema, &reel);
    for (fenetre f : fenetres()) {
        fen_rapport* e = etat(f);
        if (e && e->p && e->p->base == base && e->p->schema_reel.objet == reel.objet) return f;
    }
    return 0;
}

rapport_params* rapport_fen_record(fenetre f)
{
    fen_rapport* e = f ? etat(f) : nullptr;
    return e ? e->p : nullptr;
}

int rapport_sauver_cmd(fenetre f, int demander)
{
    fen_rapport* e = etat(f);
    rapport_params* p = e->p;
    // The chooser appears on request, for a record marked as not yet saved, or when there is no
    // file.
    if (demander || (p->flags & RAPPORT_JAMAIS_SAUVE) || !p->fichier) {
        fic_attr* types = fic_charger_attr2(ctx(), nullptr, LISTE_FIC_DEFINITION);
        hmem ref = 0;
        int choisi = fic_dlg_sauver2(ctx(), nullptr, &ref, nullptr, p->nom_fichier.c_str(), types, nullptr);
        fic_liberer_attr(ctx(), types);
        // Nothing has been changed yet, so a cancel keeps the former file and name.
        if (!choisi) return 0;
        // The record holds one reference to its file: the former is given up before the chosen one
        // takes its place.
        if (p->fichier) mm_decr_refc(ctx(), p->fichier);
        p->fichier = ref;
        const char* nom = fic_nom(ctx(), ref);
        p->nom_fichier = nom ? nom : "";
    }
    rapport_fen_lire(f, p);
    try {
        erreur_cadre cadre(ctx());
        // Writes through a temporary file that is swapped in at the end, and clears the modified
        // and never-saved flags only after that.
        rapport_ecrire(p);
    } catch (const erreur_qor& err) {
        // Bits 8 to 15 of the code give its class: 0x0512, for example, gives 5, the class shown
        // with fic_afficher_erreur.
        if (((err.code >> 8) & 0xFF) == 5) fic_afficher_erreur(ctx(), &err);
        return 0;
    }
    rapport_titre_afficher(f, p);
    return 1;
}

int rapport_ouvrir_cmd(fenetre f)
{
    fen_rapport* e = etat(f);
    rapport_params* p = e->p;
    if (!rapport_sauver_demander(f, CHAINE_MODIFIE, 1)) return 0;
    fic_attr* types = fic_charger_attr2(ctx(), nullptr, LISTE_FIC_DEFINITION);
    hmem ref = 0;
    int choisi = fic_dlg_ouvrir2(ctx(), nullptr, &ref, nullptr, types, nullptr);
    fic_liberer_attr(ctx(), types);
    if (!choisi) return 0;
    // Releases the chosen file's reference on every way out, until `garde.h = 0` marks that the
    // record has taken it over.
    struct liberer {
        hmem h;
        ~liberer() { if (h) mm_decr_refc(qor_ctx(), h); }
    } garde{ref};
    fichier* fic = nullptr;
    try {
        erreur_cadre cadre(ctx());
        fic = fic_ouvrir(ctx(), ref, FIC_LIRE);
        version_rec courante{}, lu{};
        int index = -1;
        if (!version_fic_lire(fic, versions_rapport, 0, &index, &courante, &lu, 1)) {
            fic_abandonner(ctx(), fic);
            return 0;
        }
        version_rec premiere{};
        version_rec_init(&premiere, versions_rapport[0]);
        // rapport_ecrire writes entry 0 of versions_rapport, the current version, so an index
        // above 0 means an older format.
        const bool ancienne = index > 0;
        if (ancienne && version_plus_ancienne_avertir(&premiere, &lu) == 2) {
            fic_abandonner(ctx(), fic);
            return 0;
        }
        /* A file that does not read to its end leaves the record as it was:
        ** half read and marked unmodified, a later save would write the
        ** mixture over the record's own file. */
        const rapport_params avant = *p;
        try {
            // rapport_contenu_lire changes only the concepts and descriptors the file names, so
            // marks left on the others have to be dealt with before reading.
            rapport_imprimes_effacer(p);
            rapport_lire(fic, p, lu.version);
        } catch (...) {
            *p = avant;
            throw;
        }
        fichier* ferme = fic;
        // Cleared before the file is let go, so that the handler below does not abandon it a
        // second time if that call raises.
        fic = nullptr;
        fic_abandonner(ctx(), ferme);
        if (p->fichier) mm_decr_refc(ctx(), p->fichier);
        p->fichier = ref;
        garde.h = 0;
        const char* nom = fic_nom(ctx(), ref);
        p->nom_fichier = nom ? nom : "";
        // After an older format the record counts as never saved: the next save asks for a file
        // instead of silently rewriting the old one in the new format.
        p->flags = ancienne ? uint32_t(RAPPORT_JAMAIS_SAUVE) : 0u;
    } catch (const erreur_qor& err) {
        if (fic) fic_abandonner(ctx(), fic);
        if (((err.code >> 8) & 0xFF) == 5) fic_afficher_erreur(ctx(), &err);
        return 0;
    }
    rapport_fen_montrer(f, p);
    rapport_titre_afficher(f, p);
    return 1;
}

// An unmodified record passes without a question. No lets the caller go on with the changes still
// unsaved; Yes goes on only if the save succeeds, so cancelling the file chooser also stops the
// caller.
int rapport_sauver_demander(fenetre f, uint32_t message, int)
{
    fen_rapport* e = etat(f);
    if (!e || !(e->p->flags & RAPPORT_MODIFIE)) return 1;
    char t[1024] = "";
    str_fmt(ctx(), t, sizeof t, shell::chaine(message).c_str(), titre_fenetre(f).c_str());
    int r = dlg_alerte2(ctx(), nullptr, t, ALERTE_QUESTION, BOUTONS_OUI_NON_ANNULER, REP_OUI);
    if (r == REP_ANNULER) return 0;
    if (r == REP_NON) return 1;
    return rapport_sauver_cmd(f, 0);
}

// Handles the window's events from creation to destruction. Apart from EV_CREER, which supplies
// the state, and the character filter, which needs none, cases test for null state before using
// it, as events can arrive outside its lifetime.
int rapport_fen_proc(fenetre f, fen_evt* ev)
{
    fen_rapport* e = etat(f);
    switch (ev->w[0]) {
    // dlg_creer2 was given the address of a pointer, so the event leads to that pointer and is
    // dereferenced once to reach the state.
    case EV_CREER: return creer(f, *reinterpret_cast<fen_rapport* const*>(ev->w[1]));
    case EV_ITEM: return e ? item(f, e, int32_t(ev->w[1])) : 0;
    case EV_CARACTERE_ITEM: return caractere_refuse(int32_t(ev->w[1]), int(ev->w[2]));
    case EV_COMBO:
        if (e && ev->w[1] == I_PORTEE) {
            int32_t i = dlg_combo_get_sel(f, I_PORTEE);
            // With no row selected the scope stays as it is; the record is marked modified only
            // when the scope really differs.
            uint32_t s = i >= 0 ? uint32_t(dlg_combo_get_data(f, I_PORTEE, i)) : e->p->portee;
            if (s != e->p->portee) {
                e->p->portee = s;
                modifie(e);
            }
        }
        return 1;
    case EV_ACTIVER: if (e) activer(f, e); return 0;
    case EV_MENU_ETAT: if (e) rapport_menu_etat(f); return 1;
    case EV_MENU_BARRE:
        if (e && e->menu) fen_set_menu(f, e->menu);
        return 0;
    case EV_BARRE_ETAT: if (e) barre_etat(e); return 1;
    case EV_COMMANDE: {
        if (!e) return 0;
        appli_descripteur* d = appli();
        const commande_ligne* ligne = d ? commande_debut(&d->commandes, uint32_t(ev->w[1]), 0) : nullptr;
        // The destructor closes what commande_debut opened once the command has run, even if the
        // command raises.
        struct fin {
            appli_descripteur* d;
            const commande_ligne* l;
            ~fin() { if (d) commande_fin(&d->commandes, l); }
        } garde{d, ligne};
        return commande(f, e, int32_t(ev->w[1]));
    }
    case EV_FERMER: {
        if (e && (e->p->flags & RAPPORT_MODIFIE)) {
            char t[1024] = "";
            str_fmt(ctx(), t, sizeof t, shell::chaine(CHAINE_FERMER).c_str(), titre_fenetre(f).c_str());
            int r = dlg_alerte2(ctx(), nullptr, t, ALERTE_QUESTION, BOUTONS_OUI_NON_ANNULER, REP_OUI);
            /* Answered, so that the dialog's own handling does not close it anyway. */
            if (r == REP_ANNULER) return 1;
            // Yes closes the window only if the record was written; a cancelled chooser or a
            // failed write keeps it open with its changes.
            if (r == REP_OUI && !rapport_sauver_cmd(f, 0)) return 1;
        }
        dlg_terminer(f);
        return 1;
    }
    case EV_DETRUIRE:
        // The menu is detached from the window before it is destroyed, and both happen before
        // detruire frees the state holding its handle.
        if (e && e->menu) {
            fen_set_menu(f, 0);
            menu_detruire(e->menu);
            e->menu = 0;
        }
        detruire(f, e);
        return 0;
    default: return 0;
    }
}

fenetre rapport_parametres_dlg(bd_base* base, const ii* schema, fenetre parent)
{
    if (!base || ii_est_nul(schema)) return 0;
    // One window per schema: a second request brings the first forward, so two records of the same
    // schema are not edited side by side.
    if (fenetre f = rapport_fen_trouver(base, schema)) {
        fen_set_active(fen_get_parent(f), f);
        return f;
    }
    auto* e = new fen_rapport;
    e->base = base;
    e->schema = *schema;
    e->unite = unite_lire(base, schema);
    fenetre f = 0;
    try {
        erreur_cadre cadre(ctx());
        // `sizeof e` is the size of the pointer, as intended: the window receives the pointer
        // itself and creer stores it, after which detruire frees the state.
        dlg_creer2(ctx(), &f, parent, nullptr, DLG_RAPPORT_PARAMETRES, DLG_NON_MODAL, rapport_fen_proc, sizeof e, &e);
    } catch (...) {
        if (!f || !etat(f)) {
            if (e->p) rapport_params_detruire(e->p);
            delete e;
        }
        throw;
    }
    return f;
}

void rapport_commande(fen_repres* f, appli_descripteur*)
{
    ii schema{};
    // A diagram window supplies its own database and schema; without one the current database and
    // current schema are used, and the command does nothing if either is lacking.
    bd_base* base = f ? f->base : (qor_base_courante() ? *qor_base_courante() : nullptr);
    if (f) schema = f->repres;
    else if (!schema_courant_get(&schema)) return;
    if (ii_est_nul(&schema) || !base) return;
    // The parent is the diagram's own window when it has one, otherwise the one fen_repres_trouver
    // gives for the schema.
    fenetre parent = f && f->fenetre ? f->fenetre : fen_repres_trouver(&schema);
    rapport_parametres_dlg(base, &schema, parent);
}
