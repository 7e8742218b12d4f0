/*
** tools/guidemo/demo.cpp  --  the GUI demo's windows, drawing, menu commands and dialog
**
** The drawing window shows a few primitives at known places: a filled and
** framed box one inch from the top-left corner, an ellipse, a line, a
** polygon, an arc and a text, so that a grab can be checked pixel by pixel.
*/
#include "tools/guidemo/demo.h"
#include "platform/base/erreur.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/gui/liste.h"
#include "platform/base/gui/menu.h"
#include "platform/base/gui/port.h"
#include "platform/base/gui/print.h"
#include "platform/base/sys_str.h"

#include <cstdio>
#include <cstring>

namespace {

// Runs a small GUI program: a desktop window takes menu commands, and its child window shows a
// fixed drawing. demo_ouvrir builds both windows and records the demo in courante, through which
// bureau_proc passes commands to the dialog, printing and zoom functions. The screen and the
// printer share dessiner, so both show the same figures. The demo must outlive its windows,
// because only its address is kept here.
demo* courante = nullptr;

// haut is the y of the top edge, and y grows upward, so figures are placed by subtracting from it.
// With haut 0 the box spans y from -2P to -P.
void dessiner(port_h p, int32_t haut)
{
    const int32_t P = DEMO_POUCE;
    couleur bleu{40, 80, 220}, noir{0, 0, 0}, vert{30, 160, 60};
    rect boite{P, haut - 2 * P, 2 * P, haut - P};
    g_set_bgnd_couleur(p, &bleu);
    rect_fill(p, &boite);
    g_set_fgnd_couleur(p, &noir);
    g_set_pen_size(p, 0);
    rect_frame(p, &boite);

    rect ovale{3 * P, haut - 2 * P, 5 * P, haut - P};
    g_set_bgnd_couleur(p, &vert);
    oval_fill(p, &ovale);
    oval_frame(p, &ovale);

    move_abs(p, P, haut - 3 * P);
    line_abs(p, 5 * P, haut - 3 * P);

    point triangle[3] = {{P, haut - 4 * P}, {2 * P, haut - 4 * P}, {P + P / 2, haut - 3 * P - P / 2}};
    poly_frame(p, triangle, 3);
    rect quart{3 * P, haut - 5 * P, 4 * P, haut - 4 * P};
    arc_frame(p, &quart, 0, 90);

    fonte f;
    fonte_set(&f, "Sans", 12, FONTE_GRAS);
    g_set_fonte(p, &f);
    move_abs(p, 3 * P, haut - 3 * P - P / 4);
    string_dessiner(p, "Customer");
}

int vue_proc(fenetre, fen_evt* e)
{
    if (e->w[0] == EV_PEINDRE) {
        dessiner(port_h(e->w[1]), 0);
        return 1;
    }
    return 0;
}

// Closing is tested before courante, so it works even when no demo is recorded.
int bureau_proc(fenetre f, fen_evt* e)
{
    if (e->w[0] == EV_FERMER) {
        fen_quitter(f, 0);
        return 1;
    }
    if (e->w[0] != EV_COMMANDE || !courante) return 0;
    switch (e->w[1]) {
    case 513: {
        // A local table: each opening starts from a fresh demo_table, and the edits end with the
        // command.
        demo_table t;
        demo_dialogue(*courante, t);
        return 1;
    }
    case 530:
        demo_imprimer(*courante, "demo.pdf", 2);
        return 1;
    case 533:
        fen_quitter(f, 0);
        return 1;
    case 2561:
        demo_zoom(*courante, 1);
        return 1;
    case 2563:
        demo_zoom(*courante, 2);
        return 1;
    default:
        return 0;
    }
}

int dialogue_proc(fenetre d, fen_evt* e)
{
    // The window's data holds the address of demo_dialogue's working copy, not the table itself.
    auto* t = reinterpret_cast<demo_table*>(fen_get_data(d, 0));
    switch (e->w[0]) {
    case EV_CREER:
        dlg_set_libelle(d, 4, t->nom.c_str());
        dlg_set_porte(d, 5, t->logique);
        // String list 100 gives the row count here and, by row index, each row's text in
        // EV_LISTE_TEXTES.
        liste_set(d, 6, sys_get_str_nb2(nullptr, nullptr, 100));
        liste_select(d, 6, t->modele, 1);
        return 1;
    case EV_LISTE_COLONNES:
        liste_add_column_standard2(d, 6, "Model", 200);
        return 1;
    case EV_LISTE_TEXTES: {
        char texte[64] = {};
        sys_get_str_ind2(nullptr, nullptr, texte, sizeof texte, 100, uint32_t(e->w[2]));
        liste_add_text_str(d, 6, texte);
        return 1;
    }
    case EV_ITEM:
        // Only item 1 reads the controls back into the copy; other items leave it unchanged.
        if (e->w[1] == 1) {
            t->nom = dlg_libelle(d, 4);
            t->logique = dlg_get_porte(d, 5);
            t->modele = liste_get_suivant(d, 6, -1);
            dlg_terminer(d);
            return 1;
        }
        return 0;
    default:
        return 0;
    }
}

}  // namespace

