/*
** modeller/screens/cibles/cible_installer.cpp  --  Setup for Target System: choice, question, application
**
** The user picks a target system of the catalogue (dialog 8377, or the
** wizard), says what becomes of an existing one's data types (8384) or
** whether a new one brings its domains (8385); the definition is then
** applied and the schema linked to the target in one named transaction, so
** that a failure leaves the model as it was.  A user-defined target has no
** definition to apply: OK and the wizard stay disabled for it.
**
** Interface (cibles.h):  cible_installer_dlg, cible_installer_schema, id_sgbd_to_str,
**                        cibles_procedures_enregistrer
** Also (cibles_int.h):   cibles::texte, cibles::existe, cibles::cible_montrer
*/
#include "modeller/screens/cibles/cibles_int.h"

#include "modeller/behaviour/comportement.h"
#include "modeller/behaviour/dictionnaire/dictionnaire.h"
#include "modeller/diagram/diagramme.h"
#include "modeller/shell/erreurs.h"
#include "modeller/shell/textes_meta.h"
#include "modeller/targethost/cible_hote.h"

#include "platform/base/erreur.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/gui/fen.h"
#include "platform/base/gui/menu.h"
#include "platform/base/mm.h"
#include "platform/base/str.h"

#include "repository/store/meta_module.h"

#include <cstring>
#include <string>

using namespace cibles;

