/*
** addins/common/portee_dlg.h  --  the scope dialogs: 25090 lists the schemas of a scope, 25091 the
**                                 tables or the views of one schema, each row marked for generation
**
** The dialogs come from the add-in's own resources; the add-in says which
** module, database and services they use before it opens one.  Their data
** is the address of the scope (25090) or of a portee_choix (25091).  OK
** copies the marks into the scope; Cancel leaves it as it was.
**
** Interface:  portee_dlg_poser, portee_dlg_ouvrir, schema_libelle_lire, portee_choix,
**             portee_dlg_exec, portee_objets_exec (the add-ins
**             export them as fb_liste_dlg_exec and fb_liste_gen_exec)
*/
#pragma once

#include "addins/common/portee.h"
#include "platform/base/gui/gui_types.h"

enum : int32_t { DLG_PORTEE_SCHEMAS = 25090, DLG_PORTEE_OBJETS = 25091, LISTE_PORTEE_GENRES = 25090 };

/* The schema row and the kind of objects dialog 25091 lists. */
struct portee_choix {
    portee_schema* schema;
    int32_t genre;
};

void portee_dlg_poser(contexte_module* ctx, void* module, bd_base* base, void* const* services);

/* Runs dialog 25090 modally over `parent` on the scope; its end code. */
int portee_dlg_ouvrir(fenetre parent, portee* p);
/* The name the dialogs show for a schema: its path from the program, the
** last project left out under a parent schema, cut to fit `texte`. */
enum : size_t { SCHEMA_LIBELLE_TAILLE = 242 };
void schema_libelle_lire(char* texte, const ii& schema);

int portee_dlg_exec(fenetre dlg, fen_evt* e);
int portee_objets_exec(fenetre dlg, fen_evt* e);
