/*
** modeller/tools/views/vues_int.h  --  private to Generate > Views
**
** The run's record, shared by the treatment of one candidate
** (vues_generer.cpp) and the forming of its selection rule (vues_regle.cpp),
** and the few reads both make.
*/
#pragma once

#include "modeller/tools/views/vues.h"

#include "modeller/behaviour/comportement.h"

#include "platform/base/es.h"

#include <string>
#include <utility>
#include <vector>

namespace vues {

constexpr int32_t DLG_VUES = 21720;
/* Message lists: Generate and Validate; 21721 also holds the missing-information lines. */
constexpr uint32_t LISTE_GENERER = 21720, LISTE_VALIDER = 21721;
enum : uint32_t {
    M_TITRE = 0, M_AJOUTEE = 1, M_REMPLACEE = 2, M_SANS_SUPER = 3, M_MEME_NOM = 4, M_MEME_CODE = 5,
    M_MEME_ALIAS = 6, M_MANQUES = 7,
};
/* Missing information: its line in list 21721. */
enum : uint32_t {
    MQ_COL_CODE = 8, MQ_USER_CODE = 9, MQ_SUPER_TABLE_CODE = 10, MQ_SUPER_COL_CODE = 11, MQ_DIR_SUPER = 12,
    MQ_SOURCE = 13, MQ_COL_SUPER = 14, MQ_REGLE_FN = 15, MQ_SANS_PRIMAIRE = 16, MQ_CLES_ETRANGERES = 17,
};

/* A table of the FROM clause. */
struct entree_from {
    ii direction{};             /* the super-schema direction that reaches it; null for the first */
    ii table{};
    std::string code;           /* its coded name, "" when it has none */
    bool code_nul = true;
    int alias = 1;
    int alias_ref = 0;          /* the alias number of the table it is joined to */
};

struct generation {
    bd_base* base;
    ii schema{};
    ii source{};                /* the view-source table of the sub-schema */
    ii super{};                 /* its super table */
    es_flux* rapport;
    std::vector<entree_from> from;
    std::vector<std::pair<db_objet, uint32_t>> manques;
    bool manques_annonces = false;
    const vues_options* options;
    uint32_t liste;             /* LISTE_GENERER or LISTE_VALIDER */
    int32_t id_racine = 0;
};

/* The selection rule of g.source ("" for a null rule); missing information
** is reported as it is met. */
std::string regle_former(generation& g);

/* A text attribute; `nul` tells when it holds none. */
std::string texte(bd_base* base, const ii& occ, const meta_attr* a, bool* nul = nullptr);
bool lien(bd_base* base, const ii& occ, const meta_attr* a, ii* sortie);
bool vrai(bd_base* base, const ii& occ, const meta_attr* a);
/* The occurrences of a link ordered by `sequence` (an attribute of theirs). */
std::vector<ii> par_sequence(bd_base* base, const ii& occ, const meta_attr* lien, const meta_attr* sequence);

/* The attributes the tool reads and writes. */
struct meta {
    const meta_attr *s_sous, *s_categorie, *s_tables, *s_nom, *s_sgbd, *sg_id;
    const meta_attr *t_nom, *t_code, *t_alias, *t_notice, *t_maitresse, *t_su, *t_vue, *t_regle, *t_user, *t_schema,
        *t_colonnes, *t_cles;
    const meta_attr *c_table, *c_schema, *c_domaine, *c_nom, *c_code, *c_alias, *c_sequence, *c_longueur, *c_decimales,
        *c_gabarit, *c_defaut, *c_null, *c_notice, *c_su, *c_fn, *c_cpy, *c_regle, *c_fonction, *c_membres;
    const meta_attr *m_cle, *m_colonne, *m_dv, *m_cv, *m_sequence;
    const meta_attr *k_categorie, *k_no, *k_direction, *k_membres;
    const meta_attr *d_su, *d_nom, *d_table, *d_etran, *d_enfant, *d_opposee, *d_cles;
    const meta_attr *u_nom, *u_code;
    const meta_comp *table, *colonne;
};
const meta& m();

}  // namespace vues
