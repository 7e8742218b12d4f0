/*
** modeller/diagram/selection.cpp  --  a selection run: its record, the operations, applying to a target
**
** A run's record lives on the caller's stack: the window, from where and
** into where, the criteria and operation, and the concept rows that say how
** every occurrence of a concept in the schema is reached.  Applying
** combines what the criteria reach with the target's current selection
** and writes `est_select` of the diagram's graphic objects in one named
** transaction (so that one undo takes the selection back), or hands each
** concept's occurrences to the open data entry windows.
**
** Interface (selection.h):  selection_ensemble_init, selection_ensemble_liberer,
**     selection_appliquer, selection_courante, selection_commande,
**     selection_sous_schemas, selection_super_schema, selection_critere_valeur,
**     selection_depuis_vecteur, selection_voisins_au_point, menu_depuis_liste
** Calls:  selection_criteres.cpp, selection_dialogue.cpp, occ_ensemble.h,
**     graphics/graphique.h, modeller/screens/ecran.h (data entry windows),
**     the repository API, platform/base (memory, vectors, wait cursor, menus)
*/
#include "modeller/diagram/selection.h"
#include "modeller/diagram/selection_int.h"
#include "modeller/diagram/diagram_int.h"
#include "modeller/diagram/graphics/graphique.h"
#include "modeller/screens/ecran.h"
#include "modeller/shell/shell.h"

#include "platform/base/gui/attente.h"
#include "platform/base/gui/menu.h"
#include "platform/base/mm.h"
#include "platform/base/sys_str.h"
#include "platform/base/vec.h"
#include "repository/store/meta_image.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Memory tag of the block of concept rows that lignes_construire allocates.
constexpr uint32_t TAG_LIGNES = tag4("ZSEL");
// The count, the row lookup and the reverse index in lignes_construire must share this filter,
// otherwise row i would no longer stand for concept i.
constexpr uint32_t FILTRE_OUTILS = 3;

// Neighbour table, one row per concept: up to four link names to follow, then the link from a
// representation to what it represents. The trailing empty fields are filled by
// sel::voisinage_lier. Concept rows keep pointers to these elements, so the vector must not grow
// or be reordered while a run's record is alive.
std::vector<selection_voisin> g_voisinage = {
    {"rg_table", 1, {"les_rg_connecteur_b1", "les_rg_connecteur_b2", "les_rg_lign_choix", nullptr}, "le_table", {}, {}, {}},
    {"rg_connecteur", 0, {"le_choix_b1", "le_choix_b2", "les_rg_conn", "les_rg_libelle"}, "le_connecteur", {}, {}, {}},
    {"rg_choix", 0, {"le_rg_lign_choix", "les_rg_connecteur_b1", "les_rg_connecteur_b2", "le_rg_libelle"}, "le_choix", {}, {}, {}},
    {"rg_lign_choix", 0, {"le_rg_choix", "le_rg_table", "le_rg_conn", nullptr}, "le_rg_choix", {}, {}, {}},
    {"rg_conn", 0, {"le_choix_rg", nullptr, nullptr, nullptr}, "le_choix", {}, {}, {}},
    {"rg_libelle", 0, {"le_choix_rg", nullptr, nullptr, nullptr}, "le_choix", {}, {}, {}},
    {"table", 1, {"les_direction", "les_choix", nullptr, nullptr}, nullptr, {}, {}, {}},
    {"direction", 0, {"le_table", "le_connecteur", "le_direction_src", "le_choix"}, nullptr, {}, {}, {}},
    {"choix", 0, {"le_table", "les_direction", nullptr, nullptr}, nullptr, {}, {}, {}},
    {"connecteur", 0, {"les_direction", nullptr, nullptr, nullptr}, nullptr, {}, {}, {}},
};

const meta_attr* ag(const char* nom) { return dg::attr("rep_graphique", nom); }

/* The graphic objects of the window's diagram that are not hidden. */
std::vector<ii> graphiques(fen_repres* f)
{
    // The objects are gathered into a vector first, so callers such as fenetre_marquer write
    // `est_select` only after the enumeration has been closed.
    std::vector<ii> v;
    ii g{};
    ii_enum e;
    ii_enum_debut(f->base, &e, 0, &f->diagramme, dg::ad("les_rep_graphique"), &g);
    while (ii_enum_suivant(&e))
        if (!ii_est_nul(&g) && !dg::lire_bool(f->base, &g, ag("est_cache"), false)) v.push_back(g);
    ii_enum_fin(&e);
    return v;
}

