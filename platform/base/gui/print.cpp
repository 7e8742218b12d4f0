/*
** platform/base/gui/print.cpp  --  print settings, the printer dialog and print jobs
**
** A job writes one PDF file.  Only one job may be open: a job whose port
** was left open (an error left the page loop) is abandoned when the next
** one opens, so that one failure never blocks printing for good.
**
** Interface (print.h):  print_allouer, print_liberer, print_dlg,
**                       print_surface, print_set_fichier, print_fusionner, print_page_debut,
**                       print_page_fin, g_has_printing_in_progress
*/
#include "platform/base/gui/gui_int.h"
#include "platform/base/erreur.h"
#include "platform/base/mm.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

namespace gui {

namespace {

// job belongs to the caller and must stay alive while the job is open, since sonder calls through
// it at each page.
struct travail {
    port_h port = 0;
    impression_job* job = nullptr;
    void* natif = nullptr;
    std::string fichier;
    bool page_ouverte = false;
};

// The single job slot; a nonzero port is what marks a job as open.
travail& en_cours()
{
    static travail t;
    return t;
}

// Returns a copy, with default settings when there is no handle. The size is checked first so that
// memcpy does not read beyond a smaller block.
format_impression lire_format(contexte_module* ctx, hmem h)
{
    format_impression f;
    if (!h) return f;
    if (mm_get_size(ctx, h) < sizeof(format_impression))
        raise_erreur_avec_msg(ctx, ERR_PRECONDITION, "format d'impression");
    std::memcpy(&f, mm_ptr(ctx, h), sizeof f);
    // The bytes come from a memory block as they are, so the terminator is forced before the name
    // is used as a string.
    f.fichier[sizeof f.fichier - 1] = 0;
    return f;
}

void dimensions(const format_impression& f, int32_t& pl, int32_t& ph)
{
    pl = f.paysage ? f.papier_h : f.papier_l;
    ph = f.paysage ? f.papier_l : f.papier_h;
}

// A nonzero answer from the job's optional callback cancels printing by raising an error, so code
// after a call to this may not run.
void sonder(port_rec& p)
{
    travail& t = en_cours();
    if (t.job && t.job->sonder && t.job->sonder(t.job)) raise_erreur_avec_msg(p.ctx, ERR_IMPRESSION_ANNULEE);
}

// A file name in the settings is used unchanged. Otherwise the title is adapted: "a/b:c" becomes
// "a_b_c.pdf", and an empty title "impression.pdf".
std::string nom_fichier(const format_impression& f, const impression_job& job)
{
    if (f.fichier[0]) return f.fichier;
    std::string titre(job.titre, strnlen(job.titre, sizeof job.titre));
    std::string nom;
    // The cast keeps bytes above 127 from being negative where char is signed, which would turn
    // accented letters into underscores.
    for (char c : titre) nom += (c == '/' || c == '\\' || c == ':' || static_cast<unsigned char>(c) < 32) ? '_' : c;
    if (nom.empty()) nom = "impression";
    return nom + ".pdf";
}

// Closes with true where a normal end passes false. The slot is cleared last, since it holds the
// handles needed by the two lines before.
void abandonner()
{
    travail& t = en_cours();
    if (t.natif) be().impression_fermer(t.natif, true);
    if (t.port) k().ports.erase(t.port);
    t = travail();
}

}  // namespace

int print_port_ouvrir(contexte_module* ctx, port_h* port, impression_job* job)
{
    if (!job) raise_erreur_avec_msg(ctx, ERR_PRECONDITION, "impression_job");
    if (en_cours().port) abandonner();
    format_impression f = lire_format(ctx, job->format);
    int32_t pl, ph, sl, sh;
    dimensions(f, pl, ph);
    print_surface(ctx, job->format, &sl, &sh);
    std::string fichier = nom_fichier(f, *job);
    std::string titre(job->titre, strnlen(job->titre, sizeof job->titre));
    double dpi = 600;
    void* natif = be().impression_ouvrir(fichier, titre, pl, ph, dpi);
    // Checked before the port is created and the slot is filled, so a failed opening leaves
    // neither behind.
    if (!natif) raise_erreur_avec_msg(ctx, ERR_IMPRESSION, fichier.c_str());
    port_h id = port_nouveau(ctx, PORT_IMPRESSION, 0, nullptr);
    port_rec& p = prt(id);
    p.dpi = dpi;
    p.impression = natif;
    p.format = job->format;
    // Both rectangles have the same size, so one unit keeps its size on paper. The origin is the
    // top-left corner inside the margins, with ordinates going negative down the page.
    p.vue = {f.marge_g, f.marge_h, f.marge_g + sl, f.marge_h + sh};
    p.r = {0, -sh, sl, 0};
    p.correspondance_defaut = false;
    travail& t = en_cours();
    t.port = id;
    t.job = job;
    t.natif = natif;
    t.fichier = fichier;
    *port = id;
    return 0;
}

int print_port_fermer(port_rec& p)
{
    travail& t = en_cours();
    // The handle and file name are copied first: erasing the port destroys p, and resetting t
    // clears the name.
    void* natif = p.impression;
    std::string fichier = t.fichier;
    if (t.page_ouverte) be().impression_fin_page(natif);
    k().ports.erase(p.id);
    t = travail();
    // Done after the port and the slot are cleared, so an error raised here does not leave the job
    // marked as open.
    int r = natif ? be().impression_fermer(natif, false) : 0;
    if (r != 0) raise_erreur_avec_msg(nullptr, ERR_IMPRESSION, fichier.c_str());
    return 0;
}

}  // namespace gui

