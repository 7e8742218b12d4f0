/*
** modeller/screens/pages_dico/pages_comp_domaine.cpp  --  component and domain pages
**
** Component Description (8331) shows its data-structure field only for a
** component whose category describes data structures; Component
** Characteristics (8335) lists the characteristics in their order and
** renumbers them 10, 20, ... when they are dragged; Domain Description (11206) offers "User Defined Data Type" only for
** the target families that know them; the default-value and rule page
** (11208) enables each "Futureonly" box only while there is something for it
** to apply to.
**
** Interface (pages_dico.h):  p8331_comp_desc_exec, p8335_comp_exec, p11206_domaine_exec,
**                            p11208_domaine_exec
*/
#include "modeller/screens/pages_dico/pages_dico_int.h"

#include "modeller/shell/depot_aides.h"
#include "modeller/targethost/cible_hote.h"

#include "modeller/shell/erreurs.h"

#include "platform/base/erreur.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/gui/fen.h"
#include "platform/base/gui/liste.h"
#include "repository/api/ii_membres.h"

#include <algorithm>
#include <cstring>

using namespace pdico;

namespace {

// Both events make a page work out its display afresh, so state that depends on the occurrence is
// set on creation and again on code 1002.
bool creation_ou_rafraichir(const fen_evt* e) { return e->w[0] == EV_CREER || e->w[0] == 1002; }

/* ---- component ---- */

void composante_adapter(fenetre f)
{
    bd_base* b = ecran_db_get(f);
    ii comp{}, categ{};
    ecran_table_principale(f, &comp);
    // The tests run in this order because each needs the one before: a database, then a category,
    // then its flag. entier gives 0 for a null value, so a category without struct_itc shows the
    // items too.
    bool montrer = b && suivre(b, comp, A("composante", "le_categ_comp"), &categ) &&
                   entier(b, categ, A("categ_comp", "struct_itc")) == 0;
    for (int32_t i : {24, 10, 11, 12, 13}) dlg_montrer_item(f, i, montrer);
}

/* The characteristics in their order, when the page's list is not a field of the screen: the page
** lists them itself and renumbers them 10, 20, ... after a drag. */
enum : int32_t { I_CARACT = 10 };
// Window data slot holding the page's caracteristiques. It stays null while the list is a field of
// the screen, and p8335_comp_exec tells the two cases apart by that.
constexpr int SLOT = 3;
// Entry k is row k of the list; the drag and text events index this vector directly.
struct caracteristiques {
    std::vector<ii> lignes;
};

caracteristiques* caracteristiques_de(fenetre f) { return reinterpret_cast<caracteristiques*>(fen_get_data(f, SLOT)); }

// Also false when the window has no page record, in which case the page lists the characteristics
// itself.
bool element_item_lie(fenetre f, int32_t item)
{
    const meta_page* p = page_fen_page_get(f);
    if (!p) return false;
    for (const meta_item* i : p->ppmitem)
        if (int32_t(i->no_item) == item) return true;
    return false;
}

// Allocates the state on the first call and reuses it afterwards, so it serves creation, code 1002
// and the re-read after a drag. EV_DETRUIRE frees it.
void caracteristiques_lire(fenetre f)
{
    caracteristiques* c = caracteristiques_de(f);
    if (!c) {
        c = new caracteristiques;
        fen_set_data(f, SLOT, reinterpret_cast<intptr_t>(c));
    }
    bd_base* b = ecran_db_get(f);
    ii comp{};
    ecran_table_principale(f, &comp);
    c->lignes = b ? ii_membres(b, &comp, A("composante", "les_caract")) : std::vector<ii>{};
    const meta_attr* seq = A("caract", "sequence");
    // Stable, so characteristics with equal numbers keep the order ii_membres gave them. A null
    // number reads as 0 and sorts first.
    std::stable_sort(c->lignes.begin(), c->lignes.end(),
                     [&](const ii& x, const ii& y) { return entier(b, x, seq) < entier(b, y, seq); });
    // Only the row count is given here; the texts are supplied by EV_LISTE_TEXTES.
    liste_set(f, I_CARACT, int32_t(c->lignes.size()));
}

// The event carries the first dragged row, the number of rows and the target row. The move is made
// in memory first, then every row's number is written from its new position.
void caracteristiques_renumeroter(fenetre f, caracteristiques* c, const fen_evt* e)
{
    const int32_t premier = int32_t(e->w[2]), nb = int32_t(e->w[3]);
    int32_t cible = int32_t(e->w[4]);
    if (premier < 0 || nb <= 0 || premier + nb > int32_t(c->lignes.size())) return;
    std::vector<ii> bloc(c->lignes.begin() + premier, c->lignes.begin() + premier + nb);
    c->lignes.erase(c->lignes.begin() + premier, c->lignes.begin() + premier + nb);
    // The target counts rows with the block already taken out. With A B C D E, first row 1, two
    // rows and target 3, removal leaves A D E and insertion gives A D E B C, numbered 10 to 50.
    cible = std::clamp<int32_t>(cible, 0, int32_t(c->lignes.size()));
    c->lignes.insert(c->lignes.begin() + cible, bloc.begin(), bloc.end());
    bd_base* b = ecran_db_get(f);
    const meta_attr* seq = A("caract", "sequence");
    {
        /* The repository's processing of a refusal rolls back the current
        ** database: the page's own must still be current when it runs. */
        base_courante_garde g(b);
        try {
            bd_log_garde tr(b, "Component Characteristics");
            for (size_t k = 0; k < c->lignes.size(); ++k) {
                bd_valeur v{};
                v.type = seq->pmtype;
                const uint32_t n = uint32_t(10 * (k + 1));
                // Copies no more than the attribute's own length, so a type shorter than four
                // bytes is not overrun.
                std::memcpy(bd_val(&v), &n, std::min<size_t>(sizeof n, v.type->longueur));
                // An occurrence that no longer exists is skipped but still uses up its number,
                // leaving a gap of ten.
                if (bd_pii_existe(b, &c->lignes[k])) bdut_modifier(b, &c->lignes[k], seq, &v);
            }
            // Reached only when every write went through; a refusal leaves the block without it.
            tr.fin();
        } catch (const erreur_qor& x) {
            // A code that process_db_error does not take goes on to the caller; otherwise the list
            // is read again below.
            if (!process_db_error(x.code, nullptr)) throw;
        }
    }
    // Error processing may have closed the page, which frees the state, so window and slot are
    // looked up again instead of using c. The re-read replaces the order made in memory with the
    // stored one.
    if (fen_existe(f) && caracteristiques_de(f)) caracteristiques_lire(f);
}

/* ---- domain ---- */

/* Families whose DBMS has user-defined data types. */
bool famille_types_utilisateur(int32_t racine) { return racine == 10 || racine == 11 || racine == 54 || racine == 120; }

void domaine_description_adapter(fenetre f)
{
    bd_base* b = ecran_db_get(f);
    ii dom{}, sgbd{};
    ecran_table_principale(f, &dom);
    bool montrer = false;
    if (b && suivre(b, dom, A("domaine", "le_sgbd"), &sgbd)) {
        bool nul = true;
        int32_t id = int32_t(entier(b, sgbd, A("sgbd", "id"), &nul));
        // The target number is reduced to its family root before the test: root 54 shows item 42,
        // root 23 hides it. A domain without target system, or one whose id is null, hides it as
        // well.
        montrer = !nul && famille_types_utilisateur(cible_racine_get(&id));
    }
    dlg_montrer_item(f, 42, montrer);
}

// Items 3 to 8 must stay consecutive: domaine_regles_adapter disables them with one loop.
enum : int32_t { I_DEFAUT = 3, I_DEFAUT_CHOIX = 4, I_DEFAUT_FUTUR = 5, I_REGLE = 6, I_REGLE_CHOIX = 7,
                 I_REGLE_FUTUR = 8, I_MODIFIER = 9 };

/* A "Futureonly" box is cleared and disabled when there is nothing to apply it to. */
void futur_poser(fenetre f, int32_t item, bool possible)
{
    // Cleared first, so no tick remains in a box the user can no longer change. When the box is
    // possible, its tick is left alone.
    if (!possible) dlg_set_porte(f, item, 0);
    dlg_enable_item(f, item, possible);
}

// Judges by the link stored in the repository, not by the text on the page; the occurrence reached
// is discarded.
bool domaine_lie(fenetre f, const char* lien)
{
    bd_base* b = ecran_db_get(f);
    ii dom{}, x{};
    ecran_table_principale(f, &dom);
    return b && suivre(b, dom, A("domaine", lien), &x);
}

void domaine_regles_adapter(fenetre f)
{
    bd_base* b = ecran_db_get(f);
    ii dom{};
    ecran_table_principale(f, &dom);
    // Starts true so that a missing database takes the same path as a domain without user type.
    bool nul = true;
    std::string type = b ? texte(b, dom, A("domaine", "s_user_type"), &nul) : std::string();
    // The text "0" counts as no user type, like an empty or null one; then all six items are
    // disabled.
    if (nul || type.empty() || type == "0") {
        for (int32_t i = I_DEFAUT; i <= I_REGLE_FUTUR; ++i) dlg_enable_item(f, i, 0);
        return;
    }
    for (int32_t i : {I_DEFAUT, I_DEFAUT_CHOIX, I_REGLE, I_REGLE_CHOIX}) dlg_enable_item(f, i, 1);
    dlg_enable_item(f, I_DEFAUT_FUTUR, domaine_lie(f, "le_defaut"));
    dlg_enable_item(f, I_REGLE_FUTUR, domaine_lie(f, "le_rule"));
}

}  // namespace