/* A representation with its graphic object. */
void repres_ajouter(bd_base* base, occ_ensemble e, const ii& g)
{
    // The graphic object goes in first, then the object behind its `le_role` link. One without a
    // role is added alone.
    occ_ensemble_ajouter(e, &g);
    ii rg{};
    if (dg::lire_lien(base, &g, ag("le_role"), &rg)) occ_ensemble_ajouter(e, &rg);
}

/* The concept rows: the list attribute that holds a concept's occurrences, on the project or the representation. */
void lignes_construire(selection_ensemble* s)
{
    contexte_module* ctx = dg::ctx();
    const bd_meta_classe* classe = bd_meta_classe_de(ctx, MC_comp);
    s->nb_lignes = nb_meta_filtre(ctx, FILTRE_OUTILS, classe);
    // Room for at least one row is requested, so an empty filter still gives a block to lock. The
    // block stays locked until selection_ensemble_liberer, because `lignes` points straight into
    // it.
    s->lignes_bloc = mm_alloc(ctx, TAG_LIGNES, sizeof(selection_ligne) * (s->nb_lignes ? s->nb_lignes : 1), 1);
    s->lignes = static_cast<selection_ligne*>(mm_lock(ctx, s->lignes_bloc));
    for (uint32_t i = 0; i < s->nb_lignes; ++i) {
        selection_ligne& l = s->lignes[i];
        l.comp = static_cast<const meta_comp*>(ptr_meta_filtre(ctx, FILTRE_OUTILS, classe, i));
        // The project is reached through the representation's single link `le_projet`, not through
        // a list, so the naming rule below does not apply to it.
        if (std::strcmp(l.comp->nom, "projet") == 0) {
            // This owner pointer aims inside the record itself. A record that has been initialised
            // must therefore stay at its address: a copy would still point to the first one's
            // fields.
            l.proprietaire = &s->repres;
            l.lien = dg::attr_si("repres_velq", "le_projet");
            continue;
        }
        // The list name is built from the concept: "table" gives "les_table". It is sought on the
        // representation first and on the project only if that fails, so the representation wins
        // when both have it. With neither, no owner is set here, and the loops over the rows skip
        // those without one.
        const std::string liste = std::string("les_") + l.comp->nom;
        if ((l.lien = dg::attr_si("repres_velq", liste.c_str()))) l.proprietaire = &s->repres;
        else if ((l.lien = dg::attr_si("projet", liste.c_str()))) l.proprietaire = &s->projet;
    }
    // Must come before the loop below, which reads the `comp` pointers that this call fills in.
    sel::voisinage_lier();
    for (selection_voisin& v : g_voisinage)
        if (v.comp) {
            const int32_t i = int32_t(ind_meta_filtre(ctx, FILTRE_OUTILS, classe, v.comp));
            // An index outside the rows is dropped, which keeps the write inside the block.
            if (i >= 0 && uint32_t(i) < s->nb_lignes) s->lignes[i].voisin = &v;
        }
}

/* Every object the target shows (V). */
occ_ensemble visibles(selection_ensemble* s, int32_t cote)
{
    // Unlike selection_courante, the window side adds no model objects. That is enough here, since
    // fenetre_marquer reads only the graphic objects of a result.
    occ_ensemble e = occ_ensemble_creer(dg::ctx());
    if (cote == SEL_FENETRE_GRAPHIQUE) {
        for (const ii& g : graphiques(s->fen))
            if (objet_est_affiche(s->base, &g, s->fen)) repres_ajouter(s->base, e, g);
    } else {
        for (uint32_t i = 0; i < s->nb_lignes; ++i) {
            const selection_ligne& l = s->lignes[i];
            if (!l.proprietaire || ii_est_nul(l.proprietaire)) continue;
            hmem v = ecrans_liste_valeur_copier(s->base, l.proprietaire, l.comp);
            for (uint32_t k = 0; k < vec_get_nb(dg::ctx(), v); ++k)
                occ_ensemble_ajouter(e, static_cast<const ii*>(vec_get_ptr(dg::ctx(), v, k)));
            // The vector is a copy made for this loop, so it is released here once its occurrences
            // are in the set.
            if (v) vec_liberer(dg::ctx(), v);
        }
    }
    return e;
}

