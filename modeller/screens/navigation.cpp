/*
** modeller/screens/navigation.cpp  --  browsing a screen's primary table with the four navigation buttons
**
** The browse list of a primary table holds the occurrences of its concept
** under the same owner, in their key order (the list a concept's ordered
** collection gives, found by walking up the owner links).  Moving to another
** row first asks whether to keep pending changes, then whether the concept
** may show the row on the current page; a refused row is passed over, each
** row being tried at most once before the program beeps.  The buttons are
** placed beside OK and Cancel and follow the current row.
**
** Templates reserve four hidden buttons (ids 6 to 9) after OK and Cancel:
** the engine places and shows them, which is how they are made.
**
** Interface (ecran_int.h):  ecran_naviguer, ecran_navigation_init, ecran_navigation_texte,
**                           liste_prog_preparer
*/
#include "modeller/screens/ecran_int.h"

#include "platform/base/str.h"
#include "platform/base/str_fmt.h"
#include "platform/base/sys_temps.h"

#include <cstring>

namespace {

// Builds the browse list of a screen's primary table, places its four buttons and moves the screen
// from row to row. ecran_navigation_init creates or re-runs the list, makes sure the table has a
// current row, then ends in ecran_naviguer with direction 4, which just refreshes the buttons. The
// list lives in the table's state (te->liste) and the first button's id in the page's state
// (premier_bouton). Without a list ecran_naviguer returns at once, so the init has to come first.
contexte_module* ctx() { return ecr_ctx(); }

constexpr int32_t PREMIER_BOUTON = 6;
// Bounds the climb over owner links, so concepts that own each other in a circle cannot keep the
// walk going.
constexpr uint32_t MARCHE_MAX = 16;

const meta_table* table_primaire(ecran_donnees* s) { return ecran_table_primaire(s->ecran); }

/* Asks about pending changes of a table; false stops browsing. */
bool changements_gardes(ecran_donnees* s, const meta_table* t)
{
    const meta_operation* op = op_modifier();
    // With no modify operation available there is nothing to keep, so browsing goes on without a
    // question.
    if (!op || !operation_disponible(s, t, op)) return true;
    uint32_t v = variante_comp(t->pmcomp);
    std::string q = str_fmt_texte(ctx(), texte_chaine(5037 + v).c_str(), meta_nom(BD_NOM_COMP, t->pmcomp).c_str());
    int r = dlg_alerte2(ctx(), "", q.c_str(), ALERTE_QUESTION, BOUTONS_OUI_NON_ANNULER, REP_OUI);
    if (r == REP_ANNULER) return false;
    // Yes continues if the operation reports success; No falls through to true and leaves the
    // changes unsaved.
    if (r == REP_OUI) return operation_executer(s, t, op) != 0;
    return true;
}

bool page_refusee(ecran_donnees* s, const ii* occ, const meta_page* p)
{
    // The concept is asked twice with the same page, first as COMP_PAGE and then as
    // COMP_PAGE_MENU; a nonzero answer to either one refuses the row.
    intptr_t m[2] = {COMP_PAGE, reinterpret_cast<intptr_t>(p)};
    if (comp_envoyer(s->base, nullptr, occ, m)) return true;
    m[0] = COMP_PAGE_MENU;
    return comp_envoyer(s->base, nullptr, occ, m) != 0;
}

// cible is a zero-based row, or -1 when the current occurrence is not in the list. With nb = 5,
// row 0 disables the first button and row 4 the last; the middle two stay enabled because
// ecran_naviguer wraps round at both ends. With one row or none, the four are disabled.
void boutons_maj(ecran_donnees* s, uint32_t nb, int32_t cible)
{
    for (const meta_page* p : s->ecran->ppmpage) {
        page_etat* pe = petat(s, p);
        if (!(pe->flags & PE_EXISTE) || !pe->premier_bouton || !fen_existe(pe->fen)) continue;
        int32_t b = pe->premier_bouton;
        bool plusieurs = nb > 1;
        dlg_enable_item(pe->fen, b, plusieurs && cible != 0);
        dlg_enable_item(pe->fen, b + 1, plusieurs);
        dlg_enable_item(pe->fen, b + 2, plusieurs);
        dlg_enable_item(pe->fen, b + 3, plusieurs && cible != int32_t(nb) - 1);
    }
}

} // namespace

