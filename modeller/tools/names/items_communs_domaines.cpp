/*
** modeller/tools/names/items_communs_domaines.cpp  --  Synon/2E: Generate Domains from common items
**
** Every common item of the project gets a domain of the Synon/2E target
** system: the system's domain of the item's name when there is one, else a
** new domain of that name, with the default data type the user chose; the
** item's columns then take that domain.  Partial touches only the items
** that had no domain; Complete also drops a domain whose name is not the
** item's.  One named transaction, one Undo; an error rolls everything back.
**
** Interface (items_communs.h):  items_communs_domaines_dlg, items_communs_domaines_generer,
**                               domaines_generer
** Calls:      repository/api (occurrences, transactions), modeller/shell (texts,
**             errors), platform/base (dialogs, lists, comparisons)
*/
#include "modeller/tools/names/items_communs.h"
#include "modeller/tools/names/items_communs_int.h"

#include "modeller/diagram/diagramme.h"
#include "modeller/shell/erreurs.h"
#include "modeller/shell/messages.h"
#include "modeller/shell/shell.h"
#include "modeller/shell/textes_meta.h"

#include "platform/base/erreur.h"
#include "repository/api/ii_membres.h"
#include "platform/base/gui/attente.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/gui/fen.h"
#include "platform/base/gui/liste.h"
#include "platform/base/mm.h"
#include "platform/base/str.h"

#include <cstring>

