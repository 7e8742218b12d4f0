/*
** modeller/screens/ecran_ouvrir.cpp  --  opening, finding and releasing object screens
**
** Opening a screen for occurrences that an open screen of the same `ecran`
** already shows on its primary tables brings that one forward (with the new
** occurrences of its other tables); otherwise a record is made, initialised
** (pages, items, tables, fields, defaults) and shown on the page asked for,
** or on the first page whose concept accepts the occurrence (code 82).  A
** failure on the way frees the record: the caller never sees a half-built
** screen.  Release order, on every path: end the page dialogs, release the
** values, drop the handle.
**
** Interface (ecran.h, ecran_int.h):  ecran_ouvrir, ecran_ouvrir_tab, ecran_chercher, ecrans_liberer_tous,
**     ecran_liberer, ecran_fermer_tout, ecran_valeurs_liberer, ecran_pages_terminer,
**     ecran_ecran_defaut, ecran_donnees_lire, ecran_page_fenetre
*/
#include "modeller/screens/ecran_int.h"

#include "platform/base/gui/attente.h"

#include <cstring>

namespace {

contexte_module* ctx() { return ecr_ctx(); }

/* The validator of a text or notice item: the field's, else its type's, else the text's. */
int (*validateur(const meta_item* i))(contexte_module*, const char*)
{
    const meta_element* e = nullptr;
    const meta_type* type = nullptr;
    if (i->type == GENRE_MULTI_VAL && i->pm) {
        auto* mv = static_cast<const meta_multi_val*>(i->pm);
        // Only text has a character check; null tells the caller there is none. A multi-value item
        // has no field of its own here, so the search starts at its type.
        if (mv->type != GENRE_TEXTE) return nullptr;
        type = mv->pmtype;
    } else if (i->type == GENRE_TEXTE || i->type == GENRE_NOTICE) {
        e = element_du_controle(i->type, i->pm);
        type = e ? element_type(e) : nullptr;
    } else {
        return nullptr;
    }
    using fn = int (*)(contexte_module*, const char*);
    if (e)
        if (meta_procedure p = proc_de(e->pmvalid_car)) return reinterpret_cast<fn>(p);
    if (type)
        if (meta_procedure p = proc_de(type->pmvalid_car)) return reinterpret_cast<fn>(p);
    return &valid_chaine_car;
}

void initialiser(ecran_donnees* s, const meta_ecran* ecran)
{
    s->base = data_base_courante(ctx());
    s->ecran = ecran;
    s->etat = 0;
    s->nb_pages_ouvertes = 0;
    s->page_courante = nullptr;
    s->fenetre_page = 0;
    // The shared state comes first and has no field behind it. Fields placed at its offset are
    // skipped in the later loops, so that none of them sets it up again.
    element_etat_init(s, nullptr, &s->partage);
    for (const meta_page* p : ecran->ppmpage) {
        page_etat_init(s, p, petat(s, p));
        for (const meta_item* i : p->ppmitem) {
            item_etat* ie = ietat(s, i);
            std::memset(ie, 0, sizeof *ie);
            ie->item = i;
            ie->valide_car = validateur(i);
        }
    }
    /* Every state is set before any kind's set-up runs: a set-up that raises
    ** (5632) leaves a record the release can walk, a table's dependent lists
    ** naming fields of tables further on among it. */
    for (const meta_table* t : ecran->ppmtable)
        for (const meta_element* e : t->ppmelement)
            if (e->offset != offsetof(ecran_donnees, partage)) element_etat_init(s, e, eetat(s, e));
    for (const meta_table* t : ecran->ppmtable) table_etat_init(s, t, tetat(s, t));
    for (const meta_table* t : ecran->ppmtable)
        for (const meta_element* e : t->ppmelement)
            if (auto init = genre_de(genre_element(e)).valeur_init) init(s, e->pmrubrique, zone(s, e));
    // Defaults come after the kinds' set-up and before valeur_prendre, so the last step works on a
    // state that already holds them. A default that cannot be read by the field's type is passed
    // over without an error.
    for (const meta_table* t : ecran->ppmtable)
        for (const meta_element* e : t->ppmelement) {
            if (!e->val_def || e->offset == offsetof(ecran_donnees, partage)) continue;
            element_etat* ee = eetat(s, e);
            bd_valeur v{};
            if (ee->type && valeur_lire(ee->type, e->val_def, &v)) element_valeur_set(s, ee, &v, 0);
        }
    for (const meta_table* t : ecran->ppmtable)
        for (const meta_element* e : t->ppmelement)
            if (auto prendre = genre_de(genre_element(e)).valeur_prendre)
                prendre(s, e->pmrubrique, zone(s, e), eetat(s, e));
    // Listed only once complete: if a step above raises, trouver cannot return the unfinished
    // record.
    ecrans_ouverts().push_back(s->poignee);
}

bool correspond(ecran_donnees* s, const meta_ecran* ecran, const ecran_requete* r, uint32_t nb)
{
    // A screen already being released must not be brought forward.
    if (s->ecran != ecran || (s->etat & EC_LIBERER)) return false;
    for (const meta_table* t : ecran->ppmtable) {
        if (!t->primaire) continue;
        for (uint32_t k = 0; k < nb; ++k) {
            // Only requests for exactly one occurrence on a primary table can rule a screen out.
            // If the request is for A, a screen showing B, or showing several, is refused; if
            // there is no such request, an open screen of the same ecran matches.
            if (r[k].table != t || r[k].nb != 1) continue;
            ii courant{};
            bool a = table_occ_unique(s, t, &courant);
            if (!a || !ii_egaux(&courant, r[k].occ)) return false;
        }
    }
    return true;
}

hmem trouver(const meta_ecran* ecran, const ecran_requete* r, uint32_t nb)
{
    // The list is in opening order, so the oldest matching screen wins. Handles that are no longer
    // valid are stepped over.
    for (hmem h : ecrans_ouverts()) {
        if (!mm_est_valide(h)) continue;
        auto* s = static_cast<ecran_donnees*>(mm_ptr(ctx(), h));
        if (correspond(s, ecran, r, nb)) return h;
    }
    return 0;
}

void requetes_poser(ecran_donnees* s, const ecran_requete* r, uint32_t nb, bool seulement_secondaires)
{
    for (uint32_t k = 0; k < nb; ++k) {
        // On a reused screen the primary tables are skipped: single requests on them already
        // matched, and setting them again would disturb what the user has there.
        if (!r[k].table || (seulement_secondaires && r[k].table->primaire)) continue;
        // The vector is passed on only for several occurrences; with one or none, occ is enough.
        ecran_table_set_occ(s, r[k].table, r[k].nb, r[k].occ, r[k].nb > 1 ? r[k].vecteur : 0, 1);
        if (!seulement_secondaires && r[k].liste) table_liste_attacher(s, r[k].table, r[k].liste);
    }
}

const meta_page* page_choisir(ecran_donnees* s, bool reutilise)
{
    const meta_ecran* ecran = s->ecran;
    // With a single page the concept is not asked. With none the result is null, no dialog is
    // made, and ecran_ouvrir_tab frees the record.
    if (ecran->ppmpage.nb() < 2) return ecran->ppmpage.nb() ? ecran->ppmpage[0] : nullptr;
    ii occ{};
    const meta_table* premiere = ecran->ppmtable.nb() ? ecran->ppmtable[0] : nullptr;
    bool a = premiere && table_occ_unique(s, premiere, &occ);
    for (const meta_page* p : ecran->ppmpage) {
        // Only pages marked as default are offered, and on a reused screen those flagged PE_PASSER
        // are left out.
        if (!p->defaut || (reutilise && (petat(s, p)->flags & PE_PASSER))) continue;
        intptr_t m[2] = {COMP_PAGE, reinterpret_cast<intptr_t>(p)};
        // An answer of 0 accepts the page. The message goes to the first table's occurrence when
        // there is exactly one, otherwise to that table's concept.
        if (comp_envoyer(s->base, a ? nullptr : (premiere ? premiere->pmcomp : nullptr), a ? &occ : nullptr, m) == 0)
            return p;
    }
    // If no offered page is accepted, the first page is used all the same, so a screen with pages
    // always gets one.
    return ecran->ppmpage[0];
}

} // namespace

