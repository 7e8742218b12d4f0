/*
** modeller/dictionary/hvk/dico.h  --  the link to HVK dictionaries: windows, files, components, common items
**
** An HVK dictionary is a repository database holding one project and the
** project's shared items.  It is shown in one small modeless window with a
** menu of its own; it is kept in a model file of its own kind ("DIC", "D").
** A model hands itself to the dictionary as components (tables) and
** characteristics (columns), written into the model by Update Components or
** built only for the writing of a component-set file ("DIC", "M") and then
** rolled back.  A component dropped on a diagram becomes a table again.
**
** Interface:  dico_fen_init, dico_fen_exit, dico_menu_init, dico_fen_existe, dico_utiliser_cmd,
**             dico_base_get, dico_base_genre, dico_base_libelle, fonction_vide, dico_fen_creer,
**             dico_fen_trouver, dico_autre_fen_trouver, dico_fen_fermer, dico_libelle_poser,
**             dico_fen_proc, dico_fen_rec, dico_fen_de;
**             dico_nouveau, dico_ouvrir, dico_sauver, dico_charge_hook, dico_fichier_charger;
**             cle_fixe_faire, categ_comp_assurer, categ_corresp_assurer, occs_orphelines_detruire,
**             projet_composantes_creer, projet_correspondances_creer, projet_presences_creer,
**             projet_composantes_maj, dico_composantes_creer_cmd, modele_verifier_dico,
**             modele_dico_sauver;
**             dico_depot_requete, structure_composantes_maj, composante_colonnes_appliquer,
**             correspondance_creer, occ_nom_unique_lier, occ_nom_unique_est;
**             items_communs_verif_dlg, items_communs_verifier, verif_options_lire, verif_options_poser,
**             verif_options_oublier
*/
#pragma once

#include "platform/base/gui/gui_types.h"
#include "repository/api/bd.h"

#include <cstdint>
#include <string>

struct es_flux;
struct fen_repres;

/* Kinds of database: one a dictionary window shows, and every other one. */
constexpr int32_t DICO_GENRE_DICTIONNAIRE = 23000;
constexpr int32_t DICO_GENRE_MODELE = 23001;

/* Errors. */
constexpr int32_t DICO_ERR_CORRESPONDANCE = 6681;   /* a component-table link to a table without component */
constexpr int32_t DICO_ERR_STRUCTURE_SUR_TABLE = 6697; /* a data structure dropped on a table */

/* ---- the dictionary windows (dico_fenetre.cpp) ---------------------------- */

/* One dictionary window. */
struct dico_fen_rec {
    ::fenetre parent;               /* the application's top window when the record was made */
    hmem trig_attributs;            /* refresh the labels */
    hmem trig_schemas;
    char no_projet[12];             /* the text of the project's number among the chunks */
    bd_base* base;                  /* the dictionary's database (the window owns it) */
    hmem fichier;                   /* the file's reference, 0 for a new dictionary */
    ::fenetre fenetre;
    int32_t genre;                  /* DICO_GENRE_DICTIONNAIRE */
    int32_t sans_titre;             /* 1: no file to save into (new, or opened read-only) */
    uint32_t compteur_sauve;        /* the database's change counter at the last open or save */
    int32_t mdp_maj_attendu;        /* 1 until the update password was given once in this window */
};

/* The module init table's row: the registry of dictionary windows. */
void dico_fen_init();
void dico_fen_exit();
/* The dictionary windows' menu (1004), loaded once at desktop start. */
void dico_menu_init();
/* 0 until Use HVK Dictionary was chosen once; then 1 while a window is open. */
int dico_fen_existe();
/* Tools > Use HVK Dictionary: brings the window forward, or makes a new dictionary. */
void dico_utiliser_cmd(fenetre f);
/* The database of the front dictionary window, or null. */
bd_base* dico_base_get();
/* DICO_GENRE_DICTIONNAIRE for a database a window shows, else DICO_GENRE_MODELE. */
int32_t dico_base_genre(bd_base* base);
/* Appends the database's label: the dictionary's file name (or "Untitled"),
** else "name, version" of the schema's model. */
void dico_base_libelle(std::string* sortie, bd_base* base, const ii* schema);
void fonction_vide();

/* Opens a window on `base` (which it then owns); `fichier` is taken over too,
** and both are released when the window cannot be made. */
void dico_fen_creer(bd_base* base, hmem fichier, int32_t sans_titre, int32_t genre);
int dico_fen_trouver(fenetre* f);
int dico_autre_fen_trouver(fenetre f, fenetre* autre);
/* Asks the open window to close: 1 when no dictionary window is left. */
int dico_fen_fermer();
void dico_libelle_poser(fenetre dlg, int32_t item, const bd_valeur* valeur);
int dico_fen_proc(fenetre f, fen_evt* e);
/* The record of a dictionary window. */
dico_fen_rec* dico_fen_de(fenetre f);
/* 1 when the dictionary changed since its last open or save. */
int dico_modifie(const dico_fen_rec* r);
/* Rewrites the window's title: "(number) HVK Dictionary: file". */
void dico_titre_maj(dico_fen_rec* r);