/* The result of an operation over the current selection S, the criteria's result C and what is shown V. */
occ_ensemble operation_appliquer(selection_ensemble* s, occ_ensemble depart)
{
    // These four operations never look at the criteria or at `depart`. Whatever the branch, the
    // caller receives a set that it must release.
    switch (s->operation) {
    case SEL_VIDER: return occ_ensemble_creer(dg::ctx());
    case SEL_TOUT: return visibles(s, s->vers);
    case SEL_COPIER: return selection_courante(s, s->depuis);
    // Shown minus selected: with a, b and c shown and b selected, the result is a and c.
    case SEL_INVERSER: {
        occ_ensemble v = visibles(s, s->vers), c = selection_courante(s, s->vers);
        occ_ensemble r = occ_ensemble_combiner(occ_vecteur_oter, v, c);
        occ_ensemble_liberer(v);
        occ_ensemble_liberer(c);
        return r;
    }
    default: break;
    }
    occ_ensemble c = selection_criteres_calculer(s, depart);
    // The criteria's set is handed over as it is, so it must not be released on this path.
    if (s->operation == SEL_REMPLACER) return c;
    occ_ensemble courante = selection_courante(s, s->vers);
    // With a and b selected and the criteria giving b and c, SEL_OTER leaves a, while the union
    // gives a, b and c. Operations not named earlier end in the union too.
    occ_ensemble r = occ_ensemble_combiner(s->operation == SEL_OTER ? occ_vecteur_oter : occ_vecteur_unir, courante, c);
    occ_ensemble_liberer(courante);
    occ_ensemble_liberer(c);
    return r;
}

void fenetre_marquer(selection_ensemble* s, occ_ensemble e)
{
    // The result may hold model objects and roles as well; only its `rep_graphique` handles are
    // used for marking.
    fen_repres* f = s->fen;
    bd_base* base = s->base;
    auto marquer = [&] {
        // Old marks are cleared before new ones are set. Reading the flag first avoids writing to
        // objects that are not selected.
        for (const ii& g : graphiques(f))
            if (dg::lire_bool(base, &g, ag("est_select"), false)) dg::ecrire_entier(base, &g, ag("est_select"), 0);
        for (uint32_t x : sel::handles(e, dg::comp("rep_graphique"))) {
            const ii g = dg::ii_de(x);
            ii d{};
            // A result can contain graphic objects of other diagrams, so those not linked to this
            // window's diagram are passed over.
            if (!dg::lire_lien(base, &g, ag("le_diagramme"), &d) || !dg::meme(d, f->diagramme)) continue;
            if (dg::lire_bool(base, &g, ag("est_cache"), false) || !objet_est_affiche(base, &g, f)) continue;
            dg::ecrire_entier(base, &g, ag("est_select"), 1);
        }
    };
    // With `dans_transaction` set, the writes join the transaction the caller already holds;
    // otherwise one is opened around both the clearing and the marking.
    if (s->dans_transaction) marquer();
    else dg::transaction(base, nullptr, marquer);
    /* Bring the selection into view when none of it is in the visible rectangle. */
    rect u{}, port{};
    bool a_union = false;
    // The flags are read back instead of using the result set, so the union covers only objects
    // that were really marked.
    for (const ii& g : graphiques(f)) {
        rect r{};
        if (!dg::lire_bool(base, &g, ag("est_select"), false) || !dg::lire_rect(base, &g, ag("surf"), &r)) continue;
        // The first rectangle starts the union and later ones widen it: (0,0)-(10,10) and
        // (20,5)-(30,15) give (0,0)-(30,15). Starting from the zero rectangle would wrongly pull
        // in the origin.
        u = a_union ? rect{std::min(u.x1, r.x1), std::min(u.y1, r.y1), std::max(u.x2, r.x2), std::max(u.y2, r.y2)} : r;
        a_union = true;
    }
    if (!a_union || !dg::lire_rect(base, &f->diagramme, dg::ad("port"), &port)) return;
    // Strict comparisons mean that touching edges do not count as meeting: a selection from x 0 to
    // 100 and a visible part from 100 to 300 fail on 100 < 100.
    const bool rencontre = u.x1 < port.x2 && port.x1 < u.x2 && u.y1 < port.y2 && port.y1 < u.y2;
    if (!rencontre && !s->dans_transaction) port_visible_placer(f, &u, 0);
}

