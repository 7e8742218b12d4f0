/*
** targets/syb/syb_synchro.cpp  --  qor_syb's part in a synchronisation script
**
** Sybase cannot drop a column: when the user asks for it, a table that
** loses columns is rebuilt through a temporary table, its data migrated,
** and what depends on it (its keys, indexes, checks, triggers, and the
** foreign keys of other tables that refer to it) is created again rather
** than altered.  The other callbacks choose the templates of the changes
** the kind rows cannot say: devices that grow, partitions, defaults and
** rules to rebind, user messages and the constraints they are bound to.
**
** A callback answers 0 when it wrote the entry, 1 when the host goes on
** with the kind row's templates.
**
** Interface (syb_int.h):  syb_delta_*
*/
#include "targets/syb/syb_int.h"

#include "platform/base/vec.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

/* What a table rebuild pairs: the model's table, then the database's. */
struct table_recreee {
    ii modele;
    ii base;
};

ii occ(db_objet o)
{
    ii x{};
    ii_poser(&x, o);
    return x;
}

const meta_attr* A(cible_descripteur* d, const char* c, const char* a)
{
    return bd_pmattr_from_nom_tf(d->ctx, c, a, bd_tool_filter(d->ctx));
}

uint32_t nb(cible_descripteur* d) { return d->delta_list ? vec_get_nb(d->ctx, d->delta_list) : 0; }
cible_delta entree(cible_descripteur* d, uint32_t i)
{
    cible_delta e{};
    vec_trf(d->ctx, d->delta_list, i, &e);
    return e;
}
const cible_delta* courante(cible_descripteur* d) { return static_cast<const cible_delta*>(d->delta_current); }

/* A template on the model's occurrence, or on the database's. */
void modele(cible_descripteur* d, const char* gabarit, ii* o) { templ_exec(&d->templ, &d->out, gabarit, d->db, o, 0, d, 0); }
void base(cible_descripteur* d, const char* gabarit, ii* o) { templ_exec(&d->templ, &d->out, gabarit, d->phys_db, o, 0, d, 0); }

bool colonne_nouvelle(cible_descripteur* d, db_objet o)
{
    syb_descripteur* sd = syb_de(d);
    uint32_t n = sd->colonnes_non_migrees ? vec_get_nb(d->ctx, sd->colonnes_non_migrees) : 0;
    for (uint32_t i = 0; i < n; ++i)
        if (static_cast<const ii*>(vec_get_ptr(d->ctx, sd->colonnes_non_migrees, i))->objet == o) return true;
    return false;
}

int32_t table_recreee_indice(cible_descripteur* d, db_objet modele_table)
{
    syb_descripteur* sd = syb_de(d);
    uint32_t n = sd->tables_a_recreer ? vec_get_nb(d->ctx, sd->tables_a_recreer) : 0;
    for (uint32_t i = 0; i < n; ++i)
        if (static_cast<const table_recreee*>(vec_get_ptr(d->ctx, sd->tables_a_recreer, i))->modele.objet == modele_table)
            return int32_t(i);
    return -1;
}

/* The entry whose model occurrence is `o`, or -1. */
int32_t entree_du_modele(cible_descripteur* d, db_objet o)
{
    for (uint32_t i = 0; o && i < nb(d); ++i)
        if (entree(d, i).modele == o) return int32_t(i);
    return -1;
}

/* The model's table paired with a database table: the table entry that holds both. */
ii table_du_modele(cible_descripteur* d, const ii& table_base)
{
    for (uint32_t i = 0; i < nb(d); ++i) {
        cible_delta e = entree(d, i);
        if (e.genre == CIBLE_TABLE && e.base == table_base.objet && e.modele) return occ(e.modele);
    }
    return ii{};
}

/* The table's primary key: the combination of category 0 and key number 0. */
bool cle_primaire(cible_descripteur* d, bd_base* db, const ii& table, ii* cle)
{
    const syb_meta& m = syb_de(d)->m;
    for (const ii& k : cible_voisins(db, &table, m.table_les_combinaison)) {
        bool nc = true, nn = true;
        uint32_t c = cible_entier(db, &k, m.combinaison_categorie, &nc), n = cible_entier(db, &k, m.combinaison_no_cle, &nn);
        if (!nc && !nn && c == 0 && n == 0) {
            *cle = k;
            return true;
        }
    }
    return false;
}

/* The rule (default) of a model or database occurrence through `lien`. */
bool lie(bd_base* db, ii* o, const meta_attr* lien, ii* sortie) { return o && !ii_est_nul(o) && cible_joindre(db, o, lien, sortie); }

