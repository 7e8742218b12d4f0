/*
** targets/ora/ora_synchro.cpp  --  qor_ora's part in a synchronisation script
**
** Oracle cannot drop a column in every version, nor change a column's
** type freely: before the script is written the library prunes the delta
** list and, when the user asked for it, rebuilds each table that loses
** columns through a temporary table (its keys, indexes, checks, triggers
** and partitions are then created with it, not altered).  Tables with
** LONG or nested-table columns cannot be copied that way and keep the
** column, with a message in the report.
**
** Interface (ora_int.h):  ora_delta_*, the comparisons of the synchro_cmp list
*/
#include "targets/ora/ora_int.h"

#include "platform/base/es.h"
#include "platform/base/sys_str.h"
#include "platform/base/val_types.h"
#include "platform/base/vec.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

/* A delta entry of the host's list (seven 32-bit words). */
using ora_delta = cible_delta;

enum : uint32_t { BIT_NOM = 0x40000000, BIT_COMMENTAIRE = 0x20000000, BIT_AUTRE = 0x80000000 };
constexpr uint32_t LISTE_TABLE = 21691, LISTE_COLONNE = 21695;

ii occ(db_objet o)
{
    ii x{};
    ii_poser(&x, o);
    return x;
}

const meta_attr* A(cible_descripteur* d, const char* c, const char* a) { return ora_attr(d->ctx, c, a); }

void rapport(cible_descripteur* d, uint32_t liste, uint32_t entree, const std::string& nom)
{
    char f[256] = "";
    sys_get_str_ind2(d->ctx, d->lib_handle, f, sizeof f, liste, entree);
    std::string t = f;
    size_t p = t.find("%0");
    if (p != std::string::npos) t.replace(p, 2, nom);
    p = t.find("$n");
    if (p != std::string::npos) t.erase(p, 2);
    t += "\n";
    es_ecrire_str(d->ctx, &d->synchro_report, t.c_str());
}

uint32_t nb(cible_descripteur* d) { return d->delta_list ? vec_get_nb(d->ctx, d->delta_list) : 0; }
ora_delta entree(cible_descripteur* d, uint32_t i)
{
    ora_delta e{};
    vec_trf(d->ctx, d->delta_list, i, &e);
    return e;
}

bool contient(contexte_module* ctx, hmem v, db_objet o)
{
    uint32_t n = v ? vec_get_nb(ctx, v) : 0;
    for (uint32_t i = 0; i < n; ++i)
        if (static_cast<const ii*>(vec_get_ptr(ctx, v, i))->objet == o) return true;
    return false;
}
void ajouter(contexte_module* ctx, hmem v, const ii& o) { vec_inserer(ctx, v, -1, &o); }

std::string sans_blancs(const std::string& t)
{
    std::string r;
    for (char c : t)
        if (!std::isspace(static_cast<unsigned char>(c))) r += c;
    return r;
}

void exec(cible_descripteur* d, const char* gabarit, bd_base* db, ii* o, int32_t nb_args = 0, const char* const* args = nullptr)
{
    if (templ_exists(&d->templ, gabarit)) templ_exec_v(&d->templ, &d->out, gabarit, db, o, 0, d, nb_args, args);
}

/* The column's value of the user-defined field "VQ CHECK NAME" (host word 196), "" when none. */
std::string nom_check(cible_descripteur* d, const ii* colonne)
{
    if (!colonne || ii_est_nul(colonne) || ii_est_nul(&d->check_name_cu) || !d->phys_db) return {};
    bd_valeur v{};
    if (!bd_cu_get_valeur(d->phys_db, colonne, &d->check_name_cu, &v)) return {};
    std::string t = cible_texte_valeur(d->ctx, &v, nullptr);
    bd_mem_incr_decr(d->ctx, &v, 0);
    return t;
}

/* The model's table paired with a database table: the comparison leaves the counterpart of every
** database occurrence in its scratch word; without it, a table entry that holds both. */
ii table_du_modele(cible_descripteur* d, const ii& table_base)
{
    uint32_t info = bd_pii_get_info(d->phys_db, &table_base);
    if (info && info != table_base.objet && ii_to_pmcomp(d->db, info) == ora_comp(d->ctx, "table")) return occ(info);
    for (uint32_t j = 0; j < nb(d); ++j) {
        ora_delta t = entree(d, j);
        if (t.genre == CIBLE_TABLE && t.base == table_base.objet && t.modele) return occ(t.modele);
    }
    return ii{};
}

}  // namespace

