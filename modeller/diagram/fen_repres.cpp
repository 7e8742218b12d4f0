/*
** modeller/diagram/fen_repres.cpp  --  the record of a shown diagram: construction, lookup, holds, release
**
** One record per diagram of a loaded model, made on first use and kept in
** the shell's record vector (memory handles, newest last).  Typical load: a
** few records per model and a lookup per trigger call, so the vector is
** searched in order.  A record is held while used; one released while held
** (its window's event still running) is freed at its last release, and one
** freed under a holder by a failed transaction is simply gone for the
** holder's guard, whose handle no longer validates.
**
** Interface (diagramme.h):  fen_repres_creer, fen_repres_get, fen_repres_lire,
**     fen_repres_relacher, fen_repres_liberer, fen_repres_get_liberer,
**     fen_repres_get_relacher, fen_repres_si_montre, fen_repres_chercher,
**     fen_repres_trouver, fen_repres_nb, fen_repres_liberer_depuis,
**     fen_base_exclue_reset, fen_base_inutilisable, schema_fen_creer,
**     fen_fontes_charger, fen_fonte_charger, fen_port_reference_get,
**     fen_port_reference_fermer, fen_repres_enumerer, fen_repres_de_handle, fen_repres_liberation_poser,
**     fen_repres_garde
** Calls:  the shell (record vector, descriptor hooks), modeller/modelfile (base_exclue)
*/
#include "modeller/diagram/diagram_int.h"
#include "modeller/diagram/edit/edition_texte.h"
#include "modeller/diagram/print/format_imp.h"
#include "modeller/modelfile/modele_fic.h"
#include "modeller/shell/erreurs.h"
#include "modeller/shell/shell.h"
#include "modeller/shell/voisins.h"

#include "platform/base/erreur.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/gui/fen.h"
#include "platform/base/gui/print.h"
#include "platform/base/mm.h"
#include "platform/base/val_types.h"
#include "platform/base/vec.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr uint32_t TAG_YDG = tag4("YDG ");
constexpr uint32_t BIT_JOURNAL = 0x1;   /* an identifier to be followed as the log saw it */

/* Set while a reference port is open on some record (closed at validation). */
bool g_ports_reference = false;

contexte_module* ctx() { return dg::ctx(); }

uint32_t vecteur() { return fen_repres_vecteur(); }

// A zero handle or one whose block is already gone gives null, so each caller must test the
// result. The vector walks below rely on this to pass over handles that no longer validate.
fen_repres* record(hmem h) { return h && mm_est_valide(h) ? static_cast<fen_repres*>(mm_ptr(ctx(), h)) : nullptr; }

// Each hold taken here is paid back by one fen_repres_relacher.
void tenir(fen_repres* f) { ++f->verrous; }

/* Takes the handle out of the vector (nothing when it is not there). */
void retirer(hmem h)
{
    if (uint32_t v = vecteur()) vec_trouver_et_enlever(ctx(), v, &h);
}

/* Frees what other folders keep for a record (the boxes' presentation). */
void (*g_liberation)(fen_repres* f) = nullptr;

// Runs once the record is out of the vector, from the last release or from a failed construction.
// The hook goes first, while the fields can still be read, and the record's own handle goes last
// because f points into that block.
void bloc_liberer(fen_repres* f)
{
    contexte_module* c = ctx();
    if (g_liberation) g_liberation(f);
    if (f->trace) mm_decr_refc(c, f->trace);
    if (f->contour) mm_decr_refc(c, f->contour);
    if (f->fonte_defaut.prefix) mm_decr_refc(c, f->fonte_defaut.prefix);
    for (fen_slot& s : f->fontes)
        if (s.prefix) mm_decr_refc(c, s.prefix);
    mm_decr_refc(c, f->handle);
}

