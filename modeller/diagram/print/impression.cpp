/*
** modeller/diagram/print/impression.cpp  --  printing a diagram page by page
**
** The page loop switches the window record to the print port at full
** scale and gives it back as it was on every path, and the print port and
** job are released on every path too: a Cancel (1793) or any other error
** abandons the job, so that no partial file is left.  The poll runs at
** most every 1500 ms of the program's clock, so a long page stops at the
** next poll after Cancel.  Typical load: a few pages of a few hundred
** objects each.
**
** Interface (impression.h):  impression_debut, impression_fin, repres_impression_params,
**     repres_imprimer_pages, repres_imprimer, diagramme_imprimer, impression_annulee, impression_mode
*/
#include "modeller/diagram/print/impression.h"
#include "modeller/diagram/print/format_imp.h"

#include "modeller/diagram/diagram_int.h"
#include "modeller/diagram/graphics/graphique.h"

#include "platform/base/erreur.h"
#include "platform/base/gui/dlg.h"
#include "platform/base/gui/fen.h"
#include "platform/base/gui/print.h"
#include "platform/base/mm.h"
#include "platform/base/str.h"
#include "platform/base/sys_temps.h"

#include <algorithm>
#include <cstring>
#include <string>

int impression_mode = 2;

namespace {

constexpr uint32_t POLL_MS = 1500;

impression_job g_job;
/* The job's port while several schemas print into it: one document for all of them. */
port_h g_port_fusion = 0;

/* The progress dialog: its data slot 0 becomes 1 after Cancel. */
int progression_proc(fenetre dlg, fen_evt* e)
{
    if (e->w[0] == EV_ITEM && e->w[1] == 2) {
        fen_set_data(dlg, 0, 1);
        return 1;
    }
    if (e->w[0] == EV_FERMER) {
        fen_set_data(dlg, 0, 1);
        return 1;
    }
    return 0;
}

int sonde(impression_job* job) { return impression_annulee(job); }

/* "%0[^1]": the window's title and the diagram's number, at most 31 bytes kept whole characters. */
void titre_construire(fen_repres* f, char* titre, size_t taille)
{
    std::string t = dg::liste(9300, 6);
    char tampon[64] = {};
    fen_titre_construire(tampon, sizeof tampon, &f->diagramme, 0);
    std::string nom = tampon;
    if (nom.size() > 32) nom.resize(32);
    uint32_t numero = 0;
    const bool a_numero = dg::lire_entier(f->base, &f->diagramme, dg::ad("numero"), &numero);
    std::string n = a_numero ? std::to_string(numero) : std::string();
    std::string r;
    for (size_t i = 0; i < t.size(); ++i) {
        if (t.compare(i, 2, "%0") == 0) {
            r += nom;
            ++i;
        } else if (t.compare(i, 2, "^1") == 0) {
            r += n;
            ++i;
        } else {
            r += t[i];
        }
    }
    size_t lg = std::min(r.size(), taille - 1);
    while (lg > 0 && lg < r.size() && (static_cast<unsigned char>(r[lg]) & 0xC0) == 0x80) --lg;
    std::memcpy(titre, r.data(), lg);
    titre[lg] = 0;
}

/* What the page loop changes in the window record, given back on every path. */
struct record_garde {
    fen_repres* f;
    port_h port;
    uint32_t port_sauve;
    rect dessin;
    int32_t pleine, normal, ajuste;
    point zoom;
    explicit record_garde(fen_repres* x)
        : f(x), port(x->port), port_sauve(x->port_sauve), dessin(x->dessin), pleine(x->pleine_echelle),
          normal(x->zoom_normal), ajuste(x->zoom_ajuste), zoom(x->zoom)
    {
    }
    ~record_garde()
    {
        f->port = port;
        f->port_sauve = port_sauve;
        f->dessin = dessin;
        f->pleine_echelle = pleine;
        f->zoom_normal = normal;
        f->zoom_ajuste = ajuste;
        f->zoom = zoom;
    }
};

struct arret {
    impression_job* job;
    uint32_t depuis;
    bool annule;
};

int arreter(void* d)
{
    auto* a = static_cast<arret*>(d);
    if (!a->job->sonder || sys_get_milliseconds() - a->depuis <= POLL_MS) return 0;
    if (a->job->sonder(a->job)) {
        a->annule = true;
        return 1;
    }
    a->depuis = sys_get_milliseconds();
    return 0;
}

/* The page loop on an open port: 0, the nonzero answer that ended it, or 1 after Cancel. */
int pages_imprimer(impression_job* job, fen_repres* f, port_h port, int32_t l, int32_t h, bool couleurs)
{
    for (int32_t copie = 0; copie < std::max(1, job->copies); ++copie) {
        int32_t no = 0;
        for (int32_t c = 0; c < f->nb_pages.x; ++c)
            for (int32_t r = 0; r < f->nb_pages.y; ++r) {
                ++no;
                if (no < job->premiere || no > job->derniere) continue;
                const rect page{int32_t(int64_t(c) * l), int32_t(-(int64_t(r) + 1) * h), int32_t((int64_t(c) + 1) * l),
                                int32_t(-int64_t(r) * h)};
                if (int x = print_page_debut(port, no, &page)) return x;
                g_set_clip_rect(port, &page);
                pages_numeroter(f, port);
                arret a{job, sys_get_milliseconds(), false};
                objets_dessiner(f, port, page, couleurs, &arreter, &a);
                if (a.annule) return 1;
                g_set_clip_rect(port, nullptr);
                if (int x = print_page_fin(port)) return x;
            }
    }
    return 0;
}

}  // namespace

