/*
** targets/ora/ora_pages.cpp  --  qor_ora's hooks on the wizards' pages
**
** The first forward page gains an "Enable/Disable" mode: ten statement
** rows (enable, then disable, of primary, unique and foreign keys, checks
** and triggers) replace the kinds to generate, and the library's hook
** writes them instead of the drop and create passes.  The options page
** carries the parallel and comment options, the scope page the sequences
** (a class of its own, listed per owner on the host's rows),
** and the reverse and synchronisation pages the dictionary-view family.
** Every procedure also runs with dialog 0 when a command has no windows:
** it then sets its defaults in the descriptor and touches no item.
**
** Interface (ora_int.h):  ora_main_forward_proc, ora_forward_proc, ora_user_scope_proc,
**                         ora_reverse_proc, ora_synchro_proc, ora_enable_disable_gen
*/
#include "targets/ora/ora_int.h"

#include "platform/base/gui/dlg.h"
#include "platform/base/gui/fen.h"
#include "platform/base/gui/liste.h"
#include "platform/base/gui/menu.h"
#include "platform/base/vec.h"
#include "platform/base/sys_str.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Numbers recur from one dialog to another: 6 is I_DETRUIRE, I_PHYSIQUE or I_ALIAS depending on
// the page. A procedure must therefore test only the names of its own dialog.
enum : int32_t {
    /* 21670 */
    I_CREER = 5, I_DETRUIRE = 6, I_DETRUIRE_CREER = 7, I_ETAT = 8, I_LISTE = 11, I_COCHER = 12, I_DECOCHER = 13,
    /* 21682 */
    I_PHYSIQUE = 6, I_DEFAUTS = 7, I_PAR_TABLE = 15, I_PAR_CONCEPT = 16, I_DEFAUT = 21, I_PARALLELE = 22,
    I_COMMENTAIRES = 23,
    /* 21673: the user-scope page (its classes and sequences: cible_classes_refaire, cible_sequences_construire) */
    I_TEMPORAIRES = 16, I_COLONNES_TEMP = 23,
    /* 21683 */
    I_ALIAS = 6, I_REV_DEFAUT = 14, I_REV_PHYSIQUE = 15, I_REV_DEFAUTS = 16, I_REV_COMMENTAIRES = 17,
    // The family items must stay consecutive, because famille_item subtracts I_FAMILLE_0 to get
    // the family number.
    I_FAMILLE_0 = 20, I_FAMILLE_2 = 22,
    /* 21684 */
    I_SYNCHRO_DEFAUT = 19, I_RECREER = 25,
};
constexpr uint32_t LISTE_ETATS = 21693;
// The order must match each half of GABARITS_ETAT, since row r takes kind r % 5 and template r.
// Row 7 gives 7 % 5 = 2, the foreign key, with "disable_fk".
constexpr int32_t GENRES_ETAT[5] = {CIBLE_CLE_PRIMAIRE, CIBLE_CLE_UNIQUE, CIBLE_CLE_ETRANGERE, CIBLE_CHECK, CIBLE_TRIGGER};
const char* const GABARITS_ETAT[ORA_NB_LIGNES_ETAT] = {
    "enable_pk", "enable_ak", "enable_fk", "enable_check", "enable_trigger",
    "disable_pk", "disable_ak", "disable_fk", "disable_check", "disable_trigger",
};
// Bits 0 to 24, one for each kind number.
constexpr uint32_t TOUS_GENRES = (1u << 25) - 1;
/* Reverse conditions of word 119. */
enum : uint32_t { REV_C_ALIAS = 0x1, REV_C_PHYSIQUE = 0x2, REV_C_DEFAUTS = 0x4, REV_C_COMMENTAIRES = 0x8 };

// Does nothing without a dialog or when the page lacks the item, so callers can set defaults
// without testing either.
void cocher(fenetre dlg, int32_t item, int etat)
{
    if (dlg && dlg_item_existe(dlg, item)) dlg_set_porte(dlg, item, etat);
}
void activer(fenetre dlg, int32_t item, int etat)
{
    if (dlg && dlg_item_existe(dlg, item)) dlg_enable_item(dlg, item, etat);
}
// Sends the page an activation event after a change of mode, selection or checks; every other word
// of the event is zero.
void envoyer_activation(fenetre dlg)
{
    if (!dlg) return;
    fen_evt e{};
    e.w[0] = EV_ACTIVER;
    fm_send(dlg, &e);
}

