/*
** modeller/screens/ecran_pages.cpp  --  page dialogs, their items, titles and page popups
**
** Each page of a screen is a dialog made from the page's template; its items
** learn their meta record (item data) and their kind sets them up when the
** dialog is created, tears them down when it ends.  Switching pages ends the
** page left only once the new one exists.  Titles are templates with numbered
** placeholders ("^1"), filled from the title fields; a placeholder whose
** text changes length moves the rest of the title.  A title never exceeds
** 240 bytes, cut at a character boundary.
**
** Interface (ecran_int.h):  page_etat_init, ecran_dlg_creer, page_ouverte, page_fermee,
**     page_activer_items, titre_modele_creer, titre_modele_remplir, titre_modele_texte,
**     titres_remplir, titre_texte, page_titre_maj, popup_cible_lire, popup_pages_etat,
**     popup_menu_construire, popup_choisir
*/
#include "modeller/screens/ecran_int.h"

#include "platform/base/gui/menu.h"
#include "platform/base/str.h"
#include "platform/base/str_fmt.h"

#include <cstring>

namespace {

// Turns a page's meta description into a live dialog and keeps its title and page menus in step
// with the screen's data. ecran_dlg_creer makes the dialog; its creation event comes back through
// ecran_proc to page_ouverte, which binds the controls, fills the title and picks the active
// table, and page_fermee tears this down. They share the page's page_etat record, where PE_EXISTE
// says whether the page is open. Menu lines carry the popup entry and page index in their extra
// word, written by popup_menu_construire and decoded by popup_pages_etat and popup_choisir.
contexte_module* ctx() { return ecr_ctx(); }

constexpr size_t TITRE_MAX = 240;
// Placeholders past this count are dropped from the text without being recorded, so nothing can
// fill them later.
constexpr uint32_t PLACES_MAX = 32;

// The text is stored with its "^n" marks removed. Each place remembers where its mark stood and
// how many bytes now fill it, which lets a later fill replace the earlier one.
struct titre_modele {
    char texte[TITRE_MAX + 1];
    uint32_t nb;
    struct place {
        uint32_t chiffre, position, longueur;
    } places[PLACES_MAX];
};

/* The window that new pages are placed against, and the placement code. */
uint32_t placement(ecran_donnees* s, bool reutilise)
{
    fenetre haut = fen_get_top(ctx(), FEN_BUREAU);
    fenetre w = 0;
    if (haut) fen_get_active(haut, &w);
    // With no active window under the top one, placement falls back on the screen's parent window.
    if (!w) w = s->fenetre_parent;
    if (!w || !fen_existe(w)) return 0x15;
    rect r{};
    uint32_t etat = 0;
    fen_get_pos(w, &r, &etat);
    if (fen_get_type(w) == FEN_DIALOGUE) {
        const meta_page* p = nullptr;
        hmem h = page_ecran(w, &p);
        // The 0x8014 code needs all three conditions: the reference dialog belongs to this screen,
        // a current page exists and the caller is not reusing it. Another dialog gives 0x16.
        return h == s->poignee && s->page_courante && !reutilise ? 0x8014 : 0x16;
    }
    return (etat & 0x100) ? 4 : 0x15;
}

} // namespace

void page_etat_init(ecran_donnees*, const meta_page* p, page_etat* pe)
{
    *pe = page_etat{};
    pe->page = p;
}

