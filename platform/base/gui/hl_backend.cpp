/*
** platform/base/gui/hl_backend.cpp  --  the backend without a display
**
** Windows are only the core's records; what a window draws is recorded as
** primitives (cleared at each full repaint), printed pages are recorded
** and written as PDF, the clipboard is a map.  Modal dialogs, boxes and
** choosers never reach this backend: the core answers them from scripts or
** as a user closing them would.
**
** Interface (gui_int.h):  backend_sans_ecran
*/
#include "platform/base/gui/gui_int.h"

#include <map>

namespace gui {

bool png_ecrire_rgb(const std::vector<uint8_t>& rgb, int l, int h, const std::string& chemin);
std::vector<uint8_t> rendre_rgb(const std::vector<primitive>& prims, int l, int h);
bool pdf_ecrire(const std::string& chemin, const std::vector<std::vector<primitive>>& pages, double l, double h);

namespace {

class enregistreur : public surface {
public:
    void dessiner(const primitive& p) override { prims.push_back(p); }
    void effacer() override { prims.clear(); }
    std::vector<primitive> prims;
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
