/*
** modeller/diagram/fen_services.cpp  --  small services around diagram windows: statistics, highlight,
**                                        symbol actions, window look-ups
**
** The statistics of a window count its graphic objects by kind (selected,
** shown, hidden), built on first use and kept current by one trigger on
** `est_select` and `est_cache`.  The symbol actions ask each selected
** object's class handler; a concept whose handler has not been installed
** accepts nothing.
**
** Interface (diagramme.h):  fen_repres_fenetre_detruire, fen_trouver_par_proc, fen_base_est,
**     fen_stats_get, trig_stats_installer, occ_booleen_inverser, symboles_surligner,
**     symboles_action, vec_sub_trouver
*/
#include "modeller/diagram/diagram_int.h"

#include "platform/base/erreur.h"
#include "platform/base/gui/attente.h"
#include "platform/base/gui/fen.h"
#include "platform/base/mm.h"
#include "platform/base/vec.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr uint32_t TAG_STAT = tag4("STAT");
/* The relational symbol kinds, in row order. */
const int32_t GENRES[] = {23100, 23000, 22400, 22300, 22100, 22200, 21800, 23700, 22000, 21900, 22800};
// GENRES also fixes the row order of the statistics table: fen_stats_get copies it into the rows
// in this order, and ligne_de scans just these rows. A new kind therefore needs NB_STATS_LIGNES
// changed as well.
constexpr uint32_t NB_GENRES = sizeof GENRES / sizeof GENRES[0];
static_assert(NB_GENRES == NB_STATS_LIGNES, "one statistics row per symbol kind");

// Reads type_role of a symbol. With avant set, the value comes from the log and the old one is
// taken if it changed, so a trigger can find the row the symbol was counted under. A null gives 0,
// which matches no row.
uint32_t genre_de(bd_base* base, const ii* g, bool avant)
{
    const meta_attr* a = dg::attr("rep_graphique", "type_role");
    uint32_t n = 0;
    if (!avant) {
        dg::lire_entier(base, g, a, &n);
        return n;
    }
    bd_valeur v{};
    bd_log_consulter_pii(base, g, a, &v);
    bool change = v.flags & BD_VAL_CHANGE;
    const void* p = change ? bd_val_ancien(&v) : bd_val(&v);
    bool nul = change ? (v.flags & BD_VAL_ANCIEN_NUL) : (v.flags & BD_VAL_NUL);
    // n starts at 0 and at most four bytes are copied, so a shorter type fills only part of it and
    // a longer one cannot overrun it.
    if (!nul) std::memcpy(&n, p, std::min<size_t>(4, v.type->longueur));
    bd_log_liberer(base->ctx, &v);
    return n;
}

// Null means a kind without a row. Callers then leave the rows alone but still update the window's
// totals.
stats_ligne* ligne_de(stats_ligne* t, uint32_t genre)
{
    for (uint32_t i = 0; i < NB_GENRES; ++i)
        if (uint32_t(t[i].genre) == genre) return &t[i];
    return nullptr;
}

// Reduces the current or the old value to 0 or 1, with null as 0, so that the difference of two
// calls is -1, 0 or 1.
int32_t vrai_de(const bd_valeur* v, bool ancien)
{
    bool nul = ancien ? (v->flags & BD_VAL_ANCIEN_NUL) : (v->flags & BD_VAL_NUL);
    if (nul) return 0;
    uint32_t n = 0;
    std::memcpy(&n, ancien ? bd_val_ancien(v) : bd_val(v), std::min<size_t>(4, v->type->longueur));
    return n ? 1 : 0;
}

void stats_maj(trig_appel* t)
{
    bd_base* base = t->base;
    ii d{};
    if (t->statut == BD_STATUT_DETRUIT || !t->valeur) return;
    if (!dg::lire_lien(base, t->occurrence, dg::attr("rep_graphique", "le_diagramme"), &d)) return;
    fen_repres* f = fen_repres_chercher(base, &d);
    // Without a table there is nothing to keep current: fen_stats_get counts the objects afresh at
    // first use.
    if (!f || !f->stats) return;
    stats_ligne* table = static_cast<stats_ligne*>(mm_ptr(base->ctx, f->stats));
    stats_ligne* l = ligne_de(table, genre_de(base, t->occurrence, true));
    // Going from selected to unselected gives 0 - 1 = -1; rewriting the same value gives 0 and
    // changes no count.
    int32_t delta = vrai_de(t->valeur, false) - (t->statut == BD_STATUT_CREE ? 0 : vrai_de(t->valeur, true));
    if (t->attribut == dg::attr("rep_graphique", "est_select")) {
        if (l) l->selectionnes += delta;
        // A delta of -1 becomes the largest uint32_t, and the unsigned addition wraps round to
        // subtract one.
        f->nb_select += uint32_t(delta);
    } else {
        // Hiding moves a symbol from one column to the other: with delta 1, caches gains one and
        // montres loses one, so their sum stays the same.
        if (l) l->caches += delta, l->montres -= delta;
        f->nb_caches += uint32_t(delta);
        f->nb_montres -= uint32_t(delta);
    }
}

