/*
** modeller/diagram/forms/attr_dlg.h  --  dialogs whose items are bound to attributes of occurrences
**
** A form is static data: the dialog, its title, and per occurrence edited (a
** group) the items and the attributes they show.  The engine reads every
** bound attribute when the dialog opens, lets each kind of item keep what the
** user typed, checks mandatory attributes on OK, and writes everything back in
** one unnamed logged transaction (one undo step), creating the occurrence of a
** group that has none.  Cancel writes nothing.
**
** Interface:  attr_dlg_ouvrir, attr_dlg_proc, attr_dlg_valeur_set, attr_dlg_item_calc,
**             attr_dlg_data_set, attr_dlg_data_get, attr_dlg_occ_get, attr_dlg_controle_etat
** Raises:     whatever the repository raises while writing, after the
**             transaction was rolled back; 2818 and handled codes are results.
*/
#pragma once

#include "platform/base/gui/gui_types.h"
#include "platform/base/val_types.h"
#include "repository/api/bd.h"

#include <cstdint>

/* Control ids: below 0x8000 a dialog item; 0x8000 + n stores the identifier
** of group n (no item); 0x9000 and above a hidden value (no item). */
enum : int32_t { ATTR_DLG_LIEN = 0x8000, ATTR_DLG_CACHE = 0x9000 };

/* One control.  `attribut` points at a cell holding a meta_attr*, a
** meta_attr_calc*, a meta_attr_uniq* or an attribute name (const char*);
** `type` at a cell holding the type used when the attribute does not resolve.
** Null procedures are the type's own, else the text type's. */
struct attr_dlg_champ {
    int32_t id;
    const void* const* attribut;
    const meta_type* const* type;
    proc_valid_car valid_car;
    proc_valid_str valid_str;
    proc_to_str to_str;
    proc_from_str from_str;
};

/* One occurrence edited: its controls, and a cell holding its concept (null:
** the concept of the caller's occurrence, else of the first attribute found). */
struct attr_dlg_groupe {
    const attr_dlg_champ* champs;
    uint32_t nb_champs;
    const meta_comp* const* comp;
};

struct attr_dlg_forme {
    int32_t dialogue;           /* dialog resource of the program */
    uint32_t titre;             /* string id of the title, 0 for the template's */
    const attr_dlg_groupe* groupes;
    uint32_t nb_groupes;
};

/* Positioning flags: 0x10 `position` is a rect, 0x20 a point (pixels of the
** screen, the dialog's top left); the low bits are fen_set_pos's.  0 means 13. */
enum : uint32_t { ATTR_DLG_POS_RECT = 0x10, ATTR_DLG_POS_POINT = 0x20 };

/* Opens the form modally over `parent`; `occurrences` holds one identifier
** per group, each valid until the dialog closes: on OK each receives its
** group's final identifier (so a null one learns the occurrence created).
** A null `proc` is attr_dlg_proc.  Answers dlg_creer2's code (0 after OK,
** 2818 after Cancel). */
int attr_dlg_ouvrir(fenetre parent,                 /* the dialog's parent */
                    uint32_t flags,                 /* positioning, 0 for 13 */
                    fenetre proprietaire,           /* window placed against, 0 for the parent */
                    const void* position,           /* rect or point as the flags say, or null */
                    fen_proc proc,                  /* the form's procedure, or null */
                    const attr_dlg_forme* forme,    /* static form descriptor */
                    ii* const* occurrences);        /* forme->nb_groupes identifiers */

/* The default procedure; a form's own procedure hands it what it leaves. */
int attr_dlg_proc(fenetre dlg, fen_evt* e);

/* The control's entry stored into its value, copied (referenced) into *sortie. */
void attr_dlg_valeur_set(fenetre dlg, int32_t id, bd_valeur* sortie);
/* The control takes `valeur` as entered and shows it. */
void attr_dlg_item_calc(fenetre dlg, int32_t id, const bd_valeur* valeur);
void attr_dlg_data_set(fenetre dlg, intptr_t mot);
void attr_dlg_data_get(fenetre dlg, intptr_t* mot);
/* The identifier of the first group. */
void attr_dlg_occ_get(fenetre dlg, ii* occ);
/* The state word of a control (0x1 entry not stored, 0x2 empty or invalid); -1 when none. */
int32_t attr_dlg_controle_etat(fenetre dlg, int32_t id);