// Climbs from comp towards its owner and records one step per level, from the rows' concept
// upwards. *proprietaire receives the occurrence reached at the top, or a null one when occ is
// null or a join on the way fails.
void liste_prog_preparer(bd_base* base, const meta_comp* comp, occ_liste_descripteur* d, const ii* occ, ii* proprietaire,
                         std::vector<const void*>* chemin)
{
    contexte_module* c = ctx();
    *d = occ_liste_descripteur{};
    d->base = base;
    // Browsing needs rows and no cells, so occ_liste_creer is spared the column program.
    d->flags = OCC_LISTE_SANS_COLONNES;
    *proprietaire = ii_de_objet(0);
    std::vector<const void*> pas;
    ii marche = occ ? *occ : ii_de_objet(0);
    const meta_comp* courant = comp;
    for (uint32_t garde = 0; garde < MARCHE_MAX && courant && courant->pmetoile; ++garde) {
        const meta_coll* ordre = bd_find_pmcoll_type_ordre(c, courant, 1, 2);
        // The link up is the first key attribute whose sequence has bit 2 set.
        const meta_attr* lien = nullptr;
        if (ordre)
            for (const meta_attr_coll* ac : ordre->ppmattr_coll)
                if (ac->pmattr && (ac->pmattr->sequence & 2)) {
                    lien = ac->pmattr;
                    break;
                }
        /* A concept whose key has no link up stops the walk: no step was found. */
        if (!lien || !lien->pmdir) break;
        // Once a join fails, marche stays null for the remaining levels, but the climb through the
        // concepts goes on so that the path is still complete.
        ii haut{};
        if (!ii_est_nul(&marche) && bdut_join(base, &marche, lien, &haut)) marche = haut;
        else marche = ii_de_objet(0);
        const void* etape = lien;
        const meta_dir* dir = lien->pmdir;
        if (!dir->pmcoll_dir && ordre->duplicate != 1) {
            // Picks an ordered collection to stand in for the bare link: the first one of rank
            // other than 2 that has a "sequence" attribute, else the first of rank 2, else the
            // last of type 1. If none qualifies the step remains the link itself.
            const meta_coll *autre = nullptr, *rang2 = nullptr, *dernier = nullptr;
            for (const meta_coll* k : dir->ppmcoll_tri) {
                if (k->type != 1) continue;
                dernier = k;
                if (k->ordre == 2 && !rang2) rang2 = k;
                if (k->ordre != 2 && !autre)
                    for (const meta_attr_coll* ac : k->ppmattr_coll)
                        if (ac->pmattr && ac->pmattr->pmattr_uniq && ac->pmattr->pmattr_uniq->nom &&
                            !std::strcmp(ac->pmattr->pmattr_uniq->nom, "sequence"))
                            autre = k;
            }
            if (const meta_coll* k = autre ? autre : rang2 ? rang2 : dernier) etape = k;
        }
        pas.push_back(etape);
        courant = dir->pmcomp_dest;
        // courant and marche have already moved up here, so the concept that stops the climb is
        // the owner's concept.
        if (!courant || courant->numero == 1100 || courant->numero == 89400) break;
    }
    *proprietaire = marche;
    if (chemin) *chemin = pas;
    d->lignes = comp;
    // A single step goes in as a link, from which occ_liste_creer builds the query itself; several
    // need a ready-made program. With no step at all, neither is set and the list is described by
    // its rows' concept alone.
    if (pas.size() == 1) {
        d->lien = pas[0];
        if (meta_table_de(meta_courant(c), pas[0]) != MC_coll) d->comp_entree = courant;
    } else if (pas.size() > 1) {
        d->prog = prog_chemin(true, pas);
    }
}

