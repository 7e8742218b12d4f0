/*
** addins/pbuilder/pb_int.h  --  what the files of the Prototype Builder add-in share
**
** The context cells (refreshed by every addins_main), the options and state
** of a generation run, the template lines, the writers of the output files,
** the settings, and the declaration of every operation one file offers the
** others, grouped by concern with the file prefix that defines it.  An
** operation not written yet has a stand-in in pb_attente.cpp so that the
** add-in always links and loads; whoever writes it removes its stand-in.
** The rows of the generation tables are in pb_tables.h.
**
** Interface:  everything below
*/
#pragma once

#include "addins/common/appelant.h"
#include "addins/pbuilder/pb_tables.h"
#include "modeller/shell/addin_interface.h"
#include "platform/base/es.h"
#include "platform/base/gui/gui_types.h"
#include "platform/base/vec.h"
#include "repository/api/bd.h"

#include <cstdarg>
#include <cstdint>
#include <string>

/* ---- resources of the add-in (its own string table, lists and dialogs) ---- */
enum : uint32_t {
    PB_CHAINE_MENU = 21000,
    PB_DLG_MODULES = 21957,
    PB_DLG_OPTIONS = 21958,
    PB_DLG_PRINCIPAL = 23201,
    PB_LIGNE_BASE = 24000,              /* template line n is string 24000 + n */
    PB_LISTE_VALIDATION = 24000,        /* the validation report's texts */
    PB_LISTE_MESSAGES = 24003,          /* 6 "Generation Aborted" */
    PB_LISTE_MOTS_RESERVES = 24007,
    PB_LISTE_TYPE_SQL = 24010,          /* file type of the Watcom SQL script */
    PB_LISTE_TYPE_DAT = 24011,          /* file type of the testing data */
    PB_LISTE_VALIDER_PROGRAMME = 21915, /* of the main program: 0 prompt, 1 "Validate", 2 success */
};
enum : int32_t { PB_NB_LIGNES = 2755 };

/* ======================================================================
** Context of the add-in (pb_entree.cpp)
** ====================================================================== */

struct pb_contexte {
    contexte_module* ctx = nullptr;     /* first argument of every call */
    addin_bloc* bloc = nullptr;
    bd_base* base = nullptr;            /* the caller's database, 0 from the desktop */
    void* module = nullptr;             /* the add-in's library: its own resources */
    void* const* attributs = nullptr;   /* meta_attributs */
    void* const* composantes = nullptr; /* meta_composantes */
};
extern pb_contexte g_pb;

/* The caller record of the current command (word 1 of the block), or null. */
addin_appelant* pb_appelant();
/* Entry `slot` of the program's service table, read through the block at each call. */
void* pb_service(int slot);
/* Typed calls of the services the add-in uses. */
int pb_process_db_error(int32_t code);                          /* 22: non-zero when handled */
bd_programme* pb_prog_prepare_get(int32_t numero);             /* 23 */
int pb_schema_racine_get(ii* racine, const ii& schema);         /* 24 */
/* Attribute `nom` of concept `composant` in the current meta-model (raises when missing). */
const meta_attr* pb_attr(const char* composant, const char* nom);
/* A value of the attribute's type holding n: the repository's true (1) or a number to compare with. */
bd_valeur pb_valeur_entier(const meta_attr* a, uint32_t n);

/* Texts of the add-in's own resources. */
std::string pb_chaine(uint32_t id);                             /* string-table entry */
std::string pb_liste_texte(uint32_t liste, uint32_t indice);    /* string-list entry */

/* ======================================================================
** Main dialog and Validate (pb_dialogue.cpp)
** ====================================================================== */

int pb_dlg_ouvrir(fenetre parent);
int pb_dlg_exec(fenetre dlg, fen_evt* e);
void pb_generer(fenetre dlg, const ii& schema);
void pb_valider(fenetre dlg, const ii& schema);

/* One Validate run: built by pb_valider, filled by specifications_valider. */
struct validation_ctx {
    uint32_t nb_erreurs;                /* status: 1 until the report is open, then problems found */
    uint32_t statut2;
    uint32_t statut3;
    int32_t mode;                       /* 6 */
    ii schema;
    ii projet;
    ii sgbd;
    es_flux rapport;
    const meta_attr* attr_nom;          /* the universal attribute "nom" */
    char texte[241];
    uint32_t entete_ecrit;              /* 0 while the section's title is still to write */
    uint32_t entete_no;                 /* the section's title in list 24000 */
    fenetre dialogue;
    char titre[241];
};
using proto_validation = validation_ctx;

