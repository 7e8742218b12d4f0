/*
** targets/common/cible_tsql_rev.cpp  --  the reverse callbacks of keys, indexes and checks that the SQL
**                                       Server and Sybase libraries share
**
** Both catalogues deliver their keys and indexes alike ("table.index" names,
** "0"/"1" flags, syskeys without names of their own): each library's
** exported callback passes its meta record's common part and calls these.
**
** Interface (cible_tsql.h):  cible_tsql_rev_*
** Calls:  the host's services 12, 23, 24, 26; rev_get_val, rev_lien_attendu
*/
#include "targets/common/cible_tsql.h"

#include "repository/api/rev.h"

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

namespace {

const meta_attr* A(contexte_module* ctx, const char* c, const char* a)
{
    return bd_pmattr_from_nom_tf(ctx, c, a, bd_tool_filter(ctx));
}
const meta_comp* C(contexte_module* ctx, const char* c) { return bd_pmcomp_from_nom_tf(ctx, c, bd_tool_filter(ctx)); }

/* ---- the host's services, typed ---- */

using s_proprietaire = void (*)(cible_descripteur*, ii*, const char*);
using s_trouver = int32_t (*)(cible_descripteur*, const ii*, const meta_comp*, const char*, ii*);
using s_ordonner = void (*)(bd_base*, const ii*, int32_t);
using s_remplacer = int32_t (*)(cible_descripteur*, ii*, const char*, const char*);

cible_descripteur* D(void* d) { return static_cast<cible_descripteur*>(d); }
const char* val(void* d, int32_t champ)
{
    auto cellule = static_cast<rev_etat*>(D(d)->rev.lecteur);
    return cellule ? rev_get_val(cellule, champ) : "";
}

/* An occurrence of the reversed database by name: `proprietaire` null looks in the physical schema. */
bool trouver_nom(void* d, const ii* proprietaire, const char* notion, const char* nom, ii* sortie)
{
    if (!nom || !*nom) return false;
    auto trouver = cible_service<s_trouver>(D(d), CS_REV_OCC_TROUVER_NOM);
    return trouver(D(d), proprietaire ? proprietaire : &D(d)->phys_schema_ii, C(D(d)->ctx, notion), nom, sortie) != 0;
}

}  // namespace

/* Field indexes of "a_dup_row" and "i_dup_row" in the index records. */
constexpr int32_t CHAMP_A_DUP = 6, CHAMP_I_DUP = 7;

/* The catalogues deliver "0" and "1": a row allowed twice is option 1, ignored duplicates option 0. */
int32_t cible_tsql_rev_dup_row(const cible_tsql_meta& mt, bd_base* db, ii* occ, const char* v, uint32_t, void* d)
{
    if (ii_est_nul(occ)) return 1;
    const meta_attr* a = mt.index_row_dup_opt;
    if (std::strcmp(val(d, CHAMP_A_DUP), "1") == 0) cible_ecrire_entier(db, *occ, a, 1);
    else if (std::strcmp(v, "1") == 0 || std::strcmp(val(d, CHAMP_I_DUP), "1") == 0) cible_ecrire_entier(db, *occ, a, 0);
    return 1;
}

int32_t cible_tsql_rev_check_col(bd_base* db, ii* occ, const char* v, uint32_t, void* d)
{
    if (!*v || ii_est_nul(occ)) return 1;
    ii t{}, c{};
    if (cible_joindre(db, occ, A(db->ctx, "contrainte", "le_table"), &t) && trouver_nom(d, &t, "colonne", v, &c))
        cible_lier(db, *occ, A(db->ctx, "contrainte", "le_colonne"), c);
    return 1;
}

/* Field index of the owner in "fk_syskey". */
constexpr int32_t CHAMP_SYSKEY_PROPRIETAIRE = 1;

int32_t cible_tsql_rev_comb_fk(bd_base*, ii* occ, const char* v, uint32_t, void* d)
{
    if (!*v || ii_est_nul(occ)) return 1;
    auto remplacer = cible_service<s_remplacer>(D(d), CS_REV_CLE_REMPLACER);
    return remplacer(D(d), occ, val(d, CHAMP_SYSKEY_PROPRIETAIRE), v);
}

/* Keys of syskeys have no names of their own: two on one table would clash. */
int32_t cible_tsql_rev_fk_syskey_name(bd_base* db, ii* occ, const char* v, uint32_t, void*)
{
    if (!*v || ii_est_nul(occ)) return 1;
    contexte_module* ctx = db->ctx;
    const meta_attr* nom = A(ctx, "combinaison", "nom");
    ii t{};
    std::string choisi = v;
    if (cible_joindre(db, occ, A(ctx, "combinaison", "le_table"), &t)) {
        std::set<std::string> pris;
        for (const ii& k : cible_voisins(db, &t, A(ctx, "table", "les_combinaison")))
            if (k.objet != occ->objet) pris.insert(cible_texte(db, &k, nom));
        for (uint32_t n = 1; pris.count(choisi); n++) choisi = std::string(v) + "_" + std::to_string(n);
    }
    cible_ecrire_texte(db, *occ, nom, choisi);
    cible_ecrire_texte(db, *occ, A(ctx, "combinaison", "nom_code"), choisi);
    return 1;
}

