/*
** modeller/modelfile/nettoyage_dlg.cpp  --  the "Cleanup" and "Selective Cleanup" dialogs
**
** Cleanup lists the rules; Clean deletes at once what the chosen ones find,
** Selective Cleanup lists the candidates for review, greying those that a
** change deleted or modified meanwhile.  The automatic
** propagation stays off while the dialog is open; each Clean or Delete sets
** it from "Propagate Cleanup", and the value in force before comes back
** when the dialog closes.
**
** Interface (nettoyage.h):  nettoyage_dlg, nettoyage_selectif_dlg
** Calls:  nettoyage.cpp (rules, searches, deletion), modeller/integration (the propagation switch),
**         platform/base (dialogs, lists, wait cursor)
*/
#include "modeller/modelfile/nettoyage.h"

#include "modeller/integration/integration.h"
#include "modeller/shell/shell.h"
#include "modeller/shell/textes_meta.h"

#include "platform/base/erreur.h"
#include "platform/base/gui/attente.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/gui/fen.h"
#include "platform/base/gui/liste.h"

#include <string>
#include <vector>

namespace {

// Both dialog procedures work on one nettoyage_rec, which lives on the stack of nettoyage_dlg and
// whose address is each window's data. A row number in a list is directly an index into that
// record: into regles for the rules, into candidats and libelles for the review. The first dialog
// fills the candidates from the selected rules, then either deletes them all or puts triggers on
// them and opens the second dialog, which deletes the selected rows. Both write the global
// propagation_auto_active before they delete, and the candidates are emptied once either path is
// done.
enum : int32_t {
    DLG_NETTOYAGE = 4501, DLG_NETTOYAGE_SELECTIF = 4502,
    I_LISTE = 1, I_ANNULER = 2, I_EXECUTER = 3, I_FERMER = 4, I_TOUT = 5, I_PROPAGER = 6, I_SELECTIF = 7,
    I_TITRE_CONCEPT = 7, I_TITRE_NOM = 8,
};
/* Style of a row whose occurrence is gone. */
constexpr uint32_t STYLE_PARTI = 16;

// The dialogs are created with a pointer as their data, not a copy of the record, so what one
// dialog changes the other sees. The procedures ignore events while this is null.
nettoyage_rec* rec_de(fenetre dlg) { return reinterpret_cast<nettoyage_rec*>(fen_get_data(dlg, 0)); }

// The walk starts before the first row with -1 and stops at a negative answer; with nothing
// selected the result is empty.
std::vector<size_t> choisies(fenetre dlg)
{
    std::vector<size_t> v;
    for (int32_t i = liste_get_suivant(dlg, I_LISTE, -1); i >= 0; i = liste_get_suivant(dlg, I_LISTE, i)) v.push_back(size_t(i));
    return v;
}

void boutons_maj(fenetre dlg)
{
    const bool une = liste_get_nb_select(dlg, I_LISTE) > 0;
    dlg_enable_item(dlg, I_EXECUTER, une);
    dlg_enable_item(dlg, I_SELECTIF, une);
}

// Tied to a scope so that the wait ends on every way out, including an error raised during a
// search or a deletion.
struct attente_garde {
    wait_rec w{};
    attente_garde() { wait_init(qor_ctx(), &w); }
    ~attente_garde() { wait_exec(&w, 2); }
};

// The naming hook gives the title to show. Without a hook, or when it leaves the buffer empty, the
// concept's own nom is used; a null concept gives an empty text.
std::string concept_titre(const meta_comp* c)
{
    char t[256] = "";
    auto nommer = reinterpret_cast<bd_hook_nom>(*bdut_trap_add(qor_ctx(), BD_HOOK_NOM, nullptr, nullptr));
    if (c && nommer) nommer(qor_ctx(), t, sizeof t, BD_NOM_COMP, c, nullptr);
    return t[0] ? t : (c ? c->nom : "");
}

void nettoyer(fenetre dlg, nettoyage_rec* r)
{
    propagation_auto_active = dlg_get_porte(dlg, I_PROPAGER) ? 1 : 0;
    attente_garde attente;
    nettoyage_collecter(r, choisies(dlg));
    // nettoyage_detruire takes row numbers, so every index is listed: three candidates give 0, 1,
    // 2.
    std::vector<size_t> toutes(r->candidats.size());
    for (size_t i = 0; i < toutes.size(); ++i) toutes[i] = i;
    nettoyage_detruire(r, toutes);
    r->candidats.clear();
    r->libelles.clear();
    boutons_maj(dlg);
}

int nettoyage_proc(fenetre dlg, fen_evt* e)
{
    nettoyage_rec* r = rec_de(dlg);
    if (!r) return 0;
    switch (e->w[0]) {
    case EV_CREER:
        dlg_montrer_item(dlg, I_ANNULER, 0);
        dlg_montrer_item(dlg, I_TOUT, 0);
        dlg_montrer_item(dlg, I_PROPAGER, ii_est_nul(&r->schema) ? 0 : 1);
        // nettoyage_dlg has set the switch to 0 before creating this window, so the box starts
        // unticked.
        dlg_set_porte(dlg, I_PROPAGER, propagation_auto_active != 0);
        // The rules must exist before the list gets its row count; their texts are then asked for
        // row by row through EV_LISTE_TEXTES.
        nettoyage_regles_construire(r);
        liste_set(dlg, I_LISTE, int32_t(r->regles.size()));
        boutons_maj(dlg);
        return 1;
    case EV_LISTE_TEXTES: {
        const size_t i = size_t(e->w[2]);
        if (i < r->regles.size()) liste_add_text_str(dlg, I_LISTE, shell::chaine(r->regles[i].texte).c_str());
        return 1;
    }
    case EV_LISTE_SELECTION:
        boutons_maj(dlg);
        return 1;
    case EV_ITEM:
        switch (e->w[1]) {
        case I_EXECUTER: nettoyer(dlg, r); return 1;
        case I_SELECTIF: {
            // Carries the state of the box over to the review, which shows it in its own box.
            r->propager = dlg_get_porte(dlg, I_PROPAGER);
            // Set before the search, so the triggers go even if collecting or the review raises an
            // error. They are removed before the vectors are emptied, because rangs refers to rows
            // of those vectors.
            a_la_sortie oublier([r] {
                nettoyage_suivre_fin(r);
                r->candidats.clear();
                r->libelles.clear();
            });
            {
                // The inner block ends the wait before the modal review opens.
                attente_garde attente;
                const std::vector<size_t> regles = choisies(dlg);
                nettoyage_collecter(r, regles);
                // Comes after the search, since the triggers rely on the row of each collected
                // candidate.
                nettoyage_suivre(r, regles);
            }
            nettoyage_selectif_dlg(dlg, r);
            boutons_maj(dlg);
            return 1;
        }
        case I_FERMER: dlg_terminer(dlg); return 1;
        default: return 0;
        }
    case EV_FERMER: dlg_terminer(dlg); return 1;
    default: return 0;
    }
}

// A gone candidate may stay selected but does not count: with rows 2 and 5 selected and 2 gone,
// Delete stays enabled for 5; once 5 is gone too, it is disabled.
void selectif_boutons_maj(fenetre dlg, const nettoyage_rec* r)
{
    bool une = false;
    for (size_t i : choisies(dlg))
        if (i < r->libelles.size() && !r->libelles[i].parti) une = true;
    dlg_enable_item(dlg, I_EXECUTER, une);
}

int selectif_proc(fenetre dlg, fen_evt* e)
{
    nettoyage_rec* r = rec_de(dlg);
    if (!r) return 0;
    switch (e->w[0]) {
    case EV_CREER:
        dlg_montrer_item(dlg, I_ANNULER, 0);
        dlg_montrer_item(dlg, I_TOUT, 0);
        dlg_montrer_item(dlg, I_PROPAGER, ii_est_nul(&r->schema) ? 0 : 1);
        dlg_set_porte(dlg, I_PROPAGER, r->propager);
        liste_set(dlg, I_LISTE, int32_t(r->candidats.size()));
        // Everything starts selected, so the user reviews by deselecting what must be kept.
        for (int32_t i = 0; i < int32_t(r->candidats.size()); ++i) liste_select(dlg, I_LISTE, i, 1);
        selectif_boutons_maj(dlg, r);
        return 1;
    case EV_LISTE_COLONNES:
        liste_add_column_from_static2(dlg, I_LISTE, I_TITRE_CONCEPT, 0);
        liste_add_column_from_static2(dlg, I_LISTE, I_TITRE_NOM, 0);
        return 1;
    case EV_LISTE_TEXTES: {
        const size_t i = size_t(e->w[2]);
        if (i >= r->libelles.size()) return 1;
        const nettoyage_candidat& c = r->libelles[i];
        liste_add_text_str(dlg, I_LISTE, concept_titre(c.comp).c_str());
        // Each row gives its two texts in column order, and the style is added after each one so
        // that both cells are greyed.
        if (c.parti) liste_add_style(dlg, I_LISTE, STYLE_PARTI);
        liste_add_text_str(dlg, I_LISTE, c.libelle.c_str());
        if (c.parti) liste_add_style(dlg, I_LISTE, STYLE_PARTI);
        return 1;
    }
    case EV_LISTE_SELECTION:
        selectif_boutons_maj(dlg, r);
        return 1;
    case EV_ITEM:
        if (e->w[1] == I_EXECUTER) {
            r->propager = dlg_get_porte(dlg, I_PROPAGER);
            propagation_auto_active = r->propager ? 1 : 0;
            attente_garde attente;
            // Only a negative result, a failed transaction, closes the review; 0 deleted is a
            // normal outcome.
            if (nettoyage_detruire(r, choisies(dlg)) < 0) {
                dlg_terminer(dlg);
                return 1;
            }
            // All rows are redrawn, as a deletion can also mark candidates that were not selected.
            // Gone rows stay in the vectors, so the row numbers remain valid.
            liste_invalide(dlg, I_LISTE, -1);
            selectif_boutons_maj(dlg, r);
            return 1;
        }
        if (e->w[1] == I_FERMER) {
            dlg_terminer(dlg);
            return 1;
        }
        return 0;
    case EV_FERMER: dlg_terminer(dlg); return 1;
    default: return 0;
    }
}

}  // namespace

