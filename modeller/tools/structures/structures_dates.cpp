/*
** modeller/tools/structures/structures_dates.cpp  --  creation and modification dates of structures and components
**
** A structure is stamped as any dictionary object is.  A component
** (`sous_struct`) is stamped too, and its modification date goes up to the
** structure at the top of its chain of nodes, however deep it lies: a
** structure counts as changed when anything inside it changed.  The
** intermediate substructures keep theirs.  Nothing is stamped while the
** dictionary synchronisation runs; a date the transaction wrote itself wins.
**
** Interface (structures_int.h):  structures_dates_enregistrer
** Calls:  modeller/behaviour (the two stamps, guarded writes), repository/ (triggers)
*/
#include "modeller/tools/structures/structures_int.h"

#include "modeller/behaviour/comportement.h"

#include "platform/base/sys_temps.h"

#include <cstring>
#include <vector>

using namespace st;

namespace {

contexte_module* ctx() { return qor_ctx(); }
bool suspendue() { return dico_synchro_en_cours != 0; }

/* A chain of nodes deeper than this is a damaged model: the walk stops there. */
constexpr int PROFONDEUR_MAX = 4096;

/* The structure at the top of the component's chain of parent nodes gets the
** component's modification date; a chain without a parent node changes nothing. */
void date_remonter(bd_base* base, const ii* composant)
{
    if (suspendue()) return;
    bool sans_date = false;
    const uint32_t date = entier(base, composant, A("sous_struct", "date_modif"), &sans_date);
    if (sans_date) return;
    const meta_comp* structure = shell::comp("structure");
    ii courant = *composant;
    for (int n = 0; n < PROFONDEUR_MAX; ++n) {
        ii noeud{}, role{};
        if (!lien(base, &courant, A("sous_struct", "le_noeud_struct_pere"), &noeud)) return;
        if (!lien(base, &noeud, A("noeud_struct", "le_role"), &role)) return;
        if (comp_de(base, &role) == structure) {
            cpt::ecrire_entier(base, &role, A("structure", "date_modif"), date);
            return;
        }
        courant = role;
    }
}

void trig_composant_cree(trig_appel* t)
{
    if (suspendue() || !cpt::existe(t->base, t->occurrence)) return;
    if (!nul(t->base, t->occurrence, A("sous_struct", "date_creation"))) return;
    dates_estampiller(t);
    date_remonter(t->base, t->occurrence);
}

/* One of the concept's own attributes changed on an existing occurrence. */
void trig_attribut_change(trig_appel* t)
{
    if (suspendue() || !cpt::existe(t->base, t->occurrence)) return;
    const meta_comp* c = t->comp ? t->comp : comp_de(t->base, t->occurrence);
    if (c == shell::comp("structure")) {
        date_modif_estampiller(t);
        return;
    }
    const meta_attr* modif = A("sous_struct", "date_modif");
    bd_valeur v{};
    bd_log_consulter_pii(t->base, t->occurrence, modif, &v);
    const bool donnee = (v.flags & BD_VAL_CHANGE) != 0;
    bd_log_liberer(t->base->ctx, &v);
    if (donnee) return;
    cpt::ecrire_entier(t->base, t->occurrence, modif, today_to_pkdate(t->base->ctx));
    date_remonter(t->base, t->occurrence);
}

/* The concept's own attributes of the dictionary tool that the product
** sees, key attributes (flag bit 0) left out. */
std::vector<const meta_attr*> attributs_suivis(const meta_comp* c)
{
    std::vector<const meta_attr*> v;
    const uint32_t filtre = bd_tool_filter(ctx());
    for (const meta_attr* a : c->ppmattr)
        if (a && a->outil && std::strcmp(a->outil, "DEZ") == 0 && (a->tool_filter & filtre) && !(a->flags & 0x1))
            v.push_back(a);
    return v;
}

std::vector<hmem> g_triggers;

void oublier()
{
    for (hmem h : g_triggers) bd_trig_del(ctx(), h);
    g_triggers.clear();
}

}  // namespace

void structures_dates_enregistrer()
{
    if (!g_triggers.empty()) return;
    comportement_oubli_ajouter(&oublier);
    const meta_comp* structure = shell::comp("structure");
    const meta_comp* composant = shell::comp("sous_struct");
    g_triggers.push_back(bd_trig_add(ctx(), 0xA081 | BD_TRIG_LISTE_COMPS, &dates_estampiller, 1, structure));
    g_triggers.push_back(bd_trig_add(ctx(), 0xA081 | BD_TRIG_LISTE_COMPS, &trig_composant_cree, 1, composant));
    for (const meta_comp* c : {structure, composant}) {
        std::vector<const meta_attr*> a = attributs_suivis(c);
        if (a.empty()) continue;
        g_triggers.push_back(bd_trig_add(ctx(), 0x5088 | BD_TRIG_LISTE_ATTRS | BD_TRIG_SANS_VALEUR, &trig_attribut_change,
                                         -int(a.size()), a.data()));
    }
}
