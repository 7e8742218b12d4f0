/*
** modeller/targethost/hote_int.h  --  private to modeller/targethost: resource numbers, messages, lookups
**
** The host's texts live in the program's string lists (modeller/resources/
** cible_textes.qrs); its lookups of concepts and attributes go through the
** program's tool filter; its values are read through small helpers that
** give their references back.
*/
#pragma once

#include "modeller/targethost/cible_hote.h"

#include "platform/base/str_fmt.h"
#include "repository/api/bd.h"

#include <cstdint>
#include <string>
#include <vector>

/* String lists, string-table entries, dialogs and pictures of the host. */
enum : uint32_t {
    LISTE_RAPPORT_INSTALLATION = 4602,
    LISTE_MOTS_TYP = 4650,
    LISTE_MESSAGES_TYP = 4651,
    LISTE_FICHIERS_TYP = 4652,
    LISTE_CIBLES = 8370,            /* 0 "Select", 4 "User Defined", 5 unknown target */
    LISTE_DOSSIERS_CIBLES = 8701,
    LISTE_DDL = 21670,              /* the texts of generation and validation */
    LISTE_VALIDATION = 21677,
    LISTE_ASSISTANT = 21686,        /* 0 "Generate", 4 "Help" */
    LISTE_SCHEMAS_USERS = 21696,
    LISTE_FICHIERS_SQL = 3026,
    LISTE_LIB_MOTS = 21690,         /* in the library: object-kind words */
    CHAINE_LIB_NOM = 21690,         /* in the library: its interface name and version */
    CHAINE_LIB_VERSION = 21691,
    LISTE_LIB_VALIDATION = 21692,   /* in the library: its validation texts, from 1000 */
    DLG_PAGE_INSTRUCTIONS = 21670,
    DLG_PAGE_OPTIONS = 21682,
    DLG_PAGE_PORTEE = 21673,
    MENU_GENRES = 21673,
    DLG_CIBLE_DEFAUT = 8376,
    BITMAP_ASSISTANT = 8380,
    /* reverse engineering, the connection and extraction scripts */
    LISTE_REVERSE = 21671,          /* 3 "Reverse", 4 "Reversing %0" */
    LISTE_CONNEXION = 21685,        /* 0 "Connected" ... 5 "No active QOR schema." */
    LISTE_SOURCE = 21687,           /* 0 the extraction file is not valid */
    DLG_REVERSE = 21671,
    DLG_REV_OBJETS = 21674,
    DLG_REV_OPTIONS = 21683,
    DLG_REV_PORTEE = 21675,
    DLG_REV_PORTEE_101 = 21695,
    DLG_EXTRACTION = 21676,
    DLG_PORTEE = 21678,
    DLG_CONNEXION = 21679,
    DLG_EXTRACTION_CIBLE = 21686,
    BITMAP_REVERSE = 8381,
};
/* Entries of LISTE_DDL that reverse engineering shows. */
enum : uint32_t { DDL_REV_FICHIER = 19, DDL_REV_TERMINE = 20 };
/* Entries of LISTE_DDL. */
enum : uint32_t {
    DDL_FIN = 5, DDL_TITRE = 12, DDL_DATE = 13, DDL_PAR = 14, DDL_FICHIER = 15, DDL_SAUVER_TITRE = 16,
    DDL_NOM_PROPOSE = 17, DDL_TERMINE = 18, DDL_OBJET = 21, DDL_FK_TABLE = 22, DDL_VALID_TITRE = 23,
    DDL_VALID_CORRECT = 24, DDL_VALID_ERREURS = 25, DDL_VALID_AVERTISSEMENTS = 26, DDL_NON_INSTALLE = 28,
    DDL_MAUVAISE_VERSION = 29, DDL_NON_SPECIFIE = 31, DDL_SYNCHRO = 33, DDL_CREATE = 34, DDL_DROP = 35,
    DDL_SCHEMA = 36, DDL_SCHEMA_PHYSIQUE = 37, DDL_FICHIER_PHYSIQUE = 38, DDL_REV_EXISTE = 39,
    DDL_NON_ECRIT = 40,
};

/* The host's rule of 58 stars and the width of its comment blocks. */
constexpr int32_t CIBLE_LARGEUR_BLOC = 100;

