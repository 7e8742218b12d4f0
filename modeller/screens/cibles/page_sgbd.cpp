/*
** modeller/screens/cibles/page_sgbd.cpp  --  the project's Target Systems page (8370)
**
** The page lists the project's target systems (a field of the project's
** screen) and edits them through items of its own: a target of the
** catalogue chosen in the popup fills the number, name and version; Add
** makes a target system of them (one the catalogue knows and whose
** definition reads, or a user-defined one from 1000 up), Modify renames the
** selected one, Delete removes the selected ones after a question, and
** Generate applies the selected target's definition again with the four
** boxes' settings.  The logical target system (18) can be neither modified
** nor deleted.  Each change is one named transaction.  Typical load: a
** handful of target systems, so the rows are read whenever needed.
**
** Interface (cibles.h):  p8370_sgbd_exec, sgbd_generer_permis
*/
#include "modeller/screens/cibles/cibles_int.h"

#include "modeller/behaviour/comportement.h"
#include "modeller/diagram/diagramme.h"
#include "modeller/screens/ecran.h"
#include "modeller/shell/depot_aides.h"
#include "modeller/shell/erreurs.h"
#include "modeller/shell/shell_int.h"
#include "modeller/shell/textes_meta.h"
#include "modeller/targethost/cible_hote.h"

#include "platform/base/erreur.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/gui/fen.h"
#include "platform/base/gui/liste.h"
#include "platform/base/gui/menu.h"
#include "platform/base/str.h"
#include "repository/api/ii_membres.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace cibles;

