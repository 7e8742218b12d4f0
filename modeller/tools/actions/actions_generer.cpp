/*
** modeller/tools/actions/actions_generer.cpp  --  Generate > Actions: dialog 21210 and the generation
**
** The dialog is the program's occurrence chooser on the template of this
** command: the schema's action categories in `sequence` order, several at
** a time, and the box "For Selected Tables", checked at first when a table
** symbol is selected in a diagram of the schema.  The actions take the
** category's name and comment, the table's schema, the next sequence of
** the table's actions and the category.  Typical load: a few categories
** over tens of tables.
**
** Interface (actions.h):  actions_tables, actions_categories_appliquer, actions_dlg, actions_generer
** Calls:      repository/api (occurrences, transactions), modeller/screens (the
**             chooser), modeller/shell (errors, sequences), platform/base (dialog)
*/
#include "modeller/tools/actions/actions.h"

#include "modeller/behaviour/comportement.h"
#include "modeller/diagram/diagramme.h"
#include "modeller/screens/occ_liste.h"
#include "modeller/shell/depot_aides.h"
#include "modeller/shell/erreurs.h"
#include "modeller/shell/shell.h"

#include "platform/base/erreur.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/gui/fen.h"
#include "platform/base/gui/liste.h"
#include "platform/base/mm.h"
#include "platform/base/vec.h"
#include "repository/api/ii_membres.h"

#include <algorithm>
#include <cstring>

