/*
** targets/db2m/db2_synchro.cpp  --  qor_db2m's part in a synchronisation script
**
** DB2 for MVS alters few attributes in place and drops no column.  Each
** changed physical attribute becomes one named ALTER template, or a line
** of the synchronisation report when the DB2 version or the object's
** partitioning does not allow it (a partitioned object's space attributes
** are altered partition by partition); a table that loses columns is
** dropped and created again, once per run of dropped columns.  A change
** that carries one of the host's re-create bits (30, 31) is left to the
** host.
**
** Interface (db2_int.h):  db2_delta_before_gen, db2_delta_gen_* (the kind rows' callbacks)
*/
#include "targets/db2m/db2_int.h"

#include "platform/base/es.h"
#include "platform/base/str_fmt.h"
#include "platform/base/sys_str.h"
#include "platform/base/vec.h"

#include <string>

namespace {

// Message list that message() reads. The entry numbers passed by the callbacks below are positions
// in this list, so the two must stay in step.
constexpr uint32_t LISTE_MESSAGES = 21691;
constexpr uint32_t RECREER = 0xC0000000u;   /* the host's bits 30 and 31 */

// Wraps a bare object identifier in the ii form that the navigation and template calls take.
ii occ(db_objet o)
{
    ii x{};
    ii_poser(&x, o);
    return x;
}

// The result is null when no change is current, so callers test it before reading a field.
const cible_delta* courant(const cible_descripteur* d) { return static_cast<const cible_delta*>(d->delta_current); }

/* The change bits of a modified object that the library handles, 0 when the host does. */
uint32_t bits_modifies(const cible_descripteur* d)
{
    const cible_delta* e = courant(d);
    // Zero covers several cases at once: no current change, a created or dropped object, or a
    // modification carrying bit 30 or 31. Callers can then test single bits without looking at the
    // status again.
    if (!e || e->statut != CIBLE_DELTA_MODIFIER || (e->bits & RECREER)) return 0;
    return e->bits;
}

std::string nom_objet(cible_descripteur* d)
{
    char nom[241] = "";
    // The name comes from a service of the host. If the host does not offer it, the buffer keeps
    // its initial empty string and the report line is written without a name.
    if (auto f = cible_service<cs_ddl_occ_nom>(d, CS_DDL_OCC_NOM)) f(d, nom, int32_t(sizeof nom));
    return nom;
}

void message(cible_descripteur* d, uint32_t entree, const std::string& nom)
{
    char format[512] = "";
    // The text is fetched by entry number and then used as a format with the object's name as its
    // one argument, so each entry used here must accept a single string.
    sys_get_str_ind2(d->ctx, d->lib_handle, format, sizeof format, LISTE_MESSAGES, entree);
    std::string t = str_fmt_texte(d->ctx, format, nom.c_str());
    es_ecrire_str(d->ctx, &d->synchro_report, t.c_str());
}

/* A named template on the model object, with no extra argument, one null, or texts. */
void gabarit(cible_descripteur* d, const char* nom, ii* modele, int32_t nb = 0, const char* const* args = nullptr)
{
    // A name with no template behind it is skipped silently, so a misspelt name yields no SQL and
    // no error. The text goes to d->out, the script, whereas message() writes to the report.
    if (templ_exists(&d->templ, nom)) templ_exec_v(&d->templ, &d->out, nom, d->db, modele, 0, d, nb, args);
}
void gabarit_nul(cible_descripteur* d, const char* nom, ii* modele)
{
    // Passes one argument whose value is null, which is different from passing none: the template
    // receives a count of 1.
    const char* args[1] = {nullptr};
    gabarit(d, nom, modele, 1, args);
}
void fin_instruction(cible_descripteur* d)
{
    std::string t = std::string(";") + str_fin_ligne();
    es_ecrire_str(d->ctx, &d->out, t.c_str());
}

size_t nb_parts(cible_descripteur* d, const ii* o, const char* notion)
{
    // Counts the partitions linked to a table space or index. Callers treat 2 or more as
    // partitioned, so an object with a single partition is altered as a whole.
    return cible_voisins(d->db, o, db2_attr(d->ctx, notion, "les_part")).size();
}

/* The space attributes of an object not partitioned: VCAT or storage group in one statement with
** the quantities and the erase rule, else one statement each. */
struct espace {
    // The first four names build the combined statement: stogrp opens it and the names ending in
    // 2, with the erase clause, continue it.
    const char* stogrp;
    const char* pqty2;
    const char* sqty2;
    const char* erase2;
    // These three are complete statements, each used alone when the storage group does not change.
    const char* pqty;
    const char* sqty;
    const char* erase;
    // Bit masks saying which change each template answers. They are fields because partitions
    // number their bits differently from table spaces and indexes: the primary quantity is 0x400
    // there and 0x10 on a partition.
    uint32_t b_vcat, b_stogrp, b_pqty, b_sqty, b_erase;
};
void attributs_espace(cible_descripteur* d, ii* modele, uint32_t b, const espace& e, int32_t nb = 0,
                      const char* const* args = nullptr)
{
    // For an index with b = 0x600 (storage group 0x200, primary quantity 0x400), this writes
    // alter_idx_stogrp, then index_pqty2, then one terminator, and the separate statements below
    // are skipped. With b = 0xC00 this block is skipped and two separate statements come out.
    if (b & (e.b_vcat | e.b_stogrp)) {
        gabarit(d, e.stogrp, modele, nb, args);
        // The continuation clauses get no extra arguments, because the opening template has
        // already received the object's name and partition number.
        if (b & e.b_pqty) gabarit(d, e.pqty2, modele);
        if (b & e.b_sqty) gabarit(d, e.sqty2, modele);
        if (b & e.b_erase) gabarit(d, e.erase2, modele);
        // The terminator is written here because only this point knows which clause was the last.
        fin_instruction(d);
    }
    if (!(b & e.b_stogrp)) {
        if (b & e.b_pqty) gabarit(d, e.pqty, modele, nb, args);
        if (b & e.b_sqty) gabarit(d, e.sqty, modele, nb, args);
        if (b & e.b_erase) gabarit(d, e.erase, modele, nb, args);
    }
}

/* The model table paired with the physical table of a dropped column. */
ii table_modele(cible_descripteur* d, const ii* colonne_base)
{
    ii table{}, r{};
    r.flags = II_NUL;
    // A dropped column exists only on the physical side, so its table is looked up in the physical
    // base when there is a separate one, otherwise in the model base.
    bd_base* phys = d->phys_db ? d->phys_db : d->db;
    if (!cible_joindre(phys, colonne_base, db2_attr(d->ctx, "colonne", "le_table"), &table)) return r;
    // The pairing information of the physical table gives the model object. Zero means no
    // counterpart, and the result then stays flagged null.
    uint32_t info = bd_pii_get_info(phys, &table);
    if (info) r = occ(info);
    return r;
}

}  // namespace

