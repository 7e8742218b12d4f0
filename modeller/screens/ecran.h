/*
** modeller/screens/ecran.h  --  object screens: what the rest of the program calls
**
** An object screen shows and edits occurrences through a screen the
** meta-model describes as data (`ecran`, its `page`s, `table`s, `element`s
** and dialog `item`s).  An open screen is a memory block (tag "EC  ") laid
** out from the meta-model when it loads; callers hold it by handle.  Pages
** are dialogs built from the page's template; their procedure is the page's
** own (`page.pmexec`), which hands the events it leaves to ecran_proc,
** directly or through the shell's default page procedure.
**
** The engine calls the program's procedures that the meta-model names
** through the `proc` records: a concept's behaviour (`comp.pmdispatch`,
** shape comp_dispatch, codes below), operations, display and check
** procedures.  A procedure not built yet answers as a procedure that has
** nothing to say (0).
**
** Interface:  ecran_module_init, ecran_module_exit, ecran_ouvrir, ecran_ouvrir_tab,
**             ecran_chercher, ecran_liberer, ecrans_liberer_tous, ecran_proc, ecrans_ouverts_nb,
**             ecran_ecran_defaut, ecran_nomme, ecran_table_primaire, ecran_page_de_liste,
**             ecran_cible_trouver, ecran_description_ouvrir, ecran_donnees_lire, ecran_page_fenetre, inspection
**             (ecran_champ_etat, ecran_table_etat, ecran_liste_lire, ecran_triggers_compter,
**             operation_regle, ecran_operation_disponible, ecran_cle_chercher), titre_modele_*,
**             ecran_hook_set, ecran_hook_get, ecran_erreur_message,
**             ecran_apres_charger_poser, ecran_elements_marquer, elements_attr_marquer,
**             page services (ecran_db_get ... ecrans_rafraichir), ecran_selection_lire,
**             ecrans_notices_fonte, associations_creer,
**             attr_valeur_restaurer, liste_pfn_*_lier, voisin_filtre_lier,
**             calc_trig_element_ajouter, calc_trig_propager,
**             calc_attr_propager, COMP_* codes, ECRAN_ERR_* codes
** Raises:     ECRAN_ERR_REFUS (5636, a refusal with nothing to show) and
**             ECRAN_ERR_META (5632, screens of the meta-model that contradict
**             themselves), repository codes from the operations.
*/
#pragma once

#include "platform/base/gui/gui_types.h"
#include "repository/api/bd.h"

#include <cstdint>
#include <initializer_list>
#include <string>

/* Codes of the screen engine. */
enum : int32_t {
    ECRAN_ERR_META = 5632,      /* the meta-model's screens contradict themselves */
    ECRAN_ERR_REFUS = 5636,     /* an operation refused, with nothing to show */
};

/* A concept's behaviour: (occurrence or null, message) -> answer.  Message
** word 0 is the code; an occurrence in a message is the address of an ii. */
using comp_dispatch = int (*)(const ii* occ, intptr_t* message);

/* Message codes of a concept's behaviour, as the screen engine sends them. */
enum : int {
    COMP_DEBUT = 1, COMP_FIN = 2,
    COMP_OPERATIONS = 80,       /* {80, mask, ii* of the first mandatory link field or 0, table}: clear the bits
                                   of the operations forbidden on the occurrence */
    COMP_CLE_TROUVEE = 81,      /* {81, table}: nonzero refuses the occurrence a key lookup found */
    COMP_PAGE = 82,             /* {82, page}: 0 when the occurrence may be shown on the page */
    COMP_LIEN_UN = 83, COMP_LIEN_N = 84,       /* {code, lien_message*}: nonzero when the concept chose */
    COMP_LIEN_UN_FAIT = 85, COMP_LIEN_N_FAIT = 86,
    COMP_PAGE_MENU = 87,        /* {87, page}: 0 when the page may appear in popups and browsing */
    COMP_CHEMIN_CREER = 88,     /* {88, table, link attribute}: 0 lets the engine create a missing occurrence */
    COMP_NAVIGATION = 89,       /* {89, table, occ_liste_descripteur*}: nonzero refuses browsing */
    COMP_PORTE_DEFAUT = 90,     /* {90, element, const char** answer, ii*}: a check box's default text */
    COMP_LISTE_LIEE = 91,       /* {91, element, bd_valeur*}: 0 leaves the table's fields disabled */
};
/* Operation masks of COMP_OPERATIONS, by operation type. */
enum : intptr_t {
    OP_MASQUE_AJOUTER = 1, OP_MASQUE_MODIFIER = 2, OP_MASQUE_DETRUIRE = 4, OP_MASQUE_RATTACHER_N = 8,
    OP_MASQUE_DETACHER_N = 16, OP_MASQUE_CHAMP = 32, OP_MASQUE_RATTACHER = 64,
};

