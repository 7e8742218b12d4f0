/*
** platform/base/gui/gui_int.h  --  the windowing layer's own records (private to gui/)
**
** The core keeps every window, dialog item, menu, port and picture as plain
** records, so that what a caller sets and reads never depends on the
** backend.  A backend only mirrors the records on a real toolkit (or not at
** all, without a display) and feeds the user's input back as the same calls
** a test would make.  Nothing here includes Qt.
**
** Load: tens of windows, hundreds of items, thousands of primitives per paint.
*/
#pragma once

#include "platform/base/gui/attente.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/gui/fen.h"
#include "platform/base/gui/liste.h"
#include "platform/base/gui/menu.h"
#include "platform/base/gui/port.h"
#include "platform/base/gui/print.h"
#include "platform/base/gui/gui.h"
#include "platform/base/es.h"
#include "platform/base/fic.h"

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace gui {

/* ---- dialog items ----------------------------------------------------- */

struct colonne_liste {
    std::string titre;
    int32_t gauche = 0, largeur = 0;   /* pixels */
    uint32_t options = 0;              /* LISTE_COL_* */
};

struct cellule {
    std::string texte;
    uint32_t style = 0;
    intptr_t data = 0;
};

struct liste_rec {
    int32_t nb_lignes = 0;
    std::vector<colonne_liste> colonnes;
    bool colonnes_demandees = false;
    std::vector<uint8_t> choisie;                    /* one byte per row */
    std::vector<std::vector<cellule>> textes;        /* cache filled by event 53 */
    std::vector<uint8_t> textes_valides;
    int32_t haut = 0;                                /* first row shown */
    int32_t courante = -1;                           /* row with the focus */
    bool coches = false;                             /* has a check column */
    bool multiple = true;
    /* Where liste_add_text_* write while event 53 runs. */
    int32_t ligne_remplie = -1;
};

/* Cell grids: the tool control ("PALETTE"), pixmap grids ("CASIER") and the
** page grid ("SURFACE"). */
struct cellule_grille {
    int32_t id = 0;          /* tool id, or the cell's index */
    bool actif = true;
    pixmap_h icone = 0;
};

struct grille_rec {
    int genre = 0;                   /* CTL_PERSO (tools), CTL_CASIER, CTL_SURFACE */
    int32_t lignes = 1, colonnes = 1;
    int32_t cl = 24, ch = 24;        /* cell size, pixels */
    std::vector<cellule_grille> cellules;
    int32_t marques[2] = {0, 0};     /* tool marked for buttons 1 and 2 */
    /* Page grid: the page size (units), the least and the greatest counts, the counts chosen. */
    point page, minimum, maximum, choix;
};

/* A clip (the "ANIMATION" item): square frames side by side in one RGBA
** strip, played a frame every `periode` ms while `joue`. */
struct animation_rec {
    int32_t cote = 0, nb = 0;        /* a frame's side in pixels, the number of frames */
    std::vector<uint8_t> rgba;       /* nb * cote pixels wide, cote high */
    int32_t courante = 0;
    uint32_t tours = 0;              /* frames moved on since the clip was opened */
    uint32_t periode = 125;
    uint64_t prochaine = 0;
    bool joue = false;
};

struct controle {
    int32_t id = 0;
    int genre = 0;                 /* CTL_* */
    uint32_t style = 0;
    rect r;                        /* pixels in the dialog's client area */
    std::string texte;
    std::string classe;            /* custom class name (CTL_PERSO) */
    bool actif = true, visible = true;
    int32_t etat = 0;              /* check box, radio */
    std::vector<std::string> choix;
    std::vector<intptr_t> choix_data;
    int32_t choix_sel = -1;
    int32_t sel_debut = 0, sel_fin = 0;
    char masque = 0;               /* password character */
    bool a_police = false;         /* the item shows its text in `police`, not the dialog's font */
    fonte police;
    intptr_t item_data = 0;
    menu_h popup = 0;
    std::unique_ptr<liste_rec> liste;
    std::vector<int32_t> jauge;    /* {min, max, position} of a gauge */
    std::unique_ptr<grille_rec> grille;
    std::unique_ptr<animation_rec> animation;   /* the clip of an animation item, while one is open */
    void* pair = nullptr;          /* the backend's widget */
};

/* ---- windows ------------------------------------------------------------- */

struct minuterie {
    int id;
    uint32_t periode;
    uint64_t prochaine;
};

/* The in-place text field of a window (fen_set_texte). */
struct edition_rec {
    std::string texte;
    fonte police;
    rect r;                         /* drawing units of the window's port */
    point curseur;
    int options = 0;
    int32_t sel_debut = 0, sel_fin = 0;
};

struct onglet_rec {
    onglet_descripteur* d = nullptr;
    fenetre feuille = 0;
    std::vector<fenetre> pages;   /* 0 while not created */
    int32_t courante = -1;
    rect zone;                    /* where pages go, pixels of the sheet */
};

/* A dialog whose items follow its size (fen_init_taille): the template's
** client size and each item's place at that size. */
struct suivi_taille {
    int32_t l0 = 0, h0 = 0;
    std::vector<std::pair<int32_t, rect>> places;
};

struct fen_rec {
    fenetre id = 0;
    int genre = 0;
    fenetre parent = 0;
    contexte_module* ctx = nullptr;
    fen_proc proc = nullptr;
    std::vector<intptr_t> data;
    std::vector<uint8_t> donnees_creation;
    std::string titre;
    rect pos;                       /* pixels, relative to the parent's client area */
    uint32_t etat = 0;              /* FEN_ETAT_* */
    bool montre = false;
    std::vector<fenetre> enfants;   /* front first */
    fenetre actif = 0;              /* active child */
    menu_h menu = 0;
    port_h port = 0;
    bool a_invalide = false;
    rect invalide;                  /* pixels */
    int32_t barres[2][4] = {};      /* scroll bars */
    std::vector<minuterie> minuteries;
    int profondeur = 0;             /* events being handled */
    bool a_detruire = false;
    bool detruite = false;
    void* pair = nullptr;

    /* Dialogs. */
    bool est_dialogue = false;
    bool infobulle = false;
    void* module = nullptr;
    int32_t dlg_id = 0;
    int mode = 0;                   /* 0 modeless, 1 modal, 4 palette */
    std::vector<std::unique_ptr<controle>> controles;
    bool termine = false;
    int32_t code_fin = 0;
    int32_t focus = 0;
    onglet_rec* onglet = nullptr;   /* the sheet this dialog is a page of */
    std::unique_ptr<edition_rec> edition;
    int32_t page = -1;
    std::unique_ptr<suivi_taille> taille;
};

/* ---- menus and toolbars ----------------------------------------------- */

struct menu_item {
    int32_t id = 0;
    int genre = MENU_ITEM;          /* MENU_ITEM, MENU_SEPARATEUR */
    std::string texte;
    bool actif = true, coche = false;
    intptr_t extra = 0;
    menu_h sous_menu = 0;
};

struct menu_rec {
    menu_h id = 0;
    contexte_module* ctx = nullptr;
    int32_t ressource = 0;          /* resource id it was loaded from, or the group it stands for */
    std::string titre;
    std::vector<menu_item> items;
    fenetre fen = 0;                /* window whose menu bar it is */
};

struct toolbar_item {
    int32_t id = 0;                 /* 0: a separator */
    uint32_t etat = TOOLBAR_ACTIF;
    uint32_t style = 0;
    int32_t image = -1;             /* index in the toolbar's bitmap strip */
};

struct toolbar_rec {
    toolbar_h id = 0;
    contexte_module* ctx = nullptr;
    fenetre fen = 0;
    bool montre = false;
    std::vector<toolbar_item> items;
    std::vector<pixmap_h> images;
    void* pair = nullptr;
};

/* ---- drawing ------------------------------------------------------------- */

class surface {
public:
    virtual ~surface() = default;
    virtual void dessiner(const primitive& p) = 0;
    /* The same, for a primitive its caller no longer needs. */
    virtual void dessiner_garder(primitive&& p) { dessiner(p); }
    /* Starts a clean drawing (a full repaint). */
    virtual void effacer() {}
    /* A repaint of `zone` (pixels) begins: what was drawn clipped inside it is drawn again. */
    virtual void effacer_dans(const rect& /*zone*/) {}
};

struct etat_port {
    couleur avant{0, 0, 0};
    couleur fond{255, 255, 255};
    int32_t epaisseur = 0;          /* drawing units; 0 = one pixel */
    int type_trait = TRAIT_PLEIN;
    int mode = MODE_COPIE;
    fonte police;
    bool a_clip = false;
    rect clip;                      /* drawing units */
    point courant;
};

struct port_rec {
    port_h id = 0;
    int genre = 0;                  /* PORT_* */
    contexte_module* ctx = nullptr;
    fenetre fen = 0;
    double dpi = 96.0;
    rect vue;                       /* the device area in full-scale drawing units, top-left origin */
    rect r;                         /* the drawing rectangle shown in it */
    bool correspondance_defaut = true;
    etat_port etat;
    std::vector<etat_port> pile;
    surface* surf = nullptr;
    std::unique_ptr<surface> surf_propre;
    hmem format = 0;                /* print settings of printer and reference ports */
    void* impression = nullptr;     /* the backend's print job */
    int32_t page = 0;
    std::vector<primitive> image;   /* a picture port's recording */
};

struct pixmap_rec {
    pixmap_h id = 0;
    int32_t l = 0, h = 0;
    std::vector<uint8_t> rgba;
};

/* ---- the backend ------------------------------------------------------- */

enum : unsigned {
    MAJ_TITRE = 1, MAJ_POS = 2, MAJ_MONTRE = 4, MAJ_MENU = 8, MAJ_ACTIF = 16, MAJ_BARRES = 32, MAJ_TERMINE = 64,
};
enum : unsigned {
    MAJ_CTL_TEXTE = 1, MAJ_CTL_ETAT = 2, MAJ_CTL_ACTIF = 4, MAJ_CTL_VISIBLE = 8, MAJ_CTL_CHOIX = 16,
    MAJ_CTL_LISTE = 32, MAJ_CTL_SELECTION = 64, MAJ_CTL_RECT = 128, MAJ_CTL_FONTE = 256, MAJ_CTL_TOUT = 0xFFFF,
};


class backend {
public:
    virtual ~backend() = default;
    virtual const char* nom() const = 0;
    virtual bool a_ecran() const = 0;

    virtual void fenetre_creee(fen_rec& f) = 0;
    virtual void fenetre_detruite(fen_rec& f) = 0;
    virtual void fenetre_maj(fen_rec& f, unsigned quoi) = 0;
    virtual void fenetre_invalider(fen_rec& f) = 0;
    virtual void peindre_maintenant(fen_rec& f) = 0;
    virtual void controle_maj(fen_rec& f, controle& c, unsigned quoi) = 0;
    /* The in-place text field opened, changed or closed (f.edition null). */
    virtual void edition_maj(fen_rec& f) = 0;
    /* Pointer tracking: runs `suivre` for every move until it answers true;
    ** answers false when the user cancelled. */
    virtual bool souris_suivre(fen_rec& f, const std::function<bool(int code, point px)>& suivre) = 0;
    virtual void menu_maj(menu_rec& m) = 0;
    virtual void toolbar_maj(toolbar_rec& t) = 0;

    /* Loop: runs until *fin; one round without blocking; wakes a waiting loop. */
    virtual void boucle(const bool* fin) = 0;
    virtual void boucle_sec() = 0;
    virtual void reveiller() = 0;
    virtual bool entree_en_attente() = 0;

    /* A modal dialog's run, back when it has ended. */
    virtual void dialogue_modal(fen_rec& f) = 0;
    virtual int alerte(fenetre parent, const std::string& titre, const std::string& texte, int icone,
                       int boutons, int defaut) = 0;
    /* The file chooser (installed with fic_set_selecteur on a display). */
    virtual bool fichier(fic_choix& d) = 0;
    /* The chosen id, 0 when none. */
    virtual int32_t menu_contexte(fenetre f, menu_h m, point ecran) = 0;
    virtual int dialogue_impression(impression_job& job, int mode) = 0;
    virtual int couleur_choisir(fenetre parent, couleur& c) = 0;
    virtual int fonte_choisir(fenetre parent, fonte& f) = 0;
    virtual void bip() = 0;
    virtual int touches() = 0;
    virtual void curseur(int forme) = 0;

    /* Drawing. */
    virtual surface* surface_fenetre(fen_rec& f) = 0;
    virtual void metriques(const fonte& f, double& ascent, double& descent, double& interligne) = 0;
    virtual double largeur_texte(const fonte& f, const std::string& texte) = 0;
    /* Printing: begin a job writing `fichier`, pages of w x h drawing units. */
    virtual void* impression_ouvrir(const std::string& fichier, const std::string& titre, int32_t l,
                                    int32_t h, double& dpi) = 0;
    virtual surface* impression_page(void* job, int32_t no_page) = 0;
    virtual void impression_fin_page(void* job) = 0;
    virtual int impression_fermer(void* job, bool annuler) = 0;

    /* Clipboard: formats PP_* as bytes. */
    virtual void presse_papiers_vider() = 0;
    virtual void presse_papiers_set(int format, const std::vector<uint8_t>& octets) = 0;
    virtual bool presse_papiers_get(int format, std::vector<uint8_t>& octets) = 0;

    /* Saves a window's look as a PNG file. */
    virtual bool capturer(fen_rec& f, const std::string& chemin) = 0;
    /* Where the window's client area starts on the screen (pixels), when the
    ** toolkit knows better than the records (frames, title and menu bars). */
    virtual bool origine_client(fen_rec&, point&) { return false; }
    /* What was recorded (display-less backend only; null otherwise). */
    virtual const std::vector<primitive>* enregistrement(fen_rec&) { return nullptr; }
    virtual const std::vector<std::vector<primitive>>* pages_imprimees() { return nullptr; }
};

/* ---- the core's state ------------------------------------------------- */

struct envoi {
    fenetre f;
    fen_evt e;
};

struct noyau {
    std::unordered_map<uint32_t, std::unique_ptr<fen_rec>> fenetres;
    std::unordered_map<uint32_t, std::unique_ptr<menu_rec>> menus;
    std::unordered_map<uint32_t, std::unique_ptr<port_rec>> ports;
    std::unordered_map<uint32_t, std::unique_ptr<pixmap_rec>> pixmaps;
    std::unordered_map<uint32_t, std::unique_ptr<toolbar_rec>> toolbars;
    uint32_t prochain = 1;
    fenetre bureau = 0;
    std::vector<fenetre> hauts;      /* top-level windows other than the desktop, front first */
    std::deque<envoi> file;
    std::vector<std::pair<fenetre, int32_t>> animations;   /* items whose clip plays */
    int niveau_boucle = 0;
    bool quitter = false;
    int code_quitter = 0;
    int nb_max = 250;
    int curseur = CURSEUR_FLECHE;
    bool infobulles = true;
    std::unique_ptr<backend> b;
};

noyau& k();
backend& be();

uint32_t nouvel_id();
fen_rec& fen(fenetre f);            /* raises ERR_PRECONDITION for a dead handle */
fen_rec* fen_si(fenetre f);         /* null for a dead handle */
controle& ctl(fenetre dlg, int32_t item);
controle& ctl(fen_rec& f, int32_t item);
controle* ctl_si(fenetre dlg, int32_t item);
menu_rec& men(menu_h m);
port_rec& prt(port_h p);
pixmap_rec* pix_si(pixmap_h p);

/* Delivers an event to a window's procedure, keeping the window alive
** until the procedure returns. */
int livrer(fenetre f, fen_evt& e);
/* Delivers a dialog event: the procedure first, the default dialog handling
** when it answers 0. */
int livrer_dialogue(fenetre f, fen_evt& e);
/* The window's procedure answer for a dialog with no procedure or an
** event it left: OK, Cancel and close. */
int dlg_traiter_defaut(fenetre f, fen_evt& e);

fen_rec& fen_nouvelle(contexte_module* ctx, int genre, fenetre parent, fen_proc proc, size_t taille,
                      const void* data);
/* Sends event 1; when it raises, the window goes without event 4. */
void fen_annoncer_creation(fen_rec& f, const void* data);
void fen_detruire_rec(fenetre f);
void fen_fin_evenement(fenetre f);
/* The toolkit moved or resized a window: record it and send event 18. */
void fen_deplacee(fen_rec& f, const rect& pos);
/* Paints a zone (pixels) of a window now: event 19, or 12 for a dialog's drawn items. */
void peindre(fen_rec& f, const rect& zone_px);
rect rect_unites_vers_px(const port_rec& p, const rect& r);

void fen_premier_plan(fen_rec& f);
/* Recomputes a window port's default mapping after a size change. */
void port_fenetre_maj(fen_rec& f);
port_h port_nouveau(contexte_module* ctx, int genre, fenetre f, surface* s);

/* Pixels <-> drawing units of a port. */
double port_px_x(const port_rec& p, double x);
double port_px_y(const port_rec& p, double y);
double port_px_l(const port_rec& p, double l);   /* a length */
double port_unite_x(const port_rec& p, double px);
double port_unite_y(const port_rec& p, double py);

/* Runs due tasks and timers, then queued events and paints, once.
** Answers true when something was done. */
bool tour_de_boucle();
uint64_t maintenant_ms();
/* Moves on the clips whose period is over (animation.cpp); true when one moved. */
bool animations_dues();

/* Menu command routing: the active child first, then the desktop. */
int commande_router(fenetre cible, int32_t id);

std::unique_ptr<backend> backend_sans_ecran();
std::unique_ptr<backend> backend_qt();
bool qt_disponible();

/* Scripts (gui_script.h): the next queued responder, and the journal. */
bool repondeur_suivant(std::function<void(fenetre)>& r);
bool reponse_alerte_suivante(int& bouton);
bool reponse_menu_suivante(int32_t& id);
bool capture_menu_suivante(fenetre& f, std::string& chemin);
bool reponse_souris_suivante(std::vector<point>& chemin, bool& annule);
bool reponse_impression_suivante(int& ok, int32_t& premiere, int32_t& derniere, int32_t& copies);
/* A scripted font chooser's answer: true when one was queued; `f` takes the font on OK. */
bool reponse_fonte_suivante(int& ok, fonte& f);
void journaliser(const char* genre, const std::string& titre, const std::string& texte, int icone, int boutons,
                 int reponse);
void enregistrement_vider(fenetre f);
int32_t dlg_executer_modal(fenetre id);
int dlg_creer_interne(contexte_module* ctx, fenetre* dlg, fenetre parent, const dlg_modele& m, int mode, fen_proc proc,
                      size_t taille_data, const void* data, onglet_rec* o, int32_t page);

/* Lists: the height of a row in pixels. */
int32_t liste_hauteur_ligne();
/* Lists: asks the columns once; a row's texts (event 53) when not known. */
void liste_colonnes_assurer(fenetre dlg, int32_t item);
const std::vector<cellule>& liste_ligne(fenetre dlg, int32_t item, int32_t ligne);

/* Menus: the item `id` in `m` or its submenus (null when none). */
menu_item* menu_item_trouver(menu_h m, int32_t id, menu_h* contenant = nullptr);
/* Sends the menu state event (20) the way opening the menu bar does. */
void menu_etat_demander(fenetre bureau);
/* The text-field operation (1 cut ... 6 redo) of a command id given to
** es_handle_edit_menu, 0 for any other id or while no text field has the focus. */
int edition_commande(int32_t id);
/* Brings the Edit items of `menu` in line with the focused text field, if any. */
void edition_menu_maj(contexte_module* ctx, menu_h menu);
/* A toolbar button pressed: its command when it is enabled. */
int toolbar_presser(toolbar_rec& t, int32_t id);

/* The report viewer installed for es (text windows). */
es_visionneuse visionneuse_gui();

/* The progress window, 0 when none is open. */
fenetre progression_fenetre(contexte_module* ctx);

/* Grids: made from a template control, drawn by the core, pressed at a dialog pixel. */
void grille_creer(controle& c);
void grille_dessiner(fen_rec& f, controle& c);
void grille_presser(fenetre dlg, int32_t item, point pt, int bouton, bool double_clic);

/* Resources: registered by code first, then the module's compiled ones. */
void ressource_enregistrer(void* module, uint32_t type, int32_t id, std::vector<uint8_t> octets);
bool ressource_chercher(contexte_module* ctx, void* module, uint32_t type, int32_t id, std::vector<uint8_t>& octets);

bool menu_modele_trouver(contexte_module* ctx, void* module, int32_t id, menu_modele* m);

/* Drawing through a port. */
surface* surface_de(port_rec& p);
void emettre(port_rec& p, primitive& pr, bool avec_stylo);
uint32_t pict_depuis_port(port_rec& p);
/* A picture of recorded primitives; `propres` are pixmaps it alone draws,
** freed by pict_detruire. */
uint32_t pict_depuis_primitives(const rect& cadre, std::vector<primitive> prims, std::vector<pixmap_h> propres = {});
/* A picture drawn as `image` is, owning copies of its own pixmaps; 0 when unknown. */
uint32_t pict_copier(uint32_t image);
const std::vector<primitive>* pict_primitives(uint32_t image, rect* cadre);

/* Printing. */
int print_port_ouvrir(contexte_module* ctx, port_h* port, impression_job* job);
int print_port_fermer(port_rec& p);

/* Deterministic metrics of the display-less backend (drawing units). */
void metriques_fixes(const fonte& f, double& ascent, double& descent, double& interligne);
double largeur_fixe(const fonte& f, const std::string& texte);

/* Writes a whole file through the base library's safe replace (a temporary
** beside it, synced, renamed over it; links followed): false when it failed,
** the old file then being as it was. */
bool fichier_ecrire_par_echange(const std::string& chemin, const void* octets, size_t taille);

/* Dialog units to pixels. */
int32_t dlu_x(int32_t v);
int32_t dlu_y(int32_t v);

}  // namespace gui
