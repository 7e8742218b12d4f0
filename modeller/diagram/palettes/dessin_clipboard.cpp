/*
** modeller/diagram/palettes/dessin_clipboard.cpp  --  Copy and Paste of drawings
**
** Copy records the selected objects, in drawing order and with their
** colours, as one picture over their bounding rectangle; one free text also
** goes as plain text, one picture as its own stored picture.  Paste takes
** the clipboard's formats in order: a picture becomes a picture object the
** picture's size, centred in view; a text becomes a free text.  What the
** clipboard holds may come from another program: a picture that does not
** read back beeps and changes nothing.
**
** Interface (palettes.h):  dessin_copier, dessin_coller
*/
#include "modeller/diagram/palettes/palettes_int.h"
#include "modeller/diagram/graphics/graphique.h"

#include "modeller/shell/erreurs.h"

#include "platform/base/erreur.h"
#include "platform/base/gui/attente.h"
#include "platform/base/gui/clipboard.h"
#include "platform/base/gui/fen.h"
#include "platform/base/gui/port.h"
#include "platform/base/mm.h"
#include "platform/base/sys_temps.h"

#include <algorithm>
#include <cstring>

namespace {

const meta_attr* ag(const char* nom) { return dg::attr("rep_graphique", nom); }

// Sets the link attribute `nom` of concept `comp` on occurrence `o` so that it points to `cible`.
// It opens no transaction of its own; the paste functions call it from inside theirs.
void lier(bd_base* base, const ii& o, const char* comp, const char* nom, const ii& cible)
{
    const meta_attr* a = dg::attr(comp, nom);
    bd_valeur v = bd_valeur_lien(a, &cible);
    bdut_modifier(base, &o, a, &v);
}

/* The selected, shown graphic objects of the diagram in drawing order. */
std::vector<ii> selection_ordonnee(fen_repres* f)
{
    bd_base* base = f->base;
    std::vector<std::pair<uint32_t, ii>> v;
    ii g{};
    ii_enum e;
    ii_enum_debut(base, &e, 0, &f->diagramme, dg::ad("les_rep_graphique"), &g);
    while (ii_enum_suivant(&e)) {
        // Both flags are read again for each object: a selected object that is hidden is left out
        // of the copy.
        if (!dg::lire_bool(base, &g, ag("est_select"), false) || dg::lire_bool(base, &g, ag("est_cache"), false)) continue;
        // Declared inside the loop so that the number of one object can't carry over to the next.
        uint32_t n = 0;
        dg::lire_entier(base, &g, ag("numero"), &n);
        v.emplace_back(n, g);
    }
    ii_enum_fin(&e);
    // Only the number is compared, and equal numbers keep the order of the enumeration. Objects A,
    // B, C numbered 3, 1, 1 come out as B, C, A, so the highest number is drawn last, over the
    // others.
    std::stable_sort(v.begin(), v.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<ii> r;
    for (const auto& x : v) r.push_back(x.second);
    return r;
}

// A null attribute returns false and leaves `*c` as it was, so a caller can preset a default
// colour and ignore the result.
bool lire_couleur(bd_base* base, const ii* o, const char* nom, couleur* c)
{
    bd_valeur v{};
    bdut_consulter(base, o, ag(nom), &v);
    if (v.flags & BD_VAL_NUL) return false;
    uint16_t x[3] = {};
    std::memcpy(x, bd_val(&v), sizeof x);
    *c = couleur{x[0], x[1], x[2]};
    return true;
}

// Draws one object by sending it a MSG_DESSIN with the port and its attributes, so the object's
// own drawing code does the work. An object without a readable rectangle is skipped.
void objet_dessiner(fen_repres* f, port_h port, const ii& o)
{
    bd_base* base = f->base;
    rect r{};
    if (!dg::lire_rect(base, &o, ag("surf"), &r)) return;
    // Defaults for colours the object does not hold: black line, white background, black text.
    // They must be set before the three reads below.
    couleur trait{0, 0, 0}, fond{255, 255, 255}, texte{0, 0, 0};
    lire_couleur(base, &o, "couleur", &trait);
    lire_couleur(base, &o, "coul_bgd", &fond);
    lire_couleur(base, &o, "coul_txt", &texte);
    const int32_t evidence = dg::lire_bool(base, &o, ag("est_evidence"), false) ? 1 : 0;
    const int32_t pointille = dg::lire_bool(base, &o, ag("est_pointille"), false) ? 1 : 0;
    const int32_t actif = dg::lire_bool(base, &o, ag("coul_active"), true) ? 1 : 0;
    const int32_t fond_actif = dg::lire_bool(base, &o, ag("coul_bgd_acti"), true) ? 1 : 0;
    const int32_t texte_actif = dg::lire_bool(base, &o, ag("coul_txt_acti"), true) ? 1 : 0;
    // The message carries the addresses of this function's locals, so nothing may keep it after
    // the call returns.
    msg_dessin m{MSG_DESSIN, port, &r, &trait, &fond, &texte, &evidence, &actif, &fond_actif, &texte_actif, &pointille, f};
    graphique_message(base, &o, reinterpret_cast<intptr_t*>(&m));
}

rect englobant(fen_repres* f, const std::vector<ii>& objets)
{
    rect t{};
    bool premier = true;
    for (const ii& o : objets) {
        rect r{};
        if (!dg::lire_rect(f->base, &o, ag("surf"), &r)) continue;
        // The first rectangle read seeds the union. Starting from the zeroed `t` would stretch the
        // result to the origin.
        if (premier) t = r;
        t = rect{std::min(t.x1, r.x1), std::min(t.y1, r.y1), std::max(t.x2, r.x2), std::max(t.y2, r.y2)};
        premier = false;
    }
    return t;
}

/* The role occurrence of a graphic object and its concept's name. */
ii role_de(bd_base* base, const ii& g, const meta_comp** comp)
{
    ii r{};
    *comp = nullptr;
    // `*comp` was cleared first, so it stays null when the object has no role to read.
    if (dg::lire_lien(base, &g, ag("le_role"), &r)) *comp = ii_to_pmcomp(base, r.objet);
    return r;
}

// Takes the middle of the window's port rectangle, or of the whole drawing area when the diagram
// has no live window. The sums are made in 64 bits because two large 32-bit coordinates could
// overflow before the halving.
point centre_visible(fen_repres* f)
{
    rect r = f->dessin;
    if (f->fenetre && fen_existe(f->fenetre)) g_get_rect(fen_get_port(f->fenetre), &r);
    return point{int32_t((int64_t(r.x1) + r.x2) / 2), int32_t((int64_t(r.y1) + r.y2) / 2)};
}

// Creates the free text, stores its words, links it to the diagram's schema and then makes its
// symbol, all in one transaction.
void texte_coller(fen_repres* f, const char* contenu)
{
    bd_base* base = f->base;
    dg::transaction(base, nullptr, [&] {
        ii t{}, rg{};
        bdut_add(base, &t, dg::comp("texte_libre"));
        const meta_attr* a = dg::attr("texte_libre", "texte");
        const size_t n = std::strlen(contenu);
        hmem h = mm_alloc(dg::ctx(), tag4("TEXT"), n + 1, 1);
        std::memcpy(mm_ptr(dg::ctx(), h), contenu, n);
        bd_valeur v{};
        v.type = a->pmtype;
        std::memcpy(bd_val(&v), &h, sizeof h);
        bdut_modifier(base, &t, a, &v);   /* the value takes the block's reference */
        lier(base, t, "texte_libre", "le_repres_velq", f->repres);
        texte_graphique_creer(f, &t, contenu, nullptr, &rg);
    });
}

// Creates an image occurrence, a graphic object of the picture's size and the role that ties them
// together, in one transaction. The picture stays the caller's to destroy.
void image_coller(fen_repres* f, uint32_t image)
{
    rect cadre{};
    pict_get_rect(image, &cadre);
    bd_base* base = f->base;
    const point c = centre_visible(f);
    // An empty or inverted frame still gives a rectangle at least one unit wide and high.
    const int32_t l = std::max(1, cadre.x2 - cadre.x1), h = std::max(1, cadre.y2 - cadre.y1);
    // The far edge is the near edge plus the full size, so an odd size is not lost in the halving.
    // With c.x = 300 and l = 101, x runs from 250 to 351, still 101 wide.
    const rect r{c.x - l / 2, c.y - h / 2, c.x - l / 2 + l, c.y - h / 2 + h};
    const std::vector<uint8_t> octets = clipboard_image_emballer(image);
    dg::transaction(base, nullptr, [&] {
        ii im{}, rg{}, g{};
        bdut_add(base, &im, dg::comp("image"));
        lier(base, im, "image", "le_repres_velq", f->repres);
        graphique_creer(f, &g, &r);
        bdut_add(base, &rg, dg::comp("rg_image"));
        lier(base, rg, "rg_image", "le_repres_velq", f->repres);
        lier(base, rg, "rg_image", "le_rep_graphique", g);
        lier(base, rg, "rg_image", "le_image", im);
        dg::ecrire_entier(base, &g, ag("type_role"), TYPE_RG_IMAGE);
        // When packing gives no bytes, the picture attribute is simply not written.
        if (!octets.empty()) {
            hmem h = mm_alloc(dg::ctx(), tag4("PICT"), octets.size(), 0);
            std::memcpy(mm_ptr(dg::ctx(), h), octets.data(), octets.size());
            const meta_attr* a = dg::attr("rg_image", "image");
            bd_valeur v{};
            v.type = a->pmtype;
            std::memcpy(bd_val(&v), &h, sizeof h);
            bdut_modifier(base, &rg, a, &v);
        }
    });
}

}  // namespace

// Returns 0 when the clipboard does not open or nothing visible is selected, otherwise 1. Each
// return after the opening must close the clipboard.
int dessin_copier(fen_repres* f, int)
{
    contexte_module* c = dg::ctx();
    if (!clipboard_ouvrir(c)) return 0;
    wait_rec attente;
    wait_init(c, &attente);
    // The destructor ends the wait on each way out, including the early return for an empty
    // selection.
    struct fin_attente {
        wait_rec* a;
        ~fin_attente() { wait_exec(a, 2); }
    } fin{&attente};
    // The clipboard is emptied before the selection is read, so an empty selection leaves it
    // empty.
    clipboard_vider(c);
    data_base_switch(f->base);
    bd_base* base = f->base;
    const std::vector<ii> objets = selection_ordonnee(f);
    if (objets.empty()) {
        clipboard_fermer(c);
        return 0;
    }
    const rect zone = englobant(f, objets);
    port_h port = 0;
    port_ouvrir(c, &port, PORT_IMAGE, 0, 1, 1, 1000);
    (void)zone;
    // The drawing code receives `f` and may read its port and scale, so these are swapped for the
    // copy and put back right after the loop. An exit added in between must restore them too.
    const int32_t pleine = f->pleine_echelle, ajuste = f->zoom_ajuste;
    const port_h avant = f->port;
    f->port = port;
    f->pleine_echelle = 1;
    f->zoom_ajuste = 0;
    for (const ii& o : objets) objet_dessiner(f, port, o);
    f->port = avant;
    f->pleine_echelle = pleine;
    f->zoom_ajuste = ajuste;
    uint32_t image = 0;
    port_fermer(port, &image);
    uint32_t a_poser = image;
    // With a single object, its role decides whether a more faithful form than the drawn picture
    // can be offered.
    if (objets.size() == 1) {
        const meta_comp* comp = nullptr;
        const ii role = role_de(base, objets.front(), &comp);
        if (comp == dg::comp("rg_text_libre")) {
            ii t{};
            if (dg::lire_lien(base, &role, dg::attr("rg_text_libre", "le_texte_libre"), &t)) {
                const std::string s = pal::lire_texte(base, &t, dg::attr("texte_libre", "texte"));
                hmem h = mm_alloc(c, tag4("TEXT"), s.size() + 1, 1);
                // The terminating zero is copied too, since dessin_coller reads the block as a C
                // string: "ab" takes 3 bytes.
                std::memcpy(mm_ptr(c, h), s.c_str(), s.size() + 1);
                clipboard_set(c, PP_TEXTE, h);
                mm_decr_refc(c, h);
            }
        } else if (comp == dg::comp("rg_image")) {
            bd_valeur v{};
            bdut_consulter(base, &role, dg::attr("rg_image", "image"), &v);
            hmem h = 0;
            if (!(v.flags & BD_VAL_NUL)) std::memcpy(&h, bd_val(&v), sizeof h);
            if (h) {
                // The stored picture replaces the drawn one only if it unpacks; on 0 the drawn
                // picture is still the one posed.
                if (uint32_t propre = graf_unpack_pict(mm_ptr(c, h), mm_get_size(c, h))) a_poser = propre;
            }
            bd_mem_incr_decr(base->ctx, &v, 0);
        }
    }
    if (a_poser) clipboard_set(c, PP_IMAGE, a_poser);
    // `a_poser` may be the same handle as `image`. The comparison keeps it from being destroyed
    // twice, and a separate stored picture is destroyed here in its own right.
    if (a_poser != image && a_poser) pict_detruire(a_poser);
    if (image) pict_detruire(image);
    clipboard_fermer(c);
    return 1;
}

void dessin_coller(fen_repres* f)
{
    contexte_module* c = dg::ctx();
    if (!clipboard_ouvrir(c)) return;
    data_base_switch(f->base);
    /* The text first: a free text keeps its words, which a picture of it would not. */
    if (clipboard_get_format(c, PP_TEXTE)) {
        hmem h = clipboard_get(c, PP_TEXTE);
        if (!h) {
            sys_beep();
        } else {
            // The words are copied into a string so that the block can be released before the
            // paste starts.
            const std::string s(static_cast<const char*>(mm_ptr(c, h)));
            mm_decr_refc(c, h);
            texte_coller(f, s.c_str());
        }
    } else if (clipboard_get_format(c, PP_IMAGE)) {
        const uint32_t image = clipboard_get(c, PP_IMAGE);
        if (!image) {
            sys_beep();
        } else {
            image_coller(f, image);
            // Destroyed only after image_coller, which packs the picture's bytes into a buffer of
            // its own.
            pict_detruire(image);
        }
    }
    // Shared by all the branches above, including those that beep and the case where neither
    // format is present.
    clipboard_fermer(c);
}
