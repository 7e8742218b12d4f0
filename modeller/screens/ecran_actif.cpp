/*
** modeller/screens/ecran_actif.cpp  --  which object screen is the active one, and what it has selected
**
** The shell answers "which object screen is open in front" (a report's scope,
** the dictionary sync's selection) from what the engine tells it: the page
** dialog last created, brought forward or activated.  A page that stops being
** the active window keeps its place: the user went to a menu or a dialog to
** act on what the screen shows.  When that page's dialog or its screen goes,
** the front page of the screen opened last takes its place, or none.
**
** Interface (ecran.h, ecran_int.h):  ecran_actif_noter, ecran_actif_quitter,
**     ecran_selection_lire, ecrans_notices_fonte
*/
#include "modeller/screens/ecran_meta.h"

#include "modeller/shell/valeur_afficher.h"

#include <algorithm>

namespace {

contexte_module* ctx() { return ecr_ctx(); }

/* The screen's number: its record's place in the meta-model's screens. */
uint32_t numero_de(const ecran_donnees* s)
{
    ecran_meta* em = meta_etat();
    if (!em || !em->mm || !s->ecran) return 0;
    return meta_ind_base(em->mm, meta_classe_de<meta_ecran>::index, s->ecran);
}

bool ouvert(hmem h)
{
    const auto& v = ecrans_ouverts();
    return h && std::find(v.begin(), v.end(), h) != v.end();
}

/* A page dialog of the screen other than `partante`, its current one first. */
fenetre page_restante(ecran_donnees* s, fenetre partante)
{
    auto existe = [&](const meta_page* p) {
        page_etat* pe = petat(s, p);
        return (pe->flags & PE_EXISTE) && pe->fen != partante && fen_existe(pe->fen);
    };
    if (s->page_courante && existe(s->page_courante)) return petat(s, s->page_courante)->fen;
    for (const meta_page* p : s->ecran->ppmpage)
        if (existe(p)) return petat(s, p)->fen;
    return 0;
}

}  // namespace

void ecran_actif_noter(ecran_donnees* s, fenetre page)
{
    if (!page || (s->etat & EC_LIBERER)) return;
    ecran_actif_poser(page, numero_de(s));
}

void ecran_actif_quitter(fenetre partante)
{
    fenetre f = 0;
    if (ecran_actif_trouver(&f, nullptr) && f != partante && ouvert(page_ecran(f))) return;
    const auto& v = ecrans_ouverts();
    for (auto it = v.rbegin(); it != v.rend(); ++it) {
        if (!mm_est_valide(*it)) continue;
        auto* s = static_cast<ecran_donnees*>(mm_ptr(ctx(), *it));
        if (s->etat & EC_LIBERER) continue;
        if (fenetre p = page_restante(s, partante)) {
            ecran_actif_poser(p, numero_de(s));
            return;
        }
    }
    ecran_actif_poser(0, 0);
}

uint32_t ecran_selection_lire(fenetre page, hmem vecteur)
{
    hmem h = page_ecran(page);
    if (!h || !vecteur) return 0;
    ecran_tenu s(h);
    uint32_t ajoutes = 0;
    auto present = [&](const ii& o) {
        for (uint32_t k = 0, n = vec_get_nb(ctx(), vecteur); k < n; ++k)
            if (static_cast<const ii*>(vec_get_ptr(ctx(), vecteur, k))->objet == o.objet) return true;
        return false;
    };
    for (const meta_table* t : s->ecran->ppmtable)
        for (const meta_element* e : t->ppmelement) {
            if (genre_element(e) != GENRE_LISTE || !e->pmrubrique || !e->pmtable) continue;
            /* A list's selected rows are its own table's current occurrences, those it shows. */
            auto* z = static_cast<zone_liste*>(zone(s.get(), e));
            if (!z->lignes) continue;
            for (ii o : table_occs(s.get(), e->pmtable)) {
                db_objet x = o.objet;
                if (ii_est_nul(&o) || vec_trouver(ctx(), z->lignes, &x) < 0 || present(o)) continue;
                vec_inserer(ctx(), vecteur, -1, &o);
                ++ajoutes;
            }
        }
    return ajoutes;
}

void ecrans_notices_fonte(bd_base* base, const fonte* police)
{
    std::vector<hmem> ouverts = ecrans_ouverts();
    for (hmem h : ouverts) {
        if (!mm_est_valide(h)) continue;
        ecran_tenu s(h);
        if (s->base != base || (s->etat & EC_LIBERER)) continue;
        for (const meta_page* p : s->ecran->ppmpage) {
            page_etat* pe = petat(s.get(), p);
            if (!(pe->flags & PE_EXISTE) || !fen_existe(pe->fen)) continue;
            for (const meta_item* i : p->ppmitem)
                if (genre_item(i) == GENRE_NOTICE && dlg_item_existe(pe->fen, int32_t(i->no_item)))
                    dlg_set_notice_fonte(pe->fen, int32_t(i->no_item), police);
        }
    }
}
