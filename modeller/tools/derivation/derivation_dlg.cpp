/*
** modeller/tools/derivation/derivation_dlg.cpp  --  the Direction Selection dialog
**
** Shown when several directions lead from the target table to the source
** table: the program's occurrence chooser on dialog 21700, one row per
** direction with its name, connectivities and child flag.  "None" is only
** offered to a function derivation inside one table, where no direction is
** a meaningful answer.
**
** Interface (derivation_int.h):  derivation_direction_dlg
*/
#include "modeller/tools/derivation/derivation_int.h"

#include "modeller/screens/occ_liste.h"

#include "platform/base/erreur.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/gui/fen.h"
#include "platform/base/str.h"
#include "platform/base/vec.h"

#include <cstddef>
#include <cstring>

using namespace drv;

namespace {

// Queries the candidate directions, turns each into display texts, and runs the modal chooser over
// fixed rows. A row carries the direction's object and its index; the index is what the columns
// read, and the cell callback uses it to fetch the prepared text. The dialog procedure adds the
// prompt and "None" to the standard chooser, and the entry function turns the outcome into a
// direction, a null direction or an error.
struct direction_ligne {
    db_objet direction;
    uint32_t indice;
};
struct direction_textes {
    std::string nom, min, max, enfant;
};
// Shared by address with the dialog procedure: aucune_permise goes in, aucune comes back as 1 when
// "None" was pressed.
struct dlg_etat {
    int aucune_permise = 0;
    int aucune = 0;
};

/* The chooser is modal: its column texts read the rows of the one open. */
const std::vector<direction_textes>* g_textes = nullptr;

// One instance per text field. The cell's value is the row's index, not the text; an index past
// the end, or no open chooser, gives an empty cell.
template <std::string direction_textes::*champ>
int cellule(contexte_module* c, char* sortie, const void* valeur)
{
    uint32_t i = 0;
    std::memcpy(&i, valeur, sizeof i);
    const std::string t = g_textes && i < g_textes->size() ? (*g_textes)[i].*champ : std::string();
    str_ncpy(c, sortie, t.c_str(), STR_TAILLE_VALEUR);
    return 1;
}

int derivation_direction_dlg_proc(fenetre dlg, fen_evt* e)
{
    auto* etat = reinterpret_cast<dlg_etat*>(fen_get_data(dlg, 0));
    if (e->w[0] == EV_CREER && etat) {
        // The standard procedure handles creation first; the prompt and the state of "None" are
        // set on top of it.
        const int r = occ_liste_dlg_proc(dlg, e);
        dlg_set_libelle(dlg, DIR_INVITE, cpt::liste_texte(LISTE_DERIVATION, 8).c_str());
        dlg_enable_item(dlg, DIR_AUCUNE, etat->aucune_permise);
        return r;
    }
    // "None" ends the dialog here without reaching the standard procedure, so the flag alone tells
    // the caller of it.
    if (e->w[0] == EV_ITEM && int32_t(e->w[1]) == DIR_AUCUNE && etat) {
        etat->aucune = 1;
        dlg_terminer(dlg);
        return 1;
    }
    return occ_liste_dlg_proc(dlg, e);
}

}  // namespace

