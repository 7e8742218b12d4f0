/*
** modeller/diagram/palettes/palette_fen.cpp  --  the palettes' shared framework
**
** A row's block is allocated once at start and lives to the program's end;
** only the dialog comes and goes.  Closing stores the window's place, so a
** palette reopens where the user left it; a palette never placed opens near
** the frame's bottom-left corner and steps right past the palettes already
** open, so that none hides another.  A list palette is bound to one target
** diagram window; when that window goes, the next repository change binds
** it to the top diagram window instead of leaving a list of a closed window.
** Typical load: eleven palettes, lists of tens to a few thousand rows.
**
** Interface (palettes.h):  palettes_table (palette_table.cpp), palette_creer, palette_ouvrir,
**   palette_fen_proc, palette_proc_defaut, palette_cible_set, palette_trig_ajouter,
**   palette_liste_reinit, palette_liste_remplir, palette_sel_enum_debut,
**   palette_sel_enum_suivant, palettes_detruire, palette_colonnes_une,
**   palette_identifiant, palette_fenetre, palette_bloc_de, palette_px, palettes_fenetre_activee,
**   palettes_selon_mode, palette_fen_montrer, liste_erreur_signaler
*/
#include "modeller/diagram/palettes/palettes_int.h"

#include "modeller/commands/commandes.h"
#include "modeller/shell/erreurs.h"

#include "platform/base/erreur.h"
#include "platform/base/es.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/gui/fen.h"
#include "platform/base/gui/liste.h"
#include "platform/base/mm.h"
#include "platform/base/sys_temps.h"
#include "platform/base/vec.h"
#include "repository/api/bdvq.h"

#include <cmath>
#include <cstring>

/* Rebuilds a list's rows whether or not its window shows yet. */
void lignes_remplir(palette_bloc* b);