namespace {

using ic::texte_de;

// Resource ids are numbered by kind, which is why a dialog and a string can both be 21616.
// CIBLE_SYNON is not a resource: domaines_generer compares it with the system's id attribute.
enum : uint32_t {
    DLG_DOMAINES = 21616, DLG_SELECTION = 5001, CHAINE_SELECTION = 21610, CHAINE_PAS_SYNON = 21616,
    CIBLE_SYNON = 16,
};
// ITEM_COMPLET and ITEM_LISTE are both 4 because they belong to different dialogs: the list sits
// in the selection dialog, the others in the main one.
enum : int32_t { ITEM_COMPLET = 4, ITEM_PARTIEL = 5, ITEM_CHOISIR = 6, ITEM_TYPE = 7, ITEM_LISTE = 4 };
constexpr size_t TYPE_MAX = 240;

contexte_module* ctx() { return qor_ctx(); }
const meta_attr* A(const char* c, const char* a) { return shell::attr(c, a); }

bool memes_noms(const std::string& a, const std::string& b)
{
    return str_compare(ctx(), a.c_str(), b.c_str(), 1, 0) == 0;
}

// Points the link attribute `a` of `occ` at `cible`, or clears it when `cible` is null. The
// cleared value still carries the attribute's type beside the null flag.
void lier(bd_base* base, const ii& occ, const meta_attr* a, const ii* cible)
{
    bd_valeur v{};
    if (cible) {
        v = bd_valeur_lien(a, cible);
    } else {
        v.type = a->pmtype;
        v.flags = BD_VAL_NUL;
    }
    bdut_modifier(base, &occ, a, &v);
}

// False when the occurrence has no domain. `c` names its concept, so the same test serves items
// and columns.
bool domaine_de(bd_base* base, const ii& occ, const char* c, ii* dom)
{
    return bdut_join(base, &occ, A(c, "le_domaine"), dom) != 0;
}

/* The target system's domain named like the item, letter case aside: the
** project holds no two domains whose names differ only in case, so a new
** one of the item's name would be refused. */
bool item_commun_domaine_trouver(bd_base* base, const items_communs_domaines_ctx* c, const ii& item, ii* dom)
{
    std::string nom = texte_de(base, item, A("item_commun", "nom"));
    for (const ii& d : ii_membres(base, &c->sgbd, A("sgbd", "les_domaine")))
        if (memes_noms(texte_de(base, d, A("domaine", "nom")), nom)) {
            *dom = d;
            return true;
        }
    return false;
}

// Gives a new domain to each item that still has none. Existing domains must be linked beforehand,
// as generer does: this loop does not search for one and would try to add a second domain of the
// same name.
void items_communs_domaines_creer(bd_base* base, const items_communs_domaines_ctx* c)
{
    ii type{};
    bool type_trouve = false;
    // The type is matched by its exact name, letter case included. With no choice made, or no type
    // of that name, type_trouve stays false and the new domains get no base type.
    if (!c->type_defaut.empty())
        for (const ii& t : ii_membres(base, &c->sgbd, A("sgbd", "les_type_base")))
            if (texte_de(base, t, A("type_base", "nom")) == c->type_defaut) {
                type = t;
                type_trouve = true;
                break;
            }
    const char* D = "domaine";
    for (const ii& item : ii_membres(base, &c->projet, A("projet", "les_item_commun"))) {
        ii dom{};
        if (domaine_de(base, item, "item_commun", &dom)) continue;
        bdut_add(base, &dom, shell::comp(D));
        bd_valeur nom{};
        bdut_consulter(base, &item, A("item_commun", "nom"), &nom);
        // The item's value is retyped for the domain's attribute and handed to the write, which
        // consumes it, so nothing is released here.
        nom.type = A(D, "nom")->pmtype;
        bdut_modifier(base, &dom, A(D, "nom"), &nom);
        lier(base, dom, A(D, "le_projet"), &c->projet);
        lier(base, dom, A(D, "le_sgbd"), &c->sgbd);
        bd_valeur vrai{};
        vrai.type = A(D, "valeur_unif")->pmtype;
        // If the text "1" cannot be converted to the attribute's type, the integer 1 is copied
        // straight into the value's storage.
        if (from_str(ctx(), bd_val(&vrai), vrai.type, "1") != 0) {
            uint32_t un = 1;
            std::memcpy(bd_val(&vrai), &un, sizeof un);
        }
        bdut_modifier(base, &dom, A(D, "valeur_unif"), &vrai);
        if (type_trouve) lier(base, dom, A(D, "le_type_base"), &type);
        lier(base, item, A("item_commun", "le_domaine"), &dom);
    }
}

// Works in passes: settle the items' domains, create the missing ones, then align the columns. The
// order matters, because the creation takes any item without a domain as needing a new one, and
// the columns copy whatever their item ended with.
void generer(bd_base* base, items_communs_domaines_ctx* c)
{
    const char* I = "item_commun";
    std::vector<ii> items = ii_membres(base, &c->projet, A("projet", "les_item_commun"));
    if (c->complet) {
        // Only the link is cleared; the domain is not deleted here. An item CLIENT on a domain
        // CODE loses it, then the next pass links it to the system's domain CLIENT if there is
        // one, else one is created.
        for (const ii& item : items) {
            ii dom{};
            if (domaine_de(base, item, I, &dom) &&
                !memes_noms(texte_de(base, dom, A("domaine", "nom")), texte_de(base, item, A(I, "nom"))))
                lier(base, item, A(I, "le_domaine"), nullptr);
        }
        for (const ii& item : items) {
            ii dom{};
            if (!domaine_de(base, item, I, &dom) && item_commun_domaine_trouver(base, c, item, &dom))
                lier(base, item, A(I, "le_domaine"), &dom);
        }
        items_communs_domaines_creer(base, c);
        // Items whose domain did not change are handled too, so that their columns are brought
        // into line. The comparison is by occurrence: a column on another domain of the same name
        // is moved.
        for (const ii& item : items) {
            ii dom{};
            if (!domaine_de(base, item, I, &dom)) continue;
            for (const ii& col : ii_membres(base, &item, A(I, "les_colonne"))) {
                ii cd{};
                if (!domaine_de(base, col, "colonne", &cd) || cd.objet != dom.objet)
                    lier(base, col, A("colonne", "le_domaine"), &dom);
            }
        }
        return;
    }
    // The items without a domain are remembered before any is given one. Afterwards nothing would
    // tell them from items that had one from the start, whose columns Partial must leave alone.
    std::vector<ii> retenus;
    for (const ii& item : items) {
        ii dom{};
        if (domaine_de(base, item, I, &dom)) continue;
        retenus.push_back(item);
        if (item_commun_domaine_trouver(base, c, item, &dom)) lier(base, item, A(I, "le_domaine"), &dom);
    }
    items_communs_domaines_creer(base, c);
    for (const ii& item : retenus) {
        ii dom{};
        bool a_domaine = domaine_de(base, item, I, &dom);
        std::string nom_dom = a_domaine ? texte_de(base, dom, A("domaine", "nom")) : std::string();
        for (const ii& col : ii_membres(base, &item, A(I, "les_colonne"))) {
            ii cd{};
            // A column that already has a domain is moved only when the names differ. Unlike in
            // Complete, a column on a different domain of the same name keeps it.
            if (!domaine_de(base, col, "colonne", &cd)) {
                if (a_domaine) lier(base, col, A("colonne", "le_domaine"), &dom);
            } else if (a_domaine && !memes_noms(texte_de(base, cd, A("domaine", "nom")), nom_dom)) {
                lier(base, col, A("colonne", "le_domaine"), &dom);
            }
        }
    }
}

/* ---- the Data Type Selection dialog ---- */

struct selection {
    items_communs_domaines_ctx* c;
};

// With no row selected, or a row outside `types`, this returns early: the dialog stays open and
// type_defaut is untouched.
void selection_prendre(fenetre dlg, items_communs_domaines_ctx* c)
{
    int32_t ligne = liste_get_suivant(dlg, ITEM_LISTE, -1);
    if (ligne < 0 || size_t(ligne) >= c->types.size()) return;
    c->type_defaut = c->types[size_t(ligne)].substr(0, TYPE_MAX);
    dlg_terminer_code(dlg, 0);
}

int selection_proc(fenetre dlg, fen_evt* e)
{
    auto* c = reinterpret_cast<items_communs_domaines_ctx*>(fen_get_data(dlg, 0));
    if (!c) return 0;
    switch (e->w[0]) {
    case EV_CREER:
        fen_set_titre(dlg, shell::chaine(CHAINE_SELECTION).c_str());
        liste_set_simple(dlg, ITEM_LISTE, 1);
        // Only the row count is given; the list asks for its texts through EV_LISTE_TEXTES, where
        // the row indexes `types`.
        liste_set(dlg, ITEM_LISTE, int32_t(c->types.size()));
        // Nothing is selected yet, so the button stays disabled until EV_LISTE_SELECTION finds a
        // selected row.
        dlg_enable_item(dlg, 1, 0);
        return 1;
    case EV_LISTE_COLONNES:
        liste_add_column_standard2(dlg, ITEM_LISTE, "", 200);
        return 1;
    case EV_LISTE_TEXTES: {
        size_t i = size_t(e->w[2]);
        liste_add_text_str(dlg, ITEM_LISTE, i < c->types.size() ? c->types[i].c_str() : "");
        return 1;
    }
    case EV_LISTE_SELECTION:
        dlg_enable_item(dlg, 1, liste_get_nb_select(dlg, ITEM_LISTE) > 0);
        return 1;
    case EV_LISTE_DOUBLE_CLIC:
        selection_prendre(dlg, c);
        return 1;
    case EV_ITEM:
        if (e->w[1] == 1) {
            selection_prendre(dlg, c);
            return 1;
        }
        return 0;
    default:
        return 0;
    }
}

int domaines_proc(fenetre dlg, fen_evt* e)
{
    auto* c = reinterpret_cast<items_communs_domaines_ctx*>(fen_get_data(dlg, 0));
    if (!c) return 0;
    switch (e->w[0]) {
    case EV_CREER:
        c->dlg = dlg;
        dlg_set_choix(dlg, ITEM_COMPLET, ITEM_PARTIEL, ITEM_PARTIEL);
        dlg_set_libelle(dlg, ITEM_TYPE, c->type_defaut.c_str());
        return 1;
    case EV_ITEM:
        if (e->w[1] == ITEM_CHOISIR) {
            items_communs_domaines_ctx* adresse = c;
            fenetre sel = 0;
            // `adresse` carries a pointer to this dialog's own context, so the nested dialog
            // changes type_defaut directly. After a cancel the label is simply set to the same
            // type again.
            dlg_creer2(ctx(), &sel, dlg, nullptr, DLG_SELECTION, DLG_MODAL, &selection_proc, sizeof adresse, &adresse);
            dlg_set_libelle(dlg, ITEM_TYPE, c->type_defaut.c_str());
            return 1;
        }
        if (e->w[1] == 1) {
            c->complet = dlg_get_choix(dlg, ITEM_COMPLET, ITEM_PARTIEL) == ITEM_COMPLET;
            dlg_terminer_code(dlg, 0);
            return 1;
        }
        return 0;
    default:
        return 0;
    }
}

}  // namespace

