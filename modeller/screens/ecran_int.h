/*
** modeller/screens/ecran_int.h  --  private to modeller/screens: the open screen's record and its parts
**
** An open screen is one memory block (tag "EC  ") of `ecran.longueur`
** bytes: the header, one element state shared by the fields that need none
** of their own, then the states of the screen's tables, fields, value areas,
** pages and items at the offsets the layout wrote into their meta records
** (each loaded meta-model keeps its own).  Records are plain structs; the
** block never moves while a screen is open.
**
** Counted values: a field's loaded and current values each own one reference
** to their memory handles; replacing a value drops the old one's.
*/
#pragma once

#include "modeller/screens/ecran.h"
#include "modeller/screens/occ_liste.h"

#include "platform/base/erreur.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/mm.h"
#include "platform/base/vec.h"

#include <cstddef>
#include <string>
#include <vector>

contexte_module* ecr_ctx();

/* ---- the records of an open screen ------------------------------------- */

/* Element state flags. */
enum : uint32_t {
    EE_VALIDITE = 0x0F,         /* validity bits */
    EE_CHANGE = 0xF0,           /* change bits (<< 4) */
    EE_LIGNES = 0x100,          /* a list's rows are built; set for other fields */
    EE_DISPONIBLE = 0x200,      /* availability of the last field operation tested */
    EE_COLL_TYPE = 0x400,       /* the attribute's key membership has a type */
    EE_ACTIF = 0x800,           /* the field is enabled */
    EE_MONTRE = 0x1000,         /* the current value was shown since it changed */
};

struct element_etat {
    const meta_element* element;
    const meta_type* type;
    bd_valeur courante;
    bd_valeur chargee;
    uint32_t etat;
    hmem choisis;               /* occurrences chosen by a link-several operation */
};

/* Table state flags. */
enum : uint32_t {
    TE_DISPARUS = 0x001,        /* some current occurrence was found gone */
    TE_VALIDITE = 0x01E,        /* bits 1-4 */
    TE_CHANGE = 0x1E0,          /* bits 5-8 */
    TE_DISPONIBLE = 0x200,      /* availability of the last operation tested */
    TE_NAVIGUER = 0x400,        /* browsing must move to the list's current row */
    TE_ACTIF = 0x800,           /* the table's fields are enabled */
};
inline uint32_t te_validite(uint32_t etat) { return (etat >> 1) & 0xF; }
inline uint32_t te_change(uint32_t etat) { return (etat >> 5) & 0xF; }

struct table_etat {
    const meta_table* table;
    ii scratch;                 /* the occurrence an add made */
    uint32_t nb;                /* current occurrences: 0, 1 or n */
    ii occ;                     /* nb == 1 */
    hmem vecteur;               /* nb > 1: ii rows */
    uint32_t etat;
    hmem choisis;
    hmem liste;                 /* the attached occurrence list */
};

/* Page state flags. */
enum : uint32_t { PE_EXISTE = 1, PE_PASSER = 2 };

struct page_etat {
    const meta_page* page;
    const meta_table* table_active;
    uint32_t flags;
    fenetre fen;
    hmem titre;                 /* title template ("ETIT") */
    int32_t premier_bouton;     /* first browse button, 0 when none */
    fen_taille taille;          /* the dialog's size, kept from one opening of the page to the next */
};

struct item_etat {
    const meta_item* item;
    int (*valide_car)(contexte_module*, const char*);
    int32_t sel_debut, sel_fin;
    hmem titre;                 /* label items: their title template */
    int32_t gauche, droite;     /* list column headers: their edges */
};

/* Header flags (etat). */
enum : uint32_t { EC_RAFRAICHIR = 1, EC_LIBERER = 2, EC_HORS_CHUNK = 4 };

struct ecran_donnees {
    bd_base* base;
    const meta_ecran* ecran;
    uint32_t etat;
    hmem poignee;
    fenetre fenetre_parent;
    uint32_t nb_pages_ouvertes;
    const meta_page* page_courante;
    fenetre fenetre_page;
    /* presentation of the pages */
    const meta_page* page_a_ouvrir;
    uint32_t page_en_attente;           /* a modal screen's pending page */
    const meta_page* page_attente;
    uint32_t placement_attente;
    uint32_t compteur_operation;
    uint32_t verrous;                   /* holds of the record by the engine's own calls */
    element_etat partage;               /* the state of the fields that have none of their own */
};

