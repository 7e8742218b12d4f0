/*
** modeller/modelfile/udf/udf_int.h  --  what the folder's files share; private to it and its tests
**
** Interface:  udfc::A, udfc::C, udfc::base_courante, udfc::base, udfc::texte, udfc::texte_ecrire, udfc::type_entier, udfc::entier, udfc::max_de,
**             udfc::entier_ecrire, udfc::nul, udfc::nul_ecrire, udfc::vrai, udfc::lien, udfc::lier,
**             udfc::membres, udfc::comp_de, udfc::definition, udfc::valeur_champ, udfc::champ_ecrire,
**             udfc::schemas, udfc::occurrences, udfc::creer, udfc::nomme, udfc::nom_unique, udfc::decouper, udfc::mot,
**             udfc::egal, udfc::rogne, udfc::database_de, udfc::database_creer, udfc::paire, udfc::occurrences_s,
**             udf_liste_cible, g_* (forward handlers), r_* (reverse handlers), LISTE_*
*/
#pragma once

#include "repository/api/bd.h"
#include "repository/store/data_base.h"

#include <cstdint>
#include <string>
#include <vector>

enum : uint32_t {
    LISTE_MOTS = 21472, LISTE_OPTIONS_INDEX = 21478, LISTE_STRUCTURES_STOCKAGE = 21479, LISTE_SOUS_PAGES = 21482,
};

namespace udfc {

const meta_attr* A(const char* c, const char* a);
const meta_comp* C(const char* c);
/* The migration's database made current for a scope (the handlers work on
** the current one), the previous one current again after. */
class base_courante {
public:
    explicit base_courante(bd_base* b) : avant_(data_base_switch(b)) {}
    ~base_courante()
    {
        if (avant_) data_base_switch(avant_);
    }
    base_courante(const base_courante&) = delete;
    base_courante& operator=(const base_courante&) = delete;

private:
    bd_base* avant_;
};

/* The database the migration works on: the current one. */
bd_base* base();

std::string texte(const ii& occ, const meta_attr* a, bool* est_nul = nullptr);
/* An empty text writes null; a text the type refuses writes nothing; a
** password (CODE) is written as its hash. */
void texte_ecrire(const ii& occ, const meta_attr* a, const std::string& t);
/* Numbers of a whole-number type directly, of another type through its text. */
bool type_entier(const meta_attr* a);
uint32_t entier(const ii& occ, const meta_attr* a, bool* est_nul = nullptr);
/* The largest number the attribute stores. */
uint32_t max_de(const meta_attr* a);
void entier_ecrire(const ii& occ, const meta_attr* a, uint32_t n);
bool nul(const ii& occ, const meta_attr* a);
void nul_ecrire(const ii& occ, const meta_attr* a);
bool vrai(const ii& occ, const meta_attr* a);
bool lien(const ii& occ, const meta_attr* a, ii* sortie);
void lier(const ii& occ, const meta_attr* a, const ii& cible);
std::vector<ii> membres(const ii& occ, const meta_attr* a);
const meta_comp* comp_de(const ii& occ);

/* The project's definition of field `nom` of concept `comp`; created when
** `creer` and missing (reverse direction). */
bool definition(const ii& projet, const char* comp, const std::string& nom, ii* sortie, bool creer = false);
/* The occurrence's text of the field: false when it has none. */
bool valeur_champ(const ii& def, const ii& occ, std::string* sortie);
/* Writes the occurrence's text of the field (nothing for an empty text). */
void champ_ecrire(const ii& projet, const ii& def, const ii& occ, const std::string& t);

std::vector<ii> schemas(const ii& projet);
/* The occurrences of concept `comp` (by name) of each schema, or the
** project's domains, or each schema's description for `represent`. */
std::vector<ii> occurrences(const ii& projet, const char* comp);
/* A new occurrence, its null descriptors zeroed, owned through `proprio`. */
ii creer(const char* comp, const char* proprio, const ii& owner);
/* The member of `coll` of the owner whose `nom` is `nom`; created (with
** `nom` and `nom_code`) through owner link `proprio` when absent. */
ii nomme(const ii& owner, const meta_attr* coll, const char* comp, const char* proprio, const std::string& nom,
         bool* cree = nullptr);
/* A name no `comp` under the owner has, from `nom`. */
std::string nom_unique(const ii& owner, const char* comp, const char* attr, const std::string& nom);
/* The fields of a text between separators (empty ones kept). */
std::vector<std::string> decouper(const std::string& t, char sep);
/* Row `i` of list 21472. */
std::string mot(uint32_t i);
/* Equal without regard to case. */
bool egal(const std::string& a, const std::string& b);
/* Blanks off both ends. */
std::string rogne(const std::string& t);
/* The schema's database: the first, else made by the database creator
** when `creer` (nothing without a local name). */
bool database_de(const ii& schema, ii* sortie, bool creer);
/* The database creator of the forward migration: (out, the schema). */
void database_creer(ii* sortie, const ii* schema);

/* An occurrence with its schema (null for a project's domain). */
struct paire {
    ii schema;
    ii o;
};
std::vector<paire> occurrences_s(const ii& projet, const char* comp);

}  // namespace udfc

/* The keyword list of a target family; 0 for another. */
uint32_t udf_liste_cible(uint32_t cible);

/* Handlers of the forward direction, by row kind: (project, target, separator). */
void g_taille_unite(const ii* projet, uint32_t* cible, const char* sep);   /* 2 */
void g_options_index(const ii* projet, uint32_t* cible, const char* sep);  /* 3 */
void g_tablespaces(const ii* projet, uint32_t* cible, const char* sep);    /* 4 */
void g_devices(const ii* projet, uint32_t* cible, const char* sep);        /* 5 */
void g_log_chemin(const ii* projet, uint32_t* cible, const char* sep);     /* 6 */
void g_log_mode(const ii* projet, uint32_t* cible, const char* sep);       /* 7 */
void g_contrainte(const ii* projet, uint32_t* cible, const char* sep);     /* 8 */
/* Forgets the constraints kind 8 marked as rules (each forward migration starts and ends clean). */
void regles_marquees_oublier();
void g_placement(const ii* projet, uint32_t* cible, const char* sep);      /* 10 */
void g_defaut(const ii* projet, uint32_t* cible, const char* sep);         /* 261 */
void g_regle(const ii* projet, uint32_t* cible, const char* sep);          /* 262 */
void g_msg_erreur(const ii* projet, uint32_t* cible, const char* sep);     /* 263 */
void g_proprietaire(const ii* projet, uint32_t* cible, const char* sep);   /* 264 */

/* Handlers of the reverse direction. */
void r_taille_unite(const ii* projet, uint32_t* cible, const char* sep);
void r_options_index(const ii* projet, uint32_t* cible, const char* sep);
void r_tablespaces(const ii* projet, uint32_t* cible, const char* sep);
void r_devices(const ii* projet, uint32_t* cible, const char* sep);
void r_log_chemin(const ii* projet, uint32_t* cible, const char* sep);
void r_log_mode(const ii* projet, uint32_t* cible, const char* sep);
void r_contrainte(const ii* projet, uint32_t* cible, const char* sep);
void r_placement(const ii* projet, uint32_t* cible, const char* sep);
