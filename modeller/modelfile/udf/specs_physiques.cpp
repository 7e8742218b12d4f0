/*
** modeller/modelfile/udf/specs_physiques.cpp  --  a model brought down to what an older file format holds
**
** The older format knows neither the physical concepts nor the descriptors,
** presentation zones and action categories added since.  Before such a save
** the model loses them, its procedures return to the model, and a target's
** physical options may be kept as user-defined fields.  Everything happens
** in the save's transaction, which the caller rolls back once the file is
** written: the open model never sees it.
**
** Interface (udf_cibles.h):  specs_physiques_migrer
** Calls:      udf_arriere.cpp, udf_outils.cpp, modeller/modelfile (sub-schemas), modeller/tools/structures,
**             modeller/behaviour/dictionnaire (the project's one target system)
*/
#include "modeller/modelfile/udf/udf_cibles.h"
#include "modeller/modelfile/udf/udf_int.h"

#include "modeller/behaviour/dictionnaire/dictionnaire.h"
#include "modeller/modelfile/schema_op.h"
#include "modeller/shell/shell.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <iterator>

using namespace udfc;

namespace {

// Strips a model by editing its occurrences in place, driven partly by tables and partly by
// hand-written steps. Each table row names a component, the attributes to set to null and those to
// set to 0, and one pair of functions applies the rows across the project. Separate steps renumber
// presentation zones, simplify diagrams and move procedures to the model. The entry function fixes
// their order, which matters: diagrams rely on the zones already being renumbered, and physical
// options are offered for migration before they are wiped. The helpers take no base argument, so
// the current base must be set first.
struct remise {
    const char* comp;
    std::initializer_list<const char*> nuls;
    std::initializer_list<const char*> faux;
};

/* Descriptors later releases added. */
const remise g_ajouts[] = {
    {"domaine", {}, {"s_futuronly_def", "s_futuronly_rule", "s_user_type"}},
    {"repres_velq", {"s_acc_params_sous", "s_acc_params_super", "s_pmq_type"},
     {"s_acc_propag_sous", "s_acc_propag_super", "s_gen_colonne", "s_opt_itc_col_cop"}},
    {"diagramme", {"s_desc_col_extra", "s_desc_tab_extra"}, {"s_user_montre"}},
    {"contrainte", {}, {"not_for_replication", "est_differable", "est_differe"}},
    {"choix", {}, {"gen_colonne"}},
    {"colonne",
     {"allocate", "ccsid", "label", "label_heading", "le_tab_part", "nom_objet", "nom_stockage", "sequence_part",
      "system_name"},
     {"nested_table", "reference", "scope"}},
    {"combinaison", {}, {"est_differable", "est_differe"}},
    {"comb_coln", {}, {"use_in_part"}},
    {"connecteur", {}, {"est_par_trig"}},
    {"index", {"alteredts", "createdts", "gbpcache", "piecesize"},
     {"bitmap", "drop_existing", "filegroup_defaut", "global", "no_statistics", "padded", "where_not_null"}},
    {"table",
     {"alteredts", "categorie", "createdts", "dds_type", "encoding", "label", "le_tab_cols_stogrp", "le_tab_stogroup",
      "nb_partitions", "synonym", "system_name", "view_check"},
     {"drop_restrict", "filegroup_cols_defaut", "filegroup_defaut"}},
    {"zone", {"acces_by_vec", "gap", "gap_if_empty"}, {}},
    {"acces_zone", {"argument_extra"}, {}},
    {"procedure",
     {"deterministic", "external_lang", "external_name", "parametre", "parm_style", "result_sets", "specific_name",
      "sql_data_access"},
     {}},
};

/* Physical descriptors. */
const remise g_physiques[] = {
    {"domaine", {"le_domaine_logiq", "s_db2_subtype", "s_long_min", "s_val_defaut"}, {"s_case_senstv", "s_identite", "s_null_poss"}},
    {"contrainte", {"le_colonne"}, {}},
    {"colonne", {"identite", "gabarit", "le_procedure", "val_defaut"}, {"case_senstv", "identite"}},
    {"index",
     {"bufferpool", "degre", "dsetpass", "fillfactor", "freelists", "freepage", "initial_extnt", "initial_unit",
      "initrans", "instances", "leaffill", "maxextents", "maxtrans", "minextents", "next_extnt", "next_unit",
      "nonleaffill", "pctfree", "pctincrease", "row_dup_opt", "struct_type", "vcat"},
     {"abbreviated", "close", "defer", "degre_defaut", "erase", "ignor_dup_key", "instnc_defaut", "key_compress",
      "parallelisme", "persistence", "sorted_data", "word"}},
    {"table",
     {"audit", "data_capture", "degre", "dump_name", "fillfactor", "freelist_grp", "freelists", "initial_extnt",
      "initial_unit", "initrans", "instances", "le_procedure_edit", "le_procedure_valid", "leaffill", "lock_mode",
      "maxextents", "maxtrans", "minextents", "next_extnt", "next_unit", "nonleaffill", "objet_ident", "pathname",
      "pctfree", "pctincrease", "pctused", "struct_type", "type_fragment"},
     {"cache", "data_compress", "degre_defaut", "instnc_defaut", "journaling", "key_compress", "parallelisme"}},
    {"procedure", {"categorie", "constant_list", "le_procedure_su"}, {"dba_privilege", "est_fonction"}},
};

// Returns null when the component or the attribute is not found, and the callers here then skip
// that entry, so a name the meta-model lacks in a table or list has no effect and raises no
// message.
const meta_attr* attr_si(const char* c, const char* a)
{
    const meta_comp* comp = C(c);
    return comp ? bd_pmattr_from_nom_tf(qor_ctx(), comp, a, BD_FILTRE_TOUS) : nullptr;
}

// The occurrence must belong to the component the row names, since the attributes are looked up on
// r.comp and not on the component of o.
void remettre(const ii& o, const remise& r)
{
    for (const char* n : r.nuls)
        if (const meta_attr* a = attr_si(r.comp, n)) nul_ecrire(o, a);
    for (const char* n : r.faux)
        if (const meta_attr* a = attr_si(r.comp, n)) entier_ecrire(o, a, 0);
}

// Picks the way to reach the occurrences from the component name: domains through the project's
// own collection, schemas through the project's schema list, and the rest through a general search
// by component. A new row for another component therefore needs no code here as long as that
// search can find its occurrences.
void remettre_tout(const ii& projet, const remise* table, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        const remise& r = table[i];
        if (std::strcmp(r.comp, "domaine") == 0) {
            for (const ii& d : membres(projet, A("projet", "les_domaine"))) remettre(d, r);
        } else if (std::strcmp(r.comp, "repres_velq") == 0) {
            for (const ii& s : schemas(projet)) remettre(s, r);
        } else {
            for (const ii& o : occurrences(projet, r.comp)) remettre(o, r);
        }
    }
}