void ecran_ouvrir_tab(hmem* h, fenetre parent, const meta_ecran* ecran, const meta_page* page,
                      const ecran_requete* requetes, uint32_t nb)
{
    contexte_module* c = ctx();
    *h = 0;
    wait_rec attente;
    wait_init(c, &attente);
    // The wait ends on every way out, including the errors thrown below.
    a_la_sortie fin_attente([&] { wait_exec(&attente, 2); });
    ecrans_preparer();
    // Tested after ecrans_preparer, because longueur is the size of the record allocated below. A
    // null ecran is reported here too, under the name "?".
    if (!ecran || !ecran->longueur) raise_erreur_avec_msg(c, ECRAN_ERR_META, ecran && ecran->nom ? ecran->nom : "?");
    hmem poignee = trouver(ecran, requetes, nb);
    bool reutilise = poignee != 0;
    if (reutilise) {
        ecran_tenu s(poignee);
        requetes_poser(s.get(), requetes, nb, true);
    } else {
        poignee = mm_alloc(c, 0x45432020 /* "EC  " */, ecran->longueur, 1);
        auto* s = static_cast<ecran_donnees*>(mm_lock(c, poignee));
        s->poignee = poignee;
        try {
            erreur_cadre cadre(c);
            // The count is raised by hand while the record is filled, and lowered again once the
            // requests are set.
            ++s->verrous;
            initialiser(s, ecran);
            requetes_poser(s, requetes, nb, false);
            --s->verrous;
        } catch (const erreur_qor&) {
            // The decrement above was skipped by the error, so the count is put back to 0. The
            // values are released while s is still locked, and only then is the handle dropped.
            // The caller's *h stays 0.
            s->verrous = 0;
            ecran_valeurs_liberer(s);
            mm_unlock(c, poignee);
            mm_decr_refc(c, poignee);
            throw;
        }
        mm_unlock(c, poignee);
    }
    bool erreur = false;
    // An error from the dialog is kept and not rethrown at once: the hold on the record must end
    // first, and a record without pages must be freed before the caller hears of the failure.
    erreur_qor gardee(0, {}, {}, std::source_location::current());
    {
        ecran_tenu s(poignee);
        if (!page) page = page_choisir(s.get(), reutilise);
        s->fenetre_parent = parent;
        s->page_a_ouvrir = page;
        try {
            erreur_cadre cadre(c);
            if (page) ecran_dlg_creer(s.get(), page, reutilise);
        } catch (const erreur_qor& e) {
            erreur = true;
            gardee = e;
        }
    }
    auto* s = static_cast<ecran_donnees*>(mm_ptr(c, poignee));
    // No open page means nobody could close the screen, so the record goes, with or without an
    // error. A reused screen whose new page failed still has its other pages and survives.
    if (!s->nb_pages_ouvertes) {
        ecran_valeurs_liberer(s);
        mm_decr_refc(c, poignee);
        poignee = 0;
    }
    if (erreur) throw gardee;
    *h = poignee;
}

