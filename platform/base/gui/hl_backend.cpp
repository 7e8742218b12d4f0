/*
** platform/base/gui/hl_backend.cpp  --  the backend without a display
**
** Windows are only the core's records; what a window draws is recorded as
** primitives (cleared at each full repaint, and where a partial one draws), printed pages are recorded
** and written as PDF, the clipboard is a map.  Modal dialogs, boxes and
** choosers never reach this backend: the core answers them from scripts or
** as a user closing them would.
**
** Interface (gui_int.h):  backend_sans_ecran
*/
#include "platform/base/gui/gui_int.h"

#include <algorithm>
#include <map>

namespace gui {

bool png_ecrire_rgb(const std::vector<uint8_t>& rgb, int l, int h, const std::string& chemin);
std::vector<uint8_t> rendre_rgb(const std::vector<primitive>& prims, int l, int h);
bool pdf_ecrire(const std::string& chemin, const std::vector<std::vector<primitive>>& pages, double l, double h);

namespace {

/* Whether a primitive can leave a pixel inside its clip box: a paint in
** bands draws every object crossing a band, and what falls outside the band
** shows nothing.  Bounds are taken generously (a text as wide as an em per
** byte), so a primitive dropped here could never have shown. */
bool visible_dans_clip(const primitive& p)
{
    if (!p.a_clip || p.pts.empty()) return true;
    const double cx1 = std::min(p.clip1.x, p.clip2.x) - 1, cx2 = std::max(p.clip1.x, p.clip2.x) + 1;
    const double cy1 = std::min(p.clip1.y, p.clip2.y) - 1, cy2 = std::max(p.clip1.y, p.clip2.y) + 1;
    double x1 = p.pts[0].x, x2 = x1, y1 = p.pts[0].y, y2 = y1;
    if (p.genre == PRIM_TEXTE) {
        x1 -= 1;
        x2 += double(p.texte.size() + 1) * std::max(1.0, p.taille_px);
        y1 -= std::max(1.0, p.taille_px) * 1.2;
        y2 += std::max(1.0, p.taille_px) * 0.5;
    } else {
        for (const pt_d& q : p.pts) {
            x1 = std::min(x1, q.x), x2 = std::max(x2, q.x);
            y1 = std::min(y1, q.y), y2 = std::max(y2, q.y);
        }
        const double marge = p.epaisseur + p.rx + p.ry + 2;
        x1 -= marge, x2 += marge, y1 -= marge, y2 += marge;
    }
    return x2 >= cx1 && x1 <= cx2 && y2 >= cy1 && y1 <= cy2;
}

/* A window's recording holds what shows.  A repaint of part of the window
** starts a segment; the segments of earlier repaints lying wholly inside it
** are drawn again by it, as a real window erases that part first, so they
** are dropped (lazily, once they weigh as much as the rest).  A window
** repainted piece by piece (selections, moves) then keeps about a picture's
** worth of primitives instead of one more picture per change. */
class enregistreur : public surface {
public:
    void dessiner(const primitive& p) override
    {
        if (visible_dans_clip(p)) prims.push_back(p);
    }
    void dessiner_garder(primitive&& p) override
    {
        if (visible_dans_clip(p)) prims.push_back(std::move(p));
    }
    void effacer() override
    {
        prims.clear();
        segments_.clear();
        morts_ = 0;
    }
    void effacer_dans(const rect& z) override
    {
        for (segment& s : segments_)
            if (!s.mort && s.zone.x1 >= z.x1 && s.zone.y1 >= z.y1 && s.zone.x2 <= z.x2 && s.zone.y2 <= z.y2) {
                s.mort = true;
                morts_ += s.fin(prims.size(), segments_, &s) - s.debut;
            }
        compacter();
        segments_.push_back({z, prims.size(), false});
    }
    std::vector<primitive> prims;

private:
    struct segment {
        rect zone;
        size_t debut;
        bool mort;
        /* Where the segment ends: the next one's start, or the end of the recording. */
        size_t fin(size_t total, const std::vector<segment>& v, const segment* s) const
        {
            const size_t i = size_t(s - v.data());
            return i + 1 < v.size() ? v[i + 1].debut : total;
        }
    };
    std::vector<segment> segments_;
    size_t morts_ = 0;

    /* Drawn clipped inside the zone: what a repaint of the zone draws again.  Drawing
    ** made between repaints (exclusive-or marks) without a clip is kept. */
    static bool dans(const primitive& p, const rect& z)
    {
        return p.a_clip && std::min(p.clip1.x, p.clip2.x) >= z.x1 - 0.5 && std::min(p.clip1.y, p.clip2.y) >= z.y1 - 0.5 &&
               std::max(p.clip1.x, p.clip2.x) <= z.x2 + 0.5 && std::max(p.clip1.y, p.clip2.y) <= z.y2 + 0.5;
    }