int32_t ora_delta_before_gen(cible_descripteur* d)
{
    ora_descripteur* o = ora_de(d);
    contexte_module* ctx = d->ctx;
    for (int32_t i = int32_t(nb(d)) - 1; i >= 0; --i) {
        ora_delta e = entree(d, uint32_t(i));
        if (e.genre != CIBLE_CHECK || e.statut != 0) continue;
        ii check = occ(e.modele), col{};
        if (!cible_joindre(d->db, &check, A(d, "contrainte", "le_colonne"), &col)) continue;
        for (uint32_t j = 0; j < nb(d); ++j) {
            ora_delta c = entree(d, j);
            if (c.genre == CIBLE_COLONNE && c.statut == 0 && c.modele == col.objet) {
                vec_enlever(ctx, d->delta_list, uint32_t(i));
                break;
            }
        }
    }
    if (d->options2 & 0x100) o->synchro_tab_comment = 1;
    if (d->options2 & 0x200) o->synchro_col_comment = 1;
    if (d->options2 & 0x400) o->synchro_tab_phys_attr = 1;
    return o->recreate_tables ? ora_delta_before_gen_process_dropped_columns(d) : 0;
}

int32_t ora_delta_before_gen_process_dropped_columns(cible_descripteur* d)
{
    ora_descripteur* o = ora_de(d);
    contexte_module* ctx = d->ctx;
    if (!o->recreated_tables) vec_allouer(ctx, &o->recreated_tables, 0, sizeof(ii), 0, 0);
    if (!o->new_columns) vec_allouer(ctx, &o->new_columns, 0, sizeof(ii), 0, 0);
    for (int32_t i = int32_t(nb(d)) - 1; i >= 0; --i) {
        ora_delta e = entree(d, uint32_t(i));
        if (e.genre == CIBLE_COLONNE && e.statut == 0) ajouter(ctx, o->new_columns, occ(e.modele));
    }
    for (int32_t i = int32_t(nb(d)) - 1; i >= 0; --i) {
        if (uint32_t(i) >= nb(d)) continue;
        ora_delta e = entree(d, uint32_t(i));
        if (e.genre != CIBLE_COLONNE || e.statut != 2) continue;
        ii col_base = occ(e.base), table_base{};
        if (!cible_joindre(d->phys_db, &col_base, A(d, "colonne", "le_table"), &table_base)) continue;
        ii table = table_du_modele(d, table_base);
        if (ii_est_nul(&table) || contient(ctx, o->recreated_tables, table.objet)) continue;
        ajouter(ctx, o->recreated_tables, table);
        bool long_ = ora_delta_check_long_col(d, d->phys_db, &table_base) != 0;
        bool nested = ora_delta_check_nested_col(d, d->phys_db, &table_base) != 0;
        if (long_ || nested) {
            std::string nom = cible_texte(d->db, &table, A(d, "table", "nom_code"));
            if (!nom.empty()) {
                if (long_) rapport(d, LISTE_COLONNE, 2, nom);
                if (nested) rapport(d, LISTE_COLONNE, 1, nom);
            }
            continue;
        }
        /* What depends on the table is created with the new one. */
        std::vector<db_objet> dependants;
        bd_base* db = d->db;
        for (const ii& k : cible_voisins(db, &table, A(d, "table", "les_combinaison"))) {
            dependants.push_back(k.objet);
            ii x{};
            if (cible_joindre(db, &k, A(d, "combinaison", "le_index"), &x)) dependants.push_back(x.objet);
        }
        for (const char* l : {"les_contrainte", "les_action", "les_part"})
            for (const ii& x : cible_voisins(db, &table, A(d, "table", l))) dependants.push_back(x.objet);
        std::vector<db_objet> colonnes;
        for (const ii& c : cible_voisins(db, &table, A(d, "table", "les_colonne"))) colonnes.push_back(c.objet);
        auto dans = [](const std::vector<db_objet>& v, db_objet x) { return x && std::find(v.begin(), v.end(), x) != v.end(); };
        for (int32_t j = int32_t(nb(d)) - 1; j >= 0; --j) {
            ora_delta x = entree(d, uint32_t(j));
            bool enlever = (x.genre == CIBLE_COLONNE && x.statut <= 1 && dans(colonnes, x.modele))
                        || ((x.genre == 9 || (x.genre >= 12 && x.genre <= 15) || x.genre == 18 || x.genre == 20) && dans(dependants, x.modele))
                        || (x.genre == CIBLE_TABLE && x.modele == table.objet);
            if (!enlever) continue;
            vec_enlever(ctx, d->delta_list, uint32_t(j));
            if (j <= i) --i;
        }
        /* A table that changed in nothing but its columns has no entry of its own, and is rebuilt all the same. */
        ora_delta n{table.objet, 0, 0, CIBLE_TABLE, 0, 0, 1};
        vec_inserer(ctx, d->delta_list, -1, &n);
        ora_delta_recreate_fks(d, &table);
    }
    return 0;
}