// Thins the change list before generation so that consecutive column drops on one table leave a
// single entry. db2_delta_gen_column rebuilds the table for each drop it sees, so without this
// step a table losing three columns in a row would be rebuilt three times.
void db2_delta_before_gen(cible_descripteur* d)
{
    contexte_module* ctx = d->ctx;
    if (!d->delta_list) return;
    bd_base* phys = d->phys_db ? d->phys_db : d->db;
    const meta_attr* le_table = db2_attr(ctx, "colonne", "le_table");
    db_objet retenue = 0;
    // Walking from the end keeps the remaining indexes valid when an entry is removed, and makes
    // the last drop of each run the one that survives.
    for (int32_t i = int32_t(vec_get_nb(ctx, d->delta_list)) - 1; i >= 0; --i) {
        cible_delta e{};
        vec_trf(ctx, d->delta_list, uint32_t(i), &e);
        // Other kinds of change are passed over without ending the run; only a drop on a different
        // table does that.
        if (e.genre != CIBLE_COLONNE || e.statut != CIBLE_DELTA_DETRUIRE) continue;
        ii col = occ(e.base), table{};
        if (!cible_joindre(phys, &col, le_table, &table)) continue;
        // For drops on T1, T1, T2, T1 in list order, the walk keeps the last T1, keeps T2, keeps
        // the second T1 and removes the first. T1 is thus rebuilt twice, once per run.
        if (table.objet != retenue) {
            retenue = table.objet;
            continue;
        }
        vec_enlever(ctx, d->delta_list, uint32_t(i));
    }
}

