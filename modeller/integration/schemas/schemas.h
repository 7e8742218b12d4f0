/*
** modeller/integration/schemas/schemas.h  --  the schema hierarchy: windows, paths, open options, defaults, triggers
**
** A project's schemas form trees: a root schema and its sub-schemas, each a
** `repres_velq` with its named representation (`represent`), its diagram
** and its super link `le_repres_velq_su`.  These services open the parent's
** or a sub-schema's window, spell a schema's path from the root, apply the
** open options (access, preload), give a new schema its defaults and keep
** names, paths, super links and bridge identifiers consistent through
** repository triggers.
**
** Interface:  schema_chemin, schema_chemin_ligne, schema_chemin_get, schema_chemin_liberer,
**             schema_chemin_lignes, schema_chemin_ajouter, schema_chemin_formater, schema_chemin_texte,
**             schema_chemin_maj, schema_options, schema_acces_dlg, schema_options_dlg_proc,
**             schema_precharger_dlg, schema_parent_ouvrir, schema_sous_ouvrir,
**             schema_fenetre_ouvrir, schema_sous_liste, schema_creer_defauts,
**             schema_portees_defaut, schema_diagramme_defaut_poser, schema_diagramme_defaut,
**             schema_triggers_installer, sch::ident_global_generer, SCHEMA_*
*/
#pragma once

#include "platform/base/gui/gui_types.h"
#include "repository/api/bd.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct fen_repres;

/* Resources of the schema services (schemas.qrs). */
enum : int32_t {
    SCHEMA_DLG_SOUS = 21026,            /* "Sub-Schema Selection" */
    SCHEMA_DLG_OPTIONS = 21036,         /* "Options": access and preload of an open */
    SCHEMA_DLG_PRECHARGER = 21037,      /* "Preload" */
    SCHEMA_LISTE_AVERTISSEMENTS = 21021, /* the too-long path warning: short form, added, modified */
    SCHEMA_CHAINE_CHARGEMENT = 21033,   /* "Loading a schema" */
    SCHEMA_CHAINE_ACCES = 21036,        /* the access refusal, %0 %1 %2 */
    SCHEMA_CHAINE_MODELE = 21037,       /* "model" */
    SCHEMA_LISTE_ACCES = 21036,         /* "Write", "Read Only" */
    SCHEMA_CHEMIN_MAX = 240,            /* the longest name a representation stores */
};

/* ---- paths ------------------------------------------------------------------ */

/* One row of a path; two per level, the root's first: its local name, then its version. */
struct schema_chemin_ligne {
    uint32_t niveau;                    /* 0 for the root, growing towards the schema */
    const meta_attr* descripteur;       /* s_nom_local, or s_vers_local */
    bd_valeur valeur;                   /* one reference held on its text */
    ii schema;                          /* the schema of this level */
};

/* A path, a memory block tagged "ZSCH": this head, then the rows. */
struct schema_chemin {
    hmem propre;                        /* the block's own handle */
    uint32_t nb;                        /* rows */
    const meta_comp* comp;              /* the schema concept */
    uint32_t zero;
};
static_assert(sizeof(schema_chemin) % alignof(schema_chemin_ligne) == 0, "the rows follow the head");
/* The rows of a path, right after its head. */
inline schema_chemin_ligne* schema_chemin_lignes(schema_chemin* p) { return reinterpret_cast<schema_chemin_ligne*>(p + 1); }
inline const schema_chemin_ligne* schema_chemin_lignes(const schema_chemin* p)
{
    return reinterpret_cast<const schema_chemin_ligne*>(p + 1);
}

/* Formatting flags of schema_chemin_formater. */
enum : uint32_t {
    CHEMIN_SANS_VERSION_DEFAUT = 0x1,   /* skips a version equal to the value given */
    CHEMIN_SANS_RACINE = 0x2,           /* skips the rows of level 0 */
    CHEMIN_SANS_DERNIERE_VERSION = 0x4, /* skips the version of the schema itself */
};