/* The link message of codes 83 to 86: the candidates' table, the link, the
** list the selection will show, what the screen shows, and the answers. */
struct occ_liste_descripteur;
struct lien_message {
    intptr_t code;
    const meta_table* table;        /* the table of the candidates */
    const meta_attr* lien;          /* the element's attribute */
    occ_liste_descripteur* descripteur;
    bd_base* base;                  /* 83, 85 */
    ii primaire;                    /* 83, 85: the current occurrence of the screen's primary table */
    ii depart;                      /* the occurrence the candidates are reached from */
    ii choisi;                      /* 83: the concept's choice */
    ii propre;                      /* 83, 85: the current occurrence of the element's own table */
    hmem choisis;                   /* 84: the concept's vector of chosen ii */
};

/* The request a multi-valued field's procedure (`multi.pmproc`) receives:
** code 0 opened, 1 released, 2 page made, 3 page ending, 4 compose into
** `valeur`, 5 split `valeur` into the parts, 6 parts shown on a page, 7 a
** part's control used (`part`, `evt`), 8 enable (`actif`).  `items` and
** `zones` hold one entry per part; the entry before the first is the count. */
struct multi_requete {
    intptr_t code;
    uint32_t part;
    contexte_module* ctx;
    bd_base* base;
    ii lien_cle;                    /* without one current occurrence: what the table's key link field designates */
    ii courant;                     /* the table's single current occurrence */
    ii porteur;                     /* the occurrence that holds the attribute, at the end of the field's path */
    const meta_multi* multi;
    const intptr_t* items;          /* meta_item* of each part on the page concerned, 0 when none */
    void* zone_champ;
    void* const* zones;             /* each part's area, 0 for a label */
    bd_valeur* valeur;
    fenetre page;
    fen_evt* evt;
    int32_t premier_texte;
    int actif;
};

/* Sends a message to the concept of `occ` (or to `comp` with a null
** occurrence); 0 when the concept has no behaviour built. */
int comp_envoyer(bd_base* base, const meta_comp* comp, const ii* occ, intptr_t* message);

/* ---- the module ------------------------------------------------------------ */

/* Row 0 of the program's module table. */
void ecran_module_init();
void ecran_module_exit();

/* ---- opening, finding and releasing screens ----------------------------- */

/* One table of an opening request: its occurrences (none, one, or a vector
** of ii when nb > 1, which the screen then owns) and an occurrence list to
** browse (an occ_liste handle the screen then owns, or 0). */
struct ecran_requete {
    const meta_table* table = nullptr;
    uint32_t nb = 0;
    const ii* occ = nullptr;        /* nb == 1 */
    hmem vecteur = 0;               /* nb > 1 */
    hmem liste = 0;
};

/* Opens the screen on the page (or the page chosen for the occurrence), or
** brings forward an open one showing the same primary occurrences; the
** record's handle goes to *h (0 when no page dialog could be made). */
void ecran_ouvrir_tab(hmem* h, fenetre parent, const meta_ecran* ecran, const meta_page* page,
                      const ecran_requete* requetes, uint32_t nb_requetes);
void ecran_ouvrir(hmem* h, fenetre parent, const meta_ecran* ecran, const meta_page* page,
                  std::initializer_list<ecran_requete> requetes);
/* Nonzero when an open screen of `ecran` shows those occurrences (its
** handle in *h); with a page, whether that page's dialog exists there. */
int ecran_chercher(hmem* h, const meta_ecran* ecran, const meta_page* page, std::initializer_list<ecran_requete> requetes);
/* Ends the screen's page dialogs, releases its values and frees it. */
void ecran_liberer(hmem h);
/* Releases every open screen (a change of work mode). */
void ecrans_liberer_tous();
/* The dialog procedure of every page. */
int ecran_proc(fenetre page, fen_evt* e);
/* How many screens are open. */
uint32_t ecrans_ouverts_nb();
/* The screen of the concept's first primary screen table, or null. */
const meta_ecran* ecran_ecran_defaut(const meta_comp* comp);
/* The screen of that name in the current meta-model, or null. */
const meta_ecran* ecran_nomme(const char* nom);
/* The screen's primary table, or null. */
const meta_table* ecran_table_primaire(const meta_ecran* e);
/* The page of `e` that lists members of `membres` (the key's own table left out), or null. */
const meta_page* ecran_page_de_liste(const meta_ecran* e, const meta_comp* membres);