namespace {

constexpr uint32_t TAG_YPAL = tag4("YPAL"), TAG_PPL = tag4("PPL ");
// All four are in drawing units of 0.01 mm and go through palette_px before use. At 96 pixels to
// 2540 units, 200 gives 8 pixels, 2000 gives 76, 500 gives 19 and 27 gives 1.
constexpr int32_t DECALAGE_GAUCHE = 200, DECALAGE_BAS = 2000, PAS_CASCADE = 500, MARGE_LISTE = 27;

/* The drag register of the list palettes: one word for the program. */
intptr_t g_glisse = 0;

// Undoes lignes_construire. The vector and the row buffer are tested apart and zeroed once
// released, so a second call does nothing; the destroy event and palettes_detruire can both come
// here for the same block.
void lignes_liberer(palette_bloc* b)
{
    contexte_module* c = dg::ctx();
    if (b->lignes) {
        const uint32_t n = vec_get_nb(c, b->lignes);
        for (uint32_t i = 0; i < n; ++i) {
            palette_ligne l{};
            vec_trf(c, b->lignes, i, &l);
            // Gives back the reference that ligne_ajouter took for the row; it has to happen
            // before the vector goes, since the vector holds the only list of these handles.
            if (l.texte) mm_decr_refc(c, l.texte);
        }
        vec_liberer(c, b->lignes);
        b->lignes = 0;
    }
    if (b->ligne_handle) {
        mm_unlock(c, b->ligne_handle);
        mm_decr_refc(c, b->ligne_handle);
        b->ligne_handle = 0;
        b->ligne = nullptr;
    }
}

// Expects lignes_liberer to have run, as it overwrites both handles. With a null identifier it
// builds nothing and `lignes` stays 0, which lignes_remplir shows as an empty list.
void lignes_construire(palette_bloc* b)
{
    if (ii_est_nul(&b->identifiant)) return;
    contexte_module* c = dg::ctx();
    // A row is a palette_ligne followed by the palette's own extra bytes. The vector's elements
    // and the row buffer share this size because ligne_charger copies a whole element into the
    // buffer.
    const uint32_t taille = b->description->ligne_extra + sizeof(palette_ligne);
    vec_allouer(c, &b->lignes, 0, taille, 1024, 32);
    b->ligne_handle = mm_alloc(c, TAG_PPL, taille, 1);
    b->ligne = mm_lock(c, b->ligne_handle);
    // The slot runs last because it adds its rows through ligne_ajouter, which needs the vector. A
    // palette without the slot keeps an empty vector.
    if (b->description->remplir) b->description->remplir(b);
}

// Copies row `i` into the block's single row buffer, so the next call overwrites what the last one
// loaded. The copy takes no reference on the text: that still belongs to the vector and goes with
// it at the next refill.
bool ligne_charger(palette_bloc* b, int32_t i)
{
    if (!b->lignes || i < 0 || uint32_t(i) >= vec_get_nb(dg::ctx(), b->lignes)) return false;
    vec_trf(dg::ctx(), b->lignes, uint32_t(i), b->ligne);
    return true;
}

/* Every palette dialog open, the component palettes' included. */
void palettes_ouvertes(std::vector<fenetre>& v)
{
    palette_description* t = palettes_table();
    for (uint32_t i = 0; i < NB_PALETTES; ++i)
        if (t[i].fenetre && fen_existe(t[i].fenetre)) v.push_back(t[i].fenetre);
}

// Keeps the window's size and height on screen and, when `cascade` is set, moves it right of the
// palettes already shown. The furthest right edge wins: starting at x 8, with others ending at 120
// and 300, it lands at 300 + 19 = 319.
void ajuster(palette_bloc* b, bool cascade)
{
    fenetre w = b->fenetre;
    rect r{};
    fen_get_pos(w, &r);
    const int32_t largeur = r.x2 - r.x1, hauteur = r.y2 - r.y1;
    if (cascade) {
        std::vector<fenetre> autres;
        palettes_ouvertes(autres);
        for (fenetre o : autres) {
            // The window itself would push itself along, and hidden palettes take no room on
            // screen, so neither counts.
            if (o == w || fen_get_type(o) != FEN_PALETTE || !fen_est_montre(o)) continue;
            rect ro{};
            fen_get_pos(o, &ro);
            const int32_t x = ro.x2 + palette_px(PAS_CASCADE);
            if (x > r.x1) r.x1 = x;
        }
    }
    r.x2 = r.x1 + largeur;
    r.y2 = r.y1 + hauteur;
    fen_set_pos(w, &r, FEN_POS_PLACER | FEN_POS_TAILLE);
}

// Measures the list control, then gives the window its place. It must run before the first fill,
// because lignes_remplir refuses to work until `liste_ok` is set here.
void placer(palette_bloc* b)
{
    palette_description* p = b->description;
    fenetre w = b->fenetre;
    if (p->item_liste && dlg_item_existe(w, p->item_liste)) {
        rect rl{};
        dlg_get_item_rect(w, p->item_liste, &rl);
        b->liste_largeur = rl.x2 - rl.x1;
        b->liste_ok = 1;
    }
    rect& pos = p->position;
    // A rectangle with no width and no height means that no place has been stored yet. It can
    // still carry a wished left edge in x1 and bottom edge in y2, used below with the dialog's own
    // size.
    if (pos.x2 == pos.x1 && pos.y2 == pos.y1) {
        rect propre{};
        fen_get_pos(w, &propre);
        const int32_t largeur = propre.x2 - propre.x1, hauteur = propre.y2 - propre.y1;
        int32_t gauche = pos.x1, bas = pos.y2;
        bool cascade = false;
        // No wished height either: the place comes from the frame. With a frame whose left is 0
        // and bottom 1000, a palette of 100 by 300 gets left 8, bottom 924, thus the rectangle 8,
        // 624, 108, 924 before the cascade.
        if (pos.y1 == 0 && pos.y2 == 0) {
            rect cadre{};
            if (b->appli && fen_existe(b->appli)) fen_get_pos(b->appli, &cadre);
            bas = cadre.y2 - palette_px(DECALAGE_BAS);
            gauche = cadre.x1 + palette_px(DECALAGE_GAUCHE);
            cascade = true;
        }
        rect r{gauche, bas - hauteur, gauche + largeur, bas};
        fen_set_pos(w, &r, FEN_POS_PLACER | FEN_POS_TAILLE);
        ajuster(b, cascade);
        // `pos` refers to the description's own field, so the place reached after the cascade is
        // stored there and the next opening takes the other branch.
        fen_get_pos(w, &pos);
    } else {
        fen_set_pos(w, &pos, FEN_POS_PLACER | FEN_POS_TAILLE);
    }
}

// Stretches the list to its window for the rows that ask for it, keeping the list's top-left
// corner. In a window of 200 by 300 with the list at 5, 5, the result is 5, 5, 199, 300. The two
// maxima keep at least one pixel each way when the window is smaller than the list's offset.
void liste_ajuster(palette_bloc* b)
{
    palette_description* p = b->description;
    if (!p->ajuster || !p->item_liste || !dlg_item_existe(b->fenetre, p->item_liste)) return;
    rect w{};
    fen_get_pos(b->fenetre, &w);
    rect actuel{};
    dlg_get_item_rect(b->fenetre, p->item_liste, &actuel);
    rect r{actuel.x1, actuel.y1, std::max(actuel.x1 + 1, (w.x2 - w.x1) - palette_px(MARGE_LISTE)), std::max(actuel.y1 + 1, w.y2 - w.y1)};
    dlg_set_item_rect(b->fenetre, p->item_liste, &r);
}

// Runs on a repository change for a list palette. The triggers outlast the dialog, so a closed
// palette must be ignored here; the description leads to the block, which is there whether or not
// a dialog is open.
void palette_trig_cb(trig_appel* t)
{
    // The trigger data is the description pointer itself, registered by address in
    // palette_trig_ajouter, hence the double indirection.
    palette_description* p = t->donnees ? *static_cast<palette_description**>(t->donnees) : nullptr;
    palette_bloc* b = p ? pal::bloc_de(p) : nullptr;
    if (!b || !b->fenetre || !fen_existe(b->fenetre)) return;
    if (!b->cible || !fen_existe(b->cible)) {
        fenetre top = fen_get_top(dg::ctx(), FEN_DOCUMENT);
        fen_repres* f = top ? fen_repres_de_handle(hmem(fen_get_data(top, 0))) : nullptr;
        if (f) {
            b->cible = top;
            b->base = f->base;
            palette_cible_set(b->fenetre, top, f->base, palette_identifiant(f, p->champ));
        } else {
            b->cible = 0;
        }
    }
    // Refills only for a change in the target's own repository, and only while the occurrence the
    // list is about still exists; after its deletion there is nothing to read the rows from.
    if (b->cible && fen_base_est(b->cible, t->base) && !ii_est_nul(&b->identifiant) &&
        bd_pii_existe(b->base, &b->identifiant))
        palette_liste_remplir(b);
}

}  // namespace

