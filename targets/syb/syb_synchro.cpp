/*
** targets/syb/syb_synchro.cpp  --  qor_syb's part in a synchronisation script
**
** Sybase cannot drop a column: when the user asks for it, a table that
** loses columns is rebuilt through a temporary table (the rebuild is
** SQL Server's, in targets/common/cible_tsql_synchro.cpp).  What is
** Sybase's own: partitions, a column's default replaced in place, a rule
** or default unbound from a column whose domain has one before the
** column's is bound, user messages bound to constraints.
**
** A callback answers 0 when it wrote the entry, 1 when the host goes on
** with the kind row's templates.
**
** Interface (syb_int.h):  syb_delta_*
*/
#include "targets/syb/syb_int.h"

#include <string>

namespace {

cible_tsql_synchro mots(cible_descripteur* d)
{
    syb_descripteur* sd = syb_de(d);
    return {sd->m, sd->synchro, sd->recreer_tables, sd->tables_a_recreer, sd->colonnes_non_migrees};
}

const cible_delta* courante(cible_descripteur* d) { return static_cast<const cible_delta*>(d->delta_current); }

void modele(cible_descripteur* d, const char* gabarit, ii* o) { cible_tsql_delta_modele(d, gabarit, o); }
void base(cible_descripteur* d, const char* gabarit, ii* o) { cible_tsql_delta_base(d, gabarit, o); }

bool lie(bd_base* db, ii* o, const meta_attr* lien, ii* sortie) { return o && !ii_est_nul(o) && cible_joindre(db, o, lien, sortie); }

}  // namespace

/* ---- around the script ---- */

void syb_delta_before_gen(cible_descripteur* d) { cible_tsql_delta_before_gen(d, mots(d)); }
void syb_delta_after_gen(cible_descripteur* d) { cible_tsql_delta_after_gen(d, mots(d)); }
int32_t syb_delta_before_gen_process_dropped_columns(cible_descripteur* d) { return cible_tsql_delta_colonnes_perdues(d, mots(d)); }
void syb_delta_recreate_fks(cible_descripteur* d, const ii* table_modele) { cible_tsql_delta_recreate_fks(d, mots(d), table_modele); }

/* ---- tables ---- */

void syb_delta_drop_child_fk(cible_descripteur* d, ii* table_base) { cible_tsql_delta_drop_child_fk(d, mots(d), table_base); }
void syb_delta_temp_table(cible_descripteur* d, ii*, ii* modele_table) { cible_tsql_delta_temp_table(d, mots(d), modele_table); }

int32_t syb_delta_gen_table(cible_descripteur* d, ii* b, ii* m)
{
    syb_descripteur* sd = syb_de(d);
    if (sd->recreer_tables) syb_delta_temp_table(d, b, m);
    const cible_delta* e = courante(d);
    if (!e) return 1;
    const meta_attr* parts = sd->mp.table_nb_partitions;
    if (e->statut == CIBLE_DELTA_MODIFIER && (e->bits & 0x100) && m && b) {
        bool modele_nul = cible_nul(d->db, m, parts), base_nul = cible_nul(d->phys_db, b, parts);
        if (!modele_nul && base_nul) modele(d, "add_table_part", m);
        else if (modele_nul && !base_nul) modele(d, "unpart_table", m);
        else if (!modele_nul && !base_nul) modele(d, "modify_table_part", m);
    } else if (e->statut == CIBLE_DELTA_DETRUIRE && b && !ii_est_nul(b) && !cible_nul(d->phys_db, b, parts)) {
        base(d, "unpart_table", b);
    }
    return 1;
}

/* ---- columns, domains, rules, defaults ---- */

int32_t syb_delta_modify_col_def(cible_descripteur* d, ii* b, ii* m)
{
    syb_descripteur* sd = syb_de(d);
    const syb_meta& k = sd->m;
    const cible_delta* e = courante(d);
    if (!e) return 1;
    if (e->statut == CIBLE_DELTA_DETRUIRE && sd->recreer_tables) return 0;
    if (e->statut != CIBLE_DELTA_MODIFIER) return 1;
    if (e->bits & 0x2) {
        ii defaut{};
        if (lie(d->phys_db, b, k.colonne_le_defaut, &defaut)) base(d, "unbind_default", b);
        /* Written also for a default the model took away: the template says how the column loses it. */
        modele(d, "alt_tab_col_def", m);
        return 0;
    }
    if (e->bits & 0x80) modele(d, "col_is_null_poss", m);
    if (e->bits & 0x4) {
        syb_delta_modify_bind_rule(d, b, m, sd->mp.colonne_le_rule);
        return 0;
    }
    if (e->bits & 0x10) {
        syb_delta_modify_bind_default(d, b, m, k.colonne_le_defaut);
        return 0;
    }
    return 1;
}

