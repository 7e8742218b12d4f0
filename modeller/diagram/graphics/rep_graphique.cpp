/*
** modeller/diagram/graphics/rep_graphique.cpp  --  graphic occurrences: messages, triggers, numbering, order
**
** A graphic occurrence has no behaviour of its own: the occurrence it shows
** answers through its concept's class handler.  Its triggers keep it
** consistent: defaults and the drawing order at creation, grid snap and the
** drawing's bounds when `surf` changes, repaints after the commit, and the
** selection marks toggled (exclusive-or) when `est_select` changes.
**
** The drawing order is layer x 2^24 + counter: a 16-bit `numero` could not
** hold it, so `numero` and the diagram's counter `no_rg` are 32-bit.
**
** Interface (graphique.h):  graphique_message, graphique_classe, graphique_dispatch_lier,
**     graphique_couche, objet_invalider, rep_graphique_proc, graphique_creer,
**     diagramme_numero_suivant, objet_numeroter, ordre_avant, ordre_arriere, forme_symbole_contour,
**     forme_symbole_contour_poser
*/
#include "modeller/diagram/graphics/graphique_int.h"

#include "modeller/shell/shell.h"

#include "platform/base/erreur.h"
#include "platform/base/gui/attente.h"
#include "platform/base/gui/fen.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <unordered_map>
#include <vector>

namespace {

/* The stand-in of a concept whose class handler is not built: its
** rectangle, with a line across it for the concepts drawn as lines. */
int symbole_defaut_proc(const ii* occ, intptr_t* message)
{
    // A null occurrence answers 0 before anything is read. objet_invalider sends MSG_INVALIDER
    // with a null occurrence to whatever graphique_classe returns, and that may be this function;
    // the zone then stays as the caller computed it.
    if (!occ) return 0;
    bd_base* base = data_base_courante(dg::ctx());
    const meta_comp* c = ii_to_pmcomp(base, occ->objet);
    const bool ligne = c && (c->numero == 22000 || c->numero == 23700);   /* connector, choice line */
    if (message[0] == MSG_DESSIN) {
        const auto* m = reinterpret_cast<const msg_dessin*>(message);
        // The rectangle and the line share the contour found here, so a contour_proc set through
        // forme_symbole_contour_poser changes both.
        const rect r = forme_symbole_contour(occ, *m->r);
        if (!ligne) {
            forme_dessiner(r, FORME_RECT, m);
            return 1;
        }
        // The push and pop keep the line's colour from staying set in the port for what is drawn
        // next.
        g_push(m->port);
        g_set_fgnd_couleur(m->port, m->coul);
        move_abs(m->port, r.x1, r.y2);
        line_abs(m->port, r.x2, r.y1);
        g_pop(m->port);
        return 1;
    }
    return forme_msg_proc(occ, gr::a("surf"), FORME_RECT, message);
}

}  // namespace