// Takes a snapshot of the selected symbols and ends the enumeration before returning, so callers
// can destroy, copy or deselect objects without disturbing a running enumeration.
std::vector<ii> selectionnes(fen_repres* f)
{
    std::vector<ii> v;
    bd_base* base = f->base;
    const meta_attr* sel = dg::attr("rep_graphique", "est_select");
    ii g{};
    ii_enum e;
    ii_enum_debut(base, &e, 0, &f->diagramme, dg::ad("les_rep_graphique"), &g);
    while (ii_enum_suivant(&e))
        if (dg::lire_bool(base, &g, sel, false)) v.push_back(g);
    ii_enum_fin(&e);
    return v;
}

/* Duplicate: the class handler leaves the copy it made in the message; the
** copy looks as its source did, and the source is no longer selected. */
void objet_dupliquer(bd_base* base, const ii& o)
{
    // The appearance is read before the message is sent, so whatever the handler does to the
    // source cannot alter what the copy receives.
    const char* const apparence[] = {"couleur", "coul_bgd", "coul_txt", "est_evidence"};
    bd_valeur valeurs[4] = {};
    for (size_t i = 0; i < 4; ++i) bdut_consulter(base, &o, dg::attr("rep_graphique", apparence[i]), &valeurs[i]);
    // Marks the values passed on to bdut_modifier. The exit guard releases the others, whether the
    // function returns early or an exception passes through.
    bool pris[4] = {};
    a_la_sortie liberer([&] {
        for (size_t i = 0; i < 4; ++i)
            if (!pris[i]) bd_mem_incr_decr(base->ctx, &valeurs[i], 0);
    });
    ii role{};
    if (!dg::lire_lien(base, &o, dg::attr("rep_graphique", "le_role"), &role)) return;
    // The message carries the role in and the copy out through the same variable. If it still
    // names the role afterwards, the handler made no copy.
    ii copie = role;
    intptr_t m[8] = {11, reinterpret_cast<intptr_t>(&copie)};
    graphique_message(base, &o, m);
    if (ii_est_nul(&copie) || copie.objet == role.objet || !bd_pii_existe(base, &copie)) return;
    ii g = copie;
    const meta_comp* c = ii_to_pmcomp(base, copie.objet);
    // The handler may leave either a graphic object or an occurrence of another concept. In the
    // second case the graphic object is reached through le_rep_graphique, and a concept without
    // that link ends the duplication here.
    if (c != dg::comp("rep_graphique")) {
        const meta_attr* vers = c && c->nom ? dg::attr_si(c->nom, "le_rep_graphique") : nullptr;
        if (!vers || !dg::lire_lien(base, &copie, vers, &g)) return;
    }
    // The source is deselected only once the copy's graphic object is known, so a duplication that
    // gave nothing leaves the selection as it was.
    dg::ecrire_entier(base, &o, dg::attr("rep_graphique", "est_select"), 0);
    for (size_t i = 0; i < 4; ++i) {
        // Set before the call, so that an exception from bdut_modifier cannot make the guard
        // release the same value a second time.
        pris[i] = true;
        bdut_modifier(base, &g, dg::attr("rep_graphique", apparence[i]), &valeurs[i]);
    }
}

}  // namespace

void fen_repres_fenetre_detruire(fen_repres* f, int oublier_base)
{
    ::fenetre w = f->fenetre;
    bd_base* avant = data_base_courante(dg::ctx());
    // The record forgets its window, and the window's data is cleared, before the destruction.
    // Code run by fen_detruire thus finds no way from one to the other, while the raised verrous
    // covers the call.
    f->fenetre = 0;
    if (w && fen_existe(w)) {
        ++f->verrous;
        fen_set_data(w, 0, 0);
        fen_detruire(w);
        --f->verrous;
    }
    if (oublier_base) f->base = nullptr;
    if (avant) data_base_switch(avant);
    // With its own window gone, the record falls back on the port of its parent window, or on 0 if
    // there is none.
    f->port = f->fen_parent && fen_existe(f->fen_parent) ? fen_get_port(f->fen_parent) : 0;
}

::fenetre fen_trouver_par_proc(fen_proc proc)
{
    ::fenetre bureau = fen_get_top(dg::ctx(), FEN_BUREAU);
    if (!bureau) return 0;
    for (int i = 0; i < fen_nb_enfants(bureau); ++i)
        if (fen_get_proc(fen_enfant(bureau, i)) == proc) return fen_enfant(bureau, i);
    return 0;
}

int fen_base_est(::fenetre w, bd_base* base)
{
    // The procedure is checked first because only a diagram window is known to hold a record
    // handle in its data.
    if (!w || !fen_existe(w) || fen_get_proc(w) != &schema_fen_proc) return 0;
    fen_repres* f = fen_repres_de_handle(hmem(fen_get_data(w, 0)));
    return f && f->base == base ? 1 : 0;
}