/* ---- helpers -------------------------------------------------------------------- */

int32_t palette_px(int32_t unites) { return int32_t(std::lround(unites * 96.0 / 2540.0)); }

const ii* palette_identifiant(const fen_repres* f, palette_champ champ)
{
    if (!f) return nullptr;
    switch (champ) {
    case palette_champ::projet: return &f->projet;
    case palette_champ::diagramme: return &f->diagramme;
    case palette_champ::schema: return &f->repres;
    // A null answer makes palette_cible_set record the target window and leave the list's
    // identifier and rows as they are.
    default: return nullptr;
    }
}

fenetre palette_fenetre(uint32_t n)
{
    if (n >= NB_PALETTES) return 0;
    fenetre w = palettes_table()[n].fenetre;
    return w && fen_existe(w) ? w : 0;
}

// Reads the handle that the creation event put in the window's data word 0. Diagram windows keep
// their own record in that same word, so pass only palette windows.
palette_bloc* palette_bloc_de(fenetre w)
{
    hmem h = w && fen_existe(w) ? hmem(fen_get_data(w, 0)) : 0;
    return h && mm_est_valide(h) ? static_cast<palette_bloc*>(mm_ptr(dg::ctx(), h)) : nullptr;
}

namespace pal {

// The value's bytes hold a text handle, not characters, hence the memcpy. A null value or an
// invalid handle gives an empty string.
std::string lire_texte(bd_base* base, const ii* occ, const meta_attr* a)
{
    bd_valeur v{};
    bdut_consulter(base, occ, a, &v);
    hmem h = 0;
    if (!(v.flags & BD_VAL_NUL)) std::memcpy(&h, bd_val(&v), sizeof h);
    // The characters are copied into the string before the value's memory is handed to
    // bd_mem_incr_decr; a pointer into it must not be kept past that call.
    std::string s = h && mm_est_valide(h) ? static_cast<const char*>(mm_ptr(dg::ctx(), h)) : "";
    bd_mem_incr_decr(base->ctx, &v, 0);
    return s;
}

// To be called from a `remplir` slot, when the vector exists. The row takes its own reference on
// the text, so the caller still releases the one it holds, as tables_remplir does. The extra bytes
// of the row start at zero.
void ligne_ajouter(palette_bloc* b, db_objet objet, hmem texte)
{
    contexte_module* c = dg::ctx();
    const uint32_t taille = b->description->ligne_extra + sizeof(palette_ligne);
    std::vector<uint8_t> ligne(taille);
    palette_ligne l{objet, texte};
    if (texte) mm_incr_refc(c, texte);
    std::memcpy(ligne.data(), &l, sizeof l);
    vec_inserer(c, b->lignes, -1, ligne.data());
}

// Goes through the description, so it finds the block while the dialog is closed too, unlike
// palette_bloc_de, which needs the window.
palette_bloc* bloc_de(palette_description* p)
{
    return p && p->bloc && mm_est_valide(p->bloc) ? static_cast<palette_bloc*>(mm_ptr(dg::ctx(), p->bloc)) : nullptr;
}

bd_base* record_base(::fenetre w)
{
    fen_repres* f = w && fen_existe(w) ? fen_repres_de_handle(hmem(fen_get_data(w, 0))) : nullptr;
    return f ? f->base : nullptr;
}

// The record of the diagram window the palette is bound to, or null once that window has closed; a
// row filler must test it, as tables_remplir does before reading the schema.
fen_repres* cible_record(palette_bloc* b)
{
    if (!b || !b->cible || !fen_existe(b->cible)) return nullptr;
    return fen_repres_de_handle(hmem(fen_get_data(b->cible, 0)));
}

}  // namespace pal

