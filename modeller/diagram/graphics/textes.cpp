/*
** modeller/diagram/graphics/textes.cpp  --  free texts: in-place editing, font, fit to content
**
** A free text is either stored or open in the window's in-place editor;
** while it is open the editor shows it, so its object is not drawn in that
** window.  One editor at a time in the program: starting another ends the
** first.  Fitting keeps the top-left corner of a text: it reads from there.
**
** Interface (graphique.h):  texte_editer, texte_editer_fin, texte_graphique_creer,
**     texte_fonte_choisir, texte_fonte_appliquer, texte_mesurer, rg_texte_proc
*/
#include "modeller/diagram/graphics/graphique_int.h"

#include "platform/base/gui/dlg.h"
#include "platform/base/gui/fen.h"
#include "platform/base/mm.h"
#include "platform/base/str.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

/* The text being edited: its graphic occurrence, its `texte_libre`, and
** the window record's handle (the record may go away meanwhile). */
struct edition_etat {
    // Both stay zero while a new text is typed; its occurrences are only created when the editor
    // closes.
    ii graphique{}, texte{};
    // True when the editor opened on a stored text. It decides whether closing updates that text
    // or creates one, and the two occurrences above count only when it is set.
    bool existe = false;
    bool active = false;
    ::fenetre fenetre = 0;
};
// The one edition of the program, shared by texte_editer, texte_editer_fin and texte_edite.
edition_etat g_edition;

// Picks a port to measure text with: the live window's, then the record's own, then the reference
// port, so fitting also works for a record without a window.
port_h port_de(fen_repres* f)
{
    if (f->fenetre && fen_existe(f->fenetre)) return fen_get_port(f->fenetre);
    if (f->port) return f->port;
    return fen_port_reference_get(f);
}

// The middle of the window's port rectangle, or of the whole drawing when no window is live.
point centre_visible(fen_repres* f)
{
    rect r{};
    if (f->fenetre && fen_existe(f->fenetre)) g_get_rect(fen_get_port(f->fenetre), &r);
    else r = f->dessin;
    // The sums go through 64 bits: x1 = 2000000000 and x2 = 2100000000 add up to 4100000000,
    // beyond int32_t, while their middle 2050000000 fits.
    return point{int32_t((int64_t(r.x1) + r.x2) / 2), int32_t((int64_t(r.y1) + r.y2) / 2)};
}

std::string lire_texte(bd_base* base, const ii* t)
{
    bd_valeur v{};
    bdut_consulter(base, t, dg::attr("texte_libre", "texte"), &v);
    hmem h = 0;
    if (!(v.flags & BD_VAL_NUL)) std::memcpy(&h, bd_val(&v), sizeof h);
    // The characters are copied out before bd_mem_incr_decr below, so the returned string does not
    // depend on the value's block. A null value gives an empty string.
    std::string s = h ? static_cast<const char*>(mm_ptr(dg::ctx(), h)) : "";
    bd_mem_incr_decr(base->ctx, &v, 0);
    return s;
}

// Opens no transaction of its own: texte_editer_fin calls it inside one.
void ecrire_texte(bd_base* base, const ii* t, const std::string& s)
{
    const meta_attr* a = dg::attr("texte_libre", "texte");
    bd_valeur v{};
    v.type = a->pmtype;
    str_to_chaine(dg::ctx(), bd_val(&v), s.c_str());
    bdut_modifier(base, t, a, &v);
}

fonte fonte_de(bd_base* base, const ii* t, fen_repres* f)
{
    fonte p{};
    // fonte_attr_lire leaves p alone when the stored font is null, and the window's default then
    // takes its place.
    if (!fonte_attr_lire(base, t, dg::attr("texte_libre", "fonte"), &p)) p = f->fonte_defaut.police;
    return p;
}

bool texte_de(bd_base* base, const ii* rg, ii* t)
{
    return dg::lire_lien(base, rg, dg::attr("rg_text_libre", "le_texte_libre"), t);
}

/* Keeps the top-left corner, the size becomes the text's. */
rect rect_ajuste(const rect& r, const point& taille)
{
    // The top is y2, since y grows upward. {100, -500, 300, -200} with a size of 150 by 80 becomes
    // {100, -280, 250, -200}: x1 and y2 stay, y1 and x2 move.
    return rect{r.x1, borne32(int64_t(r.y2) - taille.y), borne32(int64_t(r.x1) + taille.x), r.y2};
}