namespace {

cpt::ref_attr S_PROJET{"repres_velq", "le_projet"}, S_SGBD{"repres_velq", "le_sgbd"},
    S_SOUS{"repres_velq", "les_repres_velq_so"}, S_REPRESENT{"repres_velq", "le_represent"},
    R_NOM{"represent", "nom"}, G_NOM{"sgbd", "nom"}, G_VERSION{"sgbd", "version"};

enum : int32_t { I_OK = 1, I_ANNULER = 2, I_ASSISTANT = 4, I_SCHEMA = 5, I_NOM = 6, I_VERSION = 7, I_SOUS = 8, I_POPUP = 9 };
// Item 4 is the popup in one dialog and the domains box in the other; each number is used only by
// its own dialog's procedure.
enum : int32_t { I_MAJ_POPUP = 4, I_MAJ_DOMAINES = 5, I_NOUV_DOMAINES = 4 };
// These values are also the indexes of the texts in LISTE_MISE_A_JOUR, so their order must follow
// that list.
enum : int { MAJ_AUCUNE = 0, MAJ_METTRE_A_JOUR = 1, MAJ_DETRUIRE = 2 };

// What a dialog procedure works on: the shared installation, and the menu that this one dialog
// owns.
struct dlg_etat {
    installation* s;
    menu_h menu;
};

// The window's data holds the pointer that dialogue() passed. The procedures return 0 while it is
// null, so an event that comes without it is ignored.
dlg_etat* etat(fenetre dlg) { return reinterpret_cast<dlg_etat*>(fen_get_data(dlg, 0)); }

void choix_permettre(fenetre dlg, const installation& s)
{
    // The bound is strict: an id equal to CIBLE_ID_UTILISATEUR already counts as user-defined. To
    // be called again after each change of target, or the buttons keep the state of the previous
    // one.
    const bool catalogue = s.typ.id < CIBLE_ID_UTILISATEUR;
    dlg_enable_item(dlg, I_OK, catalogue);
    dlg_enable_item(dlg, I_ASSISTANT, catalogue);
}

// First dialog. It only fills the record: the target in s.typ, sous_schemas, and the way out in
// confirme and assistant, which cible_installer_schema reads once the dialog has closed.
int proc_installer(fenetre dlg, fen_evt* e)
{
    dlg_etat* d = etat(dlg);
    if (!d) return 0;
    installation& s = *d->s;
    switch (e->w[0]) {
    case EV_CREER: {
        menu_creer_avec_texte(qor_ctx(), &d->menu, "", 0);
        dlg_set_popup(dlg, I_POPUP, d->menu);
        dlg_set_popup_texte(dlg, I_POPUP, texte(TXT_SELECT).c_str());
        dlg_enable_item(dlg, I_SOUS, s.a_sous_schemas);
        ii represent{};
        std::string nom;
        if (cpt::lien(s.base, &s.schema, S_REPRESENT(), &represent)) nom = cpt::lire_texte(s.base, &represent, R_NOM());
        dlg_set_libelle(dlg, I_SCHEMA, nom.c_str());
        cible_montrer(s, dlg);
        choix_permettre(dlg, s);
        return 1;
    }
    case EV_POPUP_OUVRIR:
        if (e->w[1] == I_POPUP) {
            // The current target's id is wrapped as an INT value for cibles_menu. When the schema
            // has no S_SGBD attribute to read, ID_LOGIQUE stands in for it; when the INT type is
            // not found, no current value is passed at all.
            bd_valeur courant{};
            courant.flags = 0;
            courant.type = bd_pmtype_from_nom(qor_ctx(), "INT");
            const int32_t id = S_SGBD() ? s.typ.id : ID_LOGIQUE;
            // The copy is held to the shorter of the two sizes, so it neither overruns the value
            // nor reads past id.
            if (courant.type) std::memcpy(bd_val(&courant), &id, std::min<size_t>(sizeof id, courant.type->longueur));
            cibles_menu(&s.typ, d->menu, 0, courant.type ? &courant : nullptr);
        }
        return 1;
    case EV_POPUP_COMMANDE: {
        hmem donnee = 0;
        // Name, version and buttons are refreshed only when the command really yields a target;
        // otherwise the previous choice stays.
        if (e->w[1] == I_POPUP && cibles_menu_item_get(&s.typ, int32_t(e->w[2]), d->menu, &donnee)) {
            cible_montrer(s, dlg);
            choix_permettre(dlg, s);
        }
        return 1;
    }
    case EV_ITEM:
        switch (e->w[1]) {
        case I_SOUS: s.sous_schemas = dlg_get_porte(dlg, I_SOUS) ? 1 : 0; return 1;
        case I_OK: s.confirme = 1; dlg_terminer(dlg); return 1;
        case I_ASSISTANT:
            s.assistant = 1;
            // confirme is set here as well because the caller gives up on 0 before it looks at
            // assistant.
            s.confirme = 1;
            dlg_terminer(dlg);
            return 1;
        case I_ANNULER: s.confirme = 0; dlg_terminer(dlg); return 1;
        default: return 0;
        }
    case EV_FERMER:
        // Closing the window counts as Cancel.
        s.confirme = 0;
        dlg_terminer(dlg);
        return 1;
    case EV_DETRUIRE:
        if (d->menu) {
            cibles_menu_vider(d->menu, 1);
            menu_detruire(d->menu);
            d->menu = 0;
        }
        return 0;
    default: return 0;
    }
}

/* ---- what becomes of the data types ---- */

void domaines_permettre(fenetre dlg, int32_t item, const installation& s)
{
    // The box shows the flag but can be changed only when types are added, since domains are not
    // offered without them. Call it after ajouter_types has been set.
    dlg_set_porte(dlg, item, s.typ.ajouter_domaines ? 1 : 0);
    dlg_enable_item(dlg, item, s.typ.ajouter_types != 0);
}

// Turns the popup's choice into flags: 0 adds nothing, 1 adds types and functions, 2 does the same
// and sets detruire_types. Only choice 0 touches ajouter_domaines, by clearing it. Going from 0
// back to 1 therefore leaves the domains box enabled but unticked, until the user ticks it.
void mise_a_jour_poser(installation& s, int choix)
{
    s.typ.ajouter_types = choix != MAJ_AUCUNE;
    s.typ.ajouter_udf = choix != MAJ_AUCUNE;
    s.typ.detruire_types = choix == MAJ_DETRUIRE;
    if (choix == MAJ_AUCUNE) s.typ.ajouter_domaines = 0;
}

int proc_existante(fenetre dlg, fen_evt* e)
{
    dlg_etat* d = etat(dlg);
    if (!d) return 0;
    installation& s = *d->s;
    switch (e->w[0]) {
    case EV_CREER:
        menu_creer_avec_texte(qor_ctx(), &d->menu, "", 0);
        // Menu commands are numbered from 1, so choice k has command k + 1; EV_POPUP_COMMANDE
        // takes the 1 off again, command 3 giving MAJ_DETRUIRE.
        for (int k = MAJ_AUCUNE; k <= MAJ_DETRUIRE; ++k)
            menu_ajouter(d->menu, -1, k + 1, 0, 0, shell::liste(LISTE_MISE_A_JOUR, uint32_t(k)).c_str());
        dlg_set_popup(dlg, I_MAJ_POPUP, d->menu);
        // The starting choice goes into the record before the domains box is set up, because
        // domaines_permettre reads ajouter_types from it.
        mise_a_jour_poser(s, MAJ_METTRE_A_JOUR);
        // The popup shows at most the first 20 bytes of the entry; the menu keeps the full text.
        dlg_set_popup_texte(dlg, I_MAJ_POPUP, shell::liste(LISTE_MISE_A_JOUR, MAJ_METTRE_A_JOUR).substr(0, 20).c_str());
        domaines_permettre(dlg, I_MAJ_DOMAINES, s);
        return 1;
    case EV_POPUP_COMMANDE:
        if (e->w[1] == I_MAJ_POPUP && e->w[2] >= 1 && e->w[2] <= 3) {
            const int choix = int(e->w[2]) - 1;
            mise_a_jour_poser(s, choix);
            dlg_set_popup_texte(dlg, I_MAJ_POPUP, shell::liste(LISTE_MISE_A_JOUR, uint32_t(choix)).substr(0, 20).c_str());
            domaines_permettre(dlg, I_MAJ_DOMAINES, s);
        }
        return 1;
    case EV_ITEM:
        switch (e->w[1]) {
        case I_MAJ_DOMAINES: s.typ.ajouter_domaines = dlg_get_porte(dlg, I_MAJ_DOMAINES) ? 1 : 0; return 1;
        case I_OK: s.confirme = 1; dlg_terminer(dlg); return 1;
        case I_ANNULER: s.confirme = 0; dlg_terminer(dlg); return 1;
        default: return 0;
        }
    case EV_FERMER: s.confirme = 0; dlg_terminer(dlg); return 1;
    case EV_DETRUIRE:
        // These entries come from menu_ajouter and not from cibles_menu, so the menu is destroyed
        // without cibles_menu_vider.
        if (d->menu) menu_detruire(d->menu);
        d->menu = 0;
        return 0;
    default: return 0;
    }
}

// A new target has no existing types to update or replace, so only the domains are asked about.
// The other flags stay as the record has them, and with no menu made there is nothing to release.
int proc_nouvelle(fenetre dlg, fen_evt* e)
{
    dlg_etat* d = etat(dlg);
    if (!d) return 0;
    installation& s = *d->s;
    switch (e->w[0]) {
    case EV_CREER: domaines_permettre(dlg, I_NOUV_DOMAINES, s); return 1;
    case EV_ITEM:
        switch (e->w[1]) {
        case I_NOUV_DOMAINES: s.typ.ajouter_domaines = dlg_get_porte(dlg, I_NOUV_DOMAINES) ? 1 : 0; return 1;
        case I_OK: s.confirme = 1; dlg_terminer(dlg); return 1;
        case I_ANNULER: s.confirme = 0; dlg_terminer(dlg); return 1;
        default: return 0;
        }
    case EV_FERMER: s.confirme = 0; dlg_terminer(dlg); return 1;
    default: return 0;
    }
}

// Runs one dialog on the installation. What is passed is the address of a pointer, whose bytes
// etat() reads back from the window. The state lives on this stack frame, so the dialog has to be
// modal and finished before the function returns.
void dialogue(installation& s, int32_t id, fen_proc proc)
{
    dlg_etat d{&s, 0};
    dlg_etat* adresse = &d;
    fenetre dlg = 0;
    dlg_creer2(qor_ctx(), &dlg, 0, nullptr, id, DLG_MODAL, proc, sizeof adresse, &adresse);
}

void alerte(uint32_t index, int icone)
{
    dlg_alerte2(qor_ctx(), nullptr, texte(index).c_str(), icone, BOUTONS_OK, REP_OK);
}

/* The definition applied and the schema linked, all or nothing. */
void appliquer(installation& s)
{
    hmem fichier = 0;
    // The definition file is found and loaded before the transaction opens, so a failure in either
    // step needs only a message: nothing has been written yet.
    if (!cible_fichier_get(&fichier, s.typ.id)) {
        alerte(TXT_ANNULE, ALERTE_INFO);
        return;
    }
    s.typ.fichier = fichier;
    if (!typ_charger(&s.typ, 0, 0)) {
        alerte(TXT_ANNULE, ALERTE_INFO);
        return;
    }
    contexte_module* c = qor_ctx();
    erreur_cadre cadre(c);
    try {
        bd_log_debut_nommer(s.base, nullptr);
        ii occ{};
        // The project's occurrence for this target is reused when there is one, and created only
        // otherwise, so that installing a target twice does not duplicate it. It goes into s.typ
        // before cible_appliquer runs on that record.
        if (!cible_occ_trouver(s.typ.id, &s.projet, &occ)) cible_occ_creer(s.typ.id, &s.projet, &occ);
        s.typ.sgbd = occ;
        cible_appliquer(&s.typ);
        typ_listes_liberer(&s.typ);
        // A global switch, set just for the writing of the link and the end of the transaction. It
        // is put back to 0 on the error path too, so that a later change of target does not
        // inherit this answer.
        sous_schemas_convertir = s.sous_schemas;
        cpt::ecrire_lien(s.base, &s.schema, S_SGBD(), &occ);
        bd_log_fin2(s.base, 0);
        sous_schemas_convertir = 0;
        on_error_pop(c, &cadre);
    } catch (const erreur_qor& e) {
        // The frame is popped and the lists released before the error is examined, so this is done
        // whether it is then rethrown or reported.
        on_error_pop(c, &cadre);
        sous_schemas_convertir = 0;
        typ_listes_liberer(&s.typ);
        // An error that process_db_error does not take is passed on unchanged; one that it takes
        // ends in the cancellation message, and the success message is never reached.
        if (!process_db_error(e.code, nullptr)) throw;
        cadre.remettre();
        alerte(TXT_ANNULE, ALERTE_INFO);
        return;
    }
    dlg_alerte2(c, nullptr, texte(TXT_REUSSI).c_str(), ALERTE_ATTENTION, BOUTONS_OK, REP_OK);
}

}  // namespace