/* ---- creation, opening, destruction ------------------------------------------------ */

void palette_creer(appli_descripteur* d, palette_description* p)
{
    contexte_module* c = dg::ctx();
    p->position.x1 = 0;
    // One allocation holds the block and the palette's own state right behind it, which is where
    // extra() points.
    hmem h = mm_alloc(c, TAG_YPAL, sizeof(palette_bloc) + p->taille_extra, 1);
    auto* b = static_cast<palette_bloc*>(mm_ptr(c, h));
    // A null identifier at the start makes the first real binding count as a change in
    // palette_cible_set, so the list gets filled.
    b->identifiant.flags = II_NUL;
    b->identifiant.type = bd_type_ii();
    b->description = p;
    b->handle = h;
    b->appli = d ? d->bureau : 0;
    // Stored before the opening, because palette_ouvrir finds the block through this field and
    // gives up without it.
    p->bloc = h;
    if (p->ouvrir) palette_ouvrir(p, 0, nullptr, nullptr);
    else p->fenetre = 0;
    /* The colours are made with the others and shown only on demand. */
    if (p == &palettes_table()[PAL_COULEURS] && p->fenetre && fen_existe(p->fenetre)) fen_montrer(p->fenetre, 0);
}

// The target, base and identifier go into the block before the dialog is made, since the creation
// event reads them. A null `identifiant` leaves the block's identifier and base untouched.
void palette_ouvrir(palette_description* p, fenetre cible, bd_base* base, const ii* identifiant)
{
    palette_bloc* b = pal::bloc_de(p);
    if (!b) return;
    b->cible = cible;
    if (identifiant) {
        b->identifiant = *identifiant;
        b->base = base;
    }
    // The block's handle travels as the dialog's creation data; palette_fen_bloc takes it from the
    // creation event and ties it to the window.
    fenetre w = 0;
    const hmem h = p->bloc;
    dlg_creer2(dg::ctx(), &w, b->appli, nullptr, p->dialogue, DLG_PALETTE, p->proc ? p->proc : &palette_fen_proc,
               sizeof h, &h);
    p->fenetre = w;
}