stats_ligne* fen_stats_get(fen_repres* f)
{
    contexte_module* c = dg::ctx();
    // The table is reached through a handle, and one that is no longer valid leads to a new count
    // rather than a stale pointer.
    if (f->stats && mm_est_valide(f->stats)) return static_cast<stats_ligne*>(mm_ptr(c, f->stats));
    bd_base* base = f->base;
    // When the table has to be built, the record's base is left current on return.
    data_base_switch(base);
    f->stats = mm_alloc(c, TAG_STAT, sizeof(stats_ligne) * (NB_GENRES + 1), 1);
    stats_ligne* t = static_cast<stats_ligne*>(mm_ptr(c, f->stats));
    for (uint32_t i = 0; i < NB_GENRES; ++i) t[i].genre = GENRES[i];
    // The totals restart with the table. They also count symbols whose kind has no row, so they
    // can exceed the sum of the rows.
    f->nb_select = f->nb_montres = f->nb_caches = 0;
    const meta_attr* sel = dg::attr("rep_graphique", "est_select");
    const meta_attr* cache = dg::attr("rep_graphique", "est_cache");
    uint32_t dernier_genre = 0;
    stats_ligne* l = nullptr;
    ii g{};
    ii_enum e;
    ii_enum_debut(base, &e, 0, &f->diagramme, dg::ad("les_rep_graphique"), &g);
    while (ii_enum_suivant(&e)) {
        uint32_t genre = genre_de(base, &g, false);
        // Neighbouring symbols of the same kind reuse the last row found; a kind without a row is
        // searched again each time.
        if (!l || genre != dernier_genre) l = ligne_de(t, genre), dernier_genre = genre;
        if (dg::lire_bool(base, &g, sel, false)) {
            if (l) ++l->selectionnes;
            ++f->nb_select;
        }
        // Selection and visibility are counted apart: a selected hidden symbol adds one to
        // selectionnes and one to caches.
        if (dg::lire_bool(base, &g, cache, false)) {
            if (l) ++l->caches;
            ++f->nb_caches;
        } else {
            if (l) ++l->montres;
            ++f->nb_montres;
        }
    }
    ii_enum_fin(&e);
    return t;
}

void trig_stats_installer()
{
    const meta_attr* a[2] = {dg::attr("rep_graphique", "est_select"), dg::attr("rep_graphique", "est_cache")};
    const meta_comp* c[1] = {dg::comp("rep_graphique")};
    // One registration serves both attributes; stats_maj tells them apart by comparing t->attribut
    // with est_select.
    dg::trig_noter(bd_trig_add(dg::ctx(), 61451, &stats_maj, -1, c, -2, a));
}

// Returns the value it wrote. An attribute without a value reads as false and so becomes 1.
int occ_booleen_inverser(bd_base* base, const ii* occ, const meta_attr* a)
{
    int nouveau = 0;
    dg::transaction(base, nullptr, [&] {
        nouveau = dg::lire_bool(base, occ, a, false) ? 0 : 1;
        dg::ecrire_entier(base, occ, a, uint32_t(nouveau));
    });
    return nouveau;
}

void symboles_surligner(fen_repres* f, int actif)
{
    bd_base* base = f->base;
    std::vector<ii> objets = selectionnes(f);
    const meta_attr* evidence = dg::attr("rep_graphique", "est_evidence");
    dg::transaction(base, nullptr, [&] {
        for (const ii& o : objets) {
            intptr_t m[8] = {32};
            // The handler is asked only when highlighting is switched on, and a 0 answer leaves
            // the object as it is. Switching off clears each selected object without asking.
            if (actif && !graphique_message(base, &o, m)) continue;
            dg::ecrire_entier(base, &o, evidence, actif ? 1 : 0);
        }
    });
}

int symboles_action(fen_repres* f, int action)
{
    bd_base* base = f->base;
    // The list is fixed before the loop, because deletion and duplication both change which
    // objects are selected.
    std::vector<ii> objets = selectionnes(f);
    if (action == 21) fen_port_reference_get(f);
    dg::transaction(base, nullptr, [&] {
        for (const ii& o : objets) {
            intptr_t m[8] = {action};
            if (action == 31) {
                // Deletion needs the handler's agreement: the object is destroyed only when the
                // answer is not 0.
                if (graphique_message(base, &o, m)) bdut_detruire(base, &o);
            } else if (action == 11) {
                objet_dupliquer(base, o);
            } else {
                graphique_message(base, &o, m);
            }
        }
    });
    // The result does not tell whether anything was selected or whether a handler accepted.
    return 1;
}

// Looks up a row of three 32-bit words whose first word is the object key. A null id searches for
// key 0. When nothing is found the outputs are left untouched, so callers must test the result.
int vec_sub_trouver(hmem vec, const ii* id, uint32_t* valeur1, uint32_t* valeur2)
{
    if (!vec) return 0;
    contexte_module* c = dg::ctx();
    uint32_t cle = id ? id->objet : 0;
    int32_t i = vec_trouver_sub(c, vec, &cle, 0, 4);
    if (i < 0) return 0;
    uint32_t ligne[3] = {};
    vec_trf(c, vec, uint32_t(i), ligne);
    if (valeur1) *valeur1 = ligne[1];
    if (valeur2) *valeur2 = ligne[2];
    return 1;
}
