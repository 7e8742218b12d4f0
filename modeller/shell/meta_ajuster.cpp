/*
** modeller/shell/meta_ajuster.cpp  --  the modeller's meta-model load hook and its adjustments
**
** Every load of a meta-model goes through the hook: the meta-model is loaded
** by the hook it replaced, then the program adjusts a few flags that its
** behaviour relies on.  Eight links that the meta-model marks mandatory are
** made optional again (a key member need not name the direction it derives
** from, a table need not name its owner ...), the sibling product's concepts
** are kept out of the transfer and report lists, and the links back to a
** parent are marked on their other side.
**
** Interface (shell.h, shell_int.h):  meta_charger_trap, meta_ajuster,
**     ecran_apres_charger, marques_noms_charger, marques_noms, liens_su
*/
#include "modeller/screens/colonnes/colonnes.h"
#include "modeller/screens/pages_dico/pages_dico.h"
#include "modeller/shell/shell.h"
#include "modeller/shell/shell_int.h"
#include "modeller/shell/voisins.h"

#include "platform/base/str.h"

#include <cstring>

meta_procedure meta_charger_precedent();

namespace {

const char* const LIENS_SU[19][2] = {
    {"action", "le_action_su"},         {"block_config", "le_block_config_su"},
    {"choix", "le_choix_su"},           {"colonne", "le_colonne_su"},
    {"combinaison", "le_combinaison_su"}, {"contrainte", "le_contrainte_su"},
    {"direction", "le_direction_su"},   {"file", "le_file_su"},
    {"part", "le_part_su"},             {"procedure", "le_procedure_su"},
    {"rg_table", "le_rg_table_su"},     {"rollback_seg", "le_rollback_seg_su"},
    {"sequence", "le_sequence_su"},     {"stogroup", "le_stogroup_su"},
    {"stor_config", "le_stor_config_su"}, {"svw_format", "le_svw_format_su"},
    {"table", "le_table_su"},           {"tablespace", "le_tablespace_su"},
    {"msg_erreur", "le_msg_erreur_su"},
};

/* The links that become optional: a key member's derivation direction, the
** owners of tables, indexes, procedures and sequences, a partition's index,
** tablespace and table. */
const char* const LIENS_OPTIONNELS[8][2] = {
    {"comb_coln", "le_direction_dv"}, {"table", "le_user"},      {"index", "le_user"},
    {"procedure", "le_user"},         {"sequence", "le_user"},   {"part", "le_index"},
    {"part", "le_tablespace"},        {"part", "le_table"},
};

const meta_attr* g_liens_su[20];
char g_marques[3][5];

meta_attr* attr_modifiable(const char* c, const char* a)
{
    return const_cast<meta_attr*>(shell::attr_si(c, a));
}

/* Makes `mm` current for the time of `f`. */
template <class F>
void avec_meta(contexte_module* ctx, meta_modele* mm, F f)
{
    auto basculer = reinterpret_cast<meta_hook_switch>(*meta_trap_add(ctx, META_HOOK_SWITCH, nullptr, nullptr));
    meta_modele* avant = basculer(ctx, mm);
    try {
        f();
    } catch (...) {
        basculer(ctx, avant);
        throw;
    }
    basculer(ctx, avant);
}

}  // namespace

meta_modele* meta_charger_trap(contexte_module* ctx, uint32_t id, const meta_procedure* procs,
                               const meta_global* globaux)
{
    auto precedent = reinterpret_cast<meta_hook_charger>(meta_charger_precedent());
    meta_modele* mm = precedent(ctx, id, procs, globaux);
    if (!mm) return mm;
    avec_meta(ctx, mm, [&] {
        meta_ajuster();
        /* The sibling product's own concepts name it in their display text. */
        auto nommer = reinterpret_cast<bd_hook_nom>(*bdut_trap_add(ctx, BD_HOOK_NOM, nullptr, nullptr));
        for (meta_comp& c : meta_records<meta_comp>(mm)) {
            if (!(c.tool_filter & 0x6) || !nommer) continue;
            char texte[241] = "";
            nommer(ctx, texte, sizeof texte, BD_NOM_COMP, &c, nullptr);
            if (std::strstr(texte, "Pellux") || std::strstr(texte, "pellux,")) c.flags &= uint16_t(~0x6u);
        }
        if (meta_attr* a = attr_modifiable("repres_velq", "cle_pmq_mfd_def")) a->flags &= uint16_t(~0x6u);
    });
    return mm;
}

void meta_ajuster()
{
    if (meta_attr* a = attr_modifiable("represent", "formalisme_vq")) a->flags &= uint16_t(~0x1u);
    for (const char* c : {"categ_action", "symbole"})
        if (meta_comp* x = const_cast<meta_comp*>(shell::comp_si(c))) x->flags |= 0x10;
    if (const meta_comp* table = shell::comp_si("table")) {
        const char* const outils[6][2] = {
            {"repres_velq", "le_repres_velq_su"}, {"repres_velq", "cle_repres_velq_su"},
            {"repres_velq", "les_repres_velq_so"}, {"repres_velq", "le_sgbd"},
            {"repres_velq", "cle_sgbd"},        {"sgbd", "les_repres_velq"},
        };
        for (auto& o : outils)
            if (meta_attr* a = attr_modifiable(o[0], o[1])) a->outil = table->outil;
    }
    for (auto& l : LIENS_OPTIONNELS) {
        meta_attr* a = attr_modifiable(l[0], l[1]);
        if (!a) continue;
        if (a->pmdir) a->pmdir->card_min = 0;
        a->sequence &= uint16_t(~0x18u);
        a->flags &= uint16_t(~0x1u);
        if (a->pm_cle) a->pm_cle->flags &= uint16_t(~0x1u);
    }
    uint32_t n = 0;
    for (auto& l : LIENS_SU) {
        meta_attr* a = attr_modifiable(l[0], l[1]);
        if (!a) continue;
        g_liens_su[n++] = a;
        if (a->pmdir && a->pmdir->pmdir_dest && a->pmdir->pmdir_dest->pmattr) a->pmdir->pmdir_dest->pmattr->flags |= 0x20;
    }
    g_liens_su[n] = nullptr;
    if (meta_attr* a = attr_modifiable("categ_action", "les_action")) a->flags |= 0x40;
}

const meta_attr* const* liens_su()
{
    return g_liens_su;
}

void ecran_apres_charger()
{
    if (const meta_attr* a = shell::attr_si("comb_coln", "tri_ascendant")) ecran_elements_marquer(a);
    elements_marquer_init();
    colonnes_elements_lier();
}

void marques_noms_charger()
{
    for (uint32_t i = 0; i < 3; ++i) {
        std::string t = shell::liste(LISTE_MARQUES, i);
        str_ncpy(qor_ctx(), g_marques[i], t.c_str(), sizeof g_marques[i]);
    }
    /* Without a first mark, the foreign-key mark every diagram shows. */
    if (!g_marques[0][0]) str_ncpy(qor_ctx(), g_marques[0], "FK", sizeof g_marques[0]);
}

const char* marques_noms(int i)
{
    return i >= 0 && i < 3 ? g_marques[i] : "";
}