// Windows go first, because their last events still need the block; then what the block owns, and
// the block itself at the end. The emptied position makes a later start place the palette afresh.
void palettes_detruire(appli_descripteur* d)
{
    contexte_module* c = dg::ctx();
    for (uint32_t i = 0; i < d->nb_palettes; ++i) {
        palette_description& p = d->palettes[i];
        if (p.fenetre && fen_existe(p.fenetre)) fen_detruire(p.fenetre);
        p.fenetre = 0;
        if (palette_bloc* b = pal::bloc_de(&p)) {
            lignes_liberer(b);
            if (b->trigs) {
                const uint32_t n = vec_get_nb(c, b->trigs);
                for (uint32_t k = 0; k < n; ++k) {
                    hmem t = 0;
                    vec_trf(c, b->trigs, k, &t);
                    // The triggers must be removed while their handles can still be read from the
                    // vector, and before the block that the callback looks up is released.
                    bd_trig_del(c, t);
                }
                vec_liberer(c, b->trigs);
            }
            if (b->bulles) mm_decr_refc(c, b->bulles);
            mm_decr_refc(c, p.bloc);
        }
        p.bloc = 0;
        p.position = rect{};
    }
    casiers_liberer();
}

/* ---- the window procedure ----------------------------------------------------------- */

hmem pal::palette_fen_bloc(fenetre w, const fen_evt* e)
{
    hmem h = 0;
    // Word 1 of the creation event points to the handle given to dlg_creer2. It is kept in the
    // window's data word 0, from which later events read it.
    if (e->w[0] == EV_CREER) {
        if (e->w[1]) h = *reinterpret_cast<const hmem*>(e->w[1]);
        fen_set_data(w, 0, intptr_t(h));
    } else {
        h = hmem(fen_get_data(w, 0));
    }
    return h && mm_est_valide(h) ? h : 0;
}

// Resolves the block, holds it locked while `proc` runs, and keeps the block's window up to date.
int palette_bloc_appeler(fenetre w, fen_evt* e, int (*proc)(palette_bloc*, fen_evt*))
{
    hmem h = pal::palette_fen_bloc(w, e);
    // A window without a valid block can still be closed: only the close event gets the dialog's
    // default treatment, the rest is answered as not handled.
    if (!h) return e->w[0] == EV_FERMER ? dlg_defaut(w, e) : 0;
    contexte_module* c = dg::ctx();
    auto* b = static_cast<palette_bloc*>(mm_lock(c, h));
    /* Qt builds a list's columns while the dialog is made, before the
    ** creation event: the block must know its window by then. */
    if (e->w[0] == EV_CREER || !b->fenetre) b->fenetre = w;
    int reponse = 0;
    try {
        reponse = proc(b, e);
    } catch (const erreur_qor&) {
        mm_unlock(c, h);
        throw;
    }
    mm_unlock(c, h);
    return reponse;
}

int palette_fen_proc(fenetre w, fen_evt* e) { return palette_bloc_appeler(w, e, palette_proc_defaut); }

