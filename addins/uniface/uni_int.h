/*
** addins/uniface/uni_int.h  --  what the files of the Uniface add-in share
**
** The module state (refreshed by every addins_main), the record that the
** four pages of the tab dialog and the runs share, the reverse run's
** records, the progress bracket, the CIF record writer, and the reverse
** run's reader and record readers with the creation services they share.
**
** Interface:  uni_globaux, uni_choix, uni_catalogue_entree, inverse_*,
**             cif_tampon, cif_propriete_sorte, cif_entete, udf_ligne,
**             cif_requete, INV_*, the routines below
*/
#pragma once

#include "addins/common/appelant.h"
#include "addins/common/depot_lire.h"
#include "addins/uniface/cif_lire.h"
#include "modeller/shell/addin_interface.h"
#include "platform/base/erreur.h"
#include "platform/base/es.h"
#include "platform/base/gui/gui_types.h"
#include "repository/api/bd.h"

#include <cstdint>
#include <initializer_list>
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
    UNI_LISTE_AVERTISSEMENTS = 25000,   /* the reverse report's warnings */
    UNI_LISTE_FATALES = 25001,          /* the reverse run's fatal messages */
    UNI_LISTE_INVERSE = 25002,          /* 0 the reverse progress title */
    UNI_LISTE_RAPPORT = 25003,          /* the reverse report's heading and statistics */
    UNI_LISTE_TYPES_DONNEES = 25005,    /* pairs: long name, Uniface code */
    UNI_LISTE_VERSIONS_CIF = 25571,     /* "CIF1", "CIF2" */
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
/* The validation report of the chosen schema (val_executer.cpp). */
void uni_valider(uni_choix* choix);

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
/* What the reverse page found in the chosen file. */
struct cif_entete {
    int trouve = 0;
    std::string schema, fichier;
    int cif2 = 0;
};
struct inverse_etat {
    int32_t options[INV_NB_OPTIONS] = {1, 1, 1, 1, 1, 1};
    es_flux rapport{};
    uint32_t statistiques[STAT_NB] = {};
    std::vector<inverse_sous_type> sous_types;
    /* The chosen file. */
    std::string chemin;
    int fichier_valide = 0;
    cif_entete entete;
    std::string titre;
    /* The reader. */
    cif_lecteur lecteur;
    cif_enreg enreg;
    uint32_t ligne_enreg = 0;           /* the line on which the record being handled began */
    std::string entite_courante;
    /* The new model. */
    ii projet{}, represent{}, sgbd{};
    uint32_t compteur_connecteurs = 1;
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
/* A comment or trigger text as the file carries it: "#" doubled, each line
** break (CR LF, LF or CR) "#" and CR LF, a final break followed by a blank. */
std::string texte_cif(const std::string& s);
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

/* ---- the reverse run (inv_*.cpp, cif_lire.cpp) ---- */
/* The run's own codes: fatal ones end it, the others are warnings. */
enum : int32_t {
    INV_ERR_MODELE = 20481, INV_ERR_UDF_DOUBLON_DEF = 20482, INV_ERR_MODELE_CREER = 20483,
    INV_ERR_TABLE = 20490, INV_ERR_TABLE_DOUBLON = 20491, INV_ERR_CATEGORIE = 20493,
    INV_ERR_CATEGORIE_DOUBLON = 20494, INV_ERR_DOMAINE = 20495, INV_ERR_DOMAINE_DOUBLON = 20496,
    INV_ERR_TYPE = 20500, INV_ERR_TYPE_DOUBLON = 20501, INV_ERR_TABLE_DECL = 20505, INV_ERR_ACTION = 20506,
    INV_ERR_ACTION_DOUBLON = 20507, INV_ERR_ENTITE_CHAMP = 20520, INV_ERR_COLONNE = 20521,
    INV_ERR_COLONNE_DOUBLON = 20522, INV_ERR_PK_COLONNE = 20525, INV_ERR_PK_TABLE = 20526,
    INV_ERR_PK_DOUBLE = 20527, INV_ERR_PK = 20528, INV_ERR_PK_DOUBLON = 20529, INV_ERR_ENFANT = 20530,
    INV_ERR_PARENT = 20531, INV_ERR_PARENT_SANS_PK = 20532, INV_ERR_FK_COLONNE = 20533,
    INV_ERR_FK_PK_COLONNE = 20534, INV_ERR_FK_NB = 20535, INV_ERR_FK = 20536, INV_ERR_FK_DOUBLON = 20537,
    INV_ERR_INDEX_TABLE = 20540, INV_ERR_INDEX = 20543, INV_ERR_INDEX_DOUBLON = 20544,
    INV_ERR_FK_SUITE = 20570, INV_ERR_FK_SUITE_DOUBLON = 20571, INV_ERR_PK_VIDE = 20576,
    INV_ERR_FK_VIDE = 20577, INV_ERR_INDEX_VIDE = 20578, INV_ERR_UDF_OBJET = 20581, INV_ERR_UDF_CHAMP = 20582,
    INV_ERR_UDF_DOUBLON = 20583, INV_ERR_UDF = 20584, INV_ERR_CK = 20585, INV_ERR_CK_SANS_PK = 20586,
    INV_ERR_CK_COLONNE = 20587, INV_ERR_CK_TABLE = 20588, INV_ERR_CK_DOUBLON = 20589,
    INV_ERR_CATEGORIES = 20590, INV_AV_ENREG = 20604, INV_AV_PROPRIETE = 20605, INV_AV_SOUS_TYPE = 20616,
    INV_AV_TRONQUE = 20617, INV_AV_RELATION = 20626, INV_AV_RELATION_PK = 20627, INV_AV_SUPERTYPE = 20632,
    INV_AV_CHAMP = 20633, INV_AV_CLE = 20634, INV_AV_TROP_LONG = 20635, INV_AV_DECLENCHEUR = 20636,
    INV_AV_COMMENTAIRE = 20637,         /* a comment cut at 31000 characters */
};

/* Extension kinds of a renamed object (their user-defined fields are list 25120 rows 19 to 21). */
enum : int { EXT_NOM = 20, EXT_CODE = 21, EXT_ALIAS = 22 };

/* A user-defined value collected while a record is read. */
struct udf_ligne {
    std::string nom;
    texte valeur;
};
/* Where a record's user-defined values go: kind 1 an object of a named
** table, 2 of the new DBMS, 3 of the new schema. */
struct cif_requete {
    int genre = 3;
    const char* comp_objet = "table";
    const char* collection = "les_table";   /* of the owner */
    std::string nom_proprio, nom_objet;
    std::vector<udf_ligne> lignes;
    int extension = 0;
};

/* Reverse run, page and report (inv_executer.cpp). */
extern "C" int reverse_ok(void* choix);
int inverse_executer(int mode);
int inverse_erreur_signaler(int32_t code);
void inverse_options_defaut();
/* The file choice of the reverse page: 1 when a valid file is chosen. */
int inverse_fichier_choisir(fenetre page);
/* Looks for the schema record of a file; 1 when found. */
int cif_entete_lire(const std::string& chemin, cif_entete* e);

/* The reader (cif_lire.cpp). */
int cif_lire();
int cif_enreg_traiter();
void cif_avertir(int32_t id, const char* texte1 = nullptr, const char* texte2 = nullptr);
std::string cif_type_trouver(const std::string& code);
/* The comment rule: 1 with the value (cut at 31000 characters) when it is to be stored. */
int cif_commentaire_lire(const std::string& valeur, const char* objet, texte* sortie);
/* A trigger text cut at 31000 characters with its warning. */
std::string cif_declencheur_texte(const std::string& valeur, const char* objet);
/* The user-defined field name of a property kind (list 25120, before ";"). */
std::string udf_nom(int sorte);
void udf_ajouter(std::vector<udf_ligne>& v, int sorte, const std::string& valeur);

/* Shared creation services (inv_schema.cpp). */
const meta_attr* inv_attr(const char* comp, const char* nom);
const meta_comp* inv_comp(const char* comp);
ii inv_ajouter(const char* comp, const ii& parent);
void inv_texte(const ii& o, const char* comp, const char* attr, const std::string& t);
void inv_entier(const ii& o, const char* comp, const char* attr, uint32_t n);
void inv_lien(const ii& o, const char* comp, const char* attr, const ii& cible);
std::string inv_lire(const ii& o, const char* comp, const char* attr);
uint32_t inv_nombre(const ii& o, const char* comp, const char* attr, bool* nul = nullptr);
ii inv_joindre(const ii& o, const char* comp, const char* attr);
std::vector<ii> inv_voisins(const ii& o, const char* comp, const char* attr);
/* The member of an owner's link whose `nom` is `nom` (a null ii when none). */
ii inv_par_nom(const ii& proprio, const char* comp, const char* coll, const char* attr, const std::string& nom);
ii inv_table(const std::string& nom);
ii inv_colonne_code(const ii& table, const std::string& nom_code);
/* Runs `f` in a repository transaction of its own; a failure rolls it back
** and raises: 272 as `doublon`, the codes of `garder` unchanged, any other as `autre`. */
void inv_transaction_fn(void (*f)(void*), void* a, int32_t doublon, int32_t autre, std::initializer_list<int32_t> garder);
template <class F>
void inv_transaction(F f, int32_t doublon, int32_t autre, std::initializer_list<int32_t> garder = {})
{
    inv_transaction_fn([](void* a) { (*static_cast<F*>(a))(); }, &f, doublon, autre, garder);
}
/* A guarded reader step: 0 done, else the code it raised (cancel and `fatales` raised again). */
template <class F>
int32_t inv_garde(F f, std::initializer_list<int32_t> fatales);
int cif_schema_lire(const char* texte);
int cif_modele_creer(int32_t cible, const std::string& schema, const texte& alias);
void cif_categories_creer();
/* A name no member of the owner's link `coll` has in `attr`: the name, else
** name + separator + 1, 2 ...; 1 when changed (the request then notes the
** extension of kind `sorte`: 20 name, 21 coded name, 22 alias). */
int cif_nom_unique(const ii& proprio, const char* coll, const char* comp, const char* attr, const std::string& nom,
                   char separateur, std::string* sortie, cif_requete* r, int sorte);
void cif_udf_appliquer(cif_requete* r);
void cif_udf_poser(const char* comp, const ii& o, const std::string& champ, const std::string& valeur);
ii cif_udf_trouver(const std::string& nom, uint32_t no_comp);
void cif_udf_definir(uint32_t no_comp, const std::string& nom);
void cif_udf_ecrire(const ii& champ, const ii& o, const std::string& valeur);
texte cif_udf_lire(const ii& champ, const ii& o);
void cif_udf_decouper(const std::string& valeur, int sorte, const char* comp, const std::string& objet,
                      std::vector<udf_ligne>& lignes);
/* What a field record and a template record read alike. */
struct cif_valeurs_communes {
    std::string nom, nom_code;
    texte alias, commentaire;
    uint32_t longueur = 0, decimales = 0;
};
/* The properties a field and a template read alike: comment (C, its warnings naming `objet`),
** name (B, the coded name when blank), packing code with its length and decimals (I), alias (ED),
** and D and S kept as user-defined field rows of `r`: false for any other property. */
bool cif_propriete_commune(int code, const std::string& valeur, const char* objet, cif_valeurs_communes* v,
                           cif_requete* r);
/* The interface properties a template and a field share (widget, its properties, values, initial
** value) kept as user-defined field rows: false for any other property. */
bool cif_udf_interface(int code, const std::string& valeur, const char* comp, const std::string& objet,
                       std::vector<udf_ligne>& lignes);
/* The next default sequence of an owner's collection (the program's slot 5). */
uint32_t inv_sequence_suivante(const ii& proprio, const char* comp, const char* coll);

/* The record readers (inv_patrons.cpp, inv_entites.cpp, inv_cles.cpp, inv_relations.cpp). */
int cif_gabarit_lire(const char* texte, char lettre);
int cif_entite_lire(const char* texte);
int cif_champ_lire(const char* texte);
int cif_cle_lire(const char* texte);
int cif_relation_lire(const char* texte);
void cif_sous_type_noter(const std::string& super_type, const std::string& sous_type, const std::string& champ);
int cif_cles_comparer(const ii& a, const ii& b);
/* The names of a field list (F): tokens separated by ",", 36 characters each. */
std::vector<std::string> cif_champs_lire(const std::string& valeur);
void cif_index_creer(const std::string& nom, const std::string& table, const std::vector<std::string>& champs,
                     const texte& alias, const texte& commentaire, cif_requete* r);

template <class F>
int32_t inv_garde(F f, std::initializer_list<int32_t> fatales)
{
    try {
        f();
        return 0;
    } catch (const erreur_qor& e) {
        if (e.code == ERR_ANNULE) throw;
        for (int32_t c : fatales)
            if (c == e.code) throw;
        return e.code;
    }
}