void ecran_ouvrir(hmem* h, fenetre parent, const meta_ecran* ecran, const meta_page* page,
                  std::initializer_list<ecran_requete> requetes)
{
    std::vector<ecran_requete> r(requetes);
    ecran_ouvrir_tab(h, parent, ecran, page, r.data(), uint32_t(r.size()));
}

int ecran_chercher(hmem* h, const meta_ecran* ecran, const meta_page* page, std::initializer_list<ecran_requete> requetes)
{
    std::vector<ecran_requete> r(requetes);
    hmem trouve = trouver(ecran, r.data(), uint32_t(r.size()));
    // The handle and the result answer different questions. When the screen is open but the page
    // asked for is not, *h receives the screen and the result is 0.
    if (h) *h = trouve;
    if (!trouve) return 0;
    if (!page) return 1;
    auto* s = static_cast<ecran_donnees*>(mm_ptr(ctx(), trouve));
    return (petat(s, page)->flags & PE_EXISTE) ? 1 : 0;
}

void ecran_pages_terminer(ecran_donnees* s)
{
    for (const meta_page* p : s->ecran->ppmpage) {
        page_etat* pe = petat(s, p);
        if (!(pe->flags & PE_EXISTE)) continue;
        // A page marked as existing may have lost its window already; it then goes straight to
        // page_fermee.
        if (fen_existe(pe->fen)) dlg_terminer(pe->fen);
        /* A dialog that ended without telling its page leaves no count behind. */
        if (pe->flags & PE_EXISTE) page_fermee(s, p);
    }
}