int32_t ora_delta_gen_table(cible_descripteur* d, ii* base, ii* modele)
{
    if (ora_de(d)->recreate_tables) ora_delta_temp_table(d, base, modele);
    auto e = static_cast<const ora_delta*>(d->delta_current);
    if (e && e->statut == 1 && (e->bits & 0x1FFFFFFF)) {
        char nom[100] = "";
        if (auto f = cible_service<cs_ddl_occ_nom>(d, CS_DDL_OCC_NOM)) f(d, nom, int32_t(sizeof nom));
        if (e->bits & 0x1) rapport(d, LISTE_TABLE, 1, nom);
        if (e->bits & 0x2) rapport(d, LISTE_TABLE, 2, nom);
    }
    return 1;
}

void ora_delta_temp_table(cible_descripteur* d, ii*, ii* modele)
{
    ora_descripteur* o = ora_de(d);
    if (!modele || !contient(d->ctx, o->recreated_tables, modele->objet)) return;
    /* A table kept for its LONG or nested-table column is listed too, but only the rebuild's own entry
    ** renames it aside: renamed by another entry, it would never be created again. */
    auto e = static_cast<const ora_delta*>(d->delta_current);
    if (!e || !(e->flags & 0x1)) return;
    exec(d, "create_temp_table", d->db, modele);
    char texte[8] = "";
    int32_t migrer = ora_delta_check_not_null_col(d, modele) ? 0 : 1;
    bool_to_str(d->ctx, texte, &migrer);
    const char* args[1] = {texte};
    exec(d, "migrate_data", d->db, modele, 1, args);
}

int32_t ora_delta_gen_col(cible_descripteur* d, ii* base, ii* modele)
{
    auto e = static_cast<const ora_delta*>(d->delta_current);
    if (!e) return 1;
    if (e->statut == 2) {
        if (ora_de(d)->recreate_tables) return 0;
        if (d->dbms_id != ORA_ID_7 && d->dbms_id != 4) exec(d, "drop_col", d->phys_db, base);
        return 1;
    }
    char nom[241] = "";
    if (auto f = cible_service<cs_ddl_occ_nom>(d, CS_DDL_OCC_NOM)) f(d, nom, int32_t(sizeof nom));
    if (e->statut == 0) return 1;
    if (e->bits & BIT_NOM) return 2;
    /* The domain's check goes under the name the database gave it, kept when it was reversed;
    ** without one there is nothing to drop. */
    std::string contrainte = (e->bits & 0x1) ? nom_check(d, base) : std::string();
    if (!contrainte.empty()) {
        const char* args[1] = {contrainte.c_str()};
        exec(d, "drop_dom_check", d->phys_db, base, 1, args);
    }
    if (e->bits & (0x2 | BIT_AUTRE)) {
        auto type = cible_service<cs_templ_type_colonne>(d, CS_TEMPL_TYPE_COLONNE);
        if (ora_delta_check_lob_col(d, base)) {
            rapport(d, LISTE_COLONNE, 3, nom);
        } else if (type && type(d, d->db, modele) && type(d, d->phys_db, base)) {
            bool defaut = (e->bits & 0x2) != 0;
            bool meme_nul = cible_entier(d->db, modele, A(d, "colonne", "null_poss")) == cible_entier(d->phys_db, base, A(d, "colonne", "null_poss"));
            exec(d, !defaut && !meme_nul ? "modify_col4" : defaut && !meme_nul ? "modify_col" : !defaut ? "modify_col3" : "modify_col2", d->db, modele);
        } else {
            rapport(d, LISTE_COLONNE, 0, nom);
        }
    }
    if (e->bits & BIT_COMMENTAIRE) exec(d, "column_comment", d->db, modele);
    if (e->bits & 0x1) exec(d, "add_dom_check", d->db, modele);
    return 0;
}