/* Follows a link as the transaction's log sees it when `journal`. */
bool suivre(bd_base* base, const ii* occ, const meta_attr* a, bool journal, ii* sortie)
{
    if (!journal) return dg::lire_lien(base, occ, a, sortie);
    // In log mode the value carries both the old and the current link. Both are copied out before
    // bd_log_liberer gives the value back.
    bd_valeur v{};
    bd_log_consulter_pii(base, occ, a, &v);
    db_objet ancien = (v.flags & BD_VAL_ANCIEN_NUL) ? 0 : *static_cast<const db_objet*>(bd_val_ancien(&v));
    db_objet courant = (v.flags & BD_VAL_NUL) ? 0 : *static_cast<const db_objet*>(bd_val(&v));
    bd_log_liberer(base->ctx, &v);
    // A link changed in the transaction is followed to its old target: changed from 12 to 15, it
    // gives 12. An unchanged link gives its current target.
    db_objet o = (v.flags & BD_VAL_CHANGE) ? ancien : courant;
    *sortie = dg::ii_de(o);
    // Fails on an empty link and on a target that no longer exists. *sortie has been written in
    // both cases, so only the answer tells whether it may be used.
    return o && bd_pii_existe(base, sortie);
}

enum cle_genre { CLE_DIAGRAMME, CLE_REPRES, CLE_PROJET };

/* The key field and the identifier it is compared with. */
bool cle_trouver(bd_base* base, const ii* id, cle_genre* genre, ii* cle)
{
    bool journal = (id->flags & BIT_JOURNAL) != 0;
    ii x = *id;
    // The bit is a request to this function, not part of the identity, so it is removed from the
    // copy that is read through or becomes the key.
    x.flags &= ~BIT_JOURNAL;
    const meta_comp* c = ii_to_pmcomp(base, x.objet);
    if (!c) return false;
    const char* nom = c->nom ? c->nom : "";
    if (c == dg::comp("diagramme")) {
        *genre = CLE_DIAGRAMME;
        *cle = x;
        return true;
    }
    if (c == dg::comp("rep_graphique")) {
        *genre = CLE_DIAGRAMME;
        return suivre(base, &x, dg::attr("rep_graphique", "le_diagramme"), journal, cle);
    }
    // A role object reaches its diagram in two steps, first to its graphic occurrence and then to
    // the diagram. Both steps use the same view, log or current, so that they agree with each
    // other.
    if (std::strncmp(nom, "rg_", 3) == 0) {
        ii g{};
        if (!suivre(base, &x, dg::attr(nom, "le_rep_graphique"), journal, &g)) return false;
        *genre = CLE_DIAGRAMME;
        return suivre(base, &g, dg::attr("rep_graphique", "le_diagramme"), journal, cle);
    }
    if (c == dg::comp("projet")) {
        *genre = CLE_PROJET;
        *cle = x;
        return true;
    }
    if (c == dg::comp("repres_velq")) {
        *genre = CLE_REPRES;
        *cle = x;
        return true;
    }
    // The order of this table is a priority: the first link the concept has decides. A concept
    // with both le_diagramme and le_projet is looked up by its diagram, even when that link turns
    // out to be empty.
    struct {
        const char* lien;
        cle_genre genre;
    } const liens[] = {{"le_diagramme", CLE_DIAGRAMME}, {"le_repres_velq", CLE_REPRES}, {"le_projet", CLE_PROJET}};
    for (const auto& l : liens)
        if (const meta_attr* a = dg::attr_si(nom, l.lien)) {
            *genre = l.genre;
            return suivre(base, &x, a, journal, cle);
        }
    // A concept with none of these links is an error raised to the caller, unlike an unknown
    // object or an unfollowed link, which only answer false.
    raise_erreur_avec_msg(ctx(), ERR_FEN_CONCEPT, nom);
}

const ii& champ(const fen_repres* f, cle_genre g)
{
    return g == CLE_DIAGRAMME ? f->diagramme : g == CLE_REPRES ? f->repres : f->projet;
}