namespace gr {

/* Attributes looked up by their name's address: paints and hit tests ask
** thousands of times.  Forgotten with the run's triggers, since a meta-model
** loaded by the next run may reuse the addresses of this one. */
std::unordered_map<const char*, const meta_attr*> g_attributs;
// Model the cache was filled for, compared by address in a(). A new model loaded at the same
// address would go unnoticed there, so rep_graphique_oublier empties the cache as well.
const meta_modele* g_meta = nullptr;

const meta_attr* a(const char* nom)
{
    if (const meta_modele* m = meta_courant(dg::ctx()); m != g_meta) {
        g_attributs.clear();
        g_meta = m;
    }
    // The key is the pointer, not the text. Two literals with the same text at different addresses
    // merely make two entries, but a buffer reused for another name would return the first name's
    // attribute. Pass string literals or other names that keep their address and content.
    if (auto it = g_attributs.find(nom); it != g_attributs.end()) return it->second;
    const meta_attr* x = dg::attr("rep_graphique", nom);
    g_attributs.emplace(nom, x);
    return x;
}

// Gives a null attribute back as a zero colour with `*nul` set, so callers must test `*nul` to
// tell it from a stored black. `nul` is written without a test and must point somewhere.
couleur lire_couleur(bd_base* base, const ii* occ, const meta_attr* at, bool* nul)
{
    bd_valeur v{};
    bdut_consulter(base, occ, at, &v);
    couleur c{};
    *nul = (v.flags & BD_VAL_NUL) != 0;
    if (!*nul) {
        uint16_t x[3] = {};
        // The copy is limited to both the array and the stored length. A 4-byte value fills x[0]
        // and x[1] and leaves x[2] at 0.
        std::memcpy(x, bd_val(&v), std::min<size_t>(sizeof x, v.type->longueur));
        c = couleur{x[0], x[1], x[2]};
    }
    // This comes after the memcpy because bd_val points into the value being given up here.
    bd_mem_incr_decr(base->ctx, &v, 0);
    return c;
}

// A null attribute counts as active: the result starts at 1 and changes only when a value is
// present.
int32_t lire_actif(bd_base* base, const ii* occ, const meta_attr* at)
{
    bd_valeur v{};
    bdut_consulter(base, occ, at, &v);
    int32_t oui = 1;
    if (!(v.flags & BD_VAL_NUL)) {
        const auto* o = static_cast<const uint8_t*>(bd_val(&v));
        // Both bytes of a longer value are tested, so a 16-bit 0x0100 counts as set whatever the
        // byte order; a 1-byte value is not read past its end.
        oui = (o[0] | (v.type->longueur > 1 ? o[1] : 0)) ? 1 : 0;
    }
    bd_mem_incr_decr(base->ctx, &v, 0);
    return oui;
}

uint32_t type_role(bd_base* base, const ii* objet)
{
    // The starting 0 matches no row of graphique_couche's table, so an object left with it falls
    // in layer 0 and is not free to be reordered.
    uint32_t t = 0;
    dg::lire_entier(base, objet, a("type_role"), &t);
    return t;
}

}  // namespace gr

/* ---- messages --------------------------------------------------------------- */

classe_proc graphique_classe(const meta_comp* c)
{
    // Falls back to symbole_defaut_proc for a null concept, a missing dispatch or a handler that
    // is not built. The result is therefore never null, and callers call it without testing.
    if (c && c->pmdispatch && c->pmdispatch->proc && meta_proc_est_construite(c->pmdispatch->proc))
        return reinterpret_cast<classe_proc>(c->pmdispatch->proc);
    return &symbole_defaut_proc;
}

int graphique_message(bd_base* base, const ii* objet, intptr_t* message)
{
    // Existence is checked before the link is read. A missing object or a missing `le_role` gives
    // 0, the same answer as a handler that declines, so callers cannot tell these cases apart.
    if (ii_est_nul(objet) || !bd_pii_existe(base, objet)) return 0;
    ii role{};
    if (!dg::lire_lien(base, objet, gr::a("le_role"), &role)) return 0;
    // The handler is chosen by the concept of the linked role and receives the role, not the
    // graphic object. What it needs of the graphic object must travel in the message, as with the
    // `objet` and `r` fields that selection_outil fills.
    return graphique_classe(ii_to_pmcomp(base, role.objet))(&role, message);
}

void graphique_dispatch_lier()
{
    struct {
        const char* comp;
        classe_proc proc;
    } const table[] = {
        {"rep_graphique", &rep_graphique_proc}, {"rg_ligne", &rg_ligne_proc},       {"rg_figure", &rg_figure_proc},
        {"rg_image", &rg_image_proc},           {"rg_text_libre", &rg_texte_proc}, {"rg_cartouche", &rg_cartouche_proc},
    };
    // A concept that the loaded meta-model lacks, or that has no dispatch record, is skipped; for
    // the others the handler already in place is replaced.
    for (const auto& t : table)
        if (const meta_comp* c = dg::comp_si(t.comp); c && c->pmdispatch)
            c->pmdispatch->proc = reinterpret_cast<meta_procedure>(t.proc);
}