/* Rebinding of a rule or a default: `domaine_lien` is the domain's link to such an object. */
void relier(cible_descripteur* d, ii* b, ii* m, const meta_attr* lien, const meta_attr* domaine_lien, const meta_attr* les_projet,
            const char* lier, const char* delier)
{
    const syb_meta& k = syb_de(d)->m;
    ii objet{}, ancien{};
    if (lie(d->db, m, lien, &objet)) {
        /* A column of a domain that has one is bound to the domain's until it is unbound. */
        ii dom{}, du_domaine{};
        bool par_domaine = ii_to_pmcomp(d->db, m->objet) == k.colonne && cible_joindre(d->db, m, k.colonne_le_domaine, &dom) &&
                           cible_joindre(d->db, &dom, domaine_lien, &du_domaine);
        if (lie(d->phys_db, b, lien, &ancien) || par_domaine) base(d, delier, b);
        modele(d, lier, m);
        return;
    }
    if (!lie(d->phys_db, b, lien, &ancien)) return;
    /* An object the project no longer has is dropped with its bindings. */
    const meta_comp* c = ii_to_pmcomp(d->phys_db, ancien.objet);
    if (!c) return;
    const meta_attr* nom_code = A(d, c->nom, "nom_code");
    std::string nom = cible_texte(d->phys_db, &ancien, nom_code);
    for (const ii& x : cible_voisins(d->db, &d->project_ii, les_projet))
        if (!nom.empty() && cible_texte(d->db, &x, nom_code) == nom) {
            base(d, delier, b);
            return;
        }
}

}  // namespace

/* ---- around the script ---- */

void syb_delta_before_gen(cible_descripteur* d)
{
    if (syb_de(d)->recreer_tables) syb_delta_before_gen_process_dropped_columns(d);
}

void syb_delta_after_gen(cible_descripteur* d)
{
    syb_descripteur* sd = syb_de(d);
    if (sd->tables_a_recreer) vec_liberer(d->ctx, sd->tables_a_recreer);
    if (sd->colonnes_non_migrees) vec_liberer(d->ctx, sd->colonnes_non_migrees);
    sd->tables_a_recreer = sd->colonnes_non_migrees = 0;
}

int32_t syb_delta_before_gen_process_dropped_columns(cible_descripteur* d)
{
    syb_descripteur* sd = syb_de(d);
    contexte_module* ctx = d->ctx;
    if (!sd->tables_a_recreer) vec_allouer(ctx, &sd->tables_a_recreer, 0, sizeof(table_recreee), 0, 0);
    if (!sd->colonnes_non_migrees) vec_allouer(ctx, &sd->colonnes_non_migrees, 0, sizeof(ii), 0, 0);
    for (int32_t i = int32_t(nb(d)) - 1; i >= 0; --i) {
        cible_delta e = entree(d, uint32_t(i));
        if (e.genre == CIBLE_COLONNE && e.statut == CIBLE_DELTA_CREER) {
            ii c = occ(e.modele);
            vec_inserer(ctx, sd->colonnes_non_migrees, -1, &c);
        }
    }
    bd_base* db = d->db;
    const syb_meta& m = sd->m;
    for (int32_t i = int32_t(nb(d)) - 1; i >= 0; --i) {
        if (uint32_t(i) >= nb(d)) continue;
        cible_delta e = entree(d, uint32_t(i));
        if (e.genre != CIBLE_COLONNE || e.statut != CIBLE_DELTA_DETRUIRE) continue;
        ii col_base = occ(e.base), table_base{};
        if (!cible_joindre(d->phys_db, &col_base, A(d, "colonne", "le_table"), &table_base)) continue;
        ii table = table_du_modele(d, table_base);
        if (ii_est_nul(&table) || table_recreee_indice(d, table.objet) >= 0) continue;
        table_recreee t{table, table_base};
        vec_inserer(ctx, sd->tables_a_recreer, -1, &t);
        /* What the new table is created with needs no entry of its own. */
        std::vector<db_objet> colonnes, cles, index, autres;
        for (const ii& c : cible_voisins(db, &table, m.table_les_colonne)) colonnes.push_back(c.objet);
        for (const ii& k : cible_voisins(db, &table, m.table_les_combinaison)) {
            cles.push_back(k.objet);
            ii x{};
            if (cible_joindre(db, &k, A(d, "combinaison", "le_index"), &x)) index.push_back(x.objet);
        }
        for (const char* l : {"les_contrainte", "les_action", "les_part"})
            for (const ii& x : cible_voisins(db, &table, A(d, "table", l))) autres.push_back(x.objet);
        auto dans = [](const std::vector<db_objet>& v, db_objet x) { return x && std::find(v.begin(), v.end(), x) != v.end(); };
        for (int32_t j = int32_t(nb(d)) - 1; j >= 0; --j) {
            cible_delta x = entree(d, uint32_t(j));
            bool enlever = (x.genre == CIBLE_COLONNE && x.statut <= CIBLE_DELTA_MODIFIER && dans(colonnes, x.modele)) ||
                           (x.genre >= CIBLE_CLE_PRIMAIRE && x.genre <= CIBLE_CLE_ETRANGERE && dans(cles, x.modele)) ||
                           (x.genre == CIBLE_INDEX && dans(index, x.modele)) ||
                           ((x.genre == CIBLE_CHECK || x.genre == CIBLE_TRIGGER || x.genre == CIBLE_PARTITION) && dans(autres, x.modele));
            if (!enlever) continue;
            vec_enlever(ctx, d->delta_list, uint32_t(j));
            if (j < i) --i;
        }
    }
    uint32_t n = vec_get_nb(ctx, sd->tables_a_recreer);
    for (uint32_t i = 0; i < n; ++i) {
        table_recreee t = *static_cast<const table_recreee*>(vec_get_ptr(ctx, sd->tables_a_recreer, i));
        cible_delta nouvelle{t.modele.objet, t.base.objet, CIBLE_DELTA_CREER, CIBLE_TABLE, 0, 0, 1};
        int32_t k = entree_du_modele(d, t.modele.objet);
        if (k >= 0) vec_enlever(ctx, d->delta_list, uint32_t(k));
        vec_inserer(ctx, d->delta_list, -1, &nouvelle);
        syb_delta_recreate_fks(d, &t.modele);
    }
    return 0;
}