void demo_ouvrir(contexte_module* ctx, demo& d)
{
    d.ctx = ctx;
    // Set before the desktop exists, since bureau_proc ignores commands while it is null.
    courante = &d;
    fen_creer_desktop(ctx, &d.bureau, bureau_proc, "qor - GUI demo");
    menu_h m = 0;
    menu_get(ctx, &m, nullptr, 1000);
    fen_set_menu(d.bureau, m);
    fen_creer(ctx, &d.vue, d.bureau, vue_proc, 0, nullptr);
    fen_set_titre(d.vue, "Drawing");
    rect place{0, 0, 640, 480};
    fen_set_pos(d.vue, &place, FEN_POS_PLACER | FEN_POS_TAILLE);
    fen_invalide(d.vue);
}

void demo_zoom(demo& d, int n)
{
    port_h p = fen_get_port(d.vue);
    rect v;
    g_get_viewport(p, &v);
    // The logical area becomes n times the viewport, so figures shrink by n while the top stays at
    // y 0, where vue_proc draws. A 640 by 480 viewport with n = 2 gives {0, -960, 1280, 0}.
    rect r{0, -(v.y2 - v.y1) * n, (v.x2 - v.x1) * n, 0};
    g_set_rect(p, &r);
    d.reduction = n;
    fen_invalide(d.vue);
}

int32_t demo_dialogue(demo& d, demo_table& t)
{
    // The dialog edits a copy, so t changes only when the returned code is 0. The copy can live on
    // this stack because the dialog is modal.
    demo_table copie = t;
    demo_table* adresse = &copie;
    fenetre f = 0;
    int32_t code = dlg_creer2(d.ctx, &f, d.bureau, nullptr, 100, DLG_MODAL, dialogue_proc, sizeof adresse, &adresse);
    if (code == 0) t = copie;
    return code;
}

void demo_imprimer(demo& d, const char* pdf, int pages)
{
    impression_job job;
    print_allouer(d.ctx, &job.format);
    // Frees the format on every exit, including the early return when print_dlg gives false, and
    // after port_fermer otherwise.
    a_la_sortie liberer([&] { print_liberer(d.ctx, job.format); });
    print_set_fichier(d.ctx, job.format, pdf);
    std::snprintf(job.titre, sizeof job.titre, "GUI demo");
    if (!print_dlg(d.ctx, &job, 2)) return;
    int32_t l, h;
    print_surface(d.ctx, job.format, &l, &h);
    port_h p = 0;
    port_ouvrir(d.ctx, &p, PORT_IMPRESSION, reinterpret_cast<intptr_t>(&job));
    for (int i = 0; i < pages; ++i) {
        // Pages are stacked downward: with h = 800, page 1 spans y -800 to 0 and page 2 spans
        // -1600 to -800. Passing page.y2 as the top puts the same drawing on each.
        rect page{0, -h * (i + 1), l, -h * i};
        print_page_debut(p, i + 1, &page);
        dessiner(p, page.y2);
        print_page_fin(p);
    }
    port_fermer(p);
}
