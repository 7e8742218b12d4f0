/*
** modeller/reports/design/documents.h  --  design documents: their parameters, dialog and generator
**
** A design document describes one schema as an RTF file, in one of two
** kinds: the Application Data Model (its sections are list 21710) and the
** Interface Specification Model (list 21711).  What goes into it is chosen
** in a tree of sections, each with an "included" flag; a header and a
** footer, kept in a compact code (one character a field, literal text
** between double quotes), complete the parameters.  `doc_params` holds all
** of it for one Design Documents dialog and serves the generator as its
** working record while a document is written.  A user keeps a set of
** parameters in a parameter file (extension "DPR"): one typed value a line,
** written whole through a temporary file.
**
** Interface:  LISTE_DOC_*, DLG_DOCS_CONCEPTION, doc_section, doc_params, doc_inclus,
**             doc_sections_charger, doc_sections_visibles, doc_section_deplier,
**             doc_inclusions_copier, bandeau_champs_lister, bandeau_decoder, bandeau_coder,
**             bandeau_code_ajouter, bandeau_champ_code, doc_params_ecrire,
**             doc_params_valeurs_ecrire, doc_params_sauver_dlg, doc_params_lire,
**             doc_params_valeurs_lire, doc_params_ouvrir_dlg, doc_params_fermer_confirmer,
**             docs_conception_dlg, docs_conception_ouvrir, docs_conception_dlg_trouver,
**             doc_params_de, doc_conception_generer, doc_fenetre_existe
** Raises:     the file layer's codes from doc_params_ecrire (the old file is then
**             untouched); the repository's and the writer's codes from a generation.
*/
#pragma once

#include "modeller/reports/rtf.h"
#include "platform/base/gui/gui_types.h"
#include "platform/base/gui/port.h"
#include "repository/api/bd.h"

#include <cstdint>
#include <string>
#include <vector>

struct arbre_liste;
struct fichier;
struct fen_repres;

enum : uint32_t {
    LISTE_DOC_ADM = 21710,         /* Application Data Model sections */
    LISTE_DOC_ISM = 21711,         /* Interface Specification Model sections */
    LISTE_DOC_FICHIER = 21712,     /* the parameter file's type */
    LISTE_DOC_DEFAUTS = 21713,     /* default names, messages, default header and footer codes */
    LISTE_DOC_CHAMPS = 21714,      /* header and footer field labels */
    LISTE_DOC_FIC_RTF = 21793,     /* the document's file type */
    LISTE_DOC_TEXTES = 21795,      /* the document's texts */
    LISTE_DOC_STYLES = 21796,
    LISTE_DOC_CELLULES = 21797,
    LISTE_DOC_FONTES = 21799,
    DLG_DOCS_CONCEPTION = 21783,
};

/* Rows of list 21713. */
enum : uint32_t {
    DD_NOM_ADM = 0, DD_NOM_ISM = 1, DD_CORROMPU = 2, DD_GENERER = 3, DD_ENTETE = 4, DD_PIED = 5, DD_FERMER = 6,
};

constexpr size_t DOC_NOM_MAX = 240;
constexpr uint32_t DOC_NB_ADM = 46, DOC_NB_ISM = 48, DOC_NB_INCLUSIONS = DOC_NB_ADM + DOC_NB_ISM;
constexpr uint32_t DOC_NB_FONTES = 15, DOC_NB_STYLES = 45;
constexpr size_t DOC_COLONNE_MAX = 99;

struct doc_section {
    std::string nom;               /* at most 240 bytes */
    uint32_t niveau = 0;           /* 0 for the top rows */
    int32_t replie = 0;            /* the row's children are not shown */
    int32_t a_enfants = 0;         /* the row shows an expander */
    int32_t inclus = 0;            /* the row's check box */
    uint32_t index = 0;            /* the row's position in its kind's list */
};