int impression_annulee(impression_job* job)
{
    if (!job || !job->progression || !fen_existe(job->progression)) return 0;
    fen_boucle_sec(dg::ctx());
    return fen_existe(job->progression) && fen_get_data(job->progression, 0) ? 1 : 0;
}

impression_job* repres_impression_params(fen_repres* f, int mode)
{
    contexte_module* c = dg::ctx();
    bd_base* base = f->base;
    g_job = impression_job();
    g_job.format = format_imp_lire(base, &f->diagramme);
    uint32_t couleur = 0, cadre = 0;
    dg::lire_entier(base, &f->diagramme, dg::ad("s_couleur_imp"), &couleur);
    dg::lire_entier(base, &f->diagramme, dg::ad("s_cadre_imp"), &cadre);
    g_job.couleur = couleur;
    g_job.cadre = cadre;
    g_job.mot_appelant = 0;
    titre_construire(f, g_job.titre, sizeof g_job.titre);
    if (!print_dlg(c, &g_job, mode)) {
        print_liberer(c, g_job.format);
        g_job.format = 0;
        return nullptr;
    }
    int32_t l = 0, h = 0;
    print_surface(c, g_job.format, &l, &h);
    point stockee{};
    const bool page_changee = !dg::lire_point(base, &f->diagramme, dg::ad("page"), &stockee) || !(stockee == point{l, h});
    const bool fait = dg::transaction(base, nullptr, [&] {
        if (g_job.couleur != couleur) dg::ecrire_entier(base, &f->diagramme, dg::ad("s_couleur_imp"), g_job.couleur);
        if (g_job.cadre != cadre) dg::ecrire_entier(base, &f->diagramme, dg::ad("s_cadre_imp"), g_job.cadre);
        if (page_changee) dg::ecrire_point(base, &f->diagramme, dg::ad("page"), point{l, h});
        if (mode == 0) format_imp_ecrire(base, &f->diagramme, g_job.format);
    });
    /* A failure to store the settings never prevents printing. */
    if (!fait && mode == 0) {
        print_liberer(c, g_job.format);
        g_job.format = 0;
        return nullptr;
    }
    return &g_job;
}

