/*
** modeller/reports/rapport.h  --  the report's parameters and contents, and their definition file
**
** A report describes the occurrences of one schema, concept by concept:
** `rapport_params` holds, for one Report Parameters window, the page
** parameters, fonts, header and footer, scope and the contents (the concept
** list, each concept with its descriptors).  A definition file keeps all of
** it as text, one typed value a line behind a version record, and is only
** ever written whole through a temporary file swapped over the old one.
**
** Margins are kept in the window's unit (centimetres or inches) and always
** written in inches.  The title a file holds never comes back: a read record
** takes the default title.
**
** Interface:  rapport_colonne, rapport_descripteur, rapport_concept, rapport_params,
**             RAPPORT_* flags and lists, rapport_params_nouveau, rapport_params_detruire,
**             rapport_params_defaut, liste_valeur_lire, rapport_ecrire, rapport_lire,
**             rapport_parametres_ecrire, rapport_parametres_lire, rapport_contenu_ecrire,
**             rapport_contenu_lire, rapport_positions_retenir, rapport_concept_trouver,
**             rapport_imprimes_effacer, rapport_fonte_appliquer, rapport_params_creer,
**             rapport_concepts_construire, rapport_champs_ajouter, rapport_champs_synchroniser,
**             rapport_defaut_appliquer,
**             rapport_fonte_defaut, occ_reel_copier, rapport_portee_libelle, rapport_portees_init,
**             rapport_portee_traiter, rapport_portees_appeler, rapport_portees_toutes,
**             rapport_occ_requete, RPORTEE_* operations
** Raises:     the file layer's codes (a file that ends early: ERR_FICHIER_LIRE); a
**             failed write leaves the old file as it was.
*/
#pragma once

#include "platform/base/gui/port.h"
#include "repository/api/bd.h"

#include <cstdint>
#include <string>
#include <vector>

struct fichier;

/* Resources of the reports. */
enum : uint32_t {
    LISTE_RAPPORT_DEFAUTS = 1000,   /* defaults of a definition, as text */
    LISTE_RAPPORT_PORTEES = 1100,   /* labels of the three scopes */
};
/* Rows of list 1000. */
enum : uint32_t {
    RD_TITRE = 0, RD_NOM_FICHIER = 1, RD_ENTETE = 2, RD_PIED = 3, RD_MARGE_HAUT = 4, RD_MARGE_BAS = 5,
    RD_MARGE_GAUCHE = 6, RD_MARGE_DROITE = 7, RD_PREMIERE_PAGE = 8, RD_PAGE_TITRE = 9, RD_COUPURES = 10,
    RD_LARGEUR_LIGNE = 11, RD_NOM_RAPPORT = 12, RD_RTF = 13,
};

/* Record flags. */
enum : uint32_t { RAPPORT_MODIFIE = 1, RAPPORT_JAMAIS_SAUVE = 2 };
/* Concept options. */
enum : uint32_t {
    RC_NOUVELLE_PAGE = 1, RC_EN_COLONNES = 2, RC_IMPRIME = 4, RC_DISPONIBLE = 8,
};
/* Descriptor options. */
enum : uint32_t { RDESC_NOUVELLE_PAGE = 1, RDESC_IMPRIME = 2 };
/* Descriptor kinds. */
enum : int32_t {
    RDESC_SIMPLE = 1, RDESC_LIEN = 2, RDESC_MULTI = 3, RDESC_CHAMP_UTILISATEUR = 4, RDESC_CHOIX = 5,
    RDESC_PARTICULIER = 6, RDESC_COMPOSITION = 7,
};
/* Units of the window, as the model keeps them. */
enum : int32_t { RAPPORT_CENTIMETRES = 1, RAPPORT_POUCES = 2 };

constexpr size_t RAPPORT_LIBELLE_MAX = 49;

struct rapport_colonne {
    uint32_t largeur_relative = 0;      /* 100 for key attributes */
    uint32_t index = 0;
    int32_t x = 0, largeur = 0;         /* 0.01 mm, of the current production */
    int32_t genre = RDESC_SIMPLE;       /* 1, 2, 5 or 6 */
    std::vector<rapport_colonne> sous_colonnes;   /* a kind 2 element's key attributes */
    const meta_attr* attr = nullptr;
    uint32_t reserve = 0;
};

struct rapport_descripteur {
    char libelle[RAPPORT_LIBELLE_MAX + 1] = "";
    std::string nom;                    /* user-defined fields only */
    fonte fonte_libelle, fonte_valeur;
    uint32_t options = 0;               /* RDESC_NOUVELLE_PAGE, RDESC_IMPRIME */
    uint32_t position = 0;
    int32_t genre = RDESC_SIMPLE;
    std::vector<rapport_colonne> sous_colonnes;   /* kinds 2 and 3 */
    const meta_attr* attr = nullptr;    /* none for a user-defined field */
    const meta_attr* lien = nullptr;    /* the 1:1 link the value is reached through */
    int32_t x = 0, largeur = 0, hauteur_ligne = 0, decalage = 0;
};

struct rapport_concept {
    char libelle[RAPPORT_LIBELLE_MAX + 1] = "";
    uint32_t options = 0;               /* RC_* */
    uint32_t masque_portees = 0;        /* bit s: available in scope s */
    uint32_t positions[3] = {};         /* remembered, one per scope */
    uint32_t position = 0;
    std::vector<rapport_descripteur> descripteurs;
    const meta_comp* pmcomp = nullptr;
    std::vector<ii> occurrences;        /* only while a report is produced */
    int32_t hauteur_ligne = 0, decalage_ligne = 0, hauteur_titre = 0, decalage_titre = 0;
    int32_t largeur_libelles = 0, largeur_deux_points = 0;
};