void nettoyage_selectif_dlg(fenetre parent, nettoyage_rec* r)
{
    fenetre dlg = 0;
    nettoyage_rec* adresse = r;
    dlg_creer2(qor_ctx(), &dlg, parent, nullptr, DLG_NETTOYAGE_SELECTIF, DLG_MODAL, &selectif_proc, sizeof adresse, &adresse);
}

void nettoyage_dlg(fenetre parent, bd_base* base, const ii* schema, const ii* projet)
{
    nettoyage_rec r;
    r.parent = parent;
    r.base = base;
    if (schema) r.schema = *schema;
    else r.schema.flags |= II_NUL;
    // Absence is recorded by the II_NUL flag, which ii_est_nul tests; for the schema it also hides
    // the propagation box.
    if (projet) r.projet = *projet;
    else r.projet.flags |= II_NUL;
    // Must be read before the switch is cleared, or the guard would restore 0.
    const int avant = propagation_auto_active;
    propagation_auto_active = 0;
    a_la_sortie remettre([&] { propagation_auto_active = avant; });
    r.propager = 0;
    fenetre dlg = 0;
    nettoyage_rec* adresse = &r;
    // The record can stay on the stack because the modal call returns only once the dialog is
    // closed.
    dlg_creer2(qor_ctx(), &dlg, parent, nullptr, DLG_NETTOYAGE, DLG_MODAL, &nettoyage_proc, sizeof adresse, &adresse);
}
