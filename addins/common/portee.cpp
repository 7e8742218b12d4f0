/*
** addins/common/portee.cpp  --  the scope of a generation
*/
#include "addins/common/portee.h"
#include "addins/common/depot_lire.h"

// Builds the list of a schema's tables and views for a generation, each row with a mark, and walks
// it. portee_creer reads the repository once; portee_suivant and portee_contient then work on that
// list alone, and portee_liberer deletes it.
portee* portee_creer(bd_base* b, const ii& schema)
{
    contexte_module* ctx = b->ctx;
    auto* p = new portee;
    portee_schema s{schema, 0, 1, {}};
    if (!ii_est_nul(&schema)) {
        std::vector<ii> tables = depot_occurrences(b, schema, "table");
        depot_trier_texte(b, tables, depot_attr(ctx, "table", "nom"));
        const meta_attr* vue = depot_attr(ctx, "table", "est_vue");
        const meta_attr* temp = depot_attr(ctx, "table", "est_temporaire");
        for (const ii& t : tables)
            if (!depot_entier(b, t, vue)) s.objets.push_back({t, 1, depot_entier(b, t, temp) ? 1 : 0, PORTEE_TABLE});
        // A second pass over the sorted list puts the views after the tables, still in name order.
        for (const ii& t : tables)
            if (depot_entier(b, t, vue)) s.objets.push_back({t, 1, 0, PORTEE_VUE});
    }
    p->schemas.push_back(std::move(s));
    return p;
}

int portee_suivant(const portee* p, size_t* curseur, ii* objet, int32_t genre)
{
    if (!p) return 0;
    size_t n = 0;
    for (const portee_schema& s : p->schemas) {
        for (const portee_objet& o : s.objets) {
            // The cursor counts rows passed, marked or not, across all schemas: if rows 0 and 1
            // are unmarked and row 2 fits, it ends at 3.
            if (n++ < *curseur) continue;
            ++*curseur;
            if (s.choisi && o.choisi && o.genre == genre) {
                *objet = o.objet;
                return 1;
            }
        }
    }
    return 0;
}

int portee_contient(const portee* p, const ii& objet, int32_t genre)
{
    if (!p) return 0;
    for (const portee_schema& s : p->schemas)
        for (const portee_objet& o : s.objets)
            if (o.genre == genre && o.objet.objet == objet.objet) return s.choisi && o.choisi;
    return 0;
}

void portee_liberer(portee* p) { delete p; }