/* ---- the dictionary files (dico_fichiers.cpp) ----------------------------- */

void dico_nouveau();
void dico_ouvrir();
/* 1 when the file was written. */
int dico_sauver(dico_fen_rec* r, int sauver_sous);
int dico_charge_hook(int evenement, bd_base* base, const ii* projet);
/* Reads a dictionary (or component-set) file into a new database, its project
** made ready as Open makes it; null after the reader's message when refused. */
bd_base* dico_fichier_charger(const char* nom, const uint32_t* acceptees);

/* ---- the components of a model (dico_composantes.cpp) --------------------- */

/* A key whose date is 1 January 1970 and whose number is `numero`. */
void cle_fixe_faire(uint32_t numero, bd_valeur* sortie);
void categ_comp_assurer(bd_base* base, const ii* projet, ii* sortie, uint32_t numero, uint32_t liste,
                        uint32_t struct_itc);
void categ_corresp_assurer(bd_base* base, const ii* projet, ii* sortie, uint32_t numero, uint32_t liste);
/* Deletes the members of the owner's collection whose key is the key of no
** occurrence of `comp` in the schema. */
void occs_orphelines_detruire(bd_base* base, const ii* proprietaire, const meta_attr* collection, const ii* schema,
                              const meta_comp* comp);
void projet_composantes_creer(bd_base* base, const ii* projet, const ii* modele);
void projet_correspondances_creer(bd_base* base, const ii* projet, const ii* modele);
void projet_presences_creer(bd_base* base, const ii* projet, const ii* modele);
void projet_composantes_maj(bd_base* base, const ii* projet, const ii* modele);
/* Extended Concepts > Update Components, after the confirmation. */
void dico_composantes_creer_cmd(bd_base* base, const ii* projet, const ii* modele);
/* Save As a component set: verifications, then the file. */
void modele_verifier_dico(int mode, fenetre f, const char* nom);
/* 1 when the file was written. */
int modele_dico_sauver(int mode, bd_base* base, const ii* projet, const ii* modele, const char* nom);

/* ---- a component dropped on a diagram (dico_depot.cpp) -------------------- */

enum : uint32_t { DEPOT_NOMMER = 0x1, DEPOT_EXACT = 0x2, DEPOT_MAJ = 0x4 };
struct dico_depot_requete {
    uint32_t message;               /* 1 */
    point pt;                       /* where a new table goes */
    ii symbole;                     /* the table box under the drop, or null */
    uint32_t options;               /* DEPOT_* */
    ii composante;
    uint32_t mode_composante;       /* 1 a component, 0 its data structure */
};
void structure_composantes_maj(const dico_depot_requete* r, fen_repres* f);
/* A data structure (or a structure node) with all it contains turned into
** tables, columns, connectors and primary keys of the window's schema,
** reusing what bears matching names; `progression` (0 for none) is the
** progress dialog whose item 1 names the structure. */
void structure_depot_maj(const ii* structure, fen_repres* f, fenetre progression);
/* Binds the link's procedures that others look up by name. */
void dico_procedures_enregistrer();
struct composante_application {
    es_flux* rapport;
    fen_repres* fenetre;
    ii composante;
    int nommer, creation, exact, maj;
    ii table;
};
void composante_colonnes_appliquer(const composante_application* a);
void correspondance_creer(bd_base* base, const ii* composante, const ii* table, uint32_t liste, uint32_t numero,
                          int origine);
/* 1 when the value had to be extended to be unique. */
int occ_nom_unique_lier(bd_base* base, const meta_attr* a, const ii* occ, const ii* proprietaire,
                        const bd_valeur* valeur);
int occ_nom_unique_est(bd_base* base, const meta_attr* a, const ii* occ, const ii* proprietaire, const char* valeur);

/* ---- common item verification (dico_verifier.cpp) ------------------------- */

int items_communs_verif_dlg(fenetre parent);
/* 1 to go on, 0 when the user chose to stop. */
int items_communs_verifier(bd_base* base, const ii* projet, const ii* schema);
void verif_options_lire(uint32_t* elements, uint32_t* caracteristiques, uint32_t* colonnes);
void verif_options_poser(uint32_t elements, uint32_t caracteristiques, uint32_t colonnes);
/* Back to the defaults: a new run of the program starts from them. */
void verif_options_oublier();
