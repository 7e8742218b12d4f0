/*
** modeller/integration/scopes/portees.h  --  scopes: what an exchange between two schemas may touch
**
** A scope names, for each of the 35 concepts that integration and
** propagation handle, whether occurrences may be added, modified or
** deleted, and for each compared descriptor (and each user-defined field)
** whether its value is set on a new occurrence and carried over on a
** changed one.  It lives in four forms: the record (`scope_rec`) that the
** reader builds and the editor changes; the stored scope, a typed-value
** stream kept in one memory block (the value of a schema's scope
** descriptors, the content of scope files, the predefined texts); the index,
** one word per item number, for fast questions; and the state that an
** operation holds while it asks them.
**
** Interface:  scope_rec, scope_concept_ligne, scope_descr_ligne, scope_etat, SCOPE_* flags,
**             scope_numeros_attribuer, scope_texte_charger, scope_texte_lire, scope_texte_ecrire,
**             scope_texte_maj, scope_adapter, scope_copier, scope_liberer, scope_texte_traduire,
**             scope_attr_normaliser, schema_portees_reecrire, schema_portees_ajuster, scope_lire, scope_ecrire, scope_fichier_ecrire, scope_fichier_lire,
**             scope_champs_numeroter, scope_index_construire, scope_index_combiner,
**             scope_etat_init, scope_etat_combine, scope_etat_predefini, scope_etat_texte,
**             scope_etat_defaut, scope_etat_liberer, scope_concept_get, scope_attr_get, scope_champ_get,
**             scope_attr_est_descripteur, scope_concept_set, scope_attr_set, schema_scopes_lire, schema_scopes_liberer,
**             scope_triggers_installer, scope_predefini_valeur,
**             scope_dlg_ouvrir, scope_etat_editer, scope_nom_reserve, propagation_options_dlg
*/
#pragma once

#include "platform/base/gui/gui_types.h"
#include "repository/api/bd.h"

#include <cstdint>
#include <string>
#include <vector>

struct es_flux;
struct fen_repres;

/* Scope flags of the record: the scope is one of the predefined ones, unchanged. */
constexpr uint32_t SCOPE_PREDEFINI = 1;

/* Flags of a concept row.  Every combination of the seven bits is one the
** program can write (a row with its extra integer, every right and both
** user-field copies is 127), so only a value above 127 is refused. */
constexpr uint32_t SCOPE_C_AJOUT = 0x01; /* occurrences may be added */
constexpr uint32_t SCOPE_C_MODIF = 0x02; /* ... modified */
constexpr uint32_t SCOPE_C_SUPPR = 0x04; /* ... deleted */
constexpr uint32_t SCOPE_MONTRE = 0x08; /* shown in the scope editor (concept and descriptor rows) */
constexpr uint32_t SCOPE_C_EXTRA = 0x10; /* an extra integer follows the concept number */
constexpr uint32_t SCOPE_C_CHAMPS_AJOUT = 0x20; /* copy of bit 1 of the user-fields entry */
constexpr uint32_t SCOPE_C_CHAMPS_MODIF = 0x40; /* copy of bit 2 of the user-fields entry */
constexpr uint32_t SCOPE_C_MAX = 127;
/* Flags of a descriptor row (a stored value above 62 is refused). */
constexpr uint32_t SCOPE_D_AJOUT = 0x01; /* set on an added occurrence */
constexpr uint32_t SCOPE_D_MODIF = 0x02; /* carried over on a modified one */
constexpr uint32_t SCOPE_D_NOMME = 0x10; /* names a user-defined field instead of a descriptor */
constexpr uint32_t SCOPE_D_CHAMPS = 0x20; /* with NOMME: the concept's user-fields entry */
constexpr uint32_t SCOPE_D_MAX = 62;

/* Selections: which of a schema's scopes a state stands for. */
constexpr uint32_t SCOPE_SEL_SOUS = 0x10; /* propagation to the sub-schemas (s_params_sous) */
constexpr uint32_t SCOPE_SEL_SUPER = 0x100; /* propagation to the super-schema (s_params_super) */
constexpr uint32_t SCOPE_SEL_ACC_SOUS = 0x1000; /* restricted scope from the sub-schemas (s_acc_params_sous) */
constexpr uint32_t SCOPE_SEL_ACC_SUPER = 0x2000; /* restricted scope from the super-schema (s_acc_params_super) */