/* The parts of a screen, by the offsets the layout stored. */
template <class T>
inline T* part(ecran_donnees* s, uint32_t offset) { return reinterpret_cast<T*>(reinterpret_cast<char*>(s) + offset); }
inline element_etat* eetat(ecran_donnees* s, const meta_element* e) { return part<element_etat>(s, e->offset); }
inline void* zone(ecran_donnees* s, const meta_element* e) { return part<void>(s, e->off_rubrique); }
inline table_etat* tetat(ecran_donnees* s, const meta_table* t) { return part<table_etat>(s, t->offset); }
inline page_etat* petat(ecran_donnees* s, const meta_page* p) { return part<page_etat>(s, p->offset); }
inline item_etat* ietat(ecran_donnees* s, const meta_item* i) { return part<item_etat>(s, i->offset); }

/* Element flags. */
enum : uint16_t {
    EF_AJOUT = 0x1, EF_CLE = 0x2, EF_MODIF = 0x4, EF_MODIF_N = 0x8, EF_LECTURE = 0x10, EF_VIDE_PERMIS = 0x20,
    EF_PAS_NA = 0x40, EF_BOOL_TEXTE = 0x80, EF_COLONNE = 0x100, EF_SANS_ETAT = 0x8000,
};

/* Kinds: the meta table of a field's or item's control record. */
enum : int {
    GENRE_ACTION = 0, GENRE_COLONNE = 4, GENRE_TEXTE = 6, GENRE_CHOIX = 7, GENRE_LIBELLE = 19, GENRE_LISTE = 20,
    GENRE_MULTI = 21, GENRE_MULTI_VAL = 22, GENRE_NOTICE = 23, GENRE_POPUP = 26, GENRE_POPUP_ITEM = 27,
    GENRE_PORTE = 28, GENRE_SEL_LISTE = 31, GENRE_TITRE = 34, GENRE_USER_ITEM = 36, GENRE_VOISIN_INTER = 37,
    GENRE_VOISIN_INTRA = 38, GENRE_VP = 39, GENRE_COMBO = 40, GENRE_AUCUN = 0xFFFF,
};

/* ---- control kinds ----------------------------------------------------- */

struct element_genre {
    uint32_t taille_valeur;
    int32_t decalage_element;   /* offset of the field's pointer in the control record, -1 */
    void (*valeur_init)(ecran_donnees* s, void* ctl, void* zone);
    void (*valeur_liberer)(ecran_donnees* s, void* ctl, void* zone);
    void (*item_creer)(ecran_donnees* s, void* ctl, const meta_item* item);
    void (*item_detruire)(ecran_donnees* s, void* ctl, const meta_item* item);
    void (*page_activer)(ecran_donnees* s, void* ctl, const meta_item* item);
    void (*page_desactiver)(ecran_donnees* s, void* ctl, const meta_item* item);
    void (*valeur_montrer)(ecran_donnees* s, void* ctl, void* zone, element_etat* ee);
    void (*valeur_prendre)(ecran_donnees* s, void* ctl, void* zone, element_etat* ee);
    void (*valeur_charger)(ecran_donnees* s, const meta_element* e, element_etat* ee, bd_valeur* v);
    void (*valeur_ajouter)(ecran_donnees* s, const meta_element* e, element_etat* ee, uint32_t flags);
    void (*valeur_modifier)(ecran_donnees* s, const meta_element* e, element_etat* ee, uint32_t flags);
    uint32_t (*etat_calculer)(ecran_donnees* s, const meta_element* e, int validite);
    void (*activer)(ecran_donnees* s, void* ctl, int actif);
};
/* The descriptor of a kind (0xFFFF and unknown kinds included). */
const element_genre& genre_de(int genre);
/* False for a kind no descriptor knows (its screens raise 5632). */
bool genre_a_descripteur(int genre);
/* The kind of an element, of an item (a multi-value part's item: its part's kind). */
inline int genre_element(const meta_element* e) { return e->type < 0 ? int(GENRE_AUCUN) : int(e->type); }
inline int genre_item_brut(const meta_item* i) { return i->type < 0 ? int(GENRE_AUCUN) : int(i->type); }
int genre_item(const meta_item* i);
/* The field a control record belongs to, through its kind's offset; null when none. */
const meta_element* element_du_controle(int genre, const void* ctl);
/* The items of a control record (its `ppmitem`). */
meta_vec<meta_item> items_du_controle(int genre, const void* ctl);
void genres_init();