// Gives the layer that becomes the top byte of `numero`, and whether ordre_changer may move the
// object out of it. A type outside the table gets layer 0 and is not free. For example 22000 gives
// 8, fixed, and 23100 gives 40, free.
uint32_t graphique_couche(uint32_t type_role, bool* libre)
{
    struct {
        uint32_t type, couche;
        bool libre;
    } const table[] = {
        {22000, 8, false},  {23700, 8, false},  {21800, 16, false}, {22200, 24, false}, {22800, 32, false},
        {21900, 32, false}, {23100, 40, true},  {23000, 40, true},  {22100, 40, true},  {22400, 40, true},
        {22300, 48, true},
    };
    for (const auto& t : table)
        if (t.type == type_role) {
            // `libre` may be null: trig_init needs the layer alone.
            if (libre) *libre = t.libre;
            return t.couche;
        }
    if (libre) *libre = false;
    return 0;
}

namespace {
contour_proc g_contour = nullptr;
}

// The registered function works on a copy of `surf`, and its result counts only if it returns
// nonzero. Whatever it wrote before returning 0 is dropped and the plain rectangle is used.
rect forme_symbole_contour(const ii* objet, const rect& surf)
{
    rect r = surf;
    if (g_contour && objet && !ii_est_nul(objet) && g_contour(objet, surf, &r)) return r;
    return surf;
}

// Passing null brings back the plain rectangle for every object.
void forme_symbole_contour_poser(contour_proc proc) { g_contour = proc; }

/* ---- repaint of one object -------------------------------------------------------- */

namespace {

/* The concept an object shows, by its type_role: the value before the
** transaction for an object whose role is gone (a deleted one); null when neither is known. */
const meta_comp* concept_montre(bd_base* base, const ii* objet)
{
    if (!base || !objet || ii_est_nul(objet)) return nullptr;
    bd_base* avant = data_base_courante(dg::ctx());
    bd_valeur v{};
    bd_log_consulter_pii(base, objet, gr::a("type_role"), &v);
    // The base that was current on entry is made current again when it differs from `base`, so
    // that consulting the log does not change it for the caller.
    if (avant && avant != base) data_base_switch(avant);
    uint32_t numero = 0;
    // The present value wins and the logged one serves only when it is null. `numero` stays 0 when
    // both are null, which gives the null result below.
    if (!(v.flags & BD_VAL_NUL)) std::memcpy(&numero, bd_val(&v), sizeof numero);
    else if (!(v.flags & BD_VAL_ANCIEN_NUL)) std::memcpy(&numero, bd_val_ancien(&v), sizeof numero);
    bd_log_liberer(base->ctx, &v);
    return numero ? bd_pmcomp_from_numero_tf(dg::ctx(), numero, bd_tool_filter(dg::ctx())) : nullptr;
}

}  // namespace

// Queues a repaint of `r`, widened by the margin and the halo, in the window showing the object.
// With `f` null the window is looked up through the object, which then has to exist; for a deleted
// object the caller must supply `f`, as trig_repeindre does.
void objet_invalider(const ii* objet, fen_repres* f, const rect* r)
{
    if (!r) return;
    if (!f) f = gr::fen_de(data_base_courante(dg::ctx()), objet);
    if (!f || !f->fenetre || !fen_existe(f->fenetre)) return;
    rect zone = *r;
    const int32_t halo = gr::halo(f);
    // A negative inset enlarges the rectangle: a margin of 3 and a halo of 2 add 5 units on each
    // side.
    rect_inset(&zone, -(f->marge.x + halo), -(f->marge.y + halo));
    /* What a kind of object draws beyond its rectangle (a connector's end
    ** symbols) is its concept's to say, or the repaint leaves it behind. */
    if (const meta_comp* c = concept_montre(f->base, objet)) {
        // The occurrence is passed as null because the object may already be deleted. A handler
        // must accept that for this message and work from the message alone, changing `zone` in
        // place through the pointer.
        msg_invalider m{MSG_INVALIDER, &zone, f};
        graphique_classe(c)(nullptr, reinterpret_cast<intptr_t*>(&m));
    }
    fen_invalide(f->fenetre, &zone);
}

