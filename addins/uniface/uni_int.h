/*
** addins/uniface/uni_int.h  --  what the files of the Uniface add-in share
**
** The module state (refreshed by every addins_main), the record that the
** four pages of the tab dialog and the runs share, the reverse run's
** records, the progress bracket and the CIF record writer.
**
** Interface:  uni_globaux, uni_choix, uni_catalogue_entree, inverse_*,
**             cif_tampon, cif_propriete_sorte, the routines below
*/
#pragma once

#include "addins/common/appelant.h"
#include "addins/common/depot_lire.h"
#include "modeller/shell/addin_interface.h"
#include "platform/base/es.h"
#include "platform/base/gui/gui_types.h"
#include "repository/api/bd.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

/* Resources of the add-in. */
enum : uint32_t {
    UNI_DLG_ACCUEIL = 25556,
    UNI_DLG_AVERTISSEMENT = 25557,
    UNI_DLG_DIRECT = 25555,
    UNI_DLG_INVERSE = 25515,
    UNI_CHAINE_TITRE = 21000,           /* the menu text and the messages' title */
    UNI_CHAINE_AVERTISSEMENT = 21100,
    UNI_CHAINE_VERSION = 21101,
    UNI_LISTE_MESSAGES = 25004,         /* 0 "Message: ", 1 completed, 3 open prompt */
    UNI_LISTE_DIRECT = 25100,           /* 0 save prompt, 1 generation completed, 2 default name */
    UNI_LISTE_TYPES_FICHIER = 25008,
    UNI_LISTE_PROPRIETES = 25120,       /* kinds 1 to 19: user-defined field name;code */
    UNI_LISTE_CODES = 25565,            /* kinds 20 to 33: the code written */
    UNI_LISTE_ENTETE = 25551,           /* 0 header, 1 asterisks, 2 version line, 4 "<Unspecified>", 5 and 6 titles */
    UNI_LISTE_TYPES_DECL = 25007,       /* trigger kinds: category name;1 or ;2 (CIF2 only) */
    UNI_LISTE_DEVENUE_ACTIVE = 25009,
    UNI_LISTE_SORTES_PATRON = 25121,
    UNI_LISTE_TYPES_UNIFACE = 25560,
    UNI_LISTE_REGLES = 25570,
    UNI_LISTE_TYPES_CIF = 25572,
    UNI_BITMAP_DIRECT = 8380,           /* of the main program */
    UNI_BITMAP_INVERSE = 8381,
};

/* The Uniface target system's root in the catalogue. */
constexpr int32_t UNI_RACINE_CIBLE = 31;

/* The head of a catalogue entry as the program hands it (slot 4); a test
** checks the layout against the program's. */
struct uni_catalogue_entree {
    char nom[50];
    char version[50];
    int32_t id;
    int32_t id_racine;
    char dll[32];
    char aide_htm[32];
    char aide_chm[32];
    char gabarit[32];
    char gabarit_ri[32];
    hmem fichier;
};

enum : int32_t { SENS_DIRECT = 2, SENS_INVERSE = 3, SENS_VALIDER = 4 };

struct options_cif;

/* What the four pages and the runs share, for one command. */
struct uni_choix {
    int32_t sens = 0;
    pixmap_h image_directe = 0;
    pixmap_h image_inverse = 0;
    addin_appelant* appelant = nullptr;
    options_cif* options_directes = nullptr;
    ii schema{};
    ii sgbd{};
    int32_t nom_choisi = 0;
    int32_t inverse_resultat = 0;
};

/* A text read from the model: absent (null) or present, possibly empty. */
using texte = std::optional<std::string>;
inline const char* p(const texte& t) { return t ? t->c_str() : nullptr; }

/* An object's names for the file, with the "extension" flags of its user-defined fields. */
struct cif_noms {
    texte ext_nom, ext_code, ext_alias;
    std::string nom_code;               /* the name token, never "#"-doubled */
    texte nom, alias;                   /* "#" doubled */
    const char* alias_ptr() const { return p(alias); }
};

