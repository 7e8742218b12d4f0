/*
** modeller/screens/cibles/cible_assistant.cpp  --  the Setup for Target System wizard
**
** Six pages: the current target, the choice of the new one, what becomes of
** an existing one's data types, the domains, the sub-schemas, the end.  A
** page that has nothing to ask is skipped both ways: the question about an
** existing target for a new one, the domains when only the link is made,
** the sub-schemas of a schema that has none.
**
** Interface (cibles_int.h):  cibles::assistant, cibles::assistant_en_cours, cibles::pages_sautees
*/
#include "modeller/screens/cibles/cibles_int.h"

#include "modeller/behaviour/comportement.h"
#include "modeller/targethost/cible_hote.h"

#include "platform/base/gui/dlg.h"
#include "platform/base/gui/fen.h"
#include "platform/base/gui/menu.h"
#include "platform/base/gui/port.h"

#include <cstring>

using namespace cibles;

namespace {

cpt::ref_attr S_REPRESENT{"repres_velq", "le_represent"}, R_NOM{"represent", "nom"};

enum : int32_t { P_ACTUELLE = 0, P_CHOIX = 1, P_EXISTANTE = 2, P_DOMAINES = 3, P_SOUS = 4, P_FIN = 5, NB_PAGES = 6 };
// Item numbers count per page, so equal values do not clash: 5 is the popup on the choice page and
// the schema label on the current-target page.
enum : int32_t { I_DESSIN = 4, I_POPUP = 5, I_SCHEMA = 5, I_NOM = 6, I_VERSION = 7 };
enum : int32_t { I_LIEN = 5, I_AJOUTER = 6, I_REMPLACER = 7 };
enum : int32_t { I_DOMAINES = 5, I_SEUL = 5, I_TOUS = 6 };
/* The image is drawn inside its frame with this margin on each side. */
constexpr int32_t MARGE_IMAGE = 200;

struct page_donnees {
    installation* s;
    menu_h menu;
};

// One slot for each page, filled by assistant() before the pages run and found again by page
// number. The slots point to the same installation, so an answer given on one page is seen by the
// others. Being global, they serve one wizard at a time.
page_donnees g_pages[NB_PAGES];

void radios(fenetre f, std::initializer_list<int32_t> items, int32_t choisi)
{
    for (int32_t i : items) dlg_set_porte(f, i, i == choisi ? 1 : 0);
}

// detruire_types is tested first because replacing sets ajouter_types as well; testing in the
// other order would show Replace as Add.
void existante_montrer(fenetre f, const installation& s)
{
    radios(f, {I_LIEN, I_AJOUTER, I_REMPLACER},
           s.typ.detruire_types ? I_REMPLACER : s.typ.ajouter_types ? I_AJOUTER : I_LIEN);
}

// I_LIEN clears all four flags, I_AJOUTER sets the three ajouter flags, and I_REMPLACER sets
// detruire_types besides. A choice here also overwrites ajouter_domaines, so an earlier answer on
// the domains page is lost, and that page has to reread the record when it is activated.
void existante_choisir(installation& s, int32_t choix)
{
    const bool lien = choix == I_LIEN;
    s.typ.ajouter_types = s.typ.ajouter_domaines = s.typ.ajouter_udf = lien ? 0 : 1;
    s.typ.detruire_types = choix == I_REMPLACER ? 1 : 0;
}

// Common procedure of the six pages. Answers go straight into the installation; nothing is written
// to the model here, since the caller applies the record after the wizard returns.
int page_proc(int32_t page, fenetre f, fen_evt* e)
{
    page_donnees& d = g_pages[page];
    installation& s = *d.s;
    switch (e->w[0]) {
    case EV_CREER:
        switch (page) {
        case P_ACTUELLE: {
            ii represent{};
            std::string nom;
            if (cpt::lien(s.base, &s.schema, S_REPRESENT(), &represent)) nom = cpt::lire_texte(s.base, &represent, R_NOM());
            dlg_set_libelle(f, I_SCHEMA, nom.c_str());
            dlg_set_libelle(f, I_NOM, s.nom);
            dlg_set_libelle(f, I_VERSION, s.version);
            break;
        }
        case P_CHOIX:
            // This is the one page that makes a menu. Its handle stays in the page's slot so that
            // the popup events and EV_DETRUIRE can reach it.
            menu_creer_avec_texte(qor_ctx(), &d.menu, "", 0);
            dlg_set_popup(f, I_POPUP, d.menu);
            dlg_set_popup_texte(f, I_POPUP, texte(TXT_SELECT).c_str());
            dlg_set_libelle(f, I_NOM, s.nom);
            dlg_set_libelle(f, I_VERSION, s.version);
            break;
        case P_EXISTANTE: existante_montrer(f, s); break;
        case P_DOMAINES: dlg_set_porte(f, I_DOMAINES, s.typ.ajouter_domaines ? 1 : 0); break;
        case P_SOUS:
            // Creating the page puts the answer back to this schema alone, in the buttons and in
            // the record together.
            radios(f, {I_SEUL, I_TOUS}, I_SEUL);
            s.sous_schemas = 0;
            break;
        default: break;
        }
        return 1;
    case EV_ACTIVER:
        /* Choices made on other pages since: the page shows the record as it is now. */
        if (page == P_EXISTANTE) existante_montrer(f, s);
        if (page == P_DOMAINES) dlg_set_porte(f, I_DOMAINES, s.typ.ajouter_domaines ? 1 : 0);
        return 0;
    case EV_POPUP_OUVRIR:
        if (page == P_CHOIX && e->w[1] == I_POPUP) cibles_menu(&s.typ, d.menu, 0, nullptr);
        return 1;
    case EV_POPUP_COMMANDE: {
        hmem donnee = 0;
        if (page != P_CHOIX || e->w[1] != I_POPUP || !cibles_menu_item_get(&s.typ, int32_t(e->w[2]), d.menu, &donnee))
            return 1;
        // Another target makes the earlier answers about types pointless, so the flags return to
        // adding everything and destroying nothing. Without this, a link-only answer given for an
        // existing target would carry over to a new one, whose question page is skipped.
        cible_montrer(s, f);
        s.typ.ajouter_types = s.typ.ajouter_domaines = s.typ.ajouter_udf = 1;
        s.typ.detruire_types = 0;
        return 1;
    }
    case EV_ITEM: {
        const int32_t item = int32_t(e->w[1]);
        // Items 8 to 10 stand for the same three choices as 5 to 7: item 9 becomes 6, I_AJOUTER.
        // The buttons are then redrawn from the record, not from the item hit.
        if (page == P_EXISTANTE && item >= I_LIEN && item <= 10) {
            const int32_t choix = item > I_REMPLACER ? item - 3 : item;
            existante_choisir(s, choix);
            existante_montrer(f, s);
            return 1;
        }
        if (page == P_DOMAINES && item == I_DOMAINES) {
            s.typ.ajouter_domaines = dlg_get_porte(f, I_DOMAINES) ? 1 : 0;
            return 1;
        }
        if (page == P_SOUS && item >= I_SEUL && item <= 8) {
            // Items 6 and 8 choose all the sub-schemas, 5 and 7 the schema alone.
            s.sous_schemas = (item == I_TOUS || item == 8) ? 1 : 0;
            radios(f, {I_SEUL, I_TOUS}, s.sous_schemas ? I_TOUS : I_SEUL);
            return 1;
        }
        return 0;
    }
    case EV_ITEM_DESSINER:
        if (e->w[1] == I_DESSIN && s.image) {
            rect r{};
            dlg_get_item_rect(f, I_DESSIN, &r);
            // The margin is taken off only when both sides exceed 400, twice the margin; a smaller
            // frame is used whole, as the inset would leave an empty or inverted rectangle.
            if (r.x2 - r.x1 > 2 * MARGE_IMAGE && r.y2 - r.y1 > 2 * MARGE_IMAGE) rect_inset(&r, MARGE_IMAGE, MARGE_IMAGE);
            pixmap_dessiner(port_h(e->w[2]), s.image, &r);
            return 1;
        }
        return 0;
    case EV_ASSISTANT_PAGE:
        // The signed correction is added to what e->w[2] already holds. existe() is asked anew at
        // each move because the target may have changed on the choice page.
        e->w[2] += pages_sautees(page, e->w[1] == BOUTON_SUIVANT, existe(s), s.typ.ajouter_types != 0, s.a_sous_schemas);
        return 1;
    case EV_DETRUIRE:
        // Only the choice page has a menu here. The entries are emptied before the menu is
        // destroyed, and the zeroed handle makes a second call harmless.
        if (d.menu) {
            cibles_menu_vider(d.menu, 1);
            menu_detruire(d.menu);
            d.menu = 0;
        }
        return 0;
    default: return 0;
    }
}

// A page procedure receives only the window and the event, so the page number is built into the
// function itself.
template <int32_t P>
int proc(fenetre f, fen_evt* e)
{
    return page_proc(P, f, e);
}

}  // namespace