// Takes no hold: a caller that keeps the result must take one itself. Released records and those
// of other bases are passed over. Several diagrams can share a project, and then the first match
// in vector order is the answer.
fen_repres* chercher(bd_base* base, cle_genre g, const ii& cle)
{
    uint32_t v = vecteur();
    if (!v) return nullptr;
    for (uint32_t i = 0; i < vec_get_nb(ctx(), v); ++i) {
        fen_repres* f = record(*static_cast<hmem*>(vec_get_ptr(ctx(), v, i)));
        if (f && !f->libere && f->base == base && dg::meme(champ(f, g), cle)) return f;
    }
    return nullptr;
}

/* The topmost representation above a diagram is a loaded chunk. */
bool diagramme_charge(bd_base* base, const ii* diagramme)
{
    ii r{};
    if (!dg::lire_lien(base, diagramme, dg::ad("le_repres_velq"), &r)) return false;
    const meta_attr* su = dg::attr("repres_velq", "le_repres_velq_su");
    // Climbs from parent to parent until a representation has none. The bound stops the climb if
    // the links ever form a loop.
    for (int garde = 0; garde < 10000; ++garde) {
        ii p{};
        if (!dg::lire_lien(base, &r, su, &p)) break;
        r = p;
    }
    return bdut_is_chunk(base, &r) != 0;
}

point point_borne(point p, point defaut)
{
    // One bad coordinate replaces the whole point: {0, 500} with default {1000, 1000} gives {1000,
    // 1000}, not {1000, 500}.
    if (p.x < 1 || p.y < 1) return defaut;
    return p;
}

}  // namespace

/* ---- holds ----------------------------------------------------------------- */

fen_repres* fen_repres_de_handle(hmem h) { return record(h); }

// Goes back through the handle rather than a kept pointer, since the record may have been freed
// during the guard's life. In that case there is nothing to release.
fen_repres_garde::~fen_repres_garde()
{
    try {
        if (fen_repres* f = record(h_)) fen_repres_relacher(f);
    } catch (...) {
        /* A release that fails must not stop the error already on its way. */
    }
}

appli_descripteur* fen_repres_relacher(fen_repres* f)
{
    if (!f) return nullptr;
    // Read before the release, because the block may be freed two lines below. The caller gets the
    // descriptor and must not touch f again unless it has another hold.
    appli_descripteur* a = f->appli;
    if (f->verrous) --f->verrous;
    // Both conditions are needed. A record released while held twice drops to one hold and stays
    // readable; the second holder's release brings it to zero and frees it.
    if (f->libere && f->verrous == 0) bloc_liberer(f);
    return a;
}

/* ---- construction ------------------------------------------------------------ */

fen_repres* fen_repres_creer(const ii* diagramme)
{
    contexte_module* c = ctx();
    bd_base* base = data_base_courante(c);
    hmem h = mm_alloc(c, TAG_YDG, sizeof(fen_repres), 1);
    // The record enters the vector before it is filled, so a failure further down has to take it
    // out again, as the catch block does.
    vec_inserer(c, vecteur(), -1, &h);
    fen_repres* f = record(h);
    try {
        appli_descripteur* d = appli();
        f->appli = d;
        f->handle = h;
        // The new record is born with one hold, which belongs to the caller. That is why
        // fen_repres_get calls tenir only for a record it found.
        f->verrous = 1;
        f->fen_parent = d->bureau ? d->bureau : fen_get_top(c, FEN_BUREAU);
        f->port = f->fen_parent && fen_existe(f->fen_parent) ? fen_get_port(f->fen_parent) : 0;
        f->base = base;
        f->nouveau = 1;
        f->diagramme = *diagramme;
        // The stored identifier is a comparison key, so flags that came with the caller's copy,
        // such as the log bit, are dropped.
        f->diagramme.flags = 0;
        // The representation must be read first: the model and the project are both read from it.
        dg::lire_lien(base, &f->diagramme, dg::ad("le_repres_velq"), &f->repres);
        dg::lire_lien(base, &f->repres, dg::attr("repres_velq", "le_represent"), &f->modele);
        dg::lire_lien(base, &f->repres, dg::attr("repres_velq", "le_projet"), &f->projet);
        f->repres_racine = f->repres;
        f->modele_racine = f->modele;
        fonte_defaut(&f->fonte_defaut.police);
        for (fen_slot& s : f->fontes) fonte_defaut(&s.police);
        if (d->classe.nouveau) d->classe.nouveau(f);
        point page{}, pages{}, zoom{};
        repres_geometrie_lire(f, &page, &pages, &zoom);
        f->grille = point{1000, 1000};
        if (dg::lire_point(base, &f->diagramme, dg::ad("grille"), &f->grille))
            f->grille = point_borne(f->grille, point{1000, 1000});
        f->zoom = point{1, 1};
        f->page = page;
        f->nb_pages = pages;
        // The drawing extends downwards into negative y from an origin at the top left. With 2 by
        // 3 pages of 100 by 200 the rectangle is {0, -600, 200, 0}.
        f->dessin = rect{0, -(pages.y * page.y), pages.x * page.x, 0};
        // Comes last because the window receives the record's handle and its procedure may use the
        // record as soon as it is created.
        schema_fen_creer(f);
    } catch (...) {
        // The record leaves the vector first so that no lookup can find it while it is taken
        // apart. The window is destroyed next, with the record marked as released.
        retirer(h);
        if (f->fenetre && fen_existe(f->fenetre)) {
            f->libere = 1;
            fen_detruire(f->fenetre);
        }
        // Destroying the window may already have freed the block, so the handle is tested before f
        // is used again.
        if (mm_est_valide(h)) bloc_liberer(f);
        throw;
    }
    return f;
}

