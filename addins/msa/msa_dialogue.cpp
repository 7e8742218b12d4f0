/*
** addins/msa/msa_dialogue.cpp  --  the main dialog: options, statements and the rules that enable its items
**
** A box that its statement disables shows unchecked while its option word
** keeps its value, so that selecting the statement again shows the box as
** the user left it.
*/
#include "addins/common/depot_lire.h"
#include "addins/common/portee_dlg.h"
#include "addins/msa/msa_int.h"

#include "platform/base/gui/dlg.h"
#include "platform/base/gui/fen.h"
#include "platform/base/gui/liste.h"

#include <cstdlib>
#include <cstring>

namespace {

enum : int32_t {
    IT_GENERER = 1, IT_ANNULER = 2, IT_DEFAUT = 4, IT_PORTEE = 5, IT_VALIDER = 6, IT_LISTE = 8, IT_MODELE = 9,
    IT_RI = 33, IT_CASCADE_MAJ = 34, IT_CASCADE_EFF = 35, IT_TEMPORAIRES = 38,
};

/* The option word of each check box. */
int mot_de(int32_t item)
{
    // Items 21 to 26 map in sequence to words 6 to 11, so item 24 gives 6 + (24 - 21) = 9. The two
    // cascade boxes cross over: item 34 reads word 18 and item 35 word 17. An item without a box
    // of its own, such as the choices 10 to 12, gives -1.
    switch (item) {
    case 15: return 3;
    case 16: return 5;
    case 17: return 4;
    case 18: return 2;
    case 21: case 22: case 23: case 24: case 25: case 26: return 6 + (item - 21);
    case 29: return 12;
    case 30: return 13;
    case 33: return 16;
    case 34: return 18;
    case 35: return 17;
    case 38: return 19;
    default: return -1;
    }
}

// Must list only items for which mot_de has a word: msa_options_defaut uses the result as an index
// without testing for -1.
const int32_t CASES[] = {15, 16, 17, 18, 21, 22, 23, 24, 25, 26, 29, 30, 33, 34, 35, 38};

msa_dialogue* dialogue_de(fenetre dlg) { return reinterpret_cast<msa_dialogue*>(fen_get_data(dlg, 0)); }

// Reads a list of lists: each entry of d->liste is the number of another string list, whose
// entries have the form "name,value". An entry without a comma gets the value 0. The order of
// reading fixes both the row in the list box and the index that the INSTR_ constants refer to.
void instructions_charger(msa_dialogue* d)
{
    d->instructions = new std::vector<msa_instruction>;
    for (const std::string& l : msa_liste(d->liste)) {
        for (const std::string& e : msa_liste(uint32_t(std::atoi(l.c_str())))) {
            msa_instruction i{};
            size_t v = e.find(',');
            std::string nom = e.substr(0, v);
            // Copies one byte less than the array holds; the terminator comes from the zeroed
            // msa_instruction, and a longer name is cut.
            std::strncpy(i.nom, nom.c_str(), sizeof i.nom - 1);
            i.valeur = v == std::string::npos ? 0 : std::atoi(e.c_str() + v + 1);
            d->instructions->push_back(i);
        }
    }
}

bool choisie(const msa_dialogue* d, int i)
{
    return d->instructions && i < int(d->instructions->size()) && (*d->instructions)[size_t(i)].choisie;
}

// Does nothing when the enabled state is already right, unless `forcer` is set. The mark is
// derived from the state and the option word, and the word itself is never written here. Items 10
// to 12 have no word, so only their enabled state changes.
void item_regler(fenetre dlg, msa_dialogue* d, int32_t item, int actif, bool forcer = false)
{
    if (dlg_est_actif_item(dlg, item) == actif && !forcer) return;
    dlg_enable_item(dlg, item, actif);
    int m = mot_de(item);
    if (m >= 0) dlg_set_porte(dlg, item, actif && d->options->mot[m]);
}

// Derives the state of every dependent item from the selected statements and from word 16; it can
// be called again at any time after the options and statements are loaded.
void msa_dlg_activer(fenetre dlg, msa_dialogue* d)
{
    bool t = choisie(d, INSTR_TABLE), i = choisie(d, INSTR_INDEX), r = choisie(d, INSTR_RELATION);
    bool a = false;
    if (d->instructions)
        for (const msa_instruction& x : *d->instructions) a = a || x.choisie;
    for (int32_t it : {10, 11, 12}) item_regler(dlg, d, it, t);
    for (int32_t it : {15, 16, 17, 18}) item_regler(dlg, d, it, i);
    for (int32_t it : {21, 22, 23, 24, 25, 26, 29, 30}) item_regler(dlg, d, it, t);
    item_regler(dlg, d, IT_RI, r);
    bool ri = d->options->mot[16] != 0;
    // Forced while word 16 is set, so that the marks are drawn again from words 18 and 17 even if
    // the enabled state stays the same. With the relation statement unselected, r && ri is 0 and
    // both boxes show unchecked, though their words remain.
    for (int32_t it : {IT_CASCADE_MAJ, IT_CASCADE_EFF}) item_regler(dlg, d, it, r && ri, ri);
    item_regler(dlg, d, IT_TEMPORAIRES, a);
}

void msa_dlg_init(fenetre dlg, msa_dialogue* d)
{
    int base = g_msa.base != nullptr;
    dlg_enable_item(dlg, IT_VALIDER, base);
    dlg_enable_item(dlg, IT_GENERER, base);
    /* The scope is always the whole schema. */
    dlg_enable_item(dlg, IT_PORTEE, 0);
    std::string nom;
    // Without a calling window or a database, the schema, project and target keep their initial
    // values and the model label is empty.
    if (g_msa.appelant && base) {
        d->schema = g_msa.appelant->repres;
        d->projet = J(d->schema, A("repres_velq", "le_projet"));
        d->sgbd = J(d->schema, A("repres_velq", "le_sgbd"));
        nom = T(d->schema, A("repres_velq", "s_nom_local"));
    }
    dlg_set_libelle(dlg, IT_MODELE, nom.c_str());
    d->liste = MSA_LISTE_INSTRUCTIONS;
    d->options = new msa_options{};
    instructions_charger(d);
    // The rows must exist before msa_options_defaut selects them, and the statements must be
    // loaded before they can be counted.
    liste_set(dlg, IT_LISTE, int32_t(d->instructions->size()));
    // Without a database an empty scope is allocated, so that d->portee_ always points to
    // something when the dialog is destroyed.
    d->portee_ = base ? portee_creer(g_msa.base, d->schema) : new portee;
    msa_options_defaut(dlg, d);
}

// Releases what msa_dlg_init allocated. The msa_dialogue itself is a local variable of addins_main
// and is not freed here.
void msa_dlg_detruire(msa_dialogue* d)
{
    delete d->options;
    delete d->instructions;
    portee_liberer(d->portee_);
    d->options = nullptr;
    d->instructions = nullptr;
    d->portee_ = nullptr;
}

// Cases that leave the switch by `break` go on to msa_dlg_activer, since a changed word may enable
// or disable other items. Defaults return directly because msa_options_defaut has already made
// that call.
void msa_dlg_commande(fenetre dlg, msa_dialogue* d, int32_t item)
{
    msa_options* o = d->options;
    switch (item) {
    case IT_GENERER: msa_generer(d, dlg); break;
    case IT_ANNULER: dlg_terminer(dlg); return;
    case IT_DEFAUT: msa_options_defaut(dlg, d); return;
    case IT_VALIDER: msa_valider(d, dlg); break;
    case IT_PORTEE: {
        portee_dlg_poser(g_msa.ctx, g_msa.module, g_msa.base, g_msa.bloc->services);
        portee* p = d->portee_;
        fenetre f = 0;
        // The data passed is the address of the pointer with the pointer's size, so the scope
        // dialog works on the scope held by d->portee_.
        dlg_creer2(g_msa.ctx, &f, dlg, g_msa.module, DLG_PORTEE_SCHEMAS, DLG_MODAL, &portee_dlg_exec, sizeof p, &p);
        break;
    }
    // Word 1 keeps the item number of the choice itself, 10, 11 or 12, not a 0 or 1.
    case 10: case 11: case 12: o->mot[1] = item; break;
    case IT_RI:
        o->mot[16] = dlg_get_porte(dlg, item);
        break;
    default: {
        int m = mot_de(item);
        if (m < 0) return;
        o->mot[m] = dlg_get_porte(dlg, item);
        break;
    }
    }
    msa_dlg_activer(dlg, d);
}

}  // namespace