// The common answers of the palettes: 1 or a slot's own result when handled, 0 for events it does
// not know.
int palette_proc_defaut(palette_bloc* b, fen_evt* e)
{
    palette_description* p = b->description;
    contexte_module* c = dg::ctx();
    switch (e->w[0]) {
    case EV_CREER:
        // Made on the first opening only. The vector survives the closing of the dialog, so the
        // triggers are not registered again each time; tables_fen_proc relies on this by testing
        // for an empty vector.
        if (p->est_liste && !b->trigs) vec_allouer(c, &b->trigs, 0, sizeof(hmem), 4096, 4);
        // Comes before the fill and the list's adjustment: it sets `liste_ok` and gives the window
        // the size the list is fitted to.
        placer(b);
        p->fenetre = b->fenetre;
        if (b->cible) {
            // The block's own identifier and base are passed back, so this call sees no change and
            // fills nothing; the direct fill below does it, as palette_liste_remplir would refuse
            // a window not shown.
            palette_cible_set(b->fenetre, b->cible, b->base, &b->identifiant);
            /* Not shown yet: filled all the same, it shows at once. */
            lignes_remplir(b);
        }
        liste_ajuster(b);
        return 1;
    case EV_TAILLE:
        liste_ajuster(b);
        return 1;
    case EV_FERMER: {
        // The place is read first, while the window still exists, and serves the next opening.
        fen_get_pos(b->fenetre, &p->position);
        p->fenetre = 0;
        ii nul{};
        nul.flags = II_NUL;
        nul.type = bd_type_ii();
        // Binding a list palette to the null identifier empties it and makes the next binding
        // count as a change. It must precede the clearing of `b->fenetre`, through which the block
        // is found and the list emptied.
        palette_cible_set(b->fenetre, b->cible, nullptr, &nul);
        // The handle is saved because the block forgets its window before the dialog ends.
        fenetre w = b->fenetre;
        b->fenetre = 0;
        dlg_terminer(w);
        return 1;
    }
    case EV_DETRUIRE:
        lignes_liberer(b);
        // After a close the description holds 0 already; the comparison also keeps it from losing
        // a window other than the one being destroyed.
        if (p->fenetre == b->fenetre) p->fenetre = 0;
        b->fenetre = 0;
        return 1;
    case EV_LISTE_DESSINER:
        // Word 2 is the row index. A row that cannot be loaded is answered as handled, so no slot
        // ever sees a stale row buffer.
        if (!p->item_liste || !ligne_charger(b, int32_t(e->w[2]))) return 1;
        if (p->dessiner_ligne) return p->dessiner_ligne(b->ligne, b, e);
        return static_cast<palette_ligne*>(b->ligne)->texte ? 0 : 1;
    case 15:
        palette_liste_remplir(b);
        return 1;
    case EV_OUTIL: {
        // The target receives the same event with the palette's window in word 8, and its answer
        // becomes the palette's.
        e->w[8] = intptr_t(b->fenetre);
        /* Not bound yet (no diagram window became active since it opened): the top one takes it. */
        fenetre cible = b->cible && fen_existe(b->cible) ? b->cible : fen_get_top(dg::ctx(), FEN_DOCUMENT);
        if (cible && fen_base_est(cible, pal::record_base(cible))) {
            b->cible = cible;
            return fm_send(cible, e);
        }
        return 0;
    }
    case EV_LISTE_COLONNES: {
        if (p->colonnes) return p->colonnes(b, e);
        const int32_t item = int32_t(e->w[1]);
        // Default layout: a narrow first column of 11 pixels and the rest of the list for the
        // second, so 169 in a list of 180. The maximum keeps the width positive when the list has
        // not been measured and its width is still 0.
        liste_add_column(b->fenetre, item, 0, palette_px(300), 0, "");
        liste_add_column(b->fenetre, item, palette_px(300), std::max(1, b->liste_largeur - palette_px(300)), 0, "");
        return 1;
    }
    case EV_LISTE_TEXTES: {
        if (!ligne_charger(b, int32_t(e->w[2]))) return 1;
        if (p->ligne_texte) return p->ligne_texte(b->ligne, b, e);
        const auto* l = static_cast<const palette_ligne*>(b->ligne);
        // Exactly two texts, one for each column of the default layout: an empty one, then the
        // row's text.
        liste_add_text_str(b->fenetre, int32_t(e->w[1]), "");
        liste_add_text_str(b->fenetre, int32_t(e->w[1]),
                           l->texte && mm_est_valide(l->texte) ? static_cast<const char*>(mm_ptr(c, l->texte)) : "");
        return 1;
    }
    default:
        return 0;
    }
}

void palettes_fenetre_activee(fen_repres* f)
{
    if (!f || !f->fenetre) return;
    palette_description* t = palettes_table();
    for (uint32_t i = 0; i < NB_PALETTES; ++i) {
        palette_description& p = t[i];
        if (!p.fenetre || !fen_existe(p.fenetre)) continue;
        // Cheap when nothing changed: palette_cible_set refills a list only if its identifier or
        // base differs from the one shown.
        palette_cible_set(p.fenetre, f->fenetre, f->base, palette_identifiant(f, p.champ));
        if (p.nb_variantes) palette_outils_variantes_appliquer(f, &p);
    }
    pal::outils_reposer(f, 1, 2);
    // A window with no tool on button 1 gets a first one, but only while the tools palette is
    // open.
    if (!f->outil_b1.id && palette_fenetre(PAL_OUTILS)) fen_outil_changer(f, 1, PAL_OUTILS, 2011);
    palette_zoom_outils_maj(f);
    casiers_projet_montrer(&f->projet);
}

