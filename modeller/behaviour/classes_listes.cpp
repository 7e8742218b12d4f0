/*
** modeller/behaviour/classes_listes.cpp  --  the selection lists of tables, indexes, procedures, sequences
**
** When a screen links one of these occurrences, the list offered comes
** through the schema's collection ordered by name and shows each row's name
** beside its owner's (a user of the target system), empty when it has none.
**
** Interface (comportement.h):  classe_prog_preparer
*/
#include "modeller/behaviour/comportement.h"
#include "modeller/screens/ecran.h"
#include "modeller/screens/occ_liste.h"
#include "modeller/shell/shell.h"

#include <cstring>

namespace {

bd_programme* g_colonnes = nullptr;
uint32_t g_generation = 0;

uintptr_t op(const void* p) { return reinterpret_cast<uintptr_t>(p); }

/* At the run's end, while its repository context lives: the program is the run's. */
void colonnes_oublier()
{
    if (g_colonnes && g_generation == comportement_generation()) bd_libere(qor_ctx(), g_colonnes);
    g_colonnes = nullptr;
}

/* arg 0 the row; arg 1 its name, arg 2 its user's name. */
bd_programme* colonnes_programme()
{
    contexte_module* ctx = qor_ctx();
    if (g_generation != comportement_generation()) {
        /* A program of an ended run went with its repository context. */
        g_colonnes = nullptr;
        g_generation = comportement_generation();
    }
    if (g_colonnes && !bd_prog_invalide(ctx, g_colonnes)) return g_colonnes;
    g_colonnes = nullptr;
    comportement_oubli_ajouter(&colonnes_oublier);
    bd_ouvrir(ctx, &g_colonnes);
    bd_global(ctx, BD_OP_JOIN, bd_arg(0), op("le_user"), bd_tmp(0));
    bd_global(ctx, BD_OP_OUTER);
    bd_global(ctx, BD_OP_CONSULTER, bd_tmp(0), op("nom"), bd_arg(2));
    bd_global(ctx, BD_OP_CONSULTER, bd_arg(0), op("nom"), bd_arg(1));
    bd_fermer(ctx);
    return g_colonnes;
}

/* The schema's collection the rows of `c` are enumerated through, ordered on their name. */
const meta_coll* collection_de(const meta_comp* c)
{
    if (!c || !c->nom) return nullptr;
    struct classe {
        const char* comp;
        const char* collection;
        const char* lignes;
    };
    static const classe classes[] = {
        {"table", "les_table", "table"},          {"tab_tabspace", "les_table", "table"},
        {"index", "les_index", "index"},          {"indx_tabspace", "les_index", "index"},
        {"procedure", "les_procedure", "procedure"}, {"sequence", "les_sequence", "sequence"},
    };
    contexte_module* ctx = qor_ctx();
    uint32_t filtre = bd_tool_filter(ctx);
    for (const classe& k : classes) {
        if (std::strcmp(c->nom, k.comp) != 0) continue;
        const meta_comp* schema = bd_pmcomp_from_nom_tf(ctx, "repres_velq", filtre);
        const meta_comp* lignes = bd_pmcomp_from_nom_tf(ctx, k.lignes, filtre);
        const meta_attr* coll = schema ? bd_pmattr_from_nom_tf(ctx, schema, k.collection, filtre) : nullptr;
        const meta_attr* nom = lignes ? bd_pmattr_from_nom_tf(ctx, lignes, "nom", filtre) : nullptr;
        if (!coll || !nom) return nullptr;
        return bd_find_pmcoll(ctx, coll, nom, 1, static_cast<const meta_attr*>(nullptr));
    }
    return nullptr;
}

}  // namespace

int classe_prog_preparer(intptr_t* message)
{
    auto* m = reinterpret_cast<lien_message*>(message[1]);
    if (!m || !m->descripteur) return 0;
    m->descripteur->prog_colonnes = colonnes_programme();
    if (const meta_coll* coll = collection_de(m->table ? m->table->pmcomp : nullptr)) m->descripteur->lien = coll;
    return 0;
}