/* ---- lookups ------------------------------------------------------------------ */

fen_repres* fen_repres_get(const ii* id)
{
    // Answers a held record, or null, and the caller must release it. Only records of the current
    // base are considered.
    bd_base* base = data_base_courante(ctx());
    if (!base || ii_est_nul(id)) return nullptr;
    cle_genre g = CLE_DIAGRAMME;
    ii cle{};
    if (!cle_trouver(base, id, &g, &cle) || ii_est_nul(&cle)) return nullptr;
    fen_repres* f = chercher(base, g, cle);
    if (f) {
        tenir(f);
    } else {
        // Only a diagram key can lead to a new record. A representation or project without one
        // answers null, as does a deleted diagram or the excluded base.
        if (g != CLE_DIAGRAMME || !bd_pii_existe(base, &cle) || base == base_exclue) return nullptr;
        // A diagram created in the transaction is accepted as it is; any other needs its topmost
        // representation loaded.
        if (bd_log_get_statut(base, &cle) != BD_STATUT_CREE && !diagramme_charge(base, &cle)) return nullptr;
        f = fen_repres_creer(&cle);
    }
    // Tested again because a key followed through the log can find the record of a diagram that
    // has since been deleted, and such a diagram is not locked.
    if (!ii_est_nul(&f->diagramme) && bd_pii_existe(base, &f->diagramme)) bd_pii_rlock(base, &f->diagramme);
    return f;
}

fen_repres* fen_repres_lire(::fenetre w)
{
    if (!w || !fen_existe(w)) return nullptr;
    // The window's data holds the handle, not a pointer, so a window that outlives its record gets
    // null here.
    fen_repres* f = record(hmem(fen_get_data(w, 0)));
    if (!f) return nullptr;
    tenir(f);
    // The record is returned held even when it is released or of another base; only the read lock
    // is left out then.
    if (f->base && f->base == data_base_courante(ctx()) && !f->libere && bd_pii_existe(f->base, &f->diagramme))
        bd_pii_rlock(f->base, &f->diagramme);
    return f;
}

fen_repres* fen_repres_chercher(bd_base* base, const ii* diagramme)
{
    // Unlike fen_repres_get, this neither creates a record nor takes a hold, and it searches the
    // base it is given.
    return ii_est_nul(diagramme) ? nullptr : chercher(base, CLE_DIAGRAMME, *diagramme);
}