/* The coded-name table that Validate prepares: {collection of repres_velq, coded name, kind}. */
struct composant_code {
    const meta_attr* collection;
    const meta_attr* nom_code;
    int32_t genre;                      /* 0 column, 1 table, 8 direction, 3 index */
};
enum : int { PB_NB_COMPOSANTS_CODES = 4 };
extern composant_code composants_codes[PB_NB_COMPOSANTS_CODES];
void validation_noms_preparer();

/* Writes one report line: the section's title first when still due, then entry
** `indice` of list `liste` with the values (the base library's "%ch0"/"%ui1" notation). */
void validation_rapport_ecrire_v(validation_ctx* v, uint32_t liste, uint32_t indice, const void* const* valeurs,
                                 uint32_t nb);
template <class... A>
inline void validation_rapport_ecrire(validation_ctx* v, uint32_t liste, uint32_t indice, A... valeurs)
{
    const void* tab[sizeof...(A) + 1] = {str_fmt_detail::arg(valeurs)...};
    validation_rapport_ecrire_v(v, liste, indice, tab, sizeof...(A));
}

/* ======================================================================
** Template lines (pb_lignes.cpp): line n is entry 24000 + n; a leading
** digit gives the number of TABs; each generator's lines are in
** textes/<prefix>_lignes.qrs
** ====================================================================== */

void texte_ligne_ajouter(int32_t n, char* texte, int32_t reset);
void texte_lignes_ajouter(int32_t premiere, int32_t derniere, char* texte, int32_t reset);
const char* texte_ligne_lire(int32_t n);        /* valid until the next call */
void ligne_fin_couper(char* texte);
/* printf-style formatting of a filled template line into a text of its own length. */
std::string pb_formater(const char* format, ...) __attribute__((format(printf, 1, 2)));

/* ======================================================================
** Identifiers (pb_noms.cpp)
** ====================================================================== */

void nom_normaliser(char* texte);               /* a buffer of at least 256 bytes */
void fenetre_refs_resoudre();

/* ======================================================================
** Output files and settings (pb_sortie.cpp, pb_reglages.cpp)
** ====================================================================== */

/* Mode 5: save-file dialog on the proposed name (the buffer then holds the
** chosen name without its extension), 1 confirmed, 0 cancelled; modes 1 and
** 6 to 14: open the stream `texte` + "." + the mode's extension; 3 and 4:
** write (CR before LF); 2: close. */
int sortie_nommer(char* texte, int32_t mode);
/* Mode 4 open (genre = the file's mode), 5 close, 1 begin an object ("Sub
** <name>()" and "\t' <comment>"), 2 and 3 write the text. */
int sortie_ecrire(const char* chemin,           /* library\object or object */
                  const char* texte,            /* body, or the object's comment */
                  int32_t genre,                /* the file's mode (8) */
                  int32_t mode);                /* the request above */
/* The Watcom SQL script beside the chosen file (printf rules); null closes it.
** A write or close that fails raises the file's error. */
void script_ecrire(const char* format, ...) __attribute__((format(printf, 1, 2)));
/* A finished statement written as it stands; it counts towards the part's
** size as a format of its own length would. */
void script_texte_ecrire(const char* texte);
/* A failed run's stream and script are dropped: no file of theirs replaces an older one. */
void sortie_abandonner();
/* Used by the writers; visible for the tests. */
void texte_crlf_copier(char* destination, const char* source);
void pb_fonctions_dw_convertir(char* texte);
/* The chosen file of the run: its folder and its short name (8 characters). */
const char* sortie_dossier();
const char* sortie_nom_court();