bool ligne_enable(const ora_descripteur* o, int32_t r) { return r < o->nb_enable; }
// Returns a reference, so callers change the stored mask in place. The two masks use the same bit
// for a kind, which is why the row must choose between them.
uint32_t& masque_de(ora_descripteur* o, int32_t r) { return ligne_enable(o, r) ? o->enable_mask : o->disable_mask; }

/* Word 488: the Next button is enabled while a statement of the rows' kinds is checked. */
void mettre_a_jour(ora_descripteur* o)
{
    // The masks also carry bits for kinds that have no row. Without the filter by
    // statement_kind_mask, the result would stay true after every row had been unchecked.
    o->d.gen_other_ready = ((o->enable_mask | o->disable_mask) & o->statement_kind_mask) != 0;
}

// Lays out rows 0 to 4 as enable and 5 to 9 as disable, each half in GENRES_ETAT order. It must
// run before anything reads statement_kinds or calls mettre_a_jour.
void remplir_lignes(ora_descripteur* o)
{
    // Slots beyond the ten rows stay at -1, the free mark.
    for (int16_t& k : o->statement_kinds) k = -1;
    for (int32_t r = 0; r < ORA_NB_LIGNES_ETAT; ++r) o->statement_kinds[r] = int16_t(GENRES_ETAT[r % 5]);
    o->nb_enable = 5;
    o->nb_disable = ORA_NB_LIGNES_ETAT - o->nb_enable;
    o->statement_kind_mask = 0;
    for (int32_t k : GENRES_ETAT) o->statement_kind_mask |= cible_bit(k);
    // The masks start from nearly all kinds rather than from the rows' five; the extra bits have
    // no row and do not count in mettre_a_jour.
    uint32_t tous = TOUS_GENRES & ~(cible_bit(CIBLE_COLONNE) | cible_bit(CIBLE_INDEX_2) | cible_bit(CIBLE_INDEX_3));
    o->enable_mask = o->disable_mask = tous;
}

/* The host's kind list of page 1, from the create mask. */
void genres_page1(cible_descripteur* d)
{
    // The list is rebuilt from zero, in kind order, and stops at 32 entries. A kind needs both its
    // bit in gen_flags and a creer entry in delta_table.
    d->nb_genres_page1 = 0;
    for (int32_t k = 0; k < CIBLE_NB_LIGNES_DELTA && d->nb_genres_page1 < 32; ++k)
        if (k != CIBLE_COLONNE && k != CIBLE_INDEX_2 && k != CIBLE_INDEX_3 && (d->gen_flags & cible_bit(k)) && d->delta_table[k].creer)
            d->genres_page1[d->nb_genres_page1++] = k;
}

// Builds a row's label by putting the kind's word in place of the first %0 of a library string.
// String 0 serves the enable rows and string 1 the disable rows, so row 7 takes string 1 with the
// foreign key word.
std::string texte_ligne(cible_descripteur* d, int32_t r)
{
    ora_descripteur* o = ora_de(d);
    // Starts empty, so a read that stores nothing yields an empty label. A string without %0 is
    // shown as it stands.
    char f[128] = "";
    sys_get_str_ind2(d->ctx, d->lib_handle, f, sizeof f, LISTE_ETATS, ligne_enable(o, r) ? 0 : 1);
    std::string mot = cible_mot(d, o->statement_kinds[r]);
    std::string t = f;
    size_t p = t.find("%0");
    if (p != std::string::npos) t.replace(p, 2, mot);
    return t;
}

void famille_item(cible_descripteur* d, fenetre dlg, int32_t item)
{
    // Item 21 gives family 1. The descriptor is updated even without a dialog; only the radio
    // buttons depend on one.
    ora_famille_choisir(d, item - I_FAMILLE_0);
    if (dlg && dlg_item_existe(dlg, item)) dlg_set_choix(dlg, I_FAMILLE_0, I_FAMILLE_2, item);
}