namespace cibles {

std::string texte(uint32_t index) { return shell::liste(LISTE_CIBLES_TEXTES, index); }

// Tells whether the project already has an occurrence of the chosen target, which decides between
// the two question dialogs and the pages the wizard skips. The lookup takes a pointer it could
// write through, so it gets a copy of the project; the occurrence found is dropped.
bool existe(const installation& s)
{
    ii occ{};
    ii projet = s.projet;
    return cible_occ_trouver(s.typ.id, &projet, &occ) != nullptr;
}

// Refreshes the name and version in the record, and in the dialog when one is given; with dlg 0
// only the record changes, as before the first dialog opens. A catalogue target gets them from its
// id, a user-defined one from its occurrence in the model, and without an occurrence both are
// empty.
void cible_montrer(installation& s, fenetre dlg)
{
    char nom[50] = "", version[50] = "";
    if (s.typ.id < CIBLE_ID_UTILISATEUR) {
        cible_nom_version(s.typ.id, nom, version);
    } else if (!ii_est_nul(&s.typ.sgbd)) {
        str_ncpy(qor_ctx(), nom, cpt::lire_texte(s.base, &s.typ.sgbd, G_NOM()).c_str(), sizeof nom);
        str_ncpy(qor_ctx(), version, cpt::lire_texte(s.base, &s.typ.sgbd, G_VERSION()).c_str(), sizeof version);
    }
    // The whole destination is filled from a 50-byte buffer, so the record's fields must not be
    // larger than that. If they are smaller, the text is cut and the last byte set to 0 to end it.
    std::memcpy(s.nom, nom, sizeof s.nom);
    std::memcpy(s.version, version, sizeof s.version);
    s.nom[sizeof s.nom - 1] = s.version[sizeof s.version - 1] = 0;
    if (dlg) {
        dlg_set_libelle(dlg, I_NOM, s.nom);
        dlg_set_libelle(dlg, I_VERSION, s.version);
    }
}

}  // namespace cibles