/* The predefined scopes (text resources and their names' string table ids)
** and the string lists of the scopes. */
constexpr uint32_t SCOPE_REMPLACER = 21120; /* "Replace" */
constexpr uint32_t SCOPE_FUSION_SQUELETTE = 21121; /* "Merge (skeleton)" */
constexpr uint32_t SCOPE_FUSION = 21122; /* "Merge" */
constexpr uint32_t SCOPE_FUSION_MINIMALE = 21123; /* "Merge (minimal)" */
constexpr uint32_t SCOPE_LISTE_GENRE = 21120; /* the file kind "I" described */
constexpr uint32_t SCOPE_LISTE_VERSION = 21121; /* the version record of scope files */
constexpr uint32_t SCOPE_LISTE_FICHIERS = 21122; /* file types, extensions and filter names */
constexpr uint32_t SCOPE_LISTE_TITRES = 21123; /* the editor's titles */
constexpr uint32_t SCOPE_LISTE_TEXTES = 21124; /* "User Fields to be defined", "%0 (modified)", messages */
constexpr uint32_t SCOPE_LISTE_ORDRE = 21125; /* the order the predefined scopes are offered in */
constexpr uint32_t SCOPE_NB_CONCEPTS = 35;

/* Errors: a stored scope that fails a check; a user field whose concept has no row. */
constexpr int32_t ERR_SCOPE_ILLISIBLE = 11018;
constexpr int32_t ERR_SCOPE_CONCEPT = 11011;
/* scope_fichier_lire's code for a file whose version record is not ours. */
constexpr int32_t SCOPE_FICHIER_REFUSE = 1;

struct scope_descr_ligne {
    uint32_t flags = 0;
    uint32_t numero = 0;            /* the descriptor's meta-model number; 0 for a named row */
    std::string nom;                /* a named row's field name ("User Fields to be defined" for the entry) */
    const meta_attr* meta = nullptr;
    ii schema{};                    /* whose display names the editor shows */
};

struct scope_concept_ligne {
    uint32_t flags = 0;
    uint32_t numero = 0;            /* the concept's meta-model number */
    uint32_t extra = 0;             /* meaningful only with SCOPE_C_EXTRA */
    const meta_comp* meta = nullptr;
    ii schema{};
    std::vector<scope_descr_ligne> descripteurs;
};

/* A scope in memory.  Plain values throughout: a copy is a deep copy, and
** releasing it releases everything it holds. */
struct scope_rec {
    uint32_t flags = 0;
    std::string nom;
    std::vector<scope_concept_ligne> concepts;
};

/* What an operation holds while it asks a scope its questions. */
struct scope_etat {
    bd_base* base = nullptr;
    ii projet{}, schema{};
    hmem texte = 0;                 /* the stored scope, one reference, or 0 */
    uint32_t selection = 0;         /* SCOPE_SEL_* */
    uint32_t resume = 0;            /* summary word: B<<1 all rights, B<<3 all but D */
    hmem index = 0;                 /* "ZPIX", one reference, or 0 */
    const uint32_t* mots = nullptr; /* the index locked while the state lives */
    uint32_t nb_mots = 0;
    uint32_t defaut = 0;            /* answered for every item when there is no index */
};

/* ---- item numbers ------------------------------------------------------ */

/* Numbers every scope item of the current meta-model (once per meta-model). */
void scope_numeros_attribuer();
/* Numbers the project's user fields of scope concepts from the base of user
** field numbers and records the project's index size. */
void scope_champs_numeroter(bd_base* base, const ii* projet);

/* ---- the stored scope and the record ------------------------------------ */

/* A predefined scope (text resource of the program), one reference; 0 when missing. */
hmem scope_texte_charger(uint32_t id);
/* The record of a stored scope, or null when it is unreadable (or null). */
scope_rec* scope_texte_lire(void* fenetre, hmem texte);
/* The stored form of a record (one reference), 0 when it cannot be written. */
hmem scope_texte_ecrire(const scope_rec* r);
/* Reads `*texte`, adapts it to the project and replaces it (the old
** reference dropped) by the adapted stored form.  When `r` is given it
** receives the adapted record (the caller's), else the record is released.
** An unreadable text is left as it was: answers 0 then, 1 otherwise. */
int scope_texte_maj(scope_rec** r, hmem* texte, bd_base* base, const ii* projet);
/* Completes a scope for a project: missing concepts and descriptors, the
** project's user fields.  1 when it changed (a predefined scope is then
** renamed "%0 (modified)" and loses its mark). */
int scope_adapter(scope_rec* r, bd_base* base, const ii* projet);
scope_rec* scope_copier(const scope_rec* r);
void scope_liberer(scope_rec* r);
/* Converts in place the names of a stored scope written on another platform. */
void scope_texte_traduire(hmem texte);
/* Re-reads the stored scope of an occurrence's descriptor and stores it
** again in the current form; an unreadable one becomes null (answers 1). */
int scope_attr_normaliser(bd_base* base, const ii* occ, const meta_attr* a);
/* Rewrites the four stored scopes of a schema and of every schema below it,
** adapted to the schema's project; a null one becomes the predefined "Merge"
** scope, one that does not read as a scope is left as it is. */
void schema_portees_reecrire(bd_base* base, const ii* representation);
/* The four stored scopes of one schema fitted to `projet` (null: none); a
** null scope becomes the predefined "Merge", an unreadable one is kept. */
void schema_portees_ajuster(bd_base* base, const ii* schema, const ii* projet);