int32_t ora_delta_gen_pk(cible_descripteur*, ii*, ii*) { return 1; }

int32_t ora_delta_check_not_null_col(cible_descripteur* d, const ii* table)
{
    ora_descripteur* o = ora_de(d);
    for (const ii& c : cible_voisins(d->db, table, A(d, "table", "les_colonne")))
        if (!cible_nul(d->db, &c, A(d, "colonne", "null_poss")) && cible_entier(d->db, &c, A(d, "colonne", "null_poss")) == 0
            && contient(d->ctx, o->new_columns, c.objet))
            return 1;
    return 0;
}

int32_t ora_delta_check_nested_col(cible_descripteur* d, bd_base* db, const ii* table)
{
    for (const ii& c : cible_voisins(db, table, A(d, "table", "les_colonne")))
        if (cible_entier(db, &c, A(d, "colonne", "nested_table")) && !cible_nul(db, &c, A(d, "colonne", "nom_stockage"))) return 1;
    return 0;
}

int32_t ora_delta_check_long_col(cible_descripteur* d, bd_base* db, const ii* table)
{
    for (const ii& c : cible_voisins(db, table, A(d, "table", "les_colonne"))) {
        std::string t = ora_type_colonne(db, &c);
        if (t == "LONG" || t == "LONG RAW") return 1;
    }
    return 0;
}

int32_t ora_delta_check_lob_col(cible_descripteur* d, const ii* colonne)
{
    std::string t = ora_type_colonne(d->phys_db, colonne);
    return t == "BLOB" || t == "CLOB" || t == "BFILE" || t == "NCLOB";
}

int32_t ora_delta_cmp_text(bd_base* db1, ii* o1, bd_base* db2, ii* o2, const meta_attr* a, void*)
{
    if (cible_nul(db1, o1, a) || cible_nul(db2, o2, a)) return 1;
    return sans_blancs(cible_texte(db1, o1, a)) != sans_blancs(cible_texte(db2, o2, a));
}

int32_t ora_delta_ignore_seq(bd_base*, ii*, bd_base*, ii*, const meta_attr*, void*) { return 0; }
int32_t ora_delta_ignore_tab_part(bd_base*, ii*, bd_base*, ii*, const meta_attr*, void*) { return 0; }

void ora_delta_recreate_fks(cible_descripteur* d, const ii* table)
{
    /* Foreign keys of other tables that reference the rebuilt one go again, when all their columns
    ** survive: the drop of the old table takes them away. */
    bd_base* db = d->db;
    for (const ii& k : cible_voisins(db, table, A(d, "table", "les_combinaison"))) {
        for (const ii& fk : cible_voisins(db, &k, A(d, "combinaison", "les_combinaison_cv"))) {
            bool garder = true;
            for (const ii& m : cible_voisins(db, &fk, A(d, "combinaison", "les_comb_coln"))) {
                ii c{};
                garder = garder && cible_joindre(db, &m, A(d, "comb_coln", "le_colonne"), &c);
            }
            if (!garder) continue;
            /* A new or rebuilt table is created with its keys (add_all_fks): queued again, the key would be added twice. */
            ii enfant{};
            cible_joindre(db, &fk, A(d, "combinaison", "le_table"), &enfant);
            ora_delta n{fk.objet, 0, 0, CIBLE_CLE_ETRANGERE, 0, 0, 0};
            bool deja = false;
            for (uint32_t i = 0; i < nb(d); ++i) {
                ora_delta x = entree(d, i);
                deja = deja || x.modele == fk.objet || (enfant.objet && x.modele == enfant.objet && x.statut == 0);
            }
            if (!deja) vec_inserer(d->ctx, d->delta_list, -1, &n);
        }
    }
}