void lier(bd_base* base, const ii& o, const meta_attr* a, const ii& cible)
{
    bd_valeur v = bd_valeur_lien(a, &cible);
    bdut_modifier(base, &o, a, &v);
}

/* Message 21 of a free text: its rectangle fits its text and font. */
void texte_ajuster(fen_repres* f, const ii* rg)
{
    bd_base* base = f->base;
    ii t{}, g{};
    rect r{};
    // A missing text, graphic or rectangle leaves everything as it is.
    if (!texte_de(base, rg, &t) || !dg::lire_lien(base, rg, dg::attr("rg_text_libre", "le_rep_graphique"), &g) ||
        !dg::lire_rect(base, &g, gr::a("surf"), &r))
        return;
    const rect n = rect_ajuste(r, texte_mesurer(port_de(f), fonte_de(base, &t, f), lire_texte(base, &t).c_str()));
    // A text that already fits opens no transaction, so fitting it again adds no undo step.
    if (n.x1 == r.x1 && n.y1 == r.y1 && n.x2 == r.x2 && n.y2 == r.y2) return;
    dg::transaction(base, nullptr, [&] { dg::ecrire_rect(base, &g, gr::a("surf"), n); });
}

/* The selected free texts of the diagram, as {rg_text_libre, texte_libre}. */
std::vector<std::pair<ii, ii>> textes_selectionnes(fen_repres* f)
{
    bd_base* base = f->base;
    std::vector<std::pair<ii, ii>> v;
    for (const ii& g : gr::objets_ordonnes(f, false)) {
        ii rg{}, t{};
        // The role type is tested first, so the links are followed only for selected free texts.
        if (gr::type_role(base, &g) == TYPE_RG_TEXTE && dg::lire_bool(base, &g, gr::a("est_select"), false) &&
            dg::lire_lien(base, &g, gr::a("le_role"), &rg) && texte_de(base, &rg, &t))
            v.emplace_back(rg, t);
    }
    return v;
}

/* The diagram's default free-text font occurrence, or a null one. */
ii fonte_defaut_occ(fen_repres* f)
{
    bd_base* base = f->base;
    ii x{}, trouve{};
    ii_enum e;
    ii_enum_debut(base, &e, 0, &f->diagramme, dg::ad("les_fonte"), &x);
    // Each step refills x, the occurrence bound when the enumeration was opened.
    while (ii_enum_suivant(&e)) {
        uint32_t n = 0;
        if (dg::lire_entier(base, &x, dg::attr("fonte", "numero"), &n) && n == ELEMENT_DEFAUT) {
            trouve = x;
            break;
        }
    }
    // Reached after the break as well as after a full pass, so the enumeration is closed either
    // way.
    ii_enum_fin(&e);
    return trouve;
}

}  // namespace

/* A stored font value; false when null. */
bool fonte_attr_lire(bd_base* base, const ii* occ, const meta_attr* a, fonte* sortie)
{
    // On null, sortie is not touched; the callers rely on the answer to put their own default
    // there.
    bd_valeur v{};
    bdut_consulter(base, occ, a, &v);
    const bool nul = (v.flags & BD_VAL_NUL) != 0;
    if (!nul) {
        val_fonte vf{};
        std::memcpy(&vf, bd_val(&v), sizeof vf);
        const char* nom = vf.nom ? static_cast<const char*>(mm_ptr(base->ctx, vf.nom)) : "";
        // The font is set before the value is let go, because nom points into memory held through
        // the value's handle.
        fonte_set(sortie, nom, int32_t(vf.taille), vf.style);
    }
    bd_mem_incr_decr(base->ctx, &v, 0);
    return !nul;
}

void fonte_attr_ecrire(bd_base* base, const ii* occ, const meta_attr* a, const fonte& p)
{
    bd_valeur v{};
    v.type = a->pmtype;
    val_fonte vf{};
    // The stored name is a memory handle and not a pointer, which is why reading goes through
    // mm_ptr.
    str_to_chaine(dg::ctx(), &vf.nom, p.nom);
    // A negative size is stored as 0; converted directly, -12 would become 4294967284.
    vf.taille = uint32_t(std::max(p.taille, 0));
    vf.style = p.style;
    std::memcpy(bd_val(&v), &vf, sizeof vf);
    bdut_modifier(base, occ, a, &v);
}

