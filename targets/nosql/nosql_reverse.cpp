/*
** targets/nosql/nosql_reverse.cpp  --  qor_nosql's reverse records, catalogue queries and callbacks
**
** A live reverse calls the ODBC catalogue functions instead of SELECT
** statements: the table query lists the tables of the scope (SQLTables),
** and every later query walks exactly the tables that this reverse created,
** one catalogue call per table (SQLColumns, SQLStatistics, SQLPrimaryKeys,
** SQLForeignKeys).  Names reach the driver only as arguments of those calls;
** where an argument is a search pattern its wildcards are escaped, so a
** table named "a_b" never brings "axb" along.  An extraction file (the
** Cassandra converter's) gives the same records by name.
**
** Records are found or made by the callbacks, through the host's services,
** by owner and name: the repository's keys know a table by its name in the
** schema only, while catalogues have owners.
**
** Interface (nosql_int.h):  nosql_rev_remplir, nosql_requetes
** Calls:  the host's services 13, 23, 24, 26, 28, 29; rev_get_val, rev_instruction; sql_tables,
**         sql_columns, sql_statistics, sql_primary_keys, sql_foreign_keys, sql_get_info, sql_error,
**         sql_raise_error
*/
#include "targets/nosql/nosql_int.h"

#include "platform/base/erreur.h"
#include "platform/base/mm.h"
#include "platform/base/vec.h"
#include "repository/api/rev.h"
#include "repository/sql/dc.h"
#include "targets/common/cible_rev.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <sched.h>
#include <strings.h>
#include <thread>
#include <tuple>