int32_t db2_delta_gen_column(cible_descripteur* d, ii* base, ii* modele)
{
    const cible_delta* e = courant(d);
    if (!e) return 1;
    if (e->statut == CIBLE_DELTA_DETRUIRE) {
        // The column comes from the physical side, but the templates need the model table, whose
        // definition no longer has the column. A table without a model counterpart is not
        // recreated.
        ii table = table_modele(d, base);
        if (!ii_est_nul(&table)) {
            gabarit(d, "drop_table", &table);
            gabarit(d, "create_table", &table);
        }
        return 1;
    }
    uint32_t b = bits_modifies(d);
    if (b & 0x2) gabarit_nul(d, "col_label", modele);
    if (b & 0x1) gabarit_nul(d, "col_comment", modele);
    return 1;
}

int32_t db2_delta_gen_table(cible_descripteur* d, ii*, ii* modele)
{
    uint32_t b = bits_modifies(d);
    // The array order is the order of the statements in the script, which is why 0x20 stands
    // before 0x10: the label is written before the comment.
    static const std::pair<uint32_t, const char*> ORDRE[] = {
        {0x1, "alter_tab_vproc"}, {0x2, "alter_tab_drop_restrict"}, {0x4, "alter_tab_audit"},
        {0x8, "alter_tab_dcapt"}, {0x20, "tab_label2"},            {0x10, "tab_comment2"},
    };
    for (const auto& [bit, nom] : ORDRE)
        if (b & bit) gabarit_nul(d, nom, modele);
    return 1;
}

int32_t db2_delta_gen_stogrp(cible_descripteur* d, ii*, ii* modele)
{
    if (bits_modifies(d) & 0x1) gabarit_nul(d, "alter_stogrp_passw", modele);
    return 1;
}

int32_t db2_delta_gen_db(cible_descripteur* d, ii*, ii* modele)
{
    uint32_t b = bits_modifies(d);
    if (b & 0x1) gabarit_nul(d, "alter_db_bpool", modele);
    if (b & 0x2) gabarit_nul(d, "alter_db_roshare", modele);
    if (b & 0x4) gabarit_nul(d, "alter_db_stogrp", modele);
    // One report line covers all three attributes, however many of them changed.
    if ((b & 0x7) && d->dbms_id == DB2_ID_V21) message(d, 22, nom_objet(d));
    return 1;
}

int32_t db2_delta_gen_index(cible_descripteur* d, ii*, ii* modele)
{
    uint32_t b = bits_modifies(d);
    // Leaves before the name, type and partitions are read when there is nothing to alter here,
    // including when the host recreates the index.
    if (!b) return 1;
    bool v4 = db2_v4_ou_plus(d->dbms_id);
    std::string nom = nom_objet(d);
    if (b & 0x1) gabarit(d, "alter_idx_bpool", modele);
    bool nul = true;
    uint32_t type = cible_entier(d->db, modele, db2_attr(d->ctx, "index", "type"), &nul);
    // The subpage and type changes share one statement at most. On an index whose type is null or
    // not 2, the subpage template runs and 0x2 gets no template of its own; on type 2, a subpage
    // change alone writes nothing.
    if (b & 0x4) {
        if (nul || type != 2) {
            gabarit(d, "alter_idx_subpage", modele);
            // The version check adds a report line and does not prevent the template from being
            // run. The same pattern applies to the other version checks in this file.
            if (!v4) message(d, 24, nom);
        } else if (b & 0x2) {
            gabarit(d, "alter_idx_type", modele);
            if (!v4) message(d, 23, nom);
        }
    } else if (b & 0x2) {
        gabarit(d, "alter_idx_type", modele);
        if (!v4) message(d, 23, nom);
    }
    if (b & 0x8) gabarit(d, "alter_idx_close", modele);
    if (b & 0x10) gabarit(d, "alter_idx_dpass", modele);
    if (nb_parts(d, modele, "index") >= 2) {
        if (b & 0x20) {
            gabarit(d, "alter_idx_erase", modele);
            return 1;
        }
        // Space attributes of a partitioned index are reported rather than altered: b = 0x140
        // gives messages 3 and 5 and no ALTER for those bits.
        static const std::pair<uint32_t, uint32_t> MESSAGES[] = {{0x40, 3}, {0x80, 4}, {0x100, 5}, {0x200, 6},
                                                                {0x400, 7}, {0x800, 8}, {0x1000, 9}};
        for (const auto& [bit, m] : MESSAGES)
            if (b & bit) message(d, m, nom);
        return 1;
    }
    if (b & 0x40) gabarit(d, "alter_idx_freepage", modele);
    if (b & 0x80) gabarit(d, "alter_idx_pctfree", modele);
    attributs_espace(d, modele, b,
                     {"alter_idx_stogrp", "index_pqty2", "index_sqty2", "index_erase", "alter_idx_pqty", "alter_idx_sqty",
                      "alter_idx_erase", 0x100, 0x200, 0x400, 0x800, 0x20});
    if (b & 0x1000) {
        gabarit(d, "alter_idx_gbpcache", modele);
        if (!v4) message(d, 28, nom);
    }
    if (b & 0x2000) {
        gabarit(d, "alter_idx_piecesize", modele);
        if (!db2_v5_ou_plus(d->dbms_id)) message(d, 31, nom);
    }
    return 1;
}