/* The settings file "QORPB.INI" beside the program. */
struct pb_parametres_t {
    char powerbuilder_ver[20];
    char datawindow_borderstyle[20];
    char datawindow_color[20];
    char label_alignment[20];
    char label_color[20];
    char editcolumn_alignment[20];
    char editcolumn_border[20];
    char editcolumn_backcolor[20];
    char column_textcolor[20];
    char datawindow_fontname[20];
    char datawindow_fontsize[20];
    char insert_title[20];
    char update_title[20];
    char delete_title[20];
    char attach_title[20];
    char detach_title[20];
    char editbox_border[20];
    char editbox_backcolor[20];
    char menu_reference[20];
    char access_language[20];
    char list_separator[20];
    int32_t charge;
};
extern pb_parametres_t pb_parametres;
void reglages_lire();
/* Reads the settings from a text (what reglages_lire does with the file's bytes). */
void reglages_analyser(const char* texte, size_t taille);

/* ======================================================================
** Generation run (pb_generer.cpp, pb_modules.cpp, pb_options.cpp)
** ====================================================================== */

extern int32_t gen_opt_schema, gen_opt_code, gen_opt_menu, gen_opt_test, gen_opt_regles, gen_opt_fonctions;
extern int32_t gen_annule;
extern char cnx_base[20], cnx_utilisateur[20], cnx_mot_passe[20], cnx_systeme[20];
extern char nom_application[31];
extern int16_t gen_no_instruction_cle;         /* numbers the foreign-key statements, 1 at a run's start */
extern char* gen_tampon_tab1;                  /* "TAB1", 40000 bytes: statement text */
extern char* gen_tampon_col1;                  /* "COL1", 40000 bytes: column lines */
extern uint32_t gen_nb_pas;                    /* progress steps of the run */
extern char gen_message[1024];                 /* scratch text of messages */

void prototype_generer(const ii* schema);
int options_generation_demander(int32_t reserve, fenetre parent);
int options_dlg_proc(fenetre dlg, fen_evt* e);
int modules_dlg_proc(fenetre dlg, fen_evt* e);
/* Step 10 of a run: the candidates (7 progress steps each), the user's choice, the marks in the model. */
void modules_selectionner(const ii& racine, int32_t* nb_candidats, int32_t* choisi);

/* One candidate module of the Modules Selection dialog. */
struct module_candidat {
    ii schema;                          /* the sub-schema */
    char* nom_local;                    /* heap text */
    int32_t choisi;
    int32_t annule;                     /* in the first row */
    int32_t exclu;
    int32_t fenetre_entree;
};

/* The query programs of a run (compiled by a2_*; freed at the run's end). */
struct gen_programmes_t {
    bd_programme* proprietes_projet;
    bd_programme* domaines;
    bd_programme* valeurs_domaine;
    bd_programme* contraintes;
    bd_programme* tables;
    bd_programme* colonnes;
    bd_programme* cles_etrangeres;
    bd_programme* index;
    bd_programme* colonnes_index;
    bd_programme* sous_schemas;
    bd_programme* tables_schema;
    bd_programme* colonnes_module;
    bd_programme* actions;
    bd_programme* symboles_action;
    bd_programme* colonnes_correspondantes;
    bd_programme* proprietes_table;
    bd_programme* proprietes_colonne;
    bd_programme* proprietes_domaine;
    bd_programme* proprietes_contrainte;
    bd_programme* proprietes_action;
};
extern gen_programmes_t gen_prog;
/* A program a generator compiles on first use: kept until the run's end,
** then freed and its cell cleared (the cell must outlive the run). */
void gen_programme_garder(bd_programme** cellule);
void gen_programmes_garder_liberer();

/* ======================================================================
** Generation tables (pb_tables.cpp)
** ====================================================================== */

int16_t tables_generation_allouer();
void tables_generation_liberer();
/* The conversion buffer "MTHD" (32000 bytes), locked while the tables exist. */
extern char* gen_tampon_mthd;
enum : uint32_t { GEN_TAMPON_MTHD = 32000 };

/* Rows of a table by index. */
template <class T>
inline T gen_lire(hmem table, int32_t i)
{
    T ligne;
    vec_trf(g_pb.ctx, table, uint32_t(i), &ligne, VEC_LIRE);
    return ligne;
}
template <class T>
inline void gen_ecrire(hmem table, int32_t i, const T& ligne)
{
    vec_trf(g_pb.ctx, table, uint32_t(i), const_cast<T*>(&ligne), VEC_ECRIRE);
}
template <class T>
inline int32_t gen_ajouter(hmem table, const T& ligne)
{
    return int32_t(vec_inserer(g_pb.ctx, table, -1, &ligne, 1));
}
inline int32_t gen_nb(hmem table) { return int32_t(vec_get_nb(g_pb.ctx, table)); }