// The existence test makes a second destruction harmless: a list gathered earlier may still name
// an occurrence that has since gone, and a null reference is ignored as well.
void detruire(const ii& o)
{
    if (!ii_est_nul(&o) && bd_pii_existe(base(), &o)) bdut_detruire(base(), &o);
}

// Empties one collection of an owner by destroying its members; the owner stays. A collection the
// meta-model does not know is passed over through attr_si.
void detruire_membres(const ii& owner, const char* comp_owner, const char* coll)
{
    const meta_attr* a = attr_si(comp_owner, coll);
    if (!a) return;
    for (const ii& o : membres(owner, a)) detruire(o);
}

// Accesses go before the sub-zone that owns them, because they are reached through its collection,
// which can no longer be walked once the sub-zone is destroyed.
void sous_zone_detruire(const ii& sz)
{
    detruire_membres(sz, "sous_zone", "les_acces_sz");
    detruire(sz);
}

// Works from the bottom up for the same reason: sub-zones with their accesses, then the zone's
// direct accesses, then the zone itself.
void zone_detruire(const ii& z)
{
    for (const ii& sz : membres(z, A("zone", "les_sous_zone"))) sous_zone_detruire(sz);
    detruire_membres(z, "zone", "les_acces_zone");
    detruire(z);
}

uint32_t sequence(const ii& o, const char* comp) { return entier(o, A(comp, "sequence")); }