fen_repres* gr::fen_de(bd_base* base, const ii* objet)
{
    ii d{};
    if (ii_est_nul(objet) || !bd_pii_existe(base, objet) || !dg::lire_lien(base, objet, a("le_diagramme"), &d)) return nullptr;
    return fen_repres_chercher(base, &d);
}

/* ---- creation, numbering ----------------------------------------------------------- */

uint32_t diagramme_numero_suivant(fen_repres*, bd_base* base, const ii* diagramme)
{
    // The counter is stored back before it is returned, so the next call goes on from it: a stored
    // 41 returns 42 and leaves 42 in the diagram. The window record is not used, which is why
    // trig_init can pass null.
    uint32_t n = 0;
    dg::lire_entier(base, diagramme, dg::ad("no_rg"), &n);
    n = (n & 0xFFFFFF) + 1;
    dg::ecrire_entier(base, diagramme, dg::ad("no_rg"), n);
    return n;
}

void objet_numeroter(bd_base* base, const ii* occ, const meta_attr* numero)
{
    // A number already present is kept, so calling this again on a numbered occurrence changes
    // nothing.
    if (!bdut_is_null(base, occ, numero)) return;
    const meta_comp* c = ii_to_pmcomp(base, occ->objet);
    ii repres{};
    if (!c || !c->pmetoile || !bdut_join(base, occ, c->pmetoile, &repres)) return;
    /* The first number that no sibling of the representation holds. */
    std::vector<uint32_t> pris;
    ii x{};
    ii_enum e;
    ii_enum_debut(base, &e, II_ENUM_COMP, &repres, c, &x);
    while (ii_enum_suivant(&e)) {
        uint32_t n = 0;
        // The occurrence itself is left out, so that it does not compete with its siblings.
        if (x.objet != occ->objet && dg::lire_entier(base, &x, numero, &n)) pris.push_back(n);
    }
    ii_enum_fin(&e);
    // The scan below needs ascending order. Siblings 1, 2, 4 give 3, and the duplicates in 1, 1, 2
    // are harmless and give 3 too; unsorted, 2 then 1 would stop at 2, which is taken.
    std::sort(pris.begin(), pris.end());
    uint32_t n = 1;
    for (uint32_t p : pris)
        if (p == n) ++n;
    dg::ecrire_entier(base, occ, numero, n);
}

// Adds the occurrence and fills its attributes but opens no transaction itself. The selection is
// cleared before the addition, so the new object is not among those deselected and ends up
// selected.
void graphique_creer(fen_repres* f, ii* nouveau, const rect* surf)
{
    bd_base* base = f->base;
    gr::tous_selectionner(f, false);
    bdut_add(base, nouveau, dg::comp("rep_graphique"));
    bd_valeur v = bd_valeur_lien(gr::a("le_repres_velq"), &f->repres);
    bdut_modifier(base, nouveau, gr::a("le_repres_velq"), &v);
    // trig_init and trig_surf both work through this link: without it the object gets no drawing
    // number, and its rectangle is neither snapped nor bounded.
    v = bd_valeur_lien(gr::a("le_diagramme"), &f->diagramme);
    bdut_modifier(base, nouveau, gr::a("le_diagramme"), &v);
    dg::ecrire_rect(base, nouveau, gr::a("surf"), *surf);
    dg::ecrire_entier(base, nouveau, gr::a("est_cache"), 0);
    dg::ecrire_entier(base, nouveau, gr::a("est_evidence"), 0);
    dg::ecrire_entier(base, nouveau, gr::a("est_select"), 1);
}