/* ---- the stream form and scope files ------------------------------------ */

/* Writes the body; non-zero at the first failed write. */
int scope_ecrire(es_flux* flux, const scope_rec* r);
/* Reads a body inside its own error frame; null when it fails a check.
** `trier`: concept rows by number, descriptor rows by number then names. */
scope_rec* scope_lire(void* fenetre, es_flux* flux, int trier);
/* A scope file: the version record, the character-conversion block, the
** body.  `chemin` null asks the user (file dialog of list 21122).  0 when
** written; ERR_ANNULE when the user chose no file; else the error's code. */
int scope_fichier_ecrire(void* parent, const scope_rec* r, const char* chemin);
/* Reads a scope file and adapts it to the project; it loses its predefined
** mark.  Null when nothing was read: `*code` (when given) gets ERR_ANNULE
** (no file chosen), the opening's error, SCOPE_FICHIER_REFUSE (the shared
** version message shown) or ERR_SCOPE_ILLISIBLE ("This file is corrupted."
** shown). */
scope_rec* scope_fichier_lire(void* parent, const char* chemin, bd_base* base, const ii* projet,
                              int32_t* code = nullptr);

/* ---- the index and the state ------------------------------------------- */

/* The index of a stored scope for the project, or 0: none for a null scope
** (no summary bit), none either when the scope gives everything (B<<1 set
** in `*resume`) or exactly A and M everywhere (B<<3). */
hmem scope_index_construire(hmem texte, bd_base* base, const ii* projet, uint32_t* resume, uint32_t b);
/* Fills the state's index with the AND of two stored scopes (the source's
** outgoing one and the target's restricted one) and sets its summary bits. */
void scope_index_combiner(scope_etat* e, hmem source, hmem cible);

/* A state over a schema's outgoing scope (0x10 or 0x100). */
void scope_etat_init(scope_etat* e, bd_base* base, const ii* schema, uint32_t selection);
/* A state over the source's outgoing scope combined with the target's restricted one. */
void scope_etat_combine(scope_etat* e, bd_base* base, const ii* source, const ii* cible, uint32_t selection);
/* A state over a predefined scope adapted to the project (selection 0x100). */
void scope_etat_predefini(scope_etat* e, bd_base* base, const ii* projet, uint32_t id);
/* A state over a stored scope the caller gives (a reference is taken). */
void scope_etat_texte(scope_etat* e, bd_base* base, const ii* projet, hmem texte, uint32_t selection);
/* Locks the index, or sets the default flags from the summary word. */
void scope_etat_defaut(scope_etat* e, uint32_t selection);
void scope_etat_liberer(scope_etat* e);

/* A/M/D bits of a concept; bits 1/2 of a descriptor, of a user field (an
** occurrence of caracter_cplt).  The default flags when there is no index. */
uint32_t scope_concept_get(const scope_etat* e, const meta_comp* c);
uint32_t scope_attr_get(const scope_etat* e, const meta_attr* a);
uint32_t scope_champ_get(const scope_etat* e, const ii* champ);
/* 1 when the attribute is one of the descriptors a scope names. */
int scope_attr_est_descripteur(const meta_attr* a);
void scope_concept_set(scope_etat* e, const meta_comp* c, uint32_t bits);
void scope_attr_set(scope_etat* e, const meta_attr* a, uint32_t bits);

/* The summary word and the two outgoing indexes of a schema's window record. */
void schema_scopes_lire(fen_repres* f);
void schema_scopes_liberer(fen_repres* f);

/* ---- the scope editor and Propagation Options -------------------------------- */

/* The editor (dialog 21120) on a copy of `r`: the edited copy (the caller's)
** when OK was chosen and something changed, else null. */
scope_rec* scope_dlg_ouvrir(fenetre parent, const scope_rec* r, bd_base* base, const ii* projet, const ii* schema);
/* The editor on a state's scope (the schema's descriptor for its selection
** when it holds none), title index 0 to 2; on OK the state holds the edited
** scope and its index is rebuilt.  1 when edited. */
int scope_etat_editer(fenetre parent, scope_etat* e, uint32_t titre);
/* 1 when the name is one of the predefined scopes' (letter case ignored, as
** the popups match them). */
int scope_nom_reserve(const char* nom);
/* Tools > Propagation...: the propagation options of a schema. */
void propagation_options_dlg(fenetre f, bd_base* base, const ii* schema);

/* The start-up installation of the scope triggers (what the modeller's
** start calls as propagation_triggers_installer). */
void scope_triggers_installer();

/* A predefined scope (21120 to 21123) adapted to the project, as a value of
** the stored-scope descriptors (s_params_super and its three siblings): the
** caller owns the handle (bdut_modifier consumes it).  0 when filled; 1
** with a null value when the text is missing. */
int scope_predefini_valeur(bd_base* base, const ii* projet, uint32_t id, bd_valeur* sortie);