/* Value areas of the kinds that have one. */
constexpr uint32_t TAILLE_TEXTE = 244;
struct zone_choix {
    meta_domaine* const* valeurs;
    uint32_t nb;
    int32_t indice;
};
struct zone_vp {
    const meta_domaine* choisi;
    int32_t indice;
};
struct zone_notice {
    hmem texte;
    uint32_t change;
};
struct zone_multi {
    uintptr_t mots[6];              /* the field's procedure's, but mots[4] */
};
struct zone_liste {
    const meta_liste* liste;
    const meta_coll* tri;
    uint32_t nb_lignes;
    hmem lignes;                    /* db_objet rows */
    uint32_t flags;                 /* 1 rebuild when the refresh ends, 2 set up, 4 check column */
    int (*proc_ligne)(ecran_donnees* s, const meta_element* liste, int message, void* donnees);
    int32_t premiere_modifiee, derniere_modifiee;
    int32_t item_selection;         /* the list item whose selection is being applied */
    uint32_t constructions;         /* how many times the rows were built */
};
enum : uint32_t { ZL_RECONSTRUIRE = 1, ZL_PRETE = 2, ZL_COCHES = 4 };
/* Messages of a list's row procedure (zone_liste::proc_ligne): LIGNE_TEXTE
** with a ligne_texte (the procedure may change the cell's text), LIGNE_CHOISIR
** with the row's uint32_t index (0 refuses its selection). */
enum : int { LIGNE_TEXTE = 1, LIGNE_CHOISIR = 2 };
struct ligne_texte {
    uint32_t ligne;
    const meta_element* colonne;
    std::string* texte;
};
/* What a row builder (pfn_build) answers when it has put its rows in their final order. */
constexpr int LISTE_LIGNES_ORDONNEES = 2;

/* ---- the module -------------------------------------------------------- */

/* The per-meta-model state: caches of query programs and trigger registries. */
struct ecran_meta;
ecran_meta* meta_etat();
/* The open screens (handles), in opening order. */
std::vector<hmem>& ecrans_ouverts();
/* The shared empty text value. */
const bd_valeur& texte_vide();
/* The operations named "_ajouter" and "_modifier" of the current meta-model. */
const meta_operation* op_ajouter();
const meta_operation* op_modifier();

/* Lays the screens of the meta-model out; answers how many. */
uint32_t ecrans_disposer(meta_modele* mm, uint32_t filtre);
/* Lays the current meta-model's screens out when not done yet. */
void ecrans_preparer();

/* A screen held for the time of a scope (lock count), by handle. */
class ecran_tenu {
public:
    explicit ecran_tenu(hmem h);
    ~ecran_tenu();
    ecran_donnees* operator->() const { return s_; }
    ecran_donnees* get() const { return s_; }
    void lacher();              /* ends the hold early (the record may be freed after) */
    ecran_tenu(const ecran_tenu&) = delete;
    ecran_tenu& operator=(const ecran_tenu&) = delete;
private:
    hmem h_;
    ecran_donnees* s_;
};

/* Ends the page dialogs, releases the values and frees the record. */
void ecran_fermer_tout(hmem h);
void ecran_valeurs_liberer(ecran_donnees* s);
/* Frees the record when nobody else holds it and no page dialog is left. */
bool ecran_liberer_si_libre(hmem h, ecran_donnees* s);
/* Ends every existing page dialog of the screen. */
void ecran_pages_terminer(ecran_donnees* s);
/* The screen record behind a page dialog, and its page. */
hmem page_ecran(fenetre page, const meta_page** p = nullptr);
/* The page dialog is the active object screen's (created, brought forward, activated). */
void ecran_actif_noter(ecran_donnees* s, fenetre page);
/* A page dialog or a screen goes: when the shell's active screen was that
** page or a screen no longer open, the screen opened last takes its place. */
void ecran_actif_quitter(fenetre partante);