namespace {

// Keeps the project's target systems in step with a few dialog items. Page events enter through
// p8370_sgbd_exec, which hands item events to commande and lets the screen engine treat the rest.
// The selected rows and the number, name and version items are the working input: choix_montrer
// fills the items from the popup, ligne_montrer from the selected row, and the changes read them
// back. A record kept in the window from creation to destruction holds the load state and the
// popup menu. The Generate button is worked out from item 6, so the items must be refreshed before
// generer_regle runs.
enum : int32_t {
    I_OK = 1, I_NOM = 3, I_VERSION = 4, I_CIBLE = 5, I_NUMERO = 6, I_AJOUTER = 7, I_MODIFIER = 9, I_DETRUIRE = 10,
    I_LISTE = 11, I_GENERER = 17, I_TYPES = 18, I_DOMAINES = 19, I_UDF = 20, I_ABREGES = 21, I_POPUP = 24,
};
enum : uint32_t { TXT_NON_MODIFIABLE = 1, TXT_NON_DESTRUCTIBLE = 2, TXT_DETRUIRE_TYPES = 3, TXT_DETRUIRE = 10 };
/* The slot of the page's record: 0 and 1 are the screen engine's. */
constexpr int SLOT = 3;

// G_ID() can give null, so code that needs the attribute's type tests it before building a value.
cpt::ref_attr G_ID{"sgbd", "id"}, G_NOM{"sgbd", "nom"}, G_VERSION{"sgbd", "version"},
    G_TYPES{"sgbd", "les_type_base"}, P_SGBDS{"projet", "les_sgbd"};

// One per page window: allocated by creer, freed by detruire_record. The same typ serves Add,
// Generate and the popup in turn, so an operation sets the fields it depends on and frees the
// lists it loaded.
struct page_sgbd {
    typ_etat typ;
    menu_h menu = 0;
    ii projet{};
};

page_sgbd* record(fenetre f) { return reinterpret_cast<page_sgbd*>(fen_get_data(f, SLOT)); }

int32_t numero(bd_base* b, const ii& sgbd)
{
    bool nul = false;
    uint32_t n = cpt::lire_entier(b, &sgbd, G_ID(), &nul);
    // A null number becomes -1, which matches no catalogue or user-defined number; callers test
    // for a negative result.
    return nul ? -1 : int32_t(n);
}

/* The selected rows' target systems. */
std::vector<ii> choisis(fenetre f)
{
    std::vector<ii> r;
    for (int32_t k = liste_get_suivant(f, I_LISTE, -1); k >= 0; k = liste_get_suivant(f, I_LISTE, k)) {
        ii o{};
        item_vec_get(f, I_LISTE, uint32_t(k), &o);
        // Rows without an occurrence are dropped, so the result can be shorter than the list's own
        // selection count.
        if (!ii_est_nul(&o)) r.push_back(o);
    }
    return r;
}

bool logique_choisi(bd_base* b, fenetre f)
{
    // One logical target system among several selected rows is enough to answer true.
    for (const ii& s : choisis(f))
        if (numero(b, s) == ID_LOGIQUE) return true;
    return false;
}

/* Item 6 read as an unsigned number; false when empty or not a number. */
bool numero_lu(fenetre f, uint32_t* n)
{
    const std::string t = dlg_libelle(f, I_NUMERO);
    // Nine digits at most keep the value within int32_t, to which callers cast it: "999999999" is
    // read, while "1000000000", "-1" and "12a" are refused.
    if (t.empty() || t.find_first_not_of("0123456789") != std::string::npos || t.size() > 9) return false;
    *n = uint32_t(std::strtoul(t.c_str(), nullptr, 10));
    return true;
}

void generer_regle(fenetre f)
{
    uint32_t n = 0;
    const bool types = dlg_get_porte(f, I_TYPES) != 0;
    const bool un_choisi = liste_get_nb_select(f, I_LISTE) == 1;
    // The number comes from item 6 and not from the row. With one row selected and Types checked,
    // "999" enables Generate and "1000" or an empty item disables it.
    const bool numero_catalogue = numero_lu(f, &n) && n < CIBLE_ID_UTILISATEUR;
    dlg_enable_item(f, I_GENERER,
                    sgbd_generer_permis(un_choisi, types, dlg_get_porte(f, I_DOMAINES) != 0,
                                        dlg_get_porte(f, I_UDF) != 0, numero_catalogue));
    // The abridged list setting goes with the types, so its box follows the Types box alone,
    // whatever is selected.
    dlg_enable_item(f, I_ABREGES, types);
}

void alerte(uint32_t index, int icone, int boutons, int defaut, int* reponse = nullptr)
{
    int r = dlg_alerte2(qor_ctx(), nullptr, texte(index).c_str(), icone, boutons, defaut);
    if (reponse) *reponse = r;
}

std::string nom_cible(int32_t id)
{
    // Wraps the number in a value of the type of sgbd.id, because id_sgbd_to_str takes a database
    // value and not an integer. The copy is bounded by both sizes, so a type shorter than four
    // bytes is not overrun.
    char t[STR_TAILLE_VALEUR + 1] = "";
    bd_valeur v{};
    v.type = G_ID() ? G_ID()->pmtype : nullptr;
    if (!v.type) return {};
    std::memcpy(bd_val(&v), &id, std::min<size_t>(sizeof id, v.type->longueur));
    id_sgbd_to_str(t, nullptr, nullptr, &v);
    return t;
}

/* The first number from 1000 up that no target system of the project holds. */
int32_t numero_libre(bd_base* b, const ii& projet)
{
    std::vector<int32_t> pris;
    for (const ii& s : ii_membres(b, &projet, P_SGBDS())) pris.push_back(numero(b, s));
    // Gaps are reused: with 1000, 1001 and 1003 held, the result is 1002. Catalogue numbers and
    // the -1 of a null number never match, since the search starts at 1000.
    int32_t n = CIBLE_ID_UTILISATEUR;
    while (std::find(pris.begin(), pris.end(), n) != pris.end()) ++n;
    return n;
}

/* A change of the page's target systems, all or nothing; false when it failed. */
template <class F>
bool transaction(bd_base* b, F changer)
{
    contexte_module* c = qor_ctx();
    // The frame must be popped on both ways out, success or error, so that it does not outlive
    // this call.
    erreur_cadre cadre(c);
    try {
        bd_log_debut_nommer(b, nullptr);
        changer();
        bd_log_fin2(b, 0);
        on_error_pop(c, &cadre);
        return true;
    } catch (const erreur_qor& e) {
        on_error_pop(c, &cadre);
        // A cancellation ends quietly. Other errors go to process_db_error, and one it does not
        // take is thrown on to the caller.
        if (e.code == ERR_ANNULE) return false;
        if (!process_db_error(e.code, nullptr)) throw;
        cadre.remettre();
        return false;
    }
}

/* Whether the catalogue knows the number and its definition reads (header only). */
bool definition_lue(page_sgbd& p, int32_t id, int entete_seul)
{
    hmem fichier = 0;
    // Leaves the number, file and loaded lists in the page's record; the caller frees the lists,
    // also when the read failed.
    p.typ.id = id;
    if (!cible_fichier_get(&fichier, id)) return false;
    p.typ.fichier = fichier;
    return typ_charger(&p.typ, entete_seul, 0) != 0;
}

void ajouter(fenetre f, page_sgbd& p, bd_base* b)
{
    uint32_t n = 0;
    // An item that is empty or not a number counts as no number given: "abc" leads to a
    // user-defined target system with the first free number.
    const bool donne = numero_lu(f, &n);
    const std::string nom = dlg_libelle(f, I_NOM), version = dlg_libelle(f, I_VERSION);
    if (donne && n < CIBLE_ID_UTILISATEUR) {
        ii existant{};
        const bool lu = definition_lue(p, int32_t(n), 1);
        // Only the yes or no of the read matters here, so the lists go before either outcome.
        typ_listes_liberer(&p.typ);
        // A catalogue number already held by the project is not added a second time, and nothing
        // is written.
        if (!lu || cible_occ_trouver(int32_t(n), &p.projet, &existant)) return;
        transaction(b, [&] {
            ii occ{};
            cible_occ_creer(int32_t(n), &p.projet, &occ);
            // An empty item writes nothing, so it cannot blank what the new occurrence already
            // holds. The user-defined branch below writes both texts even when empty.
            if (!nom.empty()) shell::ecrire_texte(b, &occ, G_NOM(), nom.c_str());
            if (!version.empty()) shell::ecrire_texte(b, &occ, G_VERSION(), version.c_str());
        });
        return;
    }
    /* A user-defined target system: the number given, else the first free one. */
    const int32_t id = donne ? int32_t(n) : numero_libre(b, p.projet);
    transaction(b, [&] {
        ii occ{};
        cible_occ_creer(id, &p.projet, &occ);
        shell::ecrire_texte(b, &occ, G_NOM(), nom.c_str());
        shell::ecrire_texte(b, &occ, G_VERSION(), version.c_str());
    });
}

void modifier(fenetre f, bd_base* b)
{
    const std::vector<ii> s = choisis(f);
    uint32_t n = 0;
    // Needs exactly one row and a readable number; otherwise nothing is written.
    if (s.size() != 1 || !numero_lu(f, &n)) return;
    const std::string nom = dlg_libelle(f, I_NOM), version = dlg_libelle(f, I_VERSION);
    transaction(b, [&] {
        shell::ecrire_texte(b, &s[0], G_NOM(), nom.c_str());
        shell::ecrire_texte(b, &s[0], G_VERSION(), version.c_str());
        // The number is written only when it differs. A null one reads as -1 and so differs from
        // whatever was typed.
        if (numero(b, s[0]) != int32_t(n)) cpt::ecrire_entier(b, &s[0], G_ID(), n);
    });
}

void detruire(fenetre f, bd_base* b)
{
    const std::vector<ii> s = choisis(f);
    if (s.empty()) return;
    transaction(b, [&] {
        // The rows were copied before the first deletion, and existence is tested at each turn, so
        // an occurrence that has gone meanwhile is skipped.
        for (const ii& o : s)
            if (bd_pii_existe(b, &o)) bdut_detruire(b, &o);
    });
}

void generer(fenetre f, page_sgbd& p, bd_base* b)
{
    const std::vector<ii> s = choisis(f);
    if (s.size() != 1) return;
    p.typ.ajouter_types = dlg_get_porte(f, I_TYPES) ? 1 : 0;
    p.typ.liste_abregee = dlg_get_porte(f, I_ABREGES) ? 1 : 0;
    p.typ.ajouter_domaines = dlg_get_porte(f, I_DOMAINES) ? 1 : 0;
    p.typ.ajouter_udf = dlg_get_porte(f, I_UDF) ? 1 : 0;
    const int32_t id = numero(b, s[0]);
    hmem fichier = 0;
    // A null number or a target without a definition file stops here, before the user is asked
    // anything.
    if (id < 0 || !cible_fichier_get(&fichier, id)) return;
    p.typ.id = id;
    p.typ.fichier = fichier;
    p.typ.sgbd = s[0];
    uint32_t nb_types = 0;
    // Existing types are counted only when types are to be generated; otherwise the count stays 0
    // and no question is put.
    if (p.typ.ajouter_types) bdut_nb_voisins(b, &s[0], G_TYPES(), &nb_types);
    if (nb_types) {
        int r = 0;
        alerte(TXT_DETRUIRE_TYPES, ALERTE_QUESTION, BOUTONS_OUI_NON_ANNULER, REP_NON, &r);
        if (r == REP_ANNULER) return;
        // Yes replaces the existing types, No keeps them, and Cancel has already left with nothing
        // loaded or changed.
        p.typ.detruire_types = r == REP_OUI ? 1 : 0;
    } else {
        // The record outlives this run, so a Yes from an earlier Generate must be cleared.
        p.typ.detruire_types = 0;
    }
    // Loads the whole definition, unlike Add, which asks for the header only. It is done before
    // the transaction opens, so a definition that does not read leaves the project untouched.
    if (!typ_charger(&p.typ, 0, 0)) {
        typ_listes_liberer(&p.typ);
        return;
    }
    transaction(b, [&] { cible_appliquer(&p.typ); });
    typ_listes_liberer(&p.typ);
}

/* The chosen catalogue entry into the number, name and version items. */
void choix_montrer(fenetre f, page_sgbd& p, bd_base* b)
{
    const int32_t id = p.typ.id;
    dlg_set_libelle(f, I_CIBLE, nom_cible(id).c_str());
    // A user-defined entry only stands for the range: the number shown is the first free one, and
    // the user supplies the name and version.
    if (id >= CIBLE_ID_UTILISATEUR) {
        dlg_set_libelle(f, I_NUMERO, std::to_string(numero_libre(b, p.projet)).c_str());
        dlg_set_libelle(f, I_NOM, "");
        dlg_set_libelle(f, I_VERSION, "");
    } else {
        char nom[50] = "", version[50] = "";
        cible_nom_version(id, nom, version);
        dlg_set_libelle(f, I_NUMERO, std::to_string(id).c_str());
        dlg_set_libelle(f, I_NOM, nom);
        dlg_set_libelle(f, I_VERSION, version);
    }
    dlg_set_sel_boite(f, I_NOM, 0, -1);
    // The items now describe a catalogue entry and no longer a row. Clearing the selection and the
    // three buttons keeps Modify, Delete and Generate from acting on the row selected before.
    liste_select(f, I_LISTE, -1, 0);
    for (int32_t i : {I_MODIFIER, I_DETRUIRE, I_GENERER}) dlg_enable_item(f, i, 0);
}

/* Modify for one selected row, Delete for any; the row's number, name and version into the
** items Modify reads. */
void ligne_montrer(fenetre f, bd_base* b)
{
    const std::vector<ii> s = choisis(f);
    dlg_enable_item(f, I_MODIFIER, s.size() == 1);
    dlg_enable_item(f, I_DETRUIRE, !s.empty());
    // With no row or several, the items keep their former contents.
    if (s.size() != 1) return;
    const int32_t id = numero(b, s[0]);
    dlg_set_libelle(f, I_NUMERO, id < 0 ? "" : std::to_string(id).c_str());
    dlg_set_libelle(f, I_NOM, cpt::lire_texte(b, &s[0], G_NOM()).c_str());
    dlg_set_libelle(f, I_VERSION, cpt::lire_texte(b, &s[0], G_VERSION()).c_str());
    dlg_set_libelle(f, I_CIBLE, id < 0 ? "" : nom_cible(id).c_str());
}

void creer(fenetre f)
{
    auto* p = new page_sgbd;
    // The window owns the record from here on, until detruire_record takes it back.
    fen_set_data(f, SLOT, reinterpret_cast<intptr_t>(p));
    ecran_table_principale(f, &p->projet);
    // The schema is optional: without a current one the state is set up for the project alone.
    ii schema{};
    const bool avec_schema = schema_courant_get(&schema) && !ii_est_nul(&schema);
    typ_etat_init(&p->typ, qor_ctx(), &p->projet, avec_schema ? &schema : nullptr, nullptr);
    // The boxes start from the settings typ_etat_init chose; generer later copies them back into
    // the record.
    dlg_set_porte(f, I_TYPES, p->typ.ajouter_types);
    dlg_set_porte(f, I_ABREGES, p->typ.liste_abregee);
    dlg_set_porte(f, I_DOMAINES, p->typ.ajouter_domaines);
    dlg_set_porte(f, I_UDF, p->typ.ajouter_udf);
    menu_creer_avec_texte(qor_ctx(), &p->menu, "", 0);
    dlg_set_popup(f, I_POPUP, p->menu);
    dlg_set_popup_texte(f, I_POPUP, texte(TXT_SELECT).c_str());
    generer_regle(f);
}

void detruire_record(fenetre f)
{
    page_sgbd* p = record(f);
    if (!p) return;
    // The slot is cleared first, so an event arriving during the teardown finds no record and goes
    // to the engine.
    fen_set_data(f, SLOT, 0);
    if (p->menu) {
        // The entries are emptied while the menu still exists, then the menu itself is destroyed.
        cibles_menu_vider(p->menu, 1);
        menu_detruire(p->menu);
    }
    typ_etat_liberer(&p->typ);
    delete p;
}

int commande(fenetre f, fen_evt* e, page_sgbd& p, bd_base* b)
{
    switch (int32_t(e->w[1])) {
    case I_OK:
    case I_MODIFIER: {
        uint32_t n = 0;
        // With the logical target system selected, OK and Modify pass only if item 6 still reads
        // 18: "25" or an empty item brings the message and changes nothing.
        if (logique_choisi(b, f) && !(numero_lu(f, &n) && n == uint32_t(ID_LOGIQUE))) {
            alerte(TXT_NON_MODIFIABLE, ALERTE_INFO, BOUTONS_OK, REP_OK);
            return 1;
        }
        if (int32_t(e->w[1]) == I_MODIFIER) {
            modifier(f, b);
            return 1;
        }
        return ecran_page_exec(f, e);
    }
    case I_DETRUIRE: {
        if (logique_choisi(b, f)) {
            alerte(TXT_NON_DESTRUCTIBLE, ALERTE_INFO, BOUTONS_OK, REP_OK);
            return 1;
        }
        int r = 0;
        alerte(TXT_DETRUIRE, ALERTE_QUESTION, BOUTONS_OK_ANNULER, REP_ANNULER, &r);
        if (r != REP_ANNULER) detruire(f, b);
        // Run even after Cancel or a failed deletion: items and buttons are set again from
        // whatever is selected now, and generer_regle then reads the refreshed number.
        ligne_montrer(f, b);
        generer_regle(f);
        return 1;
    }
    case I_AJOUTER:
        ajouter(f, p, b);
        generer_regle(f);
        return 1;
    case I_GENERER: generer(f, p, b); return 1;
    case I_TYPES:
    case I_DOMAINES:
    case I_UDF:
    case I_NUMERO: {
        // The engine treats the event first, so that the rule reads the boxes and the number after
        // it.
        int r = ecran_page_exec(f, e);
        generer_regle(f);
        return r;
    }
    default: return ecran_page_exec(f, e);
    }
}

}  // namespace

