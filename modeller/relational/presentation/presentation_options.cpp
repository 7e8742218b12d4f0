/*
** modeller/relational/presentation/presentation_options.cpp  --  display options on a loaded presentation
**
** The window's display settings switch zones and sub-zones on and off by
** their place in the presentation (zone 0 the table, 1 the columns, 2 the
** indexes, 3 the actions), never by what they show: a presentation of a
** model may show other attributes in the same places.  Places the
** presentation lacks are skipped.
**
** Interface (presentation.h):  presentation_options_appliquer, presentation_option_appliquer,
**                              presentation_index_prefixe
*/
#include "modeller/relational/presentation/presentation_int.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

/* The display element of indexed keys ("X%0"): its number shows once indexes do. */
constexpr uint32_t ELEMENT_INDEX = 10160;

// Null when the zone or the position is beyond what this presentation holds; callers take null as
// nothing to do. The pointer goes into the zone's own vector, so it must not be kept across a
// change of that vector's size.
sous_zone_rec* sz(presentation* p, uint32_t zone, uint32_t position)
{
    // The zone is tested first: the second test already indexes `zones` with it.
    if (zone >= p->zones.size() || position >= p->zones[zone].sous_zones.size()) return nullptr;
    return &p->zones[zone].sous_zones[position];
}

// Keeps the zone's `nb_sous_zones_actives` in step with the flags, so `active` should be switched
// through here rather than set directly.
void montrer(presentation* p, uint32_t zone, uint32_t position, bool oui)
{
    sous_zone_rec* s = sz(p, zone, position);
    // Leaving when the state is already right makes a repeated call harmless: showing a shown cell
    // twice would otherwise count it twice.
    if (!s || bool(s->active) == oui) return;
    s->active = oui;
    zone_rec& z = p->zones[zone];
    if (oui) ++z.nb_sous_zones_actives;
    else --z.nb_sous_zones_actives;
}

/* Combining a cell with the previous one also shows it. */
void combiner(presentation* p, uint32_t zone, uint32_t position, bool oui)
{
    // Clearing the combination leaves the cell's visibility as it was; only setting it touches
    // `active`.
    sous_zone_rec* s = sz(p, zone, position);
    if (!s) return;
    s->combine = oui;
    if (oui) montrer(p, zone, position, true);
}

// The same pairing of flag and counter as for sub-zones, one level up, with `nb_zones_actives`.
void activer(presentation* p, uint32_t zone, bool oui)
{
    if (zone >= p->zones.size() || bool(p->zones[zone].active) == oui) return;
    p->zones[zone].active = oui;
    if (oui) ++p->nb_zones_actives;
    else --p->nb_zones_actives;
}

void ligne(presentation* p, uint32_t zone, bool oui)
{
    if (zone < p->zones.size()) p->zones[zone].ligne = oui;
}

/* One row of the grid: the settings that drive it (blank-separated), and what it does. */
struct regle {
    // Matched word by word by `nomme`; a setting the function reads but this string omits would
    // not rerun the row when that setting changes alone.
    const char* reglages;
    void (*appliquer)(presentation* p, const presentation_options& o);
};