int p8331_comp_desc_exec(fenetre f, fen_evt* e)
{
    int r = ecran_page_exec(f, e);
    if (creation_ou_rafraichir(e)) composante_adapter(f);
    return r;
}

int p8335_comp_exec(fenetre f, fen_evt* e)
{
    const int code = int(e->w[0]);
    const int32_t id = int32_t(e->w[1]);
    // Null until the page has built its own list, so each case below must test it before use.
    caracteristiques* c = caracteristiques_de(f);
    switch (code) {
    case EV_CREER:
    case 1002: {
        int r = ecran_page_exec(f, e);
        // Runs after the common processing, and only when no item of the page is bound to the
        // list.
        if (!element_item_lie(f, I_CARACT)) caracteristiques_lire(f);
        return r;
    }
    case EV_DETRUIRE:
        if (c) {
            // The slot is emptied before the delete, so a later look-up finds null and not freed
            // memory.
            fen_set_data(f, SLOT, 0);
            delete c;
        }
        return ecran_page_exec(f, e);
    case EV_LISTE_PEUT_DEPLACER: return 1;
    case EV_LISTE_DEPLACEE:
        // The page's own list is renumbered here; a list bound to the screen goes through the
        // shared sequence move, also by tens, if both attributes exist.
        if (c && id == I_CARACT) caracteristiques_renumeroter(f, c, e);
        else if (const meta_attr *lien = A("caract", "le_composante"), *seq = A("caract", "sequence"); lien && seq)
            liste_sequence_deplacer_pas(f, e, lien, seq, 10, 10);
        return 1;
    case EV_LISTE_COLONNES:
        // Leaving the switch hands the event to the common processing, which serves a list bound
        // to the screen.
        if (!c || id != I_CARACT) break;
        liste_reset_columns(f, I_CARACT);
        liste_add_column_standard2(f, I_CARACT, "", 280);
        return 1;
    case EV_LISTE_TEXTES:
        if (!c || id != I_CARACT) break;
        // A row outside the vector gets no text, yet the event still counts as handled.
        if (int32_t r = int32_t(e->w[2]); r >= 0 && r < int32_t(c->lignes.size()))
            liste_add_text_str(f, I_CARACT, texte(ecran_db_get(f), c->lignes[size_t(r)], A("caract", "nom")).c_str());
        return 1;
    default: break;
    }
    return ecran_page_exec(f, e);
}