using namespace gui;

int print_allouer(contexte_module* ctx, hmem* format)
{
    hmem h = mm_alloc(ctx, tag4("PFMT"), sizeof(format_impression), 1);
    // mm_alloc supplies the block; constructing the object in place gives the settings their
    // default values.
    new (mm_ptr(ctx, h)) format_impression();
    *format = h;
    return 0;
}

void print_liberer(contexte_module* ctx, hmem format)
{
    if (format) mm_decr_refc(ctx, format);
}

// The answer comes from a prepared reply if there is one, else from the dialog when there is a
// screen, else from defaults. Returns 1 when accepted and 0 when refused.
int print_dlg(contexte_module* ctx, impression_job* job, int mode)
{
    if (!job->format) print_allouer(ctx, &job->format);
    int ok = 1;
    int32_t premiere = 1, derniere = 9999, copies = 1;
    std::string titre(job->titre, strnlen(job->titre, sizeof job->titre));
    if (reponse_impression_suivante(ok, premiere, derniere, copies)) {
        if (ok && mode != 0) {
            job->premiere = std::max(1, premiere);
            // The range is kept in order: a reply of pages 5 to 2 becomes 5 to 5. In mode 0 a
            // reply leaves the page range and copies unchanged.
            job->derniere = std::max(job->premiere, derniere);
            job->copies = std::max(1, copies);
        }
    } else if (be().a_ecran()) {
        ok = be().dialogue_impression(*job, mode);
    } else if (mode != 0) {
        /* Printing with nobody to ask (files named on the command line): all pages, once. */
        job->premiere = 1;
        job->derniere = 9999;
        job->copies = 1;
    }
    journaliser("impression", titre, "", 0, mode, ok ? 1 : 0);
    return ok ? 1 : 0;
}

// Paper of 210 by 297 with margins of 10 gives 190 by 277, or 277 by 190 in landscape. The result
// is at least 1 each way, even if the margins exceed the paper.
void print_surface(contexte_module* ctx, hmem format, int32_t* largeur, int32_t* hauteur)
{
    format_impression f = lire_format(ctx, format);
    int32_t pl, ph;
    dimensions(f, pl, ph);
    *largeur = std::max(1, pl - f.marge_g - f.marge_d);
    *hauteur = std::max(1, ph - f.marge_h - f.marge_b);
}

void print_set_fichier(contexte_module* ctx, hmem format, const char* chemin)
{
    auto* f = static_cast<format_impression*>(mm_ptr(ctx, format));
    if (mm_get_size(ctx, format) < sizeof(format_impression))
        raise_erreur_avec_msg(ctx, ERR_PRECONDITION, "format d'impression");
    // A null path empties the name, after which nom_fichier builds one from the job's title. A
    // path too long for the field is cut.
    std::snprintf(f->fichier, sizeof f->fichier, "%s", chemin ? chemin : "");
}

void print_fusionner(contexte_module* ctx, hmem cible, hmem source)
{
    if (!source || source == cible) return;
    format_impression s = lire_format(ctx, source);
    format_impression c = lire_format(ctx, cible);
    // The target takes over the source's settings but keeps its own output file.
    std::memcpy(s.fichier, c.fichier, sizeof s.fichier);
    std::memcpy(mm_ptr(ctx, cible), &s, sizeof s);
}

int print_page_debut(port_h port, int32_t no, const rect* page)
{
    port_rec& p = prt(port);
    if (p.genre != PORT_IMPRESSION) raise_erreur_avec_msg(p.ctx, ERR_PRECONDITION, "port d'impression");
    // Asked before anything changes, so a cancelled job does not start another page.
    sonder(p);
    travail& t = en_cours();
    // Ends a page that was left open, so calls to print_page_debut may follow each other directly.
    if (t.page_ouverte) be().impression_fin_page(p.impression);
    p.surf = be().impression_page(p.impression, no);
    p.page = no;
    t.page_ouverte = true;
    if (page) {
        int32_t l = p.vue.x2 - p.vue.x1, h = p.vue.y2 - p.vue.y1;
        // page sets the position, not the scale: only its left and top edges are used. For an area
        // of 190 by 277 and a page with x1 = 0 and y2 = 300, p.r becomes 0,23 to 190,300.
        p.r = {page->x1, page->y2 - h, page->x1 + l, page->y2};
    }
    // A clip set on the previous page would otherwise still cut this one.
    p.etat.a_clip = false;
    return 0;
}

int print_page_fin(port_h port)
{
    port_rec& p = prt(port);
    travail& t = en_cours();
    if (t.page_ouverte) be().impression_fin_page(p.impression);
    t.page_ouverte = false;
    p.surf = nullptr;
    // Comes after the page is closed and surf cleared, so a cancellation raised here leaves no
    // page half open.
    sonder(p);
    return 0;
}

void print_abandonner(port_h port)
{
    travail& t = en_cours();
    // Acts only on the port of the current job, so an old handle cannot abandon a job opened
    // since.
    if (!port || t.port != port) return;
    abandonner();
}

int g_has_printing_in_progress(contexte_module*)
{
    // Stays 1 between pages, from the opening of the port until it is closed or abandoned.
    return en_cours().port ? 1 : 0;
}