void msa_options_defaut(fenetre dlg, msa_dialogue* d)
{
    msa_options* o = d->options;
    std::memset(o, 0, sizeof *o);
    o->mot[1] = 10;
    for (int m = 2; m <= 13; ++m) o->mot[m] = 1;
    o->mot[16] = o->mot[17] = o->mot[18] = 1;
    o->mot[19] = 0;
    o->mot[20] = 1;
    dlg_set_choix(dlg, 10, 12, 10);
    // Marks are set directly because item_regler skips an item whose enabled state does not
    // change: a box the user unchecked under a statement that stayed selected would otherwise
    // remain unchecked.
    for (int32_t it : CASES) dlg_set_porte(dlg, it, o->mot[mot_de(it)] && dlg_est_actif_item(dlg, it));
    for (size_t i = 0; i < d->instructions->size(); ++i) {
        (*d->instructions)[i].choisie = 1;
        liste_select(dlg, IT_LISTE, int32_t(i), 1);
    }
    /* Every statement is selected again: there is something to generate. */
    if (g_msa.base) dlg_enable_item(dlg, IT_GENERER, !d->instructions->empty());
    msa_dlg_activer(dlg, d);
    for (int32_t it : CASES) dlg_set_porte(dlg, it, o->mot[mot_de(it)] && dlg_est_actif_item(dlg, it));
}

