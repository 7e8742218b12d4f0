/*
** targets/srv/srv_synchro.cpp  --  qor_srv's part in a synchronisation script
**
** The kind rows cannot say everything a change of SQL Server needs: a
** column's default, null option, length or bound rule changed in place; a
** table that lost columns rebuilt through a temporary table with its data
** migrated, when the user asks for it (the rebuild is shared with Sybase,
** in targets/common/cible_tsql_synchro.cpp); database files and filegroups
** added, resized and removed; devices of the old servers grown; user data
** types, rules, defaults and user messages created, dropped and rebound.
**
** A callback answers 0 when it wrote the entry, 1 when the host goes on
** with the kind row's templates.
**
** Interface (srv_int.h):  srv_delta_*
*/
#include "targets/srv/srv_int.h"

#include "platform/base/vec.h"

namespace {

cible_tsql_synchro mots(cible_descripteur* d)
{
    srv_descripteur* sd = srv_de(d);
    return {sd->m, sd->synchro, sd->recreer_tables, sd->tables_a_recreer, sd->colonnes_non_migrees};
}

const meta_attr* A(cible_descripteur* d, const char* c, const char* a)
{
    return bd_pmattr_from_nom_tf(d->ctx, c, a, bd_tool_filter(d->ctx));
}

const cible_delta* courante(cible_descripteur* d) { return static_cast<const cible_delta*>(d->delta_current); }

void modele(cible_descripteur* d, const char* gabarit, ii* o) { cible_tsql_delta_modele(d, gabarit, o); }
void base(cible_descripteur* d, const char* gabarit, ii* o) { cible_tsql_delta_base(d, gabarit, o); }

bool lie(bd_base* db, ii* o, const meta_attr* lien, ii* sortie) { return o && !ii_est_nul(o) && cible_joindre(db, o, lien, sortie); }

/* Where a database file belongs: its database's data, its log, or a storage group (a filegroup or not). */
enum class place { aucune, donnees, journal, groupe, groupe_autre };

place place_de(cible_descripteur* d, bd_base* db, ii* f, ii* groupe)
{
    ii x{};
    if (lie(db, f, A(d, "file", "le_database_data"), &x)) return place::donnees;
    if (lie(db, f, A(d, "file", "le_database_log"), &x)) return place::journal;
    if (!lie(db, f, A(d, "file", "le_stogroup"), groupe)) return place::aucune;
    return lie(db, groupe, A(d, "stogroup", "le_filegroup_db"), &x) ? place::groupe : place::groupe_autre;
}

/* The entry of `genre` whose model (or database) occurrence is `o`, or null. */
bool entree_de(cible_descripteur* d, int32_t genre, db_objet o, bool cote_base, cible_delta* sortie)
{
    uint32_t n = d->delta_list ? vec_get_nb(d->ctx, d->delta_list) : 0;
    for (uint32_t i = 0; o && i < n; ++i) {
        cible_delta e{};
        vec_trf(d->ctx, d->delta_list, i, &e);
        if ((cote_base ? e.base : e.modele) == o && (genre < 0 || e.genre == genre)) {
            *sortie = e;
            return true;
        }
    }
    return false;
}

}  // namespace

/* ---- around the script ---- */

void srv_delta_before_gen(cible_descripteur* d) { cible_tsql_delta_before_gen(d, mots(d)); }
void srv_delta_after_gen(cible_descripteur* d) { cible_tsql_delta_after_gen(d, mots(d)); }
int32_t srv_delta_before_gen_process_dropped_columns(cible_descripteur* d) { return cible_tsql_delta_colonnes_perdues(d, mots(d)); }
void srv_delta_recreate_fks(cible_descripteur* d, const ii* table_modele) { cible_tsql_delta_recreate_fks(d, mots(d), table_modele); }

/* ---- tables ---- */

void srv_delta_drop_child_fk(cible_descripteur* d, ii* table_base) { cible_tsql_delta_drop_child_fk(d, mots(d), table_base); }
void srv_delta_temp_table(cible_descripteur* d, ii*, ii* modele_table) { cible_tsql_delta_temp_table(d, mots(d), modele_table); }

int32_t srv_delta_gen_table(cible_descripteur* d, ii* b, ii* m)
{
    if (srv_de(d)->recreer_tables) srv_delta_temp_table(d, b, m);
    return 1;
}

/* ---- columns ---- */

int32_t srv_delta_modify_col_def(cible_descripteur* d, ii* b, ii* m)
{
    srv_descripteur* sd = srv_de(d);
    const srv_meta& k = sd->m;
    const cible_delta* e = courante(d);
    if (!e) return 1;
    if (e->statut == CIBLE_DELTA_DETRUIRE && sd->recreer_tables) return 0;
    if (e->statut != CIBLE_DELTA_MODIFIER) return 1;
    if (e->bits & 0x2) {
        /* The old default goes first, whether a value of the column or a default object bound to it. */
        ii defaut{};
        if (b && !cible_nul(d->phys_db, b, k.colonne_val_defaut)) base(d, "unbind_default", b);
        if (lie(d->phys_db, b, k.colonne_le_defaut, &defaut)) base(d, "unbind_default", b);
        if (m && !cible_nul(d->db, m, k.colonne_val_defaut)) modele(d, "alt_tab_col_def", m);
        return 0;
    }
    if (e->bits & 0x40) modele(d, "col_is_null_poss", m);
    if (e->bits & 0x4) {
        srv_delta_modify_bind_rule(d, b, m, A(d, "colonne", "le_rule"));
        return 0;
    }
    if (e->bits & 0x10) {
        srv_delta_modify_bind_default(d, b, m, k.colonne_le_defaut);
        return 0;
    }
    if (e->bits & (0x200 | 0x400)) {
        modele(d, "alt_col_length_nb_dec", m);
        return 0;
    }
    return 1;
}

