/*
** modeller/modelfile/fichier_commandes.h  --  the File menu of diagram windows: open, save, the text viewer,
**                                            the file a loaded model came from
**
** A model opened from a file keeps where it came from in two work
** attributes that are never saved: 9000 of the model ('DGFF' block: flags
** and the file's reference) and 9001 of the project (the file's name, which
** window titles show).  Both are made with every new database (trap 38).
**
** Interface:  fic_info, ATTR_FIC_INFO, ATTR_FICHIER_PROJET, fic_info_lire, fic_info_ecrire,
**             fic_nom_projet_ecrire, SAUVER_COPIE_2_3, modele_sauver_dlg, modele_ouvrir_fichier,
**             modele_fichier_noter, texte_visualiser,
**             fen_textes_valider, fen_changements_effacer, schemas_attrs_maj, modele_attr_maj,
**             TEXTE_MAX_VISIBLE, jqm_disponible, jqm_extension_est, jqm_importer, jqm_exporter,
**             jqm_bibliotheque_nommer (jqm.cpp)
**             (voisins.h: modele_ouvrir_dlg, modele_trap_base_installer, fen_nb_possible_verifier)
*/
#pragma once

#include "platform/base/gui/gui_types.h"
#include "repository/api/bd.h"

#include <cstdint>

struct fen_repres;
struct modele_fic_contexte;

constexpr uint32_t ATTR_FIC_INFO = 9000, ATTR_FICHIER_PROJET = 9001;
/* The text viewer shows at most this many bytes of a file. */
constexpr uint32_t TEXTE_MAX_VISIBLE = 32700;

/* Where a loaded model came from. */
struct fic_info {
    uint32_t flags;                     /* 1 read-only, 2 of an older accepted version */
    hmem fichier;                       /* the file's reference (fic.h), owned by the block */
};

/* 1 with the model's information (a new file reference, the caller's to
** release), 0 when the model has none. */
int fic_info_lire(bd_base* base, const ii* modele, fic_info* info);
/* Stores the model's file (a new reference is taken of `info->fichier`) and
** names the project after it; with no info, forgets the model's file.
** Nothing in a shared database. */
void fic_info_ecrire(bd_base* base, const ii* projet, const ii* modele, const fic_info* info, int nommer = 1);
/* The project's file name (work attribute 9001). */
void fic_nom_projet_ecrire(bd_base* base, const ii* projet, const char* nom);

/* Save (save_as 0) and Save As (1) of a window's model: 3 written, 2 not.
** `version_liste` 0 writes the current format, a model version list id that
** older format, SAUVER_COPIE_2_3 a copy in the 2.3 format that leaves the
** model's file and change markers alone.  A file written, but for a
** dictionary, enters the recent files. */
constexpr int32_t SAUVER_COPIE_2_3 = -5000;
int modele_sauver_dlg(fen_repres* f, int save_as, int32_t version_liste);
/* Opens a file as File > Open does (modele_ouvrir.cpp): `texte` 1 shows it in the text viewer;
** the database of a loaded model, or null. */
bd_base* modele_ouvrir_fichier(const char* nom, int texte);
/* After a model was loaded from `nom` through `contexte`: the model keeps
** its file (flag 2 for an older version) and, but for an older version, is
** marked unchanged; the undo history is forgotten. */
void modele_fichier_noter(const char* nom, modele_fic_contexte* contexte);
/* The read-only text viewer (dialog 3025): at most TEXTE_MAX_VISIBLE bytes,
** cut at a character boundary. */
void texte_visualiser(const char* nom, fenetre parent);

/* Ends the text edits of every window of the same model. */
void fen_textes_valider(fen_repres* f);
/* Marks the model's project and model unchanged and forgets the undo history. */
void fen_changements_effacer(bd_base* base, const ii* projet, const ii* modele);
/* The save stamps: on the schema and its sub-schemas, and on the project. */
int schemas_attrs_maj(bd_base* base, const ii* schema, uint32_t date, const uint32_t* compte);
int modele_attr_maj(bd_base* base, const ii* projet, uint32_t date);

/* ---- design extracts (jqm.cpp), through the outside exchange library ---------------- */

/* 1 when the exchange library loads with its entries (the extract type is then offered). */
int jqm_disponible();
/* 1 when the file's extension is "vqx", whatever its case. */
int jqm_extension_est(const char* fichier);
/* Imports an extract into a new model of the work database: 0 when the library
** does not load (the caller shows the file as text), else 1, an extract refused
** having been said and having left no model behind; `importe` (when given)
** tells 1 when a model was made. */
int jqm_importer(const char* fichier, int* importe = nullptr);
/* Writes the current database's `schema` to an extract: 1 written, 0 not
** (said, unless the library does not load). */
int jqm_exporter(const ii* schema, const char* fichier);
/* The library's file name; null puts back the usual one (tests name a missing one). */
void jqm_bibliotheque_nommer(const char* nom);