void palettes_selon_mode(fen_repres* f)
{
    if (!f) return;
    /* The NewEra mode draws a database schema (category 1) with its own
    ** tools and a SuperView (2) with the Super-Tables; the standard mode
    ** has the standard tools and the Super-Tables. */
    uint32_t categorie = 0;
    // An unreadable category counts as 0, and in NewEra mode none of the four palettes below is
    // then shown.
    if (!dg::lire_entier(f->base, &f->repres, dg::attr("repres_velq", "s_categorie"), &categorie)) categorie = 0;
    const bool newera = mode_travail & MODE_NEWERA;
    const std::pair<uint32_t, bool> montrees[] = {
        {PAL_OUTILS, !newera}, {PAL_DB, newera && categorie == 1}, {PAL_SV, newera && categorie == 2},
        {PAL_SUPER_TABLES, !newera || categorie == 2}};
    // Only open palettes are shown or hidden; a closed one is not opened by a change of mode.
    for (auto [n, montrer] : montrees)
        if (fenetre w = palette_fenetre(n)) fen_montrer(w, montrer ? 1 : 0);
    palette_outils_fk_maj(f);
}

void palette_fen_montrer(int palette, int montrer)
{
    // Tested before the conversion to unsigned, which would turn a negative number into a huge
    // index.
    if (palette < 0) return;
    if (fenetre w = palette_fenetre(uint32_t(palette))) fen_montrer(w, montrer ? 1 : 0);
}

void palette_glisser(palette_bloc*, intptr_t valeur)
{
    // The value 1 leaves the register alone, so the rows remembered from an earlier call are still
    // there for the drop.
    if (valeur != 1) g_glisse = valeur;
}

void palette_deposer(palette_bloc* b, fenetre sous, const point& pt)
{
    // The first test matters for an unbound palette: its target is 0 and would otherwise match a
    // drop outside any window.
    if (sous && sous == b->cible) {
        if (b->description->deposer) b->description->deposer(b, &pt, g_glisse);
    } else if (sous != b->fenetre) {
        sys_beep();
    }
}

int liste_erreur_signaler(palette_bloc* b, int32_t code)
{
    char titre[256] = "";
    // Needs a live palette window for the title; any other case takes the plain error path.
    if (code != BD_ERR_VALIDATION || !b || !fen_existe(b->fenetre)) return process_db_error(code, nullptr);
    fen_get_titre(b->fenetre, titre, sizeof titre);
    /* Titled with the list's own name, the error log tells the user which
    ** drop it is about. */
    es_flux fenetre_texte{};
    // If the log window cannot be opened, the error is still reported, without it.
    if (es_ouvrir2(dg::ctx(), reinterpret_cast<void*>(uintptr_t(fen_get_top(dg::ctx(), FEN_BUREAU))), &fenetre_texte,
                   ES_RAPPORT, 0, nullptr, titre) != 0)
        return process_db_error(code, nullptr);
    bdvq_err_handlers gestion{&fenetre_texte, nullptr, nullptr, nullptr};
    int gere = 0;
    try {
        gere = process_db_error(code, &gestion);
    } catch (...) {
        // The stream is abandoned rather than closed when reporting fails, and the exception goes
        // on.
        es_abandonner(dg::ctx(), &fenetre_texte);
        throw;
    }
    es_fermer2(dg::ctx(), &fenetre_texte);
    return gere;
}

int palette_colonnes_une(palette_bloc* b, fen_evt* e)
{
    const int32_t item = int32_t(e->w[1]);
    // The empty first column of zero width keeps the default pair of texts aligned: the row's
    // text, second of the two, falls in the full-width column.
    liste_add_column(b->fenetre, item, 0, 0, 0, "");
    liste_add_column(b->fenetre, item, 0, std::max(1, b->liste_largeur), 0, "");
    return 1;
}

/* ---- binding and rows ---------------------------------------------------------------- */

