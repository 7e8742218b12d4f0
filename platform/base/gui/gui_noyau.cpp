/*
** platform/base/gui/gui_noyau.cpp  --  the windowing layer's state, handles and backend choice
**
** Handles are ids from one counter that never goes back, looked up in hash
** maps, so that a handle kept after its object died names nothing instead
** of a newer object.  Tens of windows and menus: lookups are not a cost.
**
** Interface (gui.h):  gui_init, gui_fin, gui_backend, gui_sans_ecran, gui_capturer
*/
#include "platform/base/gui/gui_int.h"
#include "platform/base/gui/gui_script.h"
#include "platform/base/erreur.h"
#include "platform/base/edc.h"
#include "platform/base/fic.h"
#include "platform/base/mm.h"
#include "platform/base/sys_temps.h"

#include <chrono>
#include <cstdlib>
#include <cstring>

namespace gui {

namespace {
std::unique_ptr<noyau>& etat_global()
{
    static std::unique_ptr<noyau> n;
    return n;
}

contexte_module* ctx_global()
{
    static contexte_module c = edc_contexte_module(nullptr, nullptr);
    return &c;
}

bool ecran_present()
{
    const char* qpa = std::getenv("QT_QPA_PLATFORM");
    if (qpa && (std::strncmp(qpa, "offscreen", 9) == 0 || std::strncmp(qpa, "minimal", 7) == 0)) return false;
    const char* d = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    return (d && *d) || (w && *w);
}

/* What the rest of the base library asks of the GUI: the beep, the report
** viewer and, with a display, the file chooser. */
void crochets_installer(backend& b)
{
    sys_set_beep([] {
        journaliser("bip", "", "", 0, 0, 0);
        if (auto& n = etat_global(); n && n->b) n->b->bip();
    });
    es_set_visionneuse(visionneuse_gui());
    if (b.a_ecran()) {
        fic_set_selecteur([](fic_choix& c) { return be().fichier(c); });
        /* A code raised with no frame open is shown in a box. */
        erreur_set_rapporteur([](contexte_module* ctx, int32_t code, const char* a, const char* b) {
            std::string t = "Error " + std::to_string(code);
            if (a && *a) t += ": " + std::string(a);
            if (b && *b) t += " (" + std::string(b) + ")";
            dlg_alerte2(ctx, "", t.c_str(), ALERTE_ERREUR, BOUTONS_OK, REP_OK);
        });
    }
}

void crochets_retirer()
{
    sys_set_beep(nullptr);
    es_set_visionneuse(es_visionneuse());
    fic_set_selecteur(nullptr);
    erreur_set_rapporteur(nullptr);
}

std::unique_ptr<backend> construire_seul(const char* nom)
{
    std::string choix;
    if (nom && *nom) {
        choix = nom;
    } else if (const char* env = std::getenv("QOR_GUI"); env && *env) {
        choix = env;
    } else {
        choix = ecran_present() && qt_disponible() ? "qt" : "headless";
    }
    if (choix == "headless") return backend_sans_ecran();
    if (choix == "qt") {
        /* Without a display Qt would end the process: ask for a platform
        ** (QT_QPA_PLATFORM=offscreen) instead. */
        const char* qpa = std::getenv("QT_QPA_PLATFORM");
        if (!qt_disponible() || (!ecran_present() && !(qpa && *qpa)))
            raise_erreur_avec_msg(ctx_global(), ERR_PRECONDITION, "gui", "qt: no display");
        return backend_qt();
    }
    raise_erreur_avec_msg(ctx_global(), ERR_PRECONDITION, "gui", choix.c_str());
}

std::unique_ptr<backend> construire(const char* nom)
{
    std::unique_ptr<backend> b = construire_seul(nom);
    crochets_installer(*b);
    return b;
}
}  // namespace

noyau& k()
{
    auto& n = etat_global();
    if (!n) n = std::make_unique<noyau>();
    return *n;
}

backend& be()
{
    noyau& n = k();
    if (!n.b) n.b = construire(nullptr);
    return *n.b;
}

uint32_t nouvel_id()
{
    return k().prochain++;
}

fen_rec* fen_si(fenetre f)
{
    if (!f) return nullptr;
    auto& m = k().fenetres;
    auto it = m.find(f);
    if (it == m.end() || it->second->detruite) return nullptr;
    return it->second.get();
}

fen_rec& fen(fenetre f)
{
    fen_rec* r = fen_si(f);
    if (!r) raise_erreur_avec_msg(ctx_global(), ERR_PRECONDITION, "fenetre", std::to_string(f).c_str());
    return *r;
}

controle* ctl_si(fenetre dlg, int32_t item)
{
    fen_rec* f = fen_si(dlg);
    if (!f) return nullptr;
    for (auto& c : f->controles)
        if (c->id == item) return c.get();
    return nullptr;
}

controle& ctl(fen_rec& f, int32_t item)
{
    for (auto& c : f.controles)
        if (c->id == item) return *c;
    raise_erreur_avec_msg(f.ctx, ERR_PRECONDITION, "item", std::to_string(item).c_str());
}

controle& ctl(fenetre dlg, int32_t item) { return ctl(fen(dlg), item); }

menu_rec& men(menu_h m)
{
    auto& t = k().menus;
    auto it = t.find(m);
    if (it == t.end()) raise_erreur_avec_msg(ctx_global(), ERR_PRECONDITION, "menu", std::to_string(m).c_str());
    return *it->second;
}

port_rec& prt(port_h p)
{
    auto& t = k().ports;
    auto it = t.find(p);
    if (it == t.end()) raise_erreur_avec_msg(ctx_global(), ERR_PRECONDITION, "port", std::to_string(p).c_str());
    return *it->second;
}

pixmap_rec* pix_si(pixmap_h p)
{
    auto& t = k().pixmaps;
    auto it = t.find(p);
    return it == t.end() ? nullptr : it->second.get();
}

uint64_t maintenant_ms()
{
    using namespace std::chrono;
    return uint64_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

/* Dialog units: a quarter of an average character width across, an eighth
** of a character height down, for a dialog font 6 pixels wide and 13 high.
** Fixed, so that a template lays out the same on every backend. */
int32_t dlu_x(int32_t v) { return (v * 6 + 2) / 4; }
int32_t dlu_y(int32_t v) { return (v * 13 + 4) / 8; }

bool fichier_ecrire_par_echange(const std::string& chemin, const void* octets, size_t taille)
{
    static contexte_module ctx = edc_contexte_module(nullptr, nullptr);
    hmem ref = 0;
    try {
        erreur_cadre cadre(&ctx);
        ref = fic_ref_creer(&ctx, chemin.c_str());
        fic_ecrire_par_echange(&ctx, ref, [&](fichier* f) { fic_ecrire(&ctx, f, octets, taille); });
    } catch (const erreur_qor& e) {
        err_print(&ctx, "%s\n", e.what());
        if (ref) mm_decr_refc(&ctx, ref);
        return false;
    }
    mm_decr_refc(&ctx, ref);
    return true;
}

}  // namespace gui

using namespace gui;

int gui_init(contexte_module* ctx, const char* nom)
{
    noyau& n = k();
    if (n.b) {
        if (nom && *nom && std::strcmp(nom, n.b->nom()) != 0)
            raise_erreur_avec_msg(ctx, ERR_PRECONDITION, "gui", nom);
        return 0;
    }
    n.b = construire(nom);
    return 0;
}

void gui_fin()
{
    auto& n = etat_global();
    if (!n) return;
    if (n->bureau && fen_si(n->bureau)) fen_detruire_desktop(n->bureau);
    while (!n->hauts.empty()) {
        fenetre f = n->hauts.front();
        if (fen_si(f)) fen_detruire(f);
        else n->hauts.erase(n->hauts.begin());
    }
    n.reset();
    crochets_retirer();
    gui_repondeurs_effacer();
}

const char* gui_backend()
{
    return be().nom();
}

int gui_sans_ecran()
{
    return be().a_ecran() ? 0 : 1;
}

int gui_capturer(fenetre f, const char* chemin)
{
    fen_rec& r = fen(f);
    fen_peindre(f);
    return be().capturer(r, chemin) ? 1 : 0;
}