/* Live: family 0 chosen; offline: the family radios are off. */
void familles_defaut(cible_descripteur* d, fenetre dlg)
{
    // Offline, the family already held in the descriptor is left unchanged.
    bool live = (d->options & CIBLE_OPT_LIVE) != 0;
    if (live) famille_item(d, dlg, I_FAMILLE_0);
    for (int32_t i = I_FAMILLE_0; i <= I_FAMILLE_2; ++i) activer(dlg, i, live);
}

}  // namespace

int32_t ora_main_forward_proc(cible_descripteur* d, fenetre dlg, fen_evt* e)
{
    ora_descripteur* o = ora_de(d);
    switch (e->w[0]) {
    case EV_CREER:
        // The rows come first: mettre_a_jour needs the masks and statement_kind_mask that this
        // call fills.
        remplir_lignes(o);
        d->gen_other_fn = ora_enable_disable_gen;
        mettre_a_jour(o);
        return 0;
    case EV_ITEM:
        switch (e->w[1]) {
        case I_CREER:
        case I_DETRUIRE:
        case I_DETRUIRE_CREER:
            // Leaves enable/disable mode. The loop only adds bits, so kinds with a creer entry
            // that had been switched off come back, and other bits already set remain.
            d->gen_other_pass = 0;
            for (int32_t k = 0; k < CIBLE_NB_LIGNES_DELTA; ++k)
                if (k != CIBLE_COLONNE && k != CIBLE_INDEX_2 && k != CIBLE_INDEX_3 && d->delta_table[k].creer)
                    d->gen_flags |= cible_bit(k);
            // Must follow the loop above, because it reads gen_flags; the list length below then
            // comes from its count.
            genres_page1(d);
            if (dlg) liste_set(dlg, I_LISTE, d->nb_genres_page1);
            envoyer_activation(dlg);
            return 0;
        case I_ETAT:
            d->gen_other_pass = 1;
            // Entering the mode checks every row again, whatever was unchecked on an earlier
            // visit. The list then has 5 + 5 = 10 rows.
            o->enable_mask |= TOUS_GENRES;
            o->disable_mask |= TOUS_GENRES;
            if (dlg) liste_set(dlg, I_LISTE, o->nb_enable + o->nb_disable);
            mettre_a_jour(o);
            envoyer_activation(dlg);
            return 0;
        case I_COCHER:
        case I_DECOCHER:
            // The rows to change are read from the list, so there is nothing to do without a
            // dialog; outside the mode these buttons are ignored here.
            if (!d->gen_other_pass || !dlg) return 0;
            // The walk starts from -1 and ends on a negative row. The upper bound keeps it within
            // the ten filled rows, as a -1 kind must not reach cible_bit.
            for (int32_t r = liste_get_suivant(dlg, I_LISTE, -1); r >= 0 && r < ORA_NB_LIGNES_ETAT;
                 r = liste_get_suivant(dlg, I_LISTE, r)) {
                uint32_t bit = cible_bit(o->statement_kinds[r]);
                if (e->w[1] == I_COCHER) masque_de(o, r) |= bit;
                else masque_de(o, r) &= ~bit;
            }
            // The ready flag is recomputed before the page is activated again, so the activation
            // sees the new state.
            mettre_a_jour(o);
            liste_invalide(dlg, I_LISTE);
            envoyer_activation(dlg);
            return 0;
        default:
            return 0;
        }
    case EV_LISTE_SELECTION:
        envoyer_activation(dlg);
        return 0;
    case EV_LISTE_CLIC: {
        int32_t r = int32_t(e->w[2]);
        // The row number comes from the event and indexes statement_kinds, hence the range test
        // before any use.
        if (!d->gen_other_pass || e->w[1] != I_LISTE || r < 0 || r >= ORA_NB_LIGNES_ETAT) return 0;
        // Flips this row alone: clicking row 5 changes the primary key bit in disable_mask, and
        // row 0 keeps its own in enable_mask.
        masque_de(o, r) ^= cible_bit(o->statement_kinds[r]);
        mettre_a_jour(o);
        if (dlg) liste_invalide(dlg, I_LISTE, r);
        return 0;
    }
    case EV_LISTE_TEXTES: {
        int32_t r = int32_t(e->w[2]);
        if (!d->gen_other_pass || e->w[1] != I_LISTE || r < 0 || r >= ORA_NB_LIGNES_ETAT || !dlg) return 0;
        // The check state is added before the label, and this order fixes the row's columns. The
        // return value 1 tells that the texts were supplied; the other paths return 0.
        liste_add_text_bool(dlg, I_LISTE, (masque_de(o, r) & cible_bit(o->statement_kinds[r])) != 0);
        liste_add_text_str(dlg, I_LISTE, texte_ligne(d, r).c_str());
        return 1;
    }
    default:
        return 0;
    }
}

