/*
** modeller/workmodes/synon/sdf_import_int.h  --  what the files of the SDF import share
**
** One import runs at a time: its context lives from the preparation of the
** temporary schema to the end of the virtual attributes, with the working
** records of the reader, the names the completion resolves later, and the
** virtual attribute rows hung on the directions it makes.
**
** Interface:  sdf_import_params, sdf_import_ctx, sdf_import_preparer, sdf_import_liberer, sdf_action,
**             sdf_completer, sdf_ventattr_resoudre, sdf_integrer, modele_temporaire_fermer, sdf_schema_marquer,
**             sdf_remplacement_dlg, sdf_directions_permanentes, sdf_import_courant, sdf_import_params_dlg,
**             SDF_LISTE_*, SDF_DLG_*
*/
#pragma once

#include "modeller/workmodes/synon/synon_int.h"

#include "platform/base/gui/gui_types.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct es_flux;

enum : uint32_t {
    SDF_LISTE_IMPORT_PROGRES = 21608,
    SDF_LISTE_RAPPORT = 21645,          /* the message file's lines */
    SDF_DLG_IMPORT = 21920,
    SDF_DLG_REMPLACEMENT = 21642,
};

/* Layouts of the new schema: the dialog's radio buttons. */
enum : int32_t { SDF_ARRANGE_AUCUN = 12, SDF_ARRANGE_ETOILE = 13, SDF_ARRANGE_TUILE = 14 };

/* What the Import Specifications dialog answers. */
struct sdf_import_params {
    int32_t annule = 0;
    bd_base* base_cible = nullptr;
    ii schema_cible{};                  /* null: target "None" */
    int32_t arrangement = SDF_ARRANGE_TUILE;
    int32_t graphiques = 1;
};
/* Dialog 21920 over `parent`; `courant` the schema proposed to "..." first. */
void sdf_import_params_dlg(fenetre parent, sdf_import_params* p);
/* Dialog 21642 opened on `propose`: 1 with the character (maybe empty) in `sortie`, 0 for Cancel. */
int sdf_remplacement_dlg(fenetre parent, const std::string& propose, std::string* sortie);

/* What the reader tells of a relation until the completion pairs its directions. */
struct sdf_relation_info {
    std::string autre_fichier;          /* ENTITY */
    std::string min, max;               /* the other side's MINCARD and MAXCARD ("N" for "M") */
};

struct sdf_import_ctx {
    bd_base* base = nullptr;
    ii schema{}, projet{}, sgbd{};
    synon_caracteristiques car{};
    std::vector<std::string> valeurs;   /* list 21605: Y N PRV NXT M EXTENDEDBY INCLUDES REF */
    std::string remplacement;           /* one character, or empty */

    /* The reader's working records, by their SDF property names. */
    int32_t genre = 2000;
    bool aucun_fichier = true, note_lue = false;
    struct champ_rec {
        std::string date, heure, attrtype, decimales, domaine, masque, longueur, nom, id, type, note;
    } champ;
    struct fichier_rec {
        std::string date, heure, nom, id, type, note;
        ii table{};
    } fichier;
    struct entattr_rec {
        std::string cle, nom, id, note;
        bool en_attente = false;
    } entattr;
    struct relation_rec {
        std::string entite, max, min, nom, id, type, note;
        bool keydep = false, optionnel = false;
        ii direction{};
        std::vector<sdf_ventattr_ligne>* lignes = nullptr;
    } relation;
    struct ventattr_rec {
        std::string entattr, nom, source;
        bool en_attente = false;
    } ventattr;

    /* What the completion reads back: the DOMAIN of short-form fields, the relations' other sides. */
    std::map<db_objet, std::string> item_domaine;
    std::map<db_objet, sdf_relation_info> relations;
    /* The rows of every direction, owned here while the import runs. */
    std::vector<std::unique_ptr<std::vector<sdf_ventattr_ligne>>> listes;
    /* A redirection failed or a common item's name clashed: the result is not marked valid. */
    bool avec_erreurs = false;
};

/* The one context of the running import; null between imports. */
sdf_import_ctx* sdf_import_courant();
/* Builds the context for a temporary schema and sets sdf_import_en_cours. */
sdf_import_ctx* sdf_import_preparer(bd_base* base, const ii& schema, const std::string& remplacement);
/* Takes every row list off the directions, frees the context, clears the flag. */
void sdf_import_liberer();
/* The reader's actions: one entry for every code. */
void sdf_action(sdf_import_ctx* x, int32_t code, const std::string& texte);

/* Domains of short-form fields, columns' common items, pairing of directions. */
void sdf_completer(sdf_import_ctx* x);
/* Generates the foreign keys and applies the virtual attributes; 0 on
** success, 1 when rows stay unresolved (listed in `messages`) or a step failed. */
int sdf_ventattr_resoudre(sdf_import_ctx* x, es_flux* messages);
/* Sets the verified flag (and the validity bit without errors) of the result. */
void sdf_schema_marquer(bd_base* base, const ii& schema, bool avec_erreurs, bool cible);
/* Matches the temporary schema with the target by bridge identifiers, carries
** the common items and their domains over and integrates it; the report goes
** to `messages`.  True when the integration ran; a common item whose name
** clashed with another target item sets `avec_erreurs`. */
bool sdf_integrer(bd_base* base, const ii& schema, bd_base* base_cible, const ii& schema_cible, es_flux* messages,
                  bool aucun_fichier, bool note_lue, bool* avec_erreurs);
/* Closes the temporary model without asking to save it, and drops the caller's hold. */
void modele_temporaire_fermer(fen_repres* f);
/* Every direction of the schema becomes permanent. */
void sdf_directions_permanentes(bd_base* base, const ii& schema);