int32_t db2_delta_gen_tbsp(cible_descripteur* d, ii*, ii* modele)
{
    uint32_t b = bits_modifies(d);
    if (!b) return 1;
    bool v4 = db2_v4_ou_plus(d->dbms_id), v5 = db2_v5_ou_plus(d->dbms_id);
    std::string nom = nom_objet(d);
    if (b & 0x1) gabarit(d, "alter_tbsp_bpool", modele);
    if (b & 0x2) {
        gabarit(d, "alter_tbsp_lockmax", modele);
        if (!v4) message(d, 25, nom);
    }
    if (b & 0x4) gabarit(d, "alter_tbsp_locksize", modele);
    if (b & 0x8) gabarit(d, "alter_tbsp_close", modele);
    if (b & 0x10) gabarit(d, "alter_tbsp_dpass", modele);
    if (nb_parts(d, modele, "tablespace") >= 2) {
        if (b & 0x20) {
            gabarit(d, "alter_tbsp_erase", modele);
            return 1;
        }
        // Same mapping as for an index, with its own entries: b = 0x1080 on a partitioned table
        // space gives messages 11 and 16.
        static const std::pair<uint32_t, uint32_t> MESSAGES[] = {{0x40, 10}, {0x80, 11}, {0x100, 12}, {0x200, 13},
                                                                {0x400, 14}, {0x800, 15}, {0x1000, 16}, {0x2000, 17}};
        for (const auto& [bit, m] : MESSAGES)
            if (b & bit) message(d, m, nom);
        return 1;
    }
    if (b & 0x40) gabarit(d, "alter_tbsp_freepage", modele);
    if (b & 0x80) gabarit(d, "alter_tbsp_pctfree", modele);
    attributs_espace(d, modele, b,
                     {"alter_tbsp_stogrp", "tbsp_pqty2", "tbsp_sqty2", "tbsp_erase", "alter_tbsp_pqty", "alter_tbsp_sqty",
                      "alter_tbsp_erase", 0x100, 0x200, 0x400, 0x800, 0x20});
    if (b & 0x1000) {
        gabarit(d, "alter_tbsp_compress", modele);
        if (d->dbms_id == DB2_ID_V21) message(d, 26, nom);
    }
    if (b & 0x2000) {
        gabarit(d, "alter_tbsp_gbpcache", modele);
        if (!v4) message(d, 27, nom);
    }
    if (b & 0x4000) {
        gabarit(d, "alter_tbsp_lockpart", modele);
        if (!v5) message(d, 32, nom);
    }
    if (b & 0x8000) {
        gabarit(d, "alter_tbsp_maxrows", modele);
        if (!v5) message(d, 33, nom);
    }
    return 1;
}