void ecran_navigation_init(ecran_donnees* s)
{
    const meta_table* t = table_primaire(s);
    const meta_page* page = s->page_courante;
    if (!t || !page || !t->pmcomp || !t->pmcomp->pmetoile) return;
    page_etat* pe = petat(s, page);
    fenetre f = pe->fen;
    table_etat* te = tetat(s, t);
    occ_liste_descripteur d{};
    ii proprietaire = ii_de_objet(0);
    if (te->liste) {
        // The owner of an existing list is its argument 0, read back so that the checks below work
        // on the same owner as a new list would give them.
        occ_liste_descripteur_get(te->liste, &d);
        bd_valeur a0{};
        occ_liste_arg_get(te->liste, 0, &a0);
        std::memcpy(&proprietaire, &a0, sizeof proprietaire);
    } else {
        ii occ{};
        if (!table_occ_unique(s, t, &occ)) occ = ii_de_objet(0);
        liste_prog_preparer(s->base, t->pmcomp, &d, &occ, &proprietaire, nullptr);
    }
    intptr_t m[3] = {COMP_NAVIGATION, reinterpret_cast<intptr_t>(t), reinterpret_cast<intptr_t>(&d)};
    // A nonzero answer cancels navigation. The descriptor goes by address, so what a handler
    // changes in it counts for the flag test below and, when no list exists yet, for
    // occ_liste_creer.
    if (comp_envoyer(s->base, t->pmcomp, nullptr, m)) return;
    // A query needs an owner to start from; fixed rows do not.
    if (!(d.flags & OCC_LISTE_FIXES) && ii_est_nul(&proprietaire)) return;
    if (!te->liste) {
        hmem liste = occ_liste_creer(&d);
        bd_valeur a0{};
        std::memcpy(&a0, &proprietaire, sizeof proprietaire);
        a0.type = bd_type_ii();
        // The owner must be in place before the list is executed, because a new list starts with
        // placeholder input values.
        occ_liste_arg_set(liste, 0, s->base, &a0);
        occ_liste_executer(liste);
        table_liste_attacher(s, t, liste);
    } else {
        occ_liste_executer(te->liste);
    }
    // A table with no occurrence yet takes the first row of the list, so the buttons have a
    // current row to refer to.
    if (te->nb == 0) {
        hmem lignes = occ_liste_lignes_vec(te->liste);
        if (vec_get_nb(ctx(), lignes)) {
            ii o = ii_de_objet(*static_cast<const db_objet*>(vec_get_ptr(ctx(), lignes, 0)));
            ecran_table_set_occ(s, t, 1, &o, 0, 1);
        }
    }
    // A nonzero premier_bouton means the page's buttons are already placed, so this is done once
    // per page state.
    if (!pe->premier_bouton && f && dlg_item_existe(f, 1) && dlg_item_existe(f, 2)) {
        // The four ids must exist and be push buttons; otherwise a dialog using these ids for
        // something else is left alone.
        bool reserves = true;
        for (int32_t k = 0; k < 4; ++k)
            reserves = reserves && dlg_item_existe(f, PREMIER_BOUTON + k) &&
                       dlg_get_item_type(f, PREMIER_BOUTON + k) == CTL_BOUTON;
        if (reserves) {
            rect r1{}, r2{};
            dlg_get_item_rect(f, 1, &r1);
            dlg_get_item_rect(f, 2, &r2);
            // Each button is a third of Cancel's width. With OK above Cancel, both at x 200 to
            // 260, a = 20 and x = 200 + 260 - 200 - 80 = 180, so the row ends at 260, level with
            // Cancel. Vertically the gap between OK and Cancel is repeated, with a minimum of 2.
            int32_t a = (r2.x2 - r2.x1) / 3;
            int32_t x = r2.x1 + r2.x2 - r1.x1 - 4 * a;
            int32_t h = r2.y2 - r2.y1;
            int32_t y = r2.y2 + std::max(2, r2.y1 - r1.y2);
            for (int32_t k = 0; k < 4; ++k) {
                rect r{x + k * a, y, x + (k + 1) * a, y + h};
                dlg_set_item_rect(f, PREMIER_BOUTON + k, &r);
                dlg_set_libelle(f, PREMIER_BOUTON + k, texte_liste(5000, uint32_t(k)).c_str());
                dlg_montrer_item(f, PREMIER_BOUTON + k, 1);
            }
            pe->premier_bouton = PREMIER_BOUTON;
        }
    }
    ecran_naviguer(s, t, 4);
}

void ecran_navigation_texte(ecran_donnees* s, fen_evt* e)
{
    char* tampon = reinterpret_cast<char*>(e->w[3]);
    size_t taille = size_t(e->w[4]);
    if (!tampon || !taille) return;
    // Emptied first, so an id outside the four buttons yields an empty text. With premier = 6, id
    // 7 takes entry 1 of list 5001.
    tampon[0] = 0;
    const meta_page* p = s->page_courante;
    int32_t premier = p ? petat(s, p)->premier_bouton : 0;
    int32_t id = int32_t(e->w[1]);
    if (premier && id >= premier && id <= premier + 3)
        str_ncpy(ctx(), tampon, texte_liste(5001, uint32_t(id - premier)).c_str(), taille);
}