namespace {

/* A base-library error: an object listed twice by one catalogue.  Raised with the object's
** kind word and name, which the host's message shows. */
constexpr int32_t ERR_EN_DOUBLE = 4097;
constexpr uint16_t INFO_NOM_UTILISATEUR = 47;
constexpr int32_t VALEUR_MAX = 65535;

cible_descripteur* D(void* d) { return static_cast<cible_descripteur*>(d); }
nosql_meta& M(void* d) { return nosql_de(d)->m; }

/* Field k of the current row. */
const char* val(void* d, int32_t champ)
{
    auto etat = static_cast<rev_etat*>(D(d)->rev.lecteur);
    return etat ? rev_get_val(etat, champ) : "";
}

/* ---- the host's services, typed ---- */

using s_proprietaire = void (*)(cible_descripteur*, ii*, const char*);
using s_trouver = int32_t (*)(cible_descripteur*, const ii*, const meta_comp*, const char*, ii*);
using s_ordonner = void (*)(bd_base*, const ii*, int32_t);
using s_lien_cle = void (*)(bd_base*, const ii*, const ii*);
using s_membre = void (*)(bd_base*, const ii*, ii*);

ii proprietaire(void* d, const char* nom)
{
    ii u{};
    ii_poser(&u, 0);
    cible_service<s_proprietaire>(D(d), CS_REV_PROPRIETAIRE_CREER)(D(d), &u, nom);
    return u;
}

bool trouver(void* d, const ii* sous, const meta_comp* c, const char* nom, ii* sortie)
{
    ii_poser(sortie, 0);
    if (!nom || !*nom) return false;
    return cible_service<s_trouver>(D(d), CS_REV_OCC_TROUVER_NOM)(D(d), sous && !ii_est_nul(sous) ? sous : nullptr, c,
                                                                   nom, sortie) != 0;
}

/* The table of an owner and a name, as the catalogue gives them. */
bool table_de(void* d, const char* owner, const char* nom, ii* table)
{
    ii u = proprietaire(d, owner);
    return trouver(d, &u, M(d).table, nom, table);
}

ii creer(bd_base* db, const meta_comp* c, const ii& parent)
{
    ii o{};
    bdut_add_hier(db, &o, c, ii_est_nul(&parent) ? nullptr : &parent);
    return o;
}

long nombre(const char* t) { return std::strtol(t ? t : "", nullptr, 10); }

/* Ten times a place of the catalogue, as a member's or a column's sequence.  A file can hold any
** number; a sequence holds what the model's unsigned numbers hold, and a place below 0 has none. */
constexpr long SEQUENCE_MAX = 65535;
uint32_t dix_fois(long n)
{
    return n < 0 ? 0 : n > SEQUENCE_MAX / 10 ? uint32_t(SEQUENCE_MAX) : uint32_t(n * 10);
}

/* A key member (comb_coln) of `cle` on `colonne`. */
void membre_creer(void* d, bd_base* db, const ii& cle, const ii& colonne, uint32_t sequence, bool ascendant)
{
    const nosql_meta& m = M(d);
    ii membre = creer(db, m.comb_coln, D(d)->phys_schema_ii);
    cible_lier(db, membre, m.comb_coln_le_repres_velq, D(d)->phys_schema_ii);
    cible_lier(db, membre, m.comb_coln_le_combinaison, cle);
    cible_lier(db, membre, m.comb_coln_le_colonne, colonne);
    cible_ecrire_entier(db, membre, m.comb_coln_sequence, sequence);
    cible_ecrire_entier(db, membre, m.comb_coln_tri_ascendant, ascendant ? 1 : 0);
}

/* ---- record callbacks: (db, occurrence, phase, argument, descriptor) -> 1 go on, 0 abandon ---- */

/* "table": owner 0, name 1, comment 2. */
int32_t nosql_rev_comp_table(bd_base* db, ii* occ, int32_t phase, uint32_t, void* d)
{
    if (phase == 1) return 1;
    const nosql_meta& m = M(d);
    ii u = proprietaire(d, val(d, 0)), existante{};
    /* A schema holds one table of a name, whatever its owner: another owner's table of that name
    ** would otherwise be made beside it, and the commit's validation refuse the whole model. */
    if (trouver(d, nullptr, m.table, val(d, 1), &existante))
        raise_erreur_avec_msg(db->ctx, ERR_EN_DOUBLE, cible_mot(D(d), CIBLE_TABLE).c_str(), val(d, 1));
    const ii& schema = D(d)->phys_schema_ii;
    *occ = creer(db, m.table, schema);
    cible_lier(db, *occ, m.table_le_repres_velq, schema);
    if (!ii_est_nul(&u)) cible_lier(db, *occ, m.table_le_user, u);
    if (std::vector<ii>* t = nosql_de(d)->nosql_rev_tables) t->push_back(*occ);
    return 1;
}

/* "column": owner 0, tab_name 1, name 2, seq 3, type 4, precision 5, scale 6, null_poss 7. */
int32_t nosql_rev_comp_col(bd_base* db, ii* occ, int32_t phase, uint32_t, void* d)
{
    if (phase == 1) return 1;
    const nosql_meta& m = M(d);
    ii table{};
    if (!table_de(d, val(d, 0), val(d, 1), &table) || bd_log_get_statut(db, &table) != BD_STATUT_CREE) return 0;
    nosql_descripteur* nd = nosql_de(d);
    uint32_t n = 0;
    if (nd->nosql_col_table && nd->nosql_col_table == table.objet) {
        n = nd->nosql_col_nombre;
    } else {
        ii_enum e;
        ii x{};
        ii_enum_debut(db, &e, 0, &table, m.table_les_colonne, &x);
        while (ii_enum_suivant(&e)) n++;
        ii_enum_fin(&e);
    }
    const ii& schema = D(d)->phys_schema_ii;
    *occ = creer(db, m.colonne, schema);
    cible_lier(db, *occ, m.colonne_le_repres_velq, schema);
    cible_lier(db, *occ, m.colonne_le_table, table);
    cible_ecrire_entier(db, *occ, m.colonne_sequence, (n + 1) * 10);
    nd->nosql_col_table = table.objet;
    nd->nosql_col_nombre = n + 1;
    return 1;
}

/* "comb_pk" and "comb_col": owner 0, tab_name 1, comb_name 2.  A live catalogue may give no key
** name; the key is then the table's name followed by "_pk", as the converter names it.  The
** argument 1 makes the combination when it is missing, 0 only finds it. */
int32_t nosql_rev_comp_comb(bd_base* db, ii* occ, int32_t phase, uint32_t creer_manquante, void* d)
{
    if (phase == 1) return 1;
    const nosql_meta& m = M(d);
    ii table{};
    if (!table_de(d, val(d, 0), val(d, 1), &table)) return 0;
    std::string nom = val(d, 2);
    if (nom.empty()) nom = std::string(val(d, 1)) + "_pk";
    if (trouver(d, &table, m.combinaison, nom.c_str(), occ)) return 1;
    if (!creer_manquante) return 0;
    const ii& schema = D(d)->phys_schema_ii;
    *occ = creer(db, m.combinaison, schema);
    cible_lier(db, *occ, m.combinaison_le_repres_velq, schema);
    cible_lier(db, *occ, m.combinaison_le_table, table);
    cible_ecrire_texte(db, *occ, m.combinaison_nom, nom);
    cible_ecrire_texte(db, *occ, m.combinaison_nom_code, nom);
    return 1;
}

/* "comb_fk", one member of a foreign key per row: owner 0, tab_name 1, name 2, powner 3,
** ptab_name 4, del_rule 5, col_name 6, seq 7. */
int32_t nosql_rev_comp_fk(bd_base* db, ii* occ, int32_t phase, uint32_t, void* d)
{
    if (phase == 1) return 1;
    nosql_descripteur* nd = nosql_de(d);
    const nosql_meta& m = nd->m;
    ii parent{}, primaire{}, table{};
    if (!table_de(d, val(d, 3), val(d, 4), &parent)) return 0;
    for (const ii& k : cible_voisins(db, &parent, m.table_les_combinaison))
        if (!cible_nul(db, &k, m.combinaison_categorie) && cible_entier(db, &k, m.combinaison_categorie) == 0
            && !cible_nul(db, &k, m.combinaison_no_cle) && cible_entier(db, &k, m.combinaison_no_cle) == 0) {
            primaire = k;
            break;
        }
    if (ii_est_nul(&primaire) || !table_de(d, val(d, 0), val(d, 1), &table)) return 0;
    std::string nom = val(d, 2);
    bool nouvelle = true;
    if (nom.empty() && nombre(val(d, 7)) != 1) {
        nouvelle = false;
    } else if (!nom.empty()) {
        ii existante{};
        if (trouver(d, &table, m.combinaison, nom.c_str(), &existante)) {
            nd->nosql_last_fk = existante;
            nouvelle = false;
        }
    } else {
        bd_valeur v{};
        v.type = m.combinaison_nom->pmtype;
        uint32_t compteur = 0;
        bdut_gen_nom_unique(db, &table, m.combinaison, m.combinaison_nom, cible_texte(db, &table, m.table_nom).c_str(),
                            BD_NOM_BASE_D_ABORD | '.', &compteur, &v);
        nom = cible_texte_valeur(db->ctx, &v, nullptr);
        bd_mem_incr_decr(db->ctx, &v, 0);
    }
    if (nouvelle) {
        const ii& schema = D(d)->phys_schema_ii;
        ii cle = creer(db, m.combinaison, schema);
        nd->nosql_last_fk = cle;
        cible_lier(db, cle, m.combinaison_le_repres_velq, schema);
        cible_lier(db, cle, m.combinaison_le_table, table);
        cible_ecrire_texte(db, cle, m.combinaison_nom, nom);
        cible_ecrire_texte(db, cle, m.combinaison_nom_code, nom);
        cible_service<s_lien_cle>(D(d), CS_REV_LIEN_CLE_CREER)(db, &primaire, &cle);
        static const char* const REGLES[] = {"CASCADE", "RESTRICT", "SET NULL"};
        const char* regle = val(d, 5);
        long r = nombre(regle);
        ii dir{}, src{};
        if (*regle && r >= 0 && r < long(std::size(REGLES)) && cible_joindre(db, &cle, m.combinaison_le_direction, &dir)
            && cible_joindre(db, &dir, m.direction_le_direction_src, &src))
            cible_ecrire_texte(db, src, m.direction_regle_effacmt, REGLES[r]);
    }
    ii cle = nd->nosql_last_fk, colonne{};
    if (ii_est_nul(&cle) || !trouver(d, &table, m.colonne, val(d, 6), &colonne)) return 0;
    *occ = creer(db, m.comb_coln, D(d)->phys_schema_ii);
    cible_lier(db, *occ, m.comb_coln_le_repres_velq, D(d)->phys_schema_ii);
    cible_lier(db, *occ, m.comb_coln_le_combinaison, cle);
    cible_lier(db, *occ, m.comb_coln_le_colonne, colonne);
    cible_ecrire_entier(db, *occ, m.comb_coln_sequence, dix_fois(nombre(val(d, 7))));
    cible_ecrire_entier(db, *occ, m.comb_coln_tri_ascendant, 1);
    return 1;
}

/* "index": owner 0, name 1, tab_owner 2, tab_name 3, duplicate 4, col_name 5, seq 6, sort 7,
** index_type 8, comb_name 9, col_pos 10.  A live catalogue gives one row per member of an index
** (and a row without name for the table's statistics): consecutive rows of one index fill it. */
int32_t nosql_rev_comp_indexes(bd_base* db, ii* occ, int32_t phase, uint32_t, void* d)
{
    if (phase == 1) return 1;
    nosql_descripteur* nd = nosql_de(d);
    const nosql_meta& m = nd->m;
    const char* nom = val(d, 1);
    if (!*nom) return 0;
    const char* owner_table = *val(d, 2) ? val(d, 2) : val(d, 0);
    ii table{};
    if (!table_de(d, owner_table, val(d, 3), &table) || bd_log_get_statut(db, &table) != BD_STATUT_CREE) return 0;
    ii& courant = nd->nosql_index_courant;
    ii cle{}, t{};
    if (!ii_est_nul(&courant) && cible_texte(db, &courant, m.index_nom) == nom
        && cible_joindre(db, &courant, m.index_le_combinaison, &cle)
        && cible_joindre(db, &cle, m.combinaison_le_table, &t) && t.objet == table.objet) {
        *occ = courant;
        return 1;
    }
    /* An index name is one in the schema, as a table's: another owner's index of that name would
    ** be made beside it, and the commit's validation refuse the whole model. */
    ii existant{};
    if (trouver(d, nullptr, m.index, nom, &existant))
        raise_erreur_avec_msg(db->ctx, ERR_EN_DOUBLE, cible_mot(D(d), CIBLE_INDEX).c_str(), nom);
    const ii& schema = D(d)->phys_schema_ii;
    *occ = creer(db, m.index, schema);
    cible_lier(db, *occ, m.index_le_repres_velq, schema);
    cible_ecrire_texte(db, *occ, m.index_nom, nom);
    cible_ecrire_texte(db, *occ, m.index_nom_code, nom);
    ii u = proprietaire(d, val(d, 0));
    if (!ii_est_nul(&u)) cible_lier(db, *occ, m.index_le_user, u);
    const char* doublons = val(d, 4);
    if (*doublons) cible_ecrire_entier(db, *occ, m.index_unique, nombre(doublons) == 0 ? 1 : 0);
    courant = *occ;
    return 1;
}

/* ---- field callbacks: (db, occurrence, value, argument, descriptor) -> 1, or 0 to abandon ---- */

/* "local_name" of "schema": the keyspace becomes the physical schema's local name and its model's
** coded name, which the templates' "target_get_cassandra_owner" writes before a table. */
int32_t nosql_rev_comp_schema(bd_base* db, ii*, const char* v, uint32_t, void* d)
{
    if (!v || !*v) return 1;
    const nosql_meta& m = M(d);
    const ii& schema = D(d)->phys_schema_ii;
    cible_ecrire_texte(db, schema, m.repres_velq_s_nom_local, v);
    ii represent{};
    if (cible_joindre(db, &schema, m.repres_velq_le_represent, &represent))
        cible_ecrire_texte(db, represent, m.represent_nom_code, v);
    return 1;
}

int32_t nosql_rev_notice(bd_base* db, ii* occ, const char* v, uint32_t, void* d)
{
    if (v && *v && D(d)->dbms_id > 115 && occ && !ii_est_nul(occ)) cible_ecrire_texte(db, *occ, M(d).table_notice, v);
    return 1;
}

/* "type" of "column": the target system's domain of that name (the host's service 13, which
** creates it with its base type when missing). */
int32_t nosql_rev_col_type(bd_base* db, ii* occ, const char* v, uint32_t argument, void* d)
{
    if (!v || !*v || !occ || ii_est_nul(occ)) return 1;
    if (auto service = reinterpret_cast<rev_rappel_champ>(D(d)->services[CS_REV_OCC_NOM_CREER]))
        return service(db, occ, v, argument, d);
    /* Without the service, a domain the target system already has is still found. */
    ii dom{};
    if (trouver(d, &D(d)->phys_target_ii, M(d).domaine, v, &dom)) cible_lier(db, *occ, M(d).colonne_le_domaine, dom);
    return 1;
}

const cible_type_donnee* type_donnee(const cible_descripteur* d, const std::string& nom)
{
    const cible_type_donnee* debut = d->data_types;
    const cible_type_donnee* fin = debut + d->nb_data_types;
    auto p = std::lower_bound(debut, fin, nom, [](const cible_type_donnee& t, const std::string& n) {
        return strcasecmp(t.nom, n.c_str()) < 0;
    });
    return p != fin && strcasecmp(p->nom, nom.c_str()) == 0 ? p : nullptr;
}

/* "seq" of "column": an extraction file's sequence replaces the one the column was made with; a
** live catalogue gives none. */
int32_t nosql_rev_col_seq(bd_base* db, ii* occ, const char* v, uint32_t, void* d)
{
    if (v && *v && occ && !ii_est_nul(occ)) cible_ecrire_entier(db, *occ, M(d).colonne_sequence, uint32_t(nombre(v)));
    return 1;
}

/* "precision" (argument 0) and "scale" (1): the length and decimals the column's type takes. */
int32_t nosql_rev_col_len(bd_base* db, ii* occ, const char* v, uint32_t argument, void* d)
{
    if (!v || !*v || !occ || ii_est_nul(occ)) return 1;
    const nosql_meta& m = M(d);
    ii dom{}, type{};
    const ii* col = occ;
    if (!cible_joindre(db, col, m.colonne_le_domaine, &dom)) dom = *occ;
    if (!cible_joindre(db, &dom, m.domaine_le_type_base, &type)) return 1;
    std::string nom = cible_texte(db, &type, m.type_base_nom);
    const cible_type_donnee* t = nom.empty() ? nullptr : type_donnee(D(d), nom);
    if (!t || !(t->flags & CIBLE_TYPE_LONGUEUR)) return 1;
    auto borne = [](const char* texte) {
        long n = nombre(texte);
        return uint32_t(n < 0 || n > VALEUR_MAX ? VALEUR_MAX : n);
    };
    if (argument == 0) {
        cible_ecrire_entier(db, *occ, m.colonne_longueur, borne(v));
    } else if (t->flags & CIBLE_TYPE_DECIMALES) {
        cible_ecrire_entier(db, *occ, m.colonne_nb_decimale, borne(v));
    }
    return 1;
}

/* "type" of "comb_pk": a primary key for "P", else the next alternate key.  Every key a live
** catalogue gives here comes from SQLPrimaryKeys, so it is primary. */
int32_t nosql_rev_comb_pk(bd_base* db, ii* occ, const char* v, uint32_t, void* d)
{
    if (!occ || ii_est_nul(occ)) return 1;
    bool primaire = (v && (v[0] == 'P' || v[0] == 'p')) || (D(d)->options & CIBLE_OPT_LIVE);
    cible_service<s_ordonner>(D(d), CS_REV_MEMBRE_ORDONNER)(db, occ, primaire ? 1 : 0);
    return 1;
}

/* "col_name" of "comb_pk": a live row of SQLPrimaryKeys also names one member of the key and its
** place ("col_pos"), so one catalogue call per table gives the key and its members. */
int32_t nosql_rev_comb_pk_col(bd_base* db, ii* occ, const char* v, uint32_t, void* d)
{
    if (!v || !*v || !occ || ii_est_nul(occ)) return 1;
    const nosql_meta& m = M(d);
    ii table{}, colonne{};
    if (cible_joindre(db, occ, m.combinaison_le_table, &table) && trouver(d, &table, m.colonne, v, &colonne))
        membre_creer(d, db, *occ, colonne, dix_fois(nombre(val(d, 5))), true);
    return 1;
}

/* "col_name" of "comb_col": a member of the combination on the column of that name. */
int32_t nosql_rev_comb_col(bd_base* db, ii* occ, const char* v, uint32_t, void* d)
{
    if (!v || !*v || !occ || ii_est_nul(occ)) return 1;
    const nosql_meta& m = M(d);
    ii table{}, colonne{};
    if (cible_joindre(db, occ, m.combinaison_le_table, &table) && trouver(d, &table, m.colonne, v, &colonne))
        membre_creer(d, db, *occ, colonne, dix_fois(nombre(val(d, 4))), true);
    return 1;
}

/* "comb_name" of "index": the combination the index stands on. */
int32_t nosql_rev_index_comb(bd_base* db, ii* occ, const char* v, uint32_t, void* d)
{
    if (!occ || ii_est_nul(occ)) return 0;
    const nosql_meta& m = M(d);
    ii table{}, cle{};
    const char* owner_table = *val(d, 2) ? val(d, 2) : val(d, 0);
    if (!table_de(d, owner_table, val(d, 3), &table) || bd_log_get_statut(db, &table) != BD_STATUT_CREE) {
        bdut_detruire(db, occ);
        ii_poser(occ, 0);
        return 0;
    }
    if (cible_joindre(db, occ, m.index_le_combinaison, &cle) && (!v || !*v)) return 1;
    if (!v || !*v || !trouver(d, &table, m.combinaison, v, &cle)) {
        cible_service<s_membre>(D(d), CS_REV_MEMBRE_CREER)(db, &table, &cle);
        /* Named after its index, unless a key of the table has that name. */
        std::string nom = cible_texte(db, occ, m.index_nom);
        ii autre{};
        if (!nom.empty() && !trouver(d, &table, m.combinaison, nom.c_str(), &autre)) {
            cible_ecrire_texte(db, cle, m.combinaison_nom, nom);
            cible_ecrire_texte(db, cle, m.combinaison_nom_code, nom);
        }
    }
    cible_lier(db, *occ, m.index_le_combinaison, cle);
    return 1;
}

/* "col_pos" of "index" (argument 1): the member of the index's combination on the column at that
** position, descending for a negative one.  A live catalogue gives the column by name, its place
** in the index ("seq") and its order ("sort", "D" descending) instead. */
int32_t nosql_rev_index_col(bd_base* db, ii* occ, const char* v, uint32_t argument, void* d)
{
    if (!occ || ii_est_nul(occ)) return 1;
    const nosql_meta& m = M(d);
    ii cle{}, table{}, colonne{};
    if (!cible_joindre(db, occ, m.index_le_combinaison, &cle) || !cible_joindre(db, &cle, m.combinaison_le_table, &table))
        return 1;
    long n = nombre(v);
    if (n != 0) {
        /* No column sits at a place whose sequence the model cannot hold. */
        if (n < -SEQUENCE_MAX / 10 || n > SEQUENCE_MAX / 10) return 1;
        uint32_t cherchee = dix_fois(n < 0 ? -n : n);
        for (const ii& c : cible_voisins(db, &table, m.table_les_colonne))
            if (cible_entier(db, &c, m.colonne_sequence) == cherchee) {
                membre_creer(d, db, cle, c, argument * 10, n > 0);
                break;
            }
        return 1;
    }
    if ((v && *v) || !*val(d, 5) || !trouver(d, &table, m.colonne, val(d, 5), &colonne)) return 1;
    long seq = nombre(val(d, 6));
    membre_creer(d, db, cle, colonne, dix_fois(seq > 0 ? seq : 1), val(d, 7)[0] != 'D');
    return 1;
}

/* ---- the catalogue queries: hooks (first flag, descriptor) -> 1 a result is ready ---- */

sql_stmt* instruction(cible_descripteur* d)
{
    return static_cast<sql_stmt*>(rev_instruction(static_cast<rev_etat*>(d->rev.lecteur)));
}

bool sans_proprietaires(const cible_descripteur* d) { return (d->options2 & CIBLE_OPT2_SANS_PROPRIETAIRES) != 0; }

/* A name as a search-pattern argument, on the reverse's connection. */
std::string motif(cible_descripteur* d, const std::string& nom)
{
    return sql_motif(static_cast<sql_connexion*>(d->connection ? d->connection : d->rev.connexion), nom);
}

/* The owner pattern of a whole-owner listing: the connected user's name, or none. */
std::string utilisateur(cible_descripteur* d)
{
    char nom[129] = {};
    int16_t l = 0;
    auto c = static_cast<sql_connexion*>(d->connection ? d->connection : d->rev.connexion);
    if (!c || sql_get_info(c, INFO_NOM_UTILISATEUR, nom, sizeof nom, &l) < 0) return {};
    return nom;
}

/* A text argument: null for "no such argument". */
const char* arg(const std::string& t, bool present) { return present ? t.c_str() : nullptr; }
int16_t lg(const std::string& t, bool present) { return present ? int16_t(t.size()) : 0; }

contexte_module* ctx_de(cible_descripteur* d) { return d->ctx; }

sql_retour verifier(cible_descripteur* d, sql_stmt* s, sql_retour r)
{
    return sql_raise_error(ctx_de(d), nullptr, nullptr, s, r);
}

/* SQLTables for an owner (empty: none) and a table (empty: all), type "TABLE". */
int32_t lister(cible_descripteur* d, const std::string& owner, const std::string& table)
{
    sql_stmt* s = instruction(d);
    if (!s) return 0;
    bool avec_owner = !owner.empty() && !sans_proprietaires(d);
    std::string o = avec_owner ? motif(d, owner) : std::string(), t = table.empty() ? std::string() : motif(d, table);
    static const std::string TYPES = "TABLE";
    verifier(d, s, sql_tables(s, nullptr, 0, arg(o, avec_owner), lg(o, avec_owner), arg(t, !table.empty()),
                              lg(t, !table.empty()), TYPES.c_str(), int16_t(TYPES.size())));
    return 1;
}

int32_t nosql_sql_sel_table(int32_t premier, void* dv)
{
    cible_descripteur* d = D(dv);
    nosql_descripteur* nd = nosql_de(d);
    contexte_module* ctx = d->ctx;
    hmem portee = d->owner_scope;
    if (!portee) return premier ? lister(d, utilisateur(d), {}) : 0;
    if (premier) {
        nd->nosql_owner_index = -1;
        nd->nosql_owner_count = int32_t(vec_get_nb(ctx, portee));
        nd->nosql_owner_tables = 0;
    }
    for (;;) {
        portee_proprietaire p{};
        if (nd->nosql_owner_tables) {
            vec_trf(ctx, portee, uint32_t(nd->nosql_owner_index), &p);
            while (++nd->nosql_table_index < nd->nosql_table_count) {
                portee_objet o{};
                vec_trf(ctx, nd->nosql_owner_tables, uint32_t(nd->nosql_table_index), &o);
                o.nom[sizeof o.nom - 1] = 0;
                p.nom[sizeof p.nom - 1] = 0;
                if (o.selectionne && o.nom[0]) return lister(d, p.nom, o.nom);
            }
            nd->nosql_owner_tables = 0;
        }
        if (++nd->nosql_owner_index >= nd->nosql_owner_count) return 0;
        vec_trf(ctx, portee, uint32_t(nd->nosql_owner_index), &p);
        p.nom[sizeof p.nom - 1] = 0;
        if (!p.selectionne || p.selections[0] == PORTEE_AUCUN) continue;
        if (p.selections[0] == PORTEE_TOUS) return lister(d, p.nom[0] ? p.nom : utilisateur(d), {});
        nd->nosql_owner_tables = p.selections[0];
        nd->nosql_table_index = -1;
        nd->nosql_table_count = int32_t(vec_get_nb(ctx, p.selections[0]));
    }
}

/* The next table this reverse created: its owner's name and its own. */
bool table_suivante(cible_descripteur* d, int32_t premier, std::string* owner, std::string* nom)
{
    nosql_descripteur* nd = nosql_de(d);
    std::vector<ii>* tables = nd->nosql_rev_tables;
    if (premier) {
        nd->nosql_rev_table_index = 0;
        nd->nosql_rev_table_count = tables ? int32_t(tables->size()) : 0;
    }
    if (!tables || nd->nosql_rev_table_index >= nd->nosql_rev_table_count) return false;
    const ii& t = (*tables)[size_t(nd->nosql_rev_table_index++)];
    bd_base* db = d->phys_db;
    ii u{};
    *nom = cible_texte(db, &t, nd->m.table_nom);
    *owner = cible_joindre(db, &t, nd->m.table_le_user, &u) ? cible_texte(db, &u, nd->m.user_nom) : std::string();
    if (sans_proprietaires(d)) owner->clear();
    return true;
}

/* The key and index queries ask one catalogue call per table, which the driver answers with a server
** query of its own each: with many tables they are all queued at once, when the columns query
** starts, and run ahead on more connections while the columns are read (the host's order of
** queries is kept: keys, foreign keys, indexes).  Each call is mostly the server planning its
** query, so one more connection per processor keeps the server busy while this process builds the
** model; four at least, for a server on another machine, and eight at most, to stay a light client.
** Only calls that name their owner go there: without one, a driver resolves a table by the
** session's own search path, which another connection need not share. */
constexpr int32_t LOT_CONNEXIONS_MIN = 4, LOT_CONNEXIONS_MAX = 8;
constexpr size_t LOT_TABLES_MIN = 16;

/* The processors this process may run on (its affinity, which a pinned run narrows). */
int32_t lot_connexions()
{
    cpu_set_t ens;
    CPU_ZERO(&ens);
    int32_t n = sched_getaffinity(0, sizeof ens, &ens) == 0 ? CPU_COUNT(&ens) : 0;
    if (n <= 0) n = int32_t(std::thread::hardware_concurrency());
    return std::clamp(n - 1, LOT_CONNEXIONS_MIN, LOT_CONNEXIONS_MAX);
}
enum : int32_t { LOT_PK = 0, LOT_FK = 1, LOT_INDEX = 2, LOT_COLONNES = 3 };

/* The owners the table query listed whole: their columns come in one call each.  The rows of
** tables this reverse did not create are abandoned by the column record. */
std::vector<std::string> proprietaires_entiers(cible_descripteur* d)
{
    std::vector<std::string> r;
    hmem portee = d->owner_scope;
    if (!portee) {
        if (!sans_proprietaires(d)) r.push_back(utilisateur(d));
        return r;
    }
    for (uint32_t i = 0; i < vec_get_nb(d->ctx, portee); i++) {
        portee_proprietaire p{};
        vec_trf(d->ctx, portee, i, &p);
        p.nom[sizeof p.nom - 1] = 0;
        if (p.selectionne && p.selections[0] == PORTEE_TOUS && p.nom[0] && !sans_proprietaires(d)) r.push_back(p.nom);
    }
    return r;
}

/* Whether the host runs the query of that record kind (the rule of its reverse block). */
bool requete_active(const cible_descripteur* d, int32_t q)
{
    uint32_t g = d->rev.genres;
    if (!(g & cible_bit(CIBLE_TABLE))) g &= ~(cible_bit(CIBLE_INDEX) | cible_bit(CIBLE_CLE_PRIMAIRE) | cible_bit(CIBLE_CHECK));
    if (!(g & cible_bit(CIBLE_CLE_PRIMAIRE))) g &= ~(cible_bit(CIBLE_CLE_UNIQUE) | cible_bit(CIBLE_CLE_ETRANGERE));
    if (q == LOT_PK) return (g & cible_bit(CIBLE_CLE_PRIMAIRE)) != 0;
    if (q == LOT_FK) return (g & cible_bit(CIBLE_CLE_ETRANGERE)) != 0;
    return true;
}

/* Queues the calls of query `q` for every table, once. */
void lot_preparer(cible_descripteur* d, int32_t q)
{
    nosql_descripteur* nd = nosql_de(d);
    if (!nd->nosql_lot || q < LOT_PK || q > LOT_INDEX || nd->nosql_lot_bases[q] >= 0 || !requete_active(d, q)) return;
    static const int32_t FONCTIONS[] = {SQL_LOT_PRIMARY_KEYS, SQL_LOT_FOREIGN_KEYS, SQL_LOT_STATISTICS};
    bd_base* db = d->phys_db;
    int32_t base = -1;
    for (const ii& t : *nd->nosql_rev_tables) {
        ii u{};
        cible_joindre(db, &t, nd->m.table_le_user, &u);
        std::string owner = cible_texte(db, &u, nd->m.user_nom), nom = cible_texte(db, &t, nd->m.table_nom);
        int32_t r = sql_lot_ajouter(nd->nosql_lot, FONCTIONS[q], owner.c_str(), int16_t(owner.size()), nom.c_str(),
                                    int16_t(nom.size()));
        if (base < 0) base = r;
    }
    nd->nosql_lot_bases[q] = base;
}

/* Queues SQLColumns for each table of a listed owner, in the column query's order: their names
** as patterns, wildcards escaped, as the column query would pass them itself. */
void lot_colonnes_preparer(cible_descripteur* d)
{
    nosql_descripteur* nd = nosql_de(d);
    std::vector<std::string> entiers = proprietaires_entiers(d);
    bd_base* db = d->phys_db;
    for (const ii& t : *nd->nosql_rev_tables) {
        ii u{};
        cible_joindre(db, &t, nd->m.table_le_user, &u);
        std::string owner = cible_texte(db, &u, nd->m.user_nom);
        if (std::find(entiers.begin(), entiers.end(), owner) != entiers.end()) continue;
        std::string om = motif(d, owner), tm = motif(d, cible_texte(db, &t, nd->m.table_nom));
        int32_t r = sql_lot_ajouter(nd->nosql_lot, SQL_LOT_COLUMNS, om.c_str(), int16_t(om.size()), tm.c_str(),
                                    int16_t(tm.size()));
        if (nd->nosql_lot_bases[LOT_COLONNES] < 0) nd->nosql_lot_bases[LOT_COLONNES] = r;
        nd->nosql_lot_colonnes_nb++;
    }
}

void lot_ouvrir(cible_descripteur* d)
{
    nosql_descripteur* nd = nosql_de(d);
    nosql_lot_fermer(nd);
    std::vector<ii>* tables = nd->nosql_rev_tables;
    if (!tables || tables->size() < LOT_TABLES_MIN || sans_proprietaires(d)) return;
    bd_base* db = d->phys_db;
    for (const ii& t : *tables) {
        ii u{};
        if (!cible_joindre(db, &t, nd->m.table_le_user, &u) || cible_texte(db, &u, nd->m.user_nom).empty()) return;
    }
    auto c = static_cast<sql_connexion*>(d->connection ? d->connection : d->rev.connexion);
    nd->nosql_lot = sql_lot_ouvrir(c, lot_connexions());
    if (!nd->nosql_lot) return;
    nd->nosql_lot_tables = int32_t(tables->size());
    /* Every call at once, the columns first: the connections never wait for the next query. */
    lot_colonnes_preparer(d);
    for (int32_t q = LOT_PK; q <= LOT_INDEX; q++) lot_preparer(d, q);
}

/* The call of query `q` for the table just taken by table_suivante: run ahead when a batch has it,
** else `direct`. */
template <class F>
sql_retour lot_appel(cible_descripteur* d, sql_stmt* s, int32_t q, F direct)
{
    nosql_descripteur* nd = nosql_de(d);
    int32_t i = nd->nosql_rev_table_index - 1;
    if (!nd->nosql_lot || i < 0 || i >= nd->nosql_lot_tables || nd->nosql_lot_bases[q] < 0) return direct();
    return sql_lot_poser(nd->nosql_lot, nd->nosql_lot_bases[q] + i, s);
}

int32_t nosql_sql_sel_column(int32_t premier, void* dv)
{
    cible_descripteur* d = D(dv);
    nosql_descripteur* nd = nosql_de(d);
    sql_stmt* s = instruction(d);
    if (!s) return 0;
    std::vector<std::string> entiers = proprietaires_entiers(d);
    int32_t& rang = nd->nosql_colonnes_rang;
    if (premier) {
        rang = 0;
        lot_ouvrir(d);
    }
    /* Whole owners first, one call each; then the tables of listed owners one by one. */
    if (rang < int32_t(entiers.size())) {
        std::string om = motif(d, entiers[size_t(rang++)]);
        verifier(d, s, sql_columns(s, nullptr, 0, om.c_str(), int16_t(om.size()), nullptr, 0, nullptr, 0));
        return 1;
    }
    std::string o, t;
    if (rang == int32_t(entiers.size())) {
        rang++;
        nd->nosql_rev_table_index = 0;
        nd->nosql_rev_table_count = nd->nosql_rev_tables ? int32_t(nd->nosql_rev_tables->size()) : 0;
    }
    while (table_suivante(d, 0, &o, &t)) {
        if (std::find(entiers.begin(), entiers.end(), o) != entiers.end() && !o.empty()) continue;
        int32_t k = nd->nosql_lot_colonnes_prises++;
        if (nd->nosql_lot && k < nd->nosql_lot_colonnes_nb) {
            verifier(d, s, sql_lot_poser(nd->nosql_lot, nd->nosql_lot_bases[LOT_COLONNES] + k, s));
            return 1;
        }
        std::string om = motif(d, o), tm = motif(d, t);
        verifier(d, s, sql_columns(s, nullptr, 0, arg(om, !o.empty()), lg(om, !o.empty()), tm.c_str(),
                                   int16_t(tm.size()), nullptr, 0));
        return 1;
    }
    return 0;
}

/* The members of a combination in order: their columns and directions. */
std::vector<std::pair<db_objet, bool>> membres(bd_base* db, const nosql_meta& m, const ii& k)
{
    std::vector<std::tuple<uint32_t, db_objet, bool>> t;
    for (const ii& x : cible_voisins(db, &k, m.combinaison_les_comb_coln)) {
        ii c{};
        cible_joindre(db, &x, m.comb_coln_le_colonne, &c);
        t.emplace_back(cible_entier(db, &x, m.comb_coln_sequence), c.objet,
                       cible_nul(db, &x, m.comb_coln_tri_ascendant) || cible_entier(db, &x, m.comb_coln_tri_ascendant));
    }
    std::sort(t.begin(), t.end(), [](const auto& a, const auto& b) { return std::get<0>(a) < std::get<0>(b); });
    std::vector<std::pair<db_objet, bool>> r;
    for (auto& [q, c, a] : t) r.push_back({c, a});
    return r;
}

/* A table's indexes read whole: an index on the very columns of a key of the table becomes that
** key's index, and the combination made for it goes at once.  The host would merge them after the
** reverse too, but a combination taken away while it is still among the last objects of the
** transaction costs nothing, and one taken away at the end costs a walk of the whole transaction. */
void index_fusionner(cible_descripteur* d, int32_t rang)
{
    nosql_descripteur* nd = nosql_de(d);
    if (!nd->nosql_rev_tables || rang < 0 || rang >= int32_t(nd->nosql_rev_tables->size())) return;
    bd_base* db = d->phys_db;
    const nosql_meta& m = nd->m;
    const ii table = (*nd->nosql_rev_tables)[size_t(rang)];
    std::vector<ii> cles, index_cles;
    for (const ii& k : cible_voisins(db, &table, m.table_les_combinaison)) {
        if (cible_nul(db, &k, m.combinaison_categorie)) continue;
        uint32_t c = cible_entier(db, &k, m.combinaison_categorie);
        ii x{};
        if ((c == 0 || c == 1) && !cible_joindre(db, &k, m.combinaison_le_index, &x)) cles.push_back(k);
        else if (c == 3 && cible_joindre(db, &k, m.combinaison_le_index, &x)) index_cles.push_back(k);
    }
    bool fusionne = false;
    for (const ii& ik : index_cles) {
        auto mi = membres(db, m, ik);
        for (auto it = cles.begin(); it != cles.end(); ++it) {
            if (membres(db, m, *it) != mi) continue;
            ii index{};
            cible_joindre(db, &ik, m.combinaison_le_index, &index);
            cible_lier(db, *it, m.combinaison_le_index, index);
            bdut_detruire(db, &ik);
            cles.erase(it);
            fusionne = true;
            break;
        }
    }
    if (!fusionne) return;
    /* The index combinations left keep numbers 1, 2 ... in their order. */
    std::vector<std::pair<uint32_t, ii>> restes;
    for (const ii& k : cible_voisins(db, &table, m.table_les_combinaison))
        if (!cible_nul(db, &k, m.combinaison_categorie) && cible_entier(db, &k, m.combinaison_categorie) == 3)
            restes.push_back({cible_entier(db, &k, m.combinaison_no_cle), k});
    std::stable_sort(restes.begin(), restes.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    uint32_t n = 1;
    for (auto& [no, k] : restes) cible_ecrire_entier(db, k, m.combinaison_no_cle, n++);
}

int32_t statistiques(int32_t premier, void* dv)
{
    cible_descripteur* d = D(dv);
    std::string o, t;
    sql_stmt* s = instruction(d);
    if (!premier) index_fusionner(d, nosql_de(d)->nosql_rev_table_index - 1);
    ii_poser(&nosql_de(d)->nosql_index_courant, 0);
    if (!s || !table_suivante(d, premier, &o, &t)) return 0;
    verifier(d, s, lot_appel(d, s, LOT_INDEX, [&] {
                 return sql_statistics(s, nullptr, 0, arg(o, !o.empty()), lg(o, !o.empty()), t.c_str(),
                                       int16_t(t.size()), SQL_INDEX_ALL, SQL_QUICK);
             }));
    return 1;
}
int32_t nosql_sql_sel_index(int32_t premier, void* d) { return statistiques(premier, d); }

/* A key catalogue the driver lacks ("IM001") ends the query silently; other failures raise with
** every record the driver queued. */
int32_t filtrer(cible_descripteur* d, sql_stmt* s, sql_retour r)
{
    if (r == SQL_SUCCESS || r == SQL_SUCCESS_WITH_INFO) return 1;
    if (r != SQL_ERROR) verifier(d, s, r);
    char etat[6] = {};
    hmem h = sql_all_errors(ctx_de(d), nullptr, nullptr, s, etat, nullptr);
    std::string texte = h ? static_cast<const char*>(mm_lock(ctx_de(d), h)) : "";
    if (h) {
        mm_unlock(ctx_de(d), h);
        mm_decr_refc(ctx_de(d), h);
    }
    if (std::strcmp(etat, "IM001") == 0) return 0;
    raise_erreur_avec_msg(ctx_de(d), DC_ERR_SGBD, "DBMS error:", texte.c_str());
}

int32_t cles_primaires(int32_t premier, void* dv, bool par_lot)
{
    cible_descripteur* d = D(dv);
    std::string o, t;
    sql_stmt* s = instruction(d);
    if (!s || !table_suivante(d, premier, &o, &t)) return 0;
    auto direct = [&] {
        return sql_primary_keys(s, nullptr, 0, arg(o, !o.empty()), lg(o, !o.empty()), t.c_str(), int16_t(t.size()));
    };
    return filtrer(d, s, par_lot ? lot_appel(d, s, LOT_PK, direct) : direct());
}
int32_t nosql_sql_sel_comb_pk(int32_t premier, void* d) { return cles_primaires(premier, d, true); }
int32_t nosql_sql_sel_comb_col(int32_t premier, void* d) { return cles_primaires(premier, d, false); }

int32_t nosql_sql_sel_comb_fk(int32_t premier, void* dv)
{
    cible_descripteur* d = D(dv);
    std::string o, t;
    sql_stmt* s = instruction(d);
    if (!s || !table_suivante(d, premier, &o, &t)) return 0;
    return filtrer(d, s, lot_appel(d, s, LOT_FK, [&] {
                       return sql_foreign_keys(s, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, arg(o, !o.empty()),
                                               lg(o, !o.empty()), t.c_str(), int16_t(t.size()));
                   }));
}

/* ---- the tables ---------------------------------------------------------------------------- */

/* A catalogue function's result column, in the place of a column expression. */
const char* col(uintptr_t n) { return reinterpret_cast<const char*>(n); }

const rev_colonne COLS_TABLE[] = {{col(2), 0}, {col(3), 1}};
const rev_colonne COLS_COLONNE[] = {{col(2), 0}, {col(3), 1}, {col(4), 2}, {col(6), 4},
                                    {col(7), 5}, {col(9), 6}, {col(11), 7}};
const rev_colonne COLS_INDEX[] = {{col(2), 0}, {col(3), 3}, {col(4), 4}, {col(6), 1},
                                  {col(8), 6}, {col(9), 5}, {col(10), 7}};
/* SQLPrimaryKeys: 2 TABLE_SCHEM, 3 TABLE_NAME, 4 COLUMN_NAME, 5 KEY_SEQ, 6 PK_NAME. */
const rev_colonne COLS_PK[] = {{col(2), 0}, {col(3), 1}, {col(6), 2}, {col(5), 3}, {col(4), 4}, {col(5), 5}};
const rev_colonne COLS_FK[] = {{col(2), 3}, {col(3), 4}, {col(6), 0}, {col(7), 1},
                               {col(8), 6}, {col(9), 7}, {col(11), 5}, {col(12), 2}};
const rev_colonne COLS_MEMBRES[] = {{col(2), 0}, {col(3), 1}, {col(6), 2}, {col(4), 3}, {col(5), 4}};

enum : int32_t { E_SCHEMA, E_TABLE, E_COLONNE, E_PK, E_FK, E_MEMBRE, E_INDEX };

const rev_requete Q_TABLE{COLS_TABLE, int32_t(std::size(COLS_TABLE)), E_TABLE, nullptr, 0, nosql_sql_sel_table};
const rev_requete Q_COLONNE{COLS_COLONNE, int32_t(std::size(COLS_COLONNE)), E_COLONNE, nullptr, 0, nosql_sql_sel_column};
const rev_requete Q_INDEX{COLS_INDEX, int32_t(std::size(COLS_INDEX)), E_INDEX, nullptr, 0, nosql_sql_sel_index};
const rev_requete Q_PK{COLS_PK, int32_t(std::size(COLS_PK)), E_PK, nullptr, 0, nosql_sql_sel_comb_pk};
const rev_requete Q_FK{COLS_FK, int32_t(std::size(COLS_FK)), E_FK, nullptr, 0, nosql_sql_sel_comb_fk};
const rev_requete Q_MEMBRES{COLS_MEMBRES, int32_t(std::size(COLS_MEMBRES)), E_MEMBRE, nullptr, 0, nosql_sql_sel_comb_col};
/* The members of the primary keys come with the keys (nosql_rev_comb_pk_col): a sixth query of the
** same catalogue function for them would only double its calls.  Q_MEMBRES reads them apart, for a
** caller that wants the records one by one. */
/* Keys before indexes, so that each table's indexes find its keys complete. */
const rev_requete* const REQUETES[] = {&Q_TABLE, &Q_COLONNE, &Q_PK, &Q_FK, &Q_INDEX, nullptr};

const rev_correspondance NULL_POSS[] = {{"0", 0}, {REV_TOUT_TEXTE, 1}, {nullptr, 0}};

struct constructeur : cible_constructeur_rev {
    using cible_constructeur_rev::cible_constructeur_rev;

    cible_champ_rev a(const char* nom, const char* c, const char* at, uint16_t l, const void* carte = nullptr)
    {
        return {nom, carte, {off(c, at)}, l, 1};
    }
    static cible_champ_rev cb(const char* nom, const void* f, uint16_t l = 128, int16_t arg = 0, uint32_t plus = 0)
    {
        return {nom, f, {0, arg}, l, REV_CHAMP_RAPPEL | plus};
    }
    static cible_champ_rev lu(const char* nom, uint16_t l = 128) { return {nom, nullptr, {0}, l, 0}; }
};

void construire(contexte_module* ctx, void* const* metas, cible_table_rev& t)
{
    constructeur k{ctx, metas, t};
    t.champs.reserve(8);
    k.enreg("schema", "user", CIBLE_SCHEMA, REV_ENREG_PAR_CLE,
            {k.a("name", "user", "nom", 128), k.cb("local_name", cible_fn(nosql_rev_comp_schema))});
    k.enreg("table", "table", CIBLE_TABLE, 0,
            {k.lu("owner"), k.a("name", "table", "nom", 128),
             k.cb("comment", cible_fn(nosql_rev_notice), 30000, 0, REV_CHAMP_TEXTE | REV_CHAMP_JUSQUA_MARQUE)},
            cible_fn(nosql_rev_comp_table));
    k.enreg("column", "colonne", -1, 0,
            {k.lu("owner"), k.lu("tab_name"), k.a("name", "colonne", "nom", 128), k.cb("seq", cible_fn(nosql_rev_col_seq), 6),
             k.cb("type", cible_fn(nosql_rev_col_type)), k.cb("precision", cible_fn(nosql_rev_col_len), 15, 0),
             k.cb("scale", cible_fn(nosql_rev_col_len), 15, 1), k.a("null_poss", "colonne", "null_poss", 11, NULL_POSS)},
            cible_fn(nosql_rev_comp_col));
    k.enreg("comb_pk", "combinaison", CIBLE_CLE_PRIMAIRE, 0,
            {k.lu("owner"), k.lu("tab_name"), k.lu("comb_name"), k.cb("type", cible_fn(nosql_rev_comb_pk), 11),
             k.cb("col_name", cible_fn(nosql_rev_comb_pk_col)), k.lu("col_pos", 11)},
            cible_fn(nosql_rev_comp_comb), 1);
    k.enreg("comb_fk", "comb_coln", CIBLE_CLE_ETRANGERE, 0,
            {k.lu("owner"), k.lu("tab_name"), k.lu("name"), k.lu("powner"), k.lu("ptab_name"), k.lu("del_rule", 11),
             k.lu("col_name"), k.lu("seq", 11)},
            cible_fn(nosql_rev_comp_fk));
    k.enreg("comb_col", "combinaison", -1, 0,
            {k.lu("owner"), k.lu("tab_name"), k.lu("comb_name"), k.cb("col_name", cible_fn(nosql_rev_comb_col)),
             k.lu("col_pos", 11)},
            cible_fn(nosql_rev_comp_comb), 0);
    k.enreg("index", "index", -1, 0,
            {k.lu("owner"), k.lu("name"), k.lu("tab_owner"), k.lu("tab_name"), k.lu("duplicate", 11),
             k.lu("col_name"), k.lu("seq", 11), k.lu("sort", 1), k.lu("index_type", 1),
             k.cb("comb_name", cible_fn(nosql_rev_index_comb)), k.cb("col_pos", cible_fn(nosql_rev_index_col), 6, 1)},
            cible_fn(nosql_rev_comp_indexes));
}

}  // namespace

void nosql_lot_fermer(nosql_descripteur* nd)
{
    sql_lot_fermer(nd->nosql_lot);
    nd->nosql_lot = nullptr;
    nd->nosql_lot_tables = 0;
    for (int32_t& b : nd->nosql_lot_bases) b = -1;
    nd->nosql_lot_colonnes_nb = nd->nosql_lot_colonnes_prises = 0;
}

const void* nosql_requetes()
{
    return REQUETES;
}

void nosql_rev_remplir(cible_descripteur* d, contexte_module* ctx, void* const* metas)
{
    static std::unique_ptr<cible_table_rev> t;
    cible_rev_remplir(d, ctx, metas, t, construire);
}
