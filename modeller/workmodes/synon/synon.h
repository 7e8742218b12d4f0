/*
** modeller/workmodes/synon/synon.h  --  the Synon/2E work mode: triggers, shared services, SDF files
**
** The Synon/2E tool knows a schema as fields (common items), files (tables)
** and file-to-file relations (connectors).  The work mode keeps a bridge date
** on what changed since the last exchange, clears a schema's "specifications
** valid" bit when something its validation looked at changes, writes the
** schema as an SDF file and reads SDF files back.
**
** Interface:
**   flags                   sdf_import_en_cours, sdf_integration_en_cours
**   triggers                synon_trig_init, synon_trig_ajouter, synon_trig_ajouter2,
**                           synon_trig_proprietes, synon_trig_direction, synon_trig_comb_dir,
**                           synon_trig_validite
**   connectivity table      connectivite, connectivites_charger, connectivites_liberer,
**                           connectivite_comparer, connectivite_trouver
**   small helpers           date_sdf_lire, valeur_ident_set, valeur_chaine_set,
**                           texte_blancs_normaliser, occ_nom_trouver, sdf_ligne_largeur,
**                           domaines_annuler_confirmer
**   shared services         synon_caracteristiques, synon_caracteristiques_trouver,
**                           colonne_cle_etrangere_trouver, synon_relation_classer,
**                           colonne_fk_multiple, synon_relation_faits, synon_choix_ligne,
**                           connecteur_relation_lire, sdf_ventattr_ligne, synon_info_liste_poser,
**                           synon_info_liste, synon_info_trouver, synon_info_maj
**   commands                relations_rapport, synon_env_installer, synon_env_preparer,
**                           sdf_export_dlg, sdf_export_executer, sdf_import_dlg, sdf_importer,
**                           schema_specs_valides
** Calls:  repository/api, modeller/shell, modeller/behaviour, modeller/relational,
**         modeller/targethost, modeller/integration/schemas, platform/base
*/
#pragma once

#include "repository/api/bd.h"

#include <cstdint>
#include <string>
#include <vector>

struct fen_repres;

/* The Synon/2E target system's number. */
constexpr int32_t CIBLE_SYNON = 16;

/* 1 while an SDF import builds its temporary schema, and while it integrates
** it (the bridge index exists): the bridge-date triggers stay silent, and
** the foreign-key generation reads the virtual attribute rows. */
extern int sdf_import_en_cours;
extern int sdf_integration_en_cours;

/* ---- triggers ----------------------------------------------------------- */

/* Registers every Synon/2E trigger; called once by the model initialisation. */
void synon_trig_init();
/* The bridge-date triggers, and the validity trigger. */
void synon_trig_ajouter();
void synon_trig_ajouter2();
void synon_trig_proprietes(trig_appel* t);
void synon_trig_direction(trig_appel* t);
void synon_trig_comb_dir(trig_appel* t);
void synon_trig_validite(trig_appel* t);

/* ---- the connectivity table ------------------------------------------- */

struct connectivite {
    char code[16];
    uint32_t genre;
    int32_t premier;
    int32_t second;
};
/* Builds the table from its string list (sorted by code, case ignored); a
** second call only counts one more user, and the last release frees it. */
void connectivites_charger();
void connectivites_liberer();
int connectivite_comparer(const connectivite* a, const connectivite* b);
/* The row of a code, case ignored; null when absent or the table is not loaded. */
const connectivite* connectivite_trouver(const char* code);

/* ---- small helpers ------------------------------------------------------ */

/* An SDF date and time: year, then the text's first, second, fourth, fifth
** and sixth numbers, then 0.  False when the text does not hold six numbers. */
struct date_sdf {
    uint16_t annee;
    uint8_t octets[6];
};
bool date_sdf_lire(date_sdf* sortie, const char* texte, const char* format);
/* A not-null identifier or string value made from a text. */
void valeur_ident_set(bd_valeur* v, const char* texte);
void valeur_chaine_set(bd_valeur* v, const char* texte);
/* Copies `source`, every blank that follows another blank (or starts the
** text) replaced by the first character of `remplacement`, a last blank by
** the whole replacement.  `destination` holds at least 2 * strlen(source)
** + strlen(remplacement) + 1 bytes.  Answers its terminating zero. */
char* texte_blancs_normaliser(char* destination, const char* source, const char* remplacement);
/* The occurrence of `comp` under `portee` whose `nom` is `nom`; bit 0x2 of
** `drapeaux` set when there is none (and a null result). */
ii occ_nom_trouver(bd_base* base, const ii* portee, const meta_comp* comp, const char* nom, uint32_t* drapeaux);
/* The usable columns of an SDF line: 72 less one for every change between
** single-byte and multi-byte characters, and one more when it ends inside
** a multi-byte run. */
uint32_t sdf_ligne_largeur(const char* texte);
/* The progress' cancel question; 1 for Yes. */
int domaines_annuler_confirmer();

