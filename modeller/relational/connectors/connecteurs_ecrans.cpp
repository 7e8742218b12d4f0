/*
** modeller/relational/connectors/connecteurs_ecrans.cpp  --  what the connectors tell the screens' lists
**
** The NewEra relationship screens list connectors in their parent tables'
** order, and the choice screen offers only the directions no choice holds.
** Apart from the dispatch procedures because the screens' list header and
** the commands' header share names.
**
** Interface (connecteurs_int.h):  connecteur_liste_trier, direction_liste_filtrer
*/
#include "modeller/relational/connectors/connecteurs_int.h"

#include "modeller/screens/ecran.h"
#include "modeller/screens/occ_liste.h"

#include "repository/store/meta_image.h"

#include <cstring>

namespace {

const meta_attr* ak(const char* nom) { return cn::a("connecteur", nom); }

/* The parent table of a connector: that of its first direction, or of that
** direction's source when the first is the child side. */
ii table_parente(bd_base* base, db_objet objet)
{
    ii t{};
    const ii c = dg::ii_de(objet);
    const std::vector<ii> dirs = cn::membres(base, &c, ak("les_direction"));
    if (dirs.empty()) return t;
    ii d = dirs[0], src{};
    if (cn::vrai(base, &d, cn::a("direction", "est_enfant")) && cn::lien(base, &d, cn::a("direction", "le_direction_src"), &src))
        d = src;
    cn::lien(base, &d, cn::a("direction", "le_table"), &t);
    return t;
}

int valeurs_comparer(bd_base* base, const ii& x, const ii& y, const void* attribut)
{
    if (ii_est_nul(&x) || ii_est_nul(&y)) return ii_est_nul(&x) ? (ii_est_nul(&y) ? 0 : -1) : 1;
    bd_valeur a{}, b{};
    bdut_consulter(base, &x, attribut, &a);
    bdut_consulter(base, &y, attribut, &b);
    const int r = bd_compare(base->ctx, &a, &b);
    bd_mem_incr_decr(base->ctx, &a, 0);
    bd_mem_incr_decr(base->ctx, &b, 0);
    return r;
}

/* Rows of the NewEra connector lists: by their parent tables' code names, then their aliases. */
int par_noms(const void* a, const void* b)
{
    bd_base* base = cn::base();
    const ii x = table_parente(base, *static_cast<const db_objet*>(a)), y = table_parente(base, *static_cast<const db_objet*>(b));
    const int r = valeurs_comparer(base, x, y, cn::a("table", "nom_code"));
    if (r || ii_est_nul(&x) || ii_est_nul(&y)) return r;
    const meta_attr* alias = dg::attr_si("table", "svw_alias");
    return alias ? valeurs_comparer(base, x, y, alias) : 0;
}

/* By the parent tables' sort key: the third calculated attribute of `table`. */
int par_cle_tri(const void* a, const void* b)
{
    bd_base* base = cn::base();
    const meta_comp* t = cn::c("table");
    const meta_attr_calc* cle = nullptr;
    int i = 0;
    for (const meta_attr_calc* x : t->ppmattr_calc)
        if (i++ == 2) cle = x;
    if (!cle) return 0;
    return valeurs_comparer(base, table_parente(base, *static_cast<const db_objet*>(a)),
                            table_parente(base, *static_cast<const db_objet*>(b)), cle);
}

int direction_filtre(const ii* ligne, const void* attribut)
{
    return attribut ? direction_attr_vide(ligne, static_cast<const meta_attr*>(attribut)) : 1;
}

}  // namespace

void connecteur_liste_trier(const meta_table* t, intptr_t descripteur)
{
    auto* d = reinterpret_cast<occ_liste_descripteur*>(descripteur);
    if (!d) return;
    d->base = cn::base();
    const char* ecran = t && t->pmecran && t->pmecran->nom ? t->pmecran->nom : "";
    if (std::strcmp(ecran, "e97db_connecteur") == 0) d->comparer = &par_noms;
    else if (std::strcmp(ecran, "e96sw_connecteur") == 0) d->comparer = &par_cle_tri;
}

void direction_liste_filtrer(intptr_t message)
{
    auto* m = reinterpret_cast<lien_message*>(message);
    if (!m || !m->descripteur || !m->table || !m->table->nom || std::strcmp(m->table->nom, "t31direction") != 0) return;
    m->descripteur->filtre = &direction_filtre;
    m->descripteur->donnees_filtre = m->lien;
}
