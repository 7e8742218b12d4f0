/*
** modeller/diagram/diagramme.h  --  diagram windows: the record of a shown diagram, its window, its view
**
** Every diagram of a loaded model has one record, `fen_repres`, whether or
** not it has a window: it binds the diagram's occurrences to the window and
** caches what drawing needs (pages, zoom, visible rectangle, fonts, view
** settings).  Records live in the shell's record vector as memory handles,
** newest last.  The view never writes its own state: commands, scroll bars
** and window moves write the diagram's attributes in logged transactions and
** the triggers of vues_triggers.cpp bring records and windows in line, so
** that zoom, scrolling and window moves undo like edits.
**
** A record may be freed while someone holds it (a failed transaction drops
** the records it created; a record released during its window's event waits
** for the event's end): hold it through `fen_repres_garde`, whose handle is
** generation-checked, so that a guard that finds its record gone does
** nothing.
**
** Interface:  fen_repres, fen_slot, outil_bouton, fen_repres_garde,
**   record (fen_repres.cpp): fen_repres_creer, fen_repres_get, fen_repres_lire,
**     fen_repres_relacher, fen_repres_liberer, fen_repres_get_liberer,
**     fen_repres_get_relacher, fen_repres_si_montre, fen_repres_chercher,
**     fen_repres_trouver, fen_repres_nb, fen_repres_liberer_depuis,
**     fen_base_exclue_reset, fen_base_inutilisable, schema_fen_creer,
**     fen_fontes_charger, fen_fonte_charger, fen_port_reference_get,
**     fen_port_reference_fermer, fen_repres_enumerer, fen_repres_de_handle,
**     fen_repres_liberation_poser
**   geometry (geometrie.cpp, defilement.cpp): repres_geometrie_lire,
**     repres_geometrie_calculer, zoom_ajuste_calculer, fraction_reduire,
**     zoom_commande, geometrie_maj, port_visible_placer, pages_recalculer,
**     fen_defiler, fen_vue_appliquer, fen_taille_lire, fen_pos_sauver,
**     feuille_max, page_du_point, grille_dessiner, pages_numeroter, modele_unite_lire
**   window (schema_fen_proc.cpp, schema_commande.cpp): schema_fen_proc,
**     schema_fen_defaut, cmd_indice_trouver, schema_commande, schema_edition,
**     commandes_diagramme, barres_outils_dlg, palette_montrer, barre_outils_remplir,
**     menus_index_construire, menu_groupe_get, schema_descripteur_init
**   sync (vues_triggers.cpp): vues_triggers_installer, fen_fontes_creer,
**     trig_diagramme_charge, fen_affichage_lire, fen_repres_recharger
**   windows as a set (fenetres.cpp): menu_fenetres_maj, menu_fenetre_activer,
**     fen_titre_construire, fen_titre_complet, fen_titre_maj,
**     fen_titres_projet_maj, projet_nom_defaut, fen_fermer, projet_fermer,
**     diagrammes_collecter, fen_repres_montres_nb, schema_courant_get,
**     fen_top_base_activer
**   services (fen_services.cpp): fen_repres_fenetre_detruire, fen_trouver_par_proc,
**     fen_base_est, fen_stats_get, trig_stats_installer, occ_booleen_inverser,
**     symboles_surligner, symboles_action, vec_sub_trouver, stats_ligne
*/
#pragma once

#include "modeller/shell/appli.h"
#include "platform/base/gui/gui_types.h"
#include "platform/base/gui/port.h"
#include "repository/api/bd.h"

#include <cstdint>

/* One display slot: a font and how a label element uses it. */
struct fen_slot {
    fonte police;                   /* face, size, style, colour */
    uint32_t style_add;             /* extra style bits */
    hmem prefix;                    /* the prefix text, or 0 */
    uint32_t prefix_disp;           /* the prefix is shown */
    db_objet occ;                   /* the `fonte` occurrence it came from, 0 for a default */
};
static_assert(sizeof(fen_slot) == 96, "a display slot keeps its 96 bytes");