/* Makes the screen's database current for a scope. */
class base_courante_garde {
public:
    explicit base_courante_garde(bd_base* base);
    ~base_courante_garde();
    bool differente() const { return avant_ != base_; }
private:
    bd_base* base_;
    bd_base* avant_;
};

/* ---- fields, values and status ------------------------------------------ */

void element_etat_init(ecran_donnees* s, const meta_element* e, element_etat* ee);
void element_valeur_set(ecran_donnees* s, element_etat* ee, const bd_valeur* v, int notifier);
void element_valeur_charger(ecran_donnees* s, const meta_element* e, element_etat* ee, bd_valeur* v);
void element_statut(ecran_donnees* s, const meta_element* e);
void table_statut(ecran_donnees* s, const meta_table* t);
void element_ecrire(ecran_donnees* s, const meta_element* e, bd_valeur* v);
/* The occurrence the writes of an operation go to (null: the table's single one). */
void ecriture_cible_poser(const ii* cible);
/* The value type a field's values have. */
const meta_type* element_type(const meta_element* e);
/* A copy of a value that takes a reference to its handles. */
void valeur_copier(bd_valeur* dest, const bd_valeur* source);
/* Drops the references of a value and makes it null (keeping its type). */
void valeur_vider(bd_valeur* v);
bd_valeur valeur_nulle(const meta_type* type);
/* The shared procedures of the kinds. */
void partage_charger(ecran_donnees* s, const meta_element* e, element_etat* ee, bd_valeur* v);
void partage_ecrire(ecran_donnees* s, const meta_element* e, element_etat* ee, uint32_t flags);
uint32_t partage_etat(ecran_donnees* s, const meta_element* e, int validite);
void partage_activer(ecran_donnees* s, void* ctl, int actif);
/* The page dialog of an item, 0 when its page has none. */
fenetre item_fenetre(ecran_donnees* s, const meta_item* i);

/* ---- tables and their occurrences -------------------------------------- */

void table_etat_init(ecran_donnees* s, const meta_table* t, table_etat* te);
void table_etat_liberer(ecran_donnees* s, table_etat* te);
void ecran_table_set_occ(ecran_donnees* s, const meta_table* t, uint32_t nb, const ii* occ, hmem vecteur, int redessiner);
void table_liste_attacher(ecran_donnees* s, const meta_table* t, hmem liste);
void table_valeurs_charger(ecran_donnees* s, const meta_table* t, int redessiner);
void table_champs_activer(ecran_donnees* s, const meta_table* t, int actif);
void table_occ_nettoyer(ecran_donnees* s, const meta_table* t);
void table_cle_chercher(ecran_donnees* s, const meta_table* t, int creer);
void champ_premier_selectionner(ecran_donnees* s, const meta_table* t);
/* The current occurrences that still exist. */
std::vector<ii> table_occs(ecran_donnees* s, const meta_table* t);
/* The single current occurrence (database word refreshed), or false. */
bool table_occ_unique(ecran_donnees* s, const meta_table* t, ii* occ);

/* ---- query programs ---------------------------------------------------- */

bd_programme* prog_valeurs(const meta_table* t, uint32_t* nb_colonnes);
bd_programme* prog_cle(const meta_table* t);
bd_programme* prog_lignes(const meta_liste* l);
bd_programme* prog_colonnes(const meta_liste* l, uint32_t* nb);
bd_programme* prog_popup(const meta_popup_item* p);
bd_programme* prog_chemin_join(const std::vector<const meta_attr*>& liens);
bd_programme* prog_chemin(bool ordonne, const std::vector<const void*>& pas);
/* The links of a field's path. */
std::vector<const meta_attr*> chemin_de(const meta_element* e);
/* Follows a path from an occurrence with bdut_join; false when a link finds nothing. */
bool chemin_suivre(bd_base* base, const std::vector<const meta_attr*>& liens, const ii* depart, ii* arrivee);
/* Runs a two-argument program and reads its first result. */
bool prog_lire(bd_base* base, bd_programme* p, const ii* depart, ii* arrivee);
const meta_attr* type_role_attr();
void programmes_liberer(ecran_meta* em);