struct rapport_params {
    void* fenetre = nullptr;
    bd_base* base = nullptr;
    ii schema{}, schema_reel{};
    void* trig_champs = nullptr;
    void* trig_titre = nullptr;
    uint32_t flags = 0;                 /* RAPPORT_MODIFIE, RAPPORT_JAMAIS_SAUVE */
    hmem fichier = 0;                   /* the definition file's reference */
    uint16_t premiere_page = 1;
    std::string titre, nom_fichier;
    std::string entete_affiche, pied_affiche;   /* readable forms */
    std::string entete_code, pied_code;         /* coded forms, saved and printed */
    fonte fonte_entete, fonte_pied, fonte_titre;
    double marge_haut = 0, marge_bas = 0, marge_gauche = 0, marge_droite = 0;   /* in `unite` */
    int32_t unite = RAPPORT_POUCES;
    int32_t coupures_notice = 0;
    uint16_t largeur_ligne = 80;
    int32_t page_titre = 0;
    uint32_t portee = 0;                /* 0, 1 or 2 */
    hmem impression = 0;                /* print set-up */
    std::vector<rapport_concept> concepts;
    int32_t rtf = 0;
    uint32_t nb_disponibles[3] = {};    /* concepts available in each scope */
};

/* An empty record in unit `unite` (no print set-up yet), and its release
** (print set-up and file reference included). */
rapport_params* rapport_params_nouveau(int32_t unite);
void rapport_params_detruire(rapport_params* p);

/* The default parameters; the record is marked never saved. */
void rapport_params_defaut(rapport_params* p);
/* Entry `index` of `liste` read by the from-text conversion `lire` into `valeur`. */
int liste_valeur_lire(uint32_t liste, uint32_t index, void* valeur,
                      int (*lire)(contexte_module*, void*, const char*));

/* Writes the record's file (it must name one) through a temporary file;
** clears the modified and never-saved flags.  On failure the old file is
** untouched, no temporary remains, and the code travels on. */
void rapport_ecrire(rapport_params* p);
/* Reads the lines after the version record of an open file written in
** version `version` ("3.6"); then remembers the current scope's positions. */
void rapport_lire(fichier* f, rapport_params* p, const char* version);

void rapport_parametres_ecrire(fichier* f, const rapport_params* p);
void rapport_parametres_lire(fichier* f, rapport_params* p, const char* version);
void rapport_contenu_ecrire(fichier* f, const rapport_params* p);
void rapport_contenu_lire(fichier* f, rapport_params* p);

/* The scope's remembered position := the current one, for every concept. */
void rapport_positions_retenir(rapport_params* p, uint32_t portee);

/* The index of the concept's entry in the concept list, -1 when it has none. */
int32_t rapport_concept_trouver(const rapport_params* p, const meta_comp* c);
/* Clears the printed option of every concept and descriptor: opening a
** definition file does it first, so that only what the file names prints. */
void rapport_imprimes_effacer(rapport_params* p);
/* Makes `f` the font of the whole report: headers, footers and labels in
** bold, the title page and the values as given. */
void rapport_fonte_appliquer(rapport_params* p, const fonte* f);

/* ---- the content model (rapport_concepts.cpp, rapport_portees.cpp) ---------- */

/* A record for `schema` of `base`: its concept list built from the
** meta-model, its scopes counted and the default state applied. */
rapport_params* rapport_params_creer(bd_base* base, const ii* schema, int32_t unite);
/* One entry per concept the tool filter shows, each with its reportable
** attributes, then the user-defined fields of the schema's project. */
void rapport_concepts_construire(rapport_params* p);
/* The user-defined fields of the concept `rc` (and of the concepts its roles reach). */
void rapport_champs_ajouter(rapport_params* p, rapport_concept* rc);
/* The user-defined field descriptors made to match the project's definitions
** again: new ones added, removed ones dropped, the others kept as they are. */
void rapport_champs_synchroniser(rapport_params* p);
/* The Default Parameters state: every concept unprinted, descriptors in
** the order of the concept's screen, the default font everywhere. */
void rapport_defaut_appliquer(rapport_params* p);
/* The report font of this run of the program (the environment's at first). */
fonte& rapport_fonte_defaut();
/* Copies an identifier, then follows the star link for as long as it leads on. */
void occ_reel_copier(bd_base* base, const ii* source, ii* destination);

/* Scope operations. */
enum : int {
    RPORTEE_DISPONIBILITE = 0, RPORTEE_RETENIR = 1, RPORTEE_ENTRER = 2, RPORTEE_QUITTER = 3,
    RPORTEE_COLLECTER = 4, RPORTEE_LIBERER = 5,
};
/* The label of scope 0, 1 or 2 (string list 1100). */
std::string rapport_portee_libelle(uint32_t portee);
/* Counts the concepts available in each scope. */
void rapport_portees_init(rapport_params* p);
void rapport_portee_traiter(rapport_params* p, int operation, uint32_t portee, rapport_concept* rc, uint32_t index);
void rapport_portees_appeler(rapport_params* p, uint32_t portee, int operation);
void rapport_portees_toutes(rapport_params* p, int operation);
/* Every occurrence of a concept under the record's schema (its project for
** the concepts a project owns), found down the chain of owners its key
** collections name; the application's callback may move the start. */
std::vector<ii> rapport_occ_requete(const rapport_params* p, const meta_comp* c);