void palette_cible_set(fenetre palette, fenetre cible, bd_base* base, const ii* identifiant)
{
    palette_bloc* b = palette_bloc_de(palette);
    if (!b) return;
    b->identifiant.type = bd_type_ii();
    b->cible = cible;
    // A tool palette, or a row with no identifier selector, only notes its target; the rest
    // concerns lists.
    if (!b->description->est_liste || !identifiant) return;
    // A change is a passage to or from null, or another object or another base behind a non-null
    // identifier. Two null identifiers are equal whatever their bases, so an empty list is not
    // rebuilt.
    const bool nul_avant = ii_est_nul(&b->identifiant), nul_apres = ii_est_nul(identifiant);
    const bool change = nul_avant != nul_apres || (!nul_apres && b->identifiant.objet != identifiant->objet) ||
                        (!nul_apres && b->base != base);
    if (!change) return;
    b->identifiant = *identifiant;
    b->identifiant.type = bd_type_ii();
    b->base = base;
    // Does nothing while the palette is hidden, although the new identifier is already stored.
    palette_liste_remplir(b);
}

void palette_liste_remplir(palette_bloc* b)
{
    if (!b->liste_ok || !b->fenetre || !fen_est_montre(b->fenetre)) return;
    lignes_remplir(b);
}

void lignes_remplir(palette_bloc* b)
{
    if (!b->liste_ok || !b->fenetre) return;
    const int32_t item = b->description->item_liste;
    const bool avait = b->lignes && vec_get_nb(dg::ctx(), b->lignes) > 0;
    // The scroll position is read before the old rows are released, to be put back at the end.
    const int32_t haut = avait ? liste_get_top(b->fenetre, item) : 0;
    lignes_liberer(b);
    // The fillers run with the block's base as the current one, and the former base is put back
    // right after. A block without a base switches nothing.
    bd_base* avant = b->base ? data_base_switch(b->base) : nullptr;
    lignes_construire(b);
    if (avant) data_base_switch(avant);
    const int32_t n = b->lignes ? int32_t(vec_get_nb(dg::ctx(), b->lignes)) : 0;
    // The count is given once the rows exist, because the list asks for texts by index and
    // ligne_charger reads them from the new vector.
    liste_set(b->fenetre, item, n);
    // Clamped to the last row: a list scrolled to row 40 that now has 12 rows goes to row 11.
    if (n > 0) liste_set_top(b->fenetre, item, std::min(haut, n - 1));
}

void palette_liste_reinit(fenetre palette, bd_programme*)
{
    if (palette_bloc* b = palette_bloc_de(palette)) palette_liste_remplir(b);
}

void palette_trig_ajouter(palette_description* p, int composante, const void* meta, uint32_t bits)
{
    palette_bloc* b = pal::bloc_de(p);
    if (!b || !meta) return;
    contexte_module* c = dg::ctx();
    const uint32_t masque = (composante ? 0xA003u : 0x5008u) | bits | BD_TRIG_DONNEES;
    // The data names the description rather than a window, so the trigger stays valid from one
    // opening of the dialog to the next.
    palette_description* donnees = p;
    hmem t = bd_trig_add(c, masque, &palette_trig_cb, 1, meta, uint32_t(sizeof donnees), &donnees);
    // Covers a call made before the list palette's first creation event, which otherwise allocates
    // the vector.
    if (!b->trigs) vec_allouer(c, &b->trigs, 0, sizeof(hmem), 4096, 4);
    // Kept so that palettes_detruire can remove the trigger.
    vec_inserer(c, b->trigs, -1, &t);
}

void palette_sel_enum_debut(palette_sel_enum* it, palette_bloc* b, int32_t depart, ii* id)
{
    it->b = b;
    // A start of 0 becomes -1, the position before the first row, so the search includes row 0.
    it->ligne = depart ? depart : -1;
    // Without a caller's buffer the results go into the enumerator's own `tampon`. `id` then
    // points inside the structure, which must not be copied or moved during the enumeration.
    it->id = id ? id : &it->tampon;
}

int palette_sel_enum_suivant(palette_sel_enum* it)
{
    palette_bloc* b = it->b;
    if (!b->fenetre) return 0;
    it->ligne = liste_get_suivant(b->fenetre, b->description->item_liste, it->ligne);
    // The row passes through the block's shared buffer, so each step replaces the previous one. A
    // refill during the enumeration would change the rows behind the index.
    if (it->ligne < 0 || !ligne_charger(b, it->ligne)) return 0;
    // Rebuilds a full, non-null identifier, since a row stores only its object.
    it->id->flags = 0;
    it->id->type = bd_type_ii();
    it->id->objet = static_cast<const palette_ligne*>(b->ligne)->objet;
    it->id->ancien = 0;
    return 1;
}
