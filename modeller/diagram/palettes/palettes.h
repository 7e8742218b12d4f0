/*
** modeller/diagram/palettes/palettes.h  --  floating palettes, the mouse buttons' tools, colours,
**                                           the drawing clipboard and the page dialogs
**
** Eleven palette rows (palette_description, appli.h) live in one static
** table; each has a block (`palette_bloc`, tag "YPAL") that outlives every
** opening of its dialog, so a palette closed and reopened keeps its place.
** A diagram window has a current tool per mouse button; the palettes only
** mirror those tools with their marks while they are open.
**
** Interface:
**   palettes (palette_fen.cpp):  palette_bloc, palettes_table, palette_creer,
**     palette_ouvrir, palette_fen_proc, palette_bloc_appeler, palette_proc_defaut, palette_cible_set,
**     palette_trig_ajouter, palette_liste_reinit, palette_liste_remplir,
**     palette_sel_enum_debut, palette_sel_enum_suivant, palettes_detruire,
**     palette_colonnes_une, palette_identifiant, palette_fenetre, palette_fen_montrer,
**     liste_erreur_signaler
**   tools (outils_genre.cpp, outils_palette.cpp, outil_executer.cpp, bulles.cpp):
**     outil_genre, outils_du_genre, outil_genre_montre, fen_outil_lire, outil_poser,
**     fen_outil_changer, fen_outil_set, outil_curseur_appliquer, outil_curseur_generique,
**     outil_clic, outil_immediat, outil_generique, schema_outil_executer,
**     occ_booleen_tous_cmd, occ_lien_booleen_cmd, edition_rapide_au_point, edition_rapide_objet, commentaire_au_point,
**     palette_outils_proc, palette_outils_fen_proc, palette_principale_fen_proc,
**     palette_outils_fk_maj, palette_zoom_outils_maj, palette_outils_variantes_appliquer, variante_ligne,
**     variante_tri, bulle_texte, cle_texte_trouver, schema_curseurs_init
**   component palettes (casiers.cpp, casier_fen.cpp):  casier_trig_init, casier_trig_fin,
**     casier_projet_bloc, casiers_projet_montrer, casiers_fermer_tous, casiers_liberer, casier_ouvrir, casier_proc,
**     casier_titre, casiers_toolbar_lignes, casier_toolbar_appliquer, casier_glisser, casier_deposer,
**     palette_msg_etat, palette_msg_copier, casier_global_proc
**   colours (couleurs.cpp):  couleurs_proc, couleurs_lire, couleurs_appliquer,
**     coloriage_outil, pipette_outil, couleur_composante_stockee
**   clipboard (dessin_clipboard.cpp):  dessin_copier, dessin_coller
**   drag (glisser_lien.cpp):  fen_glisser_lien, glisser, glisser_depart_ok, glisser_cible_ok,
**     glisser_deposer, glisser_reunion_defaut
**   pages (pages_dlg.cpp):  page_chercher_dlg, page_rect_calculer, taille_dessin_dlg
*/
#pragma once

#include "modeller/diagram/diagramme.h"

#include <cstdint>
#include <string>

struct bd_programme;

/* The palette indexes of the table. */
enum : uint32_t {
    PAL_OUTILS = 0, PAL_DESSIN = 1, PAL_COULEURS = 2, PAL_CATEGORIES = 3, PAL_SYMBOLES = 4, PAL_TABLES = 5,
    PAL_SUPER_TABLES = 6, PAL_ITEMS_COMMUNS = 7, PAL_STRUCTURES = 8, PAL_DB = 9, PAL_SV = 10, NB_PALETTES = 11,
};

/* One palette's state, allocated once per row and freed at its destroy. */
struct palette_bloc {
    palette_description* description;
    hmem handle;
    ::fenetre fenetre;          /* the open dialog, else 0 */
    ::fenetre appli;            /* the application frame */
    ::fenetre cible;            /* the target diagram window, or 0 */
    uint32_t liberer;
    void* ligne;                /* the row buffer */
    hmem ligne_handle;
    ii identifiant;             /* what the list shows the neighbours of; null at creation */
    bd_base* base;
    uint32_t liste_ok;
    hmem lignes;                /* vector of rows, or 0 */
    int32_t liste_largeur;
    hmem trigs;                 /* vector of trigger handles */
    hmem bulles;                /* the tooltip list, loaded on first use */
    uint32_t bulles_taille;
    /* the description's extra bytes follow */
    void* extra() { return this + 1; }
};

