/*
** platform/base/res.h  --  the resources a module carries, found by (type, id)
**
** Every deliverable (the program, a plug-in, a test executable) carries its
** resources as one table that the resource compiler generates from text
** sources: string lists, string-table entries, dialog and menu templates,
** bitmaps and custom types such as the meta-model image (type 1000).  The table
** is one exported C symbol, RES_SYMBOLE, so that the base library finds it with
** dlsym in the handle of a loaded plug-in, or in the main executable for a
** null module.  Entries are sorted by (type, id): a lookup is a binary search.
**
** This header is shared with the resource compiler (tools/rescomp), which
** writes the tables and the byte layouts described here; it must stay light.
**
** Interface:  res_entree, res_table, res_table_module, res_trouver,
**             RES_* types, res_liste_* (layout of a string list)
*/
#pragma once

#include <cstddef>
#include <cstdint>

struct contexte_module;

/* Resource types.  Numbers below 256 follow the usual predefined kinds; the
** others are this system's own. */
enum : uint32_t {
    RES_BITMAP = 2,
    RES_MENU = 4,
    RES_DIALOG = 5,
    RES_STRING = 6,         /* one string-table entry: UTF-8 text, then a zero byte */
    RES_METAMODELE = 1000,  /* the meta-model image, ids 1000 to 1042 */
    RES_LISTE = 2000,       /* one string list (layout below), id = list number */
    RES_TEXTE = 3000,       /* text resources: renumbering texts, stored scopes */
};

/* One resource: `taille` bytes at `octets`, valid while the module is loaded.
** A zero byte always follows them (not counted in `taille`), so a text
** resource can be read in place as a C string. */
struct res_entree {
    uint32_t type;
    uint32_t id;
    const void* octets;
    uint32_t taille;
};

/* A module's table.  The version lets a newer base library refuse an older
** layout instead of misreading it; tables only grow at the end. */
struct res_table {
    uint32_t version;
    uint32_t nb;
    const res_entree* entrees;   /* sorted by (type, id), no two alike */
};

constexpr uint32_t RES_TABLE_VERSION = 1;
#define RES_SYMBOLE "qor_ressources_module"

/* Layout of a string list (type RES_LISTE), little-endian 32-bit words:
**     nb                      number of entries, empty ones included
**     offset[nb]              byte offset of entry i from the start of the list
**     texts                   each UTF-8, ended by a zero byte
** `sys_get_str_all2` hands out exactly these bytes; res_liste_nb and
** res_liste_entree read them. */
uint32_t res_liste_nb(const void* liste, size_t taille);
/* Entry `index` of the list, or null when the list has no such entry. */
const char* res_liste_entree(const void* liste, size_t taille, uint32_t index);

/* The table of `module` (a handle from the library loader, null for the main
** program); null when the module carries no resources.  A handle must be one
** that is still loaded. */
const res_table* res_table_module(void* module);

/* The resource (type, id) of `module`, or null when it has none. */
const res_entree* res_trouver(contexte_module* ctx, void* module, uint32_t type, uint32_t id);
