/*
** modeller/tools/deduction/deduction_int.h  --  private to Tools > Deduce
**
** The run's record, shared by the key phases, the connector phase and the
** report, and the few reads they all make: a table's keys, a key's columns
** in member order, names as repository values for the report's "^N".
*/
#pragma once

#include "modeller/tools/deduction/deduction.h"

#include "modeller/behaviour/comportement.h"

#include "platform/base/es.h"

#include <string>
#include <vector>

namespace dedu {

/* String list 22501: the report's texts (entries as the report writes them). */
enum : uint32_t {
    LISTE_RAPPORT = 22501,
    R_INVITE = 0, R_NOM = 1, R_ENTETE = 2, R_SEPARATEUR = 3, R_STATISTIQUES = 4, R_COMMENTAIRES = 5,
    R_GROUPE1 = 6, R_GROUPE2 = 7, R_SECTION_11 = 8, R_SECTION_12 = 9, R_SECTION_13 = 10, R_SECTION_21 = 11,
    R_SECTION_22 = 12, R_DIFFERENCE = 13, R_DEPENDANCE = 15, R_DEPENDANCE_COLONNE = 16, R_ASSOCIATIF = 17,
    R_GROUPE_DEBUT = 18, R_GROUPE_ENFANTS = 19, R_NB_PRIMAIRES = 20, R_NB_ETRANGERES = 21,
    R_NB_ALTERNATIVES = 22, R_NB_11 = 23, R_NB_12 = 24, R_NB_13 = 25, R_NB_21 = 26, R_NB_22 = 27,
};
/* String list 22500: the progress window's title and phases. */
enum : uint32_t { LISTE_PROGRES = 22500 };

/* The comment sections' streams. */
enum { F_OBLIGATOIRES = 0, F_OPTIONNELLES = 1, F_DEPENDANCES = 2, F_GROUPES = 3, F_ASSOCIATIFS = 4, NB_FLUX = 5 };

struct meta {
    const meta_attr *s_tables, *s_index, *s_connecteurs, *s_projet, *s_sgbd, *p_nom, *sg_id;
    const meta_attr *t_nom, *t_est_vue, *t_colonnes, *t_combinaisons, *t_directions, *t_rg;
    const meta_attr *col_nom, *col_null, *col_domaine, *col_longueur, *col_membres, *col_table, *dom_nom;
    const meta_attr *k_nom, *k_categorie, *k_no_cle, *k_table, *k_membres, *k_index, *k_direction, *k_schema, *k_comb_dir,
        *k_cv;
    const meta_attr *m_colonne, *m_sequence, *m_tri, *m_schema, *m_combinaison;
    const meta_attr *i_unique, *i_categorie, *i_combinaison;
    const meta_attr *d_enfant, *d_connecteur, *cn_nom, *rg_rep, *rep_select, *s_nom;
    const meta_comp *combinaison, *comb_coln, *connecteur, *table;
};
const meta& m();

/* A value read from the repository, released when it goes. */
struct valeur {
    bd_valeur v{};
    valeur() { v.flags = BD_VAL_NUL; }
    valeur(bd_base* base, const ii& occ, const meta_attr* a);
    valeur(const valeur&) = delete;
    valeur& operator=(const valeur&) = delete;
    ~valeur();
    bool nul() const { return (v.flags & BD_VAL_NUL) != 0; }
    const bd_valeur* p() const { return &v; }
};
uint32_t entier(bd_base* base, const ii& occ, const meta_attr* a, bool* nul = nullptr);
bool vrai(bd_base* base, const ii& occ, const meta_attr* a);
ii suivre(bd_base* base, const ii& occ, const meta_attr* a);
std::string texte(bd_base* base, const ii& occ, const meta_attr* a);
inline bool meme(const ii& a, const ii& b) { return !ii_est_nul(&a) && !ii_est_nul(&b) && a.objet == b.objet; }

/* The schema's tables that are not views, in the schema's table order. */
std::vector<ii> tables(bd_base* base, const ii& schema);
/* A table's combinations of a category (all of them when `categorie` < 0). */
std::vector<ii> combinaisons(bd_base* base, const ii& table, int categorie = -1);
/* A key's member columns in member order. */
std::vector<ii> colonnes(bd_base* base, const ii& cle);
/* The table's primary key (identifying, number 0): null when it has none. */
ii primaire(bd_base* base, const ii& table);

/* One unique index on mandatory columns, a possible key of its table. */
struct candidate {
    ii index{}, table{}, cle{};
    bool cluster = false, unique = true, obligatoire = true, utilisee = false;
    uint32_t nb_colonnes = 0;
    uint32_t note = 0;
};

/* A table that holds the columns of another's primary key. */
struct parent_candidat {
    ii cle{};                       /* the parent's primary key */
    std::vector<ii> colonnes;       /* the child's matching columns, in key-member order */
};
struct enfant_entree {
    ii table{};
    std::vector<parent_candidat> parents;
};
/* Tables whose primary keys have the same columns, and the tables that would have been their children. */
struct groupe {
    std::vector<ii> tables, enfants;
};

struct etat {
    deduction_options o;
    bd_base* base = nullptr;
    ii schema{};
    es_flux* rapport = nullptr;
    uint32_t nb_primaires = 0, col_primaires = 0, nb_etrangeres = 0, col_etrangeres = 0, nb_alternatives = 0,
             col_alternatives = 0;
    uint32_t nb_obligatoires = 0, nb_dependances = 0, nb_associatifs = 0, nb_optionnelles = 0;
    es_flux flux[NB_FLUX]{};
    std::vector<candidate> candidates;
    std::vector<enfant_entree> enfants;   /* sorted by the table's object word */
    std::vector<groupe> groupes;
    bool echec = false;

    etat() = default;
    etat(const etat&) = delete;
    etat& operator=(const etat&) = delete;
    ~etat();
};

/* Advances the progress window once; false (and the run failed) when the user cancelled. */
bool progresser(etat* e);
/* The same every `pas` calls of `compteur`, ten times at most. */
bool progresser_par(etat* e, uint32_t* compteur, uint32_t pas);

/* The foreign-key phase: 1 when it completed, 0 when cancelled. */
int connecteurs_deduire(etat* e);
/* The tables in scope that are many-to-many associative and also parents. */
void parents_associatifs_compter(etat* e);

/* The report's comment streams, opened as the options ask. */
void flux_ouvrir(etat* e);
/* The body of the report after a completed run, or the streams dropped after a failed one. */
void rapport_terminer(etat* e, bool reussi);
/* Writes a line of list 22501 to a comment stream (nothing when it is closed). */
template <class... A>
void commenter(etat* e, int flux, uint32_t entree, A... args)
{
    if (!es_est_ouvert(&e->flux[flux])) return;
    es_ecrire_fmt(qor_ctx(), &e->flux[flux], cpt::liste_texte(LISTE_RAPPORT, entree).c_str(), args...);
}

}  // namespace dedu