/* Model tables (pb_modele.cpp). */
int colonne_cles_lire(const ii& colonne);      /* bit 0 primary key, bit 1 foreign key */
void table_ajouter(const char* nom_code, const char* alias, int32_t no_table);
void colonne_ajouter(const char* nom_code,     /* lower case */
                     const char* domaine,      /* lower case, normalised */
                     int32_t cle_primaire, int32_t cle_etrangere, int32_t null_poss,
                     const char* type,          /* the type's name */
                     int32_t longueur, int32_t nb_decimale,
                     int32_t no_colonne);       /* row of gen_colonne_sql */
void module_ajouter(const char* nom_local, const char* nom, const char* notice,
                    char* alias,                /* lowered in place */
                    const ii& schema);
int table_su_nom_lire(const ii& table, char resultat[31]);
void fenetre_table_ajouter(const char* nom, const char* description, const char* nom_code_racine);
void fenetre_dates_fixer(const char* nom, const uint32_t creation[2], const uint32_t modif[2]);
void fenetre_champs_fixer(int32_t nb_champs);
void contrainte_ajouter(const char* nom, const char* texte, const char* table_nom,
                        const char* table_nom_code, int32_t genre, int32_t module, const char* nom_code);

/* ======================================================================
** Queries, look-ups, database script, Setup Environment (a2_*)
** ====================================================================== */

/* Generation queries and lists. */
void programme_projet_compiler();               /* step 2: the project-property program */
void programmes_generation_compiler();          /* step 5: all the others */
void programmes_generation_liberer();           /* every program compiled, cells cleared */
void listes_generation_creer();
void listes_generation_liberer();
void domaines_capturer(const ii& projet);       /* step 8 */
void cles_primaires_lister(const ii& racine);   /* step 9: one progress step a table */
void cles_etrangeres_nommees_lire(const ii& racine); /* step 14 */
/* Database script and table pass (step 15). */
void schema_tables_passe(const ii& racine);
void cle_etrangere_tables_lister(const char* table_nom_code);
void cle_etrangere_instructions(const char* table_nom_code, int32_t reference);
/* Look-up tables and column sources. */
void types_base_charger();
void types_base_liberer();
void mots_reserves_charger();
void mots_reserves_liberer();
/* The reserved-word table: 18-byte rows (a word, NUL-terminated), 0 when not loaded. */
extern hmem mots_reserves;                    /* rows of 18 bytes: a word, NUL-terminated (a2_int.h) */
int32_t progres_pas_calculer(uint32_t nb);
ii colonne_source_copie(const ii& colonne, hmem directions, uint32_t marque, int32_t* indice);
ii colonne_source_reference(const ii& colonne);
/* Setup Environment. */
void environnement_preparer(addin_appelant* appelant);

/* ======================================================================
** Model readers (1) and the application pass (b1_*)
** ====================================================================== */

void application_passe(const ii& racine);       /* step 16 */
int mot_reserve_libre(const char* nom);
int table_su_nom_unique_lire(const ii& table, char resultat[31]);
void mots_cles_charger();
/* The result cut to `taille` bytes; a property value holds at most 81 characters. */
int application_nom_lire(char* resultat, size_t taille = sizeof gen_propriete_ligne::valeur);
int pb_version_lire();
/* Keyword tables of the action language: English, French, third form. */
extern char mots_cles_fenetre[3][10];
extern char mots_cles_aller[3][8];
extern char mots_cles_aller_module[3][16];
extern char mots_cles_verifier[3][12];
extern char mots_cles_executer[3][12];
void propriete_enregistrer(int32_t genre, int32_t proprietaire,
                           char* nom_proprietaire,      /* lowered in place for kind 3 */
                           const char* nom, const char* valeur);
void domaine_ajouter(const char* nom, const char* nom_code, const char* type_nom_code, int32_t longueur,
                     int32_t nb_decimale);