void items_communs_domaines_generer(bd_base* base, items_communs_domaines_ctx* c)
{
    wait_rec attente;
    wait_init(ctx(), &attente);
    // Ends the wait on each way out, including the rethrow below.
    a_la_sortie curseur([&] { wait_exec(&attente, 2); });
    // Tells an error raised by the commit from one raised during the generation: only the former
    // is offered to process_db_error.
    bool au_commit = false;
    try {
        erreur_cadre cadre(ctx());
        bd_log_debut_nommer(base, nullptr);
        generer(base, c);
        au_commit = true;
        bd_log_fin2(base, 0);
    } catch (const erreur_qor& e) {
        /* Domains given to half the items would be worse than none. */
        if (base->trans_etat != BD_ETAT_AUCUNE) bd_log_rollback(base);
        if (au_commit && process_db_error(e.code, nullptr)) return;
        throw;
    }
}

void items_communs_domaines_dlg(bd_base* base, const ii* sgbd)
{
    items_communs_domaines_ctx c;
    c.sgbd = *sgbd;
    bdut_join(base, sgbd, A("sgbd", "le_projet"), &c.projet);
    // The type names are copied as text for the selection dialog; items_communs_domaines_creer
    // later turns the chosen name back into an occurrence.
    for (const ii& t : ii_membres(base, sgbd, A("sgbd", "les_type_base"))) c.types.push_back(texte_de(base, t, A("type_base", "nom")));
    items_communs_domaines_ctx* adresse = &c;
    fenetre dlg = 0;
    /* The dialog closes before the generation runs, so that a failure is shown over the window. */
    if (dlg_creer2(ctx(), &dlg, fen_get_top(ctx(), FEN_DOCUMENT), nullptr, DLG_DOMAINES, DLG_MODAL, &domaines_proc,
                   sizeof adresse, &adresse) != 0)
        return;
    items_communs_domaines_generer(base, &c);
}

// Runs the command on the first system of the project whose id is CIBLE_SYNON; later ones are not
// considered.
void domaines_generer(fen_repres* f)
{
    for (const ii& s : ii_membres(f->base, &f->projet, A("projet", "les_sgbd"))) {
        bd_valeur v{};
        bdut_consulter(f->base, &s, A("sgbd", "id"), &v);
        uint32_t n = 0;
        if (!(v.flags & BD_VAL_NUL)) std::memcpy(&n, bd_val(&v), sizeof n);
        // Released before the test, so that the value is given back whether or not this system is
        // the one wanted. A null id has left n at 0, which does not match.
        bd_mem_incr_decr(ctx(), &v, 0);
        if (n == CIBLE_SYNON) {
            items_communs_domaines_dlg(f->base, &s);
            return;
        }
    }
    message_montrer(shell::chaine(CHAINE_PAS_SYNON));
}