namespace {

// Turns a choice of categories into new action occurrences on the schema's tables. actions_generer
// calls actions_tables once to see whether a table symbol is selected, which presets the box, and
// again after the dialog with the box's final state. The result goes to
// actions_categories_appliquer, which calls action_creer for each pair of table and category
// inside one transaction. In the dialog, actions_dlg_proc handles only the box and the Generate
// button and leaves the category list to the chooser's own procedure. The box's state travels
// between them in an etat_dlg on the stack of actions_dlg.
contexte_module* ctx() { return qor_ctx(); }

constexpr int32_t DLG_ACTIONS = 21210, I_SELECTIONNEES = 6, I_CATEGORIES = 7;
/* The router's command table: the title of the dialog. */
constexpr uint32_t LISTE_COMMANDES = 20000, TITRE_ACTIONS = 28;

cpt::ref_comp ACTION{"action"}, RG_TABLE{"rg_table"};
cpt::ref_attr S_DIAGRAMMES{"repres_velq", "les_diagramme"}, S_TABLES{"repres_velq", "les_table"},
    S_CATEGORIES{"repres_velq", "les_categ_action"};
cpt::ref_attr DG_REPS{"diagramme", "les_rep_graphique"}, DG_ACTIONS{"diagramme", "s_action_montre"};
cpt::ref_attr RG_TYPE{"rep_graphique", "type_role"}, RG_SELECT{"rep_graphique", "est_select"},
    RG_ROLE{"rep_graphique", "le_role"}, RGT_TABLE{"rg_table", "le_table"};
cpt::ref_attr T_SCHEMA{"table", "le_repres_velq"}, T_ACTIONS{"table", "les_action"};
cpt::ref_attr CA_SCHEMA{"categ_action", "le_repres_velq"}, CA_NOM{"categ_action", "nom"}, CA_NOTICE{"categ_action", "notice"}, CA_SEQUENCE{"categ_action", "sequence"};
cpt::ref_attr A_TABLE{"action", "le_table"}, A_NOM{"action", "nom"}, A_NOTICE{"action", "notice"},
    A_SCHEMA{"action", "le_repres_velq"}, A_SEQUENCE{"action", "sequence"}, A_CATEG{"action", "le_categ_action"};

constexpr uint32_t TYPE_RG_TABLE = 22200;

// A null flag and a zero memory handle both count as null: the result is then empty and *nul is
// set, so the caller can tell a missing text from a text of no characters.
std::string texte(bd_base* base, const ii& occ, const meta_attr* a, bool* nul = nullptr)
{
    bd_valeur v{};
    bdut_consulter(base, &occ, a, &v);
    std::string t;
    bool est_nul = true;
    if (!(v.flags & BD_VAL_NUL)) {
        hmem h = 0;
        std::memcpy(&h, bd_val(&v), sizeof h);
        if (h) {
            // The text is copied out of the handle here, before the value that holds the handle is
            // released below.
            t = static_cast<const char*>(mm_ptr(base->ctx, h));
            est_nul = false;
        }
    }
    bd_mem_incr_decr(base->ctx, &v, 0);
    if (nul) *nul = est_nul;
    return t;
}

// A null source leaves the target attribute as it is; nothing is written, not even a null.
void copier(bd_base* base, const ii& source, const meta_attr* de, const ii& cible, const meta_attr* vers)
{
    bd_valeur v{};
    bdut_consulter(base, &source, de, &v);
    if (v.flags & BD_VAL_NUL) {
        bd_mem_incr_decr(base->ctx, &v, 0);
        return;
    }
    // The value was read with the source attribute's type. It takes the target's type before the
    // write, as the two attributes belong to different components.
    v.type = vers->pmtype;
    bdut_modifier(base, &cible, vers, &v);
}

// Does nothing when the category has no name or the table already has an action of exactly that
// name. The table's actions are read afresh on each call, so two chosen categories that share a
// name give one action: the second call finds the one made by the first.
void action_creer(bd_base* base, const ii& table, const ii& categorie)
{
    bool nul = false;
    std::string nom = texte(base, categorie, CA_NOM(), &nul);
    if (nul) return;
    for (const ii& a : ii_membres(base, &table, T_ACTIONS()))
        if (texte(base, a, A_NOM()) == nom) return;
    bd_valeur sequence{};
    // Asked for before the action is created and tied to the table, so the new action does not
    // take part in working out its own number.
    sequence_suivante_defaut(base, &table, T_ACTIONS(), &sequence);
    ii action{}, schema{};
    bdut_add(base, &action, ACTION());
    cpt::ecrire_lien(base, &action, A_TABLE(), &table);
    // A table without a schema link still gets its action, which then has no schema link either.
    if (cpt::lien(base, &table, T_SCHEMA(), &schema)) cpt::ecrire_lien(base, &action, A_SCHEMA(), &schema);
    copier(base, categorie, CA_NOM(), action, A_NOM());
    copier(base, categorie, CA_NOTICE(), action, A_NOTICE());
    bdut_modifier(base, &action, A_SEQUENCE(), &sequence);
    cpt::ecrire_lien(base, &action, A_CATEG(), &categorie);
}

/* ---- dialog 21210 ------------------------------------------------------- */

struct etat_dlg {
    int selectionnees;
};

int actions_dlg_proc(fenetre dlg, fen_evt* e)
{
    auto* etat = reinterpret_cast<etat_dlg*>(fen_get_data(dlg, 0));
    switch (e->w[0]) {
    case EV_CREER: {
        // The chooser's procedure runs first because it sets up the list; the selection count read
        // below depends on it.
        int r = occ_liste_dlg_proc(dlg, e);
        if (etat) dlg_set_porte(dlg, I_SELECTIONNEES, etat->selectionnees);
        // Item 1 is the OK button given to the chooser in actions_dlg. It is usable only while at
        // least one category is selected, and the same test runs after each change of selection.
        dlg_enable_item(dlg, 1, liste_get_nb_select(dlg, I_CATEGORIES) > 0);
        return r;
    }
    case EV_ITEM:
        if (e->w[1] == I_SELECTIONNEES) {
            if (etat) etat->selectionnees = dlg_get_porte(dlg, I_SELECTIONNEES);
            // The box is this dialog's own item, so its event stops here; the other items belong
            // to the chooser.
            return 1;
        }
        return occ_liste_dlg_proc(dlg, e);
    case EV_LISTE_SELECTION: {
        int r = occ_liste_dlg_proc(dlg, e);
        dlg_enable_item(dlg, 1, liste_get_nb_select(dlg, I_CATEGORIES) > 0);
        return r;
    }
    default:
        return occ_liste_dlg_proc(dlg, e);
    }
}

/* Categories in `sequence` order. */
int par_sequence(const void* a, const void* b)
{
    // The sort callback receives only two objects. The database comes from the chooser's sort
    // data, which actions_dlg fills with the bytes of the `base` pointer, hence the extra
    // indirection.
    bd_base* base = *static_cast<bd_base* const*>(occ_liste_tri_donnees());
    auto seq = [&](const void* x) {
        ii o{};
        ii_poser(&o, *static_cast<const db_objet*>(x));
        o.type = bd_type_ii();
        return cpt::lire_entier(base, &o, CA_SEQUENCE());
    };
    uint32_t sa = seq(a), sb = seq(b);
    // Compared rather than subtracted: the numbers are unsigned, and 2 - 5 would wrap to a huge
    // value.
    return sa < sb ? -1 : sa > sb ? 1 : 0;
}

}  // namespace