/* The forward option record: what the forward page keeps between showings,
** and the working state of a forward run. */
struct options_cif {
    int32_t opt_commentaires = 1;
    int32_t opt_patrons = 1;
    int32_t opt_decl_entites = 1;
    int32_t opt_decl_champs = 1;
    int32_t opt_nettoyage = 0;
    char code_modif[2] = {'X', 0};
    int32_t version_cif = 15;           /* item: 14 CIF1, 15 CIF2 */
    int32_t ligne_max = 130;
    std::string nom_code;               /* the schema's coded name, or "<Unspecified>" */
    cif_noms noms;
    ii projet_ii{}, schema_ii{}, represent_ii{}, sgbd_ii{};
    int32_t progression_total = 0;
    int32_t refaire = 0;
    es_flux flux_cif{};
};
enum : int32_t { VERSION_CIF1 = 14, VERSION_CIF2 = 15 };

/* The module state, refreshed by every addins_main. */
struct uni_globaux {
    contexte_module* ctx = nullptr;
    void* module = nullptr;
    addin_bloc* bloc = nullptr;
    void* const* meta_attributs = nullptr;
    void* const* meta_composantes = nullptr;
    bd_base* base = nullptr;
    ii schema_cree{};
};
extern uni_globaux g_uni;

/* ---- resources and services (uni_entree.cpp) ---- */
std::string uni_liste(uint32_t liste, uint32_t indice, size_t max = 1023);
uint32_t uni_liste_nb(uint32_t liste);
std::string uni_chaine(uint32_t id, size_t max = 1023);
/* The program's service in slot `n`. */
template <class F>
F uni_service(int n)
{
    return reinterpret_cast<F>(g_uni.bloc->services[n]);
}
/* Draws `image` into the painted item through the program (slot 13). */
void uni_image_dessiner(fenetre dlg, fen_evt* e, pixmap_h image);
/* 1 when the schema's target system is in the catalogue with the Uniface root. */
int uni_cible_uniface(const ii& schema);

/* ---- the runs ---- */
extern "C" int forward_ok(void* choix);
void options_liberer(options_cif* o);

/* ---- the pages (uni_pages.cpp) ---- */
int uni_accueil_proc(fenetre dlg, fen_evt* e);
int uni_avertissement_proc(fenetre dlg, fen_evt* e);
int options_page_proc(fenetre dlg, fen_evt* e);
int uni_inverse_proc(fenetre dlg, fen_evt* e);
uni_choix* uni_choix_de(fenetre dlg);

/* ---- progress bracket and reverse report (uni_progres.cpp) ---- */
enum : int {
    INV_DECL_ENTITES, INV_DECL_CHAMPS, INV_CLES_CANDIDATES, INV_RELATIONS, INV_COMMENTAIRES, INV_VERSION_7,
    INV_NB_OPTIONS,
};
enum : int {
    STAT_TYPES, STAT_PATRONS, STAT_ENTITES, STAT_CHAMPS, STAT_INDEX, STAT_RELATIONS, STAT_REGLE_MAJ,
    STAT_REGLE_EFFACEMENT, STAT_CLES_PRIMAIRES, STAT_CLES_CANDIDATES, STAT_DECL_ENTITES, STAT_DECL_CHAMPS,
    STAT_NB,
};
struct inverse_sous_type {
    char sous_type[36];
    char super_type[36];
};
struct inverse_etat {
    int32_t options[INV_NB_OPTIONS] = {1, 1, 1, 1, 1, 1};
    es_flux rapport{};
    uint32_t statistiques[STAT_NB] = {};
    std::vector<inverse_sous_type> sous_types;
};
extern inverse_etat g_inverse;
void progres_debut(const char* titre, int32_t drapeau);
void progres_fin();
void progres_abandon();
void cif_rapport_ligne(const char* texte);
void cif_rapport_texte(const char* texte);

