/*
** modeller/dictionary/transfer/transfert_int.h  --  private to the transfer
**
** The meta-model flags and value kinds the transfer reads, the display
** names of concepts, attributes and possible values, and the few reads the
** export and the import share.
*/
#pragma once

#include "modeller/dictionary/transfer/transfert.h"

#include "platform/base/str.h"
#include "platform/base/val_types.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace trf {

/* Meta flags. */
enum : uint32_t {
    COMP_TRANSFERABLE = 0x04,
    COMP_DIAGRAMME = 0x10,      /* owned by the window's diagram rather than the schema */
    ATTR_OBLIGATOIRE = 0x02,
    ATTR_DIAGRAMME = 0x10,
    ATTR_TRANSFERABLE = 0x200,
};
/* Value kinds: the `define` of the attribute's value type. */
enum : uint32_t {
    K_CONN_1 = 7, K_CHAINE = 8, K_IDENT = 9, K_TEXTE = 10, K_CONN_N = 11, K_COORD_X = 14, K_COORD_Y = 15,
    K_FONTE = 18, K_ROLE = 20, K_CHOIX = 23, K_HM_HIERAR = 24, K_TS = 25, K_HPOINT = 29, K_ID_NS = 31,
};
/* Concepts the transfer treats by number. */
enum : uint32_t { C_SCHEMA = 1100, C_PROJET = 1200, C_REPRESENT = 2100, C_VAL_CAR_CPLT = 3100, C_STRUCT_EXT = 3400 };

contexte_module* ctx();
inline uint32_t genre(const meta_attr* a) { return a && a->pmtype ? a->pmtype->define : 0; }
/* Long texts, point lists and hierarchical names travel between the text markers. */
inline bool genre_texte(uint32_t g) { return g == K_TEXTE || g == K_ID_NS || g == K_HPOINT; }

/* Display names: entry 0 of the record's own string list (cut to 50 bytes). */
std::string nom_concept(const meta_comp* c);
std::string nom_attr(const meta_attr* a);
/* Entry `index` of the possible value's string list (0 its label, 1 its transferred code). */
std::string texte_valeur(const meta_domaine* d, uint32_t index);
/* Copies into a name field of 51 bytes. */
void nom_copier(char* dest, const std::string& nom);

/* The attribute whose link `a` (a key descriptor) carries, or none. */
inline const meta_attr* lien_de_cle(const meta_attr* a) { return a ? a->pmconn_cle : nullptr; }
/* The concept a single link leads to, or none. */
const meta_comp* cible_lien(const meta_attr* lien);
/* The collection attribute through which the owner of `c` holds it, or none. */
const meta_attr* collection_proprietaire(const meta_comp* c);

/* The file of one concept when each has its own: the chosen name up to the
** first dot of its last component, a dot and the concept's extension, in the
** chosen file's folder.  The export and the import must name it alike. */
std::string fichier_concept_nom(const std::string& choisi, const std::string& extension);

/* The string-table message `id` shown in a box (the %0 and %1 given). */
void message(uint32_t id, const std::string& a = "", const std::string& b = "");

}  // namespace trf

namespace trf {

/* ---- the progress dialog shared by export and import (transfert_progres.cpp) ---- */

constexpr int32_t DLG_PROGRES = 2040;
/* The import's two phases after the reading: resolving what was read (its
** Cancel ends the import as 2040's does) and updating the dictionary. */
constexpr int32_t DLG_RESOLUTION = 2050, DLG_DICTIONNAIRE = 2060;
/* Opens dialog 2040 into `p->progres` with the texts of list 2030 (import) or 2040. */
void progres_ouvrir(transfert_params* p, int import);
/* Closes the dialog in `p->progres` and opens DLG_RESOLUTION or DLG_DICTIONNAIRE there, drawn at once. */
void progres_phase(transfert_params* p, int32_t dialogue);
void progres_concept(transfert_params* p, const transfert_concept* c);
void progres_compter(transfert_params* p, uint64_t compte);
/* Lets the user press Cancel. */
void progres_pomper(transfert_params* p);
void progres_fermer(transfert_params* p);

/* The database an occurrence lives in. */
bd_base* base_de(const ii* occ);

}  // namespace trf

/* ---- the import's shared state (transfert_importer.cpp, transfert_resoudre.cpp) ---- */

namespace trf {

/* How the occurrences of one concept are recognised among the model's
** other than by their key (transfert_idents.cpp): under the owner the link
** leads to, through the owner's collection, those whose identifying values
** equal the record's. */
struct transfert_ident {
    const meta_comp* pmcomp = nullptr;
    uint32_t genre = 0;                          /* 1: the collection is the owner's own, found when used */
    const meta_attr* lien_proprietaire = nullptr;
    const meta_attr* coll_proprietaire = nullptr;
    std::vector<const meta_attr*> attrs;         /* identifying: values, or links resolved as the owner */
    const meta_coll* index = nullptr;            /* the unique index they come from: looked up, not walked */
};

/* One entry per concept of the parameters that can be recognised, in their order. */
void transfert_idents_preparer(const transfert_params* p, std::vector<transfert_ident>* sortie);
/* The owner link, the owner's collection and the identifying attributes taken from an index. */
void transfert_ident_attrs(transfert_ident* x, const meta_coll* k);
/* The first collection of `c` (of the current tool) whose elements are of `cible`, or none. */
const meta_attr* ident_coll_trouver(const meta_comp* c, const meta_comp* cible);

/* States of a resolution entry. */
enum : uint8_t { E_LU = 0, E_EXISTANTE = 2, E_NOUVELLE = 3, E_FUSIONNEE = 4, E_COMPLETE = 5, E_REJETEE = 6 };

/* One occurrence read (entries 0 and 1: the current project and schema). */
struct entree_resolution {
    val_ts cle_fichier{};               /* date 0: a plain number, never looked up */
    val_ts cle_resolue{};
    ii nouvelle{}, resolue{};
    uint8_t etat = E_LU;
    bool trouvee = false;               /* an occurrence of the model had the file's key */
    bool particuliere = false;          /* a project, schema or component-set record: no new occurrence */
    const transfert_concept* tc = nullptr;
    /* Of a project, schema or component-set record: the values read, by
    ** descriptor (none: null), written into the current one once checked. */
    std::vector<std::pair<const transfert_descripteur*, std::optional<std::string>>> lues;
    /* The keys of the links as read, by key descriptor. */
    std::vector<std::pair<const meta_attr*, val_ts>> liens;
};

struct import_etat {
    transfert_params* p = nullptr;
    bd_base* base = nullptr;
    ii projet{}, schema{}, diagramme{}, represent{};
    es_flux* journal = nullptr;
    std::vector<entree_resolution> table;
    std::vector<transfert_ident> idents;
    bool erreur = false;
    bool rejets_annonces = false;
};

void journal_ligne(import_etat& e, const std::string& ligne);
std::string cle_texte(const val_ts& cle);
inline bool cles_egales(const val_ts& a, const val_ts& b) { return a.date == b.date && a.nombre == b.nombre; }
/* A value read as a value record of the descriptor's type (null when it does not convert). */
bd_valeur valeur_convertir(transfert_params* p, const transfert_descripteur& d, const std::string& texte);
/* Destroys an occurrence with all its levels. */
void occurrence_detruire(bd_base* base, const ii* occ);

/* Looks for an existing occurrence of the entry's key under `proprietaire`
** (the entry is then found); otherwise the new occurrence takes the key. */
void cle_enregistrer(import_etat& e, entree_resolution& x, const ii& proprietaire);
/* The four passes over what was read. */
void resolution_executer(import_etat& e);

}  // namespace trf