void ecran_valeurs_liberer(ecran_donnees* s)
{
    // The flag makes a second release harmless, which matters because closing the pages and
    // dropping the record are separate steps.
    if (s->etat & EC_LIBERER) return;
    // The release runs in the screen's own base, whatever base was current for the caller.
    base_courante_garde garde(s->base);
    auto& ouverts = ecrans_ouverts();
    // Taken off the list and marked before any value goes, so a search made during the release
    // cannot find it. A record that failed during set-up is not on the list, and the loop simply
    // ends.
    for (auto it = ouverts.begin(); it != ouverts.end(); ++it)
        if (*it == s->poignee) {
            ouverts.erase(it);
            break;
        }
    s->etat |= EC_LIBERER;
    ecran_actif_quitter(0);
    if (!s->ecran) return;
    // Tables are emptied while the field states are still whole. The test on table skips those
    // whose state was not set up, as in a record that failed half-way.
    for (const meta_table* t : s->ecran->ppmtable)
        if (tetat(s, t)->table) ecran_table_set_occ(s, t, 0, nullptr, 0, 0);
    for (const meta_table* t : s->ecran->ppmtable)
        for (const meta_element* e : t->ppmelement) {
            if (!genre_a_descripteur(genre_element(e))) continue;
            if (auto liberer = genre_de(genre_element(e)).valeur_liberer) liberer(s, e->pmrubrique, zone(s, e));
            // A field on the shared state still has its kind's release run, but owns no values to
            // empty here.
            if (e->offset != offsetof(ecran_donnees, partage)) {
                element_etat* ee = eetat(s, e);
                valeur_vider(&ee->courante);
                valeur_vider(&ee->chargee);
                // A choice left by ecran_rattacher_n is freed here if the screen closes before the
                // operation has finished.
                if (ee->choisis) vec_liberer(ecr_ctx(), ee->choisis);
                ee->choisis = 0;
            }
        }
    // The table states go after the fields, whose release procedures receive the screen and may
    // still use them.
    for (const meta_table* t : s->ecran->ppmtable)
        if (tetat(s, t)->table) table_etat_liberer(s, tetat(s, t));
    for (const meta_page* p : s->ecran->ppmpage) {
        page_etat* pe = petat(s, p);
        if (pe->titre) mm_decr_refc(ecr_ctx(), pe->titre);
        pe->titre = 0;
    }
}

void ecran_fermer_tout(hmem h)
{
    if (!mm_est_valide(h)) return;
    {
        ecran_tenu s(h);
        ecran_pages_terminer(s.get());
        ecran_valeurs_liberer(s.get());
    }
    // The hold has ended at the brace above. The handle is tested again in case closing the pages
    // already dropped the record.
    if (mm_est_valide(h)) mm_decr_refc(ctx(), h);
}

void ecran_liberer(hmem h) { ecran_fermer_tout(h); }

void ecrans_liberer_tous()
{
    /* Each release takes its screen off the list. */
    std::vector<hmem> ouverts = ecrans_ouverts();
    for (hmem h : ouverts)
        if (mm_est_valide(h)) ecran_liberer(h);
}

const meta_ecran* ecran_ecran_defaut(const meta_comp* comp)
{
    if (!comp) return nullptr;
    // longueur is tested below, so the screens have to be prepared first.
    ecrans_preparer();
    // The first primary table with a prepared screen decides; null means the concept has no screen
    // of its own.
    for (const meta_table* t : comp->ppmtable)
        if (t->primaire && t->pmecran && t->pmecran->longueur) return t->pmecran;
    return nullptr;
}

int ecran_donnees_lire(hmem h, ecran_vue* vue)
{
    // On an invalid handle *vue is left untouched. Otherwise it receives a snapshot that later
    // changes on the screen do not update.
    if (!mm_est_valide(h)) return 0;
    auto* s = static_cast<ecran_donnees*>(mm_ptr(ctx(), h));
    *vue = {s->base, s->ecran, s->page_courante, s->fenetre_page, s->nb_pages_ouvertes};
    return 1;
}

fenetre ecran_page_fenetre(hmem h, const meta_page* page)
{
    if (!mm_est_valide(h) || !page) return 0;
    auto* s = static_cast<ecran_donnees*>(mm_ptr(ctx(), h));
    page_etat* pe = petat(s, page);
    // The window is given only while the page exists, so a value left from a closed page is not
    // handed out.
    return (pe->flags & PE_EXISTE) ? pe->fen : 0;
}

uint32_t ecran_champ_etat(hmem h, const meta_element* e)
{
    // A result of 0 can mean an invalid handle as well as a state with no bits set.
    if (!mm_est_valide(h) || !e) return 0;
    auto* s = static_cast<ecran_donnees*>(mm_ptr(ctx(), h));
    return eetat(s, e)->etat;
}

uint32_t ecran_table_etat(hmem h, const meta_table* t, uint32_t* nb)
{
    if (!mm_est_valide(h) || !t) return 0;
    auto* s = static_cast<ecran_donnees*>(mm_ptr(ctx(), h));
    // nb is written only for a valid handle and table, so the caller should set it beforehand.
    if (nb) *nb = tetat(s, t)->nb;
    return tetat(s, t)->etat;
}

int ecran_operation_disponible(hmem h, const meta_table* t, const meta_operation* op)
{
    if (!mm_est_valide(h) || !t || !op) return 0;
    ecran_tenu s(h);
    return operation_disponible(s.get(), t, op);
}

void ecran_cle_chercher(hmem h, const meta_table* t, int creer)
{
    if (!mm_est_valide(h) || !t) return;
    ecran_tenu s(h);
    // The key search has to run in the screen's base, which need not be the current one.
    base_courante_garde garde(s->base);
    table_cle_chercher(s.get(), t, creer);
}
