/*
** modeller/diagram/palettes/palette_table.cpp  --  the eleven palette rows and the tool-variant rows
**
** One static table that the application descriptor points to: which dialog,
** which controls, which procedure and slots, and which identifier of the
** target window the list shows.  The Tables palette lists the tables of the
** target diagram's schema, sorted by name, and follows every table added,
** removed or renamed.
**
** Interface (palettes.h):  palettes_table, variante_ligne, variante_tri
*/
#include "modeller/diagram/palettes/palettes_int.h"
#include "modeller/relational/tools/outils_relationnels.h"

#include "platform/base/mm.h"
#include "platform/base/vec.h"

#include <algorithm>
#include <cstring>

namespace {

/* Palette 0: Primary Key and its alternate keys, Connector and its line kinds. */
outil_variantes g_variantes_0[2] = {
    {2003, 2120, 6, 0x1400, nullptr, outil_reglage::cle, 0, 0, 0, 0, {}},
    {2014, 2130, 3, 0x1500, &variante_ligne, outil_reglage::connecteur, 0, 0, 0, 0, {}},
};
outil_variantes g_variantes_9[1] = {
    {2408, 2300, 3, 0x1500, &variante_ligne, outil_reglage::relation_db, 0, 0, 0, 0, {}},
};
outil_variantes g_variantes_10[2] = {
    {2210, 2300, 3, 0x1500, &variante_ligne, outil_reglage::relation_sv, 0, 0, 0, 0, {}},
    {2204, 2320, 2, 0x1700, &variante_tri, outil_reglage::tri, 0, 0, 0, 0, {}},
};

/* The Tables palette's rows: the schema's tables by name. */
void tables_remplir(palette_bloc* b)
{
    bd_base* base = b->base;
    fen_repres* f = pal::cible_record(b);
    if (!base || !f) return;
    const meta_attr* nom = dg::attr("table", "nom");
    struct rangee {
        std::string nom;
        ii t;
    };
    std::vector<rangee> v;
    ii t{};
    ii_enum e;
    ii_enum_debut(base, &e, 0, &f->repres, dg::attr("repres_velq", "les_table"), &t);
    while (ii_enum_suivant(&e)) v.push_back({pal::lire_texte(base, &t, nom), t});
    ii_enum_fin(&e);
    std::stable_sort(v.begin(), v.end(), [](const rangee& a, const rangee& c) { return a.nom < c.nom; });
    contexte_module* c = dg::ctx();
    for (const rangee& r : v) {
        hmem h = mm_alloc(c, tag4("TXT "), r.nom.size() + 1, 1);
        std::memcpy(mm_ptr(c, h), r.nom.c_str(), r.nom.size() + 1);
        pal::ligne_ajouter(b, r.t.objet, h);
        mm_decr_refc(c, h);
    }
}

int tables_fen_proc(::fenetre w, fen_evt* e)
{
    const int r = palette_fen_proc(w, e);
    if (e->w[0] == EV_CREER) {
        palette_description* p = &palettes_table()[PAL_TABLES];
        palette_bloc* b = pal::bloc_de(p);
        if (b && (!b->trigs || vec_get_nb(dg::ctx(), b->trigs) == 0)) {
            palette_trig_ajouter(p, 1, dg::comp("table"), 0);
            palette_trig_ajouter(p, 0, dg::attr("table", "nom"), 0);
        }
    }
    return r;
}

/* Word by word as the rows are laid out (see palette_description). */
palette_description g_table[NB_PALETTES] = {
    {21100, 1, 0, &palette_principale_fen_proc, 4, 1, 1, 21097, 2, g_variantes_0, 0, nullptr, nullptr, nullptr, nullptr,
     nullptr, nullptr, palette_champ::projet, 0, 0, 0, 0, 0, {}},
    {9110, 1, 0, &palette_outils_fen_proc, 0, 0, 1, 9110, 0, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr,
     nullptr, palette_champ::projet, 0, 0, 0, 0, 0, {}},
    {9120, 6, 0, &couleurs_proc, 96, 1, 0, 9120, 0, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
     palette_champ::projet, 0, 0, 0, 0, 0, {}},
    {21102, 0, 1, nullptr, 0, 0, 1, 0, 0, nullptr, 1, nullptr, nullptr, nullptr, &palette_colonnes_une, nullptr, nullptr,
     palette_champ::aucun, 0, 0, 0, 0, 0, {}},
    {21103, 0, 1, nullptr, 20, 0, 1, 21096, 0, nullptr, 1, nullptr, nullptr, nullptr, &palette_colonnes_une, nullptr,
     nullptr, palette_champ::aucun, 0, 0, 0, 0, 0, {}},
    {21105, 0, 1, &tables_fen_proc, 0, 0, 1, 0, 0, nullptr, 1, nullptr, &tables_remplir, nullptr, &palette_colonnes_une,
     nullptr, nullptr, palette_champ::diagramme, 0, 0, 0, 0, 0, {}},
    {21106, 0, 1, nullptr, 0, 0, 1, 0, 0, nullptr, 1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
     palette_champ::diagramme, 0, 0, 0, 0, 0, {}},
    {9100, 0, 1, &casier_global_proc, sizeof(casier_grilles), 0, 1, 0, 0, nullptr, 1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
     palette_champ::projet, 0, 0, 0, 0, 0, {}},
    {9100, 0, 1, &casier_global_proc, sizeof(casier_grilles), 0, 1, 0, 0, nullptr, 1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
     palette_champ::projet, 0, 0, 0, 0, 0, {}},
    {21107, 1, 0, &palette_outils_fen_proc, 0, 1, 1, 21097, 1, g_variantes_9, 0, nullptr, nullptr, nullptr, nullptr,
     nullptr, nullptr, palette_champ::projet, 0, 0, 0, 0, 0, {}},
    {21108, 1, 0, &palette_outils_fen_proc, 0, 1, 1, 21097, 2, g_variantes_10, 0, nullptr, nullptr, nullptr, nullptr,
     nullptr, nullptr, palette_champ::projet, 0, 0, 0, 0, 0, {}},
};

}  // namespace

palette_description* palettes_table()
{
    static const bool branche = (palettes_relationnelles_brancher(g_table), true);
    (void)branche;
    return g_table;
}

int32_t variante_ligne(int32_t i)
{
    switch (i) {
    case 0: return 0;
    case 1: return 2;
    case 2: return 1;
    default: return i - 2;
    }
}

int32_t variante_tri(int32_t i)
{
    switch (i) {
    case 0: return 1;
    case 1: return 0;
    default: return i - 1;
    }
}