int msa_dlg_exec(fenetre dlg, fen_evt* e)
{
    msa_dialogue* d = dialogue_de(dlg);
    switch (e->w[0]) {
    case EV_CREER:
        g_msa.no_relation = 0;
        msa_dlg_init(dlg, d);
        return 1;
    case EV_ITEM:
        msa_dlg_commande(dlg, d, int32_t(e->w[1]));
        return 1;
    case EV_FERMER:
        dlg_terminer(dlg);
        return 1;
    case EV_DETRUIRE:
        msa_dlg_detruire(d);
        return 1;
    case EV_LISTE_COLONNES:
        if (e->w[1] != IT_LISTE) return 0;
        liste_add_column(dlg, IT_LISTE, int32_t(e->w[2]), 400, 0, "");
        return 1;
    case EV_LISTE_TEXTES: {
        if (e->w[1] != IT_LISTE) return 0;
        size_t l = size_t(e->w[2]);
        liste_add_text_str(dlg, IT_LISTE, l < d->instructions->size() ? (*d->instructions)[l].nom : "");
        return 1;
    }
    // Reads the whole selection again instead of following single changes, then enables the
    // generate button only if at least one row is selected. Without a database the button stays as
    // msa_dlg_init left it, disabled.
    case EV_LISTE_SELECTION: {
        if (e->w[1] != IT_LISTE) return 0;
        bool une = false;
        for (size_t i = 0; i < d->instructions->size(); ++i) {
            (*d->instructions)[i].choisie = liste_est_select(dlg, IT_LISTE, int32_t(i)) ? 1 : 0;
            une = une || (*d->instructions)[i].choisie;
        }
        if (g_msa.base) dlg_enable_item(dlg, IT_GENERER, une);
        msa_dlg_activer(dlg, d);
        return 1;
    }
    default:
        return 0;
    }
}