// Writes the checked statements kind by kind, enable before disable: enable_pk, disable_pk,
// enable_ak, and so on. The order therefore follows GENRES_ETAT and not the ten rows from top to
// bottom. It is installed as gen_other_fn when the first page is created.
void ora_enable_disable_gen(cible_descripteur* d)
{
    ora_descripteur* o = ora_de(d);
    for (int32_t k : GENRES_ETAT)
        for (int32_t actif = 1; actif >= 0; --actif)
            for (int32_t r = 0; r < ORA_NB_LIGNES_ETAT; ++r) {
                // Lets through only the row of the current kind and direction, so each row is
                // handled in a single turn of the two outer loops.
                if (o->statement_kinds[r] != k || ligne_enable(o, r) != bool(actif)) continue;
                if (!(masque_de(o, r) & cible_bit(k))) continue;
                // A fresh enumeration starts for each checked row. It does not depend on the kind:
                // only the template name changes.
                cible_enum en{};
                cible_enum_debut_srv(d, &en, 0);
                ii t{};
                while (cible_enum_suivant_srv(d, &en, &t)) templ_exec(&d->templ, &d->out, GABARITS_ETAT[r], d->db, &t, 0, d, 0);
            }
}

int32_t ora_forward_proc(cible_descripteur* d, fenetre dlg, fen_evt* e)
{
    ora_descripteur* o = ora_de(d);
    // Creation and the default button share this path, so the descriptor gets the same defaults
    // with or without a dialog.
    if (e->w[0] == EV_CREER || (e->w[0] == EV_ITEM && e->w[1] == I_DEFAUT)) {
        o->gen_parallel = o->gen_comments = 0;
        cocher(dlg, I_PARALLELE, 0);
        cocher(dlg, I_COMMENTAIRES, 0);
        cocher(dlg, I_PHYSIQUE, 1);
        d->options |= CIBLE_OPT_PHYSIQUE;
        return 0;
    }
    // The two options are read back from the dialog, so an item event without one changes nothing.
    if (e->w[0] == EV_ITEM && dlg) {
        if (e->w[1] == I_PARALLELE) o->gen_parallel = dlg_get_porte(dlg, I_PARALLELE);
        if (e->w[1] == I_COMMENTAIRES) o->gen_comments = dlg_get_porte(dlg, I_COMMENTAIRES);
        return 0;
    }
    if (e->w[0] == EV_ACTIVER) {
        // Enable/disable mode greys every option handled here and returns at once, before the
        // lines below could turn them on again.
        if (d->gen_other_pass) {
            for (int32_t i : {I_PAR_TABLE, I_PAR_CONCEPT, I_PHYSIQUE, I_DEFAUTS, I_PARALLELE, I_COMMENTAIRES}) activer(dlg, i, 0);
            return 0;
        }
        activer(dlg, I_PAR_TABLE, 1);
        activer(dlg, I_PAR_CONCEPT, 1);
        // True for a drop without a create, where the four creation options are greyed. With both
        // drop and create set they stay enabled.
        bool detruire_seul = (d->options & CIBLE_OPT_DETRUIRE) && !(d->options & CIBLE_OPT_CREER);
        for (int32_t i : {I_PHYSIQUE, I_DEFAUTS, I_PARALLELE, I_COMMENTAIRES}) activer(dlg, i, !detruire_seul);
    }
    return 0;
}

