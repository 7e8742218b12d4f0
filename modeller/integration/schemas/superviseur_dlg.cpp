/*
** modeller/integration/schemas/superviseur_dlg.cpp  --  Tools > Supervisor...: a schema window's preferences
**
** Each operation is controlled (refused) or reported, never both; the two
** switches are offered only while some operation asks for them.  Cancel
** puts back what the dialog opened with.  Turning the impact report on asks
** once for its file; a file dialog cancelled leaves the report off.
**
** Interface (superviseur.h):  superviseur_dlg
** Calls:  modeller/integration/schemas (the supervisor's state), platform/base (dialogs, lists, streams)
*/
#include "modeller/integration/schemas/superviseur.h"
#include "modeller/integration/schemas/schemas_int.h"

#include "modeller/diagram/diagramme.h"

#include "platform/base/erreur.h"
#include "platform/base/es.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/gui/fen.h"
#include "platform/base/gui/liste.h"

namespace {

// OK and Cancel are items 1 and 2, tested as plain numbers in proc. The I_TITRE_ items are read
// for the texts of the list's headings.
enum : int32_t {
    I_LISTE = 8, I_CONTROLE = 3, I_RAPPORT = 4, I_INTEGRITE = 9, I_IMPACT = 10,
    I_TITRE_OPERATION = 11, I_TITRE_CONTROLE = 12, I_TITRE_RAPPORT = 13,
};

// e is the window's live state, which the clicks change at once; avant is its value at opening,
// copied back on Cancel or when the dialog is closed.
struct dialogue {
    superviseur_etat* e = nullptr;
    superviseur_etat avant;
};

// Null until EV_CREER has stored the pointer in slot 0, hence the tests of d in proc.
dialogue* de(fenetre dlg) { return reinterpret_cast<dialogue*>(fen_get_data(dlg, 0)); }

bool une_ligne(const superviseur_etat& e, bool controle)
{
    for (const superviseur_ligne& l : e.lignes)
        if (controle ? l.controle : l.rapport) return true;
    return false;
}

/* The switches follow what the rows ask for; the selection's boxes show its rows. */
void cases(fenetre dlg, dialogue* d)
{
    superviseur_etat& e = *d->e;
    const bool c = une_ligne(e, true), r = une_ligne(e, false);
    // With no row left asking for it, a switch goes off as well as grey. Setting a row again
    // enables the switch but leaves it off until it is pressed.
    if (!c) e.controle = 0;
    if (!r) e.rapport = 0;
    dlg_enable_item(dlg, I_INTEGRITE, c);
    dlg_enable_item(dlg, I_IMPACT, r);
    dlg_set_porte(dlg, I_INTEGRITE, e.controle ? 1 : 0);
    dlg_set_porte(dlg, I_IMPACT, e.rapport ? 1 : 0);
    int32_t nb = liste_get_nb_select(dlg, I_LISTE);
    // False from the start for an empty selection; starting at true would show both boxes checked
    // with no row behind them.
    bool tous_c = nb > 0, tous_r = nb > 0;
    for (int32_t l = liste_get_suivant(dlg, I_LISTE, -1); l >= 0; l = liste_get_suivant(dlg, I_LISTE, l)) {
        tous_c = tous_c && e.lignes[size_t(l)].controle;
        tous_r = tous_r && e.lignes[size_t(l)].rapport;
    }
    dlg_enable_item(dlg, I_CONTROLE, nb > 0);
    dlg_enable_item(dlg, I_RAPPORT, nb > 0);
    dlg_set_porte(dlg, I_CONTROLE, tous_c ? 1 : 0);
    dlg_set_porte(dlg, I_RAPPORT, tous_r ? 1 : 0);
}

// Setting one kind clears the other, which keeps the two from being set together. Clearing one
// leaves the other alone, so a row may have neither.
void poser(superviseur_ligne& l, bool controle, bool oui)
{
    if (controle) {
        l.controle = oui;
        if (oui) l.rapport = 0;
    } else {
        l.rapport = oui;
        if (oui) l.controle = 0;
    }
}

// Column 0 is the text, 1 is control and 2 is report. For a row with rapport = 1, a click in
// column 1 gives controle = 1 and rapport = 0; a second click there gives 0 and 0.
void clic(fenetre dlg, dialogue* d, int32_t ligne, int32_t colonne)
{
    if (ligne < 0 || size_t(ligne) >= d->e->lignes.size() || colonne < 1 || colonne > 2) return;
    superviseur_ligne& l = d->e->lignes[size_t(ligne)];
    const bool controle = colonne == 1;
    /* A cell of the other kind set is cleared; otherwise the cell toggles. */
    poser(l, controle, controle ? (l.rapport || !l.controle) : (l.controle || !l.rapport));
    liste_invalide(dlg, I_LISTE, ligne);
    cases(dlg, d);
}

// Gives the box's new state to the selected rows. The box is read first, because cases sets it
// again from the rows.
void case_lignes(fenetre dlg, dialogue* d, bool controle)
{
    const bool oui = dlg_get_porte(dlg, controle ? I_CONTROLE : I_RAPPORT) != 0;
    for (int32_t l = liste_get_suivant(dlg, I_LISTE, -1); l >= 0; l = liste_get_suivant(dlg, I_LISTE, l))
        poser(d->e->lignes[size_t(l)], controle, oui);
    liste_invalide(dlg, I_LISTE);
    cases(dlg, d);
}

/* OK: the impact report's traps and its file. */
void valider(dialogue* d)
{
    superviseur_etat& e = *d->e;
    if (e.rapport && superviseur_fichier().empty()) {
        es_flux f{};
        std::string nom = cpt::liste_texte(SUPERVISEUR_LISTE_TEXTES, 6);
        std::string invite = cpt::liste_texte(SUPERVISEUR_LISTE_TEXTES, 7);
        if (es_ouvrir2(qor_ctx(), nullptr, &f, ES_FICHIER, ES_F_DEMANDER, nom.c_str(), invite.c_str()) == 0) {
            superviseur_fichier_poser(es_get_nom(&f));
            es_ecrire_str(qor_ctx(), &f, "");
            // The name was set before the close could report a failure. It is taken back here, and
            // the test below then turns the report off, as it does when the open did not succeed.
            if (es_fermer2(qor_ctx(), &f) == ES_ECHEC) superviseur_fichier_poser(nullptr);
        }
        if (superviseur_fichier().empty()) e.rapport = 0;
    }
    superviseur_rapport_activer(e.rapport ? 1 : 0);
}

int proc(fenetre dlg, fen_evt* ev)
{
    dialogue* d = de(dlg);
    switch (ev->w[0]) {
    case EV_CREER:
        // w[1] points to the parameter given to dlg_creer2, itself a dialogue pointer, so one
        // dereference yields the dialogue.
        if (ev->w[1]) {
            d = *reinterpret_cast<dialogue* const*>(ev->w[1]);
            fen_set_data(dlg, 0, intptr_t(d));
        }
        if (!d) return 1;
        // The list gets its row count here; the cells are asked for later, one row at a time,
        // through EV_LISTE_TEXTES.
        liste_set(dlg, I_LISTE, int32_t(d->e->lignes.size()));
        cases(dlg, d);
        return 1;
    case EV_LISTE_COLONNES:
        // The order of the columns gives the numbers that clic tests, and the cells of
        // EV_LISTE_TEXTES must follow it. The third column starts where the second ends: 300 + 56
        // = 356.
        liste_add_column(dlg, I_LISTE, 0, 300, 0, dlg_libelle(dlg, I_TITRE_OPERATION).c_str());
        liste_add_column(dlg, I_LISTE, 300, 56, LISTE_COL_COCHE, dlg_libelle(dlg, I_TITRE_CONTROLE).c_str());
        liste_add_column(dlg, I_LISTE, 356, 56, LISTE_COL_COCHE, dlg_libelle(dlg, I_TITRE_RAPPORT).c_str());
        return 1;
    case EV_LISTE_TEXTES: {
        if (!d) return 1;
        size_t l = size_t(ev->w[2]);
        if (l >= d->e->lignes.size()) return 1;
        liste_add_text_str(dlg, I_LISTE, d->e->lignes[l].texte.c_str());
        liste_add_text_bool(dlg, I_LISTE, d->e->lignes[l].controle ? 1 : 0);
        liste_add_text_bool(dlg, I_LISTE, d->e->lignes[l].rapport ? 1 : 0);
        return 1;
    }
    case EV_LISTE_SELECTION:
        if (d) cases(dlg, d);
        return 1;
    case EV_LISTE_CLIC:
        if (d) clic(dlg, d, int32_t(ev->w[2]), int32_t(ev->w[3]));
        return 1;
    case EV_ITEM:
        if (!d) return dlg_defaut(dlg, ev);
        switch (ev->w[1]) {
        case 1:
            valider(d);
            dlg_terminer(dlg);
            return 1;
        case 2:
            *d->e = d->avant;
            dlg_terminer_code(dlg, ERR_ANNULE);
            return 1;
        case I_CONTROLE: case_lignes(dlg, d, true); return 1;
        case I_RAPPORT: case_lignes(dlg, d, false); return 1;
        case I_INTEGRITE:
            // cases puts this back to 0 when no row asks for control.
            d->e->controle = dlg_get_porte(dlg, I_INTEGRITE) ? 1 : 0;
            cases(dlg, d);
            return 1;
        case I_IMPACT:
            d->e->rapport = dlg_get_porte(dlg, I_IMPACT) ? 1 : 0;
            cases(dlg, d);
            return 1;
        default: return dlg_defaut(dlg, ev);
        }
    case EV_FERMER:
        // The edits went straight into the live state, so closing has to undo them as Cancel does.
        if (d) *d->e = d->avant;
        return dlg_defaut(dlg, ev);
    default:
        return dlg_defaut(dlg, ev);
    }
}

}  // namespace

void superviseur_dlg(fen_repres* f)
{
    if (!f || !f->base || ii_est_nul(&f->repres)) return;
    // The creation returns nothing, so the state is looked up again; if there is still none, no
    // dialog opens.
    if (!superviseur_etat_de(f->base, &f->repres)) superviseur_etat_creer(f);
    superviseur_etat* e = superviseur_etat_de(f->base, &f->repres);
    if (!e) return;
    dialogue d;
    d.e = e;
    d.avant = *e;
    dialogue* p = &d;
    fenetre dlg = 0;
    // d and p are locals of this function: the dialog must stay modal, since it keeps a pointer to
    // d while it runs.
    dlg_creer2(qor_ctx(), &dlg, f->fenetre, nullptr, SUPERVISEUR_DLG, DLG_MODAL, &proc, sizeof p, &p);
}
