/*
** modeller/integration/engine/integ_int.h  --  private to modeller/integration/engine
**
** The concept and descriptor tables bound to the loaded meta-model, the
** state of the one run that can exist at a time, and the steps that the
** run, the decisions, the report and the dialogs share.
*/
#pragma once

#include "modeller/integration/engine/integ.h"

#include "platform/base/es.h"

#include <array>
#include <string>
#include <vector>

namespace itg {

/* ---- the tables bound to the meta-model ------------------------------------------ */

/* Descriptor flags: integrate, chosen in the descriptor dialog, compare,
** checked by the caller; the two fixed marks. */
enum : uint16_t {
    D_INTEGRER = 1u << 0, D_CHOISI = 1u << 1, D_COMPARER = 1u << 3, D_CONTROLE = 1u << 4,
    D_USER = 1u << 5, D_SEQUENCE = 1u << 6,
};
/* Descriptor masks of integ_valeurs_copier. */
enum : uint16_t { MASQUE_CREATION = 8, MASQUE_MAJ = 1, MASQUE_CHOIX = 2 };
/* Kind bits of a row. */
enum : uint32_t { GENRE_CORRESPONDANT = 1, GENRE_STOCKAGE = 2 };

struct descr {
    const meta_attr* a = nullptr;   /* null when the meta-model lacks it */
    uint16_t flags = 0;
    uint16_t index = 0;
};
struct ligne {
    const meta_comp* comp = nullptr;
    const meta_attr *proprio = nullptr, *proprio2 = nullptr, *derive = nullptr, *ts = nullptr;
    uint32_t genre = 0;
    std::vector<descr> compares;
    std::vector<const meta_attr*> portes;
    uint32_t flags = 0;             /* bits 0-2: the scope's rights for the run */
    bool projet = false;            /* rows 0 to 7 */
};
/* The 39 rows bound to the current meta-model. */
std::vector<ligne>& lignes();
ligne& L(uint32_t i);

/* Meta-model records the engine names often. */
struct meta {
    const meta_comp *schema, *projet, *table, *colonne, *connecteur, *direction, *combinaison, *comb_coln;
    const meta_attr *s_projet, *s_super, *s_ts_super, *s_tables, *s_connecteurs, *s_database, *s_sgbd;
    const meta_attr *sg_id, *t_est_vue, *t_est_temp, *t_colonnes, *col_categorie, *col_temp;
    const meta_attr *cn_directions, *d_connecteur, *d_table, *d_table_etran, *d_src, *d_enfant, *d_extremite;
    const meta_attr *k_categorie, *k_no_cle, *k_index, *k_membres, *k_table;
    const meta_attr *m_colonne, *m_sequence, *m_combinaison;
    const meta_attr *fmt_check, *val_col, *val_dom, *msg_numero;
};
const meta& m();
/* An attribute of a concept, or null when the meta-model lacks it. */
const meta_attr* attr_si(const meta_comp* c, const char* nom);

/* ---- the run --------------------------------------------------------------------- */

using vecteurs = std::array<std::vector<integ_paire>, 3>;
enum { V_SOURCE = 0, V_DESTINATION = 1, V_PAIRES = 2 };

/* A reference that can only be written once every key has its counterpart:
** the link, the source occurrence holding it, its destination copy and the
** category of the combination it belongs to. */
constexpr uint32_t SANS_CLE = 0xFFFFFFFFu;     /* a reference held by no combination */
struct lien_differe {
    const meta_attr* a = nullptr;
    db_objet source = 0, destination = 0;
    uint32_t categorie = 0;
};

struct etat {
    integ_requete* r = nullptr;
    bd_base *base_s = nullptr, *base_d = nullptr, *base_a = nullptr, *base_b = nullptr;
    ii schema_s{}, schema_d{}, schema_a{}, schema_b{};
    ii racine_s{}, racine_d{}, projet_s{}, projet_d{}, db_s{}, db_d{};
    int32_t cible = 18;
    uint32_t drapeaux = 0, rapport_opts = 0;
    es_flux* rapport = nullptr;
    uint32_t menu_base = integ_menu_base_defaut;
    const uint8_t* const* listes = nullptr;
    const int32_t* defauts = nullptr;
    std::array<vecteurs, INTEG_NB_DESCR> v;
    std::vector<std::pair<db_objet, db_objet>> rel_differes;   /* {source, created connector} */
    std::vector<integ_difference> differences;
    std::vector<lien_differe> liens_differes;                  /* references resolved in the final pass */
    std::vector<std::pair<db_objet, db_objet>> etrangeres_differees; /* {source combination, destination table} */
    std::vector<db_objet> a_verifier;                          /* destination combinations to check */
    ii diagramme_d{};               /* the destination's first diagram when symbols are copied there */
    db_objet chemin[4] = {};
    int profondeur = -1;
    bool entete_colonnes = false;
    uint32_t changements = 0;       /* occurrences the report named as changed */
};
etat& E();
inline bool f(uint32_t bit) { return (E().drapeaux & bit) != 0; }
inline bool echec() { return f(INTEG_F_ECHEC); }
/* A side's database and the other's. */
inline bool a_est_source() { return f(INTEG_O_SOURCE_DERIVEE); }

/* An occurrence of a database named by its engine object. */
inline ii occ(db_objet o)
{
    ii x{};
    ii_poser(&x, o);
    x.type = bd_type_ii();
    return x;
}

/* The scratch word of an occurrence: its counterpart while a run applies pairs. */
inline uint32_t info_get(bd_base* base, db_objet o)
{
    ii x = occ(o);
    return bd_pii_get_info(base, &x);
}
inline void info_set(bd_base* base, db_objet o, uint32_t mot)
{
    ii x = occ(o);
    bd_pii_set_info(base, &x, mot);
}

/* ---- reads and writes ------------------------------------------------------------ */

/* A value read and released when it goes. */
struct valeur {
    bd_valeur v{};
    valeur() { v.flags = BD_VAL_NUL; }
    valeur(bd_base* base, const ii& o, const meta_attr* a);
    valeur(valeur&& x) noexcept : v(x.v) { x.v.flags = BD_VAL_NUL; x.v.type = nullptr; }
    valeur& operator=(valeur&&) = delete;
    valeur(const valeur&) = delete;
    ~valeur();
    bool nul() const { return (v.flags & BD_VAL_NUL) != 0 || !v.type; }
};
uint32_t entier(bd_base* base, const ii& o, const meta_attr* a, bool* nul = nullptr);
ii suivre(bd_base* base, const ii& o, const meta_attr* a);
std::vector<ii> membres(bd_base* base, const ii& o, const meta_attr* a);
/* A text value ("" when null or not a text). */
std::string texte(bd_base* base, const ii& o, const meta_attr* a);
/* Any value as the program shows it. */
std::string valeur_texte(bd_base* base, const bd_valeur* v, const meta_attr* a);
void lier(bd_base* base, const ii& o, const meta_attr* a, const ii& cible);
bool egaux_sans_casse(const std::string& a, const std::string& b);
int comparer_sans_casse(const std::string& a, const std::string& b);

/* A link attribute (to one or many) and its target concept. */
inline bool est_lien(const meta_attr* a) { return a && a->pmdir; }
inline bool est_collection(const meta_attr* a) { return a && a->pmdir && a->pmdir->card_max != 1; }

/* ---- matching (integ_apparier.cpp) -------------------------------------------------- */

std::string designation(uint32_t ligne, bd_base* base, const ii& o);
/* "user.name" when the concept has an owner user that is set. */
std::string designation_user(uint32_t ligne, bd_base* base, const ii& o);
bool paire_avant(const integ_paire& a, const integ_paire& b);
int paires_construire(uint32_t ligne, vecteurs& v, const ii& proprio_s, const ii& proprio_d, int32_t defaut);
db_objet correspondant_get(uint32_t ligne, db_objet source);
/* Pairs on demand the occurrences of a row under an owner whose pair is left
** as it is ("None"), once; 0 when it paired them now. */
int proprietaire_apparier(uint32_t ligne, db_objet proprio_source);
void correspondants_noter(uint32_t ligne, vecteurs& v);
void correspondants_effacer();
/* The row of the concept an attribute links to, or -1. */
int ligne_de_lien(const meta_attr* a);

/* ---- the run (integ_executer.cpp) ------------------------------------------------- */

int concept_comparer(uint32_t ligne, int mode);
int paires_appliquer(uint32_t ligne, std::vector<integ_paire>& v, const ii& proprio_d);
/* One progress step; sets the failure when the user cancelled. */
void progression_avancer(int32_t pas);
/* The automatic propagation's switch (0 off, 1 on, 2 around a propagating
** commit) and the supervisor's suspension counter (+1 at the start, -1 at the end). */
void propagation_poser(int32_t mode);
void superviseur_suspendre(int32_t sens);

/* ---- applying (integ_appliquer.cpp) ----------------------------------------------- */

int paire_appliquer(uint32_t ligne, integ_paire& p, const ii& proprio_d);
void occ_appliquer(uint32_t ligne, integ_paire& p, const ii& proprio_d, const ii& proprio2_d, int32_t op);
void valeurs_copier(uint32_t ligne, uint16_t masque, const ii& source, const ii& destination, bool creation);
int composants_integrer(uint32_t ligne, integ_paire& p, int32_t op);
void concept_lier(uint32_t ligne, vecteurs& v);
/* For a connector, `flags_paire` says whether its pair's directions are crossed (INTEG_P_CROISE). */
void integ_lier(uint32_t ligne, db_objet source, db_objet destination, uint32_t flags_paire = 0);
void integ_delier(uint32_t ligne, db_objet a);
void difference_noter(uint32_t ligne, db_objet source, db_objet destination, int32_t op, const meta_attr* a);
void occ_supprimer(uint32_t ligne, db_objet destination);
void sequences_renumeroter(uint32_t ligne, const ii& proprio_d);
/* The sub-collections integrated with an occurrence of a row, in their order. */
std::vector<uint32_t> sous_lignes(uint32_t ligne);
/* The members of row `ligne` under two owners of row `proprio`, paired (values by
** their value, formats and parts by derivation link then name, associations by
** their second owner); those of the destination left over are in V_DESTINATION. */
vecteurs sous_paires(uint32_t ligne, uint32_t proprio, const ii& proprio_s, const ii& proprio_d, int32_t op);
/* The `sequence` of the destination owner's members of a row, numbered again after
** the pairs `v` were applied (created members placed after their source's predecessor). */
void sous_renumeroter(uint32_t ligne, vecteurs& v, const ii& proprio_d);
/* The two directions of a connector pair, source with destination (crossed when the pair is). */
std::vector<std::pair<ii, ii>> directions_apparier(const integ_paire& p);
/* A key that a direction, a choice or a column carries, made or updated on
** the destination table; its destination, or null. */
ii comb_etrangere(uint32_t categorie, const ii& ks, const ii& td, const meta_attr* lien, int32_t op);
/* The relationship columns of created connectors whose columns all have counterparts now
** (`tout`: whatever is left, the members without counterparts skipped). */
void rel_coln_differes(bool tout);

/* ---- the final pass (integ_differes.cpp) ------------------------------------------ */

/* The key entries of two paired combinations recorded as counterparts by their columns. */
void entrees_noter(const ii& ks, const ii& kd);
/* The last pass of a run, once every pair is applied: the deferred references, the
** combinations to check, the deferred foreign combinations, the relationship columns and
** symbols of created connectors. */
void passe_finale();

/* ---- graphic symbols (integ_symboles.cpp) ------------------------------------------ */

/* The symbols of an occurrence created from the source, placed on that diagram (a table's box;
** connectors and choices keep the diagram's own placement). */
void symboles_copier(uint32_t ligne, db_objet source, db_objet destination);

/* ---- user-defined fields (integ_champs.cpp) ---------------------------------------- */

/* The user-defined field values of a source occurrence integrated onto its destination. */
void champs_integrer(uint32_t ligne, const ii& source, const ii& destination, int32_t op, bool creation);
/* A user-defined field whose values differ on two occurrences: the definition the
** choice names (the source's, or the destination's when only it has a value). */
struct champ_different {
    db_objet definition = 0;
    std::string nom, source, destination;
    int32_t operation = INTEG_AUCUNE;   /* what the run would do with it */
};
std::vector<champ_different> champs_differents(uint32_t ligne, const ii& source, const ii& destination, int32_t op);
/* As champs_integrer on an update, each field taking the operation chosen for its
** definition (none when it is not named). */
void champs_appliquer(uint32_t ligne, const ii& source, const ii& destination,
                      const std::vector<std::pair<db_objet, int32_t>>& choix);
/* A collection's members as text: designations joined by ";" (key entries with their order). */
std::string liste_membres(bd_base* base, const ii& o, const meta_attr* coll);
/* 1 when a descriptor's source and destination values differ (links through their counterparts). */
bool valeurs_different(uint32_t ligne, const meta_attr* a, const ii& source, const ii& destination);

/* ---- the report (integ_rapport.cpp) ----------------------------------------------- */

void rapport_chemin(uint32_t ligne, bd_base* base, const ii& o, int32_t op);
void rapport_valeur(uint32_t ligne, const meta_attr* a, const ii& source, const ii& destination);
/* One user-defined field line: its name, the new and the old value ("" writes nothing). */
void rapport_nombres(const std::string& nom, const std::string& nouveau, const std::string& ancien);
void rapport_fin();
/* A descriptor value as the report and the descriptor dialog show it ("" for null). */
std::string valeur_montree(uint32_t ligne, const meta_attr* a, bd_base* base, const ii& o, bool complete = false);
/* The concept's display name (plural with `pluriel`). */
std::string nom_concept(const meta_comp* c, bool pluriel = false);
std::string nom_attr(const meta_attr* a);

/* ---- the dialogs (integ_dlg.cpp) -------------------------------------------------- */

int decision_dlg(uint32_t ligne, int mode, const ii* proprio);
int descripteurs_dlg(uint32_t ligne, integ_paire& p);
/* The menu text of an operation in the list of menu `base + n`; raises 10497 when absent. */
std::string operation_texte(uint32_t n, int32_t op);
int32_t operation_de_menu(uint32_t n, int32_t item);
int paire_lier(uint32_t ligne, size_t i, size_t j, int32_t op);
void paire_delier(uint32_t ligne, size_t i);
int lier_par_nom(uint32_t ligne, int32_t op);
/* Connectors paired by their two tables, when exactly one of each side joins them; -1 tests. */
int lier_compatibles(int32_t op);

/* Texts of the engine. */
enum : uint32_t {
    LISTE_ACTIONS = 21651, LISTE_PROGRES = 21652, LISTE_ENTETE = 21653, LISTE_FIN = 21655,
    LISTE_VALEUR = 21656, LISTE_ENTREES = 21657, LISTE_TITRES = 21658, LISTE_LIBELLES = 21659,
    CHAINE_NON_LIES = 21650, CHAINE_OCC = 21652, CHAINE_CONFLIT = 21653, CHAINE_COLONNES = 21654,
    CHAINE_DEFAUT = 21655, CHAINE_BOUTON = 21656,
};
std::string chaine(uint32_t id);

}  // namespace itg