impression_job* impression_debut(fen_repres* f, uint32_t mot)
{
    contexte_module* c = dg::ctx();
    impression_job* job = nullptr;
    if (f) {
        job = repres_impression_params(f, impression_mode);
    } else {
        g_job = impression_job();
        hmem local = 0;
        print_allouer(c, &local);
        g_job.format = mm_copy(c, local);
        print_liberer(c, local);
        g_job.mot_appelant = mot;
        if (print_dlg(c, &g_job, impression_mode)) job = &g_job;
        else print_liberer(c, g_job.format);
    }
    if (!job) return nullptr;
    if (!g_has_printing_in_progress(c)) {
        fenetre dlg = 0;
        fenetre parent = f && f->fenetre ? f->fenetre : 0;
        dlg_creer2(c, &dlg, parent, nullptr, DLG_IMPRESSION, DLG_NON_MODAL, &progression_proc, 0, nullptr);
        fen_set_data(dlg, 0, 0);
        job->progression = dlg;
        fen_boucle_sec(c);
        job->sonder = &sonde;
    }
    return job;
}

int repres_imprimer_pages(impression_job* job, fen_repres* f, int fusion)
{
    contexte_module* c = dg::ctx();
    bd_base* base = f->base;
    texte_editer_fin(f);
    uint32_t couleur = 0;
    dg::lire_entier(base, &f->diagramme, dg::ad("s_couleur_imp"), &couleur);
    record_garde garde(f);
    if (fusion) {
        hmem propre = format_imp_lire(base, &f->diagramme);
        print_fusionner(c, job->format, propre);
        print_liberer(c, propre);
    }
    int32_t l = 0, h = 0;
    print_surface(c, job->format, &l, &h);
    titre_construire(f, job->titre, sizeof job->titre);
    job->nb_pages = f->nb_pages.x * f->nb_pages.y;
    port_h port = fusion ? g_port_fusion : 0;
    if (!port) port_ouvrir(c, &port, PORT_IMPRESSION, intptr_t(job), 1, 1, 1000);
    f->port = port;
    f->pleine_echelle = 1;
    f->zoom_normal = 1;
    f->zoom_ajuste = 0;
    f->zoom = point{1, 1};
    int reponse = 0;
    try {
        erreur_cadre cadre(c);
        reponse = pages_imprimer(job, f, port, l, h, couleur != 0);
    } catch (const erreur_qor& e) {
        g_port_fusion = 0;
        print_abandonner(port);
        if (e.code != ERR_IMPRESSION_ANNULEE) throw;
        return 1;
    }
    if (reponse == 1) {
        g_port_fusion = 0;
        print_abandonner(port);
        return 1;
    }
    if (fusion && reponse == 0) {
        /* The next schema prints on into the same document; impression_fin closes it. */
        g_port_fusion = port;
        return 0;
    }
    g_port_fusion = 0;
    port_fermer(port);
    return reponse;
}

void impression_fin(impression_job* job)
{
    if (!job) return;
    contexte_module* c = dg::ctx();
    /* Whatever closing the document says, the settings and the progress dialog are given back. */
    a_la_sortie rendre([job, c] {
        print_liberer(c, job->format);
        job->format = 0;
        if (job->progression && fen_existe(job->progression)) {
            fen_boucle_sec(c);
            fen_detruire(job->progression);
        }
        job->progression = 0;
        job->sonder = nullptr;
    });
    if (g_port_fusion) {
        port_h port = g_port_fusion;
        g_port_fusion = 0;
        port_fermer(port);
    }
}

int diagramme_imprimer(impression_job* job, bd_base* base, const ii* diagramme)
{
    if (!job || !base) return 0;
    data_base_switch(base);
    fen_repres* f = fen_repres_get(diagramme);
    if (!f) return 0;
    fen_repres_garde garde(f);
    /* Merged: every diagram of the run goes into the job's one document,
    ** each on its own paper settings; impression_fin writes it. */
    return repres_imprimer_pages(job, f, 1) == 0 ? 1 : 0;
}

void repres_imprimer(fen_repres* f)
{
    const int avant = impression_mode;
    impression_mode = 3;
    impression_job* job = nullptr;
    try {
        job = impression_debut(f, 0);
        impression_mode = avant;
        if (!job) return;
        repres_imprimer_pages(job, f, 0);
    } catch (...) {
        impression_mode = avant;
        impression_fin(job);
        throw;
    }
    impression_fin(job);
}