void domaine_completer(int32_t mode, const char* texte);
void champ_domaine_lier(const char* domaine);
int type_nom_traduire(char* type);
int type_classe_valeur(char* type);
int champ_ajouter(const char* nom,                      /* field name */
                  const char* colonne_racine,           /* root column coded name, may be empty */
                  const char* libelle, int32_t longueur, int32_t nb_decimale, const char* domaine,
                  char* type,                           /* upper-cased in place */
                  int32_t obligatoire, int32_t derive_copie, int32_t derive_fonction, int32_t temporaire,
                  const char* table_nom_code);
int champs_cles_ajouter();
int action_fenetre_ajouter(const char* nom,
                           char* categorie,             /* upper-cased in place */
                           const char* definition, const char* pre_condition, const char* post_condition,
                           const char* nom_code);
void champ_proprietes_lire(const ii& schema, int32_t module);
void specification_analyser(int32_t genre, char* specification, const char* code);
int texte_chercher(const char* texte, const char* mot);

/* ======================================================================
** Model readers (2) and the action-language parser (b2_*)
** ====================================================================== */

/* The parser's state, one parse at a time; its names stay until the next
** action_initialiser: 0 the window or target, 1 the parameter, 2 on the list. */
enum : int { ACTION_NB_NOMS = 50, ACTION_TAILLE_NOM = 41 };
struct action_etat {
    const char* curseur;                /* in the caller's text, read only */
    int32_t jeton_prec;                 /* the token given last, 0 before the first */
    int32_t crochet;                    /* the parameter's bracket: 1 parenthesis, 2 brace */
    int32_t forme;                      /* 0, 2 braced parameter, 4 lookup window */
    char noms[ACTION_NB_NOMS][ACTION_TAILLE_NOM];
    int32_t nb_noms;
};
extern action_etat action_analyse;
void action_initialiser(const char* texte);
void action_texte_fixer(const char* texte);     /* the same as action_initialiser */
int32_t action_analyser();                      /* 0 accepted, 1 refused */
int32_t action_lire_jeton();
int action_lire_nom(char* tampon);              /* 41 bytes; 0 when the table had no room */
int action_delimiteur(unsigned char c);
void action_erreur(const char* message);
extern char (&noms)[ACTION_NB_NOMS][ACTION_TAILLE_NOM];  /* action_analyse.noms */
extern int32_t& nb_noms;                                 /* action_analyse.nb_noms */
void fenetre_action_ajouter(const char* table_nom, const char* table_nom_code, const char* description,
                            const char* racine_nom_code,
                            int32_t mode,               /* 1 when the table is highlighted */
                            const char* instruction);
int32_t action_ajouter(char* cible, const char* titre, int32_t mode);
void fenetre_cible_ajouter(const char* nom);
int32_t appel_genre_lire(const char* texte);
void navigation_ajouter(const char* texte);
void navigation_resoudre();
int32_t fonction_modele_ajouter(const char* nom, const char* texte, const char* table_nom_code, char* nom_code);
int32_t fonction_module_ajouter(const char* nom, const char* texte, const char* table_nom_code,
                                const char* nom_code);
void parametres_enregistrer(int32_t genre, const char* nom, const char* valeur);
void lien_recherche_enregistrer(int32_t champ, int32_t fenetre, int32_t action);
void colonne_reference_resoudre(char* colonne, const char* table);
void fenetre_action_generer(int32_t module, int32_t action, int32_t genre);
void fenetre_appel_generer(int32_t mode, int32_t recherche, int32_t module, int32_t action);

/* ======================================================================
** MS Access generation and the application run (c_*)
** ====================================================================== */

/* Sizes of the caller's texts: a font name, display format or field
** value 82 bytes, an edit style 11, a lookup window name 34 and field
** name 31, an OpenArgs condition 4096, a default value 83; the FROM and
** ORDER BY texts are the run's 32000-byte buffers; a default literal needs
** two bytes more than the value it rewrites. */
int fonte_metrique_lire(const char* nom, int32_t taille, float* largeur, int32_t* hauteur);
int32_t couleur_valeur(const char* texte, int32_t defaut);
void fenetre_dw_position(int32_t fenetre, int32_t* x, int32_t* y, int32_t* largeur, int32_t* hauteur);
int32_t fenetre_dw_couleur(int32_t fenetre);
void fenetre_dw_fonte(int32_t fenetre, char* nom, int32_t* taille);
int champ_format_affichage(int32_t champ, char* texte);
int champ_style_edition(int32_t champ, char* texte);
void champ_dw_couleurs(int32_t champ, int32_t* texte, int32_t* fond, int32_t entete);
void champ_dw_position(int32_t champ, int32_t* x, int32_t* y, int32_t* largeur, int32_t* hauteur,
                       int32_t entete);