namespace cibles {

// Returns how many pages to pass over beyond the normal step: positive forwards, negative
// backwards, 0 for none. Both directions must skip the same pages, or Back would show a page that
// Next had passed over.
int32_t pages_sautees(int32_t page, bool suivant, bool existe, bool types, bool sous_schemas)
{
    int32_t n = 0;
    if (suivant) {
        if (page == P_CHOIX && !existe) return 1;
        // With only the link made, page 2 skips the domains and goes to 4; without sub-schemas it
        // skips two and goes to 5.
        if (page == P_EXISTANTE && !types) {
            n = 1;
            if (!sous_schemas) ++n;
        }
        if (page == P_DOMAINES && !sous_schemas) n = 1;
        return n;
    }
    if (page == P_DOMAINES && !existe) return -1;
    if (page == P_SOUS && !types && existe) return -1;
    // Going back from 5 without sub-schemas leads to 3, or to 2 when an existing target is only
    // linked: the exact reverse of the way forward.
    if (page == P_FIN && !sous_schemas) {
        n = -1;
        if (!types && existe) --n;
    }
    return n;
}

namespace {
// Points to a local of assistant(), so it is set just around onglet_do and cleared on both ways
// out; it is null when no wizard runs.
onglet_descripteur* en_cours = nullptr;
}

onglet_descripteur* assistant_en_cours() { return en_cours; }

int assistant(installation& s)
{
    // Both tables are indexed by page number and must keep the order of the P_ constants, because
    // proc<k> works on g_pages[k].
    static constexpr int32_t dialogues[NB_PAGES] = {DLG_ASSISTANT_1, DLG_ASSISTANT_2, DLG_ASSISTANT_3,
                                                    DLG_ASSISTANT_4, DLG_ASSISTANT_5, DLG_ASSISTANT_6};
    static constexpr fen_proc procs[NB_PAGES] = {&proc<0>, &proc<1>, &proc<2>, &proc<3>, &proc<4>, &proc<5>};
    onglet_page pages[NB_PAGES];
    for (int32_t k = 0; k < NB_PAGES; ++k) {
        g_pages[k] = page_donnees{&s, 0};
        pages[k].dlg_id = dialogues[k];
        pages[k].proc = procs[k];
        pages[k].donnees = &s;
    }
    s.image = 0;
    pixmap_load(qor_ctx(), &s.image, nullptr, IMAGE_ASSISTANT);
    onglet_descripteur d{};
    d.ctx = qor_ctx();
    d.style = ONGLET_ASSISTANT;
    d.nb_pages = NB_PAGES;
    d.pages = pages;
    /* The wizard bears the title of the setup's first dialog. */
    dlg_modele m;
    if (dlg_modele_trouver(qor_ctx(), nullptr, DLG_INSTALLER, &m)) d.titre = m.titre.c_str();
    en_cours = &d;
    int r = 0;
    try {
        r = onglet_do(&d, 0);
    } catch (...) {
        // The same clean-up as on the normal path, before the error goes on to the caller;
        // otherwise en_cours would point to a dead descriptor and the image would stay allocated.
        en_cours = nullptr;
        if (s.image) pixmap_detruire(s.image);
        s.image = 0;
        throw;
    }
    en_cours = nullptr;
    if (s.image) pixmap_detruire(s.image);
    s.image = 0;
    return r;
}

}  // namespace cibles