void ecran_dlg_creer(ecran_donnees* s, const meta_page* page, int reutilise)
{
    uint32_t code = placement(s, reutilise);
    // A modal screen gets no dialog here. The wanted page and its placement code are left in the
    // screen record, then the current dialog is ended if it exists.
    if (s->ecran->modal) {
        s->page_en_attente = 1;
        s->page_attente = page;
        s->placement_attente = code;
        if (s->page_courante && (petat(s, s->page_courante)->flags & PE_EXISTE))
            dlg_terminer(petat(s, s->page_courante)->fen);
        return;
    }
    fenetre precedente = 0;
    // The window being left is noted now because creating the new dialog makes ecran_proc and
    // page_ouverte overwrite page_courante.
    if (s->page_courante && !reutilise && s->page_courante != page) {
        page_etat* pc = petat(s, s->page_courante);
        if (pc->flags & PE_EXISTE) precedente = pc->fen;
    }
    page_etat* pe = petat(s, page);
    // A page that is already open is brought forward instead of being created twice; both the flag
    // and the window itself must agree.
    if ((pe->flags & PE_EXISTE) && fen_existe(pe->fen)) {
        fen_set_active(s->fenetre_parent, pe->fen);
        ecran_actif_noter(s, pe->fen);
    } else {
        fen_proc proc = &ecran_proc;
        if (meta_procedure p = proc_de(page->pmexec)) proc = reinterpret_cast<fen_proc>(p);
        // ecran_proc reads this array on the creation event and stores the first two words as
        // window data, which is how page_ecran later finds the screen and page.
        intptr_t donnees[3] = {intptr_t(s->poignee), reinterpret_cast<intptr_t>(page), intptr_t(code)};
        fenetre f = 0;
        dlg_creer2(ctx(), &f, s->fenetre_parent, nullptr, int32_t(page->no_ressource), DLG_NON_MODAL, proc,
                   sizeof donnees, donnees);
    }
    // Ending this window before the creation could bring nb_pages_ouvertes to zero, one of the
    // conditions on which ecran_proc releases the screen. The window is tested again since the
    // creation may have ended it.
    if (precedente && fen_existe(precedente)) dlg_terminer(precedente);
}

void page_ouverte(ecran_donnees* s, const meta_page* p, fenetre f)
{
    page_etat* pe = petat(s, p);
    // Set before the rest because page_titre_maj returns at once without it. The flag and the
    // open-page count go together: if a later step raises, ecran_proc sees the flag and undoes
    // both.
    pe->flags |= PE_EXISTE;
    pe->fen = f;
    ++s->nb_pages_ouvertes;
    s->page_courante = p;
    s->fenetre_page = f;
    for (const meta_item* i : p->ppmitem) {
        int32_t id = int32_t(i->no_item);
        if (!dlg_item_existe(f, id)) continue;
        // Event handling goes from a control to its meta record through this pointer, so it must
        // be in place before item_creer runs.
        fen_set_item_data(f, id, reinterpret_cast<intptr_t>(i));
        if (i->type == GENRE_CHOIX)
            if (const meta_element* e = element_du_controle(GENRE_CHOIX, i->pm)) {
                auto* c = static_cast<zone_choix*>(zone(s, e));
                // The controls of one choice have consecutive ids and share the first one's
                // record. With id 20 and nb 3, controls 21 and 22 are bound here, 20 having been
                // bound above.
                for (uint32_t k = 1; k < c->nb; ++k)
                    if (dlg_item_existe(f, id + int32_t(k))) fen_set_item_data(f, id + int32_t(k), reinterpret_cast<intptr_t>(i));
            }
        if (auto creer = genre_de(genre_item_brut(i)).item_creer) creer(s, i->pm, i);
    }
    page_titre_maj(s, p);
    const meta_table* active = nullptr;
    // The active table is the first non-primary table found in the sub-actions of the page's
    // action items; failing that, the screen's first primary table.
    for (const meta_item* i : p->ppmitem) {
        if (i->type != GENRE_ACTION || !i->pm) continue;
        for (const meta_sous_action* sa : static_cast<const meta_action*>(i->pm)->ppmsous_action)
            if (sa->pmtable && !sa->pmtable->primaire) {
                active = sa->pmtable;
                break;
            }
        if (active) break;
    }
    if (!active)
        for (const meta_table* t : s->ecran->ppmtable)
            if (t->primaire) {
                active = t;
                break;
            }
    pe->table_active = active;
    if (active) champ_premier_selectionner(s, active);
}

void page_fermee(ecran_donnees* s, const meta_page* p)
{
    page_etat* pe = petat(s, p);
    // Makes a second close harmless. After a failed creation ecran_proc has already cleared the
    // flag and counted the page out, so the count must not drop again.
    if (!(pe->flags & PE_EXISTE)) return;
    if (pe->titre) mm_decr_refc(ctx(), pe->titre);
    pe->titre = 0;
    for (const meta_item* i : p->ppmitem)
        if (auto detruire = genre_de(genre_item_brut(i)).item_detruire) detruire(s, i->pm, i);
    if (s->nb_pages_ouvertes) --s->nb_pages_ouvertes;
    // pe->fen keeps its old value after the close, so code that wants the window has to test
    // PE_EXISTE first.
    pe->flags &= ~PE_EXISTE;
    pe->premier_bouton = 0;
    if (s->page_courante == p) s->fenetre_page = 0;
    ecran_actif_quitter(pe->fen);
}

