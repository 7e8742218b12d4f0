/*
** modeller/screens/pages/rattn.cpp  --  the shared body of the attach-many operations
**
** Attaching several files to a tablespace, several tablespaces to an index
** and the like creates one association occurrence per chosen row.  The
** candidates are the rows of the shown occurrence's schema that are not
** associated with it yet: the program yields each row with the other end of
** each of its associations (outer joins, so a row without any still comes),
** and the list keeps a row only when none of its ends is the occurrence
** shown (the list's distinct mode).  Typical load: tens to a few hundred
** rows a schema.
**
** Interface (pages_schema.h):  rattn_prog_creer, rattn_selection_exec
** Calls:  modeller/screens (the selection dialog, associations_creer, the table's state)
*/
#include "modeller/screens/pages/pages_int.h"

#include "platform/base/vec.h"
#include "repository/store/meta_image.h"

#include <cstring>
#include <vector>

using namespace psch;

namespace {

uintptr_t op(const void* p) { return reinterpret_cast<uintptr_t>(p); }

/* The schema's rows in the order of their names, when a collection keeps them so. */
const meta_coll* par_nom(const meta_attr* liste, const meta_attr* nom)
{
    return liste && nom ? bd_find_pmcoll(ctx(), liste, nom, 1, static_cast<const meta_attr*>(nullptr)) : nullptr;
}

void choisis_liberer(ecran_donnees* s, const meta_table* t)
{
    table_etat* te = tetat(s, t);
    if (te->choisis) vec_liberer(ctx(), te->choisis);
    te->choisis = 0;
}

/* The chosen rows that still exist, as a new vector (0 when none). */
hmem existants(ecran_donnees* s, hmem choisis)
{
    contexte_module* c = ctx();
    hmem v = vec_allouer(c, nullptr, 0, sizeof(ii), 16, 8);
    for (uint32_t k = 0; k < vec_get_nb(c, choisis); ++k) {
        ii o = *static_cast<const ii*>(vec_get_ptr(c, choisis, k));
        if (!ii_est_nul(&o) && bd_pii_existe(s->base, &o)) vec_inserer(c, v, -1, &o);
    }
    if (vec_get_nb(c, v)) return v;
    vec_liberer(c, v);
    return 0;
}

}  // namespace

bd_programme* rattn_prog_creer(const rattn_requete* r, const meta_comp* depart)
{
    const meta_attr* schema = lien_schema(depart);
    const meta_attr* liste = A("repres_velq", r->liste_schema);
    const meta_attr* assoc = A(r->lignes, r->assoc_lignes);
    const meta_attr* autre = A(r->association, r->lien_autre);
    if (!schema || !liste || !assoc || !autre) return nullptr;
    contexte_module* c = ctx();
    bd_programme* p = nullptr;
    bd_ouvrir(c, &p);
    bd_global(c, BD_OP_JOIN, bd_arg(0), op(schema), bd_tmp(0));
    if (const meta_coll* k = par_nom(liste, A(r->lignes, r->nom)))
        bd_global(c, BD_OP_SJOIN, bd_tmp(0), op(k), bd_arg(1));
    else
        bd_global(c, BD_OP_JOIN, bd_tmp(0), op(liste), bd_arg(1));
    bd_global(c, BD_OP_JOIN, bd_arg(1), op(assoc), bd_tmp(1));
    bd_global(c, BD_OP_OUTER);
    bd_global(c, BD_OP_JOIN, bd_tmp(1), op(autre), bd_arg(2));
    bd_global(c, BD_OP_OUTER);
    bd_fermer(c);
    return p;
}

int rattn_selection_exec(ecran_donnees* s, const meta_table* t, int phase, const occ_liste_descripteur* modele,
                         const rattn_requete* r, bd_programme** prog_assoc)
{
    if (!s || !t || !r) return 0;
    table_etat* te = tetat(s, t);
    ii courant{};
    switch (phase) {
    case 0: {
        choisis_liberer(s, t);
        if (!modele || !modele->prog || !table_occ_unique(s, t, &courant)) return 0;
        occ_liste_descripteur d = *modele;
        d.base = s->base;
        /* The rows' concept may make the choice itself. */
        lien_message m{};
        m.code = COMP_LIEN_N;
        m.table = t;
        m.descripteur = &d;
        m.base = s->base;
        m.depart = courant;
        m.primaire = courant;
        m.propre = courant;
        intptr_t mot[2] = {COMP_LIEN_N, reinterpret_cast<intptr_t>(&m)};
        hmem v = 0;
        if (comp_envoyer(s->base, C(r->lignes), nullptr, mot) && m.choisis) {
            v = m.choisis;
        } else {
            if (m.choisis) vec_liberer(ctx(), m.choisis);
            /* A concept's answer may not replace the program: it is what keeps
            ** the rows already attached out of the list. */
            d.prog = modele->prog;
            d.flags |= OCC_LISTE_DISTINCT;
            bd_valeur arg{};
            std::memcpy(&arg, &courant, sizeof courant);
            arg.type = bd_type_ii();
            selection_n_dlg(&v, &d, {&arg});
        }
        if (v && vec_get_nb(ctx(), v) == 0) {
            vec_liberer(ctx(), v);
            v = 0;
        }
        te->choisis = v;
        if (v) ++s->compteur_operation;
        return 0;
    }
    case 1: {
        if (!te->choisis || !table_occ_unique(s, t, &courant)) return 0;
        hmem v = existants(s, te->choisis);
        if (!v) return 0;
        a_la_sortie liberer([&] { vec_liberer(ctx(), v); });
        const meta_attr* repres = A(r->association, "le_repres_velq");
        /* The association takes the schema of the occurrence shown. */
        const meta_attr* q = repres && repres->pmattr_uniq ? reinterpret_cast<const meta_attr*>(repres->pmattr_uniq)
                                                            : nullptr;
        associations_creer(prog_assoc, C(r->association), &courant, v, q);
        if (r->apres) r->apres(s, t, v);
        return 0;
    }
    case 3:
    case 4: choisis_liberer(s, t); return 0;
    default: return 0;
    }
}