/* A tool-variant row. */
struct outil_variantes {
    int32_t outil;              /* the tool that has variants */
    int32_t curseur_premier;    /* cursor of variant i: curseur_premier + i */
    int32_t nb;
    int32_t menu_base;          /* variant i is popup item menu_base + i + 1 */
    int32_t (*choix)(int32_t indice);   /* index to stored value, or null (the index itself) */
    outil_reglage position;     /* which setting of the window the value goes to */
    int32_t choisie;
    int32_t menu_construit;
    menu_h menu;
    int32_t reserve;
    curseur_h curseurs[8];
};

/* ---- palettes ---------------------------------------------------------------- */

palette_description* palettes_table();
void palette_creer(appli_descripteur* d, palette_description* p);
void palette_ouvrir(palette_description* p, ::fenetre cible, bd_base* base, const ii* identifiant);
int palette_fen_proc(::fenetre w, fen_evt* e);
/* A palette window's event to `proc` with the palette's block locked, bound at creation. */
int palette_bloc_appeler(::fenetre w, fen_evt* e, int (*proc)(palette_bloc*, fen_evt*));
int palette_proc_defaut(palette_bloc* b, fen_evt* e);
void palette_cible_set(::fenetre palette, ::fenetre cible, bd_base* base, const ii* identifiant);
void palette_trig_ajouter(palette_description* p, int composante, const void* meta, uint32_t bits);
void palette_liste_reinit(::fenetre palette, bd_programme* programme);
void palette_liste_remplir(palette_bloc* b);
struct palette_sel_enum {
    palette_bloc* b;
    int32_t ligne;
    ii* id;
    ii tampon;
};
void palette_sel_enum_debut(palette_sel_enum* it, palette_bloc* b, int32_t depart, ii* id);
int palette_sel_enum_suivant(palette_sel_enum* it);
void palettes_detruire(appli_descripteur* d);
int palette_colonnes_une(palette_bloc* b, fen_evt* e);
/* A repository error of a list palette's drop: a data conflict (272) writes
** the error log in a text window titled as the palette, any other code goes
** to process_db_error.  Nonzero when handled. */
int liste_erreur_signaler(palette_bloc* b, int32_t code);
/* Rows dragged out of the list (the dragged value is kept for the drop), and
** their drop on a window at a point of it: the target takes them through the
** row's drop slot, the palette itself ignores them, any other window beeps. */
void palette_glisser(palette_bloc* b, intptr_t valeur);
void palette_deposer(palette_bloc* b, ::fenetre sous, const point& pt);
/* The identifier of a window record that a row's field selector names (null when none). */
const ii* palette_identifiant(const fen_repres* f, palette_champ champ);
/* A diagram window became active: every open palette shows it, the tool
** palettes mark its buttons' tools, the variants write its settings. */
void palettes_fenetre_activee(fen_repres* f);
/* Shows the floating palettes of the work mode and of the window's schema
** category, hides the others, and brings the foreign-key tools up to date. */
void palettes_selon_mode(fen_repres* f);
/* Shows or hides the window of palette row `palette` when it is open. */
void palette_fen_montrer(int palette, int montrer);
/* The open window of palette `n`, else 0. */
::fenetre palette_fenetre(uint32_t n);
/* The block of a palette window (locked while the window lives), or null. */
palette_bloc* palette_bloc_de(::fenetre w);
/* Palette distances are in drawing units (0.01 mm); windows are placed in pixels. */
int32_t palette_px(int32_t unites);

/* ---- tools ----------------------------------------------------------------- */

/* A tool value: palette index in the high half, kind in the low half of `valeur`. */
inline uint32_t outil_valeur(uint32_t palette, uint32_t genre) { return palette << 16 | (genre & 0xFFFF); }
inline uint32_t outil_palette(const outil_bouton& o) { return o.valeur >> 16; }
inline uint32_t outil_genre_de(const outil_bouton& o) { return o.valeur & 0xFFFF; }
constexpr uint32_t OUTIL_SPECIFIQUE = 15;