void page_activer_items(ecran_donnees* s, const meta_page* p, int actif)
{
    for (const meta_item* i : p->ppmitem) {
        const element_genre& g = genre_de(genre_item_brut(i));
        if (auto f = actif ? g.page_activer : g.page_desactiver) f(s, i->pm, i);
    }
}

/* ---- titles ---- */

hmem titre_modele_creer(const char* texte, int format)
{
    std::string source = texte ? texte : "";
    if (format) {
        std::string f = texte_chaine(5200);
        source = str_fmt_texte(ctx(), f.empty() ? "%0" : f.c_str(), source.c_str());
    }
    // The parsing below counts m->nb up without setting it first, so it relies on the allocation
    // delivering a zeroed block.
    hmem h = mm_alloc(ctx(), 0x45544954 /* "ETIT" */, sizeof(titre_modele), 1);
    auto* m = static_cast<titre_modele*>(mm_lock(ctx(), h));
    std::string t;
    for (size_t k = 0; k < source.size(); ++k) {
        char c = source[k];
        if (c != '^' || k + 1 >= source.size()) {
            t += c;
            continue;
        }
        char d = source[++k];
        // The digit is recorded against the text built so far: "Order ^1 of ^2" becomes "Order  of
        // " with places at 6 and 10, both of length 0. A caret before a non-digit is dropped and
        // that character kept, so "^^" yields one caret.
        if (d >= '0' && d <= '9' && m->nb < PLACES_MAX) m->places[m->nb++] = {uint32_t(d - '0'), uint32_t(t.size()), 0};
        else if (d < '0' || d > '9') t += d;
    }
    t = texte_couper(t, TITRE_MAX);
    // Marks that stood beyond the cut are moved to the end of the text, otherwise a later replace
    // would start past the string.
    for (uint32_t k = 0; k < m->nb; ++k)
        if (m->places[k].position > t.size()) m->places[k].position = uint32_t(t.size());
    std::memcpy(m->texte, t.c_str(), t.size() + 1);
    mm_unlock(ctx(), h);
    return h;
}

void titre_modele_remplir(hmem modele, int chiffre, const char* texte)
{
    if (!modele) return;
    auto* m = static_cast<titre_modele*>(mm_lock(ctx(), modele));
    std::string titre = m->texte;
    for (uint32_t k = 0; k < m->nb; ++k) {
        titre_modele::place& p = m->places[k];
        if (p.chiffre != uint32_t(chiffre)) continue;
        // Room is what the limit leaves once the old fill is removed. A 230-byte title whose place
        // holds 20 bytes can take 20 + 240 - 230 = 30 bytes.
        size_t place = p.longueur + TITRE_MAX - titre.size();
        std::string t = texte_couper(texte ? texte : "", place);
        titre.replace(p.position, p.longueur, t);
        int32_t delta = int32_t(t.size()) - int32_t(p.longueur);
        p.longueur = uint32_t(t.size());
        // Places further on shift by the change in length. At an equal position, just those later
        // in the list shift, which keeps neighbours in order: in "^1^2" both start at 0, and
        // filling ^1 with "AB" moves ^2 to 2.
        for (uint32_t j = 0; j < m->nb; ++j)
            if (j != k && m->places[j].position > p.position) m->places[j].position = uint32_t(int32_t(m->places[j].position) + delta);
            else if (j != k && m->places[j].position == p.position && j > k)
                m->places[j].position = uint32_t(int32_t(m->places[j].position) + delta);
    }
    std::memcpy(m->texte, titre.c_str(), titre.size() + 1);
    mm_unlock(ctx(), modele);
}

std::string titre_modele_texte(hmem modele)
{
    if (!modele) return {};
    auto* m = static_cast<titre_modele*>(mm_lock(ctx(), modele));
    std::string t = m->texte;
    mm_unlock(ctx(), modele);
    return t;
}