/* ---- user data types, rules, defaults, messages ---- */

void srv_delta_modify_bind_rule(cible_descripteur* d, ii* b, ii* m, const meta_attr* lien)
{
    cible_tsql_delta_relier(d, mots(d), b, m, lien, nullptr, true);
}

void srv_delta_modify_bind_default(cible_descripteur* d, ii* b, ii* m, const meta_attr* lien)
{
    cible_tsql_delta_relier(d, mots(d), b, m, lien, nullptr, false);
}

int32_t srv_delta_modify_domain(cible_descripteur* d, ii* b, ii* m)
{
    return cible_tsql_delta_modify_domain(d, mots(d), b, m, A(d, "domaine", "le_rule"), srv_delta_modify_bind_rule,
                                          srv_delta_modify_bind_default);
}

void srv_delta_bind_templ(cible_descripteur* d, ii* objet_base, const meta_attr* les_domaine, const meta_attr* les_colonne,
                          const char* gabarit)
{
    cible_tsql_delta_bind_templ(d, objet_base, les_domaine, les_colonne, gabarit);
}

void srv_delta_drop_rule(cible_descripteur* d, ii* b) { cible_tsql_delta_drop_rule(d, mots(d), b); }
void srv_delta_drop_default(cible_descripteur* d, ii* b) { cible_tsql_delta_drop_default(d, mots(d), b); }
int32_t srv_delta_rule(cible_descripteur* d, ii* b, ii* m) { return cible_tsql_delta_rule(d, mots(d), b, m); }
int32_t srv_delta_default(cible_descripteur* d, ii* b, ii* m) { return cible_tsql_delta_default(d, mots(d), b, m); }

int32_t srv_delta_err_msg(cible_descripteur* d, ii* b, ii* m)
{
    const cible_delta* e = courante(d);
    if (!e) return 0;
    if (e->statut != CIBLE_DELTA_CREER && b) base(d, "drop_message", b);
    if (e->statut != CIBLE_DELTA_DETRUIRE && m) modele(d, "create_message", m);
    return 0;
}

/* ---- devices, database files, filegroups ---- */

int32_t srv_delta_modify_device(cible_descripteur* d, ii* b, ii* m)
{
    return cible_tsql_delta_modify_device(d, b, m, A(d, "file", "size"));
}

int32_t srv_delta_database_file(cible_descripteur* d, ii* b, ii* m)
{
    const cible_delta* e = courante(d);
    if (!e) return 1;
    ii groupe{};
    if (e->statut == CIBLE_DELTA_CREER) {
        switch (place_de(d, d->db, m, &groupe)) {
        case place::donnees: modele(d, "add_db_data_file", m); return 0;
        case place::journal: modele(d, "add_db_log_file", m); return 0;
        case place::groupe: {
            /* A filegroup created or removed by this script takes its files with it. */
            cible_delta g{};
            if (entree_de(d, CIBLE_STOGROUP, groupe.objet, false, &g) && g.statut != CIBLE_DELTA_MODIFIER) return 0;
            modele(d, "add_db_file_to_filegroup", m);
            return 0;
        }
        case place::groupe_autre: return 0;
        case place::aucune: return 1;
        }
    }
    static const char* const GABARITS[3][4] = {
        {"rem_db_data_file_size", "mod_db_data_file_size", "mod_db_data_file_maxsize", "mod_db_data_file_growth"},
        {"rem_db_log_file_size", "mod_db_log_file_size", "mod_db_log_file_maxsize", "mod_db_log_file_growth"},
        {"rem_db_group_file_size", "mod_db_group_file_size", "mod_db_group_file_maxsize", "mod_db_group_file_growth"},
    };
    bool detruire = e->statut == CIBLE_DELTA_DETRUIRE;
    place p = place_de(d, detruire ? d->phys_db : d->db, detruire ? b : m, &groupe);
    int rang = p == place::donnees ? 0 : p == place::journal ? 1 : p == place::groupe ? 2 : -1;
    if (rang < 0) return 1;
    const char* const* g = GABARITS[rang];
    if (detruire) {
        cible_delta x{};
        if (rang == 2 && entree_de(d, -1, groupe.objet, true, &x) && (x.genre != CIBLE_STOGROUP || x.statut == CIBLE_DELTA_DETRUIRE))
            return 1;
        base(d, g[0], b);
        return 0;
    }
    bool ecrit = false;
    const uint32_t bits[3] = {0x1, 0x80, 0x100};
    for (int i = 0; i < 3; ++i)
        if (e->bits & bits[i]) {
            modele(d, g[i + 1], m);
            ecrit = true;
        }
    /* Another change of a file (its path, its name) has no statement: the host reports it. */
    return ecrit ? 0 : 1;
}

int32_t srv_delta_database_filegroup(cible_descripteur* d, ii* b, ii* m)
{
    const cible_delta* e = courante(d);
    if (!e || e->statut == CIBLE_DELTA_MODIFIER) return 1;
    bool creer = e->statut == CIBLE_DELTA_CREER;
    bd_base* db = creer ? d->db : d->phys_db;
    ii* g = creer ? m : b;
    ii x{};
    if (!lie(db, g, A(d, "stogroup", "le_filegroup_db"), &x)) return 1;
    if (creer) modele(d, "add_db_filegroup", g);
    else base(d, "rem_db_filegroup", g);
    return 0;
}