void syb_delta_recreate_fks(cible_descripteur* d, const ii* table_modele)
{
    bd_base* db = d->db;
    const syb_meta& m = syb_de(d)->m;
    ii pk{};
    if (!cle_primaire(d, db, *table_modele, &pk)) return;
    std::vector<ii> cles = {pk};
    for (const ii& k : cible_voisins(db, &pk, A(d, "combinaison", "les_combinaison_cv"))) cles.push_back(k);
    for (const ii& k : cles) {
        if (k.objet == pk.objet && cible_entier(db, &k, m.combinaison_categorie) != 1) continue;
        if (entree_du_modele(d, k.objet) >= 0) continue;
        ii table{};
        if (!cible_joindre(db, &k, m.combinaison_le_table, &table)) continue;
        int32_t t = entree_du_modele(d, table.objet);
        if (t >= 0) {
            cible_delta e = entree(d, uint32_t(t));
            /* A new or rebuilt table is created with its keys. */
            if (e.genre != CIBLE_TABLE || e.statut == CIBLE_DELTA_CREER) continue;
        }
        cible_delta fk{k.objet, 0, CIBLE_DELTA_CREER, CIBLE_CLE_ETRANGERE, 0, 0, 0};
        vec_inserer(d->ctx, d->delta_list, -1, &fk);
    }
}

/* ---- tables ---- */

void syb_delta_drop_child_fk(cible_descripteur* d, ii* table_base)
{
    const syb_meta& m = syb_de(d)->m;
    ii pk{};
    if (!table_base || !cle_primaire(d, d->phys_db, *table_base, &pk)) return;
    for (ii k : cible_voisins(d->phys_db, &pk, A(d, "combinaison", "les_combinaison_cv")))
        if (cible_entier(d->phys_db, &k, m.combinaison_categorie) == 1) base(d, "alt_drop_fk_cons", &k);
}

void syb_delta_temp_table(cible_descripteur* d, ii*, ii* modele_table)
{
    if (!modele_table || ii_est_nul(modele_table)) return;
    int32_t i = table_recreee_indice(d, modele_table->objet);
    if (i < 0) return;
    syb_descripteur* sd = syb_de(d);
    table_recreee t = *static_cast<const table_recreee*>(vec_get_ptr(d->ctx, sd->tables_a_recreer, uint32_t(i)));
    bool identite = false, migrable = true;
    for (const ii& c : cible_voisins(d->db, modele_table, sd->m.table_les_colonne)) {
        bool nul = true;
        if (cible_entier(d->db, &c, A(d, "colonne", "identite"), &nul) == 1 && !nul) identite = true;
        if (colonne_nouvelle(d, c.objet) && cible_entier(d->db, &c, sd->m.colonne_null_poss) == 0) migrable = false;
    }
    modele(d, "create_temp_table", modele_table);
    if (!migrable) {
        modele(d, "no_migr_col_notnull", modele_table);
        return;
    }
    syb_delta_drop_child_fk(d, &t.base);
    modele(d, "drop_and_recreate_table", modele_table);
    if (identite) modele(d, "identity_insert_on", modele_table);
    modele(d, "migrate_data", modele_table);
    if (identite) modele(d, "identity_insert_off", modele_table);
}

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
    const syb_meta& k = syb_de(d)->m;
    relier(d, b, m, lien, syb_de(d)->mp.domaine_le_rule, k.projet_les_rule, "bind_rule", "unbind_rule");
}