// Measures line by line: the width is that of the widest line, the height the sum of all. Lines of
// 20x12, empty and 9x12, with an empty line also 12 high, give 20 by 36.
point texte_mesurer(port_h port, const fonte& police, const char* texte)
{
    point taille{0, 0};
    // Without a port the size is 0 by 0, and nothing has been pushed yet.
    if (!port) return taille;
    g_push(port);
    g_set_fonte(port, &police);
    // A null text counts as an empty one: no width, but the height of one line.
    const std::string s = texte ? texte : "";
    size_t debut = 0;
    for (;;) {
        const size_t fin = s.find('\n', debut);
        const std::string ligne = s.substr(debut, fin == std::string::npos ? std::string::npos : fin - debut);
        point l{};
        /* An empty line still takes a line's height. */
        string_extent(port, ligne.empty() ? " " : ligne.c_str(), -1, &l);
        // The space was measured for its height only, so its width must not widen the text.
        if (ligne.empty()) l.x = 0;
        taille.x = std::max(taille.x, l.x);
        taille.y += l.y;
        // The test comes after the line is added, so the last line counts too. A text ending in a
        // newline goes round once more and gains an empty line.
        if (fin == std::string::npos) break;
        debut = fin + 1;
    }
    g_pop(port);
    return taille;
}

// Creates the graphic and the role that ties it to the view and to an existing text. It opens no
// transaction itself; texte_editer_fin calls it within its own.
void texte_graphique_creer(fen_repres* f, const ii* texte, const char* contenu, const rect* r, ii* rg)
{
    rect s{};
    if (r) {
        s = *r;
    } else {
        // Without a rectangle the text is measured in the window's default font and centred.
        // Centre (500, -400) and size 121 by 40 give x from 440 to 561 and y from -420 to -380.
        const point t = texte_mesurer(port_de(f), f->fonte_defaut.police, contenu);
        const point c = centre_visible(f);
        s.x1 = c.x - t.x / 2;
        s.y1 = c.y - t.y / 2;
        s.x2 = s.x1 + t.x;
        s.y2 = s.y1 + t.y;
    }
    bd_base* base = f->base;
    ii g{};
    graphique_creer(f, &g, &s);
    bdut_add(base, rg, dg::comp("rg_text_libre"));
    lier(base, *rg, dg::attr("rg_text_libre", "le_repres_velq"), f->repres);
    lier(base, *rg, dg::attr("rg_text_libre", "le_rep_graphique"), g);
    lier(base, *rg, dg::attr("rg_text_libre", "le_texte_libre"), *texte);
    // textes_selectionnes recognises free texts by this number, so without it font changes would
    // pass the text by.
    dg::ecrire_entier(base, &g, gr::a("type_role"), TYPE_RG_TEXTE);
}

// Tells whether this graphic is open in the editor of the given window, or of whichever window has
// it when fen is 0. A new text never matches, having no stored graphic.
int texte_edite(const ii* graphique, ::fenetre fen)
{
    return g_edition.active && g_edition.existe && fen_texte_actif(g_edition.fenetre) &&
                   (!fen || fen == g_edition.fenetre) && g_edition.graphique.objet == graphique->objet
               ? 1
               : 0;
}