void ecrans_marquer(selection_ensemble* s, occ_ensemble e)
{
    contexte_module* ctx = dg::ctx();
    for (uint32_t i = 0; i < s->nb_lignes; ++i) {
        const selection_ligne& l = s->lignes[i];
        if (!l.proprietaire || ii_est_nul(l.proprietaire)) continue;
        // A concept absent from the result still gets its vector, an empty one, so ecrans_occ_maj
        // is called for it as well.
        hmem v = vec_allouer(ctx, nullptr, 0, sizeof(ii), 64, 16);
        for (uint32_t x : sel::handles(e, l.comp)) {
            const ii o = dg::ii_de(x);
            vec_inserer(ctx, v, -1, &o);
        }
        ecrans_occ_maj(s->base, l.proprietaire, l.comp, v);
        vec_liberer(ctx, v);
    }
}

// Runs one fixed criterion without the dialogue. `schema` is kept as a pointer for the length of
// the run, so what it points to must outlive this call.
void executer(fen_repres* f, uint32_t criteres, int32_t operation, const ii* schema = nullptr)
{
    selection_ensemble s{};
    selection_ensemble_init(&s, f);
    try {
        s.criteres = criteres;
        s.operation = operation;
        s.schema_donne = schema;
        // Ownership of this set passes to the record; selection_appliquer releases it and clears
        // the field.
        s.depart = selection_courante(&s, s.depuis);
        selection_appliquer(&s);
    } catch (...) {
        // The record's block and vectors are released by hand, so the failure path must do it too
        // before the exception goes on.
        selection_ensemble_liberer(&s);
        throw;
    }
    selection_ensemble_liberer(&s);
}

}  // namespace

/* ---- shared helpers ---------------------------------------------------------- */

std::vector<selection_voisin>& sel::voisinage() { return g_voisinage; }

// Turns the table's names into metamodel pointers, again for each new record. A concept that is
// not found gets a null `comp` and null links, which is what the users of the table test.
void sel::voisinage_lier()
{
    for (selection_voisin& v : g_voisinage) {
        v.comp = dg::comp_si(v.nom_concept);
        // Positions are kept and gaps stay null: "rg_conn" names one link, so its entries 1 to 3
        // are null.
        for (int k = 0; k < 4; ++k) v.liens[k] = v.noms[k] && v.comp ? dg::attr_si(v.nom_concept, v.noms[k]) : nullptr;
        v.lien_modele = v.modele && v.comp ? dg::attr_si(v.nom_concept, v.modele) : nullptr;
    }
}

// Returns a copy of the handles, so a caller may add to the same set while looping, as
// selection_courante does. A null set or concept gives an empty list.
std::vector<uint32_t> sel::handles(occ_ensemble e, const meta_comp* comp)
{
    std::vector<uint32_t> v;
    if (!e || !comp) return v;
    contexte_module* ctx = occ_ensemble_ctx(e);
    hmem h = occ_ensemble_vecteur(e, comp);
    v.resize(vec_get_nb(ctx, h));
    for (uint32_t i = 0; i < v.size(); ++i) vec_trf(ctx, h, i, &v[i]);
    return v;
}

// Null when the concept has no row, so the result must be tested before use.
const selection_ligne* sel::ligne_de(const selection_ensemble* s, const meta_comp* comp)
{
    for (uint32_t i = 0; i < s->nb_lignes; ++i)
        if (s->lignes[i].comp == comp) return &s->lignes[i];
    return nullptr;
}

// Only the prefix counts: "rg_table" passes, "rep_graphique" does not.
bool sel::graphique_de(const meta_comp* comp) { return comp && std::strncmp(comp->nom, "rg_", 3) == 0; }