namespace hote {

contexte_module* ctx();

/* Entry `index` of a string list of the program, or of a library's module. */
std::string liste(uint32_t liste, uint32_t index, void* module = nullptr);
std::string chaine(uint32_t id, void* module = nullptr);
/* A format whose "^N" placeholders take texts: they become "%N". */
std::string format_textes(std::string f);
/* A list entry filled as a format; every argument is a text. */
template <class... A>
std::string liste_fmt(uint32_t l, uint32_t index, A... args)
{
    std::string f = format_textes(liste(l, index));
    return str_fmt_texte(ctx(), f.c_str(), args...);
}

/* The first `n` characters of `t`: the drivers give their name lengths in characters. */
std::string premiers(const std::string& t, size_t n);

/* Shows a message: an alert, or a line on stderr for a run without windows. */
void message(const std::string& texte, int icone = 1);

/* A target's help file: the first of HELP CHM and HELP HTM that is in the
** program's folder, or empty.  Each is a bare file name: an empty one, or
** one that names a folder, is passed over. */
std::string fichier_aide(const char* chm, const char* htm);

/* The concept or attribute under the program's tool filter, or null. */
const meta_comp* comp(const char* nom);
const meta_attr* attr(const char* comp, const char* nom);
/* Changes whenever what attr answers may change (another meta-model,
** behaviour or tool filter): callers that keep attributes found by name
** find them again when it differs. */
uint64_t attrs_epoque();
/* The attribute of that name of the occurrence's concept, or null. */
const meta_attr* attr_de(bd_base* base, const ii* occ, const char* nom);

/* Values: text ("" when null), whole number (0 when null; with `nul`, whether
** it is null, from the same read), null test, link. */
std::string texte(bd_base* base, const ii* occ, const meta_attr* a);
uint32_t entier(bd_base* base, const ii* occ, const meta_attr* a, bool* nul = nullptr);
bool nul(bd_base* base, const ii* occ, const meta_attr* a);
/* Set and nonzero. */
bool vrai(bd_base* base, const ii* occ, const meta_attr* a);
bool joindre(bd_base* base, const ii* occ, const meta_attr* lien, ii* sortie);
/* The concept's name of an occurrence. */
const char* concept_de(bd_base* base, const ii* occ);

/* Occurrences through a link, optionally ordered by an attribute of theirs. */
std::vector<ii> voisins(bd_base* base, const ii* occ, const meta_attr* lien, const meta_attr* ordre = nullptr);

/* Logged writes of the reverse passes; an attribute the meta-model lacks (null) is passed over. */
void ecrire_texte(bd_base* db, const ii& o, const meta_attr* a, const std::string& t);
void ecrire_entier(bd_base* db, const ii& o, const meta_attr* a, uint32_t n);
void lier(bd_base* db, const ii& o, const meta_attr* a, const ii& cible);
/* A new occurrence of concept `c` under `parent` (none when null). */
ii creer(bd_base* db, const char* c, const ii& parent);

/* The attributes and concepts the host reads, looked up once per command
** (a meta-model load makes them stale: every command starts with m_rafraichir). */
struct meta_hote {
    const meta_comp *table, *colonne, *domaine, *type_base, *combinaison, *index, *user, *repres_velq, *sgbd,
        *msg_erreur, *contrainte, *action, *procedure, *part, *tablespace, *projet, *sequence, *rule, *defaut;
    const meta_attr *table_le_user, *table_nom_code, *table_est_vue, *table_est_temporaire, *table_les_colonne,
        *table_les_combinaison, *table_les_contrainte, *table_les_action, *table_regle_select, *table_notice,
        *table_nom, *table_le_repres_velq;
    const meta_attr *colonne_le_table, *colonne_le_domaine, *colonne_longueur, *colonne_nb_decimale,
        *colonne_nom_code, *colonne_sequence, *colonne_val_defaut, *colonne_null_poss, *colonne_les_comb_coln,
        *colonne_nom;
    const meta_attr *domaine_le_type_base, *domaine_longueur, *domaine_nb_decimale, *domaine_nom_code,
        *domaine_valeur_min, *domaine_valeur_max, *domaine_nom;
    const meta_attr *type_base_nom_code, *type_base_nom;
    const meta_attr *combinaison_categorie, *combinaison_no_cle, *combinaison_le_index, *combinaison_le_direction,
        *combinaison_nom_code, *combinaison_le_table, *combinaison_les_comb_coln, *combinaison_nom;
    const meta_attr *comb_coln_le_colonne, *direction_le_connecteur, *connecteur_est_par_trig;
    const meta_attr *index_nom_code, *index_categorie, *index_le_combinaison, *index_le_user, *index_nom;
    const meta_attr *user_nom_code, *user_nom;
    const meta_attr *schema_le_projet, *schema_le_sgbd, *schema_le_represent, *schema_les_table, *schema_les_procedure,
        *schema_les_database, *schema_les_file, *schema_les_stogroup, *schema_les_tablespace, *schema_les_part,
        *schema_les_sequence, *schema_s_cle_genere, *schema_s_nom_local, *schema_nom;
    const meta_attr *represent_nom, *represent_nom_code;
    const meta_attr *sgbd_id, *sgbd_nom, *sgbd_les_domaine, *sgbd_les_type_base;
    const meta_attr *projet_les_user, *projet_les_rule, *projet_les_defaut;
    const meta_attr *contrainte_nom_code, *contrainte_le_colonne, *contrainte_definition, *contrainte_nom;
    const meta_attr *action_nom_code, *action_definition, *action_nom;
    const meta_attr *procedure_nom_code, *procedure_le_user, *procedure_definition;
    const meta_attr *msg_erreur_numero;
    const meta_attr *part_le_table, *part_le_index, *part_le_tablespace;
    const meta_attr *tablespace_nom_code, *tablespace_nom;
    const meta_attr *sequence_le_user;
};
const meta_hote& m();
void m_rafraichir();

}  // namespace hote

/* The library file of a catalogue entry: beside its ".typ" file, else in the
** target systems folder (cible_pilote.cpp). */
std::string cible_lib_fichier(const cible_catalogue_entree& e);
/* A file name as a ".typ" file may give it, a library's or a template's: no
** folder, no step up (cible_pilote.cpp). */
bool cible_nom_simple(const char* nom);

/* While a reverse runs on `db`, the occurrences its services find by key
** are remembered (rev_services.cpp); forgotten when the run ends. */
void rev_cles_memoriser(bd_base* db);
void rev_cles_oublier();