/* The current tool of a mouse button: palette index x 65536 + tool entry, tool id. */
struct outil_bouton {
    uint32_t valeur;
    uint16_t id;
};

/* Display elements: group one 10080..10104 (slots 0..24), group two
** 10150..10192 (slots 25..67), and the default font's element 10999. */
constexpr uint32_t FEN_NB_FONTES_1 = 25, FEN_NB_FONTES_2 = 43, FEN_NB_FONTES = FEN_NB_FONTES_1 + FEN_NB_FONTES_2;
constexpr uint32_t ELEMENT_BASE_1 = 10080, ELEMENT_BASE_2 = 10150, ELEMENT_DEFAUT = 10999;

/* Bits of `etats`. */
enum : uint32_t {
    ETAT_MODIFS_COMPTEES = 0x01,    /* the model's modification count was raised since the window opened */
    ETAT_MOT_DE_PASSE = 0x02,       /* the model's write password was given in this window */
    ETAT_GEOMETRIE = 0x10,          /* geometry changed inside the current transaction */
};

/* What the tool variants chose for a window: the key kind of Primary Key
** (0 primary, 1-5 alternate), the line kind of new connectors and of
** non-key relationships (palettes 9 and 10), the sort order (1 ascending). */
struct outils_reglages {
    uint32_t cle_genre, connecteur_ligne, relation_ligne_db, relation_ligne_sv, tri_ordre;
};
/* A variant row names its setting by the place the setting had in the view block. */
enum class outil_reglage : uint32_t { cle = 200, connecteur = 204, relation_db = 320, relation_sv = 324, tri = 328 };

struct fen_repres {
    appli_descripteur* appli;
    hmem handle;                    /* the record's own handle */
    ::fenetre fen_parent;
    bd_base* base;
    ii projet, modele, repres, diagramme;
    ii modele_racine, repres_racine;
    port_h port;
    uint32_t port_sauve;            /* 0 undecided, 1 no reference port, else the window's own port */
    point marge;
    point nb_pages;                 /* across, down */
    point page;                     /* width, height */
    rect dessin;                    /* {0, -(down x height), across x width, 0} */
    int32_t pleine_echelle, zoom_normal, zoom_ajuste;
    point zoom;                     /* reduction: x numerator, y denominator */
    point zoom_ajuste_val;
    uint32_t page_montre, no_page_pos, grille_active, grille_montre;
    point grille;
    uint32_t dessins_nb, dessins_ms;
    uint32_t verrous;               /* holders of the record (the block is freed at 0 once released) */
    uint32_t reserve[2];
    int32_t nouveau;
    uint32_t etats;
    int32_t libere;
    ::fenetre fenetre;
    const void* outil_palette;
    outil_bouton outil_b2, outil_b1, outil_prec;
    int32_t defil_saute;
    point taille_fen;
    hmem trace;
    hmem contour;                   /* the placement outline of a pending insertion ("YLIG" points), or 0 */
    fen_slot fonte_defaut;
    hmem stats;
    uint32_t nb_select, nb_montres, nb_caches;
    fen_slot fontes[FEN_NB_FONTES];
    vue_parametres vue;
    outils_reglages outils;
};
static_assert(sizeof(vue_parametres) <= 384, "the view settings fit the descriptor's area");

/* ---- the record ---------------------------------------------------------- */