// True when `rg` has a graphic object in this window's diagram that is neither hidden nor
// undisplayed. The tests form a chain, each link read needing the one before. `g` may already be
// written when a later test fails, so use it only on true.
bool sel::montre_rg(const selection_ensemble* s, const ii& rg, ii* g)
{
    bd_base* base = s->base;
    const meta_comp* c = ii_to_pmcomp(base, rg.objet);
    const meta_attr* a = c ? dg::attr_si(c->nom, "le_rep_graphique") : nullptr;
    ii d{};
    return a && dg::lire_lien(base, &rg, a, g) && dg::lire_lien(base, g, ag("le_diagramme"), &d) &&
           dg::meme(d, s->fen->diagramme) && !dg::lire_bool(base, g, ag("est_cache"), false) &&
           objet_est_affiche(base, g, s->fen);
}

/* ---- the record ---------------------------------------------------------------- */

void selection_ensemble_init(selection_ensemble* s, fen_repres* f)
{
    *s = selection_ensemble{};
    s->fen = f;
    // Tells selection_appliquer to keep the starting set; at zero it would be replaced by an empty
    // one.
    s->dans_selection = 1;
    s->base = f->base;
    s->projet = f->projet;
    s->repres = f->repres;
    // Comes last, since the rows take the addresses of `repres` and `projet` in this record.
    lignes_construire(s);
}

void selection_ensemble_liberer(selection_ensemble* s)
{
    contexte_module* ctx = dg::ctx();
    occ_ensemble_liberer(s->depart);
    s->depart = nullptr;
    if (s->lignes_bloc) {
        // Unlock comes before the reference is dropped, as the block must still exist to be
        // unlocked.
        mm_unlock(ctx, s->lignes_bloc);
        mm_decr_refc(ctx, s->lignes_bloc);
    }
    s->lignes_bloc = 0;
    s->lignes = nullptr;
    if (s->codes) mm_decr_refc(ctx, s->codes);
    if (s->liste_textes) mm_decr_refc(ctx, s->liste_textes);
    if (s->entrees) vec_liberer(ctx, s->entrees);
    s->codes = s->liste_textes = s->entrees = 0;
}

// The caller owns the set returned. On the window side, a selected graphic object whose role is an
// "rg_table" brings three entries: itself, that role, and the table behind `le_table`.
occ_ensemble selection_courante(selection_ensemble* s, int32_t cote)
{
    occ_ensemble e = occ_ensemble_creer(dg::ctx());
    if (cote == SEL_FENETRE_GRAPHIQUE) {
        for (const ii& g : graphiques(s->fen))
            if (dg::lire_bool(s->base, &g, ag("est_select"), false)) repres_ajouter(s->base, e, g);
        /* The selected graphic objects bring the model objects they show. */
        for (const selection_voisin& v : g_voisinage) {
            // Rows such as "table" or "choix" name no such link and have nothing further to bring.
            if (!v.comp || !v.lien_modele) continue;
            for (uint32_t x : sel::handles(e, v.comp)) {
                const ii rg = dg::ii_de(x);
                ii m{};
                if (dg::lire_lien(s->base, &rg, v.lien_modele, &m)) occ_ensemble_ajouter(e, &m);
            }
        }
        return e;
    }
    contexte_module* ctx = dg::ctx();
    for (uint32_t i = 0; i < s->nb_lignes; ++i) {
        const selection_ligne& l = s->lignes[i];
        if (!l.proprietaire || ii_est_nul(l.proprietaire)) continue;
        hmem v = ecrans_occ_collecter(s->base, l.proprietaire, l.comp);
        for (uint32_t k = 0; k < vec_get_nb(ctx, v); ++k) occ_ensemble_ajouter(e, static_cast<const ii*>(vec_get_ptr(ctx, v, k)));
        if (v) vec_liberer(ctx, v);
    }
    return e;
}

// Consumes `depart`: on success and on failure alike the set is released and the field cleared, so
// the later selection_ensemble_liberer does not release it twice.
void selection_appliquer(selection_ensemble* s)
{
    wait_rec w;
    wait_init(dg::ctx(), &w);
    try {
        if (!s->dans_selection || !s->depart) {
            occ_ensemble_liberer(s->depart);
            s->depart = occ_ensemble_creer(dg::ctx());
        }
        occ_ensemble r = operation_appliquer(s, s->depart);
        try {
            // Tested after the computation, so a cancellation recorded during it leaves the
            // target's selection as it was.
            if (!s->annule) {
                if (s->vers == SEL_ECRANS) ecrans_marquer(s, r);
                else fenetre_marquer(s, r);
            }
        } catch (...) {
            // The result is not held by the record, so it has to be released here before the
            // exception reaches the outer handler.
            occ_ensemble_liberer(r);
            throw;
        }
        occ_ensemble_liberer(r);
    } catch (...) {
        occ_ensemble_liberer(s->depart);
        s->depart = nullptr;
        wait_exec(&w, 2);
        throw;
    }
    occ_ensemble_liberer(s->depart);
    s->depart = nullptr;
    wait_exec(&w, 2);
}