int fen_repres_si_montre(const ii* diagramme, fen_repres** sortie)
{
    *sortie = nullptr;
    bd_base* base = data_base_courante(ctx());
    fen_repres* f = base ? chercher(base, CLE_DIAGRAMME, *diagramme) : nullptr;
    if (!f) return 1;
    // A record still marked new counts as shown without reading est_montre. The answer is 0 when
    // shown, and only then is *sortie set and held.
    if (!f->nouveau && !dg::lire_bool(base, &f->diagramme, dg::ad("est_montre"), true)) return 1;
    tenir(f);
    *sortie = f;
    return 0;
}

::fenetre fen_repres_trouver(const ii* representation)
{
    uint32_t v = vecteur();
    if (!v || ii_est_nul(representation)) return 0;
    for (uint32_t i = 0; i < vec_get_nb(ctx(), v); ++i) {
        fen_repres* f = record(*static_cast<hmem*>(vec_get_ptr(ctx(), v, i)));
        // Only document windows count, and neither the base nor the released mark is compared.
        if (f && f->fenetre && fen_existe(f->fenetre) && fen_get_type(f->fenetre) == FEN_DOCUMENT &&
            dg::meme(f->repres, *representation))
            return f->fenetre;
    }
    return 0;
}

fen_repres* fen_repres_de_repres(bd_base* base, const ii* representation)
{
    return ii_est_nul(representation) ? nullptr : chercher(base, CLE_REPRES, *representation);
}

uint32_t fen_repres_enumerer(fen_repres** tampon, uint32_t taille)
{
    uint32_t v = vecteur(), n = 0;
    if (!v) return 0;
    for (uint32_t i = 0; i < vec_get_nb(ctx(), v); ++i) {
        fen_repres* f = record(*static_cast<hmem*>(vec_get_ptr(ctx(), v, i)));
        if (!f) continue;
        // Counting goes on past the end of the buffer: with room for 2 and 5 live records, 2 are
        // stored and 5 is returned. The caller must cap the count before reading the buffer. No
        // holds are taken.
        if (n < taille) tampon[n] = f;
        ++n;
    }
    return n;
}

uint32_t fen_repres_nb(uint32_t* nb)
{
    uint32_t v = vecteur();
    // This is the raw length of the vector, including handles that no longer validate, so it can
    // exceed what fen_repres_enumerer returns.
    uint32_t n = v ? vec_get_nb(ctx(), v) : 0;
    if (nb) *nb = n;
    return n;
}

/* ---- release ------------------------------------------------------------------ */

void fen_repres_liberer(fen_repres* f)
{
    // Uses up one hold of the caller, through the release at the end. If that was the last one, f
    // is gone on return.
    if (!f) return;
    contexte_module* c = ctx();
    hmem stats = f->stats;
    f->stats = 0;
    if (f->appli && f->appli->classe.fermer) f->appli->classe.fermer(f);
    // Set before the window is destroyed, so that lookups refuse the record from here on and the
    // last release frees it.
    f->libere = 1;
    retirer(f->handle);
    // The edit has to be dropped while the window it is attached to still exists.
    edition_oublier(f);
    if (f->fenetre) fen_repres_fenetre_detruire(f, 0);
    if (stats) mm_decr_refc(c, stats);
    fen_repres_relacher(f);
}

void fen_repres_get_liberer(const ii* id)
{
    if (fen_repres* f = fen_repres_get(id)) fen_repres_liberer(f);
}

void fen_repres_get_relacher(const ii* id) { fen_repres_relacher(fen_repres_get(id)); }

void fen_repres_liberer_depuis(uint32_t* nb)
{
    uint32_t v = vecteur();
    // Releases from the end down to the given length: with 5 records and *nb at 3, the fifth goes,
    // then the fourth. The length is read again on each turn because releasing a record removes
    // its handle.
    while (v && vec_get_nb(ctx(), v) > *nb) {
        hmem h = *static_cast<hmem*>(vec_get_ptr(ctx(), v, vec_get_nb(ctx(), v) - 1));
        fen_repres* f = record(h);
        if (!f) {
            // A dead handle has no record to release, so it is removed directly; otherwise the
            // loop would meet it again for ever.
            retirer(h);
            continue;
        }
        // fen_repres_liberer gives back one hold, so one is taken for it here. The holds of others
        // stay counted and keep the block alive until they end.
        tenir(f);
        fen_repres_liberer(f);
    }
}