void jointure_alias_construire(int32_t fenetre);
void jointure_alias_liberer();
int colonnes_jointure_trouver(int32_t table_a, int32_t table_b, int32_t colonnes_a[11], int32_t colonnes_b[11]);
int colonnes_jointure_module_trouver(int32_t module, int32_t table_a, int32_t table_b, int32_t colonnes_a[11],
                                     int32_t colonnes_b[11]);
int champs_jointure_trouver(int32_t fenetre_a, int32_t fenetre_b, int32_t colonnes_a[11], int32_t champs_a[11],
                            int32_t colonnes_b[11], int32_t champs_b[11]);
void access_from_liste(char* texte);
void access_jointures_ecrire(int32_t fenetre, char* texte, char* second, int32_t drapeau);
void order_by_ecrire(int32_t fenetre, char* texte);
int valeur_defaut_normaliser(char* valeur, int32_t classe_type);
void acces_formulaire_generer(int32_t module, int32_t fenetre);
void champ_lien_trouver(int32_t champ, char* fenetre_nom, char* champ_nom);
int lookup_retour_affectations(int32_t champ, const char* prefixe, char* condition);
int lookup_retour_update(int32_t champ, const char* prefixe, char* condition);
int navigation_combo_generer(int32_t module, int32_t fenetre, int32_t entete);
int champ_valeur_defaut(int32_t champ, int32_t classe_type, char* texte);
int domaine_valeur_comparer(const void* a, const void* b);
void application_generer(const char* fichier);
void objet_enregistrer(int32_t genre, const char* nom_court, const char* nom_objet);
/* The application run's buffers (c_application.cpp): taken at its start,
** released at its end; the references stay set between runs but are used
** again only after the next run has replaced them. */
enum : uint32_t { GEN_TAMPON_FORME = 32000, GEN_TAMPON_NOM = 100 };
extern char* gen_tampon_rsfm;                   /* template lines, then the format */
extern char* gen_tampon_edfm;                   /* the formatted block handed to the writer */
extern char* gen_tampon_buf1;
extern char* gen_tampon_buf2;
extern char* gen_tampon_buf3;
extern char* gen_noms_run[6];                   /* "S001" to "S006": path, short name, title, spare, word, object */
extern char gen_format_decimal[9];              /* "#,##0.00" */
extern int32_t gen_pb_version;                  /* pb_version_lire, once per run */
/* The register of generated objects: 256-byte rows, in generation order. */
struct objet_genere {
    char nom_court[50];                         /* the caption of a menu entry for kind 30 */
    char nom_objet[202];                        /* the MS Access form for kinds 30 and 40 */
    int32_t genre;                              /* 1, 20, 23 to 28, 30, 31, 33, 34, 40, 50, 51 (0: no entry) */
};
extern hmem objets_generes;
void menu_acces_generer();
void formulaires_acces_generer();
void regles_acces_generer();
void donnees_test_generer();

/* ======================================================================
** PowerBuilder frame, menus, global functions and rule calls (d_*)
** ====================================================================== */

void regle_appel_commenter(char* instruction, int32_t mode);
int regle_fonction_trouver(const char* nom, char* resultat, int32_t genre);
const char* regle_parametres_lire(const char* nom, int32_t genre);
void domaines_valider_generer();
void contraintes_fonctions_generer();
void fonctions_sql_generer();
void fonctions_calcul_generer(int32_t module);
void menu_principal_generer();
void fenetre_menu_generer();
/* The PowerBuilder frame of the application (menus, main and connection
** windows, application object): the run's step under "Generate Application
** Menu", told whether a module was chosen. */
void cadre_application_generer(int32_t module_choisi);

/* ======================================================================
** Validation of specifications (e_*)
** ====================================================================== */

void specifications_valider(validation_ctx* v);
/* 1 when the text is empty or an identifier of the generated languages. */
int identificateur_valide(const char* texte);
/* 1 when the occurrence's link leads to a target system of that name (letter case aside). */
int sgbd_nom_est(const ii* occurrence, const meta_attr* lien, const char* nom);