/* ---- the commands ------------------------------------------------------------------ */

void selection_commande(fen_repres* f)
{
    selection_ensemble s{};
    selection_ensemble_init(&s, f);
    try {
        // No starting set is given here: if the dialogue leaves `depart` null, selection_appliquer
        // begins with an empty one.
        if (selection_dialogue(&s) && !s.annule) selection_appliquer(&s);
    } catch (...) {
        selection_ensemble_liberer(&s);
        throw;
    }
    selection_ensemble_liberer(&s);
}

// `criteres` is a bit mask and the CRIT_ constants are bit positions, hence the shift; these three
// commands set a single bit each.
void selection_sous_schemas(fen_repres* f) { executer(f, 1u << CRIT_SOUS_SCHEMAS, SEL_REMPLACER); }
void selection_super_schema(fen_repres* f) { executer(f, 1u << CRIT_SUPER_SCHEMA, SEL_REMPLACER); }
void selection_critere_valeur(fen_repres* f, const ii* schema) { executer(f, 1u << CRIT_SCHEMA_DONNE, SEL_REMPLACER, schema); }

void selection_depuis_vecteur(fen_repres* f, occ_ensemble e)
{
    selection_ensemble s{};
    selection_ensemble_init(&s, f);
    try {
        s.criteres = 1u << CRIT_COPIE;
        s.operation = SEL_REMPLACER;
        // The caller must already hold a transaction on the base. This flag also keeps
        // fenetre_marquer from moving the visible part.
        s.dans_transaction = 1;
        // A copy is taken because selection_appliquer releases its starting set, while `e` stays
        // the caller's.
        s.depart = occ_ensemble_transformer(occ_vecteur_copier, e);
        selection_appliquer(&s);
    } catch (...) {
        selection_ensemble_liberer(&s);
        throw;
    }
    selection_ensemble_liberer(&s);
}

void selection_voisins_au_point(fen_repres* f, const point& pt, int ajouter)
{
    ii g{};
    // With nothing under the point, the function leaves before building a record and the current
    // selection is untouched.
    if (!fen_objet_au_point(f, pt, &g)) return;
    selection_ensemble s{};
    selection_ensemble_init(&s, f);
    try {
        s.criteres = 1u << CRIT_VOISINS;
        // Only the exact value 1 adds; any other value replaces the selection.
        s.operation = ajouter == 1 ? SEL_AJOUTER : SEL_REMPLACER;
        s.depart = occ_ensemble_creer(dg::ctx());
        // The search starts from the object under the point and its role, not from the current
        // selection.
        repres_ajouter(s.base, s.depart, g);
        selection_appliquer(&s);
    } catch (...) {
        selection_ensemble_liberer(&s);
        throw;
    }
    selection_ensemble_liberer(&s);
}

// List entries have the form "label;number". With `premier` at 100, "Grid;12" becomes an item
// "Grid" with id 112.
void menu_depuis_liste(menu_h menu, int32_t premier, uint32_t liste)
{
    contexte_module* ctx = dg::ctx();
    const uint32_t nb = sys_get_str_nb2(ctx, nullptr, liste);
    for (uint32_t i = 0; i < nb; ++i) {
        char texte[256] = {};
        sys_get_str_ind2(ctx, nullptr, texte, sizeof texte, liste, i);
        char* pv = std::strchr(texte, ';');
        // An entry without a semicolon is skipped. Writing the terminator below cuts the label,
        // while the number after it can still be read.
        if (!pv) continue;
        *pv = 0;
        menu_ajouter(menu, -1, premier + int32_t(std::atoi(pv + 1)), MENU_ITEM, 0, texte);
    }
}
