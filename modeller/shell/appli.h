/*
** modeller/shell/appli.h  --  the application descriptor and the start-up registrations
**
** `appli_descripteur` is the modeller's one application record: menus,
** floating palettes, the desktop's command table, the diagram window class
** and its hooks, the option pages.  `appli_init` completes it once per
** modeller run; the registrations below wire the projects, models, schemas
** and diagrams of the repository to the diagram windows through triggers and
** traps, and every concept of the product registers its own (event 1).
**
** Words whose use lies in other subsystems are kept as they are and passed
** through; the named fields are those this program reads or fills.
**
** Interface:  appli_descripteur, appli, appli_palette, schema_fen_classe,
**             commandes_table, vue_parametres, VUE_NB_PARAMETRES,
**             appli_init, appli_fin, noms_meta_lier, appli_concepts_prevenir,
**             appli_texte_hook, trig_vues_installer, trig_demarrage_installer,
**             trig_chunks_installer, trig_shell_liberer, operation_en_cours,
**             vue_parametres_lire, vue_parametres_maj, vue_libelles_choisir,
**             vue_parametre_defaut, vue_table, schema_fen_nouveau,
**             schema_fen_fermer, schema_fen_relire, fen_enfants_reparenter,
**             zoq_obj_diagramme, trig_occ_nouvelle
*/
#pragma once

#include "platform/base/gui/gui_types.h"
#include "platform/base/vqbs.h"

#include <cstddef>
#include <cstdint>

struct bd_base;
struct ii;
struct meta_attr;
struct meta_comp;
struct meta_modele;
struct trig_appel;
struct bd_valeur;
struct fen_repres;

/* One floating palette: its dialog, controls, procedure and slots, kept in
** a static table of the diagram windows (modeller/diagram/palettes) that the
** descriptor points to.  The list a palette shows is reached from one
** identifier of the target window's record, named by `champ`. */
struct palette_bloc;
struct outil_variantes;
struct bd_programme;
enum class palette_champ : uint32_t { aucun = 0, projet = 16, diagramme = 64, schema = 96 };
struct palette_description {
    int32_t dialogue;                   /* 0: dialog id; 0 skips the row */
    int32_t item_outils;                /* 1: the tool control, 0 when none */
    int32_t item_liste;                 /* 2: the list control, 0 when none */
    fen_proc proc;                      /* 3: null selects palette_fen_proc */
    uint32_t taille_extra;              /* 4: bytes after the palette_bloc */
    uint32_t ouvrir;                    /* 5: opened as soon as it is created */
    uint32_t ajuster;                   /* 6: sized to its control */
    uint32_t liste_bulles;              /* 7: string list of tooltips */
    uint32_t nb_variantes;              /* 8 */
    outil_variantes* variantes;         /* 9 */
    uint32_t est_liste;                 /* 10 */
    void (*deposer)(palette_bloc* b, const point* pt, intptr_t glisse);                 /* 11 */
    void (*remplir)(palette_bloc* b);                                                   /* 12 */
    int (*dessiner_ligne)(const void* ligne, palette_bloc* b, fen_evt* e);              /* 13 */
    int (*colonnes)(palette_bloc* b, fen_evt* e);                                       /* 14 */
    int (*ligne_texte)(const void* ligne, palette_bloc* b, fen_evt* e);                 /* 15 */
    bd_programme* programme;            /* 16: the row program, built at run time */
    palette_champ champ;                /* 17: which identifier of the target record the list shows */
    uint32_t reserve18;
    uint32_t ligne_extra;               /* 19: bytes of a row beyond its two words */
    ::fenetre fenetre;                  /* 20: the open dialog, else 0 */
    hmem bloc;                          /* 21: its palette_bloc */
    uint32_t reserve22;
    rect position;                      /* 23-26: last place (left, top, right, bottom), zero until placed */
};
using appli_palette = palette_description;

/* The diagram window class (descriptor words 51 to 67). */
struct schema_fen_classe {
    void* rappels_schema[2];
    uint32_t interactif;                /* 0: no message loop (command-line runs) */
    uint32_t cinq;
    fen_proc proc;
    void* curseur_outil, *outil_palette, *filtre_objets, *peinture;
    void* appli_fichiers;               /* the model-file application record */
    /* The title hook: a diagram's name with its marks, which the window title joins. */
    void (*titre)(char* tampon, size_t taille, const ii* diagramme);
    uint32_t zero, soixante_sept;
    uint32_t taille_vue;                /* 384: the view-settings block of a window record */
    void (*nouveau)(fen_repres* f);
    void (*fermer)(fen_repres* f);
    void (*relire)(fen_repres* f);
};

/* The router's command table (words 73 to 82). */
struct commandes_table {
    const uint32_t* lignes;             /* {id, flags, index} rows */
    uint32_t nb;                        /* 32 */
    uint32_t liste;                     /* 20000 */
    intptr_t attente[7];
};