/* ---- shared services --------------------------------------------------------- */

/* The project's four Synon/2E user-defined fields, each null when missing. */
struct synon_caracteristiques {
    ii domaine;         /* "S/2E DATA TYPE" of domains */
    ii type_base;       /* "S/2E DATA TYPE" of data types */
    ii table;           /* "S/2E FILE TYPE" of tables */
    ii represent;       /* "S/2E REPLACEMENT CHAR" of component sets */
};
void synon_caracteristiques_trouver(bd_base* base, synon_caracteristiques* sortie, const ii* projet);
/* The value of a user-defined field for an occurrence, "" when none. */
std::string synon_valeur_lire(bd_base* base, const ii* caracteristique, const ii* occ);

/* The principal foreign-key membership of a merged column: 1 with its
** member and the member's direction (either may stay null). */
int colonne_cle_etrangere_trouver(bd_base* base, const ii* colonne, ii* membre, ii* direction);
/* The key designation kind (1 to 5) of a child direction; kind 3 names a member. */
void synon_relation_classer(bd_base* base, uint32_t* genre, ii* membre, const ii* direction);
/* 1 when the member's column belongs to more than one foreign key. */
int colonne_fk_multiple(bd_base* base, const ii* membre);

/* What one connector stands for in Synon/2E terms. */
struct synon_relation_faits {
    std::string enfant_nom;
    uint32_t enfant_min = 0;
    int32_t enfant_max = 0;         /* -1 for "N" */
    std::string parent_nom;
    uint32_t parent_mot = 0;
    uint32_t parent_min = 0;
    int32_t parent_max = 0;
    char designation[26] = {};
    std::string direction_nom;
    ii enfant_table{};
    ii enfant_direction{};
    uint32_t genre = 0;             /* of the connectivity table, 0 when the code is unknown */
    int32_t premier = 0;
    int32_t second = 0;
    char code[8] = {};
};
/* A choice met on a connector: the choice, the other table's name, the
** cardinalities of the side that holds it and the connectivity kind. */
struct synon_choix_ligne {
    ii choix;
    std::string table_nom;
    uint32_t min;
    int32_t max;
    uint32_t genre;
};
/* Reads the facts of a connector; `nom` the attribute that names tables
** and directions.  Needs the connectivity table loaded. */
void connecteur_relation_lire(bd_base* base, synon_relation_faits* sortie, const ii* connecteur, const meta_attr* nom,
                              std::vector<synon_choix_ligne>* choix);

/* A virtual attribute of an SDF relation, hung on the direction built for it. */
struct sdf_ventattr_ligne {
    char entattr[241];
    char nom[241];
    char source[241];
    ii membre;                      /* the member found for it, null until resolved */
};
/* The rows of a direction: the SDF import hangs them while it runs (null
** rows take them off); null when the direction has none. */
void synon_info_liste_poser(bd_base* base, const ii* direction, std::vector<sdf_ventattr_ligne>* lignes);
std::vector<sdf_ventattr_ligne>* synon_info_liste(bd_base* base, const ii* direction);
/* The row whose entity attribute is `nom` (case ignored, the last wins): 1
** with its index, the NAME as a name value with the project's common item
** of that name, and a new column named SOURCE in the direction's table (the
** column passed in is destroyed first).  0 when no row matches. */
int synon_info_trouver(bd_base* base, const ii* direction, const char* nom, bd_valeur* nom_sortie, ii* item,
                       ii* colonne, uint32_t* indice);
void synon_info_maj(bd_base* base, const ii* direction, uint32_t indice, const ii* membre);

/* ---- commands ----------------------------------------------------------------- */

/* Synon > Relations Report, Set Up Environment, Export Specifications. */
void relations_rapport(fen_repres* f);
void synon_env_installer(fen_repres* f);
/* The work of Set Up Environment: 1 done, 0 failed. */
int synon_env_preparer(fen_repres* f);
void sdf_export_dlg(fen_repres* f);
/* Synon > Import Specifications: the dialog, the import, the layout of a new schema. */
void sdf_import_dlg(fen_repres* f);
/* The import: with a target (base and schema) the file is integrated into
** it; without, the new schema is answered (null when a step failed or the
** user cancelled). */
ii sdf_importer(fen_repres* f, bd_base* base_cible, const ii* schema_cible, int graphiques);
/* The export run: 0, or the code of a refused question. */
int sdf_export_executer(fen_repres* f);
/* Synon > Validate Specifications (the Validate button of the export calls it too). */
void specs_valider(fen_repres* f);
/* The bit of the schema's validity word (bit 0 reads the root schema's). */
uint32_t schema_specs_valides(bd_base* base, const ii* schema, uint32_t bit);
