/*
** modeller/screens/pages/outils.cpp  --  the look-ups and value helpers of pages/ (pages_int.h)
*/
#include "modeller/screens/pages/pages_int.h"

#include "modeller/shell/appli.h"
#include "modeller/shell/shell.h"
#include "modeller/shell/shell_int.h"
#include "platform/base/gui/fen.h"
#include "repository/store/data_base.h"

#include <cstring>

namespace psch {

// Reads of the repository and of the open screens that tolerate missing input, for the pages to
// share. A missing base, attribute or occurrence comes out of suivre, texte and entier as a null
// identifier, an empty text or zero, so a page can feed one result into the next call without
// testing in between. The screen helpers walk tables and pages to find the one that answers a
// question, and give null or an empty list when there is none.
contexte_module* ctx() { return qor_ctx(); }

// o and sortie must be different objects, since sortie is nulled before o is read. False always
// leaves sortie null, also when the join succeeds on an empty link.
bool suivre(bd_base* b, const ii& o, const meta_attr* a, ii* sortie)
{
    *sortie = ii_de_objet(0);
    if (!b || !a || ii_est_nul(&o)) return false;
    if (!bdut_join(b, &o, a, sortie)) {
        *sortie = ii_de_objet(0);
        return false;
    }
    return !ii_est_nul(sortie);
}

std::string texte(bd_base* b, const ii& o, const meta_attr* a)
{
    if (!b || !a || ii_est_nul(&o)) return {};
    return shell::lire_texte(b, &o, a);
}

// A null value and a stored 0 both return 0; only nul tells them apart.
uint32_t entier(bd_base* b, const ii& o, const meta_attr* a, bool* nul)
{
    if (nul) *nul = true;
    if (!b || !a || ii_est_nul(&o)) return 0;
    bd_valeur v{};
    bdut_consulter(b, &o, a, &v);
    if (v.flags & BD_VAL_NUL) return 0;
    if (nul) *nul = false;
    uint32_t n = shell::entier_de(v);
    bd_mem_incr_decr(ctx(), &v, 0);
    return n;
}

const meta_comp* comp_de(bd_base* b, const ii& o)
{
    return b && !ii_est_nul(&o) ? ii_to_pmcomp(b, o.objet) : nullptr;
}

bool meme(const ii& a, const ii& b) { return ii_egaux(&a, &b); }

const meta_attr* lien_schema(const meta_comp* c)
{
    const meta_attr* modele = A("table", "le_repres_velq");
    if (!c || !modele || !modele->pmattr_uniq) return nullptr;
    return bd_find_pmattr_tf(ctx(), c, modele->pmattr_uniq, uint32_t(-1));
}

ii racine(bd_base* b, const ii& schema)
{
    // A schema without a parent is its own root: the first suivre fails and r is unchanged.
    ii r = schema, haut{};
    const meta_attr* su = A("repres_velq", "le_repres_velq_su");
    /* A cycle would be a corrupted model: stop rather than loop. */
    for (int n = 0; n < 1000 && suivre(b, r, su, &haut); ++n) r = haut;
    return r;
}

std::vector<page_vue> pages_ouvertes()
{
    std::vector<page_vue> v;
    for (hmem h : ecrans_ouverts()) {
        if (!h || !mm_est_valide(h)) continue;
        auto* s = static_cast<ecran_donnees*>(mm_ptr(ctx(), h));
        if (!s || !s->ecran) continue;
        for (const meta_page* p : s->ecran->ppmpage) {
            page_etat* pe = petat(s, p);
            if ((pe->flags & PE_EXISTE) && pe->fen && fen_existe(pe->fen)) v.push_back({h, s, p, pe->fen});
        }
    }
    return v;
}

const meta_table* table_gardee(fenetre f)
{
    return fen_existe(f) ? reinterpret_cast<const meta_table*>(fen_get_data(f, SLOT_TABLE_SCHEMA)) : nullptr;
}

const meta_table* table_non_primaire(const meta_ecran* e, const meta_comp* c)
{
    if (!e || !c) return nullptr;
    /* A table no link field fills is one the pages point themselves; the owner's table, under
    ** which a new occurrence is written, serves only on a screen that has no such table. */
    const meta_table* proprietaire = nullptr;
    for (const meta_table* t : e->ppmtable) {
        if (t->primaire || t->pmcomp != c) continue;
        if (!t->ppmvoisin_inter.nb()) return t;
        // Only the first such table is kept, and the search goes on because a later table without
        // link fields still wins.
        if (!proprietaire) proprietaire = t;
    }
    return proprietaire;
}

}  // namespace psch