std::string titre_texte(ecran_donnees* s, const meta_titre* t)
{
    const meta_element* e = t->pmelement;
    // An element placed at the offset of partage yields an empty text before its state is looked
    // up.
    if (!e || e->offset == offsetof(ecran_donnees, partage)) return {};
    element_etat* ee = eetat(s, e);
    meta_vec<meta_domaine> possibles{nullptr};
    if (genre_element(e) != GENRE_LISTE) possibles = valeurs_possibles(e, {nullptr});
    // A conversion procedure on the element takes precedence over the default value and the domain
    // labels. It gets the buffer without its size, so its text must fit in STR_TAILLE_VALEUR + 16
    // bytes, terminator included.
    if (meta_procedure p = proc_de(e->pmtostr)) {
        char texte[STR_TAILLE_VALEUR + 16] = "";
        ii occ{};
        if (!table_occ_unique(s, e->pmtable, &occ)) occ = ii_de_objet(0);
        reinterpret_cast<void (*)(char*, const ii*, const meta_element*, const bd_valeur*)>(p)(texte, &occ, e,
                                                                                              &ee->courante);
        return texte;
    }
    bd_valeur v = ee->courante;
    bool defaut = false;
    // When the default is read, v holds content of its own and must be emptied at the end.
    // Otherwise v is a plain copy of the current value, which the element still owns.
    if ((v.flags & BD_VAL_NUL) && e->val_def && ee->type) defaut = valeur_lire(ee->type, e->val_def, &v);
    std::string r;
    if (!(v.flags & BD_VAL_NUL)) {
        std::string t = valeur_texte(ee->type, &v);
        r = t;
        if (possibles.nb()) {
            uint32_t n = 0;
            // A value whose text reads as a number is replaced by the label of the domain entry
            // with that number. With no matching entry, the value's own text stays.
            if (!t.empty() && str_to_udint(ctx(), &n, t.c_str()) == 0)
                for (const meta_domaine* d : possibles)
                    if (d->valeur == n) r = domaine_texte(d);
        }
    }
    if (defaut) valeur_vider(&v);
    return r;
}

void titres_remplir(ecran_donnees* s, hmem modele, meta_vec<meta_titre> titres)
{
    // The title's no_item is the digit of the placeholder it fills. Marks hold a single digit, so
    // a number above 9 matches nothing.
    for (const meta_titre* t : titres) titre_modele_remplir(modele, int(t->no_item), titre_texte(s, t).c_str());
}

void page_titre_maj(ecran_donnees* s, const meta_page* p)
{
    page_etat* pe = petat(s, p);
    if (!(pe->flags & PE_EXISTE)) return;
    char titre[121] = "";
    fen_get_titre(pe->fen, titre, sizeof titre);
    // A page owns one title model at a time; the former is released before its handle is
    // overwritten, and page_fermee releases the last.
    if (pe->titre) mm_decr_refc(ctx(), pe->titre);
    pe->titre = titre_modele_creer(titre, 1);
    titres_remplir(s, pe->titre, p->ppmtitre);
    fen_set_titre(pe->fen, titre_modele_texte(pe->titre).c_str());
}

/* ---- page popups ---- */

bool popup_cible_lire(ecran_donnees* s, const meta_popup_item* pi, const ii* occ, ii* cible)
{
    *cible = ii_de_objet(0);
    // The path starts from the given occurrence, or else from the single one in the element's
    // table. On an early refusal the target stays the null object.
    ii depart{};
    if (occ && !ii_est_nul(occ)) depart = *occ;
    else if (!pi->pmelement || !table_occ_unique(s, pi->pmelement->pmtable, &depart)) return false;
    bd_programme* p = prog_popup(pi);
    return p && prog_lire(s->base, p, &depart, cible);
}

namespace {

/* The screen's single primary occurrence: its one primary table's, when it has exactly one. */
bool primaire_unique(ecran_donnees* s, ii* occ, const meta_comp** comp)
{
    const meta_table* trouvee = nullptr;
    for (const meta_table* t : s->ecran->ppmtable)
        if (t->primaire && tetat(s, t)->nb == 1) {
            // Primary tables holding no row or several are passed over, so tables with 3 rows and
            // 1 row still give a result; two tables with one row each do not.
            if (trouvee) return false;
            trouvee = t;
        }
    if (!trouvee) return false;
    *comp = trouvee->pmcomp;
    return table_occ_unique(s, trouvee, occ);
}

std::string libelle_page(const meta_page* p, uint32_t rang, bool seule)
{
    std::string t = texte_chaine(p->no_texte);
    std::string f = texte_chaine(seule ? 5207 : 5208);
    if (f.empty()) f = seule ? "%0" : "%ui1/ %0";
    return str_fmt_texte(ctx(), f.c_str(), t.c_str(), &rang);
}

} // namespace