int32_t ora_user_scope_proc(cible_descripteur* d, fenetre dlg, fen_evt* e)
{
    /* The host lists tables, views and procedures; the library adds the sequences, as list 3 of
    ** the host's rows, which the host shows and enumerates like its own.  Outside enable/disable
    ** mode the temporary options apply. */
    if (e->w[0] == EV_ACTIVER) {
        activer(dlg, I_TEMPORAIRES, !d->gen_other_pass);
        activer(dlg, I_COLONNES_TEMP, !d->gen_other_pass);
        // On an activation the classes are redone before the sequences are built below; on
        // creation only the sequences are built.
        cible_classes_refaire(d, dlg);
    }
    /* Without windows the host builds its rows before the pages set their defaults. */
    if (e->w[0] == EV_ACTIVER || e->w[0] == EV_CREER)
        cible_sequences_construire(d, ora_attr(d->ctx, "repres_velq", "les_sequence"),
                                   ora_attr(d->ctx, "sequence", "le_user"), ora_attr(d->ctx, "sequence", "nom_code"));
    return 0;
}

int32_t ora_reverse_proc(cible_descripteur* d, fenetre dlg, fen_evt* e)
{
    if (e->w[0] == EV_CREER || (e->w[0] == EV_ITEM && e->w[1] == I_REV_DEFAUT)) {
        // Clears the alias bit and sets the other three, leaving higher bits alone: 0x11 becomes
        // 0x10, then 0x1E.
        d->rev.conditions = (d->rev.conditions & ~REV_C_ALIAS) | REV_C_PHYSIQUE | REV_C_DEFAUTS | REV_C_COMMENTAIRES;
        cocher(dlg, I_ALIAS, 0);
        for (int32_t i : {I_REV_PHYSIQUE, I_REV_DEFAUTS, I_REV_COMMENTAIRES}) cocher(dlg, i, 1);
        familles_defaut(d, dlg);
        return 0;
    }
    // Past this point the state is read from the dialog. Without one, only the defaults above have
    // an effect.
    if (e->w[0] != EV_ITEM || !dlg) return 0;
    int32_t item = int32_t(e->w[1]);
    // Zero means the item is not one of the four check boxes; it is then tried as a family button.
    uint32_t bit = item == I_ALIAS ? REV_C_ALIAS : item == I_REV_PHYSIQUE ? REV_C_PHYSIQUE
                 : item == I_REV_DEFAUTS ? REV_C_DEFAUTS : item == I_REV_COMMENTAIRES ? REV_C_COMMENTAIRES : uint32_t{0};
    if (bit) {
        if (dlg_get_porte(dlg, item)) d->rev.conditions |= bit;
        else d->rev.conditions &= ~bit;
    } else if (item >= I_FAMILLE_0 && item <= I_FAMILLE_2) {
        famille_item(d, dlg, item);
    }
    return 0;
}

int32_t ora_synchro_proc(cible_descripteur* d, fenetre dlg, fen_evt* e)
{
    ora_descripteur* o = ora_de(d);
    switch (e->w[0]) {
    case EV_CREER:
        // Only adds two conditions; the alias and comment bits keep the value they had.
        d->rev.conditions |= REV_C_PHYSIQUE | REV_C_DEFAUTS;
        return 0;
    case EV_ITEM: {
        int32_t item = int32_t(e->w[1]);
        if (item == I_SYNCHRO_DEFAUT) {
            familles_defaut(d, dlg);
            cocher(dlg, I_RECREER, 0);
            o->recreate_tables = 0;
        } else if (item >= I_FAMILLE_0 && item <= I_FAMILLE_2) {
            // Works without a dialog, unlike the recreate box below, whose state must be read from
            // the page.
            famille_item(d, dlg, item);
        } else if (item == I_RECREER && dlg) {
            o->recreate_tables = dlg_get_porte(dlg, I_RECREER);
        }
        return 0;
    }
    case EV_ACTIVER:
        // Runs on every activation, so on a live connection the family returns to 0 each time the
        // page is activated.
        familles_defaut(d, dlg);
        return 0;
    default:
        return 0;
    }
}