/* ---- pages, titles and dialogs ----------------------------------------- */

void page_etat_init(ecran_donnees* s, const meta_page* p, page_etat* pe);
void ecran_dlg_creer(ecran_donnees* s, const meta_page* page, int reutilise);
void page_ouverte(ecran_donnees* s, const meta_page* p, fenetre f);
void page_fermee(ecran_donnees* s, const meta_page* p);
void page_activer_items(ecran_donnees* s, const meta_page* p, int actif);
void titres_remplir(ecran_donnees* s, hmem modele, meta_vec<meta_titre> titres);
std::string titre_texte(ecran_donnees* s, const meta_titre* t);
void page_titre_maj(ecran_donnees* s, const meta_page* p);
bool popup_cible_lire(ecran_donnees* s, const meta_popup_item* pi, const ii* occ, ii* cible);
void popup_pages_etat(ecran_donnees* s, const meta_popup* popup, const meta_item* item);

/* ---- operations -------------------------------------------------------- */

using operation_proc = int (*)(ecran_donnees* s, fen_evt* e, const void* cible, int phase);
int operation_disponible(ecran_donnees* s, const meta_table* t, const meta_operation* op);
int operation_champ_disponible(ecran_donnees* s, const meta_element* e, const meta_operation* op);
int action_disponible(ecran_donnees* s, const meta_action* a);
void action_boutons_activer(ecran_donnees* s, const meta_action* a);
/* Re-enables the buttons of every action that names the table or its fields. */
void table_actions_activer(ecran_donnees* s, const meta_table* t);
int operation_executer(ecran_donnees* s, const meta_table* t, const meta_operation* op);
int action_executer(ecran_donnees* s, fen_evt* e, const meta_action* a);
/* The update notification's part: phase 2 of the running operation. */
void operation_phase2_notifier(bd_base* base);
/* A one-sub-action run of a procedure (built-in buttons, generic operations). */
int procedure_executer(ecran_donnees* s, fen_evt* e, const meta_table* t, operation_proc p);
void operations_enregistrer();

/* Browsing. */
void ecran_naviguer(ecran_donnees* s, const meta_table* t, int direction);
void ecran_navigation_init(ecran_donnees* s);
void ecran_navigation_texte(ecran_donnees* s, fen_evt* e);
int ecran_bouton_exec(ecran_donnees* s, fenetre page, int32_t item);
void liste_prog_preparer(bd_base* base, const meta_comp* comp, occ_liste_descripteur* d, const ii* occ, ii* proprietaire,
                         std::vector<const void*>* chemin);
void rattacher_liste_preparer(ecran_donnees* s, const meta_table* t, occ_liste_descripteur* d, ii* depart,
                              std::vector<const void*>* exclus, bd_programme** prog);

/* ---- list fields ------------------------------------------------------- */

void liste_valeur_init(ecran_donnees* s, void* ctl, void* z);
void liste_valeur_liberer(ecran_donnees* s, void* ctl, void* z);
void liste_item_creer(ecran_donnees* s, void* ctl, const meta_item* i);
void liste_valeur_montrer(ecran_donnees* s, void* ctl, void* z, element_etat* ee);
void liste_valeur_charger(ecran_donnees* s, const meta_element* e, element_etat* ee, bd_valeur* v);
void sel_liste_montrer(ecran_donnees* s, void* ctl, void* z, element_etat* ee);
void liste_lignes_construire(ecran_donnees* s, const meta_element* e);
/* The default builder's rows (the list's query) appended to `lignes`, and its sort. */
void liste_lignes_defaut(ecran_donnees* s, const meta_element* e, hmem lignes);
void liste_lignes_trier(ecran_donnees* s, const meta_element* e, hmem lignes);
void liste_marquer(ecran_donnees* s, const meta_element* e);
int liste_evenement(ecran_donnees* s, fenetre page, fen_evt* e, const meta_item* item);
/* Every list field of the screen, for the refresh. */
void listes_marquer(ecran_donnees* s);
void listes_reconstruire(ecran_donnees* s);
std::string liste_cellule_texte(ecran_donnees* s, const ii* ligne, const meta_element* colonne, const bd_valeur* v);
bool liste_de_table(ecran_donnees* s, const meta_table* t, const meta_element** liste);

