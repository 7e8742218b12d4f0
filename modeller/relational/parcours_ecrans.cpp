/*
** modeller/relational/parcours_ecrans.cpp  --  the order and rows of the NewEra table and column screens' browsing
**
** The NewEra screens browse every table or column of a schema, not one
** table's: the engine's own order (by owner) would mix the tables, so their
** rows are sorted by table, and a SuperView screen walks only the tables its
** diagram lists.  The screens' other lists keep the engine's order.
**
** Interface (edition_int.h):  table_parcours_preparer, colonne_parcours_preparer
*/
#include "modeller/relational/boite_int.h"

#include "modeller/diagram/diagramme.h"
#include "modeller/screens/occ_liste.h"
#include "modeller/workmodes/newera/ecrans/svw_ecrans.h"

#include "repository/store/meta_image.h"

#include <cstring>

namespace {

cpt::ref_attr T_SCHEMA{"table", "le_repres_velq"}, C_TABLE{"colonne", "le_table"};

/* The list sorts with the database it was handed as sort data. */
bd_base* base_du_tri()
{
    const void* b = occ_liste_tri_donnees();
    return b ? static_cast<bd_base*>(const_cast<void*>(b)) : base_courante();
}

db_objet objet_de(const void* ligne) { return *static_cast<const db_objet*>(ligne); }

int tables_par_noms(const void* a, const void* b) { return svw_table_comparer_noms(base_du_tri(), objet_de(a), objet_de(b)); }
int tables_par_cle(const void* a, const void* b) { return svw_table_comparer_cle(base_du_tri(), objet_de(a), objet_de(b)); }
int colonnes_par_noms(const void* a, const void* b) { return svw_colonne_comparer_noms(base_du_tri(), objet_de(a), objet_de(b)); }
int colonnes_par_cle(const void* a, const void* b) { return svw_colonne_comparer_cle(base_du_tri(), objet_de(a), objet_de(b)); }

/* A table no window shows is not judged; one shown stays when its window's
** SuperView list holds it as a member or a neighbour. */
bool table_retenue(bd_base* base, const ii* table)
{
    ii schema{};
    if (!cpt::lien(base, table, T_SCHEMA(), &schema)) return true;
    const fen_repres* f = fen_repres_de_repres(base, &schema);
    if (!f) return true;
    const std::vector<superview_ligne>* v = bx::fen_superview_tables(f);
    const superview_ligne* l = v ? superview_ligne_trouver(v->data(), uint32_t(v->size()), table->objet) : nullptr;
    return l && l->appartenance;
}

int table_filtre(const ii* ligne, const void* base)
{
    return table_retenue(static_cast<bd_base*>(const_cast<void*>(base)), ligne) ? 1 : 0;
}

int colonne_filtre(const ii* ligne, const void* donnees)
{
    bd_base* base = static_cast<bd_base*>(const_cast<void*>(donnees));
    ii table{};
    if (!cpt::lien(base, ligne, C_TABLE(), &table)) return 1;
    return table_retenue(base, &table) ? 1 : 0;
}

const char* ecran_de(const meta_table* t) { return t && t->pmecran && t->pmecran->nom ? t->pmecran->nom : ""; }

void preparer(const meta_table* t, intptr_t descripteur, const char* ecran_bd, const char* ecran_sw,
              int (*par_noms)(const void*, const void*), int (*par_cle)(const void*, const void*),
              int (*filtre)(const ii*, const void*))
{
    auto* d = reinterpret_cast<occ_liste_descripteur*>(descripteur);
    if (!d) return;
    bd_base* base = base_courante();
    d->tri = base;
    d->taille_tri = 0;
    const char* ecran = ecran_de(t);
    if (std::strcmp(ecran, ecran_bd) == 0) {
        d->comparer = par_noms;
    } else if (std::strcmp(ecran, ecran_sw) == 0) {
        d->comparer = par_cle;
        d->filtre = filtre;
        d->donnees_filtre = base;
    }
}

}  // namespace

void table_parcours_preparer(const meta_table* t, intptr_t descripteur)
{
    preparer(t, descripteur, "e95db_table", "e92sw_table", &tables_par_noms, &tables_par_cle, &table_filtre);
}

void colonne_parcours_preparer(const meta_table* t, intptr_t descripteur)
{
    preparer(t, descripteur, "e94db_colonne", "e93sw_colonne", &colonnes_par_noms, &colonnes_par_cle, &colonne_filtre);
}