/* Step 2: the table zone keeps its name sub-zone, the column zone four, the index zone goes. */
void zones_ramener(const ii& modele)
{
    for (const ii& z : membres(modele, A("repres_velq", "les_zone"))) {
        const uint32_t s = sequence(z, "zone");
        if (s == 3) {
            zone_detruire(z);
            continue;
        }
        // Zones with other sequences keep their sub-zones as they are; zone 4 is renumbered later,
        // when the diagrams are treated.
        if (s != 1 && s != 2) continue;
        // Holds just the sub-zones moved into the temporary range, which are the ones the second
        // pass must bring back.
        std::vector<ii> gardes;
        for (const ii& sz : membres(z, A("zone", "les_sous_zone"))) {
            const uint32_t q = sequence(sz, "sous_zone");
            // In zone 1 only sub-zone 2 survives. In zone 2, sub-zones 1 and 6 upwards go, 2 to 5
            // are kept and renumbered, and 0 stays untouched.
            if (s == 1 ? q != 2 : (q == 1 || q >= 6)) {
                sous_zone_detruire(sz);
            } else if (s == 1 || q != 0) {
                /* Moved out of the way first: the zone's sub-zones are ordered by sequence. */
                entier_ecrire(sz, A("sous_zone", "sequence"), s == 1 ? 21 : q + 19);
                // A sub-zone 0 of zone 2 is not listed here: it was never shifted, and subtracting
                // 20 from its unsigned sequence would wrap round to a huge number.
                gardes.push_back(sz);
            }
        }
        // Closes the gap left by the destroyed sub-zones. In zone 2, sequences 2, 3, 4 and 5
        // became 21, 22, 23 and 24 above and end as 1, 2, 3 and 4; in zone 1, sequence 2 became 21
        // and ends as 1.
        for (const ii& sz : gardes) entier_ecrire(sz, A("sous_zone", "sequence"), sequence(sz, "sous_zone") - 20);
    }
}

/* Step 5: diagrams lose what later releases show. */
void diagrammes_ramener(const std::vector<ii>& collection)
{
    const meta_attr* montre[2] = {A("diagramme", "s_caract_montre"), A("diagramme", "s_colonne_caract")};
    // The row is the zone's sequence less one, tables for zone 1 and columns for zone 2. The first
    // entry of each row is the fallback used below.
    const meta_attr* noms[2][3] = {{A("table", "nom"), A("table", "alias"), A("table", "nom_code")},
                                   {A("colonne", "nom"), A("colonne", "alias"), A("colonne", "nom_code")}};
    for (const ii& s : collection)
        for (const ii& d : membres(s, A("repres_velq", "les_diagramme"))) {
            nul_ecrire(d, A("diagramme", "format_imp"));
            for (const meta_attr* a : montre) {
                // Values 0 to 2 and null are kept; a larger value, 3 for instance, falls back to
                // 0.
                bool sans = true;
                if (entier(d, a, &sans) > 2 && !sans) entier_ecrire(d, a, 0);
            }
            ii contenu{};
            // A diagram without contents has no zones to adjust, but its own attributes have
            // already been reset by this point.
            if (!lien(d, A("diagramme", "le_contenu"), &contenu)) continue;
            for (const ii& z : membres(contenu, A("contenu", "les_zone"))) {
                const uint32_t s_z = sequence(z, "zone");
                // Sequence 3 is free because zones_ramener has destroyed the zone that held it;
                // running this step first would leave two zones numbered 3, and both would then be
                // destroyed.
                if (s_z == 4) entier_ecrire(z, A("zone", "sequence"), 3);
                if (s_z != 1 && s_z != 2) continue;
                const meta_attr* const* n = noms[s_z - 1];
                for (const ii& sz : membres(z, A("zone", "les_sous_zone"))) {
                    // This is the sequence after renumbering: the sub-zone now numbered 1 was
                    // number 2 before zones_ramener ran.
                    if (sequence(sz, "sous_zone") != 1) continue;
                    for (const ii& r : membres(sz, A("sous_zone", "les_acces_sz"))) {
                        if (sequence(r, "acces_sz") != 1) continue;
                        // The argument holds the number of the attribute to display. Name, alias
                        // and code name are accepted; any other attribute is replaced by the name.
                        const uint32_t arg = entier(r, A("acces_sz", "argument"));
                        if (arg != n[0]->numero && arg != n[1]->numero && arg != n[2]->numero)
                            entier_ecrire(r, A("acces_sz", "argument"), n[0]->numero);
                    }
                }
            }
        }
}

/* Step 7: procedures of sub-schemas move up to the model under names it lacks. */
void procedures_remonter(const ii& modele, const std::vector<ii>& collection)
{
    for (const ii& s : collection) {
        // The model may be in its own collection, and its procedures are already where they
        // belong.
        if (s.objet == modele.objet) continue;
        for (const ii& p : membres(s, A("repres_velq", "les_procedure"))) {
            // The three names are checked independently, so a procedure may keep its alias and
            // code name while its name changes. A null name cannot clash and stays null.
            for (const char* n : {"nom", "alias", "nom_code"}) {
                bool sans = true;
                const std::string v = texte(p, A("procedure", n), &sans);
                if (sans) continue;
                bool pris = false;
                // The model's procedures are listed afresh for each name, so those moved up from
                // earlier schemas count as well: two sub-schemas that each hold a procedure "P" do
                // not both bring that name to the model.
                for (const ii& q : membres(modele, A("repres_velq", "les_procedure")))
                    pris = pris || texte(q, A("procedure", n)) == v;
                if (pris) texte_ecrire(p, A("procedure", n), nom_unique(modele, "procedure", n, v));
            }
            // Linked last, once the names are settled, so that the procedure is not compared with
            // itself among the model's procedures.
            lier(p, A("procedure", "le_repres_velq"), modele);
        }
    }
}

}  // namespace