/* The path of a schema of `base` from its root: a new block, 0 for a null schema. */
hmem schema_chemin_get(bd_base* base, const ii* schema);
/* Drops the rows' references and the block. */
void schema_chemin_liberer(hmem chemin);
/* Two rows more at the end, one level below the last row's, with copies of the values. */
void schema_chemin_ajouter(hmem chemin, const bd_valeur* nom, const bd_valeur* version);
/* The path as text, a new block tagged "ZSCH" holding a zero-ended text; `version`
** is the value flag 1 compares with (null: none). */
hmem schema_chemin_formater(hmem chemin, uint32_t flags, const bd_valeur* version);
/* The path for display: no root, no default versions ("A 2/B"); at most taille - 1 bytes. */
void schema_chemin_texte(bd_base* base, const ii* schema, char* sortie, size_t taille);
/* Names the schema's representation after its path from the root, its own
** version left out ("R 1.0/A 2/B"); a path over 240 characters is stored
** and noted as a warning of the transaction.  Inside a transaction. */
void schema_chemin_maj(bd_base* base, const ii* schema);

/* ---- opening a schema -------------------------------------------------------- */

/* The open options of a schema (a block tagged "SCH" held by the caller). */
struct schema_options {
    uint32_t lecture_seule;             /* 0 write, 1 read only */
    uint32_t precharger_schema;         /* preload every occurrence of the schema */
    uint32_t precharger_projet;         /* preload every occurrence of its project */
};

/* Applies the options when a schema of a shared database is opened: 1 opened,
** 0 refused (the access message or the password), the database as before. */
int schema_acces_dlg(bd_base* base, const ii* schema, hmem options);
/* The procedure of dialog 21036: creation data a pointer to the block's handle
** cell; the block is made on first use, all words 0. */
int schema_options_dlg_proc(fenetre dlg, fen_evt* e);
/* Tools > Preload... of a diagram window. */
void schema_precharger_dlg(fen_repres* f);

/* Option bits of the window commands: 1 carry the selection, 2 hide the source window. */
enum : uint32_t { SCHEMA_OUVRIR_SELECTION = 0x1, SCHEMA_OUVRIR_CACHER = 0x2 };

/* The parent schema's window, or a beep for a root (commands 2019, 2213). */
void schema_parent_ouvrir(fen_repres* f, uint32_t options);
/* The sub-schema dialog (or Add Schema, or a beep, when there is none) (command 2020). */
void schema_sous_ouvrir(fen_repres* f, uint32_t options, int creer);
/* Shows the diagram window of `schema` from the window `f`; `depuis_liste`, that the
** schema was chosen in the sub-schema list.  1 shown, 0 when a repository error
** was reported. */
int schema_fenetre_ouvrir(fen_repres* f, uint32_t options, const ii* schema, int depuis_liste);
/* The sub-schemas of a schema, ordered by local name then version. */
std::vector<ii> schema_sous_liste(bd_base* base, const ii* schema);

/* ---- defaults and triggers ----------------------------------------------------- */

/* Fills the null descriptors of a new schema (from its super-schema first), then
** gives it a representation and (schema_diagramme_defaut) a diagram when it has
** none.  Raises 8193 for a schema without a project.  Inside the transaction
** that made it. */
void schema_creer_defauts(bd_base* base, const ii* schema);
/* Whether a new schema without a diagram gets one (and its window with it):
** 1, the full defaults, from the start; 0 leaves a new schema without one, for
** a test whose case needs a schema with no diagram at all. */
void schema_diagramme_defaut_poser(int oui);
int schema_diagramme_defaut();
/* The scopes of a new schema (the four scope descriptors still null). */
void schema_portees_defaut(bd_base* base, const ii* schema);
/* Registers the schema triggers; answers the last one registered. */
hmem schema_triggers_installer();

namespace sch {
/* The global identifier of an occurrence of a concept with a bridge identifier
** (`id_pont`): its origin's stored identifier, else "ZEBQOR" and the origin's
** key stamp.  False when the concept has none. */
bool ident_global_generer(bd_base* base, const ii* occ, std::string* sortie);
}  // namespace sch