void popup_menu_construire(ecran_donnees* s, fenetre page, const meta_item* item)
{
    auto* popup = static_cast<const meta_popup*>(item->pm);
    menu_h menu = dlg_get_popup(page, int32_t(item->no_item));
    if (!menu || !popup) return;
    while (menu_get_nb_item(menu)) menu_retirer(menu, 0);
    ii occ{};
    const meta_comp* comp = nullptr;
    bool primaire = primaire_unique(s, &occ, &comp);
    // Ids run on across all submenus, because lines are looked up by id from the top menu. Page
    // lines must stay below 1000, where the submenu ids begin.
    int32_t id = 1;
    uint32_t nb = popup->ppmpopup_item.nb();
    for (uint32_t k = 0; k < nb; ++k) {
        const meta_popup_item* pi = popup->ppmpopup_item[k];
        const meta_ecran* cible_ecran = pi->pmelement && pi->pmtable_dst ? pi->pmtable_dst->pmecran : s->ecran;
        if (!cible_ecran) continue;
        // A lone entry goes straight into the main menu unless it has a text of its own that
        // differs from the popup's.
        bool sous = nb > 1 || (pi->no_texte && !(nb == 1 && pi->no_texte == popup->no_texte));
        menu_h cible_menu = menu;
        if (sous) {
            std::string f = texte_chaine(5206);
            std::string titre = str_fmt_texte(ctx(), f.empty() ? "%0" : f.c_str(), texte_chaine(pi->no_texte).c_str());
            menu_creer_avec_texte(ctx(), &cible_menu, titre.c_str(), 0);
            menu_ajouter(menu, -1, 1000 + int32_t(k), MENU_ITEM, 0, titre.c_str(), cible_menu);
        }
        // The occurrence the pages are asked about: the target of the link for an entry with an
        // element, this screen's primary occurrence otherwise, null when neither is found.
        ii demande{};
        const meta_comp* demande_comp = comp;
        if (pi->pmelement) {
            if (!popup_cible_lire(s, pi, primaire ? &occ : nullptr, &demande)) demande = ii_de_objet(0);
            demande_comp = pi->pmtable_dst ? pi->pmtable_dst->pmcomp : nullptr;
        } else if (primaire) {
            demande = occ;
        }
        uint32_t rang = 0;
        bool seule = cible_ecran->ppmpage.nb() == 1;
        for (uint32_t n = 0; n < cible_ecran->ppmpage.nb(); ++n) {
            const meta_page* p = cible_ecran->ppmpage[n];
            intptr_t m[2] = {COMP_PAGE_MENU, reinterpret_cast<intptr_t>(p)};
            // A non-zero answer keeps the page out of the menu. Without an occurrence the question
            // goes to the component itself. The rank grows for accepted pages alone, so the
            // numbers shown have no gaps.
            if (comp_envoyer(s->base, ii_est_nul(&demande) ? demande_comp : nullptr, &demande, m) != 0) continue;
            // Entry and page share one word: entry 2, page 3 gives 515, and 515 / 256 and 515 %
            // 256 give them back. A page index must therefore stay below 256.
            menu_ajouter(cible_menu, -1, id++, MENU_ITEM, 0, libelle_page(p, ++rang, seule).c_str(), 0,
                         intptr_t(256 * k + n));
        }
        if (k + 1 < nb) menu_ajouter(menu, -1, 0, MENU_SEPARATEUR, 0, "");
    }
}