struct doc_params {
    int32_t adm = 0, ism = 0;                 /* the kind */
    rtf_ecrivain* rtf = nullptr;              /* generation only */
    ii projet{}, schema{}, modele{}, modele_super{};
    hmem* fontes = nullptr;                   /* generation only: 15 font entries */
    hmem styles[DOC_NB_STYLES] = {};          /* generation only: styles 1 to 45 */
    char marque[10] = "", separateur[10] = "";
    arbre_liste* arbre = nullptr;
    pixmap_h image_cochee = 0, image_vide = 0;
    std::vector<doc_section> sections;        /* all rows, in the kind's order */
    std::vector<doc_section> visibles;        /* the rows the tree shows */
    std::string nom_fichier;                  /* the "File:" field */
    menu_h menu = 0;
    fenetre appelant = 0, fenetre_schema = 0;
    bd_base* base = nullptr;
    ii schema_ref{};
    int32_t inclusions[DOC_NB_INCLUSIONS] = {};
    int32_t nom_requis = 1;
    hmem fichier = 0;                         /* the parameter file last written or read */
    std::string entete_texte, entete_code, pied_texte, pied_code;
    char colonnes[3][DOC_COLONNE_MAX + 1] = {};   /* generation only: left, centre, right */
    int32_t modifie = 0;
    /* For tests and batch runs: the document written there without asking. */
    std::string chemin_impose;
};

/* The include flag of row `ligne` of the record's kind, as last copied. */
inline bool doc_inclus(const doc_params* p, uint32_t ligne)
{
    const uint32_t i = p->adm ? ligne : DOC_NB_ADM + ligne;
    return i < DOC_NB_INCLUSIONS && p->inclusions[i] != 0;
}

/* ---- sections (doc_params.cpp) -------------------------------------------- */

void doc_sections_charger(doc_params* p, uint32_t liste);
void doc_sections_visibles(doc_params* p);
void doc_section_deplier(doc_params* p, uint32_t position);
void doc_inclusions_copier(doc_params* p);

/* ---- header and footer -------------------------------------------------- */

/* The 13 labels of list `liste`, "%<T>0" and "%<T>1" filled with the
** display names of the project and schema concepts. */
std::vector<std::string> bandeau_champs_lister(uint32_t liste, const ii* schema);
void bandeau_decoder(std::string* texte, const std::string& code, const ii* schema);
void bandeau_coder(std::string* code, const std::string& texte, const ii* schema);
void bandeau_code_ajouter(const std::vector<std::string>& libelles, std::string* texte, char code);
char bandeau_champ_code(uint32_t index);

/* ---- the parameter file ---------------------------------------------------- */

void doc_params_ecrire(doc_params* p);
void doc_params_valeurs_ecrire(fichier* f, const doc_params* p);
int doc_params_sauver_dlg(fenetre dlg, doc_params* p, int enregistrer_sous);
int doc_params_lire(doc_params* p);
/* 1 when the values were read (a row cut short ends the rows quietly), 0
** when an error was raised: the rows are then as they were. */
int doc_params_valeurs_lire(fichier* f, doc_params* p);
int doc_params_ouvrir_dlg(fenetre dlg);
int doc_params_fermer_confirmer(fenetre dlg, doc_params* p);

/* ---- the dialog (doc_dialogue.cpp) ---------------------------------------- */

/* Reports > Design Documents on the window's schema (the current one without a window). */
void docs_conception_dlg(fen_repres* f, uint32_t liste);
/* Opens (or brings forward) the dialog of `schema` for the kind `liste`. */
fenetre docs_conception_ouvrir(bd_base* base, const ii* schema, fenetre appelant, uint32_t liste);
/* The open dialog of the same schema and database, or 0; its kind in `*liste`. */
fenetre docs_conception_dlg_trouver(const ii* schema, uint32_t* liste);
doc_params* doc_params_de(fenetre dlg);

/* ---- the generator (doc_generer.cpp) --------------------------------------- */

int doc_conception_generer(doc_params* p);
int doc_fenetre_existe(const ii* schema);