void fen_base_exclue_reset() { base_exclue = nullptr; }

// There is a single hook: a later call replaces the earlier one, and null turns it off.
void fen_repres_liberation_poser(void (*proc)(fen_repres* f)) { g_liberation = proc; }

int fen_base_inutilisable(const fen_repres* f)
{
    if (!f || !f->base) return 0;
    return f->base == base_exclue || f->base->trans_etat == BD_ETAT_ECHEC ? 1 : 0;
}

/* ---- the window of a shown diagram ------------------------------------------------ */

void schema_fen_creer(fen_repres* f)
{
    if (f->fenetre) return;
    contexte_module* c = ctx();
    bd_base* base = f->base;
    if (!dg::lire_bool(base, &f->diagramme, dg::ad("est_montre"), true)) return;
    // A non-interactive application gets records without windows, unless creation is forced.
    if (!f->appli->classe.interactif && !dg::creation_forcee) return;
    try {
        erreur_cadre cadre(c);
        if (fen_get_nb_possible(c) > 0) {
            ::fenetre w = 0;
            hmem h = f->handle;
            fen_proc proc = f->appli->classe.proc ? f->appli->classe.proc : &schema_fen_proc;
            // The handle itself is copied into the window's data, where fen_repres_lire finds it
            // again.
            fen_creer(c, &w, f->fen_parent, proc, sizeof h, &h);
        } else {
            dlg_alerte2(c, nullptr, dg::liste(LISTE_ERREURS_FEN, 0).c_str(), ALERTE_ATTENTION, BOUTONS_OK, REP_OK);
            const ii d = f->diagramme;
            // With no window available, the diagram is recorded as not shown, so the next call
            // returns at the est_montre test instead of alerting again.
            dg::transaction(base, nullptr, [&] { dg::ecrire_entier(base, &d, dg::ad("est_montre"), 0); });
        }
    } catch (const erreur_qor& e) {
        process_db_error(e.code, nullptr);
        // The second byte of the code is the error's family: 0x0105 gives 1. Family 1 ends here
        // once reported, leaving a record without a window; others go on to the caller, and
        // fen_repres_creer then undoes the record.
        if (((e.code >> 8) & 0xFF) != 1) throw;
    }
}

/* ---- fonts -------------------------------------------------------------------------- */

void fen_fonte_charger(fen_repres* f, const ii* occ)
{
    bd_base* base = f->base;
    uint32_t e = 0;
    if (!dg::lire_entier(base, occ, dg::attr("fonte", "numero"), &e)) return;
    fen_slot* s = nullptr;
    // Two number ranges share one array, the second placed after the first: ELEMENT_BASE_2 + 3
    // lands in fontes[FEN_NB_FONTES_1 + 3]. A number outside both ranges and not the default is
    // ignored.
    if (e == ELEMENT_DEFAUT) s = &f->fonte_defaut;
    else if (e >= ELEMENT_BASE_2 && e < ELEMENT_BASE_2 + FEN_NB_FONTES_2) s = &f->fontes[FEN_NB_FONTES_1 + (e - ELEMENT_BASE_2)];
    else if (e >= ELEMENT_BASE_1 && e < ELEMENT_BASE_1 + FEN_NB_FONTES_1) s = &f->fontes[e - ELEMENT_BASE_1];
    if (!s) return;
    bd_valeur v{};
    bdut_consulter(base, occ, dg::attr("fonte", "fonte"), &v);
    if (!(v.flags & BD_VAL_NUL)) {
        val_fonte vf{};
        std::memcpy(&vf, bd_val(&v), sizeof vf);
        const char* nom = vf.nom ? static_cast<const char*>(mm_ptr(base->ctx, vf.nom)) : "";
        fonte_set(&s->police, nom, int32_t(vf.taille), vf.style);
    }
    // The font's name is reached through a handle inside the value, so the value is given back
    // only after fonte_set has used it.
    bd_mem_incr_decr(base->ctx, &v, 0);
    uint32_t n = 0;
    s->style_add = dg::lire_entier(base, occ, dg::attr("fonte", "style_add"), &n) ? n : 0;
    s->prefix_disp = dg::lire_bool(base, occ, dg::attr("fonte", "prefix_disp"), false) ? 1 : 0;
    // The slot owns its prefix, so loading a font again must drop the old one before the handle is
    // overwritten.
    if (s->prefix) mm_decr_refc(base->ctx, s->prefix);
    s->prefix = 0;
    bd_valeur p{};
    bdut_consulter(base, occ, dg::attr("fonte", "prefix"), &p);
    // The slot takes over the handle in the value, which is therefore not given back in this
    // branch. The next load or bloc_liberer drops it.
    if (!(p.flags & BD_VAL_NUL)) std::memcpy(&s->prefix, bd_val(&p), sizeof s->prefix);
    else bd_mem_incr_decr(base->ctx, &p, 0);
    s->occ = occ->objet;
}