/* ---- the CIF record writer (cif_ecrire.cpp) ---- */
struct cif_ecrivain;
struct cif_tampon {
    uint32_t tp_longueur = 0;
    uint32_t tp_capacite = 0;
    uint32_t tp_pas = 1000;
    std::string tp_texte;                    /* holds tp_capacite bytes once something was appended */
};
/* Property kinds: 1 to 19 the user-defined fields of list 25120, 20 to 33 list 25565. */
enum cif_propriete_sorte : int {
    PROP_DANS_BASE = 1, PROP_DANS_BASE_XB = 2, PROP_PACKING = 3, PROP_SYNTAXE = 4, PROP_INTERFACE = 5,
    PROP_OCC_MIN = 6, PROP_MODIFIABLE = 7, PROP_SGBD = 8, PROP_SOUS_TYPES = 9, PROP_MISE_EN_PAGE = 10,
    PROP_DEFINIT_SOUS_TYPES = 11, PROP_PARENT_ENFANT = 12, PROP_FK_SOUS_TYPE = 13, PROP_WIDGET = 14,
    PROP_WIDGET_PROPRIETES = 15, PROP_VALEURS = 16, PROP_VALEUR_INITIALE = 17, PROP_INTEGRITE = 18,
    PROP_TYPE_PATRON = 19, PROP_NOM = 20, PROP_NOM_LONG = 21, PROP_COMMENTAIRE = 22, PROP_23 = 23,
    PROP_FORMAT = 24, PROP_OCC_MAX = 25, PROP_TYPE_DONNEE = 26, PROP_GENRE_CLE = 27, PROP_LISTE_CHAMPS = 28,
    PROP_REGLE_EFFACEMENT = 29, PROP_REGLE_MAJ = 30, PROP_TEXTE = 31, PROP_ALIAS = 32, PROP_CONNECTEUR = 33,
};
/* The writer's fixed texts (list 25120 codes and list 25565), read once per run. */
struct cif_ecrivain {
    es_flux* flux = nullptr;
    int32_t ligne_max = 130;
    std::vector<std::string> codes_udf;      /* kind k (1..19): the code after ";" */
    std::vector<std::string> codes;          /* kind k (20..33): entry k-20 */
    std::string entite_courante;             /* coded name of the entity being written */
};
void cif_ecrivain_init(cif_ecrivain* w, es_flux* flux, int32_t ligne_max);
void cif_tampon_init(cif_tampon* t);
uint32_t cif_tampon_ajouter(cif_tampon* t, const char* texte);
const char* cif_tampon_texte(const cif_tampon* t);
void cif_enreg_debut(char lettre, const char* code_modif, cif_tampon* t);
void cif_propriete_ecrire(const cif_ecrivain* w, const char* valeur, cif_tampon* t, int sorte);
void cif_proprietes_ecrire(const cif_ecrivain* w, cif_tampon* t, std::initializer_list<std::pair<const char*, int>> v);
void cif_nom_ecrire(const cif_ecrivain* w, cif_tampon* t, const char* nom, int avec_entite);
void cif_nom_qualifie_ecrire(const cif_ecrivain* w, cif_tampon* t, const char* premier, const char* second);
void cif_enreg_ecrire(const cif_ecrivain* w, cif_tampon* t);
/* Cuts one piece of at least ligne_max characters into physical lines. */
void cif_ligne_couper(const cif_ecrivain* w, const std::string& piece);