int derivation_direction_dlg(uint32_t genre, const ii* cible, const ii* source, ii* direction)
{
    const std::vector<ii> v = derivation_directions(genre, cible, source);
    std::vector<direction_textes> textes;
    contexte_module* c = ctx();
    hmem lignes = vec_allouer(c, nullptr, 0, sizeof(direction_ligne), 16, 4);
    // Frees the row vector on every way out, including the errors raised below.
    struct liberer {
        hmem h;
        ~liberer() { vec_liberer(ctx(), h); }
    } garde{lignes};
    bd_programme* p = derivation_prog(12);
    for (uint32_t i = 0; i < v.size(); ++i) {
        ii d = v[i];
        bd_valeur nom{}, min{}, max{}, enfant{};
        void* const args[5] = {&d, &nom, &min, &max, &enfant};
        direction_textes t;
        bd_run_garde run(bd_exec_indirect(base(), p, args));
        if (bd_suivant(run.get())) {
            auto ecrire = [&](const bd_valeur& x) {
                if ((x.flags & BD_VAL_NUL) || !x.type) return std::string();
                char b[STR_TAILLE_VALEUR + 16] = "";
                to_str(c, b, x.type, bd_val(&x));
                return std::string(b);
            };
            t.nom = ecrire(nom);
            t.min = ecrire(min);
            t.max = ecrire(max);
            bool oui = false;
            if (!(enfant.flags & BD_VAL_NUL) && enfant.type) {
                uint32_t n = 0;
                // Copies no more than the type's length into a zeroed integer, so a one-byte flag
                // is read without overrunning; only zero or non-zero matters.
                std::memcpy(&n, bd_val(&enfant), std::min<size_t>(sizeof n, enfant.type->longueur));
                oui = n != 0;
            }
            t.enfant = std::string(oui ? 1 : 0, 'x');
        }
        // Added even when the program returns no row, so that textes[i] always belongs to the row
        // whose indice is i.
        textes.push_back(t);
        const direction_ligne l{d.objet, i};
        vec_inserer(c, lignes, -1, &l);
    }
    const meta_type* entier = bd_pmtype_from_nom(c, "UINT");
    // All four columns read the same UINT at this offset and differ only in their callback.
    const uint32_t decalage = uint32_t(offsetof(direction_ligne, indice));
    const occ_colonne_def colonnes[4] = {
        {0, nullptr, entier, 4, DIR_ENTETE_NOM, &cellule<&direction_textes::nom>, nullptr, decalage},
        {0, nullptr, entier, 1, DIR_ENTETE_MIN, &cellule<&direction_textes::min>, nullptr, decalage},
        {0, nullptr, entier, 1, DIR_ENTETE_MAX, &cellule<&direction_textes::max>, nullptr, decalage},
        {0, nullptr, entier, 1, DIR_ENTETE_ENFANT, &cellule<&direction_textes::enfant>, nullptr, decalage},
    };
    occ_liste_descripteur d{};
    d.base = base();
    d.flags = OCC_LISTE_FIXES | OCC_LISTE_PRESELECT | OCC_LISTE_PREMIERE;
    d.fixes = lignes;
    d.colonnes = colonnes;
    d.nb_colonnes = 4;
    dlg_etat etat;
    // Two different tables, or a copy inside one table, give 0 and leave "None" disabled.
    etat.aucune_permise = genre == DERIVATION_FONCTION && meme(*cible, *source) ? 1 : 0;
    selection_options o{};
    o.flags = SEL_UN;
    o.dialogue = DLG_DIRECTION;
    o.modal = 1;
    o.liste = DIR_LISTE;
    o.ok = DIR_OK;
    o.annuler = DIR_ANNULER;
    o.proc = &derivation_direction_dlg_proc;
    o.donnees = reinterpret_cast<intptr_t>(&etat);
    ii choisi{};
    // Points at a local vector, so it is cleared on both the normal and the throwing path;
    // otherwise it would dangle after the return.
    g_textes = &textes;
    uint32_t compte = 0;
    try {
        compte = selection_dlg(&choisi, &o, &d);
    } catch (...) {
        g_textes = nullptr;
        throw;
    }
    g_textes = nullptr;
    // Tested before the count, since "None" is a valid answer and must not be taken for a
    // cancelled dialog.
    if (etat.aucune) {
        direction->flags = II_NUL;
        return 0;
    }
    // In derivation_preparer this is raised before the named transaction opens, and erreur_traiter
    // drops the code without a message.
    if (!compte || ii_est_nul(&choisi)) raise_erreur_avec_msg(c, DERIVATION_ERR_ANNULEE);
    *direction = choisi;
    return 1;
}