int texte_editer(fen_repres* f, const point& pt, int32_t)
{
    if (!f->fenetre || !fen_existe(f->fenetre)) return 0;
    // The former edition is closed through the record that owns its window, which stores its text.
    // When no record has that window any more, the state is simply dropped.
    if (g_edition.active) {
        fen_repres* autre = nullptr;
        fen_repres* tous[64];
        const uint32_t n = fen_repres_enumerer(tous, 64);
        // The bound keeps the loop inside the array should the count returned exceed 64.
        for (uint32_t i = 0; i < std::min(n, 64u); ++i)
            if (tous[i] && tous[i]->fenetre == g_edition.fenetre) autre = tous[i];
        if (autre) texte_editer_fin(autre);
        g_edition = {};
    }
    bd_base* base = f->base;
    // Comes after the former edition is closed, because texte_editer_fin switches to the base of
    // its own window.
    data_base_switch(base);
    ii o{}, rg{}, t{};
    std::string contenu;
    fonte police = f->fonte_defaut.police;
    rect r{};
    bool existe = false;
    // The object hit must have a free-text role with a readable text. Otherwise the editor opens
    // empty at pt, for a new text.
    if (fen_objet_au_point(f, pt, &o) && dg::lire_lien(base, &o, gr::a("le_role"), &rg) &&
        ii_to_pmcomp(base, rg.objet) == dg::comp("rg_text_libre") && texte_de(base, &rg, &t)) {
        // The text is deselected before it is edited. If that transaction fails, no editor is
        // opened.
        if (!dg::transaction(base, nullptr, [&] { dg::ecrire_entier(base, &o, gr::a("est_select"), 0); })) return 0;
        dg::lire_rect(base, &o, gr::a("surf"), &r);
        contenu = lire_texte(base, &t);
        police = fonte_de(base, &t, f);
        existe = true;
    }
    g_edition = {};
    // With existe false this may be some other object that was hit; the flag keeps it from being
    // used.
    g_edition.graphique = o;
    g_edition.texte = t;
    g_edition.existe = existe;
    g_edition.active = true;
    g_edition.fenetre = f->fenetre;
    fen_set_texte(f->fenetre, contenu.c_str(), &police, existe ? &r : nullptr, &pt, 17);
    // Comes after the state is set: the repaint then finds the text under edition and leaves it
    // undrawn beneath the editor.
    if (existe) objet_invalider(&o, f, &r);
    return 1;
}

// Closes the editor and stores its contents. Order matters: read the editor, leave it, then write
// the base.
void texte_editer_fin(fen_repres* f)
{
    if (!g_edition.active || g_edition.fenetre != f->fenetre) return;
    // The state is copied and cleared first, so a drawing triggered below no longer takes the text
    // as being edited.
    const edition_etat e = g_edition;
    g_edition = {};
    if (!f->fenetre || !fen_texte_actif(f->fenetre)) return;
    // The first call only asks for the length. For 5 characters the buffer gets 6 bytes, and is
    // cut back to 5 after the second call.
    const int lg = fen_get_texte(f->fenetre, nullptr, 0);
    std::string contenu(size_t(std::max(lg, 0)) + 1, '\0');
    fonte police{};
    rect r{};
    fen_get_texte(f->fenetre, contenu.data(), contenu.size(), &police, &r);
    contenu.resize(size_t(std::max(lg, 0)));
    fen_exit_texte(f->fenetre);
    bd_base* base = f->base;
    data_base_switch(base);
    // The stored graphic may have been deleted while the editor was open; the typed text is then
    // dropped.
    if (e.existe && !bd_pii_existe(base, &e.graphique)) return;
    if (!e.existe && contenu.empty()) return;
    dg::transaction(base, nullptr, [&] {
        ii t = e.texte;
        if (e.existe) {
            if (contenu.empty()) {
                // Emptying a stored text deletes its graphic. The return leaves only the lambda,
                // so the font write at its end is skipped.
                bdut_detruire(base, &e.graphique);
                return;
            }
            dg::ecrire_rect(base, &e.graphique, gr::a("surf"), r);
            ecrire_texte(base, &t, contenu);
        } else {
            ii rg{};
            // The text must exist before it can be linked and filled, and before its graphic
            // refers to it.
            bdut_add(base, &t, dg::comp("texte_libre"));
            lier(base, t, dg::attr("texte_libre", "le_repres_velq"), f->repres);
            ecrire_texte(base, &t, contenu);
            texte_graphique_creer(f, &t, contenu.c_str(), &r, &rg);
        }
        fonte_attr_ecrire(base, &t, dg::attr("texte_libre", "fonte"), police);
    });
    // Existence is asked again because an emptied text has just lost its graphic.
    if (e.existe && bd_pii_existe(base, &e.graphique)) objet_invalider(&e.graphique, f, &r);
}