std::vector<ii> actions_tables(bd_base* base, const ii* schema, int selectionnees)
{
    if (!selectionnees) return ii_membres(base, schema, S_TABLES());
    std::vector<ii> r;
    for (const ii& d : ii_membres(base, schema, S_DIAGRAMMES()))
        for (const ii& g : ii_membres(base, &d, DG_REPS())) {
            bool nul = false;
            // A null type or selection reads as a number too, so `nul` is tested as well. It is
            // tested after the read that sets it.
            if (cpt::lire_entier(base, &g, RG_TYPE(), &nul) != TYPE_RG_TABLE || nul) continue;
            if (cpt::lire_entier(base, &g, RG_SELECT(), &nul) == 0 || nul) continue;
            ii role{}, table{};
            // The shape leads to its role, an rg_table, and that leads to the table; a shape with
            // either link missing is skipped.
            if (!cpt::lien(base, &g, RG_ROLE(), &role) || !cpt::lien(base, &role, RGT_TABLE(), &table)) continue;
            // A table drawn in two diagrams and selected in both is kept once, where it was first
            // met.
            if (std::none_of(r.begin(), r.end(), [&](const ii& t) { return t.objet == table.objet; })) r.push_back(table);
        }
    return r;
}

void actions_categories_appliquer(bd_base* base, const ii* diagramme, const std::vector<ii>& tables,
                                  const std::vector<ii>& categories)
{
    try {
        // The frame and the transaction guard are both inside the try block, so they are gone
        // before the handler below calls process_db_error.
        erreur_cadre cadre(ctx());
        bd_log_garde transaction(base, nullptr);
        if (diagramme && !ii_est_nul(diagramme)) cpt::ecrire_entier(base, diagramme, DG_ACTIONS(), 1);
        for (const ii& t : tables)
            for (const ii& c : categories) action_creer(base, t, c);
        // Only this call completes the transaction. An error raised in the loops skips it, and
        // actions made for earlier tables are not kept.
        transaction.fin();
    } catch (const erreur_qor& e) {
        if (process_db_error(e.code, nullptr)) return;
        throw;
    }
}

int actions_dlg(bd_base* base, const ii* schema, int selection_initiale, std::vector<ii>* categories,
                int* selectionnees)
{
    etat_dlg etat{selection_initiale};
    occ_liste_descripteur d{};
    d.base = base;
    d.comp_entree = "repres_velq";
    d.lien = "les_categ_action";
    d.lignes = "categ_action";
    /* The category's name only: its schema is the window's. */
    const void* exclus[1] = {CA_SCHEMA()};
    d.exclus = exclus;
    d.nb_exclus = 1;
    d.comparer = &par_sequence;
    // The address and the size go together: par_sequence reads these bytes back as a bd_base*.
    d.tri = &base;
    d.taille_tri = sizeof base;
    const occ_colonne_def colonnes[1] = {{0, CA_NOM(), nullptr, 1, 0, nullptr, nullptr, 0}};
    d.colonnes = colonnes;
    d.nb_colonnes = 1;
    selection_options o{};
    o.flags = SEL_N | SEL_TITRE_LISTE;
    o.dialogue = DLG_ACTIONS;
    o.modal = 1;
    o.liste = I_CATEGORIES;
    o.ok = 1;
    o.annuler = 2;
    o.proc = &actions_dlg_proc;
    o.donnees = reinterpret_cast<intptr_t>(&etat);
    o.titre = LISTE_COMMANDES;
    o.titre_index = TITRE_ACTIONS;
    hmem choisies = 0;
    const bd_valeur* arguments[1] = {reinterpret_cast<const bd_valeur*>(schema)};
    uint32_t n = selection_dlg(&choisies, &o, &d, {arguments[0]});
    categories->clear();
    if (choisies) {
        // The chosen occurrences are copied one by one before the vector that holds them is freed.
        for (uint32_t i = 0; i < vec_get_nb(ctx(), choisies); ++i)
            categories->push_back(*static_cast<const ii*>(vec_get_ptr(ctx(), choisies, i)));
        vec_liberer(ctx(), choisies);
    }
    *selectionnees = etat.selectionnees;
    // The box's state is handed back even after a cancel, so the caller relies on this result
    // alone before it uses the outputs.
    return n && !categories->empty() ? 1 : 0;
}

void actions_generer(fen_repres* f)
{
    std::vector<ii> categories;
    int selectionnees = actions_tables(f->base, &f->repres, 1).empty() ? 0 : 1;
    if (!actions_dlg(f->base, &f->repres, selectionnees, &categories, &selectionnees)) return;
    // The tables are collected again because the user may have changed the box: clearing it turns
    // a few selected tables into the whole schema.
    actions_categories_appliquer(f->base, &f->diagramme, actions_tables(f->base, &f->repres, selectionnees), categories);
}