void popup_pages_etat(ecran_donnees* s, const meta_popup* popup, const meta_item* item)
{
    fenetre page = item_fenetre(s, item);
    menu_h menu = page ? dlg_get_popup(page, int32_t(item->no_item)) : 0;
    if (!menu || !popup) return;
    ii occ{};
    const meta_comp* comp = nullptr;
    bool primaire = primaire_unique(s, &occ, &comp);
    uint32_t nb = popup->ppmpopup_item.nb();
    /* Every page line of the menu, found again by its extra word. */
    std::vector<std::pair<int32_t, intptr_t>> lignes;
    std::vector<menu_h> menus = {menu};
    // Indexed loop on purpose: submenus are appended to the vector while it is being walked, which
    // would invalidate iterators.
    for (size_t m = 0; m < menus.size(); ++m)
        for (int k = 0; k < menu_get_nb_item(menus[m]); ++k) {
            int32_t id = menu_get_id(menus[m], k);
            if (menu_get_style(menus[m], id) & MENU_STYLE_POPUP) {
                menu_h sm = 0;
                if (menu_get_menu(menus[m], id, &sm) && sm) menus.push_back(sm);
                continue;
            }
            // Leaves out the separators, added with id 0, and the submenu lines from 1000 up.
            if (id > 0 && id < 1000) lignes.push_back({id, menu_get_extra(menus[m], id)});
        }
    for (uint32_t k = 0; k < nb; ++k) {
        const meta_popup_item* pi = popup->ppmpopup_item[k];
        ii cible{};
        hmem ouvert = 0;
        bool a_cible = false;
        const meta_ecran* ecran = s->ecran;
        if (pi->pmelement) {
            ecran = pi->pmtable_dst ? pi->pmtable_dst->pmecran : nullptr;
            a_cible = popup_cible_lire(s, pi, primaire ? &occ : nullptr, &cible);
            // Looks for a screen already open on the target, so that its open pages can be ticked
            // below.
            if (a_cible && ecran && pi->pmtable_dst) ecran_chercher(&ouvert, ecran, nullptr, {{pi->pmtable_dst, 1, &cible}});
            if (menu_valid_id(menu, 1000 + int32_t(k))) menu_activer(menu, 1000 + int32_t(k), a_cible);
        }
        if (!ecran) continue;
        for (auto [id, extra] : lignes) {
            if (uint32_t(extra) / 256 != k) continue;
            uint32_t n = uint32_t(extra) % 256;
            if (n >= ecran->ppmpage.nb()) continue;
            const meta_page* p = ecran->ppmpage[n];
            bool gris, coche = false;
            intptr_t m[2] = {COMP_PAGE, reinterpret_cast<intptr_t>(p)};
            if (pi->pmelement) {
                gris = !a_cible || comp_envoyer(s->base, nullptr, &cible, m) != 0;
                if (ouvert) {
                    auto* o = static_cast<ecran_donnees*>(mm_ptr(ctx(), ouvert));
                    coche = petat(o, p)->flags & PE_EXISTE;
                }
            } else {
                // The page that carries the popup is greyed, since choosing it would lead nowhere;
                // a page the component refuses is greyed as well.
                gris = p == item->pmpage || (primaire && comp_envoyer(s->base, nullptr, &occ, m) != 0);
                coche = !gris && (petat(s, p)->flags & PE_EXISTE);
            }
            menu_activer(menu, id, !gris);
            menu_marquer(menu, id, coche);
        }
    }
}

int popup_choisir(ecran_donnees* s, fenetre page, fen_evt* e, const meta_item* item)
{
    auto* popup = static_cast<const meta_popup*>(item->pm);
    menu_h menu = dlg_get_popup(page, int32_t(item->no_item));
    if (!menu || !popup) return 1;
    intptr_t extra = menu_get_extra(menu, int32_t(e->w[2]));
    uint32_t k = uint32_t(extra) / 256, n = uint32_t(extra) % 256;
    if (k >= popup->ppmpopup_item.nb()) return 1;
    const meta_popup_item* pi = popup->ppmpopup_item[k];
    if (pi->pmelement) {
        // The target is computed again at the moment of choice rather than kept from when the menu
        // was built.
        ii cible{};
        if (!popup_cible_lire(s, pi, nullptr, &cible) || !pi->pmtable_dst || !pi->pmtable_dst->pmecran) return 1;
        const meta_ecran* ecran = pi->pmtable_dst->pmecran;
        if (n >= ecran->ppmpage.nb()) return 1;
        ecran_requete r{pi->pmtable_dst, 1, &cible, 0, 0};
        hmem h = 0;
        ecran_ouvrir_tab(&h, fen_get_parent(page), ecran, ecran->ppmpage[n], &r, 1);
        return 1;
    }
    if (n >= s->ecran->ppmpage.nb()) return 1;
    const meta_page* p = s->ecran->ppmpage[n];
    // Choosing the current page does nothing. Another page goes through ecran_dlg_creer, which
    // also ends the one being left.
    if (p != s->page_courante) ecran_dlg_creer(s, p, 0);
    return 1;
}