/* Where a screen the program names opens on an occurrence of `comp`: the
** meta-model's screen `nom` (at its page of resource number `no_page` when
** it has one, in its table `table`, else its primary one), or, when the
** meta-model has no screen of that name, the concept's default screen at the
** page that lists `membres` (null: the page the screen chooses). */
struct ecran_cible {
    const meta_ecran* ecran = nullptr;
    const meta_page* page = nullptr;
    const meta_table* table = nullptr;
};
bool ecran_cible_trouver(const char* nom, const char* table, int32_t no_page, const meta_comp* comp,
                         const meta_comp* membres, ecran_cible* c);
/* Opens (or brings forward) the screen `nom` on the occurrence, in its
** table `table`, or the occurrence's concept's default screen when the
** meta-model has no screen of that name; nothing when neither exists. */
void ecran_description_ouvrir(fenetre parent, const char* nom, const char* table, const ii* occ);

/* What an open screen shows, for callers that inspect it (tests, tools). */
struct ecran_vue {
    bd_base* base;
    const meta_ecran* ecran;
    const meta_page* page_courante;
    fenetre fenetre_page;
    uint32_t nb_pages_ouvertes;
};
int ecran_donnees_lire(hmem h, ecran_vue* vue);
/* The dialog of a page of an open screen, 0 when it does not exist. */
fenetre ecran_page_fenetre(hmem h, const meta_page* page);

/* The state word of a field (validity bits 0-3, change bits 4-7 ...) and of
** a screen table (validity summary bits 1-4, change summary 5-8 ...), with
** its number of current occurrences; for tools and tests that inspect a screen. */
uint32_t ecran_champ_etat(hmem h, const meta_element* e);
uint32_t ecran_table_etat(hmem h, const meta_table* t, uint32_t* nb = nullptr);
/* A list field's rows and how many times they were built; 0 when `e` is no list. */
int ecran_liste_lire(hmem h, const meta_element* e, uint32_t* nb_lignes, uint32_t* constructions);
/* The availability rule of an operation's type over a table's number of
** current occurrences and summary bits (validity, change), before the
** concept is asked; *masque receives the bits code 80 is asked with. */
int operation_regle(uint32_t type, uint32_t nb, int16_t card_min, int16_t card_max, uint32_t validite,
                    uint32_t change, intptr_t* masque);
/* The repository triggers the open screens installed, and their registrations. */
uint32_t ecran_triggers_compter(uint32_t* inscriptions);
/* Whether an operation may run now on a screen table (the driver's rule). */
int ecran_operation_disponible(hmem h, const meta_table* t, const meta_operation* op);
/* Finds the occurrence the table's key fields designate (asking whether to
** add it when missing and `creer` allows); raises 5636 on a refusal. */
void ecran_cle_chercher(hmem h, const meta_table* t, int creer);

/* Title templates: a text with numbered placeholders "^1" .. "^9" ("^^" is
** a caret); filling one moves the rest of the title.  240 bytes at most. */
hmem titre_modele_creer(const char* texte, int format);
void titre_modele_remplir(hmem modele, int chiffre, const char* texte);
std::string titre_modele_texte(hmem modele);

/* ---- hooks --------------------------------------------------------------- */

/* Hooks 0 to 4 of the error display (show all, begin, show each, end, as
** void(); the text of one entry, as ecran_hook_texte).  Answers the previous. */
using ecran_hook = void (*)();
using ecran_hook_texte = void (*)(char* texte, size_t taille, const bd_erreur* entree);
ecran_hook ecran_hook_set(int numero, ecran_hook hook);
ecran_hook ecran_hook_get(int numero);
/* The text hook 4 gives an entry of the error list (at most 240 bytes). */
std::string ecran_erreur_message(const bd_erreur* e);
/* The hook run after each meta-model load, before the screens are laid out. */
void ecran_apres_charger_poser(void (*hook)());
/* List columns bound to the attribute (or calculated attribute) show
** booleans as text. */
void elements_attr_marquer(const void* attribut);
void ecran_elements_marquer(const meta_attr* a);