fen_repres* fen_repres_creer(const ii* diagramme);
/* The record of an identifier (diagram, graphic object, "rg_" occurrence,
** representation, project, or anything with le_diagramme, le_repres_velq or
** le_projet), created for a diagram that has none; held, or null.
** Raises 6401 for a concept that leads to none of them. */
fen_repres* fen_repres_get(const ii* id);
/* The held record of a diagram window. */
fen_repres* fen_repres_lire(::fenetre f);
/* Drops one hold; frees a released record at its last.  Answers `appli`. */
appli_descripteur* fen_repres_relacher(fen_repres* f);
/* Frees a held record (consumes the hold). */
void fen_repres_liberer(fen_repres* f);
void fen_repres_get_liberer(const ii* id);
void fen_repres_get_relacher(const ii* id);
/* 0 with the record held when the diagram has a record and is shown (or the
** record is new); else 1, nothing held. */
int fen_repres_si_montre(const ii* diagramme, fen_repres** f);
/* The record of a diagram of that database, not held, never created. */
fen_repres* fen_repres_chercher(bd_base* base, const ii* diagramme);
/* The diagram window whose record shows that representation, else 0. */
::fenetre fen_repres_trouver(const ii* representation);
uint32_t fen_repres_nb(uint32_t* nb);
void fen_repres_liberer_depuis(uint32_t* nb);
void fen_base_exclue_reset();
int fen_base_inutilisable(const fen_repres* f);
void schema_fen_creer(fen_repres* f);
void fen_fontes_charger(fen_repres* f);
void fen_fonte_charger(fen_repres* f, const ii* fonte_occ);
port_h fen_port_reference_get(fen_repres* f);
void fen_port_reference_fermer(fen_repres* f);
/* The first record of that database showing the representation (not held). */
fen_repres* fen_repres_de_repres(bd_base* base, const ii* representation);
/* The records in vector order (not held). */
uint32_t fen_repres_enumerer(fen_repres** tampon, uint32_t taille);
/* The record of a handle when it is still alive, else null. */
fen_repres* fen_repres_de_handle(hmem h);
/* What else a record holds (the table boxes' presentation slot) is freed
** with it by this procedure. */
void fen_repres_liberation_poser(void (*proc)(fen_repres* f));

/* A hold on a record, kept by its generation-checked handle: the release
** does nothing when the record was freed meanwhile, and never raises. */
class fen_repres_garde {
public:
    explicit fen_repres_garde(fen_repres* f) : h_(f ? f->handle : 0) {}
    ~fen_repres_garde();
    fen_repres* get() const { return fen_repres_de_handle(h_); }
    void lacher() { h_ = 0; }
    fen_repres_garde(const fen_repres_garde&) = delete;
    fen_repres_garde& operator=(const fen_repres_garde&) = delete;
private:
    hmem h_;
};

/* ---- geometry, zoom, scrolling ----------------------------------------------- */

void repres_geometrie_lire(fen_repres* f, point* page, point* pages, point* zoom);
void repres_geometrie_calculer(fen_repres* f);
void zoom_ajuste_calculer(point* fit, const point& page, const point& pages, const point& fenetre_taille);
void fraction_reduire(point* fraction);
/* Normal Size (30), Enlarge (31), Reduce (32), Reduce to Fit (33): the zoom
** the command writes, or the current one when it changes nothing. */
point zoom_calculer(const fen_repres* f, int action);
int zoom_commande(fen_repres* f, int action);
void geometrie_maj(bd_base* base, const ii* diagramme, const meta_attr* a, const bd_valeur* valeur);
int port_visible_placer(fen_repres* f, const rect* cible, int drapeau);
void pages_recalculer(bd_base* base, const ii* diagramme, const bd_valeur* page);
void fen_defiler(fen_repres* f, const fen_evt* e);
void fen_vue_appliquer(fen_repres* f, int maj, const bd_valeur* port, bool pour_port);
void fen_taille_lire(fen_repres* f, point* taille);
void fen_pos_sauver(fen_repres* f, int drapeau);
/* The maximal sheet {width, height} rounded down to whole pages of `page`. */
point feuille_max(const point& page);
int32_t page_du_point(int32_t* page, const point& pt, const ii* diagramme);
void grille_dessiner(fen_repres* f, port_h port, int32_t pas_x, int32_t pas_y);
void pages_numeroter(fen_repres* f, port_h port);
void modele_unite_lire(bd_base* base, const ii* representation, uint32_t* unite);
/* Paints the sheet: background, grid, page boundaries, page numbers. */
void feuille_peindre(fen_repres* f, port_h port);

/* ---- the window and its commands ------------------------------------------- */