void syb_delta_modify_bind_default(cible_descripteur* d, ii* b, ii* m, const meta_attr* lien)
{
    const syb_meta& k = syb_de(d)->m;
    relier(d, b, m, lien, k.domaine_le_defaut, k.projet_les_defaut, "bind_default", "unbind_default");
}

int32_t syb_delta_modify_domain(cible_descripteur* d, ii* b, ii* m)
{
    syb_descripteur* sd = syb_de(d);
    const syb_meta& k = sd->m;
    const cible_delta* e = courante(d);
    if (!e) return 0;
    if (e->statut == CIBLE_DELTA_MODIFIER) {
        if (e->bits & 0x8) syb_delta_modify_bind_rule(d, b, m, sd->mp.domaine_le_rule);
        if (e->bits & 0x20) syb_delta_modify_bind_default(d, b, m, k.domaine_le_defaut);
    } else if (e->statut == CIBLE_DELTA_CREER) {
        modele(d, "create_user_type", m);
        ii x{};
        if (sd->synchro && lie(d->db, m, sd->mp.domaine_le_rule, &x)) modele(d, "bind_rule", m);
        if (sd->synchro && lie(d->db, m, k.domaine_le_defaut, &x)) modele(d, "bind_default", m);
    } else {
        base(d, "drop_user_type", b);
    }
    return 0;
}

void syb_delta_bind_templ(cible_descripteur* d, ii* objet_base, const meta_attr* les_domaine, const meta_attr* les_colonne,
                          const char* gabarit)
{
    for (const meta_attr* l : {les_domaine, les_colonne})
        for (ii o : cible_voisins(d->phys_db, objet_base, l)) base(d, gabarit, &o);
}

void syb_delta_drop_rule(cible_descripteur* d, ii* b)
{
    const syb_meta& k = syb_de(d)->m;
    syb_delta_bind_templ(d, b, k.rule_les_domaine, k.rule_les_colonne, "unbind_rule");
    base(d, "drop_rule", b);
}

void syb_delta_drop_default(cible_descripteur* d, ii* b)
{
    const syb_meta& k = syb_de(d)->m;
    syb_delta_bind_templ(d, b, k.defaut_les_domaine, k.defaut_les_colonne, "unbind_default");
    base(d, "drop_default", b);
}

namespace {

int32_t regle_ou_defaut(cible_descripteur* d, ii* b, ii* m, void (*detruire)(cible_descripteur*, ii*), const char* creer,
                        const meta_attr* les_domaine, const meta_attr* les_colonne, const char* lier)
{
    const cible_delta* e = courante(d);
    if (!e) return 0;
    if (e->statut == CIBLE_DELTA_CREER) {
        modele(d, creer, m);
    } else if (e->statut == CIBLE_DELTA_DETRUIRE) {
        detruire(d, b);
    } else {
        detruire(d, b);
        modele(d, creer, m);
        syb_delta_bind_templ(d, b, les_domaine, les_colonne, lier);
    }
    return 0;
}

}  // namespace

int32_t syb_delta_rule(cible_descripteur* d, ii* b, ii* m)
{
    const syb_meta& k = syb_de(d)->m;
    return regle_ou_defaut(d, b, m, syb_delta_drop_rule, "create_rule", k.rule_les_domaine, k.rule_les_colonne, "bind_rule");
}

int32_t syb_delta_default(cible_descripteur* d, ii* b, ii* m)
{
    const syb_meta& k = syb_de(d)->m;
    return regle_ou_defaut(d, b, m, syb_delta_drop_default, "create_default", k.defaut_les_domaine, k.defaut_les_colonne,
                           "bind_default");
}

/* ---- devices, constraints, messages ---- */

int32_t syb_delta_modify_device(cible_descripteur* d, ii* b, ii* m)
{
    const cible_delta* e = courante(d);
    if (!e || e->statut != CIBLE_DELTA_MODIFIER || !(e->bits & 0x1) || !m || !b) return 1;
    const meta_attr* taille = syb_de(d)->mp.file_size;
    bool nul = true;
    uint32_t nouvelle = cible_entier(d->db, m, taille, &nul);
    uint32_t ancienne = cible_entier(d->phys_db, b, taille);
    if (nul || nouvelle <= ancienne) return 1;
    std::string hausse = std::to_string(nouvelle - ancienne);
    const char* args[1] = {hausse.c_str()};
    templ_exec_v(&d->templ, &d->out, "modify_device", d->phys_db, b, 0, d, 1, args);
    return 1;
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
