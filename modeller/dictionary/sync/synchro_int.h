/*
** modeller/dictionary/sync/synchro_int.h  --  private to the synchronisation with HVK dictionaries
**
** The working record of the program run, the options block with its concept
** rows and sub-rows, the attribute flag table, the value rows and key
** descriptors of the concepts, the working set with its entries and orders,
** and the report block.  Every file of the folder shares these; nothing
** outside it includes this header.
*/
#pragma once

#include "modeller/dictionary/sync/synchro.h"

#include "modeller/shell/shell_int.h"
#include "modeller/shell/textes_meta.h"
#include "platform/base/erreur.h"
#include "platform/base/sys_temps.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

struct coll_etat;
struct es_flux;

namespace synchro {

/* Resource ids of the synchronisation. */
enum : uint32_t {
    LISTE_LIBELLES = 23100,         /* 0 "days", 1 "day", 2-5 side labels, 7 "Evaluate", 8 "Update" */
    LISTE_RAPPORT_MAJ = 23101,      /* the update report */
    LISTE_RAPPORT_EVAL = 23102,     /* the evaluation report */
    LISTE_RAISONS = 23103,          /* rejection reasons */
    LISTE_SOUS_LIGNES = 23104,      /* names of the sub-rows */
    LISTE_PORTEE = 23106,           /* 1 "All Occurrences", 2 "Selected Occurrences" */
    LISTE_PHASES = 23108,           /* the progress window's phases and titles */
    LISTE_TEXTES = 23110,           /* the report's texts */
    LISTE_TITRES_RAPPORT = 23114,   /* the report options dialog's titles */
    LISTE_CONTENU = 23115,          /* the Concepts dialog: titles and column heads */
    LISTE_TITRES = 23117,           /* the main dialog's titles */
    CHAINE_LIER_MODELE = 23101, CHAINE_LIER_DICOS = 23102, CHAINE_SUPPRESSIONS = 23104, CHAINE_MEMOIRE = 23105,
    DLG_RAPPORT = 23104, DLG_CONTENU = 23105, DLG_REFERENCE = 23106, DLG_SYNCHRO = 23107,
};

/* Errors of the report file. */
enum : int32_t { ERR_RAPPORT_ECRIRE = 6942, ERR_RAPPORT_FERMER = 6946, ERR_VALIDATION_AUTRE = 6935 };

/* Directions. */
enum : uint8_t { SENS_VERS_DICO = 0, SENS_VERS_MODELE = 1, SENS_DICO_DICO = 2, SENS_INVALIDE = 3 };
/* Modes. */
enum : uint8_t { MODE_EVALUER = 0, MODE_MAJ = 1 };

/* ---- the attribute flag table ------------------------------------------------------------ */

enum : uint32_t {
    AF_REFERENCE = 1u << 0, AF_LU = 1u << 3, AF_DICO = 1u << 4, AF_COMPARE = 1u << 5, AF_CREATION = 1u << 6,
    AF_SUIVI_TOUS = 1u << 8, AF_SUPPRESSIONS = 1u << 9, AF_MEMBRES = 1u << 11, AF_RAPPORT = 1u << 12,
    AF_DATE_MODIF = 1u << 13, AF_OBLIGATOIRE = 1u << 14, AF_SUIVI_SELECTION = 1u << 15, AF_TEXTE = 1u << 16,
    AF_PROPRIETAIRE = 1u << 17,
};

struct attr_entree {
    const meta_attr* attribut;
    uint32_t flags;
    uint8_t position;               /* 0: no value slot; else 1 + the stored value's place */
    const bd_valeur* fixe;          /* written in place of a slot value, or null */
};

struct synchro_attr_filtre {
    std::vector<attr_entree> entrees;   /* one per filtered attribute, in meta-model order */
    std::unordered_map<const meta_attr*, uint32_t> index;
    bd_valeur faux{}, nul{};            /* the fixed values of est_diagramme and of sequence */
};

/* ---- value rows, key descriptors and programs ------------------------------------------- */

/* One slot: a plain value, or for a reference the referenced occurrence and its key. */
struct synchro_slot {
    bd_valeur valeur{};
    ii occ{};
    uint64_t cle = 0;               /* the referenced occurrence's time stamp, 0 when none */
    bool reference = false;
};

struct synchro_valeurs {
    uint32_t nb_slots = 0;
    std::vector<synchro_slot> copies[2];    /* 0 the source's values, 1 the target's */
    uint8_t slot_date_modif = 0, slot_est_velquor = 0, slot_cle = 0;
    ~synchro_valeurs();
    void vider(int copie);
};

struct synchro_cle {
    const meta_coll* collection = nullptr;
    const meta_comp* dest = nullptr;            /* the destination of its sort direction */
    std::vector<const meta_attr*> attributs;    /* the key attributes (non-zero sort order) */
    std::vector<uint8_t> positions;             /* their value positions */
    uint64_t ensemble = 0;                      /* the set of those positions */
    const meta_attr* sequence = nullptr;        /* the key attribute named "sequence" */
    const meta_attr* lien_proprio = nullptr;    /* semantic key under a star, no sort direction */
    const meta_attr* jointure = nullptr;
};

/* A concept program: the attribute operations it runs, compiled from the flags. */
struct synchro_op {
    const meta_attr* attribut;
    uint8_t position;
    const bd_valeur* fixe;
};
struct synchro_programme {
    bool compile = false;
    std::vector<synchro_op> ops;
    std::vector<const meta_coll*> chemin;       /* owner path: from the project down to the concept */
};

/* ---- the options block and its rows ------------------------------------------------------ */

struct synchro_ligne;

struct synchro_volet {
    int32_t ajout = 0, modif = 0, suppr = 0, liste = 0, selection = 0;
    uint8_t chercher_suppr = 0;     /* for component sets: merge (0) or replace (1) */
    synchro_ligne* proprio = nullptr;
};

struct synchro_options;
using ligne_classer_fn = synchro_ligne* (*)(synchro_options* o, uint8_t sens, bd_base* base, const ii* occ);
struct lookup;
using ligne_hook_fn = int (*)(lookup* l);

struct synchro_ligne {
    const meta_comp* comp = nullptr;
    uint8_t position = 0;
    synchro_programme creation, maj, lecture, chemin;
    synchro_valeurs* valeurs = nullptr;
    synchro_cle* cle_interne = nullptr;
    synchro_cle* cle_semantique = nullptr;
    std::vector<synchro_cle*> cles;
    synchro_volet volets[3];
    uint8_t ordre_affichage = 0;
    synchro_ligne* base = nullptr;
    int32_t sous_numero = -1;
    ligne_classer_fn classer = nullptr;
    ligne_hook_fn hook = nullptr;
    int32_t rapporte = 0;
    int32_t par_cle_interne = 0, par_cle_semantique = 0, semantique_forcee = 0, compte_selection = 0;
    uint8_t mode_arguments = 2;
};

struct synchro_options {
    uint8_t nb_lignes = 0;
    uint8_t ligne_projet = 0;
    int32_t reconstruire = 1;
    ii portee{};
    /* Rows live in one block that never moves: rows point at each other. */
    synchro_ligne* lignes = nullptr;
    uint32_t capacite = 0;
    std::vector<synchro_valeurs*> valeurs;      /* owned, shared by a row and its sub-rows */
    std::vector<synchro_cle*> cles;             /* owned */
    ~synchro_options();
};

/* ---- the working set --------------------------------------------------------------------- */

enum : uint8_t { ETAT_APPARIE = 0, ETAT_AJOUTER = 1, ETAT_SUPPRIMER = 2, ETAT_REJETE = 3 };
enum : uint32_t {
    OF_AJOUT = 1u << 0, OF_MODIF = 1u << 1, OF_SUPPR = 1u << 2, OF_TRANSFERE = 1u << 3, OF_PORTEE = 1u << 4,
    OF_CLE_INTERNE = 1u << 5, OF_TOUCHE = 1u << 6,
};

/* A changed value as the report shows it: before the transfer, and as written. */
struct valeur_changee {
    const meta_attr* attribut;
    std::string ancien, nouveau;
};

struct synchro_occ {
    db_objet source = 0;            /* for a deletion: the target object */
    db_objet cible = 0;
    uint8_t etat = 0;
    uint32_t flags = 0;
    uint8_t raison = 0;
    uint8_t ligne = 0;
    uint64_t changes = 0;           /* 48 bits: value positions */
    uint32_t conflits = 0;
    std::vector<db_objet>* conflictuels = nullptr;
    std::string* libelle = nullptr; /* a deletion's label */
    std::vector<valeur_changee>* textes = nullptr;
    uint32_t ordre_rapport = 0xFFFFFFFF;
};

enum : uint8_t { ORDRE_LIGNE = 0, ORDRE_CIBLE = 1, ORDRE_RAPPORT = 2, ORDRE_SOURCE = 3, ORDRE_AUCUN = 4 };

struct synchro_etat {
    bd_base* source = nullptr;
    std::vector<synchro_occ> occs;
    synchro_options* options = nullptr;
    uint8_t sens = 0;
    uint8_t portee = 0;
    int32_t indice_projet = -1;
    db_objet racine_source = 0, projet_cible = 0;
    std::vector<ii>* selection = nullptr;
    bd_base* base_selection = nullptr;
    std::vector<std::pair<db_objet, synchro_ligne*>> candidats;
    uint8_t mode = MODE_MAJ;
    uint8_t ordre = ORDRE_AUCUN;
};

/* ---- the report block -------------------------------------------------------------------- */

struct synchro_categorie {
    uint32_t total = 0;
    std::vector<uint32_t> par_ligne;
    uint32_t titre = 0, vide = 0;
};

struct synchro_rapport {
    uint8_t mode = MODE_MAJ;
    uint32_t liste = LISTE_RAPPORT_MAJ;
    es_flux* flux = nullptr;
    int32_t parametres = 1, ajouts = 1, modifs = 1, suppressions = 1, rejets = 1;
    int32_t valeurs[2] = {0, 0};
    int32_t conflits[2] = {1, 1};
    coll_etat* textes = nullptr;
    hmem h_textes = 0;
    int32_t ouvert = 0;
    synchro_categorie categories[5];
};

/* ---- the working record ------------------------------------------------------------------ */

struct synchro_execution {
    uint8_t sens = 0;
    date_rec debut{}, fin{};
    int32_t commentaires = 0;
    int32_t sens_non_0 = 1;
    int32_t semantique = 0;
    int32_t annulation_possible = 0;
};

struct dico_synchro_rec {
    bd_base* base_source = nullptr;
    ii racine_source{};
    bd_base* base_cible = nullptr;
    ii racine_cible{};
    ii portee{};
    synchro_options* options = nullptr;
    synchro_execution execution;
    synchro_etat etat;
    synchro_rapport rapport;
    synchro_attr_filtre* filtre = nullptr;
};

/* The one working record of the program run (null until the first use). */
dico_synchro_rec* rec();

/* The lookup context of the comparison and the transfer. */
struct lookup {
    synchro_occ* occ;
    synchro_ligne* ligne;
    bd_base* cible;
    bd_base* source;
    synchro_etat* etat;
    synchro_execution* execution;
};

/* ---- helpers (synchro_outils.cpp) -------------------------------------------------------- */

/* Makes a database current for a scope, and the previous one current again after. */
class base_garde {
public:
    explicit base_garde(bd_base* base) : avant_(base ? data_base_switch(base) : nullptr) {}
    ~base_garde()
    {
        if (avant_) data_base_switch(avant_);
    }
    base_garde(const base_garde&) = delete;
    base_garde& operator=(const base_garde&) = delete;

private:
    bd_base* avant_;
};

contexte_module* ctx();
inline const meta_comp* comp(const char* n) { return shell::comp_si(n); }
inline const meta_attr* attr(const char* c, const char* n) { return shell::attr_si(c, n); }
inline std::string liste(uint32_t l, uint32_t i) { return shell::liste(l, i); }
inline std::string chaine(uint32_t id) { return shell::chaine(id); }
bool nom_est(const char* a, const char* b);
/* An identifier of an engine object (null for 0). */
ii ii_de(db_objet o);
/* The linked occurrence (1), or a null identifier (0). */
int lien(bd_base* base, const ii* occ, const meta_attr* a, ii* sortie);
/* Every occurrence linked through an attribute. */
std::vector<ii> lies(bd_base* base, const ii* occ, const meta_attr* a);
/* A boolean or integer attribute, 0 when null. */
uint32_t entier_lire(bd_base* base, const ii* occ, const meta_attr* a);
/* The occurrence's concept (of the level its identifier names). */
const meta_comp* comp_de(bd_base* base, const ii* occ);
/* The display name of a concept ("" when none). */
std::string comp_nom(const meta_comp* c);
/* The text with its first letter upper-cased, or lower-cased. */
std::string majuscule(std::string s);
std::string minuscule(std::string s);
/* Each word's first letter upper-cased. */
std::string titre_casse(std::string s);
/* Steps the progress window's gauge by one (raises 2818 once the user cancelled). */
void progress_pas();
/* The tool filter of the program. */
uint32_t filtre();
/* 1 when the concept belongs to the dictionary tool. */
bool comp_dez(const meta_comp* c);
/* The attribute leads to `projet`. */
bool mene_au_projet(const meta_attr* a);

/* ---- options and rows (synchro_options.cpp) ---------------------------------------------- */

void synchro_options_creer(synchro_options** options, synchro_attr_filtre* f);
synchro_ligne* ligne_trouver(synchro_options* o, const meta_comp* c);
synchro_ligne* ligne_classer(synchro_options* o, const meta_comp* c, uint8_t sens, bd_base* base, const ii* occ);
uint8_t ligne_index_classer(synchro_options* o, const meta_comp* c, uint8_t sens, bd_base* base, const ii* occ);
synchro_ligne* ligne_get(synchro_options* o, uint32_t position);
synchro_ligne* ligne_sous_trouver(synchro_options* o, const meta_comp* c, int32_t numero);
synchro_ligne* ligne_sous_numero(synchro_options* o, int32_t numero);
std::string ligne_nom_get(const synchro_ligne* l);
synchro_ligne* ensemble_non_vq_get(synchro_options* o);
synchro_ligne* ensemble_vq_get(synchro_options* o, uint8_t sens);

/* ---- attribute flags and programs (synchro_attributs.cpp) -------------------------------- */

void attr_filtre_creer(synchro_attr_filtre** table, const synchro_execution* execution);
const attr_entree* attr_filtre_get(const meta_attr* a);
void attr_filtre_oublier(synchro_attr_filtre* t);
void attr_filtre_notice(synchro_attr_filtre* t, int oui);
void attr_filtre_cle(synchro_attr_filtre* t, int oui);
/* The row's value row and key descriptors (its programs cleared). */
void ligne_valeurs_creer(synchro_options* o, synchro_ligne* l);
void ligne_programmes_creer(synchro_ligne* l, int progress);
void ligne_programmes_liberer(synchro_ligne* l);
void programme_liberer(synchro_programme* p);
/* Reads the occurrence's values into a copy of the row's value row. */
void valeurs_lire(synchro_ligne* l, bd_base* base, const ii* occ, int copie);
uint64_t valeurs_differences(synchro_ligne* l);
/* Runs the create program (a new occurrence in `sortie`) or the update program on `occ`. */
void programme_creer_exec(synchro_ligne* l, bd_base* base, ii* sortie);
void programme_maj_exec(synchro_ligne* l, bd_base* base, const ii* occ, bool sans_references = false);
std::string concept_nom_get(const meta_attr* a);
std::string concept_titre_lire(const meta_comp* c);

/* ---- the working set (synchro_selection.cpp) --------------------------------------------- */

void synchro_etat_init(synchro_etat* e, synchro_options* o);
void synchro_selectionner(synchro_etat* e, bd_base* source, const ii* racine, synchro_execution* x, uint8_t mode);
void synchro_etat_liberer(synchro_etat* e);
void occ_trier(synchro_etat* e, uint8_t ordre);
enum : int { CLE_LIGNE = 0, CLE_CIBLE = 1, CLE_SOURCE = 3 };
int occ_trouver(synchro_etat* e, synchro_occ** occ, size_t* indice, int genre, db_objet cle, uint8_t ligne);
void candidat_ajouter(synchro_etat* e, db_objet cible, synchro_ligne* l);
void entrees_ajouter(synchro_etat* e, std::vector<synchro_occ>* v);
int selection_verifier(synchro_etat* e);

/* ---- comparison (synchro_comparer.cpp) --------------------------------------------------- */

void synchro_comparer(synchro_etat* e, bd_base* cible, const ii* racine, synchro_execution* x);
int occ_droits_calculer(lookup* l);
/* The entry of a source occurrence (the working set in order 0). */
synchro_occ* entree_source(synchro_etat* e, bd_base* base, const ii* occ);
void categories_hooks_installer(synchro_options* o);

/* ---- transfer (synchro_transferer.cpp) --------------------------------------------------- */

int synchro_transferer(synchro_etat* e, bd_base* cible, synchro_execution* x);
void projets_lier(synchro_options* o, bd_base* reference, const ii* projet_ref, bd_base* autre, const ii* projet_autre);

/* ---- report (synchro_rapport.cpp) -------------------------------------------------------- */

void rapport_init(synchro_rapport* r, uint32_t nb_lignes);
void rapport_liberer(synchro_rapport* r);
int rapport_ouvrir(synchro_rapport* r, uint8_t mode);
void synchro_rapport_ecrire(dico_synchro_rec* d);
void rapport_erreur_ecrire(dico_synchro_rec* d, int32_t code, uint8_t mode);
struct duree {
    uint32_t jours, secondes;
};
duree duree_calculer(const date_rec& debut, const date_rec& fin);
std::string duree_formater(const duree& d);
/* The text of an occurrence (its identification), or of one of its values. */
std::string occ_texte(bd_base* base, const ii* occ);
std::string valeur_texte(bd_base* base, const ii* occ, const meta_attr* a);
/* The title of a side: the project's label, or the schema's title. */
std::string occ_titre_get(bd_base* base, const ii* occ);
int rapport_options_dlg(dico_synchro_rec* d, uint8_t mode, fenetre parent);

/* ---- run (synchro_executer.cpp) ---------------------------------------------------------- */

void dico_synchro_executer(dico_synchro_rec* d, uint8_t mode);
int synchro_erreur_afficher(int32_t code, uint8_t mode);

}  // namespace synchro