// Runs the whole setup for one schema: builds the record, shows the first dialog, then the wizard
// or a question dialog, and applies the result only if the last step confirmed. A null base or
// schema does nothing.
void cible_installer_schema(bd_base* b, const ii* schema)
{
    if (!b || !schema || ii_est_nul(schema)) return;
    contexte_module* c = qor_ctx();
    hmem h = mm_alloc(c, tag4("INST"), sizeof(installation), 1);
    auto* s = static_cast<installation*>(mm_lock(c, h));
    // Zeroing makes confirme, assistant and sous_schemas start as no, so a dialog that sets
    // nothing counts as cancelled.
    std::memset(static_cast<void*>(s), 0, sizeof *s);
    s->base = b;
    s->schema = *schema;
    s->projet.flags = II_NUL;
    cpt::lien(b, schema, S_PROJET(), &s->projet);
    ii sgbd{};
    // Marked null first, so that a schema without a target, or a model without the attribute,
    // hands typ_etat_init a null pointer.
    sgbd.flags = II_NUL;
    if (S_SGBD()) cpt::lien(b, schema, S_SGBD(), &sgbd);
    uint32_t nb = 0;
    if (S_SOUS()) bdut_nb_voisins(b, schema, S_SOUS(), &nb);
    s->a_sous_schemas = nb != 0;
    typ_etat_init(&s->typ, c, &s->projet, schema, ii_est_nul(&sgbd) ? nullptr : &sgbd);
    s->typ.ajouter_udf = 1;
    // Covers the early return as well as the end. The order matters: typ lies inside the block, so
    // it is released while the block is still locked, and the block's reference goes last.
    a_la_sortie liberer([&] {
        typ_etat_liberer(&s->typ);
        mm_unlock(c, h);
        mm_decr_refc(c, h);
    });
    cible_montrer(*s, 0);
    dialogue(*s, DLG_INSTALLER, &proc_installer);
    if (!s->confirme) return;
    if (s->assistant) {
        s->confirme = assistant(*s);
    } else {
        // The first dialog's OK left confirme at 1. It is cleared so that only an OK in the second
        // dialog leads to appliquer.
        s->confirme = 0;
        // The dialog and its procedure are picked by the same test and must match, since item 4
        // means a popup in one and a check box in the other.
        dialogue(*s, existe(*s) ? DLG_EXISTANTE : DLG_NOUVELLE, existe(*s) ? &proc_existante : &proc_nouvelle);
    }
    if (s->confirme) appliquer(*s);
}