void syb_delta_modify_bind_rule(cible_descripteur* d, ii* b, ii* m, const meta_attr* lien)
{
    cible_tsql_delta_relier(d, mots(d), b, m, lien, syb_de(d)->mp.domaine_le_rule, true);
}

void syb_delta_modify_bind_default(cible_descripteur* d, ii* b, ii* m, const meta_attr* lien)
{
    cible_tsql_delta_relier(d, mots(d), b, m, lien, syb_de(d)->m.domaine_le_defaut, false);
}

int32_t syb_delta_modify_domain(cible_descripteur* d, ii* b, ii* m)
{
    return cible_tsql_delta_modify_domain(d, mots(d), b, m, syb_de(d)->mp.domaine_le_rule, syb_delta_modify_bind_rule,
                                          syb_delta_modify_bind_default);
}

void syb_delta_bind_templ(cible_descripteur* d, ii* objet_base, const meta_attr* les_domaine, const meta_attr* les_colonne,
                          const char* gabarit)
{
    cible_tsql_delta_bind_templ(d, objet_base, les_domaine, les_colonne, gabarit);
}

void syb_delta_drop_rule(cible_descripteur* d, ii* b) { cible_tsql_delta_drop_rule(d, mots(d), b); }
void syb_delta_drop_default(cible_descripteur* d, ii* b) { cible_tsql_delta_drop_default(d, mots(d), b); }
int32_t syb_delta_rule(cible_descripteur* d, ii* b, ii* m) { return cible_tsql_delta_rule(d, mots(d), b, m); }
int32_t syb_delta_default(cible_descripteur* d, ii* b, ii* m) { return cible_tsql_delta_default(d, mots(d), b, m); }

/* ---- devices, constraints, messages ---- */

int32_t syb_delta_modify_device(cible_descripteur* d, ii* b, ii* m)
{
    return cible_tsql_delta_modify_device(d, b, m, syb_de(d)->mp.file_size);
}

int32_t syb_delta_modify_const(cible_descripteur* d, ii* b, ii* m)
{
    const cible_delta* e = courante(d);
    if (!e || e->statut != CIBLE_DELTA_MODIFIER || !(e->bits & 0x40)) return 1;
    const syb_meta& k = syb_de(d)->m;
    ii msg{}, ancien{};
    if (lie(d->db, m, syb_de(d)->mp.contrainte_le_msg_erreur, &msg)) {
        modele(d, "bind_message", m);
    } else if (lie(d->phys_db, b, syb_de(d)->mp.contrainte_le_msg_erreur, &ancien)) {
        /* A message the model dropped is dropped with its bindings; one it keeps is unbound here. */
        std::string numero = cible_texte(d->phys_db, &ancien, k.msg_erreur_numero);
        for (const ii& x : cible_voisins(d->db, &d->schema_ii, k.schema_les_msg_erreur))
            if (!numero.empty() && cible_texte(d->db, &x, k.msg_erreur_numero) == numero) {
                base(d, "unbind_message", b);
                break;
            }
    }
    return 1;
}

void syb_delta_drop_err_msg(cible_descripteur* d, ii* b)
{
    for (ii c : cible_voisins(d->phys_db, b, syb_de(d)->mp.msg_erreur_les_contrainte)) base(d, "unbind_message", &c);
    base(d, "drop_message", b);
}

int32_t syb_delta_err_msg(cible_descripteur* d, ii* b, ii* m)
{
    const cible_delta* e = courante(d);
    if (!e) return 0;
    if (e->statut == CIBLE_DELTA_CREER) {
        modele(d, "create_message", m);
    } else if (e->statut == CIBLE_DELTA_DETRUIRE) {
        syb_delta_drop_err_msg(d, b);
    } else {
        syb_delta_drop_err_msg(d, b);
        modele(d, "create_message", m);
        for (ii c : cible_voisins(d->phys_db, b, syb_de(d)->mp.msg_erreur_les_contrainte)) base(d, "bind_message", &c);
    }
    return 0;
}