uint32_t outil_genre(uint32_t palette, int32_t id);
uint32_t outils_du_genre(uint32_t genre, outil_bouton* sortie, uint32_t taille);
outil_bouton outil_genre_montre(uint32_t genre);
outil_bouton fen_outil_lire(const fen_repres* f, int bouton);
void outil_poser(fen_repres* f, int bouton, uint32_t palette, int32_t id);
void fen_outil_changer(fen_repres* f, int bouton, uint32_t palette, int32_t id);
void fen_outil_set(fen_repres* f, int bouton, uint32_t palette, int32_t id);
/* Sets the tools of buttons 2 and 1 again (fen_outil_set of each). */
void fen_outils_remettre(fen_repres* f);
outil_bouton outil_curseur_appliquer(fen_repres* f, int bouton);
int outil_curseur_generique(uint32_t palette, int32_t id, curseur_h donne, curseur_h* sortie);
int outil_clic(fen_repres* f, const fen_evt* e);
int outil_immediat(fen_repres* f, const fen_evt* e);
int outil_generique(fen_repres* f, const point& pt, int32_t clic, uint32_t palette, int32_t id);
int schema_outil_executer(fen_repres* f, const point& pt, int32_t clic, const outil_bouton& outil);
/* Quick Edit: the symbol under the point opens its form, as on a double-click.
** Comment: the form of the comment of what Quick Edit would edit there.
** Both beep and answer 0 on empty paper (or, for Comment, on an object that
** keeps no comment). */
int edition_rapide_au_point(fen_repres* f, const point& pt);
/* Quick Edit on a given graphic object (the object menu's item), the same message as the tool's. */
int edition_rapide_objet(fen_repres* f, const ii* objet, const point& pt);
int commentaire_au_point(fen_repres* f, const point& pt);
/* Master Table: the table under the point becomes its schema's only master
** table.  Column Not Used: the column under the point turns its superview
** extension's "is hidden" over (the extension made when missing).  1 when
** done; a beep and 0 off a table (or a column). */
int occ_booleen_tous_cmd(fen_repres* f, const point& pt);
int occ_lien_booleen_cmd(fen_repres* f, const point& pt);
int palette_outils_proc(palette_bloc* b, fen_evt* e);
int palette_outils_fen_proc(::fenetre w, fen_evt* e);
int palette_principale_fen_proc(::fenetre w, fen_evt* e);
void palette_outils_fk_maj(fen_repres* f);
/* Zoom Out tools (kind 1) usable while the window is not at its fit
** reduction, Zoom In tools (kind 2) while it is not at normal size. */
void palette_zoom_outils_maj(fen_repres* f);
void palette_outils_variantes_appliquer(fen_repres* f, palette_description* p);
int32_t variante_ligne(int32_t i);
int32_t variante_tri(int32_t i);
uint32_t* outil_reglage_champ(fen_repres* f, outil_reglage r);
/* The chosen variant of a tool (its index), -1 when it has none. */
int32_t outil_variante_choisie(int32_t outil);
/* Tooltip lookup: 1 with the text, 0 when no list has the key. */
int bulle_texte(char* tampon, size_t taille, const char* cle, uint32_t liste);
int cle_texte_trouver(char* tampon, size_t taille, const char* cle, uint32_t liste);
void schema_curseurs_init();
/* The picture of a tool (or variant) id, loaded once; 0 when it has none. */
pixmap_h outil_icone(int32_t id);

/* ---- component palettes ---------------------------------------------------------- */

/* A project's component palettes: one row per category, in the project's order. */
struct casier_projet {
    hmem lignes;                /* vector of casier_ligne */
    uint32_t montre;
    bd_base* base;
    ii projet;
};
struct casier_ligne {
    ::fenetre fenetre;          /* the open palette, else 0 */
    rect position;              /* its last place, empty until placed */
    ii categorie;
};
/* A category palette's row of the Toolbars dialog. */
struct casier_barre_ligne {
    char titre[241];
    uint32_t indice;            /* the category row */
    uint32_t montre;            /* its window is open */
    uint32_t un, zero;
};
void casier_trig_init();
/* Removes the component palettes' traps of this run (their triggers go with the diagram windows'). */
void casier_trig_fin();
/* The block of a loaded project, null when none. */
casier_projet* casier_projet_bloc(bd_base* base, const ii* projet);
void casiers_projet_montrer(const ii* projet);
void casiers_fermer_tous();
/* At the program's end: every category palette closed and every project block released. */
void casiers_liberer();
void casier_ouvrir(casier_projet* projet, uint32_t ligne);
int casier_proc(::fenetre w, fen_evt* e);
/* "Component: " and the category's name, "VELQUOR" shortened. */
std::string casier_titre(const char* nom);
/* The category palettes of a project as rows of the Toolbars dialog (a vector of casier_barre_ligne). */
void casiers_toolbar_lignes(const ii* projet, hmem lignes);
void casier_toolbar_appliquer(const ii* projet, const casier_barre_ligne& ligne);
/* Rows dragged out of a category palette, and their drop on a window at a point of it. */
void casier_glisser(::fenetre palette, intptr_t valeur);
void casier_deposer(::fenetre palette, ::fenetre sous, const point& pt);
/* The standard answers to the grid clicks (hook messages 3 and 4): the mask left in the message. */
void palette_msg_etat(intptr_t* message);
void palette_msg_copier(intptr_t* message);
int casier_global_proc(::fenetre w, fen_evt* e);