// Pure rule without a window. One row, number 999 and Domains alone checked give true; the same
// with no box checked, or with two rows, gives false.
bool sgbd_generer_permis(bool un_choisi, bool types, bool domaines, bool udf, bool numero_catalogue)
{
    return un_choisi && (types || domaines || udf) && numero_catalogue;
}

int p8370_sgbd_exec(fenetre f, fen_evt* e)
{
    bd_base* b = ecran_db_get(f);
    switch (e->w[0]) {
    case EV_CREER: {
        const int r = ecran_page_exec(f, e);
        // The record is made once, after the engine has built the page, because creer reads the
        // page's primary occurrence and sets its items.
        if (r && b && !record(f)) creer(f);
        return r;
    }
    case EV_DETRUIRE:
        detruire_record(f);
        return ecran_page_exec(f, e);
    default: break;
    }
    page_sgbd* p = record(f);
    // Events that come before the record exists, or without a database, are left to the engine.
    if (!p || !b) return ecran_page_exec(f, e);
    switch (e->w[0]) {
    case EV_POPUP_OUVRIR:
        if (int32_t(e->w[1]) != I_POPUP) break;
        {
            const std::vector<ii> s = choisis(f);
            bd_valeur courant{};
            courant.type = G_ID() ? G_ID()->pmtype : nullptr;
            // The first selected row gives the menu its current entry. No selection or a null
            // number is passed as a null value, not as -1.
            const int32_t id = s.empty() ? -1 : numero(b, s[0]);
            if (courant.type && id >= 0) std::memcpy(bd_val(&courant), &id, std::min<size_t>(sizeof id, courant.type->longueur));
            else courant.flags = BD_VAL_NUL;
            cibles_menu(&p->typ, p->menu, 1, courant.type ? &courant : nullptr);
        }
        return 1;
    case EV_POPUP_COMMANDE: {
        if (int32_t(e->w[1]) != I_POPUP) break;
        hmem donnee = 0;
        if (!cibles_menu_item_get(&p->typ, int32_t(e->w[2]), p->menu, &donnee)) {
            // No catalogue entry came from the command, so the page sends itself a selection
            // event, which sets the items and buttons again from the selected row.
            fen_evt choix{};
            choix.w[0] = EV_LISTE_SELECTION;
            choix.w[1] = I_LISTE;
            return fm_send(f, &choix);
        }
        choix_montrer(f, *p, b);
        return 1;
    }
    case EV_ITEM: return commande(f, e, *p, b);
    case EV_LISTE_SELECTION: {
        // The engine goes first; then the items are filled before generer_regle, which reads the
        // number from them.
        const int r = ecran_page_exec(f, e);
        if (int32_t(e->w[1]) == I_LISTE) {
            ligne_montrer(f, b);
            generer_regle(f);
        }
        return r;
    }
    default: break;
    }
    return ecran_page_exec(f, e);
}