/* ---- the forward run (cif_directe.cpp, cif_modele.cpp, cif_patrons.cpp, cif_entites.cpp, cif_cles.cpp) ---- */
enum : int { PATRON_CHAMP, PATRON_SYNTAXE, PATRON_MISE_EN_PAGE, PATRON_INTERFACE };
struct patron_ligne {
    cif_noms noms;
    texte commentaire, gabarit, type_widget, proprietes_widget, liste_valeurs, valeur_initiale, type_donnee,
        code_stockage, interface, syntaxe, dans_base, dans_base_yn;
    std::string longueur_texte, decimales_texte;
    int32_t sorte = PATRON_CHAMP;
    int32_t uniforme = 0;
    ii domaine_ii{};
};
struct declencheur {
    std::string code;
    std::string texte_;
};
struct declencheur_type {
    ii categorie{};
    std::string code;
    int cif2_seulement = 0;
};
struct champ_ligne {
    cif_noms noms;
    texte code_stockage, interface, commentaire, type_donnee, mise_en_page, dans_base, syntaxe, type_widget,
        proprietes_widget, liste_valeurs, valeur_initiale, dans_base_yn;
    std::string longueur_texte, decimales_texte;
    int32_t a_domaine = 0;
    ii colonne_ii{}, domaine_ii{};
    std::vector<declencheur> declencheurs;
};
struct ligne_cle {
    cif_noms noms;
    texte commentaire;
    uint32_t numero_cle = 0;
    uint32_t categorie_comb = 0;
    cif_noms index_noms;
    int32_t a_index = 0;
    texte index_commentaire;
};
struct entite_ligne {
    cif_noms noms;
    texte commentaire, maximum, minimum, dans_base, interface, sgbd_utilise, modifiable;
    ii table_ii{};
    std::vector<ligne_cle> cles;
    std::vector<champ_ligne> champs;
    std::vector<std::string> sous_types;
    std::vector<declencheur> declencheurs;
};
struct cif_generation {
    options_cif* o;
    cif_ecrivain* w;
    std::vector<patron_ligne> patrons;
    std::vector<declencheur_type> types_entite, types_champ;
};
bool cif2(const cif_generation* g);
void progression_pas();
void noms_schema_lire(options_cif* o);
void schema_enreg_ecrire(cif_generation* g, const char* code);

/* Reading the model (cif_modele.cpp). */
const meta_attr* uni_attr(const char* comp, const char* nom);
/* The attribute `nom` of the occurrence's own concept: its value, absent when null. */
texte valeur_lire(const ii& o, const char* nom);
std::string diese_doubler(const std::string& t);
/* Calls `recevoir` (value, entry 1 to 22) for each user-defined field value of the occurrence. */
template <class F> void udf_parcourir(const ii& o, F recevoir);
void udf_parcourir_fn(const ii& o, void (*recevoir)(void* arg, const texte& valeur, int entree), void* arg);
template <class F>
void udf_parcourir(const ii& o, F recevoir)
{
    udf_parcourir_fn(o, [](void* a, const texte& v, int i) { (*static_cast<F*>(a))(v, i); }, &recevoir);
}
/* Stores a matched value: "#" doubled; first value wins, except the appended lists (15, 16). */
void udf_stocker(texte& cible, const texte& valeur, int entree);
void noms_remplir(const texte& nom, const texte& nom_code, const texte& alias, cif_noms* n, const char* defaut);
void noms_lire(const ii& o, cif_noms* n, const char* defaut);
int nom_extension_couper(texte& drapeau, std::string& nom, char separateur);
int commentaire_lire(std::string* sortie, const ii& o);
std::string type_uniface_lire(const ii& domaine, const char* defaut);
texte code_stockage_calculer(const texte& code, const std::string& longueur, const std::string& decimales);
std::string nombre_texte(const ii& o, const char* attribut);

/* Templates (cif_patrons.cpp). */
void patrons_collecter(cif_generation* g);
void patrons_ecrire(cif_generation* g);
int patron_heriter(cif_generation* g, champ_ligne* c);

/* Entities, fields, triggers (cif_entites.cpp); keys and relationships (cif_cles.cpp). */
void declarations_types_lire(cif_generation* g);
void entites_ecrire(cif_generation* g);
void cles_lire(cif_generation* g, entite_ligne* e);
void cles_ecrire(cif_generation* g, entite_ligne* e);
void relations_ecrire(cif_generation* g);
std::string regle_code(const texte& regle);