void specs_physiques_migrer(bd_base* b, const ii* modele)
{
    base_courante courante(b);
    ii projet{};
    // A model without a project is left entirely unchanged.
    if (!lien(*modele, A("repres_velq", "le_projet"), &projet)) return;
    const std::vector<ii> collection = schemas_sous_collecter(b, modele);
    /* Every schema of the model: a sub-schema's diagram has its own zones,
    ** and its zone 4 takes the index zone's sequence below. */
    for (const ii& s : collection) zones_ramener(s);
    // Only categories 7 to 10 are destroyed, both bounds included.
    for (const ii& c : membres(*modele, A("repres_velq", "les_categ_action"))) {
        const uint32_t n = entier(c, A("categ_action", "categorie"));
        if (n >= 7 && n <= 10) detruire(c);
    }
    for (const char* coll : {"les_defaut", "les_rule", "les_user"}) detruire_membres(projet, "projet", coll);
    for (const ii& s : schemas(projet))
        for (const char* coll : {"les_dimension", "les_pmq_col_ext", "les_pmq_dir_ext", "les_pmq_link", "les_pmq_location",
                                 "les_pmq_mfd", "les_pmq_section", "les_pmq_table_ext", "les_index_md", "les_msg_erreur",
                                 "les_sqld_col", "les_sqld_fld", "les_image", "les_rg_image", "les_sqld_fld_val"})
            detruire_membres(s, "repres_velq", coll);
    remettre_tout(projet, g_ajouts, std::size(g_ajouts));
    diagrammes_ramener(collection);
    /* The older format holds one target system: the user picks it when the
    ** project uses several; the columns are relinked to its domains and the
    ** others go.  None chosen (nothing to choose, or the question declined):
    ** every target system stays and no field migration is offered. */
    const meta_attr* colonnes[] = {A("repres_velq", "les_colonne")};
    ii sgbd{};
    sgbd_changer(b, &projet, 1, colonnes, 1, &sgbd);
    procedures_remonter(*modele, collection);
    int supporte = 0;
    // With no target system chosen, supporte keeps its 0 and the dialog below is not shown.
    uint32_t cible = ii_est_nul(&sgbd) ? 0 : udf_cible_get(b, &sgbd, &supporte);
    // The dialog receives the target by address, so cible is copied into the parameters only after
    // it returns. The migration must run before the destructions and resets below, which remove
    // the physical options it would keep.
    if (supporte && udf_cible_dlg(1, b, &projet, &cible)) {
        udf_migration_params p{};
        p.cible = cible;
        udf_tables_inverses(b, &projet, &p);
    }
    for (const ii& s : schemas(projet)) {
        for (const char* coll : {"les_block_config", "les_database", "les_file", "les_file_tabspace", "les_indx_tabspace",
                                 "les_part", "les_rollback_seg", "les_stogroup", "les_stor_config", "les_tab_tabspace",
                                 "les_tablespace"})
            detruire_membres(s, "repres_velq", coll);
        nul_ecrire(s, A("repres_velq", "le_domaine"));
    }
    remettre_tout(projet, g_physiques, std::size(g_physiques));
    for (const ii& s : schemas(projet)) nul_ecrire(s, A("repres_velq", "le_domaine"));
    // Complementary characteristics refer to their component by number, so the physical components
    // are gathered as numbers and a characteristic attached to one of them is destroyed; the
    // others stay.
    std::vector<uint32_t> physiques;
    for (const char* c : {"sgbd", "database", "rollback_seg", "part", "file", "block_config", "stogroup", "stor_config",
                          "tablespace"})
        physiques.push_back(C(c)->numero);
    for (const ii& d : membres(projet, A("projet", "les_caracter_cplt")))
        if (std::find(physiques.begin(), physiques.end(), entier(d, A("caracter_cplt", "no_composante"))) != physiques.end())
            detruire(d);
}