int32_t cible_tsql_rev_index_col(const cible_tsql_meta& mt, bd_base* db, ii* occ, const char* v, uint32_t position,
                                 void* d)
{
    if (!*v || ii_est_nul(occ)) return 1;
    const cible_tsql_meta& k = mt;
    ii table{}, col{}, schema{};
    /* A key whose record links it to its table at its end has its table waiting. */
    if (!rev_lien_attendu(static_cast<rev_etat*>(D(d)->rev.lecteur), occ, k.combinaison_le_table, &table)
        && !cible_joindre(db, occ, k.combinaison_le_table, &table))
        return 1;
    auto trouver = cible_service<s_trouver>(D(d), CS_REV_OCC_TROUVER_NOM);
    if (!trouver(D(d), &table, k.colonne, v, &col)) return 1;
    cible_joindre(db, occ, k.combinaison_le_repres_velq, &schema);
    ii m{};
    bdut_add_hier(db, &m, k.comb_coln, &schema);
    /* The creation wrote the owner link when it is the concept's own. */
    if (k.comb_coln->pmetoile != k.comb_coln_le_repres_velq || ii_est_nul(&schema))
        cible_lier(db, m, k.comb_coln_le_repres_velq, schema);
    /* The member's order and column before its key: the key's link then puts it in the key's
    ** orders once, where the values written after it would each move it. */
    cible_ecrire_entier(db, m, k.comb_coln_sequence, position * 10);
    cible_ecrire_entier(db, m, k.comb_coln_tri_ascendant, 1);
    cible_lier(db, m, k.comb_coln_le_colonne, col);
    cible_lier(db, m, k.comb_coln_le_combinaison, *occ);
    return 1;
}

/* Field index of the parent's owner in "fk_sysreference". */
constexpr int32_t CHAMP_FK_PROPRIETAIRE = 2;

int32_t cible_tsql_rev_comb_fk_ref(bd_base*, ii* occ, const char* v, uint32_t, void* d)
{
    if (!*v || ii_est_nul(occ)) return 1;
    auto remplacer = cible_service<s_remplacer>(D(d), CS_REV_CLE_REMPLACER);
    /* A key whose parent is not in this reverse is gone: its remaining fields have nothing to fill. */
    return remplacer(D(d), occ, val(d, CHAMP_FK_PROPRIETAIRE), v);
}

/* ---- record callbacks: (db, occurrence, phase, argument, descriptor) -> 1 ---- */

int32_t cible_tsql_rev_pk_comp(bd_base* db, ii* occ, int32_t phase, uint32_t premiere, void* d)
{
    if (phase != 1 || ii_est_nul(occ)) return 1;
    cible_service<s_ordonner>(D(d), CS_REV_MEMBRE_ORDONNER)(db, occ, int32_t(premiere));
    return 1;
}

int32_t cible_tsql_rev_idx_comb_comp(const cible_tsql_meta& mt, bd_base* db, ii* occ, int32_t phase, uint32_t, void*)
{
    if (phase != 1 || ii_est_nul(occ)) return 1;
    cible_ecrire_entier(db, *occ, mt.combinaison_categorie, 3);
    return 1;
}

/* Index records: field 0 the index's name ("table.index"), 1 its owner, 2 its table's name. */
int32_t cible_tsql_rev_idx_comp(const cible_tsql_meta& mt, bd_base* db, ii* occ, int32_t phase, uint32_t, void* d)
{
    if (phase != 1 || ii_est_nul(occ)) return 1;
    ii user{}, table{}, cle{};
    cible_service<s_proprietaire>(D(d), CS_REV_PROPRIETAIRE_CREER)(D(d), &user, val(d, 1));
    auto trouver = cible_service<s_trouver>(D(d), CS_REV_OCC_TROUVER_NOM);
    const cible_tsql_meta& m = mt;
    if (!trouver(D(d), ii_est_nul(&user) ? nullptr : &user, m.table, val(d, 2), &table))
        return 1;
    if (bd_log_get_statut(db, &table) != BD_STATUT_CREE) return 1;
    if (trouver(D(d), &table, m.combinaison, val(d, 0), &cle)) cible_lier(db, *occ, m.index_le_combinaison, cle);
    return 1;
}

/* Index records: "unique" and "clust" of the key ones, "clust" and "i_dup_key" of "indexe". */
constexpr int32_t CHAMP_UNIQUE = 3, CHAMP_CLUST = 4, CHAMP_IGNORE_CLE = 5;

int32_t cible_tsql_rev_idx_dup(const cible_tsql_meta& mt, bd_base* db, ii* occ, int32_t phase, uint32_t index, void* d)
{
    if (phase != 1 || ii_est_nul(occ)) return 1;
    cible_tsql_rev_idx_comp(mt, db, occ, phase, 0, d);
    /* The duplicate-row option means something only for a clustered index that is not unique. */
    const char* a = val(d, index ? CHAMP_CLUST : CHAMP_UNIQUE);
    const char* b = val(d, index ? CHAMP_IGNORE_CLE : CHAMP_CLUST);
    if (std::strcmp(a, "1") == 0 || std::strcmp(b, "1") != 0) cible_ecrire_nul(db, *occ, mt.index_row_dup_opt);
    return 1;
}