struct appli_descripteur {
    meta_modele* meta;                  /* 1: the meta-model of the modeller */
    uint32_t id_menu_bureau;            /* 2: 1003 */
    uint32_t id_menu_second;            /* 3: 1005 */
    const void* tables_noms[7];         /* 4-10 */
    uint32_t mot11;                     /* 1 */
    uint32_t mot12;                     /* 21084 */
    int (*texte_hook)(int requete, void* donnees);   /* 13 */
    fenetre bureau;                     /* 14: set by desktop_boucle */
    menu_h menu_bureau;                 /* 15 */
    uint32_t mot16;
    menu_h menu_second;                 /* 17 */
    uint32_t mot18;
    toolbar_h barre_bureau;             /* 19 */
    uint32_t mot20;
    uint32_t nb_palettes;               /* 21: 11 */
    palette_description* palettes;      /* 22 */
    uint32_t mots23_26[4];              /* 21099, 0, 0, 0 */
    intptr_t mots27_45[19];
    uint32_t id_menu_schema;            /* 46: 1000 */
    const uint32_t* desktop_commandes;  /* 47 */
    uint32_t liste_noms;                /* 48: 8650 */
    uint32_t liste_produit;             /* 49: 21002 */
    uint32_t liste_cartouche;           /* 50: 21098 */
    schema_fen_classe classe;           /* 51-67 */
    meta_comp** concepts;               /* 68: the 33 concepts that noms_meta_lier binds */
    meta_attr** attributs;              /* 69: their 150 attributes */
    uint32_t mot70;
    menu_h menu_schema;                 /* 71 */
    uint32_t mot72;
    commandes_table commandes;          /* 73-82 */
    intptr_t mots83_98[16];
    const char* version_donnees;        /* 99: "3.0" */
    uint32_t mots100_106[7];
    uint32_t nb_pages_options;          /* 107: set by modeleur_init */
    const void* options_pages;          /* 108 */
    uint32_t mots109_110[2];
    const void* table111;
    int (*cible_racine)(hmem enregistrement);   /* 112: fills a {schema, target number} record */
    uint32_t mot113;
    void* repi_lier;                    /* 114 */
    /* Installed by add-ins, else null: asked before a file is opened
    ** (request 0) and before a model is saved under a chosen name (1), with
    ** the file type index and the file; nonzero cancels the command. */
    int (*fichier_hook)(int requete, int32_t index_type, const char* nom);
};

/* The modeller's descriptor (static data completed by each run). */
appli_descripteur* appli();

constexpr uint32_t APPLI_NB_CONCEPTS = 33, APPLI_NB_ATTRIBUTS = 150;

void appli_init(appli_descripteur* d);
void appli_fin(appli_descripteur* d);
/* Fills the two handle tables from string list 9999; raises 256 naming the
** first concept or attribute that the meta-model does not have. */
void noms_meta_lier(meta_comp** concepts, meta_attr** attributs);
/* Sends {evenement, donnees} to the dispatch procedure of every concept of
** the program's tool filter whose procedure exists (1: register your
** triggers, 2: remove them). */
void appli_concepts_prevenir(int evenement, void* donnees);
int appli_texte_hook(int requete, void* donnees);

/* Set by the long operations (clean-up, integration ...): most callbacks
** then do nothing. */
extern uint32_t operation_en_cours;

void trig_vues_installer();
void trig_demarrage_installer();
void trig_chunks_installer();
/* Removes every trigger the shell registered in this run. */
void trig_shell_liberer();

/* The update trigger on new projects, models, schemas and diagrams. */
void trig_occ_nouvelle(trig_appel* t);

/* ---- view settings of a diagram window ------------------------------------ */

constexpr uint32_t VUE_NB_PARAMETRES = 64;
/* The view-settings block of a window record: one word per display setting
** (a text setting holds 1 when it has a text), the name and label kinds, and
** the attributes they choose. */
struct vue_parametres {
    uint32_t valeurs[VUE_NB_PARAMETRES];
    uint32_t genre_nom, genre_libelle;
    const void* nom_table;              /* the table attribute shown as its name */
    const void* libelle;                /* the attribute used for labels */
    const void* libelles[7];            /* action, index, direction, connecteur, choix, domaine, type_base */
    uint32_t presentation_chargee;      /* the box presentation was read */
};
/* One row of the table of view settings. */
struct vue_ligne {
    const char* nom_concept;            /* "diagramme" or "repres_velq" */
    const char* attribut;
    uint32_t indice;                    /* its word in the block */
    uint32_t defaut;
    uint32_t redessiner;
};
/* The table, and its number of rows. */
const vue_ligne* vue_table(uint32_t* nb);
/* The row of an attribute (null when it is not a view setting). */
const vue_ligne* vue_ligne_de(const meta_attr* a);
void vue_parametres_lire(fen_repres* f);
void vue_parametres_maj(bd_base* base, const ii* occ, const meta_attr* a, const bd_valeur* valeur);
void vue_libelles_choisir(vue_parametres* v, uint32_t genre_nom, uint32_t genre_libelle);

/* The diagram window class's hooks. */
void schema_fen_nouveau(fen_repres* f);
void schema_fen_fermer(fen_repres* f);
void schema_fen_relire(fen_repres* f);
void fen_enfants_reparenter(fenetre f);

/* The dispatch procedure of `diagramme` (message 14 opens it). */
int zoq_obj_diagramme(const ii* diagramme, intptr_t* message);