// Each row writes its own places or fields and reads only the options, so the rows do not depend
// on their order.
const regle REGLES[] = {
    {"categorie", [](presentation* p, const presentation_options& o) { montrer(p, 0, 0, o.categorie); }},
    {"superview_newera", [](presentation* p, const presentation_options& o) { montrer(p, 0, 1, o.superview_newera); }},
    {"s_prefix_col_alig", [](presentation* p, const presentation_options& o) {
         if (sous_zone_rec* s = sz(p, 1, 0)) s->justification = o.s_prefix_col_alig ? 2 : 1;
     }},
    {"s_prefix_col_alig nommage_colonne", [](presentation* p, const presentation_options& o) {
         // With column naming off, `valeur` is false and the cell is hidden. With it on, the cell
         // is combined and shown if prefix alignment is off, else only its combination is cleared.
         bool valeur = o.nommage_colonne && !o.s_prefix_col_alig;
         if (o.nommage_colonne) combiner(p, 1, 1, valeur);
         else montrer(p, 1, 1, valeur);
     }},
    {"s_prefix_col_alig nommage_colonne", [](presentation* p, const presentation_options& o) {
         // The mirror case: with naming on, `valeur` is true and the cell is shown, its
         // combination untouched; with naming off, it is combined exactly when prefix alignment is
         // off.
         bool valeur = o.nommage_colonne || !o.s_prefix_col_alig;
         if (o.nommage_colonne) montrer(p, 1, 2, valeur);
         else combiner(p, 1, 2, valeur);
     }},
    {"s_spec_montre", [](presentation* p, const presentation_options& o) {
         for (uint32_t i = 3; i <= 5; ++i) montrer(p, 1, i, o.s_spec_montre);
     }},
    {"s_domaine_montre", [](presentation* p, const presentation_options& o) { montrer(p, 1, 6, o.s_domaine_montre); }},
    {"s_type_montre", [](presentation* p, const presentation_options& o) { montrer(p, 1, 7, o.s_type_montre); }},
    {"s_longueur_montre", [](presentation* p, const presentation_options& o) {
         montrer(p, 1, 8, o.s_longueur_montre);
         montrer(p, 1, 9, o.s_longueur_montre);
     }},
    {"s_nul_poss_montre", [](presentation* p, const presentation_options& o) { montrer(p, 1, 10, o.s_nul_poss_montre); }},
    {"s_defaut_montre", [](presentation* p, const presentation_options& o) { montrer(p, 1, 11, o.s_defaut_montre); }},
    {"s_gabarit_montre", [](presentation* p, const presentation_options& o) { montrer(p, 1, 12, o.s_gabarit_montre); }},
    {"s_ndx_cat_montre", [](presentation* p, const presentation_options& o) { montrer(p, 2, 2, o.s_ndx_cat_montre); }},
    {"s_ndx_uniq_montre", [](presentation* p, const presentation_options& o) { montrer(p, 2, 3, o.s_ndx_uniq_montre); }},
    {"s_index_montre", [](presentation* p, const presentation_options& o) { activer(p, 2, o.s_index_montre); }},
    {"s_action_montre", [](presentation* p, const presentation_options& o) { activer(p, 3, o.s_action_montre); }},
    {"s_index_montre s_action_montre", [](presentation* p, const presentation_options& o) {
         // Indexes on and actions off gives zone 1 its line and zone 2 none; both on gives both a
         // line.
         ligne(p, 1, o.s_index_montre || o.s_action_montre);
         ligne(p, 2, o.s_index_montre && o.s_action_montre);
     }},
};

bool nomme(const char* reglages, const char* nom)
{
    size_t n = std::strlen(nom);
    // Only whole words count: "index_montre" is found inside "s_index_montre" but refused, since
    // "_" precedes it, and the search goes on after it.
    for (const char* r = reglages; (r = std::strstr(r, nom)); r += n)
        if ((r == reglages || r[-1] == ' ') && (r[n] == 0 || r[n] == ' ')) return true;
    return false;
}

}  // namespace

void presentation_options_appliquer(presentation* p, const presentation_options* o)
{
    for (const regle& r : REGLES) r.appliquer(p, *o);
}

// No stop at the first match: "s_index_montre" runs both the row that switches zone 2 and the one
// that sets the lines. An unknown name changes nothing.
void presentation_option_appliquer(presentation* p, const presentation_options* o, const char* nom)
{
    for (const regle& r : REGLES)
        if (nomme(r.reglages, nom)) r.appliquer(p, *o);
}

void presentation_index_prefixe(bd_base* base, const ii* diagramme)
{
    const meta_attr* numero = cpt::ref_attr{"fonte", "numero"}();
    const meta_attr* prefixe = cpt::ref_attr{"fonte", "prefix"}();
    // The occurrences are gathered first, so the enumeration is closed before any prefix is
    // written.
    std::vector<ii> fontes;
    ii f{};
    ii_enum e;
    ii_enum_debut(base, &e, 0, diagramme, cpt::ref_attr{"diagramme", "les_fonte"}(), &f);
    while (ii_enum_suivant(&e)) fontes.push_back(f);
    ii_enum_fin(&e);
    for (const ii& x : fontes) {
        if (cpt::lire_entier(base, &x, numero) != ELEMENT_INDEX) continue;
        bd_valeur v{};
        bdut_consulter(base, &x, prefixe, &v);
        std::string t = pz::texte(v);
        // `t` holds its own copy of the text, so the value read can be released here, before
        // either way out of the loop body.
        bd_mem_incr_decr(base->ctx, &v, 0);
        // Makes a second call harmless: "X" becomes "X%0" once, then is skipped.
        if (t.find("%0") != std::string::npos) continue;
        t += "%0";
        bd_valeur n{};
        n.type = prefixe->pmtype;
        from_str(base->ctx, bd_val(&n), n.type, t.c_str());
        cpt::ecrire(base, &x, prefixe, &n);
    }
}