int schema_fen_proc(::fenetre f, fen_evt* e);
int schema_fen_defaut(fen_repres* f, fen_evt* e);
/* The 58 command ids by action number. */
const uint32_t* commandes_diagramme();
constexpr uint32_t NB_COMMANDES = 58;
int cmd_indice_trouver(const uint32_t* table, uint32_t id, uint32_t* action);
int schema_commande(fen_repres* f, const fen_evt* e);
void schema_edition(fen_repres* f, int action);
/* Builds the index of the submenus of the descriptor's diagram menu bar by
** command group (id / 256); built again by each modeller run. */
void menus_index_construire(appli_descripteur* d);
/* The submenu of the group of `id` (a command id or a group's own id): 1
** when found. */
int menu_groupe_get(appli_descripteur* d, int32_t id, menu_h* menu);
/* Fills the diagram window class words of the descriptor: the window
** procedure, the tool dispatch and the move hook. */
void schema_descripteur_init(appli_descripteur* d);
/* Display > Toolbars: the main toolbar and each palette shown or hidden, and the tooltips. */
void barres_outils_dlg(fen_repres* f);
/* Shows and activates palette `numero` of the descriptor's palette rows, or closes it. */
void palette_montrer(fen_repres* f, int32_t numero, int montrer);
/* Adds the shared repository's buttons (New On, Open From Repository, Connection) to a toolbar. */
void barre_outils_remplir(appli_descripteur* d, toolbar_h barre);
/* The menu-state handling of a diagram window (event 20), its transaction
** rolled back when it opened one. */
void schema_menu_etat(fen_repres* f);

/* ---- keeping windows in sync ----------------------------------------------- */

void vues_triggers_installer();
/* Removes every trigger the diagram windows registered in this run. */
void vues_triggers_liberer();
void fen_fontes_creer(bd_base* base, const ii* diagramme);
void trig_diagramme_charge(bd_base* base, const ii* diagramme);
void fen_affichage_lire(bd_base* base, const ii* diagramme, const meta_attr* a, const bd_valeur* valeur);
void fen_repres_recharger(fen_repres* f);

/* ---- windows as a set ------------------------------------------------------ */

void menu_fenetres_maj(menu_h menu);
int menu_fenetre_activer(::fenetre f, int32_t id);
void fen_titre_construire(char* tampon, size_t taille, const ii* diagramme, int detail);
void fen_titre_complet(char* tampon, size_t taille, const ii* diagramme, int detail);
void fen_titre_maj(const ii* diagramme);
void fen_titres_projet_maj(bd_base* base, const ii* projet);
void projet_nom_defaut(bd_base* base, const ii* projet);
int fen_fermer(fen_repres* f, int fermeture_fenetre);
int projet_fermer(fen_repres* f);
/* Engine handles of the diagrams of an object and its sub-representations
** (flag 1), or of the object and its sub-representations (flag 0). */
hmem diagrammes_collecter(bd_base* base, const ii* objet, int drapeau);
uint32_t fen_repres_montres_nb(bd_base* base, const ii* representation);
int schema_courant_get(ii* representation);
void fen_top_base_activer();

/* ---- services around the windows ------------------------------------------- */

void fen_repres_fenetre_detruire(fen_repres* f, int oublier_base);
::fenetre fen_trouver_par_proc(fen_proc proc);
int fen_base_est(::fenetre f, bd_base* base);
/* One row of the window statistics. */
struct stats_ligne {
    int32_t genre;
    int32_t selectionnes, caches, montres;
};
/* The window statistics, one row per relational symbol kind (line, figure,
** stamp, free text, image, table, choice, choice line, connector, label,
** connection), then a closing row; the totals stand in nb_select, nb_montres
** and nb_caches. */
constexpr uint32_t NB_STATS_LIGNES = 11;
stats_ligne* fen_stats_get(fen_repres* f);
void trig_stats_installer();
int occ_booleen_inverser(bd_base* base, const ii* occ, const meta_attr* a);
void symboles_surligner(fen_repres* f, int actif);
int symboles_action(fen_repres* f, int action);
int vec_sub_trouver(hmem vec, const ii* id, uint32_t* valeur1, uint32_t* valeur2);

/* The class handler of a graphic object's concept (message 3 draw, 31 may be
** deleted, 32 may be highlighted ...): 0 when the concept has none yet. */
int graphique_message(bd_base* base, const ii* objet, intptr_t* message);
