/*
** platform/base/gui/fen_rapport.cpp  --  text windows: the viewer of report streams
**
** A report stream (es.h, ES_RAPPORT) gets a window of kind FEN_TEXTE when
** it opens and shows its text there when it closes.  A report marked as an
** evaluation (after it opened) is shown in a modal box instead, whose OK
** accepts it; with nobody to answer it is not accepted.
**
** Interface (gui_int.h):  visionneuse_gui
*/
#include "platform/base/gui/gui_int.h"
#include "platform/base/es.h"

namespace gui {

namespace {

constexpr int32_t ITEM_TEXTE = 3;

dlg_modele modele_texte(bool evaluation)
{
    dlg_modele m;
    m.id = -3;
    m.cx = 320;
    m.cy = evaluation ? 220 : 200;
    m.style = DLG_REDIMENSIONNABLE;
    dlg_controle_modele t;
    t.id = ITEM_TEXTE;
    t.genre = CTL_EDIT;
    t.style = STYLE_MULTILIGNE | STYLE_LECTURE;
    t.x = 0, t.y = 0, t.cx = 320, t.cy = 200;
    m.controles.push_back(t);
    if (evaluation) {
        dlg_controle_modele b;
        b.genre = CTL_BOUTON;
        b.cx = 50, b.cy = 14, b.y = 203;
        b.id = 1, b.texte = "OK", b.x = 206, b.style = STYLE_DEFAUT;
        m.controles.push_back(b);
        b.id = 2, b.texte = "Cancel", b.x = 262, b.style = 0;
        m.controles.push_back(b);
    }
    return m;
}

struct texte_initial {
    const std::string* texte;
};

int texte_proc(fenetre f, fen_evt* e)
{
    if (e->w[0] == EV_CREER && e->w[1]) {
        auto* t = reinterpret_cast<const texte_initial*>(e->w[1]);
        dlg_set_libelle(f, ITEM_TEXTE, t->texte->c_str());
        return 1;
    }
    return 0;
}

fenetre parent_de(void* parent)
{
    fenetre p = fenetre(reinterpret_cast<uintptr_t>(parent));
    return fen_si(p) ? p : 0;
}

}  // namespace

es_visionneuse visionneuse_gui()
{
    es_visionneuse v;
    v.ouvrir = [](contexte_module* ctx, es_flux*, void* parent, const char* titre, int32_t) -> void* {
        dlg_modele m = modele_texte(false);
        m.titre = titre ? titre : "";
        fenetre f = 0;
        dlg_creer_modele(ctx, &f, parent_de(parent), m, DLG_NON_MODAL, texte_proc, 0, nullptr);
        if (fen_rec* r = fen_si(f)) r->genre = FEN_TEXTE;
        return reinterpret_cast<void*>(uintptr_t(f));
    };
    v.fermer = [](contexte_module* ctx, es_flux* flux, const std::string& texte) {
        fenetre f = fenetre(reinterpret_cast<uintptr_t>(flux->fenetre));
        if (flux->evaluation) {
            /* The evaluation is set once the stream is open: its window gives way to the box. */
            if (fen_si(f)) fen_detruire(f);
            flux->fenetre = nullptr;
            dlg_modele m = modele_texte(true);
            texte_initial t{&texte};
            fenetre f = 0;
            int32_t code = dlg_creer_modele(ctx, &f, fen_get_top(ctx, FEN_BUREAU), m, DLG_MODAL, texte_proc, 0, &t);
            flux->accepter = code == 0 ? 1 : 0;
            return;
        }
        if (fen_si(f) && ctl_si(f, ITEM_TEXTE)) dlg_set_libelle(f, ITEM_TEXTE, texte.c_str());
    };
    return v;
}

}  // namespace gui