// Sets the font of the selected free texts or, with none selected, the default font of the diagram
// and of this window.
int texte_fonte_appliquer(fen_repres* f, const fonte& police)
{
    bd_base* base = f->base;
    data_base_switch(base);
    const auto textes = textes_selectionnes(f);
    const bool ok = dg::transaction(base, nullptr, [&] {
        if (textes.empty()) {
            const ii d = fonte_defaut_occ(f);
            if (!ii_est_nul(&d)) fonte_attr_ecrire(base, &d, dg::attr("fonte", "fonte"), police);
            return;
        }
        for (const auto& [rg, t] : textes) fonte_attr_ecrire(base, &t, dg::attr("texte_libre", "fonte"), police);
    });
    // On failure the window's default font keeps its old value, in step with the base.
    if (!ok) return 0;
    if (textes.empty()) {
        f->fonte_defaut.police = police;
        return 1;
    }
    // Fitting waits until the fonts are written, since texte_ajuster measures with the stored one.
    for (const auto& [rg, t] : textes) {
        msg_ajuster m{MSG_AJUSTER, &rg, f};
        rg_texte_proc(&rg, reinterpret_cast<intptr_t*>(&m));
    }
    return 1;
}

int texte_fonte_choisir(fen_repres* f)
{
    // With the editor open the choice goes to the editor alone; the base receives it when
    // texte_editer_fin runs.
    if (f->fenetre && fen_texte_actif(f->fenetre)) {
        fonte p{};
        fen_get_texte_fonte(f->fenetre, &p);
        if (!fonte_select(dg::ctx(), f->fenetre, &p)) return 0;
        fen_set_texte_fonte(f->fenetre, &p);
        return 1;
    }
    const auto textes = textes_selectionnes(f);
    fonte p = f->fonte_defaut.police;
    // The dialog starts from the text's own font only when exactly one is selected; several may
    // differ, so it then shows the window's default.
    if (textes.size() == 1) p = fonte_de(f->base, &textes[0].second, f);
    if (!fonte_select(dg::ctx(), f->fenetre, &p)) return 0;
    return texte_fonte_appliquer(f, p);
}

/* ---- class handlers ------------------------------------------------------------------ */

int rg_texte_proc(const ii* occ, intptr_t* message)
{
    // Answered before the null test, because these two messages need no occurrence.
    if (message[0] == MSG_TRIGGERS || message[0] == MSG_TRIGGERS_OTER) return 1;
    if (!occ) return 0;
    // The handler works on the current base, so callers switch to theirs first, as
    // texte_fonte_appliquer does.
    bd_base* base = data_base_courante(dg::ctx());
    switch (message[0]) {
    case MSG_DETRUIRE:
        return 1;
    case MSG_DESSIN: {
        const auto* m = reinterpret_cast<const msg_dessin*>(message);
        ii t{}, g{};
        if (!texte_de(base, occ, &t)) return 1;
        dg::lire_lien(base, occ, dg::attr("rg_text_libre", "le_rep_graphique"), &g);
        // Only the window holding the editor skips the text; other windows and printing still draw
        // its stored version.
        if (m->fen && g_get_type(m->port) != PORT_IMPRESSION && texte_edite(&g, m->fen->fenetre)) return 1;
        const std::string s = lire_texte(base, &t);
        if (s.empty()) return 1;
        fonte p{};
        if (!fonte_attr_lire(base, &t, dg::attr("texte_libre", "fonte"), &p)) {
            if (m->fen) p = m->fen->fonte_defaut.police;
            else fonte_defaut(&p);
        }
        g_push(m->port);
        g_set_fonte(m->port, &p);
        g_set_fgnd_couleur(m->port, m->coul_txt);
        g_set_bgnd_couleur(m->port, m->coul_bgd);
        gerer_string2(m->port, s.c_str(), -1, m->r, GERER_DESSINER);
        g_pop(m->port);
        return 1;
    }
    case MSG_POINT_1: {
        const auto* m = reinterpret_cast<const msg_point*>(message);
        if (m->fen) texte_editer(m->fen, m->pt, 0);
        return 1;
    }
    case MSG_DESCRIPTION: {
        const auto* m = reinterpret_cast<const msg_point*>(message);
        if (m->fen) texte_fonte_choisir(m->fen);
        return 1;
    }
    case MSG_AJUSTER: {
        const auto* m = reinterpret_cast<const msg_ajuster*>(message);
        if (m->fen) texte_ajuster(m->fen, occ);
        return 1;
    }
    // Other messages get the standard behaviour of a rectangle shape, based on the surf attribute.
    default:
        return forme_msg_proc(occ, gr::a("surf"), FORME_RECT, message);
    }
}