// Directions are 0 first, 1 previous, 2 next, 3 last; 4 moves nothing and just updates the
// buttons.
void ecran_naviguer(ecran_donnees* s, const meta_table* t, int direction)
{
    table_etat* te = tetat(s, t);
    if (!te->liste) return;
    hmem lignes = 0;
    uint32_t nb = 0;
    auto ligne = [&](int32_t k) { return ii_de_objet(*static_cast<const db_objet*>(vec_get_ptr(ctx(), lignes, uint32_t(k)))); };
    auto rang = [&](const ii& o) {
        for (uint32_t k = 0; k < nb; ++k)
            if (ligne(int32_t(k)).objet == o.objet) return int32_t(k);
        return int32_t(-1);
    };
    int32_t actuel = -1;
    /* The rows and the current one's place, read again after anything that may rebuild the list. */
    auto relire = [&] {
        // occ_liste_executer frees the row vector and allocates another, so a handle read earlier
        // cannot be kept across a refresh.
        lignes = occ_liste_lignes_vec(te->liste);
        nb = lignes ? vec_get_nb(ctx(), lignes) : 0;
        ii courant{};
        actuel = table_occ_unique(s, t, &courant) ? rang(courant) : -1;
    };
    // Wraps round: with nb = 5, previous from row 0 gives 4 and next from row 4 gives 0. An
    // unknown current row (-1) behaves like an end, giving 4 for previous and 0 for next.
    auto suivante = [&](int32_t depart) {
        switch (direction) {
        case 0: return int32_t(0);
        case 3: return int32_t(nb) - 1;
        case 1: return depart <= 0 ? int32_t(nb) - 1 : depart - 1;
        default: return depart < 0 || depart >= int32_t(nb) - 1 ? int32_t(0) : depart + 1;
        }
    };
    relire();
    if (direction == 4 || nb == 0) {
        boutons_maj(s, nb, actuel);
        return;
    }
    // The target is already shown, as with "first" on row 0, so the user is not asked about
    // changes.
    if (actuel == suivante(actuel) && te->nb == 1) return;
    const meta_page* page = s->page_courante;
    const meta_table* active = page ? petat(s, page)->table_active : nullptr;
    // The active table may be a secondary one; its pending changes are settled before those of the
    // primary table.
    if (active && active != t && !changements_gardes(s, active)) return;
    if (!changements_gardes(s, t)) return;
    /* Saving the changes ended a transaction, which refreshed the browse list. */
    if (!te->liste) return;
    relire();
    if (nb == 0) {
        boutons_maj(s, nb, actuel);
        return;
    }
    const meta_page* page_cible = page;
    int32_t cible = -1;
    /* Each row is tried once at most. */
    for (uint32_t essais = 0; essais < nb; ++essais) {
        // The first try starts from the current row, later ones from the row just refused.
        cible = suivante(cible < 0 ? actuel : cible);
        ii o = ligne(cible);
        if (!page || !page_refusee(s, &o, page)) {
            page_cible = page;
            break;
        }
        if (!page->defaut) {
            // First and last would return the same refused row again, so they turn into next and
            // previous. With 4 rows, a refused row 3 is followed by 2, 1 and 0.
            if (direction == 0) direction = 2;
            if (direction == 3) direction = 1;
            if (essais + 1 == nb) {
                sys_beep();
                return;
            }
            continue;
        }
        // On a default page a refused row is not passed over: another default page that accepts
        // the same row is looked for, and the move is dropped if there is none.
        page_cible = nullptr;
        for (const meta_page* p : s->ecran->ppmpage) {
            if (!p->defaut || p == page) continue;
            intptr_t m[2] = {COMP_PAGE, reinterpret_cast<intptr_t>(p)};
            if (comp_envoyer(s->base, nullptr, &o, m) == 0) {
                page_cible = p;
                break;
            }
        }
        if (!page_cible) {
            sys_beep();
            return;
        }
        break;
    }
    if (cible < 0) return;
    ii o = ligne(cible);
    if (t->primaire) {
        // Another open screen found on the same primary occurrence is freed before this one takes
        // the row; the test on s->poignee keeps the screen from freeing itself.
        hmem autre = 0;
        if (ecran_chercher(&autre, s->ecran, nullptr, {{t, 1, &o}}) && autre && autre != s->poignee) ecran_liberer(autre);
    }
    if (page_cible == page) {
        ecran_table_set_occ(s, t, 1, &o, 0, 1);
        if (page) {
            page_etat* pe = petat(s, page);
            if (pe->table_active) champ_premier_selectionner(s, pe->table_active);
        }
        ecrans_rafraichir(nullptr, nullptr, nullptr, nullptr);
    } else if (page_cible) {
        // The row is set before the other page's dialog is created, so that the dialog opens on
        // it.
        ecran_table_set_occ(s, t, 1, &o, 0, 1);
        ecran_dlg_creer(s, page_cible, 0);
    }
    boutons_maj(s, nb, cible);
}