/* ---- triggers ------------------------------------------------------------------ */

namespace {

// Guards against registering the triggers twice, which would toggle the exclusive-or marks twice
// per change. rep_graphique_oublier resets it so that the next run registers again.
bool g_inscrits = false;

void trig_init(trig_appel* t)
{
    if (t->statut != BD_STATUT_CREE) return;
    bd_base* base = t->base;
    const ii* o = t->occurrence;
    // Only null flags are filled, so a value given by the creator survives, such as the
    // `est_select` of 1 from graphique_creer.
    for (const char* b : {"est_select", "est_cache", "est_evidence", "est_pointille"})
        if (bdut_is_null(base, o, gr::a(b))) dg::ecrire_entier(base, o, gr::a(b), 0);
    // A `numero` set beforehand is respected and uses up no number of the diagram's counter.
    if (!bdut_is_null(base, o, gr::a("numero"))) return;
    ii d{};
    if (!dg::lire_lien(base, o, gr::a("le_diagramme"), &d)) return;
    const uint32_t couche = graphique_couche(gr::type_role(base, o));
    // Layer 8 with counter 5 gives 0x08000005. The layer sits in the top byte, so it decides the
    // order first and the counter ranks objects within a layer.
    dg::ecrire_entier(base, o, gr::a("numero"), (couche << 24) + diagramme_numero_suivant(nullptr, base, &d));
}

void trig_surf(trig_appel* t)
{
    bd_base* base = t->base;
    const ii* o = t->occurrence;
    if (!t->valeur || (t->valeur->flags & BD_VAL_NUL) || !bd_pii_existe(base, o)) return;
    /* Only a diagram whose window record knows its drawing: a record being made has no sheet yet. */
    fen_repres* f = gr::fen_de(base, o);
    if (!f || f->nouveau || f->dessin.x2 <= f->dessin.x1 || f->dessin.y2 <= f->dessin.y1) return;
    const rect avant = dg::rect_de(*t->valeur);
    rect r = avant;
    if (f->grille_active) {
        // The object's handler decides whether the grid applies: an answer of 0 leaves the
        // rectangle unsnapped. Snapping comes before the bounds, so a snap that crosses the
        // sheet's edge is still corrected below.
        intptr_t m[2] = {MSG_GRILLE};
        if (graphique_message(base, o, m)) grille_aligner(f->grille.x, f->grille.y, &r, 0);
    }
    if (gr::import_en_cours()) {
        // During an import the sheet grows to hold the object instead of the object being pushed
        // back. The sheet runs from 0 to the right and from 0 down into negative y, so only `x2`
        // and `y1` are compared. With pages 1000 high, a `y1` of -1500 asks for 2 pages.
        if (int64_t(r.x2) > f->dessin.x2 || int64_t(r.y1) < f->dessin.y1) {
            point pages = f->nb_pages;
            if (f->page.x > 0 && r.x2 > f->dessin.x2) pages.x = int32_t(dg::plafond(r.x2, f->page.x));
            if (f->page.y > 0 && r.y1 < f->dessin.y1) pages.y = int32_t(dg::plafond(-int64_t(r.y1), f->page.y));
            dg::ecrire_point(base, &f->diagramme, dg::ad("nb_page"), pages);
            // The window record is updated along with the diagram, so the next imported object is
            // compared with the enlarged sheet. The products are taken in 64 bits and brought back
            // by borne32, since pages times page size may exceed 32 bits.
            f->nb_pages = pages;
            f->dessin = rect{0, borne32(-int64_t(f->page.y) * pages.y), borne32(int64_t(f->page.x) * pages.x), 0};
        }
    } else {
        rect_fit(&r, &f->dessin);
    }
    // This writes the very attribute the trigger watches. Writing only a changed rectangle keeps
    // one that is already snapped and within bounds from being written again.
    if (!(r == avant)) dg::ecrire_rect(base, o, gr::a("surf"), r);
}

void trig_repeindre(trig_appel* t)
{
    // Done before the early returns, so the index is marked stale even when no window shows the
    // diagram.
    gr::index_perimer();
    bd_base* base = t->base;
    const ii* o = t->occurrence;
    ii d{};
    bd_valeur v{};
    const bool vivant = bd_pii_existe(base, o) != 0;
    if (vivant) dg::lire_lien(base, o, gr::a("le_diagramme"), &d);
    // A deleted object has no link left to read, so its diagram is taken from the value logged
    // before the transaction.
    if (ii_est_nul(&d)) {
        bd_log_consulter_pii(base, o, gr::a("le_diagramme"), &v);
        d = dg::ii_de(*static_cast<const db_objet*>(bd_val_ancien(&v)));
        if (v.flags & BD_VAL_ANCIEN_NUL) return;
    }
    fen_repres* f = fen_repres_chercher(base, &d);
    if (!f || (!f->marge.x && !f->marge.y) || !f->fenetre) return;
    // A change to another attribute leaves the object in place, so its present rectangle is
    // enough. Without an attribute, or for `surf`, the code goes on to handle both the new and the
    // old place.
    if (t->attribut && t->attribut != gr::a("surf")) {
        rect r{};
        if (vivant && dg::lire_rect(base, o, gr::a("surf"), &r)) objet_invalider(o, f, &r);
        return;
    }
    // A moved object needs two repaints, one where it is now and one where it was, or its old
    // image would remain. A null value skips its half, so an object without a previous rectangle
    // repaints the new place alone.
    bd_valeur s{};
    bd_log_consulter_pii(base, o, gr::a("surf"), &s);
    if (!(s.flags & BD_VAL_NUL)) {
        rect r = dg::rect_de(s);
        objet_invalider(o, f, &r);
    }
    if (!(s.flags & BD_VAL_ANCIEN_NUL)) {
        val_rect x{};
        std::memcpy(&x, bd_val_ancien(&s), sizeof x);
        rect r{x.x0, x.y0, x.x1, x.y1};
        objet_invalider(o, f, &r);
    }
}

// The marks are drawn by exclusive-or, so a toggle is right only for an object actually on screen.
// Objects that are gone, not shown or hidden are left out, since toggling there would leave stray
// marks.
void trig_select(trig_appel* t)
{
    bd_base* base = t->base;
    const ii* o = t->occurrence;
    if (!bd_pii_existe(base, o)) return;
    ii d{};
    if (!dg::lire_lien(base, o, gr::a("le_diagramme"), &d)) return;
    fen_repres* f = fen_repres_chercher(base, &d);
    if (!f || !f->fenetre || !fen_existe(f->fenetre) || !objet_est_affiche(base, o, f)) return;
    if (dg::lire_bool(base, o, gr::a("est_cache"), false)) return;
    gr::marques_basculer(f, o);
}

// Unlike trig_repeindre this leaves the index alone, since colours change neither place nor order.
// The window is passed as null and objet_invalider finds it.
void trig_couleurs(trig_appel* t)
{
    bd_base* base = t->base;
    const ii* o = t->occurrence;
    rect r{};
    if (bd_pii_existe(base, o) && dg::lire_rect(base, o, gr::a("surf"), &r)) objet_invalider(o, nullptr, &r);
}

// Registers `proc` in one of three forms: on the concept limited to some attributes, on the
// concept as a whole, or on the attributes alone. The list may be empty only with `sur_concept`. A
// handle obtained is noted through dg::trig_noter.
void enregistrer(uint32_t masque, bd_trig_proc proc, std::initializer_list<const char*> attrs, bool sur_concept)
{
    std::vector<const meta_attr*> at;
    for (const char* n : attrs) at.push_back(gr::a(n));
    const meta_comp* c[1] = {dg::comp("rep_graphique")};
    hmem h = 0;
    if (sur_concept && !at.empty()) h = bd_trig_add(dg::ctx(), masque, proc, -1, c, -int(at.size()), at.data());
    else if (sur_concept) h = bd_trig_add(dg::ctx(), masque, proc, -1, c);
    else h = bd_trig_add(dg::ctx(), masque, proc, -int(at.size()), at.data());
    if (h) dg::trig_noter(h);
}

}  // namespace

