/*
** modeller/screens/pages/pages_schema.h  --  schema pages, screen titles and the current-schema pages
**
** An object screen's window is named after what it shows: the occurrence's
** project (with the lock marker of a shared repository) or, for a schema, the
** diagram's window title and the schema's path.  The schema screens' own
** pages (description with statistics, connectors), the list pages that
** follow the current diagram's schema, the domain pages of default values
** and validation rules, "Copy to" of the target-system screens and two
** display conversions live here.  The meta-model names the procedures; they
** are bound at start-up (pages_schema_procedures_enregistrer).
**
** Interface:  pages_schema_procedures_enregistrer, ecran_titre_maj, ecrans_titre_maj,
**             titre_occ_get, titre_formater, pages_actions_maj, pages_schema_suivre,
**             ecrans_recibler, schema_nouveau_verifier, sous_schemas_demander,
**             page procedures (p70schemas_exec ... p114_domaine_exec), sgbd_copier_vers,
**             boulet_to_str, texte_to_boulet, cc_no_comp_texte, liste_lignes_schema, listes_schema_lier,
**             rattn_requete, rattn_prog_creer, rattn_selection_exec
** Raises:     repository codes from the copies of "Copy to" (inside its operation).
*/
#pragma once

#include "platform/base/gui/gui_types.h"
#include "repository/api/bd.h"

#include <cstdint>
#include <string>

struct ecran_donnees;
struct meta_element;
struct meta_table;
struct occ_liste_descripteur;

/* Binds every procedure of this folder to its meta-model names. */
void pages_schema_procedures_enregistrer();

/* ---- titles ------------------------------------------------------------------- */

/* Sets the window title of a page from the occurrence its screen shows. */
void ecran_titre_maj(fenetre page);
/* Every open page whose title occurrence is `schema` gets its title again. */
void ecrans_titre_maj(const ii* schema);
/* The occurrence that names a page's window; false when none (a project's screen). */
bool titre_occ_get(fenetre page, ii* occ);
/* The title pattern filled: "%0 %3 - %1%2" for a sub-schema, "%0 %1%2" for a root
** schema, "%0%1%2" otherwise (diagramme: the title occurrence is a diagram schema);
** leading blanks dropped, at most 240 bytes. */
std::string titre_formater(bool diagramme, bool sous_schema, const char* libelle, const char* verrou,
                           const char* page, const char* chemin);

/* ---- pages that show the current schema ----------------------------------------- */

/* The window data slot where such a page keeps the screen table it set. */
constexpr int SLOT_TABLE_SCHEMA = 4;

/* page_schema_exec with the page's table, or null for the screen's table of schemas. */
int page_schema_exec(fenetre page, fen_evt* e, const meta_table* table);
/* The action pages (11016, 11090, 11091, 11202) open show `schema`. */
void pages_actions_maj(bd_base* base, const ii* schema);
/* The current-schema pages open on another schema of the same project move under
** the diagram window and show `schema`. */
void pages_schema_suivre(bd_base* base, const ii* schema, fenetre diagramme);
/* Open pages of dialogs `dialogues` (ended by 0) of the screen `ecran` (null: any)
** that show another occurrence show `occ`, under `parent`; `rappel` then runs
** (page, occ, occ). */
using recibler_rappel = void (*)(fenetre page, const ii* occ, const ii* occ2);
void ecrans_recibler(const meta_ecran* ecran, const ii* occ, fenetre parent, recibler_rappel rappel,
                     const int32_t* dialogues);

/* ---- lists whose rows belong to schemas -------------------------------------------- */

/* List row builder (pfn_build): the list's own rows, those of the screen's schema
** first; the others carry their model and project and cannot be selected. */
int liste_lignes_schema(void* ecran, const meta_element* liste, hmem* lignes);
/* Binds liste_lignes_schema on the lists of what uses a shared occurrence (a
** domain's, a common item's, a user's ...), once the meta-model is loaded. */
void listes_schema_lier();

/* ---- the attach-many operations ------------------------------------------------------ */

/* What an attach-many operation attaches: from the occurrence its table shows,
** to rows of `lignes` of its schema (`liste_schema`), each through a new
** `association` whose `lien_autre` leads back to that occurrence. */
struct rattn_requete {
    const char* lignes;             /* the rows' concept */
    const char* liste_schema;       /* the schema's collection of candidate rows */
    const char* nom;                /* the rows' name */
    const char* association;        /* the association concept */
    const char* assoc_lignes;       /* the rows' collection of associations */
    const char* lien_autre;         /* the association's link to the other side */
    /* After the associations are made: (screen, table, the chosen rows, a vector of ii). */
    void (*apres)(ecran_donnees* s, const meta_table* t, hmem choisis);
};
/* The candidates' program: (argument 0 the occurrence shown, 1 a row out, 2 out: the
** other end of each of the row's associations, null when it has none).  In a list of
** distinct rows it offers the rows of the occurrence's schema not associated with it. */
bd_programme* rattn_prog_creer(const rattn_requete* r, const meta_comp* depart);
/* One phase of an attach-many operation on table `t`: 0 choose (into the table's
** state, one unit of work when some), 1 create the associations, 3 and 4 forget.
** `modele` is the selection's list (its rows' concept, the candidates' program of
** rattn_prog_creer, a row rule of the caller's own or none); `prog_assoc` keeps the
** program that creates the associations. */
int rattn_selection_exec(ecran_donnees* s, const meta_table* t, int phase, const occ_liste_descripteur* modele,
                         const rattn_requete* r, bd_programme** prog_assoc);

/* ---- the schema pages ------------------------------------------------------------ */

/* The message id a new schema (parent, local name and version) meets: 21102 a sibling
** of that name and version, 21103 a component set of the project, 21021 a path of 241
** characters or more (the list's), 0 when it may be added. */
uint32_t schema_nouveau_verifier(bd_base* base, const ii* parent, const bd_valeur* nom, const bd_valeur* version);
/* Whether to ask about converting the sub-schemas' target system when the schema's
** target system becomes (nom, version): it has one, sub-schemas, and it changes. */
bool sous_schemas_demander(bd_base* base, const ii* schema, const char* nom, const char* version);

/* ---- procedures the meta-model names: (page window, event) -> event result --------- */

int p70schemas_exec(fenetre page, fen_evt* e);
int p15information_exec(fenetre page, fen_evt* e);
int p16connecteurs_exec(fenetre page, fen_evt* e);
int p88actions_exec(fenetre page, fen_evt* e);
int p102colonnes_exec(fenetre page, fen_evt* e);
int p114_domaine_exec(fenetre page, fen_evt* e);

/* "Copy to" of a target system's screen: (screen record, event, table, phase). */
int sgbd_copier_vers(ecran_donnees* s, fen_evt* e, const void* table, int phase);

/* Display conversions: (text out, row, field, value). */
void boulet_to_str(char* texte, const ii* occ, const void* element, const bd_valeur* v);
void texte_to_boulet(char* texte, const ii* occ, const void* element, const bd_valeur* v);
/* The name of the concept whose number a user-defined field stores; nothing for a null value. */
void cc_no_comp_texte(char* texte, const ii* occ, const void* element, const bd_valeur* v);