void cible_installer_dlg(fen_repres* f)
{
    if (f) cible_installer_schema(f->base, &f->repres);
}

// Writes the display text of a target id. A null or untyped value gives an empty text, an id below
// 0 or from CIBLE_ID_UTILISATEUR up the user-defined text, and a catalogue id its name without the
// version, or the unknown text if the catalogue lacks it. The caller's buffer must hold
// STR_TAILLE_VALEUR bytes.
void id_sgbd_to_str(char* texte, const ii*, const meta_element*, const bd_valeur* v)
{
    if (!texte) return;
    texte[0] = 0;
    if (!v || (v->flags & BD_VAL_NUL) || !v->type) return;
    // Starts at 0 because a type shorter than four bytes fills only part of it.
    int32_t id = 0;
    std::memcpy(&id, bd_val(v), std::min<size_t>(sizeof id, v->type->longueur));
    std::string t;
    if (id >= CIBLE_ID_UTILISATEUR || id < 0) {
        t = cibles::texte(TXT_UTILISATEUR);
    } else {
        char nom[50] = "", version[50] = "";
        t = cible_nom_version(id, nom, version) ? std::string(nom) : cibles::texte(TXT_INCONNU);
    }
    str_ncpy(qor_ctx(), texte, t.c_str(), STR_TAILLE_VALEUR);
}

void cibles_procedures_enregistrer()
{
    // Procedures are registered under a text name, and the cast hides their real signature: a
    // change to the parameters of id_sgbd_to_str would not be caught here by the compiler.
    meta_callbacks_enregistrer("id_sgbd_to_str", reinterpret_cast<meta_procedure>(&id_sgbd_to_str));
    meta_callbacks_enregistrer("p8370_sgbd_exec", reinterpret_cast<meta_procedure>(&p8370_sgbd_exec));
}