/* ---- page services ----------------------------------------------------- */

bd_base* ecran_db_get(fenetre page);
const meta_page* page_fen_page_get(fenetre page);
void page_titre_copier(fenetre page, char* texte, size_t taille);
void page_item_occ_get(fenetre page, int32_t item, ii* occ);
void page_item_valeur_set(fenetre page, int32_t item, bd_valeur* valeur);
void page_element_valeur_set(fenetre page, const meta_element* element, bd_valeur* valeur);
int ecran_table_principale(fenetre page, ii* occ, const meta_table** table = nullptr);
void page_table_occ_get(fenetre page, const meta_table* table, ii* occ);
void item_vec_get(fenetre page, int32_t item, uint32_t ligne, ii* occ);
void page_item_table_occ_set(fenetre page, int32_t item, uint32_t nb, const ii* occ, hmem vecteur);
void page_table_occ_set(fenetre page, const meta_table* table, uint32_t nb, const ii* occ, hmem vecteur);
int32_t page_no_ress_get(fenetre f);
void liste_sequence_deplacer(fenetre page, const fen_evt* e, const meta_attr* lien, const meta_attr* sequence);
void liste_sequence_deplacer_pas(fenetre page, const fen_evt* e, const meta_attr* lien, const meta_attr* sequence,
                                 uint32_t debut, uint32_t pas);
const meta_element* element_trouver(const meta_table* table, int type, const meta_attr* attr);
const meta_page* page_trouver(const meta_ecran* ecran, int32_t dialogue);

/* Procedures bound into lists and neighbour fields at start-up. */
using liste_pfn_build = int (*)(void* ecran, const meta_element* liste, hmem* lignes);
using liste_pfn_select = int (*)(void* ecran, const meta_element* liste, const ii* ligne);
using liste_pfn_sort = int (*)(const void* a, const void* b);
using voisin_filtre = int (*)(const ii* occ, int reserve);
void liste_pfn_build_lier(const meta_table* table, const void* attr_ou_comp, liste_pfn_build f);
void liste_pfn_select_lier(const meta_table* table, const meta_attr* attr, liste_pfn_select f);
void liste_pfn_sort_lier(const meta_table* table, const meta_attr* attr, liste_pfn_sort f);
void voisin_filtre_lier(const meta_table* table, const meta_attr* attr, voisin_filtre f);

/* Appends to `vecteur` (16-byte ii rows) the rows selected in the list
** fields of the screen of `page`, those not in it yet; answers how many. */
uint32_t ecran_selection_lire(fenetre page, hmem vecteur);
/* Every notice item of the page dialogs of the open screens of `base` takes the font. */
struct fonte;
void ecrans_notices_fonte(bd_base* base, const fonte* police);

/* Open-screen queries. */
hmem ecrans_occ_collecter(bd_base* base, const ii* occ, const meta_comp* comp);
hmem ecrans_liste_valeur_copier(bd_base* base, const ii* occ, const meta_comp* comp);
hmem ecrans_db_collecter(bd_base* base, const ii* occ, const meta_comp* comp);
int ecrans_occ_maj(bd_base* base, const ii* occ, const meta_comp* comp, hmem vecteur);
fenetre ecrans_occ_existe(bd_base* base, const ii* occ, const meta_comp* comp);
void ecrans_rafraichir(const meta_page* page, const meta_table* table, bd_base* base, const ii* occ);

/* Repository services of page procedures. */
void associations_creer(bd_programme** cellule, const meta_comp* association, const ii* occ, hmem vecteur,
                        const meta_attr* q);
void attr_valeur_restaurer(const ii* occ, const meta_attr* a, const meta_attr* lien);

/* ---- operations and triggers ------------------------------------------- */

/* While a screen operation runs, the shell's `operation_en_cours` (appli.h)
** is set: concept triggers stay quiet. */
/* Calculated attributes push their values into the fields that show them. */
uint32_t calc_trig_element_ajouter(hmem trigger, const meta_element* element);
void calc_trig_propager(hmem trigger, const ii* occ, const bd_valeur* valeur);
void calc_attr_propager(const ii* occ, const meta_attr* a, const bd_valeur* valeur);