int p11206_domaine_exec(fenetre f, fen_evt* e)
{
    int r = ecran_page_exec(f, e);
    if (creation_ou_rafraichir(e)) domaine_description_adapter(f);
    return r;
}

int p11208_domaine_exec(fenetre f, fen_evt* e)
{
    int r = ecran_page_exec(f, e);
    if (creation_ou_rafraichir(e)) {
        domaine_regles_adapter(f);
        return r;
    }
    if (e->w[0] != EV_ITEM) return r;
    switch (int32_t(e->w[1])) {
    case I_DEFAUT:
    // While the user edits, the box follows the text of the default field, whichever of the two
    // items sent the event; the stored link is not consulted.
    case I_DEFAUT_CHOIX: futur_poser(f, I_DEFAUT_FUTUR, !dlg_libelle(f, I_DEFAUT).empty()); break;
    case I_REGLE:
    case I_REGLE_CHOIX: futur_poser(f, I_REGLE_FUTUR, !dlg_libelle(f, I_REGLE).empty()); break;
    case I_MODIFIER:
        // After this item the boxes follow the stored links again, as they do on creation.
        futur_poser(f, I_DEFAUT_FUTUR, domaine_lie(f, "le_defaut"));
        futur_poser(f, I_REGLE_FUTUR, domaine_lie(f, "le_rule"));
        break;
    default: break;
    }
    return r;
}