/* ---- colours ----------------------------------------------------------------- */

int couleurs_proc(::fenetre w, fen_evt* e);
void couleurs_lire(::fenetre palette, couleur* cadre, couleur* fond, couleur* texte, int* cadre_on, int* fond_on,
                   int* texte_on);
void couleurs_appliquer(const ii* objet, int garder);
int coloriage_outil(fen_repres* f, const point& pt, int32_t clic);
void pipette_outil(fen_repres* f, const point* pt, int32_t clic, const ii* objet, int sans_objet);
/* A colour component as it is stored: 0x8000 would read back as "none". */
inline int32_t couleur_composante_stockee(int32_t c) { return c == 0x8000 ? 0x7FFF : c; }
::fenetre couleurs_fenetre();
void couleur_cellule_set(::fenetre palette, int32_t cellule, const couleur& c);

/* ---- drawing clipboard --------------------------------------------------------- */

int dessin_copier(fen_repres* f, int couper);
void dessin_coller(fen_repres* f);

/* ---- dragging the selection onto another object (glisser_lien.cpp) ------------------ */

/* The caller's merge of one selected object's shown occurrence into the target object. */
using glisser_fusion = void (*)(const ii* cible, const ii* montre);
/* A row of the drag descriptor: objects showing a `composante` occurrence
** merge into an object that reaches the same occurrence through `lien`. */
struct glisser_ligne {
    const meta_comp* composante;
    const meta_attr* lien;
    void* donnees;              /* the default merge takes a glisser_fusion here */
    int (*reunir)(fen_repres* f, const ii* cible, void* donnees);   /* null: glisser_reunion_defaut */
};
struct glisser_lien {
    const glisser_ligne* lignes;
    uint32_t nb;
    /* the row chosen at the start, and what the selection reaches through its link */
    const meta_comp* composante;
    const meta_attr* lien;
    void* donnees;
    int (*reunir)(fen_repres* f, const ii* cible, void* donnees);
    ii reference;
};
struct glisser_etat;
using glisser_test = int (*)(glisser_etat* s, glisser_lien* d);
struct glisser_etat {
    uint32_t modifs;
    uint32_t croise;            /* always 0: drags stay in their window */
    ::fenetre fenetre;
    fen_repres* f;
    glisser_lien* descripteur;
    glisser_test cible_ok;
    point depart;
    rect bande_depart, bande;
    ii cible;                   /* the object under the pointer when accepted, else null */
    ii derniere;                /* the object highlighted last */
    port_h port_derniere;
    uint32_t annule;
    point courant;
};
int fen_glisser_lien(fen_repres* f, const point& pt, uint32_t modifs, const glisser_ligne* lignes, uint32_t nb);
/* The generic drag: the press point's object selected (modifier bit 1 toggles
** it), the start test, the tracking, then the drop on an accepted target;
** a press on nothing, a refused start or no target at the end beeps. */
int glisser(fen_repres* f, const point& pt, uint32_t modifs, glisser_lien* d, glisser_test depart_ok,
            glisser_test cible_ok, glisser_test deposer, int croise);
int glisser_depart_ok(glisser_etat* s, glisser_lien* d);
int glisser_cible_ok(glisser_etat* s, glisser_lien* d);
int glisser_deposer(glisser_etat* s, glisser_lien* d);
/* For each selected object the merge in `donnees` (a glisser_fusion), then
** the object deleted; one undo step under a wait cursor. */
int glisser_reunion_defaut(fen_repres* f, const ii* cible, void* donnees);

/* ---- page dialogs ---------------------------------------------------------------- */

void page_chercher_dlg(fen_repres* f);
/* The rectangle of page `page` (from 1) of a page grid: pages run down each column. */
rect page_rect_calculer(const fen_repres* f, int32_t page);
struct taille_dessin {
    point page;                 /* page size, drawing units */
    uint32_t page_montre;
    point pages;                /* across, down: in and out */
    rect objets;                /* bounding rectangle of the objects */
    uint32_t unite;             /* 1 centimetres, else inches */
};
int taille_dessin_dlg(::fenetre parent, taille_dessin* t);
/* Display > Drawing Size: the dialog over the window's page grid, the choice written as the diagram's `nb_page`. */
void taille_dessin_commande(fen_repres* f);
/* The least and greatest page counts of the Drawing Size dialog. */
void taille_dessin_bornes(const taille_dessin& t, point* minimum, point* maximum);