    void compacter()
    {
        if (morts_ < 1024 || morts_ * 2 < prims.size()) return;
        std::vector<primitive> gardes;
        gardes.reserve(prims.size() - morts_);
        std::vector<segment> restants;
        for (size_t i = 0; i <= segments_.size(); ++i) {
            /* Before the first segment (and between none): primitives drawn outside any partial repaint. */
            const size_t debut = i == 0 ? 0 : segments_[i - 1].debut;
            const size_t fin = i < segments_.size() ? segments_[i].debut : prims.size();
            const bool mort = i > 0 && segments_[i - 1].mort;
            if (i > 0 && !mort) restants.push_back({segments_[i - 1].zone, gardes.size(), false});
            for (size_t k = debut; k < fin; ++k)
                if (!mort || !dans(prims[k], segments_[i - 1].zone)) gardes.push_back(std::move(prims[k]));
        }
        prims.swap(gardes);
        segments_.swap(restants);
        morts_ = 0;
    }
};

struct travail_impression {
    std::string fichier;
    double l = 0, h = 0;   /* points */
    std::vector<std::vector<primitive>> pages;
    std::unique_ptr<enregistreur> page;
};

class sans_ecran : public backend {
public:
    const char* nom() const override { return "headless"; }
    bool a_ecran() const override { return false; }

    void fenetre_creee(fen_rec&) override {}
    void fenetre_detruite(fen_rec& f) override { surfaces_.erase(f.id); }
    void fenetre_maj(fen_rec&, unsigned) override {}
    void fenetre_invalider(fen_rec&) override {}
    void peindre_maintenant(fen_rec& f) override
    {
        if (!f.a_invalide) return;
        rect zone = f.invalide;
        f.a_invalide = false;
        peindre(f, zone);
    }
    void controle_maj(fen_rec&, controle&, unsigned) override {}
    void edition_maj(fen_rec&) override {}
    bool souris_suivre(fen_rec&, const std::function<bool(int, point)>&) override { return true; }
    void menu_maj(menu_rec&) override {}
    void toolbar_maj(toolbar_rec&) override {}

    void boucle(const bool* fin) override
    {
        while (!*fin && tour_de_boucle()) {
        }
    }
    void boucle_sec() override {}
    void reveiller() override {}
    bool entree_en_attente() override { return false; }

    void dialogue_modal(fen_rec&) override {}
    int alerte(fenetre, const std::string&, const std::string&, int, int, int defaut) override { return defaut; }
    bool fichier(fic_choix&) override { return false; }
    int32_t menu_contexte(fenetre, menu_h, point) override { return 0; }
    int dialogue_impression(impression_job&, int) override { return 1; }
    int couleur_choisir(fenetre, couleur&) override { return 0; }
    int fonte_choisir(fenetre, fonte&) override { return 0; }
    void bip() override {}
    int touches() override { return 0; }
    void curseur(int) override {}

    surface* surface_fenetre(fen_rec& f) override
    {
        auto& s = surfaces_[f.id];
        if (!s) s = std::make_unique<enregistreur>();
        return s.get();
    }
    void metriques(const fonte& f, double& a, double& d, double& i) override { metriques_fixes(f, a, d, i); }
    double largeur_texte(const fonte& f, const std::string& t) override { return largeur_fixe(f, t); }

    void* impression_ouvrir(const std::string& fichier, const std::string&, int32_t l, int32_t h,
                            double& dpi) override
    {
        dpi = 72;
        auto* t = new travail_impression;
        t->fichier = fichier;
        t->l = l * 72.0 / 2540.0;
        t->h = h * 72.0 / 2540.0;
        return t;
    }
    surface* impression_page(void* job, int32_t) override
    {
        auto* t = static_cast<travail_impression*>(job);
        t->page = std::make_unique<enregistreur>();
        return t->page.get();
    }
    void impression_fin_page(void* job) override
    {
        auto* t = static_cast<travail_impression*>(job);
        if (t->page) t->pages.push_back(std::move(t->page->prims));
        t->page.reset();
    }
    int impression_fermer(void* job, bool annuler) override
    {
        std::unique_ptr<travail_impression> t(static_cast<travail_impression*>(job));
        if (t->page) impression_fin_page(t.get());
        pages_ = t->pages;
        if (annuler || t->pages.empty()) return 0;
        return pdf_ecrire(t->fichier, t->pages, t->l, t->h) ? 0 : 1;
    }

    void presse_papiers_vider() override { presse_.clear(); }
    void presse_papiers_set(int format, const std::vector<uint8_t>& o) override { presse_[format] = o; }
    bool presse_papiers_get(int format, std::vector<uint8_t>& o) override
    {
        auto it = presse_.find(format);
        if (it == presse_.end()) return false;
        o = it->second;
        return true;
    }

    bool capturer(fen_rec& f, const std::string& chemin) override
    {
        auto& s = surfaces_[f.id];
        static const std::vector<primitive> vide;
        int l = f.pos.x2 - f.pos.x1, h = f.pos.y2 - f.pos.y1;
        return png_ecrire_rgb(rendre_rgb(s ? s->prims : vide, l, h), l, h, chemin);
    }
    const std::vector<primitive>* enregistrement(fen_rec& f) override
    {
        auto it = surfaces_.find(f.id);
        return it == surfaces_.end() ? nullptr : &it->second->prims;
    }
    const std::vector<std::vector<primitive>>* pages_imprimees() override { return &pages_; }

private:
    std::unordered_map<fenetre, std::unique_ptr<enregistreur>> surfaces_;
    std::vector<std::vector<primitive>> pages_;
    std::map<int, std::vector<uint8_t>> presse_;
};

}  // namespace

std::unique_ptr<backend> backend_sans_ecran()
{
    return std::make_unique<sans_ecran>();
}

}  // namespace gui