/* ---- other kinds ------------------------------------------------------- */

int choix_evenement(ecran_donnees* s, fenetre page, const meta_item* item, int32_t id);
int vp_popup_evenement(ecran_donnees* s, fenetre page, const meta_item* item, fen_evt* e);
void notice_changee(ecran_donnees* s, const meta_item* item);
void voisin_inter_charger(ecran_donnees* s, const meta_element* e);
void voisin_intra_charger(ecran_donnees* s, const meta_element* e);
int multi_evenement(ecran_donnees* s, fenetre page, const meta_item* item, fen_evt* e);
void popup_menu_construire(ecran_donnees* s, fenetre page, const meta_item* item);
int popup_choisir(ecran_donnees* s, fenetre page, fen_evt* e, const meta_item* item);
void texte_item_evenement(ecran_donnees* s, fenetre page, const meta_item* item);
void porte_item_evenement(ecran_donnees* s, fenetre page, const meta_item* item);
void combo_item_evenement(ecran_donnees* s, fenetre page, const meta_item* item);
void user_item_dessiner(ecran_donnees* s, fenetre page, const meta_item* item, fen_evt* e);
void kinds_item_creer(ecran_donnees* s, const meta_item* i);

/* ---- triggers ----------------------------------------------------------- */

void ecran_trig_init();
void table_trig_inscrire(ecran_donnees* s, const meta_table* t);
void table_trig_maj(ecran_donnees* s, const meta_table* t);
void table_trig_retirer(ecran_donnees* s, const meta_table* t);
void liste_trig_inscrire(ecran_donnees* s, const meta_liste* l);
void liste_trig_retirer(ecran_donnees* s, const meta_liste* l);
void trig_liberer(ecran_meta* em);

/* ---- errors ------------------------------------------------------------- */

/* The message id of a base id and the variant digit of a concept or attribute. */
uint32_t variante_comp(const meta_comp* c);
uint32_t variante_attr(const meta_attr* a);
std::string texte_chaine(uint32_t id);
/* A value's text through its type (chaine_to_str by default); "" for null. */
std::string valeur_texte(const meta_type* type, const bd_valeur* v);
/* A value of the type read from a text (str_to_chaine by default); false when the text does not read. */
bool valeur_lire(const meta_type* type, const char* texte, bd_valeur* v);
/* The type's check of a whole text (valid_chaine by default). */
bool texte_valide(const meta_type* type, const char* texte);
/* A text cut to at most `max` bytes at a character boundary. */
std::string texte_couper(const std::string& t, size_t max);
/* Entry 0 of a possible value's string list. */
std::string domaine_texte(const meta_domaine* d);
/* The possible values of a field: the control's, else its attribute's or calculated attribute's. */
meta_vec<meta_domaine> valeurs_possibles(const meta_element* e, meta_vec<meta_domaine> propres);
/* Sends the page event 1000 {item, attribute, value}. */
void page_valeur_annoncer(fenetre f, int32_t item, const meta_element* e, const bd_valeur* v);
std::string texte_liste(uint32_t liste, uint32_t index);
/* The display name of a concept (flags 1, 9 plural) or an attribute (2); with an occurrence
** (a schema or an occurrence of one) or a value (an occurrence or a target number), the name
** that schema's target system gives the physical concepts. */
std::string meta_nom(uint32_t flags, const void* meta, const ii* occ = nullptr);
std::string meta_nom_valeur(uint32_t flags, const void* meta, const bd_valeur* designe);
/* Hands a repository error to the repository's handler, the message through hook 0. */
int erreur_traiter(bd_base* base, int32_t code);
void erreurs_hooks_init();

/* ---- small helpers ------------------------------------------------------ */

/* The procedure a `proc` record holds, null when none or not built. */
meta_procedure proc_de(const meta_proc* p);
std::string utf8_de(uint32_t code);
bool ii_egaux(const ii* a, const ii* b);
ii ii_de_objet(db_objet o);
/* The occurrence a link value names (null for a null value). */
ii ii_de_valeur(const bd_valeur* v);