int32_t db2_delta_gen_part(cible_descripteur* d, ii*, ii* modele)
{
    const cible_delta* e = courant(d);
    // The status is tested directly instead of through bits_modifies(), which returns 0 for a
    // re-create bit and would hide the case handled further down.
    if (!e || e->statut != CIBLE_DELTA_MODIFIER || !modele) return 1;
    contexte_module* ctx = d->ctx;
    bd_base* db = d->db;
    // 0 means the partition belongs to a table space, 1 to an index; anything greater has no
    // container to look for, and the join is not attempted.
    uint32_t choix = cible_entier(db, modele, db2_attr(ctx, "part", "choix"));
    bool espace_table = choix == 0;
    /* A table's partition (choix 2) has no container DB2 alters: reported as an index's of one partition. */
    ii conteneur{};
    bool trouve = choix <= 1 && cible_joindre(db, modele, db2_attr(ctx, "part", espace_table ? "le_tablespace" : "le_index"), &conteneur);
    const char* notion = espace_table ? "tablespace" : "index";
    size_t nb = trouve ? nb_parts(d, &conteneur, notion) : 0;
    if (!trouve || nb < 2) {
        const meta_attr* nc = db2_attr(ctx, "part", "nom_code");
        std::string nom = cible_nul(db, modele, nc) ? "????" : cible_texte(db, modele, nc);
        // Picks the reason: 19 for a table's partition, 20 or 21 when the table space or index is
        // not found, 18 or 19 when it has fewer than two partitions.
        message(d, choix > 1 ? 19 : !trouve ? (espace_table ? 20 : 21) : (espace_table ? 18 : 19), nom);
        return 1;
    }
    const meta_attr* nc = db2_attr(ctx, notion, "nom_code");
    std::string nom = cible_nul(db, &conteneur, nc) ? "????" : cible_texte(db, &conteneur, nc);
    bool nul = true;
    uint32_t n = cible_entier(db, modele, db2_attr(ctx, "part", "part_num"), &nul);
    // A partition without a number is written as 99, so the templates still receive a text.
    std::string numero = std::to_string(nul ? 99u : n);
    // A partition cannot be recreated alone, so its whole table space or index is dropped and
    // created again. The return matters: the new container already carries the model's attributes,
    // and no ALTER should follow.
    if (e->bits & RECREER) {
        gabarit(d, espace_table ? "drop_tbsp" : "drop_index", &conteneur);
        gabarit(d, espace_table ? "create_tbsp" : "create_index", &conteneur);
        return 1;
    }
    uint32_t b = e->bits;
    // These pointers refer to the two local strings, which must stay unchanged until the last
    // template has run.
    const char* args[2] = {nom.c_str(), numero.c_str()};
    // Chooses the table space or index form of a template and passes the container's name and the
    // partition number, in that order.
    auto alter = [&](uint32_t bit, const char* index, const char* table) {
        if (b & bit) gabarit(d, espace_table ? table : index, modele, 2, args);
    };
    alter(0x1, "alter_ipart_fpage", "alter_tpart_fpage");
    alter(0x2, "alter_ipart_pctfree", "alter_tpart_pctfree");
    attributs_espace(d, modele, b,
                     {espace_table ? "alter_tpart_stogrp" : "alter_ipart_stogrp", "part_pqty2", "part_sqty2", "part_erase",
                      espace_table ? "alter_tpart_pqty" : "alter_ipart_pqty", espace_table ? "alter_tpart_sqty" : "alter_ipart_sqty",
                      espace_table ? "alter_tpart_erase" : "alter_ipart_erase", 0x4, 0x8, 0x10, 0x20, 0x40},
                     2, args);
    if (b & 0x100) {
        gabarit(d, espace_table ? "alter_tpart_gbpcache" : "alter_ipart_gbpcache", modele, 2, args);
        if (!db2_v4_ou_plus(d->dbms_id)) message(d, 29, nom_objet(d));
    }
    // Compression is handled only for table space partitions; the bit is ignored on an index
    // partition.
    if (espace_table && (b & 0x80)) {
        gabarit(d, "alter_tpart_comp", modele, 2, args);
        if (d->dbms_id == DB2_ID_V21) message(d, 30, nom_objet(d));
    }
    return 1;
}