void fen_fontes_charger(fen_repres* f)
{
    bd_base* base = f->base;
    std::vector<ii> fontes;
    ii x{};
    ii_enum e;
    ii_enum_debut(base, &e, 0, &f->diagramme, dg::ad("les_fonte"), &x);
    while (ii_enum_suivant(&e)) fontes.push_back(x);
    // The identifiers are gathered and the enumeration closed before any font is loaded, so the
    // loading reads do not run inside it.
    ii_enum_fin(&e);
    for (const ii& o : fontes) fen_fonte_charger(f, &o);
}

/* ---- the reference port ---------------------------------------------------------------- */

port_h fen_port_reference_get(fen_repres* f)
{
    // A nonzero port_sauve means the choice of port is already made, so repeated measurements in a
    // transaction reuse it.
    if (f->port_sauve) return f->port;
    contexte_module* c = ctx();
    f->port_sauve = 1;
    if (dg::lire_bool(f->base, &f->diagramme, dg::ad("s_cadre_imp"), false)) {
        const bool stocke = !bdut_is_null(f->base, &f->diagramme, dg::ad("format_imp"));
        hmem format = stocke ? format_imp_lire(f->base, &f->diagramme) : 0;
        try {
            erreur_cadre cadre(c);
            port_h p = 0;
            if (format) {
                port_ouvrir(c, &p, PORT_REFERENCE, intptr_t(format), 1, 1, 1000);
                f->port_sauve = f->port ? f->port : 1;
                f->port = p;
            }
        } catch (const erreur_qor& e) {
            // An error of family 7 is tolerated: f->port has not been replaced yet, so measuring
            // goes on with the existing port. Any other error frees the format and goes on to the
            // caller.
            if (((e.code >> 8) & 0xFF) != 7) {
                if (format) print_liberer(c, format);
                throw;
            }
        }
        if (format) print_liberer(c, format);
    }
    g_ports_reference = true;
    return f->port;
}

void fen_port_reference_fermer(fen_repres* f)
{
    if (!f->port_sauve) return;
    // The value 1 is a mark only, and f->port is left as it is. Any other value is the port to put
    // back once the reference port is closed.
    if (f->port_sauve != 1) {
        port_fermer(f->port);
        f->port = f->port_sauve;
    }
    f->port_sauve = 0;
}

namespace dg {
/* The validation pass closes what measured texts during the transaction. */
void ports_reference_fermer()
{
    if (!g_ports_reference) return;
    g_ports_reference = false;
    fen_repres* tous[4096];
    // The enumeration can return more than the buffer holds, so the count is capped before the
    // loop reads it.
    uint32_t n = std::min<uint32_t>(fen_repres_enumerer(tous, 4096), 4096);
    for (uint32_t i = 0; i < n; ++i) fen_port_reference_fermer(tous[i]);
}
}  // namespace dg