void rep_graphique_oublier()
{
    // Resets this module's own state; the trigger handles were given to dg::trig_noter and are not
    // touched here.
    g_inscrits = false;
    gr::g_attributs.clear();
    gr::index_traps_oter();
}

int rep_graphique_proc(const ii*, intptr_t* message)
{
    if (message[0] == MSG_TRIGGERS) {
        // A repeated MSG_TRIGGERS still answers 1, as handled, without registering again.
        if (g_inscrits) return 1;
        g_inscrits = true;
        gr::index_traps_poser();
        enregistrer(0xA081, &trig_init, {}, true);
        enregistrer(0x5288, &trig_surf, {"surf"}, false);
        enregistrer(0xF00B, &trig_repeindre,
                    {"surf", "est_cache", "est_evidence", "est_pointille", "couleur", "coul_active", "coul_txt_acti",
                     "coul_bgd_acti", "numero"},
                    true);
        enregistrer(0x5008, &trig_select, {"est_select"}, false);
        enregistrer(0x5008, &trig_couleurs, {"coul_bgd", "coul_txt"}, false);
        return 1;
    }
    return message[0] == MSG_TRIGGERS_OTER ? 1 : 0;
}

/* ---- drawing order commands ----------------------------------------------------- */

namespace {

void ordre_changer(fen_repres* f, bool avant)
{
    bd_base* base = f->base;
    wait_rec attente;
    wait_init(dg::ctx(), &attente);
    dg::transaction(base, nullptr, [&] {
        std::vector<ii> ordre = gr::objets_ordonnes(f, false);
        if (ordre.empty()) return;
        uint32_t bout = 0;
        dg::lire_entier(base, avant ? &ordre.back() : &ordre.front(), gr::a("numero"), &bout);
        uint32_t courant = bout;
        // Objects brought forward go to layer 0xFF. If the top object is not there yet, counting
        // starts just below, so the first one moved gets 0xFF000000; if the top is 0xFF000004, the
        // next gets 0xFF000005.
        if (avant && (bout >> 24) != 0xFF) courant = 0xFEFFFFFF;
        // Objects sent back go to layer 0, counting down. If the bottom object is in a higher
        // layer, the first one moved gets 0x00FFFFFF.
        if (!avant && (bout >> 24) != 0) courant = 0x1000000;
        for (const ii& o : ordre) {
            if (!dg::lire_bool(base, &o, gr::a("est_select"), false)) continue;
            bool libre = false;
            graphique_couche(gr::type_role(base, &o), &libre);
            // Types with a fixed layer, such as 22000, keep their number even when selected.
            if (!libre) continue;
            // Stops at either end of the 32-bit range, where one more step would wrap round and
            // send the object to the opposite end.
            if (avant && courant == 0xFFFFFFFF) break;
            if (!avant && courant == 0) break;
            courant = avant ? courant + 1 : courant - 1;
            dg::ecrire_entier(base, &o, gr::a("numero"), courant);
        }
    });
    wait_exec(&attente, 2);
}

}  // namespace

void ordre_avant(fen_repres* f) { ordre_changer(f, true); }
void ordre_arriere(fen_repres* f) { ordre_changer(f, false); }

void graphique_triggers_oublier()
{
    rep_graphique_oublier();
    dessins_oublier();
}
